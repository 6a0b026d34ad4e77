// De bout en bout : le vrai client contre le serveur local démarré dans le processus.
// Connexion, accueil, liste des travaux, fiche d'un travail et une action du flux, le
// formulaire d'un travail en création puis en modification ;
// on vérifie ce que le serveur a enregistré et ce que l'écran montre.

#include "app.h"
#include "bureau.h"
#include "ecrans/accueil.h"
#include "ecrans/connexion.h"
#include "ecrans/impression.h"
#include "ecrans/impression_p.h"
#include "ecrans/pose.h"
#include "ecrans/pose_p.h"
#include "ecrans/formulaire_travail.h"
#include "ecrans/travail.h"
#include "ecrans/travaux.h"
#include "navigation.h"
#include "push.h"
#include "session.h"
#include "support/appareil_factice.h"
#include "support/attente.h"
#include "support/coffre_factice.h"
#include "support/lanceur_factice.h"
#include "support/notifications_factices.h"
#include "support/selecteurs_factices.h"
#include "theme.h"
#include "widgets/actions.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"
#include "widgets/navigateur.h"

#include "banc_serveur_local_client.h"

#include "api/client.h"
#include "api/modeles/lecture.h"
#include "api/orvane.h"

#include <QFile>
#include <QImage>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QSslKey>
#include <QtTest>

using serveur_local::Atelier;
using serveur_local::ServeurLocal;
using test::attendreQue;
using test::clientVers;
using test::ecouter;

namespace {

// L'atelier d'exemple, lu une fois (les mots de passe y sont dérivés, ce qui prend du temps) ;
// chaque serveur en reçoit une copie neuve.
std::unique_ptr<Atelier> atelierNeuf()
{
    // Being a function-local static, the model is loaded at the first call, inside the first test
    // that needs a server, and then kept until the program ends.
    static const std::unique_ptr<Atelier> modele = Atelier::charger(QStringLiteral(SERVEUR_LOCAL_DONNEES));
    // The copy keeps tests apart: a status, photo or element changed on one server never reaches
    // the model, so the tests that rely on sample ids 9 and 14 find them in their starting state
    // whatever ran before.
    return std::make_unique<Atelier>(*modele);
}

} // namespace

// Qt Test runs the private slots in the order they are declared. Each test builds its own server,
// client and session as local variables, acts through the client side, then compares with what
// serveur.atelier() holds, so a wrong request and a wrong display both show up.
class TestBoutEnBout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test, when the application object already exists, so that the
    // theme is in place before any widget is built.
    void initTestCase() { appliquerTheme(*qApp); }
    void connexionListeFicheEtAction();
    void poseAvecUnePhoto();
    void impressionDUnTravail();
    // The _data suffix is a Qt Test convention: this slot fills a table, and the slot of the same
    // name without the suffix then runs once per row.
    void atelierLisibleParLeClient_data();
    void atelierLisibleParLeClient();
    void formulaireCreeEtModifieUnTravail();
};

// Follows one action from the login screen to the stored record and back. The action is picked at
// run time among those the sample workshop offers, so the test compares the status before and
// after instead of expecting a fixed one.
void TestBoutEnBout::connexionListeFicheEtAction()
{
    // Declaration order matters here: locals are destroyed in reverse, so the window goes first,
    // then the session and the client, and the server last. Moving the server lower would leave
    // the others alive without it.
    ServeurLocal serveur(atelierNeuf());
    const quint16 port = ecouter(serveur);
    // Zero means that listening failed. Stopping here avoids building a client for a port nobody
    // answers on.
    QVERIFY(port != 0);

    const std::unique_ptr<ClientApi> connexionClient = clientVers(port);
    ClientApi &client = *connexionClient;
    CoffreFactice coffre;
    AppareilFactice appareil;
    LanceurFactice lanceur;
    NotificationsFactices notifications;
    Session session(client, coffre, appareil);
    Orvane orvane(client);
    // Services holds plain addresses of the locals above and owns none of them. It is filled
    // before Push receives it, and the address of push is added before the window is built from
    // it.
    Services services;
    services.session = &session;
    services.orvane = &orvane;
    services.client = &client;
    services.coffre = &coffre;
    services.appareil = &appareil;
    services.lanceur = &lanceur;
    services.notifications = &notifications;
    Push push(services);
    services.push = &push;

    OrvaneApp fenetre(services);
    fenetre.resize(1280, 860);
    fenetre.show();
    // The simulated clicks further down need a window that is really on screen, hence the wait
    // before going on.
    QVERIFY(QTest::qWaitForWindowExposed(&fenetre));
    test::attendre(session.demarrer());

    // Connexion par l’écran, avec un compte de l’atelier d’exemple (infographie : sans tableau
    // de bord, ses travaux s’ouvrent en liste).
    QVERIFY(attendreQue([&] { return fenetre.racine()->affichage() == Racine::Affichage::connexion; }));
    // The cast gives null if the root shows another view, so it is checked before its fields are
    // used. The same precaution returns for the home screen below.
    auto *connexion = qobject_cast<EcranConnexion *>(fenetre.racine()->vue());
    QVERIFY(connexion);
    connexion->identifiant()->setText(QStringLiteral("leila"));
    connexion->motDePasse()->setText(QStringLiteral("atelier-leila"));
    QTest::mouseClick(connexion->boutonConnexion(), Qt::LeftButton);
    // The wait is given 15 seconds because the login makes a full round trip: HTTPS request,
    // password check by the server, reply, then change of view.
    QVERIFY(attendreQue([&] { return fenetre.racine()->affichage() == Racine::Affichage::accueil; }, 15000));
    QCOMPARE(session.moi()->username, QStringLiteral("leila"));
    // Looks at the other side of the login: the server itself must have recorded a session, not
    // just the client have changed screen.
    QVERIFY(!serveur.atelier().sessions().isEmpty());

    // L'accueil montre la liste des travaux, chargée du serveur.
    auto *accueil = qobject_cast<Accueil *>(fenetre.racine()->vue());
    QVERIFY(accueil);
    accueil->allerA(Onglet::travaux);
    // Two things may still be missing at each try: the list widget, then its rows. The widget is
    // therefore searched again every time and tested before its model is read.
    QVERIFY(attendreQue([&] {
        const auto *liste = accueil->findChild<ListeTravaux *>();
        return liste && liste->modele()->rowCount() > 0;
    }, 15000));
    // The wait above has just proved that the list exists, so the result of findChild can be used
    // directly.
    const ModeleTravaux *modele = accueil->findChild<ListeTravaux *>()->modele();

    // Un travail de la liste dont une action part sans rien demander.
    std::optional<qint64> choisi;
    QString code;
    // A row serves only for its id; the actions come from the full record, fetched one row at a
    // time. The inner break leaves just the loop on actions, and the test on choisi in the
    // condition then stops the loop on rows.
    for (int ligne = 0; ligne < modele->rowCount() && !choisi; ++ligne) {
        const qint64 id = modele->travail(ligne).id;
        const modeles::Travail travail = test::attendre(orvane.travail(id));
        for (const modeles::ActionFlux &action : travail.actions) {
            // An action must be possible, need no input and not carry one of the five codes
            // listed. For example, a possible "terminer_pose" without input is still passed over
            // and the next action is examined.
            if (action.possible() && !demandeSaisie(action) && action.code != u"demarrer_impression"
                && action.code != u"approuver_brief" && action.code != u"terminer_impression"
                && action.code != u"demarrer_pose" && action.code != u"terminer_pose") {
                choisi = id;
                code = action.code;
                break;
            }
        }
    }
    // Without this check, an atelier offering no suitable action would lead to reading an empty
    // optional a line later; the message names the real cause.
    QVERIFY2(choisi, "aucun travail de l'atelier d'exemple n'offre d'action directe");
    // Taken before the click, as a string of its own, so that it keeps the old value once the
    // server changes the record. The client's ids are 64-bit, the server's keys are int, hence the
    // conversion.
    const QString statutAvant = serveur.atelier().travaux.at(int(*choisi)).value(QStringLiteral("statut")).toString();

    // La fiche du travail, ouverte comme la liste l'ouvre.
    auto page = ouvrirTravail(accueil, services, *choisi);
    // The current page may first be another one, then the right one still without its data; both
    // are tested before the record is read.
    QVERIFY(attendreQue([&] {
        auto *fiche = qobject_cast<EcranTravail *>(cleNavigation()->pageCourante());
        return fiche && fiche->travail().has_value();
    }, 15000));
    auto *fiche = qobject_cast<EcranTravail *>(cleNavigation()->pageCourante());
    QCOMPARE(fiche->travail()->id, *choisi);

    // L'action du flux, par son bouton.
    auto *bouton = fiche->findChild<QPushButton *>(QStringLiteral("action_") + code);
    // The button is found by its object name, "action_" followed by the code. If it is missing,
    // the failure prints the code, which is needed because the action was chosen at run time.
    QVERIFY2(bouton, qPrintable(code));
    QTest::mouseClick(bouton, Qt::LeftButton);
    QVERIFY(attendreQue([&] {
        return serveur.atelier().travaux.at(int(*choisi)).value(QStringLiteral("statut")).toString() != statutAvant;
    }, 15000));

    // L'écran montre la confirmation et le travail mis à jour.
    QVERIFY(attendreQue([&] {
        // The message bar may not exist yet at the first tries, hence the null test before its
        // text is compared.
        const BarreMessage *barre = BarreMessage::de(fiche);
        return barre && barre->texte() == texteEtapeMiseAJour;
    }));
    const QString statutApres = serveur.atelier().travaux.at(int(*choisi)).value(QStringLiteral("statut")).toString();
    // The server changes before the reply reaches the screen, so the displayed status is waited
    // for, not compared at once. The record is tested first, as it is optional.
    QVERIFY(attendreQue([&] { return fiche->travail() && fiche->travail()->statut == statutApres; }));

    // Navigation goes back to its start before page is awaited, and both happen while the window,
    // session and server still exist. The move hands page over, so it must not be used afterwards.
    cleNavigation()->revenirAuDebut();
    test::attendre(std::move(page));
}

// Un poseur de l'atelier d'exemple mène une pose : il la démarre, envoie une photo, écrit son
// compte rendu et la déclare terminée ; le serveur garde la photo et passe le travail à facturer.
void TestBoutEnBout::poseAvecUnePhoto()
{
    // Same assembly as in the previous test, without the main window, Push or notifications, but
    // with a fake picker that will supply the photo. The server again comes first so that it is
    // destroyed last.
    ServeurLocal serveur(atelierNeuf());
    const quint16 port = ecouter(serveur);
    QVERIFY(port != 0);
    const std::unique_ptr<ClientApi> connexionClient = clientVers(port);
    ClientApi &client = *connexionClient;
    CoffreFactice coffre;
    AppareilFactice appareil;
    LanceurFactice lanceur;
    SelecteursFactices selecteurs;
    Session session(client, coffre, appareil);
    Orvane orvane(client);
    Services services;
    services.session = &session;
    services.orvane = &orvane;
    services.client = &client;
    services.coffre = &coffre;
    services.appareil = &appareil;
    services.lanceur = &lanceur;
    services.selecteurs = &selecteurs;
    test::attendre(session.demarrer());
    test::attendre(session.connecter(QStringLiteral("youssef"), QStringLiteral("atelier-youssef")), 15000);
    // Checks the right at once: an account without it would otherwise fail much later, on a button
    // or status that never comes.
    QVERIFY(session.moi() && session.moi()->peut(QStringLiteral("poser")));

    // Le travail d'exemple dont la pose attend ce poseur, en photos de pose seules.
    const int id = 14;
    // A bare frame with a navigator replaces the whole application, so the screen can be opened
    // without going through the home view. Declared after the services, the frame and its pages
    // are destroyed before them.
    ModeBureau cadre;
    // No delete is needed: adding the navigator to the layout installed on cadre makes cadre its
    // parent, which destroys it. The frame being a local, this happens when the test returns.
    auto *navigateur = new Navigateur;
    auto *disposition = new QVBoxLayout(&cadre);
    disposition->setContentsMargins(0, 0, 0, 0);
    disposition->addWidget(navigateur);
    navigateur->definirRacine(new QWidget);
    cadre.resize(600, 900);
    cadre.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cadre));
    auto page = ouvrirTravail(navigateur->racine(), services, id, Vue::pose);
    EcranPose *ecran = nullptr;
    // findChild searches descendants only, never the object itself, so the cast covers the case
    // where the page is itself the screen. Captured by reference, ecran stays set for the rest of
    // the test.
    QVERIFY(attendreQue([&] {
        ecran = navigateur->pageCourante() ? navigateur->pageCourante()->findChild<EcranPose *>() : nullptr;
        if (!ecran)
            ecran = qobject_cast<EcranPose *>(navigateur->pageCourante());
        return ecran && ecran->travailMontre().has_value();
    }, 15000));

    QTest::mouseClick(ecran->findChild<QPushButton *>(QStringLiteral("demarrer")), Qt::LeftButton);
    QVERIFY(attendreQue([&] { return ecran->travailMontre()->statut == u"pose_en_cours"; }, 15000));

    // The folder and its content are deleted when dossier goes out of scope, so it is declared at
    // function level: the file must still be there while the photo is being sent.
    QTemporaryDir dossier;
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    const QString chemin = dossier.filePath(QStringLiteral("vitrine.png"));
    QVERIFY(image.save(chemin, "PNG"));
    // The path must be in the fake picker before the click on the add tile, since that click is
    // what starts the choice of a photo.
    selecteurs.images = {chemin};
    auto *bande = ecran->findChild<pose::BandePhotos *>(QStringLiteral("bandeApres"));
    QVERIFY(bande && bande->tuileAjout());
    QTest::mouseClick(bande->tuileAjout(), Qt::LeftButton);
    // Neither condition is enough alone: the pending list may be empty before sending has begun,
    // and the photo may be in the record before the list is cleared.
    QVERIFY(attendreQue([&] { return ecran->enAttente().isEmpty() && ecran->travailMontre()->photos.size() == 1; }, 15000));
    // The address the client reads must be the very key under which the server keeps the file,
    // which ties the displayed photo to the stored one.
    const QString lien = ecran->travailMontre()->photos.first().url;
    QVERIFY(serveur.atelier().fichiers.contains(lien));

    ecran->compteRendu()->setPlainText(QStringLiteral("Pose OK, client satisfait"));
    auto *terminer = ecran->findChild<QPushButton *>(QStringLiteral("terminer"));
    // A click on a disabled button has no effect; checking first gives an immediate failure here
    // instead of a 15-second wait for a status that cannot change.
    QVERIFY(terminer && terminer->isEnabled());
    QTest::mouseClick(terminer, Qt::LeftButton);
    QVERIFY(attendreQue([&] {
        return serveur.atelier().travaux.at(id).value(QStringLiteral("statut")).toString() == u"a_facturer";
    }, 15000));
    QCOMPARE(serveur.atelier().travaux.at(id).value(QStringLiteral("compte_rendu_pose")).toString(),
             QStringLiteral("Pose OK, client satisfait"));
    // The server may be done before the screen has handled the reply, so the display is waited for
    // separately.
    QVERIFY(attendreQue([&] { return ecran->poseTermineeA().has_value(); }));

    navigateur->revenirAuDebut();
    test::attendre(std::move(page));
}

// L'imprimeur de l'atelier d'exemple mène une impression : il la démarre, compte les
// exemplaires, marque chaque élément imprimé avec sa consommation et termine l'impression ;
// le serveur garde les comptes et les consommations et passe le travail en finition.
void TestBoutEnBout::impressionDUnTravail()
{
    // Same frame and services as for the pose, without a picker, and with an account that has the
    // right to print.
    ServeurLocal serveur(atelierNeuf());
    const quint16 port = ecouter(serveur);
    QVERIFY(port != 0);
    const std::unique_ptr<ClientApi> connexionClient = clientVers(port);
    ClientApi &client = *connexionClient;
    CoffreFactice coffre;
    AppareilFactice appareil;
    LanceurFactice lanceur;
    Session session(client, coffre, appareil);
    Orvane orvane(client);
    Services services;
    services.session = &session;
    services.orvane = &orvane;
    services.client = &client;
    services.coffre = &coffre;
    services.appareil = &appareil;
    services.lanceur = &lanceur;
    test::attendre(session.demarrer());
    test::attendre(session.connecter(QStringLiteral("mehdi"), QStringLiteral("atelier-mehdi")), 15000);
    QVERIFY(session.moi() && session.moi()->peut(QStringLiteral("imprimer")));

    // Le travail d'exemple prêt à imprimer : deux bâches de deux exemplaires.
    const int id = 9;
    ModeBureau cadre;
    auto *navigateur = new Navigateur;
    auto *disposition = new QVBoxLayout(&cadre);
    disposition->setContentsMargins(0, 0, 0, 0);
    disposition->addWidget(navigateur);
    navigateur->definirRacine(new QWidget);
    cadre.resize(600, 900);
    cadre.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cadre));
    auto page = ouvrirTravail(navigateur->racine(), services, id, Vue::impression);
    EcranImpression *ecran = nullptr;
    QVERIFY(attendreQue([&] {
        ecran = navigateur->pageCourante() ? navigateur->pageCourante()->findChild<EcranImpression *>() : nullptr;
        if (!ecran)
            ecran = qobject_cast<EcranImpression *>(navigateur->pageCourante());
        return ecran && ecran->travailMontre().has_value();
    }, 15000));
    // Set before the first click on a counter, so that the 20 ms delay applies to all the counting
    // below.
    ecran->definirDelaiCompteur(std::chrono::milliseconds(20));

    auto *demarrer = ecran->findChild<QPushButton *>(QStringLiteral("demarrer"));
    QVERIFY(demarrer);
    QTest::mouseClick(demarrer, Qt::LeftButton);
    QVERIFY(attendreQue([&] { return ecran->travailMontre()->statut == u"impression"; }, 15000));

    // A copy, not a reference: the screen's record changes as replies arrive, and the loop below
    // needs a list that stays still with the original quantities.
    const QList<modeles::ElementTravail> elements = ecran->travailMontre()->elements;
    QCOMPARE(elements.size(), 2);
    for (const modeles::ElementTravail &element : elements) {
        impression::ElementAImprimer *carte = nullptr;
        // The cards are searched anew at each try and for each element, as the screen may have
        // changed after the previous one. A card counts only if it has the right id, has a counter
        // and its plus button accepts clicks.
        QVERIFY(attendreQue([&] {
            for (impression::ElementAImprimer *c : ecran->findChildren<impression::ElementAImprimer *>())
                if (c->element() == element.id && c->compteur() && c->compteur()->plus()->isEnabled())
                    carte = c;
            return carte != nullptr;
        }, 15000));
        // One click per copy: with a quantity of 2, two clicks, and the server must then hold 2 in
        // "exemplaires_imprimes" before the element is marked as printed.
        for (qint64 i = 0; i < element.quantite; ++i)
            QTest::mouseClick(carte->compteur()->plus(), Qt::LeftButton);
        QVERIFY(attendreQue([&] {
            return serveur.atelier().elements.at(int(element.id)).value(QStringLiteral("exemplaires_imprimes")).toInt()
                   == element.quantite;
        }, 15000));
        QTest::mouseClick(carte->gache()->plus(), Qt::LeftButton);
        QTest::mouseClick(carte->principal(), Qt::LeftButton);
        // "imprime_le" becomes a string once the server has recorded the printing. The screen must
        // also be free again, otherwise the next card would be clicked while the previous request
        // is still being handled.
        QVERIFY(attendreQue([&] {
            return serveur.atelier().elements.at(int(element.id)).value(QStringLiteral("imprime_le")).isString()
                   && !ecran->occupe();
        }, 15000));
        // A single click on the waste counter is worth 0.5. The consumption was left untouched, so
        // the stored figure must equal the default the screen derives from the element's material
        // need.
        QCOMPARE(serveur.atelier().elements.at(int(element.id)).value(QStringLiteral("gache")).toDouble(), 0.5);
        QCOMPARE(serveur.atelier().elements.at(int(element.id)).value(QStringLiteral("consommation")).toDouble(),
                 EcranImpression::consommationParDefaut(element.besoin_matiere));
    }

    QPushButton *terminer = nullptr;
    // The button is looked for until it exists, since the screen may offer it only after the last
    // reply. The assignment inside the condition keeps the pointer found for the click.
    QVERIFY(attendreQue([&] { return (terminer = ecran->findChild<QPushButton *>(QStringLiteral("terminer"))) != nullptr; }, 15000));
    QTest::mouseClick(terminer, Qt::LeftButton);
    QVERIFY(attendreQue([&] {
        return serveur.atelier().travaux.at(id).value(QStringLiteral("statut")).toString() == u"finition";
    }, 15000));
    QVERIFY(attendreQue([&] { return ecran->envoyeEnFinition(); }));

    navigateur->revenirAuDebut();
    test::attendre(std::move(page));
}

// Ce que chaque compte de l'atelier d'exemple lit au lancement local (liste de tous les travaux,
// chaque fiche, le tableau de production, les notifications, la version, les machines) se lit
// avec les enregistrements du client : aucune réponse illisible dans les écrans.
void TestBoutEnBout::atelierLisibleParLeClient_data()
{
    // The column name and type must match the QFETCH in the test exactly, or the value cannot be
    // fetched.
    QTest::addColumn<QString>("identifiant");
    // Seven accounts give seven runs, each with a new server; the row name is the account, so a
    // failure says whose reading broke.
    for (const char *compte : {"samia", "karim", "leila", "mehdi", "youssef", "hatem", "nadia"})
        QTest::newRow(compte) << QString::fromLatin1(compte);
}

void TestBoutEnBout::atelierLisibleParLeClient()
{
    QFETCH(QString, identifiant);
    ServeurLocal serveur(atelierNeuf());
    const quint16 port = ecouter(serveur);
    QVERIFY(port != 0);
    const std::unique_ptr<ClientApi> connexionClient = clientVers(port);
    ClientApi &client = *connexionClient;
    CoffreFactice coffre;
    AppareilFactice appareil;
    Session session(client, coffre, appareil);
    Orvane orvane(client);

    // Names the reading in progress and is updated before each one. Declared outside the try so
    // that the handlers can use it: a record 14 that cannot be decoded gives a message beginning
    // "travail 14 illisible : ".
    QString lecture;
    try {
        lecture = QStringLiteral("connexion");
        test::attendre(session.demarrer());
        test::attendre(session.connecter(identifiant, QStringLiteral("atelier-") + identifiant), 15000);
        QVERIFY(session.moi());
        lecture = QStringLiteral("liste des travaux");
        const QList<modeles::TravailCarte> cartes =
            test::attendre(orvane.travaux(QStringLiteral("tous"), false, {}, true), 15000);
        // An empty list would make the loop below pass without reading a single record.
        QVERIFY(!cartes.isEmpty());
        for (const modeles::TravailCarte &carte : cartes) {
            lecture = QStringLiteral("travail %1").arg(carte.id);
            QCOMPARE(test::attendre(orvane.travail(carte.id), 15000).id, carte.id);
        }
        lecture = QStringLiteral("tableau de production");
        // The board and the published version must have content. For notifications, their counter
        // and the machines the result is dropped: it is enough that the call and the decoding
        // raise no error.
        QVERIFY(!test::attendre(orvane.production(QStringLiteral("tous")), 15000).isEmpty());
        lecture = QStringLiteral("notifications");
        test::attendre(orvane.notifications(), 15000);
        test::attendre(orvane.compteurNotifications(), 15000);
        lecture = QStringLiteral("version publiée");
        QVERIFY(test::attendre(orvane.versionPubliee(), 15000).has_value());
        lecture = QStringLiteral("machines");
        test::attendre(orvane.machinesActives(), 15000);
    } catch (const modeles::ErreurDecodage &e) {
        // The two handlers keep two causes apart: here a reply came but does not fit the client's
        // records, below the API call itself ended in an error.
        QFAIL(qPrintable(lecture + QStringLiteral(" illisible : ") + QString::fromUtf8(e.what())));
    } catch (const ErreurApi &e) {
        QFAIL(qPrintable(lecture + QStringLiteral(" refusée : ") + e.message));
    }
}

// Le formulaire du travail, tel que l'écran l'envoie : un travail créé avec deux éléments,
// puis rouvert et modifié (titre, un élément retouché, un supprimé, un ajouté).
void TestBoutEnBout::formulaireCreeEtModifieUnTravail()
{
    ServeurLocal serveur(atelierNeuf());
    const quint16 port = ecouter(serveur);
    QVERIFY(port != 0);
    const std::unique_ptr<ClientApi> connexionClient = clientVers(port);
    ClientApi &client = *connexionClient;
    CoffreFactice coffre;
    AppareilFactice appareil;
    Session session(client, coffre, appareil);
    Orvane orvane(client);
    test::attendre(session.demarrer());
    test::attendre(session.connecter(QStringLiteral("karim"), QStringLiteral("atelier-karim")), 15000);
    QVERIFY(session.moi());
    Services services;
    services.session = &session;
    services.orvane = &orvane;
    services.client = &client;

    // With nullopt the form opens for a creation, with a record for an edit. The caller owns the
    // screen, which lets the test destroy the first form before opening the second.
    const auto ouvrir = [&](std::optional<modeles::Travail> travail) {
        auto ecran = std::make_unique<EcranFormulaireTravail>(services, std::move(travail));
        ecran->resize(1280, 860);
        ecran->show();
        return ecran;
    };
    // Sizes and quantity are given as text, as they would be typed, so the conversion to numbers
    // made on saving is part of what is tested.
    const auto brouillon = [](const QString &designation, const QString &largeur, const QString &hauteur,
                              const QString &quantite, qint64 type) {
        auto b = std::make_shared<formulaire::Brouillon>();
        b->designation = designation;
        b->largeur = largeur;
        b->hauteur = hauteur;
        b->quantite = quantite;
        b->typeMatiere = type;
        b->finitions = {QStringLiteral("oeillets")};
        return b;
    };
    // Indexing by designation makes the checks independent of the order of elements. Two elements
    // with the same designation would merge into one entry, so names must differ within a test.
    // The objects are copied and do not follow later changes on the server.
    const auto elementsDe = [&](int travail) {
        QHash<QString, QJsonObject> parNom;
        for (const QJsonObject *e : serveur.atelier().elements.ou(QStringLiteral("travail"), travail))
            parNom.insert(e->value(QStringLiteral("designation")).toString(), *e);
        return parNom;
    };

    // Création : les références chargées du serveur local, puis l'envoi de l'écran.
    const int avant = int(serveur.atelier().travaux.items.size());
    auto creation = ouvrir(std::nullopt);
    // Waiting for either outcome ends the wait as soon as loading fails, and the next line then
    // reports it.
    QVERIFY(attendreQue([&] { return creation->references() || creation->chargementEchoue(); }, 15000));
    QVERIFY(!creation->chargementEchoue());
    QVERIFY(!creation->references()->articles.isEmpty());
    QVERIFY(!creation->references()->machines.isEmpty());
    // A reference into the form: it is valid only until creation is reset below.
    formulaire::EcranFormulaireTravailEtat &etat = creation->etat();
    etat._client = 2;
    etat._titre = QStringLiteral("Salon de l’habitat");
    etat._elements = {brouillon(QStringLiteral("Bâche entrée"), QStringLiteral("300"), QStringLiteral("120"),
                                QStringLiteral("2"), 1),
                      brouillon(QStringLiteral("Vitrine"), QStringLiteral("90,5"), QStringLiteral("60"),
                                QStringLiteral("4"), 2)};
    // The state was written directly, without going through the widgets, so the form is rebuilt
    // from it before saving.
    creation->reconstruire();
    test::attendre(creation->enregistrer(), 15000);
    QCOMPARE(int(serveur.atelier().travaux.items.size()), avant + 1);
    // The keys are sorted, so the last one is the highest id; this relies on a new record being
    // numbered above the existing ones. The title checked just after confirms that it is the right
    // record.
    const int id = serveur.atelier().travaux.items.lastKey();
    const QJsonObject &cree = serveur.atelier().travaux.at(id);
    QCOMPARE(cree.value(QStringLiteral("titre")).toString(), QStringLiteral("Salon de l’habitat"));
    QCOMPARE(cree.value(QStringLiteral("client")).toInt(), 2);
    QCOMPARE(cree.value(QStringLiteral("statut")).toString(), QStringLiteral("demande"));
    QHash<QString, QJsonObject> elements = elementsDe(id);
    QCOMPARE(elements.size(), 2);
    QCOMPARE(elements.value(QStringLiteral("Bâche entrée")).value(QStringLiteral("quantite")).toInt(), 2);
    // The comma typed in "90,5" must arrive as the number 90.5, neither cut to 90 nor refused.
    QCOMPARE(elements.value(QStringLiteral("Vitrine")).value(QStringLiteral("largeur_cm")).toDouble(), 90.5);
    QCOMPARE(elements.value(QStringLiteral("Vitrine")).value(QStringLiteral("finitions")).toArray(),
             QJsonArray{QStringLiteral("oeillets")});
    creation.reset();

    // Modification : le travail relu par la façade, rouvert dans le formulaire.
    auto modification = ouvrir(test::attendre(orvane.travail(id), 15000));
    QVERIFY(attendreQue([&] { return modification->references() || modification->chargementEchoue(); }, 15000));
    QVERIFY(!modification->chargementEchoue());
    formulaire::EcranFormulaireTravailEtat &edition = modification->etat();
    // The form must have turned both stored elements into drafts before anything is edited.
    QCOMPARE(edition._elements.size(), 2);
    edition._titre = QStringLiteral("Salon de l’habitat 2026");
    formulaire::BrouillonPtr supprime;
    // "Bâche entrée" goes from 2 to 3, while "Vitrine" is only noted: removing it from the list
    // during the loop would invalidate the iteration.
    for (const formulaire::BrouillonPtr &b : edition._elements) {
        if (b->designation == u"Vitrine")
            supprime = b;
        else
            b->quantite = QStringLiteral("3");
    }
    // A draft that comes from a stored element carries that element; its id is needed to tell the
    // server what to delete.
    QVERIFY(supprime && supprime->element);
    // Deletion takes two steps: the id goes into the list of deleted elements and the draft leaves
    // the displayed ones. The shared pointer supprime keeps the draft alive in between.
    edition._elementsSupprimes.append(supprime->element->id);
    edition._elements.removeOne(supprime);
    edition._elements.append(brouillon(QStringLiteral("Kakémono"), QStringLiteral("85"), QStringLiteral("200"),
                                       QStringLiteral("1"), 1));
    modification->reconstruire();
    test::attendre(modification->enregistrer(), 15000);

    QCOMPARE(serveur.atelier().travaux.at(id).value(QStringLiteral("titre")).toString(),
             QStringLiteral("Salon de l’habitat 2026"));
    elements = elementsDe(id);
    // Comparing sets ignores order and catches an extra element as well as a missing one. The
    // outer parentheses are required: without them the comma inside the braces would split the
    // macro's argument.
    QCOMPARE(QSet<QString>(elements.keyBegin(), elements.keyEnd()),
             (QSet<QString>{QStringLiteral("Bâche entrée"), QStringLiteral("Kakémono")}));
    QCOMPARE(elements.value(QStringLiteral("Bâche entrée")).value(QStringLiteral("quantite")).toInt(), 3);
    // Still one more than at the start: saving the edit must update the record, not create a
    // second one.
    QCOMPARE(int(serveur.atelier().travaux.items.size()), avant + 1);
    // La façade relit ce que le serveur a gardé.
    const modeles::Travail relu = test::attendre(orvane.travail(id), 15000);
    // Two elements, minus the one deleted, plus the one added, gives 2 again, this time as the
    // client decodes them.
    QCOMPARE(relu.elements.size(), 2);
}

// Supplies main(), which creates the application and runs the slots. The .moc include after it is
// needed because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestBoutEnBout)
#include "tst_bout_en_bout.moc"
