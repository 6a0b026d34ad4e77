// Les réglages du stock hors écran contre le serveur de test : l'éditeur d'un type (valeurs
// de départ, changement de forme, corps envoyé, deux enregistrements de suite sans format en
// double, tailles gardées à trois décimales, retrait occupé), l'onglet des types et les
// fournisseurs (liste et formulaire).

#include "ecrans/stock_parametrage.h"

#include "theme.h"
#include "widgets/champs.h"

#include "support/fenetre_essai.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

using modeles::TypeMatiere;
using test::attendreQue;
using test::Banc;
using test::Fenetre;
using test::objetJson;
using test::ReponseScriptee;
using test::utilisateur;

namespace {

// The stock type the tests start from: a saved roll type with one format, id 11. Keys given in
// plus win over these, and a list replaces the whole list: passing an empty "formats" gives a type
// without formats, not the Vinyle one with format 11.
QJsonObject typeJson(const QJsonObject &plus = {})
{
    QJsonObject t{{"id", 5},
                  {"nom", "Vinyle"},
                  {"forme", "rouleau"},
                  {"unite", "u"},
                  {"imprimable", true},
                  {"formats", QJsonArray{QJsonObject{{"id", 11}, {"laize_cm", 137}, {"metrage_m", 50}, {"seuil_alerte", 20}}}}};
    return test::fusion(t, plus);
}

// Bench, window and record of callbacks for a single test. Members are destroyed in reverse order,
// so the window goes before the bench whose services its widgets were given; keep banc declared
// first.
struct Essai {
    Banc banc;
    Fenetre fenetre;
    // One entry for each call of the editor's callback: the saved type after a save, nullopt after
    // a removal. Its size is what the tests wait on.
    QList<std::optional<TypeMatiere>> apres;

    explicit Essai(bool bureau = false) : fenetre(bureau)
    {
        banc.connecte(utilisateur(1, {{"droits", QJsonArray{"gerer_stock"}}}));
        // The second machine has no "nom", just "nom_court", so that machineGardee can check the
        // label taken from the short name.
        banc.serveur.route("GET", "/api/v1/machines/",
                           ReponseScriptee::json(R"([{"id": 1, "nom": "Solvant 320"}, {"id": 2, "nom_court": "Latex"}])"));
    }

    // Without a type the editor opens as a creation form. With one, the JSON goes through
    // TypeMatiere::json first, so the editor starts from a parsed server answer. The callback
    // captures this, which ties the editor's life to that of this Essai.
    EditeurType *editeur(std::optional<QJsonObject> type, bool pleinePage = false)
    {
        auto *e = new EditeurType(
            banc.services(), type ? std::optional<TypeMatiere>(TypeMatiere::json(*type)) : std::nullopt,
            [this](std::optional<TypeMatiere> t) -> QCoro::Task<> {
                apres.append(std::move(t));
                co_return;
            },
            pleinePage);
        fenetre.poser(e);
        return e;
    }

    // Counts the requests received with this verb, whatever their path. A test that sends the same
    // verb to two addresses would need a finer count.
    qsizetype nombre(const QByteArray &methode) const
    {
        return std::count_if(banc.serveur.requetes().cbegin(), banc.serveur.requetes().cend(),
                             [&](const test::RequeteRecue &r) { return r.methode == methode; });
    }
};

// Replaces the content through key events, as a user would, because QLineEdit::setText does not
// emit textEdited. The selection is erased first, otherwise a prefilled "50" would stay in front
// of the new text. An empty texte leaves the field blank.
void taper(ChampNombre *champ, const QString &texte)
{
    champ->ligne()->selectAll();
    QTest::keyClick(champ->ligne(), Qt::Key_Backspace);
    QTest::keyClicks(champ->ligne(), texte);
}

// Reads the text shown rather than the numbers, so comparisons also cover the decimal comma and
// the fields left blank.
QStringList textesChamps(const QList<ChampNombre *> &champs)
{
    QStringList liste;
    for (ChampNombre *c : champs)
        liste.append(c->texte());
    return liste;
}

} // namespace

class TestStockParametrage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The theme applies to the whole application, so it is set once, before the first widget is
    // built. The cast holds because QTEST_MAIN creates a QApplication when the widgets module is
    // in use.
    void initTestCase() { appliquerTheme(*qobject_cast<QApplication *>(QCoreApplication::instance())); }

    // --- éditeur ------------------------------------------------------------------

    void nouveauType()
    {
        Essai e;
        EditeurType *ed = e.editeur(std::nullopt);
        QCOMPARE(ed->forme(), QStringLiteral("rouleau"));
        QCOMPARE(ed->unite()->text(), QStringLiteral("u"));
        QVERIFY(ed->interrupteur()->isChecked());
        // The fields of a roll are width, length and alert threshold, in that order. The length
        // alone has a starting value.
        QCOMPARE(textesChamps(ed->champsLigne(0)), (QStringList{"", "50", ""}));
        QCOMPARE(ed->apercuLigne(0)->text(), QStringLiteral("Nouveau type"));
        QVERIFY(!ed->boutonRetirer()->isVisible());
        QTest::keyClicks(ed->nom(), QStringLiteral("Bache"));
        taper(ed->champsLigne(0).at(0), QStringLiteral("160"));
        // The width is typed in centimetres and previewed in metres: 160 gives 1,60 m. The length
        // comes from the starting value, which was not touched.
        QCOMPARE(ed->apercuLigne(0)->text(), QStringLiteral("Bache · 1,60 m × 50 m"));

        // Les lignes tapées se perdent à chaque changement de forme.
        ed->changerForme(QStringLiteral("plaque"));
        // A plate has four fields: width, height, thickness and threshold. The 160 typed for the
        // roll is not carried over, while the name stays in the preview.
        QCOMPARE(textesChamps(ed->champsLigne(0)), (QStringList{"122", "244", "", ""}));
        QCOMPARE(ed->apercuLigne(0)->text(), QStringLiteral("Bache · 122 × 244 cm"));
        QCOMPARE(ed->boutonAjouter()->text(), QStringLiteral("Ajouter un format de plaque"));
        ed->changerForme(QStringLiteral("rouleau"));
        // Coming back to the roll gives the starting values again, not 160: lines are not
        // remembered per shape.
        QCOMPARE(textesChamps(ed->champsLigne(0)), (QStringList{"", "50", ""}));
        QCOMPARE(ed->boutonAjouter()->text(), QStringLiteral("Ajouter une laize"));
    }

    // The bodies are compared byte for byte, so the order of the keys counts, and so does the way
    // numbers are written: a filled size goes out as 122.0, a blank threshold as 0.
    void corps_data()
    {
        QTest::addColumn<QString>("forme");
        QTest::addColumn<QString>("unite");
        QTest::addColumn<QByteArray>("attendu");
        // The unit typed is dropped for a plate, which is sent with "u". A blank thickness becomes
        // null whereas a blank threshold becomes 0. The switch starts checked on a new roll type,
        // so the false here comes from the change of shape.
        QTest::newRow("plaque : unité u, non imprimable")
            << "plaque" << "boite"
            << QByteArray(R"({"nom":"Forex","forme":"plaque","unite":"u","imprimable":false,"formats":[{"seuil_alerte":0,"largeur_cm":122.0,"hauteur_cm":244.0,"epaisseur_mm":null}]})");
        // An empty unit falls back to "u". The "machine" key appears for ink even when no machine
        // is chosen, and is absent from the two other shapes tested here.
        QTest::newRow("encre sans unité") << "encre" << ""
                                          << QByteArray(R"({"nom":"Forex","forme":"encre","unite":"u","machine":null,"imprimable":false,"formats":[{"seuil_alerte":0}]})");
        // This shape keeps the unit typed, without the spaces around it.
        QTest::newRow("unité") << "unite" << " boite "
                               << QByteArray(R"({"nom":"Forex","forme":"unite","unite":"boite","imprimable":false,"formats":[{"seuil_alerte":0}]})");
    }
    void corps()
    {
        QFETCH(QString, forme);
        QFETCH(QString, unite);
        QFETCH(QByteArray, attendu);
        Essai e;
        EditeurType *ed = e.editeur(std::nullopt);
        QTest::keyClicks(ed->nom(), QStringLiteral("  Forex "));
        // The name is typed before the shape changes and is still expected in the body, so
        // changerForme must leave it alone.
        ed->changerForme(forme);
        // A new type starts with "u" in this field; without the clear, typing "boite" would be
        // added to it.
        ed->unite()->clear();
        QTest::keyClicks(ed->unite(), unite);
        const std::optional<Corps> c = ed->corps();
        // corps() returns an optional. QVERIFY leaves the function when it is empty, so the next
        // line does not dereference nothing.
        QVERIFY(c);
        QCOMPARE(c->json(), attendu);
    }

    void refus_data()
    {
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QString>("message");
        // This row has no format either, since refus() removes the line in both cases. The message
        // expected therefore also fixes the order of the checks: name first, formats next.
        QTest::newRow("sans nom") << "   " << QStringLiteral("Indiquez le nom du type.");
        QTest::newRow("sans format") << "Bache" << QStringLiteral("Ajoutez au moins un format.");
    }
    void refus()
    {
        QFETCH(QString, nom);
        QFETCH(QString, message);
        Essai e;
        EditeurType *ed = e.editeur(std::nullopt);
        QTest::keyClicks(ed->nom(), nom);
        ed->retirer(0);
        QTest::mouseClick(ed->boutonEnregistrer(), Qt::LeftButton);
        // The message is read right after the click, without waiting: the refusal comes from the
        // form itself, before any request.
        QCOMPARE(e.fenetre.message(), message);
        QCOMPARE(e.nombre("POST"), 0);
    }

    // Deux enregistrements de suite : le second envoie les formats avec les id rendus par le
    // premier, et aucun n'est donc recréé.
    void enregistreDeuxFoisSansDoublon()
    {
        Essai e(true);
        QList<QByteArray> corps;
        // Plays the server: it sends back the body received, after giving an id to the formats
        // that have none. suivant restarts at 40 on each call, so a format sent twice without its
        // id would get 40 again; that is why the test looks at the ids sent and not at those
        // returned.
        e.banc.serveur.route("PATCH", "/api/v1/stock/types/5/", [&corps](const test::RequeteRecue &r) {
            corps.append(r.corps);
            QJsonObject lu = objetJson(r.corps);
            QJsonArray formats;
            qint64 suivant = 40;
            for (const QJsonValue &v : lu.value("formats").toArray()) {
                QJsonObject f = v.toObject();
                if (!f.contains("id"))
                    f.insert("id", suivant++);
                formats.append(f);
            }
            // The body sent does not hold the id of the type, which is in the address. It is put
            // back here so that the answer describes a complete type.
            lu.insert("id", 5);
            lu.insert("formats", formats);
            return ReponseScriptee::json(test::texteJson(lu));
        });
        EditeurType *ed = e.editeur(typeJson());
        ed->ajouterLigne();
        // Only the width is typed in the added line; its length stays at the starting 50 and its
        // threshold stays blank. Both show in the body expected below.
        taper(ed->champsLigne(1).at(0), QStringLiteral("160"));
        QTest::mouseClick(ed->boutonEnregistrer(), Qt::LeftButton);
        // Waiting for the callback rather than for the request makes sure that the answer has been
        // handled before the editor is examined.
        QVERIFY(attendreQue([&] { return e.apres.size() == 1; }));
        QCOMPARE(e.fenetre.message(),
                 QStringLiteral("Paramétrage enregistré : les articles de stock sont créés ou mis à jour."));
        // The known format goes out with its id, the added one without any "id" key, which is what
        // makes the server create it. The filled threshold is written 20.0, the blank one 0.
        QCOMPARE(corps.at(0), QByteArray(R"({"nom":"Vinyle","forme":"rouleau","unite":"u","imprimable":true,"formats":[{"id":11,"seuil_alerte":20.0,"laize_cm":137.0,"metrage_m":50.0},{"seuil_alerte":0,"laize_cm":160.0,"metrage_m":50.0}]})"));
        QVERIFY(!ed->occupe());
        QVERIFY(ed->boutonEnregistrer()->isEnabled());
        // The id given by the server must be back in the editor's own lines, otherwise the next
        // save would create the format a second time.
        QCOMPARE(ed->formats().at(1).id, std::optional<qint64>(40));

        // Nothing is typed between the two saves: the second body depends solely on what the first
        // answer left in the editor.
        QTest::mouseClick(ed->boutonEnregistrer(), Qt::LeftButton);
        QVERIFY(attendreQue([&] { return e.apres.size() == 2; }));
        QList<qint64> ids;
        // A missing id reads as -1, so a lost id would show up as {11, -1} instead of shortening
        // the list.
        for (const QJsonValue &v : objetJson(corps.at(1)).value("formats").toArray())
            ids.append(v.toObject().value("id").toInteger(-1));
        QCOMPARE(ids, (QList<qint64>{11, 40}));
    }

    // Les tailles se remettent dans les champs sans être arrondies à deux décimales.
    void taillesATroisDecimales()
    {
        Essai e;
        // The content of this answer does not matter here, as the test looks at the body sent and
        // not at the fields afterwards.
        e.banc.serveur.route("PATCH", "/api/v1/stock/types/5/", ReponseScriptee::json(test::texteJson(typeJson())));
        EditeurType *ed = e.editeur(typeJson(
            {{"forme", "plaque"},
             {"formats", QJsonArray{QJsonObject{{"id", 11}, {"largeur_cm", 122.5}, {"hauteur_cm", 1244.25},
                                                {"epaisseur_mm", 0.125}, {"seuil_alerte", 1.5}}}}}));
        // With two decimals, 0.125 could not come back intact. The four values are exact in
        // binary, so comparing them after the round trip needs no tolerance.
        QCOMPARE(textesChamps(ed->champsLigne(0)), (QStringList{"122,5", "1244,25", "0,125", "1,5"}));
        // Changing the name alone leaves the size fields as the editor filled them, so the body
        // shows what it reads back from its own texts.
        QTest::keyClicks(ed->nom(), QStringLiteral(" film"));
        QTest::mouseClick(ed->boutonEnregistrer(), Qt::LeftButton);
        QVERIFY(attendreQue([&] { return e.nombre("PATCH") == 1; }));
        // QJsonObject equality ignores the order of the keys, unlike the comparisons of raw bodies
        // elsewhere in this class.
        QCOMPARE(objetJson(e.banc.serveur.derniere().corps).value("formats").toArray().at(0).toObject(),
                 (QJsonObject{{"id", 11}, {"seuil_alerte", 1.5}, {"largeur_cm", 122.5}, {"hauteur_cm", 1244.25},
                              {"epaisseur_mm", 0.125}}));
    }

    // Le retrait rend l'éditeur occupé dès le premier clic : un double clic n'ouvre qu'une
    // question et n'envoie qu'un DELETE.
    void retraitOccupe()
    {
        Essai e(true);
        ReponseScriptee lente = ReponseScriptee::vide();
        // The delay holds the DELETE open long enough to check the editor, and click once more,
        // while the answer is still awaited.
        lente.delaiAvantStatutMs = 400;
        e.banc.serveur.route("DELETE", "/api/v1/stock/types/5/", lente);
        EditeurType *ed = e.editeur(typeJson());
        QTest::mouseClick(ed->boutonRetirer(), Qt::LeftButton);
        // This click lands on a button that the first one has already disabled. Were the editor to
        // become busy only after the confirmation, a second question could open.
        QTest::mouseClick(ed->boutonRetirer(), Qt::LeftButton);
        QVERIFY(ed->occupe());
        QVERIFY(!ed->boutonRetirer()->isEnabled());
        QVERIFY(!ed->boutonEnregistrer()->isEnabled());
        QList<QDialog *> questions;
        // The dialog may open after the click returns, hence the wait. The list is rebuilt at each
        // try and keeps visible dialogs only, so a dialog already hidden does not count.
        QVERIFY(attendreQue([&] {
            questions.clear();
            for (QDialog *d : e.fenetre.cadre.findChildren<QDialog *>(QStringLiteral("dialogueRetraitType")))
                if (d->isVisible())
                    questions.append(d);
            return !questions.isEmpty();
        }));
        QCOMPARE(questions.size(), 1);
        QVERIFY(test::libellesDe(*questions.first()).contains(QStringLiteral("Retirer « Vinyle » ?")));
        auto *retirer = questions.first()->findChild<QPushButton *>(QStringLiteral("confirmerRetrait"));
        QTest::mouseClick(retirer, Qt::LeftButton);
        QVERIFY(attendreQue([&] { return e.nombre("DELETE") == 1; }));
        // Confirming does not free the editor: it stays busy until the delayed answer arrives, and
        // the next click must send nothing.
        QVERIFY(ed->occupe());
        QTest::mouseClick(ed->boutonRetirer(), Qt::LeftButton);
        QVERIFY(attendreQue([&] { return e.apres.size() == 1; }));
        // nullopt tells the caller that the type no longer exists, where a save hands over the
        // type.
        QCOMPARE(e.apres.first(), std::nullopt);
        QCOMPARE(e.fenetre.message(), QStringLiteral("« Vinyle » retiré du stock."));
        QCOMPARE(e.nombre("DELETE"), 1);
        QVERIFY(!ed->occupe());
    }

    // Une machine qui n'est plus active : « Aucune machine en particulier » et l'id gardé.
    void machineGardee()
    {
        Essai e;
        // Machine 9 is not among the two that the server lists, as for a machine that has been
        // deactivated.
        EditeurType *ed = e.editeur(typeJson({{"forme", "encre"}, {"machine", 9}, {"formats", QJsonArray{}}}));
        // Three entries: the neutral choice, then the two machines served. The list fills after
        // the editor opens, so it has to be waited for.
        QVERIFY(attendreQue([&] { return ed->listeMachines()->count() == 3; }));
        QCOMPARE(ed->listeMachines()->currentText(), QStringLiteral("Aucune machine en particulier"));
        QCOMPARE(ed->listeMachines()->itemText(2), QStringLiteral("Latex"));
        QCOMPARE(ed->boutonAjouter()->text(), QStringLiteral("Indiquer un seuil"));
        // The neutral choice is shown, yet the body keeps 9: saving another change must not detach
        // the type from its machine.
        QCOMPARE(objetJson(ed->corps()->json()).value("machine").toInt(), 9);
        // An ink type can be sent without any format, whereas a roll without one is refused in
        // refus().
        QCOMPARE(objetJson(ed->corps()->json()).value("formats").toArray(), QJsonArray{});
    }

    // --- onglet ---------------------------------------------------------------------

    void resumes_data()
    {
        // Keys laid over the Vinyle roll of typeJson(); what a row does not give, such as its
        // single format, comes from there.
        QTest::addColumn<QJsonObject>("plus");
        QTest::addColumn<QString>("resume");
        // Zero takes the singular, as usual in French.
        QTest::newRow("rouleau sans format") << QJsonObject{{"formats", QJsonArray{}}} << "0 laize · rouleaux";
        QTest::newRow("au mètre non imprimable") << QJsonObject{{"forme", "metre"}, {"imprimable", false}}
                                                  << "1 laize · au mètre · non imprimable";
        // Two empty formats are enough, since the summary shows how many there are and not their
        // sizes.
        QTest::newRow("plaques") << QJsonObject{{"forme", "plaque"}, {"formats", QJsonArray{QJsonObject{}, QJsonObject{}}}}
                                 << "2 formats · plaques";
        QTest::newRow("encre") << QJsonObject{{"forme", "encre"}, {"unite", "L"}} << "sans machine · encre ou pièce, par L";
        QTest::newRow("unité") << QJsonObject{{"forme", "unite"}, {"unite", "boîte"}} << "à l’unité (boîte)";
    }
    void resumes()
    {
        QFETCH(QJsonObject, plus);
        QFETCH(QString, resume);
        QCOMPARE(resumeType(TypeMatiere::json(typeJson(plus))), resume);
    }

    // Au bureau, la liste et l'éditeur côte à côte ; un type enregistré recharge les types et
    // les articles.
    void ongletLarge()
    {
        Essai e(true);
        e.banc.serveur.route("GET", "/api/v1/stock/types/",
                             ReponseScriptee::json(QJsonDocument(QJsonArray{typeJson(), typeJson({{"id", 6}, {"nom", "Forex"}})}).toJson()));
        // The answer keeps the base name and changes the id alone, so the selection checked
        // further down has to follow the id.
        e.banc.serveur.route("PATCH", "/api/v1/stock/types/6/", ReponseScriptee::json(test::texteJson(typeJson({{"id", 6}}))));
        int rechargements = 0;
        // Stands for the parent's reload of the articles; the counter tells when it has been asked
        // for.
        auto *p = new ParametrageStock(e.banc.services(), [&rechargements]() -> QCoro::Task<> {
            ++rechargements;
            co_return;
        });
        e.fenetre.poser(p);
        // In the wide layout an editor opens without any click, on the first type of the list.
        QVERIFY(attendreQue([&] { return p->editeur() != nullptr; }));
        QCOMPARE(p->lignesTypes().size(), 2);
        QCOMPARE(p->editeur()->nom()->text(), QStringLiteral("Vinyle"));
        QTest::mouseClick(p->lignesTypes().at(1), Qt::LeftButton);
        // The pointer is tested first because the editor can be absent while one type replaces
        // another.
        QVERIFY(attendreQue([&] { return p->editeur() && p->editeur()->nom()->text() == u"Forex"; }));
        EditeurType *ed = p->editeur();
        QTest::mouseClick(ed->boutonEnregistrer(), Qt::LeftButton);
        QVERIFY(attendreQue([&] { return rechargements == 1; }));
        QCOMPARE(p->selection(), std::optional<qint64>(6));
        // Same pointer, not just same content: the reload that follows a save must leave the open
        // editor in place.
        QCOMPARE(p->editeur(), ed);
        QTest::mouseClick(p->boutonNouveau(), Qt::LeftButton);
        // An editor without a type is the creation form.
        QVERIFY(attendreQue([&] { return p->editeur() && !p->editeur()->type(); }));
    }

    // À l'étroit, l'éditeur s'ouvre en page et s'y ferme après l'enregistrement ; les types
    // et les articles se rechargent.
    void ongletEtroit()
    {
        Essai e;
        int lecturesTypes = 0;
        e.banc.serveur.route("GET", "/api/v1/stock/types/", [&lecturesTypes](const test::RequeteRecue &) {
            ++lecturesTypes;
            return ReponseScriptee::json(QJsonDocument(QJsonArray{typeJson()}).toJson());
        });
        e.banc.serveur.route("PATCH", "/api/v1/stock/types/5/", ReponseScriptee::json(test::texteJson(typeJson())));
        int rechargements = 0;
        auto *p = new ParametrageStock(e.banc.services(), [&rechargements]() -> QCoro::Task<> {
            ++rechargements;
            co_return;
        });
        e.fenetre.poser(p);
        QVERIFY(attendreQue([&] { return p->lignesTypes().size() == 1; }));
        // In the narrow layout nothing opens beside the list: the editor has to be looked for in
        // the page pushed by the navigator.
        QVERIFY(!p->editeur());
        QTest::mouseClick(p->lignesTypes().first(), Qt::LeftButton);
        QVERIFY(attendreQue([&] { return e.fenetre.navigateur->pages().size() == 1; }));
        QVERIFY(test::libellesDe(*e.fenetre.navigateur->pageCourante()).contains(QStringLiteral("type de matière")));
        auto *ed = e.fenetre.navigateur->pageCourante()->findChild<EditeurType *>();
        QVERIFY(ed);
        QTest::mouseClick(ed->boutonEnregistrer(), Qt::LeftButton);
        // Both conditions are awaited together, so the test does not depend on which comes first,
        // the reload or the closing of the page. ed is not used after this point, since its page
        // is gone.
        QVERIFY(attendreQue([&] { return rechargements == 1 && e.fenetre.navigateur->pages().isEmpty(); }));
        // One reading when the tab opens and one after the save; a third would mean a needless
        // reload.
        QCOMPARE(lecturesTypes, 2);
    }

    // --- fournisseurs ---------------------------------------------------------------

    void listeFournisseurs()
    {
        Essai e;
        e.banc.serveur.route("GET", "/api/v1/stock/fournisseurs/",
                             ReponseScriptee::json(R"([{"id": 3, "nom": "MGF", "telephone": "+216 71 000 303"},
                                                      {"id": 4, "nom": "Sans rien"}])"));
        auto *l = new ListeFournisseurs(e.banc.services());
        e.fenetre.poser(l);
        QVERIFY(attendreQue([&] { return l->entrees().size() == 2; }));
        QCOMPARE(l->compte()->text(), QStringLiteral("2 fournisseurs"));
        QCOMPARE(l->entrees().at(0)->property("sousTitre").toString(), QStringLiteral("+216 71 000 303"));
        // Without a phone number the subtitle stays empty, with no text in its place.
        QCOMPARE(l->entrees().at(1)->property("sousTitre").toString(), QString());
        QVERIFY(l->boutonAjouter()->isVisible());
    }

    void formulaireFournisseur_data()
    {
        QTest::addColumn<bool>("nouveau");
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QByteArray>("methode");
        QTest::addColumn<QByteArray>("corps");
        // Name and e-mail lose the spaces around them. Fields left blank are sent as empty strings
        // rather than left out.
        QTest::newRow("ajout, nom rogné") << true << QStringLiteral("  Alu Concept  ") << QStringLiteral(" a@b.tn ") << QByteArray("POST")
                                          << QByteArray(R"({"nom":"Alu Concept","contact":"","telephone":"","email":"a@b.tn","notes":""})");
        // An empty nom types nothing, so the stored name stays. The cleared e-mail must go out as
        // "", otherwise the server would keep the old address; the fields not touched are sent
        // again unchanged.
        QTest::newRow("e-mail effacé") << false << QString() << QString() << QByteArray("PATCH")
                                       << QByteArray(R"({"nom":"MGF","contact":"Rym","telephone":"+216","email":"","notes":"Bâches"})");
    }
    void formulaireFournisseur()
    {
        QFETCH(bool, nouveau);
        QFETCH(QString, nom);
        QFETCH(QString, email);
        QFETCH(QByteArray, methode);
        QFETCH(QByteArray, corps);
        Essai e;
        e.banc.serveur.route("POST", "/api/v1/stock/fournisseurs/", ReponseScriptee::json(R"({"id": 9, "nom": "Alu"})", 201));
        e.banc.serveur.route("PATCH", "/api/v1/stock/fournisseurs/3/", ReponseScriptee::json(R"({"id": 3, "nom": "MGF"})"));
        const std::optional<modeles::Fournisseur> f =
            nouveau ? std::nullopt
                    : std::optional(modeles::Fournisseur::json(QJsonObject{{"id", 3}, {"nom", "MGF"}, {"contact", "Rym"},
                                                                           {"telephone", "+216"}, {"email", "x@mgf.tn"},
                                                                           {"notes", "Bâches"}}));
        auto *form = new FormulaireFournisseur(e.banc.services(), f);
        e.fenetre.poser(form);
        QCOMPARE(form->formulaire()->boutonPrincipal()->text(),
                 nouveau ? QStringLiteral("Ajouter le fournisseur") : QStringLiteral("Enregistrer"));
        // The name takes the focus on an addition, possibly a little after the form appears, hence
        // the wait. Nothing is required of the focus on an edit.
        if (nouveau)
            QVERIFY(attendreQue([&] { return form->nom()->hasFocus(); }));
        QTest::keyClicks(form->nom(), nom);
        // Erases the stored address on an edit; on an addition the field is already empty.
        form->email()->clear();
        QTest::keyClicks(form->email(), email);
        QTest::mouseClick(form->formulaire()->boutonPrincipal(), Qt::LeftButton);
        QVERIFY(attendreQue([&] { return e.banc.serveur.derniere().methode == methode; }));
        QCOMPARE(e.banc.serveur.derniere().corps, corps);
    }

    void fournisseurSansNom()
    {
        Essai e;
        auto *form = new FormulaireFournisseur(e.banc.services(), std::nullopt);
        e.fenetre.poser(form);
        // Spaces alone count as no name. The refusal must leave the form free, so that the name
        // can be corrected and sent.
        QTest::keyClicks(form->nom(), QStringLiteral("   "));
        QTest::mouseClick(form->formulaire()->boutonPrincipal(), Qt::LeftButton);
        QCOMPARE(e.fenetre.message(), QStringLiteral("Indiquez le nom du fournisseur."));
        QVERIFY(!form->occupe());
        QCOMPARE(e.nombre("POST"), 0);
    }

    // Le formulaire fermé avec vrai recharge la liste ; « Annuler » ne la recharge pas.
    void ajoutRechargeLaListe()
    {
        Essai e;
        int lectures = 0;
        e.banc.serveur.route("GET", "/api/v1/stock/fournisseurs/", [&lectures](const test::RequeteRecue &) {
            ++lectures;
            // The first reading gives an empty list and later ones hold the new supplier, so the
            // count can reach 1 only through a second reading, not through a line added locally.
            return ReponseScriptee::json(lectures == 1 ? "[]" : R"([{"id": 9, "nom": "Alu"}])");
        });
        e.banc.serveur.route("POST", "/api/v1/stock/fournisseurs/", ReponseScriptee::json(R"({"id": 9, "nom": "Alu"})", 201));
        auto *l = new ListeFournisseurs(e.banc.services());
        e.fenetre.poser(l);
        // compte() can be null until the list has been built, so it is tested before its text.
        QVERIFY(attendreQue([&] { return l->compte() && l->compte()->text() == u"0 fournisseur"; }));
        QTest::mouseClick(l->boutonAjouter(), Qt::LeftButton);
        FormulaireFournisseur *form = nullptr;
        // The form is searched for in the whole frame and assigned inside the condition; the test
        // goes on once it is actually visible.
        QVERIFY(attendreQue([&] { return (form = e.fenetre.cadre.findChild<FormulaireFournisseur *>()) && form->isVisible(); }));
        QTest::keyClicks(form->nom(), QStringLiteral("Alu"));
        QTest::mouseClick(form->formulaire()->boutonPrincipal(), Qt::LeftButton);
        QVERIFY(attendreQue([&] { return l->compte() && l->compte()->text() == u"1 fournisseur"; }));
        QCOMPARE(lectures, 2);
    }
};

// Supplies main() with the application object. The class is declared in a .cpp file, so its moc
// output has to be included after it for the meta-object code to be built.
QTEST_MAIN(TestStockParametrage)
#include "tst_stock_parametrage.moc"
