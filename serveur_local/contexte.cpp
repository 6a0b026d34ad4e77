/*
 * Wraps one HTTP request for the route handlers. Path values and query parameters are read on
 * demand, while the JSON body and the multipart parts are parsed at first use and cached, so later
 * calls return references to the same data. Unusable input leaves through the refusal helpers, and
 * the lines after them rely on those not returning.
 */
#include "serveur_local/contexte.h"

#include <QJsonDocument>

namespace serveur_local {

QByteArray entete(const QHttpServerRequest &requete, const QByteArray &nom)
{
    for (const auto &[cle, valeur] : requete.headers())
        if (cle.compare(nom, Qt::CaseInsensitive) == 0)
            return valeur;
    return {};
}

Contexte::Contexte(Atelier &atelier, const QHttpServerRequest &requete, QStringList valeurs)
    : atelier(atelier), requete(requete), _valeurs(std::move(valeurs))
{
}

int Contexte::id(int rang) const
{
    // A rank past the end gives an empty string, and a missing or non-numeric segment therefore
    // reads as 0.
    return _valeurs.value(rang).toInt();
}

QString Contexte::valeur(int rang) const
{
    return _valeurs.value(rang);
}

std::optional<QString> Contexte::parametre(const QString &cle) const
{
    QString brute = requete.url().query(QUrl::FullyEncoded);
    // Must happen while the query is still encoded: a real plus is %2B there, so a+b%2Bc reads as
    // "a b+c".
    brute.replace(QLatin1Char('+'), QLatin1String("%20"));
    const QUrlQuery requeteUrl(brute);
    if (!requeteUrl.hasQueryItem(cle))
        return std::nullopt;
    return requeteUrl.queryItemValue(cle, QUrl::FullyDecoded);
}

const QJsonObject &Contexte::corps()
{
    if (_corps)
        return *_corps;
    const QByteArray brut = requete.body();
    if (brut.trimmed().isEmpty()) {
        _corps = QJsonObject();
        return *_corps;
    }
    QJsonParseError erreur;
    const QJsonDocument document = QJsonDocument::fromJson(brut, &erreur);
    if (erreur.error != QJsonParseError::NoError)
        refuserInvalide({QStringLiteral("Le corps n’est pas un JSON valide.")});
    if (!document.isObject())
        refuserInvalide({QStringLiteral("Le corps doit être un objet JSON.")});
    _corps = document.object();
    return *_corps;
}

const QList<Partie> &Contexte::parties()
{
    if (_parties)
        return *_parties;
    // Checked before parsing, so an oversized upload is not split into parts first.
    if (requete.body().size() > atelier.tailleMaxEnvoi)
        throw ErreurHttp(413, QStringLiteral("Fichier trop volumineux."));
    _parties = lireMultipart(entete(requete, "Content-Type"), requete.body());
    if (!_parties)
        refuserInvalide({QStringLiteral("Envoi multipart attendu, avec le fichier dans la partie « fichier ».")});
    return *_parties;
}

const Partie *Contexte::partie(const QString &nom)
{
    // The result points into the cached list and lives as long as this context. With duplicate
    // names, the first part wins.
    for (const Partie &p : parties())
        if (p.nom == nom)
            return &p;
    return nullptr;
}

const Partie &Contexte::fichierEnvoye()
{
    const Partie *p = partie(QStringLiteral("fichier"));
    if (!p || !p->estFichier)
        refuserInvalide({QStringLiteral("Joignez le fichier dans la partie « fichier ».")});
    if (p->contenu.isEmpty())
        refuserInvalide({QStringLiteral("Le fichier envoyé est vide.")});
    return *p;
}

bool Contexte::peut(const QString &droit) const
{
    return atelier.peut(moi, droit);
}

bool Contexte::direction() const
{
    return atelier.estDirection(moi);
}

void Contexte::exiger(const QString &droit) const
{
    if (!peut(droit))
        refuserInterdit();
}

} // namespace serveur_local
