#pragma once
// La banque des magasins telle que le client la lit : le résumé des listes et la fiche entière.

#include "serveur_local/atelier.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace serveur_local {

// Les quinze clés de dimension d'un mobilier, en cm.
const QStringList &clesDimensionsMobilier();
// Libellé d'un format de magasin ; une clé inconnue est rendue telle quelle.
QString libelleFormatMagasin(const QString &format);
QJsonObject magasinResumeJson(const Atelier &a, const QJsonObject &magasin);
QJsonObject magasinJson(const Atelier &a, const QJsonObject &magasin);

} // namespace serveur_local
