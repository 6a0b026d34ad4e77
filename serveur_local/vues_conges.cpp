/*
 * Works out leave: days consumed, yearly balances, the jobs a leave touches, the queue to approve
 * and the monthly planning. joursDeTravail() is the base, and each leave and balance gets its day
 * count through it. congeJson() and soldeJson() call each other: the approval view of a leave asks
 * for balances, and a balance lists its leaves in the plain view. That recursion ends only because
 * the nested calls leave out the approval flag. Everything is recomputed from the stored records
 * on each call, for the viewer given as moi.
 */
#include "serveur_local/vues_conges.h"

#include "serveur_local/vues_session.h"

#include <QHash>
#include <QLocale>

#include <algorithm>

namespace serveur_local {

namespace {

// Keeps the first ten characters, so "2025-05-02" and "2025-05-02T08:00:00" give the same day. A
// missing or malformed value gives an invalid QDate, which callers must expect.
QDate jourDe(const QJsonObject &o, const char *cle)
{
    return QDate::fromString(o.value(QLatin1String(cle)).toString().left(10), Qt::ISODate);
}

// Saturday is a working day here; just Sundays and listed holidays are off. joursFeries must hold
// yyyy-MM-dd strings, since the test compares text.
bool ouvre(const Atelier &a, const QDate &jour)
{
    return jour.dayOfWeek() != Qt::Sunday && !a.joursFeries.contains(jour.toString(Qt::ISODate));
}

// Any value other than the three tested, including an empty one, is shown as paid leave.
QString libelleType(const QString &type)
{
    if (type == u"maladie")
        return QStringLiteral("Maladie");
    if (type == u"exceptionnel")
        return QStringLiteral("Exceptionnel");
    if (type == u"sans_solde")
        return QStringLiteral("Sans solde");
    return QStringLiteral("Congé payé");
}

// The last line also serves as the fallback, so an unknown or empty status reads as pending.
QString libelleStatut(const QString &statut)
{
    if (statut == u"approuve")
        return QStringLiteral("Approuvé");
    if (statut == u"refuse")
        return QStringLiteral("Refusé");
    if (statut == u"annule")
        return QStringLiteral("Annulé");
    return QStringLiteral("En attente");
}

QString periode(const QJsonObject &c)
{
    // A fixed French locale keeps month names in French whatever the server's own locale. From 5
    // May, afternoon, to 7 May 2025, noon, the text is "du 5 mai après-midi au 7 mai 2025 midi";
    // the year is written once, at the end.
    const QLocale fr(QLocale::French);
    const QDate debut = jourDe(c, "debut");
    const QDate fin = jourDe(c, "fin");
    const QString apresMidi = c.value(QStringLiteral("debut_apres_midi")).toBool() ? QStringLiteral(" après-midi") : QString();
    const QString midi = c.value(QStringLiteral("fin_midi")).toBool() ? QStringLiteral(" midi") : QString();
    if (debut == fin)
        return QStringLiteral("le ") + fr.toString(debut, QStringLiteral("d MMMM yyyy")) + apresMidi + midi;
    return QStringLiteral("du ") + fr.toString(debut, QStringLiteral("d MMMM")) + apresMidi + QStringLiteral(" au ")
         + fr.toString(fin, QStringLiteral("d MMMM yyyy")) + midi;
}

// The one place that turns a stored leave into days. The leave itself, the yearly balance and the
// balance after approval use it, so their figures rest on the same count.
double joursDe(const Atelier &a, const QJsonObject &c)
{
    return joursDeTravail(a, jourDe(c, "debut"), c.value(QStringLiteral("debut_apres_midi")).toBool(), jourDe(c, "fin"),
                          c.value(QStringLiteral("fin_midi")).toBool());
}

// Le nom des jours fériés de l'exemple, par mois et jour.
QString nomFerie(const QDate &jour)
{
    static const QHash<QString, QString> noms{
        {QStringLiteral("01-01"), QStringLiteral("Jour de l’an")},
        {QStringLiteral("03-20"), QStringLiteral("Fête de l’indépendance")},
        {QStringLiteral("04-09"), QStringLiteral("Journée des martyrs")},
        {QStringLiteral("05-01"), QStringLiteral("Fête du travail")},
        {QStringLiteral("07-25"), QStringLiteral("Fête de la République")},
        {QStringLiteral("08-13"), QStringLiteral("Fête de la femme")},
        {QStringLiteral("10-15"), QStringLiteral("Fête de l’évacuation")},
        {QStringLiteral("12-17"), QStringLiteral("Fête de la révolution")},
    };
    // Movable holidays have no fixed month and day, so they get the general name. The planning
    // calls this only for dates already in joursFeries, and an entry in the table does not by
    // itself make a day off.
    return noms.value(jour.toString(QStringLiteral("MM-dd")), QStringLiteral("Jour férié"));
}

bool seChevauchent(const QJsonObject &x, const QJsonObject &y)
{
    // Both ends are included: 3 to 5 May and 5 to 8 May overlap on the 5th. Half days are ignored,
    // so a leave ending at noon still overlaps one starting that afternoon.
    return jourDe(x, "debut") <= jourDe(y, "fin") && jourDe(y, "debut") <= jourDe(x, "fin");
}

} // namespace

double joursDeTravail(const Atelier &a, const QDate &debut, bool debutApresMidi, const QDate &fin, bool finMidi)
{
    // Must come before the loop: an invalid start sorts below any real date and stays invalid
    // through addDays(), so the loop would never end.
    if (!debut.isValid() || !fin.isValid() || fin < debut)
        return 0;
    double jours = 0;
    // Counts whole days first, both ends included. Friday 2 to Monday 5 May 2025 gives 3 (Friday,
    // Saturday and Monday) when none is a holiday.
    for (QDate d = debut; d <= fin; d = d.addDays(1))
        jours += ouvre(a, d) ? 1 : 0;
    // A half day is taken off only if that day was counted. With the dates above, an afternoon
    // start gives 2.5 and a noon end as well gives 2; a start on a Sunday takes nothing off.
    if (debutApresMidi && ouvre(a, debut))
        jours -= 0.5;
    if (finMidi && ouvre(a, fin))
        jours -= 0.5;
    return std::max(0.0, jours);
}

QString texteJours(double jours)
{
    // The 'g' format drops useless zeros and the locale writes a decimal comma: 2.5 gives "2,5
    // jours" and 3 gives "3 jours". As usual in French, the plural starts only above 1 here, so
    // 0.5 gives "0,5 jour".
    return QLocale(QLocale::French).toString(jours, 'g', 4) + (jours > 1 ? QStringLiteral(" jours") : QStringLiteral(" jour"));
}

QJsonArray travauxConcernes(const Atelier &a, int personne, const QDate &debut, const QDate &fin)
{
    // Jobs in these states are left out, since an absence no longer affects their installation or
    // delivery.
    static const QStringList clos{QStringLiteral("facture"), QStringLiteral("perdu"), QStringLiteral("annule"),
                                  QStringLiteral("a_facturer")};
    const QLocale fr(QLocale::French);
    QJsonArray liste;
    for (const QJsonObject &t : a.travaux.items) {
        if (clos.contains(t.value(QStringLiteral("statut")).toString()))
            continue;
        const bool poseur = t.value(QStringLiteral("poseurs")).toArray().contains(personne);
        const bool commercial = t.value(QStringLiteral("commercial")).toInt() == personne;
        QString quoi;
        QDate jour;
        // Installation comes before delivery, so a job appears at most once even when the person
        // is both installer and salesperson on it. An installer on a job with no date_pose falls
        // through to the delivery test, which applies only if they are also its salesperson.
        if (poseur && t.contains(QStringLiteral("date_pose"))) {
            quoi = QStringLiteral("pose");
            // The installation carries a time, so it is moved to local time before the day is
            // taken: 23:30 UTC on 2 May is already 3 May in a UTC+1 zone. The delivery date below
            // is a plain day and needs no conversion.
            jour = QDateTime::fromString(t.value(QStringLiteral("date_pose")).toString(), Qt::ISODate).toLocalTime().date();
        } else if (commercial) {
            quoi = QStringLiteral("livraison");
            jour = QDate::fromString(t.value(QStringLiteral("date_livraison")).toString().left(10), Qt::ISODate);
        }
        // Both bounds belong to the leave. An empty quoi means the person has no part in the job,
        // and an invalid date means there is nothing to place in the period.
        if (quoi.isEmpty() || !jour.isValid() || jour < debut || jour > fin)
            continue;
        liste.append(QJsonObject{{QStringLiteral("id"), t.value(QStringLiteral("id")).toInt()},
                                 {QStringLiteral("reference"), t.value(QStringLiteral("reference")).toString()},
                                 {QStringLiteral("titre"), t.value(QStringLiteral("titre")).toString()},
                                 {QStringLiteral("quoi"), quoi},
                                 {QStringLiteral("quand"), fr.toString(jour, QStringLiteral("dddd d MMMM"))},
                                 {QStringLiteral("role"), poseur && quoi == u"pose" ? QStringLiteral("pose")
                                                                                   : QStringLiteral("commercial")}});
    }
    return liste;
}

// moi is the viewer, not the person on leave: it decides the two permission flags. approbation
// adds the balance and absent colleagues that an approver needs to decide, at the cost of further
// scans of the leaves.
QJsonObject congeJson(const Atelier &a, const QJsonObject &c, int moi, bool approbation)
{
    const int personne = c.value(QStringLiteral("personne")).toInt();
    const QString statut = c.value(QStringLiteral("statut")).toString();
    const bool approbateur = a.peut(moi, QStringLiteral("approuver_conges"));
    // Refused and cancelled leaves are closed, so nobody may change them, approvers included.
    const bool vivant = statut == u"en_attente" || statut == u"approuve";
    const bool aVenir = jourDe(c, "fin") >= a.aujourdhui();
    // An approver may act on any live leave, even a past one. The owner may act only until its
    // last day: a leave ending on 5 May is still open to them on the 5th and closed on the 6th.
    const bool permis = vivant && (approbateur || (personne == moi && aVenir));
    QJsonObject o{
        {QStringLiteral("id"), c.value(QStringLiteral("id")).toInt()},
        {QStringLiteral("personne"), personneJson(a, personne)},
        {QStringLiteral("type"), c.value(QStringLiteral("type")).toString()},
        {QStringLiteral("type_libelle"), libelleType(c.value(QStringLiteral("type")).toString())},
        {QStringLiteral("debut"), jourDe(c, "debut").toString(Qt::ISODate)},
        {QStringLiteral("fin"), jourDe(c, "fin").toString(Qt::ISODate)},
        {QStringLiteral("debut_apres_midi"), c.value(QStringLiteral("debut_apres_midi")).toBool()},
        {QStringLiteral("fin_midi"), c.value(QStringLiteral("fin_midi")).toBool()},
        {QStringLiteral("periode"), periode(c)},
        {QStringLiteral("jours"), joursDe(a, c)},
        {QStringLiteral("motif"), c.value(QStringLiteral("motif")).toString()},
        {QStringLiteral("statut"), statut},
        {QStringLiteral("statut_libelle"), libelleStatut(statut)},
        {QStringLiteral("decide_par"), personneJson(a, c.value(QStringLiteral("decide_par")))},
        {QStringLiteral("reponse"), c.value(QStringLiteral("reponse")).toString()},
        {QStringLiteral("annule_par"), personneJson(a, c.value(QStringLiteral("annule_par")))},
        {QStringLiteral("motif_annulation"), c.value(QStringLiteral("motif_annulation")).toString()},
        {QStringLiteral("peut_modifier"), permis},
        {QStringLiteral("peut_annuler"), permis},
        {QStringLiteral("modifications"), c.value(QStringLiteral("modifications")).toArray()},
        {QStringLiteral("travaux_concernes"), travauxConcernes(a, personne, jourDe(c, "debut"), jourDe(c, "fin"))},
    };
    if (approbation) {
        // Le solde de congé payé après ce congé, pour chaque année qu'il touche.
        QJsonObject soldeApres;
        // A leave from 29 December 2025 to 3 January 2026 gives two keys, "2025" and "2026", each
        // starting from that year's own balance.
        for (int annee = jourDe(c, "debut").year(); annee <= jourDe(c, "fin").year(); ++annee) {
            const QJsonObject solde = soldeJson(a, personne, annee, moi);
            // Without a set entitlement the result is null, because soldeJson() counts a missing
            // one as 0 and its restant would look like a real figure. Leave other than conge_paye
            // takes nothing off.
            const QJsonValue restant = solde.value(QStringLiteral("droit")).isNull()
                                         ? QJsonValue(QJsonValue::Null)
                                         : QJsonValue(solde.value(QStringLiteral("restant")).toDouble()
                                                      - (c.value(QStringLiteral("type")).toString() == u"conge_paye"
                                                             ? joursDe(a, c) : 0));
            soldeApres.insert(QString::number(annee), restant);
        }
        o.insert(QStringLiteral("solde_apres"), soldeApres);
        QJsonArray collegues;
        for (const QJsonObject &autre : a.conges.items) {
            const QString s = autre.value(QStringLiteral("statut")).toString();
            // Drops the person's own leaves, this leave itself, closed ones and those on other
            // dates. Pending leaves stay in, so the approver also sees requests that compete for
            // the same days.
            if (autre.value(QStringLiteral("personne")).toInt() == personne
                || autre.value(QStringLiteral("id")) == c.value(QStringLiteral("id"))
                || (s != u"approuve" && s != u"en_attente") || !seChevauchent(c, autre))
                continue;
            // Called without the approval flag. With it, two overlapping leaves would each expand
            // the other without end.
            collegues.append(congeJson(a, autre, moi));
        }
        o.insert(QStringLiteral("collegues_absents"), collegues);
    }
    return o;
}

QJsonArray congesAApprouverJson(const Atelier &a, int moi)
{
    QJsonArray liste;
    // A viewer without the right gets an empty list rather than an error, so the caller needs no
    // check of its own.
    if (!a.peut(moi, QStringLiteral("approuver_conges")))
        return liste;
    for (const QJsonObject &c : a.conges.items)
        if (c.value(QStringLiteral("statut")).toString() == u"en_attente")
            liste.append(congeJson(a, c, moi, true));
    return liste;
}

QJsonObject planningJson(const Atelier &a, const QDate &premier, int moi)
{
    // premier must be the first of a month. Adding a month and stepping back a day then gives its
    // last day whatever the length: 1 February 2025 leads to 1 March, then 28 February.
    const QDate dernier = premier.addMonths(1).addDays(-1);
    QJsonArray jours;
    for (QDate d = premier; d <= dernier; d = d.addDays(1)) {
        // ferie and travaille are separate facts: an ordinary Sunday has an empty ferie and
        // travaille false, while a holiday has a name and travaille false.
        const bool ferie = a.joursFeries.contains(d.toString(Qt::ISODate));
        jours.append(QJsonObject{{QStringLiteral("date"), d.toString(Qt::ISODate)},
                                 {QStringLiteral("ferie"), ferie ? nomFerie(d) : QString()},
                                 {QStringLiteral("travaille"), ouvre(a, d)}});
    }
    // Le personnel actif, rangé par rôle puis par nom, pour que les titres de rôle regroupent.
    QList<const QJsonObject *> equipe;
    // Stores pointers to the records in a.utilisateurs, which must not be changed while equipe is
    // in use. A missing is_active counts as active.
    for (const QJsonObject &u : a.utilisateurs.items)
        if (u.value(QStringLiteral("is_active")) != QJsonValue(false))
            equipe.append(&u);
    // Roles are ordered by their numeric id, not by name. Names use the locale's order, so
    // accented letters sort where a reader expects them, and equal names keep their stored order.
    std::stable_sort(equipe.begin(), equipe.end(), [](const QJsonObject *x, const QJsonObject *y) {
        const int rx = x->value(QStringLiteral("role")).toInt();
        const int ry = y->value(QStringLiteral("role")).toInt();
        if (rx != ry)
            return rx < ry;
        return x->value(QStringLiteral("nom")).toString().localeAwareCompare(y->value(QStringLiteral("nom")).toString()) < 0;
    });
    QJsonArray personnes;
    for (const QJsonObject *u : std::as_const(equipe)) {
        // The planning reads the role title under role_nom, filled here from the role text that
        // personneJson() supplies.
        QJsonObject p = personneJson(a, u->value(QStringLiteral("id"))).toObject();
        p.insert(QStringLiteral("role_nom"), p.value(QStringLiteral("role")).toString());
        personnes.append(p);
    }
    QJsonArray conges;
    for (const QJsonObject &c : a.conges.items) {
        const QString statut = c.value(QStringLiteral("statut")).toString();
        // Keeps any live leave that touches the month, even partly: one from 28 April to 3 May
        // appears in both the April and May plannings, with its full dates.
        if ((statut == u"approuve" || statut == u"en_attente") && jourDe(c, "debut") <= dernier
            && jourDe(c, "fin") >= premier)
            conges.append(congeJson(a, c, moi));
    }
    return QJsonObject{{QStringLiteral("jours"), jours}, {QStringLiteral("personnes"), personnes},
                       {QStringLiteral("conges"), conges}};
}

// Computes one person's balance for one year. moi is only passed on to congeJson() for the
// permission flags and has no effect on the figures.
QJsonObject soldeJson(const Atelier &a, int personne, int annee, int moi)
{
    QJsonValue droit = QJsonValue::Null;
    double corrections = 0;
    QJsonArray detail;
    QJsonValue regleEn = QJsonValue::Null;
    // With 22 days set for 2023 and 24 for 2025, the year 2024 uses 22 and 2026 uses 24. Entries
    // for later years are skipped. The list need not be sorted, since regleEn remembers the year
    // of the best entry so far.
    for (const QJsonObject &d : a.droitsConges.items) {
        if (d.value(QStringLiteral("personne")).toInt() != personne || d.value(QStringLiteral("annee")).toInt() > annee)
            continue;
        // Le droit réglé le plus récent vaut pour les années suivantes ; une entrée qui ne porte
        // que des corrections ne règle rien.
        if (d.value(QStringLiteral("jours")).isDouble()
            && (regleEn.isNull() || d.value(QStringLiteral("annee")).toInt() >= regleEn.toInt())) {
            // If two entries set days for the same year, the later one in the list wins, because
            // the test uses >=. The value and its year must be updated together.
            droit = d.value(QStringLiteral("jours")).toDouble();
            regleEn = d.value(QStringLiteral("annee")).toInt();
        }
        // Corrections count only for the requested year, unlike the entitlement, which carries
        // forward.
        if (d.value(QStringLiteral("annee")).toInt() == annee) {
            for (const QJsonValue &correction : d.value(QStringLiteral("corrections")).toArray()) {
                corrections += correction.toObject().value(QStringLiteral("jours")).toDouble();
                detail.append(correction);
            }
        }
    }
    double approuves = 0;
    double enAttente = 0;
    QJsonArray conges;
    for (const QJsonObject &c : a.conges.items) {
        // A leave belongs wholly to the year it starts in: one from 30 December 2025 to 2 January
        // 2026 counts in 2025 and not in 2026.
        if (c.value(QStringLiteral("personne")).toInt() != personne || jourDe(c, "debut").year() != annee)
            continue;
        // Added before the type and status tests, so the list shows sick, refused and cancelled
        // leaves too, though they do not weigh on the totals.
        conges.append(congeJson(a, c, moi));
        if (c.value(QStringLiteral("type")).toString() != u"conge_paye")
            continue;
        const QString statut = c.value(QStringLiteral("statut")).toString();
        if (statut == u"approuve")
            approuves += joursDe(a, c);
        else if (statut == u"en_attente")
            enAttente += joursDe(a, c);
    }
    // restant leaves pending requests out and reports them separately. An entitlement of 22,
    // corrections of 1.5, 5 approved days and 3 pending give 18.5. With no entitlement set, droit
    // is null and counts as 0, so readers should check droit before trusting restant.
    return QJsonObject{
        {QStringLiteral("personne"), personneJson(a, personne)},
        {QStringLiteral("annee"), annee},
        {QStringLiteral("droit"), droit},
        {QStringLiteral("droit_regle_en"), regleEn},
        {QStringLiteral("corrections"), corrections},
        {QStringLiteral("corrections_detail"), detail},
        {QStringLiteral("approuves"), approuves},
        {QStringLiteral("en_attente"), enAttente},
        {QStringLiteral("restant"), (droit.isNull() ? 0 : droit.toDouble()) + corrections - approuves},
        {QStringLiteral("conges"), conges},
    };
}

} // namespace serveur_local
