/*
 * Shows one work in full and runs the actions its user may take on it. _charger fetches the work
 * into _travail, then _afficher picks the spinner, the error panel or the body. _construireCorps
 * and _majCadreAction update in place the sections that may hold input and remake the others.
 * Buttons lead to _agir, and menu entries reach it through _choisir; a work returned by an action
 * goes through _maj, while other edits end in a new _charger. Code that touches the page after a
 * wait first checks a QPointer, because the page may have closed meanwhile.
 */
#include "ecrans/travail.h"

#include "api/orvane.h"
#include "ecrans/couts.h"
#include "ecrans/formulaire_travail.h"
#include "ecrans/sous_traitance.h"
#include "navigation.h"
#include "outils/fichiers.h"
#include "outils/format.h"
#include "push.h"
#include "session.h"
#include "theme.h"
#include "widgets/actions.h"
#include "widgets/bons_livraison.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"
#include "widgets/communs_ecrans.h"
#include "widgets/champs.h"
#include "widgets/depot_bat.h"
#include "widgets/documents_brief.h"
#include "widgets/en_place.h"
#include "widgets/sections_travail.h"
#include "widgets/texte_extensible.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedLayout>
#include <QStyleOptionMenuItem>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using modeles::ActionFlux;
using modeles::Moi;
using modeles::Travail;

namespace {

const QString codeAnnuler = QStringLiteral("annuler");
const QString codeReouvrir = QStringLiteral("reouvrir");

// « annuler » et « reouvrir » vont au menu, jamais dans le cadre d'action.
bool actionDuMenu(const ActionFlux &action)
{
    return action.code == codeAnnuler || action.code == codeReouvrir;
}

// These three statuses end a work: peutModifier then refuses everyone, and the elements section
// gets no subcontracting callback.
bool estClos(const Travail &travail)
{
    return travail.statut == u"facture" || travail.statut == u"perdu" || travail.statut == u"annule";
}

// Les plaques se saisissent en finition, tant que la fin de la finition les attend.
bool plaquesAttendues(const Travail &travail)
{
    if (travail.statut != u"finition")
        return false;
    // Empty when the server does not offer this action, and the plates are then not expected.
    const std::optional<ActionFlux> finition = travail.action(QStringLiteral("terminer_finition"));
    // The reason is recognised by the beginning of its text. A server message worded differently
    // would keep the plates section from showing.
    return finition && std::any_of(finition->blocages.cbegin(), finition->blocages.cend(), [](const QString &raison) {
               return raison.startsWith(QStringLiteral("Saisissez les plaques"));
           });
}

// La vue d'un travail où se mène une action, pour les codes que la fiche y envoie. Le
// démarrage de l'impression part d'ici : l'écran d'impression ne s'ouvre qu'après.
std::optional<Vue> vueDeLAction(const QString &code)
{
    if (code == u"demarrer_impression")
        return std::nullopt;
    const Vue vue = vuePourAction(code);
    // The sheet is the page already open, so it counts as no separate view and _agir runs the
    // action here.
    return vue == Vue::fiche ? std::nullopt : std::optional<Vue>(vue);
}

QPushButton *avecIcone(QPushButton *bouton, const QString &icone, const QColor &couleur)
{
    bouton->setIcon(iconeOrvane(icone, couleur));
    bouton->setIconSize(QSize(20, 20));
    return bouton;
}

// Le menu « plus » : les entrées marquées « danger » s'écrivent dans le ton rouge, et le
// menu s'ouvre dans la fenêtre, son bord droit sur celui de son bouton.
class MenuTravail : public QMenu
{
public:
    explicit MenuTravail(QWidget *parent) : QMenu(parent) {}

    void definirBouton(QWidget *bouton) { _bouton = bouton; }

protected:
    void initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const override
    {
        QMenu::initStyleOption(option, action);
        // La feuille de style colore les entrées « :default » (voir le thème) : c'est ainsi
        // qu'une entrée dit son ton, la palette de l'option n'y suffisant pas.
        if (action && action->property("danger").toBool() && option->menuItemType == QStyleOptionMenuItem::Normal)
            option->menuItemType = QStyleOptionMenuItem::DefaultItem;
    }

    void showEvent(QShowEvent *event) override
    {
        // The base class runs first, so that the move in _placer is the last word on the position.
        QMenu::showEvent(event);
        _placer();
    }

private:
    void _placer()
    {
        if (!_bouton)
            return;
        // The limits are taken in screen coordinates, since move places a popup menu on the screen
        // and not inside its parent.
        const QWidget *fenetre = _bouton->window();
        const QRect zone(fenetre->mapToGlobal(QPoint(0, 0)), fenetre->size());
        const QPoint haut = _bouton->mapToGlobal(QPoint(_bouton->width(), 0));
        // Lines up the right edges: a button ending at 1000 and a menu 240 wide give x = 760. As
        // for the height, in a window from 0 to 600, a button at 560 and 40 high would put a menu
        // of 200 at 600, past the bottom; it goes to 560 - 200 = 360 instead.
        int x = haut.x() - width();
        int y = haut.y() + _bouton->height();
        // Trop bas pour tenir sous le bouton : au-dessus ; jamais hors de la fenêtre.
        if (y + height() > zone.y() + zone.height())
            y = std::max(zone.y(), haut.y() - height());
        // A menu wider than the room on its left starts at the window's edge and may then pass the
        // button on the right.
        x = std::max(x, zone.x());
        move(x, y);
    }

    QPointer<QWidget> _bouton;
};

// La feuille du commentaire : « Publier » ne sert qu'avec un texte.
class FeuilleCommentaire : public ContenuFeuille
{
public:
    explicit FeuilleCommentaire(QWidget *parent) : ContenuFeuille(parent), _texte(new TexteExtensible(3, 6))
    {
        setObjectName(QStringLiteral("feuilleCommentaire"));
        auto *titre = new QLabel(QStringLiteral("commentaire"));
        titre->setProperty("role", QStringLiteral("titreFormulaire"));
        teinter(titre, couleurs::primaire);
        colonne()->addWidget(titre);
        colonne()->addWidget(decorationChamp(_texte, QStringLiteral("Votre message pour l’équipe"),
                                             {.alignerEnHaut = true}));
        connect(_texte, &QPlainTextEdit::textChanged, this, [this] { _actualiser(); });
        auto *publier = boutonRempli(QStringLiteral("Publier"));
        connect(publier, &QPushButton::clicked, this, [this] {
            // The text is trimmed before it is checked and sent, so a message made of spaces never
            // closes the sheet.
            const QString message = _texte->toPlainText().trimmed();
            if (!message.isEmpty())
                fermerFormulaire(this, message);
        });
        _terminer(publier);
        // Sets the first state of the button, disabled while the text is empty. It comes after
        // _terminer, which has just received the button that _actualiser works on.
        _actualiser();
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        ContenuFeuille::showEvent(event);
        // Après la feuille, qui prend le focus en s'ouvrant.
        QTimer::singleShot(0, _texte, [t = _texte] { t->setFocus(Qt::OtherFocusReason); });
    }

    void _actualiser() override { boutonConfirmer()->setEnabled(!_texte->toPlainText().trimmed().isEmpty()); }

private:
    QPlainTextEdit *_texte;
};

} // namespace

// ---------------------------------------------------------------------------
// La fiche

EcranTravail::EcranTravail(Services services, qint64 id, QWidget *parent)
    : QWidget(parent), _services(services), _id(id)
{
    setObjectName(QStringLiteral("ecranTravail"));
    setAutoFillBackground(true);
    QPalette fond = palette();
    fond.setColor(QPalette::Window, couleurs::page);
    setPalette(fond);

    auto *actualiser = actionActualiser(this, FondEnTete::clair, [this] { _charger(); });

    _menu = new MenuTravail(this);
    // Each entry carries its value as data, set by _majMenu, and _choisir decides from that value
    // alone.
    connect(_menu, &QMenu::triggered, this, [this](QAction *action) { _choisir(action->data().toString()); });
    _boutonMenu = new QToolButton;
    _boutonMenu->setObjectName(QStringLiteral("plusActions"));
    preparerBoutonIcone(_boutonMenu, QStringLiteral("more_vert"), couleurs::primaire, QStringLiteral("Plus d’actions"));
    // The button has no action of its own, so a press opens the menu at once.
    _boutonMenu->setPopupMode(QToolButton::InstantPopup);
    _boutonMenu->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    _boutonMenu->setMenu(_menu);
    // Without its button, the menu would stay where Qt opens it, as _placer returns early.
    static_cast<MenuTravail *>(_menu)->definirBouton(_boutonMenu);

    _barre = new BarreDetail(QString(), std::nullopt, {actualiser, _boutonMenu});

    _attente = new QWidget;
    auto *centre = new QVBoxLayout(_attente);
    centre->addWidget(new IndicateurChargement, 0, Qt::AlignCenter);

    auto *defilement = new QScrollArea;
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *contenu = new QWidget;
    contenu->setObjectName(QStringLiteral("corps"));
    _corps = new QVBoxLayout(contenu);
    _corps->setContentsMargins(0, 0, 0, 24);
    _corps->setSpacing(12);
    defilement->setWidget(contenu);
    _defilement = defilement;

    auto *hote = new QWidget;
    // Two pages live here for good, the spinner and the body. The error panel is added and removed
    // by _afficher when needed.
    _pile = new QStackedLayout(hote);
    _pile->addWidget(_attente);
    _pile->addWidget(_defilement);

    auto *disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    disposition->setSpacing(0);
    disposition->addWidget(_barre);
    disposition->addWidget(hote, 1);

    // Chaque actualisation de l'application relit le travail, y compris celle qui suit ses
    // propres actions ; la fiche détruite cesse d'écouter.
    connect(actualisation(), &Actualisation::declenche, this, [this] { _charger(); });
    // A change of user or rights alters what may be shown, not the work itself, so the page is
    // redrawn without a new request. The session may be null here.
    if (_services.session)
        connect(_services.session, &Session::moiChange, this, [this] { _afficher(); });

    // With neither a work nor an error yet, this shows the spinner before the request starts.
    _afficher();
    _charger();
}

bool EcranTravail::peutModifier(const Moi &moi, const Travail &travail)
{
    // Comes before the rights, so a closed work cannot be modified by anyone. For an open one, a
    // single right from the list below is enough.
    if (estClos(travail))
        return false;
    for (const char *droit : {"creer_demande", "noter_devis", "preparer_brief", "imprimer"}) {
        if (moi.peut(QString::fromLatin1(droit)))
            return true;
    }
    return false;
}

// Gives the sentence at the top of the action frame for one action code. _majCadreAction passes
// the first main action, or the first secondary one when there is no main action.
QString EcranTravail::consigne(const Travail &travail, const QString &code)
{
    const std::optional<modeles::Bat> bat = travail.dernierBat();
    // Stays empty when no BAT exists. "valider_bat" then asks for the signature and the photo, and
    // "envoyer_brief" does not claim that the BAT is validated.
    const QString decision = bat ? bat->decision : QString();
    if (code == u"envoyer_devis")
        return QStringLiteral("Préparez le devis hors de l’application, puis notez son numéro, sa date et son montant.");
    if (code == u"valider_devis" || code == u"refuser_devis")
        return QStringLiteral("Le devis ") + travail.devis_numero + QStringLiteral(" attend la réponse du client.");
    if (code == u"demander_lancement")
        return QStringLiteral("Le client a validé le devis : demandez à la direction d’approuver le lancement.");
    if (code == u"approuver_lancement" || code == u"refuser_lancement")
        return (travail.devis_numero.isEmpty() ? QStringLiteral("Travail sans devis")
                                               : QStringLiteral("Le devis est validé par le client"))
               + QStringLiteral(" : approuvez le lancement pour que le BAT soit préparé, ou refusez-le avec un motif.");
    if (code == u"envoyer_bat")
        return QStringLiteral("Préparez le BAT, puis envoyez-le à la production pour l’imprimer.");
    if (code == u"bat_pret")
        return QStringLiteral("Imprimez le BAT, puis cochez « BAT prêt » : le commercial le fera signer par le client.");
    // The "en_attente" decision means that the signed photo has been deposited, so only the
    // confirmation is left to ask for.
    if (code == u"valider_bat" || code == u"corriger_bat")
        return decision == u"en_attente"
                   ? QStringLiteral("La photo du BAT signé est déposée : confirmez la signature du client.")
                   : QStringLiteral("Le BAT est imprimé : faites-le signer par le client, puis déposez la photo du BAT "
                                    "signé.");
    if (code == u"envoyer_brief")
        return decision == u"valide"
                   ? QStringLiteral("Le BAT est validé : complétez le brief d’impression puis envoyez-le à la direction.")
                   : QStringLiteral("Complétez le brief d’impression puis envoyez-le à la direction.");
    if (code == u"approuver_brief" || code == u"renvoyer_brief" || code == u"refuser_brief")
        return travail.par_point_de_vente
                   ? QStringLiteral("Le brief attend votre décision, point de vente par point de vente : le dernier "
                                    "décidé approuve le brief, ou le renvoie pour correction.")
                   : QStringLiteral("Le brief attend votre décision.");
    if (code == u"demarrer_impression") {
        // Each machine is named once, in the order of the elements: names A, A and B give "sur A
        // et B". When no element names one, the sentence ends without that part.
        QStringList machines;
        for (const modeles::ElementTravail &element : travail.elements) {
            // Un nom court vide ne nomme aucune machine.
            if (element.machine_nom_court && !element.machine_nom_court->isEmpty()
                && !machines.contains(*element.machine_nom_court))
                machines.append(*element.machine_nom_court);
        }
        QString phrase = QStringLiteral("Le brief est approuvé. Vérifiez la matière puis lancez l’impression");
        if (!machines.isEmpty())
            phrase += QStringLiteral(" sur ") + machines.join(QStringLiteral(" et "));
        return phrase + u'.';
    }
    if (code == u"terminer_impression")
        return QStringLiteral("Impression en cours : cochez les pièces imprimées et la matière utilisée.");
    if (code == u"terminer_finition")
        return QStringLiteral("L’impression est terminée : faites la finition, puis signalez-la terminée.");
    if (code == u"livrer")
        return QStringLiteral("Le travail est prêt : marquez-le livré une fois remis au client.");
    if (code == u"demarrer_pose" || code == u"terminer_pose") {
        // Without a date or a place the result is "Pose à planifier."; with the place "Atelier" it
        // becomes "Pose à planifier · Atelier."
        QString phrase = QStringLiteral("Pose ")
                         + (travail.date_pose ? Format::rendezVous(*travail.date_pose) : QStringLiteral("à planifier"));
        if (!travail.lieu_pose.isEmpty())
            phrase += QStringLiteral(" · ") + travail.lieu_pose;
        return phrase + u'.';
    }
    if (code == u"facturer")
        return QStringLiteral("Le travail est livré : faites la facture hors de l’application, puis notez ses "
                              "références.");
    // Also covers codes unknown to this list, so the frame is never left without a sentence.
    return QStringLiteral("Une action vous attend sur ce travail.");
}

QString EcranTravail::_libelleBouton(const ActionFlux &action)
{
    // These actions are carried out on another screen, and the label says what will open. For the
    // rest, the server's label is kept, with an ellipsis when the action asks for input first.
    if (action.code == u"approuver_brief")
        return QStringLiteral("Examiner le brief et décider");
    if (action.code == u"terminer_impression")
        return QStringLiteral("Ouvrir l'impression");
    if (action.code == u"demarrer_pose" || action.code == u"terminer_pose")
        return QStringLiteral("Ouvrir la pose");
    return demandeSaisie(action) ? action.libelle + QStringLiteral("…") : action.libelle;
}

QCoro::Task<std::optional<QString>> EcranTravail::demanderTexte(QWidget *contexte)
{
    // Le constructeur est nommé : un temporaire dans l'expression d'attente serait détruit deux fois.
    const ConstructeurVue feuille = [](QWidget *parent) -> QWidget * { return new FeuilleCommentaire(parent); };
    const QVariant texte = co_await afficherFeuille(contexte, feuille);
    // An invalid value means that the sheet was closed without publishing, which the caller must
    // tell apart from a text. A published text is never empty, as the sheet refuses it.
    if (!texte.isValid())
        co_return std::nullopt;
    co_return texte.toString();
}

QList<EcranTravail::EntreeMenu> EcranTravail::entreesMenu(const Moi &moi, const std::optional<Travail> &travail)
{
    QList<EntreeMenu> entrees;
    if (travail && peutModifier(moi, *travail))
        entrees.append({QStringLiteral("modifier"), QStringLiteral("Modifier le travail")});
    // Offered even before the work is loaded, since commenting needs only its id.
    entrees.append({QStringLiteral("commentaire"), QStringLiteral("Ajouter un commentaire")});
    if (!travail)
        return entrees;
    if (peutEditerBonLivraison(moi, *travail))
        entrees.append({QStringLiteral("bon_livraison"), QStringLiteral("Éditer un bon de livraison")});
    // Collected apart from the other entries, because the separator below depends on whether any
    // action will follow.
    QList<EntreeMenu> actions;
    for (const ActionFlux &action : travail->actions) {
        if (actionDuMenu(action))
            actions.append({action.code, action.libelle, QString(), action.style == u"danger"});
    }
    if (!travail->elements.isEmpty()) {
        // A default entry stands for a separator, which _majMenu recognises through separateur().
        entrees.append(EntreeMenu{});
        entrees.append({choixBriefPdf, QStringLiteral("Imprimer le brief"), QStringLiteral("print")});
        entrees.append({choixBriefExcel, QStringLiteral("Brief en Excel"), QStringLiteral("table_chart")});
        // Added only when something comes after it, so the menu does not end on a separator.
        if (!travail->retours.isEmpty() || !actions.isEmpty())
            entrees.append(EntreeMenu{});
    }
    if (!travail->retours.isEmpty())
        entrees.append({QStringLiteral("revenir"), QStringLiteral("Revenir à une étape précédente")});
    entrees.append(actions);
    return entrees;
}

QList<QWidget *> EcranTravail::vuesCorps() const
{
    QList<QWidget *> vues;
    if (!_travail)
        return vues;
    for (int i = 0; i < _corps->count(); ++i) {
        // The final stretch is a layout item without a widget and is skipped.
        if (QWidget *vue = _corps->itemAt(i)->widget())
            vues.append(vue);
    }
    return vues;
}

// Returned by value, so the page works with one stable user while it is being built. With no
// session or no user, it is a blank Moi.
Moi EcranTravail::_moi() const
{
    if (_services.session && _services.session->moi())
        return *_services.session->moi();
    return {};
}

std::function<QCoro::Task<>()> EcranTravail::_rechargement()
{
    // Les sections l'appellent après une attente : la fiche a pu être fermée entre-temps.
    return [fiche = QPointer<EcranTravail>(this)] { return _relire(fiche); };
}

// The pointer is a parameter and not a capture, so it lives in the coroutine's own frame. The
// callback that started the reload can be destroyed during the wait without harm to it.
QCoro::Task<> EcranTravail::_relire(QPointer<EcranTravail> fiche)
{
    if (fiche)
        co_await fiche->_charger();
}

QCoro::Task<> EcranTravail::_charger()
{
    // The page can be closed while the request is running. This pointer lives in the coroutine and
    // becomes null then, and no member may be touched before it is checked.
    QPointer<EcranTravail> moi(this);
    Orvane *orvane = _services.orvane;
    const qint64 id = _id;
    try {
        // Kept in a local until the check below has passed, because writing straight to _travail
        // could reach a destroyed page.
        Travail travail = co_await orvane->travail(id);
        if (!moi)
            co_return;
        _travail = std::move(travail);
        _erreur = nullptr;
        _afficher();
    } catch (...) {
        if (!moi)
            co_return;
        // Le travail montré reste ; seul le premier chargement montre le panneau d'erreur.
        if (_travail) {
            afficherErreur(this, std::current_exception());
        } else {
            // Kept as a member, since _afficher builds the error panel from it.
            _erreur = std::current_exception();
            _afficher();
        }
    }
}

void EcranTravail::_maj(std::optional<Travail> travail)
{
    // No work returned means nothing to show, so the page stays as it is. Callers can therefore
    // pass on the result of an action without checking it.
    if (!travail)
        return;
    _travail = std::move(travail);
    _erreur = nullptr;
    _afficher();
}

void EcranTravail::_afficher()
{
    _barre->titre()->setText(_travail ? _travail->reference : QString());
    // Done before any return, so the menu fits the current state even while loading or after an
    // error.
    _majMenu();
    if (_travail) {
        _construireCorps();
        _pile->setCurrentWidget(_defilement);
        return;
    }
    if (_panneauErreur) {
        _pile->removeWidget(_panneauErreur);
        // Deleted later and not at once: the retry callback belongs to this panel and calls
        // _afficher, so the panel may still be running its own click handler.
        _panneauErreur->deleteLater();
        _panneauErreur = nullptr;
    }
    if (_erreur) {
        _panneauErreur = new ErreurChargement(_erreur, [this] {
            // Cleared before the redraw, so that the spinner replaces the panel during the new
            // attempt.
            _erreur = nullptr;
            _afficher();
            _charger();
        });
        _pile->addWidget(_panneauErreur);
        _pile->setCurrentWidget(_panneauErreur);
    } else {
        _pile->setCurrentWidget(_attente);
    }
}

void EcranTravail::_construireCorps()
{
    const Moi moi = _moi();
    // A reference into _travail, which must therefore not be replaced before the body is finished.
    const Travail &travail = *_travail;

    // Les vues qui peuvent tenir un travail en cours (texte tapé, attente, envoi, sélecteur,
    // formulaire, son) reçoivent le travail relu sur place ; elles ne naissent et ne partent
    // qu'avec les conditions qui les montrent. Les vues qui ne font que montrer sont refaites.
    QList<QWidget *> vues;
    const auto ajouter = [&vues](QWidget *vue, const char *nom) {
        vue->setObjectName(QString::fromLatin1(nom));
        vues.append(vue);
    };

    // The order in which views are added to the list is their order on the page.
    ajouter(new EnTeteTravail(travail), "enTete");
    if (_majCadreAction(moi, travail))
        vues.append(_cadre);

    // The optional sections below follow the same three cases. When the condition fails the
    // pointer is cleared, so that a later return starts from a new section; a section already
    // there receives the work through maj; otherwise one is created and named.
    if (!travail.justificatif) {
        _justificatif = nullptr;
    } else if (_justificatif) {
        _justificatif->maj(travail);
        vues.append(_justificatif);
    } else {
        // The reload callback lets the section refresh the whole page after its own changes.
        _justificatif = new SectionJustificatif(_services, travail, _rechargement());
        ajouter(_justificatif, "sectionJustificatif");
    }

    if (!SectionBonsLivraison::visible(moi, travail)) {
        _bons = nullptr;
    } else if (_bons) {
        _bons->maj(travail);
        vues.append(_bons);
    } else {
        _bons = new SectionBonsLivraison(_services, travail, _rechargement());
        ajouter(_bons, "sectionBonsLivraison");
    }

    // Unlike its neighbours, this section is not given the work read again; it is replaced only
    // when it is missing or belongs to another work.
    if (plaquesAttendues(travail)) {
        // Ce qui est tapé et ce qui est déjà sorti du stock restent.
        if (!_plaques || _plaques->travail() != travail.id)
            _plaques = new SectionPlaques(_services, travail, _rechargement());
        ajouter(_plaques, "sectionPlaques");
    } else {
        // Sortie de la fiche : une prochaine section repartira des plaques estimées.
        _plaques = nullptr;
    }

    // Stays an empty function when the work is closed or when the form's own check refuses it.
    SectionElements::SousTraiter sousTraiter;
    if (!estClos(travail) && FormulaireSousTraitance::complet(moi, travail))
        sousTraiter = [this](const modeles::ElementTravail &element) { _sousTraiter(element); };
    ajouter(new SectionElements(_services, travail, {}, std::move(sousTraiter)), "sectionElements");
    if (!travail.besoins_matiere.isEmpty())
        ajouter(new SectionMatiere(travail), "sectionMatiere");
    // Le coût de revient garde ses catégories ouvertes et ses formulaires en cours.
    if (!travail.couts) {
        _couts = nullptr;
    } else if (_couts) {
        _couts->maj(travail);
        vues.append(_couts);
    } else {
        // Two ways back to the page: the first callback shows a work the section already holds,
        // the second asks the server for it again.
        _couts = new SectionCoutDeRevient(_services, travail, [this](const Travail &maj) { _maj(maj); }, _rechargement());
        ajouter(_couts, "sectionCoutDeRevient");
    }

    // Le bouton du BAT garde son téléchargement en cours.
    if (_brief) {
        _brief->maj(travail);
        vues.append(_brief);
    } else {
        _brief = new SectionBrief(_services, travail);
        ajouter(_brief, "sectionBrief");
    }
    // Le message vocal des instructions continue de jouer.
    if (!travail.pose_requise) {
        _pose = nullptr;
    } else if (_pose) {
        _pose->maj(travail);
        vues.append(_pose);
    } else {
        _pose = new SectionPose(_services, travail);
        ajouter(_pose, "sectionPose");
    }

    // Any one of these three rights is enough to see the quote.
    if (moi.peut(QStringLiteral("noter_devis")) || moi.peut(QStringLiteral("marquer_facture"))
        || moi.peut(QStringLiteral("voir_montants")))
        ajouter(new SectionDevis(_services, travail), "sectionDevis");
    ajouter(new SectionHistorique(travail, [this] { _commenter(); }), "sectionHistorique");
    placerVues(_corps, 0, vues);
    _corps->addStretch(1);
}

// Fills the frame and tells the caller whether it has a place on the page. On false, the pointers
// to the frame, the drop zone and the checkbox are all cleared together.
bool EcranTravail::_majCadreAction(const Moi &moi, const Travail &travail)
{
    QList<ActionFlux> primaires;
    QList<ActionFlux> secondaires;
    for (const ActionFlux &action : travail.actions) {
        // The menu shows these two, so a work offering nothing else gets no frame at all. Among
        // the others, every style except "primaire", including "danger", counts as secondary.
        if (actionDuMenu(action))
            continue;
        (action.style == u"primaire" ? primaires : secondaires).append(action);
    }
    if (primaires.isEmpty() && secondaires.isEmpty()) {
        // Le cadre part avec sa zone de dépôt et sa case.
        _cadre = nullptr;
        _depot = nullptr;
        _caseBat = nullptr;
        return false;
    }
    if (!_cadre) {
        _cadre = new CadreAction(QStringLiteral("à vous de jouer"), {}, couleurs::primaire);
        _cadre->setObjectName(QStringLiteral("cadreAction"));
    }

    // Seules les raisons des actions principales s'affichent, chacune une fois.
    QStringList blocages;
    for (const ActionFlux &action : std::as_const(primaires)) {
        for (const QString &raison : action.blocages) {
            if (!blocages.contains(raison))
                blocages.append(raison);
        }
    }

    QList<QWidget *> enfants;
    // Both lists cannot be empty at this point, so taking the first secondary action is valid when
    // there is no main one.
    QLabel *phrase = texteSimple(consigne(travail, primaires.isEmpty() ? secondaires.first().code : primaires.first().code));
    phrase->setObjectName(QStringLiteral("consigne"));
    enfants.append(phrase);

    if (!blocages.isEmpty()) {
        QStringList lignes;
        for (const QString &raison : std::as_const(blocages))
            lignes.append(QStringLiteral("▲ ") + raison);
        QLabel *boite = texteSimple(lignes.join(u'\n'), 14);
        boite->setObjectName(QStringLiteral("blocages"));
        boite->setContentsMargins(12, 10, 12, 10);
        teinter(boite, couleurs::ambre, couleurs::fondAmbre);
        enfants.append(boite);
    }

    // La zone de dépôt garde sa note, son sélecteur ouvert et son envoi en cours.
    if (travail.statut == u"bat_client" && moi.peut(QStringLiteral("noter_bat_client"))) {
        if (_depot)
            _depot->maj(travail);
        else
            _depot = new DepotBat(_services, travail, _rechargement());
        enfants.append(_depot);
    } else {
        _depot = nullptr;
    }

    // Main actions for which the frame can offer the edit form when something blocks them.
    static const QStringList aCompleter{QStringLiteral("envoyer_devis"), QStringLiteral("demander_lancement"),
                                        QStringLiteral("envoyer_brief")};
    const bool completer = std::any_of(primaires.cbegin(), primaires.cend(),
                                       [](const ActionFlux &a) { return aCompleter.contains(a.code); });
    // Three conditions together: something is blocked, the user may edit the work, and a main
    // action is in the list above. A blocked "livrer" alone, for example, gets no such button.
    if (!blocages.isEmpty() && peutModifier(moi, travail) && completer) {
        QPushButton *bouton = avecIcone(boutonContour(QStringLiteral("Compléter le travail")), QStringLiteral("edit"),
                                        couleurs::primaire);
        bouton->setObjectName(QStringLiteral("completer"));
        connect(bouton, &QPushButton::clicked, this, [this] { _modifier(); });
        enfants.append(bouton);
    }

    // Les boutons restent actifs même bloqués : un appui dit pourquoi.
    bool caseMontree = false;
    for (const ActionFlux &action : std::as_const(primaires)) {
        // This action is a checkbox and not a button. Should it be listed twice, the box is still
        // placed only once.
        if (action.code == u"bat_pret") {
            // La case garde son attente : elle lance l'action telle que la fiche la montre alors.
            if (!_caseBat)
                _caseBat = new CaseBatPret([this, code = action.code] { return _agirSelon(code); });
            if (!caseMontree)
                enfants.append(_caseBat);
            caseMontree = true;
            continue;
        }
        QPushButton *bouton = boutonRempli(_libelleBouton(action));
        bouton->setObjectName(QStringLiteral("action_") + action.code);
        // A copy of the action is enough here, since the button is made again with each rebuild.
        connect(bouton, &QPushButton::clicked, this, [this, action] { _agir(action); });
        enfants.append(bouton);
    }
    // Once the action is no longer offered the box is dropped, so a later one does not inherit its
    // wait.
    if (!caseMontree)
        _caseBat = nullptr;
    for (const ActionFlux &action : std::as_const(secondaires)) {
        // Secondary actions get the ellipsis whatever they ask for, unlike main ones, which go
        // through _libelleBouton.
        QPushButton *bouton = boutonContour(action.libelle + QStringLiteral("…"));
        bouton->setObjectName(QStringLiteral("action_") + action.code);
        if (action.style == u"danger")
            bouton->setStyleSheet(QStringLiteral("color: %1; border-color: %1;").arg(couleurs::rouge.name()));
        connect(bouton, &QPushButton::clicked, this, [this, action] { _agir(action); });
        enfants.append(bouton);
    }
    // Sous le titre du cadre.
    placerVues(static_cast<QBoxLayout *>(_cadre->layout()), 1, enfants);
    return true;
}

void EcranTravail::_majMenu()
{
    _menu->clear();
    for (const EntreeMenu &entree : entreesMenu(_moi(), _travail)) {
        if (entree.separateur()) {
            _menu->addSeparator();
            continue;
        }
        QAction *action = _menu->addAction(entree.libelle);
        // This value comes back to _choisir when the entry is picked.
        action->setData(entree.valeur);
        if (!entree.icone.isEmpty())
            action->setIcon(iconeOrvane(entree.icone, entree.danger ? couleurs::rouge : couleurs::primaire));
        // Read by MenuTravail when it draws the entry, to give it the red tone.
        action->setProperty("danger", entree.danger);
    }
}

// Routes a menu entry by its value. The fixed values come first, and whatever remains is taken as
// an action code.
void EcranTravail::_choisir(const QString &valeur)
{
    if (valeur == choixBriefPdf || valeur == choixBriefExcel) {
        // The menu can open before the work is loaded, so entries that need it check for it.
        if (_travail)
            choisirBrief(this, _services, valeur, _travail);
    } else if (valeur == u"commentaire") {
        _commenter();
    } else if (valeur == u"bon_livraison") {
        if (_travail)
            _nouveauBonLivraison();
    } else if (valeur == u"modifier") {
        _modifier();
    } else if (valeur == u"revenir") {
        _revenir();
    } else if (_travail) {
        // The action is looked up in the current work and not in the menu. If a reload has removed
        // it meanwhile, nothing happens.
        if (const std::optional<ActionFlux> action = _travail->action(valeur))
            _agir(*action);
    }
}

// The action is taken by value, because the button that holds the original can be rebuilt away
// during a wait.
QCoro::Task<> EcranTravail::_agir(ActionFlux action)
{
    QPointer<EcranTravail> moi(this);
    // Copied, like the id, so that opening a view after a wait does not read them from the page.
    const Services services = _services;
    const qint64 id = _id;
    try {
        // Ces codes se mènent sur leur écran, sans regarder leurs blocages : l'écran s'en charge.
        if (const std::optional<Vue> vue = vueDeLAction(action.code)) {
            co_await ouvrirTravail(this, services, id, *vue);
            // The work may have changed on the other screen, so it is read again once that screen
            // has returned.
            if (moi)
                co_await _charger();
            co_return;
        }
        if (!_travail)
            co_return;
        // Les options sont nommées : un temporaire dans l'expression d'attente serait détruit deux fois.
        const OptionsAction options;
        const std::optional<Travail> maj = co_await executerAction(this, services, *_travail, action, options);
        if (!moi)
            co_return;
        // An empty result leaves the page unchanged.
        _maj(maj);
        // Only a start that returned a work opens the print screen; an abandoned one stays on the
        // sheet. The work is then read again, as after any other view.
        if (maj && action.code == u"demarrer_impression") {
            co_await ouvrirTravail(this, services, id, Vue::impression);
            if (moi)
                co_await _charger();
        }
    } catch (...) {
        if (moi)
            afficherErreur(this, std::current_exception());
    }
}

// Serves the BAT checkbox. It ends quietly when the work no longer offers the code, and the
// checkbox can wait on it until the action is finished.
QCoro::Task<> EcranTravail::_agirSelon(QString code)
{
    if (!_travail)
        co_return;
    if (const std::optional<ActionFlux> action = _travail->action(code))
        co_await _agir(*action);
}

QCoro::Task<> EcranTravail::_commenter()
{
    QPointer<EcranTravail> moi(this);
    Orvane *orvane = _services.orvane;
    const qint64 id = _id;
    try {
        const std::optional<QString> message = co_await demanderTexte(this);
        // Stops both when the sheet was closed without a text and when the page itself has gone.
        if (!message || !moi)
            co_return;
        co_await orvane->commenter(id, *message);
        if (!moi)
            co_return;
        // The history is refreshed before the message announces the comment. _charger deals with
        // its own errors, so the message also follows a failed reload, the comment being already
        // sent.
        co_await _charger();
        if (moi)
            afficherMessage(this, QStringLiteral("Commentaire ajouté à l’historique"));
    } catch (...) {
        if (moi)
            afficherErreur(this, std::current_exception());
    }
}

QCoro::Task<> EcranTravail::_modifier()
{
    // The lambda captures nothing and receives all it needs as arguments, so nothing in it can go
    // stale during the edit.
    return _editerPuisRelire([](QWidget *contexte, Services services, Travail travail) {
        return modifierTravail(contexte, services, std::move(travail));
    });
}

QCoro::Task<> EcranTravail::_nouveauBonLivraison()
{
    return _editerPuisRelire([](QWidget *contexte, Services services, Travail travail) {
        return editerBonLivraison(contexte, services, std::move(travail));
    });
}

// Shared path of the edit form and the delivery note: run the editor on a copy of the work, then
// reload only if it reports a save. A cancelled edit costs no request.
QCoro::Task<> EcranTravail::_editerPuisRelire(Edition edition)
{
    if (!_travail)
        co_return;
    QPointer<EcranTravail> moi(this);
    try {
        const bool enregistre = co_await edition(this, _services, *_travail);
        if (moi && enregistre)
            co_await _charger();
    } catch (...) {
        if (moi)
            afficherErreur(this, std::current_exception());
    }
}

QCoro::Task<> EcranTravail::_revenir()
{
    if (!_travail)
        co_return;
    QPointer<EcranTravail> moi(this);
    const std::optional<Travail> maj = co_await revenirEnArriere(this, _services, *_travail);
    // Going back a step returns the updated work, so no second request is needed; an empty result
    // is ignored by _maj.
    if (moi)
        _maj(maj);
}

// The element is taken by value: the callback gets a reference from the elements section, which a
// reload may replace while the form is open.
QCoro::Task<> EcranTravail::_sousTraiter(modeles::ElementTravail element)
{
    if (!_travail)
        co_return;
    QPointer<EcranTravail> moi(this);
    try {
        // As with an action, the form gives back the updated work, and an empty result changes
        // nothing on the page.
        const std::optional<Travail> maj = co_await modifierSousTraitance(this, _services, *_travail, element);
        if (moi)
            _maj(maj);
    } catch (...) {
        if (moi)
            afficherErreur(this, std::current_exception());
    }
}
