// Le stock : les articles, les fournisseurs et les saisies sur un article (réception,
// inventaire, perte, mise en machine), chacune tracée par un mouvement au journal.

#include "serveur_local/calculs_travaux.h"
#include "serveur_local/contexte.h"
#include "serveur_local/lecture.h"
#include "serveur_local/routeur.h"
#include "serveur_local/vues_outils.h"
#include "serveur_local/vues_stock.h"

#include <QJsonArray>

#include <cmath>

namespace serveur_local {

namespace {

bool actif(const QJsonObject &objet)
{
    return objet.value(QStringLiteral("actif")) != QJsonValue(false);
}

// La quantité écrite comme le journal la garde.
QString quantiteTexte(double quantite, const QJsonObject &article)
{
    return QString::number(arrondi(quantite, 2)) + QLatin1Char(' ') + article.value(QStringLiteral("unite")).toString();
}

// Écrit le mouvement, pose le nouveau stock et rend l'article tel que le client le lit.
Reponse mouvement(Contexte &ctx, QJsonObject &article, const QString &type, double quantite, QJsonObject plus = {})
{
    const double apres = arrondi(article.value(QStringLiteral("stock")).toDouble() + quantite, 2);
    article.insert(QStringLiteral("stock"), apres);
    QJsonObject m{{QStringLiteral("date"), maintenantIso()},
                  {QStringLiteral("article"), article.value(QStringLiteral("id")).toInt()},
                  {QStringLiteral("type"), type},
                  {QStringLiteral("quantite"), arrondi(quantite, 2)},
                  {QStringLiteral("stock_apres"), apres},
                  {QStringLiteral("utilisateur"), ctx.moi}};
    for (auto it = plus.begin(); it != plus.end(); ++it)
        m.insert(it.key(), it.value());
    ctx.atelier.mouvements.ajouter(m);
    return Reponse::json(articleJson(ctx.atelier, article));
}

// L'article visé par une saisie : il doit exister et être encore actif.
QJsonObject &articleSaisi(Contexte &ctx)
{
    QJsonObject &article = ctx.atelier.articles.at(ctx.id());
    if (!actif(article))
        refuserIntrouvable(QStringLiteral("Article introuvable."));
    return article;
}

Reponse articles(Contexte &ctx)
{
    QJsonArray liste;
    for (const QJsonObject &a : ctx.atelier.articles.items)
        if (actif(a))
            liste.append(articleJson(ctx.atelier, a));
    return Reponse::json(liste);
}

Reponse fournisseurs(Contexte &ctx)
{
    QJsonArray liste;
    for (const QJsonObject &f : ctx.atelier.fournisseurs.items) {
        QJsonObject r{{QStringLiteral("id"), f.value(QStringLiteral("id")).toInt()}};
        for (const char *cle : {"nom", "contact", "telephone", "email", "notes"})
            r.insert(QLatin1String(cle), texte(f, QLatin1String(cle)));
        liste.append(r);
    }
    return Reponse::json(liste);
}

// Un fournisseur nouveau, par exemple un sous-traitant créé depuis un élément.
Reponse creerFournisseur(Contexte &ctx)
{
    ctx.exiger(QStringLiteral("gerer_stock"));
    const QJsonObject lu = lire(ctx,
                                {{QStringLiteral("nom"), Genre::Texte, {}, {}, false},
                                 {QStringLiteral("contact"), Genre::Texte},
                                 {QStringLiteral("telephone"), Genre::Texte},
                                 {QStringLiteral("email"), Genre::Texte},
                                 {QStringLiteral("notes"), Genre::Texte}},
                                {QStringLiteral("nom")});
    const QString nom = lu.value(QStringLiteral("nom")).toString().trimmed();
    if (nom.isEmpty())
        refuserInvalide({QStringLiteral("« nom » est obligatoire.")});
    QJsonObject f{{QStringLiteral("nom"), nom}};
    for (const char *cle : {"contact", "telephone", "email", "notes"})
        f.insert(QLatin1String(cle), lu.value(QLatin1String(cle)).toString());
    const int id = ctx.atelier.fournisseurs.ajouter(f);
    f.insert(QStringLiteral("id"), id);
    return Reponse::json(f, 201);
}

Reponse reception(Contexte &ctx)
{
    ctx.exiger(QStringLiteral("gerer_stock"));
    QJsonObject &article = articleSaisi(ctx);
    const QJsonObject lu = lire(ctx,
                                {{QStringLiteral("nombre_rouleaux"), Genre::EntierPositif},
                                 {QStringLiteral("quantite"), Genre::DecimalPositif},
                                 {QStringLiteral("montant_ht"), Genre::DecimalPositif},
                                 {QStringLiteral("fournisseur"), Genre::Fournisseur},
                                 {QStringLiteral("document"), Genre::Texte},
                                 {QStringLiteral("note"), Genre::Texte}});
    const bool parRouleaux = lu.value(QStringLiteral("nombre_rouleaux")).isDouble();
    const bool parQuantite = lu.value(QStringLiteral("quantite")).isDouble();
    if (parRouleaux == parQuantite)
        refuserInvalide({QStringLiteral("Donnez soit « nombre_rouleaux », soit « quantite ».")});
    double quantite = 0;
    if (parRouleaux) {
        // Une longueur de rouleau nulle ou absente ne permet pas de compter en rouleaux.
        const double metrage = article.value(QStringLiteral("metrage_m")).toDouble();
        if (article.value(QStringLiteral("forme")).toString() != QLatin1String("rouleau") || !(metrage > 0))
            refuserInvalide({QStringLiteral("« nombre_rouleaux » : cet article ne se reçoit pas en rouleaux de longueur connue.")});
        quantite = lu.value(QStringLiteral("nombre_rouleaux")).toInt() * metrage;
    } else {
        quantite = lu.value(QStringLiteral("quantite")).toDouble();
        if (!(quantite > 0))
            refuserInvalide({QStringLiteral("« quantite » doit être au-dessus de 0.")});
    }

    // Un montant donné refait le coût moyen de l'article sur le stock qui reste.
    const QJsonValue montant = lu.value(QStringLiteral("montant_ht"));
    std::optional<double> coutUnitaire;
    if (montant.isDouble()) {
        coutUnitaire = montant.toDouble() / quantite;
        const double avant = std::max(0.0, article.value(QStringLiteral("stock")).toDouble());
        const QJsonValue ancien = article.value(QStringLiteral("cout_unitaire"));
        const double moyen = ancien.isDouble() && avant > 0
                                 ? (avant * ancien.toDouble() + montant.toDouble()) / (avant + quantite)
                                 : *coutUnitaire;
        article.insert(QStringLiteral("cout_unitaire"), arrondi(moyen, 4));
    }
    QJsonObject plus{{QStringLiteral("document"), lu.value(QStringLiteral("document")).toString()},
                     {QStringLiteral("note"), lu.value(QStringLiteral("note")).toString()}};
    const QJsonValue fournisseur = lu.value(QStringLiteral("fournisseur"));
    if (fournisseur.isDouble())
        plus.insert(QStringLiteral("fournisseur"), fournisseur.toInt());
    if (coutUnitaire)
        plus.insert(QStringLiteral("cout_unitaire"), arrondi(*coutUnitaire, 4));
    return mouvement(ctx, article, QStringLiteral("entree"), quantite, plus);
}

Reponse inventaire(Contexte &ctx)
{
    ctx.exiger(QStringLiteral("gerer_stock"));
    QJsonObject &article = articleSaisi(ctx);
    const QJsonObject lu = lire(ctx, {{QStringLiteral("stock_compte"), Genre::DecimalPositif, {}, {}, false},
                                      {QStringLiteral("note"), Genre::Texte}},
                                {QStringLiteral("stock_compte")});
    const double compte = arrondi(lu.value(QStringLiteral("stock_compte")).toDouble(), 2);
    const double ecart = compte - article.value(QStringLiteral("stock")).toDouble();
    return mouvement(ctx, article, QStringLiteral("ajustement"), ecart,
                     {{QStringLiteral("note"), lu.value(QStringLiteral("note")).toString()}});
}

// Une sortie hors impression : perte ou mise en machine, jamais plus que le stock.
Reponse sortie(Contexte &ctx, QJsonObject &article, const QString &type, const QString &quoi)
{
    const QJsonObject lu = lire(ctx, {{QStringLiteral("quantite"), Genre::DecimalPositif, {}, {}, false},
                                      {QStringLiteral("note"), Genre::Texte}},
                                {QStringLiteral("quantite")});
    const double quantite = arrondi(lu.value(QStringLiteral("quantite")).toDouble(), 2);
    if (!(quantite > 0))
        refuserInvalide({QStringLiteral("« quantite » doit être au-dessus de 0.")});
    const double stock = article.value(QStringLiteral("stock")).toDouble();
    if (quantite > stock + 1e-9)
        refuserInvalide({QStringLiteral("« quantite » : pas plus que le stock.")},
                        QStringLiteral("%1 dépasse le stock : %2 en stock.").arg(quoi, quantiteTexte(stock, article)));
    return mouvement(ctx, article, type, -quantite, {{QStringLiteral("note"), lu.value(QStringLiteral("note")).toString()}});
}

Reponse perte(Contexte &ctx)
{
    ctx.exiger(QStringLiteral("gerer_stock"));
    QJsonObject &article = articleSaisi(ctx);
    return sortie(ctx, article, QStringLiteral("gache"), QStringLiteral("La perte"));
}

Reponse miseEnMachine(Contexte &ctx)
{
    if (!ctx.peut(QStringLiteral("imprimer")) && !ctx.peut(QStringLiteral("gerer_stock")))
        refuserInterdit();
    QJsonObject &article = articleSaisi(ctx);
    if (article.value(QStringLiteral("forme")).toString() != QLatin1String("encre"))
        refuserInvalide({QStringLiteral("Seules les encres et pièces de machine se mettent en machine.")},
                        QStringLiteral("Seules les encres et pièces de machine se mettent en machine."));
    return sortie(ctx, article, QStringLiteral("sortie"), QStringLiteral("La mise en machine"));
}

} // namespace

void routesStock(Routeur &routeur)
{
    routeur.ajouter("GET", QStringLiteral("stock/articles/"), articles);
    routeur.ajouter("GET", QStringLiteral("stock/fournisseurs/"), fournisseurs);
    routeur.ajouter("POST", QStringLiteral("stock/fournisseurs/"), creerFournisseur);
    routeur.ajouter("POST", QStringLiteral("stock/articles/{id}/reception/"), reception);
    routeur.ajouter("POST", QStringLiteral("stock/articles/{id}/inventaire/"), inventaire);
    routeur.ajouter("POST", QStringLiteral("stock/articles/{id}/perte/"), perte);
    routeur.ajouter("POST", QStringLiteral("stock/articles/{id}/mise-en-machine/"), miseEnMachine);
}

} // namespace serveur_local
