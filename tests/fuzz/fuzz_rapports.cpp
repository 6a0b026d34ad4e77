// Le tableau de bord, les tâches et le rapport des marges.
#include "api/modeles/listes.h"
#include "commun.h"

using namespace modeles;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *donnees, size_t taille)
{
    fuzz::enregistrement<TableauDeBord>(donnees, taille);
    fuzz::enregistrement<Taches>(donnees, taille);
    return fuzz::enregistrement<RapportMarges>(donnees, taille);
}
