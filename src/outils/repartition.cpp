/*
 * Chooses a roll, a plate and a machine for each element, and computes how much of each article is
 * consumed. repartir indexes the articles by type, groups the elements, then lets _affecter take
 * the best candidate of each group through _meilleur, which measures consumption with poser. Each
 * choice is deducted from a local stock table, so the order of the groups matters. besoins does
 * the opposite work, from articles already chosen to the share of each element; ajout uses it to
 * find what is already held, then calls repartir for a single new element. Nothing is kept from
 * one call to the next.
 */
#include "outils/repartition.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <tuple>
#include <utility>

using modeles::ArticleStock;
using modeles::Machine;

namespace {

// Sur une matière imprimable, les lés d'une pièce trop large se recouvrent de 2 cm.
constexpr double recouvrementLes = 2.0;

// Indices dans la liste d'articles reçue.
using Indices = std::vector<std::size_t>;
// Un groupe d'éléments posés ensemble sur un même article (indices des éléments).
using Groupe = std::vector<std::size_t>;

// All zeros when nothing is consumed or the article gives no layout. The quantity is in the unit
// of the stock it is compared with and deducted from; square metres serve to compare articles of
// different sizes.
struct Consommation {
    double metresCarres = 0.0;
    double quantite = 0.0; // mètres ou plaques, au centième
    int decoupes = 0;
};

Calculs::Item item(std::optional<double> largeur, std::optional<double> hauteur,
                   std::optional<long long> quantite)
{
    // A missing measure becomes 0 rather than removing the element, so that items keep the same
    // indices as the elements.
    return {largeur.value_or(0.0), hauteur.value_or(0.0), quantite.value_or(0)};
}

Calculs::Item item(const Repartition::Element &element)
{
    return item(element.largeur, element.hauteur, element.quantite);
}

Consommation _consommation(const std::vector<Calculs::Item> &items, const ArticleStock &article)
{
    const std::optional<Pose> pose = Repartition::poser(article, items);
    if (!pose || pose->quantiteConsommee == 0.0)
        return {};
    // Rounded to the hundredth, halves upwards: 3.456 m gives 3.46. On a roll 160 cm wide one
    // metre is 1.6 m², so 5.536 m² are counted; a plate of 200 × 300 cm counts 6 m².
    const double q = std::floor(pose->quantiteConsommee * 100.0 + 0.5) / 100.0;
    const double laize = article.laize_cm.value_or(0.0);
    const double parUnite = laize > 0.0
        ? laize / 100.0
        : article.largeur_cm.value_or(0.0) * article.hauteur_cm.value_or(0.0) / 10000.0;
    return {parUnite * q, q, pose->decoupes};
}

struct Choix {
    std::size_t article;
    Consommation consommation;
};

// Le candidat qui consomme le moins, un stock qui ne couvre pas le besoin passant en dernier.
std::optional<Choix> _meilleur(const Indices &candidats, const std::vector<Calculs::Item> &groupe,
                               const QList<ArticleStock> &articles,
                               const QHash<qint64, double> &disponible)
{
    using Cle = std::tuple<int, double, int, double, double, qint64>;
    // The smallest key wins, its fields compared in order: stock too short, area, cuts, size of
    // the article, largest stock (hence the minus sign), then smallest id.
    const auto cle = [&](const ArticleStock &article, const Consommation &c) {
        const double stock = disponible.value(article.id);
        // Compared in whole hundredths, so a tiny rounding gap does not make a stock short: 4.996
        // available for 5.00 needed gives 500 against 500, which is enough.
        const int court = std::round(stock * 100.0) < std::round(c.quantite * 100.0) ? 1 : 0;
        // A width in cm for a roll, an area in cm² for a plate. The two are not mixed, since
        // candidates come from the roll index or from the plate index.
        const double encombrement = article.laize_cm
            ? *article.laize_cm
            : article.largeur_cm.value_or(0.0) * article.hauteur_cm.value_or(0.0);
        return Cle{court, std::round(c.metresCarres * 10000.0), c.decoupes, encombrement, -stock,
                   article.id};
    };

    // Stays empty only when there is no candidate: an article whose stock is too short is still
    // chosen if nothing better exists.
    std::optional<Choix> meilleur;
    std::optional<Cle> cleMeilleure;
    for (const std::size_t a : candidats) {
        const Consommation consommation = _consommation(groupe, articles[a]);
        const Cle c = cle(articles[a], consommation);
        // À égalité complète, le premier candidat reste.
        if (!cleMeilleure || c < *cleMeilleure) {
            meilleur = Choix{a, consommation};
            cleMeilleure = c;
        }
    }
    return meilleur;
}

// Affecte à chaque groupe son meilleur article, en déduisant sa consommation du stock disponible.
template <typename Candidats>
void _affecter(const std::vector<Groupe> &groupes, const Candidats &candidatsDe,
               const std::vector<Calculs::Item> &items, std::vector<std::optional<std::size_t>> &colonne,
               const QList<ArticleStock> &articles, QHash<qint64, double> &disponible)
{
    // Groups are served in order, each one seeing the stock left by those before it. Changing the
    // order can change the articles chosen.
    for (const Groupe &groupe : groupes) {
        const Indices candidats = candidatsDe(groupe);
        if (candidats.empty() && groupe.size() > 1) {
            // Aucun article commun : chaque élément est jugé seul, avec sa propre limite.
            std::vector<Groupe> seuls;
            for (const std::size_t e : groupe)
                seuls.push_back({e});
            // The recursion goes one level deep, because groups of one element no longer enter
            // this branch.
            _affecter(seuls, candidatsDe, items, colonne, articles, disponible);
            continue;
        }
        std::vector<Calculs::Item> poses;
        for (const std::size_t e : groupe)
            poses.push_back(items[e]);
        // The whole group is laid out together to measure its consumption, then deducted once. The
        // remaining stock may go below zero; later groups then see the article as too short.
        const std::optional<Choix> choix = _meilleur(candidats, poses, articles, disponible);
        if (choix)
            disponible[articles[choix->article].id] -= choix->consommation.quantite;
        for (const std::size_t e : groupe)
            colonne[e] = choix ? std::optional(choix->article) : std::nullopt;
    }
}

// Groupes d'éléments par clé : un par clé (dans l'ordre du premier élément), ou un par élément.
template <typename Lecture>
std::vector<Groupe> grouper(const QList<Repartition::Element> &elements, bool unParElement,
                            const Lecture &cleDe)
{
    using Cle = typename decltype(cleDe(elements.front()))::value_type;
    std::vector<Groupe> groupes;
    // Gives the position of each key in groupes. The map is sorted by key, so the vector is what
    // keeps the order of first appearance: keys 7, 3, 7 give the groups {0, 2} and {1}.
    std::map<Cle, std::size_t> rangs;
    for (std::size_t e = 0; e < static_cast<std::size_t>(elements.size()); ++e) {
        // An element without a key joins no group, and its column stays empty in _affecter.
        const auto cle = cleDe(elements[e]);
        if (!cle)
            continue;
        if (unParElement) {
            groupes.push_back({e});
            continue;
        }
        // The size before insertion is the rank of the group about to be added; for a known key,
        // try_emplace leaves the rank already stored.
        const auto [position, nouveau] = rangs.try_emplace(*cle, groupes.size());
        if (nouveau)
            groupes.emplace_back();
        groupes[position->second].push_back(e);
    }
    return groupes;
}

using ClePlaque = std::pair<qint64, std::optional<double>>;

std::optional<ArticleStock> articleD(const QList<ArticleStock> &articles, std::optional<qint64> id)
{
    if (!id)
        return std::nullopt;
    for (const ArticleStock &article : articles)
        if (article.id == *id)
            return article;
    return std::nullopt;
}

} // namespace

// A positive width makes the article a roll, even if it also has plate dimensions. Without a width
// or two positive dimensions there is no layout, and callers must handle the empty result.
std::optional<Pose> Repartition::poser(const ArticleStock &article,
                                       const std::vector<Calculs::Item> &items)
{
    const double laize = article.laize_cm.value_or(0.0);
    if (laize > 0.0)
        return Calculs::surRouleau(items, laize, article.imprimable ? recouvrementLes : 0.0);
    const double largeur = article.largeur_cm.value_or(0.0);
    const double hauteur = article.hauteur_cm.value_or(0.0);
    if (largeur > 0.0 && hauteur > 0.0)
        return Calculs::surPlaques(items, largeur, hauteur);
    return std::nullopt;
}

// Gives one assignment per element, in the order received. Rolls are assigned first, then plates,
// and machines last because they depend on the width of the chosen roll.
QList<Repartition::Affectation> Repartition::repartir(const QList<Element> &elements,
                                                      const QList<ArticleStock> &articles,
                                                      const QList<Machine> &machines,
                                                      bool plusieursLaizes, const Pris &pris)
{
    // Machines qui ont une laize maximale, de la plus étroite à la plus large.
    std::vector<const Machine *> triees;
    // A machine without a maximum width does not enter this list: it can only be given to an
    // element that imposes it.
    for (const Machine &machine : machines)
        if (machine.laize_max_cm)
            triees.push_back(&machine);
    // Stable, so that between two machines of equal width the first one received is preferred.
    std::stable_sort(triees.begin(), triees.end(), [](const Machine *a, const Machine *b) {
        return *a->laize_max_cm < *b->laize_max_cm;
    });
    const std::optional<double> plusLarge =
        triees.empty() ? std::nullopt : triees.back()->laize_max_cm;

    std::map<qint64, Indices> rouleaux;
    std::map<ClePlaque, Indices> plaques;
    QSet<qint64> typesSansImpression;
    QHash<qint64, double> disponible;
    for (std::size_t a = 0; a < static_cast<std::size_t>(articles.size()); ++a) {
        const ArticleStock &article = articles[a];
        // What pris already holds is removed from the start, in the unit of the article's stock.
        disponible[article.id] = article.stock - pris.value(article.id, 0.0);
        if (!article.actif || !article.type)
            continue;
        if (article.aLaize() && article.laize_cm) {
            rouleaux[*article.type].push_back(a);
            // A single active roll that cannot be printed marks its whole type: elements of that
            // type then have neither width limit nor machine.
            if (!article.imprimable)
                typesSansImpression.insert(*article.type);
        } else if (article.forme == u"plaque" && article.largeur_cm && article.hauteur_cm) {
            // The thickness is part of the key, and its absence is a value like any other: an
            // element without thickness only finds plates without thickness.
            plaques[{*article.type, article.epaisseur_mm}].push_back(a);
        }
    }

    const auto sansImpression = [&](const Element &element) {
        return element.typeMatiere && typesSansImpression.contains(*element.typeMatiere);
    };
    // Laize la plus large que l'élément peut recevoir ; rien : toute laize convient.
    const auto limite = [&](const Element &element) -> std::optional<double> {
        // The order counts: a type without printing ignores even an imposed machine. An imposed
        // machine then replaces the general limit, and sets none if it has no maximum width.
        if (sansImpression(element))
            return std::nullopt;
        if (element.machineImposee)
            return element.machineImposee->laize_max_cm;
        return plusLarge;
    };

    std::vector<Calculs::Item> items;
    for (const Element &element : elements)
        items.push_back(item(element));
    const std::size_t n = items.size();

    std::vector<std::optional<std::size_t>> matieres(n);
    // With plusieursLaizes each element chooses its own roll; otherwise elements of the same
    // material type share one as far as possible.
    const std::vector<Groupe> groupesRouleau =
        grouper(elements, plusieursLaizes, [](const Element &e) { return e.typeMatiere; });
    const auto candidatsRouleau = [&](const Groupe &groupe) {
        Indices candidats;
        // Reading the type without a test relies on grouper, which leaves out elements that have
        // none.
        const auto trouve = rouleaux.find(*elements[groupe.front()].typeMatiere);
        if (trouve == rouleaux.end())
            return candidats;
        for (const std::size_t a : trouve->second) {
            const double laize = *articles[a].laize_cm;
            // The roll must suit every element of the group. With limits of 160 and 137 cm and a
            // single roll of 152 cm, nothing is admitted; _affecter then splits the group, and
            // only the first element gets the roll.
            const bool admise = std::all_of(groupe.begin(), groupe.end(), [&](std::size_t e) {
                const std::optional<double> borne = limite(elements[e]);
                return !borne || laize <= *borne;
            });
            if (admise)
                candidats.push_back(a);
        }
        return candidats;
    };
    _affecter(groupesRouleau, candidatsRouleau, items, matieres, articles, disponible);

    std::vector<std::optional<std::size_t>> plaquesChoisies(n);
    const std::vector<Groupe> groupesPlaque =
        grouper(elements, plusieursLaizes, [](const Element &e) -> std::optional<ClePlaque> {
            if (!e.typePlaque)
                return std::nullopt;
            return ClePlaque{*e.typePlaque, e.epaisseurPlaque};
        });
    const auto candidatsPlaque = [&](const Groupe &groupe) {
        const Element &premier = elements[groupe.front()];
        const auto trouve = plaques.find({*premier.typePlaque, premier.epaisseurPlaque});
        return trouve == plaques.end() ? Indices{} : trouve->second;
    };
    // Works on the stock table already reduced by the rolls. Plates have no machine limit, so an
    // empty candidate list means no active plate of that type and thickness.
    _affecter(groupesPlaque, candidatsPlaque, items, plaquesChoisies, articles, disponible);

    QList<Affectation> resultat;
    resultat.reserve(elements.size());
    for (std::size_t e = 0; e < n; ++e) {
        const Element &element = elements[e];
        Affectation affectation;
        if (matieres[e])
            affectation.matiere = articles[*matieres[e]];
        if (plaquesChoisies[e])
            affectation.plaque = articles[*plaquesChoisies[e]];
        if (sansImpression(element)) {
            // Rien à imprimer : pas de machine, même imposée.
        } else if (element.machineImposee) {
            // Kept even when no roll was found for the element.
            affectation.machine = element.machineImposee;
        } else if (affectation.matiere) {
            const double laize = *affectation.matiere->laize_cm;
            // Machines go from narrow to wide, so the first that fits is the narrowest sufficient
            // one: for a roll of 152 cm and machines of 137, 160 and 320, it is the 160. When the
            // list is empty, the element has no machine.
            for (const Machine *machine : triees) {
                if (*machine->laize_max_cm >= laize) {
                    affectation.machine = *machine;
                    break;
                }
            }
        }
        resultat.push_back(std::move(affectation));
    }
    return resultat;
}

QList<Repartition::BesoinCalcule> Repartition::besoins(const QList<Besoin> &items)
{
    // One entry per item from the start. Those without an article, out of bounds or without a
    // layout keep empty values, which differ from a need of zero.
    QList<BesoinCalcule> resultat(items.size());

    // Les éléments d'un même article sont posés ensemble ; chacun reçoit sa part au centième.
    const auto passe = [&](std::optional<ArticleStock> Besoin::*article,
                           std::optional<double> BesoinCalcule::*valeur) {
        std::vector<std::pair<qint64, Groupe>> groupes;
        for (std::size_t i = 0; i < static_cast<std::size_t>(items.size()); ++i) {
            const Besoin &besoin = items[i];
            const std::optional<ArticleStock> &choisi = besoin.*article;
            if (!choisi || !Calculs::dansLesBornes(besoin.largeur, besoin.hauteur, besoin.quantite))
                continue;
            const auto trouve = std::find_if(groupes.begin(), groupes.end(),
                                             [&](const auto &g) { return g.first == choisi->id; });
            if (trouve == groupes.end())
                groupes.push_back({choisi->id, {i}});
            else
                trouve->second.push_back(i);
        }
        for (const auto &[id, groupe] : groupes) {
            std::vector<Calculs::Item> poses;
            for (const std::size_t i : groupe)
                poses.push_back(item(items[i].largeur, items[i].hauteur, items[i].quantite));
            // All items of the group carry the same article id, so the article of the first one
            // stands for the group.
            const std::optional<Pose> pose = poser(*(items[groupe.front()].*article), poses);
            if (!pose)
                continue;
            const std::vector<double> parts = pose->partsAuCentieme();
            // The shares come in the order of poses, which is that of groupe; the two lists must
            // be filled in the same order.
            for (std::size_t k = 0; k < groupe.size(); ++k)
                resultat[groupe[k]].*valeur = parts[k];
        }
    };
    // The two passes are independent: one item can receive both metres and plates.
    passe(&Besoin::matiere, &BesoinCalcule::metres);
    passe(&Besoin::plaque, &BesoinCalcule::plaques);
    return resultat;
}

Repartition::Affectation Repartition::ajout(const Element &element,
                                            const QList<ArticleStock> &articles,
                                            const QList<EnPlace> &places,
                                            const QList<Machine> &machines, bool plusieursLaizes)
{
    // Ce que les éléments pas encore imprimés ont déjà retenu sur chaque article.
    QList<Besoin> besoinsPlaces;
    besoinsPlaces.reserve(places.size());
    for (const EnPlace &place : places)
        besoinsPlaces.push_back({place.largeur, place.hauteur, place.quantite,
                                 articleD(articles, place.matiere), articleD(articles, place.plaque)});
    const QList<BesoinCalcule> calcules = besoins(besoinsPlaces);
    Pris reserve;
    // Printed elements were included in the layout above, so they weigh on the shares of the
    // others, but their own share is not held. A computed value implies a chosen article, which
    // allows reading its id directly.
    for (qsizetype k = 0; k < places.size(); ++k) {
        if (places[k].imprime)
            continue;
        if (calcules[k].metres)
            reserve[besoinsPlaces[k].matiere->id] += *calcules[k].metres;
        if (calcules[k].plaques)
            reserve[besoinsPlaces[k].plaque->id] += *calcules[k].plaques;
    }

    // L'article couvre-t-il l'élément seul, une fois ôté ce qui est retenu ?
    const auto convient = [&](const std::optional<ArticleStock> &article,
                              const std::optional<qint64> &typeDemande) {
        // No article is acceptable only if the element asked for none.
        if (!article)
            return !typeDemande;
        const double q = _consommation({item(element)}, *article).quantite;
        return !(std::round((article->stock - reserve.value(article->id, 0.0)) * 100.0)
                 < std::round(q * 100.0));
    };

    if (!plusieursLaizes) {
        // D'abord sans changer de rouleau ni de plaque : les articles déjà en place du même type.
        QSet<qint64> matieresEnPlace;
        QSet<qint64> plaquesEnPlace;
        for (const EnPlace &place : places) {
            if (place.matiere && place.typeMatiere == element.typeMatiere)
                matieresEnPlace.insert(*place.matiere);
            if (place.plaque && place.typePlaque == element.typePlaque
                && place.epaisseurPlaque == element.epaisseurPlaque)
                plaquesEnPlace.insert(*place.plaque);
        }
        const auto enPlace = [&](const ArticleStock &article) {
            // The restriction applies only where something of the same type is already in place;
            // otherwise every article stays allowed.
            if (!matieresEnPlace.isEmpty() && article.type == element.typeMatiere)
                return matieresEnPlace.contains(article.id);
            if (!plaquesEnPlace.isEmpty() && article.type == element.typePlaque
                && article.epaisseur_mm == element.epaisseurPlaque)
                return plaquesEnPlace.contains(article.id);
            return true;
        };
        QList<ArticleStock> autorises;
        for (const ArticleStock &article : articles)
            if (enPlace(article))
                autorises.push_back(article);
        // A list of one element gives exactly one assignment, so front() has something to read.
        const Affectation restreinte = repartir({element}, autorises, machines, true, reserve).front();
        // Roll and plate must both cover the need; if either falls short, the restricted choice is
        // dropped as a whole.
        if (convient(restreinte.matiere, element.typeMatiere)
            && convient(restreinte.plaque, element.typePlaque))
            return restreinte;
    }
    // Chosen from all articles and returned without the convient test: the stock may be too short,
    // or an article may be absent.
    return repartir({element}, articles, machines, true, reserve).front();
}
