#pragma once
// Les petites vues que les sections de la fiche d'un travail composent entre elles.

#include "theme.h"
#include "widgets/chrome.h"

#include <QColor>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QList>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

#include <optional>

namespace sectionsTravail {

inline QLabel *gris(const QString &contenu, int taille = 14)
{
    return texteSimple(contenu, taille, QFont::Normal, couleurs::texteGris);
}

// Une légende au-dessus d'un texte : petite, grise, de graisse moyenne.
inline QLabel *legende(const QString &contenu)
{
    return texteSimple(contenu, 12, QFont::Medium, couleurs::texteGris);
}

// Une colonne sans marge de vues déjà faites.
inline QWidget *colonne(const QList<QWidget *> &vues, int espacement)
{
    auto *vue = new QWidget;
    auto *disposition = new QVBoxLayout(vue);
    disposition->setContentsMargins(0, 0, 0, 0);
    disposition->setSpacing(espacement);
    for (QWidget *enfant : vues)
        disposition->addWidget(enfant);
    return vue;
}

// Une icône de la taille donnée, dans sa couleur.
inline QLabel *icone(const QString &nom, const QColor &couleur, int taille)
{
    auto *vue = new QLabel;
    vue->setPixmap(iconeOrvane(nom, couleur).pixmap(QSize(taille, taille)));
    vue->setFixedSize(taille, taille);
    return vue;
}

} // namespace sectionsTravail
