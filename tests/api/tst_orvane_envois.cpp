// La façade contre un vrai serveur local : les requêtes et les corps écrits tels que le
// serveur les attend, les codes d'erreur et les délais.

#include "tst_orvane_banc.h"

using namespace essai_orvane;

// Drives the façade through a real client against a local scripted server, then checks what the
// server recorded or what error came back. The table slots store each operation as a closure
// taking the façade, and the slot of the same name without the suffix runs once per row. Each run
// builds its own server, client and façade, so no request or scripted reply passes from one row to
// the next. The closures drop the operation's result, which leaves the table tests to judge the
// bytes sent or the exception raised.
class TestOrvaneEnvois : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the other slots and changes the default locale of the whole process. A
    // number formatted through that locale would come out as 1250,500 and break the expected
    // bodies below.
    void initTestCase() { localeFrancaise(); }
    void requeteDesMargesDansLeChemin();
    void joursEnNombresJson_data();
    void joursEnNombresJson();
    void corpsTelsQuEcrits_data();
    void corpsTelsQuEcrits();
    void codeDActionDansUnSeulSegment_data();
    void codeDActionDansUnSeulSegment();
    void machinesLitLeTableauDeBord();
    void erreursDuClientInchangees_data();
    void erreursDuClientInchangees();
    void delaiLongPourEnvoisEtRelecture();
};

// La requête du CSV est écrite dans le chemin ; les dates ont l'année sur quatre chiffres.
void TestOrvaneEnvois::requeteDesMargesDansLeChemin()
{
    // The client needs the server's origin, and the façade needs the client, which fixes this
    // order. Destruction runs the other way, so the server outlives both.
    ServeurTest serveur;
    serveur.parDefaut(ReponseScriptee::json("\"csv\""));
    ClientApi client(serveur.origine());
    Orvane orvane(client);

    // Year 987 has only three digits: it must go out as 0987, where unpadded formatting would give
    // 987-03-05.
    attendre(orvane.rapportMargesCsv(QDate(987, 3, 5), QDate(2026, 12, 31)));
    QCOMPARE(serveur.derniere().cible, QByteArray("/api/v1/rapports/marges/csv/?du=0987-03-05&au=2026-12-31"));
}

void TestOrvaneEnvois::joursEnNombresJson_data()
{
    // The column name and type must match the QFETCH in the test slot. A std::function can be
    // stored here because the bench header declares Appel as a metatype.
    QTest::addColumn<Appel>("appel");
    QTest::addColumn<double>("jours");

    QTest::newRow("droit de 25 jours") << appel([](Orvane &o) { return o.reglerDroitConges(14, 2026, 25.0); }) << 25.0;
    QTest::newRow("droit fractionnaire") << appel([](Orvane &o) { return o.reglerDroitConges(14, 2026, 22.5); })
                                         << 22.5;
    QTest::newRow("correction négative")
        << appel([](Orvane &o) { return o.corrigerSoldeConges(14, 2026, "Retour anticipé", -1.5); }) << -1.5;
}

void TestOrvaneEnvois::joursEnNombresJson()
{
    QFETCH(Appel, appel);
    QFETCH(double, jours);

    ServeurTest serveur;
    serveur.parDefaut(ReponseScriptee::json(R"({"id":14,"annee":2026})"));
    ClientApi client(serveur.origine());
    Orvane orvane(client);
    attendre(appel(orvane));

    // The helper aborts the run on unreadable JSON. A body that is valid but not an object becomes
    // an empty object here, so the type checks below fail.
    const QJsonObject corps = parse(serveur.derniere().corps).toObject();
    QVERIFY(corps.value("jours").isDouble());
    QCOMPARE(corps.value("jours").toDouble(), jours);
    QVERIFY(corps.value("annee").isDouble());
    QCOMPARE(corps.value("annee").toInteger(), 2026);
}

// Les octets du corps tels qu'ils partent : ordre des clés, nombres à point décimal,
// échappements et texte non ASCII en UTF-8.
void TestOrvaneEnvois::corpsTelsQuEcrits_data()
{
    QTest::addColumn<Appel>("appel");
    QTest::addColumn<QByteArray>("corps");

    // Outer spaces are trimmed from the comment while the inner one stays.
    QTest::newRow("revenir") << appel([](Orvane &o) { return o.revenir(5, "brief", " à revoir "); })
                             << QByteArray(R"({"statut":"brief","commentaire":"à revoir"})");
    QTest::newRow("changerMatiere") << appel([](Orvane &o) { return o.changerMatiere(31, 77, false); })
                                    << QByteArray(R"({"matiere":77,"autres_elements":false})");
    // An empty note is sent as an empty string, not left out, and the speed 9 travels as the
    // string "9.0".
    QTest::newRow("changerEtatMachine") << appel([](Orvane &o) { return o.changerEtatMachine(2, "panne", "", 9); })
                                        << QByteArray(R"({"statut":"panne","note_statut":"","vitesse_m2_h":"9.0"})");
    // The amounts are strings with fixed decimals: 150 becomes "150.00" with two, 1250.5 becomes
    // "1250.500" with three. The roll count and the supplier stay JSON numbers, and the first
    // argument, 7, does not appear in the body.
    QTest::newRow("receptionner") << appel([](Orvane &o) {
        return o.receptionner(7, " BL-118 ", 4, 1250.5, 3, " note ", 150);
    }) << QByteArray(R"({"nombre_rouleaux":3,"quantite":"150.00","montant_ht":"1250.500","fournisseur":4,)"
                     R"("document":"BL-118","note":"note"})");
    // The person and the type are the last arguments of the call but the first keys of the body.
    QTest::newRow("demanderConge pour un autre") << appel([](Orvane &o) {
        return o.demanderConge(QDate(2026, 3, 9), false, QDate(2026, 3, 10), true, " Mariage ", 14, "exceptionnel");
    }) << QByteArray(R"({"personne":14,"type":"exceptionnel","debut":"2026-03-09","debut_apres_midi":false,)"
                     R"("fin":"2026-03-10","fin_midi":true,"motif":"Mariage"})");
    // A whole number of days keeps its decimal, 25.0, as a bare JSON number without quotes.
    QTest::newRow("droit de 25 jours") << appel([](Orvane &o) { return o.reglerDroitConges(14, 2026, 25); })
                                       << QByteArray(R"({"annee":2026,"jours":25.0})");
    QTest::newRow("correction de -2 jours")
        << appel([](Orvane &o) { return o.corrigerSoldeConges(14, 2026, " Récupération ", -2); })
        << QByteArray(R"({"annee":2026,"jours":-2.0,"motif":"Récupération"})");
    QTest::newRow("correction d'une demi-journée")
        << appel([](Orvane &o) { return o.corrigerSoldeConges(14, 2026, "", 0.5); })
        << QByteArray(R"({"annee":2026,"jours":0.5,"motif":""})");
    // The trailing space and tab are trimmed, but the inner newline survives as an escape. Quotes
    // and the backslash are escaped too, while the curly apostrophe and the guillemets stay as raw
    // UTF-8.
    QTest::newRow("commenter avec échappements") << appel([](Orvane &o) {
        return o.commenter(5, QString::fromUtf8(" Il a dit \"d’accord\"\n\\ « œillets » \t"));
    }) << QByteArray(R"({"message":"Il a dit \"d’accord\"\n\\ « œillets »"})");
    // Une carte d'écran part dans l'ordre de l'écran, hors de tout ordre alphabétique.
    QTest::newRow("modifierUtilisateur") << appel([](Orvane &o) {
        // A QJsonObject would sort these keys and put is_active first, so the body has to be built
        // from the ordered Corps.
        return o.modifierUtilisateur(12, Corps{{"username", "salma"}, {"is_active", false}, {"role", 3}});
    }) << QByteArray(R"({"username":"salma","is_active":false,"role":3})");
    // The data also holds a commentaire: its value replaces " ok ", yet the key keeps its place at
    // the head of the body.
    QTest::newRow("transition et ses données") << appel([](Orvane &o) {
        return o.transition(5, "demarrer_impression", " ok ",
                            Corps{{"machine", 2}, {"date_prevue", "2026-03-09"}, {"commentaire", "des données"}});
    }) << QByteArray(R"({"commentaire":"des données","machine":2,"date_prevue":"2026-03-09"})");
    QTest::newRow("creerBonLivraison imbriqué") << appel([](Orvane &o) {
        // Insertion order must hold inside nested lists as well: quantite stays before element.
        Corps ligne{{"quantite", 2}, {"element", 31}};
        return o.creerBonLivraison(5, Corps{{"designation", "Bâche"}}.inserer("lignes", QList<Corps>{ligne}));
    }) << QByteArray(R"({"designation":"Bâche","lignes":[{"quantite":2,"element":31}]})");
}

void TestOrvaneEnvois::corpsTelsQuEcrits()
{
    QFETCH(Appel, appel);
    QFETCH(QByteArray, corps);

    ServeurTest serveur;
    serveur.parDefaut(ReponseScriptee::json(unTravail));
    ClientApi client(serveur.origine());
    Orvane orvane(client);
    attendre(appel(orvane));
    // Compares raw bytes, so a change of key order, spacing or number format fails even when the
    // JSON means the same.
    QCOMPARE(serveur.derniere().corps, corps);
}

// Le code d'action reste un seul segment du chemin, quoi qu'il contienne.
void TestOrvaneEnvois::codeDActionDansUnSeulSegment_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QByteArray>("cible");

    QTest::newRow("ordinaire") << "terminer_pose" << QByteArray("/api/v1/travaux/5/transitions/terminer_pose/");
    // Slashes, the question mark, the equals sign and the hash are percent-encoded; the dots stay,
    // harmless once no slash separates them.
    QTest::newRow("barres et requête") << "../../admin/roles/3?x=1#y"
                                       << QByteArray("/api/v1/travaux/5/transitions/..%2F..%2Fadmin%2Froles%2F3%3Fx%3D1%23y/");
    QTest::newRow("espace et accent") << "à faire" << QByteArray("/api/v1/travaux/5/transitions/%C3%A0%20faire/");
    // The percent sign is itself encoded, giving %252F. One decoding on the server then returns
    // the text %2F and not a slash.
    QTest::newRow("pour cent") << "%2F" << QByteArray("/api/v1/travaux/5/transitions/%252F/");
    QTest::newRow("point dans le code") << "a.b" << QByteArray("/api/v1/travaux/5/transitions/a.b/");
    // L'adresse résoudrait ces segments en remontant le chemin : refusés sans requête.
    QTest::newRow("point point") << ".." << QByteArray();
    // An empty expected target marks a code that must be refused.
    QTest::newRow("point") << "." << QByteArray();
    QTest::newRow("vide") << "" << QByteArray();
}

void TestOrvaneEnvois::codeDActionDansUnSeulSegment()
{
    QFETCH(QString, code);
    QFETCH(QByteArray, cible);

    ServeurTest serveur;
    serveur.parDefaut(ReponseScriptee::json(unTravail));
    ClientApi client(serveur.origine());
    Orvane orvane(client);

    if (cible.isEmpty()) {
        // The call and the wait both sit inside the macro, so the exception counts whether it is
        // thrown at once or when the task is awaited.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, attendre(orvane.transition(5, code)));
        QVERIFY(serveur.requetes().isEmpty());
        return;
    }
    attendre(orvane.transition(5, code));
    QCOMPARE(serveur.derniere().methode, QByteArray("POST"));
    QCOMPARE(serveur.derniere().cible, cible);
}

// Les machines viennent du tableau de bord, en une seule requête.
void TestOrvaneEnvois::machinesLitLeTableauDeBord()
{
    ServeurTest serveur;
    // The list mixes two objects with the string "x", which must be skipped without losing the
    // entry after it: three entries give two machines.
    serveur.route("GET", "/api/v1/tableau-de-bord/",
                  ReponseScriptee::json(R"({"indicateurs":{"en_cours":4},"machines":[)"
                                        R"({"id":2,"nom":"Mimaki JV150","statut":"panne"},"x",{"id":3,"nom_court":"HP"}]})"));
    ClientApi client(serveur.origine());
    Orvane orvane(client);

    const QList<modeles::Machine> machines = attendre(orvane.machines());
    QCOMPARE(serveur.requetes().size(), 1);
    QCOMPARE(machines.size(), 2);
    QCOMPARE(machines.at(0).id, 2);
    QCOMPARE(machines.at(0).statut, QStringLiteral("panne"));
    QCOMPARE(machines.at(1).id, 3);
}

void TestOrvaneEnvois::erreursDuClientInchangees_data()
{
    // The rows cover different result kinds, because each may take its own path through the façade
    // and must still let the client's error through.
    QTest::addColumn<Appel>("appel");

    QTest::newRow("enregistrement") << appel([](Orvane &o) { return o.travail(5); });
    QTest::newRow("liste") << appel([](Orvane &o) { return o.travaux("tous", false, "", false); });
    QTest::newRow("octets") << appel([](Orvane &o) { return o.briefPdf(5); });
    QTest::newRow("compte") << appel([](Orvane &o) { return o.compteurNotifications(); });
    // Even when the reply's content is not used, a failed status must still raise.
    QTest::newRow("réponse non utilisée") << appel([](Orvane &o) { return o.supprimerRole(3); });
    QTest::newRow("envoi de fichier") << appel([](Orvane &o) { return o.deposerPiece("%PDF", "f.pdf"); });
}

void TestOrvaneEnvois::erreursDuClientInchangees()
{
    QFETCH(Appel, appel);

    ServeurTest serveur;
    serveur.parDefaut(ReponseScriptee::json(R"({"detail":"Quantité invalide.","erreurs":["ligne 2"]})", 400));
    ClientApi client(serveur.origine());
    Orvane orvane(client);

    // The helper throws a std::runtime_error if the call succeeds, so a swallowed error cannot
    // pass unnoticed.
    const ErreurApi erreur = erreurApiDe(appel(orvane));
    QCOMPARE(erreur.message, QStringLiteral("Quantité invalide."));
    QCOMPARE(erreur.statut, std::optional<int>(400));
    QCOMPARE(erreur.erreurs, QStringList{QStringLiteral("ligne 2")});
}

// Les envois de fichier et la relecture d'une pièce ont le délai long ; le reste, l'ordinaire.
void TestOrvaneEnvois::delaiLongPourEnvoisEtRelecture()
{
    ServeurTest serveur;
    ReponseScriptee lente = ReponseScriptee::json(R"({"id":11})");
    // The pause falls between the two limits given to the client, 200 ms and 5000 ms: a call on
    // the ordinary limit expires, one on the long limit gets its reply. Changing any of the three
    // values must keep that order.
    lente.delaiAvantStatutMs = 600;
    serveur.parDefaut(lente);
    ClientApi client(serveur.origine(), {}, DelaisClient{200ms, 5000ms});
    Orvane orvane(client);

    QCOMPARE(attendre(orvane.relirePiece(11)).id, 11);
    QCOMPARE(attendre(orvane.deposerPiece("%PDF", "facture.pdf")).id, 11);
    QCOMPARE(erreurApiDe(orvane.piece(11)).message,
             QStringLiteral("Le serveur met trop de temps à répondre. Réessayez."));
    // Working on a piece is not enough to earn the long limit: this call expires just like the
    // plain read above.
    QCOMPARE(erreurApiDe(orvane.receptionnerPiece(11, {})).message,
             QStringLiteral("Le serveur met trop de temps à répondre. Réessayez."));
}

// Runs the slots under a QCoreApplication, so no display is needed. The moc file is included after
// it because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestOrvaneEnvois)
#include "tst_orvane_envois.moc"
