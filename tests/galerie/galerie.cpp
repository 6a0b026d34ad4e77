// galerie <dossier> [motif…] : rend chaque scène des familles de vues dans un PNG du dossier,
// hors écran, avec le thème de l'application. Avec des motifs, seules les scènes dont le nom
// contient l'un d'eux sont rendues. « galerie --liste » écrit le nom de chaque fichier rendu.

#include "galerie.h"

#include "app.h"
#include "bureau.h"
#include "theme.h"
#include "widgets/communs.h"
#include "widgets/navigateur.h"

#include "support/environnement.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QHBoxLayout>
#include <QLabel>
#include <QSet>
#include <QTest>
#include <QTextStream>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <stdexcept>

namespace galerie {

namespace {

// Le temps laissé aux dispositions, aux minuteries sans délai (premier chargement d'un
// chargeur, reprise des coroutines) et aux feuilles ou dialogues qui s'ouvrent.
constexpr int attenteRendu = 60;
// Height in pixels given to the window when the scene sets none, until _ajusterHauteur measures
// the content.
constexpr int hauteurProvisoire = 700;
// Le plus long chargement attendu d'un écran contre le serveur de test.
constexpr int attenteChargement = 3000;

QString suffixe(Disposition disposition)
{
    return disposition == Disposition::bureau ? QStringLiteral("bureau") : QStringLiteral("etroit");
}

// Calls each family's function and concatenates the results. This order is also the order of
// rendering and of --liste.
QList<Scene> toutesLesScenes()
{
    QList<Scene> scenes;
    // Une famille par ligne : chaque écran ajoute la sienne sans toucher aux autres.
    for (const auto &famille : {
             scenesCommuns,
             scenesChamps,
             scenesChrome,
             scenesConnexion,
             scenesAccueil,
             scenesTravaux,
             scenesTravail,
             scenesFormulaireTravail,
             scenesStock,
             scenesMagasins,
             scenesVehicules,
             scenesPose,
             scenesConges,
             scenesMagasinsFiche,
             scenesImpression,
             scenesStockPieces,
             scenesAdministration,
             scenesCouts,
             scenesStockEcran,
             scenesPilotage,
             scenesTaches,
         })
        scenes += famille();
    return scenes;
}

// No pattern keeps everything. Otherwise one match is enough, case-sensitive and on the scene name
// alone: the layout suffix is not part of it, so a pattern cannot select one layout through that
// suffix.
bool retenue(const Scene &scene, const QStringList &motifs)
{
    return motifs.isEmpty()
           || std::any_of(motifs.begin(), motifs.end(),
                          [&](const QString &motif) { return scene.nom.contains(motif); });
}

// Une image d'une seule couleur : rien n'a été dessiné.
bool unie(const QImage &image)
{
    // ARGB32 guarantees one 32-bit QRgb per pixel, which is what lets the loop below read each
    // scan line as an array of QRgb. The image must have at least one pixel, since pixel (0, 0) is
    // the reference.
    const QImage rgb = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb premier = rgb.pixel(0, 0);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto *ligne = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        if (std::any_of(ligne, ligne + rgb.width(), [premier](QRgb p) { return p != premier; }))
            return false;
    }
    return true;
}

// Le greffon hors écran le redit à chaque fenêtre : sans intérêt ici.
QtMessageHandler gestionnaireQt = nullptr;

// Drops that one message and passes the rest to the handler that was installed before, or to
// stderr when there is none.
void filtrerMessages(QtMsgType type, const QMessageLogContext &contexte, const QString &message)
{
    if (message.contains(QLatin1String("does not support propagateSizeHints")))
        return;
    if (gestionnaireQt)
        gestionnaireQt(type, contexte, message);
    else
        fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, contexte, message)));
}

} // namespace

// ---------------------------------------------------------------------------
// Plateau

Plateau::Plateau(Disposition disposition, int hauteur)
    : _disposition(disposition), _hauteur(hauteur), _cadre(new ModeBureau),
      _navigateur(new Navigateur), _page(new QWidget), _colonne(new QVBoxLayout(_page))
{
    auto *fenetre = new QVBoxLayout(_cadre.get());
    fenetre->setContentsMargins(0, 0, 0, 0);
    fenetre->addWidget(_navigateur);
    const int marge = bureau() ? 24 : 16;
    _colonne->setContentsMargins(marge, marge, marge, marge);
    _colonne->setSpacing(16);
    // This stretch stays the last item of the column: it pushes the views to the top, and poser
    // inserts in front of it.
    _colonne->addStretch(1);
    if (bureau())
        _navigateur->definirRacine(new ColonneLecture(_page));
    else
        _navigateur->definirRacine(_page);
    _cadre->definirActif(bureau());
    _cadre->setWindowTitle(QStringLiteral("Orvane"));
    _cadre->resize(bureau() ? largeurBureau : largeurEtroite, hauteur > 0 ? hauteur : hauteurProvisoire);
    // Montrée avant la scène : les barres et les feuilles se posent dans une vraie fenêtre.
    _cadre->show();
    // If this throws, the destructor does not run, but _cadre is already built and frees the
    // window on its own.
    if (!QTest::qWaitForWindowExposed(_cadre.get()))
        throw std::runtime_error("fenêtre jamais exposée");
}

Plateau::~Plateau()
{
    // Tout ce que la scène a ouvert se ferme sans valeur, et les coroutines qui l'attendaient
    // finissent, avant que la fenêtre disparaisse.
    for (QDialog *dialogue : _cadre->findChildren<QDialog *>()) {
        // Only visible dialogs are rejected, which ends them without an accepted result.
        if (dialogue->isVisible())
            dialogue->reject();
    }
    for (FeuilleModale *feuille : _cadre->findChildren<FeuilleModale *>())
        feuille->fermer();
    QTest::qWait(attenteRendu);
    _cadre.reset();
    // Les pages poussées se ferment avec la fenêtre : leurs attentes reprennent ici.
    QTest::qWait(attenteRendu);
    // Objects handed to deleteLater are destroyed now, so that they do not linger into the next
    // scene.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Inserts just before the final stretch, so views stack in call order: with one item in the column
// the view goes to index 0, the next one to index 1. After the insertion the stretch is again at
// count() - 1, which is the index reset below.
void Plateau::poser(QWidget *vue, int etirement)
{
    _colonne->insertWidget(_colonne->count() - 1, vue, etirement);
    // L'espace du bas ne prend plus rien à une vue qui s'étire.
    if (etirement > 0)
        _colonne->setStretch(_colonne->count() - 1, 0);
}

void Plateau::sansMarges()
{
    _colonne->setContentsMargins(0, 0, 0, 0);
    _colonne->setSpacing(0);
}

// A height set by the scene is left alone. Otherwise the column is measured at the width the page
// really gets, because wrapped text makes the height depend on it, and the result is kept between
// 80 and 4000: a content of 5200 gives a window of 4000, one of 50 gives 80.
void Plateau::_ajusterHauteur()
{
    if (_hauteur > 0)
        return;
    const int largeurPage = bureau() ? std::min(largeurBureau, largeurColonneLecture) : largeurEtroite;
    _colonne->activate();
    const int naturelle = _colonne->hasHeightForWidth() ? _colonne->totalHeightForWidth(largeurPage)
                                                        : _colonne->totalSizeHint().height();
    _cadre->resize(_cadre->width(), std::clamp(naturelle, 80, 4000));
}

// The order matters: let the scene settle, wait for its loading condition if it set one, size the
// window to the loaded content, then wait again so the new size is laid out before the grab.
// Measuring earlier would size the window for a page still loading.
QImage Plateau::photographier(QWidget *sujet)
{
    QTest::qWait(attenteRendu);
    if (_pret && !QTest::qWaitFor(_pret, attenteChargement))
        throw std::runtime_error("vue jamais chargée");
    _ajusterHauteur();
    QTest::qWait(attenteRendu);
    QWidget *cible = sujet ? sujet : _cadre.get();
    return cible->grab().toImage();
}

// ---------------------------------------------------------------------------
// Outils des familles

test::Environnement &environnement()
{
    // Jamais détruit : des réponses peuvent encore arriver quand main rend la main.
    static test::Environnement *commun = [] {
        auto *e = new test::Environnement;
        QJsonArray droits;
        for (const char *code : {"creer_demande", "envoyer_devis", "sans_devis", "bat_pret", "valider_bat", "corriger_bat",
                                 "demarrer_impression", "imprimer", "approuver_brief", "renvoyer_brief", "refuser_brief",
                                 "terminer_finition", "demarrer_pose", "marquer_facture", "annuler", "reouvrir"})
            droits.append(QString::fromLatin1(code));
        e->connecte(test::utilisateur(7, {{QStringLiteral("droits"), droits},
                                          {QStringLiteral("notifications_non_lues"), 2}}));
        return e;
    }();
    return *commun;
}

// The user is connected only when the environment is created. A later call with the same id gets
// the existing one, even if its other fields differ; a missing id counts as 0.
test::Environnement &environnementDe(const QJsonObject &moi)
{
    // Jamais détruits, pour la même raison que l'environnement commun.
    static QHash<qint64, test::Environnement *> parUtilisateur;
    const qint64 id = moi.value(QStringLiteral("id")).toInteger();
    // A reference into the table, so the assignment below also stores the new environment there.
    test::Environnement *&e = parUtilisateur[id];
    if (!e) {
        e = new test::Environnement;
        e->connecte(moi);
    }
    return *e;
}

// Throws when the file cannot be opened or the key is absent; unreadable JSON yields an empty
// object and so ends as an absent key. A value that is not an object comes back as an empty one.
QJsonObject donneeExemple(const QString &fichier, const QString &cle)
{
    QFile source(QDir(QStringLiteral(ORVANE_FIXTURES)).filePath(fichier));
    if (!source.open(QIODevice::ReadOnly))
        throw std::runtime_error("donnée d'exemple introuvable : " + fichier.toStdString());
    const QJsonObject tout = QJsonDocument::fromJson(source.readAll()).object();
    if (!tout.contains(cle))
        throw std::runtime_error("clé absente des données d'exemple : " + cle.toStdString());
    return tout.value(cle).toObject();
}

// The returned widget has no parent yet, but becomes the parent of the variants and their
// captions. An empty caption adds no label.
QWidget *planche(const QList<std::pair<QString, QWidget *>> &variantes)
{
    auto *vue = new QWidget;
    auto *colonne = new QVBoxLayout(vue);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(6);
    for (qsizetype i = 0; i < variantes.size(); ++i) {
        const auto &[legende, variante] = variantes.at(i);
        if (i > 0)
            colonne->addSpacing(12);
        if (!legende.isEmpty()) {
            auto *texte = new QLabel(legende);
            texte->setProperty("role", QStringLiteral("aide"));
            colonne->addWidget(texte);
        }
        colonne->addWidget(variante);
    }
    return vue;
}

QWidget *rangee(const QList<QWidget *> &vues)
{
    auto *vue = new QWidget;
    auto *ligne = new QHBoxLayout(vue);
    ligne->setContentsMargins(0, 0, 0, 0);
    ligne->setSpacing(8);
    for (QWidget *v : vues)
        ligne->addWidget(v);
    ligne->addStretch(1);
    return vue;
}

} // namespace galerie

using namespace galerie;

// Returns 2 on wrong usage, 1 on a duplicate name, an impossible folder or at least one failed
// image, and 0 otherwise.
int main(int argc, char *argv[])
{
    // Must come before QApplication, which picks its platform plugin when constructed. A value
    // already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    gestionnaireQt = qInstallMessageHandler(filtrerMessages);
    QApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("Orvane"));

    // Comme l'application : le français pour les nombres, les dates et les contrôles de Qt.
    installerFrancais(application);
    appliquerTheme(application);

    QTextStream sortie(stdout);
    QTextStream erreurs(stderr);
    QStringList arguments = application.arguments().mid(1);
    const bool liste = !arguments.isEmpty() && arguments.first() == u"--liste";
    if (liste)
        arguments.removeFirst();
    if (!liste && arguments.isEmpty()) {
        erreurs << "usage : galerie <dossier> [motif…]\n"
                   "        galerie --liste [motif…]\n";
        return 2;
    }

    const QList<Scene> scenes = toutesLesScenes();
    QSet<QString> noms;
    for (const Scene &scene : scenes) {
        // Two scenes with one name would write the same files, the second over the first, so this
        // stops everything before listing or rendering.
        if (noms.contains(scene.nom)) {
            erreurs << "scène en double : " << scene.nom << '\n';
            return 1;
        }
        noms.insert(scene.nom);
    }

    // Taking the folder out leaves only the patterns in the list: "sortie stock" gives the folder
    // sortie and the single pattern stock.
    const QString dossier = liste ? QString() : arguments.takeFirst();
    const QStringList &motifs = arguments;
    if (liste) {
        for (const Scene &scene : scenes) {
            if (!retenue(scene, motifs))
                continue;
            for (Disposition disposition : scene.dispositions)
                sortie << scene.nom << '-' << suffixe(disposition) << ".png\n";
        }
        return 0;
    }
    if (!QDir().mkpath(dossier)) {
        erreurs << "dossier impossible à créer : " << dossier << '\n';
        return 1;
    }

    int echecs = 0;
    int rendues = 0;
    for (const Scene &scene : scenes) {
        if (!retenue(scene, motifs))
            continue;
        for (Disposition disposition : scene.dispositions) {
            const QString fichier = QDir(dossier).filePath(scene.nom + u'-' + suffixe(disposition)
                                                           + QStringLiteral(".png"));
            QString probleme;
            // Each image gets its own window, destroyed at the end of this block even after an
            // exception. A failure is recorded and the loop goes on.
            try {
                Plateau plateau(disposition, scene.hauteur);
                // The scene is fully built before photographier starts, so a condition it set
                // through attendreQue is already in place.
                const QImage image = plateau.photographier(scene.construire(plateau));
                // The size test comes first because unie reads the pixel at (0, 0).
                if (image.isNull() || image.width() == 0 || image.height() == 0)
                    probleme = QStringLiteral("image vide");
                else if (unie(image))
                    probleme = QStringLiteral("image d'une seule couleur");
                else if (!image.save(fichier, "PNG"))
                    probleme = QStringLiteral("écriture impossible");
            } catch (const std::exception &e) {
                probleme = QString::fromUtf8(e.what());
            } catch (...) {
                probleme = QStringLiteral("erreur inconnue");
            }
            if (probleme.isEmpty()) {
                ++rendues;
                sortie << fichier << '\n';
            } else {
                ++echecs;
                erreurs << fichier << " : " << probleme << '\n';
            }
            // Flushing both streams after each image keeps progress and errors in order, and
            // preserves them if a later scene crashes.
            sortie.flush();
            erreurs.flush();
        }
    }
    sortie << rendues << " images rendues, " << echecs << " échecs\n";
    return echecs == 0 ? 0 : 1;
}
