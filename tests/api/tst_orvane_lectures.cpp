// La façade contre un vrai serveur local : la lecture des listes, des octets, des compteurs,
// des pages de mouvements et des fichiers.

#include "tst_orvane_banc.h"

using namespace essai_orvane;

// Runs the reading calls of Orvane against a local server. A test scripts the server's default
// reply or a route, points a ClientApi at the server's origin, builds an Orvane on that client and
// blocks in attendre() until the call has its result or throws. Where a slot has a twin ending in
// _data, Qt Test runs the twin first and then calls the slot once per row, so server, client and
// Orvane are rebuilt for every row and no reply leaks into the next.
class TestOrvaneLectures : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test recognises this slot by its name and runs it once, ahead of the tests, so what it
    // sets holds for the whole class.
    void initTestCase() { localeFrancaise(); }
    void listes_data();
    void listes();
    void octets_data();
    void octets();
    void compteurs_data();
    void compteurs();
    void versionPubliee_data();
    void versionPubliee();
    void pagesDeMouvements_data();
    void pagesDeMouvements();
    void motsDePasseProvisoires_data();
    void motsDePasseProvisoires();
    void fichierDUnLienDuServeur();
};

// ---------------------------------------------------------------------------
// Listes : liste nue partout ; « results » pour les cinq opérations qui l'acceptent seulement.

void TestOrvaneLectures::listes_data()
{
    // The calls return different types, a page for mouvements() and lists elsewhere. compte()
    // brings them to one column type whose awaited result is the number of elements read.
    QTest::addColumn<Compte>("appel");
    // An object the call is expected to keep. listes() repeats it inside the scripted bodies, so
    // the count tells how many copies got through.
    QTest::addColumn<QByteArray>("element");
    QTest::addColumn<bool>("accepteResults");

    const QByteArray unId = R"({"id":1})";
    QTest::newRow("notifications") << compte([](Orvane &o) { return o.notifications(); }) << unId << true;
    QTest::newRow("travaux") << compte([](Orvane &o) { return o.travaux("tous", false, "", false); })
                             << QByteArray(R"({"id":1,"client":"Pharmacie Centrale"})") << true;
    QTest::newRow("articles") << compte([](Orvane &o) { return o.articles(); }) << unId << true;
    QTest::newRow("mouvements") << compte([](Orvane &o) { return o.mouvements(std::nullopt, 1); })
                                << QByteArray(R"({"id":1,"article":{"id":7}})") << true;
    QTest::newRow("pieces") << compte([](Orvane &o) { return o.pieces(); }) << unId << true;

    // From this row on the flag is false: the same elements wrapped in "results" must count as 0,
    // although a bare list of them is read normally.
    QTest::newRow("production") << compte([](Orvane &o) { return o.production("tous"); })
                                << QByteArray(R"({"nom":"Impression","travaux":[]})") << false;
    QTest::newRow("machinesActives") << compte([](Orvane &o) { return o.machinesActives(); }) << unId << false;
    QTest::newRow("clients") << compte([](Orvane &o) { return o.clients(); }) << unId << false;
    QTest::newRow("equipe") << compte([](Orvane &o) { return o.equipe(); }) << unId << false;
    QTest::newRow("travauxAFacturer")
        << compte([](Orvane &o) { return o.travauxAFacturer(std::nullopt, std::nullopt, {}, {}); }) << unId << false;
    QTest::newRow("typesMatiere") << compte([](Orvane &o) { return o.typesMatiere(); }) << unId << false;
    QTest::newRow("fournisseurs") << compte([](Orvane &o) { return o.fournisseurs(); }) << unId << false;
    QTest::newRow("magasins") << compte([](Orvane &o) { return o.magasins(); }) << unId << false;
    QTest::newRow("vehicules") << compte([](Orvane &o) { return o.vehicules(); }) << unId << false;
    QTest::newRow("congesAApprouver") << compte([](Orvane &o) { return o.congesAApprouver(); }) << unId << false;
    QTest::newRow("absences") << compte([](Orvane &o) { return o.absences(false); }) << unId << false;
    QTest::newRow("soldesConges") << compte([](Orvane &o) { return o.soldesConges(2026); }) << unId << false;
    QTest::newRow("utilisateurs") << compte([](Orvane &o) { return o.utilisateurs(); }) << unId << false;
    QTest::newRow("roles") << compte([](Orvane &o) { return o.roles(); }) << unId << false;
    QTest::newRow("appareils") << compte([](Orvane &o) { return o.appareils(); }) << unId << false;
}

void TestOrvaneLectures::listes()
{
    QFETCH(Compte, appel);
    QFETCH(QByteArray, element);
    QFETCH(bool, accepteResults);

    // One reply to script and the number of elements that should come out of it. The cases are
    // crossed with the rows, so every call meets all of them.
    struct Cas {
        const char *nom;
        ReponseScriptee reponse;
        qsizetype attendus;
    };
    // With {"id":1} as element, the first body is [{"id":1},3,"x",null,[],{"id":1}]: six entries,
    // two of them objects, so 2. The second holds three objects and a 7, so 3 where "results" is
    // accepted and 0 elsewhere. The remaining bodies must give an empty result and not an
    // exception, which would end the test.
    const QList<Cas> cas{
        {"liste nue, éléments non objets sautés",
         ReponseScriptee::json("[" + element + R"(,3,"x",null,[],)" + element + "]"), 2},
        {"objet avec results",
         ReponseScriptee::json(R"({"count":3,"next":null,"results":[)" + element + "," + element + ",7," + element
                               + "]}"),
         accepteResults ? 3 : 0},
        {"results qui n'est pas une liste", ReponseScriptee::json(R"({"results":{"id":1}})"), 0},
        {"objet sans results", ReponseScriptee::json(R"({"detail":"rien"})"), 0},
        {"texte", ReponseScriptee::json(R"("liste")"), 0},
        {"204", ReponseScriptee::vide(), 0},
    };
    for (const Cas &c : cas) {
        // Built inside the loop so that a case starts with a fresh server and client.
        ServeurTest serveur;
        serveur.parDefaut(c.reponse);
        ClientApi client(serveur.origine());
        Orvane orvane(client);
        const qsizetype lus = attendre(appel(orvane));
        // The row name identifies the call but not the reply, so the message adds the name of the
        // case. A failure leaves the slot, and the cases after it are not tried for that row.
        QVERIFY2(lus == c.attendus, qPrintable(QStringLiteral("%1 : %2 lus au lieu de %3")
                                                   .arg(QString::fromUtf8(c.nom))
                                                   .arg(lus)
                                                   .arg(c.attendus)));
    }
}

// ---------------------------------------------------------------------------
// Octets : le corps tel qu'il est venu, sans décodage.

void TestOrvaneLectures::octets_data()
{
    QTest::addColumn<Octets>("appel");

    // The streamed value must have exactly the column's type, hence the explicit Octets around the
    // lambda.
    QTest::newRow("briefPdf") << Octets([](Orvane &o) { return o.briefPdf(5); });
    QTest::newRow("briefExcel") << Octets([](Orvane &o) { return o.briefExcel(5); });
    QTest::newRow("exporterFacturation") << Octets([](Orvane &o) { return o.exporterFacturation({3}, false); });
    QTest::newRow("rapportMargesCsv") << Octets([](Orvane &o) { return o.rapportMargesCsv(mars1, mars31); });
    QTest::newRow("fichier") << Octets([](Orvane &o) { return o.fichier("/media/vocal/3.m4a"); });
}

void TestOrvaneLectures::octets()
{
    QFETCH(Octets, appel);

    // The length is given because the array holds a zero byte: without it the text would stop
    // after the 4 bytes that precede it. 7 bytes of prefix plus the 8 of {"id":1} make 15. 0xFF
    // and 0xFE cannot occur in UTF-8, so a pass through text decoding would alter the body.
    const QByteArray binaire("PK\x03\x04\x00\xFF\xFE{\"id\":1}", 15);
    ServeurTest serveur;
    ReponseScriptee reponse;
    reponse.entetes = {{"Content-Type", "application/octet-stream"}};
    reponse.corps = binaire;
    serveur.parDefaut(reponse);
    ClientApi client(serveur.origine());
    Orvane orvane(client);
    QCOMPARE(attendre(appel(orvane)), binaire);

    // The same server now answers without a body, which must give an empty array and not an error.
    serveur.parDefaut(ReponseScriptee::vide());
    QCOMPARE(attendre(appel(orvane)), QByteArray());
}

// ---------------------------------------------------------------------------
// Comptes : l'entier « non_lues » de l'objet répondu.

void TestOrvaneLectures::compteurs_data()
{
    QTest::addColumn<QByteArray>("reponse");
    QTest::addColumn<int>("attendu"); // -1 : échec de lecture

    // Just a JSON integer inside an object is accepted. "7" is not converted, 7.5 is not cut down
    // to 7, and neither [7] nor a bare 7 is searched for a value. Zero is a valid count, which is
    // why failure is marked by -1.
    QTest::newRow("entier") << QByteArray(R"({"non_lues":7,"autre":1})") << 7;
    QTest::newRow("zéro") << QByteArray(R"({"non_lues":0})") << 0;
    QTest::newRow("texte") << QByteArray(R"({"non_lues":"7"})") << -1;
    QTest::newRow("décimal") << QByteArray(R"({"non_lues":7.5})") << -1;
    QTest::newRow("absent") << QByteArray(R"({"lues":7})") << -1;
    QTest::newRow("liste") << QByteArray("[7]") << -1;
    QTest::newRow("nombre seul") << QByteArray("7") << -1;
}

void TestOrvaneLectures::compteurs()
{
    QFETCH(QByteArray, reponse);
    QFETCH(int, attendu);

    ServeurTest serveur;
    serveur.parDefaut(ReponseScriptee::json(reponse));
    ClientApi client(serveur.origine());
    Orvane orvane(client);

    // Both calls read the same field, so an unusable reply must make both throw. The return keeps
    // -1 from being compared with a count.
    if (attendu < 0) {
        QVERIFY_THROWS_EXCEPTION(modeles::ErreurDecodage, attendre(orvane.compteurNotifications()));
        QVERIFY_THROWS_EXCEPTION(modeles::ErreurDecodage, attendre(orvane.lireNotifications()));
        return;
    }
    QCOMPARE(attendre(orvane.compteurNotifications()), attendu);
    // The result comes from the reply and not from the ids sent: one id goes out and, in the first
    // row, 7 comes back.
    QCOMPARE(attendre(orvane.lireNotifications(QList<qint64>{1})), attendu);
}

void TestOrvaneLectures::versionPubliee_data()
{
    QTest::addColumn<ReponseScriptee>("reponse");
    QTest::addColumn<int>("build"); // 0 : aucune version

    // The general build (51) and the macOS one (52) differ on purpose, so that reading one in
    // place of the other shows up.
    QTest::newRow("publiée") << ReponseScriptee::json(R"({"build":51,"plateformes":{"macos":{"build":52}}})") << 51;
    QTest::newRow("build null") << ReponseScriptee::json(R"({"build":null})") << 0;
    QTest::newRow("build absent") << ReponseScriptee::json(R"({"version":"1.4"})") << 0;
    // The object inside the list is well formed, but a list is not opened to look for it.
    QTest::newRow("liste") << ReponseScriptee::json(R"([{"build":51}])") << 0;
    QTest::newRow("204") << ReponseScriptee::vide() << 0;
}

void TestOrvaneLectures::versionPubliee()
{
    QFETCH(ReponseScriptee, reponse);
    QFETCH(int, build);

    ServeurTest serveur;
    serveur.parDefaut(reponse);
    ClientApi client(serveur.origine());
    Orvane orvane(client);

    const std::optional<modeles::VersionPubliee> version = attendre(orvane.versionPubliee());
    // Unlike the counters, a reply without a usable build is an ordinary result: an empty
    // optional, no exception.
    if (build == 0) {
        QVERIFY(!version);
        return;
    }
    // QVERIFY leaves the slot on failure, so the dereferences below are reached only with a value.
    QVERIFY(version);
    QCOMPARE(version->build, build);
    QCOMPARE(version->buildPour("macos"), std::optional<qint64>(52));
}

// ---------------------------------------------------------------------------
// Cas particuliers

void TestOrvaneLectures::pagesDeMouvements_data()
{
    QTest::addColumn<QByteArray>("reponse");
    QTest::addColumn<int>("nombre");
    QTest::addColumn<bool>("suivante");

    // One quantity is a string, the other a negative number, and one article has no designation.
    // Rows expecting 2 check that both forms are kept as movements.
    const QByteArray m1 = R"({"id":1,"article":{"id":7,"designation":"Vinyle blanc"},"quantite":"12.5"})";
    const QByteArray m2 = R"({"id":2,"article":{"id":8},"quantite":-3})";
    QTest::newRow("liste nue") << QByteArray("[" + m1 + "," + m2 + "]") << 2 << false;
    // "count" says 120 while one movement is present: the size comes from the list itself, and
    // "next" serves only to tell that another page exists.
    QTest::newRow("page suivante")
        << QByteArray(R"({"count":120,"next":"https://serveur/api/v1/stock/mouvements/?page=2","results":[)" + m1
                      + "]}")
        << 1 << true;
    QTest::newRow("dernière page") << QByteArray(R"({"count":51,"next":null,"results":[)" + m2 + "]}") << 1 << false;
    QTest::newRow("sans next") << QByteArray(R"({"results":[)" + m1 + "," + m2 + "]}") << 2 << false;
    // The two parts are read separately: no list gives 0 movements, yet any text in "next", even
    // one that is no address, still announces a page.
    QTest::newRow("objet sans résultats") << QByteArray(R"({"next":"page-2"})") << 0 << true;
}

void TestOrvaneLectures::pagesDeMouvements()
{
    QFETCH(QByteArray, reponse);
    QFETCH(int, nombre);
    QFETCH(bool, suivante);

    ServeurTest serveur;
    serveur.parDefaut(ReponseScriptee::json(reponse));
    ClientApi client(serveur.origine());
    Orvane orvane(client);

    const modeles::PageMouvements page = attendre(orvane.mouvements(std::nullopt, 1));
    QCOMPARE(page.mouvements.size(), nombre);
    QCOMPARE(page.suivante, suivante);
    // Depending on the row the first movement is m1 (article 7) or m2 (article 8), so either id
    // passes. The guard matters because first() must not be called on an empty list.
    if (nombre > 0)
        QVERIFY(page.mouvements.first().article.id == 7 || page.mouvements.first().article.id == 8);
}

void TestOrvaneLectures::motsDePasseProvisoires_data()
{
    QTest::addColumn<QByteArray>("reponse");
    QTest::addColumn<QString>("motDePasse");

    // A missing field and a null one both end as an empty string, with no exception, and the user
    // is still read.
    QTest::newRow("donné") << QByteArray(R"({"id":12,"username":"salma","mot_de_passe_provisoire":"k7-Lune-42"})")
                           << QStringLiteral("k7-Lune-42");
    QTest::newRow("absent") << QByteArray(R"({"id":12,"username":"salma"})") << QString();
    QTest::newRow("null") << QByteArray(R"({"id":12,"username":"salma","mot_de_passe_provisoire":null})")
                          << QString();
}

void TestOrvaneLectures::motsDePasseProvisoires()
{
    QFETCH(QByteArray, reponse);
    QFETCH(QString, motDePasse);

    ServeurTest serveur;
    // Set as the default reply, this body with status 201 answers the creation and also the later
    // request for a password.
    serveur.parDefaut(ReponseScriptee::json(reponse, 201));
    ClientApi client(serveur.origine());
    Orvane orvane(client);

    const auto [utilisateur, provisoire] = attendre(orvane.creerUtilisateur(Corps{{"username", "salma"}}));
    QCOMPARE(utilisateur.id, 12);
    QCOMPARE(utilisateur.username, QStringLiteral("salma"));
    QCOMPARE(provisoire, motDePasse);

    // Same body, other call: here the password alone is returned, and again it is empty when the
    // field is missing or null.
    QCOMPARE(attendre(orvane.motDePasseProvisoire(12)), motDePasse);
}

// Un lien de fichier qui commence par « / » part de la racine du serveur, jeton compris.
void TestOrvaneLectures::fichierDUnLienDuServeur()
{
    ServeurTest serveur;
    ReponseScriptee image;
    image.corps = "\x89PNG";
    // The reply is tied to this exact path, with no default set, so a request sent under another
    // prefix would not receive the image.
    serveur.route("GET", "/media/bats/3.png", image);
    ClientApi client(serveur.origine());
    // Must be set before the call, since the request is expected to carry it.
    client.jeton = QStringLiteral("jeton-fichier");
    Orvane orvane(client);

    QCOMPARE(attendre(orvane.fichier("/media/bats/3.png")), QByteArray("\x89PNG"));
    // The target as received: the path is unchanged, with no API prefix put in front.
    QCOMPARE(serveur.derniere().cible, QByteArray("/media/bats/3.png"));
    QCOMPARE(serveur.derniere().entete("authorization"), QByteArray("Bearer jeton-fichier"));
}

// No widget is used, so an application object without a graphical interface is enough to run the
// event loop. The .moc is included below because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestOrvaneLectures)
#include "tst_orvane_lectures.moc"
