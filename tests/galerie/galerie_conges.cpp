// L'écran des congés : ses propres congés (la carte du solde et les cartes des congés),
// l'onglet « à approuver » d'un approbateur et le formulaire de demande ouvert depuis l'écran,
// ses dates choisies au calendrier et leur décompte affiché ; les absences, le planning du mois,
// les soldes de l'équipe et la fiche d'une personne.

#include "galerie.h"

#include "bureau.h"
#include "ecrans/conges.h"
#include "widgets/champs.h"
#include "widgets/communs.h"

#include "support/environnement.h"

#include <QCalendarWidget>
#include <QDate>
#include <QDialog>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <memory>

namespace galerie {

namespace {

// QJsonDocument has separate constructors for arrays and objects, hence the choice. An empty array
// gives "[]". A value that is neither, a number for instance, goes through toObject and comes out
// as "{}".
QByteArray json(const QJsonValue &valeur)
{
    return valeur.isArray() ? QJsonDocument(valeur.toArray()).toJson(QJsonDocument::Compact)
                            : QJsonDocument(valeur.toObject()).toJson(QJsonDocument::Compact);
}

QJsonObject personne(qint64 id, const QString &nom)
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("nom"), nom}};
}

// The ids link these people to the rest of the scenes: 7 is the id passed to scripter for a
// person's own leave and used in the route of a single balance, and 2 is also the id of the
// approver. Changing one here means changing those places too.
const QJsonObject lea = personne(7, QStringLiteral("Léa Ben Salah"));
const QJsonObject direction = personne(2, QStringLiteral("Mourad Haddad"));
const QJsonObject karim = personne(21, QStringLiteral("Karim Trabelsi"));
const QJsonObject hedi = personne(22, QStringLiteral("Hedi Mansour"));
const QJsonObject amel = personne(9, QStringLiteral("Amel Gharbi"));

// Un congé tel que le serveur l'envoie ; `plus` remplace ou ajoute des membres.
QJsonObject conge(qint64 id, const QJsonObject &qui, const QString &statut, const QString &periode, double jours,
                  const QJsonObject &plus = {})
{
    // A status missing from this table gets an empty label, because value returns a default string
    // for an unknown key. A new status therefore needs its entry here.
    static const QHash<QString, QString> libelles{{QStringLiteral("en_attente"), QStringLiteral("En attente")},
                                                  {QStringLiteral("approuve"), QStringLiteral("Approuvé")},
                                                  {QStringLiteral("refuse"), QStringLiteral("Refusé")},
                                                  {QStringLiteral("annule"), QStringLiteral("Annulé")}};
    QJsonObject c{{QStringLiteral("id"), id},
                  {QStringLiteral("personne"), qui},
                  {QStringLiteral("type"), QStringLiteral("conge_paye")},
                  {QStringLiteral("type_libelle"), QStringLiteral("Congé payé")},
                  {QStringLiteral("periode"), periode},
                  {QStringLiteral("jours"), jours},
                  {QStringLiteral("statut"), statut},
                  {QStringLiteral("statut_libelle"), libelles.value(statut)}};
    // insert overwrites an existing key, so the extra members win over the defaults above. Labels
    // do not follow: a caller that changes type has to pass type_libelle as well, as leave 43
    // does, or the default label would remain.
    for (auto it = plus.begin(); it != plus.end(); ++it)
        c.insert(it.key(), it.value());
    return c;
}

// Les congés de l'année de Léa : une demande en attente déjà modifiée, un congé approuvé
// par la direction, un refusé et un annulé.
QJsonArray congesDeLea()
{
    // The year is used for the modification timestamp alone. The periods are finished sentences,
    // sent as they are and not computed from any date.
    const int annee = QDate::currentDate().year();
    // The permissions differ from card to card: 42 may be modified and cancelled, 41 only
    // cancelled, and 43 and 44 carry neither flag. Leave 44 lasts half a day, hence the 0.5.
    return {
        conge(42, lea, QStringLiteral("en_attente"), QStringLiteral("du lundi 6 au mercredi 8 juillet"), 3,
              {{QStringLiteral("motif"), QStringLiteral("Voyage en famille")},
               {QStringLiteral("peut_modifier"), true},
               {QStringLiteral("peut_annuler"), true},
               {QStringLiteral("modifications"),
                QJsonArray{QJsonObject{{QStringLiteral("le"), QStringLiteral("%1-04-02T09:15:00Z").arg(annee)},
                                       {QStringLiteral("par"), QStringLiteral("Léa Ben Salah")},
                                       {QStringLiteral("avant"), QStringLiteral("du 29 juin au 1er juillet")}}}}}),
        conge(41, lea, QStringLiteral("approuve"), QStringLiteral("du lundi 16 au vendredi 20 février"), 5,
              {{QStringLiteral("decide_par"), direction},
               {QStringLiteral("reponse"), QStringLiteral("Bonnes vacances !")},
               {QStringLiteral("peut_annuler"), true}}),
        conge(43, lea, QStringLiteral("refuse"), QStringLiteral("vendredi 13 mars"), 1,
              {{QStringLiteral("type"), QStringLiteral("exceptionnel")},
               {QStringLiteral("type_libelle"), QStringLiteral("Exceptionnel")},
               {QStringLiteral("decide_par"), direction},
               {QStringLiteral("reponse"), QStringLiteral("Livraison Carrefour ce jour-là, voyons une autre date.")}}),
        conge(44, lea, QStringLiteral("annule"), QStringLiteral("samedi 4 avril matin"), 0.5,
              {{QStringLiteral("annule_par"), lea},
               {QStringLiteral("motif_annulation"), QStringLiteral("Rendez-vous déplacé")}}),
    };
}

// Le serveur des congés de `moi` : son solde de l'année, les absences, et pour un
// approbateur les demandes à décider et les soldes de l'équipe.
void scripter(test::Environnement &e, qint64 moi, const QJsonArray &conges, const QJsonArray &aApprouver)
{
    // The callers run this before poserEcran, so that the answers are ready when the screen starts
    // asking for them. A scene that needs richer data registers its route again afterwards.
    const int annee = QDate::currentDate().year();
    test::ServeurTest &serveur = e.serveur;
    // The figures agree with one another: 24 days of entitlement plus 1.5 of corrections minus 5
    // approved gives 20.5 remaining. The 3 pending days are not deducted. The path contains moi,
    // which must be the id of the signed-in user for the request to match.
    serveur.route("GET", QStringLiteral("/api/v1/conges/soldes/%1/").arg(moi),
                  test::ReponseScriptee::json(json(QJsonObject{{QStringLiteral("annee"), annee},
                                                               {QStringLiteral("droit"), 24},
                                                               {QStringLiteral("corrections"), 1.5},
                                                               {QStringLiteral("approuves"), 5},
                                                               {QStringLiteral("en_attente"), 3},
                                                               {QStringLiteral("restant"), 20.5},
                                                               {QStringLiteral("conges"), conges}})));
    // Leaves 31 and 51 are the same as in demandesAApprouver, with the same person, period and
    // length, so the two lists do not contradict each other. They have no start or end date;
    // absencesEquipe supplies leaves that do.
    serveur.route("GET", QStringLiteral("/api/v1/conges/absences/"),
                  test::ReponseScriptee::json(json(QJsonArray{
                      conge(51, karim, QStringLiteral("approuve"), QStringLiteral("du mardi 5 au mercredi 6 mai"), 2),
                      conge(52, amel, QStringLiteral("approuve"), QStringLiteral("vendredi 8 mai"), 1),
                      conge(31, hedi, QStringLiteral("en_attente"), QStringLiteral("du lundi 4 au samedi 9 mai"), 6)})));
    // For a user who approves nothing the callers pass an empty array, so the route still answers
    // with "[]".
    serveur.route("GET", QStringLiteral("/api/v1/conges/a-approuver/"), test::ReponseScriptee::json(json(aApprouver)));
    // An empty list is enough for scenes that do not show the team's balances; ecranSoldes
    // registers the real one.
    serveur.route("GET", QStringLiteral("/api/v1/conges/soldes/"), test::ReponseScriptee::json("[]"));
    serveur.route("GET", QStringLiteral("/api/v1/equipe/"),
                  test::ReponseScriptee::json(json(QJsonArray{lea, karim, hedi, amel})));
    // The answer is fixed whatever dates are sent. It fits the one scene that displays it,
    // formulaireDemande, which picks a Monday and the Friday after it, thus five days.
    serveur.route("GET", QStringLiteral("/api/v1/conges/decompte/"),
                  test::ReponseScriptee::json(R"({"texte": "5 jours", "erreur": ""})"));
}

// L'approbateur : la direction, avec le droit d'approuver les congés.
test::Environnement &environnementApprobateur()
{
    // The id 2 is that of the direction constant, so the approver is the same person who decided
    // the leaves of congesDeLea. The scenes that use this environment pass 2 to scripter for the
    // same reason.
    return environnementDe(test::utilisateur(
        2, {{QStringLiteral("username"), QStringLiteral("mourad")},
            {QStringLiteral("first_name"), QStringLiteral("Mourad")},
            {QStringLiteral("nom"), QStringLiteral("Mourad Haddad")},
            {QStringLiteral("role"), QJsonObject{{QStringLiteral("code"), QStringLiteral("direction")},
                                                 {QStringLiteral("nom"), QStringLiteral("Direction")}}},
            {QStringLiteral("est_direction"), true},
            {QStringLiteral("droits"), QJsonArray{QStringLiteral("approuver_conges")}}}));
}

// Deux demandes à décider : l'une avec des collègues absents et des travaux touchés,
// l'autre qui laisserait un solde négatif sur une année sans droit réglé pour la suivante.
QJsonArray demandesAApprouver()
{
    // The year is needed as a key: solde_apres maps each year to the balance left after the leave,
    // and JSON keys are strings, hence QString::number.
    const int annee = QDate::currentDate().year();
    // Request 31 leaves a balance of 8 and lists an approved and a pending colleague. Request 32
    // crosses the new year and so has two entries: -1.5 for the current year and null for the
    // next. The null is an entry that is present without a value, which differs from a missing
    // key.
    return {
        conge(31, hedi, QStringLiteral("en_attente"), QStringLiteral("du lundi 4 au samedi 9 mai"), 6,
              {{QStringLiteral("motif"), QStringLiteral("Mariage de mon frère")},
               {QStringLiteral("solde_apres"), QJsonObject{{QString::number(annee), 8}}},
               {QStringLiteral("collegues_absents"),
                QJsonArray{conge(51, karim, QStringLiteral("approuve"), QStringLiteral("du mardi 5 au mercredi 6 mai"), 2),
                           conge(53, amel, QStringLiteral("en_attente"), QStringLiteral("vendredi 8 mai"), 1)}},
               {QStringLiteral("travaux_concernes"),
                QJsonArray{QJsonObject{{QStringLiteral("id"), 5201},
                                       {QStringLiteral("reference"), QStringLiteral("T-2026-05201")},
                                       {QStringLiteral("titre"), QStringLiteral("Enseigne drapeau et vitrophanie")},
                                       {QStringLiteral("quoi"), QStringLiteral("pose")},
                                       {QStringLiteral("quand"), QStringLiteral("mardi 5 mai")},
                                       {QStringLiteral("role"), QStringLiteral("poseur")}},
                           QJsonObject{{QStringLiteral("id"), 5188},
                                       {QStringLiteral("reference"), QStringLiteral("T-2026-05188")},
                                       {QStringLiteral("titre"), QStringLiteral("Kakémonos salon de l’habitat")},
                                       {QStringLiteral("quoi"), QStringLiteral("livraison")},
                                       {QStringLiteral("quand"), QStringLiteral("jeudi 7 mai")},
                                       {QStringLiteral("role"), QStringLiteral("livreur")}}}}}),
        conge(32, amel, QStringLiteral("en_attente"), QStringLiteral("du lundi 28 décembre au samedi 2 janvier"), 5,
              {{QStringLiteral("solde_apres"),
                QJsonObject{{QString::number(annee), -1.5}, {QString::number(annee + 1), QJsonValue::Null}}}}),
    };
}

// The order of the tests matters, since the loader may still be null when polling starts and the
// first test guards the other two. Having data is not enough either: a loader keeps its data
// during a reload, so the scene also waits until no load is running.
bool charge(EcranConges *ecran)
{
    return ecran->chargeur() && ecran->chargeur()->aDesDonnees() && !ecran->chargeur()->chargement();
}

// L'écran intégré à l'accueil, comme l'onglet des congés le montre.
EcranConges *poserEcran(Plateau &plateau, test::Environnement &e, std::optional<OngletConges> onglet)
{
    plateau.sansMarges();
    // An onglet of std::nullopt names no tab and leaves the choice to the screen; a value asks for
    // that tab directly, which spares the scene a click.
    auto *ecran = new EcranConges(e.services(), true, onglet);
    plateau.poser(ecran, 1);
    return ecran;
}

QWidget *mesConges(Plateau &plateau)
{
    // The environment, the routes and then the screen: each step relies on the previous one. The 7
    // given to scripter has to be the id of the user signed in by environnement.
    test::Environnement &e = environnement();
    scripter(e, 7, congesDeLea(), {});
    EcranConges *ecran = poserEcran(plateau, e, std::nullopt);
    // Data may have arrived before the cards are built, so the wait asks for at least one card as
    // well as a finished load.
    plateau.attendreQue([ecran] { return charge(ecran) && ecran->findChild<CarteConge *>() != nullptr; });
    return nullptr;
}

QWidget *aApprouver(Plateau &plateau)
{
    // The approver's own list of leaves is passed empty; what this scene needs are the two
    // requests, and it opens directly on their tab.
    test::Environnement &e = environnementApprobateur();
    scripter(e, 2, {}, demandesAApprouver());
    EcranConges *ecran = poserEcran(plateau, e, OngletConges::aApprouver);
    // The type of card searched for belongs to the requests to decide, so the condition cannot be
    // met by a card from another tab.
    plateau.attendreQue([ecran] { return charge(ecran) && ecran->findChild<CarteCongeAApprouver *>() != nullptr; });
    return nullptr;
}

// Le calendrier ouvert d'un champ de date, s'il est montré.
QDialog *calendrierOuvert(QWidget *fenetre)
{
    // The search covers dialogs that are hidden but not yet deleted, and both date fields use the
    // same object name. The visibility test is what picks the calendar in use; without it, the one
    // already closed for the first day could be returned for the last.
    for (QDialog *dialogue : fenetre->findChildren<QDialog *>(QStringLiteral("selecteurDate")))
        if (dialogue->isVisible())
            return dialogue;
    return nullptr;
}

// Le formulaire de demande ouvert par « Demander un congé » : les deux jours choisis au
// calendrier, le décompte du serveur et un motif tapé.
QWidget *formulaireDemande(Plateau &plateau)
{
    test::Environnement &e = environnement();
    scripter(e, 7, congesDeLea(), {});
    EcranConges *ecran = poserEcran(plateau, e, std::nullopt);
    QWidget *fenetre = plateau.cadre();
    // Le lundi dans trois semaines, jusqu'au vendredi.
    const QDate aujourdhui = QDate::currentDate();
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, so the shift is 22 minus that number. From
    // a Wednesday it is 19 days, from a Monday 21, from a Sunday 15, and each lands on a Monday.
    // The date is thus at least 15 days ahead on whatever day the gallery runs.
    const QDate premier = aujourdhui.addDays(21 - aujourdhui.dayOfWeek() + 1);
    const QDate dernier = premier.addDays(4);
    // The step lives behind a shared pointer because the condition below is evaluated many times
    // and its captures are constant: the pointer stays the same while the number it points to
    // moves on.
    auto etape = std::make_shared<int>(0);
    // The condition doubles as a small state machine. Each evaluation does at most one step and
    // returns false, so the interface can react before the next: 0 clicks the button, 1 opens the
    // first calendar, 2 picks the Monday, 3 opens the second, 4 picks the Friday, 5 types the
    // reason and ends the wait.
    plateau.attendreQue([ecran, fenetre, premier, dernier, etape] {
        if (!charge(ecran))
            return false;
        // The form is looked up again at each evaluation, and from the window, not the screen: it
        // does not exist before the click, and it need not be a descendant of the screen.
        auto *formulaire = fenetre->findChild<FormulaireConge *>();
        switch (*etape) {
        case 0:
            // If the button is not there yet the step stays at 0 and the search is repeated next
            // time. Advancing only after the click ensures the form is requested once.
            if (auto *bouton = ecran->findChild<QPushButton *>(QStringLiteral("demanderConge"))) {
                bouton->click();
                ++*etape;
            }
            return false;
        case 1:
        case 3:
            // Steps 1 and 3 differ only by the field they open. The form has to be visible first,
            // because it may exist before it is shown.
            if (formulaire && formulaire->isVisible()) {
                (*etape == 1 ? formulaire->champPremierJour() : formulaire->champDernierJour())->ouvrir();
                ++*etape;
            }
            return false;
        case 2:
        case 4:
            // Step 2 sets the Monday and step 4 the Friday. accept closes the dialog as a
            // confirmation would and hides it, so the search in step 4 finds the second calendar
            // and not the first.
            if (QDialog *calendrier = calendrierOuvert(fenetre)) {
                calendrier->findChild<QCalendarWidget *>()->setSelectedDate(*etape == 2 ? premier : dernier);
                calendrier->accept();
                ++*etape;
            }
            return false;
        case 5:
            // The count line becoming visible shows that both dates were taken into account, and
            // the absence of an open calendar guarantees that nothing covers the form in the
            // picture. The reason is typed last, just before the wait ends.
            if (formulaire->ligneDecompte()->isVisible() && !calendrierOuvert(fenetre)) {
                formulaire->champMotif()->setPlainText(QStringLiteral("Séjour en famille"));
                ++*etape;
                return true;
            }
            return false;
        default:
            // Step 6 is the finished state: should the condition be evaluated once more, it stays
            // true and does not type the reason again.
            return true;
        }
    });
    return nullptr;
}


// ---------------------------------------------------------------------------
// Absences, planning et soldes

QJsonObject avecInitiales(QJsonObject qui, const QString &initiales)
{
    // qui is taken by value, so the initials are added to a copy and the shared constants, such as
    // karim, keep their two members.
    qui.insert(QStringLiteral("initiales"), initiales);
    return qui;
}

// This gives the year-month-day form, for example 2026-03-12, in which the debut, fin and date
// members are written.
QString jourIso(const QDate &jour)
{
    return jour.toString(Qt::ISODate);
}

// Les absences de l'équipe : deux personnes absentes aujourd'hui, puis les jours à venir,
// dont une demande encore en attente.
QJsonArray absencesEquipe()
{
    // The dates are counted from today so that the list keeps its shape whenever it is run:
    // karim's leave goes from two days ago to two days ahead and amel's is today alone, while the
    // other two start in 9 and 20 days. The periode texts are fixed and do not follow these dates.
    const QDate a = QDate::currentDate();
    return {
        conge(61, avecInitiales(karim, QStringLiteral("KT")), QStringLiteral("approuve"),
              QStringLiteral("du lundi 4 au vendredi 8"), 5,
              {{QStringLiteral("debut"), jourIso(a.addDays(-2))}, {QStringLiteral("fin"), jourIso(a.addDays(2))}}),
        conge(62, avecInitiales(amel, QStringLiteral("AG")), QStringLiteral("approuve"), QStringLiteral("aujourd'hui après-midi"),
              0.5,
              {{QStringLiteral("type"), QStringLiteral("exceptionnel")},
               {QStringLiteral("type_libelle"), QStringLiteral("Exceptionnel")},
               {QStringLiteral("debut"), jourIso(a)},
               {QStringLiteral("fin"), jourIso(a)}}),
        conge(63, avecInitiales(hedi, QStringLiteral("HM")), QStringLiteral("en_attente"),
              QStringLiteral("du lundi 18 au samedi 23"), 6,
              {{QStringLiteral("debut"), jourIso(a.addDays(9))}, {QStringLiteral("fin"), jourIso(a.addDays(14))}}),
        conge(64, avecInitiales(lea, QStringLiteral("LB")), QStringLiteral("approuve"), QStringLiteral("vendredi 29"), 1,
              {{QStringLiteral("debut"), jourIso(a.addDays(20))}, {QStringLiteral("fin"), jourIso(a.addDays(20))}}),
    };
}

QWidget *absences(Plateau &plateau)
{
    test::Environnement &e = environnementApprobateur();
    scripter(e, 2, {}, demandesAApprouver());
    // scripter has already given this path a shorter list without dates. This registration must
    // come after it, as the scene counts on the later answer being the one served.
    e.serveur.route("GET", QStringLiteral("/api/v1/conges/absences/"), test::ReponseScriptee::json(json(absencesEquipe())));
    EcranConges *ecran = poserEcran(plateau, e, OngletConges::absences);
    // LigneAbsence is specific to this list, so the wait lasts until the rows exist and not merely
    // until the data is there.
    plateau.attendreQue([ecran] { return charge(ecran) && ecran->findChild<LigneAbsence *>() != nullptr; });
    return nullptr;
}

// Le planning du mois courant : huit personnes en quatre rôles, des congés approuvés, un en
// demi-journées, une demande en attente et un congé qui passe sur un dimanche.
QJsonObject planningDuMois()
{
    const QDate aujourdhui = QDate::currentDate();
    const QDate premier(aujourdhui.year(), aujourdhui.month(), 1);
    QJsonArray jours;
    // The loop advances day by day until the month changes, so it yields 28 to 31 entries without
    // having to know the length of the month or handle leap years.
    for (QDate d = premier; d.month() == premier.month(); d = d.addDays(1)) {
        // The holiday falls on 17 December, so the planning contains one only when the gallery
        // runs in December; in other months each ferie member is an empty string.
        const bool ferie = d.day() == 17 && d.month() == 12;
        // A day is worked unless it is a Sunday or the holiday. Saturdays count as worked.
        jours.append(QJsonObject{{QStringLiteral("date"), jourIso(d)},
                                 {QStringLiteral("ferie"), ferie ? QStringLiteral("Fête de la révolution") : QString()},
                                 {QStringLiteral("travaille"), d.dayOfWeek() != Qt::Sunday && !ferie}});
    }
    const auto gens = [](qint64 id, const QString &nom, const QString &role) {
        return QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("nom"), nom}, {QStringLiteral("role_nom"), role}};
    };
    // People with the same role follow one another in this array, so the roles form four
    // consecutive groups of one, two, two and three people. The ids have to match those of the
    // leaves below, which refer to people by id.
    const QJsonArray personnes{gens(2, QStringLiteral("Mourad Haddad"), QStringLiteral("Direction")),
                               gens(21, QStringLiteral("Karim Trabelsi"), QStringLiteral("Commercial")),
                               gens(24, QStringLiteral("Rania Dridi"), QStringLiteral("Commercial")),
                               gens(7, QStringLiteral("Léa Ben Salah"), QStringLiteral("Infographie")),
                               gens(9, QStringLiteral("Amel Gharbi"), QStringLiteral("Infographie")),
                               gens(22, QStringLiteral("Hedi Mansour"), QStringLiteral("Pose")),
                               gens(25, QStringLiteral("Youssef Ayari"), QStringLiteral("Pose")),
                               gens(26, QStringLiteral("Hatem Ben Amor"), QStringLiteral("Pose"))};
    // du and au are days of the month counted from 1, hence the minus one: periode(3, 7) starts
    // two days after the first and ends six days after it, on the 3rd and the 7th. Values must
    // stay at 28 or below, or a February would push them into March.
    const auto periode = [premier](int du, int au, const QJsonObject &plus = {}) {
        QJsonObject c{{QStringLiteral("debut"), jourIso(premier.addDays(du - 1))},
                      {QStringLiteral("fin"), jourIso(premier.addDays(au - 1))}};
        for (auto it = plus.begin(); it != plus.end(); ++it)
            c.insert(it.key(), it.value());
        return c;
    };
    // Half days are carried by flags, not by the dates. Leave 72 covers the 9th to the 11th, three
    // days less half a day at each end, hence 2. Leave 74 starts and ends on the 22nd with
    // fin_midi, hence 0.5. The counts are given and not recomputed from the weekdays of the
    // current month.
    const QJsonArray conges{
        conge(71, karim, QStringLiteral("approuve"), QStringLiteral("du 3 au 7"), 5, periode(3, 7)),
        conge(72, lea, QStringLiteral("approuve"), QStringLiteral("du 9 après-midi au 11 midi"), 2,
              periode(9, 11, {{QStringLiteral("debut_apres_midi"), true}, {QStringLiteral("fin_midi"), true}})),
        conge(73, hedi, QStringLiteral("en_attente"), QStringLiteral("du 12 au 16"), 4, periode(12, 16)),
        conge(74, amel, QStringLiteral("approuve"), QStringLiteral("le 22 matin"), 0.5,
              periode(22, 22, {{QStringLiteral("fin_midi"), true}})),
        conge(75, QJsonObject{{QStringLiteral("id"), 26}, {QStringLiteral("nom"), QStringLiteral("Hatem Ben Amor")}},
              QStringLiteral("approuve"), QStringLiteral("du 24 au 28"), 4, periode(24, 28)),
    };
    return {{QStringLiteral("jours"), jours}, {QStringLiteral("personnes"), personnes}, {QStringLiteral("conges"), conges}};
}

QWidget *planning(Plateau &plateau)
{
    test::Environnement &e = environnementApprobateur();
    scripter(e, 2, {}, demandesAApprouver());
    // scripter has no answer for the planning, so this route has to be added before the screen
    // opens on that tab.
    e.serveur.route("GET", QStringLiteral("/api/v1/conges/planning/"), test::ReponseScriptee::json(json(planningDuMois())));
    EcranConges *ecran = poserEcran(plateau, e, OngletConges::planning);
    // A finished load of the screen does not mean that the grid is drawn, so the planning's own
    // grid is awaited too. The widget is searched for at each evaluation because it may not exist
    // at the first ones.
    plateau.attendreQue([ecran] {
        auto *p = ecran->findChild<conges::Planning *>();
        return charge(ecran) && p && p->grille() != nullptr;
    });
    return nullptr;
}

// Les soldes de l'équipe : un droit réglé, un reste négatif, un droit à régler et un solde
// sans droit mais corrigé.
QJsonArray soldesEquipe()
{
    const int annee = QDate::currentDate().year();
    // Members that are not passed stay absent from the object instead of being zero, which is how
    // hedi's entry comes to have no droit and no restant.
    const auto solde = [annee](const QJsonObject &qui, const QJsonObject &plus) {
        QJsonObject s{{QStringLiteral("personne"), qui}, {QStringLiteral("annee"), annee}};
        for (auto it = plus.begin(); it != plus.end(); ++it)
            s.insert(it.key(), it.value());
        return s;
    };
    // lea must stay first: ecranSoldes serves element 0 as the balance of person 7, and ficheSolde
    // clicks the first row. The figures add up: 24 + 1.5 - 5 = 20.5 for her, 22 - 23.5 = -1.5 for
    // karim, and a correction of -2 with no entitlement gives -2 for amel.
    return {
        solde(lea, {{QStringLiteral("droit"), 24}, {QStringLiteral("droit_regle_en"), annee - 1},
                    {QStringLiteral("corrections"), 1.5}, {QStringLiteral("approuves"), 5},
                    {QStringLiteral("en_attente"), 3}, {QStringLiteral("restant"), 20.5},
                    {QStringLiteral("corrections_detail"),
                     QJsonArray{QJsonObject{{QStringLiteral("id"), 1}, {QStringLiteral("jours"), 1.5},
                                            {QStringLiteral("motif"), QStringLiteral("Jour accordé")},
                                            {QStringLiteral("par"), direction},
                                            {QStringLiteral("le"), QStringLiteral("%1-02-03T10:00:00Z").arg(annee)}}}},
                    {QStringLiteral("conges"), congesDeLea()}}),
        solde(karim, {{QStringLiteral("droit"), 22}, {QStringLiteral("approuves"), 23.5}, {QStringLiteral("restant"), -1.5}}),
        solde(hedi, {{QStringLiteral("approuves"), 2}}),
        solde(amel, {{QStringLiteral("corrections"), -2}, {QStringLiteral("restant"), -2}}),
    };
}

EcranConges *ecranSoldes(Plateau &plateau)
{
    test::Environnement &e = environnementApprobateur();
    scripter(e, 2, {}, demandesAApprouver());
    // The list is built once and used for both routes, so the row in the team list and the
    // detailed balance come from the same data.
    const QJsonArray soldes = soldesEquipe();
    // This replaces the empty list registered by scripter and therefore has to follow that call.
    e.serveur.route("GET", QStringLiteral("/api/v1/conges/soldes/"), test::ReponseScriptee::json(json(soldes)));
    // ficheSolde needs this answer when it opens the record. The other people have no such route
    // here, so opening another row would find no scripted answer.
    e.serveur.route("GET", QStringLiteral("/api/v1/conges/soldes/7/"), test::ReponseScriptee::json(json(soldes.at(0))));
    return poserEcran(plateau, e, OngletConges::soldes);
}

QWidget *soldes(Plateau &plateau)
{
    // The preparation is shared with ficheSolde; the two scenes differ only in what they wait for
    // once the screen is placed.
    EcranConges *ecran = ecranSoldes(plateau);
    plateau.attendreQue([ecran] { return charge(ecran) && ecran->findChild<conges::Soldes *>() != nullptr; });
    return nullptr;
}

// La fiche de Léa ouverte depuis l'onglet des soldes.
QWidget *ficheSolde(Plateau &plateau)
{
    EcranConges *ecran = ecranSoldes(plateau);
    QWidget *fenetre = plateau.cadre();
    // This flag makes the click happen once. The condition is evaluated repeatedly, and without
    // the flag each pass would click the row again while the record is still opening.
    auto ouverte = std::make_shared<bool>(false);
    plateau.attendreQue([ecran, fenetre, ouverte] {
        if (!charge(ecran))
            return false;
        if (!*ouverte) {
            // The widget may exist before its rows do, so the list is tested for emptiness before
            // constFirst, which must not be called on an empty list.
            if (auto *liste = ecran->findChild<conges::Soldes *>(); liste && !liste->lignes().isEmpty()) {
                liste->lignes().constFirst()->click();
                *ouverte = true;
            }
            // False is returned even right after the click, which leaves the interface time to
            // open the record before the next evaluation looks for it.
            return false;
        }
        // The search starts from the window because the record, like the request form, need not be
        // a descendant of the screen.
        auto *fiche = fenetre->findChild<FicheSoldeConges *>();
        // The record can be visible while its balance is still being fetched, so the scene ends
        // only when the value is there as well.
        return fiche && fiche->isVisible() && fiche->solde().has_value();
    });
    return nullptr;
}

} // namespace

QList<Scene> scenesConges()
{
    // These scene functions capture nothing, so they are listed by name. Each one waits for its
    // own content before returning, which means the picture is not taken on a half-loaded screen.
    return {
        {QStringLiteral("ecran-conges"), mesConges, {Disposition::etroite, Disposition::bureau}, 1150},
        {QStringLiteral("ecran-conges-a-approuver"), aApprouver, {Disposition::etroite, Disposition::bureau}, 900},
        {QStringLiteral("formulaire-conge"), formulaireDemande, {Disposition::etroite, Disposition::bureau}, 1000},
        {QStringLiteral("ecran-conges-absences"), absences, {Disposition::etroite, Disposition::bureau}, 800},
        {QStringLiteral("ecran-conges-planning"), planning, {Disposition::etroite, Disposition::bureau}, 820},
        {QStringLiteral("ecran-conges-soldes"), soldes, {Disposition::etroite, Disposition::bureau}, 800},
        {QStringLiteral("fiche-solde-conges"), ficheSolde, {Disposition::etroite, Disposition::bureau}, 1000},
    };
}

} // namespace galerie
