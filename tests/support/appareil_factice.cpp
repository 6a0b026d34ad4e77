#include "support/appareil_factice.h"

#include <QCoro/QCoroSignal>

#include <stdexcept>

QCoro::Task<std::optional<QString>> AppareilFactice::lireNom()
{
    ++lectures;
    // Rien de l'objet n'est relu après l'attente : il peut avoir disparu.
    const std::optional<QString> valeur = nom;
    if (enPanne)
        throw std::runtime_error("nom illisible");
    if (sansReponse)
        co_await qCoro(&_jamais, &QObject::objectNameChanged);
    co_return valeur;
}
