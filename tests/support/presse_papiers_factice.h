#pragma once
// Presse-papiers de test : garde le texte en mémoire et compte les copies.

#include "plateforme/presse_papiers.h"

class PressePapiersFactice final : public plateforme::PressePapiers
{
public:
    void copierSecret(const QString &texte) override
    {
        contenu = texte;
        ++copies;
    }
    QString texte() const override { return contenu; }
    void effacerSi(const QString &texte) override
    {
        if (!texte.isEmpty() && contenu == texte)
            contenu.clear();
    }

    QString contenu;
    int copies = 0;
};
