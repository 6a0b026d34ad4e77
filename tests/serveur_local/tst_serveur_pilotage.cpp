// Le pilotage du serveur local, lu par la vraie façade du client : le tableau de bord de
// chaque compte, les travaux à facturer filtrés, l'export en vrai classeur qui marque les
// travaux exportés, et le rapport des marges sur deux ans avec son CSV.

#include "api/client.h"
#include "api/orvane.h"
#include "session.h"
#include "support/appareil_factice.h"
#include "support/attente.h"
#include "support/coffre_factice.h"

#include "banc_serveur_local_client.h"

#include <QBuffer>
#include <QLoggingCategory>
#include <QtTest>

using serveur_local::Atelier;
using serveur_local::ServeurLocal;

// Checks the dashboard, billing list, spreadsheet export and margin report by calling the client
// facade against a local server fed with sample data. The model is loaded once for the run and
// pinned to 5 March 2026, and the exact counts asserted below hold for that data on that date.
// QtTest calls init and cleanup around each test and each data row, so every run gets its own
// bench and must log in through connecter before its first call. Calls are awaited with
// test::attendre, and a refusal surfaces as an ErreurApi carrying the HTTP status.
class TestServeurPilotage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void tableauDeChaqueCompte_data();
    void tableauDeChaqueCompte();
    void travauxAFacturerFiltres();
    void exportEnClasseur();
    void margesSurDeuxAns();

private:
    void connecter(const QString &identifiant);

    std::unique_ptr<Atelier> _modele;
    // Built from *_modele and declared after it, so it is destroyed first if both are still alive
    // at the end.
    std::unique_ptr<test::BancFacade> _banc;
};

void TestServeurPilotage::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("orvane.serveur.info=false"));
    // A fixed day keeps date-dependent results reproducible, such as the leave that makes exactly
    // one person absent today.
    _modele = Atelier::charger(QStringLiteral(SERVEUR_LOCAL_DONNEES), QDate(2026, 3, 5));
}

void TestServeurPilotage::init()
{
    _banc = std::make_unique<test::BancFacade>(*_modele);
}

void TestServeurPilotage::cleanup()
{
    _banc.reset();
}

void TestServeurPilotage::connecter(const QString &identifiant)
{
    _banc->connecter(identifiant);
}

void TestServeurPilotage::tableauDeChaqueCompte_data()
{
    QTest::addColumn<QString>("compte");
    QTest::addColumn<bool>("montants");
    // The qint64 casts in the rows are needed: QtTest checks each streamed value against its
    // column type, and a plain int would not match.
    QTest::addColumn<qint64>("congesAApprouver");
    QTest::newRow("direction") << QStringLiteral("samia") << true << qint64(4);
    QTest::newRow("commercial") << QStringLiteral("karim") << true << qint64(0);
    QTest::newRow("impression") << QStringLiteral("mehdi") << false << qint64(0);
}

void TestServeurPilotage::tableauDeChaqueCompte()
{
    QFETCH(QString, compte);
    QFETCH(bool, montants);
    QFETCH(qint64, congesAApprouver);
    connecter(compte);
    const modeles::TableauDeBord t = test::attendre(_banc->orvane->tableauDeBord());
    QCOMPARE(t.etapes.size(), 12);
    QVERIFY(t.en_cours > 0);
    // The same 7 is expected for all three accounts, including the one whose montants flag is
    // false; the billing list below also finds 7.
    QCOMPARE(t.a_facturer, 7);
    QCOMPARE(t.montants, montants);
    QCOMPARE(t.conges_a_approuver, congesAApprouver);
    // Mehdi est en congé du J-1 au J+3 : absent aujourd'hui pour tous.
    QCOMPARE(t.absents.size(), 1);
    // QVERIFY returns from the test on failure, so the dereference on the next line is reached
    // only when personne is set.
    QVERIFY(t.absents.first().personne);
    QCOMPARE(t.absents.first().personne->id, 4);
    QVERIFY(!t.machines.isEmpty());
}

void TestServeurPilotage::travauxAFacturerFiltres()
{
    connecter(QStringLiteral("nadia"));
    // No dates and an empty client list leave the result unrestricted, so only the status narrows
    // it.
    const QList<modeles::TravailAFacturer> aFacturer =
        test::attendre(_banc->orvane->travauxAFacturer(std::nullopt, std::nullopt, {}, {QStringLiteral("a_facturer")}));
    QCOMPARE(aFacturer.size(), 7);
    QSet<QString> clients;
    for (const auto &t : aFacturer)
        clients.insert(t.client);
    QVERIFY(clients.size() >= 4);
    // One of the 7 jobs already carries an export date, which leaves 6 for the export test to pick
    // up.
    QCOMPARE(std::count_if(aFacturer.cbegin(), aFacturer.cend(), [](const auto &t) { return t.exporte_facturation_le.has_value(); }), 1);

    const QList<modeles::TravailAFacturer> factures =
        test::attendre(_banc->orvane->travauxAFacturer(QDate(2025, 1, 1), QDate(2026, 3, 5), {1}, {QStringLiteral("facture")}));
    // Without this check an empty answer would let the loop below pass without comparing anything.
    QVERIFY(!factures.isEmpty());
    for (const auto &t : factures) {
        QCOMPARE(t.statut, QStringLiteral("facture"));
        QCOMPARE(t.client, QStringLiteral("Carthage Distribution"));
    }

    // Sans le droit de marquer facturé : refusé.
    connecter(QStringLiteral("mehdi"));
    try {
        // If the call succeeds, QFAIL ends the test; the expected path jumps to the catch, where
        // the status must be 403.
        test::attendre(_banc->orvane->travauxAFacturer(std::nullopt, std::nullopt, {}, {QStringLiteral("a_facturer")}));
        QFAIL("liste servie sans le droit");
    } catch (const ErreurApi &e) {
        QCOMPARE(e.statut, std::optional<int>(403));
    }
}

void TestServeurPilotage::exportEnClasseur()
{
    connecter(QStringLiteral("nadia"));
    QList<qint64> ids;
    for (const auto &t : test::attendre(_banc->orvane->travauxAFacturer(std::nullopt, std::nullopt, {}, {QStringLiteral("a_facturer")})))
        if (!t.exporte_facturation_le)
            ids.append(t.id);
    QCOMPARE(ids.size(), 6);
    // The same ids are exported twice, so the second pass also shows that jobs marked by the first
    // one can be exported again.
    for (const bool detail : {false, true}) {
        const QByteArray classeur = test::attendre(_banc->orvane->exporterFacturation(ids, detail));
        // Un vrai classeur : une archive zip qui tient sa feuille.
        QVERIFY(classeur.startsWith("PK\x03\x04"));
        // Zip entry names are stored uncompressed, so the sheet's path can be searched for in the
        // raw bytes.
        QVERIFY(classeur.contains("xl/worksheets/sheet1.xml"));
    }
    for (const auto &t : test::attendre(_banc->orvane->travauxAFacturer(std::nullopt, std::nullopt, {}, {QStringLiteral("a_facturer")}))) {
        QVERIFY(t.exporte_facturation_le.has_value());
        // The job exported beforehand must have a date too, but the author is compared only for
        // the 6 ids sent here.
        if (ids.contains(t.id)) {
            QVERIFY(t.exporte_facturation_par);
            QCOMPARE(t.exporte_facturation_par->id, 6);
        }
    }
}

void TestServeurPilotage::margesSurDeuxAns()
{
    connecter(QStringLiteral("samia"));
    const modeles::RapportMarges annee =
        test::attendre(_banc->orvane->rapportMarges(QDate(2026, 1, 1), QDate(2026, 3, 5)));
    const modeles::RapportMarges deuxAns =
        test::attendre(_banc->orvane->rapportMarges(QDate(2024, 3, 1), QDate(2026, 3, 5)));
    QVERIFY(annee.totaux.nombre >= 1);
    QVERIFY(deuxAns.totaux.nombre >= 20);
    // The period touches 25 calendar months, March 2024 to March 2026, so 18 leaves room for
    // months without jobs.
    QVERIFY(deuxAns.par_mois.size() >= 18);
    QCOMPARE(deuxAns.par_type.size(), 5);
    QVERIFY(deuxAns.totaux.incomplets >= 1);
    // Au moins un travail vendu à perte, et un sans montant.
    QVERIFY(std::any_of(deuxAns.travaux.cbegin(), deuxAns.travaux.cend(), [](const auto &t) { return t.marge < 0; }));
    QVERIFY(std::any_of(deuxAns.travaux.cbegin(), deuxAns.travaux.cend(), [](const auto &t) { return !t.chiffre_affaires; }));
    // The monthly groups must split the total exactly: a job missing from them or counted in two
    // months would break the equality.
    qint64 somme = 0;
    for (const auto &g : deuxAns.par_mois)
        somme += g.nombre;
    QCOMPARE(somme, deuxAns.totaux.nombre);

    const QByteArray csv = test::attendre(_banc->orvane->rapportMargesCsv(QDate(2024, 3, 1), QDate(2026, 3, 5)));
    // At least one line per job: a report of 20 jobs needs 20 line breaks or more.
    QCOMPARE(csv.count('\n') >= deuxAns.totaux.nombre, true);
    QVERIFY(QString::fromUtf8(csv).contains(QStringLiteral("Chiffre d’affaires HT")));

    // This account sees amounts on the dashboard, yet that does not open the margin report to it.
    connecter(QStringLiteral("karim"));
    try {
        test::attendre(_banc->orvane->rapportMarges(QDate(2026, 1, 1), QDate(2026, 3, 5)));
        QFAIL("rapport servi sans le droit des coûts");
    } catch (const ErreurApi &e) {
        QCOMPARE(e.statut, std::optional<int>(403));
    }
}

QTEST_MAIN(TestServeurPilotage)
#include "tst_serveur_pilotage.moc"
