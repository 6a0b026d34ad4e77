#pragma once
// Les messages vocaux des consignes de pose : l'enregistreur, qui rend à son appelant
// chaque enregistrement terminé, et le lecteur d'un message gardé par le serveur ou encore
// en mémoire. Ni l'un ni l'autre ne parle du travail au serveur.

#include "api/modeles/travail.h"
#include "services.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class Anneau;
class Jauge;
class QFrame;
class QLabel;
class QPushButton;
class QTimer;
class QToolButton;

namespace plateforme {
class Enregistreur;
class Lecteur;
enum class EtatLecture;
}

// Un enregistrement terminé, à son appelant désormais.
struct VocalEnregistre {
    QByteArray octets;  // tout le fichier, jamais vide
    QString nomFichier; // « instructions_pose_<ms>.m4a » ou « .wav »
    qint64 duree = 1;   // secondes entières, de 1 à 300
};

class EnregistreurVocal : public QWidget
{
    Q_OBJECT

public:
    static constexpr int intervalleMs = 250;
    static constexpr qint64 dureeMaxSecondes = 300;
    // L'heure en millisecondes depuis l'époque ; remplaçable par les tests.
    using Horloge = std::function<qint64()>;

    EnregistreurVocal(Services services, std::function<void(const VocalEnregistre &)> recu, QString libelle,
                      QWidget *parent = nullptr);
    // Un enregistrement en cours est annulé, sans rien rendre, et le micro libéré.
    ~EnregistreurVocal() override;

    void definirHorloge(Horloge horloge) { _horloge = std::move(horloge); }

    bool enregistre() const { return _debut.has_value(); }
    bool occupe() const { return _occupe; }
    // Le temps enregistré au dernier battement, en millisecondes.
    qint64 ecoule() const { return _ecoule; }

    QPushButton *boutonEnregistrer() const { return _demarrer; }
    QFrame *panneau() const { return _panneau; }
    QLabel *texteEnregistrement() const { return _texte; }
    QPushButton *boutonAnnuler() const { return _annuler; }
    QPushButton *boutonTerminer() const { return _terminerBouton; }
    QTimer *minuterie() const { return _minuterie; }

    // Un battement de la minuterie : le temps affiché, et l'arrêt à cinq minutes.
    void tic();

    static QString texteEnCours(qint64 ecouleMs);

private:
    void _actualiser();
    static QCoro::Task<> _demarrerEnregistrement(QPointer<EnregistreurVocal> vue);
    static QCoro::Task<> _terminer(QPointer<EnregistreurVocal> vue);
    static QCoro::Task<> _arreter(QPointer<EnregistreurVocal> vue, bool garder);

    Services _services;
    std::function<void(const VocalEnregistre &)> _recu;
    Horloge _horloge;
    std::unique_ptr<plateforme::Enregistreur> _enregistreur;
    QTimer *_minuterie;
    std::optional<qint64> _debut;
    qint64 _ecoule = 0;
    bool _occupe = false;

    QPushButton *_demarrer;
    QFrame *_panneau;
    QLabel *_texte;
    QPushButton *_annuler;
    QPushButton *_terminerBouton;
};

class LecteurVocal : public QWidget
{
    Q_OBJECT

public:
    // Un lien du serveur ou les octets (l'un des deux), le nom du fichier et sa durée connue.
    LecteurVocal(Services services, std::optional<QString> lien, std::optional<QByteArray> octets, QString nomFichier,
                 std::optional<qint64> dureeSecondes, QWidget *parent = nullptr);
    ~LecteurVocal() override;

    // Le lecteur d'un message gardé par le serveur, téléchargé à la première écoute.
    // Qui le montre le garde tant que le lien reste le même (cle()) et en refait un sinon.
    static LecteurVocal *message(Services services, const modeles::MessageVocal &message, QWidget *parent = nullptr);
    QString cle() const { return _lien.value_or(QString()); }
    // Le même message relu : son nom et sa durée suivent, la lecture en cours continue.
    void maj(const modeles::MessageVocal &message);

    bool prepare() const { return _preparation; }
    bool lecture() const { return _lecture; }
    qint64 position() const { return _position; }
    bool aUnLecteur() const { return _lecteur != nullptr; }

    QToolButton *bouton() const { return _bouton; }
    Jauge *jauge() const { return _jauge; }
    QLabel *temps() const { return _temps; }

    // Ce que montrent le temps et la jauge, d'après l'état du lecteur.
    static QString texteTemps(bool lecture, qint64 positionMs, std::optional<qint64> longueurMs);
    static double fraction(qint64 positionMs, std::optional<qint64> longueurMs);

private:
    std::optional<qint64> _longueurMs() const;
    void _actualiser();
    static QCoro::Task<> _basculer(QPointer<LecteurVocal> vue);
    static QCoro::Task<std::unique_ptr<plateforme::Lecteur>> _preparer(QPointer<LecteurVocal> vue);

    Services _services;
    std::optional<QString> _lien;
    std::optional<QByteArray> _octets;
    QString _nomFichier;
    std::optional<qint64> _duree;

    std::unique_ptr<plateforme::Lecteur> _lecteur;
    bool _preparation = false;
    bool _lecture = false;
    qint64 _position = 0;
    std::optional<qint64> _longueurSignalee;

    QToolButton *_bouton;
    Anneau *_anneau;
    Jauge *_jauge;
    QLabel *_temps;
};
