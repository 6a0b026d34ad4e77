// Lecteurs partagés des réponses JSON : tolérance des lecteurs de valeur,
// rigueur des lecteurs de membre.

#include "api/modeles/lecture.h"

#include "aide_modeles.h"

#include <QJsonDocument>
#include <QTest>

#include <optional>
#include <type_traits>

using namespace modeles;
using aide::objet;
using aide::valeur;

namespace {

// Un objet {"v": valeur}, sans "v" quand la valeur figure un membre absent.
QJsonObject objetAvec(const QString &json)
{
    // An empty string stands for a missing member, while "null" is still inserted, so the tables
    // can tell a key that is absent from a key whose value is null. The local name hides
    // aide::objet inside this function.
    QJsonObject objet;
    if (!json.isEmpty())
        objet.insert(QStringLiteral("v"), valeur(json));
    return objet;
}

// Le résultat d'un lecteur en texte : "échec" quand il lève ErreurDecodage, "aucun" pour rien.
template <typename F>
QString issue(F &&lecteur)
{
    // Turning each outcome into text lets one table column hold a value, an absence or a failure.
    // Just ErreurDecodage is caught: another exception escapes to Qt Test and fails the run
    // instead of passing for an expected "échec".
    try {
        // The result is const, so decay_t is needed to strip that qualifier before the type
        // comparisons below. Without it no is_same_v test would match and an optional would reach
        // the last branch, which has to convert to QString.
        const auto resultat = lecteur();
        using R = std::decay_t<decltype(resultat)>;
        // The branches must be if constexpr: each instantiation compiles just the one that fits
        // its type, and the others would not compile for it. A reader with a new return type needs
        // a branch here unless that type converts to QString by itself.
        if constexpr (std::is_same_v<R, std::optional<qint64>>)
            return resultat ? QString::number(*resultat) : QStringLiteral("aucun");
        else if constexpr (std::is_same_v<R, std::optional<QString>>)
            return resultat ? *resultat : QStringLiteral("aucun");
        else if constexpr (std::is_same_v<R, std::optional<QJsonObject>>)
            return resultat ? QString::fromUtf8(QJsonDocument(*resultat).toJson(QJsonDocument::Compact))
                            : QStringLiteral("aucun");
        else if constexpr (std::is_same_v<R, QJsonObject>)
            return QString::fromUtf8(QJsonDocument(resultat).toJson(QJsonDocument::Compact));
        else if constexpr (std::is_same_v<R, QList<qint64>>) {
            // The numbers are joined without spaces, so a list of 4, 2 and 9 gives "[4,2,9]" and
            // an empty one gives "[]". The expected columns must follow that exact form.
            QStringList textes;
            for (qint64 n : resultat)
                textes.append(QString::number(n));
            return '[' + textes.join(',') + ']';
        } else if constexpr (std::is_same_v<R, qint64>)
            return QString::number(resultat);
        else
            return resultat;
    } catch (const ErreurDecodage &) {
        // The words "échec" and "aucun" share the column with real values, so a row whose JSON
        // text is one of these words could not be told from a failure or an absence.
        return QStringLiteral("échec");
    }
}

// This is the key that objetAvec writes and that the member readers are asked for; the raw JSON of
// enregistrementsImbriques spells it out too, so a change here must be made in those places as
// well.
const QString v = QStringLiteral("v");

// Petit enregistrement pour éprouver liste et les lecteurs d'objets imbriqués.
struct Essai {
    // The type of id matters: lireId yields a 64-bit integer and throws on anything else, which
    // gives the tests a simple way to make one record fail on purpose.
    qint64 id = 0;
    static Essai json(const QJsonObject &o) { return {lireId(o)}; }
};

} // namespace

// Qt Test finds the private slots through the meta-object, so Q_OBJECT is required, and because
// the class lives in a .cpp the generated .moc must be included at the end of the file.
class TestLecture : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A slot ending in _data is not a test: Qt Test calls it before the slot of the same name,
    // then runs that slot once per row. Renaming one of the pair without the other leaves the test
    // with no data to fetch.
    void entierJsonDeQt_data();
    void entierJsonDeQt();
    void dec_data();
    void dec();
    void lireDate_data();
    void lireDate();
    void formeTexte_data();
    void formeTexte();
    void chaines_data();
    void chaines();
    void liste();
    void listeEchoueAvecSonElement();
    void listeAvecFabrique();
    void nombres();
    void nombresSansObjet_data();
    void nombresSansObjet();
    void lirePause_data();
    void lirePause();
    void lirePosition_data();
    void lirePosition();
    void entiers_data();
    void entiers();
    void listeEntiers_data();
    void listeEntiers();
    void textes_data();
    void textes();
    void drapeaux_data();
    void drapeaux();
    void decimalParDefaut();
    void objets_data();
    void objets();
    void enregistrementsImbriques();
    void erreurDecodage();
};

// Le fondement de la rigueur sur les entiers : ce que Qt garde d'un nombre JSON lu.
void TestLecture::entierJsonDeQt_data()
{
    // Columns are matched to the streamed values by position and type, so a row must give its
    // values in the order declared here. QFETCH then finds them by name.
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("entier");

    QTest::newRow("3") << "3" << true;
    QTest::newRow("-7") << "-7" << true;
    QTest::newRow("2.5") << "2.5" << false;
    // The largest signed 64-bit value is 9223372036854775807, so this number can only be held as a
    // double and does not count as an integer.
    QTest::newRow("dépasse 64 bits") << "12345678901234567890" << false;
    // Qt garde en entier un décimal sans partie fractionnaire : 3.0 ne se distingue pas de 3.
    QTest::newRow("3.0") << "3.0" << true;
    // The exponent form is worth 100 exactly, so it is kept as an integer like 3.0: what counts is
    // the value, not the way it is written.
    QTest::newRow("1e2") << "1e2" << true;
    QTest::newRow("texte") << "\"3\"" << false;
    QTest::newRow("booléen") << "true" << false;
}

void TestLecture::entierJsonDeQt()
{
    QFETCH(QString, json);
    QFETCH(bool, entier);
    QCOMPARE(estEntier(valeur(json)), entier);
}

void TestLecture::dec_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("lisible");
    // For rows marked unreadable, the 0.0 in this column is just filler: dec() compares the number
    // when a value is expected and ignores it otherwise.
    QTest::addColumn<double>("attendu");

    QTest::newRow("entier 12") << "12" << true << 12.0;
    QTest::newRow("décimal") << "12.5" << true << 12.5;
    QTest::newRow("négatif") << "-0.25" << true << -0.25;
    QTest::newRow("texte 12.5") << "\"12.5\"" << true << 12.5;
    QTest::newRow("texte entouré d'espaces") << "\" 12.5 \"" << true << 12.5;
    // The doubled backslashes leave \t and \n in the JSON text, and the JSON parser turns them
    // into a real tab and line feed. The row therefore checks the trimming of control whitespace,
    // not of literal backslashes.
    QTest::newRow("tabulation et saut de ligne") << "\"\\t12.5\\n\"" << true << 12.5;
    QTest::newRow("texte signé") << "\"+4\"" << true << 4.0;
    QTest::newRow("texte exposant") << "\"-3e2\"" << true << -300.0;
    QTest::newRow("texte sans partie entière") << "\".5\"" << true << 0.5;
    QTest::newRow("texte 0") << "\"0\"" << true << 0.0;
    // A comma is refused rather than read as a decimal point or cut at 12, so the result does not
    // depend on the regional settings of the machine.
    QTest::newRow("virgule décimale") << "\"12,5\"" << false << 0.0;
    QTest::newRow("texte vide") << "\"\"" << false << 0.0;
    QTest::newRow("espaces seuls") << "\"   \"" << false << 0.0;
    QTest::newRow("mot") << "\"douze\"" << false << 0.0;
    QTest::newRow("deux nombres") << "\"1 2\"" << false << 0.0;
    QTest::newRow("hexadécimal") << "\"0x10\"" << false << 0.0;
    QTest::newRow("infini") << "\"inf\"" << false << 0.0;
    QTest::newRow("pas un nombre") << "\"nan\"" << false << 0.0;
    QTest::newRow("dépassement") << "\"1e999\"" << false << 0.0;
    // A boolean gives no number, not 1, and a one-item list is not unwrapped to its element.
    QTest::newRow("vrai") << "true" << false << 0.0;
    QTest::newRow("objet") << "{\"a\":1}" << false << 0.0;
    QTest::newRow("liste") << "[1]" << false << 0.0;
    QTest::newRow("null") << "null" << false << 0.0;
    QTest::newRow("absent") << "" << false << 0.0;
}

void TestLecture::dec()
{
    QFETCH(QString, json);
    QFETCH(bool, lisible);
    QFETCH(double, attendu);

    // The qualifier is required: inside this class the plain name dec finds the test method, which
    // hides the free function. The same holds for the other readers that share their name with a
    // slot.
    const std::optional<double> nombre = modeles::dec(valeur(json));
    // Presence is compared first because QCOMPARE leaves the method on a mismatch. The dereference
    // below is therefore reached only when the optional holds a value.
    QCOMPARE(nombre.has_value(), lisible);
    if (lisible)
        QCOMPARE(*nombre, attendu);
}

void TestLecture::lireDate_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("lisible");
    // Avec fuseau, l'instant attendu est donné en UTC ; sans fuseau, en heure locale.
    QTest::addColumn<bool>("enUtc");
    // The day and time are the expected reading after any conversion to UTC, not the digits
    // written in the JSON.
    QTest::addColumn<QDate>("jour");
    QTest::addColumn<QTime>("heure");

    const QDate mars(2024, 3, 1);
    QTest::newRow("Z") << "\"2024-03-01T08:00:00Z\"" << true << true << mars << QTime(8, 0);
    QTest::newRow("z minuscule") << "\"2024-03-01t08:00:00z\"" << true << true << mars << QTime(8, 0);
    // An offset is subtracted to reach UTC: 08:00 at +01:00 is 07:00. With -0230 the sign flips,
    // so 08:00 becomes 10:30, and with +05 it becomes 03:00.
    QTest::newRow("décalage positif") << "\"2024-03-01T08:00:00+01:00\"" << true << true << mars << QTime(7, 0);
    QTest::newRow("décalage basique") << "\"2024-03-01T08:00:00-0230\"" << true << true << mars << QTime(10, 30);
    QTest::newRow("décalage en heures") << "\"2024-03-01T08:00+05\"" << true << true << mars << QTime(3, 0);
    // 23:30 at -01:00 is 00:30 UTC on the next day, so the date must move with the hour;
    // converting the time alone would leave 1 March.
    QTest::newRow("change de jour") << "\"2024-03-01T23:30:00-01:00\"" << true << true << QDate(2024, 3, 2)
                                    << QTime(0, 30);
    // The fraction may follow a comma as well as a point, and it is a fraction of a second, not a
    // count of milliseconds: ",5" is 500 ms, not 5.
    QTest::newRow("fraction et Z") << "\"2024-03-01T08:00:00,5Z\"" << true << true << mars << QTime(8, 0, 0, 500);
    QTest::newRow("espace avant le fuseau") << "\"2024-03-01 08:00 +01:00\"" << true << true << mars
                                            << QTime(7, 0);
    QTest::newRow("basique avec Z") << "\"20240301T083015Z\"" << true << true << mars << QTime(8, 30, 15);
    QTest::newRow("basique avec décalage") << "\"20240301T0830+0100\"" << true << true << mars << QTime(7, 30);

    // A date without a time means midnight on the local clock. Reading it as UTC midnight would
    // shift the day on machines west of Greenwich.
    QTest::newRow("date seule") << "\"2024-03-01\"" << true << false << mars << QTime(0, 0);
    QTest::newRow("date seule basique") << "\"20240301\"" << true << false << mars << QTime(0, 0);
    QTest::newRow("séparée par une espace") << "\"2024-03-01 08:30\"" << true << false << mars << QTime(8, 30);
    QTest::newRow("heure seule") << "\"2024-03-01T08\"" << true << false << mars << QTime(8, 0);
    QTest::newRow("secondes") << "\"2024-03-01T08:30:15\"" << true << false << mars << QTime(8, 30, 15);
    // QTime stops at the millisecond, so .123456 is expected as 123 ms and the remaining digits
    // are lost.
    QTest::newRow("microsecondes") << "\"2024-03-01T08:00:00.123456\"" << true << false << mars
                                   << QTime(8, 0, 0, 123);
    QTest::newRow("basique sans fuseau") << "\"20240301T0830\"" << true << false << mars << QTime(8, 30);
    QTest::newRow("espaces autour") << "\" 2024-03-01 \"" << true << false << mars << QTime(0, 0);
    // Un nombre est lu sous sa forme texte.
    QTest::newRow("nombre") << "20240301" << true << false << mars << QTime(0, 0);

    // From here on the rows must give no date at all. The null QDate and QTime are filler, since
    // lireDate() returns before comparing them.
    QTest::newRow("jj/mm/aaaa") << "\"01/03/2024\"" << false << false << QDate() << QTime();
    QTest::newRow("texte vide") << "\"\"" << false << false << QDate() << QTime();
    // The shape is right but the day does not exist. It must be refused, not rolled over to 1
    // March; the same goes for month 13, hour 25 and minute 61.
    QTest::newRow("30 février") << "\"2024-02-30\"" << false << false << QDate() << QTime();
    QTest::newRow("mois 13") << "\"2024-13-01\"" << false << false << QDate() << QTime();
    QTest::newRow("25 heures") << "\"2024-03-01T25:00\"" << false << false << QDate() << QTime();
    QTest::newRow("61 minutes") << "\"2024-03-01T08:61\"" << false << false << QDate() << QTime();
    QTest::newRow("T sans heure") << "\"2024-03-01T\"" << false << false << QDate() << QTime();
    QTest::newRow("fuseau sans heure") << "\"2024-03-01Z\"" << false << false << QDate() << QTime();
    // A string must be wholly extended (with separators) or wholly basic (without). Mixing the two
    // inside the date, or inside the time as in the next row, is refused.
    QTest::newRow("séparateurs mêlés") << "\"2024-0301\"" << false << false << QDate() << QTime();
    QTest::newRow("heure mêlée") << "\"2024-03-01T08:0000\"" << false << false << QDate() << QTime();
    // The whole string has to match: a valid date followed by other text is not accepted for its
    // first part.
    QTest::newRow("texte après") << "\"2024-03-01T08:00Z suite\"" << false << false << QDate() << QTime();
    QTest::newRow("vrai") << "true" << false << false << QDate() << QTime();
    QTest::newRow("objet") << "{}" << false << false << QDate() << QTime();
    QTest::newRow("null") << "null" << false << false << QDate() << QTime();
    QTest::newRow("absent") << "" << false << false << QDate() << QTime();
}

void TestLecture::lireDate()
{
    QFETCH(QString, json);
    QFETCH(bool, lisible);
    QFETCH(bool, enUtc);
    QFETCH(QDate, jour);
    QFETCH(QTime, heure);

    const std::optional<QDateTime> date = modeles::lireDate(valeur(json));
    QCOMPARE(date.has_value(), lisible);
    if (!lisible)
        return;
    // Whatever zone the text carried, the reader must hand back local time, so callers can display
    // the result without converting it.
    QCOMPARE(date->timeSpec(), Qt::LocalTime);
    // Going back to UTC for the rows with a zone makes the expected hour the same on every
    // machine, whatever its own time zone. Rows without a zone are compared as they stand, because
    // their digits are already local.
    const QDateTime lu = enUtc ? date->toUTC() : *date;
    QCOMPARE(lu.date(), jour);
    QCOMPARE(lu.time(), heure);
}

void TestLecture::formeTexte_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("attendu");

    // Text comes out untouched, outer spaces included; trimming belongs to dec and lireDate, not
    // to this function.
    QTest::newRow("texte") << "\" a b \"" << " a b ";
    QTest::newRow("entier") << "12" << "12";
    QTest::newRow("négatif") << "-3" << "-3";
    QTest::newRow("décimal") << "12.5" << "12.5";
    QTest::newRow("dixième") << "0.1" << "0.1";
    // This is 2^53 + 1, the first positive integer a double cannot hold. Passing through a double
    // would give 9007199254740992, so integers have to be written from their 64-bit value.
    QTest::newRow("grand entier") << "9007199254740993" << "9007199254740993";
    QTest::newRow("vrai") << "true" << "true";
    QTest::newRow("faux") << "false" << "false";
    // Lists and objects become compact JSON, which is why the space after the comma is gone from
    // the expected text.
    QTest::newRow("liste") << "[1, \"a\"]" << "[1,\"a\"]";
    QTest::newRow("objet") << "{\"a\": 1}" << "{\"a\":1}";
    // Null and absent both give an empty text, so a caller that must tell them from "" has to look
    // at the value itself.
    QTest::newRow("null") << "null" << "";
    QTest::newRow("absent") << "" << "";
}

void TestLecture::formeTexte()
{
    QFETCH(QString, json);
    QFETCH(QString, attendu);
    QCOMPARE(modeles::formeTexte(valeur(json)), attendu);
}

void TestLecture::chaines_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QStringList>("attendu");

    // Elements go through the same kind of text form as formeTexte: 3 becomes "3" and true becomes
    // "true" instead of being dropped.
    QTest::newRow("texte et nombre") << "[\"pose\", 3]" << QStringList{"pose", "3"};
    QTest::newRow("décimal et booléen") << "[2.5, true]" << QStringList{"2.5", "true"};
    QTest::newRow("ordre gardé") << "[\"b\", \"a\", \"b\"]" << QStringList{"b", "a", "b"};
    QTest::newRow("liste vide") << "[]" << QStringList{};
    // A lone text is not wrapped into a one-item list; anything that is not a list gives an empty
    // result without an error.
    QTest::newRow("texte seul") << "\"pose\"" << QStringList{};
    QTest::newRow("objet") << "{\"a\": \"b\"}" << QStringList{};
    QTest::newRow("null") << "null" << QStringList{};
    QTest::newRow("absent") << "" << QStringList{};
}

void TestLecture::chaines()
{
    QFETCH(QString, json);
    QFETCH(QStringList, attendu);
    QCOMPARE(modeles::chaines(valeur(json)), attendu);
}

void TestLecture::liste()
{
    // Of the six elements, two are objects. The number, the text, the null and the inner list are
    // skipped without an error, so ids 1 and 4 remain, in their original order.
    const QList<Essai> essais = modeles::liste<Essai>(valeur("[{\"id\": 1}, 2, \"trois\", {\"id\": 4}, null, [5]]"));
    QCOMPARE(essais.size(), 2);
    QCOMPARE(essais.at(0).id, 1);
    QCOMPARE(essais.at(1).id, 4);

    // Seule la façade déballe "results" ; ici un objet n'est pas une liste.
    QVERIFY(modeles::liste<Essai>(valeur("{\"results\": [{\"id\": 1}]}")).isEmpty());
    QVERIFY(modeles::liste<Essai>(valeur("null")).isEmpty());
    // This value is a JSON text whose content happens to be brackets. It must not be parsed a
    // second time into a list.
    QVERIFY(modeles::liste<Essai>(valeur("\"[]\"")).isEmpty());
    QVERIFY(modeles::liste<Essai>(valeur("")).isEmpty());
}

void TestLecture::listeEchoueAvecSonElement()
{
    // Skipping applies to elements that are not objects. Here the second one is an object with a
    // text id, so Essai::json throws and the whole list is lost, including the valid first record.
    QVERIFY_THROWS_EXCEPTION(ErreurDecodage, modeles::liste<Essai>(valeur("[{\"id\": 1}, {\"id\": \"2\"}]")));
}

void TestLecture::listeAvecFabrique()
{
    // The factory passed as second argument takes the place of Essai::json. Doubling makes that
    // visible: ids 1 and 3 come out as 2 and 6, where the default factory would leave them
    // unchanged.
    const auto doubler = [](const QJsonObject &o) { return Essai{lireId(o) * 2}; };
    const QList<Essai> essais = modeles::liste<Essai>(valeur("[{\"id\": 1}, {\"id\": 3}]"), doubler);
    QCOMPARE(essais.size(), 2);
    QCOMPARE(essais.at(0).id, 2);
    QCOMPARE(essais.at(1).id, 6);
}

void TestLecture::nombres()
{
    // Three of the six members read as numbers: "12", 8 and " 2.5 " once trimmed. The null, the
    // word and the list are left out instead of being stored as 0, so a size of 3 is expected.
    const QJsonValue source = valeur(R"({"pose": "12", "impression": 8, "finition": null, "autre": "mot",
                                         "liste": [1], "decoupe": " 2.5 "})");
    const Nombres lus = modeles::nombres(source);

    QCOMPARE(lus.taille(), 3);
    QCOMPARE(lus.valeur("pose"), 12.0);
    QCOMPARE(lus.valeur("impression"), 8.0);
    QCOMPARE(lus.valeur("decoupe"), 2.5);
    QVERIFY(!lus.contient("finition"));
    QVERIFY(!lus.contient("autre"));
    QVERIFY(!lus.valeur("absent").has_value());

    // L'ordre est celui dans lequel l'objet lu donne ses membres.
    QStringList ordreObjet;
    // The expected order is rebuilt from the keys of the source, keeping those that were read,
    // rather than written out by hand. The test thus follows the key order of QJsonObject, which
    // need not be that of the JSON text.
    for (const QString &cle : source.toObject().keys()) {
        if (lus.contient(cle))
            ordreObjet.append(cle);
    }
    QStringList ordreLu;
    for (const auto &[cle, nombre] : lus)
        ordreLu.append(cle);
    QCOMPARE(ordreLu, ordreObjet);
}

void TestLecture::nombresSansObjet_data()
{
    // No expected column is needed: whatever is not an object must give an empty set of numbers,
    // and must not throw.
    QTest::addColumn<QString>("json");
    QTest::newRow("liste") << "[1, 2]";
    QTest::newRow("texte") << "\"12\"";
    QTest::newRow("nombre") << "12";
    QTest::newRow("null") << "null";
    QTest::newRow("absent") << "";
}

void TestLecture::nombresSansObjet()
{
    QFETCH(QString, json);
    QVERIFY(modeles::nombres(valeur(json)).estVide());
}

void TestLecture::lirePause_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("enPause");
    QTest::addColumn<bool>("avecDebut");
    QTest::addColumn<QString>("etape");

    // The presence of an object is what means paused, even when it says nothing else. Null, a list
    // or a text means no pause.
    QTest::newRow("objet vide") << "{}" << true << false << "";
    QTest::newRow("complète") << R"({"debut": "2024-03-01T08:00:00Z", "etape": "impression"})" << true << true
                              << "impression";
    QTest::newRow("étape en nombre") << R"({"etape": 5})" << true << false << "5";
    // An unreadable start only empties debut; the pause and its step survive. Dropping the whole
    // pause would make the work look active.
    QTest::newRow("début illisible") << R"({"debut": "hier", "etape": "pose"})" << true << false << "pose";
    QTest::newRow("null") << "null" << false << false << "";
    QTest::newRow("liste") << "[]" << false << false << "";
    QTest::newRow("texte") << "\"pause\"" << false << false << "";
    QTest::newRow("absent") << "" << false << false << "";
}

void TestLecture::lirePause()
{
    QFETCH(QString, json);
    QFETCH(bool, enPause);
    QFETCH(bool, avecDebut);
    QFETCH(QString, etape);

    const std::optional<Pause> pause = modeles::lirePause(valeur(json));
    QCOMPARE(pause.has_value(), enPause);
    if (!enPause)
        return;
    QCOMPARE(pause->debut.has_value(), avecDebut);
    // QDateTime equality compares instants, so the expected UTC value matches a local-time result
    // without converting either side.
    if (avecDebut)
        QCOMPARE(*pause->debut, QDateTime(QDate(2024, 3, 1), QTime(8, 0), Qt::UTC));
    QCOMPARE(pause->etape, etape);
}

void TestLecture::lirePosition_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("presente");
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");

    QTest::newRow("texte et nombre") << R"({"latitude": "36.8", "longitude": 10.18})" << true << 36.8 << 10.18;
    // Zero is a real coordinate, so a missing latitude must be detected by the absence of a number
    // and never by comparing with 0.
    QTest::newRow("latitude 0") << R"({"latitude": 0, "longitude": 10.18})" << true << 0.0 << 10.18;
    QTest::newRow("négatives") << R"({"latitude": -33.9, "longitude": "-151.2"})" << true << -33.9 << -151.2;
    // A position needs both coordinates. If one is missing, null or unreadable, there is no
    // position at all, rather than one completed with 0.
    QTest::newRow("sans longitude") << R"({"latitude": 36.8})" << false << 0.0 << 0.0;
    QTest::newRow("longitude null") << R"({"latitude": 36.8, "longitude": null})" << false << 0.0 << 0.0;
    QTest::newRow("latitude illisible") << R"({"latitude": "nord", "longitude": 10.18})" << false << 0.0 << 0.0;
    QTest::newRow("objet vide") << "{}" << false << 0.0 << 0.0;
}

void TestLecture::lirePosition()
{
    QFETCH(QString, json);
    QFETCH(bool, presente);
    QFETCH(double, latitude);
    QFETCH(double, longitude);

    // Unlike the neighbouring readers, this one takes an object, because the coordinates are
    // members of a larger record. The conversion has to be made here.
    const std::optional<Position> position = modeles::lirePosition(valeur(json).toObject());
    QCOMPARE(position.has_value(), presente);
    // The inner parentheses keep the comma of the braces from being taken by the preprocessor as a
    // separator between macro arguments.
    if (presente)
        QCOMPARE(*position, (Position{latitude, longitude}));
}

void TestLecture::entiers_data()
{
    // One JSON value is run through four readers that differ in two ways: what they give for an
    // absent or null member, and whether a value of the wrong kind throws. The "souple" column has
    // no failure; it answers "aucun" instead.
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("requis");
    QTest::addColumn<QString>("compte");  // défaut 7
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("souple");

    QTest::newRow("entier") << "3" << "3" << "3" << "3" << "3";
    QTest::newRow("négatif") << "-2" << "-2" << "-2" << "-2" << "-2";
    QTest::newRow("zéro") << "0" << "0" << "0" << "0" << "0";
    QTest::newRow("grand") << "9007199254740993" << "9007199254740993" << "9007199254740993"
                           << "9007199254740993" << "9007199254740993";
    QTest::newRow("absent") << "" << "échec" << "7" << "aucun" << "aucun";
    QTest::newRow("null") << "null" << "échec" << "7" << "aucun" << "aucun";
    // The default 7 covers an absent or null member, not a wrong one: 2.5 fails and is neither
    // rounded nor replaced by 7.
    QTest::newRow("décimal") << "2.5" << "échec" << "échec" << "échec" << "aucun";
    QTest::newRow("trop grand") << "1e20" << "échec" << "échec" << "échec" << "aucun";
    QTest::newRow("texte") << "\"3\"" << "échec" << "échec" << "échec" << "aucun";
    QTest::newRow("booléen") << "true" << "échec" << "échec" << "échec" << "aucun";
    QTest::newRow("liste") << "[3]" << "échec" << "échec" << "échec" << "aucun";
    QTest::newRow("objet") << "{\"id\": 3}" << "échec" << "échec" << "échec" << "aucun";
}

void TestLecture::entiers()
{
    QFETCH(QString, json);
    QFETCH(QString, requis);
    QFETCH(QString, compte);
    QFETCH(QString, reference);
    QFETCH(QString, souple);

    const QJsonObject o = objetAvec(json);
    QCOMPARE(issue([&] { return lireEntierRequis(o, v); }), requis);
    QCOMPARE(issue([&] { return lireEntier(o, v, 7); }), compte);
    QCOMPARE(issue([&] { return lireEntierOuAucun(o, v); }), reference);
    QCOMPARE(issue([&] { return lireEntierSouple(o, v); }), souple);

    QJsonObject avecId;
    // lireId always looks for "id", so the object is rebuilt with that key. The expected text is
    // the one for lireEntierRequis, since both must be equally strict.
    if (!json.isEmpty())
        avecId.insert(QStringLiteral("id"), valeur(json));
    QCOMPARE(issue([&] { return lireId(avecId); }), requis);
}

void TestLecture::listeEntiers_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("attendu");

    QTest::newRow("entiers") << "[4, 2, 9]" << "[4,2,9]";
    QTest::newRow("vide") << "[]" << "[]";
    QTest::newRow("absent") << "" << "[]";
    QTest::newRow("null") << "null" << "[]";
    // Unlike liste, this reader does not skip what it cannot use: a single bad element fails the
    // whole list. Dropping it would quietly turn a set of ids into a smaller one.
    QTest::newRow("un texte dedans") << "[4, \"2\"]" << "échec";
    QTest::newRow("un décimal dedans") << "[4, 2.5]" << "échec";
    QTest::newRow("un objet dedans") << "[{\"id\": 4}]" << "échec";
    // Null is accepted in place of the list, where it gives an empty one, but not as an element.
    QTest::newRow("un null dedans") << "[4, null]" << "échec";
    QTest::newRow("pas une liste") << "\"4,2\"" << "échec";
    QTest::newRow("un seul nombre") << "4" << "échec";
}

void TestLecture::listeEntiers()
{
    QFETCH(QString, json);
    QFETCH(QString, attendu);
    const QJsonObject o = objetAvec(json);
    QCOMPARE(issue([&] { return lireEntiers(o, v); }), attendu);
}

void TestLecture::textes_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("texte"); // défaut "déf"
    QTest::addColumn<QString>("ouAucun");
    QTest::addColumn<QString>("forme"); // défaut "déf"

    QTest::newRow("texte") << "\"abc\"" << "abc" << "abc" << "abc";
    // An empty text is a value like any other. It must not bring in the default, which is kept for
    // absent and null members.
    QTest::newRow("texte vide") << "\"\"" << "" << "" << "";
    QTest::newRow("espaces gardés") << "\" a \"" << " a " << " a " << " a ";
    QTest::newRow("absent") << "" << "déf" << "aucun" << "déf";
    QTest::newRow("null") << "null" << "déf" << "aucun" << "déf";
    // The first two readers demand real JSON text and throw here; the third accepts the value and
    // returns its text form, "12".
    QTest::newRow("entier") << "12" << "échec" << "échec" << "12";
    QTest::newRow("décimal") << "12.5" << "échec" << "échec" << "12.5";
    QTest::newRow("booléen") << "false" << "échec" << "échec" << "false";
    QTest::newRow("liste") << "[\"a\"]" << "échec" << "échec" << "[\"a\"]";
    QTest::newRow("objet") << "{}" << "échec" << "échec" << "{}";
}

void TestLecture::textes()
{
    QFETCH(QString, json);
    QFETCH(QString, texte);
    QFETCH(QString, ouAucun);
    QFETCH(QString, forme);

    const QJsonObject o = objetAvec(json);
    const QString defaut = QStringLiteral("déf");
    QCOMPARE(issue([&] { return lireTexte(o, v, defaut); }), texte);
    QCOMPARE(issue([&] { return lireTexteOuAucun(o, v); }), ouAucun);
    QCOMPARE(issue([&] { return lireTexteForme(o, v, defaut); }), forme);
}

void TestLecture::drapeaux_data()
{
    QTest::addColumn<QString>("json");
    // Only a literal true gives true in this column, and only a literal false gives false in the
    // next. The two readers therefore agree on real booleans and differ on everything else.
    QTest::addColumn<bool>("vraiSeulement");
    QTest::addColumn<bool>("saufFaux");

    QTest::newRow("true") << "true" << true << true;
    QTest::newRow("false") << "false" << false << false;
    QTest::newRow("absent") << "" << false << true;
    QTest::newRow("null") << "null" << false << true;
    QTest::newRow("texte true") << "\"true\"" << false << true;
    // Texts and numbers are not converted. "false" and 0 therefore leave lireDrapeauSaufFaux at
    // true, however much they look like a refusal.
    QTest::newRow("texte false") << "\"false\"" << false << true;
    QTest::newRow("1") << "1" << false << true;
    QTest::newRow("0") << "0" << false << true;
    QTest::newRow("objet") << "{}" << false << true;
}

void TestLecture::drapeaux()
{
    QFETCH(QString, json);
    QFETCH(bool, vraiSeulement);
    QFETCH(bool, saufFaux);

    const QJsonObject o = objetAvec(json);
    QCOMPARE(lireDrapeau(o, v), vraiSeulement);
    QCOMPARE(lireDrapeauSaufFaux(o, v), saufFaux);
}

void TestLecture::decimalParDefaut()
{
    QCOMPARE(lireDecimal(objetAvec("\"2.5\""), v), 2.5);
    // An unreadable decimal falls back to the default instead of throwing, unlike the integer
    // readers. With no third argument that default is 0.
    QCOMPARE(lireDecimal(objetAvec("\"abc\""), v), 0.0);
    QCOMPARE(lireDecimal(objetAvec(""), v, 1), 1.0);
    QCOMPARE(lireDecimal(objetAvec("null"), v, 1), 1.0);
    QCOMPARE(lireDecimal(objetAvec("[]"), v, 1), 1.0);
}

void TestLecture::objets_data()
{
    // The four readers treat a missing object and a wrong kind differently: requis throws for
    // both, ouAucun and ouVide throw just for a wrong kind, and siObjet throws for neither.
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("requis");
    QTest::addColumn<QString>("ouAucun");
    QTest::addColumn<QString>("ouVide");
    QTest::addColumn<QString>("siObjet");

    QTest::newRow("objet") << "{\"a\": 1}" << "{\"a\":1}" << "{\"a\":1}" << "{\"a\":1}" << "{\"a\":1}";
    QTest::newRow("objet vide") << "{}" << "{}" << "{}" << "{}" << "{}";
    QTest::newRow("absent") << "" << "échec" << "aucun" << "{}" << "aucun";
    QTest::newRow("null") << "null" << "échec" << "aucun" << "{}" << "aucun";
    QTest::newRow("texte") << "\"a\"" << "échec" << "échec" << "échec" << "aucun";
    QTest::newRow("liste") << "[{}]" << "échec" << "échec" << "échec" << "aucun";
    QTest::newRow("nombre") << "0" << "échec" << "échec" << "échec" << "aucun";
}

void TestLecture::objets()
{
    QFETCH(QString, json);
    QFETCH(QString, requis);
    QFETCH(QString, ouAucun);
    QFETCH(QString, ouVide);
    QFETCH(QString, siObjet);

    const QJsonObject o = objetAvec(json);
    QCOMPARE(issue([&] { return lireObjetRequis(o, v); }), requis);
    QCOMPARE(issue([&] { return lireObjetOuAucun(o, v); }), ouAucun);
    QCOMPARE(issue([&] { return lireObjetOuVide(o, v); }), ouVide);
    // siObjet takes the value and not the object with a key. For an absent member, o.value(v)
    // gives an undefined value, which must count as "aucun".
    QCOMPARE(issue([&] { return modeles::siObjet(o.value(v)); }), siObjet);
}

void TestLecture::enregistrementsImbriques()
{
    // Essai supplies the static json that these templates call on the nested object, so a failure
    // can come from the outer member or from the record inside it.
    QCOMPARE(lireRequis<Essai>(objet(R"({"v": {"id": 5}})"), v).id, 5);
    QVERIFY_THROWS_EXCEPTION(ErreurDecodage, lireRequis<Essai>(objet(R"({"v": null})"), v));

    QCOMPARE(lireOuAucun<Essai>(objet(R"({"v": {"id": 5}})"), v)->id, 5);
    QVERIFY(!lireOuAucun<Essai>(objet(R"({"v": null})"), v).has_value());
    QVERIFY_THROWS_EXCEPTION(ErreurDecodage, lireOuAucun<Essai>(objet(R"({"v": 5})"), v));

    // This reader receives the value directly and tolerates a wrong kind: 5 gives nothing here,
    // whereas lireOuAucun throws for the same value.
    QCOMPARE(lireSiObjet<Essai>(valeur(R"({"id": 5})"))->id, 5);
    QVERIFY(!lireSiObjet<Essai>(valeur("5")).has_value());
    // Un objet présent dont la fabrique échoue fait échouer la lecture, même toléré.
    QVERIFY_THROWS_EXCEPTION(ErreurDecodage, lireSiObjet<Essai>(valeur(R"({"id": "5"})")));
}

void TestLecture::erreurDecodage()
{
    // Catching the standard base and then casting checks two things at once: callers that know
    // only std::exception can catch the error, and its real type is ErreurDecodage.
    try {
        lireEntierRequis(objet(R"({"quantite": "3"})"), QStringLiteral("quantite"));
        QFAIL("un texte a été accepté pour un entier");
    } catch (const std::exception &e) {
        const auto *erreur = dynamic_cast<const ErreurDecodage *>(&e);
        QVERIFY(erreur);
        // The message must name the member that failed, otherwise an error raised deep in a
        // response could not be traced to its field. what() has to carry the same text in UTF-8.
        QVERIFY(erreur->message().contains(u"quantite"));
        QCOMPARE(QString::fromUtf8(e.what()), erreur->message());
    }
}

// The guiless form starts a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(TestLecture)
#include "tst_lecture.moc"
