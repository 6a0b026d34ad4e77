// La racine suit la session : démarrage, connexion, mot de passe imposé, accueil par utilisateur.

#include "app.h"
#include "ecrans/connexion.h"
#include "ecrans/mot_de_passe.h"
#include "navigation.h"
#include "plantages.h"
#include "support/environnement.h"
#include "theme.h"
#include "widgets/chrome.h"
#include "widgets/navigateur.h"

#include "ecrans/accueil.h"
#include "widgets/communs.h"

#include <QLabel>
#include <QtTest>

using test::attendre;
using test::attendreQue;
using test::Environnement;
using test::ReponseScriptee;
using test::texteJson;
using test::utilisateur;

namespace {

const QString moiChemin = QStringLiteral("/api/v1/moi/");

// L'utilisateur de l'accueil montré ; aucun quand la racine montre autre chose.
std::optional<qint64> utilisateurAccueil(const Racine &racine)
{
    // Another display or a null view gives nullopt, so a comparison with an expected id fails
    // instead of dereferencing a null view.
    if (racine.affichage() != Racine::Affichage::accueil || !racine.vue())
        return std::nullopt;
    // The id is read through Qt's property system; a property that did not exist would give 0,
    // which matches none of the ids used here (7, 8, 9).
    return racine.vue()->property("utilisateur").toLongLong();
}

ReponseScriptee reponseConnexion(const QJsonObject &moi)
{
    return ReponseScriptee::json(
        texteJson(QJsonObject{{QStringLiteral("jeton"), QStringLiteral("t1")}, {QStringLiteral("utilisateur"), moi}}));
}

} // namespace

// Tests that open a window declare the environment first and the window second: locals are
// destroyed in reverse order, so the window goes before the services it was given. The pattern is
// to drive the session, then look at what the root displays.
class TestApp : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { appliquerTheme(*qApp); }

    void demarragePuisConnexionSansRequete();
    void restaurationVersLAccueil();
    void motDePasseImposePuisAccueil();
    void accueilGardePourLeMemeUtilisateur();
    void accueilNeufPourUnAutreUtilisateur();
    void deconnexionRevientALaConnexion();
    void expirationFermeLesPagesEtMontreLeMessage();
    void plantagesNeRapportentRien();
    void sansTrousseauConnecteSansGarder();
};

void TestApp::demarragePuisConnexionSansRequete()
{
    Environnement e;
    OrvaneApp app(e.services());
    app.show();

    QCOMPARE(app.windowTitle(), QStringLiteral("Orvane"));
    QCOMPARE(app.racine()->affichage(), Racine::Affichage::demarrage);
    QVERIFY(qobject_cast<Demarrage *>(app.racine()->vue()));
    QCOMPARE(app.navigateur()->racine(), app.racine());
    QCOMPARE(cleNavigation().data(), app.navigateur());

    attendre(e.session.demarrer());

    QCOMPARE(app.racine()->affichage(), Racine::Affichage::connexion);
    QVERIFY(qobject_cast<EcranConnexion *>(app.racine()->vue()));
    // The server records each request it receives, so an empty list means that no call was made to
    // find out that nobody is signed in.
    QVERIFY(e.serveur.requetes().isEmpty());
}

void TestApp::restaurationVersLAccueil()
{
    Environnement e;
    OrvaneApp app(e.services());
    app.show();

    // The window is already built and shown, so the root has to follow the session rather than
    // read it once at construction.
    e.connecte(utilisateur(7));

    QCOMPARE(utilisateurAccueil(*app.racine()), std::optional<qint64>(7));
    QVERIFY(qobject_cast<Accueil *>(app.racine()->vue()));
}

void TestApp::motDePasseImposePuisAccueil()
{
    Environnement e;
    e.deconnecte();
    OrvaneApp app(e.services());
    app.show();
    // The flag in the user object is what sends the root to the password screen, although the
    // sign-in itself succeeds.
    const QJsonObject provisoire = utilisateur(7, {{QStringLiteral("doit_changer_mot_de_passe"), true}});
    e.serveur.route("POST", QStringLiteral("/api/v1/auth/connexion/"), reponseConnexion(provisoire));

    attendre(e.session.connecter(QStringLiteral("lea"), QStringLiteral("provisoire")));

    QCOMPARE(app.racine()->affichage(), Racine::Affichage::motDePasse);
    auto *ecran = qobject_cast<EcranMotDePasse *>(app.racine()->vue());
    QVERIFY(ecran);
    QVERIFY(ecran->premiereConnexion());

    // Le changement fait, le rafraîchissement mène à l'accueil.
    e.serveur.route("POST", QStringLiteral("/api/v1/moi/mot-de-passe/"), ReponseScriptee::vide());
    // Same id 7, now without the flag override: the root leaves the password screen because the
    // refreshed user changed, not because someone else signed in.
    e.serveur.route("GET", moiChemin, ReponseScriptee::json(texteJson(utilisateur(7))));
    attendre(e.session.changerMotDePasse(QStringLiteral("provisoire"), QStringLiteral("abcdefgh")));

    QCOMPARE(utilisateurAccueil(*app.racine()), std::optional<qint64>(7));
}

void TestApp::accueilGardePourLeMemeUtilisateur()
{
    Environnement e;
    OrvaneApp app(e.services());
    e.connecte(utilisateur(7));
    // A QPointer turns null when its widget is destroyed, so the later checks can tell a kept home
    // screen from a rebuilt one.
    QPointer<QWidget> accueil = app.racine()->vue();
    auto page = app.navigateur()->pousser(PageOrvane{[](QWidget *parent) { return new QWidget(parent); }});

    // The override touches the unread count alone, so the user object changes while the id, on
    // which keeping the home screen depends, stays 7.
    e.serveur.route("GET", moiChemin,
                    ReponseScriptee::json(texteJson(utilisateur(7, {{QStringLiteral("notifications_non_lues"), 3}}))));
    attendre(e.session.rafraichir());

    // Equality would also hold if both pointers were null; the next check rules that out.
    QCOMPARE(app.racine()->vue(), accueil.data());
    QVERIFY(accueil);
    // Les pages ouvertes restent.
    QCOMPARE(app.navigateur()->pages().size(), 1);
}

void TestApp::accueilNeufPourUnAutreUtilisateur()
{
    Environnement e;
    OrvaneApp app(e.services());
    e.connecte(utilisateur(7));
    QPointer<QWidget> accueil = app.racine()->vue();

    e.serveur.route("GET", moiChemin, ReponseScriptee::json(texteJson(utilisateur(8))));
    attendre(e.session.rafraichir());

    QCOMPARE(utilisateurAccueil(*app.racine()), std::optional<qint64>(8));
    QVERIFY(app.racine()->vue() != accueil.data());
    // The old home screen may be destroyed later than the switch, through the event loop, hence
    // the wait instead of a direct check.
    QVERIFY(attendreQue([&] { return accueil.isNull(); }));
}

void TestApp::deconnexionRevientALaConnexion()
{
    Environnement e;
    OrvaneApp app(e.services());
    e.connecte(utilisateur(7));
    e.serveur.route("POST", QStringLiteral("/api/v1/auth/deconnexion/"), ReponseScriptee::vide());

    attendre(e.session.deconnecter());

    QCOMPARE(app.racine()->affichage(), Racine::Affichage::connexion);

    // Un autre utilisateur se connecte : un accueil neuf.
    e.serveur.route("POST", QStringLiteral("/api/v1/auth/connexion/"), reponseConnexion(utilisateur(9)));
    attendre(e.session.connecter(QStringLiteral("sami"), QStringLiteral("secret")));
    QCOMPARE(utilisateurAccueil(*app.racine()), std::optional<qint64>(9));
}

void TestApp::expirationFermeLesPagesEtMontreLeMessage()
{
    Environnement e;
    OrvaneApp app(e.services());
    app.show();
    e.connecte(utilisateur(7));
    auto page = app.navigateur()->pousser(PageOrvane{[](QWidget *parent) { return new QWidget(parent); }});
    e.serveur.route("GET", QStringLiteral("/api/v1/travaux/"), ReponseScriptee::json("{}", 401));

    // A 401 on an ordinary call has two effects tested here: the caller still gets the ErreurApi,
    // and the session closes, which the checks below see through the navigator and the root.
    QVERIFY_THROWS_EXCEPTION(ErreurApi, attendre(e.client.get(QStringLiteral("travaux/"))));

    QVERIFY(app.navigateur()->pages().isEmpty());
    auto *connexion = qobject_cast<EcranConnexion *>(app.racine()->vue());
    QVERIFY(connexion);
    // isVisible is true only if the ancestors are shown too, which is why this test calls show on
    // the window first.
    QVERIFY(connexion->alerteSession()->isVisible());
    QCOMPARE(connexion->alerteSession()->text(), QStringLiteral("Cet appareil a été déconnecté. Reconnectez-vous."));
}

// Le trousseau refuse d'écrire : la connexion vaut pour l'exécution, l'utilisateur en est
// averti, et rien n'est gardé nulle part.
void TestApp::sansTrousseauConnecteSansGarder()
{
    Environnement e;
    e.deconnecte();
    e.coffre.ecritureEnPanne = true;
    e.serveur.route("POST", QStringLiteral("/api/v1/auth/connexion/"),
                    ReponseScriptee::json(test::texteJson(QJsonObject{
                        {QStringLiteral("jeton"), QStringLiteral("t9")}, {QStringLiteral("utilisateur"), utilisateur(7)}})));
    e.serveur.route("GET", QStringLiteral("/api/v1/moi/"), ReponseScriptee::json(test::texteJson(utilisateur(7))));
    OrvaneApp app(e.services());
    app.resize(800, 700);
    app.show();

    attendre(e.session.connecter(QStringLiteral("lea"), QStringLiteral("secret")));
    QCOMPARE(app.racine()->affichage(), Racine::Affichage::accueil);
    // The token is held by the client while the store stays empty, so the sign-in works without
    // anything having been written.
    QCOMPARE(e.client.jeton, std::optional<QString>(QStringLiteral("t9")));
    QVERIFY(e.coffre.valeurs.isEmpty());
    QVERIFY(BarreMessage::de(&app));
    QCOMPARE(BarreMessage::de(&app)->texte(), Session::texteNonMemorisee);

    // Un rafraîchissement ne tente plus d'écrire l'utilisateur.
    attendre(e.session.rafraichir());
    QVERIFY(e.session.moi().has_value());
    QVERIFY(e.coffre.valeurs.isEmpty());
}

// Following starts before the sign-in, so user 7 arrives while the session is being followed, and
// still no user is kept and reporting stays inactive.
void TestApp::plantagesNeRapportentRien()
{
    Environnement e;
    Plantages::demarrer();
    Plantages::suivre(e.session);
    e.connecte(utilisateur(7));

    QVERIFY(!Plantages::actif());
    QCOMPARE(Plantages::dernierUtilisateur(), std::optional<QString>());
}

// Creates the application object and runs the private slots; the moc include after it is needed
// because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestApp)
#include "tst_app.moc"
