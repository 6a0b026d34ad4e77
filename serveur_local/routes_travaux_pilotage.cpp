// Le pilotage de l'atelier : tableau de bord, tâches de l'utilisateur, export de facturation
// et rapport des marges.

#include "serveur_local/calculs_travaux.h"
#include "serveur_local/contexte.h"
#include "serveur_local/documents.h"
#include "serveur_local/flux.h"
#include "serveur_local/lecture.h"
#include "serveur_local/routeur.h"
#include "serveur_local/vues_conges.h"
#include "serveur_local/vues_session.h"
#include "serveur_local/vues_stock.h"
#include "serveur_local/vues_travaux.h"

#include <QDateTime>
#include <QLocale>
#include <QSet>

namespace serveur_local {

namespace {

// A missing or non-text status reads as an empty string, which matches none of the status names
// tested in this file.
QString statutDe(const QJsonObject &t)
{
    return t.value(QStringLiteral("statut")).toString();
}

// Steps 1 to 11 count, both ends included, and a closed status is left out even when its step
// falls in that range. The dashboard, the task list and the billing list all rely on this one
// definition.
bool enProduction(const QJsonObject &t)
{
    const int etape = etapeDe(statutDe(t));
    return etape >= 1 && etape <= 11 && !estClos(statutDe(t));
}

// One pass over the jobs fills every job counter, then stock, machines and leave are added. No
// right is required to call it: rights only decide whether the amounts and the number of pending
// leave requests are shown.
Reponse tableauDeBord(Contexte &ctx)
{
    const Atelier &a = ctx.atelier;
    int enCours = 0, retards = 0, aFacturer = 0, devisEnAttente = 0, lancements = 0, briefs = 0;
    double montantAFacturer = 0, montantDevis = 0;
    QJsonArray prioritaires;
    QHash<int, int> parEtape;
    for (const QJsonObject &t : a.travaux.items) {
        const QString statut = statutDe(t);
        // Closed jobs are kept out of the step counts, so the sum of the steps is the number of
        // open jobs, provided colonnes() has their step numbers.
        if (!estClos(statut))
            ++parEtape[etapeDe(statut)];
        if (enProduction(t)) {
            ++enCours;
            // The two reasons share one test, so a job that is both urgent and late gets a single
            // card.
            if (urgent(t) || enRetard(a, t))
                prioritaires.append(carteJson(a, t, ctx.moi));
        }
        // This stands outside the production test: the late counter depends on enRetard alone and
        // may include jobs that en_cours does not count.
        retards += enRetard(a, t) ? 1 : 0;
        if (statut == QLatin1String("a_facturer")) {
            ++aFacturer;
            // A job without a quote amount still raises the counter but adds 0 to the sum.
            montantAFacturer += t.value(QStringLiteral("devis_montant_ht")).toDouble();
        }
        if (statut == QLatin1String("devis_envoye")) {
            ++devisEnAttente;
            montantDevis += t.value(QStringLiteral("devis_montant_ht")).toDouble();
        }
        lancements += statut == QLatin1String("lancement_a_approuver") ? 1 : 0;
        briefs += statut == QLatin1String("brief_a_approuver") ? 1 : 0;
    }
    QJsonArray etapes;
    // A step with no job is still sent, with 0, because value() returns 0 for a key that is not in
    // the hash.
    for (const Colonne &c : colonnes())
        etapes.append(QJsonObject{{QStringLiteral("numero"), c.numero}, {QStringLiteral("nom"), c.nom},
                                  {QStringLiteral("nombre"), parEtape.value(c.numero)}});
    QJsonArray alertes;
    // Only an explicit false switches an article off; a missing field counts as active. The same
    // test is used for the machines below.
    for (const QJsonObject &article : a.articles.items)
        if (article.value(QStringLiteral("actif")) != QJsonValue(false) && etatArticle(article) != QLatin1String("ok"))
            alertes.append(articleJson(a, article));
    QJsonArray machines;
    for (const QJsonObject &m : a.machines.items)
        if (m.value(QStringLiteral("actif")) != QJsonValue(false))
            machines.append(machineJson(a, m));

    // Les absents du jour (congés approuvés qui le couvrent) et, pour qui les décide, les demandes en attente.
    const QDate aujourdhui = a.aujourdhui();
    QJsonArray absents;
    int congesEnAttente = 0;
    for (const QJsonObject &c : a.conges.items) {
        const QString statut = c.value(QStringLiteral("statut")).toString();
        congesEnAttente += statut == QLatin1String("en_attente") ? 1 : 0;
        // Keeping ten characters reduces a full timestamp to its day: 2024-03-05T08:00:00 is read
        // as 2024-03-05.
        const QDate debut = QDate::fromString(c.value(QStringLiteral("debut")).toString().left(10), Qt::ISODate);
        const QDate fin = QDate::fromString(c.value(QStringLiteral("fin")).toString().left(10), Qt::ISODate);
        // Both ends are included: an approved leave from the 10th to the 12th shows the person as
        // absent on the 10th, 11th and 12th.
        if (statut == QLatin1String("approuve") && debut <= aujourdhui && fin >= aujourdhui)
            absents.append(congeJson(a, c, ctx.moi));
    }
    // The count was made over all requests, so it is reset here for users who may not approve
    // them. The field stays in the answer with 0.
    if (!ctx.peut(QStringLiteral("approuver_conges")))
        congesEnAttente = 0;

    // The indicator a_approuver is the sum of the two that are also sent separately: 2 launches
    // and 3 briefs give 5.
    QJsonObject tableau{
        {QStringLiteral("indicateurs"), QJsonObject{{QStringLiteral("en_cours"), enCours},
                                                    {QStringLiteral("en_retard"), retards},
                                                    {QStringLiteral("a_approuver"), lancements + briefs},
                                                    {QStringLiteral("a_facturer"), aFacturer},
                                                    {QStringLiteral("devis_en_attente"), devisEnAttente},
                                                    {QStringLiteral("lancements_a_approuver"), lancements},
                                                    {QStringLiteral("briefs_a_approuver"), briefs}}},
        {QStringLiteral("etapes"), etapes},
        {QStringLiteral("prioritaires"), prioritaires},
        {QStringLiteral("alertes_stock"), alertes},
        {QStringLiteral("machines"), machines},
        {QStringLiteral("absents"), absents},
        {QStringLiteral("conges_a_approuver"), congesEnAttente},
    };
    // Without the right, the whole montants key is absent rather than null or zero. Rounding is
    // applied once, to the finished sums.
    if (ctx.peut(QStringLiteral("voir_montants")))
        tableau.insert(QStringLiteral("montants"), QJsonObject{{QStringLiteral("a_facturer_ht"), arrondi(montantAFacturer)},
                                                               {QStringLiteral("devis_en_attente_ht"), arrondi(montantDevis)}});
    return Reponse::json(tableau);
}

// Sorts each job into at most one of three lists. The order of the tests sets the priority:
// something to do now, then current work that concerns the user, then work the user has already
// moved forward.
Reponse taches(Contexte &ctx)
{
    const Atelier &a = ctx.atelier;
    QJsonArray aFaire, enCours, fait;
    for (const QJsonObject &t : a.travaux.items) {
        bool action = false;
        // Cancelling does not count as a task: a job on which it is the only action offered falls
        // through to the next tests.
        for (const ActionOfferte &o : actionsPour(a, t, ctx.moi))
            action = action || o.action->code != QLatin1String("annuler");
        if (action) {
            aFaire.append(carteJson(a, t, ctx.moi));
            continue;
        }
        if (enProduction(t) && concerne(t, ctx.moi)) {
            enCours.append(carteJson(a, t, ctx.moi));
            continue;
        }
        // Only the user's own status changes count as having acted; other kinds of event on the
        // job are ignored.
        bool agi = false;
        for (const QJsonObject *e : a.evenements.ou(QStringLiteral("travail"), t.value(QStringLiteral("id")).toInt()))
            agi = agi || (e->value(QStringLiteral("auteur")).toInt() == ctx.moi
                          && e->value(QStringLiteral("type")).toString() == QLatin1String("transition"));
        // The list stops at ten cards, taken in the order of travaux.items, not by date of the
        // action.
        if (agi && fait.size() < 10)
            fait.append(carteJson(a, t, ctx.moi));
    }
    return Reponse::json(QJsonObject{{QStringLiteral("a_faire"), aFaire},
                                     {QStringLiteral("en_cours"), enCours},
                                     {QStringLiteral("fait"), fait},
                                     {QStringLiteral("conges_a_approuver"), congesAApprouverJson(a, ctx.moi)}});
}

// La date de facturation d'un travail : sa livraison quand il est livré, sinon sa création.
QDate dateDe(const QJsonObject &t)
{
    // A null or missing delivery date reads as an empty string, which leads to the creation date.
    const QString livre = t.value(QStringLiteral("livre_le")).toString();
    const QString date = livre.isEmpty() ? t.value(QStringLiteral("cree_le")).toString() : livre;
    // The conversion to local time comes before the day is taken, since it can change the day:
    // 2024-03-31T23:30:00Z is 1 April at UTC+1.
    return QDateTime::fromString(date, Qt::ISODate).toLocalTime().date();
}

// Returns nothing both when the parameter is absent and when it is malformed; only the message
// added to erreurs tells them apart. Callers must therefore look at erreurs before treating an
// empty result as "no limit".
std::optional<QDate> dateParametre(Contexte &ctx, const QString &cle, QStringList &erreurs)
{
    const std::optional<QString> texte = ctx.parametre(cle);
    if (!texte)
        return std::nullopt;
    // Impossible days are refused as well as bad formats: 2024-02-30 gives an invalid date.
    const QDate date = QDate::fromString(*texte, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid()) {
        erreurs.append(QStringLiteral("« %1 » doit être une date au format AAAA-MM-JJ.").arg(cle));
        return std::nullopt;
    }
    return date;
}

// Lists the jobs for billing without changing them. Parameter errors are gathered first so that
// one refusal reports them all, and the filters then run on values known to be well formed.
Reponse travauxAFacturer(Contexte &ctx)
{
    ctx.exiger(QStringLiteral("marquer_facture"));
    const Atelier &a = ctx.atelier;
    QStringList erreurs;
    const std::optional<QDate> du = dateParametre(ctx, QStringLiteral("du"), erreurs);
    const std::optional<QDate> au = dateParametre(ctx, QStringLiteral("au"), erreurs);
    QSet<int> clients;
    // Empty pieces are skipped, so "3,,7" gives clients 3 and 7. An absent parameter leaves the
    // set empty, which means no filter on the client.
    for (const QString &id : ctx.parametre(QStringLiteral("clients")).value_or(QString()).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        // A piece that is not a number puts 0 in the set, but the error recorded just after makes
        // the request end in a refusal before the set is used.
        clients.insert(id.toInt(&ok));
        if (!ok)
            erreurs.append(QStringLiteral("« clients » doit être une liste d’identifiants séparés par des virgules."));
    }
    const QStringList connus{QStringLiteral("a_facturer"), QStringLiteral("facture"), QStringLiteral("en_cours")};
    // Unlike the client filter, an empty list here selects nothing: each job must have its state
    // named in the request to be kept.
    const QStringList etats = ctx.parametre(QStringLiteral("etats")).value_or(QString()).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &etat : etats)
        if (!connus.contains(etat))
            erreurs.append(QStringLiteral("« etats » : état inconnu « %1 ».").arg(etat));
    // The rest of the function relies on this call not returning.
    if (!erreurs.isEmpty())
        refuserInvalide(erreurs);

    const bool montants = ctx.peut(QStringLiteral("voir_montants"));
    QJsonArray liste;
    for (const QJsonObject &t : a.travaux.items) {
        const QString statut = statutDe(t);
        // The two exact statuses are tested before the production range, so they keep their own
        // state whatever their step is. Any other job outside production gets an empty state and
        // is dropped below.
        const QString etat = statut == QLatin1String("a_facturer") ? QStringLiteral("a_facturer")
                             : statut == QLatin1String("facture") ? QStringLiteral("facture")
                             : enProduction(t)                     ? QStringLiteral("en_cours")
                                                                   : QString();
        const QDate date = dateDe(t);
        const int client = t.value(QStringLiteral("client")).toInt();
        // Both date limits are included, and each applies only if it was given.
        if (etat.isEmpty() || !etats.contains(etat) || (!clients.isEmpty() && !clients.contains(client))
            || (du && date < *du) || (au && date > *au))
            continue;
        // The client may not be found: the line is still sent, with an empty name and the stored
        // identifier.
        const QJsonObject *c = a.clients.trouver(client);
        const int id = t.value(QStringLiteral("id")).toInt();
        // The date goes out as local midnight expressed in UTC, so at UTC+1 the day 2024-03-05 is
        // sent as 2024-03-04T23:00:00Z. A reader has to convert it back to local time to get the
        // right day.
        QJsonObject ligne{{QStringLiteral("id"), id},
                          {QStringLiteral("reference"), t.value(QStringLiteral("reference")).toString()},
                          {QStringLiteral("titre"), t.value(QStringLiteral("titre")).toString()},
                          {QStringLiteral("client"), c ? c->value(QStringLiteral("nom")).toString() : QString()},
                          {QStringLiteral("client_id"), client},
                          {QStringLiteral("type_libelle"), libelleTypeTravail(t.value(QStringLiteral("type_travail")).toString(QStringLiteral("grand_format")))},
                          {QStringLiteral("statut"), statut},
                          {QStringLiteral("statut_libelle"), libelleStatut(statut)},
                          {QStringLiteral("date"), QDateTime(date, QTime(0, 0)).toUTC().toString(Qt::ISODate)},
                          {QStringLiteral("livre"), t.value(QStringLiteral("livre_le")).isString()},
                          {QStringLiteral("devis_numero"), t.value(QStringLiteral("devis_numero")).toString()},
                          {QStringLiteral("facture_numero"), t.value(QStringLiteral("facture_numero")).toString()},
                          {QStringLiteral("exporte_facturation_le"), t.value(QStringLiteral("exporte_facturation_le")).isString()
                                                                          ? t.value(QStringLiteral("exporte_facturation_le")) : QJsonValue::Null},
                          {QStringLiteral("exporte_facturation_par"), personneJson(a, t.value(QStringLiteral("exporte_facturation_par")))},
                          {QStringLiteral("nombre_elements"), static_cast<int>(a.elements.ou(QStringLiteral("travail"), id).size())},
                          {QStringLiteral("surface_totale"), arrondi(surfaceTravail(a, id), 2)}};
        // Both amount keys are present in each line; null stands for a missing right as well as
        // for an amount that is not a number.
        for (const char *cle : {"devis_montant_ht", "facture_montant_ht"})
            ligne.insert(QLatin1String(cle), montants && t.value(QLatin1String(cle)).isDouble() ? t.value(QLatin1String(cle)) : QJsonValue::Null);
        liste.append(ligne);
    }
    return Reponse::json(liste);
}

// Builds the spreadsheet of the chosen jobs and marks each one as exported. All identifiers are
// checked before the first mark is written, so a request refused for an unknown job changes
// nothing.
Reponse exporterFacturation(Contexte &ctx)
{
    ctx.exiger(QStringLiteral("marquer_facture"));
    Atelier &a = ctx.atelier;
    const QJsonObject lu = lire(ctx, {{QStringLiteral("travaux"), Genre::ListeEntiers}, {QStringLiteral("detail"), Genre::Booleen}},
                                {QStringLiteral("travaux")});
    const QJsonArray ids = lu.value(QStringLiteral("travaux")).toArray();
    // An empty selection would otherwise give a file with headings and no rows.
    if (ids.isEmpty())
        refuserInvalide({QStringLiteral("Cochez au moins un travail à exporter.")});
    QStringList erreurs;
    for (const QJsonValue &id : ids)
        if (!a.travaux.trouver(id.toInt()))
            erreurs.append(QStringLiteral("Le travail %1 n’existe pas.").arg(id.toInt()));
    if (!erreurs.isEmpty())
        refuserInvalide(erreurs);

    const bool detail = lu.value(QStringLiteral("detail")).toBool();
    // The headings and the rows added further down must keep the same columns in the same order:
    // eight with detail, nine without.
    QList<QVariantList> lignes;
    if (detail)
        lignes.append({QStringLiteral("Référence"), QStringLiteral("Client"), QStringLiteral("Matricule fiscal"),
                       QStringLiteral("Désignation"), QStringLiteral("Quantité"), QStringLiteral("Surface (m²)"),
                       QStringLiteral("Matière"), QStringLiteral("Montant HT")});
    else
        lignes.append({QStringLiteral("Référence"), QStringLiteral("Titre"), QStringLiteral("Client"), QStringLiteral("Matricule fiscal"),
                       QStringLiteral("Date"), QStringLiteral("N° devis"), QStringLiteral("Montant devis HT"),
                       QStringLiteral("N° facture"), QStringLiteral("Montant facturé HT")});
    // Read once before the loop, so that all jobs of one export carry the same timestamp.
    const QString maintenant = maintenantIso();
    for (const QJsonValue &id : ids) {
        // A reference to the stored job, not a copy: the export marks set at the end of the loop
        // must reach the workshop's data.
        QJsonObject &t = a.travaux.at(id.toInt());
        const QJsonObject *c = a.clients.trouver(t.value(QStringLiteral("client")).toInt());
        const QString client = c ? c->value(QStringLiteral("nom")).toString() : QString();
        const QString matricule = c ? c->value(QStringLiteral("matricule_fiscal")).toString() : QString();
        const QString reference = t.value(QStringLiteral("reference")).toString();
        // A number stays a number in the row, and a missing amount becomes an empty text, so it
        // cannot be mistaken for a real zero.
        const auto montant = [&](const char *cle) {
            const QJsonValue v = t.value(QLatin1String(cle));
            return v.isDouble() ? QVariant(v.toDouble()) : QVariant(QString());
        };
        if (detail) {
            // Element rows leave the amount empty. Only the total row carries it, so adding up the
            // column counts each job's amount once.
            for (const QJsonObject *e : a.elements.ou(QStringLiteral("travail"), id.toInt())) {
                const QJsonObject vue = elementJson(a, *e);
                lignes.append({reference, client, matricule, vue.value(QStringLiteral("designation")).toString(),
                               vue.value(QStringLiteral("quantite")).toInt(), vue.value(QStringLiteral("surface_m2")).toDouble(),
                               vue.value(QStringLiteral("matiere_detail")).toObject().value(QStringLiteral("designation")).toString(),
                               QString()});
            }
            // The invoiced amount wins over the quote: with 1200 invoiced and 1000 quoted the row
            // shows 1200, and 1000 if nothing was invoiced. This row is written even for a job
            // without elements.
            lignes.append({reference, client, matricule, QStringLiteral("Total du travail"), QString(), QString(), QString(),
                           t.value(QStringLiteral("facture_montant_ht")).isDouble() ? montant("facture_montant_ht") : montant("devis_montant_ht")});
        } else {
            lignes.append({reference, t.value(QStringLiteral("titre")).toString(), client, matricule,
                           dateDe(t).toString(QStringLiteral("dd/MM/yyyy")), t.value(QStringLiteral("devis_numero")).toString(),
                           montant("devis_montant_ht"), t.value(QStringLiteral("facture_numero")).toString(), montant("facture_montant_ht")});
        }
        // travauxAFacturer sends these two marks back with the job. A later export overwrites
        // them.
        t.insert(QStringLiteral("exporte_facturation_le"), maintenant);
        t.insert(QStringLiteral("exporte_facturation_par"), ctx.moi);
    }
    return Reponse::fichier(documents::typeMime(QStringLiteral("export.xlsx")),
                            documents::xlsx(QStringLiteral("Facturation"), lignes),
                            QStringLiteral("facturation-%1.xlsx").arg(a.aujourdhui().toString(Qt::ISODate)));
}

// ---- Marges ----

struct Groupe {
    // Identifies the group when lines are added and serves as the sort key for months; libelle is
    // only the text to display.
    QString cle;
    QString libelle;
    int nombre = 0;
    // The sums are kept unrounded and rounded only in json(), so rounding errors do not build up
    // from job to job.
    double chiffre = 0;
    double revient = 0;
    // Number of jobs in the group whose cost or amount is missing, which tells the reader how far
    // the margin can be relied on.
    int incomplets = 0;

    // A missing turnover comes in as 0 while the cost is still added, so such a job lowers the
    // group's margin and is counted in incomplets.
    void ajouter(double ca, double pr, bool complet)
    {
        ++nombre;
        chiffre += ca;
        revient += pr;
        incomplets += complet ? 0 : 1;
    }
    QJsonObject json() const
    {
        // Worked out from the unrounded sums: a turnover of 1000 and a cost of 650 give a margin
        // of 350 and a rate of 35.0. With no positive turnover the rate is null, which also avoids
        // dividing by zero.
        const double marge = chiffre - revient;
        return {{QStringLiteral("cle"), cle},
                {QStringLiteral("libelle"), libelle},
                {QStringLiteral("nombre"), nombre},
                {QStringLiteral("chiffre_affaires"), arrondi(chiffre)},
                {QStringLiteral("prix_revient"), arrondi(revient)},
                {QStringLiteral("marge"), arrondi(marge)},
                {QStringLiteral("taux"), chiffre > 0 ? QJsonValue(arrondi(marge / chiffre * 100, 1)) : QJsonValue::Null},
                {QStringLiteral("incomplets"), incomplets}};
    }
};

struct LigneMarge {
    // Points into the workshop's list and owns nothing: the line must not outlive the request, nor
    // a change to that list.
    const QJsonObject *travail;
    QDate date;
    // Empty when neither the invoice nor the quote holds a number, which keeps "unknown" apart
    // from a real zero.
    std::optional<double> chiffre;
    double revient;
    bool complet;
};

// Common source of the JSON and CSV reports: the access check, the period and the choice of jobs
// are made here, so both cover the same jobs.
QList<LigneMarge> lignesMarges(Contexte &ctx)
{
    if (!ctx.peut(QStringLiteral("voir_couts")) && !ctx.direction())
        refuserInterdit();
    QStringList erreurs;
    const std::optional<QDate> du = dateParametre(ctx, QStringLiteral("du"), erreurs);
    const std::optional<QDate> au = dateParametre(ctx, QStringLiteral("au"), erreurs);
    // A malformed date also comes back empty, so this message is added only when no format error
    // has been reported already.
    if (erreurs.isEmpty() && (!du || !au))
        erreurs.append(QStringLiteral("« du » et « au » sont obligatoires."));
    // With no error so far, both dates are known to be present and can be read. Equal dates are
    // accepted and cover a single day.
    if (erreurs.isEmpty() && *au < *du)
        erreurs.append(QStringLiteral("« au » ne peut pas précéder « du »."));
    if (!erreurs.isEmpty())
        refuserInvalide(erreurs);

    QList<LigneMarge> lignes;
    // The loop must go by reference, because the address of t is kept in the line; a copy would
    // leave a dangling pointer.
    for (const QJsonObject &t : ctx.atelier.travaux.items) {
        const QDate date = QDate::fromString(t.value(QStringLiteral("facture_date")).toString(), Qt::ISODate);
        // Only invoiced jobs with a readable invoice date enter the report, first and last day
        // included.
        if (statutDe(t) != QLatin1String("facture") || !date.isValid() || date < *du || date > *au)
            continue;
        const QJsonObject couts = coutsTravail(ctx.atelier, t);
        const QJsonObject total = couts.value(QStringLiteral("total")).toObject();
        const QJsonObject reel = total.value(QStringLiteral("reel")).toObject();
        // Same preference as in the detailed export: the invoiced amount first, the quoted one
        // when it is missing.
        const QJsonValue ca = t.value(QStringLiteral("facture_montant_ht")).isDouble() ? t.value(QStringLiteral("facture_montant_ht"))
                                                                                      : t.value(QStringLiteral("devis_montant_ht"));
        // The cost is the actual one, not an estimate from another part of the result. A missing
        // cost reads as 0, and a missing complet flag counts as complete.
        lignes.append({&t, date, ca.isDouble() ? std::optional(ca.toDouble()) : std::nullopt,
                       reel.value(QStringLiteral("montant")).toDouble(),
                       // Un coût ou un montant manquant rend le travail incomplet.
                       reel.value(QStringLiteral("complet")).toBool(true) && ca.isDouble()});
    }
    return lignes;
}

// An unknown client gives an empty name, so the job still appears in the report.
QString nomClient(const Atelier &a, const QJsonObject &t)
{
    const QJsonObject *c = a.clients.trouver(t.value(QStringLiteral("client")).toInt());
    return c ? c->value(QStringLiteral("nom")).toString() : QString();
}

// Each job is added once to the totals and once to its month, its client and its type, so each of
// the three breakdowns adds up to the same totals before rounding.
Reponse rapportMarges(Contexte &ctx)
{
    const QList<LigneMarge> lignes = lignesMarges(ctx);
    const QLocale francais(QLocale::French, QLocale::France);
    Groupe totaux{QStringLiteral("total"), QStringLiteral("Total")};
    QList<Groupe> parMois, parClient, parType;
    // Finds the group by its key or creates it with zero counters. The returned reference must be
    // used at once, since a later append to the same list may move the groups.
    const auto dans = [](QList<Groupe> &groupes, const QString &cle, const QString &libelle) -> Groupe & {
        for (Groupe &g : groupes)
            if (g.cle == cle)
                return g;
        groupes.append({cle, libelle});
        return groupes.last();
    };
    QJsonArray travaux;
    for (const LigneMarge &l : lignes) {
        const QJsonObject &t = *l.travail;
        const double ca = l.chiffre.value_or(0);
        totaux.ajouter(ca, l.revient, l.complet);
        // An invoice of 5 March 2024 goes under the key 2024-03, labelled "mars 2024".
        dans(parMois, l.date.toString(QStringLiteral("yyyy-MM")), francais.toString(l.date, QStringLiteral("MMMM yyyy")))
            .ajouter(ca, l.revient, l.complet);
        // Grouping goes by identifier, so two clients with the same name stay separate.
        dans(parClient, QString::number(t.value(QStringLiteral("client")).toInt()), nomClient(ctx.atelier, t)).ajouter(ca, l.revient, l.complet);
        const QString type = t.value(QStringLiteral("type_travail")).toString(QStringLiteral("grand_format"));
        dans(parType, type, libelleTypeTravail(type)).ajouter(ca, l.revient, l.complet);
        // With a cost of 200 and no known amount, the line shows a null turnover, a margin of
        // -200, a null rate and complet at false.
        travaux.append(QJsonObject{
            {QStringLiteral("id"), t.value(QStringLiteral("id")).toInt()},
            {QStringLiteral("reference"), t.value(QStringLiteral("reference")).toString()},
            {QStringLiteral("titre"), t.value(QStringLiteral("titre")).toString()},
            {QStringLiteral("client"), nomClient(ctx.atelier, t)},
            {QStringLiteral("type_libelle"), libelleTypeTravail(type)},
            {QStringLiteral("facture_date"), l.date.toString(Qt::ISODate)},
            {QStringLiteral("chiffre_affaires"), l.chiffre ? QJsonValue(*l.chiffre) : QJsonValue::Null},
            {QStringLiteral("prix_revient"), arrondi(l.revient)},
            {QStringLiteral("marge"), arrondi(ca - l.revient)},
            {QStringLiteral("taux"), ca > 0 ? QJsonValue(arrondi((ca - l.revient) / ca * 100, 1)) : QJsonValue::Null},
            {QStringLiteral("complet"), l.complet},
        });
    }
    const auto json = [](const QList<Groupe> &groupes) {
        QJsonArray liste;
        for (const Groupe &g : groupes)
            liste.append(g.json());
        return liste;
    };
    // The year comes first and the month has two digits, so text order is also date order. Clients
    // and types keep the order in which they were first met.
    std::sort(parMois.begin(), parMois.end(), [](const Groupe &x, const Groupe &y) { return x.cle < y.cle; });
    return Reponse::json(QJsonObject{{QStringLiteral("totaux"), totaux.json()},
                                     {QStringLiteral("par_mois"), json(parMois)},
                                     {QStringLiteral("par_client"), json(parClient)},
                                     {QStringLiteral("par_type"), json(parType)},
                                     {QStringLiteral("travaux"), travaux}});
}

// Writes the same lines as the JSON report, one row per job, without the groupings or the totals.
Reponse rapportMargesCsv(Contexte &ctx)
{
    // Three decimals and a decimal comma: 1234.5 becomes 1234,500.
    const auto nombre = [](double v) { return QString::number(v, 'f', 3).replace(QLatin1Char('.'), QLatin1Char(',')); };
    QList<QStringList> lignes{{QStringLiteral("Référence"), QStringLiteral("Titre"), QStringLiteral("Client"), QStringLiteral("Type"),
                               QStringLiteral("Date de facture"), QStringLiteral("Chiffre d’affaires HT"), QStringLiteral("Prix de revient"),
                               QStringLiteral("Marge"), QStringLiteral("Taux (%)"), QStringLiteral("Coûts complets")}};
    for (const LigneMarge &l : lignesMarges(ctx)) {
        const QJsonObject &t = *l.travail;
        const double ca = l.chiffre.value_or(0);
        // The ten values follow the order of the headings above. An unknown turnover or rate
        // leaves its cell empty, while cost and margin are filled in regardless.
        lignes.append({t.value(QStringLiteral("reference")).toString(), t.value(QStringLiteral("titre")).toString(),
                       nomClient(ctx.atelier, t), libelleTypeTravail(t.value(QStringLiteral("type_travail")).toString(QStringLiteral("grand_format"))),
                       l.date.toString(QStringLiteral("dd/MM/yyyy")), l.chiffre ? nombre(ca) : QString(), nombre(l.revient),
                       nombre(ca - l.revient), ca > 0 ? QString::number(arrondi((ca - l.revient) / ca * 100, 1), 'f', 1).replace(QLatin1Char('.'), QLatin1Char(',')) : QString(),
                       l.complet ? QStringLiteral("oui") : QStringLiteral("non")});
    }
    // The two dates in the file name are the raw parameters; lignesMarges has already refused the
    // request if either was missing or malformed.
    return Reponse::fichier(documents::typeMime(QStringLiteral("marges.csv")), documents::csv(lignes),
                            QStringLiteral("marges-%1-%2.csv").arg(ctx.parametre(QStringLiteral("du")).value_or(QString()),
                                                                   ctx.parametre(QStringLiteral("au")).value_or(QString())));
}

} // namespace

// Links each path to its handler. Access rights are checked inside the handlers, not here, so a
// new route must bring its own check. The export is a POST because it marks the jobs.
void routesTravauxPilotage(Routeur &routeur)
{
    routeur.ajouter("GET", QStringLiteral("tableau-de-bord/"), tableauDeBord);
    routeur.ajouter("GET", QStringLiteral("taches/"), taches);
    routeur.ajouter("GET", QStringLiteral("facturation/travaux/"), travauxAFacturer);
    routeur.ajouter("POST", QStringLiteral("facturation/export/"), exporterFacturation);
    routeur.ajouter("GET", QStringLiteral("rapports/marges/"), rapportMarges);
    routeur.ajouter("GET", QStringLiteral("rapports/marges/csv/"), rapportMargesCsv);
}

} // namespace serveur_local
