// Les sections de la fiche d'un travail, sur des travaux d'essai à plusieurs étapes : ce que
// chacune montre, et les deux qui appellent le serveur (le bouton du BAT, les plaques).

#include "widgets/sections_travail.h"

#include "outils/cartes.h"
#include "outils/format.h"
#include "support/environnement.h"
#include "theme.h"
#include "widgets/communs.h"
#include "widgets/message_vocal.h"

#include "support/aide_fiche.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using test::fiche;
using test::ficheJson;
using test::textesDe;
using modeles::Travail;

namespace {

// Une fenêtre montrée qui porte une vue, pour les barres de message.
struct Hote {
    // Held by value: destroying the window also destroys the views put in its layout, so tests
    // create them with new and never delete them. The tests declare Hote after the environment and
    // the counters, which makes the views go first, before the services and variables they refer
    // to.
    QWidget fenetre;

    Hote()
    {
        // Built with the window as argument, the layout installs itself there, and poser() finds
        // it again through layout().
        new QVBoxLayout(&fenetre);
        fenetre.resize(700, 900);
        fenetre.show();
    }

    // Returns the pointer with its own type, so that a test can create, place and keep a section
    // in one expression and then call its particular methods. Adding the view to the layout also
    // makes it a child of the window.
    template<typename V>
    V *poser(V *vue)
    {
        fenetre.layout()->addWidget(vue);
        return vue;
    }
};

QJsonArray droits(const QStringList &codes)
{
    QJsonArray tableau;
    for (const QString &code : codes)
        tableau.append(code);
    return tableau;
}

// Un environnement où l'utilisateur connecté a ces droits.
std::unique_ptr<test::Environnement> connecte(const QStringList &codes)
{
    auto env = std::make_unique<test::Environnement>();
    // The rights are in place before the caller builds a section, so a section that reads them in
    // its constructor sees the right set. An empty list gives a user with an empty array of
    // rights.
    env->connecte(test::utilisateur(7, {{QStringLiteral("droits"), droits(codes)}}));
    return env;
}

// Gives an empty text when there is no bar yet, so it can be polled by attendreQue from before the
// first message until the expected one appears.
QString texteBarre(const QWidget *vue)
{
    const BarreMessage *barre = BarreMessage::de(vue);
    return barre ? barre->texte() : QString();
}

// A list of one, so that it can be streamed after other texts into an expected list. The text
// comes from Format itself: these tests check that the section shows the dimensions through that
// formatter, not how the formatter writes them.
QStringList dimensions(double l, double h)
{
    return {Format::dimensions(l, h)};
}

} // namespace

// Most of these tests compare the full list of texts of a section with an expected list, order
// included. Adding, moving or rewording a label therefore breaks them, which is intended to catch
// lines that appear in a state where they should not. Tests that need a message bar place the
// section in a Hote first.
class TestSectionsTravail : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once before the first test, so all views are built under the theme,
    // including those whose colours are checked. The cast gives back the QApplication created by
    // QTEST_MAIN, since instance() returns the base type.
    void initTestCase() { appliquerTheme(*qobject_cast<QApplication *>(QCoreApplication::instance())); }

    // --- en-tête ----------------------------------------------------------

    void enTete_data()
    {
        // The "livraison" column says whether the client line must carry the delivery date. Read
        // together, the rows bracket the limits by step: the stock label is there at steps 1 and 9
        // and gone at 10, while urgency and delivery are still there at 10 and gone at 12.
        QTest::addColumn<Travail>("travail");
        QTest::addColumn<bool>("livraison");
        QTest::addColumn<QStringList>("etiquettes");
        QTest::addColumn<QString>("ligneEtape");

        QTest::newRow("demande urgente, en retard, stock juste")
            << fiche(QStringLiteral("demande")) << true
            << QStringList{QStringLiteral("demande"), QStringLiteral("urgent"), QStringLiteral("en retard"),
                           QStringLiteral("stock juste")}
            << QStringLiteral("Étape 1 sur 13 · demande");
        // With no step number the step line falls back to the status with a capital, "Demande",
        // instead of "Étape 1 sur 13 · demande". Lateness does not depend on the step: it stays
        // here and at step 12.
        QTest::newRow("sans étape : ni livraison, ni urgence, ni stock")
            << fiche(QStringLiteral("demande"), {{QStringLiteral("numero_etape"), QJsonValue::Null}}) << false
            << QStringList{QStringLiteral("demande"), QStringLiteral("en retard")} << QStringLiteral("Demande");
        QTest::newRow("étape 12 : ni livraison ni urgence")
            << fiche(QStringLiteral("demande"), {{QStringLiteral("numero_etape"), 12}}) << false
            << QStringList{QStringLiteral("demande"), QStringLiteral("en retard")}
            << QStringLiteral("Étape 12 sur 13 · facturation");
        QTest::newRow("étape 10 : urgente, sans stock juste")
            << fiche(QStringLiteral("demande"), {{QStringLiteral("numero_etape"), 10}}) << true
            << QStringList{QStringLiteral("demande"), QStringLiteral("urgent"), QStringLiteral("en retard")}
            << QStringLiteral("Étape 10 sur 13 · finition");
        // The pause label comes after urgency and before stock. enTete_tons relies on this same
        // order for the same job.
        QTest::newRow("en pause à l'étape 9")
            << fiche(QStringLiteral("pret_impression")) << true
            << QStringList{QStringLiteral("prêt à imprimer"), QStringLiteral("urgent"), QStringLiteral("en pause"),
                           QStringLiteral("stock juste")}
            << QStringLiteral("Étape 9 sur 13 · impression");
        QTest::newRow("priorité 1 : pas urgente")
            << fiche(QStringLiteral("bat_production")) << false << QStringList{QStringLiteral("bat en production")}
            << QStringLiteral("Étape 5 sur 13 · préparation du BAT");
    }

    void enTete()
    {
        QFETCH(Travail, travail);
        QFETCH(bool, livraison);
        QFETCH(QStringList, etiquettes);
        QFETCH(QString, ligneEtape);

        EnTeteTravail entete(travail);
        QCOMPARE(entete.titre()->text(), travail.titre);
        // The date is dereferenced when "livraison" is true, and at no other time, so a row with
        // true needs a job that has a delivery date. The separator belongs to the optional part:
        // without a date the line is the bare client name.
        const QString client = livraison ? travail.client.nom + QStringLiteral(" · livraison ")
                                               + Format::jour(*travail.date_livraison)
                                         : travail.client.nom;
        QCOMPARE(entete.ligneClient()->text(), client);
        QStringList lues;
        for (const Etiquette *etiquette : entete.etiquettes())
            lues.append(etiquette->texte());
        QCOMPARE(lues, etiquettes);
        // The first label is the status, which all rows have, so first() is never called on an
        // empty list. It alone is expected to be solid whatever the other labels say.
        QCOMPARE(entete.etiquettes().first()->ton(), TonEtiquette::plein);
        QCOMPARE(entete.ligneEtape()->text(), ligneEtape);
    }

    // The tones follow the labels of this job one by one: status solid, "urgent" danger, "en
    // pause" and "stock juste" both alert.
    void enTete_tons()
    {
        EnTeteTravail entete(fiche(QStringLiteral("pret_impression")));
        QList<TonEtiquette> tons;
        for (const Etiquette *etiquette : entete.etiquettes())
            tons.append(etiquette->ton());
        // The extra parentheses are required: the preprocessor does not treat braces as grouping,
        // and the commas inside would otherwise be taken as separate macro arguments.
        QCOMPARE(tons, (QList<TonEtiquette>{TonEtiquette::plein, TonEtiquette::danger, TonEtiquette::alerte,
                                            TonEtiquette::alerte}));
    }

    void enTete_etapeEnCours_data()
    {
        QTest::addColumn<QString>("statut");
        QTest::addColumn<QColor>("couleur");
        QTest::newRow("impression en cours") << QStringLiteral("impression") << couleurs::accent;
        QTest::newRow("pose en cours") << QStringLiteral("pose_en_cours") << couleurs::accent;
        QTest::newRow("prête à imprimer") << QStringLiteral("pret_impression") << couleurs::texteFonce;
    }

    void enTete_etapeEnCours()
    {
        QFETCH(QString, statut);
        QFETCH(QColor, couleur);
        // The status is replaced while the step number stays at 9. The colour must therefore come
        // from the status: even "pose_en_cours", placed on the printing step, counts as work in
        // progress.
        EnTeteTravail entete(fiche(QStringLiteral("pret_impression"), {{QStringLiteral("statut"), statut}}));
        // Segments are counted from 0, so index 8 is step 9, the current one, and index 9 is step
        // 10, not reached yet, which keeps the neutral colour.
        QCOMPARE(entete.barre()->couleursSegments().at(8), couleur);
        QCOMPARE(entete.barre()->couleursSegments().at(9), couleurs::regle);
    }

    // --- éléments ---------------------------------------------------------

    void elements_parPointDeVente()
    {
        test::Environnement env;
        SectionElements section(env.services(), fiche(QStringLiteral("brief_points")));
        // The list follows the screen from top to bottom: the title with total area and number of
        // points, then each point with its name, brief label, location or correction request, and
        // its elements. Elements tied to no point come last under their own heading.
        QStringList attendu{
            QStringLiteral("éléments · 3,5 m² · 3 points de vente"),
            QStringLiteral("Pharmacie du Lac"), QStringLiteral("✓ approuvé"),
            QStringLiteral("PC Lac 2 · Tunis · Rue du Lac Léman, Tunis · M. Hamdi"),
            QStringLiteral("Présentoir comptoir"), QStringLiteral("× 2")};
        attendu << Format::dimensions(40, 60) + QStringLiteral(" · non imprimée");
        // An element without usable dimensions still has its line, with a text asking for them
        // instead of a size.
        attendu << QStringLiteral("Affiche vitrine") << QStringLiteral("× 4") << QStringLiteral("dimensions à préciser");
        attendu << QStringLiteral("Pharmacie Menzah") << QStringLiteral("à corriger")
                << QStringLiteral("Corrections demandées : « Le logo est trop petit »");
        attendu << QStringLiteral("Stop-trottoir") << QStringLiteral("× 1")
                << Format::dimensions(60, 100) + QStringLiteral(" · ajouté à l’impression")
                << QStringLiteral("Recto verso");
        // A point with no element keeps its place and says so, rather than vanishing from the
        // list.
        attendu << QStringLiteral("Pharmacie Marsa") << QStringLiteral("à approuver") << QStringLiteral("Aucun élément.");
        attendu << QStringLiteral("Sans point de vente") << QStringLiteral("Kakemono réserve") << QStringLiteral("× 1")
                << dimensions(80, 200);
        QCOMPARE(textesDe(&section), attendu);
    }

    void elements_etiquettesDuBrief_data()
    {
        // The points keep the same decisions in all three rows; the job's status alone changes. It
        // decides which labels are shown, and the correction request follows: it stays during both
        // brief statuses and goes once printing has started.
        QTest::addColumn<QString>("statut");
        QTest::addColumn<QStringList>("etiquettes");
        QTest::addColumn<bool>("motif");
        QTest::newRow("brief à approuver")
            << QStringLiteral("brief_a_approuver")
            << QStringList{QStringLiteral("✓ approuvé"), QStringLiteral("à corriger"), QStringLiteral("à approuver")}
            << true;
        QTest::newRow("brief : un point en attente n'a pas d'étiquette")
            << QStringLiteral("brief") << QStringList{QStringLiteral("✓ approuvé"), QStringLiteral("à corriger")}
            << true;
        QTest::newRow("impression : plus rien du brief") << QStringLiteral("impression") << QStringList{} << false;
    }

    void elements_etiquettesDuBrief()
    {
        QFETCH(QString, statut);
        QFETCH(QStringList, etiquettes);
        QFETCH(bool, motif);
        test::Environnement env;
        SectionElements section(env.services(), fiche(QStringLiteral("brief_points"), {{QStringLiteral("statut"), statut}}));
        QStringList lues;
        for (const Etiquette *etiquette : section.findChildren<Etiquette *>())
            lues.append(etiquette->texte());
        // The order counts as well: the labels must come in the order of the points, as in the
        // full list checked by elements_parPointDeVente.
        QCOMPARE(lues, etiquettes);
        QCOMPARE(textesDe(&section).contains(QStringLiteral("Corrections demandées : « Le logo est trop petit »")), motif);
    }

    void elements_sansPointDeVente()
    {
        // Les points de vente ne comptent que pour un travail organisé ainsi.
        test::Environnement env;
        SectionElements section(env.services(),
                                fiche(QStringLiteral("brief_points"), {{QStringLiteral("par_point_de_vente"), false}}));
        const QStringList lus = textesDe(&section);
        // The same job with its flag turned off: the points are still in the data, but the title
        // loses its "3 points de vente" part while the area stays at 3,5 m².
        QCOMPARE(lus.first(), QStringLiteral("éléments · 3,5 m²"));
        QVERIFY(!lus.contains(QStringLiteral("Sans point de vente")));
        QVERIFY(!lus.contains(QStringLiteral("Pharmacie du Lac")));
        // No element may be lost with the grouping. The four are the Présentoir, the Affiche, the
        // Stop-trottoir and the Kakemono, the last of which had no point.
        QCOMPARE(section.findChildren<QWidget *>(QStringLiteral("element")).size(), 4);
    }

    void elements_aucun()
    {
        test::Environnement env;
        SectionElements section(env.services(), fiche(QStringLiteral("demande")));
        // An empty list still gives a title with a total of 0 m² and a sentence, so the section is
        // never blank.
        QCOMPARE(textesDe(&section),
                 (QStringList{QStringLiteral("éléments · 0 m²"), QStringLiteral("Aucun élément pour le moment.")}));
    }

    void elements_itineraire()
    {
        test::Environnement env;
        SectionElements section(env.services(), fiche(QStringLiteral("brief_points")));
        const QList<QToolButton *> boutons = section.findChildren<QToolButton *>(QStringLiteral("itineraire"));
        // Le point sans magasin ni adresse ne se situe pas.
        QCOMPARE(boutons.size(), 2);
        QCOMPARE(boutons.first()->toolTip(), QStringLiteral("Itinéraire vers Pharmacie du Lac"));
        boutons.first()->click();
        // The test launcher records links instead of opening them, which lets the test compare the
        // address.
        QCOMPARE(env.lanceur.liens.size(), 1);
        // The route is asked for with the address alone. The shop name and the contact shown on
        // the same line, "PC Lac 2" and "M. Hamdi", must not get into the search.
        QCOMPARE(env.lanceur.liens.first(), itineraireVers(QStringLiteral("Rue du Lac Léman, Tunis")));
    }

    // Un lien de carte enregistré qu'on ne confie pas au système se dit, sans rien ouvrir.
    void elements_itineraireRefuse()
    {
        test::Environnement env;
        // The point has a shop, so it gets its button; its stored link uses the file scheme. The
        // refusal is thus decided at the click and not when the section is drawn.
        const QJsonArray points{QJsonObject{
            {QStringLiteral("id"), 1},
            {QStringLiteral("nom"), QStringLiteral("Pharmacie du Lac")},
            {QStringLiteral("magasin_detail"),
             QJsonObject{{QStringLiteral("id"), 9}, {QStringLiteral("titre"), QStringLiteral("PC Lac 2")},
                         {QStringLiteral("lien_maps"), QStringLiteral("file:///etc/passwd")}}}}};
        Hote hote;
        auto *section = hote.poser(
            new SectionElements(env.services(), fiche(QStringLiteral("brief_points"),
                                                      {{QStringLiteral("points_de_vente"), points}})));
        const QList<QToolButton *> boutons = section->findChildren<QToolButton *>(QStringLiteral("itineraire"));
        QCOMPARE(boutons.size(), 1);
        boutons.first()->click();
        // The message is waited for first. Checking the empty list before it appears would prove
        // nothing, as the click might not have been dealt with yet.
        QVERIFY(test::attendreQue([&] { return texteBarre(section) == QStringLiteral("Lien invalide."); }));
        QVERIFY(env.lanceur.liens.isEmpty());
    }

    void elements_pastilles()
    {
        // Quatre passes : machines, matières, plaques, finitions ; chaque texte une fois.
        test::Environnement env;
        SectionElements section(env.services(), fiche(QStringLiteral("pret_impression")));
        // The result is grouped by pass and not by element: two machines, two materials, one
        // plate, then the finishes. A finish code without a known label is shown as it is, so
        // "code_inconnu" remains visible instead of being dropped.
        QCOMPARE(section.pastilles(),
                 (QStringList{QStringLiteral("Mimaki"), QStringLiteral("HP Latex"), QStringLiteral("Vinyle monomère"),
                              QStringLiteral("Vinyle microperforé"), QStringLiteral("Dibond 3 mm"),
                              QStringLiteral("lamination"), QStringLiteral("découpe à la forme"),
                              QStringLiteral("œillets"), QStringLiteral("code_inconnu")}));
        // The total is the sum of the machines: 2 h and 1 h 10 make 3 h 10.
        QVERIFY(textesDe(&section).contains(QStringLiteral("3 h 10 (Mimaki 2 h · HP Latex 1 h 10)")));
    }

    void elements_pastillesCommunesAuxPasses()
    {
        // Une matière du même nom qu'une machine ne fait pas une seconde puce.
        QJsonObject travail = ficheJson(QStringLiteral("pret_impression"));
        QJsonArray elements = travail.value(QStringLiteral("elements")).toArray();
        // toArray() and toObject() return copies. The changed element has to be put back into the
        // array, and the array back into the job, or the section would be built from the old data.
        QJsonObject premier = elements.at(0).toObject();
        premier.insert(QStringLiteral("matiere_detail"),
                       QJsonObject{{QStringLiteral("id"), 70}, {QStringLiteral("designation"), QStringLiteral("HP Latex")}});
        elements.replace(0, premier);
        travail.insert(QStringLiteral("elements"), elements);
        test::Environnement env;
        SectionElements section(env.services(), Travail::json(travail));
        // "HP Latex" was already added by the machine pass, so it keeps its place at index 1 and
        // the material pass skips it. "Vinyle monomère" is still listed although the first
        // element's material has just been replaced.
        QCOMPARE(section.pastilles().mid(0, 4), (QStringList{QStringLiteral("Mimaki"), QStringLiteral("HP Latex"),
                                                             QStringLiteral("Vinyle monomère"),
                                                             QStringLiteral("Vinyle microperforé")}));
        QCOMPARE(section.pastilles().count(QStringLiteral("HP Latex")), 1);
    }

    void elements_imprime()
    {
        test::Environnement env;
        SectionElements section(env.services(), fiche(QStringLiteral("finition")));
        QStringList lues;
        for (const Etiquette *etiquette : section.findChildren<Etiquette *>())
            lues.append(etiquette->texte());
        // The whole list is compared, so an extra label on any other element of the section would
        // make the test fail.
        QCOMPARE(lues, (QStringList{QStringLiteral("✓ imprimé"), QStringLiteral("✓ reçue")}));
    }

    void elements_sousTraitance_data()
    {
        // Each row gives just the subcontracting keys; the test adds the id and the designation.
        // The line always ends with either the subcontractor's name or the reminder that one is
        // still to be chosen.
        QTest::addColumn<QJsonObject>("element");
        QTest::addColumn<QString>("ligne");
        QTest::newRow("entier, sans sous-traitant")
            << QJsonObject{{QStringLiteral("sous_traitee"), true}}
            << QStringLiteral("Sous-traitée (sous-traitant à choisir)");
        QTest::newRow("entier, avec une finition")
            << QJsonObject{{QStringLiteral("sous_traitee"), true},
                           {QStringLiteral("finitions_sous_traitees"), QJsonArray{QStringLiteral("lamination")}},
                           {QStringLiteral("sous_traitant_nom"), QStringLiteral("Atelier Ben Arous")}}
            << QStringLiteral("Sous-traitée, avec lamination chez Atelier Ben Arous");
        // Codes are turned into labels, joined with " + ", and the first letter becomes a capital:
        // "oeillets" and "decoupe" give "Œillets + découpe à la forme". Two finishes take the
        // plural "sous-traitées"; the next row, with one, takes the singular.
        QTest::newRow("deux finitions")
            << QJsonObject{{QStringLiteral("finitions_sous_traitees"),
                            QJsonArray{QStringLiteral("oeillets"), QStringLiteral("decoupe")}},
                           {QStringLiteral("sous_traitant_nom"), QStringLiteral("Atelier Ben Arous")}}
            << QStringLiteral("Œillets + découpe à la forme sous-traitées chez Atelier Ben Arous");
        QTest::newRow("une finition, sans sous-traitant")
            << QJsonObject{{QStringLiteral("finitions_sous_traitees"), QJsonArray{QStringLiteral("ourlet")}}}
            << QStringLiteral("Ourlet / soudure sous-traitée (sous-traitant à choisir)");
    }

    void elements_sousTraitance()
    {
        QFETCH(QJsonObject, element);
        // QFETCH makes a local copy, so these insertions do not alter the row in the table.
        element.insert(QStringLiteral("id"), 1);
        element.insert(QStringLiteral("designation"), QStringLiteral("Panneau"));
        test::Environnement env;
        SectionElements section(env.services(),
                                fiche(QStringLiteral("finition"), {{QStringLiteral("elements"), QJsonArray{element}}}));
        QFETCH(QString, ligne);
        // The line must be equal to one entire label, not just part of it. On failure the message
        // lists all the texts of the section, separated by bars.
        QVERIFY2(textesDe(&section).contains(ligne), qPrintable(textesDe(&section).join(u'|')));
    }

    void elements_boutonSousTraitance()
    {
        test::Environnement env;
        const Travail travail = fiche(QStringLiteral("finition"));
        // Without a callback there would be nothing to do on a click, so neither the buttons nor
        // the help are created. The second section passes an empty third argument to reach the
        // fourth one.
        SectionElements sans(env.services(), travail);
        QVERIFY(sans.findChildren<QToolButton *>(QStringLiteral("sousTraiter")).isEmpty());
        QVERIFY(!sans.findChild<QWidget *>(QStringLiteral("aideSousTraitance")));

        QList<qint64> confies;
        SectionElements avec(env.services(), travail, {},
                             [&confies](const modeles::ElementTravail &element) { confies.append(element.id); });
        const QList<QToolButton *> boutons = avec.findChildren<QToolButton *>(QStringLiteral("sousTraiter"));
        QCOMPARE(boutons.size(), 4);
        QCOMPARE(boutons.at(1)->toolTip(), QStringLiteral("Sous-traitance"));
        // The second button is clicked rather than the first, so that a button wired to the wrong
        // element would be noticed: the callback has to receive element 102.
        boutons.at(1)->click();
        QCOMPARE(confies, QList<qint64>{102});
        QCOMPARE(avec.findChild<QWidget *>(QStringLiteral("aideSousTraitance"))->accessibleName(),
                 QStringLiteral("Une finition confiée à un sous-traitant se note avec « Sous-traitance » sur l’élément."));
    }

    void elements_finPoint()
    {
        test::Environnement env;
        QStringList points;
        // The function is called once for each point, in the order of the job, and not for the
        // group of elements without a point. Returning nullptr means that the point gets nothing
        // extra.
        SectionElements section(env.services(), fiche(QStringLiteral("brief_points")),
                                [&points](const modeles::PointDeVente &point) -> QWidget * {
                                    points.append(point.nom);
                                    return point.id == 2 ? new QLabel(QStringLiteral("fin du point 2")) : nullptr;
                                });
        QCOMPARE(points, (QStringList{QStringLiteral("Pharmacie du Lac"), QStringLiteral("Pharmacie Menzah"),
                                      QStringLiteral("Pharmacie Marsa")}));
        const QStringList lus = textesDe(&section);
        // "Recto verso" is the last text of point 2, so the added widget must come right after it.
        // If both texts were missing the comparison would still fail, with -1 against 0.
        QCOMPARE(lus.indexOf(QStringLiteral("fin du point 2")), lus.indexOf(QStringLiteral("Recto verso")) + 1);
    }

    // --- temps d'impression ------------------------------------------------

    void tempsImpression_data()
    {
        QTest::addColumn<QJsonObject>("temps");
        QTest::addColumn<bool>("reste");
        QTest::addColumn<QStringList>("lignes");

        // Shared by the first two rows to show the effect of the "reste" flag alone: the same
        // figures are read from "minutes" in one case and from "restant_minutes" in the other.
        const QJsonArray deux{QJsonObject{{QStringLiteral("machine"), QStringLiteral("Mimaki")},
                                          {QStringLiteral("minutes"), 120}, {QStringLiteral("restant_minutes"), 70}},
                              QJsonObject{{QStringLiteral("machine"), QStringLiteral("HP Latex")},
                                          {QStringLiteral("minutes"), 70}, {QStringLiteral("restant_minutes"), 0}}};
        QTest::newRow("tout le travail, deux machines")
            << QJsonObject{{QStringLiteral("minutes"), 190}, {QStringLiteral("restant_minutes"), 70},
                           {QStringLiteral("par_machine"), deux}}
            << false
            << QStringList{QStringLiteral("Impression estimée"), QStringLiteral("3 h 10 (Mimaki 2 h · HP Latex 1 h 10)")};
        // HP Latex has 0 minutes left, so a single machine remains and the breakdown in brackets
        // is dropped. The 70 remaining minutes become "1 h 10".
        QTest::newRow("le reste : une seule machine encore à imprimer")
            << QJsonObject{{QStringLiteral("minutes"), 190}, {QStringLiteral("restant_minutes"), 70},
                           {QStringLiteral("par_machine"), deux}}
            << true << QStringList{QStringLiteral("Reste à imprimer (estimé)"), QStringLiteral("1 h 10")};
        // Zero is shown as a dash, as there is no estimate worth reading, and the machine at 0
        // minutes adds no breakdown.
        QTest::newRow("tout à zéro")
            << QJsonObject{{QStringLiteral("minutes"), 0},
                           {QStringLiteral("par_machine"),
                            QJsonArray{QJsonObject{{QStringLiteral("machine"), QStringLiteral("Mimaki")},
                                                   {QStringLiteral("minutes"), 0}}}}}
            << false << QStringList{QStringLiteral("Impression estimée"), QStringLiteral("—")};
        QTest::newRow("vitesses à régler, un élément non compté")
            << QJsonObject{{QStringLiteral("minutes"), 45},
                           {QStringLiteral("sans_vitesse"), QJsonArray{QStringLiteral("Mimaki"), QStringLiteral("Roland")}},
                           {QStringLiteral("elements_non_estimes"), 1}}
            << false
            << QStringList{QStringLiteral("Impression estimée"), QStringLiteral("45 min"),
                           QStringLiteral("Vitesse d’impression à régler : Mimaki, Roland (état de la machine)."),
                           QStringLiteral("1 élément sans dimensions ou sans machine, non compté.")};
        // 61 minutes give "1 h 01": the minutes after an hour take two digits. The count also
        // governs the plural, "3 éléments … non comptés" against "1 élément … non compté" above.
        QTest::newRow("trois éléments non comptés")
            << QJsonObject{{QStringLiteral("minutes"), 61}, {QStringLiteral("elements_non_estimes"), 3}} << false
            << QStringList{QStringLiteral("Impression estimée"), QStringLiteral("1 h 01"),
                           QStringLiteral("3 éléments sans dimensions ou sans machine, non comptés.")};
    }

    void tempsImpression()
    {
        QFETCH(QJsonObject, temps);
        QFETCH(bool, reste);
        QFETCH(QStringList, lignes);
        TempsImpressionEstime vue(modeles::TempsImpression::json(temps), reste);
        QCOMPARE(textesDe(&vue), lignes);
    }

    // --- matière ----------------------------------------------------------

    void matiere()
    {
        SectionMatiere section(fiche(QStringLiteral("pret_impression")));
        // Both messages come from need against stock. For the first material 40 − 37,5 leaves 2,5
        // m², enough but tight, hence a warning; for the second 11,25 − 9 leaves 2,25 m² missing,
        // hence the shortage line.
        QCOMPARE(textesDe(&section),
                 (QStringList{QStringLiteral("matière"),
                              QStringLiteral("Vinyle monomère"), QStringLiteral("Besoin estimé"), QStringLiteral("37,5 m²"),
                              QStringLiteral("En stock"), QStringLiteral("40 m²"),
                              QStringLiteral("▲ Il restera 2,5 m² après ce travail."),
                              QStringLiteral("Vinyle microperforé"), QStringLiteral("Besoin estimé"),
                              QStringLiteral("11,25 m²"), QStringLiteral("En stock"), QStringLiteral("9 m²"),
                              QStringLiteral("● Stock insuffisant : il manque environ 2,25 m² (hors gâche).")}));
        const QList<Jauge *> jauges = section.findChildren<Jauge *>();
        QCOMPARE(jauges.size(), 2);
        // The gauge shows need divided by stock, here 37,5 / 40 = 0,9375.
        QCOMPARE(jauges.at(0)->fraction(), 37.5 / 40);
        // 11,25 / 9 would give 1,25; the fraction is capped at 1 so the bar does not overflow.
        QCOMPARE(jauges.at(1)->fraction(), 1.0);
    }

    void matiere_stockVide()
    {
        // Sans stock, la jauge est pleine et rouge, et il manque tout le besoin.
        Hote hote;
        auto *section = hote.poser(new SectionMatiere(fiche(QStringLiteral("demande"))));
        QVERIFY(textesDe(section).contains(QStringLiteral("● Stock insuffisant : il manque environ 12,5 m² (hors gâche).")));
        Jauge *jauge = section->findChild<Jauge *>();
        QCOMPARE(jauge->fraction(), 1.0);
        QVERIFY(QTest::qWaitForWindowExposed(&hote.fenetre));
        // The pixel is taken near the right edge at half height, a spot the filling reaches when
        // the gauge is full. The position is computed from the image's own size, so it also holds
        // when the screen is scaled.
        const QImage image = jauge->grab().toImage();
        QCOMPARE(image.pixelColor(image.width() - 2, image.height() / 2), couleurs::rouge);
    }

    void matiere_resteConfortable()
    {
        // 2 litres out of 10 leave plenty: no message follows the two amounts, unlike the tight
        // case in matiere(). The unit given in the singular is shown in the plural.
        QJsonObject besoin{{QStringLiteral("article"),
                            QJsonObject{{QStringLiteral("id"), 5}, {QStringLiteral("designation"), QStringLiteral("Encre")},
                                        {QStringLiteral("unite"), QStringLiteral("litre")}, {QStringLiteral("stock"), 10}}},
                           {QStringLiteral("quantite"), 2}, {QStringLiteral("suffisant"), true}};
        SectionMatiere section(fiche(QStringLiteral("demande"), {{QStringLiteral("besoins_matiere"), QJsonArray{besoin}}}));
        QCOMPARE(textesDe(&section), (QStringList{QStringLiteral("matière"), QStringLiteral("Encre"),
                                                QStringLiteral("Besoin estimé"), QStringLiteral("2 litres"),
                                                QStringLiteral("En stock"), QStringLiteral("10 litres")}));
    }

    // --- devis ------------------------------------------------------------

    void devis_data()
    {
        QTest::addColumn<QStringList>("droits");
        QTest::addColumn<Travail>("travail");
        QTest::addColumn<QStringList>("lignes");
        QTest::newRow("avec les montants")
            << QStringList{QStringLiteral("voir_montants")} << fiche(QStringLiteral("pose"))
            << QStringList{QStringLiteral("devis et facture"), QStringLiteral("Devis"), QStringLiteral("n° D-2030-090"),
                           QStringLiteral("Montant HT"), QStringLiteral("1 250,5 DT HT"), QStringLiteral("Facture"),
                           QStringLiteral("—"), QStringLiteral("Commercial"), QStringLiteral("Nadia Gharbi")};
        // Another right on quotes is not enough: without "voir_montants" the amount line
        // disappears, label included, rather than showing an empty or hidden value.
        QTest::newRow("sans le droit de voir les montants")
            << QStringList{QStringLiteral("noter_devis")} << fiche(QStringLiteral("pose"))
            << QStringList{QStringLiteral("devis et facture"), QStringLiteral("Devis"), QStringLiteral("n° D-2030-090"),
                           QStringLiteral("Facture"), QStringLiteral("—"), QStringLiteral("Commercial"),
                           QStringLiteral("Nadia Gharbi")};
        // An empty number is replaced by a sentence, while a null amount removes its line even for
        // a user who may see amounts.
        QTest::newRow("devis pas encore envoyé, facturé")
            << QStringList{QStringLiteral("voir_montants")}
            << fiche(QStringLiteral("facture"), {{QStringLiteral("devis_numero"), QString()},
                                                 {QStringLiteral("devis_montant_ht"), QJsonValue::Null}})
            << QStringList{QStringLiteral("devis et facture"), QStringLiteral("Devis"), QStringLiteral("pas encore envoyé"),
                           QStringLiteral("Facture"), QStringLiteral("n° F-2030-031")};
    }

    void devis()
    {
        // This local hides the helper of the same name; the list goes to connecte() as it is, and
        // the conversion to JSON happens there.
        QFETCH(QStringList, droits);
        QFETCH(Travail, travail);
        QFETCH(QStringList, lignes);
        // One environment per row, since the rights differ from row to row. It is declared before
        // the section and so outlives it.
        auto env = connecte(droits);
        SectionDevis section(env->services(), travail);
        QCOMPARE(textesDe(&section), lignes);
    }

    // --- brief ------------------------------------------------------------

    void brief_data()
    {
        QTest::addColumn<Travail>("travail");
        QTest::addColumn<QStringList>("lignes");
        const QJsonObject rien{{QStringLiteral("description"), QString()}};
        // The fallback sentence appears when there is neither a request, nor a BAT, nor
        // instructions. As soon as one of them exists, the following rows expect it alone, without
        // the sentence.
        QTest::newRow("rien du tout") << fiche(QStringLiteral("facture"))
                                      << QStringList{QStringLiteral("brief d'impression"),
                                                     QStringLiteral("Pas encore de brief.")};
        QTest::newRow("la demande seule")
            << fiche(QStringLiteral("demande"))
            << QStringList{QStringLiteral("brief d'impression"), QStringLiteral("Demande du client"),
                           QStringLiteral("Caisson lumineux double face, 200 × 80 cm.")};
        QTest::newRow("un BAT seul")
            << fiche(QStringLiteral("bat_production"))
            << QStringList{QStringLiteral("brief d'impression"), QStringLiteral("BAT v1 déposé par Sami Ben Ali le 05/03/2030"),
                           QStringLiteral("Voir le BAT v1")};
        // The highest version is the one shown, both in the sentence and on the button. The author
        // and the date are each optional: without them the text stops after "déposé".
        QTest::newRow("le BAT de plus haute version, sans auteur ni date")
            << fiche(QStringLiteral("bat_client"))
            << QStringList{QStringLiteral("brief d'impression"), QStringLiteral("BAT v2 déposé"),
                           QStringLiteral("Voir le BAT v2")};
        // The brackets belong to the reason: without one, the sentence ends at "corrections
        // demandées" instead of showing empty quotes.
        QTest::newRow("corrections sans motif")
            << fiche(QStringLiteral("bat_client"),
                     {{QStringLiteral("bats"), QJsonArray{QJsonObject{{QStringLiteral("version"), 3},
                                                                      {QStringLiteral("decision"), QStringLiteral("corrections")}}}}})
            << QStringList{QStringLiteral("brief d'impression"), QStringLiteral("BAT v3 : corrections demandées"),
                           QStringLiteral("Voir le BAT v3")};
        QTest::newRow("corrections avec motif")
            << fiche(QStringLiteral("bat_client"),
                     {{QStringLiteral("bats"), QJsonArray{QJsonObject{{QStringLiteral("version"), 3},
                                                                      {QStringLiteral("decision"), QStringLiteral("corrections")},
                                                                      {QStringLiteral("motif"), QStringLiteral("logo plus grand")}}}}})
            << QStringList{QStringLiteral("brief d'impression"),
                           QStringLiteral("BAT v3 : corrections demandées (« logo plus grand »)"),
                           QStringLiteral("Voir le BAT v3")};
        // The expected order is files, BAT decision, instructions, then the button. The
        // backslashes are doubled for C++: the text on screen starts with two and has single ones
        // after that.
        QTest::newRow("validé, avec fichiers et instructions")
            << fiche(QStringLiteral("pret_impression"),
                     {{QStringLiteral("bats"), QJsonArray{QJsonObject{{QStringLiteral("version"), 2},
                                                                      {QStringLiteral("decision"), QStringLiteral("valide")}}}}})
            << QStringList{QStringLiteral("brief d'impression"),
                           QStringLiteral("Fichiers : \\\\serveur\\travaux\\T-2030-109"),
                           QStringLiteral("BAT v2 validé par le client"), QStringLiteral("Instructions"),
                           QStringLiteral("Profil ICC vinyle."), QStringLiteral("Voir le BAT v2")};
    }

    void brief()
    {
        QFETCH(Travail, travail);
        QFETCH(QStringList, lignes);
        test::Environnement env;
        SectionBrief section(env.services(), travail);
        QCOMPARE(textesDe(&section), lignes);
    }

    void boutonBat()
    {
        test::Environnement env;
        env.serveur.route("GET", QStringLiteral("/media/bats/105-v1.pdf"),
                          test::ReponseScriptee{200, {{"Content-Type", "application/pdf"}}, "%PDF-1.4 bat"});
        Hote hote;
        // The button is placed in a shown window so that it can find a message bar. The BAT is
        // taken from a temporary job, which lives until the end of this statement.
        auto *bouton = hote.poser(new BoutonBat(env.services(), *fiche(QStringLiteral("bat_production")).dernierBat()));
        QCOMPARE(bouton->text(), QStringLiteral("Voir le BAT v1"));
        // click() runs the handler at once and returns before the answer can be processed, so the
        // next three checks see the waiting state.
        bouton->click();
        // Occupé : l'anneau prend la place du libellé et le bouton ne répond plus.
        QVERIFY(bouton->occupe());
        QVERIFY(!bouton->isEnabled());
        QVERIFY(bouton->text().isEmpty());
        QVERIFY(test::attendreQue([&] { return !bouton->occupe(); }));
        // The label has to come back in full, as it was emptied while the ring was shown.
        QCOMPARE(bouton->text(), QStringLiteral("Voir le BAT v1"));
        QVERIFY(bouton->isEnabled());
        QCOMPARE(env.lanceur.fichiersOuverts.size(), 1);
        // Only the end of the path is compared because the folder belongs to the test environment.
        // The file name has a "bat-" prefix that the last part of the address lacks, so it is not
        // simply cut from the URL.
        QVERIFY(env.lanceur.fichiersOuverts.first().endsWith(QStringLiteral("bat-105-v1.pdf")));
        QCOMPARE(env.serveur.requetes().size(), 1);
        QCOMPARE(env.serveur.derniere().chemin, QStringLiteral("/media/bats/105-v1.pdf"));
    }

    // Un fichier qu'on n'ouvre pas n'est pas perdu : il va dans les téléchargements.
    void boutonBat_typeInattendu()
    {
        test::Environnement env;
        env.serveur.route("GET", QStringLiteral("/media/bats/105-v1.ai"),
                          test::ReponseScriptee{200, {{"Content-Type", "application/postscript"}}, "%!PS bat"});
        // Copied so that its address and file name can be changed together: the address must match
        // the route above, the name is the one expected in the downloads folder.
        modeles::Bat bat = *fiche(QStringLiteral("bat_production")).dernierBat();
        bat.url = QStringLiteral("/media/bats/105-v1.ai");
        bat.nom_fichier = QStringLiteral("bat-105-v1.ai");
        Hote hote;
        auto *bouton = hote.poser(new BoutonBat(env.services(), bat));
        bouton->click();
        QVERIFY(test::attendreQue([&] { return !bouton->occupe(); }));
        QVERIFY(env.lanceur.fichiersOuverts.isEmpty());
        QFile enregistre(env.lanceur.telechargements() + QStringLiteral("/bat-105-v1.ai"));
        // QVERIFY leaves the test if the file is missing, so the content is read from a file that
        // is open. Comparing the bytes shows that the download was kept whole.
        QVERIFY(enregistre.open(QIODevice::ReadOnly));
        QCOMPARE(enregistre.readAll(), QByteArray("%!PS bat"));
        // Since the file is not opened, the folder is shown to the user, once, to tell them where
        // it went.
        QCOMPARE(env.lanceur.dossiersMontres, QStringList{env.lanceur.telechargements()});
    }

    void boutonBat_echec()
    {
        test::Environnement env;
        env.serveur.route("GET", QStringLiteral("/media/bats/105-v1.pdf"),
                          test::ReponseScriptee::json(R"({"detail": "Fichier absent."})", 404));
        Hote hote;
        auto *bouton = hote.poser(new BoutonBat(env.services(), *fiche(QStringLiteral("bat_production")).dernierBat()));
        bouton->click();
        QVERIFY(test::attendreQue([&] { return !bouton->occupe(); }));
        // The text comes from the "detail" key of the reply. After the failure the button is
        // enabled again, so the user can retry without leaving the page.
        QCOMPARE(texteBarre(bouton), QStringLiteral("Fichier absent."));
        QVERIFY(BarreMessage::de(bouton)->erreur());
        QVERIFY(bouton->isEnabled());
        QVERIFY(env.lanceur.fichiersOuverts.isEmpty());
    }

    // --- pose -------------------------------------------------------------

    void pose()
    {
        test::Environnement env;
        const Travail travail = fiche(QStringLiteral("pose"));
        SectionPose section(env.services(), travail);
        // A pending leave and an accepted one are worded differently: "a demandé un congé … en
        // attente" against "est en congé". These lines need not follow the order of the names
        // above them, where Karim comes first. The report closes the section, in quotes.
        QCOMPARE(textesDe(&section),
                 (QStringList{QStringLiteral("pose"), QStringLiteral("Date"), Format::rendezVous(*travail.date_pose),
                              QStringLiteral("Lieu"), QStringLiteral("Avenue Habib Bourguiba, Sousse"),
                              QStringLiteral("Véhicule"), QStringLiteral("Partner 123 TU 4567"), QStringLiteral("Poseurs"),
                              QStringLiteral("Karim Trabelsi, Hedi Mansour"),
                              QStringLiteral("Hedi Mansour a demandé un congé ce jour-là (du 18 au 19 mars, en attente)."),
                              QStringLiteral("Karim Trabelsi est en congé ce jour-là (le 18 mars)."),
                              QStringLiteral("Instructions de pose"), QStringLiteral("Accès par l’arrière du bâtiment."),
                              QStringLiteral("Justificatif"), QStringLiteral("photos avant et après"),
                              QStringLiteral("Photos"), QStringLiteral("1 avant · 2 après"),
                              QStringLiteral("« RAS, client satisfait »")}));
    }

    void pose_minimale()
    {
        // Photos de pose seulement, ni date, ni poseurs, ni instructions.
        test::Environnement env;
        // The three photos are all marked "apres", yet with the "pose" report they are counted
        // together as "3 photos de pose", without the split between before and after seen in
        // pose().
        const QJsonObject apres{{QStringLiteral("moment"), QStringLiteral("apres")}, {QStringLiteral("url"), QStringLiteral("/p.jpg")}};
        SectionPose section(env.services(),
                            fiche(QStringLiteral("pose"), {{QStringLiteral("date_pose"), QJsonValue::Null},
                                                           {QStringLiteral("lieu_pose"), QString()},
                                                           {QStringLiteral("vehicule"), QString()},
                                                           {QStringLiteral("poseurs"), QJsonArray{}},
                                                           {QStringLiteral("poseurs_en_conge"), QJsonArray{}},
                                                           {QStringLiteral("instructions_pose"), QString()},
                                                           {QStringLiteral("compte_rendu_pose"), QString()},
                                                           {QStringLiteral("photos_rapport"), QStringLiteral("pose")},
                                                           {QStringLiteral("photos"), QJsonArray{apres, apres, apres}}}));
        // Two kinds of empty field are told apart. The date and the fitters still have to be
        // decided, so they keep their line with "à planifier" and "à affecter"; the place, the
        // vehicle, the instructions and the report simply disappear.
        QCOMPARE(textesDe(&section),
                 (QStringList{QStringLiteral("pose"), QStringLiteral("Date"), QStringLiteral("à planifier"),
                              QStringLiteral("Poseurs"), QStringLiteral("à affecter"), QStringLiteral("Justificatif"),
                              QStringLiteral("photos de pose uniquement"), QStringLiteral("Photos"),
                              QStringLiteral("3 photos de pose")}));
    }

    void pose_messageVocalSeul()
    {
        const Travail travail = fiche(QStringLiteral("pose"), {{QStringLiteral("instructions_pose"), QString()},
                                                               {QStringLiteral("instructions_pose_vocal"),
                                                                QJsonObject{{QStringLiteral("url"), QStringLiteral("/v.m4a")}}}});
        // A voice message counts as instructions even when the text is empty. The last check of
        // this test is the opposite case, with neither of them, where the block must not be shown.
        QVERIFY(InstructionsPose::presentes(travail));
        test::Environnement env;
        SectionPose section(env.services(), travail);
        auto *instructions = section.findChild<InstructionsPose *>();
        // Must come before the pointer is used: on failure QVERIFY leaves the test instead of
        // letting the next line dereference null.
        QVERIFY(instructions);
        QVERIFY(instructions->findChild<LecteurVocal *>());
        QCOMPARE(textesDe(instructions).first(), QStringLiteral("Instructions de pose"));
        QVERIFY(!InstructionsPose::presentes(fiche(QStringLiteral("pose"), {{QStringLiteral("instructions_pose"), QString()}})));
    }

    void alertePoseurs()
    {
        const QJsonArray conges{QJsonObject{{QStringLiteral("id"), 1}, {QStringLiteral("periode"), QStringLiteral("le 3 mai")},
                                            {QStringLiteral("statut"), QStringLiteral("en_attente")}}};
        // The leave has no name in its data, so the sentence starts with the space that would
        // follow the name. The line is still produced: a missing name does not hide the alert.
        AlertePoseursEnConge alerte(fiche(QStringLiteral("pose"), {{QStringLiteral("poseurs_en_conge"), conges}}).poseurs_en_conge);
        QCOMPARE(alerte.lignes(), QStringList{QStringLiteral(" a demandé un congé ce jour-là (le 3 mai, en attente).")});
        // With no leave at all the widget can still be built, but it holds no line and no text.
        AlertePoseursEnConge vide({});
        QVERIFY(vide.lignes().isEmpty());
        QVERIFY(textesDe(&vide).isEmpty());
    }

    // --- plaques ----------------------------------------------------------

    void plaques_preremplies()
    {
        test::Environnement env;
        SectionPlaques section(env.services(), fiche(QStringLiteral("finition")), {});
        // One field per plate article, not per element: elements that use the same plate are added
        // up in a single field. champ() takes the article's id, 40 or 41, and not its position.
        const QList<modeles::ArticleCourt> articles = section.articles();
        QCOMPARE(articles.size(), 2);
        QCOMPARE(articles.at(0).designation, QStringLiteral("Dibond 3 mm"));
        QCOMPARE(articles.at(1).designation, QStringLiteral("PVC expansé 5 mm"));
        // 1,234 + 0,5 au centième le plus proche.
        QCOMPARE(section.champ(40)->text(), QStringLiteral("1,73"));
        // A whole number is shown without decimals, although the values are kept to the hundredth.
        QCOMPARE(section.champ(41)->text(), QStringLiteral("2"));
        QCOMPARE(section.champ(40)->width(), 96);
    }

    void plaques_arrondi_data()
    {
        QTest::addColumn<QJsonArray>("estimees");
        QTest::addColumn<QString>("champ");
        // 1,0 + 0,005 makes 1,005, which a binary double holds slightly below its value; a plain
        // rounding of it times 100 would give 1,00. The expected 1,01 requires the half to go up
        // as it does on paper.
        QTest::newRow("demie vers le haut") << QJsonArray{1.0, 0.005} << QStringLiteral("1,01");
        // A null estimate counts as zero and the field still appears. The next row mixes a number
        // sent as text with a real one: 0,25 + 0,25 gives "0,5", without a trailing zero.
        QTest::newRow("sans estimation") << QJsonArray{QJsonValue::Null} << QStringLiteral("0");
        QTest::newRow("texte numérique") << QJsonArray{QStringLiteral("0.25"), 0.25} << QStringLiteral("0,5");
    }

    void plaques_arrondi()
    {
        QFETCH(QJsonArray, estimees);
        QFETCH(QString, champ);
        QJsonArray elements;
        for (const QJsonValue &estimee : estimees)
            elements.append(QJsonObject{{QStringLiteral("id"), elements.size() + 1},
                                        {QStringLiteral("plaque_detail"),
                                         QJsonObject{{QStringLiteral("id"), 40}, {QStringLiteral("designation"), QStringLiteral("Dibond")}}},
                                        {QStringLiteral("plaques_estimees"), estimee}});
        test::Environnement env;
        SectionPlaques section(env.services(), fiche(QStringLiteral("finition"), {{QStringLiteral("elements"), elements}}), {});
        QCOMPARE(section.champ(40)->text(), champ);
    }

    void plaques_validation_data()
    {
        // Zero is refused like an empty or unreadable entry. The "0" prefilled when there is no
        // estimate, as in plaques_arrondi, thus has to be replaced before anything can be saved.
        QTest::addColumn<QString>("saisie");
        QTest::newRow("vide") << QString();
        QTest::newRow("zéro") << QStringLiteral("0");
        QTest::newRow("négatif") << QStringLiteral("-1");
        QTest::newRow("illisible") << QStringLiteral("une");
    }

    void plaques_validation()
    {
        QFETCH(QString, saisie);
        test::Environnement env;
        int rechargements = 0;
        Hote hote;
        auto *section = hote.poser(new SectionPlaques(env.services(), fiche(QStringLiteral("finition")),
                                                      [&rechargements]() -> QCoro::Task<> {
                                                          ++rechargements;
                                                          // co_return makes the lambda a coroutine, which then
                                                          // yields the Task the section expects. Without it
                                                          // the body would have to return a Task itself.
                                                          co_return;
                                                      }));
        // Le second article est faux : rien n'est envoyé, pas même le premier.
        section->champ(41)->setText(saisie);
        section->boutonEnregistrer()->click();
        // The message names the article at fault, so the user knows which field to correct. It is
        // read right after the click, without waiting: the check takes place before anything
        // asynchronous.
        QCOMPARE(texteBarre(section), QStringLiteral("Indiquez le nombre de plaques de PVC expansé 5 mm."));
        QVERIFY(BarreMessage::de(section)->erreur());
        QVERIFY(!section->occupe());
        QVERIFY(section->boutonEnregistrer()->isEnabled());
        // Lets the event loop run once, so that a request sent by mistake would have a chance to
        // reach the test server before the list is checked.
        QTest::qWait(0);
        QVERIFY(env.serveur.requetes().isEmpty());
        QCOMPARE(rechargements, 0);
    }

    void plaques_enregistrement()
    {
        test::Environnement env;
        env.serveur.route("POST", QStringLiteral("/api/v1/travaux/110/consommations/"), test::ReponseScriptee::json("{}", 201));
        int rechargements = 0;
        Hote hote;
        auto *section = hote.poser(new SectionPlaques(env.services(), fiche(QStringLiteral("finition")),
                                                      [&rechargements]() -> QCoro::Task<> {
                                                          ++rechargements;
                                                          co_return;
                                                      }));
        // Entered as a user might type it, with spaces around and a decimal comma. The request
        // must carry "1.50".
        section->champ(41)->setText(QStringLiteral(" 1,5 "));
        section->boutonEnregistrer()->click();
        QVERIFY(section->occupe());
        QVERIFY(!section->boutonEnregistrer()->isEnabled());
        QVERIFY(test::attendreQue([&] { return !section->occupe(); }));
        const QList<test::RequeteRecue> &requetes = env.serveur.requetes();
        // One request for each article, in the order of the fields. The quantities travel as text
        // with a dot and two decimals: the untouched prefilled "1,73" becomes "1.73".
        QCOMPARE(requetes.size(), 2);
        const QJsonObject note{{QStringLiteral("note"), QStringLiteral("Plaques utilisées en finition")}};
        QCOMPARE(test::objetJson(requetes.at(0).corps),
                 (QJsonObject{{QStringLiteral("article"), 40}, {QStringLiteral("quantite"), QStringLiteral("1.73")},
                              {QStringLiteral("note"), QStringLiteral("Plaques utilisées en finition")}}));
        QCOMPARE(test::objetJson(requetes.at(1).corps),
                 (QJsonObject{{QStringLiteral("article"), 41}, {QStringLiteral("quantite"), QStringLiteral("1.50")},
                              {QStringLiteral("note"), QStringLiteral("Plaques utilisées en finition")}}));
        // The reload comes once for the whole save, not once for each request.
        QCOMPARE(rechargements, 1);
        QCOMPARE(texteBarre(section), QStringLiteral("Plaques enregistrées et sorties du stock"));
        QVERIFY(!BarreMessage::de(section)->erreur());
    }

    void plaques_reprise()
    {
        // Le second envoi échoue : le premier reste fait, la fiche n'est pas relue ; la reprise
        // n'envoie que ce qui manque.
        test::Environnement env;
        int envois = 0;
        bool panne = true;
        env.serveur.route("POST", QStringLiteral("/api/v1/travaux/110/consommations/"),
                          [&](const test::RequeteRecue &) {
                              ++envois;
                              // The count runs over the entire test, so the second request of the
                              // first attempt fails: article 40 has been accepted, article 41 is
                              // refused.
                              if (panne && envois == 2)
                                  return test::ReponseScriptee::json(R"({"detail": "Stock verrouillé."})", 409);
                              return test::ReponseScriptee::json("{}", 201);
                          });
        int rechargements = 0;
        Hote hote;
        auto *section = hote.poser(new SectionPlaques(env.services(), fiche(QStringLiteral("finition")),
                                                      [&rechargements]() -> QCoro::Task<> {
                                                          ++rechargements;
                                                          co_return;
                                                      }));
        section->boutonEnregistrer()->click();
        QVERIFY(test::attendreQue([&] { return !section->occupe(); }));
        QCOMPARE(envois, 2);
        QCOMPARE(texteBarre(section), QStringLiteral("Stock verrouillé."));
        QCOMPARE(rechargements, 0);
        // The section remembers what the server has accepted. The field of article 40 is locked,
        // as changing an amount already taken out of stock would have no effect, while that of
        // article 41 stays open for the retry.
        QCOMPARE(section->enregistres(), QSet<qint64>{40});
        QVERIFY(!section->champ(40)->isEnabled());
        QVERIFY(section->champ(41)->isEnabled());

        panne = false;
        // Clears the requests already received, so that the size checked below counts those of the
        // second attempt alone.
        env.serveur.oublier();
        section->boutonEnregistrer()->click();
        QVERIFY(test::attendreQue([&] { return !section->occupe(); }));
        QCOMPARE(env.serveur.requetes().size(), 1);
        // Sending article 40 again would take its plates out of the stock twice; the single
        // request must be for 41. The sheet is reloaded now that all the articles have gone
        // through.
        QCOMPARE(test::objetJson(env.serveur.derniere().corps).value(QStringLiteral("article")).toInt(), 41);
        QCOMPARE(rechargements, 1);
        QCOMPARE(texteBarre(section), QStringLiteral("Plaques enregistrées et sorties du stock"));
    }

    // --- historique -------------------------------------------------------

    void historique()
    {
        int commentaires = 0;
        SectionHistorique section(fiche(QStringLiteral("demande")), [&commentaires] { ++commentaires; });
        // The most recent event comes first and the undated one last. An event without an author
        // drops the separator too, as at 16:45. Comments are put in quotes, changes of status get
        // an arrow, followed by their message if there is one.
        QCOMPARE(textesDe(&section),
                 (QStringList{QStringLiteral("historique"), QStringLiteral("commenter"),
                              QStringLiteral("02/03 14:30 · Sami Ben Ali"), QStringLiteral("« Le client passe jeudi »"),
                              QStringLiteral("01/03 16:45"), QStringLiteral("→ Demande · Dimensions à confirmer"),
                              QStringLiteral("01/03 09:00 · Nadia Gharbi"), QStringLiteral("→ Demande"),
                              QStringLiteral("Importé de l’ancien fichier")}));
        section.boutonCommenter()->click();
        QCOMPARE(commentaires, 1);
    }

    void historique_egalitesGardentLOrdre()
    {
        const auto evenement = [](const QString &message) {
            return QJsonObject{{QStringLiteral("type"), QStringLiteral("commentaire")},
                               {QStringLiteral("date"), QStringLiteral("2030-03-01T09:00:00")},
                               {QStringLiteral("message"), message}};
        };
        // Placed first in the array so that the test can see it move to the end: a missing date
        // sorts after all real dates. Its type is not a comment, so its message has no quotes.
        const QJsonObject sansDate{{QStringLiteral("type"), QStringLiteral("note")}, {QStringLiteral("message"), QStringLiteral("z")}};
        SectionHistorique section(fiche(QStringLiteral("demande"),
                                        {{QStringLiteral("historique"),
                                          QJsonArray{sansDate, evenement(QStringLiteral("a")), evenement(QStringLiteral("b"))}}}),
                                  {});
        QStringList messages;
        for (const QLabel *libelle : section.findChildren<QLabel *>(QStringLiteral("evenement")))
            messages.append(libelle->text());
        // "a" and "b" share the same date and must stay in the order received. Sorting from oldest
        // to newest and then reversing the list would put "b" first.
        QCOMPARE(messages, (QStringList{QStringLiteral("« a »"), QStringLiteral("« b »"), QStringLiteral("z")}));
    }
};

QTEST_MAIN(TestSectionsTravail)
#include "tst_sections_travail.moc"
