// Les travaux : la carte d'un travail dans ses quatre modes, la liste des travaux et le
// tableau par étape, les feuilles d'action et de retour d'une fiche, ouvertes comme elle le fait.

#include "galerie.h"

#include "api/modeles/listes.h"
#include "api/modeles/travail.h"
#include "ecrans/travaux.h"
#include "widgets/actions.h"
#include "widgets/carte_travail.h"
#include "widgets/communs.h"
#include "widgets/navigateur.h"

#include "support/environnement.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>

#include <memory>

namespace galerie {

namespace {

using modeles::TravailCarte;

// Builds the scenes around jobs: the cards in their modes, the list and stage board screens, and
// the action and return sheets. The five cards of cartes() feed the first three: scripterTravaux
// serves them on the routes the screens read, while cartesDansLeurMode turns the same JSON
// straight into widgets. The sheets start from the example file instead and go through feuille,
// which opens them and gives the plateau its condition to wait for. The screens share
// environnement(), so routes left by one scene remain for the next, and ecranTravaux scripts them
// afresh before creating its screen.
const QString cheminTravaux = QStringLiteral("/api/v1/travaux/");
const QString cheminProduction = QStringLiteral("/api/v1/production/");
const QString cheminMachines = QStringLiteral("/api/v1/machines/");
const QString fiches = QStringLiteral("travaux/fiches.json");

QByteArray json(const QJsonArray &tableau)
{
    return QJsonDocument(tableau).toJson(QJsonDocument::Compact);
}

// Une carte telle que le serveur l'envoie ; `plus` remplace ou ajoute des membres.
QJsonObject carte(qint64 id, const QString &titre, const QString &client, const QString &statut,
                  const QString &libelle, int etape, const QJsonObject &plus = {})
{
    // The date depends on the id, as for the cards of the task panel: card 105 is due in 6 days,
    // 109 in 1 and 111 in 3. Today is read at each call, so the dates drawn move with the day the
    // gallery runs.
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

// The order matters, since the other functions pick cards by position: 0 is late and urgent, 1 has
// a person in charge and an action, 2 a machine, 3 the pose_requise mark and 4 a pause. A card
// inserted anywhere but at the end shifts them all. A position past the end raises no error:
// QJsonArray::at gives an undefined value, and toObject then an empty object.
QJsonArray cartes()
{
    const QJsonObject responsable{{QStringLiteral("id"), 12}, {QStringLiteral("nom"), QStringLiteral("Sami Ben Ali")},
                                  {QStringLiteral("initiales"), QStringLiteral("SB")}};
    // Lateness is a flag in the answer and is not worked out from the date: card 101 is marked
    // late although its date, 101 modulo 9, lies 2 days ahead.
    return {
        carte(101, QStringLiteral("Enseigne lumineuse boulangerie"), QStringLiteral("Boulangerie Amal"),
              QStringLiteral("demande"), QStringLiteral("Demande"), 1,
              {{QStringLiteral("priorite"), 2}, {QStringLiteral("en_retard"), true}}),
        carte(105, QStringLiteral("Bâche façade 4 × 3 m"), QStringLiteral("Pharmacie du Lac"),
              QStringLiteral("bat_production"), QStringLiteral("BAT en production"), 5,
              {{QStringLiteral("responsable"), responsable},
               {QStringLiteral("action"), QJsonObject{{QStringLiteral("code"), QStringLiteral("bat_pret")},
                                                      {QStringLiteral("libelle"), QStringLiteral("BAT prêt")}}}}),
        carte(109, QStringLiteral("Vitrophanie agence centre"), QStringLiteral("Banque du Sud"),
              QStringLiteral("pret_impression"), QStringLiteral("Prêt à imprimer"), 9,
              {{QStringLiteral("machines"), QJsonArray{QStringLiteral("Latex")}}}),
        carte(110, QStringLiteral("Kakémonos salon"), QStringLiteral("Clinique Les Oliviers"),
              QStringLiteral("finition"), QStringLiteral("Finition"), 10,
              {{QStringLiteral("pose_requise"), true}}),
        carte(111, QStringLiteral("Lettrage véhicules"), QStringLiteral("Transports Karim"),
              QStringLiteral("livraison_pose"), QStringLiteral("Livraison et pose"), 11,
              {{QStringLiteral("pause"), QJsonObject{{QStringLiteral("etape"), QStringLiteral("livraison_pose")}}}}),
    };
}

// The role is fixed to ATELIER, which is enough for the ordinary board; the board with long names
// varies it through its own colonneDe.
QJsonObject colonne(const QString &nom, const QJsonArray &travaux)
{
    return {{QStringLiteral("nom"), nom}, {QStringLiteral("role"), QStringLiteral("ATELIER")},
            {QStringLiteral("travaux"), travaux}};
}

// Le tableau tel que l'atelier d'exemple le remplit : des noms d'étape longs, des rôles
// longs, des titres sur deux lignes et une rangée de marques qui se replie.
void scripterNomsLongs()
{
    const QJsonArray liste = cartes();
    // toObject gives a copy, so the inserts below, which replace titre and priorite and add or
    // replace the rest, leave the third card of liste as it was. The copy stands in for that card
    // in the second column.
    QJsonObject longue = liste.at(2).toObject();
    longue.insert(QStringLiteral("titre"), QStringLiteral("Habillage complet de la vitrine et des portes de l'agence"));
    longue.insert(QStringLiteral("priorite"), 2);
    longue.insert(QStringLiteral("pose_requise"), true);
    longue.insert(QStringLiteral("machines"), QJsonArray{QStringLiteral("Latex"), QStringLiteral("Mimaki UV"),
                                                         QStringLiteral("Découpe")});
    const auto colonneDe = [](const QString &nom, const QString &role, const QJsonArray &travaux) {
        return QJsonObject{{QStringLiteral("nom"), nom}, {QStringLiteral("role"), role},
                           {QStringLiteral("travaux"), travaux}};
    };
    // Scripts the same route as scripterTravaux, so it has to run after it for the long names to
    // be served. A column holds the cards listed for it whatever their statut: card 110 is at the
    // finishing stage yet sits here under the brief approval.
    environnement().serveur.route(
        "GET", cheminProduction,
        test::ReponseScriptee::json(json(QJsonArray{
            colonneDe(QStringLiteral("Approbation du lancement"), QStringLiteral("DIRECTION"), QJsonArray{liste.at(0)}),
            colonneDe(QStringLiteral("Préparation du BAT"), QStringLiteral("INFOGRAPHIE"), QJsonArray{longue, liste.at(1)}),
            colonneDe(QStringLiteral("Approbation du brief"), QStringLiteral("DIRECTION"), QJsonArray{liste.at(3)}),
            colonneDe(QStringLiteral("Impression"), QStringLiteral("ATELIER"), QJsonArray{liste.at(4)})})));
}

QWidget *ecranTravaux(Plateau &plateau, bool parEtape, bool nomsLongs = false)
{
    // Runs for every screen, even after a scene with long names: it puts the ordinary board back
    // on the route, which the shared environment would otherwise go on answering with the long
    // one.
    scripterTravaux();
    if (nomsLongs)
        scripterNomsLongs();
    plateau.sansMarges();
    auto *ecran = new EcranTravaux(environnement().services(), parEtape);
    plateau.poser(ecran, 1);
    plateau.attendreQue([ecran] {
        // Ready means that a loader exists, is idle and holds data; the null test has to stay
        // first.
        const ChargeurEtat *chargeur = ecran->chargeur();
        return chargeur && !chargeur->chargement() && chargeur->aDesDonnees();
    });
    return nullptr;
}

QWidget *cartesDansLeurMode()
{
    QList<std::pair<QString, QWidget *>> variantes;
    const QJsonArray liste = cartes();
    const QList<std::pair<QString, ModeCarte>> modes{{QStringLiteral("à faire"), ModeCarte::aFaire},
                                                    {QStringLiteral("en cours"), ModeCarte::enCours},
                                                    {QStringLiteral("fait"), ModeCarte::fait},
                                                    {QStringLiteral("liste"), ModeCarte::liste}};
    // Mode i takes card i + 1: card 105, the one with an action, is shown as to do, 109 as in
    // progress, 110 as done and 111 in list mode. Card 0 is kept for the late and urgent variant
    // added after the loop. A fifth mode would therefore need a sixth card.
    for (qsizetype i = 0; i < modes.size(); ++i) {
        const auto &[legende, mode] = modes.at(i);
        variantes.append({legende, new CarteTravail(TravailCarte::json(liste.at(i + 1).toObject()), mode, [] {})});
    }
    variantes.append({QStringLiteral("à faire, en retard et urgent"),
                      new CarteTravail(TravailCarte::json(liste.at(0).toObject()), ModeCarte::aFaire, [] {})});
    return planche(variantes);
}

modeles::Travail travailExemple(const QString &cle)
{
    return modeles::Travail::json(donneeExemple(fiches, cle));
}

// Ouvre la feuille comme une fiche le fait, sur la zone des pages ; sa tâche vit avec
// l'attente du plateau et se termine quand le plateau ferme la feuille. Le constructeur ne
// touche pas à l'environnement : sa première mise en route attend le serveur.
QWidget *feuille(Plateau &plateau, ConstructeurVue constructeur)
{
    Navigateur *navigateur = plateau.navigateur();
    // A QCoro::Task can be moved but not copied. The shared pointer lets the lambda below hold it
    // and still be copied, as std::function requires; that lambda never reads tache, it captures
    // it only to keep it alive.
    auto tache = std::make_shared<QCoro::Task<QVariant>>(afficherFeuille(navigateur, std::move(constructeur)));
    plateau.attendreQue([tache, navigateur] { return navigateur->findChild<FeuilleModale *>() != nullptr; });
    return nullptr;
}

// Hors écran, la hauteur du contenu n'est pas encore connue quand la feuille se pose : il
// demande au moins celle de sa colonne.
QWidget *aSaHauteur(ContenuFeuille *contenu)
{
    // Sets a floor, not a fixed height: a content whose hint is 420 pixels gets at least 420 and
    // may still grow. The hint is read once, so the content must be fully built before it comes
    // here.
    contenu->setMinimumHeight(contenu->sizeHint().height());
    return contenu;
}

// La feuille de la première action de la fiche d'exemple.
Scene feuilleAction(const QString &nom, const QString &cle)
{
    return {nom, [cle](Plateau &plateau) {
                // The job and the services are obtained in the capture list, before feuille is
                // entered, so the builder finds the environment already started. Both are held by
                // value, so the builder does not depend on this scope when it runs.
                return feuille(plateau, [travail = travailExemple(cle),
                                         services = environnement().services()](QWidget *parent) -> QWidget * {
                    // first() requires a list that is not empty, so cle has to name an example job
                    // that offers at least one action.
                    return aSaHauteur(new FeuilleAction(travail, travail.actions.first(), services, {}, parent));
                });
            }, {Disposition::etroite, Disposition::bureau}, 760};
}

} // namespace

// Stands outside the anonymous namespace, so the other gallery files can serve the same data.
void scripterTravaux()
{
    test::Environnement &e = environnement();
    const QJsonArray liste = cartes();
    e.serveur.route("GET", cheminMachines,
                    test::ReponseScriptee::json(json(QJsonArray{
                        QJsonObject{{QStringLiteral("id"), 1}, {QStringLiteral("code"), QStringLiteral("latex")},
                                    {QStringLiteral("nom"), QStringLiteral("HP Latex 570")},
                                    {QStringLiteral("nom_court"), QStringLiteral("Latex")}},
                        QJsonObject{{QStringLiteral("id"), 2}, {QStringLiteral("code"), QStringLiteral("uv")},
                                    {QStringLiteral("nom"), QStringLiteral("Mimaki UV")},
                                    {QStringLiteral("nom_court"), QString()}}})));
    e.serveur.route("GET", cheminTravaux, test::ReponseScriptee::json(json(liste)));
    // Each of the five cards appears once: one in each of the first three columns, two under
    // Finition and none under Facturation, which gives the board an empty column to draw.
    e.serveur.route("GET", cheminProduction,
                    test::ReponseScriptee::json(json(QJsonArray{
                        colonne(QStringLiteral("Devis"), QJsonArray{liste.at(0)}),
                        colonne(QStringLiteral("BAT"), QJsonArray{liste.at(1)}),
                        colonne(QStringLiteral("Impression"), QJsonArray{liste.at(2)}),
                        colonne(QStringLiteral("Finition"), QJsonArray{liste.at(3), liste.at(4)}),
                        colonne(QStringLiteral("Facturation"), QJsonArray{})})));
}

QList<Scene> scenesTravaux()
{
    // Only the card scene names no layout and leaves the rest of Scene to its defaults; the others
    // ask for both the narrow and the desktop one.
    return {
        {QStringLiteral("carte-travail"), [](Plateau &plateau) -> QWidget * {
             plateau.poser(cartesDansLeurMode());
             return nullptr;
         }},
        {QStringLiteral("ecran-travaux-liste"), [](Plateau &plateau) { return ecranTravaux(plateau, false); },
         {Disposition::etroite, Disposition::bureau}, 900},
        {QStringLiteral("ecran-travaux-par-etape"), [](Plateau &plateau) { return ecranTravaux(plateau, true); },
         {Disposition::etroite, Disposition::bureau}, 900},
        {QStringLiteral("ecran-travaux-par-etape-noms-longs"),
         [](Plateau &plateau) { return ecranTravaux(plateau, true, true); },
         {Disposition::etroite, Disposition::bureau}, 900},
        feuilleAction(QStringLiteral("feuille-action-devis"), QStringLiteral("demande")),
        feuilleAction(QStringLiteral("feuille-action-finition"), QStringLiteral("finition")),
        {QStringLiteral("feuille-retour"), [](Plateau &plateau) {
             // Same rule as in feuilleAction: the services are fetched in the capture list, before
             // the sheet opens.
             return feuille(plateau, [travail = travailExemple(QStringLiteral("pret_impression")),
                                      services = environnement().services()](QWidget *parent) -> QWidget * {
                 return aSaHauteur(new FeuilleRetour(travail, services, parent));
             });
         }, {Disposition::etroite, Disposition::bureau}, 760},
    };
}

} // namespace galerie
