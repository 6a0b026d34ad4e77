/*
 * Receives HTTPS requests on the local machine and turns each into one Reponse. The constructor
 * fills the route table and directs requests to traiter, which finds the route, checks the bearer
 * token, runs the handler and converts exceptions into error replies; ecrire then hands the result
 * to Qt. Handlers all work on the single Atelier owned by the server.
 */
#include "serveur_local/serveur.h"

#include "serveur_local/contexte.h"

#include <QHttpServerResponder>
#include <QHttpServerResponse>

namespace serveur_local {

Q_LOGGING_CATEGORY(lcServeur, "orvane.serveur")

namespace {

// These names must equal those given to Routeur::ajouter, since they are compared exactly. HEAD
// keeps its own name, so a GET route does not answer it.
QByteArray nomMethode(QHttpServerRequest::Method methode)
{
    switch (methode) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    default: return "AUTRE";
    }
}

void ecrire(QHttpServerResponder &&repondeur, const Reponse &reponse)
{
    const auto statut = static_cast<QHttpServerResponder::StatusCode>(reponse.statut);
    // A 204 reply means no content, so it is built without body or content type.
    QHttpServerResponse sortie = reponse.statut == 204 ? QHttpServerResponse(statut)
                                                       : QHttpServerResponse(reponse.type, reponse.corps, statut);
    for (const auto &[nom, valeur] : reponse.entetes)
        sortie.addHeader(nom, valeur);
    sortie.write(std::move(repondeur));
}

} // namespace

ServeurLocal::ServeurLocal(std::unique_ptr<Atelier> atelier, QObject *parent)
    : QObject(parent), _atelier(std::move(atelier))
{
    routesSession(_routeur);
    routesNotifications(_routeur);
    routesTravaux(_routeur);
    routesTravauxContenu(_routeur);
    routesTravauxProduction(_routeur);
    routesTravauxReferences(_routeur);
    routesTravauxPilotage(_routeur);
    routesFichiers(_routeur);
    routesStock(_routeur);
    routesStockTypes(_routeur);
    routesConges(_routeur);
    routesBanques(_routeur);
    routesBanquesVehicules(_routeur);
    routesBanquesMagasins(_routeur);
    routesAdministration(_routeur);
    // The constructor declares no route on QHttpServer itself, so requests fall through to this
    // handler and the project's own table decides. The captured this stays valid because _http,
    // declared last, is destroyed first.
    _http.setMissingHandler([this](const QHttpServerRequest &requete, QHttpServerResponder &&repondeur) {
        ecrire(std::move(repondeur), traiter(requete));
    });
}

quint16 ServeurLocal::ecouter(const QSslCertificate &certificat, const QSslKey &cle, quint16 port)
{
    // Certificate and key are installed before the port opens, so no connection is accepted
    // without TLS.
    _http.sslSetup(certificat, cle);
    return _http.listen(QHostAddress::LocalHost, port);
}

Reponse ServeurLocal::traiter(const QHttpServerRequest &requete)
{
    const QByteArray methode = nomMethode(requete.method());
    const QString chemin = requete.url().path();
    Reponse reponse;
    try {
        const Routeur::Resultat trouve = _routeur.trouver(methode, chemin);
        Contexte ctx(*_atelier, requete, trouve.valeurs);
        const bool api = chemin.startsWith(QLatin1String("/api/v1/"));
        // An unknown path under /api/v1/ demands a token too: "/api/v1/xyz/" gives 401 without a
        // session and 404 with one, while "/xyz" gives 404 at once.
        const bool connecte = trouve.route ? trouve.route->acces == Acces::Connecte : api;
        if (connecte) {
            const QByteArray autorisation = entete(requete, "Authorization");
            const QByteArray prefixe = "Bearer ";
            // The prefix match is case-sensitive and includes the space; a header without it gives
            // a null session, hence 401.
            const SessionOuverte *session = autorisation.startsWith(prefixe)
                                                ? _atelier->session(autorisation.mid(prefixe.size()).trimmed())
                                                : nullptr;
            if (!session)
                throw ErreurHttp(401, QStringLiteral("Session absente ou expirée."));
            // On a public route this block is skipped, so moi and jeton keep the values Contexte
            // gave them.
            ctx.moi = session->utilisateur;
            ctx.jeton = autorisation.mid(prefixe.size()).trimmed();
        }
        if (!trouve.route) {
            if (trouve.cheminConnu)
                throw ErreurHttp(405, QStringLiteral("Méthode non permise sur cette adresse."));
            // The router compares the final slash, so "/api/v1/clients" does not match "clients/"
            // and ends here with a hint.
            if (api && !chemin.endsWith(QLatin1Char('/')))
                throw ErreurHttp(404, QStringLiteral("Adresse inconnue : elle doit se terminer par « / »."));
            throw ErreurHttp(404, QStringLiteral("Adresse inconnue."));
        }
        reponse = trouve.route->gestionnaire(ctx);
    } catch (const ErreurHttp &erreur) {
        reponse = Reponse::erreur(erreur.statut, erreur.detail, erreur.erreurs);
    } catch (const std::exception &erreur) {
        qCWarning(lcServeur) << "Échec inattendu sur" << methode << chemin << ":" << erreur.what();
        // The exception's text goes to the log only; the client receives a general message.
        reponse = Reponse::erreur(500, QStringLiteral("Le serveur rencontre un problème."));
    }
    // Ni le jeton ni les corps n'entrent dans le journal.
    qCInfo(lcServeur).noquote() << methode << chemin << reponse.statut;
    return reponse;
}

} // namespace serveur_local
