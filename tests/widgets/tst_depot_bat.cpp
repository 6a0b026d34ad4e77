// Le dépôt du BAT signé, hors écran contre le serveur de test : le fichier choisi, son envoi en
// plusieurs parties avec la note, les messages, et les fichiers refusés sans rien envoyer.

#include "widgets/depot_bat.h"

#include "theme.h"

#include "support/fenetre_essai.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

using test::attendreQue;
using test::Banc;
using test::Fenetre;
using test::ReponseScriptee;

namespace {

// The id 7 has to match the one travailBatClient gives its job: envoi both scripts its answer on
// this path and compares the received request with it.
const QString cheminBats = QStringLiteral("/api/v1/travaux/7/bats/");

// Les parties d'un corps multipart : nom de partie → (nom de fichier, contenu).
struct Partie {
    QString fichier;
    QByteArray contenu;
};

// Indexing by part name lets the tests look parts up in any order. A name that occurs twice keeps
// only its last part, and a part without a file name gets an empty string.
QMap<QString, Partie> parties(const test::RequeteRecue &requete)
{
    QMap<QString, Partie> resultat;
    for (const test::PartieRecue &partie : requete.parties())
        resultat.insert(partie.nom, {partie.fichier.value_or(QString()), partie.contenu});
    return resultat;
}

// One shape serves both for the BATs already on a job and for the server's answer to a deposit.
// The version also goes into the URL, so bat(4, …) points to /media/bats/4.pdf.
QJsonObject bat(qint64 version, const QString &decision)
{
    return {{QStringLiteral("version"), version},
            {QStringLiteral("decision"), decision},
            {QStringLiteral("url"), QStringLiteral("/media/bats/%1.pdf").arg(version)},
            {QStringLiteral("nom_fichier"), QStringLiteral("bat.pdf")}};
}

modeles::Travail travailBatClient(const QJsonArray &bats = {})
{
    return test::travail(7, {{QStringLiteral("statut"), QStringLiteral("bat_client")},
                             {QStringLiteral("bats"), bats}});
}

// Le banc d'un dépôt posé dans une fenêtre, avec un rechargement qui compte ses appels.
struct Essai {
    // Declared before the window so that it is destroyed after it: the services handed to the
    // widget are still there while the window is taken down.
    Banc banc;
    Fenetre fenetre;
    int rechargements = 0;
    // A QPointer does not own the widget; it becomes null by itself when the widget is destroyed.
    QPointer<DepotBat> depot;

    explicit Essai(const modeles::Travail &travail = travailBatClient())
    {
        // The callback captures this, so the Essai must stay where it was built for as long as a
        // deposit can run. It never suspends, so the reload is over as soon as it has been
        // counted.
        depot = new DepotBat(banc.services(), travail, [this]() -> QCoro::Task<> {
            ++rechargements;
            co_return;
        });
        fenetre.poser(depot);
    }

    void deposer(const QString &note = {})
    {
        // The note has to be in the field before the click, because the click starts the deposit.
        // The click doesn't wait for the server, so callers that expect a result wait for it
        // themselves.
        depot->note()->setText(note);
        QTest::mouseClick(depot->bouton(), Qt::LeftButton);
    }
};

} // namespace

// Each slot ending in _data fills the table for the slot of the same name, which Qt Test then runs
// once per row. Each test builds its own bench and window, so requests, messages and reload counts
// start afresh.
class TestDepotBat : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The cast holds because QTEST_MAIN creates a QApplication when widgets are in use; the theme
    // is applied once, before the first test.
    void initTestCase() { appliquerTheme(*qobject_cast<QApplication *>(QCoreApplication::instance())); }

    void ligneGrise_data()
    {
        QTest::addColumn<QJsonArray>("bats");
        QTest::addColumn<QString>("attendu");
        const QString aDeposer = QStringLiteral("Photo du BAT signé par le client : prenez-la ou joignez-la (image ou PDF).");
        QTest::newRow("aucun BAT") << QJsonArray{} << aDeposer;
        // This row and the next both contain a pending BAT, and only its place differs. With v1
        // corrected and v2 pending the line announces v2; with v2 pending and v3 corrected it asks
        // for a photo again. The last BAT decides, not the presence of a pending one.
        QTest::newRow("dernier BAT en attente") << QJsonArray{bat(1, QStringLiteral("corrections")), bat(2, QStringLiteral("en_attente"))}
                                               << QStringLiteral("Photo du BAT signé déposée (v2). Pour la remplacer, déposez-en une autre.");
        QTest::newRow("dernier BAT corrigé") << QJsonArray{bat(2, QStringLiteral("en_attente")), bat(3, QStringLiteral("corrections"))}
                                            << aDeposer;
    }
    void ligneGrise()
    {
        QFETCH(QJsonArray, bats);
        QFETCH(QString, attendu);
        Essai essai(travailBatClient(bats));
        QCOMPARE(essai.depot->ligne()->text(), attendu);
        QVERIFY(essai.depot->bouton()->isEnabled());
        QVERIFY(!essai.depot->progression()->isVisible());
    }

    // The rows cover two rules: the extension is accepted whatever its case, and the note is
    // trimmed before sending. "  signé au comptoir  " leaves without its outer blanks, while "   "
    // trims to nothing and is not sent at all.
    void envoi_data()
    {
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("noteEnvoyee"); // vide : pas de partie « note »
        QTest::newRow("pdf avec note") << "bat signé.pdf" << "  signé au comptoir  " << "signé au comptoir";
        QTest::newRow("JPG en capitales") << "SCAN.JPG" << "" << "";
        QTest::newRow("PDF en capitales, note de blancs") << "BAT.PDF" << "   " << "";
        QTest::newRow("jpeg") << "photo.jpeg" << "" << "";
        QTest::newRow("png") << "photo.png" << "v2" << "v2";
        QTest::newRow("webp") << "photo.webp" << "" << "";
    }
    void envoi()
    {
        QFETCH(QString, nom);
        QFETCH(QString, note);
        QFETCH(QString, noteEnvoyee);
        Essai essai;
        essai.banc.serveur.route("POST", cheminBats,
                                 ReponseScriptee::json(test::texteJson(bat(4, QStringLiteral("en_attente"))), 201));
        // The same bytes are used under each name, photo.png included, so a file is accepted on
        // its extension even when its content doesn't match.
        essai.banc.selecteurs.choisir(nom, QByteArrayLiteral("%PDF-octets"));

        essai.deposer(note);
        // Everything below is checked as soon as this message is seen, so the reload, the emptied
        // note and the re-enabled button must all be in place by then.
        QVERIFY(attendreQue([&] { return essai.fenetre.message().startsWith(QStringLiteral("Photo")); }));

        QCOMPARE(essai.banc.selecteurs.ouvertures.size(), 1);
        QCOMPARE(essai.banc.selecteurs.ouvertures.first().titre, QStringLiteral("Photo ou scan du BAT signé"));
        // The list comparison is sensitive to order and spelling: extensions go to the picker in
        // lower case and without a dot, with jpg and jpeg as separate entries.
        QCOMPARE(essai.banc.selecteurs.ouvertures.first().extensions,
                 (QStringList{"pdf", "jpg", "jpeg", "png", "webp"}));

        QCOMPARE(essai.banc.serveur.requetes().size(), 1);
        const test::RequeteRecue requete = essai.banc.serveur.derniere();
        QCOMPARE(requete.methode, QByteArray("POST"));
        QCOMPARE(requete.chemin, cheminBats);
        const QMap<QString, Partie> recues = parties(requete);
        // The name travels unchanged, accents and capitals included: SCAN.JPG is accepted but not
        // rewritten in lower case.
        QCOMPARE(recues.value(QStringLiteral("fichier")).fichier, nom);
        QCOMPARE(recues.value(QStringLiteral("fichier")).contenu, QByteArray("%PDF-octets"));
        // Presence is tested with contains, because value() returns an empty Partie for a missing
        // name and would not tell an omitted note from an empty one.
        QCOMPARE(recues.contains(QStringLiteral("note")), !noteEnvoyee.isEmpty());
        if (!noteEnvoyee.isEmpty())
            QCOMPARE(QString::fromUtf8(recues.value(QStringLiteral("note")).contenu), noteEnvoyee);

        QCOMPARE(essai.rechargements, 1);
        // The job started without a BAT, so the number 4 can only come from the server's answer.
        QCOMPARE(essai.fenetre.message(), QStringLiteral("Photo du BAT signé déposée (v4)"));
        QVERIFY(!essai.fenetre.messageErreur());
        QVERIFY(essai.depot->note()->text().isEmpty());
        QVERIFY(!essai.depot->occupe());
        QVERIFY(essai.depot->bouton()->isEnabled());
    }

    // Pendant l'envoi et le rechargement, ni la note ni le bouton ne réagissent.
    void occupePendantLEnvoi()
    {
        Essai essai;
        ReponseScriptee reponse = ReponseScriptee::json(test::texteJson(bat(1, QStringLiteral("en_attente"))), 201);
        // Holding the answer back for 300 ms leaves time to observe the busy state; an immediate
        // answer could end the deposit before the checks below.
        reponse.delaiAvantStatutMs = 300;
        essai.banc.serveur.route("POST", cheminBats, reponse);
        essai.banc.selecteurs.choisir(QStringLiteral("bat.pdf"), "%PDF");

        essai.deposer(QStringLiteral("note"));
        QVERIFY(attendreQue([&] { return essai.banc.serveur.requetes().size() == 1; }));
        QVERIFY(essai.depot->occupe());
        QVERIFY(!essai.depot->bouton()->isEnabled());
        QVERIFY(!essai.depot->note()->isEnabled());
        QVERIFY(essai.depot->progression()->isVisible());
        // Un second clic ne lance rien.
        essai.depot->bouton()->click();

        QVERIFY(attendreQue([&] { return !essai.depot->occupe(); }));
        QVERIFY(essai.depot->bouton()->isEnabled());
        QVERIFY(essai.depot->note()->isEnabled());
        QVERIFY(!essai.depot->progression()->isVisible());
        // The picker count matters as much as the request count: a second deposit would open the
        // picker before it had anything to send.
        QCOMPARE(essai.banc.serveur.requetes().size(), 1);
        QCOMPARE(essai.banc.selecteurs.ouvertures.size(), 1);
    }

    // Only what follows the last dot counts, so bat.pdf.exe is an exe. "scan" and "scan." both end
    // up with no extension and are refused like an unknown one.
    void extensionRefusee_data()
    {
        QTest::addColumn<QString>("nom");
        QTest::newRow("gif") << "logo.gif";
        QTest::newRow("sans extension") << "scan";
        QTest::newRow("point final") << "scan.";
        QTest::newRow("extension dans le nom") << "bat.pdf.exe";
    }
    void extensionRefusee()
    {
        QFETCH(QString, nom);
        Essai essai;
        essai.banc.selecteurs.choisir(nom, "octets");
        essai.deposer(QStringLiteral("note gardée"));

        QVERIFY(attendreQue([&] { return !essai.fenetre.message().isEmpty(); }));
        QCOMPARE(essai.fenetre.message(), QStringLiteral("Choisissez un PDF ou une image (JPG, PNG, WEBP)."));
        QVERIFY(essai.fenetre.messageErreur());
        QVERIFY(essai.banc.serveur.requetes().isEmpty());
        QCOMPARE(essai.rechargements, 0);
        // A refusal keeps the typed note, so the user only has to choose another file.
        QCOMPARE(essai.depot->note()->text(), QStringLiteral("note gardée"));
    }

    void selecteurAnnule()
    {
        Essai essai;
        essai.deposer();
        // No file was prepared for the picker, which stands for a cancelled choice. The opening is
        // checked without waiting, so it has to happen during the click itself.
        QCOMPARE(essai.banc.selecteurs.ouvertures.size(), 1);
        // There is no event to wait for when nothing should happen; the 50 ms give a stray message
        // or request the chance to appear.
        QTest::qWait(50);
        QVERIFY(essai.fenetre.message().isEmpty());
        QVERIFY(essai.banc.serveur.requetes().isEmpty());
        QVERIFY(!essai.depot->occupe());
    }

    void selecteurEnPanne()
    {
        Essai essai;
        // A picker that fails is not treated as a cancelled one: cancelling stays silent, whereas
        // a failure shows the general error message.
        essai.banc.selecteurs.panne = true;
        essai.deposer();
        QVERIFY(attendreQue([&] { return !essai.fenetre.message().isEmpty(); }));
        QCOMPARE(essai.fenetre.message(), QStringLiteral("Une erreur est survenue."));
        QVERIFY(essai.fenetre.messageErreur());
        QVERIFY(essai.banc.serveur.requetes().isEmpty());
    }

    // Un envoi refusé montre l'erreur du serveur et garde la note pour le prochain essai.
    void envoiRefuse()
    {
        Essai essai;
        // The detail "trop gros" is not what the user reads: status 413 leads to the fixed text
        // checked below.
        essai.banc.serveur.route("POST", cheminBats, ReponseScriptee::json(R"({"detail":"trop gros"})", 413));
        essai.banc.selecteurs.choisir(QStringLiteral("bat.pdf"), "%PDF");
        essai.deposer(QStringLiteral("à refaire"));

        QVERIFY(attendreQue([&] { return !essai.fenetre.message().isEmpty(); }));
        QCOMPARE(essai.fenetre.message(), QStringLiteral("Fichier trop volumineux."));
        QVERIFY(essai.fenetre.messageErreur());
        QCOMPARE(essai.depot->note()->text(), QStringLiteral("à refaire"));
        QCOMPARE(essai.rechargements, 0);
        QVERIFY(!essai.depot->occupe());
        QVERIFY(essai.depot->bouton()->isEnabled());
    }

    // La fiche rebâtit la zone en se rechargeant : le message va à la page qui la portait.
    void zoneRebatieParLeRechargement()
    {
        Banc banc;
        Fenetre fenetre;
        banc.serveur.route("POST", cheminBats, ReponseScriptee::json(test::texteJson(bat(5, QStringLiteral("en_attente"))), 201));
        banc.selecteurs.choisir(QStringLiteral("bat.png"), "PNG");
        // Declared before the widget is built so that the callback can capture it by reference; it
        // is read only when the reload runs, after the assignment.
        QPointer<DepotBat> depot;
        depot = new DepotBat(banc.services(), travailBatClient(), [&depot]() -> QCoro::Task<> {
            // The direct delete destroys the widget while its own deposit is still waiting for
            // this callback. What the deposit does afterwards must not touch the widget, and the
            // window for the message can no longer be found through it.
            delete depot.data();
            co_return;
        });
        fenetre.poser(depot);
        QTest::mouseClick(depot->bouton(), Qt::LeftButton);
        QVERIFY(attendreQue([&] { return !fenetre.message().isEmpty(); }));
        QVERIFY(!depot);
        QCOMPARE(fenetre.message(), QStringLiteral("Photo du BAT signé déposée (v5)"));
    }
};

// The class with Q_OBJECT is defined in this .cpp, so the generated moc code has to be included
// after it.
QTEST_MAIN(TestDepotBat)
#include "tst_depot_bat.moc"
