// Les congés du serveur local lus et écrits par la vraie façade : le planning d'un mois, le
// droit annuel et les corrections d'un solde réservés à qui approuve, et les demandes à décider
// dans les tâches de chacun.

#include "api/client.h"
#include "api/orvane.h"
#include "session.h"
#include "support/appareil_factice.h"
#include "support/attente.h"
#include "support/coffre_factice.h"

#include "banc_serveur_local_client.h"

#include <QLoggingCategory>
#include <QSet>
#include <QtTest>

using serveur_local::Atelier;
using serveur_local::ServeurLocal;

class TestServeurConges : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void planningDuMois();
    void droitEtCorrections();
    void reserveAQuiApprouve();
    void tachesDeChacun();

private:
    void connecter(const QString &identifiant);
    template<typename T>
    int statutDe(QCoro::Task<T> tache);

    std::unique_ptr<Atelier> _modele;
    std::unique_ptr<test::BancFacade> _banc;
};

void TestServeurConges::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("orvane.serveur.info=false"));
    // Un jeudi : l'exemple place ses congés autour de ce jour.
    _modele = Atelier::charger(QStringLiteral(SERVEUR_LOCAL_DONNEES), QDate(2026, 3, 5));
}

void TestServeurConges::init()
{
    _banc = std::make_unique<test::BancFacade>(*_modele);
}

void TestServeurConges::cleanup()
{
    _banc.reset();
}

void TestServeurConges::connecter(const QString &identifiant)
{
    _banc->connecter(identifiant);
    QVERIFY(_banc->session->moi().has_value());
}

template<typename T>
int TestServeurConges::statutDe(QCoro::Task<T> tache)
{
    try {
        test::attendre(std::move(tache));
    } catch (const ErreurApi &e) {
        return e.statut.value_or(-1);
    }
    return 200;
}

void TestServeurConges::planningDuMois()
{
    connecter(QStringLiteral("karim"));
    const modeles::PlanningConges p = test::attendre(_banc->orvane->planningConges(QDate(2026, 3, 17)));
    QCOMPARE(p.jours.size(), 31);
    QCOMPARE(p.jours.constFirst().date.date(), QDate(2026, 3, 1));
    // Le 1er est un dimanche, le 20 la fête de l'indépendance ; le 2 se travaille.
    QVERIFY(!p.jours.at(0).travaille);
    QVERIFY(p.jours.at(1).travaille && p.jours.at(1).ferie.isEmpty());
    QVERIFY(!p.jours.at(19).travaille);
    QCOMPARE(p.jours.at(19).ferie, QStringLiteral("Fête de l’indépendance"));
    // Tout le personnel actif, chaque rôle d'un seul tenant.
    QCOMPARE(p.personnes.size(), 8);
    QStringList roles;
    for (const modeles::PersonnePlanning &personne : p.personnes) {
        QVERIFY(!personne.role_nom.isEmpty());
        QVERIFY(!personne.personne.nom.isEmpty());
        if (roles.isEmpty() || roles.constLast() != personne.role_nom)
            roles.append(personne.role_nom);
    }
    QCOMPARE(QSet<QString>(roles.cbegin(), roles.cend()).size(), roles.size());
    // Les congés approuvés et en attente du mois ; ni le refusé ni l'annulé.
    QSet<QString> statuts;
    for (const modeles::Conge &c : p.conges) {
        statuts.insert(c.statut);
        QVERIFY(c.debut && c.fin && c.personne);
        QVERIFY(c.debut->date() <= QDate(2026, 3, 31) && c.fin->date() >= QDate(2026, 3, 1));
    }
    QCOMPARE(statuts, (QSet<QString>{QStringLiteral("approuve"), QStringLiteral("en_attente")}));
}

void TestServeurConges::droitEtCorrections()
{
    connecter(QStringLiteral("samia"));
    modeles::SoldeConges solde = test::attendre(_banc->orvane->reglerDroitConges(7, 2026, 21.5));
    QCOMPARE(solde.droit, std::optional<double>(21.5));
    QCOMPARE(solde.droit_regle_en, std::optional<qint64>(2026));
    const double restant = solde.restant;
    solde = test::attendre(_banc->orvane->corrigerSoldeConges(7, 2026, QStringLiteral("  Congés pris avant l’application "), -2));
    QCOMPARE(solde.corrections, -2.0);
    QCOMPARE(solde.restant, restant - 2);
    QCOMPARE(solde.corrections_detail.size(), 1);
    QCOMPARE(solde.corrections_detail.constFirst().motif, QStringLiteral("Congés pris avant l’application"));
    QCOMPARE(solde.corrections_detail.constFirst().par->nom, QStringLiteral("Samia Trabelsi"));
    QVERIFY(solde.corrections_detail.constFirst().le.has_value());
    // Une correction seule, une autre année, ne règle aucun droit de plus.
    solde = test::attendre(_banc->orvane->corrigerSoldeConges(6, 2027, QStringLiteral("Jour accordé"), 1));
    QCOMPARE(solde.droit_regle_en, std::optional<qint64>(2025));
    QCOMPARE(solde.corrections, 1.0);
    // Chaque solde de l'équipe se lit, corrections comprises, y compris celles de l'exemple.
    for (int annee : {2025, 2026, 2027}) {
        const QList<modeles::SoldeConges> soldes = test::attendre(_banc->orvane->soldesConges(annee));
        QCOMPARE(soldes.size(), 8);
    }
    const modeles::SoldeConges karim = test::attendre(_banc->orvane->soldeConges(2, 2025));
    QCOMPARE(karim.corrections_detail.size(), 1);
    QCOMPARE(karim.corrections, 2.0);
    // Une correction nulle, un motif blanc : refusés.
    QCOMPARE(statutDe(_banc->orvane->corrigerSoldeConges(7, 2026, QStringLiteral("x"), 0)), 400);
    QCOMPARE(statutDe(_banc->orvane->corrigerSoldeConges(7, 2026, QStringLiteral("   "), 1)), 400);
    QCOMPARE(statutDe(_banc->orvane->reglerDroitConges(7, 2026, -1)), 400);
    QCOMPARE(statutDe(_banc->orvane->reglerDroitConges(999, 2026, 10)), 404);
}

void TestServeurConges::reserveAQuiApprouve()
{
    connecter(QStringLiteral("karim"));
    QCOMPARE(statutDe(_banc->orvane->reglerDroitConges(7, 2026, 20)), 403);
    QCOMPARE(statutDe(_banc->orvane->corrigerSoldeConges(7, 2026, QStringLiteral("x"), 1)), 403);
    // Rien n'a changé pour la personne.
    test::attendre(_banc->session->deconnecter());
    connecter(QStringLiteral("hatem"));
    const modeles::SoldeConges solde = test::attendre(_banc->orvane->soldeConges(7, 2026));
    QCOMPARE(solde.droit, std::optional<double>(20));
    QVERIFY(solde.corrections_detail.isEmpty());
}

void TestServeurConges::tachesDeChacun()
{
    connecter(QStringLiteral("samia"));
    const modeles::Taches direction = test::attendre(_banc->orvane->taches());
    QList<qint64> ids;
    for (const modeles::Conge &c : direction.conges_a_approuver) {
        QCOMPARE(c.statut, QStringLiteral("en_attente"));
        ids.append(c.id);
    }
    QCOMPARE(ids, (QList<qint64>{6, 7, 9, 11}));
    test::attendre(_banc->session->deconnecter());
    connecter(QStringLiteral("mehdi"));
    const modeles::Taches imprimeur = test::attendre(_banc->orvane->taches());
    QVERIFY(imprimeur.conges_a_approuver.isEmpty());
    // L'imprimeur voit les machines par le tableau de bord.
    QVERIFY(!test::attendre(_banc->orvane->machines()).isEmpty());
}

QTEST_MAIN(TestServeurConges)
#include "tst_serveur_conges.moc"
