// L'administration du serveur local, lue et écrite par la vraie façade du client : comptes et
// mots de passe provisoires, rôles, catalogue, appareils, réglages, et la direction seule admise.

#include "api/client.h"
#include "api/orvane.h"
#include "session.h"
#include "support/appareil_factice.h"
#include "support/attente.h"
#include "support/coffre_factice.h"

#include "banc_serveur_local_client.h"

#include <QFile>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QSslKey>
#include <QtTest>

#include <functional>

using serveur_local::Atelier;
using serveur_local::ServeurLocal;

// Drives the administration calls of the client facade against a local server and checks both the
// answers and the refusals. The sample model is loaded once for the class, while each test gets a
// new bench and signs in by itself. Calls are awaited with test::attendre, which lets a server
// refusal come out as an ErreurApi whose status is then compared: 400 for a bad request, 401 for a
// closed session, 403 for a missing right. Tests that write work on entries they create, or
// compare with values read beforehand.
class TestServeurAdministration : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void comptesEtMotsDePasse();
    void rolesEtCatalogue();
    void appareils();
    void reglages();
    void reserveALaDirection();

private:
    // The password is left out for the sample accounts and given only when a test has just
    // obtained one from the server.
    void connecter(const QString &identifiant, const QString &motDePasse = {});

    std::unique_ptr<Atelier> _modele;
    // Declared after the model it is built on, so it is also destroyed before it.
    std::unique_ptr<test::BancFacade> _banc;
};

void TestServeurAdministration::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("orvane.serveur.info=false"));
    // The date is fixed so that the sample data does not shift with the day on which the tests
    // run.
    _modele = Atelier::charger(QStringLiteral(SERVEUR_LOCAL_DONNEES), QDate(2026, 3, 5));
}

void TestServeurAdministration::init()
{
    // Qt Test calls this before every test function, so no test inherits the session opened by
    // another. The model itself is not reloaded.
    _banc = std::make_unique<test::BancFacade>(*_modele);
}

void TestServeurAdministration::cleanup()
{
    _banc.reset();
}

void TestServeurAdministration::connecter(const QString &identifiant, const QString &motDePasse)
{
    _banc->connecter(identifiant, motDePasse);
}

// Follows one account from creation to its first sign-in: create it, try the same body again,
// replace its password, then sign in with the latest one.
void TestServeurAdministration::comptesEtMotsDePasse()
{
    connecter(QStringLiteral("samia"));
    const QList<modeles::UtilisateurAdmin> comptes = test::attendre(_banc->orvane->utilisateurs());
    QVERIFY(comptes.size() >= 8);
    QSet<qint64> roles;
    // The role is optional, so accounts without one are skipped. The set counts distinct roles,
    // not accounts: eight accounts sharing two roles would give 2 and fail the check below.
    for (const auto &u : comptes)
        if (u.role)
            roles.insert(*u.role);
    QVERIFY(roles.size() >= 6);

    Corps corps{{QStringLiteral("first_name"), QStringLiteral("Sami")}, {QStringLiteral("last_name"), QStringLiteral("Ferchichi")},
                {QStringLiteral("username"), QStringLiteral("sami")},    {QStringLiteral("telephone"), QString()},
                {QStringLiteral("role"), 5},                              {QStringLiteral("is_active"), true}};
    // Creation returns two things, the account and the password the server chose for it; the body
    // sends no password.
    const auto [cree, motDePasse] = test::attendre(_banc->orvane->creerUtilisateur(corps));
    QCOMPARE(cree.nom, QStringLiteral("Sami Ferchichi"));
    QVERIFY(cree.doit_changer_mot_de_passe);
    QVERIFY(motDePasse.size() >= 8);
    // Le même identifiant est refusé.
    try {
        test::attendre(_banc->orvane->creerUtilisateur(corps));
        // Reached only if the call did not throw. QFAIL records the failure and returns from the
        // test, so a missing refusal cannot pass unnoticed.
        QFAIL("le doublon devait être refusé");
    } catch (const ErreurApi &e) {
        QCOMPARE(e.statut, std::optional<int>(400));
    }
    // Le nouveau mot de passe remplace l'ancien et déconnecte partout.
    const QString nouveau = test::attendre(_banc->orvane->motDePasseProvisoire(cree.id));
    QVERIFY(!nouveau.isEmpty() && nouveau != motDePasse);
    // The administrator's session is closed first, since the bench has a single session and the
    // next sign-in belongs to the new account.
    test::attendre(_banc->session->deconnecter());
    connecter(QStringLiteral("sami"), nouveau);
    QVERIFY(_banc->session->moi().has_value());
}

// Takes a role through its whole life: created, given rights, refused an unknown right, then
// deleted. The role is removed at the end, so the sample roles stay as they were.
void TestServeurAdministration::rolesEtCatalogue()
{
    connecter(QStringLiteral("samia"));
    const modeles::Catalogue catalogue = test::attendre(_banc->orvane->catalogue());
    QVERIFY(catalogue.droits.size() >= 10);
    QVERIFY(!catalogue.evenements.isEmpty());
    // Without an id the call creates a role; with one, as in the next call, it modifies that role.
    const modeles::RoleAdmin role = test::attendre(_banc->orvane->enregistrerRole(
        std::nullopt, Corps{{QStringLiteral("nom"), QStringLiteral("Chef d’équipe pose")},
                            {QStringLiteral("description"), QString()},
                            {QStringLiteral("code"), QStringLiteral("chef-d-equipe-pose")}}));
    QCOMPARE(role.nb_utilisateurs, 0);
    const modeles::RoleAdmin coche = test::attendre(_banc->orvane->enregistrerRole(
        role.id, Corps{{QStringLiteral("droits"), QJsonArray{QStringLiteral("poser"), QStringLiteral("editer_bl")}}}));
    // Rights are compared as a set, so the order in which the server returns them does not matter.
    QCOMPARE(coche.droits, (QSet<QString>{QStringLiteral("poser"), QStringLiteral("editer_bl")}));
    try {
        test::attendre(_banc->orvane->enregistrerRole(role.id, Corps{{QStringLiteral("droits"), QJsonArray{QStringLiteral("inconnu")}}}));
        QFAIL("un code inconnu devait être refusé");
    } catch (const ErreurApi &e) {
        QCOMPARE(e.statut, std::optional<int>(400));
    }
    // Un rôle porté par des comptes ne se supprime pas ; un rôle vide, si.
    try {
        test::attendre(_banc->orvane->supprimerRole(2));
        QFAIL("le rôle porté devait rester");
    } catch (const ErreurApi &e) {
        QCOMPARE(e.statut, std::optional<int>(400));
    }
    // Deletion is accepted here because no account was ever given this role; its user count was 0
    // at creation.
    test::attendre(_banc->orvane->supprimerRole(role.id));
    const QList<modeles::RoleAdmin> roles = test::attendre(_banc->orvane->roles());
    QVERIFY(std::none_of(roles.begin(), roles.end(), [&](const auto &r) { return r.id == role.id; }));
}

void TestServeurAdministration::appareils()
{
    connecter(QStringLiteral("samia"));
    const QList<modeles::AppareilConnecte> liste = test::attendre(_banc->orvane->appareils());
    // The bench's own sign-in is the only one expected, so the first entry is the device running
    // this test, and disconnecting it cuts off the caller itself.
    QCOMPARE(liste.size(), 1);
    QCOMPARE(liste.first().nom, QStringLiteral("Poste de test"));
    QVERIFY(liste.first().utilisateur.has_value());
    test::attendre(_banc->orvane->deconnecterAppareil(liste.first().id));
    // Sa propre session déconnectée, la suite est refusée.
    try {
        test::attendre(_banc->orvane->appareils());
        QFAIL("la session devait être fermée");
    } catch (const ErreurApi &e) {
        // 401 and not 403: the account still has its rights, but its session no longer exists.
        QCOMPARE(e.statut, std::optional<int>(401));
    }
}

void TestServeurAdministration::reglages()
{
    connecter(QStringLiteral("samia"));
    // This first reading is the reference for the rest of the test; the later checks compare the
    // company name with it.
    const modeles::Parametres p = test::attendre(_banc->orvane->parametres());
    QVERIFY(!p.texte(QStringLiteral("entreprise_nom")).isEmpty());
    QVERIFY(p.heure(QStringLiteral("heure_rappel_pose")).has_value());
    QVERIFY(!p.joursFeries().isEmpty());
    const modeles::Parametres apres = test::attendre(_banc->orvane->modifierParametres(
        Corps{{QStringLiteral("jours_feries"), QJsonArray{QStringLiteral("2027-03-09")}},
              {QStringLiteral("heure_point_retards"), QStringLiteral("07:05")},
              {QStringLiteral("jours_alerte_livraison"), 0}}));
    // The list sent replaces the old one instead of being added to it: several days may have been
    // there, only 9 March 2027 remains.
    QCOMPARE(apres.joursFeries(), QList<QDate>{QDate(2027, 3, 9)});
    QCOMPARE(apres.texte(QStringLiteral("heure_point_retards")), QStringLiteral("07:05"));
    // A key that is not sent keeps its value, so a partial body is enough to change a few
    // settings.
    QCOMPARE(apres.texte(QStringLiteral("entreprise_nom")), p.texte(QStringLiteral("entreprise_nom")));
    // Une valeur fausse ne change rien.
    try {
        // The body mixes a valid name with an impossible time, 25:00. Reading the name again
        // afterwards shows that the valid half was not written either.
        test::attendre(_banc->orvane->modifierParametres(Corps{{QStringLiteral("entreprise_nom"), QStringLiteral("X")},
                                                         {QStringLiteral("heure_rappel_pose"), QStringLiteral("25:00")}}));
        QFAIL("l'heure devait être refusée");
    } catch (const ErreurApi &e) {
        QCOMPARE(e.statut, std::optional<int>(400));
    }
    QCOMPARE(test::attendre(_banc->orvane->parametres()).texte(QStringLiteral("entreprise_nom")), p.texte(QStringLiteral("entreprise_nom")));
}

void TestServeurAdministration::reserveALaDirection()
{
    connecter(QStringLiteral("karim"));
    // The catalogue is the exception: this account may read it, which also proves that it is
    // properly signed in before the refusals below.
    QVERIFY(!test::attendre(_banc->orvane->catalogue()).droits.isEmpty());
    // The calls are stored as functions so that one loop can check them all. They run only inside
    // the loop, while the bench and its session are still open.
    const QList<std::function<void()>> appels{
        [&] { test::attendre(_banc->orvane->utilisateurs()); },
        [&] { test::attendre(_banc->orvane->roles()); },
        [&] { test::attendre(_banc->orvane->appareils()); },
        [&] { test::attendre(_banc->orvane->parametres()); },
        [&] { test::attendre(_banc->orvane->motDePasseProvisoire(1)); },
        [&] { test::attendre(_banc->orvane->deconnecterUtilisateur(1)); },
        [&] { test::attendre(_banc->orvane->supprimerRole(6)); },
        [&] { test::attendre(_banc->orvane->modifierParametres(Corps{{QStringLiteral("entreprise_nom"), QStringLiteral("X")}})); },
    };
    for (const auto &appel : appels) {
        try {
            appel();
            QFAIL("l'appel devait être refusé");
        } catch (const ErreurApi &e) {
            // The expected status is the same for reads and writes. A 400 or a 404 would mean that
            // the request had been examined further instead of being stopped for lack of the
            // right.
            QCOMPARE(e.statut, std::optional<int>(403));
        }
    }
}

QTEST_MAIN(TestServeurAdministration)
#include "tst_serveur_administration.moc"
