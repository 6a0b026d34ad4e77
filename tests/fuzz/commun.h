#pragma once
// Le harnais commun : les octets reçus sont lus comme le client lit une réponse de
// succès, puis passés à la fabrique. Une ErreurDecodage est une issue normale ;
// toute autre exception sort du harnais et libFuzzer la signale.

#include "api/modeles/lecture.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <cstddef>
#include <cstdint>

namespace fuzz {

inline QByteArray octets(const uint8_t *donnees, size_t taille)
{
    return QByteArray(reinterpret_cast<const char *>(donnees), static_cast<qsizetype>(taille));
}

template<typename Decodeur>
int decoder(const uint8_t *donnees, size_t taille, Decodeur &&decodeur)
{
    QJsonParseError erreur{};
    const QJsonDocument document = QJsonDocument::fromJson("[" + octets(donnees, taille) + "]", &erreur);
    if (erreur.error != QJsonParseError::NoError || document.array().size() != 1)
        return 0;
    try {
        decodeur(document.array().first());
    } catch (const modeles::ErreurDecodage &) {
    }
    return 0;
}

// Un enregistrement : seule une réponse objet est décodée, comme le fait la façade.
template<typename T>
int enregistrement(const uint8_t *donnees, size_t taille)
{
    return decoder(donnees, taille, [](const QJsonValue &valeur) {
        if (valeur.isObject())
            (void)T::json(valeur.toObject());
    });
}

// Une liste nue d'enregistrements.
template<typename T>
int listeDe(const uint8_t *donnees, size_t taille)
{
    return decoder(donnees, taille, [](const QJsonValue &valeur) { (void)modeles::liste<T>(valeur); });
}

} // namespace fuzz
