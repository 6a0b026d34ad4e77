#pragma once
// Le micro et le haut-parleur du système, pour les messages vocaux : un enregistreur qui
// écrit dans un fichier et un lecteur de fichier local qui dit son état, sa position et sa
// durée. Les écrans ne touchent jamais Qt Multimedia eux-mêmes.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace plateforme {

enum class Encodeur {
    aacLc, // AAC-LC dans un conteneur MPEG-4 (« .m4a »)
    wav,   // PCM dans un fichier WAV
};

// Comment enregistrer. Le gain automatique, l'annulation d'écho et la réduction de bruit
// restent coupés : la voix est gardée telle que le micro la donne.
struct ReglagesEnregistrement {
    Encodeur encodeur = Encodeur::aacLc;
    int debit = 64000;      // bit/s
    int frequence = 44100;  // Hz
    int canaux = 1;
    bool gainAutomatique = false;
    bool annulationEcho = false;
    bool reductionBruit = false;

    bool operator==(const ReglagesEnregistrement &) const = default;
};

// Le micro ou le haut-parleur a refusé de faire ce qu'on lui demandait.
class ErreurAudio : public std::exception
{
public:
    explicit ErreurAudio(QString message) : _message(std::move(message)), _utf8(_message.toUtf8()) {}

    const QString &message() const noexcept { return _message; }
    const char *what() const noexcept override { return _utf8.constData(); }

private:
    QString _message;
    QByteArray _utf8;
};

// Un enregistrement à la fois. Le détruire libère le micro et annule l'enregistrement en cours.
class Enregistreur : public QObject
{
    Q_OBJECT

public:
    // Le micro peut-il servir ? La permission est demandée quand l'utilisateur n'a pas
    // encore décidé.
    virtual QCoro::Task<bool> autorisation() = 0;
    // Le système sait-il encoder ainsi ?
    virtual QCoro::Task<bool> encodeurDisponible(Encodeur encodeur) = 0;
    // Commence à enregistrer dans ce fichier ; lève ErreurAudio quand le micro manque ou
    // refuse de démarrer.
    virtual QCoro::Task<> demarrer(QString chemin, ReglagesEnregistrement reglages) = 0;
    // Termine l'enregistrement et rend le chemin du fichier écrit ; aucun quand rien
    // n'était enregistré. Lève ErreurAudio quand le fichier n'a pas pu être terminé.
    virtual QCoro::Task<std::optional<QString>> arreter() = 0;
    // Arrête sans rien garder.
    virtual void annuler() = 0;
};

enum class EtatLecture { arret, lecture, pause };

// La lecture d'un fichier local. À la fin, le lecteur s'arrête en gardant sa source : la
// reprise suivante repart du début. Le détruire le libère.
class Lecteur : public QObject
{
    Q_OBJECT

public:
    // Prépare la lecture du fichier ; lève ErreurAudio quand il ne peut pas être lu.
    virtual QCoro::Task<> definirSource(QString chemin, QString typeMime) = 0;
    // Joue, depuis la position de la pause, ou depuis le début après une fin.
    virtual void reprendre() = 0;
    virtual void mettreEnPause() = 0;

Q_SIGNALS:
    void etatChange(plateforme::EtatLecture etat);
    void positionChange(qint64 millisecondes);
    void dureeChange(qint64 millisecondes);
    // La lecture est allée jusqu'au bout.
    void termine();
};

class Audio
{
public:
    virtual ~Audio() = default;

    // Lèvent ErreurAudio quand le système n'a pas de quoi enregistrer ou jouer.
    virtual std::unique_ptr<Enregistreur> creerEnregistreur() = 0;
    virtual std::unique_ptr<Lecteur> creerLecteur() = 0;
};

// Ce que le système offre pour le son, demandé à chaque création : un micro branché ou un
// haut-parleur retiré en cours de route compte à la création suivante.
struct PeripheriquesAudio {
    // Un micro, et de quoi encoder ce qu'il capte.
    std::function<bool()> entree;
    // Une sortie audio, et de quoi décoder un fichier.
    std::function<bool()> sortie;

    // Ce que disent Qt Multimedia et son moteur.
    static PeripheriquesAudio systeme();
};

// Le micro et le haut-parleur réels, par Qt Multimedia. Sans périphérique, ou sans les
// greffons du moteur, aucun objet de Qt Multimedia n'est construit : certains moteurs
// plantent dès la construction d'un lecteur quand il leur manque leurs éléments.
class AudioQt final : public Audio
{
public:
    explicit AudioQt(PeripheriquesAudio peripheriques = PeripheriquesAudio::systeme());

    std::unique_ptr<Enregistreur> creerEnregistreur() override;
    std::unique_ptr<Lecteur> creerLecteur() override;

private:
    PeripheriquesAudio _peripheriques;
};

} // namespace plateforme
