// Les travaux : liste et recherche, création et modification, fiche, flux (transitions,
// retour en arrière, pause), commentaires, documents du brief et justificatif de pose.

#include "serveur_local/calculs_travaux.h"
#include "serveur_local/contexte.h"
#include "serveur_local/documents.h"
#include "serveur_local/flux.h"
#include "serveur_local/lecture.h"
#include "serveur_local/routes_travaux_contenu.h"
#include "serveur_local/routeur.h"
#include "serveur_local/vues_travaux.h"

#include <QDateTime>

namespace serveur_local {

namespace {

// The kinds of work accepted by the form. "habillage_pdv" has a role of its own: creer and
// modifier compare against it to decide whether the work is organised by point de vente, so
// renaming it here means changing both.
const QStringList typesTravail{QStringLiteral("grand_format"), QStringLiteral("habillage_vehicule"), QStringLiteral("plv"),
                               QStringLiteral("habillage_pdv"), QStringLiteral("autre")};

// Les clés du formulaire de travail, avec le droit que chacune demande.
const QList<Champ> &schemaTravail()
{
    // Shared by creer and modifier, so both accept the same keys under the same rights.
    // "photos_rapport" and "repartir_laizes" carry no right here because either of two rights is
    // enough for them; verifierDroitsPartages must therefore run before the schema is applied.
    static const QList<Champ> schema{
        {QStringLiteral("titre"), Genre::Texte, QStringLiteral("creer_demande"), {}, false},
        {QStringLiteral("client"), Genre::Client, QStringLiteral("creer_demande"), {}, false},
        {QStringLiteral("type_travail"), Genre::Choix, QStringLiteral("creer_demande"), typesTravail, false},
        {QStringLiteral("priorite"), Genre::EntierNaturel, QStringLiteral("creer_demande"), {}, false},
        {QStringLiteral("description"), Genre::Texte, QStringLiteral("creer_demande")},
        {QStringLiteral("date_livraison"), Genre::Date, QStringLiteral("creer_demande")},
        {QStringLiteral("commercial"), Genre::Utilisateur, QStringLiteral("creer_demande")},
        {QStringLiteral("pose_requise"), Genre::Booleen, QStringLiteral("creer_demande"), {}, false},
        {QStringLiteral("lieu_pose"), Genre::Texte, QStringLiteral("creer_demande")},
        {QStringLiteral("date_pose"), Genre::DateHeure, QStringLiteral("creer_demande")},
        {QStringLiteral("poseurs"), Genre::ListeUtilisateurs, QStringLiteral("creer_demande")},
        {QStringLiteral("vehicule"), Genre::Texte, QStringLiteral("creer_demande")},
        {QStringLiteral("instructions_pose"), Genre::Texte, QStringLiteral("creer_demande")},
        {QStringLiteral("photos_rapport"), Genre::Choix, {}, {QStringLiteral("avant_apres"), QStringLiteral("pose")}, false},
        {QStringLiteral("repartir_laizes"), Genre::Booleen, {}, {}, false},
        {QStringLiteral("devis_numero"), Genre::Texte, QStringLiteral("noter_devis")},
        {QStringLiteral("devis_date"), Genre::Date, QStringLiteral("noter_devis")},
        {QStringLiteral("devis_montant_ht"), Genre::DecimalPositif, QStringLiteral("voir_montants")},
        {QStringLiteral("infographiste"), Genre::Utilisateur, QStringLiteral("preparer_brief")},
        {QStringLiteral("emplacement_fichiers"), Genre::Texte, QStringLiteral("preparer_brief")},
        {QStringLiteral("instructions_impression"), Genre::Texte, QStringLiteral("preparer_brief")},
        {QStringLiteral("responsable_production"), Genre::Utilisateur, QStringLiteral("imprimer")},
    };
    return schema;
}

// Deux clés que plusieurs rôles peuvent envoyer.
void verifierDroitsPartages(Contexte &ctx, const QJsonObject &corps)
{
    // One of the two rights is enough, and a body without the key is never refused here.
    if (corps.contains(QStringLiteral("photos_rapport")) && !ctx.peut(QStringLiteral("creer_demande"))
        && !ctx.peut(QStringLiteral("poser")))
        refuserInterdit(QStringLiteral("Votre rôle ne permet pas de modifier « photos_rapport »."));
    // Same rule with another pair: whoever creates the request or prepares the brief may change
    // this key.
    if (corps.contains(QStringLiteral("repartir_laizes")) && !ctx.peut(QStringLiteral("creer_demande"))
        && !ctx.peut(QStringLiteral("preparer_brief")))
        refuserInterdit(QStringLiteral("Votre rôle ne permet pas de modifier « repartir_laizes »."));
}

// Filters the works in memory, sorts what is left and returns it in a single page. The tests
// follow one another, so a work must pass all of them to be listed.
Reponse liste(Contexte &ctx)
{
    const Atelier &a = ctx.atelier;
    // The search text and the text of each work go through the same normaliser, so that both are
    // compared in the same form.
    const QString recherche = normaliser(ctx.parametre(QStringLiteral("recherche")).value_or(QString()).trimmed());
    const QString filtre = ctx.parametre(QStringLiteral("filtre")).value_or(QString());
    const bool mesTravaux = ctx.parametre(QStringLiteral("mes_travaux")) == QStringLiteral("1");
    // Closed works are hidden unless this parameter is exactly "1"; a missing parameter or another
    // value leaves them out, even from a search.
    const bool tous = ctx.parametre(QStringLiteral("tous")) == QStringLiteral("1");

    // These are pointers into a.travaux.items, not copies. They hold as long as nothing is added
    // to or removed from that collection before the answer is built.
    QList<const QJsonObject *> trouves;
    for (const QJsonObject &t : a.travaux.items) {
        if (!tous && estClos(t.value(QStringLiteral("statut")).toString()))
            continue;
        if (mesTravaux && !concerne(t, ctx.moi))
            continue;
        if (!convientAuFiltre(a, t, filtre))
            continue;
        if (!recherche.isEmpty()) {
            // The client may not be found; the work can then still match by its reference or its
            // title.
            const QJsonObject *client = a.clients.trouver(t.value(QStringLiteral("client")).toInt());
            // The separators keep the fields apart. Joined directly, a reference ending in "0101"
            // and a title starting with "10" would match a search for "10110", which is in neither
            // of them.
            const QString texte = normaliser(t.value(QStringLiteral("reference")).toString() + QLatin1Char('\n')
                                             + t.value(QStringLiteral("titre")).toString() + QLatin1Char('\n')
                                             + (client ? client->value(QStringLiteral("nom")).toString() : QString()));
            if (!texte.contains(recherche))
                continue;
        }
        trouves.append(&t);
    }
    // Les pressés d'abord, puis par échéance.
    std::stable_sort(trouves.begin(), trouves.end(), [&](const QJsonObject *x, const QJsonObject *y) {
        // Urgent and late works form one group placed ahead of the rest: a late work due on
        // 2025-03-10 comes before an ordinary one due on 2025-03-02. Inside a group the date
        // decides.
        const bool px = urgent(*x) || enRetard(a, *x);
        const bool py = urgent(*y) || enRetard(a, *y);
        if (px != py)
            return px;
        // ISO dates sort correctly as text. A work without a delivery date takes "9999", which
        // falls after dates such as "2025-03-10", so it ends its group. With equal dates the
        // stable sort keeps the order of the collection.
        const QString dx = x->value(QStringLiteral("date_livraison")).toString(QStringLiteral("9999"));
        const QString dy = y->value(QStringLiteral("date_livraison")).toString(QStringLiteral("9999"));
        return dx < dy;
    });
    QJsonArray resultats;
    for (const QJsonObject *t : trouves)
        resultats.append(carteJson(a, *t, ctx.moi));
    // The answer has the shape of a paged list, but "next" is null and "count" is the number of
    // results returned, since they all come at once.
    return Reponse::json(QJsonObject{{QStringLiteral("count"), resultats.size()},
                                     {QStringLiteral("next"), QJsonValue::Null},
                                     {QStringLiteral("results"), resultats}});
}

// Un refus de lecture d'un élément ou d'un point reçu avec le travail : chaque message dit
// de quelle pièce du corps il parle.
template<typename Lecture>
void lireEnPosition(const QString &position, Lecture &&lecture)
{
    try {
        lecture();
    } catch (ErreurHttp &erreur) {
        // Only reading errors, status 400, concern a piece of the body. A missing right or an
        // unknown object goes on unchanged.
        if (erreur.statut != 400)
            throw;
        // The exception is caught by reference and sent on with a bare throw, so the prefixed
        // messages are the ones the caller receives. For the second element, each one starts with
        // "Élément n°2 : ".
        for (QString &message : erreur.erreurs)
            message.prepend(position + QStringLiteral(" : "));
        throw;
    }
}

// A missing key and a null both mean an empty list. Another type is refused, as is an entry that
// is not an object; the callers can then use toObject on each entry without checking again.
// Positions in the messages count from 1.
QJsonArray listeRecue(const QJsonValue &valeur, const QString &position)
{
    if (valeur.isUndefined() || valeur.isNull())
        return {};
    if (!valeur.isArray())
        refuserInvalide({QStringLiteral("%1 : une liste est attendue.").arg(position)});
    const QJsonArray liste = valeur.toArray();
    for (qsizetype i = 0; i < liste.size(); ++i)
        if (!liste.at(i).isObject())
            refuserInvalide({QStringLiteral("%1 n°%2 : un objet est attendu.").arg(position).arg(i + 1)});
    return liste;
}

// Les éléments envoyés dans une liste, lus sans être gardés ; leur point de vente est celui
// sous lequel ils arrivent, jamais une clé du corps.
QList<QJsonObject> elementsRecus(Contexte &ctx, const QJsonObject &travail, const QJsonValue &valeur,
                                 const QString &position)
{
    QList<QJsonObject> elements;
    const QJsonArray liste = listeRecue(valeur, position);
    for (qsizetype i = 0; i < liste.size(); ++i) {
        QJsonObject corps = liste.at(i).toObject();
        // The body is a copy, so the key can be dropped without changing the request. creer sets
        // the real point de vente later, once that point has an id.
        corps.remove(QStringLiteral("point_de_vente"));
        // The defaults are set before reading, so that a quantity sent in the body can take the
        // place of 1.
        QJsonObject e{{QStringLiteral("quantite"), 1}, {QStringLiteral("ajoute_a_l_impression"), false}};
        lireEnPosition(QStringLiteral("%1 n°%2").arg(position).arg(i + 1),
                       [&] { lireElementEnvoye(ctx, travail, corps, e); });
        elements.append(e);
    }
    return elements;
}

// A point de vente and its elements, kept together between reading and saving: the elements cannot
// be linked until the point has received its id.
struct PointRecu {
    QJsonObject point;
    QList<QJsonObject> elements;
};

// Works in two stages. The body is first read in full into local values, then the work, its points
// and its elements are saved, in that order because each needs the id of the one before.
Reponse creer(Contexte &ctx)
{
    ctx.exiger(QStringLiteral("creer_demande"));
    const QJsonObject &corps = ctx.corps();
    verifierDroitsPartages(ctx, corps);
    // Defaults come before appliquer, so the body can replace the priority or the commercial.
    // "statut" and "cree_le" are not in the schema, so a creation starts as a "demande" dated now.
    QJsonObject t{{QStringLiteral("statut"), QStringLiteral("demande")},
                  {QStringLiteral("priorite"), 1},
                  {QStringLiteral("commercial"), ctx.moi},
                  {QStringLiteral("cree_le"), maintenantIso()}};
    appliquer(ctx, corps, schemaTravail(), t, {QStringLiteral("titre"), QStringLiteral("client")});
    // Read after appliquer, since the type comes from the body. The flag is derived from the type
    // and is not a key of the form.
    const bool parPoint = t.value(QStringLiteral("type_travail")).toString() == QLatin1String("habillage_pdv");
    t.insert(QStringLiteral("par_point_de_vente"), parPoint);
    // "sans_devis" is read apart from the schema because it is not stored on the work; it just
    // selects the first step at the end. When missing it counts as false.
    const bool sansDevis =
        lire(ctx, {{QStringLiteral("sans_devis"), Genre::Booleen}}).value(QStringLiteral("sans_devis")).toBool();

    // Tout ce qui arrive avec le travail est lu avant que rien ne soit gardé : un refus ne laisse
    // ni travail à moitié créé, ni élément sans travail.
    const QList<QJsonObject> elements = elementsRecus(ctx, t, corps.value(QStringLiteral("elements")), QStringLiteral("Élément"));
    const QJsonArray points = listeRecue(corps.value(QStringLiteral("points_de_vente")), QStringLiteral("Point de vente"));
    // An empty list is accepted for any type of work; only actual points are refused when the work
    // is not organised that way.
    if (!points.isEmpty() && !parPoint)
        refuserInvalide({QStringLiteral("« points_de_vente » : ce travail n’est pas organisé par point de vente.")});
    QList<PointRecu> recus;
    for (qsizetype i = 0; i < points.size(); ++i) {
        const QString position = QStringLiteral("Point de vente n°%1").arg(i + 1);
        const QJsonObject corpsPoint = points.at(i).toObject();
        PointRecu recu{{{QStringLiteral("brief_decision"), QStringLiteral("en_attente")}}, {}};
        lireEnPosition(position, [&] { lirePointEnvoye(ctx, corpsPoint, recu.point); });
        // The position of the point is passed down, so a refused element is reported as "Point de
        // vente n°2, élément n°1 : …" and can be found in a long form.
        recu.elements = elementsRecus(ctx, t, corpsPoint.value(QStringLiteral("elements")), position + QStringLiteral(", élément"));
        recus.append(recu);
    }

    Atelier &a = ctx.atelier;
    const int id = a.travaux.ajouter(t);
    // The reference is taken after the work is added, and the additions that follow go to other
    // collections, so it stays usable down to the answer.
    QJsonObject &cree = a.travaux.at(id);
    // The number is 100 plus the id, padded to four digits: in 2025, id 7 gives T-2025-0107. The
    // width is a minimum, so id 9900 gives T-2025-10000. It needs the id, hence its place after
    // the addition.
    cree.insert(QStringLiteral("reference"),
                QStringLiteral("T-%1-%2").arg(a.aujourdhui().year()).arg(100 + id, 4, 10, QLatin1Char('0')));
    for (PointRecu &recu : recus) {
        recu.point.insert(QStringLiteral("travail"), id);
        // The id returned here links the elements of this point; those sent directly under the
        // work are added in the loop below with the work id alone.
        const int point = a.pointsDeVente.ajouter(recu.point);
        for (QJsonObject &e : recu.elements) {
            e.insert(QStringLiteral("travail"), id);
            e.insert(QStringLiteral("point_de_vente"), point);
            a.elements.ajouter(e);
        }
    }
    for (QJsonObject e : elements) {
        e.insert(QStringLiteral("travail"), id);
        a.elements.ajouter(e);
    }
    // Journaled before the step changes, so that the history of the work opens with its creation.
    journaliser(a, id, QStringLiteral("creation"), ctx.moi, QStringLiteral("Demande créée"));
    // Sans devis, le travail attend directement l'approbation de son lancement.
    if (sansDevis)
        passerA(a, cree, QStringLiteral("lancement_a_approuver"), ctx.moi, QStringLiteral("transition"),
                QStringLiteral("Lancé sans devis"));
    else
        prevenirEquipe(a, cree, ctx.moi);
    return Reponse::json(travailJson(a, cree, ctx.moi), 201);
}

Reponse lireTravail(Contexte &ctx)
{
    return Reponse::json(travailJson(ctx.atelier, ctx.atelier.travaux.at(ctx.id()), ctx.moi));
}

// The work is fetched through travailOuvert here, whereas the handlers that move it through its
// steps use travaux.at. No key is given as required, so a PATCH may hold a single field.
Reponse modifier(Contexte &ctx)
{
    QJsonObject &t = travailOuvert(ctx.atelier, ctx.id());
    verifierDroitsPartages(ctx, ctx.corps());
    appliquer(ctx, ctx.corps(), schemaTravail(), t);
    // The organisation by point de vente is recomputed only when the type is sent. Moving from
    // "habillage_pdv" to "plv" turns it off, while a PATCH on the title alone leaves it as it is.
    if (ctx.corps().contains(QStringLiteral("type_travail")))
        t.insert(QStringLiteral("par_point_de_vente"),
                 t.value(QStringLiteral("type_travail")).toString() == QLatin1String("habillage_pdv"));
    return Reponse::json(travailJson(ctx.atelier, t, ctx.moi));
}

Reponse transition(Contexte &ctx)
{
    QJsonObject &t = ctx.atelier.travaux.at(ctx.id());
    // The second variable part of the path, {code}, names the transition to run; the first is the
    // id of the work.
    executerTransition(ctx, t, ctx.valeur(1));
    return Reponse::json(travailJson(ctx.atelier, t, ctx.moi));
}

Reponse revenir(Contexte &ctx)
{
    QJsonObject &t = ctx.atelier.travaux.at(ctx.id());
    revenirA(ctx, t);
    return Reponse::json(travailJson(ctx.atelier, t, ctx.moi));
}

// La pause se prend à l'impression par qui imprime, à la pose par qui pose.
void exigerPause(Contexte &ctx, const QJsonObject &t)
{
    // Called for pausing and for resuming, so both need a work that is in printing or installation
    // and the right that goes with that step. Any other status is refused before a right is looked
    // at, so "droit" is set when it is tested.
    const QString statut = t.value(QStringLiteral("statut")).toString();
    QString droit;
    if (statut == QLatin1String("impression"))
        droit = QStringLiteral("imprimer");
    else if (statut == QLatin1String("pose_en_cours"))
        droit = QStringLiteral("poser");
    else
        refuserEtat(QStringLiteral("Ce travail ne se met en pause que pendant l’impression ou la pose."));
    // Direction may pause or resume at either step without holding the right of that step.
    if (!ctx.peut(droit) && !ctx.direction())
        refuserInterdit();
}

Reponse mettreEnPause(Contexte &ctx)
{
    QJsonObject &t = ctx.atelier.travaux.at(ctx.id());
    exigerPause(ctx, t);
    // The presence of a "pause" object is what marks a work as paused; there is no separate flag.
    // A second pause is refused because it would overwrite the start time of the first.
    if (t.value(QStringLiteral("pause")).isObject())
        refuserEtat(QStringLiteral("Le travail est déjà en pause."));
    // The start time is kept for reprendre, which computes the length of the pause from it. The
    // step is stored as the label it had when the pause began.
    t.insert(QStringLiteral("pause"), QJsonObject{{QStringLiteral("debut"), maintenantIso()},
                                                  {QStringLiteral("etape"), libelleStatut(t.value(QStringLiteral("statut")).toString())}});
    journaliser(ctx.atelier, ctx.id(), QStringLiteral("pause"), ctx.moi, QStringLiteral("Travail mis en pause"));
    return Reponse::json(travailJson(ctx.atelier, t, ctx.moi));
}

Reponse reprendre(Contexte &ctx)
{
    QJsonObject &t = ctx.atelier.travaux.at(ctx.id());
    exigerPause(ctx, t);
    // A copy taken before the key is removed, because the start time is still needed for the
    // journal.
    const QJsonValue enCours = t.value(QStringLiteral("pause"));
    if (!enCours.isObject())
        refuserEtat(QStringLiteral("Le travail n’est pas en pause."));
    const QDateTime debut = QDateTime::fromString(enCours.toObject().value(QStringLiteral("debut")).toString(), Qt::ISODate);
    // Whole minutes, rounded down: a pause of 3 min 50 s is 230 s and is journaled as 3. A start
    // time that cannot be read counts as 0, so the work can still be resumed.
    const qint64 minutes = debut.isValid() ? debut.secsTo(QDateTime::currentDateTimeUtc()) / 60 : 0;
    t.remove(QStringLiteral("pause"));
    journaliser(ctx.atelier, ctx.id(), QStringLiteral("reprise"), ctx.moi,
                QStringLiteral("Travail repris après %1 min de pause").arg(minutes));
    return Reponse::json(travailJson(ctx.atelier, t, ctx.moi));
}

Reponse commenter(Contexte &ctx)
{
    // The result is not used: the lookup concerns the work itself and comes before anything is
    // written to the journal.
    ctx.atelier.travaux.at(ctx.id());
    const QJsonObject lu = lire(ctx, {{QStringLiteral("message"), Genre::Texte}}, {QStringLiteral("message")});
    journaliser(ctx.atelier, ctx.id(), QStringLiteral("commentaire"), ctx.moi, lu.value(QStringLiteral("message")).toString().trimmed());
    // The answer is the event just journaled, taken as the last of the collection. Nothing else
    // may be journaled between the two lines, or the caller would receive another event.
    return Reponse::json(evenementJson(ctx.atelier, ctx.atelier.evenements.items.last()), 201);
}

// Les lignes du brief, communes au PDF et au classeur.
struct LigneBrief {
    QString designation, matiere, machine, finitions, fichier, notes;
    // A number when the dimension is known, an empty text otherwise. The workbook thus gets a
    // numeric cell, and the PDF prints nothing instead of a 0.
    QVariant largeur, hauteur;
    int quantite;
    // Used by the workbook, as are the file and the notes; the PDF line does not show them.
    double surface;
};

// Builds the lines from the same JSON view of an element that elementJson gives, so names of
// materials and machines are taken from its detail objects and not looked up again here.
QList<LigneBrief> lignesBrief(const Atelier &a, int travail)
{
    QList<LigneBrief> lignes;
    for (const QJsonObject *e : a.elements.ou(QStringLiteral("travail"), travail)) {
        const QJsonObject vue = elementJson(a, *e);
        QStringList finitions;
        for (const QJsonValue &f : vue.value(QStringLiteral("finitions")).toArray())
            finitions.append(libelleFinitionServeur(f.toString()));
        // A missing detail gives an empty object, then an empty text, so an element without a
        // material or a machine needs no special case here.
        const auto nom = [&](const char *cle, const char *sous) {
            return vue.value(QLatin1String(cle)).toObject().value(QLatin1String(sous)).toString();
        };
        const auto dimension = [&](const char *cle) {
            const QJsonValue v = vue.value(QLatin1String(cle));
            return v.isDouble() ? QVariant(v.toDouble()) : QVariant(QString());
        };
        // The material comes from "matiere_detail" and, when that has no designation, from
        // "plaque_detail". The values are matched to the fields of LigneBrief by position, and the
        // first six are all texts: swapping two of them would still compile and would mix up the
        // columns.
        lignes.append({vue.value(QStringLiteral("designation")).toString(),
                       nom("matiere_detail", "designation").isEmpty() ? nom("plaque_detail", "designation")
                                                                      : nom("matiere_detail", "designation"),
                       nom("machine_detail", "nom_court"), finitions.join(QStringLiteral(", ")),
                       vue.value(QStringLiteral("fichier")).toString(), vue.value(QStringLiteral("notes")).toString(),
                       dimension("largeur_cm"), dimension("hauteur_cm"), vue.value(QStringLiteral("quantite")).toInt(),
                       vue.value(QStringLiteral("surface_m2")).toDouble()});
    }
    return lignes;
}

Reponse briefPdf(Contexte &ctx)
{
    const Atelier &a = ctx.atelier;
    const QJsonObject &t = a.travaux.at(ctx.id());
    const QJsonObject vue = travailJson(a, t, ctx.moi);
    const QString reference = t.value(QStringLiteral("reference")).toString();
    // The delivery date is reformatted from ISO, 2025-03-09 becoming 09/03/2025. Without a date
    // the parsing gives an invalid date whose text is empty, and the line ends after "Livraison :
    // ".
    QStringList texte{
        QStringLiteral("Titre : %1").arg(vue.value(QStringLiteral("titre")).toString()),
        QStringLiteral("Client : %1").arg(vue.value(QStringLiteral("client")).toObject().value(QStringLiteral("nom")).toString()),
        QStringLiteral("Étape : %1").arg(vue.value(QStringLiteral("statut_libelle")).toString()),
        QStringLiteral("Livraison : %1").arg(QDate::fromString(t.value(QStringLiteral("date_livraison")).toString(), Qt::ISODate)
                                                  .toString(QStringLiteral("dd/MM/yyyy"))),
        QStringLiteral("Fichiers : %1").arg(vue.value(QStringLiteral("emplacement_fichiers")).toString()),
        QString(),
        QStringLiteral("Éléments"),
    };
    // An element of 200 by 300 cm in two copies, with nothing chosen yet, ends in "200 × 300 cm ×
    // 2 — matière à choisir — sans machine". The finishes bring their own dash, so none is left
    // hanging when there are none.
    for (const LigneBrief &l : lignesBrief(a, ctx.id()))
        texte.append(QStringLiteral("• %1 — %2 × %3 cm × %4 — %5 — %6%7")
                         .arg(l.designation, l.largeur.toString(), l.hauteur.toString())
                         .arg(l.quantite)
                         .arg(l.matiere.isEmpty() ? QStringLiteral("matière à choisir") : l.matiere,
                              l.machine.isEmpty() ? QStringLiteral("sans machine") : l.machine,
                              l.finitions.isEmpty() ? QString() : QStringLiteral(" — ") + l.finitions));
    texte.append(QString());
    texte.append(QStringLiteral("Instructions d’impression"));
    // The instructions are split at line breaks because the document takes a list of lines; a text
    // of several lines keeps its layout.
    texte.append(vue.value(QStringLiteral("instructions_impression")).toString().split(QLatin1Char('\n')));
    return Reponse::fichier("application/pdf", documents::pdf(QStringLiteral("Brief d’impression %1").arg(reference), texte),
                            QStringLiteral("Brief %1.pdf").arg(reference));
}

Reponse briefExcel(Contexte &ctx)
{
    const QJsonObject &t = ctx.atelier.travaux.at(ctx.id());
    const QString reference = t.value(QStringLiteral("reference")).toString();
    // The first row holds the headings. The rows added below must follow the same order, because
    // nothing but the position links a value to its column.
    QList<QVariantList> lignes{{QStringLiteral("Désignation"), QStringLiteral("Largeur (cm)"), QStringLiteral("Hauteur (cm)"),
                                QStringLiteral("Quantité"), QStringLiteral("Surface (m²)"), QStringLiteral("Matière"),
                                QStringLiteral("Machine"), QStringLiteral("Finitions"), QStringLiteral("Fichier"),
                                QStringLiteral("Notes")}};
    for (const LigneBrief &l : lignesBrief(ctx.atelier, ctx.id()))
        lignes.append({l.designation, l.largeur, l.hauteur, l.quantite, l.surface, l.matiere, l.machine, l.finitions,
                       l.fichier, l.notes});
    return Reponse::fichier(documents::typeMime(QStringLiteral("brief.xlsx")),
                            documents::xlsx(QStringLiteral("Brief %1").arg(reference), lignes),
                            QStringLiteral("Brief %1.xlsx").arg(reference));
}

Reponse justificatifEnvoye(Contexte &ctx)
{
    ctx.exiger(QStringLiteral("envoyer_justificatif"));
    QJsonObject &t = ctx.atelier.travaux.at(ctx.id());
    // toObject returns a copy, so the changes below reach the work only when the object is put
    // back under "justificatif".
    QJsonObject justificatif = t.value(QStringLiteral("justificatif")).toObject();
    // A missing key and an empty object read the same way: there is nothing to mark as sent.
    if (justificatif.isEmpty())
        refuserIntrouvable(QStringLiteral("Aucun justificatif de pose pour ce travail."));
    // Marking it again replaces the date and the sender, and adds another event to the journal,
    // which keeps the trace of the earlier ones.
    justificatif.insert(QStringLiteral("envoye_le"), maintenantIso());
    justificatif.insert(QStringLiteral("envoye_par"), ctx.moi);
    t.insert(QStringLiteral("justificatif"), justificatif);
    journaliser(ctx.atelier, ctx.id(), QStringLiteral("justificatif"), ctx.moi, QStringLiteral("Justificatif de pose envoyé au client"));
    return Reponse::json(justificatifJson(ctx.atelier, justificatif));
}

} // namespace

// Reading is done through GET, including the two brief files; the steps of the flow are POST
// actions under the work they concern. The {id} of each path is what the handlers obtain through
// ctx.id().
void routesTravaux(Routeur &routeur)
{
    routeur.ajouter("GET", QStringLiteral("travaux/"), liste);
    routeur.ajouter("POST", QStringLiteral("travaux/"), creer);
    routeur.ajouter("GET", QStringLiteral("travaux/{id}/"), lireTravail);
    routeur.ajouter("PATCH", QStringLiteral("travaux/{id}/"), modifier);
    routeur.ajouter("POST", QStringLiteral("travaux/{id}/transitions/{code}/"), transition);
    routeur.ajouter("POST", QStringLiteral("travaux/{id}/revenir/"), revenir);
    routeur.ajouter("POST", QStringLiteral("travaux/{id}/pause/"), mettreEnPause);
    routeur.ajouter("POST", QStringLiteral("travaux/{id}/reprendre/"), reprendre);
    routeur.ajouter("POST", QStringLiteral("travaux/{id}/commentaires/"), commenter);
    routeur.ajouter("GET", QStringLiteral("travaux/{id}/brief/pdf/"), briefPdf);
    routeur.ajouter("GET", QStringLiteral("travaux/{id}/brief/xlsx/"), briefExcel);
    routeur.ajouter("POST", QStringLiteral("travaux/{id}/justificatif/envoye/"), justificatifEnvoye);
}

} // namespace serveur_local
