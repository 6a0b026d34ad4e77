// Le temps passé et le frais divers d'un travail : la saisie, sa vérification et l'envoi.
// Le serveur répond par le travail entier, que le formulaire rend en se fermant.

#include "ecrans/couts.h"
#include "ecrans/couts_p.h"

#include "api/orvane.h"
#include "outils/format.h"
#include "theme.h"
#include "widgets/champs.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

using modeles::FraisDivers;
using modeles::Personne;
using modeles::TempsPasse;
using modeles::Travail;

// Maps a job status to a step code by testing fixed groups in turn: "brief" gives "infographie",
// "pret_impression" gives "impression", "pose_en_cours" gives "pose". A status outside the groups,
// including an empty one, falls through to "autre", so the result is never empty. A new status
// needs an entry here, or its times will start on "autre".
QString etapeProbable(const QString &statut)
{
    static const QStringList infographie{QStringLiteral("bat_a_preparer"), QStringLiteral("bat_client"),
                                         QStringLiteral("brief"), QStringLiteral("brief_a_approuver")};
    static const QStringList impression{QStringLiteral("bat_production"), QStringLiteral("pret_impression"),
                                        QStringLiteral("impression")};
    static const QStringList pose{QStringLiteral("livraison_pose"), QStringLiteral("pose_en_cours")};
    if (infographie.contains(statut))
        return QStringLiteral("infographie");
    if (impression.contains(statut))
        return QStringLiteral("impression");
    if (statut == u"finition")
        return QStringLiteral("finition");
    if (pose.contains(statut))
        return QStringLiteral("pose");
    return QStringLiteral("autre");
}

namespace {

// Works on its own copy of the text. QChar::isSpace also matches no-break spaces, so those go too,
// not just the ordinary ones.
QString sansBlancs(QString texte)
{
    texte.removeIf([](QChar c) { return c.isSpace(); });
    return texte;
}

QPushButton *boutonRouge(const QString &texte)
{
    QPushButton *bouton = boutonContour(texte);
    // Both forms build their delete button here, so the two share this object name.
    bouton->setObjectName(QStringLiteral("supprimer"));
    // Le ton rouge d'une suppression.
    bouton->setStyleSheet(QStringLiteral("QPushButton { color: %1; border-color: %1; }"
                                         "QPushButton:disabled { color: %2; border-color: %2; }")
                              .arg(couleurs::rouge.name(), couleurs::bordure.name()));
    return bouton;
}

// Majuscule au début de chaque phrase, à la frappe.
QString phrasesCapitalisees(const QString &texte)
{
    QString resultat = texte;
    // True while the next visible character opens a sentence. It starts true so that the first
    // letter of the text is raised as well.
    bool debut = true;
    // Each character is replaced by exactly one character, so the text keeps its length; the label
    // field relies on this to put its cursor back.
    for (QChar &c : resultat) {
        if (c == u'.' || c == u'!' || c == u'?') {
            debut = true;
        } else if (!c.isSpace()) {
            // The first visible character after a stop uses up the flag, even when it has no
            // capital. "ex. : nacelle" becomes "Ex. : nacelle": the colon clears the flag, so the
            // n stays small. Spaces leave the flag as it is.
            if (debut)
                c = c.toUpper();
            debut = false;
        }
    }
    return resultat;
}

// Lance la requête d'un formulaire : occupé pendant l'envoi ; au succès, le message et la
// fermeture avec le travail rendu ; à l'échec, l'erreur, le formulaire restant ouvert.
template<typename F>
QCoro::Task<> executer(QPointer<F> formulaire, std::function<QCoro::Task<Travail>()> requete, QString message,
                       std::function<void(F *, bool)> occuper)
{
    // Must come before the request is awaited: the busy state is what makes a second click on save
    // or delete do nothing while the first is in flight.
    occuper(formulaire, true);
    try {
        // The form can be destroyed while this is suspended. The request, the message and the
        // QPointer are held by value in the coroutine, so they outlive it.
        Travail travail = co_await requete();
        // The QPointer turns null once the form is gone; the answer is then dropped, with neither
        // a message nor a close.
        if (!formulaire)
            co_return;
        afficherMessage(formulaire, message);
        // The busy state is not lifted on success, so no further request can start from a form
        // that is closing.
        fermerFormulaire(formulaire, QVariant::fromValue(travail));
    } catch (...) {
        if (!formulaire)
            co_return;
        // Lifted before the error is shown, so the user can correct the entry and send it again.
        occuper(formulaire, false);
        afficherErreur(formulaire, std::current_exception());
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Temps passé

FormulaireTemps::FormulaireTemps(Services services, Travail travail, std::optional<TempsPasse> temps, QWidget *parent)
    : QWidget(parent), _services(services), _travail(std::move(travail)), _temps(std::move(temps)),
      _etape(_temps ? _temps->etape : etapeProbable(_travail.statut)),
      _personne(_temps && _temps->personne_detail ? std::optional<qint64>(_temps->personne_detail->id) : std::nullopt)
{
    // The initialisers above read the members _temps and _travail, not the moved-from parameters,
    // so both must be declared before _etape and _personne. An existing time keeps its own step
    // and person; a new one takes the step suggested by the job status and starts with no person.
    setObjectName(QStringLiteral("formulaireTemps"));
    // For callbacks handed to child widgets without a connect context: they test this pointer
    // instead of trusting a raw one.
    const QPointer<FormulaireTemps> moi(this);

    QList<std::pair<QString, QString>> choix = etapesCouts();
    _puces = new BoutonsChoix<QString>(choix, {_etape}, [moi](const QString &etape) {
        if (!moi)
            return;
        moi->_etape = etape;
        // Replaces the whole selection with the clicked step, so exactly one is chosen and the
        // chips agree with _etape.
        moi->_puces->definirChoisis({etape});
    });
    _puces->setObjectName(QStringLiteral("etapes"));
    auto *blocEtape = new QWidget;
    auto *colonneEtape = new QVBoxLayout(blocEtape);
    colonneEtape->setContentsMargins(0, 0, 0, 0);
    colonneEtape->setSpacing(6);
    colonneEtape->addWidget(new LibelleObligatoire(QStringLiteral("Étape")));
    colonneEtape->addWidget(_puces);

    _liste = new QComboBox;
    _liste->setObjectName(QStringLiteral("personne"));
    _liste->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The activated signal comes from a user's choice, not from code changing the index, so
    // filling the list later cannot overwrite _personne.
    connect(_liste, &QComboBox::activated, this, [this](int index) {
        const QVariant id = _liste->itemData(index);
        if (id.isValid())
            _personne = id.toLongLong();
    });

    _heures = new ChampNombre({.libelle = QStringLiteral("Durée"),
                               .suffixe = QStringLiteral("h"),
                               .changement = [moi](const QString &) {
                                   if (moi)
                                       moi->_aide();
                               },
                               .obligatoire = true,
                               .aide = QStringLiteral("Ex. : 1,5 pour 1 h 30")});
    _heures->setObjectName(QStringLiteral("duree"));
    // Dividing by 60.0 keeps the fraction: 90 minutes are shown as one and a half hours.
    if (_temps)
        _heures->definirTexte(sansBlancs(Format::nombre(_temps->minutes / 60.0)));

    _note = new QLineEdit;
    _note->setObjectName(QStringLiteral("note"));
    // This limit and the "/200" written in the counter below, in two places, must change together.
    _note->setMaxLength(200);
    if (_temps)
        _note->setText(_temps->note);
    // Built after the note is filled in, so the counter starts at the right size: a note of 12
    // characters opens on "12/200".
    ChampDecore *decorationNote =
        decorationChamp(_note, QStringLiteral("Note"), {.aide = QStringLiteral("%1/200").arg(_note->text().size())});
    connect(_note, &QLineEdit::textChanged, decorationNote, [decorationNote](const QString &texte) {
        if (decorationNote->aide())
            decorationNote->aide()->setText(QStringLiteral("%1/200").arg(texte.size()));
    });

    QList<QWidget *> extras;
    if (_temps) {
        _supprimer = boutonRouge(QStringLiteral("Supprimer ce temps"));
        connect(_supprimer, &QPushButton::clicked, this, [this] {
            if (_occupe)
                return;
            // The service pointer and the id are copied out so that the request does not depend on
            // the form still existing.
            Orvane *orvane = _services.orvane;
            const qint64 id = _temps->id;
            _executer(this, [orvane, id] { return orvane->supprimerTemps(id); }, QStringLiteral("Temps supprimé."));
        });
        extras.append(_supprimer);
    }

    std::optional<QString> sousTitre;
    // The warning appears for a time that was measured, not typed, and quotes its note in
    // brackets.
    if (_temps && _temps->source_mesure)
        sousTitre = QStringLiteral("Mesuré automatiquement (") + _temps->note
                    + QStringLiteral(") : corrigez-le si besoin (pauses…).");
    _formulaire = new Formulaire({.titre = _temps ? QStringLiteral("corriger le temps") : QStringLiteral("temps passé"),
                                  .sousTitre = sousTitre,
                                  .legende = true,
                                  .champs = {blocEtape,
                                             decorationChamp(_liste, QStringLiteral("Personne"),
                                                             {.aide = QStringLiteral("Son coût horaire dépend de son rôle."),
                                                              .obligatoire = true}),
                                             _heures, decorationNote},
                                  .libelleBouton = QStringLiteral("Enregistrer"),
                                  .valider = [this] { _enregistrer(); },
                                  .extras = extras});
    auto *disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    disposition->addWidget(_formulaire);
    // Needs _heures to exist; turns a prefilled duration into its hint as soon as the form opens.
    _aide();
    // Comes last because the load may finish without suspending, and it then fills _liste straight
    // away. The task is not awaited, so the form shows without waiting for the team.
    _chargerEquipe(this);
}

QCoro::Task<> FormulaireTemps::_chargerEquipe(QPointer<FormulaireTemps> formulaire)
{
    Orvane *orvane = formulaire->_services.orvane;
    QList<Personne> equipe;
    try {
        // With no service the list stays empty, and the code below still runs as it would for an
        // empty team.
        if (orvane)
            equipe = co_await orvane->equipe();
    } catch (...) {
        // La liste reste vide, sans message : l'enregistrement demandera la personne.
        equipe.clear();
    }
    if (!formulaire)
        co_return;
    formulaire->_equipe = std::move(equipe);
    formulaire->_remplirListe();
}

// Requires _equipe to be set, as it is dereferenced unchecked; _chargerEquipe assigns it just
// before the call.
void FormulaireTemps::_remplirListe()
{
    _liste->clear();
    // Stays at -1 when nobody matches. Setting it explicitly matters because a combo box selects
    // its first item by itself when filled. _personne is left untouched, so correcting a time
    // still sends the recorded person if no other is picked.
    int choisi = -1;
    for (const Personne &p : *_equipe) {
        // The count is read before the item is added, so it equals the index that item will get:
        // the third person is found with a count of 2.
        if (_personne && p.id == *_personne)
            choisi = _liste->count();
        _liste->addItem(p.nom, p.id);
    }
    // Une personne qui n'est plus dans l'équipe ne se montre pas choisie.
    _liste->setCurrentIndex(choisi);
}

void FormulaireTemps::_aide()
{
    QLabel *aide = _heures->decoration()->aide();
    if (!aide)
        return;
    const std::optional<double> heures = Format::lire(_heures->texte());
    // Uses the same conversion as the save, so the hint announces the minutes that will be sent:
    // 1.5 hours gives 90. Unreadable, zero or negative input brings back the example.
    aide->setText(heures && *heures > 0 ? QStringLiteral("Soit ") + Format::minutes(minutesDesHeures(*heures))
                                        : QStringLiteral("Ex. : 1,5 pour 1 h 30"));
}

void FormulaireTemps::_definirOccupe(bool occupe)
{
    _occupe = occupe;
    _formulaire->definirOccupe(occupe);
    // The button is absent when adding a time, hence the test.
    if (_supprimer)
        _supprimer->setEnabled(!occupe);
}

void FormulaireTemps::_enregistrer()
{
    // Stops a validation that arrives while a save or a deletion is still running. The checks that
    // follow return before any request is made, leaving the form as typed.
    if (_occupe)
        return;
    if (!_personne) {
        afficherMessage(this, QStringLiteral("Choisissez la personne."), true);
        return;
    }
    const std::optional<double> heures = Format::lire(_heures->texte());
    if (!heures || *heures <= 0) {
        afficherMessage(this, QStringLiteral("Indiquez la durée en heures (ex. 1,5 pour 1 h 30)."), true);
        return;
    }
    Corps corps;
    corps.inserer(QStringLiteral("etape"), _etape);
    corps.inserer(QStringLiteral("personne"), *_personne);
    corps.inserer(QStringLiteral("minutes"), minutesDesHeures(*heures));
    // The note is optional: it is sent even when empty, after its outer spaces are removed.
    corps.inserer(QStringLiteral("note"), _note->text().trimmed());
    Orvane *orvane = _services.orvane;
    // The two calls take different ids: a correction names the time itself, an addition names the
    // job that receives it.
    if (_temps) {
        const qint64 id = _temps->id;
        _executer(this, [orvane, id, corps] { return orvane->modifierTemps(id, corps); }, QStringLiteral("Temps enregistré."));
    } else {
        const qint64 id = _travail.id;
        _executer(this, [orvane, id, corps] { return orvane->ajouterTemps(id, corps); }, QStringLiteral("Temps enregistré."));
    }
}

// Adapts the shared template to this class. The lambda is written inside a member, which lets it
// reach _definirOccupe whatever its access, and the template then needs to know nothing about the
// form.
QCoro::Task<> FormulaireTemps::_executer(QPointer<FormulaireTemps> formulaire,
                                         std::function<QCoro::Task<Travail>()> requete, QString message)
{
    const std::function<void(FormulaireTemps *, bool)> occuper = [](FormulaireTemps *f, bool o) { f->_definirOccupe(o); };
    return executer<FormulaireTemps>(formulaire, std::move(requete), std::move(message), occuper);
}

// ---------------------------------------------------------------------------
// Frais divers

FormulaireFrais::FormulaireFrais(Services services, Travail travail, std::optional<FraisDivers> frais, QWidget *parent)
    : QWidget(parent), _services(services), _travail(std::move(travail)), _frais(std::move(frais))
{
    setObjectName(QStringLiteral("formulaireFrais"));
    _libelle = new QLineEdit;
    _libelle->setObjectName(QStringLiteral("libelle"));
    if (_frais)
        _libelle->setText(_frais->libelle);
    // The textEdited signal reports typing, not setText, so rewriting the text inside the handler
    // does not call it again.
    connect(_libelle, &QLineEdit::textEdited, this, [this](const QString &saisi) {
        // Saved because setText sends the cursor to the end; without this, typing in the middle of
        // the label would jump after each key.
        const int curseur = _libelle->cursorPosition();
        _libelle->setText(phrasesCapitalisees(saisi));
        _libelle->setCursorPosition(curseur);
    });
    _montant = new ChampNombre({.libelle = QStringLiteral("Montant HT"), .suffixe = QStringLiteral("DT"), .obligatoire = true});
    _montant->setObjectName(QStringLiteral("montant"));
    // Le montant entier, trois décimales au plus : un frais non touché se relit égal.
    if (_frais)
        _montant->definirTexte(Format::saisie(_frais->montant_ht));

    QList<QWidget *> extras;
    if (_frais) {
        _supprimer = boutonRouge(QStringLiteral("Supprimer ce frais"));
        connect(_supprimer, &QPushButton::clicked, this, [this] {
            if (_occupe)
                return;
            Orvane *orvane = _services.orvane;
            // Copied for the same reason as in the time form: the lambda must not reach back into
            // a form that may be gone.
            const qint64 id = _frais->id;
            _executer(this, [orvane, id] { return orvane->supprimerFrais(id); }, QStringLiteral("Frais supprimé."));
        });
        extras.append(_supprimer);
    }
    _formulaire = new Formulaire(
        {.titre = _frais ? QStringLiteral("modifier le frais") : QStringLiteral("frais divers"),
         .legende = true,
         .champs = {decorationChamp(_libelle, QStringLiteral("Libellé"),
                                    {.exemple = QStringLiteral("Ex. : location nacelle, transport"), .obligatoire = true}),
                    _montant},
         .libelleBouton = QStringLiteral("Enregistrer"),
         .valider = [this] { _enregistrer(); },
         .extras = extras});
    auto *disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    disposition->addWidget(_formulaire);
}

void FormulaireFrais::_definirOccupe(bool occupe)
{
    _occupe = occupe;
    _formulaire->definirOccupe(occupe);
    if (_supprimer)
        _supprimer->setEnabled(!occupe);
}

void FormulaireFrais::_enregistrer()
{
    if (_occupe)
        return;
    // Trimmed before the test, so a label made of spaces is refused, and the trimmed text is what
    // gets sent.
    const QString libelle = _libelle->text().trimmed();
    if (libelle.isEmpty()) {
        afficherMessage(this, QStringLiteral("Indiquez le libellé du frais."), true);
        return;
    }
    const std::optional<double> montant = Format::lire(_montant->texte());
    // Zero is accepted here, unlike a duration, which must be above zero; unreadable or negative
    // amounts are refused.
    if (!montant || *montant < 0) {
        afficherMessage(this, QStringLiteral("Indiquez le montant HT."), true);
        return;
    }
    Orvane *orvane = _services.orvane;
    const double valeur = *montant;
    // An existing expense is changed through its own id; a new one is attached through the id of
    // the job.
    if (_frais) {
        const qint64 id = _frais->id;
        _executer(this, [orvane, id, libelle, valeur] { return orvane->modifierFrais(id, libelle, valeur); },
                  QStringLiteral("Frais enregistré."));
    } else {
        const qint64 id = _travail.id;
        _executer(this, [orvane, id, libelle, valeur] { return orvane->ajouterFrais(id, libelle, valeur); },
                  QStringLiteral("Frais enregistré."));
    }
}

QCoro::Task<> FormulaireFrais::_executer(QPointer<FormulaireFrais> formulaire,
                                         std::function<QCoro::Task<Travail>()> requete, QString message)
{
    const std::function<void(FormulaireFrais *, bool)> occuper = [](FormulaireFrais *f, bool o) { f->_definirOccupe(o); };
    return executer<FormulaireFrais>(formulaire, std::move(requete), std::move(message), occuper);
}
