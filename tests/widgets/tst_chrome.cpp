// L'habillage des pages et les indicateurs : ce qu'ils montrent, annoncent et font.

#include "bureau.h"
#include "theme.h"
#include "widgets/chrome.h"
#include "widgets/navigateur.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// QVERIFY expands to a return on failure, so a window that is never exposed only ends this helper:
// the failure is recorded, but the calling test keeps going. Exposure must be reached before
// pixels, layout geometry or isVisible() are read, since isVisible() stays false while the
// top-level window is hidden.
void montrer(QWidget &vue, QSize taille = {400, 200})
{
    vue.resize(taille);
    vue.show();
    QVERIFY(QTest::qWaitForWindowExposed(&vue));
}

// The grab renders the widget together with its children into an image measured in device pixels,
// so the logical point is scaled first. At a ratio of 2, the point (38, 6) is read at (76, 12).
// Each call renders again, so the colour reflects the state at that moment.
QColor pixel(QWidget &vue, QPoint point)
{
    return vue.grab().toImage().pixelColor(point * vue.devicePixelRatioF());
}

} // namespace

// Qt Test runs the private slots in declaration order. A slot whose name ends in _data is not a
// test: it runs before the slot of the same name, which is then repeated once per row. Renaming
// one of the pair without the other leaves QFETCH with no data.
class TestChrome : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test. The colour comparisons with the couleurs constants and the
    // font checks below are made under this theme.
    void initTestCase() { appliquerTheme(*qApp); }

    void cloche_data();
    void cloche();
    void clocheSuitLeNombre();
    void ongletLanceSonActionSansChanger();
    void enTeteBleuLogoSelonLaDisposition();
    void enTeteBleuActionsSousUnTitreQuiNeTientPas_data();
    void enTeteBleuActionsSousUnTitreQuiNeTientPas();
    void enTeteBleuBoutonSurvole();
    void enTeteBleuTitreElide();
    void barreDetail();
    void sectionSansTitreSansAction();
    void sectionAvecTitreEtAction();
    void cadreAction();
    void tons_data();
    void tons();
    void barreEtapes_data();
    void barreEtapes();
    void barreEtapesDessinee();
    void jauge_data();
    void jauge();
    void compteur_data();
    void compteur();
    void compteurDonneLaNouvelleValeur();
    void ligneValeur();
};

void TestChrome::cloche_data()
{
    QTest::addColumn<qint64>("nombre");
    QTest::addColumn<QString>("pastille");
    QTest::addColumn<QString>("annonce");

    // Each value must have exactly its column's type, hence qint64(0) instead of a bare 0, which
    // would be an int. Qt Test stores plain literals as QString, so they fit the text columns.
    QTest::newRow("aucune") << qint64(0) << QString() << "Notifications";
    // A negative count behaves like zero: no badge text and no number in the announcement.
    QTest::newRow("négatif") << qint64(-2) << QString() << "Notifications";
    QTest::newRow("une") << qint64(1) << "1" << "Notifications, 1 non lues";
    QTest::newRow("sept") << qint64(7) << "7" << "Notifications, 7 non lues";
    QTest::newRow("99") << qint64(99) << "99" << "Notifications, 99 non lues";
    // 99 is the last count written out in full. From 100 the badge text is capped at 99+, while
    // the accessible name still carries the exact number.
    QTest::newRow("100") << qint64(100) << "99+" << "Notifications, 100 non lues";
    QTest::newRow("1234") << qint64(1234) << "99+" << "Notifications, 1234 non lues";
}

void TestChrome::cloche()
{
    QFETCH(qint64, nombre);
    QFETCH(QString, pastille);
    QFETCH(QString, annonce);

    int touches = 0;
    Cloche cloche(nombre, [&] { ++touches; });
    montrer(cloche, {44, 44});

    QCOMPARE(cloche.size(), QSize(44, 44));
    QCOMPARE(cloche.textePastille(), pastille);
    QCOMPARE(cloche.accessibleName(), annonce);
    // La pastille blanche occupe le coin haut droit quand il y a des non lues.
    QCOMPARE(pixel(cloche, {38, 6}) == QColor(Qt::white), !pastille.isEmpty());
    QTest::mouseClick(&cloche, Qt::LeftButton);
    QCOMPARE(touches, 1);
}

void TestChrome::clocheSuitLeNombre()
{
    Cloche cloche(0, {});
    // Both the badge text and the accessible name must follow the setter, not just the value given
    // to the constructor. The widget is never shown, so neither may depend on a paint.
    cloche.definirNombre(4);
    QCOMPARE(cloche.textePastille(), QStringLiteral("4"));
    QCOMPARE(cloche.accessibleName(), QStringLiteral("Notifications, 4 non lues"));
}

void TestChrome::ongletLanceSonActionSansChanger()
{
    int touches = 0;
    OngletEnTete onglet(QStringLiteral("en cours"), false, [&] { ++touches; });
    montrer(onglet, onglet.sizeHint());
    QVERIFY(onglet.height() >= 36);

    QTest::mouseClick(&onglet, Qt::LeftButton);
    QCOMPARE(touches, 1);
    // L'écran dit quel onglet est actif ; le clic seul ne change rien.
    QVERIFY(!onglet.actif());

    // The active state is also the button's checked state, so the two must move together. The
    // white pixel is then read at mid-width, 3 pixels below the top edge.
    onglet.definirActif(true);
    QVERIFY(onglet.isChecked());
    QCOMPARE(pixel(onglet, {onglet.width() / 2, 3}), QColor(Qt::white));
}

void TestChrome::enTeteBleuLogoSelonLaDisposition()
{
    ModeBureau cadre;
    auto *disposition = new QVBoxLayout(&cadre);
    auto *entete = new EnTeteBleu(QStringLiteral("travaux"));
    disposition->addWidget(entete);
    // Shown before the logo checks because isVisible() also depends on the ancestors. The same
    // header is then watched while its ModeBureau ancestor is switched: logo present when
    // inactive, hidden when active, back again afterwards, without rebuilding the header.
    montrer(cadre, {600, 200});

    QCOMPARE(entete->titre()->texte(), QStringLiteral("travaux"));
    QVERIFY(entete->logo()->isVisible());
    QCOMPARE(entete->logo()->size(), QSize(36, 36));
    QCOMPARE(pixel(*entete, {entete->width() - 4, 4}), couleurs::primaire);

    cadre.definirActif(true);
    QVERIFY(!entete->logo()->isVisible());
    cadre.definirActif(false);
    QVERIFY(entete->logo()->isVisible());
}

void TestChrome::enTeteBleuTitreElide()
{
    auto *action = new QPushButton(QStringLiteral("x"));
    auto *dessous = new QLabel(QStringLiteral("onglets"));
    EnTeteBleu entete(QStringLiteral("un titre beaucoup trop long pour la largeur de cet en-tête"), {action}, {dessous});
    montrer(entete, {260, 200});

    const QString affiche = entete.titre()->texteAffiche();
    // U+2026 is the single ellipsis character. The full title cannot fit in 260 pixels, so the
    // displayed text ends with it, and the font check that follows shows that the title is
    // shortened rather than shrunk.
    QVERIFY(affiche.endsWith(QChar(0x2026)));
    QCOMPARE(entete.titre()->font().pixelSize(), 26);
    // Chaque vue du dessous sur sa ligne, sous le titre.
    QVERIFY(dessous->geometry().top() >= entete.titre()->geometry().bottom() + 14);
}

void TestChrome::barreDetail()
{
    QWidget fenetre;
    auto *disposition = new QVBoxLayout(&fenetre);
    auto *navigateur = new Navigateur;
    disposition->addWidget(navigateur);
    navigateur->definirRacine(new QWidget);
    montrer(fenetre, {600, 400});
    BarreDetail *barre = nullptr;
    // The lambda builds the page and hands its address back through the captured pointer. The
    // checks that follow rely on pousser running it before returning.
    auto page = navigateur->pousser(PageOrvane{[&](QWidget *parent) {
        barre = new BarreDetail(QStringLiteral("historique"), QStringLiteral("T-2026-014"), {}, parent);
        return barre;
    }});
    QVERIFY(barre);
    QCOMPARE(barre->height(), 60);
    QCOMPARE(barre->titre()->text(), QStringLiteral("historique"));
    QCOMPARE(barre->sousTitre()->text(), QStringLiteral("T-2026-014"));
    QVERIFY(barre->retour()->isVisible());

    QTest::mouseClick(barre->retour(), Qt::LeftButton);
    // The root widget does not count as a page: going back from the only pushed page leaves the
    // list empty. The bar is not touched after this click, since its page may be gone with it.
    QVERIFY(navigateur->pages().isEmpty());

    // Hors d'une page poussée, pas de retour.
    BarreDetail seule(QStringLiteral("mot de passe"));
    montrer(seule, {400, 60});
    // Checked after showing the bar, because an unshown widget reports itself as not visible
    // whatever its own setting.
    QVERIFY(!seule.retour()->isVisible());
    // With no subtitle given, the accessor returns null rather than an empty label, so callers
    // must test it.
    QVERIFY(!seule.sousTitre());
}

void TestChrome::sectionSansTitreSansAction()
{
    auto *enfant = new QLabel(QStringLiteral("contenu"));
    auto *action = new QPushButton(QStringLiteral("Modifier"));
    Section section(std::nullopt, {enfant}, 10, action);
    montrer(section, {400, 120});

    QVERIFY(!section.titre());
    // An action passed without a title stays hidden, even though the section itself is on screen.
    QVERIFY(!action->isVisible());
    // Le premier enfant vient juste sous la marge du haut, sans espace de plus.
    QCOMPARE(enfant->geometry().top(), 16);
    QCOMPARE(enfant->geometry().left(), 20);
    // 20 pixels of margin on each side leave 360 of the 400 for the child.
    QCOMPARE(enfant->width(), 400 - 40);
    // The section is 120 high, so rows 0 and 119 are its first and last: a rule is drawn on both
    // edges, with white between them, sampled inside the left margin.
    QCOMPARE(pixel(section, {200, 0}), couleurs::regle);
    QCOMPARE(pixel(section, {200, 119}), couleurs::regle);
    QCOMPARE(pixel(section, {5, 60}), QColor(Qt::white));
}

void TestChrome::sectionAvecTitreEtAction()
{
    auto *premier = new QLabel(QStringLiteral("a"));
    auto *second = new QLabel(QStringLiteral("b"));
    auto *action = new QPushButton(QStringLiteral("Tout voir"));
    Section section(QStringLiteral("historique"), {premier, second}, 6, action);
    montrer(section, {400, 200});

    QCOMPARE(section.titre()->text(), QStringLiteral("historique"));
    QVERIFY(action->isVisible());
    QVERIFY(action->geometry().right() <= 400 - 20);
    // QRect::bottom() is top + height - 1, so the extra 1 is needed to get the true gap. A child
    // covering rows 50 to 69 has bottom 69, and with a spacing of 6 the next one starts at 76.
    QCOMPARE(second->geometry().top() - premier->geometry().bottom() - 1, 6);
    QVERIFY(premier->geometry().top() >= section.titre()->geometry().bottom() + 6);
}

void TestChrome::cadreAction()
{
    auto *enfant = new QLabel(QStringLiteral("prêt"));
    CadreAction cadre(QStringLiteral("à vous de jouer"), {enfant}, couleurs::primaire);
    montrer(cadre, {400, 150});

    QCOMPARE(cadre.titre()->text(), QStringLiteral("à vous de jouer"));
    // La bordure à 16 des bords, l'enfant 16 plus loin dedans.
    QCOMPARE(pixel(cadre, {16, 75}), couleurs::primaire);
    // x = 8 lies halfway through the outer margin, which must not take the border colour.
    QCOMPARE(pixel(cadre, {8, 75}) == couleurs::primaire, false);
    QCOMPARE(enfant->geometry().left(), 32);
}

void TestChrome::tons_data()
{
    QTest::addColumn<TonEtiquette>("ton");
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QColor>("texte");
    QTest::addColumn<QColor>("fond");

    QTest::newRow("danger") << TonEtiquette::danger << "TonEtiquette.danger" << couleurs::rouge << couleurs::fondRouge;
    QTest::newRow("alerte") << TonEtiquette::alerte << "TonEtiquette.alerte" << couleurs::ambre << couleurs::fondAmbre;
    QTest::newRow("succès") << TonEtiquette::succes << "TonEtiquette.succes" << couleurs::vert << couleurs::fondVert;
    QTest::newRow("plein") << TonEtiquette::plein << "TonEtiquette.plein" << QColor(Qt::white) << couleurs::primaire;
}

void TestChrome::tons()
{
    QFETCH(TonEtiquette, ton);
    QFETCH(QString, nom);
    QFETCH(QColor, texte);
    QFETCH(QColor, fond);

    Etiquette etiquette(QStringLiteral("urgent"), ton);
    QCOMPARE(texteTon(ton), nom);
    QCOMPARE(etiquette.couleurTexte(), texte);
    QCOMPARE(etiquette.couleurFond(), fond);
    QCOMPARE(etiquette.font().weight(), QFont::DemiBold);
    montrer(etiquette, etiquette.sizeHint());
    QCOMPARE(pixel(etiquette, {1, 1}), fond);

    // The Pastille takes no tone, so its colours must be the same for every row.
    Pastille pastille(QStringLiteral("Roland 1"));
    QCOMPARE(pastille.couleurTexte(), couleurs::primaire);
    QCOMPARE(pastille.couleurFond(), couleurs::fondClair);
}

void TestChrome::barreEtapes_data()
{
    QTest::addColumn<std::optional<int>>("etape");
    QTest::addColumn<bool>("enCours");
    QTest::addColumn<int>("accent");
    QTest::addColumn<int>("fonce");
    QTest::addColumn<QString>("annonce");

    // With no step, the in-progress flag has no effect: all 13 segments keep the neutral colour
    // and the work is announced as closed. Step 0 gives the same result.
    QTest::newRow("sans étape") << std::optional<int>() << true << 0 << 0 << "Travail clôturé";
    QTest::newRow("étape 0") << std::optional<int>(0) << false << 0 << 0 << "Travail clôturé";
    // Step 5 not yet in progress: the 4 steps before it take the accent and the fifth is dark,
    // leaving 13 - 4 - 1 = 8 neutral. Once in progress, as in the next row, the fifth joins the
    // accent ones and no dark segment remains.
    QTest::newRow("étape 5") << std::optional<int>(5) << false << 4 << 1 << "Étape 5 sur 13";
    QTest::newRow("étape 5 en cours") << std::optional<int>(5) << true << 5 << 0 << "Étape 5 sur 13";
    QTest::newRow("première étape") << std::optional<int>(1) << false << 0 << 1 << "Étape 1 sur 13";
    QTest::newRow("dernière étape") << std::optional<int>(13) << true << 13 << 0 << "Étape 13 sur 13";
}

void TestChrome::barreEtapes()
{
    QFETCH(std::optional<int>, etape);
    QFETCH(bool, enCours);
    QFETCH(int, accent);
    QFETCH(int, fonce);
    QFETCH(QString, annonce);

    BarreEtapes barre(etape, enCours, 13);
    const QList<QColor> teintes = barre.couleursSegments();
    QCOMPARE(teintes.size(), 13);
    QCOMPARE(teintes.count(couleurs::accent), accent);
    QCOMPARE(teintes.count(couleurs::texteFonce), fonce);
    // Together with the two counts above, this leaves no room for a fourth colour.
    QCOMPARE(teintes.count(couleurs::regle), 13 - accent - fonce);
    // Les segments colorés viennent d'abord.
    QCOMPARE(teintes.mid(0, accent), QList<QColor>(accent, couleurs::accent));
    QCOMPARE(barre.accessibleName(), annonce);
}

void TestChrome::barreEtapesDessinee()
{
    // Toujours 13 segments, quel que soit le total annoncé.
    BarreEtapes barre(5, false, 20);
    QCOMPARE(barre.accessibleName(), QStringLiteral("Étape 5 sur 20"));
    // 13 segments of 10 and 12 gaps of 3 make 166 pixels, a width at which each segment falls on
    // whole pixels. Changing it would invalidate the sampling positions below.
    montrer(barre, {13 * 10 + 12 * 3, 6});
    QCOMPARE(barre.height(), 6);
    const QList<QColor> attendues = barre.couleursSegments();
    // Segments start every 13 pixels, so the middle of segment i is at 13i + 5: x = 5 for the
    // first, 161 for the last.
    for (int i = 0; i < 13; ++i)
        QCOMPARE(pixel(barre, {i * 13 + 5, 3}), attendues.at(i));
    // L'écart entre deux segments laisse voir le fond.
    QVERIFY(pixel(barre, {11, 3}) != couleurs::accent);
}

void TestChrome::jauge_data()
{
    QTest::addColumn<double>("fraction");
    QTest::addColumn<double>("gardee");

    QTest::newRow("au-delà") << 1.4 << 1.0;
    QTest::newRow("négative") << -0.2 << 0.0;
    QTest::newRow("moitié") << 0.5 << 0.5;
    // NaN compares false with everything, so a plain std::clamp would return it unchanged. The
    // gauge is expected to turn it into an empty one.
    QTest::newRow("pas un nombre") << std::nan("") << 0.0;
}

void TestChrome::jauge()
{
    QFETCH(double, fraction);
    QFETCH(double, gardee);

    Jauge jauge(fraction, 8, couleurs::vert);
    QCOMPARE(jauge.fraction(), gardee);
    montrer(jauge, {100, 8});
    QCOMPARE(jauge.height(), 8);
    // At 0.5 the fill ends around x = 50, so x = 2 is green and x = 97 still shows the track. Only
    // a full gauge colours both points, and only an empty one colours neither.
    QCOMPARE(pixel(jauge, {2, 4}), gardee > 0 ? couleurs::vert : couleurs::fondClair);
    QCOMPARE(pixel(jauge, {97, 4}), gardee >= 1 ? couleurs::vert : couleurs::fondClair);
}

void TestChrome::compteur_data()
{
    QTest::addColumn<int>("valeur");
    QTest::addColumn<int>("total");
    QTest::addColumn<bool>("actif");
    QTest::addColumn<bool>("moins");
    QTest::addColumn<bool>("plus");

    // The bounds disable one button each, minus at 0 and plus at the total. An inactive counter
    // disables both, even at 2 of 4 where either move would be valid.
    QTest::newRow("à zéro") << 0 << 4 << true << false << true;
    QTest::newRow("entre les deux") << 2 << 4 << true << true << true;
    QTest::newRow("au total") << 4 << 4 << true << true << false;
    QTest::newRow("inactif") << 2 << 4 << false << false << false;
}

void TestChrome::compteur()
{
    QFETCH(int, valeur);
    QFETCH(int, total);
    QFETCH(bool, actif);
    QFETCH(bool, moins);
    QFETCH(bool, plus);

    Compteur compteur(valeur, total, {}, actif);
    QCOMPARE(compteur.moins()->isEnabled(), moins);
    QCOMPARE(compteur.plus()->isEnabled(), plus);
    // The label is U+2212, the mathematical minus sign, not the keyboard hyphen.
    QCOMPARE(compteur.moins()->text(), QStringLiteral("\u2212"));
    QCOMPARE(compteur.moins()->accessibleName(), QStringLiteral("Retirer un exemplaire imprimé"));
    QCOMPARE(compteur.plus()->accessibleName(), QStringLiteral("Ajouter un exemplaire imprimé"));
    QCOMPARE(compteur.zoneValeur()->accessibleName(), QStringLiteral("%1 sur %2 imprimés").arg(valeur).arg(total));
    QCOMPARE(compteur.moins()->size(), QSize(52, 52));
}

void TestChrome::compteurDonneLaNouvelleValeur()
{
    QList<int> demandes;
    Compteur compteur(2, 5, [&](int n) { demandes.append(n); });
    montrer(compteur, {360, 52});

    QTest::mouseClick(compteur.plus(), Qt::LeftButton);
    QTest::mouseClick(compteur.moins(), Qt::LeftButton);
    // Le compteur montre ce qu'on lui donne : rien ne change avant que l'écran le redonne.
    QCOMPARE(demandes, (QList<int>{3, 1}));
    QCOMPARE(compteur.valeur(), 2);

    // This is how the owner feeds the value back. At 5 of 5 the plus button must switch off at
    // once.
    compteur.definir(5, 5, true);
    QVERIFY(!compteur.plus()->isEnabled());
    QVERIFY(compteur.zoneValeur()->text().contains(QStringLiteral("/ 5")));
}

void TestChrome::ligneValeur()
{
    LigneValeur ligne(QStringLiteral("Client"), QStringLiteral("Boulangerie du centre"), true);
    // 312 is chosen to divide evenly: less the gap of 12, it leaves 300, hence 100 and 200.
    montrer(ligne, {312, 60});

    QCOMPARE(ligne.libelle()->text(), QStringLiteral("Client"));
    QCOMPARE(ligne.valeur()->font().weight(), QFont::Medium);
    QVERIFY(ligne.valeur()->alignment() & Qt::AlignRight);
    // Une part pour le libellé, deux pour la valeur, 12 entre les deux.
    QCOMPARE(ligne.libelle()->width(), 100);
    QCOMPARE(ligne.valeur()->width(), 200);
    QCOMPARE(ligne.valeur()->x() - ligne.libelle()->geometry().right() - 1, 12);

    // Without the third argument, the value falls back to the normal weight.
    LigneValeur simple(QStringLiteral("Surface"), QStringLiteral("12 m²"));
    QCOMPARE(simple.valeur()->font().weight(), QFont::Normal);
}

// Le titre n'est jamais coupé pour les actions : étroit, elles passent sous lui, alignées à
// droite ; large, elles restent à côté de lui.
void TestChrome::enTeteBleuActionsSousUnTitreQuiNeTientPas_data()
{
    QTest::addColumn<int>("largeur");
    QTest::addColumn<bool>("dessous");
    QTest::newRow("étroit") << 420 << true;
    QTest::newRow("bureau") << 1000 << false;
}

void TestChrome::enTeteBleuActionsSousUnTitreQuiNeTientPas()
{
    QFETCH(int, largeur);
    QFETCH(bool, dessous);
    ModeBureau cadre;
    auto *disposition = new QVBoxLayout(&cadre);
    // With no margins the header gets the full width of the frame, so largeur is really the width
    // being tested.
    disposition->setContentsMargins(0, 0, 0, 0);
    auto *actualiser = new QToolButton;
    actualiser->setFixedSize(44, 44);
    auto *toutLire = new QPushButton(QStringLiteral("tout marquer lu"));
    toutLire->setStyleSheet(QStringLiteral("QPushButton { min-height: 36px; padding: 0 14px; font-size: 14px; }"));
    auto *entete = new EnTeteBleu(QStringLiteral("notifications"), {actualiser, toutLire});
    disposition->addWidget(entete);
    // The stretch absorbs the spare height, which keeps the header from spreading over the 300
    // pixels.
    disposition->addStretch(1);
    montrer(cadre, {largeur, 300});

    // Retries while events are processed, because the placement of the actions may settle only
    // after the first layout pass. The geometry is read after this point for the same reason.
    QTRY_COMPARE(entete->actionsDessous(), dessous);
    QCOMPARE(entete->titre()->texteAffiche(), QStringLiteral("notifications"));
    const QRect titre = entete->titre()->geometry();
    if (dessous) {
        QVERIFY(actualiser->geometry().top() >= titre.bottom());
        QVERIFY(toutLire->geometry().top() >= titre.bottom());
        // toutLire is the last action, so it is the one touching the right margin of 20. The final
        // 1 comes from QRect::right() being x + width - 1: in a 420 wide header, that is 399.
        QCOMPARE(toutLire->geometry().right(), entete->width() - 20 - 1);
    } else {
        // Beside the title means that the button starts above the title's bottom edge and to the
        // right of its left edge.
        QVERIFY(actualiser->geometry().top() < titre.bottom());
        QVERIFY(actualiser->geometry().left() > titre.left());
    }
}

// Survolé, un bouton d'icône blanche de l'en-tête garde un fond bleu : l'icône reste visible.
void TestChrome::enTeteBleuBoutonSurvole()
{
    auto *actualiser = new QToolButton;
    actualiser->setIcon(iconeOrvane(QStringLiteral("refresh"), Qt::white));
    actualiser->setIconSize(QSize(24, 24));
    actualiser->setFixedSize(44, 44);
    EnTeteBleu entete(QStringLiteral("travaux"), {actualiser});
    montrer(entete, {600, 120});

    // Lu sur l'en-tête, qui peint le bleu sous le bouton transparent.
    const QPoint coin = actualiser->geometry().topLeft() + QPoint(3, 3);
    const QColor auRepos = pixel(entete, coin);
    QCOMPARE(auRepos, couleurs::primaire);
    // Sets the flag that Qt styles read as hover, so the test does not depend on the real cursor
    // position. The next grab then paints the button in its hovered state.
    actualiser->setAttribute(Qt::WA_UnderMouse, true);
    actualiser->update();
    const QColor survole = pixel(entete, coin);
    QVERIFY(survole != auRepos);
    // Un fond qui reste foncé sous l'icône blanche : loin du blanc, proche du bleu primaire.
    QVERIFY2(qGray(survole.rgb()) < 150, qPrintable(survole.name()));
    QVERIFY(survole != couleurs::fondClair);
    QVERIFY(survole.blue() > survole.red());
}

// Generates the main function with the QApplication that qApp refers to. The moc include after it
// is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestChrome)
#include "tst_chrome.moc"
