// Les enregistrements du stock et des machines.
#include "api/modeles/stock.h"
#include "commun.h"

using namespace modeles;

// Each call parses the bytes afresh. The first five types decode only a JSON object, while the
// last hands whatever value was parsed to the list reader.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *donnees, size_t taille)
{
    fuzz::enregistrement<ArticleStock>(donnees, taille);
    fuzz::enregistrement<TypeMatiere>(donnees, taille);
    fuzz::enregistrement<Fournisseur>(donnees, taille);
    fuzz::enregistrement<PieceFournisseur>(donnees, taille);
    fuzz::enregistrement<MouvementStock>(donnees, taille);
    return fuzz::listeDe<Machine>(donnees, taille);
}
