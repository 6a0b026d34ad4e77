/*
 * Turns the server's administration JSON into plain structures, one static json() per type, built
 * on the shared reading helpers. Roles, accounts, the catalogue and devices are decoded field by
 * field as soon as they are read. Parametres instead keeps the whole object and interprets a
 * setting only when texte(), joursFeries() or heure() is called, so a malformed setting shows up
 * at that call and not when the object is received.
 */
#include "api/modeles/administration.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QStringList>

namespace modeles {

namespace {

// Repeated codes collapse and their order is lost, so two roles whose codes arrive in a different
// order still compare equal.
QSet<QString> ensemble(const QJsonValue &valeur)
{
    const QStringList codes = chaines(valeur);
    return QSet<QString>(codes.cbegin(), codes.cend());
}

// Le jour tel qu'écrit en tête d'une date ISO 8601, sans passage à l'heure locale.
std::optional<QDate> jourTelQuEcrit(const QJsonValue &valeur)
{
    // lireDate juge de l'écriture entière ; le jour se lit ensuite au début du texte.
    if (!lireDate(valeur))
        return std::nullopt;
    // The dashes are optional: "2024-05-01" and "20240501" both match. A date written in another
    // layout gives no day.
    static const QRegularExpression motif(QStringLiteral(R"(^(\d{4})-?(\d\d)-?(\d\d))"));
    const QRegularExpressionMatch m = motif.match(formeTexte(valeur).trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    // "2024-05-01T23:30:00Z" gives 1 May even where local time is already 2 May.
    return QDate(m.capturedView(1).toInt(), m.capturedView(2).toInt(), m.capturedView(3).toInt());
}

} // namespace

RoleAdmin RoleAdmin::json(const QJsonObject &o)
{
    RoleAdmin r;
    r.id = lireId(o);
    lireTexte(o, "code"); // non gardé, mais son genre compte
    r.nom = lireTexte(o, "nom");
    r.description = lireTexte(o, "description");
    r.tous_les_droits = lireDrapeau(o, "tous_les_droits");
    r.droits = ensemble(o.value(u"droits"));
    r.notifications = ensemble(o.value(u"notifications"));
    r.nb_utilisateurs = lireEntier(o, "nb_utilisateurs");
    r.taux_horaire = dec(o.value(u"taux_horaire"));
    return r;
}

UtilisateurAdmin UtilisateurAdmin::json(const QJsonObject &o)
{
    UtilisateurAdmin u;
    u.id = lireId(o);
    u.username = lireTexte(o, "username");
    u.first_name = lireTexte(o, "first_name");
    u.last_name = lireTexte(o, "last_name");
    u.nom = lireTexte(o, "nom");
    u.initiales = lireTexte(o, "initiales");
    u.telephone = lireTexte(o, "telephone");
    u.role = lireEntierOuAucun(o, "role");
    lireTexte(o, "role_code"); // non gardé, mais son genre compte
    u.is_active = lireDrapeauSaufFaux(o, "is_active");
    u.doit_changer_mot_de_passe = lireDrapeau(o, "doit_changer_mot_de_passe");
    u.derniere_activite = lireDate(o.value(u"derniere_activite"));
    return u;
}

Catalogue Catalogue::json(const QJsonObject &o)
{
    return Catalogue{_codes(o.value(u"droits")), _codes(o.value(u"evenements"))};
}

QList<CodeLibelle> Catalogue::_codes(const QJsonValue &valeur)
{
    return liste<CodeLibelle>(valeur, [](const QJsonObject &code) {
        return CodeLibelle{lireTexteForme(code, "code"), lireTexteForme(code, "libelle")};
    });
}

AppareilConnecte AppareilConnecte::json(const QJsonObject &o)
{
    AppareilConnecte a;
    a.id = lireId(o);
    a.utilisateur = Personne::ou(o.value(u"utilisateur"));
    a.nom = lireTexte(o, "nom");
    // The fallback repeats the default given in the struct declaration; the two must change
    // together.
    a.plateforme = lireTexte(o, "plateforme", QStringLiteral("autre"));
    a.cree_le = lireDate(o.value(u"cree_le"));
    a.derniere_activite = lireDate(o.value(u"derniere_activite"));
    a.push = lireDrapeau(o, "push");
    return a;
}

Parametres Parametres::json(const QJsonObject &objet)
{
    return Parametres{objet};
}

QString Parametres::texte(const QString &cle) const
{
    return formeTexte(valeurs.value(cle));
}

QList<QDate> Parametres::joursFeries() const
{
    QList<QDate> jours;
    const QJsonValue valeur = valeurs.value(u"jours_feries");
    // An absent or null setting means no public holidays; any other value that is not a list
    // throws below.
    if (valeur.isUndefined() || valeur.isNull())
        return jours;
    if (!valeur.isArray())
        throw ErreurDecodage(QStringLiteral("paramètre « jours_feries » : une liste attendue"));
    for (const QJsonValue &element : valeur.toArray()) {
        // An element that gives no day is skipped, so the result can be shorter than the list
        // received.
        if (const std::optional<QDate> jour = jourTelQuEcrit(element))
            jours.append(*jour);
    }
    return jours;
}

std::optional<HeureMinute> Parametres::heure(const QString &cle) const
{
    // An empty text splits into a single part and gives nothing below. "08:30:15" splits into
    // three, of which the first two are used, giving 8 and 30.
    const QStringList parties = texte(cle).split(u':');
    if (parties.size() < 2)
        return std::nullopt;
    bool heureLue = false;
    bool minuteLue = false;
    // toInt returns 0 on failure, so the flags are what tells "08:xx" from "08:00". It reads in
    // base 10, so "08" is 8. "25:99" passes as 25 and 99.
    const int h = parties.at(0).toInt(&heureLue);
    const int m = parties.at(1).toInt(&minuteLue);
    if (!heureLue || !minuteLue)
        return std::nullopt;
    return HeureMinute{h, m};
}

} // namespace modeles
