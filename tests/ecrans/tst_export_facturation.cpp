// L'export de facturation, hors écran contre le serveur de test : les jours des périodes, le
// nom du classeur, les cases cochées d'office et ce que deviennent les cases aux relectures,
// aux changements de filtre et à une réponse dépassée, les groupes par client, l'export, son
// échec au serveur et l'enregistrement manqué du classeur reçu, le choix des clients.

#include "ecrans/export_facturation.h"

#include "push.h"
#include "theme.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"

#include "support/fenetre_essai.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>

using test::attendreQue;
using test::Banc;
using test::Fenetre;
using test::ReponseScriptee;
using Periode = EcranExportFacturation::Periode;

// Lets QVariant carry the enum, which addColumn<Periode> and QFETCH need for the table of
// periodes_data. It stays outside the anonymous namespace because the macro specialises a Qt
// template.
Q_DECLARE_METATYPE(Periode)

namespace {

// Builds one job as the server would send it, with every value derived from the id: travail(3, …)
// gives T-3, D-3 and a quote of 3000. Keys in plus are merged over these defaults, so a test names
// only what differs.
QJsonObject travail(qint64 id, const QString &client, const QJsonObject &plus = {})
{
    QJsonObject t{{"id", id},
                  {"reference", QStringLiteral("T-%1").arg(id)},
                  {"titre", QStringLiteral("Travail %1").arg(id)},
                  {"client", client},
                  {"statut", "a_facturer"},
                  {"statut_libelle", "À facturer"},
                  {"date", "2026-03-10T00:00:00Z"},
                  {"livre", true},
                  {"devis_numero", QStringLiteral("D-%1").arg(id)},
                  {"devis_montant_ht", 1000.0 * double(id)}};
    return test::fusion(t, plus);
}

// Goes through the same JSON reader as a server reply, so a record made here has the fields of a
// loaded job rather than hand-set ones.
modeles::TravailAFacturer record(qint64 id, const QString &client)
{
    return modeles::TravailAFacturer::json(travail(id, client));
}

QByteArray liste(const QJsonArray &travaux)
{
    return QJsonDocument(travaux).toJson(QJsonDocument::Compact);
}

// Quatre travaux de trois clients ; le 4 est déjà exporté.
QJsonArray quatre()
{
    // Each job covers one case of the amounts. Job 1 has only its quote of 1000, job 2 has a null
    // quote, job 3 has a quote of 3000 but an invoice of 2900, and job 4 carries an export date.
    // The totals expected further down rest on these values.
    return {travail(1, "Café Zitouna"), travail(2, "Clinique Les Oliviers", {{"devis_montant_ht", QJsonValue()}}),
            travail(3, "Café Zitouna", {{"facture_montant_ht", 2900}, {"facture_numero", "F-3"}}),
            travail(4, "Boulangerie", {{"exporte_facturation_le", "2026-03-12T09:00:00Z"},
                                       {"exporte_facturation_par", QJsonObject{{"id", 6}, {"nom", "Nadia"}}}})};
}

// One screen in its window, wired to its own test server. Members are destroyed in reverse order,
// so the window goes before the server and services in banc; keep banc declared first.
struct Essai {
    Banc banc;
    Fenetre fenetre;
    // A QPointer turns null if the widget is destroyed, so it shows when the screen has gone
    // instead of dangling.
    QPointer<EcranExportFacturation> ecran;
    QJsonArray reponse = quatre();

    explicit Essai(bool bureau = true) : fenetre(bureau)
    {
        banc.connecte(test::utilisateur(1, {{"droits", QJsonArray{"marquer_facture", "voir_montants"}}}));
        // The handler captures this and serialises reponse when a request arrives. Assigning a new
        // array to reponse is therefore enough to change the next reading, and an Essai must not
        // be copied or moved once built.
        banc.serveur.route("GET", QStringLiteral("/api/v1/facturation/travaux/"),
                           [this](const test::RequeteRecue &) { return ReponseScriptee::json(liste(reponse)); });
    }
    // Shows the screen and waits for its first reading. QVERIFY returns only from this helper: on
    // a timeout the test is marked as failed, but the calling method goes on with its next line.
    void ouvrir()
    {
        ecran = new EcranExportFacturation(banc.services(), true);
        fenetre.poser(ecran);
        QVERIFY(attendreQue([&] { return charge(); }));
    }

    // Counts the readings the server has received since it started, whatever their query. The
    // first one made by ouvrir counts, so a single reload brings the number to 2.
    qsizetype lectures() const
    {
        return std::count_if(banc.serveur.requetes().cbegin(), banc.serveur.requetes().cend(),
                             [](const test::RequeteRecue &r) { return r.chemin == u"/api/v1/facturation/travaux/"; });
    }
    // Tests that the list exists before looking at the loader, since the loader may be idle when
    // there is no list yet and the tests use the list straight afterwards.
    bool charge() const { return ecran->liste() && !ecran->chargeur()->chargement(); }
    QSet<qint64> coches() const { return ecran->coches(); }
};

} // namespace

class TestExportFacturation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The theme belongs to the whole application, so it is applied once, before the first test
    // builds a widget.
    void initTestCase() { appliquerTheme(*qobject_cast<QApplication *>(QCoreApplication::instance())); }

    void periodes_data()
    {
        QTest::addColumn<Periode>("periode");
        QTest::addColumn<QDate>("aujourdhui");
        QTest::addColumn<QDate>("debut");
        QTest::addColumn<QDate>("fin");
        const QDate mars(2026, 3, 14);
        // Two null dates mean that no range at all is expected; periodes() reads this from the
        // validity of debut.
        QTest::newRow("toutes dates") << Periode::toutes << mars << QDate() << QDate();
        // The current month stops at today, 14 March, and not at the 31st.
        QTest::newRow("ce mois") << Periode::mois << mars << QDate(2026, 3, 1) << mars;
        QTest::newRow("mois dernier") << Periode::moisPrecedent << mars << QDate(2026, 2, 1) << QDate(2026, 2, 28);
        // In January the previous month belongs to the year before: from 5 January 2026 it runs
        // from 1 to 31 December 2025.
        QTest::newRow("mois dernier en janvier") << Periode::moisPrecedent << QDate(2026, 1, 5) << QDate(2025, 12, 1)
                                                 << QDate(2025, 12, 31);
        QTest::newRow("cette année") << Periode::annee << mars << QDate(2026, 1, 1) << mars;
        QTest::newRow("période choisie") << Periode::autre << mars << QDate(2025, 11, 3) << QDate(2026, 1, 9);
    }
    void periodes()
    {
        QFETCH(Periode, periode);
        QFETCH(QDate, aujourdhui);
        QFETCH(QDate, debut);
        QFETCH(QDate, fin);
        // The chosen range is passed for every row, but only the row for autre expects it back.
        // The other rows thus also check that a leftover choice does not leak into a computed
        // period.
        const auto plage = EcranExportFacturation::dates(periode, aujourdhui, PlageDates{QDate(2025, 11, 3), QDate(2026, 1, 9)});
        QCOMPARE(plage.has_value(), debut.isValid());
        // An absent range must not be dereferenced; for "toutes dates" the comparison above is the
        // whole check.
        if (plage)
            QCOMPARE(*plage, (PlageDates{debut, fin}));
    }

    void nomsDuClasseur_data()
    {
        QTest::addColumn<QStringList>("clients");
        QTest::addColumn<bool>("detail");
        QTest::addColumn<QString>("nom");
        // The same client twice still counts as one client, so the name goes into the file name.
        QTest::newRow("un client") << QStringList{"Café Zitouna", "Café Zitouna"} << false
                                   << QStringLiteral("Facturation Café Zitouna 2026-03-04.xlsx");
        QTest::newRow("un client, détaillée") << QStringList{"Café Zitouna"} << true
                                              << QStringLiteral("Facturation détaillée Café Zitouna 2026-03-04.xlsx");
        // With two different clients no name is used, and only the kind of export and the date
        // remain.
        QTest::newRow("deux clients") << QStringList{"Café Zitouna", "Boulangerie"} << false
                                      << QStringLiteral("Facturation 2026-03-04.xlsx");
    }
    void nomsDuClasseur()
    {
        QFETCH(QStringList, clients);
        QFETCH(bool, detail);
        QFETCH(QString, nom);
        QList<modeles::TravailAFacturer> travaux;
        for (qsizetype i = 0; i < clients.size(); ++i)
            travaux.append(record(i + 1, clients.at(i)));
        QCOMPARE(EcranExportFacturation::nomExport(travaux, detail, QDate(2026, 3, 4)), nom);
    }

    // Follows the ticks through one session: defaults after the first reading, clicks on group and
    // job rows, then a refresh with changed data. Each step starts from the set left by the one
    // before, so their order matters.
    void casesDOfficeEtRelectures()
    {
        Essai e;
        e.ouvrir();
        // « etats » seul : ni clients ni jours.
        const test::RequeteRecue r = e.banc.serveur.derniere();
        QCOMPARE(r.requete, QByteArray("etats=a_facturer"));
        QCOMPARE(e.coches(), (QSet<qint64>{1, 2, 3}));
        QVERIFY(test::libellesDe(*e.ecran).contains(QStringLiteral("1 travail déjà exporté : non coché d’office.")));
        // The sum takes 1000 from the quote of job 1 and 2900 from the invoice of job 3, which
        // gives 3900. Job 2 is ticked but has no amount, so it is counted apart instead of passing
        // for zero.
        QCOMPARE(e.ecran->resume()->text(), QStringLiteral("3 travaux cochés · 3 900 DT HT · 1 sans montant"));

        ModeleFacturation *modele = e.ecran->liste()->modele();
        // The tester stays attached until the method ends and checks the model at each change it
        // signals, so the clicks and the refresh below are covered too.
        QAbstractItemModelTester testeur(modele, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Groupes dans l'ordre du premier travail de chaque client.
        QCOMPARE(modele->rowCount(), 7);
        // Three client rows and four job rows make seven: 0 Café Zitouna, 1 and 2 its jobs 1 and
        // 3, 3 the clinic, 4 job 2, 5 the bakery, 6 job 4. The indexes used below follow from
        // this.
        QCOMPARE(modele->index(0).data().toString(), QStringLiteral("Café Zitouna"));
        QCOMPARE(modele->idsDe(0), (QList<qint64>{1, 3}));
        QCOMPARE(modele->index(0).data(ModeleFacturation::RoleCompte).toString(), QStringLiteral("2 travaux · 3 900 DT HT"));
        // Job 3 has both amounts, and the invoice of 2900 takes the place of the quote of 3000.
        QCOMPARE(modele->index(2).data(ModeleFacturation::RoleMontant).toString(), QStringLiteral("facture 2 900 DT HT"));
        QVERIFY(modele->index(4).data(ModeleFacturation::RoleSansMontant).toBool());
        QCOMPARE(modele->index(6).data(ModeleFacturation::RoleExporte).toString(), QStringLiteral("Exporté le 12/03/2026 par Nadia"));
        QCOMPARE(modele->index(1).data(ModeleFacturation::RoleDetails).toString(), QStringLiteral("T-1 · livré le 10/03/2026 · devis D-1"));

        // La bande d'un client : toutes cochées, un clic les décoche ; en partie, il les coche toutes.
        QTest::mouseClick(e.ecran->liste()->viewport(), Qt::LeftButton, {}, e.ecran->liste()->rectLigne(0).center());
        QCOMPARE(e.coches(), (QSet<qint64>{2}));
        // Row 1 is job 1. Ticking it alone leaves job 3 of the same client unticked, hence the
        // mixed state on the client row.
        QTest::mouseClick(e.ecran->liste()->viewport(), Qt::LeftButton, {}, e.ecran->liste()->rectLigne(1).center());
        QCOMPARE(EtatCoches(modele->index(0).data(ModeleFacturation::RoleCoche).toInt()), EtatCoches::mixte);
        QTest::mouseClick(e.ecran->liste()->viewport(), Qt::LeftButton, {}, e.ecran->liste()->rectLigne(0).center());
        QCOMPARE(e.coches(), (QSet<qint64>{1, 2, 3}));
        // Leaves {1, 2} ticked, so that the refresh meets a job unticked by hand as well as ticked
        // ones.
        e.ecran->changerCoches({3}, false);

        // Une relecture garde les choix, oublie un travail parti et ne coche pas le nouveau.
        e.reponse = {quatre().at(0), quatre().at(2), quatre().at(3), travail(5, "Boulangerie")};
        // Of the ticked jobs 1 and 2, the new reply still holds only job 1. Job 3 is there but was
        // unticked, and job 5 is new, so {1} must remain.
        actualisation()->declencher();
        // Both conditions are needed. The loader is still idle if the refresh has not started, and
        // the server counts the request before the screen has taken in the reply.
        QVERIFY(attendreQue([&] { return e.lectures() == 2 && !e.ecran->chargeur()->chargement(); }));
        QCOMPARE(e.coches(), (QSet<qint64>{1}));
        QCOMPARE(e.ecran->boutonToutCocher()->text(), QStringLiteral("tout cocher"));
        // This button takes every job in the list, including job 4, which the defaults leave out
        // because it is already exported.
        e.ecran->boutonToutCocher()->click();
        QCOMPARE(e.coches(), (QSet<qint64>{1, 3, 4, 5}));
        QCOMPARE(e.ecran->boutonToutCocher()->text(), QStringLiteral("tout décocher"));
    }

    void filtresEtReponseDepassee()
    {
        Essai e;
        e.ouvrir();
        // Le seul état choisi reste choisi ; les cases se vident et rien ne se recharge.
        e.ecran->ongletsEtats().at(0)->click();
        QCOMPARE(e.ecran->etats(), QStringList{"a_facturer"});
        QVERIFY(e.ecran->ongletsEtats().at(0)->actif());
        QVERIFY(e.coches().isEmpty());
        QVERIFY(!e.ecran->defautsAppliques());
        QVERIFY(!e.ecran->boutonExporter()->isEnabled());
        // An absence cannot be waited for, so the event loop runs for 50 ms to let an unwanted
        // request reach the server before the count is checked.
        QTest::qWait(50);
        QCOMPARE(e.lectures(), 1);

        // Une réponse lente d'un filtre remplacé n'y touche pas : seule la dernière coche.
        e.banc.serveur.route("GET", QStringLiteral("/api/v1/facturation/travaux/"), [](const test::RequeteRecue &r) {
            // The query tells the two filters apart: without a start date the reply is held back
            // for 400 ms, with one it leaves at once. The older request is therefore answered
            // last.
            if (!r.requete.contains("du=")) {
                ReponseScriptee lente = ReponseScriptee::json(liste({travail(7, "Lente")}));
                lente.delaiAvantStatutMs = 400;
                return lente;
            }
            return ReponseScriptee::json(liste({travail(8, "Rapide"), travail(9, "Rapide")}));
        });
        e.ecran->ongletsEtats().at(1)->click();
        // The slow request must have reached the server before the filter changes again; otherwise
        // there would be no outdated reply to ignore.
        QVERIFY(attendreQue([&] { return e.lectures() == 2; }));
        e.ecran->choisirPeriode(Periode::mois);
        QVERIFY(attendreQue([&] { return e.lectures() == 3 && e.charge(); }));
        const test::RequeteRecue derniere = e.banc.serveur.derniere();
        QCOMPARE(derniere.parametre("du"), QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1).toString(Qt::ISODate));
        QCOMPARE(derniere.parametre("au"), QDate::currentDate().toString(Qt::ISODate));
        // Both jobs are ticked because the filter change cleared the ticks and the defaults apply
        // anew to the reply that is kept.
        QCOMPARE(e.coches(), (QSet<qint64>{8, 9}));
        // 600 ms is longer than the 400 ms delay, so the outdated reply has had time to arrive.
        // Job 7 must not have joined or replaced the ticks.
        QTest::qWait(600);
        QCOMPARE(e.coches(), (QSet<qint64>{8, 9}));
        QCOMPARE(e.ecran->listes().size(), 2);
    }

    void exporteEtNommeLeFichier()
    {
        Essai e;
        e.ouvrir();
        e.banc.serveur.route("POST", QStringLiteral("/api/v1/facturation/export/"), [](const test::RequeteRecue &) {
            ReponseScriptee r;
            r.entetes = {{"Content-Type", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"}};
            r.corps = "PK-classeur";
            return r;
        });
        int actualisations = 0;
        // Context object of the connection. It is declared after the counter and so destroyed
        // before it, which cuts the connection while the captured counter still exists.
        QObject garde;
        QObject::connect(actualisation(), &Actualisation::declenche, &garde, [&] { ++actualisations; });
        // Keeps jobs 1 and 3, both of Café Zitouna, so the file name expected below bears that
        // client's name.
        e.ecran->changerCoches({2}, false);
        e.ecran->caseDetail()->click();
        QVERIFY(e.ecran->detail());
        e.ecran->boutonExporter()->click();
        // Checked before the event loop runs again: the click itself must disable the button, or a
        // second click could start another export.
        QVERIFY(!e.ecran->boutonExporter()->isEnabled());
        QCOMPARE(e.ecran->boutonExporter()->text(), QStringLiteral("Export…"));
        QVERIFY(attendreQue([&] { return !e.ecran->occupe(); }));
        // The POST is looked up by method because the refresh that follows an export sends a GET,
        // which may already be the last request.
        const auto envoi = std::find_if(e.banc.serveur.requetes().cbegin(), e.banc.serveur.requetes().cend(),
                                        [](const test::RequeteRecue &r) { return r.methode == "POST"; });
        QVERIFY(envoi != e.banc.serveur.requetes().cend());
        // The comparison is on raw bytes, so it fixes the order of the keys and of the ids as well
        // as their values.
        QCOMPARE(envoi->corps, QByteArray(R"({"travaux":[1,3],"detail":true})"));
        const QString nom = QStringLiteral("Facturation détaillée Café Zitouna %1.xlsx").arg(QDate::currentDate().toString(Qt::ISODate));
        QFile fichier(QDir(e.banc.lanceur.telechargements()).filePath(nom));
        QVERIFY2(fichier.open(QIODevice::ReadOnly), qPrintable(nom));
        QCOMPARE(fichier.readAll(), QByteArray("PK-classeur"));
        QCOMPARE(e.fenetre.message(), QStringLiteral("2 travaux exportés : ") + nom + QStringLiteral(" dans Téléchargements."));
        QCOMPARE(e.banc.lanceur.fichiersOuverts.size(), 1);
        QCOMPARE(actualisations, 1);
        // L'actualisation relit la liste et coche d'office les travaux pas encore exportés.
        QVERIFY(attendreQue([&] { return e.lectures() == 2 && !e.ecran->chargeur()->chargement(); }));
        // Job 2, unticked before the export, is ticked again: a successful export brings the
        // defaults back, whereas a plain refresh keeps the choices. The test server still returns
        // the same four jobs, hence {1, 2, 3}.
        QCOMPARE(e.coches(), (QSet<qint64>{1, 2, 3}));

        // Le même export le même jour trouve le nom pris : « (2) ».
        e.ecran->changerCoches({2}, false);
        e.ecran->boutonExporter()->click();
        // Waits for the second refresh signal as well as the end of the export, so the file and
        // the message read below belong to the second export.
        QVERIFY(attendreQue([&] { return !e.ecran->occupe() && actualisations == 2; }));
        const QString second = QStringLiteral("Facturation détaillée Café Zitouna %1 (2).xlsx").arg(QDate::currentDate().toString(Qt::ISODate));
        QVERIFY(QFile::exists(QDir(e.banc.lanceur.telechargements()).filePath(second)));
        QCOMPARE(e.fenetre.message(), QStringLiteral("2 travaux exportés : ") + second + QStringLiteral(" dans Téléchargements."));
    }

    void exportRefuse()
    {
        Essai e;
        e.ouvrir();
        e.banc.serveur.route("POST", QStringLiteral("/api/v1/facturation/export/"),
                             ReponseScriptee::json(R"({"detail":"Cochez au moins un travail à exporter."})", 400));
        int actualisations = 0;
        QObject garde;
        QObject::connect(actualisation(), &Actualisation::declenche, &garde, [&] { ++actualisations; });
        e.ecran->boutonExporter()->click();
        QVERIFY(attendreQue([&] { return !e.ecran->occupe(); }));
        // The text comes from the detail field of the 400 reply and is shown as it stands.
        QCOMPARE(e.fenetre.message(), QStringLiteral("Cochez au moins un travail à exporter."));
        QCOMPARE(e.coches(), (QSet<qint64>{1, 2, 3}));
        // Nothing was exported, so no refresh is announced and the ticks stay ready for another
        // try. A refresh after success would put the defaults back.
        QCOMPARE(actualisations, 0);
        QVERIFY(e.ecran->boutonExporter()->isEnabled());
        QVERIFY(e.ecran->classeurEnAttente().isEmpty());
    }

    void enregistrementManqueGardeLeClasseur()
    {
        Essai e;
        e.ouvrir();
        e.banc.serveur.route("POST", QStringLiteral("/api/v1/facturation/export/"), [](const test::RequeteRecue &) {
            ReponseScriptee r;
            r.entetes = {{"Content-Type", "application/octet-stream"}};
            r.corps = "PK-garde";
            return r;
        });
        int actualisations = 0;
        QObject garde;
        QObject::connect(actualisation(), &Actualisation::declenche, &garde, [&] { ++actualisations; });
        // Ni téléchargements ni documents : l'écriture échoue après l'export du serveur.
        e.banc.lanceur.sansTelechargements = true;
        e.banc.lanceur.sansDocuments = true;
        e.ecran->boutonExporter()->click();
        QVERIFY(attendreQue([&] { return !e.ecran->occupe(); }));
        QVERIFY(e.fenetre.messageErreur());
        // Only the start of the message is fixed here; on a mismatch the full text is printed.
        QVERIFY2(e.fenetre.message().startsWith(QStringLiteral("3 travaux exportés, mais le fichier n’a pas pu être enregistré")),
                 qPrintable(e.fenetre.message()));
        // The received bytes are kept because the server has already recorded the export; asking
        // again would export a second time.
        QCOMPARE(e.ecran->classeurEnAttente(), QByteArray("PK-garde"));
        // The refresh is announced even though the file was not written, since the jobs have
        // changed on the server.
        QCOMPARE(actualisations, 1);
        QVERIFY(attendreQue([&] { return e.lectures() == 2 && e.charge(); }));
        // Checked after the reload, so a new reading of the list must not hide the button or drop
        // the kept workbook.
        QVERIFY(e.ecran->boutonEnregistrer()->isVisible());

        // Le dossier revient : le classeur gardé s'écrit sans nouvel export.
        e.banc.lanceur.sansTelechargements = false;
        // Counts the POST requests at each call, so the same check can run before and after the
        // second save.
        const auto exports = [&] {
            return std::count_if(e.banc.serveur.requetes().cbegin(), e.banc.serveur.requetes().cend(),
                                 [](const test::RequeteRecue &r) { return r.methode == "POST"; });
        };
        QCOMPARE(exports(), 1);
        e.ecran->boutonEnregistrer()->click();
        QVERIFY(attendreQue([&] { return !e.ecran->occupe() && e.ecran->classeurEnAttente().isEmpty(); }));
        QCOMPARE(exports(), 1);
        const QStringList fichiers = QDir(e.banc.lanceur.telechargements()).entryList(QDir::Files);
        // One file exactly: the failed attempt left nothing behind in the folder.
        QCOMPARE(fichiers.size(), 1);
        QFile fichier(QDir(e.banc.lanceur.telechargements()).filePath(fichiers.first()));
        QVERIFY(fichier.open(QIODevice::ReadOnly));
        QCOMPARE(fichier.readAll(), QByteArray("PK-garde"));
        QCOMPARE(e.fenetre.message(), QStringLiteral("Classeur enregistré : ") + fichiers.first() + QStringLiteral(" dans Téléchargements."));
        QVERIFY(!e.ecran->boutonEnregistrer()->isVisible());
    }

    void choixDesClients()
    {
        Essai e(false);
        e.ouvrir();
        QJsonArray clients;
        // The id is taken from the size before the append, so ids run from 1 to 5 in this order:
        // Café Zitouna 1, Cafétéria du Lac 2, Boulangerie 3, Clinique 4, Carthage 5.
        for (const char *nom : {"Café Zitouna", "Cafétéria du Lac", "Boulangerie", "Clinique Les Oliviers", "Carthage Distribution"})
            clients.append(QJsonObject{{"id", clients.size() + 1}, {"nom", QString::fromUtf8(nom)}, {"contact", "Mourad"}});
        e.banc.serveur.route("GET", QStringLiteral("/api/v1/clients/"), ReponseScriptee::json(liste(clients)));
        QCOMPARE(static_cast<QWidget *>(e.ecran->boutonClients())->accessibleName(), QStringLiteral("Clients : tous les clients"));
        e.ecran->boutonClients()->click();
        ChoixClients *choix = nullptr;
        // The panel may exist before its clients are loaded, so the wait covers both its creation
        // and the moment its list is shown. The lambda fills choix as it goes.
        QVERIFY(attendreQue([&] { return (choix = e.fenetre.cadre.findChild<ChoixClients *>()) && choix->liste()->isVisible(); }));
        QCOMPARE(choix->formulaire()->boutonPrincipal()->text(), QStringLiteral("Tous les clients"));
        // Casse et blancs ignorés, accents non repliés.
        QTest::keyClicks(choix->recherche(), QStringLiteral("  CAFÉ "));
        QCOMPARE(choix->liste()->model()->rowCount(), 2);
        choix->recherche()->setText(QStringLiteral("cafe"));
        QCOMPARE(choix->message(), QStringLiteral("Aucun client."));
        choix->recherche()->clear();
        // Un clic sur la ligne coche une fois ; un second décoche.
        const QRect ligne = choix->liste()->visualRect(choix->liste()->model()->index(1, 0));
        // With the search cleared all five clients are back, and row 1 is Cafétéria du Lac, id 2.
        QTest::mouseClick(choix->liste()->viewport(), Qt::LeftButton, {}, ligne.center());
        QCOMPARE(choix->choisis(), (ClientsChoisis{{2, QStringLiteral("Cafétéria du Lac")}}));
        // This click lands 12 pixels from the left edge instead of the centre; it must toggle the
        // row once there too.
        QTest::mouseClick(choix->liste()->viewport(), Qt::LeftButton, {}, QPoint(ligne.left() + 12, ligne.center().y()));
        QVERIFY(choix->choisis().isEmpty());
        // Ticked out of order on purpose: rows 4, 0, 2, 3 are ids 5, 1, 3, 4, and the request
        // below must list them in the order of the choice.
        for (int i : {4, 0, 2, 3})
            choix->cocher(i, true);
        QCOMPARE(choix->formulaire()->boutonPrincipal()->text(), QStringLiteral("Voir 4 clients"));
        choix->formulaire()->boutonPrincipal()->click();
        QVERIFY(attendreQue([&] { return e.lectures() == 2 && e.charge(); }));
        QCOMPARE(e.banc.serveur.derniere().parametre("clients"), QStringLiteral("5,1,3,4"));
        QCOMPARE(static_cast<QWidget *>(e.ecran->boutonClients())->accessibleName(), QStringLiteral("Clients : 4 clients"));
        e.ecran->boutonViderClients()->click();
        QVERIFY(attendreQue([&] { return e.lectures() == 3 && e.charge(); }));
        // With no client chosen the parameter is left out of the query instead of being sent
        // empty.
        QVERIFY(!e.banc.serveur.derniere().requete.contains("clients="));
    }
};

// Provides main() with the application object. The .moc include that follows is needed because a
// Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestExportFacturation)
#include "tst_export_facturation.moc"
