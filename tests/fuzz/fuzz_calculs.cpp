// Le moteur de placement sur des saisies quelconques : il doit toujours finir,
// sans planter, avec une consommation finie et positive ou nulle.
#include "outils/calculs.h"
#include "commun.h"

#include <cmath>
#include <cstring>

namespace {

// A cursor over the fuzzer's bytes, which it does not own. Each successful read moves the pointer
// and shrinks the remaining size by the same amount.
struct Lecteur {
    const uint8_t *donnees;
    size_t taille;

    // With fewer than 8 bytes left it returns 0 and consumes nothing. The raw bits are copied, so
    // NaN, infinities and negative values reach the calculations too.
    double decimal()
    {
        double valeur = 0;
        if (taille >= sizeof valeur) {
            std::memcpy(&valeur, donnees, sizeof valeur);
            donnees += sizeof valeur;
            taille -= sizeof valeur;
        }
        return valeur;
    }

    long long entier()
    {
        long long valeur = 0;
        if (taille >= 4) {
            int32_t lu;
            std::memcpy(&lu, donnees, sizeof lu);
            donnees += 4;
            taille -= 4;
            valeur = lu;
        }
        return valeur;
    }
};

void verifier(const Pose &pose)
{
    // NaN compares false with everything, so the sign test alone would let it through.
    if (!std::isfinite(pose.quantiteConsommee) || pose.quantiteConsommee < 0)
        __builtin_trap();
    (void)pose.partsAuCentieme();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *donnees, size_t taille)
{
    Lecteur lecteur{donnees, taille};
    const double laize = lecteur.decimal();
    const double recouvrement = lecteur.decimal();
    const double hauteurPlaque = lecteur.decimal();
    std::vector<Calculs::Item> items;
    // An item takes 8 + 8 + 4 = 20 bytes, so none is filled halfway. Braces evaluate left to
    // right, which fixes the read order.
    while (lecteur.taille >= 20 && items.size() < 64)
        items.push_back({lecteur.decimal(), lecteur.decimal(), lecteur.entier() % 2000});

    verifier(Calculs::surRouleau(items, laize, recouvrement));
    verifier(Calculs::surPlaques(items, laize, hauteurPlaque));
    if (!items.empty())
        (void)Calculs::metresLineaires(items[0].largeur, items[0].hauteur, items[0].quantite, laize, recouvrement);
    return 0;
}
