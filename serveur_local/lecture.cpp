/*
 * Checks a JSON body against a schema and copies the accepted, converted values into a target
 * object. The schema drives the loop: for each field, appliquer tests presence, then the right,
 * then null, and hands the rest to convertir, which checks the form and looks identifiers up in
 * the workshop's collections. Errors pile up in one list so the client gets them together, while a
 * missing right stops the reading at once. The target changes only after every field has passed,
 * so a refusal leaves it as it was.
 */
#include "serveur_local/lecture.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>

namespace serveur_local {

namespace {

// JSON has a single number type, so an integer is recognised by surviving the round trip through
// qint64: 3.0 passes, 3.5 comes back as 3 and fails. The magnitude must also stay below 1e12.
bool estEntier(const QJsonValue &v)
{
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    return d == static_cast<double>(static_cast<qint64>(d)) && std::abs(d) < 1e12;
}

// Gives the end of the sentence « … doit être … » built by convertir, so each text must read on
// from it. With the choices a and b, Choix gives « l’une des valeurs a, b ».
QString genreAttendu(Genre genre, const QStringList &choix)
{
    switch (genre) {
    case Genre::Texte: return QStringLiteral("un texte");
    case Genre::Entier: return QStringLiteral("un nombre entier");
    case Genre::EntierNaturel: return QStringLiteral("un nombre entier positif ou nul");
    case Genre::EntierPositif: return QStringLiteral("un nombre entier d’au moins 1");
    case Genre::Decimal: return QStringLiteral("un nombre");
    case Genre::DecimalPositif: return QStringLiteral("un nombre positif ou nul");
    case Genre::Date: return QStringLiteral("une date au format AAAA-MM-JJ");
    case Genre::DateHeure: return QStringLiteral("une date et heure ISO-8601");
    case Genre::Booleen: return QStringLiteral("vrai ou faux");
    case Genre::ListeEntiers:
    case Genre::ListeUtilisateurs: return QStringLiteral("une liste d’entiers");
    case Genre::ListeTextes: return QStringLiteral("une liste de textes");
    case Genre::Choix: return QStringLiteral("l’une des valeurs ") + choix.join(QStringLiteral(", "));
    case Genre::ListeChoix: return QStringLiteral("une liste parmi ") + choix.join(QStringLiteral(", "));
    case Genre::Utilisateur:
    case Genre::Client:
    case Genre::Machine:
    case Genre::Article:
    case Genre::TypeMatiere:
    case Genre::Fournisseur:
    case Genre::Magasin: return QStringLiteral("un identifiant entier");
    }
    return {};
}

// convertir dereferences the result without a test, so each kind handled by its identifier branch
// needs a case here; the other kinds get nullptr.
const Collection *collectionDe(const Atelier &a, Genre genre)
{
    switch (genre) {
    case Genre::Utilisateur:
    case Genre::ListeUtilisateurs: return &a.utilisateurs;
    case Genre::Client: return &a.clients;
    case Genre::Machine: return &a.machines;
    case Genre::Article: return &a.articles;
    case Genre::TypeMatiere: return &a.typesMatiere;
    case Genre::Fournisseur: return &a.fournisseurs;
    case Genre::Magasin: return &a.magasins;
    default: return nullptr;
    }
}

// La valeur convertie, ou aucune quand la forme est fausse.
std::optional<QJsonValue> convertir(const Atelier &a, const Champ &champ, const QJsonValue &v, QStringList &erreurs)
{
    // Two ways to fail: a break leads to the general message after the switch, while a direct
    // return of nullopt comes after a more precise message has been added. Either way a bad value
    // adds exactly one error.
    switch (champ.genre) {
    case Genre::Texte:
        if (v.isString())
            return v;
        break;
    case Genre::Entier:
    case Genre::EntierNaturel:
    case Genre::EntierPositif:
        if (estEntier(v)) {
            const double d = v.toDouble();
            if ((champ.genre == Genre::EntierNaturel && d < 0) || (champ.genre == Genre::EntierPositif && d < 1))
                break;
            return QJsonValue(static_cast<qint64>(d));
        }
        break;
    case Genre::Decimal:
    case Genre::DecimalPositif:
        if (const std::optional<double> d = decimal(v)) {
            if (champ.genre == Genre::DecimalPositif && *d < 0)
                break;
            return QJsonValue(*d);
        }
        break;
    case Genre::Date:
        if (v.isString()) {
            // The parsed date serves only as a check, which also refuses a day that is not in the
            // calendar; the text is kept as received.
            const QDate d = QDate::fromString(v.toString(), QStringLiteral("yyyy-MM-dd"));
            if (d.isValid())
                return v;
        }
        break;
    case Genre::DateHeure:
        if (v.isString()) {
            const QDateTime d = QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
            // Stored in UTC and without milliseconds: 10:00:00.250+02:00 becomes 08:00:00Z. A text
            // with no offset is read as the server's local time.
            if (d.isValid())
                return QJsonValue(d.toUTC().toString(Qt::ISODate));
        }
        break;
    case Genre::Booleen:
        if (v.isBool())
            return v;
        break;
    case Genre::ListeEntiers:
    case Genre::ListeUtilisateurs: {
        if (!v.isArray())
            break;
        // An empty list passes, as no item can make this false.
        bool bon = true;
        for (const QJsonValue &item : v.toArray())
            bon = bon && estEntier(item);
        if (!bon)
            break;
        // The items are known to be integers here, so only their existence remains to be checked;
        // the first unknown account ends the search.
        if (champ.genre == Genre::ListeUtilisateurs)
            for (const QJsonValue &item : v.toArray())
                if (!a.utilisateurs.trouver(item.toInt())) {
                    erreurs.append(QStringLiteral("« %1 » : l’utilisateur %2 n’existe pas.").arg(champ.cle).arg(item.toInt()));
                    return std::nullopt;
                }
        return v;
    }
    case Genre::ListeTextes:
    case Genre::ListeChoix: {
        if (!v.isArray())
            break;
        bool bon = true;
        // For ListeChoix one item outside the choices refuses the whole list; ListeTextes accepts
        // any text.
        for (const QJsonValue &item : v.toArray())
            bon = bon && item.isString() && (champ.genre == Genre::ListeTextes || champ.choix.contains(item.toString()));
        if (bon)
            return v;
        break;
    }
    case Genre::Choix:
        if (v.isString() && champ.choix.contains(v.toString()))
            return v;
        break;
    case Genre::Utilisateur:
    case Genre::Client:
    case Genre::Machine:
    case Genre::Article:
    case Genre::TypeMatiere:
    case Genre::Fournisseur:
    case Genre::Magasin:
        if (estEntier(v)) {
            if (!collectionDe(a, champ.genre)->trouver(v.toInt())) {
                erreurs.append(QStringLiteral("« %1 » : l’identifiant %2 n’existe pas.").arg(champ.cle).arg(v.toInt()));
                return std::nullopt;
            }
            return QJsonValue(v.toInt());
        }
        break;
    }
    // Both texts go into a single arg call, so a percent mark inside the key or the choices is not
    // taken for a placeholder.
    erreurs.append(QStringLiteral("« %1 » doit être %2.").arg(champ.cle, genreAttendu(champ.genre, champ.choix)));
    return std::nullopt;
}

} // namespace

std::optional<double> decimal(const QJsonValue &valeur)
{
    if (valeur.isDouble())
        return valeur.toDouble();
    if (!valeur.isString())
        return std::nullopt;
    bool ok = false;
    const double d = valeur.toString().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

void appliquer(Contexte &ctx, const QJsonObject &corps, const QList<Champ> &schema, QJsonObject &cible,
               const QStringList &requis)
{
    QStringList erreurs;
    // Values and keys to erase wait here until the whole schema has been read; writing straight
    // into cible would leave it half changed on a refusal.
    QJsonObject valeurs;
    QStringList effacees;
    for (const Champ &champ : schema) {
        const QJsonValue v = corps.value(champ.cle);
        const bool absente = v.isUndefined();
        // Only absence, null and blank text count as missing; 0, false and an empty list satisfy
        // the requirement. The right is not examined for a key refused here.
        if (requis.contains(champ.cle)
            && (absente || v.isNull() || (v.isString() && v.toString().trimmed().isEmpty()))) {
            erreurs.append(QStringLiteral("« %1 » est obligatoire.").arg(champ.cle));
            continue;
        }
        if (absente)
            continue;
        // Throws 403 immediately, dropping the errors gathered so far. An absent key never gets
        // this far, so a user without the right can still send the other fields.
        if (!champ.droit.isEmpty() && !ctx.peut(champ.droit))
            refuserInterdit(QStringLiteral("Votre rôle ne permet pas de modifier « %1 ».").arg(champ.cle));
        if (v.isNull()) {
            if (champ.nul)
                effacees.append(champ.cle);
            else
                erreurs.append(QStringLiteral("« %1 » ne peut pas être nul.").arg(champ.cle));
            continue;
        }
        if (const std::optional<QJsonValue> converti = convertir(ctx.atelier, champ, v, erreurs))
            valeurs.insert(champ.cle, *converti);
    }
    if (!erreurs.isEmpty())
        refuserInvalide(erreurs);
    for (const QString &cle : effacees)
        cible.remove(cle);
    for (auto it = valeurs.constBegin(); it != valeurs.constEnd(); ++it)
        cible.insert(it.key(), it.value());
}

// Since the object starts empty, a key sent as null and a key not sent both end up missing from
// the result; a caller that must tell them apart has to look at the body.
QJsonObject lire(Contexte &ctx, const QList<Champ> &schema, const QStringList &requis)
{
    QJsonObject lu;
    appliquer(ctx, ctx.corps(), schema, lu, requis);
    return lu;
}

} // namespace serveur_local
