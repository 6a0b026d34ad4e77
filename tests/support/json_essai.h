#pragma once
// Les aides JSON des essais : fusion de membres, texte compact et relecture.

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace test {

// Les membres de `plus` par-dessus ceux de `objet`.
inline QJsonObject fusion(QJsonObject objet, const QJsonObject &plus)
{
    for (auto it = plus.begin(); it != plus.end(); ++it)
        objet.insert(it.key(), it.value());
    return objet;
}

inline QByteArray texteJson(const QJsonObject &objet)
{
    return QJsonDocument(objet).toJson(QJsonDocument::Compact);
}

inline QJsonObject objetJson(const QByteArray &texte)
{
    return QJsonDocument::fromJson(texte).object();
}

} // namespace test
