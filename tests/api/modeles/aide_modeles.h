#pragma once
// Aides des tests d'enregistrements : objets de référence lus des fichiers de tests,
// variantes d'un membre écrites en JSON.

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QTime>

namespace aide {

// Une valeur JSON écrite en texte ; le texte vide figure un membre absent.
inline QJsonValue valeur(const QString &json)
{
    if (json.isEmpty())
        return QJsonValue(QJsonValue::Undefined);
    // fromJson refuse une valeur seule : on l'enveloppe dans une liste.
    QJsonParseError erreur{};
    const QJsonDocument document = QJsonDocument::fromJson(('[' + json + ']').toUtf8(), &erreur);
    if (erreur.error != QJsonParseError::NoError || document.array().size() != 1)
        qFatal("JSON de test illisible : %s", qPrintable(json));
    return document.array().at(0);
}

// Un objet JSON écrit en texte.
inline QJsonObject objet(const QString &json)
{
    const QJsonValue lu = valeur(json);
    if (!lu.isObject())
        qFatal("objet JSON attendu : %s", qPrintable(json));
    return lu.toObject();
}

// L'objet rangé sous une clé d'un fichier de tests/fixtures/modeles.
inline QJsonObject fixture(const QString &famille, const QString &cle)
{
    QFile fichier(QStringLiteral(ORVANE_FIXTURES "/modeles/") + famille + QStringLiteral(".json"));
    if (!fichier.open(QIODevice::ReadOnly))
        qFatal("fichier de test introuvable : %s", qPrintable(fichier.fileName()));
    const QJsonValue lu = QJsonDocument::fromJson(fichier.readAll()).object().value(cle);
    if (!lu.isObject())
        qFatal("objet « %s » absent de %s", qPrintable(cle), qPrintable(fichier.fileName()));
    return lu.toObject();
}

// L'objet avec un membre remplacé par une valeur écrite en JSON ; le texte vide retire le membre.
inline QJsonObject avec(QJsonObject base, const QString &cle, const QString &json)
{
    if (json.isEmpty())
        base.remove(cle);
    else
        base.insert(cle, valeur(json));
    return base;
}

// Un instant donné en heure universelle.
inline QDateTime utc(int annee, int mois, int jour, int heure = 0, int minute = 0)
{
    return QDateTime(QDate(annee, mois, jour), QTime(heure, minute), Qt::UTC);
}

// Un instant donné en heure locale.
inline QDateTime local(int annee, int mois, int jour, int heure = 0, int minute = 0)
{
    return QDateTime(QDate(annee, mois, jour), QTime(heure, minute));
}

} // namespace aide
