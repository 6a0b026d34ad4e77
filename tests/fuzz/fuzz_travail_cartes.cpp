// Les listes de cartes de travaux et les colonnes du tableau de production.
#include "api/modeles/listes.h"
#include "commun.h"

using namespace modeles;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *donnees, size_t taille)
{
    fuzz::listeDe<TravailCarte>(donnees, taille);
    fuzz::listeDe<TravailAFacturer>(donnees, taille);
    return fuzz::listeDe<ColonneProduction>(donnees, taille);
}
