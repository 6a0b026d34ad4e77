// Le tableau de production par étape et les machines d'impression.

#include "serveur_local/calculs_travaux.h"
#include "serveur_local/contexte.h"
#include "serveur_local/flux.h"
#include "serveur_local/lecture.h"
#include "serveur_local/routeur.h"
#include "serveur_local/vues_session.h"
#include "serveur_local/vues_travaux.h"

namespace serveur_local {

namespace {

// Each column scans the whole job list again and keeps the jobs whose step number matches, that
// are not closed and that pass the filter. An absent "filtre" parameter reaches convientAuFiltre
// as an empty string. Columns without a job are still sent, with an empty "travaux" array.
Reponse production(Contexte &ctx)
{
    const Atelier &a = ctx.atelier;
    const QString filtre = ctx.parametre(QStringLiteral("filtre")).value_or(QString());
    QJsonArray colonnesJson;
    for (const Colonne &c : colonnes()) {
        // Pointers into the atelier's own list spare copying the objects. They hold only as long
        // as that list is not changed, and nothing here changes it.
        QList<const QJsonObject *> travaux;
        for (const QJsonObject &t : a.travaux.items)
            if (etapeDe(t.value(QStringLiteral("statut")).toString()) == c.numero
                && !estClos(t.value(QStringLiteral("statut")).toString()) && convientAuFiltre(a, t, filtre))
                travaux.append(&t);
        // Les retards et les urgences en tête de colonne, puis par échéance.
        std::stable_sort(travaux.begin(), travaux.end(), [&](const QJsonObject *x, const QJsonObject *y) {
            const bool px = urgent(*x) || enRetard(a, *x);
            const bool py = urgent(*y) || enRetard(a, *y);
            // When just one of the two is urgent or late, it goes first; otherwise the date
            // decides.
            if (px != py)
                return px;
            // Dates compare as text, so the order is chronological for year-first dates. A missing
            // date counts as "9999" and falls after "2025-03-01"; equal dates keep the list's
            // order thanks to the stable sort.
            return x->value(QStringLiteral("date_livraison")).toString(QStringLiteral("9999"))
                   < y->value(QStringLiteral("date_livraison")).toString(QStringLiteral("9999"));
        });
        QJsonArray cartes;
        for (const QJsonObject *t : travaux)
            cartes.append(carteJson(a, *t, ctx.moi));
        colonnesJson.append(QJsonObject{{QStringLiteral("nom"), c.nom}, {QStringLiteral("role"), c.role},
                                        {QStringLiteral("numero"), c.numero}, {QStringLiteral("travaux"), cartes}});
    }
    return Reponse::json(colonnesJson);
}

Reponse machines(Contexte &ctx)
{
    QJsonArray liste;
    // Only an explicit false hides a machine: an absent "actif" is undefined, which differs from
    // false.
    for (const QJsonObject &m : ctx.atelier.machines.items)
        if (m.value(QStringLiteral("actif")) != QJsonValue(false))
            liste.append(machineJson(ctx.atelier, m));
    return Reponse::json(liste);
}

Reponse modifierMachine(Contexte &ctx)
{
    QJsonObject &machine = ctx.atelier.machines.at(ctx.id());
    const QJsonObject &corps = ctx.corps();
    // These three fields ask for "etat_machines" before anything is written. A body with only
    // "cout_encre_m2" skips that check; the right tied to costs, "voir_couts", is named in the
    // field list below.
    const bool etat = corps.contains(QStringLiteral("statut")) || corps.contains(QStringLiteral("note_statut"))
                      || corps.contains(QStringLiteral("vitesse_m2_h"));
    if (etat)
        ctx.exiger(QStringLiteral("etat_machines"));
    // Must be read before appliquer, which writes into the stored machine through the reference;
    // afterwards the earlier status is gone.
    const QString avant = machine.value(QStringLiteral("statut")).toString(QStringLiteral("ok"));
    appliquer(ctx, corps,
              {{QStringLiteral("statut"), Genre::Choix, {}, {QStringLiteral("ok"), QStringLiteral("maintenance"), QStringLiteral("panne")}, false},
               {QStringLiteral("note_statut"), Genre::Texte},
               {QStringLiteral("vitesse_m2_h"), Genre::DecimalPositif},
               {QStringLiteral("cout_encre_m2"), Genre::DecimalPositif, QStringLiteral("voir_couts")},
               {QStringLiteral("cout_machine_m2"), Genre::DecimalPositif, QStringLiteral("voir_couts")}},
              machine);
    // Comparing both values announces only the change into "panne": "ok" to "panne" notifies,
    // while a new note on a machine already in "panne" does not.
    const QString statut = machine.value(QStringLiteral("statut")).toString(QStringLiteral("ok"));
    // Une panne est annoncée à la direction et à la production.
    if (statut == QLatin1String("panne") && avant != QLatin1String("panne")) {
        const QString nom = machine.value(QStringLiteral("nom")).toString();
        const QString note = machine.value(QStringLiteral("note_statut")).toString();
        prevenirDroits(ctx.atelier, {QStringLiteral("imprimer")}, ctx.moi, QStringLiteral("machine_panne"),
                       QStringLiteral("Panne : %1").arg(nom),
                       note.isEmpty() ? QStringLiteral("Signalée par %1").arg(nomDe(ctx.atelier, ctx.moi))
                                      : QStringLiteral("%1 — signalée par %2").arg(note, nomDe(ctx.atelier, ctx.moi)),
                       QJsonObject{{QStringLiteral("type"), QStringLiteral("machine")}, {QStringLiteral("id"), ctx.id()}});
    }
    return Reponse::json(machineJson(ctx.atelier, machine));
}

} // namespace

void routesTravauxProduction(Routeur &routeur)
{
    routeur.ajouter("GET", QStringLiteral("production/"), production);
    routeur.ajouter("GET", QStringLiteral("machines/"), machines);
    routeur.ajouter("PATCH", QStringLiteral("machines/{id}/"), modifierMachine);
}

} // namespace serveur_local
