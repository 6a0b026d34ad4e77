#pragma once
// Petites aides des vues : lecture tolérante des clés d'un enregistrement en mémoire.

#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1String>
#include <QString>

#include <initializer_list>

namespace serveur_local {

inline QJsonValue ouNull(const QJsonObject &objet, const QString &cle)
{
    const QJsonValue v = objet.value(cle);
    return v.isUndefined() ? QJsonValue(QJsonValue::Null) : v;
}

inline QJsonValue texte(const QJsonObject &objet, const QString &cle, const QString &defaut = {})
{
    const QJsonValue v = objet.value(cle);
    return v.isString() ? v : QJsonValue(defaut);
}

inline QJsonValue idOuNull(const QJsonObject &objet, const QString &cle)
{
    const QJsonValue v = objet.value(cle);
    return v.isDouble() ? QJsonValue(v.toInt()) : QJsonValue(QJsonValue::Null);
}

// Recopie les clés données telles quelles (null quand elles manquent).
inline void recopier(QJsonObject &cible, const QJsonObject &source, std::initializer_list<const char *> cles)
{
    for (const char *cle : cles)
        cible.insert(QLatin1String(cle), ouNull(source, QLatin1String(cle)));
}

} // namespace serveur_local
