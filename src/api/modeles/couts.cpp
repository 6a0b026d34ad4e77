/*
 * Decodes the costs of a job and the reference rates, and computes an expected labour cost from
 * those rates. CoutsTravail::json gathers the cost items, totals, suggested price and margin,
 * handing each block to a small reader; cost items all end in BilanCout::json, which accepts any
 * JSON value. ReferencesCouts keeps tables by job type or by step, which coefficient() and
 * mainOeuvrePrevue() then look up. Amounts that may be unknown stay optional, or come with a
 * completeness flag, so that a missing cost is not taken for zero.
 */
#include "api/modeles/couts.h"

namespace modeles {

// Initialisé à la compilation : sûr même depuis un autre initialiseur statique.
constinit const BilanCout BilanCout::vide{};

namespace {

// Un côté qui n'est pas un objet reste le poste vide, sans faire échouer la lecture.
CoutsEstimeReel lirePaire(const QJsonValue &valeur)
{
    // With an empty object, both lookups below give an undefined value, which BilanCout::json
    // turns into the empty item.
    const QJsonObject paire = siObjet(valeur).value_or(QJsonObject());
    return {BilanCout::json(paire.value(QLatin1String("estime"))), BilanCout::json(paire.value(QLatin1String("reel")))};
}

TotauxCouts lireTotaux(const QJsonObject &total)
{
    const QJsonObject estime = lireObjetOuVide(total, "estime");
    const QJsonObject reel = lireObjetOuVide(total, "reel");
    TotauxCouts t;
    t.estime = lireDecimal(estime, "montant");
    t.estimeComplet = lireDrapeauSaufFaux(estime, "complet");
    t.reel = lireDecimal(reel, "montant");
    t.reelComplet = lireDrapeauSaufFaux(reel, "complet");
    t.retenu = lireTexteForme(total, "retenu", QStringLiteral("estime"));
    return t;
}

PrixConseille lirePrixConseille(const QJsonObject &o)
{
    PrixConseille p;
    // The fallback is 1, which leaves a cost unchanged when multiplied, where 0 would cancel it.
    p.coefficient = lireDecimal(o, "coefficient", 1);
    p.complet = lireDrapeauSaufFaux(o, "complet");
    p.montant = lireDecimal(o, "montant");
    p.revient = lireDecimal(o, "revient");
    p.tauxMarge = lireDecimal(o, "taux_marge");
    return p;
}

MargeCouts lireMarge(const QJsonObject &o)
{
    MargeCouts m;
    // Le serveur les envoie toujours ; absents, ils restent vides et l'écran retombe
    // sur le devis et l'estimation.
    m.base = lireTexteForme(o, "base");
    m.complet = lireDrapeauSaufFaux(o, "complet");
    m.cout = lireTexteForme(o, "cout");
    m.montant = lireDecimal(o, "montant");
    m.prixHt = lireDecimal(o, "prix_ht");
    m.taux = lireDecimal(o, "taux");
    return m;
}

} // namespace

LigneCout LigneCout::json(const QJsonObject &o)
{
    LigneCout l;
    l.libelle = lireTexte(o, "libelle");
    l.detail = lireTexte(o, "detail");
    l.quantite = lireDecimal(o, "quantite");
    l.unite = lireTexte(o, "unite");
    l.cout_unitaire = dec(o.value(QLatin1String("cout_unitaire")));
    l.montant = dec(o.value(QLatin1String("montant")));
    return l;
}

// Takes a QJsonValue rather than an object so that callers can pass a lookup directly, even for an
// absent key. The empty item is constinit: a member added to BilanCout must allow constant
// initialisation, or the definition above no longer compiles.
BilanCout BilanCout::json(const QJsonValue &valeur)
{
    if (!valeur.isObject())
        return vide;
    const QJsonObject o = valeur.toObject();
    BilanCout b;
    b.lignes = liste<LigneCout>(o.value(QLatin1String("lignes")));
    b.total = lireDecimal(o, "total");
    b.complet = lireDrapeauSaufFaux(o, "complet");
    b.sans_cout = chaines(o.value(QLatin1String("sans_cout")));
    return b;
}

TempsPasse TempsPasse::json(const QJsonObject &o)
{
    TempsPasse t;
    t.id = lireId(o);
    t.etape = lireTexte(o, "etape", QStringLiteral("autre"));
    t.etape_libelle = lireTexte(o, "etape_libelle");
    t.personne_detail = Personne::ou(o.value(QLatin1String("personne_detail")));
    // Of the nested role only the name is kept; without a role, role_nom stays at its default.
    if (const std::optional<QJsonObject> role = lireObjetOuAucun(o, "role"))
        t.role_nom = lireTexteOuAucun(*role, "nom");
    t.minutes = lireEntier(o, "minutes");
    // True only for the exact string "mesure": an absent key, null or a value of another type
    // gives false without failing the read.
    t.source_mesure = o.value(QLatin1String("source")) == QJsonValue(QStringLiteral("mesure"));
    t.note = lireTexte(o, "note");
    return t;
}

FraisDivers FraisDivers::json(const QJsonObject &o)
{
    FraisDivers f;
    f.id = lireId(o);
    f.libelle = lireTexte(o, "libelle");
    f.montant_ht = lireDecimal(o, "montant_ht");
    return f;
}

CoutsTravail CoutsTravail::json(const QJsonObject &o)
{
    CoutsTravail c;
    c.matieres = lirePaire(o.value(QLatin1String("matieres")));
    c.impression = lirePaire(o.value(QLatin1String("impression")));
    // Labour arrives under two separate keys, unlike materials and printing, which hold their
    // estimated and actual sides in one object.
    c.main_oeuvre = BilanCout::json(o.value(QLatin1String("main_oeuvre")));
    c.main_oeuvre_prevue = BilanCout::json(o.value(QLatin1String("main_oeuvre_prevue")));
    // A value that is not an object leaves prix_conseille as it was initialised; the margin below
    // follows the same rule.
    if (const std::optional<QJsonObject> prix = siObjet(o.value(QLatin1String("prix_conseille"))))
        c.prix_conseille = lirePrixConseille(*prix);
    c.sous_traitance = BilanCout::json(o.value(QLatin1String("sous_traitance")));
    c.frais = BilanCout::json(o.value(QLatin1String("frais")));
    c.total = lireTotaux(lireObjetOuVide(o, "total"));
    c.temps = liste<TempsPasse>(o.value(QLatin1String("temps")));
    c.frais_divers = liste<FraisDivers>(o.value(QLatin1String("frais_divers")));
    if (const std::optional<QJsonObject> objetMarge = siObjet(o.value(QLatin1String("marge"))))
        c.marge = lireMarge(*objetMarge);
    return c;
}

ReferencesCouts ReferencesCouts::json(const QJsonObject &o)
{
    ReferencesCouts r;
    r.coefficient_vente = dec(o.value(QLatin1String("coefficient_vente")));
    r.coefficients_vente = nombres(o.value(QLatin1String("coefficients_vente")));
    r.temps_standard_m2 = nombres(o.value(QLatin1String("temps_standard_m2")));
    r.taux_horaires = nombres(o.value(QLatin1String("taux_horaires")));
    return r;
}

std::optional<double> ReferencesCouts::coefficient(const QString &type) const
{
    // The type's own coefficient wins over the general one: with 3 for the type and 2.5 in
    // general, the result is 3. Presence decides, not the value, so an own coefficient of 0 is
    // returned as is. With neither, the result is empty.
    if (const std::optional<double> propre = coefficients_vente.valeur(type))
        return propre;
    return coefficient_vente;
}

EstimationMainOeuvre ReferencesCouts::mainOeuvrePrevue(bool poseRequise, double surfaceTotale,
                                                       double surfaceImprimee) const
{
    // Sans temps standards, rien n'est connu.
    EstimationMainOeuvre estimation{0, !temps_standard_m2.estVide()};
    for (const auto &[etape, minutesParM2] : temps_standard_m2) {
        // A step with no standard time adds nothing, and is skipped before the rate lookup so that
        // its missing rate does not make the estimate incomplete.
        if (minutesParM2 <= 0)
            continue;
        // La pose ne compte que si le travail en comporte une, et n'est alors jamais un manque.
        if (etape == u"pose" && !poseRequise)
            continue;
        const std::optional<double> tauxHoraire = taux_horaires.valeur(etape);
        if (!tauxHoraire) {
            // The loop goes on after a missing rate, so montant is then the sum of the steps that
            // could be priced, and complet stays false to the end.
            estimation.complet = false;
            continue;
        }
        const double surface = etape == u"impression" ? surfaceImprimee : surfaceTotale;
        // Minutes per square metre become hours, then money: 10 m² at 6 minutes with a rate of 40
        // gives 10 * 6 / 60 * 40 = 40. The operands are doubles, so dividing by 60 keeps the
        // fraction of an hour.
        estimation.montant += surface * minutesParM2 / 60 * *tauxHoraire;
    }
    return estimation;
}

} // namespace modeles
