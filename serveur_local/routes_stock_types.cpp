// Les réglages du stock : les types de matière, dont chaque format est un article de stock,
// les réglages d'un article (seuil, référence, fournisseur, coût) et la modification d'un
// fournisseur.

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

// An entry counts as active unless its "actif" key holds an explicit false. A missing key gives an
// undefined value, which differs from false, so entries stored without the key are still listed
// and can still be modified.
bool actif(const QJsonObject &objet)
{
    return objet.value(QStringLiteral("actif")) != QJsonValue(false);
}

// The forms a type may take, used as the allowed choices for "forme" in enregistrerType. A form
// added here also needs its case in taillesDe, in designation and in the unit rules, otherwise it
// has no size keys and is handled like a plate-less, roll-less article counted in "ml".
const QStringList &formesConnues()
{
    static const QStringList formes{QStringLiteral("rouleau"), QStringLiteral("metre"), QStringLiteral("plaque"),
                                    QStringLiteral("encre"), QStringLiteral("unite")};
    return formes;
}

// Les clés de taille d'un format, selon la forme du type.
QStringList taillesDe(const QString &forme)
{
    if (forme == QLatin1String("rouleau"))
        return {QStringLiteral("laize_cm"), QStringLiteral("metrage_m")};
    if (forme == QLatin1String("metre"))
        return {QStringLiteral("laize_cm")};
    if (forme == QLatin1String("plaque"))
        return {QStringLiteral("largeur_cm"), QStringLiteral("hauteur_cm"), QStringLiteral("epaisseur_mm")};
    // Ink and unit articles have no size, so lireFormats reads just a threshold for them and
    // typeJson shows no size key.
    return {};
}

// Rounds to three decimals and writes a French decimal comma: 137.5 becomes "137,5" and 200 stays
// "200". The result is text for display and must not be parsed back as a number.
QString nombre(double v)
{
    return QString::number(arrondi(v, 3)).replace(QLatin1Char('.'), QLatin1Char(','));
}

// La désignation d'un article tirée de son type et de son format.
QString designation(const QString &nom, const QString &forme, const QJsonObject &format)
{
    // A roll or a metre-sold material is named by its width: "Vinyle" with laize_cm 137 gives
    // "Vinyle — 137 cm". The length is left out, so two rolls of the same width and different
    // lengths share one designation.
    if (forme == QLatin1String("rouleau") || forme == QLatin1String("metre"))
        return nom + QStringLiteral(" — ") + nombre(format.value(QStringLiteral("laize_cm")).toDouble()) + QStringLiteral(" cm");
    if (forme == QLatin1String("plaque")) {
        QString texte = nom;
        // The thickness is optional for a plate, so it enters the name only when it is a number.
        // With 3 mm and 200 by 300 cm, "Panneau" becomes "Panneau 3 mm — 200 × 300 cm"; without
        // the thickness it is "Panneau — 200 × 300 cm".
        if (format.value(QStringLiteral("epaisseur_mm")).isDouble())
            texte += QLatin1Char(' ') + nombre(format.value(QStringLiteral("epaisseur_mm")).toDouble()) + QStringLiteral(" mm");
        return texte + QStringLiteral(" — ") + nombre(format.value(QStringLiteral("largeur_cm")).toDouble()) + QStringLiteral(" × ")
               + nombre(format.value(QStringLiteral("hauteur_cm")).toDouble()) + QStringLiteral(" cm");
    }
    return nom;
}

// Builds the answer for one type by gathering the active articles whose "type" is its id. The type
// passed in must therefore already carry its id, which is why enregistrerType puts it in its local
// copy before calling this.
QJsonObject typeJson(const Atelier &a, const QJsonObject &type)
{
    const int id = type.value(QStringLiteral("id")).toInt();
    const QString forme = type.value(QStringLiteral("forme")).toString(QStringLiteral("rouleau"));
    QJsonObject r{{QStringLiteral("id"), id},
                  {QStringLiteral("nom"), texte(type, QStringLiteral("nom"))},
                  {QStringLiteral("forme"), forme},
                  {QStringLiteral("unite"), texte(type, QStringLiteral("unite"), QStringLiteral("u"))},
                  {QStringLiteral("imprimable"), type.value(QStringLiteral("imprimable")).toBool()}};
    QJsonArray formats;
    for (const QJsonObject *article : a.articles.ou(QStringLiteral("type"), id)) {
        if (!actif(*article))
            continue;
        QJsonObject f{{QStringLiteral("id"), article->value(QStringLiteral("id")).toInt()}};
        // The size keys come from the form of the type, not from what the article holds, so the
        // formats of one type show the same keys.
        for (const QString &cle : taillesDe(forme))
            f.insert(cle, ouNull(*article, cle));
        f.insert(QStringLiteral("seuil_alerte"), article->value(QStringLiteral("seuil_alerte")).toDouble());
        formats.append(f);
    }
    r.insert(QStringLiteral("formats"), formats);
    r.insert(QStringLiteral("machine"), idOuNull(type, QStringLiteral("machine")));
    // The pointer is tested before use because the lookup can find nothing, as with a type that
    // has no machine; "machine_nom" is then null.
    const QJsonObject *machine = a.machines.trouver(type.value(QStringLiteral("machine")).toInt());
    r.insert(QStringLiteral("machine_nom"), machine ? QJsonValue(machine->value(QStringLiteral("nom")).toString())
                                                    : QJsonValue::Null);
    return r;
}

// Retired types stay in the collection and are left out here, so they disappear from the settings
// while older records can still refer to them.
Reponse types(Contexte &ctx)
{
    QJsonArray liste;
    for (const QJsonObject &t : ctx.atelier.typesMatiere.items)
        if (actif(t))
            liste.append(typeJson(ctx.atelier, t));
    return Reponse::json(liste);
}

// Un format envoyé, lu et vérifié : ses tailles, son seuil, son id s'il en a un.
struct FormatLu {
    // Empty means that the format has no article yet and one will be created; a value names the
    // article to update.
    std::optional<int> id;
    // Holds checked numbers only: the threshold and the sizes allowed by the form.
    // appliquerArticle copies these keys into the article as they are.
    QJsonObject valeurs;
};

// Turns the "formats" list into checked values without touching the stock. The values read are
// dereferenced right after their checks, so the code counts on each refusal leaving the function.
QList<FormatLu> lireFormats(const QJsonValue &valeur, const QString &forme)
{
    if (!valeur.isUndefined() && !valeur.isArray())
        refuserInvalide({QStringLiteral("« formats » doit être une liste.")});
    QList<FormatLu> lus;
    for (const QJsonValue &v : valeur.toArray()) {
        if (!v.isObject())
            refuserInvalide({QStringLiteral("« formats » : chaque format est un objet.")});
        const QJsonObject o = v.toObject();
        FormatLu f;
        // An id that is not a number leaves f.id empty, and the format is then handled as a new
        // one.
        if (o.value(QStringLiteral("id")).isDouble())
            f.id = o.value(QStringLiteral("id")).toInt();
        // A missing threshold is read as 0, whereas one that is sent but cannot be read as a
        // number is refused below.
        const std::optional<double> seuil = o.contains(QStringLiteral("seuil_alerte"))
                                                ? decimal(o.value(QStringLiteral("seuil_alerte")))
                                                : std::optional<double>(0);
        if (!seuil || *seuil < 0)
            refuserInvalide({QStringLiteral("« seuil_alerte » doit être un nombre positif ou nul.")});
        f.valeurs.insert(QStringLiteral("seuil_alerte"), *seuil);
        for (const QString &cle : taillesDe(forme)) {
            const QJsonValue t = o.value(cle);
            // Null and a missing key are treated alike. An optional size that is skipped stays out
            // of f.valeurs, and appliquerArticle then clears the value the article had before.
            if (t.isNull() || t.isUndefined()) {
                // L'épaisseur d'une plaque et le métrage d'un rouleau peuvent manquer.
                if (cle == QLatin1String("epaisseur_mm") || cle == QLatin1String("metrage_m"))
                    continue;
                refuserInvalide({QStringLiteral("« ") + cle + QStringLiteral(" » est obligatoire pour chaque format.")});
            }
            const std::optional<double> d = decimal(t);
            // Unlike the threshold, a size of 0 is refused. Writing the test as !(d > 0) also
            // refuses a NaN, which d <= 0 would let through.
            if (!d || !(*d > 0))
                refuserInvalide({QStringLiteral("« ") + cle + QStringLiteral(" » doit être un nombre au-dessus de 0.")});
            f.valeurs.insert(cle, *d);
        }
        lus.append(f);
    }
    // Rolls, metre-sold materials and plates exist in stock through their formats, so an empty
    // list is refused for them. Ink and unit types may send an empty list, which disables the
    // articles they had.
    if (forme != QLatin1String("encre") && forme != QLatin1String("unite") && lus.isEmpty())
        refuserInvalide({QStringLiteral("Ajoutez au moins un format.")});
    return lus;
}

// Enregistre le type et fait suivre ses articles : un par format ; ceux qui ne sont plus
// envoyés sont désactivés, pour rester dans l'historique.
Reponse enregistrerType(Contexte &ctx, std::optional<int> idType)
{
    ctx.exiger(QStringLiteral("gerer_stock"));
    // This is a copy: the stored type does not change until the whole request has been read and
    // checked.
    QJsonObject existant = idType ? ctx.atelier.typesMatiere.at(*idType) : QJsonObject();
    if (idType && !actif(existant))
        refuserIntrouvable(QStringLiteral("Type de matière introuvable."));
    // The last argument names "nom" and "forme" for a creation and nothing for a modification, so
    // a PATCH may carry just the keys it changes.
    const QJsonObject lu = lire(ctx,
                                {{QStringLiteral("nom"), Genre::Texte, {}, {}, false},
                                 {QStringLiteral("forme"), Genre::Choix, {}, formesConnues(), false},
                                 {QStringLiteral("unite"), Genre::Texte},
                                 {QStringLiteral("machine"), Genre::Machine},
                                 {QStringLiteral("imprimable"), Genre::Booleen}},
                                idType ? QStringList() : QStringList{QStringLiteral("nom"), QStringLiteral("forme")});
    // The values read are laid over the existing ones, and the rules below work on the merged
    // result. A PATCH that changes only the form is thus checked together with the name already
    // stored.
    QJsonObject type = existant;
    for (auto it = lu.begin(); it != lu.end(); ++it)
        type.insert(it.key(), it.value());
    // An explicit null detaches the machine. A key missing from the body gives an undefined value,
    // for which isNull is false, so the current machine stays.
    if (!lu.contains(QStringLiteral("machine")) && ctx.corps().value(QStringLiteral("machine")).isNull())
        type.remove(QStringLiteral("machine"));
    const QString nom = type.value(QStringLiteral("nom")).toString().trimmed();
    if (nom.isEmpty())
        refuserInvalide({QStringLiteral("« nom » est obligatoire.")});
    type.insert(QStringLiteral("nom"), nom);
    const QString forme = type.value(QStringLiteral("forme")).toString(QStringLiteral("rouleau"));
    const bool aUnite = forme == QLatin1String("encre") || forme == QLatin1String("unite");
    // This is the unit the articles receive: "plaque" for a plate, "ml" for a roll or a metre-sold
    // material. Ink and unit types choose their own: " litre " becomes "litre", and a blank text
    // becomes "u".
    const QString unite = aUnite ? (type.value(QStringLiteral("unite")).toString().trimmed().isEmpty()
                                        ? QStringLiteral("u")
                                        : type.value(QStringLiteral("unite")).toString().trimmed())
                                 : forme == QLatin1String("plaque") ? QStringLiteral("plaque") : QStringLiteral("ml");
    // The type keeps a unit of its own only for ink and unit forms. A roll type stores "u" while
    // its articles are counted in "ml".
    type.insert(QStringLiteral("unite"), aUnite ? unite : QStringLiteral("u"));
    // Only ink is tied to a machine. Changing an ink type to another form drops the link, and
    // appliquerArticle then removes it from the articles it updates.
    if (forme != QLatin1String("encre"))
        type.remove(QStringLiteral("machine"));
    // Only rolls and metre-sold materials can be printable; for the other forms the flag is forced
    // to false whatever was sent.
    const bool imprimable =
        (forme == QLatin1String("rouleau") || forme == QLatin1String("metre")) && type.value(QStringLiteral("imprimable")).toBool();
    type.insert(QStringLiteral("imprimable"), imprimable);
    // Separates a missing key from an empty list: without "formats" the articles are left as they
    // are, while a list that is sent replaces the set of active formats.
    const bool avecFormats = ctx.corps().contains(QStringLiteral("formats"));
    const QList<FormatLu> formats = avecFormats ? lireFormats(ctx.corps().value(QStringLiteral("formats")), forme)
                                                : QList<FormatLu>();
    // Un id envoyé doit être un article actif de ce type.
    for (const FormatLu &f : formats) {
        if (!f.id)
            continue;
        const QJsonObject *article = ctx.atelier.articles.trouver(*f.id);
        // On a creation idType is empty, so a format that comes with an id is refused. This check
        // must stay ahead of the first write, because the loop further down updates the article
        // named by the id without looking at its type again.
        if (!article || !idType || article->value(QStringLiteral("type")).toInt() != *idType || !actif(*article))
            refuserInvalide({QStringLiteral("« formats » : le format %1 n’appartient pas à ce type.").arg(*f.id)});
    }

    type.insert(QStringLiteral("actif"), true);
    int id = 0;
    if (idType) {
        id = *idType;
        type.insert(QStringLiteral("id"), id);
        // The first write on a modification. The refusals of this function all stand above it, so
        // a rejected request leaves the type and its articles unchanged.
        ctx.atelier.typesMatiere.at(id) = type;
    } else {
        id = ctx.atelier.typesMatiere.ajouter(type);
        // The local copy needs the new id too, since typeJson uses it to find the articles for the
        // answer.
        type.insert(QStringLiteral("id"), id);
    }

    // Ids of the articles that match a format sent, whether updated or just created; the other
    // articles of the type are disabled at the end.
    QList<int> gardes;
    // Shared by updated and new articles. It captures id by reference and so must run after id is
    // set. Keys it does not name, such as the stock, the reference or the supplier, keep their
    // values.
    auto appliquerArticle = [&](QJsonObject &article, const FormatLu &f) {
        // Every size is removed before the new ones are copied, so that a change of form leaves
        // nothing behind: a roll turned into a plate loses laize_cm and metrage_m.
        for (const QString &cle : {QStringLiteral("laize_cm"), QStringLiteral("metrage_m"), QStringLiteral("largeur_cm"),
                                   QStringLiteral("hauteur_cm"), QStringLiteral("epaisseur_mm")})
            article.remove(cle);
        for (auto it = f.valeurs.begin(); it != f.valeurs.end(); ++it)
            article.insert(it.key(), it.value());
        article.insert(QStringLiteral("type"), id);
        article.insert(QStringLiteral("forme"), forme);
        article.insert(QStringLiteral("unite"), unite);
        article.insert(QStringLiteral("imprimable"), imprimable);
        article.insert(QStringLiteral("designation"), designation(nom, forme, f.valeurs));
        if (type.value(QStringLiteral("machine")).isDouble())
            article.insert(QStringLiteral("machine"), type.value(QStringLiteral("machine")));
        else
            article.remove(QStringLiteral("machine"));
        article.insert(QStringLiteral("actif"), true);
    };
    if (avecFormats) {
        for (const FormatLu &f : formats) {
            if (f.id) {
                appliquerArticle(ctx.atelier.articles.at(*f.id), f);
                gardes.append(*f.id);
            } else {
                QJsonObject article{{QStringLiteral("stock"), 0}, {QStringLiteral("consommation_30j"), 0}};
                appliquerArticle(article, f);
                // The new id must join gardes, because the article already carries this type and
                // would be disabled by the loop below.
                gardes.append(ctx.atelier.articles.ajouter(article));
            }
        }
        // With articles 4, 5 and 6, a request that sends 4 and one new format keeps 4 and the new
        // article, and disables 5 and 6.
        for (QJsonObject *article : ctx.atelier.articles.ou(QStringLiteral("type"), id))
            if (!gardes.contains(article->value(QStringLiteral("id")).toInt()))
                article->insert(QStringLiteral("actif"), false);
    }
    return Reponse::json(typeJson(ctx.atelier, type), idType ? 200 : 201);
}

Reponse creerType(Contexte &ctx)
{
    return enregistrerType(ctx, std::nullopt);
}

Reponse modifierType(Contexte &ctx)
{
    return enregistrerType(ctx, ctx.id());
}

// Retirer un type le désactive avec ses articles : il reste dans le journal et les travaux.
Reponse supprimerType(Contexte &ctx)
{
    ctx.exiger(QStringLiteral("gerer_stock"));
    QJsonObject &type = ctx.atelier.typesMatiere.at(ctx.id());
    // A type already retired is answered as not found, so a second DELETE is refused rather than
    // repeated.
    if (!actif(type))
        refuserIntrouvable(QStringLiteral("Type de matière introuvable."));
    type.insert(QStringLiteral("actif"), false);
    // The articles follow their type; otherwise they would remain active in stock with no type to
    // show them in the settings.
    for (QJsonObject *article : ctx.atelier.articles.ou(QStringLiteral("type"), ctx.id()))
        article->insert(QStringLiteral("actif"), false);
    return Reponse::vide();
}

// Changes the settings of one article that do not depend on its format. Sizes, unit and
// designation are left to enregistrerType, which rewrites them from the type.
Reponse modifierArticle(Contexte &ctx)
{
    ctx.exiger(QStringLiteral("gerer_stock"));
    QJsonObject &article = ctx.atelier.articles.at(ctx.id());
    if (!actif(article))
        refuserIntrouvable(QStringLiteral("Article introuvable."));
    const QJsonObject lu = lire(ctx, {{QStringLiteral("seuil_alerte"), Genre::DecimalPositif, {}, {}, false},
                                      {QStringLiteral("reference"), Genre::Texte},
                                      {QStringLiteral("fournisseur"), Genre::Fournisseur},
                                      {QStringLiteral("cout_unitaire"), Genre::DecimalPositif, QStringLiteral("voir_couts")}});
    for (const QString &cle : {QStringLiteral("seuil_alerte"), QStringLiteral("reference"), QStringLiteral("fournisseur"),
                               QStringLiteral("cout_unitaire")}) {
        // Three cases for each key: a value that was read is stored, an explicit null removes the
        // key, and a missing key changes nothing. Sending a "reference" of null with a
        // "seuil_alerte" of 5 erases the first, sets the second and leaves the supplier and the
        // cost alone.
        if (lu.contains(cle))
            article.insert(cle, lu.value(cle));
        else if (ctx.corps().contains(cle) && ctx.corps().value(cle).isNull())
            article.remove(cle);
    }
    return Reponse::json(articleJson(ctx.atelier, article));
}

Reponse modifierFournisseur(Contexte &ctx)
{
    ctx.exiger(QStringLiteral("gerer_stock"));
    QJsonObject &f = ctx.atelier.fournisseurs.at(ctx.id());
    const QJsonObject lu = lire(ctx, {{QStringLiteral("nom"), Genre::Texte, {}, {}, false},
                                      {QStringLiteral("contact"), Genre::Texte},
                                      {QStringLiteral("telephone"), Genre::Texte},
                                      {QStringLiteral("email"), Genre::Texte},
                                      {QStringLiteral("notes"), Genre::Texte}});
    // The name is checked only when it is sent, so a PATCH on the telephone alone passes; a name
    // made of spaces is refused before anything is written.
    if (lu.contains(QStringLiteral("nom")) && lu.value(QStringLiteral("nom")).toString().trimmed().isEmpty())
        refuserInvalide({QStringLiteral("« nom » est obligatoire.")});
    // Each value is stored as trimmed text, and a null would become an empty text, so these keys
    // hold strings once modified.
    for (auto it = lu.begin(); it != lu.end(); ++it)
        f.insert(it.key(), it.value().toString().trimmed());
    QJsonObject r{{QStringLiteral("id"), f.value(QStringLiteral("id")).toInt()}};
    for (const char *cle : {"nom", "contact", "telephone", "email", "notes"})
        r.insert(QLatin1String(cle), texte(f, QLatin1String(cle)));
    return Reponse::json(r);
}

} // namespace

// Types, articles and suppliers each have their own path. Creation and listing share one address,
// as do modification and removal, and the HTTP method decides which handler runs.
void routesStockTypes(Routeur &routeur)
{
    routeur.ajouter("GET", QStringLiteral("stock/types/"), types);
    routeur.ajouter("POST", QStringLiteral("stock/types/"), creerType);
    routeur.ajouter("PATCH", QStringLiteral("stock/types/{id}/"), modifierType);
    routeur.ajouter("DELETE", QStringLiteral("stock/types/{id}/"), supprimerType);
    routeur.ajouter("PATCH", QStringLiteral("stock/articles/{id}/"), modifierArticle);
    routeur.ajouter("PATCH", QStringLiteral("stock/fournisseurs/{id}/"), modifierFournisseur);
}

} // namespace serveur_local
