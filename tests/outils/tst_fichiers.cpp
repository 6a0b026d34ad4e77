/*
 * Checks how files are saved, opened, shared and labelled, using a fake launcher that supplies the
 * folders and records the files opened and folders shown. Saving cleans the name, finds a free one
 * in the downloads folder and falls back on the documents folder. Opening writes to the temporary
 * folder and is limited to expected extensions, while exporting, sharing and viewing build on the
 * saved copy. Most tests compare the complete listing of a folder, so they depend on each new
 * launcher starting with empty folders. The shared table of opened and refused names drives both
 * exporterFichier and ouvrirFichier_types, which keeps the two in step.
 */
#include "outils/fichiers.h"
#include "support/attente.h"
#include "support/lanceur_factice.h"

#include <QDir>
#include <QFile>
#include <QTest>

using test::attendre;

namespace {

// Returns an empty array when the file cannot be opened, so a missing file and an empty one look
// the same. Callers therefore compare with content that is not empty.
QByteArray contenu(const QString &chemin)
{
    QFile fichier(chemin);
    return fichier.open(QIODevice::ReadOnly) ? fichier.readAll() : QByteArray();
}

// Lists every kind of entry in name order, so that an unexpected leftover makes a comparison fail.
// Hidden is needed for names such as .env, and System for broken symbolic links, which QDir
// otherwise leaves out.
QStringList noms(const QString &dossier)
{
    return QDir(dossier).entryList(QDir::Files | QDir::Dirs | QDir::System | QDir::Hidden
                                       | QDir::NoDotAndDotDot,
                                   QDir::Name);
}

// Les seules extensions que le système ouvre avec leur application.
const QStringList extensionsOuvertes{
    QStringLiteral("pdf"), QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
    QStringLiteral("webp"), QStringLiteral("gif"), QStringLiteral("heic"), QStringLiteral("xlsx"),
    QStringLiteral("xls"), QStringLiteral("csv"), QStringLiteral("m4a"), QStringLiteral("aac"),
    QStringLiteral("wav"), QStringLiteral("mp3"),
};

// Des noms venus du serveur qui ne doivent jamais être ouverts : seulement enregistrés.
const QStringList nomsRefuses{
    QStringLiteral("script.sh"),
    QStringLiteral("lanceur.desktop"),
    QStringLiteral("rapport.pdf.exe"),
    QStringLiteral("dessin.svg"),
    QStringLiteral("page.html"),
    QStringLiteral("lettre.docx"),
    QStringLiteral("archive.zip"),
    QStringLiteral("rapport.pdf "),
    QStringLiteral("pdf"),
    QStringLiteral("rapport"),
};

// Chaque extension ouverte, en minuscules et en capitales, puis chaque nom refusé.
void lignesOuverture()
{
    // Fills the table for the current _data slot. The names contain none of the characters that
    // cleaning replaces, so the tests can build the expected path straight from this column.
    QTest::addColumn<QString>("nom");
    QTest::addColumn<bool>("ouvert");
    for (const QString &extension : extensionsOuvertes) {
        // Gives for example "Fichier TR-0012.pdf", while the capitals row gives "FICHIER.PDF".
        // Both must open, so the extension is compared without regard to case.
        QTest::addRow("%s", qPrintable(extension)) << QStringLiteral("Fichier TR-0012.") + extension << true;
        QTest::addRow("%s en capitales", qPrintable(extension))
            << QStringLiteral("FICHIER.") + extension.toUpper() << true;
    }
    // These rows pin the rule to the exact last extension: "rapport.pdf.exe" counts as exe,
    // "rapport.pdf " fails because of its trailing space, and "pdf" has no dot at all.
    for (const QString &nom : nomsRefuses)
        QTest::addRow("refusé « %s »", qPrintable(nom)) << nom << false;
}

} // namespace

class TestFichiers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void nomNettoye_data()
    {
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QString>("ecrit");
        // The slash would otherwise be read as a folder separator, and the file would land in a
        // folder "Brief A" or fail to be written.
        QTest::newRow("barre oblique") << QStringLiteral("Brief A/12.pdf") << QStringLiteral("Brief A_12.pdf");
        QTest::newRow("tous les interdits") << QStringLiteral("a\\b/c:d*e?f\"g<h>i|j.csv")
                                            << QStringLiteral("a_b_c_d_e_f_g_h_i_j.csv");
        // Only the separators change. The dots may stay, since without a slash the whole text is
        // one file name inside the folder.
        QTest::newRow("remontée de dossier") << QStringLiteral("../../.bashrc") << QStringLiteral(".._.._.bashrc");
        QTest::newRow("accents gardés") << QStringLiteral("Bon de livraison n°3 — été.pdf")
                                        << QStringLiteral("Bon de livraison n°3 — été.pdf");
        QTest::newRow("point en tête") << QStringLiteral(".env") << QStringLiteral(".env");
        // Ces noms désignent un dossier : le fichier prend un nom à lui.
        QTest::newRow("vide") << QString() << QStringLiteral("fichier");
        QTest::newRow("point") << QStringLiteral(".") << QStringLiteral("fichier");
        QTest::newRow("deux points") << QStringLiteral("..") << QStringLiteral("fichier");
    }

    void nomNettoye()
    {
        QFETCH(QString, nom);
        QFETCH(QString, ecrit);
        LanceurFactice lanceur;
        const QByteArray octets("%PDF-1.7 contenu");

        const QString chemin = attendre(enregistrerDansTelechargements(lanceur, octets, nom));

        // The returned path must be the one really written: it is compared with the folder and
        // cleaned name, then read back below.
        QCOMPARE(chemin, lanceur.telechargements() + u'/' + ecrit);
        QCOMPARE(noms(lanceur.telechargements()), QStringList{ecrit});
        QCOMPARE(contenu(chemin), octets);
    }

    void numerotation_data()
    {
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QStringList>("ecrits");
        // The first copy keeps its name and numbering begins at 2, placed before the extension.
        QTest::newRow("rapport") << QStringLiteral("Rapport.pdf")
                                 << QStringList{QStringLiteral("Rapport.pdf"), QStringLiteral("Rapport (2).pdf"),
                                                QStringLiteral("Rapport (3).pdf")};
        // Names are compared after cleaning, so a second "Brief A/12.pdf" collides with the "Brief
        // A_12.pdf" already there.
        QTest::newRow("nom nettoyé") << QStringLiteral("Brief A/12.pdf")
                                     << QStringList{QStringLiteral("Brief A_12.pdf"),
                                                    QStringLiteral("Brief A_12 (2).pdf")};
        // A leading dot does not start an extension. Otherwise the second name would be " (2).env"
        // instead of ".env (2)".
        QTest::newRow("point en tête") << QStringLiteral(".env")
                                       << QStringList{QStringLiteral(".env"), QStringLiteral(".env (2)"),
                                                      QStringLiteral(".env (3)")};
        QTest::newRow("sans extension") << QStringLiteral("notes")
                                        << QStringList{QStringLiteral("notes"), QStringLiteral("notes (2)")};
        // Only the part after the last dot counts as the extension, so the number goes between
        // "archive.tar" and ".gz".
        QTest::newRow("dernier point") << QStringLiteral("archive.tar.gz")
                                       << QStringList{QStringLiteral("archive.tar.gz"),
                                                      QStringLiteral("archive.tar (2).gz")};
    }

    // Chaque enregistrement trouve un nom libre et n'écrase rien.
    void numerotation()
    {
        QFETCH(QString, nom);
        QFETCH(QStringList, ecrits);
        LanceurFactice lanceur;

        for (qsizetype i = 0; i < ecrits.size(); ++i) {
            // Each round writes different bytes, which lets the last loop tell the copies apart.
            const QByteArray octets("version " + QByteArray::number(i + 1));
            const QString chemin = attendre(enregistrerDansTelechargements(lanceur, octets, nom));
            QCOMPARE(chemin, lanceur.telechargements() + u'/' + ecrits.at(i));
        }
        // The table lists names in the order they are written, while noms sorts them. A space
        // sorts before a dot, so "Rapport (2).pdf" comes ahead of "Rapport.pdf" in the listing.
        QStringList attendus = ecrits;
        attendus.sort();
        QCOMPARE(noms(lanceur.telechargements()), attendus);
        // The contents are read again only after the last save, so an earlier file overwritten by
        // a later one would be noticed.
        for (qsizetype i = 0; i < ecrits.size(); ++i)
            QCOMPARE(contenu(lanceur.telechargements() + u'/' + ecrits.at(i)),
                     QByteArray("version " + QByteArray::number(i + 1)));
    }

    // Un dossier ou un lien symbolique cassé occupent le nom aussi bien qu'un fichier.
    void nomPrisParAutreChose()
    {
        LanceurFactice lanceur;
        const QDir telechargements(lanceur.telechargements());
        QVERIFY(telechargements.mkdir(QStringLiteral("Rapport.pdf")));
        // The target is not created, which leaves the link broken.
        const QString cible = lanceur.temporaire() + QStringLiteral("/cible.pdf");
        // QFile::exists says false for a broken link. A search for a free name that relied on it
        // would take "Rapport (2).pdf", and writing there would go through the link.
        QVERIFY(QFile::link(cible, telechargements.filePath(QStringLiteral("Rapport (2).pdf"))));

        const QString chemin = attendre(enregistrerDansTelechargements(lanceur, "x", QStringLiteral("Rapport.pdf")));

        QCOMPARE(chemin, telechargements.filePath(QStringLiteral("Rapport (3).pdf")));
        // If the save had followed the link, the target would now exist.
        QVERIFY(!QFileInfo::exists(cible));
    }

    void repliSurDocuments()
    {
        LanceurFactice lanceur;
        // The fake then offers no downloads folder, yet telechargements() still gives a path that
        // the test can list to check that nothing went there.
        lanceur.sansTelechargements = true;

        const QString chemin = attendre(enregistrerDansTelechargements(lanceur, "a;b\n", QStringLiteral("export.csv")));

        QCOMPARE(chemin, lanceur.documents() + QStringLiteral("/export.csv"));
        QCOMPARE(contenu(chemin), QByteArray("a;b\n"));
        QVERIFY(noms(lanceur.telechargements()).isEmpty());
    }

    void sansAucunDossier()
    {
        LanceurFactice lanceur;
        lanceur.sansTelechargements = true;
        lanceur.sansDocuments = true;

        // With neither folder available the save must throw instead of returning a path. The
        // exception has to come through attendre to be caught here.
        QVERIFY_THROWS_EXCEPTION(ErreurFichier,
                                 attendre(enregistrerDansTelechargements(lanceur, "x", QStringLiteral("a.pdf"))));
        QVERIFY(noms(lanceur.telechargements()).isEmpty());
        QVERIFY(noms(lanceur.documents()).isEmpty());
    }

    void exporterFichier_data() { lignesOuverture(); }

    // Toujours enregistré ; ouvert quand le type est attendu, son dossier montré sinon.
    void exporterFichier()
    {
        QFETCH(QString, nom);
        QFETCH(bool, ouvert);
        LanceurFactice lanceur;
        // The launcher refuses to open anything, and the folder is still not shown for an expected
        // type. The choice between opening and showing rests on the extension, not on the
        // launcher's answer.
        lanceur.reponse = false;

        const QString chemin = attendre(::exporterFichier(lanceur, "octets", nom, QStringLiteral("Brief TR-0012")));

        QCOMPARE(chemin, lanceur.telechargements() + u'/' + nom);
        QCOMPARE(contenu(chemin), QByteArray("octets"));
        // The path recorded is the saved copy itself. The temporary folder stays empty, so no
        // second copy is made for opening.
        QCOMPARE(lanceur.fichiersOuverts, ouvert ? QStringList{chemin} : QStringList{});
        QCOMPARE(lanceur.dossiersMontres, ouvert ? QStringList{} : QStringList{lanceur.telechargements()});
        QVERIFY(lanceur.liens.isEmpty());
        QVERIFY(noms(lanceur.temporaire()).isEmpty());
    }

    void partagerFichier()
    {
        LanceurFactice lanceur;
        // Takes the name first, so the shared file must be saved as "BL 7 (2).pdf" and leave this
        // one intact.
        attendre(enregistrerDansTelechargements(lanceur, "ancien", QStringLiteral("BL 7.pdf")));

        const bool partage = attendre(::partagerFichier(lanceur, "nouveau", QStringLiteral("BL 7.pdf"),
                                                        QStringLiteral("Bon de livraison"), QStringLiteral("Ci-joint")));

        // False means that nothing was shared: the file was saved and its folder shown instead.
        // The pdf is not opened either, though its type would allow it.
        QCOMPARE(partage, false);
        QCOMPARE(contenu(lanceur.telechargements() + QStringLiteral("/BL 7 (2).pdf")), QByteArray("nouveau"));
        QCOMPARE(contenu(lanceur.telechargements() + QStringLiteral("/BL 7.pdf")), QByteArray("ancien"));
        QCOMPARE(lanceur.dossiersMontres, QStringList{lanceur.telechargements()});
        QVERIFY(lanceur.fichiersOuverts.isEmpty());
    }

    // Ouvert, rien n'est enregistré ; sinon le chemin enregistré revient pour être dit.
    void voirFichier_data()
    {
        QTest::addColumn<bool>("reponse");
        QTest::addColumn<QString>("nom");
        // Name expected in the downloads folder. Empty means the file was opened and nothing was
        // saved.
        QTest::addColumn<QString>("enregistre");
        QTest::newRow("ouvert") << true << QStringLiteral("BAT v2.pdf") << QString();
        QTest::newRow("rien ne l'ouvre") << false << QStringLiteral("BAT v2.pdf") << QStringLiteral("BAT v2.pdf");
        // The launcher would accept, but the extension is refused first, so the outcome is the
        // same as when nothing can open the file.
        QTest::newRow("type inattendu") << true << QStringLiteral("pose.sh") << QStringLiteral("pose.sh");
    }
    void voirFichier()
    {
        QFETCH(bool, reponse);
        QFETCH(QString, nom);
        QFETCH(QString, enregistre);
        LanceurFactice lanceur;
        lanceur.reponse = reponse;

        const std::optional<QString> chemin = attendre(::voirFichier(lanceur, "octets", nom));

        // An opened file gives no path, and the user has no saved copy to be told about. The
        // folder must not be shown in that case.
        if (enregistre.isEmpty()) {
            QVERIFY(!chemin);
            QVERIFY(noms(lanceur.telechargements()).isEmpty());
            QVERIFY(lanceur.dossiersMontres.isEmpty());
            return;
        }
        QVERIFY(chemin);
        QCOMPARE(*chemin, lanceur.telechargements() + u'/' + enregistre);
        QCOMPARE(contenu(*chemin), QByteArray("octets"));
        QCOMPARE(lanceur.dossiersMontres, QStringList{lanceur.telechargements()});
        // The message combines the folder's label and the file name, for example "Enregistré dans
        // Téléchargements : pose.sh".
        QCOMPARE(texteEnregistre(lanceur, *chemin), QStringLiteral("Enregistré dans Téléchargements : ") + enregistre);
    }

    // Le message nomme le dossier réellement écrit, jamais un autre.
    void nomDuDossier_data()
    {
        QTest::addColumn<bool>("sansTelechargements");
        QTest::addColumn<bool>("sansDocuments");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("téléchargements") << false << false << QStringLiteral("Téléchargements");
        // When the save falls back, the label must follow the path that was returned and not the
        // folder tried first.
        QTest::newRow("documents à défaut") << true << false << QStringLiteral("Documents");
    }
    void nomDuDossier()
    {
        QFETCH(bool, sansTelechargements);
        QFETCH(bool, sansDocuments);
        QFETCH(QString, attendu);
        LanceurFactice lanceur;
        lanceur.sansTelechargements = sansTelechargements;
        lanceur.sansDocuments = sansDocuments;

        const QString chemin = attendre(enregistrerDansTelechargements(lanceur, "x", QStringLiteral("Brief A.xlsx")));

        // The label is worked out from the path. The last comparison uses a temporary file that is
        // not created, so the file need not exist.
        QCOMPARE(::nomDuDossier(lanceur, chemin), attendu);
        QCOMPARE(texteEnregistre(lanceur, chemin), QStringLiteral("Enregistré dans ") + attendu
                                                       + QStringLiteral(" : Brief A.xlsx"));
        // Un fichier d'un autre dossier n'est ni des téléchargements ni des documents.
        QCOMPARE(::nomDuDossier(lanceur, lanceur.temporaire() + QStringLiteral("/Brief A.xlsx")),
                 QStringLiteral("temporaire"));
    }

    void ouvrirFichier_data()
    {
        QTest::addColumn<QString>("nom");
        QTest::addColumn<bool>("reponse");
        // Name expected in the temporary folder. Empty means that nothing may be written there.
        QTest::addColumn<QString>("ecrit");
        QTest::addColumn<bool>("attendu");
        QTest::newRow("ouvert") << QStringLiteral("BL 3.pdf") << true << QStringLiteral("BL 3.pdf") << true;
        // The file is written before the launcher is asked, so it stays in the temporary folder
        // even when the answer is no.
        QTest::newRow("rien ne l'ouvre") << QStringLiteral("BL 3.pdf") << false << QStringLiteral("BL 3.pdf") << false;
        // The colon and the slash each become an underscore, and the capitals in PNG are kept in
        // the name while still being accepted as an expected type.
        QTest::newRow("nom nettoyé") << QStringLiteral("BAT: v2/final.PNG") << true << QStringLiteral("BAT_ v2_final.PNG")
                                     << true;
        QTest::newRow("type inattendu") << QStringLiteral("installer.sh") << true << QString() << false;
        QTest::newRow("sans extension") << QStringLiteral("justificatif") << true << QString() << false;
    }

    void ouvrirFichier_types_data() { lignesOuverture(); }

    // Seuls les types attendus sont écrits dans le dossier temporaire et confiés au système.
    void ouvrirFichier_types()
    {
        QFETCH(QString, nom);
        QFETCH(bool, ouvert);
        // The answer is left at its default, which must be true for the expected types to come
        // back as opened.
        LanceurFactice lanceur;

        QCOMPARE(attendre(::ouvrirFichier(lanceur, "octets", nom)), ouvert);

        const QString chemin = lanceur.temporaire() + u'/' + nom;
        QCOMPARE(lanceur.fichiersOuverts, ouvert ? QStringList{chemin} : QStringList{});
        QCOMPARE(noms(lanceur.temporaire()), ouvert ? QStringList{nom} : QStringList{});
        QVERIFY(noms(lanceur.telechargements()).isEmpty());
        QVERIFY(lanceur.dossiersMontres.isEmpty());
    }

    // Le repli des écrans quand rien n'a ouvert le fichier : partagerFichier l'enregistre
    // dans les téléchargements et montre son dossier.
    void repliSurPartage()
    {
        LanceurFactice lanceur;
        const QString nom = QStringLiteral("installation.sh");

        // The refusal must leave no trace in the temporary folder, which is checked at the end
        // after both calls.
        QVERIFY(!attendre(::ouvrirFichier(lanceur, "#!/bin/sh", nom)));
        // The same bytes and name are passed again, because the refused opening kept nothing that
        // could be reused. The .sh file is saved but still not opened.
        QVERIFY(!attendre(::partagerFichier(lanceur, "#!/bin/sh", nom)));

        QCOMPARE(noms(lanceur.telechargements()), QStringList{nom});
        QCOMPARE(contenu(lanceur.telechargements() + u'/' + nom), QByteArray("#!/bin/sh"));
        QCOMPARE(lanceur.dossiersMontres, QStringList{lanceur.telechargements()});
        QVERIFY(lanceur.fichiersOuverts.isEmpty());
        QVERIFY(noms(lanceur.temporaire()).isEmpty());
    }

    void ouvrirFichier()
    {
        QFETCH(QString, nom);
        QFETCH(bool, reponse);
        QFETCH(QString, ecrit);
        QFETCH(bool, attendu);
        LanceurFactice lanceur;
        lanceur.reponse = reponse;

        const bool ouvert = attendre(::ouvrirFichier(lanceur, "octets", nom));

        QCOMPARE(ouvert, attendu);
        // Opening does not save to the downloads folder by itself, even on failure. The caller
        // decides on that step.
        QVERIFY(noms(lanceur.telechargements()).isEmpty());
        if (ecrit.isEmpty()) {
            // Un type inattendu n'est ni écrit ni confié au système.
            QVERIFY(noms(lanceur.temporaire()).isEmpty());
            QVERIFY(lanceur.fichiersOuverts.isEmpty());
        } else {
            const QString chemin = lanceur.temporaire() + u'/' + ecrit;
            QCOMPARE(noms(lanceur.temporaire()), QStringList{ecrit});
            QCOMPARE(contenu(chemin), QByteArray("octets"));
            QCOMPARE(lanceur.fichiersOuverts, QStringList{chemin});
        }
    }

    void temporaireRemplace()
    {
        LanceurFactice lanceur;

        // Calls the writing step directly, without the type check or the launcher. Unlike a save
        // to the downloads folder, a repeated name replaces the file instead of receiving a
        // number.
        const QString premier = attendre(fichiers::_temporaire(lanceur, "premier", QStringLiteral("vocal.m4a")));
        const QString second = attendre(fichiers::_temporaire(lanceur, "second", QStringLiteral("vocal.m4a")));

        QCOMPARE(premier, lanceur.temporaire() + QStringLiteral("/vocal.m4a"));
        QCOMPARE(second, premier);
        QCOMPARE(contenu(second), QByteArray("second"));
        // A single entry also shows that no intermediate file is left behind by the replacement.
        QCOMPARE(noms(lanceur.temporaire()), QStringList{QStringLiteral("vocal.m4a")});
    }

    // Une écriture refusée remonte à l'appelant.
    void temporaireRefuse()
    {
        LanceurFactice lanceur;
        // A folder already holds the name, so the file cannot be put in its place and the write
        // has to fail.
        QVERIFY(QDir(lanceur.temporaire()).mkdir(QStringLiteral("occupé.pdf")));

        QVERIFY_THROWS_EXCEPTION(ErreurFichier,
                                 attendre(fichiers::_temporaire(lanceur, "x", QStringLiteral("occupé.pdf"))));
    }

    void typeMime_data()
    {
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QString>("type");
        const QString inconnu = QStringLiteral("application/octet-stream");
        QTest::newRow("pdf") << QStringLiteral("brief.pdf") << QStringLiteral("application/pdf");
        QTest::newRow("csv") << QStringLiteral("export.csv") << QStringLiteral("text/csv");
        QTest::newRow("xlsx") << QStringLiteral("brief.xlsx")
                              << QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
        QTest::newRow("png") << QStringLiteral("bat.png") << QStringLiteral("image/png");
        QTest::newRow("webp") << QStringLiteral("photo.webp") << QStringLiteral("image/webp");
        QTest::newRow("jpg") << QStringLiteral("photo.jpg") << QStringLiteral("image/jpeg");
        QTest::newRow("JPEG en capitales") << QStringLiteral("PHOTO.JPEG") << QStringLiteral("image/jpeg");
        QTest::newRow("m4a") << QStringLiteral("vocal.m4a") << QStringLiteral("audio/mp4");
        // An aac file is announced with the same type as m4a, not with a type of its own.
        QTest::newRow("aac") << QStringLiteral("vocal.aac") << QStringLiteral("audio/mp4");
        QTest::newRow("wav") << QStringLiteral("vocal.wav") << QStringLiteral("audio/wav");
        QTest::newRow("inconnu") << QStringLiteral("archive.zip") << inconnu;
        // The extension must end the name. A search for ".jpg" anywhere in it would wrongly give
        // image/jpeg.
        QTest::newRow("extension suivie d'autre chose") << QStringLiteral("photo.jpg.txt") << inconnu;
        // The word alone is not an extension; the dot is required, as in the rule for opening.
        QTest::newRow("sans point") << QStringLiteral("pdf") << inconnu;
        // An empty name takes the same generic type as an unknown extension, without any error.
        QTest::newRow("vide") << QString() << inconnu;
    }

    void typeMime()
    {
        QFETCH(QString, nom);
        QFETCH(QString, type);
        QCOMPARE(::typeMime(nom), type);
    }
};

QTEST_GUILESS_MAIN(TestFichiers)
#include "tst_fichiers.moc"
