// Le formulaire d'un congé, le dialogue du motif, les travaux touchés par un congé et
// l'avertissement sur les poseurs en congé.

#include "ecrans/conges.h"

#include "api/orvane.h"
#include "ecrans/conges_p.h"
#include "navigation.h"
#include "session.h"
#include "theme.h"
#include "widgets/champs.h"
#include "widgets/communs.h"
#include "widgets/texte_extensible.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

using modeles::Conge;
using modeles::Personne;
using namespace conges;

namespace {

// Lets a user enter or change a leave, and supplies the dialogs and rows used around it. In the
// form, the callbacks of the fields write into members such as _debut and _fin; _changer then
// redraws from these members and has _calculer ask the server for the day count. _valider sends
// the members, and reads only the reason from its widget. Coroutines watch a QPointer, since the
// form can close while they wait. demanderMotif wraps DialogueMotif and returns its text, while
// signalerTravauxConcernes lists LigneTravailConcerne rows in a dialog. The pairs below hold a
// type's code, then its label.
const QList<std::pair<QString, QString>> typesConge{
    {QStringLiteral("conge_paye"), QStringLiteral("Congé payé")},
    {QStringLiteral("maladie"), QStringLiteral("Maladie")},
    {QStringLiteral("exceptionnel"), QStringLiteral("Exceptionnel")},
    {QStringLiteral("sans_solde"), QStringLiteral("Sans solde")},
};

// The form keeps plain dates while ChampDate works with date-times. startOfDay gives the first
// valid moment of the day, which is not 00:00 where a clock change skips midnight. An absent day
// gives an invalid QDateTime, so callers test the day first and pass nullopt instead.
QDateTime minuit(const std::optional<QDate> &jour)
{
    return jour ? jour->startOfDay() : QDateTime();
}

} // namespace

// ---------------------------------------------------------------------------
// Formulaire

FormulaireConge::FormulaireConge(Services services, std::optional<Personne> pour, std::optional<Conge> conge,
                                 QWidget *parent)
    : QWidget(parent), _services(services), _pour(std::move(pour)), _conge(std::move(conge))
{
    setObjectName(QStringLiteral("formulaireConge"));
    const std::optional<modeles::Moi> &moi = _services.session->moi();
    const bool approbateur = _approbateur();

    if (_conge) {
        const Conge &c = *_conge;
        _personne = c.personne ? std::optional(c.personne->id) : std::nullopt;
        // A leave with no type, or an empty one, is shown as paid leave, and saving it then sends
        // that code.
        _type = c.type && !c.type->isEmpty() ? *c.type : QStringLiteral("conge_paye");
        _debut = c.debut ? std::optional(c.debut->date()) : std::nullopt;
        _fin = c.fin ? std::optional(c.fin->date()) : std::nullopt;
        _debutApresMidi = c.debut_apres_midi;
        _finMidi = c.fin_midi;
    } else {
        // A new leave is for the person given, failing that for the user, and for nobody known if
        // the session has no user.
        _personne = _pour ? std::optional(_pour->id) : (moi ? std::optional(moi->id) : std::nullopt);
    }

    // Les textes du formulaire, selon le cas.
    QString titre;
    QString sousTitre;
    QString bouton;
    if (!_conge) {
        titre = approbateur ? QStringLiteral("Saisir un congé") : QStringLiteral("Demander un congé");
        sousTitre = approbateur ? QStringLiteral("Enregistré approuvé ; la personne concernée est prévenue.")
                                : QStringLiteral("La direction est prévenue et vous répond dans l’application.");
        bouton = approbateur ? QStringLiteral("Enregistrer le congé") : QStringLiteral("Envoyer la demande");
    } else {
        // When the leave's person or the session's user is unknown, the leave counts as someone
        // else's, so the wording for the user's own leave appears only when both ids are known and
        // equal.
        const bool autrui = !_conge->personne || !moi || _conge->personne->id != moi->id;
        titre = autrui ? QStringLiteral("Modifier le congé de ") + (_conge->personne ? _conge->personne->nom : QString())
                       : QStringLiteral("Modifier le congé");
        // Only the wording is chosen here. modifierConge is sent no state, so whether the leave
        // stays approved or goes back to pending is decided by the server.
        if (approbateur)
            sousTitre = QStringLiteral("Le congé garde son état")
                      + (autrui ? QStringLiteral(" ; la personne est prévenue") : QString()) + u'.';
        else
            sousTitre = _conge->approuve()
                          ? QStringLiteral("Modifié, le congé repasse en attente : la direction devra l’approuver de nouveau.")
                          : QStringLiteral("La direction est prévenue de la modification.");
        bouton = QStringLiteral("Enregistrer la modification");
    }

    QList<QWidget *> champs;
    // Only an approver entering a new leave chooses the person. In the other cases _pourListe gets
    // no widget, which _majPour checks for, and modifierConge takes no person at all.
    if (approbateur && !_conge) {
        _pourListe = new QComboBox;
        _pourListe->setObjectName(QStringLiteral("pour"));
        // activated is emitted for a choice made by the user, not when _majPour sets the index.
        // The person plays no part in the day count, so a redraw is enough and _calculer is not
        // called.
        connect(_pourListe, &QComboBox::activated, this, [this](int index) {
            _personne = _pourListe->itemData(index).toLongLong();
            _redessiner();
        });
        champs.append(decorationChamp(_pourListe, QStringLiteral("Pour"), {.obligatoire = true}));
        _majPour();
    }

    auto *types = new BoutonsChoix<QString>(typesConge, {_type}, [this](const QString &code) {
        _type = code;
        _redessiner();
    });
    types->setObjectName(QStringLiteral("typesConge"));
    // _redessiner casts this pointer back to BoutonsChoix<QString>; the type built here and the
    // one in that cast have to stay the same.
    _types = types;
    champs.append(types);

    _champDebut = new ChampDate({
        .libelle = QStringLiteral("Premier jour"),
        .valeur = _debut ? std::optional(minuit(_debut)) : std::nullopt,
        .changement =
            [this](std::optional<QDateTime> valeur) {
                // With a last day of 5 June, choosing 10 June as the first day moves the last to
                // 10 June too; a last day of 12 June would stay. Clearing the first day leaves the
                // last as it is.
                _debut = valeur ? std::optional(valeur->date()) : std::nullopt;
                // Un dernier jour vide ou plus tôt suit le premier.
                if (_debut && (!_fin || *_fin < *_debut))
                    _fin = _debut;
                _changer();
            },
        .obligatoire = true,
    });
    _champDebut->setObjectName(QStringLiteral("premierJour"));
    champs.append(_champDebut);
    _caseApresMidi = new QCheckBox(QStringLiteral("À partir de l’après-midi"));
    _caseApresMidi->setChecked(_debutApresMidi);
    connect(_caseApresMidi, &QCheckBox::toggled, this, [this](bool coche) {
        _debutApresMidi = coche;
        _changer();
    });
    champs.append(_caseApresMidi);

    _champFin = new ChampDate({
        .libelle = QStringLiteral("Dernier jour (inclus)"),
        .valeur = _fin ? std::optional(minuit(_fin)) : std::nullopt,
        .changement =
            [this](std::optional<QDateTime> valeur) {
                // Unlike the first day's callback, this one leaves the other date alone. The pair
                // goes to the server as entered, and an error it returns takes the place of the
                // count.
                _fin = valeur ? std::optional(valeur->date()) : std::nullopt;
                _changer();
            },
        .obligatoire = true,
    });
    _champFin->setObjectName(QStringLiteral("dernierJour"));
    champs.append(_champFin);
    _caseMidi = new QCheckBox(QStringLiteral("Jusqu’à midi"));
    _caseMidi->setChecked(_finMidi);
    connect(_caseMidi, &QCheckBox::toggled, this, [this](bool coche) {
        _finMidi = coche;
        _changer();
    });
    champs.append(_caseMidi);

    _ligneDecompte = texte(QString(), 14, QFont::Medium);
    _ligneDecompte->setObjectName(QStringLiteral("decompte"));
    champs.append(_ligneDecompte);

    _motif = new TexteExtensible(2, 4);
    _motif->setObjectName(QStringLiteral("motif"));
    if (_conge)
        _motif->setPlainText(_conge->motif);
    champs.append(decorationChamp(_motif, QStringLiteral("Motif ou précision"), {.alignerEnHaut = true}));

    _formulaire = new Formulaire({
        .titre = titre,
        .sousTitre = sousTitre,
        .legende = true,
        .champs = champs,
        .libelleBouton = bouton,
        .valider = [this] { _valider(); },
    });
    auto *disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    disposition->addWidget(_formulaire);
    // This has to come after the fields, the count line and _formulaire are created, because
    // _redessiner uses them without testing them.
    _redessiner();

    // An existing leave already has its days, so its count is asked for at once. For a new one, an
    // approver's form loads the team in the background; until it arrives the list offers the user
    // and the person given.
    if (_conge)
        _calculer();
    else if (approbateur)
        _chargerEquipe();
}

bool FormulaireConge::_approbateur() const
{
    const std::optional<modeles::Moi> &moi = _services.session->moi();
    return moi && moi->peut(QStringLiteral("approuver_conges"));
}

// Builds the list from the user, the person given and the team, each id once. Someone who is in
// the team takes their place there instead of coming first: with user 7 and given person 12, the
// list is 7, 12 before the team loads, and 3, 7, 12 once a team of 3, 7, 12 has arrived. It can
// thus be called again whenever _equipe changes.
void FormulaireConge::_majPour()
{
    if (!_pourListe)
        return;
    const std::optional<modeles::Moi> &moi = _services.session->moi();
    QList<Personne> entrees;
    QSet<qint64> vus;
    const auto dansEquipe = [this](qint64 id) {
        return std::any_of(_equipe.cbegin(), _equipe.cend(), [id](const Personne &p) { return p.id == id; });
    };
    if (moi && !dansEquipe(moi->id)) {
        Personne soi;
        soi.id = moi->id;
        soi.nom = moi->nom;
        entrees.append(soi);
        vus.insert(moi->id);
    }
    if (_pour && !dansEquipe(_pour->id) && !vus.contains(_pour->id)) {
        entrees.append(*_pour);
        vus.insert(_pour->id);
    }
    for (const Personne &p : std::as_const(_equipe)) {
        if (vus.contains(p.id))
            continue;
        vus.insert(p.id);
        entrees.append(p);
    }
    // Clearing and refilling a combo box changes its current index several times; the blocker
    // keeps these passing states from being signalled.
    const QSignalBlocker bloque(_pourListe);
    _pourListe->clear();
    for (const Personne &p : std::as_const(entrees)) {
        const bool soi = moi && p.id == moi->id;
        _pourListe->addItem(p.nom + (soi ? QStringLiteral(" (moi)") : QString()), p.id);
    }
    // The selection is restored from _personne, since clear has lost it. If the id is not in the
    // list, findData gives -1 and nothing is selected, but _personne keeps its value.
    if (_personne)
        _pourListe->setCurrentIndex(_pourListe->findData(*_personne));
}

// Redraws first, so the fields follow at once, then asks for a new count. The former count stays
// on display until the answer comes, unless a day is missing, in which case _calculer removes it
// straight away.
void FormulaireConge::_changer()
{
    _redessiner();
    _calculer();
}

void FormulaireConge::_redessiner()
{
    if (_types)
        static_cast<BoutonsChoix<QString> *>(_types)->definirChoisis({_type});
    // The dates are written back to the fields because a callback may have changed the other one:
    // a new first day can move the last.
    _champDebut->definirValeur(_debut ? std::optional(minuit(_debut)) : std::nullopt);
    _champFin->definirValeur(_fin ? std::optional(minuit(_fin)) : std::nullopt);
    // The count line has three states: the server's error in red, the count in the primary colour,
    // or hidden when there is no count.
    if (_decompte && !_decompte->erreur.isEmpty()) {
        _ligneDecompte->setText(_decompte->erreur);
        teinter(_ligneDecompte, couleurs::rouge);
    } else if (_decompte) {
        _ligneDecompte->setText(_decompte->texte
                                + QStringLiteral(" de travail (lundi au samedi, hors dimanches et jours fériés)"));
        teinter(_ligneDecompte, couleurs::primaire);
    }
    _ligneDecompte->setVisible(_decompte.has_value());
    _formulaire->definirOccupe(_occupe);
}

QCoro::Task<> FormulaireConge::_chargerEquipe()
{
    QPointer<FormulaireConge> garde(this);
    Orvane *orvane = _services.orvane;
    try {
        // The answer goes into a local first, because _equipe no longer exists if the form was
        // destroyed during the wait.
        QList<Personne> equipe = co_await orvane->equipe();
        if (!garde)
            co_return;
        _equipe = std::move(equipe);
        _majPour();
    } catch (...) {
        // La liste garde l'utilisateur (et la personne donnée) : rien à dire de plus.
    }
}

QCoro::Task<> FormulaireConge::_calculer()
{
    if (!_debut || !_fin) {
        // Une réponse encore attendue ne comptera plus.
        ++_compteur;
        _decompte.reset();
        _redessiner();
        co_return;
    }
    // Each request takes a number, and an answer counts only if no later request has begun. If
    // requests 4 and 5 are both pending and 4 answers last, _compteur is 5 and its result is
    // dropped, so the count shown belongs to the dates on screen.
    const int numero = ++_compteur;
    QPointer<FormulaireConge> garde(this);
    Orvane *orvane = _services.orvane;
    try {
        modeles::DecompteConge decompte = co_await orvane->decompteConge(*_debut, *_fin, _debutApresMidi, _finMidi);
        if (!garde || _compteur != numero)
            co_return;
        _decompte = std::move(decompte);
    } catch (...) {
        if (!garde || _compteur != numero)
            co_return;
        // A failed request removes the count rather than leave one that belonged to earlier dates.
        // No message is shown, and the form can still be submitted.
        _decompte.reset();
    }
    _redessiner();
}

QCoro::Task<> FormulaireConge::_valider()
{
    // Stops a second submission while the first is still waiting for the server.
    if (_occupe)
        co_return;
    if (!_debut || !_fin) {
        afficherMessage(this, QStringLiteral("Indiquez le premier et le dernier jour du congé."), true);
        co_return;
    }
    QPointer<FormulaireConge> garde(this);
    _occupe = true;
    _redessiner();
    // Declared outside the try block, so it runs when the coroutine ends, after any error has been
    // shown. Closing the form may destroy it, hence the test on the QPointer.
    const auto liberer = qScopeGuard([garde] {
        if (garde) {
            garde->_occupe = false;
            garde->_redessiner();
        }
    });
    Orvane *orvane = _services.orvane;
    const QString motif = _motif->toPlainText().trimmed();
    try {
        Conge enregistre;
        if (_conge) {
            enregistre = co_await orvane->modifierConge(_conge->id, *_debut, _debutApresMidi, *_fin, _finMidi, motif, _type);
        } else {
            const std::optional<modeles::Moi> &moi = _services.session->moi();
            // The person is sent only when it is someone other than the user, or when the user is
            // unknown. A leave for oneself goes out with no person.
            std::optional<qint64> personne;
            if (_personne && (!moi || *_personne != moi->id))
                personne = _personne;
            enregistre = co_await orvane->demanderConge(*_debut, _debutApresMidi, *_fin, _finMidi, motif, personne, _type);
        }
        // Passes the leave as the server returned it to whoever opened the form. If the form has
        // gone in the meantime, the leave is saved all the same, but this result goes nowhere.
        if (garde)
            fermerFormulaire(this, QVariant::fromValue(enregistre));
    } catch (...) {
        if (garde)
            afficherErreur(this);
    }
}

// ---------------------------------------------------------------------------
// Travaux touchés par un congé

LigneTravailConcerne::LigneTravailConcerne(Services services, modeles::TravailConcerne travail, QWidget *contexte,
                                           QWidget *parent)
    : QAbstractButton(parent), _services(services), _travail(std::move(travail)), _contexte(contexte)
{
    setObjectName(QStringLiteral("ligneTravailConcerne"));
    setCursor(Qt::PointingHandCursor);
    // Anything other than "pose" gets the delivery truck icon, including a value not foreseen
    // here.
    _icone = _travail.quoi == u"pose" ? QStringLiteral("handyman") : QStringLiteral("local_shipping");
    _texte = _majuscule(_travail.quand) + QStringLiteral(" · ") + _travail.reference + u' ' + _travail.titre
           + QStringLiteral(" (") + _travail.role + u')';
    setAccessibleName(_texte);
    auto *rangee = new QHBoxLayout(this);
    rangee->setContentsMargins(0, 4, 0, 4);
    rangee->setSpacing(8);
    rangee->addWidget(icone(_icone, couleurs::ambre, 18), 0, Qt::AlignTop);
    _libelle = conges::texte(_texte, 14, QFont::Normal, couleurs::ambre);
    // The label covers most of the row; without this it could take the mouse events that the
    // button needs in order to be clicked.
    _libelle->setAttribute(Qt::WA_TransparentForMouseEvents);
    rangee->addWidget(_libelle, 1);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // The job opens from the given context while that widget still exists, otherwise from the
        // row itself. In the dialog of signalerTravauxConcernes the context is the widget that
        // called it, not the dialog.
        QWidget *depuis = _contexte ? _contexte.data() : this;
        ouvrirTravail(depuis, _services, _travail.id);
    });
}

// The content is in a layout, which QAbstractButton does not consult for its own size hint, so the
// layout's is returned.
QSize LigneTravailConcerne::sizeHint() const
{
    return layout() ? layout()->sizeHint() : QAbstractButton::sizeHint();
}

// QAbstractButton leaves painting to its subclasses. The icon and the text are child widgets that
// draw themselves, so only the background of a pressed row is left to do.
void LigneTravailConcerne::paintEvent(QPaintEvent *)
{
    if (isDown())
        QPainter(this).fillRect(rect(), couleurs::fondAmbre);
}

// The services and the leave are taken by value so that the coroutine keeps its own copies across
// the wait. With no affected jobs, or no context, it ends without showing anything.
QCoro::Task<> signalerTravauxConcernes(QWidget *contexte, Services services, Conge conge)
{
    if (conge.travaux_concernes.isEmpty() || !contexte)
        co_return;
    // The dialog is a child of the window and is destroyed with it if the window closes during the
    // wait. The QPointer then becomes null, which the test before deleteLater relies on.
    QPointer<QDialog> dialogue = new QDialog(contexte->window());
    dialogue->setObjectName(QStringLiteral("travauxConcernes"));
    dialogue->setWindowTitle(QStringLiteral("Pendant ce congé"));
    auto *colonne = new QVBoxLayout(dialogue);
    colonne->setContentsMargins(24, 20, 24, 16);
    colonne->setSpacing(12);
    QLabel *titre = texte(QStringLiteral("Pendant ce congé"), 20, QFont::Medium);
    colonne->addWidget(titre);

    auto *defilement = new QScrollArea;
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    auto *contenu = new QWidget;
    auto *lignes = new QVBoxLayout(contenu);
    lignes->setContentsMargins(0, 0, 0, 0);
    lignes->setSpacing(6);
    lignes->addWidget(texte((conge.personne ? conge.personne->nom : QStringLiteral("La personne"))
                                + QStringLiteral(" s’occupe de ces travaux : pensez à les confier à quelqu’un d’autre."),
                            15));
    for (const modeles::TravailConcerne &travail : conge.travaux_concernes)
        lignes->addWidget(new LigneTravailConcerne(services, travail, contexte));
    // The stretch takes up the spare height, so a short list stays at the top of the scroll area.
    lignes->addStretch(1);
    defilement->setWidget(contenu);
    colonne->addWidget(defilement, 1);

    auto *boutons = new QDialogButtonBox;
    QPushButton *ok = boutonTexte(QStringLiteral("OK"));
    boutons->addButton(ok, QDialogButtonBox::AcceptRole);
    QObject::connect(boutons, &QDialogButtonBox::accepted, dialogue, &QDialog::accept);
    colonne->addWidget(boutons);
    dialogue->resize(480, 360);
    co_await ouvrirDialogue(dialogue);
    if (dialogue)
        dialogue->deleteLater();
}

// ---------------------------------------------------------------------------
// Motif

namespace {

// Asks for a text and closes with it, trimmed. When the text is required, the field is marked so
// and _confirmer refuses an empty entry; otherwise an empty text is a valid answer.
class DialogueMotif : public QWidget
{
public:
    DialogueMotif(QString action, QString libelle, bool requis, QString sousTitre, QString titre, QWidget *parent)
        : QWidget(parent), _requis(requis), _texte(new TexteExtensible(2, 4))
    {
        setObjectName(QStringLiteral("dialogueMotif"));
        _texte->setObjectName(QStringLiteral("motif"));
        auto *formulaire = new Formulaire({
            .titre = titre,
            .sousTitre = sousTitre,
            .legende = requis,
            .champs = {decorationChamp(_texte, libelle, {.alignerEnHaut = true, .obligatoire = requis})},
            .libelleBouton = action,
            .valider = [this] { _confirmer(); },
        });
        auto *disposition = new QVBoxLayout(this);
        disposition->setContentsMargins(0, 0, 0, 0);
        disposition->addWidget(formulaire);
        // A zero timer waits for the event loop, so focus is requested after construction is over
        // and not while the caller is still putting the view in place. With the text field as its
        // context, the call is dropped if the field is destroyed first.
        QTimer::singleShot(0, _texte, [texte = QPointer<QPlainTextEdit>(_texte)] {
            if (texte)
                texte->setFocus(Qt::OtherFocusReason);
        });
    }

private:
    void _confirmer()
    {
        const QString texte = _texte->toPlainText().trimmed();
        // The text is trimmed before this test, so spaces alone do not count as a reason. The
        // dialog stays open for another try.
        if (_requis && texte.isEmpty()) {
            afficherMessage(this, QStringLiteral("Le motif est obligatoire."), true);
            return;
        }
        // Even an empty string makes a valid QVariant, which is how demanderMotif tells a
        // confirmed empty text from a dismissed dialog.
        fermerFormulaire(this, texte);
    }

    bool _requis;
    QPlainTextEdit *_texte;
};

} // namespace

QCoro::Task<std::optional<QString>> demanderMotif(QWidget *contexte, QString action, QString libelle, bool requis,
                                                  QString sousTitre, QString titre)
{
    // The values are captured by copy because the view is built later, when afficherFormulaire
    // calls this function with the parent.
    ConstructeurVue vue = [action, libelle, requis, sousTitre, titre](QWidget *parent) {
        return new DialogueMotif(action, libelle, requis, sousTitre, titre, parent);
    };
    const QVariant valeur = co_await afficherFormulaire(contexte, std::move(vue));
    // A dismissal gives nullopt and a confirmation gives the text, possibly empty. Callers have to
    // test for the value itself, not for an empty text.
    if (!valeur.isValid())
        co_return std::nullopt;
    co_return valeur.toString();
}

// ---------------------------------------------------------------------------
// Poseurs en congé

AlertePoseursEnConge::AlertePoseursEnConge(const QList<Conge> &conges, QWidget *parent) : QWidget(parent)
{
    auto *disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    disposition->setSpacing(6);
    for (const Conge &conge : conges) {
        QString ligne = conge.personne ? conge.personne->nom : QString();
        // Only a pending request gets the "a demandé" wording; any other status is announced as a
        // leave in force.
        if (conge.statut == u"en_attente")
            ligne += QStringLiteral(" a demandé un congé ce jour-là (") + conge.periode + QStringLiteral(", en attente).");
        else
            ligne += QStringLiteral(" est en congé ce jour-là (") + conge.periode + QStringLiteral(").");
        // The sentence is kept in _lignes as well as shown, so the two always match, in the order
        // of the leaves received.
        _lignes.append(ligne);

        auto *rangee = new QHBoxLayout;
        rangee->setContentsMargins(0, 0, 0, 0);
        rangee->setSpacing(8);
        rangee->addWidget(icone(QStringLiteral("warning_amber"), couleurs::ambre, 18), 0, Qt::AlignTop);
        rangee->addWidget(texte(ligne, 14, QFont::Normal, couleurs::ambre), 1);
        disposition->addLayout(rangee);
    }
}
