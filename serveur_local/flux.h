#pragma once
// Le flux de travail : les statuts et leurs 13 étapes, et une table simple des actions
// (statut de départ, statut d'arrivée, droit exigé). Les actions offertes, leurs raisons
// de blocage et les étapes où revenir se déduisent toutes de cette table.

#include "serveur_local/atelier.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace serveur_local {

class Contexte;

struct Statut {
    QString code;
    int etape;
    QString libelle;
};

const QList<Statut> &statuts();
int etapeDe(const QString &statut);        // 0 pour un statut inconnu
QString libelleStatut(const QString &statut);
bool estClos(const QString &statut);        // facturé, perdu ou annulé

// Une colonne du tableau de production : une étape de 1 à 12.
struct Colonne {
    int numero;
    QString nom;
    QString role;
    QString entree; // le statut par lequel on entre dans l'étape
};
const QList<Colonne> &colonnes();

struct ActionFlux {
    QString code;
    QString depuis;
    QString vers;
    QString libelle;
    QString style;
    bool commentaire;
    QStringList champs;
    QString droit; // vide : réservée à la direction
};
const QList<ActionFlux> &tableActions();

struct ActionOfferte {
    const ActionFlux *action;
    QStringList blocages;
};
// Les actions que l'utilisateur peut prendre maintenant sur le travail, dans l'ordre de la table.
QList<ActionOfferte> actionsPour(const Atelier &a, const QJsonObject &travail, int utilisateur);
QJsonArray actionsJson(const Atelier &a, const QJsonObject &travail, int utilisateur);
// Les étapes antérieures où l'utilisateur peut renvoyer le travail.
QJsonArray retoursJson(const Atelier &a, const QJsonObject &travail, int utilisateur);

// Les opérations du flux ; elles refusent (ErreurHttp) ce que la table ne permet pas.
void executerTransition(Contexte &ctx, QJsonObject &travail, const QString &code);
void revenirA(Contexte &ctx, QJsonObject &travail);

// Le travail, refusé quand il est clôturé (facturé, perdu ou annulé).
QJsonObject &travailOuvert(Atelier &a, int travail);
// Change le statut du travail, le trace dans l'historique et prévient l'équipe.
void passerA(Atelier &a, QJsonObject &travail, const QString &statut, int auteur, const QString &type,
             const QString &message = {});
// Trace un événement dans l'historique du travail.
void journaliser(Atelier &a, int travail, const QString &type, int auteur, const QString &message = {});
// Prévient ceux qui ont désormais une action sur le travail.
void prevenirEquipe(Atelier &a, const QJsonObject &travail, int auteur, const QString &message = {});
// Prévient les comptes qui ont l'un des droits donnés (la direction toujours).
void prevenirDroits(Atelier &a, const QStringList &droits, int auteur, const QString &evenement,
                    const QString &titre, const QString &texte, const QJsonObject &cible);

} // namespace serveur_local
