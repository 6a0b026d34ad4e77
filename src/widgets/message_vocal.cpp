/*
 * Records a voice message into a temporary file and hands its bytes to the caller, and plays one
 * back from a server link or from memory. A recording lasts as long as _debut holds a value: the
 * timer refreshes the display until a stop, a cancel or the time limit empties it. The player
 * builds its platform reader on the first press and keeps it, and the reader's signals then drive
 * what is shown. The long steps are static coroutines holding a QPointer, tested again after a
 * wait before the widget is touched, since it may have been destroyed meanwhile.
 */
#include "widgets/message_vocal.h"

#include "api/orvane.h"
#include "outils/fichiers.h"
#include "outils/format.h"
#include "plateforme/audio.h"
#include "plateforme/lanceur.h"
#include "theme.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"

#include <QDateTime>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

Q_LOGGING_CATEGORY(lcVocal, "orvane.vocal")

namespace {

const QString texteMicroRefuse = QStringLiteral("Autorisez l’accès au micro pour enregistrer un message vocal.");
// Shown for a start that fails by exception, whether for want of an audio service, of a temporary
// folder or because the platform threw; a refused permission has its own text.
const QString texteMicroIndisponible = QStringLiteral("Enregistrement impossible : micro indisponible.");
const QString texteNonEnregistre = QStringLiteral("Le message vocal n’a pas pu être enregistré.");
const QString texteLectureImpossible = QStringLiteral("Lecture du message vocal impossible.");

} // namespace

// ---------------------------------------------------------------------------
// Enregistreur

EnregistreurVocal::EnregistreurVocal(Services services, std::function<void(const VocalEnregistre &)> recu,
                                     QString libelle, QWidget *parent)
    : QWidget(parent), _services(services), _recu(std::move(recu)),
      _horloge([] { return QDateTime::currentMSecsSinceEpoch(); }), _minuterie(new QTimer(this)),
      _demarrer(boutonContour(libelle)), _panneau(new QFrame), _texte(new QLabel),
      _annuler(boutonTexte(QStringLiteral("Annuler"))), _terminerBouton(boutonRempli(QStringLiteral("Terminer")))
{
    setObjectName(QStringLiteral("enregistreurVocal"));
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);

    _demarrer->setIcon(iconeOrvane(QStringLiteral("mic"), couleurs::primaire));
    _demarrer->setIconSize(QSize(20, 20));
    colonne->addWidget(_demarrer);

    _panneau->setObjectName(QStringLiteral("panneauEnregistrement"));
    // The selector names the frame because a QLabel is a QFrame too: without it the labels inside
    // would take the background as well.
    _panneau->setStyleSheet(QStringLiteral("QFrame#panneauEnregistrement { background: %1; }").arg(couleurs::fondRouge.name()));
    auto *panneau = new QVBoxLayout(_panneau);
    panneau->setContentsMargins(14, 12, 14, 12);
    panneau->setSpacing(8);
    auto *premiere = new QHBoxLayout;
    premiere->setSpacing(8);
    auto *point = new QLabel;
    point->setPixmap(iconeOrvane(QStringLiteral("filled/fiber_manual_record"), couleurs::rouge).pixmap(14, 14));
    point->setFixedSize(14, 14);
    premiere->addWidget(point);
    _texte->setFont(policeOrvane(15, QFont::Medium));
    teinter(_texte, couleurs::rouge);
    premiere->addWidget(_texte, 1);
    panneau->addLayout(premiere);
    auto *seconde = new QHBoxLayout;
    seconde->setSpacing(8);
    seconde->addStretch(1);
    seconde->addWidget(_annuler);
    _terminerBouton->setIcon(iconeOrvane(QStringLiteral("filled/stop"), Qt::white));
    _terminerBouton->setIconSize(QSize(20, 20));
    _terminerBouton->setMinimumHeight(44);
    seconde->addWidget(_terminerBouton);
    panneau->addLayout(seconde);
    colonne->addWidget(_panneau);

    _minuterie->setInterval(intervalleMs);
    connect(_minuterie, &QTimer::timeout, this, &EnregistreurVocal::tic);
    // The returned tasks are dropped here: a QCoro task starts at once and runs on without its
    // owner, so nobody at this end receives a result or an exception.
    connect(_demarrer, &QPushButton::clicked, this, [this] { _demarrerEnregistrement(this); });
    connect(_annuler, &QPushButton::clicked, this, [this] { _arreter(this, false); });
    connect(_terminerBouton, &QPushButton::clicked, this, [this] { _terminer(this); });
    // _debut is still empty, so this first call hides the panel and leaves the start button alone.
    _actualiser();
}

EnregistreurVocal::~EnregistreurVocal()
{
    _minuterie->stop();
    // Sans attendre et sans rien montrer : la vue s'en va.
    if (_enregistreur && _debut)
        _enregistreur->annuler();
    // Released while the widget's other members are still alive, rather than later in the reverse
    // order of their declaration.
    _enregistreur.reset();
}

// Whole seconds, rounded down: 61 900 ms is shown as the duration of 61 seconds.
QString EnregistreurVocal::texteEnCours(qint64 ecouleMs)
{
    return QStringLiteral("Enregistrement… ") + Format::duree(ecouleMs / 1000);
}

// The start button and the panel replace each other according to _debut. _occupe only disables the
// button, so it stays visible but inert while permission is being asked.
void EnregistreurVocal::_actualiser()
{
    const bool enCours = _debut.has_value();
    _demarrer->setVisible(!enCours);
    _demarrer->setEnabled(!_occupe);
    _panneau->setVisible(enCours);
    _texte->setText(texteEnCours(_ecoule));
}

void EnregistreurVocal::tic()
{
    // Outside a recording there is no start to measure from, and the last elapsed time is left as
    // it is.
    if (!_debut)
        return;
    _ecoule = _horloge() - *_debut;
    _actualiser();
    // The limit is noticed at a beat, so up to about 250 ms late: with beats at 299 900 and 300
    // 150 ms, the second one stops the recording.
    if (_ecoule >= dureeMaxSecondes * 1000)
        _terminer(this);
}

// Asks for permission, picks the encoder, then starts. _occupe blocks a second press during these
// waits, and _debut is set only once demarrer has completed, so enregistre() stays false until
// then.
QCoro::Task<> EnregistreurVocal::_demarrerEnregistrement(QPointer<EnregistreurVocal> vue)
{
    if (!vue || vue->_occupe || vue->_debut)
        co_return;
    vue->_occupe = true;
    vue->_actualiser();
    const qint64 demande = vue->_horloge();
    try {
        // Created at the first recording and kept for the following ones.
        if (!vue->_enregistreur) {
            if (!vue->_services.audio)
                throw plateforme::ErreurAudio(QStringLiteral("pas d'audio"));
            vue->_enregistreur = vue->_services.audio->creerEnregistreur();
        }
        const bool autorise = co_await vue->_enregistreur->autorisation();
        if (!vue)
            co_return;
        // A refusal is not an exception: it shows its message and goes on to the common end, which
        // frees the button.
        if (!autorise) {
            afficherMessage(vue, texteMicroRefuse, true);
        } else {
            const bool aacLc = co_await vue->_enregistreur->encodeurDisponible(plateforme::Encodeur::aacLc);
            if (!vue)
                co_return;
            // Le dossier temporaire du processus, à lui seul : pas un nom prévisible du /tmp partagé.
            const QString dossier = vue->_services.lanceur ? vue->_services.lanceur->dossierTemporaire() : QString();
            if (dossier.isEmpty())
                throw plateforme::ErreurAudio(QStringLiteral("pas de dossier temporaire"));
            // The name carries the time of the press, so a request at 1700000000000 gives
            // instructions_pose_1700000000000.m4a with AAC-LC. The extension and the encoder below
            // come from the same flag and must stay in step.
            const QString chemin = dossier + QStringLiteral("/instructions_pose_") + QString::number(demande)
                                   + (aacLc ? QStringLiteral(".m4a") : QStringLiteral(".wav"));
            plateforme::ReglagesEnregistrement reglages;
            reglages.encodeur = aacLc ? plateforme::Encodeur::aacLc : plateforme::Encodeur::wav;
            co_await vue->_enregistreur->demarrer(chemin, reglages);
            if (!vue)
                co_return;
            // The clock is read again so that the wait for permission does not count: pressed at 1
            // 000 ms and started at 6 000 ms, the recording is timed from 6 000.
            vue->_debut = vue->_horloge();
            vue->_ecoule = 0;
            vue->_minuterie->start();
        }
    } catch (...) {
        qCWarning(lcVocal) << "démarrage impossible";
        if (vue)
            afficherMessage(vue, texteMicroIndisponible, true);
    }
    // Success, refusal and failure all come through here while the widget lives; without it the
    // start button would stay disabled.
    if (vue) {
        vue->_occupe = false;
        vue->_actualiser();
    }
}

QCoro::Task<> EnregistreurVocal::_terminer(QPointer<EnregistreurVocal> vue)
{
    co_await _arreter(std::move(vue), true);
}

// Ends the recording in progress, keeping it or not. With garder false nothing reaches the caller;
// with garder true the file is read, deleted and passed to _recu.
QCoro::Task<> EnregistreurVocal::_arreter(QPointer<EnregistreurVocal> vue, bool garder)
{
    if (!vue)
        co_return;
    // Le début est effacé avant toute attente : un second arrêt (« Terminer » au moment où
    // la limite tombe) ne trouve plus rien à faire.
    vue->_minuterie->stop();
    const std::optional<qint64> debut = std::exchange(vue->_debut, std::nullopt);
    vue->_actualiser();
    // The start was taken out above, so a second call stops here and cannot deliver the same
    // recording twice.
    if (!debut || !vue->_enregistreur)
        co_return;
    if (!garder) {
        vue->_enregistreur->annuler();
        co_return;
    }
    try {
        const std::optional<QString> chemin = co_await vue->_enregistreur->arreter();
        // No path from the recorder ends the stop silently: neither _recu nor an error message
        // follows.
        if (!vue || !chemin)
            co_return;
        QFile fichier(*chemin);
        const QByteArray octets = fichier.open(QIODevice::ReadOnly) ? fichier.readAll() : QByteArray();
        fichier.close();
        // Le fichier n'a plus d'usage une fois lu ; un échec de suppression ne change rien.
        QFile::remove(*chemin);
        // A file that cannot be opened and an empty one both give no bytes. The test comes after
        // the removal, so even an empty file is not left behind.
        if (octets.isEmpty())
            throw plateforme::ErreurAudio(QStringLiteral("fichier vide"));
        // Rounded down, then brought into the range promised by VocalEnregistre: 400 ms gives 0,
        // raised to 1, and 301 200 ms gives 301, lowered to 300.
        const qint64 duree = std::clamp((vue->_horloge() - *debut) / 1000, qint64(1), dureeMaxSecondes);
        // Only the part after the last slash is kept, so the caller does not see the temporary
        // folder.
        const VocalEnregistre enregistrement{octets, chemin->mid(chemin->lastIndexOf(u'/') + 1), duree};
        // Called inside the try: an exception from the caller's function also ends in the message
        // below, and that function may have destroyed the widget, hence the new test of vue there.
        if (vue->_recu)
            vue->_recu(enregistrement);
    } catch (...) {
        qCWarning(lcVocal) << "enregistrement perdu";
        if (vue)
            afficherMessage(vue, texteNonEnregistre, true);
    }
}

// ---------------------------------------------------------------------------
// Lecteur

LecteurVocal::LecteurVocal(Services services, std::optional<QString> lien, std::optional<QByteArray> octets,
                           QString nomFichier, std::optional<qint64> dureeSecondes, QWidget *parent)
    : QWidget(parent), _services(services), _lien(std::move(lien)), _octets(std::move(octets)),
      _nomFichier(std::move(nomFichier)), _duree(dureeSecondes), _bouton(new QToolButton),
      _anneau(new Anneau(couleurs::primaire, 20, 2.5)), _jauge(new Jauge(0, 4, couleurs::accent)), _temps(new QLabel)
{
    setObjectName(QStringLiteral("lecteurVocal"));
    // A QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#lecteurVocal { background: %1; }").arg(couleurs::fondClair.name()));
    auto *ligne = new QHBoxLayout(this);
    ligne->setContentsMargins(8, 8, 14, 8);
    ligne->setSpacing(10);

    auto *zone = new QWidget;
    // The fixed size keeps the row from moving when the ring takes the button's place.
    zone->setFixedSize(48, 48);
    auto *centre = new QHBoxLayout(zone);
    centre->setContentsMargins(0, 0, 0, 0);
    _bouton->setAutoRaise(true);
    _bouton->setIconSize(QSize(36, 36));
    _bouton->setFixedSize(48, 48);
    centre->addWidget(_bouton, 0, Qt::AlignCenter);
    centre->addWidget(_anneau, 0, Qt::AlignCenter);
    ligne->addWidget(zone);

    auto *milieu = new QVBoxLayout;
    milieu->setSpacing(6);
    auto *titre = new QLabel(QStringLiteral("Message vocal"));
    titre->setFont(policeOrvane(15, QFont::Medium));
    teinter(titre, couleurs::primaire);
    milieu->addWidget(titre);
    milieu->addWidget(_jauge);
    ligne->addLayout(milieu, 1);

    _temps->setFont(policeOrvane(14, QFont::Medium));
    teinter(_temps, couleurs::primaire);
    ligne->addWidget(_temps);

    connect(_bouton, &QToolButton::clicked, this, [this] { _basculer(this); });
    _actualiser();
}

// Defined here because the header only declares plateforme::Lecteur, and unique_ptr needs the
// complete type to delete it.
LecteurVocal::~LecteurVocal() = default;

LecteurVocal *LecteurVocal::message(Services services, const modeles::MessageVocal &message, QWidget *parent)
{
    return new LecteurVocal(services, message.url, std::nullopt, message.nom_fichier, message.duree, parent);
}

// The link and the reader are left alone, so playback goes on. The new duration shows only while
// the reader has not reported its own.
void LecteurVocal::maj(const modeles::MessageVocal &message)
{
    _nomFichier = message.nom_fichier;
    _duree = message.duree;
    _actualiser();
}

// Playing at 5 000 ms out of 65 000 shows both times, 5 and 65 seconds; stopped at 0 it shows the
// length alone, or nothing when the length is unknown.
QString LecteurVocal::texteTemps(bool lecture, qint64 positionMs, std::optional<qint64> longueurMs)
{
    const std::optional<QString> longueur =
        longueurMs ? std::optional(Format::duree(*longueurMs / 1000)) : std::nullopt;
    if (lecture || positionMs > 0)
        return Format::duree(positionMs / 1000) + (longueur ? QStringLiteral(" / ") + *longueur : QString());
    return longueur.value_or(QString());
}

double LecteurVocal::fraction(qint64 positionMs, std::optional<qint64> longueurMs)
{
    // An unknown or zero length leaves the gauge empty and avoids a division by zero. Otherwise 3
    // 000 out of 12 000 gives 0.25, and a position past the end is held at 1.
    if (!longueurMs || *longueurMs <= 0)
        return 0;
    return std::clamp(double(positionMs) / double(*longueurMs), 0.0, 1.0);
}

// The length reported by the reader wins over the one given with the message, which is in seconds
// and converted here.
std::optional<qint64> LecteurVocal::_longueurMs() const
{
    if (_longueurSignalee)
        return _longueurSignalee;
    if (_duree)
        return *_duree * 1000;
    return std::nullopt;
}

void LecteurVocal::_actualiser()
{
    _anneau->setVisible(_preparation);
    _bouton->setVisible(!_preparation);
    _bouton->setIcon(iconeOrvane(_lecture ? QStringLiteral("pause") : QStringLiteral("play_arrow"), couleurs::primaire));
    _bouton->setToolTip(_lecture ? QStringLiteral("Pause") : QStringLiteral("Écouter le message vocal"));
    _bouton->setAccessibleName(_bouton->toolTip());
    _jauge->definirFraction(fraction(_position, _longueurMs()));
    _temps->setText(texteTemps(_lecture, _position, _longueurMs()));
}

// One button for play and pause. _lecture is not written here: it follows the reader's etatChange
// signal, so the icon shows the state reported and not the one requested.
QCoro::Task<> LecteurVocal::_basculer(QPointer<LecteurVocal> vue)
{
    if (!vue || vue->_preparation)
        co_return;
    if (vue->_lecture) {
        if (vue->_lecteur)
            vue->_lecteur->mettreEnPause();
        co_return;
    }
    vue->_preparation = true;
    vue->_actualiser();
    try {
        // Stored only after a complete preparation: a failed one leaves _lecteur null, and the
        // next press prepares everything again.
        if (!vue->_lecteur) {
            std::unique_ptr<plateforme::Lecteur> lecteur = co_await _preparer(vue);
            if (!vue)
                co_return;
            vue->_lecteur = std::move(lecteur);
        }
        vue->_lecteur->reprendre();
    } catch (...) {
        qCWarning(lcVocal) << "lecture impossible";
        if (vue)
            afficherMessage(vue, texteLectureImpossible, true);
    }
    if (vue) {
        vue->_preparation = false;
        vue->_actualiser();
    }
}

QCoro::Task<std::unique_ptr<plateforme::Lecteur>> LecteurVocal::_preparer(QPointer<LecteurVocal> vue)
{
    // Copied before the first wait, so that the steps after it need nothing more from the widget
    // for the services or the name.
    const Services services = vue->_services;
    const QString nom = vue->_nomFichier;
    QByteArray octets;
    if (vue->_octets) {
        octets = *vue->_octets;
    } else {
        const QString lien = vue->_lien.value_or(QString());
        octets = co_await services.orvane->fichier(lien);
        // The task has to return a reader, so it leaves by an exception; _basculer catches it and
        // shows nothing, the widget being gone.
        if (!vue)
            throw plateforme::ErreurAudio(QStringLiteral("lecteur retiré"));
    }
    if (!services.audio || !services.lanceur)
        throw plateforme::ErreurAudio(QStringLiteral("pas d'audio"));

    std::unique_ptr<plateforme::Lecteur> lecteur = services.audio->creerLecteur();
    // Les quatre abonnements ont la vue pour contexte : ils cessent avec elle.
    LecteurVocal *cible = vue;
    // Connected before definirSource, so that a length or state signalled while the source loads
    // is not missed.
    connect(lecteur.get(), &plateforme::Lecteur::etatChange, cible, [cible](plateforme::EtatLecture etat) {
        cible->_lecture = etat == plateforme::EtatLecture::lecture;
        cible->_actualiser();
    });
    connect(lecteur.get(), &plateforme::Lecteur::positionChange, cible, [cible](qint64 position) {
        cible->_position = position;
        cible->_actualiser();
    });
    // Une durée nulle veut dire « pas encore connue » : la durée donnée reste alors.
    connect(lecteur.get(), &plateforme::Lecteur::dureeChange, cible, [cible](qint64 duree) {
        cible->_longueurSignalee = duree > 0 ? std::optional(duree) : std::nullopt;
        cible->_actualiser();
    });
    // Back to zero at the end, so that once playback is reported stopped the label shows the full
    // length again.
    connect(lecteur.get(), &plateforme::Lecteur::termine, cible, [cible] {
        cible->_position = 0;
        cible->_actualiser();
    });

    // The reader takes a path and a type, so even bytes already in memory go through a temporary
    // file. From here on only locals are used; if the widget goes, _basculer drops the returned
    // reader.
    const QString chemin = co_await fichiers::_temporaire(*services.lanceur, octets, nom);
    const QString type = typeMime(nom);
    co_await lecteur->definirSource(chemin, type);
    co_return lecteur;
}
