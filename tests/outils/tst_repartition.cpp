// Choix de la matière, de la plaque et de la machine, besoins et ajout en cours d'impression.

#include "outils/repartition.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTest>

#include <limits>
#include <optional>

using modeles::ArticleStock;
using modeles::Machine;
using Elements = QList<Repartition::Element>;
using Articles = QList<ArticleStock>;
using Machines = QList<Machine>;
using Besoins = QList<Repartition::Besoin>;
using Places = QList<Repartition::EnPlace>;
using Items = std::vector<Calculs::Item>;
using Quantite = std::optional<double>;

// Checks how print elements are laid on rolls and plates: what an article consumes, which
// material, plate and machine are chosen, how consumption is shared out, and where an element
// added to a running job goes. Small builders make the articles, machines and elements, and the
// data functions combine them into rows. The test of the same base name fetches a row, calls
// Repartition and compares the result, mostly as short text such as "2/4/1". Many rows start from
// one reference set handed out by value, so a row can alter its own copy. The metatype
// declarations let these types travel through QTest columns.
Q_DECLARE_METATYPE(Elements)
Q_DECLARE_METATYPE(Articles)
Q_DECLARE_METATYPE(Machines)
Q_DECLARE_METATYPE(Besoins)
Q_DECLARE_METATYPE(Places)
Q_DECLARE_METATYPE(Repartition::Element)
Q_DECLARE_METATYPE(Repartition::Pris)
Q_DECLARE_METATYPE(ArticleStock)
Q_DECLARE_METATYPE(Items)
Q_DECLARE_METATYPE(Quantite)

namespace QTest {
// QTest releases the returned text with delete[], hence the qstrdup copy. The copy is taken while
// the temporary QByteArray still exists, since it lives until the end of the full expression.
// Seventeen significant digits keep two different doubles from printing alike, and an empty
// optional prints as "aucune".
template <>
char *toString(const Quantite &valeur)
{
    return qstrdup(valeur ? QByteArray::number(*valeur, 'g', 17).constData() : "aucune");
}
} // namespace QTest

namespace {

constexpr double pasUnNombre = std::numeric_limits<double>::quiet_NaN();

// Lengths are in centimetres while stock is in metres of roll. The plate dimensions and actif keep
// the defaults of ArticleStock, so a row that needs an inactive article must set that itself.
ArticleStock rouleau(qint64 id, qint64 type, double laize, double stock, bool imprimable = true)
{
    ArticleStock article;
    article.id = id;
    article.type = type;
    article.forme = QStringLiteral("rouleau");
    article.imprimable = imprimable;
    article.laize_cm = laize;
    article.stock = stock;
    return article;
}

// Stock counts plates here, so a need can be a fraction such as 0.40 of a plate. An empty
// thickness is a value in its own right and is matched as such, not treated as a wildcard.
ArticleStock plaque(qint64 id, qint64 type, double largeur, double hauteur,
                    std::optional<double> epaisseur, double stock)
{
    ArticleStock article;
    article.id = id;
    article.type = type;
    article.forme = QStringLiteral("plaque");
    article.largeur_cm = largeur;
    article.hauteur_cm = hauteur;
    article.epaisseur_mm = epaisseur;
    article.stock = stock;
    return article;
}

// An empty laizeMax means that no width is known for the machine; the expected results never pick
// such a machine for a roll.
Machine machine(qint64 id, std::optional<double> laizeMax)
{
    Machine m;
    m.id = id;
    m.nom_court = QStringLiteral("M%1").arg(id);
    m.laize_max_cm = laizeMax;
    return m;
}

// The braces fill Element by position, so this order must follow the order of its fields. The last
// one, machineImposee, starts empty and is set through imposee().
Repartition::Element element(double largeur, double hauteur, long long quantite,
                             std::optional<qint64> typeMatiere,
                             std::optional<qint64> typePlaque = std::nullopt,
                             std::optional<double> epaisseur = std::nullopt)
{
    return {largeur, hauteur, quantite, typeMatiere, typePlaque, epaisseur, std::nullopt};
}

// Takes the element by value, so forcing a machine on e1 in one row leaves the shared constant
// untouched for the others.
Repartition::Element imposee(Repartition::Element e, const Machine &m)
{
    e.machineImposee = m;
    return e;
}

// Les articles et machines de l'exemple de référence.
ArticleStock article(qint64 id)
{
    // An id outside 1 to 4 falls to the default branch and yields plate 5, so an unknown id can't
    // be built through this function.
    switch (id) {
    case 1: return rouleau(1, 10, 137, 50);
    case 2: return rouleau(2, 10, 160, 30);
    case 3: return rouleau(3, 10, 105, 5);
    case 4: return plaque(4, 20, 300, 200, 3.0, 4);
    default: return plaque(5, 20, 305, 205, 5.0, 2);
    }
}

// Ids follow positions with an offset of one: rows that write articles[1] change article 2, and
// articles[2] is article 3. Reordering the list would silently alter those rows.
Articles articlesExemple()
{
    return {article(1), article(2), article(3), article(4), article(5)};
}

// Widths were chosen against the rolls: the 160 roll only fits machine 1, while the 137 and 105
// rolls also fit machine 2, which the expected results then prefer as the narrower one.
const Machine machineA = machine(1, 160.0);
const Machine machineB = machine(2, 137.0);
const Machine machineC = machine(3, std::nullopt);

Machines machinesExemple()
{
    return {machineA, machineB, machineC};
}

// Shared by several tests, so changing a size shifts many expected values. On the 160 roll they
// take 1.00, 0.80 and 1.20 m, 3.00 m together; e2 alone also asks for a plate, of type 20 and 3
// mm.
const Repartition::Element e0 = element(100, 50, 2, 10);
const Repartition::Element e1 = element(150, 80, 1, 10);
const Repartition::Element e2 = element(120, 80, 2, 10, 20, 3.0);

// Works for both articles and machines because it needs nothing but an id; a dash keeps "nothing
// chosen" visible in the compared text.
template <typename T>
QString idDe(const std::optional<T> &valeur)
{
    return valeur ? QString::number(valeur->id) : QStringLiteral("-");
}

// « matière/plaque/machine », par leurs ids.
QString decrire(const Repartition::Affectation &a)
{
    return idDe(a.matiere) + u'/' + idDe(a.plaque) + u'/' + idDe(a.machine);
}

// QString::number keeps six significant digits and drops trailing zeros, so 1.00 m reads "1" and
// tiny floating-point residues don't break the text comparison.
QString decrire(const std::optional<double> &valeur)
{
    return valeur ? QString::number(*valeur) : QStringLiteral("-");
}

// The list is a copy, so calls can be nested to add several articles without touching the caller's
// list.
Articles avec(Articles articles, const ArticleStock &ajoute)
{
    articles.push_back(ajoute);
    return articles;
}

} // namespace

// QTest pairs a slot with its data function by name, "repartir" with "repartir_data", and runs it
// once per row. Renaming one without the other breaks the pair. The last slot has no data function
// and runs once.
class TestRepartition : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void poser_data();
    void poser();
    void repartir_data();
    void repartir();
    void besoins_data();
    void besoins();
    void ajout_data();
    void ajout();
    void ajoutArticlePlaceInconnu();
};

void TestRepartition::poser_data()
{
    QTest::addColumn<ArticleStock>("article");
    QTest::addColumn<Items>("items");
    QTest::addColumn<Quantite>("attendu");

    const Items exemple{{100, 50, 2}, {150, 80, 1}, {120, 80, 2}};
    // The 3.60 m can be reached with a 150 cm band holding the 80 × 150 piece beside a 50 × 100
    // one, two bands of 80 cm and one of 50 cm: 1.50 + 1.60 + 0.50.
    QTest::newRow("exemple sur 137") << article(1) << exemple << Quantite(3.60);
    QTest::newRow("exemple sur 160") << article(2) << exemple << Quantite(3.00);
    QTest::newRow("exemple sur 105") << article(3) << exemple << Quantite(4.90);
    // Both 120 × 80 pieces stack in the 200 cm height (160 cm) and use 120 of the 300 cm width,
    // hence 120 / 300 = 0.40 plate.
    QTest::newRow("plaque de l'exemple") << article(4) << Items{{120, 80, 2}} << Quantite(0.40);
    // Imprimable : trois lés avec recouvrement ; sinon deux lés bord à bord.
    QTest::newRow("lés recouverts") << rouleau(7, 10, 137, 0) << Items{{273, 140, 1}}
                                    << Quantite(4.20);
    // Edge to edge, two widths of 137 give 274 cm and cover the 273: 2 × 1.40 = 2.80 m. Overlap
    // uses up the single spare centimetre, so the printable roll above needs a third strip: 3 ×
    // 1.40 = 4.20 m.
    QTest::newRow("lés sans recouvrement") << rouleau(7, 10, 137, 0, false) << Items{{273, 140, 1}}
                                           << Quantite(2.80);
    ArticleStock sansDimensions = rouleau(8, 10, 0, 0);
    // The width must be emptied, not left at 0, to cover the missing value; the plate row below
    // covers the zero dimension. Both expect no layout at all rather than a consumption of zero.
    sansDimensions.laize_cm.reset();
    QTest::newRow("sans dimensions") << sansDimensions << Items{{100, 50, 1}} << Quantite();
    QTest::newRow("plaque sans hauteur") << plaque(9, 20, 300, 0, std::nullopt, 1)
                                         << Items{{100, 50, 1}} << Quantite();
}

void TestRepartition::poser()
{
    QFETCH(ArticleStock, article);
    QFETCH(Items, items);
    QFETCH(Quantite, attendu);

    const std::optional<Pose> pose = Repartition::poser(article, items);
    // QCOMPARE leaves the function on a mismatch, so past this line either both optionals hold a
    // value or neither does, and reading *attendu under the test on pose is valid.
    QCOMPARE(pose.has_value(), attendu.has_value());
    if (pose)
        QCOMPARE(std::floor(pose->quantiteConsommee * 100 + 0.5) / 100, *attendu);
}

void TestRepartition::repartir_data()
{
    QTest::addColumn<Elements>("elements");
    QTest::addColumn<Articles>("articles");
    QTest::addColumn<Machines>("machines");
    QTest::addColumn<bool>("plusieursLaizes");
    QTest::addColumn<Repartition::Pris>("pris");
    QTest::addColumn<QStringList>("attendu");

    const Articles articles = articlesExemple();
    const Machines machines = machinesExemple();
    const Elements exemple{e0, e1, e2};

    // One roll must serve all three elements, and the smallest area wins: 3.00 m × 1.60 = 4.80 m²
    // on article 2, against 3.60 × 1.37 = 4.93 on article 1 and 4.90 × 1.05 = 5.15 on article 3.
    QTest::newRow("exemple, une laize par type")
        << exemple << articles << machines << false << Repartition::Pris{}
        << QStringList{"2/-/1", "2/-/1", "2/4/1"};
    // Taken alone, e0 uses 1.00 m on each roll, so the 105 roll wastes least (1.05 m²). e1 goes to
    // the 160 roll, where 0.80 × 1.60 = 1.28 m² beats 1.50 × 1.05 = 1.58.
    QTest::newRow("exemple, plusieurs laizes")
        << exemple << articles << machines << true << Repartition::Pris{}
        << QStringList{"3/-/2", "2/-/1", "2/4/1"};
    QTest::newRow("liste vide") << Elements{} << articles << machines << false
                                << Repartition::Pris{} << QStringList{};

    // Une machine imposée plus étroite que tous les rouleaux : le groupe est scindé.
    QTest::newRow("groupe scindé") << Elements{e0, imposee(e1, machine(9, 100.0))} << articles
                                   << machines << false << Repartition::Pris{}
                                   << QStringList{"3/-/2", "-/-/9"};

    // Type sans impression : aucune limite de laize, aucune machine même imposée.
    const Articles sansImpression = avec(avec(articles, rouleau(6, 30, 100, 10, false)),
                                         rouleau(7, 30, 200, 10));
    // Roll 7 is 200 cm wide, beyond the 137 cm of the imposed machine, and is still expected. Roll
    // 6 is the non-printable article that sets this type apart, even though roll 7 is printable.
    QTest::newRow("type sans impression")
        << Elements{imposee(element(190, 150, 1, 30), machineB)} << sansImpression << machines
        << false << Repartition::Pris{} << QStringList{"7/-/-"};

    // Départages à surface et découpes égales.
    QTest::newRow("la laize la plus étroite")
        << Elements{element(50, 100, 1, 40)} << Articles{rouleau(11, 40, 100, 10), rouleau(12, 40, 50, 10)}
        << machines << false << Repartition::Pris{} << QStringList{"12/-/2"};
    // Same width, same area and same cuts, so only the stock of 5 against 10 can separate the two
    // rolls.
    QTest::newRow("le plus de stock disponible")
        << Elements{element(50, 100, 1, 40)} << Articles{rouleau(13, 40, 100, 5), rouleau(14, 40, 100, 10)}
        << machines << false << Repartition::Pris{} << QStringList{"14/-/2"};
    // The larger id is listed first on purpose: picking the first of equals would give 16 instead
    // of 15.
    QTest::newRow("le plus petit id")
        << Elements{element(50, 100, 1, 40)} << Articles{rouleau(16, 40, 100, 10), rouleau(15, 40, 100, 10)}
        << machines << false << Repartition::Pris{} << QStringList{"15/-/2"};

    // Un stock qui couvre le besoin au centième près le couvre.
    QTest::newRow("stock tout juste suffisant")
        << Elements{element(100, 100, 1, 50)} << Articles{rouleau(21, 50, 100, 1.0), rouleau(22, 50, 150, 100)}
        << machines << false << Repartition::Pris{} << QStringList{"21/-/2"};
    // The need is 1.00 m. A stock of 0.996 rounds to 1.00 and covers it; in the next row 0.99
    // stays short, so the wider roll 22 is taken, and at 150 cm it needs machine 1.
    QTest::newRow("stock arrondi au centième")
        << Elements{element(100, 100, 1, 50)} << Articles{rouleau(21, 50, 100, 0.996), rouleau(22, 50, 150, 100)}
        << machines << false << Repartition::Pris{} << QStringList{"21/-/2"};
    QTest::newRow("stock court d'un centième")
        << Elements{element(100, 100, 1, 50)} << Articles{rouleau(21, 50, 100, 0.99), rouleau(22, 50, 150, 100)}
        << machines << false << Repartition::Pris{} << QStringList{"22/-/1"};

    // L'épaisseur fait partie de la clé de plaque, absente comprise.
    const Articles plaques = avec(articles, plaque(8, 20, 300, 200, std::nullopt, 4));
    QTest::newRow("plaque sans épaisseur") << Elements{element(120, 80, 2, 10, 20)} << plaques
                                           << machines << true << Repartition::Pris{}
                                           << QStringList{"2/8/1"};
    QTest::newRow("plaque de 3 mm") << Elements{element(120, 80, 2, 10, 20, 3.0)} << plaques
                                    << machines << true << Repartition::Pris{}
                                    << QStringList{"2/4/1"};
    QTest::newRow("plaque de 5 mm") << Elements{element(120, 80, 2, 10, 20, 5.0)} << plaques
                                    << machines << true << Repartition::Pris{}
                                    << QStringList{"2/5/1"};
    // The single-width rule binds the material only: both elements share roll 2, yet each
    // thickness gets its own plate.
    QTest::newRow("une laize par type, plaques par épaisseur")
        << Elements{element(120, 80, 2, 10, 20, 3.0), element(120, 80, 2, 10, 20, 5.0)} << plaques
        << machines << false << Repartition::Pris{} << QStringList{"2/4/1", "2/5/1"};
    // A missing plate doesn't cancel the rest: the roll and the machine are still assigned.
    QTest::newRow("aucune plaque de 4 mm") << Elements{element(120, 80, 2, 10, 20, 4.0)} << plaques
                                           << machines << true << Repartition::Pris{}
                                           << QStringList{"2/-/1"};

    Articles inactif = articles;
    // Without article 2, the 137 roll has the least area (4.93 m² against 5.15), and machine 2 is
    // then wide enough.
    inactif[1].actif = false;
    QTest::newRow("article inactif") << exemple << inactif << machines << false
                                     << Repartition::Pris{}
                                     << QStringList{"1/-/2", "1/-/2", "1/4/2"};

    // Le premier élément prend le rouleau de 105 ; il n'en reste plus assez pour le second.
    Articles peuDe105 = articles;
    peuDe105[2].stock = 1.5;
    QTest::newRow("stock diminué par les choix") << Elements{e0, e0} << peuDe105 << machines << true
                                                 << Repartition::Pris{}
                                                 << QStringList{"3/-/2", "1/-/2"};
    // Promised quantities come off the stock before choosing: 5 − 4.5 leaves 0.5 m on article 3,
    // short of the 1.00 m needed, so article 1 is next at 1.37 m².
    QTest::newRow("quantités promises") << Elements{e0} << articles << machines << true
                                        << Repartition::Pris{{3, 4.5}} << QStringList{"1/-/2"};

    // Having no usable machine doesn't prevent the choice of a roll; only the machine stays empty.
    QTest::newRow("aucune machine avec laize") << Elements{e0} << articles << Machines{machineC}
                                               << true << Repartition::Pris{}
                                               << QStringList{"3/-/-"};
    // With no material type there is nothing to lay out, but an imposed machine is kept.
    QTest::newRow("sans type de matière")
        << Elements{imposee(element(100, 50, 1, std::nullopt), machineB), element(100, 50, 1, std::nullopt)}
        << articles << machines << false << Repartition::Pris{} << QStringList{"-/-/2", "-/-/-"};
    QTest::newRow("type sans article") << Elements{element(100, 50, 1, 99)} << articles << machines
                                       << false << Repartition::Pris{} << QStringList{"-/-/-"};

    // Cotes absurdes : consommation nulle partout, le départage choisit la laize la plus étroite.
    QTest::newRow("largeur 1e9") << Elements{element(1e9, 50, 2, 10)} << articles << machines
                                 << true << Repartition::Pris{} << QStringList{"3/-/2"};
    QTest::newRow("hauteur NaN") << Elements{element(100, pasUnNombre, 2, 10)} << articles << machines
                                 << true << Repartition::Pris{} << QStringList{"3/-/2"};
    // A negative quantity follows the same rule as the absurd sizes above: it consumes nothing and
    // must not bring the calculation down.
    QTest::newRow("quantité négative") << Elements{element(100, 50, -2, 10)} << articles
                                       << machines << true << Repartition::Pris{}
                                       << QStringList{"3/-/2"};
}

void TestRepartition::repartir()
{
    QFETCH(Elements, elements);
    QFETCH(Articles, articles);
    QFETCH(Machines, machines);
    QFETCH(bool, plusieursLaizes);
    QFETCH(Repartition::Pris, pris);
    QFETCH(QStringList, attendu);

    // Results are collected in the order returned, so the comparison also checks that assignments
    // come back in element order and in equal number.
    QStringList obtenu;
    for (const Repartition::Affectation &a :
         Repartition::repartir(elements, articles, machines, plusieursLaizes, pris))
        obtenu << decrire(a);
    QCOMPARE(obtenu, attendu);
}

void TestRepartition::besoins_data()
{
    QTest::addColumn<Besoins>("items");
    QTest::addColumn<QStringList>("attendu"); // « mètres/plaques »

    // Copies only size and quantity from the element; its material and plate types are ignored,
    // because the article is given directly. That is why e0 may be paired with article 3 or with
    // none.
    const auto besoin = [](const Repartition::Element &e, std::optional<ArticleStock> matiere,
                           std::optional<ArticleStock> plaque = std::nullopt) {
        return Repartition::Besoin{e.largeur, e.hauteur, e.quantite, std::move(matiere), std::move(plaque)};
    };

    // The shares add up to the joint layout: 1 + 0.8 + 1.2 = 3 m, the figure found for the same
    // pieces on the 160 roll in poser_data. Only e2 carries a plate, hence its 0.4.
    QTest::newRow("exemple") << Besoins{besoin(e0, article(2)), besoin(e1, article(2)),
                                        besoin(e2, article(2), article(4))}
                             << QStringList{"1/-", "0.8/-", "1.2/0.4"};
    // Posés ensemble, deux 60 × 100 partagent une bande de 1 m ; seuls, 0,60 m chacun.
    QTest::newRow("posés ensemble") << Besoins{besoin(element(60, 100, 1, 10), article(1)),
                                               besoin(element(60, 100, 1, 10), article(1))}
                                    << QStringList{"0.5/-", "0.5/-"};
    // Elements on different rolls don't share a layout: each is measured on its own article.
    QTest::newRow("un groupe par article") << Besoins{besoin(e0, article(3)), besoin(e1, article(2))}
                                           << QStringList{"1/-", "0.8/-"};
    QTest::newRow("liste vide") << Besoins{} << QStringList{};
    QTest::newRow("sans article") << Besoins{besoin(e0, std::nullopt), besoin(e1, article(2))}
                                  << QStringList{"-/-", "0.8/-"};
    // Invalid entries get no quantity and must not disturb their group: e1, on the same article,
    // still gets its 0.8 m.
    QTest::newRow("saisies invalides")
        << Besoins{besoin(element(pasUnNombre, 50, 1, 10), article(2)), besoin(element(100, 50, 0, 10), article(2)),
                   besoin(element(1e9, 50, 1, 10), article(2)), besoin(e1, article(2))}
        << QStringList{"-/-", "-/-", "-/-", "0.8/-"};
    ArticleStock sansDimensions = article(2);
    sansDimensions.laize_cm.reset();
    QTest::newRow("article sans dimensions") << Besoins{besoin(e0, sansDimensions)}
                                             << QStringList{"-/-"};
}

void TestRepartition::besoins()
{
    QFETCH(Besoins, items);
    QFETCH(QStringList, attendu);

    QStringList obtenu;
    for (const Repartition::BesoinCalcule &b : Repartition::besoins(items))
        obtenu << decrire(b.metres) + u'/' + decrire(b.plaques);
    QCOMPARE(obtenu, attendu);
}

void TestRepartition::ajout_data()
{
    QTest::addColumn<Repartition::Element>("nouveau");
    QTest::addColumn<Articles>("articles");
    QTest::addColumn<Places>("places");
    QTest::addColumn<bool>("plusieursLaizes");
    QTest::addColumn<QString>("attendu");

    // Les trois éléments de l'exemple sur l'article 2, e2 aussi sur la plaque 4.
    const auto places = [](bool e0Imprime) {
        // The literal 2 is the id of the roll in place, the same for the three elements. Fields
        // are filled by position, so two ids of the same type could be swapped without a compile
        // error.
        const auto place = [](const Repartition::Element &e, std::optional<qint64> plaque, bool imprime) {
            return Repartition::EnPlace{e.largeur, e.hauteur, e.quantite, e.typeMatiere, e.typePlaque,
                                        e.epaisseurPlaque, 2, plaque, imprime};
        };
        return Places{place(e0, std::nullopt, e0Imprime), place(e1, std::nullopt, false),
                      place(e2, 4, false)};
    };
    // Only article 2 varies, because it is the roll in place: its stock decides whether the added
    // element can stay on it.
    const auto stock2 = [](double stock) {
        Articles articles = articlesExemple();
        articles[1].stock = stock;
        return articles;
    };
    // Needs 1.80 m on both the 137 and 160 rolls. The free choice therefore favours article 1
    // (2.47 m² against 2.88), so a result of 2 shows that the roll in place was preferred.
    const Repartition::Element e3 = element(90, 60, 4, 10);

    QTest::newRow("le rouleau en place suffit") << e3 << stock2(30) << places(true) << false
                                                << QStringLiteral("2/-/1");
    // With e0 already printed, e1 and e2 retain 0.80 + 1.20 = 2.00 m. Out of 2.5 m only 0.5 is
    // left, less than 1.80, so the free choice takes over.
    QTest::newRow("le rouleau en place est court") << e3 << stock2(2.5) << places(true) << false
                                                   << QStringLiteral("1/-/2");
    QTest::newRow("plusieurs laizes : choix libre") << e3 << stock2(30) << places(true) << true
                                                    << QStringLiteral("1/-/2");
    // 3,80 − 2,00 retenus laissent juste 1,80 m ; sans e0 imprimé, 1,00 m de plus est retenu.
    QTest::newRow("un élément imprimé ne retient rien") << e3 << stock2(3.8) << places(true)
                                                        << false << QStringLiteral("2/-/1");
    // 3.797 − 2.00 = 1.797 m, which rounds to 1.80 and counts as enough.
    QTest::newRow("disponible arrondi au centième") << e3 << stock2(3.797) << places(true) << false
                                                   << QStringLiteral("2/-/1");
    // Here e0 isn't printed, so 3.00 m are retained and 3.8 leaves only 0.80.
    QTest::newRow("un élément à imprimer retient") << e3 << stock2(3.8) << places(false) << false
                                                   << QStringLiteral("1/-/2");

    // La plaque 4 est en place : la plaque 9, pareille et mieux fournie, attend le choix libre.
    const Articles neuf = avec(stock2(30), plaque(9, 20, 300, 200, 3.0, 10));
    const Repartition::Element e3Plaque = element(90, 60, 4, 10, 20, 3.0);
    QTest::newRow("la plaque en place") << e3Plaque << neuf << places(true) << false
                                        << QStringLiteral("2/4/1");
    // Allowing several widths drops the preference for what is in place, for the plate as well as
    // the roll: plate 9 wins over its twin through its larger stock.
    QTest::newRow("plaque au choix libre") << e3Plaque << neuf << places(true) << true
                                           << QStringLiteral("1/9/2");
    QTest::newRow("rien en place") << e3 << stock2(30) << Places{} << false
                                   << QStringLiteral("1/-/2");
}

void TestRepartition::ajout()
{
    QFETCH(Repartition::Element, nouveau);
    QFETCH(Articles, articles);
    QFETCH(Places, places);
    QFETCH(bool, plusieursLaizes);
    QFETCH(QString, attendu);

    // The machines are the same for all rows, so they aren't a column.
    QCOMPARE(decrire(Repartition::ajout(nouveau, articles, places, machinesExemple(), plusieursLaizes)),
             attendu);
}

void TestRepartition::ajoutArticlePlaceInconnu()
{
    // Un id d'article absent de la liste ne retient rien : aucun rouleau du type n'est
    // « en place », la tentative restreinte échoue et le choix libre décide.
    const Repartition::EnPlace fantome{100, 50, 2, 10, std::nullopt, std::nullopt, 99, std::nullopt, false};
    // The false matters: with several widths allowed the choice would be free from the start, and
    // the fallback after the restricted attempt would not be exercised.
    const Repartition::Affectation a =
        Repartition::ajout(element(90, 60, 4, 10), articlesExemple(), {fantome}, machinesExemple(), false);
    QCOMPARE(decrire(a), QStringLiteral("1/-/2"));
}

// Generates a main() with a QCoreApplication, so the tests run without a display. The .moc include
// that follows is needed because the Q_OBJECT class is defined in a .cpp, and it must come after
// the class.
QTEST_GUILESS_MAIN(TestRepartition)
#include "tst_repartition.moc"
