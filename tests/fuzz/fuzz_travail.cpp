// Le travail complet de la fiche, avec ses éléments, ses coûts et ses valeurs dérivées.
#include "api/modeles/travail.h"
#include "commun.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *donnees, size_t taille)
{
    return fuzz::decoder(donnees, taille, [](const QJsonValue &valeur) {
        if (!valeur.isObject())
            return;
        const auto travail = modeles::Travail::json(valeur.toObject());
        (void)travail.elementsModifiables();
        (void)travail.urgent();
        (void)travail.dernierBat();
    });
}
