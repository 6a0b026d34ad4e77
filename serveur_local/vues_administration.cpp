/*
 * Builds the JSON that administration screens read about accounts, roles, open sessions and
 * settings. Each function takes the workshop state by const reference, or static tables, and
 * returns a fresh value, so nothing here changes stored data. Two static label tables feed both
 * the catalogue and the list of event codes, which keeps codes and labels in one place. The
 * account view joins the stored record with its role and the open sessions, while the role view
 * counts the accounts that point to it.
 */
#include "serveur_local/vues_administration.h"

#include "serveur_local/vues_outils.h"
#include "serveur_local/vues_session.h"

namespace serveur_local {

namespace {

// Les libellés des droits, dans l'ordre de tousLesDroits().
const QList<std::pair<QString, QString>> &libellesDroits()
{
    static const QList<std::pair<QString, QString>> liste{
        {QStringLiteral("voir_couts"), QStringLiteral("Voir les coûts de revient")},
        {QStringLiteral("voir_montants"), QStringLiteral("Voir les montants")},
        {QStringLiteral("imprimer"), QStringLiteral("Imprimer")},
        {QStringLiteral("creer_demande"), QStringLiteral("Créer une demande")},
        {QStringLiteral("gerer_stock"), QStringLiteral("Gérer le stock")},
        {QStringLiteral("preparer_brief"), QStringLiteral("Préparer le brief")},
        {QStringLiteral("poser"), QStringLiteral("Poser")},
        {QStringLiteral("approuver_conges"), QStringLiteral("Approuver les congés")},
        {QStringLiteral("approuver_brief"), QStringLiteral("Approuver le brief")},
        {QStringLiteral("noter_devis"), QStringLiteral("Noter le devis")},
        {QStringLiteral("noter_bat_client"), QStringLiteral("Noter le BAT du client")},
        {QStringLiteral("marquer_facture"), QStringLiteral("Marquer facturé")},
        {QStringLiteral("etat_machines"), QStringLiteral("Régler l’état des machines")},
        {QStringLiteral("gerer_vehicules"), QStringLiteral("Gérer la banque des véhicules")},
        {QStringLiteral("gerer_magasins"), QStringLiteral("Gérer la banque des magasins")},
        {QStringLiteral("envoyer_justificatif"), QStringLiteral("Envoyer le justificatif de pose")},
        {QStringLiteral("editer_bl"), QStringLiteral("Éditer les bons de livraison")},
    };
    return liste;
}

// Single source for event codes and labels: tousLesEvenements() takes its codes from here and
// catalogueJson() publishes the pairs. Adding, removing or moving an entry therefore changes both
// at once.
const QList<std::pair<QString, QString>> &libellesEvenements()
{
    static const QList<std::pair<QString, QString>> liste{
        {QStringLiteral("changement_etape"), QStringLiteral("Un travail change d’étape")},
        {QStringLiteral("bat_a_signer"), QStringLiteral("BAT à faire signer")},
        {QStringLiteral("brief_a_approuver"), QStringLiteral("Brief à approuver")},
        {QStringLiteral("brief_approuve"), QStringLiteral("Brief approuvé")},
        {QStringLiteral("lancement_a_approuver"), QStringLiteral("Lancement à approuver")},
        {QStringLiteral("pose_planifiee"), QStringLiteral("Pose planifiée")},
        {QStringLiteral("a_facturer"), QStringLiteral("Travail à facturer")},
        {QStringLiteral("stock_alerte"), QStringLiteral("Stock sous le seuil")},
        {QStringLiteral("machine_maintenance"), QStringLiteral("Machine en maintenance")},
        {QStringLiteral("conge_demande"), QStringLiteral("Demande de congé")},
    };
    return liste;
}

// Gives an array of code/libelle objects rather than one object keyed by code, because QJsonObject
// sorts its keys and the order of the table would be lost.
QJsonArray paires(const QList<std::pair<QString, QString>> &liste)
{
    QJsonArray sortie;
    for (const auto &[code, libelle] : liste)
        sortie.append(QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("libelle"), libelle}});
    return sortie;
}

} // namespace

const QStringList &tousLesEvenements()
{
    // The lambda runs once, on the first call, and later calls return the same list. Callers may
    // keep the reference for the life of the program.
    static const QStringList codes = [] {
        QStringList c;
        for (const auto &paire : libellesEvenements())
            c.append(paire.first);
        return c;
    }();
    return codes;
}

// Merges a stored account with its role and live sessions. Fields are picked one by one, so a key
// added to the stored record stays out of the answer until it is listed here.
QJsonObject utilisateurAdminJson(const Atelier &a, const QJsonObject &u)
{
    // The pointer is null when no role has this id, and each use below tests it: role then becomes
    // null and role_code an empty string.
    const QJsonObject *role = a.roles.trouver(u.value(QStringLiteral("role")).toInt());
    // is_active is compared with an explicit false, so an account whose record lacks the key
    // counts as active. A plain toBool() would turn those accounts inactive.
    QJsonObject sortie{{QStringLiteral("id"), u.value(QStringLiteral("id")).toInt()},
                       {QStringLiteral("username"), texte(u, QStringLiteral("username"))},
                       {QStringLiteral("first_name"), texte(u, QStringLiteral("first_name"))},
                       {QStringLiteral("last_name"), texte(u, QStringLiteral("last_name"))},
                       {QStringLiteral("nom"), texte(u, QStringLiteral("nom"))},
                       {QStringLiteral("initiales"), texte(u, QStringLiteral("initiales"))},
                       {QStringLiteral("telephone"), texte(u, QStringLiteral("telephone"))},
                       {QStringLiteral("role"), role ? QJsonValue(role->value(QStringLiteral("id")).toInt())
                                                     : QJsonValue(QJsonValue::Null)},
                       {QStringLiteral("role_code"), role ? texte(*role, QStringLiteral("code")) : QJsonValue(QString())},
                       {QStringLiteral("is_active"), u.value(QStringLiteral("is_active")) != QJsonValue(false)},
                       {QStringLiteral("doit_changer_mot_de_passe"),
                        u.value(QStringLiteral("doit_changer_mot_de_passe")).toBool()}};
    // La dernière activité : la plus récente de ses sessions, sinon celle du fichier.
    QString derniere = u.value(QStringLiteral("derniere_activite")).toString();
    // Times are compared as text, which matches time order only while they share one ISO layout
    // and offset. An empty stored value is below any non-empty one, so the first matching session
    // with a time replaces it.
    for (const SessionOuverte &s : a.sessions())
        if (s.utilisateur == u.value(QStringLiteral("id")).toInt() && s.derniereActivite > derniere)
            derniere = s.derniereActivite;
    // An account with no known activity gets null instead of an empty string, so the client can
    // tell "never seen" from a date.
    sortie.insert(QStringLiteral("derniere_activite"), derniere.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(derniere));
    return sortie;
}

QJsonObject roleAdminJson(const Atelier &a, const QJsonObject &role)
{
    const int id = role.value(QStringLiteral("id")).toInt();
    int utilisateurs = 0;
    // Counts by scanning all accounts, inactive ones included. With accounts on roles 2, 3 and 2,
    // role 2 gets nb_utilisateurs = 2.
    for (const QJsonObject &u : a.utilisateurs.items)
        if (u.value(QStringLiteral("role")).toInt() == id)
            ++utilisateurs;
    QJsonObject sortie{{QStringLiteral("id"), id},
                       {QStringLiteral("code"), texte(role, QStringLiteral("code"))},
                       {QStringLiteral("nom"), texte(role, QStringLiteral("nom"))},
                       {QStringLiteral("description"), texte(role, QStringLiteral("description"))},
                       {QStringLiteral("tous_les_droits"), role.value(QStringLiteral("tous_les_droits")).toBool()},
                       {QStringLiteral("droits"), role.value(QStringLiteral("droits")).toArray()},
                       {QStringLiteral("notifications"), role.value(QStringLiteral("notifications")).toArray()},
                       {QStringLiteral("nb_utilisateurs"), utilisateurs}};
    sortie.insert(QStringLiteral("taux_horaire"), ouNull(role, QStringLiteral("taux_horaire")));
    return sortie;
}

QJsonObject catalogueJson()
{
    return {{QStringLiteral("droits"), paires(libellesDroits())},
            {QStringLiteral("evenements"), paires(libellesEvenements())}};
}

QJsonArray appareilsJson(const Atelier &a)
{
    QJsonArray liste;
    // One entry per open session, not per person: somebody signed in on two devices appears twice,
    // with different session ids.
    for (const SessionOuverte &s : a.sessions()) {
        QJsonObject appareil{{QStringLiteral("id"), s.id},
                             {QStringLiteral("utilisateur"), personneJson(a, s.utilisateur)},
                             {QStringLiteral("nom"), s.appareil},
                             {QStringLiteral("plateforme"), s.plateforme},
                             {QStringLiteral("cree_le"), s.creeLe},
                             {QStringLiteral("derniere_activite"), s.derniereActivite},
                             {QStringLiteral("push"), false}};
        liste.append(appareil);
    }
    return liste;
}

QJsonObject parametresJson(const Atelier &a)
{
    // Works on a copy, so the insert below leaves the stored settings untouched. It also replaces
    // any jours_feries key already in them, which makes a.joursFeries the one source for holidays.
    QJsonObject sortie = a.parametres;
    sortie.insert(QStringLiteral("jours_feries"), QJsonArray::fromStringList(a.joursFeries));
    return sortie;
}

} // namespace serveur_local
