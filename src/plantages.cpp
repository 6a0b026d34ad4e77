/*
 * Keeps an activity flag and the last user id for the process; the flag is only ever set to false,
 * so suivreUtilisateur returns before storing an id.
 */
#include "plantages.h"

#include "session.h"

namespace {

// Les deux valeurs du processus.
bool actifPlantages = false;
std::optional<QString> dernierEnvoye;

void suivreUtilisateur(const Session &session)
{
    const QString id = session.moi() ? QString::number(session.moi()->id) : QString();
    // Rapporteur inactif : l'identifiant ne quitte jamais l'ordinateur.
    if (!actifPlantages || dernierEnvoye == id)
        return;
    dernierEnvoye = id;
}

} // namespace

void Plantages::demarrer()
{
    actifPlantages = false;
}

void Plantages::suivre(Session &session)
{
    // The session is both sender and context, so the captured reference cannot outlive it.
    QObject::connect(&session, &Session::change, &session, [&session] { suivreUtilisateur(session); });
    suivreUtilisateur(session);
}

bool Plantages::actif()
{
    return actifPlantages;
}

std::optional<QString> Plantages::dernierUtilisateur()
{
    return dernierEnvoye;
}
