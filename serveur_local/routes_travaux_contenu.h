#pragma once
// Lecture d'un élément et d'un point de vente envoyés, partagée avec la création d'un travail
// qui les reçoit dans son propre corps.

#include "serveur_local/contexte.h"

#include <QJsonObject>

namespace serveur_local {

// Un nouvel élément du travail d'après « corps » : désignation exigée, clés vérifiées,
// matière, plaque et machine choisies ; refus 400 ou 403 comme pour un ajout seul.
void lireElementEnvoye(Contexte &ctx, const QJsonObject &travail, const QJsonObject &corps, QJsonObject &element);
// Un nouveau point de vente d'après « corps » : nom exigé.
void lirePointEnvoye(Contexte &ctx, const QJsonObject &corps, QJsonObject &point);

} // namespace serveur_local
