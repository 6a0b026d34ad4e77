// L'écran du stock hors écran contre le serveur de test : l'ordre des articles, la valeur du
// stock, le modèle des articles, les onglets selon les droits et l'onglet de départ, la liste
// ou le tableau selon la largeur, la fiche d'un article et le formulaire de ses réglages.

#include "ecrans/stock.h"
#include "ecrans/stock_fiche.h"
#include "ecrans/stock_inventaire.h"
#include "ecrans/stock_pieces.h"
#include "ecrans/stock_saisies.h"

#include "push.h"
#include "theme.h"
#include "widgets/champs.h"

#include "support/fenetre_essai.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using modeles::ArticleStock;
using test::attendreQue;
using test::Banc;
using test::Fenetre;
using test::objetJson;
using test::ReponseScriptee;
using test::utilisateur;

namespace {

// Builds an article as the server would send it. The defaults make a roll 160 cm wide and 50 m
// long, with a stock of 10 and an alert threshold of 5, and the keys of plus replace or complete
// them. There is no cout_unitaire or valeur_stock by default, so an untouched article counts as
// having no purchase price; the rows of valeur_data rely on that.
QJsonObject articleJson(qint64 id, const QJsonObject &plus = {})
{
    QJsonObject a{{"id", id},         {"designation", QStringLiteral("Article %1").arg(id)},
                  {"unite", "ml"},    {"forme", "rouleau"},
                  {"laize_cm", 160},  {"metrage_m", 50},
                  {"stock", 10},      {"seuil_alerte", 5}};
    return test::fusion(a, plus);
}

// Goes through ArticleStock::json rather than filling the fields by hand, so a test states its
// article with the same keys as a server reply.
ArticleStock article(qint64 id, const QJsonObject &plus = {})
{
    return ArticleStock::json(articleJson(id, plus));
}

// Keeps just the ids, in list order, so that a single QCOMPARE checks both the content and the
// order.
QList<qint64> ids(const QList<ArticleStock> &articles)
{
    QList<qint64> liste;
    for (const ArticleStock &a : articles)
        liste.append(a.id);
    return liste;
}

// Un écran du stock dans une fenêtre, sur ces articles et avec ces droits.
struct Essai {
    // Declared before the window, hence destroyed after it: the services given to the screen come
    // from this bench.
    Banc banc;
    Fenetre fenetre;
    // Created in the constructor and handed to the window by poser; nothing here deletes it.
    EcranStock *ecran = nullptr;

    // Logs the user in, sets the replies, then creates the screen and waits for its first tab. A
    // test can therefore dereference vue() and read the tabs as soon as the constructor has
    // succeeded.
    Essai(const QJsonArray &articles, const QStringList &droits, std::optional<qint64> idArticle = std::nullopt,
          bool bureau = false)
        : fenetre(bureau)
    {
        // The rights must be in place before the screen exists, since the tabs and the header
        // buttons depend on them.
        banc.connecte(utilisateur(1, {{"droits", QJsonArray::fromStringList(droits)}}));
        // The replies are scripted before the screen is created, because its first tab is chosen
        // from the articles it loads.
        banc.serveur.route("GET", "/api/v1/stock/articles/", ReponseScriptee::json(QJsonDocument(articles).toJson()));
        banc.serveur.route("GET", "/api/v1/stock/fournisseurs/", ReponseScriptee::json("[]"));
        banc.serveur.route("GET", "/api/v1/stock/mouvements/", ReponseScriptee::json(R"({"results": [], "next": null})"));
        ecran = new EcranStock(banc.services(), idArticle, true);
        fenetre.poser(ecran);
        // vue() stays empty until a tab has been chosen. Waiting here also means that the first
        // reading of the articles is already in the count given by lectures().
        QVERIFY(attendreQue([&] { return ecran->vue().has_value(); }));
    }

    // Takes the labels from the screen's own list of tabs; onglets() then compares them with the
    // text of the buttons really shown.
    QStringList libelles() const
    {
        QStringList liste;
        for (const auto &[vue, libelle] : ecran->onglets())
            liste.append(libelle);
        return liste;
    }

    // Counts the requests whose path is exactly that of the article list, so a POST to
    // /articles/1/perte/ is left out. The first load is counted too, which is why the tests note
    // the value beforehand and expect it to grow by one.
    qsizetype lectures() const
    {
        return std::count_if(banc.serveur.requetes().cbegin(), banc.serveur.requetes().cend(),
                             [](const test::RequeteRecue &r) { return r.chemin == u"/api/v1/stock/articles/"; });
    }
};

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for its
// namesake. The column names and types must match the QFETCH lines exactly, or the test aborts.
class TestStock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the other slots, so that all the widgets are built with the theme already
    // applied to the application.
    void initTestCase() { appliquerTheme(*qobject_cast<QApplication *>(QCoreApplication::instance())); }

    // --- ordre ------------------------------------------------------------------

    void tri_data()
    {
        QTest::addColumn<QJsonArray>("articles");
        // An empty optional means that no article is to be put first.
        QTest::addColumn<std::optional<qint64>>("enAvant");
        QTest::addColumn<QList<qint64>>("ordre");

        // 40, then 12.5, then 5: the ids come out as 2, 3, 1, and the decimal part is taken into
        // account.
        QTest::newRow("stock décroissant") << QJsonArray{articleJson(1, {{"stock", 5}}), articleJson(2, {{"stock", 40}}),
                                                         articleJson(3, {{"stock", 12.5}})}
                                           << std::optional<qint64>() << QList<qint64>{2, 3, 1};
        // Compared as text, "9" would come before "10" in descending order and give 1, 2.
        QTest::newRow("numérique, pas texte") << QJsonArray{articleJson(1, {{"stock", 9}}), articleJson(2, {{"stock", 10}})}
                                              << std::optional<qint64>() << QList<qint64>{2, 1};
        QTest::newRow("négatif après zéro") << QJsonArray{articleJson(1, {{"stock", -3}}), articleJson(2, {{"stock", 0}})}
                                            << std::optional<qint64>() << QList<qint64>{2, 1};
        // The three stocks are equal at 10, so the name decides, by character code: B (66), V
        // (86), b (98). An alphabetical sort for a given language would put the two spellings of
        // bâche side by side.
        QTest::newRow("majuscule avant minuscule")
            << QJsonArray{articleJson(1, {{"designation", "bâche"}}), articleJson(2, {{"designation", "Vinyle"}}),
                          articleJson(3, {{"designation", "Bâche"}})}
            << std::optional<qint64>() << QList<qint64>{3, 2, 1};
        // The é has code 233 and z has 122, so the accented name goes last. Switching to a
        // language-aware comparison would break this row.
        QTest::newRow("accent après z") << QJsonArray{articleJson(1, {{"designation", "éco"}}),
                                                      articleJson(2, {{"designation", "zinc"}})}
                                        << std::optional<qint64>() << QList<qint64>{2, 1};
        // Article 2 goes first despite its stock of 1; the others keep the descending order, 90
        // then 50.
        QTest::newRow("mis en avant d'abord")
            << QJsonArray{articleJson(1, {{"stock", 90}}), articleJson(2, {{"stock", 1}}), articleJson(3, {{"stock", 50}})}
            << std::optional<qint64>(2) << QList<qint64>{2, 1, 3};
        // No article has id 9: the request is ignored and the usual order remains.
        QTest::newRow("mis en avant absent") << QJsonArray{articleJson(1, {{"stock", 1}}), articleJson(2, {{"stock", 2}})}
                                             << std::optional<qint64>(9) << QList<qint64>{2, 1};
        // Same stock and same name: the order received, 4, 2, 7, must survive. An unstable sort,
        // or one that fell back on the id, would fail here.
        QTest::newRow("stable à égalité")
            << QJsonArray{articleJson(4, {{"designation", "Même"}}), articleJson(2, {{"designation", "Même"}}),
                          articleJson(7, {{"designation", "Même"}})}
            << std::optional<qint64>() << QList<qint64>{4, 2, 7};
    }
    void tri()
    {
        QFETCH(QJsonArray, articles);
        QFETCH(std::optional<qint64>, enAvant);
        QFETCH(QList<qint64>, ordre);
        QList<ArticleStock> liste;
        for (const QJsonValue &v : articles)
            liste.append(ArticleStock::json(v.toObject()));
        QCOMPARE(ids(trierArticles(liste, enAvant)), ordre);
    }

    // --- valeur du stock ----------------------------------------------------------

    void valeur_data()
    {
        QTest::addColumn<QJsonArray>("articles");
        QTest::addColumn<QString>("texte");
        // With no article the total is still written, as 0, and nothing is said about missing
        // prices.
        QTest::newRow("vide") << QJsonArray{} << QStringLiteral("Valeur du stock : 0 DT HT");
        // 1200.5 + 30 + 0 = 1230.5. The third article has a cost but no value: it adds 0 and is
        // not reported as lacking a price.
        QTest::newRow("somme, absente à 0")
            << QJsonArray{articleJson(1, {{"cout_unitaire", 2}, {"valeur_stock", 1200.5}}),
                          articleJson(2, {{"cout_unitaire", 3}, {"valeur_stock", 30}}), articleJson(3, {{"cout_unitaire", 1}})}
            << QStringLiteral("Valeur du stock : 1 230,5 DT HT");
        // Articles 2 and 3 have the default stock of 10 and no cost, so they are counted as
        // lacking a price, in the plural.
        QTest::newRow("sans prix, en stock")
            << QJsonArray{articleJson(1, {{"valeur_stock", 10}, {"cout_unitaire", 1}}), articleJson(2), articleJson(3)}
            << QStringLiteral("Valeur du stock : 10 DT HT · 2 articles sans prix d’achat");
        // None of the three has a cost, but only the one with a positive stock is counted. This
        // row also checks the singular, "1 article".
        QTest::newRow("sans prix, stock nul ou négatif ignoré")
            << QJsonArray{articleJson(1, {{"stock", 0}}), articleJson(2, {{"stock", -2}}), articleJson(3, {{"stock", 4}})}
            << QStringLiteral("Valeur du stock : 0 DT HT · 1 article sans prix d’achat");
    }
    void valeur()
    {
        QFETCH(QJsonArray, articles);
        QFETCH(QString, texte);
        QList<ArticleStock> liste;
        for (const QJsonValue &v : articles)
            liste.append(ArticleStock::json(v.toObject()));
        QCOMPARE(valeurStock(liste), texte);
    }

    // --- modèle ---------------------------------------------------------------------

    void modele()
    {
        ModeleArticles m;
        // Attached before the first call to definir, so that it watches both the filling and the
        // emptying of the model; an inconsistent signal or index then fails the test.
        QAbstractItemModelTester testeur(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Article 1 is the one put forward. Article 2 carries the optional values, so that each
        // text can be checked with and without them.
        m.definir({article(1, {{"stock", 3}}), article(2, {{"stock", 8}, {"autonomie_jours", 2.5}, {"stock_m2", 12.8},
                                                            {"reference", "VM-160"}})},
                  1);
        QCOMPARE(m.rowCount(), 2);
        QCOMPARE(m.columnCount(), 7);
        QCOMPARE(m.data(m.index(0, ModeleArticles::article)).toString(), QStringLiteral("Article 1"));
        QVERIFY(m.data(m.index(0, 0), ModeleArticles::RoleEnAvant).toBool());
        QVERIFY(!m.data(m.index(1, 0), ModeleArticles::RoleEnAvant).toBool());
        // 2.5 days are shown as a whole number, 3; the next line checks that an article with no
        // known autonomy gets a dash and not a zero.
        QCOMPARE(m.data(m.index(1, ModeleArticles::autonomie)).toString(), QStringLiteral("≈ 3 j"));
        QCOMPARE(m.data(m.index(0, ModeleArticles::autonomie)).toString(), QStringLiteral("—"));
        // The width of 160 cm is written in metres with two decimals, 1,60, and the reference is
        // added at the end.
        QCOMPARE(m.data(m.index(1, ModeleArticles::article), ModeleArticles::RoleSousTexte).toString(),
                 QStringLiteral("rouleau 1,60 × 50 m · réf. VM-160"));
        // The stock of 8 divided by the 50 m of a roll gives 0.16, shown with one decimal as 0,2.
        QCOMPARE(m.data(m.index(1, ModeleArticles::stock), ModeleArticles::RoleSousTexte).toString(),
                 QStringLiteral("0,2 bobine"));
        QCOMPARE(m.headerData(6, Qt::Horizontal).toString(), QStringLiteral("état"));
        // The text for the list puts the threshold and the autonomy on one line, with the same
        // rounding as the table: 2.5 becomes 3.
        QCOMPARE(ModeleArticles::sousTexteLigne(article(3, {{"autonomie_jours", 2.5}})),
                 QStringLiteral("seuil 5 ml · environ 3 jours de consommation"));
        // -4 / 50 would give -0.08: a negative stock must be shown as 0 and not as a negative
        // number of rolls.
        QCOMPARE(ModeleArticles::texteBobines(article(4, {{"stock", -4}})), std::optional<QString>(QStringLiteral("0 bobine")));
        // With a null length there is nothing to divide by, so there is no text at all, as opposed
        // to "0 bobine".
        QCOMPARE(ModeleArticles::texteBobines(article(5, {{"metrage_m", QJsonValue()}})), std::nullopt);
        // Emptied while the tester is still attached, which also checks how the removal of the
        // rows is announced.
        m.definir({}, std::nullopt);
        QCOMPARE(m.rowCount(), 0);
    }

    // --- onglets --------------------------------------------------------------------

    void onglets_data()
    {
        QTest::addColumn<QJsonArray>("articles");
        QTest::addColumn<QStringList>("droits");
        QTest::addColumn<std::optional<qint64>>("idArticle");
        QTest::addColumn<QStringList>("libelles");
        // The expected tab travels as an int, and onglets() converts vue() the same way before
        // comparing.
        QTest::addColumn<int>("initial");
        QTest::addColumn<bool>("actions");
        QTest::addColumn<bool>("valeur");

        // gerer_stock brings the last three tabs and the two header buttons; voir_couts brings the
        // line with the value of the stock.
        const QStringList tous{"gerer_stock", "voir_couts"};
        // With no article at all, the tabs for rolls, plates and consumables remain with a count
        // of 0, while those for ink and for goods sold by the metre are absent. The screen then
        // opens on the rolls.
        QTest::newRow("aucun article, gestion")
            << QJsonArray{} << tous << std::optional<qint64>()
            << QStringList{"rouleaux · 0", "plaques · 0", "consommables · 0", "mouvements", "factures et BL",
                           "paramétrage des articles", "fournisseurs"}
            << int(VueStock::rouleaux) << true << true;
        // Without rights, the tabs stop at the movements, and neither the buttons nor the value
        // are shown.
        QTest::newRow("sans droits") << QJsonArray{articleJson(1)} << QStringList{} << std::optional<qint64>()
                                     << QStringList{"rouleaux · 1", "plaques · 0", "consommables · 0", "mouvements"}
                                     << int(VueStock::rouleaux) << false << false;
        // The rolls and the plates are at 0, so the screen opens on the first tab that has
        // articles, the inks. voir_couts alone shows the value without giving the buttons.
        QTest::newRow("encres seules")
            << QJsonArray{articleJson(1, {{"forme", "encre"}}), articleJson(2, {{"forme", "encre"}})} << QStringList{"voir_couts"}
            << std::optional<qint64>()
            << QStringList{"rouleaux · 0", "plaques · 0", "encres · 2", "consommables · 0", "mouvements"}
            << int(VueStock::encres) << false << true;
        // The requested article decides the tab: the screen opens on the plates although the rolls
        // come first and are not empty.
        QTest::newRow("ouvert sur une plaque")
            << QJsonArray{articleJson(1), articleJson(2, {{"forme", "plaque"}}), articleJson(3, {{"forme", "metre"}})}
            << QStringList{"gerer_stock"} << std::optional<qint64>(2)
            << QStringList{"rouleaux · 1", "au mètre · 1", "plaques · 1", "consommables · 0", "mouvements",
                           "factures et BL", "paramétrage des articles", "fournisseurs"}
            << int(VueStock::plaques) << true << false;
        // Id 77 matches nothing, so the choice falls back on the first tab that has articles. An
        // article of form "unite" is counted among the consumables.
        QTest::newRow("article inconnu") << QJsonArray{articleJson(1, {{"forme", "unite"}})} << QStringList{}
                                         << std::optional<qint64>(77)
                                         << QStringList{"rouleaux · 0", "plaques · 0", "consommables · 1", "mouvements"}
                                         << int(VueStock::consommables) << false << false;
    }
    void onglets()
    {
        QFETCH(QJsonArray, articles);
        QFETCH(QStringList, droits);
        QFETCH(std::optional<qint64>, idArticle);
        QFETCH(QStringList, libelles);
        QFETCH(int, initial);
        QFETCH(bool, actions);
        QFETCH(bool, valeur);
        // The parameter idArticle plays the part of opening the screen on a given article, as
        // opposed to choosing a tab afterwards.
        Essai e(articles, droits, idArticle);
        QCOMPARE(e.libelles(), libelles);
        QStringList montres;
        for (OngletEnTete *o : e.ecran->boutonsOnglets())
            montres.append(o->text());
        // The list kept by the screen and the buttons in the row must say the same thing, in the
        // same order.
        QCOMPARE(montres, libelles);
        QCOMPARE(int(*e.ecran->vue()), initial);
        // isVisible() is true only if all the parents are shown too, hence the need for a real
        // window around the screen.
        QCOMPARE(e.ecran->boutonReception()->isVisible(), actions);
        QCOMPARE(e.ecran->boutonInventaire()->isVisible(), actions);
        QCOMPARE(e.ecran->ligneValeur()->isVisible(), valeur);
        // L'article inconnu n'est pas mis en avant.
        if (VueArticles *v = e.ecran->vueArticles(); v && v->modele()->rowCount() > 0)
            QCOMPARE(v->modele()->data(v->modele()->index(0, 0), ModeleArticles::RoleEnAvant).toBool(),
                     idArticle && ids(v->modele()->articles()).contains(*idArticle));
    }

    // Le signal d'actualisation recharge les articles sans changer d'onglet ; l'onglet vidé
    // disparaît de la rangée mais reste montré.
    void actualisationGardeLOnglet()
    {
        Essai e({articleJson(1), articleJson(2, {{"forme", "metre"}})}, {"gerer_stock"});
        // Index 1 is "au mètre": the tab sits between the rolls and the plates as soon as one such
        // article exists.
        QTest::mouseClick(e.ecran->boutonsOnglets().at(1), Qt::LeftButton);
        QCOMPARE(*e.ecran->vue(), VueStock::auMetre);
        // Kept so as to check further down that the refresh fills the same view again instead of
        // creating another.
        auto *vue = e.ecran->vueArticles();
        QCOMPARE(vue->modele()->rowCount(), 1);
        // The same route now answers without article 2, the only one sold by the metre, which
        // empties the tab on display.
        e.banc.serveur.route("GET", "/api/v1/stock/articles/",
                             ReponseScriptee::json(QJsonDocument(QJsonArray{articleJson(1)}).toJson()));
        const qsizetype avant = e.lectures();
        actualisation()->declencher();
        // The request is counted when the server receives it, before the screen has handled the
        // reply. The loader must therefore be idle as well, or the checks below could read the old
        // list.
        QVERIFY(attendreQue([&] { return e.lectures() == avant + 1 && !e.ecran->chargeur()->chargement(); }));
        QCOMPARE(*e.ecran->vue(), VueStock::auMetre);
        QVERIFY(!e.libelles().contains(QStringLiteral("au mètre · 1")));
        QCOMPARE(e.ecran->vueArticles(), vue);
        // The view that stays on display must still receive the new, now empty, list and show its
        // empty panel.
        QCOMPARE(vue->modele()->rowCount(), 0);
        QVERIFY(vue->panneauVide()->isVisible());
    }

    // Les autres onglets : leur vue se fait à la demande et le signal ne les recharge pas.
    void ongletsDeReglages()
    {
        // gerer_stock is needed here, since the suppliers tab does not exist without it.
        Essai e({articleJson(1)}, {"gerer_stock"});
        e.ecran->choisir(VueStock::fournisseurs);
        // metaObject() gives the real class of the object whatever the type of the pointer, so the
        // name tells which view is on display.
        QCOMPARE(QString::fromLatin1(e.ecran->vueCourante()->metaObject()->className()), QStringLiteral("ListeFournisseurs"));
        e.ecran->choisir(VueStock::mouvements);
        QCOMPARE(QString::fromLatin1(e.ecran->vueCourante()->metaObject()->className()), QStringLiteral("JournalStock"));
        e.ecran->choisir(VueStock::rouleaux);
        // Back on an article tab, the current view is the article view again.
        QCOMPARE(e.ecran->vueCourante(), e.ecran->vueArticles());
    }

    // L'inventaire reçoit tous les articles ; sa page fermée, quoi qu'il s'y soit passé, la
    // liste se recharge. La réception s'ouvre sur tous les articles.
    void actionsDeLEnTete()
    {
        // A roll and a plate, while the open tab shows only the rolls: the two actions must not be
        // limited to what is on display.
        Essai e({articleJson(1), articleJson(2, {{"forme", "plaque"}})}, {"gerer_stock"});
        const qsizetype avant = e.lectures();
        QTest::mouseClick(e.ecran->boutonInventaire(), Qt::LeftButton);
        // The stock screen itself is not among the navigator's pages, so a single page means that
        // the inventory has opened.
        QVERIFY(attendreQue([&] { return e.fenetre.navigateur->pages().size() == 1; }));
        auto *inventaire = qobject_cast<EcranInventaire *>(e.fenetre.navigateur->pageCourante());
        QVERIFY(inventaire);
        // champ() looks up by article id, not by position; both forms must have their field.
        QVERIFY(inventaire->champ(1) && inventaire->champ(2));
        // Closed with nothing typed or sent, and yet the next line expects exactly one more
        // reading.
        Navigateur::fermer(inventaire);
        QVERIFY(attendreQue([&] { return e.lectures() == avant + 1 && !e.ecran->chargeur()->chargement(); }));

        QTest::mouseClick(e.ecran->boutonReception(), Qt::LeftButton);
        FormulaireReception *reception = nullptr;
        // The form is looked for inside the window's frame and not among the navigator's pages.
        // The assignment in the condition keeps the pointer found on the last attempt.
        QVERIFY(attendreQue([&] { return (reception = e.fenetre.cadre.findChild<FormulaireReception *>()) != nullptr; }));
        QCOMPARE(reception->listeArticles()->count(), 2);
    }

    // --- liste ou tableau -----------------------------------------------------------

    void largeur_data()
    {
        // The limit is tested on both sides: 859 must still give the list, 860 already the table.
        QTest::addColumn<int>("largeur");
        QTest::addColumn<bool>("tableau");
        QTest::newRow("859") << 859 << false;
        QTest::newRow("860") << 860 << true;
    }
    void largeur()
    {
        QFETCH(int, largeur);
        QFETCH(bool, tableau);
        Banc banc;
        // The view is shown by itself, without the screen or the test window, so that the width
        // set is exactly the view's own.
        VueArticles vue(banc.services(), {});
        vue.definir({article(1), article(2)}, std::nullopt);
        vue.resize(largeur, 600);
        vue.show();
        // The visibility of the children is meaningful only once the view is on display, hence the
        // wait before the checks.
        QVERIFY(QTest::qWaitForWindowExposed(&vue));
        QCOMPARE(vue.enTableau(), tableau);
        QCOMPARE(vue.tableau()->isVisible(), tableau);
        QCOMPARE(vue.liste()->isVisible(), !tableau);
    }

    // --- fiche ----------------------------------------------------------------------

    void boutonsDeLaFiche_data()
    {
        QTest::addColumn<QJsonObject>("plus");
        QTest::addColumn<QStringList>("droits");
        QTest::addColumn<QStringList>("boutons");
        // The text of the one button that stands out from the others; an empty text means that
        // there is none.
        QTest::addColumn<QString>("rempli");
        // Only an ink offers "Mise en machine", which then takes the main place. With voir_couts,
        // the settings button also mentions the price.
        QTest::newRow("encre, gestion") << QJsonObject{{"forme", "encre"}} << QStringList{"gerer_stock", "voir_couts"}
                                        << QStringList{"Mise en machine", "Réception fournisseur", "Inventaire",
                                                       "Gâche ou perte", "Prix, seuil, référence et fournisseur",
                                                       "Historique des mouvements", "Fermer"}
                                        << QStringLiteral("Mise en machine");
        // For a roll, the main place goes to the supplier reception, and without voir_couts the
        // word "Prix" disappears from the settings button.
        QTest::newRow("rouleau, gestion sans coûts")
            << QJsonObject{} << QStringList{"gerer_stock"}
            << QStringList{"Réception fournisseur", "Inventaire", "Gâche ou perte", "Seuil, référence et fournisseur",
                           "Historique des mouvements", "Fermer"}
            << QStringLiteral("Réception fournisseur");
        // The right to print allows an ink to be put in the machine, but none of the stock
        // entries.
        QTest::newRow("encre, impression") << QJsonObject{{"forme", "encre"}} << QStringList{"imprimer"}
                                           << QStringList{"Mise en machine", "Historique des mouvements", "Fermer"}
                                           << QStringLiteral("Mise en machine");
        QTest::newRow("sans droits") << QJsonObject{} << QStringList{}
                                     << QStringList{"Historique des mouvements", "Fermer"} << QString();
    }
    void boutonsDeLaFiche()
    {
        QFETCH(QJsonObject, plus);
        QFETCH(QStringList, droits);
        QFETCH(QStringList, boutons);
        QFETCH(QString, rempli);
        Banc banc;
        banc.connecte(utilisateur(1, {{"droits", QJsonArray::fromStringList(droits)}}));
        // Built directly, without a window: reading the buttons and the labels does not require
        // the sheet to be shown.
        FicheArticle fiche(banc.services(), article(1, plus));
        QStringList textes;
        for (QPushButton *b : fiche.boutons())
            textes.append(b->text());
        QCOMPARE(textes, boutons);
        // Compares two booleans for each button: "genre" must be empty on the expected button and
        // filled in on the others. With an empty rempli no text matches, so every button must have
        // a genre.
        for (QPushButton *b : fiche.boutons())
            QCOMPARE(b->property("genre").toString().isEmpty(), b->text() == rempli);
        const QStringList lignes = test::libellesDe(fiche);
        QCOMPARE(lignes.contains(QStringLiteral("Coût d’achat")), droits.contains(QStringLiteral("voir_couts")));
    }

    // Une saisie enregistrée depuis la fiche recharge la liste ; l'historique non.
    void ficheRechargeApresSaisie()
    {
        Essai e({articleJson(1, {{"stock", 12}})}, {"gerer_stock", "voir_couts"});
        // The reply gives the article after the loss, 12 - 2 = 10. The list route is left
        // unchanged, because the test follows the number of readings and not the stock displayed.
        e.banc.serveur.route("POST", "/api/v1/stock/articles/1/perte/",
                             ReponseScriptee::json(test::texteJson(articleJson(1, {{"stock", 10}}))));
        const qsizetype avant = e.lectures();
        e.ecran->vueArticles()->ouvrir(0);
        FicheArticle *fiche = nullptr;
        // The sheet appears through the event loop, so it is looked for repeatedly, and it must be
        // visible before its buttons are used.
        QVERIFY(attendreQue([&] { return (fiche = e.fenetre.cadre.findChild<FicheArticle *>()) && fiche->isVisible(); }));
        fiche->bouton(QStringLiteral("perte"))->click();
        FormulairePerte *perte = nullptr;
        QVERIFY(attendreQue([&] { return (perte = e.fenetre.cadre.findChild<FormulairePerte *>()) && perte->isVisible(); }));
        QTest::keyClicks(perte->quantite()->ligne(), QStringLiteral("2"));
        perte->formulaire()->boutonPrincipal()->click();
        // A single extra reading is expected for one saved entry; the count must match exactly.
        QVERIFY(attendreQue([&] { return e.lectures() == avant + 1 && !e.ecran->chargeur()->chargement(); }));

        // L'historique ouvert puis fermé ne recharge rien.
        e.ecran->vueArticles()->ouvrir(0);
        QVERIFY(attendreQue([&] { return (fiche = e.fenetre.cadre.findChild<FicheArticle *>()) && fiche->isVisible(); }));
        fiche->bouton(QStringLiteral("mouvements"))->click();
        QVERIFY(attendreQue([&] { return e.fenetre.navigateur->pages().size() == 1; }));
        QVERIFY(qobject_cast<EcranMouvements *>(e.fenetre.navigateur->pageCourante()));
        Navigateur::fermer(e.fenetre.navigateur->pageCourante());
        QVERIFY(attendreQue([&] { return e.fenetre.navigateur->pages().isEmpty(); }));
        // The absence of a request cannot be awaited, so a short delay leaves time for an unwanted
        // reading to arrive before the count is compared.
        QTest::qWait(50);
        QCOMPARE(e.lectures(), avant + 1);
    }

    // --- réglages d'un article -------------------------------------------------------

    void reglages_data()
    {
        QTest::addColumn<QStringList>("droits");
        // For cout and seuil, a null text means that the field is left alone; any other text
        // replaces the content, so an empty one clears it.
        QTest::addColumn<QString>("cout");
        QTest::addColumn<QString>("seuil");
        QTest::addColumn<QByteArray>("corps");
        // The cost was not touched, so its key is missing from the body. The threshold typed as 1
        // 250,5 leaves as "1250.50", without the grouping space and with two decimals.
        QTest::newRow("coût inchangé") << QStringList{"gerer_stock", "voir_couts"} << QString() << QStringLiteral("1 250,5")
                                       << QByteArray(R"({"seuil_alerte":"1250.50","reference":"VM-160","fournisseur":3})");
        // The cost is sent with four decimals, "9.5000", and the untouched threshold with two,
        // "5.00".
        QTest::newRow("coût tapé 9,5") << QStringList{"gerer_stock", "voir_couts"} << QStringLiteral("9,5") << QString()
                                       << QByteArray(R"({"seuil_alerte":"5.00","reference":"VM-160","fournisseur":3,"cout_unitaire":"9.5000"})");
        // A cleared cost is sent as null, which is different from the missing key of an unchanged
        // cost.
        QTest::newRow("coût vidé") << QStringList{"gerer_stock", "voir_couts"} << QStringLiteral("") << QString()
                                   << QByteArray(R"({"seuil_alerte":"5.00","reference":"VM-160","fournisseur":3,"cout_unitaire":null})");
        // Without voir_couts the field does not exist, and the body must not mention the cost at
        // all.
        QTest::newRow("sans coûts") << QStringList{"gerer_stock"} << QString() << QString()
                                    << QByteArray(R"({"seuil_alerte":"5.00","reference":"VM-160","fournisseur":3})");
    }
    void reglages()
    {
        QFETCH(QStringList, droits);
        QFETCH(QString, cout);
        QFETCH(QString, seuil);
        QFETCH(QByteArray, corps);
        Banc banc;
        Fenetre fenetre;
        banc.connecte(utilisateur(1, {{"droits", QJsonArray::fromStringList(droits)}}));
        // Supplier 3 is in the list, like the one on the article, and must be found again in the
        // body sent.
        banc.serveur.route("GET", "/api/v1/stock/fournisseurs/", ReponseScriptee::json(R"([{"id": 3, "nom": "MGF"}])"));
        banc.serveur.route("PATCH", "/api/v1/stock/articles/1/", ReponseScriptee::json(test::texteJson(articleJson(1))));
        auto *f = new FormulaireArticle(banc.services(), article(1, {{"cout_unitaire", 12.125}, {"reference", "VM-160"},
                                                                     {"fournisseur", 3}}));
        fenetre.poser(f);
        // cout() is null without the right, so the lines that follow must test it before use.
        QCOMPARE(f->cout() != nullptr, droits.contains(QStringLiteral("voir_couts")));
        if (f->cout()) {
            QCOMPARE(f->cout()->texte(), QStringLiteral("12,125"));
            // The cost is per metre: 12.125 × 50 m = 606.25 for the roll.
            QCOMPARE(f->cout()->decoration()->aide()->text(),
                     QStringLiteral("Soit 606,25 DT le rouleau. Recalculé à chaque réception avec prix."));
            if (!cout.isNull()) {
                // The field is already filled in, so typing straight away would add to the old
                // text. The Backspace is needed too: with an empty text there is no key to replace
                // the selection.
                f->cout()->ligne()->selectAll();
                QTest::keyClick(f->cout()->ligne(), Qt::Key_Backspace);
                QTest::keyClicks(f->cout()->ligne(), cout);
            }
        }
        if (!seuil.isNull()) {
            f->seuil()->ligne()->selectAll();
            QTest::keyClick(f->seuil()->ligne(), Qt::Key_Backspace);
            QTest::keyClicks(f->seuil()->ligne(), seuil);
        }
        f->formulaire()->boutonPrincipal()->click();
        // The form also reads the suppliers, so the test waits until the latest request is the
        // PATCH before looking at its body.
        QVERIFY(attendreQue([&] { return banc.serveur.derniere().methode == "PATCH"; }));
        // Compared byte for byte: the order of the keys and the numbers written as strings are
        // part of what is checked.
        QCOMPARE(banc.serveur.derniere().corps, corps);
    }

    void reglagesRefuses_data()
    {
        QTest::addColumn<QString>("cout");
        QTest::addColumn<QString>("seuil");
        QTest::addColumn<QString>("message");
        QTest::newRow("seuil vide") << QString() << QString("") << QStringLiteral("Indiquez le seuil d’alerte.");
        // A negative threshold is refused with the same message as an empty one.
        QTest::newRow("seuil négatif") << QString() << QString("-1") << QStringLiteral("Indiquez le seuil d’alerte.");
        QTest::newRow("coût illisible") << QString("neuf") << QString()
                                        << QStringLiteral("Coût d’achat illisible : saisissez un nombre, par exemple 9,5.");
    }
    void reglagesRefuses()
    {
        QFETCH(QString, cout);
        QFETCH(QString, seuil);
        QFETCH(QString, message);
        Banc banc;
        Fenetre fenetre;
        banc.connecte(utilisateur(1, {{"droits", QJsonArray{"gerer_stock", "voir_couts"}}}));
        banc.serveur.route("GET", "/api/v1/stock/fournisseurs/", ReponseScriptee::json("[]"));
        // This article has no cost, so its field starts out empty and the text can be typed
        // without clearing it first, unlike the threshold, which is filled in with 5.
        auto *f = new FormulaireArticle(banc.services(), article(1));
        fenetre.poser(f);
        if (!cout.isNull())
            QTest::keyClicks(f->cout()->ligne(), cout);
        if (!seuil.isNull()) {
            f->seuil()->ligne()->selectAll();
            QTest::keyClick(f->seuil()->ligne(), Qt::Key_Backspace);
            QTest::keyClicks(f->seuil()->ligne(), seuil);
        }
        f->formulaire()->boutonPrincipal()->click();
        // Read straight after the click, without waiting: the refusal must come from the form
        // itself and not from a server reply.
        QCOMPARE(fenetre.message(), message);
        QVERIFY(fenetre.messageErreur());
        // Goes through all the requests, since the bench may also have received the reading of the
        // suppliers; none of them may be a PATCH.
        QVERIFY(std::none_of(banc.serveur.requetes().cbegin(), banc.serveur.requetes().cend(),
                             [](const test::RequeteRecue &r) { return r.methode == "PATCH"; }));
    }

    void saisieDuCout_data()
    {
        QTest::addColumn<std::optional<double>>("cout");
        QTest::addColumn<QString>("texte");
        // No cost gives an empty text and not "0", which would be a real price.
        QTest::newRow("aucun") << std::optional<double>() << QString();
        QTest::newRow("9,5") << std::optional<double>(9.5) << QStringLiteral("9,5");
        // A whole number is written without a comma or trailing zeros.
        QTest::newRow("12") << std::optional<double>(12) << QStringLiteral("12");
        // Four decimals are kept, as many as in the body sent by the form, so displaying a cost
        // does not round it.
        QTest::newRow("0,1234") << std::optional<double>(0.1234) << QStringLiteral("0,1234");
    }
    void saisieDuCout()
    {
        QFETCH(std::optional<double>, cout);
        QFETCH(QString, texte);
        QCOMPARE(saisieCout(cout), texte);
    }
};

// Creates the QApplication that initTestCase retrieves. The class is declared in this .cpp, so the
// moc output has to be included after it.
QTEST_MAIN(TestStock)
#include "tst_stock.moc"
