// Le résumé du formulaire d'un travail et l'estimation de son prix de revient, tirés des
// brouillons après le calcul des poses : rien n'est envoyé, tout se refait à chaque
// reconstruction. Aussi le changement de type et les délais d'un client.

#include "ecrans/formulaire_travail_etat.h"

#include "outils/calculs.h"
#include "outils/format.h"

#include <cmath>

namespace formulaire {

namespace {

// Ajoute une quantité au besoin de l'article, dans l'ordre où les articles apparaissent.
void cumuler(QList<Besoin> &besoins, const modeles::ArticleStock &article, double quantite)
{
    // The id decides whether two needs merge. Needs of 2.5 and 1.5 for one id give a single entry
    // of 4, while two articles with the same designation stay apart.
    for (Besoin &b : besoins) {
        if (b.article.id == article.id) {
            b.quantite += quantite;
            return;
        }
    }
    besoins.append({article, quantite});
}

// Comparison is on the whole text, so two elements printed on the same machine without a cost
// produce one mention.
void noter(QStringList &manquants, const QString &texte)
{
    if (!manquants.contains(texte))
        manquants.append(texte);
}

} // namespace

std::optional<QString> texteDelais(const modeles::Client &client)
{
    const std::optional<qint64> nord = client.delai_grand_tunis_nord;
    const std::optional<qint64> sud = client.delai_centre_sud;
    // Presence is tested, not value: a delay of 0 is still written out.
    if (!nord && !sud)
        return std::nullopt;
    QStringList parts;
    if (nord)
        parts.append(QString::number(*nord) + QStringLiteral(" jours ouvrables (Grand Tunis, Nord)"));
    // The unit is written once, by whichever delay comes first. With 3 and 5 the text is « 3 jours
    // ouvrables (Grand Tunis, Nord), 5 (Centre, Sud) »; with 5 alone it is « 5 jours ouvrables
    // (Centre, Sud) ».
    if (sud)
        parts.append(QString::number(*sud) + (nord ? QString() : QStringLiteral(" jours ouvrables"))
                     + QStringLiteral(" (Centre, Sud)"));
    return parts.join(QStringLiteral(", "));
}

// The typed texts are read again at each call, so no stored surface can lag behind the fields.
double surfaceDe(const Brouillon &b)
{
    return Calculs::surface(Format::lire(b.largeur), Format::lire(b.hauteur), b.quantiteLue());
}

std::optional<modeles::MessageVocal> EcranFormulaireTravailEtat::_vocalExistant() const
{
    if (_vocalSupprime || !_o)
        return std::nullopt;
    return _o->instructions_pose_vocal;
}

std::optional<QString> EcranFormulaireTravailEtat::_changerType(const QString &code)
{
    const QString pdv = QStringLiteral("habillage_pdv");
    // True when both types are on the same side, both PDV or both not. The elements then stay
    // where they are, so the change is allowed even when they are frozen.
    if ((code == pdv) == (_type == pdv)) {
        _type = code;
        return std::nullopt;
    }
    // Tested before anything is changed, so a refusal leaves the type, elements and points as they
    // were.
    if (!_elementsModifiables())
        return QStringLiteral("Les éléments sont figés depuis l’envoi du brief : le travail ne peut plus passer en "
                              "habillage PDV ni en sortir.");
    _type = code;
    if (code == pdv) {
        if (_elements.isEmpty())
            return std::nullopt;
        // Les éléments gardent leur saisie et leur lien à l'élément enregistré.
        auto point = std::make_shared<BrouillonPdv>(std::nullopt, _elements);
        // The new point shares the same draft pointers; clearing the job's own list afterwards
        // leaves each draft in one place only.
        point->nom = QStringLiteral("Point de vente 1");
        _points.append(point);
        _elements.clear();
        return std::nullopt;
    }
    // Elements join the job's list point by point, in order: points holding 2 and 3 elements give
    // 5. The points' names, addresses and shops are dropped with them, so going back to PDV
    // gathers everything in one new point.
    for (const BrouillonPdvPtr &p : std::as_const(_points)) {
        _elements.append(p->elements);
        // Le point enregistré part à l'enregistrement ; ses éléments restent au travail.
        if (p->point)
            _pointsSupprimes.append(p->point->id);
    }
    _points.clear();
    return std::nullopt;
}

// Reads the needs that _calculer left in the drafts, so it must run after it. Surfaces are summed
// per machine first and rounded to minutes once: two elements of 0.5 m² at 20 m²/h take 3 min
// together, whereas rounding each 1.5 min would give 4.
Resume EcranFormulaireTravailEtat::_resumer(const References &references) const
{
    Resume r;
    QList<std::pair<modeles::Machine, double>> parMachine;
    for (const BrouillonPtr &b : _tousLesElements()) {
        const double surface = surfaceDe(*b);
        r.surface += surface;
        if (b->matiere && b->besoinMatiere)
            cumuler(r.rouleaux, *b->matiere, *b->besoinMatiere);
        if (b->plaque && b->besoinPlaques)
            cumuler(r.plaques, *b->plaque, *b->besoinPlaques);
        if (b->aDetailler())
            ++r.aDetailler;
        const std::optional<modeles::Machine> machine = references.machine(b->machine);
        // Without a known machine the surface still counts in the total. Without a surface the
        // machine is not listed, so its speed is not asked for.
        if (!machine || surface <= 0)
            continue;
        auto trouvee = std::find_if(parMachine.begin(), parMachine.end(),
                                    [&](const auto &entree) { return entree.first.id == machine->id; });
        if (trouvee == parMachine.end())
            parMachine.append({*machine, surface});
        else
            trouvee->second += surface;
    }
    for (const auto &[machine, surface] : parMachine) {
        TempsMachine t{machine, std::nullopt};
        // A missing or zero speed would make the division meaningless. The machine is then kept
        // without minutes and its name goes to the speeds to set.
        if (machine.vitesse_m2_h && *machine.vitesse_m2_h > 0) {
            // L'epsilon garde un résultat exact à sa minute : 10 m² à 20 m²/h font 30 min.
            t.minutes = qint64(std::ceil(surface * 60 / *machine.vitesse_m2_h - 1e-9));
            r.minutes += *t.minutes;
        } else {
            r.vitessesARegler.append(machine.nom_court);
        }
        r.temps.append(t);
    }
    return r;
}

// Adds up every cost that is known. Most gaps are noted in manquants and count as nothing, so the
// total may be partial. rienAChiffrer turns false as soon as an element has something to price,
// even if that price is missing.
Estimation EcranFormulaireTravailEtat::_estimer(const References &references) const
{
    Estimation e;
    double total = 0;
    double surfaceEntiere = 0;
    double surfaceMaison = 0;
    for (const BrouillonPtr &b : _tousLesElements()) {
        const double surface = surfaceDe(*b);
        if (b->sousTraitance()) {
            if (const std::optional<double> cout = Format::lire(b->coutSousTraitance))
                total += *cout;
            else
                noter(e.manquants, QStringLiteral("coût de sous-traitance de « ") + b->designation.trimmed()
                                       + QStringLiteral(" »"));
            e.rienAChiffrer = false;
        }
        // Pointers avoid copying the articles, and the order, material then plate, is also the
        // order in which missing costs are listed.
        const std::pair<const std::optional<modeles::ArticleStock> *, const std::optional<double> *> besoins[] = {
            {&b->matiere, &b->besoinMatiere}, {&b->plaque, &b->besoinPlaques}};
        for (const auto &[article, quantite] : besoins) {
            if (!*article || !*quantite)
                continue;
            if ((*article)->cout_unitaire)
                total += **quantite * *(*article)->cout_unitaire;
            else
                noter(e.manquants, (*article)->designation);
            e.rienAChiffrer = false;
        }
        const std::optional<modeles::Machine> machine = references.machine(b->machine);
        if (machine && surface > 0) {
            // One missing half is enough for the mention, yet the known half still counts: 10 m²
            // with ink at 0.8 and no machine cost adds 8.
            if (!machine->cout_encre_m2 || !machine->cout_machine_m2)
                noter(e.manquants, QStringLiteral("coût au m² de ") + machine->nom_court);
            total += surface * (machine->cout_encre_m2.value_or(0) + machine->cout_machine_m2.value_or(0));
            e.rienAChiffrer = false;
        }
        // With 10 m² wholly subcontracted and 5 m² where only a finishing is, the entire surface
        // is 15 and the in-house one 5. Labour needs both.
        surfaceEntiere += surface;
        // Un élément dont seules des finitions sont sous-traitées s'imprime ici.
        if (!b->sousTraitee)
            surfaceMaison += surface;
    }
    if (references.couts && surfaceEntiere > 0) {
        const modeles::EstimationMainOeuvre mainOeuvre =
            references.couts->mainOeuvrePrevue(_pose, surfaceEntiere, surfaceMaison);
        if (!mainOeuvre.complet)
            noter(e.manquants, references.couts->temps_standard_m2.estVide() ? QStringLiteral("temps standards au m²")
                                                                             : QStringLiteral("coût horaire d’un rôle"));
        total += mainOeuvre.montant;
    }
    e.prixDeRevient = total;
    // Costs already recorded on an existing job come on top of the estimate, but do not change
    // rienAChiffrer.
    if (_o && _o->couts)
        e.prixDeRevient += _o->couts->frais.total;
    if (references.couts)
        e.coefficient = references.couts->coefficient(_type);
    // L'epsilon garde un produit rond à son dinar : 100 × 1,1 vaut 110,00000000000001 en double.
    if (e.coefficient && e.prixDeRevient > 0)
        e.prixConseille = std::ceil(e.prixDeRevient * *e.coefficient - 1e-9);
    return e;
}

} // namespace formulaire
