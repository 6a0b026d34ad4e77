#pragma once

// Le banc commun des essais du serveur local : le serveur démarré dans le processus du test sur
// un port libre avec les certificats de test, et un client HTTPS qui ne reconnaît que
// l'autorité de test, pour lui parler en JSON ou par la vraie façade.

#include "serveur_local/atelier.h"
#include "serveur_local/serveur.h"

#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QSslKey>
#include <QStringList>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <optional>

namespace test {

// Un fichier des certificats de test ; son absence arrête l'essai, rien ne sert d'aller plus loin.
inline QByteArray lireFichier(const QString &chemin)
{
    QFile fichier(chemin);
    if (!fichier.open(QIODevice::ReadOnly))
        qFatal("introuvable : %s", qPrintable(chemin));
    return fichier.readAll();
}

// Le serveur local à l'écoute sur un port libre avec le certificat de test ; 0 en cas d'échec.
inline quint16 ecouter(serveur_local::ServeurLocal &serveur)
{
    return serveur.ecouter(QSslCertificate(lireFichier(QStringLiteral(SERVEUR_LOCAL_CERTS "/serveur.pem")), QSsl::Pem),
                           QSslKey(lireFichier(QStringLiteral(SERVEUR_LOCAL_CERTS "/serveur.key")), QSsl::Rsa, QSsl::Pem),
                           0);
}

inline QList<QSslCertificate> autoriteDeTest()
{
    return QSslCertificate::fromData(lireFichier(QStringLiteral(SERVEUR_LOCAL_CERTS "/ac.pem")), QSsl::Pem);
}

// Une réponse brute du serveur local.
struct Resultat {
    int statut = -1; // -1 : pas de réponse dans le délai
    QByteArray corps;

    QJsonObject objet() const { return QJsonDocument::fromJson(corps).object(); }
    QJsonArray liste() const { return QJsonDocument::fromJson(corps).array(); }
    QStringList erreurs() const
    {
        QStringList textes;
        for (const QJsonValue &v : objet().value(QStringLiteral("erreurs")).toArray())
            textes.append(v.toString());
        return textes;
    }
};

// Le serveur local et un accès réseau vers lui, parlé en JSON brut ; une classe d'essai en
// hérite et appelle demarrer() à chaque init(), arreter() à chaque cleanup().
class BancServeurLocal
{
protected:
    void demarrer(std::unique_ptr<serveur_local::Atelier> atelier)
    {
        _serveur = std::make_unique<serveur_local::ServeurLocal>(std::move(atelier));
        _port = ecouter(*_serveur);
        QVERIFY(_port != 0);
        _tls = QSslConfiguration::defaultConfiguration();
        _tls.setCaCertificates(autoriteDeTest());
        _reseau = std::make_unique<QNetworkAccessManager>();
    }

    void arreter()
    {
        _reseau.reset();
        _serveur.reset();
    }

    // Un chemin relatif est pris sous /api/v1/ ; un chemin absolu tel quel.
    QNetworkRequest requete(const QString &chemin, const QByteArray &jeton = {}) const
    {
        const QString complet = chemin.startsWith(QLatin1Char('/')) ? chemin : QStringLiteral("/api/v1/") + chemin;
        QNetworkRequest r(QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(_port).arg(complet)));
        r.setSslConfiguration(_tls);
        r.setRawHeader("Accept", "application/json");
        if (!jeton.isEmpty())
            r.setRawHeader("Authorization", "Bearer " + jeton);
        return r;
    }

    // La réponse, attendue au plus quinze secondes.
    Resultat attendre(QNetworkReply *reponse)
    {
        QEventLoop boucle;
        QTimer limite;
        limite.setSingleShot(true);
        QObject::connect(reponse, &QNetworkReply::finished, &boucle, &QEventLoop::quit);
        QObject::connect(&limite, &QTimer::timeout, &boucle, &QEventLoop::quit);
        limite.start(15000);
        if (!reponse->isFinished())
            boucle.exec();
        Resultat r;
        if (reponse->isFinished()) {
            r.statut = reponse->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            r.corps = reponse->readAll();
        }
        reponse->deleteLater();
        return r;
    }

    Resultat appeler(const QByteArray &methode, const QString &chemin, const QByteArray &jeton = {},
                     const std::optional<QJsonObject> &corps = std::nullopt)
    {
        QNetworkRequest r = requete(chemin, jeton);
        QByteArray octets;
        if (corps) {
            r.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
            octets = QJsonDocument(*corps).toJson(QJsonDocument::Compact);
        }
        return attendre(_reseau->sendCustomRequest(r, methode, octets));
    }

    // Le jeton d'un compte de l'atelier d'exemple (mot de passe « atelier-<identifiant> »).
    QByteArray connecter(const QString &identifiant)
    {
        const Resultat r = appeler("POST", QStringLiteral("auth/connexion/"), {},
                                   QJsonObject{{QStringLiteral("identifiant"), identifiant},
                                               {QStringLiteral("mot_de_passe"), QString(QStringLiteral("atelier-") + identifiant)},
                                               {QStringLiteral("appareil"), QStringLiteral("Poste de test")},
                                               {QStringLiteral("plateforme"), QStringLiteral("macos")}});
        return r.objet().value(QStringLiteral("jeton")).toString().toUtf8();
    }

    std::unique_ptr<serveur_local::ServeurLocal> _serveur;
    std::unique_ptr<QNetworkAccessManager> _reseau;
    QSslConfiguration _tls;
    quint16 _port = 0;
};

} // namespace test
