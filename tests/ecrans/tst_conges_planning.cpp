// Les absences et le planning des congés : les demi-journées de chaque case, les lignes par
// rôle, la bulle et le toucher d'une case, le mois en clé du chargement, et la répartition
// des absences entre aujourd'hui et les jours à venir.

#include "ecrans/conges.h"
#include "support/fenetre_essai.h"

#include "theme.h"

#include <QJsonArray>
#include <QLabel>
#include <QLocale>
#include <QToolButton>
#include <QtTest>

using modeles::Conge;
using modeles::JourPlanning;
using modeles::PersonnePlanning;
using modeles::PlanningConges;
using test::attendreQue;
using test::Banc;
using test::Fenetre;
using test::ReponseScriptee;

namespace {

// The colours the table expects: blue for a leave whose statut is "approuve", yellow for the other
// two statuses tried, "en_attente" and "refuse".
const QColor bleu{0x1C, 0x90, 0xBF};
const QColor jaune{0xF2, 0xCF, 0x6B};

// The initials are the first two letters of nom in capitals, not one letter per word. One string
// serves as both role and role_nom, so a test that groups by role has a single value to set.
QJsonObject personneJson(qint64 id, const QString &nom, const QString &role = QStringLiteral("Pose"))
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("nom"), nom}, {QStringLiteral("initiales"), nom.left(2).toUpper()},
            {QStringLiteral("role"), role}, {QStringLiteral("role_nom"), role}};
}

// Fixed values to remember: jours is 2 whatever the dates, and the person's name is the same
// whatever the id in personne. The period holds bare day numbers, so 30 March to 2 April gives "du
// 30 au 2". With no optional argument, the leave is approved and covers whole days.
QJsonObject congeJson(qint64 id, const QDate &debut, const QDate &fin, bool apresMidi = false, bool midi = false,
                      const QString &statut = QStringLiteral("approuve"), qint64 personne = 5)
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("personne"), personneJson(personne, QStringLiteral("Youssef Ayari"))},
            {QStringLiteral("type_libelle"), QStringLiteral("Congé payé")},
            {QStringLiteral("debut"), debut.toString(Qt::ISODate)},
            {QStringLiteral("fin"), fin.toString(Qt::ISODate)},
            {QStringLiteral("debut_apres_midi"), apresMidi},
            {QStringLiteral("fin_midi"), midi},
            {QStringLiteral("periode"), QStringLiteral("du %1 au %2").arg(debut.day()).arg(fin.day())},
            {QStringLiteral("jours"), 2},
            {QStringLiteral("statut"), statut}};
}

// Builds the day straight from the structure's fields, in their order: date, holiday name, worked
// or not. The date is stored as the start of the day, which is why later checks call date() on it
// again before comparing.
JourPlanning jour(const QDate &date, bool travaille = true, const QString &ferie = {})
{
    return {date.startOfDay(), ferie, travaille};
}

// Le planning d'un mois tel que le serveur l'envoie : dimanches et fériés chômés.
QJsonObject planningJson(const QDate &premier, const QJsonArray &personnes, const QJsonArray &conges,
                         const QHash<QDate, QString> &feries = {})
{
    QJsonArray jours;
    // The loop stops when the month changes, so no month length is needed: from 1 March it makes
    // 31 entries. premier must be the first of the month, because the days before it would be left
    // out, and entry n is then day n + 1.
    for (QDate d = premier; d.month() == premier.month(); d = d.addDays(1))
        jours.append(QJsonObject{{QStringLiteral("date"), d.toString(Qt::ISODate)},
                                 {QStringLiteral("ferie"), feries.value(d)},
                                 {QStringLiteral("travaille"), d.dayOfWeek() != Qt::Sunday && !feries.contains(d)}});
    return {{QStringLiteral("jours"), jours}, {QStringLiteral("personnes"), personnes}, {QStringLiteral("conges"), conges}};
}

// Goes back to the 1st before moving by decalage months, so the result is a first of the month
// whatever today is. The year carries over: from any day in December, an offset of 1 gives 1
// January of the next year.
QDate premierDuMois(int decalage)
{
    const QDate aujourdhui = QDate::currentDate();
    return QDate(aujourdhui.year(), aujourdhui.month(), 1).addMonths(decalage);
}

// Writes a month as the planning request carries it in its mois parameter, for example "2026-03".
// The scripted servers below add "-01" to turn it back into a date.
QString moisRequete(const QDate &mois)
{
    return mois.toString(QStringLiteral("yyyy-MM"));
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table for the
// slot of the same name, which then runs once per row and reads its columns with QFETCH, so column
// names and types must match on both sides.
class TestCongesPlanning : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this slot once, before the first test, so the theme is already applied when
    // the widgets are built.
    void initTestCase() { appliquerTheme(*qApp); }

    // Mars 2026 : le 1er est un dimanche, le 2 un lundi, le 20 un jour férié.
    void demiJournees_data()
    {
        QTest::addColumn<QJsonObject>("conge");
        QTest::addColumn<QDate>("jour");
        QTest::addColumn<bool>("travaille");
        // touche says that the leave covers the day, while matin and apresMidi say which halves
        // are coloured. They are separate because a day off can be covered without any half being
        // coloured.
        QTest::addColumn<bool>("touche");
        QTest::addColumn<bool>("matin");
        QTest::addColumn<bool>("apresMidi");
        QTest::addColumn<QColor>("couleur");

        // One leave read on four days. It starts on Monday afternoon and ends on Wednesday at
        // midday, so each flag must act on its own end: Monday keeps its afternoon, Tuesday is
        // whole, Wednesday keeps its morning and Thursday is not covered.
        const QJsonObject lundiMercredi = congeJson(1, QDate(2026, 3, 2), QDate(2026, 3, 4), true, true);
        QTest::newRow("lundi après-midi") << lundiMercredi << QDate(2026, 3, 2) << true << true << false << true << bleu;
        QTest::newRow("mardi entier") << lundiMercredi << QDate(2026, 3, 3) << true << true << true << true << bleu;
        QTest::newRow("mercredi matin") << lundiMercredi << QDate(2026, 3, 4) << true << true << true << false << bleu;
        QTest::newRow("le lendemain, rien") << lundiMercredi << QDate(2026, 3, 5) << true << false << false << false
                                            << QColor();
        // When the first and last day are the same, both flags bear on that one day. fin_midi
        // alone leaves the morning; debut_apres_midi alone, in the next row, leaves the afternoon.
        QTest::newRow("un matin seul") << congeJson(2, QDate(2026, 3, 5), QDate(2026, 3, 5), false, true)
                                       << QDate(2026, 3, 5) << true << true << true << false << bleu;
        QTest::newRow("un après-midi seul") << congeJson(3, QDate(2026, 3, 6), QDate(2026, 3, 6), true, false)
                                            << QDate(2026, 3, 6) << true << true << false << true << bleu;
        // From Saturday 7 to Monday 9, across a Sunday that is not worked. Sunday counts as
        // covered but has no coloured half, and Monday must come out whole again.
        const QJsonObject weekEnd = congeJson(4, QDate(2026, 3, 7), QDate(2026, 3, 9));
        QTest::newRow("dimanche chômé") << weekEnd << QDate(2026, 3, 8) << false << true << false << false << QColor();
        QTest::newRow("lundi après le dimanche") << weekEnd << QDate(2026, 3, 9) << true << true << true << true << bleu;
        // A leave over two months, from 30 March to midday on 2 April. The 31st must stay whole
        // although it closes a month: the midday end belongs to 2 April, the leave's true last
        // day.
        const QJsonObject finDeMois = congeJson(5, QDate(2026, 3, 30), QDate(2026, 4, 2), false, true);
        QTest::newRow("fin de mois, le 31") << finDeMois << QDate(2026, 3, 31) << true << true << true << true << bleu;
        QTest::newRow("mois suivant, le 1er") << finDeMois << QDate(2026, 4, 1) << true << true << true << true << bleu;
        QTest::newRow("mois suivant, dernier matin") << finDeMois << QDate(2026, 4, 2) << true << true << true << false
                                                     << bleu;
        // The day off comes from the travaille column being false, as for the Sunday. The test
        // slot passes no holiday name, so the case must stay uncoloured on that flag alone.
        QTest::newRow("jour férié") << congeJson(6, QDate(2026, 3, 19), QDate(2026, 3, 21)) << QDate(2026, 3, 20)
                                    << false << true << false << false << QColor();
        QTest::newRow("demande en attente")
            << congeJson(7, QDate(2026, 3, 10), QDate(2026, 3, 10), false, false, QStringLiteral("en_attente"))
            << QDate(2026, 3, 10) << true << true << true << true << jaune;
        // A status that is neither approved nor pending still gets the yellow of a pending one.
        // The difference shows in the text, which must not end with the pending note here.
        QTest::newRow("autre état")
            << congeJson(8, QDate(2026, 3, 11), QDate(2026, 3, 11), false, false, QStringLiteral("refuse"))
            << QDate(2026, 3, 11) << true << true << true << true << jaune;
    }

    void demiJournees()
    {
        QFETCH(QJsonObject, conge);
        QFETCH(QDate, jour);
        QFETCH(bool, travaille);
        QFETCH(bool, touche);
        QFETCH(bool, matin);
        QFETCH(bool, apresMidi);
        QFETCH(QColor, couleur);
        // The leading :: is needed: the fetched variable jour hides the function of the same name,
        // and without it the line would not compile.
        const CasePlanning c = GrillePlanning::caseJour(::jour(jour, travaille), {Conge::json(conge)},
                                                        QStringLiteral("Youssef Ayari"));
        QCOMPARE(c.travaille, travaille);
        QCOMPARE(c.conge.has_value(), touche);
        QCOMPARE(c.matin, matin);
        QCOMPARE(c.apresMidi, apresMidi);
        // An uncoloured case has no meaningful colour, so the invalid QColor in those rows is a
        // filler and is not compared.
        if (matin || apresMidi)
            QCOMPARE(c.couleur, couleur);
        // Chômé ou non, un jour touché dit son congé dans sa bulle.
        QCOMPARE(c.texte.isEmpty(), !touche);
        // The text opens with the name given to caseJour, then the type and the period. The check
        // stops at "du " because the day numbers change from row to row.
        if (touche)
            QVERIFY(c.texte.startsWith(QStringLiteral("Youssef Ayari · Congé payé · du ")));
        // Compares two booleans, so the check works both ways: the note must be there for
        // "en_attente" and must be missing for "approuve" and "refuse". On an uncovered day the
        // text is empty and the leave approved, so both sides are false.
        QCOMPARE(c.texte.endsWith(QStringLiteral(" · demande en attente")), conge.value(QStringLiteral("statut")).toString() == u"en_attente");
    }

    // Un congé du matin et un autre de l'après-midi le même jour : seul le premier se montre.
    void premierCongeSeulement()
    {
        // Both leaves touch 12 March, number 1 in the morning and number 2 in the afternoon. The
        // case takes the first in list order and does not merge them, so apresMidi stays false
        // although leave 2 fills that half.
        const QDate d(2026, 3, 12);
        const QList<Conge> conges{Conge::json(congeJson(1, d, d, false, true)), Conge::json(congeJson(2, d, d, true, false))};
        const CasePlanning c = GrillePlanning::caseJour(jour(d), conges, QStringLiteral("Y"));
        QCOMPARE(c.conge, std::optional<qint64>(1));
        QVERIFY(c.matin);
        QVERIFY(!c.apresMidi);
    }

    // The expected rows are written as strings: "#" and a role for a heading, a bare number for
    // the person with that id.
    void lignesParRole_data()
    {
        QTest::addColumn<QStringList>("roles");
        QTest::addColumn<QStringList>("lignes");
        // People are grouped by neighbours and are not sorted. In A A B A the last A comes after
        // B, so it opens a second "#A" heading instead of joining the first.
        QTest::newRow("A A B A") << QStringList{"A", "A", "B", "A"}
                                 << QStringList{"#A", "1", "2", "#B", "3", "#A", "4"};
        // An empty role still gets a heading, written "#" alone. An empty list of people gives no
        // row at all, not even a heading.
        QTest::newRow("sans rôle en tête") << QStringList{"", "B"} << QStringList{"#", "1", "#B", "2"};
        QTest::newRow("personne") << QStringList{} << QStringList{};
    }

    void lignesParRole()
    {
        QFETCH(QStringList, roles);
        QFETCH(QStringList, lignes);
        QList<PersonnePlanning> personnes;
        // Ids start at 1 and follow the input order, so the numbers in the expected rows also
        // prove that nobody was moved or lost.
        for (qsizetype i = 0; i < roles.size(); ++i)
            personnes.append({modeles::Personne{i + 1, QStringLiteral("P%1").arg(i + 1), {}, {}}, roles.at(i)});
        QStringList obtenues;
        // A row without a person is a role heading. This turns each row into the notation of the
        // table, so that one comparison checks the order, the headings and the people.
        for (const GrillePlanning::Ligne &l : GrillePlanning::lignesDe(personnes))
            obtenues.append(l.personne ? QString::number(l.personne->id) : u'#' + l.role);
        QCOMPARE(obtenues, lignes);
    }

    // La grille montrée : la largeur des noms selon la disposition, la bulle d'un jour férié,
    // le message d'une case touchée, et une case de dimanche qui garde sa bulle sans couleur.
    void grilleMontree_data()
    {
        QTest::addColumn<bool>("bureau");
        QTest::addColumn<int>("noms");
        // The expected width of the name column in pixels: 96 in the narrow layout, 150 in the
        // desktop one. The window's layout is the sole difference between the two runs.
        QTest::newRow("étroite") << false << 96;
        QTest::newRow("bureau") << true << 150;
    }

    void grilleMontree()
    {
        QFETCH(bool, bureau);
        QFETCH(int, noms);
        Fenetre fenetre(bureau);
        const QDate mars(2026, 3, 1);
        // Both people share the default role, so the rows are 0 for the heading, then 1 for person
        // 5 and 2 for person 7. The second leave belongs to id 99, who is not among the people.
        const QJsonObject json = planningJson(
            mars, {personneJson(5, QStringLiteral("Youssef Ayari")), personneJson(7, QStringLiteral("Hatem Ben Amor"))},
            {congeJson(1, QDate(2026, 3, 7), QDate(2026, 3, 9), false, false, QStringLiteral("en_attente"), 7),
             congeJson(2, QDate(2026, 3, 2), QDate(2026, 3, 2), false, false, QStringLiteral("approuve"), 99)},
            {{QDate(2026, 3, 20), QStringLiteral("Fête de l’indépendance")}});
        auto *grille = new GrillePlanning(PlanningConges::json(json), QDate(2026, 3, 3));
        fenetre.poser(grille);
        // Waits for the width together with visibility, so that the rectangles used below are read
        // once the grid has taken the window's layout.
        QVERIFY(attendreQue([&] { return grille->isVisible() && grille->largeurNoms() == noms; }));
        QCOMPARE(grille->lignes().size(), 3); // le rôle, puis les deux personnes
        // Day columns count from 0: index 19 is the 20th, the holiday, and index 2 is the 3rd, an
        // ordinary day whose heading must have an empty bubble.
        QCOMPARE(grille->bulle(grille->rectEntete(19).center()), QStringLiteral("Fête de l’indépendance"));
        QCOMPARE(grille->bulle(grille->rectEntete(2).center()), QString());
        // Le dimanche 8 de Hatem : chômé, sans moitié colorée, mais sa bulle dit la demande.
        const CasePlanning dimanche = grille->caseDe(2, 7);
        // Row 2, column 7 is person 7 on Sunday 8 March, the middle day of a leave from the 7th to
        // the 9th.
        QVERIFY(!dimanche.travaille && !dimanche.matin && !dimanche.apresMidi);
        // The name must come from the planning row. congeJson puts another person's name inside
        // the leave itself, so reading it from there would make this comparison fail.
        QCOMPARE(dimanche.texte, QStringLiteral("Hatem Ben Amor · Congé payé · du 7 au 9 · demande en attente"));
        // Un congé d'une personne absente du planning n'apparaît nulle part.
        QVERIFY(!grille->caseDe(1, 1).conge);
        QWidget *jours = grille->jours();
        // The click is sent to the widget returned by jours(), at a point taken from rectCase, so
        // both must use the same coordinates. The message must repeat the bubble's text, which
        // gives touch users the same details.
        QTest::mouseClick(jours, Qt::LeftButton, Qt::KeyboardModifiers(), grille->rectCase(2, 7).center());
        QCOMPARE(fenetre.message(), dimanche.texte);
    }

    // Des mois changés vite : le titre et la grille montrés sont toujours du même mois, même
    // quand la réponse d'un mois déjà quitté arrive la dernière.
    void moisEnCle()
    {
        Banc banc;
        banc.connecte(test::utilisateur(3));
        const QDate suivant = premierDuMois(1);
        // The answer is built from the month asked for, so the first day in a grid tells which
        // request it came from. suivant is captured by copy because the handler runs later, when
        // requests arrive.
        banc.serveur.route("GET", QStringLiteral("/api/v1/conges/planning/"), [suivant](const test::RequeteRecue &r) {
            const QDate mois = QDate::fromString(r.parametre(QStringLiteral("mois")) + QStringLiteral("-01"), Qt::ISODate);
            ReponseScriptee reponse = ReponseScriptee::json(test::texteJson(planningJson(mois, {}, {})));
            // Holds back next month's answer alone by 600 ms. The month after it answers at once,
            // so the reply for the month already left arrives last.
            reponse.delaiAvantStatutMs = mois == suivant ? 600 : 0;
            return reponse;
        });
        Fenetre fenetre(true);
        auto *planning = new conges::Planning(banc.services());
        fenetre.poser(planning);
        // The first month must be shown before the click. Otherwise the missing grid checked below
        // could simply mean that nothing had loaded yet.
        QVERIFY(attendreQue([&] { return planning->grille() != nullptr; }));
        QTest::mouseClick(planning->boutonSuivant(), Qt::LeftButton);
        // Le mois suivant se charge : le titre a changé, l'ancienne grille n'est plus montrée.
        QCOMPARE(planning->titre()->text(), conges::Planning::titreMois(suivant));
        // Checked right after the click, with no wait in between: the old grid must go at the
        // change of month, not when the new answer arrives.
        QVERIFY(!planning->grille());
        QTest::mouseClick(planning->boutonSuivant(), Qt::LeftButton);
        const QDate apres = premierDuMois(2);
        QVERIFY(attendreQue([&] { return planning->grille() != nullptr; }));
        // 800 ms is longer than the 600 ms delay, so the late answer has had time to arrive.
        // Without this wait, the checks below would pass before the case under test had happened.
        QTest::qWait(800);
        QCOMPARE(planning->mois(), apres);
        QCOMPARE(planning->titre()->text(), conges::Planning::titreMois(apres));
        QVERIFY(planning->grille());
        // The title alone would not prove much, as it changes at the click. The first day of the
        // data held by the grid shows which month was really loaded.
        QCOMPARE(planning->grille()->planning().jours.constFirst().date.date(), apres);
    }

    // Le nouveau mois qui ne se charge pas montre l'erreur et « Réessayer », jamais la grille
    // d'un autre mois sous son titre ; réessayer le charge.
    void moisEnEchec()
    {
        Banc banc;
        banc.connecte(test::utilisateur(3));
        const QDate suivant = premierDuMois(1);
        // A shared pointer, because the handler copies its captures: the test and the handler then
        // see the same flag, and clearing it below repairs the server.
        auto panne = std::make_shared<bool>(true);
        banc.serveur.route("GET", QStringLiteral("/api/v1/conges/planning/"), [suivant, panne](const test::RequeteRecue &r) {
            const QDate mois = QDate::fromString(r.parametre(QStringLiteral("mois")) + QStringLiteral("-01"), Qt::ISODate);
            // Next month alone fails, and just while the flag is set. The current month loads
            // normally, so there is a grid on screen that must disappear.
            if (mois == suivant && *panne)
                return ReponseScriptee::json(R"({"detail": "Planning indisponible."})", 500);
            return ReponseScriptee::json(test::texteJson(planningJson(mois, {}, {})));
        });
        Fenetre fenetre;
        auto *planning = new conges::Planning(banc.services());
        fenetre.poser(planning);
        QVERIFY(attendreQue([&] { return planning->grille() != nullptr; }));
        QTest::mouseClick(planning->boutonSuivant(), Qt::LeftButton);
        ErreurChargement *erreur = nullptr;
        QVERIFY(attendreQue([&] {
            // The search is repeated at each try, because the error widget may not exist until the
            // failed answer has been handled. The pointer is kept for the click on its retry
            // button.
            erreur = planning->findChild<ErreurChargement *>();
            return erreur && erreur->isVisible();
        }));
        // The title stays on the month that was asked for, even though its loading failed.
        QCOMPARE(planning->titre()->text(), conges::Planning::titreMois(suivant));
        QVERIFY(!planning->grille());
        *panne = false;
        QTest::mouseClick(erreur->boutonReessayer(), Qt::LeftButton);
        QVERIFY(attendreQue([&] { return planning->grille() != nullptr; }));
        QCOMPARE(planning->grille()->planning().jours.constFirst().date.date(), suivant);
    }

    // De janvier, « Mois précédent » montre décembre de l'année d'avant et le demande.
    void janvierVersDecembre()
    {
        Banc banc;
        banc.connecte(test::utilisateur(3));
        banc.serveur.route("GET", QStringLiteral("/api/v1/conges/planning/"), [](const test::RequeteRecue &r) {
            const QDate mois = QDate::fromString(r.parametre(QStringLiteral("mois")) + QStringLiteral("-01"), Qt::ISODate);
            return ReponseScriptee::json(test::texteJson(planningJson(mois, {}, {})));
        });
        Fenetre fenetre;
        auto *planning = new conges::Planning(banc.services());
        fenetre.poser(planning);
        const int an = QDate::currentDate().year();
        // Steps back to January from whatever month it is today: in March it runs for m = 3 and 2,
        // two steps, and in January not at all. This makes the change of year testable on any
        // date.
        for (int m = QDate::currentDate().month(); m > 1; --m)
            planning->changerMois(-1);
        QCOMPARE(planning->mois(), QDate(an, 1, 1));
        QTest::mouseClick(planning->boutonPrecedent(), Qt::LeftButton);
        QCOMPARE(planning->mois(), QDate(an - 1, 12, 1));
        // The title is spelled out here instead of being built with titreMois, so the French month
        // name and the wording are checked too.
        QCOMPARE(planning->titre()->text(), QStringLiteral("planning · décembre ") + QString::number(an - 1));
        QVERIFY(attendreQue([&] { return planning->grille() != nullptr; }));
        // La grille montrée est celle de décembre, demandée sous son mois (les demandes des mois
        // traversés peuvent arriver au serveur dans un autre ordre).
        QCOMPARE(planning->grille()->planning().jours.constFirst().date.date(), QDate(an - 1, 12, 1));
        QStringList mois;
        for (const test::RequeteRecue &r : banc.serveur.requetes())
            if (r.chemin == u"/api/v1/conges/planning/")
                mois.append(r.parametre(QStringLiteral("mois")));
        // Looks for December anywhere in the list instead of at its end, since the order in which
        // the requests arrive is not fixed.
        QVERIFY2(mois.contains(moisRequete(QDate(an - 1, 12, 1))), qPrintable(mois.join(u' ')));
    }

    void absencesReparties()
    {
        const QDate aujourdhui(2026, 3, 10);
        // A leave whose debut key is missing, to check that an absence without a start date is
        // still listed somewhere.
        QJsonObject sansDebut = congeJson(3, aujourdhui, aujourdhui);
        sansDebut.remove(QStringLiteral("debut"));
        // With today on 10 March: number 1 starts on the 11th, number 2 runs from the 7th to the
        // 9th, number 3 has no start and number 4 is today alone.
        const QList<Conge> absences{Conge::json(congeJson(1, aujourdhui.addDays(1), aujourdhui.addDays(2))),
                                    Conge::json(congeJson(2, aujourdhui.addDays(-3), aujourdhui.addDays(-1))),
                                    Conge::json(sansDebut), Conge::json(congeJson(4, aujourdhui, aujourdhui))};
        const auto [enCours, aVenir] = conges::Absences::repartir(absences, aujourdhui);
        QList<qint64> ids;
        for (const Conge &c : enCours)
            ids.append(c.id);
        // The split looks at the start, not the end: number 2 finished yesterday and still counts
        // as current. Numbers 1 and 3 go to the coming days, and both lists keep the input order.
        QCOMPARE(ids, (QList<qint64>{2, 4}));
        ids.clear();
        for (const Conge &c : aVenir)
            ids.append(c.id);
        QCOMPARE(ids, (QList<qint64>{1, 3}));
    }

    void absencesMontrees_data()
    {
        QTest::addColumn<bool>("approbateur");
        QTest::newRow("sans droit") << false;
        QTest::newRow("approbateur") << true;
    }

    void absencesMontrees()
    {
        QFETCH(bool, approbateur);
        Fenetre fenetre;
        // Starts in three days, so the coming list has one line and today's has none. Without a
        // person, the line must still be built.
        QJsonObject sansPersonne = congeJson(2, QDate::currentDate().addDays(3), QDate::currentDate().addDays(4), false,
                                             false, QStringLiteral("en_attente"));
        sansPersonne.remove(QStringLiteral("personne"));
        auto *vue = new conges::Absences({Conge::json(sansPersonne)}, approbateur);
        fenetre.poser(vue);
        // The "none" labels are found by object name. Today's must exist because that list is
        // empty, and the one for the coming days must not.
        QVERIFY(vue->findChild<QLabel *>(QStringLiteral("aucunAujourdhui")));
        QVERIFY(!vue->findChild<QLabel *>(QStringLiteral("aucunAVenir")));
        // The pending note depends on the approver flag: the same pending absence is given in both
        // runs.
        QCOMPARE(vue->findChild<QLabel *>(QStringLiteral("noteEnAttente")) != nullptr, approbateur);
        auto *ligne = vue->findChild<LigneAbsence *>();
        QVERIFY(ligne);
        // Without a person, the initials fall back to "?" while the name label, checked further
        // down, is left empty.
        QCOMPARE(ligne->initiales(), QStringLiteral("?"));
        QVERIFY(ligne->enAttente());
        QCOMPARE(ligne->detail(), QStringLiteral("Du %1 au %2 · 2 jours")
                                      .arg(QDate::currentDate().addDays(3).day())
                                      .arg(QDate::currentDate().addDays(4).day()));
        QCOMPARE(ligne->findChild<QLabel *>(QStringLiteral("nomAbsence"))->text(), QString());
        auto *etiquette = ligne->findChild<Etiquette *>();
        QVERIFY(etiquette);
        QCOMPARE(etiquette->texte(), QStringLiteral("en attente"));
    }
};

// Generates main with the application object, then runs the class. The .moc include below it is
// needed because the Q_OBJECT class is declared in this .cpp and not in a header.
QTEST_MAIN(TestCongesPlanning)
#include "tst_conges_planning.moc"
