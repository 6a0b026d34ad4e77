// Le signal d'actualisation : instance unique, écouteurs appelés dans l'ordre, écrans
// détruits oubliés.

#include "push.h"

#include <QObject>
#include <QPointer>
#include <QTest>

// Checks the shared refresh signal that actualisation() hands out. Each test subscribes lambdas to
// declenche, calls declencher() and looks at what ran. The signal object outlives each test, so
// the QObject given as context to connect ends a subscription when it dies.
class TestPush : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void uneSeuleInstance() { QCOMPARE(actualisation(), actualisation()); }

    void sansEcouteurRienNeSePasse() { actualisation()->declencher(); }

    void ecouteursAppelesDansLOrdreDAbonnement()
    {
        QObject premier;
        QObject second;
        QStringList appels;
        // The object named second subscribes first, so the expected order comes from subscription
        // and not from declaration.
        QObject::connect(actualisation(), &Actualisation::declenche, &second,
                         [&appels] { appels.append(QStringLiteral("second")); });
        QObject::connect(actualisation(), &Actualisation::declenche, &premier,
                         [&appels] { appels.append(QStringLiteral("premier")); });
        actualisation()->declencher();
        // Tout de suite, sans passer par la boucle d'évènements.
        QCOMPARE(appels, (QStringList{QStringLiteral("second"), QStringLiteral("premier")}));
        actualisation()->declencher();
        QCOMPARE(appels.size(), 4);
    }

    void ecranDetruitNeRechargePas()
    {
        int rechargements = 0;
        auto *ecran = new QObject;
        // With ecran as context, Qt drops the connection when ecran is deleted: the count stays at
        // 1 after two triggers.
        QObject::connect(actualisation(), &Actualisation::declenche, ecran, [&rechargements] { ++rechargements; });
        actualisation()->declencher();
        delete ecran;
        actualisation()->declencher();
        QCOMPARE(rechargements, 1);
    }
};

QTEST_GUILESS_MAIN(TestPush)
#include "tst_push.moc"
