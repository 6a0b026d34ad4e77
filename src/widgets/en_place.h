#pragma once
// Les relectures mettent les vues à jour sur place : une vue qui tient un texte tapé, une
// attente, un envoi, un sélecteur, un formulaire ou un son ne doit jamais être refaite.

class QBoxLayout;
class QWidget;

template<typename T>
class QList;

// Met la colonne, à partir de l'élément `debut`, dans l'ordre de `vues` : celles qui y sont
// déjà y restent (ni détruites ni déplacées d'un parent à l'autre), les nouvelles s'insèrent
// à leur rang, les autres sont détachées tout de suite et détruites plus tard.
void placerVues(QBoxLayout *colonne, int debut, const QList<QWidget *> &vues);

// Le contexte qui survit à une relecture de la page qui porte `vue` : la page poussée, ou la
// fenêtre hors d'une page. Les routines lancées d'une section y montrent leurs messages.
QWidget *contexteDurable(QWidget *vue);
