// Le formulaire d'un travail, poussé comme le fait l'application : la création, vide, et la
// modification d'un travail au brief avec ses éléments et ce que la pose a trouvé pour eux ;
// à part, la section des éléments (laize, machine et besoin calculés) et celle des points de
// vente, l'un lié à un magasin de la banque, l'autre non.

#include "galerie.h"

#include "api/modeles/travail.h"
#include "ecrans/formulaire_travail.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"
#include "widgets/navigateur.h"

#include "support/attente.h"
#include "support/environnement.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <memory>

namespace galerie {

namespace {

// Registers canned replies on the environment's test server for the reference lists the form
// reads. The default argument is qualified with the namespace because the parameter has the same
// name as the function: a plain call there would name the parameter itself. The ids are shared
// with the sample jobs below (client 3, types 7 and 12, people 8, 9 and 10), so changing one here
// means changing it there too.
void scripterReferences(test::Environnement &environnement = galerie::environnement())
{
    test::ServeurTest &s = environnement.serveur;
    // Client 3 is the one the sample jobs name, and it carries two delay fields. Client 4 has
    // none, so both shapes of client reach the form.
    s.route("GET", QStringLiteral("/api/v1/clients/"),
            test::ReponseScriptee::json(R"([{"id":3,"nom":"Café Zitouna","delai_grand_tunis_nord":3,"delai_centre_sud":5},)"
                                        R"({"id":4,"nom":"Pharmacie Ennasr"}])"));
    // The elements name a type, not an article. Type 7 matches two rolls with the same
    // designation, 160 and 320 cm wide, with 120 and 4 m in stock, while type 12 matches the
    // single 3 mm sheet. Removing either roll would leave one width for type 7.
    s.route("GET", QStringLiteral("/api/v1/stock/articles/"),
            test::ReponseScriptee::json(
                R"([{"id":1,"designation":"Bâche frontlit 510 g","type":7,"type_nom":"Bâche","forme":"rouleau",)"
                R"("imprimable":true,"laize_cm":160,"stock":120,"unite":"m","cout_unitaire":7.2},)"
                R"({"id":2,"designation":"Bâche frontlit 510 g","type":7,"type_nom":"Bâche","forme":"rouleau",)"
                R"("imprimable":true,"laize_cm":320,"stock":4,"unite":"m","cout_unitaire":14.4},)"
                R"({"id":3,"designation":"Dibond blanc 3 mm","type":12,"type_nom":"Dibond","forme":"plaque",)"
                R"("imprimable":true,"largeur_cm":305,"hauteur_cm":150,"epaisseur_mm":3,"stock":25,"unite":"plaques"}])"));
    // The widths are set against those of the rolls: 162 cm takes the 160 cm roll but not the 320
    // cm one, which needs the 330 cm machine. The third machine is the one flagged for sheets, to
    // go with the sheet article.
    s.route("GET", QStringLiteral("/api/v1/machines/"),
            test::ReponseScriptee::json(R"([{"id":1,"nom":"Traceur 160","nom_court":"T160","laize_max_cm":162,)"
                                        R"("vitesse_m2_h":14,"cout_encre_m2":3.4,"cout_machine_m2":1.2},)"
                                        R"({"id":2,"nom":"Grande laize 320","nom_court":"GL320","laize_max_cm":330,)"
                                        R"("vitesse_m2_h":24,"cout_encre_m2":2.8,"cout_machine_m2":1.6},)"
                                        R"({"id":3,"nom":"Table UV","nom_court":"UV","laize_max_cm":250,"plaques":true}])"));
    // Two people have the fitter role, 9 and 10, and both are assigned in travailAPoser. Person 8
    // is the salesperson of that same job.
    s.route("GET", QStringLiteral("/api/v1/equipe/"),
            test::ReponseScriptee::json(
                R"([{"id":7,"nom":"Léa Ben Salah","role":"infographiste"},{"id":8,"nom":"Karim Jaziri","role":"commercial"},)"
                R"({"id":9,"nom":"Sami Trabelsi","role":"poseur"},{"id":10,"nom":"Nabil Gharbi","role":"poseur"},)"
                R"({"id":11,"nom":"Hédi Mansour","role":"production"}])"));
    // An empty list is still a valid answer, so this request gets a reply like the others.
    s.route("GET", QStringLiteral("/api/v1/stock/fournisseurs/"), test::ReponseScriptee::json("[]"));
    // The reply gives a general sales coefficient as well as one per job type: 1.6 for
    // grand_format and 1.65 for habillage_pdv, the two types used by the sample jobs. Fitting has
    // a standard time of 12 but no entry among the hourly rates.
    s.route("GET", QStringLiteral("/api/v1/couts/references/"),
            test::ReponseScriptee::json(
                R"({"coefficient_vente":1.6,"coefficients_vente":{"grand_format":1.6,"habillage_pdv":1.65},)"
                R"("temps_standard_m2":{"infographie":4,"impression":3,"finition":5,"pose":12},)"
                R"("taux_horaires":{"infographie":28,"impression":22,"finition":22}})"));
    // Sami a posé l'après-midi du jour de la pose.
    s.route("GET", QStringLiteral("/api/v1/conges/absences/"),
            test::ReponseScriptee::json(
                R"([{"id":1,"personne":{"id":9,"nom":"Sami Trabelsi"},"debut":"2026-12-22","fin":"2026-12-22",)"
                R"("debut_apres_midi":true,"periode":"22/12 après-midi","statut":"approuve"}])"));
}

// Builds the job from which the modification scene, the elements section and travailAPoser all
// start. Each call returns a new object, so a caller may alter its copy without touching the other
// scenes.
QJsonObject travailAuBrief()
{
    // The key that holds the type is passed in, because a roll element stores it under
    // type_matiere and a sheet element under type_plaque. One helper can then build both kinds.
    const auto element = [](qint64 id, const char *designation, double largeur, double hauteur, int quantite,
                            qint64 type, const char *typeCle) {
        return QJsonObject{{"id", id}, {"designation", designation}, {"largeur_cm", largeur},
                           {"hauteur_cm", hauteur}, {"quantite", quantite}, {typeCle, type}};
    };
    // The panel is completed before it goes into the array, since a QJsonArray stores a copy and a
    // later insert would not reach it. Type 12 with a thickness of 3 matches the sheet article
    // scripted above.
    QJsonObject panneau = element(2, "Panneau vitrine", 100, 70, 4, 12, "type_plaque");
    panneau.insert("epaisseur_plaque_mm", 3);
    return QJsonObject{
        {"id", 71},
        {"reference", "T-2026-071"},
        {"titre", "Façade et vitrine"},
        {"client", QJsonObject{{"id", 3}, {"nom", "Café Zitouna"}}},
        {"statut", "brief"},
        {"type_travail", "grand_format"},
        {"description", "Bâche de façade et panneaux de vitrine."},
        {"devis_montant_ht", 1380.125},
        {"emplacement_fichiers", "Serveur/2026/T-071"},
        {"elements", QJsonArray{element(1, "Bâche de façade", 500, 120, 1, 7, "type_matiere"),
                                panneau,
                                element(3, "Kakémono", 80, 200, 2, 7, "type_matiere")}},
    };
}

// Un habillage de deux points de vente au brief : le premier lié à un magasin de la banque,
// le second saisi à la main.
QJsonObject habillageAuBrief()
{
    // The last argument ties the element to a point of sale. It has to be one of the ids listed
    // under points_de_vente, 40 or 41, for the element to belong to a point of this job.
    const auto element = [](qint64 id, const char *designation, double largeur, double hauteur, int quantite,
                            qint64 point) {
        return QJsonObject{{"id", id},          {"designation", designation}, {"largeur_cm", largeur},
                           {"hauteur_cm", hauteur}, {"quantite", quantite},       {"type_matiere", 7},
                           {"point_de_vente", point}};
    };
    // This detail is attached to point 40 alone. Point 41 has just a name and an address, which is
    // what makes it the point typed by hand.
    const QJsonObject magasin{{"id", 12},         {"enseigne", "Carrefour"}, {"nom", "La Marsa"},
                              {"titre", "Carrefour La Marsa"}, {"gouvernorat", "Tunis"}};
    // Elements 1 and 2 go to point 40 and element 3 to point 41, so both points have something to
    // show. Point 40 must stay first in the array, because partieDuFormulaire takes the first
    // point for the linked card.
    return QJsonObject{
        {"id", 72},
        {"reference", "T-2026-072"},
        {"titre", "Habillage rentrée"},
        {"client", QJsonObject{{"id", 3}, {"nom", "Café Zitouna"}}},
        {"statut", "brief"},
        {"type_travail", "habillage_pdv"},
        {"par_point_de_vente", true},
        {"points_de_vente",
         QJsonArray{QJsonObject{{"id", 40},
                                {"nom", "Carrefour La Marsa"},
                                {"magasin_detail", magasin},
                                {"contact", "Sami, 98 123 456"}},
                    QJsonObject{{"id", 41}, {"nom", "Pharmacie Ennasr"}, {"adresse", "Avenue Hédi Nouira, Ennasr 2"}}}},
        {"elements", QJsonArray{element(1, "TG entrée — fronton", 130, 40, 1, 40),
                                element(2, "Kakémono d’accueil", 85, 200, 2, 40),
                                element(3, "Vitrophanie porte", 90, 210, 1, 41)}},
    };
}

// Pousse le formulaire et attend ses données de référence.
QWidget *ouvrirFormulaire(Plateau &plateau, std::optional<modeles::Travail> travail,
                          test::Environnement &env = environnement())
{
    // The replies have to be in place before the form is opened, since the wait below ends only
    // when the form has its references.
    scripterReferences(env);
    plateau.sansMarges();
    // Just one of these two is filled, depending on the branch taken. A QCoro task can be moved
    // but not copied, so it sits behind a shared_ptr that the waiting condition can capture and
    // still be copied itself.
    std::shared_ptr<QCoro::Task<bool>> modification;
    std::shared_ptr<QCoro::Task<QVariant>> creation;
    // A job present means modification, an empty optional means creation. The two calls return
    // different task types, hence the two pointers above.
    if (travail)
        modification = std::make_shared<QCoro::Task<bool>>(modifierTravail(plateau.page(), env.services(), *travail));
    else
        creation = std::make_shared<QCoro::Task<QVariant>>(nouveauTravail(plateau.page(), env.services()));
    Navigateur *navigateur = plateau.navigateur();
    // The current page is looked up again at each check, because the form may not be on top yet.
    // The cast gives null for a missing page or one of another class, and the condition then stays
    // false. Capturing the two tasks keeps them alive as long as the condition is.
    plateau.attendreQue([modification, creation, navigateur] {
        const auto *ecran = qobject_cast<EcranFormulaireTravail *>(navigateur->pageCourante());
        return ecran && ecran->references().has_value();
    });
    // No particular widget is handed back here. The functions below that want one ignore this
    // result and look for the form themselves.
    return nullptr;
}

// Un commercial qui suit aussi le devis, les montants, les coûts et le brief ; son id n'est
// celui d'aucun autre environnement de la galerie.
constexpr qint64 idComplet = 58;

// Gives the environment of a user holding six rights, so the form can be shown from the request
// through to the brief. The scenes that use it must also script and read this environment, not the
// default one, which is why ouvrirFormulaire takes it as an argument.
test::Environnement &environnementComplet()
{
    QJsonArray droits;
    for (const char *code : {"creer_demande", "noter_devis", "voir_montants", "voir_couts", "preparer_brief", "imprimer"})
        droits.append(QString::fromLatin1(code));
    return environnementDe(test::utilisateur(idComplet, {{QStringLiteral("droits"), droits}}));
}

// Un travail en demande, posé chez le client, avec un devis noté et un message vocal.
QJsonObject travailAPoser()
{
    // Starts from the job at the brief stage. Inserting an existing key replaces its value, so the
    // status goes from brief to demande, while the other keys are added and the three elements are
    // kept.
    QJsonObject travail = travailAuBrief();
    travail.insert("statut", "demande");
    travail.insert("devis_numero", "D-2026-121");
    travail.insert("devis_date", "2026-12-15");
    travail.insert("commercial", QJsonObject{{"id", 8}, {"nom", "Karim Jaziri"}});
    travail.insert("pose_requise", true);
    travail.insert("lieu_pose", "Avenue Habib Bourguiba, Tunis");
    // The time is built as local time and then written in UTC, so it names the same instant
    // whatever the machine's zone: at UTC+1, 14:30 becomes 13:30Z. It falls in the afternoon of 22
    // December, when the scripted absence of person 9 begins. Moving the date or the hour would
    // separate the two.
    travail.insert("date_pose", QDateTime(QDate(2026, 12, 22), QTime(14, 30)).toUTC().toString(Qt::ISODate));
    // One fitter is away that afternoon and the other has no scripted absence, so the form meets
    // both cases in the same job.
    travail.insert("poseurs", QJsonArray{QJsonObject{{"id", 9}, {"nom", "Sami Trabelsi"}},
                                         QJsonObject{{"id", 10}, {"nom", "Nabil Gharbi"}}});
    travail.insert("instructions_pose", "Accès par la rue arrière avant 9 h ; nacelle sur place.");
    travail.insert("instructions_pose_vocal",
                   QJsonObject{{"url", "/media/vocal/71.m4a"}, {"nom_fichier", "consignes.m4a"}, {"duree", 42}});
    travail.insert("instructions_impression", "Mode 8 passes, profil Frontlit 510.");
    return travail;
}

// Tout le formulaire, de la demande au brief, sans la barre ni les boutons.
QWidget *formulaireComplet(Plateau &plateau, std::optional<QJsonObject> travail)
{
    test::Environnement &env = environnementComplet();
    // Both branches must give the same optional type, so the parsed job is wrapped explicitly
    // before being set against nullopt.
    ouvrirFormulaire(plateau, travail ? std::optional(modeles::Travail::json(*travail)) : std::nullopt, env);
    Navigateur *navigateur = plateau.navigateur();
    const auto ecran = [navigateur] { return qobject_cast<EcranFormulaireTravail *>(navigateur->pageCourante()); };
    // The code below reads and changes the form at once, so it waits here for the page and its
    // references instead of relying on the condition left with the plateau.
    test::attendreQue([ecran] { return ecran() && ecran()->references().has_value(); }, 3000);
    EcranFormulaireTravail *formulaire = ecran();
    // The wait may end without the page having come up. Throwing stops the scene with a clear
    // message instead of going on with a null pointer.
    if (!formulaire)
        throw std::runtime_error("formulaire jamais ouvert");
    if (!travail) {
        // Une demande en cours de saisie : client, titre et un élément.
        auto &etat = formulaire->etat();
        etat._client = 3;
        etat._titre = QStringLiteral("Bâches façade showroom");
        // Sizes are strings in a draft, as they would be typed. Type 7 is the one shared by both
        // scripted rolls.
        auto b = std::make_shared<formulaire::Brouillon>();
        b->designation = QStringLiteral("Bâche façade");
        b->largeur = QStringLiteral("300");
        b->hauteur = QStringLiteral("120");
        b->typeMatiere = 7;
        // Replaces the whole list with the filled draft followed by a blank one, so the scene
        // shows an element already entered and another still to fill in.
        etat._elements = {b, std::make_shared<formulaire::Brouillon>()};
        etat._devisNumero = QStringLiteral("D-2026-130");
        // The fields above were written straight into the state, past the widgets. The rebuild
        // comes after the last write so that the display takes all of them in.
        formulaire->reconstruire();
    }
    // Les congés du jour de la pose sont lus après la première image.
    test::attendreQue([formulaire] { return formulaire->reponsesConges() == formulaire->verificationsConges(); }, 3000);
    return formulaire->contenu();
}

// La feuille du nouveau client, ouverte depuis la demande : feuille du bas étroite, dialogue au bureau.
QWidget *feuilleClient(Plateau &plateau)
{
    test::Environnement &env = environnementComplet();
    ouvrirFormulaire(plateau, std::nullopt, env);
    Navigateur *navigateur = plateau.navigateur();
    const auto ecran = [navigateur] { return qobject_cast<EcranFormulaireTravail *>(navigateur->pageCourante()); };
    test::attendreQue([ecran] { return ecran() && ecran()->references().has_value(); }, 3000);
    EcranFormulaireTravail *formulaire = ecran();
    if (!formulaire)
        throw std::runtime_error("formulaire jamais ouvert");
    // The task is kept in a shared_ptr and captured by the condition below, so that it stays alive
    // while the sheet is awaited.
    auto tache = std::make_shared<QCoro::Task<>>(formulaire->nouveauClient());
    QWidget *cadre = plateau.cadre();
    // The sheet is looked for by object name under the whole frame and not under the form. The
    // name must match the one the sheet gives itself, or the condition would stay false.
    plateau.attendreQue([tache, cadre] { return cadre->findChild<QWidget *>(QStringLiteral("feuilleClient")) != nullptr; });
    // On desktop the dialog itself is returned. In the narrow layout the result is null, as for a
    // scene that singles out no widget.
    return plateau.bureau() ? plateau.cadre()->findChild<DialogueFormulaire *>() : nullptr;
}

// Names the piece of the form to return: the whole elements section, the whole points of sale
// section, or just the card of the first point.
enum class Partie { elements, points, premierPoint };

// Ouvre le formulaire sur ce travail, attend qu'il soit prêt et rend la partie à photographier.
QWidget *partieDuFormulaire(Plateau &plateau, const QJsonObject &travail, Partie partie)
{
    // The default environment is used here, not the one with six rights, so these scenes show the
    // sections as its user sees them.
    ouvrirFormulaire(plateau, modeles::Travail::json(travail));
    Navigateur *navigateur = plateau.navigateur();
    const auto ecran = [navigateur] { return qobject_cast<EcranFormulaireTravail *>(navigateur->pageCourante()); };
    test::attendreQue([ecran] { return ecran() && ecran()->references().has_value(); }, 3000);
    EcranFormulaireTravail *formulaire = ecran();
    if (!formulaire)
        throw std::runtime_error("formulaire jamais ouvert");
    switch (partie) {
    case Partie::elements:
        return formulaire->sectionElements();
    case Partie::points:
        return formulaire->sectionPoints();
    case Partie::premierPoint:
        // Asking by value gives a default element if the list is empty, where direct access would
        // be out of range. With the sample job, the first point is the one linked to a shop, and
        // that is the card wanted.
        return formulaire->cartePoint(formulaire->etat()._points.value(0));
    }
    // Each case of the switch returns; this line covers a value outside the enumeration, so that
    // no path ends without a result.
    return nullptr;
}

} // namespace

// Each scene holds a function, so nothing is opened while the list is being built: the job is
// created and the form pushed when the scene runs.
QList<Scene> scenesFormulaireTravail()
{
    return {
        {QStringLiteral("formulaire-travail-creation"),
         [](Plateau &plateau) { return ouvrirFormulaire(plateau, std::nullopt); },
         {Disposition::etroite, Disposition::bureau}, 900},
        {QStringLiteral("formulaire-travail-modification"),
         [](Plateau &plateau) { return ouvrirFormulaire(plateau, modeles::Travail::json(travailAuBrief())); },
         {Disposition::etroite, Disposition::bureau}, 900},
        {QStringLiteral("formulaire-travail-complet-creation"),
         [](Plateau &plateau) { return formulaireComplet(plateau, std::nullopt); },
         {Disposition::etroite, Disposition::bureau}, 900},
        {QStringLiteral("formulaire-travail-complet-modification"),
         [](Plateau &plateau) { return formulaireComplet(plateau, travailAPoser()); },
         {Disposition::etroite, Disposition::bureau}, 900},
        {QStringLiteral("formulaire-travail-complet-points-de-vente"),
         [](Plateau &plateau) {
             QJsonObject travail = habillageAuBrief();
             // The shared sample is at the brief stage, and this scene wants it as a request. The
             // change touches a fresh object, so the two points of sale scenes further down still
             // get the brief.
             travail.insert("statut", "demande");
             return formulaireComplet(plateau, travail);
         },
         {Disposition::etroite, Disposition::bureau}, 900},
        {QStringLiteral("formulaire-travail-nouveau-client"), feuilleClient,
         {Disposition::etroite, Disposition::bureau}, 900},
        {QStringLiteral("formulaire-travail-elements"),
         [](Plateau &plateau) { return partieDuFormulaire(plateau, travailAuBrief(), Partie::elements); },
         {Disposition::etroite, Disposition::bureau}, 900},
        {QStringLiteral("formulaire-travail-points-de-vente"),
         [](Plateau &plateau) { return partieDuFormulaire(plateau, habillageAuBrief(), Partie::points); },
         {Disposition::etroite, Disposition::bureau}, 900},
        {QStringLiteral("formulaire-travail-point-lie"),
         [](Plateau &plateau) { return partieDuFormulaire(plateau, habillageAuBrief(), Partie::premierPoint); },
         {Disposition::etroite, Disposition::bureau}, 900},
    };
}

} // namespace galerie
