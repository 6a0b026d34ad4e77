// La fiche d'un travail, ouverte comme le fait l'application, sur le serveur de test : qui peut
// la modifier, ce que son corps et son cadre d'action montrent selon les droits et l'étape.

#include "tst_travail_banc.h"

using namespace essai_travail;

// The first tests call the static rules of EcranTravail directly on a job built from a named
// fiche. The others give a Banc the rights and the JSON of a fiche, let it open the screen, then
// read the widgets by object name or by text. A data row therefore comes down to a fiche, a few
// fields replaced in it, some rights, and what must be seen.
class TestTravail : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The environment is prepared once and kept in the member, so it outlives the windows opened
    // by the separate tests.
    void initTestCase() { _environnement = preparerEnvironnement(); }

    // Les pages fermées avec la fenêtre d'un essai rendent la main à ceux qui les attendaient.
    void cleanup() { QCoreApplication::sendPostedEvents(); }

    // --- règles -----------------------------------------------------------

    void peutModifier_data()
    {
        // A row combines rights and a status, and the fiche is the same throughout, so a
        // difference in the result can come from these two alone.
        QTest::addColumn<QStringList>("droits");
        QTest::addColumn<QString>("statut");
        QTest::addColumn<bool>("attendu");
        // Each right is given alone, which shows that one of the four is enough while the job is
        // open.
        for (const char *droit : {"creer_demande", "noter_devis", "preparer_brief", "imprimer"})
            QTest::addRow("%s", droit) << QStringList{QString::fromLatin1(droit)} << QStringLiteral("finition") << true;
        // Two rights together still give false: what counts is which rights the account has, not
        // how many.
        QTest::newRow("sans droit utile") << QStringList{QStringLiteral("poser"), QStringLiteral("voir_montants")}
                                          << QStringLiteral("finition") << false;
        // « creer_demande » was enough at « finition » above, so these rows show that a closed
        // status wins over the right.
        for (const char *statut : {"facture", "perdu", "annule"})
            QTest::addRow("clos : %s", statut) << QStringList{QStringLiteral("creer_demande")} << QString::fromLatin1(statut)
                                               << false;
    }

    void peutModifier()
    {
        QFETCH(QStringList, droits);
        QFETCH(QString, statut);
        QFETCH(bool, attendu);
        // The leading :: is needed: the local variable fetched above has the same name as the
        // helper that turns the list into JSON, and hides it.
        const modeles::Moi moi = modeles::Moi::json(test::utilisateur(1, {{QStringLiteral("droits"), ::droits(droits)}}));
        // The status is replaced inside the « finition » fiche; its other fields keep the values
        // of that stage.
        QCOMPARE(EcranTravail::peutModifier(moi, fiche(QStringLiteral("finition"), {{QStringLiteral("statut"), statut}})),
                 attendu);
    }

    // The sentence is chosen by the action code, then completed from the job. Several rows
    // therefore reuse a fiche whose stage has nothing to do with the code, because it happens to
    // have, or to lack, the detail that matters: machines, date, BAT, devis or points of sale.
    void consigne_data()
    {
        QTest::addColumn<Travail>("travail");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("phrase");

        const Travail impression = fiche(QStringLiteral("pret_impression"));
        // The machines are named in the order in which the elements first use them, and a machine
        // used by several elements is named once.
        QTest::newRow("impression sur deux machines, sans doublon")
            << impression << QStringLiteral("demarrer_impression")
            << QStringLiteral("Le brief est approuvé. Vérifiez la matière puis lancez l’impression sur Mimaki et HP Latex.");
        {
            // Une machine au nom court vide n'est pas nommée.
            QJsonArray elements = ficheJson(QStringLiteral("pret_impression")).value(QStringLiteral("elements")).toArray();
            // Blanks the short name of the first element's machine. The expected order turns from
            // « Mimaki et HP Latex » to « HP Latex et Mimaki »: the first mention of Mimaki is
            // gone, but a later element still uses it, after HP Latex. This also shows that the
            // names come from the elements one after another.
            QJsonObject premier = elements.at(0).toObject();
            premier.insert(QStringLiteral("machine_detail"), QJsonObject{{QStringLiteral("nom_court"), QString()}});
            // JSON values are copied when they are read, so the changed element has to be put back
            // into the array, and the array into the fiche.
            elements.replace(0, premier);
            QTest::newRow("impression, une machine sans nom court")
                << fiche(QStringLiteral("pret_impression"), {{QStringLiteral("elements"), elements}})
                << QStringLiteral("demarrer_impression")
                << QStringLiteral("Le brief est approuvé. Vérifiez la matière puis lancez l’impression sur HP Latex et Mimaki.");
        }
        // With no machine to name, the sentence stops after « l’impression », without a dangling «
        // sur ».
        QTest::newRow("impression sans machine")
            << fiche(QStringLiteral("bat_production")) << QStringLiteral("demarrer_impression")
            << QStringLiteral("Le brief est approuvé. Vérifiez la matière puis lancez l’impression.");
        const Travail pose = fiche(QStringLiteral("pose"));
        // The expected text uses the application's own date format, so this row checks how the
        // date and the place are joined and leaves the format itself aside. The date is
        // dereferenced without a test: the « pose » fiche must keep one.
        QTest::newRow("pose planifiée")
            << pose << QStringLiteral("terminer_pose")
            << QStringLiteral("Pose ") + Format::rendezVous(*pose.date_pose)
                   + QStringLiteral(" · Avenue Habib Bourguiba, Sousse.");
        // Both details are missing here. The null date gives « à planifier », and the empty place
        // takes its separator away with it, leaving just the full stop.
        QTest::newRow("pose à planifier, sans lieu")
            << fiche(QStringLiteral("pose"), {{QStringLiteral("date_pose"), QJsonValue::Null},
                                              {QStringLiteral("lieu_pose"), QString()}})
            << QStringLiteral("demarrer_pose") << QStringLiteral("Pose à planifier.");
        // Same theme as the next row, seen from the other side: here the signed photo is already
        // there, so the sentence asks for a confirmation and no longer for a signature.
        QTest::newRow("BAT signé déposé")
            << fiche(QStringLiteral("bat_client")) << QStringLiteral("valider_bat")
            << QStringLiteral("La photo du BAT signé est déposée : confirmez la signature du client.");
        // The fiche has no BAT at all. The sentence must cope with the empty list and fall back to
        // asking for the signature.
        QTest::newRow("BAT à faire signer, sans BAT")
            << fiche(QStringLiteral("demande")) << QStringLiteral("corriger_bat")
            << QStringLiteral("Le BAT est imprimé : faites-le signer par le client, puis déposez la photo du BAT signé.");
        // Replaces the list of BATs with a single one, version 3, whose decision is « valide ».
        // That decision is what adds the opening words « Le BAT est validé ».
        QTest::newRow("brief après un BAT validé")
            << fiche(QStringLiteral("bat_client"),
                     {{QStringLiteral("bats"), QJsonArray{QJsonObject{{QStringLiteral("version"), 3},
                                                                      {QStringLiteral("decision"), QStringLiteral("valide")}}}}})
            << QStringLiteral("envoyer_brief")
            << QStringLiteral("Le BAT est validé : complétez le brief d’impression puis envoyez-le à la direction.");
        // The same fiche and the same code as above, with its own BATs left in place: without a
        // validated one, the sentence starts directly with the brief.
        QTest::newRow("brief sans BAT validé")
            << fiche(QStringLiteral("bat_client")) << QStringLiteral("envoyer_brief")
            << QStringLiteral("Complétez le brief d’impression puis envoyez-le à la direction.");
        // This row and the next use the refusal code and the approval code. Both lead to the
        // lancement sentence, and it is the presence of a devis that selects the wording.
        QTest::newRow("lancement sans devis")
            << fiche(QStringLiteral("demande")) << QStringLiteral("refuser_lancement")
            << QStringLiteral("Travail sans devis : approuvez le lancement pour que le BAT soit préparé, ou refusez-le "
                              "avec un motif.");
        QTest::newRow("lancement avec devis")
            << pose << QStringLiteral("approuver_lancement")
            << QStringLiteral("Le devis est validé par le client : approuvez le lancement pour que le BAT soit préparé, ou "
                              "refusez-le avec un motif.");
        // The number in the sentence is read from the fiche, so the two must change together.
        QTest::newRow("devis attendu")
            << pose << QStringLiteral("valider_devis") << QStringLiteral("Le devis D-2030-090 attend la réponse du client.");
        // Refusing here and approving in the next row ask for the same kind of decision. The
        // longer text depends on the brief being split by point of sale.
        QTest::newRow("brief par point de vente")
            << fiche(QStringLiteral("brief_points")) << QStringLiteral("refuser_brief")
            << QStringLiteral("Le brief attend votre décision, point de vente par point de vente : le dernier décidé "
                              "approuve le brief, ou le renvoie pour correction.");
        QTest::newRow("brief du travail entier")
            << impression << QStringLiteral("approuver_brief") << QStringLiteral("Le brief attend votre décision.");
        QTest::newRow("facturer")
            << pose << QStringLiteral("facturer")
            << QStringLiteral("Le travail est livré : faites la facture hors de l’application, puis notez ses références.");
        // A code without a sentence of its own still gets a general one, so that a new action from
        // the server does not leave the frame without text.
        QTest::newRow("code inconnu") << pose << QStringLiteral("sans_devis")
                                      << QStringLiteral("Une action vous attend sur ce travail.");
    }

    void consigne()
    {
        QFETCH(Travail, travail);
        QFETCH(QString, code);
        QFETCH(QString, phrase);
        // The comparison is exact, typographic apostrophes and full stop included.
        QCOMPARE(EcranTravail::consigne(travail, code), phrase);
    }

    // --- corps ------------------------------------------------------------

    void corps_vues_data()
    {
        // The expected lists give the sections from top to bottom, so a row fails on a wrong order
        // as well as on a section too many or too few. The first row, without rights, is the base
        // from which the following ones differ.
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QJsonObject>("plus");
        QTest::addColumn<QStringList>("droits");
        QTest::addColumn<QStringList>("vues");

        QTest::newRow("demande, sans droit")
            << QStringLiteral("demande") << QJsonObject{} << QStringList{}
            << QStringList{QStringLiteral("enTete"), QStringLiteral("cadreAction"), QStringLiteral("sectionElements"),
                           QStringLiteral("sectionMatiere"), QStringLiteral("sectionBrief"),
                           QStringLiteral("sectionHistorique")};
        // One of these three rights is enough to show the devis, which takes its place between the
        // brief and the history. The rest of the list is the same as in the base row.
        for (const char *droit : {"noter_devis", "marquer_facture", "voir_montants"})
            QTest::addRow("demande, %s : le devis", droit)
                << QStringLiteral("demande") << QJsonObject{} << QStringList{QString::fromLatin1(droit)}
                << QStringList{QStringLiteral("enTete"), QStringLiteral("cadreAction"), QStringLiteral("sectionElements"),
                               QStringLiteral("sectionMatiere"), QStringLiteral("sectionBrief"),
                               QStringLiteral("sectionDevis"), QStringLiteral("sectionHistorique")};
        // The plaques come right under the action frame, ahead of the elements, and need no right.
        QTest::newRow("finition : les plaques attendues")
            << QStringLiteral("finition") << QJsonObject{} << QStringList{}
            << QStringList{QStringLiteral("enTete"), QStringLiteral("cadreAction"), QStringLiteral("sectionPlaques"),
                           QStringLiteral("sectionElements"), QStringLiteral("sectionMatiere"),
                           QStringLiteral("sectionBrief"), QStringLiteral("sectionHistorique")};
        // The right « editer_bl » adds the delivery notes between the frame and the plaques; the
        // order of the other sections does not move.
        QTest::newRow("finition, bons de livraison")
            << QStringLiteral("finition") << QJsonObject{} << QStringList{QStringLiteral("editer_bl")}
            << QStringList{QStringLiteral("enTete"), QStringLiteral("cadreAction"), QStringLiteral("sectionBonsLivraison"),
                           QStringLiteral("sectionPlaques"), QStringLiteral("sectionElements"),
                           QStringLiteral("sectionMatiere"), QStringLiteral("sectionBrief"),
                           QStringLiteral("sectionHistorique")};
        // The stage is still « finition », but its action is now blocked by another reason, and
        // the plaques section goes away. The section thus depends on why the action is blocked,
        // not on the stage alone.
        QTest::newRow("finition bloquée pour une autre raison")
            << QStringLiteral("finition")
            << actions({action(QStringLiteral("terminer_finition"), QStringLiteral("Finition terminée"),
                               QStringLiteral("primaire"), {QStringLiteral("Attendez la livraison des plaques.")})})
            << QStringList{}
            << QStringList{QStringLiteral("enTete"), QStringLiteral("cadreAction"), QStringLiteral("sectionElements"),
                           QStringLiteral("sectionMatiere"), QStringLiteral("sectionBrief"),
                           QStringLiteral("sectionHistorique")};
        // The opposite case: the actions of the fiche stay as they are and the status alone
        // changes, which is enough to remove the plaques. Both conditions are needed together.
        QTest::newRow("plaques demandées hors finition")
            << QStringLiteral("finition") << QJsonObject{{QStringLiteral("statut"), QStringLiteral("livraison_pose")}}
            << QStringList{}
            << QStringList{QStringLiteral("enTete"), QStringLiteral("cadreAction"), QStringLiteral("sectionElements"),
                           QStringLiteral("sectionMatiere"), QStringLiteral("sectionBrief"),
                           QStringLiteral("sectionHistorique")};
        // At this stage the matière section gives way, and the pose section appears between the
        // brief and the history.
        QTest::newRow("pose : justificatif et pose")
            << QStringLiteral("pose") << QJsonObject{} << QStringList{QStringLiteral("poser")}
            << QStringList{QStringLiteral("enTete"), QStringLiteral("cadreAction"), QStringLiteral("sectionJustificatif"),
                           QStringLiteral("sectionElements"), QStringLiteral("sectionBrief"), QStringLiteral("sectionPose"),
                           QStringLiteral("sectionHistorique")};
        // Fixes the order of the two sections that can stand above the elements: the justificatif
        // first, then the delivery notes. Without « editer_bl », the row above has the first
        // alone.
        QTest::newRow("pose : après le justificatif, les bons de livraison")
            << QStringLiteral("pose") << QJsonObject{} << QStringList{QStringLiteral("editer_bl")}
            << QStringList{QStringLiteral("enTete"), QStringLiteral("cadreAction"), QStringLiteral("sectionJustificatif"),
                           QStringLiteral("sectionBonsLivraison"), QStringLiteral("sectionElements"),
                           QStringLiteral("sectionBrief"), QStringLiteral("sectionPose"),
                           QStringLiteral("sectionHistorique")};
        // The single right « marquer_facture » opens two sections here, the costs before the brief
        // and the devis after it. A billed job no longer has an action frame.
        QTest::newRow("facturé : pas de cadre, les coûts")
            << QStringLiteral("facture") << QJsonObject{} << QStringList{QStringLiteral("marquer_facture")}
            << QStringList{QStringLiteral("enTete"), QStringLiteral("sectionJustificatif"),
                           QStringLiteral("sectionElements"), QStringLiteral("sectionCoutDeRevient"),
                           QStringLiteral("sectionBrief"), QStringLiteral("sectionDevis"),
                           QStringLiteral("sectionHistorique")};
        // The job does have two actions, yet no frame: cancelling and reopening do not count as
        // work that awaits the user, so the frame must not depend on the list being non-empty.
        QTest::newRow("seulement annuler et rouvrir : pas de cadre")
            << QStringLiteral("demande")
            << actions({action(QStringLiteral("annuler"), QStringLiteral("Annuler le travail"), QStringLiteral("danger")),
                        action(QStringLiteral("reouvrir"), QStringLiteral("Rouvrir le travail"))})
            << QStringList{}
            << QStringList{QStringLiteral("enTete"), QStringLiteral("sectionElements"), QStringLiteral("sectionMatiere"),
                           QStringLiteral("sectionBrief"), QStringLiteral("sectionHistorique")};
    }

    void corps_vues()
    {
        QFETCH(QString, nom);
        QFETCH(QJsonObject, plus);
        QFETCH(QStringList, droits);
        QFETCH(QStringList, vues);
        Banc banc(droits, ficheJson(nom, plus));
        EcranTravail *ecran = banc.ouvrir();
        // The opened screen is checked before use, since the next lines dereference both it and
        // its job.
        QVERIFY(ecran);
        QCOMPARE(nomsCorps(ecran), vues);
        // The title must show the reference of the job that was loaded, which also confirms that
        // the screen holds its data by now.
        QCOMPARE(ecran->barre()->titre()->text(), ecran->travail()->reference);
    }

    // Subcontracting asks for more than the right to modify: « imprimer » is accepted by
    // peutModifier() at « finition » but not here. The stage counts too, as « creer_demande »
    // gives true at « finition » and false on the two other fiches.
    void sousTraitance_data()
    {
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QStringList>("droits");
        QTest::addColumn<bool>("offerte");
        QTest::newRow("finition, demandes") << QStringLiteral("finition") << QStringList{QStringLiteral("creer_demande")} << true;
        QTest::newRow("finition, briefs") << QStringLiteral("finition") << QStringList{QStringLiteral("preparer_brief")} << true;
        QTest::newRow("finition, impression seule") << QStringLiteral("finition") << QStringList{QStringLiteral("imprimer")}
                                                    << false;
        // The right is the same as in the first row. While the elements can still be edited, the
        // separate button is not offered.
        QTest::newRow("éléments encore modifiables") << QStringLiteral("bat_client")
                                                     << QStringList{QStringLiteral("creer_demande")} << false;
        QTest::newRow("travail clos") << QStringLiteral("facture") << QStringList{QStringLiteral("creer_demande")} << false;
    }

    void sousTraitance()
    {
        QFETCH(QString, nom);
        QFETCH(QStringList, droits);
        QFETCH(bool, offerte);
        Banc banc(droits, ficheJson(nom));
        EcranTravail *ecran = banc.ouvrir();
        // The section must exist in the negative rows as well; otherwise the absence of a button
        // would prove nothing.
        QWidget *elements = corps(ecran, QStringLiteral("sectionElements"));
        QVERIFY(elements);
        const QList<QToolButton *> boutons = elements->findChildren<QToolButton *>(QStringLiteral("sousTraiter"));
        QCOMPARE(!boutons.isEmpty(), offerte);
        // Without a button there is nothing to click, so the rows that expect none end here.
        if (!offerte)
            return;
        boutons.first()->click();
        // The form is searched from the window frame and not from the screen, and the wait leaves
        // it time to open after the click.
        QVERIFY(test::attendreQue([&] { return banc.cadre.findChild<FormulaireSousTraitance *>() != nullptr; }));
        // Element 101 is the one behind the first button: the form must receive the element of the
        // button clicked.
        QCOMPARE(banc.cadre.findChild<FormulaireSousTraitance *>()->element().id, 101);
    }

    // --- cadre d'action ---------------------------------------------------

    void cadre_lignes_data()
    {
        // The expected lines follow the reading order of the frame: the heading, the sentence, the
        // reasons that block the action, then the buttons. Comparing the full list also catches a
        // line too many.
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QJsonObject>("plus");
        QTest::addColumn<QStringList>("droits");
        QTest::addColumn<QStringList>("lignes");

        // The account can modify the job, so « Compléter le travail » comes first among the
        // buttons, right after the reason it helps to settle.
        QTest::newRow("devis bloqué, à compléter")
            << QStringLiteral("demande") << QJsonObject{} << QStringList{QStringLiteral("creer_demande")}
            << QStringList{QStringLiteral("à vous de jouer"),
                           QStringLiteral("Préparez le devis hors de l’application, puis notez son numéro, sa date et son "
                                          "montant."),
                           QStringLiteral("▲ Ajoutez au moins un élément."), QStringLiteral("Compléter le travail"),
                           QStringLiteral("Envoyer le devis…"), QStringLiteral("Sans devis…")};
        // The same fiche with a right that does not allow changes: the reason is still shown, but
        // the button that would lead to a correction disappears.
        QTest::newRow("devis bloqué, sans droit de modifier")
            << QStringLiteral("demande") << QJsonObject{} << QStringList{QStringLiteral("voir_montants")}
            << QStringList{QStringLiteral("à vous de jouer"),
                           QStringLiteral("Préparez le devis hors de l’application, puis notez son numéro, sa date et son "
                                          "montant."),
                           QStringLiteral("▲ Ajoutez au moins un élément."), QStringLiteral("Envoyer le devis…"),
                           QStringLiteral("Sans devis…")};
        // No main action here, which changes three things: the sentence is the general one, the
        // reason « Motif manquant. » is not listed, and there is no « Compléter le travail »
        // although the account could modify the job. The labels sent without an ellipsis are shown
        // with one.
        QTest::newRow("seulement des actions secondaires")
            << QStringLiteral("demande")
            << actions({action(QStringLiteral("sans_devis"), QStringLiteral("Sans devis"), QStringLiteral("secondaire"),
                               {QStringLiteral("Motif manquant.")}),
                        action(QStringLiteral("envoyer_devis"), QStringLiteral("Envoyer"), QStringLiteral("secondaire"))})
            << QStringList{QStringLiteral("creer_demande")}
            << QStringList{QStringLiteral("à vous de jouer"), QStringLiteral("Une action vous attend sur ce travail."),
                           QStringLiteral("Sans devis…"), QStringLiteral("Envoyer…")};
        // Two main actions are blocked, one by A and B, the other by B and C. The reasons are
        // merged in order of appearance, giving A, B, C with B once, in a single label of three
        // lines. The main labels are shown as they were sent, without an ellipsis.
        QTest::newRow("une raison commune, listée une fois")
            << QStringLiteral("demande")
            << actions({action(QStringLiteral("envoyer_devis"), QStringLiteral("Envoyer le devis"), QStringLiteral("primaire"),
                               {QStringLiteral("A."), QStringLiteral("B.")}),
                        action(QStringLiteral("demander_lancement"), QStringLiteral("Demander le lancement"),
                               QStringLiteral("primaire"), {QStringLiteral("B."), QStringLiteral("C.")})})
            << QStringList{QStringLiteral("noter_devis")}
            << QStringList{QStringLiteral("à vous de jouer"),
                           QStringLiteral("Préparez le devis hors de l’application, puis notez son numéro, sa date et son "
                                          "montant."),
                           QStringLiteral("▲ A.\n▲ B.\n▲ C."), QStringLiteral("Compléter le travail"),
                           QStringLiteral("Envoyer le devis"), QStringLiteral("Demander le lancement")};
        // The action takes the form of a box to tick rather than a button, with a line under it
        // that tells what ticking it brings about.
        QTest::newRow("BAT à imprimer : la case")
            << QStringLiteral("bat_production") << QJsonObject{} << QStringList{QStringLiteral("imprimer")}
            << QStringList{QStringLiteral("à vous de jouer"),
                           QStringLiteral("Imprimez le BAT, puis cochez « BAT prêt » : le commercial le fera signer par le "
                                          "client."),
                           QStringLiteral("BAT prêt"), QStringLiteral("Le BAT est imprimé : le commercial est prévenu.")};
        // One button leads to the examination of the brief, ahead of the two negative decisions,
        // which remain directly available. The reason stays displayed above them.
        QTest::newRow("brief à examiner")
            << QStringLiteral("brief_points") << QJsonObject{} << QStringList{QStringLiteral("approuver_brief")}
            << QStringList{QStringLiteral("à vous de jouer"),
                           QStringLiteral("Le brief attend votre décision, point de vente par point de vente : le dernier "
                                          "décidé approuve le brief, ou le renvoie pour correction."),
                           QStringLiteral("▲ Un point de vente est à corriger."),
                           QStringLiteral("Examiner le brief et décider"), QStringLiteral("Renvoyer le brief…"),
                           QStringLiteral("Refuser le brief…")};
        // The server's label « Terminer l’impression » is not shown: the button opens the printing
        // page, where the pieces are ticked, instead of ending the stage from here.
        QTest::newRow("impression en cours")
            << QStringLiteral("pret_impression")
            << actions({action(QStringLiteral("terminer_impression"), QStringLiteral("Terminer l’impression"))})
            << QStringList{QStringLiteral("imprimer")}
            << QStringList{QStringLiteral("à vous de jouer"),
                           QStringLiteral("Impression en cours : cochez les pièces imprimées et la matière utilisée."),
                           QStringLiteral("Ouvrir l'impression")};
    }

    void cadre_lignes()
    {
        QFETCH(QString, nom);
        QFETCH(QJsonObject, plus);
        QFETCH(QStringList, droits);
        QFETCH(QStringList, lignes);
        Banc banc(droits, ficheJson(nom, plus));
        EcranTravail *ecran = banc.ouvrir();
        QWidget *cadre = corps(ecran, QStringLiteral("cadreAction"));
        QVERIFY(cadre);
        QCOMPARE(textesDe(cadre), lignes);
        // A blocked action keeps its button enabled. The reasons are explained by the ▲ lines, so
        // a change that greyed the buttons out would fail here, on the rows with reasons in
        // particular.
        for (QPushButton *bouton : cadre->findChildren<QPushButton *>())
            QVERIFY2(bouton->isEnabled(), qPrintable(bouton->text()));
    }

    // Refusing and sending back stand side by side in the frame, and the colour is what tells the
    // more serious one apart.
    void cadre_danger()
    {
        Banc banc({QStringLiteral("approuver_brief")}, ficheJson(QStringLiteral("brief_points")));
        EcranTravail *ecran = banc.ouvrir();
        // The buttons are found by an object name made of « action_ » and the action code, so
        // renaming them breaks this test even if nothing changes on screen.
        auto *refuser = ecran->findChild<QPushButton *>(QStringLiteral("action_refuser_brief"));
        auto *renvoyer = ecran->findChild<QPushButton *>(QStringLiteral("action_renvoyer_brief"));
        QVERIFY(refuser && renvoyer);
        // Red comes from a style sheet set on this button alone, while its kind remains « contour
        // »: it is an outlined button in another colour and not a separate kind. The empty sheet
        // of its neighbour shows that the colour does not spill over.
        QVERIFY(refuser->styleSheet().contains(couleurs::rouge.name()));
        QVERIFY(renvoyer->styleSheet().isEmpty());
        QCOMPARE(refuser->property("genre").toString(), QStringLiteral("contour"));
    }

    // The right and the stage must both be met. The first row has the two, and each of the others
    // takes one away.
    void cadre_depotBat_data()
    {
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QStringList>("droits");
        QTest::addColumn<bool>("depot");
        QTest::newRow("BAT client, droit de noter") << QStringLiteral("bat_client")
                                                    << QStringList{QStringLiteral("noter_bat_client")} << true;
        QTest::newRow("BAT client, sans le droit") << QStringLiteral("bat_client") << QStringList{QStringLiteral("creer_demande")}
                                                   << false;
        QTest::newRow("autre étape") << QStringLiteral("bat_production") << QStringList{QStringLiteral("noter_bat_client")}
                                     << false;
    }

    void cadre_depotBat()
    {
        QFETCH(QString, nom);
        QFETCH(QStringList, droits);
        QFETCH(bool, depot);
        Banc banc(droits, ficheJson(nom));
        EcranTravail *ecran = banc.ouvrir();
        QWidget *cadre = corps(ecran, QStringLiteral("cadreAction"));
        // The frame must be there in the three rows, so that a missing deposit zone comes from the
        // rule being tested and not from a missing frame.
        QVERIFY(cadre);
        QCOMPARE(cadre->findChild<DepotBat *>() != nullptr, depot);
    }

private:
    // Empty until initTestCase() fills it, then owned by the test object and released with it,
    // after the last test.
    std::unique_ptr<test::Environnement> _environnement;
};

// Supplies main() and the application. The .moc is included below because the test class, with its
// Q_OBJECT, is declared in a .cpp.
QTEST_MAIN(TestTravail)
#include "tst_travail.moc"
