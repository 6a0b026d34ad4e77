// L'utilisateur connecté et les petites fiches de personnes et de clients.
#include "api/modeles/utilisateurs.h"
#include "commun.h"

using namespace modeles;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *donnees, size_t taille)
{
    fuzz::enregistrement<Moi>(donnees, taille);
    fuzz::enregistrement<Personne>(donnees, taille);
    fuzz::enregistrement<Client>(donnees, taille);
    return fuzz::listeDe<NotificationOrvane>(donnees, taille);
}
