// Administration : comptes, rôles et leurs droits, catalogue, appareils connectés, réglages.
// Tout y est réservé à la direction, sauf le catalogue, que lit tout compte connecté.

#include "serveur_local/contexte.h"
#include "serveur_local/lecture.h"
#include "serveur_local/routeur.h"
#include "serveur_local/vues_administration.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTime>

namespace serveur_local {

namespace {

// Handlers call this first, before reading the id or the body. They carry on without testing a
// result, so they count on the refusal not returning.
void exigerDirection(const Contexte &ctx)
{
    if (!ctx.direction())
        refuserInterdit(QStringLiteral("Réservé à la direction."));
}

// Un mot de passe à usage unique, sans caractères qui se confondent à la lecture.
QString motDePasseProvisoire()
{
    // 31 characters: i, l, o, 0 and 1 are left out.
    static const QString alphabet = QStringLiteral("abcdefghjkmnpqrstuvwxyz23456789");
    QString mot;
    // bounded excludes its upper limit, so the index runs from 0 to 30 and stays inside the
    // alphabet.
    for (int i = 0; i < 10; ++i)
        mot.append(alphabet.at(QRandomGenerator::system()->bounded(int(alphabet.size()))));
    return mot;
}

// Takes the first letter of each name that is not blank: "karim" and "ben salah" give "KB",
// "karim" with an empty last name gives "K". The emptiness tests are what make at(0) valid.
QString initialesDe(const QString &prenom, const QString &nom)
{
    QString i;
    if (!prenom.trimmed().isEmpty())
        i.append(prenom.trimmed().at(0).toUpper());
    if (!nom.trimmed().isEmpty())
        i.append(nom.trimmed().at(0).toUpper());
    return i;
}

// Shared by creation and modification; creation adds its own list of required keys in the call to
// appliquer. The role is checked here merely as a positive integer, and verifierUtilisateur then
// makes sure that it exists.
const QList<Champ> &schemaUtilisateur()
{
    static const QList<Champ> schema{
        {QStringLiteral("first_name"), Genre::Texte, {}, {}, false},
        {QStringLiteral("last_name"), Genre::Texte, {}, {}, false},
        {QStringLiteral("username"), Genre::Texte, {}, {}, false},
        {QStringLiteral("telephone"), Genre::Texte, {}, {}, false},
        {QStringLiteral("role"), Genre::EntierPositif, {}, {}, false},
        {QStringLiteral("is_active"), Genre::Booleen, {}, {}, false},
    };
    return schema;
}

// Vérifie un compte après application du corps : identifiant unique, rôle connu, et la
// direction ne peut ni se désactiver ni se retirer ses droits.
void verifierUtilisateur(Contexte &ctx, QJsonObject &u, int id)
{
    // Trimmed before the comparison and stored in that form at the end, so surrounding spaces
    // cannot make a second account out of the same identifier.
    const QString identifiant = u.value(QStringLiteral("username")).toString().trimmed();
    if (identifiant.isEmpty())
        refuserInvalide({QStringLiteral("L’identifiant est obligatoire.")});
    // The id test keeps an account being modified from clashing with itself; creation passes 0
    // because the new account has no id yet. Case is ignored: "Sami" is refused when "sami"
    // exists.
    for (const QJsonObject &autre : ctx.atelier.utilisateurs.items)
        if (autre.value(QStringLiteral("id")).toInt() != id
            && autre.value(QStringLiteral("username")).toString().compare(identifiant, Qt::CaseInsensitive) == 0)
            refuserInvalide({}, QStringLiteral("Cet identifiant est déjà pris."));
    if (u.value(QStringLiteral("first_name")).toString().trimmed().isEmpty())
        refuserInvalide({QStringLiteral("Le prénom est obligatoire.")});
    // The refusal below must not return, because the pointer is dereferenced further down.
    const QJsonObject *role = ctx.atelier.roles.trouver(u.value(QStringLiteral("role")).toInt());
    if (!role)
        refuserInvalide({QStringLiteral("Ce rôle n’existe pas.")});
    // Applies when the caller edits their own account. An explicit false for is_active is refused,
    // and so is a move to a role without tous_les_droits, which would shut the caller out of these
    // routes.
    if (id == ctx.moi) {
        if (u.value(QStringLiteral("is_active")) == QJsonValue(false))
            refuserInvalide({}, QStringLiteral("Vous ne pouvez pas désactiver votre propre compte."));
        if (!role->value(QStringLiteral("tous_les_droits")).toBool())
            refuserInvalide({}, QStringLiteral("Votre propre compte doit garder un rôle de direction."));
    }
    // The full name, the initials and est_direction are derived fields. They are recomputed on
    // each creation or modification, so they follow a change of name or role; a new route that
    // writes first_name, last_name or role must go through here too.
    const QString prenom = u.value(QStringLiteral("first_name")).toString().trimmed();
    const QString nom = u.value(QStringLiteral("last_name")).toString().trimmed();
    u.insert(QStringLiteral("username"), identifiant);
    u.insert(QStringLiteral("nom"), nom.isEmpty() ? prenom : prenom + QLatin1Char(' ') + nom);
    u.insert(QStringLiteral("initiales"), initialesDe(prenom, nom));
    // A copy of the role's flag. The copy stays right when a role is edited because appliquerRole
    // has no tous_les_droits key in its schema.
    u.insert(QStringLiteral("est_direction"), role->value(QStringLiteral("tous_les_droits")).toBool());
}

Reponse utilisateurs(Contexte &ctx)
{
    exigerDirection(ctx);
    QJsonArray liste;
    for (const QJsonObject &u : ctx.atelier.utilisateurs.items)
        liste.append(utilisateurAdminJson(ctx.atelier, u));
    return Reponse::json(liste);
}

Reponse creerUtilisateur(Contexte &ctx)
{
    exigerDirection(ctx);
    // Set before the body is applied, so an account is active unless the request says otherwise.
    QJsonObject u{{QStringLiteral("is_active"), true}};
    appliquer(ctx, ctx.corps(), schemaUtilisateur(), u, {QStringLiteral("first_name"), QStringLiteral("username"),
                                                         QStringLiteral("role")});
    verifierUtilisateur(ctx, u, 0);
    u.insert(QStringLiteral("doit_changer_mot_de_passe"), true);
    // The account must be stored first: changerMotDePasse needs the id that ajouter hands out.
    const int id = ctx.atelier.utilisateurs.ajouter(u);
    const QString mot = motDePasseProvisoire();
    ctx.atelier.changerMotDePasse(id, mot);
    QJsonObject sortie = utilisateurAdminJson(ctx.atelier, ctx.atelier.utilisateurs.at(id));
    // The password is added to the reply, not to the account's own object. This reply is where the
    // direction reads it in order to pass it on.
    sortie.insert(QStringLiteral("mot_de_passe_provisoire"), mot);
    return Reponse::json(sortie, 201);
}

Reponse modifierUtilisateur(Contexte &ctx)
{
    exigerDirection(ctx);
    const int id = ctx.id();
    QJsonObject &enPlace = ctx.atelier.utilisateurs.at(id);
    // The body is applied to a copy, so a refusal by appliquer or verifierUtilisateur leaves the
    // stored account as it was. No key is required here: those not sent keep their value.
    QJsonObject u = enPlace;
    appliquer(ctx, ctx.corps(), schemaUtilisateur(), u);
    verifierUtilisateur(ctx, u, id);
    enPlace = u;
    return Reponse::json(utilisateurAdminJson(ctx.atelier, enPlace));
}

// Replaces the password, marks it as one to be changed and closes the account's sessions, so that
// devices already connected have to log in again with the new one. The password goes back in the
// reply, as at creation.
Reponse nouveauMotDePasse(Contexte &ctx)
{
    exigerDirection(ctx);
    const int id = ctx.id();
    QJsonObject &u = ctx.atelier.utilisateurs.at(id);
    const QString mot = motDePasseProvisoire();
    ctx.atelier.changerMotDePasse(id, mot);
    u.insert(QStringLiteral("doit_changer_mot_de_passe"), true);
    ctx.atelier.fermerSessionsDe(id);
    return Reponse::json(QJsonObject{{QStringLiteral("mot_de_passe_provisoire"), mot}});
}

Reponse deconnecterUtilisateur(Contexte &ctx)
{
    exigerDirection(ctx);
    const int id = ctx.id();
    // The result is dropped: the call serves to check that the account exists before the reply
    // says that it was disconnected.
    ctx.atelier.utilisateurs.at(id);
    ctx.atelier.fermerSessionsDe(id);
    return Reponse::json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("Déconnecté.")}});
}

Reponse roles(Contexte &ctx)
{
    exigerDirection(ctx);
    QJsonArray liste;
    for (const QJsonObject &r : ctx.atelier.roles.items)
        liste.append(roleAdminJson(ctx.atelier, r));
    return Reponse::json(liste);
}

// Les champs d'un rôle ; le code ne s'écrit qu'à la création.
void appliquerRole(Contexte &ctx, QJsonObject &role, bool creation)
{
    // Rebuilt on each call, unlike the account schema, because creation appends a key to it. The
    // rights and notifications are checked against the lists of known values.
    QList<Champ> schema{
        {QStringLiteral("nom"), Genre::Texte, {}, {}, false},
        {QStringLiteral("description"), Genre::Texte, {}, {}, false},
        {QStringLiteral("droits"), Genre::ListeChoix, {}, tousLesDroits(), false},
        {QStringLiteral("notifications"), Genre::ListeChoix, {}, tousLesEvenements(), false},
        {QStringLiteral("taux_horaire"), Genre::DecimalPositif},
    };
    if (creation)
        schema.append({QStringLiteral("code"), Genre::Texte, {}, {}, false});
    // Creation demands nom and code; a modification may send any subset of the keys.
    appliquer(ctx, ctx.corps(), schema, role, creation ? QStringList{QStringLiteral("nom"), QStringLiteral("code")}
                                                       : QStringList{});
    // Tested on the merged role, so a modification that blanks the name is refused as well.
    if (role.value(QStringLiteral("nom")).toString().trimmed().isEmpty())
        refuserInvalide({QStringLiteral("Le nom du rôle est obligatoire.")});
    if (creation) {
        // Groups of lowercase letters and digits joined by single hyphens: "chef-atelier" passes,
        // while "Chef", "-chef" and "chef--atelier" do not.
        static const QRegularExpression motif(QStringLiteral("^[a-z0-9]+(-[a-z0-9]+)*$"));
        const QString code = role.value(QStringLiteral("code")).toString();
        if (!motif.match(code).hasMatch())
            refuserInvalide({QStringLiteral("Le code du rôle ne prend que des minuscules, des chiffres et « - ».")});
        // No id test is needed here: the role being created is not in the list yet.
        for (const QJsonObject &autre : ctx.atelier.roles.items)
            if (autre.value(QStringLiteral("code")).toString() == code)
                refuserInvalide({}, QStringLiteral("Un rôle porte déjà ce code."));
    }
}

Reponse creerRole(Contexte &ctx)
{
    exigerDirection(ctx);
    // Starting values for keys the body may leave out. tous_les_droits is not in the schema, so a
    // role created here does not become a direction role.
    QJsonObject role{{QStringLiteral("tous_les_droits"), false},
                     {QStringLiteral("droits"), QJsonArray()},
                     {QStringLiteral("notifications"), QJsonArray()}};
    appliquerRole(ctx, role, true);
    const int id = ctx.atelier.roles.ajouter(role);
    return Reponse::json(roleAdminJson(ctx.atelier, ctx.atelier.roles.at(id)), 201);
}

Reponse modifierRole(Contexte &ctx)
{
    exigerDirection(ctx);
    QJsonObject &enPlace = ctx.atelier.roles.at(ctx.id());
    // Same pattern as for accounts: work on a copy, then write back once the checks have passed.
    QJsonObject role = enPlace;
    appliquerRole(ctx, role, false);
    enPlace = role;
    return Reponse::json(roleAdminJson(ctx.atelier, enPlace));
}

// Two conditions block the deletion: the role gives all rights, or accounts still carry it. Those
// accounts must first move to another role, otherwise their role id would lead nowhere and
// verifierUtilisateur would refuse their next modification.
Reponse supprimerRole(Contexte &ctx)
{
    exigerDirection(ctx);
    const int id = ctx.id();
    const QJsonObject &role = ctx.atelier.roles.at(id);
    if (role.value(QStringLiteral("tous_les_droits")).toBool())
        refuserEtat(QStringLiteral("Le rôle de la direction ne peut pas être supprimé."));
    if (!ctx.atelier.utilisateurs.ou(QStringLiteral("role"), id).isEmpty())
        refuserEtat(QStringLiteral("Des comptes portent encore ce rôle."));
    // The reference role points into the list and must not be used after this call.
    ctx.atelier.roles.retirer(id);
    return Reponse::vide();
}

Reponse catalogue(Contexte &)
{
    return Reponse::json(catalogueJson());
}

Reponse appareils(Contexte &ctx)
{
    exigerDirection(ctx);
    return Reponse::json(appareilsJson(ctx.atelier));
}

// The id here is a session number, not an account id: one device is disconnected, whereas
// deconnecterUtilisateur closes the sessions of an account. A number that matches no open session
// is refused as not found.
Reponse deconnecterAppareil(Contexte &ctx)
{
    exigerDirection(ctx);
    if (!ctx.atelier.fermerSessionNumero(ctx.id()))
        refuserIntrouvable(QStringLiteral("Cet appareil n’est plus connecté."));
    return Reponse::vide();
}

Reponse parametres(Contexte &ctx)
{
    exigerDirection(ctx);
    return Reponse::json(parametresJson(ctx.atelier));
}

// The pattern demands two digits on both sides, so "7:30" fails; QTime then rejects impossible
// times such as "25:10" or "12:75".
bool heureValide(const QJsonValue &v)
{
    static const QRegularExpression motif(QStringLiteral("^\\d{2}:\\d{2}$"));
    return v.isString() && motif.match(v.toString()).hasMatch()
           && QTime::fromString(v.toString(), QStringLiteral("HH:mm")).isValid();
}

// Chaque clé connue est vérifiée avant que rien ne change : un corps faux ne laisse rien à moitié écrit.
Reponse modifierParametres(Contexte &ctx)
{
    exigerDirection(ctx);
    static const QStringList textes{
        QStringLiteral("entreprise_nom"), QStringLiteral("entreprise_adresse"), QStringLiteral("entreprise_telephone"),
        QStringLiteral("entreprise_email"), QStringLiteral("entreprise_site"), QStringLiteral("entreprise_matricule_fiscal")};
    const QJsonObject &corps = ctx.corps();
    QStringList erreurs;
    // The changes go into this copy, which replaces the real settings once the whole body has been
    // read.
    QJsonObject nouveaux = ctx.atelier.parametres;
    // Tells "not sent" from "sent empty": an empty list clears the public holidays, a missing key
    // leaves them alone.
    std::optional<QStringList> feries;
    // A key that matches none of the branches is skipped without an error.
    for (auto it = corps.begin(); it != corps.end(); ++it) {
        const QString cle = it.key();
        const QJsonValue v = it.value();
        if (textes.contains(cle)) {
            if (!v.isString())
                erreurs.append(QStringLiteral("« %1 » doit être un texte.").arg(cle));
            else
                nouveaux.insert(cle, v.toString().trimmed());
        } else if (cle == u"jours_feries") {
            QStringList jours;
            // For a value that is not an array, toArray gives an empty list, the loop does not run
            // and ok stays false. One wrong entry, such as "2025-02-30", rejects the whole list.
            bool ok = v.isArray();
            for (const QJsonValue &j : v.toArray()) {
                const QDate d = QDate::fromString(j.toString(), QStringLiteral("yyyy-MM-dd"));
                ok = ok && j.isString() && d.isValid();
                jours.append(j.toString());
            }
            if (!ok)
                erreurs.append(QStringLiteral("« jours_feries » doit être une liste de dates AAAA-MM-JJ."));
            else
                feries = jours;
        } else if (cle == u"heure_rappel_pose" || cle == u"heure_point_retards") {
            if (!heureValide(v))
                erreurs.append(QStringLiteral("« %1 » doit être une heure HH:MM.").arg(cle));
            else
                nouveaux.insert(cle, v);
        } else if (cle == u"jours_alerte_livraison") {
            // toInt gives 0 for a number with a fraction, so 2.5 differs from its integer form and
            // is refused. Zero is accepted, -1 is not.
            if (!v.isDouble() || v.toDouble() != double(v.toInt()) || v.toInt() < 0)
                erreurs.append(QStringLiteral("« jours_alerte_livraison » doit être un entier positif ou nul."));
            else
                nouveaux.insert(cle, v.toInt());
        } else if (cle == u"coefficient_vente") {
            // null efface le coefficient par défaut.
            if (v.isNull())
                nouveaux.remove(cle);
            else if (!decimal(v) || *decimal(v) <= 0)
                erreurs.append(QStringLiteral("« coefficient_vente » doit être un nombre positif."));
            else
                nouveaux.insert(cle, v);
        } else if (cle == u"coefficients_vente" || cle == u"temps_standard_m2") {
            // Here zero is allowed, and so is an empty object. The object sent replaces the old
            // one entirely: an entry that is left out disappears.
            bool ok = v.isObject();
            for (const QJsonValue &n : v.toObject())
                ok = ok && n.isDouble() && n.toDouble() >= 0;
            if (!ok)
                erreurs.append(QStringLiteral("« %1 » doit être un objet de nombres.").arg(cle));
            else
                nouveaux.insert(cle, v);
        }
    }
    // Errors are gathered over the whole body, so one reply reports them together.
    if (!erreurs.isEmpty())
        refuserInvalide(erreurs);
    // The public holidays live in their own field, outside parametres, hence the second
    // assignment.
    ctx.atelier.parametres = nouveaux;
    if (feries)
        ctx.atelier.joursFeries = *feries;
    return Reponse::json(parametresJson(ctx.atelier));
}

} // namespace

// Ties each path and verb to its handler. The {id} part is what the handlers read through
// ctx.id(): an account, a role or a session depending on the path.
void routesAdministration(Routeur &routeur)
{
    routeur.ajouter("GET", QStringLiteral("admin/utilisateurs/"), utilisateurs);
    routeur.ajouter("POST", QStringLiteral("admin/utilisateurs/"), creerUtilisateur);
    routeur.ajouter("PATCH", QStringLiteral("admin/utilisateurs/{id}/"), modifierUtilisateur);
    routeur.ajouter("POST", QStringLiteral("admin/utilisateurs/{id}/mot-de-passe/"), nouveauMotDePasse);
    routeur.ajouter("POST", QStringLiteral("admin/utilisateurs/{id}/deconnecter/"), deconnecterUtilisateur);
    routeur.ajouter("GET", QStringLiteral("admin/roles/"), roles);
    routeur.ajouter("POST", QStringLiteral("admin/roles/"), creerRole);
    routeur.ajouter("PATCH", QStringLiteral("admin/roles/{id}/"), modifierRole);
    routeur.ajouter("DELETE", QStringLiteral("admin/roles/{id}/"), supprimerRole);
    routeur.ajouter("GET", QStringLiteral("catalogue/"), catalogue);
    routeur.ajouter("GET", QStringLiteral("admin/appareils/"), appareils);
    routeur.ajouter("DELETE", QStringLiteral("admin/appareils/{id}/"), deconnecterAppareil);
    routeur.ajouter("GET", QStringLiteral("admin/parametres/"), parametres);
    routeur.ajouter("PATCH", QStringLiteral("admin/parametres/"), modifierParametres);
}

} // namespace serveur_local
