// La fiche d'un magasin, vrais widgets hors écran contre le serveur de test : ses parties
// selon le magasin et le droit de gérer, la traçabilité, les sources touchables, la fiche
// modifiée montrée sans relecture, la suppression confirmée une seule fois, un fichier ajouté.

#include "ecrans/magasins.h"
#include "ecrans/magasins_formulaire.h"
#include "ecrans/magasins_mobilier.h"

#include "theme.h"
#include "widgets/champs.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"
#include "widgets/fichiers_banque.h"
#include "widgets/navigateur.h"

#include "support/fenetre_essai.h"

#include <QDialog>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using modeles::Magasin;
using test::attendreQue;
using test::ReponseScriptee;
using test::RequeteRecue;
using test::utilisateur;

namespace {

// The tests run the real shop sheet against a scripted HTTP server and compare what the widgets
// show with the JSON that was served. A test usually builds an Essai, which connects a user,
// scripts the GET of the sheet, pushes the page onto the navigator and waits until its content
// exists. The test then scripts any write routes it needs, clicks, and polls with attendreQue,
// because requests, dialogs and page changes complete in the event loop. The counter of sheet
// reads tells a view updated from a write's response apart from one that was loaded again.
const QString cheminFiche = QStringLiteral("/api/v1/magasins/11/");

// Builds the reference shop, then merges the keys of plus over it, so a test states only what
// differs: {"nom": "Lac 2"} gives the same shop titled "Carthage Lac 2". Many expected texts,
// counts and ids below derive from these values, so changing one here means updating those
// assertions.
QJsonObject magasinJson(const QJsonObject &plus = {})
{
    // The gaps are deliberate inputs. Element 112 has no name, quantity or size, element 111 has
    // only a fronton width, and just the first of the four source lines is a web address with a
    // scheme.
    QJsonObject m{
        {QStringLiteral("id"), 11},
        {QStringLiteral("enseigne"), QStringLiteral("Carthage")},
        {QStringLiteral("nom"), QStringLiteral("Lac")},
        {QStringLiteral("format"), QStringLiteral("hypermarche")},
        {QStringLiteral("format_libelle"), QStringLiteral("Hypermarché")},
        {QStringLiteral("gouvernorat"), QStringLiteral("Tunis")},
        {QStringLiteral("zone"), QStringLiteral("Grand Tunis et Nord")},
        {QStringLiteral("contact"), QStringLiteral("M. Ayed")},
        {QStringLiteral("remarques"), QStringLiteral("Pose avant 8 h.")},
        {QStringLiteral("sources"), QStringLiteral("https://intranet.example/releves/lac\nRelevé papier du 12 mars\n"
                                                   "www.example.com/sans-schema\nfile:///etc/passwd")},
        {QStringLiteral("latitude"), 36.8325},
        {QStringLiteral("longitude"), 10.2338},
        {QStringLiteral("mobilier"),
         QJsonArray{QJsonObject{{QStringLiteral("id"), 111}, {QStringLiteral("type"), QStringLiteral("tg")},
                                {QStringLiteral("nom"), QStringLiteral("entrée")}, {QStringLiteral("quantite"), 2},
                                {QStringLiteral("fronton_largeur_cm"), QStringLiteral("120.0")}},
                    QJsonObject{{QStringLiteral("id"), 112}, {QStringLiteral("type"), QStringLiteral("cp")}}}},
        {QStringLiteral("habillages"),
         QJsonArray{QJsonObject{{QStringLiteral("id"), 4}, {QStringLiteral("reference"), QStringLiteral("T-2026-004")},
                                {QStringLiteral("titre"), QStringLiteral("Rentrée scolaire")},
                                {QStringLiteral("client"), QStringLiteral("Carthage Distribution")},
                                {QStringLiteral("statut_libelle"), QStringLiteral("En pose")},
                                {QStringLiteral("date_pose"), QStringLiteral("2026-09-01T08:00:00")}}}},
        {QStringLiteral("fichiers"), QJsonArray{}},
        {QStringLiteral("cree_par"), QJsonObject{{QStringLiteral("id"), 1}, {QStringLiteral("nom"), QStringLiteral("Sami Trabelsi")}}},
        {QStringLiteral("cree_le"), QStringLiteral("2026-03-02T10:00:00")},
    };
    return test::fusion(m, plus);
}

// The right travels in the user's droits list. utilisateur(3) without this list is the same user
// in read-only mode, which droits() uses for its second row.
QJsonObject gerant()
{
    return utilisateur(3, {{QStringLiteral("droits"), QJsonArray{QStringLiteral("gerer_magasins")}}});
}

// Members are destroyed in reverse order, so the pending navigation task goes first, then the
// window with its page, and the server bench last. The route and page lambdas capture this, so an
// Essai has to stay at the address where it was built.
struct Essai {
    test::Banc banc;
    test::Fenetre fenetre;
    // A QPointer because the navigator can destroy the page, as after a confirmed deletion; it
    // then reads as null instead of dangling.
    QPointer<EcranMagasin> fiche;
    // Optional so that the task can start in the constructor body, after the route is in place,
    // and stay alive as long as the fixture.
    std::optional<QCoro::Task<QVariant>> tache;
    // Incremented on each GET of the sheet. It is 1 once the page has opened, and staying at 1
    // proves that a later change came without another read.
    int lectures = 0;

    // The order matters: connect the user, install the GET route, then push the page, since
    // opening the page triggers the read.
    explicit Essai(const QJsonObject &magasin = magasinJson(), const QJsonObject &moi = gerant())
    {
        banc.connecte(moi);
        const QByteArray corps = test::texteJson(magasin);
        // The body is serialized once, so each read returns the shop as it was at the start, even
        // after a scripted PATCH or POST. A stray second read would therefore bring the old values
        // back and be noticed.
        banc.serveur.route("GET", cheminFiche, [this, corps](const RequeteRecue &) {
            ++lectures;
            return ReponseScriptee::json(corps);
        });
        const Services services = banc.services();
        // The navigator calls this factory with the parent to use; the lambda keeps the pointer so
        // that tests can reach the page directly. Services is copied into the closure because the
        // local variable ends with the constructor.
        tache.emplace(fenetre.navigateur->pousser(PageOrvane{[this, services](QWidget *parent) -> QWidget * {
            fiche = new EcranMagasin(services, 11, parent);
            return fiche;
        }}));
        // contenu() stays null until the shop has been read, and the helpers below dereference it,
        // so the wait has to end before a test uses them.
        QVERIFY(attendreQue([&] { return fiche && fiche->contenu() != nullptr; }));
    }

    QStringList textes() const { return test::libellesDe(*fiche->contenu()); }
    // Null when no visible button carries this text, which lets tests check that an action is
    // missing as well as present.
    QPushButton *bouton(const QString &texte) const { return test::boutonVisible<QPushButton>(fiche, texte); }
    // findChildren also returns hidden sections, hence the visibility filter. Tests index the
    // result by position: with the reference shop, 0 is tg, 1 is cp and 2 is ac.
    QList<SectionMobilier *> sections() const
    {
        QList<SectionMobilier *> liste;
        for (SectionMobilier *s : fiche->contenu()->findChildren<SectionMobilier *>())
            if (s->isVisible())
                liste.append(s);
        return liste;
    }
    QStringList typesMontres() const
    {
        QStringList types;
        for (SectionMobilier *s : sections())
            types.append(s->type());
        return types;
    }
    // Searches from the window frame, not from the sheet, and ignores dialogs that exist but are
    // not shown. Null means no question is being asked.
    QDialog *question() const
    {
        for (QDialog *d : fenetre.cadre.findChildren<QDialog *>())
            if (d->objectName() == u"dialogueSuppression" && d->isVisible())
                return d;
        return nullptr;
    }
};

} // namespace

// Each test builds its own bench and window, so routes, counters and messages do not leak from one
// test or data row to the next.
class TestMagasinsFiche : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this slot once before the tests, so the theme is set before any widget is
    // created.
    void initTestCase() { appliquerTheme(*qApp); }

    // Ce que montre la fiche selon le magasin.
    void parties_data()
    {
        QTest::addColumn<QJsonObject>("plus");
        QTest::addColumn<QString>("sousLigne");
        // Listed in the order in which parties() probes the three labels, because the two lists
        // are compared element by element.
        QTest::addColumn<QStringList>("boutonsCarte");
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<bool>("habillages");
        const QJsonObject sansHabillage{{QStringLiteral("habillages"), QJsonArray{}}};
        // The ac section is expected although the shop has no ac element: a section can be shown
        // empty, and contenuDuMagasin() checks the text it then displays.
        QTest::newRow("magasin situé") << QJsonObject{} << "Hypermarché"
                                       << QStringList{"Ouvrir dans Google Maps", "Itinéraire"}
                                       << QStringList{"tg", "cp", "ac"} << true;
        // An empty nom makes the sheet stand for the whole chain. The coordinates are still in the
        // JSON, yet no map button is expected.
        QTest::newRow("fiche d'enseigne")
            << test::fusion(sansHabillage, {{QStringLiteral("nom"), QString()}})
            << "Hypermarché · mobilier commun à toute l’enseigne" << QStringList{} << QStringList{"tg", "cp", "ac"}
            << false;
        // The client's name takes the place of the format label in the subtitle, although
        // format_libelle is still filled in. The tg and cp elements come from the reference shop,
        // while vitrine and mur replace ac.
        QTest::newRow("agence d'un client, avec une TG")
            << QJsonObject{{QStringLiteral("format"), QStringLiteral("supermarche")},
                           {QStringLiteral("client"), 44},
                           {QStringLiteral("client_nom"), QStringLiteral("Espaces Kestal")}}
            << "agence de Espaces Kestal (client)" << QStringList{"Ouvrir dans Google Maps", "Itinéraire"}
            << QStringList{"tg", "cp", "vitrine", "mur"} << true;
        // Two rules in one row: a link alone allows opening the map but not a route, and an empty
        // format_libelle still gives "Hypermarché", which has to come from the format code.
        QTest::newRow("lien de carte sans position")
            << QJsonObject{{QStringLiteral("latitude"), QJsonValue::Null},
                           {QStringLiteral("longitude"), QJsonValue::Null},
                           {QStringLiteral("lien_maps"), QStringLiteral("https://maps.example/lac")},
                           {QStringLiteral("format_libelle"), QString()}}
            << "Hypermarché" << QStringList{"Ouvrir dans Google Maps"} << QStringList{"tg", "cp", "ac"} << true;
        // With neither link nor position, the single button left is a search.
        QTest::newRow("ni lien ni position, magasin sans habillage")
            << test::fusion(sansHabillage, {{QStringLiteral("latitude"), QJsonValue::Null},
                                            {QStringLiteral("longitude"), QJsonValue::Null}})
            << "Hypermarché" << QStringList{"Chercher dans Google Maps"} << QStringList{"tg", "cp", "ac"} << true;
    }
    void parties()
    {
        QFETCH(QJsonObject, plus);
        QFETCH(QString, sousLigne);
        QFETCH(QStringList, boutonsCarte);
        QFETCH(QStringList, types);
        QFETCH(bool, habillages);
        Essai essai(magasinJson(plus));
        QWidget *contenu = essai.fiche->contenu();
        QCOMPARE(contenu->findChild<QLabel *>(QStringLiteral("sousLigne"))->text(), sousLigne);
        QStringList carte;
        // Collects the labels that have a visible button, so one comparison covers both missing
        // and unexpected buttons.
        for (const char *texte : {"Ouvrir dans Google Maps", "Chercher dans Google Maps", "Itinéraire"})
            if (essai.bouton(QString::fromUtf8(texte)))
                carte.append(QString::fromUtf8(texte));
        QCOMPARE(carte, boutonsCarte);
        QCOMPARE(essai.typesMontres(), types);
        // Without a habillage the section must not exist at all; a hidden one would still be found
        // here and fail the row.
        QCOMPARE(contenu->findChild<QWidget *>(QStringLiteral("sectionHabillages")) != nullptr, habillages);
        // Les fichiers sont toujours là ; la barre du haut s'appelle « magasin ».
        QVERIFY(essai.fiche->sectionFichiers()->isVisible());
        QCOMPARE(essai.fiche->findChild<BarreDetail *>()->titre()->text(), QStringLiteral("magasin"));
        QCOMPARE(essai.lectures, 1);
    }

    void contenuDuMagasin()
    {
        Essai essai;
        const QStringList t = essai.textes();
        QVERIFY(t.contains(QStringLiteral("Carthage Lac")));
        QVERIFY(t.contains(QStringLiteral("Tunis · zone Grand Tunis et Nord")));
        // Coordinates are shown with six decimals, so 36.8325 becomes 36.832500.
        QVERIFY(t.contains(QStringLiteral("36.832500, 10.233800")));
        QVERIFY(t.contains(QStringLiteral("M. Ayed")));
        QVERIFY(t.contains(QStringLiteral("habillages · 1")));
        QVERIFY(t.contains(QStringLiteral("Rentrée scolaire")));
        // The line joins client, reference, status and date: "En pose" is put in lower case, and
        // 2026-09-01T08:00:00 is reduced to 01/09/2026.
        QVERIFY(t.contains(QStringLiteral("Carthage Distribution · T-2026-004 · en pose · 01/09/2026")));
        QVERIFY(t.contains(QStringLiteral("remarques")));
        QVERIFY(t.contains(QStringLiteral("Pose avant 8 h.")));
        QVERIFY(t.contains(QStringLiteral("Ajouté le 02/03/2026 par Sami Trabelsi")));
        // Les mobiliers : nommé avec son nombre, ou le sigle et le rang ; « à mesurer ».
        QList<SectionMobilier *> sections = essai.sections();
        QCOMPARE(sections.at(0)->lignes().size(), 1);
        QCOMPARE(sections.at(0)->lignes().first()->titre()->text(), QStringLiteral("entrée"));
        QVERIFY(test::libellesDe(*sections.at(0)->lignes().first()).contains(QStringLiteral("× 2")));
        // Only the fronton width was measured: "120.0" loses its useless decimal, and each missing
        // dimension becomes a question mark.
        QVERIFY(test::libellesDe(*sections.at(0)->lignes().first()).contains(QStringLiteral("120 × ? × ? cm")));
        // Without a name, the title is the type in capitals followed by its rank in the section,
        // hence "CP 1".
        QCOMPARE(sections.at(1)->lignes().first()->titre()->text(), QStringLiteral("CP 1"));
        QVERIFY(test::libellesDe(*sections.at(1)->lignes().first()).contains(QStringLiteral("à mesurer")));
        QVERIFY(test::libellesDe(*sections.at(2)).contains(QStringLiteral("Aucun élément mesuré : allée centrale (ac).")));

        // Les sources : une adresse web avec son schéma s'ouvre ; le reste est du texte.
        QStringList touchees;
        // Clicks every source line, including those that must not react. The list of names serves
        // to prove that all four were reached, so that the single link opened below means the
        // other three were ignored.
        for (QWidget *ligne : essai.fiche->contenu()->findChildren<QWidget *>(QStringLiteral("ligneSource"))) {
            QTest::mouseClick(ligne, Qt::LeftButton);
            touchees.append(ligne->accessibleName());
        }
        QCOMPARE(touchees.size(), 4);
        // The bench's launcher records links, so the test can compare exactly what was asked to
        // open.
        QCOMPARE(essai.banc.lanceur.liens, QList<QUrl>{QUrl(QStringLiteral("https://intranet.example/releves/lac"))});
    }

    // Sans le droit : ni modification, ni ajout, ni chevron, ni suppression, ni envoi de fichier.
    void droits_data()
    {
        QTest::addColumn<bool>("gerer");
        QTest::newRow("gérant") << true;
        QTest::newRow("lecture seule") << false;
    }
    void droits()
    {
        QFETCH(bool, gerer);
        Essai essai(magasinJson(), gerer ? gerant() : utilisateur(3));
        QCOMPARE(essai.bouton(QStringLiteral("Modifier la fiche")) != nullptr, gerer);
        QCOMPARE(essai.bouton(QStringLiteral("Supprimer ce magasin")) != nullptr, gerer);
        QCOMPARE(essai.bouton(QStringLiteral("Ajouter un gabarit ou une photo")) != nullptr, gerer);
        // Checks each line as well as the section's add button, since both depend on the right.
        // The ac section has no line, so only its button counts.
        for (SectionMobilier *s : essai.sections()) {
            QCOMPARE(s->boutonAjouter() != nullptr, gerer);
            for (LigneMobilier *l : s->lignes()) {
                QCOMPARE(l->touchable(), gerer);
                QCOMPARE(l->chevron() != nullptr, gerer);
            }
        }
        // Une ligne touchée sans le droit n'ouvre rien.
        QTest::mouseClick(essai.sections().first()->lignes().first(), Qt::LeftButton);
        // Lets pending events run first, so that a sheet opened late would be seen in the
        // read-only case.
        QCoreApplication::processEvents();
        QCOMPARE(essai.fenetre.feuille() != nullptr, gerer);
    }

    // The cases cover which parts of the sentence survive when a date or an author is missing.
    void tracabilite_data()
    {
        QTest::addColumn<QJsonObject>("plus");
        QTest::addColumn<QString>("attendu");
        const QJsonObject auteur{{QStringLiteral("id"), 2}, {QStringLiteral("nom"), QStringLiteral("Léa")}};
        QTest::newRow("créé et modifié")
            << QJsonObject{{QStringLiteral("modifie_le"), QStringLiteral("2026-04-05T09:00:00")},
                           {QStringLiteral("modifie_par"), auteur}}
            << "Ajouté le 02/03/2026 par Sami Trabelsi · modifié le 05/04/2026 par Léa";
        // A null author removes only the "par …" part; the date remains.
        QTest::newRow("créateur inconnu") << QJsonObject{{QStringLiteral("cree_par"), QJsonValue::Null}}
                                          << "Ajouté le 02/03/2026";
        // With no creation date and no author for the change, the modification date alone is not
        // shown and the text is empty.
        QTest::newRow("changement sans auteur, sans création")
            << QJsonObject{{QStringLiteral("cree_le"), QJsonValue::Null},
                           {QStringLiteral("modifie_le"), QStringLiteral("2026-04-05T09:00:00")}}
            << "";
    }
    void tracabilite()
    {
        QFETCH(QJsonObject, plus);
        QFETCH(QString, attendu);
        // A static function of the model, so neither window nor server is needed here.
        QCOMPARE(EcranMagasin::tracabilite(Magasin::json(magasinJson(plus))), attendu);
    }

    void lienSource_data()
    {
        QTest::addColumn<QString>("ligne");
        QTest::addColumn<bool>("lien");
        QTest::newRow("https") << "https://intranet.example/releves/lac" << true;
        // Surrounding blanks must not prevent recognition, as the sources are free text typed line
        // by line.
        QTest::newRow("http, blancs autour") << "  http://releve.example/1 " << true;
        QTest::newRow("sans schéma") << "www.example.com/releve" << false;
        QTest::newRow("mots") << "Relevé papier du 12 mars" << false;
        QTest::newRow("fichier local") << "file:///etc/passwd" << false;
        QTest::newRow("autre schéma") << "smb://serveur/partage" << false;
        // This parses as a URL with an https scheme and a path but no host, so checking the scheme
        // alone would not be enough.
        QTest::newRow("https sans hôte") << "https:releve" << false;
    }
    void lienSource()
    {
        QFETCH(QString, ligne);
        QFETCH(bool, lien);
        // Checks only whether a link is recognized; contenuDuMagasin() compares the URL actually
        // opened.
        QCOMPARE(EcranMagasin::lienSource(ligne).has_value(), lien);
    }

    // « Modifier la fiche » : la fiche enregistrée est montrée sans relecture ; renoncer ne
    // change rien et ne dit rien.
    void modification_data()
    {
        QTest::addColumn<bool>("enregistrer");
        QTest::newRow("enregistrée") << true;
        QTest::newRow("abandonnée") << false;
    }
    void modification()
    {
        QFETCH(bool, enregistrer);
        Essai essai;
        essai.banc.serveur.route("GET", QStringLiteral("/api/v1/clients/"), ReponseScriptee::json("[]"));
        // The server answers "Lac 2" although the test types nothing into the form, and the GET
        // route still says "Lac". The new title can therefore come only from the PATCH response.
        essai.banc.serveur.route("PATCH", cheminFiche,
                                 ReponseScriptee::json(test::texteJson(magasinJson({{QStringLiteral("nom"),
                                                                                     QStringLiteral("Lac 2")}}))));
        QTest::mouseClick(essai.bouton(QStringLiteral("Modifier la fiche")), Qt::LeftButton);
        // Two pages, because the form is stacked above the sheet, which stays alive underneath.
        QVERIFY(attendreQue([&] { return essai.fenetre.navigateur->pages().size() == 2; }));
        auto *formulaire = qobject_cast<FormulaireMagasin *>(essai.fenetre.navigateur->pageCourante());
        QVERIFY(formulaire);
        QCOMPARE(formulaire->champ(QStringLiteral("nom"))->text(), QStringLiteral("Lac"));
        QCOMPARE(formulaire->pucesEnseignes()->puces().size(), enseignesConnues().size());
        if (enregistrer)
            QTest::mouseClick(formulaire->boutonEnregistrer(), Qt::LeftButton);
        else
            Navigateur::fermer(formulaire);
        // Both ways out must bring the navigator back to the sheet alone before its state is
        // compared.
        QVERIFY(attendreQue([&] { return essai.fenetre.navigateur->pages().size() == 1; }));
        QCoreApplication::processEvents();
        QCOMPARE(essai.fiche->magasin()->titre(), enregistrer ? QStringLiteral("Carthage Lac 2") : QStringLiteral("Carthage Lac"));
        // Compares the label with the model, since updating one without the other would leave a
        // stale title on screen.
        QCOMPARE(essai.fiche->contenu()->findChild<QLabel *>(QStringLiteral("titreMagasin"))->text(),
                 essai.fiche->magasin()->titre());
        QCOMPARE(essai.fenetre.message(), enregistrer ? QStringLiteral("Fiche enregistrée.") : QString());
        QCOMPARE(essai.lectures, 1);
    }

    // Un double clic ne pose qu'une question et n'envoie qu'une suppression ; la fiche se ferme.
    void suppression()
    {
        Essai essai;
        int suppressions = 0;
        essai.banc.serveur.route("DELETE", cheminFiche, [&](const RequeteRecue &) {
            ++suppressions;
            return ReponseScriptee::vide();
        });
        QPushButton *bouton = essai.bouton(QStringLiteral("Supprimer ce magasin"));
        QTest::mouseClick(bouton, Qt::LeftButton);
        // No event loop has run since the click, so the flag and the disabled button must be set
        // synchronously; otherwise a second click could slip in before the question appears.
        QVERIFY(essai.fiche->suppressionEnCours());
        QVERIFY(!bouton->isEnabled());
        // Calls the method directly because the disabled button would swallow a second click. This
        // exercises the guard inside supprimer() itself.
        essai.fiche->supprimer();
        QVERIFY(attendreQue([&] { return essai.question() != nullptr; }));
        QDialog *question = essai.question();
        QCOMPARE(question->findChild<QLabel *>(QStringLiteral("titre"))->text(), QStringLiteral("Supprimer « Carthage Lac » ?"));
        QCOMPARE(question->findChild<QLabel *>(QStringLiteral("question"))->text(),
                 QStringLiteral("Son mobilier mesuré, ses photos et ses gabarits sont supprimés avec lui."));
        // Counts dialogs by name whatever their visibility, so a second question that is still
        // hidden would also be caught.
        QCOMPARE(essai.fenetre.cadre.findChildren<QDialog *>(QStringLiteral("dialogueSuppression")).size(), 1);
        QTest::mouseClick(question->findChild<QPushButton *>(QStringLiteral("confirmer")), Qt::LeftButton);
        // The sheet was the only page, so closing it leaves the navigator empty. From here the
        // test reads only the window and its own counter, not the page.
        QVERIFY(attendreQue([&] { return essai.fenetre.navigateur->pages().isEmpty(); }));
        QCOMPARE(suppressions, 1);
        QCOMPARE(essai.fenetre.message(), QStringLiteral("Carthage Lac retiré de la banque."));
    }

    void suppressionRefusee_data()
    {
        QTest::addColumn<bool>("serveurRefuse"); // faux : la question est annulée
        QTest::newRow("annulée") << false;
        QTest::newRow("refusée par le serveur") << true;
    }
    void suppressionRefusee()
    {
        QFETCH(bool, serveurRefuse);
        Essai essai;
        // The refusal is scripted for both rows, but the cancelled one must never reach it.
        essai.banc.serveur.route("DELETE", cheminFiche,
                                 ReponseScriptee::json(R"({"detail":"Magasin relié à un travail en cours."})", 400));
        QTest::mouseClick(essai.bouton(QStringLiteral("Supprimer ce magasin")), Qt::LeftButton);
        QVERIFY(attendreQue([&] { return essai.question() != nullptr; }));
        QTest::mouseClick(essai.question()->findChild<QPushButton *>(serveurRefuse ? QStringLiteral("confirmer")
                                                                                    : QStringLiteral("annuler")),
                          Qt::LeftButton);
        // The flag must fall after a cancellation as after a refusal, or the sheet could no longer
        // be deleted without reopening it.
        QVERIFY(attendreQue([&] { return !essai.fiche->suppressionEnCours(); }));
        QCOMPARE(essai.fenetre.navigateur->pages().size(), 1);
        QVERIFY(essai.fiche->boutonSupprimer()->isEnabled());
        // The server's detail text is shown as it is; cancelling says nothing.
        QCOMPARE(essai.fenetre.message(), serveurRefuse ? QStringLiteral("Magasin relié à un travail en cours.") : QString());
        // When the question is cancelled the last request is still a GET, which shows that no
        // DELETE was sent.
        QCOMPARE(essai.banc.serveur.requetes().last().methode, serveurRefuse ? QByteArray("DELETE") : QByteArray("GET"));
    }

    // Un fichier ajouté depuis la fiche : le magasin rendu remplace le montré, sans relecture,
    // et la section reste la même vue.
    void fichierAjoute()
    {
        Essai essai;
        // A QPointer distinguishes a section that was kept from one destroyed and rebuilt: it
        // becomes null on destruction, so the later pointer comparison cannot be fooled by a
        // reused address.
        QPointer<SectionFichiersBanque> section = essai.fiche->sectionFichiers();
        QJsonObject fichier{{QStringLiteral("id"), 9},           {QStringLiteral("type"), QStringLiteral("gabarit")},
                            {QStringLiteral("nom"), QString()},  {QStringLiteral("nom_fichier"), QStringLiteral("plan.pdf")},
                            {QStringLiteral("est_image"), false}, {QStringLiteral("url"), QStringLiteral("/media/m/plan.pdf")}};
        // The upload answers with the whole shop, now holding one file, and not with the file
        // alone. This is what lets the sheet refresh itself without a GET.
        essai.banc.serveur.route("POST", QStringLiteral("/api/v1/magasins/11/fichiers/"),
                                 ReponseScriptee::json(test::texteJson(magasinJson({{QStringLiteral("fichiers"),
                                                                                     QJsonArray{fichier}}})),
                                                       201));
        // The simulated picker needs its answer before the click that opens it.
        essai.banc.selecteurs.choisir(QStringLiteral("plan.pdf"), QByteArrayLiteral("%PDF"));
        QTest::mouseClick(essai.bouton(QStringLiteral("Ajouter un gabarit ou une photo")), Qt::LeftButton);
        QVERIFY(attendreQue([&] { return essai.fenetre.message() == u"Fichier ajouté."; }));
        QVERIFY(section);
        QCOMPARE(essai.fiche->sectionFichiers(), section.data());
        QCOMPARE(section->lignes().size(), 1);
        QCOMPARE(essai.fiche->magasin()->fichiers.size(), 1);
        QCOMPARE(essai.banc.selecteurs.ouvertures.first().titre, QStringLiteral("Photo, gabarit ou document du magasin"));
        QCOMPARE(essai.lectures, 1);
    }

    // Une ligne d'habillage ouvre son travail.
    void habillageOuvert()
    {
        Essai essai;
        // Opening the job page sends requests this test does not script; the default answer gives
        // them a 404. Only the request itself matters here, not the page's content.
        essai.banc.serveur.parDefaut(ReponseScriptee::json("{}", 404));
        QWidget *ligne = essai.fiche->contenu()->findChild<QWidget *>(QStringLiteral("ligneHabillage"));
        QVERIFY(ligne);
        QTest::mouseClick(ligne, Qt::LeftButton);
        QVERIFY(attendreQue([&] { return essai.fenetre.navigateur->pages().size() == 2; }));
        // Searches all the requests received, since the job page may send others as well. The 4 in
        // the path is the id of the reference habillage.
        QVERIFY(attendreQue([&] {
            for (const RequeteRecue &r : essai.banc.serveur.requetes())
                if (r.chemin == u"/api/v1/travaux/4/")
                    return true;
            return false;
        }));
    }

    // Une relecture pendant un envoi garde la section, son envoi et sa barre de progression.
    void relecturePendantEnvoi()
    {
        Essai essai;
        QPointer<SectionFichiersBanque> section = essai.fiche->sectionFichiers();
        ReponseScriptee lente = ReponseScriptee::json(test::texteJson(magasinJson()), 201);
        // Keeps the upload pending for three seconds, long enough for the read to start and finish
        // in the meantime.
        lente.delaiAvantStatutMs = 3000; // la relecture, elle, répond tout de suite
        essai.banc.serveur.route("POST", QStringLiteral("/api/v1/magasins/11/fichiers/"), lente);
        essai.banc.selecteurs.choisir(QStringLiteral("plan.pdf"), QByteArrayLiteral("%PDF"));
        QTest::mouseClick(section->boutonAjouter(), Qt::LeftButton);
        // The refresh must begin while the upload is running; clicking earlier would test an
        // ordinary read.
        QVERIFY(attendreQue([&] { return section->occupe(); }));
        QToolButton *actualiser = nullptr;
        for (QToolButton *b : essai.fiche->findChild<BarreDetail *>()->findChildren<QToolButton *>())
            if (b->toolTip() == u"Actualiser" || b->accessibleName() == u"Actualiser")
                actualiser = b;
        QVERIFY(actualiser);
        QTest::mouseClick(actualiser, Qt::LeftButton);
        // Both conditions are needed: the counter rises when the server receives the request,
        // whereas the loader goes idle only once the sheet has dealt with the response.
        QVERIFY(attendreQue([&] { return essai.lectures == 2 && !essai.fiche->chargeur()->chargement(); }));
        QVERIFY(section);
        QCOMPARE(essai.fiche->sectionFichiers(), section.data());
        // The upload must still be pending after the read, with its bar visible; a rebuilt section
        // would have lost both.
        QVERIFY(section->occupe());
        QVERIFY(section->progression()->isVisible());
        // The delayed response still reaches the section that sent the file, which then leaves its
        // busy state.
        QVERIFY(attendreQue([&] { return essai.fenetre.message() == u"Fichier ajouté."; }));
        QVERIFY(!section->occupe());
    }

    // Le premier chargement qui échoue montre le panneau d'erreur.
    void chargementEchoue()
    {
        // Essai is not used because its constructor waits for content that never arrives here. The
        // bench is declared before the window so that it outlives it.
        test::Banc banc;
        banc.connecte(gerant());
        banc.serveur.route("GET", cheminFiche, ReponseScriptee::json("{}", 404));
        test::Fenetre fenetre;
        auto *fiche = new EcranMagasin(banc.services(), 11);
        fenetre.poser(fiche);
        // The panel may exist without being shown, so its presence and its visibility are both
        // required.
        QVERIFY(attendreQue([&] { return fiche->findChild<ErreurChargement *>() != nullptr
                                         && fiche->findChild<ErreurChargement *>()->isVisible(); }));
        QVERIFY(fiche->contenu() == nullptr);
    }
};

// The class is declared in this .cpp with Q_OBJECT, so the generated moc code has to be included
// after it.
QTEST_MAIN(TestMagasinsFiche)
#include "tst_magasins_fiche.moc"
