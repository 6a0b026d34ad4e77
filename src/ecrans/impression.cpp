/*
 * Shows one work at the printing stage and sends the server what the operator does there. _charger
 * fetches the work, _afficher aligns the entered values with it, and _montrer chooses between
 * waiting, error and content, the latter rebuilt by _construireCorps. Counts, consumption and
 * waste are kept in maps by element id, so they survive each redraw. A count leaves after a short
 * delay, and marking an element as printed first waits for its count to be sent. Since the screen
 * may close during a wait, the coroutines watch it through a QPointer, while _occupe and _agit
 * hold back overlapping operations.
 */
#include "ecrans/impression.h"

#include "api/orvane.h"
#include "ecrans/formulaire_travail.h"
#include "ecrans/impression_p.h"
#include "outils/finitions.h"
#include "outils/format.h"
#include "push.h"
#include "session.h"
#include "theme.h"
#include "widgets/actions.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"
#include "widgets/communs_ecrans.h"
#include "widgets/documents_brief.h"
#include "widgets/en_place.h"
#include "widgets/navigateur.h"
#include "widgets/pause.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <QCoro/QCoroSignal>

#include <cmath>

using impression::ElementAImprimer;
using impression::ElementImprime;
using impression::EnvoiCompte;
using modeles::ActionFlux;
using modeles::ElementTravail;
using modeles::Moi;
using modeles::Travail;

namespace {

// Plain text is imposed because the content includes names and reasons taken from the work: a "<"
// in them must appear as typed, not be read as markup.
QLabel *texte(const QString &contenu, int taille = 15, const QColor &couleur = couleurs::texteFonce)
{
    auto *libelle = new QLabel(contenu);
    libelle->setTextFormat(Qt::PlainText);
    libelle->setWordWrap(true);
    libelle->setFont(policeOrvane(taille));
    teinter(libelle, couleur);
    return libelle;
}

// The views become children of the returned widget through its layout, so they are destroyed with
// it.
QWidget *bloc(QList<QWidget *> vues)
{
    auto *hote = new QWidget;
    auto *colonne = new QVBoxLayout(hote);
    colonne->setContentsMargins(16, 0, 16, 0);
    colonne->setSpacing(10);
    for (QWidget *vue : vues)
        colonne->addWidget(vue);
    return hote;
}

// Gives nothing in two cases: the element has no point of sale, or its id is not among those of
// the work.
std::optional<QString> nomPoint(const Travail &travail, const ElementTravail &element)
{
    if (!element.point_de_vente)
        return std::nullopt;
    for (const modeles::PointDeVente &p : travail.points_de_vente)
        if (p.id == *element.point_de_vente)
            return p.nom;
    return std::nullopt;
}

// The absence of material is a value like any other here, which lets changerMatiere also notice a
// material added or removed.
std::optional<qint64> idMatiere(const ElementTravail &element)
{
    return element.matiere_detail ? std::optional<qint64>(element.matiere_detail->id) : std::nullopt;
}

// Envoie un compte sans écran pour en recevoir la réponse : l'écran a été fermé.
QCoro::Task<> envoyerSeul(Orvane *orvane, qint64 element, qint64 n)
{
    // Receives only the service and plain values, nothing from the screen, because it goes on
    // running after the destructor has returned. The exception must end here, as nobody awaits
    // this task.
    try {
        co_await orvane->exemplaires(element, n);
    } catch (...) {
        // Plus personne à qui le dire : l'écran est fermé.
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Règles

QString EcranImpression::consigneDemarrage(const Travail &travail)
{
    // Lists the articles whose stock does not cover the need. A shortage changes the sentence but
    // does not prevent starting.
    QStringList manquants;
    for (const modeles::BesoinMatiere &b : travail.besoins_matiere)
        if (!b.suffisant)
            manquants.append(b.article.designation);
    if (manquants.isEmpty())
        return QStringLiteral("Le brief est approuvé. Vérifiez la matière puis lancez l’impression.");
    return QStringLiteral("Le brief est approuvé, mais le stock est juste : ") + manquants.join(QStringLiteral(", "))
           + QStringLiteral(". Au démarrage, les éléments concernés passent sur une laize disponible s’il y en a une.");
}

QString EcranImpression::titreBarre(const std::optional<Travail> &travail)
{
    // Each machine appears once, in the order of the elements: M1, M2, M1 gives "impression · m1 ·
    // m2". Elements without a machine name are skipped.
    QStringList machines;
    if (travail)
        for (const ElementTravail &e : travail->elements)
            if (e.machine_nom_court && !e.machine_nom_court->isEmpty() && !machines.contains(*e.machine_nom_court))
                machines.append(*e.machine_nom_court);
    if (machines.isEmpty())
        return QStringLiteral("impression");
    return (QStringLiteral("impression · ") + machines.join(QStringLiteral(" · "))).toLower();
}

QString EcranImpression::ligneAvancement(const Travail &travail)
{
    qsizetype imprimes = 0;
    for (const ElementTravail &e : travail.elements)
        imprimes += e.imprime_le ? 1 : 0;
    // The plural follows the number printed, not the total, and begins at 2 as French requires: "1
    // élément sur 3 imprimé", then "2 éléments sur 3 imprimés".
    const QString s = imprimes >= 2 ? QStringLiteral("s") : QString();
    return travail.client.nom + QStringLiteral(" · ") + QString::number(imprimes) + QStringLiteral(" élément") + s
           + QStringLiteral(" sur ") + QString::number(travail.elements.size()) + QStringLiteral(" imprimé") + s;
}

QString EcranImpression::avisFinition(const Travail &travail)
{
    QStringList libelles;
    for (const ElementTravail &e : travail.elements)
        for (const QString &code : e.finitions) {
            // A code without a label is shown as it is. Duplicates are removed on the label, so
            // two codes sharing one are announced once.
            const QString libelle = libellesFinitions().value(code, code);
            if (!libelles.contains(libelle))
                libelles.append(libelle);
        }
    if (libelles.isEmpty())
        return QStringLiteral("L’atelier est prévenu.");
    QString avis = QStringLiteral("Les ouvriers de l’atelier sont prévenus : ") + libelles.join(QStringLiteral(", "))
                   + QStringLiteral(" à faire");
    if (travail.date_livraison)
        avis += QStringLiteral(" avant ") + Format::jour(*travail.date_livraison);
    return avis + u'.';
}

double EcranImpression::consommationParDefaut(std::optional<double> besoin)
{
    // Rounds up to the next half unit: 3.2 gives 6.4, then 7, then 3.5, while 3.0 stays 3.0.
    // Without a known need the proposal is 0.
    return besoin ? std::ceil(*besoin * 2.0) / 2.0 : 0.0;
}

int EcranImpression::compte(qint64 element) const
{
    // A local count wins even when it is 0, hence the test on the key and not on the value.
    // Otherwise the count of the loaded work is used, or 0 for an unknown element.
    if (_comptes.contains(element))
        return _comptes.value(element);
    const std::optional<ElementTravail> e = _element(element);
    return e ? int(e->exemplaires_imprimes) : 0;
}

// Returns a copy, not a pointer into _travail: callers keep it across a co_await during which the
// work may be replaced.
std::optional<ElementTravail> EcranImpression::_element(qint64 id) const
{
    if (_travail)
        for (const ElementTravail &e : _travail->elements)
            if (e.id == id)
                return e;
    return std::nullopt;
}

// Without a session or a user, a default Moi is returned, so callers can ask for rights without
// testing for absence.
Moi EcranImpression::_moi() const
{
    if (_services.session && _services.session->moi())
        return *_services.session->moi();
    return {};
}

// ---------------------------------------------------------------------------
// L'écran

EcranImpression::EcranImpression(Services services, qint64 travail, QWidget *parent)
    : QWidget(parent), _services(services), _id(travail)
{
    setObjectName(QStringLiteral("ecranImpression"));
    // Without this the widget would not paint the window colour set in the palette just below.
    setAutoFillBackground(true);
    QPalette fond = palette();
    fond.setColor(QPalette::Window, couleurs::page);
    setPalette(fond);

    QToolButton *actualiser = actionActualiser(this, FondEnTete::clair, [this] { _charger(); });
    _boutonBrief = new BoutonBrief(services, std::nullopt);
    _barre = new BarreDetail(QStringLiteral("impression"), QString(), {actualiser, _boutonBrief});

    _attente = new QWidget;
    auto *colonneAttente = new QVBoxLayout(_attente);
    colonneAttente->addWidget(new IndicateurChargement, 1, Qt::AlignCenter);

    _contenu = new QScrollArea;
    auto *defilement = static_cast<QScrollArea *>(_contenu);
    defilement->setObjectName(QStringLiteral("defilementImpression"));
    // The page follows the width of the area. As the horizontal bar is disabled, long texts have
    // to wrap instead of overflowing.
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *page = new QWidget;
    auto *colonnePage = new QVBoxLayout(page);
    colonnePage->setContentsMargins(0, 16, 0, 24);
    colonnePage->setSpacing(0);
    auto *corps = new QWidget;
    corps->setObjectName(QStringLiteral("corps"));
    _corps = new QVBoxLayout(corps);
    _corps->setContentsMargins(0, 0, 0, 0);
    _corps->setSpacing(14);
    // The header is created once and kept for the life of the screen; _construireCorps updates it
    // and puts it back at the head of the views.
    _enTete = new impression::EnTeteImpression;
    _enTete->setObjectName(QStringLiteral("enTete"));
    _corps->addWidget(_enTete);
    colonnePage->addWidget(corps);
    colonnePage->addStretch(1);
    defilement->setWidget(page);

    // Only the waiting and content pages are permanent. _montrer adds the error page when needed
    // and removes it afterwards.
    _pile = new QStackedLayout;
    _pile->addWidget(_attente);
    _pile->addWidget(_contenu);
    auto *disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    disposition->setSpacing(0);
    disposition->addWidget(_barre);
    disposition->addLayout(_pile, 1);

    // Rights are read from the session at each redraw, so a change of user must trigger one to
    // update the buttons and cards.
    if (_services.session)
        connect(_services.session, &Session::moiChange, this, [this] { _montrer(); });

    // With neither work nor error yet, this first call shows the waiting page, which stays until
    // the load started next has an answer.
    _montrer();
    _charger();
}

EcranImpression::~EcranImpression()
{
    // Un compte encore en attente part quand même : fermer l'écran ne doit pas le perdre.
    Orvane *orvane = _services.orvane;
    // A timer is in this map only while its count waits to leave, since _envoyerCompteur takes it
    // out. The send goes through envoyerSeul because the screen can no longer receive the result.
    for (auto it = _minuteries.cbegin(); it != _minuteries.cend(); ++it) {
        it.value()->stop();
        if (orvane)
            envoyerSeul(orvane, it.key(), _comptes.value(it.key(), 0));
    }
}

QCoro::Task<> EcranImpression::_charger()
{
    // What is needed from the screen is copied before the wait, and moi is tested after it on both
    // paths: closing the screen during the load must not lead to touching its members.
    QPointer<EcranImpression> moi(this);
    Orvane *orvane = _services.orvane;
    const qint64 id = _id;
    try {
        Travail travail = co_await orvane->travail(id);
        if (!moi)
            co_return;
        _afficher(std::move(travail));
    } catch (...) {
        if (!moi)
            co_return;
        // If a work is already displayed, a failed refresh only gives a message and leaves the
        // content in place. The full error page is for a first load that failed.
        if (_travail) {
            afficherErreur(this, std::current_exception());
        } else {
            _erreur = std::current_exception();
            _montrer();
        }
    }
}

void EcranImpression::_afficher(Travail travail)
{
    for (const ElementTravail &e : travail.elements) {
        // Un compte changé il y a moins du délai reste : sa minuterie l'enverra.
        if (!_minuteries.contains(e.id))
            _comptes.insert(e.id, int(e.exemplaires_imprimes));
        // Consumption and waste receive a default only when they have no value yet, so a reload
        // does not overwrite what the operator entered. Removing the entry is the way to get a
        // fresh default, as changerMatiere does.
        if (!_consommations.contains(e.id))
            _consommations.insert(e.id, consommationParDefaut(e.besoin_matiere));
        if (!_gaches.contains(e.id))
            _gaches.insert(e.id, 0);
    }
    // The move comes after the loop, which still reads the elements of the parameter.
    _travail = std::move(travail);
    _erreur = nullptr;
    _montrer();
}

void EcranImpression::_montrer()
{
    _barre->titre()->setText(titreBarre(_travail));
    if (_barre->sousTitre())
        _barre->sousTitre()->setText(_travail ? _travail->reference : QString());
    _boutonBrief->definirTravail(_travail);
    // A loaded work takes precedence over an error; the waiting and error pages are used only
    // without one.
    if (_travail) {
        _construireCorps();
        _pile->setCurrentWidget(_contenu);
        return;
    }
    // The previous panel is removed before choosing a page, so that panels do not pile up.
    // deleteLater is needed because this code can run from the retry callback of that same panel.
    if (_panneauErreur) {
        _pile->removeWidget(_panneauErreur);
        _panneauErreur->deleteLater();
        _panneauErreur = nullptr;
    }
    if (!_erreur) {
        _pile->setCurrentWidget(_attente);
        return;
    }
    _panneauErreur = new ErreurChargement(_erreur, [this] {
        // The error is cleared first so that _montrer goes back to the waiting page while the new
        // load runs.
        _erreur = nullptr;
        _montrer();
        _charger();
    });
    _pile->addWidget(_panneauErreur);
    _pile->setCurrentWidget(_panneauErreur);
}

void EcranImpression::_construireCorps()
{
    const Travail &travail = *_travail;
    const Moi moi = _moi();
    const bool peutImprimer = moi.peut(QStringLiteral("imprimer"));
    const bool enImpression = travail.statut == u"impression";
    // Cards accept input only during printing, with the right to print and while no marking is
    // running. Changing the material is open a little earlier, from the stage ready for printing.
    const bool cartesActives = peutImprimer && enImpression && !_occupe;
    const bool changementPossible =
        peutImprimer && (travail.statut == u"pret_impression" || enImpression) && !_occupe;
    const bool annulationOfferte = peutImprimer && enImpression;
    // Adding an element depends on other rights than printing: someone who may create requests or
    // prepare the brief can do it without being allowed to print.
    const bool ajoutOffert = travail.elementsAjoutables()
                             && (moi.peut(QStringLiteral("creer_demande")) || moi.peut(QStringLiteral("preparer_brief")))
                             && !_occupe;
    // The callbacks below keep this guarded pointer and test it before use, as they may be called
    // after the screen has gone.
    const QPointer<EcranImpression> ecran(this);

    _enTete->maj(travail);
    // The views are gathered in display order, then placed in one go at the end of the method.
    QList<QWidget *> vues{_enTete};

    // L'étape.
    const std::optional<ActionFlux> demarrer = travail.action(QStringLiteral("demarrer_impression"));
    // The order of these cases matters: the confirmation after sending to finishing hides the
    // others, then comes starting, then pausing. During printing, a user without the right to
    // print sees no stage block.
    if (_envoyeEnFinition) {
        auto *confirmation = new Confirmation(QStringLiteral("Envoyé en finition"), avisFinition(travail));
        confirmation->setObjectName(QStringLiteral("envoyeEnFinition"));
        vues.append(bloc({confirmation}));
        // The pointer is forgotten because the button is not among the views this time. If
        // printing comes back, a new one is created instead of updating one that was set aside.
        _pause = nullptr;
    } else if (demarrer) {
        QList<QWidget *> enfants;
        QLabel *consigne = texte(consigneDemarrage(travail));
        consigne->setObjectName(QStringLiteral("consigne"));
        enfants.append(consigne);
        for (const QString &raison : demarrer->blocages) {
            QLabel *ligne = texte(QStringLiteral("▲ ") + raison, 13, couleurs::ambre);
            ligne->setObjectName(QStringLiteral("blocage"));
            enfants.append(ligne);
        }
        QPushButton *bouton = boutonRempli(QStringLiteral("Démarrer l'impression"));
        bouton->setObjectName(QStringLiteral("demarrer"));
        bouton->setEnabled(!_agit);
        // The action is captured by copy, since the local variable disappears with this method
        // while the button stays. _agit is tested again at the click, as it may have changed since
        // the button was built.
        connect(bouton, &QPushButton::clicked, this, [ecran, action = *demarrer] {
            if (ecran && !ecran->_agit)
                ecran->agir(action);
        });
        enfants.append(bouton);
        auto *cadre = new CadreAction(QStringLiteral("prêt à imprimer"), enfants, couleurs::primaire);
        cadre->setObjectName(QStringLiteral("demarrage"));
        vues.append(cadre);
        _pause = nullptr;
    } else if (enImpression && peutImprimer) {
        // The existing button is updated, not recreated, so a redraw during its own work does not
        // replace it.
        if (_pause) {
            _pause->definirTravail(travail);
        } else {
            _pause = new BoutonPause(*_services.orvane, travail, [ecran](const Travail &t) {
                if (!ecran)
                    return;
                // Le travail rendu par la pause remplace celui montré, sans réaligner les valeurs.
                ecran->_travail = t;
                ecran->_montrer();
            });
            _pause->setObjectName(QStringLiteral("pause"));
        }
        vues.append(_pause);
    } else if (!enImpression) {
        auto *cadre = new CadreAction(
            std::nullopt,
            {texte(QStringLiteral("Ce travail est à l’étape « ") + travail.statut_libelle + QStringLiteral(" »."))},
            couleurs::primaire);
        cadre->setObjectName(QStringLiteral("ailleurs"));
        vues.append(cadre);
        _pause = nullptr;
    } else {
        _pause = nullptr;
    }

    if (!_envoyeEnFinition) {
        // The new maps receive only the cards used in this pass and replace the old ones at the
        // end. Cards of elements that vanished or changed list are thus no longer reused.
        QHash<qint64, QPointer<ElementImprime>> imprimees;
        QHash<qint64, QPointer<ElementAImprimer>> aImprimer;
        bool premiere = true;
        qsizetype restants = 0;
        bool sousTraite = false;
        // Les imprimés d'abord, puis ceux qui restent, chacun dans l'ordre du travail.
        for (int passe = 0; passe < 2; ++passe) {
            for (qsizetype i = 0; i < travail.elements.size(); ++i) {
                const ElementTravail &e = travail.elements.at(i);
                // The number is the position in the work, not on the screen: if only the third
                // element is printed, it appears first but keeps number 3.
                const int numero = int(i) + 1;
                const std::optional<QString> point = nomPoint(travail, e);
                if (passe == 0) {
                    // Computed in the first pass before any continue, so it covers all the
                    // elements, printed or not. It decides the wording of the final sentence.
                    sousTraite = sousTraite || e.sous_traitee;
                    if (!e.imprime_le)
                        continue;
                    QPointer<ElementImprime> carte = _cartesImprimees.value(e.id);
                    if (carte) {
                        carte->maj(e, numero, point, annulationOfferte);
                    } else {
                        const qint64 id = e.id;
                        // The callback keeps the id, not the element: the reference points into a
                        // work that the next load will replace.
                        carte = new ElementImprime(e, numero, point, [ecran, id] {
                            if (ecran)
                                ecran->annuler(id);
                        });
                        // A new card also needs this call, because its constructor does not
                        // receive whether cancelling is offered.
                        carte->maj(e, numero, point, annulationOfferte);
                    }
                    imprimees.insert(e.id, carte);
                    vues.append(carte);
                    continue;
                }
                if (e.imprime_le)
                    continue;
                ++restants;
                impression::EntreesAImprimer entrees{
                    .element = e,
                    .numero = numero,
                    .pointDeVente = point,
                    .premiere = premiere,
                    .actif = cartesActives,
                    .compte = compte(e.id),
                    .consommation = _consommations.value(e.id, 0),
                    .gache = _gaches.value(e.id, 0),
                    .changementOffert = changementPossible && !e.sous_traitee,
                };
                premiere = false;
                QPointer<ElementAImprimer> carte = _cartesAImprimer.value(e.id);
                // Une carte née pour un élément à recevoir ne sert pas à un élément à imprimer.
                if (carte && carte->compteur() == nullptr && carte->case_() == nullptr && !e.sous_traitee)
                    carte = nullptr;
                if (carte && (carte->compteur() || carte->case_()) && e.sous_traitee)
                    carte = nullptr;
                // A card keeps the form it was created with: a counter from 2 copies, a box for a
                // single one, neither for an element to receive. If the quantity goes from 1 to 5,
                // the card with a box is dropped and one with a counter is built.
                if (carte && carte->compteur() && e.quantite < 2)
                    carte = nullptr;
                if (carte && carte->case_() && e.quantite >= 2)
                    carte = nullptr;
                if (carte) {
                    carte->maj(entrees);
                } else {
                    const qint64 id = e.id;
                    carte = new ElementAImprimer(
                        entrees, {.compte = [ecran, id](int n) { if (ecran) ecran->compter(id, n); },
                                  .consommation = [ecran, id](double v) { if (ecran) ecran->changerConsommation(id, v); },
                                  .gache = [ecran, id](double v) { if (ecran) ecran->changerGache(id, v); },
                                  .marquer = [ecran, id, recue = e.sous_traitee] {
                                      // The kind of marking is fixed when the card is created.
                                      // This holds because the tests above discard the card as
                                      // soon as the element switches between printed here and
                                      // subcontracted.
                                      if (!ecran)
                                          return;
                                      if (recue)
                                          ecran->marquerRecue(id);
                                      else
                                          ecran->marquerImprime(id);
                                  },
                                  .changerMatiere = [ecran, id] { if (ecran) ecran->changerMatiere(id); }});
                }
                aImprimer.insert(e.id, carte);
                vues.append(carte);
            }
        }
        // Replaced only after both passes, since each pass still looks for its reusable cards in
        // the old maps.
        _cartesImprimees = imprimees;
        _cartesAImprimer = aImprimer;

        if (ajoutOffert) {
            QPushButton *ajouter = boutonContour(QStringLiteral("Ajouter un élément"));
            ajouter->setObjectName(QStringLiteral("ajouterElement"));
            ajouter->setIcon(iconeOrvane(QStringLiteral("add"), couleurs::primaire));
            connect(ajouter, &QPushButton::clicked, this, [ecran] {
                if (ecran && !ecran->_occupe)
                    ecran->ajouterElement();
            });
            vues.append(bloc({ajouter}));
        }
        const std::optional<ActionFlux> terminer = travail.action(QStringLiteral("terminer_impression"));
        // Two conditions together: the work offers the action and no element remains. An empty
        // list of elements also counts as nothing remaining.
        if (terminer && restants == 0) {
            QPushButton *bouton = boutonRempli(terminer->libelle);
            bouton->setObjectName(QStringLiteral("terminer"));
            bouton->setEnabled(!_agit);
            connect(bouton, &QPushButton::clicked, this, [ecran, action = *terminer] {
                if (ecran && !ecran->_agit)
                    ecran->agir(action);
            });
            auto *cadre = new CadreAction(
                std::nullopt,
                {texte(sousTraite ? QStringLiteral("Tous les éléments sont imprimés ou reçus du sous-traitant.")
                                  : QStringLiteral("Tous les éléments sont imprimés.")),
                 bouton},
                couleurs::primaire);
            cadre->setObjectName(QStringLiteral("fin"));
            vues.append(cadre);
        }
    } else {
        // The cards are no longer shown after sending to finishing, so they are forgotten; a later
        // return to the list would build new ones.
        _cartesImprimees.clear();
        _cartesAImprimer.clear();
        QPushButton *retour = boutonContour(QStringLiteral("Retour"));
        retour->setObjectName(QStringLiteral("retour"));
        connect(retour, &QPushButton::clicked, this, [ecran] {
            if (ecran)
                Navigateur::fermer(ecran);
        });
        vues.append(bloc({retour}));
    }

    placerVues(_corps, 0, vues);
    // Views created while the screen is already visible need to be shown explicitly; on those
    // already visible the call has no effect.
    for (QWidget *vue : vues)
        vue->show();
}

// ---------------------------------------------------------------------------
// Comptes, consommation et gâche

void EcranImpression::compter(qint64 element, int n)
{
    const std::optional<ElementTravail> e = _element(element);
    // Keeps the count known from the loaded work, the value to return to if the send fails.
    _compteServeur.insert(element, e ? int(e->exemplaires_imprimes) : 0);
    _comptes.insert(element, n);
    QTimer *minuterie = _minuteries.value(element);
    if (!minuterie) {
        minuterie = new QTimer(this);
        minuterie->setSingleShot(true);
        connect(minuterie, &QTimer::timeout, this, [this, element] { _envoyerCompteur(element); });
        _minuteries.insert(element, minuterie);
    }
    // Each change restarts the delay. Going quickly to 4, 5 then 6 therefore sends a single
    // request, with 6.
    minuterie->start(_delai);
    _montrer();
}

EcranImpression::EnvoiPartage EcranImpression::_envoyerCompteur(qint64 element)
{
    // Taking the timer out of the map marks the count as no longer waiting, which _afficher and
    // _envoyer rely on. deleteLater is required because this method is usually called by the
    // timeout of that very timer.
    if (QTimer *minuterie = _minuteries.take(element)) {
        minuterie->stop();
        minuterie->deleteLater();
    }
    // The result is shared between the map, the running send and a marking that waits for it. It
    // stays valid even if a later send takes its place in the map.
    auto envoi = std::make_shared<EnvoiCompte>();
    _envois.insert(element, envoi);
    const int n = _comptes.value(element, 0);
    const std::optional<ElementTravail> e = _element(element);
    const int serveur = _compteServeur.value(element, e ? int(e->exemplaires_imprimes) : 0);
    // Everything the send needs is passed as an argument, so it can finish even if the screen
    // closes meanwhile.
    _envoyer(this, _services.orvane, envoi, element, n, serveur);
    return envoi;
}

QCoro::Task<> EcranImpression::_envoyer(QPointer<EcranImpression> ecran, Orvane *orvane, EnvoiPartage envoi,
                                        qint64 element, int n, int compteServeur)
{
    bool reussi = false;
    try {
        co_await orvane->exemplaires(element, n);
        reussi = true;
    } catch (...) {
        if (ecran) {
            // Le compte revient à celui du serveur, sauf si un compte plus récent attend son envoi.
            if (!ecran->_minuteries.contains(element)) {
                ecran->_comptes.insert(element, compteServeur);
                ecran->_montrer();
            }
            afficherErreur(ecran, std::current_exception());
        }
    }
    // Reached after success and after failure, with or without the screen: a marking waiting for
    // this signal would otherwise stay blocked.
    envoi->terminer(reussi);
}

// The value stays local until marquerImprime sends it together with the waste.
void EcranImpression::changerConsommation(qint64 element, double valeur)
{
    _consommations.insert(element, valeur);
    _montrer();
}

void EcranImpression::changerGache(qint64 element, double valeur)
{
    _gaches.insert(element, valeur);
    _montrer();
}

// ---------------------------------------------------------------------------
// Marquages, annulation, ajout, matière et flux

QCoro::Task<> EcranImpression::marquerImprime(qint64 element)
{
    return _marquer(element, false);
}

QCoro::Task<> EcranImpression::marquerRecue(qint64 element)
{
    return _marquer(element, true);
}

QCoro::Task<> EcranImpression::_marquer(qint64 id, bool recue)
{
    // The copy also serves the final message, as _charger will have replaced the work by then.
    const std::optional<ElementTravail> element = _element(id);
    if (_occupe || !element)
        co_return;
    QPointer<EcranImpression> moi(this);
    Orvane *orvane = _services.orvane;
    _occupe = true;
    // Redrawing at once disables the cards and hides the adding button while the marking runs.
    _montrer();
    try {
        bool arret = false;
        if (!recue) {
            // Les envois du compte passent avant le marquage : celui en attente, puis celui en vol.
            const EnvoiPartage enVol = _envois.value(id);
            // The state of the send in flight is noted before _envoyerCompteur, which puts a new
            // send in its place in the map.
            const bool attendreEnVol = enVol && !enVol->fini;
            const EnvoiPartage enAttente = _minuteries.contains(id) ? _envoyerCompteur(id) : nullptr;
            if (attendreEnVol)
                co_await qCoro(enVol.get(), &EnvoiCompte::termine);
            // fini is tested again because this send may have ended during the previous wait, and
            // its signal would not come a second time. When there are two sends, only this one,
            // carrying the latest count, decides whether the marking goes on.
            if (enAttente && !enAttente->fini)
                co_await qCoro(enAttente.get(), &EnvoiCompte::termine);
            // Un compte qui n'a pas pu partir arrête le marquage : son échec est déjà montré.
            arret = enAttente ? !enAttente->reussi : attendreEnVol && !enVol->reussi;
        }
        if (moi && !arret) {
            // Read after the waits, so the values sent are the latest ones. A reception sends
            // neither consumption nor waste.
            const double c = recue ? 0.0 : _consommations.value(id, 0);
            const double g = recue ? 0.0 : _gaches.value(id, 0);
            if (recue)
                co_await orvane->marquerRecue(id);
            else
                co_await orvane->marquerImprime(id, c, g);
            // Triggered before testing the screen: the marking has succeeded, and the rest of the
            // application must hear of it even if this screen was closed.
            actualisation()->declencher();
            if (moi)
                co_await _charger();
            if (moi)
                afficherMessage(this, QStringLiteral("« ") + element->designation
                                          + (recue ? QStringLiteral(" » reçue du sous-traitant")
                                                   : QStringLiteral(" » imprimé, stock mis à jour")));
        }
    } catch (...) {
        if (moi)
            afficherErreur(this, std::current_exception());
    }
    // Common exit for success, a stop caused by a failed count, and an error, so the cards become
    // usable again in all three cases.
    if (moi) {
        _occupe = false;
        _montrer();
    }
}

QCoro::Task<> EcranImpression::annuler(qint64 id)
{
    const std::optional<ElementTravail> element = _element(id);
    if (!element)
        co_return;
    QPointer<EcranImpression> moi(this);
    const QString designation = QStringLiteral("« ") + element->designation + QStringLiteral(" »");
    // The two wordings reflect different effects: a reception simply goes back to waiting, while a
    // cancelled print returns its material to stock and may change width.
    const Question question{.titre = element->sous_traitee ? QStringLiteral("Annuler la réception ?")
                                       : QStringLiteral("Annuler l’impression ?"),
        .texte = element->sous_traitee
                     ? designation + QStringLiteral(" repasse à recevoir du sous-traitant.")
                     : designation
                           + QStringLiteral(" repasse à imprimer et la matière saisie est remise en stock. Si "
                                            "sa laize manque en stock, il passe sur une laize disponible."),
        .confirmation = QStringLiteral("Oui, annuler"),
        .refus = QStringLiteral("Non"),
        .nom = QStringLiteral("dialogueAnnuler")};
    const bool oui = co_await confirmer(this, question);
    if (!oui || !moi)
        co_return;
    Orvane *orvane = _services.orvane;
    try {
        co_await orvane->annulerImpression(id);
        if (!moi)
            co_return;
        // Dropping the local count makes compte fall back on the loaded work, so the count entered
        // before the cancellation does not linger if the reload fails.
        _comptes.remove(id);
        co_await _charger();
    } catch (...) {
        if (moi)
            afficherErreur(this, std::current_exception());
    }
}

QCoro::Task<> EcranImpression::ajouterElement()
{
    if (!_travail)
        co_return;
    QPointer<EcranImpression> moi(this);
    // A form closed without saving returns false, and then there is nothing to reload or announce.
    const bool enregistre = co_await modifierTravail(this, _services, *_travail);
    if (!enregistre || !moi)
        co_return;
    actualisation()->declencher();
    co_await _charger();
}

QCoro::Task<> EcranImpression::changerMatiere(qint64 id)
{
    const std::optional<ElementTravail> element = _element(id);
    if (!element || !_travail)
        co_return;
    QPointer<EcranImpression> moi(this);
    // This copy is the state before the change. It feeds the form and then the comparison, even if
    // a reload replaces _travail while the form is open.
    const Travail avant = *_travail;
    Orvane *orvane = _services.orvane;
    // Le constructeur est nommé : un temporaire dans l'expression d'attente serait détruit deux fois.
    const ConstructeurVue formulaire = [element = *element, avant, orvane](QWidget *parent) -> QWidget * {
        return new impression::FormulaireMatiere(element, avant, *orvane, parent);
    };
    // A form closed without validation gives a value that is not a Travail, and the screen stays
    // as it was.
    const QVariant valeur = co_await afficherFormulaire(this, formulaire);
    if (!moi || !valeur.canConvert<Travail>())
        co_return;
    const Travail retour = valeur.value<Travail>();
    actualisation()->declencher();
    // Indexed by id so that the comparison does not depend on the order of the elements in the
    // returned work.
    QHash<qint64, std::optional<qint64>> matieres;
    for (const ElementTravail &e : avant.elements)
        matieres.insert(e.id, idMatiere(e));
    int changes = 0;
    for (const ElementTravail &e : retour.elements) {
        if (matieres.value(e.id, std::nullopt) != idMatiere(e)) {
            // The old consumption was meant for the previous material. Removing it before
            // _afficher makes that method compute a new default from the new need; the waste is
            // kept.
            _consommations.remove(e.id);
            ++changes;
        }
    }
    _afficher(retour);
    // One change can affect several elements, so the message gives their number from 2 upwards.
    afficherMessage(this, changes < 2 ? QStringLiteral("Matière changée, notée dans l’historique.")
                                      : QStringLiteral("Matière changée sur ") + QString::number(changes)
                                            + QStringLiteral(" éléments, notée dans l’historique."));
}

// The action is taken by value because the button that carries it belongs to the body, which
// _montrer rebuilds before the wait.
QCoro::Task<> EcranImpression::agir(ActionFlux action)
{
    if (!_travail || _agit)
        co_return;
    QPointer<EcranImpression> moi(this);
    _agit = true;
    _montrer();
    const Travail travail = *_travail;
    const std::optional<Travail> maj = co_await executerAction(this, _services, travail, action);
    if (!moi)
        co_return;
    // Released before the redraw below, otherwise the buttons would be rebuilt disabled.
    _agit = false;
    // Without a returned work, the displayed one stays. With one, it is set directly, so the
    // counts and consumption entered are not realigned, and only finishing the printing brings up
    // the confirmation.
    if (maj) {
        _travail = *maj;
        _envoyeEnFinition = action.code == u"terminer_impression";
    }
    _montrer();
}
