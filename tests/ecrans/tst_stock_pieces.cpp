// Les pièces fournisseur et le journal du stock, hors écran contre le serveur de test : la
// conversion d'une ligne lue en quantité de stock, la ligne saisie, le journal page par page
// (avec une réponse dépassée par un nouveau filtre), le type de fichier importé, l'entrée en
// stock d'une pièce et sa relecture quand la liste des fournisseurs échoue.

#include "ecrans/stock_pieces.h"

#include "theme.h"
#include "widgets/champs.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"

#include "support/fenetre_essai.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using modeles::ArticleStock;
using modeles::LignePiece;
using test::attendreQue;
using test::Banc;
using test::Fenetre;
using test::ReponseScriptee;
using test::texteJson;
using test::utilisateur;

namespace {

// An article in metres, in roll form, with neither length nor width. The keys of o win over these,
// so a test writes only what matters to it, and a size it leaves out is really unknown.
ArticleStock article(const QJsonObject &o)
{
    QJsonObject a{{"id", 1}, {"designation", "Article"}, {"unite", "m"}, {"forme", "rouleau"}};
    for (auto it = o.begin(); it != o.end(); ++it)
        a.insert(it.key(), it.value());
    return ArticleStock::json(a);
}

// No default values here: a key left out stays absent, which the rows without a quantity or
// without a roll length rely on.
LignePiece ligne(const QJsonObject &o)
{
    return LignePiece::json(o);
}

// Un mouvement de journal, numéroté pour le reconnaître.
QJsonObject mouvement(int n, const QJsonObject &plus = {})
{
    // The number goes into the designation as well as the id, so the first text of a row tells
    // which movement it shows: "Vinyle 51" opens the second page.
    QJsonObject m{{"id", n},
                  {"date", "2026-03-10T08:30:00Z"},
                  {"article", QJsonObject{{"id", 3}, {"designation", QStringLiteral("Vinyle %1").arg(n)}, {"unite", "m"}}},
                  {"type", "sortie"},
                  {"type_libelle", "Consommation"},
                  {"quantite", -2},
                  {"stock_apres", 40}};
    for (auto it = plus.begin(); it != plus.end(); ++it)
        m.insert(it.key(), it.value());
    return m;
}

// A page in the paginated shape, with movements numbered from premier to premier + nombre - 1.
// "next" is null on the last page, which is what hides the button for older movements.
QByteArray page(int premier, int nombre, bool suivante)
{
    QJsonArray resultats;
    for (int i = 0; i < nombre; ++i)
        resultats.append(mouvement(premier + i));
    return texteJson(QJsonObject{{"results", resultats}, {"next", suivante ? QJsonValue("?page=2") : QJsonValue()}});
}

// Bench and window for a single test, with a user holding both stock rights by default. Tests
// about hidden costs or links pass fewer rights. banc comes first so that it is destroyed after
// the window and its widgets.
struct Essai {
    Banc banc;
    Fenetre fenetre;

    explicit Essai(const QStringList &droits = {"gerer_stock", "voir_couts"}, bool bureau = false) : fenetre(bureau)
    {
        banc.connecte(utilisateur(1, {{"droits", QJsonArray::fromStringList(droits)}}));
    }

    // Counts by verb and path. The query is not part of chemin, so pages and filters of the
    // journal all add up under one address.
    qsizetype requetes(const QByteArray &methode, const QString &chemin) const
    {
        return std::count_if(banc.serveur.requetes().cbegin(), banc.serveur.requetes().cend(),
                             [&](const test::RequeteRecue &r) { return r.methode == methode && r.chemin == chemin; });
    }
};

const QString cheminMouvements = QStringLiteral("/api/v1/stock/mouvements/");

} // namespace

class TestStockPieces : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { appliquerTheme(*qobject_cast<QApplication *>(QCoreApplication::instance())); }

    // --- conversion d'une ligne lue --------------------------------------------

    void conversion_data()
    {
        QTest::addColumn<QJsonObject>("article");
        QTest::addColumn<QJsonObject>("ligne");
        // An invalid QVariant stands for "no value expected". No row expects both a quantity and a
        // number of rolls: an entry is given in one or the other, or in neither.
        QTest::addColumn<QVariant>("quantite");
        QTest::addColumn<QVariant>("rouleaux");

        // A roll 50 m long and 137 cm wide, shared by the rows below; its length and width are the
        // fallback when the line read gives none.
        const QJsonObject rouleau50{{"forme", "rouleau"}, {"metrage_m", 50}, {"laize_cm", 137}};
        QTest::newRow("quantité nulle") << rouleau50 << QJsonObject{{"quantite", 0}, {"unite", "metre_lineaire"}}
                                        << QVariant() << QVariant();
        QTest::newRow("quantité négative") << rouleau50 << QJsonObject{{"quantite", -3}, {"unite", "metre_lineaire"}}
                                           << QVariant() << QVariant();
        QTest::newRow("sans quantité") << QJsonObject{{"forme", "unite"}} << QJsonObject{{"unite", "unite"}}
                                       << QVariant() << QVariant();
        // Whole rolls with no length on the line stay counted in rolls, leaving the length to the
        // article.
        QTest::newRow("4 rouleaux sans longueur lue") << rouleau50 << QJsonObject{{"quantite", 4}, {"unite", "rouleau"}}
                                                      << QVariant() << QVariant(qint64(4));
        // The length read, 45 m, differs from the article's 50 m, so counting rolls would enter
        // the wrong length: 4 × 45 = 180 m.
        QTest::newRow("4 rouleaux de 45 m lus")
            << rouleau50 << QJsonObject{{"quantite", 4}, {"unite", "rouleau"}, {"metrage_rouleau_m", 45}}
            << QVariant(180.0) << QVariant();
        // A count that is not whole cannot stay in rolls, so it goes through the article's length:
        // 3.5 × 50 = 175 m.
        QTest::newRow("3,5 rouleaux") << rouleau50 << QJsonObject{{"quantite", 3.5}, {"unite", "rouleau"}}
                                      << QVariant(175.0) << QVariant();
        // An article sold by the metre has no roll length of its own; the one read is used: 2 × 25
        // = 50 m.
        QTest::newRow("au mètre, rouleaux de 25 m")
            << QJsonObject{{"forme", "metre"}} << QJsonObject{{"quantite", 2}, {"unite", "rouleau"}, {"metrage_rouleau_m", 25}}
            << QVariant(50.0) << QVariant();
        QTest::newRow("au mètre, aucune longueur")
            << QJsonObject{{"forme", "metre"}} << QJsonObject{{"quantite", 2}, {"unite", "rouleau"}} << QVariant()
            << QVariant();
        // A length of zero counts as unknown. Multiplying by it would propose an entry of 0 m.
        QTest::newRow("rouleau de longueur nulle")
            << QJsonObject{{"forme", "rouleau"}, {"metrage_m", 0}} << QJsonObject{{"quantite", 2}, {"unite", "rouleau"}}
            << QVariant() << QVariant();
        // Quantities are rounded to two decimals: 12.345 becomes 12.35.
        QTest::newRow("mètres linéaires") << rouleau50 << QJsonObject{{"quantite", 12.345}, {"unite", "metre_lineaire"}}
                                          << QVariant(12.35) << QVariant();
        // The area is divided by the width in metres: 10 / 1.37 = 7.299, rounded to 7.3 m.
        QTest::newRow("10 m² sur 137 cm") << rouleau50 << QJsonObject{{"quantite", 10}, {"unite", "metre_carre"}}
                                          << QVariant(7.3) << QVariant();
        QTest::newRow("10 m² sans laize") << QJsonObject{{"forme", "rouleau"}}
                                          << QJsonObject{{"quantite", 10}, {"unite", "metre_carre"}} << QVariant()
                                          << QVariant();
        // For a roll, an unknown unit could mean metres as well as rolls, so nothing is proposed.
        QTest::newRow("rouleau, unité inconnue") << rouleau50 << QJsonObject{{"quantite", 3}, {"unite", "inconnue"}}
                                                 << QVariant() << QVariant();
        QTest::newRow("rouleau, plaques") << rouleau50 << QJsonObject{{"quantite", 3}, {"unite", "plaque"}} << QVariant()
                                          << QVariant();
        const QJsonObject plaque{{"forme", "plaque"}, {"largeur_cm", 122}, {"hauteur_cm", 244}};
        // A plate covers 1.22 × 2.44 = 2.9768 m², and 5.95 / 2.9768 = 1.9988, which rounds to 2
        // plates.
        QTest::newRow("5,95 m² de plaques") << plaque << QJsonObject{{"quantite", 5.95}, {"unite", "metre_carre"}}
                                            << QVariant(2.0) << QVariant();
        QTest::newRow("m² de plaques sans dimensions")
            << QJsonObject{{"forme", "plaque"}} << QJsonObject{{"quantite", 5.95}, {"unite", "metre_carre"}} << QVariant()
            << QVariant();
        QTest::newRow("plaques") << plaque << QJsonObject{{"quantite", 4}, {"unite", "plaque"}} << QVariant(4.0)
                                 << QVariant();
        // Unlike a roll, a plate is counted by the piece, so an unknown unit is taken as a number
        // of plates. A unit known to be something else, as in the next two rows, gives nothing.
        QTest::newRow("plaques, unité inconnue") << plaque << QJsonObject{{"quantite", 4}, {"unite", "inconnue"}}
                                                 << QVariant(4.0) << QVariant();
        QTest::newRow("plaques en mètres") << plaque << QJsonObject{{"quantite", 4}, {"unite", "metre_lineaire"}}
                                           << QVariant() << QVariant();
        QTest::newRow("plaques en rouleaux") << plaque << QJsonObject{{"quantite", 4}, {"unite", "rouleau"}}
                                             << QVariant() << QVariant();
        QTest::newRow("encre, unité inconnue") << QJsonObject{{"forme", "encre"}}
                                               << QJsonObject{{"quantite", 2.456}, {"unite", "inconnue"}}
                                               << QVariant(2.46) << QVariant();
        // For this shape the unit read is ignored and the quantity is taken as it stands, even in
        // square metres.
        QTest::newRow("consommable en m²") << QJsonObject{{"forme", "unite"}}
                                           << QJsonObject{{"quantite", 3}, {"unite", "metre_carre"}} << QVariant(3.0)
                                           << QVariant();
    }
    void conversion()
    {
        QFETCH(QJsonObject, article);
        QFETCH(QJsonObject, ligne);
        QFETCH(QVariant, quantite);
        QFETCH(QVariant, rouleaux);
        // The leading :: is required: the fetched columns article and ligne hide the helper
        // functions of the same names.
        const EntreeStock e = entreeEnStock(::article(article), ::ligne(ligne));
        // Presence is compared before the value, so a quantity proposed where none is expected
        // fails too. The value is then read only when there is one.
        QCOMPARE(e.quantite.has_value(), quantite.isValid());
        if (e.quantite)
            QCOMPARE(*e.quantite, quantite.toDouble());
        QCOMPARE(e.rouleaux.has_value(), rouleaux.isValid());
        if (e.rouleaux)
            QCOMPARE(*e.rouleaux, rouleaux.toLongLong());
    }

    // --- ligne saisie ----------------------------------------------------------

    void ligneSaisie()
    {
        // The 50 m length of this roll is what turns rolls into metres, and back, in the steps
        // below.
        const ArticleStock rouleau = article({{"id", 7}, {"forme", "rouleau"}, {"metrage_m", 50}, {"laize_cm", 137}});
        // The invoice says 4 rolls while the server proposes 3: the two numbers differ on purpose,
        // to tell which one fills the field.
        const LignePiece lue = ligne({{"quantite", 4}, {"unite", "rouleau"}, {"article", 7}, {"nombre_rouleaux", 3},
                                      {"montant_ht", 12.5}});
        // La proposition du serveur remplit la ligne, même quand elle diffère du calcul.
        LigneSaisie l(lue, rouleau);
        QVERIFY(l.retenue);
        QVERIFY(l.enRouleaux);
        QCOMPARE(l.champRouleaux, QStringLiteral("3"));
        QCOMPARE(l.champMontant, QStringLiteral("12,5"));
        // entree() answers in the article's unit: 3 rolls × 50 m = 150 m.
        QCOMPARE(l.entree(), std::optional<double>(150));
        // Rechoisir le même article recalcule.
        l.choisir(rouleau);
        QCOMPARE(l.champRouleaux, QStringLiteral("4"));
        // En mètres, la quantité suit ; 175 m ne fait pas de rouleaux entiers.
        l.basculer(false);
        // Switching to metres converts the rolls shown: 4 × 50 = 200.
        QCOMPARE(l.champQuantite, QStringLiteral("200"));
        l.champQuantite = QStringLiteral("175");
        l.basculer(true);
        // 175 / 50 = 3.5 is not written into the field, which shows a whole number.
        QCOMPARE(l.champRouleaux, QStringLiteral("4"));
        l.champRouleaux = QStringLiteral("2,5");
        // A fraction of a roll is not a valid entry in roll mode: there is no result, rather than
        // a rounded one.
        QCOMPARE(l.entree(), std::nullopt);
        l.basculer(false);
        l.champQuantite = QStringLiteral("12,5");
        // In metres a decimal quantity is accepted, typed with a comma.
        QCOMPARE(l.entree(), std::optional<double>(12.5));

        // Hors stock : décochée, mais remplie.
        LigneSaisie frais(ligne({{"quantite", 4}, {"unite", "rouleau"}, {"article", 7}, {"a_stocker", false},
                                 {"nombre_rouleaux", 4}}),
                          rouleau);
        QVERIFY(!frais.retenue);
        QCOMPARE(frais.champRouleaux, QStringLiteral("4"));
        // Sans proposition trouvée : décochée, sans article.
        LigneSaisie seule(ligne({{"quantite", 4}, {"unite", "rouleau"}}), std::nullopt);
        QVERIFY(!seule.retenue);
        QVERIFY(!seule.article);
        // Ajoutée à la main : cochée, vide.
        LigneSaisie main(std::nullopt, std::nullopt);
        QVERIFY(main.retenue);
        QVERIFY(main.champQuantite.isEmpty() && main.champMontant.isEmpty());
    }

    // --- journal ---------------------------------------------------------------

    void journalPages()
    {
        Essai e;
        // Page n starts at (n - 1) × 50 + 1: page 1 holds 1 to 50 and announces a next one, page 2
        // holds 51 to 100 and is the last.
        e.banc.serveur.route("GET", cheminMouvements, [](const test::RequeteRecue &r) {
            const int n = r.parametre("page").toInt();
            return ReponseScriptee::json(page((n - 1) * 50 + 1, 50, n < 2));
        });
        auto *journal = new JournalStock(e.banc.services(), std::nullopt);
        // Watches the model during the whole test: row insertions that do not match their signals
        // become test failures, even when the final count is right.
        QAbstractItemModelTester testeur(journal->modele(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        e.fenetre.poser(journal);
        // The count alone is not enough: the button is clicked next, and a click made while the
        // page is still loading would not test what is meant.
        QVERIFY(attendreQue([&] { return journal->modele()->rowCount() == 50 && !journal->chargement(); }));
        QCOMPARE(e.banc.serveur.derniere().parametre("page"), QStringLiteral("1"));
        QCOMPARE(e.banc.serveur.derniere().parametre("taille"), QStringLiteral("50"));
        // Without a filter the parameters are left out altogether, not sent empty.
        QVERIFY(!e.banc.serveur.derniere().requete.contains("article="));
        QVERIFY(!e.banc.serveur.derniere().requete.contains("type="));
        QVERIFY(journal->boutonPlusAnciens()->isVisible());
        // Le journal entier montre l'article de chaque ligne.
        QCOMPARE(journal->modele()->index(0).data().toString(), QStringLiteral("Vinyle 1"));
        QTest::mouseClick(journal->boutonPlusAnciens(), Qt::LeftButton);
        QVERIFY(attendreQue([&] { return journal->modele()->rowCount() == 100 && !journal->chargement(); }));
        QCOMPARE(e.banc.serveur.derniere().parametre("page"), QStringLiteral("2"));
        // Row 50 is the first of the second page: older movements are added after the ones already
        // shown and do not replace them.
        QCOMPARE(journal->modele()->index(50).data().toString(), QStringLiteral("Vinyle 51"));
        QCOMPARE(journal->pagesChargees(), 2);
        // The second page has a null "next", so there is nothing left to ask for.
        QVERIFY(!journal->boutonPlusAnciens()->isVisible());
    }

    void journalFiltreDepasse()
    {
        Essai e;
        // La page sans filtre arrive tard ; celle du filtre « gache » tout de suite.
        e.banc.serveur.route("GET", cheminMouvements, [](const test::RequeteRecue &r) {
            if (r.parametre("type") == QStringLiteral("gache")) {
                QJsonArray un{mouvement(900, {{"type", "gache"}, {"quantite", -3}})};
                return ReponseScriptee::json(texteJson(QJsonObject{{"results", un}, {"next", QJsonValue()}}));
            }
            // This late page has fifty rows and a next page, so if it were accepted it would
            // change both the row count and the button checked at the end.
            ReponseScriptee lente = ReponseScriptee::json(page(1, 50, true));
            lente.delaiAvantStatutMs = 600;
            return lente;
        });
        auto *journal = new JournalStock(e.banc.services(), std::nullopt);
        QAbstractItemModelTester testeur(journal->modele(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        e.fenetre.poser(journal);
        // The click has to come once the first request has reached the server; earlier, there
        // might be no outdated answer to ignore.
        QVERIFY(attendreQue([&] { return e.requetes("GET", cheminMouvements) == 1; }));
        QVERIFY(journal->chargement());
        // « gâche et pertes » pendant que la première page est attendue.
        QTest::mouseClick(journal->filtres()->puces().at(3), Qt::LeftButton);
        // The filter changes at once, without waiting for either answer.
        QCOMPARE(journal->filtre(), std::optional<QString>(QStringLiteral("gache")));
        // One row and no loading in progress: the end of the loading belongs to the new request,
        // although the old one has not answered yet.
        QVERIFY(attendreQue([&] { return journal->modele()->rowCount() == 1 && !journal->chargement(); }));
        QCOMPARE(e.banc.serveur.derniere().parametre("type"), QStringLiteral("gache"));
        QCOMPARE(e.banc.serveur.derniere().parametre("page"), QStringLiteral("1"));
        // La page sans filtre finit par arriver : elle n'entre pas dans la liste.
        QTest::qWait(900);
        QCOMPARE(journal->modele()->rowCount(), 1);
        QCOMPARE(journal->modele()->mouvement(0).type, QStringLiteral("gache"));
        // The outdated page is not counted either; otherwise the next request would skip a page.
        QCOMPARE(journal->pagesChargees(), 1);
        QVERIFY(!journal->boutonPlusAnciens()->isVisible());
    }

    void journalArticleEtCouts_data()
    {
        QTest::addColumn<QStringList>("droits");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<bool>("lien");
        // The price per unit uses the singular, plaque, though the article's unit is written
        // "plaques". It needs the right to see costs; the link depends on the right to manage the
        // stock.
        QTest::newRow("avec coûts") << QStringList{"gerer_stock", "voir_couts"}
                                    << QStringLiteral("Réception · Médias · BL 12 · 1,5 DT/plaque") << true;
        QTest::newRow("sans coûts") << QStringList{"gerer_stock"} << QStringLiteral("Réception · Médias · BL 12") << true;
        QTest::newRow("sans gestion") << QStringList{} << QStringLiteral("Réception · Médias · BL 12") << false;
    }
    void journalArticleEtCouts()
    {
        QFETCH(QStringList, droits);
        QFETCH(QString, detail);
        QFETCH(bool, lien);
        Essai e(droits);
        // The movement carries a cost and a document in each case, so what is missing from the
        // display is missing because of the rights.
        const QJsonObject m{{"id", 8}, {"article", QJsonObject{{"id", 9}, {"designation", "Dibond"}, {"unite", "plaques"}}},
                            {"type", "entree"},        {"type_libelle", "Réception"},
                            {"quantite", 4},           {"stock_apres", 13},
                            {"fournisseur", "Médias"}, {"document", "BL 12"},
                            {"cout_unitaire", 1.5},    {"piece", 3}};
        // The server may also answer with a bare array, without "results" or "next". The journal
        // has to read both shapes.
        e.banc.serveur.route("GET", cheminMouvements, ReponseScriptee::json(QJsonDocument(QJsonArray{m}).toJson()));
        // The second argument limits the journal to article 9; std::nullopt, in the other tests,
        // gives the whole journal.
        auto *journal = new JournalStock(e.banc.services(), 9);
        e.fenetre.poser(journal);
        QVERIFY(attendreQue([&] { return journal->modele()->rowCount() == 1 && !journal->chargement(); }));
        QCOMPARE(e.banc.serveur.derniere().parametre("article"), QStringLiteral("9"));
        const QModelIndex i = journal->modele()->index(0);
        // L'historique d'un article ne répète pas sa désignation.
        QCOMPARE(i.data().toString(), detail);
        // An entry is shown with its plus sign and with the unit as the article writes it.
        QCOMPARE(i.data(ModeleMouvements::RoleQuantite).toString(), QStringLiteral("+4 plaques"));
        // No link is told by the absence of data under this role, not by an empty value.
        QCOMPARE(i.data(ModeleMouvements::RoleLien).isValid(), lien);
        // Une liste nue n'a jamais de page suivante.
        QVERIFY(!journal->boutonPlusAnciens()->isVisible());
    }

    void ecranMouvements()
    {
        Essai e;
        e.banc.serveur.route("GET", cheminMouvements, ReponseScriptee::json(page(1, 3, false)));
        // The heading is filled from the article handed to the screen, before the journal has
        // answered.
        auto *ecran = new EcranMouvements(e.banc.services(),
                                          article({{"id", 12}, {"designation", "Film microperforé"}, {"unite", "ml"},
                                                   {"stock", 38.5}}));
        e.fenetre.poser(ecran);
        QCOMPARE(ecran->findChild<QLabel *>("designation")->text(), QStringLiteral("Film microperforé"));
        QCOMPARE(ecran->findChild<QLabel *>("stock")->text(), QStringLiteral("stock 38,5 ml"));
        QVERIFY(attendreQue([&] { return ecran->journal()->modele()->rowCount() == 3 && !ecran->journal()->chargement(); }));
        QCOMPARE(e.banc.serveur.derniere().parametre("article"), QStringLiteral("12"));
        // Le bouton d'actualisation repart de la première page.
        e.banc.serveur.oublier();
        ecran->findChild<QToolButton *>("actualiser")->click();
        QVERIFY(attendreQue([&] { return e.requetes("GET", cheminMouvements) == 1 && !ecran->journal()->chargement(); }));
        QCOMPARE(e.banc.serveur.derniere().parametre("page"), QStringLiteral("1"));
        // Three rows and not six: refreshing replaces the rows instead of adding the page again.
        QCOMPARE(ecran->journal()->modele()->rowCount(), 3);
    }

    void journalErreur()
    {
        Essai e;
        e.banc.serveur.route("GET", cheminMouvements, ReponseScriptee::json(R"({"detail": "Panne."})", 500));
        auto *journal = new JournalStock(e.banc.services(), std::nullopt);
        e.fenetre.poser(journal);
        QVERIFY(attendreQue([&] { return journal->panneauErreur() && journal->panneauErreur()->isVisible(); }));
        // After a failure the filters are hidden, which leaves the retry button as the way
        // forward.
        QVERIFY(!journal->filtres()->isVisible());
        // Setting the route again replaces its answer, so the retry succeeds where the first
        // reading failed.
        e.banc.serveur.route("GET", cheminMouvements, ReponseScriptee::json(QByteArray("[]")));
        journal->panneauErreur()->boutonReessayer()->click();
        QVERIFY(attendreQue([&] { return journal->panneauVide()->isVisible(); }));
        // An empty journal keeps its filters, unlike a failed one: a filter with no result must
        // remain possible to change.
        QVERIFY(journal->filtres()->isVisible());
    }

    // --- import ----------------------------------------------------------------

    void typeDeFichier_data()
    {
        QTest::addColumn<QString>("nom");
        QTest::addColumn<bool>("envoye");
        // The extension is compared without regard to case.
        QTest::newRow("PDF en capitales") << "Facture.PDF" << true;
        QTest::newRow("jpg") << "bl.jpg" << true;
        QTest::newRow("JPEG") << "bl.JPEG" << true;
        QTest::newRow("webp") << "photo.webp" << true;
        QTest::newRow("heic") << "photo.heic" << false;
        QTest::newRow("sans extension") << "facture" << false;
        // A file called "pdf" has no dot, so it has no extension: the end of the name alone must
        // not be enough.
        QTest::newRow("pdf dans le nom") << "pdf" << false;
    }
    void typeDeFichier()
    {
        QFETCH(QString, nom);
        QFETCH(bool, envoye);
        Essai e;
        const QString chemin = "/api/v1/stock/pieces/";
        // The server refuses in every case, so a file that is sent also ends with a message and no
        // result.
        e.banc.serveur.route("POST", chemin, ReponseScriptee::json(R"({"detail": "Trop gros."})", 413));
        // The content is the same for each row: the name alone decides whether the file is sent.
        e.banc.selecteurs.choisir(nom, "%PDF-1.4");
        // Starts at true so that the nullopt expected at the end can only come from lirePiece.
        std::optional<bool> resultat = true;
        bool fini = false;
        // The coroutine receives its variables as parameters instead of capturing them: the lambda
        // is a temporary, destroyed at the end of this statement while the coroutine may still be
        // suspended. The references stay valid because the test waits for fini before it returns.
        [](Essai &e, std::optional<bool> &resultat, bool &fini) -> QCoro::Task<> {
            resultat = co_await lirePiece(e.fenetre.accueil, e.banc.services());
            fini = true;
        }(e, resultat, fini);
        QVERIFY(attendreQue([&] { return fini; }));
        QCOMPARE(resultat, std::nullopt);
        QCOMPARE(e.banc.selecteurs.ouvertures.size(), 1);
        QCOMPARE(e.banc.selecteurs.ouvertures.first().titre, QStringLiteral("Facture ou bon de livraison"));
        // The file dialog offers the same list of extensions that extensionsPiece() gives, so the
        // choice offered and this list cannot drift apart unnoticed.
        QCOMPARE(e.banc.selecteurs.ouvertures.first().extensions, extensionsPiece());
        QCOMPARE(e.requetes("POST", chemin), envoye ? 1 : 0);
        QVERIFY(BarreMessage::de(e.fenetre.accueil));
        // For a 413 the application's own sentence is shown, not the "detail" sent by the server.
        QCOMPARE(BarreMessage::de(e.fenetre.accueil)->texte(),
                 envoye ? QStringLiteral("Fichier trop volumineux.")
                        : QStringLiteral("Choisissez un PDF ou une image (JPG, PNG, WEBP)."));
        // Le dialogue de lecture est fermé dans tous les cas.
        QVERIFY(!e.fenetre.cadre.findChild<QWidget *>("lectureEnCours"));
    }

    // --- liste ----------------------------------------------------------------

    void listePieces()
    {
        Essai e;
        // One document for each state shown: read and waiting to be checked, failed to read,
        // already received. The first two belong to the same group.
        const QJsonArray pieces{
            QJsonObject{{"id", 1}, {"type_libelle", "Facture"}, {"numero", "F-1"}, {"fournisseur_lu", "Plasti Sud"},
                        {"lignes", QJsonArray{QJsonObject{}, QJsonObject{}}}},
            QJsonObject{{"id", 2}, {"type_libelle", "Bon de livraison"}, {"erreur_lecture", "Illisible."}},
            QJsonObject{{"id", 3}, {"type_libelle", "Facture"}, {"etat", "receptionnee"}, {"fournisseur_nom", "Alu"}}};
        e.banc.serveur.route("GET", "/api/v1/stock/pieces/", ReponseScriptee::json(QJsonDocument(pieces).toJson()));
        // The list itself is not what needs articles and suppliers: the document's screen opened
        // further down loads them.
        e.banc.serveur.route("GET", "/api/v1/stock/articles/", ReponseScriptee::json("[]"));
        e.banc.serveur.route("GET", "/api/v1/stock/fournisseurs/", ReponseScriptee::json("[]"));
        e.banc.serveur.route("DELETE", "/api/v1/stock/pieces/1/", ReponseScriptee::vide());
        int apres = 0;
        auto *liste = new ListePieces(e.banc.services(), [&apres] { ++apres; });
        e.fenetre.poser(liste);
        QVERIFY(attendreQue([&] { return liste->lignes().size() == 3; }));
        QStringList groupes;
        for (QLabel *l : liste->findChildren<QLabel *>("groupePieces"))
            groupes.append(l->text());
        QCOMPARE(groupes, (QStringList{"À VÉRIFIER", "RÉCEPTIONNÉES"}));
        // Gives the state label of the document at row i, looked up inside that row so that
        // neighbouring rows cannot answer for it.
        const auto etat = [&](int i) { return liste->lignes().at(i)->findChild<Etiquette *>("etatPiece")->texte(); };
        QCOMPARE(etat(0), QStringLiteral("à vérifier"));
        // A document whose reading failed has nothing to check; its lines have to be entered by
        // hand, hence the different label.
        QCOMPARE(etat(1), QStringLiteral("à saisir"));
        QCOMPARE(etat(2), QStringLiteral("✓ réceptionnée"));
        // Without a known supplier, the name read on the document is shown.
        QCOMPARE(liste->lignes().at(0)->findChild<QLabel *>("detailPiece")->text(),
                 QStringLiteral("Plasti Sud · 2 lignes"));

        // La pièce supprimée depuis son écran : la liste se recharge, puis le rappel du parent.
        const qsizetype lectures = e.requetes("GET", "/api/v1/stock/pieces/");
        liste->lignes().at(0)->click();
        EcranPiece *ecran = nullptr;
        // articles() stays empty until the screen has loaded its data, so the wait covers the
        // opening and the loading.
        QVERIFY(attendreQue([&] { return (ecran = e.fenetre.cadre.findChild<EcranPiece *>()) && ecran->articles(); }));
        ecran->supprimer();
        QPushButton *confirmer = nullptr;
        // The question is searched for from the top-level window, and its button is picked up in
        // the same wait, so confirmer is not null once the wait succeeds.
        QVERIFY(attendreQue([&] {
            QDialog *question = e.fenetre.cadre.window()->findChild<QDialog *>("dialogueSuppressionPiece");
            return question && (confirmer = question->findChild<QPushButton *>("confirmer"));
        }));
        confirmer->click();
        // The parent's callback is awaited and the extra reading is then checked without further
        // waiting, which fixes the order: the list reloads first.
        QVERIFY(attendreQue([&] { return apres == 1; }));
        QCOMPARE(e.requetes("GET", "/api/v1/stock/pieces/"), lectures + 1);
        QCOMPARE(e.requetes("DELETE", "/api/v1/stock/pieces/1/"), 1);
    }

    // --- écran de la pièce -----------------------------------------------------

    void entrerEnStock()
    {
        Essai e;
        const QJsonArray articles{
            QJsonObject{{"id", 1}, {"designation", "Vinyle"}, {"unite", "m"}, {"forme", "rouleau"}, {"metrage_m", 50}, {"laize_cm", 137}},
            QJsonObject{{"id", 2}, {"designation", "Dibond"}, {"unite", "plaques"}, {"forme", "plaque"}}};
        e.banc.serveur.route("GET", "/api/v1/stock/articles/", ReponseScriptee::json(QJsonDocument(articles).toJson()));
        e.banc.serveur.route("GET", "/api/v1/stock/fournisseurs/",
                             ReponseScriptee::json(R"([{"id": 3, "nom": "Médias"}])"));
        e.banc.serveur.route("POST", "/api/v1/stock/pieces/5/receptionner/",
                             ReponseScriptee::json(R"({"id": 5, "etat": "receptionnee", "lignes": [{}, {}]})"));
        // Two lines to enter and a transport line kept out of the stock. The number has spaces
        // around it and the supplier read is not in the list served, so the body must show both
        // being dealt with.
        const QJsonObject piece{
            {"id", 5}, {"type", "facture"}, {"type_libelle", "Facture"}, {"fournisseur_lu", "Plasti Sud"},
            {"numero", " F-12 "}, {"date_piece", "2026-03-02"},
            {"lignes", QJsonArray{QJsonObject{{"libelle", "Vinyle"}, {"quantite", 2}, {"unite", "rouleau"}, {"article", 1},
                                              {"nombre_rouleaux", 2}, {"montant_ht", 640}},
                                  QJsonObject{{"libelle", "Dibond"}, {"quantite", 3}, {"unite", "plaque"}, {"article", 2},
                                              {"quantite_stock", 3}},
                                  QJsonObject{{"libelle", "Transport"}, {"quantite", 1}, {"a_stocker", false}}}}};
        std::optional<bool> resultat;
        // As in typeDeFichier, nothing is captured. piece is passed by value, so the coroutine
        // keeps its own copy; resultat is a reference and stays empty until the screen closes.
        [](Essai &e, QJsonObject piece, std::optional<bool> &resultat) -> QCoro::Task<> {
            resultat = co_await ouvrirPiece(e.fenetre.accueil, e.banc.services(), modeles::PieceFournisseur::json(piece));
        }(e, piece, resultat);
        EcranPiece *ecran = nullptr;
        QVERIFY(attendreQue([&] {
            return (ecran = e.fenetre.cadre.findChild<EcranPiece *>()) && ecran->articles().has_value();
        }));
        // The transport line is not ticked and does not count: two lines out of three.
        QCOMPARE(ecran->boutonPrincipal()->text(), QStringLiteral("Entrer en stock (2 lignes)"));
        // -1 stands for a supplier to create from the name read, as none in the list matches. In
        // the body it becomes a null "fournisseur" with the name in "nouveau_fournisseur".
        QCOMPARE(ecran->fournisseur(), std::optional<qint64>(-1));
        auto *montant2 = ecran->corpsEcran()->findChild<ChampNombre *>("montant2");
        QVERIFY(montant2);
        // A space typed after the comma is tolerated: this is read as 12.5 and sent as "12.500".
        QTest::keyClicks(montant2->ligne(), "12, 5");
        // L'aide du montant suit la frappe, sans refaire la carte.
        QCOMPARE(ecran->corpsEcran()->findChild<ChampNombre *>("montant2"), montant2);
        // The amount is divided by the quantity entered: 12.5 / 3 = 4.1667, shown as 4,17 per
        // plate.
        QCOMPARE(montant2->decoration()->aide()->text(), QStringLiteral("4,17 DT HT/plaque : met à jour le coût moyen"));
        ecran->boutonPrincipal()->click();
        QVERIFY(attendreQue([&] { return resultat.has_value(); }));
        QCOMPARE(*resultat, true);
        // Copied at once, while the reception is still the last request received.
        const test::RequeteRecue envoi = e.banc.serveur.derniere();
        QCOMPARE(envoi.chemin, QStringLiteral("/api/v1/stock/pieces/5/receptionner/"));
        // The first line goes out in rolls under "nombre_rouleaux", the second under "quantite"
        // with two decimals. Amounts are strings with three decimals. The unticked line is absent
        // and the number has lost its spaces.
        QCOMPARE(envoi.corps,
                 QByteArray(R"({"type":"facture","fournisseur":null,"nouveau_fournisseur":"Plasti Sud","numero":"F-12",)"
                            R"("date_piece":"2026-03-02","lignes":[{"article":1,"nombre_rouleaux":2,"montant_ht":"640.000",)"
                            R"("libelle":"Vinyle","reference":""},{"article":2,"quantite":"3.00","montant_ht":"12.500",)"
                            R"("libelle":"Dibond","reference":""}]})"));
        QVERIFY(BarreMessage::de(e.fenetre.accueil));
        QCOMPARE(BarreMessage::de(e.fenetre.accueil)->texte(),
                 QStringLiteral("Réception enregistrée : 2 lignes entrée(s) en stock."));
    }

    void entrerEnStockRefuseSansArticle()
    {
        Essai e;
        e.banc.serveur.route("GET", "/api/v1/stock/articles/", ReponseScriptee::json("[]"));
        e.banc.serveur.route("GET", "/api/v1/stock/fournisseurs/", ReponseScriptee::json("[]"));
        // A document with no line, and a stock with no article to choose from: nothing can be
        // entered yet.
        auto *ecran = new EcranPiece(e.banc.services(),
                                     modeles::PieceFournisseur::json(QJsonObject{{"id", 5}, {"lignes", QJsonArray{}}}));
        e.fenetre.poser(ecran);
        QVERIFY(attendreQue([&] { return ecran->articles().has_value(); }));
        QVERIFY(ecran->corpsEcran()->findChild<QLabel *>("aucuneLigne"));
        QVERIFY(!ecran->boutonPrincipal()->isEnabled());
        QCOMPARE(ecran->boutonPrincipal()->text(), QStringLiteral("Entrer en stock"));
        ecran->ajouterLigne();
        // One line is enough to enable the button even though it has no article. The missing
        // article is reported at the click, with a message that names the line.
        QVERIFY(ecran->boutonPrincipal()->isEnabled());
        QString message;
        // corpsReception() returns nothing when a line is incomplete and puts the reason in
        // message. Lines are numbered from 1 for the user.
        QVERIFY(!ecran->corpsReception(&message));
        QCOMPARE(message, QStringLiteral("Ligne 1 : choisissez l’article du stock."));
        ecran->boutonPrincipal()->click();
        QCOMPARE(e.requetes("POST", "/api/v1/stock/pieces/5/receptionner/"), 0);
    }

    void relectureAvecFournisseursEnPanne()
    {
        Essai e;
        e.banc.serveur.route("GET", "/api/v1/stock/articles/", ReponseScriptee::json("[]"));
        e.banc.serveur.route("GET", "/api/v1/stock/fournisseurs/",
                             ReponseScriptee::json(R"([{"id": 3, "nom": "Médias"}])"));
        auto *ecran = new EcranPiece(e.banc.services(),
                                     modeles::PieceFournisseur::json(QJsonObject{
                                         {"id", 5}, {"numero", "ancien"},
                                         {"lignes", QJsonArray{QJsonObject{{"libelle", "Ancienne ligne"}}}}}));
        e.fenetre.poser(ecran);
        QVERIFY(attendreQue([&] { return ecran->articles().has_value(); }));
        // A line added by hand, which the new reading must replace along with the old one.
        ecran->ajouterLigne();
        QCOMPARE(ecran->lignes().size(), 2);

        const QJsonObject relue{{"id", 5}, {"numero", "F-99"},
                                {"lignes", QJsonArray{QJsonObject{{"libelle", "Nouvelle A"}}, QJsonObject{{"libelle", "Nouvelle B"}},
                                                      QJsonObject{{"libelle", "Nouvelle C"}}}}};
        // Set once the screen is loaded: the rereading succeeds, and the suppliers, read correctly
        // the first time, now fail.
        e.banc.serveur.route("POST", "/api/v1/stock/pieces/5/relire/", ReponseScriptee::json(texteJson(relue)));
        e.banc.serveur.route("GET", "/api/v1/stock/fournisseurs/", ReponseScriptee::json(R"({"detail": "Panne."})", 500));
        ecran->relire();
        // The screen is busy as soon as relire() returns, before any answer, so the wait below
        // cannot succeed too early.
        QVERIFY(ecran->occupe());
        QVERIFY(attendreQue([&] { return !ecran->occupe(); }));
        // La nouvelle lecture est montrée, l'ancienne liste des fournisseurs reste.
        QCOMPARE(ecran->lignes().size(), 3);
        QCOMPARE(ecran->lignes().first().ligne->libelle, QStringLiteral("Nouvelle A"));
        QCOMPARE(ecran->numero(), QStringLiteral("F-99"));
        // The failed request must not empty the list: the supplier loaded at the opening can still
        // be chosen.
        QCOMPARE(ecran->fournisseurs().size(), 1);
        // The names of the boxes are numbered from 1, so this one belongs to the third line and
        // shows that the cards on screen were rebuilt too, not just the data.
        QVERIFY(ecran->corpsEcran()->findChild<QCheckBox *>("retenue3"));
        QVERIFY(BarreMessage::de(ecran));
        QVERIFY(BarreMessage::de(ecran)->erreur());
        // For a 500 the general sentence replaces the server's detail, "Panne."
        QCOMPARE(BarreMessage::de(ecran)->texte(), QStringLiteral("Le serveur rencontre un problème. Réessayez dans un instant."));
    }

    void voitFichier_data()
    {
        QTest::addColumn<QStringList>("droits");
        QTest::addColumn<QString>("type");
        // The id of the user who imported the document. The connected user has id 1, so 2 means
        // someone else.
        QTest::addColumn<int>("importeur");
        QTest::addColumn<bool>("voit");
        // An invoice shows prices: its file is offered to those who may see costs, or to the
        // person who imported it. A delivery note has no such condition.
        QTest::newRow("facture, coûts") << QStringList{"gerer_stock", "voir_couts"} << "facture" << 2 << true;
        QTest::newRow("facture d'un autre") << QStringList{"gerer_stock"} << "facture" << 2 << false;
        QTest::newRow("sa propre facture") << QStringList{"gerer_stock"} << "facture" << 1 << true;
        QTest::newRow("bon de livraison") << QStringList{"gerer_stock"} << "bl" << 2 << true;
    }
    void voitFichier()
    {
        QFETCH(QStringList, droits);
        QFETCH(QString, type);
        QFETCH(int, importeur);
        QFETCH(bool, voit);
        Essai e(droits);
        e.banc.serveur.route("GET", "/api/v1/stock/articles/", ReponseScriptee::json("[]"));
        e.banc.serveur.route("GET", "/api/v1/stock/fournisseurs/", ReponseScriptee::json("[]"));
        auto *ecran = new EcranPiece(e.banc.services(), modeles::PieceFournisseur::json(QJsonObject{
                                                            {"id", 5}, {"type", type}, {"est_image", false},
                                                            {"importe_par", QJsonObject{{"id", importeur}, {"nom", "X"}}}}));
        e.fenetre.poser(ecran);
        QVERIFY(attendreQue([&] { return ecran->articles().has_value(); }));
        // Without access the button is not created at all, rather than shown disabled.
        QCOMPARE(ecran->corpsEcran()->findChild<QPushButton *>("voirPiece") != nullptr, voit);
    }

    // Un PDF s'ouvre depuis le dossier temporaire ; un type inattendu n'est jamais ouvert mais
    // enregistré dans les téléchargements, sous un nom nettoyé.
    void ouvrirLeFichier_data()
    {
        QTest::addColumn<QString>("nom");
        QTest::addColumn<bool>("ouvert");
        QTest::newRow("pdf") << "facture.pdf" << true;
        // The name climbs two folders up and does not end like a document: the file must neither
        // be opened nor be written outside the downloads.
        QTest::newRow("exécutable") << "../../lancer.sh" << false;
    }
    void ouvrirLeFichier()
    {
        QFETCH(QString, nom);
        QFETCH(bool, ouvert);
        Essai e;
        e.banc.serveur.route("GET", "/api/v1/stock/articles/", ReponseScriptee::json("[]"));
        e.banc.serveur.route("GET", "/api/v1/stock/fournisseurs/", ReponseScriptee::json("[]"));
        ReponseScriptee fichier;
        fichier.corps = "%PDF-1.4";
        // The address has no extension and the answer is the same for both rows, so the name of
        // the file is what makes the difference.
        e.banc.serveur.route("GET", "/media/pieces/p5", fichier);
        auto *ecran = new EcranPiece(e.banc.services(),
                                     modeles::PieceFournisseur::json(QJsonObject{{"id", 5}, {"type", "bl"}, {"est_image", false},
                                                                                 {"url", "/media/pieces/p5"},
                                                                                 {"nom_fichier", nom}}));
        e.fenetre.poser(ecran);
        QVERIFY(attendreQue([&] { return ecran->articles().has_value(); }));
        ecran->corpsEcran()->findChild<QPushButton *>("voirPiece")->click();
        // Waits for either outcome, a file opened or a folder shown, so that a wrong choice fails
        // on the next line rather than by running out of time.
        QVERIFY(attendreQue([&] { return !e.banc.lanceur.fichiersOuverts.isEmpty() || !e.banc.lanceur.dossiersMontres.isEmpty(); }));
        QCOMPARE(e.banc.lanceur.fichiersOuverts.size(), ouvert ? 1 : 0);
        if (ouvert) {
            QVERIFY(e.banc.lanceur.fichiersOuverts.first().startsWith(e.banc.lanceur.temporaire()));
        } else {
            // Hidden files are listed too: a name cleaned from "../../lancer.sh" could still begin
            // with a dot and would otherwise go unseen.
            const QStringList ecrits = QDir(e.banc.lanceur.telechargements()).entryList(QDir::Files | QDir::Hidden);
            QCOMPARE(ecrits.size(), 1);
            QVERIFY(!ecrits.first().contains(QLatin1Char('/')));
            // Follows the raw name from the downloads folder, to check that nothing was written
            // where it points.
            QVERIFY(!QFileInfo::exists(QDir(e.banc.lanceur.telechargements()).filePath("../../lancer.sh")));
        }
    }

    void relectureEnPanne()
    {
        Essai e;
        e.banc.serveur.route("GET", "/api/v1/stock/articles/", ReponseScriptee::json("[]"));
        e.banc.serveur.route("GET", "/api/v1/stock/fournisseurs/", ReponseScriptee::json("[]"));
        // A 400 carries a reason meant for the user, and its detail is shown as it is, unlike the
        // 500 of the test above.
        e.banc.serveur.route("POST", "/api/v1/stock/pieces/5/relire/", ReponseScriptee::json(R"({"detail": "Illisible."})", 400));
        auto *ecran = new EcranPiece(e.banc.services(),
                                     modeles::PieceFournisseur::json(QJsonObject{
                                         {"id", 5}, {"lignes", QJsonArray{QJsonObject{{"libelle", "Ligne lue"}}}}}));
        e.fenetre.poser(ecran);
        QVERIFY(attendreQue([&] { return ecran->articles().has_value(); }));
        ecran->relire();
        QVERIFY(attendreQue([&] { return !ecran->occupe(); }));
        // A failed rereading leaves the lines as they were, so nothing already entered is lost.
        QCOMPARE(ecran->lignes().size(), 1);
        // One request, the one made at the opening: the suppliers are not read again when the
        // rereading itself has failed.
        QCOMPARE(e.requetes("GET", "/api/v1/stock/fournisseurs/"), 1);
        QCOMPARE(BarreMessage::de(ecran)->texte(), QStringLiteral("Illisible."));
    }
};

// Supplies main() for this second test program, which runs apart from the first and so sets its
// own theme in initTestCase(). The .moc include must stay below the class it describes.
QTEST_MAIN(TestStockPieces)
#include "tst_stock_pieces.moc"
