// Les descriptions d'un article et les saisies de stock, hors écran contre le serveur de test :
// les textes par forme d'article, la réception (en rouleaux, en mètres, sans longueur de
// rouleau, prix et fournisseur), l'inventaire et son écart, la perte refusée par le serveur et
// la mise en machine, chacune avec ses vérifications et le corps qu'elle envoie.

#include "ecrans/stock.h"
#include "ecrans/stock_saisies.h"

#include "theme.h"
#include "widgets/champs.h"

#include "support/fenetre_essai.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using modeles::ArticleStock;
using test::attendreQue;
using test::Banc;
using test::Fenetre;
using test::objetJson;
using test::ReponseScriptee;
using test::texteJson;
using test::utilisateur;

namespace {

// The base article is a roll 160 cm wide and 50 m long, with 12 in stock and supplier 3. Keys
// given in plus take the place of the base ones, so each test states just what differs. A
// QJsonValue() in plus is a JSON null: this is how a row asks for an article without roll length,
// width or supplier.
QJsonObject articleJson(qint64 id, const QJsonObject &plus = {})
{
    // Expected values further down are worked out from these numbers: 3 rolls of 50 m make 150 m,
    // a count of 10,5 against 12 makes a gap of −1,5, and supplier 3 selects the first name in
    // fournisseurs. Changing one here changes those results.
    QJsonObject a{{"id", id},           {"designation", QStringLiteral("Bâche frontlit — 160 cm")},
                  {"type_nom", "Bâche frontlit 510 g"}, {"unite", "m"}, {"forme", "rouleau"},
                  {"laize_cm", 160},    {"metrage_m", 50}, {"stock", 12}, {"fournisseur", 3}};
    return test::fusion(a, plus);
}

// Goes through the model's own JSON reader instead of filling the structure by hand, so an article
// handed to a form and one sent back by the test server come from the same base.
ArticleStock article(qint64 id, const QJsonObject &plus = {})
{
    return ArticleStock::json(articleJson(id, plus));
}

// The two ids are the ones articles refer to: 3 is the base article's supplier, 5 is given to one
// article of the test that switches between articles.
const QByteArray fournisseurs =
    R"([{"id": 3, "nom": "Médias Grand Format"}, {"id": 5, "nom": "Alu Concept"}])";

// Une fenêtre étroite, une utilisatrice connectée avec ces droits et les fournisseurs du serveur.
struct Essai {
    // Declared before fenetre, hence destroyed after it: the forms living in the window are built
    // on this bench's services.
    Banc banc;
    Fenetre fenetre;

    // The default rights cover stock management and costs. A test that wants the reception form
    // without its price field passes gerer_stock alone.
    explicit Essai(const QStringList &droits = {"gerer_stock", "voir_couts"})
    {
        banc.connecte(utilisateur(1, {{"droits", QJsonArray::fromStringList(droits)}}));
        // The reception form fills its supplier list from this route, so the route has to be known
        // before a form is opened.
        banc.serveur.route("GET", "/api/v1/stock/fournisseurs/", ReponseScriptee::json(fournisseurs));
    }

    // The form is not there as soon as the call that opens it returns, so the search is run again
    // until a T exists under the frame and is visible. When none is found before the wait runs out
    // the result is null, which is why callers follow with QVERIFY.
    template<typename T>
    T *formulaire() const
    {
        T *f = nullptr;
        attendreQue([&] { return (f = fenetre.cadre.findChild<T *>()) != nullptr && f->isVisible(); });
        return f;
    }

    // Types as a user would, key by key, so that the form's live texts follow. An empty text just
    // leaves the field cleared, which the rows testing an empty entry rely on.
    void taper(ChampNombre *champ, const QString &texte)
    {
        // Without the selection, a prefilled value would stay in place: typing 2 after the 1
        // offered for a mise en machine could give 12.
        champ->ligne()->selectAll();
        QTest::keyClick(champ->ligne(), Qt::Key_Backspace);
        QTest::keyClicks(champ->ligne(), texte);
    }

    // The argument is the whole entry form; the Formulaire holding the main button is looked up
    // inside it and must exist. click() does nothing on a disabled button, so a blocked form would
    // send nothing here.
    void valider(QWidget *formulaire) { formulaire->findChild<Formulaire *>()->boutonPrincipal()->click(); }

    // Counts POST requests on exactly this path, so the supplier list's GET never enters the
    // count. A result of 0 proves that a refusal came from the form itself, before any request.
    qsizetype envois(const QString &chemin) const
    {
        return std::count_if(banc.serveur.requetes().cbegin(), banc.serveur.requetes().cend(),
                             [&](const test::RequeteRecue &r) { return r.methode == "POST" && r.chemin == chemin; });
    }
};

} // namespace

// The tests that open a form through the application's own entry points share one pattern: start
// the task without waiting for it, drive the form, then either validate or close the sheet, and
// only then wait for the task's result. Waiting earlier would block, since the task ends with its
// form. Each test builds its own Essai, so no request or window carries over to the next.
class TestStockSaisies : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this slot once, before the other tests. The cast reaches the QApplication that
    // QTEST_MAIN created.
    void initTestCase() { appliquerTheme(*qobject_cast<QApplication *>(QCoreApplication::instance())); }

    // --- descriptions -------------------------------------------------------

    void descriptions_data()
    {
        // plus is laid over the base article; the other three columns are the texts expected from
        // detailArticle, coutArticle and uniteDePrix for the result.
        QTest::addColumn<QJsonObject>("plus");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("cout");
        QTest::addColumn<QString>("unite");

        // The width of 160 cm is written 1,60 m, and the price of a whole roll is added to the
        // price per metre: 7,2 × 50 = 360.
        QTest::newRow("rouleau") << QJsonObject{{"cout_unitaire", 7.2}} << "rouleau 1,60 × 50 m"
                                 << "7,2 DT HT/m · 360 DT le rouleau" << "m";
        // With no known length there is no roll price to work out, so the cost stops at the metre
        // and the detail gives the width alone.
        QTest::newRow("rouleau sans longueur")
            << QJsonObject{{"metrage_m", QJsonValue()}, {"cout_unitaire", 7.2}} << "laize 1,60 m" << "7,2 DT HT/m" << "m";
        // A length of 0 must read as a missing one. Otherwise the texts would speak of a roll of 0
        // m costing 0 DT.
        QTest::newRow("rouleau de longueur nulle")
            << QJsonObject{{"metrage_m", 0}, {"cout_unitaire", 7.2}} << "laize 1,60 m" << "7,2 DT HT/m" << "m";
        // Without a width the detail falls back to the type's name, even though the length of 50 m
        // is known. No cost_unitaire key is set either, hence « non renseigné ».
        QTest::newRow("rouleau sans laize") << QJsonObject{{"laize_cm", QJsonValue()}} << "Bâche frontlit 510 g"
                                            << "non renseigné" << "m";
        // 137,5 cm is 1,375 m, shown rounded to two decimals as 1,38. The length of 1250 also
        // checks the thousands separator.
        QTest::newRow("laize de 137,5") << QJsonObject{{"laize_cm", 137.5}, {"metrage_m", 1250}}
                                        << "rouleau 1,38 × 1 250 m" << "non renseigné" << "m";
        QTest::newRow("au mètre") << QJsonObject{{"forme", "metre"}, {"unite", "ml"}, {"cout_unitaire", 9.5}}
                                  << "au mètre · laize 1,60 m" << "9,5 DT HT/ml" << "ml";
        // The unit arrives in the plural, « plaques », while a price is given for one: both the
        // cost and the price unit must come out as « plaque ».
        QTest::newRow("plaque") << QJsonObject{{"forme", "plaque"}, {"unite", "plaques"}, {"largeur_cm", 122},
                                               {"hauteur_cm", 244}, {"epaisseur_mm", 3}, {"cout_unitaire", 85}}
                                << "plaque 122 × 244 cm · 3 mm" << "85 DT HT/plaque" << "plaque";
        // When the thickness is missing, its separator goes with it and no dangling dot is left.
        QTest::newRow("plaque sans épaisseur") << QJsonObject{{"forme", "plaque"}, {"unite", "plaque"}, {"largeur_cm", 200},
                                                              {"hauteur_cm", 300}}
                                               << "plaque 200 × 300 cm" << "non renseigné" << "plaque";
        // One dimension is not enough to describe a sheet, so the type's name is used. The unit
        // stays « m » because this row leaves the base unit in place.
        QTest::newRow("plaque sans hauteur") << QJsonObject{{"forme", "plaque"}, {"largeur_cm", 200}}
                                             << "Bâche frontlit 510 g" << "non renseigné" << "m";
        // 96,125 lies exactly halfway between two cents and must be rounded up to 96,13.
        QTest::newRow("encre") << QJsonObject{{"forme", "encre"}, {"unite", "L"}, {"machine_nom", "Solvant 320"},
                                              {"cout_unitaire", 96.125}}
                               << "Solvant 320 · par L" << "96,13 DT HT/L" << "L";
        QTest::newRow("encre sans machine") << QJsonObject{{"forme", "encre"}, {"unite", "u"}}
                                            << "machine non précisée · par u" << "non renseigné" << "u";
        // For an article counted by the piece, the type's name is the whole description. The price
        // checks thousands and decimals together.
        QTest::newRow("consommable") << QJsonObject{{"forme", "unite"}, {"unite", "boîte"}, {"type_nom", "Œillets"},
                                                    {"cout_unitaire", 1234.5}}
                                     << "Œillets" << "1 234,5 DT HT/boîte" << "boîte";
    }
    void descriptions()
    {
        QFETCH(QJsonObject, plus);
        QFETCH(QString, detail);
        QFETCH(QString, cout);
        QFETCH(QString, unite);
        const ArticleStock a = article(1, plus);
        QCOMPARE(detailArticle(a), detail);
        QCOMPARE(coutArticle(a), cout);
        QCOMPARE(uniteDePrix(a), unite);
    }

    // The tone travels through the table as an int and is turned back into a TonEtiquette in
    // etats().
    void etats_data()
    {
        QTest::addColumn<QString>("etat");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("libelle");
        QTest::newRow("à commander") << "a_commander" << int(TonEtiquette::danger) << "● à commander";
        QTest::newRow("sous le seuil") << "sous_seuil" << int(TonEtiquette::alerte) << "▲ sous le seuil";
        QTest::newRow("ok") << "ok" << int(TonEtiquette::succes) << "✓ ok";
        // A state the screen does not know is shown like « ok », with the same tone and text,
        // instead of an empty label.
        QTest::newRow("inconnu") << "perdu" << int(TonEtiquette::succes) << "✓ ok";
    }
    void etats()
    {
        QFETCH(QString, etat);
        QFETCH(int, code);
        const TonEtiquette ton = TonEtiquette(code);
        QFETCH(QString, libelle);
        QCOMPARE(etatArticle(etat).ton, ton);
        QCOMPARE(etatArticle(etat).libelle, libelle);
        // The label is created without a parent, so the test has to own it; the unique_ptr deletes
        // it at the end of the row.
        std::unique_ptr<Etiquette> etiquette(etiquetteEtat(etat));
        QCOMPARE(etiquette->texte(), libelle);
        QCOMPARE(etiquette->ton(), ton);
    }

    // --- réception ----------------------------------------------------------

    void receptionEnRouleaux()
    {
        Essai e;
        const QString chemin = "/api/v1/stock/articles/1/reception/";
        // The stock in the reply, 162, is the 12 of the base article plus the 150 m received
        // below.
        e.banc.serveur.route("POST", chemin, ReponseScriptee::json(texteJson(articleJson(1, {{"stock", 162}}))));
        // The task is kept aside while the test fills in the form. It yields true once the
        // reception is recorded and false when the sheet is closed without it.
        auto tache = receptionner(e.fenetre.accueil, e.banc.services(), {article(1)});
        FormulaireReception *f = e.formulaire<FormulaireReception>();
        QVERIFY(f);
        // With a single article on offer there is nothing to choose: its name is shown as a title
        // and no list is created.
        QVERIFY(f->titreArticle() && !f->listeArticles());
        QCOMPARE(f->titreArticle()->text(), QStringLiteral("Bâche frontlit — 160 cm"));
        QVERIFY(f->modes()->isVisible());
        QCOMPARE(f->modes()->puces().at(0)->text(), QStringLiteral("en rouleaux de 50 m"));
        QVERIFY(f->rouleaux()->isVisible() && !f->quantite()->isVisible());
        // Nothing has been typed yet and the line already reads 50 m, the content of one roll.
        QCOMPARE(f->ligneEntree()->text(), QStringLiteral("Entrée en stock : 50 m"));
        QCOMPARE(f->prix()->decoration()->aide()->text(), QStringLiteral("Met à jour le coût moyen de l’article (coût des travaux)."));
        // The supplier names come from the server after the form is shown, so the text of the list
        // means nothing until charge() is true.
        QVERIFY(attendreQue([&] { return f->choixFournisseur()->charge(); }));
        QCOMPARE(f->choixFournisseur()->liste()->currentText(), QStringLiteral("Médias Grand Format"));

        e.taper(f->rouleaux(), "3");
        e.taper(f->prix(), "45");
        // 3 rolls × 50 m = 150 m. The price is asked per roll, so the help line below gives the
        // total, 3 × 45 = 135, and brings it back to the metre: 135 / 150 = 0,9.
        QCOMPARE(f->ligneEntree()->text(), QStringLiteral("Entrée en stock : 150 m"));
        QCOMPARE(f->prix()->ligne()->accessibleName(), QStringLiteral("Prix d’achat HT d’un rouleau"));
        QCOMPARE(f->prix()->decoration()->aide()->text(), QStringLiteral("Montant 135 DT HT · 0,9 DT/m"));
        // The spaces around the number are typed on purpose; the body checked below must carry it
        // trimmed.
        QTest::keyClicks(f->document(), "  BL-2291 ");
        e.valider(f);
        QCOMPARE(test::attendre(std::move(tache)), true);
        const QJsonObject corps = objetJson(e.banc.serveur.derniere().corps);
        // In roll mode the body carries the number of rolls, not the metres. montant_ht is the
        // total of 135, not the 45 typed, and goes out as text with three decimals. An empty note
        // is sent as an empty string, not left out.
        QCOMPARE(corps, (QJsonObject{{"nombre_rouleaux", 3}, {"montant_ht", "135.000"}, {"fournisseur", 3},
                                     {"document", "BL-2291"}, {"note", ""}}));
        QCOMPARE(e.fenetre.message(), QStringLiteral("Réception enregistrée : 150 m de Bâche frontlit — 160 cm."));
        QVERIFY(!e.fenetre.messageErreur());
    }

    // These cases all end in a reception by quantity: either the user leaves the roll mode, or the
    // article cannot be received in rolls because it has no usable length or is not a roll.
    void receptionEnQuantite_data()
    {
        QTest::addColumn<QJsonObject>("plus");
        QTest::addColumn<bool>("enMetres"); // le mode « en mètres » choisi d'abord
        QTest::addColumn<QString>("libelle");
        QTest::addColumn<QString>("suffixe");
        QTest::newRow("rouleau en mètres") << QJsonObject{} << true << "Quantité reçue" << "m";
        QTest::newRow("rouleau sans longueur") << QJsonObject{{"metrage_m", QJsonValue()}} << false << "Quantité reçue" << "m";
        QTest::newRow("rouleau de longueur nulle") << QJsonObject{{"metrage_m", 0}} << false << "Quantité reçue" << "m";
        // Linear metres have their own label; the other rows share « Quantité reçue » and differ
        // by the suffix.
        QTest::newRow("au mètre") << QJsonObject{{"forme", "metre"}, {"unite", "ml"}} << false << "Mètres linéaires reçus"
                                  << "ml";
        QTest::newRow("consommable") << QJsonObject{{"forme", "unite"}, {"unite", "boîte"}} << false << "Quantité reçue"
                                     << "boîte";
    }
    void receptionEnQuantite()
    {
        QFETCH(QJsonObject, plus);
        QFETCH(bool, enMetres);
        QFETCH(QString, libelle);
        QFETCH(QString, suffixe);
        Essai e;
        e.banc.serveur.route("POST", "/api/v1/stock/articles/1/reception/", ReponseScriptee::json(texteJson(articleJson(1))));
        auto tache = receptionner(e.fenetre.accueil, e.banc.services(), {article(1, plus)});
        FormulaireReception *f = e.formulaire<FormulaireReception>();
        QVERIFY(f);
        // enMetres also serves as the expected visibility: its one true row is the only one whose
        // article is a roll with a length. The form may have no mode chips at all, hence the first
        // test. isVisibleTo(f) tells whether they are hidden within the form.
        QCOMPARE(f->modes() && f->modes()->isVisibleTo(f), enMetres);
        if (enMetres)
            QTest::mouseClick(f->modes()->puces().at(1), Qt::LeftButton);
        QVERIFY(!f->parRouleaux());
        QVERIFY(f->quantite()->isVisible() && !f->rouleaux()->isVisible());
        // The accessible name carries the mandatory mark, so a screen reader announces it along
        // with the label.
        QCOMPARE(f->quantite()->ligne()->accessibleName(), libelle + ", obligatoire");
        QCOMPARE(f->quantite()->decoration()->suffixe()->text(), suffixe);
        e.taper(f->quantite(), "120");
        // A price of 0 is an entered price: it must pass validation and go out as 0.000 rather
        // than be taken for an empty field.
        e.taper(f->prix(), "0");
        QCOMPARE(f->prix()->ligne()->accessibleName(), "Prix d’achat HT par " + suffixe);
        e.valider(f);
        QCOMPARE(test::attendre(std::move(tache)), true);
        // Jamais de division par une longueur nulle : la quantité part telle quelle.
        QCOMPARE(objetJson(e.banc.serveur.derniere().corps),
                 (QJsonObject{{"quantite", "120.00"}, {"montant_ht", "0.000"}, {"fournisseur", 3}, {"document", ""}, {"note", ""}}));
    }

    // Each row is refused by the form itself. The rows about the quantity leave the price empty,
    // and those about the price have a valid quantity, so one message is expected at a time.
    void receptionRefusee_data()
    {
        QTest::addColumn<bool>("enRouleaux");
        QTest::addColumn<QString>("quantite");
        QTest::addColumn<QString>("prix");
        QTest::addColumn<QString>("message");
        const QString rouleaux = "Indiquez le nombre de rouleaux reçus.";
        // Rolls are received whole, so 2.5 and 2,5 are both refused, whichever decimal sign is
        // used, as are 0, a negative number and an empty field.
        for (const char *texte : {"0", "-1", "2.5", "2,5", ""})
            QTest::newRow(qPrintable(QStringLiteral("rouleaux « %1 »").arg(texte))) << true << texte << "" << rouleaux;
        QTest::newRow("quantité 0") << false << "0" << "" << "Indiquez la quantité reçue.";
        QTest::newRow("quantité illisible") << false << "abc" << "" << "Indiquez la quantité reçue.";
        // Two commas cannot be read as a number. The quantity of 12 is valid, so the check does
        // reach the price.
        QTest::newRow("prix illisible") << false << "12" << "9,5,1" << "Prix d’achat illisible : saisissez un nombre, par exemple 450 ou 9,5.";
        QTest::newRow("prix négatif") << true << "2" << "-4" << "Prix d’achat illisible : saisissez un nombre, par exemple 450 ou 9,5.";
    }
    void receptionRefusee()
    {
        QFETCH(bool, enRouleaux);
        QFETCH(QString, quantite);
        QFETCH(QString, prix);
        QFETCH(QString, message);
        Essai e;
        auto tache = receptionner(e.fenetre.accueil, e.banc.services(), {article(1)});
        FormulaireReception *f = e.formulaire<FormulaireReception>();
        QVERIFY(f);
        // The mode is set before typing because it decides which of the two fields is shown and
        // read.
        f->choisirMode(enRouleaux);
        e.taper(enRouleaux ? f->rouleaux() : f->quantite(), quantite);
        e.taper(f->prix(), prix);
        e.valider(f);
        // No wait is needed: a refusal decided by the form is displayed during the click, unlike
        // one that comes from the server.
        QCOMPARE(e.fenetre.message(), message);
        QVERIFY(e.fenetre.messageErreur());
        QCOMPARE(e.envois("/api/v1/stock/articles/1/reception/"), 0);
        // After a refusal the form must not stay busy, or the user could not correct the entry and
        // validate again.
        QVERIFY(!f->occupe());
        // Nothing was recorded, so the task is still pending; closing the sheet ends it, with
        // false.
        e.fenetre.feuille()->fermer();
        QCOMPARE(test::attendre(std::move(tache)), false);
    }

    // Two subjects in one form: without voir_couts there is no price field and no amount in the
    // body, and the supplier follows the chosen article by the rules checked step by step below.
    void receptionSansCoutsEtChangementDArticle()
    {
        Essai e({"gerer_stock"});
        e.banc.serveur.route("POST", "/api/v1/stock/articles/2/reception/", ReponseScriptee::json(texteJson(articleJson(2))));
        // The order given here differs from the sorted one: Vinyle comes first and is displayed
        // last, which separates « first offered » from « first displayed ». The suppliers are 3,
        // none and 5, so each change of article below has a distinct expected result.
        const QList<ArticleStock> articles{
            article(1, {{"designation", "Vinyle"}}),
            article(2, {{"designation", "Dibond"}, {"forme", "plaque"}, {"unite", "plaque"}, {"fournisseur", QJsonValue()}}),
            article(3, {{"designation", "Bâche"}, {"fournisseur", 5}})};
        auto tache = receptionner(e.fenetre.accueil, e.banc.services(), articles);
        FormulaireReception *f = e.formulaire<FormulaireReception>();
        QVERIFY(f);
        QVERIFY(!f->prix());
        // La liste des articles, par ordre des codes de caractères, le premier offert choisi.
        QComboBox *liste = f->listeArticles();
        QCOMPARE(liste->count(), 3);
        QCOMPARE(liste->itemText(0), QStringLiteral("Bâche"));
        QCOMPARE(liste->itemText(2), QStringLiteral("Vinyle"));
        QCOMPARE(liste->currentText(), QStringLiteral("Vinyle"));
        // The supplier is expected from the article at once; the test does not wait for the names
        // to be loaded.
        QCOMPARE(f->fournisseur(), std::optional<qint64>(3));
        // Un article sans fournisseur garde celui choisi ; un article qui en a un le donne.
        f->choisirArticle(3);
        QCOMPARE(f->fournisseur(), std::optional<qint64>(5));
        f->choisirArticle(2);
        QCOMPARE(f->fournisseur(), std::optional<qint64>(5));
        QVERIFY(attendreQue([&] { return f->choixFournisseur()->charge(); }));
        QCOMPARE(f->choixFournisseur()->liste()->currentText(), QStringLiteral("Alu Concept"));
        // A sheet material has no rolls to count, so the choice of mode must have gone with the
        // change of article.
        QVERIFY(!f->modes() || !f->modes()->isVisibleTo(f));
        // « — » : plus de fournisseur envoyé.
        f->choixFournisseur()->liste()->setCurrentIndex(0);
        // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the
        // user. The test emits it by hand so the form sees a real choice.
        Q_EMIT f->choixFournisseur()->liste()->activated(0);
        QCOMPARE(f->fournisseur(), std::nullopt);
        e.taper(f->quantite(), "4");
        QTest::keyClicks(f->note(), " livraison partielle ");
        e.valider(f);
        QCOMPARE(test::attendre(std::move(tache)), true);
        // The keys montant_ht and fournisseur are absent altogether, not sent as null or empty.
        QCOMPARE(objetJson(e.banc.serveur.derniere().corps),
                 (QJsonObject{{"quantite", "4.00"}, {"document", ""}, {"note", "livraison partielle"}}));
        // The name and unit come from the article chosen in the form: the reply routed above
        // describes the base article, in metres. The unit « plaque » takes its plural with 4.
        QCOMPARE(e.fenetre.message(), QStringLiteral("Réception enregistrée : 4 plaques de Dibond."));
    }

    // With no article to offer, receptionner ends at once with false and an error message, and no
    // sheet is opened.
    void receptionSansArticle()
    {
        Essai e;
        QCOMPARE(test::attendre(receptionner(e.fenetre.accueil, e.banc.services(), {})), false);
        QCOMPARE(e.fenetre.message(), QStringLiteral("Aucun article : ajoutez-en dans « paramétrage des articles »."));
        QVERIFY(e.fenetre.messageErreur());
        QVERIFY(!e.fenetre.feuille());
    }

    // --- inventaire, perte, mise en machine ----------------------------------

    void ecartInventaire_data()
    {
        QTest::addColumn<QString>("texte");
        QTest::addColumn<QString>("ligne"); // vide : pas de ligne
        QTest::addColumn<QColor>("couleur");
        // The gap is the count minus the 12 in stock: 10,5 − 12 = −1,5. The sign expected is the
        // typographic minus U+2212, not the keyboard's hyphen.
        QTest::newRow("moins") << "10,5" << "Écart : \u22121,5 m" << couleurs::ambre;
        QTest::newRow("plus") << "13" << "Écart : +1 m" << couleurs::ambre;
        QTest::newRow("égal") << "12" << "Aucun écart." << couleurs::vert;
        // As long as the entry is not a number there is no gap to state, and the line is hidden
        // rather than shown as « Aucun écart. ».
        QTest::newRow("vide") << "" << "" << QColor();
        QTest::newRow("illisible") << "douze" << "" << QColor();
    }
    void ecartInventaire()
    {
        QFETCH(QString, texte);
        QFETCH(QString, ligne);
        QFETCH(QColor, couleur);
        Essai e;
        // The form is placed straight in the window, with no task around it: this test is about
        // the live line, and nothing is sent.
        auto *f = new FormulaireInventaire(e.banc.services(), article(1));
        e.fenetre.poser(f);
        // The quantity field takes the focus by itself once shown. Waiting for it checks this and
        // makes sure the form is settled before typing.
        QVERIFY(attendreQue([&] { return f->quantite()->ligne()->hasFocus(); }));
        e.taper(f->quantite(), texte);
        QCOMPARE(f->ligneEcart()->isVisible(), !ligne.isEmpty());
        if (!ligne.isEmpty()) {
            QCOMPARE(f->ligneEcart()->text(), ligne);
            // Compared just when the line is shown; the rows that expect it hidden carry an
            // invalid colour that is never read.
            QCOMPARE(f->ligneEcart()->palette().color(QPalette::WindowText), couleur);
        }
    }

    // One table for the three kinds of entry. A row with a refusal leaves the body and message
    // empty, because saisies() returns before comparing them.
    void saisies_data()
    {
        QTest::addColumn<int>("genre");
        QTest::addColumn<QString>("texte");
        QTest::addColumn<QString>("refus"); // vide : accepté
        QTest::addColumn<QJsonObject>("corps");
        QTest::addColumn<QString>("message");
        using G = FormulaireSaisieStock::Genre;
        const QString compte = "Indiquez le stock compté.";
        // 0 is a valid count, since a shelf can be empty, whereas a loss or a mise en machine of 0
        // is refused further down.
        QTest::newRow("inventaire à 0") << int(G::inventaire) << "0" << "" << QJsonObject{{"stock_compte", "0.00"}, {"note", "recompté"}}
                                        << "Inventaire enregistré : 0 m.";
        // A decimal comma is typed, a point with two decimals is sent, and the message goes back
        // to the comma.
        QTest::newRow("inventaire 10,5") << int(G::inventaire) << "10,5" << "" << QJsonObject{{"stock_compte", "10.50"}, {"note", "recompté"}}
                                         << "Inventaire enregistré : 10,5 m.";
        QTest::newRow("inventaire négatif") << int(G::inventaire) << "-1" << compte << QJsonObject{} << "";
        QTest::newRow("inventaire vide") << int(G::inventaire) << "" << compte << QJsonObject{} << "";
        QTest::newRow("perte 0,25") << int(G::perte) << "0,25" << "" << QJsonObject{{"quantite", "0.25"}, {"note", "recompté"}}
                                    << "Perte enregistrée : 0,25 m.";
        QTest::newRow("perte 0") << int(G::perte) << "0" << "Indiquez la quantité perdue." << QJsonObject{} << "";
        QTest::newRow("mise en machine 0") << int(G::miseEnMachine) << "0" << "Indiquez la quantité mise en machine."
                                           << QJsonObject{} << "";
        // What remains comes from the server's reply, 3,5 L, and not from a subtraction done by
        // the form, which would give 12 − 2 = 10.
        QTest::newRow("mise en machine 2") << int(G::miseEnMachine) << "2" << ""
                                           << QJsonObject{{"quantite", "2.00"}, {"note", "recompté"}}
                                           << "Mise en machine notée : 2 L. Reste 3,5 L en stock.";
    }
    void saisies()
    {
        QFETCH(int, genre);
        QFETCH(QString, texte);
        QFETCH(QString, refus);
        QFETCH(QJsonObject, corps);
        QFETCH(QString, message);
        using G = FormulaireSaisieStock::Genre;
        const G g = G(genre);
        Essai e;
        const QString chemin = QStringLiteral("/api/v1/stock/articles/1/%1/")
                                   .arg(g == G::inventaire ? "inventaire" : g == G::perte ? "perte" : "mise-en-machine");
        // Le serveur rend l'encre avec son stock restant, dans son unité.
        e.banc.serveur.route("POST", chemin,
                             ReponseScriptee::json(texteJson(articleJson(1, {{"stock", 3.5}, {"unite", "L"}}))));
        // Ink for the mise en machine, the base roll for the others. Since the reply is always in
        // litres, the « m » expected in the inventory and loss messages can come only from the
        // article given to the form.
        const ArticleStock a = article(1, g == G::miseEnMachine ? QJsonObject{{"forme", "encre"}, {"unite", "L"}} : QJsonObject{});
        // The builder takes the article and the kind by value and the bench by reference; e
        // outlives the form it creates.
        ConstructeurVue constructeur = [&e, a, g](QWidget *parent) -> QWidget * {
            return new FormulaireSaisieStock(g, e.banc.services(), a, parent);
        };
        auto tache = afficherFormulaire(e.fenetre.accueil, constructeur);
        FormulaireSaisieStock *f = e.formulaire<FormulaireSaisieStock>();
        QVERIFY(f);
        // A mise en machine offers 1 from the start. The other two open empty, so that nobody
        // records a count or a loss that was not typed.
        QCOMPARE(f->quantite()->texte(), g == G::miseEnMachine ? QStringLiteral("1") : QString());
        e.taper(f->quantite(), texte);
        f->note()->setText(QStringLiteral(" recompté "));
        e.valider(f);
        if (!refus.isEmpty()) {
            QCOMPARE(e.fenetre.message(), refus);
            QVERIFY(e.fenetre.messageErreur());
            QCOMPARE(e.envois(chemin), 0);
            e.fenetre.feuille()->fermer();
            // A form closed without recording gives an invalid QVariant, as opposed to the
            // QVariant(true) of a success.
            QVERIFY(!test::attendre(std::move(tache)).isValid());
            return;
        }
        QCOMPARE(test::attendre(std::move(tache)), QVariant(true));
        QCOMPARE(objetJson(e.banc.serveur.derniere().corps), corps);
        QCOMPARE(e.fenetre.message(), message);
    }

    // The shortest path: the form opens with 1 already entered and is validated without a single
    // key. The right « imprimer » is enough, without gerer_stock.
    void miseEnMachineDUnCoup()
    {
        Essai e({"imprimer"});
        QVERIFY(peutMettreEnMachine(*e.banc.session.moi()));
        e.banc.serveur.route("POST", "/api/v1/stock/articles/9/mise-en-machine/",
                             ReponseScriptee::json(texteJson(articleJson(9, {{"stock", 0}, {"unite", "u"}}))));
        auto tache = mettreEnMachine(e.fenetre.accueil, e.banc.services(),
                                     article(9, {{"forme", "encre"}, {"unite", "u"}, {"designation", "Tête"},
                                                 {"machine_nom", "Solvant 320"}, {"stock", 1}}));
        auto *f = e.formulaire<FormulaireMiseEnMachine>();
        QVERIFY(f);
        // Unlike the inventory, this form leaves the focus off the quantity field, whose value is
        // usable as it stands.
        QVERIFY(!f->quantite()->ligne()->hasFocus());
        QVERIFY(test::libellesDe(*f).contains(QStringLiteral("Tête · Solvant 320 · en stock : 1 u")));
        e.valider(f);
        QCOMPARE(test::attendre(std::move(tache)), true);
        QCOMPARE(objetJson(e.banc.serveur.derniere().corps), (QJsonObject{{"quantite", "1.00"}, {"note", ""}}));
        QCOMPARE(e.fenetre.message(), QStringLiteral("Mise en machine notée : 1 u. Reste 0 u en stock."));
    }

    // Either right is sufficient on its own; seeing machine states or costs gives no access.
    void droitsDeMiseEnMachine_data()
    {
        QTest::addColumn<QStringList>("droits");
        QTest::addColumn<bool>("peut");
        QTest::newRow("imprimer") << QStringList{"imprimer"} << true;
        QTest::newRow("gérer le stock") << QStringList{"gerer_stock"} << true;
        QTest::newRow("ni l'un ni l'autre") << QStringList{"etat_machines", "voir_couts"} << false;
    }
    void droitsDeMiseEnMachine()
    {
        QFETCH(QStringList, droits);
        QFETCH(bool, peut);
        QCOMPARE(peutMettreEnMachine(modeles::Moi::json(utilisateur(1, {{"droits", QJsonArray::fromStringList(droits)}}))), peut);
    }

    // The form does not compare the loss with the 12 m in stock: 30 is sent, and it is the server
    // that refuses it.
    void perteRefuseeParLeServeur()
    {
        Essai e;
        const QString chemin = "/api/v1/stock/articles/1/perte/";
        // The reply holds both a general sentence and a list of errors by field. The message shown
        // must be the sentence in detail, alone.
        e.banc.serveur.route("POST", chemin,
                             ReponseScriptee::json(R"({"detail": "La perte dépasse le stock : 12 m en stock.",
                                                       "erreurs": ["« quantite » : pas plus que le stock."]})",
                                                   400));
        auto tache = afficherFormulaire(e.fenetre.accueil, [&e](QWidget *parent) -> QWidget * {
            return new FormulairePerte(e.banc.services(), article(1), parent);
        });
        auto *f = e.formulaire<FormulairePerte>();
        QVERIFY(f);
        e.taper(f->quantite(), "30");
        e.valider(f);
        // This refusal arrives with the server's reply, so the message has to be waited for.
        QVERIFY(attendreQue([&] { return !e.fenetre.message().isEmpty(); }));
        QCOMPARE(e.fenetre.message(), QStringLiteral("La perte dépasse le stock : 12 m en stock."));
        QVERIFY(e.fenetre.messageErreur());
        // Le formulaire reste ouvert avec ce qui a été tapé, de nouveau utilisable.
        QVERIFY(e.fenetre.feuille());
        QVERIFY(!f->occupe());
        QVERIFY(f->formulaire()->boutonPrincipal()->isEnabled());
        QCOMPARE(f->quantite()->texte(), QStringLiteral("30"));
        QCOMPARE(objetJson(e.banc.serveur.derniere().corps), (QJsonObject{{"quantite", "30.00"}, {"note", ""}}));
        e.fenetre.feuille()->fermer();
        QVERIFY(!test::attendre(std::move(tache)).isValid());
    }
};

// The class is declared in a .cpp file, so the code moc generates for its Q_OBJECT has to be
// included after it.
QTEST_MAIN(TestStockSaisies)
#include "tst_stock_saisies.moc"
