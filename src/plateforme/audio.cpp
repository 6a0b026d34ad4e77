/*
 * Records and plays sound through Qt Multimedia, behind the Enregistreur and Lecteur interfaces.
 * AudioQt first asks its probes whether a usable device exists, then builds the recorder or the
 * player. Starting, stopping and loading are asynchronous in Qt, so each follows the same path:
 * connect the signals to an Issue, launch the operation, suspend in attendreSysteme, check that
 * the object still exists, disconnect, and turn a non-empty reason into an ErreurAudio.
 */
#include "plateforme/audio.h"

#include "outils/issue.h"

#include <QAudioDevice>
#include <QAudioInput>
#include <QAudioOutput>
#include <QFile>
#include <QLoggingCategory>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaPlayer>
#include <QMediaRecorder>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <chrono>

Q_LOGGING_CATEGORY(lcAudio, "orvane.audio")

namespace plateforme {

namespace {

using namespace std::chrono_literals;

// Un système qui ne répond pas ne bloque pas l'écran pour toujours.
constexpr auto delaiSysteme = 10s;

// Attend la première conclusion de `issue` : un texte vide pour la réussite, la raison
// d'un échec sinon ; un échec aussi au bout du délai ou quand `garde` disparaît.
QCoro::Task<QString> attendreSysteme(QObject *garde, Issue issue)
{
    // With garde as context, the timer's lambda is dropped if garde dies first. The timer is not
    // cancelled by an early answer: it then concludes an issue that is already settled.
    QTimer::singleShot(delaiSysteme, garde, [issue] {
        issue.conclure(QStringLiteral("le système ne répond pas"));
    });
    // Wakes a coroutine whose object is being destroyed, which would otherwise stay suspended. The
    // lambda holds only its own copy of the issue and touches nothing in the dying object.
    QObject::connect(garde, &QObject::destroyed, [issue] { issue.conclure(QStringLiteral("libéré")); });
    co_return (co_await issue).toString();
}

// Pairs each codec with its container: AAC goes into MPEG-4, and every other value falls back to
// WAV. The availability check and the recording both use it, so what is tested is what is
// recorded.
QMediaFormat formatDe(Encodeur encodeur)
{
    if (encodeur == Encodeur::aacLc) {
        QMediaFormat format(QMediaFormat::MPEG4);
        format.setAudioCodec(QMediaFormat::AudioCodec::AAC);
        return format;
    }
    QMediaFormat format(QMediaFormat::Wave);
    format.setAudioCodec(QMediaFormat::AudioCodec::Wave);
    return format;
}

// Handles one recording at a time. The recorder's own state is the reference for whether one is
// running; _annule only adds what must happen to the file once it stops.
class EnregistreurQt final : public Enregistreur
{
public:
    EnregistreurQt()
    {
        _session.setRecorder(&_enregistreur);
        // Un enregistrement annulé ne laisse pas son fichier derrière lui.
        connect(&_enregistreur, &QMediaRecorder::recorderStateChanged, this, [this](QMediaRecorder::RecorderState etat) {
            // A normal stop through arreter() also passes here, but with _annule false, so its
            // file is kept.
            if (etat == QMediaRecorder::StoppedState && _annule) {
                _annule = false;
                _supprimerFichier();
            }
        });
    }

    ~EnregistreurQt() override
    {
        // Deletes the file directly instead of going through _annule: the state handler may not
        // get to run once the object is being destroyed.
        if (_enregistreur.recorderState() != QMediaRecorder::StoppedState) {
            _enregistreur.stop();
            _supprimerFichier();
        }
    }

    QCoro::Task<bool> autorisation() override
    {
        // Qt 6.4 n'a pas de demande de permission : sur le bureau, le système ne la pose
        // pas ; un micro absent se voit au démarrage.
        co_return true;
    }

    QCoro::Task<bool> encodeurDisponible(Encodeur encodeur) override
    {
        // Asks the backend about container and codec together, for encoding; being able to decode
        // the format is not enough.
        co_return formatDe(encodeur).isSupported(QMediaFormat::Encode);
    }

    // Returns once the recorder has really entered RecordingState, and throws ErreurAudio
    // otherwise. Both checks come before any setting is changed, so a refused call leaves a
    // running recording untouched.
    QCoro::Task<> demarrer(QString chemin, ReglagesEnregistrement reglages) override
    {
        const QAudioDevice micro = QMediaDevices::defaultAudioInput();
        if (micro.isNull())
            throw ErreurAudio(QStringLiteral("aucun micro"));
        if (_enregistreur.recorderState() != QMediaRecorder::StoppedState)
            throw ErreurAudio(QStringLiteral("un enregistrement est déjà en cours"));

        // Qt ne règle ni gain automatique, ni annulation d'écho, ni réduction de bruit :
        // l'entrée donne la voix telle quelle, comme le veulent les réglages.
        _entree = std::make_unique<QAudioInput>(micro);
        // The session does not take ownership of the input; _entree has to keep it alive while
        // recording.
        _session.setAudioInput(_entree.get());
        _enregistreur.setMediaFormat(formatDe(reglages.encodeur));
        // Constant bit rate makes the encoder follow the rate set just below rather than a quality
        // level.
        _enregistreur.setEncodingMode(QMediaRecorder::ConstantBitRateEncoding);
        _enregistreur.setAudioBitRate(reglages.debit);
        _enregistreur.setAudioSampleRate(reglages.frequence);
        _enregistreur.setAudioChannelCount(reglages.canaux);
        _enregistreur.setOutputLocation(QUrl::fromLocalFile(chemin));
        _chemin = chemin;
        // A cancellation flag left from before would make the next stop delete this new file.
        _annule = false;

        Issue issue;
        // Connected before record(), because a signal emitted during that call would otherwise be
        // missed and the wait would run to its full delay.
        const auto lancement = connect(&_enregistreur, &QMediaRecorder::recorderStateChanged, this,
                                       [issue](QMediaRecorder::RecorderState etat) {
                                           if (etat == QMediaRecorder::RecordingState)
                                               issue.conclure(QString());
                                       });
        const auto panne = connect(&_enregistreur, &QMediaRecorder::errorOccurred, this,
                                   [issue](QMediaRecorder::Error, const QString &raison) {
                                       issue.conclure(raison.isEmpty() ? QStringLiteral("erreur") : raison);
                                   });
        // The recorder can be destroyed during the wait. moi is then null, and no member may be
        // touched after the co_await until it has been checked.
        QPointer<EnregistreurQt> moi(this);
        _enregistreur.record();
        const QString raison = co_await attendreSysteme(this, issue);
        if (!moi)
            throw ErreurAudio(QStringLiteral("enregistreur libéré"));
        // These connections serve this call only; left in place, they would pile up with each
        // recording.
        disconnect(lancement);
        disconnect(panne);
        if (!raison.isEmpty()) {
            qCWarning(lcAudio) << "enregistrement impossible :" << raison;
            // After a timeout or an error the recorder may still be active: cancelling stops it
            // and has the partial file removed. If it is already stopped, there is nothing to
            // cancel.
            if (_enregistreur.recorderState() != QMediaRecorder::StoppedState)
                annuler();
            throw ErreurAudio(raison);
        }
    }

    // Gives no path when nothing is being recorded. Otherwise it waits for StoppedState before
    // returning the path, since stop() may return before the file is complete.
    QCoro::Task<std::optional<QString>> arreter() override
    {
        if (_enregistreur.recorderState() == QMediaRecorder::StoppedState)
            co_return std::nullopt;

        Issue issue;
        // As in demarrer, the connections come before the call that triggers the signals.
        const auto fin = connect(&_enregistreur, &QMediaRecorder::recorderStateChanged, this,
                                 [issue](QMediaRecorder::RecorderState etat) {
                                     if (etat == QMediaRecorder::StoppedState)
                                         issue.conclure(QString());
                                 });
        const auto panne = connect(&_enregistreur, &QMediaRecorder::errorOccurred, this,
                                   [issue](QMediaRecorder::Error, const QString &raison) {
                                       issue.conclure(raison.isEmpty() ? QStringLiteral("erreur") : raison);
                                   });
        QPointer<EnregistreurQt> moi(this);
        _enregistreur.stop();
        const QString raison = co_await attendreSysteme(this, issue);
        if (!moi)
            throw ErreurAudio(QStringLiteral("enregistreur libéré"));
        disconnect(fin);
        disconnect(panne);
        if (!raison.isEmpty())
            throw ErreurAudio(raison);
        co_return _fichierEcrit();
    }

    // Returns without waiting for the stop; the handler set up in the constructor deletes the file
    // when StoppedState arrives.
    void annuler() override
    {
        if (_enregistreur.recorderState() == QMediaRecorder::StoppedState)
            return;
        // Set before stop(), so that the handler sees it even if the state changes during the
        // call.
        _annule = true;
        _enregistreur.stop();
    }

private:
    // Le système peut corriger l'extension demandée : son chemin fait foi.
    QString _fichierEcrit() const
    {
        // Falls back to the requested path when the recorder reports no location.
        const QString reel = _enregistreur.actualLocation().toLocalFile();
        return reel.isEmpty() ? _chemin : reel;
    }

    void _supprimerFichier() const
    {
        const QString chemin = _fichierEcrit();
        if (!chemin.isEmpty())
            QFile::remove(chemin);
    }

    QMediaCaptureSession _session;
    QMediaRecorder _enregistreur;
    std::unique_ptr<QAudioInput> _entree;
    QString _chemin;
    bool _annule = false;
};

// Translates QMediaPlayer's signals into those of Lecteur, and makes loading a source awaitable.
class LecteurQt final : public Lecteur
{
public:
    LecteurQt()
    {
        // In Qt 6 a player without an audio output plays silently.
        _lecteur.setAudioOutput(&_sortie);
        connect(&_lecteur, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState etat) {
            switch (etat) {
            case QMediaPlayer::PlayingState:
                Q_EMIT etatChange(EtatLecture::lecture);
                break;
            case QMediaPlayer::PausedState:
                Q_EMIT etatChange(EtatLecture::pause);
                break;
            case QMediaPlayer::StoppedState:
                Q_EMIT etatChange(EtatLecture::arret);
                break;
            }
        });
        connect(&_lecteur, &QMediaPlayer::positionChanged, this, &Lecteur::positionChange);
        connect(&_lecteur, &QMediaPlayer::durationChanged, this, &Lecteur::dureeChange);
        // Qt s'arrête à la fin en gardant sa source : play() repart alors du début.
        connect(&_lecteur, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus statut) {
            if (statut == QMediaPlayer::EndOfMedia)
                Q_EMIT termine();
        });
    }

    // Returns when the file is ready to play, and throws ErreurAudio if it is not. It does not
    // start playback; reprendre() does.
    QCoro::Task<> definirSource(QString chemin, QString typeMime) override
    {
        // Qt reconnaît le format au contenu du fichier ; le type ne sert qu'au journal.
        Issue issue;
        const auto pret = connect(&_lecteur, &QMediaPlayer::mediaStatusChanged, this,
                                  [issue](QMediaPlayer::MediaStatus statut) {
                                      // Either status means playback can start. Intermediate ones
                                      // such as LoadingMedia conclude nothing, so the wait goes
                                      // on.
                                      if (statut == QMediaPlayer::LoadedMedia || statut == QMediaPlayer::BufferedMedia)
                                          issue.conclure(QString());
                                      else if (statut == QMediaPlayer::InvalidMedia)
                                          issue.conclure(QStringLiteral("fichier illisible"));
                                  });
        const auto panne = connect(&_lecteur, &QMediaPlayer::errorOccurred, this,
                                   [issue](QMediaPlayer::Error, const QString &raison) {
                                       issue.conclure(raison.isEmpty() ? QStringLiteral("erreur") : raison);
                                   });
        // Same rule as in the recorder: check moi before using any member after the wait.
        QPointer<LecteurQt> moi(this);
        _lecteur.setSource(QUrl::fromLocalFile(chemin));
        const QString raison = co_await attendreSysteme(this, issue);
        if (!moi)
            throw ErreurAudio(QStringLiteral("lecteur libéré"));
        disconnect(pret);
        disconnect(panne);
        if (!raison.isEmpty()) {
            qCWarning(lcAudio) << "lecture impossible (" << typeMime << ") :" << raison;
            throw ErreurAudio(raison);
        }
    }

    void reprendre() override { _lecteur.play(); }
    void mettreEnPause() override { _lecteur.pause(); }

private:
    // Declared before _lecteur, so destroyed after it: the player keeps a plain pointer to this
    // output.
    QAudioOutput _sortie;
    QMediaPlayer _lecteur;
};

} // namespace

// Supplies functions rather than results, so devices are queried at each call and a microphone
// plugged in later is noticed.
PeripheriquesAudio PeripheriquesAudio::systeme()
{
    // Sans ses greffons de base, le moteur ne connaît aucun format : c'est ce qui se voit
    // avant de construire quoi que ce soit.
    return {
        [] {
            return !QMediaDevices::audioInputs().isEmpty()
                   && !QMediaFormat().supportedFileFormats(QMediaFormat::Encode).isEmpty();
        },
        [] {
            // Playback needs both an output device and at least one codec the backend can decode.
            return !QMediaDevices::audioOutputs().isEmpty()
                   && !QMediaFormat().supportedAudioCodecs(QMediaFormat::Decode).isEmpty();
        },
    };
}

// The probes are passed in, so the answer about devices can be replaced without changing this
// class.
AudioQt::AudioQt(PeripheriquesAudio peripheriques) : _peripheriques(std::move(peripheriques)) {}

std::unique_ptr<Enregistreur> AudioQt::creerEnregistreur()
{
    // A probe that is not set counts as no microphone, and is tested first so that it is not
    // called. The exception leaves before any Qt recorder is built.
    if (!_peripheriques.entree || !_peripheriques.entree()) {
        qCWarning(lcAudio) << "aucun micro utilisable";
        throw ErreurAudio(QStringLiteral("aucun micro"));
    }
    return std::make_unique<EnregistreurQt>();
}

std::unique_ptr<Lecteur> AudioQt::creerLecteur()
{
    // Same order for playback: probe set, then device present, then construction.
    if (!_peripheriques.sortie || !_peripheriques.sortie()) {
        qCWarning(lcAudio) << "aucune sortie audio utilisable";
        throw ErreurAudio(QStringLiteral("aucune sortie audio"));
    }
    return std::make_unique<LecteurQt>();
}

} // namespace plateforme
