// Le changement du mot de passe, à la première connexion et depuis le compte.

#include "ecrans/mot_de_passe.h"
#include "support/environnement.h"
#include "theme.h"
#include "widgets/champs.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"
#include "widgets/navigateur.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

#include <cmath>

using test::attendreQue;
using test::libellesDe;
using test::Environnement;
using test::objetJson;
using test::ReponseScriptee;
using test::texteJson;
using test::utilisateur;

namespace {

// Exercises the password screen in its two modes, chosen by a constructor flag: the compulsory
// change at first connection and the ordinary one reached from the account. A test builds its own
// Environnement with a scripted server, connects a user, shows the screen, fills in the fields and
// submits. The input rules are also checked without a screen through the static verifier. Since
// replies arrive through the event loop, tests that submit accepted input first wait for occupe to
// fall or for the page to close, and then read the alert, the session or the recorded requests.
const QString changementChemin = QStringLiteral("/api/v1/moi/mot-de-passe/");

// Waits for the window to be active and not merely visible, because keyboard focus goes to the
// active window. A QVERIFY that fails here marks the test as failed but returns from this helper
// alone.
void montrer(QWidget &vue)
{
    vue.resize(600, 900);
    vue.show();
    vue.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&vue));
}

// Sets the texts directly, without key events or focus changes, and leaves blanks as given.
// Keyboard behaviour is tested separately in saisieSansClic.
void saisir(EcranMotDePasse &ecran, const QString &actuel, const QString &nouveau, const QString &confirmation)
{
    ecran.actuel()->setText(actuel);
    ecran.nouveau()->setText(nouveau);
    ecran.confirmation()->setText(confirmation);
}

// A hidden alert reads as empty even if it still holds a text. Visibility also depends on the
// parents, so the screen must have been shown beforehand.
QString alerte(const Alerte *vue)
{
    return vue->isVisible() ? vue->text() : QString();
}

// Un utilisateur qui doit encore changer son mot de passe provisoire.
QJsonObject provisoire()
{
    return utilisateur(7, {{QStringLiteral("doit_changer_mot_de_passe"), true}});
}

} // namespace

// Server, session and vault belong to the Environnement local to each test, so no state passes
// from one to the next apart from the application theme.
class TestMotDePasse : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { appliquerTheme(*qApp); }

    void textesPremiereConnexion();
    void textesOrdinaires();
    void regles_data();
    void regles();
    void reglesAppliqueesALEcran();
    void occupePuisPageFermeeAvecMessage();
    void premiereConnexionSansMessage();
    void echecGardeLEcran();
    void pasMonCompteDeconnecte();
    void saisieSansClic_data();
    void saisieSansClic();
    void premiereConnexionEnColonne();
};

// At first connection the screen has no title bar, greets the user and offers a way out by
// disconnecting; the first field asks for the provisional password.
void TestMotDePasse::textesPremiereConnexion()
{
    Environnement e;
    e.connecte(utilisateur(7, {{QStringLiteral("doit_changer_mot_de_passe"), true},
                               {QStringLiteral("first_name"), QStringLiteral("Émna")}}));
    EcranMotDePasse ecran(e.services(), true);
    montrer(ecran);

    QVERIFY(!ecran.barre());
    // The first name is put in lower case along with the greeting, accented letters included:
    // "Émna" gives "émna".
    QCOMPARE(ecran.bienvenue()->text(), QStringLiteral("bienvenue émna"));
    const QStringList vus = libellesDe(ecran);
    QVERIFY(vus.contains(QStringLiteral("Mot de passe provisoire")));
    QVERIFY(vus.contains(QStringLiteral("Nouveau mot de passe")));
    QVERIFY(vus.contains(QStringLiteral("8 caractères au moins, pas uniquement des chiffres")));
    QVERIFY(vus.contains(QStringLiteral("Nouveau mot de passe, encore une fois")));
    // This sentence is looked for inside the labels, whereas the field labels above must match in
    // full.
    QVERIFY(std::any_of(vus.cbegin(), vus.cend(), [](const QString &texte) {
        return texte.contains(QStringLiteral(
            "Choisissez votre mot de passe personnel. Le mot de passe provisoire ne servira plus."));
    }));
    QCOMPARE(ecran.boutonEnregistrer()->text(), QStringLiteral("Enregistrer le mot de passe"));
    QCOMPARE(ecran.boutonDeconnexion()->text(), QStringLiteral("Ce n’est pas mon compte : se déconnecter"));
    for (QLineEdit *champ : {ecran.actuel(), ecran.nouveau(), ecran.confirmation()})
        QCOMPARE(champ->echoMode(), QLineEdit::Password);
}

// The reverse of the first connection: there is a bar, while the greeting and the disconnect
// button are not created, so their accessors return null.
void TestMotDePasse::textesOrdinaires()
{
    Environnement e;
    e.connecte(utilisateur(7));
    EcranMotDePasse ecran(e.services(), false);
    montrer(ecran);

    QVERIFY(ecran.barre());
    QCOMPARE(ecran.barre()->titre()->text(), QStringLiteral("mot de passe"));
    QVERIFY(!ecran.bienvenue());
    QVERIFY(!ecran.boutonDeconnexion());
    QVERIFY(libellesDe(ecran).contains(QStringLiteral("Mot de passe actuel")));
}

void TestMotDePasse::regles_data()
{
    QTest::addColumn<bool>("premiereConnexion");
    QTest::addColumn<QString>("actuel");
    QTest::addColumn<QString>("nouveau");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("erreur"); // vide : accepté

    const QString court = QStringLiteral("Le nouveau mot de passe doit contenir au moins 8 caractères.");
    const QString differents = QStringLiteral("Les deux saisies du nouveau mot de passe sont différentes.");
    // The same empty field gives a different message depending on the mode, as the next row shows.
    QTest::newRow("provisoire vide") << true << QString() << "abcdefgh" << "abcdefgh"
                                     << "Saisissez le mot de passe provisoire reçu de la direction.";
    QTest::newRow("actuel vide") << false << QString() << "abcdefgh" << "abcdefgh"
                                 << "Saisissez votre mot de passe actuel.";
    // Three faults at once: no current password, a new one of 5 characters and a different
    // confirmation. One message is returned, for the first rule in the order current password,
    // length, confirmation.
    QTest::newRow("la première règle l'emporte") << false << QString() << "court" << "autre"
                                                 << "Saisissez votre mot de passe actuel.";
    QTest::newRow("7 caractères") << false << "ancien" << "abcdefg" << "abcdefg" << court;
    // The emoji takes two UTF-16 units, so QString::size would give 8 for this text. It is refused
    // because length is counted in characters: 6 letters and 1 emoji make 7.
    QTest::newRow("7 caractères dont un hors du plan de base")
        << false << "ancien" << QStringLiteral("abcdef😀") << QStringLiteral("abcdef😀") << court;
    // Eight digits are accepted: verifier looks at the length and not at the kind of characters.
    QTest::newRow("8 chiffres") << false << "ancien" << "12345678" << "12345678" << QString();
    // Nothing is trimmed. One blank is enough for the current password not to be empty, and eight
    // blanks reach the minimum length.
    QTest::newRow("blancs gardés") << false << " " << "        " << "        " << QString();
    // The two entries are compared exactly, so 8 characters against the same 8 plus a blank count
    // as different.
    QTest::newRow("confirmation avec un blanc de plus") << false << "ancien" << "abcdefgh" << "abcdefgh "
                                                        << differents;
    QTest::newRow("confirmation différente") << true << "provisoire" << "abcdefgh" << "abcdefgi" << differents;
}

void TestMotDePasse::regles()
{
    QFETCH(bool, premiereConnexion);
    QFETCH(QString, actuel);
    QFETCH(QString, nouveau);
    QFETCH(QString, confirmation);
    QFETCH(QString, erreur);

    // An accepted entry returns nullopt, turned here into the empty string that the rows use for
    // "no error".
    QCOMPARE(EcranMotDePasse::verifier(premiereConnexion, actuel, nouveau, confirmation).value_or(QString()), erreur);
}

void TestMotDePasse::reglesAppliqueesALEcran()
{
    Environnement e;
    e.connecte(utilisateur(7));
    // Clears the requests recorded so far, so that the empty list checked at the end speaks for
    // the screen alone.
    e.serveur.oublier();
    EcranMotDePasse ecran(e.services(), false);
    montrer(ecran);
    saisir(ecran, QStringLiteral("ancien"), QStringLiteral("abcdefg"), QStringLiteral("abcdefg"));

    // Valider le dernier champ enregistre, comme le bouton.
    QTest::keyClick(ecran.confirmation(), Qt::Key_Return);

    // Read at once, without waiting: the rules are applied during the key press, before anything
    // is sent.
    QCOMPARE(alerte(ecran.alerteErreur()), QStringLiteral("Le nouveau mot de passe doit contenir au moins 8 caractères."));
    QVERIFY(!ecran.occupe());
    // A refused entry leaves the screen free and sends no request to the server.
    QVERIFY(e.serveur.requetes().isEmpty());
}

void TestMotDePasse::occupePuisPageFermeeAvecMessage()
{
    Environnement e;
    e.connecte(utilisateur(7));
    e.serveur.route("POST", changementChemin, ReponseScriptee::vide());
    // Done after connecting, so that the first recorded request is the password change itself.
    e.serveur.oublier();

    QWidget fenetre;
    auto *disposition = new QVBoxLayout(&fenetre);
    auto *navigateur = new Navigateur;
    disposition->addWidget(navigateur);
    // The navigator needs a page underneath to return to. The root is not counted in pages(),
    // which is why that list can be empty once the screen closes.
    navigateur->definirRacine(new QWidget);
    montrer(fenetre);
    // The returned task ends when the pushed page closes, which lets the test wait for the closing
    // itself instead of for a delay.
    auto page = navigateur->pousser(
        PageOrvane{[&](QWidget *parent) { return new EcranMotDePasse(e.services(), false, parent); }});
    auto *ecran = qobject_cast<EcranMotDePasse *>(navigateur->pageCourante());
    QVERIFY(ecran);
    // The leading blank in the current password is deliberate: the request body checked below must
    // still contain it.
    saisir(*ecran, QStringLiteral(" ancien"), QStringLiteral("12345678"), QStringLiteral("12345678"));

    QTest::mouseClick(ecran->boutonEnregistrer(), Qt::LeftButton);
    // Checked right after the click, before the event loop can deliver the reply. In this interval
    // the disabled button prevents a second submission.
    QVERIFY(ecran->occupe());
    QVERIFY(!ecran->boutonEnregistrer()->isEnabled());
    QCOMPARE(ecran->boutonEnregistrer()->text(), QStringLiteral("Enregistrement…"));

    // The page closes by itself after success. From here on the checks go through the navigator,
    // the window and the server, since the screen may no longer exist.
    test::attendre(std::move(page));
    QVERIFY(navigateur->pages().isEmpty());
    // The message is looked up on the window, not on the screen, so it outlives the page that
    // caused it.
    QVERIFY(BarreMessage::de(&fenetre));
    QCOMPARE(BarreMessage::de(&fenetre)->texte(), QStringLiteral("Mot de passe changé. Vos autres appareils sont déconnectés."));
    // The body holds the current and the new password; the confirmation is compared locally and is
    // not sent.
    QCOMPARE(objetJson(e.serveur.requetes().first().corps),
             (QJsonObject{{QStringLiteral("actuel"), QStringLiteral(" ancien")},
                          {QStringLiteral("nouveau"), QStringLiteral("12345678")}}));
    // The last request reads the user again, after the password change, so the session reflects
    // the new state.
    QCOMPARE(e.serveur.derniere().chemin, QStringLiteral("/api/v1/moi/"));
}

void TestMotDePasse::premiereConnexionSansMessage()
{
    Environnement e;
    e.connecte(provisoire());
    e.serveur.route("POST", changementChemin, ReponseScriptee::vide());
    // The user read back no longer carries the flag set by provisoire(). This reply is what makes
    // the session check below turn false.
    e.serveur.route("GET", QStringLiteral("/api/v1/moi/"), ReponseScriptee::json(texteJson(utilisateur(7))));
    EcranMotDePasse ecran(e.services(), true);
    montrer(ecran);
    saisir(ecran, QStringLiteral("provisoire"), QStringLiteral("abcdefgh"), QStringLiteral("abcdefgh"));

    QTest::mouseClick(ecran.boutonEnregistrer(), Qt::LeftButton);
    // Disconnecting is blocked while the change is under way and possible again once it has ended.
    QVERIFY(!ecran.boutonDeconnexion()->isEnabled());
    QVERIFY(attendreQue([&] { return !ecran.occupe(); }));

    // Le nouvel utilisateur n'a plus à changer : la racine fera le reste.
    QVERIFY(!e.session.moi()->doit_changer_mot_de_passe);
    // Unlike the ordinary mode, success shows no message here and no error either; the changed
    // user is the sole signal.
    QVERIFY(!BarreMessage::de(&ecran));
    QVERIFY(!ecran.erreur());
    QVERIFY(ecran.boutonDeconnexion()->isEnabled());
}

void TestMotDePasse::echecGardeLEcran()
{
    Environnement e;
    e.connecte(utilisateur(7));
    // The server refuses with a 400 status, and the text of its "detail" field is what the alert
    // must show unchanged.
    e.serveur.route("POST", changementChemin,
                    ReponseScriptee::json(R"({"detail":"Le mot de passe actuel est incorrect."})", 400));
    EcranMotDePasse ecran(e.services(), false);
    montrer(ecran);
    saisir(ecran, QStringLiteral("faux"), QStringLiteral("abcdefgh"), QStringLiteral("abcdefgh"));

    QTest::mouseClick(ecran.boutonEnregistrer(), Qt::LeftButton);
    QVERIFY(attendreQue([&] { return !ecran.occupe(); }));

    QCOMPARE(alerte(ecran.alerteErreur()), QStringLiteral("Le mot de passe actuel est incorrect."));
    // The busy wording and the disabled state are both undone after a failure, so the user can
    // submit again.
    QCOMPARE(ecran.boutonEnregistrer()->text(), QStringLiteral("Enregistrer le mot de passe"));
    QVERIFY(ecran.boutonEnregistrer()->isEnabled());
    // Les saisies restent pour un nouvel essai.
    QCOMPARE(ecran.nouveau()->text(), QStringLiteral("abcdefgh"));
}

void TestMotDePasse::pasMonCompteDeconnecte()
{
    Environnement e;
    e.connecte(provisoire());
    e.serveur.route("POST", QStringLiteral("/api/v1/auth/deconnexion/"), ReponseScriptee::vide());
    EcranMotDePasse ecran(e.services(), true);
    montrer(ecran);

    QTest::mouseClick(ecran.boutonDeconnexion(), Qt::LeftButton);

    // Disconnection is complete when the session has no user left; the wait is needed because the
    // request is asynchronous.
    QVERIFY(attendreQue([&] { return !e.session.moi(); }));
    // The stored values must go as well as the user in memory, or the next start could find the
    // old session.
    QVERIFY(e.coffre.valeurs.isEmpty());
}

// L'écran montré, on tape aussitôt le mot de passe actuel, puis les deux nouveaux.
void TestMotDePasse::saisieSansClic_data()
{
    QTest::addColumn<bool>("premiereConnexion");
    QTest::newRow("première connexion") << true;
    QTest::newRow("ordinaire") << false;
}

void TestMotDePasse::saisieSansClic()
{
    QFETCH(bool, premiereConnexion);
    Environnement e;
    // The same provisional user serves both rows, so the difference between them comes from the
    // constructor flag alone.
    e.connecte(provisoire());
    EcranMotDePasse ecran(e.services(), premiereConnexion);
    montrer(ecran);

    // Focus arrives after the window is activated, so the comparison is retried until the first
    // field has it.
    QTRY_COMPARE(QApplication::focusWidget(), ecran.actuel());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("provisoire"));
    // Return in the first field moves to the next one instead of submitting. The keys go to
    // whichever widget has focus, so the following text lands in the second field only if that
    // move took place.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("nouveau-1"));
    QCOMPARE(ecran.actuel()->text(), QStringLiteral("provisoire"));
    QCOMPARE(ecran.nouveau()->text(), QStringLiteral("nouveau-1"));
}

// Sur une fenêtre large, les champs de la première connexion restent dans une colonne
// centrée de la largeur des formulaires, au lieu de courir d'un bord à l'autre.
void TestMotDePasse::premiereConnexionEnColonne()
{
    Environnement e;
    e.connecte(provisoire());
    EcranMotDePasse ecran(e.services(), true);
    ecran.resize(1200, 800);
    ecran.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ecran));

    // The resize may take effect late, so the width is awaited before the column is measured
    // against it.
    QTRY_COMPARE(ecran.actuel()->window()->width(), 1200);
    QWidget *champ = ecran.actuel()->parentWidget();
    // Climbs from the inner line edit to the decorated field around it, whose width is the one the
    // layout sets. The loop ends with null if there is no such parent.
    while (champ && !qobject_cast<ChampDecore *>(champ))
        champ = champ->parentWidget();
    QVERIFY(champ);
    // The 40 stands for a margin of 20 on each side, taken off the maximum width of a form.
    QTRY_COMPARE(champ->width(), largeurMaxFormulaire - 40);
    const int centre = champ->mapTo(&ecran, champ->rect().center()).x();
    // The middle of a 1200 wide window is 600; a gap of 2 pixels is allowed for rounding in the
    // layout.
    QVERIFY(std::abs(centre - 600) <= 2);
    QCOMPARE(ecran.boutonEnregistrer()->width(), largeurMaxFormulaire - 40);

    // Étroite, la colonne prend toute la largeur, à 20 des bords.
    ecran.resize(420, 800);
    // Below the maximum width the field follows the window: 420 less two margins of 20 gives 380.
    QTRY_COMPARE(champ->width(), 420 - 40);
}

// Supplies main with a QApplication, needed for windows and focus; the moc output is included
// below because the test class lives in this source file.
QTEST_MAIN(TestMotDePasse)
#include "tst_mot_de_passe.moc"
