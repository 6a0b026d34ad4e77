// Une relecture de la fiche d'un travail, venue de l'actualisation, ne perd rien de ce que
// l'utilisateur fait dans ses sections : la vue montrée ensuite est celle qui travaillait, et
// le serveur reçoit chaque envoi une seule fois.

#include "ecrans/travail.h"

#include "bureau.h"
#include "navigation.h"
#include "plateforme/audio.h"
#include "plateforme/selecteurs.h"
#include "push.h"
#include "theme.h"
#include "support/audio_factice.h"
#include "support/environnement.h"
#include "support/fenetre_essai.h"
#include "widgets/bons_livraison.h"
#include "widgets/communs.h"
#include "widgets/champs.h"
#include "widgets/depot_bat.h"
#include "widgets/message_vocal.h"
#include "widgets/navigateur.h"

#include "support/aide_fiche.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <QCoro/QCoroSignal>

using test::ficheJson;

// Le signal qui ferme le sélecteur resté ouvert.
class FermetureSelecteur : public QObject
{
    Q_OBJECT

Q_SIGNALS:
    // Emitted by the selecteurOuvert case to resume the coroutine suspended in choisirFichier. A
    // signal emitted while nobody waits is lost, so the picker has to be open before this is
    // emitted.
    void fermer();
};

namespace {

// The base path already ends with a slash, so a suffix starts without one: id 5 and "bats/" give
// /api/v1/travaux/5/bats/.
QString cheminTravail(qint64 id, const QString &suite = {})
{
    return QStringLiteral("/api/v1/travaux/%1/").arg(id) + suite;
}

// Le sélecteur reste ouvert jusqu'à ce que le test le ferme sur le fichier préparé.
struct SelecteurOuvert final : plateforme::Selecteurs {
    // The bytes matter as much as the name: the selecteurOuvert case looks for "%PDF-signe" in the
    // body of the POST to prove that this file was sent.
    plateforme::FichierChoisi choix{QStringLiteral("bat-signe.PDF"), QByteArrayLiteral("%PDF-signe")};
    // Left false, the picker answers at once without suspending, which is what the depotEnCours
    // case relies on.
    bool attendre = false;
    int ouvertures = 0;
    FermetureSelecteur fermeture;

    // The widget, title and filters are ignored. When attendre is true the coroutine suspends
    // until fermer() is emitted, then reads choix from this object, so the picker must outlive any
    // pending choice.
    QCoro::Task<std::optional<plateforme::FichierChoisi>> choisirFichier(QWidget *, QString, QStringList) override
    {
        // Counted before the wait, so a test can see that the picker is open while its answer is
        // still pending.
        ++ouvertures;
        if (attendre)
            co_await qCoro(&fermeture, &FermetureSelecteur::fermer);
        co_return choix;
    }
};

// Le client et la session vivent toute l'exécution, comme dans l'application.
test::Environnement *environnementCommun = nullptr;

// Each case builds its own window and fakes around the shared environment. Members are destroyed
// in reverse order, so cadre and the pages under it go before audio and selecteur, which the
// screen reaches through plain pointers. Keep the fakes declared above the window.
struct Banc {
    test::Environnement &env = *environnementCommun;
    SelecteurOuvert selecteur;
    AudioFactice audio;
    ModeBureau cadre;
    // Created without a parent; adding it to the layout in the constructor hands it to cadre,
    // which then deletes it.
    Navigateur *navigateur = new Navigateur;
    QWidget *accueil = new QWidget;
    QJsonObject travail;
    qint64 id = 0;

    // The id is read from the travail member, since json has already been moved from. This works
    // because travail is declared before id, and members are initialised in declaration order.
    Banc(const QStringList &droits, QJsonObject json) : travail(std::move(json)), id(travail.value(QStringLiteral("id")).toInteger())
    {
        env.connecte(test::utilisateur(7, {{QStringLiteral("droits"), QJsonArray::fromStringList(droits)}}));
        // The server and the launcher are shared by all cases. Their records are dropped before
        // the route is set, because the cases compare exact request counts and look at the first
        // file opened.
        env.serveur.oublier();
        env.lanceur.fichiersOuverts.clear();
        repondre(travail);
        auto *disposition = new QVBoxLayout(&cadre);
        disposition->setContentsMargins(0, 0, 0, 0);
        disposition->addWidget(navigateur);
        navigateur->definirRacine(accueil);
        cadre.resize(800, 1000);
        cadre.show();
    }

    // The route is built from the id fixed at construction, whatever id the given JSON carries.
    // Calling it again changes what the next reading of the same job receives.
    void repondre(const QJsonObject &json)
    {
        env.serveur.route("GET", cheminTravail(id), test::ReponseScriptee::json(test::texteJson(json)));
    }

    // Opens the job through ouvrirTravail with a local copy of the services, in which the picker
    // and the audio are replaced by this bench's fakes. It runs the event loop until the job is
    // loaded, so callers can look for sections straight away. A timeout only prints a warning, and
    // the screen is returned all the same.
    EcranTravail *ouvrir()
    {
        Services services = env.services();
        services.selecteurs = &selecteur;
        services.audio = &audio;
        ouvrirTravail(accueil, services, id);
        auto *ecran = qobject_cast<EcranTravail *>(navigateur->pageCourante());
        if (!test::attendreQue([ecran] { return ecran->travail().has_value(); }))
            qWarning("la fiche ne s'est pas chargée");
        return ecran;
    }

    // La relecture que déclenche l'actualisation, reconnue à son titre neuf.
    bool relire(EcranTravail *ecran, const QString &titre = QStringLiteral("Relu"))
    {
        // The new title is merged into the original job, which stays unchanged. The title must
        // differ from the one on screen, otherwise the wait below would end before the reading had
        // taken place.
        repondre(test::fusion(travail, {{QStringLiteral("titre"), titre}}));
        actualisation()->declencher();
        return test::attendreQue([&] { return ecran->travail() && ecran->travail()->titre == titre; });
    }

    // Counts what the server has received since the constructor cleared it. The path must match
    // exactly, so a request for "bats/" under a job does not count as a reading of that job.
    int requetes(const QByteArray &methode, const QString &chemin) const
    {
        int n = 0;
        for (const test::RequeteRecue &requete : env.serveur.requetes())
            n += requete.methode == methode && requete.chemin == chemin;
        return n;
    }

    // Looks for the bar from the window, and gives an empty string when it is missing or hidden,
    // so a message that is no longer displayed is not mistaken for a current one.
    QString message() const
    {
        const BarreMessage *barre = BarreMessage::de(&cadre);
        return barre && barre->isVisible() ? barre->texte() : QString();
    }
};

// La vue de ce type que la fiche montre, ou aucune.
template<typename T>
T *montree(const QWidget *racine)
{
    // The search covers all descendants and keeps the first visible one. A widget inside a hidden
    // parent is not visible either, so a view that exists but is not on screen is passed over.
    for (T *vue : racine->findChildren<T *>()) {
        if (vue->isVisible())
            return vue;
    }
    return nullptr;
}

// The response is taken by value, so only this copy is delayed. The delay keeps the request
// pending while relire() runs: the reading has to finish within these 500 ms for the "still busy"
// checks to mean anything.
test::ReponseScriptee lente(test::ReponseScriptee reponse, int ms = 500)
{
    reponse.delaiAvantStatutMs = ms;
    return reponse;
}

// Unscoped, so a value converts to the int stored in the data table, and the test converts it back
// for its switch.
enum Cas { noteDuBat, batPret, depotEnCours, selecteurOuvert, formulaireBon, vocalEnLecture, justificatifEnCours };

} // namespace

// One data-driven test, one row per kind of work in progress. Each case starts something in a
// section, has the job read again, and checks that the visible widget is the same object with its
// state intact. Most then let the work finish and count the requests, to show that nothing was
// sent or fetched twice.
class TestTravailRechargement : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The theme is applied before any widget exists. QTEST_MAIN has already created the
        // QApplication at this point.
        appliquerTheme(*qobject_cast<QApplication *>(QCoreApplication::instance()));
        _environnement = std::make_unique<test::Environnement>();
        environnementCommun = _environnement.get();
    }

    void relectureGardeLeTravailDUneSection_data()
    {
        // The column holds a plain int, so the enum does not have to be registered as a Qt
        // metatype.
        QTest::addColumn<int>("cas");
        QTest::newRow("note tapée pour le BAT") << int(noteDuBat);
        QTest::newRow("case « BAT prêt » pendant son envoi") << int(batPret);
        QTest::newRow("dépôt du BAT en cours") << int(depotEnCours);
        QTest::newRow("sélecteur encore ouvert") << int(selecteurOuvert);
        QTest::newRow("formulaire de bon de livraison ouvert") << int(formulaireBon);
        QTest::newRow("message vocal en lecture") << int(vocalEnLecture);
        QTest::newRow("justificatif en téléchargement") << int(justificatifEnCours);
    }

    void relectureGardeLeTravailDUneSection()
    {
        // Every case has its own block, so its Banc is destroyed on leaving it, including when a
        // failed check returns early.
        QFETCH(int, cas);
        switch (Cas(cas)) {
        case noteDuBat: {
            Banc banc({QStringLiteral("noter_bat_client")}, ficheJson(QStringLiteral("bat_client")));
            EcranTravail *ecran = banc.ouvrir();
            // A QPointer turns null if the reading destroys the widget. The comparison further
            // down then fails cleanly instead of comparing against a dangling address. The other
            // cases use the same device.
            QPointer<DepotBat> depot = montree<DepotBat>(ecran);
            QVERIFY(depot);
            depot->note()->setFocus();
            QTest::keyClicks(depot->note(), QStringLiteral("signe par M. Ali"));
            QVERIFY(banc.relire(ecran));
            QCOMPARE(montree<DepotBat>(ecran), depot.data());
            QCOMPARE(depot->note()->text(), QStringLiteral("signe par M. Ali"));
            // Two readings: the one made on opening and the one asked for by relire().
            QCOMPARE(banc.requetes("GET", cheminTravail(banc.id)), 2);
            break;
        }
        case batPret: {
            Banc banc({}, ficheJson(QStringLiteral("bat_production")));
            const QString chemin = cheminTravail(banc.id, QStringLiteral("transitions/bat_pret/"));
            banc.env.serveur.route("POST", chemin, lente(test::ReponseScriptee::json(test::texteJson(banc.travail))));
            EcranTravail *ecran = banc.ouvrir();
            QPointer<CaseBatPret> tuile = montree<CaseBatPret>(ecran);
            QVERIFY(tuile);
            QTest::mouseClick(tuile->caseACocher(), Qt::LeftButton);
            // Waiting until the server holds the POST guarantees that the reading below happens
            // during the sending, not before it.
            QVERIFY(test::attendreQue([&] { return banc.requetes("POST", chemin) == 1; }));
            QVERIFY(banc.relire(ecran));
            CaseBatPret *apres = montree<CaseBatPret>(ecran);
            QCOMPARE(apres, tuile.data());
            QVERIFY(apres->occupe());
            QVERIFY(apres->caseACocher()->isChecked());
            // This click lands while the first sending is still pending. It must not start
            // another, which the final count of one POST confirms.
            QTest::mouseClick(apres->caseACocher(), Qt::LeftButton);
            // The pointer is tested first, so a destroyed tile makes the wait time out rather than
            // dereferencing null.
            QVERIFY(test::attendreQue([&] { return tuile && !tuile->occupe(); }));
            QCOMPARE(banc.requetes("POST", chemin), 1);
            break;
        }
        case depotEnCours: {
            Banc banc({QStringLiteral("noter_bat_client")}, ficheJson(QStringLiteral("bat_client")));
            const QString chemin = cheminTravail(banc.id, QStringLiteral("bats/"));
            // The version in this delayed answer comes back in the expected message: 3 gives
            // "(v3)".
            banc.env.serveur.route("POST", chemin, lente(test::ReponseScriptee::json(R"({"version": 3})", 201)));
            EcranTravail *ecran = banc.ouvrir();
            QPointer<DepotBat> depot = montree<DepotBat>(ecran);
            QVERIFY(depot);
            QTest::mouseClick(depot->bouton(), Qt::LeftButton);
            QVERIFY(test::attendreQue([&] { return banc.requetes("POST", chemin) == 1; }));
            QVERIFY(banc.relire(ecran));
            DepotBat *apres = montree<DepotBat>(ecran);
            QCOMPARE(apres, depot.data());
            QVERIFY(apres->occupe());
            QVERIFY(!apres->bouton()->isEnabled());
            // The button is disabled, so this click must neither reopen the picker nor send again:
            // both counts below stay at one.
            QTest::mouseClick(apres->bouton(), Qt::LeftButton);
            QVERIFY(test::attendreQue([&] { return banc.message() == QStringLiteral("Photo du BAT signé déposée (v3)"); }));
            QCOMPARE(banc.requetes("POST", chemin), 1);
            QCOMPARE(banc.selecteur.ouvertures, 1);
            break;
        }
        case selecteurOuvert: {
            Banc banc({QStringLiteral("noter_bat_client")}, ficheJson(QStringLiteral("bat_client")));
            const QString chemin = cheminTravail(banc.id, QStringLiteral("bats/"));
            banc.env.serveur.route("POST", chemin, test::ReponseScriptee::json(R"({"version": 3})", 201));
            // Set before the click, so that choisirFichier suspends and the reading takes place
            // with no file chosen yet.
            banc.selecteur.attendre = true;
            EcranTravail *ecran = banc.ouvrir();
            QPointer<DepotBat> depot = montree<DepotBat>(ecran);
            QVERIFY(depot);
            QTest::mouseClick(depot->bouton(), Qt::LeftButton);
            // Checked without waiting: the click has to reach the picker synchronously.
            QCOMPARE(banc.selecteur.ouvertures, 1);
            QVERIFY(banc.relire(ecran));
            QCOMPARE(montree<DepotBat>(ecran), depot.data());
            // Le fichier choisi après la relecture part quand même, une fois.
            Q_EMIT banc.selecteur.fermeture.fermer();
            QVERIFY(test::attendreQue([&] { return banc.message() == QStringLiteral("Photo du BAT signé déposée (v3)"); }));
            QCOMPARE(banc.requetes("POST", chemin), 1);
            for (const test::RequeteRecue &requete : banc.env.serveur.requetes()) {
                if (requete.methode == "POST")
                    QVERIFY(requete.corps.contains("%PDF-signe"));
            }
            break;
        }
        case formulaireBon: {
            Banc banc({QStringLiteral("editer_bl")}, ficheJson(QStringLiteral("finition")));
            const QString chemin = cheminTravail(banc.id, QStringLiteral("bons-livraison/"));
            // The same slip serves twice: as the answer to the POST, and in the list carried by
            // the job read afterwards.
            const QJsonObject bon{{QStringLiteral("id"), 1},
                                  {QStringLiteral("numero"), QStringLiteral("BL-1")},
                                  {QStringLiteral("contenu"), QStringLiteral("bloc")},
                                  {QStringLiteral("designation"), QStringLiteral("Enseigne")},
                                  {QStringLiteral("quantite"), 2},
                                  {QStringLiteral("url"), QStringLiteral("/media/bl/1.pdf")},
                                  {QStringLiteral("nom_fichier"), QStringLiteral("BL-1.pdf")}};
            banc.env.serveur.route("POST", chemin, test::ReponseScriptee::json(test::texteJson(bon), 201));
            test::ReponseScriptee pdf;
            pdf.corps = "%PDF-bl";
            banc.env.serveur.route("GET", QStringLiteral("/media/bl/1.pdf"), pdf);
            EcranTravail *ecran = banc.ouvrir();
            QPointer<SectionBonsLivraison> section = montree<SectionBonsLivraison>(ecran);
            QVERIFY(section);
            QTest::mouseClick(section->boutonNouveau(), Qt::LeftButton);
            QPointer<FormulaireBonLivraison> f;
            // The form is looked for from the window, not from the job's screen. The assignment
            // inside the condition keeps the form found, and the QPointer lets the check after the
            // reading notice whether it was destroyed.
            QVERIFY(test::attendreQue([&] { return (f = montree<FormulaireBonLivraison>(&banc.cadre)) != nullptr; }));
            QVERIFY(banc.relire(ecran));
            QCOMPARE(montree<SectionBonsLivraison>(ecran), section.data());
            QVERIFY(f);
            f->choisirContenu(QStringLiteral("bloc"));
            f->designation()->setText(QStringLiteral("Enseigne"));
            f->quantite()->definirTexte(QStringLiteral("2"));
            f->clientNom()->setText(QStringLiteral("Café Zitouna"));
            f->definirDates(QDate(2030, 3, 12), std::nullopt);
            // Le bon enregistré se voit à la relecture qui suit.
            banc.repondre(test::fusion(banc.travail, {{QStringLiteral("titre"), QStringLiteral("Avec son bon")},
                                                       {QStringLiteral("bons_livraison"), QJsonArray{bon}}}));
            // Clicked once the route already returns the job with its slip, because saving
            // triggers a reading by itself: relire() is not called here.
            QTest::mouseClick(test::boutonVisible<QPushButton>(f, QStringLiteral("Enregistrer et imprimer")), Qt::LeftButton);
            QVERIFY(test::attendreQue([&] { return ecran->travail()->titre == u"Avec son bon"; }));
            QVERIFY(test::attendreQue([&] { return !banc.env.lanceur.fichiersOuverts.isEmpty(); }));
            QCOMPARE(QFileInfo(banc.env.lanceur.fichiersOuverts.first()).fileName(), QStringLiteral("BL-1.pdf"));
            QCOMPARE(banc.requetes("POST", chemin), 1);
            QCOMPARE(banc.requetes("GET", QStringLiteral("/media/bl/1.pdf")), 1);
            // The section is still the same widget, yet it lists BL-1: a reading updates its
            // content without replacing it.
            QCOMPARE(montree<SectionBonsLivraison>(ecran), section.data());
            QCOMPARE(section->numeros(), QStringList{QStringLiteral("BL-1")});
            break;
        }
        case vocalEnLecture: {
            const QString son = QStringLiteral("/media/vocaux/111.m4a");
            Banc banc({}, ficheJson(QStringLiteral("pose"),
                                    {{QStringLiteral("instructions_pose_vocal"),
                                      QJsonObject{{QStringLiteral("url"), son},
                                                  {QStringLiteral("nom_fichier"), QStringLiteral("pose.m4a")},
                                                  {QStringLiteral("duree"), 12}}}}));
            test::ReponseScriptee audio;
            audio.corps = "son-de-pose";
            banc.env.serveur.route("GET", son, audio);
            EcranTravail *ecran = banc.ouvrir();
            QPointer<LecteurVocal> lecteur = montree<LecteurVocal>(ecran);
            QVERIFY(lecteur);
            QTest::mouseClick(lecteur->bouton(), Qt::LeftButton);
            // The condition accepts a player that does not exist yet, as the sound has to be
            // fetched first.
            QVERIFY(test::attendreQue([&] { return banc.audio.lecteur && banc.audio.lecteur->reprises == 1; }));
            // The test reports the state itself, standing in for a real player that announces it
            // has started.
            Q_EMIT banc.audio.lecteur->etatChange(plateforme::EtatLecture::lecture);
            QVERIFY(lecteur->lecture());
            QVERIFY(banc.relire(ecran));
            QCOMPARE(montree<LecteurVocal>(ecran), lecteur.data());
            QVERIFY(lecteur->lecture());
            // The reading must not release the player, which would cut the sound off.
            QCOMPARE(banc.audio.lecteursLiberes, 0);
            // Une pause puis une reprise rejouent le fichier déjà lu.
            Q_EMIT banc.audio.lecteur->etatChange(plateforme::EtatLecture::pause);
            QTest::mouseClick(lecteur->bouton(), Qt::LeftButton);
            QVERIFY(test::attendreQue([&] { return banc.audio.lecteur && banc.audio.lecteur->reprises == 2; }));
            // Two starts, but one player and one download: resuming neither rebuilds the player
            // nor fetches the sound again.
            QCOMPARE(banc.audio.lecteursCrees, 1);
            QCOMPARE(banc.requetes("GET", son), 1);
            break;
        }
        case justificatifEnCours: {
            Banc banc({}, ficheJson(QStringLiteral("pose")));
            const QString fichier = QStringLiteral("/media/justificatifs/111.pdf");
            banc.env.serveur.route("GET", fichier,
                                   lente(test::ReponseScriptee{200, {{"Content-Type", "application/pdf"}}, "%PDF-1.4"}));
            EcranTravail *ecran = banc.ouvrir();
            QPointer<SectionJustificatif> section = montree<SectionJustificatif>(ecran);
            QVERIFY(section);
            QTest::mouseClick(section->boutonVoir(), Qt::LeftButton);
            // The download is known to be pending from here on, so the reading falls in the middle
            // of it.
            QVERIFY(test::attendreQue([&] { return banc.requetes("GET", fichier) == 1; }));
            QVERIFY(banc.relire(ecran));
            SectionJustificatif *apres = montree<SectionJustificatif>(ecran);
            QCOMPARE(apres, section.data());
            QVERIFY(apres->occupe());
            QVERIFY(!apres->boutonVoir()->isEnabled());
            QTest::mouseClick(apres->boutonVoir(), Qt::LeftButton);
            QVERIFY(test::attendreQue([&] { return !banc.env.lanceur.fichiersOuverts.isEmpty(); }));
            // The file opens and the section becomes free in separate waits, so no order between
            // the two is assumed. The counts are compared only after both.
            QVERIFY(test::attendreQue([&] { return section && !section->occupe(); }));
            QCOMPARE(banc.requetes("GET", fichier), 1);
            QCOMPARE(banc.env.lanceur.fichiersOuverts.size(), 1);
            break;
        }
        }
    }

private:
    // Owns the environment for the whole run; environnementCommun merely points to it.
    std::unique_ptr<test::Environnement> _environnement;
};

// Creates the QApplication and runs the slots. The moc file is included below because classes with
// Q_OBJECT are defined in this .cpp.
QTEST_MAIN(TestTravailRechargement)
#include "tst_travail_rechargement.moc"
