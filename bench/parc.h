/*
 * Builds the same stock and machines at every call, from constants alone, so that timings from
 * different runs bear on identical data. The two functions share no state, and each returns a new
 * list that the caller may change freely.
 */
#pragma once

// Le stock et le parc de machines communs aux mesures du placement : 5 types de rouleau en
// 4 laizes, 10 types de plaque en 2 épaisseurs, 6 machines de 110 à 320 cm.

#include "api/modeles/stock.h"

#include <QList>
#include <QString>

namespace parc {

inline QList<modeles::ArticleStock> articles()
{
    QList<modeles::ArticleStock> liste;
    // The counter runs on through both loops, giving rolls ids 1 to 20 and plates 21 to 40.
    qint64 id = 1;
    for (qint64 type = 1; type <= 5; ++type) {
        for (const double laize : {106.0, 137.0, 160.0, 320.0}) {
            modeles::ArticleStock a;
            a.id = id++;
            a.type = type;
            a.type_nom = QStringLiteral("Type %1").arg(type);
            a.forme = QStringLiteral("rouleau");
            a.imprimable = true;
            a.laize_cm = laize;
            a.stock = 50 + 10 * static_cast<double>(type);
            liste.append(a);
        }
    }
    // Starting at 10 keeps plate types apart from roll types 1 to 5; the benchmarks draw their
    // requested types from these same ranges.
    for (qint64 type = 10; type < 20; ++type) {
        for (const double epaisseur : {3.0, 5.0}) {
            modeles::ArticleStock a;
            a.id = id++;
            a.type = type;
            a.forme = QStringLiteral("plaque");
            a.imprimable = true;
            a.largeur_cm = 305;
            a.hauteur_cm = 205;
            a.epaisseur_mm = epaisseur;
            a.stock = 12;
            liste.append(a);
        }
    }
    return liste;
}

inline QList<modeles::Machine> machines()
{
    QList<modeles::Machine> liste;
    for (const double laize : {110.0, 140.0, 162.0, 162.0, 250.0, 320.0}) {
        modeles::Machine m;
        // Read before the append, so ids start at 1.
        m.id = liste.size() + 1;
        m.nom = QStringLiteral("Machine %1").arg(m.id);
        m.laize_max_cm = laize;
        liste.append(m);
    }
    return liste;
}

} // namespace parc
