// Le serveur local, pour l'estimation du formulaire d'un travail : les coûts de référence
// réservés à qui voit les coûts, et l'équipe avec le rôle qu'y cherchent les affectations.

#include "banc_serveur_local.h"

#include "serveur_local/atelier.h"

#include <QJsonArray>
#include <QLoggingCategory>
#include <QtTest>

using serveur_local::Atelier;
using test::Resultat;

// The test bench base class provides the server and the calls to it. The workshop data is loaded
// once, then each test and each data row works on a server started with its own copy. QObject
// comes first among the bases because moc requires it.
class TestServeurLocalFormulaire : public QObject, public test::BancServeurLocal
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Turns off the server's information messages; its warnings still show.
        QLoggingCategory::setFilterRules(QStringLiteral("orvane.serveur.info=false"));
        _modele = Atelier::charger(QStringLiteral(SERVEUR_LOCAL_DONNEES));
    }
    // Qt Test calls this before each data row too, so changes made through one server do not reach
    // the next. It dereferences the model, which initTestCase must have loaded.
    void init() { demarrer(std::make_unique<Atelier>(*_modele)); }
    void cleanup() { arreter(); }

    void referencesCouts_data()
    {
        QTest::addColumn<QString>("compte");
        QTest::addColumn<int>("statut");
        QTest::newRow("direction") << "samia" << 200;
        QTest::newRow("comptabilité") << "nadia" << 200;
        QTest::newRow("commercial, sans les coûts") << "karim" << 403;
    }
    void referencesCouts()
    {
        QFETCH(QString, compte);
        QFETCH(int, statut);
        const Resultat r = appeler("GET", QStringLiteral("couts/references/"), connecter(compte));
        // The status is checked before the early return, so the refused account is tested on its
        // 403 and nothing else.
        QCOMPARE(r.statut, statut);
        if (statut != 200)
            return;
        // De quoi chiffrer l'impression et la pose, et un coefficient par type.
        const QJsonObject couts = r.objet();
        // A missing key reads as 0, so asking for more than 0 catches an absent coefficient as
        // well as a null one.
        QVERIFY(couts.value("coefficient_vente").toDouble() > 0);
        QVERIFY(couts.value("coefficients_vente").toObject().value("grand_format").toDouble() > 0);
        for (const char *etape : {"impression", "pose"}) {
            QVERIFY(couts.value("temps_standard_m2").toObject().value(etape).toDouble() > 0);
            QVERIFY(couts.value("taux_horaires").toObject().value(etape).toDouble() > 0);
        }
    }

    void equipe_rolesDesAffectations()
    {
        // This account is refused the reference costs above, yet it must be able to read the team.
        const Resultat r = appeler("GET", QStringLiteral("equipe/"), connecter(QStringLiteral("karim")));
        QCOMPARE(r.statut, 200);
        // Roles are indexed by name so the order of the reply does not matter; a missing person
        // gives an empty role and fails the comparison.
        QHash<QString, QString> roles;
        for (const QJsonValue &p : r.liste())
            roles.insert(p.toObject().value("nom").toString(), p.toObject().value("role").toString());
        QCOMPARE(roles.value("Karim Mansouri"), QStringLiteral("commercial"));
        QCOMPARE(roles.value("Leïla Gharbi"), QStringLiteral("infographiste"));
        QCOMPARE(roles.value("Mehdi Jaziri"), QStringLiteral("production"));
        QCOMPARE(roles.value("Youssef Ayari"), QStringLiteral("poseur"));
        QCOMPARE(roles.value("Hatem Ben Amor"), QStringLiteral("poseur"));
    }

private:
    // The loaded model, used as a template for the copies and not handed to a server itself.
    std::unique_ptr<Atelier> _modele;
};

QTEST_MAIN(TestServeurLocalFormulaire)
#include "tst_serveur_local_formulaire.moc"
