// La grille du planning des congés d'un mois, 60 personnes contre 5 : le temps de la montrer
// (cases calculées, mise en page et première image dans une page défilante de 800 de haut) et
// celui d'une relecture du même mois. La grille est peinte d'un bloc et ne repeint que les
// rangées visibles : le rapport affichage_60_sur_5 doit rester sous 1,5. BM_Rapports donne
// aussi memoire_ko_5 et memoire_ko_60 (tas en plus une fois la grille montrée) et
// memoire_ko_par_personne ; BM_Repeindre, le prix d'une image seule, qui suit la surface de
// grille visible (800 de haut pour 60 personnes, le tiers pour 5).

#include "ecrans/conges.h"
#include "theme.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "mesure.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>

using modeles::Conge;
using modeles::JourPlanning;
using modeles::PersonnePlanning;
using modeles::PlanningConges;

namespace {

using mesure::application;
using mesure::rapport;
using mesure::vider;

// Mars 2026 : 31 jours, les dimanches et un férié chômés ; chaque personne a deux congés du
// mois, l'un en demi-journées, l'autre en attente une fois sur trois.
PlanningConges planning(int personnes)
{
    static const QStringList roles{QStringLiteral("Direction"), QStringLiteral("Commercial"), QStringLiteral("Infographie"),
                                   QStringLiteral("Impression"), QStringLiteral("Pose"), QStringLiteral("Comptabilité")};
    PlanningConges p;
    const QDate premier(2026, 3, 1);
    for (QDate d = premier; d.month() == 3; d = d.addDays(1)) {
        const bool ferie = d.day() == 20;
        p.jours.append({d.startOfDay(), ferie ? QStringLiteral("Fête de l’indépendance") : QString(),
                        d.dayOfWeek() != Qt::Sunday && !ferie});
    }
    for (int i = 0; i < personnes; ++i) {
        modeles::Personne personne{i + 1, QStringLiteral("Personne n° %1 de l’atelier").arg(i + 1),
                                   QStringLiteral("P%1").arg(i % 10), {}};
        p.personnes.append({personne, roles.at(i * roles.size() / std::max(1, personnes))});
        for (int k = 0; k < 2; ++k) {
            Conge c;
            c.id = i * 2 + k + 1;
            c.personne = personne;
            c.type_libelle = QStringLiteral("Congé payé");
            const QDate debut = premier.addDays((i * 3 + k * 12) % 26);
            c.debut = debut.startOfDay();
            c.fin = debut.addDays(2 + i % 4).startOfDay();
            c.debut_apres_midi = k == 0;
            c.fin_midi = i % 2 == 0;
            c.periode = QStringLiteral("du %1 au %2 mars").arg(debut.day()).arg(c.fin->date().day());
            c.jours = 3;
            c.statut = (i + k) % 3 == 0 ? QStringLiteral("en_attente") : QStringLiteral("approuve");
            p.conges.append(c);
        }
    }
    return p;
}

// Une fenêtre de 1280 sur 800 dont la page défile, comme l'onglet du planning.
struct Vitrine {
    std::unique_ptr<QScrollArea> fenetre = std::make_unique<QScrollArea>();
    GrillePlanning *grille;

    explicit Vitrine(const PlanningConges &donnees)
    {
        auto *page = new QWidget;
        auto *colonne = new QVBoxLayout(page);
        grille = new GrillePlanning(donnees, QDate(2026, 3, 4));
        colonne->addWidget(grille);
        colonne->addStretch(1);
        fenetre->setWidgetResizable(true);
        fenetre->setWidget(page);
        fenetre->resize(1280, 800);
    }

    void montrer()
    {
        fenetre->show();
        QCoreApplication::processEvents();
        fenetre->viewport()->repaint();
    }
};

QList<PlanningConges> un(const PlanningConges &p)
{
    return {p};
}

qint64 tempsAffichage(const QList<PlanningConges> &donnees)
{
    QElapsedTimer chrono;
    chrono.start();
    auto vitrine = std::make_unique<Vitrine>(donnees.constFirst());
    vitrine->montrer();
    const qint64 ns = chrono.nsecsElapsed();
    vitrine.reset();
    vider();
    return ns;
}

// Le même mois relu, un congé changé : les cases refaites, l'image suivante.
qint64 tempsRelecture(const QList<PlanningConges> &donnees)
{
    Vitrine vitrine(donnees.constFirst());
    vitrine.montrer();
    PlanningConges relu = donnees.constFirst();
    relu.conges.first().statut = QStringLiteral("approuve");
    relu.conges.first().jours = 4;
    QElapsedTimer chrono;
    chrono.start();
    vitrine.grille->definirPlanning(relu);
    QCoreApplication::processEvents();
    vitrine.grille->jours()->repaint();
    return chrono.nsecsElapsed();
}

double memoireKo(const PlanningConges &donnees)
{
    vider();
    const std::size_t avant = mallinfo2().uordblks;
    auto vitrine = std::make_unique<Vitrine>(donnees);
    vitrine->montrer();
    const std::size_t apres = mallinfo2().uordblks;
    vitrine.reset();
    vider();
    return apres > avant ? double(apres - avant) / 1024.0 : 0.0;
}

void BM_AfficherGrille(benchmark::State &etat)
{
    application();
    const PlanningConges donnees = planning(int(etat.range(0)));
    for (auto _ : etat) {
        auto vitrine = std::make_unique<Vitrine>(donnees);
        vitrine->montrer();
        etat.PauseTiming();
        vitrine.reset();
        vider();
        etat.ResumeTiming();
    }
}
BENCHMARK(BM_AfficherGrille)->Arg(5)->Arg(60)->Unit(benchmark::kMillisecond);

// Une image de la fenêtre montrée, le planning déjà calculé.
void BM_Repeindre(benchmark::State &etat)
{
    application();
    Vitrine vitrine(planning(int(etat.range(0))));
    vitrine.montrer();
    for (auto _ : etat)
        vitrine.fenetre->viewport()->repaint();
}
BENCHMARK(BM_Repeindre)->Arg(5)->Arg(60)->Unit(benchmark::kMillisecond);

void BM_Rapports(benchmark::State &etat)
{
    application();
    const QList<PlanningConges> beaucoup = un(planning(60));
    const QList<PlanningConges> peu = un(planning(5));
    // Un premier passage met les polices et les caches de glyphes en place.
    tempsAffichage(peu);
    tempsAffichage(beaucoup);
    for (auto _ : etat) {
        etat.counters["affichage_60_sur_5"] = rapport(15, tempsAffichage, beaucoup, peu);
        etat.counters["relecture_60_sur_5"] = rapport(15, tempsRelecture, beaucoup, peu);
        const double memoirePeu = memoireKo(peu.constFirst());
        const double memoireBeaucoup = memoireKo(beaucoup.constFirst());
        etat.counters["memoire_ko_5"] = memoirePeu;
        etat.counters["memoire_ko_60"] = memoireBeaucoup;
        etat.counters["memoire_ko_par_personne"] = (memoireBeaucoup - memoirePeu) / 55.0;
    }
}
BENCHMARK(BM_Rapports)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
