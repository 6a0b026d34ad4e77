// La banque des véhicules, vrais widgets hors écran contre le serveur de test : la recherche
// qui passe par les jumeaux, la liste par marque et ses puces de catégorie, la création d'un
// modèle qui ouvre sa fiche, et la banque des magasins à l'étroit.

#include "ecrans/vehicules.h"

#include "ecrans/magasins.h"
#include "ecrans/vehicules_fiche.h"
#include "ecrans/vehicules_formulaires.h"
#include "push.h"
#include "theme.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"
#include "widgets/navigateur.h"

#include "support/attente.h"
#include "support/environnement.h"
#include "support/fenetre_essai.h"

#include <QAbstractItemModelTester>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using modeles::VehiculeResume;
using test::attendreQue;
using test::ReponseScriptee;
using test::utilisateur;

namespace {

// The same path answers two methods here: GET reads the whole list and POST creates a vehicle. The
// routes for one vehicle are written out with its id and a closing slash.
const QString cheminVehicules = QStringLiteral("/api/v1/vehicules/");

// Builds one entry of the list as the server would send it. The four fixed keys suffice for an
// entry; whatever is left out of plus stays absent from the JSON, which is how the tests reach the
// case of a vehicle with no twins, body or counts.
QJsonObject resume(qint64 id, const QString &marque, const QString &modele, const QString &categorie,
                   const QJsonObject &plus = {})
{
    QJsonObject o{{QStringLiteral("id"), id},
                  {QStringLiteral("marque"), marque},
                  {QStringLiteral("modele"), modele},
                  {QStringLiteral("categorie"), categorie}};
    // QJsonObject::insert replaces the value of a key already there, so a key given in plus wins
    // over the fixed ones.
    for (auto it = plus.begin(); it != plus.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// Une petite banque : une marque que l'ordre du serveur interrompt, des jumeaux, une
// catégorie inconnue du client, une marque vide.
QJsonArray banque()
{
    // The order matters as much as the content. The entry at index i has id i + 1, and the tests
    // use both: removeAt(1) drops id 2 and ligneDe(3) finds the entry at index 2. Renault sits
    // between the two Fiat entries so that the Fiat heading has to come back a second time. Adding
    // or moving an entry changes the counts and row lists expected further down.
    return {
        resume(1, QStringLiteral("Fiat"), QStringLiteral("Ducato"), QStringLiteral("fourgon"),
               {{QStringLiteral("generation"), QStringLiteral("III")},
                {QStringLiteral("version"), QStringLiteral("L2H2")},
                {QStringLiteral("annees"), QStringLiteral("2006→")},
                {QStringLiteral("carrosserie"), QStringLiteral("Fourgon tôlé")},
                {QStringLiteral("jumeaux"), QStringLiteral("Citroën Jumper II, Peugeot Boxer II")},
                {QStringLiteral("nb_mesures"), 4},
                {QStringLiteral("nb_fichiers"), 1}}),
        resume(2, QStringLiteral("Renault"), QStringLiteral("Kangoo"), QStringLiteral("fourgonnette")),
        resume(3, QStringLiteral("Fiat"), QStringLiteral("Scudo"), QStringLiteral("fourgon"),
               {{QStringLiteral("jumeaux"), QStringLiteral("Citroën Jumpy")}}),
        resume(4, QStringLiteral("Isuzu"), QStringLiteral("NPR"), QStringLiteral("benne")),
        resume(5, QString(), QStringLiteral("Sans marque"), QStringLiteral("pick_up"), {{QStringLiteral("nb_mesures"), 1}}),
    };
}

// Gives the body of a scripted reply. Called with {} it receives an empty array and returns "[]",
// which is a valid empty bank.
QByteArray json(const QJsonArray &liste)
{
    return QJsonDocument(liste).toJson(QJsonDocument::Compact);
}

// Puts the mark of the active chip into the text itself, so one comparison of lists checks the
// labels, their order, the counts and which chip is active.
QStringList textesPuces(const QList<OngletEnTete *> &puces)
{
    QStringList liste;
    for (const OngletEnTete *p : puces)
        liste.append(p->text() + (p->actif() ? QStringLiteral(" [actif]") : QString()));
    return liste;
}

// Les lignes de la liste, lues dans le modèle : « # en-tête », les noms, « + » pour l'ajout.
QStringList lignes(const ListeVehicules *liste)
{
    // Reads the model and not the painted view, so the expected lists don't depend on size,
    // scrolling or font. The prefixes keep a heading apart from a vehicle that has the same text.
    QStringList sortie;
    const ModeleVehicules *m = liste->modele();
    for (int i = 0; i < m->rowCount(); ++i) {
        const QString texte = m->index(i).data().toString();
        // The switch has no default: a kind of row that isn't listed here would add nothing to the
        // result, so a new kind needs its own case.
        switch (m->genre(i)) {
        case ModeleVehicules::Genre::enTete: sortie.append(u'#' + texte); break;
        case ModeleVehicules::Genre::vehicule: sortie.append(texte); break;
        case ModeleVehicules::Genre::ajout: sortie.append(QStringLiteral("+")); break;
        }
    }
    return sortie;
}

// Clicks 40 pixels right of and 20 below the top left corner of the row. The event goes to the
// viewport because that is the widget of an item view that receives the mouse. The row must be at
// least that large and in sight for the click to land on it.
void cliquer(ListeVehicules *liste, int ligne)
{
    QTest::mouseClick(liste->vue()->viewport(), Qt::LeftButton, {}, liste->placeLigne(ligne).topLeft() + QPoint(40, 20));
}

// Searches all descendants, not just direct children, and returns the first tool button with this
// accessible name, or nullptr when there is none.
QToolButton *boutonNomme(QWidget *racine, const QString &nom)
{
    for (QToolButton *b : racine->findChildren<QToolButton *>())
        if (b->accessibleName() == nom)
            return b;
    return nullptr;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows for the one it is named after. The screen tests each build their own bench,
// window and screen, so no test relies on what an earlier one left behind.
class TestVehicules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test, so the widgets built later already find the theme applied
    // to the application.
    void initTestCase() { appliquerTheme(*qApp); }

    void recherche_data();
    void recherche();
    void libellesEtDetail();

    void listeParMarqueEtPuces();
    void rechercheEtJumeaux();
    void categorieGardeApresRechargement();
    void sansLeDroit();
    void nouveauVehiculeOuvreSaFiche();
    void banqueDesMagasinsALEtroit();
    void suppressionRetireDeLaListe();
};

// All rows query the same vehicle, the Ducato at index 0. The two booleans are the expected match
// with the twins counted and with them left out. The twins line is expected when the query needs
// the twins to match, and empty when the vehicle's own fields are enough or nothing matches.
void TestVehicules::recherche_data()
{
    QTest::addColumn<QString>("requete");
    QTest::addColumn<bool>("avecJumeaux");
    QTest::addColumn<bool>("sansJumeaux");
    QTest::addColumn<QString>("ligneJumeaux");
    const QString jumeaux = QStringLiteral("même carrosserie : Citroën Jumper II, Peugeot Boxer II");
    QTest::newRow("par les jumeaux seuls") << QStringLiteral("citroen jumper") << true << false << jumeaux;
    QTest::newRow("accent dans la requête") << QStringLiteral("Citroën") << true << false << jumeaux;
    QTest::newRow("ses propres champs") << QStringLiteral("ducato") << true << true << QString();
    // The words may be found in different places: "fiat" in the brand, "boxer" in the twins.
    // Leaving the twins out loses the second word, so the match fails and the twins line has to
    // explain it.
    QTest::newRow("les siens et ses jumeaux") << QStringLiteral("fiat boxer") << true << false << jumeaux;
    // Words match as parts of words and in any order: "l2" lies in the version L2H2 and "duc" in
    // Ducato.
    QTest::newRow("dans le désordre, dans les mots") << QStringLiteral("l2 duc") << true << true << QString();
    QTest::newRow("années et carrosserie") << QStringLiteral("2006 tole") << true << true << QString();
    // A query without a word filters nothing out, so it matches whether or not the twins count.
    QTest::newRow("que des blancs") << QStringLiteral("  \t ") << true << true << QString();
    // All words must be found. "ducato" is there but "master" is in neither the vehicle's fields
    // nor its twins, so the whole query fails.
    QTest::newRow("un mot absent") << QStringLiteral("ducato master") << false << false << QString();
}

void TestVehicules::recherche()
{
    QFETCH(QString, requete);
    QFETCH(bool, avecJumeaux);
    QFETCH(bool, sansJumeaux);
    QFETCH(QString, ligneJumeaux);
    const VehiculeResume v = VehiculeResume::json(banque().at(0).toObject());
    QCOMPARE(vehiculeCorrespond(v, requete), avecJumeaux);
    QCOMPARE(vehiculeCorrespond(v, requete, false), sansJumeaux);
    // The leading :: is needed because the local variable fetched above has the same name as the
    // function and hides it.
    QCOMPARE(::ligneJumeaux(v, requete), ligneJumeaux);
}

void TestVehicules::libellesEtDetail()
{
    QCOMPARE(libelleCategorie(QStringLiteral("chassis_cabine")), QStringLiteral("Châssis-cabine (caisse fabriquée)"));
    // A category the client has no label for is shown by its code, not by an empty text.
    QCOMPARE(libelleCategorie(QStringLiteral("benne")), QStringLiteral("benne"));
    QCOMPARE(libelleDe(piecesVehicule(), QStringLiteral("portes_arriere")), QStringLiteral("Portes arrière"));
    QCOMPARE(libelleDe(fiabilitesVehicule(), QStringLiteral("verifie")), QStringLiteral("Vérifié sur le véhicule"));
    QCOMPARE(tonFiabilite(QStringLiteral("a_mesurer")), TonEtiquette::danger);
    // An unknown reliability code still gets a tone, the alert one, and not the danger tone of
    // "a_mesurer".
    QCOMPARE(tonFiabilite(QStringLiteral("inconnu")), TonEtiquette::alerte);
    // The counts agree in number: 4 gives "mesures" and 1 gives "fichier".
    QCOMPARE(detailVehicule(VehiculeResume::json(banque().at(0).toObject())),
             QStringLiteral("2006→ · Fourgon tôlé · 4 mesures · 1 fichier"));
    // Sans carrosserie, la catégorie ; inconnue, son code.
    QCOMPARE(detailVehicule(VehiculeResume::json(banque().at(3).toObject())), QStringLiteral("benne"));
    // A known category gives its label, and a count missing from the JSON leaves no part behind:
    // there is no "0 fichier" at the end.
    QCOMPARE(detailVehicule(VehiculeResume::json(banque().at(4).toObject())), QStringLiteral("Pick-up · 1 mesure"));
    // La catégorie n'entre pas dans la recherche, ni par sa clé ni par son libellé.
    QVERIFY(!vehiculeCorrespond(VehiculeResume::json(banque().at(1).toObject()), QStringLiteral("fourgonnette")));
    // The counterpart of the refusal above: the same vehicle is found by its brand plus the
    // beginning of its model.
    QVERIFY(vehiculeCorrespond(VehiculeResume::json(banque().at(1).toObject()), QStringLiteral("renault kang")));
}

void TestVehicules::listeParMarqueEtPuces()
{
    // Locals are destroyed in reverse order, so the window goes before the bench whose services
    // the screen was given. Keep the bench declared first.
    test::Banc banc;
    banc.connecte(utilisateur(3));
    banc.serveur.route("GET", cheminVehicules, ReponseScriptee::json(json(banque())));
    // With true the window takes the desktop layout, which is what makes the desktop line checked
    // below visible.
    test::Fenetre fenetre(true);
    auto *ecran = new EcranVehicules(banc.services(), true);
    fenetre.poser(ecran);
    // The list doesn't exist until the bank has been loaded, and the load is asynchronous. Reading
    // liste() without this wait could dereference a null pointer.
    QVERIFY(attendreQue([&] { return ecran->liste() != nullptr; }));
    // The tester watches the model until the test ends and reports any broken model rule, such as
    // a wrong row count after a filter, as a failure of this test.
    QAbstractItemModelTester testeur(ecran->liste()->modele(), QAbstractItemModelTester::FailureReportingMode::QtTest);

    // Les comptes sur toute la banque ; pas de puce pour une catégorie inconnue.
    QCOMPARE(textesPuces(ecran->puces()),
             (QStringList{QStringLiteral("tous · 5 [actif]"), QStringLiteral("fourgonnettes · 1"),
                          QStringLiteral("fourgons · 2"), QStringLiteral("pick-up · 1")}));
    // Un en-tête à chaque changement de marque, l'ordre du serveur gardé ; une marque vide a le sien.
    QCOMPARE(lignes(ecran->liste()),
             (QStringList{QStringLiteral("#fiat"), QStringLiteral("Ducato III"), QStringLiteral("#renault"),
                          QStringLiteral("Kangoo"), QStringLiteral("#fiat"), QStringLiteral("Scudo"),
                          QStringLiteral("#isuzu"), QStringLiteral("NPR"), QStringLiteral("#"),
                          QStringLiteral("Sans marque")}));
    // The second constructor argument decides this: with true the screen has no close button, with
    // false, as in rechercheEtJumeaux, it has one.
    QVERIFY(!ecran->boutonFermer());
    QVERIFY(ecran->ligneBureau()->isVisible());
    QCOMPARE(ecran->ligneBureau()->text(),
             QStringLiteral("Mesures des pièces de carrosserie habillées, gabarits et photos des véhicules."));
    const ModeleVehicules *modele = ecran->liste()->modele();
    // ligneDe turns a vehicle id into a row. Headings take rows as well, so the two numbers differ
    // in general: Scudo has id 3 but stands on row 5 of the unfiltered list.
    const QModelIndex ducato = modele->index(modele->ligneDe(1));
    QCOMPARE(ducato.data(ModeleVehicules::RoleVersion).toString(), QStringLiteral("L2H2"));
    QVERIFY(ducato.data(ModeleVehicules::RoleMesure).toBool());
    QVERIFY(!modele->index(modele->ligneDe(2)).data(ModeleVehicules::RoleMesure).toBool());

    // Chip 2 is "fourgons · 2". With Kangoo filtered out the two Fiat entries become neighbours,
    // so a single heading is expected where the full list had two: headings follow the rows shown.
    ecran->puces().at(2)->click();
    QCOMPARE(lignes(ecran->liste()), (QStringList{QStringLiteral("#fiat"), QStringLiteral("Ducato III"), QStringLiteral("Scudo")}));
    ecran->puces().at(2)->click(); // la puce active le reste
    QCOMPARE(ecran->categorie(), std::optional<QString>(QStringLiteral("fourgon")));
    QVERIFY(ecran->puces().at(2)->actif());
    ecran->puces().at(0)->click();
    // "tous" is the absence of a category, nullopt, and not a code of its own.
    QCOMPARE(ecran->categorie(), std::nullopt);
    // All five come back, including the "benne" that has no chip and can be reached through "tous"
    // alone.
    QCOMPARE(ecran->montres().size(), 5);
}

void TestVehicules::rechercheEtJumeaux()
{
    test::Banc banc;
    banc.connecte(utilisateur(3));
    banc.serveur.route("GET", cheminVehicules, ReponseScriptee::json(json(banque())));
    test::Fenetre fenetre;
    auto *ecran = new EcranVehicules(banc.services(), false);
    fenetre.poser(ecran);
    QVERIFY(attendreQue([&] { return ecran->liste() != nullptr; }));
    QAbstractItemModelTester testeur(ecran->liste()->modele(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Forgets the request of the first load, so that the check at the end counts what the searches
    // themselves send.
    banc.serveur.oublier();
    QVERIFY(!ecran->ligneBureau()->isVisible());
    QVERIFY(ecran->boutonFermer());
    QCOMPARE(ecran->champRecherche()->placeholderText(), QStringLiteral("Marque, modèle, version…"));

    const ModeleVehicules *modele = ecran->liste()->modele();
    // Typed key by key, as a user would, and checked without waiting: the filter must have been
    // applied by the time the last key is handled.
    QTest::keyClicks(ecran->champRecherche(), QStringLiteral("citroen"));
    // Les deux Fiat, trouvés par leurs jumeaux, portent chacun sa ligne.
    QCOMPARE(lignes(ecran->liste()), (QStringList{QStringLiteral("#fiat"), QStringLiteral("Ducato III"),
                                                  QStringLiteral("Scudo")}));
    // The line quotes the twins of that very vehicle: Jumpy for id 3, while id 1 has Jumper and
    // Boxer.
    QCOMPARE(modele->index(modele->ligneDe(3)).data(ModeleVehicules::RoleJumeaux).toString(),
             QStringLiteral("même carrosserie : Citroën Jumpy"));
    // Trouvé par ses propres champs : plus de ligne de jumeaux.
    ecran->champRecherche()->setText(QStringLiteral("ducato"));
    QCOMPARE(ecran->montres().size(), 1);
    QVERIFY(modele->index(modele->ligneDe(1)).data(ModeleVehicules::RoleJumeaux).toString().isEmpty());

    ecran->champRecherche()->setText(QStringLiteral("  kairouan "));
    // The message below quotes the query without the blanks typed around it.
    QVERIFY(ecran->liste()->vide());
    QCOMPARE(ecran->liste()->texteVide(), QStringLiteral("Aucun véhicule ne correspond à « kairouan »."));
    // La croix vide la recherche : tout revient, sans ligne de jumeaux.
    QAction *effacer = ecran->champRecherche()->actions().last();
    // The clear action is taken by its position, last in the field, so its text is checked first:
    // another action added after it would fail here and not be triggered by mistake.
    QCOMPARE(effacer->text(), QStringLiteral("Effacer"));
    QVERIFY(effacer->isVisible());
    effacer->trigger();
    QCOMPARE(ecran->montres().size(), 5);
    QVERIFY(!effacer->isVisible());
    // Goes through the headings too: no row may keep a twins line from an earlier search.
    for (int i = 0; i < modele->rowCount(); ++i)
        QVERIFY(modele->index(i).data(ModeleVehicules::RoleJumeaux).toString().isEmpty());
    // The searches filter what is already loaded; none of them asked the server for anything.
    QVERIFY(banc.serveur.requetes().isEmpty());
}

void TestVehicules::categorieGardeApresRechargement()
{
    test::Banc banc;
    banc.connecte(utilisateur(3));
    int appels = 0;
    // A function in place of a fixed reply runs at each request, which lets the answer change from
    // one load to the next. It captures appels by reference, so the counter must outlive the
    // requests.
    banc.serveur.route("GET", cheminVehicules, [&](const test::RequeteRecue &) {
        ++appels;
        // Au deuxième chargement, plus aucune fourgonnette.
        QJsonArray liste = banque();
        // Index 1 is Kangoo, the sole fourgonnette, so its category has no vehicle left.
        if (appels > 1)
            liste.removeAt(1);
        return ReponseScriptee::json(json(liste));
    });
    test::Fenetre fenetre;
    auto *ecran = new EcranVehicules(banc.services(), true);
    fenetre.poser(ecran);
    QVERIFY(attendreQue([&] { return ecran->liste() != nullptr; }));
    ListeVehicules *liste = ecran->liste();
    // Chip 1 is "fourgonnettes · 1"; the choice is made before the reload that takes its last
    // vehicle away.
    ecran->puces().at(1)->click();
    QCOMPARE(ecran->montres().size(), 1);

    actualisation()->declencher();
    // Both conditions are needed: appels reaches 2 as soon as the server handles the request,
    // while the client may not have read the reply yet.
    QVERIFY(attendreQue([&] { return appels == 2 && !ecran->chargeur()->chargement(); }));
    // La même liste, la catégorie gardée sans puce active, et la banque dite vide.
    QCOMPARE(ecran->liste(), liste);
    QCOMPARE(ecran->categorie(), std::optional<QString>(QStringLiteral("fourgonnette")));
    QCOMPARE(textesPuces(ecran->puces()), (QStringList{QStringLiteral("tous · 4"), QStringLiteral("fourgons · 2"),
                                                       QStringLiteral("pick-up · 1")}));
    QVERIFY(liste->vide());
    QCOMPARE(liste->texteVide(), QStringLiteral("Aucun véhicule dans la banque."));
}

void TestVehicules::sansLeDroit()
{
    test::Banc banc;
    banc.connecte(utilisateur(3));
    // The inner json({}) makes the body "[]": the load succeeds and the list exists, but has
    // nothing in it.
    banc.serveur.route("GET", cheminVehicules, ReponseScriptee::json(json({})));
    test::Fenetre fenetre;
    auto *ecran = new EcranVehicules(banc.services(), true);
    fenetre.poser(ecran);
    QVERIFY(attendreQue([&] { return ecran->liste() != nullptr; }));
    // Without the right these buttons aren't created at all: the accessors return null, so code
    // using them has to test for it.
    QVERIFY(!ecran->boutonNouveau());
    QVERIFY(!ecran->liste()->boutonAjoutVide());
    // Ses onglets de l'étroit ont déjà les magasins : pas de raccourci vers eux.
    QVERIFY(!ecran->boutonMagasins());
    QCOMPARE(ecran->liste()->texteVide(), QStringLiteral("Aucun véhicule dans la banque."));
}

void TestVehicules::nouveauVehiculeOuvreSaFiche()
{
    test::Banc banc;
    // The extra object completes the test user, here with the right that brings the creation
    // button and the add row.
    banc.connecte(utilisateur(3, {{QStringLiteral("droits"), QJsonArray{QStringLiteral("gerer_vehicules")}}}));
    int lectures = 0;
    banc.serveur.route("GET", cheminVehicules, [&](const test::RequeteRecue &) {
        ++lectures;
        return ReponseScriptee::json(json(banque()));
    });
    // Serves as the reply to the creation and to the reading of the new vehicle. It carries the
    // generation "VIII", which the test never types, so the message expected later can't be made
    // from the form's fields alone.
    const QJsonObject cree{{QStringLiteral("id"), 42},
                           {QStringLiteral("marque"), QStringLiteral("Ford")},
                           {QStringLiteral("modele"), QStringLiteral("Transit")},
                           {QStringLiteral("generation"), QStringLiteral("VIII")},
                           {QStringLiteral("categorie"), QStringLiteral("fourgon")}};
    banc.serveur.route("POST", cheminVehicules, ReponseScriptee::json(QJsonDocument(cree).toJson(), 201));
    banc.serveur.route("GET", QStringLiteral("/api/v1/vehicules/42/"), ReponseScriptee::json(QJsonDocument(cree).toJson()));
    test::Fenetre fenetre;
    auto *ecran = new EcranVehicules(banc.services(), true);
    fenetre.poser(ecran);
    QVERIFY(attendreQue([&] { return ecran->liste() != nullptr; }));
    // The add row comes after the last vehicle.
    QCOMPARE(lignes(ecran->liste()).last(), QStringLiteral("+"));
    QCOMPARE(ecran->boutonNouveau()->accessibleName(), QStringLiteral("Nouveau véhicule"));

    ecran->boutonNouveau()->click();
    // pages() doesn't count the bank's own screen: it is empty at the start, so 1 means the form
    // alone.
    QVERIFY(attendreQue([&] { return fenetre.navigateur->pages().size() == 1; }));
    auto *formulaire = qobject_cast<FormulaireVehicule *>(fenetre.navigateur->pageCourante());
    QVERIFY(formulaire);
    QVERIFY(formulaire->creation());
    // Brand and model are the two fields the test fills in before saving.
    formulaire->champ(QStringLiteral("marque"))->setText(QStringLiteral("Ford"));
    formulaire->champ(QStringLiteral("modele"))->setText(QStringLiteral("Transit"));
    formulaire->boutonEnregistrer()->click();
    // Le nom suivi de « ajouté à la banque. », puis la fiche du nouveau véhicule.
    QVERIFY(attendreQue([&] {
        return qobject_cast<EcranVehicule *>(fenetre.navigateur->pageCourante())
               && fenetre.message() == QStringLiteral("Ford Transit VIII ajouté à la banque.");
    }));
    auto *fiche = qobject_cast<EcranVehicule *>(fenetre.navigateur->pageCourante());
    QCOMPARE(fiche->id(), 42);
    // Still one page: the vehicle's page took the place of the form, so closing it leads back to
    // the bank and not to a form already sent.
    QCOMPARE(fenetre.navigateur->pages().size(), 1);
    // The bank isn't read again while the new page is open; the second read comes once that page
    // is closed.
    QCOMPARE(lectures, 1);
    Navigateur::fermer(fiche);
    QVERIFY(attendreQue([&] { return lectures == 2 && !ecran->chargeur()->chargement(); }));

    // Une ligne ouvre la fiche de son véhicule ; un en-tête, rien.
    cliquer(ecran->liste(), 0);
    // Lets pending events run first, because an opening that was merely queued would otherwise go
    // unnoticed by the next check.
    QCoreApplication::processEvents();
    QVERIFY(fenetre.navigateur->pages().isEmpty());
    cliquer(ecran->liste(), ecran->liste()->modele()->ligneDe(3));
    QVERIFY(attendreQue([&] { return fenetre.navigateur->pages().size() == 1; }));
    QCOMPARE(qobject_cast<EcranVehicule *>(fenetre.navigateur->pageCourante())->id(), 3);
}

void TestVehicules::banqueDesMagasinsALEtroit()
{
    test::Banc banc;
    // Avec le stock, la barre du bas n'a plus de place pour les magasins.
    banc.connecte(utilisateur(3, {{QStringLiteral("droits"), QJsonArray{QStringLiteral("gerer_stock")}}}));
    banc.serveur.route("GET", cheminVehicules, ReponseScriptee::json(json(banque())));
    // An empty list is enough: the test checks which page opens, not what it shows.
    banc.serveur.route("GET", QStringLiteral("/api/v1/magasins/"), ReponseScriptee::json("[]"));
    test::Fenetre fenetre;
    auto *ecran = new EcranVehicules(banc.services(), true);
    fenetre.poser(ecran);
    QVERIFY(attendreQue([&] { return ecran->liste() != nullptr; }));
    QToolButton *magasins = ecran->boutonMagasins();
    QVERIFY(magasins);
    QCOMPARE(magasins->accessibleName(), QStringLiteral("Banque des magasins"));
    // The search by accessible name must give the same object, which also proves that the button
    // lies inside the screen.
    QCOMPARE(boutonNomme(ecran, QStringLiteral("Banque des magasins")), magasins);
    QVERIFY(magasins->isVisible());
    magasins->click();
    QVERIFY(attendreQue([&] { return qobject_cast<EcranMagasins *>(fenetre.navigateur->pageCourante()) != nullptr; }));
    // Opened from this button, the shops' screen is a page in its own right and not one embedded
    // in another.
    QVERIFY(!qobject_cast<EcranMagasins *>(fenetre.navigateur->pageCourante())->integre());
    // Au bureau, la barre latérale a la banque : le bouton se cache.
    fenetre.cadre.definirActif(true);
    // The pointer taken before the change of layout is still read after it: the button is hidden,
    // not destroyed.
    QVERIFY(!magasins->isVisible());
}

void TestVehicules::suppressionRetireDeLaListe()
{
    test::Banc banc;
    banc.connecte(utilisateur(3, {{QStringLiteral("droits"), QJsonArray{QStringLiteral("gerer_vehicules")}}}));
    // Links the two routes: the DELETE sets it, and the next reading of the list leaves the
    // vehicle out, as a real server would.
    bool supprime = false;
    banc.serveur.route("GET", cheminVehicules, [&](const test::RequeteRecue &) {
        QJsonArray liste = banque();
        // Index 2 is id 3, the Scudo, the vehicle whose page is opened and deleted below.
        if (supprime)
            liste.removeAt(2);
        return ReponseScriptee::json(json(liste));
    });
    banc.serveur.route("GET", QStringLiteral("/api/v1/vehicules/3/"), ReponseScriptee::json(QJsonDocument(banque().at(2).toObject()).toJson()));
    banc.serveur.route("DELETE", QStringLiteral("/api/v1/vehicules/3/"), [&](const test::RequeteRecue &) {
        supprime = true;
        return ReponseScriptee::vide();
    });
    test::Fenetre fenetre;
    auto *ecran = new EcranVehicules(banc.services(), true);
    fenetre.poser(ecran);
    QVERIFY(attendreQue([&] { return ecran->liste() != nullptr; }));
    cliquer(ecran->liste(), ecran->liste()->modele()->ligneDe(3));
    EcranVehicule *fiche = nullptr;
    // The cast gives null while another page, or none, is in front, and the delete button may come
    // later than the page itself. Waiting for both makes the click below possible.
    QVERIFY(attendreQue([&] {
        fiche = qobject_cast<EcranVehicule *>(fenetre.navigateur->pageCourante());
        return fiche && fiche->boutonSupprimer();
    }));
    fiche->boutonSupprimer()->click();
    QDialog *question = nullptr;
    QVERIFY(attendreQue([&] {
        // The dialog is found by its object name. It must also be visible before its confirm
        // button is clicked.
        question = fenetre.cadre.findChild<QDialog *>(QStringLiteral("dialogueSuppression"));
        return question && question->isVisible();
    }));
    question->findChild<QPushButton *>(QStringLiteral("confirmer"))->click();
    // La fiche fermée, la banque relue n'a plus le véhicule.
    QVERIFY(attendreQue([&] {
        // ligneDe gives a negative number for an id the model doesn't hold. The three conditions
        // together wait for the page to close, the new load to end and its result to reach the
        // model.
        return fenetre.navigateur->pages().isEmpty() && !ecran->chargeur()->chargement()
               && ecran->liste()->modele()->ligneDe(3) < 0;
    }));
    QCOMPARE(fenetre.message(), QStringLiteral("Fiat Scudo retiré de la banque."));
    QCOMPARE(ecran->montres().size(), 4);
}

// Creates the application and runs the class. The .moc file has to be included after it because a
// class with Q_OBJECT is declared in a .cpp file.
QTEST_MAIN(TestVehicules)
#include "tst_vehicules.moc"
