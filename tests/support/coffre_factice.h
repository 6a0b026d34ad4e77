#pragma once
// Coffre de test : un dictionnaire en mémoire, qui peut refuser lectures,
// écritures ou effacements, et qui note les opérations dans l'ordre.

#include "plateforme/coffre.h"

#include <QMap>
#include <QString>
#include <QStringList>

class CoffreFactice final : public plateforme::Coffre
{
public:
    QCoro::Task<std::optional<QString>> lire(QString cle) override;
    QCoro::Task<> ecrire(QString cle, QString valeur) override;
    QCoro::Task<> effacer(QString cle) override;

    // Le contenu du coffre.
    QMap<QString, QString> valeurs;

    // Les pannes à simuler : l'opération lève ErreurCoffre.
    bool lectureEnPanne = false;
    bool ecritureEnPanne = false;
    bool effacementEnPanne = false;

    // Les opérations reçues, « lire jeton », « ecrire moi », « effacer jeton »…
    QStringList journal;
};
