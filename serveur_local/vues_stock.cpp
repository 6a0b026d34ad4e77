#include "serveur_local/vues_stock.h"

#include "serveur_local/calculs_travaux.h"
#include "serveur_local/vues_outils.h"
#include <cmath>

namespace serveur_local {

QJsonObject articleCourtJson(const QJsonObject &article)
{
    return {{QStringLiteral("id"), article.value(QStringLiteral("id")).toInt()},
            {QStringLiteral("designation"), article.value(QStringLiteral("designation")).toString()},
            {QStringLiteral("unite"), article.value(QStringLiteral("unite")).toString()},
            {QStringLiteral("stock"), arrondi(article.value(QStringLiteral("stock")).toDouble(), 2)}};
}

QJsonObject articleJson(const Atelier &a, const QJsonObject &article)
{
    QJsonObject r{{QStringLiteral("id"), article.value(QStringLiteral("id")).toInt()}};
    const QJsonObject *type = a.typesMatiere.trouver(article.value(QStringLiteral("type")).toInt());
    r.insert(QStringLiteral("type_nom"), type ? type->value(QStringLiteral("nom")).toString() : QString());
    for (const char *cle : {"designation", "unite", "forme", "reference"})
        r.insert(QLatin1String(cle), texte(article, QLatin1String(cle)));
    const double stock = article.value(QStringLiteral("stock")).toDouble();
    r.insert(QStringLiteral("stock"), arrondi(stock, 2));
    r.insert(QStringLiteral("seuil_alerte"), article.value(QStringLiteral("seuil_alerte")).toDouble());
    r.insert(QStringLiteral("etat"), etatArticle(article));
    recopier(r, article, {"type", "laize_cm", "metrage_m", "largeur_cm", "hauteur_cm", "epaisseur_mm", "fournisseur",
                          "cout_unitaire", "machine"});
    r.insert(QStringLiteral("imprimable"), article.value(QStringLiteral("imprimable")).toBool());
    r.insert(QStringLiteral("actif"), article.value(QStringLiteral("actif")).toBool(true));
    const double consommation = article.value(QStringLiteral("consommation_30j")).toDouble();
    r.insert(QStringLiteral("consommation_30j"), consommation);
    r.insert(QStringLiteral("autonomie_jours"), consommation > 0 ? QJsonValue(std::floor(stock / consommation * 30)) : QJsonValue::Null);
    const double laize = article.value(QStringLiteral("laize_cm")).toDouble();
    const double plaque = article.value(QStringLiteral("largeur_cm")).toDouble() * article.value(QStringLiteral("hauteur_cm")).toDouble() / 10000;
    const QString forme = article.value(QStringLiteral("forme")).toString();
    r.insert(QStringLiteral("stock_m2"), laize > 0 ? QJsonValue(arrondi(stock * laize / 100, 2))
                                        : forme == QLatin1String("plaque") && plaque > 0 ? QJsonValue(arrondi(stock * plaque, 2))
                                                                                          : QJsonValue::Null);
    const QJsonValue cout = article.value(QStringLiteral("cout_unitaire"));
    r.insert(QStringLiteral("valeur_stock"), cout.isDouble() ? QJsonValue(arrondi(stock * cout.toDouble())) : QJsonValue::Null);
    const QJsonObject *machine = a.machines.trouver(article.value(QStringLiteral("machine")).toInt());
    r.insert(QStringLiteral("machine_nom"), machine ? QJsonValue(machine->value(QStringLiteral("nom")).toString()) : QJsonValue::Null);
    return r;
}

QString etatArticle(const QJsonObject &article)
{
    const double stock = article.value(QStringLiteral("stock")).toDouble();
    const double seuil = article.value(QStringLiteral("seuil_alerte")).toDouble();
    if (stock <= 0 || (seuil > 0 && stock < seuil / 2))
        return QStringLiteral("a_commander");
    if (stock < seuil)
        return QStringLiteral("sous_seuil");
    return QStringLiteral("ok");
}

} // namespace serveur_local
