#pragma once
// Administration : comptes, rôles, catalogue des codes, appareils et réglages, tels que le client les lit.

#include "serveur_local/atelier.h"

#include <QJsonArray>
#include <QJsonObject>

namespace serveur_local {

QJsonObject utilisateurAdminJson(const Atelier &a, const QJsonObject &u);
QJsonObject roleAdminJson(const Atelier &a, const QJsonObject &role);
QJsonObject catalogueJson();
QJsonArray appareilsJson(const Atelier &a);
QJsonObject parametresJson(const Atelier &a);

// Les codes d'événements de notification, dans l'ordre du catalogue.
const QStringList &tousLesEvenements();

} // namespace serveur_local
