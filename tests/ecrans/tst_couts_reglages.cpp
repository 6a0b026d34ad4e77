// L'onglet des coûts, vrais widgets hors écran contre le serveur de test : l'enregistrement part
// dans l'ordre (rôles, machines, coefficient par défaut, paramètres) et s'arrête au premier champ
// illisible ou à la première requête refusée ; un réglage non touché ne change pas en repartant ;
// sans « voir_couts », pas de machines ; le formulaire des machines seul.

#include "ecrans/administration.h"
#include "ecrans/couts.h"

#include "theme.h"
#include "widgets/champs.h"
#include "widgets/communs.h"

#include "support/aide_fiche.h"
#include "support/fenetre_essai.h"
#include "support/reponses_en_route.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>

using namespace test;

namespace {

const QString cheminRoles = QStringLiteral("/api/v1/admin/roles/");
const QString cheminParametres = QStringLiteral("/api/v1/admin/parametres/");
const QString cheminMachines = QStringLiteral("/api/v1/machines/");

// QJsonDocument takes an array or an object, not a plain value, hence the choice. The compact form
// puts no spaces or line breaks in the body.
QByteArray json(const QJsonValue &v)
{
    return v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                       : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
}

// The rate is a free JSON value because the data below mixes the forms the tab must read: a number
// (45), a string (« 9.5 ») and null for a role without a rate.
QJsonObject role(qint64 id, const QString &nom, QJsonValue taux)
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("nom"), nom}, {QStringLiteral("taux_horaire"), taux}};
}

// Des valeurs à trois décimales : montrées arrondies à deux, elles repartiraient changées.
const QJsonArray roles{role(1, QStringLiteral("Direction"), 45), role(2, QStringLiteral("Commercial"), QStringLiteral("9.5")),
                       role(3, QStringLiteral("Pose"), 20.125), role(4, QStringLiteral("Stagiaire"), QJsonValue::Null)};

// The default coefficient is a string with a trailing zero, the others are numbers.
// sansChangement() relies on this mix to check that each value leaves in the form it came in.
const QJsonObject parametres{
    {QStringLiteral("entreprise_nom"), QStringLiteral("Atelier")},
    {QStringLiteral("coefficient_vente"), QStringLiteral("1.80")},
    {QStringLiteral("coefficients_vente"), QJsonObject{{QStringLiteral("plv"), 1.9}, {QStringLiteral("grand_format"), 1.75}}},
    {QStringLiteral("temps_standard_m2"), QJsonObject{{QStringLiteral("pose"), 0.125}, {QStringLiteral("infographie"), 6}}},
};

// The second machine has no « nom » and a null machine cost. It must therefore appear under its
// short name, with an empty second field.
const QJsonArray machines{
    QJsonObject{{QStringLiteral("id"), 1}, {QStringLiteral("nom"), QStringLiteral("Imprimante solvant")},
                {QStringLiteral("nom_court"), QStringLiteral("Solvant")}, {QStringLiteral("cout_encre_m2"), 0.125},
                {QStringLiteral("cout_machine_m2"), 1.6}},
    QJsonObject{{QStringLiteral("id"), 2}, {QStringLiteral("nom_court"), QStringLiteral("Latex")},
                {QStringLiteral("cout_encre_m2"), QStringLiteral("3.4")}, {QStringLiteral("cout_machine_m2"), QJsonValue::Null}},
};

// One costs tab with its scripted server. The constructor signs in and sets the routes, ouvrir()
// shows the tab and clears the request log, then enregistrer() saves, and ecritures() and corps()
// read what arrived. A test that needs a refusal replaces a route between construction and
// ouvrir() or before saving.
struct Essai {
    Banc banc;
    // Empty until ouvrir() fills it, and emptied first by the destructor, so the window never
    // outlives the bench that serves it.
    std::optional<Fenetre> fenetre;
    // The window owns the tab. This pointer becomes null by itself when the tab is destroyed.
    QPointer<ReglagesCouts> onglet;

    // With false, the user is still in the direction but lacks « voir_couts »: the right alone
    // decides on the machines section.
    explicit Essai(bool voirCouts = true)
    {
        QJsonArray droits;
        if (voirCouts)
            droits.append(QStringLiteral("voir_couts"));
        banc.connecte(utilisateur(1, {{QStringLiteral("est_direction"), true}, {QStringLiteral("droits"), droits}}));
        banc.serveur.route("GET", cheminRoles, ReponseScriptee::json(json(roles)));
        banc.serveur.route("GET", cheminParametres, ReponseScriptee::json(json(parametres)));
        banc.serveur.route("GET", cheminMachines, ReponseScriptee::json(json(machines)));
        // The four roles accept a change with the same small reply. The tests look at what was
        // sent, so its content differs on purpose from the values typed.
        for (int id = 1; id <= 4; ++id)
            banc.serveur.route("PATCH", cheminRoles + QString::number(id) + u'/',
                               ReponseScriptee::json(json(role(id, QStringLiteral("R"), 1))));
        for (int id = 1; id <= 2; ++id)
            banc.serveur.route("PATCH", cheminMachines + QString::number(id) + u'/', ReponseScriptee::json("{}"));
        banc.serveur.route("PATCH", cheminParametres, ReponseScriptee::json(json(parametres)));
    }

    // The order matters: the window and its widgets go first, then the replies still under way are
    // left to arrive while the server and the bench exist.
    ~Essai()
    {
        fenetre.reset();
        laisserArriverLesReponses(banc);
    }

    // Opens the administration screen directly on the costs tab and returns once everything has
    // been read. Routes meant to affect this first read must be set before the call.
    void ouvrir()
    {
        fenetre.emplace(true);
        auto *ecran = new EcranAdministration(banc.services(), true, VueAdmin::couts);
        fenetre->poser(ecran);
        onglet = qobject_cast<ReglagesCouts *>(ecran->vueCourante());
        QVERIFY(onglet);
        QVERIFY(attendreQue([this] { return onglet->charge(); }));
        // The machines are read on their own, so they need a second wait. Without « voir_couts »
        // there is no editor and nothing to wait for.
        if (CoutsMachines *editeur = onglet->editeurMachines())
            QVERIFY(attendreQue([editeur] { return editeur->machines().has_value(); }));
        // Forgets the requests of the opening, so that what is counted later comes from the test's
        // own actions.
        banc.serveur.oublier();
    }

    // Les écritures reçues, « MÉTHODE chemin », dans l'ordre.
    QStringList ecritures() const
    {
        QStringList liste;
        // Reads are skipped, so a re-read after a successful save does not disturb the expected
        // list.
        for (const RequeteRecue &r : banc.serveur.requetes())
            if (r.methode != "GET")
                liste.append(QString::fromLatin1(r.methode) + u' ' + r.chemin);
        return liste;
    }

    // Gives the body of the first PATCH received on this path, or an empty array if there was
    // none.
    QByteArray corps(const QString &chemin) const
    {
        for (const RequeteRecue &r : banc.serveur.requetes())
            if (r.methode == "PATCH" && r.chemin == chemin)
                return r.corps;
        return {};
    }

    // One click may start a chain of requests. The tab stays busy until the chain ends or stops,
    // so the log is complete when this returns.
    void enregistrer()
    {
        QTest::mouseClick(onglet->bouton(), Qt::LeftButton);
        QVERIFY(attendreQue([this] { return !onglet->occupe(); }));
    }
};

// Types as a user would, by key presses. The old text is selected and deleted first, so an empty
// text simply leaves the field cleared.
void saisir(ChampNombre *champ, const QString &texte)
{
    QLineEdit *ligne = champ->ligne();
    ligne->setFocus();
    ligne->selectAll();
    QTest::keyClick(ligne, Qt::Key_Backspace);
    QTest::keyClicks(ligne, texte);
}

// Un cas d'enregistrement : ce qu'on tape, la requête refusée s'il y en a une, puis ce qui doit
// être parti et le message montré.
struct Cas {
    // The typing done once the tab is open, before the save.
    std::function<void(ReglagesCouts *)> saisie;
    // Either a path alone or a « PATCH path » text like the constants below; ordre() accepts both.
    // Empty when the server refuses nothing.
    QString refusee;
    // The writes expected, in order. A refused request is among them, since the server did receive
    // it.
    QStringList ecritures;
    QString message;
    // True when the message must be shown as an error. « tout passe » is the one case that sets it
    // to false.
    bool erreur = true;
};

// These texts have exactly the form built by ecritures(), so the lists can be compared directly.
const QString role1 = QStringLiteral("PATCH /api/v1/admin/roles/1/");
const QString role4 = QStringLiteral("PATCH /api/v1/admin/roles/4/");
const QString machine1 = QStringLiteral("PATCH /api/v1/machines/1/");
const QString machine2 = QStringLiteral("PATCH /api/v1/machines/2/");
const QString envoiParametres = QStringLiteral("PATCH /api/v1/admin/parametres/");

// Le rôle 1 et la machine 1 changent, le rôle 4 prend un taux : ils partent avant ce qui échoue.
void changerAvant(ReglagesCouts *o)
{
    // 45 becomes 48,5: a real change, so role 1 leaves first.
    saisir(o->champRole(1), QStringLiteral("48,5"));
    // Role 4 had no rate: going from empty to 12 also counts as a change.
    saisir(o->champRole(4), QStringLiteral("12"));
    // The second field of the pair is the machine cost, which goes from 1.6 to 1,75. The ink cost
    // is left alone.
    saisir(o->editeurMachines()->champs(1).second, QStringLiteral("1,75"));
}

// The table is built on the first call and then shared: ordre_data() takes the names from it and
// ordre() finds each case again by its name. The cases move the failure further along the save,
// and the list of writes grows accordingly.
const QMap<QString, Cas> &cas()
{
    static const QMap<QString, Cas> table{
        {QStringLiteral("taux négatif"),
         {[](ReglagesCouts *o) {
              saisir(o->champRole(1), QStringLiteral("48,5"));
              // A negative rate is refused on the tab. Role 1 has already left by then, and role
              // 4, though valid, does not leave because it comes after role 3.
              saisir(o->champRole(3), QStringLiteral("-1"));
              saisir(o->champRole(4), QStringLiteral("12"));
          },
          {}, {role1}, QStringLiteral("Coût horaire illisible pour Pose : saisissez un nombre, par exemple 9,5.")}},
        {QStringLiteral("rôle refusé"),
         {changerAvant, role1, {role1}, QStringLiteral("Taux refusé.")}},
        {QStringLiteral("machine illisible"),
         {[](ReglagesCouts *o) {
              changerAvant(o);
              // Machine 2 is read only when its turn comes, so the roles and machine 1 are already
              // saved when the error stops the rest.
              saisir(o->editeurMachines()->champs(2).first, QStringLiteral("trois"));
          },
          {}, {role1, role4, machine1}, QStringLiteral("Coût illisible pour Latex : saisissez un nombre, par exemple 3,5.")}},
        {QStringLiteral("machine refusée"),
         {changerAvant, machine1, {role1, role4, machine1}, QStringLiteral("Taux refusé.")}},
        {QStringLiteral("coefficient par défaut illisible"),
         {[](ReglagesCouts *o) {
              changerAvant(o);
              // The default coefficient is read after the machines and before the settings are
              // sent: three writes have left, but not the settings.
              saisir(o->champCoefficient(), QStringLiteral("1,8x"));
          },
          {}, {role1, role4, machine1}, QStringLiteral("Coefficient de vente illisible : saisissez un nombre, par exemple 1,8.")}},
        {QStringLiteral("PLV illisible"),
         {[](ReglagesCouts *o) {
              changerAvant(o);
              saisir(o->champType(QStringLiteral("plv")), QStringLiteral("beaucoup"));
              // Two fields are wrong here. The message must speak of the coefficient, because the
              // coefficients are read before the standard times.
              saisir(o->champEtape(QStringLiteral("finition")), QStringLiteral("cinq"));
          },
          {}, {role1, role4, machine1}, QStringLiteral("Coefficient de vente illisible : saisissez un nombre, par exemple 1,8.")}},
        {QStringLiteral("temps standard illisible"),
         {[](ReglagesCouts *o) {
              changerAvant(o);
              // The coefficients are valid this time, yet none of them is saved: the three
              // settings leave in a single request, which one unreadable time holds back.
              saisir(o->champEtape(QStringLiteral("finition")), QStringLiteral("cinq"));
          },
          {}, {role1, role4, machine1}, QStringLiteral("Temps standard illisible : saisissez un nombre, par exemple 1,8.")}},
        {QStringLiteral("paramètres refusés"),
         {changerAvant, cheminParametres, {role1, role4, machine1, envoiParametres}, QStringLiteral("Taux refusé.")}},
        {QStringLiteral("tout passe"),
         {changerAvant, {}, {role1, role4, machine1, envoiParametres},
          QStringLiteral("Coûts enregistrés : ils s’appliquent au coût de revient des travaux."), false}},
    };
    return table;
}

} // namespace

// Checks the costs tab from the first display to the save: how values are shown, what leaves, in
// which order, and where the save stops. Most tests open an Essai, type into fields, save, then
// compare the writes received with an exact list. Roles and machines leave one by one and only if
// changed, while the settings leave together at the end. This is why a failure can leave part of
// the work saved, and why a second attempt must send only what remains.
class TestCoutsReglages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { appliquerTheme(*qApp); }

    // Les champs montrent chaque valeur en entier (trois décimales au plus).
    void remplissage()
    {
        Essai essai;
        essai.ouvrir();
        ReglagesCouts *o = essai.onglet;
        QCOMPARE(o->champRole(1)->texte(), QStringLiteral("45"));
        QCOMPARE(o->champRole(2)->texte(), QStringLiteral("9,5"));
        QCOMPARE(o->champRole(3)->texte(), QStringLiteral("20,125"));
        QCOMPARE(o->champRole(4)->texte(), QString());
        // The server gave « 1.80 »: the field shows it with a comma and without the trailing zero.
        QCOMPARE(o->champCoefficient()->texte(), QStringLiteral("1,8"));
        QCOMPARE(o->champType(QStringLiteral("plv"))->texte(), QStringLiteral("1,9"));
        // A type without a coefficient in the settings still has its field, left empty.
        QCOMPARE(o->champType(QStringLiteral("habillage_pdv"))->texte(), QString());
        QCOMPARE(o->champEtape(QStringLiteral("pose"))->texte(), QStringLiteral("0,125"));
        // An unknown step gives no field at all, unlike a known one without a value.
        QVERIFY(!o->champEtape(QStringLiteral("autre")));
        QCOMPARE(o->editeurMachines()->champs(1).first->texte(), QStringLiteral("0,125"));
        QCOMPARE(o->editeurMachines()->champs(2).first->texte(), QStringLiteral("3,4"));
        QCOMPARE(o->editeurMachines()->champs(2).second->texte(), QString());
        QStringList textes = libellesDe(*o);
        textes.append(o->bouton()->text());
        // The two machine names check both cases: the full name when there is one, otherwise the
        // short name.
        for (const char *attendu : {"coût horaire par rôle", "main-d’œuvre prévue · minutes par m²",
                                    "prix conseillé · coefficients de vente", "coûts des machines au m²", "Imprimante solvant",
                                    "Latex", "Enregistrer les coûts"})
            QVERIFY2(textes.contains(QString::fromUtf8(attendu)), attendu);
    }

    // Rien de touché : aucun rôle ni aucune machine ne part, les trois clés des paramètres
    // partent telles qu'elles étaient, dans l'ordre des champs.
    void sansChangement()
    {
        Essai essai;
        essai.ouvrir();
        essai.enregistrer();
        QCOMPARE(essai.ecritures(), QStringList{envoiParametres});
        // « 1.80 » leaves as the same string, although the field shows « 1,8 », and 6 stays a
        // number. Rebuilding the values from the displayed text would change them.
        QCOMPARE(essai.corps(cheminParametres),
                 QByteArray(R"({"coefficient_vente":"1.80","coefficients_vente":{"grand_format":1.75,"plv":1.9},)"
                            R"("temps_standard_m2":{"infographie":6,"pose":0.125}})"));
    }

    void ordre_data()
    {
        QTest::addColumn<QString>("nom");
        // One row per case, named after its key. The row carries just the name, and ordre() uses
        // it to find the functions and lists in the table.
        for (auto it = cas().cbegin(); it != cas().cend(); ++it)
            QTest::newRow(qPrintable(it.key())) << it.key();
    }

    void ordre()
    {
        QFETCH(QString, nom);
        const Cas c = cas().value(nom);
        Essai essai;
        if (!c.refusee.isEmpty()) {
            // A text such as « PATCH /api/v1/admin/roles/1/ » is cut after its first space to keep
            // the path. One that already starts with « / » is used as it is.
            const QString chemin = c.refusee.startsWith(u'/') ? c.refusee : c.refusee.section(u' ', 1);
            // Replaces the successful reply set by the constructor, for PATCH alone: the GET on
            // the same path still works, so the tab can open.
            essai.banc.serveur.route("PATCH", chemin, ReponseScriptee::json(R"({"detail":"Taux refusé."})", 400));
        }
        essai.ouvrir();
        c.saisie(essai.onglet);
        essai.enregistrer();
        QCOMPARE(essai.ecritures(), c.ecritures);
        QCOMPARE(essai.fenetre->message(), c.message);
        QCOMPARE(essai.fenetre->messageErreur(), c.erreur);
        // The button must be usable again after a failure as after a success, since the user may
        // correct the field and save again.
        QVERIFY(essai.onglet->bouton()->isEnabled());
        // Ce qui est parti, dans sa forme : trois décimales, une machine entière, null pour un vide.
        if (c.ecritures.contains(role1))
            QCOMPARE(essai.corps(cheminRoles + QStringLiteral("1/")), QByteArray(R"({"taux_horaire":"48.500"})"));
        // A changed machine leaves with both costs: 0.125, which was not touched, goes along with
        // the new 1.750.
        if (c.ecritures.contains(machine1))
            QCOMPARE(essai.corps(cheminMachines + QStringLiteral("1/")),
                     QByteArray(R"({"cout_encre_m2":"0.125","cout_machine_m2":"1.750"})"));
        // Seul un enregistrement réussi relit l'onglet.
        int relectures = 0;
        // ouvrir() has emptied the log, so a GET on the roles seen here can only be a read made
        // after the save.
        for (const RequeteRecue &r : essai.banc.serveur.requetes())
            relectures += r.methode == "GET" && r.chemin == cheminRoles ? 1 : 0;
        QCOMPARE(relectures, c.erreur ? 0 : 1);
    }

    // Vider un taux l'efface ; un taux retapé égal ne part pas.
    void tauxVideOuEgal()
    {
        Essai essai;
        essai.ouvrir();
        // Going from 45 to empty is a change: it leaves as null, not as 0.
        saisir(essai.onglet->champRole(1), QString());
        // The comparison is made on the number, not on the text: 9,50 equals the 9.5 received, so
        // role 2 does not leave.
        saisir(essai.onglet->champRole(2), QStringLiteral("9,50"));
        saisir(essai.onglet->champCoefficient(), QString());
        // An emptied type disappears from its object, whereas the emptied default coefficient is
        // sent as null.
        saisir(essai.onglet->champType(QStringLiteral("plv")), QString());
        essai.enregistrer();
        QCOMPARE(essai.ecritures(), (QStringList{role1, envoiParametres}));
        QCOMPARE(essai.corps(cheminRoles + QStringLiteral("1/")), QByteArray(R"({"taux_horaire":null})"));
        QCOMPARE(essai.corps(cheminParametres),
                 QByteArray(R"({"coefficient_vente":null,"coefficients_vente":{"grand_format":1.75},)"
                            R"("temps_standard_m2":{"infographie":6,"pose":0.125}})"));
    }

    // Un essai après l'échec ne renvoie pas ce qui est déjà enregistré.
    void nouvelEssaiApresEchec()
    {
        Essai essai;
        essai.ouvrir();
        changerAvant(essai.onglet);
        // Stops the save after the roles and the machine, just before the settings.
        saisir(essai.onglet->champCoefficient(), QStringLiteral("x"));
        essai.enregistrer();
        QCOMPARE(essai.ecritures(), (QStringList{role1, role4, machine1}));
        // Empties the log between the two attempts, so that the second list shows the second
        // attempt alone.
        essai.banc.serveur.oublier();
        saisir(essai.onglet->champCoefficient(), QStringLiteral("2"));
        essai.enregistrer();
        // The rates saved the first time are now the reference values. They no longer differ from
        // the fields, so only the settings leave.
        QCOMPARE(essai.ecritures(), QStringList{envoiParametres});
    }

    // Sans « voir_couts », ni section des machines ni lecture des machines.
    void sansVoirCouts()
    {
        Essai essai(false);
        essai.ouvrir();
        QVERIFY(!essai.onglet->editeurMachines());
        QVERIFY(!libellesDe(*essai.onglet).contains(QStringLiteral("coûts des machines au m²")));
        for (const RequeteRecue &r : essai.banc.serveur.requetes())
            QVERIFY(r.chemin != cheminMachines);
        // The rest of the tab must work without the machines editor: the save goes from the roles
        // straight to the settings.
        saisir(essai.onglet->champRole(1), QStringLiteral("50"));
        essai.enregistrer();
        QCOMPARE(essai.ecritures(), (QStringList{role1, envoiParametres}));
    }

    // Un échec de lecture des machines s'écrit à leur place, en rouge.
    void machinesIllisibles()
    {
        Essai essai;
        essai.banc.serveur.route("GET", cheminMachines, ReponseScriptee::json(R"({"detail":"Machines indisponibles."})", 500));
        essai.fenetre.emplace(true);
        // The editor is placed alone in the window. ouvrir() would not do here, because it waits
        // for machines that this failed read never brings.
        auto *editeur = new CoutsMachines(essai.banc.services());
        essai.fenetre->poser(editeur);
        QVERIFY(attendreQue([editeur] { return visible<QLabel>(editeur, QStringLiteral("erreurMachines")) != nullptr; }));
        // For a 500, the « detail » of the reply is not shown: a general message takes its place.
        QCOMPARE(visible<QLabel>(editeur, QStringLiteral("erreurMachines"))->text(),
                 QStringLiteral("Le serveur rencontre un problème. Réessayez dans un instant."));
        // Rien de lu, rien à enregistrer.
        attendre(editeur->enregistrer());
        // The log was not emptied in this test, but ecritures() leaves out the failed read, so the
        // empty list means that no write was sent.
        QCOMPARE(essai.ecritures(), QStringList{});
    }
};

QTEST_MAIN(TestCoutsReglages)
#include "tst_couts_reglages.moc"
