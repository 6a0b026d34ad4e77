#pragma once
// Les travaux tels que le client les lit, construits depuis l'atelier en mémoire.
// Les montants ne partent qu'avec le droit « voir_montants », les coûts qu'avec « voir_couts ».

#include "serveur_local/atelier.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace serveur_local {

QJsonObject clientJson(const QJsonObject &client);
QJsonObject machineJson(const Atelier &a, const QJsonObject &machine);

QJsonObject elementJson(const Atelier &a, const QJsonObject &element);
QJsonObject pointDeVenteJson(const Atelier &a, const QJsonObject &point);
QJsonObject batJson(const Atelier &a, const QJsonObject &bat);
QJsonObject photoJson(const QJsonObject &photo);
QJsonObject bonLivraisonJson(const Atelier &a, const QJsonObject &bon);
QJsonObject evenementJson(const Atelier &a, const QJsonObject &evenement);
QJsonObject justificatifJson(const Atelier &a, const QJsonObject &justificatif);

// Le travail complet de la fiche, vu par l'utilisateur (ses actions, ses retours, ses droits).
QJsonObject travailJson(const Atelier &a, const QJsonObject &travail, int utilisateur);
// Le travail court des listes et des tableaux.
QJsonObject carteJson(const Atelier &a, const QJsonObject &travail, int utilisateur);

QString libelleTypeTravail(const QString &code);
// Libellé d'un code de finition, tel que l'atelier l'écrit.
QString libelleFinitionServeur(const QString &code);

} // namespace serveur_local
