// Les onglets de chaque utilisateur, les vues d'un travail, l'onglet courant et l'ouverture
// des cibles de notification.

#include "bureau.h"
#include "ecrans/brief.h"
#include "ecrans/conges.h"
#include "ecrans/impression.h"
#include "ecrans/machines.h"
#include "ecrans/pose.h"
#include "ecrans/stock.h"
#include "ecrans/travail.h"
#include "navigation.h"
#include "push.h"
#include "support/environnement.h"
#include "support/reponses_en_route.h"
#include "theme.h"
#include "widgets/navigateur.h"

#include <QSignalSpy>
#include <QtTest>

using test::attendreQue;
using test::Environnement;
using test::utilisateur;

// QTest columns and QFETCH carry values in QVariant, which needs these types known to the
// meta-type system; the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Onglet)
Q_DECLARE_METATYPE(Vue)
Q_DECLARE_METATYPE(OngletConges)
Q_DECLARE_METATYPE(QList<Onglet>)

namespace {

// Builds the user model directly, with no server or JSON, for the functions that take a
// modeles::Moi. The id is fixed at 7, as the tables vary just the direction flag and the rights.
modeles::Moi moi(bool direction, QStringList droits)
{
    modeles::Moi m;
    m.id = 7;
    m.est_direction = direction;
    for (const QString &droit : std::as_const(droits))
        m.droits.insert(droit);
    return m;
}

// The JSON twin of moi, for tests that sign in through the environment and so need the server's
// form of the user.
QJsonObject utilisateurAvec(bool direction, const QStringList &droits)
{
    return utilisateur(7, {{QStringLiteral("est_direction"), direction},
                           {QStringLiteral("droits"), QJsonArray::fromStringList(droits)}});
}

// Joins the tab names with spaces, so one string comparison checks which tabs are present and in
// what order.
QString noms(const QList<Onglet> &onglets)
{
    QStringList liste;
    for (const Onglet o : onglets)
        liste << nomOnglet(o);
    return liste.join(u' ');
}

// Un navigateur dont les pages, et leurs chargements, finissent avant le client du test.
struct NavigateurEssai {
    // A reference: the environment must be declared before this object in the test so that it
    // still exists when the destructor uses it.
    test::Environnement &e;
    Navigateur navigateur;

    explicit NavigateurEssai(test::Environnement &environnement) : e(environnement)
    {
        navigateur.definirRacine(new QWidget);
        navigateur.show();
    }
    // Pages are closed first, then the replies still under way are let in while the environment
    // exists. The navigator itself is destroyed after this body, as members are.
    ~NavigateurEssai()
    {
        navigateur.revenirAuDebut();
        test::laisserArriverLesReponses(e);
    }
};

} // namespace

// The mapping rules are given as tables: a slot ending in _data fills rows, and QTest runs the
// slot of the same name once per row. Later tests go through navigation() and cleNavigation(),
// whose state outlives a test, so each has to set or clear what it relies on.
class TestNavigation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { appliquerTheme(*qApp); }

    void onglets_data();
    void onglets();
    void tableauDeBord_data();
    void tableauDeBord();
    void vueEvenement_data();
    void vueEvenement();
    void vueAction_data();
    void vueAction();
    void ongletConges_data();
    void ongletConges();

    void demarrerNotifieApresLImage();
    void choisirLOngletCourantActualiseSansChanger();

    void ouvrirTravailSelonLaVue_data();
    void ouvrirTravailSelonLaVue();
    void cibles_data();
    void cibles();
    void ouvrirCibleSansPersonneNOuvreRien();
    void ouvrirCibleSansContexteNiCleNOuvreRien();
};

// Expected tabs by rights and width. Taches and travaux appear in each row and alertes comes last;
// on a narrow window conges, export and administration are gone and no row has more than five
// tabs.
void TestNavigation::onglets_data()
{
    QTest::addColumn<bool>("direction");
    QTest::addColumn<QStringList>("droits");
    QTest::addColumn<bool>("bureau");
    QTest::addColumn<QString>("attendus");

    const QStringList aucun;
    // The direction flag alone brings tableau and administration, but not stock or export: these
    // follow their own rights, gerer_stock and marquer_facture.
    QTest::newRow("direction sans droit, bureau")
        << true << aucun << true << "tableau taches travaux vehicules magasins conges administration alertes";
    QTest::newRow("direction sans droit, étroit") << true << aucun << false << "tableau taches travaux alertes";
    QTest::newRow("sans tableau ni stock, étroit")
        << false << aucun << false << "taches travaux vehicules magasins alertes";
    // Stock takes the place of magasins, so the narrow bar stays at five tabs; the same user on a
    // desktop, next row, gets both.
    QTest::newRow("sans tableau avec stock, étroit: pas de magasins")
        << false << QStringList{"gerer_stock"} << false << "taches travaux stock vehicules alertes";
    QTest::newRow("sans tableau avec stock, bureau")
        << false << QStringList{"gerer_stock"} << true << "taches travaux stock vehicules magasins conges alertes";
    QTest::newRow("commercial, étroit") << false << QStringList{"creer_demande", "gerer_stock"} << false
                                        << "tableau taches travaux stock alertes";
    // Losing stock does not bring vehicules or magasins back: with the dashboard they are left out
    // of the narrow bar.
    QTest::newRow("commercial sans stock, étroit: ni véhicules ni magasins")
        << false << QStringList{"creer_demande"} << false << "tableau taches travaux alertes";
    QTest::newRow("facturation, bureau") << false << QStringList{"marquer_facture"} << true
                                         << "taches travaux vehicules magasins conges export alertes";
    QTest::newRow("facturation, étroit: pas d'export")
        << false << QStringList{"marquer_facture"} << false << "taches travaux vehicules magasins alertes";
    // The full list, ten tabs: it fixes the order of tabs that no other row shows together, such
    // as export before administration.
    QTest::newRow("direction avec tout, bureau")
        << true << QStringList{"creer_demande", "gerer_stock", "marquer_facture"} << true
        << "tableau taches travaux stock vehicules magasins conges export administration alertes";
}

void TestNavigation::onglets()
{
    QFETCH(bool, direction);
    QFETCH(QStringList, droits);
    QFETCH(bool, bureau);
    QFETCH(QString, attendus);
    QCOMPARE(noms(ongletsDe(moi(direction, droits), bureau)), attendus);
}

// Either direction or creer_demande is enough. The right is matched exactly: Creer_demande with a
// capital gives no access.
void TestNavigation::tableauDeBord_data()
{
    QTest::addColumn<bool>("direction");
    QTest::addColumn<QStringList>("droits");
    QTest::addColumn<bool>("attendu");
    QTest::newRow("direction") << true << QStringList{} << true;
    QTest::newRow("creer_demande") << false << QStringList{"creer_demande"} << true;
    QTest::newRow("autres droits") << false << QStringList{"gerer_stock", "imprimer"} << false;
    QTest::newRow("casse différente") << false << QStringList{"Creer_demande"} << false;
}

void TestNavigation::tableauDeBord()
{
    QFETCH(bool, direction);
    QFETCH(QStringList, droits);
    QFETCH(bool, attendu);
    QCOMPARE(voitTableauDeBord(moi(direction, droits)), attendu);
}

// An event opens a special view only if the user holds the matching right: approuver_brief for
// brief, imprimer for impression, poser for pose. The other cases fall back to Vue::fiche,
// including an event that arrives with no user.
void TestNavigation::vueEvenement_data()
{
    QTest::addColumn<QString>("evenement");
    QTest::addColumn<bool>("connecte");
    QTest::addColumn<bool>("direction");
    QTest::addColumn<QStringList>("droits");
    QTest::addColumn<Vue>("attendue");

    QTest::newRow("brief à approuver, approbateur")
        << "brief_a_approuver" << true << false << QStringList{"approuver_brief"} << Vue::brief;
    QTest::newRow("brief à approuver, sans le droit") << "brief_a_approuver" << true << false
                                                      << QStringList{"imprimer"} << Vue::fiche;
    QTest::newRow("brief approuvé, imprimeur")
        << "brief_approuve" << true << false << QStringList{"imprimer"} << Vue::impression;
    QTest::newRow("brief approuvé, autre") << "brief_approuve" << true << false << QStringList{"poser"} << Vue::fiche;
    QTest::newRow("rappel de pose, poseur") << "rappel_pose" << true << false << QStringList{"poser"} << Vue::pose;
    // Having poser is not enough for someone of the direction, who gets the fiche where the row
    // above gets the pose view.
    QTest::newRow("rappel de pose, poseur de la direction")
        << "rappel_pose" << true << true << QStringList{"poser"} << Vue::fiche;
    QTest::newRow("pose planifiée") << "pose_planifiee" << true << false << QStringList{"poser"} << Vue::pose;
    QTest::newRow("prêt à livrer") << "pret_livraison" << true << false << QStringList{"poser"} << Vue::pose;
    QTest::newRow("instructions de pose") << "instructions_pose" << true << false << QStringList{"poser"} << Vue::pose;
    // The three rights are given together, so the fiche can only come from the event itself, which
    // has no view of its own.
    QTest::newRow("autre évènement") << "devis_valide" << true << true
                                     << QStringList{"approuver_brief", "imprimer", "poser"} << Vue::fiche;
    QTest::newRow("sans utilisateur") << "brief_approuve" << false << false << QStringList{} << Vue::fiche;
}

void TestNavigation::vueEvenement()
{
    QFETCH(QString, evenement);
    QFETCH(bool, connecte);
    QFETCH(bool, direction);
    QFETCH(QStringList, droits);
    QFETCH(Vue, attendue);
    const std::optional<modeles::Moi> utilisateur =
        connecte ? std::optional<modeles::Moi>(moi(direction, droits)) : std::nullopt;
    QCOMPARE(vuePourEvenement(evenement, utilisateur), attendue);
}

// Unlike events, actions are mapped by code alone, with no user or rights involved; envoyer_devis
// and an empty code give the fiche.
void TestNavigation::vueAction_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<Vue>("attendue");
    QTest::newRow("approuver_brief") << "approuver_brief" << Vue::brief;
    QTest::newRow("demarrer_impression") << "demarrer_impression" << Vue::impression;
    QTest::newRow("terminer_impression") << "terminer_impression" << Vue::impression;
    QTest::newRow("demarrer_pose") << "demarrer_pose" << Vue::pose;
    QTest::newRow("terminer_pose") << "terminer_pose" << Vue::pose;
    QTest::newRow("envoyer_devis") << "envoyer_devis" << Vue::fiche;
    QTest::newRow("vide") << "" << Vue::fiche;
}

void TestNavigation::vueAction()
{
    QFETCH(QString, code);
    QFETCH(Vue, attendue);
    QCOMPARE(vuePourAction(code), attendue);
}

// conge_demande leads to the approval tab only with approuver_conges; absence_demain needs no user
// at all; conge_approuve opens mesConges even for an approver.
void TestNavigation::ongletConges_data()
{
    QTest::addColumn<QString>("evenement");
    QTest::addColumn<bool>("connecte");
    QTest::addColumn<QStringList>("droits");
    QTest::addColumn<OngletConges>("attendu");
    QTest::newRow("demande, approbateur") << "conge_demande" << true << QStringList{"approuver_conges"}
                                          << OngletConges::aApprouver;
    QTest::newRow("demande, sans le droit") << "conge_demande" << true << QStringList{} << OngletConges::mesConges;
    QTest::newRow("demande, personne") << "conge_demande" << false << QStringList{} << OngletConges::mesConges;
    QTest::newRow("absence demain") << "absence_demain" << false << QStringList{} << OngletConges::absences;
    QTest::newRow("autre") << "conge_approuve" << true << QStringList{"approuver_conges"} << OngletConges::mesConges;
}

void TestNavigation::ongletConges()
{
    QFETCH(QString, evenement);
    QFETCH(bool, connecte);
    QFETCH(QStringList, droits);
    QFETCH(OngletConges, attendu);
    const std::optional<modeles::Moi> utilisateur =
        connecte ? std::optional<modeles::Moi>(moi(false, droits)) : std::nullopt;
    QCOMPARE(ongletCongesPour(evenement, utilisateur), attendu);
}

void TestNavigation::demarrerNotifieApresLImage()
{
    QSignalSpy changements(navigation(), &Navigation::change);
    navigation()->demarrer(moi(true, {}));
    QCOMPARE(navigation()->courant(), Onglet::tableau);
    // The current tab changes at once but the signal waits for the event loop: zero right after
    // the call, then one.
    QCOMPARE(changements.count(), 0);
    QVERIFY(attendreQue([&] { return changements.count() == 1; }));

    // This user may see the dashboard, as the tableauDeBord table shows, yet starts on taches: the
    // right to see it does not make it the first tab.
    navigation()->demarrer(moi(false, {"creer_demande"}));
    QCOMPARE(navigation()->courant(), Onglet::taches);
}

void TestNavigation::choisirLOngletCourantActualiseSansChanger()
{
    navigation()->demarrer(moi(false, {}));
    // Lets the delayed signal of demarrer go out before the spies are created; otherwise
    // changements could count it and the zero below would fail.
    QTest::qWait(0);
    QSignalSpy changements(navigation(), &Navigation::change);
    QSignalSpy actualisations(actualisation(), &Actualisation::declenche);

    navigation()->choisir(Onglet::taches);
    QCOMPARE(actualisations.count(), 1);
    QCOMPARE(changements.count(), 0);
    QCOMPARE(navigation()->courant(), Onglet::taches);

    // Counts add up over the test, so actualisations staying at 1 shows that moving to another tab
    // does not trigger a refresh.
    navigation()->choisir(Onglet::alertes);
    QCOMPARE(actualisations.count(), 1);
    QCOMPARE(changements.count(), 1);
    QCOMPARE(navigation()->courant(), Onglet::alertes);
}

void TestNavigation::ouvrirTravailSelonLaVue_data()
{
    QTest::addColumn<Vue>("vue");
    QTest::newRow("fiche") << Vue::fiche;
    QTest::newRow("brief") << Vue::brief;
    QTest::newRow("impression") << Vue::impression;
    QTest::newRow("pose") << Vue::pose;
}

void TestNavigation::ouvrirTravailSelonLaVue()
{
    QFETCH(Vue, vue);
    Environnement e;
    NavigateurEssai essai(e);
    Navigateur &navigateur = essai.navigateur;

    // The returned task finishes when the page closes, so it is kept and awaited at the end. 41 is
    // an arbitrary job id that must come out again from the page.
    auto fermeture = ouvrirTravail(navigateur.racine(), e.services(), 41, vue);
    QCOMPARE(navigateur.pages().size(), 1);
    QVERIFY(!navigateur.pages().first()->pleinEcran());
    QWidget *page = navigateur.pageCourante();
    switch (vue) {
    case Vue::fiche:
        QVERIFY(qobject_cast<EcranTravail *>(page));
        break;
    case Vue::brief:
        QCOMPARE(qobject_cast<EcranBrief *>(page)->travail(), 41);
        break;
    case Vue::impression:
        QCOMPARE(qobject_cast<EcranImpression *>(page)->travail(), 41);
        break;
    case Vue::pose:
        QCOMPARE(qobject_cast<EcranPose *>(page)->travail(), 41);
        break;
    }

    // La tâche rend la valeur de fermeture de la page.
    Navigateur::fermer(page, true);
    // The task is handed over by move, as it is not used again. It can finish because fermer was
    // called just before, and true is the value passed there.
    QCOMPARE(test::attendre(std::move(fermeture)), QVariant(true));
}

// The attendu column is compared just for EcranStock, EcranImpression and EcranConges; in the
// other rows it is a filler.
void TestNavigation::cibles_data()
{
    QTest::addColumn<QString>("evenement");
    QTest::addColumn<std::optional<qint64>>("id");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("page"); // la classe de la page poussée ; vide : rien
    QTest::addColumn<qint64>("attendu"); // l'article, le travail ou l'onglet des congés

    QTest::newRow("travail, imprimeur") << "brief_approuve" << std::optional<qint64>(12) << "travail"
                                        << "EcranImpression" << qint64(12);
    QTest::newRow("travail, fiche") << "devis_valide" << std::optional<qint64>(12) << "travail" << "EcranTravail"
                                    << qint64(12);
    QTest::newRow("article") << "stock_seuil" << std::optional<qint64>(5) << "article" << "EcranStock" << qint64(5);
    // An id must be present for a page to open, as the last row shows, but for a machine its value
    // has no influence on the page.
    QTest::newRow("machine, quel que soit l'id") << "machine_panne" << std::optional<qint64>(999) << "machine"
                                                  << "EcranMachines" << qint64(0);
    QTest::newRow("congé à approuver") << "conge_demande" << std::optional<qint64>(3) << "conge" << "EcranConges"
                                       << qint64(OngletConges::aApprouver);
    QTest::newRow("absence demain") << "absence_demain" << std::optional<qint64>(3) << "conge" << "EcranConges"
                                    << qint64(OngletConges::absences);
    QTest::newRow("type inconnu") << "mention" << std::optional<qint64>(3) << "commentaire" << "" << qint64(0);
    QTest::newRow("sans identifiant") << "machine_panne" << std::optional<qint64>() << "machine" << "" << qint64(0);
}

void TestNavigation::cibles()
{
    QFETCH(QString, evenement);
    QFETCH(std::optional<qint64>, id);
    QFETCH(QString, type);
    QFETCH(QString, page);
    QFETCH(qint64, attendu);

    Environnement e;
    // The rows rely on these two rights: imprimer turns brief_approuve into EcranImpression,
    // approuver_conges turns conge_demande into the aApprouver tab.
    e.connecte(utilisateurAvec(false, {"imprimer", "approuver_conges"}));
    NavigateurEssai essai(e);
    Navigateur &navigateur = essai.navigateur;
    // Sans contexte donné : le navigateur de l'application.
    cleNavigation() = &navigateur;

    ouvrirCible(e.services(), evenement, id, type);
    // Reset before the first check, because a failing QCOMPARE or QVERIFY returns from the
    // function at once and a later test requires the key to be empty.
    cleNavigation() = nullptr;

    if (page.isEmpty()) {
        QVERIFY(navigateur.pages().isEmpty());
        return;
    }
    QCOMPARE(navigateur.pages().size(), 1);
    QWidget *ecran = navigateur.pageCourante();
    QCOMPARE(QString::fromLatin1(ecran->metaObject()->className()), page);
    if (auto *stock = qobject_cast<EcranStock *>(ecran)) {
        QCOMPARE(stock->article(), std::optional<qint64>(attendu));
        QVERIFY(!stock->integre());
    } else if (auto *impression = qobject_cast<EcranImpression *>(ecran)) {
        QCOMPARE(impression->travail(), attendu);
    } else if (auto *conges = qobject_cast<EcranConges *>(ecran)) {
        QCOMPARE(conges->onglet(), std::optional<OngletConges>(OngletConges(attendu)));
        QVERIFY(!conges->integre());
    }
}

// Type, id and context are the kind that open a page elsewhere; the missing user alone must stop
// it here.
void TestNavigation::ouvrirCibleSansPersonneNOuvreRien()
{
    Environnement e;
    e.deconnecte();
    Navigateur navigateur;
    auto *racine = new QWidget;
    navigateur.definirRacine(racine);
    ouvrirCible(e.services(), QStringLiteral("machine_panne"), 1, QStringLiteral("machine"), racine);
    QVERIFY(navigateur.pages().isEmpty());
}

// The reverse case: someone is signed in, but there is no navigator to push a page on. The check
// on cleNavigation is a precondition that holds because cibles clears the key, and the test passes
// if the call simply returns.
void TestNavigation::ouvrirCibleSansContexteNiCleNOuvreRien()
{
    Environnement e;
    e.connecte(utilisateur(7));
    QVERIFY(!cleNavigation());
    // Ni contexte ni navigateur : rien à ouvrir, et rien ne casse.
    ouvrirCible(e.services(), QStringLiteral("machine_panne"), 1, QStringLiteral("machine"));
}

// Provides the QApplication that the widgets need and runs the slots in the order of their
// declaration.
QTEST_MAIN(TestNavigation)
#include "tst_navigation.moc"
