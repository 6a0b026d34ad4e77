#pragma once
// Le presse-papiers du système, où l'on copie un mot de passe provisoire pour le transmettre.

#include <QString>

namespace plateforme {

class PressePapiers
{
public:
    virtual ~PressePapiers() = default;

    // Un texte secret : les gestionnaires d'historique du bureau sont priés de ne pas le garder.
    virtual void copierSecret(const QString &texte) = 0;
    virtual QString texte() const = 0;
    // Vide le presse-papiers s'il tient encore ce texte ; n'efface pas ce qu'on y a mis depuis.
    virtual void effacerSi(const QString &texte) = 0;
};

class PressePapiersQt final : public PressePapiers
{
public:
    void copierSecret(const QString &texte) override;
    QString texte() const override;
    void effacerSi(const QString &texte) override;
};

} // namespace plateforme
