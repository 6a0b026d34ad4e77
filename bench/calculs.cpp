// Le placement des pièces, refait par la fiche travail à chaque modification :
// répartition puis besoins d'un travail de 50 éléments, et pose sur rouleau
// de 10 à 10 000 pièces (croissance d'une taille à l'autre en rapport).

#include "outils/calculs.h"
#include "outils/repartition.h"
#include "parc.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <random>

namespace {

QList<Repartition::Element> elements(int nombre)
{
    std::mt19937 alea(42);
    std::uniform_real_distribution<double> cote(20, 300);
    std::uniform_int_distribution<int> copies(1, 40);
    QList<Repartition::Element> liste;
    for (int i = 0; i < nombre; ++i) {
        Repartition::Element e;
        e.largeur = cote(alea);
        e.hauteur = cote(alea);
        e.quantite = copies(alea);
        if (i % 3 == 2) {
            e.typePlaque = 10 + i % 10;
            e.epaisseurPlaque = i % 2 ? 3.0 : 5.0;
        } else {
            e.typeMatiere = 1 + i % 5;
        }
        liste.append(e);
    }
    return liste;
}

void repartirPuisBesoins(benchmark::State &etat)
{
    const auto stock = parc::articles();
    const auto machines = parc::machines();
    const auto travail = elements(50);
    for (auto _ : etat) {
        const auto affectations = Repartition::repartir(travail, stock, machines, true);
        QList<Repartition::Besoin> besoins;
        for (qsizetype i = 0; i < travail.size(); ++i)
            besoins.append({travail[i].largeur, travail[i].hauteur, travail[i].quantite, affectations[i].matiere,
                            affectations[i].plaque});
        benchmark::DoNotOptimize(Repartition::besoins(besoins));
    }
}

// Les pièces d'un travail : des exemplaires de 20 motifs, ou autant de motifs que de pièces
// (le pire cas, irréaliste : chaque motif ouvre ses propres bandes).
std::vector<Calculs::Item> pieces(int nombre, int motifs)
{
    std::mt19937 alea(7);
    std::uniform_real_distribution<double> cote(10, 150);
    std::vector<Calculs::Item> items;
    for (int i = 0; i < motifs; ++i)
        items.push_back({cote(alea), cote(alea), nombre / motifs + (i < nombre % motifs ? 1 : 0)});
    return items;
}

// Temps par appel de chaque taille, pour publier la croissance d'une taille à la suivante.
std::map<std::pair<long, bool>, double> &tempsParTaille()
{
    static std::map<std::pair<long, bool>, double> temps;
    return temps;
}

void poserSurRouleau(benchmark::State &etat, bool toutesDifferentes)
{
    const int nombre = static_cast<int>(etat.range(0));
    const auto items = pieces(nombre, toutesDifferentes ? nombre : std::min(nombre, 20));
    constexpr double laize = 160;
    Pose pose;
    const auto debut = std::chrono::steady_clock::now();
    for (auto _ : etat) {
        pose = Calculs::surRouleau(items, laize, 0);
        benchmark::DoNotOptimize(pose);
    }
    const double parAppel =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count() / etat.iterations();
    auto &temps = tempsParTaille();
    temps[{etat.range(0), toutesDifferentes}] = parAppel;
    const auto precedente = temps.find({etat.range(0) / 10, toutesDifferentes});
    if (precedente != temps.end())
        etat.counters["croissance"] = parAppel / precedente->second;

    // Pour information : la matière consommée contre la borne des surfaces sur la laize.
    double aire = 0;
    for (const auto &item : items)
        aire += item.largeur * item.hauteur * static_cast<double>(item.quantite);
    etat.counters["matiere_sur_borne"] = pose.quantiteConsommee / (aire / laize / 100.0);
}

void surRouleau(benchmark::State &etat)
{
    poserSurRouleau(etat, false);
}

void surRouleauMotifsTousDifferents(benchmark::State &etat)
{
    poserSurRouleau(etat, true);
}

} // namespace

BENCHMARK(repartirPuisBesoins)->Unit(benchmark::kMicrosecond);
BENCHMARK(surRouleau)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(surRouleauMotifsTousDifferents)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
