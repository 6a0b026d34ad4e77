#pragma once
// Qui est connecté sur cet ordinateur : la connexion gardée dans le coffre du système,
// restaurée au lancement, la connexion et la déconnexion, l'expiration du jeton et le
// nombre de notifications non lues. La racine, le cadre et l'accueil suivent ses signaux.

#include "api/modeles/utilisateurs.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

class ClientApi;

namespace plateforme {
class Appareil;
class Coffre;
}

namespace textesSession {
inline const QString appareilDeconnecte = QStringLiteral("Cet appareil a été déconnecté. Reconnectez-vous.");
inline const QString serveurInjoignable =
    QStringLiteral("Serveur injoignable. Vérifiez la connexion puis reconnectez-vous.");
}

class Session : public QObject
{
    Q_OBJECT

public:
    // Installe dans le client le rappel d'expiration, qui oublie la connexion.
    Session(ClientApi &client, plateforme::Coffre &coffre, plateforme::Appareil &appareil,
            QObject *parent = nullptr);
    ~Session() override;

    // Les clés du coffre.
    static inline const QString cleJeton = QStringLiteral("jeton");
    static inline const QString cleMoi = QStringLiteral("moi");

    const std::optional<modeles::Moi> &moi() const { return _moi; }
    bool pret() const { return _pret; }
    qint64 nonLues() const { return _nonLues; }
    // Pourquoi l'écran de connexion est affiché ; aucun sans raison particulière.
    const std::optional<QString> &message() const { return _message; }

    static inline const QString texteNonMemorisee = QStringLiteral(
        "Le trousseau du système est indisponible : cette connexion ne sera pas gardée après la fermeture d’Orvane.");

    // Restaure la connexion gardée ; appelée une fois au lancement. N'échoue jamais.
    QCoro::Task<> demarrer();
    // Lève ErreurApi, ou toute autre panne (réponse illisible, coffre en panne).
    QCoro::Task<> connecter(QString identifiant, QString motDePasse);
    QCoro::Task<> rafraichir();
    QCoro::Task<> changerMotDePasse(QString actuel, QString nouveau);
    // Réussit même quand le serveur ne répond pas : l'oubli est local.
    QCoro::Task<> deconnecter();
    // Ne notifie que si le nombre change.
    void majNonLues(qint64 n);

    // Le délai laissé au système pour donner le nom de l'ordinateur.
    std::chrono::milliseconds delaiNomAppareil{std::chrono::seconds(2)};

Q_SIGNALS:
    // Toute notification de la session.
    void change();
    // Les mêmes notifications, pour qui ne suit qu'une valeur : émis seulement quand elle a changé.
    void moiChange();
    void nonLuesChange(qint64 nonLues);
    void messageChange();
    // Connecté pour cette exécution seulement : le trousseau n'a pas pu garder la session.
    void nonMemorisee();

private:
    QCoro::Task<> _majMoi(QJsonObject utilisateur);
    QCoro::Task<> _oublier(std::optional<QString> message = std::nullopt);
    // La partie immédiate de l'oubli : le jeton quitte le client avant toute attente.
    void _oublierTout(std::optional<QString> message);
    QCoro::Task<> _expirer();
    QCoro::Task<std::optional<QString>> _lire(QString cle);
    void _notifier();

    ClientApi &_client;
    plateforme::Coffre &_coffre;
    plateforme::Appareil &_appareil;

    std::optional<modeles::Moi> _moi;
    bool _pret = false;
    qint64 _nonLues = 0;
    std::optional<QString> _message;
    bool _gardee = true; // la session est dans le trousseau

    // Ce que les écouteurs ont vu à la dernière notification.
    std::optional<modeles::Moi> _moiNotifie;
    qint64 _nonLuesNotifie = 0;
    std::optional<QString> _messageNotifie;
};
