// La banque des véhicules : la liste par marque, la recherche qui trouve par les jumeaux, la
// fiche d'un fourgon (mesures, estimations, fichiers, sources), le formulaire d'un modèle en
// création et en modification, et celui d'une mesure neuve et d'une mesure « autre ».

#include "galerie.h"

#include "ecrans/vehicules.h"
#include "ecrans/vehicules_fiche.h"
#include "ecrans/vehicules_formulaires.h"
#include "widgets/communs.h"
#include "widgets/fichiers_banque.h"
#include "widgets/navigateur.h"

#include "support/environnement.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPainter>

#include <memory>

namespace galerie {

namespace {

using modeles::MesureVehicule;
using modeles::Vehicule;

// Builds the scenes of the vehicle bank, most of them around one van, number 7, which has both a
// line in the list and a full record. scripter sets the routes for the list, that record and its
// photo on the environment of gestionnaire(); ecranBanque and page call it before creating their
// widgets. The scenes are reached in three ways: ecranBanque places the list screen on the
// plateau, page pushes a full page through the navigator, and formulaireMesure opens a form from
// the current page. Each gives the plateau a condition that says when there is something to draw.
QJsonObject resume(qint64 id, const QString &marque, const QString &modele, const QString &categorie,
                   const QJsonObject &plus = {})
{
    QJsonObject o{{QStringLiteral("id"), id},
                  {QStringLiteral("marque"), marque},
                  {QStringLiteral("modele"), modele},
                  {QStringLiteral("categorie"), categorie}};
    // insert replaces a member of the same name, so plus could also override one of the four basic
    // ones. What neither side provides stays absent: the Kangoo has no version and the Master no
    // years, so the list also gets lines with gaps.
    for (auto it = plus.begin(); it != plus.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// Models of one brand stand next to each other. No entry has Citroën as its brand; the name
// appears only among the twins of 7 and 8, which is what the search scene relies on. For number 7,
// the counts of 4 measurements and 2 files repeat the lengths of the arrays in ducato(), so they
// have to change together.
QJsonArray banque()
{
    return {
        resume(7, QStringLiteral("Fiat"), QStringLiteral("Ducato"), QStringLiteral("fourgon"),
               {{QStringLiteral("generation"), QStringLiteral("III")}, {QStringLiteral("annees"), QStringLiteral("2006→")},
                {QStringLiteral("carrosserie"), QStringLiteral("Fourgon tôlé")}, {QStringLiteral("version"), QStringLiteral("L2H2")},
                {QStringLiteral("jumeaux"), QStringLiteral("Citroën Jumper II, Peugeot Boxer II")},
                {QStringLiteral("nb_mesures"), 4}, {QStringLiteral("nb_fichiers"), 2}}),
        resume(8, QStringLiteral("Fiat"), QStringLiteral("Scudo"), QStringLiteral("fourgon"),
               {{QStringLiteral("generation"), QStringLiteral("II")}, {QStringLiteral("annees"), QStringLiteral("2007–2016")},
                {QStringLiteral("version"), QStringLiteral("L1H1")},
                {QStringLiteral("jumeaux"), QStringLiteral("Citroën Jumpy II, Peugeot Expert II")}}),
        resume(9, QStringLiteral("Renault"), QStringLiteral("Kangoo"), QStringLiteral("fourgonnette"),
               {{QStringLiteral("generation"), QStringLiteral("II")}, {QStringLiteral("annees"), QStringLiteral("2008–2021")},
                {QStringLiteral("jumeaux"), QStringLiteral("Mercedes Citan I")}, {QStringLiteral("nb_mesures"), 1}}),
        resume(10, QStringLiteral("Renault"), QStringLiteral("Master"), QStringLiteral("fourgon"),
               {{QStringLiteral("generation"), QStringLiteral("III")}, {QStringLiteral("version"), QStringLiteral("L2H2")},
                {QStringLiteral("carrosserie"), QStringLiteral("Fourgon tôlé")}}),
        resume(11, QStringLiteral("Toyota"), QStringLiteral("Hilux"), QStringLiteral("pick_up"),
               {{QStringLiteral("generation"), QStringLiteral("VIII")}, {QStringLiteral("annees"), QStringLiteral("2015→")},
                {QStringLiteral("carrosserie"), QStringLiteral("Pick-up double cabine")},
                {QStringLiteral("nb_mesures"), 2}, {QStringLiteral("nb_fichiers"), 1}}),
        resume(12, QStringLiteral("Iveco"), QStringLiteral("Daily"), QStringLiteral("chassis_cabine"),
               {{QStringLiteral("generation"), QStringLiteral("VI")}, {QStringLiteral("version"), QStringLiteral("Caisse frigorifique")}}),
        resume(13, QStringLiteral("Mercedes-Benz"), QStringLiteral("Actros"), QStringLiteral("cabine"),
               {{QStringLiteral("generation"), QStringLiteral("MP4")}, {QStringLiteral("carrosserie"), QStringLiteral("Tracteur routier")}}),
    };
}

QJsonObject personne(qint64 id, const QString &nom)
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("nom"), nom}};
}

// Author and time are fixed, so the same values are sent on any day, unlike the job cards, whose
// dates are counted from today. Width and height are numbers in centimetres and may have a
// fraction, such as the 152.5 of the rear doors.
QJsonObject mesure(qint64 id, const QString &piece, const QString &precision, double largeur, double hauteur,
                   const QString &remarque = {})
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("piece"), piece},
            {QStringLiteral("precision"), precision},
            {QStringLiteral("largeur_cm"), largeur},
            {QStringLiteral("hauteur_cm"), hauteur},
            {QStringLiteral("remarque"), remarque},
            {QStringLiteral("mesure_par"), personne(3, QStringLiteral("Leila Trabelsi"))},
            {QStringLiteral("mesure_le"), QStringLiteral("2026-02-12T09:30:00")}};
}

QJsonObject ducato()
{
    // The overall dimensions are sent as strings, whereas the measurements carry numbers. The two
    // doors are told apart only by their precision, and the piece autre is named by it. The
    // sources are a single string cut by a line break. The first file has a name and a type label;
    // the second has neither but is flagged as an image, and its url must stay equal to the route
    // set in scripter for the photo to be served.
    return {
        {QStringLiteral("id"), 7},
        {QStringLiteral("categorie"), QStringLiteral("fourgon")},
        {QStringLiteral("marque"), QStringLiteral("Fiat")},
        {QStringLiteral("modele"), QStringLiteral("Ducato")},
        {QStringLiteral("generation"), QStringLiteral("III (X250 / X290)")},
        {QStringLiteral("annees"), QStringLiteral("2006→")},
        {QStringLiteral("carrosserie"), QStringLiteral("Fourgon tôlé")},
        {QStringLiteral("version"), QStringLiteral("L2H2")},
        {QStringLiteral("longueur"), QStringLiteral("5413")},
        {QStringLiteral("largeur"), QStringLiteral("2050")},
        {QStringLiteral("hauteur"), QStringLiteral("2524")},
        {QStringLiteral("jumeaux"), QStringLiteral("Citroën Jumper II, Peugeot Boxer II")},
        {QStringLiteral("remarques"), QStringLiteral("Porte latérale droite seulement sur la plupart des L2H2 du parc.")},
        {QStringLiteral("sources"), QStringLiteral("https://constructeur.example/ducato/dimensions\nCatalogue carrossier 2021, page 14")},
        {QStringLiteral("fiabilite"), QStringLiteral("officiel")},
        {QStringLiteral("fiabilite_libelle"), QStringLiteral("Officiel constructeur")},
        {QStringLiteral("mesures"),
         QJsonArray{mesure(1, QStringLiteral("porte"), QStringLiteral("Conducteur"), 98, 105, QStringLiteral("Poignée à éviter")),
                    mesure(2, QStringLiteral("porte"), QStringLiteral("Passager"), 98, 105),
                    mesure(3, QStringLiteral("portes_arriere"), QString(), 152.5, 171),
                    mesure(4, QStringLiteral("autre"), QStringLiteral("Toit"), 320, 190, QStringLiteral("Rivets des barres de toit"))}},
        {QStringLiteral("fichiers"),
         QJsonArray{QJsonObject{{QStringLiteral("id"), 1}, {QStringLiteral("type"), QStringLiteral("gabarit")},
                                {QStringLiteral("type_libelle"), QStringLiteral("Gabarit")},
                                {QStringLiteral("nom"), QStringLiteral("Gabarit côté gauche")},
                                {QStringLiteral("nom_fichier"), QStringLiteral("ducato-l2h2-gauche.pdf")},
                                {QStringLiteral("url"), QStringLiteral("/media/vehicules/7/ducato-l2h2-gauche.pdf")}},
                    QJsonObject{{QStringLiteral("id"), 2}, {QStringLiteral("type"), QStringLiteral("photo")},
                                {QStringLiteral("nom_fichier"), QStringLiteral("ducato-arriere.png")},
                                {QStringLiteral("est_image"), true},
                                {QStringLiteral("url"), QStringLiteral("/media/vehicules/7/ducato-arriere.png")}}}},
        {QStringLiteral("cree_par"), personne(3, QStringLiteral("Leila Trabelsi"))},
        {QStringLiteral("cree_le"), QStringLiteral("2025-11-20T10:00:00")},
        {QStringLiteral("modifie_par"), personne(6, QStringLiteral("Nadia Gharbi"))},
        {QStringLiteral("modifie_le"), QStringLiteral("2026-02-12T15:20:00")},
    };
}

QByteArray photo()
{
    // The picture is drawn here, so the scene needs no image file. On 320 by 240 pixels, the large
    // rectangle runs from 40 to 280 across and from 60 to 190 down, leaving 40 on either side; the
    // smaller one, from 60 to 150 and from 80 to 140, lies wholly inside it.
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(QColor(0xE6, 0xF3, 0xF9));
    QPainter p(&image);
    p.fillRect(40, 60, 240, 130, QColor(0x14, 0x72, 0x9A));
    p.fillRect(60, 80, 90, 60, QColor(0xA9, 0xC6, 0xD3));
    // Painting has to be over before the image is encoded below.
    p.end();
    QByteArray octets;
    QBuffer tampon(&octets);
    tampon.open(QIODevice::WriteOnly);
    // The format is named because a buffer has no file extension from which QImage could infer it.
    // The bytes go straight into octets, which must therefore outlive the buffer.
    image.save(&tampon, "PNG");
    return octets;
}

// Une infographiste qui gère la banque : les actions de la fiche et des listes se voient. Son
// identifiant n'est celui d'aucun autre environnement de la galerie.
test::Environnement &gestionnaire()
{
    // Called again wherever the services are needed, so it relies on environnementDe giving back
    // the same environment for user 63: otherwise the routes set by scripter would be missing from
    // the one the screen reads.
    return environnementDe(test::utilisateur(
        63, {{QStringLiteral("nom"), QStringLiteral("Leila Trabelsi")},
             {QStringLiteral("droits"), QJsonArray{QStringLiteral("gerer_vehicules"), QStringLiteral("gerer_stock")}}}));
}

void scripter()
{
    test::Environnement &e = gestionnaire();
    e.serveur.route("GET", QStringLiteral("/api/v1/vehicules/"),
                    test::ReponseScriptee::json(QJsonDocument(banque()).toJson(QJsonDocument::Compact)));
    // Of the bank's models, only number 7 gets a detail route; a scene opening the record of
    // another one has to script it too.
    e.serveur.route("GET", QStringLiteral("/api/v1/vehicules/7/"),
                    test::ReponseScriptee::json(QJsonDocument(ducato()).toJson(QJsonDocument::Compact)));
    // Filled in by hand because the body is PNG bytes and not JSON, with the content type that
    // goes with them.
    test::ReponseScriptee image;
    image.statut = 200;
    image.entetes = {{"Content-Type", "image/png"}};
    image.corps = photo();
    e.serveur.route("GET", QStringLiteral("/media/vehicules/7/ducato-arriere.png"), image);
}

QWidget *ecranBanque(Plateau &plateau, const QString &recherche)
{
    scripter();
    plateau.sansMarges();
    auto *ecran = new EcranVehicules(gestionnaire().services(), true);
    plateau.poser(ecran, 1);
    plateau.attendreQue([ecran, recherche] {
        // The search is not typed until the list exists; before that the condition just answers no
        // and the wait goes on.
        if (!ecran->liste())
            return false;
        // Comparing first means the text is typed once however often the plateau asks, and not at
        // all when no search is wanted and the field is empty. With citroen, the two Fiat vans can
        // match only through Citroën Jumper II and Citroën Jumpy II, so the search has to ignore
        // both case and the diaeresis for them to come up.
        if (ecran->champRecherche()->text() != recherche)
            ecran->champRecherche()->setText(recherche);
        return true;
    });
    return nullptr;
}

// Une page poussée comme l'appelant le fait ; l'attente suit `pret`.
template<typename Vue>
QWidget *page(Plateau &plateau, std::function<Vue *(QWidget *)> construire, std::function<bool(Vue *)> pret)
{
    scripter();
    // The page is made inside the builder given to the navigator, and this shared slot carries its
    // address to the condition. QPointer goes back to null if the page is destroyed, so the
    // condition then answers no instead of using a dead widget.
    auto vue = std::make_shared<QPointer<Vue>>();
    // The task can only be moved, hence the shared pointer: the condition below can own it and
    // still be copied.
    auto tache = std::make_shared<QCoro::Task<QVariant>>(plateau.navigateur()->pousser(PageOrvane{
        [construire, vue](QWidget *parent) -> QWidget * {
            *vue = construire(parent);
            return *vue;
        }}));
    // pret is called only with a live page, so the callers have no null to test for.
    plateau.attendreQue([vue, pret, tache] { return *vue && pret(*vue); });
    return nullptr;
}

// Serves two cases: a new measurement passes a piece and no existante, a change passes an
// existante and no piece.
QWidget *formulaireMesure(Plateau &plateau, std::optional<MesureVehicule> existante, std::optional<QString> piece)
{
    // Parsed directly from the sample record, without a request, which is why this function does
    // not call scripter.
    const Vehicule vehicule = Vehicule::json(ducato());
    auto tache = std::make_shared<QCoro::Task<QVariant>>(
        afficherFormulaire(plateau.page(), [vehicule, existante, piece](QWidget *parent) -> QWidget * {
            return new FormulaireMesure(gestionnaire().services(), vehicule, existante, piece, parent);
        }));
    QWidget *cadre = plateau.cadre();
    plateau.attendreQue([tache, cadre] { return cadre->findChild<FormulaireMesure *>() != nullptr; });
    // The desktop layout returns the dialog, the narrow one null. findChild also gives null when
    // it finds nothing, so a dialog that is not there would look just like the narrow case.
    return plateau.bureau() ? plateau.cadre()->findChild<DialogueFormulaire *>() : nullptr;
}

} // namespace

QList<Scene> scenesVehicules()
{
    return {
        {QStringLiteral("ecran-vehicules"), [](Plateau &plateau) { return ecranBanque(plateau, {}); },
         {Disposition::etroite, Disposition::bureau}, 900},
        {QStringLiteral("ecran-vehicules-jumeaux"),
         [](Plateau &plateau) { return ecranBanque(plateau, QStringLiteral("citroen")); },
         {Disposition::etroite, Disposition::bureau}, 700},
        {QStringLiteral("fiche-vehicule"),
         [](Plateau &plateau) {
             // The page type is spelled out because the compiler cannot deduce it from a lambda
             // passed where a std::function is expected.
             return page<EcranVehicule>(
                 plateau, [](QWidget *parent) { return new EcranVehicule(gestionnaire().services(), 7, parent); },
                 [](EcranVehicule *vue) {
                     // qobject_cast gives null for a null pointer as well as for another type, so
                     // the question can be asked before the section exists. The scene waits for
                     // both the vehicle and its file section, whichever comes last.
                     auto *fichiers = qobject_cast<SectionFichiersBanque *>(vue->sectionFichiers());
                     return vue->vehicule().has_value() && fichiers;
                 });
         },
         {Disposition::etroite, Disposition::bureau}, 1900},
        {QStringLiteral("formulaire-vehicule-nouveau"),
         [](Plateau &plateau) {
             // A new vehicle has nothing to fetch, so pret always agrees and the null test in page
             // does all the waiting: the form is ready once it has been built.
             return page<FormulaireVehicule>(
                 plateau,
                 [](QWidget *parent) { return new FormulaireVehicule(gestionnaire().services(), std::nullopt, parent); },
                 [](FormulaireVehicule *) { return true; });
         },
         {Disposition::etroite, Disposition::bureau}, 1800},
        {QStringLiteral("formulaire-vehicule-modifier"),
         [](Plateau &plateau) {
             return page<FormulaireVehicule>(
                 plateau,
                 [](QWidget *parent) {
                     // The vehicle is handed over already parsed, so here too there is no load to
                     // wait for, and the form receives the same data as the record scene.
                     return new FormulaireVehicule(gestionnaire().services(), Vehicule::json(ducato()), parent);
                 },
                 [](FormulaireVehicule *) { return true; });
         },
         {Disposition::etroite, Disposition::bureau}, 1800},
        {QStringLiteral("formulaire-mesure-nouvelle"),
         [](Plateau &plateau) { return formulaireMesure(plateau, std::nullopt, QStringLiteral("arriere")); },
         {Disposition::etroite, Disposition::bureau}, 900},
        {QStringLiteral("formulaire-mesure-autre"),
         [](Plateau &plateau) {
             // Repeats measurement 4 of ducato(), which is also in the vehicle that
             // formulaireMesure passes to the form. The two have to stay alike for the form to
             // edit a line the vehicle really holds.
             return formulaireMesure(plateau, MesureVehicule::json(mesure(4, QStringLiteral("autre"), QStringLiteral("Toit"), 320, 190,
                                                                         QStringLiteral("Rivets des barres de toit"))),
                                     std::nullopt);
         },
         {Disposition::etroite, Disposition::bureau}, 900},
    };
}

} // namespace galerie
