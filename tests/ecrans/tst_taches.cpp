// Le volet des tâches : ses demandes selon les droits du compte, ses onglets et leurs comptes,
// les demandes de congé d'« à faire », la vue où s'ouvre un travail, l'actualisation qui garde
// l'onglet, la déconnexion pendant laquelle rien n'est relu, et ses marges.

#include "ecrans/taches.h"

#include "ecrans/conges.h"
#include "ecrans/machines.h"
#include "push.h"
#include "support/fenetre_essai.h"
#include "widgets/carte_travail.h"
#include "widgets/chrome.h"

#include "theme.h"

#include <QJsonArray>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtTest>

using test::attendreQue;
using test::Banc;
using test::Fenetre;
using test::ReponseScriptee;

namespace {

const QString cheminTaches = QStringLiteral("/api/v1/taches/");
const QString cheminTableau = QStringLiteral("/api/v1/tableau-de-bord/");

// Builds one job as the server sends it in the lists of the volet. The status code also serves as
// its label, and the default action is JSON null, which stands for a job with no next action: the
// rows that check the choice by status and rights rely on that default.
QJsonObject carteJson(qint64 id, const QString &statut, const QJsonValue &action = QJsonValue::Null)
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("reference"), QStringLiteral("T-2026-%1").arg(id)},
            {QStringLiteral("titre"), QStringLiteral("Enseigne lumineuse")},
            {QStringLiteral("client"), QStringLiteral("Café Zitouna")},
            {QStringLiteral("statut"), statut},
            {QStringLiteral("statut_libelle"), statut},
            {QStringLiteral("action"), action}};
}

// Code and label are the same text here, since the tests that use it go by the code alone.
QJsonObject action(const QString &code)
{
    return {{QStringLiteral("code"), code}, {QStringLiteral("libelle"), code}};
}

// The person's id is 20 + id, so request 1 belongs to person 21 and request 2 to person 22.
// Neither collides with account 3, which the bench signs in.
QJsonObject congeJson(qint64 id)
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("personne"), QJsonObject{{QStringLiteral("id"), 20 + id}, {QStringLiteral("nom"), QStringLiteral("Hatem")}}},
            {QStringLiteral("type_libelle"), QStringLiteral("Congé payé")},
            {QStringLiteral("periode"), QStringLiteral("du 3 au 5 mars")},
            {QStringLiteral("jours"), 3},
            {QStringLiteral("statut"), QStringLiteral("en_attente")}};
}

// Puts together the whole reply of the tasks path: three lists of jobs plus the leave requests,
// which have their own key although the volet shows them under « à faire ». Leaving out the last
// argument sends an empty array, not an absent key.
QJsonObject tachesJson(const QJsonArray &aFaire, const QJsonArray &enCours, const QJsonArray &fait,
                       const QJsonArray &conges = {})
{
    return {{QStringLiteral("a_faire"), aFaire}, {QStringLiteral("en_cours"), enCours}, {QStringLiteral("fait"), fait},
            {QStringLiteral("conges_a_approuver"), conges}};
}

QJsonObject machineJson(qint64 id)
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("nom"), QStringLiteral("Mimaki JV330")}, {QStringLiteral("statut"), "ok"}};
}

// Order matters for its users: the constructor signs in account 3 with the given rights, then the
// test scripts its routes on serveur, then ecran() builds the volet, which sends its requests at
// once. A route scripted after ecran() would come too late for the first load.
struct Essai : Banc {
    Fenetre fenetre;
    explicit Essai(const QJsonArray &droits = {}, const QJsonObject &plus = {}, bool bureau = false) : fenetre(bureau)
    {
        // The extra fields are merged with the rights into one account, which is how a test can
        // change the role or another field without losing the rights.
        connecte(test::utilisateur(3, test::fusion({{QStringLiteral("droits"), droits}}, plus)));
        // The volet reads the signed-in account to decide what to ask for, so the constructor
        // waits until the session has one before a test can go on.
        QVERIFY(attendreQue([this] { return session.moi().has_value(); }));
    }
    // Places a new volet in the window and waits for its first load to end. The caller can then
    // compare contents and request counts straight away, without a wait of its own.
    EcranTaches *ecran()
    {
        auto *e = new EcranTaches(services());
        fenetre.poser(e);
        // QVERIFY leaves its function with a bare return, which would not compile in a function
        // that returns a pointer, hence the lambda. A timeout is recorded as a failure but leaves
        // just the lambda: the pointer is still returned and the test goes on. Both conditions
        // count, because data may be present while a newer load is still running.
        [e] { QVERIFY(attendreQue([e] { return e->chargeur()->aDesDonnees() && !e->chargeur()->chargement(); })); }();
        return e;
    }
    // Counts the requests received so far on exactly this path, whatever their method. Tests use
    // the total to prove that an action did, or did not, go back to the server.
    qsizetype requetes(const QString &chemin) const
    {
        return std::count_if(serveur.requetes().cbegin(), serveur.requetes().cend(),
                             [&](const test::RequeteRecue &r) { return r.chemin == chemin; });
    }
};

QStringList libellesOnglets(EcranTaches *e)
{
    QStringList l;
    for (OngletEnTete *o : e->ongletsEnTete())
        l.append(o->text());
    return l;
}

// Ce que montre la liste, dans l'ordre : « congé », « travail » ou « vide », puis « machines ».
QStringList contenu(EcranTaches *e)
{
    // Les vues mises en place se montrent au tour de boucle suivant.
    QCoreApplication::processEvents();
    QStringList l;
    // The cast is unchecked: the list must keep a vertical box layout, or this helper has to
    // change with it.
    auto *colonne = static_cast<QVBoxLayout *>(e->liste()->layout());
    for (int i = 0; i < colonne->count(); ++i) {
        // A layout item that is a spacer or a nested layout has no widget and gives null, so it is
        // skipped. Hidden views are skipped too, and since isVisible() also depends on the
        // parents, the volet must be in a shown window for this to find something.
        QWidget *vue = colonne->itemAt(i)->widget();
        if (!vue || !vue->isVisible())
            continue;
        // A visible widget of another type adds nothing to the result, so a new kind of view in
        // the list goes unnoticed by these tests until it gets a branch here.
        if (qobject_cast<CarteCongeAApprouver *>(vue))
            l.append(QStringLiteral("congé"));
        else if (qobject_cast<CarteTravail *>(vue))
            l.append(QStringLiteral("travail"));
        else if (qobject_cast<Vide *>(vue))
            l.append(QStringLiteral("vide"));
        else if (qobject_cast<GrilleMachines *>(vue))
            l.append(QStringLiteral("machines"));
    }
    return l;
}

} // namespace

// Tests that need a server build their own Essai, so request counts start from zero for each data
// row. The usual path is to script the replies, open the volet with ecran(), act on it by click,
// key or call, then compare what contenu() reads from the list and how many requests reached the
// server. The choice of view is checked without window or server.
class TestTaches : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before the first test, so that the widgets of all the tests are built under the
    // application's theme.
    void initTestCase() { appliquerTheme(*qApp); }

    // The number of requests and the presence of the grid are separate columns because they can
    // differ: asking for the machines does not mean there are some to show.
    void demandesSelonLesDroits_data()
    {
        QTest::addColumn<QJsonArray>("droits");
        QTest::addColumn<QJsonArray>("machines");
        QTest::addColumn<int>("demandesMachines");
        QTest::addColumn<bool>("grille");
        // The server does have a machine to give in this row. Zero requests therefore shows that
        // the missing right stops the demand, not an empty answer.
        QTest::newRow("sans droit") << QJsonArray{} << QJsonArray{machineJson(1)} << 0 << false;
        QTest::newRow("imprimer") << QJsonArray{"imprimer"} << QJsonArray{machineJson(1)} << 1 << true;
        QTest::newRow("état des machines") << QJsonArray{"etat_machines"} << QJsonArray{machineJson(1), machineJson(2)} << 1
                                           << true;
        // The request goes out, but the empty list leaves no grid: 1 request, and « vide » stands
        // alone.
        QTest::newRow("aucune machine") << QJsonArray{"imprimer"} << QJsonArray{} << 1 << false;
    }

    void demandesSelonLesDroits()
    {
        QFETCH(QJsonArray, droits);
        QFETCH(QJsonArray, machines);
        QFETCH(int, demandesMachines);
        QFETCH(bool, grille);
        Essai essai(droits);
        essai.serveur.route("GET", cheminTaches, ReponseScriptee::json(test::texteJson(tachesJson({}, {}, {}))));
        essai.serveur.route("GET", cheminTableau,
                            ReponseScriptee::json(test::texteJson({{QStringLiteral("machines"), machines}})));
        EcranTaches *e = essai.ecran();
        QCOMPARE(essai.requetes(cheminTaches), 1);
        QCOMPARE(essai.requetes(cheminTableau), demandesMachines);
        // Sur chaque onglet, la grille des machines suit la liste quand il y en a.
        for (OngletTaches onglet : {OngletTaches::aFaire, OngletTaches::enCours, OngletTaches::fait}) {
            e->choisirOnglet(onglet);
            QCoreApplication::processEvents();
            QCOMPARE(contenu(e), grille ? (QStringList{"vide", "machines"}) : QStringList{"vide"});
        }
        // Three tab changes later the count is still 1: the first reply feeds the three tabs.
        QCOMPARE(essai.requetes(cheminTaches), 1);
    }

    void ongletsEtLeurContenu_data()
    {
        QTest::addColumn<QJsonObject>("taches");
        QTest::addColumn<QStringList>("onglets");
        QTest::addColumn<QStringList>("aFaire");
        QTest::addColumn<QStringList>("enCours");
        QTest::addColumn<QStringList>("fait");
        // The leave requests alone make the count of the first tab, 0 jobs + 2 requests = 2, and
        // they are enough to keep the « vide » view away.
        QTest::newRow("deux congés, aucun travail")
            << tachesJson({}, {}, {}, {congeJson(1), congeJson(2)})
            << QStringList{"à faire · 2", "en cours · 0", "fait · 0"} << QStringList{"congé", "congé"}
            << QStringList{"vide"} << QStringList{"vide"};
        // Here the count adds both kinds, 1 request + 1 job = 2, and the request comes before the
        // job in the list.
        QTest::newRow("de tout")
            << tachesJson({carteJson(11, "brief_a_approuver", action("approuver_brief"))}, {carteJson(12, "impression")},
                          {carteJson(13, "livre"), carteJson(14, "livre")}, {congeJson(1)})
            << QStringList{"à faire · 2", "en cours · 1", "fait · 2"} << QStringList{"congé", "travail"}
            << QStringList{"travail"} << QStringList{"travail", "travail"};
        QTest::newRow("rien") << tachesJson({}, {}, {}) << QStringList{"à faire · 0", "en cours · 0", "fait · 0"}
                              << QStringList{"vide"} << QStringList{"vide"} << QStringList{"vide"};
    }

    void ongletsEtLeurContenu()
    {
        QFETCH(QJsonObject, taches);
        QFETCH(QStringList, onglets);
        QFETCH(QStringList, aFaire);
        QFETCH(QStringList, enCours);
        QFETCH(QStringList, fait);
        Essai essai;
        essai.serveur.route("GET", cheminTaches, ReponseScriptee::json(test::texteJson(taches)));
        EcranTaches *e = essai.ecran();
        QCOMPARE(libellesOnglets(e), onglets);
        QCOMPARE(contenu(e), aFaire);
        // The tabs are clicked rather than set with choisirOnglet(), so the link from the header
        // to the list is tested as well. Index 1 is « en cours » and index 2 « fait », the same
        // order as the labels compared above.
        QTest::mouseClick(e->ongletsEnTete().at(1), Qt::LeftButton);
        QCOMPARE(e->onglet(), OngletTaches::enCours);
        QCOMPARE(contenu(e), enCours);
        QTest::mouseClick(e->ongletsEnTete().at(2), Qt::LeftButton);
        QCOMPARE(contenu(e), fait);
        QVERIFY(e->ongletsEnTete().at(2)->actif());
        QVERIFY(!e->ongletsEnTete().at(0)->actif());
        // Changer d'onglet ne demande rien au serveur.
        QCOMPARE(essai.requetes(cheminTaches), 1);
        // Les demandes compactes n'ont pas de boutons de décision.
        for (CarteCongeAApprouver *carte : e->findChildren<CarteCongeAApprouver *>())
            QVERIFY(!carte->boutonApprouver() && !carte->boutonRefuser());
    }

    void textesVides()
    {
        Essai essai;
        essai.serveur.route("GET", cheminTaches, ReponseScriptee::json(test::texteJson(tachesJson({}, {}, {}))));
        EcranTaches *e = essai.ecran();
        // Each text must match one whole label, line break included, because contains() on a list
        // of strings compares complete entries and not parts of them.
        const QList<std::pair<OngletTaches, QString>> attendus{
            {OngletTaches::aFaire, QStringLiteral("Rien à faire pour le moment.\nLes nouvelles tâches arrivent ici.")},
            {OngletTaches::enCours, QStringLiteral("Aucun travail en cours qui vous concerne.")},
            {OngletTaches::fait, QStringLiteral("Rien de terminé ces 7 derniers jours.")}};
        for (const auto &[onglet, texte] : attendus) {
            e->choisirOnglet(onglet);
            // The view is looked up again after each change of tab, so the test does not depend on
            // the same widget being kept. On failure the labels found are printed, separated by
            // bars.
            auto *vide = e->findChild<Vide *>(QStringLiteral("videTaches"));
            QVERIFY(vide);
            QVERIFY2(test::libellesDe(*vide).contains(texte), qPrintable(test::libellesDe(*vide).join(u'|')));
        }
    }

    // The rows fix the order of the rules. An action decides first; without one, the status opens
    // a working view if the account has the matching right; otherwise the job opens on its fiche.
    void vueDOuverture_data()
    {
        QTest::addColumn<QJsonObject>("travail");
        QTest::addColumn<QJsonArray>("droits");
        QTest::addColumn<Vue>("vue");
        QTest::newRow("brief à approuver") << carteJson(1, "brief_a_approuver", action("approuver_brief")) << QJsonArray{}
                                           << Vue::brief;
        // The account could print and the job is in printing, yet the fiche opens: an action that
        // has no view of its own also rules out the choice by status. Compare with the « imprimeur
        // » row, where the action is null.
        QTest::newRow("action sans vue, en impression")
            << carteJson(2, "impression", action("facturer")) << QJsonArray{"imprimer"} << Vue::fiche;
        QTest::newRow("démarrer l'impression") << carteJson(3, "impression", action("demarrer_impression")) << QJsonArray{}
                                               << Vue::impression;
        QTest::newRow("en impression, imprimeur") << carteJson(4, "impression") << QJsonArray{"imprimer"} << Vue::impression;
        QTest::newRow("en impression, sans droit") << carteJson(5, "impression") << QJsonArray{} << Vue::fiche;
        QTest::newRow("pose en cours, poseur") << carteJson(6, "pose_en_cours") << QJsonArray{"poser"} << Vue::pose;
        // The right must match the stage: « imprimer » opens nothing for a job whose pose is under
        // way.
        QTest::newRow("pose en cours, sans droit") << carteJson(7, "pose_en_cours") << QJsonArray{"imprimer"} << Vue::fiche;
        QTest::newRow("terminer la pose") << carteJson(8, "pose_en_cours", action("terminer_pose")) << QJsonArray{}
                                          << Vue::pose;
    }

    void vueDOuverture()
    {
        QFETCH(QJsonObject, travail);
        QFETCH(QJsonArray, droits);
        QFETCH(Vue, vue);
        // Account and job go through the same JSON readers as real replies, and the rule is a
        // static method, so no volet is needed.
        const modeles::Moi moi = modeles::Moi::json(test::utilisateur(3, {{QStringLiteral("droits"), droits}}));
        QCOMPARE(EcranTaches::vue(modeles::TravailCarte::json(travail), moi), vue);
    }

    // La carte touchée ouvre son travail sur la vue de sa prochaine action.
    void carteOuvreSaVue()
    {
        Essai essai;
        essai.serveur.route("GET", cheminTaches, ReponseScriptee::json(test::texteJson(tachesJson(
                                                     {carteJson(11, "impression", action("demarrer_impression"))}, {}, {}))));
        // The page opened by the click concerns job 11, so the path of that job needs an answer
        // too. Its id must stay the same as the one on the card.
        essai.serveur.route("GET", QStringLiteral("/api/v1/travaux/11/"),
                            ReponseScriptee::json(test::texteJson(test::travailJson(11))));
        EcranTaches *e = essai.ecran();
        // There is a single job in the reply, so the first card found is the right one.
        auto *carte = e->findChild<CarteTravail *>();
        QVERIFY(carte);
        QTest::mouseClick(carte, Qt::LeftButton);
        QVERIFY(attendreQue([&] { return essai.fenetre.navigateur->pages().size() == 1; }));
        QWidget *page = essai.fenetre.navigateur->pageCourante();
        QVERIFY(page);
        // The object name tells which view was opened: « demarrer_impression » must lead to the
        // printing page and not to the fiche.
        QCOMPARE(page->objectName(), QStringLiteral("ecranImpression"));
    }

    void actualisationGardeLOnglet()
    {
        Essai essai;
        // The one job is under « fait » and the other tabs are empty, so falling back to « à faire
        // » would show « vide » and be caught by the last comparison.
        essai.serveur.route("GET", cheminTaches, ReponseScriptee::json(test::texteJson(tachesJson({}, {}, {carteJson(1, "livre")}))));
        EcranTaches *e = essai.ecran();
        e->choisirOnglet(OngletTaches::fait);
        actualisation()->declencher();
        // Waiting for the end of the load alone could succeed before the new one has begun. The
        // count of 2 proves that the request arrived, and the second condition that the load is
        // over.
        QVERIFY(attendreQue([&] { return essai.requetes(cheminTaches) == 2 && !e->chargeur()->chargement(); }));
        QCOMPARE(e->onglet(), OngletTaches::fait);
        QCOMPARE(contenu(e), QStringList{"travail"});
    }

    // F5 et le bouton d'actualisation relisent le volet, sur l'onglet choisi.
    void actualiserALaMain()
    {
        Essai essai;
        essai.serveur.route("GET", cheminTaches, ReponseScriptee::json(test::texteJson(tachesJson({}, {carteJson(1, "impression")}, {}))));
        EcranTaches *e = essai.ecran();
        e->choisirOnglet(OngletTaches::enCours);
        QTest::mouseClick(e->boutonActualiser(), Qt::LeftButton);
        // The opening made request 1, the button makes request 2 and F5 makes request 3. Each is
        // awaited before the next action, so that two refreshes cannot overlap and blur the count.
        QVERIFY(attendreQue([&] { return essai.requetes(cheminTaches) == 2 && !e->chargeur()->chargement(); }));
        // Takes the focus back after the click on the button, so that F5 is pressed from the volet
        // itself.
        e->setFocus();
        QTest::keyClick(e, Qt::Key_F5);
        QVERIFY(attendreQue([&] { return essai.requetes(cheminTaches) == 3 && !e->chargeur()->chargement(); }));
        QCOMPARE(e->onglet(), OngletTaches::enCours);
        QCOMPARE(contenu(e), QStringList{"travail"});
    }

    // Pendant une déconnexion, le volet vit encore sans utilisateur : l'actualisation n'y relit rien.
    void deconnexionSansRelecture()
    {
        Essai essai;
        essai.serveur.route("GET", cheminTaches, ReponseScriptee::json(test::texteJson(tachesJson({}, {}, {}))));
        essai.serveur.route("POST", QStringLiteral("/api/v1/auth/deconnexion/"), ReponseScriptee::vide());
        EcranTaches *e = essai.ecran();
        // The sign-out must be finished before the refresh is triggered; the next check confirms
        // that the session has no user left while the volet still exists.
        test::attendre(essai.session.deconnecter());
        QVERIFY(!essai.session.moi());
        actualisation()->declencher();
        // An absence gives no event to wait for, so the event loop is left to run for 100 ms: a
        // request sent by mistake has that time to reach the server and raise the count to 2.
        QTest::qWait(100);
        QCOMPARE(essai.requetes(cheminTaches), 1);
        QVERIFY(!e->chargeur()->chargement());
    }

    // The role name is shown in lower case, « Infographie PAO » giving « infographie pao ». An
    // empty name is not replaced by the code « x »: the dash and its trailing space remain.
    void salutation_data()
    {
        QTest::addColumn<QJsonObject>("role");
        QTest::addColumn<QString>("texte");
        QTest::newRow("rôle en capitales") << QJsonObject{{"code", "pao"}, {"nom", "Infographie PAO"}}
                                           << QStringLiteral("Bonjour Léa — infographie pao");
        QTest::newRow("rôle sans nom") << QJsonObject{{"code", "x"}, {"nom", ""}} << QStringLiteral("Bonjour Léa — ");
    }

    void salutation()
    {
        QFETCH(QJsonObject, role);
        QFETCH(QString, texte);
        Essai essai({}, {{QStringLiteral("role"), role}});
        essai.serveur.route("GET", cheminTaches, ReponseScriptee::json(test::texteJson(tachesJson({}, {}, {}))));
        EcranTaches *e = essai.ecran();
        // The accessible name holds the whole sentence as one string, which makes it comparable
        // without depending on how the greeting is laid out.
        QCOMPARE(e->salutation()->accessibleName(), texte);
    }

    // The expected margins fit a column of 900 centred in the page, with 16 as a minimum. For
    // 1200, (1200 - 900) / 2 = 150; for 932, (932 - 900) / 2 = 16, the width at which both rules
    // meet; for 600 the result would be negative, so 16 applies.
    void marges_data()
    {
        QTest::addColumn<bool>("bureau");
        QTest::addColumn<int>("largeur");
        QTest::addColumn<int>("marge");
        QTest::newRow("étroite") << false << 600 << 16;
        // The row name gives the page width used in the calculation; the window is 232 wider in
        // the two « bureau » rows, so 932 needs a window of 1164 and 1200 one of 1432.
        QTest::newRow("page de 932") << true << 932 + 232 << 16;
        QTest::newRow("page de 1200") << true << 1200 + 232 << 150;
    }

    void marges()
    {
        QFETCH(bool, bureau);
        QFETCH(int, largeur);
        QFETCH(int, marge);
        Essai essai({}, {}, bureau);
        essai.fenetre.cadre.resize(largeur, 900);
        essai.serveur.route("GET", cheminTaches, ReponseScriptee::json(test::texteJson(tachesJson({}, {}, {}))));
        EcranTaches *e = essai.ecran();
        // The resize reaches the volet through the event loop, and the margins follow the width,
        // hence two waits in this order. The right margin is then compared directly, as it is set
        // along with the left one.
        QVERIFY(attendreQue([&] { return e->width() == largeur; }));
        QVERIFY(attendreQue([&] { return e->liste()->layout()->contentsMargins().left() == marge; }));
        QCOMPARE(e->liste()->layout()->contentsMargins().right(), marge);
        // The top margin stays at 16 whatever the width: centring concerns the sides alone.
        QCOMPARE(e->liste()->layout()->contentsMargins().top(), 16);
    }
};

// Supplies main() with the application object that qApp needs. The .moc is included below because
// the class with Q_OBJECT is declared in a .cpp.
QTEST_MAIN(TestTaches)
#include "tst_taches.moc"
