#pragma once
// Appareil de test : donne le nom qu'on lui fixe, échoue, ou ne répond jamais.

#include "plateforme/appareil.h"

#include <QObject>

class AppareilFactice final : public plateforme::Appareil
{
public:
    QCoro::Task<std::optional<QString>> lireNom() override;

    std::optional<QString> nom = QStringLiteral("Poste de test");
    bool enPanne = false;     // la lecture lève une exception
    bool sansReponse = false; // la lecture n'aboutit jamais
    int lectures = 0;

private:
    QObject _jamais; // la lecture sans réponse attend qu’il change de nom, ce qui n’arrive jamais
};
