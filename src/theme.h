#pragma once
// L'apparence de toute l'application : une feuille de style, une palette et la police Jost.
// Les vues ne se colorent pas elles-mêmes : elles posent une propriété (« genre » d'un
// bouton, « role » d'une étiquette ou d'un cadre) que la feuille de style connaît.

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QIcon>
#include <QString>

class QApplication;
class QFrame;
class QPushButton;
class QToolButton;
class QWidget;

// Les couleurs du langage visuel, partagées par tous les écrans.
namespace couleurs {
inline const QColor primaire{0x14, 0x72, 0x9A};
inline const QColor accent{0x1C, 0x90, 0xBF};
inline const QColor texteFonce{0x0F, 0x3A, 0x4D};
inline const QColor texteGris{0x4D, 0x6B, 0x78};
inline const QColor regle{0xD3, 0xE4, 0xEC};
inline const QColor bordure{0xA9, 0xC6, 0xD3};
inline const QColor fondClair{0xE6, 0xF3, 0xF9};
inline const QColor page{0xF4, 0xF8, 0xFA};
inline const QColor rouge{0xB4, 0x23, 0x18};
inline const QColor fondRouge{0xFD, 0xEC, 0xEA};
inline const QColor ambre{0x7A, 0x52, 0x00};
inline const QColor fondAmbre{0xFD, 0xF3, 0xD7};
inline const QColor vert{0x1E, 0x7A, 0x3C};
inline const QColor fondVert{0xE5, 0xF3, 0xE9};
}

struct Theme {
    QString feuilleDeStyle;
    QPalette palette;
    QFont police;
};

// Le thème de l'application. Vocabulaire compris par la feuille de style :
//  - QPushButton : plein par défaut ; propriété genre = "contour", "texte" ou "puce"
//    (puce cochable : pleine quand cochée) ;
//  - QLabel, propriété role : "titreFormulaire", "sousTitre", "aide", "libelleChamp"
//    (avec flottant = true quand il est remonté au-dessus du texte), "suffixe",
//    "titreBarre", "gris" ;
//  - QFrame, propriété role : "cadreChamp" (avec enFocus = true), "feuille",
//    "barreMessage" (avec erreur = true), "barreApplication", "separateur", "confirmation".
Theme themeOrvane();

// Charge la police, pose le style, la palette et la feuille de style sur l'application.
void appliquerTheme(QApplication &application);

// La police Jost à une taille en pixels logiques.
QFont policeOrvane(int taillePixels, QFont::Weight graisse = QFont::Normal, qreal espacement = 0);

// Pose une propriété de style et fait relire la feuille de style au widget.
void poserPropriete(QWidget *widget, const char *nom, const QVariant &valeur);

QPushButton *boutonRempli(const QString &texte, QWidget *parent = nullptr);
QPushButton *boutonContour(const QString &texte, QWidget *parent = nullptr);
QPushButton *boutonTexte(const QString &texte, QWidget *parent = nullptr);

// Un trait horizontal de séparation.
QFrame *separateur(QWidget *parent = nullptr);

// Une icône Material (contour) des ressources, teinte d'une couleur, nette à toute taille.
// Nulle quand l'icône n'est pas embarquée.
QIcon iconeOrvane(const QString &nom, const QColor &couleur);

// Prépare un bouton d'icône : l'icône embarquée dans sa couleur et à sa taille, le libellé
// en bulle et pour l'accessibilité.
void preparerBoutonIcone(QToolButton *bouton, const QString &icone, const QColor &couleur, const QString &libelle,
                         int taille = 24);
QToolButton *boutonIcone(const QString &icone, const QColor &couleur, const QString &libelle, int taille = 24,
                         QWidget *parent = nullptr);
