/*
 * Builds the stock, supplier and machine value types from JSON objects, one object per call and
 * with no shared state. Each json() starts from a default value and fills it field by field;
 * TypeMatiere and PieceFournisseur read their nested lists through the json() of the element type.
 * Numbers take two routes: lireDecimal fills plain doubles, while dec fills optionals, where "not
 * given" stays distinct from 0. Some reads drop their result on purpose and must stay.
 */
#include "api/modeles/stock.h"

#include <QJsonValue>

#include <algorithm>

namespace modeles {

ArticleStock ArticleStock::json(const QJsonObject &o)
{
    ArticleStock a;
    a.id = lireId(o);
    a.type_nom = lireTexte(o, "type_nom");
    a.designation = lireTexte(o, "designation");
    a.unite = lireTexte(o, "unite");
    // stock and seuil_alerte are plain numbers, so they cannot express "unknown"; the measures and
    // costs below are optional and can.
    a.stock = lireDecimal(o, "stock");
    a.seuil_alerte = lireDecimal(o, "seuil_alerte");
    a.etat = lireTexte(o, "etat", QStringLiteral("ok"));
    a.autonomie_jours = dec(o.value(u"autonomie_jours"));
    a.type = lireEntierSouple(o, "type");
    a.forme = lireTexte(o, "forme");
    a.imprimable = lireDrapeau(o, "imprimable");
    a.laize_cm = dec(o.value(u"laize_cm"));
    a.metrage_m = dec(o.value(u"metrage_m"));
    a.largeur_cm = dec(o.value(u"largeur_cm"));
    a.hauteur_cm = dec(o.value(u"hauteur_cm"));
    a.epaisseur_mm = dec(o.value(u"epaisseur_mm"));
    a.reference = lireTexte(o, "reference");
    a.fournisseur = lireEntierSouple(o, "fournisseur");
    a.stock_m2 = dec(o.value(u"stock_m2"));
    a.cout_unitaire = dec(o.value(u"cout_unitaire"));
    a.valeur_stock = dec(o.value(u"valeur_stock"));
    a.consommation_30j = lireDecimal(o, "consommation_30j");
    // actif starts at true in the struct whereas imprimable starts at false, and each has its own
    // reader; the reader and the member default should be changed together.
    a.actif = lireDrapeauSaufFaux(o, "actif");
    a.machine = lireEntierSouple(o, "machine");
    a.machine_nom = lireTexteOuAucun(o, "machine_nom");
    return a;
}

std::optional<double> ArticleStock::bobines() const
{
    // The presence of metrage_m is tested before it is dereferenced, and a length of zero or less
    // is refused so that the division below always has a positive divisor.
    if (!rouleau() || !metrage_m || *metrage_m <= 0)
        return std::nullopt;
    return std::max(stock, 0.0) / *metrage_m;
}

FormatArticle FormatArticle::json(const QJsonObject &o)
{
    FormatArticle f;
    // Read as optional, unlike the ids of articles, types and suppliers, which go through lireId.
    f.id = lireEntierOuAucun(o, "id");
    f.laize_cm = dec(o.value(u"laize_cm"));
    f.metrage_m = dec(o.value(u"metrage_m"));
    f.largeur_cm = dec(o.value(u"largeur_cm"));
    f.hauteur_cm = dec(o.value(u"hauteur_cm"));
    f.epaisseur_mm = dec(o.value(u"epaisseur_mm"));
    f.seuil_alerte = lireDecimal(o, "seuil_alerte");
    lireTexte(o, "designation"); // non gardée, mais son genre compte
    return f;
}

TypeMatiere TypeMatiere::json(const QJsonObject &o)
{
    TypeMatiere t;
    t.id = lireId(o);
    t.nom = lireTexte(o, "nom");
    // The fallbacks given here repeat the member defaults in the header; keep both in step, or a
    // default-built TypeMatiere and one read from a sparse object would differ.
    t.forme = lireTexte(o, "forme", QStringLiteral("rouleau"));
    t.unite = lireTexte(o, "unite", QStringLiteral("u"));
    t.imprimable = lireDrapeau(o, "imprimable");
    t.formats = liste<FormatArticle>(o.value(u"formats"));
    t.machine = lireEntierSouple(o, "machine");
    t.machine_nom = lireTexteOuAucun(o, "machine_nom");
    return t;
}

Fournisseur Fournisseur::json(const QJsonObject &o)
{
    Fournisseur f;
    f.id = lireId(o);
    f.nom = lireTexte(o, "nom");
    f.contact = lireTexte(o, "contact");
    f.telephone = lireTexte(o, "telephone");
    f.email = lireTexte(o, "email");
    f.notes = lireTexte(o, "notes");
    return f;
}

// A line has no id of its own, so only its place in PieceFournisseur::lignes separates two
// identical lines.
LignePiece LignePiece::json(const QJsonObject &o)
{
    LignePiece l;
    l.libelle = lireTexte(o, "libelle");
    l.reference = lireTexte(o, "reference");
    // Kept optional, like the prices, so that a quantity that could not be read does not pass for
    // 0.
    l.quantite = dec(o.value(u"quantite"));
    l.unite = lireTexte(o, "unite", QStringLiteral("inconnue"));
    l.unite_lue = lireTexte(o, "unite_lue");
    l.metrage_rouleau_m = dec(o.value(u"metrage_rouleau_m"));
    l.prix_unitaire_ht = dec(o.value(u"prix_unitaire_ht"));
    l.montant_ht = dec(o.value(u"montant_ht"));
    l.a_stocker = lireDrapeauSaufFaux(o, "a_stocker");
    l.article = lireEntierSouple(o, "article");
    l.designation = lireTexte(o, "designation");
    l.unite_stock = lireTexte(o, "unite_stock");
    l.origine = lireTexte(o, "origine");
    l.nombre_rouleaux = lireEntierSouple(o, "nombre_rouleaux");
    // The quantity in stock units is taken from the object, not computed here from quantite,
    // nombre_rouleaux and metrage_rouleau_m.
    l.quantite_stock = dec(o.value(u"quantite_stock"));
    l.remarque = lireTexte(o, "remarque");
    return l;
}

PieceFournisseur PieceFournisseur::json(const QJsonObject &o)
{
    PieceFournisseur p;
    p.id = lireId(o);
    p.type = lireTexte(o, "type", QStringLiteral("facture"));
    p.type_libelle = lireTexte(o, "type_libelle");
    // The fallback is the very code aVerifier() compares with, so a piece that falls back to it
    // counts as still to be checked.
    p.etat = lireTexte(o, "etat", QStringLiteral("a_verifier"));
    lireTexte(o, "etat_libelle"); // non gardé, mais son genre compte
    p.fournisseur = lireEntierSouple(o, "fournisseur");
    // The matched supplier is optional, id and name alike, while fournisseur_lu is plain text; a
    // piece can therefore show a name as read without being tied to a known supplier.
    p.fournisseur_nom = lireTexteOuAucun(o, "fournisseur_nom");
    p.fournisseur_lu = lireTexte(o, "fournisseur_lu");
    p.numero = lireTexte(o, "numero");
    p.date_piece = lireDate(o.value(u"date_piece"));
    p.montant_ht = dec(o.value(u"montant_ht"));
    p.lignes = liste<LignePiece>(o.value(u"lignes"));
    p.remarque = lireTexte(o, "remarque");
    p.erreur_lecture = lireTexte(o, "erreur_lecture");
    p.doublon = lireTexteOuAucun(o, "doublon");
    p.nom_fichier = lireTexte(o, "nom_fichier");
    p.est_image = lireDrapeauSaufFaux(o, "est_image");
    p.url = lireTexte(o, "url");
    p.importe_par = Personne::ou(o.value(u"importe_par"));
    p.importe_le = lireDate(o.value(u"importe_le"));
    p.receptionne_par = Personne::ou(o.value(u"receptionne_par"));
    p.receptionne_le = lireDate(o.value(u"receptionne_le"));
    return p;
}

QString PieceFournisseur::titre() const
{
    // Without a number the label stands alone, so no "n°" is left dangling. With "Facture" and
    // "F-12" the title is "Facture n° F-12".
    if (numero.isEmpty())
        return type_libelle;
    return type_libelle + u" n° " + numero;
}

MouvementStock MouvementStock::json(const QJsonObject &o)
{
    MouvementStock m;
    // Since the struct keeps no id, two movements with the same fields compare equal even if they
    // are separate entries.
    lireId(o); // non gardé, mais obligatoire
    m.date = lireDate(o.value(u"date"));
    // article is not optional in the struct, so there would be no way to record its absence; hence
    // the required read.
    m.article = lireRequis<ArticleCourt>(o, "article");
    m.type = lireTexte(o, "type");
    m.type_libelle = lireTexte(o, "type_libelle");
    m.quantite = lireDecimal(o, "quantite");
    m.stock_apres = lireDecimal(o, "stock_apres");
    m.utilisateur = Personne::ou(o.value(u"utilisateur"));
    // The movement keeps an empty travail when the value is not an object; when it is one, its id
    // is read with lireId like that of a main object.
    if (const std::optional<QJsonObject> travail = siObjet(o.value(u"travail"))) {
        // The values follow the member order of ReferenceTravail: id, reference, titre. The last
        // two are both QString, so a swap would go unnoticed by the compiler.
        m.travail = ReferenceTravail{lireId(*travail), lireTexteForme(*travail, "reference"),
                                     lireTexteForme(*travail, "titre")};
    }
    m.fournisseur = lireTexteOuAucun(o, "fournisseur");
    m.document = lireTexte(o, "document");
    m.note = lireTexte(o, "note");
    m.cout_unitaire = dec(o.value(u"cout_unitaire"));
    m.piece = lireEntierSouple(o, "piece");
    return m;
}

Machine Machine::json(const QJsonObject &o)
{
    Machine m;
    m.id = lireId(o);
    // Chaque nom se rabat sur l'autre quand il manque ; un texte vide reste vide.
    const std::optional<QString> nom = lireTexteOuAucun(o, "nom");
    const std::optional<QString> nomCourt = lireTexteOuAucun(o, "nom_court");
    // Both names are read before either is assigned, so each can serve the other. With only
    // nom_court "L1" given, both become "L1"; with neither, both are empty. value_or looks at
    // presence, so an empty nom is not replaced by "L1".
    m.nom = nom.value_or(nomCourt.value_or(QString()));
    m.nom_court = nomCourt.value_or(nom.value_or(QString()));
    m.code = lireTexte(o, "code");
    m.laize_max_cm = dec(o.value(u"laize_max_cm"));
    m.statut = lireTexte(o, "statut", QStringLiteral("ok"));
    lireTexte(o, "statut_libelle"); // non gardé, mais son genre compte
    m.note_statut = lireTexte(o, "note_statut");
    m.file_attente = lireEntier(o, "file_attente");
    m.elements_en_file = lireEntier(o, "elements_en_file");
    m.m2_en_file = lireDecimal(o, "m2_en_file");
    m.m2_mois = lireDecimal(o, "m2_mois");
    // Costs and speed stay optional, so a machine whose cost is not known is not shown as costing
    // 0.
    m.cout_encre_m2 = dec(o.value(u"cout_encre_m2"));
    m.cout_machine_m2 = dec(o.value(u"cout_machine_m2"));
    m.vitesse_m2_h = dec(o.value(u"vitesse_m2_h"));
    // Optional, unlike the two queue counters above: a queue can hold work without a time being
    // given for it.
    m.minutes_en_file = lireEntierOuAucun(o, "minutes_en_file");
    return m;
}

} // namespace modeles
