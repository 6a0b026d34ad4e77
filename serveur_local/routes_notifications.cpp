// Notifications de l'utilisateur et version publiée de l'application.

#include "serveur_local/contexte.h"
#include "serveur_local/lecture.h"
#include "serveur_local/routeur.h"
#include "serveur_local/vues_notifications.h"

namespace serveur_local {

namespace {

// Lets the signed-in user list, count and mark as read their notifications, and gives out the
// application record without a session. Handlers filter the shared store on ctx.moi, so other
// users' entries are neither shown nor changed. Marking edits the stored records in place, then
// answers through the counter.
Reponse application(Contexte &ctx)
{
    return Reponse::json(ctx.atelier.application);
}

Reponse liste(Contexte &ctx)
{
    // Les plus récentes d'abord.
    QJsonArray resultats;
    const QMap<int, QJsonObject> &items = ctx.atelier.notifications.items;
    // The map is ordered by id, so walking it backwards gives the latest first. The iterator steps
    // back before it is read because the end position holds no entry.
    for (auto it = items.constEnd(); it != items.constBegin();) {
        --it;
        if (it->value(QStringLiteral("destinataire")).toInt() == ctx.moi)
            resultats.append(notificationJson(*it));
    }
    // The whole list goes out as a single page, hence a null next.
    return Reponse::json(QJsonObject{{QStringLiteral("count"), resultats.size()},
                                     {QStringLiteral("next"), QJsonValue::Null},
                                     {QStringLiteral("results"), resultats}});
}

Reponse compteur(Contexte &ctx)
{
    return Reponse::json(QJsonObject{{QStringLiteral("non_lues"), nonLues(ctx.atelier, ctx.moi)}});
}

Reponse lireNotifications(Contexte &ctx)
{
    const QJsonObject lu = lire(ctx, {{QStringLiteral("ids"), Genre::ListeEntiers}});
    // A body without ids marks everything as read, whereas an empty list marks nothing.
    const bool toutes = !lu.contains(QStringLiteral("ids"));
    QList<int> ids;
    for (const QJsonValue &id : lu.value(QStringLiteral("ids")).toArray())
        ids.append(id.toInt());
    for (QJsonObject &n : ctx.atelier.notifications.items)
        if (n.value(QStringLiteral("destinataire")).toInt() == ctx.moi
            && (toutes || ids.contains(n.value(QStringLiteral("id")).toInt())))
            n.insert(QStringLiteral("lue"), true);
    return compteur(ctx);
}

} // namespace

void routesNotifications(Routeur &routeur)
{
    routeur.ajouter("GET", QStringLiteral("application/"), application, Acces::Public);
    routeur.ajouter("GET", QStringLiteral("notifications/"), liste);
    routeur.ajouter("GET", QStringLiteral("notifications/compteur/"), compteur);
    routeur.ajouter("POST", QStringLiteral("notifications/lire/"), lireNotifications);
}

} // namespace serveur_local
