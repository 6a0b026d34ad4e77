// L'administration des soldes : le résumé et le reste d'un solde, les contrôles et les corps
// des formulaires du droit annuel et de la correction, la fiche d'une personne et ce qui suit
// sa fermeture.

#include "ecrans/conges.h"
#include "support/fenetre_essai.h"
#include "widgets/champs.h"

#include "theme.h"

#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using modeles::SoldeConges;
using test::attendreQue;
using test::Banc;
using test::Fenetre;
using test::ReponseScriptee;

namespace {

// Read once at start-up and used for both the scripted answers and the expected texts, so the
// tests hold in any year and do not compare two different readings of the clock.
const int annee = QDate::currentDate().year();

QJsonObject personne(qint64 id, const QString &nom)
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("nom"), nom}};
}

// Id 7 is also the number in the request paths below, such as /conges/soldes/7/droit/. Changing it
// here means changing those paths too.
const QJsonObject hatem = personne(7, QStringLiteral("Hatem Ben Amor"));

// A balance that adds up: 22 days of entitlement less 4 approved leaves 18. The fields in plus are
// merged over it, so a test states just what differs, such as an older droit_regle_en.
QJsonObject soldeJson(const QJsonObject &plus = {})
{
    QJsonObject solde{{QStringLiteral("personne"), hatem}, {QStringLiteral("annee"), annee}, {QStringLiteral("droit"), 22},
                      {QStringLiteral("droit_regle_en"), annee}, {QStringLiteral("approuves"), 4},
                      {QStringLiteral("restant"), 18}};
    return test::fusion(solde, plus);
}

// Counts requests by method and exact path, so /conges/soldes/ does not include /conges/soldes/7/.
// The reload check at the end of the file depends on this.
qsizetype requetes(const Banc &banc, const QByteArray &methode, const QString &chemin)
{
    return std::count_if(banc.serveur.requetes().cbegin(), banc.serveur.requetes().cend(),
                         [&](const test::RequeteRecue &r) { return r.methode == methode && r.chemin == chemin; });
}

// Gives the body of the first request on that path whatever its method, or an empty one if there
// is none. Callers first wait until exactly one POST has arrived.
QByteArray corpsDe(const Banc &banc, const QString &chemin)
{
    for (const test::RequeteRecue &r : banc.serveur.requetes())
        if (r.chemin == chemin)
            return r.corps;
    return {};
}

// The test bench and its window in one object. As a member, the window is destroyed before the
// Banc base, so it goes away while the bench still exists.
struct Essai : Banc {
    Fenetre fenetre;
    Essai()
    {
        // Signs in as user 2 with the right to approve leave. The same id 2 appears in the path of
        // the signed-in person's own balance further down.
        connecte(test::utilisateur(2, {{QStringLiteral("droits"), QJsonArray{QStringLiteral("approuver_conges")}}}));
    }
};

} // namespace

class TestCongesSoldes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { appliquerTheme(*qApp); }

    void resumeEtReste_data()
    {
        QTest::addColumn<QJsonObject>("solde");
        QTest::addColumn<QString>("resume");
        QTest::addColumn<QString>("reste");
        QTest::addColumn<bool>("rouge");
        // With no droit in the JSON, the summary says that it has to be set and the remainder is a
        // dash. The false in the last column is not checked for this row.
        QTest::newRow("droit à régler") << QJsonObject{{"approuves", 2}}
                                        << QStringLiteral("droit à régler · approuvés 2") << QStringLiteral("—") << false;
        // Still no entitlement, but a remainder is given, so it is shown instead of the dash. A
        // negative correction keeps its own sign, and a missing approved count reads as 0.
        QTest::newRow("sans droit, corrections négatives")
            << QJsonObject{{"corrections", -2}, {"restant", -2}}
            << QStringLiteral("droit à régler · corrections -2 · approuvés 0") << QStringLiteral("-2 jours") << true;
        // 20 days less 21.5 gives -1.5, shown in red. Numbers use the French decimal comma, and
        // the pending part appears in the summary because it is given.
        QTest::newRow("reste négatif") << QJsonObject{{"droit", 20}, {"approuves", 21.5}, {"restant", -1.5}, {"en_attente", 1}}
                                       << QStringLiteral("droit 20 · approuvés 21,5 · en attente 1")
                                       << QStringLiteral("-1,5 jours") << true;
        // The remainder is read and not worked out: 1 + 0.5 - 0 would be 1.5, yet "1 jour" is
        // expected. A positive correction gets a plus sign, and 1 stays singular.
        QTest::newRow("un jour") << QJsonObject{{"droit", 1}, {"restant", 1}, {"corrections", 0.5}}
                                 << QStringLiteral("droit 1 · corrections +0,5 · approuvés 0") << QStringLiteral("1 jour")
                                 << false;
        QTest::newRow("une demi-journée") << QJsonObject{{"droit", 10}, {"restant", 0.5}}
                                          << QStringLiteral("droit 10 · approuvés 0") << QStringLiteral("0,5 jour") << false;
    }

    void resumeEtReste()
    {
        QFETCH(QJsonObject, solde);
        QFETCH(QString, resume);
        QFETCH(QString, reste);
        QFETCH(bool, rouge);
        const SoldeConges s = SoldeConges::json(solde);
        QCOMPARE(conges::Soldes::resume(s), resume);
        const auto [texte, couleur] = conges::Soldes::reste(s);
        QCOMPARE(texte, reste);
        // A dash has no sign to show, so its colour is left free. For the other rows the test asks
        // whether the colour is red or not, without fixing which other colour is used.
        if (reste != u"—")
            QCOMPARE(couleur == couleurs::rouge, rouge);
    }

    void formulaireDroit_data()
    {
        QTest::addColumn<QString>("saisi");
        QTest::addColumn<QByteArray>("corps"); // vide : refusé
        // Zero is a valid entitlement and must be told apart from an empty field, which is
        // refused. The body carries it as 0.0, because days are sent as decimal numbers even when
        // whole; %1 stands for the current year.
        QTest::newRow("zéro accepté") << QStringLiteral("0") << QByteArray(R"({"annee":%1,"jours":0.0})");
        // Spaces around the number are dropped and the comma is read as a decimal mark, so " 22,5
        // " is sent as 22.5.
        QTest::newRow("virgule") << QStringLiteral(" 22,5 ") << QByteArray(R"({"annee":%1,"jours":22.5})");
        QTest::newRow("entier") << QStringLiteral("25") << QByteArray(R"({"annee":%1,"jours":25.0})");
        QTest::newRow("négatif") << QStringLiteral("-1") << QByteArray();
        QTest::newRow("vide") << QString() << QByteArray();
        QTest::newRow("illisible") << QStringLiteral("vingt") << QByteArray();
    }

    void formulaireDroit()
    {
        QFETCH(QString, saisi);
        QFETCH(QByteArray, corps);
        Essai essai;
        const QString chemin = QStringLiteral("/api/v1/conges/soldes/7/droit/");
        essai.serveur.route("POST", chemin, ReponseScriptee::json(test::texteJson(soldeJson())));
        // 24 is the present entitlement, which the form offers as a starting value. It must read
        // "24", without decimals.
        auto *formulaire = new conges::FormulaireDroit(essai.services(), modeles::Personne::json(hatem), annee, 24);
        essai.fenetre.poser(formulaire);
        // Le droit actuel est proposé tel que l'écrit une saisie.
        QCOMPARE(formulaire->champJours()->texte(), QStringLiteral("24"));
        // Replaces the proposed 24. In the row with an empty text this clears the field, so the
        // refusal is not hidden by the starting value.
        formulaire->champJours()->definirTexte(saisi);
        QTest::mouseClick(formulaire->formulaire()->boutonPrincipal(), Qt::LeftButton);
        if (corps.isEmpty()) {
            QCOMPARE(essai.fenetre.message(), QStringLiteral("Indiquez le nombre de jours par an."));
            QVERIFY(essai.fenetre.messageErreur());
            // Nothing signals that a request was not sent, so the test waits 50 ms to let a stray
            // one reach the server before counting zero.
            QTest::qWait(50);
            QCOMPARE(requetes(essai, "POST", chemin), 0);
            return;
        }
        QVERIFY(attendreQue([&] { return requetes(essai, "POST", chemin) == 1; }));
        // The bodies are compared byte for byte, so key order counts. Qt writes the keys of a JSON
        // object in sorted order: annee, jours, then motif.
        QCOMPARE(corpsDe(essai, chemin), QString::fromUtf8(corps).arg(annee).toUtf8());
    }

    void formulaireCorrection_data()
    {
        QTest::addColumn<bool>("retirer");
        QTest::addColumn<QString>("jours");
        QTest::addColumn<QString>("motif");
        QTest::addColumn<QString>("erreur");
        QTest::addColumn<QByteArray>("corps");
        // The sign comes from the chosen direction: 2 typed under "retirer" is sent as -2.0. The
        // spaces around the reason are removed before sending.
        QTest::newRow("retirer 2") << true << QStringLiteral("2") << QStringLiteral("  Congés de janvier  ") << QString()
                                   << QByteArray(R"({"annee":%1,"jours":-2.0,"motif":"Congés de janvier"})");
        QTest::newRow("ajouter 1,5") << false << QStringLiteral("1,5") << QStringLiteral("Jour accordé") << QString()
                                     << QByteArray(R"({"annee":%1,"jours":1.5,"motif":"Jour accordé"})");
        QTest::newRow("zéro") << true << QStringLiteral("0") << QStringLiteral("x")
                              << QStringLiteral("Indiquez le nombre de jours.") << QByteArray();
        // A typed minus sign is refused even when adding, since the direction is chosen with the
        // buttons and the field takes a positive amount.
        QTest::newRow("négatif") << false << QStringLiteral("-1") << QStringLiteral("x")
                                 << QStringLiteral("Indiquez le nombre de jours.") << QByteArray();
        // Both fields are empty here, but a single message is expected: the days are checked
        // before the reason.
        QTest::newRow("jours d'abord") << true << QString() << QString() << QStringLiteral("Indiquez le nombre de jours.")
                                       << QByteArray();
        // A reason made of spaces counts as missing, because it is empty once trimmed.
        QTest::newRow("motif blanc") << true << QStringLiteral("1") << QStringLiteral("   ")
                                     << QStringLiteral("Le motif est obligatoire.") << QByteArray();
    }

    void formulaireCorrection()
    {
        QFETCH(bool, retirer);
        QFETCH(QString, jours);
        QFETCH(QString, motif);
        QFETCH(QString, erreur);
        QFETCH(QByteArray, corps);
        Essai essai;
        const QString chemin = QStringLiteral("/api/v1/conges/soldes/7/corrections/");
        essai.serveur.route("POST", chemin, ReponseScriptee::json(test::texteJson(soldeJson())));
        auto *formulaire = new conges::FormulaireCorrection(essai.services(), modeles::Personne::json(hatem), annee);
        essai.fenetre.poser(formulaire);
        // The form starts on "retirer", so the rows that remove days need no click. For the others
        // the second button, at index 1, switches to adding.
        QVERIFY(formulaire->retirer());
        if (!retirer) {
            QTest::mouseClick(formulaire->choixSens()->puces().at(1), Qt::LeftButton);
            QVERIFY(!formulaire->retirer());
            QVERIFY(formulaire->choixSens()->puces().at(1)->isChecked());
        }
        QTest::keyClicks(formulaire->champJours()->ligne(), jours);
        // Les accents ne passent pas par la frappe simulée : le texte est inséré comme par un collage.
        formulaire->champMotif()->insert(motif);
        QTest::mouseClick(formulaire->formulaire()->boutonPrincipal(), Qt::LeftButton);
        if (!erreur.isEmpty()) {
            QCOMPARE(essai.fenetre.message(), erreur);
            QTest::qWait(50);
            QCOMPARE(requetes(essai, "POST", chemin), 0);
            return;
        }
        QVERIFY(attendreQue([&] { return requetes(essai, "POST", chemin) == 1; }));
        // The expected text goes through QString to put the year in place of %1, then back to
        // UTF-8, so the accents in the reason are compared as sent.
        QCOMPARE(corpsDe(essai, chemin), QString::fromUtf8(corps).arg(annee).toUtf8());
    }

    // Le motif se limite à 200 caractères, son compteur le suit, son exemple suit le sens.
    void motifDeLaCorrection()
    {
        Essai essai;
        auto *formulaire = new conges::FormulaireCorrection(essai.services(), modeles::Personne::json(hatem), annee);
        essai.fenetre.poser(formulaire);
        formulaire->champMotif()->setFocus();
        QVERIFY(attendreQue([&] { return formulaire->champMotif()->hasFocus(); }));
        QCOMPARE(formulaire->champMotif()->placeholderText(), QStringLiteral("Congés pris avant l’application"));
        QTest::mouseClick(formulaire->choixSens()->puces().at(1), Qt::LeftButton);
        // The click on the direction button may have moved the focus, so it is given back to the
        // field before the example text is read again.
        formulaire->champMotif()->setFocus();
        QCOMPARE(formulaire->champMotif()->placeholderText(), QStringLiteral("Jour accordé"));
        // 250 characters are set at once and must be cut to the first 200. The counter must follow
        // this change made by code, as it would for typing.
        formulaire->champMotif()->setText(QString(250, u'a'));
        QCOMPARE(formulaire->champMotif()->text().size(), 200);
        QVERIFY(test::libellesDe(*formulaire).contains(QStringLiteral("200/200")));
    }

    void ficheDuSolde_data()
    {
        QTest::addColumn<int>("regleEn");
        QTest::addColumn<bool>("ligneRegle");
        // When the entitlement was set in an earlier year, the sheet says so; when it was set this
        // year, that line must be absent. Two years back gives a value that differs from the
        // current year.
        QTest::newRow("réglé cette année") << annee << false;
        QTest::newRow("réglé plus tôt") << annee - 2 << true;
    }

    void ficheDuSolde()
    {
        QFETCH(int, regleEn);
        QFETCH(bool, ligneRegle);
        Essai essai;
        // One correction of a single day, dated 3 February of the current year. The sheet must
        // show it as 03/02 with the year, after the reason and the author, and the amount as "+1
        // jour".
        const QJsonObject correction{{QStringLiteral("id"), 4},
                                     {QStringLiteral("jours"), 1},
                                     {QStringLiteral("motif"), QStringLiteral("Jour accordé")},
                                     {QStringLiteral("par"), personne(1, QStringLiteral("Samia Trabelsi"))},
                                     {QStringLiteral("le"), QStringLiteral("%1-02-03T10:00:00").arg(annee)}};
        essai.serveur.route("GET", QStringLiteral("/api/v1/conges/soldes/7/"),
                            ReponseScriptee::json(test::texteJson(soldeJson(
                                {{QStringLiteral("droit_regle_en"), regleEn},
                                 {QStringLiteral("corrections"), 1},
                                 {QStringLiteral("corrections_detail"), QJsonArray{correction}}}))));
        auto *fiche = new FicheSoldeConges(essai.services(), modeles::Personne::json(hatem), annee);
        essai.fenetre.poser(fiche);
        // The balance arrives after the sheet is shown, so its texts are read once it is there and
        // not before.
        QVERIFY(attendreQue([&] { return fiche->solde().has_value(); }));
        const QStringList textes = test::libellesDe(*fiche);
        QVERIFY(textes.contains(QStringLiteral("Hatem Ben Amor")));
        // Compares presence with the expected value, so the same line checks that the sentence is
        // shown in one row and absent in the other.
        QCOMPARE(textes.contains(QStringLiteral("Droit réglé en %1, valable pour les années suivantes.").arg(regleEn)),
                 ligneRegle);
        QVERIFY(textes.contains(QStringLiteral("corrections ") + QString::number(annee)));
        QVERIFY(textes.contains(QStringLiteral("Jour accordé · Samia Trabelsi, 03/02/") + QString::number(annee)));
        QVERIFY(textes.contains(QStringLiteral("+1 jour")));
        QCOMPARE(fiche->boutonDroit()->text(), QStringLiteral("Changer le droit annuel"));
        QVERIFY(fiche->texteErreur().isEmpty());
    }

    void ficheEnErreur()
    {
        Essai essai;
        essai.serveur.route("GET", QStringLiteral("/api/v1/conges/soldes/7/"),
                            ReponseScriptee::json(R"({"detail": "Compte inconnu."})", 404));
        auto *fiche = new FicheSoldeConges(essai.services(), modeles::Personne::json(hatem), annee);
        essai.fenetre.poser(fiche);
        // Waits on charge() and not on solde(), because a failed request brings no balance and the
        // wait would run out.
        QVERIFY(attendreQue([&] { return fiche->charge(); }));
        QCOMPARE(fiche->texteErreur(), QStringLiteral("Compte inconnu."));
        // Without a balance there is no entitlement to change, so the button is not created, and
        // the accessor returns null. Code that uses it has to allow for that.
        QVERIFY(!fiche->boutonDroit());
        QVERIFY(test::libellesDe(*fiche).contains(QStringLiteral("Compte inconnu.")));
    }

    // Fermer la fiche recharge les soldes et n'ouvre rien ; « Saisir un congé » recharge, puis
    // ouvre la demande pour la personne de la fiche.
    void apresLaFiche_data()
    {
        QTest::addColumn<QString>("bouton");
        QTest::addColumn<bool>("demande");
        QTest::newRow("fermer") << QStringLiteral("Fermer") << false;
        QTest::newRow("saisir un congé") << QStringLiteral("Saisir un congé") << true;
    }

    void apresLaFiche()
    {
        QFETCH(QString, bouton);
        QFETCH(bool, demande);
        Essai essai;
        // The whole screen is built here, so its other requests need an answer too: the user's own
        // balance, the absences, the requests to approve and the team. Empty lists are enough for
        // the last three.
        essai.serveur.route("GET", QStringLiteral("/api/v1/conges/soldes/2/"), ReponseScriptee::json(test::texteJson(
                                                                                   soldeJson({{"personne", personne(2, "Moi")}}))));
        essai.serveur.route("GET", QStringLiteral("/api/v1/conges/soldes/7/"), ReponseScriptee::json(test::texteJson(soldeJson())));
        essai.serveur.route("GET", QStringLiteral("/api/v1/conges/soldes/"),
                            ReponseScriptee::json(QJsonDocument(QJsonArray{soldeJson()}).toJson()));
        essai.serveur.route("GET", QStringLiteral("/api/v1/conges/absences/"), ReponseScriptee::json("[]"));
        essai.serveur.route("GET", QStringLiteral("/api/v1/conges/a-approuver/"), ReponseScriptee::json("[]"));
        essai.serveur.route("GET", QStringLiteral("/api/v1/equipe/"), ReponseScriptee::json("[]"));
        auto *ecran = new EcranConges(essai.services(), true, OngletConges::soldes);
        essai.fenetre.poser(ecran);
        conges::Soldes *soldes = nullptr;
        // The search is part of the awaited condition, since the balances view may not be there at
        // once. The pointer is kept for the lines below.
        QVERIFY(attendreQue([&] { return (soldes = ecran->findChild<conges::Soldes *>()) && soldes->isVisible(); }));
        QCOMPARE(soldes->lignes().size(), 1);
        // Counts what the screen has already asked for, so the test does not depend on how many
        // requests its opening makes. After the click exactly one more is expected.
        const qsizetype avant = requetes(essai, "GET", QStringLiteral("/api/v1/conges/soldes/"));
        QTest::mouseClick(soldes->lignes().constFirst(), Qt::LeftButton);
        FicheSoldeConges *fiche = nullptr;
        QVERIFY(attendreQue([&] {
            // The sheet is looked for from the window's frame, not from the screen. The wait
            // includes its balance, so the buttons are clicked on a loaded sheet.
            fiche = essai.fenetre.cadre.findChild<FicheSoldeConges *>();
            return fiche && fiche->isVisible() && fiche->solde();
        }));
        QTest::mouseClick(bouton == u"Fermer" ? fiche->boutonFermer() : fiche->boutonSaisir(), Qt::LeftButton);
        QVERIFY(attendreQue([&] { return requetes(essai, "GET", QStringLiteral("/api/v1/conges/soldes/")) == avant + 1; }));
        if (!demande) {
            // Leaves 100 ms for a form to appear before checking that none did, as an immediate
            // check could pass too early.
            QTest::qWait(100);
            QVERIFY(!essai.fenetre.cadre.findChild<FormulaireConge *>());
            return;
        }
        FormulaireConge *formulaire = nullptr;
        QVERIFY(attendreQue([&] { return (formulaire = essai.fenetre.cadre.findChild<FormulaireConge *>()) != nullptr; }));
        // Person 7 must already be chosen in the request form. The team list was answered empty,
        // so the name shown in the list cannot come from there: it has to be carried over from the
        // sheet.
        QCOMPARE(formulaire->personneChoisie(), std::optional<qint64>(7));
        QVERIFY(formulaire->listePour());
        QCOMPARE(formulaire->listePour()->currentText(), QStringLiteral("Hatem Ben Amor"));
    }
};

// Creates the application and runs the slots. The dates and texts above rely on initTestCase
// having run first, which Qt Test does by its name.
QTEST_MAIN(TestCongesSoldes)
#include "tst_conges_soldes.moc"
