// L'état du formulaire d'un travail, sans vue : valeurs initiales, JSON des brouillons, pose
// des éléments, vérification et corps de création.

#include "ecrans/formulaire_travail_etat.h"

#include "support/fenetre_essai.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using formulaire::Brouillon;
using formulaire::BrouillonPdv;
using formulaire::EcranFormulaireTravailEtat;
using formulaire::References;
using modeles::ArticleStock;
using modeles::Machine;

namespace {

// Builds a signed-in user with exactly the rights passed in. The list is turned into a set, so
// neither the order of the codes nor a repeated code changes what the state sees.
modeles::Moi avec(const QStringList &droits)
{
    modeles::Moi moi;
    moi.id = 7;
    moi.droits = QSet<QString>(droits.cbegin(), droits.cend());
    return moi;
}

// Full set of rights, so that the cases below depend on the job's data and stage and never on a
// missing right.
const QStringList tous{QStringLiteral("creer_demande"), QStringLiteral("preparer_brief"),
                       QStringLiteral("noter_devis"),   QStringLiteral("voir_montants"),
                       QStringLiteral("voir_couts"),    QStringLiteral("imprimer")};

// Roll article whose designation comes from its width, so 160 gives "Bâche 160". The type id
// groups rolls of several widths under one material, and the last two parameters let a test make a
// roll unprintable or sold in another form.
ArticleStock rouleau(qint64 id, qint64 type, double laize, bool imprimable = true, const QString &forme = "rouleau")
{
    ArticleStock a;
    a.id = id;
    a.type = type;
    a.type_nom = QStringLiteral("Bâche");
    a.designation = QStringLiteral("Bâche %1").arg(laize);
    a.forme = forme;
    a.imprimable = imprimable;
    a.laize_cm = laize;
    a.stock = 500;
    return a;
}

// Sheet article of 300 × 150 cm. The thickness is optional because a sheet without one must still
// form its own variant.
ArticleStock plaque(qint64 id, qint64 type, std::optional<double> epaisseur)
{
    ArticleStock a;
    a.id = id;
    a.type = type;
    a.type_nom = QStringLiteral("Dibond");
    a.forme = QStringLiteral("plaque");
    a.imprimable = true;
    a.largeur_cm = 300;
    a.hauteur_cm = 150;
    a.epaisseur_mm = epaisseur;
    a.stock = 40;
    return a;
}

// The maximum width decides which rolls a machine can take, so the tests pass it together with the
// widths of the rolls.
Machine machine(qint64 id, double laize)
{
    Machine m;
    m.id = id;
    m.nom = QStringLiteral("M%1").arg(id);
    m.laize_max_cm = laize;
    return m;
}

// Smallest stock that leaves the layout a choice: type 7 exists in widths 160 and 320, type 12 as
// one 3 mm sheet. The machine of 162 can take only the narrow roll, the one of 330 can take both.
// The last argument, left empty, is the cost references, which the layout does not need.
References stock()
{
    return References({}, {rouleau(1, 7, 160), rouleau(2, 7, 320), plaque(3, 12, 3.0)},
                      {machine(1, 162), machine(2, 330)}, {}, {}, std::nullopt);
}

// Element as the server sends it, with numbers and not text. The width of 120.5 is there to check
// the decimal comma, and `plus` adds fields such as the point of sale.
QJsonObject element(qint64 id, const QJsonObject &plus = {})
{
    QJsonObject e{{"id", id}, {"designation", "Bâche"}, {"largeur_cm", 120.5}, {"hauteur_cm", 80}, {"quantite", 3}};
    return test::fusion(e, plus);
}

// Draft as typed in the form: measures and quantity stay text, and an empty text means the measure
// is not known yet. The pointer is shared, so a test can put the draft in the state, change it
// through its own variable and have the next calculation or check see the change.
std::shared_ptr<Brouillon> brouillon(const QString &designation, const QString &largeur, const QString &hauteur,
                                     const QString &quantite = QStringLiteral("1"))
{
    auto b = std::make_shared<Brouillon>();
    b->designation = designation;
    b->largeur = largeur;
    b->hauteur = hauteur;
    b->quantite = quantite;
    return b;
}

} // namespace

// Each slot builds its own state object and reads or sets its fields directly, without a window or
// a server. Slots ending in `_data` supply the rows for the slot of the same name, which Qt Test
// runs once per row.
class TestFormulaireTravailEtat : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void nouveau_valeursInitiales()
    {
        // Passing no job is what puts the state in creation mode; the defaults checked next are
        // those a user finds on a blank form.
        EcranFormulaireTravailEtat e(std::nullopt, avec(tous));
        QVERIFY(e._creation());
        QCOMPARE(e._type, QStringLiteral("grand_format"));
        QCOMPARE(e._priorite, 0);
        QCOMPARE(e._photosRapport, QStringLiteral("avant_apres"));
        QVERIFY(!e._pose && !e._repartir);
        QVERIFY(e._elements.isEmpty() && e._points.isEmpty());
        QVERIFY(e._elementsModifiables());
        QVERIFY(!e._ajoutsALImpression());
    }

    void modifie_pointsDeVente()
    {
        // Elements are dealt out by their point of sale: 10 goes to point 2, 12 to point 1, and
        // 11, which has none, stays in the job's own list. Element 13 names a point 9 that the job
        // does not have, and the size of 1 checked below proves it does not fall back into that
        // list.
        const modeles::Travail t = test::travail(5, {
            {"statut", "demande"},
            {"par_point_de_vente", true},
            {"points_de_vente", QJsonArray{QJsonObject{{"id", 1}, {"nom", "Centre"}},
                                           QJsonObject{{"id", 2}, {"nom", "Nord"}}}},
            {"elements", QJsonArray{element(10, {{"point_de_vente", 2}}), element(11),
                                    element(12, {{"point_de_vente", 1}}), element(13, {{"point_de_vente", 9}})}},
        });
        EcranFormulaireTravailEtat e(t, avec(tous));
        QCOMPARE(e._elements.size(), 1);
        QCOMPARE(e._elements[0]->element->id, 11);
        QCOMPARE(e._points.size(), 2);
        QCOMPARE(e._points[0]->elements.size(), 1);
        QCOMPARE(e._points[0]->elements[0]->element->id, 12);
        QCOMPARE(e._points[1]->elements[0]->element->id, 10);
        // Sans « par_point_de_vente », tout reste dans la liste du travail.
        EcranFormulaireTravailEtat sans(test::travail(5, {{"elements", QJsonArray{element(10, {{"point_de_vente", 2}})}}}),
                                        avec(tous));
        QCOMPARE(sans._elements.size(), 1);
        QVERIFY(sans._points.isEmpty());
    }

    void brouillon_champs()
    {
        // Loading turns numbers into field text: 120.5 becomes "120,5" with a decimal comma, while
        // 80 stays "80" with no decimal part. An empty draft counts as still to be detailed, but
        // its quantity already starts at 1.
        const Brouillon b(modeles::ElementTravail::json(element(4)));
        QCOMPARE(b.largeur, QStringLiteral("120,5"));
        QCOMPARE(b.hauteur, QStringLiteral("80"));
        QCOMPARE(b.quantite, QStringLiteral("3"));
        const Brouillon neuf;
        QVERIFY(neuf.largeur.isEmpty() && neuf.aDetailler());
        QCOMPARE(neuf.quantite, QStringLiteral("1"));
    }

    void montantDuDevis_allerRetour_data()
    {
        // The amounts cover a decimal comma, three decimals that must not be rounded away, and a
        // large number that must be written without a thousands separator.
        QTest::addColumn<double>("montant");
        QTest::addColumn<QString>("champ");
        QTest::newRow("980,5") << 980.5 << "980,5";
        QTest::newRow("au millime") << 1380.125 << "1380,125";
        QTest::newRow("grand") << 1234567.0 << "1234567";
    }

    void montantDuDevis_allerRetour()
    {
        QFETCH(double, montant);
        QFETCH(QString, champ);
        // The amount goes from number to field text when the job is loaded, then back to a number
        // when differences are sought. If either conversion lost a digit, an untouched form would
        // send a change.
        EcranFormulaireTravailEtat e(test::travail(5, {{"statut", "demande"}, {"devis_montant_ht", montant}}),
                                     avec(tous));
        QCOMPARE(e._devisMontant, champ);
        // Rien touché : rien ne part.
        QVERIFY2(e._differences().estVide(), e._differences().json().constData());
        // A job with no quote amount gives an empty field and not a zero, which would read as a
        // real amount.
        EcranFormulaireTravailEtat sans(test::travail(5), avec(tous));
        QVERIFY(sans._devisMontant.isEmpty());
    }

    void json_ordreEtValeurs()
    {
        // Every field holds a value that needs treatment before it is sent: spaces to trim, a
        // comma, an empty measure, a quantity that is not whole, a machine that was not imposed,
        // and a subcontracted finish that is not among the chosen finishes.
        Brouillon b;
        b.designation = QStringLiteral("  Bâche ");
        b.largeur = QStringLiteral("120,55");
        b.hauteur = QStringLiteral("");
        b.quantite = QStringLiteral("2,5");
        b.typePlaque = 12;
        b.epaisseurPlaqueMm = 3;
        b.machine = 4;
        b.finitions = {QStringLiteral("oeillets"), QStringLiteral("lamination")};
        b.finitionsSousTraitees = {QStringLiteral("lamination"), QStringLiteral("decoupe")};
        b.sousTraitant = 9;
        b.coutSousTraitance = QStringLiteral("12,5");
        b.notes = QStringLiteral(" x ");
        // The bytes are compared, so the order of the keys counts as well as the values. "120,55"
        // leaves as "120.5" with one decimal, the thickness 3 as "3.0" and the cost "12,5" as
        // "12.500" with three. The quantity "2,5" becomes null, machine 4 is null because it was
        // not imposed, and "decoupe" is dropped because it is missing from the finishes.
        QCOMPARE(b.json(true).json(),
                 QByteArray(R"({"designation":"Bâche","largeur_cm":"120.5","hauteur_cm":null,"quantite":null,)"
                            R"("type_matiere":null,"type_plaque":12,"epaisseur_plaque_mm":"3.0","machine":null,)"
                            R"("finitions":["oeillets","lamination"],"sous_traitee":false,)"
                            R"("finitions_sous_traitees":["lamination"],"sous_traitant":9,)"
                            R"("cout_sous_traitance_ht":"12.500","notes":"x"})"));
        // Sans « voir_couts », jamais de coût.
        QVERIFY(!b.json(false).contient(QStringLiteral("cout_sous_traitance_ht")));
        // Machine imposée, mais élément sous-traité : aucune machine.
        b.machineImposee = true;
        // Imposing the machine is what lets its id through; subcontracting the element then takes
        // precedence and clears it again.
        QCOMPARE(b.json(true).valeur(QStringLiteral("machine")).toInteger(), 4);
        b.sousTraitee = true;
        QVERIFY(b.json(true).valeur(QStringLiteral("machine")).isNull());
    }

    void references_typesEtVariantes()
    {
        // Type 7 deliberately mixes a printable article sold by the metre with an unprintable
        // roll, type 8 is an ordinary roll, and type 12 has one sheet with a thickness and one
        // without.
        const References r({}, {rouleau(1, 7, 160, true, "metre"), rouleau(2, 7, 320, false), rouleau(3, 8, 100),
                                plaque(4, 12, 3.0), plaque(5, 12, std::nullopt)},
                           {}, {}, {}, std::nullopt);
        // Sheets are kept out of the material types, hence two entries for five articles. The
        // mixed type 7 is labelled as not printed, without the mention of the metre that only one
        // of its articles would justify.
        QCOMPARE(r.typesMatiere.size(), 2);
        QCOMPARE(r.typesMatiere[0].first, 7);
        QCOMPARE(r.typesMatiere[0].second, QStringLiteral("Bâche (non imprimée)"));
        QCOMPARE(References::nomType(rouleau(1, 7, 160, false, "metre")),
                 QStringLiteral("Bâche (au mètre, non imprimée)"));
        QCOMPARE(r.variantesPlaque.size(), 2);
        // A variant key is the type, a bar and the thickness with one decimal, as in "12|3.0",
        // while the label shows "3 mm". A sheet without thickness keeps the bar with nothing after
        // it, so its key stays distinct.
        QCOMPARE(r.variantesPlaque[0].first, QStringLiteral("12|3.0"));
        QCOMPARE(r.variantesPlaque[0].second, QStringLiteral("Dibond 3 mm"));
        QCOMPARE(r.variantesPlaque[1], (std::pair<QString, QString>{"12|", "Dibond"}));
        QCOMPARE(*References::cleVariante(12, 3.5), QStringLiteral("12|3.5"));
        // Without a type there is no key at all, whatever the thickness, and no material chosen
        // does not count as an unprinted one.
        QVERIFY(!References::cleVariante(std::nullopt, 3.0));
        QVERIFY(!r.sansImpression(std::nullopt));
        QVERIFY(r.sansImpression(7));
        QVERIFY(!r.sansImpression(8));
    }

    void pose_rouleauPlaqueEtLes()
    {
        EcranFormulaireTravailEtat e(std::nullopt, avec(tous));
        auto surRouleau = brouillon("Bâche", "100", "200", "2");
        surRouleau->typeMatiere = 7;
        auto surPlaque = brouillon("Panneau", "100", "100", "3");
        surPlaque->typePlaque = 12;
        surPlaque->epaisseurPlaqueMm = 3.0;
        auto enLes = brouillon("Façade", "500", "300");
        enLes->typeMatiere = 7;
        auto imposee = brouillon("Kakémono", "80", "200");
        imposee->typeMatiere = 7;
        // No machine 99 exists in the stock used here. The calculation must leave an imposed
        // machine alone instead of replacing it with one it finds itself.
        imposee->machine = 99;
        imposee->machineImposee = true;
        e._elements = {surRouleau, surPlaque, enLes, imposee};
        const References r = stock();
        // The calculation writes its results into the drafts themselves: article, need and machine
        // for a roll, sheet and number of sheets for a plate. The pointers kept above therefore
        // show them at once.
        e._calculer(r);
        QVERIFY(surRouleau->matiere && surRouleau->besoinMatiere);
        QVERIFY(*surRouleau->besoinMatiere > 0);
        QVERIFY(surRouleau->machine);
        QVERIFY(surPlaque->plaque);
        QCOMPARE(surPlaque->plaque->id, 3);
        QVERIFY(surPlaque->besoinPlaques && *surPlaque->besoinPlaques > 0);
        // Trop large pour toute laize : posé en lés, avec des mètres de rouleau.
        QVERIFY(enLes->matiere && enLes->besoinMatiere && *enLes->besoinMatiere > 0);
        QCOMPARE(*imposee->machine, 99);
        // Sans cote, aucun besoin.
        auto vide = brouillon("À détailler", "", "");
        vide->typeMatiere = 7;
        e._elements.append(vide);
        // The whole list is calculated again with the new draft in it; a material alone, without
        // measures, must not produce a need.
        e._calculer(r);
        QVERIFY(!vide->besoinMatiere && !vide->besoinPlaques);
    }

    void pose_horsBornes_neBloquePas()
    {
        EcranFormulaireTravailEtat e(std::nullopt, avec(tous));
        // "1e9" and "inf" are both texts that Qt's own conversion to double accepts, so the state
        // has to apply its own limits on top. The quantity is out of range too, and is examined
        // once the measures are corrected.
        auto b = brouillon("Bâche", "1e9", "inf", "1000000000");
        b->typeMatiere = 7;
        // The check reports one problem at a time and looks at the client and the title first, so
        // both must be filled for the message about the element to appear.
        e._client = 1;
        e._titre = QStringLiteral("Titre");
        e._elements = {b};
        // Hors bornes, les cotes ne sont pas lues : le calcul finit sans rien poser.
        e._calculer(stock());
        QVERIFY(!b->besoinMatiere);
        QCOMPARE(*e._verifier(), QStringLiteral("« Bâche » : indiquez la largeur et la hauteur en cm (ou laissez-les "
                                                "vides jusqu’au brief)."));
        b->largeur = QStringLiteral("100");
        b->hauteur = QStringLiteral("100");
        // The measures are now valid, so only the quantity of 1,000,000,000 stands in the way: it
        // exceeds the limit of 100,000, nothing is laid out and the message names the limit.
        e._calculer(stock());
        QVERIFY(!b->besoinMatiere);
        QCOMPARE(*e._verifier(), QStringLiteral("« Bâche » : la quantité ne peut dépasser 100 000."));
    }

    void verification_data()
    {
        QTest::addColumn<QString>("cas");
        QTest::addColumn<QString>("message");
        // Each row gives the first message expected, and an empty message means the form is
        // accepted. The client row also lacks a title, which fixes the order of those two checks.
        QTest::newRow("client") << "client" << "Choisissez le client.";
        QTest::newRow("titre") << "titre" << "Indiquez le titre du travail.";
        QTest::newRow("point") << "point" << "Donnez un nom au point de vente 2 (ou supprimez-le).";
        // Positions in messages count from 1: the draft at index 2 of the first point is announced
        // as element 3 of "Centre".
        QTest::newRow("désignation") << "designation"
                                     << "Donnez une désignation à l’élément 3 du point de vente « Centre » (ou supprimez-le).";
        QTest::newRow("hauteur") << "hauteur"
                                 << "« Bâche » : indiquez la largeur et la hauteur en cm (ou laissez-les vides jusqu’au brief).";
        QTest::newRow("quantité 0") << "q0" << "« Bâche » : la quantité doit être au moins 1.";
        QTest::newRow("quantité -2") << "q-2" << "« Bâche » : la quantité doit être au moins 1.";
        QTest::newRow("quantité mot") << "qmot" << "« Bâche » : la quantité doit être au moins 1.";
        QTest::newRow("coût") << "cout" << "« Bâche » : coût de la sous-traitance illisible.";
        QTest::newRow("montant") << "montant" << "Montant du devis illisible.";
        QTest::newRow("valide") << "valide" << "";
    }

    void verification()
    {
        QFETCH(QString, cas);
        QFETCH(QString, message);
        EcranFormulaireTravailEtat e(std::nullopt, avec(tous));
        if (cas != u"client")
            e._client = 3;
        if (cas != u"client" && cas != u"titre")
            e._titre = QStringLiteral("Vitrine");
        // This type makes the form work by point of sale, so the elements are placed in the points
        // and not in the job's own list.
        e._type = QStringLiteral("habillage_pdv");
        auto centre = std::make_shared<BrouillonPdv>();
        centre->nom = QStringLiteral("Centre");
        // The drafts have no measures, which is allowed at creation: the first two pass and the
        // check goes on to the third.
        centre->elements = {brouillon("A", "", ""), brouillon("B", "", ""),
                            brouillon(cas == u"designation" ? "" : "C", "", "")};
        auto second = std::make_shared<BrouillonPdv>();
        // A name made only of a space must count as missing.
        second->nom = cas == u"point" ? QStringLiteral(" ") : QStringLiteral("Nord");
        e._points = {centre, second};
        auto bache = brouillon("Bâche", "", "");
        // Both measures may be empty, but one without the other is refused; only the width is
        // filled here.
        if (cas == u"hauteur")
            bache->largeur = QStringLiteral("120");
        if (cas.startsWith(u'q'))
            bache->quantite = cas == u"q0" ? QStringLiteral("0") : cas == u"q-2" ? QStringLiteral("-2") : QStringLiteral("deux");
        // The element is marked as subcontracted along with the unreadable cost, so that the cost
        // is a field the check has reason to read.
        if (cas == u"cout") {
            bache->sousTraitee = true;
            bache->coutSousTraitance = QStringLiteral("douze");
        }
        second->elements = {bache};
        if (cas == u"montant")
            e._devisMontant = QStringLiteral("12,a");
        // No message comes back as an empty optional, turned into an empty text so that the valid
        // row compares like the others.
        QCOMPARE(e._verifier().value_or(QString()), message);
    }

    void verification_ajoutsALImpression()
    {
        // Elements added to a job already at printing can no longer wait for the brief, so the
        // rules are stricter. Each correction below reveals the next requirement, in order:
        // measures, material, a roll width found in stock, then the location of the final files.
        EcranFormulaireTravailEtat e(test::travail(5, {{"statut", "impression"}}), avec(tous));
        QVERIFY(e._ajoutsALImpression());
        auto ajout = brouillon("Bâche", "", "");
        e._elements = {ajout};
        QCOMPARE(*e._verifier(), QStringLiteral("« Bâche » : indiquez la largeur et la hauteur en cm."));
        ajout->largeur = QStringLiteral("100");
        ajout->hauteur = QStringLiteral("100");
        QCOMPARE(*e._verifier(), QStringLiteral("« Bâche » : choisissez la matière."));
        ajout->typeMatiere = 7;
        // Rien de calculé (pas de références) : aucune laize trouvée.
        QCOMPARE(*e._verifier(), QStringLiteral("« Bâche » : aucune laize de cette matière en stock."));
        // The check relies on what the last calculation stored in the draft, so choosing a
        // material is not enough: the calculation has to run before the width is considered found.
        e._calculer(stock());
        QCOMPARE(*e._verifier(), QStringLiteral("« Bâche » : indiquez l’emplacement des fichiers définitifs."));
        e._emplacement = QStringLiteral("//serveur/travaux/5");
        QVERIFY(!e._verifier());
    }

    void creation_corps()
    {
        EcranFormulaireTravailEtat e(std::nullopt, avec(tous));
        e._client = 3;
        e._titre = QStringLiteral("Vitrine");
        e._type = QStringLiteral("habillage_pdv");
        auto point = std::make_shared<BrouillonPdv>();
        point->nom = QStringLiteral("Centre");
        point->elements = {brouillon("Bâche", "", "")};
        e._points = {point};
        // The argument becomes the `sans_devis` flag. Elements travel inside their points, so the
        // top-level list is absent, and job fields without a value are left out, while an empty
        // place and an empty list of installers are still sent.
        const QJsonObject corps = e._corpsCreation(true).objet();
        QVERIFY(!corps.contains("elements"));
        QVERIFY(!corps.contains("commercial"));
        QVERIFY(!corps.contains("date_pose"));
        QVERIFY(!corps.contains("emplacement_fichiers"));
        QCOMPARE(corps.value("pose_requise"), QJsonValue(false));
        QCOMPARE(corps.value("lieu_pose"), QJsonValue(""));
        QCOMPARE(corps.value("poseurs"), QJsonValue(QJsonArray{}));
        QCOMPARE(corps.value("sans_devis"), QJsonValue(true));
        const QJsonObject p = corps.value("points_de_vente").toArray().at(0).toObject();
        QCOMPARE(p.value("nom"), QJsonValue("Centre"));
        // `isNull()` is true only for a key present with a null value, not for an absent one.
        // Inside a point, nulls are therefore sent, unlike those at the top level of the body.
        QVERIFY(p.value("magasin").isNull());
        // Les nuls des éléments restent.
        QVERIFY(p.value("elements").toArray().at(0).toObject().value("largeur_cm").isNull());
    }

    void differences_poseRetiree()
    {
        const modeles::Travail t = test::travail(5, {
            {"statut", "demande"}, {"pose_requise", true}, {"lieu_pose", "Tunis"},
            {"date_pose", "2026-05-04T08:00:00Z"},
            {"poseurs", QJsonArray{QJsonObject{{"id", 4}, {"nom", "A"}}, QJsonObject{{"id", 6}, {"nom", "B"}}}},
        });
        // A freshly loaded job must show no difference, which also proves that its date survives
        // the conversion from the server's text.
        EcranFormulaireTravailEtat e(t, avec(tous));
        QVERIFY(e._differences().estVide());
        // Les poseurs se comparent en ensemble.
        e._poseurs = {6, 4};
        QVERIFY(e._differences().estVide());
        // Switching installation off must also clear what depended on it: place, date and
        // installers are sent with their empty values, or the server would keep the old ones.
        e._pose = false;
        const Corps d = e._differences();
        QCOMPARE(d.cles(), (QStringList{"pose_requise", "lieu_pose", "date_pose", "poseurs"}));
        QVERIFY(d.valeur("date_pose").isNull());
        QCOMPARE(d.valeur("poseurs"), QJsonValue(QJsonArray{}));
    }
};

// Supplies `main()` for this test program. The generated moc file is included after it because the
// `Q_OBJECT` class is declared in this source file and not in a header.
QTEST_MAIN(TestFormulaireTravailEtat)
#include "tst_formulaire_travail_etat.moc"
