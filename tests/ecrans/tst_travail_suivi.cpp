// La fiche d'un travail, ouverte comme le fait l'application, sur le serveur de test : le
// commentaire, les chargements et relectures, le justificatif de pose.

#include "tst_travail_banc.h"

using namespace essai_travail;

// Drives a job's screen through its comment sheet, its loading and its proof-of-installation
// section, against a scripted server. Each test builds a Banc, whose constructor clears the
// earlier records and sets a valid answer for the job; routes that must differ are set before the
// action that uses them. The screen is then operated through its own buttons and menu entries, and
// the event loop runs until the expected state appears. Results are read from the widgets, from
// the requests received and from the launcher's records. Counts of readings are taken just before
// an action, so that only its effect is measured.
class TestTravailSuivi : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // preparerEnvironnement also sets the global pointer used by every Banc, so the returned owner
    // must be kept for the whole run.
    void initTestCase() { _environnement = preparerEnvironnement(); }

    // Les pages fermées avec la fenêtre d'un essai rendent la main à ceux qui les attendaient.
    void cleanup() { QCoreApplication::sendPostedEvents(); }

    // --- commentaire ------------------------------------------------------

    void commentaire()
    {
        // No rights are given: commenting does not depend on any.
        Banc banc({}, ficheJson(QStringLiteral("demande")));
        banc.env.serveur.route("POST", cheminTravail(banc.id, QStringLiteral("commentaires/")),
                               test::ReponseScriptee::json("{}", 201));
        // Le commentaire ne demande que l'identifiant : il s'offre avant la fin du chargement.
        EcranTravail *ecran = banc.ouvrir(false);
        // No event loop has run since the opening, so the answer cannot have been handled yet.
        QVERIFY(!ecran->travail());
        entree(ecran, QStringLiteral("commentaire"))->trigger();
        auto *feuille = banc.cadre.findChild<QWidget *>(QStringLiteral("feuilleCommentaire"));
        QVERIFY(feuille);
        auto *texte = feuille->findChild<QPlainTextEdit *>();
        QPushButton *publier = nullptr;
        for (QPushButton *bouton : feuille->findChildren<QPushButton *>()) {
            if (bouton->text() == u"Publier")
                publier = bouton;
        }
        QVERIFY(texte && publier);
        QVERIFY(!publier->isEnabled());
        // Spaces and line breaks alone count as an empty comment.
        texte->setPlainText(QStringLiteral("   \n "));
        QVERIFY(!publier->isEnabled());
        // The outer spaces are there on purpose: the body compared below must contain the text
        // without them.
        texte->setPlainText(QStringLiteral("  Le client rappelle demain  "));
        QVERIFY(publier->isEnabled());
        // The first loading must be over before readings are counted, otherwise it could be taken
        // for the one that follows publication.
        QVERIFY(test::attendreQue([&] { return ecran->travail().has_value(); }));
        const int lectures = banc.lectures();
        publier->click();
        QVERIFY(test::attendreQue([&] { return texteBarre(ecran) == QStringLiteral("Commentaire ajouté à l’historique"); }));
        QCOMPARE(banc.envois().size(), 1);
        QCOMPARE(test::objetJson(banc.envois().first().corps),
                 (QJsonObject{{QStringLiteral("message"), QStringLiteral("Le client rappelle demain")}}));
        // Publishing causes exactly one new reading of the job.
        QCOMPARE(banc.lectures(), lectures + 1);
    }

    void commentaire_annule()
    {
        Banc banc({}, ficheJson(QStringLiteral("demande")));
        EcranTravail *ecran = banc.ouvrir();
        // Here the sheet is opened from the history section, while the previous test goes through
        // the menu.
        ecran->findChild<SectionHistorique *>()->boutonCommenter()->click();
        auto *feuille = banc.cadre.findChild<QWidget *>(QStringLiteral("feuilleCommentaire"));
        QVERIFY(feuille);
        for (QPushButton *bouton : feuille->findChildren<QPushButton *>()) {
            if (bouton->text() == u"Annuler")
                bouton->click();
        }
        QVERIFY(test::attendreQue([&] { return !banc.cadre.findChild<QWidget *>(QStringLiteral("feuilleCommentaire")); }));
        // The absence of a request cannot be waited for. This full round trip gives a stray POST
        // time to reach the server before the list is checked.
        banc.relire(ecran);
        QVERIFY(banc.envois().isEmpty());
    }

    // --- chargements ------------------------------------------------------

    void premierChargementEchoue()
    {
        Banc banc({}, ficheJson(QStringLiteral("demande")));
        // Replaces the valid answer set by the Banc constructor. The job never loads, hence the
        // opening without waiting.
        banc.env.serveur.route("GET", cheminTravail(banc.id),
                               test::ReponseScriptee::json(R"({"detail": "Travail introuvable."})", 404));
        EcranTravail *ecran = banc.ouvrir(false);
        QVERIFY(test::attendreQue([&] { return visible<ErreurChargement>(ecran, QString()) != nullptr; }));
        auto *panneau = visible<ErreurChargement>(ecran, QString());
        QCOMPARE(panneau->texte(), QStringLiteral("Travail introuvable."));
        // With nothing to show yet, the error takes up the panel, with the server's own detail
        // text, and no message bar is created.
        QVERIFY(!BarreMessage::de(ecran));

        // The valid answer has to be back in place before the retry is clicked.
        banc.repondre(banc.travail);
        panneau->boutonReessayer()->click();
        // Checked right after the click, before any answer can be handled: the indicator must
        // replace the panel at once.
        QVERIFY(visible<IndicateurChargement>(ecran, QString()));
        QVERIFY(test::attendreQue([&] { return ecran->travail().has_value(); }));
        QCOMPARE(nomsCorps(ecran).first(), QStringLiteral("enTete"));
    }

    // Unlike a failed first loading, a failed refresh keeps the job and its sections on screen and
    // reports the error in the message bar. The 500 has no body, so the text shown is a general
    // one and not a server detail.
    void rechargementEchoue()
    {
        Banc banc({}, ficheJson(QStringLiteral("demande")));
        EcranTravail *ecran = banc.ouvrir();
        banc.env.serveur.route("GET", cheminTravail(banc.id), test::ReponseScriptee::vide(500));
        actualisation()->declencher();
        QVERIFY(test::attendreQue([&] { return !texteBarre(ecran).isEmpty(); }));
        QCOMPARE(texteBarre(ecran), QStringLiteral("Le serveur rencontre un problème. Réessayez dans un instant."));
        QVERIFY(ecran->travail());
        QVERIFY(!nomsCorps(ecran).isEmpty());
        QVERIFY(!visible<ErreurChargement>(ecran, QString()));
    }

    void actualisationRelit()
    {
        Banc banc({}, ficheJson(QStringLiteral("demande")));
        EcranTravail *ecran = banc.ouvrir();
        banc.repondre(ficheJson(QStringLiteral("demande"), {{QStringLiteral("titre"), QStringLiteral("Nouveau titre")}}));
        actualisation()->declencher();
        QVERIFY(test::attendreQue([&] { return ecran->travail()->titre == u"Nouveau titre"; }));
        // The header widget is checked as well as the data, since the job held by the screen could
        // change without the display following.
        QCOMPARE(ecran->findChild<EnTeteTravail *>(QStringLiteral("enTete"))->titre()->text(), QStringLiteral("Nouveau titre"));
    }

    void plaques_gardeesAuRechargement()
    {
        Banc banc({}, ficheJson(QStringLiteral("finition")));
        EcranTravail *ecran = banc.ouvrir();
        auto *section = qobject_cast<SectionPlaques *>(corps(ecran, QStringLiteral("sectionPlaques")));
        QVERIFY(section);
        // Typed but not saved, so the JSON read next knows nothing of this 3: it can only survive
        // if the section keeps its field.
        section->champ(40)->setText(QStringLiteral("3"));
        banc.relire(ecran);
        QCOMPARE(corps(ecran, QStringLiteral("sectionPlaques")), section);
        QCOMPARE(section->champ(40)->text(), QStringLiteral("3"));
    }

    // Un dépôt de BAT qui se termine après la fermeture de la fiche ne relit rien : la
    // relecture que les sections attendent ne touche pas une fiche détruite.
    void depotApresFermeture()
    {
        Banc banc({QStringLiteral("noter_bat_client")}, ficheJson(QStringLiteral("bat_client")));
        SelecteursFactices selecteurs;
        selecteurs.choisir(QStringLiteral("bat.pdf"), "%PDF");
        // Banc::ouvrir uses the environment's services unchanged, so this test opens the job
        // itself with a copy that holds its own picker.
        Services services = banc.env.services();
        services.selecteurs = &selecteurs;
        test::ReponseScriptee lente = test::ReponseScriptee::json(R"({"version": 3})", 201);
        // Long enough for the screen to be closed before the answer arrives.
        lente.delaiAvantStatutMs = 300;
        banc.env.serveur.route("POST", cheminTravail(banc.id, QStringLiteral("bats/")), lente);

        ouvrirTravail(banc.accueil, services, banc.id);
        // Used to observe the destruction of the screen, which the wait further down relies on.
        QPointer<EcranTravail> ecran = qobject_cast<EcranTravail *>(banc.navigateur->pageCourante());
        QVERIFY(ecran);
        QVERIFY(test::attendreQue([&] { return ecran->travail().has_value(); }));
        auto *depot = ecran->findChild<DepotBat *>();
        QVERIFY(depot);
        depot->bouton()->click();
        // The upload must have reached the server before the screen closes, or there would be no
        // late answer to test.
        QVERIFY(test::attendreQue([&] { return banc.envois().size() == 1; }));
        const int lectures = banc.lectures();

        banc.navigateur->revenirAuDebut();
        QVERIFY(test::attendreQue([&] { return ecran.isNull(); }));
        // La réponse arrive, la fiche n'est plus là.
        QTest::qWait(600);
        QCOMPARE(banc.lectures(), lectures);
    }

    // --- justificatif de pose ---------------------------------------------

    void justificatif_aEnvoyer()
    {
        Banc banc({QStringLiteral("envoyer_justificatif")}, ficheJson(QStringLiteral("pose")));
        banc.env.serveur.route("POST", cheminTravail(banc.id, QStringLiteral("justificatif/envoye/")),
                               test::ReponseScriptee::json(R"({"envoye_le": "2030-03-19T10:00:00", "url": "/j.pdf"})"));
        EcranTravail *ecran = banc.ouvrir();
        auto *section = qobject_cast<SectionJustificatif *>(corps(ecran, QStringLiteral("sectionJustificatif")));
        QVERIFY(section);
        QCOMPARE(section->etat()->text(), QStringLiteral("Pas encore envoyé au client."));
        // The button exists only for a user with the right, on a job whose proof has not been
        // sent; the tests below cover both refusals, where the pointer is null.
        QVERIFY(section->boutonNoterEnvoi());
        QCOMPARE(section->boutonNoterEnvoi()->text(), QStringLiteral("Déjà envoyé autrement ? Noter l’envoi"));
        const int lectures = banc.lectures();
        section->boutonNoterEnvoi()->click();
        // The section becomes busy within the click itself, before the server answers, and its
        // other button is blocked too.
        QVERIFY(section->occupe());
        QVERIFY(!section->boutonVoir()->isEnabled());
        QVERIFY(test::attendreQue([&] { return texteBarre(ecran) == QStringLiteral("Envoi du justificatif noté"); }));
        QCOMPARE(banc.envois().size(), 1);
        // Noting the sending makes the job be read again once.
        QCOMPARE(banc.lectures(), lectures + 1);
    }

    void justificatif_dejaEnvoye_data()
    {
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("par quelqu'un") << QStringLiteral("Nadia Gharbi")
                                       << QStringLiteral("Envoyé au client le 03/02/2030 par Nadia Gharbi.");
        // Without a name the sentence ends after the date, with no dangling "par".
        QTest::newRow("nom inconnu") << QString() << QStringLiteral("Envoyé au client le 03/02/2030.");
    }
    void justificatif_dejaEnvoye()
    {
        QFETCH(QString, nom);
        QFETCH(QString, attendu);
        QJsonObject json = ficheJson(QStringLiteral("facture"));
        // toObject() returns a copy, so the modified object has to be inserted back into the job.
        QJsonObject justificatif = json.value(QStringLiteral("justificatif")).toObject();
        justificatif.insert(QStringLiteral("envoye_par"), QJsonObject{{QStringLiteral("id"), 3}, {QStringLiteral("nom"), nom}});
        json.insert(QStringLiteral("justificatif"), justificatif);
        Banc banc({QStringLiteral("envoyer_justificatif")}, json);
        EcranTravail *ecran = banc.ouvrir();
        auto *section = qobject_cast<SectionJustificatif *>(corps(ecran, QStringLiteral("sectionJustificatif")));
        QVERIFY(section);
        QCOMPARE(section->etat()->text(), attendu);
        // The colour is part of the state: a proof already sent is written in green.
        QVERIFY(section->etat()->styleSheet().contains(couleurs::vert.name()));
        QVERIFY(!section->boutonNoterEnvoi());
    }

    // Being allowed to install does not allow noting the sending: the section is shown, without
    // its button.
    void justificatif_sansLeDroit()
    {
        Banc banc({QStringLiteral("poser")}, ficheJson(QStringLiteral("pose")));
        EcranTravail *ecran = banc.ouvrir();
        auto *section = qobject_cast<SectionJustificatif *>(corps(ecran, QStringLiteral("sectionJustificatif")));
        QVERIFY(section && !section->boutonNoterEnvoi());
    }

    void justificatif_voirEtEnvoyer()
    {
        // Viewing and preparing the sending work with no rights at all.
        Banc banc({}, ficheJson(QStringLiteral("pose")));
        banc.env.serveur.route("GET", QStringLiteral("/media/justificatifs/111.pdf"),
                               test::ReponseScriptee{200, {{"Content-Type", "application/pdf"}}, "%PDF-1.4 justificatif"});
        EcranTravail *ecran = banc.ouvrir();
        auto *section = qobject_cast<SectionJustificatif *>(corps(ecran, QStringLiteral("sectionJustificatif")));
        section->boutonVoir()->click();
        QVERIFY(test::attendreQue([&] { return !section->occupe(); }));
        QCOMPARE(banc.env.lanceur.fichiersOuverts.size(), 1);
        // The local file takes its name from the application, not from the address, which ends in
        // 111.pdf.
        QVERIFY(banc.env.lanceur.fichiersOuverts.first().endsWith(QStringLiteral("justificatif-111.pdf")));

        // Despite its name, this button sends nothing to the client: it saves the file to the
        // downloads folder, shows that folder and asks the user to attach the file to an e-mail.
        section->boutonEnvoyer()->click();
        QVERIFY(test::attendreQue([&] { return !section->occupe(); }));
        QCOMPARE(texteBarre(ecran), QStringLiteral("Justificatif enregistré dans Téléchargements : joignez-le à votre "
                                                   "e-mail, puis notez l’envoi."));
        QVERIFY(QFile::exists(banc.env.lanceur.telechargements() + QStringLiteral("/justificatif-111.pdf")));
        // The folder is shown once, by the sending; viewing opened the file directly.
        QCOMPARE(banc.env.lanceur.dossiersMontres.size(), 1);
    }

private:
    // Keeps the shared environment alive between tests, so a late answer still finds its client
    // and session.
    std::unique_ptr<test::Environnement> _environnement;
};

QTEST_MAIN(TestTravailSuivi)
#include "tst_travail_suivi.moc"
