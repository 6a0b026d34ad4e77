/*
 * Builds a page made of a header chosen by habillage above empty space; in the variant with a
 * close button, that button closes the page through the surrounding navigator.
 */
#include "widgets/page_simple.h"

#include "theme.h"
#include "widgets/chrome.h"
#include "widgets/navigateur.h"

#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

PageSimple::PageSimple(const QString &titre, HabillagePage habillage, QWidget *parent,
                       std::optional<QString> sousTitre)
    : QWidget(parent), _titre(titre), _habillage(habillage)
{
    // The palette's window colour is painted only with this on.
    setAutoFillBackground(true);
    QPalette fond = palette();
    fond.setColor(QPalette::Window, couleurs::page);
    setPalette(fond);

    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);

    switch (habillage) {
    case HabillagePage::volet:
        colonne->addWidget(new EnTeteBleu(titre));
        break;
    case HabillagePage::enTeteAvecFermer: {
        auto *fermer = new QToolButton;
        preparerBoutonIcone(fermer, QStringLiteral("close"), Qt::white, QStringLiteral("Fermer"));
        fermer->setCursor(Qt::PointingHandCursor);
        // The search starts from this widget, so the page needs no pointer to its navigator;
        // outside a pushed page the click does nothing.
        connect(fermer, &QToolButton::clicked, this, [this] { Navigateur::fermer(this); });
        colonne->addWidget(new EnTeteBleu(titre, {fermer}));
        break;
    }
    case HabillagePage::barreDetail:
        colonne->addWidget(new BarreDetail(titre, std::move(sousTitre)));
        break;
    }
    // Takes the remaining height, keeping the header at the top.
    colonne->addStretch(1);
}
