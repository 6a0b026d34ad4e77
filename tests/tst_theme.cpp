// Le thème : police Jost embarquée, tailles des boutons, palette, icônes teintées.

#include "theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFrame>
#include <QGlyphRun>
#include <QPushButton>
#include <QCursor>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTextLayout>
#include <QVBoxLayout>

// Applies the theme once to the whole application, then checks the result rather than the
// settings: fonts as resolved, button sizes after layout, and colours read from grabbed pixels.
// Widgets are shown and exposed before they are measured, because layout and styling are complete
// only then. The palette and the style sheet are read straight from themeOrvane(), without a
// widget.
class TestTheme : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs this slot once before the others, which rely on the theme being in place. The
    // cast succeeds because QTEST_MAIN creates a QApplication.
    void initTestCase() { appliquerTheme(*qobject_cast<QApplication *>(QCoreApplication::instance())); }

    void policeJost()
    {
        QVERIFY(QFontDatabase::families().contains(QStringLiteral("Jost")));
        // QFontInfo describes the font actually used after matching, whereas QFont would only
        // repeat the family asked for and hide a substitution.
        QCOMPARE(QFontInfo(QApplication::font()).family(), QStringLiteral("Jost"));
        const QStringList styles = QFontDatabase::styles(QStringLiteral("Jost"));
        for (const char *style : {"Light", "Regular", "Medium", "SemiBold", "Bold"})
            QVERIFY2(styles.contains(QString::fromLatin1(style)), style);
        // Les titres légers prennent vraiment la graisse légère, pas la normale.
        QCOMPARE(QFontInfo(policeOrvane(26, QFont::Light)).weight(), int(QFont::Light));
    }

    void toutLeFrancaisEnJost_data()
    {
        QTest::addColumn<int>("graisse");
        for (int graisse : {300, 400, 500, 600, 700})
            QTest::addRow("%d", graisse) << graisse;
    }

    void toutLeFrancaisEnJost()
    {
        // Aucune lettre du français ne passe par une police de secours.
        QFETCH(int, graisse);
        QTextLayout texte(QStringLiteral("Réessayer l’été : œuvre « à » 12 € … ‘x’ — Ça"),
                          policeOrvane(15, QFont::Weight(graisse)));
        texte.beginLayout();
        texte.createLine();
        texte.endLayout();
        // A glyph run holds glyphs of a single font, so a character missing from Jost, such as a
        // curly quote or the euro sign, would appear as a run of another family. The layout must
        // be finished first, or there are no runs to read.
        const auto passages = texte.glyphRuns();
        // Without this check an empty list would skip the loop and the test would pass having
        // compared nothing.
        QVERIFY(!passages.isEmpty());
        for (const QGlyphRun &passage : passages)
            QCOMPARE(passage.rawFont().familyName(), QStringLiteral("Jost"));
    }

    void hauteursDesBoutons_data()
    {
        QTest::addColumn<QString>("genre");
        QTest::addColumn<int>("hauteur");
        // An empty genre means that the property is not set at all, so this row measures the
        // default button.
        QTest::newRow("plein") << QString() << 52;
        QTest::newRow("contour") << QStringLiteral("contour") << 48;
        QTest::newRow("puce") << QStringLiteral("puce") << 40;
    }

    void hauteursDesBoutons()
    {
        QFETCH(QString, genre);
        QFETCH(int, hauteur);
        QWidget fenetre;
        auto *colonne = new QVBoxLayout(&fenetre);
        auto *bouton = new QPushButton(QStringLiteral("Enregistrer"));
        // Set before the window is shown: a style sheet selector on a dynamic property is
        // evaluated when the widget is polished, and a later change would not restyle it by
        // itself.
        if (!genre.isEmpty())
            bouton->setProperty("genre", genre);
        colonne->addWidget(bouton);
        // The stretch absorbs the spare height of the 300-pixel window, so the button keeps its
        // own height.
        colonne->addStretch(1);
        fenetre.resize(400, 300);
        fenetre.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fenetre));
        QCOMPARE(bouton->height(), hauteur);
        // Toute la largeur disponible.
        QCOMPARE(bouton->width(), fenetre.contentsRect().width() - colonne->contentsMargins().left()
                                      - colonne->contentsMargins().right());
    }

    void boutonPleinEtContour()
    {
        QWidget fenetre;
        auto *colonne = new QVBoxLayout(&fenetre);
        auto *plein = boutonRempli(QStringLiteral("Enregistrer"));
        auto *contour = boutonContour(QStringLiteral("Annuler"));
        auto *inactif = boutonRempli(QStringLiteral("Créer"));
        inactif->setEnabled(false);
        for (auto *b : {plein, contour, inactif})
            colonne->addWidget(b);
        fenetre.resize(400, 300);
        fenetre.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fenetre));
        const auto pixel = [](QWidget *w, int x, int y) { return QColor(w->grab().toImage().pixel(x, y)); };
        // Point (2, 2) lies near the corner, away from the label, so it shows the background
        // alone.
        QCOMPARE(pixel(plein, 2, 2), couleurs::primaire);
        QCOMPARE(pixel(inactif, 2, 2), couleurs::bordure);
        // At x = 0 the pixel belongs to the border, at x = 3 to the inside: this checks the
        // outline's colour and that it is less than 4 pixels thick.
        QCOMPARE(pixel(contour, 0, 10), couleurs::primaire);
        QCOMPARE(pixel(contour, 3, 10), QColor(Qt::white));
    }

    void palette()
    {
        const QPalette p = themeOrvane().palette;
        QCOMPARE(p.color(QPalette::Window), couleurs::page);
        QCOMPARE(p.color(QPalette::Base), QColor(Qt::white));
        QCOMPARE(p.color(QPalette::Text), couleurs::texteFonce);
        QCOMPARE(p.color(QPalette::Highlight), couleurs::primaire);
    }

    void feuilleDeStyleSansJetonOublie()
    {
        const QString feuille = themeOrvane().feuilleDeStyle;
        // An '@' left in the sheet would be a token that was not replaced by its value.
        QVERIFY(!feuille.contains(u'@'));
        // Aucun coin arrondi nulle part.
        QVERIFY(!feuille.contains(QStringLiteral("border-radius")));
    }

    void iconeTeinte()
    {
        const QIcon icone = iconeOrvane(QStringLiteral("close"), couleurs::rouge);
        QVERIFY(!icone.isNull());
        const QImage image = icone.pixmap(QSize(24, 24)).toImage();
        QCOMPARE(image.size(), QSize(24, 24));
        int rouges = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Only opaque pixels are compared. On smoothed edges the colour is mixed with
                // transparency and may be rounded, so an exact comparison would fail there.
                if (c.alpha() == 255) {
                    QCOMPARE(c.rgb(), couleurs::rouge.rgb());
                    ++rouges;
                }
            }
        }
        // Guards against an empty image, for which the loop would compare nothing.
        QVERIFY(rouges > 10);
        QVERIFY(iconeOrvane(QStringLiteral("n_existe_pas"), couleurs::rouge).isNull());
    }

    // Les barres de défilement du thème : sans flèches, 12 d'épaisseur, une poignée dans le
    // ton des bordures sur la gouttière claire.
    void barresDeDefilement_data()
    {
        QTest::addColumn<Qt::Orientation>("sens");
        QTest::newRow("verticale") << Qt::Vertical;
        QTest::newRow("horizontale") << Qt::Horizontal;
    }
    void barresDeDefilement()
    {
        QFETCH(Qt::Orientation, sens);
        QScrollBar barre(sens);
        barre.setRange(0, 100);
        barre.setPageStep(20);
        // The thickness comes from the theme through sizeHint(), and only the length of 200 is
        // imposed.
        barre.resize(sens == Qt::Vertical ? QSize(barre.sizeHint().width(), 200) : QSize(200, barre.sizeHint().height()));
        // Le pointeur loin de la barre : la poignée au repos, pas survolée.
        QCursor::setPos(2000, 2000);
        barre.move(100, 100);
        barre.show();
        QVERIFY(QTest::qWaitForWindowExposed(&barre));
        QCOMPARE(sens == Qt::Vertical ? barre.sizeHint().width() : barre.sizeHint().height(), 12);
        // initFrom() copies the general widget state but not the slider values, so range and page
        // step are repeated by hand to match the bar.
        QStyleOptionSlider option;
        option.initFrom(&barre);
        option.orientation = sens;
        option.minimum = 0;
        option.maximum = 100;
        option.pageStep = 20;
        for (auto fleche : {QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubLine})
            QVERIFY(barre.style()->subControlRect(QStyle::CC_ScrollBar, &option, fleche, &barre).isEmpty());
        const QImage image = barre.grab().toImage();
        // Au début de la course : la poignée en haut ou à gauche, la gouttière au bout.
        QCOMPARE(QColor(image.pixel(6, 6)), couleurs::bordure);
        // With a range of 100 and a page of 20, the handle covers about 200 × 20 / 120 = 33 pixels
        // from the start. Position 6 is therefore on the handle and 195 on the groove; the other
        // coordinate, 6, is the middle of the 12 pixels of thickness.
        const QPoint bout = sens == Qt::Vertical ? QPoint(6, 195) : QPoint(195, 6);
        QCOMPARE(QColor(image.pixel(bout)), couleurs::fondClair);
    }

    void separateur()
    {
        // The leading :: is needed: inside the class, the plain name would call this very slot.
        QFrame *trait = ::separateur();
        QCOMPARE(trait->height(), 1);
        // The line was given no parent, so nothing else would free it.
        delete trait;
    }
};

// QApplication is required here, since widgets, fonts and style sheets do not work with a plain
// QCoreApplication.
QTEST_MAIN(TestTheme)
#include "tst_theme.moc"
