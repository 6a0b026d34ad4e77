// Les congés, les soldes, le planning et les fiches d'administration.
#include "api/modeles/administration.h"
#include "api/modeles/conges.h"
#include "commun.h"

using namespace modeles;

// The same bytes are offered to each record type in turn. A decoding error is absorbed inside the
// harness, so a type that rejects them does not keep the following ones from running.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *donnees, size_t taille)
{
    fuzz::enregistrement<Conge>(donnees, taille);
    fuzz::enregistrement<SoldeConges>(donnees, taille);
    fuzz::enregistrement<PlanningConges>(donnees, taille);
    fuzz::enregistrement<UtilisateurAdmin>(donnees, taille);
    fuzz::enregistrement<RoleAdmin>(donnees, taille);
    fuzz::enregistrement<AppareilConnecte>(donnees, taille);
    return fuzz::enregistrement<Parametres>(donnees, taille);
}
