// Aucun secret ne sort du processus par mégarde : ni le jeton ni les mots de passe
// n'apparaissent dans le journal (toutes catégories ouvertes), dans un fichier écrit
// ou dans un texte montré, au fil d'une connexion, d'un changement de mot de passe
// et d'une expiration de session.

#include "ecrans/administration.h"
#include "ecrans/connexion.h"
#include "ecrans/mot_de_passe.h"
#include "support/environnement.h"
#include "support/fenetre_essai.h"
#include "theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QStandardPaths>
#include <QtTest>

using test::attendre;
using test::attendreQue;
using test::Environnement;
using test::ReponseScriptee;
using test::texteJson;
using test::utilisateur;

namespace {

// Plays through a login, a password change, a session expiry and an account creation, then
// searches for the secrets used in all that could have leaked them. A message handler collects the
// log in journal(), while textesMontres() and fichiersEcrits() gather what widgets show and what
// was written to disk; sansSecret() searches each of these. The tests first check that the secrets
// really travelled or were shown, because a search after nothing happened would prove nothing.
const QString motDePasse = QStringLiteral("Mdp-tres-secret-4821");
const QString nouveauMotDePasse = QStringLiteral("Nouveau-secret-9317");
const QString jeton = QStringLiteral("jeton-confidentiel-5a7f2c");
const QString motDePasseProvisoire = QStringLiteral("prov-7k2m9q4w");

// A static local gives the message handler, a plain function without state, a place to write. It
// is never emptied, so the second test's search also covers the lines of the first.
QStringList &journal()
{
    static QStringList lignes;
    return lignes;
}

void capturer(QtMsgType, const QMessageLogContext &contexte, const QString &message)
{
    // The category is kept in front of the message, so it is searched too; it can be null, hence
    // the empty string. The message is stored and not passed on to another handler.
    journal().append(QString::fromUtf8(contexte.category ? contexte.category : "") + QLatin1Char(' ') + message);
}

// Les textes que l'interface montre : libellés, boutons, champs qui ne masquent pas leur saisie.
QStringList textesMontres()
{
    QStringList textes;
    // allWidgets() also returns hidden widgets and those without a parent, so a secret left in a
    // label that isn't on screen counts as shown.
    for (QWidget *vue : QApplication::allWidgets()) {
        if (auto *libelle = qobject_cast<QLabel *>(vue))
            textes << libelle->text();
        else if (auto *bouton = qobject_cast<QAbstractButton *>(vue))
            textes << bouton->text();
        else if (auto *champ = qobject_cast<QLineEdit *>(vue); champ && champ->echoMode() == QLineEdit::Normal)
            textes << champ->text();
        // Read for all widgets, including masked fields, whose content is skipped above.
        textes << vue->toolTip() << vue->windowTitle();
    }
    return textes;
}

// Le contenu des fichiers écrits depuis `depuis` dans les dossiers que l'application utilise.
QStringList fichiersEcrits(const QStringList &dossiers, const QDateTime &depuis)
{
    QStringList contenus;
    for (const QString &dossier : dossiers) {
        // writableLocation() returns an empty string when it can't determine a folder.
        if (dossier.isEmpty())
            continue;
        QDirIterator it(dossier, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            // Keeps files changed since the start of the test and no larger than 4 MiB, 4,194,304
            // bytes, since each is read whole into memory.
            if (info.lastModified() < depuis || info.size() > 4 * 1024 * 1024)
                continue;
            // The path is placed before the content, so a secret used in a file name is found as
            // well.
            QFile fichier(info.filePath());
            if (fichier.open(QIODevice::ReadOnly))
                contenus << info.filePath() + QLatin1Char('\n') + QString::fromUtf8(fichier.readAll());
        }
    }
    return contenus;
}

void sansSecret(const QStringList &textes, const char *ou)
{
    // A failing QVERIFY2 returns from this helper, not from the test that called it. The test is
    // marked as failed, yet the searches that follow still run.
    for (const QString &texte : textes) {
        for (const QString &secret : {motDePasse, nouveauMotDePasse, jeton, motDePasseProvisoire})
            QVERIFY2(!texte.contains(secret), qPrintable(QStringLiteral("%1 contient un secret : %2")
                                                             .arg(QLatin1String(ou), texte.left(300))));
    }
}

} // namespace

class TestSecrets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Opens the debug level of every category, including those normally silent, so that the
        // search covers all that could be logged.
        QLoggingCategory::setFilterRules(QStringLiteral("*=true"));
        qInstallMessageHandler(capturer);
        appliquerTheme(*qApp);
    }

    // Passing nullptr puts Qt's default handler back.
    void cleanupTestCase() { qInstallMessageHandler(nullptr); }

    void aucunSecretNeSort();
    void motDePasseProvisoireMontreUneFois();
};

void TestSecrets::aucunSecretNeSort()
{
    // Two seconds of margin, as file times can be coarser than the clock: a test begun at 10:00:05
    // accepts files dated from 10:00:03.
    const QDateTime debut = QDateTime::currentDateTime().addSecs(-2);
    Environnement e;
    // Starts without a session, so that the token arrives through the login screen and the reply
    // below.
    e.deconnecte();
    e.serveur.route("POST", QStringLiteral("/api/v1/auth/connexion/"),
                    ReponseScriptee::json(texteJson(QJsonObject{{QStringLiteral("jeton"), jeton},
                                                                {QStringLiteral("utilisateur"), utilisateur(7)}})));
    e.serveur.route("POST", QStringLiteral("/api/v1/moi/mot-de-passe/"),
                    ReponseScriptee::json(R"({"detail":"Mot de passe modifié."})"));
    e.serveur.route("GET", QStringLiteral("/api/v1/moi/"), ReponseScriptee::json(texteJson(utilisateur(7))));
    // This 401 is what later plays the expired session.
    e.serveur.route("GET", QStringLiteral("/api/v1/travaux/"),
                    ReponseScriptee::json(R"({"detail":"Jeton inconnu."})", 401));

    // Connexion par l'écran.
    EcranConnexion connexion(e.services());
    connexion.resize(600, 900);
    connexion.show();
    QVERIFY(QTest::qWaitForWindowExposed(&connexion));
    connexion.identifiant()->setText(QStringLiteral("lea"));
    connexion.motDePasse()->setText(motDePasse);
    QTest::mouseClick(connexion.boutonConnexion(), Qt::LeftButton);
    QVERIFY(attendreQue([&] { return e.session.moi().has_value(); }));
    // The client now holds the token from the reply, so the requests that follow can carry it.
    QCOMPARE(e.client.jeton, std::optional<QString>(jeton));

    // Changement du mot de passe par l'écran.
    EcranMotDePasse changement(e.services(), false);
    changement.resize(600, 900);
    changement.show();
    QVERIFY(QTest::qWaitForWindowExposed(&changement));
    changement.actuel()->setText(motDePasse);
    changement.nouveau()->setText(nouveauMotDePasse);
    changement.confirmation()->setText(nouveauMotDePasse);
    QTest::mouseClick(changement.boutonEnregistrer(), Qt::LeftButton);
    QVERIFY(attendreQue([&] { return !changement.occupe(); }));
    // A screen that never sent anything wouldn't be busy either, so the request itself is looked
    // for among those received.
    const auto requetes = e.serveur.requetes();
    QVERIFY(std::any_of(requetes.begin(), requetes.end(), [](const test::RequeteRecue &r) {
        return r.chemin.endsWith(QLatin1String("mot-de-passe/"));
    }));

    // Une expiration : le serveur refuse le jeton, la session l'oublie et le dit.
    try {
        // The 401 must surface as an ErreurApi. The session forgets its user separately, which is
        // why the test then waits for moi() to become empty.
        attendre(e.client.get(QStringLiteral("travaux/")));
        QFAIL("le 401 devait échouer");
    } catch (const ErreurApi &) {
    }
    QVERIFY(attendreQue([&] { return !e.session.moi().has_value(); }));

    // Les secrets sont bien passés par le réseau, sans quoi ce test ne prouverait rien.
    bool jetonEnvoye = false;
    // One request with exactly this header is enough; the login itself leaves before the token
    // exists.
    for (const auto &requete : e.serveur.requetes())
        jetonEnvoye = jetonEnvoye || requete.entete("authorization") == "Bearer " + jeton.toUtf8();
    QVERIFY(jetonEnvoye);
    QVERIFY(!journal().isEmpty());

    // The two screens are still alive here, so their fields and labels are part of the interface
    // search.
    sansSecret(journal(), "le journal");
    sansSecret(textesMontres(), "l'interface");
    // The current folder is included to catch files written with a relative path.
    sansSecret(fichiersEcrits({e.lanceur.telechargements(), e.lanceur.documents(), e.lanceur.temporaire(),
                               QStandardPaths::writableLocation(QStandardPaths::AppDataLocation),
                               QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation),
                               QStandardPaths::writableLocation(QStandardPaths::CacheLocation),
                               QDir::currentPath()},
                              debut),
               "un fichier écrit");
}

void TestSecrets::motDePasseProvisoireMontreUneFois()
{
    const QDateTime debut = QDateTime::currentDateTime().addSecs(-2);
    // The log already holds the first test's lines, so the check at the end compares sizes instead
    // of asking whether it is empty.
    const qsizetype lignesAvant = journal().size();
    test::Banc e;
    e.connecte(utilisateur(1, {{QStringLiteral("est_direction"), true}}));
    const QJsonObject compte{{QStringLiteral("id"), 9},         {QStringLiteral("username"), QStringLiteral("sami")},
                             {QStringLiteral("first_name"), QStringLiteral("Sami")}, {QStringLiteral("nom"), QStringLiteral("Sami")},
                             {QStringLiteral("role"), 2},       {QStringLiteral("is_active"), true}};
    // The provisional password is added to the copy returned by the creation request alone; the
    // account list is served empty.
    QJsonObject cree = compte;
    cree.insert(QStringLiteral("mot_de_passe_provisoire"), motDePasseProvisoire);
    e.serveur.route("GET", QStringLiteral("/api/v1/admin/utilisateurs/"), ReponseScriptee::json("[]"));
    e.serveur.route("GET", QStringLiteral("/api/v1/admin/roles/"),
                    ReponseScriptee::json(R"([{"id":2,"nom":"Pose","droits":[],"notifications":[]}])"));
    e.serveur.route("POST", QStringLiteral("/api/v1/admin/utilisateurs/"), ReponseScriptee::json(texteJson(cree), 201));

    {
        // This block ends the window's life before the final searches, so what they find on screen
        // is what outlived it.
        test::Fenetre fenetre(true);
        auto *ecran = new EcranAdministration(e.services(), true, VueAdmin::utilisateurs);
        fenetre.poser(ecran);
        QPushButton *ajouter = nullptr;
        // The button may not exist yet, so it is searched for again at each try until it is
        // visible.
        QVERIFY(attendreQue([&] {
            ajouter = ecran->findChild<QPushButton *>(QStringLiteral("ajouter"));
            return ajouter && ajouter->isVisible();
        }));
        QTest::mouseClick(ajouter, Qt::LeftButton);
        QLineEdit *prenom = nullptr;
        QVERIFY(attendreQue([&] {
            prenom = fenetre.cadre.findChild<QLineEdit *>(QStringLiteral("prenom"));
            return prenom && prenom->isVisible();
        }));
        QTest::keyClicks(prenom, QStringLiteral("Sami"));
        auto *roles = fenetre.cadre.findChild<QComboBox *>(QStringLiteral("role"));
        roles->setCurrentIndex(0);
        // setCurrentIndex() doesn't emit activated, which Qt keeps for a choice made by the user,
        // so the test emits it itself.
        Q_EMIT roles->activated(0);
        QTest::mouseClick(test::boutonVisible(&fenetre.cadre, QStringLiteral("Créer le compte")), Qt::LeftButton);
        QDialog *dialogue = nullptr;
        QVERIFY(attendreQue([&] {
            dialogue = fenetre.cadre.findChild<DialogueMotDePasse *>();
            return dialogue && dialogue->isVisible();
        }));
        // Montré une fois, dans le dialogue seulement.
        QVERIFY(textesMontres().contains(motDePasseProvisoire));
        QTest::mouseClick(dialogue->findChild<QPushButton *>(QStringLiteral("copier")), Qt::LeftButton);
        QCOMPARE(e.pressePapiers.contenu, motDePasseProvisoire);
        // Closing may hide the dialog or destroy it. The QPointer becomes null in the second case,
        // where the raw pointer would dangle.
        QPointer<QDialog> garde(dialogue);
        QTest::mouseClick(dialogue->findChild<QPushButton *>(QStringLiteral("note")), Qt::LeftButton);
        QVERIFY(attendreQue([&] { return !garde || !garde->isVisible(); }));
        // Carries out pending deleteLater() calls now; otherwise closed widgets could still be
        // listed by allWidgets() during the search.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QVERIFY(journal().size() > lignesAvant);
    // The copy button had put the password on the clipboard; once the dialog is closed, it must be
    // empty again.
    QCOMPARE(e.pressePapiers.contenu, QString());
    // The values kept in the vault are searched too, since the password mustn't be stored there
    // either.
    for (const QString &valeur : e.coffre.valeurs)
        QVERIFY(!valeur.contains(motDePasseProvisoire));
    sansSecret(journal(), "le journal");
    sansSecret(textesMontres(), "l'interface");
    sansSecret(fichiersEcrits({e.lanceur.telechargements(), e.lanceur.documents(), e.lanceur.temporaire(),
                               QStandardPaths::writableLocation(QStandardPaths::AppDataLocation),
                               QStandardPaths::writableLocation(QStandardPaths::CacheLocation), QDir::currentPath()},
                              debut),
               "un fichier écrit");
}

QTEST_MAIN(TestSecrets)
#include "tst_secrets.moc"
