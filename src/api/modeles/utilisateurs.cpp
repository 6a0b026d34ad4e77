/*
 * Builds the signed-in user, staff, client, published version and notification records from JSON
 * objects. Each json function starts from a default-constructed record and fills it through the
 * shared lire… readers, which hold the per-type reading rules. Some values get extra work here:
 * display and first names fall back on other fields, and per-platform build numbers are collected
 * in a map that buildPour later queries.
 */
#include "api/modeles/utilisateurs.h"

#include <QStringList>

namespace modeles {

Moi Moi::json(const QJsonObject &o)
{
    Moi m;
    m.id = lireId(o);
    m.username = lireTexte(o, "username");

    // Nom affiché : "nom" dès qu'il est présent, même vide ; sinon l'identifiant de connexion.
    const QJsonValue valeurNom = o.value(QLatin1String("nom"));
    m.nom = formeTexte(!(valeurNom.isUndefined() || valeurNom.isNull()) ? valeurNom
                                                                       : o.value(QLatin1String("username")));

    // Prénom : celui envoyé, sinon le premier mot du nom affiché.
    m.first_name = lireTexteForme(o, "first_name").trimmed();
    // This needs m.nom to be settled already. A first name made only of spaces was trimmed to
    // empty and also lands here; "Anne Marie" gives "Anne". Splitting an empty name still yields
    // one empty part, so constFirst always has an element.
    if (m.first_name.isEmpty())
        m.first_name = m.nom.split(u' ').constFirst();

    if (const std::optional<QJsonObject> role = lireObjetOuAucun(o, "role")) {
        m.role_code = lireTexte(*role, "code");
        m.role_nom = lireTexte(*role, "nom");
    }
    m.est_direction = lireDrapeau(o, "est_direction");
    const QStringList codes = chaines(o.value(QLatin1String("droits")));
    // The list needs a name because both iterators must come from the same container. Duplicate
    // codes collapse, and peut looks codes up in this set.
    m.droits = QSet<QString>(codes.cbegin(), codes.cend());
    m.doit_changer_mot_de_passe = lireDrapeau(o, "doit_changer_mot_de_passe");
    m.notifications_non_lues = lireEntier(o, "notifications_non_lues");
    return m;
}

Personne Personne::json(const QJsonObject &o)
{
    Personne p;
    p.id = lireId(o);
    p.nom = lireTexte(o, "nom");
    p.initiales = lireTexte(o, "initiales");
    p.role = lireTexte(o, "role");
    return p;
}

std::optional<Personne> Personne::ou(const QJsonValue &valeur)
{
    return lireSiObjet<Personne>(valeur);
}

Client Client::json(const QJsonObject &o)
{
    Client c;
    c.id = lireId(o);
    c.nom = lireTexte(o, "nom");
    c.contact = lireTexte(o, "contact");
    c.telephone = lireTexte(o, "telephone");
    c.adresse = lireTexte(o, "adresse");
    c.matricule_fiscal = lireTexte(o, "matricule_fiscal");
    c.delai_grand_tunis_nord = lireEntierOuAucun(o, "delai_grand_tunis_nord");
    c.delai_centre_sud = lireEntierOuAucun(o, "delai_centre_sud");
    return c;
}

VersionPubliee VersionPubliee::json(const QJsonObject &o)
{
    VersionPubliee v;
    v.build = lireEntier(o, "build");
    // Chaque plateforme est un objet portant son propre numéro ; toute autre forme est ignorée.
    const QJsonObject plateformes = o.value(QLatin1String("plateformes")).toObject();
    for (auto it = plateformes.begin(); it != plateformes.end(); ++it) {
        if (const std::optional<QJsonObject> plateforme = siObjet(it.value())) {
            // An entry without a readable number is left out rather than stored as 0, so buildPour
            // treats that platform as unlisted.
            if (const std::optional<qint64> build = lireEntierSouple(*plateforme, "build"))
                v.plateformes.insert(it.key(), *build);
        }
    }
    return v;
}

std::optional<qint64> VersionPubliee::buildPour(const QString &plateforme) const
{
    // An explicit entry wins, even for "android". With a general build of 12 and only "windows"
    // listed at 9, "windows" gives 9, "android" gives 12 and "ios" gives nothing.
    const auto it = plateformes.constFind(plateforme);
    if (it != plateformes.cend())
        return *it;
    if (plateforme == u"android")
        return build;
    return std::nullopt;
}

NotificationOrvane NotificationOrvane::json(const QJsonObject &o)
{
    NotificationOrvane n;
    n.id = lireId(o);
    n.evenement = lireTexte(o, "evenement");
    n.titre = lireTexte(o, "titre");
    n.texte = lireTexte(o, "texte");
    n.travail = lireEntierOuAucun(o, "travail");
    n.travail_reference = lireTexteOuAucun(o, "travail_reference");
    // La cible ne compte que lorsqu'elle est un objet.
    if (const std::optional<QJsonObject> cible = siObjet(o.value(QLatin1String("cible")))) {
        // Both target fields stay unset when there is no target object.
        n.cible_type = lireTexteOuAucun(*cible, "type");
        n.cible_id = lireEntierOuAucun(*cible, "id");
    }
    n.cree_le = lireDate(o.value(QLatin1String("cree_le")));
    n.lue = lireDrapeau(o, "lue");
    return n;
}

} // namespace modeles
