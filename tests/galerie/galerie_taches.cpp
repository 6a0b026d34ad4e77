// Le volet des tâches : celui d'une responsable d'atelier qui approuve les congés et règle
// les machines (demandes compactes, travaux à faire, machines), et l'onglet « en cours » vide
// d'un infographiste.

#include "galerie.h"

#include "ecrans/conges.h"
#include "ecrans/taches.h"
#include "widgets/communs.h"

#include "support/environnement.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>

namespace galerie {

namespace {

// Builds the two gallery scenes of the task panel from made-up server answers. Small helpers
// produce the JSON members (cards, actions, leave requests, machines); a scene function picks an
// environment by user, scripts its GET routes, and only then calls poser, which creates the screen
// and gives the plateau the condition that tells when it has loaded. The routes come first because
// the screen reads its data through the services of that same environment. Both scene functions
// place their screen themselves and return a null widget.
QByteArray json(const QJsonObject &objet)
{
    return QJsonDocument(objet).toJson(QJsonDocument::Compact);
}

// The delivery date is counted from today, so a card is never due on an earlier day: id modulo 9
// gives 0 to 8 days, and the time is ten hours after midnight. Card 205 is thus due in 7 days, 212
// in 5 and 209 in 2. Changing an id also moves its date.
QJsonObject carte(qint64 id, const QString &titre, const QString &client, const QString &statut, const QString &libelle,
                  int etape, const QJsonObject &plus = {})
{
    QJsonObject o{
        {QStringLiteral("id"), id},
        {QStringLiteral("reference"), QStringLiteral("T-2030-%1").arg(id)},
        {QStringLiteral("titre"), titre},
        {QStringLiteral("client"), client},
        {QStringLiteral("priorite"), 1},
        {QStringLiteral("statut"), statut},
        {QStringLiteral("statut_libelle"), libelle},
        {QStringLiteral("numero_etape"), etape},
        {QStringLiteral("date_livraison"),
         QDate::currentDate().addDays(static_cast<int>(id % 9)).startOfDay().addSecs(10 * 3600).toString(Qt::ISODate)},
    };
    return test::fusion(o, plus);
}

QJsonObject action(const QString &code, const QString &libelle)
{
    return {{QStringLiteral("code"), code}, {QStringLiteral("libelle"), libelle}};
}

// The person's id is shifted by 30: requests 1 and 2 belong to persons 31 and 32, clear of the
// users 41 and 42 of the scenes. The caller may leave out the reason, but the motif member is
// written in either case.
QJsonObject demande(qint64 id, const QString &nom, const QString &periode, double jours, const QString &motif = {})
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("personne"), QJsonObject{{QStringLiteral("id"), 30 + id}, {QStringLiteral("nom"), nom}}},
            {QStringLiteral("type"), QStringLiteral("conge_paye")},
            {QStringLiteral("type_libelle"), QStringLiteral("Congé payé")},
            {QStringLiteral("periode"), periode},
            {QStringLiteral("jours"), jours},
            {QStringLiteral("motif"), motif},
            {QStringLiteral("statut"), QStringLiteral("en_attente")}};
}

// One file value feeds both queue counters, and the waiting minutes follow from it at 25 per
// element: 4 elements give 100 minutes, 1 gives 25. The area m2 is given separately and has no
// link to that count.
QJsonObject machine(qint64 id, const QString &nom, const QString &court, const QString &statut, int file, double m2)
{
    return {{QStringLiteral("id"), id},         {QStringLiteral("nom"), nom},
            {QStringLiteral("nom_court"), court}, {QStringLiteral("statut"), statut},
            {QStringLiteral("elements_en_file"), file}, {QStringLiteral("file_attente"), file}, {QStringLiteral("m2_en_file"), m2},
            {QStringLiteral("minutes_en_file"), file * 25}, {QStringLiteral("m2_mois"), 312.5}};
}

// The loader pointer is tested first, then data and the absence of a running load: older data with
// a refresh still under way does not count as ready.
bool charge(EcranTaches *ecran)
{
    return ecran->chargeur() && ecran->chargeur()->aDesDonnees() && !ecran->chargeur()->chargement();
}

EcranTaches *poser(Plateau &plateau, test::Environnement &e)
{
    plateau.sansMarges();
    auto *ecran = new EcranTaches(e.services());
    plateau.poser(ecran, 1);
    plateau.attendreQue([ecran] { return charge(ecran); });
    return ecran;
}

QWidget *responsable(Plateau &plateau)
{
    // Users 41 and 42 keep the two scenes in separate environments, as both script the task route
    // with different answers. The two rights go with the leave requests and the machines scripted
    // below.
    test::Environnement &e = environnementDe(test::utilisateur(
        41, {{QStringLiteral("username"), QStringLiteral("samia")},
             {QStringLiteral("first_name"), QStringLiteral("Samia")},
             {QStringLiteral("nom"), QStringLiteral("Samia Trabelsi")},
             {QStringLiteral("role"), QJsonObject{{QStringLiteral("code"), QStringLiteral("direction")},
                                                  {QStringLiteral("nom"), QStringLiteral("Direction d’atelier")}}},
             {QStringLiteral("notifications_non_lues"), 3},
             {QStringLiteral("droits"), QJsonArray{QStringLiteral("approuver_conges"), QStringLiteral("etat_machines")}}}));
    const QJsonObject taches{
        {QStringLiteral("a_faire"),
         QJsonArray{carte(205, QStringLiteral("Bâche façade 4 × 3 m"), QStringLiteral("Pharmacie du Lac"),
                          QStringLiteral("brief_a_approuver"), QStringLiteral("Brief à approuver"), 6,
                          {{QStringLiteral("action"), action(QStringLiteral("approuver_brief"), QStringLiteral("Approuver le brief"))}}),
                    carte(212, QStringLiteral("Lettrage véhicules"), QStringLiteral("Transports Karim"),
                          QStringLiteral("a_facturer"), QStringLiteral("À facturer"), 12,
                          {{QStringLiteral("action"), action(QStringLiteral("facturer"), QStringLiteral("Facturer"))}})}},
        {QStringLiteral("en_cours"),
         QJsonArray{carte(209, QStringLiteral("Vitrophanie agence centre"), QStringLiteral("Banque du Sud"),
                          QStringLiteral("impression"), QStringLiteral("Impression"), 9)}},
        {QStringLiteral("fait"), QJsonArray{}},
        {QStringLiteral("conges_a_approuver"),
         QJsonArray{demande(1, QStringLiteral("Hedi Mansour"), QStringLiteral("du lundi 4 au samedi 9 mai"), 6,
                            QStringLiteral("Mariage de mon frère")),
                    demande(2, QStringLiteral("Amel Gharbi"), QStringLiteral("vendredi 8 mai"), 1)}},
    };
    e.serveur.route("GET", QStringLiteral("/api/v1/taches/"), test::ReponseScriptee::json(json(taches)));
    // The machines come from the dashboard route, not from the task one. One is in order and the
    // other under maintenance, so both states are drawn.
    e.serveur.route("GET", QStringLiteral("/api/v1/tableau-de-bord/"),
                    test::ReponseScriptee::json(json(
                        {{QStringLiteral("machines"),
                          QJsonArray{machine(1, QStringLiteral("HP Latex 570"), QStringLiteral("Latex"), QStringLiteral("ok"), 4, 38.5),
                                     machine(2, QStringLiteral("Mimaki UJF-6042"), QStringLiteral("UV"),
                                             QStringLiteral("maintenance"), 1, 2.4)}}})));
    poser(plateau, e);
    return nullptr;
}

// Un infographiste sur l'onglet « en cours », qui n'a rien : le panneau vide.
QWidget *enCoursVide(Plateau &plateau)
{
    test::Environnement &e = environnementDe(test::utilisateur(42, {{QStringLiteral("first_name"), QStringLiteral("Léa")}}));
    // The four lists are sent although empty: charge() asks for a loaded answer, not for tasks, so
    // the scene can be ready with nothing to show.
    e.serveur.route("GET", QStringLiteral("/api/v1/taches/"),
                    test::ReponseScriptee::json(json({{QStringLiteral("a_faire"), QJsonArray{}},
                                                      {QStringLiteral("en_cours"), QJsonArray{}},
                                                      {QStringLiteral("fait"), QJsonArray{}},
                                                      {QStringLiteral("conges_a_approuver"), QJsonArray{}}})));
    EcranTaches *ecran = poser(plateau, e);
    // The tab is chosen on the screen that poser returns; the other scene ignores that result and
    // keeps the tab the screen opens on.
    ecran->choisirOnglet(OngletTaches::enCours);
    return nullptr;
}

} // namespace

// The scene functions are listed without being called, so drawing up the list starts no
// environment.
QList<Scene> scenesTaches()
{
    return {
        {QStringLiteral("ecran-taches"), responsable, {Disposition::etroite, Disposition::bureau}, 1100},
        {QStringLiteral("ecran-taches-en-cours-vide"), enCoursVide, {Disposition::etroite, Disposition::bureau}, 600},
    };
}

} // namespace galerie
