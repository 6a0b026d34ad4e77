#pragma once
// La vue racine de l'application : la fenêtre « Orvane », la pile de pages et, à sa base,
// la racine qui suit la session (démarrage, connexion, mot de passe imposé, accueil).

#include "services.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class Navigateur;

// L'écran de démarrage : le logo au centre, sur la couleur d'accent.
class Demarrage : public QWidget
{
    Q_OBJECT

public:
    explicit Demarrage(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// L'aiguillage de la racine, revu à chaque notification de la session.
class Racine : public QWidget
{
    Q_OBJECT

public:
    enum class Affichage { demarrage, connexion, motDePasse, accueil };

    explicit Racine(Services services, QWidget *parent = nullptr);

    Affichage affichage() const { return _affichage; }
    // La vue montrée.
    QWidget *vue() const { return _vue; }

private:
    void _suivre();

    Services _services;
    Affichage _affichage = Affichage::demarrage;
    // L'utilisateur de l'accueil montré : un autre utilisateur a un accueil neuf.
    std::optional<qint64> _utilisateur;
    QPointer<QWidget> _vue;
};

// La fenêtre de l'application ; les services lui sont donnés par le lancement et ne
// changent plus.
class OrvaneApp : public QWidget
{
    Q_OBJECT

public:
    explicit OrvaneApp(Services services, QWidget *parent = nullptr);

    const Services &services() const { return _services; }
    Navigateur *navigateur() const { return _navigateur; }
    Racine *racine() const { return _racine; }

private:
    Services _services;
    Navigateur *_navigateur;
    Racine *_racine;
};

class QCoreApplication;

// Le français partout : la locale par défaut (nombres, dates, noms des mois des
// calendriers et des dialogues) et les textes des contrôles de Qt lui-même (dialogue de
// fichiers, menus contextuels, boutons standard), lus dans les traductions installées
// avec Qt. Vrai quand ces traductions ont été trouvées et installées.
bool installerFrancais(QCoreApplication &application);
