// L'écran du stock : les rouleaux en liste (étroit) et en tableau (bureau), la fiche d'un
// article, l'onglet des types de matière avec son éditeur, et l'inventaire de plusieurs
// articles.

#include "galerie.h"

#include "api/modeles/stock.h"
#include "ecrans/stock.h"
#include "ecrans/stock_fiche.h"
#include "ecrans/stock_inventaire.h"
#include "ecrans/stock_parametrage.h"
#include "widgets/communs.h"
#include "widgets/navigateur.h"

#include "support/environnement.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <memory>

namespace galerie {

namespace {

// Serialises an array or an object to compact bytes; any other kind of value ends up as {}. The
// anonymous namespace keeps this helper, like scripter() and articlesExemple(), local to the file,
// so the same names can be used in the neighbouring galleries.
QByteArray json(const QJsonValue &valeur)
{
    return valeur.isArray() ? QJsonDocument(valeur.toArray()).toJson(QJsonDocument::Compact)
                            : QJsonDocument(valeur.toObject()).toJson(QJsonDocument::Compact);
}

// Builds one roll and derives the dependent figures from its arguments, so they stay consistent
// when a sample changes. The type name is the part before the first " — ": "Laminat mat — 137 cm"
// gives "Laminat mat", and a name without that separator would be kept whole. The area is length
// times width in metres: 140 ml at 320 cm gives 140 * 320 / 100 = 448 m².
QJsonObject rouleau(int id, const QString &nom, double laize, std::optional<double> metrage, double stock, double seuil,
                    const QString &etat, std::optional<double> cout, double conso)
{
    QJsonObject a{{"id", id},       {"designation", nom}, {"type_nom", nom.section(QStringLiteral(" — "), 0, 0)},
                  {"forme", "rouleau"}, {"unite", "ml"},   {"laize_cm", laize},
                  {"stock", stock}, {"seuil_alerte", seuil}, {"etat", etat},
                  {"consommation_30j", conso}, {"stock_m2", stock * laize / 100},
                  {"reference", QStringLiteral("R-%1").arg(id)}, {"fournisseur", 3}};
    // An absent length leaves the key out altogether instead of sending zero, as for the end of
    // roll with id 11.
    if (metrage)
        a.insert("metrage_m", *metrage);
    // Unit cost and stock value come together or not at all. For id 1 the value is 14.4 * 140 =
    // 2016; id 6 has neither key.
    if (cout) {
        a.insert("cout_unitaire", *cout);
        a.insert("valeur_stock", *cout * stock);
    }
    // Without consumption there is no number of days to give, and the test also avoids a division
    // by zero. For id 1, 140 / 85 * 30 gives about 49 days; id 21 consumes nothing and gets no
    // such key.
    if (conso > 0)
        a.insert("autonomie_jours", stock / conso * 30);
    return a;
}

// Covers every "forme" used in these samples, and rolls in the states ok, sous_seuil and
// a_commander. The state is passed by hand, not computed, so it must be kept in step with stock
// and threshold: id 4 has 22 for a threshold of 40. The other articles also state their value
// directly, such as 14 * 62 = 868 for the Forex. Position 3 must remain id 4, which the article
// sheet picks by index.
QJsonArray articlesExemple()
{
    return {
        rouleau(1, "Bâche frontlit 510 g — 320 cm", 320, 50, 140, 50, "ok", 14.4, 85),
        rouleau(2, "Bâche frontlit 510 g — 160 cm", 160, 50, 60, 30, "ok", 7.2, 20),
        rouleau(3, "Vinyle monomère blanc — 137 cm", 137, 50, 95, 40, "ok", 5.8, 60),
        rouleau(4, "Vinyle monomère blanc — 160 cm", 160, 50, 22, 40, "sous_seuil", 6.6, 35),
        rouleau(5, "Vinyle coulé covering — 152 cm", 152, 25, 48, 25, "ok", 16.5, 30),
        rouleau(6, "Laminat mat — 137 cm", 137, 50, 70, 25, "ok", std::nullopt, 18),
        rouleau(11, "Vinyle coulé covering — 137 cm (fin de rouleau)", 137, std::nullopt, 7.5, 10, "sous_seuil", 12.125, 4),
        rouleau(21, "Papier dos bleu 120 g — 106 cm", 106, 100, 0, 20, "a_commander", 1.9, 0),
        QJsonObject{{"id", 7}, {"designation", "Forex 3 mm — 200 × 300 cm"}, {"forme", "plaque"}, {"unite", "plaque"},
                    {"largeur_cm", 200}, {"hauteur_cm", 300}, {"epaisseur_mm", 3}, {"stock", 14}, {"seuil_alerte", 8},
                    {"cout_unitaire", 62}, {"valeur_stock", 868}},
        QJsonObject{{"id", 19}, {"designation", "Œillets laiton 12 mm"}, {"forme", "unite"}, {"unite", "boîte"},
                    {"stock", 6}, {"seuil_alerte", 4}, {"cout_unitaire", 18.5}, {"valeur_stock", 111}},
        QJsonObject{{"id", 10}, {"designation", "Encre solvant cyan"}, {"forme", "encre"}, {"unite", "L"},
                    {"machine_nom", "Solvant 320"}, {"stock", 4}, {"seuil_alerte", 3}},
    };
}

// The ids inside "formats" are those of the articles above, with the same sizes and thresholds
// where given: formats 1 and 2 are the 320 and 160 cm rolls. The ids of the types are a separate
// series, so type 7 is the ink while format 7 is the Forex. The first type has two formats and is
// the one the editor opens.
QJsonArray typesExemple()
{
    return {
        QJsonObject{{"id", 1}, {"nom", "Bâche frontlit 510 g"}, {"forme", "rouleau"}, {"unite", "u"}, {"imprimable", true},
                    {"formats", QJsonArray{QJsonObject{{"id", 1}, {"laize_cm", 320}, {"metrage_m", 50}, {"seuil_alerte", 50}},
                                           QJsonObject{{"id", 2}, {"laize_cm", 160}, {"metrage_m", 50}, {"seuil_alerte", 30}}}}},
        QJsonObject{{"id", 5}, {"nom", "Forex PVC expansé"}, {"forme", "plaque"}, {"unite", "u"},
                    {"formats", QJsonArray{QJsonObject{{"id", 7}, {"largeur_cm", 200}, {"hauteur_cm", 300}, {"epaisseur_mm", 3}}}}},
        QJsonObject{{"id", 7}, {"nom", "Encre solvant"}, {"forme", "encre"}, {"unite", "L"}, {"machine", 1},
                    {"machine_nom", "Solvant 320"}, {"formats", QJsonArray{QJsonObject{{"id", 10}, {"seuil_alerte", 3}}}}},
        QJsonObject{{"id", 9}, {"nom", "Œillets laiton"}, {"forme", "unite"}, {"unite", "boîte"},
                    {"formats", QJsonArray{QJsonObject{{"id", 19}, {"seuil_alerte", 4}}}}},
    };
}

// Une gestionnaire du stock qui voit les coûts.
test::Environnement &gestion()
{
    // Callers script this environment, then call gestion() again for its services. Both calls
    // therefore have to reach the same environment for the same user, or the screens would query a
    // server without these replies.
    return environnementDe(test::utilisateur(
        31, {{"username", "rym"}, {"droits", QJsonArray{"gerer_stock", "voir_couts", "imprimer"}}}));
}

// The default argument is evaluated at each call that omits it, so those scenes script the stock
// manager's environment. A scene shown to another user must pass its own.
void scripter(test::Environnement &env = gestion())
{
    test::ServeurTest &serveur = env.serveur;
    serveur.route("GET", QStringLiteral("/api/v1/stock/articles/"), test::ReponseScriptee::json(json(articlesExemple())));
    serveur.route("GET", QStringLiteral("/api/v1/stock/types/"), test::ReponseScriptee::json(json(typesExemple())));
    serveur.route("GET", QStringLiteral("/api/v1/machines/"),
                  test::ReponseScriptee::json(R"([{"id": 1, "nom": "Solvant 320"}, {"id": 2, "nom": "Latex 160"}])"));
    serveur.route("GET", QStringLiteral("/api/v1/stock/fournisseurs/"),
                  test::ReponseScriptee::json(R"([{"id": 3, "nom": "Médias Grand Format", "contact": "Rym Ouertani",
                                                   "telephone": "+216 71 000 303"}])"));
}

// Keeps the order of the JSON samples, so that at(3) is the roll with id 4.
QList<modeles::ArticleStock> articles()
{
    QList<modeles::ArticleStock> liste;
    for (const QJsonValue &v : articlesExemple())
        liste.append(modeles::ArticleStock::json(v.toObject()));
    return liste;
}

// The flag chooses whose eyes the stock is seen through: the manager's or those of the default
// environment. The same env is scripted and then gives the services; mixing the two would leave
// the screen without its replies. The scene is ready once vue() holds a value.
QWidget *ecran(Plateau &plateau, std::optional<qint64> article, bool gerer)
{
    test::Environnement &env = gerer ? gestion() : environnement();
    scripter(env);
    auto *e = new EcranStock(env.services(), article, true);
    plateau.sansMarges();
    plateau.poser(e, 1);
    plateau.attendreQue([e] { return e->vue().has_value(); });
    return nullptr;
}

QWidget *fiche(Plateau &plateau)
{
    scripter();
    // Position 3 is the 160 cm vinyl, id 4, whose 22 ml are below its threshold of 40.
    const modeles::ArticleStock a = articles().at(3);
    // The shared pointer lets the move-only task be captured by the wait below while the sheet is
    // open.
    auto tache = std::make_shared<QCoro::Task<bool>>(afficherArticle(plateau.page(), gestion().services(), a));
    QWidget *cadre = plateau.cadre();
    plateau.attendreQue([tache, cadre] { return cadre->findChild<FicheArticle *>() != nullptr; });
    return plateau.bureau() ? plateau.cadre()->findChild<DialogueFormulaire *>() : nullptr;
}

QWidget *parametrage(Plateau &plateau)
{
    scripter();
    // The callback has nothing to do here, but its co_return is needed: it makes the lambda a
    // coroutine that yields a real, finished task.
    auto *p = new ParametrageStock(gestion().services(), [] () -> QCoro::Task<> { co_return; });
    plateau.sansMarges();
    plateau.poser(p, 1);
    // Waits for the type rows, which come from the scripted list and not from the constructor's
    // arguments.
    plateau.attendreQue([p] { return !p->lignesTypes().isEmpty(); });
    return nullptr;
}

QWidget *editeur(Plateau &plateau)
{
    scripter();
    // The type is read straight from the samples, so the editor is given its data at construction
    // and the scene sets no wait.
    const modeles::TypeMatiere type = modeles::TypeMatiere::json(typesExemple().at(0).toObject());
    auto *e = new EditeurType(gestion().services(), type, [](std::optional<modeles::TypeMatiere>) -> QCoro::Task<> {
        co_return;
    }, true);
    plateau.sansMarges();
    plateau.poser(e, 1);
    return nullptr;
}

QWidget *inventaire(Plateau &plateau)
{
    scripter();
    // The articles are handed over already parsed, in sample order, so there is no condition to
    // wait for here either.
    auto *e = new EcranInventaire(gestion().services(), articles());
    plateau.sansMarges();
    plateau.poser(e, 1);
    return nullptr;
}

} // namespace

// The two stock scenes share ecran(): the first opens with no article as the manager, the second
// with article 4, the roll below its threshold, in the default environment.
QList<Scene> scenesStockEcran()
{
    const QList<Disposition> deux{Disposition::etroite, Disposition::bureau};
    return {
        {QStringLiteral("ecran-stock"), [](Plateau &p) { return ecran(p, std::nullopt, true); }, deux, 900},
        {QStringLiteral("ecran-stock-article"), [](Plateau &p) { return ecran(p, 4, false); }, deux, 900},
        {QStringLiteral("fiche-article"), fiche, deux, 900},
        {QStringLiteral("parametrage-stock"), parametrage, deux, 900},
        {QStringLiteral("editeur-type"), editeur, deux, 1000},
        {QStringLiteral("inventaire-stock"), inventaire, deux, 1000},
    };
}

} // namespace galerie
