// La liste des travaux et le tableau de production, vrais widgets hors écran contre le
// serveur de test : les requêtes des filtres, de la recherche et des modes, les règles du
// tableau, la molette, la carte compacte.

#include "ecrans/travaux.h"

#include "bureau.h"
#include "push.h"
#include "theme.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"
#include "widgets/navigateur.h"

#include "support/environnement.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

using modeles::ColonneProduction;
using modeles::TravailCarte;
using test::attendreQue;
using test::Environnement;
using test::ReponseScriptee;
using test::RequeteRecue;
using test::utilisateur;

namespace {

// These three paths serve both to script the server's answers and to pick out the requests it
// received. Requests are compared by plain equality, so the final slash counts, and the query
// string is looked at separately through requete or parametre.
const QString cheminTravaux = QStringLiteral("/api/v1/travaux/");
const QString cheminProduction = QStringLiteral("/api/v1/production/");
const QString cheminMachines = QStringLiteral("/api/v1/machines/");

// QJsonDocument has one constructor for arrays and another for objects, hence the choice here. A
// value that is neither an array nor an object goes through toObject() and comes out as an empty
// object.
QByteArray json(const QJsonValue &valeur)
{
    return QJsonDocument(valeur.isArray() ? QJsonDocument(valeur.toArray()) : QJsonDocument(valeur.toObject()))
        .toJson(QJsonDocument::Compact);
}

// Builds one card of server JSON whose reference, title and client all derive from the id:
// carte(42) gives T-42, Travail 42 and Client 42. The tests count on plus winning over the
// defaults, as when carteEtape_data turns numero_etape from 9 into 12.
QJsonObject carte(qint64 id, const QJsonObject &plus = {})
{
    QJsonObject o{
        {QStringLiteral("id"), id},
        {QStringLiteral("reference"), QStringLiteral("T-%1").arg(id)},
        {QStringLiteral("titre"), QStringLiteral("Travail %1").arg(id)},
        {QStringLiteral("client"), QStringLiteral("Client %1").arg(id)},
        {QStringLiteral("priorite"), 1},
        {QStringLiteral("statut"), QStringLiteral("impression")},
        {QStringLiteral("statut_libelle"), QStringLiteral("Impression")},
        {QStringLiteral("numero_etape"), 9},
    };
    return test::fusion(o, plus);
}

// The ids follow one another from premier, so cartes(30, 100) gives 100 to 129. Tests that fill
// several columns choose premier so that no id appears twice on the board.
QJsonArray cartes(int n, int premier = 1)
{
    QJsonArray liste;
    for (int i = 0; i < n; ++i)
        liste.append(carte(premier + i));
    return liste;
}

// The role is fixed to ATELIER, which the accessibility check in colonnesTernesEnEtroit expects to
// find in the announced heading. A test that needs another role overwrites it with insert() on the
// returned object.
QJsonObject colonne(const QString &nom, const QJsonArray &travaux)
{
    return {{QStringLiteral("nom"), nom}, {QStringLiteral("role"), QStringLiteral("ATELIER")},
            {QStringLiteral("travaux"), travaux}};
}

// Builds the column as a model object, without going through JSON or the server, for the static
// rules of TableauProduction. Ids restart at 1 in each column; that does no harm there, since only
// the number of cards is looked at.
ColonneProduction colonneDe(const QString &nom, int travaux)
{
    ColonneProduction c;
    c.nom = nom;
    for (int i = 0; i < travaux; ++i) {
        TravailCarte t;
        t.id = i + 1;
        c.travaux.append(t);
    }
    return c;
}

// Le cadre, le navigateur et l'écran des travaux à sa racine.
struct Fenetre {
    // Declared ahead of cadre so that it is destroyed after it: members go in reverse order, and
    // the screen inside cadre was built on the services of this environment. The two raw pointers
    // below own nothing, the layout having given the navigator to cadre.
    Environnement e;
    ModeBureau cadre;
    Navigateur *navigateur = nullptr;
    EcranTravaux *ecran = nullptr;

    // The answers are scripted here and not in ouvrir(), which leaves a test the time to script
    // another one for the same path before anything is requested; listeVide does so to get an
    // empty list. The second machine has an empty nom_court on purpose: its tab must then fall
    // back on nom, "Mimaki UV".
    Fenetre()
    {
        e.connecte(utilisateur(7));
        e.serveur.oublier();
        e.serveur.route("GET", cheminMachines,
                        ReponseScriptee::json(json(QJsonArray{
                            QJsonObject{{QStringLiteral("id"), 1}, {QStringLiteral("code"), QStringLiteral("latex")},
                                        {QStringLiteral("nom"), QStringLiteral("HP Latex 570")},
                                        {QStringLiteral("nom_court"), QStringLiteral("Latex")}},
                            QJsonObject{{QStringLiteral("id"), 2}, {QStringLiteral("code"), QStringLiteral("uv")},
                                        {QStringLiteral("nom"), QStringLiteral("Mimaki UV")},
                                        {QStringLiteral("nom_court"), QString()}},
                        })));
        e.serveur.route("GET", cheminTravaux, ReponseScriptee::json(json(cartes(3))));
        e.serveur.route("GET", cheminProduction,
                        ReponseScriptee::json(json(QJsonArray{colonne(QStringLiteral("Impression"), cartes(2)),
                                                              colonne(QStringLiteral("Finition"), QJsonArray{})})));
    }

    // To be called once per window, after the last change to the routes, because showing the
    // screen starts its loading. The desktop mode and the size are set before show(), so the first
    // layout already has the width under test. A QVERIFY that fails here leaves this helper only:
    // the test is marked as failed but its body carries on.
    void ouvrir(bool parEtape, int largeur = 1200, int hauteur = 800, bool bureau = false)
    {
        auto *disposition = new QVBoxLayout(&cadre);
        disposition->setContentsMargins(0, 0, 0, 0);
        navigateur = new Navigateur;
        disposition->addWidget(navigateur);
        ecran = new EcranTravaux(e.services(), parEtape);
        navigateur->definirRacine(ecran);
        cadre.definirActif(bureau);
        cadre.resize(largeur, hauteur);
        cadre.show();
        cadre.activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&cadre));
        QVERIFY(attendreQue([&] { return charge(); }));
    }

    // Le chargeur montré a ses données.
    bool charge() const { return ecran && ecran->chargeur() && ecran->chargeur()->aDesDonnees() && !ecran->chargeur()->chargement(); }

    // Reads the server's log afresh at each call, in order of arrival, and keeps only the exact
    // path. The request for a single record, such as /api/v1/travaux/42/, is therefore not counted
    // among those for the list.
    QList<RequeteRecue> requetes(const QString &chemin) const
    {
        QList<RequeteRecue> liste;
        for (const RequeteRecue &r : e.serveur.requetes())
            if (r.chemin == chemin)
                liste.append(r);
        return liste;
    }

    // Keeps the order of the tabs, so comparing the whole list checks their position as well as
    // their text.
    QStringList libellesOnglets() const
    {
        QStringList libelles;
        for (OngletEnTete *onglet : ecran->onglets())
            libelles.append(onglet->text());
        return libelles;
    }
    // Null as long as no tab bears this label. The machine tabs appear only once the answer about
    // machines has arrived, which may be after ouvrir() returns, so tests wait for a non-null
    // result before clicking.
    OngletEnTete *onglet(const QString &libelle) const
    {
        for (OngletEnTete *o : ecran->onglets())
            if (o->text() == libelle)
                return o;
        return nullptr;
    }
    QStringList ongletsActifs() const
    {
        QStringList actifs;
        for (OngletEnTete *o : ecran->onglets())
            if (o->actif())
                actifs.append(o->text());
        return actifs;
    }

    // Attend la requête suivante sur ce chemin et la rend.
    RequeteRecue attendreRequete(const QString &chemin, qsizetype avant)
    {
        // avant is the number of requests on this path noted before the action, so that an earlier
        // request is not taken for the new one. With avant at 1, the wait ends when a second one
        // is logged. If none comes in time, a default-constructed request is returned.
        if (!attendreQue([&] { return requetes(chemin).size() > avant; }))
            return {};
        // The server logs a request before the screen has its answer; this second wait gives the
        // new data time to be shown before the test goes on to look at the widgets.
        attendreQue([&] { return charge(); });
        return requetes(chemin).last();
    }

    // Searches the screen's descendants at each call, and gives null if there is no board. A
    // reload replaces the board with a new one, as moletteSurLeTableau checks, so a pointer
    // obtained here must be asked for again afterwards.
    TableauProduction *tableau() const { return ecran->findChild<TableauProduction *>(); }
    ListeTravaux *liste() const { return ecran->findChild<ListeTravaux *>(); }
    // Gives the text of the last label in the first visible Vide, or an empty string if none is
    // visible; waiting for a non-empty result therefore amounts to waiting for the empty state to
    // show.
    QString vide() const
    {
        for (Vide *v : ecran->findChildren<Vide *>())
            if (v->isVisible())
                return v->findChildren<QLabel *>().last()->text();
        return {};
    }
};

// Une molette de souris venue du système, envoyée au widget sous ce point de la fenêtre.
void molette(QWidget *fenetre, QPoint point, QPoint angle)
{
    // childAt gives the deepest visible widget under the point, the one that would receive a real
    // wheel. The event then has to climb from there through its parents, which is exactly the path
    // the board tests want to exercise.
    QWidget *cible = fenetre->childAt(point);
    QVERIFY(cible);
    const QPoint local = cible->mapFrom(fenetre, point);
    // Only the angle is filled in, the pixel delta staying null, as with an ordinary notched
    // mouse. Qt counts in eighths of a degree: 120 is one notch of 15 degrees, and a negative
    // vertical value turns the wheel towards the user.
    QWheelEvent evenement(local, fenetre->mapToGlobal(point), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&evenement);
    // Comme QTest : sendEvent effacerait la marque « venu du système », qui fait remonter l'évènement.
    qApp->notify(cible, &evenement);
}

} // namespace

// addColumn and QFETCH carry their values through Qt's metatype system, so compteEtLigne needs
// this list type declared. The macro specialises a template of the global namespace and so has to
// stay outside the anonymous one above.
Q_DECLARE_METATYPE(QList<ColonneProduction>)

class TestTravaux : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once, ahead of the first test, so that all the windows are built under the same theme.
    // The application already exists by then: QTEST_MAIN creates it before running the test
    // object.
    void initTestCase() { appliquerTheme(*qobject_cast<QApplication *>(QCoreApplication::instance())); }

    void premierChargement_data()
    {
        QTest::addColumn<bool>("parEtape");
        QTest::addColumn<QString>("chemin");
        QTest::addColumn<QString>("cle");
        // The key of the list reads: mode, counter, filter, "mes travaux", "clôturés aussi". The
        // board's key stops at the filter, since neither of these two toggles exists in that mode.
        QTest::newRow("liste") << false << cheminTravaux << "liste/0/tous/false/false";
        QTest::newRow("par étape") << true << cheminProduction << "etapes/0/tous";
    }

    // Opening a mode must cost a single request on its own path, with no query string, and none at
    // all on the other mode's path. The machines are requested once too, but separately, hence the
    // wait of their own before they are counted.
    void premierChargement()
    {
        QFETCH(bool, parEtape);
        QFETCH(QString, chemin);
        QFETCH(QString, cle);
        Fenetre f;
        f.ouvrir(parEtape);
        QCOMPARE(f.ecran->parEtape(), parEtape);
        QCOMPARE(f.ecran->cleChargeur(), cle);
        QCOMPARE(f.requetes(chemin).size(), 1);
        QCOMPARE(f.requetes(chemin).constFirst().requete, QByteArray());
        QCOMPARE(f.requetes(parEtape ? cheminTravaux : cheminProduction).size(), 0);
        QVERIFY(attendreQue([&] { return f.ecran->machines().size() == 2; }));
        QCOMPARE(f.requetes(cheminMachines).size(), 1);
        QCOMPARE(f.ecran->champRecherche()->isVisible(), !parEtape);
        QCOMPARE(f.ecran->boutonParEtape()->isChecked(), parEtape);
        QCOMPARE(f.ecran->boutonListe()->isChecked(), !parEtape);
    }

    // The machine tabs slot in after "avec pose", labelled with nom_court or, if that is empty,
    // nom. Going to the board drops the two toggles and renames "urgents", and the new labels must
    // be there as soon as the click returns, since nothing is waited for.
    void ongletsDesDeuxModes()
    {
        Fenetre f;
        f.ouvrir(false);
        QVERIFY(attendreQue([&] { return f.ecran->machines().size() == 2; }));
        QCOMPARE(f.libellesOnglets(), (QStringList{"tous", "urgents", "avec pose", "Latex", "Mimaki UV", "mes travaux",
                                                   "clôturés aussi"}));
        QCOMPARE(f.ongletsActifs(), QStringList{"tous"});
        QTest::mouseClick(f.ecran->boutonParEtape(), Qt::LeftButton);
        QCOMPARE(f.libellesOnglets(), (QStringList{"tous", "urgents et retards", "avec pose", "Latex", "Mimaki UV"}));
    }

    // Two kinds of tab are covered. A filter tab puts its code in the filtre parameter and in the
    // third place of the key; a toggle sends its own parameter with the value 1 and leaves the
    // filter at "tous". In both cases a single click takes the counter from 0 to 1.
    void ongletsDonnentLaRequete_data()
    {
        QTest::addColumn<QString>("onglet");
        QTest::addColumn<QString>("cle");
        QTest::addColumn<QString>("valeur");
        QTest::addColumn<QString>("cleChargeur");
        QTest::newRow("urgents") << "urgents" << "filtre" << "urgents" << "liste/1/urgents/false/false";
        QTest::newRow("avec pose") << "avec pose" << "filtre" << "pose" << "liste/1/pose/false/false";
        QTest::newRow("machine") << "Latex" << "filtre" << "latex" << "liste/1/latex/false/false";
        QTest::newRow("machine sans nom court") << "Mimaki UV" << "filtre" << "uv" << "liste/1/uv/false/false";
        QTest::newRow("mes travaux") << "mes travaux" << "mes_travaux" << "1" << "liste/1/tous/true/false";
        QTest::newRow("clôturés aussi") << "clôturés aussi" << "tous" << "1" << "liste/1/tous/false/true";
    }

    void ongletsDonnentLaRequete()
    {
        QFETCH(QString, onglet);
        QFETCH(QString, cle);
        QFETCH(QString, valeur);
        QFETCH(QString, cleChargeur);
        Fenetre f;
        f.ouvrir(false);
        QVERIFY(attendreQue([&] { return f.onglet(onglet) != nullptr; }));
        // Counted before the click, so that attendreRequete waits for the request the click causes
        // and not the one made on opening.
        const qsizetype avant = f.requetes(cheminTravaux).size();
        QTest::mouseClick(f.onglet(onglet), Qt::LeftButton);
        // Read straight after the click, without waiting: the key changes at once, and the request
        // follows from it.
        QCOMPARE(f.ecran->cleChargeur(), cleChargeur);
        const RequeteRecue requete = f.attendreRequete(cheminTravaux, avant);
        QCOMPARE(requete.parametre(cle), valeur);
        QVERIFY(f.ongletsActifs().contains(onglet));
        // Une bascule se défait d'un second toucher.
        if (cle != u"filtre") {
            // The first click has already added one request, so the one expected here is the one
            // after avant + 1. Its query string must be empty again, as on opening: a toggle that
            // is off sends no parameter at all.
            QTest::mouseClick(f.onglet(onglet), Qt::LeftButton);
            QCOMPARE(f.attendreRequete(cheminTravaux, avant + 1).requete, QByteArray());
            QVERIFY(!f.ongletsActifs().contains(onglet));
        }
    }

    // Filter and search belong to the screen and not to one mode. The board sends the filter and
    // hides the search field, but the text has to survive there so that the list can send it again
    // on the way back.
    void filtreGardeDUnModeALAutre()
    {
        Fenetre f;
        f.ouvrir(false);
        QVERIFY(attendreQue([&] { return f.onglet(QStringLiteral("urgents")) != nullptr; }));
        QTest::mouseClick(f.onglet(QStringLiteral("urgents")), Qt::LeftButton);
        QVERIFY(attendreQue([&] { return f.charge(); }));
        f.ecran->champRecherche()->setText(QStringLiteral("vitrine"));
        // Noted after the filter has been changed, because the point is that switching mode leaves
        // the counter alone. Only the shape of the key differs: with a counter at 1, the board's
        // key is etapes/1/urgents.
        const int compteur = f.ecran->compteur();

        QTest::mouseClick(f.ecran->boutonParEtape(), Qt::LeftButton);
        QCOMPARE(f.ecran->compteur(), compteur);
        QCOMPARE(f.ecran->cleChargeur(), QStringLiteral("etapes/%1/urgents").arg(compteur));
        // Zero is enough as the starting count, because this window has not asked for the board
        // until now.
        const RequeteRecue production = f.attendreRequete(cheminProduction, 0);
        QCOMPARE(production.parametre(QStringLiteral("filtre")), QStringLiteral("urgents"));
        // The same filter, "urgents", goes under another label on the board, so the active tab is
        // looked for under its new name.
        QCOMPARE(f.ongletsActifs(), QStringList{"urgents et retards"});
        QVERIFY(!f.ecran->champRecherche()->isVisible());

        // Retour à la liste : le filtre et la recherche sont toujours là.
        const qsizetype avant = f.requetes(cheminTravaux).size();
        QTest::mouseClick(f.ecran->boutonListe(), Qt::LeftButton);
        const RequeteRecue liste = f.attendreRequete(cheminTravaux, avant);
        QCOMPARE(liste.parametre(QStringLiteral("filtre")), QStringLiteral("urgents"));
        QCOMPARE(liste.parametre(QStringLiteral("recherche")), QStringLiteral("vitrine"));
        QCOMPARE(f.ongletsActifs(), QStringList{"urgents"});
    }

    // Follows the search from typing to erasing, counting requests all along: one for the three
    // letters typed in a row, one for the cross, and none for the Return key or for the letter
    // erased before the pause is over.
    void rechercheApresLaPause()
    {
        Fenetre f;
        f.ouvrir(false);
        const qsizetype avant = f.requetes(cheminTravaux).size();
        QLineEdit *champ = f.ecran->champRecherche();
        champ->setFocus();
        QTest::keyClicks(champ, QStringLiteral("vit"));
        QTimer *minuterie = f.ecran->minuterieRecherche();
        QVERIFY(minuterie->isActive());
        // Each keystroke has to restart the same single-shot timer; a repeating one would send the
        // search again after every pause.
        QCOMPARE(minuterie->interval(), RechercheDifferee::pause);
        QVERIFY(minuterie->isSingleShot());
        // La touche de recherche n'avance rien.
        QTest::keyClick(champ, Qt::Key_Return);
        QCOMPARE(f.requetes(cheminTravaux).size(), avant);
        QVERIFY(minuterie->isActive());

        const RequeteRecue requete = f.attendreRequete(cheminTravaux, avant);
        QCOMPARE(requete.parametre(QStringLiteral("recherche")), QStringLiteral("vit"));
        QVERIFY(!minuterie->isActive());
        // Three letters, one request: the intermediate texts "v" and "vi" were never sent.
        QCOMPARE(f.requetes(cheminTravaux).size(), avant + 1);

        // La croix recharge tout de suite, sans recherche.
        QVERIFY(champ->actions().last()->isVisible());
        QCOMPARE(champ->actions().last()->toolTip(), QStringLiteral("Effacer"));
        // Leaves a search pending on purpose. The cross must stop the timer as well as empty the
        // field, otherwise a second reload would follow the immediate one; the final count of
        // avant + 2 rules that out.
        QTest::keyClicks(champ, QStringLiteral("r"));
        QVERIFY(minuterie->isActive());
        const int compteur = f.ecran->compteur();
        champ->actions().last()->trigger();
        // The counter moves within the call itself: the cross does not go through the pause.
        QCOMPARE(f.ecran->compteur(), compteur + 1);
        QVERIFY(!minuterie->isActive());
        QVERIFY(champ->text().isEmpty());
        QVERIFY(!champ->actions().last()->isVisible());
        QCOMPARE(f.attendreRequete(cheminTravaux, avant + 1).requete, QByteArray());
        QCOMPARE(f.requetes(cheminTravaux).size(), avant + 2);
    }

    // The message depends on the text as typed and not on what is sent. With three spaces the
    // request carries no search, yet the message is the one about a search without a match.
    void listeVide_data()
    {
        QTest::addColumn<QString>("recherche");
        QTest::addColumn<QString>("texte");
        QTest::newRow("sans recherche") << QString() << "Aucun travail dans cette vue.";
        QTest::newRow("avec recherche") << "zzz" << "Aucun travail ne correspond.";
        QTest::newRow("des espaces seulement") << "   " << "Aucun travail ne correspond.";
    }

    void listeVide()
    {
        QFETCH(QString, recherche);
        QFETCH(QString, texte);
        Fenetre f;
        // Replaces the three cards scripted by the constructor, and has to come before ouvrir(),
        // which triggers the first request.
        f.e.serveur.route("GET", cheminTravaux, ReponseScriptee::json("[]"));
        f.ouvrir(false);
        if (!recherche.isEmpty()) {
            const qsizetype avant = f.requetes(cheminTravaux).size();
            QTest::keyClicks(f.ecran->champRecherche(), recherche);
            const RequeteRecue requete = f.attendreRequete(cheminTravaux, avant);
            // La façade laisse de côté une recherche faite d'espaces.
            QCOMPARE(requete.parametre(QStringLiteral("recherche")), recherche.trimmed());
        }
        QVERIFY(attendreQue([&] { return !f.vide().isEmpty(); }));
        QCOMPARE(f.vide(), texte);
    }

    // Arriving from the board, rechercher() must switch to the list and put the cursor in the
    // field. Since neither filter nor search changes, the counter stays as it was and the list's
    // first request has no query string. The focus is waited for, as it may come later than the
    // call.
    void rechercherDepuisLAccueil()
    {
        Fenetre f;
        f.ouvrir(true);
        const int compteur = f.ecran->compteur();
        f.ecran->rechercher();
        QVERIFY(!f.ecran->parEtape());
        QCOMPARE(f.ecran->compteur(), compteur);
        QVERIFY(attendreQue([&] { return f.ecran->champRecherche()->hasFocus(); }));
        QCOMPARE(f.attendreRequete(cheminTravaux, 0).requete, QByteArray());
    }

    // Changes mode and filter in one call, and the counter must go up by one only. By contrast, a
    // mere change of mode, as in filtreGardeDUnModeALAutre, does not move it.
    void afficherParEtapeDepuisLAccueil()
    {
        Fenetre f;
        f.ouvrir(false);
        const int compteur = f.ecran->compteur();
        f.ecran->afficherParEtape(QStringLiteral("urgents"));
        QVERIFY(f.ecran->parEtape());
        QCOMPARE(f.ecran->filtre(), QStringLiteral("urgents"));
        QCOMPARE(f.ecran->compteur(), compteur + 1);
        QCOMPARE(f.attendreRequete(cheminProduction, 0).parametre(QStringLiteral("filtre")), QStringLiteral("urgents"));
    }

    // The shared refresh signal raises the counter from 0 to 1, which gives the loader a new key
    // and so a new request. The board's own refresh button works differently: it reloads under the
    // same key, as tableauLargeOuEmpile checks.
    void actualisationRecharge()
    {
        Fenetre f;
        f.ouvrir(false);
        const qsizetype avant = f.requetes(cheminTravaux).size();
        actualisation()->declencher();
        QCOMPARE(f.ecran->compteur(), 1);
        QVERIFY(f.attendreRequete(cheminTravaux, avant).chemin == cheminTravaux);
    }

    // Machines only add tabs, so their failure must stay silent: the five fixed tabs remain, no
    // message bar appears and the list is shown as usual.
    void machinesEnEchecSansOnglet()
    {
        Fenetre f;
        f.e.serveur.route("GET", cheminMachines, ReponseScriptee::json(R"({"detail": "non"})", 500));
        f.ouvrir(false);
        QVERIFY(attendreQue([&] { return f.requetes(cheminMachines).size() == 1; }));
        // The request is logged before its error answer reaches the screen. This short pause lets
        // the answer be handled; without it, the checks below could run too early to see a message
        // bar.
        QTest::qWait(50);
        QCOMPARE(f.libellesOnglets(), (QStringList{"tous", "urgents", "avec pose", "mes travaux", "clôturés aussi"}));
        QVERIFY(BarreMessage::de(f.ecran) == nullptr);
        QVERIFY(f.liste());
    }

    void toucherUneCarteOuvreLaFiche()
    {
        Fenetre f;
        f.e.serveur.route("GET", cheminTravaux, ReponseScriptee::json(json(QJsonArray{carte(42)})));
        f.ouvrir(false);
        ListeTravaux *liste = f.liste();
        QVERIFY(liste);
        QCOMPARE(liste->modele()->rowCount(), 1);
        // In viewport coordinates, as the simulated clicks require. At this width of 1200 the
        // margin is 150, so a point 20 to the left of the card is still inside the list but
        // outside the card.
        const QRect carte = liste->placeCarte(0);
        // Dans la marge, à côté de la carte : rien ne s'ouvre.
        QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, QPoint(carte.left() - 20, carte.center().y()));
        QTest::qWait(20);
        // pages() leaves out the root screen, so zero means that nothing has been opened above the
        // list.
        QCOMPARE(f.navigateur->pages().size(), 0);
        QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, carte.center());
        QVERIFY(attendreQue([&] { return f.navigateur->pages().size() == 1; }));
        QVERIFY(attendreQue([&] { return !f.requetes(QStringLiteral("/api/v1/travaux/42/")).isEmpty(); }));
    }

    // Cards take at most 900 in width and are centred, with a margin of at least 16. At 1200 that
    // gives (1200 − 900) / 2 = 150; at 932 the same sum gives exactly 16; at 600 the minimum
    // applies. The space at the end is 96, or 32 in desktop mode.
    void margesDeLaListe_data()
    {
        QTest::addColumn<int>("largeur");
        QTest::addColumn<bool>("bureau");
        QTest::addColumn<int>("marge");
        QTest::addColumn<int>("fin");
        QTest::newRow("large") << 1200 << false << 150 << 96;
        QTest::newRow("932 de large") << 932 << false << 16 << 96;
        QTest::newRow("étroite") << 600 << false << 16 << 96;
        // Au bureau, la barre latérale prend 232 : 1400 − 232 = 1168, marge (1168 − 900) / 2.
        QTest::newRow("bureau") << 1400 << true << 134 << 32;
    }

    void modeleSousLeTesteur_data()
    {
        QTest::addColumn<int>("nombre");
        QTest::newRow("vide") << 0;
        QTest::newRow("une carte") << 1;
        QTest::newRow("trois cartes") << 3;
    }

    // The tester checks the general rules of Qt models as soon as it is built, and its QtTest mode
    // turns a breach into a test failure. The lines that follow check what is particular to this
    // model: the title as displayed text, the id under Qt::UserRole and a non-empty accessible
    // text.
    void modeleSousLeTesteur()
    {
        QFETCH(int, nombre);
        QList<TravailCarte> travaux;
        for (int i = 1; i <= nombre; ++i)
            travaux.append(TravailCarte::json(carte(i, {{QStringLiteral("titre"), QStringLiteral("Vitrine %1").arg(i)}})));
        ModeleTravaux modele(travaux);
        QAbstractItemModelTester testeur(&modele, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(modele.rowCount(), nombre);
        // Une liste plate : aucun enfant sous une ligne.
        if (nombre > 0) {
            QCOMPARE(modele.rowCount(modele.index(0, 0)), 0);
            QCOMPARE(modele.data(modele.index(nombre - 1, 0)).toString(), QStringLiteral("Vitrine %1").arg(nombre));
            QCOMPARE(modele.data(modele.index(nombre - 1, 0), Qt::UserRole).toLongLong(), qint64(nombre));
            QVERIFY(!modele.data(modele.index(0, 0), Qt::AccessibleTextRole).toString().isEmpty());
        }
        // One past the last row: index() gives an invalid index there, and data() must answer with
        // an invalid value. With no card at all, this is row 0.
        QVERIFY(!modele.data(modele.index(nombre, 0)).isValid());
    }

    void modeleDeLaListeMontreeSousLeTesteur()
    {
        Fenetre f;
        f.ouvrir(false);
        ListeTravaux *liste = f.liste();
        QVERIFY(liste);
        // Declared after the window, so it is destroyed before the model it watches. It stays
        // attached during the wait below and checks the signals the model sends while the cards
        // are being measured.
        QAbstractItemModelTester testeur(liste->modele(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(liste->modele()->rowCount() > 0);
        // La mesure des cartes, par lots, ne touche pas au modèle au-delà de ce que le testeur admet.
        QVERIFY(attendreQue([liste] { return liste->toutMesure(); }));
    }

    void margesDeLaListe()
    {
        QFETCH(int, largeur);
        QFETCH(bool, bureau);
        QFETCH(int, marge);
        QFETCH(int, fin);
        Fenetre f;
        f.ouvrir(false, largeur, 800, bureau);
        ListeTravaux *liste = f.liste();
        QVERIFY(liste);
        QCOMPARE(liste->marge(), marge);
        QCOMPARE(liste->espaceFinal(), fin);
        QCOMPARE(liste->cadreCarte(0).left(), marge);
        // Deux cartes à 12 l'une de l'autre.
        const QRect premiere = liste->visualRect(liste->model()->index(0, 0));
        const QRect seconde = liste->visualRect(liste->model()->index(1, 0));
        // The first row includes a space of 16 above its card, which has to be added before the
        // card's height. If that row starts at 0 and the card is 100 high, the second row starts
        // at 16 + 100 + 12 = 128.
        QCOMPARE(seconde.top() - (premiere.top() + 16 + liste->cadreCarte(0).height()), ListeTravaux::ecart);
    }

    // --- tableau --------------------------------------------------------------

    void compteEtLigne_data()
    {
        QTest::addColumn<QList<ColonneProduction>>("colonnes");
        QTest::addColumn<QString>("filtre");
        QTest::addColumn<bool>("large");
        QTest::addColumn<int>("montrees");
        QTest::addColumn<QString>("ligne");
        const QString suite = QStringLiteral(" · faites défiler vers la droite pour voir toutes les étapes");
        // Lets each row of data be written as name and number of cards. The names go through
        // fromUtf8 because of accents: "À facturer" must arrive intact, being the column left out
        // of the count.
        const auto colonnes = [](std::initializer_list<std::pair<const char *, int>> l) {
            QList<ColonneProduction> liste;
            for (const auto &[nom, n] : l)
                liste.append(colonneDe(QString::fromUtf8(nom), n));
            return liste;
        };
        QTest::newRow("à facturer non compté, colonne vide montrée")
            << colonnes({{"Impression", 2}, {"À facturer", 3}, {"Finition", 0}}) << "tous" << true << 3
            << "2 travaux en cours";
        // With the filter "tous", empty columns stay on the board and a count of zero becomes a
        // sentence. It is the count that decides, not the cards: four cards in "À facturer" alone
        // give the same sentence in the next row.
        QTest::newRow("tout est vide") << colonnes({{"Impression", 0}, {"Finition", 0}}) << "tous" << true << 2
                                       << "Aucun travail en cours.";
        QTest::newRow("rien à compter hors facturation")
            << colonnes({{"Impression", 0}, {"À facturer", 4}}) << "tous" << false << 2 << "Aucun travail en cours.";
        // Under another filter, empty columns disappear, here both of them, and zero is written as
        // a number, in the singular.
        QTest::newRow("filtre sans résultat") << colonnes({{"Impression", 0}, {"Finition", 0}}) << "urgents" << true << 0
                                              << "0 travail en cours";
        QTest::newRow("filtre, un travail") << colonnes({{"Impression", 1}, {"Finition", 0}}) << "pose" << true << 1
                                            << "1 travail en cours";
        QTest::newRow("quatre colonnes, pas d'indication")
            << colonnes({{"A", 1}, {"B", 1}, {"C", 0}, {"D", 0}}) << "tous" << true << 4 << "2 travaux en cours";
        // The advice to scroll needs both the wide layout and more than four columns. This row and
        // the one before it, with four, mark the limit; the next two each remove one condition,
        // the first by stacking the columns, the second by a filter that leaves two of the five.
        QTest::newRow("cinq colonnes au large")
            << colonnes({{"A", 1}, {"B", 1}, {"C", 0}, {"D", 0}, {"E", 0}}) << "tous" << true << 5
            << QStringLiteral("2 travaux en cours") + suite;
        QTest::newRow("cinq colonnes empilées")
            << colonnes({{"A", 1}, {"B", 1}, {"C", 0}, {"D", 0}, {"E", 0}}) << "tous" << false << 5
            << "2 travaux en cours";
        QTest::newRow("cinq colonnes dont deux montrées")
            << colonnes({{"A", 1}, {"B", 1}, {"C", 0}, {"D", 0}, {"E", 0}}) << "latex" << true << 2
            << "2 travaux en cours";
    }

    void compteEtLigne()
    {
        QFETCH(QList<ColonneProduction>, colonnes);
        QFETCH(QString, filtre);
        QFETCH(bool, large);
        QFETCH(int, montrees);
        QFETCH(QString, ligne);
        const QList<ColonneProduction> vues = TableauProduction::montrees(colonnes, filtre);
        QCOMPARE(vues.size(), montrees);
        // The count is taken from all the columns, whereas the advice depends on the number of
        // those shown, hence the two different lists passed here.
        QCOMPARE(TableauProduction::texteLigne(TableauProduction::compte(colonnes), filtre, vues.size(), large), ligne);
    }

    void tableauLargeOuEmpile()
    {
        Fenetre f;
        QJsonArray colonnes;
        // The ids are spaced by ten, 1, 11, 21 and so on up to 51, so that they differ from column
        // to column. There are six cards in all, but the line expects 5, the one in "À facturer"
        // not being counted.
        for (const char *nom : {"Demande", "Devis", "BAT", "Impression", "Finition", "À facturer"})
            colonnes.append(colonne(QString::fromUtf8(nom), cartes(1, int(colonnes.size()) * 10 + 1)));
        f.e.serveur.route("GET", cheminProduction, ReponseScriptee::json(json(colonnes)));
        f.ouvrir(true, 1200);
        TableauProduction *tableau = f.tableau();
        QVERIFY(tableau);
        QVERIFY(attendreQue([&] { return tableau->large(); }));
        QCOMPARE(tableau->colonnes().size(), 6);
        for (QWidget *c : tableau->colonnes())
            QCOMPARE(c->width(), TableauProduction::largeurColonne);
        QCOMPARE(tableau->rangee()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(tableau->ligne()->text(),
                 QStringLiteral("5 travaux en cours · faites défiler vers la droite pour voir toutes les étapes"));
        // Pas d'actualisation sur place au large.
        QVERIFY(!f.ecran->boutonActualiser()->isVisible());

        // The same board rearranges itself when the window narrows, without being reloaded. The
        // scrolling row must then be gone, rangee() giving null, and the columns spread over the
        // width available instead of keeping largeurColonne.
        f.cadre.resize(800, 800);
        QVERIFY(attendreQue([&] { return !tableau->large(); }));
        QVERIFY(!tableau->rangee());
        QCOMPARE(tableau->ligne()->text(), QStringLiteral("5 travaux en cours"));
        QVERIFY(attendreQue([&] { return tableau->colonnes().constFirst()->width() > 700; }));
        QVERIFY(f.ecran->boutonActualiser()->isVisible());

        // L'actualisation sur place recharge sans changer de clé.
        const QString cle = f.ecran->cleChargeur();
        const qsizetype avant = f.requetes(cheminProduction).size();
        QTest::mouseClick(f.ecran->boutonActualiser(), Qt::LeftButton);
        // Exactly one more request, with the key unchanged: that is what sets this button apart
        // from the shared refresh, which raises the counter.
        QVERIFY(attendreQue([&] { return f.requetes(cheminProduction).size() == avant + 1; }));
        QCOMPARE(f.ecran->cleChargeur(), cle);
    }

    // Relies on the board scripted by the constructor: "Impression" with two cards, then
    // "Finition" with none. Stacked, the empty column has a different background from the full
    // one; in the wide layout both have the same.
    void colonnesTernesEnEtroit()
    {
        Fenetre f;
        f.ouvrir(true, 800);
        TableauProduction *tableau = f.tableau();
        QVERIFY(attendreQue([&] { return tableau && tableau->colonnes().size() == 2; }));
        // L'en-tête de colonne est annoncé comme un titre, avec son nombre de travaux.
        QWidget *enTete = tableau->colonnes().at(0)->findChild<QWidget *>(QStringLiteral("enTeteColonne"));
        QVERIFY(enTete);
        QAccessibleInterface *annonce = QAccessible::queryAccessibleInterface(enTete);
        QVERIFY(annonce);
        QCOMPARE(annonce->role(), QAccessible::Heading);
        QCOMPARE(annonce->text(QAccessible::Name), QStringLiteral("Impression, ATELIER, 2"));

        // Samples a single pixel of the rendered column, 3 from the top and 3 from the right edge,
        // so as to read the background rather than a text. Anything drawn in that corner would
        // upset the comparison.
        const auto fond = [](QWidget *c) { return QColor(c->grab().toImage().pixel(c->width() - 3, 3)); };
        QCOMPARE(fond(tableau->colonnes().at(0)), couleurs::fondClair);
        QVERIFY(fond(tableau->colonnes().at(1)) != couleurs::fondClair);

        f.cadre.resize(1200, 800);
        QVERIFY(attendreQue([&] { return tableau->large(); }));
        QCOMPARE(fond(tableau->colonnes().at(1)), couleurs::fondClair);
    }

    // Au large, dans les colonnes de 248 : une carte a toute la hauteur de son contenu (titre
    // sur plusieurs lignes, marques repliées), un nom d'étape long passe à la ligne entre deux
    // mots, et les premières cartes de toutes les colonnes commencent à la même hauteur.
    void cartesEtEnTetesAuLarge()
    {
        Fenetre f;
        // Gathers what makes a card grow: a title too long for one line, and enough marks
        // (urgency, installation, four machines) to need several rows in a narrow column.
        QJsonObject longue = carte(2, {{QStringLiteral("titre"), QStringLiteral("Habillage complet de la vitrine et des portes de l'agence centrale")},
                                       {QStringLiteral("priorite"), 2},
                                       {QStringLiteral("pose_requise"), true},
                                       {QStringLiteral("machines"), QJsonArray{QStringLiteral("Latex"), QStringLiteral("Mimaki UV"),
                                                                               QStringLiteral("Découpe"), QStringLiteral("Plotter")}}});
        QJsonObject lancement = colonne(QStringLiteral("Approbation du lancement"), QJsonArray{carte(1)});
        lancement.insert(QStringLiteral("role"), QStringLiteral("DIRECTION"));
        QJsonObject bat = colonne(QStringLiteral("Préparation du BAT"), QJsonArray{longue, carte(3)});
        bat.insert(QStringLiteral("role"), QStringLiteral("INFOGRAPHIE"));
        f.e.serveur.route("GET", cheminProduction,
                          ReponseScriptee::json(json(QJsonArray{lancement, bat, colonne(QStringLiteral("Pose"), cartes(1, 4))})));
        f.ouvrir(true, 1200, 900);
        TableauProduction *tableau = f.tableau();
        QVERIFY(attendreQue([&] { return tableau && tableau->large() && tableau->colonnes().size() == 3; }));
        // Wrapped texts change the height of their parents, which may take several passes of the
        // layout; the geometry is read only after this pause.
        QTest::qWait(50);

        const QList<CarteEtape *> toutes = tableau->findChildren<CarteEtape *>();
        QCOMPARE(toutes.size(), 4);
        for (CarteEtape *c : toutes) {
            QVERIFY(c->width() > 150);
            // heightForWidth gives the height the content needs at the width actually received. A
            // smaller card would be cutting off its content.
            QVERIFY2(c->height() >= c->heightForWidth(c->width()), qPrintable(c->travail().titre));
            // Chaque texte et chaque marque tiennent entiers dans la carte.
            for (QWidget *enfant : c->findChildren<QWidget *>()) {
                if (!enfant->isVisibleTo(c))
                    continue;
                // The child may be nested several levels down, so its corner is brought back to
                // the card's coordinates before checking that it lies within.
                const QRect dans(enfant->mapTo(c, QPoint(0, 0)), enfant->size());
                QVERIFY2(c->rect().contains(dans), qPrintable(c->travail().titre));
                if (enfant->hasHeightForWidth())
                    QVERIFY(enfant->height() >= enfant->heightForWidth(enfant->width()));
            }
        }

        QList<int> hauts;
        for (QWidget *colonneVue : tableau->colonnes()) {
            auto *nom = colonneVue->findChild<QLabel *>(QStringLiteral("nomColonne"));
            QVERIFY(nom);
            QVERIFY(nom->wordWrap());
            QVERIFY(nom->height() >= nom->heightForWidth(nom->width()));
            // Heights are all measured from the board, because positions relative to each column
            // could not be compared. The column names wrap differently, so equal values mean that
            // the headers have been aligned.
            hauts.append(colonneVue->findChild<CarteEtape *>()->mapTo(tableau, QPoint(0, 0)).y());
        }
        QCOMPARE(hauts.at(1), hauts.at(0));
        QCOMPARE(hauts.at(2), hauts.at(0));
        // Le nom long tient sur deux lignes au moins, et le nombre reste à sa droite.
        auto *nomLong = tableau->colonnes().at(0)->findChild<QLabel *>(QStringLiteral("nomColonne"));
        // One and a half times the height of a line separates one line from two: for a line of 16
        // the threshold is 24, which a single line does not reach and two lines, 32, exceed.
        QVERIFY(nomLong->height() > QFontMetrics(nomLong->font()).height() * 3 / 2);
    }

    // One notch must go to the column under the pointer if it can still scroll that way, and
    // otherwise push the whole board sideways. The thirty cards make the second column overflow,
    // and the six empty columns make the board wider than the window; both conditions are checked
    // before the wheel is used.
    void moletteSurLeTableau()
    {
        Fenetre f;
        QJsonArray colonnes{colonne(QStringLiteral("Courte"), cartes(1)), colonne(QStringLiteral("Longue"), cartes(30, 100))};
        for (int i = 0; i < 6; ++i)
            colonnes.append(colonne(QStringLiteral("Vide %1").arg(i), QJsonArray{}));
        f.e.serveur.route("GET", cheminProduction, ReponseScriptee::json(json(colonnes)));
        f.ouvrir(true, 1000, 700);
        TableauProduction *tableau = f.tableau();
        QVERIFY(attendreQue([&] { return tableau && tableau->large() && tableau->rangee()->horizontalScrollBar()->maximum() > 0; }));
        QScrollBar *rangee = tableau->rangee()->horizontalScrollBar();
        QWidget *courte = tableau->colonnes().at(0);
        QWidget *longue = tableau->colonnes().at(1);
        QScrollBar *defilementLongue = longue->findChild<QScrollArea *>()->verticalScrollBar();
        QVERIFY(defilementLongue->maximum() > 0);

        // Sur une colonne qui ne défile pas : le tableau glisse de côté.
        const QPoint surCourte = courte->mapTo(&f.cadre, QPoint(courte->width() / 2, 80));
        molette(&f.cadre, surCourte, QPoint(0, -120));
        QCOMPARE(rangee->value(), 120);
        // The point is worked out again, because the board has just slid by 120 and the column
        // with it; the former point would fall on something else.
        molette(&f.cadre, courte->mapTo(&f.cadre, QPoint(courte->width() / 2, 80)), QPoint(0, 120));
        QCOMPARE(rangee->value(), 0);
        // Jamais avant le début.
        molette(&f.cadre, courte->mapTo(&f.cadre, QPoint(courte->width() / 2, 80)), QPoint(0, 240));
        QCOMPARE(rangee->value(), 0);

        // Sur une colonne qui peut défiler : c'est elle qui défile.
        molette(&f.cadre, longue->mapTo(&f.cadre, QPoint(longue->width() / 2, 120)), QPoint(0, -120));
        QVERIFY(defilementLongue->value() > 0);
        QCOMPARE(rangee->value(), 0);

        // Une fois la colonne au bout, le tableau reprend la main.
        defilementLongue->setValue(defilementLongue->maximum());
        // With its bar at the maximum, the column has nothing left to scroll in this direction,
        // and the notch has to reach the board: from 0 it goes to 120.
        molette(&f.cadre, longue->mapTo(&f.cadre, QPoint(longue->width() / 2, 120)), QPoint(0, -120));
        QCOMPARE(rangee->value(), 120);

        // La position reste d'un rechargement à l'autre.
        const QPointer<TableauProduction> ancien = tableau;
        const qsizetype avant = f.requetes(cheminProduction).size();
        actualisation()->declencher();
        f.attendreRequete(cheminProduction, avant);
        // ancien becomes null when the old board is destroyed. Waiting for that ensures that the
        // position read next comes from the new board and not from the one that already stood at
        // 120.
        QVERIFY(attendreQue([&] { return !ancien && f.tableau() && f.tableau()->rangee(); }));
        QVERIFY(attendreQue([&] { return f.tableau()->rangee()->horizontalScrollBar()->value() == 120; }));
    }

    // --- carte compacte ---------------------------------------------------------

    void carteEtape_data()
    {
        // The first line holds the reference, then two spaces, the lateness and the day and month,
        // joined by a dot when both are there. At step 12 the date is left out even though it is
        // provided. Marks come in a fixed order: pause, machines, installation.
        QTest::addColumn<QJsonObject>("travail");
        QTest::addColumn<QString>("premiere");
        QTest::addColumn<QStringList>("marques");
        const QString date = QStringLiteral("2025-03-14T10:00:00+01:00");
        QTest::newRow("en retard et urgent")
            << carte(1, {{"en_retard", true}, {"priorite", 2}, {"date_livraison", date}}) << "T-1  ● en retard · 14/03"
            << QStringList{"urgent"};
        QTest::newRow("à l'heure") << carte(2, {{"date_livraison", date}}) << "T-2  14/03" << QStringList{};
        QTest::newRow("en retard sans date") << carte(3, {{"en_retard", true}}) << "T-3  ● en retard" << QStringList{};
        QTest::newRow("étape 12") << carte(4, {{"numero_etape", 12}, {"priorite", 3}, {"date_livraison", date}}) << "T-4"
                                  << QStringList{};
        QTest::newRow("pause, machines, pose")
            << carte(5, {{"pause", QJsonObject{{"debut", date}, {"etape", "impression"}}},
                         {"machines", QJsonArray{"Latex", "UV"}},
                         {"pose_requise", true}})
            << "T-5" << QStringList{"en pause", "Latex", "UV", "pose"};
    }

    void carteEtape()
    {
        QFETCH(QJsonObject, travail);
        QFETCH(QString, premiere);
        QFETCH(QStringList, marques);
        int touches = 0;
        // The card is built alone, without window or server, and its callback only counts. The
        // click below is handled before mouseClick returns, so the total can be compared straight
        // away and must be exactly one.
        CarteEtape carte(TravailCarte::json(travail), [&] { ++touches; });
        QCOMPARE(carte.premiereLigne(), premiere);
        QCOMPARE(carte.textesMarques(), marques);
        // The card's height depends on its width, because its texts wrap; it is therefore asked
        // for at the width being set.
        carte.resize(224, carte.heightForWidth(224));
        carte.show();
        QVERIFY(QTest::qWaitForWindowExposed(&carte));
        QTest::mouseClick(&carte, Qt::LeftButton, {}, QPoint(100, 10));
        QCOMPARE(touches, 1);
    }

    // The initials label exists only if the work has a person in charge, and the full name is then
    // in its tooltip. Without one there must be no label at all, not an empty one.
    void initialesDuResponsable()
    {
        const QJsonObject avec = carte(1, {{"responsable", QJsonObject{{"id", 3}, {"nom", "Karim Jaziri"}, {"initiales", "KJ"}}}});
        CarteEtape avecResponsable(TravailCarte::json(avec), {});
        auto *initiales = avecResponsable.findChild<QLabel *>(QStringLiteral("initiales"));
        QVERIFY(initiales);
        QCOMPARE(initiales->text(), QStringLiteral("KJ"));
        QCOMPARE(initiales->toolTip(), QStringLiteral("Karim Jaziri"));
        CarteEtape sans(TravailCarte::json(carte(2)), {});
        QVERIFY(!sans.findChild<QLabel *>(QStringLiteral("initiales")));
    }

    // Hors de l'accueil, la cloche ne fait rien.
    void clocheHorsDeLAccueil()
    {
        // The list is the navigator's root here, with no home screen beneath it. The click must
        // leave the stack empty, the root not being counted in pages().
        Fenetre f;
        f.ouvrir(false);
        QTest::mouseClick(f.ecran->cloche(), Qt::LeftButton);
        QCOMPARE(f.navigateur->pages().size(), 0);
    }
};

// Provides main() with a QApplication, which these widgets need. The .moc file included after it
// holds the code generated for the Q_OBJECT class, which has to be included here because that
// class is declared in a .cpp and not in a header.
QTEST_MAIN(TestTravaux)
#include "tst_travaux.moc"
