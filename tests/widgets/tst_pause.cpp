// La mise en pause d'un travail : ce que montre le bouton et l'aller-retour au serveur.

#include "push.h"
#include "support/environnement.h"
#include "theme.h"
#include "widgets/communs.h"
#include "widgets/pause.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using test::attendreQue;
using test::Environnement;
using test::objetJson;
using test::ReponseScriptee;
using test::texteJson;

namespace {

// The "pause" key is left out altogether when the job runs, so the parsed model has no pause
// value. The same helper builds the job given to the button and the server's reply, with the flag
// inverted for the reply.
QJsonObject travailJson(bool enPause)
{
    QJsonObject travail{
        {QStringLiteral("id"), 5},
        {QStringLiteral("reference"), QStringLiteral("T-2026-005")},
        {QStringLiteral("titre"), QStringLiteral("Bâche façade")},
        {QStringLiteral("client"), QJsonObject{{QStringLiteral("id"), 1}, {QStringLiteral("nom"), QStringLiteral("Pâtisserie Zitouna")}}},
        {QStringLiteral("statut"), QStringLiteral("impression")},
    };
    if (enPause)
        travail.insert(QStringLiteral("pause"),
                       QJsonObject{{QStringLiteral("debut"), QStringLiteral("2026-03-02T08:15:00+01:00")},
                                   {QStringLiteral("etape"), QStringLiteral("impression")}});
    return travail;
}

modeles::Travail travail(bool enPause)
{
    return modeles::Travail::json(travailJson(enPause));
}

// The view must really be shown: a label inside a hidden parent never reports isVisible(), and the
// clicks need a window on screen.
void montrer(QWidget &vue)
{
    vue.resize(400, 200);
    vue.show();
    QVERIFY(QTest::qWaitForWindowExposed(&vue));
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills a table first, and the
// slot of the same name without the suffix then runs once per row.
class TestPause : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { appliquerTheme(*qApp); }

    void texteEnPause_data();
    void texteEnPause();
    void apparence();
    void basculer_data();
    void basculer();
    void echecRendLeBouton();
};

void TestPause::texteEnPause_data()
{
    QTest::addColumn<std::optional<QDateTime>>("debut");
    QTest::addColumn<QString>("attendu");

    // Must stay the same day as the reference date in texteEnPause(), otherwise the second row
    // would no longer read "aujourd'hui".
    const QDate aujourdhui(2026, 3, 2);
    // A plain literal streamed into a row is stored as a QString read as UTF-8, which matches the
    // column type. An absent start drops the "depuis" part.
    QTest::newRow("sans début") << std::optional<QDateTime>() << "⏸ En pause : ce temps n’est pas compté.";
    QTest::newRow("aujourd'hui") << std::optional<QDateTime>(QDateTime(aujourdhui, QTime(8, 15)))
                                 << "⏸ En pause depuis aujourd'hui 08:15 : ce temps n’est pas compté.";
}

void TestPause::texteEnPause()
{
    QFETCH(std::optional<QDateTime>, debut);
    QFETCH(QString, attendu);
    QCOMPARE(BoutonPause::texteEnPause(debut, QDate(2026, 3, 2)), attendu);
}

void TestPause::apparence()
{
    Environnement e;
    BoutonPause actif(e.orvane, travail(false), {});
    montrer(actif);
    QCOMPARE(actif.bouton()->text(), QStringLiteral("Mettre en pause"));
    QCOMPARE(actif.bouton()->property("genre").toString(), QStringLiteral("contour"));
    QVERIFY(actif.texteEnPause().isEmpty());

    BoutonPause enPause(e.orvane, travail(true), {});
    montrer(enPause);
    QCOMPARE(enPause.bouton()->text(), QStringLiteral("Reprendre"));
    // Not merely another value: the property must be unset on the resume button, so isValid() is
    // checked rather than the text.
    QVERIFY(!enPause.bouton()->property("genre").isValid());
    const QLabel *texte = enPause.findChild<QLabel *>();
    QVERIFY(texte->isVisible());
    // Both ends are compared and the middle is left out, since the wording of the date depends on
    // a reference day that this test does not set.
    QVERIFY(texte->text().startsWith(QStringLiteral("⏸ En pause depuis ")));
    QVERIFY(texte->text().endsWith(QStringLiteral(" : ce temps n’est pas compté.")));
}

void TestPause::basculer_data()
{
    QTest::addColumn<bool>("enPause");
    QTest::addColumn<QString>("chemin");
    QTest::addColumn<QString>("message");

    QTest::newRow("mettre en pause") << false << "/api/v1/travaux/5/pause/" << "En pause : ce temps ne sera pas compté.";
    QTest::newRow("reprendre") << true << "/api/v1/travaux/5/reprendre/" << "Reprise : le temps est de nouveau compté.";
}

void TestPause::basculer()
{
    QFETCH(bool, enPause);
    QFETCH(QString, chemin);
    QFETCH(QString, message);

    Environnement e;
    // The reply carries the opposite state. For a running job the server answers with a paused
    // one, and the checks below expect the button and the callback to show it.
    e.serveur.route("POST", chemin, ReponseScriptee::json(texteJson(travailJson(!enPause))));
    QList<modeles::Travail> recus;
    QSignalSpy actualisations(actualisation(), &Actualisation::declenche);
    BoutonPause bouton(e.orvane, travail(enPause), [&](const modeles::Travail &t) { recus.append(t); });
    montrer(bouton);

    QTest::mouseClick(bouton.bouton(), Qt::LeftButton);
    // Checked before attendreQue lets events run: the answer cannot have been handled yet, so the
    // busy state is still visible.
    QVERIFY(bouton.occupe());
    QVERIFY(!bouton.bouton()->isEnabled());
    QVERIFY(attendreQue([&] { return !bouton.occupe(); }));

    QCOMPARE(e.serveur.derniere().chemin, chemin);
    // A click on the disabled button or a double submission would show up here as a second
    // request.
    QCOMPARE(e.serveur.requetes().size(), 1);
    QCOMPARE(actualisations.count(), 1);
    QCOMPARE(recus.size(), 1);
    QCOMPARE(recus.first().pause.has_value(), !enPause);
    QCOMPARE(BarreMessage::de(&bouton)->texte(), message);
    QCOMPARE(bouton.enPause(), !enPause);
    QVERIFY(bouton.bouton()->isEnabled());
}

void TestPause::echecRendLeBouton()
{
    Environnement e;
    // The body's "detail" is the text expected in the message bar, so the reason given by the
    // server reaches the user unchanged.
    e.serveur.route("POST", QStringLiteral("/api/v1/travaux/5/pause/"),
                    ReponseScriptee::json(R"({"detail":"Le travail n’est plus à l’impression."})", 400));
    QSignalSpy actualisations(actualisation(), &Actualisation::declenche);
    int recus = 0;
    BoutonPause bouton(e.orvane, travail(false), [&](const modeles::Travail &) { ++recus; });
    montrer(bouton);

    QTest::mouseClick(bouton.bouton(), Qt::LeftButton);
    QVERIFY(attendreQue([&] { return !bouton.occupe(); }));

    // After a refusal nothing may look done: no job is handed to the callback, no refresh is
    // announced, and the button keeps its former state but can be clicked again.
    QCOMPARE(recus, 0);
    QCOMPARE(actualisations.count(), 0);
    QVERIFY(!bouton.enPause());
    QVERIFY(bouton.bouton()->isEnabled());
    QVERIFY(BarreMessage::de(&bouton)->erreur());
    QCOMPARE(BarreMessage::de(&bouton)->texte(), QStringLiteral("Le travail n’est plus à l’impression."));
}

// The class has Q_OBJECT and lives in a .cpp file, so the generated moc code has to be included
// after it.
QTEST_MAIN(TestPause)
#include "tst_pause.moc"
