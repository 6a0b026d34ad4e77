// La fiche d'un véhicule, vrais widgets hors écran contre le serveur de test : les pièces
// mesurées et celles qui restent à mesurer avec l'estimation du constructeur, les droits,
// les sources ouvertes par le lanceur, la traçabilité et la suppression.

#include "ecrans/vehicules_fiche.h"

#include "ecrans/vehicules.h"
#include "ecrans/vehicules_formulaires.h"
#include "theme.h"
#include "widgets/champs.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"
#include "widgets/fichiers_banque.h"
#include "widgets/navigateur.h"

#include "support/attente.h"
#include "support/environnement.h"
#include "support/fenetre_essai.h"

#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

using modeles::Vehicule;
using test::attendreQue;
using test::ReponseScriptee;
using test::utilisateur;

namespace {

// The width is sent as text and the height as a number on purpose, so the reading has to accept
// both forms. Shown, they give "120,5 × 85 cm".
QJsonObject mesure(qint64 id, const QString &piece, const QJsonObject &plus = {})
{
    QJsonObject o{{QStringLiteral("id"), id}, {QStringLiteral("piece"), piece},
                  {QStringLiteral("largeur_cm"), QStringLiteral("120.5")}, {QStringLiteral("hauteur_cm"), 85}};
    // A key in plus replaces the fixed value: passing hauteur_cm as 1000 gives the measure with
    // the four-digit height.
    for (auto it = plus.begin(); it != plus.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// The id is always 7, the one the routes of Ouverte use. The three dimensions are texts in
// millimetres, as the manufacturer's figures are stored, and plus can turn them into a range, a
// blank or an empty text.
QJsonObject vehiculeJson(const QString &categorie, const QJsonObject &plus = {})
{
    QJsonObject o{{QStringLiteral("id"), 7},
                  {QStringLiteral("marque"), QStringLiteral("Fiat")},
                  {QStringLiteral("modele"), QStringLiteral("Ducato")},
                  {QStringLiteral("generation"), QStringLiteral("III")},
                  {QStringLiteral("categorie"), categorie},
                  {QStringLiteral("longueur"), QStringLiteral("5413")},
                  {QStringLiteral("largeur"), QStringLiteral("2050")},
                  {QStringLiteral("hauteur"), QStringLiteral("2524")}};
    for (auto it = plus.begin(); it != plus.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// Goes through the reading the application uses, so the tests of plain functions start from a
// vehicle built the same way as one received from the server.
Vehicule lu(const QJsonObject &o)
{
    return Vehicule::json(o);
}

// « titre = valeur » pour chaque ligne, un « * » devant celles qui restent à mesurer.
QStringList lignes(const EcranVehicule *fiche)
{
    // Keeps the order of the widgets, so comparing the result with a fixed list checks the sorting
    // of the parts as well as their titles and values.
    QStringList sortie;
    for (const LigneFicheVehicule *l : fiche->lignesMesures())
        sortie.append((l->genre() == LigneFicheVehicule::Genre::aMesurer ? QStringLiteral("*") : QString()) + l->titre()
                      + QStringLiteral(" = ") + l->valeur());
    return sortie;
}

// Opens the page of vehicle 7 as the application would, pushed on a navigator, with the bench that
// answers it. The order of the members counts: they are destroyed from last to first, so the
// window disappears before the bench whose services the page holds. The function given to pousser
// captures this, so the object must stay where it was built.
struct Ouverte {
    test::Banc banc;
    std::unique_ptr<test::Fenetre> fenetre;
    // A QPointer turns null by itself when the page is destroyed, so the tests can use it to check
    // that the page is still alive.
    QPointer<EcranVehicule> fiche;
    // Optional because the task can start only once the window exists, in the body of the
    // constructor. A test that wants the result of the page moves the task out and waits for it.
    std::optional<QCoro::Task<QVariant>> tache;

    Ouverte(const QJsonObject &vehicule, bool droit, bool bureau = false)
    {
        // Without the right the user gets an empty list of rights, not a missing key.
        banc.connecte(utilisateur(3, {{QStringLiteral("droits"),
                                       droit ? QJsonArray{QStringLiteral("gerer_vehicules")} : QJsonArray{}}}));
        // The route is set before the page is built, so that the first reading finds its answer
        // ready.
        banc.serveur.route("GET", QStringLiteral("/api/v1/vehicules/7/"),
                           ReponseScriptee::json(QJsonDocument(vehicule).toJson()));
        fenetre = std::make_unique<test::Fenetre>(bureau);
        // The navigator receives a function that builds the page, not the page itself, and
        // supplies the parent. The pointer is kept in fiche on the way, since pousser returns the
        // task and not the widget.
        tache.emplace(fenetre->navigateur->pousser(PageOrvane{[this](QWidget *parent) -> QWidget * {
            fiche = new EcranVehicule(banc.services(), 7, parent);
            return fiche;
        }}));
    }

    // The page exists before its vehicle does, hence the two conditions, in this order. It returns
    // the outcome of the wait, so callers wrap it in QVERIFY and stop there if the vehicle never
    // arrives.
    bool charge() { return attendreQue([this] { return fiche && fiche->vehicule().has_value(); }); }
};

} // namespace

// The first tests call plain functions and need no window; those from piecesMesureesEtAMesurer on
// open a real page through Ouverte, a new one for each test or data row, so nothing passes from
// one to the next.
class TestVehiculesFiche : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { appliquerTheme(*qApp); }

    void mmEnCmConvertit_data();
    void mmEnCmConvertit();
    void estimation_data();
    void estimation();
    void lienDesSources_data();
    void lienDesSources();
    void tracabilite();

    void piecesMesureesEtAMesurer_data();
    void piecesMesureesEtAMesurer();
    void enTeteEtDimensions();
    void sansLeDroit();
    void sourcesOuvertes();
    void mesureDepuisUneLigne();
    void suppression();
    void suppressionRefusee();
};

void TestVehiculesFiche::mmEnCmConvertit_data()
{
    QTest::addColumn<QString>("texte");
    QTest::addColumn<QString>("attendu");
    // The conversion divides by ten and writes the decimal with a comma: 5413 gives 541,3.
    QTest::newRow("un nombre") << QStringLiteral("5413") << QStringLiteral("541,3");
    // Runs of digits are converted one by one and the text between them stays. A zero decimal
    // isn't written: 1800 gives 180, not 180,0.
    QTest::newRow("une plage") << QStringLiteral("1800–1880") << QStringLiteral("180–188");
    // A space ends a run, so "5 413" isn't read as one number: the 5 is too short and stays, while
    // 413 becomes 41,3.
    QTest::newRow("espace des milliers") << QStringLiteral("5 413") << QStringLiteral("5 41,3");
    // Runs of one or two digits are left alone, which protects version names such as L2H2, and 99
    // with them.
    QTest::newRow("courtes suites gardées") << QStringLiteral("L2H2 99 mm") << QStringLiteral("L2H2 99 mm");
    // The result is grouped by thousands: 12345 mm make 1234,5 cm, written 1 234,5.
    QTest::newRow("des milliers de cm") << QStringLiteral("12345") << QStringLiteral("1 234,5");
    // These twenty digits are beyond a signed 64-bit integer, whose limit is about 9.2 × 10^18.
    // The text comes back as it was and not as a wrong number.
    QTest::newRow("trop long, gardé") << QStringLiteral("12345678901234567890") << QStringLiteral("12345678901234567890");
    QTest::newRow("vide") << QString() << QString();
}

void TestVehiculesFiche::mmEnCmConvertit()
{
    QFETCH(QString, texte);
    QFETCH(QString, attendu);
    QCOMPARE(mmEnCm(texte), attendu);
}

// An empty expected text stands for no estimate at all; the rows cover the two parts that can have
// one and the reasons for having none.
void TestVehiculesFiche::estimation_data()
{
    QTest::addColumn<QJsonObject>("vehicule");
    QTest::addColumn<QString>("piece");
    QTest::addColumn<QString>("attendu"); // vide : aucune
    // The side takes the overall length and height: 5413 and 2524 mm become 541,3 × 252,4 cm.
    QTest::newRow("côté d'un fourgon") << vehiculeJson(QStringLiteral("fourgon")) << QStringLiteral("cote")
                                       << QStringLiteral("≈ 541,3 × 252,4 cm");
    // The back takes the width in place of the length: 2050 mm become 205 cm, with the same
    // height.
    QTest::newRow("arrière d'un fourgon") << vehiculeJson(QStringLiteral("fourgon")) << QStringLiteral("arriere")
                                          << QStringLiteral("≈ 205 × 252,4 cm");
    // A range goes through whole: 1800–1880 gives 180–188, and the height 1810 gives 181.
    QTest::newRow("plage d'une fourgonnette")
        << vehiculeJson(QStringLiteral("fourgonnette"), {{QStringLiteral("largeur"), QStringLiteral("1800–1880")},
                                                         {QStringLiteral("hauteur"), QStringLiteral("1810")}})
        << QStringLiteral("arriere") << QStringLiteral("≈ 180–188 × 181 cm");
    // Overall dimensions say nothing about a bonnet, so this part has no estimate even when all
    // three are known.
    QTest::newRow("autre pièce") << vehiculeJson(QStringLiteral("fourgon")) << QStringLiteral("capot") << QString();
    // The category counts too: a pick-up has the same three dimensions in this data and still gets
    // no estimate for its side.
    QTest::newRow("pick-up") << vehiculeJson(QStringLiteral("pick_up")) << QStringLiteral("cote") << QString();
    // A blank height counts as missing, and one missing dimension cancels the estimate: there is
    // no half result with the length alone.
    QTest::newRow("sans hauteur")
        << vehiculeJson(QStringLiteral("fourgon"), {{QStringLiteral("hauteur"), QStringLiteral(" ")}})
        << QStringLiteral("cote") << QString();
}

void TestVehiculesFiche::estimation()
{
    QFETCH(QJsonObject, vehicule);
    QFETCH(QString, piece);
    QFETCH(QString, attendu);
    // value_or turns the absent estimate into the empty text that the data rows use for it.
    QCOMPARE(estimationConstructeur(lu(vehicule), piece).value_or(QString()), attendu);
}

void TestVehiculesFiche::lienDesSources_data()
{
    QTest::addColumn<QString>("ligne");
    QTest::addColumn<QString>("lien"); // vide : ne s'ouvre pas
    // The blanks around the address are removed before it is read.
    QTest::newRow("https") << QStringLiteral(" https://constructeur.example/ducato ")
                           << QStringLiteral("https://constructeur.example/ducato");
    QTest::newRow("http") << QStringLiteral("http://forum.example/a?b=1") << QStringLiteral("http://forum.example/a?b=1");
    QTest::newRow("texte") << QStringLiteral("Catalogue carrossier 2021, page 14") << QString();
    // A colon in a sentence doesn't make it a link: the part before it isn't a web scheme.
    QTest::newRow("deux points sans schéma") << QStringLiteral("Note : mesurer à vide") << QString();
    // A well-formed address isn't enough. The scheme has to be http or https, so a local file, a
    // script or a network share gives no link.
    QTest::newRow("fichier local") << QStringLiteral("file:///etc/passwd") << QString();
    QTest::newRow("script") << QStringLiteral("javascript:alert(1)") << QString();
    QTest::newRow("partage réseau") << QStringLiteral("smb://serveur/gabarits") << QString();
    // The scheme is right here but nothing follows it as a host: without the two slashes,
    // "relatif" is a path. No link is given.
    QTest::newRow("sans hôte") << QStringLiteral("https:relatif") << QString();
}

void TestVehiculesFiche::lienDesSources()
{
    QFETCH(QString, ligne);
    QFETCH(QString, lien);
    // A refused line gives no value, replaced by an empty QUrl whose text is empty, as the data
    // rows expect.
    QCOMPARE(lienSourceVehicule(ligne).value_or(QUrl()).toString(), lien);
}

void TestVehiculesFiche::tracabilite()
{
    const QJsonObject createur{{QStringLiteral("id"), 3}, {QStringLiteral("nom"), QStringLiteral("Leila Trabelsi")}};
    const QJsonObject modificateur{{QStringLiteral("id"), 6}, {QStringLiteral("nom"), QStringLiteral("Nadia Gharbi")}};
    // With neither date the text is empty, not a sentence with holes.
    QCOMPARE(EcranVehicule::tracabilite(lu(vehiculeJson(QStringLiteral("fourgon")))), QString());
    // The dates come as ISO texts with a time and are shown as day, month and year, without the
    // time. The two halves are joined by a middle dot.
    QCOMPARE(EcranVehicule::tracabilite(lu(vehiculeJson(
                 QStringLiteral("fourgon"), {{QStringLiteral("cree_le"), QStringLiteral("2026-03-02T10:00:00")},
                                             {QStringLiteral("cree_par"), createur},
                                             {QStringLiteral("modifie_le"), QStringLiteral("2026-03-04T10:00:00")},
                                             {QStringLiteral("modifie_par"), modificateur}}))),
             QStringLiteral("Ajouté le 02/03/2026 par Leila Trabelsi · modifié le 04/03/2026 par Nadia Gharbi"));
    // Une modification sans auteur ne se dit pas ; une création sans auteur, si.
    QCOMPARE(EcranVehicule::tracabilite(lu(vehiculeJson(
                 QStringLiteral("fourgon"), {{QStringLiteral("cree_le"), QStringLiteral("2026-03-02T10:00:00")},
                                             {QStringLiteral("modifie_le"), QStringLiteral("2026-03-04T10:00:00")}}))),
             QStringLiteral("Ajouté le 02/03/2026"));
}

void TestVehiculesFiche::piecesMesureesEtAMesurer_data()
{
    QTest::addColumn<QJsonObject>("vehicule");
    QTest::addColumn<QStringList>("attendu");
    // With no measure the page still has eight rows, one for each known part and in this fixed
    // order. Other tests rely on the positions: 5 is "Arrière total" and 7 is "Capot".
    QTest::newRow("fourgon sans mesure")
        << vehiculeJson(QStringLiteral("fourgon"))
        << QStringList{QStringLiteral("*Côté total = ≈ 541,3 × 252,4 cm"), QStringLiteral("*Aile = —"),
                       QStringLiteral("*Porte cabine = —"),  QStringLiteral("*Côté cabine = —"),
                       QStringLiteral("*Porte latérale = —"), QStringLiteral("*Arrière total = ≈ 205 × 252,4 cm"),
                       QStringLiteral("*Portes arrière = —"), QStringLiteral("*Capot = —")};
    // The same eight rows, but a dash even for the side and the back: the dimensions are there and
    // the category rules the estimate out.
    QTest::newRow("pick-up sans mesure")
        << vehiculeJson(QStringLiteral("pick_up"))
        << QStringList{QStringLiteral("*Côté total = —"), QStringLiteral("*Aile = —"), QStringLiteral("*Porte cabine = —"),
                       QStringLiteral("*Côté cabine = —"), QStringLiteral("*Porte latérale = —"),
                       QStringLiteral("*Arrière total = —"), QStringLiteral("*Portes arrière = —"), QStringLiteral("*Capot = —")};
    // A measured part replaces its row to measure, and two measures of one part give two rows in
    // the order received. The label sent by the server wins over the client's, hence "Porte" and
    // then "Porte cabine". The known parts come first; "autre" and the unknown "hayon" follow in
    // the order received, ids 1, 3 and 5. A precision serves as the title of an "autre", and an
    // unknown part shows its code.
    QTest::newRow("deux portes, autre et pièce inconnue")
        << vehiculeJson(QStringLiteral("fourgon"),
                        {{QStringLiteral("mesures"),
                          QJsonArray{mesure(1, QStringLiteral("autre"), {{QStringLiteral("precision"), QStringLiteral("Toit")}}),
                                     mesure(2, QStringLiteral("porte"), {{QStringLiteral("piece_libelle"), QStringLiteral("Porte")}}),
                                     mesure(3, QStringLiteral("hayon")),
                                     mesure(4, QStringLiteral("porte")),
                                     mesure(5, QStringLiteral("autre")),
                                     mesure(6, QStringLiteral("cote"), {{QStringLiteral("hauteur_cm"), 1000}})}}})
        << QStringList{QStringLiteral("Côté total = 120,5 × 1 000 cm"), QStringLiteral("*Aile = —"),
                       QStringLiteral("Porte = 120,5 × 85 cm"),       QStringLiteral("Porte cabine = 120,5 × 85 cm"),
                       QStringLiteral("*Côté cabine = —"),            QStringLiteral("*Porte latérale = —"),
                       QStringLiteral("*Arrière total = ≈ 205 × 252,4 cm"), QStringLiteral("*Portes arrière = —"),
                       QStringLiteral("*Capot = —"),                  QStringLiteral("Toit = 120,5 × 85 cm"),
                       QStringLiteral("hayon = 120,5 × 85 cm"),       QStringLiteral("Autre pièce = 120,5 × 85 cm")};
}

void TestVehiculesFiche::piecesMesureesEtAMesurer()
{
    QFETCH(QJsonObject, vehicule);
    QFETCH(QStringList, attendu);
    // Opened with the right to manage, because the rows to measure are expected to be active
    // further down.
    Ouverte o(vehicule, true);
    QVERIFY(o.charge());
    QCOMPARE(lignes(o.fiche), attendu);
    // La ligne d'une estimation le dit ; les autres n'ont pas de petite ligne.
    for (const LigneFicheVehicule *l : o.fiche->lignesMesures()) {
        // Measured rows have details of their own, checked in enTeteEtDimensions.
        if (l->genre() != LigneFicheVehicule::Genre::aMesurer)
            continue;
        // The dash is the value of a row without an estimate, so anything else in its place is
        // one.
        const bool estime = l->valeur() != QStringLiteral("—");
        QCOMPARE(l->details(), estime ? QStringList{QStringLiteral("hors tout du constructeur, à mesurer")} : QStringList{});
        QVERIFY(l->actif());
    }
}

void TestVehiculesFiche::enTeteEtDimensions()
{
    const QJsonObject mesureur{{QStringLiteral("id"), 3}, {QStringLiteral("nom"), QStringLiteral("Leila Trabelsi")}};
    // The same vehicle with nearly all its texts filled in, the width emptied and two measures,
    // one with an author and one without. The last argument asks for the desktop layout.
    Ouverte o(vehiculeJson(QStringLiteral("fourgon"),
                           {{QStringLiteral("version"), QStringLiteral("L2H2")},
                            {QStringLiteral("annees"), QStringLiteral("2006→")},
                            {QStringLiteral("fiabilite"), QStringLiteral("une_source")},
                            {QStringLiteral("jumeaux"), QStringLiteral("Peugeot Boxer II")},
                            {QStringLiteral("largeur"), QString()},
                            {QStringLiteral("remarques"), QStringLiteral("Barres de toit.")},
                            {QStringLiteral("mesures"),
                             QJsonArray{mesure(1, QStringLiteral("cote"),
                                               {{QStringLiteral("precision"), QStringLiteral("Gauche")},
                                                {QStringLiteral("remarque"), QStringLiteral("Hors roue")},
                                                {QStringLiteral("mesure_par"), mesureur},
                                                {QStringLiteral("mesure_le"), QStringLiteral("2026-03-02T10:00:00")}}),
                                        mesure(2, QStringLiteral("capot"),
                                               {{QStringLiteral("mesure_le"), QStringLiteral("2026-03-03T10:00:00")}})}}}),
              true, true);
    QVERIFY(o.charge());
    const QStringList textes = test::libellesDe(*o.fiche);
    QVERIFY(textes.contains(QStringLiteral("Fiat Ducato")));
    // Generation and years share one line, joined by a middle dot.
    QVERIFY(textes.contains(QStringLiteral("III · 2006→")));
    QVERIFY(textes.contains(QStringLiteral("Fourgon"))); // sans carrosserie, la catégorie
    QVERIFY(textes.contains(QStringLiteral("Barres de toit.")));
    // Found by object name, because the label alone could also appear elsewhere on the page.
    auto *fiabilite = o.fiche->findChild<Etiquette *>(QStringLiteral("fiabilite"));
    QVERIFY(fiabilite);
    QCOMPARE(fiabilite->texte(), QStringLiteral("Une source"));
    QCOMPARE(fiabilite->ton(), TonEtiquette::alerte);
    QVERIFY(o.fiche->findChild<QLabel *>(QStringLiteral("jumeaux"))->text().contains(QStringLiteral("Peugeot Boxer II")));
    // Les petites lignes d'une mesure, et « mesuré par » suivi de la date seule sans mesureur.
    const QList<LigneFicheVehicule *> rangs = o.fiche->lignesMesures();
    // The order of the small lines is fixed: precision, remark, then who measured and when. Here
    // the precision stays a detail, since the part is a known one and has its own title.
    QCOMPARE(rangs.at(0)->details(), (QStringList{QStringLiteral("Gauche"), QStringLiteral("Hors roue"),
                                                  QStringLiteral("mesuré par Leila Trabelsi, 02/03/2026")}));
    // The measured side took the place of its row to measure, so the eight positions haven't moved
    // and the bonnet is still at index 7.
    QCOMPARE(rangs.at(7)->titre(), QStringLiteral("Capot"));
    QCOMPARE(rangs.at(7)->details(), QStringList{QStringLiteral("mesuré par 03/03/2026")});
    // Les dimensions telles que tapées, suivies de « mm » ; la largeur vide n'a pas de ligne.
    auto *dimensions = o.fiche->findChild<QWidget *>(QStringLiteral("dimensionsConstructeur"));
    // Label and value are joined with an equals sign, so a single comparison checks the pairs,
    // their order and the absence of any other row.
    QList<QString> valeurs;
    for (const LigneValeur *l : dimensions->findChildren<LigneValeur *>())
        valeurs.append(l->libelle()->text() + u'=' + l->valeur()->text());
    // The section keeps the manufacturer's millimetres and doesn't convert them to centimetres as
    // the estimates do: 5413 stays 5413.
    QCOMPARE(valeurs, (QList<QString>{QStringLiteral("Longueur=5413 mm"), QStringLiteral("Hauteur=2524 mm")}));

    // Sans dimension du tout : la ligne grise.
    Ouverte vide(vehiculeJson(QStringLiteral("fourgon"), {{QStringLiteral("longueur"), QString()},
                                                          {QStringLiteral("largeur"), QString()},
                                                          {QStringLiteral("hauteur"), QString()}}),
                 false);
    QVERIFY(vide.charge());
    // The section isn't left empty: when the three dimensions are all missing, a sentence takes
    // the place of the rows.
    QVERIFY(test::libellesDe(*vide.fiche).contains(QStringLiteral("Aucune dimension du constructeur.")));
}

void TestVehiculesFiche::sansLeDroit()
{
    Ouverte o(vehiculeJson(QStringLiteral("fourgon"), {{QStringLiteral("mesures"), QJsonArray{mesure(1, QStringLiteral("cote"))}}}),
              false);
    QVERIFY(o.charge());
    // Without the right the three buttons aren't created, so their accessors return null and
    // callers must test for it.
    QVERIFY(!o.fiche->boutonModifier());
    QVERIFY(!o.fiche->boutonMesure());
    QVERIFY(!o.fiche->boutonSupprimer());
    // Looks for the button by its text as well, in case the page showed one that its accessor
    // doesn't return.
    QVERIFY(!test::boutonVisible(o.fiche, QStringLiteral("Supprimer ce véhicule")));
    // La section des fichiers est en lecture seule.
    auto *fichiers = qobject_cast<SectionFichiersBanque *>(o.fiche->sectionFichiers());
    QVERIFY(fichiers);
    QVERIFY(!fichiers->gerer());
    // The page has one measured row and seven to measure, and neither kind may react: a click must
    // open neither the form for a new measure nor the one that edits it.
    for (LigneFicheVehicule *l : o.fiche->lignesMesures()) {
        QVERIFY(!l->actif());
        QTest::mouseClick(l, Qt::LeftButton);
    }
    // Gives a queued opening the chance to happen before the check that no sheet is open.
    QCoreApplication::processEvents();
    QVERIFY(!o.fenetre->feuille());
}

void TestVehiculesFiche::sourcesOuvertes()
{
    // Opened without the right to manage: reading the sources and following their links doesn't
    // depend on it.
    Ouverte o(vehiculeJson(QStringLiteral("fourgon"),
                           {{QStringLiteral("sources"),
                             QStringLiteral("https://constructeur.example/ducato\n\n  Catalogue 2021  \nfile:///etc/passwd\n")}}),
              false);
    QVERIFY(o.charge());
    const QList<QWidget *> sources = o.fiche->lignesSources();
    // The text is cut at line ends and blank lines are dropped: of the five pieces, the one in the
    // middle and the one after the last line end are empty, which leaves three.
    QCOMPARE(sources.size(), 3);
    // The blanks around the text are gone, while a source that isn't a link still has its row.
    QCOMPARE(sources.at(1)->accessibleName(), QStringLiteral("Catalogue 2021"));
    // All three rows are clicked, so that the plain text and the local file get their chance to
    // reach the launcher too.
    for (QWidget *source : sources)
        QTest::mouseClick(source, Qt::LeftButton, {}, QPoint(4, 4));
    // Seule l'adresse web part au lanceur.
    QVERIFY(attendreQue([&] { return o.banc.lanceur.liens.size() == 1; }));
    // The address arrives whole and unchanged.
    QCOMPARE(o.banc.lanceur.liens.first(), QUrl(QStringLiteral("https://constructeur.example/ducato")));
}

void TestVehiculesFiche::mesureDepuisUneLigne()
{
    Ouverte o(vehiculeJson(QStringLiteral("fourgon"), {{QStringLiteral("version"), QStringLiteral("L2H2")}}), true);
    QVERIFY(o.charge());
    // Kept as a QPointer to tell two cases apart after the save: a section destroyed and built
    // again would leave it null, even if the page had a new one to show.
    QPointer<QWidget> fichiers = o.fiche->sectionFichiers();
    QVERIFY(qobject_cast<SectionFichiersBanque *>(fichiers.data())->gerer());
    // La ligne « Arrière total » ouvre une mesure neuve sur cette pièce.
    LigneFicheVehicule *arriere = o.fiche->lignesMesures().at(5);
    // Confirms that index 5 is the back before it is clicked, so a change in the order of the
    // parts fails here with a clear cause.
    QCOMPARE(arriere->piece(), QStringLiteral("arriere"));
    QTest::mouseClick(arriere, Qt::LeftButton);
    QVERIFY(attendreQue([&] { return o.fenetre->feuille() != nullptr; }));
    auto *formulaire = o.fenetre->feuille()->findChild<FormulaireMesure *>();
    QVERIFY(formulaire);
    // The form starts on the part of the row that was clicked, not on its default.
    QCOMPARE(formulaire->piece(), QStringLiteral("arriere"));
    // The form recalls which vehicle is being measured, with its version after the name.
    QVERIFY(test::libellesDe(*formulaire).contains(QStringLiteral("Fiat Ducato III · L2H2")));

    // Enregistrée, la mesure remplace la ligne à mesurer, sans relire la fiche.
    QJsonObject apres = vehiculeJson(QStringLiteral("fourgon"), {{QStringLiteral("mesures"),
                                                                 QJsonArray{mesure(9, QStringLiteral("arriere"))}}});
    // The server answers the creation of a measure with the whole vehicle, and this is what lets
    // the page refresh itself without another read.
    o.banc.serveur.route("POST", QStringLiteral("/api/v1/vehicules/7/mesures/"),
                         ReponseScriptee::json(QJsonDocument(apres).toJson(), 201));
    // Forgets the reading of the page, so that the count below covers the save alone.
    o.banc.serveur.oublier();
    // Typed with a comma, as the user sees it.
    formulaire->champLargeur()->definirTexte(QStringLiteral("120,5"));
    formulaire->champHauteur()->definirTexte(QStringLiteral("85"));
    formulaire->formulaire()->boutonPrincipal()->click();
    // Waits for the sheet to close and for the row to change kind. The index is still 5, because
    // the measure takes the place of the row to measure.
    QVERIFY(attendreQue([&] { return !o.fenetre->feuille() && o.fiche->lignesMesures().at(5)->genre()
                                                                 == LigneFicheVehicule::Genre::mesure; }));
    QCOMPARE(o.fiche->lignesMesures().at(5)->valeur(), QStringLiteral("120,5 × 85 cm"));
    // One request, the creation itself: a page that read the vehicle again would have made a
    // second one.
    QCOMPARE(o.banc.serveur.requetes().size(), 1);
    // A saved measure shows no message; the closed sheet and the new value are the confirmation.
    QVERIFY(o.fenetre->message().isEmpty());
    // La section des fichiers, qui peut tenir un envoi, reste la même.
    QVERIFY(fichiers);
    // The same object and not just a section of the same kind: rebuilding it would lose what it
    // was doing.
    QCOMPARE(o.fiche->sectionFichiers(), fichiers.data());

    // Le bouton « Mesure » ouvre sur le côté total ; une ligne mesurée, sur sa mesure.
    o.fiche->boutonMesure()->click();
    // The sheet opens asynchronously, so its form can't be looked up before this wait has
    // succeeded.
    QVERIFY(attendreQue([&] { return o.fenetre->feuille() != nullptr; }));
    QCOMPARE(o.fenetre->feuille()->findChild<FormulaireMesure *>()->piece(), QStringLiteral("cote"));
    // The sheet has to be closed before the next click, otherwise the wait that follows could be
    // met by the one still open.
    o.fenetre->feuille()->findChild<FormulaireMesure *>()->formulaire()->boutonAnnuler()->click();
    QVERIFY(attendreQue([&] { return !o.fenetre->feuille(); }));
    QTest::mouseClick(o.fiche->lignesMesures().at(5), Qt::LeftButton);
    QVERIFY(attendreQue([&] { return o.fenetre->feuille() != nullptr; }));
    auto *modification = o.fenetre->feuille()->findChild<FormulaireMesure *>();
    // The form is filled from the measure, with the decimal point of the JSON shown as a comma.
    QCOMPARE(modification->champLargeur()->texte(), QStringLiteral("120,5"));
    // Deleting belongs to the form of an existing measure.
    QVERIFY(modification->boutonSupprimer());
}

void TestVehiculesFiche::suppression()
{
    Ouverte o(vehiculeJson(QStringLiteral("fourgon"), {{QStringLiteral("version"), QStringLiteral("L2H2")}}), true);
    QVERIFY(o.charge());
    o.banc.serveur.route("DELETE", QStringLiteral("/api/v1/vehicules/7/"), ReponseScriptee::vide());
    // The same pointer serves for both clicks, so cancelling must leave the button in place and
    // usable.
    QPushButton *supprimer = o.fiche->boutonSupprimer();
    QCOMPARE(supprimer->text(), QStringLiteral("Supprimer ce véhicule"));

    // « Annuler » ne fait rien.
    supprimer->click();
    QDialog *dialogue = nullptr;
    QVERIFY(attendreQue([&] {
        // The search starts from the top-level window and goes by object name, so it doesn't
        // depend on which widget the page gave the dialog as a parent.
        dialogue = o.fenetre->cadre.window()->findChild<QDialog *>(QStringLiteral("dialogueSuppression"));
        return dialogue && dialogue->isVisible();
    }));
    // The question names the vehicle with its version, to tell it from another version of the same
    // model; the message shown after the deletion leaves the version out.
    QCOMPARE(dialogue->findChild<QLabel *>(QStringLiteral("titre"))->text(), QStringLiteral("Supprimer « Fiat Ducato III L2H2 » ?"));
    QCOMPARE(dialogue->findChild<QLabel *>(QStringLiteral("question"))->text(),
             QStringLiteral("Ses mesures, gabarits et photos sont supprimés avec lui."));
    dialogue->findChild<QPushButton *>(QStringLiteral("annuler"))->click();
    QCoreApplication::processEvents();
    QVERIFY(o.fiche);
    // Goes through all the requests recorded since the page was opened: the reading is among them,
    // a deletion must not be.
    for (const test::RequeteRecue &r : o.banc.serveur.requetes())
        QVERIFY(r.methode != "DELETE");

    supprimer->click();
    // The dialog is looked up again after the second click, and it must be visible: an earlier one
    // that is closed but still present wouldn't satisfy the wait.
    QVERIFY(attendreQue([&] {
        dialogue = o.fenetre->cadre.window()->findChild<QDialog *>(QStringLiteral("dialogueSuppression"));
        return dialogue && dialogue->isVisible();
    }));
    dialogue->findChild<QPushButton *>(QStringLiteral("confirmer"))->click();
    // Waits for the pushed page to end, which proves that the deletion closed it. The invalid
    // QVariant means that it closed without giving a result to whoever opened it. The task is
    // moved out, so it must not be awaited again after this.
    QVERIFY(!test::attendre(std::move(*o.tache)).isValid());
    // The deletion is the last request: the page doesn't try to read again a vehicle that is gone.
    QCOMPARE(o.banc.serveur.derniere().methode, QByteArray("DELETE"));
    QCOMPARE(o.fenetre->message(), QStringLiteral("Fiat Ducato III retiré de la banque."));
}

void TestVehiculesFiche::suppressionRefusee()
{
    Ouverte o(vehiculeJson(QStringLiteral("fourgon")), true);
    QVERIFY(o.charge());
    // This route answers the same path as the reading, told apart by its method, and refuses with
    // status 400 and a reason in "detail".
    o.banc.serveur.route("DELETE", QStringLiteral("/api/v1/vehicules/7/"),
                         ReponseScriptee::json(R"({"detail":"Ce véhicule sert à un travail en cours."})", 400));
    o.fiche->boutonSupprimer()->click();
    QDialog *dialogue = nullptr;
    QVERIFY(attendreQue([&] {
        dialogue = o.fenetre->cadre.window()->findChild<QDialog *>(QStringLiteral("dialogueSuppression"));
        return dialogue && dialogue->isVisible();
    }));
    dialogue->findChild<QPushButton *>(QStringLiteral("confirmer"))->click();
    // The reason given by the server is shown word for word, in place of a general message.
    QVERIFY(attendreQue([&] { return o.fenetre->message() == QStringLiteral("Ce véhicule sert à un travail en cours."); }));
    // The message must also be marked as an error, since its text alone doesn't tell it from a
    // success.
    QVERIFY(o.fenetre->messageErreur());
    QVERIFY(o.fiche);
    // A refusal leaves the user where they were: the page is alive and still on the navigator.
    QCOMPARE(o.fenetre->navigateur->pages().size(), 1);
    // The button must be usable after the refusal, so that the deletion can be tried again without
    // opening the page anew.
    QVERIFY(o.fiche->boutonSupprimer()->isEnabled());
}

// Makes this test a program of its own with its own application. The .moc file follows because the
// class with Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(TestVehiculesFiche)
#include "tst_vehicules_fiche.moc"
