/*
 * Keeps secrets in a map and logs each operation before testing its simulated failure, so refused
 * calls also show in the journal and leave the map untouched.
 */
#include "support/coffre_factice.h"

QCoro::Task<std::optional<QString>> CoffreFactice::lire(QString cle)
{
    journal.append(QStringLiteral("lire ") + cle);
    if (lectureEnPanne)
        throw plateforme::ErreurCoffre(QStringLiteral("lecture refusée"));
    // Tested separately so that a key stored with an empty string isn't taken for a missing one.
    if (!valeurs.contains(cle))
        co_return std::nullopt;
    co_return valeurs.value(cle);
}

QCoro::Task<> CoffreFactice::ecrire(QString cle, QString valeur)
{
    journal.append(QStringLiteral("ecrire ") + cle);
    if (ecritureEnPanne)
        throw plateforme::ErreurCoffre(QStringLiteral("écriture refusée"));
    valeurs.insert(cle, valeur);
    co_return;
}

QCoro::Task<> CoffreFactice::effacer(QString cle)
{
    journal.append(QStringLiteral("effacer ") + cle);
    if (effacementEnPanne)
        throw plateforme::ErreurCoffre(QStringLiteral("effacement refusé"));
    valeurs.remove(cle);
    co_return;
}
