/*
 * Simulates recording and playback without a device, with an AudioFactice as the shared state. The
 * recorder reads its answers and failures there and logs calls in it; the player keeps what it
 * receives in its own fields. A recording goes through demarrer, then arreter, which writes the
 * file, or annuler, which drops it.
 */
#include "support/audio_factice.h"

#include <QFile>

EnregistreurFactice::~EnregistreurFactice()
{
    ++_audio.enregistreursLiberes;
}

QCoro::Task<bool> EnregistreurFactice::autorisation()
{
    co_return _audio.micro;
}

QCoro::Task<bool> EnregistreurFactice::encodeurDisponible(plateforme::Encodeur encodeur)
{
    co_return encodeur == plateforme::Encodeur::wav || _audio.aacLc;
}

QCoro::Task<> EnregistreurFactice::demarrer(QString chemin, plateforme::ReglagesEnregistrement reglages)
{
    // Logged before the simulated failure, so a refused start still appears in the list while
    // _enCours stays unchanged.
    _audio.demarrages.append({chemin, reglages});
    if (_audio.panneDemarrage)
        throw plateforme::ErreurAudio(QStringLiteral("micro absent"));
    _chemin = chemin;
    _enCours = true;
    co_return;
}

QCoro::Task<std::optional<QString>> EnregistreurFactice::arreter()
{
    ++_audio.arrets;
    if (!_enCours)
        co_return std::nullopt;
    // Cleared before the failures below: a second stop after a failed one yields nullopt instead
    // of failing again.
    _enCours = false;
    if (_audio.panneArret)
        throw plateforme::ErreurAudio(QStringLiteral("fichier non terminé"));
    if (_audio.arretSansFichier)
        co_return std::nullopt;
    QFile fichier(_chemin);
    if (!fichier.open(QIODevice::WriteOnly) || fichier.write(_audio.son) != _audio.son.size())
        throw plateforme::ErreurAudio(QStringLiteral("écriture impossible"));
    co_return _chemin;
}

void EnregistreurFactice::annuler()
{
    ++_audio.annulations;
    _enCours = false;
}

LecteurFactice::~LecteurFactice()
{
    ++_audio.lecteursLiberes;
}

QCoro::Task<> LecteurFactice::definirSource(QString chemin, QString type)
{
    if (_audio.panneSource)
        throw plateforme::ErreurAudio(QStringLiteral("fichier illisible"));
    source = chemin;
    typeMime = type;
    QFile fichier(chemin);
    // Read at once, so the test can still check the bytes after the file is deleted.
    if (fichier.open(QIODevice::ReadOnly))
        octetsSource = fichier.readAll();
    co_return;
}

void LecteurFactice::reprendre()
{
    ++reprises;
}

void LecteurFactice::mettreEnPause()
{
    ++pauses;
}

std::unique_ptr<plateforme::Enregistreur> AudioFactice::creerEnregistreur()
{
    ++enregistreursCrees;
    auto cree = std::make_unique<EnregistreurFactice>(*this);
    // The QPointer doesn't own the recorder; it turns null when the caller destroys it.
    enregistreur = cree.get();
    return cree;
}

std::unique_ptr<plateforme::Lecteur> AudioFactice::creerLecteur()
{
    ++lecteursCrees;
    auto cree = std::make_unique<LecteurFactice>(*this);
    lecteur = cree.get();
    return cree;
}
