#pragma once

// Le banc du serveur local vu par la vraie façade : un client de l'application vers lui.

#include "banc_serveur_local.h"

#include "api/client.h"
#include "api/orvane.h"
#include "session.h"
#include "support/appareil_factice.h"
#include "support/attente.h"
#include "support/coffre_factice.h"

#include <memory>

namespace test {

// Un client de l'application qui ne reconnaît que l'autorité de test, vers le serveur local de ce port.
inline std::unique_ptr<ClientApi> clientVers(quint16 port)
{
    return std::make_unique<ClientApi>(QStringLiteral("https://127.0.0.1:%1").arg(port), autoriteDeTest());
}

// Le serveur local d'un essai, neuf, copié du modèle, et la vraie façade devant lui, avec un
// coffre et un appareil factices : la session est démarrée, personne n'est encore connecté.
// Les parties se détruisent dans l'ordre inverse : la façade avant le serveur.
struct BancFacade {
    explicit BancFacade(const serveur_local::Atelier &modele)
        : serveur(std::make_unique<serveur_local::ServeurLocal>(std::make_unique<serveur_local::Atelier>(modele)))
    {
        const quint16 port = ecouter(*serveur);
        if (port == 0)
            qFatal("le serveur local n'écoute pas");
        client = clientVers(port);
        session = std::make_unique<Session>(*client, coffre, appareil);
        orvane = std::make_unique<Orvane>(*client);
        attendre(session->demarrer());
    }

    // Se connecte avec le mot de passe donné, ou celui des comptes d'exemple (« atelier-<identifiant> »).
    void connecter(const QString &identifiant, const QString &motDePasse = {})
    {
        attendre(session->connecter(identifiant,
                                    motDePasse.isEmpty() ? QStringLiteral("atelier-") + identifiant : motDePasse),
                 15000);
    }

    std::unique_ptr<serveur_local::ServeurLocal> serveur;
    std::unique_ptr<ClientApi> client;
    CoffreFactice coffre;
    AppareilFactice appareil;
    std::unique_ptr<Session> session;
    std::unique_ptr<Orvane> orvane;
};

} // namespace test
