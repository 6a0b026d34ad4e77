// Le rapport des marges, hors écran contre le serveur de test : les jours des périodes, le
// texte du résultat, le chargement par période (une même période de jours ne recharge pas),
// le choix d'une période, le rapport vide, les vues, l'export CSV et son échec.

#include "ecrans/rapport_marges.h"

#include "theme.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"

#include "support/fenetre_essai.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCalendarWidget>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using test::attendreQue;
using test::Banc;
using test::Fenetre;
using test::ReponseScriptee;
using Periode = EcranRapportMarges::Periode;
using VueRapport = EcranRapportMarges::VueRapport;

// Drives the margin report screen against a scripted server and checks the dates it asks for, the
// text it shows and the file it exports. Small builders make the JSON reply, then Essai signs a
// user in, registers that reply and places the screen in a window, so a test only has to wait for
// the load to finish. From there tests click period chips, switch views or export, and read the
// result back from the widgets, the list model and the requests the server recorded. The static
// helpers for dates, file names and result text are tested without any window.
Q_DECLARE_METATYPE(Periode)

namespace {

// The margin is worked out here, but the rate is passed in as it stands. A group can therefore
// carry a null rate, which a number computed from its amounts could not express.
QJsonObject groupe(const QString &libelle, int nombre, double ca, double revient, QJsonValue taux, int incomplets = 0)
{
    return {{"libelle", libelle}, {"nombre", nombre}, {"chiffre_affaires", ca}, {"prix_revient", revient},
            {"marge", ca - revient}, {"taux", taux}, {"incomplets", incomplets}};
}

QJsonObject travail(qint64 id, const QString &titre, QJsonValue ca, double revient, bool complet = true)
{
    // A null amount counts as 0 for the margin while the amount itself is sent as null. With a
    // cost of 300 and no amount, the margin is -300 and the rate is null, because the division is
    // skipped when there is no turnover.
    const double c = ca.isDouble() ? ca.toDouble() : 0;
    return {{"id", id}, {"reference", QStringLiteral("T-%1").arg(id)}, {"titre", titre}, {"client", "Café Zitouna"},
            {"type_libelle", "Grand format"}, {"facture_date", "2026-03-02"}, {"chiffre_affaires", ca},
            {"prix_revient", revient}, {"marge", c - revient}, {"taux", c > 0 ? QJsonValue((c - revient) / c * 100) : QJsonValue()},
            {"complet", complet}};
}

QByteArray rapport(int nombre, int incomplets = 0)
{
    // Only the total follows the two parameters; the groups and jobs below are fixed. Totals are
    // written independently and not summed from the rows, so changing a row leaves the total's
    // expected texts valid. February gives 2000 - 2250 = -250, the loss case the tests look for.
    QJsonObject r{{"totaux", groupe("Total", nombre, 5000, 3500, 30.0, incomplets)},
                  {"par_mois", QJsonArray{groupe("janvier 2026", 2, 3000, 2000, 33.3), groupe("février 2026", 1, 2000, 2250, -12.5, 1)}},
                  {"par_client", QJsonArray{groupe("café Zitouna", 3, 5000, 3500, 30.0, 2)}},
                  {"par_type", QJsonArray{groupe("Grand format", 3, 5000, 3500, QJsonValue())}},
                  {"travaux", QJsonArray{travail(1, "Premier", 1000, 500), travail(2, "Deuxième", QJsonValue(), 300, false),
                                         travail(3, "Troisième", 4000, 2700)}}};
    // Zero jobs replaces the whole object, so the lists are empty along with the total. The
    // incomplete count is dropped in that case.
    if (nombre == 0)
        r = QJsonObject{{"totaux", groupe("Total", 0, 0, 0, QJsonValue())}, {"par_mois", QJsonArray{}},
                        {"par_client", QJsonArray{}}, {"par_type", QJsonArray{}}, {"travaux", QJsonArray{}}};
    return test::texteJson(r);
}

// Member order matters: the window is declared after the bench, so it is destroyed first, while
// the server and services its screen was given still exist. The screen is held through a QPointer,
// which turns null if the widget is deleted.
struct Essai {
    Banc banc;
    Fenetre fenetre;
    QPointer<EcranRapportMarges> ecran;

    explicit Essai(QByteArray reponse = rapport(3, 3), bool bureau = false) : fenetre(bureau)
    {
        banc.connecte(test::utilisateur(1, {{"droits", QJsonArray{"voir_couts", "voir_montants"}}}));
        // The route is registered before the screen is built, so its first request finds a reply
        // whether loading starts on construction or on display.
        banc.serveur.route("GET", QStringLiteral("/api/v1/rapports/marges/"), ReponseScriptee::json(reponse));
        ecran = new EcranRapportMarges(banc.services());
        fenetre.poser(ecran);
    }

    qsizetype lectures() const
    {
        // The path must match exactly, so the CSV download, whose path merely starts the same way,
        // is not counted as a report load.
        return std::count_if(banc.serveur.requetes().cbegin(), banc.serveur.requetes().cend(),
                             [](const test::RequeteRecue &r) { return r.chemin == u"/api/v1/rapports/marges/"; });
    }
    // Both conditions are needed: having data says a report arrived, and not loading says no newer
    // one is on its way. After a click, tests also wait for the request count to rise, so that the
    // earlier report cannot satisfy the wait.
    bool charge() const { return ecran->chargeur() && ecran->chargeur()->aDesDonnees() && !ecran->chargeur()->chargement(); }
};

} // namespace

class TestRapportMarges : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this slot once before the others, so each screen is built with the theme
    // already applied.
    void initTestCase() { appliquerTheme(*qobject_cast<QApplication *>(QCoreApplication::instance())); }

    void periodes_data()
    {
        QTest::addColumn<Periode>("periode");
        QTest::addColumn<QDate>("aujourdhui");
        QTest::addColumn<QDate>("debut");
        QTest::addColumn<QDate>("fin");
        const QDate mars(2025, 3, 15);
        // Current periods stop at today and not at the end of the month or year: on 15 March 2025
        // this month runs from the 1st to the 15th.
        QTest::newRow("ce mois") << Periode::mois << mars << QDate(2025, 3, 1) << mars;
        QTest::newRow("mois dernier") << Periode::moisPrecedent << mars << QDate(2025, 2, 1) << QDate(2025, 2, 28);
        // Starting from the 31st checks that the previous month is found through its own bounds,
        // since February has no 31st. 2024 is a leap year, so the range ends on the 29th.
        QTest::newRow("mois dernier, année bissextile") << Periode::moisPrecedent << QDate(2024, 3, 31) << QDate(2024, 2, 1)
                                                        << QDate(2024, 2, 29);
        // January has to step back a year as well as a month: 10 January 2026 gives 1 to 31
        // December 2025.
        QTest::newRow("mois dernier en janvier") << Periode::moisPrecedent << QDate(2026, 1, 10) << QDate(2025, 12, 1)
                                                 << QDate(2025, 12, 31);
        QTest::newRow("cette année") << Periode::annee << mars << QDate(2025, 1, 1) << mars;
        QTest::newRow("année dernière") << Periode::anneePrecedente << mars << QDate(2024, 1, 1) << QDate(2024, 12, 31);
        QTest::newRow("période choisie") << Periode::autre << mars << QDate(2023, 6, 2) << QDate(2023, 9, 30);
    }
    void periodes()
    {
        QFETCH(Periode, periode);
        QFETCH(QDate, aujourdhui);
        QFETCH(QDate, debut);
        QFETCH(QDate, fin);
        // Each row receives this chosen range, but only the free period should return it. The last
        // data row repeats these dates, so both must be changed together.
        const PlageDates choisie{QDate(2023, 6, 2), QDate(2023, 9, 30)};
        QCOMPARE(EcranRapportMarges::dates(periode, aujourdhui, choisie), (PlageDates{debut, fin}));
    }

    void nomEtResultat()
    {
        QCOMPARE(EcranRapportMarges::nomExport({QDate(2025, 2, 1), QDate(2025, 2, 28)}),
                 QStringLiteral("Marges du 01-02-2025 au 28-02-2025.csv"));
        // A loss is written with its absolute amount after the word, while the rate keeps its
        // minus sign. Without a rate the separator and percentage disappear, and 33.333 is cut to
        // two decimals.
        QCOMPARE(resultatMarge(-12.5, -250), QStringLiteral("▼ perte 250 DT HT · -12,5 %"));
        QCOMPARE(resultatMarge(std::nullopt, 1500), QStringLiteral("1 500 DT HT"));
        QCOMPARE(resultatMarge(33.333, 1000), QStringLiteral("1 000 DT HT · 33,33 %"));
    }

    void chargeCetteAnneeEtGardeLaMemePeriode()
    {
        Essai e;
        QVERIFY(attendreQue([&] { return e.charge(); }));
        const QDate aujourdhui = QDate::currentDate();
        const test::RequeteRecue r = e.banc.serveur.derniere();
        QCOMPARE(r.parametre("du"), QDate(aujourdhui.year(), 1, 1).toString(Qt::ISODate));
        QCOMPARE(r.parametre("au"), aujourdhui.toString(Qt::ISODate));
        QCOMPARE(e.ecran->sousTitre()->text(), QStringLiteral("Travaux facturés du 01/01/%1 au %2")
                                                   .arg(aujourdhui.year())
                                                   .arg(aujourdhui.toString("dd/MM/yyyy")));
        // Chips are reached by position: index 2 is the current year, active on opening, and index
        // 3 is last year.
        QVERIFY(e.ecran->puces().at(2)->actif());

        // La puce déjà active ne recharge rien ; une autre période recharge pour ses jours.
        e.ecran->puces().at(2)->click();
        // There is no event to wait for when nothing should happen, so a short pause leaves time
        // for an unwanted request to reach the server before counting.
        QTest::qWait(50);
        QCOMPARE(e.lectures(), 1);
        e.ecran->puces().at(3)->click();
        QVERIFY(!e.ecran->puces().at(2)->actif());
        QVERIFY(e.ecran->puces().at(3)->actif());
        // The chips switch as soon as the click returns, but the reply comes later through the
        // event loop, hence a wait here and direct checks above.
        QVERIFY(attendreQue([&] { return e.lectures() == 2 && e.charge(); }));
        QCOMPARE(e.banc.serveur.derniere().parametre("du"), QStringLiteral("%1-01-01").arg(aujourdhui.year() - 1));
        QCOMPARE(e.banc.serveur.derniere().parametre("au"), QStringLiteral("%1-12-31").arg(aujourdhui.year() - 1));
    }

    void contenuEtVues()
    {
        Essai e;
        QVERIFY(attendreQue([&] { return e.charge() && e.ecran->liste(); }));
        const QStringList textes = test::libellesDe(*e.ecran);
        // The expected texts come from the total: 5000 - 3500 gives the 1,500 margin, and the
        // warning counts the 3 incomplete jobs passed to the builder by default.
        for (const QString &attendu : {QStringLiteral("Chiffre d’affaires HT"), QStringLiteral("5 000 DT HT"),
                                       QStringLiteral("3 travaux facturés"), QStringLiteral("1 500 DT HT"),
                                       QStringLiteral("30 %"),
                                       QStringLiteral("▲ 3 travaux avec un coût ou un montant manquant : marge surestimée.")})
            QVERIFY2(textes.contains(attendu), qPrintable(attendu));

        ModeleMarges *modele = e.ecran->liste()->modele();
        // The tester stays attached for the rest of the test, so it also checks the signals the
        // model sends when the view changes, and reports a broken model rule as a test failure.
        QAbstractItemModelTester testeur(modele, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(modele->rowCount(), 2);
        // Months keep the order of the reply, so February is row 1. Its title gains a capital
        // letter, and its fraction is 0 because a loss has no positive share to draw.
        const QModelIndex fevrier = modele->index(1);
        QCOMPARE(fevrier.data(ModeleMarges::RoleTitre).toString(), QStringLiteral("Février 2026"));
        QCOMPARE(fevrier.data(ModeleMarges::RoleResultat).toString(), QStringLiteral("▼ perte 250 DT HT · -12,5 %"));
        QVERIFY(fevrier.data(ModeleMarges::RolePerte).toBool());
        QCOMPARE(fevrier.data(ModeleMarges::RoleFraction).toDouble(), 0.0);
        QCOMPARE(fevrier.data(ModeleMarges::RoleBas).toString(),
                 QStringLiteral("1 travail · CA 2 000 DT HT · revient 2 250 DT HT · ▲ 1 incomplet"));

        e.ecran->choisirVue(VueRapport::client);
        QCOMPARE(modele->index(0).data(ModeleMarges::RoleTitre).toString(), QStringLiteral("Café Zitouna"));
        QVERIFY(modele->index(0).data(ModeleMarges::RoleBas).toString().endsWith(QStringLiteral("▲ 2 incomplets")));

        // Les travaux, du dernier envoyé au premier ; changer de vue ne charge rien.
        e.ecran->choisirVue(VueRapport::travaux);
        QCOMPARE(modele->rowCount(), 3);
        QCOMPARE(modele->index(0).data(ModeleMarges::RoleTitre).toString(), QStringLiteral("Troisième"));
        QCOMPARE(modele->index(2).data(ModeleMarges::RoleTitre).toString(), QStringLiteral("Premier"));
        // After the reversal, the job without an amount sits in the middle row. Its missing amount
        // is spelled out rather than shown as 0, and the incomplete mark has no count because the
        // row is a single job.
        const QModelIndex sansMontant = modele->index(1);
        QCOMPARE(sansMontant.data(ModeleMarges::RoleDetails).toString(),
                 QStringLiteral("Café Zitouna · T-2 · facturé le 02/03/2026"));
        QCOMPARE(sansMontant.data(ModeleMarges::RoleBas).toString(),
                 QStringLiteral("Grand format · CA montant manquant · revient 300 DT HT · ▲ incomplet"));
        QCOMPARE(e.lectures(), 1);

        // Toucher un travail ouvre sa fiche.
        e.banc.serveur.route("GET", QStringLiteral("/api/v1/travaux/3/"),
                             ReponseScriptee::json(test::texteJson(test::travailJson(3))));
        // A row has no height until the list has been laid out, and a click at the centre of an
        // empty rectangle would miss it.
        QTRY_VERIFY(e.ecran->liste()->rectLigne(0).height() > 0);
        QTest::mouseClick(e.ecran->liste()->viewport(), Qt::LeftButton, {}, e.ecran->liste()->rectLigne(0).center());
        QVERIFY(attendreQue([&] { return e.fenetre.navigateur->pages().size() == 1; }));
    }

    void rapportVide()
    {
        Essai e(rapport(0));
        QVERIFY(attendreQue([&] { return e.charge(); }));
        // An empty report still counts as loaded, so the same wait works. The sentence replaces
        // the totals and no list is built, which means liste() must be checked for null before
        // use.
        const QStringList textes = test::libellesDe(*e.ecran->chargeur()->vue());
        QVERIFY(textes.contains(QStringLiteral("Aucun travail facturé sur cette période.")));
        QVERIFY(!textes.contains(QStringLiteral("Chiffre d’affaires HT")));
        QVERIFY(!e.ecran->liste());
    }

    void choisirUnePeriode()
    {
        Essai e;
        QVERIFY(attendreQue([&] { return e.charge(); }));
        e.ecran->puces().at(4)->click();
        DialoguePlageDates *d = nullptr;
        // The dialog is looked up again on each try and must also be visible, since existing in
        // the widget tree does not mean it is ready for input.
        QVERIFY(attendreQue([&] { return (d = e.fenetre.cadre.findChild<DialoguePlageDates *>()) && d->isVisible(); }));
        const QDate aujourdhui = QDate::currentDate();
        QCOMPARE(d->calendrierDebut()->minimumDate(), QDate(aujourdhui.year() - 5, 1, 1));
        QCOMPARE(d->calendrierFin()->maximumDate(), aujourdhui);
        // La fin suit un début qui la dépasse.
        d->calendrierFin()->setSelectedDate(QDate(aujourdhui.year() - 2, 1, 10));
        // The end is set first so that the start can pass it: with the end on 10 January, choosing
        // 1 February pulls the end to 1 February, a one-day range.
        d->calendrierDebut()->setSelectedDate(QDate(aujourdhui.year() - 2, 2, 1));
        QCOMPARE(d->plage(), (PlageDates{QDate(aujourdhui.year() - 2, 2, 1), QDate(aujourdhui.year() - 2, 2, 1)}));
        d->choisir(QDate(aujourdhui.year() - 1, 4, 3), QDate(aujourdhui.year() - 1, 5, 20));
        d->boutonValider()->click();
        QVERIFY(attendreQue([&] { return e.lectures() == 2 && e.charge(); }));
        QCOMPARE(e.ecran->periode(), Periode::autre);
        QVERIFY(e.ecran->puces().at(4)->actif());
        QCOMPARE(e.banc.serveur.derniere().parametre("du"), QDate(aujourdhui.year() - 1, 4, 3).toString(Qt::ISODate));
        QCOMPARE(e.banc.serveur.derniere().parametre("au"), QDate(aujourdhui.year() - 1, 5, 20).toString(Qt::ISODate));

        // Annulé, le choix ne change rien.
        e.ecran->puces().at(0)->click();
        QVERIFY(attendreQue([&] { return e.lectures() == 3 && e.charge(); }));
        e.ecran->puces().at(4)->click();
        QVERIFY(attendreQue([&] { return (d = e.fenetre.cadre.findChild<DialoguePlageDates *>()) && d->isVisible(); }));
        d->boutonAnnuler()->click();
        QTest::qWait(50);
        QCOMPARE(e.ecran->periode(), Periode::mois);
        QCOMPARE(e.lectures(), 3);
    }

    void exporteLeCsv()
    {
        Essai e;
        QVERIFY(attendreQue([&] { return e.charge(); }));
        e.banc.serveur.route("GET", QStringLiteral("/api/v1/rapports/marges/csv/"), [](const test::RequeteRecue &) {
            ReponseScriptee r;
            r.entetes = {{"Content-Type", "text/csv"}};
            r.corps = "Référence;Marge\nT-1;500\n";
            return r;
        });
        // Leaving the default period shows that the export follows the dates on screen and not
        // those of the opening.
        e.ecran->puces().at(1)->click();
        QVERIFY(attendreQue([&] { return e.charge() && e.lectures() == 2; }));
        e.ecran->boutonExporter()->click();
        // Checked before the event loop runs again: the button must be disabled by the click
        // itself, so a second click cannot start another download.
        QVERIFY(!e.ecran->boutonExporter()->isEnabled());
        const QString nom = EcranRapportMarges::nomExport(e.ecran->plage());
        const QString chemin = QDir(e.banc.lanceur.telechargements()).filePath(nom);
        QVERIFY(attendreQue([&] { return !e.ecran->occupe(); }));
        QVERIFY(e.ecran->boutonExporter()->isEnabled());
        QFile fichier(chemin);
        QVERIFY2(fichier.open(QIODevice::ReadOnly), qPrintable(chemin));
        // The bytes on disk must equal the body sent, accents and line endings included.
        QCOMPARE(fichier.readAll(), QByteArray("Référence;Marge\nT-1;500\n"));
        QCOMPARE(e.banc.lanceur.dossiersMontres.size(), 1);
        // The CSV download is the last request received, so this reads its own start date and not
        // the report's.
        QCOMPARE(e.banc.serveur.derniere().parametre("du"), e.ecran->plage().debut.toString(Qt::ISODate));
        QCOMPARE(e.fenetre.message(), QString());
    }

    void exportEchoue()
    {
        Essai e;
        QVERIFY(attendreQue([&] { return e.charge(); }));
        e.banc.serveur.route("GET", QStringLiteral("/api/v1/rapports/marges/csv/"),
                             ReponseScriptee::json(R"({"detail":"Export indisponible."})", 400));
        e.ecran->boutonExporter()->click();
        QVERIFY(attendreQue([&] { return !e.ecran->occupe(); }));
        // The server's own detail text reaches the user as an error. The button works again for
        // another try, and the download folder holds no partial file.
        QCOMPARE(e.fenetre.message(), QStringLiteral("Export indisponible."));
        QVERIFY(e.fenetre.messageErreur());
        QVERIFY(e.ecran->boutonExporter()->isEnabled());
        QVERIFY(QDir(e.banc.lanceur.telechargements()).entryList(QDir::Files).isEmpty());
    }
};

QTEST_MAIN(TestRapportMarges)
#include "tst_rapport_marges.moc"
