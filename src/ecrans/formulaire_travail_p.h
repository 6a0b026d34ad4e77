#pragma once
// Les petites vues que partagent les sections du formulaire d'un travail.

#include <QString>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace formulaire {

// Une ligne de saisie nommée ; `phrase` met en capitale la première lettre tapée, comme le
// clavier d'un téléphone en début de phrase ; qui suit ses frappes lit alors text(), pas le
// texte passé avec textEdited.
QLineEdit *ligneSaisie(const QString &nom, const QString &valeur, bool phrase = false);
// Un texte de plusieurs lignes, de `minimum` à `maximum` lignes de haut.
QPlainTextEdit *zoneSaisie(const QString &nom, const QString &valeur, int minimum, int maximum);
// Le libellé gris qui précède un groupe de puces.
QLabel *libelleGroupe(const QString &texte);
// Une note grise sur plusieurs lignes.
QLabel *noteGrise(const QString &texte);
// Une colonne sans marge qui porte les vues données.
QWidget *colonneDe(std::initializer_list<QWidget *> vues, int espacement = 6);

} // namespace formulaire
