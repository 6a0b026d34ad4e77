// Le corps JSON ordonné : ordre des clés, remplacement en place, nombres à point
// décimal, échappements et UTF-8 comme QJsonDocument.

#include "api/corps.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <cmath>
#include <limits>

// Checks the exact bytes that Corps writes, because key order and a trailing ".0" are lost once
// JSON is parsed into a QJsonObject. The slots build bodies through chained inserer and
// insererDecimal calls, then compare json() with a literal text or with what QJsonDocument writes.
// The reading side (valeur, objet, cles, contient) is compared with Qt values. A slot ending in
// _data fills a table, and Qt Test runs the slot of the same name once per row. The slots share no
// state, so their order does not matter.
class TestCorps : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ordreDInsertion();
    void remplacementEnPlace();
    void retirerEtVide();
    void decimal_data();
    void decimal();
    void decimalSeRelit_data();
    void decimalSeRelit();
    void textesCommeQJsonDocument_data();
    void textesCommeQJsonDocument();
    void valeursSimples();
    void imbriques();
    void valeurs();
    void listeInitiale();
    void egalite();
};

void TestCorps::ordreDInsertion()
{
    Corps corps;
    corps.inserer(QStringLiteral("statut"), QStringLiteral("pose"))
        .inserer(QStringLiteral("commentaire"), QStringLiteral("ok"))
        .inserer(QStringLiteral("autres"), true);
    // A QJsonObject would sort these keys as autres, commentaire, statut; the literal text holds
    // the order of the calls instead.
    QCOMPARE(corps.json(), QByteArray(R"({"statut":"pose","commentaire":"ok","autres":true})"));
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    QCOMPARE(corps.cles(), (QStringList{"statut", "commentaire", "autres"}));
    QVERIFY(!corps.estVide());
}

void TestCorps::remplacementEnPlace()
{
    Corps corps;
    corps.inserer(QStringLiteral("a"), 1).inserer(QStringLiteral("b"), 2).inserer(QStringLiteral("c"), 3);
    // Three replacements that change the kind of value: integer to text, integer to decimal,
    // integer to nested body. All three keys must stay where they were first inserted.
    corps.inserer(QStringLiteral("a"), QStringLiteral("un"));
    corps.insererDecimal(QStringLiteral("b"), 2);
    corps.inserer(QStringLiteral("c"), Corps{{QStringLiteral("x"), 1}});
    QCOMPARE(corps.json(), QByteArray(R"({"a":"un","b":2.0,"c":{"x":1}})"));
    // Une valeur simple à la place d'un objet : plus aucune trace de l'objet.
    corps.inserer(QStringLiteral("c"), QJsonValue(QJsonValue::Null));
    QCOMPARE(corps.json(), QByteArray(R"({"a":"un","b":2.0,"c":null})"));
    QCOMPARE(corps.cles(), (QStringList{"a", "b", "c"}));
}

void TestCorps::retirerEtVide()
{
    Corps corps;
    QVERIFY(corps.estVide());
    QCOMPARE(corps.json(), QByteArray("{}"));
    corps.inserer(QStringLiteral("a"), 1).inserer(QStringLiteral("b"), 2);
    QVERIFY(corps.contient(QStringLiteral("a")));
    QVERIFY(!corps.contient(QStringLiteral("z")));
    corps.retirer(QStringLiteral("a"));
    corps.retirer(QStringLiteral("z")); // absente : rien ne change
    QVERIFY(!corps.contient(QStringLiteral("a")));
    QCOMPARE(corps.json(), QByteArray(R"({"b":2})"));
    // Reposée après retrait, la clé passe à la fin.
    corps.inserer(QStringLiteral("a"), 1);
    QCOMPARE(corps.json(), QByteArray(R"({"b":2,"a":1})"));
    corps.retirer(QStringLiteral("a"));
    corps.retirer(QStringLiteral("b"));
    QVERIFY(corps.estVide());
}

void TestCorps::decimal_data()
{
    QTest::addColumn<double>("valeur");
    QTest::addColumn<QByteArray>("ecrit");
    QTest::newRow("entier") << 25.0 << QByteArray("25.0");
    QTest::newRow("négatif") << -2.0 << QByteArray("-2.0");
    QTest::newRow("zéro") << 0.0 << QByteArray("0.0");
    QTest::newRow("demi") << 2.5 << QByteArray("2.5");
    QTest::newRow("demi négatif") << -0.5 << QByteArray("-0.5");
    QTest::newRow("plus court") << 0.1 << QByteArray("0.1");
    // This sum is not the double closest to 0.3, so it takes 17 significant digits to tell the two
    // apart, while 0.1 above needs one.
    QTest::newRow("somme inexacte") << 0.1 + 0.2 << QByteArray("0.30000000000000004");
    // The shortest form, 1e+21, has no point. The ".0" goes before the exponent, since "1e+21.0"
    // would not be valid JSON.
    QTest::newRow("grand") << 1e21 << QByteArray("1.0e+21");
    QTest::newRow("petit") << 1.5e-7 << QByteArray("1.5e-07");
    // JSON has no notation for infinity or NaN, so both become null and the document stays
    // parseable.
    QTest::newRow("infini") << std::numeric_limits<double>::infinity() << QByteArray("null");
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << QByteArray("null");
}

void TestCorps::decimal()
{
    QFETCH(double, valeur);
    QFETCH(QByteArray, ecrit);
    Corps corps;
    corps.insererDecimal(QStringLiteral("jours"), valeur);
    QCOMPARE(corps.json(), "{\"jours\":" + ecrit + '}');
}

void TestCorps::decimalSeRelit_data()
{
    QTest::addColumn<double>("valeur");
    QTest::newRow("25") << 25.0;
    QTest::newRow("-2") << -2.0;
    QTest::newRow("1/3") << 1.0 / 3.0;
    QTest::newRow("grand") << 123456789012345.6;
    // Beyond the range of a 64-bit integer (about 9.2e18), so this value can only come back as a
    // double.
    QTest::newRow("1e21") << 1e21;
    QTest::newRow("petit") << 1.5e-7;
}

void TestCorps::decimalSeRelit()
{
    // Le texte écrit se relit au même double, et reste un nombre pour un lecteur JSON.
    QFETCH(double, valeur);
    Corps corps;
    corps.insererDecimal(QStringLiteral("v"), valeur);
    QJsonParseError erreur{};
    const QJsonDocument lu = QJsonDocument::fromJson(corps.json(), &erreur);
    // Comes before the lookups: after a failed parse the document is null and "v" would merely
    // look absent.
    QCOMPARE(erreur.error, QJsonParseError::NoError);
    // Rules out a quoted "25.0", which would be a string to a JSON reader.
    QVERIFY(lu.object().value(QStringLiteral("v")).isDouble());
    QCOMPARE(lu.object().value(QStringLiteral("v")).toDouble(), valeur);
    QCOMPARE(corps.valeur(QStringLiteral("v")).toDouble(), valeur);
}

void TestCorps::textesCommeQJsonDocument_data()
{
    QTest::addColumn<QString>("texte");
    QTest::newRow("guillemets et barre inverse") << QStringLiteral(R"(Dit "oui" \ non)");
    QTest::newRow("sauts et tabulation") << QStringLiteral("a\nb\r\tc\b\f");
    // JSON requires escapes below 0x20, which covers the first two characters; 0x7f lies outside
    // that range.
    QTest::newRow("contrôles") << QString(QChar(0x01)) + QChar(0x1f) + QChar(0x7f);
    QTest::newRow("barre oblique") << QStringLiteral("a/b</script>");
    QTest::newRow("accents") << QStringLiteral("Façade à côté, œuvre « été »");
    QTest::newRow("apostrophe typographique") << QStringLiteral("l’atelier");
    // One character above U+FFFF: QString holds it as two surrogates, yet it must leave as a
    // single four-byte UTF-8 sequence.
    QTest::newRow("hors du plan de base") << QString::fromUtf8("\xF0\x9F\x96\xA8 imprimante");
    QTest::newRow("vide") << QString();
}

void TestCorps::textesCommeQJsonDocument()
{
    // Clé et valeur s'écrivent exactement comme QJsonDocument les écrirait.
    QFETCH(QString, texte);
    Corps corps;
    // The same text serves as key and value, so both ways of writing a string are covered by one
    // row.
    corps.inserer(texte, texte);
    // The expected bytes come from Qt itself rather than from a literal. With a single member,
    // Qt's key sorting cannot affect the result.
    const QByteArray attendu = QJsonDocument(QJsonObject{{texte, texte}}).toJson(QJsonDocument::Compact);
    QCOMPARE(corps.json(), attendu);
    QCOMPARE(corps.objet().value(texte).toString(), texte);
}

void TestCorps::valeursSimples()
{
    Corps corps;
    // 9007199254740993 is 2^53 + 1, the first positive integer a double cannot hold; passing
    // through a double would give ...992.
    corps.inserer(QStringLiteral("entier"), qint64(9007199254740993))
        .inserer(QStringLiteral("double"), 2.0)
        .inserer(QStringLiteral("texte"), QStringLiteral("2.50"))
        .inserer(QStringLiteral("faux"), false)
        .inserer(QStringLiteral("nul"), QJsonValue(QJsonValue::Null))
        .inserer(QStringLiteral("ids"), QJsonArray{3, 1, 2})
        .inserer(QStringLiteral("vide"), QJsonArray{});
    // Un double ordinaire reste écrit comme QJsonDocument l'écrit : seul insererDecimal garde le point.
    QCOMPARE(corps.json(), QByteArray(R"({"entier":9007199254740993,"double":2,"texte":"2.50","faux":false,)"
                                      R"("nul":null,"ids":[3,1,2],"vide":[]})"));
}

void TestCorps::imbriques()
{
    Corps ligne1;
    // "zeta" before "alpha", and a decimal: both the order and the 3.0 must survive when this body
    // is nested in a list.
    ligne1.inserer(QStringLiteral("zeta"), 1).insererDecimal(QStringLiteral("alpha"), 3);
    Corps ligne2;
    ligne2.inserer(QStringLiteral("nom"), QStringLiteral("Bâche"));
    Corps interieur;
    interieur.inserer(QStringLiteral("z"), true).inserer(QStringLiteral("a"), false);

    Corps corps;
    corps.inserer(QStringLiteral("lignes"), QList<Corps>{ligne1, ligne2})
        .inserer(QStringLiteral("aucune"), QList<Corps>{})
        .inserer(QStringLiteral("objet"), interieur);
    QCOMPARE(corps.json(), QByteArray(R"({"lignes":[{"zeta":1,"alpha":3.0},{"nom":"Bâche"}],)"
                                      R"("aucune":[],"objet":{"z":true,"a":false}})"));

    // Un corps placé en lui-même : sa copie d'avant.
    Corps soi;
    soi.inserer(QStringLiteral("a"), 1);
    // The argument is the very object being modified. The result must hold one inner level,
    // {"a":1}, and not refer to itself.
    soi.inserer(QStringLiteral("moi"), soi);
    QCOMPARE(soi.json(), QByteArray(R"({"a":1,"moi":{"a":1}})"));
}

void TestCorps::valeurs()
{
    Corps ligne;
    ligne.inserer(QStringLiteral("b"), 2).inserer(QStringLiteral("a"), 1);
    Corps corps;
    corps.inserer(QStringLiteral("n"), 4)
        .insererDecimal(QStringLiteral("jours"), 25)
        .inserer(QStringLiteral("objet"), ligne)
        .inserer(QStringLiteral("lignes"), QList<Corps>{ligne});
    QCOMPARE(corps.valeur(QStringLiteral("n")), QJsonValue(4));
    QCOMPARE(corps.valeur(QStringLiteral("jours")), QJsonValue(25.0));
    // Compared as Qt values, where key order does not count: the row was filled b then a, and
    // still equals {a, b}.
    QCOMPARE(corps.valeur(QStringLiteral("objet")), QJsonValue(QJsonObject{{"a", 1}, {"b", 2}}));
    QCOMPARE(corps.valeur(QStringLiteral("lignes")), QJsonValue(QJsonArray{QJsonObject{{"a", 1}, {"b", 2}}}));
    // Undefined, not null: a caller can tell a missing key from a key that holds null.
    QVERIFY(corps.valeur(QStringLiteral("absente")).isUndefined());
    QCOMPARE(corps.objet(), (QJsonObject{{"n", 4},
                                         {"jours", 25.0},
                                         {"objet", QJsonObject{{"a", 1}, {"b", 2}}},
                                         {"lignes", QJsonArray{QJsonObject{{"a", 1}, {"b", 2}}}}}));
}

void TestCorps::listeInitiale()
{
    // In an initial list the first value of a repeated key wins: "pose" stays and "doublon" is
    // dropped. A later inserer call does the reverse and replaces the value.
    const Corps corps{{QStringLiteral("statut"), QStringLiteral("pose")},
                      {QStringLiteral("commentaire"), QStringLiteral("vu")},
                      {QStringLiteral("statut"), QStringLiteral("doublon")}};
    QCOMPARE(corps.json(), QByteArray(R"({"statut":"pose","commentaire":"vu"})"));
}

void TestCorps::egalite()
{
    const Corps ab{{QStringLiteral("a"), 1}, {QStringLiteral("b"), 2}};
    const Corps ba{{QStringLiteral("b"), 2}, {QStringLiteral("a"), 1}};
    QVERIFY(ab == Corps({{QStringLiteral("a"), 1}, {QStringLiteral("b"), 2}}));
    QVERIFY(!(ab == ba)); // même contenu, autre ordre
    Corps decimal;
    decimal.insererDecimal(QStringLiteral("a"), 1).inserer(QStringLiteral("b"), 2);
    QVERIFY(!(ab == decimal)); // 1 et 1.0 ne s'écrivent pas pareil
    QVERIFY(Corps() == Corps());
}

// Runs the slots under a QCoreApplication, without a GUI. The .moc include below is needed because
// the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestCorps)
#include "tst_corps.moc"
