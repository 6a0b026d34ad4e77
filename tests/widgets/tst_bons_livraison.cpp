// Les bons de livraison, hors écran contre le serveur de test : qui peut les faire, les points
// déjà livrés, le résumé, la section de la fiche, les valeurs de départ du formulaire, ses
// vérifications, le corps envoyé, puis l'ouverture du PDF du bon enregistré.

#include "widgets/bons_livraison.h"

#include "theme.h"
#include "widgets/champs.h"

#include "support/fenetre_essai.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using modeles::BonLivraison;
using modeles::Moi;
using modeles::Travail;
using test::attendreQue;
using test::Banc;
using test::Fenetre;
using test::objetJson;
using test::ReponseScriptee;
using test::texteJson;
using test::utilisateur;

using Livres = QMap<qint64, QStringList>;

namespace {

// The 7 is the id given to test::travail() throughout; a job with another id would post to a path
// the test server has no route for.
const QString cheminCreation = QStringLiteral("/api/v1/travaux/7/bons-livraison/");

// The smallest note the tests need; the fields in "plus" are added or replace those given here.
// The PDF address is built from the id and the file name from the number, so note 1 named BL-1
// lives at /media/bl/1.pdf and is called BL-1.pdf. There is no "contenu" field: a test that wants
// a lump-sum note must add it.
QJsonObject bonJson(qint64 id, const QString &numero, const QJsonObject &plus = {})
{
    QJsonObject bon{{QStringLiteral("id"), id},
                    {QStringLiteral("numero"), numero},
                    {QStringLiteral("dates"), QStringLiteral("12/03/2026")},
                    {QStringLiteral("url"), QStringLiteral("/media/bl/%1.pdf").arg(id)},
                    {QStringLiteral("nom_fichier"), QString(numero + QStringLiteral(".pdf"))}};
    return test::fusion(bon, plus);
}

QJsonObject point(qint64 id, const QString &nom)
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("nom"), nom}};
}

QJsonObject element(const QString &designation, std::optional<qint64> pointDeVente = std::nullopt)
{
    // The id is 1 for each element, so tests tell elements apart by designation and by point of
    // sale. The point is left out of the object altogether when none is given.
    QJsonObject e{{QStringLiteral("id"), 1}, {QStringLiteral("designation"), designation}};
    if (pointDeVente)
        e.insert(QStringLiteral("point_de_vente"), *pointDeVente);
    return e;
}

// Un travail organisé par point de vente : trois points, des éléments sur chacun, deux bons.
Travail travailPoints(const QJsonArray &bons = {})
{
    // Point 11 has two elements, 12 has one and 13 has none. The sub-lines of the form, "2
    // éléments", "1 élément" and "0 élément", come from this, so a change here shifts the expected
    // texts below.
    return test::travail(7, {{QStringLiteral("par_point_de_vente"), true},
                             {QStringLiteral("points_de_vente"),
                              QJsonArray{point(11, QStringLiteral("Lac 1")), point(12, QStringLiteral("Marsa")),
                                         point(13, QStringLiteral("Sfax"))}},
                             {QStringLiteral("elements"),
                              QJsonArray{element(QStringLiteral("Vitrine"), 11), element(QStringLiteral("Kakémono"), 11),
                                         element(QStringLiteral("Vitrine"), 12)}},
                             {QStringLiteral("bons_livraison"), bons}});
}

Moi moi(const QStringList &droits)
{
    return Moi::json(utilisateur(1, {{QStringLiteral("droits"), QJsonArray::fromStringList(droits)}}));
}

// Les valeurs des champs d'un corps reçu, comparées après lecture.
QJsonObject corpsAttendu(const QJsonObject &plus)
{
    // The defaults are what a form sends for a new note on the plain job 7 when nothing has been
    // typed: the job's designation and client, a quantity of 1, today as start and no end. Each
    // test states just the fields that differ.
    QJsonObject corps{
        {QStringLiteral("contenu"), QStringLiteral("elements")},
        {QStringLiteral("designation"), QStringLiteral("Habillage vitrine")},
        {QStringLiteral("quantite"), 1},
        {QStringLiteral("points_de_vente"), QJsonArray{}},
        {QStringLiteral("client_nom"), QStringLiteral("Café Zitouna")},
        {QStringLiteral("client_matricule_fiscal"), QStringLiteral("1234567/A/M/000")},
        {QStringLiteral("adresse_livraison"), QStringLiteral("12 rue de Marseille, Tunis")},
        {QStringLiteral("date_du"), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))},
        {QStringLiteral("date_au"), QJsonValue::Null},
        {QStringLiteral("livreur"), QString()},
        {QStringLiteral("immatriculation"), QString()},
        {QStringLiteral("observations"), QString()},
    };
    // The trip through text gives the expected body the same form as a received one, which has
    // been parsed from JSON as well. The two objects can then be compared directly.
    return objetJson(texteJson(test::fusion(corps, plus)));
}

// Un formulaire posé seul dans une fenêtre.
struct EssaiFormulaire {
    // The bench is declared before the window so that it is destroyed after it: the form uses
    // services that come from the bench.
    Banc banc;
    Fenetre fenetre;
    QPointer<FormulaireBonLivraison> formulaire;

    // Without a note the form creates one; with a note it edits that one.
    explicit EssaiFormulaire(const Travail &travail, std::optional<BonLivraison> bon = std::nullopt)
    {
        formulaire = new FormulaireBonLivraison(banc.services(), travail, std::move(bon));
        fenetre.poser(formulaire);
    }

    // Clicks the visible button by its label, as a user would, so the checks and the sending go
    // through the form's normal path.
    void enregistrer() { QTest::mouseClick(test::boutonVisible<QPushButton>(formulaire, QStringLiteral("Enregistrer et imprimer")), Qt::LeftButton); }

    QStringList sousLignes() const
    {
        QStringList textes;
        for (QLabel *ligne : formulaire->sousLignes())
            textes.append(ligne->text());
        return textes;
    }
    // The ticks in the order of the boxes. With travailPoints(), {false, true, true} means that 11
    // is unticked while 12 and 13 are ticked.
    QList<bool> coches() const
    {
        QList<bool> etats;
        for (QCheckBox *c : formulaire->cases())
            etats.append(c->isChecked());
        return etats;
    }
};

} // namespace

// The slots go from the rules, tested as plain functions, to the section, then the form alone,
// then the complete edit from click to PDF. A slot ending in _data supplies the rows of the slot
// with the same name; its columns must match the QFETCH names and types, or the test stops at run
// time.
class TestBonsLivraison : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { appliquerTheme(*qobject_cast<QApplication *>(QCoreApplication::instance())); }

    // --- règles -------------------------------------------------------------

    void peutEditer_data()
    {
        QTest::addColumn<QStringList>("droits");
        QTest::addColumn<QString>("statut");
        QTest::addColumn<bool>("attendu");
        const QStringList editer{QStringLiteral("editer_bl")};
        // The five statuses that allow editing; the status also serves as the name of the row.
        // QtTest turns a streamed const char* into a QString, which is why it fits the column.
        for (const char *statut : {"finition", "livraison_pose", "pose_en_cours", "a_facturer", "facture"})
            QTest::newRow(statut) << editer << statut << true;
        QTest::newRow("impression") << editer << "impression" << false;
        QTest::newRow("annulé") << editer << "annule" << false;
        // The status is a valid one in this row and the next, so that the refusal can come from
        // the right alone. The comparison is exact: the same word in capitals grants nothing.
        QTest::newRow("sans le droit") << QStringList{QStringLiteral("imprimer")} << "finition" << false;
        QTest::newRow("droit d'une autre casse") << QStringList{QStringLiteral("EDITER_BL")} << "finition" << false;
    }
    void peutEditer()
    {
        QFETCH(QStringList, droits);
        QFETCH(QString, statut);
        QFETCH(bool, attendu);
        const Travail travail = test::travail(7, {{QStringLiteral("statut"), statut}});
        // The job has no note yet, so whether the section shows depends on the right to edit
        // alone, and one expected value serves both checks.
        QCOMPARE(peutEditerBonLivraison(moi(droits), travail), attendu);
        // La section se montre pour qui peut éditer, ou dès qu'il y a un bon.
        QCOMPARE(SectionBonsLivraison::visible(moi(droits), travail), attendu);
        const Travail avecBon = test::travail(
            7, {{QStringLiteral("statut"), statut}, {QStringLiteral("bons_livraison"), QJsonArray{bonJson(1, "BL-1")}}});
        // One note is enough to show the section, whatever the rights and the status, and even
        // with no user at all.
        QVERIFY(SectionBonsLivraison::visible(moi(droits), avecBon));
        QVERIFY(SectionBonsLivraison::visible(std::nullopt, avecBon));
        QVERIFY(!SectionBonsLivraison::visible(std::nullopt, travail));
    }

    void pointsDejaLivres_data()
    {
        QTest::addColumn<std::optional<qint64>>("sauf");
        QTest::addColumn<Livres>("attendu");
        // Point 12 is on both notes and lists BL-2 before BL-1, the reverse of their order in the
        // job. The order is part of the result.
        QTest::newRow("tous les bons") << std::optional<qint64>()
                                       << Livres{{11, {"BL-1"}}, {12, {"BL-2", "BL-1"}}, {13, {"BL-2"}}};
        // With note 2 left out, point 13 has no entry at all rather than an empty list. An unknown
        // id, as in the next row, leaves nothing out.
        QTest::newRow("sauf le second") << std::optional<qint64>(2)
                                        << Livres{{11, {"BL-1"}}, {12, {"BL-1"}}};
        QTest::newRow("sauf un bon inconnu") << std::optional<qint64>(99)
                                             << Livres{{11, {"BL-1"}}, {12, {"BL-2", "BL-1"}}, {13, {"BL-2"}}};
    }
    void pointsDejaLivres()
    {
        QFETCH(std::optional<qint64>, sauf);
        QFETCH(Livres, attendu);
        // BL-1 covers 11 and 12, BL-2 covers 12 and 13: a single overlap, on 12, is enough to test
        // both the order and the exclusion.
        const Travail travail = travailPoints(
            {bonJson(1, "BL-1", {{"points_de_vente", QJsonArray{11, 12}}}),
             bonJson(2, "BL-2", {{"points_de_vente", QJsonArray{12, 13}}})});
        std::optional<BonLivraison> bon;
        // The number BL-x matches neither note of the job, so the exclusion has to work by id for
        // the rows to pass.
        if (sauf)
            bon = BonLivraison::json(bonJson(*sauf, "BL-x"));
        // The leading :: is needed: inside the class, the plain name would find this test slot and
        // not the function under test.
        QCOMPARE(::pointsDejaLivres(travail, bon), attendu);
    }

    void resume_data()
    {
        QTest::addColumn<bool>("parPoint");
        QTest::addColumn<QJsonObject>("bon");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("en bloc") << false
                                 << bonJson(1, "BL-1", {{"contenu", "bloc"}, {"designation", "TG REAKTOR"}, {"quantite", 3}})
                                 << "en bloc : TG REAKTOR × 3";
        // From a thousand up, the quantity is written with a separator between the groups of
        // digits.
        QTest::newRow("en bloc, quantité en milliers")
            << false << bonJson(1, "BL-1", {{"contenu", "bloc"}, {"designation", "Flyers"}, {"quantite", 1200}})
            << "en bloc : Flyers × 1 200";
        // A note that does not say what it contains is summed up as a detail of the elements.
        QTest::newRow("détail") << false << bonJson(1, "BL-1") << "détail des éléments";
        // The note lists 13 before 11, yet the summary follows the job's points: Lac 1 (11), then
        // Sfax (13).
        QTest::newRow("points dans l'ordre du travail")
            << true << bonJson(1, "BL-1", {{"points_de_vente", QJsonArray{13, 11}}}) << "2 points de vente : Lac 1, Sfax";
        // Id 99 is no point of this job. It is neither named nor counted, which leaves one point
        // and the singular.
        QTest::newRow("un point") << true << bonJson(1, "BL-1", {{"points_de_vente", QJsonArray{12, 99}}})
                                  << "1 point de vente : Marsa";
    }
    void resume()
    {
        QFETCH(bool, parPoint);
        QFETCH(QJsonObject, bon);
        QFETCH(QString, attendu);
        const Travail travail = parPoint ? travailPoints() : test::travail(7);
        QCOMPARE(resumeBonLivraison(travail, BonLivraison::json(bon)), attendu);
    }

    // --- section ------------------------------------------------------------

    void sectionSansBon_data()
    {
        QTest::addColumn<bool>("parPoint");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("par point de vente") << true
                                            << "Aucun bon de livraison. Choisissez les points de vente livrés : chacun "
                                               "s’imprime avec ses éléments.";
        QTest::newRow("travail simple") << false
                                        << "Aucun bon de livraison. Tout le travail en bloc, ou le détail des éléments "
                                           "imprimés.";
    }
    void sectionSansBon()
    {
        QFETCH(bool, parPoint);
        QFETCH(QString, attendu);
        Banc banc;
        banc.connecte(utilisateur(1, {{"droits", QJsonArray{"editer_bl"}}}));
        // The last argument is the callback that reloads the job; it stays empty here because
        // nothing is saved in this test.
        SectionBonsLivraison section(banc.services(), parPoint ? travailPoints() : test::travail(7), {});
        QCOMPARE(section.texteVide(), attendu);
        QVERIFY(section.numeros().isEmpty());
        // The closing line speaks of points still to be delivered and stays empty while there is
        // no note: the text for the empty section already says what to do.
        QVERIFY(section.texteFin().isEmpty());
        QVERIFY(section.boutonNouveau());
    }

    void sectionAvecBons()
    {
        Banc banc;
        // Starts with nobody connected, to see the section as someone without the right sees it,
        // before the same object follows a connection.
        banc.deconnecte();
        const Travail travail = travailPoints(
            {bonJson(1, "BL-1", {{"points_de_vente", QJsonArray{11}}, {"livreur", "Ali Ben Salem"}, {"immatriculation", "245 TU 1234"}}),
             bonJson(2, "BL-2", {{"points_de_vente", QJsonArray{12}}})});
        SectionBonsLivraison section(banc.services(), travail, {});
        QCOMPARE(section.numeros(), (QStringList{"BL-1", "BL-2"}));
        // The second note has neither driver nor plate: these parts vanish together with their
        // separators, so no stray dot is left at the end.
        QCOMPARE(section.details(),
                 (QStringList{"livraison 12/03/2026 · 1 point de vente : Lac 1 · Ali Ben Salem · 245 TU 1234",
                              "livraison 12/03/2026 · 1 point de vente : Marsa"}));
        // Of the three points, 11 and 12 are on a note, which leaves one, 13.
        QCOMPARE(section.texteFin(), QStringLiteral("1 point de vente sans bon de livraison."));
        QVERIFY(section.texteVide().isEmpty());
        // Sans le droit : l'impression seulement.
        QVERIFY(!section.boutonModifier(0));
        QCOMPARE(section.boutonImprimer(1)->toolTip(), QStringLiteral("Imprimer BL-2"));
        QVERIFY(!section.boutonNouveau());

        // La section suit la session : une fois l'éditeur connecté, les boutons apparaissent.
        banc.connecte(utilisateur(1, {{"droits", QJsonArray{"editer_bl"}}}));
        // The buttons appear some time after the connection, hence the wait. They are then asked
        // for again from the section, because before it the accessors returned null.
        QVERIFY(attendreQue([&] { return section.boutonNouveau() != nullptr; }));
        QCOMPARE(section.boutonModifier(0)->toolTip(), QStringLiteral("Modifier BL-1"));
        QCOMPARE(section.boutonNouveau()->text(), QStringLiteral("Nouveau bon de livraison"));
    }

    void tousLesPointsLivres()
    {
        Banc banc;
        // A single note carrying the three points is enough to change the closing line from a
        // count to a statement that the job is fully covered.
        const Travail travail = travailPoints({bonJson(1, "BL-1", {{"points_de_vente", QJsonArray{11, 12, 13}}})});
        SectionBonsLivraison section(banc.services(), travail, {});
        QCOMPARE(section.texteFin(), QStringLiteral("Tous les points de vente sont sur un bon de livraison."));
    }

    // Le bouton d'impression ouvre le PDF du bon, sans aucun droit.
    void imprimerDepuisLaSection()
    {
        Banc banc;
        Fenetre fenetre;
        ReponseScriptee pdf;
        // The body just needs to be recognisable: what is checked is the message and the name of
        // the opened file, not the rendering.
        pdf.corps = "%PDF-bl";
        banc.serveur.route("GET", QStringLiteral("/media/bl/1.pdf"), pdf);
        auto *section = new SectionBonsLivraison(banc.services(), test::travail(7, {{"bons_livraison", QJsonArray{bonJson(1, "BL-1")}}}), {});
        fenetre.poser(section);
        QTest::mouseClick(section->boutonImprimer(0), Qt::LeftButton);
        // Checked before the event loop runs again, so the download cannot have finished: the
        // waiting message must be set at the moment of the click.
        QCOMPARE(fenetre.message(), QStringLiteral("Préparation du bon de livraison…"));
        QVERIFY(attendreQue([&] { return fenetre.message().startsWith(QStringLiteral("Bon de livraison ouvert")); }));
        QCOMPARE(fenetre.message(),
                 QStringLiteral("Bon de livraison ouvert dans le lecteur PDF : imprimez-le (Ctrl+P, ou ⌘P sur Mac)."));
        // The name comes from the note's "nom_fichier", BL-1.pdf, and not from the address, which
        // ends in 1.pdf. value(0) gives an empty string if nothing was opened, so the test fails
        // on the comparison instead of reading out of range.
        QCOMPARE(QFileInfo(banc.lanceur.fichiersOuverts.value(0)).fileName(), QStringLiteral("BL-1.pdf"));
    }

    // --- formulaire ---------------------------------------------------------

    void valeursDUnNouveauBon_data()
    {
        QTest::addColumn<QString>("lieuPose");
        QTest::addColumn<QString>("adresse");
        // The place of installation wins when the job has one; with an empty one, the client's
        // address is used.
        QTest::newRow("lieu de pose") << "Centre commercial Tunisia Mall" << "Centre commercial Tunisia Mall";
        QTest::newRow("adresse du client") << "" << "12 rue de Marseille, Tunis";
    }
    void valeursDUnNouveauBon()
    {
        QFETCH(QString, lieuPose);
        QFETCH(QString, adresse);
        // The two notes carry different drivers and plates, which shows where a new note takes
        // them from: the first note in the job's list, here BL-1.
        const Travail travail = test::travail(
            7, {{"lieu_pose", lieuPose},
                {"bons_livraison", QJsonArray{bonJson(1, "BL-1", {{"livreur", "Ali Ben Salem"}, {"immatriculation", "245 TU 1234"}}),
                                              bonJson(2, "BL-2", {{"livreur", "Autre"}, {"immatriculation", "1 TU 1"}})}}});
        EssaiFormulaire essai(travail);
        FormulaireBonLivraison *f = essai.formulaire;
        QCOMPARE(f->designation()->text(), QStringLiteral("Habillage vitrine"));
        QCOMPARE(f->quantite()->texte(), QStringLiteral("1"));
        QCOMPARE(f->clientNom()->text(), QStringLiteral("Café Zitouna"));
        QCOMPARE(f->matricule()->text(), QStringLiteral("1234567/A/M/000"));
        QCOMPARE(f->adresse()->toPlainText(), adresse);
        QCOMPARE(f->livreur()->text(), QStringLiteral("Ali Ben Salem"));
        QCOMPARE(f->plaque()->text(), QStringLiteral("245 TU 1234"));
        QVERIFY(f->observations()->toPlainText().isEmpty());
        QCOMPARE(f->contenu(), QStringLiteral("elements"));
        // A new note starts today and has no end, so the date field is labelled "Livraison le".
        // Once there is an end, it becomes "Livraison du".
        QCOMPARE(f->dateDebut(), std::optional(QDate::currentDate()));
        QCOMPARE(f->dateFin(), std::optional<QDate>());
        QCOMPARE(f->debut()->decoration()->libelle()->accessibleName(), QStringLiteral("Livraison le, obligatoire"));
        QVERIFY(f->ligneElements()->isVisible());
        // The designation was filled in above but is hidden: in "elements" mode the line listing
        // the elements takes its place.
        QVERIFY(!f->designation()->isVisible());
    }

    void valeursDUnBonModifie()
    {
        // Almost every value differs from the job's own, so a field filled from the job instead of
        // the note would show up. The same JSON serves as the job's note and as the note being
        // edited.
        const QJsonObject json = bonJson(4, "BL-4", {{"contenu", "bloc"}, {"designation", "TG REAKTOR"}, {"quantite", 3},
                                                    {"client_nom", "Zitouna SARL"}, {"client_matricule_fiscal", "999"},
                                                    {"adresse_livraison", "Dépôt"}, {"date_du", "2026-03-10"},
                                                    {"date_au", "2026-03-12"}, {"livreur", "Sami"},
                                                    {"immatriculation", "12 TU 9"}, {"observations", "fragile"}});
        EssaiFormulaire essai(test::travail(7, {{"bons_livraison", QJsonArray{json}}}), BonLivraison::json(json));
        FormulaireBonLivraison *f = essai.formulaire;
        QCOMPARE(f->designation()->text(), QStringLiteral("TG REAKTOR"));
        QCOMPARE(f->quantite()->texte(), QStringLiteral("3"));
        QCOMPARE(f->clientNom()->text(), QStringLiteral("Zitouna SARL"));
        QCOMPARE(f->adresse()->toPlainText(), QStringLiteral("Dépôt"));
        QCOMPARE(f->observations()->toPlainText(), QStringLiteral("fragile"));
        QCOMPARE(f->contenu(), QStringLiteral("bloc"));
        QCOMPARE(f->dateDebut(), std::optional(QDate(2026, 3, 10)));
        QCOMPARE(f->dateFin(), std::optional(QDate(2026, 3, 12)));
        // An end date is present, so the label reads "du". In "bloc" mode the visibility of the
        // two lines is the reverse of that of a new note.
        QCOMPARE(f->debut()->decoration()->libelle()->accessibleName(), QStringLiteral("Livraison du, obligatoire"));
        QVERIFY(f->designation()->isVisible());
        QVERIFY(!f->ligneElements()->isVisible());
        QStringList libelles;
        // Gathers the text of the labels inside the form, so the two headings can be found without
        // depending on where they are placed.
        for (QLabel *libelle : f->formulaire()->findChildren<QLabel *>())
            libelles.append(libelle->text());
        QVERIFY(libelles.contains(QStringLiteral("bon de livraison BL-4")));
        QVERIFY(libelles.contains(QStringLiteral("T-2026-07 · Habillage vitrine")));
    }

    // Tous les points déjà livrés : rien de coché, chaque point dit sur quels bons il est.
    void pointsTousLivres()
    {
        const Travail travail = travailPoints({bonJson(1, "BL-1", {{"points_de_vente", QJsonArray{11, 12}}}),
                                               bonJson(2, "BL-2", {{"points_de_vente", QJsonArray{12, 13}}})});
        EssaiFormulaire essai(travail);
        // A new note ticks in advance the points that are on no note yet. BL-1 and BL-2 cover the
        // three between them, so nothing is ticked.
        QCOMPARE(essai.coches(), (QList<bool>{false, false, false}));
        // The count of elements comes first, then the notes. Point 12 is on both and names BL-2
        // before BL-1, in the same order as pointsDejaLivres().
        QCOMPARE(essai.sousLignes(), (QStringList{"2 éléments · déjà sur BL-1", "1 élément · déjà sur BL-2, BL-1",
                                                  "0 élément · déjà sur BL-2"}));
        QCOMPARE(essai.formulaire->boutonTout()->text(), QStringLiteral("Tout cocher"));

        // Saving with nothing ticked stops inside the form: the message is shown as an error and
        // no request reaches the server.
        essai.enregistrer();
        QCOMPARE(essai.fenetre.message(), QStringLiteral("Choisissez au moins un point de vente livré."));
        QVERIFY(essai.fenetre.messageErreur());
        QVERIFY(essai.banc.serveur.requetes().isEmpty());
    }

    // Un bon modifié ne se cite jamais lui-même sous « déjà sur ».
    void bonModifieNeSeCitePas()
    {
        // Editing BL-1 ticks its own points, 11 and 12. Point 13 stays unticked although it is on
        // no note: the advance ticking of free points is for new notes.
        const QJsonObject un = bonJson(1, "BL-1", {{"points_de_vente", QJsonArray{11, 12}}});
        const QJsonObject deux = bonJson(2, "BL-2", {{"points_de_vente", QJsonArray{12}}});
        EssaiFormulaire essai(travailPoints({un, deux}), BonLivraison::json(un));
        QCOMPARE(essai.coches(), (QList<bool>{true, true, false}));
        QCOMPARE(essai.sousLignes(), (QStringList{"2 éléments", "1 élément · déjà sur BL-2", "0 élément"}));
        // The amber marks a point already delivered by another note. Point 11 is just on the note
        // being edited and keeps the ordinary colour, while 12 is also on BL-2 and gets the amber.
        QCOMPARE(essai.formulaire->sousLignes().at(0)->styleSheet().contains(couleurs::ambre.name()), false);
        QCOMPARE(essai.formulaire->sousLignes().at(1)->styleSheet().contains(couleurs::ambre.name()), true);
    }

    void toutCocher()
    {
        EssaiFormulaire essai(travailPoints({bonJson(1, "BL-1", {{"points_de_vente", QJsonArray{11}}})}));
        // Point 11 is already on BL-1, so it starts unticked. With at least one box empty the
        // button offers to tick everything, and its label turns to "Tout décocher" when the three
        // are ticked.
        QCOMPARE(essai.coches(), (QList<bool>{false, true, true}));
        QPushButton *tout = essai.formulaire->boutonTout();
        QCOMPARE(tout->text(), QStringLiteral("Tout cocher"));
        QTest::mouseClick(tout, Qt::LeftButton);
        QCOMPARE(essai.coches(), (QList<bool>{true, true, true}));
        QCOMPARE(tout->text(), QStringLiteral("Tout décocher"));
        QTest::mouseClick(tout, Qt::LeftButton);
        QCOMPARE(essai.coches(), (QList<bool>{false, false, false}));
        QCOMPARE(tout->text(), QStringLiteral("Tout cocher"));
        // After everything has been cleared, one click on the third box must leave exactly point
        // 13, so the set follows the boxes and keeps nothing from earlier clicks.
        essai.formulaire->cases().at(2)->click();
        QCOMPARE(essai.formulaire->points(), (QSet<qint64>{13}));
    }

    void unSeulPointSansToutCocher()
    {
        EssaiFormulaire essai(test::travail(7, {{"par_point_de_vente", true},
                                                {"points_de_vente", QJsonArray{point(11, QStringLiteral("Lac 1"))}}}));
        // With a single point a button for ticking them together has no use, so there is none and
        // its accessor returns null. The point itself is on no note and is therefore ticked.
        QVERIFY(!essai.formulaire->boutonTout());
        QCOMPARE(essai.coches(), QList<bool>{true});
    }

    void ligneDesElements_data()
    {
        QTest::addColumn<int>("nombre");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("un") << 1 << "1 élément imprimé : E1.";
        QTest::newRow("cinq") << 5 << "5 éléments imprimés : E1, E2, E3, E4, E5.";
        // Five designations at most are written out. With seven elements the count still says 7,
        // and an ellipsis after E5 replaces E6 and E7 as well as the final full stop.
        QTest::newRow("sept") << 7 << "7 éléments imprimés : E1, E2, E3, E4, E5…";
        // Zero takes the singular, and the list after the colon is empty.
        QTest::newRow("aucun") << 0 << "0 élément imprimé : .";
    }
    void ligneDesElements()
    {
        QFETCH(int, nombre);
        QFETCH(QString, attendu);
        QJsonArray elements;
        // Counts from 1 so that the names are E1, E2 and so on up to the number asked for; with 0
        // the loop does not run and the job has no element.
        for (int i = 1; i <= nombre; ++i)
            elements.append(element(QStringLiteral("E%1").arg(i)));
        EssaiFormulaire essai(test::travail(7, {{"elements", elements}}));
        QCOMPARE(essai.formulaire->ligneElements()->text(), attendu);
    }

    void verifications_data()
    {
        QTest::addColumn<QString>("designation");
        QTest::addColumn<QString>("quantite");
        QTest::addColumn<QString>("client");
        QTest::addColumn<bool>("sansDebut");
        QTest::addColumn<int>("finDecalee"); // jours après le début ; 0 : pas de fin
        QTest::addColumn<QString>("message");
        // Each row breaks a single field and keeps the others valid, so the message can come from
        // one check alone. Blanks count as empty, for the designation as for the client.
        QTest::newRow("désignation vide") << "  " << "2" << "Client" << false << 0 << "Indiquez ce qui est livré (désignation).";
        QTest::newRow("quantité vide") << "TG" << "" << "Client" << false << 0 << "La quantité livrée doit être d’au moins 1.";
        QTest::newRow("quantité nulle") << "TG" << "0" << "Client" << false << 0 << "La quantité livrée doit être d’au moins 1.";
        // A decimal quantity is not rounded: "2,5" is refused with the same message as an empty,
        // zero or unreadable one.
        QTest::newRow("quantité décimale") << "TG" << "2,5" << "Client" << false << 0 << "La quantité livrée doit être d’au moins 1.";
        QTest::newRow("quantité illisible") << "TG" << "deux" << "Client" << false << 0 << "La quantité livrée doit être d’au moins 1.";
        QTest::newRow("client vide") << "TG" << "2" << " " << false << 0 << "Indiquez l’intitulé du client.";
        QTest::newRow("sans date") << "TG" << "2" << "Client" << true << 0 << "Indiquez la date de livraison.";
        // The start is 12 March 2026, so -1 puts the end on the 11th, one day too early.
        QTest::newRow("fin avant le début") << "TG" << "2" << "Client" << false << -1
                                            << "La fin de la livraison ne peut pas précéder son début.";
    }
    void verifications()
    {
        QFETCH(QString, designation);
        QFETCH(QString, quantite);
        QFETCH(QString, client);
        QFETCH(bool, sansDebut);
        QFETCH(int, finDecalee);
        QFETCH(QString, message);
        EssaiFormulaire essai(test::travail(7));
        FormulaireBonLivraison *f = essai.formulaire;
        // The "bloc" mode is needed for the quantity rows: in "elements" mode an unreadable
        // quantity is accepted, as corpsEnvoye() shows.
        f->choisirContenu(QStringLiteral("bloc"));
        f->designation()->setText(designation);
        f->quantite()->definirTexte(quantite);
        f->clientNom()->setText(client);
        const QDate jour(2026, 3, 12);
        // A missing start is passed as nullopt, and so is a missing end when the offset is 0. This
        // table therefore cannot express an end on the same day; corpsEnvoye() covers that case.
        f->definirDates(sansDebut ? std::nullopt : std::optional(jour),
                        finDecalee ? std::optional(jour.addDays(finDecalee)) : std::nullopt);
        essai.enregistrer();
        QCOMPARE(essai.fenetre.message(), message);
        QVERIFY(essai.fenetre.messageErreur());
        // A refused form sends nothing and does not stay busy, so the user can correct the field
        // and save again.
        QVERIFY(essai.banc.serveur.requetes().isEmpty());
        QVERIFY(!f->occupe());
    }

    void corpsEnvoye_data()
    {
        QTest::addColumn<QString>("contenu");
        QTest::addColumn<QString>("quantite");
        QTest::addColumn<int>("finDecalee"); // -1 : pas de fin
        QTest::addColumn<QJsonObject>("attendu");
        // The quantity is typed as " 3 " and leaves as the number 3. Two days after 12 March gives
        // an end on the 14th.
        QTest::newRow("en bloc, fin distincte")
            << "bloc" << " 3 " << 2
            << corpsAttendu({{"contenu", "bloc"}, {"designation", "TG REAKTOR"}, {"quantite", 3},
                             {"date_du", "2026-03-12"}, {"date_au", "2026-03-14"}});
        // An end equal to the start is sent as null: a delivery on a single day has no end for the
        // server, even though the form showed one.
        QTest::newRow("fin le jour du début")
            << "bloc" << "3" << 0
            << corpsAttendu({{"contenu", "bloc"}, {"designation", "TG REAKTOR"}, {"quantite", 3},
                             {"date_du", "2026-03-12"}, {"date_au", QJsonValue::Null}});
        // En « détail », la quantité n'est pas vérifiée : sa valeur, ou 1.
        QTest::newRow("détail, quantité illisible")
            << "elements" << "beaucoup" << -1
            << corpsAttendu({{"designation", "TG REAKTOR"}, {"date_du", "2026-03-12"}});
        // The quantity field is hidden in this mode, but a value that can be read is still sent: 4
        // here, where "beaucoup" in the row above falls back to the 1 of corpsAttendu().
        QTest::newRow("détail, quantité lisible")
            << "elements" << "4" << -1
            << corpsAttendu({{"designation", "TG REAKTOR"}, {"quantite", 4}, {"date_du", "2026-03-12"}});
    }
    void corpsEnvoye()
    {
        QFETCH(QString, contenu);
        QFETCH(QString, quantite);
        QFETCH(int, finDecalee);
        QFETCH(QJsonObject, attendu);
        EssaiFormulaire essai(test::travail(7));
        essai.banc.serveur.route("POST", cheminCreation, ReponseScriptee::json(texteJson(bonJson(9, "BL-9")), 201));
        FormulaireBonLivraison *f = essai.formulaire;
        f->choisirContenu(contenu);
        // The blanks around the designation are there on purpose; the expected body has none.
        f->designation()->setText(QStringLiteral("  TG REAKTOR "));
        f->quantite()->definirTexte(quantite);
        const QDate jour(2026, 3, 12);
        f->definirDates(jour, finDecalee >= 0 ? std::optional(jour.addDays(finDecalee)) : std::nullopt);
        // The label depends on whether an end is set, not on whether it differs from the start:
        // with an offset of 0 it reads "du", although the body will carry no end.
        QCOMPARE(f->debut()->decoration()->libelle()->accessibleName(),
                 finDecalee >= 0 ? QStringLiteral("Livraison du, obligatoire") : QStringLiteral("Livraison le, obligatoire"));
        QCOMPARE(f->quantite()->isVisible(), contenu == u"bloc");

        essai.enregistrer();
        // Checked right after the click, before any reply can be handled. The form is busy and
        // both its buttons are disabled, so a second click can neither send the note twice nor
        // cancel it halfway.
        QVERIFY(f->occupe());
        QVERIFY(!f->formulaire()->boutonPrincipal()->isEnabled());
        QVERIFY(!f->formulaire()->boutonAnnuler()->isEnabled());
        QVERIFY(attendreQue([&] { return essai.banc.serveur.requetes().size() == 1; }));
        QCOMPARE(essai.banc.serveur.derniere().methode, QByteArray("POST"));
        QCOMPARE(essai.banc.serveur.derniere().chemin, cheminCreation);
        // The whole body is compared, so a field too many fails just as a missing one does.
        QCOMPARE(objetJson(essai.banc.serveur.derniere().corps), attendu);
    }

    // Tout est nettoyé des blancs ; les points partent dans l'ordre du travail.
    void corpsDesPointsDeVente()
    {
        // The note holds point 13 only and says nothing of the tax number, the address or the
        // driver. What the test does not type in must therefore leave empty, not be taken from the
        // job.
        const QJsonObject bloc = bonJson(4, "BL-4", {{"contenu", "bloc"}, {"designation", "TG"}, {"quantite", 2},
                                                    {"points_de_vente", QJsonArray{13}}, {"date_du", "2026-03-10"}});
        EssaiFormulaire essai(travailPoints({bloc}), BonLivraison::json(bloc));
        // An existing note is updated with PATCH at its own address, built from its id 4, and not
        // through the job's creation path.
        essai.banc.serveur.route("PATCH", QStringLiteral("/api/v1/bons-livraison/4/"),
                                 ReponseScriptee::json(texteJson(bloc)));
        FormulaireBonLivraison *f = essai.formulaire;
        // Ticks point 11 after 13 was already ticked. The body must still give 11 then 13, the
        // order of the job and not that of the clicks.
        f->cases().at(0)->click();
        f->clientNom()->setText(QStringLiteral("  Zitouna  "));
        f->adresse()->setPlainText(QStringLiteral("\n Dépôt \n"));
        f->livreur()->setText(QStringLiteral(" Sami "));
        f->plaque()->setText(QStringLiteral(" 12 TU 9 "));
        f->observations()->setPlainText(QStringLiteral(" fragile "));
        essai.enregistrer();
        QVERIFY(attendreQue([&] { return essai.banc.serveur.requetes().size() == 1; }));
        QCOMPARE(essai.banc.serveur.derniere().methode, QByteArray("PATCH"));
        // Un bon « en bloc » d'un travail par point de vente part en « détail des éléments ».
        QCOMPARE(objetJson(essai.banc.serveur.derniere().corps),
                 corpsAttendu({{"designation", "TG"}, {"quantite", 2}, {"points_de_vente", QJsonArray{11, 13}},
                               {"client_nom", "Zitouna"}, {"client_matricule_fiscal", ""},
                               {"adresse_livraison", "Dépôt"}, {"date_du", "2026-03-10"}, {"livreur", "Sami"},
                               {"immatriculation", "12 TU 9"}, {"observations", "fragile"}}));
    }

    // --- édition complète ---------------------------------------------------

    // Le bon enregistré ferme le formulaire, son PDF s'ouvre et la fiche se recharge.
    void nouveauBonDepuisLaSection()
    {
        Banc banc;
        Fenetre fenetre;
        banc.connecte(utilisateur(1, {{"droits", QJsonArray{"editer_bl"}}}));
        banc.serveur.route("POST", cheminCreation, ReponseScriptee::json(texteJson(bonJson(9, "BL-9")), 201));
        ReponseScriptee pdf;
        pdf.corps = "%PDF-bl9";
        banc.serveur.route("GET", QStringLiteral("/media/bl/9.pdf"), pdf);
        int rechargements = 0;
        // Stands in for the reload of the job and counts its calls. The co_return makes the lambda
        // a coroutine, as the Task return type requires, even though it waits for nothing.
        auto *section = new SectionBonsLivraison(banc.services(), test::travail(7), [&]() -> QCoro::Task<> {
            ++rechargements;
            co_return;
        });
        fenetre.poser(section);

        QTest::mouseClick(section->boutonNouveau(), Qt::LeftButton);
        // The sheet opens a little after the click, so the form can be looked for only once the
        // sheet is there.
        QVERIFY(attendreQue([&] { return fenetre.feuille() != nullptr; }));
        auto *formulaire = fenetre.feuille()->findChild<FormulaireBonLivraison *>();
        QVERIFY(formulaire);
        QCOMPARE(formulaire->formulaire()->boutonPrincipal()->text(), QStringLiteral("Enregistrer et imprimer"));
        // Saved without typing anything: the starting values of a new note are enough to pass the
        // checks.
        QTest::mouseClick(formulaire->formulaire()->boutonPrincipal(), Qt::LeftButton);

        // The reload is used as the signal that the edit is over. The checks that follow do not
        // wait, so by then the sheet must be closed, the PDF opened and the final message shown.
        QVERIFY(attendreQue([&] { return rechargements == 1; }));
        QVERIFY(!fenetre.feuille());
        QCOMPARE(QFileInfo(banc.lanceur.fichiersOuverts.value(0)).fileName(), QStringLiteral("BL-9.pdf"));
        QCOMPARE(fenetre.message(),
                 QStringLiteral("Bon de livraison ouvert dans le lecteur PDF : imprimez-le (Ctrl+P, ou ⌘P sur Mac)."));
    }

    // Un PDF illisible après l'enregistrement : l'erreur se montre, le bon reste enregistré.
    void pdfIllisibleApresEnregistrement()
    {
        Banc banc;
        // With true, the window shows the form in a dialog, hence dialogue() below where the other
        // tests use feuille().
        Fenetre fenetre(true);
        banc.serveur.route("POST", cheminCreation, ReponseScriptee::json(texteJson(bonJson(9, "BL-9")), 201));
        banc.serveur.route("GET", QStringLiteral("/media/bl/9.pdf"), ReponseScriptee::json(R"({"detail":"PDF absent."})", 404));
        auto *contexte = new QWidget;
        fenetre.poser(contexte);
        // Stays empty while the edit is running, which tells "not finished" apart from "finished
        // with false".
        std::optional<bool> resultat;
        // The lambda is kept in a named variable because a coroutine reaches its captures through
        // the lambda object. A temporary called on the spot would be gone before the coroutine
        // resumes.
        const auto editer = [&]() -> QCoro::Task<> {
            resultat = co_await editerBonLivraison(contexte, banc.services(), test::travail(7));
        };
        // The coroutine runs up to its first wait and hands control back. The test then plays the
        // user's part while the edit is suspended.
        editer();
        QVERIFY(attendreQue([&] { return fenetre.dialogue() != nullptr; }));
        auto *formulaire = fenetre.dialogue()->findChild<FormulaireBonLivraison *>();
        QTest::mouseClick(formulaire->formulaire()->boutonPrincipal(), Qt::LeftButton);
        QVERIFY(attendreQue([&] { return resultat.has_value(); }));
        // True means that the note was saved. The failed download changes the message, which
        // repeats the server's "detail", but not the result.
        QVERIFY(*resultat);
        QCOMPARE(fenetre.message(), QStringLiteral("PDF absent."));
        QVERIFY(fenetre.messageErreur());
    }

    // Un enregistrement refusé laisse le formulaire ouvert, avec ce qui a été tapé.
    void enregistrementRefuse()
    {
        Banc banc;
        Fenetre fenetre;
        banc.serveur.route("POST", cheminCreation,
                           ReponseScriptee::json(R"({"detail":"Données invalides.","erreurs":["Date invalide.","Client inconnu."]})", 400));
        auto *contexte = new QWidget;
        fenetre.poser(contexte);
        std::optional<bool> resultat;
        const auto editer = [&]() -> QCoro::Task<> {
            resultat = co_await editerBonLivraison(contexte, banc.services(), test::travail(7));
        };
        editer();
        QVERIFY(attendreQue([&] { return fenetre.feuille() != nullptr; }));
        auto *formulaire = fenetre.feuille()->findChild<FormulaireBonLivraison *>();
        // Typed before the attempt, to check afterwards that the refusal has not reset the form.
        formulaire->livreur()->setText(QStringLiteral("Sami"));
        QTest::mouseClick(formulaire->formulaire()->boutonPrincipal(), Qt::LeftButton);
        QVERIFY(attendreQue([&] { return fenetre.messageErreur(); }));
        QCOMPARE(fenetre.message(), QStringLiteral("Date invalide.\nClient inconnu."));
        QVERIFY(fenetre.feuille());
        // The busy state must end with the refusal and the main button come back, or the user
        // could not try again.
        QVERIFY(!formulaire->occupe());
        QVERIFY(formulaire->formulaire()->boutonPrincipal()->isEnabled());
        QCOMPARE(formulaire->livreur()->text(), QStringLiteral("Sami"));
        // The edit is still waiting at this point: a refusal is not an outcome, and the caller
        // hears nothing until the form closes.
        QVERIFY(!resultat);

        QTest::mouseClick(formulaire->formulaire()->boutonAnnuler(), Qt::LeftButton);
        QVERIFY(attendreQue([&] { return resultat.has_value(); }));
        // Cancelling ends the edit with false, and with no saved note there is no PDF to open.
        QVERIFY(!*resultat);
        QVERIFY(banc.lanceur.fichiersOuverts.isEmpty());
    }
};

// Supplies main(), with the QApplication that the widgets need, and runs the slots of the class.
QTEST_MAIN(TestBonsLivraison)
#include "tst_bons_livraison.moc"
