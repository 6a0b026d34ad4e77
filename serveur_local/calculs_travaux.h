#pragma once
// Ce que le serveur calcule pour ses réponses : surfaces, besoins de matière, temps
// d'impression, files des machines, retards, coût de revient et marge d'un travail.

#include "serveur_local/atelier.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace serveur_local {

double arrondi(double valeur, int decimales = 3);
// Quantité écrite à la française avec son unité : « 12,5 ml ».
QString quantiteTexte(double quantite, const QString &unite);

// Surface d'un élément en m², toutes pièces comprises ; 0 sans dimensions.
double surfaceElement(const QJsonObject &element);
double surfaceTravail(const Atelier &a, int travail);
// Besoin de matière d'un élément dans l'unité de son article (mètres de rouleau, plaques).
std::optional<double> besoinElement(const Atelier &a, const QJsonObject &element);
std::optional<double> plaquesElement(const Atelier &a, const QJsonObject &element);

struct BesoinArticle {
    const QJsonObject *article;
    double quantite;
    double stock() const;
    QString unite() const;
    bool suffisant() const { return stock() >= quantite; }
};
// Besoins des éléments pas encore imprimés, par article, dans l'ordre des éléments.
QList<BesoinArticle> besoinsMatiere(const Atelier &a, const QJsonObject &travail);

QJsonObject *dernierBat(Atelier &a, int travail);
const QJsonObject *dernierBat(const Atelier &a, int travail);

bool enRetard(const Atelier &a, const QJsonObject &travail);
bool urgent(const QJsonObject &travail);
// Le filtre des listes et du tableau : « tous » (ou rien), « urgents », « pose », ou le code
// d'une machine où passe un élément du travail.
bool convientAuFiltre(const Atelier &a, const QJsonObject &travail, const QString &filtre);
// La personne qui tient l'étape actuelle du travail.
std::optional<int> responsable(const QJsonObject &travail);
bool concerne(const QJsonObject &travail, int utilisateur);

QJsonObject tempsImpression(const Atelier &a, const QJsonObject &travail);
// File d'attente d'une machine : travaux, éléments, m² et minutes, m² du mois.
struct FileMachine {
    int travaux = 0;
    int elements = 0;
    double m2 = 0;
    double m2Mois = 0;
};
FileMachine fileMachine(const Atelier &a, int machine);

// Le coût de revient d'un travail, tel que le lit la section des coûts.
QJsonObject coutsTravail(const Atelier &a, const QJsonObject &travail);
// Les références de coût qu'estime le formulaire d'un travail : tirées des paramètres et du
// coût horaire des rôles, elles suivent l'onglet des coûts.
QJsonObject referencesCouts(const Atelier &a);

} // namespace serveur_local
