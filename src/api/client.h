#pragma once
// Le client HTTPS unique vers le serveur : adresses, en-têtes, jeton, délais
// et traduction de toute panne en ErreurApi avec un message en français.

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "api/corps.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

// La seule erreur des appels au serveur.
class ErreurApi : public std::exception
{
public:
    ErreurApi(QString message, std::optional<int> statut = std::nullopt, QStringList erreurs = {});

    // Construit l'erreur d'une réponse de statut 400 ou plus.
    static ErreurApi depuisReponse(int statut, const QString &corps);
    // Le « detail » d'un corps d'erreur, converti en texte ; aucun sinon. N'échoue jamais.
    static std::optional<QString> _message(const QString &corps);

    const char *what() const noexcept override;

    QString message;
    std::optional<int> statut;
    QStringList erreurs;

private:
    QByteArray _what;
};

namespace textes {
inline const QString pasDeConnexion = QStringLiteral("Pas de connexion au serveur. Vérifiez le réseau puis réessayez.");
inline const QString tropLong = QStringLiteral("Le serveur met trop de temps à répondre. Réessayez.");
inline const QString connexionSecurisee = QStringLiteral("Connexion sécurisée impossible avec le serveur.");
}

// Paires ordonnées : l'ordre des clés d'une requête ou des champs d'un envoi compte.
using Parametres = QList<std::pair<QString, QString>>;

struct DelaisClient {
    std::chrono::milliseconds ordinaire{30000};
    std::chrono::milliseconds envoi{180000};
};

class ClientApi
{
public:
    explicit ClientApi(QString origine, QList<QSslCertificate> autoritesSupplementaires = {},
                       DelaisClient delais = {});
    ~ClientApi();
    ClientApi(const ClientApi &) = delete;
    ClientApi &operator=(const ClientApi &) = delete;

    const QString &origine() const { return _origine; }

    // Le jeton porteur ; aucun tant que personne n'est connecté.
    std::optional<QString> jeton;
    // Installé une fois par la session ; lancé sur un 401 sans être attendu.
    std::function<void()> rappelExpiration;

    QUrl uri(const QString &chemin, const Parametres &requete = {}) const;
    QList<std::pair<QByteArray, QByteArray>> entetes() const;

    // Réponse JSON décodée ; QJsonValue nul pour « aucune valeur » (204, corps vide, null).
    QCoro::Task<QJsonValue> get(QString chemin, Parametres requete = {});
    QCoro::Task<QJsonValue> post(QString chemin, std::optional<Corps> corps = std::nullopt);
    QCoro::Task<QJsonValue> patch(QString chemin, Corps corps);
    QCoro::Task<QJsonValue> delete_(QString chemin);
    QCoro::Task<QJsonValue> envoyerFichier(QString chemin, QString nomFichier, QByteArray octets,
                                           Parametres champs = {});
    QCoro::Task<QJsonValue> postLong(QString chemin);
    QCoro::Task<QByteArray> telecharger(QString chemin);
    QCoro::Task<QByteArray> telechargerApres(Corps corps);

    class ClientAvecDelai;
    struct Envoi;
    struct Reponse {
        int statut = 0;
        QByteArray corps;
    };

private:
    QCoro::Task<Reponse> _executer(Envoi envoi);
    QCoro::Task<QJsonValue> _envoyer(Envoi envoi);
    Envoi _preparer(QByteArray verbe, const QUrl &adresse) const;
    // Le corps part avec exactement les octets de Corps::json().
    Envoi _preparerJson(QByteArray verbe, const QString &chemin, const Corps &corps) const;

    QString _origine;
    std::unique_ptr<ClientAvecDelai> _client;
};
