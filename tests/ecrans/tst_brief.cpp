// L'écran d'approbation du brief, hors écran contre le serveur de test : ce qu'il montre, les
// décisions sur tout le travail par la feuille d'action, les décisions point de vente par point
// de vente (postées tout de suite ou par la feuille du point), les résultats et l'avis qui
// remplace l'écran par la fiche du travail ; une actualisation qui ne perd ni le téléchargement
// du BAT, ni la lecture de son aperçu, ni une décision rendue pendant qu'elle lisait.

#include "ecrans/brief.h"

#include "ecrans/travail.h"
#include "outils/format.h"
#include "push.h"
#include "theme.h"
#include "widgets/actions.h"
#include "widgets/champs.h"
#include "widgets/chrome.h"
#include "widgets/documents_brief.h"
#include "widgets/image_protegee.h"
#include "widgets/sections_travail.h"

#include "support/fenetre_essai.h"
#include "support/aide_fiche.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using modeles::Travail;
using test::attendreQue;
using test::Banc;
using test::Fenetre;
using test::objetJson;
using test::ReponseScriptee;
using test::texteJson;
using test::utilisateur;

namespace test {
// Le premier enfant de ce nom, montré, sous `racine`.
template<typename T>
T *visibleSous(const QWidget *racine, const QString &nom)
{
    // findChild() would return the first child of that name even when hidden. This search skips
    // hidden ones, so a null result means that nothing by that name is on screen, whether it is
    // missing or just not shown.
    for (T *vue : racine->findChildren<T *>(nom))
        if (vue->isVisible())
            return vue;
    return nullptr;
}
} // namespace test

namespace {

// The number 7 is also the id given to the screen in Essai and to the work in briefJson(); the
// three must stay equal. In the next two paths, %1 takes a transition code or the number of a
// point of sale.
const QString cheminTravail = QStringLiteral("/api/v1/travaux/7/");
const QString cheminTransition = QStringLiteral("/api/v1/travaux/7/transitions/%1/");
const QString cheminPoint = QStringLiteral("/api/v1/points-de-vente/%1/brief/");

const QString designer = QStringLiteral("Sarra Trabelsi");

// The style follows the code: approval is the primary action and the others are secondary. A list
// of blocages that is not empty marks an action that the server describes but does not yet allow.
QJsonObject action(const QString &code, const QString &libelle, const QStringList &blocages = {})
{
    return {{QStringLiteral("code"), code},
            {QStringLiteral("libelle"), libelle},
            {QStringLiteral("style"), code == u"approuver_brief" ? QStringLiteral("primaire") : QStringLiteral("secondaire")},
            {QStringLiteral("blocages"), QJsonArray::fromStringList(blocages)}};
}

// Reasons for blocking are given to the approval alone, so a blocked brief can still be sent back
// or refused. panneauParPoint() relies on this.
QJsonArray troisActions(const QStringList &blocagesApprouver = {})
{
    return {action(QStringLiteral("approuver_brief"), QStringLiteral("Approuver le brief"), blocagesApprouver),
            action(QStringLiteral("renvoyer_brief"), QStringLiteral("Renvoyer")),
            action(QStringLiteral("refuser_brief"), QStringLiteral("Refuser"))};
}

QJsonObject personne(qint64 id, const QString &nom)
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("nom"), nom}};
}

// An empty machine name or an absent point leaves its key out, rather than sending an empty or
// null value.
QJsonObject elementSur(const QString &designation, const QString &machine, std::optional<qint64> point = std::nullopt)
{
    QJsonObject e{{QStringLiteral("id"), 1}, {QStringLiteral("designation"), designation}};
    if (!machine.isEmpty())
        e.insert(QStringLiteral("machine_detail"), QJsonObject{{QStringLiteral("nom_court"), machine}});
    if (point)
        e.insert(QStringLiteral("point_de_vente"), *point);
    return e;
}

// suffisant decides whether the article is named as lacking in the text of the approval sheet;
// when it is true, the article is passed over in silence.
QJsonObject besoin(const QString &designation, bool suffisant)
{
    return {{QStringLiteral("article"), QJsonObject{{QStringLiteral("id"), 1}, {QStringLiteral("designation"), designation}}},
            {QStringLiteral("quantite"), 4},
            {QStringLiteral("suffisant"), suffisant}};
}

// Un brief qui attend sa décision sur tout le travail.
QJsonObject briefJson(const QJsonObject &plus = {})
{
    // Two elements share a machine, one uses another and the last has none. The result texts must
    // therefore name two machines, once apiece and in the order of their first use.
    QJsonObject travail = test::travailJson(7, {
        {QStringLiteral("statut"), QStringLiteral("brief_a_approuver")},
        {QStringLiteral("statut_libelle"), QStringLiteral("Approbation du brief")},
        {QStringLiteral("numero_etape"), 8},
        {QStringLiteral("infographiste"), personne(4, designer)},
        {QStringLiteral("commercial"), personne(5, QStringLiteral("Karim Haddad"))},
        {QStringLiteral("instructions_impression"), QStringLiteral("Imprimer en haute qualité.")},
        {QStringLiteral("elements"), QJsonArray{elementSur(QStringLiteral("Vitrine"), QStringLiteral("Mimaki")),
                                                elementSur(QStringLiteral("Kakémono"), QStringLiteral("Roland")),
                                                elementSur(QStringLiteral("Porte"), QStringLiteral("Mimaki")),
                                                elementSur(QStringLiteral("Adhésif"), QString())}},
        {QStringLiteral("actions"), troisActions()},
    });
    // The keys in plus replace those of the base, which is how a test changes the status or the
    // actions. A key cannot be taken out this way, so tests that need one missing call remove() on
    // the result.
    return test::fusion(travail, plus);
}

// A point that waits has no brief_decision key at all, and the model must read that as
// "en_attente". Code that looks at this JSON directly has to supply the same default.
QJsonObject pointJson(qint64 id, const QString &nom, const QString &decision = QStringLiteral("en_attente"))
{
    QJsonObject point{{QStringLiteral("id"), id}, {QStringLiteral("nom"), nom}};
    if (decision != u"en_attente")
        point.insert(QStringLiteral("brief_decision"), decision);
    return point;
}

// Un brief décidé point de vente par point de vente.
QJsonObject briefPoints(const QJsonArray &points, const QJsonObject &plus = {})
{
    // The two keys go together: the flag alone, without points, still gives a decision on the
    // whole work, as one row of decisionSurToutLeTravail_data() checks.
    QJsonObject travail = briefJson({{QStringLiteral("par_point_de_vente"), true}, {QStringLiteral("points_de_vente"), points}});
    return test::fusion(travail, plus);
}

// L'écran poussé dans une fenêtre, son travail chargé.
struct Essai {
    // Destruction runs from the last member to the first, so the window goes before the server and
    // the services that its pages use.
    Banc banc;
    Fenetre fenetre;
    // The navigator can replace or close the page during a test. The QPointer then becomes null,
    // and that is how tests notice that the screen is gone.
    QPointer<EcranBrief> ecran;
    // Listens to the shared refresh signal. The spy is new in each Essai, so the count starts from
    // zero and tells how many times a decision announced a change.
    QSignalSpy actualisations{actualisation(), &Actualisation::declenche};

    // Opens the page as the application would: log in a user with the approval right, prepare the
    // answer, push the page, then wait for its data. The body of a test therefore starts with a
    // loaded screen.
    explicit Essai(const QJsonObject &travail, bool bureau = false) : fenetre(bureau)
    {
        banc.connecte(utilisateur(1, {{QStringLiteral("droits"), QJsonArray{QStringLiteral("approuver_brief")}}}));
        banc.serveur.route("GET", cheminTravail, ReponseScriptee::json(texteJson(travail)));
        const Services services = banc.services();
        // The page is handed over as a builder, which notes the new screen in ecran when it is
        // called. It captures this, so an Essai has to stay where it was built.
        fenetre.navigateur->pousser(PageOrvane{[this, services](QWidget *parent) {
            ecran = new EcranBrief(services, 7, parent);
            return ecran.data();
        }});
        QVERIFY(attendreQue([this] { return ecran && ecran->chargeur()->aDesDonnees(); }));
        QCoreApplication::processEvents();
        // Forgets the login and the first read. Tests can then expect an empty record, and a count
        // of 1 for the work's path means one refresh.
        banc.serveur.oublier();
    }

    QWidget *contenu() const { return ecran->chargeur()->vue(); }

    template<typename T = QWidget>
    T *vue(const QString &nom) const
    {
        // Searches under the whole screen and not just the loaded content, so the buttons of the
        // top bar and the result view are found as well.
        return test::visibleSous<T>(ecran, nom);
    }
    QPushButton *bouton(const QString &nom) const { return vue<QPushButton>(nom); }

    // Les lignes de décision des points de vente, dans l'ordre des points.
    QList<QWidget *> lignesPoints() const
    {
        // An index in this list is the index of the point in the JSON. When nothing is loaded the
        // list is empty, which is also what a brief decided as a whole gives.
        QList<QWidget *> lignes;
        if (QWidget *c = contenu())
            for (QWidget *ligne : c->findChildren<QWidget *>(QStringLiteral("decisionPoint")))
                lignes.append(ligne);
        return lignes;
    }
    QPushButton *boutonDuPoint(int index, const QString &nom) const
    {
        // value() returns null for an index out of range, where at() would assert. The button is
        // found even when hidden, so a null result means that it was not built; tests use this to
        // check that a choice is not offered.
        return lignesPoints().value(index) ? lignesPoints().value(index)->findChild<QPushButton *>(nom) : nullptr;
    }
    QString etatDuPoint(int index) const
    {
        // The row must exist: call this with an index below lignesPoints().size(). An absent label
        // gives an empty text.
        QLabel *etat = lignesPoints().value(index)->findChild<QLabel *>(QStringLiteral("etatPoint"));
        return etat ? etat->text() : QString();
    }
    QString texte(const QString &nom) const
    {
        // A missing or hidden label reads as an empty string, so a comparison fails and prints
        // both texts instead of stopping on a null pointer.
        auto *libelle = vue<QLabel>(nom);
        return libelle ? libelle->text() : QString();
    }

    FeuilleModale *feuille() const { return fenetre.feuille(); }
    template<typename T>
    T *dansLaFeuille(const QString &nom = {}) const
    {
        // The sheet is looked up anew at each call, as it can close in between. With no name
        // given, the first child of type T is returned, which suits types such as FeuilleAction
        // that appear once.
        FeuilleModale *f = feuille();
        return f ? f->findChild<T *>(nom) : nullptr;
    }
    QString texteFeuille(const QString &nom) const
    {
        auto *libelle = dansLaFeuille<QLabel>(nom);
        return libelle ? libelle->text() : QString();
    }
    // L'exemple d'un champ s'affiche quand il a le focus.
    QString exemple(QPlainTextEdit *champ) const
    {
        // The placeholder is read after the focus change has been processed; read before, it would
        // not yet hold the example.
        champ->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();
        return champ->placeholderText();
    }

    void cliquer(QPushButton *bouton)
    {
        QVERIFY(bouton);
        // A click on a disabled button does nothing and says nothing. Checking first makes the
        // test fail here, at the cause, rather than later in a wait that runs out.
        QVERIFY(bouton->isEnabled());
        QTest::mouseClick(bouton, Qt::LeftButton);
    }
    void attendreFeuille() { QVERIFY(attendreQue([this] { return feuille() != nullptr; })); }
    void attendreResultat() { QVERIFY(attendreQue([this] { return ecran && ecran->resultat().has_value(); })); }

    // Le bouton d'actualisation de la barre : relit le travail, que le serveur rend ainsi.
    void actualiser(const QJsonObject &travail, int delaiMs = 0)
    {
        // The new answer has to be in place before the click, which starts the read. With a delay,
        // the test gets time to act while the old content is still on screen.
        ReponseScriptee reponse = ReponseScriptee::json(texteJson(travail));
        reponse.delaiAvantStatutMs = delaiMs;
        banc.serveur.route("GET", cheminTravail, reponse);
        auto *bouton = vue<QToolButton>(QStringLiteral("actualiser"));
        QVERIFY(bouton);
        QTest::mouseClick(bouton, Qt::LeftButton);
        // The read must have begun by the time the click returns. Otherwise attendreRelecture()
        // could find nothing loading and return before the refresh had even started.
        QVERIFY(ecran->chargeur()->chargement());
    }
    // Waits for the end of loading, whatever its outcome; the tests then look for the title "Relu"
    // or the decision to know which content is shown.
    void attendreRelecture() { QVERIFY(attendreQue([this] { return !ecran->chargeur()->chargement(); })); }

    int requetes(const QByteArray &methode, const QString &chemin) const
    {
        int n = 0;
        // Adds the comparison itself, which counts as 1 or 0. The path must match exactly, so the
        // work's transitions are not counted as reads of the work.
        for (const test::RequeteRecue &requete : banc.serveur.requetes())
            n += requete.methode == methode && requete.chemin == chemin;
        return n;
    }
};

// La vue de ce type que l'écran montre, ou aucune.
template<typename T>
T *montree(const QWidget *racine)
{
    // Like visibleSous(), but by type, for views that are not searched by name. After a refresh it
    // gives the one now on screen, which a test compares with the one it knew.
    for (T *vue : racine->findChildren<T *>()) {
        if (vue->isVisible())
            return vue;
    }
    return nullptr;
}

QByteArray png()
{
    // A real image is encoded because the preview has to decode it to reach the state "image";
    // arbitrary bytes would not do.
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray octets;
    QBuffer tampon(&octets);
    tampon.open(QIODevice::WriteOnly);
    image.save(&tampon, "PNG");
    return octets;
}

// The extension in nom decides what the screen shows: a .png gets a protected image and a .pdf a
// file block. The address repeats the name, so a test can lay the matching route.
QJsonObject batJson(int version, const QString &nom)
{
    return {{QStringLiteral("version"), version},
            {QStringLiteral("url"), QString(QStringLiteral("/media/bats/") + nom)},
            {QStringLiteral("nom_fichier"), nom}};
}

QJsonObject relu(QJsonObject travail)
{
    // Changes the title and nothing else. Reading "Relu" on screen then proves that the second
    // answer has been shown, while the rest should look the same.
    travail.insert(QStringLiteral("titre"), QStringLiteral("Relu"));
    return travail;
}

// A plain enum, so that its values convert to int for the data column; the test turns them back
// into CasRelecture for its switch.
enum CasRelecture { batEnTelechargement, imageEnLecture, envoiDirect, feuilleConfirmee };

} // namespace

// Each test builds its own Essai, hence its own server, window and spy. Functions ending in _data
// supply the rows of the test of the same name.
class TestBrief : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test. QTEST_MAIN has already created the application, so the cast
    // has an object to work on.
    void initTestCase() { appliquerTheme(*qobject_cast<QApplication *>(QCoreApplication::instance())); }

    // --- ce que montre l'écran ----------------------------------------------

    void enTeteEtSections()
    {
        // Three hours ago leaves a wide margin, so the relative wording cannot change between this
        // line and the comparison. ancien is two days older, to check which sending is chosen.
        const QDateTime envoi = QDateTime::currentDateTime().addSecs(-3 * 3600);
        const QDateTime ancien = envoi.addDays(-2);
        // Four history entries compete for the line "Brief envoyé par". The right one is the
        // latest dated transition to this status: the first is older, the third has no date, and
        // the fourth is the newest but is a comment.
        Essai essai(briefJson({
            {"priorite", 2},
            {"date_livraison", "2026-03-20T10:00:00"},
            {"emplacement_fichiers", "\\\\serveur\\clients\\zitouna"},
            {"bats", QJsonArray{QJsonObject{{"version", 2}, {"decision", "valide"}, {"url", "/media/bats/2.pdf"},
                                            {"nom_fichier", "bat-v2.pdf"}}}},
            {"historique",
             QJsonArray{QJsonObject{{"type", "transition"}, {"statut_apres", "brief_a_approuver"},
                                    {"date", ancien.toString(Qt::ISODate)}, {"auteur", personne(9, "Autre")}},
                        QJsonObject{{"type", "transition"}, {"statut_apres", "brief_a_approuver"},
                                    {"date", envoi.toString(Qt::ISODate)}, {"auteur", personne(4, designer)}},
                        QJsonObject{{"type", "transition"}, {"statut_apres", "brief_a_approuver"}},
                        QJsonObject{{"type", "commentaire"}, {"statut_apres", "brief_a_approuver"},
                                    {"date", QDateTime::currentDateTime().toString(Qt::ISODate)}}}},
        }));
        QCOMPARE(essai.texte("titre"), QStringLiteral("Habillage vitrine"));
        QVERIFY(essai.vue("urgent"));
        QCOMPARE(essai.texte("client"),
                 QStringLiteral("Café Zitouna · livraison ") + Format::jour(QDateTime(QDate(2026, 3, 20), QTime(10, 0))));
        // The expected text goes through the same formatting function as the screen, so the check
        // bears on the chosen person and date and not on the wording of the delay.
        QCOMPARE(essai.texte("suivi"), QStringLiteral("Brief envoyé par ") + designer + u' ' + Format::relatif(envoi)
                                           + QStringLiteral(" · BAT v2 validé par le client"));

        auto *apercu = essai.vue("apercuBat");
        QVERIFY(apercu);
        // Section titles are compared in lower case, even for words that come from data, as with
        // the name in the instructions title further down.
        QCOMPARE(apercu->findChild<Section *>()->titre()->text(), QStringLiteral("aperçu du bat · v2"));
        // The latest BAT is a PDF, so a file block takes the place of the image preview.
        QVERIFY(apercu->findChild<QWidget *>(QStringLiteral("fichierBat")));
        QVERIFY(test::boutonVisible<QPushButton>(apercu, QStringLiteral("Voir le BAT v2")));

        auto *instructions = essai.vue<Section>("instructions");
        QCOMPARE(instructions->titre()->text(), QStringLiteral("instructions de sarra trabelsi"));
        // The paragraphs are looked for among the section's labels by their text, so this check
        // does not depend on their order or their object names.
        QStringList textes;
        for (QLabel *l : instructions->findChildren<QLabel *>())
            textes.append(l->text());
        QVERIFY(textes.contains(QStringLiteral("Imprimer en haute qualité.")));
        QVERIFY(textes.contains(QStringLiteral("Fichiers : \\\\serveur\\clients\\zitouna")));

        // Décision sur tout le travail : le panneau, sans ligne d'avancement ni ligne par point.
        QVERIFY(essai.bouton("approuverBrief"));
        QVERIFY(essai.bouton("renvoyerBrief"));
        QCOMPARE(essai.bouton("refuserBrief")->text(), QStringLiteral("Refuser"));
        QVERIFY(!essai.vue("avancement"));
        QVERIFY(essai.lignesPoints().isEmpty());
        QVERIFY(!essai.vue("avis"));
        QVERIFY(essai.ecran->boutonBrief()->isEnabled());
    }

    void sansBatNiInstructions()
    {
        // Priority 2 is kept and the step number is null. The urgent mark must then disappear, so
        // the priority alone is not enough to show it.
        QJsonObject json = briefJson({{"instructions_impression", ""}, {"priorite", 2}, {"numero_etape", QJsonValue::Null}});
        // The key is removed outright, since merging could only give it another value. The title
        // then falls back on "l'infographie".
        json.remove(QStringLiteral("infographiste"));
        Essai essai(json);
        QVERIFY(!essai.vue("urgent")); // sans étape connue
        QCOMPARE(essai.vue("apercuBat")->findChild<Section *>()->titre()->text(), QStringLiteral("bat"));
        QVERIFY(test::boutonVisible<QPushButton>(essai.ecran, QStringLiteral("Voir le BAT v1")) == nullptr);
        auto *instructions = essai.vue<Section>("instructions");
        QCOMPARE(instructions->titre()->text(), QStringLiteral("instructions de l'infographie"));
        QStringList textes;
        for (QLabel *l : essai.contenu()->findChildren<QLabel *>())
            textes.append(l->text());
        QVERIFY(textes.contains(QStringLiteral("Aucun BAT déposé.")));
        QVERIFY(textes.contains(QStringLiteral("Pas d’instruction particulière.")));
        // With neither a sending in the history nor a BAT, the line has nothing to say and is not
        // shown, rather than left empty.
        QVERIFY(!essai.vue("suivi"));
    }

    void imageDuBat()
    {
        // The name ends in .png, so the BAT is shown as an image. Its path must be the address
        // given by the server, unchanged.
        Essai essai(briefJson({{"bats", QJsonArray{QJsonObject{{"version", 3}, {"url", "/media/bats/3.png"},
                                                               {"nom_fichier", "bat.png"}}}}}));
        auto *image = essai.vue<ImageProtegee>("imageBat");
        QVERIFY(image);
        QCOMPARE(image->chemin(), QStringLiteral("/media/bats/3.png"));
        QCOMPARE(image->ajustement(), ImageProtegee::Ajustement::contenir);
        QVERIFY(!essai.vue("fichierBat"));
        // La lecture de l'image se termine avant la fin de l'essai (le serveur n'a pas ce fichier).
        QVERIFY(attendreQue([&] { return image->etat() != ImageProtegee::Etat::attente; }));
    }

    // Sans « approuver_brief », l'avis remplace les décisions ; le menu des documents reste.
    void avisSansDecision()
    {
        // One point still waits for its decision, but the status has moved on and the work offers
        // no actions. The screen must then follow the actions, and show neither panel nor decision
        // rows.
        Essai essai(briefPoints({pointJson(11, "Lac 1")},
                                {{"statut", "impression"}, {"statut_libelle", "Impression"}, {"actions", QJsonArray{}}}));
        auto *avis = essai.vue<CadreAction>("avis");
        QVERIFY(avis);
        QStringList textes;
        for (QLabel *l : avis->findChildren<QLabel *>())
            textes.append(l->text());
        // The step is named with the label sent by the server, not with the status code.
        QVERIFY(textes.contains(QStringLiteral("Ce brief n’attend plus de décision : le travail est à l’étape « Impression »."))) ;
        QVERIFY(!essai.vue("panneauDecision"));
        QVERIFY(essai.lignesPoints().isEmpty());
        QVERIFY(essai.ecran->boutonBrief()->isEnabled());
        QCOMPARE(essai.ecran->boutonBrief()->travail()->id, 7);

        // La fiche prend la place de l'écran du brief.
        essai.cliquer(essai.bouton("ouvrirFiche"));
        // The old screen is destroyed, and the page count of one on the next line shows that the
        // work's page took its place rather than being stacked above it.
        QVERIFY(attendreQue([&] { return !essai.ecran; }));
        QCOMPARE(essai.fenetre.navigateur->pages().size(), 1);
        auto *fiche = qobject_cast<EcranTravail *>(essai.fenetre.navigateur->pageCourante());
        QVERIFY(fiche);
        QCOMPARE(fiche->id(), 7);
        // Lets the new page finish its read before the bench is taken down.
        QVERIFY(attendreQue([&] { return fiche->travail().has_value(); }));
    }

    void retourFermeLEcran()
    {
        Essai essai(briefJson());
        // The route is needed because the "retour" button checked here belongs to the result view,
        // which appears after a successful decision.
        essai.banc.serveur.route("POST", cheminTransition.arg("refuser_brief"),
                                 ReponseScriptee::json(texteJson(briefJson({{"statut", "demande"}}))));
        essai.cliquer(essai.bouton("refuserBrief"));
        essai.attendreFeuille();
        essai.cliquer(essai.dansLaFeuille<FeuilleAction>()->boutonConfirmer());
        essai.attendreResultat();
        essai.cliquer(essai.bouton("retour"));
        QVERIFY(attendreQue([&] { return !essai.ecran; }));
        // The screen was the sole page, so going back leaves the navigator empty. Compare with the
        // notice above, where one page remains.
        QVERIFY(essai.fenetre.navigateur->pages().isEmpty());
    }

    // --- décisions sur tout le travail --------------------------------------

    void decisionSurToutLeTravail_data()
    {
        QTest::addColumn<QJsonObject>("travail");
        QTest::addColumn<QString>("bouton");
        QTest::addColumn<QString>("code");
        // The lists keep the row short. Their order is fixed and read by index in the test: title,
        // help, field label, example and button for the sheet, then title and text for the result.
        QTest::addColumn<QStringList>("feuille"); // titre, aide, libellé du champ, exemple, bouton
        QTest::addColumn<QStringList>("resultat"); // titre, texte

        // Two of the three articles are lacking: the help names both, joined by a comma, and the
        // example takes the first. The article in sufficient quantity appears nowhere.
        QTest::newRow("approuver, stock juste")
            << briefJson({{"besoins_matiere", QJsonArray{besoin("Vinyle blanc", false), besoin("Encre", true),
                                                          besoin("Bâche 510 g", false)}}})
            << "approuverBrief" << "approuver_brief"
            << QStringList{"approuver le brief",
                           "Le travail part en file d’impression. La production est prévenue, avec le manque de Vinyle "
                           "blanc, Bâche 510 g.",
                           "Commentaire", "Ex. : commander Vinyle blanc avant l’impression", "Confirmer l’approbation"}
            << QStringList{"brief approuvé",
                           "La production est prévenue. Le travail passe à l’étape « impression » sur Mimaki et Roland."};
        // The single element has no machine, so the result sentence ends after the step, without
        // "sur". With nothing lacking, the example is the general one.
        QTest::newRow("approuver, sans machine")
            << briefJson({{"elements", QJsonArray{elementSur("Vitrine", "")}}}) << "approuverBrief" << "approuver_brief"
            << QStringList{"approuver le brief", "Le travail part en file d’impression. La production est prévenue.",
                           "Commentaire", "Ex. : imprimer en priorité", "Confirmer l’approbation"}
            << QStringList{"brief approuvé", "La production est prévenue. Le travail passe à l’étape « impression »."};
        // The designer's name is used in three places: the help, the button and the result.
        QTest::newRow("renvoyer")
            << briefJson() << "renvoyerBrief" << "renvoyer_brief"
            << QStringList{"renvoyer pour correction",
                           "Le brief retourne à Sarra Trabelsi, qui reçoit une notification avec votre motif.",
                           "Ce qu’il faut corriger", "Ex. : le logo arrière doit être plus grand", "Renvoyer à Sarra Trabelsi"}
            << QStringList{"brief renvoyé", "Sarra Trabelsi reçoit une notification avec votre motif. Le travail revient "
                                            "à l’étape « brief d’impression »."};

        // Par point de vente sans aucun point : un brief de tout le travail, mais l'aide le dit.
        QJsonObject sansInfographiste = briefJson({{"par_point_de_vente", true}});
        sansInfographiste.remove(QStringLiteral("infographiste"));
        // Without a designer, the fallback keeps its capital letter even in the middle of the
        // sentence. The points flag adds a sentence to the help, although the panel is that of a
        // whole work.
        QTest::newRow("renvoyer, sans infographiste, par point sans point")
            << sansInfographiste << "renvoyerBrief" << "renvoyer_brief"
            << QStringList{"renvoyer pour correction",
                           "Le brief retourne à L'infographie, qui reçoit une notification avec votre motif. Sans "
                           "attendre la décision sur chaque point de vente ; les points approuvés le restent.",
                           "Ce qu’il faut corriger", "Ex. : le logo arrière doit être plus grand", "Renvoyer à L'infographie"}
            << QStringList{"brief renvoyé", "L'infographie reçoit une notification avec votre motif. Le travail revient "
                                            "à l’étape « brief d’impression »."};

        // A refusal goes to the sales person and the step "demande", where a return for correction
        // goes to the designer and the step "brief d'impression".
        QTest::newRow("refuser")
            << briefJson() << "refuserBrief" << "refuser_brief"
            << QStringList{"refuser le brief", "Le travail retourne à Karim Haddad, qui revoit la demande avec le client.",
                           "Motif du refus", "Ex. : le client veut changer de matière", "Refuser le brief"}
            << QStringList{"brief refusé",
                           "Karim Haddad reçoit une notification avec votre motif. Le travail revient à l’étape « demande »."};
        QJsonObject sansCommercial = briefJson();
        sansCommercial.remove(QStringLiteral("commercial"));
        QTest::newRow("refuser, sans commercial")
            << sansCommercial << "refuserBrief" << "refuser_brief"
            << QStringList{"refuser le brief", "Le travail retourne à Le commercial, qui revoit la demande avec le client.",
                           "Motif du refus", "Ex. : le client veut changer de matière", "Refuser le brief"}
            << QStringList{"brief refusé",
                           "Le commercial reçoit une notification avec votre motif. Le travail revient à l’étape « demande »."};
    }
    void decisionSurToutLeTravail()
    {
        QFETCH(QJsonObject, travail);
        QFETCH(QString, bouton);
        QFETCH(QString, code);
        QFETCH(QStringList, feuille);
        QFETCH(QStringList, resultat);
        Essai essai(travail);
        // Neither progress nor point rows, including for the row that sets the points flag without
        // any point.
        QVERIFY(!essai.vue("avancement"));
        QVERIFY(essai.lignesPoints().isEmpty());
        // The reply says "impression" in every row, even when the brief is sent back or refused.
        // The result expected differs all the same, so its text follows the action chosen and not
        // the status received.
        QJsonObject apres = travail;
        apres.insert(QStringLiteral("statut"), QStringLiteral("impression"));
        apres.insert(QStringLiteral("actions"), QJsonArray{});
        essai.banc.serveur.route("POST", cheminTransition.arg(code), ReponseScriptee::json(texteJson(apres)));

        // La feuille s'ouvre toujours, même pour une action sans saisie.
        essai.cliquer(essai.bouton(bouton));
        essai.attendreFeuille();
        auto *sheet = essai.dansLaFeuille<FeuilleAction>();
        QVERIFY(sheet);
        QCOMPARE(sheet->titre()->text(), feuille.at(0));
        QCOMPARE(sheet->aide()->text(), feuille.at(1));
        // The field's label is read through its accessible name, so this also checks what a screen
        // reader would announce.
        QCOMPARE(sheet->commentaire()->accessibleName(), feuille.at(2));
        QCOMPARE(essai.exemple(sheet->commentaire()), feuille.at(3));
        QCOMPARE(sheet->boutonConfirmer()->text(), feuille.at(4));
        // Opening the sheet and giving it the focus must not contact the server; the decision
        // leaves on confirmation.
        QVERIFY(essai.banc.serveur.requetes().isEmpty());

        QTest::keyClicks(sheet->commentaire(), QStringLiteral("  vu avec le client "));
        essai.cliquer(sheet->boutonConfirmer());
        essai.attendreResultat();
        QCOMPARE(essai.banc.serveur.derniere().chemin, cheminTransition.arg(code));
        // The spaces around the comment are removed before sending. The body holds nothing else,
        // since the decision itself is in the path.
        QCOMPARE(objetJson(essai.banc.serveur.derniere().corps),
                 (QJsonObject{{QStringLiteral("commentaire"), QStringLiteral("vu avec le client")}}));
        // The result is checked twice: as kept by the screen, then as shown in its labels.
        QCOMPARE(essai.ecran->resultat()->first, resultat.at(0));
        QCOMPARE(essai.ecran->resultat()->second, resultat.at(1));
        QCOMPARE(essai.texte("titreResultat"), resultat.at(0));
        QCOMPARE(essai.texte("texteResultat"), resultat.at(1));
        QVERIFY(essai.bouton("retour"));
        // One decision announces one change to the rest of the application. Two would make
        // listeners read again for nothing.
        QCOMPARE(essai.actualisations.count(), 1);
    }

    // La feuille fermée sans confirmer : rien n'est posté, l'écran ne change pas.
    void feuilleDuTravailFermee()
    {
        Essai essai(briefJson());
        essai.cliquer(essai.bouton("renvoyerBrief"));
        essai.attendreFeuille();
        essai.cliquer(essai.dansLaFeuille<FeuilleAction>()->boutonAnnuler());
        QVERIFY(attendreQue([&] { return !essai.feuille(); }));
        // A short wait gives a late request or a late change of view the time to appear before
        // their absence is checked.
        QTest::qWait(20);
        QVERIFY(!essai.ecran->resultat());
        QVERIFY(essai.banc.serveur.requetes().isEmpty());
        QVERIFY(essai.bouton("renvoyerBrief"));
    }

    // Un refus que le travail n'offre pas ne fait rien.
    void refusNonOffert()
    {
        // The refuse action is missing from the list, yet its button is shown and enabled, as
        // cliquer() requires. The click must simply find no action and stop there.
        Essai essai(briefJson({{"actions", QJsonArray{action("approuver_brief", "Approuver"), action("renvoyer_brief", "Renvoyer")}}}));
        essai.cliquer(essai.bouton("refuserBrief"));
        QTest::qWait(50);
        QVERIFY(!essai.feuille());
        QVERIFY(essai.banc.serveur.requetes().isEmpty());
    }

    // --- par point de vente -------------------------------------------------

    void panneauParPoint_data()
    {
        QTest::addColumn<QJsonArray>("points");
        QTest::addColumn<QStringList>("blocages");
        QTest::addColumn<QString>("avancement");
        QTest::addColumn<bool>("approuver");
        // Approved points are counted over the total, and the points to correct are added after a
        // dot. In the next row there are none, so that part is left out, and the total of 1 gives
        // the singular.
        QTest::newRow("trois points")
            << QJsonArray{pointJson(11, "Lac 1", "approuve"), pointJson(12, "Marsa", "approuve"), pointJson(13, "Sfax", "a_corriger")}
            << QStringList{} << "2 / 3 points de vente approuvés · 1 à corriger" << true;
        QTest::newRow("un point en attente") << QJsonArray{pointJson(11, "Lac 1")} << QStringList{}
                                             << "0 / 1 point de vente approuvé" << true;
        // A reason for blocking hides the approval button, while sending back and refusing stay
        // available. The count alone would not do it: the first row has an unapproved point and
        // keeps its button.
        QTest::newRow("approbation bloquée")
            << QJsonArray{pointJson(11, "Lac 1"), pointJson(12, "Marsa", "approuve")}
            << QStringList{"Des points de vente attendent leur décision."} << "1 / 2 points de vente approuvés" << false;
    }
    void panneauParPoint()
    {
        QFETCH(QJsonArray, points);
        QFETCH(QStringList, blocages);
        QFETCH(QString, avancement);
        QFETCH(bool, approuver);
        Essai essai(briefPoints(points, {{"actions", troisActions(blocages)}}));
        QCOMPARE(essai.texte("avancement"), avancement);
        // bouton() sees visible buttons, so this one comparison covers both the row where approval
        // is offered and the row where it is not.
        QCOMPARE(essai.bouton("approuverBrief") != nullptr, approuver);
        QVERIFY(essai.bouton("renvoyerBrief"));
        QVERIFY(essai.bouton("refuserBrief"));
        QCOMPARE(essai.lignesPoints().size(), points.size());
    }

    void lignesDesPoints()
    {
        const QDateTime hier = QDateTime::currentDateTime().addDays(-1);
        // The three points cover the three forms of the row: decided with author and date, decided
        // with neither, and still waiting.
        QJsonObject decide = pointJson(11, "Lac 1", "approuve");
        decide.insert(QStringLiteral("brief_decide_par"), personne(1, "Léa Ben Salah"));
        decide.insert(QStringLiteral("brief_decide_le"), hier.toString(Qt::ISODate));
        Essai essai(briefPoints({decide, pointJson(12, "Marsa", "a_corriger"), pointJson(13, "Sfax")}));
        QCOMPARE(essai.etatDuPoint(0), QStringLiteral("Approuvé par Léa Ben Salah ") + Format::relatif(hier) + u'.');
        // With no author and no date, the sentence shrinks to the decision and its full stop.
        QCOMPARE(essai.etatDuPoint(1), QStringLiteral("Renvoyé pour correction."));
        // A decided point offers to cancel the decision and nothing else; a waiting one offers to
        // approve or to correct. The two sets do not appear together.
        QVERIFY(essai.boutonDuPoint(0, "annulerDecision"));
        QVERIFY(!essai.boutonDuPoint(0, "approuverPoint"));
        QCOMPARE(essai.boutonDuPoint(2, "approuverPoint")->text(), QStringLiteral("Approuver"));
        QCOMPARE(essai.boutonDuPoint(2, "corrigerPoint")->text(), QStringLiteral("À corriger…"));
        QVERIFY(!essai.boutonDuPoint(2, "annulerDecision"));
    }

    // Approuver un point quand d'autres attendent : posté tout de suite, l'écran garde son contenu.
    void approbationDirecte_data()
    {
        QTest::addColumn<int>("ligne");
        QTest::addColumn<QString>("boutonDuPoint");
        QTest::addColumn<QString>("decision");
        QTest::addColumn<QString>("message");
        // Marsa is approved while Sfax still waits, so this is not the last decision and no sheet
        // is needed. As the last one, it would open the sheet tested in feuilleDuPoint().
        QTest::newRow("approuver") << 1 << "approuverPoint" << "approuve" << "Point de vente « Marsa » approuvé";
        // Annuler une décision se poste toujours sans feuille, même pour le dernier point.
        QTest::newRow("annuler la décision") << 0 << "annulerDecision" << "en_attente" << "Décision sur « Lac 1 » annulée";
    }
    void approbationDirecte()
    {
        QFETCH(int, ligne);
        QFETCH(QString, boutonDuPoint);
        QFETCH(QString, decision);
        QFETCH(QString, message);
        // Lac 1 is already decided, for the cancellation row, Marsa is the point to approve, and
        // Sfax stays untouched so that its buttons can show the waiting state.
        const QJsonArray avant{pointJson(11, "Lac 1", "approuve"), pointJson(12, "Marsa"), pointJson(13, "Sfax")};
        Essai essai(briefPoints(avant));
        QJsonArray apres = avant;
        QJsonObject change = apres.at(ligne).toObject();
        change.insert(QStringLiteral("brief_decision"), decision);
        // An author without a date gives "Approuvé par" and the name, with no relative time. The
        // expected text can thus be a fixed one.
        change.insert(QStringLiteral("brief_decide_par"), personne(1, "Léa"));
        apres.replace(ligne, change);
        ReponseScriptee reponse = ReponseScriptee::json(texteJson(briefPoints(apres)));
        // The 200 ms keep the request under way while the next lines check that the decisions are
        // blocked.
        reponse.delaiAvantStatutMs = 200;
        const qint64 id = change.value(QStringLiteral("id")).toInteger();
        essai.banc.serveur.route("POST", cheminPoint.arg(id), reponse);

        essai.cliquer(essai.boutonDuPoint(ligne, boutonDuPoint));
        QVERIFY(!essai.feuille());
        // Pendant l'envoi, toutes les décisions attendent.
        QVERIFY(essai.ecran->occupe());
        // The lock reaches beyond the point concerned: the buttons of another point and those of
        // the whole work are disabled too.
        QVERIFY(!essai.boutonDuPoint(2, "approuverPoint")->isEnabled());
        QVERIFY(!essai.bouton("renvoyerBrief")->isEnabled());

        QVERIFY(attendreQue([&] { return !essai.fenetre.message().isEmpty(); }));
        QCOMPARE(essai.fenetre.message(), message);
        // A direct decision sends the decision alone, without a comment key, unlike the one that
        // goes through the sheet.
        QCOMPARE(objetJson(essai.banc.serveur.derniere().corps), (QJsonObject{{QStringLiteral("decision"), decision}}));
        QVERIFY(!essai.feuille());
        QVERIFY(!essai.ecran->resultat());
        QVERIFY(!essai.ecran->occupe());
        QCOMPARE(essai.actualisations.count(), 1);
        // Les données du chargeur sont remplacées, sans nouvelle lecture du travail.
        QCOMPARE(essai.banc.serveur.requetes().size(), 1);
        QCOMPARE(essai.ecran->chargeur()->donnees()->points_de_vente.at(ligne).brief_decision, decision);
        if (decision == u"approuve")
            QCOMPARE(essai.etatDuPoint(ligne), QStringLiteral("Approuvé par Léa."));
        else
            QVERIFY(essai.boutonDuPoint(ligne, "approuverPoint"));
        QVERIFY(essai.boutonDuPoint(2, "approuverPoint")->isEnabled());
        // Le menu des documents garde le travail du dernier chargement.
        QCOMPARE(essai.ecran->travailCharge()->points_de_vente.at(ligne).brief_decision,
                 avant.at(ligne).toObject().value(QStringLiteral("brief_decision")).toString(QStringLiteral("en_attente")));
    }

    void feuilleDuPoint_data()
    {
        QTest::addColumn<QJsonObject>("travail");
        QTest::addColumn<int>("ligne");
        QTest::addColumn<QString>("boutonDuPoint");
        QTest::addColumn<QString>("titre");
        QTest::addColumn<QString>("explication");
        QTest::addColumn<QString>("statutApres");
        QTest::addColumn<QStringList>("resultat"); // vide : le contenu reste

        // A lone point is also the last one, so approving it settles the whole brief. The sheet
        // announces this, and the result is the same as for an approval of the whole work.
        QTest::newRow("seul point, approuvé")
            << briefPoints({pointJson(11, "Lac 1")}) << 0 << "approuverPoint" << "approuver · Lac 1"
            << "Dernier point de vente : le brief est approuvé et le travail part en file d’impression. La production "
               "est prévenue."
            << "impression"
            << QStringList{"brief approuvé",
                           "La production est prévenue. Le travail passe à l’étape « impression » sur Mimaki et Roland."};
        // The returned status is "pret_impression" here and "impression" in the previous row; both
        // must lead to the same approved result.
        QTest::newRow("dernier point, matière qui manque")
            << briefPoints({pointJson(11, "Lac 1", "approuve"), pointJson(12, "Marsa")},
                           {{"besoins_matiere", QJsonArray{besoin("Vinyle blanc", false)}}})
            << 1 << "approuverPoint" << "approuver · Marsa"
            << "Dernier point de vente : le brief est approuvé et le travail part en file d’impression. La production "
               "est prévenue, avec le manque de Vinyle blanc."
            << "pret_impression"
            << QStringList{"brief approuvé",
                           "La production est prévenue. Le travail passe à l’étape « impression » sur Mimaki et Roland."};
        // Approving the last point does not approve the brief if another needs correcting. Lac 1
        // is to be corrected, so the sheet and the result announce a return to the designer and
        // name it.
        QTest::newRow("dernier point, un autre à corriger")
            << briefPoints({pointJson(11, "Lac 1", "a_corriger"), pointJson(12, "Marsa", "approuve"), pointJson(13, "Sfax")})
            << 2 << "approuverPoint" << "approuver · Sfax"
            << "Dernier point de vente : le brief retourne à Sarra Trabelsi pour corriger Lac 1. Les points de vente "
               "approuvés le restent."
            << "brief"
            << QStringList{"brief renvoyé", "Sarra Trabelsi reçoit une notification avec les corrections de Lac 1. Les "
                                            "points de vente approuvés le restent ; le travail revient à l’étape « brief "
                                            "d’impression »."};
        // Lac 1 has no decision yet, so the status does not move and the content stays. The empty
        // list tells the test to expect a message in place of a result.
        QTest::newRow("à corriger, d'autres attendent")
            << briefPoints({pointJson(11, "Lac 1"), pointJson(12, "Marsa")}) << 1 << "corrigerPoint" << "à corriger · Marsa"
            << "Le brief retournera à Sarra Trabelsi quand chaque point de vente sera décidé. Les points de vente "
               "approuvés le restent."
            << "brief_a_approuver" << QStringList{};
        QJsonObject sansInfographiste =
            briefPoints({pointJson(11, "Lac 1", "a_corriger"), pointJson(12, "Marsa", "approuve"), pointJson(13, "Sfax")});
        // Without a designer, the fallback is in lower case inside the sentence of the sheet and
        // has a capital at the start of the result.
        sansInfographiste.remove(QStringLiteral("infographiste"));
        // The list names the points to correct in their order, with the one being decided now
        // included: Lac 1 was already marked and Sfax joins it.
        QTest::newRow("dernier point à corriger, sans infographiste")
            << sansInfographiste << 2 << "corrigerPoint" << "à corriger · Sfax"
            << "Dernier point de vente : le brief retourne à l'infographie pour corriger Lac 1, Sfax. Les points de vente "
               "approuvés le restent."
            << "brief"
            << QStringList{"brief renvoyé", "L'infographie reçoit une notification avec les corrections de Lac 1, Sfax. "
                                            "Les points de vente approuvés le restent ; le travail revient à l’étape « "
                                            "brief d’impression »."};
    }
    void feuilleDuPoint()
    {
        QFETCH(QJsonObject, travail);
        QFETCH(int, ligne);
        QFETCH(QString, boutonDuPoint);
        QFETCH(QString, titre);
        QFETCH(QString, explication);
        QFETCH(QString, statutApres);
        QFETCH(QStringList, resultat);
        const bool corriger = boutonDuPoint == u"corrigerPoint";
        Essai essai(travail);
        // The reply changes the status and leaves the points as they were. In the last row Sfax is
        // thus still undecided in the reply, yet the result must name it: the names cannot come
        // from the reply alone.
        QJsonObject apres = travail;
        apres.insert(QStringLiteral("statut"), statutApres);
        const qint64 id = travail.value(QStringLiteral("points_de_vente")).toArray().at(ligne)[QStringLiteral("id")].toInteger();
        essai.banc.serveur.route("POST", cheminPoint.arg(id), ReponseScriptee::json(texteJson(apres)));

        essai.cliquer(essai.boutonDuPoint(ligne, boutonDuPoint));
        essai.attendreFeuille();
        QCOMPARE(essai.texteFeuille("titre"), titre);
        QCOMPARE(essai.texteFeuille("explication"), explication);
        // The legend about required fields appears just when there is one, that is for a
        // correction.
        QCOMPARE(essai.dansLaFeuille<LegendeObligatoire>() != nullptr, corriger);
        auto *commentaire = essai.dansLaFeuille<QPlainTextEdit>("commentaire");
        auto *confirmer = essai.dansLaFeuille<QPushButton>("confirmer");
        QCOMPARE(commentaire->accessibleName(),
                 corriger ? QStringLiteral("Ce qu’il faut corriger, obligatoire") : QStringLiteral("Commentaire"));
        QCOMPARE(essai.exemple(commentaire), corriger ? QStringLiteral("Ex. : la vitrine mesure 210 cm de large")
                                                      : QStringLiteral("Ex. : imprimer en priorité"));
        QCOMPARE(confirmer->text(), corriger ? QStringLiteral("Renvoyer pour correction") : QStringLiteral("Approuver"));
        // Une correction demande toujours son motif ; une approbation s'en passe.
        QCOMPARE(confirmer->isEnabled(), !corriger);
        // Spaces do not count as a reason, so the button stays disabled for a correction. For an
        // approval it was enabled from the start and stays so.
        QTest::keyClicks(commentaire, QStringLiteral("   "));
        QCOMPARE(confirmer->isEnabled(), !corriger);
        QTest::keyClicks(commentaire, QStringLiteral("Logo trop petit "));
        QVERIFY(confirmer->isEnabled());
        QVERIFY(essai.banc.serveur.requetes().isEmpty());

        essai.cliquer(confirmer);
        QVERIFY(attendreQue([&] { return !essai.feuille(); }));
        QCOMPARE(essai.banc.serveur.derniere().chemin, cheminPoint.arg(id));
        // Three spaces, then the text, then one space were typed; the body holds the text alone.
        // The decision is in the body here, as the path gives just the point.
        QCOMPARE(objetJson(essai.banc.serveur.derniere().corps),
                 (QJsonObject{{QStringLiteral("decision"), corriger ? QStringLiteral("a_corriger") : QStringLiteral("approuve")},
                              {QStringLiteral("commentaire"), QStringLiteral("Logo trop petit")}}));
        // Awaited rather than read at once, because the sheet may close before the change is
        // announced.
        QVERIFY(attendreQue([&] { return essai.actualisations.count() == 1; }));
        // When the brief still waits for other points, a short message confirms and the content
        // stays; when this decision closes it, the result view takes over. Only the Marsa row
        // takes the first path, hence the fixed name in the message.
        if (resultat.isEmpty()) {
            QVERIFY(attendreQue([&] { return !essai.fenetre.message().isEmpty(); }));
            QCOMPARE(essai.fenetre.message(), QStringLiteral("Point de vente « Marsa » à corriger"));
            QVERIFY(!essai.ecran->resultat());
        } else {
            essai.attendreResultat();
            QCOMPARE(essai.ecran->resultat()->first, resultat.at(0));
            QCOMPARE(essai.ecran->resultat()->second, resultat.at(1));
        }
    }

    // La feuille du point garde le commentaire et montre le seul message de l'erreur.
    void echecDansLaFeuilleDuPoint()
    {
        Essai essai(briefPoints({pointJson(11, "Lac 1"), pointJson(12, "Marsa")}));
        // The 400 reply carries both a detail and a list of errors. The sheet must show the detail
        // and leave the list out.
        essai.banc.serveur.route("POST", cheminPoint.arg(12),
                                 ReponseScriptee::json(R"({"detail":"Décision impossible.","erreurs":["a","b"]})", 400));
        essai.cliquer(essai.boutonDuPoint(1, "corrigerPoint"));
        essai.attendreFeuille();
        auto *commentaire = essai.dansLaFeuille<QPlainTextEdit>("commentaire");
        QTest::keyClicks(commentaire, QStringLiteral("Logo trop petit"));
        auto *feuille = essai.dansLaFeuille<ContenuFeuille>();
        essai.cliquer(essai.dansLaFeuille<QPushButton>("confirmer"));
        QVERIFY(attendreQue([&] { return !feuille->erreur().isEmpty(); }));
        QCOMPARE(feuille->erreur(), QStringLiteral("Décision impossible."));
        QVERIFY(essai.feuille());
        QCOMPARE(commentaire->toPlainText(), QStringLiteral("Logo trop petit"));
        // After a failure the sheet is ready for another try: text kept, button enabled again and
        // its label back in place.
        QVERIFY(essai.dansLaFeuille<QPushButton>("confirmer")->isEnabled());
        QCOMPARE(essai.dansLaFeuille<QPushButton>("confirmer")->text(), QStringLiteral("Renvoyer pour correction"));
        // Nothing changed on the server, so nothing is announced.
        QCOMPARE(essai.actualisations.count(), 0);

        // Fermée sans confirmer : rien de plus.
        essai.cliquer(feuille->boutonAnnuler());
        QVERIFY(attendreQue([&] { return !essai.feuille(); }));
        QTest::qWait(20);
        QCOMPARE(essai.actualisations.count(), 0);
        QVERIFY(!essai.ecran->resultat());
    }

    void echecDUnEnvoiDirect()
    {
        Essai essai(briefPoints({pointJson(11, "Lac 1"), pointJson(12, "Marsa")}));
        // For a 500, the detail sent by the server is not shown: a general message replaces it. A
        // 400, as in the previous test, shows its detail.
        essai.banc.serveur.route("POST", cheminPoint.arg(11), ReponseScriptee::json(R"({"detail":"x"})", 500));
        essai.cliquer(essai.boutonDuPoint(0, "approuverPoint"));
        QVERIFY(attendreQue([&] { return essai.fenetre.messageErreur(); }));
        QCOMPARE(essai.fenetre.message(), QStringLiteral("Le serveur rencontre un problème. Réessayez dans un instant."));
        // The lock set during the sending must also be lifted on failure, or the decisions would
        // stay disabled until the screen was opened again.
        QVERIFY(!essai.ecran->occupe());
        QVERIFY(essai.boutonDuPoint(0, "approuverPoint")->isEnabled());
        QCOMPARE(essai.actualisations.count(), 0);
        QVERIFY(!essai.ecran->resultat());
    }

    // --- actualisation pendant un travail en cours ----------------------------

    void actualisationGardeLeTravailEnCours_data()
    {
        QTest::addColumn<int>("cas");
        // The four cases share one test because they follow one plan: start something, refresh the
        // work during it, then check that it went on. The enum goes through int to fit the column.
        QTest::newRow("BAT en téléchargement") << int(batEnTelechargement);
        QTest::newRow("aperçu du BAT en lecture") << int(imageEnLecture);
        QTest::newRow("décision d'un point postée pendant la relecture") << int(envoiDirect);
        QTest::newRow("feuille d'un point confirmée pendant la relecture") << int(feuilleConfirmee);
    }
    void actualisationGardeLeTravailEnCours()
    {
        QFETCH(int, cas);
        // Each case has its own braces and builds its own Essai, as the initial work and the
        // routes differ.
        switch (CasRelecture(cas)) {
        case batEnTelechargement: {
            const QJsonObject travail = briefJson({{"bats", QJsonArray{batJson(2, "bat-v2.pdf")}}});
            Essai essai(travail);
            const QString fichier = QStringLiteral("/media/bats/bat-v2.pdf");
            ReponseScriptee pdf{200, {{"Content-Type", "application/pdf"}}, "%PDF-1.4"};
            // The download lasts 600 ms and the refresh has no added delay, so the new content
            // arrives while the file is still on its way.
            pdf.delaiAvantStatutMs = 600;
            essai.banc.serveur.route("GET", fichier, pdf);
            // A weak pointer, because the refresh could rebuild the view and delete this button.
            // The test would then see null and not a dangling address.
            QPointer<BoutonBat> bouton = montree<BoutonBat>(essai.ecran);
            QVERIFY(bouton);
            essai.cliquer(bouton);
            // Makes sure that the download has reached the server before the refresh starts;
            // otherwise the order being tested would not be certain.
            QVERIFY(attendreQue([&] { return essai.requetes("GET", fichier) == 1; }));
            essai.actualiser(relu(travail));
            essai.attendreRelecture();
            QCOMPARE(essai.texte("titre"), QStringLiteral("Relu"));
            // Le bouton montré est celui qui télécharge : un second appui ne relance rien.
            BoutonBat *apres = montree<BoutonBat>(essai.ecran);
            // Same title change, same widget: the button was carried over, along with its busy
            // state. A new button would be idle and would let a second download start.
            QCOMPARE(apres, bouton.data());
            QVERIFY(apres->occupe());
            QVERIFY(!apres->isEnabled());
            QTest::mouseClick(apres, Qt::LeftButton);
            // The bench's launcher notes the files it is asked to open, so the end of the download
            // can be seen without starting a viewer.
            QVERIFY(attendreQue([&] { return !essai.banc.lanceur.fichiersOuverts.isEmpty(); }));
            QVERIFY(attendreQue([&] { return bouton && !bouton->occupe(); }));
            QCOMPARE(essai.requetes("GET", fichier), 1);
            QCOMPARE(essai.requetes("GET", cheminTravail), 1);
            QCOMPARE(essai.banc.lanceur.fichiersOuverts.size(), 1);
            break;
        }
        case imageEnLecture: {
            // Starts without a BAT so that the preview is created by a refresh, after the slow
            // image route has been laid. With a BAT from the outset, the image would be asked for
            // during the construction of Essai.
            const QJsonObject sansBat = briefJson();
            Essai essai(sansBat);
            const QString fichier = QStringLiteral("/media/bats/bat-v3.png");
            ReponseScriptee image{200, {{"Content-Type", "image/png"}}, png()};
            image.delaiAvantStatutMs = 600;
            essai.banc.serveur.route("GET", fichier, image);
            // Un premier relu apporte le BAT, dont l'aperçu part en lecture.
            const QJsonObject avecBat = test::fusion(sansBat, {{"bats", QJsonArray{batJson(3, "bat-v3.png")}}});
            essai.actualiser(avecBat);
            essai.attendreRelecture();
            QPointer<ImageProtegee> apercu = essai.vue<ImageProtegee>("imageBat");
            QVERIFY(apercu);
            // The request has been received but its answer is held, so the state checked next is
            // still "attente" when the second refresh begins.
            QVERIFY(attendreQue([&] { return essai.requetes("GET", fichier) == 1; }));
            QCOMPARE(apercu->etat(), ImageProtegee::Etat::attente);
            essai.actualiser(relu(avecBat));
            essai.attendreRelecture();
            QCOMPARE(essai.texte("titre"), QStringLiteral("Relu"));
            // The preview must be the same object after the refresh. A new one would ask for the
            // file again, and the count below would be 2.
            QCOMPARE(essai.vue<ImageProtegee>("imageBat"), apercu.data());
            QVERIFY(attendreQue([&] { return apercu && apercu->etat() == ImageProtegee::Etat::image; }));
            QCOMPARE(essai.requetes("GET", fichier), 1);
            // Two refreshes were made here, the one that brings the BAT and the one that changes
            // the title, against one in the other cases.
            QCOMPARE(essai.requetes("GET", cheminTravail), 2);
            break;
        }
        case envoiDirect:
        case feuilleConfirmee: {
            const bool feuille = cas == feuilleConfirmee;
            const QJsonArray avant{pointJson(11, "Lac 1"), pointJson(12, "Marsa"), pointJson(13, "Sfax")};
            const QJsonObject travail = briefPoints(avant);
            Essai essai(travail);
            QJsonArray apres = avant;
            // The POST reply holds the new decision, while the slower GET reply prepared below
            // still has the point waiting. The two contradict each other on Marsa, and the
            // decision must win.
            apres.replace(1, test::fusion(avant.at(1).toObject(),
                                           {{"brief_decision", feuille ? "a_corriger" : "approuve"},
                                            {"brief_decide_par", personne(1, "Léa")}}));
            const QString chemin = cheminPoint.arg(12);
            essai.banc.serveur.route("POST", chemin, ReponseScriptee::json(texteJson(briefPoints(apres))));

            // La relecture part avant la décision ; sa réponse, lue avant elle, arrive après.
            essai.actualiser(relu(travail), feuille ? 1500 : 1000);
            if (feuille) {
                essai.cliquer(essai.boutonDuPoint(1, "corrigerPoint"));
                essai.attendreFeuille();
                QTest::keyClicks(essai.dansLaFeuille<QPlainTextEdit>("commentaire"), QStringLiteral("Logo"));
                essai.cliquer(essai.dansLaFeuille<QPushButton>("confirmer"));
            } else {
                essai.cliquer(essai.boutonDuPoint(1, "approuverPoint"));
            }
            QVERIFY(attendreQue([&] { return !essai.fenetre.message().isEmpty(); }));
            QCOMPARE(essai.fenetre.message(), feuille ? QStringLiteral("Point de vente « Marsa » à corriger")
                                                      : QStringLiteral("Point de vente « Marsa » approuvé"));
            // Proves that the decision was confirmed while the read was still under way. Without
            // this check, a fast read could end first and the test would pass without testing the
            // crossing.
            QVERIFY(essai.ecran->chargeur()->chargement());
            essai.attendreRelecture();
            // La décision reste montrée : plus rien à décider sur ce point.
            QCOMPARE(essai.etatDuPoint(1), feuille ? QStringLiteral("Renvoyé pour correction par Léa.")
                                                   : QStringLiteral("Approuvé par Léa."));
            QVERIFY(!essai.boutonDuPoint(1, "approuverPoint"));
            // The loaded data are checked as well as the label, since the next decision is worked
            // out from them.
            QCOMPARE(essai.ecran->chargeur()->donnees()->points_de_vente.at(1).brief_decision,
                     feuille ? QStringLiteral("a_corriger") : QStringLiteral("approuve"));
            QCOMPARE(essai.requetes("POST", chemin), 1);
            // The outdated answer is dealt with on the spot: no second read is made to recover the
            // right state.
            QCOMPARE(essai.requetes("GET", cheminTravail), 1);
            break;
        }
        }
    }

    // La réponse d'un envoi direct arrivée après la fermeture ne prévient personne.
    void reponseApresLaFermeture()
    {
        Essai essai(briefPoints({pointJson(11, "Lac 1"), pointJson(12, "Marsa")}));
        ReponseScriptee reponse = ReponseScriptee::json(texteJson(briefPoints({pointJson(11, "Lac 1", "approuve"), pointJson(12, "Marsa")})));
        // The answer is held for 200 ms so that the screen can be closed before it arrives.
        reponse.delaiAvantStatutMs = 200;
        essai.banc.serveur.route("POST", cheminPoint.arg(11), reponse);
        essai.cliquer(essai.boutonDuPoint(0, "approuverPoint"));
        // Waits for the request to reach the server, so that the closing falls between the sending
        // and the reply.
        QVERIFY(attendreQue([&] { return essai.banc.serveur.requetes().size() == 1; }));
        essai.fenetre.navigateur->revenirAuDebut();
        QVERIFY(attendreQue([&] { return !essai.ecran; }));
        // At 400 ms the reply, due at 200, has had time to come in. Checking earlier would prove
        // nothing about how it is handled.
        QTest::qWait(400);
        QCOMPARE(essai.actualisations.count(), 0);
        QVERIFY(essai.fenetre.message().isEmpty());
    }
};

// Creates the application and runs the slots of TestBrief. The .moc include that follows is
// required because the class with Q_OBJECT is defined in this .cpp file.
QTEST_MAIN(TestBrief)
#include "tst_brief.moc"
