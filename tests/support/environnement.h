#pragma once
// Tout ce qu'un test d'écran ou de session réunit : le serveur de test, le client qui lui
// parle, les doubles des couches du système, la session, la façade et les Services.
// Seulement pour les tests qui lient orvane_ui.

#include "api/client.h"
#include "api/orvane.h"
#include "services.h"
#include "session.h"
#include "support/appareil_factice.h"
#include "support/attente.h"
#include "support/coffre_factice.h"
#include "support/json_essai.h"
#include "support/lanceur_factice.h"
#include "support/presse_papiers_factice.h"
#include "support/serveur_test.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QStringList>

namespace test {

// Un utilisateur tel que le serveur l'envoie ; `plus` remplace ou ajoute des membres.
inline QJsonObject utilisateur(qint64 id, const QJsonObject &plus = {})
{
    QJsonObject moi{
        {QStringLiteral("id"), id},
        {QStringLiteral("username"), QStringLiteral("lea")},
        {QStringLiteral("first_name"), QStringLiteral("Léa")},
        {QStringLiteral("nom"), QStringLiteral("Léa Ben Salah")},
        {QStringLiteral("role"), QJsonObject{{QStringLiteral("code"), QStringLiteral("infographie")},
                                             {QStringLiteral("nom"), QStringLiteral("Infographie")}}},
        {QStringLiteral("est_direction"), false},
        {QStringLiteral("droits"), QJsonArray{}},
        {QStringLiteral("doit_changer_mot_de_passe"), false},
        {QStringLiteral("notifications_non_lues"), 0},
    };
    return test::fusion(moi, plus);
}

// Les textes non vides de tous les libellés d'une vue, dans l'ordre de leur création.
inline QStringList libellesDe(const QWidget &vue)
{
    QStringList liste;
    for (const QLabel *libelle : vue.findChildren<QLabel *>())
        if (!libelle->text().isEmpty())
            liste.append(libelle->text());
    return liste;
}

struct Environnement {
    ServeurTest serveur;
    ClientApi client{serveur.origine()};
    CoffreFactice coffre;
    AppareilFactice appareil;
    LanceurFactice lanceur;
    PressePapiersFactice pressePapiers;
    Session session{client, coffre, appareil};
    Orvane orvane{client};

    Services services()
    {
        Services s;
        s.session = &session;
        s.orvane = &orvane;
        s.client = &client;
        s.coffre = &coffre;
        s.lanceur = &lanceur;
        s.appareil = &appareil;
        s.pressePapiers = &pressePapiers;
        return s;
    }

    // Une connexion gardée que le lancement restaure : le serveur confirme l'utilisateur.
    void connecte(const QJsonObject &moi, const QString &jeton = QStringLiteral("jeton-1"))
    {
        coffre.valeurs.insert(Session::cleJeton, jeton);
        coffre.valeurs.insert(Session::cleMoi, QString::fromUtf8(texteJson(moi)));
        serveur.route("GET", QStringLiteral("/api/v1/moi/"), ReponseScriptee::json(texteJson(moi)));
        attendre(session.demarrer());
    }

    // Personne n'est connecté : le lancement n'a rien à restaurer.
    void deconnecte() { attendre(session.demarrer()); }
};

} // namespace test
