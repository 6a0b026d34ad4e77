#pragma once
// Lecture des corps JSON d'après un schéma : chaque clé connue est vérifiée, convertie
// et recopiée ; une forme fausse donne 400 avec la liste des erreurs, un droit manquant 403.

#include "serveur_local/contexte.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace serveur_local {

enum class Genre {
    Texte,
    Entier,          // entier quelconque
    EntierNaturel,   // 0 ou plus
    EntierPositif,   // 1 ou plus
    Decimal,         // nombre JSON ou texte décimal à point ; gardé en nombre
    DecimalPositif,  // 0 ou plus
    Date,            // « AAAA-MM-JJ »
    DateHeure,       // ISO-8601 ; gardée en UTC
    Booleen,
    ListeEntiers,
    ListeTextes,
    Choix,           // un texte parmi « choix »
    ListeChoix,      // des textes parmi « choix »
    Utilisateur,     // id d'un compte
    ListeUtilisateurs,
    Client,
    Machine,
    Article,
    TypeMatiere,
    Fournisseur,
    Magasin,
};

struct Champ {
    QString cle;
    Genre genre;
    QString droit = {};     // droit exigé pour envoyer la clé ; aucun quand vide
    QStringList choix = {};
    bool nul = true;        // null accepté (la clé est alors effacée)
};

// Recopie dans « cible » les clés du corps que le schéma connaît ; les autres sont ignorées.
// « requis » : clés qui doivent être présentes, non nulles et, pour un texte, non vides.
void appliquer(Contexte &ctx, const QJsonObject &corps, const QList<Champ> &schema, QJsonObject &cible,
               const QStringList &requis = {});

// Raccourci : le corps de la requête lu d'après le schéma, dans un objet neuf.
QJsonObject lire(Contexte &ctx, const QList<Champ> &schema, const QStringList &requis = {});

// Un nombre décimal écrit en texte à point, ou un nombre JSON.
std::optional<double> decimal(const QJsonValue &valeur);

} // namespace serveur_local
