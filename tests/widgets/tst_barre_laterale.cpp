// Le cadre de bureau et sa barre latérale : la disposition choisie à 1000 de large, la pile de
// pages gardée d'une disposition à l'autre, les entrées, le bouton « Nouveau travail » et le compte.

#include "ecrans/accueil.h"
#include "ecrans/formulaire_travail.h"
#include "push.h"
#include "support/environnement.h"
#include "support/reponses_en_route.h"
#include "support/notifications_factices.h"
#include "theme.h"
#include "widgets/barre_laterale.h"
#include "widgets/communs.h"
#include "widgets/navigateur.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using test::attendreQue;
using test::ReponseScriptee;
using test::utilisateur;

namespace {

// Builds user 7 with the three fields these tests vary. The rights go in as a JSON array of
// strings, and the unread count stays at 0 unless a test asks for a badge.
QJsonObject avec(bool direction, const QStringList &droits, qint64 nonLues = 0)
{
    return utilisateur(7, {{QStringLiteral("est_direction"), direction},
                           {QStringLiteral("droits"), QJsonArray::fromStringList(droits)},
                           {QStringLiteral("notifications_non_lues"), nonLues}});
}

// La fenêtre telle que l'application la monte : le cadre autour du navigateur, l'accueil à sa base.
struct Fenetre {
    // Members are destroyed in reverse order of declaration: the frame goes first, then the push
    // object, then the fake notifications, and the environment last. Keep this order, because the
    // services handed to the screens hold pointers to these members.
    test::Environnement e;
    NotificationsFactices notifications;
    std::unique_ptr<Push> push;
    Navigateur *navigateur = new Navigateur;
    std::unique_ptr<CadreBureau> cadre;
    // A QPointer, so it turns null by itself if the home screen is deleted with the navigator's
    // root.
    QPointer<Accueil> accueil;

    // The order matters: the notifications route exists before the session connects, and the
    // navigation key is set before the home screen is built. The window opens at 1200, so with a
    // connected user each test starts in the desktop layout.
    explicit Fenetre(const QJsonObject &moi)
    {
        e.serveur.route("GET", QStringLiteral("/api/v1/notifications/"), ReponseScriptee::json("[]"));
        e.connecte(moi);
        // Filled by hand because push does not exist yet; services() would hand out a null pointer
        // here. From the frame onwards, services() gives the complete set.
        Services s = e.services();
        s.notifications = &notifications;
        push = std::make_unique<Push>(s);
        cadre = std::make_unique<CadreBureau>(services(), navigateur);
        cleNavigation() = navigateur;
        accueil = new Accueil(services());
        navigateur->definirRacine(accueil);
        cadre->resize(1200, 800);
        cadre->show();
        QVERIFY(QTest::qWaitForWindowExposed(cadre.get()));
    }

    ~Fenetre()
    {
        // The key outlives this window, so it is cleared before the navigator it points to
        // disappears. The next test then starts without a dangling pointer.
        cleNavigation() = nullptr;
        // Les écrans partent avant le client.
        navigateur->definirRacine(nullptr);
        // Replies still on their way are let in while the environment is alive, before the members
        // start to be destroyed.
        test::laisserArriverLesReponses(e);
    }

    Services services()
    {
        Services s = e.services();
        s.notifications = &notifications;
        s.push = push.get();
        return s;
    }

    BarreLaterale *barre() const { return cadre->barre(); }
    // Looked up again by object name at each call, in the home screen's children; the result is
    // null if there is no such widget.
    QWidget *barreDuBas() const { return accueil->findChild<QWidget *>(QStringLiteral("barreNavigation")); }

    // Changes the width alone, then runs the pending events so that the layout has settled before
    // the next check.
    void largeur(int l)
    {
        cadre->resize(l, 800);
        QCoreApplication::processEvents();
    }

    QStringList libelles() const
    {
        QStringList liste;
        for (auto *entree : barre()->entrees())
            liste << entree->text();
        return liste;
    }
};

} // namespace

// QtTest runs the private slots in the order of their declaration and feeds disposition() with the
// rows of disposition_data(). With Q_OBJECT in a .cpp, the generated .moc has to be included at
// the end of the file.
class TestBarreLaterale : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { appliquerTheme(*qApp); }

    void bascule1000GardeLesPages();
    void pagePleinEcranLaisseLaBarre();
    void disposition_data();
    void disposition();
    void entreesDuBureau();
    void pastilleDesNotifications();
    void nouveauTravailSelonLeDroit();
    void entreeCouranteFermeLesPagesEtActualise();
    void entreeChangeDOnglet();
    void compteSurLaZoneDesPages();
    void entreeFermeLaFeuilleOuverte();
    void droitsRelusChangentLaBarre();
};

// Crosses the threshold both ways, 1200 to 999, 999 to 1000, then back to 999. The page is
// compared by pointer, so a stack rebuilt with an identical page would fail.
void TestBarreLaterale::bascule1000GardeLesPages()
{
    Fenetre f(avec(false, {}));
    f.largeur(999);
    QVERIFY(!f.barre());
    QVERIFY(!f.cadre->actif());
    QVERIFY(f.barreDuBas()->isVisible());

    // Pushed while the layout is narrow: the page takes the full 999 and gets no reading column
    // until the window widens.
    auto tache = f.navigateur->pousser(PageOrvane{[](QWidget *parent) { return new QWidget(parent); }});
    VuePage *page = f.navigateur->pages().first();
    QVERIFY(!page->colonne());
    QCOMPARE(page->width(), 999);

    f.largeur(1000);
    QVERIFY(f.barre());
    QVERIFY(f.cadre->actif());
    QCOMPARE(f.barre()->width(), 232);
    // The bar's 232 come off the navigator: 1000 - 232 leaves 768 for the pages.
    QCOMPARE(f.navigateur->width(), 1000 - 232);
    // La même pile, la même page, désormais dans la colonne de lecture.
    QCOMPARE(f.navigateur->pages(), QList<VuePage *>{page});
    QVERIFY(page->colonne());
    // isHidden() reads the widget's own state. isVisible() would prove nothing here, since it is
    // also false when a parent is hidden.
    QVERIFY(f.barreDuBas()->isHidden());

    f.largeur(999);
    QVERIFY(!f.barre());
    QCOMPARE(f.navigateur->pages(), QList<VuePage *>{page});
    QVERIFY(!page->colonne());
    // L'accueil est sous la page : sa barre du bas revient, cachée par la page.
    QVERIFY(!f.barreDuBas()->isHidden());
}

void TestBarreLaterale::pagePleinEcranLaisseLaBarre()
{
    Fenetre f(avec(false, {}));
    // The second field set to true asks for a full-screen page. It does without the reading
    // column, but still starts at x = 232, to the right of the bar.
    auto tache = f.navigateur->pousser(PageOrvane{[](QWidget *parent) { return new QWidget(parent); }, true});
    QVERIFY(f.barre() && f.barre()->isVisible());
    VuePage *page = f.navigateur->pages().first();
    QVERIFY(!page->colonne());
    QCOMPARE(page->mapTo(f.cadre.get(), QPoint(0, 0)).x(), 232);
}

// Two rows test the width on either side of 1000. The three at 1400 are wide enough, so there the
// state of the session alone refuses the desktop layout.
void TestBarreLaterale::disposition_data()
{
    QTest::addColumn<int>("largeur");
    QTest::addColumn<QString>("session"); // "connecte", "deconnecte", "attente", "motDePasse"
    QTest::addColumn<bool>("bureau");
    QTest::newRow("1000, connecté") << 1000 << "connecte" << true;
    QTest::newRow("999, connecté") << 999 << "connecte" << false;
    QTest::newRow("1400, personne") << 1400 << "deconnecte" << false;
    QTest::newRow("1400, restauration en cours") << 1400 << "attente" << false;
    QTest::newRow("1400, mot de passe à changer") << 1400 << "motDePasse" << false;
}

void TestBarreLaterale::disposition()
{
    QFETCH(int, largeur);
    QFETCH(QString, session);
    QFETCH(bool, bureau);

    test::Environnement e;
    // "attente" matches no branch on purpose: neither connecte() nor deconnecte() is called, and
    // the session stays as it was created.
    if (session == u"connecte")
        e.connecte(utilisateur(7));
    else if (session == u"deconnecte")
        e.deconnecte();
    else if (session == u"motDePasse")
        e.connecte(utilisateur(7, {{QStringLiteral("doit_changer_mot_de_passe"), true}}));
    CadreBureau cadre(e.services(), new QWidget);
    // The spy is in place before the first resize, so it catches the switch to desktop: one signal
    // when it happens, none when the layout stays narrow.
    QSignalSpy changements(&cadre, &ModeBureau::change);
    cadre.resize(largeur, 700);
    cadre.show();
    QCOMPARE(cadre.actif(), bureau);
    QCOMPARE(cadre.barre() != nullptr, bureau);
    QCOMPARE(changements.count(), bureau ? 1 : 0);
}

void TestBarreLaterale::entreesDuBureau()
{
    Fenetre f(avec(true, {"marquer_facture"}));
    // The whole list is compared, so the order of the entries counts as much as their presence.
    QCOMPARE(f.libelles(), (QStringList{"Tableau de bord", "Mes tâches", "Production", "Véhicules", "Magasins",
                                        "Congés", "Export", "Administration", "Notifications"}));
    // L'entrée choisie est l'onglet courant : la direction démarre sur le tableau de bord.
    QVERIFY(f.barre()->entree(Onglet::tableau)->isChecked());
    QVERIFY(!f.barre()->entree(Onglet::taches)->isChecked());
    // Au bureau, l'accueil a aussi les onglets du bureau.
    QVERIFY(f.accueil->ecran(Onglet::administration));
}

void TestBarreLaterale::pastilleDesNotifications()
{
    Fenetre f(avec(false, {}, 3));
    QCOMPARE(f.barre()->entree(Onglet::alertes)->accessibleName(), QStringLiteral("Notifications, 3 non lues"));
    // The badge is checked straight after the call, without waiting: the bar must follow the
    // session's count at once, and at 0 the name loses its suffix.
    f.e.session.majNonLues(0);
    QCOMPARE(f.barre()->entree(Onglet::alertes)->accessibleName(), QStringLiteral("Notifications"));
    QCOMPARE(f.barre()->entree(Onglet::taches)->accessibleName(), QStringLiteral("Mes tâches"));
}

void TestBarreLaterale::nouveauTravailSelonLeDroit()
{
    {
        // The block destroys this window before the next one is built. Otherwise its destructor,
        // running later, would clear the navigation key the second window relies on.
        Fenetre f(avec(true, {}));
        QVERIFY(!f.barre()->boutonNouveauTravail());
        QVERIFY(!f.barre()->findChild<QPushButton *>(QStringLiteral("nouveauTravail")));
    }
    Fenetre f(avec(false, {"creer_demande"}));
    // Opening the form must not refresh anything. The refresh comes once the form closes with a
    // result, and a little later, hence the wait.
    QSignalSpy actualisations(actualisation(), &Actualisation::declenche);
    QTest::mouseClick(f.barre()->boutonNouveauTravail(), Qt::LeftButton);
    QCOMPARE(f.navigateur->pages().size(), 1);
    auto *formulaire = qobject_cast<EcranFormulaireTravail *>(f.navigateur->pageCourante());
    QVERIFY(formulaire);
    QVERIFY(f.navigateur->pages().first()->colonne());
    QCOMPARE(actualisations.count(), 0);

    Navigateur::fermer(formulaire, QStringLiteral("enregistré"));
    QVERIFY(attendreQue([&] { return actualisations.count() == 1; }));
}

void TestBarreLaterale::entreeCouranteFermeLesPagesEtActualise()
{
    Fenetre f(avec(false, {}));
    // Chosen before the spies are created, so that this change of tab is not counted below.
    navigation()->choisir(Onglet::alertes);
    auto premiere = f.navigateur->pousser(PageOrvane{[](QWidget *parent) { return new QWidget(parent); }});
    auto seconde = f.navigateur->pousser(PageOrvane{[](QWidget *parent) { return new QWidget(parent); }});
    QSignalSpy actualisations(actualisation(), &Actualisation::declenche);
    QSignalSpy changements(navigation(), &Navigation::change);

    // Clicking the entry already chosen empties the stack of its two pages and refreshes once,
    // without announcing a change of tab.
    QTest::mouseClick(f.barre()->entree(Onglet::alertes), Qt::LeftButton);
    QVERIFY(f.navigateur->pages().isEmpty());
    QCOMPARE(actualisations.count(), 1);
    QCOMPARE(changements.count(), 0);
    QCOMPARE(f.accueil->ongletMontre(), Onglet::alertes);
}

void TestBarreLaterale::entreeChangeDOnglet()
{
    Fenetre f(avec(false, {}));
    QSignalSpy actualisations(actualisation(), &Actualisation::declenche);
    QTest::mouseClick(f.barre()->entree(Onglet::conges), Qt::LeftButton);
    QCOMPARE(navigation()->courant(), Onglet::conges);
    QCOMPARE(f.accueil->ongletMontre(), Onglet::conges);
    QVERIFY(f.barre()->entree(Onglet::conges)->isChecked());
    QCOMPARE(actualisations.count(), 0);

    // Plus étroit, l'onglet des congés n'existe plus : l'accueil montre le premier, la barre s'en va.
    f.largeur(900);
    // The home screen falls back to the tasks, but the navigation keeps the leave tab as its
    // current choice. That is how it comes back at 1200.
    QCOMPARE(f.accueil->ongletMontre(), Onglet::taches);
    QCOMPARE(navigation()->courant(), Onglet::conges);
    f.largeur(1200);
    QCOMPARE(f.accueil->ongletMontre(), Onglet::conges);
}

void TestBarreLaterale::compteSurLaZoneDesPages()
{
    Fenetre f(avec(false, {}));
    auto *compte = f.barre()->compte();
    QCOMPARE(compte->accessibleName(), QStringLiteral("Léa Ben Salah, infographie"));
    QTest::mouseClick(compte, Qt::LeftButton);
    // La feuille s'ouvre sur la zone des pages : la barre n'est ni couverte ni voilée.
    auto *feuille = f.navigateur->findChild<FeuilleModale *>();
    QVERIFY(feuille);
    // The sheet is mapped into the frame's coordinates, because its own position is relative to
    // its parent and could not be compared with the bar's.
    QVERIFY(!f.barre()->geometry().intersects(QRect(feuille->mapTo(f.cadre.get(), QPoint(0, 0)), feuille->size())));
    feuille->fermer();
}

// Une entrée ramène le navigateur au début : la feuille du compte se ferme avec les pages.
// Une page poussée pendant que la feuille est ouverte se montre par-dessus.
void TestBarreLaterale::entreeFermeLaFeuilleOuverte()
{
    Fenetre f(avec(false, {}));
    QTest::mouseClick(f.barre()->compte(), Qt::LeftButton);
    QPointer<FeuilleModale> feuille = f.navigateur->findChild<FeuilleModale *>();
    QVERIFY(feuille && feuille->isVisible());

    auto page = f.navigateur->pousser(PageOrvane{[](QWidget *parent) { return new QWidget(parent); }});
    QWidget *vue = f.navigateur->pages().last();
    // childAt() gives the topmost child at the centre of the page: the page view itself or
    // something inside it, and not the sheet.
    QWidget *dessus = f.navigateur->childAt(vue->mapTo(f.navigateur, vue->rect().center()));
    QVERIFY(dessus == vue || vue->isAncestorOf(dessus));

    QTest::mouseClick(f.barre()->entree(Onglet::conges), Qt::LeftButton);
    QVERIFY(f.navigateur->pages().isEmpty());
    // The sheet may be deleted a little after the click, but it must already be out of sight. The
    // next line waits for the deletion itself.
    QVERIFY(!feuille || !feuille->isVisible());
    QVERIFY(attendreQue([&] { return feuille.isNull(); }));
    QCOMPARE(f.accueil->ongletMontre(), Onglet::conges);
}

void TestBarreLaterale::droitsRelusChangentLaBarre()
{
    Fenetre f(avec(false, {}));
    QVERIFY(!f.barre()->boutonNouveauTravail());
    // The same user with two more rights. After the refresh, both the bar and the home screen must
    // have gained their new entries without the window being rebuilt.
    f.e.serveur.route("GET", QStringLiteral("/api/v1/moi/"),
                      ReponseScriptee::json(test::texteJson(avec(false, {"creer_demande", "gerer_stock"}))));
    test::attendre(f.e.session.rafraichir());
    QVERIFY(f.barre()->boutonNouveauTravail());
    QVERIFY(f.barre()->entree(Onglet::stock));
    QVERIFY(f.barre()->entree(Onglet::tableau));
    QVERIFY(f.accueil->ecran(Onglet::stock));
}

QTEST_MAIN(TestBarreLaterale)
#include "tst_barre_laterale.moc"
