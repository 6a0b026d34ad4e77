// L'écran des notifications contre le serveur de test : les lignes, leur état lu, l'ouverture
// d'une notification, « tout marquer lu » et le rechargement par le signal d'actualisation.

#include "ecrans/notifications.h"
#include "ecrans/stock.h"
#include "ecrans/travail.h"
#include "outils/format.h"
#include "push.h"
#include "support/environnement.h"
#include "support/reponses_en_route.h"
#include "theme.h"
#include "widgets/communs.h"
#include "widgets/navigateur.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

using test::attendreQue;
using test::ReponseScriptee;
using test::utilisateur;

namespace {

// Runs EcranNotifications against a scripted server and checks what the rows show, what is sent
// and what opens. Fenetre signs a user in, serves a fixed list and waits for the first load, so
// its tests start from a loaded screen. A click on an unread row marks it at once, sends a POST
// that lowers the session's unread count, and opens the page of its target. Tests that change a
// route do so before the click or the new screen that uses it. The two data-driven tests call
// static functions and need no window.
const QString cheminListe = QStringLiteral("/api/v1/notifications/");
const QString cheminLire = QStringLiteral("/api/v1/notifications/lire/");

// Several tests count on these exact rows: 3 is unread with a dated article target, 2 is unread
// with a target that has no id, 1 is already read and has no target.
const QByteArray liste = R"([
  {"id": 3, "evenement": "stock_seuil", "titre": "Stock bas", "texte": "Vinyle blanc sous le seuil.",
   "cible": {"type": "article", "id": 12}, "cree_le": "2025-03-04T09:00:00", "lue": false},
  {"id": 2, "evenement": "brief_refuse", "titre": "Brief refusé", "texte": "À reprendre.",
   "travail": 40, "travail_reference": "T-0040", "cible": {"type": "travail", "id": null}, "lue": false},
  {"id": 1, "evenement": "mention", "titre": "Mention", "texte": "Sami vous a cité.", "travail": 41, "lue": true}
])";

// Member order matters: e is declared first, so it is destroyed last, after the window holding the
// screen that uses its services.
struct Fenetre {
    test::Environnement e;
    QWidget fenetre;
    Navigateur *navigateur = new Navigateur;
    EcranNotifications *ecran = nullptr;

    // nonLues feeds the session and notifications feeds the list. Nothing ties the two together,
    // so a test that looks at both must pass a matching pair, as listeVide does with 0 and an
    // empty array.
    explicit Fenetre(qint64 nonLues = 2, const QByteArray &notifications = liste)
    {
        // Routes and sign-in come before the screen is built, because its first load goes out
        // without further prompting.
        e.serveur.route("GET", cheminListe, ReponseScriptee::json(notifications));
        e.serveur.route("POST", cheminLire, ReponseScriptee::json(R"({"non_lues": 1})"));
        e.connecte(utilisateur(7, {{QStringLiteral("notifications_non_lues"), nonLues},
                                   {QStringLiteral("droits"), QJsonArray{}}}));
        auto *disposition = new QVBoxLayout(&fenetre);
        disposition->setContentsMargins(0, 0, 0, 0);
        disposition->addWidget(navigateur);
        ecran = new EcranNotifications(e.services());
        navigateur->definirRacine(ecran);
        fenetre.resize(1200, 800);
        fenetre.show();
        QVERIFY(attendreQue([&] { return charge(); }));
    }

    ~Fenetre()
    {
        // Les écrans partent avant le client.
        navigateur->definirRacine(nullptr);
        test::laisserArriverLesReponses(e);
    }

    bool charge() const { return !ecran->chargeur()->chargement(); }

    // Les lignes de la vue montrée (une vue remplacée peut attendre sa destruction).
    QList<QAbstractButton *> lignes() const
    {
        // With no view there is an empty list, so ligne and etatsLus need no check of their own.
        QWidget *vue = ecran->chargeur()->vue();
        return vue ? vue->findChildren<QAbstractButton *>(QStringLiteral("ligneNotification"))
                   : QList<QAbstractButton *>();
    }
    QAbstractButton *ligne(qint64 id) const
    {
        for (auto *l : lignes())
            if (l->property("notification").toLongLong() == id)
                return l;
        // An id without a row gives null. The tests click the result directly, so they must ask
        // for an id from the served list.
        return nullptr;
    }
    QList<bool> etatsLus() const
    {
        QList<bool> etats;
        for (auto *l : lignes())
            etats << l->property("lue").toBool();
        return etats;
    }
    int requetes(const QString &chemin, const QByteArray &methode = "GET") const
    {
        int n = 0;
        // The two comparisons form one bool: a request adds 1 when path and method both match, 0
        // otherwise.
        for (const auto &r : e.serveur.requetes())
            n += r.chemin == chemin && r.methode == methode;
        return n;
    }
};

// Date and job reference stay unset, which ligneDetail needs for its cases without them.
modeles::NotificationOrvane notification(const QString &evenement, const QString &titre = QStringLiteral("Titre"))
{
    modeles::NotificationOrvane n;
    n.evenement = evenement;
    n.titre = titre;
    return n;
}

} // namespace

class TestNotifications : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this slot before the others, so the theme is in place for every test.
    void initTestCase() { appliquerTheme(*qApp); }

    void apparence_data();
    void apparence();
    void ligneDetail_data();
    void ligneDetail();

    void lignesDansLOrdreDuServeur();
    void ouvrirUneNonLue();
    void ouvrirLaCibleDuTravail();
    void ouvrirUneLueNeMarqueRien();
    void toutMarquerLu();
    void toutMarquerLuEnPanne();
    void listeVide();
    void premierChargementEnPanne();
    void actualisationOublieLesOuvertes();
};

void TestNotifications::apparence_data()
{
    QTest::addColumn<QString>("evenement");
    QTest::addColumn<QString>("titre");
    QTest::addColumn<QColor>("couleur");
    QTest::addColumn<QString>("symbole");

    // The same event with a plain title gives a grey check further down, so the red dot here can
    // come only from the title.
    QTest::newRow("titre urgent l'emporte") << "devis_valide" << "Urgent : pose demain" << couleurs::rouge << "●";
    QTest::newRow("urgent minuscule ne compte pas") << "devis_valide" << "urgent" << couleurs::texteGris << "✓";
    // One row per event, named after it, so a failure names the event. Qt Test stores the const
    // char * as a QString, which is what the column expects.
    for (const char *e : {"livraison_retard", "machine_panne", "brief_refuse", "lancement_refuse"})
        QTest::newRow(e) << e << "Titre" << couleurs::rouge << "●";
    for (const char *e : {"stock_seuil", "bat_corrections", "brief_renvoye"})
        QTest::newRow(e) << e << "Titre" << couleurs::ambre << "▲";
    QTest::newRow("devis_valide") << "devis_valide" << "Titre" << couleurs::texteGris << "✓";
    for (const char *e : {"nouvelle_demande", "pose_planifiee", "instructions_pose"})
        QTest::newRow(e) << e << "Titre" << couleurs::texteGris << "+";
    QTest::newRow("mention") << "mention" << "Titre" << couleurs::texteGris << "…";
    // Stands for an event outside the groups above: it gets the primary colour and an exclamation
    // mark.
    QTest::newRow("autre") << "conge_demande" << "Titre" << couleurs::primaire << "!";
}

void TestNotifications::apparence()
{
    QFETCH(QString, evenement);
    QFETCH(QString, titre);
    QFETCH(QColor, couleur);
    QFETCH(QString, symbole);
    const auto a = EcranNotifications::apparence(notification(evenement, titre));
    QCOMPARE(a.couleur, couleur);
    QCOMPARE(a.symbole, symbole);
}

void TestNotifications::ligneDetail_data()
{
    QTest::addColumn<bool>("date");
    QTest::addColumn<std::optional<QString>>("reference");
    QTest::addColumn<QString>("attendu");
    // The expected text comes from Format itself, for 9:00 seen from 9:30. The test therefore
    // fixes how date and reference are joined, not the wording of a half-hour gap.
    const QString relatif = Format::relatif(QDateTime(QDate(2025, 3, 4), QTime(9, 0)),
                                            QDateTime(QDate(2025, 3, 4), QTime(9, 30)));
    QTest::newRow("date et référence") << true << std::optional<QString>("T-0040") << relatif + " · T-0040";
    QTest::newRow("date seule") << true << std::optional<QString>() << relatif;
    QTest::newRow("référence seule") << false << std::optional<QString>("T-0040") << "T-0040";
    QTest::newRow("ni l'une ni l'autre") << false << std::optional<QString>() << "";
}

void TestNotifications::ligneDetail()
{
    QFETCH(bool, date);
    QFETCH(std::optional<QString>, reference);
    QFETCH(QString, attendu);
    auto n = notification(QStringLiteral("mention"));
    // Without the flag cree_le keeps its default value, and the detail must then drop the
    // separator along with the date.
    if (date)
        n.cree_le = QDateTime(QDate(2025, 3, 4), QTime(9, 0));
    n.travail_reference = reference;
    // The present moment is passed in as 9:30, so the result doesn't depend on the clock.
    QCOMPARE(EcranNotifications::ligneDetail(n, QDateTime(QDate(2025, 3, 4), QTime(9, 30))), attendu);
}

void TestNotifications::lignesDansLOrdreDuServeur()
{
    Fenetre f;
    QCOMPARE(f.lignes().size(), 3);
    QCOMPARE(f.lignes().first()->property("notification").toLongLong(), 3);
    // The states follow the lue fields of the list in server order: 3 and 2 unread, 1 read.
    QCOMPARE(f.etatsLus(), (QList<bool>{false, false, true}));
    QCOMPARE(f.ligne(3)->accessibleDescription(), QStringLiteral("non lue"));
    QCOMPARE(f.ligne(1)->accessibleDescription(), QString());
    // Notification 2 has no cree_le, so its detail is the reference alone, with no dot before it.
    QCOMPARE(f.ligne(2)->findChild<QLabel *>(QStringLiteral("detail"))->text(), QStringLiteral("T-0040"));
    QVERIFY(f.ecran->boutonToutLire()->isVisible());
}

void TestNotifications::ouvrirUneNonLue()
{
    Fenetre f;
    QTest::mouseClick(f.ligne(3), Qt::LeftButton);
    // Lue tout de suite, avant toute réponse ; la cible s'ouvre depuis l'écran.
    QCOMPARE(f.ligne(3)->property("lue").toBool(), true);
    // pages() leaves the root screen out: 1 means that a single page was opened above the list.
    QCOMPARE(f.navigateur->pages().size(), 1);
    auto *stock = qobject_cast<EcranStock *>(f.navigateur->pageCourante());
    QVERIFY(stock);
    // The 12 is the id in the cible of notification 3.
    QCOMPARE(stock->article(), std::optional<qint64>(12));

    QVERIFY(attendreQue([&] { return f.e.session.nonLues() == 1; }));
    // L'écran du stock ouvert charge ses articles : la marque de lecture se cherche par son chemin.
    QCOMPARE(f.requetes(cheminLire, "POST"), 1);
    // The comparison above leaves the test unless one such POST arrived, so the search has
    // something to find and lue can be dereferenced.
    const auto lue = std::find_if(f.e.serveur.requetes().cbegin(), f.e.serveur.requetes().cend(),
                                  [](const test::RequeteRecue &r) { return r.chemin == cheminLire; });
    // The body names the opened row alone; notification 2 must stay unread on the server.
    QCOMPARE(test::objetJson(lue->corps), (QJsonObject{{"ids", QJsonArray{3}}}));
}

void TestNotifications::ouvrirLaCibleDuTravail()
{
    Fenetre f;
    // Sans identifiant de cible, le travail de la notification.
    QTest::mouseClick(f.ligne(2), Qt::LeftButton);
    QCOMPARE(f.navigateur->pages().size(), 1);
    QVERIFY(qobject_cast<EcranTravail *>(f.navigateur->pageCourante()));
    // Back to no open page, so that the next click starts from an empty stack and a page opened by
    // mistake would show.
    Navigateur::fermer(f.navigateur->pageCourante());

    // Un travail sans type de cible n'ouvre rien.
    QTest::mouseClick(f.ligne(1), Qt::LeftButton);
    QVERIFY(attendreQue([&] { return f.navigateur->pages().isEmpty(); }));
}

void TestNotifications::ouvrirUneLueNeMarqueRien()
{
    Fenetre f;
    // The read row goes first and has no target, so the list stays in front for the second click.
    // A POST sent for it would bring the final count to 2.
    QTest::mouseClick(f.ligne(1), Qt::LeftButton);
    QTest::mouseClick(f.ligne(3), Qt::LeftButton);
    QVERIFY(attendreQue([&] { return f.e.session.nonLues() == 1; }));
    // Une seule lecture : celle de la notification non lue.
    QCOMPARE(f.requetes(cheminLire, "POST"), 1);
}

void TestNotifications::toutMarquerLu()
{
    Fenetre f;
    f.e.serveur.route("POST", cheminLire, ReponseScriptee::json(R"({"non_lues": 0})"));
    // Le rechargement traîne : les lignes déjà montrées passent lues sans l'attendre.
    ReponseScriptee lente = ReponseScriptee::json(liste);
    // Half a second leaves time to check the rows before the new list can replace them. That list
    // still says 3 and 2 are unread, so three read rows must come from the screen's own marking.
    lente.delaiAvantStatutMs = 500;
    f.e.serveur.route("GET", cheminListe, lente);
    const int chargements = f.requetes(cheminListe);
    QTest::mouseClick(f.ecran->boutonToutLire(), Qt::LeftButton);

    QVERIFY(attendreQue([&] { return f.e.session.nonLues() == 0; }));
    // Toutes lues, le bouton parti, avant même le rechargement.
    QCOMPARE(f.etatsLus(), (QList<bool>{true, true, true}));
    QVERIFY(!f.ecran->boutonToutLire()->isVisible());
    QCOMPARE(f.requetes(cheminLire, "POST"), 1);
    // Marking everything sends no ids, unlike opening one row, which sends its own.
    for (const auto &r : f.e.serveur.requetes())
        if (r.chemin == cheminLire)
            QCOMPARE(test::objetJson(r.corps), QJsonObject());
    // Exactly one reload is expected, and the test waits for its end before taking the window
    // down.
    QVERIFY(attendreQue([&] { return f.requetes(cheminListe) == chargements + 1 && f.charge(); }));
}

void TestNotifications::toutMarquerLuEnPanne()
{
    Fenetre f;
    f.e.serveur.route("POST", cheminLire, ReponseScriptee::json(R"({"detail": "Action impossible."})", 400));
    const int chargements = f.requetes(cheminListe);
    QTest::mouseClick(f.ecran->boutonToutLire(), Qt::LeftButton);

    // The bar appears only after the refusal has come back, so the checks below see the state the
    // failure leaves.
    QVERIFY(attendreQue([&] { return BarreMessage::de(f.ecran) != nullptr; }));
    QVERIFY(BarreMessage::de(f.ecran)->erreur());
    QCOMPARE(BarreMessage::de(f.ecran)->texte(), QStringLiteral("Action impossible."));
    // A refusal must leave the rows as they were, keep the button ready for another try and cause
    // no reload.
    QCOMPARE(f.etatsLus(), (QList<bool>{false, false, true}));
    QVERIFY(f.ecran->boutonToutLire()->isVisible());
    QVERIFY(f.ecran->boutonToutLire()->isEnabled());
    QCOMPARE(f.requetes(cheminListe), chargements);
}

void TestNotifications::listeVide()
{
    Fenetre f(0, "[]");
    QVERIFY(f.lignes().isEmpty());
    QVERIFY(!f.ecran->boutonToutLire()->isVisible());
    // The label is found by its text, among all those under the screen.
    bool trouve = false;
    for (auto *l : f.ecran->findChildren<QLabel *>())
        trouve = trouve || l->text() == QStringLiteral("Aucune notification pour le moment.");
    QVERIFY(trouve);
}

void TestNotifications::premierChargementEnPanne()
{
    // The fixture waits for a load to end, so it is given a list that works; the refusal is set up
    // afterwards for the second screen.
    Fenetre f(2, "[]");
    f.e.serveur.route("GET", cheminListe, ReponseScriptee::json(R"({"detail": "Refusé."})", 403));
    // Une nouvelle instance, dont le premier chargement échoue.
    auto *ecran = new EcranNotifications(f.e.services());
    f.navigateur->definirRacine(ecran);
    // Fenetre's helpers read f.ecran, which must follow the new root rather than point at the
    // replaced screen.
    f.ecran = ecran;
    QVERIFY(attendreQue([&] { return ecran->findChild<ErreurChargement *>() != nullptr; }));
    QCOMPARE(ecran->findChild<ErreurChargement *>()->texte(), QStringLiteral("Refusé."));
}

void TestNotifications::actualisationOublieLesOuvertes()
{
    Fenetre f;
    QTest::mouseClick(f.ligne(3), Qt::LeftButton);
    Navigateur::fermer(f.navigateur->pageCourante());
    QCOMPARE(f.ecran->ouvertes(), (QSet<qint64>{3}));
    // The reply to the read request is waited for here, so that it doesn't mix with the refresh
    // that follows.
    QVERIFY(attendreQue([&] { return f.e.session.nonLues() == 1; }));

    const int chargements = f.requetes(cheminListe);
    actualisation()->declencher();
    // Checked right after the signal, without waiting: the set must be emptied at once, not when
    // the new list arrives.
    QVERIFY(f.ecran->ouvertes().isEmpty());
    QVERIFY(attendreQue([&] { return f.requetes(cheminListe) == chargements + 1 && f.charge(); }));
}

QTEST_MAIN(TestNotifications)
#include "tst_notifications.moc"
