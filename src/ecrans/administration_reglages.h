#pragma once
// Les réglages de l'atelier tenus dans l'objet des paramètres : coordonnées de l'entreprise,
// jours fériés et heures des rappels. Chaque section lit les paramètres elle-même et
// n'envoie que ses propres clés.

#include "api/corps.h"
#include "api/modeles/administration.h"
#include "services.h"

#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class ChampNombre;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

// Une entrée de la liste des jours fériés (« JJ/MM/AAAA » ou ISO) en « AAAA-MM-JJ » ; rien si ce n'est pas un jour.
std::optional<QString> isoJourFerie(const QString &entree);
// Une heure en « HH:mm », rien pour aucune.
std::optional<QString> texteHeure(const std::optional<modeles::HeureMinute> &heure);

class ReglagesJoursFeries : public QWidget
{
    Q_OBJECT

public:
    explicit ReglagesJoursFeries(Services services, QWidget *parent = nullptr);

    QPlainTextEdit *champ() const { return _champ; }
    QPushButton *bouton() const { return _bouton; }
    bool charge() const { return _charge; }

private:
    void _enregistrer();
    void _montrer(const modeles::Parametres &parametres);
    static QCoro::Task<> _charger(QPointer<ReglagesJoursFeries> section);
    static QCoro::Task<> _envoyer(QPointer<ReglagesJoursFeries> section, QStringList jours);

    Services _services;
    QPlainTextEdit *_champ;
    QPushButton *_bouton;
    QProgressBar *_attente;
    QWidget *_zone;
    bool _charge = false;
    bool _occupe = false;
};

class ReglagesEntreprise : public QWidget
{
    Q_OBJECT

public:
    explicit ReglagesEntreprise(Services services, QWidget *parent = nullptr);

    QLineEdit *champ(const QString &cle) const { return _champs.value(cle); }
    QPushButton *bouton() const { return _bouton; }

    // Les clés des coordonnées, dans l'ordre des champs.
    static const QList<std::pair<QString, QString>> &champsEntreprise();

private:
    void _enregistrer();
    static QCoro::Task<> _envoyer(QPointer<ReglagesEntreprise> section, Corps corps);

    Services _services;
    QMap<QString, QLineEdit *> _champs;
    QPushButton *_bouton = nullptr;
    bool _occupe = false;
};

class ReglagesRappels : public QWidget
{
    Q_OBJECT

public:
    explicit ReglagesRappels(Services services, QWidget *parent = nullptr);

    QToolButton *champRappelPose() const { return _champPose; }
    QToolButton *champPointRetards() const { return _champRetards; }
    ChampNombre *champJours() const { return _jours; }
    QPushButton *bouton() const { return _bouton; }
    bool charge() const { return _charge; }

    // Pour les tests et le sélecteur : change une heure comme le ferait le choix dans l'horloge.
    void definirHeures(std::optional<modeles::HeureMinute> pose, std::optional<modeles::HeureMinute> retards);

private:
    void _enregistrer();
    void _redessiner();
    static QCoro::Task<> _charger(QPointer<ReglagesRappels> section);
    static QCoro::Task<> _choisir(QPointer<ReglagesRappels> section, bool pose);
    static QCoro::Task<> _envoyer(QPointer<ReglagesRappels> section, Corps corps);

    Services _services;
    std::optional<modeles::HeureMinute> _pose;
    std::optional<modeles::HeureMinute> _retards;
    QToolButton *_champPose;
    QToolButton *_champRetards;
    ChampNombre *_jours;
    QPushButton *_bouton;
    QProgressBar *_attente;
    QWidget *_zone;
    bool _charge = false;
    bool _occupe = false;
    bool _choixOuvert = false;
};
