#pragma once
// Outils communs aux essais des modèles : JSON écrit en texte et fichiers de données.

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QtGlobal>

namespace essai {

// Une valeur JSON écrite en texte ; le texte vide figure un membre absent.
inline QJsonValue valeur(const QString &json)
{
    if (json.isEmpty())
        return QJsonValue(QJsonValue::Undefined);
    QJsonParseError erreur{};
    const QJsonDocument document = QJsonDocument::fromJson(('[' + json + ']').toUtf8(), &erreur);
    if (erreur.error != QJsonParseError::NoError || document.array().size() != 1)
        qFatal("JSON d'essai illisible : %s", qPrintable(json));
    return document.array().at(0);
}

// Un objet JSON écrit en texte.
inline QJsonObject objet(const QString &json)
{
    const QJsonValue lu = valeur(json);
    if (!lu.isObject())
        qFatal("objet JSON d'essai attendu : %s", qPrintable(json));
    return lu.toObject();
}

// L'objet d'un fichier de tests/fixtures/modeles.
inline QJsonObject fixture(const QString &nom)
{
    QFile fichier(QStringLiteral(ORVANE_FIXTURES "/modeles/") + nom);
    if (!fichier.open(QIODevice::ReadOnly))
        qFatal("fichier de données introuvable : %s", qPrintable(fichier.fileName()));
    QJsonParseError erreur{};
    const QJsonDocument document = QJsonDocument::fromJson(fichier.readAll(), &erreur);
    if (erreur.error != QJsonParseError::NoError || !document.isObject())
        qFatal("fichier de données illisible : %s", qPrintable(fichier.fileName()));
    return document.object();
}

// Une copie de l'objet où une clé prend une autre valeur (écrite en JSON) ou disparaît (texte vide).
inline QJsonObject avec(QJsonObject objet, const QString &cle, const QString &json)
{
    if (json.isEmpty())
        objet.remove(cle);
    else
        objet.insert(cle, valeur(json));
    return objet;
}

// Comme avec, à un chemin "a/0/b" fait de clés et d'indices de liste.
inline QJsonValue remplacer(const QJsonValue &racine, QStringList chemin, const QString &json)
{
    const QString tete = chemin.takeFirst();
    if (racine.isArray()) {
        QJsonArray liste = racine.toArray();
        const int indice = tete.toInt();
        if (chemin.isEmpty())
            liste.replace(indice, valeur(json));
        else
            liste.replace(indice, remplacer(liste.at(indice), chemin, json));
        return liste;
    }
    QJsonObject objet = racine.toObject();
    if (chemin.isEmpty())
        return avec(objet, tete, json);
    objet.insert(tete, remplacer(objet.value(tete), chemin, json));
    return objet;
}

inline QJsonObject avecChemin(const QJsonObject &racine, const QString &chemin, const QString &json)
{
    return remplacer(racine, chemin.split(u'/'), json).toObject();
}

} // namespace essai
