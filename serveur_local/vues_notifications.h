#pragma once
// Les notifications telles que le client les lit.

#include "serveur_local/atelier.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace serveur_local {

QJsonObject notificationJson(const QJsonObject &notification);
int nonLues(const Atelier &a, int utilisateur);

} // namespace serveur_local
