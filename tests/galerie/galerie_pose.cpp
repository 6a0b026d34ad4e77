// L'écran de pose, ouvert pour un poseur comme l'application l'ouvre : avant le démarrage,
// en cours avec une photo qui part pendant que la suivante du même choix attend son tour,
// et un envoi échoué avec son bouton « Réessayer ».

#include "galerie.h"

#include "ecrans/pose.h"
#include "ecrans/pose_p.h"
#include "navigation.h"
#include "widgets/image_protegee.h"
#include "widgets/navigateur.h"

#include "support/audio_factice.h"
#include "support/environnement.h"
#include "support/selecteurs_factices.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <QToolButton>

#include <memory>
#include <stdexcept>

namespace galerie {

namespace {

// Shared by the logged-in user and by the list of fitters in the jobs, so the user is one of the
// people assigned to each of them. Separate values would break that link.
constexpr qint64 idPoseur = 21;

// Le poseur : seul le droit « poser » lui ouvre les photos, le justificatif et la pause.
test::Environnement &environnementPoseur()
{
    // servir sets routes on this environment and servicesPoseur takes its services from it, so the
    // two calls must lead to the same server.
    return environnementDe(test::utilisateur(
        idPoseur, {{QStringLiteral("username"), QStringLiteral("karim")},
                   {QStringLiteral("first_name"), QStringLiteral("Karim")},
                   {QStringLiteral("nom"), QStringLiteral("Karim Trabelsi")},
                   {QStringLiteral("role"), QJsonObject{{QStringLiteral("code"), QStringLiteral("pose")},
                                                        {QStringLiteral("nom"), QStringLiteral("Pose")}}},
                   {QStringLiteral("droits"), QJsonArray{QStringLiteral("poser")}}}));
}

// Le sélecteur d'images et l'audio du poseur : des doubles, qui vivent jusqu'à la fin du
// processus comme son environnement.
SelecteursFactices &selecteurs()
{
    // Built on the first call, then returned each time. The scenes change its images through this
    // function and the screen reads the same object through its services.
    static SelecteursFactices commun;
    return commun;
}

// Gives the fitter's services with the image picker and the audio replaced by doubles.
Services servicesPoseur()
{
    // Static because the returned services only hold its address: a local object would be gone by
    // the time the screen used it.
    static AudioFactice audio;
    // A copy is modified, so the environment's own services keep their original picker and audio.
    Services services = environnementPoseur().services();
    services.selecteurs = &selecteurs();
    services.audio = &audio;
    return services;
}

// Une photo de chantier : un ciel, une façade et son enseigne, en PNG.
QByteArray photo(const QColor &facade, const QColor &enseigne, int largeur = 640, int hauteur = 480)
{
    // The pixels start uninitialised; the sky is painted over the whole rectangle first, which
    // leaves none undefined.
    QImage image(largeur, hauteur, QImage::Format_RGB32);
    QPainter peintre(&image);
    // The gradient stops at 40 % of the height, row 192 for the default 480. Below that Qt extends
    // the last colour, and the facade hides most of it.
    QLinearGradient ciel(0, 0, 0, hauteur * 0.4);
    ciel.setColorAt(0, QColor(0x9c, 0xc6, 0xe8));
    ciel.setColorAt(1, QColor(0xdd, 0xea, 0xf4));
    peintre.fillRect(image.rect(), ciel);
    // Proportions keep the drawing valid for other sizes. At 640 by 480 the facade starts at x
    // 51.2 and y 144 and reaches the bottom edge, since 0.3 + 0.7 = 1. The shapes that follow are
    // painted over it, so the order counts.
    peintre.fillRect(QRectF(largeur * 0.08, hauteur * 0.3, largeur * 0.84, hauteur * 0.7), facade);
    peintre.fillRect(QRectF(largeur * 0.14, hauteur * 0.36, largeur * 0.72, hauteur * 0.14), enseigne);
    // This opening goes down to the ground, 0.58 + 0.42 = 1, whereas the next one stops at 88 % of
    // the height.
    peintre.fillRect(QRectF(largeur * 0.2, hauteur * 0.58, largeur * 0.26, hauteur * 0.42), QColor(0x3a, 0x4a, 0x55));
    peintre.fillRect(QRectF(largeur * 0.54, hauteur * 0.58, largeur * 0.26, hauteur * 0.3), QColor(0x6f, 0x8c, 0x9c));
    // The painter is closed before the image is encoded.
    peintre.end();
    QByteArray octets;
    // The encoder writes through the buffer into octets; the PNG format is given by name because
    // there is no file name to infer it from.
    QBuffer tampon(&octets);
    tampon.open(QIODevice::WriteOnly);
    image.save(&tampon, "PNG");
    return octets;
}

// Les photos que l'installateur choisit : de vrais fichiers, dans un dossier du processus.
QString fichierPhoto(const QString &nom, const QByteArray &octets)
{
    // The folder is static so that the files outlast this function: the screen opens them later,
    // when it sends them. QTemporaryDir removes the folder with its content when it is destroyed
    // at the end of the process.
    static QTemporaryDir dossier;
    // An invalid folder stops the scene with an exception at once, instead of leaving it waiting
    // for a photo that cannot exist.
    if (!dossier.isValid())
        throw std::runtime_error("dossier temporaire impossible à créer");
    // All files share one folder, so a name used twice would overwrite the earlier photo.
    const QString chemin = dossier.filePath(nom);
    QFile fichier(chemin);
    // A partial write counts as a failure, just like a failed opening. On success the file is
    // closed by its destructor on return, before the caller can use the path.
    if (!fichier.open(QIODevice::WriteOnly) || fichier.write(octets) != octets.size())
        throw std::runtime_error("photo d'exemple impossible à écrire");
    return chemin;
}

// Serves both for the photos listed in a job and for the server's answer to an upload, which have
// the same shape.
QJsonObject photoServeur(const QString &moment, const QString &url, std::optional<qint64> point = std::nullopt)
{
    QJsonObject o{{QStringLiteral("moment"), moment}, {QStringLiteral("url"), url}};
    // Without a point of sale the key is left out altogether rather than sent as null.
    if (point)
        o.insert(QStringLiteral("point_de_vente"), *point);
    return o;
}

// An item to install, with its size in centimetres. The material's id is the item's id plus 100,
// so item 1 uses material 101 and the two numberings do not overlap for the small ids used here.
QJsonObject element(qint64 id, const QString &designation, int quantite, int largeur, int hauteur,
                    const QString &matiere, std::optional<qint64> point = std::nullopt)
{
    QJsonObject o{{QStringLiteral("id"), id},
                  {QStringLiteral("designation"), designation},
                  {QStringLiteral("quantite"), quantite},
                  {QStringLiteral("largeur_cm"), largeur},
                  {QStringLiteral("hauteur_cm"), hauteur},
                  {QStringLiteral("matiere_detail"),
                   QJsonObject{{QStringLiteral("id"), id + 100}, {QStringLiteral("designation"), matiere}}}};
    // As for photos, the key is absent when the item belongs to no point of sale in particular.
    if (point)
        o.insert(QStringLiteral("point_de_vente"), *point);
    return o;
}

QJsonObject action(const QString &code, const QString &libelle)
{
    return {{QStringLiteral("code"), code}, {QStringLiteral("libelle"), libelle},
            {QStringLiteral("style"), QStringLiteral("primaire")}};
}

// Un travail de pose chez le client ; `plus` remplace ou ajoute des membres.
QJsonObject travailPose(qint64 id, const QJsonObject &plus)
{
    // The date is today at 8:30, so the job always falls on the day of the run and the displayed
    // date changes with it. Photos, items and actions start as empty arrays, which leaves those
    // keys present when a scene does not fill them.
    QJsonObject t{
        {QStringLiteral("id"), id},
        {QStringLiteral("reference"), QStringLiteral("T-2026-0%1").arg(id)},
        {QStringLiteral("titre"), QStringLiteral("Enseigne drapeau et vitrophanie")},
        {QStringLiteral("client"), QJsonObject{{QStringLiteral("id"), 60},
                                               {QStringLiteral("nom"), QStringLiteral("Café des Arts")},
                                               {QStringLiteral("contact"), QStringLiteral("M. Ben Amor, gérant")},
                                               {QStringLiteral("telephone"), QStringLiteral("+216 73 225 410")}}},
        {QStringLiteral("priorite"), 1},
        {QStringLiteral("commercial"), QJsonObject{{QStringLiteral("id"), 3}, {QStringLiteral("nom"), QStringLiteral("Nadia Gharbi")}}},
        {QStringLiteral("date_pose"), QDateTime(QDate::currentDate(), QTime(8, 30)).toString(Qt::ISODate)},
        {QStringLiteral("lieu_pose"), QStringLiteral("Avenue Habib Bourguiba, Sousse")},
        {QStringLiteral("vehicule"), QStringLiteral("Partner 123 TU 4567")},
        {QStringLiteral("poseurs"),
         QJsonArray{QJsonObject{{QStringLiteral("id"), idPoseur}, {QStringLiteral("nom"), QStringLiteral("Karim Trabelsi")}},
                    QJsonObject{{QStringLiteral("id"), 22}, {QStringLiteral("nom"), QStringLiteral("Hedi Mansour")}}}},
        {QStringLiteral("photos_rapport"), QStringLiteral("avant_apres")},
        {QStringLiteral("photos"), QJsonArray{}},
        {QStringLiteral("elements"), QJsonArray{}},
        {QStringLiteral("actions"), QJsonArray{}},
    };
    // Members are replaced whole, not merged. A scene that passes its own client with a name and a
    // telephone therefore loses the default contact, and one that passes an empty lieu_pose clears
    // the address.
    for (auto it = plus.begin(); it != plus.end(); ++it)
        t.insert(it.key(), it.value());
    return t;
}

// Le serveur du poseur rend le travail et les images de ses photos.
void servir(const QJsonObject &travail, const QList<std::pair<QString, QByteArray>> &images)
{
    // Call this before ouvrir, so that the job and its pictures already have replies when the
    // screen asks for them.
    test::ServeurTest &serveur = environnementPoseur().serveur;
    // The path comes from the job's own id: 5201 is served at /api/v1/travaux/5201/. An object
    // without an id would give 0 here, but travailPose always sets one.
    serveur.route("GET", QStringLiteral("/api/v1/travaux/%1/").arg(travail.value(QStringLiteral("id")).toInteger()),
                  test::ReponseScriptee::json(QJsonDocument(travail).toJson(QJsonDocument::Compact)));
    // Each url must be the very string placed in the job's photos. An empty list is valid and adds
    // no route.
    for (const auto &[url, octets] : images)
        serveur.route("GET", url, test::ReponseScriptee{200, {{"Content-Type", "image/png"}}, octets});
}

// L'écran de pose montré par le navigateur du plateau ; aucun avant son ouverture.
EcranPose *ecranMontre(Navigateur *navigateur)
{
    // There may be no current page yet; both steps below accept null and the function then returns
    // null.
    QWidget *page = navigateur->pageCourante();
    // The page can be the screen itself or a container around it, so the cast is tried before the
    // search among its children.
    if (auto *ecran = qobject_cast<EcranPose *>(page))
        return ecran;
    return page ? page->findChild<EcranPose *>() : nullptr;
}

// Chargé, et ses photos du serveur arrivées.
bool pret(EcranPose *ecran)
{
    // ecranMontre returns null until the page opens, so null simply means not ready.
    if (!ecran || !ecran->travailMontre())
        return false;
    // Only visible images still waiting hold the scene back. A hidden image may never be loaded,
    // and one that has left the waiting state, whatever the outcome, no longer blocks.
    for (const ImageProtegee *image : ecran->findChildren<ImageProtegee *>())
        if (image->isVisible() && image->etat() == ImageProtegee::Etat::attente)
            return false;
    return true;
}

// Ouvre la pose comme le fait l'application ; `ensuite` (appelé une fois l'écran chargé,
// jusqu'à ce qu'il réponde vrai) mène la scène.
QWidget *ouvrir(Plateau &plateau, qint64 id, std::function<bool(EcranPose *)> ensuite = {})
{
    // Held in a shared pointer that the condition captures, so the opening task remains alive
    // while the condition exists.
    auto tache = std::make_shared<QCoro::Task<QVariant>>(ouvrirTravail(plateau.page(), servicesPoseur(), id, Vue::pose));
    Navigateur *navigateur = plateau.navigateur();
    plateau.attendreQue([tache, navigateur, ensuite] {
        // The screen is looked up again at each evaluation rather than remembered, so the
        // condition follows the page currently shown.
        EcranPose *ecran = ecranMontre(navigateur);
        // The order protects ensuite: it is called only with a loaded, non-null screen. An empty
        // std::function is tested first because calling it would throw.
        return pret(ecran) && (!ensuite || ensuite(ecran));
    });
    return nullptr;
}

// Avant le démarrage : les raccourcis, les informations, les instructions, le choix du
// justificatif, la bande des photos avant pose et « Démarrer la pose ».
QWidget *avantDemarrage(Plateau &plateau)
{
    // The id appears in the job, in its route and in the photo's path; the three must move
    // together.
    const qint64 id = 5201;
    const QString url = QStringLiteral("/media/photos/5201/avant-1.png");
    // The job has one photo taken before the work and a single action, starting the installation.
    // No pose_debut is given, as the work has not begun.
    servir(travailPose(id, {{QStringLiteral("statut"), QStringLiteral("livraison_pose")},
                            {QStringLiteral("statut_libelle"), QStringLiteral("Livraison ou pose")},
                            {QStringLiteral("numero_etape"), 11},
                            {QStringLiteral("instructions_pose"),
                             QStringLiteral("Accès par l’arrière du bâtiment. Nacelle réservée jusqu’à 12 h.")},
                            {QStringLiteral("photos"), QJsonArray{photoServeur(QStringLiteral("avant"), url)}},
                            {QStringLiteral("elements"),
                             QJsonArray{element(1, QStringLiteral("Drapeau double face"), 1, 60, 80,
                                                QStringLiteral("Dibond 3 mm")),
                                        element(2, QStringLiteral("Vitrophanie horaires"), 2, 45, 30,
                                                QStringLiteral("Vinyle monomère blanc"))}},
                            {QStringLiteral("actions"),
                             QJsonArray{action(QStringLiteral("demarrer_pose"), QStringLiteral("Démarrer la pose"))}}}),
           {{url, photo(QColor(0xc9, 0xb8, 0x9a), QColor(0x8a, 0x7f, 0x70))}});
    // No further step is passed, so the scene is ready as soon as the job and its visible photo
    // have loaded.
    return ouvrir(plateau, id);
}

// The store title joins the brand and the last word of the name, which section finds with index
// -1: a name ending in "Lac" gives the brand followed by "Lac". A place name of several words
// would keep only its last one. The store's id is the point's id plus 40, so point 1 refers to
// store 41.
QJsonObject point(qint64 id, const QString &nom, const QString &enseigne, const QString &gouvernorat,
                  const QString &adresse, const QString &contact)
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("nom"), nom},
            {QStringLiteral("adresse"), adresse},
            {QStringLiteral("contact"), contact},
            {QStringLiteral("magasin_detail"),
             QJsonObject{{QStringLiteral("id"), id + 40}, {QStringLiteral("enseigne"), enseigne},
                         {QStringLiteral("titre"), QString(enseigne + u' ' + nom.section(u' ', -1))},
                         {QStringLiteral("gouvernorat"), gouvernorat}}}};
}

// Une pose en cours par point de vente : le premier point a ses photos, le second aucune ;
// l'installateur vient de choisir deux photos après pose pour le premier.
QWidget *enCoursAvecEnvois(Plateau &plateau)
{
    const qint64 id = 5202;
    // Both addresses are used twice, in the job's photos and in the list of served images, so they
    // are named once here.
    const QString avant = QStringLiteral("/media/photos/5202/avant-1.png");
    const QString apres = QStringLiteral("/media/photos/5202/apres-1.png");
    // Items 1 and 2 and both photos belong to point 1; point 2 has item 3 alone, no photo and an
    // empty contact. The general address is cleared because each point brings its own.
    servir(travailPose(id, {{QStringLiteral("titre"), QStringLiteral("Habillage des caisses, campagne printemps")},
                            {QStringLiteral("client"), QJsonObject{{QStringLiteral("id"), 61},
                                                                   {QStringLiteral("nom"), QStringLiteral("Monoprix Tunisie")},
                                                                   {QStringLiteral("telephone"), QStringLiteral("71 960 300")}}},
                            {QStringLiteral("statut"), QStringLiteral("pose_en_cours")},
                            {QStringLiteral("statut_libelle"), QStringLiteral("Pose en cours")},
                            {QStringLiteral("numero_etape"), 11},
                            {QStringLiteral("pose_debut"), QDateTime(QDate::currentDate(), QTime(9, 10)).toString(Qt::ISODate)},
                            {QStringLiteral("lieu_pose"), QString()},
                            {QStringLiteral("par_point_de_vente"), true},
                            {QStringLiteral("points_de_vente"),
                             QJsonArray{point(1, QStringLiteral("Monoprix Lac"), QStringLiteral("Monoprix"),
                                              QStringLiteral("Tunis"), QStringLiteral("Rue du Lac Léman, Berges du Lac"),
                                              QStringLiteral("Mme Saidi, responsable magasin")),
                                        point(2, QStringLiteral("Monoprix Ennasr"), QStringLiteral("Monoprix"),
                                              QStringLiteral("Ariana"), QStringLiteral("Avenue Hédi Nouira, Ennasr 2"),
                                              QString())}},
                            {QStringLiteral("photos"),
                             QJsonArray{photoServeur(QStringLiteral("avant"), avant, 1),
                                        photoServeur(QStringLiteral("apres"), apres, 1)}},
                            {QStringLiteral("elements"),
                             QJsonArray{element(1, QStringLiteral("Habillage caisse"), 6, 120, 40,
                                                QStringLiteral("Vinyle monomère blanc"), 1),
                                        element(2, QStringLiteral("Kakémono entrée"), 1, 85, 200,
                                                QStringLiteral("Bâche frontlit 510 g"), 1),
                                        element(3, QStringLiteral("Habillage caisse"), 4, 120, 40,
                                                QStringLiteral("Vinyle monomère blanc"), 2)}},
                            {QStringLiteral("actions"),
                             QJsonArray{action(QStringLiteral("terminer_pose"), QStringLiteral("Terminer la pose"))}}}),
           {{avant, photo(QColor(0xe4, 0xe0, 0xd8), QColor(0xd0, 0x33, 0x3a))},
            {apres, photo(QColor(0xe4, 0xe0, 0xd8), QColor(0x2e, 0x8b, 0x57))}});
    // Le serveur ne confirme pas le premier envoi avant la photo : la seconde attend.
    test::ReponseScriptee lente = test::ReponseScriptee::json(
        QJsonDocument(photoServeur(QStringLiteral("apres"), QStringLiteral("/media/photos/5202/apres-2.png"), 1))
            .toJson(QJsonDocument::Compact),
        201);
    // Ten seconds pass before the status is sent. The first upload must still be running when the
    // scene is judged ready; an earlier answer would let the second photo start and the expected
    // state below would be missed.
    lente.delaiAvantStatutMs = 10'000;
    // This route must exist before the click further down triggers the upload.
    environnementPoseur().serveur.route("POST", QStringLiteral("/api/v1/travaux/%1/photos/").arg(id), lente);
    // Both files are written to disk before the screen opens, and in the order in which they will
    // be sent.
    const QStringList choisies{
        fichierPhoto(QStringLiteral("caisse-3.png"), photo(QColor(0xe4, 0xe0, 0xd8), QColor(0x2e, 0x8b, 0x57))),
        fichierPhoto(QStringLiteral("caisse-4.png"), photo(QColor(0xdc, 0xd6, 0xcc), QColor(0x2e, 0x8b, 0x57)))};

    // Records that the photos have been chosen. It is shared because the lambda is not mutable and
    // its copies must agree on the value.
    auto choisi = std::make_shared<bool>(false);
    return ouvrir(plateau, id, [choisi, choisies](EcranPose *ecran) {
        // The strip is found by its object name, which tells it from the one for photos taken
        // before. It can be missing while the screen is being built, and its add tile can be
        // missing too.
        auto *bande = ecran->findChild<pose::BandePhotos *>(QStringLiteral("bandeApres"));
        if (!bande || !bande->tuileAjout())
            return false;
        // The photos are chosen during one pass and the result is checked in later ones, hence the
        // false at the end. The flag is raised before the click, so that an evaluation occurring
        // during the click cannot choose them twice.
        if (!*choisi) {
            *choisi = true;
            // Must precede the click, which is what makes the screen ask the picker for images.
            // The assignment also replaces whatever list another scene left in the shared picker.
            selecteurs().images = choisies;
            bande->tuileAjout()->click();
            return false;
        }
        const QList<pose::TuileEnvoi *> tuiles = bande->tuilesEnvoi();
        // Two photos were chosen, yet one pending upload and one tile are expected: the second
        // photo is not listed until the first has been confirmed. The visible wheel shows that the
        // first is in progress. The size is checked before first(), which needs a non-empty list.
        return ecran->enAttente().size() == 1 && tuiles.size() == 1 && tuiles.first()->roue()->isVisible();
    });
}

// Une pose en cours en photos de pose seules, dont le seul envoi a échoué : la tuile offre
// « Réessayer » et la barre de message dit l'erreur.
QWidget *envoiEchoue(Plateau &plateau)
{
    // A separate id keeps this job's upload route apart from the slow one of the previous scene on
    // the same server.
    const qint64 id = 5203;
    // Here the report asks for photos of the installation only, and the default pair of fitters is
    // replaced by the user alone. No server photo is listed, so the list of images to serve is
    // empty.
    servir(travailPose(id, {{QStringLiteral("statut"), QStringLiteral("pose_en_cours")},
                            {QStringLiteral("statut_libelle"), QStringLiteral("Pose en cours")},
                            {QStringLiteral("numero_etape"), 11},
                            {QStringLiteral("pose_debut"), QDateTime(QDate::currentDate(), QTime(14, 5)).toString(Qt::ISODate)},
                            {QStringLiteral("photos_rapport"), QStringLiteral("pose")},
                            {QStringLiteral("poseurs"), QJsonArray{QJsonObject{{QStringLiteral("id"), idPoseur},
                                                                               {QStringLiteral("nom"), QStringLiteral("Karim Trabelsi")}}}},
                            {QStringLiteral("elements"),
                             QJsonArray{element(1, QStringLiteral("Drapeau double face"), 1, 60, 80,
                                                QStringLiteral("Dibond 3 mm"))}},
                            {QStringLiteral("actions"),
                             QJsonArray{action(QStringLiteral("terminer_pose"), QStringLiteral("Terminer la pose"))}}}),
           {});
    // The server refuses at once with status 500 and a JSON detail, the text of the error to
    // display.
    environnementPoseur().serveur.route("POST", QStringLiteral("/api/v1/travaux/%1/photos/").arg(id),
                                        test::ReponseScriptee::json(R"({"detail":"Disque plein."})", 500));
    // One file is enough, and its name differs from those of the other scene because the folder is
    // shared.
    const QStringList choisies{
        fichierPhoto(QStringLiteral("drapeau.png"), photo(QColor(0xb5, 0x4a, 0x3c), QColor(0xf2, 0xd4, 0x5c)))};

    auto choisi = std::make_shared<bool>(false);
    return ouvrir(plateau, id, [choisi, choisies](EcranPose *ecran) {
        auto *bande = ecran->findChild<pose::BandePhotos *>(QStringLiteral("bandeApres"));
        if (!bande || !bande->tuileAjout())
            return false;
        // Same sequence as in the previous scene: raise the flag, fill the picker, click, then
        // leave the checking to the next passes.
        if (!*choisi) {
            *choisi = true;
            selecteurs().images = choisies;
            bande->tuileAjout()->click();
            return false;
        }
        const QList<pose::TuileEnvoi *> tuiles = bande->tuilesEnvoi();
        // A failed upload stays in the pending list with its echec flag raised. Each first() comes
        // after a size test that guarantees an element, and the last check makes sure that the
        // retry button can be seen.
        return ecran->enAttente().size() == 1 && ecran->enAttente().first()->echec && tuiles.size() == 1
               && tuiles.first()->boutonReessayer()->isVisible();
    });
}

} // namespace

// The functions match the type a scene expects and are passed directly. Each uses its own job,
// 5201 to 5203, so the routes they leave on the shared server do not replace one another, whatever
// the order in which the scenes run.
QList<Scene> scenesPose()
{
    return {
        {QStringLiteral("ecran-pose-avant-demarrage"), avantDemarrage, {Disposition::etroite, Disposition::bureau}, 1000},
        {QStringLiteral("ecran-pose-envois"), enCoursAvecEnvois, {Disposition::etroite, Disposition::bureau}, 1500},
        {QStringLiteral("ecran-pose-envoi-echoue"), envoiEchoue, {Disposition::etroite, Disposition::bureau}, 1100},
    };
}

} // namespace galerie
