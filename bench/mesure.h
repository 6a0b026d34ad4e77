#pragma once

// L'échafaudage commun des mesures à l'écran : l'application hors écran, le vidage des
// suppressions différées, et le rapport des médianes de deux tailles.

#include "theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QList>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace mesure {

inline QApplication &application()
{
    static int argc = 1;
    static char nom[] = "bench_orvane";
    static char *argv[] = {nom, nullptr};
    static QApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // La plateforme hors écran le redit à chaque fenêtre montrée : rien à apprendre là.
        static const QtMessageHandler precedent = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext &contexte, const QString &message) {
                if (!message.contains(QLatin1String("propagateSizeHints")))
                    precedent(type, contexte, message);
            });
        auto *a = new QApplication(argc, argv);
        appliquerTheme(*a);
        return a;
    }();
    return *app;
}

inline void vider()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Chaque tour montre une vitrine neuve de ces données ; sa destruction et le vidage des
// suppressions différées se font hors du chrono.
template<typename Vitrine, typename Donnees>
void afficherAChaqueTour(benchmark::State &etat, const Donnees &donnees)
{
    application();
    for (auto _ : etat) {
        auto vitrine = std::make_unique<Vitrine>(donnees);
        vitrine->montrer();
        etat.PauseTiming();
        vitrine.reset();
        vider();
        etat.ResumeTiming();
    }
}

// Le temps de montrer une vitrine neuve de ces données, en nanosecondes ; elle est détruite
// ensuite, hors du temps rendu.
template<typename Vitrine, typename Donnees>
qint64 tempsAffichage(const Donnees &donnees)
{
    QElapsedTimer chrono;
    chrono.start();
    auto vitrine = std::make_unique<Vitrine>(donnees);
    vitrine->montrer();
    const qint64 ns = chrono.nsecsElapsed();
    vitrine.reset();
    vider();
    return ns;
}

// Le rapport des médianes de deux mesures, prises à tour de rôle pour que la charge de la
// machine pèse autant sur l'une que sur l'autre.
template<typename F, typename T>
double rapport(int n, F &&mesure, const QList<T> &beaucoup, const QList<T> &peu)
{
    std::vector<qint64> grand;
    std::vector<qint64> petit;
    for (int i = 0; i < n; ++i) {
        grand.push_back(mesure(beaucoup));
        petit.push_back(mesure(peu));
    }
    std::sort(grand.begin(), grand.end());
    std::sort(petit.begin(), petit.end());
    return double(grand.at(grand.size() / 2)) / double(std::max<qint64>(1, petit.at(petit.size() / 2)));
}

} // namespace mesure
