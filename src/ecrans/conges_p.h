#pragma once
// Les petites vues que partagent les fichiers de l'écran des congés.

#include "theme.h"
#include "widgets/chrome.h"

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QString>
#include <QVBoxLayout>

#include <optional>

namespace conges {

// Un texte qui passe à la ligne, à une taille, une graisse et une couleur données.
inline QLabel *texte(const QString &contenu, int taille = 15, QFont::Weight graisse = QFont::Normal,
                     std::optional<QColor> couleur = std::nullopt)
{
    auto *libelle = new QLabel(contenu);
    libelle->setTextFormat(Qt::PlainText);
    libelle->setWordWrap(true);
    libelle->setFont(policeOrvane(taille, graisse));
    if (couleur)
        teinter(libelle, *couleur);
    return libelle;
}

inline QLabel *icone(const QString &nom, const QColor &couleur, int taille)
{
    auto *vue = new QLabel;
    vue->setPixmap(iconeOrvane(nom, couleur).pixmap(QSize(taille, taille)));
    vue->setFixedSize(taille, taille);
    return vue;
}

// Le contenu neuf d'une carte qui ne fait que montrer : l'ancien est ôté tout de suite et
// détruit plus tard, la carte et son état occupé restent.
inline QWidget *contenuNeuf(QWidget *carte, QWidget *ancien)
{
    if (ancien) {
        ancien->hide();
        ancien->setParent(nullptr);
        ancien->deleteLater();
    }
    auto *contenu = new QWidget(carte);
    carte->layout()->addWidget(contenu);
    return contenu;
}

// Une boîte blanche bordée, 16 d'espace intérieur.
class Boite : public QFrame
{
public:
    explicit Boite(const QColor &bordure, QWidget *parent = nullptr) : QFrame(parent), _bordure(bordure)
    {
        setAttribute(Qt::WA_StyledBackground, false);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter peintre(this);
        peintre.fillRect(rect(), Qt::white);
        peintre.setPen(_bordure);
        peintre.drawRect(rect().adjusted(0, 0, -1, -1));
    }

private:
    QColor _bordure;
};

} // namespace conges
