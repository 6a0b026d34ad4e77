// L'écran de connexion, vrai widget hors écran, contre le serveur de test.

#include "ecrans/connexion.h"
#include "support/environnement.h"
#include "theme.h"
#include "widgets/chrome.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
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

// The tests that expect a login request script their reply on this path with POST. The empty-field
// test scripts nothing and checks that no request came in.
const QString connexionChemin = QStringLiteral("/api/v1/auth/connexion/");

// A successful login reply needs both keys: the token and the user. The row « réponse sans jeton »
// in erreurDeLEcran_data() shows that a 200 reply without « jeton » ends as an error on the
// screen.
ReponseScriptee reponseConnexion()
{
    return ReponseScriptee::json(texteJson(
        QJsonObject{{QStringLiteral("jeton"), QStringLiteral("t1")}, {QStringLiteral("utilisateur"), utilisateur(7)}}));
}

// setText() puts the text in place without sending any key and without moving the focus, so
// leading and trailing spaces reach the screen exactly as the test gave them.
void saisir(EcranConnexion &ecran, const QString &identifiant, const QString &motDePasse)
{
    // This replaces what the field held, so the helper does not depend on an empty field.
    ecran.identifiant()->setText(identifiant);
    ecran.motDePasse()->setText(motDePasse);
}

// Montrée en vraie fenêtre active, assez grande pour tout voir sans défiler.
void montrer(QWidget &vue)
{
    // A fixed size keeps the fields and the buttons within the window, where the simulated clicks
    // must land.
    vue.resize(600, 900);
    vue.show();
    // hasFocus() is true only in the active window, so the focus checks depend on this activation
    // and on the wait that follows it.
    vue.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&vue));
}

// L'alerte montrée, ou un texte vide.
QString alerte(const Alerte *vue)
{
    // A hidden alert gives an empty text even if it still holds an old message. Comparing the
    // result with a message therefore checks both that the alert shows and what it says.
    return vue->isVisible() ? vue->text() : QString();
}

} // namespace

// Drives the login screen by mouse and keyboard and checks what the user sees, what the server
// receives and what the session holds. Each test builds its own environment and its own screen, so
// no request or session passes from one to the next. The usual path is to set the session state,
// script the reply if one is needed, show the screen, act, then wait for the screen to stop being
// busy before reading the alerts. The layout tests instead measure the card and the line breaks of
// the session message.
class TestConnexion : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the tests, when the application object already exists, so the screens are
    // built with the theme in place.
    void initTestCase() { appliquerTheme(*qApp); }

    void textesDeLEcran();
    void oeilMontreEtMasque();
    void champsVides_data();
    void champsVides();
    void connexionOccupeePuisReussie();
    void validerLeChampMotDePasseConnecte();
    void erreurDeLEcran_data();
    void erreurDeLEcran();
    void messageDeLaSession();
    void saisieSansClic();
    void carteDeLargeurFixe_data();
    void carteDeLargeurFixe();
    void messageSansCoupureDansUnMot();
};

void TestConnexion::textesDeLEcran()
{
    Environnement e;
    e.deconnecte();
    EcranConnexion ecran(e.services());
    montrer(ecran);

    const QStringList vus = libellesDe(ecran);
    QVERIFY(vus.contains(QStringLiteral("gestion de production")));
    QVERIFY(vus.contains(QStringLiteral("Identifiant")));
    QVERIFY(vus.contains(QStringLiteral("Mot de passe")));
    QVERIFY(vus.contains(QStringLiteral("Identifiant ou mot de passe oublié : demandez à la direction.")));
    QCOMPARE(ecran.boutonConnexion()->text(), QStringLiteral("Se connecter"));
    // Neither alert may show before the user has done something: there is no message from the
    // session and no error yet.
    QVERIFY(!ecran.alerteSession()->isVisible());
    QVERIFY(!ecran.alerteErreur()->isVisible());

    // Valider l'identifiant passe au mot de passe.
    ecran.identifiant()->setFocus();
    // The key is sent straight to the identifier field, and the password field must then hold the
    // focus. saisieSansClic() relies on the same step to type both values in a row.
    QTest::keyClick(ecran.identifiant(), Qt::Key_Return);
    QVERIFY(ecran.motDePasse()->hasFocus());
}

void TestConnexion::oeilMontreEtMasque()
{
    Environnement e;
    e.deconnecte();
    EcranConnexion ecran(e.services());
    montrer(ecran);

    QCOMPARE(ecran.motDePasse()->echoMode(), QLineEdit::Password);
    // The tooltip names what the next click will do, not the current state: hidden text goes with
    // « Afficher », visible text with « Masquer ».
    QCOMPARE(ecran.oeil()->toolTip(), QStringLiteral("Afficher le mot de passe"));
    QTest::mouseClick(ecran.oeil(), Qt::LeftButton);
    QCOMPARE(ecran.motDePasse()->echoMode(), QLineEdit::Normal);
    QCOMPARE(ecran.oeil()->toolTip(), QStringLiteral("Masquer le mot de passe"));
    QTest::mouseClick(ecran.oeil(), Qt::LeftButton);
    QCOMPARE(ecran.motDePasse()->echoMode(), QLineEdit::Password);
}

void TestConnexion::champsVides_data()
{
    QTest::addColumn<QString>("identifiant");
    QTest::addColumn<QString>("motDePasse");

    QTest::newRow("rien") << QString() << QString();
    // Three spaces count as an empty identifier, even with a password filled in.
    QTest::newRow("identifiant blanc") << QStringLiteral("   ") << QStringLiteral("secret");
    QTest::newRow("sans mot de passe") << QStringLiteral("lea") << QString();
}

void TestConnexion::champsVides()
{
    QFETCH(QString, identifiant);
    QFETCH(QString, motDePasse);

    Environnement e;
    e.deconnecte();
    EcranConnexion ecran(e.services());
    montrer(ecran);
    saisir(ecran, identifiant, motDePasse);

    QTest::mouseClick(ecran.boutonConnexion(), Qt::LeftButton);

    QCOMPARE(alerte(ecran.alerteErreur()), QStringLiteral("Saisissez votre identifiant et votre mot de passe."));
    QVERIFY(!ecran.occupe());
    // The refusal is decided on the screen itself: the message is there right after the click, the
    // screen is not busy, and the server has received nothing.
    QVERIFY(e.serveur.requetes().isEmpty());
}

void TestConnexion::connexionOccupeePuisReussie()
{
    Environnement e;
    e.deconnecte();
    e.serveur.route("POST", connexionChemin, reponseConnexion());
    EcranConnexion ecran(e.services());
    montrer(ecran);
    // The spaces around both values are deliberate test data. The identifier must leave as « lea
    // », while the password must keep its spaces, since they can be part of it.
    saisir(ecran, QStringLiteral("  lea "), QStringLiteral(" mot de passe "));

    QTest::mouseClick(ecran.boutonConnexion(), Qt::LeftButton);

    // Occupé jusqu'à la réponse : bouton inactif, la roue à la place du libellé.
    QVERIFY(ecran.occupe());
    // Read right after the click, before the event loop has been run to wait for the reply.
    // Waiting first could let the reply end the busy state these checks are about.
    QVERIFY(!ecran.boutonConnexion()->isEnabled());
    QCOMPARE(ecran.boutonConnexion()->text(), QString());
    QVERIFY(ecran.boutonConnexion()->findChild<Anneau *>()->isVisible());
    // Valider encore le mot de passe pendant ce temps n'envoie rien de plus.
    QTest::keyClick(ecran.motDePasse(), Qt::Key_Return);

    // The session gets its user once the reply is handled. The end of the busy state is awaited
    // separately, so the test does not depend on which of the two comes first.
    QVERIFY(attendreQue([&] { return e.session.moi().has_value(); }));
    QVERIFY(attendreQue([&] { return !ecran.occupe(); }));
    // One request in total covers both the click and the Return key pressed while busy. A second
    // one would mean that validating again had sent the login twice.
    QCOMPARE(e.serveur.requetes().size(), 1);
    const QJsonObject corps = objetJson(e.serveur.derniere().corps);
    QCOMPARE(corps.value(QLatin1String("identifiant")).toString(), QStringLiteral("lea"));
    // The password is compared with its leading and trailing space, unlike the identifier just
    // above.
    QCOMPARE(corps.value(QLatin1String("mot_de_passe")).toString(), QStringLiteral(" mot de passe "));
    QVERIFY(ecran.boutonConnexion()->isEnabled());
    QVERIFY(!ecran.erreur());
}

void TestConnexion::validerLeChampMotDePasseConnecte()
{
    Environnement e;
    e.deconnecte();
    e.serveur.route("POST", connexionChemin, reponseConnexion());
    EcranConnexion ecran(e.services());
    montrer(ecran);
    saisir(ecran, QStringLiteral("lea"), QStringLiteral("secret"));

    // Return in the password field is the sole trigger here: the button is not clicked, so a
    // session with a user proves that the key alone submits the form.
    QTest::keyClick(ecran.motDePasse(), Qt::Key_Return);

    QVERIFY(attendreQue([&] { return e.session.moi().has_value(); }));
}

void TestConnexion::erreurDeLEcran_data()
{
    // Each row gives the reply body, its HTTP status and the message the screen must show.
    QTest::addColumn<QByteArray>("corps");
    QTest::addColumn<int>("statut");
    QTest::addColumn<QString>("attendu");

    // With a 400, the text of « detail » is shown as the server wrote it.
    QTest::newRow("refus du serveur") << QByteArray(R"({"detail":"Identifiant ou mot de passe incorrect."})") << 400
                                      << QStringLiteral("Identifiant ou mot de passe incorrect.");
    // A 429 with an empty object has no text to show, so the message comes from the application.
    QTest::newRow("trop de tentatives") << QByteArray("{}") << 429
                                        << QStringLiteral("Trop de tentatives : patientez une minute.");
    // The status says success but the token is absent: the screen must treat it as a failure and
    // leave the session without a user.
    QTest::newRow("réponse sans jeton") << QByteArray(R"({"utilisateur":{}})") << 200
                                        << QStringLiteral("Une erreur est survenue.");
}

void TestConnexion::erreurDeLEcran()
{
    QFETCH(QByteArray, corps);
    QFETCH(int, statut);
    QFETCH(QString, attendu);

    Environnement e;
    e.deconnecte();
    e.serveur.route("POST", connexionChemin, ReponseScriptee::json(corps, statut));
    EcranConnexion ecran(e.services());
    montrer(ecran);
    saisir(ecran, QStringLiteral("lea"), QStringLiteral("secret"));

    QTest::mouseClick(ecran.boutonConnexion(), Qt::LeftButton);
    // The reply comes through the event loop, so the alert is read only once the screen is no
    // longer busy.
    QVERIFY(attendreQue([&] { return !ecran.occupe(); }));

    QCOMPARE(alerte(ecran.alerteErreur()), attendu);
    QVERIFY(ecran.boutonConnexion()->isEnabled());
    // The label was emptied while busy. It must come back after a failure too, so that the user
    // can try again.
    QCOMPARE(ecran.boutonConnexion()->text(), QStringLiteral("Se connecter"));
    QVERIFY(!e.session.moi());
}

void TestConnexion::messageDeLaSession()
{
    Environnement e;
    // The test starts signed in, because it is the expiry of an existing session that produces the
    // message.
    e.connecte(utilisateur(7));
    EcranConnexion ecran(e.services());
    montrer(ecran);
    QVERIFY(!ecran.alerteSession()->isVisible());

    // L'expiration laisse son message, que l'écran montre dès qu'il arrive.
    e.client.rappelExpiration();
    // No wait stands between the callback and this check: the alert must follow the session
    // message at once.
    QCOMPARE(alerte(ecran.alerteSession()), QStringLiteral("Cet appareil a été déconnecté. Reconnectez-vous."));

    // Une erreur de l'écran prend sa place.
    QTest::mouseClick(ecran.boutonConnexion(), Qt::LeftButton);
    // The fields are still empty, so the click raises the missing-input error. The two alerts must
    // not show together: the session one goes away.
    QVERIFY(!ecran.alerteSession()->isVisible());
    QCOMPARE(alerte(ecran.alerteErreur()), QStringLiteral("Saisissez votre identifiant et votre mot de passe."));
}

// L'écran montré, on tape aussitôt : l'identifiant a le focus, sans aucun clic.
void TestConnexion::saisieSansClic()
{
    Environnement e;
    e.deconnecte();
    EcranConnexion ecran(e.services());
    montrer(ecran);

    // The focus may settle a little after the window becomes active, so the comparison is retried
    // instead of made once.
    QTRY_COMPARE(QApplication::focusWidget(), ecran.identifiant());
    // The keys go to whichever widget has the focus, not to a named field. If the starting focus
    // or the move on Return were wrong, « lea » or « secret » would land elsewhere and the last
    // two comparisons would fail.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("lea"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("secret"));
    QCOMPARE(ecran.identifiant()->text(), QStringLiteral("lea"));
    QCOMPARE(ecran.motDePasse()->text(), QStringLiteral("secret"));
}

// La carte fait 400 de large dès que la fenêtre le permet (24 de marge de chaque côté,
// centrée), et ne change pas de largeur quand un message paraît.
void TestConnexion::carteDeLargeurFixe_data()
{
    QTest::addColumn<int>("largeurFenetre");
    QTest::addColumn<int>("attendue");
    QTest::newRow("bureau") << 1280 << 400;
    // The narrowest window that still gives the full card: 400 + 2 × 24 = 448.
    QTest::newRow("juste assez") << 448 << 400;
    // Below that the card shrinks and the margins stay: 360 − 2 × 24 = 312.
    QTest::newRow("étroite") << 360 << 312;
}

void TestConnexion::carteDeLargeurFixe()
{
    QFETCH(int, largeurFenetre);
    QFETCH(int, attendue);
    Environnement e;
    e.deconnecte();
    EcranConnexion ecran(e.services());
    // The window takes the width of the row, so montrer() and its fixed 600 are not used. Nothing
    // here depends on the focus, so waiting for exposure is enough.
    ecran.resize(largeurFenetre, 900);
    ecran.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ecran));
    auto *colonne = ecran.findChild<QWidget *>(QStringLiteral("colonneConnexion"));
    QVERIFY(colonne);
    QTRY_COMPARE(colonne->width(), attendue);
    const int gauche = colonne->mapTo(&ecran, QPoint(0, 0)).x();
    // Centred means equal space on both sides: (1280 − 400) / 2 = 440, or (360 − 312) / 2 = 24.
    // One pixel of difference is accepted for rounding.
    QVERIFY(std::abs(gauche - (largeurFenetre - attendue) / 2) <= 1);

    // Clicking with empty fields is the shortest way to make a message appear without a server
    // reply.
    QTest::mouseClick(ecran.boutonConnexion(), Qt::LeftButton);
    QVERIFY(ecran.alerteErreur()->isVisible());
    // Lets the pending layout work run. Measured too early, the card would still have its old
    // geometry and the check would prove nothing.
    QTest::qWait(20);
    QCOMPARE(colonne->width(), attendue);
    QCOMPARE(colonne->mapTo(&ecran, QPoint(0, 0)).x(), gauche);
}

// Le message de la session revient à la ligne entre les mots : « Reconnectez-vous. » reste
// entier sur sa ligne, à la largeur de la carte comme plus étroit.
void TestConnexion::messageSansCoupureDansUnMot()
{
    Environnement e;
    e.connecte(utilisateur(7));
    EcranConnexion ecran(e.services());
    ecran.resize(1280, 900);
    ecran.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ecran));
    e.client.rappelExpiration();
    QVERIFY(ecran.alerteSession()->isVisible());

    // Toutes les largeurs où le mot tient sur une ligne, celle de la carte comprise.
    QList<int> largeurs{ecran.alerteSession()->width()};
    // From 170 to 420 in steps of 2, that is 126 widths, added to the real width of the alert.
    for (int largeur = 170; largeur <= 420; largeur += 2)
        largeurs.append(largeur);
    for (int largeur : std::as_const(largeurs)) {
        const QStringList lignes = ecran.alerteSession()->lignes(largeur);
        // Up to 300 the sentence must take at least two lines, so that the checks below are made
        // on text that has really been wrapped.
        if (largeur <= 300)
            QVERIFY2(lignes.size() >= 2, qPrintable(lignes.join(u'|')));
        QVERIFY2(lignes.constLast().endsWith(QStringLiteral("Reconnectez-vous.")), qPrintable(lignes.join(u'|')));
        for (const QString &ligne : lignes)
            QVERIFY2(!ligne.endsWith(u'-'), qPrintable(lignes.join(u'|')));
        // Joining the lines with a space must give back the exact sentence, which is true only if
        // each break replaced a space. A break after the hyphen would give « Reconnectez- vous. ».
        QCOMPARE(lignes.join(u' '), QStringLiteral("Cet appareil a été déconnecté. Reconnectez-vous."));
    }
    // La hauteur donnée à la disposition suit ces lignes.
    QVERIFY(ecran.alerteSession()->heightForWidth(200) > ecran.alerteSession()->heightForWidth(400));
}

// Creates the QApplication and runs the private slots of the class. The .moc include that follows
// is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestConnexion)
#include "tst_connexion.moc"
