/*
 * Derives the figures of a job from the JSON records held by an Atelier, storing nothing back.
 * Surfaces in m² come first; roll lengths, plate counts, print times and machine queues are built
 * on them. coutsTravail brings these together: it fills one Poste per kind of cost, adds the posts
 * into an estimated and an actual total, then picks one of the two for the advised price and the
 * margin. A missing figure does not stop a calculation: it gives an empty optional, a null, or a
 * total flagged as incomplete with the reason named. Results hold pointers into the collections in
 * places, so they must not outlive the records they point to.
 */
#include "serveur_local/calculs_travaux.h"

#include "serveur_local/flux.h"
#include "serveur_local/lecture.h"
#include "serveur_local/vues_session.h"

#include <QDate>
#include <QDateTime>
#include <QSet>

#include <cmath>

namespace serveur_local {

namespace {

// An unprinted element counts in a machine's queue only while its job has one of these statuses;
// fileMachine is the reader.
const QStringList statutsEnFile{QStringLiteral("brief_a_approuver"), QStringLiteral("pret_impression"),
                                QStringLiteral("impression")};

// Follows a reference held by an element, under "matiere" or "plaque". The type is tested first
// because toInt() would turn a missing or null reference into id 0 and look that up. Callers must
// expect nullptr.
const QJsonObject *articleDe(const Atelier &a, const QJsonObject &element, const QString &cle)
{
    const QJsonValue id = element.value(cle);
    return id.isDouble() ? a.articles.trouver(id.toInt()) : nullptr;
}

std::optional<double> nombre(const QJsonValue &v)
{
    if (v.isDouble())
        return v.toDouble();
    return std::nullopt;
}

// Un poste de coût : des lignes, un total, complet tant que chaque chiffre est connu.
struct Poste {
    // Lines whose cost is unknown are kept here too, with null amounts, so the reader sees what
    // the total leaves out.
    QJsonArray lignes;
    // Sum of the known amounts only; it has to be read together with "complet".
    double total = 0;
    bool complet = true;
    // Reasons for the gaps, each listed once, in the order they were met.
    QStringList sansCout;

    // Adds one line, and its amount when the unit cost is known. "manque" is used only when the
    // cost is absent, which is why callers that always have a cost pass an empty text.
    void ligne(const QString &libelle, const QString &detail, double quantite, const QString &unite,
               std::optional<double> coutUnitaire, const QString &manque)
    {
        QJsonObject l{{QStringLiteral("libelle"), libelle},
                      {QStringLiteral("detail"), detail},
                      {QStringLiteral("quantite"), arrondi(quantite, 2)},
                      {QStringLiteral("unite"), unite}};
        if (coutUnitaire) {
            // The amount uses the unrounded quantity, while the line shows two decimals: 1.234 at
            // 10 shows 1.23 but costs 12.34. The total then adds the rounded amounts, so it agrees
            // with the lines shown.
            const double montant = arrondi(quantite * *coutUnitaire);
            l.insert(QStringLiteral("cout_unitaire"), *coutUnitaire);
            l.insert(QStringLiteral("montant"), montant);
            total += montant;
        } else {
            l.insert(QStringLiteral("cout_unitaire"), QJsonValue::Null);
            l.insert(QStringLiteral("montant"), QJsonValue::Null);
            manquant(manque);
        }
        lignes.append(l);
    }
    // Marks the post incomplete without adding a line, for a cost that is expected but has no
    // figure at all. The same reason given by several elements is stored once.
    void manquant(const QString &manque)
    {
        complet = false;
        if (!sansCout.contains(manque))
            sansCout.append(manque);
    }
    QJsonObject json() const
    {
        // The total is rounded again because adding decimal amounts in binary leaves small
        // residues.
        return {{QStringLiteral("lignes"), lignes},
                {QStringLiteral("total"), arrondi(total)},
                {QStringLiteral("complet"), complet},
                {QStringLiteral("sans_cout"), QJsonArray::fromStringList(sansCout)}};
    }
};

// Pairs of stored code and displayed label. This list gives labels only; the rates come from
// rolesDesEtapes, which has no entry for "autre".
const QList<std::pair<QString, QString>> &etapesTemps()
{
    static const QList<std::pair<QString, QString>> etapes{
        {QStringLiteral("infographie"), QStringLiteral("Infographie")},
        {QStringLiteral("impression"), QStringLiteral("Impression")},
        {QStringLiteral("finition"), QStringLiteral("Finition")},
        {QStringLiteral("pose"), QStringLiteral("Pose ou livraison")},
        {QStringLiteral("autre"), QStringLiteral("Autre")},
    };
    return etapes;
}

QString libelleEtapeTemps(const QString &code)
{
    for (const auto &[c, libelle] : etapesTemps())
        if (c == code)
            return libelle;
    // An unknown code is shown as it stands rather than as an empty label.
    return code;
}

// Le rôle dont le coût horaire valorise chaque étape de la main-d'œuvre prévue.
const QList<std::pair<QString, QString>> &rolesDesEtapes()
{
    // Finishing has no role of its own here: it is valued at the rate of the "impression" role.
    static const QList<std::pair<QString, QString>> roles{
        {QStringLiteral("infographie"), QStringLiteral("infographie")},
        {QStringLiteral("impression"), QStringLiteral("impression")},
        {QStringLiteral("finition"), QStringLiteral("impression")},
        {QStringLiteral("pose"), QStringLiteral("pose")},
    };
    return roles;
}

// Goes from step to role code, then to the first role with that code in id order. The result is
// empty when the step is not in the table, when no role has the code, or when decimal gives no
// value for the rate.
std::optional<double> tauxHoraire(const Atelier &a, const QString &etape)
{
    for (const auto &[e, code] : rolesDesEtapes()) {
        if (e != etape)
            continue;
        for (const QJsonObject &role : a.roles.items)
            if (role.value(QStringLiteral("code")).toString() == code)
                return decimal(role.value(QStringLiteral("taux_horaire")));
    }
    return std::nullopt;
}

} // namespace

// Gathers the cost settings in one object, which coutsTravail also reads, so its estimate and any
// other user of these references share the same figures.
QJsonObject referencesCouts(const Atelier &a)
{
    QJsonObject references;
    // The general coefficient is left out when it has no value, whereas the two objects below are
    // always present, empty if need be. coutsTravail relies on that absence to fall back to 1.
    if (const std::optional<double> coefficient = decimal(a.parametres.value(QStringLiteral("coefficient_vente"))))
        references.insert(QStringLiteral("coefficient_vente"), *coefficient);
    references.insert(QStringLiteral("coefficients_vente"), a.parametres.value(QStringLiteral("coefficients_vente")).toObject());
    references.insert(QStringLiteral("temps_standard_m2"), a.parametres.value(QStringLiteral("temps_standard_m2")).toObject());
    QJsonObject taux;
    // A step without a known rate gets no key, so a reader can tell an unknown rate from a rate of
    // 0.
    for (const auto &[etape, role] : rolesDesEtapes())
        if (const std::optional<double> t = tauxHoraire(a, etape))
            taux.insert(etape, *t);
    references.insert(QStringLiteral("taux_horaires"), taux);
    return references;
}

// Scales, rounds to a whole number and scales back: 12.3456 with 2 decimals becomes 1234.56, then
// 1235, then 12.35. Halves go away from zero, so 2.5 gives 3 and -2.5 gives -3 with 0 decimals.
double arrondi(double valeur, int decimales)
{
    const double facteur = std::pow(10.0, decimales);
    return std::round(valeur * facteur) / facteur;
}

QString quantiteTexte(double quantite, const QString &unite)
{
    // Two decimals are always written so that the zero stripping below stops at the point: 12.5
    // goes from "12.50" to "12.5", and 100 from "100.00" to "100." and then "100". Without the
    // point, 100 would be cut down to "1".
    QString texte = QString::number(arrondi(quantite, 2), 'f', 2);
    while (texte.endsWith(QLatin1Char('0')))
        texte.chop(1);
    if (texte.endsWith(QLatin1Char('.')))
        texte.chop(1);
    // The comma is put in last, because the steps above look for a point.
    texte.replace(QLatin1Char('.'), QLatin1Char(','));
    return unite.isEmpty() ? texte : texte + QLatin1Char(' ') + unite;
}

double surfaceElement(const QJsonObject &element)
{
    const double l = element.value(QStringLiteral("largeur_cm")).toDouble();
    const double h = element.value(QStringLiteral("hauteur_cm")).toDouble();
    // A missing quantity counts as one piece, but a stored 0 stays 0 and gives no surface.
    const int q = element.value(QStringLiteral("quantite")).toInt(1);
    // Centimetres times centimetres divided by 10,000 gives m²: 200 × 150 cm in 3 pieces is 90,000
    // / 10,000 = 9 m². A negative product is brought back to 0, so callers need only test for a
    // surface above zero.
    return std::max(0.0, l * h * q / 10000.0);
}

// Adds up all the elements of the job, including printed and subcontracted ones.
double surfaceTravail(const Atelier &a, int travail)
{
    double total = 0;
    for (const QJsonObject *e : a.elements.ou(QStringLiteral("travail"), travail))
        total += surfaceElement(*e);
    return total;
}

// Length of roll that covers the surface at the full width of the material: 9 m² on a 150 cm roll
// is 9 / 1.5 = 6 m. It is empty without a material, a surface or a roll width, so "cannot be
// computed" is never confused with "needs nothing".
std::optional<double> besoinElement(const Atelier &a, const QJsonObject &element)
{
    const QJsonObject *article = articleDe(a, element, QStringLiteral("matiere"));
    const double surface = surfaceElement(element);
    if (!article || surface <= 0)
        return std::nullopt;
    // A missing width reads as 0 and is caught by the next test, before it could become a divisor.
    const double laize = article->value(QStringLiteral("laize_cm")).toDouble();
    if (laize <= 0)
        return std::nullopt;
    return arrondi(surface / (laize / 100.0), 2);
}

std::optional<double> plaquesElement(const Atelier &a, const QJsonObject &element)
{
    const QJsonObject *plaque = articleDe(a, element, QStringLiteral("plaque"));
    const double surface = surfaceElement(element);
    if (!plaque || surface <= 0)
        return std::nullopt;
    const double aire = plaque->value(QStringLiteral("largeur_cm")).toDouble()
                        * plaque->value(QStringLiteral("hauteur_cm")).toDouble() / 10000.0;
    if (aire <= 0)
        return std::nullopt;
    // Plates are counted whole, from the ratio of areas: 10 m² on plates of 300 × 150 cm (4.5 m²)
    // is 2.22, so 3 plates.
    return std::ceil(surface / aire);
}

// Reads the stock from the article record at each call, so it follows later changes to that
// record. "article" must not be null; besoinsMatiere only adds entries that have one.
double BesoinArticle::stock() const
{
    return article->value(QStringLiteral("stock")).toDouble();
}

QString BesoinArticle::unite() const
{
    return article->value(QStringLiteral("unite")).toString();
}

// Lists what is still to be taken for the job. Elements already printed or made outside are
// skipped, and those whose need cannot be computed add nothing.
QList<BesoinArticle> besoinsMatiere(const Atelier &a, const QJsonObject &travail)
{
    QList<BesoinArticle> besoins;
    const auto ajouter = [&](const QJsonObject *article, std::optional<double> quantite) {
        if (!article || !quantite)
            return;
        // One entry per article, recognised by its address. Two elements needing 6 m and 2.5 m of
        // the same roll give a single entry of 8.5 m, so suffisant() compares the stock with the
        // whole need and not with each element separately.
        for (BesoinArticle &b : besoins)
            if (b.article == article) {
                b.quantite = arrondi(b.quantite + *quantite, 2);
                return;
            }
        besoins.append({article, *quantite});
    };
    for (const QJsonObject *e : a.elements.ou(QStringLiteral("travail"), travail.value(QStringLiteral("id")).toInt())) {
        if (e->value(QStringLiteral("imprime_le")).isString() || e->value(QStringLiteral("sous_traitee")).toBool())
            continue;
        ajouter(articleDe(a, *e, QStringLiteral("matiere")), besoinElement(a, *e));
        ajouter(articleDe(a, *e, QStringLiteral("plaque")), plaquesElement(a, *e));
    }
    return besoins;
}

// Keeps the highest "version" whatever the order of the records; on a tie the first one met stays.
// Gives nullptr when the job has none.
const QJsonObject *dernierBat(const Atelier &a, int travail)
{
    const QJsonObject *dernier = nullptr;
    for (const QJsonObject *b : a.bats.ou(QStringLiteral("travail"), travail))
        if (!dernier || b->value(QStringLiteral("version")).toInt() > dernier->value(QStringLiteral("version")).toInt())
            dernier = b;
    return dernier;
}

QJsonObject *dernierBat(Atelier &a, int travail)
{
    // std::as_const selects the const overload; without it this function would call itself
    // forever. Removing const from the result is legitimate because the caller handed over a
    // modifiable Atelier.
    return const_cast<QJsonObject *>(dernierBat(std::as_const(a), travail));
}

bool enRetard(const Atelier &a, const QJsonObject &travail)
{
    const QDate livraison = QDate::fromString(travail.value(QStringLiteral("date_livraison")).toString(), Qt::ISODate);
    const int etape = etapeDe(travail.value(QStringLiteral("statut")).toString());
    // The comparison is strict, so a job due today is not late yet. A missing or unreadable date
    // never makes a job late, nor does a step outside 1 to 11.
    return livraison.isValid() && etape >= 1 && etape <= 11 && livraison < a.aujourdhui();
}

// Uses the same range of steps as enRetard, so a job outside it is no longer urgent, whatever its
// priority.
bool urgent(const QJsonObject &travail)
{
    const int etape = etapeDe(travail.value(QStringLiteral("statut")).toString());
    return travail.value(QStringLiteral("priorite")).toInt() > 1 && etape >= 1 && etape <= 11;
}

bool convientAuFiltre(const Atelier &a, const QJsonObject &travail, const QString &filtre)
{
    if (filtre.isEmpty() || filtre == QLatin1String("tous"))
        return true;
    // Late jobs are included with the urgent ones, even at ordinary priority.
    if (filtre == QLatin1String("urgents"))
        return urgent(travail) || enRetard(a, travail);
    if (filtre == QLatin1String("pose"))
        return travail.value(QStringLiteral("pose_requise")).toBool();
    // Any other filter is compared with machine codes, and one matching element is enough. A
    // filter that fits no machine therefore matches no job. The fixed words are tested earlier and
    // win over a machine code with the same text.
    for (const QJsonObject *e : a.elements.ou(QStringLiteral("travail"), travail.value(QStringLiteral("id")).toInt()))
        if (const QJsonObject *m = a.machines.trouver(e->value(QStringLiteral("machine")).toInt(-1)))
            if (m->value(QStringLiteral("code")).toString() == filtre)
                return true;
    return false;
}

// Picks the field to read from the step, then reads it. The sales contact is the default; if the
// chosen field holds no number the result is empty, with no fallback to another person.
std::optional<int> responsable(const QJsonObject &travail)
{
    const int etape = etapeDe(travail.value(QStringLiteral("statut")).toString());
    QString cle = QStringLiteral("commercial");
    // In steps 5 to 8 the designer holds the job, except under "bat_client", where it stays with
    // the sales contact.
    if (etape >= 5 && etape <= 8 && travail.value(QStringLiteral("statut")).toString() != QLatin1String("bat_client"))
        cle = QStringLiteral("infographiste");
    else if (etape == 9 || etape == 10)
        cle = QStringLiteral("responsable_production");
    else if (etape == 11) {
        // At step 11 the first fitter listed holds the job, provided fitting is required and
        // someone is listed; otherwise it stays with production.
        const QJsonArray poseurs = travail.value(QStringLiteral("poseurs")).toArray();
        if (travail.value(QStringLiteral("pose_requise")).toBool() && !poseurs.isEmpty())
            return poseurs.first().toInt();
        cle = QStringLiteral("responsable_production");
    }
    const QJsonValue v = travail.value(cle);
    if (!v.isDouble())
        return std::nullopt;
    return v.toInt();
}

bool concerne(const QJsonObject &travail, int utilisateur)
{
    // The default of -1 keeps an unfilled field from matching a user id.
    for (const QString &cle : {QStringLiteral("commercial"), QStringLiteral("infographiste"),
                               QStringLiteral("responsable_production")})
        if (travail.value(cle).toInt(-1) == utilisateur)
            return true;
    for (const QJsonValue &p : travail.value(QStringLiteral("poseurs")).toArray())
        if (p.toInt() == utilisateur)
            return true;
    return false;
}

// Groups the surfaces by machine first, then turns each group into minutes. Elements that need no
// printing here are ignored, while those lacking a machine or a surface are counted apart and make
// the result incomplete.
QJsonObject tempsImpression(const Atelier &a, const QJsonObject &travail)
{
    struct ParMachine {
        const QJsonObject *machine;
        double surface = 0;
        // Part of the surface whose elements have no print date yet.
        double restant = 0;
    };
    QList<ParMachine> parMachine;
    int nonEstimes = 0;
    for (const QJsonObject *e : a.elements.ou(QStringLiteral("travail"), travail.value(QStringLiteral("id")).toInt())) {
        if (e->value(QStringLiteral("sans_impression")).toBool() || e->value(QStringLiteral("sous_traitee")).toBool())
            continue;
        const QJsonValue idMachine = e->value(QStringLiteral("machine"));
        const QJsonObject *machine = idMachine.isDouble() ? a.machines.trouver(idMachine.toInt()) : nullptr;
        const double surface = surfaceElement(*e);
        if (!machine || surface <= 0) {
            ++nonEstimes;
            continue;
        }
        // A machine gets its group at its first element, so the lines follow the order of the
        // elements. The insertion can invalidate iterators, hence the new value given to "it"
        // before it is used.
        auto it = std::find_if(parMachine.begin(), parMachine.end(), [&](const ParMachine &p) { return p.machine == machine; });
        if (it == parMachine.end())
            it = parMachine.insert(parMachine.end(), ParMachine{machine});
        it->surface += surface;
        if (!e->value(QStringLiteral("imprime_le")).isString())
            it->restant += surface;
    }
    int minutes = 0;
    int restantes = 0;
    QJsonArray lignes;
    QStringList sansVitesse;
    for (const ParMachine &p : parMachine) {
        const QString nom = p.machine->value(QStringLiteral("nom")).toString();
        const std::optional<double> vitesse = nombre(p.machine->value(QStringLiteral("vitesse_m2_h")));
        QJsonObject ligne{{QStringLiteral("machine"), nom},
                          {QStringLiteral("surface"), arrondi(p.surface, 2)},
                          {QStringLiteral("vitesse"), vitesse ? QJsonValue(*vitesse) : QJsonValue::Null}};
        // A speed of 0 is treated like an unknown one, which also avoids dividing by it.
        if (vitesse && *vitesse > 0) {
            // Rounding is done once per machine, and the totals add these rounded values so they
            // match the lines: 9 m² at 20 m²/h is 27 minutes, and if 3 m² remain, 9 minutes are
            // left.
            const int m = static_cast<int>(std::lround(p.surface / *vitesse * 60));
            const int r = static_cast<int>(std::lround(p.restant / *vitesse * 60));
            ligne.insert(QStringLiteral("minutes"), m);
            ligne.insert(QStringLiteral("restant_minutes"), r);
            minutes += m;
            restantes += r;
        } else {
            ligne.insert(QStringLiteral("minutes"), QJsonValue::Null);
            ligne.insert(QStringLiteral("restant_minutes"), QJsonValue::Null);
            sansVitesse.append(nom);
        }
        lignes.append(ligne);
    }
    return {{QStringLiteral("minutes"), minutes},
            {QStringLiteral("restant_minutes"), restantes},
            {QStringLiteral("par_machine"), lignes},
            {QStringLiteral("sans_vitesse"), QJsonArray::fromStringList(sansVitesse)},
            {QStringLiteral("elements_non_estimes"), nonEstimes},
            {QStringLiteral("complet"), sansVitesse.isEmpty() && nonEstimes == 0}};
}

// Goes through every element of the shop rather than one job. A printed element can only feed the
// month's surface, an unprinted one only the queue.
FileMachine fileMachine(const Atelier &a, int machine)
{
    FileMachine file;
    // A set, because several elements of one job on this machine must count as one job.
    QSet<int> travaux;
    const QDate jour = a.aujourdhui();
    for (const QJsonObject &e : a.elements.items) {
        if (e.value(QStringLiteral("machine")).toInt(-1) != machine)
            continue;
        const QJsonObject *t = a.travaux.trouver(e.value(QStringLiteral("travail")).toInt());
        if (!t)
            continue;
        const QString imprime = e.value(QStringLiteral("imprime_le")).toString();
        if (!imprime.isEmpty()) {
            // The date is converted to local time before the month is compared: a print stamped
            // 23:30 UTC on 31 January belongs to February where the clock is one hour ahead.
            const QDate date = QDateTime::fromString(imprime, Qt::ISODate).toLocalTime().date();
            if (date.year() == jour.year() && date.month() == jour.month())
                file.m2Mois += surfaceElement(e);
            // Leaves before the status test, so what was printed this month counts whatever the
            // job's status is now.
            continue;
        }
        if (!statutsEnFile.contains(t->value(QStringLiteral("statut")).toString()))
            continue;
        travaux.insert(t->value(QStringLiteral("id")).toInt());
        ++file.elements;
        file.m2 += surfaceElement(e);
    }
    file.travaux = static_cast<int>(travaux.size());
    return file;
}

// Builds estimated and actual posts side by side in one pass over the elements, completes them
// with stock movements, recorded time and expenses, then derives price and margin. Subcontracting
// and expenses have a single post each, added to both totals.
QJsonObject coutsTravail(const Atelier &a, const QJsonObject &travail)
{
    const int id = travail.value(QStringLiteral("id")).toInt();
    const auto elements = a.elements.ou(QStringLiteral("travail"), id);
    Poste matieresEstime, matieresReel, impressionEstime, impressionReel;
    Poste mainOeuvre, mainOeuvrePrevue, sousTraitance, fraisPoste;

    double surfaceTotale = 0;
    double surfaceImprimee = 0;
    for (const QJsonObject *e : elements) {
        const QString designation = e->value(QStringLiteral("designation")).toString();
        const double surface = surfaceElement(*e);
        // Taken before subcontracted elements are skipped; surfaceImprimee is increased after. The
        // planned labour below needs both figures.
        surfaceTotale += surface;
        const bool sousTraite = e->value(QStringLiteral("sous_traitee")).toBool();
        // Une pièce faite dehors, ou seulement ses finitions : le coût du sous-traitant compte.
        if (sousTraite || !e->value(QStringLiteral("finitions_sous_traitees")).toArray().isEmpty()) {
            if (const std::optional<double> cout = nombre(e->value(QStringLiteral("cout_sous_traitance_ht"))))
                sousTraitance.ligne(designation, e->value(QStringLiteral("sous_traitant_nom")).toString(), 1, QStringLiteral("forfait"), cout, {});
            else
                sousTraitance.manquant(QStringLiteral("sous-traitance de « %1 »").arg(designation));
        }
        // A piece made outside costs only its subcontracting; one with only its finishing done
        // outside goes on and also gets material and printing costs.
        if (sousTraite)
            continue;
        surfaceImprimee += surface;
        const bool imprime = e->value(QStringLiteral("imprime_le")).isString();
        for (const auto &[cle, quantite] : {std::pair{QStringLiteral("matiere"), besoinElement(a, *e)},
                                            std::pair{QStringLiteral("plaque"), plaquesElement(a, *e)}}) {
            const QJsonObject *article = articleDe(a, *e, cle);
            if (!article || !quantite)
                continue;
            const QString nomArticle = article->value(QStringLiteral("designation")).toString();
            const QString unite = article->value(QStringLiteral("unite")).toString();
            const std::optional<double> cout = nombre(article->value(QStringLiteral("cout_unitaire")));
            const QString manque = QStringLiteral("coût de %1").arg(nomArticle);
            matieresEstime.ligne(designation, nomArticle, *quantite, unite, cout, manque);
            // The estimate has its line by now. Actual plate use is left to the stock movements
            // further down, since counting it here as well would charge the plates twice. Roll
            // material has an actual cost only once printed.
            if (cle == QLatin1String("plaque") || !imprime)
                continue;
            // Actual use is what the print consumed plus its waste, not the computed need.
            const double reel = e->value(QStringLiteral("consommation")).toDouble() + e->value(QStringLiteral("gache")).toDouble();
            matieresReel.ligne(designation, nomArticle, reel, unite, cout, manque);
        }
        // While an element is waiting to be printed, the actual material cost cannot be complete.
        if (!imprime && !e->value(QStringLiteral("sans_impression")).toBool())
            matieresReel.manquant(QStringLiteral("impression de « %1 »").arg(designation));
        const QJsonValue idMachine = e->value(QStringLiteral("machine"));
        if (const QJsonObject *machine = idMachine.isDouble() ? a.machines.trouver(idMachine.toInt()) : nullptr) {
            const std::optional<double> encre = nombre(machine->value(QStringLiteral("cout_encre_m2")));
            const std::optional<double> usage = nombre(machine->value(QStringLiteral("cout_machine_m2")));
            // Ink and machine use must both be known; a sum with only one of them would pass for a
            // full cost. With 1.2 and 2.3 per m², 9 m² costs 31.5.
            const std::optional<double> parM2 = encre && usage ? std::optional(*encre + *usage) : std::nullopt;
            const QString nom = machine->value(QStringLiteral("nom_court")).toString();
            const QString manque = QStringLiteral("coûts au m² de %1").arg(nom);
            impressionEstime.ligne(designation, nom, surface, QStringLiteral("m²"), parM2, manque);
            if (imprime)
                impressionReel.ligne(designation, nom, surface, QStringLiteral("m²"), parM2, manque);
        }
    }
    // Plaques et fournitures sorties du stock pour ce travail.
    for (const QJsonObject *m : a.mouvements.ou(QStringLiteral("travail"), id)) {
        const QJsonObject *article = a.articles.trouver(m->value(QStringLiteral("article")).toInt());
        if (!article)
            continue;
        matieresReel.ligne(m->value(QStringLiteral("note")).toString(), article->value(QStringLiteral("designation")).toString(),
                           std::abs(m->value(QStringLiteral("quantite")).toDouble()), article->value(QStringLiteral("unite")).toString(),
                           nombre(article->value(QStringLiteral("cout_unitaire"))),
                           QStringLiteral("coût de %1").arg(article->value(QStringLiteral("designation")).toString()));
    }

    QJsonArray tempsListe;
    for (const QJsonObject *tp : a.temps.ou(QStringLiteral("travail"), id)) {
        const QString etape = tp->value(QStringLiteral("etape")).toString(QStringLiteral("autre"));
        const int minutes = tp->value(QStringLiteral("minutes")).toInt();
        // The rate comes from the role the person has now, as it is not read from the time entry.
        const QJsonObject *personne = a.utilisateurs.trouver(tp->value(QStringLiteral("personne")).toInt());
        const QJsonObject *role = personne ? a.roles.trouver(personne->value(QStringLiteral("role")).toInt()) : nullptr;
        const QString nomRole = role ? role->value(QStringLiteral("nom")).toString() : QString();
        mainOeuvre.ligne(libelleEtapeTemps(etape), personne ? personne->value(QStringLiteral("nom")).toString() : nomRole,
                         minutes / 60.0, QStringLiteral("h"),
                         role ? nombre(role->value(QStringLiteral("taux_horaire"))) : std::nullopt,
                         QStringLiteral("coût horaire du rôle %1").arg(nomRole));
        tempsListe.append(QJsonObject{
            {QStringLiteral("id"), tp->value(QStringLiteral("id")).toInt()},
            {QStringLiteral("etape"), etape},
            {QStringLiteral("etape_libelle"), libelleEtapeTemps(etape)},
            {QStringLiteral("personne_detail"), personneJson(a, tp->value(QStringLiteral("personne")))},
            {QStringLiteral("role"), role ? QJsonValue(QJsonObject{{QStringLiteral("nom"), nomRole}}) : QJsonValue::Null},
            {QStringLiteral("minutes"), minutes},
            {QStringLiteral("source"), tp->value(QStringLiteral("source")).toString(QStringLiteral("saisie"))},
            {QStringLiteral("note"), tp->value(QStringLiteral("note")).toString()},
        });
    }

    const QJsonObject references = referencesCouts(a);
    const QJsonObject standards = references.value(QStringLiteral("temps_standard_m2")).toObject();
    // With no standard times there is nothing to plan from, so the estimate is flagged instead of
    // showing labour at 0 as if it were complete.
    if (standards.isEmpty())
        mainOeuvrePrevue.manquant(QStringLiteral("temps standards au m²"));
    for (auto it = standards.constBegin(); it != standards.constEnd(); ++it) {
        const double parM2 = it.value().toDouble();
        // Fitting time is planned only for jobs that require fitting. A standard of 0 or less
        // means no line, and does not make the estimate incomplete.
        if (parM2 <= 0 || (it.key() == QLatin1String("pose") && !travail.value(QStringLiteral("pose_requise")).toBool()))
            continue;
        // Printing time covers only what is not subcontracted; the other steps use the whole
        // surface of the job.
        const double aire = it.key() == QLatin1String("impression") ? surfaceImprimee : surfaceTotale;
        // Minutes per m² become hours: 9 m² at 10 min/m² is 90 minutes, so 1.5 h.
        mainOeuvrePrevue.ligne(libelleEtapeTemps(it.key()), QStringLiteral("%1 min/m²").arg(quantiteTexte(parM2, {})),
                               aire * parM2 / 60.0, QStringLiteral("h"), tauxHoraire(a, it.key()),
                               QStringLiteral("coût horaire de l’étape %1").arg(libelleEtapeTemps(it.key())));
    }

    QJsonArray fraisListe;
    for (const QJsonObject *f : a.frais.ou(QStringLiteral("travail"), id)) {
        // A missing amount reads as 0, so this post always has a cost and is always complete. That
        // is why reelComplet below can leave it out.
        const double montant = f->value(QStringLiteral("montant_ht")).toDouble();
        fraisPoste.ligne(f->value(QStringLiteral("libelle")).toString(), {}, 1, QStringLiteral("forfait"), montant, {});
        fraisListe.append(QJsonObject{{QStringLiteral("id"), f->value(QStringLiteral("id")).toInt()},
                                      {QStringLiteral("libelle"), f->value(QStringLiteral("libelle")).toString()},
                                      {QStringLiteral("montant_ht"), montant}});
    }

    const QString statut = travail.value(QStringLiteral("statut")).toString();
    // Actual costs are retained from step 9 on, except before printing has started or when the job
    // is lost or cancelled. In all other cases the estimate is used, and price, margin and
    // completeness follow the same choice.
    const bool reel = etapeDe(statut) >= 9 && statut != QLatin1String("pret_impression")
                      && statut != QLatin1String("perdu") && statut != QLatin1String("annule");
    const double estime = matieresEstime.total + impressionEstime.total + mainOeuvrePrevue.total + sousTraitance.total + fraisPoste.total;
    const bool estimeComplet = matieresEstime.complet && impressionEstime.complet && mainOeuvrePrevue.complet
                               && sousTraitance.complet && fraisPoste.complet;
    const double totalReel = matieresReel.total + impressionReel.total + mainOeuvre.total + sousTraitance.total + fraisPoste.total;
    const bool reelComplet = matieresReel.complet && impressionReel.complet && mainOeuvre.complet && sousTraitance.complet;
    const double revient = reel ? totalReel : estime;
    const bool revientComplet = reel ? reelComplet : estimeComplet;

    QJsonObject couts{
        {QStringLiteral("matieres"), QJsonObject{{QStringLiteral("estime"), matieresEstime.json()}, {QStringLiteral("reel"), matieresReel.json()}}},
        {QStringLiteral("impression"), QJsonObject{{QStringLiteral("estime"), impressionEstime.json()}, {QStringLiteral("reel"), impressionReel.json()}}},
        {QStringLiteral("main_oeuvre"), mainOeuvre.json()},
        {QStringLiteral("main_oeuvre_prevue"), mainOeuvrePrevue.json()},
        {QStringLiteral("sous_traitance"), sousTraitance.json()},
        {QStringLiteral("frais"), fraisPoste.json()},
        {QStringLiteral("total"), QJsonObject{
             {QStringLiteral("estime"), QJsonObject{{QStringLiteral("montant"), arrondi(estime)}, {QStringLiteral("complet"), estimeComplet}}},
             {QStringLiteral("reel"), QJsonObject{{QStringLiteral("montant"), arrondi(totalReel)}, {QStringLiteral("complet"), reelComplet}}},
             {QStringLiteral("retenu"), reel ? QStringLiteral("reel") : QStringLiteral("estime")}}},
        {QStringLiteral("temps"), tempsListe},
        {QStringLiteral("frais_divers"), fraisListe},
    };

    // Le coefficient du type de travail, sinon celui par défaut, sinon 1.
    const QJsonObject coefficients = references.value(QStringLiteral("coefficients_vente")).toObject();
    // A job without a type takes the coefficient of "grand_format" before the general one is
    // tried.
    const double coefficient =
        decimal(coefficients.value(travail.value(QStringLiteral("type_travail")).toString(QStringLiteral("grand_format"))))
            .value_or(decimal(references.value(QStringLiteral("coefficient_vente"))).value_or(1));
    // The margin rate follows from the coefficient alone: at 2.5, cost is 1 / 2.5 = 40% of the
    // price, which leaves 60%. The test on the coefficient avoids a division by zero.
    couts.insert(QStringLiteral("prix_conseille"),
                 QJsonObject{{QStringLiteral("coefficient"), coefficient},
                             {QStringLiteral("complet"), revientComplet},
                             {QStringLiteral("montant"), arrondi(revient * coefficient)},
                             {QStringLiteral("revient"), arrondi(revient)},
                             {QStringLiteral("taux_marge"), coefficient > 0 ? arrondi((1 - 1 / coefficient) * 100, 1) : 0.0}});

    const std::optional<double> facture = nombre(travail.value(QStringLiteral("facture_montant_ht")));
    // The invoiced amount wins over the quoted one as soon as it is a number, even 0.
    const std::optional<double> prix = facture ? facture : nombre(travail.value(QStringLiteral("devis_montant_ht")));
    // Without a price above zero the "marge" key is absent, since the rate divides by the price.
    // For a price of 500 and a cost of 350, the margin is 150, or 30% of the price. It is negative
    // when the cost exceeds the price.
    if (prix && *prix > 0)
        couts.insert(QStringLiteral("marge"),
                     QJsonObject{{QStringLiteral("base"), facture ? QStringLiteral("facture") : QStringLiteral("devis")},
                                 {QStringLiteral("complet"), revientComplet},
                                 {QStringLiteral("cout"), reel ? QStringLiteral("reel") : QStringLiteral("estime")},
                                 {QStringLiteral("montant"), arrondi(*prix - revient)},
                                 {QStringLiteral("prix_ht"), *prix},
                                 {QStringLiteral("taux"), arrondi((*prix - revient) / *prix * 100, 1)}});
    return couts;
}

} // namespace serveur_local
