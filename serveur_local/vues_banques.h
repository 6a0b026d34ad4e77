#pragma once
// La banque des magasins telle que le client la lit : le résumé des listes et la fiche entière.

#include "serveur_local/atelier.h"

#include <QJsonObject>
#include <QString>

namespace serveur_local {

// Libellé d'un format de magasin ; une clé inconnue est rendue telle quelle.
QString libelleFormatMagasin(const QString &format);
QJsonObject magasinResumeJson(const Atelier &a, const QJsonObject &magasin);
QJsonObject magasinJson(const Atelier &a, const QJsonObject &magasin);

} // namespace serveur_local
