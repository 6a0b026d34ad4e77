// Coût de revient d'un travail et références de coût.

#include "api/modeles/couts.h"

#include "aide_modeles.h"

#include <QTest>

using namespace modeles;
using aide::avec;
using aide::objet;

namespace {

// The key picks one record of the couts fixture. The full cost record is both checked by itself
// and used as a sound base that echecs damages one key at a time.
QJsonObject donnees(const QString &cle)
{
    return aide::fixture(QStringLiteral("couts"), cle);
}

} // namespace

// Two record types are tested: CoutsTravail, mostly for how it decodes full, empty and malformed
// data, and ReferencesCouts, also for what it computes from its coefficients, times and hourly
// costs. Slots ending in _data supply the rows of their namesakes.
class TestCouts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void coutsComplets();
    void coutsVides();
    void complet_data();
    void complet();
    void posteVide_data();
    void posteVide();
    void paires_data();
    void paires();
    void prixEtMargeParDefaut();
    void retenu_data();
    void retenu();
    void echecs_data();
    void echecs();
    void tempsMesure_data();
    void tempsMesure();
    void tempsSansEtape();
    void references();
    void coefficient_data();
    void coefficient();
    void mainOeuvrePrevue_data();
    void mainOeuvrePrevue();
};

void TestCouts::coutsComplets()
{
    const CoutsTravail c = CoutsTravail::json(donnees("couts"));

    const BilanCout &matieres = c.matieres.estime;
    QCOMPARE(matieres.lignes.size(), 1);
    // The line is coherent: 12.5 m² at 8.4 makes 105. Both costs are optional, because a line may
    // have no known price.
    QCOMPARE(matieres.lignes.at(0),
             (LigneCout{"Bâche 510 g", "laize 320", 12.5, "m²", std::optional<double>(8.4), std::optional<double>(105)}));
    QCOMPARE(matieres.total, 105.0);
    QVERIFY(matieres.complet);
    QVERIFY(matieres.sans_cout.isEmpty());

    const BilanCout &reel = c.matieres.reel;
    QCOMPARE(reel.lignes.size(), 2);
    // A known unit cost does not imply an amount: the amount is not worked out from the quantity,
    // and stays empty when it is not given.
    QCOMPARE(reel.lignes.at(0).cout_unitaire, 8.4);
    QVERIFY(!reel.lignes.at(0).montant.has_value());
    // A line with only a label gets quantity 0 and an empty unit, but its costs stay nullopt so
    // that an unknown cost is not mistaken for a free item.
    QCOMPARE(reel.lignes.at(1), (LigneCout{"Vinyle", "", 0, "", std::nullopt, std::nullopt}));
    // Neither line has an amount, yet the total is 117.6: it is read from the data as it stands,
    // not summed from the lines.
    QCOMPARE(reel.total, 117.6);
    QVERIFY(!reel.complet);
    QCOMPARE(reel.sans_cout, (QStringList{"Vinyle", "3"}));

    QCOMPARE(c.impression.estime.total, 20.5);
    // A total can come without any detail, so code that shows a cost item must not rely on its
    // lines to justify the amount.
    QVERIFY(c.impression.estime.lignes.isEmpty());
    // A side that has no data equals the shared constant BilanCout::vide, which is what callers
    // compare with to detect an empty item.
    QCOMPARE(c.impression.reel, BilanCout::vide);

    QCOMPARE(c.main_oeuvre.lignes.size(), 2);
    QCOMPARE(c.main_oeuvre.lignes.at(1).libelle, "Pose");
    QVERIFY(!c.main_oeuvre.complet);
    // The entries are free labels rather than references to lines: here the gap is the hourly cost
    // of a role.
    QCOMPARE(c.main_oeuvre.sans_cout, QStringList{"coût horaire Poseur"});
    QCOMPARE(c.main_oeuvre_prevue.total, 60.0);
    QCOMPARE(c.sous_traitance, BilanCout::vide);
    QCOMPARE(c.frais.total, 15.0);
    QCOMPARE(c.frais.lignes.at(0).montant, 15.0);

    QVERIFY(c.prix_conseille.has_value());
    // The price follows from the cost and the coefficient: 210 × 1.8 = 378. The second field is
    // false because the underlying cost is incomplete.
    QCOMPARE(*c.prix_conseille, (PrixConseille{1.8, false, 378, 210, 44.4}));

    // Each amount is followed by its own completeness flag: the estimate of 190.5 is complete and
    // the actual cost of 210 is not. The last field names the side retained, on which reel()
    // relies.
    QCOMPARE(c.total, (TotauxCouts{190.5, true, 210, false, "reel"}));
    QVERIFY(c.reel());

    QCOMPARE(c.temps.size(), 2);
    const TempsPasse &mesure = c.temps.at(0);
    QCOMPARE(mesure.id, 51);
    QCOMPARE(mesure.etape, "impression");
    QCOMPARE(mesure.etape_libelle, "Impression");
    QCOMPARE(mesure.personne_detail, (Personne{7, "Karim Trabelsi", "KT", "Imprimeur"}));
    QCOMPARE(mesure.role_nom, "Imprimeur");
    QCOMPARE(mesure.minutes, 90);
    QVERIFY(mesure.source_mesure);
    QCOMPARE(mesure.note, "deux passes");
    // An entry may have no person and still carry a role name, so the two must be read
    // independently. Its source also differs from the measured entry above.
    const TempsPasse &saisi = c.temps.at(1);
    QCOMPARE(saisi.etape, "autre");
    QVERIFY(!saisi.personne_detail.has_value());
    QCOMPARE(saisi.role_nom, "Poseur");
    QVERIFY(!saisi.source_mesure);

    QCOMPARE(c.frais_divers.size(), 2);
    QCOMPARE(c.frais_divers.at(0), (FraisDivers{61, "Transport", 15}));
    // A fee needs its id, but a missing label becomes an empty text and a missing amount becomes
    // 0.
    QCOMPARE(c.frais_divers.at(1), (FraisDivers{62, "", 0}));

    QVERIFY(c.marge.has_value());
    // The margin is 378 - 210 = 168, and 168 / 378 gives 44.4 %. Its completeness flag is true
    // although the actual total is marked incomplete, so it is read from the margin object itself.
    QCOMPARE(*c.marge, (MargeCouts{"facture", true, "reel", 168, 378, 44.4}));
}

void TestCouts::coutsVides()
{
    const CoutsTravail c = CoutsTravail::json(objet("{}"));
    // With no data, the totals are 0 and count as complete, and the estimate is the side retained.
    QCOMPARE(c.total, (TotauxCouts{0, true, 0, true, "estime"}));
    QVERIFY(!c.reel());
    // Absent items are all the same empty value, whether they belong to an estimate and actual
    // pair or stand alone.
    for (const BilanCout &poste : {c.matieres.estime, c.matieres.reel, c.impression.estime, c.impression.reel,
                                   c.main_oeuvre, c.main_oeuvre_prevue, c.sous_traitance, c.frais})
        QCOMPARE(poste, BilanCout::vide);
    // The suggested price and the margin are optional as whole objects: nullopt says there is
    // none, which differs from an object full of zeros.
    QVERIFY(!c.prix_conseille.has_value());
    QVERIFY(!c.marge.has_value());
    QVERIFY(c.temps.isEmpty());
    QVERIFY(c.frais_divers.isEmpty());
}

void TestCouts::complet_data()
{
    QTest::addColumn<QString>("valeur");
    QTest::addColumn<bool>("complet");

    QTest::newRow("absent") << "" << true;
    QTest::newRow("null") << "null" << true;
    QTest::newRow("true") << "true" << true;
    QTest::newRow("false") << "false" << false;
    // The text "false" and the number 0 do not count as false. Only the JSON boolean does, so an
    // ordinary truth conversion would break this row and the next.
    QTest::newRow("texte false") << "\"false\"" << true;
    QTest::newRow("0") << "0" << true;
}

// "complet" se lit partout de même : vrai sauf false exactement.
void TestCouts::complet()
{
    QFETCH(QString, valeur);
    QFETCH(bool, complet);

    // The same object is placed in five spots: labour, both sides of the total, the suggested
    // price and the margin. They must all give the same reading of the flag.
    const QJsonObject avecComplet = avec(objet(R"({"montant": 1})"), "complet", valeur);
    QJsonObject total;
    total.insert("estime", avecComplet);
    total.insert("reel", avecComplet);
    QJsonObject source;
    source.insert("main_oeuvre", avecComplet);
    source.insert("total", total);
    source.insert("prix_conseille", avecComplet);
    source.insert("marge", avecComplet);

    const CoutsTravail c = CoutsTravail::json(source);
    QCOMPARE(c.main_oeuvre.complet, complet);
    QCOMPARE(c.total.estimeComplet, complet);
    QCOMPARE(c.total.reelComplet, complet);
    QCOMPARE(c.prix_conseille->complet, complet);
    QCOMPARE(c.marge->complet, complet);
}

void TestCouts::posteVide_data()
{
    QTest::addColumn<QString>("valeur");

    // None of these values is an object. A list is refused as well, even when it contains an
    // object with a valid total.
    QTest::newRow("null") << "null";
    QTest::newRow("liste") << R"([{"total": 5}])";
    QTest::newRow("nombre") << "5";
    QTest::newRow("texte") << "\"5\"";
    QTest::newRow("absent") << "";
}

void TestCouts::posteVide()
{
    QFETCH(QString, valeur);

    // The value is decoded directly first, then under the frais key of a whole record, so that
    // both routes lead to the same empty item without throwing.
    const BilanCout poste = BilanCout::json(aide::valeur(valeur));
    QCOMPARE(poste, BilanCout::vide);
    QVERIFY(poste.complet);
    QCOMPARE(poste.total, 0.0);

    const CoutsTravail c = CoutsTravail::json(avec(objet("{}"), "frais", valeur));
    QCOMPARE(c.frais, BilanCout::vide);
}

void TestCouts::paires_data()
{
    QTest::addColumn<QString>("matieres");
    QTest::addColumn<double>("estime");
    QTest::addColumn<double>("reel");

    QTest::newRow("deux côtés") << R"({"estime": {"total": 4}, "reel": {"total": 6}})" << 4.0 << 6.0;
    // The expected -1 cannot be confused with an amount of this table, whose real totals are 4 and
    // 6.
    QTest::newRow("sans réel") << R"({"estime": {"total": 4}})" << 4.0 << -1.0;
    QTest::newRow("réel en liste") << R"({"estime": {"total": 4}, "reel": [{"total": 6}]})" << 4.0 << -1.0;
    // The two sides are decoded separately: an unusable estimate becomes empty while the actual
    // cost of 6 is kept.
    QTest::newRow("estimé en nombre") << R"({"estime": 4, "reel": {"total": 6}})" << -1.0 << 6.0;
    QTest::newRow("paire en liste") << R"([{"total": 4}])" << -1.0 << -1.0;
    QTest::newRow("paire null") << "null" << -1.0 << -1.0;
}

// -1 figure le poste vide.
void TestCouts::paires()
{
    QFETCH(QString, matieres);
    QFETCH(double, estime);
    QFETCH(double, reel);

    const CoutsTravail c = CoutsTravail::json(avec(objet("{}"), "matieres", matieres));
    const auto verifier = [](const BilanCout &poste, double total) {
        if (total < 0)
            return poste == BilanCout::vide;
        // A real item must differ from the empty one as well as have the right total, so a side
        // that was wrongly dropped cannot pass.
        return poste != BilanCout::vide && poste.total == total;
    };
    QVERIFY(verifier(c.matieres.estime, estime));
    QVERIFY(verifier(c.matieres.reel, reel));
}

void TestCouts::prixEtMargeParDefaut()
{
    const CoutsTravail c = CoutsTravail::json(objet(R"({"prix_conseille": {}, "marge": {}})"));
    // An empty object is still an object, so both optionals are filled with defaults. The
    // coefficient falls back to 1, which leaves a cost unchanged when multiplied, and not to 0.
    QCOMPARE(*c.prix_conseille, (PrixConseille{1, true, 0, 0, 0}));
    // Base et coût absents : restent vides, jamais le mot null.
    QCOMPARE(*c.marge, (MargeCouts{"", true, "", 0, 0, 0}));

    const CoutsTravail illisibles = CoutsTravail::json(objet(R"({"prix_conseille": {"coefficient": "abc"},
                                                                 "marge": {"base": 3, "cout": null}})"));
    // A coefficient that is a word gives the default 1. In the margin, the number 3 is turned into
    // the text "3", while null becomes an empty text.
    QCOMPARE(illisibles.prix_conseille->coefficient, 1.0);
    QCOMPARE(illisibles.marge->base, "3");
    QCOMPARE(illisibles.marge->cout, "");

    // A number or a text in place of the object gives no price and no margin, without an error.
    // The total is stricter: the same kind of value there throws, as echecs shows.
    const CoutsTravail sansObjets = CoutsTravail::json(objet(R"({"prix_conseille": 378, "marge": "44 %"})"));
    QVERIFY(!sansObjets.prix_conseille.has_value());
    QVERIFY(!sansObjets.marge.has_value());
}

void TestCouts::retenu_data()
{
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("retenu");
    QTest::addColumn<bool>("reel");

    QTest::newRow("réel") << R"({"retenu": "reel"})" << "reel" << true;
    QTest::newRow("estimé") << R"({"retenu": "estime"})" << "estime" << false;
    QTest::newRow("absent") << "{}" << "estime" << false;
    QTest::newRow("null") << R"({"retenu": null})" << "estime" << false;
    // A number is kept as text instead of being replaced by the default, but reel() stays false
    // because it expects the exact word "reel".
    QTest::newRow("nombre, en texte") << R"({"retenu": 1})" << "1" << false;
    // A null total behaves like a missing one, whereas a text or a list as total is a decoding
    // error.
    QTest::newRow("total null") << "null" << "estime" << false;
}

void TestCouts::retenu()
{
    QFETCH(QString, total);
    QFETCH(QString, retenu);
    QFETCH(bool, reel);

    const CoutsTravail c = CoutsTravail::json(avec(objet("{}"), "total", total));
    QCOMPARE(c.total.retenu, retenu);
    QCOMPARE(c.reel(), reel);
}

void TestCouts::echecs_data()
{
    QTest::addColumn<QString>("cle");
    QTest::addColumn<QString>("json");

    // The total and its two sides must be objects when they are given. This is the opposite of the
    // cost items, where a wrong shape simply gives an empty item.
    QTest::newRow("total en texte") << "total" << "\"190\"";
    QTest::newRow("total en liste") << "total" << "[]";
    QTest::newRow("total estimé en liste") << "total" << R"({"estime": [190]})";
    QTest::newRow("total réel en nombre") << "total" << R"({"reel": 210})";
    QTest::newRow("temps sans id") << "temps" << R"([{"minutes": 5}])";
    QTest::newRow("temps à l'id texte") << "temps" << R"([{"id": "51"}])";
    // Minutes must be a whole JSON number: 1.5 is refused here and "90" in the next row, even
    // though the latter could be converted.
    QTest::newRow("minutes décimales") << "temps" << R"([{"id": 51, "minutes": 1.5}])";
    QTest::newRow("minutes en texte") << "temps" << R"([{"id": 51, "minutes": "90"}])";
    QTest::newRow("rôle en texte") << "temps" << R"([{"id": 51, "role": "Poseur"}])";
    QTest::newRow("nom de rôle en nombre") << "temps" << R"([{"id": 51, "role": {"nom": 4}}])";
    QTest::newRow("étape en nombre") << "temps" << R"([{"id": 51, "etape": 3}])";
    QTest::newRow("personne à l'id texte") << "temps" << R"([{"id": 51, "personne_detail": {"id": "7"}}])";
    QTest::newRow("frais sans id") << "frais_divers" << R"([{"libelle": "Transport"}])";
    QTest::newRow("libellé de frais en nombre") << "frais_divers" << R"([{"id": 61, "libelle": 15}])";
    // The leniency for cost items stops at their outer shape: once the object and its lines are
    // accepted, a label or a unit of the wrong type throws.
    QTest::newRow("libellé de ligne en nombre") << "main_oeuvre" << R"({"lignes": [{"libelle": 1}]})";
    QTest::newRow("unité en nombre") << "frais" << R"({"lignes": [{"unite": 2}]})";
}

void TestCouts::echecs()
{
    QFETCH(QString, cle);
    QFETCH(QString, json);
    // The rest of the record is the fixture that coutsComplets decodes successfully, so the
    // exception can be put down to the replaced key. Another exception type would fail the test.
    QVERIFY_THROWS_EXCEPTION(ErreurDecodage, CoutsTravail::json(avec(donnees("couts"), cle, json)));
}

void TestCouts::tempsMesure_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("mesure");

    QTest::newRow("mesure") << "\"mesure\"" << true;
    QTest::newRow("saisie") << "\"saisie\"" << false;
    // The source is compared exactly: a capital or a trailing space is enough for the time not to
    // count as measured.
    QTest::newRow("majuscule") << "\"Mesure\"" << false;
    QTest::newRow("espace") << "\"mesure \"" << false;
    QTest::newRow("absente") << "" << false;
    QTest::newRow("null") << "null" << false;
    QTest::newRow("booléen") << "true" << false;
}

void TestCouts::tempsMesure()
{
    QFETCH(QString, source);
    QFETCH(bool, mesure);
    QCOMPARE(TempsPasse::json(avec(objet(R"({"id": 1})"), "source", source)).source_mesure, mesure);
}

void TestCouts::tempsSansEtape()
{
    // A missing or null step becomes "autre", but an empty text is kept as sent. Code that groups
    // times by step must therefore expect both.
    QCOMPARE(TempsPasse::json(objet(R"({"id": 1})")).etape, "autre");
    QCOMPARE(TempsPasse::json(objet(R"({"id": 1, "etape": null})")).etape, "autre");
    QCOMPARE(TempsPasse::json(objet(R"({"id": 1, "etape": ""})")).etape, "");
    // A role that is null or has no name leaves the name empty. A role given as text, or a name
    // given as a number, throws instead, as the rows of echecs show.
    QVERIFY(!TempsPasse::json(objet(R"({"id": 1, "role": {}})")).role_nom.has_value());
    QVERIFY(!TempsPasse::json(objet(R"({"id": 1, "role": null})")).role_nom.has_value());
}

void TestCouts::references()
{
    const ReferencesCouts r = ReferencesCouts::json(donnees("references"));
    QCOMPARE(r.coefficient_vente, 1.5);
    QCOMPARE(r.coefficients_vente.taille(), 2);
    QCOMPARE(r.coefficients_vente.valeur("grand_format"), 1.8);
    QCOMPARE(r.coefficients_vente.valeur("vehicule"), 2.0);
    // A type without a coefficient of its own is absent from the table, not stored as 0.
    // ReferencesCouts::coefficient depends on that to fall back to the general value.
    QVERIFY(!r.coefficients_vente.contient("habillage"));
    QCOMPARE(r.temps_standard_m2.taille(), 4);
    QCOMPARE(r.temps_standard_m2.valeur("finition"), 3.0);
    // Un coût horaire en texte est gardé, un mot est écarté.
    QCOMPARE(r.taux_horaires.taille(), 3);
    QCOMPARE(r.taux_horaires.valeur("pose"), 20.0);
    QVERIFY(!r.taux_horaires.contient("autre"));

    // Unreadable references do not throw: a word leaves the general coefficient empty, and a list
    // in place of the hourly costs gives an empty table.
    const ReferencesCouts vides = ReferencesCouts::json(objet(R"({"coefficient_vente": "beaucoup",
                                                                   "taux_horaires": [25]})"));
    QVERIFY(!vides.coefficient_vente.has_value());
    QVERIFY(vides.taux_horaires.estVide());
}

void TestCouts::coefficient_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("type");
    QTest::addColumn<double>("attendu"); // 0 : aucun

    const QString deux = QStringLiteral(R"({"coefficient_vente": 1.5, "coefficients_vente": {"vehicule": 2.2}})");
    // The coefficient of the type wins over the general one: vehicule gets 2.2 and not 1.5. The
    // next row has no entry of its own and falls back to 1.5.
    QTest::newRow("coefficient du type") << deux << "vehicule" << 2.2;
    QTest::newRow("type absent, coefficient général") << deux << "grand_format" << 1.5;
    // A coefficient meant for another type is not borrowed: without a general value the result is
    // nullopt.
    QTest::newRow("aucun des deux") << R"({"coefficients_vente": {"vehicule": 2.2}})" << "grand_format" << 0.0;
    QTest::newRow("rien du tout") << "{}" << "vehicule" << 0.0;
}

void TestCouts::coefficient()
{
    QFETCH(QString, json);
    QFETCH(QString, type);
    QFETCH(double, attendu);

    const std::optional<double> coefficient = ReferencesCouts::json(objet(json)).coefficient(type);
    // Presence is checked first, so that the 0 of the table, which means no coefficient, is not
    // compared with a value that does not exist.
    QCOMPARE(coefficient.has_value(), attendu != 0);
    if (coefficient)
        QCOMPARE(*coefficient, attendu);
}

void TestCouts::mainOeuvrePrevue_data()
{
    QTest::addColumn<QString>("temps");
    QTest::addColumn<QString>("taux");
    QTest::addColumn<bool>("pose");
    // The surfaces must be written as 12.0 and 10.0 in the rows, since Qt Test checks that each
    // value has the type of its column and an int would be rejected.
    QTest::addColumn<double>("surfaceTotale");
    QTest::addColumn<double>("surfaceImprimee");
    QTest::addColumn<double>("montant");
    QTest::addColumn<bool>("complet");

    // With no standard time there is nothing to multiply: the amount is 0 and marked incomplete,
    // even though an hourly cost is known.
    QTest::newRow("sans temps standards") << "{}" << R"({"impression": 30})" << true << 12.0 << 10.0 << 0.0 << false;
    // Times are minutes per square metre and costs are per hour: 6 × 10 m² = 60 minutes, so one
    // hour at 30. The total surface of 12 would have given 36.
    QTest::newRow("impression sur la surface imprimée")
        << R"({"impression": 6})" << R"({"impression": 30})" << false << 12.0 << 10.0 << 30.0 << true;
    // Steps other than printing use the total surface: 3 × 12 = 36 minutes, or 0.6 hour at 25,
    // which makes 15. The printed surface would have given 12.5.
    QTest::newRow("autre étape sur la surface totale")
        << R"({"finition": 3})" << R"({"finition": 25})" << false << 12.0 << 10.0 << 15.0 << true;
    QTest::newRow("pose sans installation, sans manque")
        << R"({"impression": 6, "pose": 12})" << R"({"impression": 30, "pose": 20})" << false << 12.0 << 10.0
        << 30.0 << true;
    // Without installation the pose step is skipped before its hourly cost is looked up, so the
    // missing cost does not make the estimate incomplete.
    QTest::newRow("pose sans installation ni coût horaire")
        << R"({"pose": 12})" << "{}" << false << 12.0 << 10.0 << 0.0 << true;
    // Printing gives 30 as before, and the pose adds 12 × 12 = 144 minutes, or 2.4 hours at 20,
    // which is 48. The sum is 78.
    QTest::newRow("pose avec installation")
        << R"({"impression": 6, "pose": 12})" << R"({"impression": 30, "pose": 20})" << true << 12.0 << 10.0
        << 78.0 << true;
    // The finishing step has a time but no hourly cost: it is left out of the amount, and the flag
    // drops to false to say that 30 is a partial figure.
    QTest::newRow("coût horaire manquant, les autres comptent")
        << R"({"impression": 6, "finition": 3})" << R"({"impression": 30})" << false << 12.0 << 10.0 << 30.0
        << false;
    // Zero or negative minutes are dropped before the hourly cost matters, so the empty cost table
    // raises no gap. The result stays complete, unlike the first row, where no time was given at
    // all.
    QTest::newRow("minutes nulles ou négatives écartées")
        << R"({"decoupe": 0, "lamination": -2})" << "{}" << true << 12.0 << 10.0 << 0.0 << true;
    QTest::newRow("en texte") << R"({"impression": "6"})" << R"({"impression": "30"})" << false << 12.0 << 10.0
                              << 30.0 << true;
}

void TestCouts::mainOeuvrePrevue()
{
    QFETCH(QString, temps);
    QFETCH(QString, taux);
    QFETCH(bool, pose);
    QFETCH(double, surfaceTotale);
    QFETCH(double, surfaceImprimee);
    QFETCH(double, montant);
    QFETCH(bool, complet);

    QJsonObject source;
    source.insert("temps_standard_m2", objet(temps));
    source.insert("taux_horaires", objet(taux));
    const EstimationMainOeuvre estimation =
        ReferencesCouts::json(source).mainOeuvrePrevue(pose, surfaceTotale, surfaceImprimee);
    // QCOMPARE allows a tiny relative difference between doubles, which absorbs the rounding of
    // minutes converted to hours. An expected 0 leaves no such margin, but in those rows no step
    // is added.
    QCOMPARE(estimation.montant, montant);
    QCOMPARE(estimation.complet, complet);
}

QTEST_GUILESS_MAIN(TestCouts)
#include "tst_modeles_couts.moc"
