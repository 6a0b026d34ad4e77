// Connexion, déconnexion, fiche de l'utilisateur connecté et changement de mot de passe.

#include "serveur_local/contexte.h"
#include "serveur_local/lecture.h"
#include "serveur_local/routeur.h"
#include "serveur_local/vues_session.h"

#include <QRegularExpression>

namespace serveur_local {

namespace {

// Opens and closes sessions, returns the signed-in user's record and changes passwords. Login
// turns an identifier and password into a user id, then opens a session whose token goes back with
// the user's view. The other handlers rely on ctx.moi and ctx.jeton, which tell them the user and
// the session in use. Checks come before changes, so a refused request leaves sessions and
// passwords as they were.
Reponse connexion(Contexte &ctx)
{
    const QJsonObject lu = lire(ctx,
                                {{QStringLiteral("identifiant"), Genre::Texte}, {QStringLiteral("mot_de_passe"), Genre::Texte},
                                 {QStringLiteral("appareil"), Genre::Texte}, {QStringLiteral("plateforme"), Genre::Texte}},
                                {QStringLiteral("identifiant"), QStringLiteral("mot_de_passe")});
    // Spaces around the identifier are dropped, but the password is compared exactly as typed.
    const std::optional<int> utilisateur = ctx.atelier.authentifier(lu.value(QStringLiteral("identifiant")).toString().trimmed(),
                                                                     lu.value(QStringLiteral("mot_de_passe")).toString());
    // Ni 401 (le client y lirait une session expirée) ni indice sur ce qui est faux.
    if (!utilisateur)
        refuserEtat(QStringLiteral("Identifiant ou mot de passe incorrect."));
    // Only an explicit false blocks the account; a record without the field counts as active. The
    // test follows the password check, so the message appears only to someone who gave the right
    // password.
    if (ctx.atelier.utilisateurs.at(*utilisateur).value(QStringLiteral("is_active")) == QJsonValue(false))
        refuserEtat(QStringLiteral("Ce compte est désactivé : adressez-vous à la direction."));
    const QString appareil = lu.value(QStringLiteral("appareil")).toString().trimmed();
    // A blank device name becomes "Appareil" and a missing platform "autre", so the session has a
    // value for both.
    const QString jeton = ctx.atelier.ouvrirSession(*utilisateur, appareil.isEmpty() ? QStringLiteral("Appareil") : appareil,
                                                    lu.value(QStringLiteral("plateforme")).toString(QStringLiteral("autre")));
    return Reponse::json(QJsonObject{{QStringLiteral("jeton"), jeton},
                                     {QStringLiteral("utilisateur"), moiJson(ctx.atelier, *utilisateur)}});
}

Reponse deconnexion(Contexte &ctx)
{
    // Only the session of the presented token is closed; the user's other devices stay connected.
    ctx.atelier.fermerSession(ctx.jeton);
    return Reponse::vide();
}

Reponse moi(Contexte &ctx)
{
    return Reponse::json(moiJson(ctx.atelier, ctx.moi));
}

Reponse motDePasse(Contexte &ctx)
{
    const QJsonObject lu = lire(ctx, {{QStringLiteral("actuel"), Genre::Texte}, {QStringLiteral("nouveau"), Genre::Texte}},
                                {QStringLiteral("actuel"), QStringLiteral("nouveau")});
    const QString actuel = lu.value(QStringLiteral("actuel")).toString();
    const QString nouveau = lu.value(QStringLiteral("nouveau")).toString();
    // The current password is checked first, so a wrong one is refused before the new one is
    // judged.
    if (!ctx.atelier.motDePasseCorrect(ctx.moi, actuel))
        refuserEtat(QStringLiteral("Le mot de passe actuel est incorrect."));
    // Faults are gathered and refused together: "1234" breaks both the length and the digits rule
    // and gets both messages.
    QStringList erreurs;
    if (nouveau.size() < 8)
        erreurs.append(QStringLiteral("Le nouveau mot de passe doit contenir au moins 8 caractères."));
    // Being static, the expression is built once and shared by later calls.
    static const QRegularExpression chiffres(QStringLiteral("^[0-9]*$"));
    if (chiffres.match(nouveau).hasMatch())
        erreurs.append(QStringLiteral("Le nouveau mot de passe ne peut pas être fait que de chiffres."));
    if (nouveau == actuel)
        erreurs.append(QStringLiteral("Le nouveau mot de passe doit différer de l’actuel."));
    if (!erreurs.isEmpty())
        refuserInvalide(erreurs, QStringLiteral("Mot de passe refusé."));

    ctx.atelier.changerMotDePasse(ctx.moi, nouveau);
    // The user has now chosen a password, so the flag that asks for a change is lowered.
    ctx.atelier.utilisateurs.at(ctx.moi).insert(QStringLiteral("doit_changer_mot_de_passe"), false);
    // Les autres appareils de l'utilisateur sont déconnectés ; celui-ci garde sa session.
    ctx.atelier.fermerAutresSessions(ctx.moi, ctx.jeton);
    return Reponse::vide();
}

} // namespace

void routesSession(Routeur &routeur)
{
    // Login is the one route here open without a token, since the token comes from it.
    routeur.ajouter("POST", QStringLiteral("auth/connexion/"), connexion, Acces::Public);
    routeur.ajouter("POST", QStringLiteral("auth/deconnexion/"), deconnexion);
    routeur.ajouter("GET", QStringLiteral("moi/"), moi);
    routeur.ajouter("POST", QStringLiteral("moi/mot-de-passe/"), motDePasse);
}

} // namespace serveur_local
