// La lecture des nombres tapés : tout texte donne un nombre fini ou rien.
#include "outils/format.h"
#include "commun.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *donnees, size_t taille)
{
    const QString texte = QString::fromUtf8(fuzz::octets(donnees, taille));
    const std::optional<double> valeur = Format::lire(texte);
    if (valeur && !std::isfinite(*valeur))
        __builtin_trap();
    if (valeur)
        (void)Format::saisie(valeur);
    return 0;
}
