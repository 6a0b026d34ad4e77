// L'administration des soldes de congé payé : la liste des soldes d'une année, la fiche d'une
// personne, le réglage de son droit annuel et les corrections de son solde.

#include "ecrans/conges.h"

#include "api/orvane.h"
#include "ecrans/conges_p.h"
#include "outils/format.h"
#include "theme.h"
#include "widgets/champs.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"
#include "widgets/en_place.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

using modeles::Conge;
using modeles::CorrectionConges;
using modeles::Personne;
using modeles::SoldeConges;
using namespace conges;

namespace {

// Manages paid leave balances in three layers: a list of people for one year, a sheet for one
// person, and two small forms for the yearly entitlement and for corrections. A click on a row
// starts a coroutine that opens the sheet, waits for it to close, reloads the list and, if the
// sheet asked for it, opens a leave request. The sheet loads its own balance and redraws itself
// from it; a form sends its change, then closes with the balance the server returned, which the
// sheet shows without another load. Widgets can vanish during any wait, so the coroutines check a
// QPointer before touching them again.
QLabel *legende(const QString &texteLegende)
{
    auto *libelle = new QLabel(texteLegende);
    libelle->setFont(policeTitreSection());
    teinter(libelle, couleurs::texteGris);
    return libelle;
}

// Les jours et leur accord : « jour » jusqu'à 1 (et -1), « jours » au-delà.
QString jours(double nombre)
{
    // The sign is dropped for the test, so -3 takes the plural while 0 and 0.5 keep the singular.
    return Format::nombre(nombre) + (std::abs(nombre) > 1 ? QStringLiteral(" jours") : QStringLiteral(" jour"));
}

// La ligne d'une personne : le nom et le résumé, le reste à droite, un chevron.
class LigneSoldePersonne : public QAbstractButton
{
public:
    LigneSoldePersonne(const SoldeConges &solde, QWidget *parent = nullptr) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("ligneSolde"));
        // A balance without a person keeps the plain arrow, in line with Soldes, which connects no
        // click to such a row.
        setCursor(solde.personne ? Qt::PointingHandCursor : Qt::ArrowCursor);
        auto *rangee = new QHBoxLayout(this);
        rangee->setContentsMargins(16, 12, 12, 12);
        rangee->setSpacing(12);
        auto *gauche = new QVBoxLayout;
        gauche->setSpacing(2);
        const QString nom = solde.personne ? solde.personne->nom : QString();
        gauche->addWidget(texte(nom, 15, QFont::Medium));
        _resume = texte(Soldes::resume(solde), 13, QFont::Normal, couleurs::texteGris);
        gauche->addWidget(_resume);
        rangee->addLayout(gauche, 1);
        const auto [reste, couleur] = Soldes::reste(solde);
        _reste = texte(reste, 15, QFont::Medium, couleur);
        // The remainder stays on one line; the name and summary, which have the stretch, wrap
        // instead.
        _reste->setWordWrap(false);
        rangee->addWidget(_reste, 0, Qt::AlignVCenter);
        rangee->addWidget(icone(QStringLiteral("chevron_right"), couleurs::texteGris, 20), 0, Qt::AlignVCenter);
        // The labels let the mouse through, so that the whole row acts as one button.
        for (QLabel *l : findChildren<QLabel *>())
            l->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The button has no text of its own, only labels, so a screen reader needs this name.
        setAccessibleName(nom + QStringLiteral(" · ") + reste);
    }

    QSize sizeHint() const override { return layout()->sizeHint(); }
    bool hasHeightForWidth() const override { return true; }
    // The name and the summary wrap, so the height depends on the width; the layout works it out,
    // margins included.
    int heightForWidth(int largeur) const override { return layout()->totalHeightForWidth(largeur); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter peintre(this);
        // QAbstractButton draws nothing itself, so the background, its pressed state and the rule
        // under the row are all painted here.
        peintre.fillRect(rect(), isDown() ? couleurs::fondClair : QColor(Qt::white));
        peintre.setPen(couleurs::regle);
        peintre.drawLine(0, height() - 1, width(), height() - 1);
    }

private:
    QLabel *_resume;
    QLabel *_reste;
};

// L'écran des congés autour de la vue, qui survit aux rechargements de ses onglets.
QWidget *ecranDe(QWidget *vue)
{
    // Climbs from the view itself to the first EcranConges. Outside such a screen it returns the
    // view, so the caller still has a widget to open its form on.
    for (QWidget *w = vue; w; w = w->parentWidget())
        if (qobject_cast<EcranConges *>(w))
            return w;
    return vue;
}

} // namespace

// The label wraps and takes the spare width, while the value stays on one line at the right. The
// widget is returned without a parent: the caller must place it in a layout.
QWidget *conges::ligneSolde(const QString &libelle, const QString &valeur)
{
    auto *ligne = new QWidget;
    ligne->setObjectName(QStringLiteral("ligneSolde"));
    auto *rangee = new QHBoxLayout(ligne);
    rangee->setContentsMargins(0, 0, 0, 0);
    rangee->addWidget(texte(libelle, 14, QFont::Normal, couleurs::texteGris), 1);
    QLabel *v = texte(valeur, 14, QFont::Medium);
    v->setWordWrap(false);
    rangee->addWidget(v, 0, Qt::AlignRight);
    return ligne;
}

// ---------------------------------------------------------------------------
// Onglet des soldes

QString Soldes::resume(const SoldeConges &solde)
{
    // Zero corrections and an empty pending count are left out. An entitlement of 25, corrections
    // of 2 and 10 approved days give « droit 25 · corrections +2 · approuvés 10 »; the plus is
    // added by hand, for positive corrections only.
    QStringList parties;
    parties.append(solde.droit ? QStringLiteral("droit ") + Format::nombre(*solde.droit) : QStringLiteral("droit à régler"));
    if (solde.corrections != 0)
        parties.append(QStringLiteral("corrections ") + (solde.corrections > 0 ? QStringLiteral("+") : QString())
                       + Format::nombre(solde.corrections));
    parties.append(QStringLiteral("approuvés ") + Format::nombre(solde.approuves));
    if (solde.en_attente > 0)
        parties.append(QStringLiteral("en attente ") + Format::nombre(solde.en_attente));
    return parties.join(QStringLiteral(" · "));
}

std::pair<QString, QColor> Soldes::reste(const SoldeConges &solde)
{
    // With neither an entitlement nor a correction there is nothing to count from, hence the dash.
    // A correction alone is enough to show the remainder, in red below zero.
    if (!solde.droit && solde.corrections == 0)
        return {QStringLiteral("—"), couleurs::texteGris};
    return {jours(solde.restant), solde.restant < 0 ? couleurs::rouge : couleurs::primaire};
}

Soldes::Soldes(Services services, const QList<SoldeConges> &soldes, int annee, std::function<void(int)> changerAnnee,
               OperationConges recharger, OuvrirDemande demanderPour, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("soldes"));
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);

    auto *tete = new QHBoxLayout;
    tete->setSpacing(4);
    QLabel *titre = legende(QStringLiteral("soldes de congé payé ") + QString::number(annee));
    titre->setObjectName(QStringLiteral("titreSoldes"));
    tete->addWidget(titre, 1);
    QToolButton *avant = boutonIcone(QStringLiteral("chevron_left"), couleurs::primaire, QStringLiteral("Année précédente"));
    QToolButton *apres = boutonIcone(QStringLiteral("chevron_right"), couleurs::primaire, QStringLiteral("Année suivante"));
    // The tab does not change its own year: it passes a step of -1 or +1 to its owner. The test
    // matters because calling an empty std::function throws.
    connect(avant, &QToolButton::clicked, this, [changerAnnee] {
        if (changerAnnee)
            changerAnnee(-1);
    });
    connect(apres, &QToolButton::clicked, this, [changerAnnee] {
        if (changerAnnee)
            changerAnnee(+1);
    });
    tete->addWidget(avant);
    tete->addWidget(apres);
    colonne->addLayout(tete);
    colonne->addWidget(texte(QStringLiteral("Touchez une personne pour régler son droit annuel, corriger son solde "
                                            "(congés pris avant l’application…) ou saisir un congé."),
                             14, QFont::Normal, couleurs::texteGris));
    colonne->addSpacing(10);

    for (const SoldeConges &solde : soldes) {
        auto *ligne = new LigneSoldePersonne(solde);
        _lignes.append(ligne);
        colonne->addWidget(ligne);
        if (!solde.personne)
            continue;
        // A copy, because the click comes long after the loop and the list it reads may be gone by
        // then.
        const Personne personne = *solde.personne;
        // La routine a pour contexte l'écran des congés, qui survit au rechargement de cet onglet.
        connect(ligne, &QAbstractButton::clicked, this, [this, services, personne, annee, recharger, demanderPour] {
            // The task is not awaited: the coroutine starts at once, goes on after the click
            // handler returns and deals with its own errors.
            _ouvrir(QPointer<QWidget>(ecranDe(this)), services, personne, annee, recharger, demanderPour);
        });
    }
}

// The reload may destroy this tab while the coroutine is waiting. Its arguments are therefore
// taken by value, which keeps them in the coroutine's frame, and the body uses no member of the
// tab; only contexte is checked after a wait.
QCoro::Task<> Soldes::_ouvrir(QPointer<QWidget> contexte, Services services, Personne personne, int annee,
                              OperationConges recharger, OuvrirDemande demanderPour)
{
    if (!contexte)
        co_return;
    try {
        ConstructeurVue fiche = [services, personne, annee](QWidget *parent) {
            return new FicheSoldeConges(services, personne, annee, parent);
        };
        // The value is true when the sheet was closed by its button for entering a leave, and
        // converts to false when it was closed without a value.
        const QVariant valeur = co_await afficherFormulaire(contexte, std::move(fiche));
        if (!contexte)
            co_return;
        // Rechargé dans tous les cas : un droit ou une correction enregistrés dans la fiche s'y voient.
        if (recharger)
            co_await recharger();
        // Comes after the reload, with the sheet already closed. If the reload throws, control
        // goes to the catch and no request is opened.
        if (contexte && valeur.toBool() && demanderPour)
            co_await demanderPour(personne);
    } catch (...) {
        // The error ends here as a message, since no caller awaits the task to receive it.
        if (contexte)
            afficherErreur(contexte);
    }
}

// ---------------------------------------------------------------------------
// Fiche du solde

FicheSoldeConges::FicheSoldeConges(Services services, Personne personne, int annee, QWidget *parent)
    : QWidget(parent), _services(services), _personne(std::move(personne)), _annee(annee),
      _defilement(new QScrollArea), _contenu(new QWidget), _colonne(new QVBoxLayout(_contenu)),
      _fermer(boutonContour(QStringLiteral("Fermer")))
{
    setObjectName(QStringLiteral("ficheSoldeConges"));
    _fermer->setObjectName(QStringLiteral("fermerFiche"));
    _colonne->setContentsMargins(20, 20, 20, 20);
    _colonne->setSpacing(0);
    _defilement->setWidget(_contenu);
    // The content follows the width of the area, so its texts wrap; with the horizontal bar off,
    // only the height can scroll.
    _defilement->setWidgetResizable(true);
    _defilement->setFrameShape(QFrame::NoFrame);
    _defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Sans disposition à elle : le dialogue et la feuille la mesurent par heightForWidth, que
    // la disposition d'une zone défilante remplacerait.
    _defilement->setParent(this);
    QSizePolicy politique(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Tells the layout around the sheet that its height depends on its width, so that it asks
    // heightForWidth.
    politique.setHeightForWidth(true);
    setSizePolicy(politique);
    connect(_fermer, &QPushButton::clicked, this, [this] { fermerFormulaire(this); });
    // Nothing is loaded yet, so this first call shows the title, the waiting wheel and the close
    // button. The load starts on the next turn of the event loop, and not at all if the sheet is
    // destroyed before then.
    _montrer();
    QTimer::singleShot(0, this, [this] { charger(); });
}

void FicheSoldeConges::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // With no layout on the sheet, the scroll area has to be sized by hand at each resize.
    _defilement->setGeometry(rect());
}

QSize FicheSoldeConges::sizeHint() const
{
    return {largeurMaxFormulaire, heightForWidth(largeurMaxFormulaire)};
}

// Asks for the height of the content, up to 85 % of the window: in a window 800 high, a content of
// 1000 gets 680 and scrolls for the rest. There is no cap when the sheet is itself the window.
int FicheSoldeConges::heightForWidth(int largeur) const
{
    const int naturelle = _colonne->totalHeightForWidth(largeur);
    const QWidget *fenetre = window();
    const int plafond = fenetre && fenetre != this ? int(fenetre->height() * 0.85) : naturelle;
    return std::min(naturelle, plafond);
}

// Reads the balance and redraws in both outcomes, so a failure shows its message in the sheet
// rather than leaving the wheel. Used for the first load and by the leave cards.
QCoro::Task<> FicheSoldeConges::charger()
{
    // The sheet can be closed during the request; after the wait, no member may be touched before
    // this guard is tested.
    QPointer<FicheSoldeConges> garde(this);
    Orvane *orvane = _services.orvane;
    const qint64 id = _personne.id;
    const int annee = _annee;
    try {
        SoldeConges solde = co_await orvane->soldeConges(id, annee);
        if (!garde)
            co_return;
        // Un succès n'efface pas une erreur passée, ni un échec le solde déjà montré.
        _solde = std::move(solde);
    } catch (...) {
        if (!garde)
            co_return;
        // current_exception only gives the error while inside the catch, so the message is made
        // here and kept for _montrer.
        _erreur = messageErreur(std::current_exception());
    }
    // Counts finished loads, failed ones included; a load whose sheet has gone is not counted.
    ++_charges;
    _montrer();
}

// Rebuilds the list of views from _solde and _erreur, then hands it to placerVues. The title, the
// close button and the cards of leaves still present are used again; the rest is made anew at each
// call. It must run after each change of either field.
void FicheSoldeConges::_montrer()
{
    QList<QWidget *> vues;
    // The title is found by its object name, so the name and the search must stay the same. On the
    // first call there is none and it is created.
    if (!_contenu->findChild<QLabel *>(QStringLiteral("titreFiche"))) {
        QLabel *titre = texte(_personne.nom, 20, QFont::Medium, couleurs::primaire);
        titre->setObjectName(QStringLiteral("titreFiche"));
        vues.append(titre);
    } else {
        vues.append(_contenu->findChild<QLabel *>(QStringLiteral("titreFiche")));
    }
    const auto espace = [](int hauteur) {
        auto *vide = new QWidget;
        vide->setFixedHeight(hauteur);
        return vide;
    };
    vues.append(espace(12));
    // The wheel is for the very first load only: once a balance or an error is there, a new load
    // leaves the sheet as it is until it ends.
    if (!_solde && !_erreur) {
        auto *attente = new QWidget;
        auto *centre = new QHBoxLayout(attente);
        centre->addWidget(new IndicateurChargement, 0, Qt::AlignCenter);
        vues.append(attente);
    }
    if (_erreur) {
        QLabel *erreur = texte(*_erreur, 14, QFont::Normal, couleurs::rouge);
        erreur->setObjectName(QStringLiteral("erreurFiche"));
        vues.append(erreur);
    }
    // Cleared first, so that no pointer to a button of the previous drawing remains when there is
    // no balance to show.
    _boutonDroit = nullptr;
    _boutonCorriger = nullptr;
    _boutonSaisir = nullptr;
    // Collects the cards of this drawing only. It replaces _cartes at the end, so a leave that has
    // left the balance drops out of the map.
    QMap<qint64, QPointer<CarteConge>> gardees;
    if (_solde) {
        const SoldeConges &s = *_solde;
        vues.append(new CarteSolde(s));
        // The note appears only when the entitlement was set in another year: set in 2023 and seen
        // for 2025, it says « Droit réglé en 2023 ».
        if (s.droit && s.droit_regle_en && *s.droit_regle_en != s.annee) {
            vues.append(espace(6));
            vues.append(texte(QStringLiteral("Droit réglé en ") + QString::number(*s.droit_regle_en)
                                  + QStringLiteral(", valable pour les années suivantes."),
                              13, QFont::Normal, couleurs::texteGris));
        }
        vues.append(espace(12));
        auto *boutons = new QWidget;
        auto *pile = new QVBoxLayout(boutons);
        pile->setContentsMargins(0, 0, 0, 0);
        pile->setSpacing(8);
        _boutonDroit = boutonContour(s.droit ? QStringLiteral("Changer le droit annuel")
                                             : QStringLiteral("Régler le droit annuel"));
        _boutonCorriger = boutonContour(QStringLiteral("Corriger le solde"));
        _boutonSaisir = boutonContour(QStringLiteral("Saisir un congé"));
        connect(_boutonDroit, &QPushButton::clicked, this, [this] { _reglerDroit(); });
        connect(_boutonCorriger, &QPushButton::clicked, this, [this] { _corriger(); });
        // Closes the sheet with true, the value that Soldes::_ouvrir reads to open a request for
        // this person.
        connect(_boutonSaisir, &QPushButton::clicked, this, [this] { fermerFormulaire(this, true); });
        pile->addWidget(_boutonDroit);
        pile->addWidget(_boutonCorriger);
        pile->addWidget(_boutonSaisir);
        vues.append(boutons);

        if (!s.corrections_detail.isEmpty()) {
            vues.append(espace(16));
            vues.append(legende(QStringLiteral("corrections ") + QString::number(s.annee)));
            for (const CorrectionConges &c : s.corrections_detail) {
                vues.append(espace(8));
                // The reason, then the author and the date when they are known; each brings its
                // own separator, so a missing one leaves no trace.
                QString libelle = c.motif;
                if (c.par)
                    libelle += QStringLiteral(" · ") + c.par->nom;
                if (c.le)
                    libelle += QStringLiteral(", ") + Format::dateCourte(*c.le);
                vues.append(ligneSolde(libelle, (c.jours > 0 ? QStringLiteral("+") : QString()) + jours(c.jours)));
            }
        }
        if (!s.conges.isEmpty()) {
            vues.append(espace(16));
            vues.append(legende(QStringLiteral("congés ") + QString::number(s.annee)));
            // Handed to each new card. It holds a guard instead of the bare sheet, so calling it
            // once the sheet is gone does nothing.
            const OperationConges recharger = [garde = QPointer<FicheSoldeConges>(this)]() -> QCoro::Task<> {
                if (garde)
                    co_await garde->charger();
            };
            for (const Conge &conge : s.conges) {
                vues.append(espace(8));
                // La carte occupée par une annulation reste la même d'une lecture à l'autre.
                QPointer<CarteConge> carte = _cartes.value(conge.id);
                // The pointer is null for a leave not seen before and for a card destroyed
                // meanwhile; in both cases a new card is made.
                if (carte)
                    carte->maj(conge);
                else
                    carte = new CarteConge(_services, conge, recharger);
                gardees.insert(conge.id, carte);
                vues.append(carte);
            }
        }
    }
    _cartes = gardees;
    vues.append(espace(16));
    vues.append(_fermer);
    placerVues(_colonne, 0, vues);
    updateGeometry();
    // Le dialogue ou la feuille s'est mesuré sur la roue : une fois les vues neuves montrées,
    // il reprend la mesure du solde chargé.
    QTimer::singleShot(0, this, [garde = QPointer<FicheSoldeConges>(this)] {
        if (garde)
            garde->updateGeometry();
    });
}

// Opens the entitlement form over the sheet and shows the balance it brings back. Without a loaded
// balance there is no current value to offer, so it stops at once.
QCoro::Task<> FicheSoldeConges::_reglerDroit()
{
    if (!_solde)
        co_return;
    QPointer<FicheSoldeConges> garde(this);
    try {
        // Copied so that the builder below depends on no member of the sheet, whenever it is
        // called.
        const Services services = _services;
        const Personne personne = _personne;
        const int annee = _annee;
        const std::optional<double> droit = _solde->droit;
        ConstructeurVue formulaire = [services, personne, annee, droit](QWidget *parent) {
            return new FormulaireDroit(services, personne, annee, droit, parent);
        };
        const QVariant valeur = co_await afficherFormulaire(this, std::move(formulaire));
        // A form closed without saving gives a value that is not a SoldeConges, and the sheet
        // stays as it was.
        if (!garde || !valeur.canConvert<SoldeConges>())
            co_return;
        // The form returns the balance as the server computed it after the change, so no new
        // request is needed.
        _solde = valeur.value<SoldeConges>();
        _montrer();
    } catch (...) {
        if (garde)
            afficherErreur(this);
    }
}

// The same course as _reglerDroit, but the correction form starts empty and so receives no current
// value.
QCoro::Task<> FicheSoldeConges::_corriger()
{
    if (!_solde)
        co_return;
    QPointer<FicheSoldeConges> garde(this);
    try {
        const Services services = _services;
        const Personne personne = _personne;
        const int annee = _annee;
        ConstructeurVue formulaire = [services, personne, annee](QWidget *parent) {
            return new FormulaireCorrection(services, personne, annee, parent);
        };
        const QVariant valeur = co_await afficherFormulaire(this, std::move(formulaire));
        if (!garde || !valeur.canConvert<SoldeConges>())
            co_return;
        // The new balance already holds the added correction, so _montrer lists it with the
        // others.
        _solde = valeur.value<SoldeConges>();
        _montrer();
    } catch (...) {
        if (garde)
            afficherErreur(this);
    }
}

// ---------------------------------------------------------------------------
// Droit annuel

FormulaireDroit::FormulaireDroit(Services services, Personne personne, int annee, std::optional<double> droit,
                                 QWidget *parent)
    : QWidget(parent), _services(services), _personne(std::move(personne)), _annee(annee)
{
    setObjectName(QStringLiteral("formulaireDroit"));
    _jours = new ChampNombre({
        .libelle = QStringLiteral("Jours de congé payé par an"),
        .suffixe = QStringLiteral("jours"),
        .entier = false,
        .focusAuto = true,
        .obligatoire = true,
    });
    _jours->setObjectName(QStringLiteral("joursParAn"));
    // Without an entitlement the field stays empty instead of showing 0, which would be a valid
    // answer here.
    if (droit)
        _jours->definirTexte(Format::saisie(*droit));
    _formulaire = new Formulaire({
        .titre = QStringLiteral("Droit annuel · ") + _personne.nom,
        .sousTitre = QStringLiteral("Crédité au 1er janvier, à partir de ") + QString::number(_annee)
                   + QStringLiteral(" et pour les années suivantes. Les jours non pris ne sont pas reportés."),
        .legende = true,
        .champs = {_jours},
        .libelleBouton = QStringLiteral("Enregistrer"),
        .valider = [this] { _valider(); },
    });
    auto *disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    disposition->addWidget(_formulaire);
}

QCoro::Task<> FormulaireDroit::_valider()
{
    // A second press, or Enter during the request, is dropped, so the change is not sent twice.
    if (_occupe)
        co_return;
    const std::optional<double> jours = Format::lire(_jours->texte());
    // Unreadable and negative entries are refused, but 0 is accepted: a person may have no days at
    // all. The correction form, by contrast, refuses 0.
    if (!jours || *jours < 0) {
        afficherMessage(this, QStringLiteral("Indiquez le nombre de jours par an."), true);
        co_return;
    }
    QPointer<FormulaireDroit> garde(this);
    _occupe = true;
    _formulaire->definirOccupe(true);
    // Frees the form on each way out, success or error, without repeating it in the branches. The
    // guard is tested because the form may have been destroyed during the request.
    const auto liberer = qScopeGuard([garde] {
        if (garde) {
            garde->_occupe = false;
            garde->_formulaire->definirOccupe(false);
        }
    });
    Orvane *orvane = _services.orvane;
    try {
        const SoldeConges solde = co_await orvane->reglerDroitConges(_personne.id, _annee, *jours);
        // The balance travels in the QVariant to FicheSoldeConges::_reglerDroit, which waits for
        // it.
        if (garde)
            fermerFormulaire(this, QVariant::fromValue(solde));
    } catch (...) {
        // The form is not closed on an error: the typed number stays and can be sent again.
        if (garde)
            afficherErreur(this);
    }
}

// ---------------------------------------------------------------------------
// Correction du solde

namespace {

// Used when the form is built and again at each change of direction, so the example always matches
// the chosen button.
QString exempleMotif(bool retirer)
{
    return retirer ? QStringLiteral("Congés pris avant l’application") : QStringLiteral("Jour accordé");
}

} // namespace

FormulaireCorrection::FormulaireCorrection(Services services, Personne personne, int annee, QWidget *parent)
    : QWidget(parent), _services(services), _personne(std::move(personne)), _annee(annee)
{
    setObjectName(QStringLiteral("formulaireCorrection"));
    // The value true means removing days. The widget reports a choice to _choisirSens, which
    // stores it and sends it back to the buttons.
    auto *sens = new BoutonsChoix<bool>({{true, QStringLiteral("Retirer des jours")}, {false, QStringLiteral("Ajouter des jours")}},
                                        {_retirer}, [this](const bool &retirer) { _choisirSens(retirer); });
    sens->setObjectName(QStringLiteral("sensCorrection"));
    _sens = sens;
    _jours = new ChampNombre({
        .libelle = QStringLiteral("Jours"),
        .suffixe = QStringLiteral("jours"),
        .entier = false,
        .focusAuto = false,
        .obligatoire = true,
    });
    _jours->setObjectName(QStringLiteral("joursCorrection"));
    _motif = new QLineEdit;
    _motif->setObjectName(QStringLiteral("motifCorrection"));
    // The limit is written again in the counter, as « 0/200 » at first and « /200 » at each
    // change: the three must be changed together.
    _motif->setMaxLength(200);
    ChampDecore *champMotif = decorationChamp(
        _motif, QStringLiteral("Motif"), {.aide = QStringLiteral("0/200"), .exemple = exempleMotif(_retirer), .obligatoire = true});
    champMotif->setObjectName(QStringLiteral("champMotif"));
    // May be null, hence the tests here and in the handler below.
    _compteur = champMotif->aide();
    if (_compteur)
        _compteur->setAlignment(Qt::AlignRight);
    connect(_motif, &QLineEdit::textChanged, this, [this](const QString &texte) {
        if (_compteur)
            _compteur->setText(QString::number(texte.size()) + QStringLiteral("/200"));
    });
    _formulaire = new Formulaire({
        .titre = QStringLiteral("Corriger le solde ") + QString::number(_annee),
        .sousTitre = _personne.nom + QStringLiteral(" · par exemple les congés déjà pris cette année avant l’application."),
        .legende = true,
        .champs = {_sens, _jours, champMotif},
        .libelleBouton = QStringLiteral("Enregistrer la correction"),
        .valider = [this] { _valider(); },
    });
    auto *disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    disposition->addWidget(_formulaire);
}

void FormulaireCorrection::_choisirSens(bool retirer)
{
    _retirer = retirer;
    // The cast holds because the constructor builds _sens as a BoutonsChoix<bool>; another value
    // type there would need the same change here.
    static_cast<BoutonsChoix<bool> *>(_sens)->definirChoisis({_retirer});
    // The field is looked up by the name given in the constructor, since the form keeps no pointer
    // to it.
    if (auto *champ = findChild<ChampDecore *>(QStringLiteral("champMotif")))
        champ->definirExemple(exempleMotif(_retirer));
}

// Checks the number, then the reason, and stops at the first one missing, so only one message
// shows at a time. The form is marked busy only once both are good.
QCoro::Task<> FormulaireCorrection::_valider()
{
    if (_occupe)
        co_return;
    const std::optional<double> jours = Format::lire(_jours->texte());
    // The number must be strictly positive, because the direction comes from the buttons and not
    // from a typed sign.
    if (!jours || *jours <= 0) {
        afficherMessage(this, QStringLiteral("Indiquez le nombre de jours."), true);
        co_return;
    }
    // Trimmed before the test, so a reason made only of spaces counts as empty, and the text is
    // sent without its outer spaces.
    const QString motif = _motif->text().trimmed();
    if (motif.isEmpty()) {
        afficherMessage(this, QStringLiteral("Le motif est obligatoire."), true);
        co_return;
    }
    QPointer<FormulaireCorrection> garde(this);
    _occupe = true;
    _formulaire->definirOccupe(true);
    const auto liberer = qScopeGuard([garde] {
        if (garde) {
            garde->_occupe = false;
            garde->_formulaire->definirOccupe(false);
        }
    });
    Orvane *orvane = _services.orvane;
    // Gives the number its sign: 3 days with « Retirer des jours » are sent as -3, with « Ajouter
    // des jours » as 3.
    const double envoyes = _retirer ? -*jours : *jours;
    try {
        const SoldeConges solde = co_await orvane->corrigerSoldeConges(_personne.id, _annee, motif, envoyes);
        // FicheSoldeConges::_corriger receives this balance; after an error the form stays open
        // instead, with its entries.
        if (garde)
            fermerFormulaire(this, QVariant::fromValue(solde));
    } catch (...) {
        if (garde)
            afficherErreur(this);
    }
}
