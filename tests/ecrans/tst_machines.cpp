// Les machines, hors écran contre le serveur de test : les textes des cartes (état, note,
// file d'attente, temps), les droits qui rendent une carte touchable et montrent les encres,
// la feuille d'état avec son corps, sa vitesse et son échec, la feuille des encres et la page.

#include "ecrans/machines.h"
#include "ecrans/stock_saisies.h"

#include "theme.h"
#include "widgets/champs.h"
#include "widgets/chrome.h"

#include "support/fenetre_essai.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using modeles::Machine;
using test::attendreQue;
using test::Banc;
using test::Fenetre;
using test::objetJson;
using test::ReponseScriptee;
using test::texteJson;
using test::utilisateur;

// encres_data() uses ReponseScriptee as a column type, and QTest stores its columns through the Qt
// meta-type system, so the type must be declared there. The macro has to stay at global scope,
// outside the anonymous namespace below.
Q_DECLARE_METATYPE(test::ReponseScriptee)

namespace {

// The base machine is deliberately rich: broken down, with a note, three queued jobs, 75 minutes
// of printing and a speed with three decimals. A test passes in plus just the keys it wants to
// differ. A key given as QJsonValue() becomes a JSON null, which is how the rows below describe a
// missing time or short name. Expected texts in many tests are written from these defaults, so
// changing one here changes them too.
QJsonObject machineJson(qint64 id, const QJsonObject &plus = {})
{
    QJsonObject m{{"id", id}, {"nom", "Imprimante UV rouleau"}, {"nom_court", "UV 160"}, {"statut", "panne"},
                  {"note_statut", "Tête bouchée"}, {"file_attente", 3}, {"vitesse_m2_h", 12.345}, {"minutes_en_file", 75}};
    return test::fusion(m, plus);
}

Machine machine(qint64 id, const QJsonObject &plus = {})
{
    return Machine::json(machineJson(id, plus));
}

// Bench, window and reload counter for one test. The bench is declared before the window, so the
// window and its widgets are destroyed first, while the services they were given still exist.
struct Essai {
    Banc banc;
    Fenetre fenetre;
    int rechargements = 0;

    // The user is connected here with exactly the given rights, so they are in place before a test
    // builds its first widget.
    explicit Essai(const QStringList &droits)
    {
        banc.connecte(utilisateur(1, {{"droits", QJsonArray::fromStringList(droits)}}));
    }

    // The grid receives a reload coroutine that loads nothing: it counts the call and finishes at
    // once, which lets a test tell whether a change asked for fresh data. The lambda captures
    // this, so the Essai must outlive the grid.
    GrilleMachines *grille(const QList<Machine> &machines)
    {
        auto *g = new GrilleMachines(banc.services(), machines, [this]() -> QCoro::Task<> {
            ++rechargements;
            co_return;
        });
        fenetre.poser(g);
        return g;
    }

    // The opening of the sheet is awaited for up to three seconds, and the answer is the last
    // lookup made. It is null when no sheet was in the tree, so a test that expects no sheet waits
    // out the full delay. A sheet that is present but still hidden at the end comes back non-null.
    FeuilleEtat *feuilleEtat() const
    {
        FeuilleEtat *f = nullptr;
        attendreQue([&] { return (f = fenetre.cadre.findChild<FeuilleEtat *>()) != nullptr && f->isVisible(); }, 3000);
        return f;
    }

    // Requests are counted by HTTP method alone, whatever their path, since the bench last began
    // recording.
    qsizetype envois(const QByteArray &methode) const
    {
        return std::count_if(banc.serveur.requetes().cbegin(), banc.serveur.requetes().cend(),
                             [&](const test::RequeteRecue &r) { return r.methode == methode; });
    }
};

} // namespace

// Each test builds its own Essai, so routes, session and reload count never pass from one test or
// data row to the next. The theme is the one thing they share.
class TestMachines : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test, so the widgets are created with the theme already on the
    // application. The cast is needed because instance() returns a QCoreApplication.
    void initTestCase() { appliquerTheme(*qobject_cast<QApplication *>(QCoreApplication::instance())); }

    // The expected list follows the order of the card: name, state, note, job count, job label,
    // printing time. A part with nothing to say is left out rather than shown empty, so the lists
    // differ in length.
    void textesCarte_data()
    {
        QTest::addColumn<QJsonObject>("plus");
        QTest::addColumn<QStringList>("textes");
        // 75 minutes become 1 h 15, whereas the 40 minutes of the next row stay in minutes because
        // they do not reach an hour.
        QTest::newRow("en panne, trois travaux")
            << QJsonObject{} << QStringList{"UV 160", "● en panne", "Tête bouchée", "3", "travaux en file d'attente",
                                            "≈ 1 h 15 d’impression"};
        QTest::newRow("un seul travail")
            << QJsonObject{{"statut", "maintenance"}, {"file_attente", 1}, {"minutes_en_file", 40}}
            << QStringList{"UV 160", "● en maintenance", "Tête bouchée", "1", "travail en file d'attente", "≈ 40 min d’impression"};
        // Zero jobs takes the singular label, as French does, and both the null time and the empty
        // note drop out of the list.
        QTest::newRow("aucun travail, sans temps")
            << QJsonObject{{"file_attente", 0}, {"minutes_en_file", QJsonValue()}, {"note_statut", ""}}
            << QStringList{"UV 160", "● en panne", "0", "travail en file d'attente"};
        QTest::newRow("deux travaux, temps nul")
            << QJsonObject{{"file_attente", 2}, {"minutes_en_file", 0}}
            << QStringList{"UV 160", "● en panne", "Tête bouchée", "2", "travaux en file d'attente"};
        // The note is still in the data here; it is the state ok that hides it.
        QTest::newRow("note d'une machine opérationnelle cachée")
            << QJsonObject{{"statut", "ok"}, {"file_attente", 0}, {"minutes_en_file", QJsonValue()}}
            << QStringList{"UV 160", "● opérationnelle", "0", "travail en file d'attente"};
        // An unknown state borrows the label of an operational machine, yet its note stays
        // visible: the note is hidden for the code ok itself, not for the label shown. Without a
        // short name, the full name takes its place.
        QTest::newRow("état inconnu, sans nom court")
            << QJsonObject{{"statut", "arret"}, {"nom_court", QJsonValue()}, {"file_attente", 0}, {"minutes_en_file", QJsonValue()}}
            << QStringList{"Imprimante UV rouleau", "● opérationnelle", "Tête bouchée", "0", "travail en file d'attente"};
    }
    void textesCarte()
    {
        QFETCH(QJsonObject, plus);
        QFETCH(QStringList, textes);
        QCOMPARE(GrilleMachines::textes(machine(4, plus)), textes);
        // La carte dessinée dit la même chose, à sa largeur.
        Essai e({"etat_machines"});
        // With the right etat_machines alone there is no ink area, so the drawn card adds nothing
        // to the static list. With imprimer, disposition() finds one more text at the end.
        GrilleMachines *g = e.grille({machine(4, plus)});
        QCOMPARE(g->textesCarte(0), textes);
    }

    // Three cards are the fewest that show both a neighbour and a second row. The widths and gaps
    // are compared with the grid's real width, so the test does not depend on the size of the
    // window.
    void disposition()
    {
        Essai e({"etat_machines", "imprimer"});
        GrilleMachines *g = e.grille({machine(1), machine(2), machine(3, {{"note_statut", ""}})});
        const int largeur = g->width();
        // Deux par rangée, (largeur − 8) / 2 chacune, 8 d'écart en travers et en hauteur.
        QCOMPARE(g->rectCarte(0).width(), (largeur - 8) / 2);
        // QRect::right() is the last pixel inside the card, hence the + 1 before the gap of 8.
        // With a width of 400 each card is 196 wide; a first card covering 0 to 195 puts the
        // second at 204.
        QCOMPARE(g->rectCarte(1).left(), g->rectCarte(0).right() + 1 + 8);
        QCOMPARE(g->rectCarte(0).top(), g->rectCarte(1).top());
        QCOMPARE(g->rectCarte(2).top(), g->rectCarte(0).bottom() + 1 + 8);
        QCOMPARE(g->rectCarte(2).left(), 0);
        // The height asked of the layout ends exactly at the last card, with no margin below it.
        QCOMPARE(g->heightForWidth(largeur), g->rectCarte(2).bottom() + 1);
        QVERIFY(g->rectCarte(0).contains(g->rectEncres(0)));
        QCOMPARE(g->textesCarte(2).last(), QStringLiteral("encres et pièces"));
    }

    // The two abilities are independent. Changing the state needs etat_machines; the inks open
    // with imprimer or with gerer_stock, and neither of those makes the card itself touchable.
    void droits_data()
    {
        QTest::addColumn<QStringList>("droits");
        QTest::addColumn<bool>("touchable");
        QTest::addColumn<bool>("encres");
        QTest::newRow("état et impression") << QStringList{"etat_machines", "imprimer"} << true << true;
        QTest::newRow("état seul") << QStringList{"etat_machines"} << true << false;
        QTest::newRow("gestion du stock seule") << QStringList{"gerer_stock"} << false << true;
        QTest::newRow("aucun") << QStringList{"voir_couts"} << false << false;
    }
    void droits()
    {
        QFETCH(QStringList, droits);
        QFETCH(bool, touchable);
        QFETCH(bool, encres);
        Essai e(droits);
        // The ink sheet reads the articles when it opens, so the route must exist even though
        // their content does not matter here.
        e.banc.serveur.route("GET", "/api/v1/stock/articles/", ReponseScriptee::json("[]"));
        GrilleMachines *g = e.grille({machine(4)});
        QCOMPARE(g->peutChangerEtat(), touchable);
        QCOMPARE(g->peutCharger(), encres);
        QCOMPARE(g->rectEncres(0).isNull(), !encres);
        // The point is near the corner of the card, away from the ink area, so this click can lead
        // to nothing but the state sheet.
        QTest::mouseClick(g, Qt::LeftButton, {}, g->rectCarte(0).topLeft() + QPoint(20, 20));
        QCOMPARE(e.feuilleEtat() != nullptr, touchable);
        // The state sheet is closed before the inks are touched, because the last check wants no
        // visible FeuilleEtat at that moment.
        if (touchable)
            e.fenetre.feuille()->fermer();
        if (encres) {
            QTest::mouseClick(g, Qt::LeftButton, {}, g->rectEncres(0).center());
            QVERIFY(attendreQue([&] { return e.fenetre.cadre.findChild<FeuilleEncres *>() != nullptr; }, 3000));
            // A closed sheet may stay in the object tree until Qt deletes it, so finding one is
            // accepted as long as it is hidden.
            QVERIFY(!e.fenetre.cadre.findChild<FeuilleEtat *>() || !e.fenetre.cadre.findChild<FeuilleEtat *>()->isVisible());
        }
    }

    // Follows a change from the card to the reload: click, sheet filled from the machine, new
    // state chosen, PATCH sent, then message, closed sheet and a single reload.
    void changementDEtat()
    {
        Essai e({"etat_machines"});
        const QString chemin = "/api/v1/machines/4/";
        e.banc.serveur.route("PATCH", chemin, ReponseScriptee::json(texteJson(machineJson(4, {{"statut", "ok"}}))));
        GrilleMachines *g = e.grille({machine(4)});
        // This user has no ink area on the card, so its centre belongs to the state action.
        QTest::mouseClick(g, Qt::LeftButton, {}, g->rectCarte(0).center());
        FeuilleEtat *f = e.feuilleEtat();
        QVERIFY(f);
        QCOMPARE(f->titre()->text(), QStringLiteral("état · uv 160"));
        QStringList libelles;
        for (QAbstractButton *choix : f->choix())
            libelles.append(choix->text());
        QCOMPARE(libelles, (QStringList{"Opérationnelle", "En maintenance", "En panne"}));
        // The choices keep a fixed order, and the third one, the breakdown, is already checked
        // because it is the machine's current state.
        QVERIFY(f->choix().at(2)->isChecked());
        QVERIFY(f->blocNote()->isVisible());
        QCOMPARE(f->note()->text(), QStringLiteral("Tête bouchée"));
        // The counter starts from the existing note: « Tête bouchée » is 12 characters long, space
        // included.
        QCOMPARE(f->compteur()->text(), QStringLiteral("12/200"));
        QCOMPARE(f->boutonEnregistrer()->text(), QStringLiteral("Signaler la panne"));
        // 12,345 s'écrit 12,35 : laissé tel quel, le champ n'envoie pas de vitesse arrondie.
        QCOMPARE(f->vitesse()->texte(), QStringLiteral("12,35"));

        // Going back to operational hides the note block and gives the button its neutral label,
        // since there is no longer a breakdown to report.
        QTest::mouseClick(f->choix().at(0), Qt::LeftButton);
        QCOMPARE(f->statut(), QStringLiteral("ok"));
        QVERIFY(!f->blocNote()->isVisible());
        QCOMPARE(f->boutonEnregistrer()->text(), QStringLiteral("Enregistrer"));
        f->boutonEnregistrer()->click();
        // The reload is the last step awaited; once it is counted, the request, the message and
        // the closing of the sheet can be checked without further waiting.
        QVERIFY(attendreQue([&] { return e.rechargements == 1; }));
        // The hidden note is sent as an empty string, which clears the old one on the server. The
        // speed key is absent because its field was not touched.
        QCOMPARE(objetJson(e.banc.serveur.derniere().corps), (QJsonObject{{"statut", "ok"}, {"note_statut", ""}}));
        QCOMPARE(e.fenetre.message(), QStringLiteral("État de la machine mis à jour."));
        QVERIFY(!e.fenetre.feuille());
    }

    void vitesse_data()
    {
        QTest::addColumn<QString>("statut");
        QTest::addColumn<QString>("texte");
        QTest::addColumn<QJsonValue>("vitesse"); // non défini : pas de clé ; nul : refusé
        QTest::addColumn<QString>("message");
        const QString refus = "Indiquez la vitesse en m² par heure (ex. 45).";
        // The decimal comma typed by the user becomes a point, and the value travels as a JSON
        // string, not as a number.
        QTest::newRow("45,5") << "maintenance" << "45,5" << QJsonValue("45.5") << "État de la machine mis à jour.";
        // The space between thousands is accepted: 1 200 is sent as 1200.0. This row also uses the
        // breakdown state, which has its own confirmation message.
        QTest::newRow("1 200") << "panne" << "1 200" << QJsonValue("1200.0")
                               << "Panne signalée : la direction et la production sont prévenues.";
        // The typed value equals the stored 12.345 exactly, so there is nothing to change and the
        // key is left out, unlike a rounded 12,35 typed by hand.
        QTest::newRow("égale à l'actuelle") << "maintenance" << "12,345" << QJsonValue(QJsonValue::Undefined)
                                            << "État de la machine mis à jour.";
        QTest::newRow("vide") << "maintenance" << "" << QJsonValue(QJsonValue::Undefined) << "État de la machine mis à jour.";
        // Zero, a negative number and a word get the same refusal, whereas an empty field is
        // allowed and simply means no speed is sent.
        QTest::newRow("zéro") << "maintenance" << "0" << QJsonValue(QJsonValue::Null) << refus;
        QTest::newRow("négative") << "maintenance" << "-3" << QJsonValue(QJsonValue::Null) << refus;
        QTest::newRow("illisible") << "maintenance" << "vite" << QJsonValue(QJsonValue::Null) << refus;
    }
    // Calls changerEtatMachine() directly, without a grid, to read its result: true once the
    // change is saved, false when the sheet is closed without saving.
    void vitesse()
    {
        QFETCH(QString, statut);
        QFETCH(QString, texte);
        QFETCH(QJsonValue, vitesse);
        QFETCH(QString, message);
        Essai e({"etat_machines"});
        e.banc.serveur.route("PATCH", "/api/v1/machines/4/", ReponseScriptee::json(texteJson(machineJson(4))));
        // The task stays pending while the sheet is open, so it is kept and awaited at the end.
        // The machine starts operational so that choosing another state has to reveal the note
        // block.
        auto tache = changerEtatMachine(e.fenetre.accueil, e.banc.services(), machine(4, {{"statut", "ok"}}));
        FeuilleEtat *f = e.feuilleEtat();
        QVERIFY(f);
        QVERIFY(!f->blocNote()->isVisible());
        f->choisir(statut);
        QVERIFY(f->blocNote()->isVisible());
        // The blanks around the note are there to be trimmed: the expected body holds « technicien
        // appelé » without them.
        f->note()->setText(QStringLiteral("  technicien appelé  "));
        // The field already shows 12,35, so it is emptied with the keyboard before typing. For the
        // empty row keyClicks() types nothing and the field stays blank.
        f->vitesse()->ligne()->selectAll();
        QTest::keyClick(f->vitesse()->ligne(), Qt::Key_Backspace);
        QTest::keyClicks(f->vitesse()->ligne(), texte);
        f->boutonEnregistrer()->click();
        // isNull() is false for an undefined value, so just the refused rows enter here. The
        // refusal is immediate and local: no PATCH leaves, the sheet stays open, and the test must
        // close it for the task to end with false.
        if (vitesse.isNull()) {
            QCOMPARE(e.fenetre.message(), message);
            QVERIFY(e.fenetre.messageErreur());
            QCOMPARE(e.envois("PATCH"), 0);
            e.fenetre.feuille()->fermer();
            QCOMPARE(test::attendre(std::move(tache)), false);
            return;
        }
        QCOMPARE(test::attendre(std::move(tache)), true);
        QJsonObject attendu{{"statut", statut}, {"note_statut", "technicien appelé"}};
        // An undefined speed must give a body without the key, so it is inserted only when the row
        // has a value.
        if (!vitesse.isUndefined())
            attendu.insert("vitesse_m2_h", vitesse);
        QCOMPARE(objetJson(e.banc.serveur.derniere().corps), attendu);
        QCOMPARE(e.fenetre.message(), message);
    }

    // A refusal by the server is shown with the server's own detail text and leaves the user where
    // they were, able to try again or give up.
    void echecDuChangement()
    {
        Essai e({"etat_machines"});
        e.banc.serveur.route("PATCH", "/api/v1/machines/4/",
                             ReponseScriptee::json(R"({"detail": "Votre rôle ne permet pas cette action."})", 403));
        GrilleMachines *g = e.grille({machine(4)});
        QTest::mouseClick(g, Qt::LeftButton, {}, g->rectCarte(0).center());
        FeuilleEtat *f = e.feuilleEtat();
        QVERIFY(f);
        f->choisir(QStringLiteral("maintenance"));
        f->boutonEnregistrer()->click();
        QVERIFY(attendreQue([&] { return !e.fenetre.message().isEmpty(); }));
        QCOMPARE(e.fenetre.message(), QStringLiteral("Votre rôle ne permet pas cette action."));
        QVERIFY(e.fenetre.messageErreur());
        // La feuille reste ouverte, utilisable, avec son choix ; la grille ne recharge pas.
        QVERIFY(e.fenetre.feuille());
        QVERIFY(!f->occupe());
        QVERIFY(f->boutonEnregistrer()->isEnabled());
        QCOMPARE(f->statut(), QStringLiteral("maintenance"));
        QCOMPARE(e.rechargements, 0);
        f->boutonAnnuler()->click();
        QVERIFY(attendreQue([&] { return !e.fenetre.feuille(); }));
        // Cancelling after a failure does not count as a change either, so the grid is still not
        // reloaded.
        QCOMPARE(e.rechargements, 0);
    }

    // Of the five articles, the fourth belongs to another machine and the fifth has another form;
    // both must be filtered out, which leaves three for machine 4.
    void encres_data()
    {
        QTest::addColumn<ReponseScriptee>("reponse");
        QTest::addColumn<QStringList>("lignes");
        QTest::addColumn<QString>("erreur");
        QTest::addColumn<bool>("vide");
        const QByteArray articles = R"([
            {"id": 1, "designation": "encre solvant cyan", "forme": "encre", "machine": 4, "unite": "L", "stock": 2, "etat": "ok"},
            {"id": 2, "designation": "Tête d’impression", "forme": "encre", "machine": 4, "unite": "u", "stock": 1, "etat": "sous_seuil"},
            {"id": 3, "designation": "Cartouche maintenance", "forme": "encre", "machine": 4, "unite": "u", "stock": 0, "etat": "a_commander"},
            {"id": 4, "designation": "Autre machine", "forme": "encre", "machine": 2, "unite": "L", "stock": 3},
            {"id": 5, "designation": "Bâche", "forme": "rouleau", "machine": 4, "unite": "m", "stock": 3}])";
        // The order is by designation with capitals before small letters, so « encre » comes after
        // « Tête ». A sort that ignored case would put it second.
        QTest::newRow("trois, par désignation") << ReponseScriptee::json(articles)
                                                << QStringList{"Cartouche maintenance", "Tête d’impression", "encre solvant cyan"}
                                                << "" << false;
        QTest::newRow("aucune") << ReponseScriptee::json("[]") << QStringList{} << "" << true;
        // A 503 shows a general message instead of the detail sent, and the failed list must not
        // pass for an empty one: vide stays false.
        QTest::newRow("échec") << ReponseScriptee::json(R"({"detail": "Service indisponible."})", 503) << QStringList{}
                               << "Le serveur rencontre un problème. Réessayez dans un instant." << false;
    }
    void encres()
    {
        QFETCH(ReponseScriptee, reponse);
        QFETCH(QStringList, lignes);
        QFETCH(QString, erreur);
        QFETCH(bool, vide);
        Essai e({"imprimer"});
        e.banc.serveur.route("GET", "/api/v1/stock/articles/", reponse);
        auto tache = afficherEncresMachine(e.fenetre.accueil, e.banc.services(), machine(4));
        FeuilleEncres *f = nullptr;
        // charge() also becomes true when the read fails, so the same wait serves the three rows.
        QVERIFY(attendreQue([&] { return (f = e.fenetre.cadre.findChild<FeuilleEncres *>()) && f->charge(); }));
        QCOMPARE(f->titre()->text(), QStringLiteral("encres et pièces · uv 160"));
        QStringList textes;
        for (QAbstractButton *ligne : f->lignes())
            textes.append(ligne->text());
        QCOMPARE(textes, lignes);
        QCOMPARE(f->texteErreur(), erreur);
        const QStringList libelles = test::libellesDe(*f);
        QCOMPARE(libelles.contains(QStringLiteral("Aucune encre ni pièce pour cette machine.\nAjoutez-les dans Stock → paramétrage des articles.")), vide);
        if (!lignes.isEmpty()) {
            QVERIFY(libelles.contains(QStringLiteral("en stock : 1 u")));
            QStringList etiquettes;
            for (const Etiquette *etiquette : f->findChildren<Etiquette *>())
                etiquettes.append(etiquette->texte());
            // The labels follow the sorted lines, not the order of the answer: cartridge to order,
            // head under its threshold, then cyan in good supply.
            QCOMPARE(etiquettes, (QStringList{"● à commander", "▲ sous le seuil", "✓ ok"}));
        }
        // La hauteur reste sous 85 % de la fenêtre.
        QVERIFY(f->heightForWidth(f->width()) <= int(e.fenetre.cadre.height() * 0.85));
        f->boutonFermer()->click();
        // The task is awaited before the bench goes out of scope, so it does not outlive the
        // services it uses.
        test::attendre(std::move(tache));
        QVERIFY(!e.fenetre.feuille());
    }

    void miseEnMachineDepuisLesEncres()
    {
        Essai e({"imprimer"});
        // The read count drives the answers: the first gives a stock of 2, later ones 1. It also
        // tells the second load from the first, since charge() is already true before the form
        // opens.
        int lectures = 0;
        e.banc.serveur.route("GET", "/api/v1/stock/articles/", [&lectures](const test::RequeteRecue &) {
            ++lectures;
            const QJsonObject encre{{"id", 7}, {"designation", "Encre cyan"}, {"forme", "encre"}, {"machine", 4},
                                    {"unite", "L"}, {"stock", lectures == 1 ? 2 : 1}};
            // The articles come wrapped under results here and as a bare array in encres(); the
            // sheet must read both shapes.
            return ReponseScriptee::json(texteJson(QJsonObject{{"results", QJsonArray{encre}}}));
        });
        e.banc.serveur.route("POST", "/api/v1/stock/articles/7/mise-en-machine/",
                             ReponseScriptee::json(R"({"id": 7, "designation": "Encre cyan", "forme": "encre", "unite": "L", "stock": 1})"));
        auto tache = afficherEncresMachine(e.fenetre.accueil, e.banc.services(), machine(4));
        FeuilleEncres *f = nullptr;
        QVERIFY(attendreQue([&] { return (f = e.fenetre.cadre.findChild<FeuilleEncres *>()) && f->charge(); }));
        QCOMPARE(f->lignes().size(), 1);
        f->lignes().first()->click();
        FormulaireMiseEnMachine *formulaire = nullptr;
        QVERIFY(attendreQue([&] { return (formulaire = e.fenetre.cadre.findChild<FormulaireMiseEnMachine *>()) != nullptr; }));
        // Nothing is typed: the form's initial values are enough, and the message checked below
        // shows that they amount to 1 L.
        formulaire->formulaire()->boutonPrincipal()->click();
        // La liste est relue : elle montre le stock restant.
        QVERIFY(attendreQue([&] { return lectures == 2 && f->charge(); }));
        QVERIFY(test::libellesDe(*f).contains(QStringLiteral("en stock : 1 L")));
        QCOMPARE(e.fenetre.message(), QStringLiteral("Mise en machine notée : 1 L. Reste 1 L en stock."));
        f->boutonFermer()->click();
        test::attendre(std::move(tache));
    }

    void page()
    {
        Essai e({"etat_machines"});
        int lectures = 0;
        e.banc.serveur.route("GET", "/api/v1/tableau-de-bord/", [&lectures](const test::RequeteRecue &) {
            ++lectures;
            // The first machine overrides name and state, so the order of the cards can be
            // recognised from their first text.
            const QJsonArray machines{machineJson(1, {{"nom_court", "Solvant 320"}, {"statut", "ok"}}), machineJson(4)};
            return ReponseScriptee::json(texteJson(QJsonObject{{"machines", machines}}));
        });
        auto *ecran = new EcranMachines(e.banc.services());
        e.fenetre.poser(ecran);
        GrilleMachines *g = nullptr;
        // The grid is awaited because the screen has to read its data before there are machines to
        // show.
        QVERIFY(attendreQue([&] { return (g = ecran->findChild<GrilleMachines *>()) != nullptr; }));
        QCOMPARE(g->machines().size(), 2);
        QCOMPARE(g->textesCarte(0).first(), QStringLiteral("Solvant 320"));
        QVERIFY(test::libellesDe(*ecran).contains(QStringLiteral("machines")));
        // L'actualisation garde la même grille et lui donne les machines relues.
        ecran->boutonActualiser()->click();
        // The handler counts the read before the answer has been processed, so the loader must
        // also be idle before the grid is examined.
        QVERIFY(attendreQue([&] { return lectures == 2 && !ecran->chargeur()->chargement(); }));
        QCOMPARE(ecran->findChild<GrilleMachines *>(), g);
    }
};

// Creates the application object before running the tests. The .moc include after it is needed
// because the Q_OBJECT class lives in this source file.
QTEST_MAIN(TestMachines)
#include "tst_machines.moc"
