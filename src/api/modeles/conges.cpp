/*
 * Decodes leave requests, yearly balances, period counts and the monthly planning from JSON, and
 * answers whether a leave covers a moment or a day. Conge::json is the central reader: balances
 * and the planning reuse it for their own lists, and it reads itself for absent colleagues.
 * Several fields are read without being kept, so that the checks of their readers still apply.
 * couvre() works by half-day and touche() by whole day, both on the stored start and end.
 */
#include "api/modeles/conges.h"

#include <QJsonArray>
#include <QJsonValue>

#include <algorithm>
#include <tuple>
#include <utility>

namespace modeles {

namespace {

// Solde par année : chaque entrée est gardée, même sans valeur lisible
// (le droit de cette année-là n'est pas encore réglé).
QMap<QString, std::optional<double>> soldesParAnnee(const QJsonValue &valeur)
{
    QMap<QString, std::optional<double>> soldes;
    // Anything other than an object gives an empty map rather than a failure.
    if (!valeur.isObject())
        return soldes;
    const QJsonObject objet = valeur.toObject();
    for (auto it = objet.begin(); it != objet.end(); ++it)
        soldes.insert(it.key(), dec(it.value()));
    return soldes;
}

// Une demi-journée : le jour, puis 0 pour le matin et 1 pour l'après-midi.
using DemiJournee = std::pair<QDate, int>;

} // namespace

ModificationConge ModificationConge::json(const QJsonObject &o)
{
    ModificationConge m;
    m.le = lireDate(o.value(u"le"));
    m.par = lireTexte(o, "par");
    m.avant = lireTexte(o, "avant");
    lireTexte(o, "apres"); // non gardé, mais son genre compte
    return m;
}

TravailConcerne TravailConcerne::json(const QJsonObject &o)
{
    TravailConcerne t;
    t.id = lireId(o);
    t.reference = lireTexte(o, "reference");
    t.titre = lireTexte(o, "titre");
    t.quoi = lireTexte(o, "quoi");
    t.quand = lireTexte(o, "quand");
    t.role = lireTexte(o, "role");
    lireTexte(o, "client"); // non gardé, mais son genre compte
    return t;
}

Conge Conge::json(const QJsonObject &o)
{
    Conge c;
    c.id = lireId(o);
    c.personne = Personne::ou(o.value(u"personne"));
    c.type = lireTexteOuAucun(o, "type");
    c.type_libelle = lireTexteOuAucun(o, "type_libelle");
    c.debut = lireDate(o.value(u"debut"));
    c.fin = lireDate(o.value(u"fin"));
    c.debut_apres_midi = lireDrapeau(o, "debut_apres_midi");
    c.fin_midi = lireDrapeau(o, "fin_midi");
    c.periode = lireTexte(o, "periode");
    c.jours = lireDecimal(o, "jours");
    c.motif = lireTexte(o, "motif");
    c.statut = lireTexte(o, "statut");
    c.statut_libelle = lireTexte(o, "statut_libelle");
    c.decide_par = Personne::ou(o.value(u"decide_par"));
    c.reponse = lireTexte(o, "reponse");
    c.annule_par = Personne::ou(o.value(u"annule_par"));
    c.motif_annulation = lireTexte(o, "motif_annulation");
    c.peut_annuler = lireDrapeau(o, "peut_annuler");
    c.peut_modifier = lireDrapeau(o, "peut_modifier");
    c.modifications = liste<ModificationConge>(o.value(u"modifications"));
    c.travaux_concernes = liste<TravailConcerne>(o.value(u"travaux_concernes"));
    c.solde_apres = soldesParAnnee(o.value(u"solde_apres"));
    // Recursive: each colleague's leave goes through this same method, as deep as the document
    // nests them.
    c.collegues_absents = liste<Conge>(o.value(u"collegues_absents"));
    // Personnes non gardées : une personne mal formée fait tout de même échouer la lecture.
    Personne::ou(o.value(u"demande_par"));
    Personne::ou(o.value(u"modifie_par"));
    return c;
}

bool Conge::couvre(const QDateTime &moment) const
{
    // A leave missing either end covers nothing; the dereferences below rely on this test.
    if (!debut || !fin)
        return false;
    // Both the date and the hour must come from the same local time, or a moment near midnight
    // could be paired with the wrong day.
    const QDateTime local = moment.toLocalTime();
    // Midi, de 12:00 à 12:59, est encore le matin.
    const DemiJournee instant{local.date(), local.time().hour() >= 13 ? 1 : 0};
    // Pairs compare by date first, then by half-day. From the 3rd with debut_apres_midi to the 5th
    // with fin_midi, the limits are (3rd, 1) and (5th, 0): the 3rd at 12:30 is outside, the 3rd at
    // 13:00 and the 5th at 12:59 are inside, the 5th at 13:00 is outside.
    const DemiJournee premiere{debut->date(), debut_apres_midi ? 1 : 0};
    const DemiJournee derniere{fin->date(), fin_midi ? 0 : 1};
    return premiere <= instant && instant <= derniere;
}

bool Conge::touche(const QDate &jour) const
{
    if (!debut || !fin)
        return false;
    // Both ends are included. A leave starting on the 3rd in the afternoon touches the 3rd,
    // although couvre() is false that morning.
    return debut->date() <= jour && jour <= fin->date();
}

bool Conge::operator==(const Conge &autre) const
{
    const auto membres = [](const Conge &c) {
        // A field added to Conge must be added here too, otherwise two leaves that differ only by
        // it compare equal. std::tie holds references, so no list is copied.
        return std::tie(c.id, c.personne, c.type, c.type_libelle, c.debut, c.fin, c.debut_apres_midi, c.fin_midi,
                        c.periode, c.jours, c.motif, c.statut, c.statut_libelle, c.decide_par, c.reponse,
                        c.annule_par, c.motif_annulation, c.peut_annuler, c.peut_modifier, c.modifications,
                        c.travaux_concernes, c.solde_apres);
    };
    // Colleagues are compared last, and only if all the rest matches. Passing both end iterators
    // makes std::equal reject lists of different lengths; each pair then comes back through this
    // operator.
    return membres(*this) == membres(autre)
        && std::equal(collegues_absents.cbegin(), collegues_absents.cend(), autre.collegues_absents.cbegin(),
                      autre.collegues_absents.cend());
}

DecompteConge DecompteConge::json(const QJsonObject &o)
{
    DecompteConge d;
    d.texte = lireTexte(o, "texte");
    d.erreur = lireTexte(o, "erreur");
    return d;
}

CorrectionConges CorrectionConges::json(const QJsonObject &o)
{
    CorrectionConges c;
    lireId(o); // non gardé, mais obligatoire
    lireEntier(o, "annee"); // non gardé, mais son genre compte
    c.jours = lireDecimal(o, "jours");
    c.motif = lireTexte(o, "motif");
    c.par = Personne::ou(o.value(u"par"));
    c.le = lireDate(o.value(u"le"));
    return c;
}

SoldeConges SoldeConges::json(const QJsonObject &o)
{
    SoldeConges s;
    s.personne = Personne::ou(o.value(u"personne"));
    s.annee = lireEntier(o, "annee");
    // Kept optional so that an entitlement not yet set stays distinct from an entitlement of 0.
    s.droit = dec(o.value(u"droit"));
    s.corrections = lireDecimal(o, "corrections");
    s.approuves = lireDecimal(o, "approuves");
    s.en_attente = lireDecimal(o, "en_attente");
    s.restant = lireDecimal(o, "restant");
    s.droit_regle_en = lireEntierOuAucun(o, "droit_regle_en");
    s.corrections_detail = liste<CorrectionConges>(o.value(u"corrections_detail"));
    s.conges = liste<Conge>(o.value(u"conges"));
    return s;
}

PlanningConges PlanningConges::json(const QJsonObject &o)
{
    PlanningConges p;
    // Un jour sans date lisible est écarté ; les autres gardent leur ordre.
    for (const QJsonValue &element : o.value(u"jours").toArray()) {
        // toArray() and toObject() give empty results for a value of another type, so a list that
        // is not an array yields no days, and an element that is not an object has no date to
        // read.
        const QJsonObject jour = element.toObject();
        // The braces fill JourPlanning by position: date, ferie, travaille must stay in the order
        // of the declaration.
        if (const std::optional<QDateTime> date = lireDate(jour.value(u"date")))
            p.jours.append({*date, lireTexteForme(jour, "ferie"), lireDrapeau(jour, "travaille")});
    }
    // The person's fields and role_nom sit side by side in the same JSON object, which is
    // therefore read twice.
    p.personnes = liste<PersonnePlanning>(o.value(u"personnes"), [](const QJsonObject &personne) {
        return PersonnePlanning{Personne::json(personne), lireTexteForme(personne, "role_nom")};
    });
    p.conges = liste<Conge>(o.value(u"conges"));
    return p;
}

} // namespace modeles
