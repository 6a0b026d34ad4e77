/*
 * Builds the client's view of stock: articles, journal movements and supplier documents. Records
 * hold ids, which are resolved against the collections of `a` into names or short objects, and
 * derived figures such as state, autonomy, surface and value are worked out on the spot from the
 * stored quantities. `articleCourtJson` is the small form embedded in movements and in the travaux
 * views, while `articleJson` is the full sheet. Nothing is written back to the records.
 */
#include "serveur_local/vues_stock.h"

#include "serveur_local/calculs_travaux.h"
#include "serveur_local/vues_outils.h"
#include "serveur_local/vues_session.h"

#include <QJsonArray>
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
    // The raw type id is also sent, further down with the copied keys; `type_nom` only adds the
    // label and is empty when the type is unknown.
    const QJsonObject *type = a.typesMatiere.trouver(article.value(QStringLiteral("type")).toInt());
    r.insert(QStringLiteral("type_nom"), type ? type->value(QStringLiteral("nom")).toString() : QString());
    for (const char *cle : {"designation", "unite", "forme", "reference"})
        r.insert(QLatin1String(cle), texte(article, QLatin1String(cle)));
    // The unrounded stock is kept for the calculations below; only the displayed figure is rounded
    // to 2 decimals, so rounding does not add up.
    const double stock = article.value(QStringLiteral("stock")).toDouble();
    r.insert(QStringLiteral("stock"), arrondi(stock, 2));
    r.insert(QStringLiteral("seuil_alerte"), article.value(QStringLiteral("seuil_alerte")).toDouble());
    r.insert(QStringLiteral("etat"), etatArticle(article));
    recopier(r, article, {"type", "laize_cm", "metrage_m", "largeur_cm", "hauteur_cm", "epaisseur_mm", "fournisseur",
                          "cout_unitaire", "machine"});
    r.insert(QStringLiteral("imprimable"), article.value(QStringLiteral("imprimable")).toBool());
    // A record without `actif` counts as active, whereas one without `imprimable` counts as not
    // printable.
    r.insert(QStringLiteral("actif"), article.value(QStringLiteral("actif")).toBool(true));
    const double consommation = article.value(QStringLiteral("consommation_30j")).toDouble();
    r.insert(QStringLiteral("consommation_30j"), consommation);
    // Days left at the pace of the last 30 days, rounded down: a stock of 50 with 20 used gives 50
    // / 20 * 30 = 75. Without consumption there is no pace to divide by, hence null.
    r.insert(QStringLiteral("autonomie_jours"), consommation > 0 ? QJsonValue(std::floor(stock / consommation * 30)) : QJsonValue::Null);
    const double laize = article.value(QStringLiteral("laize_cm")).toDouble();
    // Surface of one plate in m², from centimetres: 200 x 300 / 10000 = 6. A missing side counts
    // as 0 and makes the surface 0, which the test below rejects.
    const double plaque = article.value(QStringLiteral("largeur_cm")).toDouble() * article.value(QStringLiteral("hauteur_cm")).toDouble() / 10000;
    const QString forme = article.value(QStringLiteral("forme")).toString();
    // A width `laize_cm` takes precedence and treats the stock as a length in metres: 50 at 137 cm
    // gives 68.5 m². Otherwise a "plaque" counts its stock in plates: 4 of 6 m² give 24. Other
    // articles have no surface and get null.
    r.insert(QStringLiteral("stock_m2"), laize > 0 ? QJsonValue(arrondi(stock * laize / 100, 2))
                                        : forme == QLatin1String("plaque") && plaque > 0 ? QJsonValue(arrondi(stock * plaque, 2))
                                                                                          : QJsonValue::Null);
    // An unknown cost gives a null value, which the client can tell from a stock worth 0.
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
    // Tested first because it is the more serious case. With a threshold of 10, a stock of 4 is
    // "a_commander", 5 up to just under 10 is "sous_seuil", and 10 is "ok". An empty stock is
    // "a_commander" even without a threshold.
    if (stock <= 0 || (seuil > 0 && stock < seuil / 2))
        return QStringLiteral("a_commander");
    if (stock < seuil)
        return QStringLiteral("sous_seuil");
    return QStringLiteral("ok");
}

} // namespace serveur_local

namespace serveur_local {

namespace {

QString libelleMouvement(const QString &type)
{
    if (type == QLatin1String("entree"))
        return QStringLiteral("Réception");
    if (type == QLatin1String("sortie"))
        return QStringLiteral("Consommation");
    if (type == QLatin1String("gache"))
        return QStringLiteral("Gâche ou perte");
    if (type == QLatin1String("ajustement"))
        return QStringLiteral("Inventaire");
    // An unlisted type shows its own code, so the movement still has a label.
    return type;
}

QJsonValue nomFournisseur(const Atelier &a, const QJsonValue &id)
{
    const QJsonObject *f = id.isDouble() ? a.fournisseurs.trouver(id.toInt()) : nullptr;
    return f ? QJsonValue(f->value(QStringLiteral("nom")).toString()) : QJsonValue::Null;
}

} // namespace

QJsonObject mouvementJson(const Atelier &a, const QJsonObject &m, bool voitCouts)
{
    QJsonObject r{{QStringLiteral("id"), m.value(QStringLiteral("id")).toInt()}};
    r.insert(QStringLiteral("date"), ouNull(m, QStringLiteral("date")));
    // An article that is not found gives an empty object, not null as for the travail below; the
    // client can read its keys without testing it first.
    const QJsonObject *article = a.articles.trouver(m.value(QStringLiteral("article")).toInt());
    r.insert(QStringLiteral("article"), article ? articleCourtJson(*article) : QJsonObject{});
    const QString type = m.value(QStringLiteral("type")).toString();
    r.insert(QStringLiteral("type"), type);
    r.insert(QStringLiteral("type_libelle"), libelleMouvement(type));
    r.insert(QStringLiteral("quantite"), m.value(QStringLiteral("quantite")).toDouble());
    r.insert(QStringLiteral("stock_apres"), m.value(QStringLiteral("stock_apres")).toDouble());
    r.insert(QStringLiteral("utilisateur"), personneJson(a, m.value(QStringLiteral("utilisateur"))));
    const QJsonObject *travail = a.travaux.trouver(m.value(QStringLiteral("travail")).toInt());
    r.insert(QStringLiteral("travail"),
             travail ? QJsonValue(QJsonObject{{QStringLiteral("id"), travail->value(QStringLiteral("id")).toInt()},
                                              {QStringLiteral("reference"), texte(*travail, QStringLiteral("reference"))},
                                              {QStringLiteral("titre"), texte(*travail, QStringLiteral("titre"))}})
                     : QJsonValue::Null);
    r.insert(QStringLiteral("fournisseur"), nomFournisseur(a, m.value(QStringLiteral("fournisseur"))));
    r.insert(QStringLiteral("document"), texte(m, QStringLiteral("document")));
    r.insert(QStringLiteral("note"), texte(m, QStringLiteral("note")));
    // Without the right to see costs the key stays present but null, the same as for a movement
    // whose cost was never entered.
    r.insert(QStringLiteral("cout_unitaire"), voitCouts ? ouNull(m, QStringLiteral("cout_unitaire")) : QJsonValue::Null);
    r.insert(QStringLiteral("piece"), idOuNull(m, QStringLiteral("piece")));
    return r;
}

QJsonObject pieceJson(const Atelier &a, const QJsonObject &p)
{
    // Starts from a full copy, so keys not handled below reach the client unchanged. The inserts
    // then replace ids by names or people and fill in defaults.
    QJsonObject r = p;
    const QString type = p.value(QStringLiteral("type")).toString(QStringLiteral("facture"));
    r.insert(QStringLiteral("type"), type);
    // Only "bl" is a delivery note; other codes are labelled as an invoice.
    r.insert(QStringLiteral("type_libelle"), type == QLatin1String("bl") ? QStringLiteral("Bon de livraison")
                                                                           : QStringLiteral("Facture"));
    r.insert(QStringLiteral("etat"), p.value(QStringLiteral("etat")).toString(QStringLiteral("a_verifier")));
    r.insert(QStringLiteral("fournisseur_nom"), nomFournisseur(a, p.value(QStringLiteral("fournisseur"))));
    r.insert(QStringLiteral("importe_par"), personneJson(a, p.value(QStringLiteral("importe_par"))));
    r.insert(QStringLiteral("receptionne_par"), personneJson(a, p.value(QStringLiteral("receptionne_par"))));
    QJsonArray lignes;
    for (const QJsonValue &v : p.value(QStringLiteral("lignes")).toArray()) {
        // `l` is a copy: the completed line must be appended to `lignes`, and that array put back
        // into `r`, or the additions would be lost.
        QJsonObject l = v.toObject();
        const QJsonObject *article = a.articles.trouver(l.value(QStringLiteral("article")).toInt());
        // Replaces any designation the line already carried, with an empty text when no article is
        // matched.
        l.insert(QStringLiteral("designation"), article ? article->value(QStringLiteral("designation")).toString() : QString());
        l.insert(QStringLiteral("unite_stock"), article ? article->value(QStringLiteral("unite")).toString() : QString());
        lignes.append(l);
    }
    r.insert(QStringLiteral("lignes"), lignes);
    return r;
}

} // namespace serveur_local
