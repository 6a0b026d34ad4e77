// La fiche d'un travail, ouverte comme le fait l'application, sur le serveur de test : ce que
// font les boutons de son cadre d'action et les entrées de son menu.

#include "tst_travail_banc.h"

using namespace essai_travail;

// Opens a job page against a scripted test server and checks what its action buttons and menu
// entries do. A test builds a Banc from a list of rights and a job in JSON, opens the page, then
// clicks a button or triggers an entry found by its key. Replies have to be scripted before the
// step that provokes them: route answers the POST of a transition, repondre sets what later reads
// return. Since replies arrive through the event loop, results are awaited with attendreQue, then
// compared with the requests sent (envois) and the reads counted (lectures).
class TestTravailActions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the first test; keeping the result in a member makes the
    // environment last for all the tests instead of ending with this call.
    void initTestCase() { _environnement = preparerEnvironnement(); }

    // Les pages fermées avec la fenêtre d'un essai rendent la main à ceux qui les attendaient.
    void cleanup() { QCoreApplication::sendPostedEvents(); }

    // --- actions ----------------------------------------------------------

    void action_bloquee()
    {
        // Le bouton d'une action bloquée répond : il dit pourquoi, et rien ne part.
        Banc banc({QStringLiteral("creer_demande")},
                  ficheJson(QStringLiteral("demande"),
                            actions({action(QStringLiteral("envoyer_devis"), QStringLiteral("Envoyer le devis"),
                                            QStringLiteral("primaire"),
                                            {QStringLiteral("Ajoutez au moins un élément."),
                                             QStringLiteral("Précisez le client.")})})));
        EcranTravail *ecran = banc.ouvrir();
        auto *bouton = ecran->findChild<QPushButton *>(QStringLiteral("action_envoyer_devis"));
        // The enabled state matters: click() does nothing on a disabled button, so the reasons
        // could not be shown.
        QVERIFY(bouton && bouton->isEnabled());
        bouton->click();
        QVERIFY(test::attendreQue([&] { return !texteBarre(ecran).isEmpty(); }));
        // Both blocking reasons are expected, one per line, in the order the action lists them.
        QCOMPARE(texteBarre(ecran), QStringLiteral("Ajoutez au moins un élément.\nPrécisez le client."));
        QVERIFY(BarreMessage::de(ecran)->erreur());
        // Checked after the message has appeared, so the click has been handled by the time the
        // absence of requests is asserted.
        QVERIFY(banc.envois().isEmpty());
    }

    void action_batPret()
    {
        Banc banc({QStringLiteral("imprimer")}, ficheJson(QStringLiteral("bat_production")));
        // The job as it stands after the transition. Its empty action list is what the missing
        // cadreAction further down relies on.
        const QJsonObject apres = ficheJson(QStringLiteral("bat_production"),
                                            {{QStringLiteral("statut"), QStringLiteral("bat_client")},
                                             {QStringLiteral("statut_libelle"), QStringLiteral("BAT client")},
                                             {QStringLiteral("numero_etape"), 6},
                                             {QStringLiteral("actions"), QJsonArray{}}});
        banc.env.serveur.route("POST", cheminTravail(banc.id, QStringLiteral("transitions/bat_pret/")),
                               test::ReponseScriptee::json(test::texteJson(apres)));
        EcranTravail *ecran = banc.ouvrir();
        auto *tuile = ecran->findChild<CaseBatPret *>();
        QVERIFY(tuile);
        // Le serveur, désormais, envoie le travail à sa nouvelle étape.
        banc.repondre(apres);
        // Counted after opening and before the click, so that the final wait can only be satisfied
        // by a read made since then.
        const int lectures = banc.lectures();
        tuile->caseACocher()->click();
        // These two checks follow the click with no event loop in between: the tile has to become
        // busy and ticked at once, without waiting for the server.
        QVERIFY(tuile->occupe());
        QVERIFY(tuile->caseACocher()->isChecked());
        // Un second appui pendant l'attente ne relance rien.
        tuile->caseACocher()->click();
        QVERIFY(test::attendreQue([&] { return ecran->travail()->statut == u"bat_client"; }));
        // Two clicks, one request: the second fell while the tile was busy. The request carries an
        // empty JSON object.
        QCOMPARE(banc.envois().size(), 1);
        QCOMPARE(test::objetJson(banc.envois().first().corps), QJsonObject{});
        QVERIFY(!corps(ecran, QStringLiteral("cadreAction")));
        QCOMPARE(texteBarre(ecran), texteEtapeMiseAJour);
        // L'actualisation qui suit l'action relit aussi la fiche.
        QVERIFY(test::attendreQue([&] { return banc.lectures() > lectures; }));
    }

    void action_demarrerImpression()
    {
        Banc banc({QStringLiteral("imprimer")}, ficheJson(QStringLiteral("pret_impression")));
        const QJsonObject apres = ficheJson(QStringLiteral("pret_impression"),
                                            {{QStringLiteral("statut"), QStringLiteral("impression")},
                                             {QStringLiteral("actions"), QJsonArray{}}});
        banc.env.serveur.route("POST", cheminTravail(banc.id, QStringLiteral("transitions/demarrer_impression/")),
                               test::ReponseScriptee::json(test::texteJson(apres)));
        EcranTravail *ecran = banc.ouvrir();
        // Set before the click, because both the print screen and the refresh of the page read the
        // job afterwards; with the old reply they would bring back the earlier status.
        banc.repondre(apres);
        ecran->findChild<QPushButton *>(QStringLiteral("action_demarrer_impression"))->click();
        QVERIFY(test::attendreQue([&] { return qobject_cast<EcranImpression *>(banc.navigateur->pageCourante()); }));
        auto *impression = qobject_cast<EcranImpression *>(banc.navigateur->pageCourante());
        QCOMPARE(impression->travail(), banc.id);
        // The page underneath already holds the new status while the print screen covers it.
        QCOMPARE(ecran->travail()->statut, QStringLiteral("impression"));
        // L'écran d'impression lit le travail lui-même : on attend sa lecture et celle de la fiche
        // (relue par l'actualisation) avant de compter ce que le retour relit.
        QVERIFY(test::attendreQue([&] { return impression->travailMontre().has_value() && banc.lectures() >= 3; }));
        // The wait above covers three reads: the opening, the print screen and the refresh. One
        // arriving after this count would break the exact comparison with lectures + 1.
        const int lectures = banc.lectures();
        // The new title exists only in this reply, so seeing it on the page proves that the read
        // made on return was applied, not merely sent.
        banc.repondre(test::fusion(apres, {{QStringLiteral("titre"), QStringLiteral("Relu au retour")}}));
        Navigateur::fermer(impression);
        QVERIFY(test::attendreQue(
            [&] { return banc.lectures() == lectures + 1 && ecran->travail()->titre == u"Relu au retour"; }));
        QCOMPARE(banc.navigateur->pageCourante(), ecran);
    }

    void action_demarrerImpressionEchoue()
    {
        Banc banc({QStringLiteral("imprimer")}, ficheJson(QStringLiteral("pret_impression")));
        // The transition is refused with a 400, and the page is expected to show the text of
        // "detail" as it is.
        banc.env.serveur.route("POST", cheminTravail(banc.id, QStringLiteral("transitions/demarrer_impression/")),
                               test::ReponseScriptee::json(R"({"detail": "Machine en panne."})", 400));
        EcranTravail *ecran = banc.ouvrir();
        ecran->findChild<QPushButton *>(QStringLiteral("action_demarrer_impression"))->click();
        // Waiting for the message first means the refusal has been processed; only then do the
        // unchanged page and status prove anything.
        QVERIFY(test::attendreQue([&] { return texteBarre(ecran) == QStringLiteral("Machine en panne."); }));
        QCOMPARE(banc.navigateur->pageCourante(), ecran);
        QCOMPARE(ecran->travail()->statut, QStringLiteral("pret_impression"));
    }

    void action_ouvreSonEcran()
    {
        // « approuver_brief » s'ouvre sur l'écran du brief, blocages ou non ; la fiche se relit à son retour.
        Banc banc({QStringLiteral("approuver_brief")}, ficheJson(QStringLiteral("brief_points")));
        EcranTravail *ecran = banc.ouvrir();
        ecran->findChild<QPushButton *>(QStringLiteral("action_approuver_brief"))->click();
        QVERIFY(test::attendreQue([&] { return qobject_cast<EcranBrief *>(banc.navigateur->pageCourante()); }));
        // Opening the brief must not run the transition by itself: nothing has been posted at this
        // point.
        QVERIFY(banc.envois().isEmpty());
        // L'écran du brief lit le travail lui-même ; la fiche ne le relit qu'à son retour.
        banc.repondre(test::fusion(banc.travail, {{QStringLiteral("titre"), QStringLiteral("Relu au retour")}}));
        Navigateur::fermer(banc.navigateur->pageCourante());
        QVERIFY(test::attendreQue([&] { return ecran->travail()->titre == u"Relu au retour"; }));
        QCOMPARE(banc.navigateur->pageCourante(), ecran);
    }

    // --- menu -------------------------------------------------------------

    void menu_data()
    {
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QStringList>("droits");
        // The expected texts in display order, where "—" stands for a separator.
        QTest::addColumn<QStringList>("entrees");
        // At this stage there is neither a brief group nor a way back, hence no separator at all.
        QTest::newRow("demande sans élément")
            << QStringLiteral("demande") << QStringList{QStringLiteral("creer_demande")}
            << QStringList{QStringLiteral("Modifier le travail"), QStringLiteral("Ajouter un commentaire"),
                           QStringLiteral("Annuler le travail")};
        QTest::newRow("finition, bons de livraison")
            << QStringLiteral("finition") << QStringList{QStringLiteral("creer_demande"), QStringLiteral("editer_bl")}
            << QStringList{QStringLiteral("Modifier le travail"), QStringLiteral("Ajouter un commentaire"),
                           QStringLiteral("Éditer un bon de livraison"), QStringLiteral("—"),
                           QStringLiteral("Imprimer le brief"), QStringLiteral("Brief en Excel"), QStringLiteral("—"),
                           QStringLiteral("Revenir à une étape précédente")};
        // The editer_bl right alone is not enough: the delivery note entry is absent at this
        // stage, though the "finition" row shows it. Without creer_demande, "Modifier le travail"
        // is missing too.
        QTest::newRow("bons de livraison pas encore à cette étape")
            << QStringLiteral("pret_impression") << QStringList{QStringLiteral("editer_bl")}
            << QStringList{QStringLiteral("Ajouter un commentaire"), QStringLiteral("—"),
                           QStringLiteral("Imprimer le brief"), QStringLiteral("Brief en Excel"), QStringLiteral("—"),
                           QStringLiteral("Revenir à une étape précédente")};
        // Even with creer_demande the job can no longer be modified here, and "Rouvrir le travail"
        // takes the place of the return to an earlier step.
        QTest::newRow("facturé : rouvrir")
            << QStringLiteral("facture") << QStringList{QStringLiteral("creer_demande"), QStringLiteral("editer_bl")}
            << QStringList{QStringLiteral("Ajouter un commentaire"), QStringLiteral("Éditer un bon de livraison"),
                           QStringLiteral("—"), QStringLiteral("Imprimer le brief"), QStringLiteral("Brief en Excel"),
                           QStringLiteral("—"), QStringLiteral("Rouvrir le travail")};
        // With no rights the comment and the brief entries remain. Nothing follows the brief
        // group, so the list must not end with a separator.
        QTest::newRow("ni retour ni action du menu : pas de second séparateur")
            << QStringLiteral("bat_client") << QStringList{}
            << QStringList{QStringLiteral("Ajouter un commentaire"), QStringLiteral("—"),
                           QStringLiteral("Imprimer le brief"), QStringLiteral("Brief en Excel")};
    }

    void menu()
    {
        QFETCH(QString, nom);
        QFETCH(QStringList, droits);
        QFETCH(QStringList, entrees);
        Banc banc(droits, ficheJson(nom));
        EcranTravail *ecran = banc.ouvrir();
        // Compares texts, order and separators together, so an extra, missing or displaced entry
        // fails the row.
        QCOMPARE(entreesMontrees(ecran), entrees);
        QCOMPARE(ecran->boutonMenu()->toolTip(), QStringLiteral("Plus d’actions"));
    }

    void menu_danger()
    {
        // No rights are given: the cancel entry is still expected for this job.
        Banc banc({}, ficheJson(QStringLiteral("demande")));
        EcranTravail *ecran = banc.ouvrir();
        QAction *annuler = entree(ecran, QStringLiteral("annuler"));
        QVERIFY(annuler);
        QVERIFY(annuler->property("danger").toBool());
        QVERIFY(!entree(ecran, QStringLiteral("commentaire"))->property("danger").toBool());
    }

    // Le menu ouvert : l'entrée « danger » dessinée en rouge, les autres non ; le menu dans
    // la fenêtre, son bord droit sur celui de son bouton.
    void menu_ouvert()
    {
        Banc banc({QStringLiteral("creer_demande")}, ficheJson(QStringLiteral("demande")));
        banc.cadre.resize(1280, 800);
        EcranTravail *ecran = banc.ouvrir();
        QAction *annuler = entree(ecran, QStringLiteral("annuler"));
        QAction *commentaire = entree(ecran, QStringLiteral("commentaire"));
        QVERIFY(annuler && commentaire);
        QMenu *menu = ecran->menu();
        QToolButton *bouton = ecran->boutonMenu();
        // The positions compared below are global, so the window has to be on screen before they
        // mean anything.
        QVERIFY(QTest::qWaitForWindowExposed(&banc.cadre));

        // Du rouge dans la ligne d'une entrée : la part des points proches du ton rouge.
        const auto rougeDans = [menu](const QImage &image, QAction *action) {
            // The rectangle is relative to the menu, as is the grabbed image, so its coordinates
            // serve directly as pixel positions.
            const QRect ligne = menu->actionGeometry(action);
            int rouges = 0;
            // The bounds are inclusive because QRect::bottom() and right() name the last pixel: a
            // row with top 0 and height 30 has bottom 29.
            for (int y = ligne.top(); y <= ligne.bottom(); ++y)
                for (int x = ligne.left(); x <= ligne.right(); ++x) {
                    const QColor c(image.pixel(x, y));
                    // The condition adds 1 or 0. A red such as (200, 40, 40) counts; a grey (150,
                    // 150, 150) fails on green and black fails on red, so ordinary text and
                    // background are left out.
                    rouges += c.red() > 120 && c.green() < 90 && c.blue() < 90;
                }
            return rouges;
        };
        // A failed QVERIFY inside the lambda only leaves the lambda. This flag, set on its last
        // line, tells the test that every check in it was reached.
        bool vu = false;
        // Queued before the click, since the click may not return until the menu closes; the
        // checks then run while the menu is open.
        QTimer::singleShot(0, menu, [&] {
            // Closes the menu on every way out, including the early return of a failed check;
            // otherwise it would stay open and the wait after the click would time out.
            const auto fermer = qScopeGuard([menu] { menu->close(); });
            QVERIFY(QTest::qWaitFor([menu] { return menu->isVisible(); }));
            QTest::qWait(20);
            const QImage image = menu->grab().toImage();
            // A few red points could be chance, so more than 10 are required for the danger entry,
            // while the ordinary entry must have none.
            QVERIFY(rougeDans(image, annuler) > 10);
            QCOMPARE(rougeDans(image, commentaire), 0);
            const QRect place = menu->geometry();
            // QRect::right() is the last column inside, hence width - 1: a button 40 wide at x =
            // 1000 ends at 1039. The menu's top is the first row below the button, so height() is
            // used there without subtracting 1.
            QCOMPARE(place.right(), bouton->mapToGlobal(QPoint(bouton->width() - 1, 0)).x());
            QCOMPARE(place.top(), bouton->mapToGlobal(QPoint(0, bouton->height())).y());
            const QRect fenetre(banc.cadre.mapToGlobal(QPoint(0, 0)), banc.cadre.size());
            QVERIFY(fenetre.contains(place));
            vu = true;
        });
        QTest::mouseClick(bouton, Qt::LeftButton);
        QTRY_VERIFY(!menu->isVisible());
        QVERIFY(vu);
    }

    void menu_pendantLeChargement()
    {
        Banc banc({QStringLiteral("creer_demande")}, ficheJson(QStringLiteral("demande")));
        // With false the page comes back before its job is loaded, as the next check confirms. The
        // assertions run without waiting, so no reply can slip in between.
        EcranTravail *ecran = banc.ouvrir(false);
        QVERIFY(!ecran->travail());
        // The creer_demande right is held, yet without a job only the comment entry can be
        // offered.
        QCOMPARE(entreesMontrees(ecran), QStringList{QStringLiteral("Ajouter un commentaire")});
        QVERIFY(ecran->barre()->titre()->text().isEmpty());
        QVERIFY(ecran->vuesCorps().isEmpty());
    }

    void menu_actionDuMenu()
    {
        // Une action du menu part comme celles du cadre : ici sans rien à recueillir, tout de suite.
        const QJsonObject annule = ficheJson(QStringLiteral("demande"),
                                             {{QStringLiteral("statut"), QStringLiteral("annule")},
                                              {QStringLiteral("actions"), QJsonArray{}}});
        // The action is built without blocking reasons, so triggering its entry posts the
        // transition directly.
        Banc banc({QStringLiteral("creer_demande")},
                  ficheJson(QStringLiteral("demande"),
                            actions({action(QStringLiteral("annuler"), QStringLiteral("Annuler le travail"))})));
        banc.env.serveur.route("POST", cheminTravail(banc.id, QStringLiteral("transitions/annuler/")),
                               test::ReponseScriptee::json(test::texteJson(annule)));
        EcranTravail *ecran = banc.ouvrir();
        banc.repondre(annule);
        entree(ecran, QStringLiteral("annuler"))->trigger();
        QVERIFY(test::attendreQue([&] { return ecran->travail()->statut == u"annule"; }));
        QCOMPARE(banc.envois().size(), 1);
        QCOMPARE(banc.envois().first().chemin, cheminTravail(banc.id, QStringLiteral("transitions/annuler/")));
        banc.relire(ecran);
    }

    void menu_bonDeLivraison()
    {
        Banc banc({QStringLiteral("editer_bl")}, ficheJson(QStringLiteral("finition")));
        EcranTravail *ecran = banc.ouvrir();
        // The entry needs both the editer_bl right and a stage that allows it, which "finition"
        // provides.
        entree(ecran, QStringLiteral("bon_livraison"))->trigger();
        QVERIFY(test::attendreQue([&] { return banc.cadre.findChild<FormulaireBonLivraison *>() != nullptr; }));
    }

    void menu_revenir()
    {
        // Going back is offered here without any right.
        Banc banc({}, ficheJson(QStringLiteral("finition")));
        EcranTravail *ecran = banc.ouvrir();
        entree(ecran, QStringLiteral("revenir"))->trigger();
        QVERIFY(test::attendreQue([&] { return banc.cadre.findChild<FeuilleRetour *>() != nullptr; }));
    }

    void menu_modifier_data()
    {
        // The value the form is closed with, followed by the number of reads the page should make
        // in response.
        QTest::addColumn<QVariant>("fermeture");
        QTest::addColumn<int>("relectures");
        QTest::newRow("enregistré") << QVariant(true) << 1;
        // A default QVariant is invalid and stands for a form closed without a result.
        QTest::newRow("fermé sans valeur") << QVariant() << 0;
    }

    void menu_modifier()
    {
        QFETCH(QVariant, fermeture);
        QFETCH(int, relectures);
        Banc banc({QStringLiteral("creer_demande")}, ficheJson(QStringLiteral("demande")));
        EcranTravail *ecran = banc.ouvrir();
        entree(ecran, QStringLiteral("modifier"))->trigger();
        QVERIFY(test::attendreQue(
            [&] { return qobject_cast<EcranFormulaireTravail *>(banc.navigateur->pageCourante()) != nullptr; }));
        // Taken once the form is on top and before it closes, so the reads made for opening are
        // left out.
        const int lectures = banc.lectures();
        // Une relecture montrerait ce titre ; la relecture témoin qui suit en montre un autre.
        banc.repondre(test::fusion(banc.travail, {{QStringLiteral("titre"), QStringLiteral("Enregistré")}}));
        Navigateur::fermer(banc.navigateur->pageCourante(), fermeture);
        QVERIFY(test::attendreQue([&] { return banc.navigateur->pageCourante() == ecran; }));
        // Waited for only when a read is expected; in the other row this title never arrives and
        // the wait would fail.
        if (relectures)
            QVERIFY(test::attendreQue([&] { return ecran->travail()->titre == u"Enregistré"; }));
        // This control read adds exactly one. Saved gives lectures + 1 + 1, closed without a value
        // gives lectures + 0 + 1, so an unwanted read on return would show up as a surplus.
        banc.relire(ecran);
        QCOMPARE(banc.lectures(), lectures + relectures + 1);
    }

    void completer_ouvreLeFormulaire()
    {
        Banc banc({QStringLiteral("creer_demande")}, ficheJson(QStringLiteral("demande")));
        EcranTravail *ecran = banc.ouvrir();
        ecran->findChild<QPushButton *>(QStringLiteral("completer"))->click();
        QVERIFY(test::attendreQue([&] {
            auto *formulaire = qobject_cast<EcranFormulaireTravail *>(banc.navigateur->pageCourante());
            // The form must carry this very job, not an empty one. The tests are chained so that
            // polling goes on while the page or its job is not there yet.
            return formulaire && formulaire->travail() && formulaire->travail()->id == banc.id;
        }));
    }

private:
    std::unique_ptr<test::Environnement> _environnement;
};

// Generates main() with the application object widgets need. The .moc include below is required
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestTravailActions)
#include "tst_travail_actions.moc"
