#pragma once
// La table des routes : méthode, motif de chemin et gestionnaire.
// Motifs relatifs à /api/v1/ ("travaux/{id}/transitions/{code}/") ou absolus ("/media/{*}").
// {id} : un entier décimal ; {code} : lettres minuscules, chiffres et « _ » ;
// {nom} : un segment quelconque ; {*} : le reste du chemin (dernier segment du motif).

#include "serveur_local/http.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace serveur_local {

class Contexte;

using Gestionnaire = std::function<Reponse(Contexte &)>;

enum class Acces {
    Public,   // sans jeton
    Connecte, // jeton porteur valide exigé
};

struct Route {
    QByteArray methode;
    QStringList segments;
    bool barreFinale = false;
    Acces acces = Acces::Connecte;
    Gestionnaire gestionnaire;
};

class Routeur
{
public:
    void ajouter(QByteArray methode, const QString &motif, Gestionnaire gestionnaire,
                 Acces acces = Acces::Connecte);

    struct Resultat {
        const Route *route = nullptr;
        QStringList valeurs;      // les valeurs des segments variables, dans l'ordre
        bool cheminConnu = false; // le chemin existe pour une autre méthode
    };
    Resultat trouver(const QByteArray &methode, const QString &chemin) const;

private:
    QList<Route> _routes;
};

// Chaque domaine inscrit ses routes dans la table ; un fichier routes_<domaine> par domaine,
// nommé d'après la façade du client (les travaux, trop longs pour un fichier, en plusieurs).
void routesSession(Routeur &routeur);
void routesNotifications(Routeur &routeur);
void routesTravaux(Routeur &routeur);
void routesTravauxContenu(Routeur &routeur);
void routesTravauxProduction(Routeur &routeur);
void routesTravauxReferences(Routeur &routeur);
void routesTravauxPilotage(Routeur &routeur);
void routesFichiers(Routeur &routeur);
void routesStock(Routeur &routeur);
void routesStockTypes(Routeur &routeur);
void routesConges(Routeur &routeur);
void routesBanques(Routeur &routeur);
void routesBanquesVehicules(Routeur &routeur);
void routesBanquesMagasins(Routeur &routeur);
void routesAdministration(Routeur &routeur);

} // namespace serveur_local
