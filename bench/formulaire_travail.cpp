// Une reconstruction du formulaire d'un travail de 50 éléments : la pose de chacun (matière,
// plaque, machine) puis ses besoins, comme à chaque frappe. Le compteur « trame » rapporte le
// temps d'une reconstruction à une trame de 16 ms ; au-delà d'un dixième, la mesure échoue.

#include "ecrans/formulaire_travail_etat.h"
#include "parc.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>

namespace {

using formulaire::Brouillon;
using formulaire::EcranFormulaireTravailEtat;
using formulaire::References;

References references()
{
    return References({}, parc::articles(), parc::machines(), {}, {}, std::nullopt);
}

EcranFormulaireTravailEtat etat(int nombre)
{
    modeles::Moi moi;
    moi.droits = {QStringLiteral("creer_demande"), QStringLiteral("preparer_brief")};
    EcranFormulaireTravailEtat e(std::nullopt, moi);
    e._repartir = true;
    std::mt19937 alea(42);
    std::uniform_int_distribution<int> cote(20, 300);
    std::uniform_int_distribution<int> copies(1, 40);
    for (int i = 0; i < nombre; ++i) {
        auto b = std::make_shared<Brouillon>();
        b->designation = QStringLiteral("Élément %1").arg(i + 1);
        b->largeur = QString::number(cote(alea));
        b->hauteur = QString::number(cote(alea));
        b->quantite = QString::number(copies(alea));
        if (i % 3 == 2) {
            b->typePlaque = 10 + i % 10;
            b->epaisseurPlaqueMm = i % 2 ? 3.0 : 5.0;
        } else {
            b->typeMatiere = 1 + i % 5;
        }
        e._elements.append(b);
    }
    return e;
}

void reconstruction(benchmark::State &mesure)
{
    const References refs = references();
    EcranFormulaireTravailEtat e = etat(50);
    const auto debut = std::chrono::steady_clock::now();
    for (auto _ : mesure) {
        e._calculer(refs);
        benchmark::DoNotOptimize(e._elements.front()->besoinMatiere);
    }
    const double duree = std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
    const double trame = duree / static_cast<double>(mesure.iterations()) / 0.016;
    mesure.counters["trame"] = trame;
    // Les premiers passages, de quelques itérations, ne servent qu'à estimer leur nombre : sur un
    // poste chargé, une seule préemption y pèse plus qu'une trame. Seule une mesure d'au moins
    // un dixième de seconde est jugée.
    if (duree >= 0.1 && trame >= 0.1)
        mesure.SkipWithError("une reconstruction dépasse un dixième de trame");
}

} // namespace

BENCHMARK(reconstruction)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
