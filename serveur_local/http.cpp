/*
 * Builds the replies that route handlers return, throws the refusals that end a request early, and
 * cuts multipart bodies into parts. ErreurHttp carries the same three values that Reponse::erreur
 * takes, so a caught refusal maps directly onto a reply. The multipart reader stands apart: it
 * takes the boundary from the content type, then walks the body from delimiter to delimiter, and
 * gives no partial result when a part cannot be read.
 */
#include "serveur_local/http.h"

#include <QJsonDocument>
#include <QUrl>

namespace serveur_local {

namespace {

const QByteArray typeJson = QByteArrayLiteral("application/json");

// Valeur d'un paramètre d'en-tête (boundary=…, name="…"), guillemets ôtés.
std::optional<QByteArray> parametre(const QByteArray &entete, const QByteArray &cle)
{
    const QList<QByteArray> morceaux = entete.split(';');
    for (const QByteArray &brut : morceaux) {
        const QByteArray m = brut.trimmed();
        const qsizetype egal = m.indexOf('=');
        // The name found in the header is lowercased but cle is not, so callers must pass cle in
        // lower case. A piece without an equals sign, such as form-data, gives -1 and is skipped.
        if (egal <= 0 || m.left(egal).trimmed().toLower() != cle)
            continue;
        QByteArray valeur = m.mid(egal + 1).trimmed();
        // A lone quote both starts and ends with a quote; the length test leaves it as it is.
        if (valeur.size() >= 2 && valeur.startsWith('"') && valeur.endsWith('"'))
            valeur = valeur.mid(1, valeur.size() - 2);
        return valeur;
    }
    return std::nullopt;
}

} // namespace

Reponse Reponse::json(const QJsonObject &objet, int statut)
{
    return {statut, typeJson, QJsonDocument(objet).toJson(QJsonDocument::Compact), {}};
}

Reponse Reponse::json(const QJsonArray &liste, int statut)
{
    return {statut, typeJson, QJsonDocument(liste).toJson(QJsonDocument::Compact), {}};
}

Reponse Reponse::vide()
{
    return {204, {}, {}, {}};
}

Reponse Reponse::fichier(QByteArray type, QByteArray corps, const QString &nomFichier)
{
    Reponse r{200, std::move(type), std::move(corps), {}};
    if (!nomFichier.isEmpty()) {
        // Le nom vient de nos propres enregistrements ; on ôte tout de même guillemets et retours.
        QString propre = nomFichier;
        propre.remove(QLatin1Char('"')).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
        // The filename* form carries UTF-8 bytes percent-encoded: « été.pdf » leaves as
        // %C3%A9t%C3%A9.pdf.
        r.entetes.append({QByteArrayLiteral("Content-Disposition"),
                          "attachment; filename*=UTF-8''" + QUrl::toPercentEncoding(propre)});
    }
    return r;
}

Reponse Reponse::erreur(int statut, const QString &detail, const QStringList &erreurs)
{
    QJsonObject objet{{QStringLiteral("detail"), detail}};
    if (!erreurs.isEmpty())
        objet.insert(QStringLiteral("erreurs"), QJsonArray::fromStringList(erreurs));
    return json(objet, statut);
}

ErreurHttp::ErreurHttp(int statut, QString detail, QStringList erreurs)
    : statut(statut), detail(std::move(detail)), erreurs(std::move(erreurs))
{
}

// A literal needs no allocation, so nothing can throw here; the text meant for the client is in
// detail and erreurs.
const char *ErreurHttp::what() const noexcept
{
    return "requête refusée";
}

// Takes the list first, whereas refuserEtat takes the detail first; both answer 400.
void refuserInvalide(const QStringList &erreurs, const QString &detail)
{
    throw ErreurHttp(400, detail.isEmpty() ? QStringLiteral("Données invalides.") : detail, erreurs);
}

void refuserInterdit(const QString &detail)
{
    throw ErreurHttp(403, detail.isEmpty() ? QStringLiteral("Votre rôle ne permet pas cette action.") : detail);
}

void refuserIntrouvable(const QString &detail)
{
    throw ErreurHttp(404, detail);
}

void refuserEtat(const QString &detail, const QStringList &erreurs)
{
    throw ErreurHttp(400, detail, erreurs);
}

std::optional<QList<Partie>> lireMultipart(const QByteArray &typeContenu, const QByteArray &corps)
{
    if (!typeContenu.trimmed().toLower().startsWith("multipart/form-data"))
        return std::nullopt;
    const std::optional<QByteArray> frontiere = parametre(typeContenu, "boundary");
    if (!frontiere || frontiere->isEmpty())
        return std::nullopt;

    const QByteArray separateur = "--" + *frontiere;
    QList<Partie> parties;
    qsizetype pos = corps.indexOf(separateur);
    if (pos < 0)
        return std::nullopt;
    while (true) {
        // At this point pos is on a delimiter. With boundary X the separator is --X, so pos moves
        // 3 bytes and the next two decide: two dashes end the body, a line break opens a part,
        // anything else is refused.
        pos += separateur.size();
        if (corps.mid(pos, 2) == "--")
            return parties; // fin de l'envoi
        if (corps.mid(pos, 2) != "\r\n")
            return std::nullopt;
        pos += 2;
        const qsizetype finEntetes = corps.indexOf("\r\n\r\n", pos);
        // The line break before a delimiter belongs to the delimiter, so it is searched for with
        // it and stays out of the content.
        const qsizetype suivant = corps.indexOf("\r\n" + separateur, pos);
        if (finEntetes < 0 || suivant < 0 || finEntetes > suivant)
            return std::nullopt;

        Partie partie;
        bool disposition = false;
        for (const QByteArray &ligne : corps.mid(pos, finEntetes - pos).split('\n')) {
            const QByteArray l = ligne.trimmed();
            const qsizetype deuxPoints = l.indexOf(':');
            if (deuxPoints <= 0 || l.left(deuxPoints).trimmed().toLower() != "content-disposition")
                continue;
            const QByteArray valeur = l.mid(deuxPoints + 1);
            const std::optional<QByteArray> nom = parametre(valeur, "name");
            if (!nom)
                return std::nullopt;
            disposition = true;
            partie.nom = QString::fromUtf8(*nom);
            // An empty filename still marks the part as a file: only the presence of the parameter
            // counts.
            if (const std::optional<QByteArray> fichier = parametre(valeur, "filename")) {
                partie.estFichier = true;
                partie.nomFichier = QString::fromUtf8(*fichier);
            }
        }
        if (!disposition)
            return std::nullopt;
        partie.contenu = corps.mid(finEntetes + 4, suivant - finEntetes - 4);
        parties.append(std::move(partie));
        // Skips the line break only, which puts pos back on the separator as the loop expects.
        pos = suivant + 2;
    }
}

} // namespace serveur_local
