// La session contre le serveur de test et un coffre en mémoire : restauration au lancement,
// connexion, déconnexion, expiration du jeton et nombre de non lues.

#include "support/environnement.h"

#include <QSignalSpy>
#include <QtTest>

using test::attendre;
using test::Environnement;
using test::objetJson;
using test::ReponseScriptee;
using test::texteJson;
using test::utilisateur;

namespace {

// Runs a Session against a scripted HTTP server and an in-memory vault. Each test builds its own
// Environnement, so no state passes from one to the next. It arranges the vault and the server
// routes, waits with attendre on a session call, then compares what the session reports with the
// client's token, the vault's contents and journal, or the requests the server received. Signal
// spies are created after the setup, so they count only what the tested call emits. Tests with a
// _data slot run once for each of its rows.
const QString moiChemin = QStringLiteral("/api/v1/moi/");
const QString connexionChemin = QStringLiteral("/api/v1/auth/connexion/");
const QString deconnexionChemin = QStringLiteral("/api/v1/auth/deconnexion/");

// The default token differs from the ones tests put in the vault beforehand ("jeton-garde",
// "ancien"), so finding "jeton-neuf" afterwards proves that it came from this reply.
ReponseScriptee reponseConnexion(qint64 id = 7, const QString &jeton = QStringLiteral("jeton-neuf"))
{
    return ReponseScriptee::json(texteJson(
        QJsonObject{{QStringLiteral("jeton"), jeton}, {QStringLiteral("utilisateur"), utilisateur(id)}}));
}

ReponseScriptee coupure()
{
    // Only fermer is set. A cut carries no HTTP status, unlike a 500, and the session has to cope
    // with both.
    ReponseScriptee r;
    r.fermer = true;
    return r;
}

// Ce que la réponse de « moi/ » est au lancement.
enum class Reponse { Utilisateur, Refus401, Panne500, Coupure, PasUnObjet, Illisible };

} // namespace

// Lets QTest carry the enum in a data column. The macro specialises a Qt template, so it has to
// stand at file scope, after the anonymous namespace is closed.
Q_DECLARE_METATYPE(Reponse)

class TestSession : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sansJetonAucuneRequete();
    void restauration_data();
    void restauration();
    void lectureDuCoffreEnPanne();

    void connexionEnvoieLeCorps();
    void nomAppareil_data();
    void nomAppareil();
    void connexionEffaceLeMessage();
    void connexionReponseIncomplete_data();
    void connexionReponseIncomplete();
    void connexionRefusee();
    void connexionSansCoffre();

    void deconnexion_data();
    void deconnexion();

    void expirationOublieTout();
    void expirationUneSeuleFoisPourPlusieursRequetes();
    void reponseApresDeconnexionIgnoree();

    void changementDeMotDePasse();
    void majNonLuesNeNotifieQueLesChangements();
};

void TestSession::sansJetonAucuneRequete()
{
    // No token is put in the vault, so demarrer() has nothing to confirm: the session becomes
    // ready with no user and no message, and the server hears nothing. The single change signal
    // announces the move to ready.
    Environnement e;
    QSignalSpy changements(&e.session, &Session::change);
    QVERIFY(!e.session.pret());

    attendre(e.session.demarrer());

    QVERIFY(e.session.pret());
    QVERIFY(!e.session.moi());
    QVERIFY(!e.session.message());
    QVERIFY(e.serveur.requetes().isEmpty());
    QCOMPARE(changements.count(), 1);
}

void TestSession::restauration_data()
{
    // The rows follow one order of decision. A 401 wipes everything. Otherwise a readable user
    // from the server wins, then the user kept in the vault. With neither, nobody is logged in,
    // the unreachable message is set and the client loses the token, while the vault keeps it.
    QTest::addColumn<bool>("moiGarde");      // un utilisateur lisible est gardé avec le jeton
    QTest::addColumn<QString>("moiTexte");   // son texte dans le coffre, quand il est gardé
    QTest::addColumn<Reponse>("reponse");
    QTest::addColumn<qint64>("moiAttendu");  // 0 : personne
    QTest::addColumn<bool>("injoignable");   // le message « Serveur injoignable »
    QTest::addColumn<bool>("jetonAuClient");
    QTest::addColumn<bool>("clesEffacees");

    // The kept user has id 3 and the server answers with id 9, so moiAttendu tells which of the
    // two sources the session used.
    const QString garde = QString::fromUtf8(texteJson(utilisateur(3)));
    QTest::newRow("serveur confirme") << true << garde << Reponse::Utilisateur << qint64(9) << false << true << false;
    QTest::newRow("serveur confirme sans utilisateur gardé")
        << false << QString() << Reponse::Utilisateur << qint64(9) << false << true << false;
    // A refusal beats a readable kept user: id 3 is in the vault, yet nobody is restored and both
    // keys go. No message is expected at launch, unlike an expiry during use.
    QTest::newRow("jeton refusé") << true << garde << Reponse::Refus401 << qint64(0) << false << false << true;
    // A 500 says nothing about the token, so the session opens with the kept user 3 and the client
    // keeps its token.
    QTest::newRow("panne serveur, utilisateur gardé")
        << true << garde << Reponse::Panne500 << qint64(3) << false << true << false;
    QTest::newRow("coupure, utilisateur gardé") << true << garde << Reponse::Coupure << qint64(3) << false << true << false;
    QTest::newRow("coupure sans utilisateur gardé")
        << false << QString() << Reponse::Coupure << qint64(0) << true << false << false;
    // Text that does not parse counts as no kept user, hence the same four expected values as the
    // cut without a user: 0, true, false, false.
    QTest::newRow("utilisateur gardé illisible") << true << QStringLiteral("pas du json") << Reponse::Coupure
                                                 << qint64(0) << true << false << false;
    QTest::newRow("utilisateur gardé qui n'est pas un objet")
        << true << QStringLiteral("[1]") << Reponse::Coupure << qint64(0) << true << false << false;
    QTest::newRow("réponse qui n'est pas un objet, utilisateur gardé")
        << true << garde << Reponse::PasUnObjet << qint64(3) << false << true << false;
    QTest::newRow("réponse qui n'est pas un objet, sans utilisateur")
        << false << QString() << Reponse::PasUnObjet << qint64(0) << true << false << false;
    // The body is a JSON object this time, but its id is the text "sept". The server did answer,
    // yet without a usable user the outcome is the same as for a cut.
    QTest::newRow("réponse illisible comme utilisateur")
        << false << QString() << Reponse::Illisible << qint64(0) << true << false << false;
}

void TestSession::restauration()
{
    QFETCH(bool, moiGarde);
    QFETCH(QString, moiTexte);
    QFETCH(Reponse, reponse);
    QFETCH(qint64, moiAttendu);
    QFETCH(bool, injoignable);
    QFETCH(bool, jetonAuClient);
    QFETCH(bool, clesEffacees);

    Environnement e;
    // The token is present in every row, so a request always leaves and derniere() below has
    // something to return.
    e.coffre.valeurs.insert(Session::cleJeton, QStringLiteral("jeton-garde"));
    // When no user is kept the key is absent, which is a different case from a key holding text
    // that cannot be read.
    if (moiGarde)
        e.coffre.valeurs.insert(Session::cleMoi, moiTexte);
    const QJsonObject confirme = utilisateur(9, {{QStringLiteral("notifications_non_lues"), 4}});
    switch (reponse) {
    case Reponse::Utilisateur:
        e.serveur.route("GET", moiChemin, ReponseScriptee::json(texteJson(confirme)));
        break;
    case Reponse::Refus401:
        e.serveur.route("GET", moiChemin, ReponseScriptee::json(R"({"detail":"Jeton invalide."})", 401));
        break;
    case Reponse::Panne500:
        e.serveur.route("GET", moiChemin, ReponseScriptee::json("{}", 500));
        break;
    case Reponse::Coupure:
        e.serveur.route("GET", moiChemin, coupure());
        break;
    case Reponse::PasUnObjet:
        e.serveur.route("GET", moiChemin, ReponseScriptee::json("[]"));
        break;
    case Reponse::Illisible:
        e.serveur.route("GET", moiChemin, ReponseScriptee::json(R"({"id":"sept"})"));
        break;
    }
    // Created before demarrer(), otherwise signals emitted during the restoration would be missed.
    QSignalSpy changements(&e.session, &Session::change);

    attendre(e.session.demarrer());

    QVERIFY(e.session.pret());
    // Zero stands for no user, which works because the rows use only 3 and 9 as real ids.
    QCOMPARE(e.session.moi() ? e.session.moi()->id : 0, moiAttendu);
    QCOMPARE(e.session.message(),
             injoignable ? std::optional<QString>(textesSession::serveurInjoignable) : std::nullopt);
    // The client and the vault are checked apart because they can differ: after a cut without a
    // kept user the client has no token, but the vault still holds it.
    QCOMPARE(e.client.jeton.has_value(), jetonAuClient);
    QCOMPARE(e.serveur.derniere().entete("Authorization"), QByteArray("Bearer jeton-garde"));
    if (clesEffacees) {
        QVERIFY(e.coffre.valeurs.isEmpty());
    } else {
        // Le jeton gardé reste pour le prochain lancement, même quand le serveur est injoignable.
        QCOMPARE(e.coffre.valeurs.value(Session::cleJeton), QStringLiteral("jeton-garde"));
    }
    if (reponse == Reponse::Utilisateur) {
        QCOMPARE(e.session.nonLues(), 4);
        // The server's answer replaces the kept copy: the vault held user 3 or nothing, and now
        // holds user 9 with its 4 unread.
        QCOMPARE(objetJson(e.coffre.valeurs.value(Session::cleMoi).toUtf8()), confirme);
    }
    // La dernière notification annonce une session prête.
    QVERIFY(changements.count() >= 1);
}

void TestSession::lectureDuCoffreEnPanne()
{
    Environnement e;
    // The token really is in the vault, so the absence of any request can only come from the
    // failed read.
    e.coffre.valeurs.insert(Session::cleJeton, QStringLiteral("jeton-garde"));
    e.coffre.lectureEnPanne = true;

    attendre(e.session.demarrer());

    // Une lecture en panne compte comme une clé absente : rien n'est demandé au serveur.
    QVERIFY(e.session.pret());
    QVERIFY(!e.session.moi());
    QVERIFY(!e.session.message());
    QVERIFY(e.serveur.requetes().isEmpty());
}

void TestSession::connexionEnvoieLeCorps()
{
    Environnement e;
    e.deconnecte();
    e.serveur.route("POST", connexionChemin, reponseConnexion(7));
    QSignalSpy moiChange(&e.session, &Session::moiChange);

    // The spaces show which field is trimmed: "  lea \t" must leave as "lea", while " mot de passe
    // " must keep its outer spaces, since they may belong to the password.
    attendre(e.session.connecter(QStringLiteral("  lea \t"), QStringLiteral(" mot de passe ")));

    const test::RequeteRecue requete = e.serveur.derniere();
    QCOMPARE(requete.methode, QByteArray("POST"));
    QCOMPARE(requete.entete("Authorization"), QByteArray());
    const QJsonObject attendu{
        {QStringLiteral("identifiant"), QStringLiteral("lea")},
        {QStringLiteral("mot_de_passe"), QStringLiteral(" mot de passe ")},
        {QStringLiteral("appareil"), QStringLiteral("Poste de test")},
        {QStringLiteral("plateforme"), QStringLiteral("macos")},
    };
    // This comparison ignores key order and checks the values; the one on raw bytes then fixes the
    // order. QJsonObject sorts its keys, so a body serialised straight from one would begin with
    // "appareil" and fail there.
    QCOMPARE(objetJson(requete.corps), attendu);
    // Les clés partent dans l'ordre du contrat, pas dans l'ordre alphabétique.
    QCOMPARE(requete.corps, QByteArray(R"({"identifiant":"lea","mot_de_passe":" mot de passe ",)"
                                       R"("appareil":"Poste de test","plateforme":"macos"})"));

    QCOMPARE(e.session.moi()->id, 7);
    QCOMPARE(e.client.jeton, std::optional<QString>(QStringLiteral("jeton-neuf")));
    QCOMPARE(e.coffre.valeurs.value(Session::cleJeton), QStringLiteral("jeton-neuf"));
    QCOMPARE(objetJson(e.coffre.valeurs.value(Session::cleMoi).toUtf8()), utilisateur(7));
    QCOMPARE(moiChange.count(), 1);
    // Le jeton est gardé avant l'utilisateur.
    QCOMPARE(e.coffre.journal.mid(e.coffre.journal.indexOf(QStringLiteral("ecrire jeton"))),
             (QStringList{QStringLiteral("ecrire jeton"), QStringLiteral("ecrire moi")}));
}

void TestSession::nomAppareil_data()
{
    // Only the first row has a usable name. The others reach the fallback "Appareil" by different
    // paths: no name, a blank one, a failed read, and a read that never answers.
    QTest::addColumn<std::optional<QString>>("nom");
    QTest::addColumn<bool>("enPanne");
    QTest::addColumn<bool>("sansReponse");
    QTest::addColumn<QString>("envoye");

    QTest::newRow("nom du système") << std::optional<QString>(QStringLiteral("MacBook de Léa")) << false << false
                                    << QStringLiteral("MacBook de Léa");
    QTest::newRow("pas de nom") << std::optional<QString>() << false << false << QStringLiteral("Appareil");
    QTest::newRow("nom blanc") << std::optional<QString>(QStringLiteral("  ")) << false << false
                               << QStringLiteral("Appareil");
    // The name "x" is there on purpose: if the failure were ignored, "x" would be sent and the row
    // would fail. The next row uses it the same way.
    QTest::newRow("lecture en panne") << std::optional<QString>(QStringLiteral("x")) << true << false
                                      << QStringLiteral("Appareil");
    QTest::newRow("pas de réponse dans le délai") << std::optional<QString>(QStringLiteral("x")) << false << true
                                                  << QStringLiteral("Appareil");
}

void TestSession::nomAppareil()
{
    QFETCH(std::optional<QString>, nom);
    QFETCH(bool, enPanne);
    QFETCH(bool, sansReponse);
    QFETCH(QString, envoye);

    Environnement e;
    e.deconnecte();
    e.appareil.nom = nom;
    e.appareil.enPanne = enPanne;
    e.appareil.sansReponse = sansReponse;
    // Le délai du système est raccourci ; sa valeur ne change rien à la règle.
    e.session.delaiNomAppareil = std::chrono::milliseconds(50);
    e.serveur.route("POST", connexionChemin, reponseConnexion());

    // In the row without an answer, the login has to go on by itself once the 50 ms have passed; a
    // session waiting for the name would never send the request.
    attendre(e.session.connecter(QStringLiteral("lea"), QStringLiteral("secret")));

    // One read per login, in the failing rows too: neither a failure nor a timeout leads to a
    // second attempt.
    QCOMPARE(e.appareil.lectures, 1);
    QCOMPARE(objetJson(e.serveur.derniere().corps).value(QLatin1String("appareil")).toString(), envoye);
}

void TestSession::connexionEffaceLeMessage()
{
    Environnement e;
    // Jeton gardé sans utilisateur et serveur coupé : le message « injoignable » est posé.
    e.coffre.valeurs.insert(Session::cleJeton, QStringLiteral("ancien"));
    e.serveur.route("GET", moiChemin, coupure());
    attendre(e.session.demarrer());
    QVERIFY(e.session.message());

    // The spy starts once the message is set, so the single signal counted below is the one for
    // its removal.
    QSignalSpy messageChange(&e.session, &Session::messageChange);
    e.serveur.route("POST", connexionChemin, reponseConnexion());
    attendre(e.session.connecter(QStringLiteral("lea"), QStringLiteral("secret")));

    QVERIFY(!e.session.message());
    QCOMPARE(messageChange.count(), 1);
    // Le jeton gardé ne part pas avec la connexion.
    QCOMPARE(e.serveur.derniere().entete("Authorization"), QByteArray());
}

void TestSession::connexionReponseIncomplete_data()
{
    // Each body arrives in a reply scripted without an error status, so the fault lies only in its
    // content: a field is missing, has the wrong type or cannot be read.
    QTest::addColumn<QByteArray>("corps");

    QTest::newRow("sans jeton") << texteJson({{QStringLiteral("utilisateur"), utilisateur(7)}});
    QTest::newRow("jeton nombre") << texteJson({{QStringLiteral("jeton"), 12}, {QStringLiteral("utilisateur"), utilisateur(7)}});
    QTest::newRow("sans utilisateur") << texteJson({{QStringLiteral("jeton"), QStringLiteral("t")}});
    QTest::newRow("utilisateur texte")
        << texteJson({{QStringLiteral("jeton"), QStringLiteral("t")}, {QStringLiteral("utilisateur"), QStringLiteral("lea")}});
    // "utilisateur" is an object here, so checking its type is not enough; the failure has to come
    // from reading the id "sept".
    QTest::newRow("utilisateur illisible")
        << texteJson({{QStringLiteral("jeton"), QStringLiteral("t")},
                      {QStringLiteral("utilisateur"), QJsonObject{{QStringLiteral("id"), QStringLiteral("sept")}}}});
    QTest::newRow("réponse liste") << QByteArray("[]");
}

void TestSession::connexionReponseIncomplete()
{
    QFETCH(QByteArray, corps);

    Environnement e;
    e.deconnecte();
    e.serveur.route("POST", connexionChemin, ReponseScriptee::json(corps));

    // Stays false if connecter() returns normally, so a login accepted by mistake fails the test
    // as well. ErreurApi must be caught before the general clause, which would otherwise swallow
    // it and hide the wrong type.
    bool echec = false;
    try {
        attendre(e.session.connecter(QStringLiteral("lea"), QStringLiteral("secret")));
    } catch (const ErreurApi &) {
        QFAIL("une réponse incomplète n'est pas une ErreurApi");
    } catch (...) {
        echec = true;
    }
    QVERIFY(echec);
    // Nothing may be half applied. Several rows carry a valid token "t", which must reach neither
    // the client nor the vault when the user cannot be read, so both fields have to be checked
    // before either is stored.
    QVERIFY(!e.session.moi());
    QVERIFY(!e.client.jeton);
    QVERIFY(e.coffre.valeurs.isEmpty());
}

void TestSession::connexionRefusee()
{
    Environnement e;
    e.deconnecte();
    e.serveur.route("POST", connexionChemin,
                    ReponseScriptee::json(R"({"detail":"Identifiant ou mot de passe incorrect."})", 400));
    try {
        attendre(e.session.connecter(QStringLiteral("lea"), QStringLiteral("faux")));
        // Reached only when no exception is raised; without it, a login that succeeded would skip
        // the checks in the catch clause.
        QFAIL("la connexion devait échouer");
    } catch (const ErreurApi &erreur) {
        // The text comes from the "detail" field of the 400 body, and the status travels with it
        // in the same exception.
        QCOMPARE(erreur.message, QStringLiteral("Identifiant ou mot de passe incorrect."));
        QCOMPARE(erreur.statut, std::optional<int>(400));
    }
    QVERIFY(!e.session.moi());
    QVERIFY(!e.client.jeton);
    QVERIFY(e.coffre.valeurs.isEmpty());
}

// Sans trousseau, la connexion vaut pour cette exécution : la session le signale
// et rien n'est écrit.
void TestSession::connexionSansCoffre()
{
    Environnement e;
    e.deconnecte();
    // Only writes fail. The login must still succeed in memory, with a user and a token on the
    // client.
    e.coffre.ecritureEnPanne = true;
    e.serveur.route("POST", connexionChemin, reponseConnexion());
    QSignalSpy avertie(&e.session, &Session::nonMemorisee);

    attendre(e.session.connecter(QStringLiteral("lea"), QStringLiteral("secret")));
    QVERIFY(e.session.moi());
    QCOMPARE(e.client.jeton, std::optional<QString>(QStringLiteral("jeton-neuf")));
    // One warning for the whole login, although a normal login writes two keys.
    QCOMPARE(avertie.count(), 1);
    QVERIFY(e.coffre.valeurs.isEmpty());
}

void TestSession::deconnexion_data()
{
    QTest::addColumn<int>("statut"); // 0 : connexion coupée

    // The four outcomes share the same expectations: what the server says, or its silence, must
    // not keep the user logged in on this device.
    QTest::newRow("serveur d'accord") << 204;
    QTest::newRow("jeton déjà refusé") << 401;
    QTest::newRow("panne serveur") << 500;
    QTest::newRow("serveur injoignable") << 0;
}

void TestSession::deconnexion()
{
    QFETCH(int, statut);

    Environnement e;
    // Starts with 3 unread so that the return to 0 after the logout is a visible change.
    e.connecte(utilisateur(7, {{QStringLiteral("notifications_non_lues"), 3}}));
    QCOMPARE(e.session.nonLues(), 3);
    e.serveur.route("POST", deconnexionChemin, statut == 0 ? coupure() : ReponseScriptee::vide(statut));
    QSignalSpy changements(&e.session, &Session::change);

    attendre(e.session.deconnecter());

    const test::RequeteRecue requete = e.serveur.derniere();
    QCOMPARE(requete.chemin, deconnexionChemin);
    // The request must leave with the token, so the session may clear it from the client only
    // after sending.
    QCOMPARE(requete.entete("Authorization"), QByteArray("Bearer jeton-1"));
    QCOMPARE(objetJson(requete.corps), QJsonObject());

    QVERIFY(!e.session.moi());
    QCOMPARE(e.session.nonLues(), 0);
    // This matters most in the 401 row: a refusal during a wanted logout must not show the message
    // that the device was disconnected.
    QVERIFY(!e.session.message());
    QVERIFY(!e.client.jeton);
    QVERIFY(e.coffre.valeurs.isEmpty());
    // Only the last two journal entries count: the token is erased first, then the user, the same
    // order as when they are written.
    QCOMPARE(e.coffre.journal.mid(e.coffre.journal.size() - 2),
             (QStringList{QStringLiteral("effacer jeton"), QStringLiteral("effacer moi")}));
    QVERIFY(changements.count() >= 1);
}

void TestSession::expirationOublieTout()
{
    Environnement e;
    e.connecte(utilisateur(7));
    QSignalSpy messageChange(&e.session, &Session::messageChange);

    // Le rappel vide le jeton avant de rendre la main, sans attente.
    e.client.rappelExpiration();
    QVERIFY(!e.client.jeton);
    QVERIFY(!e.session.moi());
    QCOMPARE(e.session.message(), std::optional<QString>(textesSession::appareilDeconnecte));
    QCOMPARE(messageChange.count(), 1);
    // Memory is cleared at once but the vault may be emptied later, hence a wait on the condition
    // rather than an immediate check.
    QVERIFY(test::attendreQue([&] { return e.coffre.valeurs.isEmpty(); }));
}

void TestSession::expirationUneSeuleFoisPourPlusieursRequetes()
{
    Environnement e;
    e.connecte(utilisateur(7));
    e.serveur.route("GET", QStringLiteral("/api/v1/travaux/"), ReponseScriptee::json(R"({"detail":"x"})", 401));
    QSignalSpy moiChange(&e.session, &Session::moiChange);

    // Both requests are started before either is awaited, so the second is already under way when
    // the first 401 is handled. Awaiting them in turn would not test the overlap.
    auto premiere = e.client.get(QStringLiteral("travaux/"));
    auto seconde = e.client.get(QStringLiteral("travaux/"));
    // Each caller still receives its own ErreurApi; only the session's reaction is limited to
    // once.
    QVERIFY_THROWS_EXCEPTION(ErreurApi, attendre(std::move(premiere)));
    QVERIFY_THROWS_EXCEPTION(ErreurApi, attendre(std::move(seconde)));

    QCOMPARE(e.session.message(), std::optional<QString>(textesSession::appareilDeconnecte));
    QCOMPARE(moiChange.count(), 1);
    // A second expiry would add another "effacer jeton" to the journal, even if the message and
    // the user no longer changed.
    QCOMPARE(e.coffre.journal.count(QStringLiteral("effacer jeton")), 1);
}

void TestSession::reponseApresDeconnexionIgnoree()
{
    Environnement e;
    e.connecte(utilisateur(7));

    // La réponse de « moi/ » ne peut arriver qu'au retour dans la boucle d'évènements,
    // donc après l'expiration, qui oublie tout sur-le-champ.
    auto rafraichissement = e.session.rafraichir();
    e.client.rappelExpiration();
    // Awaiting the refresh lets the late reply be handled. It must finish without an exception,
    // and without bringing back the user or writing it to the vault again.
    attendre(std::move(rafraichissement));

    QVERIFY(!e.session.moi());
    QVERIFY(!e.coffre.valeurs.contains(Session::cleMoi));
}

void TestSession::changementDeMotDePasse()
{
    Environnement e;
    e.connecte(utilisateur(7, {{QStringLiteral("doit_changer_mot_de_passe"), true}}));
    QVERIFY(e.session.moi()->doit_changer_mot_de_passe);
    // The reply to the change has no body, so it cannot tell the session that the flag has fallen.
    // Only the GET that follows, whose user no longer has it set, can do so.
    e.serveur.route("POST", QStringLiteral("/api/v1/moi/mot-de-passe/"), ReponseScriptee::vide());
    e.serveur.route("GET", moiChemin, ReponseScriptee::json(texteJson(utilisateur(7))));
    // Drops the requests recorded so far, so that the count of 2 covers only the password change
    // and the refresh.
    e.serveur.oublier();

    // The outer spaces check that neither password is trimmed: " provisoire" and "12345678 " must
    // arrive as typed.
    attendre(e.session.changerMotDePasse(QStringLiteral(" provisoire"), QStringLiteral("12345678 ")));

    QCOMPARE(e.serveur.requetes().size(), 2);
    const test::RequeteRecue changement = e.serveur.requetes().first();
    QCOMPARE(changement.chemin, QStringLiteral("/api/v1/moi/mot-de-passe/"));
    QCOMPARE(objetJson(changement.corps),
             (QJsonObject{{QStringLiteral("actuel"), QStringLiteral(" provisoire")},
                          {QStringLiteral("nouveau"), QStringLiteral("12345678 ")}}));
    QCOMPARE(e.serveur.requetes().last().chemin, moiChemin);
    QVERIFY(!e.session.moi()->doit_changer_mot_de_passe);
}

void TestSession::majNonLuesNeNotifieQueLesChangements()
{
    Environnement e;
    e.connecte(utilisateur(7, {{QStringLiteral("notifications_non_lues"), 2}}));
    QSignalSpy changements(&e.session, &Session::change);
    QSignalSpy nonLues(&e.session, &Session::nonLuesChange);

    // The count is already 2, so this call must emit nothing. Then 5 emits once, and a second 5
    // leaves the total at 1.
    e.session.majNonLues(2);
    QCOMPARE(changements.count(), 0);

    e.session.majNonLues(5);
    QCOMPARE(e.session.nonLues(), 5);
    QCOMPARE(changements.count(), 1);
    QCOMPARE(nonLues.count(), 1);
    // The first call of first() gives the first emission, the second its first argument: the
    // signal carries the new count, not the difference of 3.
    QCOMPARE(nonLues.first().first().toLongLong(), 5);

    e.session.majNonLues(5);
    QCOMPARE(changements.count(), 1);
}

// Creates a QCoreApplication, enough for the event loop the requests need, so the tests run
// without a display. The moc file is included below because the Q_OBJECT class is defined in this
// source file.
QTEST_GUILESS_MAIN(TestSession)
#include "tst_session.moc"
