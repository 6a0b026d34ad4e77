// Le lanceur réel : les dossiers où le client écrit, pris au système pour un utilisateur
// dont le dossier personnel est un dossier temporaire.

#include "outils/fichiers.h"
#include "plateforme/lanceur_qt.h"
#include "support/attente.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class TestLanceurQt : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(_personnel.isValid());
        // Un utilisateur neuf, sans dossiers de l'utilisateur déclarés : ceux du système par défaut.
        qputenv("HOME", QFile::encodeName(_personnel.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(_personnel.filePath(QStringLiteral(".config"))));
    }

    // Un dossier des téléchargements encore absent est créé au premier enregistrement, au
    // lieu d'un repli silencieux sur les documents ; le message nomme ce dossier.
    void telechargementsCreesQuandAbsents()
    {
        plateforme::LanceurQt lanceur;
        const QString attendu = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        QVERIFY(attendu.startsWith(_personnel.path()));
        QVERIFY(!QFileInfo::exists(attendu));
        QCOMPARE(lanceur.dossierTelechargements(), attendu);

        const QString chemin =
            test::attendre(enregistrerDansTelechargements(lanceur, "%PDF", QStringLiteral("Brief T-1.pdf")));

        QCOMPARE(chemin, attendu + QStringLiteral("/Brief T-1.pdf"));
        QVERIFY(QFileInfo(attendu).isDir());
        QVERIFY(!QFileInfo::exists(lanceur.dossierDocuments() + QStringLiteral("/Brief T-1.pdf")));
        QCOMPARE(nomDuDossier(lanceur, chemin), QStringLiteral("Téléchargements"));
    }

private:
    QTemporaryDir _personnel;
};

QTEST_GUILESS_MAIN(TestLanceurQt)
#include "tst_lanceur_qt.moc"
