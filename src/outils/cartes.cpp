#include "outils/cartes.h"

#include "api/modeles/magasins.h"
#include "api/modeles/travail.h"
#include "plateforme/lanceur.h"

#include <QLoggingCategory>
#include <QStringList>

Q_LOGGING_CATEGORY(lcCartes, "orvane.cartes")

namespace {

// Le domaine du service, tiré de son hôte : un seul réglage pour tous les liens.
QString domaineCartes()
{
    const QString hote = QString::fromLatin1(modeles::hoteCartes);
    return hote.startsWith(QLatin1String("www.")) ? hote.mid(4) : hote;
}

// Une valeur encodée comme un formulaire HTML (« + » pour l'espace).
QString decoderFormulaire(const QString &encode)
{
    QByteArray octets = encode.toLatin1();
    octets.replace('+', ' ');
    return QUrl::fromPercentEncoding(octets);
}

std::optional<QString> parametre(const QUrl &lien, const QString &cle)
{
    const QStringList paires = lien.query(QUrl::FullyEncoded).split(u'&', Qt::SkipEmptyParts);
    for (const QString &paire : paires) {
        const qsizetype egal = paire.indexOf(u'=');
        if (decoderFormulaire(paire.left(egal)) == cle)
            return egal < 0 ? QString() : decoderFormulaire(paire.mid(egal + 1));
    }
    return std::nullopt;
}

} // namespace

QCoro::Task<bool> ouvrirMaps(plateforme::Lanceur &lanceur, QUrl lien)
{
    // Un lien enregistré avec un magasin ne doit ouvrir ni fichier local ni
    // application d'un autre schéma sur le poste d'un collègue.
    if (!plateforme::lienOuvrable(lien)) {
        qCWarning(lcCartes) << "lien de carte refusé, schéma" << lien.scheme();
        co_return false;
    }
    co_return lanceur.ouvrirLien(lien);
}

QUrl itineraireVers(const QString &destination)
{
    QUrl lien;
    lien.setScheme(QStringLiteral("https"));
    lien.setHost(QString::fromLatin1(modeles::hoteCartes));
    lien.setPath(QStringLiteral("/maps/dir/"));
    // Tout est encodé (« & », « + », « # » compris) sauf la virgule d'une position.
    lien.setQuery(QStringLiteral("api=1&destination=")
                  + QString::fromLatin1(QUrl::toPercentEncoding(destination.trimmed(), ",")));
    return lien;
}

std::optional<QUrl> itinerairePoint(const modeles::PointDeVente &point)
{
    const std::optional<modeles::MagasinCourt> &magasin = point.magasin_detail;
    if (magasin && magasin->position)
        return itineraireVers(modeles::textePosition(*magasin->position));
    if (magasin && !magasin->lien_maps.isEmpty()) {
        // Un lien de lieu enregistré vaut mieux que l'adresse ; une simple recherche, non.
        const QUrl lien = magasin->lien();
        if (!estRechercheMaps(lien))
            return lien;
    }
    if (!point.adresse.trimmed().isEmpty())
        return itineraireVers(point.adresse);
    if (!magasin)
        return std::nullopt;
    return itineraireDepuisLien(magasin->lien());
}

QUrl itineraireDepuisLien(const QUrl &lien)
{
    if (!estRechercheMaps(lien))
        return lien;
    const std::optional<QString> requete = parametre(lien, QStringLiteral("query"));
    return requete && !requete->isEmpty() ? itineraireVers(*requete) : lien;
}

bool estRechercheMaps(const QUrl &lien)
{
    const QString hote = lien.host().toLower();
    const QString domaine = domaineCartes();
    const bool duService = hote == domaine || hote.endsWith(QString(u'.' + domaine));
    return duService && lien.path().startsWith(QLatin1String("/maps/search"));
}
