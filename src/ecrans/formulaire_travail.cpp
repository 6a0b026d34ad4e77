/*
 * Shows the form that creates or edits a job, and opens it as a page of the Navigateur. The
 * buttons are there from the start; the first display launches the loading of the reference lists,
 * after which the body is built from _etat and takes the place of the waiting indicator. The steps
 * share _etat: reconstruire() refreshes the buttons, recomputes the state and updates the
 * sections. The two opening functions differ in the job they pass and in how they read the value
 * the page returns.
 */
#include "ecrans/formulaire_travail.h"

#include "api/orvane.h"
#include "bureau.h"
#include "outils/format.h"
#include "session.h"
#include "theme.h"
#include "widgets/champs.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"
#include "widgets/navigateur.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

using formulaire::Brouillon;
using formulaire::BrouillonPtr;
using formulaire::References;
using modeles::Travail;

namespace {

// No session gives no user, and the form's state is then built without one.
std::optional<modeles::Moi> moiDe(const Services &services)
{
    return services.session ? services.session->moi() : std::nullopt;
}

} // namespace

EcranFormulaireTravail::EcranFormulaireTravail(Services services, std::optional<Travail> travail, QWidget *parent)
    : QWidget(parent), _services(services), _etat(std::move(travail), moiDe(services))
{
    setAutoFillBackground(true);
    QPalette fond = palette();
    fond.setColor(QPalette::Window, couleurs::page);
    setPalette(fond);

    // Asked of _etat because travail has been moved into it and can no longer be read here. The
    // same answer guards the read of _etat._o below, made for an existing job alone.
    const bool creation = _etat._creation();
    _barre = new BarreDetail(creation ? QStringLiteral("nouveau travail") : QStringLiteral("modifier le travail"),
                             creation ? std::nullopt : std::optional<QString>(_etat._o->reference));

    _attente = new QWidget;
    auto *centre = new QVBoxLayout(_attente);
    centre->addWidget(new IndicateurChargement, 0, Qt::AlignCenter);

    auto *hote = new QWidget;
    _pile = new QStackedLayout(hote);
    _pile->addWidget(_attente);

    // Les boutons sont là dès l'ouverture, avant les données de référence.
    auto *bas = new QFrame;
    bas->setObjectName(QStringLiteral("boutonsFormulaire"));
    bas->setAutoFillBackground(true);
    QPalette blanc = bas->palette();
    blanc.setColor(QPalette::Window, Qt::white);
    bas->setPalette(blanc);
    auto *pileBoutons = new QVBoxLayout(bas);
    pileBoutons->setContentsMargins(20, 12, 20, 12);
    pileBoutons->setSpacing(8);
    _enregistrer = boutonRempli(creation ? QStringLiteral("Enregistrer la demande")
                                         : QStringLiteral("Enregistrer les modifications"));
    _enregistrer->setObjectName(QStringLiteral("enregistrer"));
    _secondaire = boutonContour(QString());
    _secondaire->setObjectName(QStringLiteral("enregistrerAutrement"));
    _secondaire->hide();
    for (QPushButton *b : {_enregistrer, _secondaire}) {
        b->setCursor(Qt::PointingHandCursor);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        pileBoutons->addWidget(b);
    }
    connect(_enregistrer, &QPushButton::clicked, this, [this] { _boutonClique(false); });
    connect(_secondaire, &QPushButton::clicked, this, [this] { _boutonClique(true); });
    // Needs both buttons to exist: it gives the main one its label and its Envoi before the
    // reference data arrive.
    _actualiserBoutons();

    auto *disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    disposition->setSpacing(0);
    disposition->addWidget(_barre);
    disposition->addWidget(hote, 1);
    disposition->addWidget(separateur());
    disposition->addWidget(bas);
}

void EcranFormulaireTravail::_boutonClique(bool secondaire)
{
    // The options were stored with the label by _actualiserBoutons(), so the click sends what the
    // button announced.
    const Envoi envoi = secondaire ? _envoiSecondaire : _envoiPrincipal;
    enregistrer(envoi.devisEnvoye, envoi.sansDevis);
}

void EcranFormulaireTravail::_actualiserBoutons()
{
    // Label and options are set together, so they can't disagree. The text is compared first to
    // avoid a needless update of the button.
    const auto poser = [](QPushButton *bouton, Envoi &envoi, const QString &texte, Envoi voulu) {
        if (bouton->text() != texte)
            bouton->setText(texte);
        envoi = voulu;
    };
    const QString demande = QStringLiteral("Enregistrer la demande");
    std::optional<std::pair<QString, Envoi>> second;
    if (!_etat._creation()) {
        poser(_enregistrer, _envoiPrincipal, QStringLiteral("Enregistrer les modifications"), {});
    } else if (!_etat._devis()) {
        poser(_enregistrer, _envoiPrincipal, demande, {});
    } else if (_etat._devisNumero.trimmed().isEmpty()) {
        poser(_enregistrer, _envoiPrincipal, demande, {});
        second = {QStringLiteral("Enregistrer sans devis"), {.sansDevis = true}};
    } else {
        // A quote number has been entered here. With a date and, where _montants() is true, an
        // amount, the main button also marks the quote as sent and plain saving moves to the
        // second button. Number "D-12" with a date but an empty amount leaves plain saving alone,
        // unless _montants() is false.
        const bool pret = _etat._devisDate.has_value();
        const bool montantManquant = _etat._montants() && _etat._devisMontant.trimmed().isEmpty();
        if (pret && !montantManquant) {
            poser(_enregistrer, _envoiPrincipal, QStringLiteral("Enregistrer et marquer le devis envoyé"),
                  {.devisEnvoye = true});
            second = {demande, {}};
        } else {
            poser(_enregistrer, _envoiPrincipal, demande, {});
        }
    }
    // Without a second choice the hidden button keeps its old label and options, which can't be
    // clicked.
    if (second)
        poser(_secondaire, _envoiSecondaire, second->first, second->second);
    _secondaire->setVisible(second.has_value());
    _enregistrer->setEnabled(!_etat._enregistrement);
    _secondaire->setEnabled(!_etat._enregistrement);
}

void EcranFormulaireTravail::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Un seul chargement par formulaire, au premier affichage.
    if (!_chargementLance) {
        // showEvent comes back when the page is shown again; without the flag, a return would load
        // a second time and rebuild the body.
        _chargementLance = true;
        _charger();
    }
}

QCoro::Task<> EcranFormulaireTravail::_charger()
{
    QPointer<EcranFormulaireTravail> moi(this);
    try {
        References references = co_await _chargerReferences();
        if (!moi)
            co_return;
        // Must be stored before the body is built, since reconstruire(), called near its end,
        // gives up without references.
        _etat._references = std::move(references);
        _construireCorps();
    } catch (...) {
        if (moi)
            _montrerErreurChargement(std::current_exception());
    }
}

namespace {

// Le résultat d'une requête lancée avec d'autres : sa valeur ou son erreur, jamais levée.
template<typename T>
struct Resultat {
    std::optional<T> valeur;
    std::exception_ptr erreur;
};

// Turns a thrown error into a value: afterwards either valeur or erreur is filled. That lets
// _chargerReferences() wait for its five requests before it looks at a failure.
template<typename T>
QCoro::Task<Resultat<T>> capter(QCoro::Task<T> tache)
{
    Resultat<T> issue;
    try {
        issue.valeur.emplace(co_await std::move(tache));
    } catch (...) {
        issue.erreur = std::current_exception();
    }
    co_return issue;
}

} // namespace

QCoro::Task<References> EcranFormulaireTravail::_chargerReferences()
{
    Orvane *orvane = _services.orvane;
    if (!orvane)
        throw std::runtime_error("aucune façade");
    const bool couts = _etat._couts();
    // Les cinq requêtes partent ensemble ; chacune garde son issue.
    auto clients = capter(orvane->clients());
    auto articles = capter(orvane->articles());
    auto machines = capter(orvane->machinesActives());
    auto equipe = capter(orvane->equipe());
    auto fournisseurs = capter(orvane->fournisseurs());
    // A QCoro task runs from its creation, so these waits in a row last about as long as the
    // slowest request and not the sum of the five.
    Resultat<QList<modeles::Client>> c = co_await std::move(clients);
    Resultat<QList<modeles::ArticleStock>> a = co_await std::move(articles);
    Resultat<QList<modeles::Machine>> m = co_await std::move(machines);
    Resultat<QList<modeles::Personne>> e = co_await std::move(equipe);
    Resultat<QList<modeles::Fournisseur>> f = co_await std::move(fournisseurs);
    // The first error in this order stops the loading. The suppliers are absent here because the
    // form can open without them: their failure ends as an empty list below. Past this loop the
    // other four results hold a value.
    for (const std::exception_ptr &erreur : {c.erreur, a.erreur, m.erreur, e.erreur}) {
        if (erreur)
            std::rethrow_exception(erreur);
    }
    std::optional<modeles::ReferencesCouts> references;
    if (couts) {
        try {
            references = co_await orvane->referencesCouts();
        } catch (...) {
            // Sans références de coûts, l'estimation travaille avec ce qu'elle a.
        }
    }
    co_return References(std::move(*c.valeur), std::move(*a.valeur), std::move(*m.valeur), std::move(*e.valeur),
                         f.valeur ? std::move(*f.valeur) : QList<modeles::Fournisseur>{}, std::move(references));
}

void EcranFormulaireTravail::_montrerErreurChargement(std::exception_ptr erreur)
{
    // « Réessayer » ferme le formulaire : l'ouvrir de nouveau charge tout à neuf.
    _erreurChargement = new ErreurChargement(erreur, [this] { Navigateur::fermer(this); });
    _pile->addWidget(_erreurChargement);
    _pile->setCurrentWidget(_erreurChargement);
}

void EcranFormulaireTravail::_construireCorps()
{
    // Refait depuis l'état : les champs d'avant tenaient des brouillons qui ne sont plus là.
    if (_defilement) {
        // deleteLater() puts the destruction off until control is back in the event loop, so a
        // handler of the old body that is still running can finish.
        _pile->removeWidget(_defilement);
        _defilement->deleteLater();
    }
    _cartes.clear();
    _cartesPoints.clear();
    // reconstruire() tests section pointers to know what to refresh. Left as they were, they would
    // point into the old body, about to be destroyed, when the new one has no such section.
    _sectionDevis = _sectionAffectations = _sectionPose = _sectionBrief = nullptr;
    _lecteur = nullptr;
    _rangeeLecteur = nullptr;
    _supprimerVocal = nullptr;
    _enregistreur = nullptr;
    _numeroLu.reset();
    _libellesPoseurs.clear();
    _congesMontres.clear();
    _alerteMontree = false;
    auto *defilement = new QScrollArea;
    _defilement = defilement;
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _contenu = new QWidget;
    _contenu->setObjectName(QStringLiteral("corps"));
    auto *colonne = new QVBoxLayout(_contenu);
    colonne->setContentsMargins(0, 16, 0, 24);
    colonne->setSpacing(12);

    const auto enMarge = [colonne](QWidget *vue) {
        auto *rangee = new QHBoxLayout;
        rangee->setContentsMargins(20, 0, 20, 0);
        rangee->addWidget(vue);
        colonne->addLayout(rangee);
    };
    _texteEtape = nullptr;
    if (_etat._creation()) {
        QString texte = QStringLiteral("Étape 1 · demande du client. Le devis se suit à l’étape 2");
        if (_etat._devis())
            texte += QStringLiteral(" ; sans devis, le travail passe directement à l’approbation du lancement");
        _texteEtape = texteSimple(texte + u'.', 14, QFont::Normal, couleurs::texteGris);
        _texteEtape->setObjectName(QStringLiteral("texteEtape"));
        enMarge(_texteEtape);
    }
    enMarge(new LegendeObligatoire);
    colonne->addWidget(_construireDemande());
    _construireSections(colonne);
    colonne->addWidget(_construireResume());
    if (_etat._devis())
        colonne->addWidget(_construireDevis());
    if (_etat._demande() || _etat._brief() || _etat._production())
        colonne->addWidget(_construireAffectations());
    if (_etat._demande())
        colonne->addWidget(_construirePose());
    if (_etat._brief() && !_etat._creation())
        colonne->addWidget(_construireBrief());
    colonne->addStretch(1);
    defilement->setWidget(_contenu);
    _pile->addWidget(defilement);
    _pile->setCurrentWidget(defilement);
    // Comes after the sections have been created, since it brings them up to date.
    reconstruire();
    if (auto *titre = _contenu->findChild<QLineEdit *>(QStringLiteral("titre")); titre && titre->isEnabled())
        titre->setFocus();
}

// The buttons are updated even before the reference data and the body are there; the rest waits
// for both. The calculation runs before the sections so that they read fresh values from _etat.
void EcranFormulaireTravail::reconstruire()
{
    _actualiserBoutons();
    if (!_etat._references || !_sectionElements)
        return;
    _etat._calculer(*_etat._references);
    _actualiserDemande();
    _actualiserSections();
    _actualiserResume();
    if (_sectionDevis)
        _actualiserDevis();
    if (_sectionPose)
        _actualiserPose();
}

void EcranFormulaireTravail::_definirEnregistrement(bool occupe)
{
    _etat._enregistrement = occupe;
    // Les boutons gardent leur libellé pendant l'envoi.
    _actualiserBoutons();
}

// ---------------------------------------------------------------------------
// Ouverture

namespace {

// Without a Navigateur for contexte nothing opens and an invalid value is returned, which
// modifierTravail() reads as false. The page builds its form from copies of services and travail.
QCoro::Task<QVariant> pousserFormulaire(QWidget *contexte, Services services, std::optional<Travail> travail)
{
    Navigateur *navigateur = Navigateur::de(contexte);
    if (!navigateur)
        co_return QVariant();
    // La route est nommée avant l'attente : un temporaire dans un co_await est mal détruit par GCC 12.
    PageOrvane page{[services, travail](QWidget *parent) -> QWidget * {
        return new EcranFormulaireTravail(services, travail, parent);
    }};
    co_return co_await navigateur->pousser(std::move(page));
}

} // namespace

QCoro::Task<QVariant> nouveauTravail(QWidget *contexte, Services services)
{
    co_return co_await pousserFormulaire(contexte, services, std::nullopt);
}

QCoro::Task<bool> modifierTravail(QWidget *contexte, Services services, Travail travail)
{
    const QVariant valeur = co_await pousserFormulaire(contexte, services, std::move(travail));
    // Seul un vrai booléen vrai compte : aucune valeur, ou toute autre, vaut faux.
    co_return valeur.typeId() == QMetaType::Bool && valeur.toBool();
}
