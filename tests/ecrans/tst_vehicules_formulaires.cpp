// Les formulaires de la banque des véhicules, vrais widgets hors écran contre le serveur de
// test : les valeurs de départ, les refus, les corps envoyés (chaque clé, une décimale pour
// les mesures), la pièce qui relibelle sa précision, l'échec qui garde la saisie et la
// suppression d'une mesure.

#include "ecrans/vehicules_formulaires.h"

#include "ecrans/vehicules.h"
#include "theme.h"
#include "widgets/champs.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"
#include "widgets/navigateur.h"

#include "support/attente.h"
#include "support/environnement.h"
#include "support/fenetre_essai.h"

#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using modeles::MesureVehicule;
using modeles::Vehicule;
using test::attendreQue;
using test::ReponseScriptee;
using test::utilisateur;

namespace {

// Base record shared by the tests. Keys in `plus` are inserted last, so they replace a base value
// or add a new key: `{"version": ""}` turns "L2H2" into an empty version. Keys such as `jumeaux`,
// `sources` and the dimensions are absent on purpose, because a test relies on an omitted key
// being read as an empty text.
QJsonObject vehiculeJson(const QJsonObject &plus = {})
{
    QJsonObject o{{QStringLiteral("id"), 7},
                  {QStringLiteral("marque"), QStringLiteral("Fiat")},
                  {QStringLiteral("modele"), QStringLiteral("Ducato")},
                  {QStringLiteral("categorie"), QStringLiteral("pick_up")},
                  {QStringLiteral("fiabilite"), QStringLiteral("officiel")},
                  {QStringLiteral("version"), QStringLiteral("L2H2")},
                  {QStringLiteral("remarques"), QStringLiteral("Barres de toit")}};
    for (auto it = plus.begin(); it != plus.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// Compact output carries no line breaks or indentation. `QJsonObject` keeps its keys sorted, so
// scripted replies built here come out in alphabetical order, unlike the request bodies the tests
// compare byte for byte.
QByteArray octets(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Goes through the same JSON reader as a server reply, so the measure tests also exercise how that
// reader treats missing keys and numbers given as text.
MesureVehicule mesure(const QJsonObject &o)
{
    return MesureVehicule::json(o);
}

// Searches from the top-level window and repeats the search on each poll, since the dialog may not
// exist yet just after the click. Being visible is part of the condition: an object that is found
// but not shown does not end the wait. The result is null if no such dialog ever turned up, so
// callers check it before use.
QDialog *dialogueOuvert(test::Fenetre &fenetre)
{
    QDialog *dialogue = nullptr;
    attendreQue([&] {
        dialogue = fenetre.cadre.window()->findChild<QDialog *>(QStringLiteral("dialogueSuppression"));
        return dialogue && dialogue->isVisible();
    });
    return dialogue;
}

} // namespace

// Qt Test runs the private slots in declaration order and feeds a slot from the `_data` slot of
// the same name, once per row. Tests that need services build their own `Banc`, so routes and
// recorded requests do not carry over from one test to the next.
class TestVehiculesFormulaires : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test, so the theme is in place before any form is built.
    void initTestCase() { appliquerTheme(*qApp); }

    void vehiculeNeufEtExistant();
    void vehiculeRefuseSansMarque_data();
    void vehiculeRefuseSansMarque();
    void vehiculeEnvoieChaqueCle();
    void vehiculeEchecGardeLaSaisie();

    void mesureVerifiee_data();
    void mesureVerifiee();
    void nombresDesChamps_data();
    void nombresDesChamps();
    void mesureDepartEtRelibelle();
    void mesureModifieeEnvoyee();
    void mesureSupprimee();
};

// The optional vehicle decides the mode: `std::nullopt` gives a creation form with default chips,
// a vehicle gives an edit form filled from it. Nothing is sent here, so the forms live on the
// stack without a window.
void TestVehiculesFormulaires::vehiculeNeufEtExistant()
{
    test::Banc banc;
    FormulaireVehicule neuf(banc.services(), std::nullopt);
    QVERIFY(neuf.creation());
    QCOMPARE(neuf.categorie(), QStringLiteral("fourgon"));
    QCOMPARE(neuf.fiabilite(), QStringLiteral("a_mesurer"));
    QCOMPARE(neuf.pucesCategories()->choisis(), QList<QString>{QStringLiteral("fourgon")});
    QCOMPARE(neuf.boutonEnregistrer()->text(), QStringLiteral("Ajouter le véhicule"));
    QCOMPARE(neuf.findChild<BarreDetail *>()->titre()->text(), QStringLiteral("nouveau véhicule"));
    // Walks the form's own key list, so a text key added later is checked for an empty start
    // without touching this test.
    for (const QString &cle : FormulaireVehicule::clesTextes())
        QVERIFY(neuf.texte(cle).isEmpty());
    // Remarques et sources : plusieurs lignes.
    QVERIFY(neuf.champLong(QStringLiteral("sources")));
    // The two accessors cover different editors: `champLong` finds the multi-line ones, `champ`
    // the single-line ones.
    QVERIFY(neuf.champ(QStringLiteral("largeur")));

    // Une fiche existante part de ses valeurs, "" pour une clé que le serveur a omise.
    FormulaireVehicule existant(banc.services(), Vehicule::json(vehiculeJson()));
    QCOMPARE(existant.categorie(), QStringLiteral("pick_up"));
    QCOMPARE(existant.fiabilite(), QStringLiteral("officiel"));
    QCOMPARE(existant.texte(QStringLiteral("version")), QStringLiteral("L2H2"));
    QCOMPARE(existant.texte(QStringLiteral("remarques")), QStringLiteral("Barres de toit"));
    // `QString()` equals any empty text under `QCOMPARE`, so this holds whether the missing key
    // was read as null or as "".
    QCOMPARE(existant.texte(QStringLiteral("jumeaux")), QString());
    QCOMPARE(existant.boutonEnregistrer()->text(), QStringLiteral("Enregistrer"));
    QCOMPARE(existant.findChild<BarreDetail *>()->titre()->text(), QStringLiteral("modifier le véhicule"));
}

// One row per required field. Three blanks must count as no brand, which shows the check is made
// on trimmed text; the other row leaves the model null.
void TestVehiculesFormulaires::vehiculeRefuseSansMarque_data()
{
    QTest::addColumn<QString>("marque");
    QTest::addColumn<QString>("modele");
    QTest::newRow("marque de blancs") << QStringLiteral("   ") << QStringLiteral("Ducato");
    QTest::newRow("sans modèle") << QStringLiteral("Fiat") << QString();
}

// The refusal must be decided locally. The message is read right after the click, with no waiting,
// and the server must have received nothing. The save button has to stay enabled so the user can
// correct the entry and try again.
void TestVehiculesFormulaires::vehiculeRefuseSansMarque()
{
    QFETCH(QString, marque);
    QFETCH(QString, modele);
    test::Banc banc;
    banc.connecte(utilisateur(3));
    // Signing in may leave requests in the log; clearing it here makes the emptiness check below
    // concern the form alone.
    banc.serveur.oublier();
    test::Fenetre fenetre;
    auto *formulaire = new FormulaireVehicule(banc.services(), std::nullopt);
    fenetre.poser(formulaire);
    formulaire->champ(QStringLiteral("marque"))->setText(marque);
    formulaire->champ(QStringLiteral("modele"))->setText(modele);
    formulaire->boutonEnregistrer()->click();
    QCOMPARE(fenetre.message(), QStringLiteral("Indiquez au moins la marque et le modèle."));
    QVERIFY(fenetre.messageErreur());
    // Gives work queued by the click a chance to run first; otherwise a request started late would
    // go unnoticed by the next check.
    QCoreApplication::processEvents();
    QVERIFY(banc.serveur.requetes().isEmpty());
    QVERIFY(formulaire->boutonEnregistrer()->isEnabled());
}

// Follows an edit from the pushed page to its result: the task returned by `pousser` finishes with
// the value the form closes with, here the vehicle read from the reply. The PATCH body must hold
// each key, including those the user never touched.
void TestVehiculesFormulaires::vehiculeEnvoieChaqueCle()
{
    test::Banc banc;
    banc.connecte(utilisateur(3));
    // The reply has an empty version while the form opens on "L2H2", so the value checked at the
    // end cannot be the vehicle the form was given.
    const QJsonObject reponse = vehiculeJson({{QStringLiteral("version"), QString()}});
    banc.serveur.route("PATCH", QStringLiteral("/api/v1/vehicules/7/"), ReponseScriptee::json(octets(reponse)));
    test::Fenetre fenetre;
    // Filled by the builder lambda, which captures it by reference, and reset to null by
    // `QPointer` once the page is destroyed.
    auto formulaire = QPointer<FormulaireVehicule>();
    QCoro::Task<QVariant> tache = fenetre.navigateur->pousser(PageOrvane{[&](QWidget *parent) -> QWidget * {
        formulaire = new FormulaireVehicule(banc.services(), Vehicule::json(vehiculeJson()), parent);
        return formulaire;
    }});
    // The builder need not have run by the time `pousser` returns, so the fields are touched only
    // once the pointer is set.
    QVERIFY(attendreQue([&] { return formulaire != nullptr; }));
    // Un champ effacé part vide, les dimensions telles que tapées, rognées.
    formulaire->champ(QStringLiteral("version"))->clear();
    formulaire->champ(QStringLiteral("largeur"))->setText(QStringLiteral("  1800–1880 "));
    formulaire->champ(QStringLiteral("hauteur"))->setText(QStringLiteral("2,5 m"));
    formulaire->champLong(QStringLiteral("sources"))->setPlainText(QStringLiteral("https://a.example\nCatalogue\n"));
    // The fourth chip is `ecart`, as the next check confirms; reordering the chips would break
    // this index.
    formulaire->pucesFiabilites()->puces().at(3)->click();
    QCOMPARE(formulaire->fiabilite(), QStringLiteral("ecart"));
    banc.serveur.oublier();
    formulaire->boutonEnregistrer()->click();
    // Read straight after the click, before the event loop can deliver the reply; any later, the
    // form could already be free again.
    QVERIFY(formulaire->occupe());
    QVERIFY(!formulaire->boutonEnregistrer()->isEnabled());
    // A task can only be moved, so `tache` must not be used after this line.
    const QVariant valeur = test::attendre(std::move(tache));
    QVERIFY(valeur.canConvert<Vehicule>());
    QCOMPARE(valeur.value<Vehicule>().version(), QString());
    QCOMPARE(banc.serveur.requetes().size(), 1);
    // Compared as bytes, so key order counts as well as content. "  1800–1880 " loses its outer
    // blanks, "2,5 m" stays free text with its comma, and `sources` drops its final newline but
    // keeps the inner one, escaped as `\n`. Keys without a value, such as `generation`, are sent
    // as "".
    QCOMPARE(banc.serveur.derniere().corps,
             QByteArray("{\"marque\":\"Fiat\",\"modele\":\"Ducato\",\"generation\":\"\",\"annees\":\"\",\"carrosserie\":\"\",\"version\":\"\","
                        "\"longueur\":\"\",\"largeur\":\"1800–1880\",\"hauteur\":\"2,5 m\",\"jumeaux\":\"\",\"remarques\":\"Barres de toit\","
                        "\"sources\":\"https://a.example\\nCatalogue\",\"categorie\":\"pick_up\",\"fiabilite\":\"ecart\"}"));
}

// When the error reply has an `erreurs` list, its entries are shown one per line instead of the
// general `detail` text. The form must then be usable again with the typed brand and the chosen
// category intact.
void TestVehiculesFormulaires::vehiculeEchecGardeLaSaisie()
{
    test::Banc banc;
    banc.connecte(utilisateur(3));
    banc.serveur.route("POST", QStringLiteral("/api/v1/vehicules/"),
                       ReponseScriptee::json("{\"detail\":\"Données invalides.\",\"erreurs\":[\"La marque est trop longue.\",\"Le modèle est déjà pris.\"]}",
                                             400));
    test::Fenetre fenetre;
    auto *formulaire = new FormulaireVehicule(banc.services(), std::nullopt);
    fenetre.poser(formulaire);
    formulaire->champ(QStringLiteral("marque"))->setText(QStringLiteral("Ford"));
    formulaire->champ(QStringLiteral("modele"))->setText(QStringLiteral("Transit"));
    // Picks the first chip, `fourgonnette`, rather than the default `fourgon`; a form reset by the
    // failure would therefore be caught by the last check.
    formulaire->pucesCategories()->puces().at(0)->click();
    formulaire->boutonEnregistrer()->click();
    QVERIFY(attendreQue([&] { return !formulaire->occupe(); }));
    QCOMPARE(fenetre.message(), QStringLiteral("La marque est trop longue.\nLe modèle est déjà pris."));
    QVERIFY(formulaire->boutonEnregistrer()->isEnabled());
    QCOMPARE(formulaire->texte(QStringLiteral("marque")), QStringLiteral("Ford"));
    QCOMPARE(formulaire->categorie(), QStringLiteral("fourgonnette"));
}

// Each row gives the four raw inputs and one expected text, either the exact JSON body or the
// refusal message. The remark is the same for all rows and is set in the test itself.
void TestVehiculesFormulaires::mesureVerifiee_data()
{
    QTest::addColumn<QString>("piece");
    QTest::addColumn<QString>("precision");
    QTest::addColumn<QString>("largeur");
    QTest::addColumn<QString>("hauteur");
    QTest::addColumn<QString>("attendu"); // le corps, ou le refus
    const QString refusCotes = QStringLiteral("Indiquez la largeur et la hauteur en cm.");
    // The comma becomes a dot and blanks are dropped even inside a number: " 8 5 " is read as 85
    // and sent as "85.0". The precision is only trimmed at its ends.
    QTest::newRow("virgule et blancs")
        << QStringLiteral("cote") << QStringLiteral(" Gauche ") << QStringLiteral("120,5") << QStringLiteral(" 8 5 ")
        << QStringLiteral("{\"piece\":\"cote\",\"precision\":\"Gauche\",\"largeur_cm\":\"120.5\",\"hauteur_cm\":\"85.0\",\"remarque\":\"Rivets\"}");
    // Rounding may carry into the whole part: 99.96 gives "100.0", while 12,34 gives "12.3". An
    // empty precision is accepted here because `capot` already names the part.
    QTest::newRow("arrondi à une décimale")
        << QStringLiteral("capot") << QString() << QStringLiteral("99.96") << QStringLiteral("12,34")
        << QStringLiteral("{\"piece\":\"capot\",\"precision\":\"\",\"largeur_cm\":\"100.0\",\"hauteur_cm\":\"12.3\",\"remarque\":\"Rivets\"}");
    // Both sizes are valid, so the refusal can only come from the precision, which is empty once
    // trimmed. With `autre` it is the only name the part has, hence required.
    QTest::newRow("autre sans précision") << QStringLiteral("autre") << QStringLiteral("  ") << QStringLiteral("120")
                                          << QStringLiteral("85") << QStringLiteral("Indiquez la pièce mesurée : toit, hayon…");
    QTest::newRow("autre nommée")
        << QStringLiteral("autre") << QStringLiteral("Toit") << QStringLiteral("320") << QStringLiteral("190")
        << QStringLiteral("{\"piece\":\"autre\",\"precision\":\"Toit\",\"largeur_cm\":\"320.0\",\"hauteur_cm\":\"190.0\",\"remarque\":\"Rivets\"}");
    // Zero is refused too, so a size must be strictly positive.
    QTest::newRow("zéro") << QStringLiteral("cote") << QString() << QStringLiteral("0") << QStringLiteral("85") << refusCotes;
    QTest::newRow("négatif") << QStringLiteral("cote") << QString() << QStringLiteral("120") << QStringLiteral("-3") << refusCotes;
    QTest::newRow("vide") << QStringLiteral("cote") << QString() << QString() << QStringLiteral("85") << refusCotes;
    QTest::newRow("pas un nombre") << QStringLiteral("cote") << QString() << QStringLiteral("douze") << QStringLiteral("85")
                                   << refusCotes;
    // Well formed as a number but beyond the range of a double, which ends near 1.8e308; it must
    // be refused rather than sent as infinity.
    QTest::newRow("infini") << QStringLiteral("cote") << QString() << QStringLiteral("1e999") << QStringLiteral("85")
                            << refusCotes;
}

// `verifier` is static and needs neither widget nor server. It returns a variant holding either
// the body to send or the refusal to show.
void TestVehiculesFormulaires::mesureVerifiee()
{
    QFETCH(QString, piece);
    QFETCH(QString, precision);
    QFETCH(QString, largeur);
    QFETCH(QString, hauteur);
    QFETCH(QString, attendu);
    const auto resultat = FormulaireMesure::verifier({piece, precision, largeur, hauteur, QStringLiteral(" Rivets ")});
    // `get_if` yields null when the variant holds another alternative, which selects the branch. A
    // wrong outcome still fails, since a JSON body never equals a refusal sentence.
    if (const Corps *corps = std::get_if<Corps>(&resultat))
        QCOMPARE(QString::fromUtf8(corps->json()), attendu);
    else
        QCOMPARE(std::get<QString>(resultat), attendu);
}

// This is the text placed in the fields, not the one sent: decimal comma, no trailing zeros, no
// thousands separator. So 85.0 shows as "85" here but leaves as "85.0" in a body, and 12.345 is
// rounded to "12,35".
void TestVehiculesFormulaires::nombresDesChamps_data()
{
    QTest::addColumn<double>("valeur");
    QTest::addColumn<QString>("texte");
    QTest::newRow("une décimale") << 120.5 << QStringLiteral("120,5");
    QTest::newRow("entier") << 85.0 << QStringLiteral("85");
    QTest::newRow("milliers sans espace") << 1250.0 << QStringLiteral("1250");
    QTest::newRow("deux décimales au plus") << 12.345 << QStringLiteral("12,35");
}

void TestVehiculesFormulaires::nombresDesChamps()
{
    QFETCH(double, valeur);
    QFETCH(QString, texte);
    QCOMPARE(FormulaireMesure::nombre(valeur), texte);
}

// Covers the three ways to open the form: a new measure, a new measure with a preselected part,
// and an existing measure. Without either option the part falls back to `cote`, and there is no
// delete button because nothing is stored yet.
void TestVehiculesFormulaires::mesureDepartEtRelibelle()
{
    test::Banc banc;
    const Vehicule vehicule = Vehicule::json(vehiculeJson());
    FormulaireMesure neuve(banc.services(), vehicule, std::nullopt, std::nullopt);
    QCOMPARE(neuve.piece(), QStringLiteral("cote"));
    QVERIFY(!neuve.boutonSupprimer());
    QVERIFY(test::libellesDe(neuve).contains(QStringLiteral("nouvelle mesure")));
    QVERIFY(test::libellesDe(neuve).contains(QStringLiteral("Fiat Ducato · L2H2")));
    QCOMPARE(neuve.decorationPrecision()->libelle()->text(), QStringLiteral("Précision"));

    // « autre » relibelle le même champ, obligatoire ; le texte tapé reste.
    neuve.champPrecision()->setText(QStringLiteral("Hayon"));
    // Relies on `autre` being the last chip, which the next line confirms.
    neuve.pucesPieces()->puces().last()->click();
    QCOMPARE(neuve.piece(), QStringLiteral("autre"));
    QVERIFY(neuve.decorationPrecision()->libelle()->text().contains(QStringLiteral("Pièce")));
    QCOMPARE(neuve.champPrecision()->text(), QStringLiteral("Hayon"));
    // Changing the label must keep the same editor in the decoration; replacing it would lose the
    // typed text.
    QCOMPARE(neuve.decorationPrecision()->editeur(), neuve.champPrecision());
    // Leaving `autre` must restore the ordinary label, so the change works in both directions.
    neuve.pucesPieces()->puces().at(1)->click();
    QCOMPARE(neuve.decorationPrecision()->libelle()->text(), QStringLiteral("Précision"));

    FormulaireMesure preselection(banc.services(), vehicule, std::nullopt, QStringLiteral("arriere"));
    QCOMPARE(preselection.piece(), QStringLiteral("arriere"));
    QCOMPARE(preselection.pucesPieces()->choisis(), QList<QString>{QStringLiteral("arriere")});

    // The width is given as text and the height as a number; both forms must be read, and they
    // show as "1120,5" and "85".
    const MesureVehicule existante = mesure({{QStringLiteral("id"), 4},
                                             {QStringLiteral("piece"), QStringLiteral("porte")},
                                             {QStringLiteral("precision"), QStringLiteral("Passager")},
                                             {QStringLiteral("largeur_cm"), QStringLiteral("1120.5")},
                                             {QStringLiteral("hauteur_cm"), 85},
                                             {QStringLiteral("remarque"), QStringLiteral("Poignée")}});
    // A preselected part is passed along with an existing measure on purpose: the measure's own
    // `porte` must win over `arriere`.
    FormulaireMesure modification(banc.services(), vehicule, existante, QStringLiteral("arriere"));
    QCOMPARE(modification.piece(), QStringLiteral("porte"));
    QCOMPARE(modification.champPrecision()->text(), QStringLiteral("Passager"));
    QCOMPARE(modification.champLargeur()->texte(), QStringLiteral("1120,5"));
    QCOMPARE(modification.champHauteur()->texte(), QStringLiteral("85"));
    QCOMPARE(modification.champRemarque()->text(), QStringLiteral("Poignée"));
    QVERIFY(modification.boutonSupprimer());
    QVERIFY(test::libellesDe(modification).contains(QStringLiteral("mesure")));
}

// A failed save followed by a successful one on the same open form. The task must stay pending
// through the first reply and finish only with the second, giving the updated vehicle.
void TestVehiculesFormulaires::mesureModifieeEnvoyee()
{
    test::Banc banc;
    banc.connecte(utilisateur(3));
    // Counts calls to the route. The handler captures it by reference and answers 409 on the first
    // call and the vehicle afterwards.
    int appels = 0;
    banc.serveur.route("PATCH", QStringLiteral("/api/v1/mesures-vehicules/4/"), [&](const test::RequeteRecue &) {
        // Le premier envoi échoue, le second passe.
        return ++appels == 1 ? ReponseScriptee::json("{\"detail\":\"Mesure verrouillée.\"}", 409)
                             : ReponseScriptee::json(octets(vehiculeJson()));
    });
    test::Fenetre fenetre(true);
    const MesureVehicule existante = mesure({{QStringLiteral("id"), 4},
                                             {QStringLiteral("piece"), QStringLiteral("porte")},
                                             {QStringLiteral("largeur_cm"), 98},
                                             {QStringLiteral("hauteur_cm"), 105}});
    const Vehicule vehicule = Vehicule::json(vehiculeJson());
    QCoro::Task<QVariant> tache = afficherFormulaire(fenetre.accueil, [&](QWidget *parent) -> QWidget * {
        return new FormulaireMesure(banc.services(), vehicule, existante, std::nullopt, parent);
    });
    FormulaireMesure *formulaire = nullptr;
    // The pointer is recomputed on each poll and goes back to null while there is no dialog, so
    // the wait ends only on a form found inside the current one.
    QVERIFY(attendreQue([&] {
        formulaire = fenetre.dialogue() ? fenetre.dialogue()->findChild<FormulaireMesure *>() : nullptr;
        return formulaire != nullptr;
    }));
    formulaire->champLargeur()->definirTexte(QStringLiteral("99,5"));
    banc.serveur.oublier();
    formulaire->formulaire()->boutonPrincipal()->click();
    // Checked before the event loop runs again: while the request is pending, cancel and delete
    // are both blocked so that neither can interfere with it.
    QVERIFY(formulaire->occupe());
    QVERIFY(!formulaire->formulaire()->boutonAnnuler()->isEnabled());
    QVERIFY(!formulaire->boutonSupprimer()->isEnabled());
    // L'échec se dit dans la barre ; le formulaire reste avec sa saisie et ses boutons.
    QVERIFY(attendreQue([&] { return fenetre.message() == QStringLiteral("Mesure verrouillée."); }));
    QVERIFY(fenetre.dialogue());
    QVERIFY(formulaire->formulaire()->boutonPrincipal()->isEnabled());
    QVERIFY(formulaire->boutonSupprimer()->isEnabled());
    QCOMPARE(formulaire->champLargeur()->texte(), QStringLiteral("99,5"));
    formulaire->formulaire()->boutonPrincipal()->click();
    const QVariant valeur = test::attendre(std::move(tache));
    QVERIFY(valeur.canConvert<Vehicule>());
    // One request per click: the failure is not retried on its own, and the log was cleared just
    // before the first click.
    QCOMPARE(banc.serveur.requetes().size(), 2);
    // The edited "99,5" leaves as "99.5" and the untouched height 105 as "105.0". The record had
    // no precision or remark, and both keys are still sent, empty.
    QCOMPARE(banc.serveur.derniere().corps,
             QByteArray("{\"piece\":\"porte\",\"precision\":\"\",\"largeur_cm\":\"99.5\",\"hauteur_cm\":\"105.0\",\"remarque\":\"\"}"));
}

// Deleting answers with the vehicle, as saving does, so the caller gets a `Vehicule` from the task
// in both cases. The confirmation question is first cancelled, then accepted, on the same form.
void TestVehiculesFormulaires::mesureSupprimee()
{
    test::Banc banc;
    banc.connecte(utilisateur(3));
    banc.serveur.route("DELETE", QStringLiteral("/api/v1/mesures-vehicules/4/"), ReponseScriptee::json(octets(vehiculeJson())));
    test::Fenetre fenetre;
    const MesureVehicule existante = mesure({{QStringLiteral("id"), 4}, {QStringLiteral("piece"), QStringLiteral("porte")},
                                             {QStringLiteral("largeur_cm"), 98}, {QStringLiteral("hauteur_cm"), 105}});
    const Vehicule vehicule = Vehicule::json(vehiculeJson());
    QCoro::Task<QVariant> tache = afficherFormulaire(fenetre.accueil, [&](QWidget *parent) -> QWidget * {
        return new FormulaireMesure(banc.services(), vehicule, existante, std::nullopt, parent);
    });
    QVERIFY(attendreQue([&] { return fenetre.feuille() != nullptr; }));
    auto *formulaire = fenetre.feuille()->findChild<FormulaireMesure *>();
    // Cleared before the first click, so that the cancelled attempt can be shown to have sent
    // nothing.
    banc.serveur.oublier();
    QCOMPARE(formulaire->boutonSupprimer()->text(), QStringLiteral("Supprimer la mesure"));

    // « Annuler » dans la question : rien ne part, le formulaire reste.
    formulaire->boutonSupprimer()->click();
    QDialog *question = dialogueOuvert(fenetre);
    QVERIFY(question);
    QCOMPARE(question->findChild<QLabel *>(QStringLiteral("titre"))->text(), QStringLiteral("Supprimer cette mesure ?"));
    // The dialog has a title only; the optional label for a longer question must not be created.
    QVERIFY(!question->findChild<QLabel *>(QStringLiteral("question")));
    question->findChild<QPushButton *>(QStringLiteral("annuler"))->click();
    // Lets the code waiting on the answer resume before checking that the form is still open and
    // no request went out.
    QCoreApplication::processEvents();
    QVERIFY(fenetre.feuille());
    QVERIFY(banc.serveur.requetes().isEmpty());

    formulaire->boutonSupprimer()->click();
    // Looked up again rather than reusing the earlier pointer, as the cancelled dialog may no
    // longer exist.
    question = dialogueOuvert(fenetre);
    QVERIFY(question);
    question->findChild<QPushButton *>(QStringLiteral("confirmer"))->click();
    // Accepting sends the DELETE, and its reply closes the form with the vehicle, which completes
    // the task.
    const QVariant valeur = test::attendre(std::move(tache));
    QVERIFY(valeur.canConvert<Vehicule>());
    QCOMPARE(banc.serveur.derniere().methode, QByteArray("DELETE"));
}

// Creates the application object, which widgets need before they can be built, and runs the slots.
// The class with `Q_OBJECT` is defined in a .cpp, so its generated moc code has to be included
// after it.
QTEST_MAIN(TestVehiculesFormulaires)
#include "tst_vehicules_formulaires.moc"
