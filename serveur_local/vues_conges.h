#pragma once
// Les congés tels que le client les lit : demandes, décompte des jours, soldes annuels.

#include "serveur_local/atelier.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace serveur_local {

// Le décompte des jours de travail d'une période (lundi au samedi, hors fériés), demi-journées comprises.
double joursDeTravail(const Atelier &a, const QDate &debut, bool debutApresMidi, const QDate &fin, bool finMidi);
// « 2,5 jours », écrit à la française.
QString texteJours(double jours);
// Le congé vu par l'utilisateur `moi` ; `approbation` ajoute le solde après, les collègues absents
// et les travaux touchés.
QJsonObject congeJson(const Atelier &a, const QJsonObject &conge, int moi, bool approbation = false);
QJsonObject soldeJson(const Atelier &a, int personne, int annee, int moi);
// Les demandes en attente, avec ce qu'il faut pour décider ; vide pour qui n'approuve pas.
QJsonArray congesAApprouverJson(const Atelier &a, int moi);
// Le planning du mois qui commence à `premier` : ses jours, le personnel par rôle, les congés
// approuvés ou en attente qui le touchent.
QJsonObject planningJson(const Atelier &a, const QDate &premier, int moi);
// Les travaux que la personne tient pendant la période.
QJsonArray travauxConcernes(const Atelier &a, int personne, const QDate &debut, const QDate &fin);

} // namespace serveur_local
