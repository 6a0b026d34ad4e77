// Le journal du stock avec 5 000 mouvements contre 50 : le temps de le montrer (modèle
// rempli, mise en page et première image) et celui de le faire défiler (vingt pas d'une
// page, chacun peint). Seules les lignes visibles sont peintes et la hauteur d'une ligne se
// mesure sans composer de texte : les rapports « 5000 / 50 » doivent rester sous 1,3.
// BM_Rapports donne les compteurs affichage_5000_sur_50 et defilement_5000_sur_50.

#include "ecrans/stock_pieces.h"
#include "theme.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QScrollBar>
#include <QVBoxLayout>

#include "mesure.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

using modeles::MouvementStock;

namespace {

using mesure::application;
using mesure::rapport;
using mesure::vider;

// Des mouvements variés : les quatre types, avec travail, note ou pièce selon le cas.
QList<MouvementStock> mouvements(int n)
{
    static const QStringList types{QStringLiteral("entree"), QStringLiteral("sortie"), QStringLiteral("gache"),
                                   QStringLiteral("ajustement")};
    QList<MouvementStock> liste;
    liste.reserve(n);
    for (int i = 0; i < n; ++i) {
        MouvementStock m;
        m.date = QDateTime(QDate(2026, 3, 1), QTime(8, 0)).addSecs(-600 * i);
        m.article.designation = QStringLiteral("Vinyle monomère blanc — %1 cm").arg(100 + i % 60);
        m.article.unite = QStringLiteral("ml");
        m.type = types.at(i % 4);
        m.type_libelle = QStringLiteral("Mouvement");
        m.quantite = i % 4 == 0 ? 25 : -3.5;
        m.stock_apres = 100 + i % 50;
        m.utilisateur = modeles::Personne{};
        m.utilisateur->nom = QStringLiteral("Karim Trabelsi");
        if (i % 4 == 1)
            m.travail = modeles::ReferenceTravail{4 + i, QStringLiteral("T-2026-%1").arg(i), QStringLiteral("Vitrine")};
        if (i % 4 == 2)
            m.note = QStringLiteral("Chute de découpe");
        if (i % 4 == 0) {
            m.fournisseur = QStringLiteral("Médias Grand Format");
            m.cout_unitaire = 6.2;
            m.piece = 3;
        }
        liste.append(m);
    }
    return liste;
}

// Une fenêtre de 1200 sur 800 qui porte la liste du journal, remplie comme ses pages.
struct Vitrine {
    std::unique_ptr<QWidget> fenetre = std::make_unique<QWidget>();
    ModeleMouvements *modele;
    QListView *vue;

    explicit Vitrine(const QList<MouvementStock> &donnees)
    {
        auto *disposition = new QVBoxLayout(fenetre.get());
        disposition->setContentsMargins(0, 0, 0, 0);
        modele = new ModeleMouvements(true, true, true, fenetre.get());
        vue = new QListView;
        vue->setModel(modele);
        preparerVueMouvements(vue);
        disposition->addWidget(vue);
        fenetre->resize(1200, 800);
        // Les pages arrivent de cinquante en cinquante.
        for (qsizetype debut = 0; debut < donnees.size(); debut += 50)
            modele->ajouter(donnees.mid(debut, 50));
    }

    void montrer()
    {
        fenetre->show();
        QCoreApplication::processEvents();
        vue->viewport()->repaint();
    }

    // Les lots de mesure qui restent, hors du temps compté.
    void terminerMiseEnPage()
    {
        for (int i = 0; i < 200; ++i)
            QCoreApplication::processEvents();
    }

    void defiler()
    {
        QScrollBar *barre = vue->verticalScrollBar();
        for (int pas = 0; pas < 20; ++pas) {
            barre->setValue(std::min(barre->maximum(), barre->value() + vue->viewport()->height()));
            vue->viewport()->repaint();
        }
        barre->setValue(0);
    }
};

void BM_AfficherJournal(benchmark::State &etat)
{
    mesure::afficherAChaqueTour<Vitrine>(etat, mouvements(int(etat.range(0))));
}
BENCHMARK(BM_AfficherJournal)->Arg(50)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_DefilerJournal(benchmark::State &etat)
{
    application();
    Vitrine vitrine(mouvements(int(etat.range(0))));
    vitrine.montrer();
    vitrine.terminerMiseEnPage();
    for (auto _ : etat)
        vitrine.defiler();
}
BENCHMARK(BM_DefilerJournal)->Arg(50)->Arg(5000)->Unit(benchmark::kMillisecond);

qint64 tempsAffichage(const QList<MouvementStock> &donnees)
{
    return mesure::tempsAffichage<Vitrine>(donnees);
}

qint64 tempsDefilement(const QList<MouvementStock> &donnees)
{
    Vitrine vitrine(donnees);
    vitrine.montrer();
    vitrine.terminerMiseEnPage();
    QElapsedTimer chrono;
    chrono.start();
    vitrine.defiler();
    return chrono.nsecsElapsed();
}

void BM_Rapports(benchmark::State &etat)
{
    application();
    const QList<MouvementStock> beaucoup = mouvements(5000);
    const QList<MouvementStock> peu = mouvements(50);
    // Un premier passage met les polices et les icônes en cache.
    tempsAffichage(peu);
    tempsDefilement(peu);
    double affichage = 0;
    double defilement = 0;
    for (auto _ : etat) {
        affichage = rapport(9, tempsAffichage, beaucoup, peu);
        defilement = rapport(9, tempsDefilement, beaucoup, peu);
    }
    etat.counters[QStringLiteral("affichage_5000_sur_50").toStdString()] = affichage;
    etat.counters[QStringLiteral("defilement_5000_sur_50").toStdString()] = defilement;
}
BENCHMARK(BM_Rapports)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
