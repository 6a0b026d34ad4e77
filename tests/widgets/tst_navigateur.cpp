// La pile de pages : pousser, fermer avec une valeur, revenir au début, disparition.

#include "widgets/navigateur.h"

#include "support/attente.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <vector>

namespace {

// Une page qui porte son nom et un bouton qui la ferme avec une valeur.
QWidget *page(QWidget *parent, const QString &nom, const QVariant &valeur = {})
{
    // The parent comes from the navigator, which builds the page itself; the object name is how
    // the tests recognise the page on top.
    auto *contenu = new QWidget(parent);
    contenu->setObjectName(nom);
    auto *colonne = new QVBoxLayout(contenu);
    colonne->addWidget(new QLabel(nom));
    auto *fermer = new QPushButton(QStringLiteral("Fermer"));
    fermer->setObjectName(QStringLiteral("fermer"));
    // The button is handed over, not the page: Navigateur::fermer has to find the page that
    // contains it. With the button as context, the connection ends when the button dies.
    QObject::connect(fermer, &QPushButton::clicked, fermer, [fermer, valeur] { Navigateur::fermer(fermer, valeur); });
    colonne->addWidget(fermer);
    return contenu;
}

PageOrvane route(const QString &nom, const QVariant &valeur = {}, bool pleinEcran = false)
{
    // Captured by copy, because the builder runs in pousser(), when the arguments of route() may
    // be gone.
    return {[=](QWidget *parent) { return page(parent, nom, valeur); }, pleinEcran};
}

QPushButton *boutonFermer(QWidget *contenu)
{
    // Every page built by page() has a button of this name, so the search must start from the page
    // meant and not from the frame.
    return contenu->findChild<QPushButton *>(QStringLiteral("fermer"));
}

} // namespace

// Each test starts from a shown frame holding a navigator on its home page. pousser() returns a
// task that becomes ready once the page closes, so tests that leave a page open call
// revenirAuDebut() and wait for the task, leaving no caller suspended at cleanup.
class TestNavigateur : public QObject
{
    Q_OBJECT

    std::unique_ptr<ModeBureau> cadre;
    // Both pointers belong to the frame's widget tree and dangle once cadre is reset, until the
    // next init().
    Navigateur *navigateur = nullptr;
    QWidget *accueil = nullptr;

private Q_SLOTS:
    void init()
    {
        cadre = std::make_unique<ModeBureau>();
        auto *disposition = new QVBoxLayout(cadre.get());
        disposition->setContentsMargins(0, 0, 0, 0);
        navigateur = new Navigateur;
        disposition->addWidget(navigateur);
        accueil = new QLabel(QStringLiteral("accueil"));
        navigateur->definirRacine(accueil);
        // This width is the one the full-screen row of auBureauLaPageEstEnColonne_data() expects.
        cadre->resize(1400, 800);
        cadre->show();
    }

    // navigateurDetruitConclutLesPages() has already emptied cadre; resetting an empty unique_ptr
    // does nothing.
    void cleanup() { cadre.reset(); }

    void laRacineSeuleAuDepart()
    {
        QCOMPARE(navigateur->pageCourante(), accueil);
        QVERIFY(navigateur->pages().isEmpty());
        QVERIFY(accueil->isVisible());
    }

    void pousserMontreLaPageAussitot()
    {
        QSignalSpy changements(navigateur, &Navigateur::pileChangee);
        auto tache = navigateur->pousser(route(QStringLiteral("fiche")));
        // Read with no turn of the event loop in between: the page is in place as soon as
        // pousser() returns.
        QWidget *fiche = navigateur->pageCourante();
        QCOMPARE(fiche->objectName(), QStringLiteral("fiche"));
        QVERIFY(fiche->isVisible());
        QVERIFY(!accueil->isVisible());
        QCOMPARE(navigateur->pages().size(), 1);
        QCOMPARE(changements.size(), 1);
        QVERIFY(!tache.isReady());
        navigateur->revenirAuDebut();
        test::attendre(std::move(tache));
    }

    void fermerRendLaValeur_data()
    {
        QTest::addColumn<QVariant>("valeur");
        QTest::newRow("vrai") << QVariant(true);
        QTest::newRow("nombre") << QVariant(42);
        QTest::newRow("texte") << QVariant(QStringLiteral("enregistré"));
        QTest::newRow("sans valeur") << QVariant();
    }

    void fermerRendLaValeur()
    {
        QFETCH(QVariant, valeur);
        auto tache = navigateur->pousser(route(QStringLiteral("fiche"), valeur));
        // The QPointer lets the test see the page's deletion later without touching a freed
        // object.
        QPointer<QWidget> fiche = navigateur->pageCourante();
        QTest::mouseClick(boutonFermer(fiche), Qt::LeftButton);
        // Fermée depuis son propre bouton : elle disparaît de la pile tout de suite,
        // l'objet seulement au retour dans la boucle.
        QCOMPARE(navigateur->pageCourante(), accueil);
        QVERIFY(accueil->isVisible());
        const QVariant rendu = test::attendre(std::move(tache));
        QCOMPARE(rendu, valeur);
        // Validity is compared as well, so that closing without a value cannot pass for closing
        // with a default one.
        QCOMPARE(rendu.isValid(), valeur.isValid());
        QTRY_VERIFY(!fiche);
    }

    void pagesEmpileesSeFermentDansLOrdre()
    {
        auto premiere = navigateur->pousser(route(QStringLiteral("liste"), 1));
        QWidget *liste = navigateur->pageCourante();
        auto seconde = navigateur->pousser(route(QStringLiteral("fiche"), 2));
        QWidget *fiche = navigateur->pageCourante();
        QCOMPARE(fiche->objectName(), QStringLiteral("fiche"));
        QVERIFY(!liste->isVisible());

        QTest::mouseClick(boutonFermer(fiche), Qt::LeftButton);
        QCOMPARE(test::attendre(std::move(seconde)).toInt(), 2);
        QCOMPARE(navigateur->pageCourante(), liste);
        QVERIFY(liste->isVisible());
        // Closing the upper page concludes its own task only; whoever opened the list is still
        // waiting.
        QVERIFY(!premiere.isReady());

        QTest::mouseClick(boutonFermer(liste), Qt::LeftButton);
        QCOMPARE(test::attendre(std::move(premiere)).toInt(), 1);
        QCOMPARE(navigateur->pageCourante(), accueil);
    }

    void fermerUnePageDessousGardeCelleDuDessus()
    {
        auto dessous = navigateur->pousser(route(QStringLiteral("dessous"), 7));
        QWidget *pageDessous = navigateur->pageCourante();
        auto dessus = navigateur->pousser(route(QStringLiteral("dessus")));
        QWidget *pageDessus = navigateur->pageCourante();

        Navigateur::fermer(pageDessous, 7);
        QCOMPARE(test::attendre(std::move(dessous)).toInt(), 7);
        // The closed page was not the top one, so the visible page does not change although the
        // stack has shrunk.
        QCOMPARE(navigateur->pageCourante(), pageDessus);
        QVERIFY(pageDessus->isVisible());
        QCOMPARE(navigateur->pages().size(), 1);

        navigateur->revenirAuDebut();
        test::attendre(std::move(dessus));
    }

    void uneSeuleFermetureCompte()
    {
        auto tache = navigateur->pousser(route(QStringLiteral("fiche")));
        QWidget *fiche = navigateur->pageCourante();
        Navigateur::fermer(fiche, 1);
        // The pointer can still be used here, since the object is deleted only once the event loop
        // runs. The first value, 1, is kept.
        Navigateur::fermer(fiche, 2);
        QCOMPARE(test::attendre(std::move(tache)).toInt(), 1);
    }

    void revenirAuDebutFermeToutSansValeur()
    {
        std::vector<QCoro::Task<QVariant>> taches;
        for (const auto *nom : {"a", "b", "c"})
            taches.push_back(navigateur->pousser(route(QString::fromLatin1(nom), 9)));
        // Created after the three pushes, so it counts the closings alone: one signal per page.
        // The 9 given to the routes is sent by their buttons, which nobody presses, so the results
        // are invalid.
        QSignalSpy changements(navigateur, &Navigateur::pileChangee);
        navigateur->revenirAuDebut();
        QCOMPARE(navigateur->pageCourante(), accueil);
        QVERIFY(navigateur->pages().isEmpty());
        QCOMPARE(changements.size(), 3);
        for (auto &tache : taches)
            QVERIFY(!test::attendre(std::move(tache)).isValid());
    }

    void navigateurDetruitConclutLesPages()
    {
        // Plus personne pour fermer les pages : celui qui attend reçoit une valeur nulle.
        auto tache = navigateur->pousser(route(QStringLiteral("fiche"), 5));
        cadre.reset();
        QVERIFY(!test::attendre(std::move(tache)).isValid());
    }

    void fermerHorsDUnePageNeFaitRien()
    {
        auto tache = navigateur->pousser(route(QStringLiteral("fiche")));
        // The home page is the root and not a pushed page, so it cannot be closed; a null pointer
        // is ignored in the same way.
        Navigateur::fermer(accueil, 3);
        Navigateur::fermer(nullptr, 3);
        QCOMPARE(navigateur->pages().size(), 1);
        QVERIFY(!tache.isReady());
        navigateur->revenirAuDebut();
        test::attendre(std::move(tache));
    }

    void laPageEstConstruiteDansLeCadre()
    {
        cadre->definirActif(true);
        Navigateur *vu = nullptr;
        bool bureau = false;
        auto tache = navigateur->pousser({[&](QWidget *parent) {
            // The parent must already sit inside the frame when the builder runs, otherwise a page
            // could find neither its navigator nor the desktop mode while being built.
            vu = Navigateur::de(parent);
            bureau = ModeBureau::de(parent);
            return new QWidget(parent);
        }});
        QCOMPARE(vu, navigateur);
        QVERIFY(bureau);
        navigateur->revenirAuDebut();
        test::attendre(std::move(tache));
    }

    void auBureauLaPageEstEnColonne_data()
    {
        QTest::addColumn<bool>("pleinEcran");
        QTest::addColumn<int>("largeur");
        QTest::newRow("page") << false << largeurColonneLecture;
        QTest::newRow("plein écran") << true << 1400;
    }

    void auBureauLaPageEstEnColonne()
    {
        QFETCH(bool, pleinEcran);
        QFETCH(int, largeur);
        cadre->definirActif(true);
        auto tache = navigateur->pousser(route(QStringLiteral("fiche"), {}, pleinEcran));
        // An ordinary page is wrapped in a column of reading width; a full-screen one has no
        // column and takes the frame's 1,400 pixels.
        QCOMPARE(navigateur->pages().constLast()->colonne() != nullptr, !pleinEcran);
        QCOMPARE(navigateur->pageCourante()->width(), largeur);
        navigateur->revenirAuDebut();
        test::attendre(std::move(tache));
    }

    void nouvelleRacine()
    {
        QPointer<QWidget> ancienne = accueil;
        auto *autre = new QLabel(QStringLiteral("connexion"));
        navigateur->definirRacine(autre);
        QCOMPARE(navigateur->racine(), autre);
        QCOMPARE(navigateur->pageCourante(), autre);
        // The former root is deleted by the navigator, possibly on a later turn of the loop, hence
        // the repeated check.
        QTRY_VERIFY(!ancienne);
    }
};

QTEST_MAIN(TestNavigateur)
#include "tst_navigateur.moc"
