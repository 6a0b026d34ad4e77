// La page du formulaire d'un travail sur le serveur de test : les sections et les boutons
// selon les droits et l'étape, la demande (client créé sur place, type, délais), le résumé et
// l'estimation du prix face à des chiffres faits à la main, le devis, les affectations, les
// congés des poseurs le jour de la pose et le message vocal gardé, remplacé ou retiré.

#include "ecrans/formulaire_travail.h"

#include "ecrans/conges.h"
#include "outils/format.h"
#include "support/aide_fiche.h"
#include "support/fenetre_essai.h"
#include "theme.h"
#include "widgets/champs.h"
#include "widgets/message_vocal.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>

#include <memory>

using formulaire::Brouillon;
using formulaire::Estimation;

namespace {

// Gives the full path used both to register a scripted route and to find the matching requests
// afterwards, so the two spellings cannot drift apart.
QString api(const QString &chemin)
{
    return QStringLiteral("/api/v1/") + chemin;
}

// Compact form, without spaces or line breaks, for the bodies the test server answers with.
QByteArray json(const QJsonObject &objet)
{
    return QJsonDocument(objet).toJson(QJsonDocument::Compact);
}

// The user's rights go through JSON like a real profile, which is why the list has to become an
// array first.
QJsonArray droits(const QStringList &codes)
{
    QJsonArray tableau;
    for (const QString &code : codes)
        tableau.append(code);
    return tableau;
}

const QJsonObject coutsDeReference{
    {"coefficient_vente", 1.5},
    {"coefficients_vente", QJsonObject{{"grand_format", 1.8}}},
    {"temps_standard_m2", QJsonObject{{"impression", 2}, {"pose", 3}}},
    {"taux_horaires", QJsonObject{{"impression", 30}, {"pose", 25}}},
};

// Set by `initTestCase()` and dereferenced as soon as an `Essai` is built, so no `Essai` may exist
// before that slot has run.
test::Banc *bancCommun = nullptr;

// Setting for one test or one data row: a new window on the shared bench, a user with the chosen
// rights, and a scripted answer for each list the form loads. A test that needs another answer
// registers its own route after building this object and before opening the form.
struct Essai {
    test::Banc &banc = *bancCommun;
    test::Fenetre fenetre;

    explicit Essai(const QStringList &codes, bool bureau = false) : fenetre(bureau)
    {
        // The user has id 7, the same as Léa in the team list below, and only the rights of the
        // row being run.
        banc.connecte(test::utilisateur(7, {{"droits", droits(codes)}}));
        // A path without a route gets a 404 with a JSON body, so a request nobody planned fails in
        // an ordinary way instead of waiting.
        banc.serveur.parDefaut(test::ReponseScriptee::json(R"({"detail":"Introuvable."})", 404));
        auto &s = banc.serveur;
        // The clients are out of alphabetical order and "azur" has a small initial, to check that
        // the form sorts without regard to case. They have respectively no delay, one delay and
        // both.
        s.route("GET", api("clients/"),
                test::ReponseScriptee::json(R"([{"id":3,"nom":"Beta"},{"id":4,"nom":"azur","delai_centre_sud":5},)"
                                            R"({"id":5,"nom":"Zitouna","delai_grand_tunis_nord":3,"delai_centre_sud":5}])"));
        // A single roll 320 cm wide, with 200 m in stock at 5.5 per metre. The summary test works
        // out its material cost and its stock line from these figures.
        s.route("GET", api("stock/articles/"),
                test::ReponseScriptee::json(
                    R"([{"id":1,"designation":"Bâche 320","type":7,"type_nom":"Bâche","forme":"rouleau","unite":"m",)"
                    R"("imprimable":true,"laize_cm":320,"stock":200,"cout_unitaire":5.5}])"));
        // Its width of 330 takes the 320 roll. The speed of 20 m² per hour gives the printing
        // time, and ink and machine together cost 1.2 + 0.8 = 2 per m².
        s.route("GET", api("machines/"),
                test::ReponseScriptee::json(R"([{"id":2,"nom":"Grande laize","nom_court":"GL","laize_max_cm":330,)"
                                            R"("vitesse_m2_h":20,"cout_encre_m2":1.2,"cout_machine_m2":0.8}])"));
        // The roles decide who is offered where: one sales person, two installers, and one person
        // from management who belongs to none of the assignment lists.
        s.route("GET", api("equipe/"),
                test::ReponseScriptee::json(
                    R"([{"id":7,"nom":"Léa Ben Salah","role":"infographiste"},{"id":8,"nom":"Karim","role":"commercial"},)"
                    R"({"id":9,"nom":"Sami","role":"poseur"},{"id":10,"nom":"Nabil","role":"poseur"},)"
                    R"({"id":11,"nom":"Hédi","role":"production"},{"id":12,"nom":"Mourad","role":"direction"}])"));
        s.route("GET", api("stock/fournisseurs/"), test::ReponseScriptee::json("[]"));
        s.route("GET", api("couts/references/"), test::ReponseScriptee::json(json(coutsDeReference)));
        s.route("GET", api("conges/absences/"), test::ReponseScriptee::json("[]"));
        banc.serveur.oublier();
    }

    // The cast gives null when the page on top is not the form, so callers must check the result
    // before using it.
    EcranFormulaireTravail *ecran() const
    {
        return qobject_cast<EcranFormulaireTravail *>(fenetre.navigateur->pageCourante());
    }

    // Opens the form through the same functions as the application, on a given job or on a new one
    // when the optional is empty. It returns once the references have arrived or their loading has
    // failed.
    EcranFormulaireTravail *ouvrir(std::optional<modeles::Travail> travail)
    {
        if (travail)
            modifierTravail(fenetre.accueil, banc.services(), *travail);
        else
            nouveauTravail(fenetre.accueil, banc.services());
        EcranFormulaireTravail *e = ecran();
        // A page that failed to open or load only produces a warning here; the assertions of the
        // calling test then fail on what is missing.
        if (!e || !test::attendreQue([e] { return e->references() || e->chargementEchoue(); }))
            qWarning("le formulaire ne s'est pas chargé");
        // Lets events still queued after loading run, so that visibility and positions are up to
        // date when the test reads them.
        QCoreApplication::processEvents();
        return e;
    }

    // Lists the requests received on one path, in order, as the method followed by the query
    // string. Dates sent in a query and the absence of a POST can both be checked on this list.
    QStringList requetes(const QString &chemin) const
    {
        QStringList liste;
        for (const test::RequeteRecue &r : banc.serveur.requetes())
            if (r.chemin == chemin)
                liste.append(QString::fromLatin1(r.methode) + u' ' + QString::fromLatin1(r.requete));
        return liste;
    }
};

// Labels of the visible action buttons, the main one first. Visibility is asked relative to the
// page, so the answer does not depend on the window itself being shown.
QStringList boutons(EcranFormulaireTravail *e)
{
    QStringList l;
    for (QPushButton *b : {e->boutonEnregistrer(), e->boutonSecondaire()})
        if (b->isVisibleTo(e))
            l.append(b->text());
    return l;
}

// Choisit un jour, puis une heure quand le champ en demande une, dans les sélecteurs du champ.
void choisir(ChampDate *champ, const QDateTime &moment, bool avecHeure)
{
    // Opening the field returns a pending operation that finishes only after its dialogs are
    // closed. It is kept in a variable while the test fills them in, and awaited at the very end.
    auto ouverture = champ->ouvrir();
    QDialog *jour = nullptr;
    // The dialog appears only once the event loop has turned, hence the wait. A failed `QVERIFY`
    // in a helper like this one leaves the helper alone; the calling test goes on and fails on its
    // own checks.
    QVERIFY(test::attendreQue([&] {
        jour = champ->findChild<QDialog *>(QStringLiteral("selecteurDate"));
        return jour && jour->isVisible();
    }));
    jour->findChild<QCalendarWidget *>()->setSelectedDate(moment.date());
    jour->accept();
    // The time dialog follows the acceptance of the date dialog, so it is looked for only now, and
    // only for fields that ask for a time.
    if (avecHeure) {
        QDialog *heure = nullptr;
        QVERIFY(test::attendreQue([&] {
            heure = champ->findChild<QDialog *>(QStringLiteral("selecteurHeure"));
            return heure && heure->isVisible();
        }));
        heure->findChild<QTimeEdit *>()->setTime(moment.time());
        heure->accept();
    }
    test::attendre(std::move(ouverture));
}

// Reads the labels of a group of choice chips. A hidden or absent group gives an empty list, so
// comparing with the expected names also checks that the group is shown.
QStringList textesPuces(const QWidget *racine, const QString &nom)
{
    QStringList l;
    if (auto *puces = test::visible<BoutonsChoixBase>(racine, nom))
        for (QPushButton *p : puces->puces())
            l.append(p->text());
    return l;
}

// Une journée à venir que le calendrier offre.
QDate demain()
{
    return QDate::currentDate().addDays(1);
}

// Leave of a single day, tomorrow, in the form the server sends. With `apresMidi` it starts only
// after midday, which leaves the morning free for an installation.
QJsonObject conge(qint64 id, qint64 personne, const QString &nom, const QString &statut, bool apresMidi)
{
    const QString jour = demain().toString(Qt::ISODate);
    return QJsonObject{{"id", id},
                       {"personne", QJsonObject{{"id", personne}, {"nom", nom}}},
                       {"debut", jour},
                       {"fin", jour},
                       {"debut_apres_midi", apresMidi},
                       {"periode", "demain"},
                       {"statut", statut}};
}

} // namespace

// These slots drive the real page: they click, type and wait, then look at the widgets, at the
// state behind them and at the requests the test server received. The slots share only the bench;
// pages and windows belong to each test's `Essai`.
class TestFormulaireTravailSections : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this slot once before all the others. The theme is applied before any window
    // exists, and the bench is created here because it needs the running application.
    void initTestCase()
    {
        appliquerTheme(*qApp);
        bancCommun = new test::Banc;
    }

    // -----------------------------------------------------------------------
    // Page

    void sectionsEtBoutons_data()
    {
        // The columns are the user's rights, the job's stage and type, then what must be visible:
        // sections from top to bottom, assignment lists, buttons, and the line about the stage.
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("statut");   // vide : un travail nouveau
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("sections");
        QTest::addColumn<QStringList>("listes"); // affectations
        QTest::addColumn<QStringList>("attendus");
        QTest::addColumn<QString>("etape");

        const QString demande = QStringLiteral("Enregistrer la demande");
        const QString modifs = QStringLiteral("Enregistrer les modifications");
        const QString etape = QStringLiteral("Étape 1 · demande du client. Le devis se suit à l’étape 2");
        // The right to create requests shows installation and the choice of the sales person, but
        // not the quote, so only one button is offered.
        QTest::newRow("création, demande seule")
            << QStringList{"creer_demande"} << "" << "grand_format"
            << QStringList{"sectionDemande", "sectionElements", "sectionResume", "sectionAffectations", "sectionPose"}
            << QStringList{"commercial"} << QStringList{demande} << etape + u'.';
        // The right to the quote adds its section, a second button for saving without a quote, and
        // the end of the sentence about the stage.
        QTest::newRow("création avec le devis")
            << QStringList{"creer_demande", "noter_devis"} << "" << "grand_format"
            << QStringList{"sectionDemande", "sectionElements", "sectionResume", "sectionDevis", "sectionAffectations",
                           "sectionPose"}
            << QStringList{"commercial"} << QStringList{demande, "Enregistrer sans devis"}
            << etape + QStringLiteral(" ; sans devis, le travail passe directement à l’approbation du lancement.");
        // At creation, someone who prepares briefs can already be given the graphic designer's
        // list, but the brief section waits until the job exists; the next row shows it appearing.
        QTest::newRow("création, brief : pas de section du brief")
            << QStringList{"preparer_brief"} << "" << "grand_format"
            << QStringList{"sectionDemande", "sectionElements", "sectionResume", "sectionAffectations"}
            << QStringList{"infographiste"} << QStringList{demande} << etape + u'.';
        QTest::newRow("au brief, infographie")
            << QStringList{"preparer_brief"} << "brief" << "grand_format"
            << QStringList{"sectionDemande", "sectionElements", "sectionResume", "sectionAffectations", "sectionBrief"}
            << QStringList{"infographiste"} << QStringList{modifs} << "";
        QTest::newRow("à l'impression, production seule")
            << QStringList{"imprimer"} << "impression" << "grand_format"
            << QStringList{"sectionDemande", "sectionElements", "sectionResume", "sectionAffectations"}
            << QStringList{"responsable"} << QStringList{modifs} << "";
        // Working by point of sale replaces the section of elements with that of the points. With
        // all the rights listed here, the three assignment lists appear together.
        QTest::newRow("tous les droits, par point de vente")
            << QStringList{"creer_demande", "preparer_brief", "noter_devis", "voir_montants", "imprimer"} << "demande"
            << "habillage_pdv"
            << QStringList{"sectionDemande", "sectionPoints", "sectionResume", "sectionDevis", "sectionAffectations",
                           "sectionPose", "sectionBrief"}
            << QStringList{"commercial", "infographiste", "responsable"} << QStringList{modifs} << "";
        // With no right to enter anything, the request, the elements and the summary can still be
        // read, and the other sections disappear.
        QTest::newRow("sans droit de saisie") << QStringList{"voir_montants"} << "demande" << "grand_format"
                                               << QStringList{"sectionDemande", "sectionElements", "sectionResume"}
                                               << QStringList{} << QStringList{modifs} << "";
    }
    void sectionsEtBoutons()
    {
        QFETCH(QStringList, codes);
        QFETCH(QString, statut);
        QFETCH(QString, type);
        QFETCH(QStringList, sections);
        QFETCH(QStringList, listes);
        QFETCH(QStringList, attendus);
        QFETCH(QString, etape);
        Essai essai(codes);
        std::optional<modeles::Travail> travail;
        // An empty stage leaves the optional empty, which makes `ouvrir()` start a new job instead
        // of editing one.
        if (!statut.isEmpty())
            travail = test::travail(5, {{"statut", statut}, {"type_travail", type},
                                        {"par_point_de_vente", type == u"habillage_pdv"}});
        EcranFormulaireTravail *e = essai.ouvrir(travail);
        QVERIFY(e && e->references());

        // Collects sections by object name and by visibility, so one that exists but is hidden
        // does not count as shown.
        QStringList montrees;
        for (Section *s : e->findChildren<Section *>())
            if (s->objectName().startsWith(u"section") && s->isVisibleTo(e))
                montrees.append(s->objectName());
        // Dans l'ordre de la colonne : de haut en bas.
        std::sort(montrees.begin(), montrees.end(), [e](const QString &a, const QString &b) {
            return e->findChild<Section *>(a)->mapTo(e, QPoint()).y() < e->findChild<Section *>(b)->mapTo(e, QPoint()).y();
        });
        QCOMPARE(montrees, sections);
        QStringList affectations;
        for (const QString nom : {"commercial", "infographiste", "responsable"})
            if (test::visible<QComboBox>(e, nom))
                affectations.append(nom);
        QCOMPARE(affectations, listes);
        QCOMPARE(boutons(e), attendus);
        // The accessor may return null, which is read here as an empty text, the value expected
        // when an existing job is edited.
        QCOMPARE(e->texteEtape() ? e->texteEtape()->text() : QString(), etape);
        QCOMPARE(e->barre()->titre()->text(), statut.isEmpty() ? QStringLiteral("nouveau travail")
                                                               : QStringLiteral("modifier le travail"));

        // Sans « creer_demande », la demande se lit sans se changer et le client ne se crée pas ici.
        const bool saisie = codes.contains(u"creer_demande");
        // Without the right to create requests the fields remain on screen but are disabled, while
        // the button for adding a client disappears altogether.
        QCOMPARE(e->findChild<QComboBox *>("client")->isEnabled(), saisie);
        QCOMPARE(e->findChild<QLineEdit *>("titre")->isEnabled(), saisie);
        QCOMPARE(test::visible<QPushButton>(e, "nouveauClient") != nullptr, saisie);
    }

    void boutons_suiventLeDevis_data()
    {
        // The three lists are the buttons expected after the number, the date and the amount have
        // been filled, in that order.
        QTest::addColumn<bool>("montants");
        QTest::addColumn<QStringList>("apresNumero");
        QTest::addColumn<QStringList>("apresDate");
        QTest::addColumn<QStringList>("apresMontant");
        const QString demande = QStringLiteral("Enregistrer la demande");
        const QString envoye = QStringLiteral("Enregistrer et marquer le devis envoyé");
        // A quote counts as complete only when every field the user can see is filled: with the
        // right to amounts the button for marking it sent waits for the amount, without it the
        // date is enough. The last list of the second row is not read.
        QTest::newRow("avec les montants") << true << QStringList{demande} << QStringList{demande}
                                           << QStringList{envoye, demande};
        QTest::newRow("sans les montants") << false << QStringList{demande} << QStringList{envoye, demande}
                                           << QStringList{};
    }
    void boutons_suiventLeDevis()
    {
        QFETCH(bool, montants);
        QFETCH(QStringList, apresNumero);
        QFETCH(QStringList, apresDate);
        QFETCH(QStringList, apresMontant);
        QStringList codes{"creer_demande", "noter_devis"};
        if (montants)
            codes.append("voir_montants");
        Essai essai(codes);
        EcranFormulaireTravail *e = essai.ouvrir(std::nullopt);
        QCOMPARE(boutons(e), (QStringList{"Enregistrer la demande", "Enregistrer sans devis"}));
        // As soon as a number is typed, saving without a quote no longer makes sense and that
        // button goes.
        QTest::keyClicks(e->findChild<QLineEdit *>("devisNumero"), QStringLiteral("D-2026-121"));
        QCOMPARE(boutons(e), apresNumero);
        // This field asks for a day only, so no time dialog is expected.
        choisir(e->findChild<ChampDate *>("devisDate"), QDateTime(QDate::currentDate(), QTime(0, 0)), false);
        QCOMPARE(boutons(e), apresDate);
        // Without the right to amounts the field is not merely hidden: it is never created, so it
        // cannot be found by name.
        QCOMPARE(e->findChild<QLineEdit *>("devisMontant") != nullptr, montants);
        if (montants) {
            QTest::keyClicks(e->findChild<QLineEdit *>("devisMontant"), QStringLiteral("1380,5"));
            QCOMPARE(boutons(e), apresMontant);
            QCOMPARE(e->boutonEnregistrer()->text(), QStringLiteral("Enregistrer et marquer le devis envoyé"));
        }
        // Le numéro vidé : de nouveau « sans devis ».
        QLineEdit *numero = e->findChild<QLineEdit *>("devisNumero");
        // Clearing the number alone is enough, although the date, and the amount in the first row,
        // are still filled in.
        numero->selectAll();
        QTest::keyClick(numero, Qt::Key_Backspace);
        QCOMPARE(boutons(e), (QStringList{"Enregistrer la demande", "Enregistrer sans devis"}));
    }

    void sansDevis_envoieLeDrapeau()
    {
        Essai essai({"creer_demande", "noter_devis"});
        auto reponse = test::ReponseScriptee::json(
            json(test::travailJson(40, {{"statut", "lancement_a_approuver"}, {"reference", "T-2026-040"}})), 201);
        // The answer is held back for 200 ms so that the test has time to see the buttons disabled
        // while the request is on its way.
        reponse.delaiAvantStatutMs = 200;
        essai.banc.serveur.route("POST", api("travaux/"), reponse);
        EcranFormulaireTravail *e = essai.ouvrir(std::nullopt);
        // Entry 0 is the line for no client, so index 1 is the first client of the sorted list.
        e->findChild<QComboBox *>("client")->setCurrentIndex(1);
        QTest::keyClicks(e->findChild<QLineEdit *>("titre"), QStringLiteral("vitrine"));
        // La première lettre d'une phrase passe en capitale.
        QCOMPARE(e->etat()._titre, QStringLiteral("Vitrine"));
        // Dans la demande, chaque phrase aussi.
        QTest::keyClicks(e->findChild<QPlainTextEdit *>("description"), QStringLiteral("facade. vitrine"));
        // The correction of capitals in the long text is awaited rather than read straight away,
        // since it may come after the keystrokes have been handled.
        QVERIFY(test::attendreQue([&] { return e->etat()._description == u"Facade. Vitrine"; }));
        QTest::mouseClick(e->boutonSecondaire(), Qt::LeftButton);
        // Occupés pendant l'envoi, libellés gardés.
        QVERIFY(!e->boutonEnregistrer()->isEnabled());
        QVERIFY(!e->boutonSecondaire()->isEnabled());
        QCOMPARE(e->boutonSecondaire()->text(), QStringLiteral("Enregistrer sans devis"));
        QVERIFY(test::attendreQue([&] { return essai.fenetre.message().contains(u"sans devis"); }));
        QByteArray envoye;
        // Loading the form also produced requests; only the body of the POST matters here.
        for (const test::RequeteRecue &r : essai.banc.serveur.requetes())
            if (r.methode == "POST")
                envoye = r.corps;
        const QJsonObject corps = test::objetJson(envoye);
        QCOMPARE(corps.value("sans_devis"), QJsonValue(true));
        QCOMPARE(corps.value("titre").toString(), QStringLiteral("Vitrine"));
        QCOMPARE(corps.value("description").toString(), QStringLiteral("Facade. Vitrine"));
    }

    // -----------------------------------------------------------------------
    // Demande

    void demande_delaisDuClient_data()
    {
        // The number selects a client by name in the test and is not a position in the list, where
        // the clients are sorted.
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("ligne"); // vide : aucune
        QTest::newRow("sans délai") << 1 << "";
        // Only the region that has a delay is named; with both, the words for working days are
        // written once and the second region gives just its number.
        QTest::newRow("centre et sud seul")
            << 2 << "Échéance fixée à la validation du BAT : 5 jours ouvrables (Centre, Sud).";
        QTest::newRow("les deux") << 3
                                  << "Échéance fixée à la validation du BAT : 3 jours ouvrables (Grand Tunis, Nord), 5 "
                                     "(Centre, Sud).";
    }
    void demande_delaisDuClient()
    {
        QFETCH(int, index);
        QFETCH(QString, ligne);
        Essai essai({"creer_demande"});
        EcranFormulaireTravail *e = essai.ouvrir(std::nullopt);
        auto *client = e->findChild<QComboBox *>("client");
        // Triés par nom en minuscules.
        QCOMPARE(client->itemText(1), QStringLiteral("azur"));
        // Looking the client up by its text keeps each row tied to the right delays even if the
        // sort order changes.
        client->setCurrentIndex(client->findText(index == 1 ? "Beta" : index == 2 ? "azur" : "Zitouna"));
        // The label can exist while hidden, so a hidden label is read as no line at all.
        QLabel *delais = e->findChild<QLabel *>("ligneDelais");
        QCOMPARE(delais->isVisibleTo(e) ? delais->text() : QString(), ligne);
    }

    void demande_typeVersPointsDeVente_etRetour()
    {
        Essai essai({"creer_demande"});
        // One element in each point, so the test can tell that neither is lost when the structure
        // changes.
        const QJsonArray elements{QJsonObject{{"id", 10}, {"designation", "Vitrine"}, {"point_de_vente", 1}},
                                  QJsonObject{{"id", 11}, {"designation", "Bâche"}, {"point_de_vente", 2}}};
        EcranFormulaireTravail *e = essai.ouvrir(test::travail(
            5, {{"statut", "demande"}, {"type_travail", "habillage_pdv"}, {"par_point_de_vente", true},
                {"points_de_vente", QJsonArray{QJsonObject{{"id", 1}, {"nom", "Centre"}}, QJsonObject{{"id", 2}, {"nom", "Nord"}}}},
                {"elements", elements}}));
        auto *types = test::visible<BoutonsChoixBase>(e, "types");
        // Leaving the type by point of sale empties the points into the job's single list. Both
        // points exist on the server, so their ids are kept as points to delete when saving.
        QTest::mouseClick(types->puces().at(2), Qt::LeftButton); // PLV
        QCOMPARE(e->etat()._type, QStringLiteral("plv"));
        QVERIFY(e->etat()._points.isEmpty());
        QCOMPARE(e->etat()._elements.size(), 2);
        QCOMPARE(e->etat()._pointsSupprimes, (QList<qint64>{1, 2}));
        QVERIFY(e->sectionElements()->isVisibleTo(e));
        QTest::mouseClick(types->puces().at(3), Qt::LeftButton); // de nouveau en points de vente
        // Going back does not rebuild the former points: a single new one, with a default name,
        // receives both elements, and the job's list is emptied so that none appears twice.
        QCOMPARE(e->etat()._points.size(), 1);
        QCOMPARE(e->etat()._points[0]->nom, QStringLiteral("Point de vente 1"));
        QCOMPARE(e->etat()._points[0]->elements.size(), 2);
        QVERIFY(e->etat()._elements.isEmpty());
        QVERIFY(e->sectionPoints()->isVisibleTo(e));
    }

    void demande_typeFige_refuse()
    {
        Essai essai({"creer_demande"});
        // At the finishing stage the elements are frozen, and moving them between the job and
        // points of sale would change them.
        EcranFormulaireTravail *e = essai.ouvrir(test::travail(5, {{"statut", "finition"}}));
        auto *types = test::visible<BoutonsChoixBase>(e, "types");
        QTest::mouseClick(types->puces().at(3), Qt::LeftButton);
        QCOMPARE(essai.fenetre.message(),
                 QStringLiteral("Les éléments sont figés depuis l’envoi du brief : le travail ne peut plus passer en "
                                "habillage PDV ni en sortir."));
        QVERIFY(essai.fenetre.messageErreur());
        // The refusal must leave the former type in place in the state and not only show a
        // message.
        QCOMPARE(e->etat()._type, QStringLiteral("grand_format"));
        // Un type qui ne change pas la structure passe, même figé.
        QTest::mouseClick(types->puces().at(2), Qt::LeftButton);
        QCOMPARE(e->etat()._type, QStringLiteral("plv"));
    }

    void nouveauClient_validation_data()
    {
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QString>("nord");
        QTest::addColumn<QString>("message");
        // The first row also has a bad delay, which shows that the name is checked first. A name
        // made only of spaces counts as empty, and "3,5" is refused because delays are whole days.
        QTest::newRow("nom vide") << "   " << "-2" << "Indiquez le nom du client.";
        QTest::newRow("délai négatif") << "Alpha" << "-2" << "Délais en jours ouvrables, en chiffres (ou vides).";
        QTest::newRow("délai décimal") << "Alpha" << "3,5" << "Délais en jours ouvrables, en chiffres (ou vides).";
    }
    void nouveauClient_validation()
    {
        QFETCH(QString, nom);
        QFETCH(QString, nord);
        QFETCH(QString, message);
        Essai essai({"creer_demande"});
        EcranFormulaireTravail *e = essai.ouvrir(std::nullopt);
        QTest::mouseClick(test::visible<QPushButton>(e, "nouveauClient"), Qt::LeftButton);
        FeuilleModale *feuille = nullptr;
        // The sheet opens after the click has been handled, so the test waits for it and keeps the
        // pointer for finding its fields.
        QVERIFY(test::attendreQue([&] { return (feuille = essai.fenetre.feuille()) != nullptr; }));
        QTest::keyClicks(feuille->findChild<QLineEdit *>("nomClient"), nom);
        QTest::keyClicks(feuille->findChild<QLineEdit *>("delaiNord"), nord);
        QTest::mouseClick(feuille->findChild<QPushButton *>("ajouterClient"), Qt::LeftButton);
        QCOMPARE(essai.fenetre.message(), message);
        // After a refusal the sheet stays open with what was typed, and nothing has been sent to
        // the server.
        QVERIFY(essai.fenetre.feuille());
        QVERIFY(essai.requetes(api("clients/")).filter("POST").isEmpty());
    }

    void nouveauClient_creeTrieEtChoisi()
    {
        Essai essai({"creer_demande"});
        // The server answers with the name in small letters although "Alpha" is sent. The list
        // must show what the server returned and not what was typed.
        essai.banc.serveur.route("POST", api("clients/"),
                                 test::ReponseScriptee::json(R"({"id":30,"nom":"alpha","delai_grand_tunis_nord":4})", 201));
        EcranFormulaireTravail *e = essai.ouvrir(std::nullopt);
        QTest::mouseClick(test::visible<QPushButton>(e, "nouveauClient"), Qt::LeftButton);
        FeuilleModale *feuille = nullptr;
        QVERIFY(test::attendreQue([&] { return (feuille = essai.fenetre.feuille()) != nullptr; }));
        // Le nom attend la saisie dès l'ouverture.
        QVERIFY(test::attendreQue([&] { return QApplication::focusWidget() == feuille->findChild<QLineEdit *>("nomClient"); }));
        QTest::keyClicks(feuille->findChild<QLineEdit *>("nomClient"), QStringLiteral("alpha"));
        QTest::keyClicks(feuille->findChild<QLineEdit *>("delaiNord"), QStringLiteral(" 4 "));
        QTest::mouseClick(feuille->findChild<QPushButton *>("ajouterClient"), Qt::LeftButton);
        // The sheet closes only after the server's answer, so from here on the new client is in
        // the list.
        QVERIFY(test::attendreQue([&] { return essai.fenetre.feuille() == nullptr; }));
        QByteArray corps;
        for (const test::RequeteRecue &r : essai.banc.serveur.requetes())
            if (r.methode == "POST")
                corps = r.corps;
        // Les mots prennent leur capitale à la frappe.
        QCOMPARE(corps, QByteArray(R"({"nom":"Alpha","contact":"","telephone":"","email":"","adresse":"",)"
                                   R"("delai_grand_tunis_nord":4,"delai_centre_sud":null})"));
        auto *client = e->findChild<QComboBox *>("client");
        // The new client is inserted at its sorted place, without regard to case, and becomes the
        // chosen one in both the list and the state. The delays line uses the delay from the
        // answer.
        QCOMPARE(client->itemText(1), QStringLiteral("alpha"));
        QCOMPARE(client->itemText(2), QStringLiteral("azur"));
        QCOMPARE(client->itemText(3), QStringLiteral("Beta"));
        QCOMPARE(client->currentText(), QStringLiteral("alpha"));
        QCOMPARE(e->etat()._client, std::optional<qint64>(30));
        QCOMPARE(e->findChild<QLabel *>("ligneDelais")->text(),
                 QStringLiteral("Échéance fixée à la validation du BAT : 4 jours ouvrables (Grand Tunis, Nord)."));
    }

    // -----------------------------------------------------------------------
    // Résumé et estimation

    void estimation_data()
    {
        QTest::addColumn<bool>("pose");
        QTest::addColumn<QJsonObject>("couts");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("sousTraitee");
        QTest::addColumn<bool>("chiffrable"); // matière et machine posées
        QTest::addColumn<double>("frais");
        QTest::addColumn<double>("prix");
        QTest::addColumn<double>("conseille"); // 0 : aucun
        QTest::addColumn<QStringList>("manquants");
        QTest::addColumn<bool>("rien");

        // 6 m² ; 12 m à 5,5 = 66 ; machine 6 × (1,2 + 0,8) = 12 ; impression 6 × 2 / 60 × 30 = 6 ;
        // pose 6 × 3 / 60 × 25 = 7,5.
        QJsonObject sansTauxDePose = coutsDeReference;
        sansTauxDePose.insert("taux_horaires", QJsonObject{{"impression", 30}});
        QJsonObject sansTemps = coutsDeReference;
        sansTemps.insert("temps_standard_m2", QJsonObject{});
        QJsonObject sansCoefficient{{"temps_standard_m2", coutsDeReference.value("temps_standard_m2")},
                                    {"taux_horaires", coutsDeReference.value("taux_horaires")}};
        // Full sum: 66 + 12 + 6 + 7.5 = 91.5, and 91.5 × 1.8 = 164.7, rounded up to the next whole
        // dinar, 165. Without installation the cost is 84, and 151.2 becomes 152.
        QTest::newRow("avec pose") << true << coutsDeReference << "grand_format" << false << true << 0.0 << 91.5
                                   << 165.0 << QStringList{} << false;
        QTest::newRow("sans pose") << false << coutsDeReference << "grand_format" << false << true << 0.0 << 84.0
                                   << 152.0 << QStringList{} << false;
        // A missing rate leaves its labour out of the sum, 84 instead of 91.5, and is named in the
        // list of missing items so the user knows that the price is incomplete.
        QTest::newRow("taux de pose manquant") << true << sansTauxDePose << "grand_format" << false << true << 0.0
                                               << 84.0 << 152.0 << QStringList{"coût horaire d’un rôle"} << false;
        // Without standard times no labour can be counted: 66 + 12 = 78, then 78 × 1.8 = 140.4,
        // which becomes 141.
        QTest::newRow("sans temps standards") << true << sansTemps << "grand_format" << false << true << 0.0 << 78.0
                                              << 141.0 << QStringList{"temps standards au m²"} << false;
        // Subcontracting removes the printing labour but keeps installation: 66 + 12 + 7.5 = 85.5,
        // then 153.9 becomes 154. The missing cost is reported with the designation stripped of
        // its spaces.
        QTest::newRow("sous-traité sans coût")
            << true << coutsDeReference << "grand_format" << true << true << 0.0 << 85.5 << 154.0
            << QStringList{"coût de sous-traitance de « Totem »"} << false;
        // Expenses already recorded on the job are added before the coefficient is applied: 91.5 +
        // 40 = 131.5, and 236.7 becomes 237.
        QTest::newRow("frais du travail") << true << coutsDeReference << "grand_format" << false << true << 40.0
                                          << 131.5 << 237.0 << QStringList{} << false;
        // This type has no coefficient of its own, so the general one is used: 91.5 × 1.5 =
        // 137.25, rounded up to 138. With no coefficient at all, the next row expects a cost but
        // no advised price.
        QTest::newRow("coefficient général") << true << coutsDeReference << "plv" << false << true << 0.0 << 91.5
                                             << 138.0 << QStringList{} << false;
        QTest::newRow("sans coefficient") << true << sansCoefficient << "plv" << false << true << 0.0 << 91.5 << 0.0
                                          << QStringList{} << false;
        // No material and no machine, yet labour is still counted: 6 + 7.5 = 13.5, then 24.3
        // becomes 25. The separate flag says that the elements themselves offered nothing to
        // price.
        QTest::newRow("rien à chiffrer, main-d'œuvre seule") << true << coutsDeReference << "grand_format" << false
                                                             << false << 0.0 << 13.5 << 25.0 << QStringList{} << true;
    }
    void estimation()
    {
        QFETCH(bool, pose);
        QFETCH(QJsonObject, couts);
        QFETCH(QString, type);
        QFETCH(bool, sousTraitee);
        QFETCH(bool, chiffrable);
        QFETCH(double, frais);
        QFETCH(double, prix);
        QFETCH(double, conseille);
        QFETCH(QStringList, manquants);
        QFETCH(bool, rien);

        std::optional<modeles::Travail> travail;
        // Expenses exist only on a job the server already knows, so the other rows stay with a new
        // one.
        if (frais > 0)
            travail = test::travail(5, {{"statut", "demande"},
                                        {"couts", QJsonObject{{"frais", QJsonObject{{"total", frais}}}}}});
        formulaire::EcranFormulaireTravailEtat etat(travail, modeles::Moi::json(test::utilisateur(7)));
        const modeles::ArticleStock bache =
            modeles::ArticleStock::json(QJsonObject{{"id", 1}, {"designation", "Bâche 320"}, {"cout_unitaire", 5.5}});
        const modeles::Machine machine = modeles::Machine::json(
            QJsonObject{{"id", 2}, {"nom_court", "GL"}, {"cout_encre_m2", 1.2}, {"cout_machine_m2", 0.8}});
        // Only the roll, the machine and the costs are filled in; the estimate finds the machine's
        // price per square metre by its id, 2.
        const formulaire::References references({}, {bache}, {machine}, {}, {}, modeles::ReferencesCouts::json(couts));
        auto b = std::make_shared<Brouillon>();
        b->designation = QStringLiteral("  Totem ");
        // 200 × 100 cm in three copies gives the 6 m² on which all the figures of the rows are
        // based.
        b->largeur = QStringLiteral("200");
        b->hauteur = QStringLiteral("100");
        b->quantite = QStringLiteral("3");
        b->sousTraitee = sousTraitee;
        // The results of the layout are written by hand, 12 m of roll on machine 2, so the
        // estimate is tested without depending on how pieces are arranged.
        if (chiffrable) {
            b->matiere = bache;
            b->besoinMatiere = 12;
            b->machine = 2;
        }
        etat._elements = {b};
        etat._pose = pose;
        etat._type = type;

        const Estimation e = etat._estimer(references);
        QCOMPARE(e.prixDeRevient, prix);
        // No advised price is compared as 0, the value the rows use for that case.
        QCOMPARE(e.prixConseille.value_or(0), conseille);
        QCOMPARE(e.manquants, manquants);
        QCOMPARE(e.rienAChiffrer, rien);
    }

    void estimation_prixRondNeMonteLePasDUnDinar()
    {
        // 100 × 1,1 vaut 110,00000000000001 en double : le prix conseillé reste 110.
        formulaire::EcranFormulaireTravailEtat etat(std::nullopt, modeles::Moi::json(test::utilisateur(7)));
        // With 60 minutes per m² at 100 an hour, one square metre costs exactly 100. The only
        // inexact step left is the multiplication by 1.1, where simply rounding up would give 111.
        const formulaire::References references(
            {}, {}, {}, {}, {},
            modeles::ReferencesCouts::json(QJsonObject{{"coefficient_vente", 1.1},
                                                       {"temps_standard_m2", QJsonObject{{"impression", 60}}},
                                                       {"taux_horaires", QJsonObject{{"impression", 100}}}}));
        auto b = std::make_shared<Brouillon>();
        b->largeur = QStringLiteral("100");
        b->hauteur = QStringLiteral("100");
        etat._elements = {b};
        const Estimation e = etat._estimer(references);
        QCOMPARE(e.prixDeRevient, 100.0);
        QCOMPARE(e.prixConseille, std::optional<double>(110));
    }

    void resume_surLeTravail()
    {
        Essai essai({"creer_demande", "noter_devis", "voir_montants", "voir_couts"});
        // Une bâche de 200 × 100 en trois exemplaires, sur la laize de 320 : trois pièces
        // tournées côte à côte (3 × 100 = 300 cm), 2 m de long.
        const QJsonArray elements{QJsonObject{{"id", 10}, {"designation", "Bâche"}, {"largeur_cm", 200},
                                              {"hauteur_cm", 100}, {"quantite", 3}, {"type_matiere", 7}},
                                  QJsonObject{{"id", 11}, {"designation", "Kakémono"}}};
        EcranFormulaireTravail *e = essai.ouvrir(test::travail(5, {{"statut", "demande"}, {"elements", elements}}));
        // The draft is kept because the same object serves later to find its card on the page.
        const formulaire::BrouillonPtr bache = e->etat()._elements.at(0);
        // The page has already run the layout on loading: article, machine and length are set
        // without any action by the user.
        QCOMPARE(bache->matiere->id, 1);
        QCOMPARE(bache->machine, std::optional<qint64>(2));
        QCOMPARE(*bache->besoinMatiere, 2.0);

        const QStringList textes = test::textesDe(e->sectionResume());
        // 6 m² à 20 m²/h : 18 min ; 2 m × 5,5 + 6 × 2 + 6 × 2 / 60 × 30 = 29, × 1,8 = 52,2 → 53.
        const QStringList attendus{
            QStringLiteral("Surface totale"), QStringLiteral("6 m²"),
            QStringLiteral("Impression estimée"), Format::minutes(18),
            QStringLiteral("1 élément sans dimensions : à détailler au brief."),
            QStringLiteral("Prix de revient estimé"), Format::montant(29),
            QStringLiteral("Prix conseillé (× 1,8)"), Format::montant(53),
            QStringLiteral("Bâche 320"),
            QStringLiteral("✓ ≈ ") + Format::quantite(2, "m") + QStringLiteral(" · stock ") + Format::quantite(200, "m"),
        };
        // The failure message prints all the texts of the section, which shows at once whether a
        // figure is wrong or a line is absent.
        for (const QString &t : attendus)
            QVERIFY2(textes.contains(t), qPrintable(t + QStringLiteral(" absent de : ") + textes.join(" | ")));
        // The note about the first stage belongs to new jobs; this one already has its stage.
        QVERIFY(!textes.contains(QStringLiteral("À l’enregistrement, le travail passe en « demande ». Quand le devis est "
                                                "envoyé, il passe à l’étape 2.")));

        // Le prix conseillé repris dans le montant du devis, sans espace.
        QVERIFY(test::visible<QWidget>(e, "lignePrix"));
        QCOMPARE(test::textesDe(test::visible<QWidget>(e, "lignePrix")).value(0),
                 QStringLiteral("Prix conseillé : ") + Format::montant(53));
        // Taking over the price must change both the field and the state, since the state is what
        // gets saved.
        QTest::mouseClick(test::visible<QPushButton>(e, "reprendrePrix"), Qt::LeftButton);
        QCOMPARE(e->findChild<QLineEdit *>("devisMontant")->text(), QStringLiteral("53"));
        QCOMPARE(e->etat()._devisMontant, QStringLiteral("53"));

        // La quantité change : le résumé suit la frappe.
        QLineEdit *quantite = e->carte(bache)->findChild<QLineEdit *>("quantite");
        // The text is selected first so that the digit typed replaces the 3 instead of being added
        // after it. One copy of 200 × 100 cm is 2 m².
        quantite->selectAll();
        QTest::keyClicks(quantite, QStringLiteral("1"));
        QVERIFY2(test::textesDe(e->sectionResume()).contains(QStringLiteral("2 m²")),
                 qPrintable(test::textesDe(e->sectionResume()).join(" | ")));

        // Un prix de plus de mille dinars se reprend sans son espace de milliers.
        quantite->selectAll();
        // Sixty copies make 120 m² and, three abreast, 20 rows of 2 m. That is 40 × 5.5 + 120 × 2
        // + 120 of labour = 580, and × 1.8 = 1044, enough for the displayed price to need a
        // thousands separator.
        QTest::keyClicks(quantite, QStringLiteral("60"));
        const std::optional<double> prix = e->etat()._estimer(*e->references()).prixConseille;
        QVERIFY(prix && *prix >= 1000);
        QTest::mouseClick(test::visible<QPushButton>(e, "reprendrePrix"), Qt::LeftButton);
        // `QString::number()` writes a whole number without grouping, which is the form expected
        // in the field.
        QCOMPARE(e->findChild<QLineEdit *>("devisMontant")->text(), QString::number(qint64(*prix)));
    }

    void resume_montantsSansCouts_pasDePrixConseille()
    {
        // This user may see amounts but not costs. The amount field is therefore there, but
        // neither the advised price nor the cost price may show, since the costs could be worked
        // out from them.
        Essai essai({"creer_demande", "noter_devis", "voir_montants"});
        EcranFormulaireTravail *e = essai.ouvrir(std::nullopt);
        QVERIFY(e->findChild<QLineEdit *>("devisMontant"));
        QVERIFY(!e->findChild<QWidget *>("lignePrix"));
        QVERIFY(!test::textesDe(e->sectionResume()).contains(QStringLiteral("Prix de revient estimé")));
        // Un travail nouveau finit par la note de l'étape.
        QVERIFY(test::textesDe(e->sectionResume())
                    .contains(QStringLiteral("À l’enregistrement, le travail passe en « demande ». Quand le devis est "
                                             "envoyé, il passe à l’étape 2.")));
    }

    // -----------------------------------------------------------------------
    // Affectations

    void affectations_personneDAutreRoleGardee()
    {
        Essai essai({"creer_demande"});
        auto reponse = test::ReponseScriptee::json(json(test::travailJson(5, {{"statut", "demande"}})));
        essai.banc.serveur.route("PATCH", api("travaux/5/"), reponse);
        // Mourad, de la direction, avait été choisi comme commercial.
        EcranFormulaireTravail *e = essai.ouvrir(test::travail(
            5, {{"statut", "demande"}, {"commercial", QJsonObject{{"id", 12}, {"nom", "Mourad"}}}}));
        auto *commercial = test::visible<QComboBox>(e, "commercial");
        QStringList entrees;
        for (int i = 0; i < commercial->count(); ++i)
            entrees.append(commercial->itemText(i));
        QCOMPARE(entrees, (QStringList{"— à définir —", "Karim", "Mourad"}));
        QCOMPARE(commercial->currentText(), QStringLiteral("Mourad"));
        commercial->setCurrentIndex(0);
        // Qt emits `activated` only for a choice made by the user and not for `setCurrentIndex()`,
        // so the test emits it to stand for that choice.
        Q_EMIT commercial->activated(0);
        QCOMPARE(e->etat()._commercial, std::nullopt);
        test::attendre(e->enregistrer());
        // Only the changed field is sent, and removing the person must be an explicit null:
        // leaving the key out would mean no change.
        QCOMPARE(essai.banc.serveur.requetes().last().corps, QByteArray(R"({"commercial":null})"));
    }

    // -----------------------------------------------------------------------
    // Pose et congés

    void conges_jourDeLaPose_data()
    {
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QTime>("heure");
        QTest::addColumn<QString>("statut");
        QTest::addColumn<QString>("requete");
        QTest::addColumn<QString>("puce");  // le texte de la puce de Sami
        QTest::addColumn<int>("lignes");    // lignes d'avertissement
        // The form asks about a single day, so the start and the end of the query are the same
        // date. Someone who approves leave also asks for pending requests.
        const QString jour = demain().toString(Qt::ISODate);
        const QString sansAttente = QStringLiteral("GET du=%1&au=%1").arg(jour);
        const QString avecAttente = sansAttente + QStringLiteral("&en_attente=1");
        // Sami's leave starts at midday: an installation at 14:00 clashes with it, one at 9:00
        // does not. In the third row the leave is only requested, and the chip says so.
        QTest::newRow("après-midi, congé approuvé") << QStringList{"creer_demande"} << QTime(14, 0) << "approuve"
                                                    << sansAttente << "Sami · en congé" << 1;
        QTest::newRow("matin, congé de l'après-midi") << QStringList{"creer_demande"} << QTime(9, 0) << "approuve"
                                                      << sansAttente << "Sami" << 0;
        QTest::newRow("demande en attente, approbateur")
            << QStringList{"creer_demande", "approuver_conges"} << QTime(15, 30) << "en_attente" << avecAttente
            << "Sami · congé demandé" << 1;
    }
    void conges_jourDeLaPose()
    {
        QFETCH(QStringList, codes);
        QFETCH(QTime, heure);
        QFETCH(QString, statut);
        QFETCH(QString, requete);
        QFETCH(QString, puce);
        QFETCH(int, lignes);
        Essai essai(codes);
        // Replaces the empty answer set by `Essai`, before the page opens. Mourad is away the
        // whole day but is not an installer, so he must appear neither in the chips nor in the
        // warning.
        essai.banc.serveur.route(
            "GET", api("conges/absences/"),
            test::ReponseScriptee::json(QJsonDocument(QJsonArray{conge(1, 9, "Sami", statut, true),
                                                                 conge(2, 12, "Mourad", "approuve", false)})
                                            .toJson(QJsonDocument::Compact)));
        // The time is local and is converted to UTC for the job, as the server sends it. The page
        // has to convert it back to judge morning or afternoon correctly.
        const QDateTime moment(demain(), heure);
        EcranFormulaireTravail *e = essai.ouvrir(test::travail(
            5, {{"statut", "demande"}, {"pose_requise", true},
                {"date_pose", moment.toUTC().toString(Qt::ISODateWithMs)},
                {"poseurs", QJsonArray{QJsonObject{{"id", 9}, {"nom", "Sami"}}}}}));
        // Une pose déjà datée : une vérification à l'ouverture, sans rien toucher.
        QVERIFY(test::attendreQue([&] { return e->reponsesConges() == 1; }));
        QCOMPARE(essai.requetes(api("conges/absences/")), QStringList{requete});
        QCOMPARE(textesPuces(e, "poseurs"), (QStringList{puce, "Nabil"}));
        // The warning widget is missing when there is no clash, which counts as zero lines.
        auto *alerte = test::visible<AlertePoseursEnConge>(e, "alerteConges");
        QCOMPARE(alerte ? alerte->lignes().size() : 0, lignes);

        // Retirer Sami des poseurs retire l'avertissement, sans nouvelle requête.
        QTest::mouseClick(test::visible<BoutonsChoixBase>(e, "poseurs")->puces().at(0), Qt::LeftButton);
        QCOMPARE(e->etat()._poseurs, QList<qint64>{});
        QVERIFY(!test::visible<AlertePoseursEnConge>(e, "alerteConges"));
        // Both counters serve different ends: this one counts checks started, the other answers
        // received. Staying at 1 proves that the leave already loaded was used again.
        QCOMPARE(e->verificationsConges(), 1);

        // La pose éteinte cache tout ; rallumée sans changer la date, rien n'est redemandé.
        auto *interrupteur = e->findChild<QCheckBox *>("pose");
        interrupteur->click();
        QVERIFY(!e->findChild<QWidget *>("champsPose")->isVisibleTo(e));
        interrupteur->click();
        QCoreApplication::processEvents();
        QCOMPARE(e->verificationsConges(), 1);

        // La date effacée : plus aucune marque.
        QTest::mouseClick(test::visible<BoutonsChoixBase>(e, "poseurs")->puces().at(0), Qt::LeftButton);
        e->findChild<ChampDate *>("datePose")->boutonEffacer()->click();
        // Clearing the date must also forget the day already checked, or the old marks would
        // remain on the chips.
        QVERIFY(test::attendreQue([&] { return !e->etat()._jourVerifie.has_value(); }));
        QCOMPARE(textesPuces(e, "poseurs"), (QStringList{"Sami", "Nabil"}));
        QVERIFY(!test::visible<AlertePoseursEnConge>(e, "alerteConges"));
    }

    void conges_dateChoisie_seuleLaDerniereReponseCompte()
    {
        Essai essai({"creer_demande"});
        // La première réponse arrive après la seconde.
        auto lente = std::make_shared<int>(0);
        essai.banc.serveur.route("GET", api("conges/absences/"), [lente](const test::RequeteRecue &) {
            auto r = test::ReponseScriptee::json(
                QJsonDocument(QJsonArray{conge(1, 9, "Sami", "approuve", false)}).toJson(QJsonDocument::Compact));
            if ((*lente)++ == 0)
                r.delaiAvantStatutMs = 400;
            return r;
        });
        EcranFormulaireTravail *e = essai.ouvrir(test::travail(5, {{"statut", "demande"}, {"pose_requise", true}}));
        // Sans date, rien n'est demandé.
        QCoreApplication::processEvents();
        QCOMPARE(e->verificationsConges(), 0);
        QTest::mouseClick(test::visible<BoutonsChoixBase>(e, "poseurs")->puces().at(0), Qt::LeftButton);
        auto *date = e->findChild<ChampDate *>("datePose");
        choisir(date, QDateTime(demain(), QTime(10, 0)), true);
        // The first check must have started before the date changes again; otherwise only one
        // request might be made and no late answer would exist.
        QVERIFY(test::attendreQue([&] { return e->verificationsConges() == 1; }));
        choisir(date, QDateTime(demain().addDays(1), QTime(10, 0)), true);
        // Waiting for both answers ensures that the slow one has really come in before the checks,
        // so the test does not pass merely by looking too early.
        QVERIFY(test::attendreQue([&] { return e->reponsesConges() == 2; }));
        // Le congé de demain ne couvre pas le surlendemain ; la réponse lente, pour demain, ne compte plus.
        QCOMPARE(textesPuces(e, "poseurs"), (QStringList{"Sami", "Nabil"}));
        // Both answers carry the same leave for tomorrow. Had the slow one been taken into
        // account, Sami would be marked for a day that is no longer the one chosen.
        QVERIFY(e->etat()._conges.isEmpty());
    }

    void conges_pannesDite()
    {
        Essai essai({"creer_demande"});
        // A failed check must not block the form: the error is shown, the answer is still counted
        // as received and the chips stay without a mark.
        essai.banc.serveur.route("GET", api("conges/absences/"), test::ReponseScriptee::json("{}", 500));
        EcranFormulaireTravail *e = essai.ouvrir(test::travail(
            5, {{"statut", "demande"}, {"pose_requise", true},
                {"date_pose", QDateTime(demain(), QTime(14, 0)).toUTC().toString(Qt::ISODate)},
                {"poseurs", QJsonArray{QJsonObject{{"id", 9}, {"nom", "Sami"}}}}}));
        QVERIFY(test::attendreQue([&] { return e->reponsesConges() == 1; }));
        QCOMPARE(essai.fenetre.message(), QStringLiteral("Congés des poseurs non vérifiés : Le serveur rencontre un "
                                                         "problème. Réessayez dans un instant."));
        QVERIFY(essai.fenetre.messageErreur());
        QCOMPARE(textesPuces(e, "poseurs"), (QStringList{"Sami", "Nabil"}));
    }

    // -----------------------------------------------------------------------
    // Message vocal

    void vocal_aLEnregistrement_data()
    {
        QTest::addColumn<QString>("geste");
        QTest::addColumn<QStringList>("envois");
        const QString vocal = "DELETE " + api("travaux/5/instructions-pose/vocal/");
        // Each row gives the exact requests expected, in order. A message that is kept sends
        // nothing, a removed one only the DELETE, and switching installation off first sends the
        // changed fields, then deletes the message that belonged to it.
        QTest::newRow("gardé") << "" << QStringList{};
        QTest::newRow("retiré") << "supprimer" << QStringList{vocal};
        QTest::newRow("pose éteinte") << "pose" << QStringList{"PATCH " + api("travaux/5/"), vocal};
    }
    void vocal_aLEnregistrement()
    {
        QFETCH(QString, geste);
        QFETCH(QStringList, envois);
        Essai essai({"creer_demande"});
        auto &s = essai.banc.serveur;
        const QJsonObject apres = test::travailJson(5, {{"statut", "demande"}});
        // Both routes answer with a job without a vocal message; registering them for every row
        // means an unexpected request shows up in the list rather than as a server error.
        s.route("DELETE", api("travaux/5/instructions-pose/vocal/"), test::ReponseScriptee::json(json(apres)));
        s.route("PATCH", api("travaux/5/"), test::ReponseScriptee::json(json(apres)));
        EcranFormulaireTravail *e = essai.ouvrir(test::travail(
            5, {{"statut", "demande"}, {"pose_requise", true},
                {"instructions_pose_vocal", QJsonObject{{"url", "/media/vocal/5.m4a"}, {"duree", 12}}}}));
        if (geste == u"supprimer")
            QTest::mouseClick(e->boutonSupprimerVocal(), Qt::LeftButton);
        else if (geste == u"pose")
            e->findChild<QCheckBox *>("pose")->click();
        test::attendre(e->enregistrer());
        QStringList faits;
        // Reading requests are left out, since loading the form makes some; what remains is what
        // saving wrote.
        for (const test::RequeteRecue &r : s.requetes())
            if (r.methode != "GET")
                faits.append(QString::fromLatin1(r.methode) + u' ' + r.chemin);
        QCOMPARE(faits, envois);
        // The confirmation is the same even in the row where nothing had to be sent.
        QCOMPARE(essai.fenetre.message(), QStringLiteral("Modifications enregistrées"));
    }

    void vocal_garde_remplace_retire()
    {
        Essai essai({"creer_demande"});
        auto &s = essai.banc.serveur;
        const QJsonObject apres = test::travailJson(5, {{"statut", "demande"}, {"pose_requise", true}});
        s.route("POST", api("travaux/5/instructions-pose/vocal/"), test::ReponseScriptee::json(json(apres), 201));
        EcranFormulaireTravail *e = essai.ouvrir(test::travail(
            5, {{"statut", "demande"}, {"pose_requise", true},
                {"instructions_pose_vocal",
                 QJsonObject{{"url", "/media/vocal/5.m4a"}, {"nom_fichier", "consignes.m4a"}, {"duree", 12}}}}));
        EnregistreurVocal *enregistreur = e->enregistreurVocal();
        // Gardé : le lecteur du message du serveur et « Réenregistrer ».
        QPointer<LecteurVocal> garde = e->lecteurVocal();
        QVERIFY(garde && garde->isVisibleTo(e));
        // The key of a player for a message kept on the server is its address; a player for a new
        // recording has an empty one, and that is how the test tells them apart below.
        QCOMPARE(garde->cle(), QStringLiteral("/media/vocal/5.m4a"));
        QCOMPARE(enregistreur->boutonEnregistrer()->text(), QStringLiteral("Réenregistrer le message vocal"));
        QCOMPARE(e->boutonSupprimerVocal()->toolTip(), QStringLiteral("Supprimer le message vocal"));

        // Avant chaque enregistrement, aucun n'est en mémoire : le message gardé, puis plus rien.
        const auto enregistrer = [&] {
            QVERIFY(!e->etat()._vocal);
            QTest::mouseClick(enregistreur->boutonEnregistrer(), Qt::LeftButton);
            QVERIFY(test::attendreQue([&] { return enregistreur->enregistre() && !enregistreur->occupe(); }));
            QTest::mouseClick(enregistreur->boutonTerminer(), Qt::LeftButton);
            QVERIFY(test::attendreQue([&] { return e->etat()._vocal.has_value(); }));
        };
        // Remplacé : un nouvel enregistrement prend la place du lecteur.
        enregistrer();
        // Widgets released with `deleteLater()` disappear only when their deferred event is
        // handled. Handling those events here makes the next check reliable.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!garde);
        QVERIFY(e->lecteurVocal());
        QCOMPARE(e->lecteurVocal()->cle(), QString());
        QCOMPARE(enregistreur->boutonEnregistrer()->text(), QStringLiteral("Réenregistrer le message vocal"));

        // Retiré : ni l'enregistrement ni le message gardé.
        QTest::mouseClick(e->boutonSupprimerVocal(), Qt::LeftButton);
        QVERIFY(!e->lecteurVocal());
        QVERIFY(!e->etat()._vocal);
        QVERIFY(e->etat()._vocalSupprime);
        QCOMPARE(enregistreur->boutonEnregistrer()->text(), QStringLiteral("Enregistrer un message vocal"));

        // Enregistré de nouveau : un seul enregistrement à envoyer, le message gardé reste retiré.
        enregistrer();
        QVERIFY(e->lecteurVocal());
        // The deletion mark survives a new recording, and the kept message is no longer offered.
        QVERIFY(e->etat()._vocalSupprime);
        QVERIFY(!e->etat()._vocalExistant());
        test::attendre(e->enregistrer());
        QStringList envois;
        for (const test::RequeteRecue &r : s.requetes())
            if (r.methode != "GET")
                envois.append(QString::fromLatin1(r.methode) + u' ' + r.chemin);
        // Sending the recording replaces the message on the server, so the POST is enough and no
        // DELETE goes with it, although the deletion mark is still set.
        QCOMPARE(envois, QStringList{"POST " + api("travaux/5/instructions-pose/vocal/")});
        QCOMPARE(essai.fenetre.message(), QStringLiteral("Modifications enregistrées"));
    }
};

// Supplies `main()` with the application object that widgets need. The moc file is included below
// because the test class is declared in this source file.
QTEST_MAIN(TestFormulaireTravailSections)
#include "tst_formulaire_travail_sections.moc"
