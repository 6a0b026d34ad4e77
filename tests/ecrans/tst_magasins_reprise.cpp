// La reprise du mobilier d'un magasin en éléments : les éléments d'un mobilier, la
// majoration lue et bornée, la fenêtre avec ses cases, ses en-têtes et son bouton.

#include "ecrans/magasins_reprise.h"

#include "theme.h"
#include "widgets/champs.h"
#include "widgets/communs.h"

#include "support/attente.h"
#include "support/fenetre_essai.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using modeles::Magasin;
using modeles::MobilierMagasin;
using test::attendreQue;

namespace {

// Checks how measured store furniture becomes a list of elements, first through pure functions and
// then through the dialog where the user ticks what to take over. The helpers build furniture and
// stores by way of the models' JSON readers, and the table tests flatten the resulting elements to
// text so that one string comparison covers them. The dialog tests start choisirMobilierAReprendre
// as a QCoro task, find the view with ouvrir, work its widgets, and only then wait for the task.
// Its result has three meanings: a filled list, an empty list when the user confirms with nothing,
// and nullopt when he cancels.
MobilierMagasin piece(qint64 id, const QString &type, const QString &nom, std::optional<qint64> quantite,
                      const QJsonObject &cotes)
{
    // The measurements are copied first and the four fixed keys inserted after, so a key of the
    // same name in cotes would be replaced.
    QJsonObject o = cotes;
    o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("type"), type);
    o.insert(QStringLiteral("nom"), nom);
    // A missing quantity is written as an explicit JSON null, not as 0. The two differ in the
    // expected results: null counts as one piece, while 0 stays 0.
    o.insert(QStringLiteral("quantite"), quantite ? QJsonValue(*quantite) : QJsonValue(QJsonValue::Null));
    return MobilierMagasin::json(o);
}

Magasin magasin(qint64 id, const QString &enseigne, const QString &nom, const QList<MobilierMagasin> &mobilier,
                const QString &format = QStringLiteral("hypermarche"))
{
    Magasin m = Magasin::json({{QStringLiteral("id"), id},
                               {QStringLiteral("enseigne"), enseigne},
                               {QStringLiteral("nom"), nom},
                               {QStringLiteral("format"), format}});
    // The furniture is attached after parsing, because the JSON above carries the store's identity
    // and format alone.
    m.mobilier = mobilier;
    return m;
}

// La tête de gondole de l'exemple : fronton 120 × 30 sans profondeur, bas non mesuré, côtés 40 × 150 × 35.
MobilierMagasin teteEntree()
{
    // The depth of the sides is given as the text "35" while the other measures are numbers; the
    // expected notes read "40 × 150 × 35 cm", so the reader has to accept both forms. The quantity
    // is left null on purpose.
    return piece(1, QStringLiteral("tg"), QStringLiteral("entrée"), std::nullopt,
                 {{QStringLiteral("fronton_largeur_cm"), 120},
                  {QStringLiteral("fronton_hauteur_cm"), 30},
                  {QStringLiteral("cotes_largeur_cm"), 40},
                  {QStringLiteral("cotes_hauteur_cm"), 150},
                  {QStringLiteral("cotes_profondeur_cm"), QStringLiteral("35")}});
}

// Gives one line per element, in list order, so a comparison also checks the order. An empty list
// gives an empty string, which is what the rows expecting no element compare with. Numbers go
// through QString::arg and keep a decimal point (187.5), whereas the notes are already text and
// show a comma (7,5).
QString resume(const QList<ElementRepris> &elements)
{
    QStringList lignes;
    for (const ElementRepris &e : elements)
        lignes.append(QStringLiteral("%1 | %2 × %3 | %4 | %5")
                          .arg(e.designation)
                          .arg(e.largeur)
                          .arg(e.hauteur)
                          .arg(e.quantite)
                          .arg(e.notes));
    return lignes.join(u'\n');
}

// Polls until the view exists, looking in the sheet first and in the dialog otherwise. If the wait
// runs out the pointer stays null, so callers verify it before using it.
RepriseMobilier *ouvrir(test::Fenetre &fenetre)
{
    RepriseMobilier *vue = nullptr;
    attendreQue([&] {
        QWidget *hote = fenetre.feuille() ? static_cast<QWidget *>(fenetre.feuille()) : fenetre.dialogue();
        // Reassigned on each poll: a host that is already there but does not yet contain the view
        // counts as not ready.
        vue = hote ? hote->findChild<RepriseMobilier *>() : nullptr;
        return vue != nullptr;
    });
    return vue;
}

} // namespace

// Qt Test runs the private slots as test functions, in declaration order, and calls a slot ending
// in _data first to supply the rows of the function it is named after. Both names must therefore
// stay paired.
class TestMagasinsReprise : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the tests, so the widgets they build later all see the same theme.
    void initTestCase() { appliquerTheme(*qApp); }

    void vocabulaire();
    void elements_data();
    void elements();
    void majoration_data();
    void majoration();

    void fenetreParDefaut_data();
    void fenetreParDefaut();
    void casesEtBouton();
    void rienDeMesure();
    void annulerNeRendRien();
};

void TestMagasinsReprise::vocabulaire()
{
    QCOMPARE(sigleMobilier(QStringLiteral("ac")), QStringLiteral("AC"));
    QCOMPARE(sigleMobilier(QStringLiteral("mur")), QStringLiteral("Mur"));
    // An unknown type code comes back as it is instead of giving an empty label.
    QCOMPARE(sigleMobilier(QStringLiteral("kiosque")), QStringLiteral("kiosque"));
    QCOMPARE(typesDuMagasin(magasin(1, QStringLiteral("A"), QStringLiteral("B"), {})),
             (QStringList{QStringLiteral("tg"), QStringLiteral("cp"), QStringLiteral("ac")}));
    // The format decides which furniture types a store offers; an agency gets none of the three
    // listed for the default format.
    QCOMPARE(typesDuMagasin(magasin(1, QStringLiteral("A"), QStringLiteral("B"), {}, QStringLiteral("agence"))),
             (QStringList{QStringLiteral("vitrine"), QStringLiteral("mur")}));
    const MobilierMagasin tg = teteEntree();
    // The fronton has a width and a height but no depth, so the missing measure is printed as a
    // question mark in its place.
    QCOMPARE(cotes(tg, {QStringLiteral("fronton_largeur_cm"), QStringLiteral("fronton_hauteur_cm"),
                        QStringLiteral("fronton_profondeur_cm")}),
             std::optional<QString>(QStringLiteral("120 × 30 × ? cm")));
    // When none of the requested measures exists the result is nullopt, not "? × ? cm", which lets
    // a caller tell an unmeasured part from a partly measured one.
    QCOMPARE(cotes(tg, {QStringLiteral("bas_largeur_cm"), QStringLiteral("bas_hauteur_cm")}), std::nullopt);
    // A fractional measure is shown with a decimal comma: 7.25 becomes "7,25 cm".
    QCOMPARE(cotes(piece(2, QStringLiteral("mur"), {}, 1, {{QStringLiteral("largeur_cm"), 7.25}}),
                   {QStringLiteral("largeur_cm")}),
             std::optional<QString>(QStringLiteral("7,25 cm")));
}

void TestMagasinsReprise::elements_data()
{
    QTest::addColumn<MobilierMagasin>("mobilier");
    QTest::addColumn<QString>("magasin");
    QTest::addColumn<double>("majoration");
    QTest::addColumn<QString>("attendu");

    // Start of the notes when a store name is given. With an empty name the brackets disappear
    // too, as the rows passing QString() expect.
    const QString tete = QStringLiteral("Repris de la banque des magasins (Enseigne Centre) : ");
    // With 10 added, the fronton goes from 120 × 30 to 130 × 40 and the sides from 40 × 150 to 50
    // × 160. The null quantity counts as one, giving one fronton and two sides. The notes keep the
    // original measures, and the unmeasured bottom gives no element.
    QTest::newRow("tête de gondole de l'exemple")
        << teteEntree() << QStringLiteral("Enseigne Centre") << 10.0
        << QString(QStringLiteral("TG entrée — fronton | 130 × 40 | 1 | ") + tete
                   + QStringLiteral("120 × 30 × ? cm, majorées de 10 cm.\n") + QStringLiteral("TG entrée — côtés | 50 × 160 | 2 | ")
                   + tete + QStringLiteral("40 × 150 × 35 cm, majorées de 10 cm."));
    // Each piece has two faces of either kind, so 3 pieces give 6 and 6. The faces pair the length
    // or the width with the height: 120 × 15 and 80 × 15. With nothing added, the notes drop the
    // closing phrase.
    QTest::newRow("cache-palette sans nom, quantité 3")
        << piece(2, QStringLiteral("cp"), QString(), 3,
                 {{QStringLiteral("longueur_cm"), 120}, {QStringLiteral("largeur_cm"), 80}, {QStringLiteral("hauteur_cm"), 15}})
        << QStringLiteral("Enseigne Centre") << 0.0
        << QString(QStringLiteral("CP — faces longueur | 120 × 15 | 6 | ") + tete + QStringLiteral("120 × 80 × 15 cm.\n")
                   + QStringLiteral("CP — faces largeur | 80 × 15 | 6 | ") + tete + QStringLiteral("120 × 80 × 15 cm."));
    // Both kinds of face need the height, so without it no element can be made even though length
    // and width are known.
    QTest::newRow("cache-palette sans hauteur")
        << piece(3, QStringLiteral("cp"), QString(), 1, {{QStringLiteral("longueur_cm"), 120}, {QStringLiteral("largeur_cm"), 80}})
        << QString() << 0.0 << QString();
    // The name is trimmed and stands alone in place of the type label. Adding 7.5 to each side
    // gives 187.5 × 227.5.
    QTest::newRow("vitrine nommée")
        << piece(4, QStringLiteral("vitrine"), QStringLiteral(" Vitre de gauche "), 2,
                 {{QStringLiteral("largeur_cm"), 180}, {QStringLiteral("hauteur_cm"), 220}})
        << QString() << 7.5
        << QStringLiteral("Vitre de gauche | 187.5 × 227.5 | 2 | Repris de la banque des magasins : 180 × 220 cm, "
                          "majorées de 7,5 cm.");
    QTest::newRow("vitrine sans nom")
        << piece(5, QStringLiteral("vitrine"), QString(), std::nullopt,
                 {{QStringLiteral("largeur_cm"), 100}, {QStringLiteral("hauteur_cm"), 50}})
        << QString() << 0.0 << QStringLiteral("Vitrine | 100 × 50 | 1 | Repris de la banque des magasins : 100 × 50 cm.");
    // A quantity of 0 is kept and still gives a row; it is not treated like a missing quantity,
    // which would become 1.
    QTest::newRow("mur, quantité 0")
        << piece(6, QStringLiteral("mur"), QString(), 0, {{QStringLiteral("largeur_cm"), 300}, {QStringLiteral("hauteur_cm"), 250}})
        << QString() << 0.0 << QStringLiteral("Mur | 300 × 250 | 0 | Repris de la banque des magasins : 300 × 250 cm.");
    // The prefix is left out when the name already starts with it, ignoring case and without
    // needing a word break: "Tgv" does not become "TG Tgv".
    QTest::newRow("nom qui commence par le sigle")
        << piece(7, QStringLiteral("tg"), QStringLiteral("Tgv"), 1,
                 {{QStringLiteral("bas_largeur_cm"), 90}, {QStringLiteral("bas_hauteur_cm"), 20}})
        << QString() << 0.0 << QStringLiteral("Tgv — bas | 90 × 20 | 1 | Repris de la banque des magasins : 90 × 20 × ? cm.");
    // A part needs both width and height. The beams have them and give one element per piece,
    // hence 4; the bottom has a width alone and is skipped.
    QTest::newRow("allée centrale mesurée sur ses poutres")
        << piece(8, QStringLiteral("ac"), QString(), 4,
                 {{QStringLiteral("poutres_largeur_cm"), 400}, {QStringLiteral("poutres_hauteur_cm"), 20},
                  {QStringLiteral("bas_largeur_cm"), 100}})
        << QString() << 0.0
        << QStringLiteral("AC — poutres | 400 × 20 | 4 | Repris de la banque des magasins : 400 × 20 × ? cm.");
    // Width and height are present, yet an unknown type yields nothing, because the type
    // determines which parts are looked for.
    QTest::newRow("type inconnu")
        << piece(9, QStringLiteral("kiosque"), QString(), 1, {{QStringLiteral("largeur_cm"), 10}, {QStringLiteral("hauteur_cm"), 10}})
        << QString() << 0.0 << QString();
}

void TestMagasinsReprise::elements()
{
    QFETCH(MobilierMagasin, mobilier);
    QFETCH(QString, magasin);
    QFETCH(double, majoration);
    QFETCH(QString, attendu);
    QCOMPARE(resume(elementsDuMobilier(mobilier, magasin, majoration)), attendu);
}

// Covers the reading of the typed surcharge, whose result stays between 0 and 100 whatever the
// text.
void TestMagasinsReprise::majoration_data()
{
    QTest::addColumn<QString>("texte");
    QTest::addColumn<double>("valeur");
    QTest::newRow("virgule") << QStringLiteral("7,5") << 7.5;
    // Blanks are removed inside the number as well as around it, so " 1 2 " reads as 12.
    QTest::newRow("blancs") << QStringLiteral(" 1 2 ") << 12.0;
    QTest::newRow("négatif") << QStringLiteral("-5") << 0.0;
    // Unreadable text gives 0, the same as an empty field, so the user can be halfway through
    // typing without an error.
    QTest::newRow("illisible") << QStringLiteral("abc") << 0.0;
    QTest::newRow("vide") << QString() << 0.0;
    // Values above the upper bound are brought down to it, 250 becoming 100; the next row shows
    // that the bound itself is accepted.
    QTest::newRow("trop grand") << QStringLiteral("250") << 100.0;
    QTest::newRow("borne") << QStringLiteral("100") << 100.0;
}

void TestMagasinsReprise::majoration()
{
    QFETCH(QString, texte);
    QFETCH(double, valeur);
    QCOMPARE(majorationLue(texte), valeur);
}

void TestMagasinsReprise::fenetreParDefaut_data()
{
    QTest::addColumn<QList<Magasin>>("magasins");
    QTest::addColumn<QString>("defaut");
    QTest::addColumn<QStringList>("enTetes");

    const MobilierMagasin vitrine = piece(20, QStringLiteral("vitrine"), QString(), 1,
                                          {{QStringLiteral("largeur_cm"), 100}, {QStringLiteral("hauteur_cm"), 50}});
    QTest::newRow("grande surface seule") << QList<Magasin>{magasin(1, QStringLiteral("Enseigne"), QStringLiteral("Centre"), {teteEntree()})}
                                          << QStringLiteral("0") << QStringList{};
    // A single vitrine raises the proposed surcharge from 0 to 10, even next to furniture that
    // would otherwise leave it at 0.
    QTest::newRow("une vitrine : 10") << QList<Magasin>{magasin(1, QStringLiteral("Enseigne"), QStringLiteral("Centre"), {teteEntree(), vitrine})}
                                      << QStringLiteral("10") << QStringList{};
    // Headers appear once there are two stores to tell apart; the one-store rows expect none. A
    // store without a name is presented as furniture common to its enseigne. The vitrine sits in
    // the second store, so the default depends on the whole list.
    QTest::newRow("magasin et enseigne")
        << QList<Magasin>{magasin(1, QStringLiteral("Enseigne"), QStringLiteral("Centre"), {teteEntree()}),
                          magasin(2, QStringLiteral("Enseigne"), QString(), {vitrine})}
        << QStringLiteral("10")
        << QStringList{QStringLiteral("Enseigne Centre"), QStringLiteral("Enseigne · mobilier commun à l’enseigne")};
}

void TestMagasinsReprise::fenetreParDefaut()
{
    QFETCH(QList<Magasin>, magasins);
    QFETCH(QString, defaut);
    QFETCH(QStringList, enTetes);
    // The view is built directly, without the dialog or its task, since the opening state can be
    // read from its constructor's work alone.
    RepriseMobilier vue(magasins);
    QCOMPARE(vue.champMajoration()->texte(), defaut);
    QStringList lus;
    for (const QLabel *l : vue.enTetes())
        lus.append(l->text());
    QCOMPARE(lus, enTetes);
    // Tout est coché à l'ouverture.
    for (const QCheckBox *c : vue.cases())
        QVERIFY(c->isChecked());
    // Ties the initial selection to the furniture held by the view, so a piece without a matching
    // choice would show up as a difference in size.
    QCOMPARE(vue.choisis().size(), vue.mobilier().size());
}

void TestMagasinsReprise::casesEtBouton()
{
    test::Fenetre fenetre(true);
    // Neither this piece nor the next has measures. One has a name and the other has none, so the
    // line of unmeasured furniture must use the name for the first and the type label for the
    // second.
    const MobilierMagasin nonMesure = piece(3, QStringLiteral("cp"), QStringLiteral("Promo"), 1, {});
    const MobilierMagasin mur = piece(4, QStringLiteral("mur"), QString(), std::nullopt, {});
    // The unmeasured pieces are placed between and after the measured ones. The checkbox list
    // skips them, so cases().at(1) is the third piece of the store, not the second.
    const QList<Magasin> magasins{magasin(1, QStringLiteral("Enseigne"), QStringLiteral("Centre"),
                                          {teteEntree(), nonMesure,
                                           piece(2, QStringLiteral("cp"), QString(), 3,
                                                 {{QStringLiteral("longueur_cm"), 120},
                                                  {QStringLiteral("largeur_cm"), 80},
                                                  {QStringLiteral("hauteur_cm"), 15}}),
                                           mur})};
    // The task runs up to the opening of the dialog and then stays suspended. It is kept in a
    // variable so that the clicks below can happen before its result is awaited.
    QCoro::Task<std::optional<QList<ElementRepris>>> tache = choisirMobilierAReprendre(fenetre.accueil, magasins);
    RepriseMobilier *vue = ouvrir(fenetre);
    QVERIFY(vue);
    // Two measured pieces with two parts each make 4 elements: fronton and sides, then length and
    // width faces.
    QCOMPARE(vue->formulaire()->boutonPrincipal()->text(), QStringLiteral("Ajouter 4 éléments"));
    QCOMPARE(vue->ligneNonMesures()->text(), QStringLiteral("Pas encore mesuré : Promo, Mur."));
    QCOMPARE(vue->cases().at(0)->text(), QStringLiteral("entrée"));
    // A piece without a name is labelled by its type, and a quantity of 3 is shown; the head
    // above, with no quantity, shows its name alone.
    QCOMPARE(vue->cases().at(1)->text(), QStringLiteral("CP × 3"));
    QCOMPARE(vue->sousTitres().at(0)->text(), QStringLiteral("fronton 120 × 30 cm × 1\ncôtés 40 × 150 cm × 2"));

    // La majoration tapée redessine les dimensions ; illisible, elle compte pour 0.
    QLineEdit *champ = vue->champMajoration()->ligne();
    // Selecting everything makes the typed digits replace the proposed value instead of being
    // added to it.
    champ->selectAll();
    QTest::keyClicks(champ, QStringLiteral("10"));
    QCOMPARE(vue->sousTitres().at(0)->text(), QStringLiteral("fronton 130 × 40 cm × 1\ncôtés 50 × 160 cm × 2"));
    champ->selectAll();
    QTest::keyClicks(champ, QStringLiteral("abc"));
    QCOMPARE(vue->majoration(), 0.0);
    QCOMPARE(vue->sousTitres().at(1)->text(), QStringLiteral("faces longueur 120 × 15 cm × 6\nfaces largeur 80 × 15 cm × 6"));

    // Le bouton compte les éléments, pas les mobiliers.
    vue->cases().at(1)->click();
    // Unticking the second piece removes its two kinds of face, so the count falls from 4 to 2.
    QCOMPARE(vue->formulaire()->boutonPrincipal()->text(), QStringLiteral("Ajouter 2 éléments"));
    vue->cases().at(0)->click();
    // With nothing ticked the button changes its wording rather than announcing 0 elements, and
    // confirming remains possible.
    QCOMPARE(vue->formulaire()->boutonPrincipal()->text(), QStringLiteral("Ne rien reprendre"));
    // The head is ticked again, so the final result must contain its two elements and nothing from
    // the piece unticked earlier.
    vue->cases().at(0)->click();
    champ->selectAll();
    QTest::keyClicks(champ, QStringLiteral("250"));
    vue->formulaire()->boutonPrincipal()->click();
    // The answer is awaited after the click that ends the dialog; awaiting it earlier would block
    // the test. The task can be moved but not copied.
    const std::optional<QList<ElementRepris>> rendus = test::attendre(std::move(tache));
    QVERIFY(rendus);
    QCOMPARE(rendus->size(), 2);
    QCOMPARE(rendus->at(0).designation, QStringLiteral("TG entrée — fronton"));
    // The typed 250 is limited to 100, so the fronton becomes 120 + 100 = 220 wide and 30 + 100 =
    // 130 high.
    QCOMPARE(rendus->at(0).largeur, 220.0);
    QCOMPARE(rendus->at(0).hauteur, 130.0);
    // The note reports the surcharge really applied, 100, not the 250 typed, next to the measures
    // before it.
    QCOMPARE(rendus->at(1).notes,
             QStringLiteral("Repris de la banque des magasins (Enseigne Centre) : 40 × 150 × 35 cm, majorées de 100 cm."));
}

void TestMagasinsReprise::rienDeMesure()
{
    test::Fenetre fenetre;
    const QList<Magasin> magasins{magasin(1, QStringLiteral("Enseigne"), QStringLiteral("Centre"),
                                          {piece(3, QStringLiteral("tg"), QStringLiteral("Fruits"), 1, {})})};
    QCoro::Task<std::optional<QList<ElementRepris>>> tache = choisirMobilierAReprendre(fenetre.accueil, magasins);
    RepriseMobilier *vue = ouvrir(fenetre);
    QVERIFY(vue);
    QCOMPARE(vue->ligneAucune()->text(), QStringLiteral("Aucune partie mesurée en largeur et hauteur."));
    // Without a measured part there is nothing to enlarge, so the surcharge field is not created
    // and its accessor returns null. Code using the view has to test for that.
    QVERIFY(!vue->champMajoration());
    QVERIFY(vue->cases().isEmpty());
    QCOMPARE(vue->ligneNonMesures()->text(), QStringLiteral("Pas encore mesuré : Fruits."));
    QCOMPARE(vue->formulaire()->boutonPrincipal()->text(), QStringLiteral("Ne rien reprendre"));
    vue->formulaire()->boutonPrincipal()->click();
    const std::optional<QList<ElementRepris>> rendus = test::attendre(std::move(tache));
    QVERIFY(rendus);
    // Confirming with nothing gives a present but empty list, which the caller can tell from a
    // cancelled dialog.
    QVERIFY(rendus->isEmpty());
}

void TestMagasinsReprise::annulerNeRendRien()
{
    test::Fenetre fenetre(true);
    QCoro::Task<std::optional<QList<ElementRepris>>> tache = choisirMobilierAReprendre(
        fenetre.accueil, {magasin(1, QStringLiteral("Enseigne"), QStringLiteral("Centre"), {teteEntree()})});
    RepriseMobilier *vue = ouvrir(fenetre);
    QVERIFY(vue);
    vue->formulaire()->boutonAnnuler()->click();
    // The head is ticked from the start, yet cancelling returns nullopt: the current selection is
    // dropped, not handed back.
    QVERIFY(!test::attendre(std::move(tache)).has_value());
}

// Generates the main function with a QApplication, which the widgets need. The moc include that
// follows is required because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestMagasinsReprise)
#include "tst_magasins_reprise.moc"
