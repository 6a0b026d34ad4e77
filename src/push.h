#pragma once
// Le signal d'actualisation de toute l'application : les écrans qui montrent des données du
// serveur l'écoutent et se rechargent ; les opérations qui changent ces données le lancent
// une fois le changement accepté par le serveur.

#include "api/modeles/utilisateurs.h"
#include "services.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <optional>

class Actualisation : public QObject
{
    Q_OBJECT

public:
    // Appelle tout de suite chaque écouteur, dans l'ordre où il s'est abonné.
    void declencher();

Q_SIGNALS:
    // Les écrans s'y connectent avec eux-mêmes pour contexte : un écran détruit
    // cesse d'écouter de lui-même.
    void declenche();

private:
    Actualisation() = default;
    friend Actualisation *actualisation();
};

// L'instance unique, créée au premier usage et jamais détruite : elle survit aux déconnexions.
Actualisation *actualisation();

// Marque une notification lue sur le serveur et donne à la session le nouveau nombre de non
// lues. N'échoue jamais : en cas d'échec, le compte reste tel quel jusqu'au relevé suivant.
QCoro::Task<> marquerNotificationLue(Services services, qint64 id);

// ---------------------------------------------------------------------------
// Les notifications du bureau : le serveur n'a pas de canal vers le client, qui relit la
// liste quand le nombre de non lues grandit et montre en bulles du système les nouvelles
// notifications non lues. Toucher une bulle la marque lue et ouvre sa cible.

class Push : public QObject
{
    Q_OBJECT

public:
    // Construit une fois au lancement, les autres services déjà en place : il lui faut la
    // façade, la session et les notifications du système, et il donne le tout aux écrans
    // qu'ouvre une bulle touchée.
    explicit Push(Services services, QObject *parent = nullptr);

    // Prépare les notifications du système ; n'échoue jamais : sans elles, rien ne s'affiche.
    QCoro::Task<> demarrer();
    // Un relevé : montre les nouvelles notifications non lues depuis le relevé précédent.
    // Le premier relevé d'un utilisateur ne fait que noter où en est sa liste. N'échoue jamais.
    QCoro::Task<> notificationsBureau();

    bool pret() const { return _pret; }
    // La plus haute notification vue par les relevés de l'utilisateur noté ; aucune avant
    // son premier relevé.
    std::optional<qint64> plusHautId() const { return _plusHautId; }
    std::optional<qint64> utilisateur() const { return _utilisateur; }

    // La charge d'une bulle : le texte JSON de l'identifiant, de l'évènement et de la cible.
    static QString charge(const modeles::NotificationOrvane &notification);

    // Le nombre de bulles qu'un relevé montre au plus.
    static constexpr int bullesParReleve = 5;

private:
    void _ouvrir(const QVariantMap &charge);
    static QVariantMap _lireCharge(const std::optional<QString> &texte);

    Services _services;
    bool _pret = false;
    std::optional<qint64> _plusHautId;
    std::optional<qint64> _utilisateur;
};
