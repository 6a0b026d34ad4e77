// Le formulaire d'un travail ouvert comme le fait l'application, sur le serveur de test : le
// chargement des données de référence, la création, l'envoi d'un travail modifié dans son
// ordre, une panne à chaque étape et le nouvel envoi qui la suit, sans rien créer deux fois.

#include "ecrans/formulaire_travail.h"

#include "ecrans/travail.h"
#include "support/fenetre_essai.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

using formulaire::Brouillon;
using formulaire::BrouillonPdv;

namespace {

QString api(const QString &chemin)
{
    return QStringLiteral("/api/v1/") + chemin;
}

// Only arrays and objects are meant: another kind of value goes through toObject and comes out as
// an empty object.
QByteArray json(const QJsonValue &valeur)
{
    return valeur.isArray() ? QJsonDocument(valeur.toArray()).toJson(QJsonDocument::Compact)
                            : QJsonDocument(valeur.toObject()).toJson(QJsonDocument::Compact);
}

QJsonArray droits(const QStringList &codes)
{
    QJsonArray tableau;
    for (const QString &code : codes)
        tableau.append(code);
    return tableau;
}

// A point of 0 means that the element belongs to no point of sale, and the key is then left out
// instead of being sent as 0.
QJsonObject element(qint64 id, qint64 point, const QString &designation)
{
    QJsonObject e{{"id", id}, {"designation", designation}, {"largeur_cm", 100}, {"hauteur_cm", 50}, {"quantite", 1}};
    if (point)
        e.insert("point_de_vente", point);
    return e;
}

// Le serveur de test vit toute l'exécution : une réponse tardive d'un essai fini ne trouve
// plus sa vue, et rien d'autre.
test::Banc *bancCommun = nullptr;

// Les réponses des étapes d'un envoi : chacune réussit, sauf celle qu'on fait tomber ; chaque
// réponse réussie est comptée.
struct Script {
    QString panne;                 // « MÉTHODE chemin » de l'étape qui échoue, vide sinon
    // The tests also use 404 here, which a deletion must take as already done.
    int statutPanne = 400;
    QHash<QString, int> reussies;  // « MÉTHODE chemin » → réponses réussies
};

// Installs one step of a save. The handler reads script->panne at each request, so a test can
// clear it between two saves and the same route then succeeds. The routes share ownership of the
// script, because the server outlives the test that made it.
void scripter(test::ServeurTest &serveur, const std::shared_ptr<Script> &script, const QByteArray &methode,
              const QString &chemin, const QByteArray &corps, int statut = 200)
{
    const QString cle = QString::fromLatin1(methode) + u' ' + chemin;
    serveur.route(methode, chemin, [script, cle, corps, statut](const test::RequeteRecue &) {
        // A failing reply returns before the count, so reussies holds successes only. An empty
        // panne matches no step, since each key contains at least a space.
        if (cle == script->panne)
            return test::ReponseScriptee::json(R"({"detail":"Panne du serveur"})", script->statutPanne);
        ++script->reussies[cle];
        // A 204 has no body, so corps is ignored for it.
        return statut == 204 ? test::ReponseScriptee::vide() : test::ReponseScriptee::json(corps, statut);
    });
}

// Gives the writes in the order the server received them. Readings are dropped because loading the
// form and opening the job sheet add GET requests that are no part of a save.
QStringList envois(const test::ServeurTest &serveur)
{
    QStringList liste;
    for (const test::RequeteRecue &r : serveur.requetes())
        if (r.methode != "GET")
            liste.append(QString::fromLatin1(r.methode) + u' ' + r.chemin);
    return liste;
}

// Returns the body of the nth request matching « MÉTHODE chemin », counting from 0, or empty bytes
// when there is none.
QByteArray corpsDe(const test::ServeurTest &serveur, const QString &envoi, int rang = 0)
{
    for (const test::RequeteRecue &r : serveur.requetes()) {
        // The && keeps rang from moving on other requests. With rang at 1, the first match
        // compares 1 with 0 and lowers it, and the second match compares 0 with 0 and is returned.
        if (QString::fromLatin1(r.methode) + u' ' + r.chemin == envoi && rang-- == 0)
            return r.corps;
    }
    return {};
}

// L'issue d'une ouverture du formulaire, suivie sans bloquer la boucle.
struct Issue {
    bool finie = false;
    // Stays invalid when the opening ends with an exception, so a test can tell that case from a
    // plain false.
    QVariant valeur;
};

// Parameters are taken by value because the coroutine goes on after its caller has returned, and
// references to the caller's arguments would dangle. The shared issue stays valid even if the test
// ends first.
QCoro::Task<> suivreModification(QWidget *contexte, Services services, modeles::Travail travail,
                                 std::shared_ptr<Issue> issue)
{
    try {
        const bool vrai = co_await modifierTravail(contexte, services, std::move(travail));
        issue->valeur = vrai;
    } catch (...) {
    }
    // Set after the try block in both cases, so a test waiting on finie does not hang when the
    // opening throws.
    issue->finie = true;
}

QCoro::Task<> suivreCreation(QWidget *contexte, Services services, std::shared_ptr<Issue> issue)
{
    try {
        issue->valeur = co_await nouveauTravail(contexte, services);
    } catch (...) {
    }
    issue->finie = true;
}

// The server is shared by reference while the window and the outcome are new for each test. The
// constructor must therefore put the shared part back into a known state.
struct Essai {
    test::Banc &banc = *bancCommun;
    test::Fenetre fenetre;
    std::shared_ptr<Issue> issue = std::make_shared<Issue>();

    explicit Essai(const QStringList &codes)
    {
        banc.connecte(test::utilisateur(7, {{"droits", droits(codes)}}));
        // A path without a route of its own gets a 404, so a request the test did not foresee
        // shows up as an error.
        banc.serveur.parDefaut(test::ReponseScriptee::json(R"({"detail":"Introuvable."})", 404));
        references();
        // Empties the request log last, so envois, corpsDe and the list of paths read by a test
        // cover only what its own form sends.
        banc.serveur.oublier();
    }

    // Default replies for the lists the form loads. A test replaces one by setting the same route
    // again after building the Essai and before calling ouvrir.
    void references()
    {
        auto &s = banc.serveur;
        // Sent out of alphabetical order, so that the sorted list seen in the form can only come
        // from the form.
        s.route("GET", api("clients/"),
                test::ReponseScriptee::json(R"([{"id":4,"nom":"zénith"},{"id":3,"nom":"Café Zitouna"}])"));
        s.route("GET", api("stock/articles/"),
                test::ReponseScriptee::json(
                    R"([{"id":1,"designation":"Bâche 320","type":7,"type_nom":"Bâche","forme":"rouleau",)"
                    R"("imprimable":true,"laize_cm":320,"stock":200}])"));
        s.route("GET", api("machines/"),
                test::ReponseScriptee::json(R"([{"id":2,"nom":"Grande laize","nom_court":"GL","laize_max_cm":330}])"));
        s.route("GET", api("equipe/"), test::ReponseScriptee::json(R"([{"id":7,"nom":"Léa Ben Salah"}])"));
        s.route("GET", api("stock/fournisseurs/"), test::ReponseScriptee::json("[]"));
    }

    // Null as soon as the current page is something other than the form. Tests rely on this to
    // learn that a save has left the form.
    EcranFormulaireTravail *ecran() const
    {
        return qobject_cast<EcranFormulaireTravail *>(fenetre.navigateur->pageCourante());
    }

    // Without a job the form creates one; with a job it modifies it. The opening lasts until the
    // form is closed, so it is followed through issue and not awaited here.
    EcranFormulaireTravail *ouvrir(std::optional<modeles::Travail> travail)
    {
        // The returned task is dropped on purpose. A QCoro task starts running at the call and
        // goes on without its handle, which is why ecran() can be read just after.
        if (travail)
            suivreModification(fenetre.accueil, banc.services(), *travail, issue);
        else
            suivreCreation(fenetre.accueil, banc.services(), issue);
        EcranFormulaireTravail *e = ecran();
        // A failed loading also ends the wait, since some tests provoke one. A timeout only prints
        // a warning, and the checks of the calling test then decide.
        if (!e || !test::attendreQue([e] { return e->references() || e->chargementEchoue(); }))
            qWarning("le formulaire ne s'est pas chargé");
        return e;
    }

    // Runs the save to its end, unlike a click on the button, which returns while the requests are
    // still under way.
    void enregistrer(EcranFormulaireTravail *e, bool devisEnvoye = false)
    {
        test::attendre(e->enregistrer(devisEnvoye));
    }
};

} // namespace

class TestFormulaireTravail : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each Essai binds a reference to this object, so it must exist before the first test runs.
    void initTestCase() { bancCommun = new test::Banc; }

    void chargement_requetesEtClientsTries()
    {
        Essai essai({"creer_demande"});
        EcranFormulaireTravail *e = essai.ouvrir(std::nullopt);
        QVERIFY(e && e->references());
        QStringList lus;
        for (const test::RequeteRecue &r : essai.banc.serveur.requetes())
            lus.append(r.chemin);
        // The order in which the lists are requested does not matter, so the paths are sorted
        // before they are compared.
        lus.sort();
        // Sans « voir_couts », aucune référence de coût n'est demandée.
        QCOMPARE(lus, QStringList({api("clients/"), api("equipe/"), api("machines/"), api("stock/articles/"),
                                   api("stock/fournisseurs/")}));
        auto *client = e->findChild<QComboBox *>("client");
        QVERIFY(client && client->isVisible());
        // The clients start at index 1, so choosing index 1 selects Café Zitouna, id 3. The
        // creation test below depends on this.
        QCOMPARE(client->itemText(1), QStringLiteral("Café Zitouna"));
        QCOMPARE(client->itemText(2), QStringLiteral("zénith"));
        // Le curseur attend dans le titre.
        QCOMPARE(QApplication::focusWidget(), e->findChild<QLineEdit *>("titre"));
    }

    void chargement_fournisseursEnPanneNeBloquentRien()
    {
        Essai essai({"creer_demande", "voir_couts"});
        essai.banc.serveur.route("GET", api("stock/fournisseurs/"), test::ReponseScriptee::json("{}", 500));
        // The right voir_couts makes the form ask for the cost references as well, so two optional
        // readings fail at once.
        essai.banc.serveur.route("GET", api("couts/references/"), test::ReponseScriptee::json("{}", 500));
        EcranFormulaireTravail *e = essai.ouvrir(std::nullopt);
        QVERIFY(e->references());
        // The two failures leave different traces: the suppliers become an empty list, while the
        // costs are absent.
        QVERIFY(e->references()->fournisseurs.isEmpty());
        QVERIFY(!e->references()->couts);
    }

    void chargement_equipeEnPanne_reessayerFerme()
    {
        Essai essai({"creer_demande"});
        essai.banc.serveur.route("GET", api("equipe/"),
                                 test::ReponseScriptee::json(R"({"detail":"Équipe indisponible."})", 503));
        EcranFormulaireTravail *e = essai.ouvrir(test::travail(5, {{"statut", "demande"}}));
        // Unlike the suppliers, the team is required: one failed reading is enough to leave the
        // form without any references.
        QVERIFY(e->chargementEchoue());
        QVERIFY(!e->references());
        // For a 503 the general message is shown and the detail sent by the server is not, whereas
        // the 400 replies of the other tests show theirs.
        QVERIFY(test::libellesDe(*e).contains(
            QStringLiteral("Le serveur rencontre un problème. Réessayez dans un instant.")));
        QAbstractButton *reessayer = test::boutonVisible(e, QStringLiteral("Réessayer"));
        QVERIFY(reessayer);
        QTest::mouseClick(reessayer, Qt::LeftButton);
        QVERIFY(test::attendreQue([&] { return essai.issue->finie; }));
        // A valid false, not an empty value: the opening ended normally and nothing was saved.
        QCOMPARE(essai.issue->valeur, QVariant(false));
    }

    void creation_corpsOrdonne_puisFiche()
    {
        Essai essai({"creer_demande"});
        auto script = std::make_shared<Script>();
        const QJsonObject cree = test::travailJson(40, {{"statut", "demande"}, {"reference", "T-2026-040"}});
        scripter(essai.banc.serveur, script, "POST", api("travaux/"), json(cree), 201);
        // The job sheet that replaces the form reads the new job again, so this path must answer
        // as well.
        essai.banc.serveur.route("GET", api("travaux/40/"), test::ReponseScriptee::json(json(cree)));
        EcranFormulaireTravail *e = essai.ouvrir(std::nullopt);

        // Sans client : le message, rien ne part.
        QTest::mouseClick(e->boutonEnregistrer(), Qt::LeftButton);
        // The refused save is checked again further down: the log must hold a single POST, the one
        // of the second click.
        QCOMPARE(essai.fenetre.message(), QStringLiteral("Choisissez le client."));
        QVERIFY(essai.fenetre.messageErreur());

        // Index 1 is Café Zitouna, which gives "client":3 in the body.
        e->findChild<QComboBox *>("client")->setCurrentIndex(1);
        // The spaces around the title are typed on purpose; the body must hold "Vitrine" without
        // them.
        QTest::keyClicks(e->findChild<QLineEdit *>("titre"), QStringLiteral(" Vitrine "));
        QTest::mouseClick(e->findChild<QPushButton *>("ajouterElement"), Qt::LeftButton);
        QTest::keyClicks(e->findChild<QLineEdit *>("designation"), QStringLiteral("Panneau"));
        QTest::keyClicks(e->findChild<QLineEdit *>("largeur"), QStringLiteral("100"));
        // The typed decimal comma becomes a point in the body: 200,5 is sent as "200.5", and 100
        // as "100.0".
        QTest::keyClicks(e->findChild<QLineEdit *>("hauteur"), QStringLiteral("200,5"));
        QTest::mouseClick(e->boutonEnregistrer(), Qt::LeftButton);

        QVERIFY(test::attendreQue([&] { return essai.ecran() == nullptr; }));
        QCOMPARE(envois(essai.banc.serveur), QStringList{"POST " + api("travaux/")});
        // Compared byte for byte, so the test fixes the order of the fields and the defaults of
        // those left untouched: null for a missing choice, empty text or an empty array otherwise.
        QCOMPARE(corpsDe(essai.banc.serveur, "POST " + api("travaux/")),
                 QByteArray(R"({"titre":"Vitrine","client":3,"type_travail":"grand_format","priorite":0,)"
                            R"("description":"","pose_requise":false,"lieu_pose":"","poseurs":[],"vehicule":"",)"
                            R"("instructions_pose":"","photos_rapport":"avant_apres","repartir_laizes":false,)"
                            R"("elements":[{"designation":"Panneau","largeur_cm":"100.0","hauteur_cm":"200.5",)"
                            R"("quantite":1,"type_matiere":null,"type_plaque":null,"epaisseur_plaque_mm":null,)"
                            R"("machine":null,"finitions":[],"sous_traitee":false,"finitions_sous_traitees":[],)"
                            R"("sous_traitant":null,"notes":""}]})"));
        QCOMPARE(essai.fenetre.message(), QStringLiteral("Travail T-2026-040 enregistré"));
        QVERIFY(qobject_cast<EcranTravail *>(essai.fenetre.navigateur->pageCourante()));
        QVERIFY(test::attendreQue([&] { return essai.issue->finie; }));
    }

    void creation_devisEnPanne_leNouvelEnvoiNeCreePasUnSecondTravail()
    {
        Essai essai({"creer_demande"});
        auto script = std::make_shared<Script>();
        // The reply to the creation repeats the title, the priority and the element of the draft.
        // The form can thus take it as its new starting point and find no difference to send.
        const QJsonObject cree = test::travailJson(
            41, {{"statut", "demande"}, {"reference", "T-2026-041"}, {"titre", "Vitrine"}, {"priorite", 0},
                 {"elements", QJsonArray{element(400, 0, "Bâche")}}});
        scripter(essai.banc.serveur, script, "POST", api("travaux/"), json(cree), 201);
        const QJsonObject envoye = test::travailJson(41, {{"statut", "devis_envoye"}, {"reference", "T-2026-041"}});
        scripter(essai.banc.serveur, script, "POST", api("travaux/41/transitions/envoyer_devis/"), json(envoye));
        essai.banc.serveur.route("GET", api("travaux/41/"), test::ReponseScriptee::json(json(envoye)));
        // Only the second step fails: the job is created, then sending the quote is refused.
        script->panne = "POST " + api("travaux/41/transitions/envoyer_devis/");

        EcranFormulaireTravail *e = essai.ouvrir(std::nullopt);
        // The state is filled directly instead of through the widgets, since this test is about
        // the requests and not about typing.
        e->etat()._client = 3;
        e->etat()._titre = QStringLiteral("Vitrine");
        auto b = std::make_shared<Brouillon>();
        b->designation = QStringLiteral("Bâche");
        e->etat()._elements.append(b);
        // The true asks for the quote to be sent right after the creation, which makes this save
        // two requests long.
        essai.enregistrer(e, true);

        QCOMPARE(essai.fenetre.message(), QStringLiteral("Panne du serveur"));
        QCOMPARE(essai.ecran(), e);
        QVERIFY(e->boutonEnregistrer()->isEnabled());
        // Le travail existe : le formulaire le modifie désormais, avec l'élément créé.
        QCOMPARE(e->travail()->id, 41);
        QCOMPARE(e->etat()._elements.size(), 1);
        // The draft is now tied to element 400 from the reply, so a later save would modify that
        // element instead of creating it.
        QCOMPARE(e->etat()._elements[0]->element->id, 400);
        QCOMPARE(e->boutonEnregistrer()->text(), QStringLiteral("Enregistrer les modifications"));

        script->panne.clear();
        // Called without devisEnvoye, yet the quote is expected to go out again: the form
        // remembers the step that failed.
        essai.enregistrer(e);
        QVERIFY(test::attendreQue([&] { return essai.ecran() == nullptr; }));
        // One creation and two attempts at the quote. There is no PATCH between them, because
        // nothing differs from the job the server returned.
        QCOMPARE(envois(essai.banc.serveur),
                 QStringList({"POST " + api("travaux/"), "POST " + api("travaux/41/transitions/envoyer_devis/"),
                              "POST " + api("travaux/41/transitions/envoyer_devis/")}));
        QCOMPARE(essai.fenetre.message(), QStringLiteral("Travail T-2026-041 enregistré"));
        QVERIFY(qobject_cast<EcranTravail *>(essai.fenetre.navigateur->pageCourante()));
    }

    void modification_rienChange_aucunEnvoi()
    {
        Essai essai({"creer_demande", "preparer_brief", "noter_devis", "voir_montants"});
        EcranFormulaireTravail *e = essai.ouvrir(test::travail(
            5, {{"statut", "demande"}, {"devis_montant_ht", 1380.125}, {"elements", QJsonArray{element(10, 0, "Bâche")}}}));
        // The amount is shown with a decimal comma and keeps its three decimals. Reading that text
        // back must give the same amount, or the save below would send a difference.
        QCOMPARE(e->findChild<QLineEdit *>("devisMontant")->text(), QStringLiteral("1380,125"));
        QTest::mouseClick(e->boutonEnregistrer(), Qt::LeftButton);
        QVERIFY(test::attendreQue([&] { return essai.issue->finie; }));
        // With nothing changed no request goes out, yet the save counts as a success: the message
        // is shown and the opening returns true.
        QVERIFY(envois(essai.banc.serveur).isEmpty());
        QCOMPARE(essai.fenetre.message(), QStringLiteral("Modifications enregistrées"));
        QCOMPARE(essai.issue->valeur, QVariant(true));
    }

    void modification_occupePendantLEnvoi()
    {
        Essai essai({"creer_demande"});
        auto reponse = test::ReponseScriptee::json(R"({"detail":"Refusé."})", 400);
        // Holds the reply for 300 ms so that the checks below run while the request is still under
        // way.
        reponse.delaiAvantStatutMs = 300;
        essai.banc.serveur.route("PATCH", api("travaux/5/"), reponse);
        EcranFormulaireTravail *e = essai.ouvrir(test::travail(5, {{"statut", "demande"}}));
        QTest::keyClicks(e->findChild<QLineEdit *>("titre"), QStringLiteral(" bis"));
        QTest::mouseClick(e->boutonEnregistrer(), Qt::LeftButton);
        // Read just after the click, before any reply can be handled: the button must be disabled
        // by the click itself.
        QVERIFY(!e->boutonEnregistrer()->isEnabled());
        QCOMPARE(e->boutonEnregistrer()->text(), QStringLiteral("Enregistrer les modifications"));
        // Un second clic pendant l'envoi ne part pas.
        e->enregistrer();
        // The button comes back only once the refusal has been handled, so this also marks the end
        // of the save.
        QVERIFY(test::attendreQue([&] { return e->boutonEnregistrer()->isEnabled(); }));
        QCOMPARE(envois(essai.banc.serveur), QStringList{"PATCH " + api("travaux/5/")});
        // Only the changed field is sent. The typed text was added to the existing title,
        // Habillage vitrine.
        QCOMPARE(corpsDe(essai.banc.serveur, "PATCH " + api("travaux/5/")),
                 QByteArray(R"({"titre":"Habillage vitrine bis"})"));
        QCOMPARE(essai.fenetre.message(), QStringLiteral("Refusé."));
        // After a refusal the form stays open with what was typed, so the opening has not
        // finished.
        QVERIFY(!essai.issue->finie);
    }

    // Each row names the step that fails, written as in ordre, and the status it returns. A 400
    // stops the save, while a 404 on a deletion means the object is already gone and the save goes
    // on.
    void modification_ordreEtPanneAChaqueEtape_data()
    {
        QTest::addColumn<QString>("panne");
        QTest::addColumn<int>("statut");
        // An empty step matches no request, so the status of this row is not used.
        QTest::newRow("aucune") << QString() << 400;
        QTest::newRow("travail") << "PATCH " + api("travaux/5/") << 400;
        QTest::newRow("suppression d'élément") << "DELETE " + api("elements/10/") << 400;
        QTest::newRow("élément déjà supprimé") << "DELETE " + api("elements/10/") << 404;
        QTest::newRow("point modifié") << "PATCH " + api("points-de-vente/1/") << 400;
        QTest::newRow("élément modifié") << "PATCH " + api("elements/11/") << 400;
        QTest::newRow("point créé") << "POST " + api("travaux/5/points-de-vente/") << 400;
        QTest::newRow("élément créé") << "POST " + api("travaux/5/elements/") << 400;
        QTest::newRow("suppression de point") << "DELETE " + api("points-de-vente/2/") << 400;
        QTest::newRow("point déjà supprimé") << "DELETE " + api("points-de-vente/2/") << 404;
    }

    void modification_ordreEtPanneAChaqueEtape()
    {
        QFETCH(QString, panne);
        QFETCH(int, statut);
        Essai essai({"creer_demande", "preparer_brief"});
        auto script = std::make_shared<Script>();
        script->statutPanne = statut;
        auto &s = essai.banc.serveur;
        // Elements 10 and 11 belong to Centre, element 12 to Nord. The same JSON opens the form
        // and answers the PATCH of the job.
        const QJsonObject travail = test::travailJson(
            5, {{"statut", "demande"}, {"type_travail", "habillage_pdv"}, {"par_point_de_vente", true},
                {"points_de_vente", QJsonArray{QJsonObject{{"id", 1}, {"nom", "Centre"}},
                                               QJsonObject{{"id", 2}, {"nom", "Nord"}}}},
                {"elements", QJsonArray{element(10, 1, "Vitrine"), element(11, 1, "Bâche"), element(12, 2, "Totem")}}});
        scripter(s, script, "PATCH", api("travaux/5/"), json(travail));
        scripter(s, script, "DELETE", api("elements/10/"), {}, 204);
        scripter(s, script, "PATCH", api("points-de-vente/1/"), R"({"id":1})");
        scripter(s, script, "PATCH", api("elements/11/"), R"({"id":11})");
        // The new point gets id 30, which must then appear in the body of the element created
        // under it.
        scripter(s, script, "POST", api("travaux/5/points-de-vente/"), R"({"id":30,"nom":"Sud"})", 201);
        scripter(s, script, "POST", api("travaux/5/elements/"), R"({"id":31})", 201);
        scripter(s, script, "DELETE", api("points-de-vente/2/"), {}, 204);
        script->panne = panne;

        EcranFormulaireTravail *e = essai.ouvrir(modeles::Travail::json(travail));
        auto &etat = e->etat();
        QCOMPARE(etat._points.size(), 2);
        etat._titre = QStringLiteral("Habillage Sud");
        // L'élément 10 et le point Nord retirés, le reste retouché, un point neuf avec un élément.
        etat._points[0]->elements.removeFirst();
        // Taking a draft out of the list is not enough: the id must also be recorded here, since
        // this is how the save knows what to delete on the server.
        etat._elementsSupprimes = {10};
        etat._points[0]->nom = QStringLiteral("Centre-ville");
        // Index 0 is now element 11, because element 10 has just been taken out of the list.
        etat._points[0]->elements[0]->designation = QStringLiteral("Bâche avant");
        etat._points.removeLast();
        // Removing the point Nord also removes its element 12, which is recorded with the other
        // deleted elements and so gets its own DELETE.
        etat._elementsSupprimes.append(12);
        etat._pointsSupprimes = {2};
        scripter(s, script, "DELETE", api("elements/12/"), {}, 204);
        // Built from no existing point, so the save has to create it before the element it holds.
        auto sud = std::make_shared<BrouillonPdv>(std::nullopt);
        sud->nom = QStringLiteral("Sud");
        auto kakemono = std::make_shared<Brouillon>();
        kakemono->designation = QStringLiteral("Kakémono");
        sud->elements.append(kakemono);
        etat._points.append(sud);
        // The state was changed behind the widgets, so the form is rebuilt from it before the
        // save.
        e->reconstruire();

        // The order the save must keep: the job, deleted elements, changed point and element, then
        // creations, and deleted points last. A new point comes before its element, which needs
        // the id from the reply.
        const QStringList ordre{
            "PATCH " + api("travaux/5/"),       "DELETE " + api("elements/10/"),
            "DELETE " + api("elements/12/"),    "PATCH " + api("points-de-vente/1/"),
            "PATCH " + api("elements/11/"),     "POST " + api("travaux/5/points-de-vente/"),
            "POST " + api("travaux/5/elements/"), "DELETE " + api("points-de-vente/2/"),
        };
        essai.enregistrer(e);
        // A 404 counts as success here, so those rows expect the full sequence in a single save.
        const bool echec = !panne.isEmpty() && statut != 404;
        if (echec) {
            // Arrêt à l'étape en panne : rien après elle.
            const QStringList premiers = envois(s);
            // Keeps the steps up to and including the failing one. If PATCH elements/11 fails, its
            // index is 4 and the first five requests are expected.
            QCOMPARE(premiers, ordre.mid(0, ordre.indexOf(panne) + 1));
            QCOMPARE(essai.fenetre.message(), QStringLiteral("Panne du serveur"));
            QVERIFY(essai.fenetre.messageErreur());
            QVERIFY(!essai.issue->finie);
            QVERIFY(e->boutonEnregistrer()->isEnabled());
            script->panne.clear();
            // The second save starts from the same form, with the route now succeeding, and must
            // finish the work without repeating a creation or a deletion that went through.
            essai.enregistrer(e);
        } else {
            QCOMPARE(envois(s), ordre);
        }
        QVERIFY(test::attendreQue([&] { return essai.issue->finie; }));
        QCOMPARE(essai.issue->valeur, QVariant(true));
        QCOMPARE(essai.fenetre.message(), QStringLiteral("Modifications enregistrées"));

        // Rien n'est créé ni supprimé deux fois.
        const QStringList uniques{"POST " + api("travaux/5/points-de-vente/"), "POST " + api("travaux/5/elements/"),
                                  "DELETE " + api("elements/10/"), "DELETE " + api("elements/12/"),
                                  "DELETE " + api("points-de-vente/2/")};
        for (const QString &unique : uniques) {
            // The step answered with 404 is expected at 0, since scripter counts only successes
            // and the save must not ask again. The others must succeed exactly once, whether on
            // the first save or the second.
            const int attendu = unique == panne && statut == 404 ? 0 : 1;
            QVERIFY2(script->reussies.value(unique) == attendu, qPrintable(unique));
        }
        // Une étape réussie n'est refaite que si elle ne crée rien : les mêmes différences.
        QCOMPARE(corpsDe(s, "PATCH " + api("travaux/5/")), QByteArray(R"({"titre":"Habillage Sud"})"));
        // corpsDe returns the first matching request, so when this step was the failing one it is
        // the body of the refused attempt that is compared.
        QCOMPARE(corpsDe(s, "PATCH " + api("points-de-vente/1/")), QByteArray(R"({"nom":"Centre-ville"})"));
        QCOMPARE(corpsDe(s, "PATCH " + api("elements/11/")), QByteArray(R"({"designation":"Bâche avant"})"));
        QCOMPARE(corpsDe(s, "POST " + api("travaux/5/points-de-vente/")),
                 QByteArray(R"({"nom":"Sud","adresse":"","contact":"","magasin":null})"));
        const QJsonObject cree = test::objetJson(corpsDe(s, "POST " + api("travaux/5/elements/")));
        QCOMPARE(cree.value("designation").toString(), QStringLiteral("Kakémono"));
        QCOMPARE(cree.value("point_de_vente").toInteger(), 30);
        // The 13 fields of an element, as in the creation test, plus point_de_vente. The order is
        // checked apart on the raw bytes, because QJsonObject sorts its keys.
        QCOMPARE(cree.keys().size(), 14);
        // Le point de vente vient après les champs de l'élément.
        QVERIFY(corpsDe(s, "POST " + api("travaux/5/elements/")).endsWith(R"("notes":"","point_de_vente":30})"));
    }

    void modification_elementCreeAvantLaPanne_retoucheSurLui()
    {
        Essai essai({"creer_demande"});
        auto script = std::make_shared<Script>();
        auto &s = essai.banc.serveur;
        const QJsonObject travail = test::travailJson(6, {{"statut", "demande"}});
        // Only the retouched element needs this route: it is created by the first save and changed
        // by the second.
        scripter(s, script, "PATCH", api("elements/60/"), R"({"id":60})");
        EcranFormulaireTravail *e = essai.ouvrir(modeles::Travail::json(travail));
        auto &etat = e->etat();
        // The test keeps its own pointer to the draft, so it can change the same object between
        // the two saves.
        auto a = std::make_shared<Brouillon>();
        a->designation = QStringLiteral("Bâche");
        auto b = std::make_shared<Brouillon>();
        b->designation = QStringLiteral("Totem");
        etat._elements = {a, b};
        // Le second élément échoue une fois : le premier, créé, ne part pas de nouveau.
        auto essais = std::make_shared<int>(0);
        // The reply depends on the element in the body, since both creations use the same path;
        // scripter, which decides by path alone, could not fail just one of them.
        s.route("POST", api("travaux/6/elements/"), [essais](const test::RequeteRecue &r) {
            const bool totem = test::objetJson(r.corps).value("designation").toString() == u"Totem";
            // The counter moves only for Totem, because && stops at the first false. Its first
            // request sees 0 and fails; the next sees 1 and gets through.
            if (totem && (*essais)++ == 0)
                return test::ReponseScriptee::json(R"({"detail":"Panne du serveur"})", 400);
            return test::ReponseScriptee::json(totem ? R"({"id":61})" : R"({"id":60})", 201);
        });
        // The first save creates Bâche as element 60, then stops on Totem.
        essai.enregistrer(e);
        QCOMPARE(essai.fenetre.message(), QStringLiteral("Panne du serveur"));
        // Retouché avant le nouvel envoi : la retouche va sur l'élément créé.
        a->designation = QStringLiteral("Bâche recto");
        essai.enregistrer(e);
        QVERIFY(test::attendreQue([&] { return essai.issue->finie; }));
        // The first save accounts for the two first POST requests. The second changes element 60,
        // then creates Totem: Bâche is not posted again although its draft was edited.
        QCOMPARE(envois(s), QStringList({"POST " + api("travaux/6/elements/"), "POST " + api("travaux/6/elements/"),
                                         "PATCH " + api("elements/60/"), "POST " + api("travaux/6/elements/")}));
        // The difference is measured against what was sent at the creation, so only the new
        // designation goes out.
        QCOMPARE(corpsDe(s, "PATCH " + api("elements/60/")), QByteArray(R"({"designation":"Bâche recto"})"));
    }
};

QTEST_MAIN(TestFormulaireTravail)
#include "tst_formulaire_travail.moc"
