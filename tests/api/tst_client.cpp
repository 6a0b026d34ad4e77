// Le client HTTP contre un vrai serveur local, en clair et en TLS.

#include "api/client.h"
#include "api/modeles/lecture.h"
#include "support/attente.h"
#include "support/serveur_test.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QtTest>

using namespace std::chrono_literals;
using test::attendre;
using test::ReponseScriptee;
using test::ServeurTest;

namespace {

// QJsonDocument may only accept an object or an array at the top level, so the text is wrapped in
// a list and its first element taken: true is parsed as [true].
QJsonValue parse(const QByteArray &json)
{
    return QJsonDocument::fromJson("[" + json + "]").array().first();
}

// Runs a task that is expected to fail and hands back its ErreurApi for inspection. Any other
// exception passes through and fails the test, and a call that succeeds raises a runtime_error, so
// a missing failure cannot go unnoticed.
template<typename T>
ErreurApi erreurDe(QCoro::Task<T> tache)
{
    try {
        attendre(std::move(tache));
    } catch (const ErreurApi &erreur) {
        return erreur;
    }
    throw std::runtime_error("l'appel devait échouer avec une ErreurApi");
}

} // namespace

// Each test starts its own scripted server, points a ClientApi at its origin, runs the call to its
// end with attendre() or erreurDe(), then looks at the result and at the request the server
// recorded. The server is declared before the client, so it outlives it.
class TestClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QTest runs a slot once for each row filled in by the slot of the same name ending in _data.
    void adresses_data();
    void adresses();
    void lienDeFichierGardeLeJeton();
    void requeteEncodeeCommeUnFormulaire();
    void entetesSelonLaRequete_data();
    void entetesSelonLaRequete();
    void postSansCorpsEnvoieUnObjetVide();
    void reponseSansValeur();
    void reponseScalaire();
    void reponseIllisible_data();
    void reponseIllisible();
    void tableDesErreurs_data();
    void tableDesErreurs();
    void pannesDeTransport();
    void tlsReconnuEtRefuse();
    void delaiJusquALaTeteSeulement();
    void corpsLentSansLimite();
    void corpsTronqueEstUnePanne();
    void expirationUneSeuleFois();
    void expirationSeulementPourLeJetonCourant();
    void envoiMultipartOctetPourOctet();
    void telechargerRendLesOctets();
    void clientDetruitPendantUnAppel();
};

void TestClient::adresses_data()
{
    QTest::addColumn<QString>("chemin");
    QTest::addColumn<Parametres>("requete");
    QTest::addColumn<QString>("attendue");

    QTest::newRow("chemin d'api") << "notifications/" << Parametres{} << "/api/v1/notifications/";
    QTest::newRow("lien du serveur") << "/media/bat/12.pdf" << Parametres{} << "/media/bat/12.pdf";
    // Read as a relative reference, this text would name another host. It must stay a path on the
    // configured server, otherwise the request would go to that host.
    QTest::newRow("double barre reste un chemin") << "//ailleurs.example/vol" << Parametres{}
                                                   << "//ailleurs.example/vol";
    // Empty parameters leave the query already written in the path as it is, unlike the next row.
    QTest::newRow("requête du chemin gardée") << "rapports/marges/csv/?du=2026-01-01&au=2026-01-31" << Parametres{}
                                              << "/api/v1/rapports/marges/csv/?du=2026-01-01&au=2026-01-31";
    // Parameters that are given replace the query of the path instead of adding to it: ancien=1
    // disappears, and q then etape keep the order of the list.
    QTest::newRow("requête remplacée") << "travaux/?ancien=1" << Parametres{{"q", "x"}, {"etape", "3"}}
                                       << "/api/v1/travaux/?q=x&etape=3";
}

// L'adresse est celle du serveur joint au chemin, jamais une autre origine.
void TestClient::adresses()
{
    QFETCH(QString, chemin);
    QFETCH(Parametres, requete);
    QFETCH(QString, attendue);

    ServeurTest serveur;
    serveur.parDefaut(ReponseScriptee::json("{}"));
    ClientApi client(serveur.origine());
    // The address is compared in its encoded form, before anything is sent, because the double
    // slash can no longer be seen once the request is on the wire.
    QCOMPARE(client.uri(chemin, requete).toString(QUrl::FullyEncoded), serveur.origine() + attendue);

    // La requête arrive bien chez ce serveur-ci (Qt réduit « // » en « / » à l'envoi).
    attendre(client.get(chemin, requete));
    QCOMPARE(serveur.requetes().size(), 1);
    // The replacement works on a copy because QString::replace() changes the string in place.
    // "//ailleurs.example/vol" is expected here as "/ailleurs.example/vol".
    QCOMPARE(QString::fromLatin1(serveur.derniere().cible), QString(attendue).replace("//", "/"));
}

// A link starting with a slash falls outside the API prefix but still targets the same server, so
// the download must carry the token and the same language and accept headers as an ordinary call.
void TestClient::lienDeFichierGardeLeJeton()
{
    ServeurTest serveur;
    serveur.route("GET", "/media/photo.jpg", ReponseScriptee::json("\"x\""));
    ClientApi client(serveur.origine());
    client.jeton = QStringLiteral("abc123");
    attendre(client.telecharger(QStringLiteral("/media/photo.jpg")));
    const auto requete = serveur.derniere();
    QCOMPARE(requete.entete("authorization"), QByteArray("Bearer abc123"));
    QCOMPARE(requete.entete("accept"), QByteArray("application/json"));
    QCOMPARE(requete.entete("accept-language"), QByteArray("fr"));
}

void TestClient::requeteEncodeeCommeUnFormulaire()
{
    ServeurTest serveur;
    serveur.parDefaut(ReponseScriptee::json("[]"));
    ClientApi client(serveur.origine());
    attendre(client.get(QStringLiteral("travaux/"), {{"q", "a+b c&d=é/?#%"}, {"mes", "1"}}));
    const auto requete = serveur.derniere();
    // Form encoding writes a space as + and so must escape a real plus as %2B; é becomes its two
    // UTF-8 bytes, %C3%A9. Reading the parameter back on the next line proves that nothing was
    // lost.
    QCOMPARE(requete.requete, QByteArray("q=a%2Bb+c%26d%3D%C3%A9%2F%3F%23%25&mes=1"));
    QCOMPARE(requete.parametre("q"), QStringLiteral("a+b c&d=é/?#%"));
}

// The json column tells whether a JSON content type must be sent. It is true for postLong although
// the test gives it no body, because an empty object is sent in that case.
void TestClient::entetesSelonLaRequete_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QByteArray>("methode");
    QTest::addColumn<bool>("json");

    QTest::newRow("get") << "get" << QByteArray("GET") << false;
    QTest::newRow("post") << "post" << QByteArray("POST") << true;
    QTest::newRow("patch") << "patch" << QByteArray("PATCH") << true;
    QTest::newRow("delete") << "delete" << QByteArray("DELETE") << false;
    QTest::newRow("postLong") << "postLong" << QByteArray("POST") << true;
    QTest::newRow("telecharger") << "telecharger" << QByteArray("GET") << false;
    // This operation takes no path: the client picks the address itself, and the test checks it
    // separately.
    QTest::newRow("telechargerApres") << "telechargerApres" << QByteArray("POST") << true;
}

void TestClient::entetesSelonLaRequete()
{
    QFETCH(QString, operation);
    QFETCH(QByteArray, methode);
    QFETCH(bool, json);

    ServeurTest serveur;
    serveur.parDefaut(ReponseScriptee::json("{}"));
    ClientApi client(serveur.origine());
    const QString chemin = QStringLiteral("essai/");
    // Clés hors de l'ordre alphabétique : le fil garde celui du corps.
    const Corps corps{{"titre", "Enseigne"}, {"quantite", "2.50"}, {"note", "Façade « été »"}};

    // The same client is used without a token and then with one, which shows that the header
    // follows the current value of jeton at each call.
    for (const bool avecJeton : {false, true}) {
        client.jeton = avecJeton ? std::optional<QString>(QStringLiteral("jeton-1")) : std::nullopt;
        if (operation == "get")
            attendre(client.get(chemin));
        else if (operation == "post")
            attendre(client.post(chemin, corps));
        else if (operation == "patch")
            attendre(client.patch(chemin, corps));
        else if (operation == "delete")
            attendre(client.delete_(chemin));
        else if (operation == "postLong")
            attendre(client.postLong(chemin));
        else if (operation == "telecharger")
            attendre(client.telecharger(chemin));
        else
            attendre(client.telechargerApres(corps));

        const auto requete = serveur.derniere();
        QCOMPARE(requete.methode, methode);
        QCOMPARE(requete.entete("accept"), QByteArray("application/json"));
        QCOMPARE(requete.entete("accept-language"), QByteArray("fr"));
        // Without a token the header must come out empty, not as a Bearer prefix with nothing
        // behind it.
        QCOMPARE(requete.entete("authorization"), avecJeton ? QByteArray("Bearer jeton-1") : QByteArray());
        QCOMPARE(requete.entete("content-type"), json ? QByteArray("application/json") : QByteArray());
        // Only these three operations receive the body built above. Comparing raw bytes, and not
        // parsed JSON, is what lets the test notice a change in key order.
        if (operation == "post" || operation == "patch" || operation == "telechargerApres")
            QCOMPARE(requete.corps, corps.json());
        if (operation == "telechargerApres")
            QCOMPARE(requete.chemin, QStringLiteral("/api/v1/facturation/export/"));
    }
}

// A call without a body still sends {} with a JSON content type, both for post() and for
// postLong(), so the server always has an object to parse.
void TestClient::postSansCorpsEnvoieUnObjetVide()
{
    ServeurTest serveur;
    serveur.parDefaut(ReponseScriptee::json("{}"));
    ClientApi client(serveur.origine());
    attendre(client.post(QStringLiteral("auth/deconnexion/")));
    QCOMPARE(serveur.derniere().corps, QByteArray("{}"));
    QCOMPARE(serveur.derniere().entete("content-type"), QByteArray("application/json"));
    attendre(client.postLong(QStringLiteral("pieces/3/relire/")));
    QCOMPARE(serveur.derniere().corps, QByteArray("{}"));
}

void TestClient::reponseSansValeur()
{
    // An empty body counts as "no value" whether the status is 204 or 200, and must not be
    // reported as unreadable JSON. Every operation goes through both cases.
    for (const auto &reponse : {ReponseScriptee::vide(204), ReponseScriptee::vide(200)}) {
        ServeurTest serveur;
        serveur.parDefaut(reponse);
        ClientApi client(serveur.origine());
        const QString chemin = QStringLiteral("x/");
        // isNull() is true only for a JSON null and not for an undefined value, so this pins the
        // exact kind of empty result a caller gets.
        QVERIFY(attendre(client.get(chemin)).isNull());
        QVERIFY(attendre(client.post(chemin)).isNull());
        QVERIFY(attendre(client.patch(chemin, {})).isNull());
        QVERIFY(attendre(client.delete_(chemin)).isNull());
        QVERIFY(attendre(client.envoyerFichier(chemin, QStringLiteral("a.txt"), "a")).isNull());
        QVERIFY(attendre(client.postLong(chemin)).isNull());
        // A download returns bytes and not a JSON value, so the same empty answer becomes an empty
        // array.
        QVERIFY(attendre(client.telecharger(chemin)).isEmpty());
    }
}

void TestClient::reponseScalaire()
{
    ServeurTest serveur;
    serveur.route("GET", "/api/v1/vrai/", ReponseScriptee::json("true"));
    // The spaces around the number are part of the test: whitespace around a lone value is
    // allowed, while a second value after it is refused in reponseIllisible().
    serveur.route("GET", "/api/v1/nombre/", ReponseScriptee::json(" 42 "));
    serveur.route("GET", "/api/v1/liste/", ReponseScriptee::json("[1,{\"a\":\"é\"}]"));
    ClientApi client(serveur.origine());
    QCOMPARE(attendre(client.get(QStringLiteral("vrai/"))), QJsonValue(true));
    QCOMPARE(attendre(client.get(QStringLiteral("nombre/"))).toInt(), 42);
    QCOMPARE(attendre(client.get(QStringLiteral("liste/"))), parse("[1,{\"a\":\"é\"}]"));
}

void TestClient::reponseIllisible_data()
{
    QTest::addColumn<QByteArray>("corps");
    QTest::newRow("pas du JSON") << QByteArray("<html>ok</html>");
    // Each value is valid alone, but a response must hold exactly one, so decoding may not stop
    // after the first.
    QTest::newRow("deux valeurs") << QByteArray("1 2");
    // The byte C3 opens a two-byte UTF-8 sequence, but the closing quote follows it, so the text
    // is cut in the middle of a character.
    QTest::newRow("UTF-8 invalide") << QByteArray("\"caf\xC3\"");
}

// Une réponse de succès illisible échoue au décodage, pas en ErreurApi.
void TestClient::reponseIllisible()
{
    QFETCH(QByteArray, corps);
    ServeurTest serveur;
    serveur.parDefaut(ReponseScriptee::json(corps));
    ClientApi client(serveur.origine());
    QVERIFY_THROWS_EXCEPTION(modeles::ErreurDecodage, attendre(client.get(QStringLiteral("x/"))));
}

// Statuses 401, 413, 429 and 5xx have a fixed message whatever the body says. For 403 and 404 the
// server's detail wins, with a fixed text as fallback. In this table a list of errors is only
// passed on with a 400.
void TestClient::tableDesErreurs_data()
{
    QTest::addColumn<int>("statut");
    QTest::addColumn<QByteArray>("corps");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("erreurs");

    // Carrying both a detail and a list, this body shows for each status which of the two is used
    // and which is dropped.
    const QByteArray detailEtListe = R"({"detail":"Action réservée.","erreurs":["a","b"]})";
    QTest::newRow("401") << 401 << detailEtListe << "Votre session a expiré : reconnectez-vous." << QStringList{};
    QTest::newRow("403 détail") << 403 << detailEtListe << "Action réservée." << QStringList{};
    QTest::newRow("403 sans détail") << 403 << QByteArray("{}") << "Votre rôle ne permet pas cette action."
                                     << QStringList{};
    QTest::newRow("403 détail nombre") << 403 << QByteArray(R"({"detail":7})") << "7" << QStringList{};
    // The decimal must come out as written, without the extra digits that its binary form could
    // bring.
    QTest::newRow("403 détail décimal") << 403 << QByteArray(R"({"detail":0.1})") << "0.1" << QStringList{};
    QTest::newRow("404 détail") << 404 << QByteArray(R"({"detail":"Travail 9 introuvable."})")
                                << "Travail 9 introuvable." << QStringList{};
    QTest::newRow("404 html") << 404 << QByteArray("<h1>Not found</h1>")
                              << "Élément introuvable : il a peut-être été supprimé." << QStringList{};
    // A null detail counts as missing, so the fallback is shown.
    QTest::newRow("404 détail null") << 404 << QByteArray(R"({"detail":null})")
                                     << "Élément introuvable : il a peut-être été supprimé." << QStringList{};
    QTest::newRow("413") << 413 << detailEtListe << "Fichier trop volumineux." << QStringList{};
    QTest::newRow("429") << 429 << QByteArray() << "Trop de tentatives : patientez une minute." << QStringList{};
    QTest::newRow("500") << 500 << detailEtListe << "Le serveur rencontre un problème. Réessayez dans un instant."
                         << QStringList{};
    QTest::newRow("503 html") << 503 << QByteArray("<html>")
                              << "Le serveur rencontre un problème. Réessayez dans un instant." << QStringList{};
    // Entries that are not texts are converted, so 12 becomes "12" beside the first message. With
    // no detail, the general text stands in.
    QTest::newRow("400 liste seule") << 400 << QByteArray(R"({"erreurs":["Titre obligatoire.",12]})")
                                     << "Données invalides." << QStringList{"Titre obligatoire.", "12"};
    // An empty detail is still a detail: it is kept as an empty message, whereas the null on the
    // next row gives the fallback.
    QTest::newRow("400 détail vide") << 400 << QByteArray(R"({"detail":""})") << "" << QStringList{};
    QTest::newRow("400 détail null") << 400 << QByteArray(R"({"detail":null,"erreurs":null})")
                                     << "Données invalides." << QStringList{};
    // A wrongly typed list is ignored on its own and does not spoil the detail read beside it.
    QTest::newRow("400 erreurs pas une liste") << 400 << QByteArray(R"({"detail":"Non.","erreurs":"x"})")
                                               << "Non." << QStringList{};
    QTest::newRow("400 détail et liste") << 400 << detailEtListe << "Action réservée." << QStringList{"a", "b"};
    QTest::newRow("422 html") << 422 << QByteArray("<html>erreur</html>") << "Erreur inattendue (422)."
                              << QStringList{};
    // The body is valid JSON but not an object, so it is treated like HTML or an empty body: the
    // message only quotes the status.
    QTest::newRow("400 liste JSON") << 400 << QByteArray("[\"a\"]") << "Erreur inattendue (400)." << QStringList{};
    QTest::newRow("409 vide") << 409 << QByteArray() << "Erreur inattendue (409)." << QStringList{};
}

// Chaque statut d'erreur, reçu du vrai serveur, devient son message.
void TestClient::tableDesErreurs()
{
    QFETCH(int, statut);
    QFETCH(QByteArray, corps);
    QFETCH(QString, message);
    QFETCH(QStringList, erreurs);

    ServeurTest serveur;
    serveur.parDefaut(ReponseScriptee::json(corps, statut));
    ClientApi client(serveur.origine());
    const ErreurApi erreur = erreurDe(client.get(QStringLiteral("x/")));
    QCOMPARE(erreur.message, message);
    QCOMPARE(erreur.statut, std::optional<int>(statut));
    QCOMPARE(erreur.erreurs, erreurs);
    // what() must give the same text in UTF-8, so that code catching a plain std::exception still
    // shows the accents correctly.
    QCOMPARE(QString::fromUtf8(erreur.what()), message);
}

void TestClient::pannesDeTransport()
{
    // Un port où plus personne n'écoute.
    QTcpServer libre;
    // Port 0 lets the system choose a free port. The number has to be read before close(), after
    // which the socket no longer has one.
    QVERIFY(libre.listen(QHostAddress::LocalHost, 0));
    const quint16 port = libre.serverPort();
    libre.close();
    ClientApi refuse(QStringLiteral("http://127.0.0.1:%1").arg(port));
    ErreurApi erreur = erreurDe(refuse.get(QStringLiteral("x/")));
    QCOMPARE(erreur.message, QStringLiteral("Pas de connexion au serveur. Vérifiez le réseau puis réessayez."));
    // A missing status is how a caller tells a transport failure from an answer given by the
    // server.
    QCOMPARE(erreur.statut, std::nullopt);

    // Une connexion fermée sans réponse.
    ServeurTest serveur;
    ReponseScriptee fermer;
    fermer.fermer = true;
    serveur.parDefaut(fermer);
    ClientApi client(serveur.origine());
    erreur = erreurDe(client.post(QStringLiteral("x/")));
    QCOMPARE(erreur.message, textes::pasDeConnexion);
    QCOMPARE(erreur.statut, std::nullopt);
    QVERIFY(erreur.erreurs.isEmpty());
}

// Both clients trust the same authorities, so only the certificate shown by the server differs
// between the accepted and the refused connection.
void TestClient::tlsReconnuEtRefuse()
{
    ServeurTest reconnu(test::Securite::Tls);
    reconnu.parDefaut(ReponseScriptee::json(R"({"ok":true})"));
    ClientApi client(reconnu.origine(), ServeurTest::autorites());
    QCOMPARE(attendre(client.get(QStringLiteral("x/"))).toObject().value("ok"), QJsonValue(true));

    ServeurTest inconnu(test::Securite::TlsInconnu);
    inconnu.parDefaut(ReponseScriptee::json("{}"));
    ClientApi mefiant(inconnu.origine(), ServeurTest::autorites());
    const ErreurApi erreur = erreurDe(mefiant.get(QStringLiteral("x/")));
    QCOMPARE(erreur.message, QStringLiteral("Connexion sécurisée impossible avec le serveur."));
    QCOMPARE(erreur.statut, std::nullopt);
    // The refusal must come during the handshake, before any HTTP request, so neither path nor
    // headers reach an unrecognised server.
    QVERIFY(inconnu.requetes().isEmpty());
}

// Le délai court jusqu'à la ligne d'état ; l'envoi de fichier a le délai long ;
// la réponse tardive est ignorée, même un 401.
void TestClient::delaiJusquALaTeteSeulement()
{
    ServeurTest serveur(test::Securite::Tls);
    // A 401 is chosen because it would have a visible effect if it were still handled: it would
    // call the expiry callback.
    ReponseScriptee lente = ReponseScriptee::json(R"({"detail":"trop tard"})", 401);
    lente.delaiAvantStatutMs = 600;
    serveur.route("GET", "/api/v1/lent/", lente);
    ReponseScriptee envoiLent = ReponseScriptee::json(R"({"id":5})", 201);
    envoiLent.delaiAvantStatutMs = 600;
    serveur.route("POST", "/api/v1/bat/", envoiLent);

    // Both answers take 600 ms. That is over the 200 ms of an ordinary call, which fails, and
    // under the 3000 ms of a file upload, which succeeds.
    ClientApi client(serveur.origine(), ServeurTest::autorites(), DelaisClient{200ms, 3000ms});
    client.jeton = QStringLiteral("j");
    int expirations = 0;
    client.rappelExpiration = [&] { ++expirations; };

    const ErreurApi erreur = erreurDe(client.get(QStringLiteral("lent/")));
    QCOMPARE(erreur.message, QStringLiteral("Le serveur met trop de temps à répondre. Réessayez."));
    QCOMPARE(erreur.statut, std::nullopt);

    const QJsonValue reponse = attendre(client.envoyerFichier(QStringLiteral("bat/"), QStringLiteral("bat.pdf"), "%PDF"));
    QCOMPARE(reponse.toObject().value("id").toInt(), 5);

    // La réponse tardive du premier appel est arrivée entre-temps sans effet.
    QTest::qWait(100);
    // The late answer is due 600 ms after the first call, and the upload alone waits that long
    // again, so it has had time to arrive when the counter is read.
    QCOMPARE(expirations, 0);
    QCOMPARE(client.jeton, std::optional<QString>(QStringLiteral("j")));
}

// Une fois la tête reçue, la lecture du corps n'a pas de limite.
void TestClient::corpsLentSansLimite()
{
    ServeurTest serveur;
    ReponseScriptee bloquee = ReponseScriptee::json(R"({"titre":"Vitrine boulangerie"})");
    bloquee.corpsBloque = true;
    serveur.parDefaut(bloquee);
    // The client is held by pointer so that the test can destroy it while the call is still
    // waiting.
    auto client = std::make_unique<ClientApi>(serveur.origine(), QList<QSslCertificate>{}, DelaisClient{500ms, 500ms});

    bool fini = false;
    // Client and flag are passed as parameters and not captured: the lambda is a temporary that
    // dies at the end of this statement, while the coroutine goes on and would then read captures
    // that no longer exist.
    auto tache = [](ClientApi &c, bool &sortie) -> QCoro::Task<> {
        try {
            co_await c.get(QStringLiteral("x/"));
        } catch (...) {
        }
        sortie = true;
    }(*client, fini);
    // Waiting 1500 ms covers three times the 500 ms delay, so a limit that also applied to the
    // body would have ended the call by then.
    QVERIFY(!test::attendreQue([&] { return fini; }, 1500));

    // Fin du test : le client détruit termine l'appel.
    client.reset();
    // The call must be seen to end here, while the flag it writes to still exists.
    QVERIFY(test::attendreQue([&] { return fini; }));
}

// Une connexion fermée au milieu du corps est une panne de transport, pas une réponse tronquée.
void TestClient::corpsTronqueEstUnePanne()
{
    ServeurTest serveur;
    ReponseScriptee tronquee = ReponseScriptee::json(R"({"titre":"Vitrine boulangerie"})");
    tronquee.corpsTronque = true;
    serveur.parDefaut(tronquee);
    ClientApi client(serveur.origine());
    const ErreurApi erreur = erreurDe(client.get(QStringLiteral("x/")));
    QCOMPARE(erreur.message, textes::pasDeConnexion);
    // The status is dropped although the head came through, so a caller cannot take the cut answer
    // for one given by the server.
    QCOMPARE(erreur.statut, std::nullopt);
}

// Two calls share one token and both receive a 401, but the session must be told only once. The
// first failure makes the callback clear the token, so the second no longer matches a current
// token and stays silent.
void TestClient::expirationUneSeuleFois()
{
    ServeurTest serveur;
    serveur.parDefaut(ReponseScriptee::json(R"({"detail":"jeton inconnu"})", 401));
    ClientApi client(serveur.origine());
    client.jeton = QStringLiteral("vieux");
    int expirations = 0;
    client.rappelExpiration = [&] {
        ++expirations;
        client.jeton.reset(); // la session oublie le jeton avant toute attente
    };

    // QCoro tasks start running as soon as they are created, so both requests leave with the token
    // before either result is awaited.
    auto a = client.get(QStringLiteral("a/"));
    auto b = client.get(QStringLiteral("b/"));
    QCOMPARE(erreurDe(std::move(a)).statut, std::optional<int>(401));
    QCOMPARE(erreurDe(std::move(b)).statut, std::optional<int>(401));
    QCOMPARE(serveur.requetes().size(), 2);
    QCOMPARE(expirations, 1);

    // Sans jeton (connexion), un 401 ne lance rien.
    QCOMPARE(erreurDe(client.post(QStringLiteral("auth/connexion/"))).message,
             QStringLiteral("Votre session a expiré : reconnectez-vous."));
    // The counter is still 1 after the login attempt, which had no token to expire yet still gets
    // the usual 401 message.
    QCOMPARE(expirations, 1);
}

// Le 401 tardif d'une session précédente ne déconnecte pas la suivante.
void TestClient::expirationSeulementPourLeJetonCourant()
{
    ServeurTest serveur;
    ReponseScriptee tardif = ReponseScriptee::json("{}", 401);
    // The 300 ms leave time to change the token between sending the request and receiving its 401.
    tardif.delaiAvantStatutMs = 300;
    serveur.parDefaut(tardif);
    ClientApi client(serveur.origine());
    int expirations = 0;
    client.rappelExpiration = [&] { ++expirations; };

    client.jeton = QStringLiteral("session-1");
    // The request leaves with session-1. When its 401 comes back the current token is session-2,
    // so the callback is not called and the new token stays in place.
    auto ancienne = client.get(QStringLiteral("travaux/"));
    client.jeton = QStringLiteral("session-2"); // déconnexion puis nouvelle connexion
    QCOMPARE(erreurDe(std::move(ancienne)).statut, std::optional<int>(401));
    QCOMPARE(expirations, 0);
    QCOMPARE(client.jeton, std::optional<QString>(QStringLiteral("session-2")));
}

void TestClient::envoiMultipartOctetPourOctet()
{
    ServeurTest serveur;
    serveur.parDefaut(ReponseScriptee::json(R"({"id":1})", 201));
    ClientApi client(serveur.origine());
    client.jeton = QStringLiteral("t");
    // The length is explicit because the data starts with a zero byte, at which a constructor
    // without a length would stop. The FF byte is not valid UTF-8, so any pass through text would
    // alter the content.
    const QByteArray octets("\x00\x01\xFFPDF", 6);
    attendre(client.envoyerFichier(QStringLiteral("travaux/4/bat/"), QStringLiteral("maquette \"é\".pdf"), octets,
                                   {{"type", "client"}, {"commentaire", "v2 à valider"}}));

    const auto requete = serveur.derniere();
    QCOMPARE(requete.methode, QByteArray("POST"));
    QCOMPARE(requete.entete("authorization"), QByteArray("Bearer t"));
    const QByteArray type = requete.entete("content-type");
    QVERIFY2(type.startsWith("multipart/form-data; boundary="), type.constData());
    // The boundary is taken from the request itself, so the test does not depend on how the client
    // chooses it.
    const QByteArray limite = requete.limiteMultipart();
    QVERIFY(!limite.isEmpty());

    // The fields come first, in the order given, and the file last. Each part has its headers, an
    // empty line and its data followed by CRLF, and the final boundary ends with two more dashes.
    // In the file name the quotes are escaped with a backslash and é stays as raw UTF-8.
    const QByteArray attendu = "--" + limite + "\r\n"
        "Content-Disposition: form-data; name=\"type\"\r\n\r\n"
        "client\r\n"
        "--" + limite + "\r\n"
        "Content-Disposition: form-data; name=\"commentaire\"\r\n\r\n"
        "v2 \xC3\xA0 valider\r\n"
        "--" + limite + "\r\n"
        "Content-Disposition: form-data; name=\"fichier\"; filename=\"maquette \\\"\xC3\xA9\\\".pdf\"\r\n"
        "Content-Type: application/octet-stream\r\n\r\n"
        + octets + "\r\n"
        "--" + limite + "--\r\n";
    QCOMPARE(requete.corps, attendu);
}

void TestClient::telechargerRendLesOctets()
{
    ServeurTest serveur;
    // The explicit length keeps the zero byte and what follows it inside the array.
    const QByteArray pdf("%PDF-1.4\n\xE2\x80\xA6\x00 binaire", 19);
    ReponseScriptee reponse;
    reponse.entetes = {{"Content-Type", "application/pdf"}};
    reponse.corps = pdf;
    serveur.parDefaut(reponse);
    ClientApi client(serveur.origine());
    // The body is not JSON, and both download calls must return it byte for byte without trying to
    // decode it.
    QCOMPARE(attendre(client.telecharger(QStringLiteral("travaux/3/brief/pdf/"))), pdf);
    QCOMPARE(attendre(client.telechargerApres(Corps{{"ids", QJsonArray{1, 2}}})), pdf);

    // Calling parDefaut() again replaces the answer for the same server. A download that fails
    // goes through the same error reading as other calls, so the JSON detail becomes the message
    // and is not returned as file content.
    serveur.parDefaut(ReponseScriptee::json(R"({"detail":"Rien à exporter."})", 400));
    QCOMPARE(erreurDe(client.telechargerApres({})).message, QStringLiteral("Rien à exporter."));
}

// Un client détruit pendant qu'un appel attend : l'appel finit en perte de connexion.
void TestClient::clientDetruitPendantUnAppel()
{
    ServeurTest serveur;
    ReponseScriptee lente = ReponseScriptee::json("{}");
    lente.delaiAvantStatutMs = 2000;
    serveur.parDefaut(lente);

    // The first pass destroys the client before the status line arrives, the second once the head
    // is in and the body is blocked. Both waits must end with the same error.
    for (const bool teteRecue : {false, true}) {
        if (teteRecue) {
            ReponseScriptee bloquee = ReponseScriptee::json(R"({"a":"b"})");
            bloquee.corpsBloque = true;
            serveur.parDefaut(bloquee);
        }
        auto client = std::make_unique<ClientApi>(serveur.origine(), QList<QSslCertificate>{},
                                                  DelaisClient{300ms, 300ms});
        // An empty optional means the call has not failed yet. Only ErreurApi fills it, so another
        // kind of exception would leave it empty and fail the wait below.
        std::optional<QString> echec;
        auto tache = [](ClientApi &c, std::optional<QString> &sortie) -> QCoro::Task<> {
            try {
                co_await c.get(QStringLiteral("x/"));
            } catch (const ErreurApi &erreur) {
                sortie = erreur.message;
            }
        }(*client, echec);
        // The server is shared by both passes and its list of requests keeps growing, so the
        // second pass waits for two.
        QVERIFY(test::attendreQue([&] { return serveur.requetes().size() >= (teteRecue ? 2 : 1); }));
        // The pause lets the head arrive in the second pass. It has to stay well under the 300 ms
        // delay, otherwise the first pass would end with the timeout message instead of the lost
        // connection.
        QTest::qWait(50);
        client.reset();
        QVERIFY2(test::attendreQue([&] { return echec.has_value(); }), teteRecue ? "tête reçue" : "avant la tête");
        QCOMPARE(*echec, textes::pasDeConnexion);
    }
}

QTEST_GUILESS_MAIN(TestClient)
#include "tst_client.moc"
