#pragma once
// Les aides des essais de la façade contre un vrai serveur local : les opérations vues comme
// des appels de table, la lecture des corps reçus et les réponses types.

#include "api/orvane.h"
#include "support/attente.h"
#include "support/serveur_test.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <functional>

using namespace std::chrono_literals;
using test::attendre;
using test::ReponseScriptee;
using test::RequeteRecue;
using test::ServeurTest;

namespace essai_orvane {

using Appel = std::function<QCoro::Task<void>(Orvane &)>;
using Compte = std::function<QCoro::Task<qsizetype>(Orvane &)>;
using Octets = std::function<QCoro::Task<QByteArray>(Orvane &)>;

template<typename T>
QCoro::Task<void> sansResultat(QCoro::Task<T> tache)
{
    co_await std::move(tache);
}

template<typename T>
QCoro::Task<qsizetype> tailleDe(QCoro::Task<QList<T>> tache)
{
    const QList<T> liste = co_await std::move(tache);
    co_return liste.size();
}

inline QCoro::Task<qsizetype> tailleDe(QCoro::Task<modeles::PageMouvements> tache)
{
    const modeles::PageMouvements page = co_await std::move(tache);
    co_return page.mouvements.size();
}

// Une opération dont seule la requête compte ici.
template<typename F>
Appel appel(F f)
{
    return [f](Orvane &orvane) { return sansResultat(f(orvane)); };
}

// Une opération de liste, réduite au nombre d'éléments lus.
template<typename F>
Compte compte(F f)
{
    return [f](Orvane &orvane) { return tailleDe(f(orvane)); };
}

inline QJsonValue parse(const QByteArray &json)
{
    QJsonParseError erreur{};
    const QJsonDocument document = QJsonDocument::fromJson("[" + json + "]", &erreur);
    if (erreur.error != QJsonParseError::NoError)
        qFatal("JSON de test illisible : %s", json.constData());
    return document.array().first();
}

// Le corps multipart reçu, décrit en JSON : les champs texte dans l'ordre, puis la partie fichier.
inline QJsonObject decrireMultipart(const RequeteRecue &requete)
{
    QJsonArray champs;
    QJsonObject description;
    for (const test::PartieRecue &partie : requete.parties()) {
        const QString valeur = QString::fromUtf8(partie.contenu);
        if (partie.fichier) {
            description.insert("partie", partie.nom);
            description.insert("nom", *partie.fichier);
            description.insert("octets", valeur);
        } else {
            champs.append(QJsonArray{partie.nom, valeur});
        }
    }
    description.insert("champs", champs);
    return {{"multipart", description}};
}

template<typename T>
ErreurApi erreurApiDe(QCoro::Task<T> tache)
{
    try {
        attendre(std::move(tache));
    } catch (const ErreurApi &erreur) {
        return erreur;
    }
    throw std::runtime_error("l'appel devait échouer avec une ErreurApi");
}

// Les réponses minimales que chaque genre d'enregistrement sait lire.
inline const char *const unObjet = R"({"id":1})";
inline const char *const unTravail = R"({"id":1,"client":{"id":2,"nom":"Pharmacie Centrale"}})";
inline const char *const unCompte = R"({"non_lues":4})";

inline const QDate mars1(2026, 3, 1);
inline const QDate mars31(2026, 3, 31);

} // namespace essai_orvane

Q_DECLARE_METATYPE(essai_orvane::Appel)
Q_DECLARE_METATYPE(essai_orvane::Compte)
Q_DECLARE_METATYPE(essai_orvane::Octets)
Q_DECLARE_METATYPE(test::ReponseScriptee)

// L'application écrit en français : les nombres envoyés gardent pourtant le point.
inline void localeFrancaise()
{
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
}
