/*
 * Shows and edits staff leave: one screen with tabs for one's own leave, absences, the planning
 * and, for approvers, requests and balances. A Chargeur keyed by year calls _charger; the result
 * goes through _vueDonnees into _donnees, from which _majEnTete draws the tabs and _majVue fills
 * the page on show. Cards are kept by leave id, so a reload updates them in place. After a change
 * a card runs the operation it was given, which reloads the screen. Since the signed-in user's
 * rights can change at any time, a session change clears the approvers' data and pages. The end of
 * the code opens the screen as a page and picks the tab that suits an event.
 */
#include "ecrans/conges.h"

#include "api/orvane.h"
#include "bureau.h"
#include "ecrans/conges_p.h"
#include "outils/format.h"
#include "push.h"
#include "session.h"
#include "theme.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"
#include "widgets/communs_ecrans.h"
#include "widgets/disposition_flux.h"
#include "widgets/en_place.h"
#include "widgets/navigateur.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

using modeles::Conge;
using modeles::SoldeConges;
using namespace conges;

namespace {

constexpr int largeurColonne = 900;
constexpr int largeurPlanning = 1240;

const QString droitApprouver = QStringLiteral("approuver_conges");

// The label is optional: both a missing and an empty one fall back to the general word.
QString typeLibelle(const Conge &conge)
{
    return conge.type_libelle && !conge.type_libelle->isEmpty() ? *conge.type_libelle : QStringLiteral("Congé");
}

// La bordure claire des cartes, dessinée par la feuille de style sur le nom de la carte.
void encadrer(QFrame *carte, const QString &nom, const QString &bordure)
{
    // The style sheet selects by object name, so the border is drawn on the card alone and not on
    // the widgets inside it. The name must be set for the rule to match.
    carte->setObjectName(nom);
    carte->setStyleSheet(QStringLiteral("#%1 { background: white; border: 1px solid %2; }").arg(nom, bordure));
}

// The button shows no text, so the same string serves as tooltip and as the name read by
// accessibility tools.
QToolButton *boutonIcone(const QString &icone, const QString &bulle, const QColor &couleur)
{
    auto *bouton = new QToolButton;
    bouton->setIcon(iconeOrvane(icone, couleur));
    bouton->setIconSize(QSize(24, 24));
    bouton->setFixedSize(40, 40);
    bouton->setToolTip(bulle);
    bouton->setAccessibleName(bulle);
    bouton->setCursor(Qt::PointingHandCursor);
    bouton->setAutoRaise(true);
    return bouton;
}

// Une légende de liste : petite, grise, espacée.
QLabel *legendeListe(const QString &texteLegende)
{
    auto *libelle = new QLabel(texteLegende);
    libelle->setFont(policeTitreSection());
    teinter(libelle, couleurs::texteGris);
    return libelle;
}

// Une page d'onglet : une colonne défilante centrée, 900 de large (1240 au planning).
class PageOnglet : public QScrollArea
{
public:
    // The column always ends with a stretch, which keeps the views at the top when they don't fill
    // the page. placer relies on that last item being there.
    PageOnglet(int largeur, QWidget *parent = nullptr)
        : QScrollArea(parent), _largeur(largeur), _contenu(new QWidget), _colonne(new QVBoxLayout(_contenu))
    {
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        _contenu->setAutoFillBackground(false);
        _colonne->setSpacing(12);
        _colonne->addStretch(1);
        setWidget(_contenu);
        viewport()->setAutoFillBackground(false);
        _marges();
    }

    QVBoxLayout *colonne() const { return _colonne; }

    // Met les vues en place en gardant celles qui y sont déjà, puis le ressort.
    void placer(const QList<QWidget *> &vues)
    {
        // takeAt takes the item out of the layout without deleting it, so the stretch is deleted
        // by hand. It is removed first and added back last, so that it stays below the views
        // however many there are.
        QLayoutItem *ressort = _colonne->takeAt(_colonne->count() - 1);
        delete ressort;
        placerVues(_colonne, 0, vues);
        _colonne->addStretch(1);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QScrollArea::resizeEvent(event);
        // The margins depend on the viewport width, so they are worked out again after the base
        // class has laid out the new size.
        _marges();
    }

private:
    void _marges()
    {
        // largeurPages caps the width used for centring when it gives a positive value; otherwise
        // the viewport's own width counts.
        const int page = largeurPages(this) > 0 ? std::min(largeurPages(this), viewport()->width()) : viewport()->width();
        // The margin centres the column but is never below 16. For a 900 column, a page of 1000
        // gives 50 on each side; a page of 932 or less gives 16, and the column then narrows with
        // the page.
        const int marge = page > _largeur + 32 ? (page - _largeur) / 2 : 16;
        _colonne->setContentsMargins(marge, 16, marge, 32);
    }

    int _largeur;
    QWidget *_contenu;
    QVBoxLayout *_colonne;
};

} // namespace

// ---------------------------------------------------------------------------
// Textes

QString joursConge(double jours)
{
    // The plural starts above 1 in absolute value, as French wants: 1 and 0.5 take the singular,
    // 1.5 and -2 the plural.
    return Format::nombre(jours) + (std::abs(jours) > 1 ? QStringLiteral(" jours") : QStringLiteral(" jour"));
}

// Three statuses have a tone of their own. Any other, such as a cancelled leave, gets a neutral
// pill with the label carried by the leave, in lower case.
QWidget *etiquetteStatutConge(const Conge &conge)
{
    if (conge.statut == u"en_attente")
        return new Etiquette(QStringLiteral("en attente"), TonEtiquette::alerte);
    if (conge.statut == u"approuve")
        return new Etiquette(QStringLiteral("approuvé"), TonEtiquette::succes);
    if (conge.statut == u"refuse")
        return new Etiquette(QStringLiteral("refusé"), TonEtiquette::danger);
    return new Pastille(conge.statut_libelle.toLower());
}

// Only the first letter changes; toUpper on the whole text would also alter the rest of the
// period.
QString conges::_majuscule(const QString &texte)
{
    if (texte.isEmpty())
        return texte;
    return texte.left(1).toUpper() + texte.mid(1);
}

// ---------------------------------------------------------------------------
// Carte du solde

CarteSolde::CarteSolde(const SoldeConges &solde, std::function<void(int)> changerAnnee, QWidget *parent)
    : QFrame(parent)
{
    encadrer(this, QStringLiteral("carteSolde"), couleurs::regle.name());
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(16, 16, 16, 16);
    colonne->setSpacing(8);

    auto *tete = new QHBoxLayout;
    tete->setSpacing(4);
    QLabel *titre = legendeListe(QStringLiteral("congé payé ") + QString::number(solde.annee));
    titre->setObjectName(QStringLiteral("titreSolde"));
    tete->addWidget(titre, 1);
    // An empty function means the year can't be changed from this card, and the arrows are left
    // out.
    if (changerAnnee) {
        QToolButton *avant = boutonIcone(QStringLiteral("chevron_left"), QStringLiteral("Année précédente"), couleurs::primaire);
        QToolButton *apres = boutonIcone(QStringLiteral("chevron_right"), QStringLiteral("Année suivante"), couleurs::primaire);
        // The arrows pass a step, not a year; the receiver adds it to the year it holds.
        connect(avant, &QToolButton::clicked, this, [changerAnnee] { changerAnnee(-1); });
        connect(apres, &QToolButton::clicked, this, [changerAnnee] { changerAnnee(+1); });
        tete->addWidget(avant);
        tete->addWidget(apres);
    }
    colonne->addLayout(tete);

    // A correction alone is enough to show a balance: with no annual right set but a correction of
    // 2, the card still gives the remaining days and marks the right as not set. Only when both
    // are absent does the card say that the right has not been set.
    if (solde.droit || solde.corrections != 0) {
        const QString restant = joursConge(solde.restant)
                              + (std::abs(solde.restant) > 1 ? QStringLiteral(" restants") : QStringLiteral(" restant"));
        // A negative balance, with more days taken than granted, is shown in red.
        QLabel *grand = texte(restant, 28, QFont::Medium, solde.restant < 0 ? couleurs::rouge : couleurs::primaire);
        grand->setObjectName(QStringLiteral("restant"));
        colonne->addWidget(grand);
        colonne->addWidget(ligneSolde(QStringLiteral("Droit annuel"),
                                      solde.droit ? joursConge(*solde.droit) : QStringLiteral("non réglé")));
        // A positive correction gets an explicit plus sign, so that it reads as an addition to the
        // right; a zero one has no line.
        if (solde.corrections != 0)
            colonne->addWidget(ligneSolde(QStringLiteral("Corrections"),
                                          (solde.corrections > 0 ? QStringLiteral("+") : QString())
                                              + joursConge(solde.corrections)));
        colonne->addWidget(ligneSolde(QStringLiteral("Approuvés (pris ou à venir)"), joursConge(solde.approuves)));
        if (solde.en_attente > 0)
            colonne->addWidget(ligneSolde(QStringLiteral("En attente de réponse"), joursConge(solde.en_attente)));
    } else {
        colonne->addWidget(texte(QStringLiteral("Droit annuel pas encore réglé par la direction."), 14, QFont::Normal,
                                 couleurs::texteGris));
        // The approved line also appears when there are only pending days: with 0 approved and 3
        // pending, both lines are shown, so the pending figure doesn't stand alone.
        if (solde.approuves > 0 || solde.en_attente > 0)
            colonne->addWidget(ligneSolde(QStringLiteral("Approuvés (pris ou à venir)"), joursConge(solde.approuves)));
        if (solde.en_attente > 0)
            colonne->addWidget(ligneSolde(QStringLiteral("En attente de réponse"), joursConge(solde.en_attente)));
    }
    colonne->addWidget(texte(QStringLiteral("Droit crédité au 1er janvier. Jours de travail du lundi au samedi, hors "
                                            "dimanches et jours fériés. Les jours non pris ne passent pas à l'année suivante."),
                             12, QFont::Normal, couleurs::texteGris));
}

// ---------------------------------------------------------------------------
// Carte d'un congé

CarteConge::CarteConge(Services services, Conge conge, OperationConges apresChangement, QWidget *parent)
    : QFrame(parent), _services(services), _conge(std::move(conge)), _apres(std::move(apresChangement))
{
    encadrer(this, QStringLiteral("carteConge"), couleurs::regle.name());
    auto *disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    _construire();
}

// An unchanged leave keeps its widgets. A reload passes through here for each card kept, and
// rebuilding them all would replace buttons for nothing.
void CarteConge::maj(const Conge &conge)
{
    if (conge == _conge)
        return;
    _conge = conge;
    _construire();
}

// Called by the constructor and by maj, always after _conge has been set: everything shown is
// taken from that field.
void CarteConge::_construire()
{
    // Refait en entier à chaque changement du congé.
    _contenu = contenuNeuf(this, _contenu);
    auto *rangee = new QHBoxLayout(_contenu);
    rangee->setContentsMargins(16, 14, 16, 14);
    rangee->setSpacing(12);

    const Conge &c = _conge;
    auto *gauche = new QVBoxLayout;
    gauche->setSpacing(4);
    auto *titre = new QHBoxLayout;
    titre->setSpacing(8);
    titre->addWidget(texte(typeLibelle(c), 17, QFont::Medium));
    titre->addWidget(etiquetteStatutConge(c), 0, Qt::AlignVCenter);
    titre->addStretch(1);
    gauche->addLayout(titre);
    gauche->addWidget(texte(_majuscule(c.periode) + QStringLiteral(" · ") + joursConge(c.jours), 14));
    if (!c.motif.isEmpty())
        gauche->addWidget(texte(QStringLiteral("« ") + c.motif + QStringLiteral(" »"), 14, QFont::Normal, couleurs::texteGris));

    QString decision;
    // The value 0 stands for a leave without a person. The test below checks for that case
    // separately, so 0 is not compared as a real id.
    const qint64 personne = c.personne ? c.personne->id : 0;
    // An approval is credited only when someone else gave it: leave of person 7 approved by person
    // 7 shows no line, approved by person 9 it shows that name. When the leave carries no person,
    // the approver is shown.
    if (c.statut == u"approuve" && c.decide_par && (!c.personne || c.decide_par->id != personne))
        decision = QStringLiteral("Approuvé par ") + c.decide_par->nom;
    else if (c.statut == u"refuse")
        decision = QStringLiteral("Refusé") + (c.decide_par ? QStringLiteral(" par ") + c.decide_par->nom : QString());
    else if (c.statut == u"annule")
        decision = QStringLiteral("Annulé") + (c.annule_par ? QStringLiteral(" par ") + c.annule_par->nom : QString());
    if (!decision.isEmpty())
        gauche->addWidget(texte(decision, 14, QFont::Normal, couleurs::texteGris));
    // A cancelled leave shows the reason for the cancellation in place of the earlier answer, so a
    // single quote appears under the decision.
    const QString reponse = c.statut == u"annule" ? c.motif_annulation : c.reponse;
    if (!reponse.isEmpty())
        gauche->addWidget(texte(QStringLiteral("« ") + reponse + QStringLiteral(" »"), 14, QFont::Normal, couleurs::texteGris));
    if (!c.modifications.isEmpty()) {
        // Only the last entry of the list is shown, with the state it replaced. The emptiness test
        // above is required, since last() on an empty list is not allowed.
        const modeles::ModificationConge &m = c.modifications.last();
        QString ligne = QStringLiteral("Modifié");
        if (m.le)
            ligne += QStringLiteral(" le ") + Format::dateCourte(*m.le);
        ligne += QStringLiteral(" par ") + m.par + QStringLiteral(" · avant : ") + m.avant;
        gauche->addWidget(texte(ligne, 12, QFont::Normal, couleurs::texteGris));
    }
    rangee->addLayout(gauche, 1);

    // The old buttons belonged to the content just replaced. Both pointers are cleared before the
    // new ones are made, because a leave that no longer allows an action gets no button and
    // _majBoutons must not reach the old one.
    _boutonModifier = nullptr;
    _boutonAnnuler = nullptr;
    if (c.peut_modifier || c.peut_annuler) {
        auto *droite = new QVBoxLayout;
        droite->setSpacing(4);
        if (c.peut_modifier) {
            _boutonModifier = boutonTexte(QStringLiteral("Modifier"));
            connect(_boutonModifier, &QPushButton::clicked, this, [this] { _modifier(); });
            droite->addWidget(_boutonModifier);
        }
        if (c.peut_annuler) {
            _boutonAnnuler = boutonTexte(QStringLiteral("Annuler"));
            connect(_boutonAnnuler, &QPushButton::clicked, this, [this] { _annuler(); });
            droite->addWidget(_boutonAnnuler);
        }
        droite->addStretch(1);
        rangee->addLayout(droite);
    }
    // New buttons start enabled. If the card is rebuilt while a cancellation is being sent, this
    // call puts them back in the disabled state.
    _majBoutons();
}

void CarteConge::_majBoutons()
{
    if (_boutonModifier)
        _boutonModifier->setEnabled(!_occupe);
    if (_boutonAnnuler)
        _boutonAnnuler->setEnabled(!_occupe);
}

// The form takes a copy of the leave, and nothing on the card changes when it is saved: the new
// state arrives with the reload that _apres starts.
QCoro::Task<> CarteConge::_modifier()
{
    if (_occupe)
        co_return;
    // The card can be destroyed during each wait, for example by a change of year, so this pointer
    // is tested before its members are used again.
    QPointer<CarteConge> garde(this);
    try {
        const Services services = _services;
        // The copy keeps the state from before the form, which the message below compares with the
        // saved one, even if a reload updates _conge in the meantime.
        const Conge avant = _conge;
        ConstructeurVue formulaire = [services, avant](QWidget *parent) {
            return new FormulaireConge(services, std::nullopt, avant, parent);
        };
        const QVariant valeur = co_await afficherFormulaire(this, std::move(formulaire));
        // A form closed without saving gives a value that doesn't convert to a leave, and nothing
        // is announced or reloaded.
        if (!garde || !valeur.canConvert<Conge>())
            co_return;
        const Conge enregistre = valeur.value<Conge>();
        QPointer<QWidget> contexte(contexteDurable(this));
        // Changing an approved leave can send it back to pending. Only that move, approved before
        // and pending after, gets the message about a new approval.
        afficherMessage(contexte, avant.approuve() && enregistre.enAttente()
                                      ? QStringLiteral("Congé modifié : la direction doit l’approuver de nouveau")
                                      : QStringLiteral("Congé modifié"));
        co_await signalerTravauxConcernes(this, services, enregistre);
        if (!garde)
            co_return;
        // The function is copied into the coroutine frame before it is awaited. The reload it
        // starts may destroy this card, and a lambda coroutine reads its captures from the
        // function object, which must therefore outlive the wait.
        const OperationConges apres = _apres;
        if (apres)
            co_await apres();
    } catch (...) {
        if (garde)
            afficherErreur(this);
    }
}

// Unlike the edit, which goes through a form, this sends the request itself, so it is the method
// that sets _occupe.
QCoro::Task<> CarteConge::_annuler()
{
    if (_occupe)
        co_return;
    QPointer<CarteConge> garde(this);
    try {
        const Conge conge = _conge;
        const std::optional<modeles::Moi> &moi = _services.session->moi();
        // When the owner or the signed-in user is unknown, the leave counts as someone else's. The
        // label then says that the reason will be passed on, and the same flag is handed to
        // demanderMotif.
        const bool autrui = !conge.personne || !moi || conge.personne->id != moi->id;
        const std::optional<QString> motif = co_await demanderMotif(
            this, QStringLiteral("Annuler le congé"),
            autrui ? QStringLiteral("Motif (transmis à la personne)") : QStringLiteral("Motif (facultatif)"), autrui,
            typeLibelle(conge) + u' ' + conge.periode, QStringLiteral("Annuler ce congé ?"));
        // _occupe is tested a second time, because another cancellation of the same card may have
        // started while the question was open.
        if (!motif || !garde || _occupe)
            co_return;
        // Occupée pendant l'envoi : un second clic n'envoie rien.
        _occupe = true;
        _majBoutons();
        // The guard runs on every way out of the block: normal end, early return or exception. On
        // success the buttons come back only after the reload has been awaited; on failure they
        // are freed before the error is shown.
        const auto liberer = qScopeGuard([garde] {
            if (garde) {
                garde->_occupe = false;
                garde->_majBoutons();
            }
        });
        // The pointer is held in a local variable, and the id and reason come from local copies,
        // so the sending doesn't lean on the card.
        Orvane *orvane = _services.orvane;
        co_await orvane->annulerConge(conge.id, *motif);
        if (!garde)
            co_return;
        afficherMessage(contexteDurable(this), QStringLiteral("Congé annulé"));
        const OperationConges apres = _apres;
        if (apres)
            co_await apres();
    } catch (...) {
        if (garde)
            afficherErreur(this);
    }
}

// ---------------------------------------------------------------------------
// Écran

EcranConges::EcranConges(Services services, bool integre, std::optional<OngletConges> onglet, QWidget *parent)
    : QWidget(parent), _services(services), _integre(integre), _onglet(OngletConges::mesConges),
      _annee(QDate::currentDate().year()), _boutonSaisir(boutonIcone(QStringLiteral("add"),
                                                                   QStringLiteral("Saisir un congé pour quelqu’un"),
                                                                   Qt::white)),
      _rangeeOnglets(new QWidget)
{
    setObjectName(QStringLiteral("ecranConges"));
    setAutoFillBackground(true);
    QPalette fond = palette();
    fond.setColor(QPalette::Window, couleurs::page);
    setPalette(fond);

    // Sans droit d'approuver, les onglets des approbateurs ramènent au premier.
    if (onglet && (_approbateur() || (*onglet != OngletConges::aApprouver && *onglet != OngletConges::soldes)))
        _onglet = *onglet;

    // Called without a person, so the form opens with none chosen in advance.
    connect(_boutonSaisir, &QToolButton::clicked, this, [this] { demander(); });
    // Tirer pour actualiser : F5 et le bouton relisent les données de l'écran, non la grille
    // du planning, qui a son propre chargement.
    QToolButton *actualiser = actionActualiser(this, FondEnTete::bleu, [this] { recharger(); });
    QList<QWidget *> actions{actualiser, _boutonSaisir};
    // When built into another view the screen has nothing to close; the close button is only for
    // the screen pushed as a page.
    if (!_integre) {
        QToolButton *fermer = boutonIcone(QStringLiteral("close"), QStringLiteral("Fermer"), Qt::white);
        connect(fermer, &QToolButton::clicked, this, [this] { Navigateur::fermer(this); });
        actions.append(fermer);
    }
    auto *flux = new DispositionFlux(_rangeeOnglets, 8, 8);
    flux->setContentsMargins(0, 0, 0, 0);

    // The year is the loader's key. The first function reads _annee when it is called, so
    // changerAnnee must update the field before it changes the key.
    auto *chargeur = new Chargeur<Donnees>(
        [this, garde = QPointer<EcranConges>(this)]() -> QCoro::Task<Donnees> { return _charger(_annee); },
        [this](QWidget *parent, const Donnees &donnees, ChargeurEtat::Rechargement) {
            return _vueDonnees(parent, donnees);
        },
        _annee);
    _chargeur = chargeur;
    // The header counts come from _donnees, so it is brought in line with the loader before the
    // header is redrawn. With no data the counts fall back to 0.
    connect(chargeur, &ChargeurEtat::etatChange, this, [this, chargeur] {
        // Les données de la clé en cours, ou rien quand la clé vient de changer.
        if (chargeur->donnees())
            _donnees = chargeur->donnees();
        else
            _donnees.reset();
        _majEnTete();
    });

    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    auto *enTete = new EnTeteBleu(QStringLiteral("congés"), actions, {_rangeeOnglets});
    // Les onglets passent à la ligne en disposition étroite : l'en-tête prend la hauteur de
    // toutes leurs lignes, pas celle d'une seule.
    enTete->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    colonne->addWidget(enTete);
    colonne->addWidget(chargeur, 1);

    // The application's general refresh signal follows the same path as the screen's own button.
    connect(actualisation(), &Actualisation::declenche, this, [this] { recharger(); });
    connect(_services.session, &Session::change, this, [this] {
        // Privé du droit d'approuver sur un onglet d'approbateur : retour au premier onglet,
        // et les données des approbateurs ne restent pas à l'écran.
        if (!_approbateur() && (_onglet == OngletConges::aApprouver || _onglet == OngletConges::soldes))
            _onglet = OngletConges::mesConges;
        // The absences were loaded with the approver's view, which may hold pending requests. They
        // are filtered here at once rather than waiting for the next load.
        if (!_approbateur() && _donnees) {
            _donnees->aApprouver.clear();
            _donnees->soldes.clear();
            QList<Conge> absences;
            for (const Conge &c : std::as_const(_donnees->absences))
                if (!c.enAttente())
                    absences.append(c);
            _donnees->absences = absences;
        }
        // The header and the view are redrawn after both the tab and the data are settled; _majVue
        // then drops the approvers' pages.
        _majEnTete();
        _majVue();
    });
    _majEnTete();
}

// With no signed-in user the answer is no, so the screen starts and stays with the tabs open to
// everyone.
bool EcranConges::_approbateur() const
{
    const std::optional<modeles::Moi> &moi = _services.session->moi();
    return moi && moi->peut(droitApprouver);
}

QList<OngletEnTete *> EcranConges::ongletsEnTete() const
{
    // Only direct children are taken. The tabs that _majEnTete discards lose their parent, so they
    // no longer appear here even before they are destroyed.
    return _rangeeOnglets->findChildren<OngletEnTete *>(QString(), Qt::FindDirectChildrenOnly);
}

void EcranConges::choisirOnglet(OngletConges onglet)
{
    // Quitter le planning l'oublie : il repartira du mois courant.
    if (onglet != _onglet && _planning) {
        // deleteLater waits for the event loop; hiding and detaching the planning takes it out of
        // its page straight away.
        _planning->hide();
        _planning->setParent(nullptr);
        _planning->deleteLater();
    }
    // The field is set before the two updates, which both read it: one to mark the chosen tab, the
    // other to fill and show its page.
    _onglet = onglet;
    _majEnTete();
    _majVue();
}

// The step comes from the arrows of the balance card or of the balances tab. Everything tied to
// the old year's view is forgotten first, then the new key is given to the loader.
void EcranConges::changerAnnee(int delta)
{
    _annee += delta;
    // Une clé par année : les réponses d'une autre année ne s'affichent jamais.
    _cartes.clear();
    _cartesAApprouver.clear();
    // Only the map is emptied: the pages belong to the stack of the old year, and _vueDonnees
    // makes a new stack once that view is gone.
    _pagesParOnglet.clear();
    // Le planning part avec la vue de l'ancienne année.
    _planning = nullptr;
    if (_chargeur)
        _chargeur->definirCle(_annee);
}

QCoro::Task<> EcranConges::recharger()
{
    // The loader is held by a guarded pointer, so a screen whose loader is gone has nothing to
    // reload and the coroutine simply ends.
    QPointer<ChargeurEtat> chargeur(_chargeur);
    if (chargeur)
        co_await chargeur->recharger();
}

QCoro::Task<EcranConges::Donnees> EcranConges::_charger(int annee)
{
    // The right is read once, so that the absences asked for and the two optional requests agree
    // even if the session changes during the load.
    const bool approbateur = _approbateur();
    const std::optional<modeles::Moi> &moi = _services.session->moi();
    // Without a signed-in user the id sent is 0.
    const qint64 id = moi ? moi->id : 0;
    Orvane *orvane = _services.orvane;
    // Tout part à la fois ; le premier échec fait échouer le chargement.
    QCoro::Task<SoldeConges> solde = orvane->soldeConges(id, annee);
    QCoro::Task<QList<Conge>> absences = orvane->absences(approbateur);
    // These stay empty for someone who can't approve: the requests are not sent at all, and the
    // matching lists in Donnees remain empty.
    std::optional<QCoro::Task<QList<Conge>>> aApprouver;
    std::optional<QCoro::Task<QList<SoldeConges>>> soldes;
    if (approbateur) {
        aApprouver.emplace(orvane->congesAApprouver());
        soldes.emplace(orvane->soldesConges(annee));
    }
    // The awaits only gather results of requests already under way, so the total wait is about
    // that of the slowest one, not their sum.
    Donnees donnees;
    donnees.solde = co_await std::move(solde);
    donnees.absences = co_await std::move(absences);
    if (aApprouver)
        donnees.aApprouver = co_await std::move(*aApprouver);
    if (soldes)
        donnees.soldes = co_await std::move(*soldes);
    co_return donnees;
}

void EcranConges::_majEnTete()
{
    const bool approbateur = _approbateur();
    _boutonSaisir->setVisible(approbateur);

    int approuves = 0;
    int enAttente = 0;
    // Before the first load, and just after a change of year, there is no data; the tabs are drawn
    // all the same with counts of 0.
    if (_donnees) {
        for (const Conge &c : std::as_const(_donnees->absences))
            approuves += c.approuve() ? 1 : 0;
        // This count comes from the list of requests to approve, not from the absences, so it
        // matches the cards in that tab.
        enAttente = int(_donnees->aApprouver.size());
    }
    QList<std::pair<OngletConges, QString>> entetes{
        {OngletConges::mesConges, QStringLiteral("mes congés")},
        {OngletConges::absences, QStringLiteral("absences · ") + QString::number(approuves)},
        {OngletConges::planning, QStringLiteral("planning")},
    };
    if (approbateur) {
        entetes.append({OngletConges::aApprouver, QStringLiteral("à approuver · ") + QString::number(enAttente)});
        entetes.append({OngletConges::soldes, QStringLiteral("soldes")});
    }
    // The tabs are rebuilt, often from a click on one of them. Deleting that tab at once would
    // destroy it inside its own click handler, hence deleteLater.
    for (OngletEnTete *ancien : ongletsEnTete()) {
        ancien->hide();
        ancien->setParent(nullptr);
        ancien->deleteLater();
    }
    for (const auto &[onglet, libelle] : entetes) {
        // The handler captures this copy by value, since the list of headers is gone by the time
        // of a click.
        const OngletConges choisi = onglet;
        auto *entete = new OngletEnTete(libelle, onglet == _onglet, [this, choisi] { choisirOnglet(choisi); },
                                        _rangeeOnglets);
        _rangeeOnglets->layout()->addWidget(entete);
        entete->show();
    }
}

// Returns the same widget for each reload of a year, so the scroll position and the cards survive;
// only the content of the page on show is updated.
QWidget *EcranConges::_vueDonnees(QWidget *parent, const Donnees &donnees)
{
    _donnees = donnees;
    if (!_vue) {
        // La vue naît avec la clé : une autre année repart d'une vue neuve.
        _pages = new QStackedWidget(parent);
        _vue = _pages;
        // The maps are cleared along with the new stack: pages and cards made for a former one
        // must not be placed in it.
        _pagesParOnglet.clear();
        _cartes.clear();
        _cartesAApprouver.clear();
        _planning = nullptr;
    }
    _majVue();
    return _vue;
}

// Fills only the page of the current tab. The others may lag behind the data, but choisirOnglet
// comes back through here before showing them.
void EcranConges::_majVue()
{
    // A session change or a click on a tab can arrive before the first data; _vueDonnees will call
    // again once there is something to show.
    if (!_pages || !_donnees)
        return;
    const auto page = [this](OngletConges onglet) -> PageOnglet * {
        // The bracket operator creates an empty entry for a tab not seen yet, and the reference
        // lets the new page be stored straight into it. Only PageOnglet objects go into this map,
        // which is what makes the cast valid.
        QPointer<QWidget> &existante = _pagesParOnglet[onglet];
        if (!existante) {
            existante = new PageOnglet(onglet == OngletConges::planning ? largeurPlanning : largeurColonne);
            _pages->addWidget(existante);
        }
        return static_cast<PageOnglet *>(existante.data());
    };
    switch (_onglet) {
    case OngletConges::mesConges:
        _majMesConges(*_donnees);
        break;
    case OngletConges::aApprouver:
        _majAApprouver(*_donnees);
        break;
    case OngletConges::absences:
        // Sans état à garder : la vue est refaite à chaque lecture.
        page(_onglet)->placer({new Absences(_donnees->absences, _approbateur())});
        break;
    case OngletConges::planning:
        // Le planning naît à chaque passage sur l'onglet et charge son mois lui-même ; les
        // relectures de l'écran ne le touchent pas.
        if (!_planning) {
            _planning = new Planning(_services);
            page(_onglet)->placer({_planning});
        }
        break;
    case OngletConges::soldes: {
        // The operation outlives this call inside the view, so it holds the screen through a
        // guarded pointer and does nothing once the screen is gone.
        const OperationConges recharge = [garde = QPointer<EcranConges>(this)]() -> QCoro::Task<> {
            if (garde)
                co_await garde->recharger();
        };
        // Opens the request form for the person picked in the balances; demander reloads the
        // screen after a successful save.
        const Soldes::OuvrirDemande demanderPour = [garde = QPointer<EcranConges>(this)](modeles::Personne personne)
            -> QCoro::Task<> {
            if (garde)
                co_await garde->demander(personne);
        };
        page(_onglet)->placer({new Soldes(_services, _donnees->soldes, _annee,
                                          [garde = QPointer<EcranConges>(this)](int delta) {
                                              if (garde)
                                                  garde->changerAnnee(delta);
                                          },
                                          recharge, demanderPour)});
        break;
    }
    }
    // Les données des approbateurs ne restent pas dans une page qui ne se montre plus.
    if (!_approbateur()) {
        for (OngletConges o : {OngletConges::aApprouver, OngletConges::soldes}) {
            // take also removes the entry from the map, so a page is built afresh if the right
            // comes back.
            if (QPointer<QWidget> p = _pagesParOnglet.take(o)) {
                _pages->removeWidget(p);
                p->hide();
                p->deleteLater();
            }
        }
        _cartesAApprouver.clear();
    }
    // Done last, after pages have been removed. The session handler has already moved _onglet away
    // from an approvers' tab, so the page asked for here is one that remains.
    _pages->setCurrentWidget(page(_onglet));
}

void EcranConges::_majMesConges(const Donnees &donnees)
{
    QPointer<QWidget> &existante = _pagesParOnglet[OngletConges::mesConges];
    if (!existante) {
        existante = new PageOnglet(largeurColonne);
        _pages->addWidget(existante);
    }
    auto *p = static_cast<PageOnglet *>(existante.data());

    QList<QWidget *> vues;
    // The balance card, the button and the heading hold no state worth keeping and are made anew
    // each time; only the leave cards are reused.
    vues.append(new CarteSolde(donnees.solde, [this](int delta) { changerAnnee(delta); }));
    QPushButton *demande = boutonRempli(QStringLiteral("Demander un congé"));
    demande->setObjectName(QStringLiteral("demanderConge"));
    demande->setIcon(iconeOrvane(QStringLiteral("calendar_today"), Qt::white));
    connect(demande, &QPushButton::clicked, this, [this] { demander(); });
    vues.append(demande);
    vues.append(legendeListe(QStringLiteral("mes congés ") + QString::number(donnees.solde.annee)));

    // The new map holds just the leave present in this reading. With cards for 4 and 7 and data
    // for 7 and 9, card 7 is updated, card 9 is created and card 4 is left out.
    QMap<qint64, QPointer<CarteConge>> gardees;
    const OperationConges recharge = [garde = QPointer<EcranConges>(this)]() -> QCoro::Task<> {
        if (garde)
            co_await garde->recharger();
    };
    for (const Conge &conge : donnees.solde.conges) {
        // value gives a null pointer for an unknown id, and the guarded pointer is also null for a
        // card destroyed since; both cases lead to a new card.
        QPointer<CarteConge> carte = _cartes.value(conge.id);
        if (carte)
            carte->maj(conge);
        else
            carte = new CarteConge(_services, conge, recharge);
        gardees.insert(conge.id, carte);
        vues.append(carte);
    }
    // Replaced only after the loop, which still looks up the old cards in it.
    _cartes = gardees;
    if (donnees.solde.conges.isEmpty())
        vues.append(new Vide(QStringLiteral("Aucun congé cette année."), QStringLiteral("beach_access")));
    p->placer(vues);
}

// Works like _majMesConges, with a map of its own: the same leave may have a card in both tabs,
// and one widget can't be in two pages.
void EcranConges::_majAApprouver(const Donnees &donnees)
{
    QPointer<QWidget> &existante = _pagesParOnglet[OngletConges::aApprouver];
    if (!existante) {
        existante = new PageOnglet(largeurColonne);
        _pages->addWidget(existante);
    }
    auto *p = static_cast<PageOnglet *>(existante.data());
    if (donnees.aApprouver.isEmpty()) {
        // The cards leave the page when the empty notice takes their place, so they are forgotten
        // and a later request gets a new one.
        _cartesAApprouver.clear();
        p->placer({new Vide(QStringLiteral("Aucune demande de congé en attente."), QStringLiteral("check_circle"))});
        return;
    }
    const OperationConges recharge = [garde = QPointer<EcranConges>(this)]() -> QCoro::Task<> {
        if (garde)
            co_await garde->recharger();
    };
    QList<QWidget *> vues;
    QMap<qint64, QPointer<CarteCongeAApprouver>> gardees;
    for (const Conge &conge : donnees.aApprouver) {
        QPointer<CarteCongeAApprouver> carte = _cartesAApprouver.value(conge.id);
        if (carte)
            carte->maj(conge);
        else
            carte = new CarteCongeAApprouver(_services, conge, recharge, false);
        gardees.insert(conge.id, carte);
        vues.append(carte);
    }
    _cartesAApprouver = gardees;
    p->placer(vues);
}

// Serves both one's own request and one made for a given person. The form gets no existing leave
// here, whereas CarteConge passes the one to edit.
QCoro::Task<> EcranConges::demander(std::optional<modeles::Personne> pour)
{
    QPointer<EcranConges> garde(this);
    try {
        const Services services = _services;
        ConstructeurVue formulaire = [services, pour](QWidget *parent) {
            return new FormulaireConge(services, pour, std::nullopt, parent);
        };
        const QVariant valeur = co_await afficherFormulaire(this, std::move(formulaire));
        // A cancelled form ends here, as does a screen destroyed while the form was open.
        if (!garde || !valeur.canConvert<Conge>())
            co_return;
        const Conge conge = valeur.value<Conge>();
        // The saved leave decides the message: still pending, it has gone to the management;
        // otherwise it is already recorded.
        afficherMessage(this, conge.enAttente() ? QStringLiteral("Demande envoyée à la direction")
                                                : QStringLiteral("Congé enregistré"));
        co_await signalerTravauxConcernes(this, services, conge);
        // The guard is tested again because signalerTravauxConcernes is a wait of its own, during
        // which the screen may have closed.
        if (garde)
            co_await recharger();
    } catch (...) {
        if (garde)
            afficherErreur(this);
    }
}

// ---------------------------------------------------------------------------
// Ouverture

QCoro::Task<> ouvrirConges(QWidget *contexte, Services services, std::optional<OngletConges> onglet)
{
    // A context outside any navigator opens nothing, without an error.
    Navigateur *navigateur = Navigateur::de(contexte);
    if (!navigateur)
        co_return;
    // La route est nommée avant l'attente : un temporaire dans un co_await est mal détruit par GCC 12.
    PageOrvane page{[services, onglet](QWidget *parent) -> QWidget * {
        // The false argument marks a screen that stands as its own page, which gives it a close
        // button.
        return new EcranConges(services, false, onglet, parent);
    }};
    co_await navigateur->pousser(std::move(page));
}

// The right is checked here as well as in the constructor: a leave request notice received by
// someone who can't approve leads to their own leave, as does any event not listed.
OngletConges ongletCongesPour(const QString &evenement, const std::optional<modeles::Moi> &moi)
{
    if (evenement == u"conge_demande" && moi && moi->peut(QStringLiteral("approuver_conges")))
        return OngletConges::aApprouver;
    if (evenement == u"absence_demain")
        return OngletConges::absences;
    return OngletConges::mesConges;
}
