#pragma once
// Les points d'attache du rapport de plantages : son démarrage, avant la mise en place des
// formats de date, et le suivi de l'utilisateur connecté. Le bureau n'a pas de rapporteur :
// rien n'est jamais envoyé.

#include <QString>

#include <optional>

class Session;

class Plantages
{
public:
    // Le démarrage du rapport : rien à lancer, l'indicateur d'activité reste faux.
    static void demarrer();
    // Suit l'identifiant de l'utilisateur connecté à chaque notification de la session,
    // et une fois tout de suite.
    static void suivre(Session &session);

    static bool actif();
    // Le dernier identifiant transmis au rapporteur ; aucun tant que rien ne l'a été.
    static std::optional<QString> dernierUtilisateur();
};
