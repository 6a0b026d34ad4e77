#pragma once
// Le serveur HTTPS local : reçoit chaque requête, vérifie le jeton, la confie à la route
// qui convient et rend sa réponse ; aucun refus ne fait tomber le serveur.

#include "serveur_local/atelier.h"
#include "serveur_local/http.h"
#include "serveur_local/routeur.h"

#include <QHttpServer>
#include <QLoggingCategory>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>

#include <memory>

namespace serveur_local {

Q_DECLARE_LOGGING_CATEGORY(lcServeur)

class ServeurLocal : public QObject
{
    Q_OBJECT
public:
    explicit ServeurLocal(std::unique_ptr<Atelier> atelier, QObject *parent = nullptr);

    // Écoute en HTTPS sur 127.0.0.1 ; rend le port, 0 en cas d'échec. Le port 0 en choisit un libre.
    quint16 ecouter(const QSslCertificate &certificat, const QSslKey &cle, quint16 port);

    Atelier &atelier() { return *_atelier; }
    Reponse traiter(const QHttpServerRequest &requete);

private:
    std::unique_ptr<Atelier> _atelier;
    Routeur _routeur;
    QHttpServer _http;
};

} // namespace serveur_local
