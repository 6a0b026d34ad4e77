// La fiche d'un magasin avec son mobilier, ses habillages et ses fichiers ; le formulaire
// d'un mobilier ; la section des fichiers d'une banque et le formulaire d'un fichier.

#include "galerie.h"

#include "ecrans/magasins.h"
#include "ecrans/magasins_mobilier.h"
#include "widgets/communs.h"
#include "widgets/fichiers_banque.h"
#include "widgets/image_protegee.h"
#include "widgets/navigateur.h"

#include "support/environnement.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QPainter>

#include <memory>

namespace galerie {

namespace {

using modeles::Magasin;

// The url is derived from the id and the file name: id 4 with entree.jpg gives
// /media/magasins/31/4/entree.jpg. scripterFiche must route exactly that path for a picture to
// load, and the 31 has to agree with the id in ficheJson.
QJsonObject fichier(qint64 id, const QString &type, const QString &nom, const QString &nomFichier, bool image)
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("type"), type},
            {QStringLiteral("nom"), nom},
            {QStringLiteral("nom_fichier"), nomFichier},
            {QStringLiteral("est_image"), image},
            {QStringLiteral("url"), QStringLiteral("/media/magasins/31/%1/%2").arg(id).arg(nomFichier)}};
}

// Ids are unique and run from 1 to 6. The order matters to the scenes below: they take first() for
// the file form and mid(0, 2) for the section labelled without photo, so the two leading entries
// must stay non-images. Entries 2, 5 and 6 carry an empty name and leave just the file name to
// show.
QJsonArray fichiers()
{
    return {fichier(1, QStringLiteral("gabarit"), QStringLiteral("TG entrée 1:10"), QStringLiteral("tg-entree.pdf"), false),
            fichier(2, QStringLiteral("gabarit"), QString(), QStringLiteral("fronton-ac.ai"), false),
            fichier(3, QStringLiteral("autre"), QStringLiteral("Règlement de pose"), QStringLiteral("reglement.pdf"), false),
            fichier(4, QStringLiteral("photo"), QStringLiteral("Entrée"), QStringLiteral("entree.jpg"), true),
            fichier(5, QStringLiteral("photo"), QString(), QStringLiteral("caisses.png"), true),
            fichier(6, QStringLiteral("photo"), QString(), QStringLiteral("allee.png"), true)};
}

// Merges the measurements with the identity of the piece. An empty cotes object is accepted and
// simply leaves those keys out of the result.
QJsonObject piece(qint64 id, const QString &type, const QString &nom, const QJsonObject &cotes)
{
    // Works on a copy. The three inserts come afterwards and replace a key of the same name, so
    // id, type and nom win over whatever cotes holds.
    QJsonObject o = cotes;
    o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("type"), type);
    o.insert(QStringLiteral("nom"), nom);
    return o;
}

// Single source for the store: scripterFiche sends it as the server's reply and magasinFiche
// parses it directly, so scenes that load the record and scenes that are handed it show the same
// data.
QJsonObject ficheJson()
{
    // One person stands both as the author of the first piece's measurements and as the last to
    // modify the record.
    const QJsonObject mesureur{{QStringLiteral("id"), 2}, {QStringLiteral("nom"), QStringLiteral("Karim Jlassi")}};
    // Dimensions are strings such as "120.0", while quantite and the coordinates are numbers; keep
    // those types when adding entries. The three pieces cover three cases: the first fully
    // measured, the second with no measurement at all, the third with a quantity and a length
    // alone.
    return {
        {QStringLiteral("id"), 31},
        {QStringLiteral("enseigne"), QStringLiteral("Carrefour")},
        {QStringLiteral("nom"), QStringLiteral("La Marsa")},
        {QStringLiteral("format"), QStringLiteral("hypermarche")},
        {QStringLiteral("format_libelle"), QStringLiteral("Hypermarché")},
        {QStringLiteral("gouvernorat"), QStringLiteral("Tunis")},
        {QStringLiteral("zone"), QStringLiteral("Grand Tunis et Nord")},
        {QStringLiteral("contact"), QStringLiteral("Mme Gharbi, 71 222 333")},
        {QStringLiteral("remarques"), QStringLiteral("Pose avant 8 h ou après 21 h. Badge à retirer à l’accueil.")},
        {QStringLiteral("sources"),
         QStringLiteral("https://intranet.carrefour.example/releves/la-marsa/2026/mars/releve-complet-du-magasin-avec-"
                        "toutes-les-tetes-de-gondole\nRelevé papier du 12 mars, classé au bureau")},
        {QStringLiteral("latitude"), 36.8782},
        {QStringLiteral("longitude"), 10.3247},
        {QStringLiteral("mobilier"),
         QJsonArray{piece(1, QStringLiteral("tg"), QStringLiteral("TG entrée"),
                          {{QStringLiteral("quantite"), 2},
                           {QStringLiteral("fronton_largeur_cm"), "120.0"},
                           {QStringLiteral("fronton_hauteur_cm"), "30.0"},
                           {QStringLiteral("cotes_largeur_cm"), "40.0"},
                           {QStringLiteral("cotes_hauteur_cm"), "150.0"},
                           {QStringLiteral("cotes_profondeur_cm"), "35.0"},
                           {QStringLiteral("remarque"), QStringLiteral("Fronton aimanté")},
                           {QStringLiteral("mesure_par"), mesureur},
                           {QStringLiteral("mesure_le"), QStringLiteral("2026-03-12T09:00:00")}}),
                    piece(2, QStringLiteral("tg"), QString(), {}),
                    piece(3, QStringLiteral("cp"), QString(),
                          {{QStringLiteral("quantite"), 6}, {QStringLiteral("longueur_cm"), "120.0"}})}},
        {QStringLiteral("habillages"),
         QJsonArray{QJsonObject{{QStringLiteral("id"), 4},
                                {QStringLiteral("reference"), QStringLiteral("T-2026-0412")},
                                {QStringLiteral("titre"), QStringLiteral("Rentrée scolaire, têtes de gondole")},
                                {QStringLiteral("client"), QStringLiteral("Carthage Distribution")},
                                {QStringLiteral("statut_libelle"), QStringLiteral("En pose")},
                                {QStringLiteral("date_pose"), QStringLiteral("2026-09-01T08:00:00")}}}},
        {QStringLiteral("fichiers"), fichiers()},
        {QStringLiteral("cree_par"), QJsonObject{{QStringLiteral("id"), 1}, {QStringLiteral("nom"), QStringLiteral("Sami Trabelsi")}}},
        {QStringLiteral("cree_le"), QStringLiteral("2026-03-02T10:00:00")},
        {QStringLiteral("modifie_par"), mesureur},
        {QStringLiteral("modifie_le"), QStringLiteral("2026-03-12T11:00:00")},
    };
}

// Une photo d'exemple : un dégradé et un bandeau, pour que les vignettes se distinguent.
QByteArray photo(const QColor &couleur)
{
    // A QImage built from a size holds uninitialised pixels. The first fillRect covers the whole
    // rectangle, so nothing random reaches the PNG.
    QImage image(320, 240, QImage::Format_RGB32);
    QPainter peintre(&image);
    // The axis joins opposite corners, which makes the gradient diagonal.
    QLinearGradient degrade(0, 0, 320, 240);
    // lighter(150) multiplies the brightness by 1.5 and darker(130) divides it by 1.3: a colour
    // whose strongest channel is 154 runs from about 231 to about 118.
    degrade.setColorAt(0, couleur.lighter(150));
    degrade.setColorAt(1, couleur.darker(130));
    peintre.fillRect(image.rect(), degrade);
    // The band covers rows 160 to 189. Its alpha of 160 out of 255, about 63 %, lets the gradient
    // show through, and it must be painted after it.
    peintre.fillRect(QRect(0, 160, 320, 30), QColor(255, 255, 255, 160));
    // Painting is finished explicitly so that no painter is still active on the image when save
    // reads it.
    peintre.end();
    QByteArray octets;
    // The buffer writes straight into octets. Being declared after it, the buffer is also
    // destroyed first.
    QBuffer tampon(&octets);
    tampon.open(QIODevice::WriteOnly);
    // The format has to be named, since a buffer has no file extension from which Qt could deduce
    // it.
    image.save(&tampon, "PNG");
    return octets;
}

// Une gérante de la banque : la fiche montre ses actions.
test::Environnement &gerante()
{
    // Scenes call this function again for the services after scripterFiche has set the routes
    // through it. Both calls must reach the same environment, or the screen would query a server
    // without those routes.
    return environnementDe(test::utilisateur(
        73, {{QStringLiteral("droits"), QJsonArray{QStringLiteral("gerer_magasins")}},
             {QStringLiteral("nom"), QStringLiteral("Nadia Mansour")}}));
}

// Sets up the record and its three pictures. Call it before creating the widgets, because they may
// send their requests as soon as they exist.
void scripterFiche()
{
    test::Environnement &e = gerante();
    e.serveur.route("GET", QStringLiteral("/api/v1/magasins/31/"), test::ReponseScriptee::json(test::texteJson(ficheJson())));
    // Paths are relative to the media folder of store 31 and repeat the id and file name of the
    // three photo entries in fichiers(). If one side changes without the other, that thumbnail
    // never reaches the image state the scenes wait for.
    const QList<std::pair<QString, QColor>> photos{{QStringLiteral("4/entree.jpg"), QColor(0x14, 0x72, 0x9A)},
                                                  {QStringLiteral("5/caisses.png"), QColor(0xB4, 0x6A, 0x18)},
                                                  {QStringLiteral("6/allee.png"), QColor(0x1E, 0x7A, 0x3C)}};
    for (const auto &[chemin, couleur] : photos) {
        test::ReponseScriptee r;
        // photo() encodes PNG whatever the route is called, so entree.jpg is announced as
        // image/png too.
        r.entetes = {{"Content-Type", "image/png"}};
        r.corps = photo(couleur);
        e.serveur.route("GET", QStringLiteral("/media/magasins/31/") + chemin, r);
    }
}

// Takes the model from the JSON without a request, for scenes that hand it directly to a form or a
// section.
Magasin magasinFiche()
{
    return Magasin::json(ficheJson());
}

} // namespace

// Each scene builds its widgets, gives attendreQue a condition that tells when the picture is
// ready, then returns a widget or null.
QList<Scene> scenesMagasinsFiche()
{
    return {
        {QStringLiteral("fiche-magasin"),
         [](Plateau &plateau) -> QWidget * {
             scripterFiche();
             // The page factory fills this pointer and the waiting condition reads it, hence the
             // shared ownership. QPointer falls back to null if the screen is destroyed, so the
             // condition does not follow a dead address.
             auto vue = std::make_shared<QPointer<EcranMagasin>>();
             auto tache = std::make_shared<QCoro::Task<QVariant>>(plateau.navigateur()->pousser(PageOrvane{
                 [vue](QWidget *parent) -> QWidget * {
                     *vue = new EcranMagasin(gerante().services(), 31, parent);
                     return *vue;
                 }}));
             // The condition captures tache as well as vue, which keeps the navigation task alive
             // at least as long as the condition itself.
             plateau.attendreQue([vue, tache] {
                 if (!*vue || !(*vue)->sectionFichiers())
                     return false;
                 // One thumbnail in another state is enough to keep waiting. The section is tested
                 // for null first, because it may not exist yet when the condition is evaluated.
                 for (VignetteFichier *v : (*vue)->sectionFichiers()->vignettes())
                     if (v->image()->etat() != ImageProtegee::Etat::image)
                         return false;
                 return true;
             });
             return nullptr;
         },
         {Disposition::etroite, Disposition::bureau}, 2200},
        {QStringLiteral("formulaire-mobilier"),
         [](Plateau &plateau) -> QWidget * {
             // first() requires a non-empty list; ficheJson supplies three pieces and puts the
             // fully measured one in front.
             const Magasin m = magasinFiche();
             auto tache = std::make_shared<QCoro::Task<std::optional<Magasin>>>(
                 ouvrirFormulaireMobilier(plateau.page(), gerante().services(), m, m.mobilier.first(), std::nullopt));
             QWidget *cadre = plateau.cadre();
             // The task only yields a store, not the form, so the form is found by searching the
             // frame by type.
             plateau.attendreQue([tache, cadre] { return cadre->findChild<FormulaireMobilier *>() != nullptr; });
             // On the desktop layout the dialogue is returned; the narrow layout returns null.
             return plateau.bureau() ? plateau.cadre()->findChild<DialogueFormulaire *>() : nullptr;
         },
         {Disposition::etroite, Disposition::bureau}, 1000},
        {QStringLiteral("section-fichiers-banque"),
         [](Plateau &plateau) -> QWidget * {
             scripterFiche();
             plateau.sansMarges();
             const Magasin m = magasinFiche();
             // Left as constructed and shared by the three sections: this scene opens no form and
             // starts no operation.
             OperationsFichiers<Magasin> operations;
             auto *gerable = new SectionFichiersBanque(gerante().services(),
                                                       {.fichiers = m.fichiers, .gerer = true,
                                                        .titreSelecteur = QStringLiteral("Photo, gabarit ou document du magasin")},
                                                       operations);
             // Files 1 and 2 are both templates, so this section has no photo to wait for.
             auto *lecture = new SectionFichiersBanque(gerante().services(),
                                                       {.fichiers = m.fichiers.mid(0, 2), .gerer = false}, operations);
             // fichiers is not named in the initialiser and stays empty, which gives the section
             // with management allowed but nothing to manage.
             auto *vide = new SectionFichiersBanque(gerante().services(), {.gerer = true}, operations);
             plateau.poser(planche({{QStringLiteral("qui peut gérer"), gerable},
                                    {QStringLiteral("lecture seule, sans photo"), lecture},
                                    {QStringLiteral("aucun fichier"), vide}}));
             // Waiting on the first section is sufficient: the second holds no photo and the third
             // no file.
             plateau.attendreQue([gerable] {
                 for (VignetteFichier *v : gerable->vignettes())
                     if (v->image()->etat() != ImageProtegee::Etat::image)
                         return false;
                 return true;
             });
             return nullptr;
         },
         {Disposition::etroite, Disposition::bureau}, 0},
        {QStringLiteral("formulaire-fichier"),
         [](Plateau &plateau) -> QWidget * {
             // The section also displays the photos, so their routes are needed even though the
             // scene is about the form.
             scripterFiche();
             const Magasin m = magasinFiche();
             auto *section = new SectionFichiersBanque(gerante().services(),
                                                       {.fichiers = m.fichiers, .gerer = true}, OperationsFichiers<Magasin>{});
             plateau.poser(section);
             // The section is placed in the plateau before the form is opened, and the condition
             // below then looks for that form in the frame. The file chosen is number 1, a PDF
             // template.
             section->gererFichier(m.fichiers.first());
             QWidget *cadre = plateau.cadre();
             plateau.attendreQue([cadre] { return cadre->findChild<FormulaireFichier *>() != nullptr; });
             return plateau.bureau() ? plateau.cadre()->findChild<DialogueFormulaire *>() : nullptr;
         },
         {Disposition::etroite, Disposition::bureau}, 700},
    };
}

} // namespace galerie
