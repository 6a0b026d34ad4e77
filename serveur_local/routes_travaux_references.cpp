// Clients, équipe, références de coûts, temps passés et frais divers d'un travail.

#include "serveur_local/calculs_travaux.h"
#include "serveur_local/contexte.h"
#include "serveur_local/flux.h"
#include "serveur_local/lecture.h"
#include "serveur_local/routeur.h"
#include "serveur_local/vues_session.h"
#include "serveur_local/vues_travaux.h"

namespace serveur_local {

namespace {

Reponse clients(Contexte &ctx)
{
    QList<const QJsonObject *> tries;
    for (const QJsonObject &c : ctx.atelier.clients.items)
        tries.append(&c);
    std::sort(tries.begin(), tries.end(), [](const QJsonObject *x, const QJsonObject *y) {
        // Names compare through normaliser, the same key creerClient uses to detect duplicates.
        return normaliser(x->value(QStringLiteral("nom")).toString()) < normaliser(y->value(QStringLiteral("nom")).toString());
    });
    QJsonArray liste;
    for (const QJsonObject *c : tries)
        liste.append(clientJson(*c));
    return Reponse::json(liste);
}

// The client is built in a local object and reaches the store only after the right, the fields and
// the name's uniqueness have been checked, so a refused request adds nothing.
Reponse creerClient(Contexte &ctx)
{
    ctx.exiger(QStringLiteral("creer_demande"));
    QJsonObject client;
    appliquer(ctx, ctx.corps(),
              {{QStringLiteral("nom"), Genre::Texte, {}, {}, false},
               {QStringLiteral("contact"), Genre::Texte},
               {QStringLiteral("telephone"), Genre::Texte},
               {QStringLiteral("email"), Genre::Texte},
               {QStringLiteral("adresse"), Genre::Texte},
               {QStringLiteral("matricule_fiscal"), Genre::Texte},
               {QStringLiteral("delai_grand_tunis_nord"), Genre::EntierNaturel},
               {QStringLiteral("delai_centre_sud"), Genre::EntierNaturel}},
              client, {QStringLiteral("nom")});
    const QString nom = client.value(QStringLiteral("nom")).toString().trimmed();
    // The refusal must leave the handler from inside this loop, since nothing later checks the
    // name again before the insertion.
    for (const QJsonObject &autre : ctx.atelier.clients.items)
        if (normaliser(autre.value(QStringLiteral("nom")).toString()) == normaliser(nom))
            refuserInvalide({QStringLiteral("Un client porte déjà ce nom.")});
    client.insert(QStringLiteral("nom"), nom);
    // The answer is read back from the store by the new id, so it shows the record as kept there
    // rather than the local object.
    const int id = ctx.atelier.clients.ajouter(client);
    return Reponse::json(clientJson(ctx.atelier.clients.at(id)), 201);
}

// Le rôle d'équipe d'une personne, celui que lisent les affectations d'un travail, tiré de
// son rôle de droits ; un rôle sans équivalent garde son code.
QString roleEquipe(const Atelier &a, const QJsonObject &u)
{
    static const QHash<QString, QString> equivalents{
        {QStringLiteral("infographie"), QStringLiteral("infographiste")},
        {QStringLiteral("impression"), QStringLiteral("production")},
        {QStringLiteral("pose"), QStringLiteral("poseur")},
    };
    // When no role is found, the code is empty and so is the result.
    const QJsonObject *role = a.roles.trouver(u.value(QStringLiteral("role")).toInt());
    const QString code = role ? role->value(QStringLiteral("code")).toString() : QString();
    // "pose" gives "poseur"; passing the code again as the default value is what lets the others
    // through unchanged.
    return equivalents.value(code, code);
}

Reponse equipe(Contexte &ctx)
{
    QJsonArray liste;
    for (const QJsonObject &u : ctx.atelier.utilisateurs.items) {
        // An account without "is_active" counts as active; only an explicit false leaves it out.
        if (u.value(QStringLiteral("is_active")) == QJsonValue(false))
            continue;
        QJsonObject personne = personneJson(ctx.atelier, u.value(QStringLiteral("id"))).toObject();
        // insert replaces a "role" already present, so the team role prevails over whatever
        // personneJson put there.
        personne.insert(QStringLiteral("role"), roleEquipe(ctx.atelier, u));
        liste.append(personne);
    }
    return Reponse::json(liste);
}

// Les coûts de référence servent à l'estimation du prix, réservée à qui voit les coûts.
Reponse references(Contexte &ctx)
{
    ctx.exiger(QStringLiteral("voir_couts"));
    return Reponse::json(referencesCouts(ctx.atelier));
}

// Temps et frais se saisissent dans la section des coûts, réservée à qui voit les coûts.
const QList<Champ> &schemaTemps()
{
    // One list serves creation and update. The required names are not part of it: ajouterTemps
    // passes them separately and modifierTemps passes none, so an update can carry "minutes"
    // alone.
    static const QList<Champ> schema{
        {QStringLiteral("etape"), Genre::Choix, {},
         {QStringLiteral("infographie"), QStringLiteral("impression"), QStringLiteral("finition"), QStringLiteral("pose"), QStringLiteral("autre")},
         false},
        {QStringLiteral("personne"), Genre::Utilisateur, {}, {}, false},
        {QStringLiteral("minutes"), Genre::EntierNaturel, {}, {}, false},
        {QStringLiteral("note"), Genre::Texte},
    };
    return schema;
}

// Changes to time and expenses answer with the whole job, looked up again after the change; the id
// must therefore be that of the job, not of the entry.
Reponse travailApres(Contexte &ctx, int travail)
{
    return Reponse::json(travailJson(ctx.atelier, ctx.atelier.travaux.at(travail), ctx.moi));
}

// Here ctx.id() is the job's id, whereas in modifierTemps and supprimerTemps it is the entry's.
Reponse ajouterTemps(Contexte &ctx)
{
    ctx.exiger(QStringLiteral("voir_couts"));
    travailOuvert(ctx.atelier, ctx.id());
    // The job and the source are set by the server before the body is read; neither is among the
    // fields of schemaTemps.
    QJsonObject temps{{QStringLiteral("travail"), ctx.id()}, {QStringLiteral("source"), QStringLiteral("saisie")}};
    appliquer(ctx, ctx.corps(), schemaTemps(), temps,
              {QStringLiteral("etape"), QStringLiteral("personne"), QStringLiteral("minutes")});
    ctx.atelier.temps.ajouter(temps);
    return travailApres(ctx, ctx.id());
}

Reponse modifierTemps(Contexte &ctx)
{
    ctx.exiger(QStringLiteral("voir_couts"));
    // This is a reference into the store: appliquer changes the kept entry directly, so the job
    // has to be checked first.
    QJsonObject &temps = ctx.atelier.temps.at(ctx.id());
    const int travail = temps.value(QStringLiteral("travail")).toInt();
    travailOuvert(ctx.atelier, travail);
    appliquer(ctx, ctx.corps(), schemaTemps(), temps);
    return travailApres(ctx, travail);
}

Reponse supprimerTemps(Contexte &ctx)
{
    ctx.exiger(QStringLiteral("voir_couts"));
    // The job id is copied before the removal, because the entry that holds it no longer exists
    // when the answer is built.
    const int travail = ctx.atelier.temps.at(ctx.id()).value(QStringLiteral("travail")).toInt();
    travailOuvert(ctx.atelier, travail);
    ctx.atelier.temps.retirer(ctx.id());
    return travailApres(ctx, travail);
}

// Shared by creation and update, it names both fields in the last argument in both cases, unlike
// modifierTemps, which names none.
void lireFrais(Contexte &ctx, QJsonObject &frais)
{
    appliquer(ctx, ctx.corps(),
              {{QStringLiteral("libelle"), Genre::Texte, {}, {}, false}, {QStringLiteral("montant_ht"), Genre::DecimalPositif, {}, {}, false}},
              frais, {QStringLiteral("libelle"), QStringLiteral("montant_ht")});
    frais.insert(QStringLiteral("libelle"), frais.value(QStringLiteral("libelle")).toString().trimmed());
}

Reponse ajouterFrais(Contexte &ctx)
{
    ctx.exiger(QStringLiteral("voir_couts"));
    travailOuvert(ctx.atelier, ctx.id());
    QJsonObject frais{{QStringLiteral("travail"), ctx.id()}};
    lireFrais(ctx, frais);
    // The expense joins the store only once lireFrais has returned, so a body refused by an
    // exception leaves no entry.
    ctx.atelier.frais.ajouter(frais);
    return travailApres(ctx, ctx.id());
}

Reponse modifierFrais(Contexte &ctx)
{
    ctx.exiger(QStringLiteral("voir_couts"));
    QJsonObject &frais = ctx.atelier.frais.at(ctx.id());
    const int travail = frais.value(QStringLiteral("travail")).toInt();
    travailOuvert(ctx.atelier, travail);
    lireFrais(ctx, frais);
    return travailApres(ctx, travail);
}

Reponse supprimerFrais(Contexte &ctx)
{
    ctx.exiger(QStringLiteral("voir_couts"));
    // The job id is needed twice after this lookup: to check the job before the removal, and to
    // build the answer once the expense is gone.
    const int travail = ctx.atelier.frais.at(ctx.id()).value(QStringLiteral("travail")).toInt();
    travailOuvert(ctx.atelier, travail);
    ctx.atelier.frais.retirer(ctx.id());
    return travailApres(ctx, travail);
}

} // namespace

void routesTravauxReferences(Routeur &routeur)
{
    routeur.ajouter("GET", QStringLiteral("clients/"), clients);
    routeur.ajouter("POST", QStringLiteral("clients/"), creerClient);
    routeur.ajouter("GET", QStringLiteral("equipe/"), equipe);
    routeur.ajouter("GET", QStringLiteral("couts/references/"), references);
    // Under "travaux/" the id designates the job, under "temps/" and "frais/" the entry itself;
    // the handlers rely on this difference.
    routeur.ajouter("POST", QStringLiteral("travaux/{id}/temps/"), ajouterTemps);
    routeur.ajouter("PATCH", QStringLiteral("temps/{id}/"), modifierTemps);
    routeur.ajouter("DELETE", QStringLiteral("temps/{id}/"), supprimerTemps);
    routeur.ajouter("POST", QStringLiteral("travaux/{id}/frais/"), ajouterFrais);
    routeur.ajouter("PATCH", QStringLiteral("frais/{id}/"), modifierFrais);
    routeur.ajouter("DELETE", QStringLiteral("frais/{id}/"), supprimerFrais);
}

} // namespace serveur_local
