// Les sections de suivi du formulaire d'un travail : le devis envoyé au client, les
// affectations, la pose (lieu, date, poseurs et leurs congés, consignes et message vocal) et
// le brief d'impression. Elles ne changent que l'état ; l'envoi est fait à l'enregistrement.

#include "ecrans/formulaire_travail.h"

#include "api/orvane.h"
#include "ecrans/conges.h"
#include "ecrans/formulaire_travail_p.h"
#include "outils/format.h"
#include "theme.h"
#include "widgets/champs.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"
#include "widgets/en_place.h"
#include "widgets/message_vocal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace formulaire;
using modeles::Conge;

namespace {

// Vide une zone : ses vues partent tout de suite de l'écran et sont détruites plus tard.
void vider(QVBoxLayout *zone)
{
    // takeAt(0) hands the item over to the caller, hence the delete, and the following items move
    // up until it returns null. The view itself waits for the event loop: if the refresh was
    // started by one of its own signals, its handler can still finish.
    while (QLayoutItem *item = zone->takeAt(0)) {
        if (QWidget *vue = item->widget()) {
            vue->hide();
            vue->deleteLater();
        }
        delete item;
    }
}

// Le dernier congé de cette personne parmi ceux trouvés ; aucun sinon.
std::optional<Conge> congeDe(const QList<Conge> &conges, qint64 personne)
{
    // The loop runs to the end, so the last match wins. Example: for person 4 with an approved
    // leave followed by a pending one, the pending one is returned. A leave without a person is
    // skipped.
    std::optional<Conge> trouve;
    for (const Conge &c : conges) {
        if (c.personne && c.personne->id == personne)
            trouve = c;
    }
    return trouve;
}

} // namespace

// ---------------------------------------------------------------------------
// Devis

Section *EcranFormulaireTravail::_construireDevis()
{
    // Fills the fields from _etat, then each change goes back to _etat and refreshes the page. The
    // amount depends on _montants(), and the advised price line on _couts() as well.
    QList<QWidget *> vues;
    QLineEdit *numero = ligneSaisie(QStringLiteral("devisNumero"), _etat._devisNumero);
    // Chaque frappe refait la page : les boutons d'enregistrement suivent.
    connect(numero, &QLineEdit::textEdited, this, [this, numero] {
        _etat._devisNumero = numero->text();
        reconstruire();
    });
    vues.append(decorationChamp(numero, QStringLiteral("N° du devis"), {.exemple = QStringLiteral("Ex. : D-2026-121")}));

    // Only the day is kept in the state, while the field works with a date and time. The day goes
    // in at midnight and comes out through date(), so the hour plays no part.
    const auto date = _etat._devisDate ? std::optional<QDateTime>(QDateTime(*_etat._devisDate, QTime(0, 0)))
                                       : std::nullopt;
    auto *envoye = new ChampDate({.libelle = QStringLiteral("Envoyé le"),
                                  .valeur = date,
                                  .changement =
                                      [this](std::optional<QDateTime> d) {
                                          _etat._devisDate = d ? std::optional<QDate>(d->date()) : std::nullopt;
                                          reconstruire();
                                      }});
    envoye->setObjectName(QStringLiteral("devisDate"));
    vues.append(envoye);

    // Both pointers are cleared before the rights are tested: if the section is built again
    // without amounts, _actualiserDevis() must find null and not the widgets of the previous one.
    _devisMontant = nullptr;
    _lignePrix = nullptr;
    if (_etat._montants()) {
        _devisMontant = ligneSaisie(QStringLiteral("devisMontant"), _etat._devisMontant);
        _devisMontant->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        // textEdited reports the user's typing and not a setText() from the code. The text is
        // stored as typed, without conversion.
        connect(_devisMontant, &QLineEdit::textEdited, this, [this] {
            _etat._devisMontant = _devisMontant->text();
            reconstruire();
        });
        vues.append(decorationChamp(_devisMontant, QStringLiteral("Montant HT (DT)"),
                                    {.exemple = QStringLiteral("Ex. : 1380,000")}));
        // This line is nested in the amount block because its button writes into _devisMontant,
        // which must exist.
        if (_etat._couts()) {
            _lignePrix = new QWidget;
            _lignePrix->setObjectName(QStringLiteral("lignePrix"));
            auto *rangee = new QHBoxLayout(_lignePrix);
            rangee->setContentsMargins(0, 0, 0, 0);
            rangee->setSpacing(8);
            _textePrix = noteGrise({});
            _textePrix->setWordWrap(false);
            QPushButton *reprendre = boutonTexte(QStringLiteral("Reprendre"));
            reprendre->setObjectName(QStringLiteral("reprendrePrix"));
            connect(reprendre, &QPushButton::clicked, this, [this] {
                if (!_etat._references)
                    return;
                // The estimate is worked out again at the moment of the click rather than read
                // from the label, and without an advised price the amount already typed is kept.
                const Estimation e = _etat._estimer(*_etat._references);
                if (!e.prixConseille)
                    return;
                QString texte = Format::nombre(e.prixConseille);
                // Removes any separators so that the field holds a plain number: "1 380,000" would
                // become "1380,000". isSpace() also recognises non-breaking spaces.
                texte.removeIf([](QChar c) { return c.isSpace(); });
                // setText() does not emit textEdited, so the state has to be written here by hand;
                // otherwise the field and _etat would differ.
                _etat._devisMontant = texte;
                _devisMontant->setText(texte);
                reconstruire();
            });
            rangee->addWidget(_textePrix);
            rangee->addWidget(reprendre);
            rangee->addStretch(1);
            vues.append(_lignePrix);
        }
    }
    _sectionDevis = new Section(QStringLiteral("devis (suivi uniquement)"), vues, 12);
    _sectionDevis->setObjectName(QStringLiteral("sectionDevis"));
    return _sectionDevis;
}

// Refreshes the advised price line, which is absent when the user lacks the rights tested at build
// time. The references must be loaded by then.
void EcranFormulaireTravail::_actualiserDevis()
{
    if (!_lignePrix)
        return;
    const Estimation e = _etat._estimer(*_etat._references);
    // Ne dépend que du prix conseillé, même quand rien d'autre n'est chiffré.
    if (e.prixConseille)
        _textePrix->setText(QStringLiteral("Prix conseillé : ") + Format::montant(e.prixConseille));
    // Without an advised price the label keeps its former text, but the whole line is hidden along
    // with its button.
    _lignePrix->setVisible(e.prixConseille.has_value());
}

// ---------------------------------------------------------------------------
// Affectations

Section *EcranFormulaireTravail::_construireAffectations()
{
    // A reference is enough here because the team is read while the lists are being filled; the
    // handlers connected below do not capture it.
    const QList<modeles::Personne> &equipe = _etat._references->equipe;
    // Makes one labelled list per role. The caller supplies the current value and the function
    // that writes the new one into _etat, so the three assignments share the same rules.
    const auto choix = [this, &equipe](const QString &nom, const QString &libelle, std::optional<qint64> valeur,
                                       const QString &role, std::function<void(std::optional<qint64>)> choisir) {
        auto *liste = new QComboBox;
        liste->setObjectName(nom);
        liste->setAccessibleName(libelle);
        liste->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        liste->setMinimumContentsLength(12);
        // This entry carries no data: choosing it gives an invalid QVariant, which the handler
        // turns into "nobody".
        liste->addItem(QStringLiteral("— à définir —"));
        // The person already assigned is listed whatever their role. Example: if person 7 is the
        // graphic designer but now has another role in the team, they still appear, so opening the
        // form does not lose them.
        for (const modeles::Personne &p : equipe) {
            if (p.role == role || valeur == p.id)
                liste->addItem(p.nom, p.id);
        }
        // Une personne absente de l'équipe reste affectée tant qu'on n'en choisit pas une autre ;
        // la liste ne montre alors rien.
        liste->setCurrentIndex(valeur ? liste->findData(*valeur) : 0);
        // activated follows a choice made by the user, not setCurrentIndex(). The initial
        // selection therefore writes nothing, and an assigned person missing from the list is not
        // erased by building it.
        connect(liste, &QComboBox::activated, this, [liste, choisir](int) {
            const QVariant id = liste->currentData();
            choisir(id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt);
        });
        return colonneDe({libelleGroupe(libelle), liste}, 4);
    };
    // A list is added for each right the user holds, so the section can contain from zero to three
    // of them.
    QList<QWidget *> vues;
    if (_etat._demande())
        vues.append(choix(QStringLiteral("commercial"), QStringLiteral("Commercial"), _etat._commercial,
                          QStringLiteral("commercial"), [this](std::optional<qint64> id) { _etat._commercial = id; }));
    if (_etat._brief())
        vues.append(choix(QStringLiteral("infographiste"), QStringLiteral("Infographiste"), _etat._infographiste,
                          QStringLiteral("infographiste"),
                          [this](std::optional<qint64> id) { _etat._infographiste = id; }));
    // The role looked for here is "production", unlike the two lists above, where the role has the
    // same name as the field.
    if (_etat._production())
        vues.append(choix(QStringLiteral("responsable"), QStringLiteral("Responsable de l’impression"),
                          _etat._responsable, QStringLiteral("production"),
                          [this](std::optional<qint64> id) { _etat._responsable = id; }));
    _sectionAffectations = new Section(QStringLiteral("affectations"), vues, 12);
    _sectionAffectations->setObjectName(QStringLiteral("sectionAffectations"));
    return _sectionAffectations;
}

// ---------------------------------------------------------------------------
// Pose

Section *EcranFormulaireTravail::_construirePose()
{
    // Builds every field even when no installation is planned; _actualiserPose() hides or shows
    // them. The zones for installers, alert and voice player stay empty here and are filled by the
    // refresh.
    auto *entete = new QWidget;
    auto *rangee = new QHBoxLayout(entete);
    rangee->setContentsMargins(0, 0, 0, 0);
    QLabel *texte = texteSimple(QStringLiteral("Pose à prévoir chez le client"), 15);
    auto *interrupteur = new QCheckBox;
    interrupteur->setObjectName(QStringLiteral("pose"));
    interrupteur->setAccessibleName(texte->text());
    // Set before the connection: toggled is also emitted for changes made by the code, and would
    // otherwise start a refresh in the middle of the build.
    interrupteur->setChecked(_etat._pose);
    connect(interrupteur, &QCheckBox::toggled, this, [this](bool pose) {
        _etat._pose = pose;
        reconstruire();
    });
    rangee->addWidget(texte, 1);
    rangee->addWidget(interrupteur, 0, Qt::AlignVCenter);

    QLineEdit *lieu = ligneSaisie(QStringLiteral("lieuPose"), _etat._lieuPose, true);
    // Place, vehicle and instructions are stored without a refresh, unlike the date, the switch
    // and the photo mode.
    connect(lieu, &QLineEdit::textEdited, this, [this, lieu] { _etat._lieuPose = lieu->text(); });
    // The handler just stores the date. The refresh then sees that it differs from _jourVerifie
    // and schedules the leave check.
    auto *date = new ChampDate({.libelle = QStringLiteral("Date et heure"),
                                .valeur = _etat._datePose,
                                .changement =
                                    [this](std::optional<QDateTime> d) {
                                        _etat._datePose = d;
                                        reconstruire();
                                    },
                                .avecHeure = true});
    date->setObjectName(QStringLiteral("datePose"));
    auto *photos = new BoutonsChoix<QString>(
        {{QStringLiteral("avant_apres"), QStringLiteral("Avant et après")},
         {QStringLiteral("pose"), QStringLiteral("Photos de pose uniquement")}},
        {_etat._photosRapport},
        [this](const QString &mode) {
            _etat._photosRapport = mode;
            reconstruire();
        },
        true);
    photos->setObjectName(QStringLiteral("photosRapport"));

    auto *poseurs = new QWidget;
    // The installers and the alert each have their own layout, so one can be emptied and filled
    // again without rebuilding the neighbouring fields or losing what is typed in them.
    _zonePoseurs = new QVBoxLayout(poseurs);
    _zonePoseurs->setContentsMargins(0, 0, 0, 0);
    auto *alerte = new QWidget;
    _zoneAlerte = new QVBoxLayout(alerte);
    _zoneAlerte->setContentsMargins(0, 0, 0, 0);

    QLineEdit *vehicule = ligneSaisie(QStringLiteral("vehicule"), _etat._vehicule, true);
    connect(vehicule, &QLineEdit::textEdited, this, [this, vehicule] { _etat._vehicule = vehicule->text(); });
    QPlainTextEdit *instructions = zoneSaisie(QStringLiteral("instructionsPose"), _etat._instructionsPose, 2, 6);
    // QPlainTextEdit has no signal reserved for typing, and textChanged also reports changes from
    // the code. The starting text is passed to zoneSaisie(), before this connection exists.
    connect(instructions, &QPlainTextEdit::textChanged, this,
            [this, instructions] { _etat._instructionsPose = instructions->toPlainText(); });

    auto *lecteur = new QWidget;
    _zoneLecteur = new QVBoxLayout(lecteur);
    _zoneLecteur->setContentsMargins(0, 0, 0, 0);
    _rangeeLecteur = nullptr;
    _enregistreur = new EnregistreurVocal(
        _services,
        [this](const VocalEnregistre &vocal) {
            // Un nouvel enregistrement remplace le précédent, et son lecteur avec lui.
            _etat._vocal = vocal;
            // The number identifies the recording for _actualiserVocal(). If it did not change, a
            // second recording would look like the first and the player would keep the old sound.
            ++_numeroVocal;
            reconstruire();
        },
        QStringLiteral("Enregistrer un message vocal"));
    _enregistreur->setObjectName(QStringLiteral("enregistreurVocal"));

    // This container is what the switch hides as a block. The alert sits right under the
    // installers whose leave it reports.
    _champsPose = colonneDe(
        {decorationChamp(lieu, QStringLiteral("Lieu"), {.exemple = QStringLiteral("Adresse du chantier")}), date,
         colonneDe({libelleGroupe(QStringLiteral("Photos du justificatif de pose")), photos}),
         colonneDe({libelleGroupe(QStringLiteral("Poseurs")), poseurs}), alerte,
         decorationChamp(vehicule, QStringLiteral("Véhicule (si habillage)"),
                         {.exemple = QStringLiteral("Marque, modèle, immatriculation")}),
         decorationChamp(instructions, QStringLiteral("Instructions de pose"),
                         {.alignerEnHaut = true, .exemple = QStringLiteral("Accès, fixation, matériel, contact sur place…")}),
         lecteur, _enregistreur},
        12);
    _champsPose->setObjectName(QStringLiteral("champsPose"));
    // The header stays outside _champsPose, otherwise switching the installation off would also
    // hide the switch needed to bring it back.
    _sectionPose = new Section(QStringLiteral("pose"), {entete, _champsPose}, 12);
    _sectionPose->setObjectName(QStringLiteral("sectionPose"));
    return _sectionPose;
}

// Refreshes the installation fields from _etat: leave check, installer chips, alert, photo mode,
// then voice message. When no installation is planned it hides them and stops, but the values
// already entered remain in the state.
void EcranFormulaireTravail::_actualiserPose()
{
    _champsPose->setVisible(_etat._pose);
    if (!_etat._pose)
        return;
    // Une date nouvelle (ou la première d'un travail déjà planifié) : les congés, après l'image.
    if (_etat._jourVerifie != _etat._datePose && !_verificationPrevue) {
        // The flag allows one pending check at a time: several refreshes in the same turn of the
        // event loop lead to a single request. The timer is tied to this screen, so it does not
        // fire once the screen is destroyed.
        _verificationPrevue = true;
        QTimer::singleShot(0, this, [this] {
            _verificationPrevue = false;
            // The conditions are tested again when the timer fires, since the installation may
            // have been switched off or the date put back in the meantime.
            if (_sectionPose && _etat._pose && _etat._jourVerifie != _etat._datePose)
                _verifierCongesPose();
        });
    }

    // Les puces des poseurs ; refaites seulement quand leurs textes changent.
    QList<std::pair<qint64, QString>> candidats;
    // These strings are the signature of the chips on screen. With the id in front, for example
    // "4=Ali · en congé", two people of the same name remain distinct, and a leave that appears or
    // goes changes the signature.
    QStringList libelles;
    for (const modeles::Personne &p : _etat._references->equipe) {
        // Someone already chosen keeps a chip even if their role is no longer "poseur"; without it
        // they could not be unselected.
        if (p.role != u"poseur" && !_etat._poseurs.contains(p.id))
            continue;
        QString texte = p.nom;
        // congeDe() keeps a single leave per person for the chip, while the alert below lists them
        // all. A status other than "en_attente" reads as being on leave.
        if (const std::optional<Conge> conge = congeDe(_etat._conges, p.id))
            texte += QStringLiteral(" · ")
                     + (conge->statut == u"en_attente" ? QStringLiteral("congé demandé") : QStringLiteral("en congé"));
        candidats.append({p.id, texte});
        libelles.append(QString::number(p.id) + u'=' + texte);
    }
    // The count covers a zone that has just been built: the signature may be the same as before
    // although no chip exists in it yet.
    if (libelles != _libellesPoseurs || !_zonePoseurs->count()) {
        _libellesPoseurs = libelles;
        vider(_zonePoseurs);
        // A click removes the id if it was present and otherwise appends it, so _poseurs keeps the
        // order of selection that the alert relies on.
        auto *puces = new BoutonsChoix<qint64>(candidats, _etat._poseurs, [this](const qint64 &id) {
            if (!_etat._poseurs.removeOne(id))
                _etat._poseurs.append(id);
            reconstruire();
        });
        puces->setObjectName(QStringLiteral("poseurs"));
        _zonePoseurs->addWidget(puces);
        // Shown explicitly, because a child added to a parent already on screen does not appear at
        // once by itself.
        puces->show();
    } else if (auto *puces = qobject_cast<BoutonsChoixBase *>(_zonePoseurs->itemAt(0)->widget())) {
        // With unchanged texts, the same chips stay and just their selection is updated. The
        // conversion relies on this zone receiving nothing but BoutonsChoix<qint64>, which is what
        // the branch above puts in it.
        static_cast<BoutonsChoix<qint64> *>(puces)->definirChoisis(_etat._poseurs);
    }

    // L'avertissement : les congés des poseurs choisis, dans l'ordre de leur choix.
    QList<Conge> enConge;
    // Example: installers chosen in the order 5, 2 and leaves received for 2, 5, 2 give the leave
    // of 5 first, then the two of 2 in the order received.
    for (const qint64 id : std::as_const(_etat._poseurs)) {
        for (const Conge &c : std::as_const(_etat._conges)) {
            if (c.personne && c.personne->id == id)
                enConge.append(c);
        }
    }
    // The alert is rebuilt when its list changes, or when the flag no longer matches what should
    // be shown. Otherwise the existing view is left in place.
    if (enConge != _congesMontres || _alerteMontree != !enConge.isEmpty()) {
        _congesMontres = enConge;
        _alerteMontree = !enConge.isEmpty();
        vider(_zoneAlerte);
        if (!enConge.isEmpty()) {
            auto *vue = new AlertePoseursEnConge(enConge);
            vue->setObjectName(QStringLiteral("alerteConges"));
            _zoneAlerte->addWidget(vue);
            vue->show();
        }
    }
    // No member keeps these buttons, so they are found by the object name given in
    // _construirePose(); the two names must stay identical, or the selection would no longer
    // follow the state.
    if (auto *photos = _champsPose->findChild<BoutonsChoixBase *>(QStringLiteral("photosRapport")))
        static_cast<BoutonsChoix<QString> *>(photos)->definirChoisis({_etat._photosRapport});
    _actualiserVocal();
}

// Chooses which message to play, a recording in memory passing before the server's, and rebuilds
// the player when that message changes. The delete button and the wording of the record button
// follow the same choice.
void EcranFormulaireTravail::_actualiserVocal()
{
    const std::optional<modeles::MessageVocal> existant = _etat._vocalExistant();
    const bool present = _etat._vocal || existant;
    // -1 : le message gardé par le serveur ; sinon le numéro de l'enregistrement en mémoire.
    std::optional<qint64> voulu;
    // Example: a server message gives -1; a recording made when the counter moves to 3 gives 3,
    // and a new take gives 4. An empty value means there is nothing to play.
    if (_etat._vocal)
        voulu = _numeroVocal;
    else if (existant)
        voulu = -1;
    // The server's messages all share the value -1, so a change from one to another is detected by
    // comparing the player's key with the address of the message.
    const bool autreMessage = voulu == -1 && _lecteur && existant && _lecteur->cle() != existant->url;
    if (voulu != _numeroLu || autreMessage || (voulu && !_lecteur)) {
        // Le lecteur ne change que si le message change : une écoute en cours continue sinon.
        vider(_zoneLecteur);
        // The old views are about to be destroyed. Their pointers are cleared at once, because the
        // next refresh reads _lecteur to decide whether the player still suits.
        _rangeeLecteur = nullptr;
        _lecteur = nullptr;
        _supprimerVocal = nullptr;
        _numeroLu = voulu;
        if (voulu) {
            _rangeeLecteur = new QWidget;
            auto *rangee = new QHBoxLayout(_rangeeLecteur);
            rangee->setContentsMargins(0, 0, 0, 0);
            rangee->setSpacing(8);
            // A recording is played from its bytes in memory. In the other branch "voulu" can only
            // come from "existant", which therefore holds a value when it is dereferenced.
            if (_etat._vocal) {
                const VocalEnregistre &v = *_etat._vocal;
                _lecteur = new LecteurVocal(_services, std::nullopt, v.octets, v.nomFichier, v.duree);
            } else {
                _lecteur = LecteurVocal::message(_services, *existant);
            }
            _lecteur->setObjectName(QStringLiteral("lecteurVocal"));
            _supprimerVocal = boutonIcone(QStringLiteral("delete"), couleurs::rouge,
                                          QStringLiteral("Supprimer le message vocal"));
            _supprimerVocal->setObjectName(QStringLiteral("supprimerVocal"));
            // Two things are written: the recording in memory is dropped, and the deletion is
            // noted in the state. The player is not removed here but by the refresh that follows.
            connect(_supprimerVocal, &QToolButton::clicked, this, [this] {
                _etat._vocal.reset();
                _etat._vocalSupprime = true;
                reconstruire();
            });
            rangee->addWidget(_lecteur, 1);
            rangee->addWidget(_supprimerVocal);
            _zoneLecteur->addWidget(_rangeeLecteur);
            _rangeeLecteur->show();
        }
    }
    if (_enregistreur) {
        // The wording warns that a message is already there and would be replaced. It is changed
        // only when it differs from the text on the button.
        const QString libelle =
            present ? QStringLiteral("Réenregistrer le message vocal") : QStringLiteral("Enregistrer un message vocal");
        if (_enregistreur->boutonEnregistrer()->text() != libelle)
            _enregistreur->boutonEnregistrer()->setText(libelle);
    }
}

// Asks for the absences on the installation day and keeps those that concern the chosen time. The
// answer goes into _etat._conges, from which _actualiserPose() draws the chips and the alert.
QCoro::Task<> EcranFormulaireTravail::_verifierCongesPose()
{
    QPointer<EcranFormulaireTravail> moi(this);
    try {
        // Noted before the wait, so that refreshes occurring meanwhile do not ask again for the
        // same date. A failed check is therefore not repeated by a simple refresh either.
        _etat._jourVerifie = _etat._datePose;
        // Without a date there is nothing to ask, but the leaves of the former date must go.
        if (!_etat._datePose) {
            _etat._conges.clear();
            reconstruire();
            co_return;
        }
        // The date is copied because the user can change it during the wait; the copy is used for
        // the request, for recognising an outdated answer and for filtering the leaves.
        const QDateTime moment = *_etat._datePose;
        // The request works by calendar day, taken in local time. Example: 23:30 UTC on the 14th
        // falls on the 15th in a UTC+1 zone, and the 15th is the day asked for, as both start and
        // end.
        const QDate jour = moment.toLocalTime().date();
        Orvane *orvane = _services.orvane;
        if (!orvane)
            co_return;
        ++_verifications;
        QList<Conge> reponse;
        // The error is set aside instead of being handled at once, so that it passes the same
        // tests as an answer: a failure about a date already replaced shows no message.
        std::exception_ptr panne;
        try {
            reponse = co_await orvane->absences(_etat.peut(QStringLiteral("approuver_conges")), jour, jour);
        } catch (...) {
            panne = std::current_exception();
        }
        if (!moi)
            co_return;
        // Counts finished requests, failures included, whereas _verifications counts those
        // started. It comes before the date test, so an outdated answer is counted too.
        ++_reponses;
        // Une réponse pour une date déjà changée ne vaut plus rien.
        if (_etat._datePose != std::optional<QDateTime>(moment))
            co_return;
        // The former leaves stay on screen during the wait and are replaced only once the answer
        // is known to match the current date. After a failure the list stays empty and the message
        // explains why.
        _etat._conges.clear();
        if (panne) {
            // Sans réponse, rien ne dit que les poseurs sont libres : on le dit.
            afficherMessage(this,
                            QStringLiteral("Congés des poseurs non vérifiés : ") + messageErreur(panne), true);
        } else {
            // The server was asked about a whole day; couvre() narrows the result to the exact
            // date and time of the installation.
            for (const Conge &c : std::as_const(reponse)) {
                if (c.couvre(moment))
                    _etat._conges.append(c);
            }
        }
        // This refresh redraws the chips and the alert. It does not start another check, since
        // _jourVerifie now equals the date.
        reconstruire();
    } catch (...) {
        if (moi)
            afficherErreur(this);
    }
}

// ---------------------------------------------------------------------------
// Brief

Section *EcranFormulaireTravail::_construireBrief()
{
    // Both fields take their starting text from _etat and write each change back to it. They
    // trigger no refresh, so typing here does not redraw the page.
    QLineEdit *emplacement = ligneSaisie(QStringLiteral("emplacement"), _etat._emplacement);
    connect(emplacement, &QLineEdit::textEdited, this, [this, emplacement] { _etat._emplacement = emplacement->text(); });
    QPlainTextEdit *instructions = zoneSaisie(QStringLiteral("instructions"), _etat._instructions, 3, 8);
    connect(instructions, &QPlainTextEdit::textChanged, this,
            [this, instructions] { _etat._instructions = instructions->toPlainText(); });
    _sectionBrief = new Section(
        QStringLiteral("brief d'impression"),
        {decorationChamp(emplacement, QStringLiteral("Emplacement des fichiers définitifs"),
                         {.exemple = QStringLiteral("Ex. : \\\\SERVEUR\\clients\\Client\\Projet")}),
         decorationChamp(instructions, QStringLiteral("Instructions d’impression"),
                         {.alignerEnHaut = true, .exemple = QStringLiteral("Mode, profil couleur, passes, sens de la bobine…")})},
        12);
    _sectionBrief->setObjectName(QStringLiteral("sectionBrief"));
    return _sectionBrief;
}
