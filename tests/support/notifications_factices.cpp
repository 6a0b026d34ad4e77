/*
 * Stores bubbles in memory instead of showing them, and throws when the test asks for a failure.
 */
#include "support/notifications_factices.h"

QCoro::Task<> NotificationsFactices::initialiser()
{
    ++initialisations;
    if (initialisationEnPanne)
        throw plateforme::ErreurNotifications(QStringLiteral("service absent"));
    co_return;
}

QCoro::Task<> NotificationsFactices::afficher(qint64 id, QString titre, QString texte, QString charge)
{
    // With 2, two bubbles pass and later calls throw, as the counter stays at 0; -1 skips both
    // tests and never runs out.
    if (affichagesAvantPanne == 0)
        throw plateforme::ErreurNotifications(QStringLiteral("bulle refusée"));
    if (affichagesAvantPanne > 0)
        --affichagesAvantPanne;
    bulles.append({id, titre, texte, charge});
    co_return;
}

QList<qint64> NotificationsFactices::ids() const
{
    QList<qint64> liste;
    for (const auto &bulle : bulles)
        liste.append(bulle.id);
    return liste;
}
