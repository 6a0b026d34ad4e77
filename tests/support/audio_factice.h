#pragma once
// Micro et haut-parleur de test : l'enregistreur écrit dans le fichier demandé ce que le
// test a préparé, le lecteur note ce qu'on lui demande et le test émet pour lui les
// changements d'état, de position et de durée. Rien ne touche un vrai périphérique.
// L'AudioFactice doit survivre aux enregistreurs et lecteurs qu'il a créés.

#include "plateforme/audio.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>

#include <utility>

class AudioFactice;

class EnregistreurFactice final : public plateforme::Enregistreur
{
public:
    explicit EnregistreurFactice(AudioFactice &audio) : _audio(audio) {}
    ~EnregistreurFactice() override;

    QCoro::Task<bool> autorisation() override;
    QCoro::Task<bool> encodeurDisponible(plateforme::Encodeur encodeur) override;
    QCoro::Task<> demarrer(QString chemin, plateforme::ReglagesEnregistrement reglages) override;
    QCoro::Task<std::optional<QString>> arreter() override;
    void annuler() override;

    bool enCours() const { return _enCours; }

private:
    AudioFactice &_audio;
    QString _chemin;
    bool _enCours = false;
};

class LecteurFactice final : public plateforme::Lecteur
{
public:
    explicit LecteurFactice(AudioFactice &audio) : _audio(audio) {}
    ~LecteurFactice() override;

    QCoro::Task<> definirSource(QString chemin, QString typeMime) override;
    void reprendre() override;
    void mettreEnPause() override;

    QString source;
    QString typeMime;
    // La source telle qu'elle était sur le disque quand elle a été donnée.
    QByteArray octetsSource;
    int reprises = 0;
    int pauses = 0;

private:
    AudioFactice &_audio;
};

class AudioFactice final : public plateforme::Audio
{
public:
    std::unique_ptr<plateforme::Enregistreur> creerEnregistreur() override;
    std::unique_ptr<plateforme::Lecteur> creerLecteur() override;

    // --- ce que le système répond ---
    bool micro = true;          // l'utilisateur autorise le micro
    bool aacLc = true;          // le système encode en AAC-LC
    bool panneDemarrage = false;
    bool panneArret = false;
    bool arretSansFichier = false; // l'arrêt ne rend aucun chemin
    QByteArray son = QByteArrayLiteral("RIFF-son-de-test"); // écrit dans le fichier à l'arrêt
    bool panneSource = false;

    // --- ce qui a été demandé ---
    QList<std::pair<QString, plateforme::ReglagesEnregistrement>> demarrages;
    int arrets = 0;
    int annulations = 0;
    int enregistreursCrees = 0;
    int enregistreursLiberes = 0;
    int lecteursCrees = 0;
    int lecteursLiberes = 0;
    // Les derniers créés, tant qu'ils existent.
    QPointer<EnregistreurFactice> enregistreur;
    QPointer<LecteurFactice> lecteur;
};
