// Les banques de magasins et de véhicules, avec leurs positions et liens de carte.
#include "api/modeles/magasins.h"
#include "api/modeles/vehicules.h"
#include "commun.h"

using namespace modeles;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *donnees, size_t taille)
{
    fuzz::enregistrement<Magasin>(donnees, taille);
    fuzz::listeDe<MagasinResume>(donnees, taille);
    fuzz::enregistrement<Vehicule>(donnees, taille);
    return fuzz::listeDe<VehiculeResume>(donnees, taille);
}
