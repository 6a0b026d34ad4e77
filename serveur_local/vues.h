#pragma once
// Les enregistrements tels que le client les lit, construits depuis l'atelier en mémoire.
// Les montants ne partent qu'avec le droit « voir_montants », les coûts qu'avec « voir_couts ».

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
QJsonObject clientJson(const QJsonObject &client);
QJsonObject articleCourtJson(const QJsonObject &article);
QJsonObject articleJson(const Atelier &a, const QJsonObject &article);
QJsonObject machineJson(const Atelier &a, const QJsonObject &machine);

QJsonObject elementJson(const Atelier &a, const QJsonObject &element);
QJsonObject pointDeVenteJson(const Atelier &a, const QJsonObject &point);
QJsonObject batJson(const Atelier &a, const QJsonObject &bat);
QJsonObject photoJson(const QJsonObject &photo);
QJsonObject bonLivraisonJson(const Atelier &a, const QJsonObject &bon);
QJsonObject evenementJson(const Atelier &a, const QJsonObject &evenement);
QJsonObject justificatifJson(const Atelier &a, const QJsonObject &justificatif);
QJsonObject notificationJson(const QJsonObject &notification);

// Le travail complet de la fiche, vu par l'utilisateur (ses actions, ses retours, ses droits).
QJsonObject travailJson(const Atelier &a, const QJsonObject &travail, int utilisateur);
// Le travail court des listes et des tableaux.
QJsonObject carteJson(const Atelier &a, const QJsonObject &travail, int utilisateur);

int nonLues(const Atelier &a, int utilisateur);
QString libelleTypeTravail(const QString &code);
// Libellé d'un code de finition, tel que l'atelier l'écrit.
QString libelleFinitionServeur(const QString &code);

} // namespace serveur_local
