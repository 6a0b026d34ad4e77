#pragma once
// Avant de détruire le client d'un test : les écrans partis, un dernier aller-retour laisse
// arriver les réponses encore en route, pour qu'aucune attente ne survive au client.

#include "support/environnement.h"

#include <QCoreApplication>
#include <QEvent>

namespace test {

inline void laisserArriverLesReponses(Environnement &e)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    e.serveur.route("GET", QStringLiteral("/api/v1/fin-du-test/"), ReponseScriptee::vide());
    try {
        attendre(e.client.get(QStringLiteral("fin-du-test/")));
    } catch (...) {
        // Seul compte l'aller-retour.
    }
}

} // namespace test
