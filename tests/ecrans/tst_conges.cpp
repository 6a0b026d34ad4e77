// L'écran des congés : onglets selon les droits, clé de l'année, décompte des jours,
// corps des demandes, annulation et décisions.

#include "ecrans/conges.h"
#include "support/fenetre_essai.h"
#include "widgets/champs.h"
#include "widgets/chrome.h"

#include "theme.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QDialog>
#include <QJsonArray>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using test::attendreQue;
using test::Banc;
using test::Fenetre;
using test::ReponseScriptee;
using test::utilisateur;

namespace {

// Read once at start-up, so scripted replies and expected values agree on the same year.
const int annee = QDate::currentDate().year();

// User 3 matches the balance path scripted in Essai and the default owner in congeJson(). The only
// right that varies is the approval of leave.
QJsonObject moiAvec(bool approbateur)
{
    return utilisateur(3, {{QStringLiteral("droits"),
                            approbateur ? QJsonArray{QStringLiteral("approuver_conges")} : QJsonArray{}}});
}

// Only the id, the status and the person vary. The period and the three days are fixed texts and
// numbers, not computed from each other. Both permission flags are true, so a card built from this
// is not refused an action by the data.
QJsonObject congeJson(qint64 id, const QString &statut, qint64 personne = 3)
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("personne"), QJsonObject{{QStringLiteral("id"), personne}, {QStringLiteral("nom"), QStringLiteral("Léa Ben Salah")}}},
            {QStringLiteral("type"), QStringLiteral("conge_paye")},
            {QStringLiteral("type_libelle"), QStringLiteral("Congé payé")},
            {QStringLiteral("periode"), QStringLiteral("du 3 au 5 mars")},
            {QStringLiteral("jours"), 3},
            {QStringLiteral("statut"), statut},
            {QStringLiteral("peut_annuler"), true},
            {QStringLiteral("peut_modifier"), true}};
}

// The totals stay at 24, 4 and 20 whatever leave is passed in, so a test that needs cards does not
// have to keep the sums in step.
QByteArray soldeJson(int an, const QJsonArray &conges = {})
{
    return test::texteJson({{QStringLiteral("annee"), an}, {QStringLiteral("droit"), 24}, {QStringLiteral("restant"), 20},
                            {QStringLiteral("approuves"), 4}, {QStringLiteral("conges"), conges}});
}

// Signs the user in and scripts a default reply for each address the screen may load, before any
// screen exists. A test that needs other data calls route() again for the same path, and must do
// so before ecran(), which starts the loading.
struct Essai : Banc {
    Fenetre fenetre;
    explicit Essai(bool approbateur)
    {
        connecte(moiAvec(approbateur));
        serveur.route("GET", QStringLiteral("/api/v1/conges/soldes/3/"), ReponseScriptee::json(soldeJson(annee)));
        serveur.route("GET", QStringLiteral("/api/v1/conges/absences/"), ReponseScriptee::json("[]"));
        serveur.route("GET", QStringLiteral("/api/v1/conges/soldes/"), ReponseScriptee::json("[]"));
        serveur.route("GET", QStringLiteral("/api/v1/conges/a-approuver/"), ReponseScriptee::json("[]"));
        serveur.route("GET", QStringLiteral("/api/v1/equipe/"), ReponseScriptee::json("[]"));
    }
    // Returns once the loader has data and is idle, so callers can read tabs and cards without
    // waiting for the first load. Without a tab argument the screen chooses its own starting tab.
    EcranConges *ecran(std::optional<OngletConges> onglet = std::nullopt)
    {
        auto *e = new EcranConges(services(), true, onglet);
        fenetre.poser(e);
        // QVERIFY contains a bare return, which does not compile in a function returning a
        // pointer; the lambda gives it a void function to leave. The screen is returned even when
        // the wait has failed, the failure being already recorded.
        [e] { QVERIFY(attendreQue([e] { return e->chargeur()->aDesDonnees() && !e->chargeur()->chargement(); })); }();
        return e;
    }
    // Counts by exact path, whatever the verb or the parameters. The balance of person 3 is
    // therefore not counted with the list of balances, although one path begins with the other.
    qsizetype requetes(const QString &chemin) const
    {
        return std::count_if(serveur.requetes().cbegin(), serveur.requetes().cend(),
                             [&](const test::RequeteRecue &r) { return r.chemin == chemin; });
    }
};

QStringList libellesOnglets(EcranConges *e)
{
    QStringList l;
    for (OngletEnTete *o : e->ongletsEnTete())
        l.append(o->text());
    return l;
}

// Choisit un jour dans le calendrier d'un champ de date.
void choisirJour(ChampDate *champ, const QDate &jour)
{
    // The dialog is looked up again on each poll, as it may not exist yet when ouvrir() returns.
    // Accepting it does not prove that the field has taken the date, so the last wait checks the
    // value itself; otherwise the next step could act on the old one.
    champ->ouvrir();
    QDialog *dialogue = nullptr;
    QVERIFY(attendreQue([&] {
        dialogue = champ->findChild<QDialog *>(QStringLiteral("selecteurDate"));
        return dialogue && dialogue->isVisible();
    }));
    dialogue->findChild<QCalendarWidget *>()->setSelectedDate(jour);
    dialogue->accept();
    QVERIFY(attendreQue([&] { return champ->valeur() && champ->valeur()->date() == jour; }));
}

} // namespace

// Most of these tests script their replies first, then open the screen or the form, act through
// its real widgets and finally read the requests the server received.
class TestConges : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { appliquerTheme(*qApp); }

    void ongletsSelonLesDroits_data()
    {
        QTest::addColumn<bool>("approbateur");
        QTest::addColumn<QStringList>("onglets");
        // The number after a tab name is a count taken from the replies below: one approved
        // absence out of three, and for an approver one request waiting.
        QTest::newRow("sans droit") << false << QStringList{"mes congés", "absences · 1", "planning"};
        QTest::newRow("approbateur") << true
                                     << QStringList{"mes congés", "absences · 1", "planning", "à approuver · 1", "soldes"};
    }

    void ongletsSelonLesDroits()
    {
        QFETCH(bool, approbateur);
        QFETCH(QStringList, onglets);
        Essai essai(approbateur);
        // Une approuvée et deux en attente : seule la première compte.
        const QJsonArray absences{congeJson(1, "approuve"), congeJson(2, "en_attente"), congeJson(3, "en_attente")};
        essai.serveur.route("GET", QStringLiteral("/api/v1/conges/absences/"), ReponseScriptee::json(QJsonDocument(absences).toJson()));
        // This request belongs to person 5, not to the signed-in user 3, as an approver decides on
        // the leave of others.
        essai.serveur.route("GET", QStringLiteral("/api/v1/conges/a-approuver/"),
                            ReponseScriptee::json(QJsonDocument(QJsonArray{congeJson(2, "en_attente", 5)}).toJson()));
        // Both rows ask for the balances tab. Without the right that tab does not exist, and the
        // screen must fall back to the user's own leave instead of showing an empty page.
        EcranConges *e = essai.ecran(OngletConges::soldes);
        QCOMPARE(libellesOnglets(e), onglets);
        QCOMPARE(e->boutonSaisir()->isVisible(), approbateur);
        QCOMPARE(*e->onglet(), approbateur ? OngletConges::soldes : OngletConges::mesConges);
        // Hiding the tabs is not enough: without the right, the approval list and the list of
        // balances must not be requested at all. With it, one request each is expected.
        QCOMPARE(essai.requetes(QStringLiteral("/api/v1/conges/a-approuver/")), approbateur ? 1 : 0);
        QCOMPARE(essai.requetes(QStringLiteral("/api/v1/conges/soldes/")), approbateur ? 1 : 0);
        // Pending absences are asked for with en_attente=1 by an approver alone; for others the
        // parameter has no value.
        for (const test::RequeteRecue &r : essai.serveur.requetes())
            if (r.chemin == u"/api/v1/conges/absences/")
                QCOMPARE(r.parametre(QStringLiteral("en_attente")), approbateur ? QStringLiteral("1") : QString());
    }

    // En disposition étroite, les onglets d'un approbateur passent à la ligne et restent tous
    // dans l'en-tête, qui commence en haut de l'écran.
    void ongletsALaLigneDansLEnTete()
    {
        Essai essai(true);
        // The frame is narrowed before the screen is created, so the tabs are laid out for this
        // width from the start.
        essai.fenetre.cadre.resize(420, 900);
        EcranConges *e = essai.ecran();
        auto *enTete = e->findChild<EnTeteBleu *>();
        QVERIFY(enTete);
        const QList<OngletEnTete *> onglets = e->ongletsEnTete();
        QCOMPARE(onglets.size(), 5);
        QVERIFY(attendreQue([&] { return onglets.last()->isVisible() && e->width() == 420; }));
        // A short pause lets pending layout events run, since the positions read below change when
        // the tabs wrap.
        QTest::qWait(20);
        // Holds the distinct vertical positions of the tabs. Two or more values mean that the tabs
        // occupy several rows.
        QSet<int> lignes;
        for (OngletEnTete *onglet : onglets) {
            QVERIFY(onglet->isVisible());
            // The first check uses the direct parent's coordinates. The next one maps the tab into
            // the header, because a tab can fit its container while the container itself overflows
            // the blue area.
            QVERIFY(onglet->parentWidget()->rect().contains(onglet->geometry()));
            const QRect place(onglet->mapTo(enTete, QPoint()), onglet->size());
            QVERIFY2(enTete->rect().contains(place), qPrintable(onglet->text()));
            lignes.insert(onglet->y());
        }
        QVERIFY(lignes.size() > 1);
        QCOMPARE(enTete->mapTo(e, QPoint()).y(), 0);
    }

    // The right is withdrawn while the approval tab is open. The screen must move to the first
    // tab, drop from five tabs to three and stop showing the cards.
    void droitPerduRameneAuPremierOnglet()
    {
        Essai essai(true);
        essai.serveur.route("GET", QStringLiteral("/api/v1/conges/a-approuver/"),
                            ReponseScriptee::json(QJsonDocument(QJsonArray{congeJson(2, "en_attente", 5)}).toJson()));
        EcranConges *e = essai.ecran(OngletConges::aApprouver);
        // Waiting for a card first proves that there is something to hide; otherwise the final
        // check would pass on a screen that never showed any.
        QVERIFY(attendreQue([e] { return e->findChild<CarteCongeAApprouver *>() != nullptr; }));
        essai.serveur.route("GET", QStringLiteral("/api/v1/moi/"), ReponseScriptee::json(test::texteJson(moiAvec(false))));
        // The new profile is scripted just before this refresh. The tab is compared right after
        // the wait, so the screen must have reacted by the time the refresh ends.
        test::attendre(essai.session.rafraichir());
        QCOMPARE(*e->onglet(), OngletConges::mesConges);
        QCOMPARE(libellesOnglets(e).size(), 3);
        // Visibility is tested rather than existence, so a card kept in a hidden page is accepted.
        QVERIFY(attendreQue([e] {
            for (CarteCongeAApprouver *c : e->findChildren<CarteCongeAApprouver *>())
                if (c->isVisible())
                    return false;
            return true;
        }));
    }

    void anneeEnCleDuChargeur()
    {
        Essai essai(false);
        // L'année précédente répond en dernier.
        essai.serveur.route("GET", QStringLiteral("/api/v1/conges/soldes/3/"), [](const test::RequeteRecue &r) {
            const int an = r.parametre(QStringLiteral("annee")).toInt();
            ReponseScriptee reponse = ReponseScriptee::json(soldeJson(an));
            // The previous year takes 600 ms and the current one answers at once, so going back
            // and forth makes the older answer arrive last.
            reponse.delaiAvantStatutMs = an < annee ? 600 : 0;
            return reponse;
        });
        EcranConges *e = essai.ecran();
        e->changerAnnee(-1);
        e->changerAnnee(+1);
        QVERIFY(attendreQue([e] { return e->chargeur()->aDesDonnees() && !e->chargeur()->chargement(); }));
        // 800 ms is longer than the 600 ms delay, so a late answer has had time to arrive and
        // overwrite the screen if the loader did not tie answers to their year.
        QTest::qWait(800);
        QCOMPARE(e->annee(), annee);
        auto *titre = e->findChild<QLabel *>(QStringLiteral("titreSolde"));
        QVERIFY(titre);
        // Several titles may exist at once, one per loaded page, so only the visible ones must
        // carry the current year.
        for (QLabel *t : e->findChildren<QLabel *>(QStringLiteral("titreSolde")))
            if (t->isVisible())
                QCOMPARE(t->text(), QStringLiteral("congé payé ") + QString::number(annee));
    }

    void decompteGardeLaDerniereReponse()
    {
        Essai essai(false);
        const QDate premier(annee, 3, 2);
        // The first day is captured by value because the server runs this handler later, when
        // requests come in.
        essai.serveur.route("GET", QStringLiteral("/api/v1/conges/decompte/"), [premier](const test::RequeteRecue &r) {
            // A request whose end is still the first day is the older one. It is answered 500 ms
            // late with a different text, so the two answers cross.
            const bool ancien = r.parametre(QStringLiteral("fin")) == premier.toString(Qt::ISODate);
            ReponseScriptee reponse = ReponseScriptee::json(
                test::texteJson({{QStringLiteral("texte"), ancien ? QStringLiteral("1 jour") : QStringLiteral("4 jours")}}));
            reponse.delaiAvantStatutMs = ancien ? 500 : 0;
            return reponse;
        });
        auto *formulaire = new FormulaireConge(essai.services());
        essai.fenetre.poser(formulaire);
        choisirJour(formulaire->champPremierJour(), premier);
        // From 2 to 5 March, both included, makes the four days of the scripted reply. The server
        // supplies the number, so the weekdays of the current year do not matter.
        choisirJour(formulaire->champDernierJour(), premier.addDays(3));
        QVERIFY(attendreQue([&] { return essai.requetes(QStringLiteral("/api/v1/conges/decompte/")) == 2; }));
        QVERIFY(attendreQue([&] { return formulaire->ligneDecompte()->isVisible(); }));
        // The wait exceeds the 500 ms delay: if the late "1 jour" were accepted, it would have
        // replaced the text by now.
        QTest::qWait(700);
        QCOMPARE(formulaire->ligneDecompte()->text(),
                 QStringLiteral("4 jours de travail (lundi au samedi, hors dimanches et jours fériés)"));
    }

    // Bodies are compared byte for byte, so key order and spacing count. "type" comes before
    // "debut", whereas QJsonObject would sort its keys by name. A blank reason is left out of a
    // new request but sent as an empty string in a modification, where it must erase the old one.
    void corpsDeLaDemandeEtDeLaModification_data()
    {
        QTest::addColumn<bool>("modification");
        QTest::addColumn<QByteArray>("attendu");
        const QString d = QDate(annee, 3, 2).toString(Qt::ISODate);
        QTest::newRow("demande") << false
                                 << QStringLiteral(R"({"type":"conge_paye","debut":"%1","debut_apres_midi":true,"fin":"%1","fin_midi":false})")
                                        .arg(d).toUtf8();
        QTest::newRow("modification") << true
                                      << QStringLiteral(R"({"type":"conge_paye","debut":"%1","debut_apres_midi":true,"fin":"%1","fin_midi":false,"motif":""})")
                                             .arg(d).toUtf8();
    }

    void corpsDeLaDemandeEtDeLaModification()
    {
        QFETCH(bool, modification);
        QFETCH(QByteArray, attendu);
        Essai essai(false);
        essai.serveur.route("GET", QStringLiteral("/api/v1/conges/decompte/"), ReponseScriptee::json("{}"));
        // A modification goes by PATCH to the address of leave 7, a new request by POST to the
        // collection.
        essai.serveur.route(modification ? "PATCH" : "POST",
                            modification ? QStringLiteral("/api/v1/conges/7/") : QStringLiteral("/api/v1/conges/"),
                            ReponseScriptee::json(test::texteJson(congeJson(7, "en_attente"))));
        // Stays empty for a new request; a value puts the form in modification mode. The old
        // reason is there to show that it really gets cleared.
        std::optional<modeles::Conge> conge;
        if (modification) {
            QJsonObject c = congeJson(7, "approuve");
            c.insert(QStringLiteral("motif"), QStringLiteral("ancien"));
            conge = modeles::Conge::json(c);
        }
        auto *formulaire = new FormulaireConge(essai.services(), std::nullopt, conge);
        essai.fenetre.poser(formulaire);
        // Spaces alone must count as no reason, in both modes.
        formulaire->champMotif()->setPlainText(QStringLiteral("   "));
        choisirJour(formulaire->champPremierJour(), QDate(annee, 3, 2));
        // A new request leaves the last day untouched, and its body must still carry an end equal
        // to the first day.
        if (modification)
            choisirJour(formulaire->champDernierJour(), QDate(annee, 3, 2));
        // The click aims near the left edge because a check box reacts only on its indicator and
        // label; the centre of a wide one may fall on empty space.
        QTest::mouseClick(formulaire->caseApresMidi(), Qt::LeftButton, Qt::KeyboardModifiers(), QPoint(8, 8));
        QVERIFY(formulaire->caseApresMidi()->isChecked());
        QTest::mouseClick(formulaire->formulaire()->boutonPrincipal(), Qt::LeftButton);
        const QString chemin = modification ? QStringLiteral("/api/v1/conges/7/") : QStringLiteral("/api/v1/conges/");
        QVERIFY(attendreQue([&] { return essai.requetes(chemin) == 1; }));
        for (const test::RequeteRecue &r : essai.serveur.requetes())
            if (r.chemin == chemin)
                QCOMPARE(r.corps, attendu);
    }

    void annulationOccupeLaCarte()
    {
        Essai essai(false);
        const QJsonArray conges{congeJson(4, "en_attente")};
        essai.serveur.route("GET", QStringLiteral("/api/v1/conges/soldes/3/"), ReponseScriptee::json(soldeJson(annee, conges)));
        ReponseScriptee lente = ReponseScriptee::json(test::texteJson(congeJson(4, "annule")));
        // The 400 ms delay keeps the request in flight long enough to observe the busy card and
        // try a second click.
        lente.delaiAvantStatutMs = 400;
        essai.serveur.route("POST", QStringLiteral("/api/v1/conges/4/annuler/"), lente);
        EcranConges *e = essai.ecran();
        CarteConge *carte = e->findChild<CarteConge *>();
        QVERIFY(carte && carte->boutonAnnuler());
        QTest::mouseClick(carte->boutonAnnuler(), Qt::LeftButton);
        QVERIFY(attendreQue([&] { return essai.fenetre.feuille() != nullptr; }));
        // The button is searched inside the sheet, not the whole window, so that the card's own
        // button cannot be picked.
        QPushButton *confirmer = test::boutonVisible<QPushButton>(essai.fenetre.feuille(), QStringLiteral("Annuler le congé"));
        QVERIFY(confirmer);
        QTest::mouseClick(confirmer, Qt::LeftButton);
        QVERIFY(attendreQue([&] { return carte->occupe(); }));
        QVERIFY(!carte->boutonAnnuler()->isEnabled());
        // A second click during the request must have no effect; the count below stays at 1.
        QTest::mouseClick(carte->boutonAnnuler(), Qt::LeftButton);
        QVERIFY(attendreQue([&] { return essai.fenetre.message() == QStringLiteral("Congé annulé"); }));
        QCOMPARE(essai.requetes(QStringLiteral("/api/v1/conges/4/annuler/")), 1);
        for (const test::RequeteRecue &r : essai.serveur.requetes())
            if (r.chemin == u"/api/v1/conges/4/annuler/")
                QCOMPARE(r.corps, QByteArray("{}"));
    }

    void approbationEtRefus_data()
    {
        QTest::addColumn<bool>("approuver");
        QTest::addColumn<QString>("saisi");
        QTest::addColumn<QByteArray>("corps");
        // Blanks typed when approving give an empty object, with no "commentaire" key. A refusal
        // sends its reason with the outer spaces removed.
        QTest::newRow("approuver sans commentaire") << true << QStringLiteral("  ") << QByteArray("{}");
        QTest::newRow("refuser avec motif") << false << QStringLiteral(" Pose prévue ")
                                            << QByteArray(R"({"commentaire":"Pose prévue"})");
    }

    void approbationEtRefus()
    {
        QFETCH(bool, approuver);
        QFETCH(QString, saisi);
        QFETCH(QByteArray, corps);
        Essai essai(true);
        essai.serveur.route("GET", QStringLiteral("/api/v1/conges/a-approuver/"),
                            ReponseScriptee::json(QJsonDocument(QJsonArray{congeJson(2, "en_attente", 5)}).toJson()));
        const QString chemin = QStringLiteral("/api/v1/conges/2/") + (approuver ? "approuver/" : "refuser/");
        essai.serveur.route("POST", chemin, ReponseScriptee::json(test::texteJson(congeJson(2, "approuve", 5))));
        EcranConges *e = essai.ecran(OngletConges::aApprouver);
        CarteCongeAApprouver *carte = nullptr;
        // The lambda also stores the card it finds, so the pointer is ready for use as soon as the
        // wait succeeds.
        QVERIFY(attendreQue([&] { return (carte = e->findChild<CarteCongeAApprouver *>()) != nullptr; }));
        QTest::mouseClick(approuver ? carte->boutonApprouver() : carte->boutonRefuser(), Qt::LeftButton);
        QVERIFY(attendreQue([&] { return essai.fenetre.feuille() != nullptr; }));
        FeuilleModale *feuille = essai.fenetre.feuille();
        const QString action = approuver ? QStringLiteral("Approuver") : QStringLiteral("Refuser");
        if (!approuver) {
            // Un motif vide est refusé, la feuille reste ouverte.
            QTest::mouseClick(test::boutonVisible<QPushButton>(feuille, action), Qt::LeftButton);
            QCOMPARE(essai.fenetre.message(), QStringLiteral("Le motif est obligatoire."));
            QVERIFY(essai.fenetre.feuille());
        }
        // The same field serves both decisions: an optional comment when approving, a required
        // reason when refusing.
        feuille->findChild<QPlainTextEdit *>(QStringLiteral("motif"))->setPlainText(saisi);
        QTest::mouseClick(test::boutonVisible<QPushButton>(feuille, action), Qt::LeftButton);
        // Exactly one request is expected, so the refused attempt with an empty reason must not
        // have reached the server.
        QVERIFY(attendreQue([&] { return essai.requetes(chemin) == 1; }));
        for (const test::RequeteRecue &r : essai.serveur.requetes())
            if (r.chemin == chemin)
                QCOMPARE(r.corps, corps);
        QVERIFY(attendreQue([&] {
            return essai.fenetre.message() == (approuver ? QStringLiteral("Congé approuvé") : QStringLiteral("Congé refusé"));
        }));
    }

    void textesCommuns()
    {
        // Zero and one take the singular, while 1.5 already takes the plural and a decimal comma.
        // A negative number follows its size, so -2 is plural.
        QCOMPARE(joursConge(0), QStringLiteral("0 jour"));
        QCOMPARE(joursConge(1), QStringLiteral("1 jour"));
        QCOMPARE(joursConge(1.5), QStringLiteral("1,5 jours"));
        QCOMPARE(joursConge(-2), QStringLiteral("-2 jours"));
        // An empty text must come back empty, as there is no first letter to change.
        QCOMPARE(conges::_majuscule(QString()), QString());
        QCOMPARE(conges::_majuscule(QStringLiteral("du 3 mars")), QStringLiteral("Du 3 mars"));
    }
};

QTEST_MAIN(TestConges)
#include "tst_conges.moc"
