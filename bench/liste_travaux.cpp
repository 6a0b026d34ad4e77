// La liste des travaux avec 2 000 cartes contre 20 : le temps de la montrer (construction,
// mise en page de toutes les cartes et première image, la première page déjà mesurée
// exactement) et de la faire défiler d'une page, et la mémoire qu'elle ajoute. La liste ne
// dessine que les cartes visibles : les rapports « 2000 / 20 » doivent rester proches de 1.
// BM_Rapports donne les compteurs : affichage_2000_sur_20, defilement_2000_sur_20,
// memoire_ko_20 et memoire_ko_2000 (tas en plus une fois la liste montrée et toute mise en
// page, image de la fenêtre comprise) et memoire_ko_par_carte (l'écart des deux, par carte).

#include "ecrans/travaux.h"
#include "theme.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QVBoxLayout>

#include "mesure.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <memory>
#include <vector>

using modeles::TravailCarte;

namespace {

using mesure::application;
using mesure::rapport;
using mesure::vider;

// Des travaux variés : titres de longueurs diverses, machines, pose, retards, dates.
QList<TravailCarte> travaux(int n)
{
    static const QStringList titres{
        QStringLiteral("Bâche façade"),
        QStringLiteral("Habillage complet de la vitrine et des deux portes latérales"),
        QStringLiteral("Kakémonos salon de l’habitat, trois visuels différents"),
        QStringLiteral("Adhésifs sol"),
    };
    static const QStringList machines{QStringLiteral("Latex"), QStringLiteral("UV"), QStringLiteral("Découpe")};
    QList<TravailCarte> liste;
    liste.reserve(n);
    const QDateTime livraison(QDate::currentDate().addDays(3), QTime(0, 0));
    for (int i = 0; i < n; ++i) {
        TravailCarte t;
        t.id = i + 1;
        t.reference = QStringLiteral("T-2025-%1").arg(i + 1, 4, 10, QLatin1Char('0'));
        t.titre = titres.at(i % titres.size());
        t.client = QStringLiteral("Client %1").arg(i % 97);
        t.priorite = i % 5 == 0 ? 2 : 1;
        t.statut = QStringLiteral("impression");
        t.statut_libelle = QStringLiteral("Impression");
        t.numero_etape = 1 + i % 13;
        t.date_livraison = livraison;
        t.en_retard = i % 7 == 0;
        t.pose_requise = i % 3 == 0;
        for (int m = 0; m < i % 3; ++m)
            t.machines.append(machines.at(m));
        liste.append(t);
    }
    return liste;
}

// Une fenêtre de 1200 sur 800 qui porte la liste.
struct Vitrine {
    std::unique_ptr<QWidget> fenetre = std::make_unique<QWidget>();
    ListeTravaux *liste;

    explicit Vitrine(const QList<TravailCarte> &donnees)
    {
        auto *disposition = new QVBoxLayout(fenetre.get());
        disposition->setContentsMargins(0, 0, 0, 0);
        liste = new ListeTravaux(donnees, {});
        disposition->addWidget(liste);
        fenetre->resize(1200, 800);
    }

    // Montrée et peinte une première fois : ce que voit l'utilisateur.
    void montrer()
    {
        fenetre->show();
        QCoreApplication::processEvents();
        liste->viewport()->repaint();
    }

    // Jusqu'au bout des mesures par lots et de la mise en page qui les suit.
    void terminerMiseEnPage()
    {
        while (!liste->toutMesure())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::processEvents();
        liste->viewport()->repaint();
    }

    void defilerDUnePage()
    {
        QScrollBar *barre = liste->verticalScrollBar();
        const int suivante = barre->value() + barre->pageStep();
        barre->setValue(suivante > barre->maximum() ? 0 : suivante);
        liste->viewport()->repaint();
    }
};

void BM_AfficherListe(benchmark::State &etat)
{
    mesure::afficherAChaqueTour<Vitrine>(etat, travaux(int(etat.range(0))));
}
BENCHMARK(BM_AfficherListe)->Arg(20)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_DefilerUnePage(benchmark::State &etat)
{
    application();
    Vitrine vitrine(travaux(int(etat.range(0))));
    vitrine.montrer();
    vitrine.terminerMiseEnPage();
    for (auto _ : etat)
        vitrine.defilerDUnePage();
}
BENCHMARK(BM_DefilerUnePage)->Arg(20)->Arg(2000)->Unit(benchmark::kMicrosecond);

qint64 tempsAffichage(const QList<TravailCarte> &donnees)
{
    return mesure::tempsAffichage<Vitrine>(donnees);
}

// Une page de défilement, sur une liste toute mesurée ; la médiane de plusieurs pages.
qint64 tempsDefilement(const QList<TravailCarte> &donnees)
{
    Vitrine vitrine(donnees);
    vitrine.montrer();
    vitrine.terminerMiseEnPage();
    std::vector<qint64> temps;
    for (int i = 0; i < 9; ++i) {
        QElapsedTimer chrono;
        chrono.start();
        vitrine.defilerDUnePage();
        temps.push_back(chrono.nsecsElapsed());
    }
    std::sort(temps.begin(), temps.end());
    return temps.at(temps.size() / 2);
}

// Le tas occupé en plus une fois la liste montrée et entièrement mise en page.
double memoireKo(const QList<TravailCarte> &donnees)
{
    vider();
    const std::size_t avant = mallinfo2().uordblks;
    auto vitrine = std::make_unique<Vitrine>(donnees);
    vitrine->montrer();
    vitrine->terminerMiseEnPage();
    const std::size_t apres = mallinfo2().uordblks;
    vitrine.reset();
    vider();
    return apres > avant ? double(apres - avant) / 1024.0 : 0.0;
}

void BM_Rapports(benchmark::State &etat)
{
    application();
    const QList<TravailCarte> peu = travaux(20);
    const QList<TravailCarte> beaucoup = travaux(2000);
    // Une première fois pour les polices et les caches de glyphes.
    tempsAffichage(peu);
    tempsAffichage(beaucoup);
    for (auto _ : etat) {
        etat.counters["affichage_2000_sur_20"] = rapport(31, tempsAffichage, beaucoup, peu);
        etat.counters["defilement_2000_sur_20"] = rapport(9, tempsDefilement, beaucoup, peu);
        const double memoirePeu = memoireKo(peu);
        const double memoireBeaucoup = memoireKo(beaucoup);
        etat.counters["memoire_ko_20"] = memoirePeu;
        etat.counters["memoire_ko_2000"] = memoireBeaucoup;
        // Ce que coûtent les 1 980 cartes de plus, la fenêtre et son image mises à part.
        etat.counters["memoire_ko_par_carte"] = (memoireBeaucoup - memoirePeu) / 1980.0;
    }
}
BENCHMARK(BM_Rapports)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
