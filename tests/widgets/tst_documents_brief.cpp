// Les documents du brief, hors écran contre le serveur de test : le menu, le répartiteur, le
// PDF ouvert ou enregistré quand rien ne l'ouvre, le classeur enregistré sous un nom libre.

#include "widgets/documents_brief.h"

#include "theme.h"

#include "support/fenetre_essai.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTest>

using test::attendreQue;
using test::Banc;
using test::Fenetre;
using test::ReponseScriptee;

namespace {

// Both paths carry the id 7 of the job made by test::travail(7); a scripted answer is given on one
// or the other, which shows which document was requested.
const QString cheminPdf = QStringLiteral("/api/v1/travaux/7/brief/pdf/");
const QString cheminExcel = QStringLiteral("/api/v1/travaux/7/brief/xlsx/");

// The generic content type says neither PDF nor Excel, and no header names a file, so the names
// and extensions checked in the tests don't come from these headers. The delay, in milliseconds,
// keeps the answer back when a test must see an intermediate state.
ReponseScriptee octets(const QByteArray &corps, int delai = 0)
{
    ReponseScriptee reponse;
    reponse.entetes = {{"Content-Type", "application/octet-stream"}};
    reponse.corps = corps;
    reponse.delaiAvantStatutMs = delai;
    return reponse;
}

// A file that can't be opened reads as empty. The tests compare with non-empty bytes, so a missing
// file still makes them fail.
QByteArray contenu(const QString &chemin)
{
    QFile fichier(chemin);
    return fichier.open(QIODevice::ReadOnly) ? fichier.readAll() : QByteArray();
}

// The bench is declared first and so outlives the window. The context is a bare widget placed in
// that window, standing for whatever asks for the document; it is held by a raw pointer, which
// dangles once a test deletes the widget.
struct Essai {
    Banc banc;
    Fenetre fenetre;
    QWidget *contexte = new QWidget;
    modeles::Travail travail = test::travail(7);

    Essai() { fenetre.poser(contexte); }
};

} // namespace

// Each test has its own bench, and with it its own server, launcher and folders to inspect, so
// files opened or saved by one test are not counted in another. Most go through choisirBrief,
// which starts the work and returns at once; they then wait for a message or an opened file.
class TestDocumentsBrief : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { appliquerTheme(*qobject_cast<QApplication *>(QCoreApplication::instance())); }

    void boutonSansTravailInactif()
    {
        Banc banc;
        BoutonBrief bouton(banc.services(), std::nullopt);
        QVERIFY(!bouton.isEnabled());
        QCOMPARE(bouton.toolTip(), QStringLiteral("Imprimer ou exporter le brief"));
        // The button follows the job in both directions: giving one enables it, and taking it away
        // disables it again.
        bouton.definirTravail(test::travail(7));
        QVERIFY(bouton.isEnabled());
        bouton.definirTravail(std::nullopt);
        QVERIFY(!bouton.isEnabled());
    }

    void entreesDuMenu()
    {
        Banc banc;
        BoutonBrief bouton(banc.services(), test::travail(7));
        QStringList libelles;
        QStringList valeurs;
        for (QAction *action : bouton.menuBrief()->actions()) {
            libelles.append(action->text());
            valeurs.append(action->data().toString());
        }
        QCOMPARE(libelles, (QStringList{"Imprimer le brief", "Brief en Excel"}));
        // These data values, not the visible labels, are what choisirBrief recognises, so changing
        // one here means changing it there too.
        QCOMPARE(valeurs, (QStringList{"brief_pdf", "brief_excel"}));
    }

    // Le menu passe par le répartiteur : l'entrée « Brief en Excel » lance l'export.
    void entreeDuMenuLanceLeDocument()
    {
        Essai essai;
        essai.banc.serveur.route("GET", cheminExcel, octets("PK-classeur"));
        auto *bouton = new BoutonBrief(essai.banc.services(), essai.travail);
        // The button is itself the origin of the request here, so it is placed in the window whose
        // message is read below.
        essai.fenetre.poser(bouton);
        // Index 1 relies on the order checked in entreesDuMenu: PDF first, Excel second.
        // Triggering the action avoids having to open the menu.
        bouton->menuBrief()->actions().at(1)->trigger();
        QVERIFY(attendreQue([&] { return essai.fenetre.message().startsWith(QStringLiteral("Brief enregistré")); }));
        QCOMPARE(essai.banc.serveur.derniere().chemin, cheminExcel);
    }

    // choisirBrief returns false when it starts nothing. That covers a value it doesn't know, an
    // empty one, and a valid one without a job, so the caller can tell that the choice is still
    // unhandled.
    void choixSansDocument_data()
    {
        QTest::addColumn<QString>("choix");
        QTest::addColumn<bool>("avecTravail");
        QTest::newRow("autre valeur") << "modifier" << true;
        QTest::newRow("valeur vide") << "" << true;
        QTest::newRow("sans travail") << "brief_pdf" << false;
    }
    void choixSansDocument()
    {
        QFETCH(QString, choix);
        QFETCH(bool, avecTravail);
        Essai essai;
        QVERIFY(!choisirBrief(essai.contexte, essai.banc.services(), choix,
                              avecTravail ? std::optional(essai.travail) : std::nullopt));
        // The return value alone would not reveal work started by mistake; the 50 ms let a request
        // or message show up before both are checked.
        QTest::qWait(50);
        QVERIFY(essai.banc.serveur.requetes().isEmpty());
        QVERIFY(essai.fenetre.message().isEmpty());
    }

    void pdfOuvert()
    {
        Essai essai;
        // The 150 ms delay keeps the document from arriving before the waiting message has been
        // checked.
        essai.banc.serveur.route("GET", cheminPdf, octets("%PDF-brief", 150));
        QVERIFY(choisirBrief(essai.contexte, essai.banc.services(), QStringLiteral("brief_pdf"), essai.travail));
        // Read without any wait: the message must already be set when choisirBrief returns, long
        // before the PDF is there.
        QCOMPARE(essai.fenetre.message(), QStringLiteral("Préparation du brief…"));

        QVERIFY(attendreQue([&] { return !essai.banc.lanceur.fichiersOuverts.isEmpty(); }));
        const QString ouvert = essai.banc.lanceur.fichiersOuverts.first();
        QCOMPARE(QFileInfo(ouvert).fileName(), QStringLiteral("Brief T-2026-07.pdf"));
        // A PDF that opens stays in the temporary folder; nothing is left in the user's own
        // folders unless the opening fails.
        QCOMPARE(QFileInfo(ouvert).absolutePath(), QDir(essai.banc.lanceur.temporaire()).absolutePath());
        QCOMPARE(contenu(ouvert), QByteArray("%PDF-brief"));
        // The file is opened before the final message is shown, hence a second wait instead of an
        // immediate comparison.
        QVERIFY(attendreQue([&] { return essai.fenetre.message().startsWith(QStringLiteral("Brief ouvert")); }));
        QCOMPARE(essai.fenetre.message(),
                 QStringLiteral("Brief ouvert dans le lecteur PDF : imprimez-le (Ctrl+P, ou ⌘P sur Mac)."));
        QVERIFY(essai.banc.lanceur.dossiersMontres.isEmpty());
        QCOMPARE(essai.banc.serveur.derniere().methode, QByteArray("GET"));
    }

    // Quand rien n'ouvre le PDF, il va dans les téléchargements (à défaut les documents), son
    // dossier s'ouvre, et le message dit où il est, sans annoncer de lecteur PDF.
    void pdfSansLecteur_data()
    {
        QTest::addColumn<bool>("sansTelechargements");
        QTest::addColumn<QString>("dossier");
        QTest::newRow("téléchargements") << false << QStringLiteral("Téléchargements");
        QTest::newRow("documents à défaut") << true << QStringLiteral("Documents");
    }
    void pdfSansLecteur()
    {
        QFETCH(bool, sansTelechargements);
        QFETCH(QString, dossier);
        Essai essai;
        // The launcher now answers that it could not open the file, which sends the PDF down the
        // saving path.
        essai.banc.lanceur.reponse = false;
        essai.banc.lanceur.sansTelechargements = sansTelechargements;
        essai.banc.serveur.route("GET", cheminPdf, octets("%PDF-brief"));
        // Waiting for the task itself, rather than for a message, means that saving, showing the
        // folder and reporting are all finished before the checks.
        test::attendre(imprimerBrief(essai.contexte, essai.banc.services(), essai.travail));

        // The path on disk comes from the launcher, while the dossier column holds only the name
        // shown to the user; the two must designate the same folder.
        const QString ecrit = sansTelechargements ? essai.banc.lanceur.documents() : essai.banc.lanceur.telechargements();
        const QString enregistre = ecrit + QStringLiteral("/Brief T-2026-07.pdf");
        QCOMPARE(contenu(enregistre), QByteArray("%PDF-brief"));
        QCOMPARE(essai.banc.lanceur.dossiersMontres, QStringList{QFileInfo(enregistre).absolutePath()});
        QCOMPARE(essai.fenetre.message(), QStringLiteral("Enregistré dans ") + dossier + QStringLiteral(" : Brief T-2026-07.pdf"));
        // Saving instead of opening is a normal outcome, so the message must not be styled as an
        // error.
        QVERIFY(!essai.fenetre.messageErreur());
    }

    // Numbering starts at 2, the first file counting as number one. With no name taken the plain
    // name is used; with the plain name taken it becomes (2); with both taken, (3).
    void classeurSousUnNomLibre_data()
    {
        QTest::addColumn<int>("dejaPris");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("nom libre") << 0 << "Brief T-2026-07.xlsx";
        QTest::newRow("nom pris") << 1 << "Brief T-2026-07 (2).xlsx";
        QTest::newRow("deux noms pris") << 2 << "Brief T-2026-07 (3).xlsx";
    }
    void classeurSousUnNomLibre()
    {
        QFETCH(int, dejaPris);
        QFETCH(QString, attendu);
        Essai essai;
        const QDir telechargements(essai.banc.lanceur.telechargements());
        // Listed in the order in which names are tried, since the loop creates the first dejaPris
        // of them. A row with dejaPris above 2 would need more names here.
        const QStringList pris{QStringLiteral("Brief T-2026-07.xlsx"), QStringLiteral("Brief T-2026-07 (2).xlsx")};
        for (int i = 0; i < dejaPris; ++i) {
            QFile ancien(telechargements.filePath(pris.at(i)));
            QVERIFY(ancien.open(QIODevice::WriteOnly));
            // This content is the witness for the end of the test: it must still be there after
            // the export. The QFile closes at the end of each turn, so the bytes are written
            // before the export begins.
            ancien.write("ancien");
        }
        essai.banc.serveur.route("GET", cheminExcel, octets("PK-classeur", 100));

        QVERIFY(choisirBrief(essai.contexte, essai.banc.services(), QStringLiteral("brief_excel"), essai.travail));
        QCOMPARE(essai.fenetre.message(), QStringLiteral("Préparation du classeur…"));
        QVERIFY(attendreQue([&] { return essai.fenetre.message().startsWith(QStringLiteral("Brief enregistré")); }));

        QCOMPARE(essai.fenetre.message(), QStringLiteral("Brief enregistré dans Téléchargements : ") + attendu);
        QCOMPARE(contenu(telechargements.filePath(attendu)), QByteArray("PK-classeur"));
        for (int i = 0; i < dejaPris; ++i)
            QCOMPARE(contenu(telechargements.filePath(pris.at(i))), QByteArray("ancien"));
        // Unlike the PDF, the workbook is opened from the place where it was saved, under its
        // numbered name, with no temporary copy opened first.
        QCOMPARE(essai.banc.lanceur.fichiersOuverts, QStringList{telechargements.filePath(attendu)});
    }

    // Sans dossier des téléchargements, le classeur va dans les documents et le message le dit.
    void classeurDansLesDocuments()
    {
        Essai essai;
        essai.banc.lanceur.sansTelechargements = true;
        essai.banc.serveur.route("GET", cheminExcel, octets("PK-classeur", 10));

        QVERIFY(choisirBrief(essai.contexte, essai.banc.services(), QStringLiteral("brief_excel"), essai.travail));
        QVERIFY(attendreQue([&] { return essai.fenetre.message().startsWith(QStringLiteral("Brief enregistré")); }));

        QCOMPARE(essai.fenetre.message(), QStringLiteral("Brief enregistré dans Documents : Brief T-2026-07.xlsx"));
        QCOMPARE(contenu(essai.banc.lanceur.documents() + QStringLiteral("/Brief T-2026-07.xlsx")),
                 QByteArray("PK-classeur"));
        // The downloads path can still be asked for when that folder is declared absent, so the
        // test also makes sure that nothing was written there.
        QVERIFY(!QFileInfo::exists(essai.banc.lanceur.telechargements() + QStringLiteral("/Brief T-2026-07.xlsx")));
    }

    // Both documents must report a failure in the same way, so the same checks run on each path.
    void echecMontre_data()
    {
        QTest::addColumn<QString>("choix");
        QTest::addColumn<QString>("chemin");
        QTest::newRow("pdf") << "brief_pdf" << cheminPdf;
        QTest::newRow("classeur") << "brief_excel" << cheminExcel;
    }
    void echecMontre()
    {
        QFETCH(QString, choix);
        QFETCH(QString, chemin);
        Essai essai;
        essai.banc.serveur.route("GET", chemin, ReponseScriptee::json(R"({"detail":"Brief introuvable."})", 404));
        QVERIFY(choisirBrief(essai.contexte, essai.banc.services(), choix, essai.travail));
        // Waiting for any message would stop too early, on the preparation text; only the error
        // flag marks the end of the failed request.
        QVERIFY(attendreQue([&] { return essai.fenetre.messageErreur(); }));
        // For this 404 the detail sent by the server is shown word for word.
        QCOMPARE(essai.fenetre.message(), QStringLiteral("Brief introuvable."));
        QVERIFY(essai.banc.lanceur.fichiersOuverts.isEmpty());
    }

    // Le menu peut se fermer pendant la lecture : le document s'ouvre, rien ne s'affiche.
    void contexteFermePendantLaLecture()
    {
        Essai essai;
        essai.banc.serveur.route("GET", cheminPdf, octets("%PDF", 150));
        QVERIFY(choisirBrief(essai.contexte, essai.banc.services(), QStringLiteral("brief_pdf"), essai.travail));
        // The deletion must fall between the request and its answer: this wait makes sure the
        // request has left, and the 150 ms delay keeps the answer from being there yet.
        QVERIFY(attendreQue([&] { return essai.banc.serveur.requetes().size() == 1; }));
        // From here on the pointer is invalid and must not be used again; the running task has to
        // notice for itself that its context is gone.
        delete essai.contexte;
        QVERIFY(attendreQue([&] { return !essai.banc.lanceur.fichiersOuverts.isEmpty(); }));
        QTest::qWait(50);
        // Only the success text is excluded, because the preparation message shown before the
        // deletion may still be on screen.
        QVERIFY(!essai.fenetre.message().startsWith(QStringLiteral("Brief ouvert")));
    }
};

QTEST_MAIN(TestDocumentsBrief)
#include "tst_documents_brief.moc"
