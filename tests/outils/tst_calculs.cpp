// Calepinage sur rouleau et sur plaques : exemples chiffrés, tolérances, saisies absurdes.

#include "outils/calculs.h"

#include <QList>
#include <QString>
#include <QTest>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

using Items = std::vector<Calculs::Item>;
using Reel = std::optional<double>;
using Entier = std::optional<long long>;

// Data columns travel through Qt's meta-type system, so the types used as cells are declared to
// it. A QFETCH must name the same type as the matching addColumn, or the test stops at run time.
Q_DECLARE_METATYPE(Items)
Q_DECLARE_METATYPE(Reel)
Q_DECLARE_METATYPE(Entier)

namespace QTest {
// QCOMPARE calls this when it reports a failure on an optional. Seventeen significant digits are
// enough to tell two neighbouring doubles apart, and an empty optional prints as "aucun" instead
// of being dereferenced.
template <>
char *toString(const Reel &valeur)
{
    // The temporary QByteArray lives until the end of the full expression, so its buffer is still
    // valid while qstrdup copies it. Qt Test takes ownership of the returned string and frees it
    // with delete[], hence a fresh copy even for the literal.
    return qstrdup(valeur ? QByteArray::number(*valeur, 'g', 17).constData() : "aucun");
}
} // namespace QTest

namespace {

constexpr double pasUnNombre = std::numeric_limits<double>::quiet_NaN();
constexpr double infini = std::numeric_limits<double>::infinity();

// Parts non arrondies : elles viennent de divisions, on les compare au milliardième.
bool prochesDe(const std::vector<double> &obtenu, const QList<double> &attendu, QString &ecart)
{
    // The size check must come first: the loop below indexes both containers with the same counter
    // and would otherwise read past the end of the shorter one.
    if (obtenu.size() != static_cast<std::size_t>(attendu.size())) {
        ecart = QStringLiteral("%1 parts au lieu de %2").arg(obtenu.size()).arg(attendu.size());
        return false;
    }
    for (qsizetype i = 0; i < attendu.size(); ++i) {
        // The negated form matters. If either value is NaN the difference is NaN and "<=" is
        // false, so the mismatch is reported; testing "> 1e-9" would let NaN through. The
        // tolerance is absolute, which also works when the expected share is 0.
        if (!(std::abs(obtenu[i] - attendu[i]) <= 1e-9)) {
            // Only the first mismatch is described, with its zero-based index, and the caller uses
            // that text as the failure message.
            ecart = QStringLiteral("part %1 : %2 au lieu de %3")
                        .arg(i).arg(obtenu[i], 0, 'g', 12).arg(attendu[i], 0, 'g', 12);
            return false;
        }
    }
    return true;
}

// Converts to the container type used by the expected columns, because QCOMPARE needs the same
// type on both sides.
QList<double> enListe(const std::vector<double> &valeurs)
{
    return QList<double>(valeurs.begin(), valeurs.end());
}

// Minimal machine type for machineSuggeree, which reads the width through a function passed by the
// caller. An empty laizeMax means that no width is recorded, which is a different state from a
// width of 0.
struct MachineEssai {
    int id = 0;
    std::optional<double> laizeMax;
};

} // namespace

// Qt Test runs the private slots one by one and pairs them by name: X_data fills a table, then X
// runs once per row and reads its cells with QFETCH. Renaming one without the other breaks the
// pair. There are no data members, so rows and tests do not depend on each other.
// bornePiecesParCalcul has no table and runs once.
class TestCalculs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void surRouleau_data();
    void surRouleau();
    void surPlaques_data();
    void surPlaques();
    void bornePiecesParCalcul();
    void metresLineaires_data();
    void metresLineaires();
    void surface_data();
    void surface();
    void partsAuCentieme_data();
    void partsAuCentieme();
    void machineSuggeree_data();
    void machineSuggeree();

private:
    // Kept outside the slots section, otherwise Qt Test would run it as a test of its own.
    static void colonnesPose();
};

// Declares the four columns shared by the roll and plate tables. Cells are matched to columns by
// position, so both callers run it first and then add their two dimensions: a row lists items,
// quantity, shares and cuts, then the dimensions.
void TestCalculs::colonnesPose()
{
    QTest::addColumn<Items>("items");
    QTest::addColumn<double>("quantite");
    QTest::addColumn<QList<double>>("parts");
    QTest::addColumn<int>("decoupes");
}

void TestCalculs::surRouleau_data()
{
    colonnesPose();
    QTest::addColumn<double>("laize");
    QTest::addColumn<double>("recouvrement");

    // On 137 cm, the two 100 × 50 pieces take 100 cm of length. The 150 × 80 piece opens a 150 cm
    // band, with two 60 × 40 pieces stacked beside it; the third takes 60 cm more. That makes 310
    // cm, or 3.10 m. The 150 cm band is shared by area, 12000 against 2 × 2400 = 4800, out of
    // 16800.
    QTest::newRow("exemple à trois articles")
        << Items{{100, 50, 2}, {60, 40, 3}, {150, 80, 1}} << 3.10
        << QList<double>{1.00, (150.0 * 4800 / 16800 + 60) / 100, 150.0 * 12000 / 16800 / 100} << 0
        << 137.0 << 2.0;
    // With a 2 cm overlap, each further lé adds 135 cm: (300 - 2) / 135 = 2.2, so three lés of 150
    // cm, or 4.50 m. Turned, two lés of 300 cm would use 6.00 m. The piece counts as one cut, not
    // three.
    QTest::newRow("pièce en trois lés") << Items{{300, 150, 1}} << 4.50 << QList<double>{4.50} << 1
                                        << 137.0 << 2.0;
    QTest::newRow("liste vide") << Items{} << 0.0 << QList<double>{} << 0 << 137.0 << 2.0;

    // La hauteur de 200 interdit de tourner la pièce : seule la largeur décide.
    QTest::newRow("largeur égale à la laize")
        << Items{{137, 200, 1}} << 2.00 << QList<double>{2.00} << 0 << 137.0 << 2.0;
    // This row and the next bracket the tolerance: an excess of 0.000001 cm still counts as
    // fitting, twice that forces a cut.
    QTest::newRow("laize dépassée d'un millionième")
        << Items{{137.000001, 200, 1}} << 2.00 << QList<double>{2.00} << 0 << 137.0 << 2.0;
    // Deux millionièmes : deux lés de 101 cm sur 137,000002 de long, la découpe la plus courte.
    QTest::newRow("laize dépassée de deux millionièmes")
        << Items{{137.000002, 200, 1}} << 2.74000004 << QList<double>{2.74000004} << 1 << 137.0
        << 2.0;

    // Recouvrement égal à la laize : ignoré, trois lés de 5/3 cm au lieu d'une division par zéro.
    // 390,6 / 3 vaut 130,2 mais le rapport se calcule en 3,0000000000000004 : trois lés, pas quatre.
    QTest::newRow("rapport entier à l'arrondi près")
        << Items{{386.6, 200, 1}} << 6.00 << QList<double>{6.00} << 1 << 130.2 << 2.0;
    // Without the overlap, 5 / 2 rounds up to three lés, each 5 cm long: 15 cm, or 0.15 m.
    QTest::newRow("recouvrement égal à la laize")
        << Items{{5, 5, 1}} << 0.15 << QList<double>{0.15} << 1 << 2.0 << 2.0;
    // An overlap below the laize is applied even when little is left: (5 - 1.9) / (2 - 1.9) = 31
    // lés of 5 cm, or 1.55 m.
    QTest::newRow("recouvrement juste sous la laize")
        << Items{{5, 5, 1}} << 1.55 << QList<double>{1.55} << 1 << 2.0 << 1.9;

    // 100 × 50 et 50 × 100 sont une même taille : leur compte commun fait préférer 40 en travers.
    QTest::newRow("deux sens comptés ensemble")
        << Items{{60, 40, 1}, {40, 60, 1}} << 0.60 << QList<double>{0.30, 0.30} << 0 << 100.0
        << 0.0;
    // À longueurs égales, le sens le plus court en long : deux bandes de 50, pas une de 100.
    QTest::newRow("longueurs égales : le plus court en long")
        << Items{{50, 100, 2}, {50, 50, 1}} << 1.00
        << QList<double>{(50.0 * 5000 / 7500 + 50) / 100, 50.0 * 2500 / 7500 / 100} << 0 << 150.0
        << 0.0;
    // 60 + 40 fills the 100 cm exactly, so both pieces share one 150 cm band, by area: 9000 and
    // 4040 out of 13040. Sides of 150 and 101 exceed the laize, which rules out turning either
    // piece.
    QTest::newRow("nouvelle colonne dans la largeur libre")
        << Items{{60, 150, 1}, {40, 101, 1}} << 1.50
        << QList<double>{150.0 * 9000 / 13040 / 100, 150.0 * 4040 / 13040 / 100} << 0 << 100.0
        << 0.0;
    // One centimetre more and 60 + 41 no longer fits in 100: the second piece opens its own band,
    // giving 150 + 101 = 251 cm, and each item carries its own length.
    QTest::newRow("largeur libre insuffisante")
        << Items{{60, 150, 1}, {41, 101, 1}} << 2.51 << QList<double>{1.50, 1.01} << 0 << 100.0
        << 0.0;
    // The 30 cm column holds 120 cm of the 150 available. The 25 × 30 piece is narrower than the
    // column and 120 + 30 = 150, so it adds no length and the three items split the band by area.
    QTest::newRow("empilée dans une colonne assez large")
        << Items{{70, 150, 1}, {30, 120, 1}, {25, 30, 1}} << 1.50
        << QList<double>{150.0 * 10500 / 14850 / 100, 150.0 * 3600 / 14850 / 100,
                         150.0 * 750 / 14850 / 100}
        << 0 << 100.0 << 0.0;
    // Here the width is what overshoots, by half a millionth: 30.0000005 in a 30 cm column. The
    // length is exact, 121 + 29 = 150.
    QTest::newRow("empilée à un millionième près")
        << Items{{70, 150, 1}, {30, 121, 1}, {30.0000005, 29, 1}} << 1.50
        << QList<double>{150.0 * 10500 / (10500 + 3630 + 30.0000005 * 29) / 100,
                         150.0 * 3630 / (10500 + 3630 + 30.0000005 * 29) / 100,
                         150.0 * (30.0000005 * 29) / (10500 + 3630 + 30.0000005 * 29) / 100}
        << 0 << 100.0 << 0.0;
    // Trois pièces de 50,0000003 tiennent dans une colonne de 150 à la tolérance près.
    QTest::newRow("colonne remplie à un millionième près")
        << Items{{70, 150, 1}, {30, 50.0000003, 3}} << 1.50
        << QList<double>{150.0 * 10500 / (10500 + 3 * 30 * 50.0000003) / 100,
                         150.0 * (3 * (30 * 50.0000003)) / (10500 + 3 * 30 * 50.0000003) / 100}
        << 0 << 100.0 << 0.0;
    // Same layout with the excess on the length: 121 + 29.0000005 goes past 150 by half a
    // millionth and is still accepted.
    QTest::newRow("longueur libre à un millionième près")
        << Items{{70, 150, 1}, {30, 121, 1}, {30, 29.0000005, 1}} << 1.50
        << QList<double>{150.0 * 10500 / (10500 + 3630 + 30 * 29.0000005) / 100,
                         150.0 * 3630 / (10500 + 3630 + 30 * 29.0000005) / 100,
                         150.0 * (30 * 29.0000005) / (10500 + 3630 + 30 * 29.0000005) / 100}
        << 0 << 100.0 << 0.0;
    // At 31 × 30 the piece fits the free length but not the 30 cm column in that direction. It
    // takes a new 30 cm band, and its share is the whole of that band, 0.30.
    QTest::newRow("colonne trop étroite pour empiler")
        << Items{{70, 150, 1}, {30, 120, 1}, {31, 30, 1}} << 1.80
        << QList<double>{150.0 * 10500 / 14100 / 100, 150.0 * 3600 / 14100 / 100, 0.30} << 0
        << 100.0 << 0.0;

    // Saisies absurdes : l'article est ignoré, les autres sont posés normalement.
    const Calculs::Item normal{100, 50, 2};
    // An ignored item keeps its place with a share of 0, so shares stay aligned with the items by
    // index. The valid item still gives its usual 1.00 m.
    QTest::newRow("largeur NaN") << Items{{pasUnNombre, 50, 1}, normal} << 1.00
                                 << QList<double>{0, 1.00} << 0 << 137.0 << 2.0;
    QTest::newRow("hauteur infinie") << Items{{50, infini, 1}, normal} << 1.00
                                     << QList<double>{0, 1.00} << 0 << 137.0 << 2.0;
    QTest::newRow("largeur 1e9") << Items{{1e9, 50, 1}, normal} << 1.00
                                 << QList<double>{0, 1.00} << 0 << 137.0 << 2.0;
    QTest::newRow("cote négative") << Items{{-100, 50, 1}, normal} << 1.00
                                   << QList<double>{0, 1.00} << 0 << 137.0 << 2.0;
    QTest::newRow("aucun exemplaire") << Items{{100, 50, 0}, normal} << 1.00
                                      << QList<double>{0, 1.00} << 0 << 137.0 << 2.0;
    QTest::newRow("exemplaires négatifs") << Items{{100, 50, -3}, normal} << 1.00
                                          << QList<double>{0, 1.00} << 0 << 137.0 << 2.0;
    // 100001 is one above the largest accepted count; the plate table has a row with exactly
    // 100000.
    QTest::newRow("trop d'exemplaires") << Items{{1, 1, 100001}, normal} << 1.00
                                        << QList<double>{0, 1.00} << 0 << 137.0 << 2.0;
    // The 10000 cm limit on a side is inclusive; the next row goes over it by 0.001 cm and gets
    // nothing.
    QTest::newRow("côté de 100 m admis") << Items{{100, 10000, 1}} << 100.00
                                         << QList<double>{100.00} << 0 << 137.0 << 2.0;
    QTest::newRow("côté au-delà de 100 m") << Items{{100, 10000.001, 1}} << 0.0
                                           << QList<double>{0} << 0 << 137.0 << 2.0;
    // Laize à peine plus large que le recouvrement : des millions de lés, l'article est ignoré.
    QTest::newRow("lés innombrables") << Items{{300, 150, 1}, normal} << 0.0
                                      << QList<double>{0, 0} << 0 << 2.0001 << 2.0;
    // An unusable laize cancels the whole calculation, not one item, yet the result still has one
    // zero share per item.
    QTest::newRow("laize NaN") << Items{normal} << 0.0 << QList<double>{0} << 0 << pasUnNombre << 2.0;
    QTest::newRow("laize infinie") << Items{normal} << 0.0 << QList<double>{0} << 0 << infini
                                   << 2.0;
    QTest::newRow("laize nulle") << Items{normal} << 0.0 << QList<double>{0} << 0 << 0.0 << 2.0;
    QTest::newRow("laize négative") << Items{normal} << 0.0 << QList<double>{0} << 0 << -137.0
                                    << 2.0;
    // Unlike the laize, an unusable overlap does not cancel the calculation: 300 / 137 = 2.19
    // still rounds up to three lés of 150 cm.
    QTest::newRow("recouvrement NaN") << Items{{300, 150, 1}} << 4.50 << QList<double>{4.50} << 1
                                      << 137.0 << pasUnNombre;
    QTest::newRow("recouvrement négatif") << Items{{300, 150, 1}} << 4.50 << QList<double>{4.50}
                                          << 1 << 137.0 << -5.0;
}

void TestCalculs::surRouleau()
{
    QFETCH(Items, items);
    QFETCH(double, laize);
    QFETCH(double, recouvrement);
    QFETCH(double, quantite);
    QFETCH(QList<double>, parts);
    QFETCH(int, decoupes);

    const Pose pose = Calculs::surRouleau(items, laize, recouvrement);
    // Absolute tolerance, in metres. A NaN result makes the comparison false and so fails the
    // test.
    QVERIFY2(std::abs(pose.quantiteConsommee - quantite) <= 1e-9,
             qPrintable(QString::number(pose.quantiteConsommee, 'g', 12)));
    QString ecart;
    QVERIFY2(prochesDe(pose.parts, parts, ecart), qPrintable(ecart));
    QCOMPARE(pose.decoupes, decoupes);
}

void TestCalculs::surPlaques_data()
{
    colonnesPose();
    QTest::addColumn<double>("largeurPlaque");
    QTest::addColumn<double>("hauteurPlaque");

    // Turned, the plate is 200 wide and 300 long. Six 100 × 50 pieces make three bands of 50, two
    // 120 × 80 pieces one band of 120: 150 / 300 = 0.5 and 120 / 300 = 0.4. The 30 cm left are
    // enough to charge the used length only.
    QTest::newRow("exemple tourné à 0,9 plaque")
        << Items{{100, 50, 6}, {120, 80, 2}} << 0.9 << QList<double>{0.5, 0.4} << 0 << 300.0
        << 200.0;
    // Unturned, 180 of 200 leaves 20 cm, too little to keep, so a whole plate would be charged.
    // Turned, 250 of 300 leaves 50 cm, and 250 / 300 is the cheaper result.
    QTest::newRow("exemple 250 × 180") << Items{{250, 180, 1}} << 250.0 / 300
                                       << QList<double>{250.0 / 300} << 0 << 300.0 << 200.0;
    QTest::newRow("liste vide") << Items{} << 0.0 << QList<double>{} << 0 << 300.0 << 200.0;
    QTest::newRow("plaque carrée") << Items{{150, 150, 1}} << 0.75 << QList<double>{0.75} << 0
                                   << 200.0 << 200.0;
    // This row and the two after it fix the offcut rule: from 30 cm left, less a tiny tolerance,
    // only the used height is charged; at 29.99 cm the whole plate is.
    QTest::newRow("30 cm restants : hauteur utilisée") << Items{{100, 70, 1}} << 0.70
                                                       << QList<double>{0.70} << 0 << 100.0 << 100.0;
    QTest::newRow("29,9999995 cm restants : hauteur utilisée")
        << Items{{100, 70.0000005, 1}} << 0.700000005 << QList<double>{0.700000005} << 0 << 100.0
        << 100.0;
    QTest::newRow("29,99 cm restants : plaque entière") << Items{{100, 70.01, 1}} << 1.0
                                                        << QList<double>{1.0} << 0 << 100.0 << 100.0;
    // Une plaque pleine dans chaque sens : le premier sens garde ses parts moitié-moitié.
    QTest::newRow("sens égaux : le premier") << Items{{200, 50, 1}, {100, 50, 1}} << 1.0
                                             << QList<double>{0.5, 0.5} << 0 << 200.0 << 100.0;
    // Trop haute pour la plaque : coupée en deux tronçons, chacun sur sa plaque.
    QTest::newRow("pièce coupée en tronçons") << Items{{100, 100, 1}} << 2.0
                                              << QList<double>{2.0} << 1 << 100.0 << 50.0;
    // Les deux découpes font deux pièces : la première (30 × 70 en largeur 50) est gardée.
    QTest::newRow("découpes égales : la première")
        << Items{{60, 70, 1}, {45, 15, 3}} << 1.70
        << QList<double>{(100.0 * 70 / 85 * 2100 / 2775 + 70.0 * 2100 / 2775) / 100,
                         (100.0 * 70 / 85 * 675 / 2775 + 70.0 * 675 / 2775 + 100.0 * 15 / 85) / 100}
        << 1 << 100.0 << 50.0;
    QTest::newRow("pièce ignorée") << Items{{pasUnNombre, 50, 1}, {150, 150, 1}} << 0.75
                                   << QList<double>{0, 0.75} << 0 << 200.0 << 200.0;
    // As with the roll, an unusable plate dimension gives a zero quantity and one zero share per
    // item.
    QTest::newRow("plaque de largeur nulle") << Items{{100, 50, 1}} << 0.0 << QList<double>{0} << 0
                                             << 0.0 << 200.0;
    QTest::newRow("plaque de hauteur NaN") << Items{{100, 50, 1}} << 0.0 << QList<double>{0} << 0
                                           << 300.0 << pasUnNombre;
    // Dix mille plaques d'une bande chacune, empilées sans parcours quadratique.
    QTest::newRow("cent mille pièces") << Items{{10, 90, 100000}} << 10000.0
                                       << QList<double>{10000.0} << 0 << 100.0 << 100.0;
}

void TestCalculs::surPlaques()
{
    QFETCH(Items, items);
    QFETCH(double, largeurPlaque);
    QFETCH(double, hauteurPlaque);
    QFETCH(double, quantite);
    QFETCH(QList<double>, parts);
    QFETCH(int, decoupes);

    const Pose pose = Calculs::surPlaques(items, largeurPlaque, hauteurPlaque);
    // The quantity here is a number of plates, possibly fractional, where surRouleau gives metres.
    QVERIFY2(std::abs(pose.quantiteConsommee - quantite) <= 1e-9,
             qPrintable(QString::number(pose.quantiteConsommee, 'g', 12)));
    QString ecart;
    QVERIFY2(prochesDe(pose.parts, parts, ecart), qPrintable(ecart));
    QCOMPARE(pose.decoupes, decoupes);
}

void TestCalculs::bornePiecesParCalcul()
{
    // Cent mille pièces de 10 × 10, dix par bande : 1000 m. La pièce suivante dépasse la borne.
    const Pose pose = Calculs::surRouleau({{10, 10, 100000}, {10, 10, 1}}, 100, 0);
    // The limit covers the pieces of the whole calculation, not each item: the second item is
    // valid by itself but would be piece 100001.
    QCOMPARE(pose.quantiteConsommee, 1000.0);
    // The extra parentheses keep the preprocessor from splitting the braced list at its comma.
    QCOMPARE(enListe(pose.parts), (QList<double>{1000.0, 0.0}));

    // Trois lés par exemplaire : 3 × 40 000 pièces dépassent la borne, l'article est ignoré.
    const Pose decoupee = Calculs::surRouleau({{300, 150, 40000}, {100, 50, 2}}, 137, 2);
    // 40000 alone is under the limit; the count after cutting, 120000, is what rules the item out.
    // The two 100 × 50 pieces remain, for 1.00 m.
    QCOMPARE(decoupee.quantiteConsommee, 1.0);
    // An ignored item adds no cut either, even though it would have needed cutting.
    QCOMPARE(decoupee.decoupes, 0);
}

void TestCalculs::metresLineaires_data()
{
    QTest::addColumn<Reel>("largeur");
    QTest::addColumn<Reel>("hauteur");
    // Cells must have the exact column type, hence the LL suffix on the literals below.
    QTest::addColumn<long long>("quantite");
    QTest::addColumn<Reel>("laize");
    QTest::addColumn<double>("recouvrement");
    QTest::addColumn<Reel>("attendu");

    QTest::newRow("pièce en trois lés") << Reel(300) << Reel(150) << 1LL << Reel(137) << 2.0
                                        << Reel(4.5);
    QTest::newRow("deux exemplaires") << Reel(100) << Reel(50) << 2LL << Reel(137) << 2.0
                                      << Reel(1.0);
    // 1/3 de mètre par exemplaire : arrondi au centième.
    QTest::newRow("arrondi au centième") << Reel(100) << Reel(33.333) << 1LL << Reel(137) << 2.0
                                         << Reel(0.33);
    // Unusable input is expected to give an empty optional here, not 0, so a caller can tell "no
    // result" from a length.
    QTest::newRow("aucun exemplaire") << Reel(100) << Reel(50) << 0LL << Reel(137) << 2.0 << Reel();
    QTest::newRow("hauteur absente") << Reel(100) << Reel() << 1LL << Reel(137) << 2.0 << Reel();
    QTest::newRow("laize nulle") << Reel(100) << Reel(50) << 1LL << Reel(0) << 2.0 << Reel();
    QTest::newRow("laize absente") << Reel(100) << Reel(50) << 1LL << Reel() << 2.0 << Reel();
    QTest::newRow("largeur NaN") << Reel(pasUnNombre) << Reel(50) << 1LL << Reel(137) << 2.0 << Reel();
    QTest::newRow("largeur 1e9") << Reel(1e9) << Reel(50) << 1LL << Reel(137) << 2.0 << Reel();
    QTest::newRow("un milliard d'exemplaires") << Reel(100) << Reel(50) << 1000000000LL << Reel(137)
                                               << 2.0 << Reel();
    QTest::newRow("laize infinie") << Reel(100) << Reel(50) << 1LL << Reel(infini) << 2.0 << Reel();
}

void TestCalculs::metresLineaires()
{
    QFETCH(Reel, largeur);
    QFETCH(Reel, hauteur);
    QFETCH(long long, quantite);
    QFETCH(Reel, laize);
    QFETCH(double, recouvrement);
    QFETCH(Reel, attendu);

    // Optionals compare with their own equality: both empty, or both holding the same double, with
    // no tolerance. That suits results rounded to the hundredth.
    QCOMPARE(Calculs::metresLineaires(largeur, hauteur, quantite, laize, recouvrement), attendu);
}

void TestCalculs::surface_data()
{
    QTest::addColumn<Reel>("largeur");
    QTest::addColumn<Reel>("hauteur");
    QTest::addColumn<Entier>("quantite");
    // A plain double: unlike metresLineaires, surface answers 0.0 for missing or absurd input.
    QTest::addColumn<double>("attendu");

    // Sides are in centimetres and the result in square metres: 100 × 50 × 2 = 10000 cm², or 1 m².
    QTest::newRow("100 × 50 × 2") << Reel(100) << Reel(50) << Entier(2) << 1.0;
    QTest::newRow("200 × 100 × 3") << Reel(200) << Reel(100) << Entier(3) << 6.0;
    QTest::newRow("aucun exemplaire") << Reel(100) << Reel(50) << Entier(0) << 0.0;
    QTest::newRow("quantité absente") << Reel(100) << Reel(50) << Entier() << 0.0;
    QTest::newRow("largeur absente") << Reel() << Reel(50) << Entier(1) << 0.0;
    QTest::newRow("hauteur négative") << Reel(100) << Reel(-50) << Entier(1) << 0.0;
    QTest::newRow("largeur NaN") << Reel(pasUnNombre) << Reel(50) << Entier(1) << 0.0;
    QTest::newRow("hauteur infinie") << Reel(100) << Reel(infini) << Entier(1) << 0.0;
    QTest::newRow("largeur 1e9") << Reel(1e9) << Reel(50) << Entier(1) << 0.0;
    // The 10000 cm side limit is inclusive here too: 10000 × 100 cm² is 100 m².
    QTest::newRow("100 m de côté") << Reel(10000) << Reel(100) << Entier(1) << 100.0;
    QTest::newRow("trop d'exemplaires") << Reel(100) << Reel(50) << Entier(100001) << 0.0;
}

void TestCalculs::surface()
{
    QFETCH(Reel, largeur);
    QFETCH(Reel, hauteur);
    QFETCH(Entier, quantite);
    QFETCH(double, attendu);

    QCOMPARE(Calculs::surface(largeur, hauteur, quantite), attendu);
}

void TestCalculs::partsAuCentieme_data()
{
    QTest::addColumn<double>("quantite");
    QTest::addColumn<QList<double>>("parts");
    QTest::addColumn<QList<double>>("attendu");

    // Rounded down, the shares give 3 × 0.33 = 0.99. The missing hundredth goes to the first
    // share, since the lost fractions are equal.
    QTest::newRow("tiers égaux") << 1.0 << QList<double>{1.0 / 3, 1.0 / 3, 1.0 / 3}
                                 << QList<double>{0.34, 0.33, 0.33};
    // In hundredths, rounding down gives 12, 45 and 42, a sum of 99. The second share lost the
    // most, 0.6, so it receives the missing one.
    QTest::newRow("plus grosse fraction perdue d'abord")
        << 1.0 << QList<double>{0.123, 0.456, 0.421} << QList<double>{0.12, 0.46, 0.42};
    // The target is 80 hundredths away, but each share gains one at most, so the sum stays at
    // 0.22.
    QTest::newRow("au plus un centième par part") << 1.0 << QList<double>{0.1, 0.1}
                                                  << QList<double>{0.11, 0.11};
    // Shares are only ever topped up: a target below their sum takes nothing away.
    QTest::newRow("cible sous la somme") << 0.99 << QList<double>{0.5, 0.5}
                                         << QList<double>{0.5, 0.5};
    // Rounding down gives 1.00 + 1.02 + 1.07 = 3.09. The second share lost about 0.86 of a
    // hundredth, the largest loss, and becomes 1.03 to reach 3.10.
    QTest::newRow("exemple à trois articles")
        << 3.1 << QList<double>{1.0, 150.0 * 4800 / 16800 / 100 + 0.6, 150.0 * 12000 / 16800 / 100}
        << QList<double>{1.00, 1.03, 1.07};
    // 0,29 × 100 donne 28,999999999999996 : la tolérance rend le centième.
    QTest::newRow("centième à l'arrondi près") << 0.28 << QList<double>{0.29} << QList<double>{0.29};
    QTest::newRow("aucune part") << 0.0 << QList<double>{} << QList<double>{};
}

void TestCalculs::partsAuCentieme()
{
    QFETCH(double, quantite);
    QFETCH(QList<double>, parts);
    QFETCH(QList<double>, attendu);

    // The Pose is filled by hand, so the rounding is tested without running a layout.
    Pose pose;
    pose.quantiteConsommee = quantite;
    pose.parts.assign(parts.begin(), parts.end());
    QCOMPARE(enListe(pose.partsAuCentieme()), attendu);
}

void TestCalculs::machineSuggeree_data()
{
    QTest::addColumn<double>("laize");
    QTest::addColumn<int>("attendue"); // 0 : aucune

    // Machines 2 and 4 are both 137 wide; the first in the list wins the tie.
    QTest::newRow("la plus étroite suffisante") << 137.0 << 2;
    QTest::newRow("juste au-dessus : la plus large") << 137.5 << 1;
    QTest::newRow("trop large pour toutes") << 161.0 << 0;
    // A machine without a recorded width is chosen when no width is required, ahead of the wider
    // ones.
    QTest::newRow("laize nulle : la machine sans largeur") << 0.0 << 3;
    QTest::newRow("laize NaN") << pasUnNombre << 0;
}

void TestCalculs::machineSuggeree()
{
    QFETCH(double, laize);
    QFETCH(int, attendue);

    // The widest machine comes first on purpose for this table: taking the first one that fits
    // would return 1 for a laize of 137 instead of 2.
    const QList<MachineEssai> machines{{1, 160.0}, {2, 137.0}, {3, std::nullopt}, {4, 137.0}};
    const auto machine = Calculs::machineSuggeree(machines, laize,
                                                  [](const MachineEssai &m) { return m.laizeMax; });
    // The result is tested before it is dereferenced. No machine in the list has id 0, so 0 can
    // stand for "none".
    QCOMPARE(machine ? machine->id : 0, attendue);
}

// Generates a main without a GUI application, so no display is needed. The .moc include after it
// is required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCalculs)
#include "tst_calculs.moc"
