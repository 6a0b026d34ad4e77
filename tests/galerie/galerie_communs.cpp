// La boîte à outils des écrans : barres de message, formulaire en feuille du bas ou en
// dialogue, feuille simple, chargeur et ses panneaux, confirmation, boutons du thème.

#include "galerie.h"

#include "api/client.h"
#include "bureau.h"
#include "theme.h"
#include "widgets/champs.h"
#include "widgets/communs.h"

#include "support/attente.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace galerie {

namespace {

// Un fond de page quelconque sous les barres de message et les feuilles.
QWidget *contenuDeFond()
{
    // The page is built without a parent and returned; the callers pass it straight to poser. Each
    // call makes a new one, since a widget can sit in one place only.
    auto *fond = new QWidget;
    auto *colonne = new QVBoxLayout(fond);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(8);
    auto *titre = new QLabel(QStringLiteral("stock des matières"));
    // A style sheet that selects on a dynamic property reads it when the widget is polished, so
    // the property is set before the label is shown. Changing it later would need the style to be
    // applied again.
    titre->setProperty("role", QStringLiteral("titreFormulaire"));
    colonne->addWidget(titre);
    for (const QString &ligne : {QStringLiteral("Vinyle blanc mat — 3 rouleaux"),
                                 QStringLiteral("Bâche 510 g — 1 rouleau"),
                                 QStringLiteral("Dibond 3 mm — 12 plaques")}) {
        colonne->addWidget(new QLabel(ligne));
        colonne->addWidget(separateur());
    }
    return fond;
}

// Une scène de barre de message : un fond, puis le message montré par la routine donnée.
Scene sceneMessage(const QString &nom, std::function<void(QWidget *page)> montrer)
{
    // The routine is moved into the scene's function because it runs long after sceneMessage has
    // returned; holding a reference to the parameter would leave it dangling. The background is
    // placed before the routine runs, so the message appears over a filled page.
    return {nom,
            [montrer = std::move(montrer)](Plateau &plateau) -> QWidget * {
                plateau.poser(contenuDeFond());
                montrer(plateau.page());
                return nullptr;
            },
            {Disposition::etroite, Disposition::bureau},
            260};
}

// The four widgets are created anew on each call and without a parent, ready for one form. The two
// plain line edits go through decorationChamp to get a label, while ChampNombre and ChampDate
// receive theirs in their options.
QList<QWidget *> champsInventaire()
{
    auto *reference = new QLineEdit(QStringLiteral("VIN-BL-MAT"));
    auto *quantite = new ChampNombre({.libelle = QStringLiteral("Quantité comptée"),
                                      .suffixe = QStringLiteral("rouleaux"),
                                      .obligatoire = true,
                                      .aide = QStringLiteral("Les rouleaux entamés comptent pour un.")});
    // The number is set after construction, whereas the date field below gets its value through
    // its options. Both are marked obligatoire and both are filled in.
    quantite->definirValeur(3);
    auto *date = new ChampDate({.libelle = QStringLiteral("Date du comptage"),
                                .valeur = QDateTime(QDate(2026, 3, 12), QTime(14, 30)),
                                .avecHeure = true,
                                .obligatoire = true});
    // Of the four fields this one alone stays without a value, and it is given an example text
    // instead.
    auto *note = new QLineEdit;
    return {decorationChamp(reference, QStringLiteral("Référence")), quantite, date,
            decorationChamp(note, QStringLiteral("Remarque"), {.exemple = QStringLiteral("Facultatif")})};
}

Formulaire *formulaireInventaire(bool occupe, QWidget *parent)
{
    // The fields are built inside this call, so two forms never share a widget. The submit
    // function is empty: pressing the button saves nothing, and the busy look comes from the
    // occupe flag, not from a running task.
    return new Formulaire({.titre = QStringLiteral("inventaire"),
                           .sousTitre = QStringLiteral("Vinyle blanc mat, laize 137 cm"),
                           .legende = true,
                           .champs = champsInventaire(),
                           .libelleBouton = QStringLiteral("Enregistrer"),
                           .valider = [] {},
                           .occupe = occupe},
                          parent);
}

// Le formulaire tel que les écrans l'ouvrent : feuille du bas en disposition étroite,
// dialogue au bureau.
Scene sceneFormulaire(const QString &nom, bool occupe)
{
    // occupe is captured by value, here and again in the inner function, because both run after
    // sceneFormulaire has returned.
    return {nom,
            [occupe](Plateau &plateau) -> QWidget * {
                plateau.poser(contenuDeFond());
                // What is passed is a function that builds the form, not a finished form, so the
                // form is created with the parent that the display routine supplies, whichever
                // container is used for the layout.
                afficherFormulaire(plateau.page(),
                                   [occupe](QWidget *parent) { return formulaireInventaire(occupe, parent); });
                // Au bureau, le dialogue se dessine dans la fenêtre, sur le voile des pages.
                return nullptr;
            },
            {Disposition::etroite, Disposition::bureau},
            820};
}

// Une feuille du bas qui n'est pas un formulaire : une liste de choix.
QWidget *choixExport(QWidget *parent)
{
    // Taking the parent as its argument and returning the view lets this function be passed by
    // name to afficherFeuille.
    auto *vue = new QWidget(parent);
    auto *colonne = new QVBoxLayout(vue);
    colonne->setContentsMargins(20, 20, 20, 20);
    colonne->setSpacing(4);
    auto *titre = new QLabel(QStringLiteral("exporter le brief"));
    titre->setProperty("role", QStringLiteral("titreFormulaire"));
    colonne->addWidget(titre);
    colonne->addSpacing(8);
    for (const QString &choix : {QStringLiteral("Brief PDF"), QStringLiteral("Brief Excel"),
                                 QStringLiteral("Bon de livraison")}) {
        auto *bouton = boutonTexte(choix);
        // Push buttons centre their text by default; the style sheet moves it to the left so that
        // the choices read as a list. The buttons are connected to nothing.
        bouton->setStyleSheet(QStringLiteral("text-align: left;"));
        colonne->addWidget(bouton);
    }
    return vue;
}

// The counter is taken by value as a shared pointer: the coroutine keeps its own copy of the
// pointer while all calls see the same number. The first call reads 0, leaves 1 and returns the
// list; the second reads 1, which is above 0, and throws. As this is a coroutine, the exception is
// stored in the task and reaches whoever awaits it.
QCoro::Task<QStringList> chargerListe(std::shared_ptr<int> appels)
{
    // Le premier chargement réussit, le rechargement suivant ne joint pas le serveur.
    if ((*appels)++ > 0)
        throw ErreurApi(textes::pasDeConnexion);
    co_return QStringList{QStringLiteral("T-2026-0141 — Enseigne lumineuse"),
                          QStringLiteral("T-2026-0142 — Habillage vitrine"),
                          QStringLiteral("T-2026-0143 — Bâche façade")};
}

QWidget *vueListe(QWidget *parent, const QStringList &lignes)
{
    auto *vue = new QWidget(parent);
    auto *colonne = new QVBoxLayout(vue);
    colonne->setContentsMargins(0, 0, 0, 0);
    for (const QString &ligne : lignes) {
        colonne->addWidget(new QLabel(ligne));
        colonne->addWidget(separateur());
    }
    // Without this stretch the rows would spread over the full height of the view instead of
    // staying together at the top.
    colonne->addStretch(1);
    return vue;
}

// Garde une vue « sous la souris » à chaque dessin : hors écran, la fenêtre montrée efface
// l'attribut, faute de vraie souris.
class Survol : public QObject
{
public:
    using QObject::QObject;

protected:
    // The filter sees the event before the button does, so the attribute is back in place when the
    // button's own paint code reads it. Setting it once at creation would not last, since showing
    // the window clears it.
    bool eventFilter(QObject *objet, QEvent *event) override
    {
        // The cast has no check, so the filter may be installed on widgets only.
        if (event->type() == QEvent::Paint)
            static_cast<QWidget *>(objet)->setAttribute(Qt::WA_UnderMouse);
        // Returning false lets the event go on to the button; true would swallow the paint event
        // and leave the button undrawn.
        return false;
    }
};

// Les états d'un bouton du thème : au repos, survolé, pressé, inactif.
QWidget *etatsBouton(QPushButton *(*fabrique)(const QString &, QWidget *))
{
    // The factory is a plain function pointer, and default arguments are not part of a pointer's
    // type, so the parent has to be written out as nullptr on each call. The rows below give the
    // buttons their parent.
    auto *survol = fabrique(QStringLiteral("Survolé"), nullptr);
    // The filter is a child of the button it watches, so it is deleted with that button and needs
    // no other owner.
    survol->installEventFilter(new Survol(survol));
    auto *presse = fabrique(QStringLiteral("Pressé"), nullptr);
    // setDown changes the look without emitting pressed or clicked, so the state holds for as long
    // as the scene is displayed and triggers nothing.
    presse->setDown(true);
    auto *inactif = fabrique(QStringLiteral("Inactif"), nullptr);
    inactif->setEnabled(false);
    // Deux par ligne : la disposition étroite n'en tient pas quatre.
    auto *vue = new QWidget;
    auto *colonne = new QVBoxLayout(vue);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(8);
    colonne->addWidget(rangee({fabrique(QStringLiteral("Enregistrer"), nullptr), survol}));
    colonne->addWidget(rangee({presse, inactif}));
    return vue;
}

// cochee and actif are independent, which gives four combinations; the theme-boutons scene shows
// each of them once.
QPushButton *puce(const QString &texte, bool cochee, bool actif)
{
    auto *bouton = new QPushButton(texte);
    bouton->setProperty("genre", QStringLiteral("puce"));
    // This has to come before setChecked, which is ignored on a button that is not checkable: the
    // chip would then stay unchecked even when cochee is true.
    bouton->setCheckable(true);
    bouton->setChecked(cochee);
    bouton->setEnabled(actif);
    return bouton;
}

} // namespace

QList<Scene> scenesCommuns()
{
    QList<Scene> scenes;

    scenes << sceneMessage(QStringLiteral("communs-message-succes"), [](QWidget *page) {
        afficherMessage(page, QStringLiteral("Inventaire enregistré."));
    });
    scenes << sceneMessage(QStringLiteral("communs-message-erreur"), [](QWidget *page) {
        // make_exception_ptr wraps the error without throwing it, giving afficherErreur the same
        // kind of pointer that a catch block would get from current_exception.
        afficherErreur(page, std::make_exception_ptr(ErreurApi(QStringLiteral("Quantité invalide."), 400)));
    });
    // Same status 400 as the previous scene, with a list of two detail messages added to the main
    // one.
    scenes << sceneMessage(QStringLiteral("communs-message-erreur-details"), [](QWidget *page) {
        afficherErreur(page, std::make_exception_ptr(ErreurApi(
                                 QStringLiteral("Données invalides."), 400,
                                 {QStringLiteral("La quantité doit être positive."),
                                  QStringLiteral("La date du comptage est obligatoire.")})));
    });
    // No status is given here, only the connection text, as opposed to the two scenes above where
    // the error comes with a 400.
    scenes << sceneMessage(QStringLiteral("communs-message-connexion"), [](QWidget *page) {
        afficherErreur(page, std::make_exception_ptr(ErreurApi(textes::pasDeConnexion)));
    });
    // A std::runtime_error is not an ErreurApi, so this scene covers an error of a type that the
    // API client does not define.
    scenes << sceneMessage(QStringLiteral("communs-message-inconnu"), [](QWidget *page) {
        afficherErreur(page, std::make_exception_ptr(std::runtime_error("panne")));
    });

    scenes << sceneFormulaire(QStringLiteral("communs-formulaire"), false);
    scenes << sceneFormulaire(QStringLiteral("communs-formulaire-occupe"), true);

    scenes << Scene{QStringLiteral("communs-feuille"),
                    [](Plateau &plateau) -> QWidget * {
                        plateau.poser(contenuDeFond());
                        // The sheet gets the function itself, which is then called with the parent
                        // of the sheet; choixExport must keep this signature.
                        afficherFeuille(plateau.page(), choixExport);
                        return nullptr;
                    },
                    {Disposition::etroite, Disposition::bureau},
                    560};

    scenes << Scene{QStringLiteral("communs-panneaux"), [](Plateau &plateau) -> QWidget * {
                        // The three error panels cover three cases: an ErreurApi without a status,
                        // one with a 404, and an exception of another type. Their second argument
                        // is left empty, so no retry action is supplied.
                        plateau.poser(planche({
                            {QStringLiteral("IndicateurChargement"), new IndicateurChargement},
                            {QStringLiteral("ErreurChargement, sans réponse du serveur"),
                             new ErreurChargement(std::make_exception_ptr(ErreurApi(textes::pasDeConnexion)), {})},
                            {QStringLiteral("ErreurChargement, réponse d'erreur"),
                             new ErreurChargement(
                                 std::make_exception_ptr(ErreurApi(QStringLiteral("Travail introuvable."), 404)), {})},
                            {QStringLiteral("ErreurChargement, autre erreur"),
                             new ErreurChargement(std::make_exception_ptr(std::runtime_error("panne")), {})},
                            {QStringLiteral("Vide"),
                             new Vide(QStringLiteral("Aucune notification pour le moment."),
                                      QStringLiteral("notifications"))},
                            {QStringLiteral("Confirmation"),
                             new Confirmation(QStringLiteral("Envoyé en finition"),
                                              QStringLiteral("T-2026-0142 attend maintenant la finition."))},
                        }));
                        return nullptr;
                    }};

    // Un rechargement manqué : la liste reste, la barre rouge le dit.
    scenes << Scene{QStringLiteral("communs-chargeur-rechargement-manque"),
                    [](Plateau &plateau) -> QWidget * {
                        // The counter is created inside the scene's function, so each run starts
                        // again from 0. Created outside, it would already be at 2 for the second
                        // layout, whose first load would fail and never show a list.
                        auto appels = std::make_shared<int>(0);
                        // The loader calls the first function for each load and the second to turn
                        // the data into a view. The Rechargement argument is left unnamed because
                        // the list offers no reload control of its own.
                        auto *chargeur = new Chargeur<QStringList>(
                            [appels] { return chargerListe(appels); },
                            [](QWidget *parent, const QStringList &lignes, ChargeurEtat::Rechargement) {
                                return vueListe(parent, lignes);
                            });
                        plateau.poser(chargeur);
                        // The first load has to deliver its list before the reload starts;
                        // otherwise there would be no list left on screen when the second call
                        // fails.
                        test::attendreQue([chargeur] { return chargeur->aDesDonnees(); }, 2000);
                        test::attendre(chargeur->recharger(), 2000);
                        return nullptr;
                    },
                    {Disposition::etroite, Disposition::bureau},
                    300};

    // L'anneau de focus que le clavier allume, sur un bouton plein, un bouton à contour et un
    // bouton texte, chacun dans sa variante ; les autres boutons de la rangée sans focus.
    for (const auto &[nom, rang] : {std::pair{"plein", 0}, std::pair{"contour", 1}, std::pair{"texte", 2}}) {
        // nom serves to build the scene's name right away, while rang is captured by value because
        // the function runs after the loop has ended.
        scenes << Scene{QStringLiteral("theme-boutons-focus-clavier-") + QString::fromLatin1(nom),
                        [rang](Plateau &plateau) -> QWidget * {
                            // The order must match the ranks in the loop header: 0 is the filled
                            // button, 1 the outlined one and 2 the text one. Reordering one side
                            // alone would put the focus on a button that the scene's name does not
                            // announce.
                            const QList<QPushButton *> boutons{boutonRempli(QStringLiteral("Enregistrer")),
                                                               boutonContour(QStringLiteral("Annuler")),
                                                               boutonTexte(QStringLiteral("Confidentialité"))};
                            plateau.poser(planche({
                                {QStringLiteral("focus arrivé par la tabulation"),
                                 rangee({boutons.at(0), boutons.at(1), boutons.at(2)})},
                            }));
                            // A widget shows its focus only in the active window, so the window is
                            // activated before the focus is given, and the buttons are placed
                            // before both.
                            plateau.cadre()->activateWindow();
                            // The reason matters as much as the focus: a tab reason marks it as
                            // coming from the keyboard, which a plain setFocus() does not.
                            boutons.at(rang)->setFocus(Qt::TabFocusReason);
                            return nullptr;
                        },
                        {Disposition::etroite, Disposition::bureau}};
    }

    scenes << Scene{QStringLiteral("theme-boutons"),
                    [](Plateau &plateau) -> QWidget * {
                        auto *coche = new QCheckBox(QStringLiteral("Livré au client"));
                        coche->setChecked(true);
                        auto *outil = new QToolButton;
                        outil->setIcon(iconeOrvane(QStringLiteral("refresh"), couleurs::primaire));
                        outil->setIconSize({24, 24});
                        auto *cocheInactive = new QCheckBox(QStringLiteral("Inactive"));
                        cocheInactive->setEnabled(false);
                        // etatsBouton receives each factory by name and calls it four times,
                        // giving four separate buttons per style. The full-width entry is placed
                        // directly in the board, without the row that would share the width
                        // between several buttons.
                        plateau.poser(planche({
                            {QStringLiteral("boutonRempli"), etatsBouton(boutonRempli)},
                            {QStringLiteral("boutonRempli, toute la largeur"), boutonRempli(QStringLiteral("Enregistrer"))},
                            {QStringLiteral("boutonContour"), etatsBouton(boutonContour)},
                            {QStringLiteral("boutonTexte"), etatsBouton(boutonTexte)},
                            {QStringLiteral("puces : choisie, libre, inactives"),
                             rangee({puce(QStringLiteral("Vinyle"), true, true), puce(QStringLiteral("Bâche"), false, true),
                                     puce(QStringLiteral("Dibond"), true, false), puce(QStringLiteral("Plexi"), false, false)})},
                            {QStringLiteral("cases à cocher, bouton d'outil"),
                             rangee({coche, new QCheckBox(QStringLiteral("Facturé")), cocheInactive, outil})},
                            {QStringLiteral("separateur"), separateur()},
                        }));
                        return nullptr;
                    },
                    {Disposition::etroite, Disposition::bureau}};

    return scenes;
}

} // namespace galerie
