// Le tableau de bord, hors écran contre le serveur de test : les blocs et les requêtes selon
// les droits, les textes des indicateurs, les actions de l'en-tête selon la disposition, la
// mise en une ou deux colonnes, et les écrans qu'ouvre chaque bloc.

#include "ecrans/tableau_de_bord.h"

#include "ecrans/accueil.h"
#include "ecrans/conges.h"
#include "ecrans/export_facturation.h"
#include "ecrans/machines.h"
#include "ecrans/rapport_marges.h"
#include "ecrans/stock.h"
#include "theme.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"

#include "widgets/communs.h" // avant travaux.h, qui n'en déclare que les noms
#include "ecrans/travaux.h"
#include "push.h"

#include "support/fenetre_essai.h"
#include "support/notifications_factices.h"
#include "support/reponses_en_route.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using test::attendreQue;
using test::Banc;
using test::Fenetre;
using test::ReponseScriptee;

namespace {

// The reference is drawn from the id, so card 7 reads T-7 in the texts checked later. The same
// shape serves the urgent jobs of the dashboard and the tasks waiting for approval.
QJsonObject carte(qint64 id, const QString &titre, const QJsonObject &plus = {})
{
    QJsonObject c{{"id", id}, {"reference", QStringLiteral("T-%1").arg(id)}, {"titre", titre}, {"client", "Café Zitouna"},
                  {"priorite", 2}, {"statut", "brief_a_approuver"}, {"statut_libelle", "Brief à approuver"}, {"numero_etape", 8}};
    return test::fusion(c, plus);
}

// Two levels of change: indicateurs replaces single counters inside their block, while plus
// replaces whole blocks such as montants. Called with nothing, it gives a dashboard where each
// block has something to show.
QJsonObject tableau(const QJsonObject &indicateurs = {}, const QJsonObject &plus = {})
{
    // The counters agree with each other: 3 to approve are 1 launch and 2 briefs. The ids 31 and
    // 41 differ from those of the jobs, so a screen opened on the wrong object would be noticed.
    QJsonObject t{
        {"indicateurs", test::fusion(QJsonObject{{"en_cours", 12}, {"en_retard", 3}, {"a_approuver", 3}, {"a_facturer", 2},
                                                 {"devis_en_attente", 1}, {"lancements_a_approuver", 1}, {"briefs_a_approuver", 2}},
                                     indicateurs)},
        {"etapes", QJsonArray{QJsonObject{{"numero", 1}, {"nom", "demande"}, {"nombre", 4}},
                              QJsonObject{{"numero", 9}, {"nom", "impression"}, {"nombre", 0}}}},
        {"prioritaires", QJsonArray{carte(21, "Vitrine urgente")}},
        {"alertes_stock", QJsonArray{QJsonObject{{"id", 31}, {"designation", "Bâche 510 g"}, {"unite", "rouleau"}, {"stock", 1},
                                                 {"etat", "a_commander"}}}},
        {"machines", QJsonArray{QJsonObject{{"id", 41}, {"nom", "Imprimante UV"}, {"statut", "panne"}, {"note_statut", "Tête bouchée"},
                                            {"laize_max_cm", 160}, {"elements_en_file", 3}, {"m2_en_file", 12.5}, {"m2_mois", 310}}}},
        {"montants", QJsonObject{{"a_facturer_ht", 4200}}},
        {"absents", QJsonArray{QJsonObject{{"id", 5}, {"personne", QJsonObject{{"id", 4}, {"nom", "Mehdi Sassi"}, {"initiales", "MS"}}},
                                           {"statut", "approuve"}, {"type_libelle", "Congé payé"}, {"periode", "du 18 au 22 décembre"},
                                           {"jours", 4}}}},
        {"conges_a_approuver", 1},
    };
    return test::fusion(t, plus);
}

// Places the dashboard alone in a window, without the home screen around it, and hands the test a
// screen that has finished loading.
struct Essai {
    Banc banc;
    Fenetre fenetre;
    // The window takes the screen over once it is placed there; a QPointer goes back to null if
    // the widget is deleted.
    QPointer<EcranTableauDeBord> ecran;

    // The session and both routes are ready before the screen is created, because it asks the
    // server for its data on its own. bureau chooses the wide or the narrow layout.
    Essai(bool direction, const QStringList &droits, bool bureau = false, QJsonObject reponse = tableau())
        : fenetre(bureau)
    {
        banc.connecte(test::utilisateur(1, {{"est_direction", direction},
                                             {"first_name", "Samia"},
                                             {"role", QJsonObject{{"code", "direction"}, {"nom", "Direction"}}},
                                             {"droits", QJsonArray::fromStringList(droits)}}));
        banc.serveur.route("GET", QStringLiteral("/api/v1/tableau-de-bord/"), ReponseScriptee::json(test::texteJson(reponse)));
        // Routed for all users, including those who should not ask for it: a test then counts the
        // requests to show that the screen did not read the tasks.
        banc.serveur.route("GET", QStringLiteral("/api/v1/taches/"),
                           ReponseScriptee::json(test::texteJson(QJsonObject{
                               {"a_faire", QJsonArray{carte(7, "Brief vitrine", {{"action", QJsonObject{{"code", "approuver_brief"}, {"libelle", "Approuver"}}},
                                                                                 {"devis_montant_ht", 1800}})}}})));
        ecran = new EcranTableauDeBord(banc.services());
        fenetre.poser(ecran);
        // Having content is not enough, as a loading may still be under way. Waiting for both
        // keeps the request counts and the texts stable for what follows.
        QVERIFY(attendreQue([&] { return ecran->contenu() && !ecran->chargeur()->chargement(); }));
    }

    // Counts the requests received on this exact path, whatever their method.
    qsizetype lectures(const QString &chemin) const
    {
        return std::count_if(banc.serveur.requetes().cbegin(), banc.serveur.requetes().cend(),
                             [&](const test::RequeteRecue &r) { return r.chemin == chemin; });
    }
    // Puts the columns end to end, so the order of the blocks can be compared without regard to
    // how many columns the width allows.
    QStringList blocs() const
    {
        QStringList titres;
        for (const QStringList &c : ecran->colonnes())
            titres += c;
        return titres;
    }
    // The cards all carry the same object name and are told apart by the start of their accessible
    // name. The result is null if no card matches.
    QAbstractButton *indicateur(const QString &debut) const
    {
        for (QAbstractButton *b : ecran->findChildren<QAbstractButton *>(QStringLiteral("indicateur")))
            if (b->accessibleName().startsWith(debut))
                return b;
        return nullptr;
    }
    // Null when no page is stacked over the dashboard. Callers pass the result to qobject_cast,
    // which accepts null, so they can use it in a wait before the page has arrived.
    QWidget *pageDessus() const
    {
        const QList<VuePage *> pages = fenetre.navigateur->pages();
        return pages.isEmpty() ? nullptr : fenetre.navigateur->pageCourante();
    }
};

} // namespace

class TestTableauDeBord : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { appliquerTheme(*qobject_cast<QApplication *>(QCoreApplication::instance())); }

    // The dashboard data is the same in both rows; what changes is the user. Management gets one
    // more block at the top, one request for the tasks, and an approval card addressed to them
    // with another tone.
    void blocsSelonLesDroits_data()
    {
        QTest::addColumn<bool>("direction");
        QTest::addColumn<QStringList>("blocs");
        QTest::addColumn<int>("taches");
        QTest::addColumn<QString>("approbation");
        QTest::addColumn<int>("ton");
        QTest::newRow("commercial") << false
                                    << QStringList{"absents aujourd'hui", "travaux par étape", "urgents et en retard", "machines", "alertes stock"}
                                    << 0 << QStringLiteral("À approuver (direction) : 3, 1 lancement · 2 briefs") << 0;
        QTest::newRow("direction") << true
                                   << QStringList{"à approuver par vous", "absents aujourd'hui", "travaux par étape", "urgents et en retard",
                                                  "machines", "alertes stock"}
                                   << 1 << QStringLiteral("À approuver par vous : 3, 1 lancement · 2 briefs") << 2;
    }
    void blocsSelonLesDroits()
    {
        QFETCH(bool, direction);
        QFETCH(QStringList, blocs);
        QFETCH(int, taches);
        QFETCH(QString, approbation);
        QFETCH(int, ton);
        Essai e(direction, {"creer_demande"});
        QCOMPARE(e.blocs(), blocs);
        QCOMPARE(e.lectures("/api/v1/tableau-de-bord/"), 1);
        QCOMPARE(e.lectures("/api/v1/taches/"), taches);
        QAbstractButton *carte = e.indicateur(QStringLiteral("À approuver"));
        QVERIFY(carte);
        QCOMPARE(carte->accessibleName(), approbation);
        // The same 3 items waiting give tone 2 to those who can approve them and leave the card at
        // 0 for the others.
        QCOMPARE(carte->property("ton").toInt(), ton);
        // The task's code approuver_brief must appear in words, and its line joins the client, the
        // reference and the quote's amount, 1800 written 1 800.
        if (direction) {
            const QStringList textes = test::libellesDe(*e.ecran);
            QVERIFY(textes.contains(QStringLiteral("brief d'impression")));
            QVERIFY(textes.contains(QStringLiteral("Café Zitouna · T-7 · 1 800 DT HT")));
        }
    }

    // The accessible name joins the card's label, its figure and the small line under it, so a
    // single text checks all three.
    void textesDesIndicateurs_data()
    {
        QTest::addColumn<QJsonObject>("indicateurs");
        QTest::addColumn<QJsonObject>("plus");
        QTest::addColumn<QStringList>("noms");
        QTest::newRow("avec attente et montant")
            << QJsonObject{} << QJsonObject{}
            << QStringList{"Travaux en cours : 12, dont 1 devis en attente du client", "● En retard : 3, livraison dépassée",
                           "À approuver (direction) : 3, 1 lancement · 2 briefs", "À facturer : 2, 4 200 DT HT de devis validés"};
        // The approval detail is built from the launches and briefs, not from the total: the card
        // still says 3 but reads « rien en attente » once both are 0. Amounts sent as null, as for
        // a user not allowed to see them, give way to « livrés ou posés ».
        QTest::newRow("rien en attente, sans montants")
            << QJsonObject{{"devis_en_attente", 3}, {"en_retard", 0}, {"lancements_a_approuver", 0}, {"briefs_a_approuver", 0}}
            << QJsonObject{{"montants", QJsonValue()}}
            << QStringList{"Travaux en cours : 12, dont 3 devis en attente du client", "● En retard : 0, livraison dépassée",
                           "À approuver (direction) : 3, rien en attente", "À facturer : 2, livrés ou posés"};
        // An amount of 0 is treated like a missing one, so the card never announces 0 DT HT. With
        // no quote waiting, the first card drops its « dont… ».
        QTest::newRow("aucun devis, montant nul")
            << QJsonObject{{"devis_en_attente", 0}} << QJsonObject{{"montants", QJsonObject{{"a_facturer_ht", 0}}}}
            << QStringList{"Travaux en cours : 12, de la demande à la livraison", "● En retard : 3, livraison dépassée",
                           "À approuver (direction) : 3, 1 lancement · 2 briefs", "À facturer : 2, livrés ou posés"};
    }
    void textesDesIndicateurs()
    {
        QFETCH(QJsonObject, indicateurs);
        QFETCH(QJsonObject, plus);
        QFETCH(QStringList, noms);
        Essai e(false, {"creer_demande"}, false, tableau(indicateurs, plus));
        QStringList lus;
        // The list is compared in the order found, so the order of the cards is checked along with
        // their texts.
        for (QAbstractButton *b : e.ecran->findChildren<QAbstractButton *>(QStringLiteral("indicateur")))
            lus.append(b->accessibleName());
        QCOMPARE(lus, noms);
        // The 3 passed to toInt() is the figure in the base dashboard, used when the row does not
        // change en_retard. One late job is enough for tone 1; none gives 0.
        QCOMPARE(e.indicateur(QStringLiteral("● En retard"))->property("ton").toInt(),
                 indicateurs.value("en_retard").toInt(3) >= 1 ? 1 : 0);
    }

    // In the wide layout the header keeps the margin report at most. In the narrow one it also
    // leads to the export, the measurement banks and the administration, as far as the user may
    // open them.
    void actionsDeLEnTete_data()
    {
        QTest::addColumn<bool>("bureau");
        QTest::addColumn<bool>("direction");
        QTest::addColumn<QStringList>("droits");
        QTest::addColumn<QStringList>("actions");
        const QStringList tous{"voir_couts", "voir_montants", "marquer_facture"};
        QTest::newRow("bureau, direction") << true << true << tous << QStringList{"Rapport des marges"};
        QTest::newRow("étroit, direction") << false << true << tous
                                           << QStringList{"Rapport des marges", "Export pour la facturation", "Banques de mesures",
                                                          "Administration"};
        // Seeing amounts is not enough to be offered the margin report or the export.
        QTest::newRow("étroit, commercial") << false << false << QStringList{"creer_demande", "voir_montants"}
                                            << QStringList{"Banques de mesures"};
        QTest::newRow("bureau, commercial") << true << false << QStringList{"creer_demande"} << QStringList{};
    }
    void actionsDeLEnTete()
    {
        QFETCH(bool, bureau);
        QFETCH(bool, direction);
        QFETCH(QStringList, droits);
        QFETCH(QStringList, actions);
        Essai e(direction, droits, bureau);
        QCOMPARE(e.ecran->actionsMontrees(), actions);
        // The bell stays in the header in both layouts, even where there is no other action.
        QVERIFY(e.ecran->cloche()->isVisible());
        // Le rôle égal au prénom (sans la casse) n'est pas répété.
        QVERIFY(e.ecran->ligneCompte()->texte().startsWith(QStringLiteral("Samia — direction · ")));
    }

    // 899 must give one column and 1000 two. The layout is redone after the resize, hence the
    // waits.
    void uneOuDeuxColonnes()
    {
        Essai e(true, {});
        e.fenetre.cadre.resize(899, 900);
        QVERIFY(attendreQue([&] { return e.ecran->colonnes().size() == 1; }));
        e.fenetre.cadre.resize(1000, 900);
        QVERIFY(attendreQue([&] { return e.ecran->colonnes().size() == 2; }));
        // With two columns the blocks are shared out, not reordered: inside each column they keep
        // the order they had in the single one.
        QCOMPARE(e.ecran->colonnes().at(0), (QStringList{"à approuver par vous", "travaux par étape"}));
        QCOMPARE(e.ecran->colonnes().at(1),
                 (QStringList{"absents aujourd'hui", "urgents et en retard", "machines", "alertes stock"}));
    }

    // The visits follow one another in the same window. Each page is closed and the stack seen
    // empty before the next click, because pageDessus() looks at the top page and would otherwise
    // find the previous one.
    void ouvreLesEcransDesBlocs()
    {
        Essai e(true, {"voir_couts", "voir_montants", "marquer_facture", "etat_machines", "approuver_conges"});
        // The opened screens send requests of their own, so their routes are added before the
        // clicks that lead to them.
        e.banc.serveur.route("GET", QStringLiteral("/api/v1/rapports/marges/"), ReponseScriptee::json("{\"totaux\":{}}"));
        // Le rapport des marges, poussé comme page.
        for (QToolButton *b : e.ecran->findChildren<QToolButton *>())
            if (b->toolTip() == u"Rapport des marges")
                b->click();
        QVERIFY(attendreQue([&] { return qobject_cast<EcranRapportMarges *>(e.pageDessus()); }));
        Navigateur::fermer(e.pageDessus());
        QVERIFY(attendreQue([&] { return e.fenetre.navigateur->pages().isEmpty(); }));

        // « À facturer » en disposition étroite : l'export poussé comme page.
        e.banc.serveur.route("GET", QStringLiteral("/api/v1/facturation/travaux/"), ReponseScriptee::json("[]"));
        e.indicateur(QStringLiteral("À facturer"))->click();
        QVERIFY(attendreQue([&] {
            auto *x = qobject_cast<EcranExportFacturation *>(e.pageDessus());
            return x && !x->integre();
        }));
        Navigateur::fermer(e.pageDessus());
        QVERIFY(attendreQue([&] { return e.fenetre.navigateur->pages().isEmpty(); }));

        // Une alerte de stock : le stock ouvert sur l'article.
        QWidget *alerte = e.ecran->findChild<QWidget *>(QStringLiteral("ligneAlerteStock"));
        QVERIFY(alerte);
        // The row is found as a plain widget by its object name; the cast relies on it being a
        // button, and would need changing if the row became something else.
        static_cast<QAbstractButton *>(alerte)->click();
        QVERIFY(attendreQue([&] {
            auto *s = qobject_cast<EcranStock *>(e.pageDessus());
            return s && s->article() == 31;
        }));
        Navigateur::fermer(e.pageDessus());
        QVERIFY(attendreQue([&] { return e.fenetre.navigateur->pages().isEmpty(); }));

        // La machine, avec le droit : sa feuille d'état.
        QWidget *machine = e.ecran->findChild<QWidget *>(QStringLiteral("ligneMachine"));
        // The chevron shows that the row can be opened; it goes with the right etat_machines, as
        // machineSansDroit() checks from the other side.
        QVERIFY(e.ecran->findChild<QWidget *>(QStringLiteral("chevronMachine")));
        QVERIFY(test::libellesDe(*machine).contains(QStringLiteral("● en panne · laize 1,60 m")));
        static_cast<QAbstractButton *>(machine)->click();
        // The machine's state opens as a sheet over the dashboard, not as a page, so it is looked
        // for in the window's frame instead of the navigator.
        QVERIFY(attendreQue([&] {
            auto *f = e.fenetre.cadre.findChild<FeuilleEtat *>();
            return f && f->isVisible();
        }));
        e.fenetre.feuille()->fermer();

        // Le congé à approuver : l'écran des congés ; fermé, le tableau se relit.
        e.banc.serveur.parDefaut(ReponseScriptee::json("[]"));
        QPushButton *conges = test::boutonVisible<QPushButton>(e.ecran, QStringLiteral("1 demande de congé à approuver"));
        QVERIFY(conges);
        conges->click();
        QVERIFY(attendreQue([&] { return qobject_cast<EcranConges *>(e.pageDessus()); }));
        // Counted while the leave page is still open. Comparing with this figure, rather than with
        // a fixed number, ignores readings made earlier in the test; closing the page must add
        // exactly one.
        const qsizetype avant = e.lectures("/api/v1/tableau-de-bord/");
        Navigateur::fermer(e.pageDessus());
        QVERIFY(attendreQue([&] { return e.lectures("/api/v1/tableau-de-bord/") == avant + 1; }));
    }

    // Essai shows the dashboard by itself, so this test sets up its own bench and puts the real
    // home screen at the root: the cards must change tab there instead of stacking a page.
    void menesParLAccueil()
    {
        // Le tableau dans l'accueil de la direction, à l'étroit : chaque carte mène à son onglet.
        Banc banc;
        NotificationsFactices notifications;
        banc.serveur.route("GET", QStringLiteral("/api/v1/tableau-de-bord/"), ReponseScriptee::json(test::texteJson(tableau())));
        banc.serveur.route("GET", QStringLiteral("/api/v1/taches/"), ReponseScriptee::json(R"({"a_faire":[]})"));
        banc.serveur.route("GET", QStringLiteral("/api/v1/notifications/compteur/"), ReponseScriptee::json(R"({"non_lues":0})"));
        banc.serveur.parDefaut(ReponseScriptee::json("[]"));
        banc.connecte(test::utilisateur(1, {{"est_direction", true}, {"droits", QJsonArray{"creer_demande"}}}));
        Services s = banc.services();
        // Order matters: the notifications are set in s before Push is built on it, and the push
        // is added before s is given to the home screen.
        s.notifications = &notifications;
        Push push(s);
        s.push = &push;
        {
            // The inner scope makes the window go before the push, the notifications and the bench
            // that its screens point to.
            Fenetre fenetre;
            auto *accueil = new Accueil(s);
            fenetre.navigateur->definirRacine(accueil);
            // Lets the event loop run once before the dashboard tab is asked for.
            QTest::qWait(0);
            auto *ecran = qobject_cast<EcranTableauDeBord *>(accueil->ecran(Onglet::tableau));
            QVERIFY(ecran);
            QVERIFY(attendreQue([&] { return ecran->contenu() && !ecran->chargeur()->chargement(); }));
            const auto carte = [&](const QString &debut) -> QAbstractButton * {
                for (QAbstractButton *b : ecran->findChildren<QAbstractButton *>(QStringLiteral("indicateur")))
                    if (b->accessibleName().startsWith(debut))
                        return b;
                return nullptr;
            };
            carte(QStringLiteral("● En retard"))->click();
            QCOMPARE(accueil->ongletMontre(), Onglet::travaux);
            // The late card opens the jobs arranged by stage and already filtered on the urgent
            // ones.
            QVERIFY(accueil->travaux()->parEtape());
            QCOMPARE(accueil->travaux()->filtre(), QStringLiteral("urgents"));
            // Back to the dashboard before each click, since the previous one has changed tab.
            accueil->allerA(Onglet::tableau);
            carte(QStringLiteral("À approuver par vous"))->click();
            QCOMPARE(accueil->ongletMontre(), Onglet::taches);
            accueil->allerA(Onglet::tableau);
            ecran->barreRecherche()->click();
            QCOMPARE(accueil->ongletMontre(), Onglet::travaux);
            // The search bar leads to the same tab as the late card but must leave the view by
            // stage, which that earlier click had turned on.
            QVERIFY(!accueil->travaux()->parEtape());
            accueil->allerA(Onglet::tableau);
            ecran->cloche()->click();
            QCOMPARE(accueil->ongletMontre(), Onglet::alertes);
            // Takes the home screen out of the navigator while the window and the services still
            // exist.
            fenetre.navigateur->definirRacine(nullptr);
        }
        // The home screen's tabs may have requests still unanswered; the replies are let in before
        // the bench disappears.
        test::laisserArriverLesReponses(banc);
    }

    // Without etat_machines the row stays readable but leads nowhere: no chevron, and a click has
    // no effect.
    void machineSansDroit()
    {
        Essai e(false, {"creer_demande"});
        QVERIFY(!e.ecran->findChild<QWidget *>(QStringLiteral("chevronMachine")));
        static_cast<QAbstractButton *>(e.ecran->findChild<QWidget *>(QStringLiteral("ligneMachine")))->click();
        // The absence of a sheet cannot be waited for as a condition, so the test leaves a sheet
        // 50 ms to appear before checking that there is none.
        QTest::qWait(50);
        QVERIFY(!e.fenetre.cadre.findChild<FeuilleEtat *>());
    }
};

// QTEST_MAIN creates the QApplication that initTestCase() needs, then runs the private slots.
QTEST_MAIN(TestTableauDeBord)
#include "tst_tableau_de_bord.moc"
