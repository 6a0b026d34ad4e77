// Le sélecteur de fichiers réel : le dossier où il s'ouvre et la langue du dialogue de Qt,
// pour un utilisateur dont le dossier personnel est un dossier temporaire.

#include "app.h"
#include "plateforme/selecteurs.h"
#include "support/attente.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <optional>

namespace {

// Le dialogue de fichiers ouvert, parmi les fenêtres de l'application.
QFileDialog *dialogueOuvert()
{
    // Qt's own dialog is a top-level widget of the application. The visibility test passes over a
    // dialog that is closed but not yet destroyed, and a null result lets the callers keep
    // polling.
    for (QWidget *fenetre : QApplication::topLevelWidgets()) {
        if (auto *dialogue = qobject_cast<QFileDialog *>(fenetre); dialogue && dialogue->isVisible())
            return dialogue;
    }
    return nullptr;
}

} // namespace

// The environment is redirected once in initTestCase, then each test puts the folders and files it
// needs under that home. The dialog tests start the choice without awaiting it, act on the open
// dialog from outside, and only then await the result.
class TestSelecteurs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(_personnel.isValid());
        // Set before the first path is asked for: with an empty configuration folder, no personal
        // folder declaration applies and the defaults fall under the temporary home.
        qputenv("HOME", QFile::encodeName(_personnel.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(_personnel.filePath(QStringLiteral(".config"))));
        // Installed before any dialog is built, since dialogueEnFrancais reads the texts the
        // dialog shows.
        QVERIFY(installerFrancais(*qApp));
        _images = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        _documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QVERIFY(_images.startsWith(_personnel.path()));
        QVERIFY(_documents.startsWith(_personnel.path()));
        // If both paths were the same, the rows below could not tell the pictures from the
        // documents.
        QVERIFY(_images != _documents);
    }

    void dossierDeDepart_data()
    {
        QTest::addColumn<QStringList>("extensions");
        QTest::addColumn<bool>("dossiersPresents");
        QTest::addColumn<QString>("attendu");
        // JPEG is in capitals on purpose: the row expects the pictures, so case must not matter.
        // In the next list, the single pdf among image types is enough to lead to the documents.
        const QStringList photos{QStringLiteral("jpg"), QStringLiteral("JPEG"), QStringLiteral("png")};
        const QStringList bat{QStringLiteral("pdf"), QStringLiteral("jpg"), QStringLiteral("png")};
        QTest::newRow("photos : les images") << photos << true << QStringLiteral("images");
        QTest::newRow("pdf ou photo : les documents") << bat << true << QStringLiteral("documents");
        QTest::newRow("tableur : les documents") << QStringList{QStringLiteral("xlsx")} << true
                                                 << QStringLiteral("documents");
        QTest::newRow("sans filtre : les documents") << QStringList{} << true << QStringLiteral("documents");
        QTest::newRow("images absentes : le dossier personnel") << photos << false << QStringLiteral("personnel");
        QTest::newRow("documents absents : le dossier personnel") << bat << false << QStringLiteral("personnel");
    }
    void dossierDeDepart()
    {
        QFETCH(QStringList, extensions);
        QFETCH(bool, dossiersPresents);
        QFETCH(QString, attendu);
        // Folders survive from one row to the next, so each row sets its own state. Both are
        // removed together: the expected fallback is the home folder, never the other of the two.
        // Removing a folder that is already gone succeeds.
        for (const QString &dossier : {_images, _documents}) {
            if (dossiersPresents)
                QVERIFY(QDir().mkpath(dossier));
            else
                QVERIFY(QDir(dossier).removeRecursively());
        }
        const QString chemin = attendu == u"images" ? _images : attendu == u"documents" ? _documents : QDir::homePath();

        QCOMPARE(plateforme::SelecteursQt::dossierDeDepart(extensions), chemin);
        QVERIFY(plateforme::SelecteursQt::dossierDeDepart(extensions) != QDir::currentPath());
    }

    // Le dialogue de Qt s'ouvre dans les documents et parle français : ses boutons, ses
    // libellés et les colonnes de sa liste (taille, type d'un dossier, mois de la date).
    void dialogueEnFrancais()
    {
        // mkpath also creates the documents folder itself, which the last row of dossierDeDepart
        // removed.
        QVERIFY(QDir().mkpath(_documents + QStringLiteral("/Maquettes")));
        QFile fichier(_documents + QStringLiteral("/devis.pdf"));
        QVERIFY(fichier.open(QIODevice::ReadWrite));
        fichier.write("%PDF");
        // Écrit jusqu'au disque d'abord : une écriture plus tardive remettrait la date à maintenant.
        QVERIFY(fichier.flush());
        // The date can only be set while the file is open, hence before close(). A fixed date
        // makes the text of the date column predictable.
        QVERIFY(fichier.setFileTime(QDateTime(QDate(2025, 12, 19), QTime(11, 47)), QFileDevice::FileModificationTime));
        fichier.close();

        QWidget fenetre;
        fenetre.resize(800, 600);
        fenetre.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fenetre));
        plateforme::SelecteursQt selecteurs;
        // The optional lets the task be created here, stay alive while the dialog is inspected,
        // and be moved out at the end. Awaiting it at once would block, since it finishes only
        // when the dialog closes.
        std::optional<QCoro::Task<std::optional<plateforme::FichierChoisi>>> tache;
        tache.emplace(selecteurs.choisirFichier(&fenetre, QStringLiteral("Choisir le BAT"), {QStringLiteral("pdf")}));
        QVERIFY(QTest::qWaitFor([] { return dialogueOuvert() != nullptr; }));
        QFileDialog *dialogue = dialogueOuvert();
        QCOMPARE(QDir(dialogue->directory()).absolutePath(), QDir(_documents).absolutePath());

        QStringList textes;
        for (const QPushButton *bouton : dialogue->findChildren<QPushButton *>())
            textes << bouton->text();
        for (const QLabel *libelle : dialogue->findChildren<QLabel *>())
            textes << libelle->text();
        // text() returns the raw label, with the & that marks the keyboard shortcut, so it belongs
        // in the expected string.
        for (const char *attendu : {"&Ouvrir", "Annuler", "Fichiers de type :"})
            QVERIFY2(textes.contains(QString::fromUtf8(attendu)), qPrintable(textes.join(u'|')));

        auto *liste = dialogue->findChild<QTreeView *>(QStringLiteral("treeView"));
        QVERIFY(liste);
        // Returns the displayed text of each column for the row with this name, or an empty list
        // when there is no such row. Checking for a size of 4 therefore also checks that the row
        // is there.
        const auto ligneDe = [liste](const QString &nom) {
            QStringList colonnes;
            const QAbstractItemModel *modele = liste->model();
            for (int ligne = 0; ligne < modele->rowCount(liste->rootIndex()); ++ligne) {
                if (modele->index(ligne, 0, liste->rootIndex()).data().toString() != nom)
                    continue;
                for (int colonne = 0; colonne < modele->columnCount(liste->rootIndex()); ++colonne)
                    colonnes << modele->index(ligne, colonne, liste->rootIndex()).data().toString();
            }
            return colonnes;
        };
        // The file model fills in the background, so the row may be missing at first: the
        // comparison is retried until it appears.
        QTRY_COMPARE(ligneDe(QStringLiteral("devis.pdf")).size(), 4);
        const QStringList devis = ligneDe(QStringLiteral("devis.pdf"));
        // The columns are name, size, type and date. The four bytes of %PDF written above give the
        // size.
        QCOMPARE(devis.at(1), QStringLiteral("4 octets"));
        QVERIFY2(devis.at(3).startsWith(QStringLiteral("19 déc. 2025")), qPrintable(devis.at(3)));
        const QStringList maquettes = ligneDe(QStringLiteral("Maquettes"));
        QCOMPARE(maquettes.size(), 4);
        QCOMPARE(maquettes.at(2), QStringLiteral("Dossier"));
        QVERIFY(!maquettes.join(u' ').contains(QStringLiteral("Folder")));

        // The dialog must be closed before the task is awaited, as nobody else would end it.
        dialogue->reject();
        // Renoncer ne donne aucun fichier.
        QVERIFY(!test::attendre(std::move(*tache)));
    }

    // Le vrai sélecteur lit la taille avant le contenu : au-delà de la limite, le fichier est
    // refusé sans être lu ; à la limite, il est rendu entier.
    void tailleLimite_data()
    {
        QTest::addColumn<qint64>("limite");
        QTest::addColumn<bool>("refuse");
        // The file holds 4 bytes: a limit of 3 refuses it, a limit of 4 accepts it, so the bound
        // is inclusive.
        QTest::newRow("au-delà") << qint64(3) << true;
        QTest::newRow("à la limite") << qint64(4) << false;
    }
    void tailleLimite()
    {
        QFETCH(qint64, limite);
        QFETCH(bool, refuse);
        QVERIFY(QDir().mkpath(_documents));
        const QString chemin = _documents + QStringLiteral("/plan.pdf");
        QFile fichier(chemin);
        QVERIFY(fichier.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Both rows depend on this exact size, so the count written is checked. Truncate drops
        // what the previous row left.
        QCOMPARE(fichier.write("%PDF"), 4);
        fichier.close();

        QWidget fenetre;
        fenetre.resize(800, 600);
        fenetre.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fenetre));
        plateforme::SelecteursQt selecteurs;
        QCoro::Task<std::optional<plateforme::FichierChoisi>> tache =
            selecteurs.choisirFichierLimite(&fenetre, QStringLiteral("Gabarit"), {}, limite);
        QVERIFY(QTest::qWaitFor([] { return dialogueOuvert() != nullptr; }));
        QFileDialog *dialogue = dialogueOuvert();
        dialogue->selectFile(chemin);
        // accept() is protected in QFileDialog, but being a slot it can be called by name through
        // the meta-object.
        QMetaObject::invokeMethod(dialogue, "accept");
        if (refuse) {
            // The refusal travels through the task: it is thrown when the result is awaited, not
            // when the dialog is accepted.
            QVERIFY_THROWS_EXCEPTION(plateforme::ErreurTropVolumineux, test::attendre(std::move(tache)));
        } else {
            const std::optional<plateforme::FichierChoisi> choisi = test::attendre(std::move(tache));
            QVERIFY(choisi);
            // The name comes without its folder, although the full path was selected.
            QCOMPARE(choisi->nom, QStringLiteral("plan.pdf"));
            QCOMPARE(choisi->octets, QByteArrayLiteral("%PDF"));
        }
    }

private:
    QTemporaryDir _personnel;
    // Filled by initTestCase, once the home has been redirected; read earlier, the paths would be
    // those of the real user.
    QString _images;
    QString _documents;
};

QTEST_MAIN(TestSelecteurs)
#include "tst_selecteurs.moc"
