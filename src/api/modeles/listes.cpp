/*
 * Builds the list, dashboard and margin report records from JSON objects, one factory per record.
 * Each factory calls a reader per member, and the larger records build their lists by calling the
 * factories of the smaller ones, TravailCarte above all. An ErreurDecodage thrown by a strict
 * reader is caught nowhere here, so one bad card fails the whole column, dashboard or task list
 * holding it. Dates and amounts are read tolerantly and are simply left empty or at zero when
 * unreadable.
 */
#include "api/modeles/listes.h"

#include <QJsonValue>

namespace modeles {

TravailCarte TravailCarte::json(const QJsonObject &o)
{
    TravailCarte t;
    // The one member a card cannot do without: texts, counts and flags fall back to defaults, the
    // rest to nothing.
    t.id = lireId(o);
    t.reference = lireTexte(o, "reference");
    t.titre = lireTexte(o, "titre");
    // Read by its text form, so a number is accepted here, while the strict titre above would
    // throw on one.
    t.client = lireTexteForme(o, "client");
    t.priorite = lireEntier(o, "priorite");
    t.statut = lireTexte(o, "statut");
    t.statut_libelle = lireTexte(o, "statut_libelle");
    t.numero_etape = lireEntierOuAucun(o, "numero_etape");
    t.date_livraison = lireDate(o.value(u"date_livraison"));
    t.en_retard = lireDrapeau(o, "en_retard");
    t.pose_requise = lireDrapeau(o, "pose_requise");
    t.date_pose = lireDate(o.value(u"date_pose"));
    t.machines = chaines(o.value(u"machines"));
    t.responsable = Personne::ou(o.value(u"responsable"));
    // A null or non-object action leaves the card without one; an empty object still gives an
    // action, with empty code and label.
    if (const std::optional<QJsonObject> action = siObjet(o.value(u"action")))
        t.action = ActionCarte{lireTexteForme(*action, "code"), lireTexteForme(*action, "libelle")};
    // A text such as "1250.50" is accepted and gives 1250.5. No amount stays distinct from an
    // amount of 0.
    t.devis_montant_ht = dec(o.value(u"devis_montant_ht"));
    t.pause = lirePause(o.value(u"pause"));
    return t;
}

ColonneProduction ColonneProduction::json(const QJsonObject &o)
{
    ColonneProduction c;
    c.nom = lireTexte(o, "nom");
    c.role = lireTexte(o, "role");
    // Elements that are not objects are skipped, but an object without a valid id throws.
    c.travaux = liste<TravailCarte>(o.value(u"travaux"));
    return c;
}

TravailAFacturer TravailAFacturer::json(const QJsonObject &o)
{
    TravailAFacturer t;
    t.id = lireId(o);
    t.reference = lireTexte(o, "reference");
    t.titre = lireTexte(o, "titre");
    // Strict, unlike the client of TravailCarte: a number here fails the record.
    t.client = lireTexte(o, "client");
    t.statut = lireTexte(o, "statut");
    t.statut_libelle = lireTexte(o, "statut_libelle");
    t.date = lireDate(o.value(u"date"));
    t.livre = lireDrapeau(o, "livre");
    t.devis_numero = lireTexte(o, "devis_numero");
    t.devis_montant_ht = dec(o.value(u"devis_montant_ht"));
    t.facture_numero = lireTexte(o, "facture_numero");
    t.facture_montant_ht = dec(o.value(u"facture_montant_ht"));
    t.exporte_facturation_le = lireDate(o.value(u"exporte_facturation_le"));
    t.exporte_facturation_par = Personne::ou(o.value(u"exporte_facturation_par"));
    return t;
}

TableauDeBord TableauDeBord::json(const QJsonObject &o)
{
    TableauDeBord t;
    // When the block is absent or null, all the counts read from it are 0; any other value that is
    // not an object throws.
    const QJsonObject indicateurs = lireObjetOuVide(o, "indicateurs");
    t.en_cours = lireEntier(indicateurs, "en_cours");
    t.en_retard = lireEntier(indicateurs, "en_retard");
    t.a_approuver = lireEntier(indicateurs, "a_approuver");
    t.a_facturer = lireEntier(indicateurs, "a_facturer");
    t.devis_en_attente = lireEntier(indicateurs, "devis_en_attente");
    t.lancements_a_approuver = lireEntier(indicateurs, "lancements_a_approuver");
    t.briefs_a_approuver = lireEntier(indicateurs, "briefs_a_approuver");
    t.etapes = liste<EtapeTableau>(o.value(u"etapes"), [](const QJsonObject &etape) {
        // Values follow the declaration order of EtapeTableau: nom, nombre, numero. The last two
        // share a type, so swapping them would still compile. A missing nombre counts as 0, but a
        // missing numero throws.
        return EtapeTableau{lireTexteForme(etape, "nom"), lireEntier(etape, "nombre"),
                            lireEntierRequis(etape, "numero")};
    });
    t.prioritaires = liste<TravailCarte>(o.value(u"prioritaires"));
    t.alertes_stock = liste<ArticleStock>(o.value(u"alertes_stock"));
    t.machines = liste<Machine>(o.value(u"machines"));
    // Les montants ne sont donnés qu'aux utilisateurs qui ont le droit de les voir.
    if (const std::optional<QJsonObject> montants = siObjet(o.value(u"montants"))) {
        // Set by the presence of the object, even if the amount inside is unreadable. This keeps
        // "amounts not given" apart from "amount unknown".
        t.montants = true;
        t.a_facturer_ht = dec(montants->value(u"a_facturer_ht"));
    }
    t.absents = liste<Conge>(o.value(u"absents"));
    // Read from the root object, not from indicateurs. It is a count here, whereas Taches reads a
    // list under the same key.
    t.conges_a_approuver = lireEntier(o, "conges_a_approuver");
    return t;
}

Taches Taches::json(const QJsonObject &o)
{
    // Three of the four lists share a type, so their order must match the declaration in Taches;
    // the compiler would not notice a swap.
    return Taches{liste<TravailCarte>(o.value(u"a_faire")), liste<TravailCarte>(o.value(u"en_cours")),
                  liste<TravailCarte>(o.value(u"fait")), liste<Conge>(o.value(u"conges_a_approuver"))};
}

GroupeMarge GroupeMarge::json(const QJsonObject &o)
{
    GroupeMarge g;
    g.libelle = lireTexte(o, "libelle");
    g.nombre = lireEntier(o, "nombre");
    g.chiffre_affaires = lireDecimal(o, "chiffre_affaires");
    g.prix_revient = lireDecimal(o, "prix_revient");
    g.marge = lireDecimal(o, "marge");
    // Kept optional, unlike the amounts above which fall back to 0, so an absent rate is not taken
    // for a rate of 0 %.
    g.taux = dec(o.value(u"taux"));
    g.incomplets = lireEntier(o, "incomplets");
    return g;
}

TravailMarge TravailMarge::json(const QJsonObject &o)
{
    TravailMarge t;
    t.id = lireId(o);
    t.reference = lireTexte(o, "reference");
    t.titre = lireTexte(o, "titre");
    t.client = lireTexte(o, "client");
    t.type_libelle = lireTexte(o, "type_libelle");
    t.facture_date = lireDate(o.value(u"facture_date"));
    // Optional here, while GroupeMarge reads the same key as 0 when it is missing.
    t.chiffre_affaires = dec(o.value(u"chiffre_affaires"));
    t.prix_revient = lireDecimal(o, "prix_revient");
    t.marge = lireDecimal(o, "marge");
    t.taux = dec(o.value(u"taux"));
    // Only an explicit false marks the cost as incomplete; an absent member leaves it complete.
    t.complet = lireDrapeauSaufFaux(o, "complet");
    return t;
}

RapportMarges RapportMarges::json(const QJsonObject &o)
{
    RapportMarges r;
    // The only mandatory part of the report: without this object the reading throws, while a
    // missing list is just empty. An empty object is enough and gives totals at zero.
    r.totaux = lireRequis<GroupeMarge>(o, "totaux");
    r.par_mois = liste<GroupeMarge>(o.value(u"par_mois"));
    r.par_client = liste<GroupeMarge>(o.value(u"par_client"));
    r.par_type = liste<GroupeMarge>(o.value(u"par_type"));
    r.travaux = liste<TravailMarge>(o.value(u"travaux"));
    return r;
}

} // namespace modeles
