// L'écran de pose contre le serveur de test : la file des photos (une à une, échec puis nouvel
// essai, envoi lent), la fermeture avec des photos en attente, un fichier illisible, les liens
// de l'en-tête et le choix du point de vente.

#include "ecrans/pose.h"
#include "ecrans/pose_p.h"

#include "push.h"
#include "widgets/chrome.h"
#include "widgets/image_protegee.h"
#include "widgets/pause.h"

#include "support/fenetre_essai.h"
#include "support/reponses_en_route.h"

#include <QBuffer>
#include <QDialog>
#include <QImage>
#include <QJsonArray>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace test;

namespace {

// Drives EcranPose against a scripted server, then reads back both the widgets and the requests
// received. Essai holds the bench, a folder for images and the window, and waits until the job is
// shown before a test goes on. A photo goes from the fake selector to the screen's queue, then out
// as a POST, and a confirmed upload is followed by a new GET of the job. Tests set the selector
// and the upload route before the click that needs them. Counts of requests tell what was sent,
// while the queue and its tiles tell what is still pending or failed.
const qint64 idTravail = 51;
// Both paths spell out the 51 of idTravail. They must change together, or the screen asks for a
// path that has no route.
const QString cheminTravail = QStringLiteral("/api/v1/travaux/51/");
const QString cheminPhotos = QStringLiteral("/api/v1/travaux/51/photos/");

// The code is also the last part of the transition's path, as in transitions/demarrer_pose/.
QJsonObject actionJson(const QString &code, const QString &libelle)
{
    return {{QStringLiteral("code"), code}, {QStringLiteral("libelle"), libelle}, {QStringLiteral("style"), QStringLiteral("primaire")}};
}

// Une pose en cours, sans points, que le poseur peut terminer.
QJsonObject poseEnCours(const QJsonObject &plus = {})
{
    // The empty photos array matters: with no photo the job can't be finished yet, and the tests
    // add what they need through plus.
    QJsonObject t{
        {QStringLiteral("statut"), QStringLiteral("pose_en_cours")},
        {QStringLiteral("statut_libelle"), QStringLiteral("Pose en cours")},
        {QStringLiteral("numero_etape"), 11},
        {QStringLiteral("lieu_pose"), QStringLiteral("Dépôt Zitouna, Mégrine")},
        {QStringLiteral("photos_rapport"), QStringLiteral("pose")},
        {QStringLiteral("actions"), QJsonArray{actionJson(QStringLiteral("terminer_pose"), QStringLiteral("Terminer la pose"))}},
        {QStringLiteral("photos"), QJsonArray{}},
    };
    // insert replaces the value of an existing key, it doesn't merge. Passing an empty actions
    // array, for instance, removes terminer_pose altogether.
    for (auto it = plus.begin(); it != plus.end(); ++it)
        t.insert(it.key(), it.value());
    return travailJson(idTravail, t);
}

// The number ends up in the URL, so two replies can be told apart: photoJson(2) gives
// /media/photos/2/p.jpg.
QByteArray photoJson(int n)
{
    return texteJson({{QStringLiteral("moment"), QStringLiteral("apres")},
                      {QStringLiteral("url"), QStringLiteral("/media/photos/%1/p.jpg").arg(n)}});
}

// Encodes a small plain image in memory. The same colour must give the same bytes on each call,
// since a test rebuilds the image to look for it in an upload.
QByteArray pngDe(const QColor &couleur)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(couleur);
    QByteArray octets;
    QBuffer tampon(&octets);
    tampon.open(QIODevice::WriteOnly);
    image.save(&tampon, "PNG");
    return octets;
}

// Must stay where it was built, because the job's route and the page builder both capture this.
struct Essai {
    Banc banc;
    QTemporaryDir dossier;
    std::unique_ptr<Fenetre> fenetre;
    // Becomes null by itself when the screen is deleted, which lets a test check that the page is
    // still there.
    QPointer<EcranPose> ecran;
    // Counts the job's GETs as the server handles them, first load included. A rise means the
    // request arrived, not that the screen has its reply.
    int lectures = 0;

    explicit Essai(const QJsonObject &travail, const QJsonArray &droits = {QStringLiteral("poser")})
    {
        banc.connecte(utilisateur(7, {{QStringLiteral("droits"), droits}}));
        // Served before the page is pushed, because the screen reads the job as soon as it exists.
        servir(travail);
        fenetre = std::make_unique<Fenetre>();
        // The navigator receives a builder rather than a finished screen and supplies the parent
        // itself. The lambda keeps a pointer to the result on the way.
        fenetre->navigateur->pousser(PageOrvane{[this](QWidget *parent) -> QWidget * {
            return ecran = new EcranPose(banc.services(), idTravail, parent);
        }});
        // ecran is tested first because it stays null until the builder has run.
        QVERIFY(attendreQue([this] { return ecran && ecran->travailMontre().has_value(); }));
    }

    ~Essai()
    {
        // The window goes first, and the screen with it, while the bench whose services it uses is
        // still alive.
        fenetre.reset();
        laisserArriverLesReponses(banc);
    }

    // Can be called again during a test to change the job. The screen sees the new version at its
    // next read, and the lambda holds its own copy, so a temporary may be passed.
    void servir(const QJsonObject &travail)
    {
        banc.serveur.route("GET", cheminTravail, [this, travail](const RequeteRecue &) {
            ++lectures;
            return ReponseScriptee::json(texteJson(travail));
        });
    }

    // Une image PNG écrite dans le dossier de l'essai ; rend son chemin.
    QString image(const QString &nom, const QColor &couleur = Qt::red)
    {
        const QString chemin = dossier.filePath(nom);
        // The file is closed when this function returns, so its bytes are written out before the
        // screen opens the path.
        QFile fichier(chemin);
        fichier.open(QIODevice::WriteOnly);
        fichier.write(pngDe(couleur));
        return chemin;
    }

    // Looked up again on each call, so a test doesn't hold on to a strip that a new read may have
    // replaced.
    pose::BandePhotos *bandeApres() const { return ecran->findChild<pose::BandePhotos *>(QStringLiteral("bandeApres")); }

    // Counts uploads that reached the server, answered or not. With a delayed reply the count is
    // already 1 while the photo is still in the queue.
    int envoisRecus() const
    {
        int n = 0;
        for (const RequeteRecue &r : banc.serveur.requetes())
            n += r.methode == "POST" && r.chemin == cheminPhotos ? 1 : 0;
        return n;
    }
};

// Le nom de fichier de la partie « fichier » d'un corps multipart.
QString nomEnvoye(const QByteArray &corps)
{
    // The opening mark filename=" is 10 characters long, hence the 10 below. For filename="a.png"
    // found at 0, the name starts at 10, the closing quote is at 15 and the length is 15 - 10 - 0
    // = 5.
    const qsizetype debut = corps.indexOf("filename=\"");
    // A body without a file name gives an empty string.
    if (debut < 0)
        return {};
    const qsizetype fin = corps.indexOf('"', debut + 10);
    return QString::fromUtf8(corps.mid(debut + 10, fin - debut - 10));
}

} // namespace

class TestPose : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void nomPhoto_data()
    {
        QTest::addColumn<QString>("chemin");
        QTest::addColumn<QString>("moment");
        QTest::addColumn<QString>("nom");
        // A PNG keeps its own name, whatever the case of its extension. The other two formats are
        // renamed from the moment and the time, with a .jpg ending.
        QTest::newRow("png en capitales") << QStringLiteral("/tmp/IMG_1.PNG") << QStringLiteral("apres") << QStringLiteral("IMG_1.PNG");
        QTest::newRow("jpeg") << QStringLiteral("/tmp/photo.jpeg") << QStringLiteral("avant") << QStringLiteral("avant_1718000000000.jpg");
        QTest::newRow("heic") << QStringLiteral("scan.heic") << QStringLiteral("avant") << QStringLiteral("avant_1718000000000.jpg");
    }
    void nomPhoto()
    {
        QFETCH(QString, chemin);
        QFETCH(QString, moment);
        QFETCH(QString, nom);
        // The time is an argument, so the expected name can be written out in full.
        QCOMPARE(EcranPose::nomPhoto(chemin, moment, 1718000000000), nom);
    }

    void numeroTelephone()
    {
        // The leading plus stays and the spaces, brackets, dot and dash go: 216, 71, 234, 567 and
        // 89 join into one number.
        QCOMPARE(EcranPose::numeroTelephone(QStringLiteral("+216 (71) 234.567-89")), QStringLiteral("+2167123456789"));
        // Text without digits gives an empty string, not a lone sign.
        QCOMPARE(EcranPose::numeroTelephone(QStringLiteral("aucun")), QString());
    }

    // Deux photos d'un même choix partent l'une après l'autre, chacune suivie d'une relecture.
    void deuxPhotosUneApresLAutre()
    {
        Essai e(poseEnCours());
        int numero = 0;
        e.banc.serveur.route("POST", cheminPhotos, [&numero](const RequeteRecue &) {
            // The counter moves before use, so the replies carry photos 1 and 2 in order of
            // arrival.
            ReponseScriptee r = ReponseScriptee::json(photoJson(++numero), 201);
            // Longer than the 100 ms wait below. The first upload is therefore still open at that
            // point, and a second one sent alongside it would be seen.
            r.delaiAvantStatutMs = 200;
            return r;
        });
        // The selector hands back both images in one go, as if the user had picked them together.
        // It must be filled before the click.
        e.banc.selecteurs.images = {e.image(QStringLiteral("a.png")), e.image(QStringLiteral("b.png"), Qt::blue)};
        QVERIFY(e.bandeApres()->tuileAjout());
        QTest::mouseClick(e.bandeApres()->tuileAjout(), Qt::LeftButton);

        QVERIFY(attendreQue([&] { return e.envoisRecus() == 1; }));
        // Two images were chosen, yet the queue holds one: the second enters it only when its turn
        // comes.
        QCOMPARE(e.ecran->enAttente().size(), 1);
        QCOMPARE(e.bandeApres()->tuilesEnvoi().size(), 1);
        // La seconde image attend la fin de la première.
        QTest::qWait(100);
        QCOMPARE(e.envoisRecus(), 1);
        QVERIFY(attendreQue([&] { return e.envoisRecus() == 2; }));
        QVERIFY(attendreQue([&] { return e.ecran->enAttente().isEmpty(); }));
        // La relecture qui suit le second envoi part après que la file s'est vidée.
        QVERIFY(attendreQue([&] {
            qsizetype lectures = 0;
            // Three reads are expected: the first load and one after each photo. The last one must
            // be waited for, or the order checked below would be cut short.
            for (const RequeteRecue &r : e.banc.serveur.requetes())
                lectures += r.chemin == cheminTravail && r.methode == "GET";
            return lectures == 3;
        }));

        // Both lists are filled in one pass over the requests, so they keep the order in which the
        // server received them.
        QStringList noms;
        QStringList ordre;
        for (const RequeteRecue &r : e.banc.serveur.requetes()) {
            if (r.chemin == cheminPhotos)
                noms.append(nomEnvoye(r.corps));
            if (r.chemin == cheminPhotos || r.chemin == cheminTravail)
                ordre.append(QString::fromLatin1(r.methode));
        }
        QCOMPARE(noms, (QStringList{QStringLiteral("a.png"), QStringLiteral("b.png")}));
        // Premier chargement, puis chaque envoi confirmé est suivi de sa relecture.
        QCOMPARE(ordre, (QStringList{QStringLiteral("GET"), QStringLiteral("POST"), QStringLiteral("GET"),
                                     QStringLiteral("POST"), QStringLiteral("GET")}));
        // The URL is the one given in the second reply. This test sets no route for it, so the
        // image has to be in the cache thanks to the upload.
        QVERIFY(ImageProtegee::enCache(QStringLiteral("/media/photos/2/p.jpg")).has_value());
    }

    // Un envoi échoué garde sa tuile et son bouton ; le nouvel essai renvoie les mêmes octets.
    void echecPuisNouvelEssai()
    {
        Essai e(poseEnCours());
        int essais = 0;
        e.banc.serveur.route("POST", cheminPhotos, [&essais](const RequeteRecue &) {
            // The first attempt gets a 500 and the following ones a 201, so the retry alone makes
            // the difference.
            return ++essais == 1 ? ReponseScriptee::json(R"({"detail":"Disque plein."})", 500)
                                 : ReponseScriptee::json(photoJson(1), 201);
        });
        e.banc.selecteurs.images = {e.image(QStringLiteral("c.png"))};
        QTest::mouseClick(e.bandeApres()->tuileAjout(), Qt::LeftButton);

        QVERIFY(attendreQue([&] { return !e.ecran->enAttente().isEmpty() && e.ecran->enAttente().first()->echec; }));
        // For a 500 the screen shows a general sentence and not the server's own detail, "Disque
        // plein.".
        QCOMPARE(e.fenetre->message(), QStringLiteral("Le serveur rencontre un problème. Réessayez dans un instant."));
        // Un envoi échoué ne compte pas pour finir.
        QCOMPARE(e.ecran->manquants(), QStringList{QString()});
        auto *terminer = e.ecran->findChild<QPushButton *>(QStringLiteral("terminer"));
        QVERIFY(terminer && !terminer->isEnabled());
        const QList<pose::TuileEnvoi *> tuiles = e.bandeApres()->tuilesEnvoi();
        QCOMPARE(tuiles.size(), 1);
        QVERIFY(tuiles.first()->boutonReessayer()->isVisible());
        // The body is copied now, before the retry becomes the latest request.
        const QByteArray premier = e.banc.serveur.derniere().corps;

        QTest::mouseClick(tuiles.first()->boutonReessayer(), Qt::LeftButton);
        QVERIFY(attendreQue([&] { return e.ecran->enAttente().isEmpty(); }));
        QCOMPARE(essais, 2);
        QByteArray second;
        // The loop goes to the end without stopping, so what remains is the body of the last
        // upload.
        for (const RequeteRecue &r : e.banc.serveur.requetes())
            if (r.chemin == cheminPhotos)
                second = r.corps;
        // Name and image are compared rather than whole bodies, since the boundary of a multipart
        // body need not be the same twice.
        QCOMPARE(nomEnvoye(second), nomEnvoye(premier));
        QVERIFY(second.contains(pngDe(Qt::red)));
    }

    // Pendant un envoi lent, l'écran répond : le compte rendu se tape, une relecture garde
    // l'envoi et le texte, « Pose terminée » compte la photo mais refuse d'attendre.
    void envoiLentEcranReactif()
    {
        Essai e(poseEnCours());
        e.banc.serveur.route("POST", cheminPhotos, [](const RequeteRecue &) {
            ReponseScriptee r = ReponseScriptee::json(photoJson(1), 201);
            // Long enough to type, refresh and press the finish button while the photo is still on
            // its way.
            r.delaiAvantStatutMs = 1500;
            return r;
        });
        e.banc.selecteurs.images = {e.image(QStringLiteral("d.png"))};
        QTest::mouseClick(e.bandeApres()->tuileAjout(), Qt::LeftButton);
        QVERIFY(attendreQue([&] { return e.envoisRecus() == 1; }));

        QPlainTextEdit *texte = e.ecran->compteRendu();
        texte->setFocus();
        QTest::keyClicks(texte, QStringLiteral("pose OK"));
        QCOMPARE(texte->toPlainText(), QStringLiteral("pose OK"));
        // value(0) gives null on an empty list, which the next check turns into a plain test
        // failure.
        pose::TuileEnvoi *tuile = e.bandeApres()->tuilesEnvoi().value(0);
        QVERIFY(tuile && tuile->roue()->isVisible());

        const int avant = e.lectures;
        QTest::mouseClick(e.ecran->findChild<QToolButton *>(QStringLiteral("actualiser")), Qt::LeftButton);
        QVERIFY(attendreQue([&] { return e.lectures == avant + 1; }));
        // The count rises when the server handles the read; this short wait lets the screen
        // receive the reply and redraw.
        QTest::qWait(20);
        // Comparing pointers shows that the field itself was kept. A rebuilt one with the text
        // copied over would lose focus and cursor.
        QCOMPARE(e.ecran->compteRendu(), texte);
        QCOMPARE(texte->toPlainText(), QStringLiteral("pose OK"));
        QCOMPARE(e.bandeApres()->tuilesEnvoi().value(0), tuile);
        QCOMPARE(e.ecran->enAttente().size(), 1);

        auto *terminer = e.ecran->findChild<QPushButton *>(QStringLiteral("terminer"));
        // An upload in progress counts as a photo, so the button is enabled, whereas the failed
        // upload of the previous test leaves it disabled.
        QVERIFY(terminer && terminer->isEnabled());
        QTest::mouseClick(terminer, Qt::LeftButton);
        // Read straight after the click: the refusal is immediate and doesn't wait for the upload.
        QCOMPARE(e.fenetre->message(), QStringLiteral("Attendez la fin de l’envoi des photos."));
        QVERIFY(e.fenetre->messageErreur());
        QVERIFY(attendreQue([&] { return e.ecran->enAttente().isEmpty(); }));
    }

    // Un fichier qui ne se lit pas le dit et reste dans la file, en échec.
    void fichierIllisible()
    {
        Essai e(poseEnCours());
        // The route would accept an upload, so the count of 0 below shows that the screen stopped
        // before sending.
        e.banc.serveur.route("POST", cheminPhotos, ReponseScriptee::json(photoJson(1), 201));
        const QString chemin = e.dossier.filePath(QStringLiteral("abime.jpg"));
        QFile fichier(chemin);
        QVERIFY(fichier.open(QIODevice::WriteOnly));
        fichier.write("pas une image");
        // Closed by hand, because the file object lives on to the end of the test and its content
        // has to be on disk before the click.
        fichier.close();
        e.banc.selecteurs.images = {chemin};
        QTest::mouseClick(e.bandeApres()->tuileAjout(), Qt::LeftButton);

        QVERIFY(attendreQue([&] { return !e.fenetre->message().isEmpty(); }));
        // The message gives the file's name without its folder.
        QCOMPARE(e.fenetre->message(), QStringLiteral("Image illisible : abime.jpg"));
        QCOMPARE(e.ecran->enAttente().size(), 1);
        QVERIFY(e.ecran->enAttente().first()->echec);
        QCOMPARE(e.envoisRecus(), 0);
        QVERIFY(e.bandeApres()->tuilesEnvoi().value(0)->boutonReessayer()->isVisible());
    }

    // Quitter avec des photos non envoyées demande d'abord ; « Rester » garde la page.
    void quitterAvecPhotosEnAttente()
    {
        Essai e(poseEnCours());
        e.banc.serveur.route("POST", cheminPhotos, ReponseScriptee::json("{}", 503));
        e.banc.selecteurs.images = {e.image(QStringLiteral("e.png")), e.image(QStringLiteral("f.png"))};
        QTest::mouseClick(e.bandeApres()->tuileAjout(), Qt::LeftButton);
        // Waiting for the second failure shows that the queue moves on after the first, and keeps
        // both photos.
        QVERIFY(attendreQue([&] { return e.ecran->enAttente().size() == 2 && e.ecran->enAttente().last()->echec; }));

        auto *enTete = e.ecran->findChild<pose::EnTetePose *>();
        // Searches again on each call and skips hidden dialogs, since one that has been answered
        // may remain a child of the frame for a while.
        const auto dialogue = [&]() -> QDialog * {
            for (QDialog *d : e.fenetre->cadre.findChildren<QDialog *>(QStringLiteral("dialogueQuitterPose")))
                if (d->isVisible())
                    return d;
            return nullptr;
        };
        QTest::mouseClick(enTete->retour(), Qt::LeftButton);
        QVERIFY(attendreQue([&] { return dialogue() != nullptr; }));
        // The 2 counts failed photos too: they haven't reached the server and would be lost with
        // the page.
        QCOMPARE(dialogue()->findChild<QLabel *>(QStringLiteral("question"))->text(),
                 QStringLiteral("2 photos ne sont pas encore envoyées. Elles seront perdues si vous quittez la page."));
        QTest::mouseClick(dialogue()->findChild<QPushButton *>(QStringLiteral("annuler")), Qt::LeftButton);
        // There is no event to wait for when nothing should happen, so the page gets 50 ms in
        // which a wrong closing would show.
        QTest::qWait(50);
        QVERIFY(e.ecran);
        QCOMPARE(e.fenetre->navigateur->pages().size(), 1);

        QTest::mouseClick(enTete->retour(), Qt::LeftButton);
        QVERIFY(attendreQue([&] { return dialogue() != nullptr; }));
        // The question is asked afresh the second time, and this answer closes the page in spite
        // of the two failed photos.
        QTest::mouseClick(dialogue()->findChild<QPushButton *>(QStringLiteral("confirmer")), Qt::LeftButton);
        QVERIFY(attendreQue([&] { return e.fenetre->navigateur->pages().isEmpty(); }));
    }

    // Sans photo en attente, le retour ferme la page sans rien demander.
    void quitterSansPhotos()
    {
        Essai e(poseEnCours());
        QTest::mouseClick(e.ecran->findChild<pose::EnTetePose *>()->retour(), Qt::LeftButton);
        // Nobody answers a dialog here, so a question would leave the page open and the wait would
        // run out.
        QVERIFY(attendreQue([&] { return e.fenetre->navigateur->pages().isEmpty(); }));
    }

    // Appeler compose les chiffres seuls ; l'itinéraire va au lieu de pose ; un lien de
    // magasin qui n'est ni web ni téléphone est refusé avec « Lien invalide. ».
    void liensDeLEnTete()
    {
        // The number mixes a space, a dot and a dash, and the link must keep none of them:
        // +21671234567.
        QJsonObject client{{QStringLiteral("id"), 3}, {QStringLiteral("nom"), QStringLiteral("Zitouna")},
                           {QStringLiteral("telephone"), QStringLiteral("+216 71.234-567")}};
        Essai e(poseEnCours({{QStringLiteral("client"), client}}));
        QTest::mouseClick(e.ecran->findChild<QPushButton *>(QStringLiteral("appeler")), Qt::LeftButton);
        QTest::mouseClick(e.ecran->findChild<QPushButton *>(QStringLiteral("itineraire")), Qt::LeftButton);
        QVERIFY(attendreQue([&] { return e.banc.lanceur.liens.size() == 2; }));
        QCOMPARE(e.banc.lanceur.liens.at(0), QUrl(QStringLiteral("tel:+21671234567")));
        QCOMPARE(e.banc.lanceur.liens.at(1).path(), QStringLiteral("/maps/dir/"));
        // The address holds spaces, accents and a comma that a URL encodes, so the query is
        // decoded before the comparison.
        QVERIFY(e.banc.lanceur.liens.at(1).query(QUrl::FullyDecoded).contains(QStringLiteral("Dépôt Zitouna, Mégrine")));

        // Un point dont le magasin garde un lien local.
        QJsonObject magasin{{QStringLiteral("id"), 9}, {QStringLiteral("enseigne"), QStringLiteral("Monoprix")},
                            {QStringLiteral("nom"), QStringLiteral("Lac")}, {QStringLiteral("lien_maps"), QStringLiteral("file:///etc/passwd")}};
        QJsonObject point{{QStringLiteral("id"), 4}, {QStringLiteral("nom"), QStringLiteral("Monoprix Lac")},
                          {QStringLiteral("magasin_detail"), magasin}};
        // The job now has one point of sale, and its shop's own link takes the place of the job's
        // address for the route.
        e.servir(poseEnCours({{QStringLiteral("par_point_de_vente"), true},
                              {QStringLiteral("points_de_vente"), QJsonArray{point}}}));
        QTest::mouseClick(e.ecran->findChild<QToolButton *>(QStringLiteral("actualiser")), Qt::LeftButton);
        // No point is shown before this refresh, so a value here means the new job has reached the
        // screen.
        QVERIFY(attendreQue([&] { return e.ecran->pointMontre().has_value(); }));
        QTest::mouseClick(e.ecran->findChild<QPushButton *>(QStringLiteral("itineraire")), Qt::LeftButton);
        QVERIFY(attendreQue([&] { return e.fenetre->message() == QStringLiteral("Lien invalide."); }));
        // Still the two links from before: the refused one never got to the launcher.
        QCOMPARE(e.banc.lanceur.liens.size(), 2);
    }

    // Le choix d'un point change les informations, les bandes et le décompte.
    void choixDuPointDeVente()
    {
        const auto point = [](qint64 id, const QString &nom, const QString &adresse) {
            return QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("nom"), nom}, {QStringLiteral("adresse"), adresse}};
        };
        // Tied to point 1 through point_de_vente, which leaves point 2 without a photo.
        QJsonObject photo{{QStringLiteral("moment"), QStringLiteral("apres")},
                          {QStringLiteral("url"), QStringLiteral("/media/photos/8/a.jpg")},
                          {QStringLiteral("point_de_vente"), 1}};
        Essai e(poseEnCours({{QStringLiteral("par_point_de_vente"), true},
                             {QStringLiteral("points_de_vente"),
                              QJsonArray{point(1, QStringLiteral("Lac"), QStringLiteral("Berges du Lac")),
                                         point(2, QStringLiteral("Ariana"), QStringLiteral("Av. Bourguiba"))}},
                             {QStringLiteral("photos"), QJsonArray{photo}}}));
        e.banc.serveur.route("GET", QStringLiteral("/media/photos/8/a.jpg"), ReponseScriptee{200, {}, pngDe(Qt::green)});
        auto *choix = e.ecran->findChild<Section *>(QStringLiteral("choixPoint"));
        QVERIFY(choix);
        // One of the two points has its photo, hence 1 / 2. No card has been clicked yet, so the
        // strip shows the first point, Lac.
        QCOMPARE(choix->titre()->text(), QStringLiteral("points de vente · 1 / 2 photographiés"));
        QCOMPARE(e.bandeApres()->titre()->text(), QStringLiteral("1 · photos de pose · Lac"));
        QCOMPARE(e.bandeApres()->images().size(), 1);
        // With points of sale, a missing photo is reported by the point's name, which the note
        // then repeats to the user.
        QCOMPARE(e.ecran->manquants(), QStringList{QStringLiteral("Ariana")});
        QCOMPARE(e.ecran->findChild<QLabel *>(QStringLiteral("noteManquants"))->text(),
                 QStringLiteral("Ajoutez au moins une photo de pose pour : Ariana."));

        QList<pose::CartePoint *> cartes = choix->findChildren<pose::CartePoint *>();
        QCOMPARE(cartes.size(), 2);
        QVERIFY(cartes.at(0)->choisi() && cartes.at(0)->photographie());
        QTest::mouseClick(cartes.at(1), Qt::LeftButton);
        // Checked directly after the click: changing point works on the job already loaded and
        // waits for no reply.
        QCOMPARE(e.ecran->pointMontre()->id, 2);
        QCOMPARE(e.bandeApres()->titre()->text(), QStringLiteral("1 · photos de pose · Ariana"));
        QCOMPARE(e.bandeApres()->images().size(), 0);
        const QStringList textes = libellesDe(*e.ecran->findChild<QWidget *>(QStringLiteral("infos")));
        QVERIFY(textes.contains(QStringLiteral("Ariana")));
        QVERIFY(textes.contains(QStringLiteral("Av. Bourguiba")));
        // The old address must be gone, not merely joined by the new one.
        QVERIFY(!textes.contains(QStringLiteral("Berges du Lac")));
    }

    // La pause s'aligne sur les bandes de photos, aux marges de la colonne.
    void pauseAuxMargesDeLaColonne()
    {
        Essai e(poseEnCours());
        auto *pause = e.ecran->findChild<BoutonPause *>(QStringLiteral("pause"));
        QVERIFY(pause);
        QPushButton *bouton = boutonVisible<QPushButton>(pause, QStringLiteral("Mettre en pause"));
        QVERIFY(bouton);
        QVERIFY(attendreQue([&] { return bouton->isVisible() && e.bandeApres()->titre()->isVisible(); }));
        // Both positions are converted to the screen's coordinates, because the button and the
        // title sit in different parents and their own x values can't be compared.
        const int gauche = e.bandeApres()->titre()->mapTo(e.ecran, QPoint()).x();
        // Rules out a margin of zero, with which the two edges could match without any column
        // layout at work.
        QVERIFY(gauche > 0);
        QCOMPARE(bouton->mapTo(e.ecran, QPoint()).x(), gauche);
        // The same comparison for the right edge, taken as the point one full width along each
        // widget.
        QCOMPARE(bouton->mapTo(e.ecran, QPoint(bouton->width(), 0)).x(),
                 e.bandeApres()->titre()->mapTo(e.ecran, QPoint(e.bandeApres()->titre()->width(), 0)).x());
    }

    // Démarrer, puis terminer : le compte rendu part sans ses blancs, la fin se montre aussitôt.
    void demarrerPuisTerminer()
    {
        // The job starts one stage earlier: the status and the actions of the usual job are both
        // replaced.
        QJsonObject livraison = poseEnCours({{QStringLiteral("statut"), QStringLiteral("livraison_pose")},
                                             {QStringLiteral("actions"), QJsonArray{actionJson(QStringLiteral("demarrer_pose"), QStringLiteral("Démarrer la pose"))}}});
        Essai e(livraison);
        // Created after the first load, so the counts below concern the two transitions alone.
        QSignalSpy actualise(actualisation(), &Actualisation::declenche);
        QJsonObject photo{{QStringLiteral("moment"), QStringLiteral("apres")}, {QStringLiteral("url"), QStringLiteral("/media/photos/9/x.jpg")}};
        // The reply is the whole job, now under way and with one photo, which is what allows it to
        // be finished further down.
        e.banc.serveur.route("POST", QStringLiteral("/api/v1/travaux/51/transitions/demarrer_pose/"),
                             ReponseScriptee::json(texteJson(poseEnCours({{QStringLiteral("photos"), QJsonArray{photo}}}))));
        QTest::mouseClick(e.ecran->findChild<QPushButton *>(QStringLiteral("demarrer")), Qt::LeftButton);
        // The GET route still serves the job as it was before the start, so this button has to
        // come from the transition's reply.
        QVERIFY(attendreQue([&] { return e.ecran->findChild<QPushButton *>(QStringLiteral("terminer")) != nullptr; }));
        QCOMPARE(actualise.size(), 1);
        QCOMPARE(e.fenetre->message(), QStringLiteral("Pose démarrée : l’équipe voit l’avancement"));

        e.banc.serveur.route("POST", QStringLiteral("/api/v1/travaux/51/transitions/terminer_pose/"),
                             ReponseScriptee::json(texteJson(poseEnCours({{QStringLiteral("actions"), QJsonArray{}}}))));
        QTest::keyClicks(e.ecran->compteRendu(), QStringLiteral("  client satisfait  "));
        QTest::mouseClick(e.ecran->findChild<QPushButton *>(QStringLiteral("terminer")), Qt::LeftButton);
        QVERIFY(attendreQue([&] { return e.ecran->poseTermineeA().has_value(); }));
        // The report was typed with two spaces at each end, and the body must hold the trimmed
        // text and nothing else.
        QCOMPARE(objetJson(e.banc.serveur.derniere().corps),
                 (QJsonObject{{QStringLiteral("compte_rendu_pose"), QStringLiteral("client satisfait")}}));
        // One more signal for the second transition, so other screens hear of each change once.
        QCOMPARE(actualise.size(), 2);
        QVERIFY(e.ecran->findChild<QWidget *>(QStringLiteral("termine")));
    }
};

QTEST_MAIN(TestPose)
#include "tst_pose.moc"
