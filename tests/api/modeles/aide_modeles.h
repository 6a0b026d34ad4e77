#pragma once
// Aides des tests d'enregistrements : objets de référence lus des fichiers de tests,
// variantes d'un membre écrites en JSON.

#include "api/modeles/lecture.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTime>

#include <functional>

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

// Tout l'objet d'un fichier de tests/fixtures/modeles, nommé sans son extension.
inline QJsonObject fichier(const QString &famille)
{
    QFile source(QStringLiteral(ORVANE_FIXTURES "/modeles/") + famille + QStringLiteral(".json"));
    if (!source.open(QIODevice::ReadOnly))
        qFatal("fichier de test introuvable : %s", qPrintable(source.fileName()));
    QJsonParseError erreur{};
    const QJsonDocument document = QJsonDocument::fromJson(source.readAll(), &erreur);
    if (erreur.error != QJsonParseError::NoError || !document.isObject())
        qFatal("fichier de test illisible : %s", qPrintable(source.fileName()));
    return document.object();
}

// L'objet rangé sous une clé d'un fichier de tests/fixtures/modeles.
inline QJsonObject fixture(const QString &famille, const QString &cle)
{
    const QJsonValue lu = fichier(famille).value(cle);
    if (!lu.isObject())
        qFatal("objet « %s » absent de %s.json", qPrintable(cle), qPrintable(famille));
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

// Les tables « genres » : un membre de l'objet de référence d'un enregistrement remplacé par
// une valeur écrite en JSON, et si son décodage doit échouer.
inline void colonnesGenres()
{
    QTest::addColumn<QString>("enregistrement");
    QTest::addColumn<QString>("cle");
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("echoue");
}

inline void genre(const char *nom, const char *enregistrement, const char *cle, const char *json, bool echoue)
{
    QTest::newRow(nom) << QString::fromUtf8(enregistrement) << QString::fromUtf8(cle) << QString::fromUtf8(json)
                       << echoue;
}

// Le corps de ces tables : `reference` donne l'objet d'un enregistrement, `decoder` le décode.
inline void verifierGenre(const std::function<QJsonObject(const QString &)> &reference,
                          const std::function<void(const QString &, const QJsonObject &)> &decoder)
{
    QFETCH(QString, enregistrement);
    QFETCH(QString, cle);
    QFETCH(QString, json);
    QFETCH(bool, echoue);
    const QJsonObject o = avec(reference(enregistrement), cle, json);
    if (echoue)
        QVERIFY_THROWS_EXCEPTION(modeles::ErreurDecodage, decoder(enregistrement, o));
    else
        decoder(enregistrement, o);
}

} // namespace aide
