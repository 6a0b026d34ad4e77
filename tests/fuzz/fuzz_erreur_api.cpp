// ErreurApi::depuisReponse sur tout statut d'erreur et tout corps.
#include "api/client.h"
#include "commun.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *donnees, size_t taille)
{
    if (taille < 2)
        return 0;
    // Two bytes, low one first, give 400 to 599: 0x2C 0x01 is 300, 300 % 200 is 100, so the status
    // is 500.
    const int statut = 400 + (donnees[0] | (donnees[1] << 8)) % 200;
    const QByteArray corps = fuzz::octets(donnees + 2, taille - 2);
    const ErreurApi erreur = ErreurApi::depuisReponse(statut, QString::fromUtf8(corps));
    if (erreur.statut != statut)
        __builtin_trap();
    return 0;
}
