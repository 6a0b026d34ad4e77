// L'écran d'impression contre le serveur de test : l'envoi différé des comptes (un envoi pour
// plusieurs frappes, le compte en attente envoyé à la fermeture et avant le marquage, l'arrêt
// quand il échoue), le marquage imprimé ou reçu avec consommation et gâche, l'annulation, les
// textes des cartes et les candidats du changement de matière.

#include "ecrans/impression.h"
#include "ecrans/impression_p.h"

#include "outils/calculs.h"
#include "push.h"
#include "widgets/chrome.h"
#include "widgets/pause.h"

#include "support/fenetre_essai.h"
#include "support/reponses_en_route.h"

#include <QCheckBox>
#include <QDialog>
#include <QMenu>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace std::chrono_literals;
using namespace test;
using impression::ElementAImprimer;
using impression::ElementImprime;
using impression::Pas;

namespace {

// The same identifier is written out in cheminTravail, in the "/travaux/61/" suffix of
// annulerImpression and, through enImpression, in the JSON served, so these must change together
// or the screen asks for a path that has no route.
const qint64 idTravail = 61;
const QString cheminTravail = QStringLiteral("/api/v1/travaux/61/");

// Builds an element that is ready to print: five copies wanted, none printed, 3.2 ml of Vinyle 137
// needed. Tests pass only what differs in plus.
QJsonObject element(qint64 id, const QJsonObject &plus = {})
{
    QJsonObject e{{QStringLiteral("id"), id},
                  {QStringLiteral("designation"), QStringLiteral("Vitrophanie %1").arg(id)},
                  {QStringLiteral("largeur_cm"), 120},
                  {QStringLiteral("hauteur_cm"), 80},
                  {QStringLiteral("quantite"), 5},
                  {QStringLiteral("exemplaires_imprimes"), 0},
                  {QStringLiteral("besoin_matiere"), 3.2},
                  {QStringLiteral("machine"), 2},
                  {QStringLiteral("machine_detail"), QJsonObject{{QStringLiteral("id"), 2}, {QStringLiteral("nom_court"), QStringLiteral("Mimaki")}}},
                  {QStringLiteral("matiere_detail"), QJsonObject{{QStringLiteral("id"), 9},
                                                                 {QStringLiteral("designation"), QStringLiteral("Vinyle 137")},
                                                                 {QStringLiteral("unite"), QStringLiteral("ml")},
                                                                 {QStringLiteral("stock"), 4}}}};
    // A key in plus replaces the whole top-level value, without merging nested objects. A test
    // that overrides matiere_detail must therefore repeat its id, designation, unite and stock, as
    // changementDeMatiere does.
    for (auto it = plus.begin(); it != plus.end(); ++it)
        e.insert(it.key(), it.value());
    return e;
}

QJsonObject enImpression(const QJsonArray &elements)
{
    return travailJson(idTravail, {{QStringLiteral("statut"), QStringLiteral("impression")},
                                   {QStringLiteral("statut_libelle"), QStringLiteral("Impression en cours")},
                                   {QStringLiteral("elements"), elements}});
}

// Bench shared by the screen tests: a scripted server, a window and the print screen opened in it.
// The route lambda and the page factory capture this, so an Essai has to stay where it was built,
// neither copied nor moved.
struct Essai {
    Banc banc;
    std::unique_ptr<Fenetre> fenetre;
    // A QPointer goes back to null when the screen is destroyed. compteEnAttenteEnvoyeALaFermeture
    // waits for exactly that, and a raw pointer would dangle instead.
    QPointer<EcranImpression> ecran;
    // What the server currently answers for the job. Assigning a new value changes the next GET
    // but leaves the screen untouched until it reads again, which is how tests simulate a change
    // on the server side.
    QJsonObject travail;

    // Connects the user with the given droits, sets the route, then opens the screen, in that
    // order because the screen reads the job once it is there. It returns when the job is shown,
    // so a test can look up its cards straight away.
    explicit Essai(const QJsonObject &t, const QJsonArray &droits = {QStringLiteral("imprimer")}) : travail(t)
    {
        banc.connecte(utilisateur(7, {{QStringLiteral("droits"), droits}}));
        // The handler serialises travail at each request rather than once here, otherwise
        // reassigning the member would have no effect on a later reading.
        banc.serveur.route("GET", cheminTravail, [this](const RequeteRecue &) {
            return ReponseScriptee::json(texteJson(travail));
        });
        fenetre = std::make_unique<Fenetre>();
        // The factory both records the new screen in ecran and hands it to the navigator; the
        // widget belongs to the parent it receives, so Essai never deletes it directly.
        fenetre->navigateur->pousser(PageOrvane{[this](QWidget *parent) -> QWidget * {
            return ecran = new EcranImpression(banc.services(), idTravail, parent);
        }});
        QVERIFY(attendreQue([this] { return ecran && ecran->travailMontre().has_value(); }));
    }

    // The window goes first, while the server is still alive, because a screen that closes with a
    // waiting count still sends it. The replies in progress are then let through before banc is
    // destroyed.
    ~Essai()
    {
        fenetre.reset();
        laisserArriverLesReponses(banc);
    }

    // Le serveur répond à une route d'élément par l'élément tel quel.
    void repondre(const QByteArray &methode, const QString &chemin, int statut = 200)
    {
        // The 200 body is element(1) whatever the path, even for a route on element 2 or 3, so
        // tests should check requests and messages rather than data from this reply. Any other
        // status gives a JSON detail, the text that compteRefuseArreteLeMarquage expects on
        // screen.
        banc.serveur.route(methode, QStringLiteral("/api/v1") + chemin, [statut](const RequeteRecue &) {
            return statut == 200 ? ReponseScriptee::json(texteJson(element(1)))
                                 : ReponseScriptee::json(R"({"detail":"Refusé par le serveur."})", statut);
        });
    }

    // Matches on the end of the path, so "/imprime/" gathers the requests of all elements
    // together. The result is a copy taken at the time of the call: conditions that wait must call
    // it again at each pass.
    QList<RequeteRecue> requetes(const QByteArray &methode, const QString &fin) const
    {
        QList<RequeteRecue> liste;
        for (const RequeteRecue &r : banc.serveur.requetes())
            if (r.methode == methode && r.chemin.endsWith(fin))
                liste.append(r);
        return liste;
    }

    // Searches the widget tree at each call, because cards come and go with readings. Only
    // elements still to print have an ElementAImprimer; printed ones are shown by ElementImprime,
    // so carte() gives null for them.
    QList<ElementAImprimer *> cartes() const { return ecran->findChildren<ElementAImprimer *>(); }
    ElementAImprimer *carte(qint64 id) const
    {
        for (ElementAImprimer *c : cartes())
            if (c->element() == id)
                return c;
        return nullptr;
    }
};

} // namespace

class TestImpression : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The agreement follows the number printed, not the total: 1 of 3 stays singular, 2 of 3 takes
    // the plural on both words, and 0 is singular as French requires.
    void textes_data()
    {
        QTest::addColumn<int>("imprimes");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("aucun élément") << 0 << 0 << QStringLiteral("Café Zitouna · 0 élément sur 0 imprimé");
        QTest::newRow("un sur trois") << 1 << 3 << QStringLiteral("Café Zitouna · 1 élément sur 3 imprimé");
        QTest::newRow("deux sur trois") << 2 << 3 << QStringLiteral("Café Zitouna · 2 éléments sur 3 imprimés");
    }

    void textes()
    {
        QFETCH(int, imprimes);
        QFETCH(int, total);
        QFETCH(QString, attendu);
        QJsonArray elements;
        // The first imprimes elements receive a print date and the others none: with 2 of 3, ids 1
        // and 2 are dated and id 3 is not. The date alone marks an element as printed here, since
        // exemplaires_imprimes stays at 0 for all.
        for (int i = 0; i < total; ++i)
            elements.append(element(i + 1, i < imprimes ? QJsonObject{{QStringLiteral("imprime_le"), QStringLiteral("2026-03-02T08:00:00Z")}}
                                                        : QJsonObject{}));
        QCOMPARE(EcranImpression::ligneAvancement(travail(idTravail, {{QStringLiteral("elements"), elements}})), attendu);
    }

    void reglesSimples()
    {
        // The proposed consumption is the need raised to the next half unit: 3.2 gives 3.5, while
        // 3.5 is already on a half and must not climb to 4. An unknown need gives 0.
        QCOMPARE(EcranImpression::consommationParDefaut(3.2), 3.5);
        QCOMPARE(EcranImpression::consommationParDefaut(3.5), 3.5);
        QCOMPARE(EcranImpression::consommationParDefaut(std::nullopt), 0.0);
        // A step never goes below zero: 0.3 - 0.5 would be -0.2 and is held at 0.
        QCOMPARE(Pas::pas(0.3, -0.5), 0.0);
        // The result is rounded to one decimal: 2.26 + 0.5 = 2.76 becomes 2.8.
        QCOMPARE(Pas::pas(2.26, 0.5), 2.8);
        // A need marked as not sufficient. Its article designation is what the start instruction
        // has to quote when stock is short.
        const QJsonObject court{{QStringLiteral("article"), QJsonObject{{QStringLiteral("id"), 9}, {QStringLiteral("designation"), QStringLiteral("Vinyle 137")}}},
                                {QStringLiteral("quantite"), 12},
                                {QStringLiteral("suffisant"), false}};
        QCOMPARE(EcranImpression::consigneDemarrage(travail(idTravail)),
                 QStringLiteral("Le brief est approuvé. Vérifiez la matière puis lancez l’impression."));
        QCOMPARE(EcranImpression::consigneDemarrage(travail(idTravail, {{QStringLiteral("besoins_matiere"), QJsonArray{court}}})),
                 QStringLiteral("Le brief est approuvé, mais le stock est juste : Vinyle 137. Au démarrage, les éléments "
                                "concernés passent sur une laize disponible s’il y en a une."));
        // One finish is listed as subcontracted and the other has a code with no label. The first
        // must carry the mention "(sous-traitée)", the second must appear under its raw code
        // rather than vanish from the line.
        const modeles::ElementTravail e = modeles::ElementTravail::json(element(1, {
            {QStringLiteral("finitions"), QJsonArray{QStringLiteral("oeillets"), QStringLiteral("code_inconnu")}},
            {QStringLiteral("finitions_sous_traitees"), QJsonArray{QStringLiteral("oeillets")}}}));
        QVERIFY(impression::detailAImprimer(e, QStringLiteral("Lac 2")).startsWith(QStringLiteral("Lac 2 · ")));
        QVERIFY(impression::detailAImprimer(e, std::nullopt).contains(QStringLiteral("(sous-traitée) + code_inconnu")));
        modeles::ElementTravail imprime = e;
        // Printed details show the real consumption. Waste of 0 is left out so the line ends at "3
        // ml", and 0.5 adds a second amount written with a decimal comma.
        imprime.consommation = 3;
        imprime.gache = 0;
        QVERIFY(impression::detailImprime(imprime, std::nullopt).endsWith(QStringLiteral("Vinyle 137 · 3 ml")));
        imprime.gache = 0.5;
        QVERIFY(impression::detailImprime(imprime, std::nullopt).endsWith(QStringLiteral("3 ml + 0,5 ml de gâche")));
    }

    // Trois frappes rapprochées : un seul envoi, avec la dernière valeur.
    void unEnvoiPourPlusieursFrappes()
    {
        Essai essai(enImpression({element(1)}));
        essai.repondre("POST", QStringLiteral("/elements/1/exemplaires/"));
        // The delay must outlast the three clicks and the checks that follow, which require that
        // nothing has been sent yet. A much shorter value could let the timer fire between two
        // clicks and make the test unstable.
        essai.ecran->definirDelaiCompteur(1500ms);
        ElementAImprimer *carte = essai.carte(1);
        QVERIFY(carte && carte->compteur());
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(carte->compteur()->plus(), Qt::LeftButton);
        QCOMPARE(essai.ecran->compte(1), 3);
        QVERIFY(essai.ecran->compteEnAttente(1));
        QVERIFY(essai.requetes("POST", QStringLiteral("/exemplaires/")).isEmpty());
        QVERIFY(attendreQue([&] { return !essai.requetes("POST", QStringLiteral("/exemplaires/")).isEmpty(); }));
        QVERIFY(attendreQue([&] { return !essai.ecran->compteEnAttente(1); }));
        // The first request is already in; this pause leaves time for a surplus one to show up
        // before the count is compared with 1.
        QTest::qWait(50);
        const auto envois = essai.requetes("POST", QStringLiteral("/exemplaires/"));
        QCOMPARE(envois.size(), 1);
        // The body carries the total reached, not the increment, so three clicks from 0 send a
        // single 3. With 5 wanted, 2 remain and the main button stays disabled.
        QCOMPARE(envois.first().corps, QByteArray(R"({"exemplaires":3})"));
        QCOMPARE(carte->principal()->text(), QStringLiteral("Encore 2 exemplaires à imprimer"));
        QVERIFY(!carte->principal()->isEnabled());
    }

    // L'écran fermé avant la fin du délai : le compte part quand même.
    void compteEnAttenteEnvoyeALaFermeture()
    {
        Essai essai(enImpression({element(1)}));
        essai.repondre("POST", QStringLiteral("/elements/1/exemplaires/"));
        // With a minute of delay, the timer cannot be what sends the count just after the clicks,
        // so the request observed comes from closing.
        essai.ecran->definirDelaiCompteur(60s);
        QTest::mouseClick(essai.carte(1)->compteur()->plus(), Qt::LeftButton);
        QTest::mouseClick(essai.carte(1)->compteur()->plus(), Qt::LeftButton);
        Navigateur::fermer(essai.ecran);
        // Once this holds, the screen no longer exists and essai.ecran must not be dereferenced;
        // what follows looks only at the server's record.
        QVERIFY(attendreQue([&] { return !essai.ecran; }));
        QVERIFY(attendreQue([&] { return !essai.requetes("POST", QStringLiteral("/exemplaires/")).isEmpty(); }));
        QCOMPARE(essai.requetes("POST", QStringLiteral("/exemplaires/")).first().corps, QByteArray(R"({"exemplaires":2})"));
    }

    // Le marquage envoie d'abord le compte en attente, puis la consommation et la gâche saisies.
    void marquerImprimeEnvoieLeCompteDAbord()
    {
        Essai essai(enImpression({element(1)}));
        essai.repondre("POST", QStringLiteral("/elements/1/exemplaires/"));
        essai.repondre("POST", QStringLiteral("/elements/1/imprime/"));
        essai.ecran->definirDelaiCompteur(60s);
        ElementAImprimer *carte = essai.carte(1);
        QCOMPARE(essai.ecran->consommation(1), 3.5);
        // Five clicks reach the quantity of 5, which is what turns the button from the remaining
        // count into the marking action.
        for (int i = 0; i < 5; ++i)
            QTest::mouseClick(carte->compteur()->plus(), Qt::LeftButton);
        QCOMPARE(carte->principal()->text(), QStringLiteral("✓ Marquer imprimé"));
        carte->consommation()->champ()->setFocus();
        // The field already holds the proposed 3.5. Selecting it all makes the typed text replace
        // that value instead of being inserted into it, and the comma checks that French decimal
        // input is read as 2.5.
        carte->consommation()->champ()->selectAll();
        QTest::keyClicks(carte->consommation()->champ(), QStringLiteral("2,5"));
        QCOMPARE(essai.ecran->consommation(1), 2.5);
        QTest::mouseClick(carte->gache()->plus(), Qt::LeftButton);
        QCOMPARE(essai.ecran->gache(1), 0.5);
        QTest::mouseClick(carte->principal(), Qt::LeftButton);
        QVERIFY(attendreQue([&] { return !essai.requetes("POST", QStringLiteral("/imprime/")).isEmpty(); }));
        // The request reaching the server does not mean its reply has been handled. The message is
        // only compared once the screen is no longer busy.
        QVERIFY(attendreQue([&] { return !essai.ecran->occupe(); }));
        // All POST paths are collected in order of arrival, whatever their route, so the
        // comparison catches a reversed order as well as an extra or missing send.
        QStringList ordre;
        for (const RequeteRecue &r : essai.banc.serveur.requetes())
            if (r.methode == "POST")
                ordre.append(r.chemin);
        QCOMPARE(ordre, (QStringList{QStringLiteral("/api/v1/elements/1/exemplaires/"), QStringLiteral("/api/v1/elements/1/imprime/")}));
        QCOMPARE(essai.requetes("POST", QStringLiteral("/exemplaires/")).first().corps, QByteArray(R"({"exemplaires":5})"));
        // Amounts travel as strings with two decimals, so the typed 2,5 becomes "2.50" and one
        // step of waste "0.50".
        QCOMPARE(essai.requetes("POST", QStringLiteral("/imprime/")).first().corps,
                 QByteArray(R"({"consommation":"2.50","gache":"0.50"})"));
        QCOMPARE(essai.fenetre->message(), QStringLiteral("« Vitrophanie 1 » imprimé, stock mis à jour"));
    }

    // Le compte en attente refusé : l'erreur est montrée et rien n'est marqué.
    void compteRefuseArreteLeMarquage()
    {
        // With a quantity of 1 the card offers a checkbox in place of the counter; ticking it
        // amounts to a count of 1, which waits for the delay like any other.
        Essai essai(enImpression({element(1, {{QStringLiteral("quantite"), 1}})}));
        essai.repondre("POST", QStringLiteral("/elements/1/exemplaires/"), 400);
        essai.repondre("POST", QStringLiteral("/elements/1/imprime/"));
        essai.ecran->definirDelaiCompteur(60s);
        ElementAImprimer *carte = essai.carte(1);
        QVERIFY(carte->case_());
        QCOMPARE(carte->principal()->text(), QStringLiteral("Encore 1 exemplaire à imprimer"));
        QTest::mouseClick(carte->case_(), Qt::LeftButton);
        QVERIFY(carte->case_()->isChecked());
        QTest::mouseClick(carte->principal(), Qt::LeftButton);
        // This wait relies on the click having made the screen busy at once. If that became
        // deferred, the condition would hold immediately and the next check would find no request.
        QVERIFY(attendreQue([&] { return !essai.ecran->occupe(); }));
        QCOMPARE(essai.requetes("POST", QStringLiteral("/exemplaires/")).size(), 1);
        QVERIFY(essai.requetes("POST", QStringLiteral("/imprime/")).isEmpty());
        QCOMPARE(essai.fenetre->message(), QStringLiteral("Refusé par le serveur."));
        // Le compte revient à celui du serveur.
        QCOMPARE(essai.ecran->compte(1), 0);
        QVERIFY(!carte->case_()->isChecked());
    }

    // Un élément sous-traité se reçoit sans consommation ni gâche.
    void marquerRecue()
    {
        // A subcontracted element has no counter to fill, so its main button is usable from the
        // start and shows the full quantity of 4.
        Essai essai(enImpression({element(3, {{QStringLiteral("sous_traitee"), true}, {QStringLiteral("quantite"), 4}})}));
        essai.repondre("POST", QStringLiteral("/elements/3/imprime/"));
        ElementAImprimer *carte = essai.carte(3);
        QVERIFY(carte && !carte->compteur() && !carte->consommation());
        QCOMPARE(carte->principal()->text(), QStringLiteral("✓ Reçue du sous-traitant (4 ex.)"));
        QTest::mouseClick(carte->principal(), Qt::LeftButton);
        QVERIFY(attendreQue([&] { return !essai.requetes("POST", QStringLiteral("/imprime/")).isEmpty(); }));
        // Consumption and waste are still sent, as explicit zeros, even though the card has no
        // fields for them.
        QCOMPARE(essai.requetes("POST", QStringLiteral("/imprime/")).first().corps,
                 QByteArray(R"({"consommation":"0.00","gache":"0.00"})"));
        QVERIFY(attendreQue([&] { return !essai.ecran->occupe(); }));
        // The route answers with element(1), so "Vitrophanie 3" also shows that the name in the
        // message is not taken from the marking reply.
        QCOMPARE(essai.fenetre->message(), QStringLiteral("« Vitrophanie 3 » reçue du sous-traitant"));
    }

    // Une relecture garde le compte en attente et la consommation tapée, et les cartes.
    void relectureSurPlace()
    {
        Essai essai(enImpression({element(1), element(2)}));
        essai.ecran->definirDelaiCompteur(60s);
        ElementAImprimer *carte = essai.carte(1);
        QTest::mouseClick(carte->compteur()->plus(), Qt::LeftButton);
        essai.ecran->changerConsommation(2, 7);
        // Both elements change on the server, but only element 1 has a local count waiting. After
        // the reading, its local 1 wins over the server's 4, while element 2 takes the server's 2
        // and keeps its typed consumption of 7.
        essai.travail = enImpression({element(1, {{QStringLiteral("exemplaires_imprimes"), 4}}),
                                      element(2, {{QStringLiteral("exemplaires_imprimes"), 2}})});
        attendre(essai.ecran->recharger());
        // Comparing pointers proves that the card was updated in place. A rebuilt card would lose
        // the focus and any typing in progress.
        QCOMPARE(essai.carte(1), carte);
        QCOMPARE(essai.ecran->compte(1), 1);
        QCOMPARE(essai.ecran->compte(2), 2);
        QCOMPARE(essai.ecran->consommation(2), 7.0);
        QCOMPARE(essai.carte(2)->consommation()->champ()->text(), QStringLiteral("7"));
    }

    // Le changement de matière depuis une carte : rien de choisi, puis un choix pour deux éléments.
    void changementDeMatiere()
    {
        // Element 3 uses another material, so it must stay out of the change even when the other
        // elements are included.
        const QJsonObject autre{{QStringLiteral("matiere_detail"), QJsonObject{{QStringLiteral("id"), 12},
                                                                               {QStringLiteral("designation"), QStringLiteral("Vinyle 160")},
                                                                               {QStringLiteral("unite"), QStringLiteral("ml")},
                                                                               {QStringLiteral("stock"), 30}}}};
        Essai essai(enImpression({element(1, {{QStringLiteral("type_matiere"), 10}}), element(2), element(3, autre)}));
        // The value 10 appears in two roles: it is the type shared by both articles and also the
        // id of Vinyle 155. Article 9 is the elements' present material, and both widths fit the
        // 160 cm machine.
        const QJsonArray articles{
            QJsonObject{{"id", 9}, {"designation", "Vinyle 137"}, {"forme", "rouleau"}, {"laize_cm", 137}, {"type", 10}, {"imprimable", true}, {"stock", 4}},
            QJsonObject{{"id", 10}, {"designation", "Vinyle 155"}, {"forme", "rouleau"}, {"laize_cm", 155}, {"type", 10}, {"imprimable", true}, {"stock", 50}}};
        essai.banc.serveur.route("GET", QStringLiteral("/api/v1/stock/articles/"), ReponseScriptee::json(QJsonDocument(articles).toJson()));
        essai.banc.serveur.route("GET", QStringLiteral("/api/v1/machines/"),
                                 ReponseScriptee::json(R"([{"id":2,"nom_court":"Mimaki","laize_max_cm":160}])"));
        const QJsonObject nouvelle{{QStringLiteral("matiere_detail"), QJsonObject{{QStringLiteral("id"), 10},
                                                                                  {QStringLiteral("designation"), QStringLiteral("Vinyle 155")},
                                                                                  {QStringLiteral("unite"), QStringLiteral("ml")},
                                                                                  {QStringLiteral("stock"), 50}}},
                                   {QStringLiteral("besoin_matiere"), 4.1}};
        // The server answers the change with the whole job, not one element: 1 and 2 move to the
        // new material with a need of 4.1, and 3 is unchanged.
        const QJsonObject apres = enImpression({element(1, nouvelle), element(2, nouvelle), element(3, autre)});
        essai.banc.serveur.route("POST", QStringLiteral("/api/v1/elements/1/matiere/"), ReponseScriptee::json(texteJson(apres)));
        // These typed values tell the two outcomes apart. Element 1 changes material, so its 7
        // gives way to the new proposal (4.1 raised to 4.5); element 3 does not, so its 2 must
        // survive.
        essai.ecran->changerConsommation(1, 7);
        essai.ecran->changerConsommation(3, 2);

        QSignalSpy actualise(actualisation(), &Actualisation::declenche);
        QPushButton *bouton = essai.carte(1)->boutonMatiere();
        QVERIFY(bouton && bouton->isVisible());
        QTest::mouseClick(bouton, Qt::LeftButton);
        impression::FormulaireMatiere *formulaire = nullptr;
        // The form opens outside the screen's own widget tree, hence the search from the window's
        // frame. Finding it is not enough: its options arrive later, and the list has no lines to
        // test before then.
        QVERIFY(attendreQue([&] {
            formulaire = essai.fenetre->cadre.findChild<impression::FormulaireMatiere *>();
            return formulaire && formulaire->options().has_value();
        }));
        QTest::mouseClick(formulaire->principal(), Qt::LeftButton);
        QCOMPARE(essai.fenetre->message(), QStringLiteral("Choisissez la nouvelle matière."));
        QVERIFY(essai.requetes("POST", QStringLiteral("/matiere/")).isEmpty());

        // These pointers hold only until a choice is made, because the list is then rebuilt; past
        // the click on lignes[1], lines have to be fetched again.
        QList<impression::ChoixLaize *> lignes = formulaire->lignes();
        QCOMPARE(lignes.size(), 2);
        QCOMPARE(lignes[0]->etiquettes(), QStringList{QStringLiteral("actuelle")});
        QVERIFY(!lignes[0]->choisissable());
        // La feuille reprend la hauteur de la liste arrivée au passage suivant de la boucle : tant
        // qu'elle ne l'a pas fait, la ligne dépasse du panneau et un clic tomberait sur le voile.
        QVERIFY(attendreQue([&] { return lignes[1]->visibleRegion().boundingRect() == lignes[1]->rect(); }));
        QTest::mouseClick(lignes[1], Qt::LeftButton);
        // La liste est refaite après le choix : on attend la ligne cochée.
        QVERIFY(attendreQue([&] {
            const QList<impression::ChoixLaize *> refaites = formulaire->lignes();
            for (impression::ChoixLaize *l : refaites)
                if (l->choisie())
                    return l->article() == 10;
            return false;
        }));
        QCOMPARE(formulaire->choix(), 10);
        QVERIFY(formulaire->caseAutres());
        formulaire->caseAutres()->setChecked(true);
        // La barre du message précédent peut couvrir le bas de la feuille : le bouton est pressé
        // directement.
        formulaire->principal()->click();
        // The message asking for a choice may still be displayed, so the wait looks for the start
        // of the new text rather than for any message.
        QVERIFY(attendreQue([&] { return essai.fenetre->message().startsWith(QStringLiteral("Matière changée")); }));
        QCOMPARE(essai.requetes("POST", QStringLiteral("/matiere/")).first().corps,
                 QByteArray(R"({"matiere":10,"autres_elements":true})"));
        QCOMPARE(essai.fenetre->message(), QStringLiteral("Matière changée sur 2 éléments, notée dans l’historique."));
        QCOMPARE(essai.ecran->consommation(1), 4.5);
        QCOMPARE(essai.ecran->consommation(2), 4.5);
        QCOMPARE(essai.ecran->consommation(3), 2.0);
        // Changing material announces itself to the rest of the application exactly once, even
        // though two elements are affected.
        QCOMPARE(actualise.size(), 1);
    }

    // Annuler une impression : la question, puis la suppression et la relecture, sans signal.
    void annulerImpression()
    {
        Essai essai(enImpression({element(1), element(2, {{QStringLiteral("imprime_le"), QStringLiteral("2026-03-02T08:00:00Z")},
                                                          {QStringLiteral("exemplaires_imprimes"), 5}})}));
        essai.repondre("DELETE", QStringLiteral("/elements/2/imprime/"));
        QSignalSpy actualise(actualisation(), &Actualisation::declenche);
        ElementImprime *imprime = essai.ecran->findChild<ElementImprime *>();
        // isHidden reports whether the button itself was hidden, independently of the visibility
        // of its ancestors, which suits a check on rights.
        QVERIFY(imprime && !imprime->options()->isHidden());
        QCOMPARE(imprime->texteAnnuler(), QStringLiteral("Annuler l’impression"));
        // The count is taken before the cancellation so that the later wait recognises a new
        // reading and is not satisfied by the one made at opening.
        const int lectures = essai.requetes("GET", QStringLiteral("/travaux/61/")).size();
        // The action is triggered directly, without opening the menu. The call must return before
        // the dialog is answered, since the test itself finds and clicks the confirmation
        // afterwards.
        imprime->options()->menu()->actions().first()->trigger();
        QDialog *dialogue = nullptr;
        QVERIFY(attendreQue([&] {
            dialogue = essai.fenetre->cadre.window()->findChild<QDialog *>(QStringLiteral("dialogueAnnuler"));
            return dialogue && dialogue->isVisible();
        }));
        QCOMPARE(dialogue->windowTitle(), QStringLiteral("Annuler l’impression ?"));
        // The new state has to be in place before confirming, because the screen reads the job
        // again after the deletion. Element 2 then loses its date and returns as a card to print
        // with a count of 0.
        essai.travail = enImpression({element(1), element(2)});
        QTest::mouseClick(dialogue->findChild<QPushButton *>(QStringLiteral("confirmer")), Qt::LeftButton);
        QVERIFY(attendreQue([&] { return essai.requetes("GET", QStringLiteral("/travaux/61/")).size() > lectures; }));
        QVERIFY(attendreQue([&] { return essai.carte(2) != nullptr; }));
        QCOMPARE(essai.requetes("DELETE", QStringLiteral("/imprime/")).size(), 1);
        QCOMPARE(essai.ecran->compte(2), 0);
        QVERIFY(!essai.ecran->findChild<ElementImprime *>());
        QCOMPARE(actualise.size(), 0);
    }

    // Sans le droit d'imprimer : cartes inactives, pas d'annulation.
    void sansDroit()
    {
        // The empty list of rights overrides the default "imprimer". The printed element is still
        // displayed, only without its options, and no pause button is created.
        Essai essai(enImpression({element(1), element(2, {{QStringLiteral("imprime_le"), QStringLiteral("2026-03-02T08:00:00Z")}})}), {});
        QVERIFY(!essai.carte(1)->compteur()->plus()->isEnabled());
        ElementImprime *imprime = essai.ecran->findChild<ElementImprime *>();
        QVERIFY(imprime);
        QVERIFY(imprime->options()->isHidden());
        QVERIFY(!essai.ecran->findChild<BoutonPause *>());
    }

    // Les candidats d'un élément à l'ancienne matière, sur un jeu d'articles et de machines.
    void candidatsMatiere()
    {
        const auto article = [](qint64 id, double laize, qint64 type, bool imprimable = true, const QString &forme = QStringLiteral("rouleau")) {
            return modeles::ArticleStock::json({{QStringLiteral("id"), id}, {QStringLiteral("designation"), QStringLiteral("A%1").arg(id)},
                                                {QStringLiteral("forme"), forme}, {QStringLiteral("laize_cm"), laize},
                                                {QStringLiteral("type"), type}, {QStringLiteral("imprimable"), imprimable},
                                                {QStringLiteral("stock"), 10}, {QStringLiteral("unite"), QStringLiteral("ml")}});
        };
        const auto machine = [](qint64 id, const QString &nom, std::optional<double> laize) {
            QJsonObject m{{QStringLiteral("id"), id}, {QStringLiteral("nom_court"), nom}};
            // Without a width the key is left out entirely, which the model must read as no known
            // maximum rather than as zero.
            if (laize)
                m.insert(QStringLiteral("laize_max_cm"), *laize);
            return modeles::Machine::json(m);
        };
        // Each article isolates one rule: 1 has another type, 2 exceeds the 160 machine, 3 fits
        // it, 4 exceeds both known maxima, 5 is not printable and 6 is a sheet.
        const QList<modeles::ArticleStock> articles{article(1, 137, 20), article(2, 200, 10), article(3, 137, 10),
                                                    article(4, 300, 10), article(5, 137, 10, false),
                                                    article(6, 137, 10, true, QStringLiteral("plaque"))};
        const QList<modeles::Machine> machines{machine(1, QStringLiteral("M160"), 160), machine(2, QStringLiteral("M250"), 250),
                                               machine(3, QStringLiteral("Sans"), std::nullopt)};
        modeles::ElementTravail e = modeles::ElementTravail::json(element(1, {{QStringLiteral("machine"), 1}, {QStringLiteral("type_matiere"), 10}}));
        QList<impression::OptionMatiere> options = impression::optionsMatiere(e, articles, machines);
        QList<qint64> ordre;
        for (const auto &o : options)
            ordre.append(o.article.id);
        // Le type de l'élément d'abord, imprimables seulement, rouleaux et mètres seulement.
        QCOMPARE(ordre, (QList<qint64>{2, 3, 4, 1}));
        // At 200 cm the article does not fit the element's M160, so M250 is proposed instead; at
        // 137 cm the current machine is kept.
        QCOMPARE(options[0].machine->nom_court, QStringLiteral("M250"));
        QCOMPARE(options[1].machine->nom_court, QStringLiteral("M160"));
        QVERIFY(!options[1].impossible);
        // At 300 cm nothing is proposed, although the third machine has no maximum: a machine of
        // unknown width is not offered as a replacement. It only counts as unlimited when the
        // element is already on it, as checked further down.
        QCOMPARE(options[2].impossible, QStringLiteral("aucune machine ne prend cette laize"));
        QVERIFY(!options[2].machine);
        QVERIFY(options[1].besoin.has_value());

        // Machine imposée de 160 : trop large au-delà ; sans largeur maximale, aucune limite.
        e.machine_imposee = true;
        // The options are a result computed from e at the time of the call, so every change to e
        // needs a new call before checking.
        options = impression::optionsMatiere(e, articles, machines);
        QCOMPARE(options[0].impossible, QStringLiteral("trop large pour M160, machine imposée"));
        // The imposed machine is still reported on an impossible option, unlike the case where no
        // machine takes the width.
        QCOMPARE(options[0].machine->nom_court, QStringLiteral("M160"));
        e.machine = 3;
        options = impression::optionsMatiere(e, articles, machines);
        for (const auto &o : options)
            QVERIFY2(!o.impossible, qPrintable(o.article.designation));

        // Sans impression : les non imprimables, sans machine ni recouvrement.
        e.sans_impression = true;
        options = impression::optionsMatiere(e, articles, machines);
        // Only article 5 remains: the filter on printable is reversed, and the sheet, being
        // printable, drops out too. The imposed machine is still set on e, yet no machine is
        // attached.
        QCOMPARE(options.size(), 1);
        QCOMPARE(options[0].article.id, 5);
        QVERIFY(!options[0].machine);
        // The final 0.0 is the overlap, which only matters for printing; the need is otherwise
        // computed from the element's size, its 5 copies and the 137 cm width.
        QCOMPARE(options[0].besoin, Calculs::metresLineaires(120.0, 80.0, 5, 137.0, 0.0));
    }
};

// The macro supplies main with the application object that widgets need. Since the Q_OBJECT class
// is declared in a .cpp, the moc file must be included after it, or the test's meta-object would
// be undefined at link time.
QTEST_MAIN(TestImpression)
#include "tst_impression.moc"
