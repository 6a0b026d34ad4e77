// Les relevés des notifications contre le serveur de test, les bulles montrées par le double
// des notifications du système, et le toucher d'une bulle.

#include "ecrans/machines.h"
#include "ecrans/stock.h"
#include "navigation.h"
#include "plateforme/notifications.h"
#include "push.h"
#include "support/environnement.h"
#include "support/notifications_factices.h"
#include "widgets/navigateur.h"

#include <QtTest>

using test::attendre;
using test::attendreQue;
using test::ReponseScriptee;
using test::utilisateur;

namespace {

// Runs Push against a test server and a double of the system notifications. A test fills the list
// the server returns, has Push poll it, then compares the bubbles recorded by the double with the
// highest id Push remembers. The first poll for a user sets that mark without showing anything, so
// tests of new bubbles poll once beforehand. The last test goes the other way: it touches a bubble
// and follows its payload to the opened page and the read request.
const QString cheminListe = QStringLiteral("/api/v1/notifications/");
const QString cheminLire = QStringLiteral("/api/v1/notifications/lire/");

// Builds one entry as the server would send it, unread and aimed at travail 40 unless told
// otherwise. The title and text carry the id, so a test can tell which entry a bubble came from.
QJsonObject notification(qint64 id, bool lue = false, const QString &type = QStringLiteral("travail"),
                         std::optional<qint64> cible = 40)
{
    QJsonObject n{
        {QStringLiteral("id"), id},
        {QStringLiteral("evenement"), QStringLiteral("brief_refuse")},
        {QStringLiteral("titre"), QStringLiteral("Titre %1").arg(id)},
        {QStringLiteral("texte"), QStringLiteral("Texte %1").arg(id)},
        {QStringLiteral("lue"), lue},
    };
    // Without a target id, the key stays present with a JSON null, since a default QJsonValue is
    // null.
    n.insert(QStringLiteral("cible"), QJsonObject{{QStringLiteral("type"), type},
                                                  {QStringLiteral("id"), cible ? QJsonValue(*cible) : QJsonValue()}});
    return n;
}

// Un atelier de test : la session connectée, les notifications factices et Push.
struct Banc {
    // Members are destroyed in reverse order, so push goes first, while the environment and the
    // notifications double it was given are still alive. Keep push last.
    test::Environnement e;
    NotificationsFactices notifications;
    QJsonArray liste;
    std::unique_ptr<Push> push;

    explicit Banc(qint64 id = 7)
    {
        // The handler reads liste again at each request, so assigning b.liste is enough to change
        // the next reply. It holds this, so the bench must stay where it was built.
        e.serveur.route("GET", cheminListe, [this](const test::RequeteRecue &) {
            return ReponseScriptee::json(QJsonDocument(liste).toJson(QJsonDocument::Compact));
        });
        // The 4 is what toucher() later waits for in the session's unread count.
        e.serveur.route("POST", cheminLire, ReponseScriptee::json(R"({"non_lues": 4})"));
        e.connecte(utilisateur(id));
        Services s = e.services();
        // The double's address goes into the Services before Push is built from them.
        s.notifications = &notifications;
        push = std::make_unique<Push>(s);
    }

    void demarrer() { attendre(push->demarrer()); }
    void relever() { attendre(push->notificationsBureau()); }
    // Counts the requests received on the read path; the comparison adds 1 for a match and 0
    // otherwise.
    int lectures() const
    {
        int n = 0;
        for (const auto &r : e.serveur.requetes())
            n += r.chemin == cheminLire;
        return n;
    }
};

} // namespace

class TestPushBureau : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void premierReleveNoteSeulement();
    void nouvellesMontreesLaPremiereEnDernier();
    void cinqBullesAuPlus();
    void dejaLueMonteSansBulle();
    void sansNotificationsDuSystemeRienNeSAffiche();
    void panneDUneBulleNeLaRemontrePas();
    void listeEnPanneJournalisee_data();
    void listeEnPanneJournalisee();
    void autreUtilisateurRepartDuDebut();
    void listeDUnUtilisateurPartiIgnoree();
    void personneDeConnecteAucuneRequete();
    void chargeDUneBulle();
    void toucher_data();
    void toucher();
};

void TestPushBureau::premierReleveNoteSeulement()
{
    Banc b;
    b.demarrer();
    QVERIFY(b.push->pret());
    // The ids are out of order on purpose: the mark must be the maximum, 9, and not the first or
    // last entry.
    b.liste = {notification(3), notification(9), notification(5)};

    b.relever();

    QVERIFY(b.notifications.bulles.isEmpty());
    QCOMPARE(b.push->plusHautId(), std::optional<qint64>(9));
    QCOMPARE(b.push->utilisateur(), std::optional<qint64>(7));
}

void TestPushBureau::nouvellesMontreesLaPremiereEnDernier()
{
    Banc b;
    b.demarrer();
    // Polling an empty list uses up the silent first poll and sets the mark to 0, so every id of
    // the next list counts as new.
    b.relever();
    QCOMPARE(b.push->plusHautId(), std::optional<qint64>(0));

    b.liste = {notification(12), notification(11), notification(10)};
    b.relever();

    // The list comes as 12, 11, 10 and is shown from its end, so the entry at the head of the list
    // is the last bubble to appear.
    QCOMPARE(b.notifications.ids(), (QList<qint64>{10, 11, 12}));
    const auto &derniere = b.notifications.bulles.last();
    QCOMPARE(derniere.titre, QStringLiteral("Titre 12"));
    QCOMPARE(derniere.texte, QStringLiteral("Texte 12"));
    // The payload is compared as a JSON object, so the order of its keys doesn't matter.
    QCOMPARE(test::objetJson(derniere.charge.toUtf8()),
             (QJsonObject{{"notification", 12}, {"evenement", "brief_refuse"}, {"cible_type", "travail"},
                          {"cible_id", 40}}));
    QCOMPARE(b.push->plusHautId(), std::optional<qint64>(12));
}

void TestPushBureau::cinqBullesAuPlus()
{
    Banc b;
    b.demarrer();
    // This first poll puts the mark at 2, which makes entry 2 an old one in the next list.
    b.liste = {notification(2)};
    b.relever();

    b.liste = {};
    // Eight new entries, 18 down to 11, come before the old one. The first five, 18 to 14, get a
    // bubble; 13, 12 and 11 get none, and the mark moves to 18, above them.
    for (qint64 id = 18; id >= 11; --id)
        b.liste.append(notification(id));
    b.liste.append(notification(2));
    b.relever();

    // Les cinq premières de la liste, la cinquième montrée d'abord.
    QCOMPARE(b.notifications.ids(), (QList<qint64>{14, 15, 16, 17, 18}));
    QCOMPARE(b.push->plusHautId(), std::optional<qint64>(18));
}

void TestPushBureau::dejaLueMonteSansBulle()
{
    Banc b;
    b.demarrer();
    b.liste = {notification(4)};
    b.relever();

    // Entry 30 is above the mark of 4 but already read: the mark moves up to 30 and no bubble is
    // shown.
    b.liste = {notification(30, true), notification(4)};
    b.relever();

    QVERIFY(b.notifications.bulles.isEmpty());
    QCOMPARE(b.push->plusHautId(), std::optional<qint64>(30));
}

void TestPushBureau::sansNotificationsDuSystemeRienNeSAffiche()
{
    Banc b;
    // Must be set before demarrer(), which is where the initialisation is attempted.
    b.notifications.initialisationEnPanne = true;
    // Announced before the call that logs it; Qt Test also fails the test if the message never
    // comes.
    QTest::ignoreMessage(QtDebugMsg, "Notifications de l'ordinateur indisponibles : service absent");
    b.demarrer();
    QVERIFY(!b.push->pret());

    // Polling goes on even though pret() is false: the first poll handles the empty list, the
    // second moves the mark to 8 without a bubble.
    b.relever();
    b.liste = {notification(8)};
    b.relever();

    QVERIFY(b.notifications.bulles.isEmpty());
    QCOMPARE(b.push->plusHautId(), std::optional<qint64>(8));
}

void TestPushBureau::panneDUneBulleNeLaRemontrePas()
{
    Banc b;
    b.demarrer();
    b.relever();
    b.liste = {notification(3), notification(2), notification(1)};
    // One display succeeds and the next one fails. Since the list is shown from its end, bubble 1
    // appears, bubble 2 is refused and 3 isn't shown either.
    b.notifications.affichagesAvantPanne = 1;

    QTest::ignoreMessage(QtDebugMsg, "Notifications non affichées : bulle refusée");
    b.relever();
    QCOMPARE(b.notifications.ids(), (QList<qint64>{1}));

    // The same list is polled again with the failure setting changed. Nothing is added, because
    // the mark had already reached 3 in spite of the refused bubble.
    b.notifications.affichagesAvantPanne = -1;
    b.relever();
    QCOMPARE(b.notifications.ids(), (QList<qint64>{1}));
    QCOMPARE(b.push->plusHautId(), std::optional<qint64>(3));
}

void TestPushBureau::listeEnPanneJournalisee_data()
{
    QTest::addColumn<QByteArray>("corps");
    QTest::addColumn<int>("statut");
    // The first row fails by its status, 403. The second has status 200 but an id that is text
    // where a number is expected, so the failure comes from reading the body.
    QTest::newRow("refusée") << QByteArray(R"({"detail": "Accès refusé."})") << 403;
    // Une réponse illisible n'est pas une ErreurApi : elle est journalisée de même.
    QTest::newRow("illisible") << QByteArray(R"([{"id": "douze"}])") << 200;
}

void TestPushBureau::listeEnPanneJournalisee()
{
    QFETCH(QByteArray, corps);
    QFETCH(int, statut);
    Banc b;
    b.demarrer();
    b.relever();
    // Replaces the bench's list route after a successful first poll, so the mark is already 0 and
    // must still be 0 after the failure.
    b.e.serveur.route("GET", cheminListe, ReponseScriptee::json(corps, statut));

    // The cause differs between the two rows, so the pattern asks for some text after the colon
    // without fixing it.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Notifications non affichées : .+")));
    b.relever();
    QVERIFY(b.notifications.bulles.isEmpty());
    QCOMPARE(b.push->plusHautId(), std::optional<qint64>(0));
}

void TestPushBureau::autreUtilisateurRepartDuDebut()
{
    Banc b;
    b.demarrer();
    b.relever();
    // For user 7, whose mark is 0, entry 6 would be new and would get a bubble. User 8 starts
    // afresh, so the same entry just sets the mark.
    b.liste = {notification(6)};

    // Un autre utilisateur se connecte sur cet ordinateur : son premier relevé ne montre rien.
    b.e.serveur.route("POST", QStringLiteral("/api/v1/auth/connexion/"),
                      ReponseScriptee::json(test::texteJson(
                          {{"jeton", "t2"}, {"utilisateur", utilisateur(8)}})));
    attendre(b.e.session.connecter(QStringLiteral("sami"), QStringLiteral("secret")));
    b.relever();

    QVERIFY(b.notifications.bulles.isEmpty());
    QCOMPARE(b.push->utilisateur(), std::optional<qint64>(8));
    QCOMPARE(b.push->plusHautId(), std::optional<qint64>(6));
}

void TestPushBureau::listeDUnUtilisateurPartiIgnoree()
{
    Banc b;
    b.demarrer();
    // La liste du premier utilisateur traîne ; celle du second arrive aussitôt.
    b.e.serveur.route("GET", cheminListe, [](const test::RequeteRecue &requete) {
        // The token tells the two users' requests apart on the same path. The first user's reply,
        // with id 50, is held back 300 ms; the second's, with id 6, leaves at once.
        const bool premier = requete.entete("authorization").contains("jeton-1");
        ReponseScriptee r = ReponseScriptee::json(premier ? R"([{"id": 50}])" : R"([{"id": 6}])");
        r.delaiAvantStatutMs = premier ? 300 : 0;
        return r;
    });
    // Not awaited here: this poll has to stay in flight while the user changes.
    auto premier = b.push->notificationsBureau();
    // Waits until the server has the request, so that it really left with the first user's token.
    // Connecting sooner could send it under the second one.
    QVERIFY(attendreQue([&] { return b.e.serveur.derniere().chemin == cheminListe; }));

    b.e.serveur.route("POST", QStringLiteral("/api/v1/auth/connexion/"),
                      ReponseScriptee::json(test::texteJson({{"jeton", "t2"}, {"utilisateur", utilisateur(8)}})));
    attendre(b.e.session.connecter(QStringLiteral("sami"), QStringLiteral("secret")));
    b.relever();
    QCOMPARE(b.push->plusHautId(), std::optional<qint64>(6));

    // La liste du premier, arrivée ensuite, ne devient pas celle du second.
    attendre(std::move(premier));
    // By now both replies have been handled. Had the late one been applied, the mark would be 50.
    QCOMPARE(b.push->utilisateur(), std::optional<qint64>(8));
    QCOMPARE(b.push->plusHautId(), std::optional<qint64>(6));
}

void TestPushBureau::personneDeConnecteAucuneRequete()
{
    // Banc isn't used here because it connects a user in its constructor.
    test::Environnement e;
    e.deconnecte();
    NotificationsFactices notifications;
    Services s = e.services();
    s.notifications = &notifications;
    Push push(s);
    attendre(push.notificationsBureau());
    QVERIFY(e.serveur.requetes().isEmpty());
    QCOMPARE(push.utilisateur(), std::optional<qint64>());
}

void TestPushBureau::chargeDUneBulle()
{
    modeles::NotificationOrvane n;
    n.id = 21;
    n.evenement = QStringLiteral("machine_panne");
    // A notification with no target still gives all four keys, the two cible ones as null, so
    // whoever reads the payload finds a fixed set of keys.
    QCOMPARE(test::objetJson(Push::charge(n).toUtf8()),
             (QJsonObject{{"notification", 21}, {"evenement", "machine_panne"}, {"cible_type", QJsonValue()},
                          {"cible_id", QJsonValue()}}));
}

void TestPushBureau::toucher_data()
{
    QTest::addColumn<QString>("charge");
    QTest::addColumn<int>("lectures"); // demandes de lecture envoyées
    QTest::addColumn<QString>("page"); // la page ouverte ; vide : aucune

    QTest::newRow("article") << R"({"notification":12,"evenement":"stock_seuil","cible_type":"article","cible_id":5})"
                             << 1 << "EcranStock";
    // Ids written as text are accepted like numbers: "12" is marked read and "3" opens the machine
    // page.
    QTest::newRow("identifiants en texte")
        << R"({"notification":"12","evenement":"machine_panne","cible_type":"machine","cible_id":"3"})" << 1
        << "EcranMachines";
    // Marking as read and opening a page are independent. Without a usable cible_id the read
    // request still leaves, but no page opens.
    QTest::newRow("sans cible_id") << R"({"notification":12,"evenement":"machine_panne","cible_type":"machine"})"
                                   << 1 << "";
    QTest::newRow("cible_id nul") << R"({"notification":12,"cible_type":"machine","cible_id":null})" << 1 << "";
    // The reverse case: the target is complete, so the page opens, but there is no notification id
    // to mark as read.
    QTest::newRow("sans notification") << R"({"cible_type":"machine","cible_id":3})" << 0 << "EcranMachines";
    // 12.5 is refused as an id and not rounded to 12, so no read request is sent; the target is
    // still followed.
    QTest::newRow("identifiant décimal") << R"({"notification":12.5,"cible_type":"machine","cible_id":3})" << 0
                                         << "EcranMachines";
    // From here on the payload isn't a JSON object, so a touch neither sends a read request nor
    // opens a page.
    QTest::newRow("pas du JSON") << "notification=12" << 0 << "";
    QTest::newRow("une liste") << R"([{"notification":12}])" << 0 << "";
    QTest::newRow("vide") << "" << 0 << "";
}

void TestPushBureau::toucher()
{
    QFETCH(QString, charge);
    QFETCH(int, lectures);
    QFETCH(QString, page);

    Banc b;
    b.demarrer();
    Navigateur navigateur;
    navigateur.definirRacine(new QWidget);
    // Touching a bubble finds the navigator through this global pointer, so it must be set before
    // the touch.
    cleNavigation() = &navigateur;

    b.notifications.toucher(charge);
    // Reset before the checks, because a failing QCOMPARE returns at once and would leave the
    // global pointing at a destroyed local. Navigation has to happen during the touch itself for
    // this to work.
    cleNavigation() = nullptr;

    if (page.isEmpty()) {
        // The root widget isn't counted in pages(), so an empty list means that the touch opened
        // nothing.
        QVERIFY(navigateur.pages().isEmpty());
    } else {
        QCOMPARE(navigateur.pages().size(), 1);
        QCOMPARE(QString::fromLatin1(navigateur.pageCourante()->metaObject()->className()), page);
    }
    if (lectures == 0) {
        // Une requête partie après le toucher est revenue : une lecture l'aurait précédée.
        b.e.serveur.route("GET", QStringLiteral("/api/v1/notifications/compteur/"),
                          ReponseScriptee::json(R"({"non_lues": 1})"));
        attendre(b.e.orvane.compteurNotifications());
        QCOMPARE(b.lectures(), 0);
        return;
    }
    // Marquée lue en arrière-plan : le compte répondu passe dans la session.
    QVERIFY(attendreQue([&] { return b.e.session.nonLues() == 4; }));
    QCOMPARE(b.lectures(), 1);
    // La page ouverte peut lire ses propres données : on retrouve la lecture parmi les requêtes.
    QByteArray corpsLecture;
    for (const auto &r : b.e.serveur.requetes())
        if (r.chemin == cheminLire)
            corpsLecture = r.corps;
    // The id leaves as the number 12, also for the row where the payload held it as text.
    QCOMPARE(test::objetJson(corpsLecture), (QJsonObject{{"ids", QJsonArray{12}}}));
}

QTEST_MAIN(TestPushBureau)
#include "tst_push_bureau.moc"
