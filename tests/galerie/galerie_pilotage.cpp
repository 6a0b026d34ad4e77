// Le pilotage de la direction : le rapport des marges (par mois et travail par travail),
// l'export de facturation avec ses groupes cochés, et le tableau de bord.

#include "galerie.h"

#include "bureau.h"
#include "ecrans/export_facturation.h"
#include "ecrans/rapport_marges.h"
#include "ecrans/tableau_de_bord.h"
#include "widgets/communs.h"

#include "support/environnement.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

namespace galerie {

namespace {

// QJsonDocument has separate constructors for arrays and objects, hence the two branches. A value
// that is neither, such as a number or null, goes through toObject and comes out as an empty
// object.
QByteArray json(const QJsonValue &v)
{
    return v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                       : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
}

// The scripting functions set their routes through this call, and the screens later take their
// services from another call to it. Both must reach the same environment for the scripted replies
// to be found.
test::Environnement &direction()
{
    return environnementDe(test::utilisateur(
        90, {{"first_name", "Samia"},
             {"nom", "Samia Trabelsi"},
             {"est_direction", true},
             {"role", QJsonObject{{"code", "direction"}, {"nom", "Direction"}}},
             {"notifications_non_lues", 3},
             {"droits", QJsonArray{"voir_couts", "voir_montants", "marquer_facture", "etat_machines", "approuver_conges",
                                   "creer_demande"}}}));
}

// Derives the margin and its rate from the two amounts. With 7800 and 5100 the margin is 2700 and
// the rate about 34.6 %; with 3250 and 3610 they are -360 and about -11.1 %. Without positive
// revenue the rate is null, which avoids dividing by zero and differs from a rate of 0.
QJsonObject groupe(const QString &libelle, int nombre, double ca, double revient, int incomplets = 0)
{
    return {{"libelle", libelle}, {"nombre", nombre}, {"chiffre_affaires", ca}, {"prix_revient", revient},
            {"marge", ca - revient}, {"taux", ca > 0 ? QJsonValue((ca - revient) / ca * 100) : QJsonValue()},
            {"incomplets", incomplets}};
}

// Same arithmetic as groupe for a single job, except that the revenue may be null. The reference
// puts a 0 before the id, so 116 becomes T-2026-0116.
QJsonObject travailMarge(qint64 id, const QString &titre, const QString &client, const QString &type, const QString &date,
                         QJsonValue ca, double revient, bool complet = true)
{
    // A null revenue counts as 0 in the calculation, but the reply still carries the null itself.
    // Job 117 therefore has a margin of -610 and a null rate, while job 118, sold at 2400 for a
    // cost of 2760, has -360 and -15 %.
    const double c = ca.isDouble() ? ca.toDouble() : 0;
    return {{"id", id}, {"reference", QStringLiteral("T-2026-0%1").arg(id)}, {"titre", titre}, {"client", client},
            {"type_libelle", type}, {"facture_date", date}, {"chiffre_affaires", ca}, {"prix_revient", revient},
            {"marge", c - revient}, {"taux", c > 0 ? QJsonValue((c - revient) / c * 100) : QJsonValue()}, {"complet", complet}};
}

// Scripts one reply that feeds both views of the margins report, by month and job by job.
void scripterMarges()
{
    // The totals are written by hand, not computed, and each breakdown adds up to them. By month:
    // 3 + 2 + 4 = 9 jobs, 7800 + 3250 + 13600 = 24650 of revenue, 5100 + 3610 + 8410 = 17120 of
    // cost and two incomplete. By client and by type give the same sums, so change one figure and
    // the others must follow. The job list holds just three of the nine: one profitable, one
    // without revenue and marked incomplete, one at a loss.
    direction().serveur.route(
        "GET", QStringLiteral("/api/v1/rapports/marges/"),
        test::ReponseScriptee::json(json(QJsonObject{
            {"totaux", groupe("Total", 9, 24650, 17120, 2)},
            {"par_mois", QJsonArray{groupe("janvier 2026", 3, 7800, 5100), groupe("février 2026", 2, 3250, 3610, 1),
                                    groupe("mars 2026", 4, 13600, 8410, 1)}},
            {"par_client", QJsonArray{groupe("Carthage Distribution", 4, 12400, 8000, 1), groupe("Café Zitouna", 5, 12250, 9120, 1)}},
            {"par_type", QJsonArray{groupe("Grand format", 6, 15200, 10400, 1), groupe("PLV", 3, 9450, 6720, 1)}},
            {"travaux", QJsonArray{travailMarge(116, "Totem lumineux de la clinique", "Clinique Les Oliviers", "Grand format",
                                                "2026-03-12", 4100, 2890),
                                   travailMarge(117, "Kakémonos du salon", "Café Zitouna", "PLV", "2026-02-20", QJsonValue(), 610, false),
                                   travailMarge(118, "Bâche de façade", "Carthage Distribution", "Grand format", "2026-01-08",
                                                2400, 2760)}}})));
}

// Describes a delivered job ready for invoicing. devis may be null, in which case the key remains
// present with a null amount.
QJsonObject aFacturer(qint64 id, const QString &titre, const QString &client, QJsonValue devis, const QJsonObject &plus = {})
{
    // The job reference and the quote number are both built from the id: 121 gives T-2026-0121 and
    // D-2026-0121.
    QJsonObject t{{"id", id}, {"reference", QStringLiteral("T-2026-0%1").arg(id)}, {"titre", titre}, {"client", client},
                  {"statut", "a_facturer"}, {"statut_libelle", "À facturer"}, {"date", "2026-03-10T00:00:00Z"}, {"livre", true},
                  {"devis_numero", QStringLiteral("D-2026-0%1").arg(id)}, {"devis_montant_ht", devis}};
    // insert replaces an existing key, so plus can override a default as well as add a member. It
    // has to run after the base object is filled.
    for (auto it = plus.begin(); it != plus.end(); ++it)
        t.insert(it.key(), it.value());
    return t;
}

void scripterFacturation()
{
    // The jobs cover distinct cases: 121 and 123 share a client without being next to each other,
    // 122 has no quote amount, and 124 already carries the date and the person of an earlier
    // export.
    direction().serveur.route(
        "GET", QStringLiteral("/api/v1/facturation/travaux/"),
        test::ReponseScriptee::json(json(QJsonArray{
            aFacturer(121, "Vitrophanie agence Lac", "Carthage Distribution", 2600),
            aFacturer(122, "Covering utilitaire", "Café Zitouna", QJsonValue()),
            aFacturer(123, "PLV comptoir", "Carthage Distribution", 1450),
            aFacturer(124, "Enseigne drapeau", "Clinique Les Oliviers", 3900,
                      {{"exporte_facturation_le", "2026-03-15T09:00:00Z"},
                       {"exporte_facturation_par", QJsonObject{{"id", 6}, {"nom", "Nadia Ferchichi"}}}})})));
}

// Supplies the list for the client picker opened from the invoicing export.
void scripterClients()
{
    QJsonArray clients;
    // The size is read before each append, so ids run from 1 to 5 in the order of the names. The
    // contact depends on the same size: it is filled when the size is odd, that is for ids 2 and
    // 4, and empty for 1, 3 and 5. The names are UTF-8 bytes with accents, hence the explicit
    // conversion.
    for (const char *nom : {"Carthage Distribution", "Café Zitouna", "Clinique Les Oliviers", "Pâtisserie El Manar",
                            "Boulangerie du Lac"})
        clients.append(QJsonObject{{"id", clients.size() + 1}, {"nom", QString::fromUtf8(nom)},
                                   {"contact", clients.size() % 2 ? "Sonia Ben Youssef" : ""}});
    direction().serveur.route("GET", QStringLiteral("/api/v1/clients/"), test::ReponseScriptee::json(json(clients)));
}

// The dashboard scene needs two replies, the dashboard itself and the user's tasks. Both build
// their job cards with the same local function.
void scripterTableau()
{
    // Builds a late job at the printing stage; plus then changes whatever a given card needs.
    const auto carte = [](qint64 id, const QString &titre, const QJsonObject &plus) {
        // statut, statut_libelle and numero_etape describe one stage together. Card 132 replaces
        // all three at once to move to finishing, number 10.
        QJsonObject c{{"id", id}, {"reference", QStringLiteral("T-2026-0%1").arg(id)}, {"titre", titre},
                      {"client", "Carthage Distribution"}, {"priorite", 2}, {"statut", "impression"},
                      {"statut_libelle", "Impression"}, {"numero_etape", 9}, {"en_retard", true},
                      {"date_livraison", "2026-03-10T00:00:00Z"}};
        // Applied last so that the members in plus win over the defaults above.
        for (auto it = plus.begin(); it != plus.end(); ++it)
            c.insert(it.key(), it.value());
        return c;
    };
    QJsonArray etapes;
    // The position in this list sets the stage number sent to the screen, so the order is
    // significant: printing is ninth, which agrees with the numero_etape of 9 in the default card,
    // and finishing is tenth.
    const QList<std::pair<const char *, int>> comptes{{"demande", 3}, {"devis envoyé", 4}, {"devis validé", 1},
                                                      {"approbation du lancement", 1}, {"préparation du BAT", 2},
                                                      {"BAT client", 2}, {"brief d'impression", 1}, {"approbation du brief", 2},
                                                      {"impression", 3}, {"finition", 1}, {"livraison ou pose", 3},
                                                      {"facturation", 1}};
    // The index starts at 0 and the stage numbers at 1, hence i + 1.
    for (qsizetype i = 0; i < comptes.size(); ++i)
        etapes.append(QJsonObject{{"numero", int(i + 1)}, {"nom", QString::fromUtf8(comptes.at(i).first)}, {"nombre", comptes.at(i).second}});
    // Some figures must agree with one another: a_approuver is 3, the sum of one launch and two
    // briefs, and those counts, like the four quotes pending, match the stage list above. The
    // second machine omits the width and part of the queue figures, so the reply also covers
    // absent keys.
    direction().serveur.route(
        "GET", QStringLiteral("/api/v1/tableau-de-bord/"),
        test::ReponseScriptee::json(json(QJsonObject{
            {"indicateurs", QJsonObject{{"en_cours", 21}, {"en_retard", 2}, {"a_approuver", 3}, {"a_facturer", 4},
                                        {"devis_en_attente", 4}, {"lancements_a_approuver", 1}, {"briefs_a_approuver", 2}}},
            {"etapes", etapes},
            {"prioritaires", QJsonArray{carte(131, "Bâches du salon de l'habitat", {}),
                                        carte(132, "Habillage vitrine Menzah", {{"statut", "finition"}, {"statut_libelle", "Finition"}, {"numero_etape", 10}})}},
            {"alertes_stock", QJsonArray{QJsonObject{{"id", 1}, {"designation", "Bâche frontlit 510 g — 3,20 m"}, {"unite", "rouleau"},
                                                     {"stock", 1}, {"etat", "a_commander"}},
                                         QJsonObject{{"id", 2}, {"designation", "Encre UV cyan"}, {"unite", "litre"}, {"stock", 2.5},
                                                     {"etat", "sous_seuil"}}}},
            {"machines", QJsonArray{QJsonObject{{"id", 1}, {"nom", "Imprimante UV rouleau"}, {"statut", "panne"},
                                                {"note_statut", "Tête d'impression bouchée"}, {"laize_max_cm", 160},
                                                {"elements_en_file", 3}, {"m2_en_file", 42.5}, {"minutes_en_file", 95}, {"m2_mois", 318}},
                                    QJsonObject{{"id", 2}, {"nom", "Table de découpe"}, {"statut", "ok"}, {"elements_en_file", 0},
                                                {"m2_mois", 122}}}},
            {"montants", QJsonObject{{"a_facturer_ht", 7950}}},
            {"absents", QJsonArray{QJsonObject{{"id", 5}, {"personne", QJsonObject{{"id", 4}, {"nom", "Mehdi Sassi"}, {"initiales", "MS"}}},
                                               {"statut", "approuve"}, {"type_libelle", "Congé payé"},
                                               {"periode", "du 18 au 22 décembre"}, {"jours", 4}}}},
            {"conges_a_approuver", 2}})));
    // Each task carries an action with its code and label. A quote amount is given for 141 but not
    // for 142.
    direction().serveur.route(
        "GET", QStringLiteral("/api/v1/taches/"),
        test::ReponseScriptee::json(json(QJsonObject{
            {"a_faire", QJsonArray{carte(141, "Brief des kakémonos",
                                         {{"statut", "brief_a_approuver"}, {"statut_libelle", "Brief à approuver"},
                                          {"action", QJsonObject{{"code", "approuver_brief"}, {"libelle", "Approuver"}}},
                                          {"devis_montant_ht", 1800}}),
                                   carte(142, "Lancement de la vitrophanie",
                                         {{"statut", "lancement_a_approuver"}, {"statut_libelle", "Lancement à approuver"},
                                          {"action", QJsonObject{{"code", "approuver_lancement"}, {"libelle", "Approuver"}}}})}}})));
}

// Common path of the scenes in this file: place the screen, then wait until pret accepts it.
// Callers write the type argument explicitly, since the compiler cannot deduce E from a lambda
// passed as a std::function. The result is null in every case.
template<typename E>
QWidget *ecran(Plateau &p, E *vue, std::function<bool(E *)> pret)
{
    p.sansMarges();
    p.poser(vue, 1);
    // The guard becomes null if the screen is destroyed. The condition then answers false without
    // calling pret, which may therefore use its argument without testing it.
    QPointer<E> garde(vue);
    p.attendreQue([garde, pret] { return garde && pret(garde); });
    return nullptr;
}

} // namespace

// Each scene scripts its routes before constructing its screen, so that a request sent early
// already finds its reply.
QList<Scene> scenesPilotage()
{
    return {
        {QStringLiteral("marges"),
         [](Plateau &p) {
             scripterMarges();
             // liste() can be null before the data arrives, so it is tested before its visibility.
             return ecran<EcranRapportMarges>(p, new EcranRapportMarges(direction().services()), [](EcranRapportMarges *e) {
                 return e->liste() && e->liste()->isVisible();
             });
         },
         {Disposition::etroite, Disposition::bureau}, 1000},
        {QStringLiteral("marges-travaux"),
         [](Plateau &p) {
             scripterMarges();
             return ecran<EcranRapportMarges>(p, new EcranRapportMarges(direction().services()), [](EcranRapportMarges *e) {
                 // The view is changed only once the list is showing, that is after the report has
                 // loaded.
                 if (!e->liste() || !e->liste()->isVisible())
                     return false;
                 // The test avoids choosing the view again if the condition is evaluated another
                 // time. The condition answers true in the same pass as the change.
                 if (e->vue() != EcranRapportMarges::VueRapport::travaux)
                     e->choisirVue(EcranRapportMarges::VueRapport::travaux);
                 return true;
             });
         },
         {Disposition::etroite, Disposition::bureau}, 900},
        {QStringLiteral("export-facturation"),
         [](Plateau &p) {
             scripterFacturation();
             return ecran<EcranExportFacturation>(p, new EcranExportFacturation(direction().services(), true),
                                                  [](EcranExportFacturation *e) { return e->liste() && e->liste()->isVisible(); });
         },
         {Disposition::etroite, Disposition::bureau}, 1000},
        {QStringLiteral("export-facturation-periode"),
         [](Plateau &p) {
             scripterFacturation();
             // The dialogue is searched for in the whole frame and not just under the screen, so
             // the frame is captured by the condition.
             QWidget *cadre = p.cadre();
             return ecran<EcranExportFacturation>(
                 p, new EcranExportFacturation(direction().services(), true),
                 [cadre, ouvert = std::make_shared<bool>(false)](EcranExportFacturation *e) {
                     if (!e->liste() || !e->liste()->isVisible())
                         return false;
                     // The condition may run many times, but the choice must open once. The first
                     // pass with a visible list sets the flag, opens the choice and answers false;
                     // later passes look for the dialogue. The flag sits behind a shared pointer
                     // because the lambda is not mutable and copies of it must see the same value.
                     if (!*ouvert) {
                         *ouvert = true;
                         e->ouvrirChoixPeriode();
                         return false;
                     }
                     // findChild gives null until the dialogue has been created, and the dialogue
                     // may exist before it is shown, so both are checked.
                     auto *d = cadre->findChild<DialoguePlageDates *>();
                     return d && d->isVisible();
                 });
         },
         // À l'étroit, le choix des jours est une fenêtre à part.
         {Disposition::bureau}, 1000},
        {QStringLiteral("export-facturation-clients"),
         [](Plateau &p) {
             scripterFacturation();
             // Without this second route the picker would have no scripted client list to load.
             scripterClients();
             QWidget *cadre = p.cadre();
             return ecran<EcranExportFacturation>(
                 p, new EcranExportFacturation(direction().services(), true),
                 [cadre, ouvert = std::make_shared<bool>(false)](EcranExportFacturation *e) {
                     if (!e->liste() || !e->liste()->isVisible())
                         return false;
                     // Same single opening as in the period scene: open on the first ready pass,
                     // then wait for the picker on the following ones.
                     if (!*ouvert) {
                         *ouvert = true;
                         e->ouvrirChoixClients();
                         return false;
                     }
                     auto *c = cadre->findChild<ChoixClients *>();
                     // The picker's own list must be visible, meaning that the clients have
                     // arrived, before one of them can be ticked.
                     if (!c || !c->liste()->isVisible())
                         return false;
                     // A client is ticked only while the selection is empty, so a repeated
                     // evaluation leaves an existing choice alone.
                     if (c->choisis().isEmpty())
                         c->cocher(1, true);
                     return true;
                 });
         },
         {Disposition::etroite, Disposition::bureau}, 1000},
        {QStringLiteral("tableau-de-bord"),
         [](Plateau &p) {
             scripterTableau();
             // Visible content is not enough: the loader must also have finished. contenu() is
             // tested for null first, as it may not exist at the start.
             return ecran<EcranTableauDeBord>(p, new EcranTableauDeBord(direction().services()), [](EcranTableauDeBord *e) {
                 return e->contenu() && e->contenu()->isVisible() && !e->chargeur()->chargement();
             });
         },
         {Disposition::etroite, Disposition::bureau}, 1500},
    };
}

} // namespace galerie
