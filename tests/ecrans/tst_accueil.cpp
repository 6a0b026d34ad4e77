// L'accueil : ses onglets et sa barre du bas, le bouton « Nouveau travail », le relevé des
// non lues et la recherche de version, menés par des intervalles courts contre le serveur de test.

#include "ecrans/accueil.h"
#include "ecrans/formulaire_travail.h"
#include "ecrans/notifications.h"
#include "widgets/communs.h" // avant travaux.h, qui n'en déclare que les noms
#include "ecrans/travaux.h"
#include "push.h"
#include "support/environnement.h"
#include "support/reponses_en_route.h"
#include "support/notifications_factices.h"
#include "theme.h"
#include "widgets/navigateur.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

using namespace std::chrono_literals;
using test::attendreQue;
using test::ReponseScriptee;
using test::utilisateur;

// Lets Onglet serve as a column type in ongletsEtDepart_data().
Q_DECLARE_METATYPE(Onglet)

namespace {

// This path begins with cheminListe, so requests must be counted by equality and not by prefix.
const QString cheminCompteur = QStringLiteral("/api/v1/notifications/compteur/");
const QString cheminListe = QStringLiteral("/api/v1/notifications/");
const QString cheminVersion = QStringLiteral("/api/v1/application/");

// Un accueil dans sa fenêtre, sur le serveur de test, avec Push et ses notifications factices.
struct Banc {
    // Members are destroyed in reverse order: the window and its widgets go first, then push, then
    // the notifications it points to, and e last. Keep this order when adding a member.
    test::Environnement e;
    NotificationsFactices notifications;
    std::unique_ptr<Push> push;
    QWidget fenetre;
    Navigateur *navigateur = new Navigateur;
    // The navigator holds the screen as its root. The QPointer turns null by itself when the
    // screen is destroyed.
    QPointer<Accueil> accueil;

    // Ce que le serveur répond, modifiable en cours de test.
    QByteArray compteur = R"({"non_lues": 2})";
    int statutCompteur = 200;
    // Matches the "même construction" row of miseAJour_data(), so no banner appears unless a test
    // changes it.
    QByteArray version = R"({"build": 50, "plateformes": {"macos": {"build": 50}}})";

    explicit Banc(const QJsonObject &moi)
    {
        // The handlers read the members at the time of each request, so a test changes the next
        // reply by assigning compteur, statutCompteur or version. The list has a fixed reply
        // instead: a test that needs another one registers the route again.
        e.serveur.route("GET", cheminCompteur,
                        [this](const test::RequeteRecue &) { return ReponseScriptee::json(compteur, statutCompteur); });
        e.serveur.route("GET", cheminVersion, [this](const test::RequeteRecue &) { return ReponseScriptee::json(version); });
        e.serveur.route("GET", cheminListe, ReponseScriptee::json("[]"));
        e.connecte(moi);
        Services s = e.services();
        // Replaced before Push is built, so that Push works with the fake notifications that the
        // tests inspect.
        s.notifications = &notifications;
        push = std::make_unique<Push>(s);

        auto *disposition = new QVBoxLayout(&fenetre);
        disposition->setContentsMargins(0, 0, 0, 0);
        disposition->addWidget(navigateur);
        fenetre.resize(480, 800);
        // This slot is shared by the whole process: the latest Banc built takes it and any Banc
        // destroyed clears it. With two alive, navigation through it reaches the second.
        cleNavigation() = navigateur;
    }

    ~Banc()
    {
        cleNavigation() = nullptr;
        // Les écrans partent avant le client.
        navigateur->definirRacine(nullptr);
        // Comes last, while e still exists, so that replies on their way have a client and a
        // session to land on.
        test::laisserArriverLesReponses(e);
    }

    Services services() const
    {
        // The const_casts let const members of Banc call this. Push is added here because Accueil
        // needs it, whereas the constructor built Push from a set that could not yet contain it.
        Services s = const_cast<test::Environnement &>(e).services();
        s.notifications = const_cast<NotificationsFactices *>(&notifications);
        s.push = push.get();
        return s;
    }

    // The first interval paces the requests for the count, the second the search for a version.
    // With montrer false the window stays hidden, which holds back the work tied to the first
    // image and leaves the timers alone to act.
    Accueil *ouvrir(IntervallesAccueil intervalles = {}, bool montrer = true)
    {
        accueil = new Accueil(services(), intervalles);
        navigateur->definirRacine(accueil);
        if (montrer)
            fenetre.show();
        // La notification de l'onglet de départ passe après l'image suivante.
        QTest::qWait(0);
        return accueil;
    }

    int requetes(const QString &chemin) const
    {
        // Counts since the server started, so tests that wait for further requests first note the
        // current number and compare against it.
        int n = 0;
        for (const auto &r : e.serveur.requetes())
            n += r.chemin == chemin;
        return n;
    }

    QAbstractButton *onglet(Onglet o) const
    {
        // Gives null when the bar has no button for that tab.
        return accueil->findChild<QAbstractButton *>(QStringLiteral("onglet-") + nomOnglet(o));
    }
    QWidget *barre() const { return accueil->findChild<QWidget *>(QStringLiteral("barreNavigation")); }
    QPushButton *boutonNouveau() const { return accueil->findChild<QPushButton *>(QStringLiteral("nouveauTravail")); }
    QAbstractButton *bandeau() const
    {
        // Null until a newer version has been found, which the tests use as the sign that there is
        // no banner.
        return accueil->findChild<QAbstractButton *>(QStringLiteral("bandeauMiseAJour"));
    }
};

// The default of 2 unread equals the count in Banc, so a test that touches neither sees no change.
QJsonObject avec(qint64 id, bool direction, const QStringList &droits, qint64 nonLues = 2)
{
    return utilisateur(id, {{QStringLiteral("est_direction"), direction},
                            {QStringLiteral("droits"), QJsonArray::fromStringList(droits)},
                            {QStringLiteral("notifications_non_lues"), nonLues}});
}

QStringList nomsBarre(const Banc &b)
{
    QStringList noms;
    // Direct children come in the order of the parent's list, so comparing the names checks the
    // order of the tabs too. "onglet-taches" loses its 7-character prefix and gives "taches".
    for (auto *bouton : b.barre()->findChildren<QAbstractButton *>(Qt::FindDirectChildrenOnly))
        noms << bouton->objectName().mid(QStringLiteral("onglet-").size());
    return noms;
}

} // namespace

// Drives a real Accueil through Banc, which joins the test server, a Push with fake notifications
// and a navigator in a window. Tests click or call the screen, then observe the shared navigation
// and refresh signals, the session's unread count and the requests the server received. Periodic
// work runs on intervals of 20 ms when it is under test and one hour when it must keep quiet.
// Results that depend on a reply are awaited with attendreQue(), while immediate ones are compared
// directly.
class TestAccueil : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The theme belongs to the application, so it is applied once, before any screen is built.
    void initTestCase() { appliquerTheme(*qApp); }

    void ongletsEtDepart_data();
    void ongletsEtDepart();
    void boutonNouveauSurTableauEtTravaux();
    void boutonNouveauActualiseApresLaFermeture();
    void rechoisirLOngletMontreActualise();
    void ongletsGardesEnVie();
    void ongletAbsentMontreLePremier();
    void pastilleDesAlertes();
    void entreesDesEcrans();

    void compteQuiMonteRechargeEtReleve();
    void compteQuiBaisseMetSeulementAJour();
    void releveLentSansDoublon();
    void pannesDuCompteNArretentRien();
    void compteDUnUtilisateurParti();
    void premiereImage();
    void miseAJour_data();
    void miseAJour();
    void bandeauOuvreLeTelechargement();
    void retourAuPremierPlan();
};

void TestAccueil::ongletsEtDepart_data()
{
    QTest::addColumn<bool>("direction");
    QTest::addColumn<QStringList>("droits");
    QTest::addColumn<QStringList>("onglets");
    QTest::addColumn<Onglet>("depart");

    // The bar and the starting tab vary separately: the first two rows have the same four tabs,
    // but one starts on taches and the other on tableau. The third has no tableau and gains
    // vehicules and magasins.
    QTest::newRow("commercial") << false << QStringList{"creer_demande"}
                                << QStringList{"tableau", "taches", "travaux", "alertes"} << Onglet::taches;
    QTest::newRow("direction") << true << QStringList{} << QStringList{"tableau", "taches", "travaux", "alertes"}
                               << Onglet::tableau;
    QTest::newRow("atelier") << false << QStringList{"imprimer"}
                             << QStringList{"taches", "travaux", "vehicules", "magasins", "alertes"} << Onglet::taches;
}

void TestAccueil::ongletsEtDepart()
{
    QFETCH(bool, direction);
    QFETCH(QStringList, droits);
    QFETCH(QStringList, onglets);
    QFETCH(Onglet, depart);

    Banc b(avec(7, direction, droits));
    b.ouvrir();
    QCOMPARE(nomsBarre(b), onglets);
    QCOMPARE(b.accueil->ongletMontre(), depart);
    QVERIFY(b.onglet(depart)->isChecked());
    QVERIFY(b.barre()->isVisible());
    // Chaque onglet a son écran, dans la pile : seul celui de l'onglet montré est visible.
    for (const Onglet o : b.accueil->onglets()) {
        QVERIFY(b.accueil->ecran(o));
        // isVisible() also requires the window to be shown, which ouvrir() does by default.
        QCOMPARE(b.accueil->ecran(o)->isVisible(), o == depart);
    }
    QVERIFY(qobject_cast<EcranNotifications *>(b.accueil->ecran(Onglet::alertes)));
}

void TestAccueil::boutonNouveauSurTableauEtTravaux()
{
    Banc b(avec(7, false, {"creer_demande"}));
    b.ouvrir();
    // Starts with taches, already shown for this user, so the first click stays in place. The
    // sequence then makes the button appear, stay and disappear.
    const QList<std::pair<Onglet, bool>> attendus{
        {Onglet::taches, false}, {Onglet::tableau, true}, {Onglet::travaux, true}, {Onglet::alertes, false}};
    for (const auto &[onglet, visible] : attendus) {
        QTest::mouseClick(b.onglet(onglet), Qt::LeftButton);
        QCOMPARE(b.accueil->ongletMontre(), onglet);
        QCOMPARE(b.boutonNouveau()->isVisible(), visible);
    }
    QCOMPARE(b.boutonNouveau()->text(), QStringLiteral("Nouveau travail"));

    // Sans le droit de créer, jamais de bouton.
    Banc sansDroit(avec(8, true, {}));
    sansDroit.ouvrir();
    // This user starts on tableau, where the button shows for someone with the right, so its
    // absence here is due to the right and not to the tab.
    QCOMPARE(sansDroit.accueil->ongletMontre(), Onglet::tableau);
    QVERIFY(!sansDroit.boutonNouveau()->isVisible());
}

void TestAccueil::boutonNouveauActualiseApresLaFermeture()
{
    Banc b(avec(7, false, {"creer_demande"}));
    b.ouvrir();
    b.accueil->allerA(Onglet::travaux);
    // Created after the change of tab, so the spy counts only what the form causes.
    QSignalSpy actualisations(actualisation(), &Actualisation::declenche);

    QTest::mouseClick(b.boutonNouveau(), Qt::LeftButton);
    // One page although the Accueil is there too: the root is not among the pages.
    QCOMPARE(b.navigateur->pages().size(), 1);
    auto *formulaire = qobject_cast<EcranFormulaireTravail *>(b.navigateur->pageCourante());
    QVERIFY(formulaire);
    // No job attached means the form was opened to create one, not to edit.
    QVERIFY(!formulaire->travail());
    QCOMPARE(actualisations.count(), 0);

    // Fermé sans valeur : les listes se rechargent tout de même.
    Navigateur::fermer(formulaire);
    // The refresh follows the closing through the event loop, hence the wait.
    QVERIFY(attendreQue([&] { return actualisations.count() == 1; }));
}

void TestAccueil::rechoisirLOngletMontreActualise()
{
    Banc b(avec(7, false, {}));
    b.ouvrir();
    QSignalSpy changements(navigation(), &Navigation::change);
    QSignalSpy actualisations(actualisation(), &Actualisation::declenche);

    // Choosing the tab already shown asks for a refresh and does not count as a change of tab. The
    // button must also stay checked after the click.
    QTest::mouseClick(b.onglet(Onglet::taches), Qt::LeftButton);
    QCOMPARE(actualisations.count(), 1);
    QCOMPARE(changements.count(), 0);
    QCOMPARE(b.accueil->ongletMontre(), Onglet::taches);
    QVERIFY(b.onglet(Onglet::taches)->isChecked());

    // The call from code behaves as the click does: a second refresh, still no change.
    b.accueil->allerA(Onglet::taches);
    QCOMPARE(actualisations.count(), 2);
    QCOMPARE(changements.count(), 0);

    // The reverse case: a real change of tab adds one change and leaves the refreshes at 2.
    QTest::mouseClick(b.onglet(Onglet::vehicules), Qt::LeftButton);
    QCOMPARE(actualisations.count(), 2);
    QCOMPARE(changements.count(), 1);
    QCOMPARE(b.accueil->ongletMontre(), Onglet::vehicules);
    QVERIFY(b.onglet(Onglet::vehicules)->isChecked());
    QVERIFY(!b.onglet(Onglet::taches)->isChecked());
}

void TestAccueil::ongletsGardesEnVie()
{
    Banc b(avec(7, false, {}));
    b.ouvrir();
    // Weak pointers, so a screen destroyed and built anew would be noticed even if the new one
    // took the same address.
    const QPointer<QWidget> taches = b.accueil->ecran(Onglet::taches);
    const QPointer<QWidget> alertes = b.accueil->ecran(Onglet::alertes);
    b.accueil->allerA(Onglet::alertes);
    b.accueil->allerA(Onglet::magasins);
    b.accueil->allerA(Onglet::taches);
    // Lets pending deletions happen, so that a screen released with deleteLater() would already be
    // null below.
    QTest::qWait(0);
    QVERIFY(taches && alertes);
    QCOMPARE(b.accueil->ecran(Onglet::taches), taches.data());
    QCOMPARE(b.accueil->ecran(Onglet::alertes), alertes.data());
}

void TestAccueil::ongletAbsentMontreLePremier()
{
    Banc b(avec(7, false, {"creer_demande"}));
    b.ouvrir();
    // Les congés n'ont pas d'onglet en disposition étroite : le premier est montré,
    // l'onglet courant reste celui qui a été choisi.
    navigation()->choisir(Onglet::conges);
    // This user was on taches, so tableau proves that the first tab of the bar is taken, not the
    // starting or previous one.
    QCOMPARE(b.accueil->ongletMontre(), Onglet::tableau);
    QCOMPARE(navigation()->courant(), Onglet::conges);
    QVERIFY(b.onglet(Onglet::tableau)->isChecked());
}

void TestAccueil::pastilleDesAlertes()
{
    // The 3 comes from the signed-in user's own data, since the server's count says 2 and has not
    // been asked for yet.
    Banc b(avec(7, false, {}, 3));
    b.ouvrir();
    QCOMPARE(b.onglet(Onglet::alertes)->accessibleName(), QStringLiteral("alertes, 3 non lues"));
    QCOMPARE(b.onglet(Onglet::taches)->accessibleName(), QStringLiteral("tâches"));
    b.e.session.majNonLues(0);
    // Checked with no wait: the name follows the session at once, and at zero the number
    // disappears.
    QCOMPARE(b.onglet(Onglet::alertes)->accessibleName(), QStringLiteral("alertes"));
}

void TestAccueil::entreesDesEcrans()
{
    Banc b(avec(7, false, {"creer_demande"}));
    b.ouvrir();
    QWidget *tableau = b.accueil->ecran(Onglet::tableau);
    QCOMPARE(Accueil::de(tableau), b.accueil.data());
    // The search goes from a widget towards its parents. The navigator contains the Accueil and is
    // not inside it, so nothing is found.
    QCOMPARE(Accueil::de(b.navigateur), nullptr);

    // Le commercial voit le tableau de production dans l'onglet des travaux.
    QVERIFY(b.accueil->travaux()->parEtape());
    // Searching leaves the view by step for the list and shows the tab, which was not the current
    // one.
    b.accueil->rechercherTravail();
    QCOMPARE(b.accueil->ongletMontre(), Onglet::travaux);
    QVERIFY(!b.accueil->travaux()->parEtape());

    // Leaves the tab first, so that voirProduction() has to bring it back itself, along with the
    // view by step and the filter.
    b.accueil->allerA(Onglet::tableau);
    b.accueil->voirProduction(QStringLiteral("urgents"));
    QCOMPARE(b.accueil->ongletMontre(), Onglet::travaux);
    QVERIFY(b.accueil->travaux()->parEtape());
    QCOMPARE(b.accueil->travaux()->filtre(), QStringLiteral("urgents"));
}

void TestAccueil::compteQuiMonteRechargeEtReleve()
{
    Banc b(avec(7, false, {}, 2));
    b.compteur = R"({"non_lues": 3})";
    // Un changement d'état de l'application laissé par un test précédent passe d'abord.
    QTest::qWait(100);
    QSignalSpy actualisations(actualisation(), &Actualisation::declenche);
    // The window stays hidden, so the first image cannot trigger a check of the list. What
    // plusHautId() holds below therefore comes from the rise from 2 to 3.
    b.ouvrir({20ms, 1h}, false);

    QVERIFY(attendreQue([&] { return b.e.session.nonLues() == 3; }));
    QVERIFY(attendreQue([&] { return actualisations.count() >= 1; }));
    QCOMPARE(actualisations.count(), 1);
    // Le relevé a eu lieu : c'est le premier de l'utilisateur, il note la liste (vide).
    QCOMPARE(b.push->plusHautId(), std::optional<qint64>(0));

    // Le compte ne bouge plus : les relevés suivants ne rechargent ni ne relèvent rien.
    b.e.serveur.route("GET", cheminListe, ReponseScriptee::json(R"([{"id": 30}])"));
    const int vus = b.requetes(cheminCompteur);
    // Three more count requests give the timer several chances to start a refresh by mistake.
    QVERIFY(attendreQue([&] { return b.requetes(cheminCompteur) >= vus + 3; }));
    QCOMPARE(actualisations.count(), 1);
    QCOMPARE(b.push->plusHautId(), std::optional<qint64>(0));
}

// Un relevé qui tarde : les minutes suivantes n'en lancent pas d'autre tant qu'il n'a pas
// noté le nouveau compte, donc une seule actualisation.
void TestAccueil::releveLentSansDoublon()
{
    Banc b(avec(7, false, {}, 2));
    b.compteur = R"({"non_lues": 3})";
    ReponseScriptee lente = ReponseScriptee::json("[]");
    // 400 ms against an interval of 20 ms leaves room for about twenty ticks while the list is
    // awaited.
    lente.delaiAvantStatutMs = 400;
    b.e.serveur.route("GET", cheminListe, lente);
    QTest::qWait(100);
    QSignalSpy actualisations(actualisation(), &Actualisation::declenche);
    b.ouvrir({20ms, 1h}, false);

    QVERIFY(attendreQue([&] { return b.e.session.nonLues() == 3; }));
    const int vus = b.requetes(cheminCompteur);
    QVERIFY(attendreQue([&] { return b.requetes(cheminCompteur) >= vus + 3; }));
    // One rise, one refresh, both during the delay and over the three requests that follow it.
    QCOMPARE(actualisations.count(), 1);
}

void TestAccueil::compteQuiBaisseMetSeulementAJour()
{
    Banc b(avec(7, false, {}, 3));
    b.compteur = R"({"non_lues": 1})";
    QTest::qWait(100);
    QSignalSpy actualisations(actualisation(), &Actualisation::declenche);
    b.ouvrir({20ms, 1h}, false);

    QVERIFY(attendreQue([&] { return b.e.session.nonLues() == 1; }));
    const int vus = b.requetes(cheminCompteur);
    QVERIFY(attendreQue([&] { return b.requetes(cheminCompteur) >= vus + 2; }));
    QCOMPARE(actualisations.count(), 0);
    // Empty, not 0: 0 would mean that the list was read and found empty, whereas a falling count
    // does not read it at all.
    QCOMPARE(b.push->plusHautId(), std::optional<qint64>());
}

void TestAccueil::pannesDuCompteNArretentRien()
{
    Banc b(avec(7, false, {}, 2));
    b.compteur = R"({"detail": "Erreur"})";
    b.statutCompteur = 500;
    b.ouvrir({20ms, 1h}, false);
    // A second request proves that the timer survived the failure of the first.
    QVERIFY(attendreQue([&] { return b.requetes(cheminCompteur) >= 2; }));

    // Une réponse illisible n'est pas une ErreurApi : elle est tue aussi.
    b.statutCompteur = 200;
    b.compteur = R"({"non_lues": "beaucoup"})";
    const int vus = b.requetes(cheminCompteur);
    QVERIFY(attendreQue([&] { return b.requetes(cheminCompteur) >= vus + 2; }));
    // The count from sign-in is kept: neither the failure nor the unreadable value replaces it
    // with 0.
    QCOMPARE(b.e.session.nonLues(), 2);

    // Once the server answers properly again, the next tick takes the value without reopening the
    // screen.
    b.compteur = R"({"non_lues": 1})";
    QVERIFY(attendreQue([&] { return b.e.session.nonLues() == 1; }));
}

void TestAccueil::compteDUnUtilisateurParti()
{
    Banc b(avec(7, false, {}, 2));
    // L'appareil est déconnecté pendant que la demande du compte attend sa réponse.
    b.e.serveur.route("GET", cheminCompteur, [&b](const test::RequeteRecue &) {
        // The sign-out runs inside the handler, before the reply leaves, so the 9 reaches a
        // session whose user is gone. The test on moi() keeps later requests from repeating it.
        if (b.e.client.rappelExpiration && b.e.session.moi())
            b.e.client.rappelExpiration();
        return ReponseScriptee::json(R"({"non_lues": 9})");
    });
    QSignalSpy actualisations(actualisation(), &Actualisation::declenche);
    b.ouvrir({20ms, 1h}, false);

    // At least two requests follow the one that signed the user out, so a late effect of its reply
    // would have had time to appear.
    QVERIFY(attendreQue([&] { return b.requetes(cheminCompteur) >= 3; }));
    QVERIFY(!b.e.session.moi());
    // Le compte de l'utilisateur parti ne va ni dans la session ni dans un rechargement.
    QCOMPARE(b.e.session.nonLues(), 0);
    QCOMPARE(actualisations.count(), 0);
}

void TestAccueil::premiereImage()
{
    Banc b(avec(7, false, {}));
    b.e.serveur.route("GET", cheminListe, ReponseScriptee::json(R"([{"id": 14, "titre": "Brief refusé"}])"));
    // Push is started before the screen opens, yet it has noted nothing by the checks below: the
    // first reading waits for the window to be shown.
    test::attendre(b.push->demarrer());
    b.ouvrir({}, false);
    QCOMPARE(b.requetes(cheminVersion), 0);
    QCOMPARE(b.push->plusHautId(), std::optional<qint64>());

    // Showing the window sets off both pieces of work: the list is read, giving 14, and the
    // version is asked for once.
    b.fenetre.show();
    QVERIFY(attendreQue([&] { return b.push->plusHautId() == std::optional<qint64>(14); }));
    QVERIFY(attendreQue([&] { return b.requetes(cheminVersion) == 1; }));
    // Le premier relevé ne fait que noter la plus haute notification.
    QVERIFY(b.notifications.bulles.isEmpty());
    // The count is not part of the first image, it waits for its own interval.
    QCOMPARE(b.requetes(cheminCompteur), 0);
}

void TestAccueil::miseAJour_data()
{
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<bool>("bandeau");
    // The entry for macOS decides, not the general build: 50 is not newer and 51 is, while a 60
    // given in general and for Android changes nothing. The expected results thus hold for a run
    // on macOS.
    QTest::newRow("même construction") << QByteArray(R"({"build": 50, "plateformes": {"macos": {"build": 50}}})")
                                        << false;
    QTest::newRow("plus récente") << QByteArray(R"({"build": 50, "plateformes": {"macos": {"build": 51}}})") << true;
    QTest::newRow("autre plateforme seulement")
        << QByteArray(R"({"build": 60, "plateformes": {"android": {"build": 60}}})") << false;
    QTest::newRow("sans version") << QByteArray("{}") << false;
    // Une réponse illisible est tue comme une panne du serveur ; la recherche continue.
    QTest::newRow("illisible") << QByteArray(R"({"build": "cinquante et un"})") << false;
}

void TestAccueil::miseAJour()
{
    QFETCH(QByteArray, version);
    QFETCH(bool, bandeau);

    Banc b(avec(7, false, {}));
    b.version = version;
    // Les deux minuteries au même pas : les relevés du compte témoignent des passages.
    b.ouvrir({20ms, 20ms}, false);
    // Four count requests mean about as many passes of the version timer, enough to see whether
    // the search goes on or has stopped.
    QVERIFY(attendreQue([&] { return b.requetes(cheminCompteur) >= 4; }));
    QCOMPARE(b.accueil->miseAJourDisponible(), bandeau);
    QCOMPARE(b.bandeau() != nullptr, bandeau);
    if (!bandeau) {
        // Without a newer version the search is repeated at every interval, even after an
        // unreadable reply.
        QVERIFY(b.requetes(cheminVersion) >= 2);
        return;
    }
    // Une fois trouvée, la nouvelle version n'est plus cherchée.
    QCOMPARE(b.requetes(cheminVersion), 1);
    // Shown only now, because visibility and positions mean nothing for a hidden window. The
    // banner must end above the bar.
    b.fenetre.show();
    QVERIFY(b.bandeau()->isVisible());
    QVERIFY(b.bandeau()->geometry().bottom() < b.barre()->geometry().top());
}

void TestAccueil::bandeauOuvreLeTelechargement()
{
    Banc b(avec(7, false, {}));
    b.version = R"({"build": 50, "plateformes": {"macos": {"build": 52}}})";
    b.ouvrir();
    // With the default intervals it is the search made at the first image that brings the banner.
    QVERIFY(attendreQue([&] { return b.bandeau() != nullptr; }));
    QTest::mouseClick(b.bandeau(), Qt::LeftButton, {}, QPoint(20, 10));
    // The launcher records the links it is asked to open, and the whole list is compared, so a
    // second opening would fail too.
    QCOMPARE(b.e.lanceur.liens, (QList<QUrl>{QUrl(b.e.serveur.origine() + QStringLiteral("/telecharger/"))}));
}

void TestAccueil::retourAuPremierPlan()
{
    Banc b(avec(7, false, {}, 2));
    // With both intervals at one hour and the window hidden, the requests counted below can only
    // come from the return to the foreground.
    b.ouvrir({1h, 1h}, false);
    QSignalSpy actualisations(actualisation(), &Actualisation::declenche);

    // The signal is emitted by hand, so the test does not depend on the window system. Leaving the
    // foreground triggers no refresh.
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    QCOMPARE(actualisations.count(), 0);

    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    // The refresh is immediate, with no event loop in between, while the two requests have to be
    // awaited. Exactly one of each is expected.
    QCOMPARE(actualisations.count(), 1);
    QVERIFY(attendreQue([&] { return b.requetes(cheminCompteur) == 1 && b.requetes(cheminVersion) == 1; }));
}

// Widgets need a QApplication, which this macro creates before running the tests.
QTEST_MAIN(TestAccueil)
#include "tst_accueil.moc"
