// Les documents du serveur local relus par de vrais lecteurs : le classeur ouvert avec unzip
// (ses entrées, puis les cellules de sa feuille), le PDF avec pdfinfo et pdftotext.
// Ces outils viennent de scripts/setup ; sans eux le test échoue.

#include "serveur_local/documents.h"
#include "serveur_local/http.h"

#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

namespace documents = serveur_local::documents;

namespace {

// Lance un outil et rend sa sortie ; le test échoue s'il manque ou se plaint.
QByteArray lancer(const QString &outil, const QStringList &arguments)
{
    // findExecutable searches the PATH and returns an empty string when the tool is not there.
    const QString chemin = QStandardPaths::findExecutable(outil);
    if (chemin.isEmpty()) {
        // qFail marks the running test as failed but does not leave it, so the caller goes on with
        // the empty result. The QFAIL macro cannot serve here, because its bare return does not
        // fit a function that returns a QByteArray.
        QTest::qFail(qPrintable(QStringLiteral("outil absent : %1 (scripts/setup l’installe)").arg(outil)), __FILE__, __LINE__);
        return {};
    }
    QProcess processus;
    processus.start(chemin, arguments);
    // The wait also returns false when the process could not start. A crash is tested before the
    // exit code, which means nothing after one. If the 30 seconds run out, the QProcess destructor
    // kills the tool on the way out.
    if (!processus.waitForFinished(30000) || processus.exitStatus() != QProcess::NormalExit || processus.exitCode() != 0) {
        QTest::qFail(qPrintable(QStringLiteral("%1 a échoué : %2").arg(outil, QString::fromUtf8(processus.readAllStandardError()))),
                     __FILE__, __LINE__);
        return {};
    }
    // Standard output is read apart from standard error, so a warning from the tool cannot slip
    // into the XML or text that the tests parse.
    return processus.readAllStandardOutput();
}

// Writes the bytes under the given name and returns the full path. The file is closed by its
// destructor on return, so the content is flushed before an outside tool opens it. The path is
// good while the caller's QTemporaryDir lives, since that object deletes the folder when
// destroyed.
QString ecrire(const QTemporaryDir &dossier, const QString &nom, const QByteArray &octets)
{
    const QString chemin = dossier.filePath(nom);
    QFile fichier(chemin);
    if (fichier.open(QIODevice::WriteOnly))
        fichier.write(octets);
    return chemin;
}

// Les cellules d'une feuille par référence (« B2 ») : textes partagés ou en ligne, nombres tels quels.
QHash<QString, QString> cellules(const QByteArray &feuille, const QByteArray &textesPartages)
{
    // Shared strings are kept in file order, because a cell refers to one by its zero-based
    // position.
    QStringList partages;
    QXmlStreamReader textes(textesPartages);
    QString courant;
    bool dansSi = false;
    // atEnd also becomes true on a parse error, so empty or malformed XML ends the loop instead of
    // spinning. When lancer has failed and returned nothing, the result is simply an empty table.
    while (!textes.atEnd()) {
        textes.readNext();
        if (textes.isStartElement() && textes.name() == QLatin1String("si")) {
            dansSi = true;
            courant.clear();
        } else if (textes.isStartElement() && textes.name() == QLatin1String("t") && dansSi) {
            // One entry may be split into several text runs, so the pieces are joined: "Bâ" then
            // "che" gives "Bâche". readElementText leaves the reader on the closing tag, and the
            // outer loop carries on from there.
            courant += textes.readElementText();
        } else if (textes.isEndElement() && textes.name() == QLatin1String("si")) {
            dansSi = false;
            // An entry is appended even when empty; skipping it would shift the index of those
            // that follow.
            partages.append(courant);
        }
    }

    QHash<QString, QString> resultat;
    QXmlStreamReader xml(feuille);
    // The reference and type are read on the cell's opening tag and kept until its value element
    // arrives, which is a later token.
    QString reference;
    QString type;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("c")) {
            reference = xml.attributes().value(QLatin1String("r")).toString();
            type = xml.attributes().value(QLatin1String("t")).toString();
        } else if (xml.isStartElement() && xml.name() == QLatin1String("v")) {
            const QString valeur = xml.readElementText();
            // With type "s" the value is an index: "2" picks the third shared string, and an index
            // out of range gives an empty string. Other types keep their raw text. A cell without
            // a value is not inserted, so contains() tells it apart.
            resultat.insert(reference, type == QLatin1String("s") ? partages.value(valeur.toInt()) : valeur);
        } else if (xml.isStartElement() && xml.name() == QLatin1String("t") && type == QLatin1String("inlineStr")) {
            resultat.insert(reference, xml.readElementText());
        }
    }
    return resultat;
}

} // namespace

// Each test builds a document in memory, writes it to its own temporary folder and judges it
// through outside tools. The slots ending in _data supply the rows for the slot of the same name,
// which runs once per row.
class TestDocumentsServeur : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void classeur();
    void nomDeFeuille_data();
    void nomDeFeuille();
    void pdf_data();
    void pdf();
};

void TestDocumentsServeur::classeur()
{
    // The rows mix accents, typographic quotes, characters that XML must escape, a null string, a
    // decimal and an integer, so that text encoding and number cells are both exercised.
    const QList<QVariantList> lignes{
        {QStringLiteral("Référence"), QStringLiteral("Désignation"), QStringLiteral("Montant HT")},
        {QStringLiteral("T-2026-0101"), QStringLiteral("Bâche œillets « façade » d’été <&>"), 1500.5},
        {QStringLiteral("T-2026-0102"), QString(), 42},
    };
    const QByteArray octets = documents::xlsx(QStringLiteral("Facturation"), lignes);
    QTemporaryDir dossier;
    QVERIFY(dossier.isValid());
    const QString chemin = ecrire(dossier, QStringLiteral("classeur.xlsx"), octets);

    // The -Z1 option prints one entry name per line. Skipping empty parts drops the blank one
    // after the last newline.
    const QStringList entrees = QString::fromUtf8(lancer(QStringLiteral("unzip"), {QStringLiteral("-Z1"), chemin}))
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const char *attendue : {"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml", "xl/_rels/workbook.xml.rels",
                                 "xl/worksheets/sheet1.xml", "xl/sharedStrings.xml"})
        QVERIFY2(entrees.contains(QLatin1String(attendue)), attendue);

    const QByteArray classeurXml = lancer(QStringLiteral("unzip"), {QStringLiteral("-p"), chemin, QStringLiteral("xl/workbook.xml")});
    QVERIFY2(classeurXml.contains("name=\"Facturation\""), classeurXml.constData());

    const QHash<QString, QString> c = cellules(
        lancer(QStringLiteral("unzip"), {QStringLiteral("-p"), chemin, QStringLiteral("xl/worksheets/sheet1.xml")}),
        lancer(QStringLiteral("unzip"), {QStringLiteral("-p"), chemin, QStringLiteral("xl/sharedStrings.xml")}));
    QCOMPARE(c.value(QStringLiteral("A1")), QStringLiteral("Référence"));
    QCOMPARE(c.value(QStringLiteral("C1")), QStringLiteral("Montant HT"));
    QCOMPARE(c.value(QStringLiteral("A2")), QStringLiteral("T-2026-0101"));
    QCOMPARE(c.value(QStringLiteral("B2")), QStringLiteral("Bâche œillets « façade » d’été <&>"));
    // Numbers are compared as doubles, so the way the sheet spells them does not matter: 1500.5
    // and 1500.50 both pass.
    QCOMPARE(c.value(QStringLiteral("C2")).toDouble(), 1500.5);
    QCOMPARE(c.value(QStringLiteral("C3")).toDouble(), 42.0);
    QVERIFY(!c.contains(QStringLiteral("D1")));
}

void TestDocumentsServeur::nomDeFeuille_data()
{
    QTest::addColumn<QString>("demande");
    QTest::addColumn<QString>("attendu");

    QTest::newRow("nom simple") << QStringLiteral("Brief T-2026-0101") << QStringLiteral("Brief T-2026-0101");
    // Each refused sign becomes a space and existing spaces stay: "]: " turns into three spaces
    // between "v2" and "ok". The final "?" leaves no trailing space in the expected name.
    QTest::newRow("signes refusés par un classeur") << QStringLiteral("Brief 2026/03 [v2]: ok?") << QStringLiteral("Brief 2026 03  v2   ok");
    // The expected name is the first 31 characters and ends right after "façade". The limit counts
    // characters, not bytes: the same text takes 34 bytes in UTF-8.
    QTest::newRow("plus de 31 caractères")
        << QStringLiteral("Brief d’impression de la façade principale") << QStringLiteral("Brief d’impression de la façade");
}

void TestDocumentsServeur::nomDeFeuille()
{
    QFETCH(QString, demande);
    QFETCH(QString, attendu);

    QTemporaryDir dossier;
    QVERIFY(dossier.isValid());
    const QString chemin = ecrire(dossier, QStringLiteral("feuille.xlsx"),
                                  documents::xlsx(demande, {{QStringLiteral("é")}}));
    const QByteArray classeurXml = lancer(QStringLiteral("unzip"), {QStringLiteral("-p"), chemin, QStringLiteral("xl/workbook.xml")});
    // The name is read through an XML parser so that escaped characters are decoded before the
    // comparison. If no sheet element is found, the name stays null and the comparison fails.
    QXmlStreamReader xml(classeurXml);
    QString nom;
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("sheet"))
            nom = xml.attributes().value(QLatin1String("name")).toString();
    QCOMPARE(nom, attendu);
}

void TestDocumentsServeur::pdf_data()
{
    QTest::addColumn<int>("lignes");
    QTest::addColumn<int>("pages");

    QTest::newRow("une page") << 3 << 1;
    // An empty list of lines must still give one page, which carries the title.
    QTest::newRow("sans ligne") << 0 << 1;
    // If the pages hold equal numbers of lines, three pages for 120 lines means 40 to 59 lines per
    // page. A change of margins or line height can therefore break this row.
    QTest::newRow("trois pages") << 120 << 3;
}

void TestDocumentsServeur::pdf()
{
    QFETCH(int, lignes);
    QFETCH(int, pages);

    const QString titre = QStringLiteral("Brief d’impression T-2026-0101");
    QStringList texte;
    // The number makes each line distinct, and the " :" after it keeps "Ligne 1 :" from matching
    // inside "Ligne 12 :". The rest gathers characters a font or encoding may lose: ligature,
    // dash, narrow and ordinary no-break spaces, euro sign.
    for (int i = 1; i <= lignes; ++i)
        texte.append(QStringLiteral("Ligne %1 : bâche œillets « façade » — 12,5\u202Fm² × 2 à 350,000\u00A0€").arg(i));
    const QByteArray octets = documents::pdf(titre, texte);
    QVERIFY(octets.startsWith("%PDF-"));
    QTemporaryDir dossier;
    QVERIFY(dossier.isValid());
    const QString chemin = ecrire(dossier, QStringLiteral("document.pdf"), octets);

    const QString info = QString::fromUtf8(lancer(QStringLiteral("pdfinfo"), {chemin}));
    // The multiline option lets ^ and $ match around one line of the report; without it they would
    // apply to the report as a whole.
    const QRegularExpressionMatch nombre = QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)$"),
                                                              QRegularExpression::MultilineOption).match(info);
    QVERIFY2(nombre.hasMatch(), qPrintable(info));
    QCOMPARE(nombre.captured(1).toInt(), pages);
    // The name is searched for inside the output, since an embedded subset font is usually listed
    // with a prefix before its name.
    QVERIFY2(QString::fromUtf8(lancer(QStringLiteral("pdffonts"), {chemin})).contains(QStringLiteral("Jost")),
             "le PDF n’est pas écrit en Jost");

    // Le texte relu, espaces insécables ramenées à des espaces ordinaires.
    QString relu = QString::fromUtf8(lancer(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), chemin, QStringLiteral("-")}));
    relu.replace(QChar(0x202F), QLatin1Char(' ')).replace(QChar(0x00A0), QLatin1Char(' '));
    // The title must appear exactly once per page, so 120 lines need three occurrences. This
    // checks that it is repeated on the following pages.
    QCOMPARE(relu.count(titre), pages);
    // The loop takes a copy because the spaces are rewritten in it, as they were in the extracted
    // text. A line wrapped in the PDF would contain a newline once extracted and would fail here,
    // so the sample lines must fit the page width.
    for (QString ligne : texte) {
        ligne.replace(QChar(0x202F), QLatin1Char(' ')).replace(QChar(0x00A0), QLatin1Char(' '));
        QVERIFY2(relu.contains(ligne), qPrintable(ligne + QStringLiteral("\n--- relu ---\n") + relu.left(2000)));
    }
}

QTEST_MAIN(TestDocumentsServeur)
#include "tst_serveur_local_documents.moc"
