// Congés : demandes, décompte des jours, décisions, absences et soldes.

#include "serveur_local/contexte.h"
#include "serveur_local/lecture.h"
#include "serveur_local/routeur.h"
#include "serveur_local/vues_conges.h"
#include "serveur_local/vues_session.h"

#include <algorithm>

namespace serveur_local {

namespace {

// Handles leave from request to balance, on two collections of ctx.atelier: conges for the
// requests and droitsConges for yearly entitlements and their corrections. A request starts as
// en_attente, or directly as approuve when its author holds this right; it can then be approved,
// refused, changed or cancelled, and cancelling keeps the record. The same right opens other
// people's leave and balances. Whether a leave may still be changed or cancelled is read from the
// view built by congeJson, so that rule is shared with what the client sees. Handlers finish their
// checks before writing to a stored leave.
const QString approuver = QStringLiteral("approuver_conges");

// An absent parameter becomes empty text, which is no valid date, so it is refused just like a
// malformed one. A caller for whom the date is optional must test its presence first, as absences
// does.
QDate jourParametre(Contexte &ctx, const QString &cle)
{
    const QDate jour = QDate::fromString(ctx.parametre(cle).value_or(QString()), Qt::ISODate);
    if (!jour.isValid())
        refuserInvalide({QStringLiteral("« %1 » doit être une date AAAA-MM-JJ.").arg(cle)});
    return jour;
}

// Does not refuse: an absent, unreadable or out-of-range year falls back to the workshop's current
// year. The bounds are exclusive, so 1901 to 2999 are taken as given and 1900 is not.
int anneeParametre(Contexte &ctx)
{
    bool ok = false;
    const int annee = ctx.parametre(QStringLiteral("annee")).value_or(QString()).toInt(&ok);
    return ok && annee > 1900 && annee < 3000 ? annee : ctx.atelier.aujourdhui().year();
}

// Les champs d'une demande ; la période est vérifiée à part.
const QList<Champ> &schemaConge()
{
    // Shared by creation and change. It does not itself demand the dates; demander names them as
    // required, while modifier may receive only some of the fields.
    static const QList<Champ> schema{
        {QStringLiteral("type"), Genre::Choix, {}, {QStringLiteral("conge_paye"), QStringLiteral("maladie"),
                                                    QStringLiteral("exceptionnel"), QStringLiteral("sans_solde")}, false},
        {QStringLiteral("debut"), Genre::Date, {}, {}, false},
        {QStringLiteral("debut_apres_midi"), Genre::Booleen, {}, {}, false},
        {QStringLiteral("fin"), Genre::Date, {}, {}, false},
        {QStringLiteral("fin_midi"), Genre::Booleen, {}, {}, false},
        {QStringLiteral("motif"), Genre::Texte},
    };
    return schema;
}

// Expects a complete leave, after any merge, so that changing only the last day is still checked
// against the stored first day.
void verifierPeriode(const Atelier &a, const QJsonObject &c)
{
    const QDate debut = QDate::fromString(c.value(QStringLiteral("debut")).toString(), Qt::ISODate);
    const QDate fin = QDate::fromString(c.value(QStringLiteral("fin")).toString(), Qt::ISODate);
    // Tested before counting, so reversed dates get their own message. A single day, with both
    // dates equal, passes this test.
    if (fin < debut)
        refuserInvalide({}, QStringLiteral("Le dernier jour est avant le premier."));
    // A valid range can still contain nothing to take off; a count of 0 is refused.
    if (joursDeTravail(a, debut, c.value(QStringLiteral("debut_apres_midi")).toBool(), fin,
                       c.value(QStringLiteral("fin_midi")).toBool()) <= 0)
        refuserInvalide({}, QStringLiteral("Aucun jour de travail dans cette période."));
}

// Previews the count for a form without storing anything. Reversed or empty periods come back as
// an ordinary reply with "erreur" filled and "texte" empty, while an unreadable date is refused by
// jourParametre.
Reponse decompte(Contexte &ctx)
{
    const QDate debut = jourParametre(ctx, QStringLiteral("debut"));
    const QDate fin = jourParametre(ctx, QStringLiteral("fin"));
    if (fin < debut)
        return Reponse::json(QJsonObject{{QStringLiteral("texte"), QString()},
                                         {QStringLiteral("erreur"), QStringLiteral("Le dernier jour est avant le premier.")}});
    // Only the exact value 1 switches a half day on; an absent parameter or any other text means
    // no.
    const double jours = joursDeTravail(ctx.atelier, debut, ctx.parametre(QStringLiteral("debut_apres_midi")) == u"1", fin,
                                        ctx.parametre(QStringLiteral("fin_midi")) == u"1");
    // Same count and same limit as verifierPeriode, so the preview and the actual request agree on
    // what is acceptable.
    if (jours <= 0)
        return Reponse::json(QJsonObject{{QStringLiteral("texte"), QString()},
                                         {QStringLiteral("erreur"), QStringLiteral("Aucun jour de travail dans cette période.")}});
    return Reponse::json(QJsonObject{{QStringLiteral("texte"), texteJours(jours)}, {QStringLiteral("erreur"), QString()}});
}

Reponse demander(Contexte &ctx)
{
    // The two dates are required here; type and half days may be left out.
    QJsonObject conge = lire(ctx, schemaConge(), {QStringLiteral("debut"), QStringLiteral("fin")});
    const QJsonObject &corps = ctx.corps();
    // Without "personne" in the body, the request is for the caller.
    int personne = ctx.moi;
    if (corps.contains(QStringLiteral("personne"))) {
        // Saisir pour quelqu'un d'autre est réservé à qui approuve.
        ctx.exiger(approuver);
        // Read straight from the body, since this field is not in the schema. A value that is not
        // a number reads as 0 and then has to pass the account lookup like any other.
        personne = corps.value(QStringLiteral("personne")).toInt();
        const QJsonObject *u = ctx.atelier.utilisateurs.trouver(personne);
        if (!u)
            refuserInvalide({QStringLiteral("« personne » : compte inconnu.")});
    }
    // Paid leave is assumed when no type is given.
    if (!conge.contains(QStringLiteral("type")))
        conge.insert(QStringLiteral("type"), QStringLiteral("conge_paye"));
    verifierPeriode(ctx.atelier, conge);
    conge.insert(QStringLiteral("personne"), personne);
    // Someone who can approve needs no second answer: their entry is approved at once with
    // themselves as decider, even when it is for another person. Other requests wait and have no
    // decider yet.
    const bool approbateur = ctx.peut(approuver);
    conge.insert(QStringLiteral("statut"), approbateur ? QStringLiteral("approuve") : QStringLiteral("en_attente"));
    if (approbateur)
        conge.insert(QStringLiteral("decide_par"), ctx.moi);
    conge.insert(QStringLiteral("cree_le"), maintenantIso());
    const int id = ctx.atelier.conges.ajouter(conge);
    return Reponse::json(congeJson(ctx.atelier, ctx.atelier.conges.at(id), ctx.moi), 201);
}

// Le congé que l'utilisateur peut changer : le sien encore à venir, ou tout congé pour qui approuve.
QJsonObject &congeModifiable(Contexte &ctx)
{
    // Returns the stored leave itself, so whatever the caller assigns to it takes effect directly.
    QJsonObject &conge = ctx.atelier.conges.at(ctx.id());
    // Built only to read "peut_modifier" as it stands for this user.
    const QJsonObject vu = congeJson(ctx.atelier, conge, ctx.moi);
    // Ownership is tested before the state, so someone without access is told it is forbidden
    // rather than learning whether the leave can still change.
    if (conge.value(QStringLiteral("personne")).toInt() != ctx.moi && !ctx.peut(approuver))
        refuserInterdit();
    if (!vu.value(QStringLiteral("peut_modifier")).toBool())
        refuserInvalide({}, QStringLiteral("Ce congé ne peut plus être changé."));
    return conge;
}

Reponse modifier(Contexte &ctx)
{
    QJsonObject &conge = congeModifiable(ctx);
    // Taken before any change, because the history entry below needs the old period and type in
    // readable form.
    const QJsonObject avant = congeJson(ctx.atelier, conge, ctx.moi);
    // All edits go to this copy. If a field or the period is refused, the stored leave keeps its
    // old values.
    QJsonObject nouveau = conge;
    appliquer(ctx, ctx.corps(), schemaConge(), nouveau);
    verifierPeriode(ctx.atelier, nouveau);
    // Un congé approuvé changé par sa personne repasse en attente.
    if (!ctx.peut(approuver) && nouveau.value(QStringLiteral("statut")).toString() == u"approuve") {
        // The earlier approval was for the old details, so the decision and its author are both
        // withdrawn. Someone who can approve keeps the status unchanged when editing.
        nouveau.insert(QStringLiteral("statut"), QStringLiteral("en_attente"));
        nouveau.remove(QStringLiteral("decide_par"));
    }
    // The account may not be found; the history then gets an empty name.
    const QJsonObject *auteur = ctx.atelier.utilisateurs.trouver(ctx.moi);
    // The first change finds no history and starts from an empty array; later ones add to the end,
    // so entries run from oldest to newest.
    QJsonArray modifications = nouveau.value(QStringLiteral("modifications")).toArray();
    modifications.append(QJsonObject{
        {QStringLiteral("le"), maintenantIso()},
        {QStringLiteral("par"), auteur ? auteur->value(QStringLiteral("nom")).toString() : QString()},
        {QStringLiteral("avant"), avant.value(QStringLiteral("periode")).toString() + QStringLiteral(" · ")
                                      + avant.value(QStringLiteral("type_libelle")).toString()},
    });
    nouveau.insert(QStringLiteral("modifications"), modifications);
    // Fields, status and history reach the stored leave together in this one assignment.
    conge = nouveau;
    return Reponse::json(congeJson(ctx.atelier, conge, ctx.moi));
}

// Reads the optional remark sent with a decision or cancellation. Absent gives empty text, and
// trimming makes a remark of blanks count as empty where a reason is required.
QString commentaire(Contexte &ctx)
{
    return lire(ctx, {{QStringLiteral("commentaire"), Genre::Texte}}).value(QStringLiteral("commentaire")).toString().trimmed();
}

// Common path for both answers, differing only in the status written and in whether a remark is
// compulsory.
Reponse decider(Contexte &ctx, bool approuve)
{
    ctx.exiger(approuver);
    QJsonObject &conge = ctx.atelier.conges.at(ctx.id());
    // Only a waiting request can be answered, so a second answer, or one on a cancelled leave, is
    // refused instead of replacing the first.
    if (conge.value(QStringLiteral("statut")).toString() != u"en_attente")
        refuserInvalide({}, QStringLiteral("Cette demande a déjà reçu une réponse."));
    const QString texte = commentaire(ctx);
    // A refusal must give its reason; an approval may come without one, and "reponse" is then
    // stored empty.
    if (!approuve && texte.isEmpty())
        refuserInvalide({QStringLiteral("Le motif du refus est obligatoire.")});
    conge.insert(QStringLiteral("statut"), approuve ? QStringLiteral("approuve") : QStringLiteral("refuse"));
    conge.insert(QStringLiteral("decide_par"), ctx.moi);
    conge.insert(QStringLiteral("reponse"), texte);
    return Reponse::json(congeJson(ctx.atelier, conge, ctx.moi));
}

Reponse approuverConge(Contexte &ctx)
{
    return decider(ctx, true);
}

Reponse refuserConge(Contexte &ctx)
{
    return decider(ctx, false);
}

Reponse annuler(Contexte &ctx)
{
    QJsonObject &conge = ctx.atelier.conges.at(ctx.id());
    // Kept because it decides two things: who may cancel, and whether a reason is compulsory.
    const bool sien = conge.value(QStringLiteral("personne")).toInt() == ctx.moi;
    if (!sien && !ctx.peut(approuver))
        refuserInterdit();
    // Holding the right to approve is not enough; the view must also say that this leave can still
    // be cancelled.
    if (!congeJson(ctx.atelier, conge, ctx.moi).value(QStringLiteral("peut_annuler")).toBool())
        refuserInvalide({}, QStringLiteral("Ce congé ne peut plus être annulé."));
    const QString texte = commentaire(ctx);
    // People may cancel their own leave without explanation, but not someone else's.
    if (!sien && texte.isEmpty())
        refuserInvalide({QStringLiteral("Le motif est obligatoire pour le congé de quelqu’un d’autre.")});
    // The record stays in the collection with its new status; absences leaves it out from then on.
    conge.insert(QStringLiteral("statut"), QStringLiteral("annule"));
    conge.insert(QStringLiteral("annule_par"), ctx.moi);
    conge.insert(QStringLiteral("motif_annulation"), texte);
    return Reponse::json(congeJson(ctx.atelier, conge, ctx.moi));
}

Reponse aApprouver(Contexte &ctx)
{
    ctx.exiger(approuver);
    return Reponse::json(congesAApprouverJson(ctx.atelier, ctx.moi));
}

Reponse absences(Contexte &ctx)
{
    // Par défaut : ce qui touche les trente prochains jours.
    const QDate aujourdhui = ctx.atelier.aujourdhui();
    // Presence is tested first because jourParametre refuses an absent date. With neither bound
    // given on 1 March, the range runs from 1 to 31 March.
    const QDate du = ctx.parametre(QStringLiteral("du")) ? jourParametre(ctx, QStringLiteral("du")) : aujourdhui;
    const QDate au = ctx.parametre(QStringLiteral("au")) ? jourParametre(ctx, QStringLiteral("au")) : aujourdhui.addDays(30);
    // Asking for waiting requests without the right is not an error: the option is ignored and
    // only approved leave is listed.
    const bool attente = ctx.parametre(QStringLiteral("en_attente")) == u"1" && ctx.peut(approuver);
    QJsonArray liste;
    for (const QJsonObject &c : ctx.atelier.conges.items) {
        const QString statut = c.value(QStringLiteral("statut")).toString();
        // Approved leave passes, waiting leave only on demand; refused and cancelled leave is left
        // out in both cases.
        if (statut != u"approuve" && !(attente && statut == u"en_attente"))
            continue;
        const QDate debut = QDate::fromString(c.value(QStringLiteral("debut")).toString(), Qt::ISODate);
        const QDate fin = QDate::fromString(c.value(QStringLiteral("fin")).toString(), Qt::ISODate);
        // Keeps any overlap, ends included. For a range from the 10th to the 20th, leave from the
        // 5th to the 10th or from the 20th to the 25th is listed, but not from the 21st to the
        // 25th.
        if (debut <= au && fin >= du)
            liste.append(congeJson(ctx.atelier, c, ctx.moi));
    }
    return Reponse::json(liste);
}

Reponse solde(Contexte &ctx)
{
    const int personne = ctx.id();
    // Own balance needs no right; anyone else's does.
    if (personne != ctx.moi)
        ctx.exiger(approuver);
    // Only the lookup matters here; the account it returns is not used.
    ctx.atelier.utilisateurs.at(personne);
    return Reponse::json(soldeJson(ctx.atelier, personne, anneeParametre(ctx), ctx.moi));
}

Reponse soldes(Contexte &ctx)
{
    ctx.exiger(approuver);
    // Read once, so the whole table is for the same year.
    const int annee = anneeParametre(ctx);
    QJsonArray liste;
    // Compares with an explicit false: an account that has no "is_active" field is counted as
    // active.
    for (const QJsonObject &u : ctx.atelier.utilisateurs.items)
        if (u.value(QStringLiteral("is_active")) != QJsonValue(false))
            liste.append(soldeJson(ctx.atelier, u.value(QStringLiteral("id")).toInt(), annee, ctx.moi));
    return Reponse::json(liste);
}

// Le droit annuel réglé pour une personne et une année ; l'entrée est créée au besoin.
QJsonObject &entreeDroit(Atelier &a, int personne, int annee)
{
    // Returns the stored entry itself, so callers can insert into it directly. Looking for the
    // pair first keeps this function from adding a second entry for the same person and year.
    for (QJsonObject &d : a.droitsConges.items)
        if (d.value(QStringLiteral("personne")).toInt() == personne && d.value(QStringLiteral("annee")).toInt() == annee)
            return d;
    // The new entry holds no "jours" yet, which lets a correction be recorded before any
    // entitlement has been set.
    const int id = a.droitsConges.ajouter(QJsonObject{{QStringLiteral("personne"), personne}, {QStringLiteral("annee"), annee}});
    return a.droitsConges.at(id);
}

// Stricter than anneeParametre: a wrong year is refused instead of replaced by the current one,
// because it decides which entry gets written. Here 1900 and 3000 are accepted, and an absent year
// reads as 0 and is refused.
int anneeCorps(const QJsonObject &corps)
{
    const int annee = corps.value(QStringLiteral("annee")).toInt();
    if (annee < 1900 || annee > 3000)
        refuserInvalide({QStringLiteral("« annee » : année invalide.")});
    return annee;
}

Reponse reglerDroit(Contexte &ctx)
{
    ctx.exiger(approuver);
    const int personne = ctx.id();
    ctx.atelier.utilisateurs.at(personne);
    const QJsonObject corps = lire(ctx, {{QStringLiteral("annee"), Genre::EntierNaturel, {}, {}, false},
                                         {QStringLiteral("jours"), Genre::DecimalPositif, {}, {}, false}},
                                   {QStringLiteral("annee"), QStringLiteral("jours")});
    const int annee = anneeCorps(corps);
    const double jours = corps.value(QStringLiteral("jours")).toDouble();
    // 366 is still accepted, enough for a leap year.
    if (jours > 366)
        refuserInvalide({QStringLiteral("« jours » : au plus 366 jours par an.")});
    // Comes after the checks because entreeDroit may create the entry. Only the entitlement is
    // replaced; corrections already recorded for that year remain.
    entreeDroit(ctx.atelier, personne, annee).insert(QStringLiteral("jours"), jours);
    return Reponse::json(soldeJson(ctx.atelier, personne, annee, ctx.moi));
}

// Adds a signed correction to a year's balance. Corrections accumulate in a list with their reason
// and author, whereas reglerDroit overwrites a single figure.
Reponse corrigerSolde(Contexte &ctx)
{
    ctx.exiger(approuver);
    const int personne = ctx.id();
    ctx.atelier.utilisateurs.at(personne);
    const QJsonObject corps = lire(ctx, {{QStringLiteral("annee"), Genre::EntierNaturel, {}, {}, false},
                                         {QStringLiteral("jours"), Genre::Decimal, {}, {}, false},
                                         {QStringLiteral("motif"), Genre::Texte, {}, {}, false}},
                                   {QStringLiteral("annee"), QStringLiteral("jours"), QStringLiteral("motif")});
    const int annee = anneeCorps(corps);
    // May be negative, to take days away; only exactly 0 is refused below, as it would change
    // nothing.
    const double jours = corps.value(QStringLiteral("jours")).toDouble();
    const QString motif = corps.value(QStringLiteral("motif")).toString().trimmed();
    if (jours == 0)
        refuserInvalide({QStringLiteral("« jours » : une correction retire ou ajoute au moins une demi-journée.")});
    if (motif.isEmpty())
        refuserInvalide({QStringLiteral("Le motif est obligatoire.")});
    // Measured after trimming, so surrounding blanks do not count: 200 characters pass, 201 do
    // not.
    if (motif.size() > 200)
        refuserInvalide({QStringLiteral("« motif » : 200 caractères au plus.")});
    // Called only once all input is accepted, so a refused correction does not leave a new empty
    // entry behind.
    QJsonObject &entree = entreeDroit(ctx.atelier, personne, annee);
    QJsonArray corrections = entree.value(QStringLiteral("corrections")).toArray();
    // Numbers are drawn across all people and years: with corrections 2 and 5 present anywhere,
    // the next is 6; with none it is 1.
    int prochain = 1;
    for (const QJsonObject &d : ctx.atelier.droitsConges.items)
        for (const QJsonValue &c : d.value(QStringLiteral("corrections")).toArray())
            prochain = std::max(prochain, c.toObject().value(QStringLiteral("id")).toInt() + 1);
    // The author is stored as a ready-made view, so the entry keeps the details as they were at
    // the time of the correction.
    corrections.append(QJsonObject{{QStringLiteral("id"), prochain},
                                   {QStringLiteral("annee"), annee},
                                   {QStringLiteral("jours"), jours},
                                   {QStringLiteral("motif"), motif},
                                   {QStringLiteral("par"), personneJson(ctx.atelier, ctx.moi)},
                                   {QStringLiteral("le"), maintenantIso()}});
    // The array read above is a copy; this insert is what records the new correction.
    entree.insert(QStringLiteral("corrections"), corrections);
    return Reponse::json(soldeJson(ctx.atelier, personne, annee, ctx.moi));
}

Reponse planning(Contexte &ctx)
{
    // The month is completed into its first day: 2024-03 becomes 2024-03-01. An absent month
    // leaves just "-01", which is no date and is refused below.
    const QDate premier = QDate::fromString(ctx.parametre(QStringLiteral("mois")).value_or(QString()) + QStringLiteral("-01"),
                                            Qt::ISODate);
    if (!premier.isValid())
        refuserInvalide({QStringLiteral("« mois » doit être un mois AAAA-MM.")});
    return Reponse::json(planningJson(ctx.atelier, premier, ctx.moi));
}

} // namespace

// Under conges/soldes/ the {id} is an account, elsewhere it is a leave. The bare conges/{id}/ is
// registered for PATCH only, so GET paths such as conges/absences/ do not compete with it; a GET
// added on conges/{id}/ would have the same shape as those.
void routesConges(Routeur &routeur)
{
    routeur.ajouter("POST", QStringLiteral("conges/"), demander);
    routeur.ajouter("PATCH", QStringLiteral("conges/{id}/"), modifier);
    routeur.ajouter("POST", QStringLiteral("conges/{id}/approuver/"), approuverConge);
    routeur.ajouter("POST", QStringLiteral("conges/{id}/refuser/"), refuserConge);
    routeur.ajouter("POST", QStringLiteral("conges/{id}/annuler/"), annuler);
    routeur.ajouter("GET", QStringLiteral("conges/a-approuver/"), aApprouver);
    routeur.ajouter("GET", QStringLiteral("conges/absences/"), absences);
    routeur.ajouter("GET", QStringLiteral("conges/decompte/"), decompte);
    routeur.ajouter("GET", QStringLiteral("conges/soldes/"), soldes);
    routeur.ajouter("GET", QStringLiteral("conges/soldes/{id}/"), solde);
    routeur.ajouter("POST", QStringLiteral("conges/soldes/{id}/droit/"), reglerDroit);
    routeur.ajouter("POST", QStringLiteral("conges/soldes/{id}/corrections/"), corrigerSolde);
    routeur.ajouter("GET", QStringLiteral("conges/planning/"), planning);
}

} // namespace serveur_local
