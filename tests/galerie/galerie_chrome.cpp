// L'habillage des pages et les indicateurs : en-tête bleu et ses onglets, barre de détail,
// cloche, sections, cadre d'action, puces, étiquettes, étapes, jauges, compteurs, lignes
// libellé / valeur, alerte, bouton de pause.

#include "galerie.h"

#include "api/client.h"
#include "api/orvane.h"
#include "theme.h"
#include "widgets/chrome.h"
#include "widgets/navigateur.h"
#include "widgets/pause.h"

#include "support/fenetre_essai.h"

#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>
#include <QPushButton>
#include <QToolButton>

namespace galerie {

namespace {

// Un serveur que personne n'appelle : le bouton de pause en a besoin pour exister.
struct ServeurMuet : QObject {
    using QObject::QObject;
    // Declared before orvane, whose initialiser takes it: members are built in declaration order
    // and destroyed in reverse, so the client exists before orvane and outlives it. Swapping the
    // two lines would hand orvane a client that is not built yet.
    ClientApi client{QStringLiteral("https://127.0.0.1:9")};
    Orvane orvane{client};
};

// Only the first tab gets true as its second argument, so one header shows both values of that
// flag side by side.
QWidget *onglets()
{
    return rangee({new OngletEnTete(QStringLiteral("en cours"), true, {}),
                   new OngletEnTete(QStringLiteral("à faire"), false, {}),
                   new OngletEnTete(QStringLiteral("terminés"), false, {})});
}

// The button is created without a parent; the caller has to place it in a widget that will own it,
// as pageDeDetail does by passing it to BarreDetail.
QToolButton *boutonOutil(const QString &icone)
{
    auto *bouton = new QToolButton;
    bouton->setIcon(iconeOrvane(icone, couleurs::primaire));
    bouton->setIconSize({24, 24});
    return bouton;
}

// Le logo, blanc, sur le bleu où il se pose ; puis son carré, celui de l'en-tête étroit.
QWidget *logo()
{
    auto *image = new QLabel;
    // The pixel ratio is read from the label that will display the image, so that the pixmap is
    // requested for the screen it will be drawn on. The square logo below does the same with its
    // own label.
    image->setPixmap(logoOrvane(160, image->devicePixelRatioF()));
    auto *carre = new QLabel;
    carre->setPixmap(logoCarre(36, carre->devicePixelRatioF()));
    QWidget *bande = rangee({image, carre});
    // The margins go on the layout that rangee created, so this line depends on rangee returning a
    // widget that has a layout: the pointer is used without a test.
    bande->layout()->setContentsMargins(12, 12, 12, 12);
    // A child QWidget does not fill its own background by default and lets its parent show
    // through. With this on, the strip paints itself, which a white logo needs to be visible.
    bande->setAutoFillBackground(true);
    teinter(bande, Qt::white, couleurs::primaire);
    return bande;
}

// La barre de détail n'a son retour que dans une page poussée.
QWidget *pageDeDetail(QWidget *parent)
{
    auto *page = new QWidget(parent);
    auto *colonne = new QVBoxLayout(page);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(12);
    // Two bars are stacked: this one has a reference, a second text and a tool button, while the
    // next has nothing but its title, which shows how the bar looks when the optional parts are
    // left out.
    colonne->addWidget(new BarreDetail(QStringLiteral("T-2026-0142"), QStringLiteral("Habillage vitrine"),
                                       {boutonOutil(QStringLiteral("refresh"))}));
    colonne->addWidget(new BarreDetail(QStringLiteral("mot de passe")));
    // The stretch takes the height left over, so both bars stay at the top of the page at their
    // natural height.
    colonne->addStretch(1);
    return page;
}

} // namespace

// The list holds names and functions; no widget exists until a scene's function is called with its
// Plateau. These functions place or push their widgets themselves and therefore return nullptr.
QList<Scene> scenesChrome()
{
    QList<Scene> scenes;

    scenes << Scene{QStringLiteral("chrome-en-tete"), [](Plateau &plateau) -> QWidget * {
                        plateau.sansMarges();
                        plateau.poser(new EnTeteBleu(QStringLiteral("travaux"), {new Cloche(7, {})}, {onglets()}));
                        // A long title and a three-digit count share the width of one header here,
                        // without tabs. The headers around it give the count as 7 and as 0.
                        plateau.poser(new EnTeteBleu(QStringLiteral("travaux en cours dans l'atelier de Sfax"),
                                                     {new Cloche(120, {})}));
                        plateau.poser(new EnTeteBleu(QStringLiteral("stock"), {new Cloche(0, {})}));
                        return nullptr;
                    }};

    scenes << Scene{QStringLiteral("chrome-barre-detail"),
                    [](Plateau &plateau) -> QWidget * {
                        // The page goes through the navigator instead of poser because the back
                        // control depends on the page having been pushed. pageDeDetail is handed
                        // over as a function, so the page is built with the parent it is called
                        // with.
                        plateau.navigateur()->pousser(PageOrvane{.constructeur = pageDeDetail});
                        return nullptr;
                    },
                    {Disposition::etroite, Disposition::bureau},
                    160};

    scenes << Scene{QStringLiteral("chrome-sections"), [](Plateau &plateau) -> QWidget * {
                        plateau.sansMarges();
                        plateau.poser(new Section(
                            QStringLiteral("client"),
                            {new LigneValeur(QStringLiteral("Client"), QStringLiteral("Café Zitouna"), true),
                             new LigneValeur(QStringLiteral("Adresse"),
                                             QStringLiteral("12 rue de Marseille, Tunis, à côté de la pharmacie")),
                             new LigneValeur(QStringLiteral("Surface"), QStringLiteral("12,5 m²"))},
                            10, boutonTexte(QStringLiteral("Tout voir"))));
                        // std::nullopt says that there is no title at all, which is not the same
                        // argument as an empty string.
                        plateau.poser(new Section(std::nullopt, {new QLabel(QStringLiteral("Une section sans titre."))}));
                        // The counter is given a callback that discards its value, so using it has
                        // no effect outside the widget. The second frame differs in its colour and
                        // holds a single label.
                        plateau.poser(new CadreAction(
                            QStringLiteral("à vous de jouer"),
                            {new QLabel(QStringLiteral("Imprimer 5 exemplaires sur Roland 1.")),
                             new Compteur(2, 5, [](int) {}), boutonRempli(QStringLiteral("Envoyer en finition"))},
                            couleurs::primaire));
                        plateau.poser(new CadreAction(QStringLiteral("en retard"),
                                                      {new QLabel(QStringLiteral("Livraison prévue hier."))},
                                                      couleurs::rouge));
                        return nullptr;
                    }};

    scenes << Scene{QStringLiteral("chrome-indicateurs"), [](Plateau &plateau) -> QWidget * {
                        // Each entry pairs a caption with a widget. The captions restate the
                        // arguments by hand, 0.6 as 60 % and 13 as all the steps, so a changed
                        // value needs its caption changed with it. The three gauges sit in a
                        // nested board with empty captions, which keeps them under one heading.
                        plateau.poser(planche({
                            {QStringLiteral("Pastille"),
                             rangee({new Pastille(QStringLiteral("Roland 1")), new Pastille(QStringLiteral("137 cm"))})},
                            {QStringLiteral("Etiquette : danger, alerte, succès, plein"),
                             rangee({new Etiquette(QStringLiteral("en retard"), TonEtiquette::danger),
                                     new Etiquette(QStringLiteral("en pause"), TonEtiquette::alerte),
                                     new Etiquette(QStringLiteral("✓ approuvé"), TonEtiquette::succes),
                                     new Etiquette(QStringLiteral("BAT"), TonEtiquette::plein)})},
                            {QStringLiteral("BarreEtapes : aucune étape"), new BarreEtapes(std::nullopt, false)},
                            {QStringLiteral("BarreEtapes : étape 5 en cours"), new BarreEtapes(5, true)},
                            {QStringLiteral("BarreEtapes : étape 9 faite"), new BarreEtapes(9, false)},
                            {QStringLiteral("BarreEtapes : toutes"), new BarreEtapes(13, false)},
                            {QStringLiteral("Jauge : 0, 60 % en vert, pleine en rouge"),
                             planche({{QString(), new Jauge(0, 8, couleurs::primaire)},
                                      {QString(), new Jauge(0.6, 8, couleurs::vert)},
                                      {QString(), new Jauge(1, 4, couleurs::rouge)}})},
                            {QStringLiteral("Compteur : actif"), new Compteur(2, 5, [](int) {})},
                            {QStringLiteral("Compteur : au total"), new Compteur(5, 5, [](int) {})},
                            {QStringLiteral("Compteur : inactif"), new Compteur(1, 3, [](int) {}, false)},
                            {QStringLiteral("Alerte"), new Alerte(QStringLiteral("Le stock de vinyle blanc est bas."))},
                            {QStringLiteral("LibelleElide"),
                             new LibelleElide(QStringLiteral("Habillage complet de la vitrine et de la porte d'entrée, "
                                                             "avec lettrage découpé et adhésif microperforé"))},
                            {QStringLiteral("Anneau"), new Anneau(couleurs::primaire, 24, 3)},
                            {QStringLiteral("logoOrvane"), logo()},
                        }));
                        return nullptr;
                    }};

    scenes << Scene{QStringLiteral("chrome-pause"), [](Plateau &plateau) -> QWidget * {
                        // The server is a child of the frame, not a local variable: the buttons
                        // stay on the plateau after this function returns, and a local would
                        // already be destroyed by then. The frame deletes it.
                        auto *serveur = new ServeurMuet(plateau.cadre());
                        // This job and the next carry the same statut. What tells them apart is
                        // the pause object, present in the second alone with its start and its
                        // step, so a paused job keeps the status it had.
                        const modeles::Travail enCours = test::travail(5, {{QStringLiteral("statut"), QStringLiteral("impression")}});
                        const modeles::Travail enPause = test::travail(
                            6, {{QStringLiteral("statut"), QStringLiteral("impression")},
                                {QStringLiteral("pause"), QJsonObject{{QStringLiteral("debut"), QStringLiteral("2026-03-12T08:15:00")},
                                                                      {QStringLiteral("etape"), QStringLiteral("impression")}}}});
                        plateau.poser(planche({
                            {QStringLiteral("travail en cours"), new BoutonPause(serveur->orvane, enCours, {})},
                            {QStringLiteral("travail en pause"), new BoutonPause(serveur->orvane, enPause, {})},
                        }));
                        return nullptr;
                    }};

    return scenes;
}

} // namespace galerie
