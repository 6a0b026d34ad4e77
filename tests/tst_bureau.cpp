// La disposition de bureau : indicateur du cadre, largeur des pages, marge qui centre,
// colonne de lecture et vue d'une page poussée.

#include "bureau.h"
#include "theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

namespace {

// Une fenêtre de bureau comme celle du cadre : la barre latérale de 232, la zone des pages.
struct FenetreBureau {
    // The frame is held by value; barre and zone belong to it once its layout takes them, so the
    // raw pointers must not be deleted.
    ModeBureau cadre;
    QWidget *barre;
    QWidget *zone;

    // With the bar shown, a 1400 window leaves 1400 - 232 = 1168 for zone. A layout gives a hidden
    // widget no room, so without the bar zone gets the full 1400.
    FenetreBureau(int largeur, bool bureau)
    {
        auto *ligne = new QHBoxLayout(&cadre);
        ligne->setContentsMargins(0, 0, 0, 0);
        ligne->setSpacing(0);
        barre = new QWidget;
        barre->setFixedWidth(largeurBarreLaterale);
        barre->setVisible(bureau);
        zone = new QWidget;
        auto *pile = new QHBoxLayout(zone);
        pile->setContentsMargins(0, 0, 0, 0);
        ligne->addWidget(barre);
        ligne->addWidget(zone, 1);
        cadre.definirActif(bureau);
        cadre.resize(largeur, 700);
    }

    // Bar and mode must change together: the bar sets the room left for pages, the mode tells the
    // views which layout to use. The window keeps its width.
    void basculer(bool bureau)
    {
        barre->setVisible(bureau);
        cadre.definirActif(bureau);
    }

    // Une page de test pleine de blanc, pour lire les traits de la colonne.
    static QWidget *pageBlanche(QWidget *parent)
    {
        auto *page = new QWidget(parent);
        page->setObjectName(QStringLiteral("page"));
        // Without this a child widget does not paint its Window colour, and the white read by the
        // colour test would be missing.
        page->setAutoFillBackground(true);
        QPalette p = page->palette();
        p.setColor(QPalette::Window, Qt::white);
        page->setPalette(p);
        return page;
    }

    VuePage *pousser(bool pleinEcran)
    {
        auto *vue = new VuePage({&FenetreBureau::pageBlanche, pleinEcran}, zone);
        zone->layout()->addWidget(vue);
        // Layouts run once the window is shown and the posted events are handled; before that the
        // sizes would not be the final ones.
        cadre.show();
        QApplication::processEvents();
        return vue;
    }
};

// Position of w in the coordinates of reference, which must be an ancestor of w, as mapTo
// requires.
QRect geometrieDans(const QWidget *w, const QWidget *reference)
{
    return QRect(w->mapTo(reference, QPoint(0, 0)), w->size());
}

} // namespace

class TestBureau : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Half of what the content leaves free, but never under the minimum: (1168 - 900) / 2 = 134,
    // while (920 - 900) / 2 = 10 is raised to 16. At 932 both agree on 16, and 600, narrower than
    // the content, also falls back to the minimum.
    void margeLaterale_data()
    {
        QTest::addColumn<int>("largeur");
        QTest::addColumn<int>("contenu");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("marge");
        QTest::newRow("centrée") << 1168 << 900 << 16 << 134;
        QTest::newRow("trop juste") << 920 << 900 << 16 << 16;
        QTest::newRow("limite exacte") << 932 << 900 << 16 << 16;
        QTest::newRow("juste au-delà") << 934 << 900 << 16 << 17;
        QTest::newRow("plus étroit que le contenu") << 600 << 900 << 16 << 16;
        QTest::newRow("autre minimum") << 1000 << 900 << 60 << 60;
        QTest::newRow("autre minimum dépassé") << 1200 << 900 << 60 << 150;
    }

    void margeLaterale()
    {
        QFETCH(int, largeur);
        QFETCH(int, contenu);
        QFETCH(int, minimum);
        QFETCH(int, marge);
        // The :: is needed: inside the class the test slot of the same name hides the free
        // function.
        QCOMPARE(::margeLaterale(largeur, contenu, minimum), marge);
    }

    void margeParDefaut() { QCOMPARE(::margeLaterale(920, 900), 16); }

    void largeurPages_data()
    {
        QTest::addColumn<bool>("bureau");
        QTest::addColumn<int>("largeur");
        QTest::newRow("bureau") << true << 1168;
        QTest::newRow("étroite") << false << 1400;
    }

    void largeurPages()
    {
        QFETCH(bool, bureau);
        QFETCH(int, largeur);
        FenetreBureau fenetre(1400, bureau);
        auto *vue = new QWidget(fenetre.zone);
        QCOMPARE(::largeurPages(vue), largeur);
    }

    void largeurPagesDepuisUnDialogue()
    {
        // Un dialogue ouvert par-dessus mesure la fenêtre de l'application, pas lui-même.
        FenetreBureau fenetre(1400, true);
        // Qt::Dialog makes it a window of its own, but zone stays its parent, so a climb through
        // the parents from champ still reaches the frame: 1168, not 300.
        QWidget dialogue(fenetre.zone, Qt::Dialog);
        dialogue.resize(300, 200);
        auto *champ = new QWidget(&dialogue);
        QCOMPARE(::largeurPages(champ), 1168);
        QVERIFY(ModeBureau::de(champ));
    }

    void modeBureauSansCadre()
    {
        QWidget seul;
        auto *enfant = new QWidget(&seul);
        QCOMPARE(ModeBureau::le(enfant), nullptr);
        QVERIFY(!ModeBureau::de(enfant));
        QVERIFY(!ModeBureau::de(nullptr));
        // With no frame, suivre returns false and must not call the function; QFAIL would mark the
        // test failed if it did.
        QVERIFY(!ModeBureau::suivre(enfant, [](bool) { QFAIL("aucun cadre à suivre"); }));
    }

    void modeBureauLePlusProche()
    {
        ModeBureau exterieur;
        exterieur.definirActif(true);
        auto *interieur = new ModeBureau(&exterieur);
        auto *vue = new QWidget(interieur);
        QCOMPARE(ModeBureau::le(vue), interieur);
        // The outer frame is active and the inner one is not: false shows that the nearest frame
        // decides alone.
        QVERIFY(!ModeBureau::de(vue));
        interieur->definirActif(true);
        QVERIFY(ModeBureau::de(vue));
    }

    void changeSeulementAuChangement()
    {
        ModeBureau cadre;
        QSignalSpy changements(&cadre, &ModeBureau::change);
        cadre.definirActif(false);
        QCOMPARE(changements.size(), 0);
        cadre.definirActif(true);
        cadre.definirActif(true);
        QCOMPARE(changements.size(), 1);
        QCOMPARE(changements.at(0).at(0).toBool(), true);
    }

    void suivreTantQueLaVueExiste()
    {
        ModeBureau cadre;
        QPointer<QWidget> vue = new QWidget(&cadre);
        QList<bool> vus;
        // suivre returns the current state, false here, and calls the function just for later
        // changes: vus ends with two entries, not three.
        QVERIFY(!ModeBureau::suivre(vue, [&vus](bool actif) { vus.append(actif); }));
        cadre.definirActif(true);
        cadre.definirActif(false);
        QCOMPARE(vus, (QList<bool>{true, false}));
        delete vue;
        // The view is gone, so this third change must no longer reach the function.
        cadre.definirActif(true);
        QCOMPARE(vus.size(), 2);
    }

    // The column is capped at 1040 and centred in the zone: 1400 - 232 = 1168, and (1168 - 1040) /
    // 2 = 64 on the left; 1200 - 232 = 968 is under the cap and fills the zone.
    void colonneDeLecture_data()
    {
        QTest::addColumn<int>("fenetre");
        QTest::addColumn<int>("gauche");
        QTest::addColumn<int>("largeur");
        QTest::newRow("1200 : toute la zone") << 1200 << 0 << 968;
        QTest::newRow("1272 : juste 1040") << 1272 << 0 << 1040;
        QTest::newRow("1400 : centrée") << 1400 << 64 << 1040;
    }

    void colonneDeLecture()
    {
        QFETCH(int, fenetre);
        QFETCH(int, gauche);
        QFETCH(int, largeur);
        FenetreBureau bureau(fenetre, true);
        VuePage *vue = bureau.pousser(false);
        QVERIFY(vue->colonne());
        QCOMPARE(vue->contenu()->parentWidget(), vue->colonne());
        const QRect page = geometrieDans(vue->contenu(), vue);
        QCOMPARE(vue->width(), fenetre - largeurBarreLaterale);
        QCOMPARE(page, QRect(gauche, 0, largeur, vue->height()));
    }

    // The column covers x = 64 to 64 + 1040 - 1 = 1103, its outermost pixels being the lines, so
    // 63 and 1104 are already background. Reading x straight from the image assumes one pixel per
    // unit of width.
    void traitsEtFondDePage()
    {
        FenetreBureau bureau(1400, true);
        VuePage *vue = bureau.pousser(false);
        const QImage image = vue->grab().toImage();
        const int y = vue->height() / 2;
        const auto couleur = [&](int x) { return QColor(image.pixel(x, y)); };
        // Fond de page de chaque côté, un trait sur chaque bord de la page, la page dedans.
        QCOMPARE(couleur(10), couleurs::page);
        QCOMPARE(couleur(63), couleurs::page);
        QCOMPARE(couleur(64), couleurs::regle);
        QCOMPARE(couleur(65), QColor(Qt::white));
        QCOMPARE(couleur(64 + 1040 - 2), QColor(Qt::white));
        QCOMPARE(couleur(64 + 1040 - 1), couleurs::regle);
        QCOMPARE(couleur(64 + 1040), couleurs::page);
        QCOMPARE(couleur(vue->width() - 1), couleurs::page);
    }

    void pleinEcranRemplitToutLaZone()
    {
        FenetreBureau bureau(1400, true);
        VuePage *vue = bureau.pousser(true);
        QVERIFY(!vue->colonne());
        QCOMPARE(geometrieDans(vue->contenu(), vue), vue->rect());
    }

    void dispositionEtroiteSansColonne()
    {
        FenetreBureau bureau(900, false);
        VuePage *vue = bureau.pousser(false);
        QVERIFY(!vue->colonne());
        QCOMPARE(vue->contenu()->width(), 900);
    }

    void laPageSuitLeChangementDeDisposition()
    {
        // Ouverte en disposition étroite, la page passe dans la colonne quand la fenêtre
        // s'élargit, puis en ressort : c'est la même page, jamais reconstruite.
        FenetreBureau bureau(1400, false);
        VuePage *vue = bureau.pousser(false);
        // Watches for destruction: moving in and out of the column must reparent this widget, not
        // delete it.
        QPointer<QWidget> page = vue->contenu();
        QVERIFY(!vue->colonne());

        bureau.basculer(true);
        QApplication::processEvents();
        QVERIFY(vue->colonne());
        QCOMPARE(vue->contenu(), page.data());
        QVERIFY(page->isVisible());
        QCOMPARE(geometrieDans(page, vue), QRect(64, 0, 1040, vue->height()));

        bureau.basculer(false);
        QApplication::processEvents();
        QVERIFY(!vue->colonne());
        QVERIFY(page);
        QVERIFY(page->isVisible());
        QCOMPARE(page->parentWidget(), vue);
        QCOMPARE(page->width(), 1400);
    }

    // Full screen has to win when the mode changes under an open page too, not just when the page
    // is created.
    void pleinEcranResteHorsDeLaColonne()
    {
        FenetreBureau bureau(1400, false);
        VuePage *vue = bureau.pousser(true);
        bureau.basculer(true);
        QApplication::processEvents();
        QVERIFY(!vue->colonne());
    }

    void laPageLitLeCadreDesSaCreation()
    {
        FenetreBureau bureau(1400, true);
        bool vu = false;
        // The view calls its builder while being constructed: vu is checked with no event handled
        // in between. The parent it hands over must already lead to the frame; zone owns the view.
        new VuePage({[&vu](QWidget *parent) {
                         vu = ModeBureau::de(parent);
                         return new QWidget(parent);
                     }},
                    bureau.zone);
        QVERIFY(vu);
    }
};

QTEST_MAIN(TestBureau)
#include "tst_bureau.moc"
