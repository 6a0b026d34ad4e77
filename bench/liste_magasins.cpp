// La liste de la banque des magasins avec 2 000 magasins contre 20 : le temps de la montrer
// (modèle rempli, mise en page et première image) et celui d'une recherche tapée (filtre en
// mémoire, modèle refait, image suivante). Seules les lignes visibles sont peintes et le texte
// de recherche de chaque magasin est replié une fois : les rapports « 2000 / 20 » doivent
// rester sous 1,3. BM_Rapports donne les compteurs affichage_2000_sur_20 et
// recherche_2000_sur_20.

#include "ecrans/magasins.h"
#include "theme.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QVBoxLayout>

#include "mesure.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

using modeles::MagasinResume;

namespace {

using mesure::application;
using mesure::rapport;
using mesure::vider;

// Des magasins variés : enseignes par séries, formats, gouvernorats, mobilier ou non.
QList<MagasinResume> magasins(int n)
{
    static const QStringList enseignes{QStringLiteral("Carrefour"), QStringLiteral("Géant"), QStringLiteral("Monoprix"),
                                       QStringLiteral("MG Maxi"), QStringLiteral("Aziza")};
    static const QStringList formats{QStringLiteral("hypermarche"), QStringLiteral("supermarche"),
                                     QStringLiteral("proximite"), QStringLiteral("agence"), QStringLiteral("autre")};
    static const QStringList gouvernorats{QStringLiteral("Tunis"), QStringLiteral("Sfax"), QStringLiteral("Sousse"),
                                          QStringLiteral("Médenine"), QStringLiteral("Béja")};
    QList<MagasinResume> liste;
    liste.reserve(n);
    for (int i = 0; i < n; ++i) {
        MagasinResume m;
        m.id = i + 1;
        m.enseigne = enseignes.at((i / 7) % enseignes.size());
        m.nom = i % 11 == 0 ? QString() : QStringLiteral("Magasin n° %1 de l’avenue principale").arg(i + 1);
        m.format = formats.at(i % formats.size());
        m.gouvernorat = gouvernorats.at(i % gouvernorats.size());
        m.nb_tg = i % 3;
        m.nb_cp = i % 4 == 0 ? 2 : 0;
        m.nb_fichiers = i % 5;
        liste.append(m);
    }
    return liste;
}

// Une fenêtre de 1200 sur 800 qui porte la liste, comme l'écran de la banque la remplit.
struct Vitrine {
    std::unique_ptr<QWidget> fenetre = std::make_unique<QWidget>();
    ListeMagasins *liste;
    RechercheMagasins recherche;

    explicit Vitrine(const QList<MagasinResume> &donnees) : recherche(donnees)
    {
        auto *disposition = new QVBoxLayout(fenetre.get());
        disposition->setContentsMargins(0, 0, 0, 0);
        liste = new ListeMagasins({}, {}, [] {});
        disposition->addWidget(liste);
        fenetre->resize(1200, 800);
        liste->definir(recherche.magasins(), recherche.rangs({}), {});
    }

    void montrer()
    {
        fenetre->show();
        QCoreApplication::processEvents();
        liste->vue()->viewport()->repaint();
    }

    // Une requête tapée : le filtre, le modèle refait, l'image suivante.
    void chercher(const QString &texte)
    {
        liste->definir(recherche.magasins(), recherche.rangs(texte), texte);
        QCoreApplication::processEvents();
        liste->vue()->viewport()->repaint();
    }
};

// Des requêtes qui gardent une part de la liste, une lettre de plus à chaque fois.
const QStringList &requetes()
{
    static const QStringList liste{QStringLiteral("c"), QStringLiteral("ca"), QStringLiteral("car"),
                                   QStringLiteral("carr tunis"), QStringLiteral("é"), QStringLiteral("")};
    return liste;
}

void BM_AfficherListe(benchmark::State &etat)
{
    mesure::afficherAChaqueTour<Vitrine>(etat, magasins(int(etat.range(0))));
}
BENCHMARK(BM_AfficherListe)->Arg(20)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_Rechercher(benchmark::State &etat)
{
    application();
    Vitrine vitrine(magasins(int(etat.range(0))));
    vitrine.montrer();
    qsizetype i = 0;
    for (auto _ : etat)
        vitrine.chercher(requetes().at(i++ % requetes().size()));
}
BENCHMARK(BM_Rechercher)->Arg(20)->Arg(2000)->Unit(benchmark::kMicrosecond);

qint64 tempsAffichage(const QList<MagasinResume> &donnees)
{
    return mesure::tempsAffichage<Vitrine>(donnees);
}

// Toutes les requêtes tapées l'une après l'autre, sur une liste montrée.
qint64 tempsRecherche(const QList<MagasinResume> &donnees)
{
    Vitrine vitrine(donnees);
    vitrine.montrer();
    QElapsedTimer chrono;
    chrono.start();
    for (const QString &texte : requetes())
        vitrine.chercher(texte);
    return chrono.nsecsElapsed();
}

void BM_Rapports(benchmark::State &etat)
{
    application();
    const QList<MagasinResume> beaucoup = magasins(2000);
    const QList<MagasinResume> peu = magasins(20);
    // Un premier passage met les polices et les icônes en cache.
    tempsAffichage(peu);
    tempsRecherche(peu);
    double affichage = 0;
    double recherche = 0;
    for (auto _ : etat) {
        affichage = rapport(9, tempsAffichage, beaucoup, peu);
        recherche = rapport(9, tempsRecherche, beaucoup, peu);
    }
    etat.counters[QStringLiteral("affichage_2000_sur_20").toStdString()] = affichage;
    etat.counters[QStringLiteral("recherche_2000_sur_20").toStdString()] = recherche;
}
BENCHMARK(BM_Rapports)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
