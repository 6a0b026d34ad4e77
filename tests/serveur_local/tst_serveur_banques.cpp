// La banque des magasins du serveur local, lue et écrite par la vraie façade du client :
// la liste, la fiche, la création, la modification, leurs refus et les droits.

#include "api/client.h"
#include "api/orvane.h"
#include "session.h"
#include "support/appareil_factice.h"
#include "support/attente.h"
#include "support/coffre_factice.h"

#include "banc_serveur_local_client.h"

#include <QFile>
#include <QLoggingCategory>
#include <QSslKey>
#include <QtTest>

using modeles::Magasin;
using modeles::MagasinResume;
using serveur_local::Atelier;
using serveur_local::ServeurLocal;

namespace {

// Builds a complete, valid shop body, which the tests send as it is or after changing a few keys.
// They go through the real client facade to a local server: reading the list and a single shop,
// creating then modifying one, and checking refusals. Each refusal case starts from this valid
// body and alters a single field, so the error can come only from that field. The sample model is
// loaded once, and every test opens its own bench and session before calling anything.
Corps corpsMagasin(const QString &enseigne, const QString &nom)
{
    return {{QStringLiteral("enseigne"), enseigne},      {QStringLiteral("nom"), nom},
            {QStringLiteral("lien_maps"), QString()},    {QStringLiteral("contact"), QStringLiteral("M. Test")},
            {QStringLiteral("remarques"), QString()},    {QStringLiteral("sources"), QString()},
            {QStringLiteral("format"), QStringLiteral("supermarche")},
            {QStringLiteral("gouvernorat"), QStringLiteral("Sfax")},
            {QStringLiteral("client"), QJsonValue(QJsonValue::Null)},
            {QStringLiteral("latitude"), QStringLiteral("34.740000")},
            {QStringLiteral("longitude"), QStringLiteral("10.760000")}};
}

} // namespace

class TestServeurBanques : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void listeEtFiche();
    void creationPuisModification();
    // Qt Test pairs this function with refus by its name and runs refus once for each row it adds,
    // with init and cleanup around every row.
    void refus_data();
    void refus();
    void sansLeDroit();

private:
    void connecter(const QString &identifiant);

    std::unique_ptr<Atelier> _modele;
    // Built from the model above and therefore declared after it, so that it is destroyed first.
    std::unique_ptr<test::BancFacade> _banc;
};

void TestServeurBanques::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("orvane.serveur.info=false"));
    // The fixed day keeps the sample data identical from one run to the next.
    _modele = Atelier::charger(QStringLiteral(SERVEUR_LOCAL_DONNEES), QDate(2026, 3, 5));
}

void TestServeurBanques::init()
{
    _banc = std::make_unique<test::BancFacade>(*_modele);
}

void TestServeurBanques::cleanup()
{
    _banc.reset();
}

void TestServeurBanques::connecter(const QString &identifiant)
{
    _banc->connecter(identifiant);
}

void TestServeurBanques::listeEtFiche()
{
    connecter(QStringLiteral("karim"));
    const QList<MagasinResume> magasins = test::attendre(_banc->orvane->magasins());
    QVERIFY(magasins.size() >= 10);
    // Plusieurs enseignes, formats et clients, du mobilier mesuré et à mesurer.
    QSet<QString> enseignes, formats;
    // Each flag becomes true as soon as one shop fits and stays so, so the sample data must
    // contain at least one example of each case.
    bool client = false, aMesurer = false, enseigneEntiere = false;
    for (const MagasinResume &m : magasins) {
        enseignes.insert(m.enseigne);
        formats.insert(m.format);
        client |= m.client.has_value() && !m.client_nom.isEmpty();
        // The sum and the comparison are worked out before the |=. Counters 2, 0, 0, 1, 0 add up
        // to 3 and change nothing; five zeros set the flag.
        aMesurer |= m.nb_tg + m.nb_cp + m.nb_ac + m.nb_vitrines + m.nb_murs == 0;
        enseigneEntiere |= m.nom.isEmpty();
    }
    QVERIFY(enseignes.size() >= 5);
    // This count is exact, unlike the minimums around it: adding a shop with a new format to the
    // sample data, or removing the last one of a format, breaks the test.
    QCOMPARE(formats.size(), 5);
    QVERIFY(client && aMesurer && enseigneEntiere);

    const Magasin lac = test::attendre(_banc->orvane->magasin(11));
    QCOMPARE(lac.titre(), QStringLiteral("Carthage Lac"));
    QCOMPARE(lac.mobilier.size(), 3);
    QCOMPARE(lac.mobilier.at(0).cote(QStringLiteral("fronton_largeur_cm")), std::optional<double>(120));
    // A dimension that was not measured is absent, not zero, which keeps "unknown" apart from a
    // real measurement.
    QCOMPARE(lac.mobilier.at(0).cote(QStringLiteral("bas_largeur_cm")), std::nullopt);
    QVERIFY(!lac.habillages.isEmpty());
    QVERIFY(lac.position.has_value());
}

void TestServeurBanques::creationPuisModification()
{
    connecter(QStringLiteral("karim"));
    const qsizetype avant = test::attendre(_banc->orvane->magasins()).size();
    // The brand is sent with spaces around it and must come back trimmed, or the title below would
    // contain them: "  MG Maxi " and "Sfax Nord" give "MG Maxi Sfax Nord".
    const Magasin cree = test::attendre(
        _banc->orvane->enregistrerMagasin(std::nullopt, corpsMagasin(QStringLiteral("  MG Maxi "), QStringLiteral("Sfax Nord"))));
    QCOMPARE(cree.titre(), QStringLiteral("MG Maxi Sfax Nord"));
    QCOMPARE(cree.format, QStringLiteral("supermarche"));
    QVERIFY(cree.position.has_value());
    QCOMPARE(cree.position->latitude, 34.74);
    QVERIFY(cree.cree_par.has_value());
    QCOMPARE(test::attendre(_banc->orvane->magasins()).size(), avant + 1);

    Corps changement = corpsMagasin(QStringLiteral("MG Maxi"), QStringLiteral("Sfax Nord"));
    changement.inserer(QStringLiteral("client"), 4);
    changement.inserer(QStringLiteral("format"), QStringLiteral("agence"));
    // Both coordinates are cleared together, because the server refuses one without the other, as
    // a row of refus_data shows.
    changement.inserer(QStringLiteral("latitude"), QJsonValue(QJsonValue::Null));
    changement.inserer(QStringLiteral("longitude"), QJsonValue(QJsonValue::Null));
    const Magasin modifie = test::attendre(_banc->orvane->enregistrerMagasin(cree.id, changement));
    QCOMPARE(modifie.id, cree.id);
    QCOMPARE(modifie.client, std::optional<qint64>(4));
    // Only the client's id was sent; the server finds the name itself.
    QCOMPARE(modifie.client_nom, QStringLiteral("Agence Médina Com"));
    QVERIFY(!modifie.position.has_value());
    QVERIFY(modifie.estAgence());
    // The shop is read again to make sure that the change was stored and not merely echoed in the
    // answer.
    QCOMPARE(test::attendre(_banc->orvane->magasin(cree.id)).client, std::optional<qint64>(4));
}

// Each row gives the key to alter, the value to put there and the message the server must answer.
void TestServeurBanques::refus_data()
{
    QTest::addColumn<QString>("cle");
    QTest::addColumn<QJsonValue>("valeur");
    QTest::addColumn<QString>("message");

    // Three spaces count as an empty brand, so the check is made on the trimmed text.
    QTest::newRow("enseigne blanche") << QStringLiteral("enseigne") << QJsonValue(QStringLiteral("   "))
                                      << QStringLiteral("L’enseigne est obligatoire.");
    QTest::newRow("latitude hors bornes") << QStringLiteral("latitude") << QJsonValue(QStringLiteral("95.000000"))
                                          << QStringLiteral("La latitude doit être comprise entre -90 et 90.");
    // Only the latitude is cleared; the longitude of the base body stays at 10.760000, which makes
    // the incomplete pair.
    QTest::newRow("longitude seule") << QStringLiteral("latitude") << QJsonValue(QJsonValue::Null)
                                     << QStringLiteral("La latitude et la longitude vont ensemble.");
    // With the brand "Carthage" set by refus, the name "lac" collides with the existing "Carthage
    // Lac": duplicates are recognised whatever the case.
    QTest::newRow("déjà dans la banque") << QStringLiteral("nom") << QJsonValue(QStringLiteral("lac"))
                                         << QStringLiteral("Ce magasin est déjà dans la banque.");
}

void TestServeurBanques::refus()
{
    QFETCH(QString, cle);
    QFETCH(QJsonValue, valeur);
    QFETCH(QString, message);
    connecter(QStringLiteral("karim"));
    // The name "Nouveau" must not exist under this brand in the sample data; otherwise the rows
    // that keep it could be refused as duplicates instead of for their own reason.
    Corps corps = corpsMagasin(QStringLiteral("Carthage"), QStringLiteral("Nouveau"));
    corps.inserer(cle, valeur);
    const qsizetype avant = test::attendre(_banc->orvane->magasins()).size();
    try {
        test::attendre(_banc->orvane->enregistrerMagasin(std::nullopt, corps));
        QFAIL("la création devait être refusée");
    } catch (const ErreurApi &erreur) {
        QCOMPARE(erreur.statut, std::optional<int>(400));
        // The text may arrive as the main message or among the detailed errors; either place is
        // accepted, and the message received is printed on failure.
        QVERIFY2(erreur.message == message || erreur.erreurs.contains(message), qPrintable(erreur.message));
    }
    // A refused creation must leave nothing behind, so the count is the one read before the
    // attempt.
    QCOMPARE(test::attendre(_banc->orvane->magasins()).size(), avant);
}

void TestServeurBanques::sansLeDroit()
{
    connecter(QStringLiteral("mehdi"));
    // La lecture est ouverte à tous, l'écriture demande le droit.
    QVERIFY(!test::attendre(_banc->orvane->magasins()).isEmpty());
    try {
        // The body is valid and the shop exists, so only the missing right can explain the
        // refusal.
        test::attendre(_banc->orvane->enregistrerMagasin(11, corpsMagasin(QStringLiteral("Carthage"), QStringLiteral("Lac"))));
        QFAIL("la modification devait être refusée");
    } catch (const ErreurApi &erreur) {
        QCOMPARE(erreur.statut, std::optional<int>(403));
    }
    // The refused body carried another contact; finding the sample one proves that nothing was
    // written.
    QCOMPARE(test::attendre(_banc->orvane->magasin(11)).contact(), QStringLiteral("M. Ayed, chef de rayon, 71 000 111"));
}

QTEST_MAIN(TestServeurBanques)
#include "tst_serveur_banques.moc"
