// Coût de la construction des enregistrements comparé à la seule lecture JSON
// des mêmes octets : le compteur « rapport » donne (lecture + construction) / lecture.

#include "api/modeles/listes.h"
#include "api/modeles/travail.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>

namespace {

// A missing file aborts the whole run through qFatal, whereas unreadable JSON or an absent key
// gives an empty object.
QJsonObject exemple(const char *fichier, const char *nom)
{
    QFile f(QStringLiteral(ORVANE_FIXTURES "/modeles/") + QLatin1String(fichier));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("fixture introuvable : %s", fichier);
    return QJsonDocument::fromJson(f.readAll()).object().value(QLatin1String(nom)).toObject();
}

// Takes the object by value, so the caller's sample stays intact and can be stamped again with
// another id; an id already present is replaced.
QJsonObject avecId(QJsonObject objet, qint64 id)
{
    objet.insert(QStringLiteral("id"), id);
    return objet;
}

QByteArray octets(const QJsonArray &liste)
{
    return QJsonDocument(liste).toJson(QJsonDocument::Compact);
}

QByteArray octets(const QJsonObject &objet)
{
    return QJsonDocument(objet).toJson(QJsonDocument::Compact);
}

QByteArray milleTravaux()
{
    const QJsonObject travail = exemple("travail.json", "travail");
    QJsonArray liste;
    for (int i = 1; i <= 1000; ++i)
        liste.append(avecId(travail, i));
    return octets(liste);
}

QByteArray travailDe300Elements()
{
    QJsonObject travail = exemple("travail.json", "travail");
    // The first element serves as the mould for all 300, so the sample must hold at least one.
    const QJsonObject element = travail.value(QStringLiteral("elements")).toArray().first().toObject();
    QJsonArray elements;
    for (int i = 1; i <= 300; ++i)
        elements.append(avecId(element, i));
    travail.insert(QStringLiteral("elements"), elements);
    return octets(travail);
}

// Ids run from depart to depart + nombre - 1, so callers choose ranges that do not meet.
QJsonArray cartes(int nombre, int depart = 1)
{
    const QJsonObject carte = exemple("listes.json", "carte");
    QJsonArray liste;
    for (int i = 0; i < nombre; ++i)
        liste.append(avecId(carte, depart + i));
    return liste;
}

QByteArray tableauDeProduction()
{
    const QJsonObject colonne = exemple("listes.json", "colonne");
    QJsonArray colonnes;
    for (int etape = 1; etape <= 13; ++etape) {
        QJsonObject c = colonne;
        // Shares out 5000 cards without loss: 5000 / 13 is 384 with 8 left over, so columns 1 to 8
        // take 385 cards and the other five take 384.
        const int nombre = 5000 / 13 + (etape <= 5000 % 13 ? 1 : 0);
        // Steps of 1000 keep ids distinct between columns: the first holds 1000 to 1384, the
        // second starts at 2000.
        c.insert(QStringLiteral("travaux"), cartes(nombre, etape * 1000));
        colonnes.append(c);
    }
    return octets(colonnes);
}

// Returns the mean duration of one call, in seconds; tours must be above zero because it divides
// the total.
double secondes(const std::function<void()> &travail, int tours)
{
    const auto debut = std::chrono::steady_clock::now();
    for (int i = 0; i < tours; ++i)
        travail();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count() / tours;
}

// Mesure la lecture seule, puis lecture et construction, et publie le rapport des deux.
template<typename Construire>
void mesurer(benchmark::State &etat, const QByteArray &donnees, Construire construire)
{
    // The baseline is timed by hand, outside the benchmark loop, and DoNotOptimize stops the
    // compiler from dropping a parse whose result is unused.
    const double lecture = secondes([&] { benchmark::DoNotOptimize(QJsonDocument::fromJson(donnees)); }, 5);
    for (auto _ : etat) {
        const QJsonDocument document = QJsonDocument::fromJson(donnees);
        benchmark::DoNotOptimize(construire(document));
    }
    // Timed again with the same helper and the same 5 rounds as the baseline, so both terms of the
    // ratio are means taken alike. For example, 30 ms against 20 ms gives 1.5, meaning
    // construction adds half the cost of parsing.
    const double complet = secondes([&] { benchmark::DoNotOptimize(construire(QJsonDocument::fromJson(donnees))); }, 5);
    etat.counters["rapport"] = complet / lecture;
    etat.counters["octets"] = static_cast<double>(donnees.size());
}

void milleTravauxComplets(benchmark::State &etat)
{
    // Static because the library may call this function several times while it settles the
    // iteration count; the bytes are built once, before any timing.
    static const QByteArray donnees = milleTravaux();
    mesurer(etat, donnees, [](const QJsonDocument &d) { return modeles::liste<modeles::Travail>(d.array()); });
}

void unTravailDe300Elements(benchmark::State &etat)
{
    static const QByteArray donnees = travailDe300Elements();
    mesurer(etat, donnees, [](const QJsonDocument &d) { return modeles::Travail::json(d.object()); });
}

void cinqMilleCartes(benchmark::State &etat)
{
    static const QByteArray donnees = octets(cartes(5000));
    mesurer(etat, donnees, [](const QJsonDocument &d) { return modeles::liste<modeles::TravailCarte>(d.array()); });
}

void tableauDe13Colonnes(benchmark::State &etat)
{
    static const QByteArray donnees = tableauDeProduction();
    mesurer(etat, donnees,
            [](const QJsonDocument &d) { return modeles::liste<modeles::ColonneProduction>(d.array()); });
}

} // namespace

BENCHMARK(milleTravauxComplets)->Unit(benchmark::kMillisecond);
BENCHMARK(unTravailDe300Elements)->Unit(benchmark::kMillisecond);
BENCHMARK(cinqMilleCartes)->Unit(benchmark::kMillisecond);
BENCHMARK(tableauDe13Colonnes)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
