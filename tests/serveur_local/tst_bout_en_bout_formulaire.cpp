// De bout en bout, le formulaire d'un travail : la direction se connecte par l'écran de
// connexion, ouvre « nouveau travail » depuis la barre latérale, remplit la demande et deux
// éléments avec les vrais champs, voit l'estimation tirée des coûts du serveur local, enregistre ;
// le serveur garde le travail et ses éléments, la fiche le rouvre en modification, et la liste
// des travaux le montre.

#include "app.h"
#include "bureau.h"
#include "ecrans/accueil.h"
#include "ecrans/connexion.h"
#include "ecrans/formulaire_travail.h"
#include "ecrans/travail.h"
#include "ecrans/travaux.h"
#include "navigation.h"
#include "outils/format.h"
#include "push.h"
#include "session.h"
#include "support/aide_fiche.h"
#include "support/appareil_factice.h"
#include "support/attente.h"
#include "support/coffre_factice.h"
#include "support/lanceur_factice.h"
#include "support/notifications_factices.h"
#include "theme.h"
#include "widgets/chrome.h"
#include "widgets/navigateur.h"

#include "banc_serveur_local_client.h"

#include "api/client.h"
#include "api/orvane.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <cmath>

using serveur_local::Atelier;
using serveur_local::ServeurLocal;
using test::attendreQue;
using test::clientVers;
using test::ecouter;

// Runs the real window against a server living in the same process and checks each step twice, on
// screen and in the server's own model. One long test signs in, creates a job with two elements,
// compares the estimate, saves, edits the job from its page and finds it in the list. Every stage
// starts from the page, the id or the reference left by the previous one, so the order cannot
// change. Network and page changes are asynchronous, which is why most stages begin by polling
// with attendreQue.
class TestBoutEnBoutFormulaire : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { appliquerTheme(*qApp); }
    void creeParLaBarreLaterale_modifieParLaFiche();
};

// A failed QVERIFY or QCOMPARE returns from the function at once, so a later stage never runs on a
// half-built state. The locals are then destroyed in reverse order: the window goes first, then
// the services it points to, and the server last.
void TestBoutEnBoutFormulaire::creeParLaBarreLaterale_modifieParLaFiche()
{
    ServeurLocal serveur(Atelier::charger(QStringLiteral(SERVEUR_LOCAL_DONNEES)));
    const quint16 port = ecouter(serveur);
    QVERIFY(port != 0);
    const std::unique_ptr<ClientApi> connexionClient = clientVers(port);
    ClientApi &client = *connexionClient;
    CoffreFactice coffre;
    AppareilFactice appareil;
    LanceurFactice lanceur;
    NotificationsFactices notifications;
    Session session(client, coffre, appareil);
    Orvane orvane(client);
    // This structure holds plain pointers to the locals above and owns none of them; they must all
    // outlive the window.
    Services services;
    services.session = &session;
    services.orvane = &orvane;
    services.client = &client;
    services.coffre = &coffre;
    services.appareil = &appareil;
    services.lanceur = &lanceur;
    services.notifications = &notifications;
    // Push is built from the very structure that will point to it, so its own pointer can only be
    // filled in afterwards. The window comes later still and receives the complete set.
    Push push(services);
    services.push = &push;

    OrvaneApp fenetre(services);
    fenetre.resize(1280, 860);
    fenetre.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fenetre));
    test::attendre(session.demarrer());

    // Connexion par l'écran, avec le compte de la direction (tous les droits, coûts compris).
    QVERIFY(attendreQue([&] { return fenetre.racine()->affichage() == Racine::Affichage::connexion; }));
    // The cast gives null if the root shows another kind of view, hence the check before its
    // fields are used.
    auto *connexion = qobject_cast<EcranConnexion *>(fenetre.racine()->vue());
    QVERIFY(connexion);
    connexion->identifiant()->setText(QStringLiteral("samia"));
    connexion->motDePasse()->setText(QStringLiteral("atelier-samia"));
    QTest::mouseClick(connexion->boutonConnexion(), Qt::LeftButton);
    QVERIFY(attendreQue([&] { return fenetre.racine()->affichage() == Racine::Affichage::accueil; }, 15000));
    // Without this right the later checks on costs and on the advised price would have nothing to
    // rest on, so it is checked as soon as the home page appears.
    QVERIFY(session.moi()->peut(QStringLiteral("voir_couts")));
    auto *accueil = qobject_cast<Accueil *>(fenetre.racine()->vue());
    QVERIFY(accueil);

    // « Nouveau travail » de la barre latérale.
    QPushButton *nouveau = nullptr;
    // The button is searched for again on each poll. The lambda captures by reference, so the
    // pointer found by the last poll is still there for the click.
    QVERIFY(attendreQue([&] {
        nouveau = test::visible<QPushButton>(&fenetre, QStringLiteral("nouveauTravail"));
        return nouveau != nullptr;
    }));
    QTest::mouseClick(nouveau, Qt::LeftButton);
    EcranFormulaireTravail *e = nullptr;
    // The wait ends on success and on failure alike. A failed load is then reported at once by the
    // next check instead of using up the 15 seconds.
    QVERIFY(attendreQue([&] {
        e = qobject_cast<EcranFormulaireTravail *>(cleNavigation()->pageCourante());
        return e && (e->references() || e->chargementEchoue());
    }, 15000));
    QVERIFY(!e->chargementEchoue());
    QVERIFY(e->references()->couts);

    // La demande, par ses champs.
    auto *clientChoisi = e->findChild<QComboBox *>(QStringLiteral("client"));
    // findText gives -1 when the name is absent, and index 0 is not accepted as a client either;
    // the check for an index above 0 catches both cases.
    clientChoisi->setCurrentIndex(clientChoisi->findText(QStringLiteral("Carthage Distribution")));
    QVERIFY(clientChoisi->currentIndex() > 0);
    auto *titre = e->findChild<QLineEdit *>(QStringLiteral("titre"));
    // QTest ne tape que de l'ASCII.
    QTest::keyClicks(titre, QStringLiteral("salon de l'habitat"));
    // The text was typed with a small "s" and the state holds a capital one: the form raises the
    // first letter itself, and the server must later hold that same form.
    QCOMPARE(e->etat()._titre, QStringLiteral("Salon de l'habitat"));

    // Deux éléments, chacun sur une matière de l'atelier.
    const QList<std::pair<QString, QStringList>> saisies{
        {QStringLiteral("Bache entree"), {QStringLiteral("300"), QStringLiteral("120"), QStringLiteral("2")}},
        {QStringLiteral("Kakemono"), {QStringLiteral("85"), QStringLiteral("200"), QStringLiteral("1")}},
    };
    for (const auto &[designation, cotes] : saisies) {
        QTest::mouseClick(e->boutonAjouterElement(), Qt::LeftButton);
        // The new card is reached through the last element of the form's state, so this relies on
        // the button adding at the end.
        formulaire::CarteElement *carte = e->carte(e->etat()._elements.last());
        QVERIFY(carte);
        QTest::keyClicks(carte->findChild<QLineEdit *>(QStringLiteral("designation")), designation);
        QTest::keyClicks(carte->findChild<QLineEdit *>(QStringLiteral("largeur")), cotes.at(0));
        QTest::keyClicks(carte->findChild<QLineEdit *>(QStringLiteral("hauteur")), cotes.at(1));
        QLineEdit *quantite = carte->findChild<QLineEdit *>(QStringLiteral("quantite"));
        // Selecting everything makes the typed figure replace what the field holds. With a "1"
        // already there, typing "2" would otherwise give "12" or "21".
        quantite->selectAll();
        QTest::keyClicks(quantite, cotes.at(2));
        auto *matiere = carte->findChild<QComboBox *>(QStringLiteral("typeMatiere"));
        QVERIFY(matiere->count() > 1);
        matiere->setCurrentIndex(1);
        // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user.
        // The signal is therefore sent by hand, so that code listening to it runs as after a real
        // choice.
        Q_EMIT matiere->activated(1);
    }
    QCOMPARE(e->etat()._elements.size(), 2);

    // L'estimation, tirée des coûts du serveur : un prix de revient et le prix conseillé qui en découle.
    const formulaire::Estimation estimation = e->etat()._estimer(*e->references());
    QVERIFY(!estimation.rienAChiffrer);
    QVERIFY(estimation.prixDeRevient > 0);
    QVERIFY(estimation.coefficient);
    QCOMPARE(estimation.coefficient, e->references()->couts->coefficient(QStringLiteral("grand_format")));
    // The price is rounded up to a whole unit, and the tiny subtraction absorbs floating-point
    // noise: 120.4 gives 121, while a product of 100.00000000001 stays at 100 instead of jumping
    // to 101.
    QCOMPARE(estimation.prixConseille,
             std::optional<double>(std::ceil(estimation.prixDeRevient * *estimation.coefficient - 1e-9)));
    const QStringList resume = test::textesDe(e->sectionResume());
    // The expected text goes through the same Format functions as the application, so the check
    // does not depend on how separators or decimals are written.
    QVERIFY2(resume.contains(QStringLiteral("Prix conseillé (× ") + Format::nombre(estimation.coefficient) + u')'),
             qPrintable(resume.join(" | ")));
    QVERIFY(resume.contains(Format::montant(estimation.prixConseille)));

    // Enregistrée : la fiche du travail prend la place du formulaire.
    const int avant = int(serveur.atelier().travaux.items.size());
    QCOMPARE(e->boutonEnregistrer()->text(), QStringLiteral("Enregistrer la demande"));
    QTest::mouseClick(e->boutonEnregistrer(), Qt::LeftButton);
    QVERIFY(attendreQue([&] { return qobject_cast<EcranTravail *>(cleNavigation()->pageCourante()) != nullptr; },
                        15000));
    QCOMPARE(int(serveur.atelier().travaux.items.size()), avant + 1);
    // The new job is taken to be the one with the highest key; the count checked just above shows
    // that exactly one was added.
    const int id = serveur.atelier().travaux.items.lastKey();
    const QJsonObject cree = serveur.atelier().travaux.at(id);
    QCOMPARE(cree.value(QStringLiteral("titre")).toString(), QStringLiteral("Salon de l'habitat"));
    QCOMPARE(cree.value(QStringLiteral("statut")).toString(), QStringLiteral("demande"));
    QStringList designations;
    for (const QJsonObject *el : serveur.atelier().elements.ou(QStringLiteral("travail"), id))
        designations.append(el->value(QStringLiteral("designation")).toString());
    // Sorting makes the comparison independent of the order in which the server returns the
    // elements.
    designations.sort();
    QCOMPARE(designations, (QStringList{"Bache entree", "Kakemono"}));
    const QString reference = cree.value(QStringLiteral("reference")).toString();
    QVERIFY(!reference.isEmpty());

    // Modifié depuis la fiche : « Modifier le travail » rouvre le formulaire sur lui.
    auto *fiche = qobject_cast<EcranTravail *>(cleNavigation()->pageCourante());
    // The page becomes current before its job has arrived, so the data needs a wait of its own.
    QVERIFY(attendreQue([&] { return fiche->travail().has_value(); }, 15000));
    QAction *modifier = nullptr;
    // The action is recognised by its data and not by its label, so rewording the menu does not
    // break the test.
    for (QAction *action : fiche->menu()->actions())
        if (action->data().toString() == u"modifier")
            modifier = action;
    QVERIFY(modifier);
    modifier->trigger();
    EcranFormulaireTravail *edition = nullptr;
    QVERIFY(attendreQue([&] {
        edition = qobject_cast<EcranFormulaireTravail *>(cleNavigation()->pageCourante());
        return edition && edition->references();
    }, 15000));
    QCOMPARE(edition->etat()._elements.size(), 2);
    auto *titreModifie = edition->findChild<QLineEdit *>(QStringLiteral("titre"));
    // The cursor goes to the end without selecting anything; the typed text is added to the title
    // instead of replacing it or landing inside it.
    titreModifie->end(false);
    QTest::keyClicks(titreModifie, QStringLiteral(" 2026"));
    QCOMPARE(edition->boutonEnregistrer()->text(), QStringLiteral("Enregistrer les modifications"));
    QTest::mouseClick(edition->boutonEnregistrer(), Qt::LeftButton);
    // The comparison is on the pointer: the same page object must come back, not a new one showing
    // the same job.
    QVERIFY(attendreQue([&] { return cleNavigation()->pageCourante() == fiche; }, 15000));
    QCOMPARE(serveur.atelier().travaux.at(id).value(QStringLiteral("titre")).toString(),
             QStringLiteral("Salon de l'habitat 2026"));
    // The server already has the new title, but the page shows it only once it has refreshed,
    // hence a second wait.
    QVERIFY(attendreQue([&] { return fiche->travail() && fiche->travail()->titre == u"Salon de l'habitat 2026"; },
                        15000));

    // De retour à la liste des travaux, le nouveau travail y est.
    cleNavigation()->revenirAuDebut();
    accueil->allerA(Onglet::travaux);
    EcranTravaux *travaux = nullptr;
    QVERIFY(attendreQue([&] { return (travaux = accueil->findChild<EcranTravaux *>()) != nullptr; }));
    // La direction arrive sur le tableau par étape : la bascule « liste » montre la liste.
    if (travaux->parEtape() && travaux->boutonListe())
        QTest::mouseClick(travaux->boutonListe(), Qt::LeftButton);
    // A missing list or row only means "not yet" and polling goes on. Once the id is found, the
    // reference must also match the one noted at creation.
    QVERIFY(attendreQue([&] {
        const auto *liste = accueil->findChild<ListeTravaux *>();
        if (!liste)
            return false;
        for (int ligne = 0; ligne < liste->modele()->rowCount(); ++ligne)
            if (liste->modele()->travail(ligne).id == id)
                return liste->modele()->travail(ligne).reference == reference;
        return false;
    }, 15000));
}

QTEST_MAIN(TestBoutEnBoutFormulaire)
#include "tst_bout_en_bout_formulaire.moc"
