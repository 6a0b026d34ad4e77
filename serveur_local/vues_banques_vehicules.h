#pragma once
// La banque des véhicules telle que le client la lit : le résumé de la liste et la fiche
// entière avec ses mesures et ses fichiers.

#include "serveur_local/atelier.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace serveur_local {

// Les douze textes d'un modèle, dans l'ordre de la fiche.
const QStringList &textesVehicule();
QJsonObject vehiculeResumeJson(const QJsonObject &vehicule);
QJsonObject vehiculeJson(const Atelier &a, const QJsonObject &vehicule);

} // namespace serveur_local
