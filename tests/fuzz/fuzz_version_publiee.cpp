// La version publiée, lue à chaque vérification de mise à jour.
#include "api/modeles/utilisateurs.h"
#include "commun.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *donnees, size_t taille)
{
    return fuzz::decoder(donnees, taille, [](const QJsonValue &valeur) {
        if (!valeur.isObject())
            return;
        const auto version = modeles::VersionPubliee::json(valeur.toObject());
        (void)version.buildPour(QStringLiteral("macos"));
        (void)version.buildPour(QStringLiteral("android"));
    });
}
