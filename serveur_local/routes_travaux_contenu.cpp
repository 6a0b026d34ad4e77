// Ce que contient un travail : éléments (et leur impression), points de vente et décisions
// du brief, BAT, photos, message vocal, bons de livraison et plaques consommées.

#include "serveur_local/calculs_travaux.h"
#include "serveur_local/contexte.h"
#include "serveur_local/documents.h"
#include "serveur_local/flux.h"
#include "serveur_local/lecture.h"
#include "serveur_local/routes_travaux_contenu.h"
#include "serveur_local/routeur.h"
#include "serveur_local/vues_travaux.h"

namespace serveur_local {

namespace {

// Route handlers that change the rows attached to a job, reading and writing the shared tables of
// ctx.atelier. A handler typically checks a right, then the job's status, reads the body against a
// schema, changes the row and answers with its JSON view. The code after a refuser… call counts on
// that call not returning. Elements pass through lireElement, which also picks material and
// machine; printing then moves stock through mouvementStock, and cancelling finds that movement
// again by element id. Decisions on points of sale can move the whole job to another status.
// routesTravauxContenu binds the handlers to their paths.
const QStringList finitions{QStringLiteral("oeillets"), QStringLiteral("ourlet"), QStringLiteral("fourreaux"),
                            QStringLiteral("lamination"), QStringLiteral("decoupe"), QStringLiteral("echenillage"),
                            QStringLiteral("contrecollage"), QStringLiteral("assemblage")};

// Statuses in which elements and points of sale may still be changed freely. brief_a_approuver is
// absent, so the content stays fixed while a decision on the brief is awaited; a return to brief
// opens it again.
const QStringList statutsModifiables{QStringLiteral("demande"), QStringLiteral("devis_envoye"), QStringLiteral("devis_valide"),
                                     QStringLiteral("lancement_a_approuver"), QStringLiteral("bat_a_preparer"),
                                     QStringLiteral("bat_production"), QStringLiteral("bat_client"), QStringLiteral("brief")};
// In these two statuses an element can still be added, but it is flagged ajoute_a_l_impression,
// and only such late additions stay editable, until they are printed.
const QStringList statutsAjoutables{QStringLiteral("pret_impression"), QStringLiteral("impression")};
// finition is included so that a print can still be recorded, corrected or cancelled once the job
// has moved on to finishing.
const QStringList statutsImpression{QStringLiteral("pret_impression"), QStringLiteral("impression"), QStringLiteral("finition")};
const QStringList statutsBonLivraison{QStringLiteral("finition"), QStringLiteral("livraison_pose"), QStringLiteral("pose_en_cours"),
                                      QStringLiteral("a_facturer"), QStringLiteral("facture")};

// A missing statut reads as an empty string, which is in none of the lists above, so the checks
// based on them refuse.
QString statutDe(const QJsonObject &t)
{
    return t.value(QStringLiteral("statut")).toString();
}

// La forme d'un élément : ce que le formulaire du travail envoie.
const QList<Champ> &schemaElement()
{
    // Static, so the list is built once, on the first call, and the returned reference stays
    // valid. modifierElement also walks these keys to tell whether a request touches the element
    // itself: a field added here becomes locked once the job leaves the editable statuses.
    static const QList<Champ> schema{
        {QStringLiteral("designation"), Genre::Texte, {}, {}, false},
        {QStringLiteral("largeur_cm"), Genre::DecimalPositif},
        {QStringLiteral("hauteur_cm"), Genre::DecimalPositif},
        {QStringLiteral("quantite"), Genre::EntierPositif},
        {QStringLiteral("type_matiere"), Genre::TypeMatiere},
        {QStringLiteral("type_plaque"), Genre::TypeMatiere},
        {QStringLiteral("epaisseur_plaque_mm"), Genre::DecimalPositif},
        {QStringLiteral("machine"), Genre::Machine},
        {QStringLiteral("finitions"), Genre::ListeChoix, {}, finitions, false},
        {QStringLiteral("point_de_vente"), Genre::Entier},
        {QStringLiteral("fichier"), Genre::Texte},
        {QStringLiteral("notes"), Genre::Texte},
    };
    return schema;
}

// La sous-traitance d'un élément.
const QList<Champ> &schemaSousTraitance()
{
    // Kept apart from schemaElement because these fields follow a looser rule: modifierElement
    // accepts them until the job is closed, even after printing has begun. The cost field also
    // names voir_couts.
    static const QList<Champ> schema{
        {QStringLiteral("sous_traitee"), Genre::Booleen, {}, {}, false},
        {QStringLiteral("finitions_sous_traitees"), Genre::ListeChoix, {}, finitions, false},
        {QStringLiteral("sous_traitant"), Genre::Fournisseur},
        {QStringLiteral("cout_sous_traitance_ht"), Genre::DecimalPositif, QStringLiteral("voir_couts")},
    };
    return schema;
}

// Either right is enough; the refusal comes only when both are missing.
void exigerConception(Contexte &ctx)
{
    if (!ctx.peut(QStringLiteral("creer_demande")) && !ctx.peut(QStringLiteral("preparer_brief")))
        refuserInterdit();
}

// Le choix de l'atelier : l'article du type qui tient la pièce dans sa laize, puis la machine.
void choisirMatiereEtMachine(const Atelier &a, QJsonObject &e)
{
    // A piece can be turned on the roll, so only its shorter side has to fit the width. A missing
    // dimension reads as 0, in which case any roll is wide enough and the narrowest one wins.
    const double petitCote = std::min(e.value(QStringLiteral("largeur_cm")).toDouble(), e.value(QStringLiteral("hauteur_cm")).toDouble());
    // Returns a pointer into a.articles, or null when nothing matches. For rolls it keeps two
    // candidates in one pass: the narrowest that holds the piece, and the widest of all as a
    // fallback. With widths 105, 137 and 160, a 120 × 300 piece gets 137; a 200 × 400 piece fits
    // none and gets 160.
    const auto choisir = [&](const QJsonValue &type, const QString &forme, std::optional<double> epaisseur) -> const QJsonObject * {
        const QJsonObject *retenu = nullptr;
        const QJsonObject *plusGrand = nullptr;
        for (const QJsonObject &article : a.articles.items) {
            // Without a numeric type nothing can match, so the result is null. An article is
            // skipped only when actif is explicitly false; one without that field counts as
            // active.
            if (!type.isDouble() || article.value(QStringLiteral("type")).toInt(-1) != type.toInt()
                || article.value(QStringLiteral("actif")) == QJsonValue(false))
                continue;
            const bool plaque = article.value(QStringLiteral("forme")).toString() == QLatin1String("plaque");
            // Only plaque or not plaque is compared, so asking for "rouleau" also accepts articles
            // sold by the metre.
            if (plaque != (forme == QLatin1String("plaque")))
                continue;
            if (plaque) {
                // Plates are not compared by size: the first one of the type is taken, with
                // exactly the requested thickness if one was given.
                if (epaisseur && article.value(QStringLiteral("epaisseur_mm")).toDouble() != *epaisseur)
                    continue;
                return &article;
            }
            const double laize = article.value(QStringLiteral("laize_cm")).toDouble();
            if (!plusGrand || laize > plusGrand->value(QStringLiteral("laize_cm")).toDouble())
                plusGrand = &article;
            if (laize >= petitCote && (!retenu || laize < retenu->value(QStringLiteral("laize_cm")).toDouble()))
                retenu = &article;
        }
        // The fallback keeps an oversized piece linked to a material instead of leaving it with
        // none.
        return retenu ? retenu : plusGrand;
    };
    // Removing the key when nothing was found matters on an edit: otherwise the article chosen for
    // the previous type or size would remain on the element.
    const auto poser = [&](const QString &cle, const QJsonObject *article) {
        if (article)
            e.insert(cle, article->value(QStringLiteral("id")).toInt());
        else
            e.remove(cle);
    };

    // An absent type_matiere becomes -1, and the lookup result is tested for null wherever it is
    // used below.
    const QJsonObject *type = a.typesMatiere.trouver(e.value(QStringLiteral("type_matiere")).toInt(-1));
    const bool typePlaque = type && type->value(QStringLiteral("forme")).toString() == QLatin1String("plaque");
    const std::optional<double> epaisseur = e.value(QStringLiteral("epaisseur_plaque_mm")).isDouble()
                                                ? std::optional(e.value(QStringLiteral("epaisseur_plaque_mm")).toDouble())
                                                : std::nullopt;
    // A plate as main type leaves no roll material: null is passed and any earlier matiere is
    // removed.
    poser(QStringLiteral("matiere"), type && !typePlaque ? choisir(e.value(QStringLiteral("type_matiere")), QStringLiteral("rouleau"), {}) : nullptr);
    // The plate comes from the main type when that type is itself a plate, otherwise from
    // type_plaque, which lets a printed roll and a plate sit on the same element. With neither,
    // choisir returns null and the plaque key is cleared.
    const QJsonValue plaque = typePlaque ? e.value(QStringLiteral("type_matiere")) : e.value(QStringLiteral("type_plaque"));
    poser(QStringLiteral("plaque"), choisir(plaque, QStringLiteral("plaque"), epaisseur));
    // True only for a known type that is not marked imprimable; an element with no type yet is not
    // counted as unprinted.
    e.insert(QStringLiteral("sans_impression"), type && !type->value(QStringLiteral("imprimable")).toBool());

    // A machine set by hand survives every recalculation. The material above has already been
    // updated by then, since the imposed choice covers the machine alone.
    if (e.value(QStringLiteral("machine_imposee")).toBool())
        return;
    // Cleared before the early return below, so an element that becomes unprinted or subcontracted
    // does not keep its former machine.
    e.remove(QStringLiteral("machine"));
    if (!type || e.value(QStringLiteral("sans_impression")).toBool() || e.value(QStringLiteral("sous_traitee")).toBool())
        return;
    // Uses the matiere just set above, so this step must come after it. Without an article the
    // width is 0 and does not exclude any roll machine.
    const QJsonObject *article = a.articles.trouver(e.value(QStringLiteral("matiere")).toInt(-1));
    const double laize = article ? article->value(QStringLiteral("laize_cm")).toDouble() : 0;
    const QJsonObject *retenue = nullptr;
    for (const QJsonObject &m : a.machines.items) {
        // Machines out of order are passed over, and plate work goes only to machines flagged
        // plaques, roll work only to the others.
        if (m.value(QStringLiteral("statut")).toString() == QLatin1String("panne")
            || m.value(QStringLiteral("plaques")).toBool() != typePlaque)
            continue;
        const double maximum = m.value(QStringLiteral("laize_max_cm")).toDouble();
        // The roll itself must fit, not just the piece: a 12 cm wide piece on a 137 roll needs a
        // machine that takes 137. Plate work skips this test.
        if (!typePlaque && maximum < laize)
            continue;
        // Keeps the smallest machine that is enough, leaving wider ones free: for a 137 roll, a
        // 160 machine is preferred to a 320 one. On equal widths the first met stays.
        if (!retenue || maximum < retenue->value(QStringLiteral("laize_max_cm")).toDouble())
            retenue = &m;
    }
    if (retenue)
        e.insert(QStringLiteral("machine"), retenue->value(QStringLiteral("id")).toInt());
}

// Lit un élément envoyé, vérifie son point de vente et complète matière et machine. Le tout
// se fait sur une copie : un refus laisse l'élément tel qu'il était.
void lireElement(Contexte &ctx, const QJsonObject &travail, const QJsonObject &corps, QJsonObject &cible, bool creation)
{
    // The caller's row is often the stored one, so it is written only at the very end, after the
    // last possible refusal.
    QJsonObject e = cible;
    // designation is required only on creation; an edit may send just the fields it changes.
    appliquer(ctx, corps, schemaElement(), e, creation ? QStringList{QStringLiteral("designation")} : QStringList{});
    appliquer(ctx, corps, schemaSousTraitance(), e);
    // Sending a machine number imposes that machine; sending machine without a number, such as
    // null, gives the choice back to the automatic rule. If the key is absent, the earlier setting
    // stands.
    if (corps.contains(QStringLiteral("machine")))
        e.insert(QStringLiteral("machine_imposee"), e.value(QStringLiteral("machine")).isDouble());
    // Checked on the merged element, so the point must exist and belong to this very job, whether
    // it was just sent or already there.
    const QJsonValue point = e.value(QStringLiteral("point_de_vente"));
    if (point.isDouble()) {
        const QJsonObject *p = ctx.atelier.pointsDeVente.trouver(point.toInt());
        if (!p || p->value(QStringLiteral("travail")).toInt() != travail.value(QStringLiteral("id")).toInt())
            refuserInvalide({QStringLiteral("« point_de_vente » : ce point de vente n’est pas celui de ce travail.")});
    }
    // Runs after both schemas because it depends on size, types, subcontracting and
    // machine_imposee together.
    choisirMatiereEtMachine(ctx.atelier, e);
    cible = e;
}

// Two ways to be editable: the job is still in a design status, or it is at pret_impression or
// impression and this element was added there and has no imprime_le. Elements from the original
// brief are therefore fixed once printing is reached.
bool modifiable(const QJsonObject &travail, const QJsonObject &element)
{
    return statutsModifiables.contains(statutDe(travail))
           || (statutsAjoutables.contains(statutDe(travail)) && element.value(QStringLiteral("ajoute_a_l_impression")).toBool()
               && !element.value(QStringLiteral("imprime_le")).isString());
}

Reponse ajouterElement(Contexte &ctx)
{
    QJsonObject &t = ctx.atelier.travaux.at(ctx.id());
    // The two lists share no status, so at most one of these flags is true. The flag decides who
    // may add, what is stored on the element and whether the journal is written.
    const bool conception = statutsModifiables.contains(statutDe(t));
    const bool ajout = statutsAjoutables.contains(statutDe(t));
    if (!conception && !ajout)
        refuserEtat(QStringLiteral("Les éléments de ce travail ne peuvent plus être modifiés."));
    // Adding during design needs a design right; during printing, the imprimer right is accepted
    // as well, so the workshop can add a piece itself.
    if (conception)
        exigerConception(ctx);
    else if (!ctx.peut(QStringLiteral("imprimer")) && !ctx.peut(QStringLiteral("creer_demande"))
             && !ctx.peut(QStringLiteral("preparer_brief")))
        refuserInterdit();
    // Starting values set before the body is read: a request without quantite gives 1. The ajout
    // flag stored here is what modifiable later looks at.
    QJsonObject e{{QStringLiteral("travail"), ctx.id()}, {QStringLiteral("quantite"), 1}, {QStringLiteral("ajoute_a_l_impression"), ajout}};
    lireElement(ctx, t, ctx.corps(), e, true);
    const int id = ctx.atelier.elements.ajouter(e);
    if (ajout)
        journaliser(ctx.atelier, ctx.id(), QStringLiteral("element"), ctx.moi,
                    QStringLiteral("Élément ajouté à l’impression : %1").arg(e.value(QStringLiteral("designation")).toString()));
    // Read back from the table under its new id, as the local object was built without one.
    return Reponse::json(elementJson(ctx.atelier, ctx.atelier.elements.at(id)), 201);
}

Reponse modifierElement(Contexte &ctx)
{
    QJsonObject &e = ctx.atelier.elements.at(ctx.id());
    QJsonObject &t = ctx.atelier.travaux.at(e.value(QStringLiteral("travail")).toInt());
    if (estClos(statutDe(t)))
        refuserEtat(QStringLiteral("Ce travail est clôturé : il ne peut plus être modifié."));
    exigerConception(ctx);
    // True as soon as the body holds one key of schemaElement. On a job in finition, a request
    // with only cout_sous_traitance_ht goes through, while one that also carries notes is refused.
    bool forme = false;
    for (const Champ &champ : schemaElement())
        forme = forme || ctx.corps().contains(champ.cle);
    if (forme && !modifiable(t, e))
        refuserEtat(QStringLiteral("L’élément ne peut plus être modifié : le brief est parti à l’impression."));
    lireElement(ctx, t, ctx.corps(), e, false);
    return Reponse::json(elementJson(ctx.atelier, e));
}

Reponse supprimerElement(Contexte &ctx)
{
    const QJsonObject &e = ctx.atelier.elements.at(ctx.id());
    const QJsonObject &t = ctx.atelier.travaux.at(e.value(QStringLiteral("travail")).toInt());
    exigerConception(ctx);
    // Same rule as for editing: a late addition can be removed while unprinted, an element of the
    // approved brief cannot.
    if (!modifiable(t, e))
        refuserEtat(QStringLiteral("L’élément ne peut plus être supprimé : le brief est parti à l’impression."));
    ctx.atelier.elements.retirer(ctx.id());
    return Reponse::vide();
}

// Sortie ou retour de stock, tracé dans le journal des mouvements.
void mouvementStock(Atelier &a, int article, double quantite, int travail, int auteur, const QString &type,
                    const QString &note, std::optional<int> element = std::nullopt)
{
    QJsonObject &art = a.articles.at(article);
    const double apres = arrondi(art.value(QStringLiteral("stock")).toDouble() + quantite, 2);
    art.insert(QStringLiteral("stock"), apres);
    QJsonObject m{{QStringLiteral("date"), maintenantIso()},
                  {QStringLiteral("article"), article},
                  {QStringLiteral("type"), type},
                  {QStringLiteral("quantite"), arrondi(quantite, 2)},
                  {QStringLiteral("stock_apres"), apres},
                  {QStringLiteral("utilisateur"), auteur},
                  {QStringLiteral("travail"), travail},
                  {QStringLiteral("note"), note}};
    // Set for prints only. annulerImpression looks movements up by this key, so a print movement
    // without it could not be reversed.
    if (element)
        m.insert(QStringLiteral("element"), *element);
    a.mouvements.ajouter(m);
}

// Common entry for the print handlers: checks the imprimer right and the job's status, then
// returns the stored row itself, so that changes made by the caller are kept.
QJsonObject &elementALimpression(Contexte &ctx)
{
    ctx.exiger(QStringLiteral("imprimer"));
    QJsonObject &e = ctx.atelier.elements.at(ctx.id());
    const QJsonObject &t = ctx.atelier.travaux.at(e.value(QStringLiteral("travail")).toInt());
    if (!statutsImpression.contains(statutDe(t)))
        refuserEtat(QStringLiteral("Le travail n’est pas à l’impression."));
    return e;
}

Reponse marquerImprime(Contexte &ctx)
{
    QJsonObject &e = elementALimpression(ctx);
    // imprime_le is the mark of a printed element. Refusing a second call keeps the material from
    // leaving stock twice.
    if (e.value(QStringLiteral("imprime_le")).isString())
        refuserEtat(QStringLiteral("Cet élément est déjà marqué imprimé."));
    const QJsonObject lu = lire(ctx, {{QStringLiteral("consommation"), Genre::DecimalPositif}, {QStringLiteral("gache"), Genre::DecimalPositif}},
                                {QStringLiteral("consommation"), QStringLiteral("gache")});
    const double consommation = lu.value(QStringLiteral("consommation")).toDouble();
    const double gache = lu.value(QStringLiteral("gache")).toDouble();
    e.insert(QStringLiteral("imprime_le"), maintenantIso());
    e.insert(QStringLiteral("imprime_par"), ctx.moi);
    e.insert(QStringLiteral("consommation"), consommation);
    e.insert(QStringLiteral("gache"), gache);
    // Marking as printed means the full quantity is done, whatever count exemplaires had stored
    // before; a missing quantity counts as 1.
    e.insert(QStringLiteral("exemplaires_imprimes"), e.value(QStringLiteral("quantite")).toInt(1));
    const int travail = e.value(QStringLiteral("travail")).toInt();
    // Waste leaves stock along with the useful length: consumption 4.2 and waste 0.3 give one
    // movement of -4.5. No movement is written without a material or when the total is 0. Only
    // matiere is deducted here; a plate goes through consommer.
    if (e.value(QStringLiteral("matiere")).isDouble() && consommation + gache > 0)
        mouvementStock(ctx.atelier, e.value(QStringLiteral("matiere")).toInt(), -(consommation + gache), travail, ctx.moi,
                       QStringLiteral("impression"), e.value(QStringLiteral("designation")).toString(), ctx.id());
    return Reponse::json(elementJson(ctx.atelier, e));
}

// Reverses marquerImprime: finds the movements carrying this element's id, restores the stock,
// deletes them and clears the print fields, after which the element can be marked again.
Reponse annulerImpression(Contexte &ctx)
{
    QJsonObject &e = elementALimpression(ctx);
    if (!e.value(QStringLiteral("imprime_le")).isString())
        refuserEtat(QStringLiteral("Cet élément n’est pas marqué imprimé."));
    // La matière sortie revient en stock.
    for (const QJsonObject *m : ctx.atelier.mouvements.ou(QStringLiteral("element"), ctx.id())) {
        // The values are copied out before the movement is removed, because m points to the row
        // that is about to disappear.
        const int id = m->value(QStringLiteral("id")).toInt();
        const int article = m->value(QStringLiteral("article")).toInt();
        const double quantite = m->value(QStringLiteral("quantite")).toDouble();
        ctx.atelier.mouvements.retirer(id);
        QJsonObject &art = ctx.atelier.articles.at(article);
        // Subtracting the signed quantity reverses it: a stock of 37.5 and a movement of -12.5
        // give 37.5 + 12.5 = 50.
        art.insert(QStringLiteral("stock"), arrondi(art.value(QStringLiteral("stock")).toDouble() - quantite, 2));
    }
    // Removing imprime_le is what makes the element unprinted again for the other checks; the rest
    // would only describe a print that no longer counts.
    for (const char *cle : {"imprime_le", "imprime_par", "consommation", "gache"})
        e.remove(QLatin1String(cle));
    e.insert(QStringLiteral("exemplaires_imprimes"), 0);
    return Reponse::json(elementJson(ctx.atelier, e));
}

// Records progress on a run without touching stock or imprime_le: reaching the full quantity here
// does not mark the element printed, which remains the job of marquerImprime.
Reponse exemplaires(Contexte &ctx)
{
    QJsonObject &e = elementALimpression(ctx);
    const QJsonObject lu = lire(ctx, {{QStringLiteral("exemplaires"), Genre::EntierNaturel}}, {QStringLiteral("exemplaires")});
    const int n = lu.value(QStringLiteral("exemplaires")).toInt();
    // Equal to the quantity is accepted: for a quantity of 5, 5 passes and 6 is refused. An
    // element without a quantity counts as 1.
    if (n > e.value(QStringLiteral("quantite")).toInt(1))
        refuserInvalide({QStringLiteral("Pas plus d’exemplaires que la quantité de l’élément (%1).").arg(e.value(QStringLiteral("quantite")).toInt(1))});
    e.insert(QStringLiteral("exemplaires_imprimes"), n);
    return Reponse::json(elementJson(ctx.atelier, e));
}

Reponse changerMatiere(Contexte &ctx)
{
    if (!ctx.peut(QStringLiteral("imprimer")) && !ctx.peut(QStringLiteral("preparer_brief")))
        refuserInterdit();
    QJsonObject &e = ctx.atelier.elements.at(ctx.id());
    QJsonObject &t = ctx.atelier.travaux.at(e.value(QStringLiteral("travail")).toInt());
    if (estClos(statutDe(t)))
        refuserEtat(QStringLiteral("Ce travail est clôturé : il ne peut plus être modifié."));
    // Once printed, the stock movement names the article actually used, so the material is fixed
    // until the print is cancelled.
    if (e.value(QStringLiteral("imprime_le")).isString())
        refuserEtat(QStringLiteral("Cet élément est déjà imprimé."));
    const QJsonObject lu = lire(ctx, {{QStringLiteral("matiere"), Genre::Article}, {QStringLiteral("autres_elements"), Genre::Booleen}},
                                {QStringLiteral("matiere")});
    const QJsonObject &article = ctx.atelier.articles.at(lu.value(QStringLiteral("matiere")).toInt());
    const QString forme = article.value(QStringLiteral("forme")).toString();
    // Plates are refused because they live in the separate plaque field; matiere holds only rolls
    // and articles sold by the metre.
    if (forme != QLatin1String("rouleau") && forme != QLatin1String("metre"))
        refuserInvalide({QStringLiteral("« matiere » doit être un rouleau ou une matière au mètre.")});

    // Kept before any change: the other elements are compared with the old material, and e itself
    // is overwritten further down.
    const QJsonValue ancienne = e.value(QStringLiteral("matiere"));
    QList<QJsonObject *> concernes{&e};
    // On request, the change extends to the job's other unprinted elements that used the same old
    // material. If e goes from article 7 to 9, those on 7 follow and those on 8 stay. Without an
    // old material there is nothing to compare, so only e changes.
    if (lu.value(QStringLiteral("autres_elements")).toBool() && ancienne.isDouble())
        for (QJsonObject *autre : ctx.atelier.elements.ou(QStringLiteral("travail"), t.value(QStringLiteral("id")).toInt()))
            if (autre != &e && !autre->value(QStringLiteral("imprime_le")).isString()
                && autre->value(QStringLiteral("matiere")).toInt(-1) == ancienne.toInt())
                concernes.append(autre);
    for (QJsonObject *x : concernes) {
        x->insert(QStringLiteral("matiere"), article.value(QStringLiteral("id")).toInt());
        // The type follows the article. choisirMatiereEtMachine searches by type_matiere, so a
        // stale type would send the next edit back to the former kind of material.
        x->insert(QStringLiteral("type_matiere"), article.value(QStringLiteral("type")).toInt());
    }
    journaliser(ctx.atelier, t.value(QStringLiteral("id")).toInt(), QStringLiteral("matiere"), ctx.moi,
                QStringLiteral("Matière changée pour %1 (%2 élément%3)")
                    .arg(article.value(QStringLiteral("designation")).toString())
                    .arg(concernes.size())
                    .arg(concernes.size() > 1 ? QStringLiteral("s") : QString()));
    return Reponse::json(travailJson(ctx.atelier, t, ctx.moi));
}

// ---- Points de vente ----

const QList<Champ> &schemaPoint()
{
    // Shared by creation, editing and lirePointEnvoye, so a field added here is accepted in all
    // three.
    static const QList<Champ> schema{
        {QStringLiteral("nom"), Genre::Texte, {}, {}, false},
        {QStringLiteral("adresse"), Genre::Texte},
        {QStringLiteral("contact"), Genre::Texte},
        {QStringLiteral("ordre"), Genre::Entier},
        {QStringLiteral("magasin"), Genre::Magasin},
    };
    return schema;
}

// Guard for adding, editing and deleting points: needs the right, a job organised by point of sale
// and a status that is still editable. Its callers use it for the checks and ignore the returned
// row.
QJsonObject &travailDesPoints(Contexte &ctx, int travail)
{
    ctx.exiger(QStringLiteral("creer_demande"));
    QJsonObject &t = ctx.atelier.travaux.at(travail);
    if (!t.value(QStringLiteral("par_point_de_vente")).toBool())
        refuserEtat(QStringLiteral("Ce travail n’est pas organisé par point de vente."));
    if (!statutsModifiables.contains(statutDe(t)))
        refuserEtat(QStringLiteral("Les points de vente de ce travail ne peuvent plus être modifiés."));
    return t;
}

Reponse ajouterPoint(Contexte &ctx)
{
    travailDesPoints(ctx, ctx.id());
    // A new point starts undecided, so deciderBrief cannot settle the brief before someone has
    // ruled on it.
    QJsonObject p{{QStringLiteral("travail"), ctx.id()}, {QStringLiteral("brief_decision"), QStringLiteral("en_attente")}};
    appliquer(ctx, ctx.corps(), schemaPoint(), p, {QStringLiteral("nom")});
    const int id = ctx.atelier.pointsDeVente.ajouter(p);
    return Reponse::json(pointDeVenteJson(ctx.atelier, ctx.atelier.pointsDeVente.at(id)), 201);
}

Reponse modifierPoint(Contexte &ctx)
{
    QJsonObject &p = ctx.atelier.pointsDeVente.at(ctx.id());
    travailDesPoints(ctx, p.value(QStringLiteral("travail")).toInt());
    appliquer(ctx, ctx.corps(), schemaPoint(), p);
    return Reponse::json(pointDeVenteJson(ctx.atelier, p));
}

Reponse supprimerPoint(Contexte &ctx)
{
    const QJsonObject &p = ctx.atelier.pointsDeVente.at(ctx.id());
    travailDesPoints(ctx, p.value(QStringLiteral("travail")).toInt());
    // Les éléments du point partent avec lui.
    for (const QJsonObject *e : ctx.atelier.elements.ou(QStringLiteral("point_de_vente"), ctx.id()))
        ctx.atelier.elements.retirer(e->value(QStringLiteral("id")).toInt());
    ctx.atelier.pointsDeVente.retirer(ctx.id());
    return Reponse::vide();
}

// Records the decision on one point, then looks at all points of the job to see whether the brief
// as a whole is settled. Possible only in brief_a_approuver: once the last decision has moved the
// job on, a point can no longer be decided here.
Reponse deciderBrief(Contexte &ctx)
{
    ctx.exiger(QStringLiteral("approuver_brief"));
    QJsonObject &p = ctx.atelier.pointsDeVente.at(ctx.id());
    const int idTravail = p.value(QStringLiteral("travail")).toInt();
    QJsonObject &t = ctx.atelier.travaux.at(idTravail);
    if (statutDe(t) != QLatin1String("brief_a_approuver"))
        refuserEtat(QStringLiteral("Le brief de ce travail n’attend pas de décision."));
    const QJsonObject lu = lire(ctx,
                                {{QStringLiteral("decision"), Genre::Choix, {},
                                  {QStringLiteral("approuve"), QStringLiteral("a_corriger"), QStringLiteral("en_attente")}},
                                 {QStringLiteral("commentaire"), Genre::Texte}},
                                {QStringLiteral("decision")});
    const QString decision = lu.value(QStringLiteral("decision")).toString();
    const QString commentaire = lu.value(QStringLiteral("commentaire")).toString().trimmed();
    // The comment is trimmed first, so spaces alone do not count as a reason. It is needed only
    // for a correction.
    if (decision == QLatin1String("a_corriger") && commentaire.isEmpty())
        refuserInvalide({QStringLiteral("Dites ce qu’il faut corriger.")});

    const QString nom = p.value(QStringLiteral("nom")).toString();
    p.insert(QStringLiteral("brief_decision"), decision);
    p.insert(QStringLiteral("brief_motif"), commentaire);
    // Going back to en_attente withdraws a decision, so its author and date are removed with it.
    if (decision == QLatin1String("en_attente")) {
        p.remove(QStringLiteral("brief_decide_par"));
        p.remove(QStringLiteral("brief_decide_le"));
    } else {
        p.insert(QStringLiteral("brief_decide_par"), ctx.moi);
        p.insert(QStringLiteral("brief_decide_le"), maintenantIso());
    }
    journaliser(ctx.atelier, idTravail, QStringLiteral("brief_point"), ctx.moi,
                decision == QLatin1String("approuve")     ? QStringLiteral("« %1 » approuvé").arg(nom)
                : decision == QLatin1String("a_corriger") ? QStringLiteral("« %1 » à corriger : %2").arg(nom, commentaire)
                                                          : QStringLiteral("Décision sur « %1 » annulée").arg(nom));

    // La décision du dernier point en attente règle le brief entier.
    if (decision != QLatin1String("en_attente")) {
        QStringList aCorriger;
        bool enAttente = false;
        // The current point is included with its new decision, since p was changed in the table
        // above.
        for (const QJsonObject *autre : ctx.atelier.pointsDeVente.ou(QStringLiteral("travail"), idTravail)) {
            const QString d = autre->value(QStringLiteral("brief_decision")).toString(QStringLiteral("en_attente"));
            // Anything other than the two final decisions, a missing one included, counts as
            // waiting and so holds the brief back.
            enAttente = enAttente || (d != QLatin1String("approuve") && d != QLatin1String("a_corriger"));
            if (d == QLatin1String("a_corriger"))
                aCorriger.append(autre->value(QStringLiteral("nom")).toString());
        }
        // With three points at approuve, a_corriger and en_attente, nothing moves. When the third
        // is approved, the job returns to brief with the second named in the message, and its
        // content becomes editable again. Had all three been approved, it would go to
        // pret_impression.
        if (!enAttente && aCorriger.isEmpty())
            passerA(ctx.atelier, t, QStringLiteral("pret_impression"), ctx.moi, QStringLiteral("transition"),
                    QStringLiteral("Brief approuvé point de vente par point de vente"));
        else if (!enAttente)
            passerA(ctx.atelier, t, QStringLiteral("brief"), ctx.moi, QStringLiteral("transition"),
                    QStringLiteral("Points de vente à corriger : %1").arg(aCorriger.join(QStringLiteral(", "))));
    }
    return Reponse::json(travailJson(ctx.atelier, t, ctx.moi));
}

// ---- Fichiers envoyés : BAT, photos, message vocal ----

// Range les octets envoyés sous un lien neuf et rend ce lien.
QString ranger(Atelier &a, const QString &dossier, int id, const Partie &fichier)
{
    // Keeps only the last part of the name, whichever slash the sender's system uses, then
    // replaces each character outside plain letters, digits, dot, underscore and hyphen:
    // "plans/été 1.pdf" becomes "_t__1.pdf".
    QString nom = fichier.nomFichier.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
    static const QRegularExpression interdits(QStringLiteral("[^A-Za-z0-9._-]"));
    nom.replace(interdits, QStringLiteral("_"));
    // An empty name would leave a link with no last part, and a leading dot a name with no stem:
    // ".pdf" becomes "fichier.pdf".
    if (nom.isEmpty() || nom.startsWith(QLatin1Char('.')))
        nom.prepend(QStringLiteral("fichier"));
    // The row id in the path keeps equal names apart between rows. The same folder, id and name
    // give the same link, and the insertion then replaces the earlier content.
    const QString lien = QStringLiteral("/media/%1/%2/%3").arg(dossier).arg(id).arg(nom);
    a.fichiers.insert(lien, {documents::typeMime(nom), fichier.contenu});
    return lien;
}

void exigerExtension(const Partie &fichier, const QStringList &extensions)
{
    // The part after the last dot, in lower case, so "PHOTO.JPG" gives jpg. section returns the
    // whole name when there is no dot, so the separate test for a dot keeps a file called just
    // "pdf" from passing.
    const QString extension = fichier.nomFichier.section(QLatin1Char('.'), -1).toLower();
    if (!fichier.nomFichier.contains(QLatin1Char('.')) || !extensions.contains(extension))
        refuserInvalide({QStringLiteral("Type de fichier refusé : %1 attendu.").arg(extensions.join(QStringLiteral(", ")))});
}

// Text part of a multipart request, trimmed. A missing part and a file sent under that name both
// give an empty string, which callers treat as not provided.
QString texteDe(Contexte &ctx, const QString &nom)
{
    const Partie *p = ctx.partie(nom);
    return p && !p->estFichier ? QString::fromUtf8(p->contenu).trimmed() : QString();
}

Reponse deposerBat(Contexte &ctx)
{
    if (!ctx.peut(QStringLiteral("noter_bat_client")) && !ctx.peut(QStringLiteral("preparer_brief")))
        refuserInterdit();
    const QString statut = statutDe(ctx.atelier.travaux.at(ctx.id()));
    // Accepted at step 5 and also in bat_client, so a new version can be filed while the client's
    // answer is pending.
    if (etapeDe(statut) != 5 && statut != QLatin1String("bat_client"))
        refuserEtat(QStringLiteral("Le travail n’est pas à l’étape du BAT."));
    const Partie &fichier = ctx.fichierEnvoye();
    exigerExtension(fichier, {QStringLiteral("pdf"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                              QStringLiteral("webp")});
    const QJsonObject *dernier = dernierBat(ctx.atelier, ctx.id());
    // Versions count up within the job: 1 for the first proof, then the last one plus 1, so after
    // version 2 comes 3.
    const int version = dernier ? dernier->value(QStringLiteral("version")).toInt() + 1 : 1;
    const int id = ctx.atelier.bats.ajouter(QJsonObject{{QStringLiteral("travail"), ctx.id()},
                                                        {QStringLiteral("version"), version},
                                                        {QStringLiteral("decision"), QStringLiteral("en_attente")},
                                                        {QStringLiteral("note"), texteDe(ctx, QStringLiteral("note"))},
                                                        {QStringLiteral("cree_par"), ctx.moi},
                                                        {QStringLiteral("cree_le"), maintenantIso()}});
    // The row has to exist first, because its id is part of the link; url and file name are filled
    // in afterwards.
    QJsonObject &bat = ctx.atelier.bats.at(id);
    const QString lien = ranger(ctx.atelier, QStringLiteral("bats"), id, fichier);
    bat.insert(QStringLiteral("url"), lien);
    // The name is taken from the link, so it is the cleaned one under which the content is stored,
    // not the one sent.
    bat.insert(QStringLiteral("nom_fichier"), lien.section(QLatin1Char('/'), -1));
    journaliser(ctx.atelier, ctx.id(), QStringLiteral("bat"), ctx.moi, QStringLiteral("BAT v%1 déposé").arg(version));
    return Reponse::json(batJson(ctx.atelier, bat), 201);
}

Reponse ajouterPhoto(Contexte &ctx)
{
    ctx.exiger(QStringLiteral("poser"));
    const QJsonObject &t = ctx.atelier.travaux.at(ctx.id());
    // Photos are accepted from step 11 onwards, as long as the job is not closed.
    if (etapeDe(statutDe(t)) < 11 || estClos(statutDe(t)))
        refuserEtat(QStringLiteral("Le travail n’est pas à l’étape de la pose."));
    const Partie &fichier = ctx.fichierEnvoye();
    exigerExtension(fichier, {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("webp")});
    const QString moment = texteDe(ctx, QStringLiteral("moment"));
    if (moment != QLatin1String("avant") && moment != QLatin1String("apres"))
        refuserInvalide({QStringLiteral("« moment » doit être avant ou apres.")});
    QJsonObject photo{{QStringLiteral("travail"), ctx.id()}, {QStringLiteral("moment"), moment}, {QStringLiteral("cree_le"), maintenantIso()}};
    const QString point = texteDe(ctx, QStringLiteral("point_de_vente"));
    // The point is optional, but if given it must be a whole number naming a point of this job.
    // The check comes before the photo is added, so a refusal leaves no row behind.
    if (!point.isEmpty()) {
        bool ok = false;
        const int idPoint = point.toInt(&ok);
        const QJsonObject *p = ok ? ctx.atelier.pointsDeVente.trouver(idPoint) : nullptr;
        if (!p || p->value(QStringLiteral("travail")).toInt() != ctx.id())
            refuserInvalide({QStringLiteral("« point_de_vente » : ce point de vente n’est pas celui de ce travail.")});
        photo.insert(QStringLiteral("point_de_vente"), idPoint);
    }
    const int id = ctx.atelier.photos.ajouter(photo);
    QJsonObject &cree = ctx.atelier.photos.at(id);
    cree.insert(QStringLiteral("url"), ranger(ctx.atelier, QStringLiteral("photos"), id, fichier));
    return Reponse::json(photoJson(cree), 201);
}

// The direction may manage the voice message even without the creer_demande right.
void exigerVocal(Contexte &ctx)
{
    if (!ctx.peut(QStringLiteral("creer_demande")) && !ctx.direction())
        refuserInterdit();
}

Reponse envoyerVocal(Contexte &ctx)
{
    exigerVocal(ctx);
    QJsonObject &t = travailOuvert(ctx.atelier, ctx.id());
    const Partie &fichier = ctx.fichierEnvoye();
    exigerExtension(fichier, {QStringLiteral("m4a"), QStringLiteral("wav"), QStringLiteral("aac")});
    bool ok = false;
    const int duree = texteDe(ctx, QStringLiteral("duree")).toInt(&ok);
    // ok is false for empty or non-numeric text, so a missing duration is refused like one out of
    // range. Both 1 and 300 are accepted.
    if (!ok || duree < 1 || duree > 300)
        refuserInvalide({QStringLiteral("« duree » doit être un nombre entier de secondes, de 1 à 300.")});
    const QString ancien = t.value(QStringLiteral("instructions_pose_vocal")).toObject().value(QStringLiteral("url")).toString();
    // The old content must go before the new one is stored. Both links use the job's id, so a
    // second "note.m4a" gets the same link, and removing afterwards would delete the file just
    // received.
    ctx.atelier.fichiers.remove(ancien);
    const QString lien = ranger(ctx.atelier, QStringLiteral("vocaux"), ctx.id(), fichier);
    t.insert(QStringLiteral("instructions_pose_vocal"), QJsonObject{{QStringLiteral("url"), lien},
                                                                    {QStringLiteral("nom_fichier"), lien.section(QLatin1Char('/'), -1)},
                                                                    {QStringLiteral("duree"), duree}});
    journaliser(ctx.atelier, ctx.id(), QStringLiteral("vocal"), ctx.moi, QStringLiteral("Message vocal pour la pose"));
    return Reponse::json(travailJson(ctx.atelier, t, ctx.moi));
}

Reponse supprimerVocal(Contexte &ctx)
{
    exigerVocal(ctx);
    QJsonObject &t = travailOuvert(ctx.atelier, ctx.id());
    // The link is known only from the job's record, so the content is removed before the record is
    // erased.
    ctx.atelier.fichiers.remove(t.value(QStringLiteral("instructions_pose_vocal")).toObject().value(QStringLiteral("url")).toString());
    t.remove(QStringLiteral("instructions_pose_vocal"));
    return Reponse::json(travailJson(ctx.atelier, t, ctx.moi));
}

// ---- Bons de livraison ----

const QList<Champ> &schemaBon()
{
    static const QList<Champ> schema{
        {QStringLiteral("contenu"), Genre::Choix, {}, {QStringLiteral("elements"), QStringLiteral("bloc")}, false},
        {QStringLiteral("designation"), Genre::Texte},
        {QStringLiteral("quantite"), Genre::EntierPositif, {}, {}, false},
        {QStringLiteral("points_de_vente"), Genre::ListeEntiers},
        {QStringLiteral("client_nom"), Genre::Texte},
        {QStringLiteral("client_matricule_fiscal"), Genre::Texte},
        {QStringLiteral("adresse_livraison"), Genre::Texte},
        {QStringLiteral("date_du"), Genre::Date, {}, {}, false},
        {QStringLiteral("date_au"), Genre::Date},
        {QStringLiteral("livreur"), Genre::Texte},
        {QStringLiteral("immatriculation"), Genre::Texte},
        {QStringLiteral("observations"), Genre::Texte},
    };
    return schema;
}

// Checks common to creation and editing. The rules after the right and status checks look at the
// merged note rather than the body, so an edit that sends only date_au is compared with the stored
// date_du. Errors are collected and returned together, so the user can correct them in one go.
void lireBon(Contexte &ctx, const QJsonObject &t, QJsonObject &bon, bool creation)
{
    ctx.exiger(QStringLiteral("editer_bl"));
    if (!statutsBonLivraison.contains(statutDe(t)))
        refuserEtat(QStringLiteral("Les bons de livraison se font à partir de la finition."));
    appliquer(ctx, ctx.corps(), schemaBon(), bon, creation ? QStringList{QStringLiteral("date_du")} : QStringList{});
    QStringList erreurs;
    for (const QJsonValue &id : bon.value(QStringLiteral("points_de_vente")).toArray()) {
        const QJsonObject *p = ctx.atelier.pointsDeVente.trouver(id.toInt());
        if (!p || p->value(QStringLiteral("travail")).toInt() != t.value(QStringLiteral("id")).toInt())
            erreurs.append(QStringLiteral("« points_de_vente » : le point %1 n’est pas celui de ce travail.").arg(id.toInt()));
    }
    // An empty list is a mistake only for a job organised by point of sale; other jobs have no
    // point to choose.
    if (t.value(QStringLiteral("par_point_de_vente")).toBool() && bon.value(QStringLiteral("points_de_vente")).toArray().isEmpty())
        erreurs.append(QStringLiteral("Choisissez au moins un point de vente livré."));
    // A block note is described only by its designation, so it cannot be blank; a note in elements
    // mode does without one.
    if (bon.value(QStringLiteral("contenu")).toString() == QLatin1String("bloc")
        && bon.value(QStringLiteral("designation")).toString().trimmed().isEmpty())
        erreurs.append(QStringLiteral("« designation » est obligatoire pour un bon en bloc."));
    const QString du = bon.value(QStringLiteral("date_du")).toString();
    const QString au = bon.value(QStringLiteral("date_au")).toString();
    // Compared as text, which gives date order only when dates are written year first with
    // fixed-width parts: "2025-02-09" comes before "2025-02-10". The same day is accepted, and so
    // is an empty end date.
    if (!au.isEmpty() && au < du)
        erreurs.append(QStringLiteral("« date_au » ne peut pas précéder « date_du »."));
    if (!erreurs.isEmpty())
        refuserInvalide(erreurs);
}

Reponse creerBon(Contexte &ctx)
{
    const QJsonObject &t = ctx.atelier.travaux.at(ctx.id());
    // Starting values that the body may replace: without contenu or quantite, the note lists
    // elements with a quantity of 1.
    QJsonObject bon{{QStringLiteral("travail"), ctx.id()},
                    {QStringLiteral("contenu"), QStringLiteral("elements")},
                    {QStringLiteral("quantite"), 1},
                    {QStringLiteral("cree_par"), ctx.moi},
                    {QStringLiteral("cree_le"), maintenantIso()}};
    lireBon(ctx, t, bon, true);
    const int id = ctx.atelier.bonsLivraison.ajouter(bon);
    QJsonObject &cree = ctx.atelier.bonsLivraison.at(id);
    // Built from the row id, hence set after the insertion: id 7 in 2025 gives BL-2025-0007. Four
    // digits is a minimum, so 12345 is written in full. The second part is the id itself and does
    // not restart with the year.
    cree.insert(QStringLiteral("numero"), QStringLiteral("BL-%1-%2").arg(ctx.atelier.aujourdhui().year()).arg(id, 4, 10, QLatin1Char('0')));
    journaliser(ctx.atelier, ctx.id(), QStringLiteral("bon_livraison"), ctx.moi,
                QStringLiteral("Bon de livraison %1").arg(cree.value(QStringLiteral("numero")).toString()));
    return Reponse::json(bonLivraisonJson(ctx.atelier, cree), 201);
}

Reponse modifierBon(Contexte &ctx)
{
    QJsonObject &bon = ctx.atelier.bonsLivraison.at(ctx.id());
    // The job is found through the note, whose own id is the one in the path. The number given at
    // creation is not recalculated, even if the dates change.
    lireBon(ctx, ctx.atelier.travaux.at(bon.value(QStringLiteral("travail")).toInt()), bon, false);
    return Reponse::json(bonLivraisonJson(ctx.atelier, bon));
}

// ---- Plaques et fournitures consommées en finition ----

Reponse consommer(Contexte &ctx)
{
    if (!ctx.peut(QStringLiteral("imprimer")) && !ctx.peut(QStringLiteral("gerer_stock")))
        refuserInterdit();
    travailOuvert(ctx.atelier, ctx.id());
    const QJsonObject lu = lire(ctx, {{QStringLiteral("article"), Genre::Article}, {QStringLiteral("quantite"), Genre::DecimalPositif},
                                      {QStringLiteral("note"), Genre::Texte}},
                                {QStringLiteral("article"), QStringLiteral("quantite")});
    const double quantite = lu.value(QStringLiteral("quantite")).toDouble();
    // A zero quantity would write a movement that changes nothing, so it is refused here.
    if (quantite <= 0)
        refuserInvalide({QStringLiteral("« quantite » doit être supérieure à 0.")});
    // The minus sign makes it a withdrawal: 3 sent means -3 in the movement and 3 less in stock.
    mouvementStock(ctx.atelier, lu.value(QStringLiteral("article")).toInt(), -quantite, ctx.id(), ctx.moi,
                   QStringLiteral("consommation"), lu.value(QStringLiteral("note")).toString().trimmed());
    // mouvementStock does not return the new id, so it is read as the highest key of the table.
    // That holds only if new ids are higher than existing ones and nothing is added in between.
    return Reponse::json(QJsonObject{{QStringLiteral("id"), ctx.atelier.mouvements.items.lastKey()}}, 201);
}

} // namespace

// Lets other code read an element by the same rules as the routes here, always as a creation, so
// designation is required. It fills the given object without storing it: the caller sets its
// starting values and adds it to the table. travail must already have its id for the point of sale
// check.
void lireElementEnvoye(Contexte &ctx, const QJsonObject &travail, const QJsonObject &corps, QJsonObject &element)
{
    lireElement(ctx, travail, corps, element, true);
}

// Counterpart for a point of sale: nom is required and nothing is stored. The link to the job and
// the initial decision, which ajouterPoint sets itself, are left to the caller.
void lirePointEnvoye(Contexte &ctx, const QJsonObject &corps, QJsonObject &point)
{
    appliquer(ctx, corps, schemaPoint(), point, {QStringLiteral("nom")});
}

// The {id} that handlers read with ctx.id() belongs to the table named at the start of the path: a
// job under travaux/, an element under elements/. A handler bound to another kind of path would
// look its id up in the wrong table.
void routesTravauxContenu(Routeur &routeur)
{
    routeur.ajouter("POST", QStringLiteral("travaux/{id}/elements/"), ajouterElement);
    routeur.ajouter("PATCH", QStringLiteral("elements/{id}/"), modifierElement);
    routeur.ajouter("DELETE", QStringLiteral("elements/{id}/"), supprimerElement);
    routeur.ajouter("POST", QStringLiteral("elements/{id}/imprime/"), marquerImprime);
    routeur.ajouter("DELETE", QStringLiteral("elements/{id}/imprime/"), annulerImpression);
    routeur.ajouter("POST", QStringLiteral("elements/{id}/exemplaires/"), exemplaires);
    routeur.ajouter("POST", QStringLiteral("elements/{id}/matiere/"), changerMatiere);
    routeur.ajouter("POST", QStringLiteral("travaux/{id}/points-de-vente/"), ajouterPoint);
    routeur.ajouter("PATCH", QStringLiteral("points-de-vente/{id}/"), modifierPoint);
    routeur.ajouter("DELETE", QStringLiteral("points-de-vente/{id}/"), supprimerPoint);
    routeur.ajouter("POST", QStringLiteral("points-de-vente/{id}/brief/"), deciderBrief);
    routeur.ajouter("POST", QStringLiteral("travaux/{id}/bats/"), deposerBat);
    routeur.ajouter("POST", QStringLiteral("travaux/{id}/photos/"), ajouterPhoto);
    routeur.ajouter("POST", QStringLiteral("travaux/{id}/instructions-pose/vocal/"), envoyerVocal);
    routeur.ajouter("DELETE", QStringLiteral("travaux/{id}/instructions-pose/vocal/"), supprimerVocal);
    routeur.ajouter("POST", QStringLiteral("travaux/{id}/bons-livraison/"), creerBon);
    routeur.ajouter("PATCH", QStringLiteral("bons-livraison/{id}/"), modifierBon);
    routeur.ajouter("POST", QStringLiteral("travaux/{id}/consommations/"), consommer);
}

} // namespace serveur_local
