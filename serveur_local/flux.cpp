/*
 * Runs the workflow of a job stored as a JSON object. A static table describes the possible
 * transitions; actionsPour filters it by status, installation choice and rights, and attaches the
 * reasons that block an action. executerTransition repeats those checks, reads the input, stores
 * it, applies the side effects and hands over to passerA. revenirA sends a job back to an earlier
 * column and ends in passerA too. There the status is written first, since the journal entry and
 * the notifications are both worked out from the new status.
 */
#include "serveur_local/flux.h"

#include "serveur_local/calculs_travaux.h"
#include "serveur_local/contexte.h"
#include "serveur_local/lecture.h"
#include "serveur_local/vues_session.h"

namespace serveur_local {

namespace {

QString s(const char16_t *texte)
{
    return QString::fromUtf16(texte);
}

// A pause is an object in the job, so a missing or null field means the job is running.
bool enPause(const QJsonObject &t)
{
    return t.value(QStringLiteral("pause")).isObject();
}

// Condition propre à une action, en plus du statut : la pose ou la simple livraison.
bool applicable(const ActionFlux &action, const QJsonObject &t)
{
    const QString statut = t.value(QStringLiteral("statut")).toString();
    // Cancelling has no starting status in the table, so it is tested by stage instead: allowed
    // from pose_en_cours (11), refused from a_facturer (12) onwards.
    if (action.code == QLatin1String("annuler"))
        return !estClos(statut) && etapeDe(statut) <= 11;
    if (action.depuis != statut)
        return false;
    // Two actions leave livraison_pose. The pose_requise flag lets exactly one of them through:
    // demarrer_pose when true, livrer when false or absent.
    const bool pose = t.value(QStringLiteral("pose_requise")).toBool();
    if (action.code == QLatin1String("demarrer_pose"))
        return pose;
    if (action.code == QLatin1String("livrer"))
        return !pose;
    return true;
}

// An empty right in the table means the action is reserved for direction.
bool autorise(const Atelier &a, const ActionFlux &action, int utilisateur)
{
    return action.droit.isEmpty() ? a.estDirection(utilisateur) : a.peut(utilisateur, action.droit);
}

// Returns the reasons an action can't run yet; an empty list means it can. Reasons accumulate
// rather than stopping at the first, so the user sees what is left to do in one go. Status and
// rights are not looked at here: callers test them with applicable and autorise beforehand.
QStringList blocages(const Atelier &a, const QJsonObject &t, const ActionFlux &action)
{
    QStringList raisons;
    const int id = t.value(QStringLiteral("id")).toInt();
    const QString &code = action.code;
    // A pause blocks the other actions but leaves cancelling possible.
    if (enPause(t) && code != QLatin1String("annuler"))
        raisons.append(s(u"Le travail est en pause : reprenez-le d’abord."));

    if (code == QLatin1String("envoyer_bat") && a.bats.ou(QStringLiteral("travail"), id).isEmpty())
        raisons.append(s(u"Déposez d’abord le fichier du BAT."));
    // The latest BAT is the one that counts, and it must still be awaiting a decision. After a
    // round of corrections, the old one no longer qualifies and a new one is needed.
    if (code == QLatin1String("valider_bat")) {
        const QJsonObject *dernier = dernierBat(a, id);
        if (!dernier || dernier->value(QStringLiteral("decision")).toString() != QLatin1String("en_attente"))
            raisons.append(s(u"Déposez d’abord la photo du BAT signé par le client."));
    }
    if (code == QLatin1String("envoyer_brief")) {
        const auto elements = a.elements.ou(QStringLiteral("travail"), id);
        if (elements.isEmpty())
            raisons.append(s(u"Ajoutez au moins un élément à imprimer."));
        // An element needs a numeric machine unless it is marked as without printing or
        // subcontracted. A null machine counts as none, and each faulty element adds its own
        // reason with its name.
        for (const QJsonObject *e : elements)
            if (!e->value(QStringLiteral("machine")).isDouble() && !e->value(QStringLiteral("sans_impression")).toBool()
                && !e->value(QStringLiteral("sous_traitee")).toBool())
                raisons.append(s(u"Choisissez une machine pour « %1 ».").arg(e->value(QStringLiteral("designation")).toString()));
    }
    if (code == QLatin1String("demarrer_impression")) {
        // Each article in short supply gives its own reason. The three values are passed to a
        // single arg call, so a percent sign in a designation is not taken for a placeholder.
        for (const BesoinArticle &b : besoinsMatiere(a, t))
            if (!b.suffisant())
                raisons.append(s(u"Stock insuffisant : %1 (besoin %2, en stock %3).")
                                   .arg(b.article->value(QStringLiteral("designation")).toString(),
                                        quantiteTexte(b.quantite, b.unite()), quantiteTexte(b.stock(), b.unite())));
    }
    if (code == QLatin1String("terminer_impression")) {
        int restants = 0;
        // An element counts as printed once imprime_le holds a string; a missing or null date
        // leaves it among the remaining ones.
        for (const QJsonObject *e : a.elements.ou(QStringLiteral("travail"), id))
            if (!e->value(QStringLiteral("imprime_le")).isString())
                ++restants;
        if (restants == 1)
            raisons.append(s(u"Il reste 1 élément à marquer imprimé."));
        else if (restants > 1)
            raisons.append(s(u"Il reste %1 éléments à marquer imprimés.").arg(restants));
    }
    // A missing poseurs field converts to an empty array, so it blocks just like an empty list.
    if (code == QLatin1String("demarrer_pose") && t.value(QStringLiteral("poseurs")).toArray().isEmpty())
        raisons.append(s(u"Aucun poseur n’est affecté à la pose."));
    if (code == QLatin1String("terminer_pose")) {
        // One pass over the photos looks for both moments, whatever their order.
        bool avant = false;
        bool apres = false;
        for (const QJsonObject *p : a.photos.ou(QStringLiteral("travail"), id)) {
            avant = avant || p->value(QStringLiteral("moment")).toString() == QLatin1String("avant");
            apres = apres || p->value(QStringLiteral("moment")).toString() == QLatin1String("apres");
        }
        // The value "pose" in photos_rapport waives the photo taken before the work. The one taken
        // afterwards is required in both cases.
        if (t.value(QStringLiteral("photos_rapport")).toString() != QLatin1String("pose") && !avant)
            raisons.append(s(u"Ajoutez au moins une photo avant la pose."));
        if (!apres)
            raisons.append(s(u"Ajoutez au moins une photo après la pose."));
    }
    if (code == QLatin1String("livrer") && a.bonsLivraison.ou(QStringLiteral("travail"), id).isEmpty())
        raisons.append(s(u"Faites d’abord le bon de livraison."));
    return raisons;
}

// Les actions qui font avancer le travail : l'annulation, toujours offerte à la direction, n'en est pas.
bool aUneActionUtile(const Atelier &a, const QJsonObject &t, int utilisateur)
{
    // Blocked actions count too. Someone who may start printing is still in charge of the stage
    // when stock is short, so they keep the right to send the job back and are still notified.
    for (const ActionOfferte &o : actionsPour(a, t, utilisateur))
        if (o.action->code != QLatin1String("annuler"))
            return true;
    return false;
}

// One column a job can go back to. The pointer refers to the static list of colonnes(), so it
// stays valid after the function that built it returns.
struct Retour {
    const Colonne *colonne;
    bool precedente;
    QStringList blocages;
};

// Les étapes antérieures offertes à l'utilisateur : la direction, ou qui tient l'étape actuelle.
QList<Retour> retoursPour(const Atelier &a, const QJsonObject &t, int utilisateur)
{
    const QString statut = t.value(QStringLiteral("statut")).toString();
    const bool clos = estClos(statut);
    // An invoiced job can't be reopened, not even by direction. Lost and cancelled ones go on to
    // the tests below.
    if (statut == QLatin1String("facture"))
        return {};
    // For a closed job, direction is required. For an open one, having a useful action at the
    // current stage is enough.
    if (clos ? !a.estDirection(utilisateur)
             : !a.estDirection(utilisateur) && !aUneActionUtile(a, t, utilisateur))
        return {};

    // Un travail perdu ou annulé peut être rouvert jusqu'à l'étape où il a quitté le flux.
    const int limite = clos ? etapeDe(t.value(QStringLiteral("statut_avant_cloture")).toString())
                            : etapeDe(statut) - 1;
    // For an open job at finition (10) the limit is 9, so columns 1 to 9 are offered. A job lost
    // from devis_envoye (2) may reopen in column 1 or 2, and column 2 is marked as the previous
    // one.
    const QString precedent = clos ? t.value(QStringLiteral("statut_avant_cloture")).toString()
                                   : t.value(QStringLiteral("statut_precedent")).toString();
    QList<Retour> retours;
    for (const Colonne &c : colonnes()) {
        // Stopping here relies on colonnes() being sorted by number. An unknown or missing status
        // has stage 0, which puts the limit below the first column and offers nothing.
        if (c.numero > limite)
            break;
        QStringList raisons;
        if (enPause(t))
            raisons.append(s(u"Le travail est en pause : reprenez-le d’abord."));
        // A job launched without a quote has no quote number, so the two quote columns are shown
        // but blocked.
        if ((c.numero == 2 || c.numero == 3) && t.value(QStringLiteral("devis_numero")).toString().isEmpty())
            raisons.append(s(u"Aucun devis n’a été fait pour ce travail."));
        // The previous status is matched by stage, not by code: a job coming from impression marks
        // column 9, whose entry status is pret_impression. After a return the previous status may
        // lie beyond the limit, and then no column is marked.
        retours.append({&c, !precedent.isEmpty() && etapeDe(precedent) == c.numero, raisons});
    }
    return retours;
}

QString evenementPour(const QString &statut)
{
    // Keys are the status the job has just reached, not the one it left. A status missing from the
    // map falls back to the general stage-change event.
    static const QHash<QString, QString> evenements{
        {QStringLiteral("lancement_a_approuver"), QStringLiteral("lancement_a_approuver")},
        {QStringLiteral("bat_client"), QStringLiteral("bat_a_signer")},
        {QStringLiteral("brief_a_approuver"), QStringLiteral("brief_a_approuver")},
        {QStringLiteral("pret_impression"), QStringLiteral("brief_approuve")},
        {QStringLiteral("livraison_pose"), QStringLiteral("pret_livraison")},
        {QStringLiteral("a_facturer"), QStringLiteral("a_facturer")},
    };
    return evenements.value(statut, QStringLiteral("changement_etape"));
}

} // namespace

// Guards edits to a job: it refuses closed ones and otherwise returns a reference to the job held
// by the workshop, so changes made through it apply directly.
QJsonObject &travailOuvert(Atelier &a, int travail)
{
    QJsonObject &t = a.travaux.at(travail);
    if (estClos(t.value(QStringLiteral("statut")).toString()))
        refuserEtat(s(u"Ce travail est clôturé : il ne peut plus être modifié."));
    return t;
}

void passerA(Atelier &a, QJsonObject &t, const QString &vers, int auteur, const QString &type, const QString &message)
{
    // Copied before the status is overwritten, because it is still needed for the two history
    // fields.
    const QString avant = t.value(QStringLiteral("statut")).toString();
    // Remembered when going from open to closed, so that retoursPour knows how far a reopened job
    // may go. Moving to an open status erases it, and a later closing records a fresh one.
    if (estClos(vers) && !estClos(avant))
        t.insert(QStringLiteral("statut_avant_cloture"), avant);
    if (!estClos(vers))
        t.remove(QStringLiteral("statut_avant_cloture"));
    t.insert(QStringLiteral("statut_precedent"), avant);
    t.insert(QStringLiteral("statut"), vers);
    // Must follow the status change. journaliser looks the job up again by number to record the
    // status reached, so t has to be the stored job and not a copy. prevenirEquipe then uses t to
    // find who can act at the new stage.
    journaliser(a, t.value(QStringLiteral("id")).toInt(), type, auteur, message);
    prevenirEquipe(a, t, auteur, message);
}

namespace {

// Effets d'une action sur le travail et ce qui s'y rattache, avant le changement de statut.
void effets(Atelier &a, QJsonObject &t, const ActionFlux &action, int auteur, const QString &commentaire)
{
    const int id = t.value(QStringLiteral("id")).toInt();
    const QString &code = action.code;
    const QString maintenant = maintenantIso();
    if (code == QLatin1String("valider_bat") || code == QLatin1String("corriger_bat")) {
        // Both decisions apply to the latest BAT; without one, nothing is recorded. Approval
        // clears the motive, while corrections store the comment, which the table makes compulsory
        // for that action.
        if (QJsonObject *bat = dernierBat(a, id)) {
            const bool valide = code == QLatin1String("valider_bat");
            bat->insert(QStringLiteral("decision"), valide ? QStringLiteral("valide") : QStringLiteral("corrections"));
            bat->insert(QStringLiteral("motif"), valide ? QString() : commentaire);
        }
    }
    if (code == QLatin1String("envoyer_brief")) {
        // Un brief renvoyé repart avec ses points à corriger remis en attente ; les approuvés le restent.
        for (QJsonObject *p : a.pointsDeVente.ou(QStringLiteral("travail"), id))
            if (p->value(QStringLiteral("brief_decision")).toString() == QLatin1String("a_corriger")) {
                p->insert(QStringLiteral("brief_decision"), QStringLiteral("en_attente"));
                // The author and date go with the old decision, otherwise a waiting point would
                // still look decided.
                p->remove(QStringLiteral("brief_decide_par"));
                p->remove(QStringLiteral("brief_decide_le"));
            }
    }
    if (code == QLatin1String("approuver_brief")) {
        // Approving the brief approves the remaining points in one go. Those approved individually
        // earlier keep their own author and date.
        for (QJsonObject *p : a.pointsDeVente.ou(QStringLiteral("travail"), id))
            if (p->value(QStringLiteral("brief_decision")).toString() != QLatin1String("approuve")) {
                p->insert(QStringLiteral("brief_decision"), QStringLiteral("approuve"));
                p->insert(QStringLiteral("brief_decide_par"), auteur);
                p->insert(QStringLiteral("brief_decide_le"), maintenant);
            }
    }
    if (code == QLatin1String("demarrer_pose"))
        t.insert(QStringLiteral("pose_debut"), maintenant);
    // The delivery date is set on both ways out, with or without installation.
    if (code == QLatin1String("terminer_pose") || code == QLatin1String("livrer"))
        t.insert(QStringLiteral("livre_le"), maintenant);
    if (code == QLatin1String("terminer_pose")) {
        // This records the proof's name, date and address in the job but produces no PDF. With the
        // reference T-12 the name is justificatif-T-12.pdf.
        const QString reference = t.value(QStringLiteral("reference")).toString();
        const QString nom = QStringLiteral("justificatif-%1.pdf").arg(reference);
        t.insert(QStringLiteral("justificatif"),
                 QJsonObject{{QStringLiteral("id"), id},
                             {QStringLiteral("genere_le"), maintenant},
                             {QStringLiteral("nom_fichier"), nom},
                             {QStringLiteral("url"), QStringLiteral("/media/justificatifs/%1/%2").arg(id).arg(nom)}});
    }
}

} // namespace

const QList<Statut> &statuts()
{
    // Several statuses can share a stage: bat_a_preparer and bat_production are both 5,
    // pret_impression and impression both 9, livraison_pose and pose_en_cours both 11. The three
    // closed statuses share 13, which has no column in colonnes().
    static const QList<Statut> liste{
        {QStringLiteral("demande"), 1, s(u"Demande")},
        {QStringLiteral("devis_envoye"), 2, s(u"Devis envoyé")},
        {QStringLiteral("devis_valide"), 3, s(u"Devis validé")},
        {QStringLiteral("lancement_a_approuver"), 4, s(u"Lancement à approuver")},
        {QStringLiteral("bat_a_preparer"), 5, s(u"BAT à préparer")},
        {QStringLiteral("bat_production"), 5, s(u"BAT en production")},
        {QStringLiteral("bat_client"), 6, s(u"BAT chez le client")},
        {QStringLiteral("brief"), 7, s(u"Brief d’impression")},
        {QStringLiteral("brief_a_approuver"), 8, s(u"Brief à approuver")},
        {QStringLiteral("pret_impression"), 9, s(u"Prêt à imprimer")},
        {QStringLiteral("impression"), 9, s(u"Impression en cours")},
        {QStringLiteral("finition"), 10, s(u"Finition")},
        {QStringLiteral("livraison_pose"), 11, s(u"Livraison ou pose")},
        {QStringLiteral("pose_en_cours"), 11, s(u"Pose en cours")},
        {QStringLiteral("a_facturer"), 12, s(u"À facturer")},
        {QStringLiteral("facture"), 13, s(u"Facturé")},
        {QStringLiteral("perdu"), 13, s(u"Perdu")},
        {QStringLiteral("annule"), 13, s(u"Annulé")},
    };
    return liste;
}

int etapeDe(const QString &statut)
{
    for (const Statut &st : statuts())
        if (st.code == statut)
            return st.etape;
    // Zero is below the first real stage, so an unknown status compares as earlier than the
    // others.
    return 0;
}

QString libelleStatut(const QString &statut)
{
    for (const Statut &st : statuts())
        if (st.code == statut)
            return st.libelle;
    // An unknown code is shown as it is rather than as an empty label.
    return statut;
}

bool estClos(const QString &statut)
{
    // These three codes must stay in step with the stage 13 entries of statuts().
    return statut == QLatin1String("facture") || statut == QLatin1String("perdu") || statut == QLatin1String("annule");
}

const QList<Colonne> &colonnes()
{
    // The last value is the status a job takes when it is sent back to the column: the first one
    // of its stage. Returning to column 5 gives bat_a_preparer, even if the job had reached
    // bat_production. Keep the numbers ascending, as retoursPour stops at the first one past its
    // limit.
    static const QList<Colonne> liste{
        {1, s(u"Demande"), s(u"commercial"), QStringLiteral("demande")},
        {2, s(u"Devis envoyé"), s(u"commercial"), QStringLiteral("devis_envoye")},
        {3, s(u"Devis validé"), s(u"commercial"), QStringLiteral("devis_valide")},
        {4, s(u"Approbation du lancement"), s(u"direction"), QStringLiteral("lancement_a_approuver")},
        {5, s(u"Préparation du BAT"), s(u"infographie"), QStringLiteral("bat_a_preparer")},
        {6, s(u"BAT client"), s(u"commercial"), QStringLiteral("bat_client")},
        {7, s(u"Brief d'impression"), s(u"infographie"), QStringLiteral("brief")},
        {8, s(u"Approbation du brief"), s(u"direction"), QStringLiteral("brief_a_approuver")},
        {9, s(u"Impression"), s(u"production"), QStringLiteral("pret_impression")},
        {10, s(u"Finition"), s(u"production"), QStringLiteral("finition")},
        {11, s(u"Livraison ou pose"), s(u"pose"), QStringLiteral("livraison_pose")},
        {12, s(u"À facturer"), s(u"facturation"), QStringLiteral("a_facturer")},
    };
    return liste;
}

const QList<ActionFlux> &tableActions()
{
    const QString primaire = QStringLiteral("primaire");
    const QString secondaire = QStringLiteral("secondaire");
    const QString danger = QStringLiteral("danger");
    // Each row gives the code, starting status, target status, label, style, whether a comment is
    // compulsory, the fields to collect and the right needed. Codes must be unique, since
    // executerTransition finds an action by its code. The ending of a field name also matters
    // there, because it sets the type expected. The table is static because offered actions keep
    // pointers to its rows.
    static const QList<ActionFlux> table{
        {QStringLiteral("envoyer_devis"), QStringLiteral("demande"), QStringLiteral("devis_envoye"), s(u"Envoyer le devis"), primaire, false,
         {QStringLiteral("devis_numero"), QStringLiteral("devis_date"), QStringLiteral("devis_montant_ht")}, QStringLiteral("creer_demande")},
        {QStringLiteral("sans_devis"), QStringLiteral("demande"), QStringLiteral("lancement_a_approuver"), s(u"Lancer sans devis"), secondaire, true, {}, QStringLiteral("creer_demande")},
        {QStringLiteral("valider_devis"), QStringLiteral("devis_envoye"), QStringLiteral("devis_valide"), s(u"Devis accepté par le client"), primaire, false, {}, QStringLiteral("noter_devis")},
        {QStringLiteral("refuser_devis"), QStringLiteral("devis_envoye"), QStringLiteral("perdu"), s(u"Devis refusé"), danger, true, {}, QStringLiteral("noter_devis")},
        {QStringLiteral("demander_lancement"), QStringLiteral("devis_valide"), QStringLiteral("lancement_a_approuver"), s(u"Demander le lancement"), primaire, false, {}, QStringLiteral("creer_demande")},
        {QStringLiteral("approuver_lancement"), QStringLiteral("lancement_a_approuver"), QStringLiteral("bat_a_preparer"), s(u"Approuver le lancement"), primaire, false, {}, {}},
        {QStringLiteral("refuser_lancement"), QStringLiteral("lancement_a_approuver"), QStringLiteral("demande"), s(u"Refuser le lancement"), danger, true, {}, {}},
        {QStringLiteral("envoyer_bat"), QStringLiteral("bat_a_preparer"), QStringLiteral("bat_production"), s(u"Envoyer le BAT à imprimer"), primaire, false, {}, QStringLiteral("preparer_brief")},
        {QStringLiteral("sans_bat"), QStringLiteral("bat_a_preparer"), QStringLiteral("brief"), s(u"Passer sans BAT"), secondaire, true, {}, QStringLiteral("preparer_brief")},
        {QStringLiteral("bat_pret"), QStringLiteral("bat_production"), QStringLiteral("bat_client"), s(u"BAT imprimé"), primaire, false, {}, QStringLiteral("imprimer")},
        {QStringLiteral("valider_bat"), QStringLiteral("bat_client"), QStringLiteral("brief"), s(u"BAT signé par le client"), primaire, false, {}, QStringLiteral("noter_bat_client")},
        {QStringLiteral("corriger_bat"), QStringLiteral("bat_client"), QStringLiteral("bat_a_preparer"), s(u"Corrections du client"), secondaire, true, {}, QStringLiteral("noter_bat_client")},
        {QStringLiteral("envoyer_brief"), QStringLiteral("brief"), QStringLiteral("brief_a_approuver"), s(u"Envoyer le brief à approuver"), primaire, false, {}, QStringLiteral("preparer_brief")},
        {QStringLiteral("approuver_brief"), QStringLiteral("brief_a_approuver"), QStringLiteral("pret_impression"), s(u"Approuver le brief"), primaire, false, {}, QStringLiteral("approuver_brief")},
        {QStringLiteral("renvoyer_brief"), QStringLiteral("brief_a_approuver"), QStringLiteral("brief"), s(u"Renvoyer en correction"), secondaire, true, {}, QStringLiteral("approuver_brief")},
        {QStringLiteral("refuser_brief"), QStringLiteral("brief_a_approuver"), QStringLiteral("demande"), s(u"Refuser le brief"), danger, true, {}, QStringLiteral("approuver_brief")},
        {QStringLiteral("demarrer_impression"), QStringLiteral("pret_impression"), QStringLiteral("impression"), s(u"Démarrer l’impression"), primaire, false, {}, QStringLiteral("imprimer")},
        {QStringLiteral("terminer_impression"), QStringLiteral("impression"), QStringLiteral("finition"), s(u"Terminer l’impression"), primaire, false, {}, QStringLiteral("imprimer")},
        {QStringLiteral("terminer_finition"), QStringLiteral("finition"), QStringLiteral("livraison_pose"), s(u"Finition terminée"), primaire, false, {}, QStringLiteral("imprimer")},
        {QStringLiteral("demarrer_pose"), QStringLiteral("livraison_pose"), QStringLiteral("pose_en_cours"), s(u"Démarrer la pose"), primaire, false, {}, QStringLiteral("poser")},
        {QStringLiteral("livrer"), QStringLiteral("livraison_pose"), QStringLiteral("a_facturer"), s(u"Marquer livré"), primaire, false, {}, QStringLiteral("editer_bl")},
        {QStringLiteral("terminer_pose"), QStringLiteral("pose_en_cours"), QStringLiteral("a_facturer"), s(u"Terminer la pose"), primaire, false,
         {QStringLiteral("compte_rendu_pose")}, QStringLiteral("poser")},
        {QStringLiteral("facturer"), QStringLiteral("a_facturer"), QStringLiteral("facture"), s(u"Facturer"), primaire, false,
         {QStringLiteral("facture_numero"), QStringLiteral("facture_date"), QStringLiteral("facture_montant_ht")}, QStringLiteral("marquer_facture")},
        {QStringLiteral("annuler"), {}, QStringLiteral("annule"), s(u"Annuler le travail"), danger, true, {}, {}},
    };
    return table;
}

QList<ActionOfferte> actionsPour(const Atelier &a, const QJsonObject &travail, int utilisateur)
{
    QList<ActionOfferte> offertes;
    // Status and right decide whether an action appears at all. Blocked ones stay in the list with
    // their reasons, and callers must look at those before running them.
    for (const ActionFlux &action : tableActions())
        if (applicable(action, travail) && autorise(a, action, utilisateur))
            offertes.append({&action, blocages(a, travail, action)});
    return offertes;
}

QJsonArray actionsJson(const Atelier &a, const QJsonObject &travail, int utilisateur)
{
    QJsonArray liste;
    for (const ActionOfferte &o : actionsPour(a, travail, utilisateur))
        liste.append(QJsonObject{
            {QStringLiteral("code"), o.action->code},
            {QStringLiteral("libelle"), o.action->libelle},
            {QStringLiteral("style"), o.action->style},
            {QStringLiteral("commentaire_requis"), o.action->commentaire},
            {QStringLiteral("champs"), QJsonArray::fromStringList(o.action->champs)},
            {QStringLiteral("blocages"), QJsonArray::fromStringList(o.blocages)},
        });
    return liste;
}

QJsonArray retoursJson(const Atelier &a, const QJsonObject &travail, int utilisateur)
{
    QJsonArray liste;
    // The status sent out is the column's entry status, the same value revenirA expects to receive
    // back.
    for (const Retour &r : retoursPour(a, travail, utilisateur))
        liste.append(QJsonObject{
            {QStringLiteral("statut"), r.colonne->entree},
            {QStringLiteral("libelle"), r.colonne->nom},
            {QStringLiteral("etape"), r.colonne->numero},
            {QStringLiteral("precedente"), r.precedente},
            {QStringLiteral("blocages"), QJsonArray::fromStringList(r.blocages)},
        });
    return liste;
}

// Checks run from the most general to the most detailed: stage, right, blocking reasons, then
// input. Nothing is written to the job until they have passed, so a refusal leaves it unchanged.
void executerTransition(Contexte &ctx, QJsonObject &travail, const QString &code)
{
    const QString statut = travail.value(QStringLiteral("statut")).toString();
    const ActionFlux *action = nullptr;
    for (const ActionFlux &candidate : tableActions())
        if (candidate.code == code && applicable(candidate, travail))
            action = &candidate;
    // An unknown code and a known one used at the wrong stage get the same refusal, which names
    // the current stage.
    if (!action)
        refuserEtat(s(u"Action « %1 » impossible : le travail est à l’étape « %2 ».").arg(code, libelleStatut(statut)));
    if (!autorise(ctx.atelier, *action, ctx.moi))
        refuserInterdit();
    const QStringList raisons = blocages(ctx.atelier, travail, *action);
    // The first reason serves as the message, and the full list goes with it.
    if (!raisons.isEmpty())
        refuserEtat(raisons.first(), raisons);

    // Les champs que l'action recueille, d'après la fin de leur clé.
    QList<Champ> schema{{QStringLiteral("commentaire"), Genre::Texte}};
    // For example devis_date is read as a date, devis_montant_ht as a positive decimal tied to the
    // right voir_montants, and compte_rendu_pose as text.
    for (const QString &cle : action->champs) {
        if (cle.endsWith(QLatin1String("_date")))
            schema.append({cle, Genre::Date});
        else if (cle.endsWith(QLatin1String("_montant_ht")))
            schema.append({cle, Genre::DecimalPositif, QStringLiteral("voir_montants")});
        else
            schema.append({cle, Genre::Texte});
    }
    QStringList requis;
    for (const QString &cle : {QStringLiteral("devis_numero"), QStringLiteral("devis_date"),
                               QStringLiteral("facture_numero"), QStringLiteral("facture_date")})
        if (action->champs.contains(cle) && travail.value(cle).toString().isEmpty())
            requis.append(cle);
    QJsonObject lu = lire(ctx, schema, requis);
    // Taken out of the object, not just read, so the loop below does not store the comment as a
    // field of the job.
    const QString commentaire = lu.take(QStringLiteral("commentaire")).toString().trimmed();
    if (action->commentaire && commentaire.isEmpty())
        refuserInvalide({s(u"Un commentaire est obligatoire pour cette action.")});

    for (auto it = lu.constBegin(); it != lu.constEnd(); ++it) {
        const QString valeur = it.value().isString() ? it.value().toString().trimmed() : QString();
        // A blank text leaves the stored value in place instead of erasing it. Other texts are
        // stored trimmed, and values that are not strings go in as received.
        if (it.value().isString() && valeur.isEmpty())
            continue;
        travail.insert(it.key(), it.value().isString() ? QJsonValue(valeur) : it.value());
    }
    // The collected fields and the side effects are in place before passerA records the change and
    // notifies people.
    effets(ctx.atelier, travail, *action, ctx.moi, commentaire);
    passerA(ctx.atelier, travail, action->vers, ctx.moi, QStringLiteral("transition"), commentaire);
}

void revenirA(Contexte &ctx, QJsonObject &travail)
{
    const QList<Retour> retours = retoursPour(ctx.atelier, travail, ctx.moi);
    // An empty list covers several cases: no right over the stage, an invoiced job, or an open job
    // already in the first column.
    if (retours.isEmpty())
        refuserInterdit(s(u"Vous ne pouvez pas renvoyer ce travail à une étape antérieure."));
    const QJsonObject lu = lire(ctx, {{QStringLiteral("statut"), Genre::Texte}, {QStringLiteral("commentaire"), Genre::Texte}},
                                {QStringLiteral("statut"), QStringLiteral("commentaire")});
    const QString cible = lu.value(QStringLiteral("statut")).toString();
    for (const Retour &r : retours) {
        // The target must be the entry status of an offered column. Asking for impression matches
        // nothing and ends in the refusal below the loop, whereas pret_impression is accepted if
        // stage 9 is within reach.
        if (r.colonne->entree != cible)
            continue;
        if (!r.blocages.isEmpty())
            refuserEtat(r.blocages.first(), r.blocages);
        // A return does not run effets, so what earlier actions recorded, such as a delivery date
        // or BAT decisions, stays in the job.
        passerA(ctx.atelier, travail, cible, ctx.moi, QStringLiteral("retour"),
                      lu.value(QStringLiteral("commentaire")).toString().trimmed());
        return;
    }
    refuserEtat(s(u"Ce travail ne peut pas revenir à l’étape « %1 ».").arg(libelleStatut(cible)));
}

void journaliser(Atelier &a, int travail, const QString &type, int auteur, const QString &message)
{
    // The status is read from the stored job at the time of the call. If the job isn't found, the
    // entry is still added, with an empty status.
    const QJsonObject *t = a.travaux.trouver(travail);
    a.evenements.ajouter(QJsonObject{
        {QStringLiteral("travail"), travail},
        {QStringLiteral("type"), type},
        {QStringLiteral("date"), maintenantIso()},
        {QStringLiteral("auteur"), auteur},
        {QStringLiteral("statut_apres"), t ? t->value(QStringLiteral("statut")).toString() : QString()},
        {QStringLiteral("message"), message},
    });
}

void prevenirEquipe(Atelier &a, const QJsonObject &travail, int auteur, const QString &message)
{
    const QString statut = travail.value(QStringLiteral("statut")).toString();
    const QString titre = QStringLiteral("%1 · %2").arg(travail.value(QStringLiteral("reference")).toString(), libelleStatut(statut));
    QString texte = QStringLiteral("%1 — %2").arg(travail.value(QStringLiteral("titre")).toString(), nomDe(a, auteur));
    // The comment is added in quotes when there is one, after the job title and the author's name.
    if (!message.isEmpty())
        texte += s(u" : « %1 »").arg(message);
    for (const QJsonObject &u : a.utilisateurs.items) {
        const int id = u.value(QStringLiteral("id")).toInt();
        // Skips the author, inactive accounts and people with nothing to do at the new stage. Only
        // an explicit false makes an account inactive; a missing field counts as active. No useful
        // action starts from a closed status, so closing a job notifies nobody.
        if (id == auteur || u.value(QStringLiteral("is_active")) == QJsonValue(false)
            || !aUneActionUtile(a, travail, id))
            continue;
        a.notifications.ajouter(QJsonObject{
            {QStringLiteral("destinataire"), id},
            {QStringLiteral("evenement"), evenementPour(statut)},
            {QStringLiteral("titre"), titre},
            {QStringLiteral("texte"), texte},
            {QStringLiteral("travail"), travail.value(QStringLiteral("id")).toInt()},
            {QStringLiteral("travail_reference"), travail.value(QStringLiteral("reference")).toString()},
            {QStringLiteral("cible"), QJsonObject{{QStringLiteral("type"), QStringLiteral("travail")},
                                                  {QStringLiteral("id"), travail.value(QStringLiteral("id")).toInt()}}},
            {QStringLiteral("cree_le"), maintenantIso()},
            {QStringLiteral("lue"), false},
        });
    }
}

// Notifies by right rather than by stage, for events the caller describes with its own title, text
// and target.
void prevenirDroits(Atelier &a, const QStringList &droits, int auteur, const QString &evenement,
                    const QString &titre, const QString &texte, const QJsonObject &cible)
{
    for (const QJsonObject &u : a.utilisateurs.items) {
        const int id = u.value(QStringLiteral("id")).toInt();
        // Direction is concerned from the start, and one of the listed rights is enough for the
        // others. An empty list therefore reaches direction alone. Because this is a single flag,
        // someone holding several of the rights still gets one notification.
        bool concerne = a.estDirection(id);
        for (const QString &droit : droits)
            concerne = concerne || a.peut(id, droit);
        if (id == auteur || !concerne || u.value(QStringLiteral("is_active")) == QJsonValue(false))
            continue;
        a.notifications.ajouter(QJsonObject{
            {QStringLiteral("destinataire"), id},
            {QStringLiteral("evenement"), evenement},
            {QStringLiteral("titre"), titre},
            {QStringLiteral("texte"), texte},
            {QStringLiteral("cible"), cible},
            {QStringLiteral("cree_le"), maintenantIso()},
            {QStringLiteral("lue"), false},
        });
    }
}

} // namespace serveur_local
