// Le presse-papiers du système, hors écran : le secret copié est marqué pour les historiques,
// et n'est effacé que s'il y est encore.

#include "plateforme/presse_papiers.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QtTest>

class TestPressePapiers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void copieEtEffacement();
};

void TestPressePapiers::copieEtEffacement()
{
    plateforme::PressePapiersQt presse;
    presse.copierSecret(QStringLiteral("k7m2p9qw"));
    QCOMPARE(presse.texte(), QStringLiteral("k7m2p9qw"));
    const QMimeData *donnees = QGuiApplication::clipboard()->mimeData();
    QVERIFY(donnees);
    QCOMPARE(donnees->data(QStringLiteral("x-kde-passwordManagerHint")), QByteArrayLiteral("secret"));

    // Ce qu'on y a mis depuis reste.
    QGuiApplication::clipboard()->setText(QStringLiteral("autre chose"));
    presse.effacerSi(QStringLiteral("k7m2p9qw"));
    QCOMPARE(presse.texte(), QStringLiteral("autre chose"));

    presse.copierSecret(QStringLiteral("k7m2p9qw"));
    presse.effacerSi(QStringLiteral("k7m2p9qw"));
    QCOMPARE(presse.texte(), QString());
}

QTEST_MAIN(TestPressePapiers)
#include "tst_presse_papiers.moc"
