// Les actions du flux, hors écran contre le serveur de test : une action bloquée, une action
// postée tout de suite, la feuille de saisie et ses champs, la feuille de retour en arrière.

#include "widgets/actions.h"

#include "bureau.h"
#include "outils/format.h"
#include "push.h"
#include "theme.h"
#include "widgets/champs.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"
#include "widgets/navigateur.h"

#include "support/environnement.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using modeles::ActionFlux;
using modeles::EtapePrecedente;
using modeles::Travail;
using test::attendreQue;
using test::Environnement;
using test::objetJson;
using test::ReponseScriptee;
using test::texteJson;
using test::utilisateur;

namespace {

// The 5 in both paths is the id that travail() gives its job, so the two must change together or
// the scripted routes no longer match. The %1 is filled with the action code through arg():
// envoyer_bat gives /api/v1/travaux/5/transitions/envoyer_bat/.
const QString cheminTransitions = QStringLiteral("/api/v1/travaux/5/transitions/%1/");
const QString cheminRevenir = QStringLiteral("/api/v1/travaux/5/revenir/");

// La fenêtre réduite à l'essentiel : le cadre et la zone des pages, avec une page d'accueil.
struct Fenetre {
    // cadre is held by value and its layout makes it the parent of navigateur, so the raw pointer
    // is freed with the window and must not be deleted by a test.
    ModeBureau cadre;
    Navigateur *navigateur;
    QWidget *accueil;

    // With bureau true the desktop mode is switched on and the window is 1280 wide instead of 600.
    // The mode is set before the size and before show(), so the window appears directly in its
    // final form.
    explicit Fenetre(bool bureau = false)
    {
        auto *disposition = new QVBoxLayout(&cadre);
        disposition->setContentsMargins(0, 0, 0, 0);
        navigateur = new Navigateur;
        disposition->addWidget(navigateur);
        accueil = new QWidget;
        navigateur->definirRacine(accueil);
        cadre.definirActif(bureau);
        cadre.resize(bureau ? 1280 : 600, 900);
        cadre.show();
        cadre.activateWindow();
        // The tests read visibility, send clicks and check keyboard focus, which need a window
        // really on screen. show() merely asks for it, so this waits until the window is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&cadre));
    }

    template<typename F>
    F *feuille() const
    {
        // findChild searches the whole tree under navigateur and can still find a sheet that is
        // closing or hidden. Requiring isVisible() turns "found" into "open on screen", so a null
        // result covers both a missing sheet and a hidden one.
        F *trouvee = navigateur->findChild<F *>();
        return trouvee && trouvee->isVisible() ? trouvee : nullptr;
    }

    QString message() const
    {
        // The bar is looked up from the home page, the same widget the tests pass to the actions.
        // With no bar the text is empty, so an empty string does not tell "no bar" from "bar
        // without text".
        const BarreMessage *barre = BarreMessage::de(accueil);
        return barre ? barre->texte() : QString();
    }
    bool messageErreur() const
    {
        const BarreMessage *barre = BarreMessage::de(accueil);
        return barre && barre->erreur();
    }
};

// Le résultat d'une routine lancée sans l'attendre : le test agit pendant qu'elle tourne.
struct Deroulement {
    // finie is kept apart from travail because an action that is cancelled or refused also ends
    // with an empty optional. Without the flag a test could not tell "still running" from "ended
    // without a result".
    bool finie = false;
    std::optional<Travail> travail;
};

// Starts the action and hands back a shared record that the test can poll. The coroutine holds its
// own reference to the record, so callers that ignore the return value leave nothing dangling when
// the action ends later.
std::shared_ptr<Deroulement> lancer(QCoro::Task<std::optional<Travail>> tache)
{
    auto issue = std::make_shared<Deroulement>();
    // The task and the record are parameters, not captures. Parameters are moved into the
    // coroutine frame and survive each suspension, while captures would live in the lambda object,
    // which is a temporary destroyed at the end of this statement.
    [](QCoro::Task<std::optional<Travail>> t, std::shared_ptr<Deroulement> i) -> QCoro::Task<> {
        i->travail = co_await std::move(t);
        // Set after travail, so a test that sees finie true can read the result at once.
        i->finie = true;
    }(std::move(tache), issue);
    return issue;
}

// The job most tests start from. Its values come back in the expected texts: D-12 and the report
// prefill their fields, the status label appears in the step-back caption, and the amount has
// three decimals so that any rounding to two would show up.
Travail travail()
{
    Travail t;
    t.id = 5;
    t.statut = QStringLiteral("devis_valide");
    t.statut_libelle = QStringLiteral("Devis validé");
    t.devis_numero = QStringLiteral("D-12");
    t.devis_montant_ht = 1234.567;
    t.compte_rendu_pose = QStringLiteral("Posé sans réserve.");
    t.commercial = modeles::Personne{1, QStringLiteral("Sami Trabelsi"), QStringLiteral("ST"), {}};
    return t;
}

// With its default arguments this builds an action that needs no input and is posted directly. A
// test opens the sheet by changing one thing: another style, a field, or a required comment.
ActionFlux action(const QString &code, const QString &style = QStringLiteral("primaire"), QStringList champs = {},
                  bool commentaireRequis = false)
{
    ActionFlux a;
    a.code = code;
    a.libelle = QStringLiteral("Valider l’étape");
    a.style = style;
    a.champs = std::move(champs);
    a.commentaire_requis = commentaireRequis;
    return a;
}

// Le travail que rend le serveur après une transition.
ReponseScriptee travailMisAJour(const QString &statut = QStringLiteral("lancement_a_approuver"))
{
    // The status differs from the devis_valide of travail(), so a test that finds it in the result
    // knows it holds the server's answer and not the job it passed in.
    return ReponseScriptee::json(texteJson(QJsonObject{
        {QStringLiteral("id"), 5},
        {QStringLiteral("client"), QJsonObject{{QStringLiteral("id"), 3}, {QStringLiteral("nom"), QStringLiteral("Pharmacie du Lac")}}},
        {QStringLiteral("statut"), statut},
        {QStringLiteral("statut_libelle"), QStringLiteral("Approbation du lancement")},
    }));
}

// Un utilisateur connecté, avec ou sans le droit de voir les montants.
void connecter(Environnement &e, bool montants)
{
    // Without the right the list is sent empty, not left out. The sheet reads this right to decide
    // whether amount fields exist.
    QJsonArray droits;
    if (montants)
        droits.append(QStringLiteral("voir_montants"));
    e.connecte(utilisateur(7, {{QStringLiteral("droits"), droits}}));
    // Comes after the connection so that requests made while connecting do not count: the tests
    // then expect exactly one request, or none.
    e.serveur.oublier();
}

// A field is either the decorated widget itself or a wrapper around one, so both are tried. The
// text is the label's raw text: for a required field it contains the rich text of
// LibelleObligatoire, which callers must put in their expected value.
QString libelleDe(QWidget *champ)
{
    auto *decoration = qobject_cast<ChampDecore *>(champ);
    if (!decoration)
        decoration = champ->findChild<ChampDecore *>();
    return decoration ? decoration->libelle()->text() : QString();
}

// Decides by the class of the label, not by its text, so the check does not depend on how the
// required mark is drawn.
bool obligatoire(QWidget *champ)
{
    auto *decoration = qobject_cast<ChampDecore *>(champ);
    if (!decoration)
        decoration = champ->findChild<ChampDecore *>();
    return decoration && qobject_cast<LibelleObligatoire *>(decoration->libelle());
}

// Gives one way to read single-line and multi-line editors. Any other widget, or a null pointer,
// gives an empty string, which is why the caller checks the editor with QVERIFY before comparing.
QString texteDe(QWidget *editeur)
{
    if (auto *ligne = qobject_cast<QLineEdit *>(editeur))
        return ligne->text();
    if (auto *texte = qobject_cast<QPlainTextEdit *>(editeur))
        return texte->toPlainText();
    return {};
}

// Comme une saisie au clavier (QTest ne tape que de l'ASCII).
void saisir(QWidget *editeur, const QString &texte)
{
    // insert() adds text at the cursor, as typing does, and applies the field's validator, so the
    // content is cleared first to replace a prefilled value. A widget of another kind is left
    // untouched without an error.
    if (auto *ligne = qobject_cast<QLineEdit *>(editeur)) {
        ligne->clear();
        ligne->insert(texte);
    } else if (auto *multi = qobject_cast<QPlainTextEdit *>(editeur)) {
        multi->clear();
        multi->insertPlainText(texte);
    }
}

// Renders the button into an image and reads a point just inside the corner, away from the centred
// text, so the colour is that of the fill. Converting from a QRgb ignores alpha, which lets the
// result be compared with an opaque theme colour.
QColor couleurDuFond(QPushButton *bouton)
{
    return QColor(bouton->grab().toImage().pixel(4, 4));
}

} // namespace

// Lets these types travel through QTest's data columns: addColumn stores the values as meta-types
// and QFETCH reads them back by type.
Q_DECLARE_METATYPE(ActionFlux)
Q_DECLARE_METATYPE(QList<EtapePrecedente>)

class TestActions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the other slots, so the colours checked in styleDangerEnRouge come from the
    // real theme. The cast is needed because instance() returns a QCoreApplication pointer.
    void initTestCase() { appliquerTheme(*qobject_cast<QApplication *>(QCoreApplication::instance())); }

    // --- règles -------------------------------------------------------------

    void demandeSaisie_data()
    {
        // The first row is the case that posts without a sheet. Each following row changes a
        // single condition from it (fields, required comment, style), so a failing row names the
        // condition that broke.
        QTest::addColumn<ActionFlux>("action");
        QTest::addColumn<bool>("attendu");
        QTest::newRow("primaire sans rien") << action(QStringLiteral("envoyer_bat")) << false;
        QTest::newRow("avec champs") << action(QStringLiteral("facturer"), QStringLiteral("primaire"), {QStringLiteral("facture_numero")}) << true;
        QTest::newRow("commentaire requis") << action(QStringLiteral("sans_bat"), QStringLiteral("primaire"), {}, true) << true;
        QTest::newRow("danger") << action(QStringLiteral("annuler"), QStringLiteral("danger")) << true;
        QTest::newRow("secondaire") << action(QStringLiteral("sans_devis"), QStringLiteral("secondaire")) << true;
    }

    void demandeSaisie()
    {
        QFETCH(ActionFlux, action);
        QFETCH(bool, attendu);
        // The leading :: is required: inside the class the slot of the same name hides the free
        // function. The fetched variable likewise hides the action() helper in this slot.
        QCOMPARE(::demandeSaisie(action), attendu);
    }

    void aideAction_data()
    {
        // Rows with people expect the person's name in the sentence, and rows without them expect
        // the role instead, so a job with nobody assigned still gives a full sentence. Some codes
        // have a text that names no one.
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("avecPersonnes");
        QTest::addColumn<QString>("aide");
        QTest::newRow("refuser_lancement") << "refuser_lancement" << true
            << "Le travail retourne à Sami Trabelsi, qui revoit la demande avec le client.";
        QTest::newRow("refuser_brief sans commercial") << "refuser_brief" << false
            << "Le travail retourne à la personne commerciale, qui revoit la demande avec le client.";
        QTest::newRow("corriger_bat") << "corriger_bat" << true
            << "Le BAT retourne à Ines Gharbi avec les corrections du client.";
        // The expected texts are compared character by character. This one has a straight
        // apostrophe where others, such as the one for facturer, have a typographic one, so
        // changing either side alone breaks the row.
        QTest::newRow("renvoyer_brief sans infographiste") << "renvoyer_brief" << false
            << "Le brief retourne à l'infographie, qui reçoit votre motif.";
        QTest::newRow("refuser_devis") << "refuser_devis" << false
            << "Le travail est classé « perdu ». Il pourra être rouvert si le client revient.";
        QTest::newRow("facturer") << "facturer" << false
            << "La facture est faite hors de l’application : notez ici ses références. Le travail est clôturé.";
        QTest::newRow("sans aide") << "envoyer_bat" << true << QString();
    }

    void aideAction()
    {
        QFETCH(QString, code);
        QFETCH(bool, avecPersonnes);
        QFETCH(QString, aide);
        Travail t;
        if (avecPersonnes) {
            t.commercial = modeles::Personne{1, QStringLiteral("Sami Trabelsi"), {}, {}};
            t.infographiste = modeles::Personne{2, QStringLiteral("Ines Gharbi"), {}, {}};
        }
        // An action without help returns an empty optional. value_or turns it into an empty string
        // so that the row "sans aide" can share the same comparison.
        QCOMPARE(::aideAction(code, t).value_or(QString()), aide);
    }

    // --- executerAction -----------------------------------------------------

    void actionBloqueeMontreSesRaisons()
    {
        // Declared before the window here and in the tests below. Locals are destroyed in reverse
        // order, so the services outlive the window and the sheets that were given them.
        Environnement e;
        connecter(e, true);
        Fenetre fenetre;
        // A spy counts from the moment it is created, so it must exist before the action is
        // launched. A new one in each test keeps earlier emissions out of the count.
        QSignalSpy actualise(actualisation(), &Actualisation::declenche);
        // envoyer_bat with the default style would otherwise be posted directly, so the empty
        // request list below shows that the blocking reasons are examined before anything is sent.
        ActionFlux bloquee = action(QStringLiteral("envoyer_bat"));
        bloquee.blocages = {QStringLiteral("Aucun fichier de BAT."), QStringLiteral("Le client n’a pas validé le devis.")};

        const auto issue = lancer(executerAction(fenetre.accueil, e.services(), travail(), bloquee));
        // The coroutine goes on when events are handled, so the test has to wait with a condition
        // instead of reading the result straight after the launch.
        QVERIFY(attendreQue([&] { return issue->finie; }));
        QVERIFY(!issue->travail);
        QCOMPARE(fenetre.message(), QStringLiteral("Aucun fichier de BAT.\nLe client n’a pas validé le devis."));
        QVERIFY(fenetre.messageErreur());
        QVERIFY(!fenetre.feuille<FeuilleAction>());
        QVERIFY(e.serveur.requetes().isEmpty());
        QCOMPARE(actualise.count(), 0);
    }

    void actionSansSaisiePosteTouteSeule()
    {
        Environnement e;
        connecter(e, true);
        // The route is declared before the launch because this action posts without waiting for
        // the user.
        e.serveur.route("POST", cheminTransitions.arg(QStringLiteral("envoyer_bat")), travailMisAJour());
        Fenetre fenetre;
        QSignalSpy actualise(actualisation(), &Actualisation::declenche);

        const auto issue = lancer(executerAction(fenetre.accueil, e.services(), travail(), action(QStringLiteral("envoyer_bat"))));
        QVERIFY(attendreQue([&] { return issue->finie; }));
        QVERIFY(issue->travail);
        QCOMPARE(issue->travail->statut, QStringLiteral("lancement_a_approuver"));
        QCOMPARE(e.serveur.requetes().size(), 1);
        QCOMPARE(e.serveur.derniere().methode, QByteArray("POST"));
        // With no sheet there is nothing to report: the body has no keys, not even an empty
        // comment.
        QCOMPARE(objetJson(e.serveur.derniere().corps), QJsonObject());
        QCOMPARE(actualise.count(), 1);
        QCOMPARE(fenetre.message(), texteEtapeMiseAJour);
        QVERIFY(!fenetre.messageErreur());
    }

    void echecDUnPostDirect()
    {
        Environnement e;
        connecter(e, true);
        // The detail of the refusal must reach the message bar word for word. The action then ends
        // without a job and without a refresh signal, since nothing changed on the server.
        e.serveur.route("POST", cheminTransitions.arg(QStringLiteral("envoyer_bat")),
                        ReponseScriptee::json(R"({"detail": "Étape déjà passée."})", 400));
        Fenetre fenetre;
        QSignalSpy actualise(actualisation(), &Actualisation::declenche);

        const auto issue = lancer(executerAction(fenetre.accueil, e.services(), travail(), action(QStringLiteral("envoyer_bat"))));
        QVERIFY(attendreQue([&] { return issue->finie; }));
        QVERIFY(!issue->travail);
        QCOMPARE(fenetre.message(), QStringLiteral("Étape déjà passée."));
        QVERIFY(fenetre.messageErreur());
        QCOMPARE(actualise.count(), 0);
    }

    void feuilleDemandeeOuverteMemeSansSaisie()
    {
        Environnement e;
        connecter(e, true);
        Fenetre fenetre;
        // The same action is posted directly in actionSansSaisiePosteTouteSeule. The feuille
        // option alone makes the sheet open here.
        const auto issue = lancer(executerAction(fenetre.accueil, e.services(), travail(), action(QStringLiteral("envoyer_bat")),
                                                 {.feuille = true}));
        QVERIFY(attendreQue([&] { return fenetre.feuille<FeuilleAction>() != nullptr; }));
        FeuilleAction *feuille = fenetre.feuille<FeuilleAction>();
        // The title is the action's label with a small first letter, while the button keeps the
        // label unchanged.
        QCOMPARE(feuille->titre()->text(), QStringLiteral("valider l’étape"));
        QCOMPARE(feuille->boutonConfirmer()->text(), QStringLiteral("Valider l’étape"));
        // The comment is optional here, so the sheet can be confirmed as it opens. No legend is
        // shown either, as no field carries the required mark.
        QVERIFY(feuille->boutonConfirmer()->isEnabled());
        QVERIFY(!feuille->aide());
        QVERIFY(!feuille->legende());
        QCOMPARE(libelleDe(feuille->decorationCommentaire()), QStringLiteral("Commentaire"));

        // « Annuler » ferme sans rien envoyer.
        QTest::mouseClick(feuille->boutonAnnuler(), Qt::LeftButton);
        QVERIFY(attendreQue([&] { return issue->finie; }));
        QVERIFY(!issue->travail);
        QVERIFY(e.serveur.requetes().isEmpty());
    }

    void textesDeLEcranALaPlaceDeCeuxDeLaFeuille()
    {
        Environnement e;
        connecter(e, true);
        Fenetre fenetre;
        // renvoyer_brief has a help text of its own, as the rows of aideAction_data show, so
        // finding these texts in the sheet proves that the screen's values win over the defaults.
        const TextesFeuille textes{.titre = QStringLiteral("renvoyer le brief"),
                                   .aide = QStringLiteral("Le brief repart à l’infographie."),
                                   .libelleChamp = QStringLiteral("Ce qui ne va pas"),
                                   .exemple = QStringLiteral("Ex. : couleurs"),
                                   .bouton = QStringLiteral("Renvoyer")};
        lancer(executerAction(fenetre.accueil, e.services(), travail(), action(QStringLiteral("renvoyer_brief")),
                              {.feuille = true, .textes = textes}));
        QVERIFY(attendreQue([&] { return fenetre.feuille<FeuilleAction>() != nullptr; }));
        FeuilleAction *feuille = fenetre.feuille<FeuilleAction>();
        // The texts are optionals, hence the dereference. It is valid because each one compared
        // here was set above.
        QCOMPARE(feuille->titre()->text(), *textes.titre);
        QCOMPARE(feuille->aide()->text(), *textes.aide);
        QCOMPARE(libelleDe(feuille->decorationCommentaire()), *textes.libelleChamp);
        QCOMPARE(feuille->boutonConfirmer()->text(), *textes.bouton);
    }

    void styleDangerEnRouge()
    {
        Environnement e;
        connecter(e, true);
        Fenetre fenetre(true);
        lancer(executerAction(fenetre.accueil, e.services(), travail(), action(QStringLiteral("annuler"), QStringLiteral("danger"))));
        QVERIFY(attendreQue([&] { return fenetre.feuille<FeuilleAction>() != nullptr; }));
        FeuilleAction *feuille = fenetre.feuille<FeuilleAction>();
        // Une feuille du bas aussi au bureau : elle est dans la zone des pages, pas dans un dialogue.
        QVERIFY(fenetre.navigateur->isAncestorOf(feuille));
        // Qt applies the style's palette and font when a widget is polished, which may be put off.
        // Asking for it now means the colour read next is the final one.
        feuille->titre()->ensurePolished();
        QCOMPARE(feuille->titre()->palette().color(QPalette::WindowText), couleurs::rouge);
        QCOMPARE(couleurDuFond(feuille->boutonConfirmer()), couleurs::rouge);
        QCOMPARE(feuille->aide()->text(), QStringLiteral("Le travail sort du flux de production. La direction pourra le rouvrir, ou le remettre à son étape."));
        QCOMPARE(libelleDe(feuille->decorationCommentaire()), QStringLiteral("Motif de l’annulation"));
        // A danger action has no field and no required comment, yet nothing may be sent before the
        // user confirms in the sheet.
        QVERIFY(e.serveur.requetes().isEmpty());
    }

    void commentaireObligatoire()
    {
        Environnement e;
        connecter(e, true);
        Fenetre fenetre;
        lancer(executerAction(fenetre.accueil, e.services(), travail(),
                              action(QStringLiteral("sans_bat"), QStringLiteral("primaire"), {}, true)));
        QVERIFY(attendreQue([&] { return fenetre.feuille<FeuilleAction>() != nullptr; }));
        FeuilleAction *feuille = fenetre.feuille<FeuilleAction>();
        QVERIFY(feuille->legende());
        QVERIFY(obligatoire(feuille->decorationCommentaire()));
        // The label of a required field holds rich text, so the expected value goes through the
        // same texteRiche function instead of repeating its markup.
        QCOMPARE(libelleDe(feuille->decorationCommentaire()), LibelleObligatoire::texteRiche(QStringLiteral("Pourquoi sans BAT ?")));
        // Sans champ, le commentaire obligatoire prend le focus.
        QVERIFY(attendreQue([&] { return feuille->commentaire()->hasFocus(); }));
        QVERIFY(!feuille->boutonConfirmer()->isEnabled());
        // Spaces alone do not count as a comment. The steps below check that the button follows
        // the text both ways: typing real words enables it and clearing them disables it again.
        QTest::keyClicks(feuille->commentaire(), QStringLiteral("   "));
        QVERIFY(!feuille->boutonConfirmer()->isEnabled());
        QTest::keyClicks(feuille->commentaire(), QStringLiteral("fichier fourni"));
        QVERIFY(feuille->boutonConfirmer()->isEnabled());
        feuille->commentaire()->clear();
        QVERIFY(!feuille->boutonConfirmer()->isEnabled());
    }

    // --- la feuille et ses champs ---------------------------------------------

    void champsDeLaFeuille_data()
    {
        // Known keys have a fixed label and, for some, the required mark and a value taken from
        // the job. An unknown key uses itself as its label, is optional, and has its kind chosen
        // by its suffix: livraison_date becomes a date field, remise_montant_ht an empty amount,
        // bon_commande a plain line.
        QTest::addColumn<QString>("cle");
        QTest::addColumn<QString>("libelle");
        QTest::addColumn<bool>("marque");
        QTest::addColumn<QString>("genre"); // "ligne", "multi" ou "date"
        QTest::addColumn<QString>("initial");

        // Date fields start on the current day. dateCourte takes a QDateTime, so the date is given
        // a midnight time that has no part in the comparison.
        const QString aujourdhui = Format::dateCourte(QDateTime(QDate::currentDate(), QTime(0, 0)));
        QTest::newRow("devis_numero") << "devis_numero" << "N° du devis" << true << "ligne" << "D-12";
        QTest::newRow("devis_date") << "devis_date" << "Date d'envoi du devis" << true << "date" << aujourdhui;
        // Le montant confirmé garde ses trois décimales.
        QTest::newRow("devis_montant_ht") << "devis_montant_ht" << "Montant HT du devis (DT)" << true << "ligne" << "1234,567";
        QTest::newRow("facture_numero") << "facture_numero" << "N° de facture" << true << "ligne" << "";
        QTest::newRow("facture_date") << "facture_date" << "Date de facturation" << true << "date" << aujourdhui;
        // The invoiced amount starts from the quoted one: devis_montant_ht is 1234.567 in
        // travail(), shown with a decimal comma as 1234,567. Unlike the amount of the quote, it is
        // not required.
        QTest::newRow("facture_montant_ht") << "facture_montant_ht" << "Montant HT facturé (DT)" << false << "ligne" << "1234,567";
        QTest::newRow("compte_rendu_pose") << "compte_rendu_pose" << "Compte rendu de pose" << false << "multi" << "Posé sans réserve.";
        QTest::newRow("autre date") << "livraison_date" << "livraison_date" << false << "date" << aujourdhui;
        QTest::newRow("autre montant") << "remise_montant_ht" << "remise_montant_ht" << false << "ligne" << "";
        // « _date » se lit avant « _montant_ht ».
        QTest::newRow("date avant montant") << "acompte_montant_ht_date" << "acompte_montant_ht_date" << false << "date" << aujourdhui;
        QTest::newRow("autre texte") << "bon_commande" << "bon_commande" << false << "ligne" << "";
    }

    void champsDeLaFeuille()
    {
        QFETCH(QString, cle);
        QFETCH(QString, libelle);
        QFETCH(bool, marque);
        QFETCH(QString, genre);
        QFETCH(QString, initial);
        Environnement e;
        connecter(e, true);
        // The sheet is built alone, without a window or a coroutine, because its fields are
        // created by the constructor and can be read without being shown.
        FeuilleAction feuille(travail(), action(QStringLiteral("x"), QStringLiteral("primaire"), {cle}), e.services());
        QCOMPARE(feuille.cles(), QStringList{cle});
        QWidget *champ = feuille.champ(cle);
        QVERIFY(champ);
        QCOMPARE(obligatoire(champ), marque);
        QCOMPARE(libelleDe(champ), marque ? LibelleObligatoire::texteRiche(libelle) : libelle);
        // The legend explains the required mark, so with a single field it is present exactly when
        // that field is required. The comment is optional in this action and does not add one.
        QCOMPARE(feuille.legende(), marque);
        if (genre == u"date") {
            // A date field has no text editor to offer: editeur() returns null and the value goes
            // through date() and choisirDate(). The line edit found inside is read just to check
            // what is displayed.
            QVERIFY(!feuille.editeur(cle));
            QCOMPARE(feuille.date(cle), QDate::currentDate());
            QCOMPARE(champ->findChild<QLineEdit *>()->text(), initial);
        } else {
            QWidget *editeur = feuille.editeur(cle);
            QVERIFY(editeur);
            QCOMPARE(qobject_cast<QPlainTextEdit *>(editeur) != nullptr, genre == u"multi");
            QCOMPARE(texteDe(editeur), initial);
        }
    }

    void prixConseilleSousLeMontantDuDevis()
    {
        Environnement e;
        connecter(e, true);
        Travail avecCouts = travail();
        // Both optionals must be filled, the outer one first, before montant can be written.
        avecCouts.couts = modeles::CoutsTravail{};
        avecCouts.couts->prix_conseille = modeles::PrixConseille{};
        avecCouts.couts->prix_conseille->montant = 2450.5;
        const ActionFlux envoyer =
            action(QStringLiteral("envoyer_devis"), QStringLiteral("primaire"),
                   {QStringLiteral("devis_montant_ht"), QStringLiteral("remise_montant_ht")});
        FeuilleAction feuille(avecCouts, envoyer, e.services());
        auto *devis = qobject_cast<ChampNombre *>(feuille.champ(QStringLiteral("devis_montant_ht")));
        QVERIFY(devis && devis->decoration()->aide());
        QCOMPARE(devis->decoration()->aide()->text(),
                 QStringLiteral("Prix conseillé : ") + Format::nombre(2450.5) + QStringLiteral(" DT HT"));
        // The hint belongs to the amount of the quote, not to amounts in general: the second
        // amount field of the same sheet has none.
        QVERIFY(!qobject_cast<ChampNombre *>(feuille.champ(QStringLiteral("remise_montant_ht")))->decoration()->aide());
        QCOMPARE(feuille.aide()->text(), QStringLiteral("Le devis est fait hors de l’application : notez ici ses références."));

        // Same action with a job that has no costs. The field stays and just the hint is missing.
        FeuilleAction sansCouts(travail(), envoyer, e.services());
        QVERIFY(!qobject_cast<ChampNombre *>(sansCouts.champ(QStringLiteral("devis_montant_ht")))->decoration()->aide());
    }

    void corpsEnvoye()
    {
        Environnement e;
        connecter(e, true);
        e.serveur.route("POST", cheminTransitions.arg(QStringLiteral("facturer")), travailMisAJour(QStringLiteral("facture")));
        Fenetre fenetre;
        QSignalSpy actualise(actualisation(), &Actualisation::declenche);
        // The fields are chosen to cover the ways a value is written: trimmed text, a date that
        // was changed, a date left alone, an amount, an emptied amount, a line never filled in,
        // and a multi-line text.
        const ActionFlux facturer = action(
            QStringLiteral("facturer"), QStringLiteral("primaire"),
            {QStringLiteral("facture_numero"), QStringLiteral("facture_date"), QStringLiteral("devis_date"),
             QStringLiteral("facture_montant_ht"), QStringLiteral("remise_montant_ht"), QStringLiteral("bon_commande"),
             QStringLiteral("compte_rendu_pose")});
        const auto issue = lancer(executerAction(fenetre.accueil, e.services(), travail(), facturer));
        QVERIFY(attendreQue([&] { return fenetre.feuille<FeuilleAction>() != nullptr; }));
        FeuilleAction *feuille = fenetre.feuille<FeuilleAction>();

        saisir(feuille->editeur(QStringLiteral("facture_numero")), QStringLiteral("  F-2025-031  "));
        feuille->choisirDate(QStringLiteral("facture_date"), QDate(2025, 3, 5));
        // Spaces are dropped, the comma becomes a point and the decimals are filled up to three,
        // so " 1 234,5 " is sent as "1234.500".
        saisir(feuille->editeur(QStringLiteral("facture_montant_ht")), QStringLiteral(" 1 234,5 "));
        saisir(feuille->editeur(QStringLiteral("remise_montant_ht")), QString());
        saisir(feuille->editeur(QStringLiteral("compte_rendu_pose")), QStringLiteral("  Vitrine posée.  "));
        feuille->commentaire()->insertPlainText(QStringLiteral("  payé comptant  "));
        QTest::mouseClick(feuille->boutonConfirmer(), Qt::LeftButton);

        QVERIFY(attendreQue([&] { return issue->finie; }));
        QVERIFY(issue->travail);
        QCOMPARE(issue->travail->statut, QStringLiteral("facture"));
        // remise_montant_ht and bon_commande are missing on purpose: an empty value leaves its key
        // out of the body. devis_date was not touched and still goes out with the current day.
        // Amounts travel as strings, which keeps their exact decimals.
        const QJsonObject attendu{
            {QStringLiteral("facture_numero"), QStringLiteral("F-2025-031")},
            {QStringLiteral("facture_date"), QStringLiteral("2025-03-05")},
            {QStringLiteral("devis_date"), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))},
            {QStringLiteral("facture_montant_ht"), QStringLiteral("1234.500")},
            {QStringLiteral("compte_rendu_pose"), QStringLiteral("Vitrine posée.")},
            {QStringLiteral("commentaire"), QStringLiteral("payé comptant")},
        };
        QCOMPARE(e.serveur.requetes().size(), 1);
        QCOMPARE(objetJson(e.serveur.derniere().corps), attendu);
        QCOMPARE(actualise.count(), 1);
        QCOMPARE(fenetre.message(), texteEtapeMiseAJour);
        QVERIFY(!fenetre.feuille<FeuilleAction>());
    }

    // Un montant confirmé sans retouche repart tel quel, trois décimales comprises.
    void montantPrerempliIntact()
    {
        Environnement e;
        connecter(e, true);
        e.serveur.route("POST", cheminTransitions.arg(QStringLiteral("envoyer_devis")), travailMisAJour());
        Fenetre fenetre;
        const auto issue = lancer(executerAction(fenetre.accueil, e.services(), travail(),
                                                 action(QStringLiteral("envoyer_devis"), QStringLiteral("primaire"),
                                                        {QStringLiteral("devis_montant_ht")})));
        QVERIFY(attendreQue([&] { return fenetre.feuille<FeuilleAction>() != nullptr; }));
        QTest::mouseClick(fenetre.feuille<FeuilleAction>()->boutonConfirmer(), Qt::LeftButton);
        QVERIFY(attendreQue([&] { return issue->finie; }));
        // The value goes from 1234.567 to the displayed 1234,567 and back to "1234.567" without
        // loss. The extra parentheses are for the preprocessor, which would otherwise split the
        // macro's argument at the commas between braces.
        QCOMPARE(objetJson(e.serveur.derniere().corps),
                 (QJsonObject{{QStringLiteral("devis_montant_ht"), QStringLiteral("1234.567")}}));
    }

    void sansDroitAucunMontant()
    {
        Environnement e;
        // Without the right to see amounts, both amount fields disappear, including the unknown
        // key recognised by its suffix. Their keys are then absent from the body, so the server
        // does not receive an empty or guessed amount.
        connecter(e, false);
        e.serveur.route("POST", cheminTransitions.arg(QStringLiteral("envoyer_devis")), travailMisAJour());
        Fenetre fenetre;
        const auto issue = lancer(executerAction(
            fenetre.accueil, e.services(), travail(),
            action(QStringLiteral("envoyer_devis"), QStringLiteral("primaire"),
                   {QStringLiteral("devis_numero"), QStringLiteral("devis_montant_ht"), QStringLiteral("remise_montant_ht")})));
        QVERIFY(attendreQue([&] { return fenetre.feuille<FeuilleAction>() != nullptr; }));
        FeuilleAction *feuille = fenetre.feuille<FeuilleAction>();
        QCOMPARE(feuille->cles(), QStringList{QStringLiteral("devis_numero")});
        QTest::mouseClick(feuille->boutonConfirmer(), Qt::LeftButton);
        QVERIFY(attendreQue([&] { return issue->finie; }));
        QCOMPARE(objetJson(e.serveur.derniere().corps), (QJsonObject{{QStringLiteral("devis_numero"), QStringLiteral("D-12")}}));
    }

    void montantInvalide()
    {
        Environnement e;
        connecter(e, true);
        Fenetre fenetre;
        lancer(executerAction(fenetre.accueil, e.services(), travail(),
                              action(QStringLiteral("envoyer_devis"), QStringLiteral("primaire"),
                                     {QStringLiteral("devis_montant_ht")})));
        QVERIFY(attendreQue([&] { return fenetre.feuille<FeuilleAction>() != nullptr; }));
        FeuilleAction *feuille = fenetre.feuille<FeuilleAction>();
        // The spaces and the comma are accepted elsewhere; the letters "DT" are what makes this
        // amount invalid.
        saisir(feuille->editeur(QStringLiteral("devis_montant_ht")), QStringLiteral("2 450,5 DT"));
        QTest::mouseClick(feuille->boutonConfirmer(), Qt::LeftButton);
        // The amount is checked during the click itself, so the error can be read without waiting.
        // The sheet stays open with its button enabled for a new attempt.
        QCOMPARE(feuille->erreur(), texteMontantInvalide);
        QVERIFY(feuille->boutonConfirmer()->isEnabled());
        QVERIFY(fenetre.feuille<FeuilleAction>());
        // Checking that nothing was sent needs a short delay, since a request would reach the test
        // server after the click and an immediate check could pass too early.
        QTest::qWait(50);
        QVERIFY(e.serveur.requetes().isEmpty());
    }

    void echecDansLaFeuille()
    {
        Environnement e;
        connecter(e, true);
        // The answer has both a detail and a list of errors; the sheet is expected to show the
        // detail and nothing else.
        e.serveur.route("POST", cheminTransitions.arg(QStringLiteral("corriger_bat")),
                        ReponseScriptee::json(R"({"detail": "Le BAT a déjà été validé.", "erreurs": ["a", "b"]})", 400));
        Fenetre fenetre;
        QSignalSpy actualise(actualisation(), &Actualisation::declenche);
        const auto issue = lancer(executerAction(fenetre.accueil, e.services(), travail(),
                                                 action(QStringLiteral("corriger_bat"), QStringLiteral("danger"), {}, true)));
        QVERIFY(attendreQue([&] { return fenetre.feuille<FeuilleAction>() != nullptr; }));
        FeuilleAction *feuille = fenetre.feuille<FeuilleAction>();
        QTest::keyClicks(feuille->commentaire(), QStringLiteral("logo plus grand"));
        QTest::mouseClick(feuille->boutonConfirmer(), Qt::LeftButton);
        // Read right after the click, before the reply can be handled. Both buttons are disabled
        // while the request is under way, which prevents a second post and a cancellation in
        // between.
        QCOMPARE(feuille->boutonConfirmer()->text(), QStringLiteral("Enregistrement…"));
        QVERIFY(!feuille->boutonConfirmer()->isEnabled());
        QVERIFY(!feuille->boutonAnnuler()->isEnabled());

        QVERIFY(attendreQue([&] { return !feuille->erreur().isEmpty(); }));
        QCOMPARE(feuille->erreur(), QStringLiteral("Le BAT a déjà été validé."));
        // A refusal costs the user nothing: the comment is still there, the buttons work again and
        // the action is not finished, so the same sheet can be sent again.
        QCOMPARE(feuille->commentaire()->toPlainText(), QStringLiteral("logo plus grand"));
        QVERIFY(feuille->boutonConfirmer()->isEnabled());
        QVERIFY(feuille->boutonAnnuler()->isEnabled());
        QVERIFY(!issue->finie);
        QCOMPARE(actualise.count(), 0);
    }

    // --- retour en arrière ----------------------------------------------------

    void preselection_data()
    {
        QTest::addColumn<QList<EtapePrecedente>>("retours");
        QTest::addColumn<int>("choisie"); // -1 : aucune
        // Builds a step from its number. precedente marks the step just before the current one,
        // and a non-empty blocages makes the step impossible to choose.
        const auto etape = [](qint64 n, bool precedente, QStringList blocages = {}) {
            return EtapePrecedente{QStringLiteral("statut_%1").arg(n), QStringLiteral("Étape %1").arg(n), n, precedente,
                                   std::move(blocages)};
        };
        const QStringList bloque{QStringLiteral("Impression commencée.")};
        // The expected value is a position in the list, not a step number. In the list 2, 4, 5 the
        // step 4 is marked as the previous one, so the answer is 1, although step 2 is possible
        // and comes first.
        QTest::newRow("la précédente, même après une autre possible")
            << QList<EtapePrecedente>{etape(2, false), etape(4, true), etape(5, false)} << 1;
        QTest::newRow("la première possible") << QList<EtapePrecedente>{etape(2, false, bloque), etape(3, false)} << 1;
        QTest::newRow("la précédente bloquée ne compte pas")
            << QList<EtapePrecedente>{etape(3, true, bloque), etape(2, false)} << 1;
        QTest::newRow("toutes bloquées") << QList<EtapePrecedente>{etape(3, true, bloque), etape(2, false, bloque)} << -1;
        QTest::newRow("aucune") << QList<EtapePrecedente>{} << -1;
    }

    void preselection()
    {
        QFETCH(QList<EtapePrecedente>, retours);
        QFETCH(int, choisie);
        // -1 cannot be a position, so it stands for the empty optional in the data rows.
        QCOMPARE(FeuilleRetour::preselection(retours).value_or(-1), choisie);
    }

    void revenirEnArriere()
    {
        Environnement e;
        connecter(e, true);
        e.serveur.route("POST", cheminRevenir, travailMisAJour(QStringLiteral("bat_a_preparer")));
        Fenetre fenetre;
        QSignalSpy actualise(actualisation(), &Actualisation::declenche);
        Travail t = travail();
        // The steps are one possible, one possible and marked as previous, one blocked. The second
        // is therefore selected on opening, and clicking the others tests both an accepted and a
        // refused choice.
        t.retours = {
            {QStringLiteral("demande"), QStringLiteral("Demande"), 1, false, {}},
            {QStringLiteral("bat_a_preparer"), QStringLiteral("Préparation du BAT"), 5, true, {}},
            {QStringLiteral("bat_client"), QStringLiteral("BAT client"), 6, false, {QStringLiteral("Aucun BAT envoyé.")}},
        };
        const auto issue = lancer(::revenirEnArriere(fenetre.accueil, e.services(), t));
        QVERIFY(attendreQue([&] { return fenetre.feuille<FeuilleRetour>() != nullptr; }));
        FeuilleRetour *feuille = fenetre.feuille<FeuilleRetour>();
        QCOMPARE(feuille->legendeEtape()->text(), QStringLiteral("revenir à · étape actuelle : devis validé"));

        const QList<QWidget *> choix = feuille->choix();
        QCOMPARE(choix.size(), 3);
        // choix() gives plain widgets in the order of the steps. The cast is unchecked and relies
        // on each choice being a button.
        const auto bouton = [&](int i) { return static_cast<QAbstractButton *>(choix.at(i)); };
        QCOMPARE(feuille->choisie(), 1);
        QVERIFY(!bouton(0)->isChecked());
        QVERIFY(bouton(1)->isChecked());
        QVERIFY(!bouton(2)->isEnabled());
        // The reason is the last label in the blocked choice, so a label added after it would
        // break this check.
        QVERIFY(bouton(2)->findChildren<QLabel *>().last()->text() == QStringLiteral("▲ Aucun BAT envoyé."));
        QCOMPARE(feuille->boutonConfirmer()->text(), QStringLiteral("Revenir à « Préparation du BAT »"));
        // A step is already selected, but the reason is still empty. Both are needed to confirm.
        QVERIFY(!feuille->boutonConfirmer()->isEnabled());

        // Une étape bloquée ne se choisit pas ; une possible, si.
        QTest::mouseClick(bouton(2), Qt::LeftButton);
        QCOMPARE(feuille->choisie(), 1);
        QTest::mouseClick(bouton(0), Qt::LeftButton);
        QCOMPARE(feuille->choisie(), 0);
        QVERIFY(bouton(0)->isChecked());
        QVERIFY(!bouton(1)->isChecked());
        QCOMPARE(feuille->boutonConfirmer()->text(), QStringLiteral("Revenir à « Demande »"));

        QTest::keyClicks(feuille->motif(), QStringLiteral("   "));
        QVERIFY(!feuille->boutonConfirmer()->isEnabled());
        feuille->motif()->insertPlainText(QStringLiteral("le client change de matière "));
        QVERIFY(feuille->boutonConfirmer()->isEnabled());
        QTest::mouseClick(feuille->boutonConfirmer(), Qt::LeftButton);

        QVERIFY(attendreQue([&] { return issue->finie; }));
        QVERIFY(issue->travail);
        QCOMPARE(e.serveur.derniere().chemin, cheminRevenir);
        // The body names the step clicked, not the one proposed first, and the reason is sent
        // without the three spaces typed before it or the one left at its end.
        QCOMPARE(objetJson(e.serveur.derniere().corps),
                 (QJsonObject{{QStringLiteral("statut"), QStringLiteral("demande")},
                              {QStringLiteral("commentaire"), QStringLiteral("le client change de matière")}}));
        QCOMPARE(actualise.count(), 1);
        // The name comes from the step chosen in the sheet: the scripted answer has another label,
        // "Approbation du lancement".
        QCOMPARE(fenetre.message(), QStringLiteral("Travail ramené à « Demande » pour toute l’équipe"));
    }

    void toutesLesEtapesBloquees()
    {
        Environnement e;
        connecter(e, true);
        Travail t = travail();
        // The one step is marked as previous but blocked, so preselection finds nothing to choose.
        t.retours = {{QStringLiteral("demande"), QStringLiteral("Demande"), 1, true, {QStringLiteral("Devis envoyé.")}}};
        FeuilleRetour feuille(t, e.services());
        QVERIFY(!feuille.choisie());
        QVERIFY(!static_cast<QAbstractButton *>(feuille.choix().constFirst())->isChecked());
        QTest::keyClicks(feuille.motif(), QStringLiteral("erreur de saisie"));
        // With no step selected the button has a general text instead of a step's name, and a
        // filled-in reason is not enough to enable it.
        QCOMPARE(feuille.boutonConfirmer()->text(), QStringLiteral("Revenir en arrière"));
        QVERIFY(!feuille.boutonConfirmer()->isEnabled());
    }

    void echecDuRetour()
    {
        Environnement e;
        connecter(e, true);
        e.serveur.route("POST", cheminRevenir, ReponseScriptee::json(R"({"detail": "Retour impossible."})", 400));
        Fenetre fenetre;
        Travail t = travail();
        t.retours = {{QStringLiteral("demande"), QStringLiteral("Demande"), 1, true, {}}};
        const auto issue = lancer(::revenirEnArriere(fenetre.accueil, e.services(), t));
        QVERIFY(attendreQue([&] { return fenetre.feuille<FeuilleRetour>() != nullptr; }));
        FeuilleRetour *feuille = fenetre.feuille<FeuilleRetour>();
        // La feuille montre réellement son contenu : un panneau à sa hauteur naturelle.
        QVERIFY(attendreQue([&] {
            // The panel gets its height once the layout has run, so the test waits until it is at
            // least as tall as the button before clicking.
            const auto *modale = fenetre.navigateur->findChild<FeuilleModale *>();
            return modale && modale->panneau()->height() >= feuille->boutonConfirmer()->height();
        }));
        QVERIFY(feuille->boutonConfirmer()->isVisible());
        QTest::keyClicks(feuille->motif(), QStringLiteral("oubli"));
        QTest::mouseClick(feuille->boutonConfirmer(), Qt::LeftButton);
        QVERIFY(attendreQue([&] { return !feuille->erreur().isEmpty(); }));
        QCOMPARE(feuille->erreur(), QStringLiteral("Retour impossible."));
        QCOMPARE(feuille->boutonConfirmer()->text(), QStringLiteral("Revenir à « Demande »"));
        QVERIFY(feuille->boutonConfirmer()->isEnabled());
        // The server's refusal leaves the action waiting with its sheet open; it is the closing
        // below that ends it, with an empty result.
        QVERIFY(!issue->finie);

        // Échap ferme la feuille sans résultat.
        QTest::keyClick(fenetre.navigateur->findChild<FeuilleModale *>(), Qt::Key_Escape);
        QVERIFY(attendreQue([&] { return issue->finie; }));
        QVERIFY(!issue->travail);
    }
};

// Creates the application object and runs the slots. The .moc include after it is needed because a
// class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestActions)
#include "tst_actions.moc"
