/*
 * Turns a stored notification into the object the client reads, and counts a user's unread ones
 * for the session view. Both functions only read the records and accept missing keys.
 */
#include "serveur_local/vues_notifications.h"

#include "serveur_local/vues_outils.h"

namespace serveur_local {

QJsonObject notificationJson(const QJsonObject &n)
{
    // `cible` goes through only when it is an object and becomes null otherwise, so the client has
    // a single case to test.
    QJsonObject r{{QStringLiteral("id"), n.value(QStringLiteral("id")).toInt()},
                  {QStringLiteral("evenement"), texte(n, QStringLiteral("evenement"))},
                  {QStringLiteral("titre"), texte(n, QStringLiteral("titre"))},
                  {QStringLiteral("texte"), texte(n, QStringLiteral("texte"))},
                  {QStringLiteral("travail"), idOuNull(n, QStringLiteral("travail"))},
                  {QStringLiteral("travail_reference"), ouNull(n, QStringLiteral("travail_reference"))},
                  {QStringLiteral("cible"), n.value(QStringLiteral("cible")).isObject() ? n.value(QStringLiteral("cible")) : QJsonValue::Null},
                  {QStringLiteral("cree_le"), ouNull(n, QStringLiteral("cree_le"))},
                  {QStringLiteral("lue"), n.value(QStringLiteral("lue")).toBool()}};
    return r;
}

// Scans the whole collection on each call, with no counter to keep in step. A record without `lue`
// counts as unread.
int nonLues(const Atelier &a, int utilisateur)
{
    int n = 0;
    for (const QJsonObject &notification : a.notifications.items)
        if (notification.value(QStringLiteral("destinataire")).toInt() == utilisateur
            && !notification.value(QStringLiteral("lue")).toBool())
            ++n;
    return n;
}

} // namespace serveur_local
