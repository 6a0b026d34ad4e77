#pragma once
// L'équipe telle que le client la lit : le compte connecté et les personnes citées.

#include "serveur_local/atelier.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace serveur_local {

QString nomDe(const Atelier &a, int utilisateur);
// Une personne de l'équipe, ou null quand la valeur n'est pas l'id d'un compte.
QJsonValue personneJson(const Atelier &a, const QJsonValue &id);
QJsonArray personnesJson(const Atelier &a, const QJsonValue &ids);
QJsonObject moiJson(const Atelier &a, int utilisateur);

} // namespace serveur_local
