/*
 * Checks how numbers, units, durations and dates are written in French for display, and how typed
 * numbers are read back. Optional values run through most number tables, because a missing value
 * must become a dash, an empty field or a fixed phrase depending on the function. The tests start
 * under an American default locale, and a later one switches among several, so any formatting that
 * leans on the default shows up. Relative dates and appointments receive their reference moment as
 * an argument, so results do not depend on the clock.
 */
#include "outils/format.h"

#include <QLocale>
#include <QTest>

#include <cmath>
#include <limits>

using Nombre = std::optional<double>;
// Qt Test keeps table values in its metatype system, so the optional type must be declared before
// it can be a column.
Q_DECLARE_METATYPE(Nombre)

namespace QTest {
// Makes a failed comparison print the value. Seventeen digits are enough to tell two different
// doubles apart, which matters when they differ only in the last bits. The specialisation must
// stand before the first QCOMPARE on this type.
template <>
char *toString(const Nombre &valeur)
{
    // Qt Test frees the text with delete[], so it has to be a copy made by qstrdup. The temporary
    // byte array lives until the end of the statement, long enough to be copied.
    return qstrdup(valeur ? QByteArray::number(*valeur, 'g', 17).constData() : "aucun");
}
} // namespace QTest

namespace {

const Nombre aucun = std::nullopt;
const double pasUnNombre = std::numeric_limits<double>::quiet_NaN();

// Short way to write a local date and time. Left out, the time is midnight, which rendezVous
// treats as a date without an hour.
QDateTime le(int a, int m, int j, int h = 0, int min = 0, int s = 0)
{
    return QDateTime(QDate(a, m, j), QTime(h, min, s));
}

} // namespace

class TestFormat : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // L'application met le français par défaut ; ici une autre langue, pour
        // vérifier que rien ne dépend de la locale par défaut ni de la machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void nombre_data()
    {
        QTest::addColumn<Nombre>("valeur");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("aucun") << aucun << QStringLiteral("—");
        // A NaN is present in the optional but cannot be shown, so it gets the same dash as a
        // missing value.
        QTest::newRow("pas un nombre") << Nombre(pasUnNombre) << QStringLiteral("—");
        QTest::newRow("mille deux cent trente-quatre et demi") << Nombre(1234.5) << QStringLiteral("1 234,5");
        QTest::newRow("entier sans décimales") << Nombre(2.0) << QStringLiteral("2");
        QTest::newRow("zéro") << Nombre(0) << QStringLiteral("0");
        // Negative zero compares equal to zero but would print with a minus sign if it were
        // formatted directly.
        QTest::newRow("zéro négatif") << Nombre(-0.0) << QStringLiteral("0");
        QTest::newRow("moins d'un") << Nombre(0.5) << QStringLiteral("0,5");
        QTest::newRow("cent") << Nombre(100) << QStringLiteral("100");
        QTest::newRow("mille") << Nombre(1000) << QStringLiteral("1 000");
        QTest::newRow("millions") << Nombre(1234567.891) << QStringLiteral("1 234 567,89");
        QTest::newRow("deux décimales au plus") << Nombre(12.3456) << QStringLiteral("12,35");
        // Rounding comes before grouping: 999.999 becomes 1000.00, then gains its separator and
        // loses its zeros. Grouping chosen from the original value would miss the space.
        QTest::newRow("retenue jusqu'aux milliers") << Nombre(999.999) << QStringLiteral("1 000");
        // 0.125 is exact in binary, so this is a true half. It goes away from zero to 0,13, where
        // rounding to even would give 0,12.
        QTest::newRow("moitié vers le haut") << Nombre(0.125) << QStringLiteral("0,13");
        // The nearest double to 2.675 lies slightly below it, so rounding the binary value would
        // give 2,67. The expected 2,68 means that rounding works on the decimal form as written.
        // The next row does the same with 1.005.
        QTest::newRow("écrit 2,675") << Nombre(2.675) << QStringLiteral("2,68");
        QTest::newRow("écrit 1,005") << Nombre(1.005) << QStringLiteral("1,01");
        QTest::newRow("négatif") << Nombre(-1234.5) << QStringLiteral("-1 234,5");
        // The sign must be decided after rounding, or -0.001 would be shown as "-0".
        QTest::newRow("négatif arrondi à zéro") << Nombre(-0.001) << QStringLiteral("0");
        QTest::newRow("moitié négative loin de zéro") << Nombre(-0.125) << QStringLiteral("-0,13");
    }

    void nombre()
    {
        QFETCH(Nombre, valeur);
        QFETCH(QString, attendu);
        const QString ecrit = Format::nombre(valeur);
        QCOMPARE(ecrit, attendu);
        // Des espaces ordinaires seulement entre les groupes.
        QVERIFY(!ecrit.contains(QChar(0x202F)));
        // French locale data groups digits with no-break spaces. They look like ordinary ones in a
        // failure message, so they are looked for by code.
        QVERIFY(!ecrit.contains(QChar(0x00A0)));
    }

    void montant_data()
    {
        QTest::addColumn<Nombre>("valeur");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("aucun") << aucun << QStringLiteral("—");
        // Zero is a real amount and keeps its currency, unlike a missing one, which is a bare
        // dash.
        QTest::newRow("zéro") << Nombre(0) << QStringLiteral("0 DT HT");
        QTest::newRow("avec milliers") << Nombre(2450.5) << QStringLiteral("2 450,5 DT HT");
        // Display stops at two decimals, so 1234.567 is shown as 1 234,57. The third decimal is
        // kept only by saisie.
        QTest::newRow("trois décimales") << Nombre(1234.567) << QStringLiteral("1 234,57 DT HT");
    }

    void montant()
    {
        QFETCH(Nombre, valeur);
        QFETCH(QString, attendu);
        QCOMPARE(Format::montant(valeur), attendu);
    }

    void quantite_data()
    {
        QTest::addColumn<Nombre>("valeur");
        QTest::addColumn<QString>("unite");
        QTest::addColumn<QString>("attendu");
        // The unit is dropped along with the value, so the dash stands alone.
        QTest::newRow("aucune") << aucun << QStringLiteral("rouleau") << QStringLiteral("—");
        QTest::newRow("trois rouleaux") << Nombre(3) << QStringLiteral("rouleau") << QStringLiteral("3 rouleaux");
        // French keeps the singular below two, so 1.5 takes "rouleau" and not "rouleaux".
        QTest::newRow("un rouleau et demi") << Nombre(1.5) << QStringLiteral("rouleau") << QStringLiteral("1,5 rouleau");
        QTest::newRow("négatif au pluriel") << Nombre(-3) << QStringLiteral("plaque") << QStringLiteral("-3 plaques");
        QTest::newRow("mètres") << Nombre(5) << QStringLiteral("m") << QStringLiteral("5 m");
        QTest::newRow("mètres linéaires") << Nombre(12.25) << QStringLiteral("ml") << QStringLiteral("12,25 ml");
        QTest::newRow("mètres carrés") << Nombre(1250.5) << QStringLiteral("m²") << QStringLiteral("1 250,5 m²");
    }

    void quantite()
    {
        QFETCH(Nombre, valeur);
        QFETCH(QString, unite);
        QFETCH(QString, attendu);
        QCOMPARE(Format::quantite(valeur, unite), attendu);
    }

    void unitePour_data()
    {
        QTest::addColumn<QString>("unite");
        QTest::addColumn<double>("valeur");
        QTest::addColumn<QString>("attendu");
        // A word in -eau takes x instead of s.
        QTest::newRow("en -eau") << QStringLiteral("rouleau") << 2.0 << QStringLiteral("rouleaux");
        QTest::newRow("panneau") << QStringLiteral("panneau") << 7.0 << QStringLiteral("panneaux");
        // The limit is 2 exactly, and the value is compared as given without rounding: 1.99 stays
        // singular.
        QTest::newRow("juste sous deux") << QStringLiteral("rouleau") << 1.99 << QStringLiteral("rouleau");
        QTest::newRow("un") << QStringLiteral("plaque") << 1.0 << QStringLiteral("plaque");
        QTest::newRow("zéro négatif") << QStringLiteral("plaque") << -0.0 << QStringLiteral("plaque");
        // The size is compared without its sign, so -2 is plural just like 2.
        QTest::newRow("valeur absolue") << QStringLiteral("plaque") << -2.0 << QStringLiteral("plaques");
        QTest::newRow("pluriel en s") << QStringLiteral("feuille") << 10.0 << QStringLiteral("feuilles");
        QTest::newRow("accents") << QStringLiteral("bâche") << 3.0 << QStringLiteral("bâches");
        // Three letters is the shortest word that takes an s. Shorter ones, such as m, ml and lé,
        // are left as they are.
        QTest::newRow("trois lettres") << QStringLiteral("kit") << 3.0 << QStringLiteral("kits");
        // What counts is being a letter, not being a Latin one, so a Cyrillic word also gets the
        // s.
        QTest::newRow("autre alphabet") << QStringLiteral("лист") << 3.0 << QStringLiteral("листs");
        QTest::newRow("m") << QStringLiteral("m") << 10.0 << QStringLiteral("m");
        QTest::newRow("ml") << QStringLiteral("ml") << 10.0 << QStringLiteral("ml");
        QTest::newRow("deux caractères") << QStringLiteral("lé") << 10.0 << QStringLiteral("lé");
        QTest::newRow("m²") << QStringLiteral("m²") << 10.0 << QStringLiteral("m²");
        // One character that is not a letter is enough to leave the unit alone, whether it is a
        // digit, a hyphen or a space. This keeps symbols and compound units intact.
        QTest::newRow("chiffre") << QStringLiteral("m2s") << 10.0 << QStringLiteral("m2s");
        QTest::newRow("tiret") << QStringLiteral("tube-pvc") << 10.0 << QStringLiteral("tube-pvc");
        QTest::newRow("espace") << QStringLiteral("kit pose") << 10.0 << QStringLiteral("kit pose");
        QTest::newRow("finit par s") << QStringLiteral("colis") << 4.0 << QStringLiteral("colis");
        QTest::newRow("finit par x") << QStringLiteral("prix") << 4.0 << QStringLiteral("prix");
        QTest::newRow("finit par z") << QStringLiteral("gaz") << 4.0 << QStringLiteral("gaz");
        // Only a small s, x or z at the end blocks the added s, so a capital S does not.
        QTest::newRow("S majuscule") << QStringLiteral("KITS") << 4.0 << QStringLiteral("KITSs");
        QTest::newRow("vide") << QString() << 4.0 << QString();
    }

    void unitePour()
    {
        QFETCH(QString, unite);
        QFETCH(double, valeur);
        QFETCH(QString, attendu);
        QCOMPARE(Format::unitePour(unite, valeur), attendu);
    }

    void pluriel_data()
    {
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("mot");
        QTest::addColumn<QString>("forme");
        QTest::addColumn<QString>("attendu");
        // Zero stays singular, as French wants, even when a plural form is supplied.
        QTest::newRow("zéro") << qint64(0) << QStringLiteral("travail") << QStringLiteral("travaux") << QStringLiteral("0 travail");
        QTest::newRow("un") << qint64(1) << QStringLiteral("travail") << QStringLiteral("travaux") << QStringLiteral("1 travail");
        QTest::newRow("deux, forme donnée") << qint64(2) << QStringLiteral("travail") << QStringLiteral("travaux") << QStringLiteral("2 travaux");
        QTest::newRow("deux, s ajouté") << qint64(2) << QStringLiteral("point") << QString() << QStringLiteral("2 points");
        // Here the sign counts: -3 is below two and stays singular, whereas unitePour works with
        // the absolute value.
        QTest::newRow("négatif") << qint64(-3) << QStringLiteral("point") << QString() << QStringLiteral("-3 point");
        // Counts are written without a separator between thousands, unlike the values written by
        // nombre.
        QTest::newRow("sans groupes") << qint64(12000) << QStringLiteral("copie") << QString() << QStringLiteral("12000 copies");
    }

    void pluriel()
    {
        QFETCH(qint64, n);
        QFETCH(QString, mot);
        QFETCH(QString, forme);
        QFETCH(QString, attendu);
        // A null QString in the table stands for no plural form given, and the function then adds
        // an s to the word itself.
        const std::optional<QString> plurielDonne = forme.isNull() ? std::nullopt : std::optional(forme);
        QCOMPARE(Format::pluriel(n, mot, plurielDonne), attendu);
    }

    void saisie_data()
    {
        QTest::addColumn<Nombre>("valeur");
        QTest::addColumn<QString>("attendu");
        // A field must start empty, so a missing value gives no text here instead of the dash used
        // for display.
        QTest::newRow("aucune") << aucun << QString();
        QTest::newRow("pas un nombre") << Nombre(pasUnNombre) << QString();
        QTest::newRow("entier") << Nombre(3.0) << QStringLiteral("3");
        QTest::newRow("une décimale") << Nombre(2.5) << QStringLiteral("2,5");
        QTest::newRow("zéro") << Nombre(0) << QStringLiteral("0");
        // Trailing zeros are removed only after the comma. Stripping them from the whole text
        // would turn 100 into 1.
        QTest::newRow("zéros de l'entier gardés") << Nombre(100) << QStringLiteral("100");
        QTest::newRow("zéro intérieur gardé") << Nombre(100.1) << QStringLiteral("100,1");
        QTest::newRow("trois décimales au plus") << Nombre(0.1234) << QStringLiteral("0,123");
        // The text goes into an input field, so it has a decimal comma but no spaces between
        // groups.
        QTest::newRow("jamais de groupes") << Nombre(1234567.5) << QStringLiteral("1234567,5");
        QTest::newRow("montant au millime") << Nombre(1234.567) << QStringLiteral("1234,567");
        QTest::newRow("moitié vers le haut") << Nombre(2.0005) << QStringLiteral("2,001");
        QTest::newRow("négatif") << Nombre(-2.5) << QStringLiteral("-2,5");
        // Rounded to three decimals this is zero, and the minus sign must go with the lost digits.
        QTest::newRow("négatif arrondi à zéro") << Nombre(-0.0001) << QStringLiteral("0");
    }

    void saisie()
    {
        QFETCH(Nombre, valeur);
        QFETCH(QString, attendu);
        QCOMPARE(Format::saisie(valeur), attendu);
    }

    void lire_data()
    {
        QTest::addColumn<QString>("texte");
        QTest::addColumn<Nombre>("attendu");
        QTest::newRow("espace fine insécable et virgule") << QStringLiteral("1\u202F234,5") << Nombre(1234.5);
        QTest::newRow("espace insécable") << QStringLiteral("1\u00A0234,5") << Nombre(1234.5);
        QTest::newRow("espace ordinaire") << QStringLiteral("1 234,5") << Nombre(1234.5);
        QTest::newRow("espace fine") << QStringLiteral("12\u2009345") << Nombre(12345);
        QTest::newRow("blancs autour") << QStringLiteral("\t 7 \n") << Nombre(7);
        QTest::newRow("point décimal") << QStringLiteral("2.5") << Nombre(2.5);
        QTest::newRow("négatif") << QStringLiteral("-3,5") << Nombre(-3.5);
        QTest::newRow("signe plus") << QStringLiteral("+2") << Nombre(2);
        // A missing whole part or a missing decimal part is accepted, but the row with a lone
        // comma shows that at least one digit is needed.
        QTest::newRow("sans partie entière") << QStringLiteral(",5") << Nombre(0.5);
        QTest::newRow("point final") << QStringLiteral("5.") << Nombre(5);
        QTest::newRow("exposant") << QStringLiteral("1e3") << Nombre(1000);
        QTest::newRow("vide") << QString() << aucun;
        QTest::newRow("blancs seuls") << QStringLiteral("  ") << aucun;
        // The point is a decimal sign here, not a separator of thousands. With the comma also read
        // as one, the number has two decimal signs and is refused rather than guessed.
        QTest::newRow("point des milliers") << QStringLiteral("1.234,5") << aucun;
        QTest::newRow("deux virgules") << QStringLiteral("1,2,3") << aucun;
        QTest::newRow("virgule seule") << QStringLiteral(",") << aucun;
        QTest::newRow("lettres") << QStringLiteral("abc") << aucun;
        QTest::newRow("unité collée") << QStringLiteral("12m") << aucun;
        // The words inf and nan are refused, so a successful reading gives a finite number.
        QTest::newRow("infini") << QStringLiteral("inf") << aucun;
        QTest::newRow("pas un nombre") << QStringLiteral("nan") << aucun;
        QTest::newRow("hexadécimal") << QStringLiteral("0x10") << aucun;
        // The text is well formed but exceeds the range of a double, so it must give no value
        // instead of infinity.
        QTest::newRow("trop grand") << QStringLiteral("1e999") << aucun;
    }

    void lire()
    {
        QFETCH(QString, texte);
        QFETCH(Nombre, attendu);
        // QCOMPARE allows a small tolerance between plain doubles, but optionals are compared with
        // ==, so the number read must match exactly.
        QCOMPARE(Format::lire(texte), attendu);
    }

    void lireSaisie_data()
    {
        QTest::addColumn<double>("valeur");
        QTest::addColumn<double>("relu");
        QTest::newRow("entier") << 3.0 << 3.0;
        // saisie writes 1234.5678 as "1234,568", and lire turns that into 1234.568. The fourth
        // decimal is lost on the way out.
        QTest::newRow("arrondi au millième") << 1234.5678 << 1234.568;
        QTest::newRow("petit") << 0.1234 << 0.123;
        QTest::newRow("négatif") << -7.0005 << -7.001;
        QTest::newRow("grand") << 9876543.21 << 9876543.21;
    }

    // Ce qu'on met dans un champ se relit au millième près.
    void lireSaisie()
    {
        QFETCH(double, valeur);
        QFETCH(double, relu);
        // Ties the two functions together: lire must accept whatever saisie writes, including the
        // comma and the minus sign. A change to one format has to be matched in the other.
        QCOMPARE(Format::lire(Format::saisie(valeur)), Nombre(relu));
    }

    void dimensions_data()
    {
        QTest::addColumn<Nombre>("largeur");
        QTest::addColumn<Nombre>("hauteur");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("entiers") << Nombre(120) << Nombre(80) << QStringLiteral("120 × 80 cm");
        // Each side follows the rules of nombre, with grouped thousands and a comma, and the unit
        // is written once at the end.
        QTest::newRow("décimales et milliers") << Nombre(1234.5) << Nombre(80.25) << QStringLiteral("1 234,5 × 80,25 cm");
        // One missing side is enough to replace the whole text; the known side is not shown alone.
        QTest::newRow("sans largeur") << aucun << Nombre(80) << QStringLiteral("dimensions à préciser");
        QTest::newRow("sans hauteur") << Nombre(120) << aucun << QStringLiteral("dimensions à préciser");
    }

    void dimensions()
    {
        QFETCH(Nombre, largeur);
        QFETCH(Nombre, hauteur);
        QFETCH(QString, attendu);
        QCOMPARE(Format::dimensions(largeur, hauteur), attendu);
    }

    void bobines_data()
    {
        QTest::addColumn<double>("valeur");
        QTest::addColumn<QString>("attendu");
        // The plural follows the rounded number. 1.96 is below two but is shown as 2, so it needs
        // "bobines"; 1.94 is shown as 1,9 and stays singular.
        QTest::newRow("arrondi à deux") << 1.96 << QStringLiteral("2 bobines");
        QTest::newRow("arrondi sous deux") << 1.94 << QStringLiteral("1,9 bobine");
        // The double nearest to 1.95 is slightly below it, so this half, too, must be rounded from
        // its decimal form.
        QTest::newRow("moitié loin de zéro") << 1.95 << QStringLiteral("2 bobines");
        QTest::newRow("moitié") << 1.25 << QStringLiteral("1,3 bobine");
        QTest::newRow("zéro") << 0.0 << QStringLiteral("0 bobine");
        // 0.04 rounds to 0,0 and is written "0", without the decimal.
        QTest::newRow("presque rien") << 0.04 << QStringLiteral("0 bobine");
        QTest::newRow("deux") << 2.0 << QStringLiteral("2 bobines");
        QTest::newRow("milliers") << 1234.56 << QStringLiteral("1 234,6 bobines");
    }

    void bobines()
    {
        QFETCH(double, valeur);
        QFETCH(QString, attendu);
        QCOMPARE(Format::bobines(valeur), attendu);
    }

    void minutes_data()
    {
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("zéro") << qint64(0) << QStringLiteral("0 min");
        QTest::newRow("sous une heure") << qint64(59) << QStringLiteral("59 min");
        // A whole number of hours leaves the minutes out, so 60 gives "1 h" and not "1 h 00".
        QTest::newRow("une heure") << qint64(60) << QStringLiteral("1 h");
        // After the hour the minutes take two digits: 61 is 1 × 60 + 1, written "1 h 01".
        QTest::newRow("une heure une") << qint64(61) << QStringLiteral("1 h 01");
        QTest::newRow("une heure cinq") << qint64(65) << QStringLiteral("1 h 05");
        QTest::newRow("deux heures quinze") << qint64(135) << QStringLiteral("2 h 15");
        // Hours are not gathered into days, so 1440 minutes remain 24 h.
        QTest::newRow("un jour") << qint64(1440) << QStringLiteral("24 h");
        QTest::newRow("négatif sous une heure") << qint64(-5) << QStringLiteral("-5 min");
        // The sign is written once in front. In C++ both -65 / 60 and -65 % 60 are negative or
        // zero, so the parts must be taken from the absolute value or the minutes would carry a
        // sign as well.
        QTest::newRow("négatif") << qint64(-65) << QStringLiteral("-1 h 05");
    }

    void minutes()
    {
        QFETCH(qint64, n);
        QFETCH(QString, attendu);
        QCOMPARE(Format::minutes(n), attendu);
    }

    void duree_data()
    {
        QTest::addColumn<qint64>("secondes");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("zéro") << qint64(0) << QStringLiteral("0:00");
        QTest::newRow("cinq secondes") << qint64(5) << QStringLiteral("0:05");
        // 75 seconds are 1 × 60 + 15. Minutes have no leading zero, while seconds take two digits.
        QTest::newRow("une minute quinze") << qint64(75) << QStringLiteral("1:15");
        QTest::newRow("cinq minutes") << qint64(300) << QStringLiteral("5:00");
        // There is no hours field: the minutes simply go on past 59.
        QTest::newRow("une heure") << qint64(3600) << QStringLiteral("60:00");
        QTest::newRow("négatif") << qint64(-75) << QStringLiteral("-1:15");
    }

    void duree()
    {
        QFETCH(qint64, secondes);
        QFETCH(QString, attendu);
        QCOMPARE(Format::duree(secondes), attendu);
    }

    void dates_data()
    {
        QTest::addColumn<QDateTime>("d");
        QTest::addColumn<QString>("heure");
        QTest::addColumn<QString>("dateCourte");
        QTest::addColumn<QString>("jour");
        QTest::addColumn<QString>("horodatage");
        QTest::newRow("lundi matin") << le(2024, 3, 4, 9, 5) << QStringLiteral("09:05")
                                     << QStringLiteral("04/03/2024") << QStringLiteral("lundi 04/03")
                                     << QStringLiteral("04/03 09:05");
        QTest::newRow("dimanche soir") << le(2025, 12, 28, 23, 59) << QStringLiteral("23:59")
                                       << QStringLiteral("28/12/2025") << QStringLiteral("dimanche 28/12")
                                       << QStringLiteral("28/12 23:59");
        // L'heure portée par la date, sans conversion vers le fuseau de la machine.
        QTest::newRow("décalage porté")
            << QDateTime(QDate(2024, 8, 15), QTime(14, 30), Qt::OffsetFromUTC, -10 * 3600)
            << QStringLiteral("14:30") << QStringLiteral("15/08/2024") << QStringLiteral("jeudi 15/08")
            << QStringLiteral("15/08 14:30");
    }

    void dates()
    {
        QFETCH(QDateTime, d);
        QFETCH(QString, heure);
        QFETCH(QString, dateCourte);
        QFETCH(QString, jour);
        QFETCH(QString, horodatage);
        // In the row with an offset, 14:30 at ten hours behind UTC is 00:30 UTC the next day. A
        // conversion to UTC would therefore change both the hour and the weekday, not just one of
        // them.
        QCOMPARE(Format::heure(d), heure);
        QCOMPARE(Format::dateCourte(d), dateCourte);
        QCOMPARE(Format::jour(d), jour);
        QCOMPARE(Format::horodatage(d), horodatage);
    }

    void relatif_data()
    {
        QTest::addColumn<QDateTime>("d");
        QTest::addColumn<QDateTime>("maintenant");
        QTest::addColumn<QString>("attendu");
        // Jeudi 14 mars 2024, 0 h 10.
        const QDateTime nuit = le(2024, 3, 14, 0, 10);
        // This second reference falls in the afternoon, so the rows using it are past the minutes
        // and test the calendar rules.
        const QDateTime apresMidi = le(2024, 3, 14, 15, 0);
        QTest::newRow("trente secondes") << nuit.addSecs(-30) << nuit << QStringLiteral("à l'instant");
        QTest::newRow("59 secondes") << nuit.addSecs(-59) << nuit << QStringLiteral("à l'instant");
        // A date ahead of the reference, for example from a clock running fast, is treated as now
        // instead of giving negative minutes.
        QTest::newRow("dans le futur") << nuit.addSecs(3600) << nuit << QStringLiteral("à l'instant");
        QTest::newRow("une minute") << nuit.addSecs(-60) << nuit << QStringLiteral("il y a 1 min");
        // 59 × 60 + 59 is 3599 seconds. Minutes are cut, not rounded, so the result stays at 59.
        QTest::newRow("59 minutes") << nuit.addSecs(-59 * 60 - 59) << nuit << QStringLiteral("il y a 59 min");
        QTest::newRow("hier 23 h 50, les minutes d'abord") << le(2024, 3, 13, 23, 50) << nuit
                                                            << QStringLiteral("il y a 20 min");
        // Exactly sixty minutes have passed, so the minutes no longer apply and the calendar day
        // decides: the date is the day before.
        QTest::newRow("une heure, hier") << le(2024, 3, 13, 23, 10) << nuit << QStringLiteral("hier, 23:10");
        QTest::newRow("le jour même") << le(2024, 3, 14, 9, 30) << apresMidi << QStringLiteral("09:30");
        QTest::newRow("hier") << le(2024, 3, 13, 8, 0) << apresMidi << QStringLiteral("hier, 08:00");
        // Only 47 hours separate the two moments, but they are two calendar days apart. Counting
        // blocks of 24 hours would wrongly give "hier".
        QTest::newRow("avant-hier") << le(2024, 3, 12, 16, 0) << apresMidi << QStringLiteral("mardi");
        QTest::newRow("six jours") << le(2024, 3, 8, 9, 0) << apresMidi << QStringLiteral("vendredi");
        // Seven days back has the same weekday as today, so the name alone would be ambiguous and
        // the date is written instead.
        QTest::newRow("sept jours") << le(2024, 3, 7, 15, 0) << apresMidi << QStringLiteral("07/03");
        QTest::newRow("l'an dernier") << le(2023, 12, 25, 10, 0) << apresMidi << QStringLiteral("25/12");
    }

    void relatif()
    {
        QFETCH(QDateTime, d);
        QFETCH(QDateTime, maintenant);
        QFETCH(QString, attendu);
        QCOMPARE(Format::relatif(d, maintenant), attendu);
    }

    void rendezVous_data()
    {
        QTest::addColumn<QDateTime>("d");
        QTest::addColumn<QString>("attendu");
        // Aujourd'hui : jeudi 14 mars 2024.
        QTest::newRow("demain minuit") << le(2024, 3, 15) << QStringLiteral("demain");
        QTest::newRow("demain matin") << le(2024, 3, 15, 8, 30) << QStringLiteral("demain 08:30");
        QTest::newRow("aujourd'hui") << le(2024, 3, 14, 14, 30) << QStringLiteral("aujourd'hui 14:30");
        // Midnight means that no hour was set, so only the day is written.
        QTest::newRow("aujourd'hui minuit") << le(2024, 3, 14) << QStringLiteral("aujourd'hui");
        // Seconds are ignored: 00:00:30 would show as 00:00 and is still taken as having no hour.
        // One minute later, the hour appears.
        QTest::newRow("minuit et des secondes") << le(2024, 3, 14, 0, 0, 30) << QStringLiteral("aujourd'hui");
        QTest::newRow("minuit une") << le(2024, 3, 14, 0, 1) << QStringLiteral("aujourd'hui 00:01");
        QTest::newRow("hier") << le(2024, 3, 13, 8, 0) << QStringLiteral("hier 08:00");
        // Beyond yesterday, today and tomorrow the weekday and date are written, and "à"
        // introduces the hour.
        QTest::newRow("dans trois jours") << le(2024, 3, 17, 9, 0) << QStringLiteral("dimanche 17/03 à 09:00");
        QTest::newRow("dans trois jours, minuit") << le(2024, 3, 17) << QStringLiteral("dimanche 17/03");
        QTest::newRow("avant-hier") << le(2024, 3, 12, 10, 15) << QStringLiteral("mardi 12/03 à 10:15");
    }

    void rendezVous()
    {
        QFETCH(QDateTime, d);
        QFETCH(QString, attendu);
        // Today is given as a date without a time, so only whole days count and the test gives the
        // same result on any day.
        QCOMPARE(Format::rendezVous(d, QDate(2024, 3, 14)), attendu);
    }

    void localeParDefaut_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("C") << QLocale::c();
        QTest::newRow("allemand") << QLocale(QLocale::German, QLocale::Germany);
        // Arabic for Egypt writes other digits and separators, so a call that used the default
        // locale would differ visibly here.
        QTest::newRow("arabe") << QLocale(QLocale::Arabic, QLocale::Egypt);
        QTest::newRow("français") << QLocale(QLocale::French, QLocale::France);
    }

    // Quelle que soit la locale par défaut, l'écriture reste la même.
    void localeParDefaut()
    {
        QFETCH(QLocale, locale);
        // A default-constructed QLocale takes the current default, so it must be made before
        // setDefault changes it.
        const QLocale avant;
        QLocale::setDefault(locale);
        const QString nombre = Format::nombre(1234567.5);
        const QString saisie = Format::saisie(1234.5);
        const QString jour = Format::jour(le(2024, 3, 4, 9, 5));
        // Restored before the comparisons, because a failed QCOMPARE leaves the slot at once and
        // would keep the foreign locale in force for what runs next.
        QLocale::setDefault(avant);
        QCOMPARE(nombre, QStringLiteral("1 234 567,5"));
        QCOMPARE(saisie, QStringLiteral("1234,5"));
        QCOMPARE(jour, QStringLiteral("lundi 04/03"));
    }
};

QTEST_GUILESS_MAIN(TestFormat)
#include "tst_format.moc"
