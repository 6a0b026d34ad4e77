/*
 * Keeps the route table and finds the route for a method and a path. Patterns and paths are cut
 * into segments the same way and compared in registration order; the first full match wins. The
 * values of the variable segments come back in path order for the handler. The returned route
 * pointer aims into the table, so routes must all be added before searches begin.
 */
#include "serveur_local/routeur.h"

#include <QRegularExpression>

namespace serveur_local {

namespace {

const QString prefixeApi = QStringLiteral("/api/v1/");

bool segmentConvient(const QString &motif, const QString &valeur)
{
    // Nine digits at most: 999999999 stays below 2147483647, so an accepted id fits in a 32-bit
    // int.
    static const QRegularExpression entier(QStringLiteral("^[0-9]{1,9}$"));
    static const QRegularExpression code(QStringLiteral("^[a-z0-9_]{1,64}$"));
    if (motif == QLatin1String("{id}"))
        return entier.match(valeur).hasMatch();
    if (motif == QLatin1String("{code}"))
        return code.match(valeur).hasMatch();
    if (motif == QLatin1String("{nom}"))
        return !valeur.isEmpty();
    return motif == valeur;
}

bool estVariable(const QString &segment)
{
    return segment.startsWith(QLatin1Char('{')) && segment.endsWith(QLatin1Char('}'));
}

} // namespace

void Routeur::ajouter(QByteArray methode, const QString &motif, Gestionnaire gestionnaire, Acces acces)
{
    const QString complet = motif.startsWith(QLatin1Char('/')) ? motif : prefixeApi + motif;
    Route route;
    route.methode = std::move(methode);
    route.segments = complet.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Splitting drops empty parts, so the final slash is kept apart; otherwise "clients" and
    // "clients/" would be the same pattern.
    route.barreFinale = complet.endsWith(QLatin1Char('/'));
    route.acces = acces;
    route.gestionnaire = std::move(gestionnaire);
    _routes.append(std::move(route));
}

Routeur::Resultat Routeur::trouver(const QByteArray &methode, const QString &chemin) const
{
    const QStringList segments = chemin.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const bool barreFinale = chemin.endsWith(QLatin1Char('/'));
    Resultat resultat;
    for (const Route &route : _routes) {
        QStringList valeurs;
        bool convient = true;
        const qsizetype n = route.segments.size();
        const bool reste = n > 0 && route.segments.last() == QLatin1String("{*}");
        // "/media/{*}" has two segments: "/media/a/b" matches and yields "a/b", "/media/" is
        // refused, and the final slash is not compared.
        if (reste ? segments.size() < n : (segments.size() != n || barreFinale != route.barreFinale))
            continue;
        for (qsizetype i = 0; i < n && convient; ++i) {
            const QString &motif = route.segments.at(i);
            if (motif == QLatin1String("{*}")) {
                valeurs.append(segments.mid(i).join(QLatin1Char('/')));
                break;
            }
            convient = segmentConvient(motif, segments.at(i));
            if (convient && estVariable(motif))
                valeurs.append(segments.at(i));
        }
        if (!convient)
            continue;
        // The search goes on because a later route may carry the right method for this path. A
        // success can thus return with cheminConnu true, so callers test route first.
        if (route.methode != methode) {
            resultat.cheminConnu = true;
            continue;
        }
        resultat.route = &route;
        resultat.valeurs = valeurs;
        return resultat;
    }
    return resultat;
}

} // namespace serveur_local
