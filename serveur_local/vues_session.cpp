/*
 * Describes the team to the client: the connected account in full, and the people cited by other
 * records in a short form. `personneJson` is the common brick, which the stock and travaux views
 * call for authors, deciders and holders. Accounts and roles are looked up at each call, so a
 * renamed person shows the new name on old records too.
 */
#include "serveur_local/vues_session.h"

#include "serveur_local/vues_notifications.h"

namespace serveur_local {

QString nomDe(const Atelier &a, int utilisateur)
{
    const QJsonObject *u = a.utilisateurs.trouver(utilisateur);
    return u ? u->value(QStringLiteral("nom")).toString() : QString();
}

QJsonValue personneJson(const Atelier &a, const QJsonValue &id)
{
    // The type test comes before the lookup because `toInt()` would turn null or text into 0, and
    // the search would then run on an id nobody gave.
    const QJsonObject *u = id.isDouble() ? a.utilisateurs.trouver(id.toInt()) : nullptr;
    if (!u)
        return QJsonValue::Null;
    // A role that is not found leaves an empty name but does not drop the person.
    const QJsonObject *role = a.roles.trouver(u->value(QStringLiteral("role")).toInt());
    return QJsonObject{{QStringLiteral("id"), u->value(QStringLiteral("id")).toInt()},
                       {QStringLiteral("nom"), u->value(QStringLiteral("nom")).toString()},
                       {QStringLiteral("initiales"), u->value(QStringLiteral("initiales")).toString()},
                       {QStringLiteral("role"), role ? role->value(QStringLiteral("nom")).toString() : QString()}};
}

QJsonArray personnesJson(const Atelier &a, const QJsonValue &ids)
{
    QJsonArray liste;
    for (const QJsonValue &id : ids.toArray()) {
        const QJsonValue p = personneJson(a, id);
        // Ids that match no account are dropped instead of leaving null entries, so the result may
        // be shorter than `ids`. Order and duplicates are kept.
        if (p.isObject())
            liste.append(p);
    }
    return liste;
}

QJsonObject moiJson(const Atelier &a, int utilisateur)
{
    // Uses `at` and not `trouver`: there is no null to test here, so the caller must pass the id
    // of an existing account.
    const QJsonObject &u = a.utilisateurs.at(utilisateur);
    const QJsonObject *role = a.roles.trouver(u.value(QStringLiteral("role")).toInt());
    return {
        {QStringLiteral("id"), utilisateur},
        {QStringLiteral("username"), u.value(QStringLiteral("username")).toString()},
        {QStringLiteral("nom"), u.value(QStringLiteral("nom")).toString()},
        {QStringLiteral("first_name"), u.value(QStringLiteral("first_name")).toString()},
        {QStringLiteral("last_name"), u.value(QStringLiteral("last_name")).toString()},
        {QStringLiteral("initiales"), u.value(QStringLiteral("initiales")).toString()},
        {QStringLiteral("role"), role ? QJsonValue(QJsonObject{{QStringLiteral("code"), role->value(QStringLiteral("code")).toString()},
                                                               {QStringLiteral("nom"), role->value(QStringLiteral("nom")).toString()}})
                                      : QJsonValue::Null},
        {QStringLiteral("est_direction"), u.value(QStringLiteral("est_direction")).toBool()},
        {QStringLiteral("droits"), QJsonArray::fromStringList(a.droitsDe(utilisateur))},
        {QStringLiteral("doit_changer_mot_de_passe"), u.value(QStringLiteral("doit_changer_mot_de_passe")).toBool()},
        {QStringLiteral("notifications_non_lues"), nonLues(a, utilisateur)},
    };
}

} // namespace serveur_local
