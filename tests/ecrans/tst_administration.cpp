// L'écran d'administration, vrais widgets hors écran contre le serveur de test : les grilles des
// droits (deux clics sur un rôle partent dans l'ordre, un refus relit le rôle), le mot de passe
// provisoire et le presse-papiers, la réponse sans mot de passe, les corps des réglages et la
// déconnexion d'un appareil.

#include "ecrans/administration.h"
#include "ecrans/administration_reglages.h"

#include "theme.h"
#include "widgets/champs.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"

#include "support/attente.h"
#include "support/environnement.h"
#include "support/fenetre_essai.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using test::attendreQue;
using test::ReponseScriptee;
using test::RequeteRecue;
using test::utilisateur;

namespace {

// These strings serve both as route keys and as the values that lectures() compares exactly. The
// trailing slash lets a test append "2/" or "5/mot-de-passe/" to reach one item.
const QString cheminRoles = QStringLiteral("/api/v1/admin/roles/");
const QString cheminCatalogue = QStringLiteral("/api/v1/catalogue/");
const QString cheminUtilisateurs = QStringLiteral("/api/v1/admin/utilisateurs/");
const QString cheminParametres = QStringLiteral("/api/v1/admin/parametres/");
const QString cheminAppareils = QStringLiteral("/api/v1/admin/appareils/");

// A QJsonDocument holds an array or an object, so the value's own type picks the constructor.
// Anything that is not an array goes through toObject(), which turns a bare number or string into
// "{}".
QByteArray json(const QJsonValue &v)
{
    return v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                       : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
}

// tous marks a role that holds every right without listing them, as role 1 does with an empty
// droits array. Tests reuse this builder for the PATCH replies, so the list and the replies have
// the same shape.
QJsonObject role(qint64 id, const QString &nom, QJsonArray droits, bool tous = false)
{
    return {{QStringLiteral("id"), id},           {QStringLiteral("nom"), nom},
            {QStringLiteral("tous_les_droits"), tous}, {QStringLiteral("droits"), droits},
            {QStringLiteral("notifications"), QJsonArray{}}, {QStringLiteral("nb_utilisateurs"), 1}};
}

// The order of the rights sets the row numbers used by centreCase() and by the narrow list: 0 is
// imprimer, 1 is poser, 2 is gerer_stock. Adding a right in the middle shifts the clicks of
// several tests.
QJsonObject catalogue()
{
    const auto code = [](const char *c, const char *l) {
        // The label goes through fromUtf8 because "Gérer" holds an accent that takes two bytes in
        // UTF-8; read as Latin-1 it would become two characters. The codes are plain ASCII, so
        // Latin-1 is enough for them.
        return QJsonObject{{QStringLiteral("code"), QLatin1String(c)}, {QStringLiteral("libelle"), QString::fromUtf8(l)}};
    };
    return {{QStringLiteral("droits"), QJsonArray{code("imprimer", "Imprimer"), code("poser", "Poser"),
                                                  code("gerer_stock", "Gérer le stock")}},
            {QStringLiteral("evenements"), QJsonArray{code("pose_planifiee", "Pose planifiée")}}};
}

// The account gets role 2, which is the "Pose" role served by Banc, so its row can show that role.
// The initials are the first two letters in capitals: "nadia" would give "NA".
QJsonObject compte(qint64 id, const QString &nom, const QString &identifiant)
{
    return {{QStringLiteral("id"), id},       {QStringLiteral("username"), identifiant},
            {QStringLiteral("first_name"), nom}, {QStringLiteral("nom"), nom},
            {QStringLiteral("initiales"), nom.left(2).toUpper()}, {QStringLiteral("role"), 2},
            {QStringLiteral("is_active"), true}};
}

// Members are destroyed in reverse order, so the window goes before the test server and services
// that its screen was built with. Keep banc declared first.
struct Banc {
    test::Banc banc;
    // Optional because the window needs to know whether it is a desktop one, and a test gives that
    // in ouvrir(). A test that builds its own window leaves this empty.
    std::optional<test::Fenetre> fenetre;
    QPointer<EcranAdministration> ecran;

    // The routes are laid before a screen exists, so its first reads already find an answer. A
    // test that needs other data calls route() again for the same method and path before ouvrir(),
    // and that later answer is the one served.
    Banc()
    {
        banc.connecte(utilisateur(1, {{QStringLiteral("est_direction"), true}}));
        banc.serveur.route("GET", cheminCatalogue, ReponseScriptee::json(json(catalogue())));
        banc.serveur.route("GET", cheminRoles,
                           ReponseScriptee::json(json(QJsonArray{role(1, QStringLiteral("Direction"), {}, true),
                                                                 role(2, QStringLiteral("Pose"), {QStringLiteral("poser")})})));
        banc.serveur.route("GET", cheminUtilisateurs,
                           ReponseScriptee::json(json(QJsonArray{compte(5, QStringLiteral("Hatem"), QStringLiteral("hatem"))})));
        // The two times differ on purpose of the tests: "17:30" is readable and "8h" is not, and
        // reglagesRappels() expects the second to appear as a dash. The company fields are absent,
        // so coordonneesEntreprise() starts from empty fields.
        banc.serveur.route("GET", cheminParametres,
                           ReponseScriptee::json(json(QJsonObject{
                               {QStringLiteral("jours_feries"), QJsonArray{QStringLiteral("2027-03-09")}},
                               {QStringLiteral("heure_rappel_pose"), QStringLiteral("17:30")},
                               {QStringLiteral("heure_point_retards"), QStringLiteral("8h")},
                               {QStringLiteral("jours_alerte_livraison"), 2}})));
    }

    // The window is created first, then the screen is placed in it. The second argument of
    // ouvrir() chooses the desktop window by default; unRoleALEtroit() passes false to get the
    // narrow layout.
    void ouvrir(VueAdmin vue, bool bureau = true)
    {
        fenetre.emplace(bureau);
        ecran = new EcranAdministration(banc.services(), true, vue);
        fenetre->poser(ecran);
    }

    // Filters the server's record by method alone, whatever the path, and returns copies in the
    // recorded order. That order is what lets a test say which request left first.
    QList<RequeteRecue> envois(const QByteArray &methode) const
    {
        QList<RequeteRecue> liste;
        for (const RequeteRecue &r : banc.serveur.requetes())
            if (r.methode == methode)
                liste.append(r);
        return liste;
    }

    int lectures(const QString &chemin) const
    {
        int n = 0;
        // && binds tighter than ?:, so the whole test picks 1 or 0. The path must match exactly: a
        // read of "/admin/roles/2/" is not counted as a read of the list.
        for (const RequeteRecue &r : banc.serveur.requetes())
            n += r.methode == "GET" && r.chemin == chemin ? 1 : 0;
        return n;
    }
};

// Le centre de la case d'un rôle (rang) et d'une entrée (rang) de la grille peinte.
QPoint centreCase(QWidget *grille, int roles, int role, int entree)
{
    // Role columns are 96 px wide and counted back from the right edge; rows are 52 px high under
    // a 44 px header. With 2 roles, role 1 and row 2 give x = width - 96 + 48 = width - 48 and y =
    // 44 + 104 + 26 = 174.
    return {grille->width() - 96 * (roles - role) + 48, 44 + 52 * entree + 26};
}

// Une case cochée est pleine de la couleur primaire, près de son bord.
bool cochee(QWidget *grille, QPoint centre)
{
    // grab() renders the widget on the spot, so the test sees its current state without waiting
    // for a paint event. The image is in device pixels, hence the factor: at ratio 2, the point
    // (286, 56) is read at (572, 112).
    const QImage image = grille->grab().toImage();
    const qreal d = image.devicePixelRatio();
    // The comparison is exact, so a box painted in a paler tint of the same colour does not count
    // as checked here; cocheePalie() recognises that one.
    return QColor(image.pixel(int((centre.x() - 14) * d), int((centre.y() - 14) * d))) == couleurs::primaire;
}

// Une case verrouillée est cochée et pâlie : la couleur primaire à 55 % sur du blanc.
bool cocheePalie(QWidget *grille, QPoint centre)
{
    const QImage image = grille->grab().toImage();
    const qreal d = image.devicePixelRatio();
    const QColor c(image.pixel(int((centre.x() - 14) * d), int((centre.y() - 14) * d)));
    // Each channel is mixed as 55 % of the primary and 45 % of white. A channel of 100 gives 55 +
    // 114.75, cut to 169, and values from 166 to 172 pass; the margin of 3 absorbs the rounding of
    // the blend.
    const auto proche = [](int valeur, int primaire) { return std::abs(valeur - int(primaire * 0.55 + 255 * 0.45)) <= 3; };
    return proche(c.red(), couleurs::primaire.red()) && proche(c.green(), couleurs::primaire.green())
           && proche(c.blue(), couleurs::primaire.blue());
}

// Gathers the badge texts at any depth under the row. Tests compare the full list, so one badge
// too many fails as surely as a missing one.
QStringList pastilles(const QWidget *ligne)
{
    QStringList textes;
    for (const Marque *m : ligne->findChildren<Marque *>())
        textes.append(m->texte());
    return textes;
}

// A dialog is a window of its own, so the search covers the whole application rather than the
// screen's children. The visibility test skips a dialog that is closed but not yet deleted, and
// the cast gives null for a widget that is not a QDialog.
QDialog *dialogueVisible(const char *nom)
{
    for (QWidget *w : QApplication::allWidgets())
        if (w->objectName() == QLatin1String(nom) && w->isVisible())
            return qobject_cast<QDialog *>(w);
    return nullptr;
}

// To be called once the click that raises the question has been sent. That click returns while the
// question is still open, which is why the dialog is awaited here and answered by a second click.
void confirmerQuestion()
{
    QVERIFY(attendreQue([] { return dialogueVisible("dialogueQuestion") != nullptr; }));
    QDialog *question = dialogueVisible("dialogueQuestion");
    QTest::mouseClick(question->findChild<QPushButton *>(QStringLiteral("confirmer")), Qt::LeftButton);
}

} // namespace

// Qt Test runs the private slots one by one, and replis_data() feeds its rows to replis(). Tests
// that need the server build their own Banc, so routes and recorded requests do not pass from one
// test to the next.
class TestAdministration : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { appliquerTheme(*qApp); }
    void replis_data();
    void replis();
    void deuxBasculesDansLOrdre();
    void basculeRefuseeRelitLeRole();
    void roleVerrouille();
    void unRoleALEtroit();
    void listeDesComptes();
    void motDePasseEtPressePapiers();
    void creationSansMotDePasse();
    void reglagesRappels();
    void joursFeries();
    void coordonneesEntreprise();
    void deconnexionAppareil();
};

// Each row gives a typed name, then the expected login, whose words are joined by dots, then the
// expected role code, joined by hyphens. Both functions are checked on the same input so that
// their folding of accents stays the same.
void TestAdministration::replis_data()
{
    QTest::addColumn<QString>("entree");
    QTest::addColumn<QString>("identifiant");
    QTest::addColumn<QString>("code");
    QTest::newRow("trait d'union") << QStringLiteral("Jean-Marc") << QStringLiteral("jean.marc") << QStringLiteral("jean-marc");
    QTest::newRow("tréma") << QStringLiteral("Chloë") << QStringLiteral("chloe") << QStringLiteral("chloe");
    // ë folds to a plain e in the row above, but ñ is not folded to n: it acts as a separator, so
    // the name splits into "i" and "aki".
    QTest::newRow("ñ gardé") << QStringLiteral("Iñaki") << QStringLiteral("i.aki") << QStringLiteral("i-aki");
    QTest::newRow("espaces") << QStringLiteral("  Élise ") << QStringLiteral("elise") << QStringLiteral("elise");
    // The curly apostrophe and the spaces are separators too, while é becomes e: four words come
    // out, joined by three dots or three hyphens.
    QTest::newRow("apostrophe") << QStringLiteral("Chef d’équipe pose") << QStringLiteral("chef.d.equipe.pose")
                                << QStringLiteral("chef-d-equipe-pose");
    // One character becomes two letters here, so the result is longer than the input.
    QTest::newRow("œ") << QStringLiteral("Œillets") << QStringLiteral("oeillets") << QStringLiteral("oeillets");
}

void TestAdministration::replis()
{
    QFETCH(QString, entree);
    QFETCH(QString, identifiant);
    QFETCH(QString, code);
    QCOMPARE(proposerIdentifiant(entree), identifiant);
    QCOMPARE(proposerCodeRole(entree), code);
}

// Checks that two quick clicks on one role are sent one after the other. Each request carries the
// role's full list of rights, so two requests crossing on the way could undo one another.
void TestAdministration::deuxBasculesDansLOrdre()
{
    Banc b;
    // La première réponse tarde : la seconde demande ne part qu'après elle.
    int recus = 0;
    b.banc.serveur.route("PATCH", cheminRoles + QStringLiteral("2/"), [&recus](const RequeteRecue &) {
        // The reply lists no rights, yet the second body expected below still holds poser and
        // imprimer. The next request is therefore built from the state shown on the screen, not
        // from this answer.
        ReponseScriptee r = ReponseScriptee::json(json(role(2, QStringLiteral("Pose"), {})));
        // The first answer is held for 400 ms. That leaves time for the check at 150 ms, when the
        // second request must still be waiting; later answers come at once.
        r.delaiAvantStatutMs = ++recus == 1 ? 400 : 0;
        return r;
    });
    b.ouvrir(VueAdmin::droits);
    QWidget *grille = nullptr;
    // A height above 44 px means that the grid has rows under its header, so the roles and the
    // catalogue have arrived. Clicking earlier would compute positions for boxes that are not
    // there yet.
    QVERIFY(attendreQue([&] {
        grille = b.ecran->findChild<QWidget *>(QStringLiteral("grilleMatrice"));
        return grille && grille->isVisible() && grille->height() > 44;
    }));
    const QPoint imprimer = centreCase(grille, 2, 1, 0);
    const QPoint stock = centreCase(grille, 2, 1, 2);
    QVERIFY(!cochee(grille, imprimer));
    QTest::mouseClick(grille, Qt::LeftButton, {}, imprimer);
    QTest::mouseClick(grille, Qt::LeftButton, {}, stock);
    // Les deux cases montrent leur nouvel état avant toute réponse.
    QVERIFY(cochee(grille, imprimer));
    QVERIFY(cochee(grille, stock));
    // Un second clic sur une case en route ne part pas.
    QTest::mouseClick(grille, Qt::LeftButton, {}, imprimer);
    QVERIFY(cochee(grille, imprimer));
    QTest::qWait(150);
    QCOMPARE(b.envois("PATCH").size(), 1);
    QVERIFY(attendreQue([&] { return b.envois("PATCH").size() == 2; }));
    const QList<RequeteRecue> envois = b.envois("PATCH");
    // The body is compared as text, so the order counts: the rights already held come first and
    // the new one is added at the end.
    QCOMPARE(envois.at(0).corps, QByteArray(R"({"droits":["poser","imprimer"]})"));
    QCOMPARE(envois.at(1).corps, QByteArray(R"({"droits":["poser","imprimer","gerer_stock"]})"));
    // Leaves time for a third request to show up. The second click on the "imprimer" box must not
    // have been queued for later.
    QTest::qWait(100);
    QCOMPARE(b.envois("PATCH").size(), 2);
}

// A refused change is undone by reading the roles again, not by simply flipping the box back. The
// server's list is changed in the meantime to tell the two apart.
void TestAdministration::basculeRefuseeRelitLeRole()
{
    Banc b;
    b.banc.serveur.route("PATCH", cheminRoles + QStringLiteral("2/"),
                         ReponseScriptee::json(json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("Changement refusé.")}}), 400));
    b.ouvrir(VueAdmin::droits);
    QWidget *grille = nullptr;
    QVERIFY(attendreQue([&] {
        grille = b.ecran->findChild<QWidget *>(QStringLiteral("grilleMatrice"));
        return grille && grille->isVisible() && grille->height() > 44;
    }));
    // Counted after the grid has loaded and before the click, so the expected difference of one is
    // the re-read caused by the refusal alone.
    const int lectures = b.lectures(cheminRoles);
    // Entre-temps, le serveur a donné le stock au rôle : la relecture le montre.
    b.banc.serveur.route("GET", cheminRoles,
                         ReponseScriptee::json(json(QJsonArray{
                             role(1, QStringLiteral("Direction"), {}, true),
                             role(2, QStringLiteral("Pose"), {QStringLiteral("poser"), QStringLiteral("gerer_stock")})})));
    const QPoint imprimer = centreCase(grille, 2, 1, 0);
    const QPoint stock = centreCase(grille, 2, 1, 2);
    // The route has changed but the screen has not read again, so the box is still empty. If it
    // were checked here, the later check would prove nothing.
    QVERIFY(!cochee(grille, stock));
    QTest::mouseClick(grille, Qt::LeftButton, {}, imprimer);
    QVERIFY(cochee(grille, imprimer));
    QVERIFY(attendreQue([&] { return b.fenetre->message() == QStringLiteral("Changement refusé."); }));
    QVERIFY(b.fenetre->messageErreur());
    // Both conditions are awaited together, because the request is recorded before its answer
    // reaches the grid. Exactly one more read is expected.
    QVERIFY(attendreQue([&] { return b.lectures(cheminRoles) == lectures + 1 && cochee(grille, stock); }));
    QVERIFY(!cochee(grille, imprimer));
    QVERIFY(cochee(grille, centreCase(grille, 2, 1, 1)));
}

// The role that holds every right is shown with its boxes checked but locked. Its click must send
// nothing and it has no edit button, while role 2 keeps its own.
void TestAdministration::roleVerrouille()
{
    Banc b;
    b.ouvrir(VueAdmin::droits);
    QWidget *grille = nullptr;
    QVERIFY(attendreQue([&] {
        grille = b.ecran->findChild<QWidget *>(QStringLiteral("grilleMatrice"));
        return grille && grille->isVisible() && grille->height() > 44;
    }));
    // La direction a tout, et ne réagit pas ; pas de bouton pour elle.
    for (int j = 0; j < 3; ++j)
        QVERIFY(cocheePalie(grille, centreCase(grille, 2, 0, j)));
    QTest::mouseClick(grille, Qt::LeftButton, {}, centreCase(grille, 2, 0, 0));
    QTest::qWait(100);
    QCOMPARE(b.envois("PATCH").size(), 0);
    QVERIFY(!b.ecran->findChild<QPushButton *>(QStringLiteral("role_1")));
    QVERIFY(b.ecran->findChild<QPushButton *>(QStringLiteral("role_2")));
    QCOMPARE(b.ecran->findChild<QPushButton *>(QStringLiteral("role_2"))->text(), QStringLiteral("Rôle pose"));
}

void TestAdministration::unRoleALEtroit()
{
    Banc b;
    b.banc.serveur.route("PATCH", cheminRoles + QStringLiteral("2/"), ReponseScriptee::json(json(role(2, QStringLiteral("Pose"), {}))));
    b.ouvrir(VueAdmin::droits, false);
    // At 420 px wide, the screen shows one role at a time in a list in place of the grid. The grid
    // still exists, as the check below reads its visibility rather than its absence.
    b.fenetre->cadre.resize(420, 900);
    QWidget *liste = nullptr;
    QVERIFY(attendreQue([&] {
        liste = b.ecran->findChild<QWidget *>(QStringLiteral("listeRole"));
        return liste && liste->isVisible() && liste->height() > 0;
    }));
    QVERIFY(!b.ecran->findChild<QWidget *>(QStringLiteral("grilleMatrice"))->isVisible());
    // Le premier rôle, la direction, est montré avec sa note ; ses lignes ne réagissent pas.
    QVERIFY(b.ecran->findChild<QLabel *>(QStringLiteral("noteDirection"))->isVisible());
    // The list has no 44 px header: its rows start at the top, so the first one has its middle at
    // 52 / 2 = 26. The x of 20 falls near the left edge, as the whole row reacts and not just a
    // box.
    QTest::mouseClick(liste, Qt::LeftButton, {}, QPoint(20, 26));
    QTest::qWait(50);
    QCOMPARE(b.envois("PATCH").size(), 0);
    QAbstractButton *pose = test::boutonVisible(b.ecran.data(), QStringLiteral("pose"));
    QVERIFY(pose);
    QTest::mouseClick(pose, Qt::LeftButton);
    // The note belongs to the locked role, so its disappearance shows that the list has switched
    // to the other role. Clicking the row before that could still hit the locked one.
    QVERIFY(attendreQue([&] { return !b.ecran->findChild<QLabel *>(QStringLiteral("noteDirection"))->isVisible(); }));
    // Toute la ligne bascule le droit du rôle montré.
    QTest::mouseClick(liste, Qt::LeftButton, {}, QPoint(20, 52 * 2 + 26));
    QVERIFY(attendreQue([&] { return b.envois("PATCH").size() == 1; }));
    QCOMPARE(b.envois("PATCH").at(0).corps, QByteArray(R"({"droits":["poser","gerer_stock"]})"));
}

void TestAdministration::listeDesComptes()
{
    Banc b;
    QJsonObject inactif = compte(6, QStringLiteral("Nadia"), QStringLiteral("nadia"));
    inactif.insert(QStringLiteral("is_active"), false);
    QJsonObject sansRole = compte(7, QStringLiteral("Omar"), QStringLiteral("omar"));
    // No role has the number 99, so the account must be shown as having none. It also carries the
    // provisional password flag, which goes into the detail line and not into the badges.
    sansRole.insert(QStringLiteral("role"), 99);
    sansRole.insert(QStringLiteral("doit_changer_mot_de_passe"), true);
    b.banc.serveur.route("GET", cheminUtilisateurs,
                         ReponseScriptee::json(json(QJsonArray{compte(5, QStringLiteral("Hatem"), QStringLiteral("hatem")),
                                                               inactif, sansRole})));
    b.ouvrir(VueAdmin::utilisateurs);
    QWidget *omar = nullptr;
    QVERIFY(attendreQue([&] {
        omar = b.ecran->findChild<QWidget *>(QStringLiteral("utilisateur_7"));
        return omar && omar->isVisible();
    }));
    // Three accounts are served but one is inactive, and the count leaves it out. Its row is still
    // in the list, and its detail gives the disabled state in place of the last login.
    QCOMPARE(b.ecran->findChild<QLabel *>(QStringLiteral("compte"))->text(), QStringLiteral("2 utilisateurs"));
    QCOMPARE(pastilles(omar), QStringList{QStringLiteral("sans rôle")});
    QCOMPARE(omar->findChild<QLabel *>(QStringLiteral("detail"))->text(),
             QStringLiteral("omar · jamais connecté · mot de passe provisoire"));
    QWidget *nadia = b.ecran->findChild<QWidget *>(QStringLiteral("utilisateur_6"));
    QCOMPARE(nadia->findChild<QLabel *>(QStringLiteral("detail"))->text(), QStringLiteral("nadia · compte désactivé"));
    QCOMPARE(pastilles(b.ecran->findChild<QWidget *>(QStringLiteral("utilisateur_5"))), QStringList{QStringLiteral("pose")});
}

void TestAdministration::motDePasseEtPressePapiers()
{
    Banc b;
    b.banc.serveur.route("POST", cheminUtilisateurs + QStringLiteral("5/mot-de-passe/"),
                         ReponseScriptee::json(R"({"mot_de_passe_provisoire":"k7m2p9qw"})"));
    b.ouvrir(VueAdmin::utilisateurs);
    QWidget *ligne = nullptr;
    QVERIFY(attendreQue([&] {
        ligne = b.ecran->findChild<QWidget *>(QStringLiteral("utilisateur_5"));
        return ligne && ligne->isVisible();
    }));
    QTest::mouseClick(ligne, Qt::LeftButton);
    QPushButton *nouveau = nullptr;
    QVERIFY(attendreQue([&] {
        // The button is searched from the window's frame and not from the screen, since the form
        // opened by the row does not have to be a child of the screen.
        nouveau = b.fenetre->cadre.findChild<QPushButton *>(QStringLiteral("nouveauMotDePasse"));
        return nouveau && nouveau->isVisible();
    }));
    QTest::mouseClick(nouveau, Qt::LeftButton);
    confirmerQuestion();
    QVERIFY(attendreQue([] { return dialogueVisible("dialogueMotDePasse") != nullptr; }));
    QDialog *dialogue = dialogueVisible("dialogueMotDePasse");
    QCOMPARE(dialogue->findChild<QLabel *>(QStringLiteral("motDePasse"))->text(), QStringLiteral("k7m2p9qw"));
    QCOMPARE(dialogue->findChild<QLabel *>(QStringLiteral("consigne"))->text(),
             QStringLiteral("Communiquez-le à Hatem. Il le changera à sa première connexion."));
    // Ni Échap ni « Copier » ne le ferment.
    QTest::keyClick(dialogue, Qt::Key_Escape);
    QVERIFY(dialogue->isVisible());
    QTest::mouseClick(dialogue->findChild<QPushButton *>(QStringLiteral("copier")), Qt::LeftButton);
    QVERIFY(dialogue->isVisible());
    // The services write to the bench's own clipboard, so the test reads its content there and
    // does not touch the system's.
    QCOMPARE(b.banc.pressePapiers.contenu, QStringLiteral("k7m2p9qw"));
    QCOMPARE(b.fenetre->message(), QStringLiteral("Mot de passe copié"));
    // The dialog may be deleted as it closes. The QPointer then turns null, so the wait below
    // accepts either a deleted dialog or a hidden one without touching freed memory.
    QPointer<QDialog> garde(dialogue);
    QTest::mouseClick(dialogue->findChild<QPushButton *>(QStringLiteral("note")), Qt::LeftButton);
    QVERIFY(attendreQue([&] { return !garde || !garde->isVisible(); }));
    // Fermé, il ne laisse pas le mot de passe dans le presse-papiers.
    QCOMPARE(b.banc.pressePapiers.contenu, QString());
}

void TestAdministration::creationSansMotDePasse()
{
    Banc b;
    // The account is created with a 201, but the reply has no password field. The screen must then
    // report an error and open no password dialog.
    b.banc.serveur.route("POST", cheminUtilisateurs,
                         ReponseScriptee::json(json(compte(9, QStringLiteral("Jean-Marc"), QStringLiteral("jean.marc"))), 201));
    b.ouvrir(VueAdmin::utilisateurs);
    QPushButton *ajouter = nullptr;
    QVERIFY(attendreQue([&] {
        ajouter = b.ecran->findChild<QPushButton *>(QStringLiteral("ajouter"));
        return ajouter && ajouter->isVisible();
    }));
    QTest::mouseClick(ajouter, Qt::LeftButton);
    QLineEdit *prenom = nullptr;
    QVERIFY(attendreQue([&] {
        prenom = b.fenetre->cadre.findChild<QLineEdit *>(QStringLiteral("prenom"));
        return prenom && prenom->isVisible();
    }));
    QTest::keyClicks(prenom, QStringLiteral("Jean-Marc"));
    // Typing the first name fills in the login, with the hyphen turned into a dot as in replis().
    QCOMPARE(b.fenetre->cadre.findChild<QLineEdit *>(QStringLiteral("identifiant"))->text(), QStringLiteral("jean.marc"));
    auto *roles = b.fenetre->cadre.findChild<QComboBox *>(QStringLiteral("role"));
    // No role is preselected, so the choice has to be made by hand.
    QCOMPARE(roles->currentIndex(), -1);
    roles->setCurrentIndex(1);
    // setCurrentIndex() changes the index but does not emit activated(), which QComboBox keeps for
    // a choice made by the user. The signal is emitted by hand to stand for that choice.
    Q_EMIT roles->activated(1);
    QTest::mouseClick(test::boutonVisible(&b.fenetre->cadre, QStringLiteral("Créer le compte")), Qt::LeftButton);
    QVERIFY(attendreQue([&] { return b.fenetre->messageErreur(); }));
    QVERIFY(b.fenetre->message().startsWith(QStringLiteral("Mot de passe non reçu")));
    QVERIFY(!dialogueVisible("dialogueMotDePasse"));
    QCOMPARE(b.envois("POST").size(), 1);
    // Empty fields are sent as empty strings and not left out. The role goes as its number, 2,
    // which is the second entry of the list, index 1.
    QCOMPARE(b.envois("POST").at(0).corps,
             QByteArray(R"({"first_name":"Jean-Marc","last_name":"","username":"jean.marc","telephone":"","role":2,"is_active":true})"));
}

void TestAdministration::reglagesRappels()
{
    Banc b;
    b.banc.serveur.route("PATCH", cheminParametres, ReponseScriptee::json("{}"));
    // This panel is tested alone in its own window, without the administration screen. The window
    // is local, so the messages are read from it and not from b.fenetre.
    test::Fenetre fenetre(true);
    auto *rappels = new ReglagesRappels(b.banc.services());
    fenetre.poser(rappels);
    QVERIFY(attendreQue([&] { return rappels->charge(); }));
    QCOMPARE(rappels->champRappelPose()->text(), QStringLiteral("17:30"));
    // Une heure illisible ne se montre pas, et ne part pas.
    QCOMPARE(rappels->champPointRetards()->text(), QStringLiteral("—"));
    QCOMPARE(rappels->champJours()->ligne()->text(), QStringLiteral("2"));

    // Covers a negative number, a decimal and an empty field. They share one message, and the zero
    // PATCH count after the loop shows that the check takes place before sending.
    const QStringList refuses{QStringLiteral("-1"), QStringLiteral("2,5"), QString()};
    for (const QString &saisie : refuses) {
        rappels->champJours()->ligne()->setText(saisie);
        QTest::mouseClick(rappels->bouton(), Qt::LeftButton);
        QCOMPARE(fenetre.message(), QStringLiteral("Indiquez le nombre de jours avant la livraison."));
    }
    QCOMPARE(b.envois("PATCH").size(), 0);
    // Zero is a valid number of days, unlike an empty field, and the spaces around it are dropped.
    rappels->champJours()->ligne()->setText(QStringLiteral(" 0 "));
    // The first time is padded to two digits, from 7 and 5 to "07:05". The second has no value, so
    // its key is left out of the body rather than sent as null or empty.
    rappels->definirHeures(modeles::HeureMinute{7, 5}, std::nullopt);
    QTest::mouseClick(rappels->bouton(), Qt::LeftButton);
    QVERIFY(attendreQue([&] { return b.envois("PATCH").size() == 1; }));
    QCOMPARE(b.envois("PATCH").at(0).corps, QByteArray(R"({"heure_rappel_pose":"07:05","jours_alerte_livraison":0})"));
    QVERIFY(attendreQue([&] { return fenetre.message() == QStringLiteral("Rappels enregistrés."); }));
}

void TestAdministration::joursFeries()
{
    Banc b;
    // The reply holds two dates where the request below sends four. This difference lets the test
    // tell that the field is refilled from the answer and not from what was typed.
    b.banc.serveur.route("PATCH", cheminParametres,
                         ReponseScriptee::json(json(QJsonObject{{QStringLiteral("jours_feries"),
                                                                 QJsonArray{QStringLiteral("2027-02-01"), QStringLiteral("2028-02-29")}}})));
    test::Fenetre fenetre(true);
    auto *feries = new ReglagesJoursFeries(b.banc.services());
    fenetre.poser(feries);
    QVERIFY(attendreQue([&] { return feries->charge(); }));
    QCOMPARE(feries->champ()->toPlainText(), QStringLiteral("09/03/2027"));
    // In order: a day that February lacks, 29 February in a year that is not a leap year, month
    // 13, day 0, and two dates separated by a space, which count as one unreadable entry.
    for (const QString &faux : {QStringLiteral("31/02/2027"), QStringLiteral("29/02/2027"), QStringLiteral("15/13/2027"),
                                QStringLiteral("00/05/2027"), QStringLiteral("1/2/2027 2/3/2027")}) {
        // A good date comes first, so the message must name the faulty entry and the good one must
        // not be sent on its own.
        feries->champ()->setPlainText(QStringLiteral("01/01/2027\n") + faux);
        QTest::mouseClick(feries->bouton(), Qt::LeftButton);
        QCOMPARE(fenetre.message(), QStringLiteral("Date invalide : « ") + faux + QStringLiteral(" » (JJ/MM/AAAA)."));
    }
    QCOMPARE(b.envois("PATCH").size(), 0);
    // Entries may be separated by a semicolon, a line break or a comma, and blank ones are
    // skipped. One-digit days and months are accepted, and so is an ISO date, whose time part is
    // dropped.
    feries->champ()->setPlainText(QStringLiteral(" 1/2/2027 ; 2027-02-01T10:00\n\n29/02/2028,01/02/2027"));
    QTest::mouseClick(feries->bouton(), Qt::LeftButton);
    QVERIFY(attendreQue([&] { return fenetre.message() == QStringLiteral("Jours fériés enregistrés."); }));
    // The panel sends what was typed, in its order and with its duplicates; the same day written
    // three ways appears three times. The shorter list shown afterwards comes from the server.
    QCOMPARE(b.envois("PATCH").at(0).corps,
             QByteArray(R"({"jours_feries":["2027-02-01","2027-02-01","2028-02-29","2027-02-01"]})"));
    QCOMPARE(feries->champ()->toPlainText(), QStringLiteral("01/02/2027\n29/02/2028"));
}

void TestAdministration::coordonneesEntreprise()
{
    Banc b;
    b.banc.serveur.route("PATCH", cheminParametres, ReponseScriptee::json("{}"));
    b.ouvrir(VueAdmin::entreprise);
    auto *reglages = b.ecran->findChild<ReglagesEntreprise *>();
    QVERIFY(reglages);
    // The button may not exist until the settings are loaded, so the pointer is tested before its
    // visibility.
    QVERIFY(attendreQue([&] { return reglages->bouton() && reglages->bouton()->isVisible(); }));
    reglages->champ(QStringLiteral("entreprise_nom"))->setText(QStringLiteral("  Atelier Nord "));
    QTest::mouseClick(reglages->bouton(), Qt::LeftButton);
    QVERIFY(attendreQue([&] { return b.fenetre->message() == QStringLiteral("Coordonnées enregistrées."); }));
    // The six fields are sent together even though one was edited, with the spaces around the name
    // removed. The two raw strings are joined into one by the compiler.
    QCOMPARE(b.envois("PATCH").at(0).corps,
             QByteArray(R"({"entreprise_nom":"Atelier Nord","entreprise_adresse":"","entreprise_telephone":"",)"
                        R"("entreprise_email":"","entreprise_site":"","entreprise_matricule_fiscal":""})"));
}

void TestAdministration::deconnexionAppareil()
{
    Banc b;
    // The device has an empty name and no owner. The row then falls back on "— · appareil" and the
    // question on « cet appareil ».
    b.banc.serveur.route("GET", cheminAppareils,
                         ReponseScriptee::json(json(QJsonArray{QJsonObject{
                             {QStringLiteral("id"), 12},
                             {QStringLiteral("nom"), QString()},
                             {QStringLiteral("plateforme"), QStringLiteral("android")},
                             {QStringLiteral("push"), true}}})));
    // The deletion answers after 400 ms, which leaves the row busy long enough for the second
    // click and the disabled state to be checked.
    ReponseScriptee lente = ReponseScriptee::vide();
    lente.delaiAvantStatutMs = 400;
    b.banc.serveur.route("DELETE", cheminAppareils + QStringLiteral("12/"), lente);
    b.ouvrir(VueAdmin::appareils);
    QWidget *ligne = nullptr;
    QVERIFY(attendreQue([&] {
        ligne = b.ecran->findChild<QWidget *>(QStringLiteral("appareil_12"));
        return ligne && ligne->isVisible();
    }));
    QCOMPARE(ligne->findChild<QLabel *>(QStringLiteral("titre"))->text(), QStringLiteral("— · appareil"));
    QCOMPARE(ligne->findChild<QLabel *>(QStringLiteral("detail"))->text(), QStringLiteral("notifications instantanées"));
    QCOMPARE(b.ecran->findChild<QLabel *>(QStringLiteral("compte"))->text(), QStringLiteral("1 appareil connecté"));
    auto *bouton = ligne->findChild<QPushButton *>(QStringLiteral("deconnecter"));
    QTest::mouseClick(bouton, Qt::LeftButton);
    QVERIFY(attendreQue([] { return dialogueVisible("dialogueQuestion") != nullptr; }));
    QCOMPARE(dialogueVisible("dialogueQuestion")->findChild<QLabel *>(QStringLiteral("titre"))->text(),
             QStringLiteral("Déconnecter « cet appareil » ?"));
    QVERIFY(dialogueVisible("dialogueQuestion")
                ->findChild<QLabel *>(QStringLiteral("question"))
                ->text()
                .endsWith(QStringLiteral("la personne garde son compte.")));
    // La liste sans l'appareil, une fois déconnecté.
    b.banc.serveur.route("GET", cheminAppareils, ReponseScriptee::json("[]"));
    // The shorter list has to be in place before this confirmation, since the screen reads the
    // devices again once the deletion succeeds. Set later, the old list could come back with the
    // row still in it.
    confirmerQuestion();
    // La ligne est occupée pendant l'envoi : un second clic ne repart pas.
    QVERIFY(attendreQue([&] { return b.envois("DELETE").size() == 1; }));
    QVERIFY(!bouton->isEnabled());
    QTest::mouseClick(bouton, Qt::LeftButton);
    QVERIFY(attendreQue([&] { return b.fenetre->message() == QStringLiteral("Appareil déconnecté."); }));
    // The message and the empty list are awaited one after the other, because the list changes
    // after a further read.
    QVERIFY(attendreQue([&] { return b.ecran->findChild<QWidget *>(QStringLiteral("aucunAppareil")) != nullptr; }));
    QCOMPARE(b.envois("DELETE").size(), 1);
    // Zero takes the singular, following the French rule.
    QCOMPARE(b.ecran->findChild<QLabel *>(QStringLiteral("compte"))->text(), QStringLiteral("0 appareil connecté"));
}

// Builds the application, then runs the tests. The .moc file must be included after the class
// because Q_OBJECT is used here in a .cpp file and not in a header.
QTEST_MAIN(TestAdministration)
#include "tst_administration.moc"
