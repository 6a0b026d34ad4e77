#include "outils/calculs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <limits>
#include <numeric>
#include <utility>

namespace {

// Une pièce entre dans une largeur ou une longueur qu'elle dépasse d'au plus un millionième de cm.
constexpr double tolerance = 1e-6;
// Retiré avant chaque arrondi supérieur d'un rapport de longueurs, ajouté avant le plancher
// d'une part en centièmes : les erreurs d'arrondi ne coûtent pas une bande ou un centième.
constexpr double epsilon = 1e-9;
// Sous ce reste, une chute de plaque est perdue : la plaque entière est comptée.
constexpr double resteUtilePlaque = 29.999999;

// Un sens de pose : (côté en travers, côté en long).
using Sens = std::pair<double, double>;

bool _positifs(std::initializer_list<std::optional<double>> valeurs)
{
    return std::all_of(valeurs.begin(), valeurs.end(),
                       [](const std::optional<double> &v) { return v && *v > 0.0; });
}

// Au plus deux sens, gardés sur place : le calcul en demande à chaque motif, sans allocation.
struct Sens2 {
    std::array<Sens, 2> valeurs{};
    std::size_t n = 0;

    bool empty() const { return n == 0; }
    std::size_t size() const { return n; }
    const Sens &front() const { return valeurs[0]; }
    const Sens &operator[](std::size_t k) const { return valeurs[k]; }
    const Sens *begin() const { return valeurs.data(); }
    const Sens *end() const { return valeurs.data() + n; }
    void push_back(const Sens &sens) { valeurs[n++] = sens; }
};

// Les sens acceptés par la laize (et la hauteur de plaque), le sens d'origine d'abord.
Sens2 _sens(double largeur, double hauteur, std::optional<double> hauteurMax, double laize)
{
    Sens2 acceptes;
    for (const Sens &sens : {Sens{largeur, hauteur}, Sens{hauteur, largeur}}) {
        if (sens.first > laize + tolerance)
            continue;
        if (hauteurMax && sens.second > *hauteurMax + tolerance)
            continue;
        if (std::find(acceptes.begin(), acceptes.end(), sens) != acceptes.end())
            continue;
        acceptes.push_back(sens);
    }
    return acceptes;
}

// Une courte liste gardée sur place tant qu'elle tient dans N, sur le tas au-delà : une bande
// n'a le plus souvent que quelques colonnes et quelques placements.
template<typename T, std::size_t N>
class PetiteListe {
public:
    PetiteListe() = default;
    PetiteListe(PetiteListe &&) noexcept = default;
    PetiteListe &operator=(PetiteListe &&) noexcept = default;

    template<typename... Args>
    void emplace_back(Args &&...args)
    {
        if (_tas.empty() && _n < N) {
            _sur_place[_n++] = T{std::forward<Args>(args)...};
            return;
        }
        if (_tas.empty()) {
            _tas.reserve(2 * N);
            _tas.assign(_sur_place.begin(), _sur_place.begin() + static_cast<std::ptrdiff_t>(_n));
        }
        _tas.emplace_back(std::forward<Args>(args)...);
        _n = _tas.size();
    }

    T *begin() { return _tas.empty() ? _sur_place.data() : _tas.data(); }
    T *end() { return begin() + _n; }
    const T *begin() const { return _tas.empty() ? _sur_place.data() : _tas.data(); }
    const T *end() const { return begin() + _n; }

private:
    std::array<T, N> _sur_place; // T sans initialisation par défaut : rien n'est mis à zéro

    std::size_t _n = 0;
    std::vector<T> _tas;
};

struct Decoupe {
    Sens piece;
    double parExemplaire = 1.0; // reste un réel tant que la borne de pièces n'est pas vérifiée
};

// Une pièce trop large dans les deux sens est coupée en lés qui se recouvrent,
// et sur plaque en tronçons le long.
Decoupe _pieces(double largeur, double hauteur, std::optional<double> hauteurMax, double laize,
                double recouvrement)
{
    if (!_sens(largeur, hauteur, hauteurMax, laize).empty())
        return {{largeur, hauteur}, 1.0};

    struct Essai {
        double a, b, f, g;
        std::pair<double, double> cle;
    };
    const auto essayer = [&](double a, double b) {
        const double f = std::max(1.0, std::ceil((a - recouvrement) / (laize - recouvrement) - epsilon));
        const double g = hauteurMax ? std::max(1.0, std::ceil(b / *hauteurMax - epsilon)) : 1.0;
        // Rouleau : longueur totale des lés, puis leur nombre ; plaques : nombre de pièces.
        const std::pair<double, double> cle = hauteurMax ? std::pair{f * g, 0.0} : std::pair{f * b, f};
        return Essai{a, b, f, g, cle};
    };
    Essai retenu = essayer(largeur, hauteur);
    const Essai tourne = essayer(hauteur, largeur);
    if (tourne.cle < retenu.cle)
        retenu = tourne;
    return {{(retenu.a + (retenu.f - 1.0) * recouvrement) / retenu.f, retenu.b / retenu.g},
            retenu.f * retenu.g};
}

struct Colonne {
    double largeur;
    double utilisee; // longueur utilisée
};

struct Placement {
    std::size_t motif;
    double aire; // cm²
};

// Une bande en travers de toute la laize, ouverte pour une longueur donnée.
struct Le {
    double longueurBande = 0.0;
    double largeurRestante = 0.0;
    PetiteListe<Colonne, 8> colonnes;
    PetiteListe<Placement, 4> placements;

    // Pose jusqu'à n pièces w × h dans la bande et rend le nombre posé.
    long long poser(double w, double h, long long n)
    {
        if (h > longueurBande + tolerance)
            return 0;
        long long poses = 0;
        for (auto &[largeur, utilisee] : colonnes) {
            if (poses >= n)
                break;
            if (w > largeur + tolerance)
                continue;
            const double k = std::min(static_cast<double>(n - poses),
                                      std::floor((longueurBande - utilisee + tolerance) / h));
            if (k > 0.0) {
                utilisee += k * h;
                poses += static_cast<long long>(k);
            }
        }
        const double capacite = std::floor((longueurBande + tolerance) / h);
        while (poses < n && w <= largeurRestante + tolerance) {
            const double k = std::min(static_cast<double>(n - poses), capacite);
            if (!(k > 0.0))
                break;
            colonnes.emplace_back(w, k * h);
            largeurRestante -= w;
            poses += static_cast<long long>(k);
        }
        return poses;
    }

    // Faux quand plus aucune pièce dont les deux côtés valent au moins `cote` n'y entre :
    // ni en long, ni dans une colonne, ni dans une colonne nouvelle (mêmes calculs que poser).
    bool peutRecevoir(double cote) const
    {
        if (longueurBande + tolerance < cote)
            return false;
        if (!(largeurRestante + tolerance < cote))
            return true;
        return std::any_of(colonnes.begin(), colonnes.end(), [&](const auto &colonne) {
            return !(longueurBande - colonne.utilisee + tolerance < cote);
        });
    }
};

struct Disposition {
    std::vector<Le> bandes; // dans l'ordre d'ouverture
    int decoupes = 0;
};

Disposition _poser(const std::vector<Calculs::Item> &items, double laize,
                   std::optional<double> hauteurMax, double recouvrement)
{
    struct Releve {
        Sens cle;
        std::size_t i;
        long long nombre;
        Sens piece;
    };
    struct Fiche {
        Sens2 autres;
        std::size_t i;
        long long nombre;
        Sens prefere;
    };

    Disposition disposition;
    std::vector<Releve> releves;
    releves.reserve(items.size());
    long long total = 0;
    // Découpe de chaque motif, et nombre de pièces par taille (les deux sens confondus).
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Calculs::Item &item = items[i];
        if (!Calculs::dansLesBornes(item.largeur, item.hauteur, item.quantite))
            continue;
        const Decoupe decoupe = _pieces(item.largeur, item.hauteur, hauteurMax, laize, recouvrement);
        const double nombre = decoupe.parExemplaire * static_cast<double>(item.quantite);
        // Au-delà de la borne de pièces du calcul, le motif est ignoré.
        if (!(nombre <= static_cast<double>(Calculs::piecesMax - total)))
            continue;
        const auto pieces = static_cast<long long>(nombre);
        total += pieces;
        if (decoupe.parExemplaire > 1.0)
            disposition.decoupes += static_cast<int>(item.quantite);
        const Sens cle = std::minmax(decoupe.piece.first, decoupe.piece.second);
        releves.push_back({cle, i, pieces, decoupe.piece});
    }

    // Nombre de pièces par taille : les tailles triées, une somme par taille (mêmes clés et
    // même équivalence qu'une table ordonnée, sans un nœud alloué par taille).
    std::vector<std::pair<Sens, long long>> comptes;
    comptes.reserve(releves.size());
    for (const Releve &releve : releves)
        comptes.emplace_back(releve.cle, releve.nombre);
    std::sort(comptes.begin(), comptes.end(),
              [](const auto &x, const auto &y) { return x.first < y.first; });
    std::size_t distinctes = 0;
    for (std::size_t k = 0; k < comptes.size(); ++k) {
        if (distinctes > 0 && !(comptes[distinctes - 1].first < comptes[k].first))
            comptes[distinctes - 1].second += comptes[k].second;
        else
            comptes[distinctes++] = comptes[k];
    }
    comptes.resize(distinctes);
    const auto compteDe = [&](const Sens &cle) {
        return std::lower_bound(comptes.begin(), comptes.end(), cle,
                                [](const auto &x, const Sens &c) { return x.first < c; })
            ->second;
    };

    // Sens préféré de chaque motif, d'après toutes les pièces de sa taille.
    std::vector<Fiche> fiches;
    fiches.reserve(releves.size());
    for (const Releve &releve : releves) {
        const Sens2 sens = _sens(releve.piece.first, releve.piece.second, hauteurMax, laize);
        if (sens.empty())
            continue;
        // Longueur qu'il faudrait pour poser dans ce sens toutes les pièces de cette taille.
        const double compte = static_cast<double>(compteDe(releve.cle));
        const auto longueur = [&](const Sens &o) {
            return std::ceil(compte / std::floor((laize + tolerance) / o.first)) * o.second;
        };
        Sens prefere = sens.front();
        for (std::size_t k = 1; k < sens.size(); ++k) {
            const Sens &o = sens[k];
            const double lo = longueur(o);
            const double lp = longueur(prefere);
            if (lo < lp || (lo == lp && o.second < prefere.second))
                prefere = o;
        }
        Sens2 autres;
        for (const Sens &o : sens)
            if (o != prefere)
                autres.push_back(o);
        fiches.push_back({autres, releve.i, releve.nombre, prefere});
    }

    // Les plus longues d'abord : elles ouvrent les bandes où les plus courtes se logent.
    std::sort(fiches.begin(), fiches.end(), [](const Fiche &x, const Fiche &y) {
        if (x.prefere.second != y.prefere.second)
            return x.prefere.second > y.prefere.second;
        if (x.prefere.first != y.prefere.first)
            return x.prefere.first > y.prefere.first;
        return x.i < y.i;
    });

    // Plus petit côté des pièces qui restent à poser, fiche après fiche : il ne fait que croître.
    std::vector<double> petitCote(fiches.size());
    double plusPetit = std::numeric_limits<double>::infinity();
    for (std::size_t k = fiches.size(); k-- > 0;) {
        plusPetit = std::min({plusPetit, fiches[k].prefere.first, fiches[k].prefere.second});
        petitCote[k] = plusPetit;
    }

    std::vector<Le> &bandes = disposition.bandes;
    // Une bande ne s'ouvre que pour une pièce au moins : leur nombre ne dépasse pas celui des
    // pièces, dont la place est prise d'un coup (bornée, pour ne pas réserver large pour rien).
    bandes.reserve(static_cast<std::size_t>(std::min<long long>(total, 256)));
    // Bandes qui peuvent encore recevoir une pièce, dans l'ordre d'ouverture. Une bande écartée
    // n'aurait plus rien pris : l'écarter ne change rien au résultat, mais évite de la revisiter.
    std::vector<std::size_t> ouvertes;
    ouvertes.reserve(fiches.size());
    for (std::size_t k = 0; k < fiches.size(); ++k) {
        const Fiche &fiche = fiches[k];
        long long reste = fiche.nombre;
        const auto [travers, long_] = fiche.prefere;
        const double aire = travers * long_;
        std::size_t visitees = 0;
        std::size_t gardees = 0;
        for (; visitees < ouvertes.size() && reste > 0; ++visitees) {
            Le &bande = bandes[ouvertes[visitees]];
            while (reste > 0) {
                long long poses = bande.poser(travers, long_, reste);
                if (poses == 0) {
                    // Une pièce à la fois dans l'autre sens, pour combler un creux.
                    for (const Sens &o : fiche.autres) {
                        if (bande.poser(o.first, o.second, 1) == 1) {
                            poses = 1;
                            break;
                        }
                    }
                }
                if (poses == 0)
                    break;
                bande.placements.emplace_back(fiche.i, static_cast<double>(poses) * aire);
                reste -= poses;
            }
            if (bande.peutRecevoir(petitCote[k]))
                ouvertes[gardees++] = ouvertes[visitees];
        }
        ouvertes.erase(ouvertes.begin() + static_cast<std::ptrdiff_t>(gardees),
                       ouvertes.begin() + static_cast<std::ptrdiff_t>(visitees));
        while (reste > 0) {
            // Ouverte sur place, retirée si rien n'y entre.
            Le &bande = bandes.emplace_back();
            bande.longueurBande = long_;
            bande.largeurRestante = laize;
            const long long poses = bande.poser(travers, long_, reste);
            if (poses == 0) {
                bandes.pop_back();
                break;
            }
            bande.placements.emplace_back(fiche.i, static_cast<double>(poses) * aire);
            ouvertes.push_back(bandes.size() - 1);
            reste -= poses;
        }
    }
    return disposition;
}

// Chaque longueur de bande est partagée entre ses placements au prorata de leur surface.
std::vector<double> _parts(const std::vector<Le> &bandes, const std::vector<double> &longueurs,
                           std::size_t n)
{
    std::vector<double> parts(n, 0.0);
    for (std::size_t b = 0; b < bandes.size(); ++b) {
        double somme = 0.0;
        for (const Placement &placement : bandes[b].placements)
            somme += placement.aire;
        if (!(somme > 0.0))
            continue;
        for (const auto &[i, aire] : bandes[b].placements)
            parts[i] += longueurs[b] * aire / somme;
    }
    return parts;
}

Pose poseVide(std::size_t n)
{
    Pose pose;
    pose.parts.assign(n, 0.0);
    return pose;
}

// Premier ajustement des bandes sur les plaques. Un arbre des hauteurs minimales trouve la
// première plaque qui convient sans parcourir toutes les plaques ouvertes : même résultat
// qu'un parcours dans l'ordre, mais sans coût quadratique quand les bandes sont nombreuses.
class Empilement {
public:
    explicit Empilement(std::size_t bandes)
    {
        while (_feuilles < bandes)
            _feuilles *= 2;
        _minima.assign(2 * _feuilles, 0.0);
    }

    // Pose la bande sur la première plaque où elle tient et rend le rang de cette plaque.
    // Une plaque neuve (hauteur 0) est toujours après les plaques ouvertes, et la bande y tient.
    std::size_t poser(double longueur, double limite)
    {
        std::size_t noeud = 1;
        while (noeud < _feuilles) {
            const std::size_t gauche = 2 * noeud;
            noeud = _minima[gauche] + longueur <= limite ? gauche : gauche + 1;
        }
        _minima[noeud] += longueur;
        for (std::size_t parent = noeud / 2; parent >= 1; parent /= 2)
            _minima[parent] = std::min(_minima[2 * parent], _minima[2 * parent + 1]);
        return noeud - _feuilles;
    }

    double remplie(std::size_t plaque) const { return _minima[_feuilles + plaque]; }

private:
    std::size_t _feuilles = 1;
    std::vector<double> _minima;
};

Pose surPlaquesDansLeSens(const std::vector<Calculs::Item> &items, double travers, double hauteur)
{
    const Disposition disposition = _poser(items, travers, hauteur, 0.0);
    const std::vector<Le> &bandes = disposition.bandes;

    Empilement empilement(bandes.size());
    std::vector<std::size_t> plaqueDe(bandes.size());
    for (std::size_t b = 0; b < bandes.size(); ++b)
        plaqueDe[b] = empilement.poser(bandes[b].longueurBande, hauteur + tolerance);

    std::vector<double> facturees(bandes.size());
    double somme = 0.0;
    for (std::size_t b = 0; b < bandes.size(); ++b) {
        const double remplie = empilement.remplie(plaqueDe[b]);
        const double longueur = bandes[b].longueurBande;
        facturees[b] = hauteur - remplie < resteUtilePlaque ? longueur * hauteur / remplie : longueur;
        somme += facturees[b];
    }

    Pose pose;
    pose.quantiteConsommee = somme / hauteur;
    pose.parts = _parts(bandes, facturees, items.size());
    for (double &part : pose.parts)
        part /= hauteur;
    pose.decoupes = disposition.decoupes;
    return pose;
}

bool dimensionMatiereValide(double cote)
{
    return cote > 0.0 && std::isfinite(cote);
}

} // namespace

std::vector<double> Pose::partsAuCentieme() const
{
    const std::size_t n = parts.size();
    std::vector<long long> centiemes(n);
    std::vector<double> perte(n);
    long long somme = 0;
    for (std::size_t i = 0; i < n; ++i) {
        centiemes[i] = static_cast<long long>(std::floor(parts[i] * 100.0 + epsilon));
        perte[i] = static_cast<double>(centiemes[i]) - parts[i] * 100.0;
        somme += centiemes[i];
    }
    const auto cible = static_cast<long long>(std::floor(quantiteConsommee * 100.0 + 0.5));

    // La plus grosse fraction perdue reçoit d'abord le centième manquant, à égalité le premier.
    std::vector<std::size_t> ordre(n);
    std::iota(ordre.begin(), ordre.end(), std::size_t{0});
    std::stable_sort(ordre.begin(), ordre.end(),
                     [&](std::size_t a, std::size_t b) { return perte[a] < perte[b]; });
    const long long manque = std::max(0LL, cible - somme);
    for (std::size_t k = 0; k < n && static_cast<long long>(k) < manque; ++k)
        centiemes[ordre[k]] += 1;

    std::vector<double> resultat(n);
    for (std::size_t i = 0; i < n; ++i)
        resultat[i] = static_cast<double>(centiemes[i]) / 100.0;
    return resultat;
}

bool Calculs::dansLesBornes(std::optional<double> largeur, std::optional<double> hauteur,
                            std::optional<long long> quantite)
{
    // NaN et infini échouent aussi : ils ne sont pas dans l'intervalle.
    const auto cote = [](const std::optional<double> &c) { return c && *c > 0.0 && *c <= coteMaxCm; };
    return cote(largeur) && cote(hauteur) && quantite && *quantite > 0 && *quantite <= quantiteMax;
}

double Calculs::surface(std::optional<double> largeur, std::optional<double> hauteur,
                        std::optional<long long> quantite)
{
    if (!dansLesBornes(largeur, hauteur, quantite))
        return 0.0;
    return *largeur * *hauteur * static_cast<double>(*quantite) / 10000.0;
}

Pose Calculs::surRouleau(const std::vector<Item> &items, double laize, double recouvrement)
{
    // Laize illisible : rien ne se pose.
    if (!dimensionMatiereValide(laize))
        return poseVide(items.size());
    // Un recouvrement qui n'est pas plus petit que la laize (ou n'a pas de sens) est ignoré.
    if (!(laize > recouvrement) || !(recouvrement >= 0.0))
        recouvrement = 0.0;

    const Disposition disposition = _poser(items, laize, std::nullopt, recouvrement);
    std::vector<double> longueurs;
    longueurs.reserve(disposition.bandes.size());
    double somme = 0.0;
    for (const Le &bande : disposition.bandes) {
        longueurs.push_back(bande.longueurBande);
        somme += bande.longueurBande;
    }

    Pose pose;
    pose.quantiteConsommee = somme / 100.0;
    pose.parts = _parts(disposition.bandes, longueurs, items.size());
    for (double &part : pose.parts)
        part /= 100.0;
    pose.decoupes = disposition.decoupes;
    return pose;
}

Pose Calculs::surPlaques(const std::vector<Item> &items, double largeurPlaque, double hauteurPlaque)
{
    if (!dimensionMatiereValide(largeurPlaque) || !dimensionMatiereValide(hauteurPlaque))
        return poseVide(items.size());
    const Pose dansLaLargeur = surPlaquesDansLeSens(items, largeurPlaque, hauteurPlaque);
    if (largeurPlaque == hauteurPlaque)
        return dansLaLargeur;
    Pose tournee = surPlaquesDansLeSens(items, hauteurPlaque, largeurPlaque);
    // La plaque tournée ne l'emporte que si elle économise vraiment.
    if (dansLaLargeur.quantiteConsommee - tournee.quantiteConsommee > epsilon)
        return tournee;
    return dansLaLargeur;
}

std::optional<double> Calculs::metresLineaires(std::optional<double> largeur,
                                               std::optional<double> hauteur, long long quantite,
                                               std::optional<double> laize, double recouvrement)
{
    if (!_positifs({largeur, hauteur, laize}) || quantite < 1)
        return std::nullopt;
    const Pose pose = surRouleau({Item{*largeur, *hauteur, quantite}}, *laize, recouvrement);
    // Rien de posé : le motif dépasse les bornes de saisie ou la laize est illisible.
    if (!(pose.quantiteConsommee > 0.0))
        return std::nullopt;
    return std::floor(pose.quantiteConsommee * 100.0 + 0.5) / 100.0;
}
