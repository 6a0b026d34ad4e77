// Les articles du stock avec 5 000 articles contre 50 : le temps de les trier et de les
// montrer (modèle rempli, tableau mis en page et première image), et celui du seul tri.
// Le tableau a des rangées de hauteur fixe et ne peint que ce qui se voit : les rapports
// « 5000 / 50 » de l'affichage doivent rester sous 1,3. BM_Rapports donne les compteurs
// affichage_5000_sur_50 et octets_par_ligne (la mémoire prise par article montré).

#include "ecrans/stock.h"
#include "theme.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <QVBoxLayout>

#include "mesure.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>

using modeles::ArticleStock;

namespace {

using mesure::application;
using mesure::rapport;
using mesure::vider;

// Des rouleaux variés, dans un ordre mélangé pour que le tri ait à faire.
QList<ArticleStock> articles(int n)
{
    QList<ArticleStock> liste;
    liste.reserve(n);
    for (int i = 0; i < n; ++i) {
        ArticleStock a;
        a.id = i + 1;
        a.designation = QStringLiteral("Vinyle monomère %1 — %2 cm").arg(i % 37).arg(100 + (i * 7) % 220);
        a.type_nom = QStringLiteral("Vinyle monomère");
        a.forme = QStringLiteral("rouleau");
        a.unite = QStringLiteral("ml");
        a.laize_cm = 100 + (i * 7) % 220;
        a.metrage_m = 50;
        a.stock = (i * 7919) % 500 / 4.0;
        a.seuil_alerte = 20;
        a.consommation_30j = i % 30;
        a.autonomie_jours = a.consommation_30j > 0 ? std::optional<double>(a.stock / a.consommation_30j * 30) : std::nullopt;
        a.stock_m2 = a.stock * *a.laize_cm / 100;
        a.reference = QStringLiteral("VM-%1").arg(i);
        a.etat = i % 5 == 0 ? QStringLiteral("sous_seuil") : QStringLiteral("ok");
        a.cout_unitaire = 5.5;
        a.valeur_stock = a.stock * 5.5;
        liste.append(a);
    }
    return liste;
}

// Une fenêtre de 1200 sur 800 qui porte l'onglet des articles, en tableau.
struct Vitrine {
    std::unique_ptr<QWidget> fenetre = std::make_unique<QWidget>();
    VueArticles *vue;

    explicit Vitrine(const QList<ArticleStock> &donnees)
    {
        auto *disposition = new QVBoxLayout(fenetre.get());
        disposition->setContentsMargins(0, 0, 0, 0);
        vue = new VueArticles(Services{}, {});
        disposition->addWidget(vue);
        fenetre->resize(1200, 800);
        vue->definir(donnees, 17);
    }

    void montrer()
    {
        fenetre->show();
        QCoreApplication::processEvents();
        vue->tableau()->viewport()->repaint();
    }
};

void BM_AfficherArticles(benchmark::State &etat)
{
    mesure::afficherAChaqueTour<Vitrine>(etat, articles(int(etat.range(0))));
}
BENCHMARK(BM_AfficherArticles)->Arg(50)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_TrierArticles(benchmark::State &etat)
{
    const QList<ArticleStock> donnees = articles(int(etat.range(0)));
    for (auto _ : etat)
        benchmark::DoNotOptimize(trierArticles(donnees, 17));
}
BENCHMARK(BM_TrierArticles)->Arg(50)->Arg(5000)->Unit(benchmark::kMicrosecond);

qint64 tempsAffichage(const QList<ArticleStock> &donnees)
{
    return mesure::tempsAffichage<Vitrine>(donnees);
}

// Le tas en usage, en octets : la mémoire résidente ne bouge pas quand la vitrine reprend des
// pages déjà rendues par une mesure précédente.
qint64 tasEnUsage()
{
    const struct mallinfo2 tas = mallinfo2();
    return qint64(tas.uordblks + tas.hblkhd);
}

void BM_Rapports(benchmark::State &etat)
{
    application();
    const QList<ArticleStock> beaucoup = articles(5000);
    const QList<ArticleStock> peu = articles(50);
    // Un premier passage met les polices et les icônes en cache.
    tempsAffichage(peu);
    double affichage = 0;
    double parLigne = 0;
    for (auto _ : etat) {
        affichage = rapport(9, tempsAffichage, beaucoup, peu);
        // Les articles construits et montrés, contre rien : ce que coûte une ligne.
        const qint64 avant = tasEnUsage();
        {
            const QList<ArticleStock> donnees = articles(5000);
            Vitrine vitrine(donnees);
            vitrine.montrer();
            parLigne = double(tasEnUsage() - avant) / 5000.0;
        }
        vider();
    }
    etat.counters["affichage_5000_sur_50"] = affichage;
    etat.counters["octets_par_ligne"] = parLigne;
}
BENCHMARK(BM_Rapports)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
