// Les vues communes : barres de message, feuilles et dialogues de formulaire, disposition
// d'un formulaire, chargeur et panneaux d'erreur et de liste vide.

#include "widgets/communs.h"

#include "api/client.h"
#include "api/modeles/lecture.h"
#include "bureau.h"
#include "theme.h"
#include "widgets/champs.h"
#include "widgets/navigateur.h"

#include "support/attente.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <stdexcept>
#include <vector>

namespace {

// Le résultat d'un chargement que le test décide : rend une valeur ou lève une erreur.
using Resultat = std::function<int()>;

// Wraps the value in a callable rather than passing the integer itself, so that success and
// failure cross a gate in the same form; nothing is decided until the callable runs.
Resultat reussite(int valeur)
{
    return [valeur] { return valeur; };
}

// Captures the error under its own type E, so the throw raises exactly that type and an ErreurApi
// can still be caught as an ErreurApi. The lambda must spell out its int return type: its body
// holds only a throw, so it would otherwise be deduced as void and would not convert to Resultat.
template<typename E>
Resultat echec(E erreur)
{
    return [erreur]() -> int { throw erreur; };
}

// Un chargement qui attend que le test lui donne son résultat.
QCoro::Task<int> franchir(Issue porte)
{
    // Suspends until the test concludes the gate. The gate is a by-value parameter, so its copy
    // lives in the coroutine frame and stays valid when the vector of gates grows and moves its
    // elements.
    const QVariant resultat = co_await porte;
    // Calls the stored callable inside the coroutine: an error it throws ends this task as a
    // failed load would, instead of surfacing in the test that opened the gate.
    co_return resultat.value<Resultat>()();
}

// La fenêtre de l'application réduite à l'essentiel : le cadre et la zone des pages.
struct Fenetre {
    // Held by value and root of the widget tree: when a Fenetre is destroyed, the navigator and
    // the widgets below it go too. The two raw pointers beneath give access to that tree and must
    // not be deleted by hand.
    ModeBureau cadre;
    Navigateur *navigateur;
    QWidget *accueil;

    // The mode is chosen by the second argument, not deduced from the width, and is set before the
    // window is shown so that the first layout already follows it. The fixed height of 600 and the
    // zero margins matter: tests below compute positions and heights from them.
    Fenetre(int largeur, bool bureau)
    {
        auto *disposition = new QVBoxLayout(&cadre);
        disposition->setContentsMargins(0, 0, 0, 0);
        navigateur = new Navigateur;
        disposition->addWidget(navigateur);
        accueil = new QWidget;
        auto *colonne = new QVBoxLayout(accueil);
        colonne->setContentsMargins(0, 0, 0, 0);
        navigateur->definirRacine(accueil);
        cadre.definirActif(bureau);
        cadre.resize(largeur, 600);
        cadre.show();
        // Geometry, visibility and grabbed pixels are checked right after construction, so the
        // window has to be on screen first. QVERIFY leaves the enclosing function with a plain
        // return, which a constructor allows.
        QVERIFY(QTest::qWaitForWindowExposed(&cadre));
    }

    // The layout reparents the view to the home widget, so the window owns whatever is placed here
    // and destroys it with itself.
    void poser(QWidget *vue) { accueil->layout()->addWidget(vue); }
};

// Un chargeur d'entiers dont chaque chargement attend une porte que le test ouvre.
struct Banc {
    // Gates are appended in the order in which loads start and are not removed, so gate i belongs
    // to load i and the size of the vector is the number of loads started. Tests use that size to
    // prove that a load did or did not take place.
    std::vector<Issue> portes;
    // Counts calls to the builder given in the constructor below; views made by a builder
    // installed later are not counted.
    int constructions = 0;
    // The reload function handed to the most recent view. It is empty until a first load succeeds,
    // and it is replaced each time the builder runs.
    ChargeurEtat::Rechargement recharger;
    // The window owns the loader, and one test deletes it early; the guarded pointer then becomes
    // null. montre, roue and panneauErreur dereference it without a check, so they need a living
    // loader.
    QPointer<Chargeur<int>> chargeur;

    // Both callbacks capture this, so a Banc must stay at the same address while its loader can
    // still call them. Tests declare the Fenetre first and the Banc second: the Banc is therefore
    // destroyed first, and its destructor runs while the window still exists.
    explicit Banc(Fenetre &fenetre, QVariant cle = {})
    {
        chargeur = new Chargeur<int>(
            [this] {
                // The gate is stored before the coroutine starts, so the test can reach it by
                // index as soon as the load has begun.
                portes.emplace_back();
                return franchir(portes.back());
            },
            [this](QWidget *parent, const int &donnees, ChargeurEtat::Rechargement r) -> QWidget * {
                ++constructions;
                recharger = std::move(r);
                auto *vue = new QLabel(QStringLiteral("données %1").arg(donnees), parent);
                vue->setObjectName(QStringLiteral("vue"));
                return vue;
            },
            std::move(cle));
        fenetre.poser(chargeur);
    }

    // Aucune porte ne reste fermée : les chargements encore en attente se terminent
    // avant la fin du test, sans laisser de coroutine suspendue.
    ~Banc()
    {
        // Goes through the gates a test has opened as well as those still closed, so a test may
        // stop at any point, even on a failed check, without tidying up its own loads.
        for (const Issue &porte : portes)
            porte.conclure(QVariant::fromValue(echec(std::runtime_error("fin du test"))));
        // Lets the coroutines woken just above run to their end; the second round leaves room for
        // events queued while the first one ran.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // The bounds check of at() throws if load i has not started yet. That is why tests wait for
    // the number of gates before opening the first one: the first load starts from the event loop,
    // not from the constructor.
    void ouvrir(std::size_t i, Resultat resultat) { portes.at(i).conclure(QVariant::fromValue(resultat)); }

    // Gives the text as a user would see it. An empty string covers three cases: no view, a view
    // that is not a QLabel, and a view that is hidden or lies in a hidden parent.
    QString montre() const
    {
        auto *vue = qobject_cast<QLabel *>(chargeur->vue());
        return vue && vue->isVisible() ? vue->text() : QString();
    }
    // A missing indicator and a hidden one both count as no wheel, so the answer does not depend
    // on whether the loader keeps the widget or destroys it.
    bool roue() const
    {
        auto *indicateur = chargeur->findChild<IndicateurChargement *>();
        return indicateur && indicateur->isVisible();
    }
    // Skips hidden panels, so one that is still among the children but no longer shown does not
    // count as an error on screen. Returns null when none is visible.
    ErreurChargement *panneauErreur() const
    {
        for (auto *panneau : chargeur->findChildren<ErreurChargement *>()) {
            if (panneau->isVisible())
                return panneau;
        }
        return nullptr;
    }
};

// Looks at direct children only: a bar is listed if it hangs from the given widget itself, so
// comparing the list also checks where the bar was placed. Comparing with a one-item list proves
// that exactly one bar is visible.
QStringList textesBarres(QWidget *fenetre)
{
    QStringList textes;
    for (auto *barre : fenetre->findChildren<BarreMessage *>(Qt::FindDirectChildrenOnly)) {
        if (barre->isVisible())
            textes.append(barre->texte());
    }
    return textes;
}

} // namespace

// QTest runs the private slots as tests, and a slot whose name ends in _data supplies the rows for
// the test of the same name. The class has no fields: each test builds its own widgets, and only
// the theme is shared. Results that arrive through the event loop are awaited with the QTRY macros
// or with test::attendre, while a plain QCOMPARE after an action states that its effect is
// immediate.
class TestCommuns : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before the first test. Several tests compare pixels with the theme's colours, so
    // the theme must be in place before any widget is created.
    void initTestCase() { appliquerTheme(*qobject_cast<QApplication *>(QCoreApplication::instance())); }

    // --- messages ---------------------------------------------------------

    void afficherMessageMontreUneBarre_data()
    {
        QTest::addColumn<bool>("erreur");
        QTest::newRow("confirmation") << false;
        QTest::newRow("erreur") << true;
    }

    void afficherMessageMontreUneBarre()
    {
        QFETCH(bool, erreur);
        Fenetre fenetre(800, false);
        // The message is requested from the home page, a descendant of the navigator, while the
        // bar is expected on the navigator itself: the function has to find the page area from any
        // widget inside it.
        afficherMessage(fenetre.accueil, QStringLiteral("Enregistré"), erreur);
        BarreMessage *barre = BarreMessage::de(fenetre.accueil);
        QVERIFY(barre);
        QVERIFY(barre->isVisible());
        QCOMPARE(barre->texte(), QStringLiteral("Enregistré"));
        QCOMPARE(barre->erreur(), erreur);
        // Au bas de la zone des pages, par-dessus son contenu.
        QCOMPARE(barre->parentWidget(), fenetre.navigateur);
        // QRect::bottom() is the last row inside the rectangle, hence the extra 1. With a page
        // area 600 high and a gap of 16, the bar ends on row 600 - 16 - 1 = 583.
        QCOMPARE(barre->geometry().bottom(), fenetre.navigateur->height() - 16 - 1);
        // The pixel at (2, 2) lies near the corner, away from the text, so it gives the background
        // colour, which is what tells an error from a confirmation.
        const QImage image = barre->grab().toImage();
        QCOMPARE(QColor(image.pixel(2, 2)), erreur ? couleurs::rouge : couleurs::texteFonce);
    }

    // No event is processed between the two calls, so the first bar has to stop being visible at
    // once, not after a delay. The error flag must come from the second message as well, since the
    // first was not an error.
    void leMessageSuivantRemplaceTout()
    {
        Fenetre fenetre(800, false);
        afficherMessage(fenetre.accueil, QStringLiteral("premier"));
        afficherMessage(fenetre.accueil, QStringLiteral("second"), true);
        QCOMPARE(textesBarres(fenetre.navigateur), QStringList{QStringLiteral("second")});
        QVERIFY(BarreMessage::de(fenetre.accueil)->erreur());
    }

    void messageDepuisUnDialogueDansLaFenetre()
    {
        Fenetre fenetre(800, true);
        // The dialog is a child of the frame yet lives on the stack. It is declared after the
        // window so that it is destroyed first and leaves the frame's list of children; in the
        // other order the frame would try to delete it.
        QDialog dialogue(&fenetre.cadre);
        auto *champ = new QLineEdit(&dialogue);
        dialogue.show();
        afficherMessage(champ, QStringLiteral("Enregistré"));
        // The field belongs to a separate dialog, but the bar is expected in the page area of the
        // main window, where it stays visible once the dialog has closed.
        QCOMPARE(textesBarres(fenetre.navigateur), QStringList{QStringLiteral("Enregistré")});
        QVERIFY(dialogue.findChildren<BarreMessage *>().isEmpty());
    }

    // Au bureau, la barre de message et les dialogues restent dans la zone des pages : la
    // barre latérale, à gauche, n'est jamais couverte.
    void barreLateraleJamaisCouverte()
    {
        // The window is assembled by hand because Fenetre has no sidebar. The stretch factor of 1
        // gives the navigator the width that the fixed sidebar leaves.
        ModeBureau cadre;
        auto *ligne = new QHBoxLayout(&cadre);
        ligne->setContentsMargins(0, 0, 0, 0);
        ligne->setSpacing(0);
        auto *barreLaterale = new QWidget;
        barreLaterale->setFixedWidth(largeurBarreLaterale);
        ligne->addWidget(barreLaterale);
        auto *navigateur = new Navigateur;
        auto *accueil = new QWidget;
        navigateur->definirRacine(accueil);
        ligne->addWidget(navigateur, 1);
        cadre.definirActif(true);
        cadre.resize(1280, 700);
        cadre.show();
        QVERIFY(QTest::qWaitForWindowExposed(&cadre));

        afficherMessage(accueil, QStringLiteral("Enregistré"));
        BarreMessage *barre = BarreMessage::de(accueil);
        QVERIFY(barre);
        QCOMPARE(barre->parentWidget(), navigateur);
        // Mapped to the frame, the left edge has to include the sidebar: its width, plus the gap
        // of 16 kept inside the page area.
        QCOMPARE(barre->mapTo(&cadre, QPoint(0, 0)).x(), largeurBarreLaterale + 16);

        // Un dialogue quelconque, à la fenêtre comme celui de la déconnexion.
        QPointer<QDialog> dialogue = new QDialog(&cadre);
        auto *ok = new QPushButton(QStringLiteral("OK"), dialogue);
        auto *colonne = new QVBoxLayout(dialogue);
        colonne->addWidget(ok);
        QObject::connect(ok, &QPushButton::clicked, dialogue, &QDialog::accept);
        auto tache = ouvrirDialogue(dialogue);
        QTRY_VERIFY(dialogue->isVisible());
        // While open, the dialog is an ordinary child of the veil and not a window of its own.
        // Once closed it has to become a window again, which is checked further down.
        QVERIFY(!dialogue->isWindow());
        QWidget *voile = dialogue->parentWidget();
        QCOMPARE(voile->parentWidget(), navigateur);
        QCOMPARE(voile->geometry(), navigateur->rect());
        QCOMPARE(voile->mapTo(&cadre, QPoint(0, 0)).x(), largeurBarreLaterale);
        QCOMPARE(dialogue->geometry().center(), voile->rect().center());
        // Le voile assombrit la page, le trait du cadre entoure le dialogue.
        const QImage image = cadre.grab().toImage();
        // The point (-1, -1) is one pixel outside the dialog's top left corner: the border is
        // expected around the dialog, not within its rectangle.
        const QPoint coin = dialogue->mapTo(&cadre, QPoint(-1, -1));
        QCOMPARE(QColor(image.pixel(coin)), couleurs::bordure);
        // Five pixels into the page area, far from the centred dialog. Lightness runs from 0 to
        // 255, so a value under 150 shows that the page is darkened there.
        QVERIFY(QColor(image.pixel(largeurBarreLaterale + 5, 5)).lightness() < 150);
        // The button has received the focus without a click, so the dialog can be answered from
        // the keyboard as soon as it opens.
        QCOMPARE(QApplication::focusWidget(), ok);

        QTest::mouseClick(ok, Qt::LeftButton);
        QCOMPARE(test::attendre(std::move(tache)), int(QDialog::Accepted));
        // Rendu à son propriétaire, caché, et le voile parti.
        QVERIFY(dialogue);
        QCOMPARE(dialogue->parentWidget(), &cadre);
        QVERIFY(dialogue->isWindow());
        QVERIFY(!dialogue->isVisible());
        QTRY_VERIFY(navigateur->findChildren<QWidget *>(QStringLiteral("voileDialogue")).isEmpty());
        // ouvrirDialogue hands the dialog back instead of destroying it, so the caller decides
        // when it dies. Deleting it here removes it from the frame's children, and the frame will
        // not delete it a second time.
        delete dialogue.data();
    }

    // A null widget must be accepted by the three functions. The test passes if the first two
    // calls return normally and the lookup gives null.
    void sansZoneDeMessageRienNeSePasse()
    {
        afficherMessage(nullptr, QStringLiteral("rien"));
        afficherErreur(nullptr, std::make_exception_ptr(std::runtime_error("x")));
        QCOMPARE(BarreMessage::de(nullptr), nullptr);
    }

    // Two expectations per row, because the bar and messageErreur may differ: affiche is the text
    // in the bar, message the text returned. They part in one row only: with two details the bar
    // lists them one per line, while messageErreur keeps "Données invalides.".
    void texteDesErreurs_data()
    {
        QTest::addColumn<std::exception_ptr>("erreur");
        QTest::addColumn<QString>("affiche");
        QTest::addColumn<QString>("message");
        const QString message = QStringLiteral("Données invalides.");
        QTest::newRow("sans détail") << std::make_exception_ptr(ErreurApi(message, 400)) << message << message;
        // A single detail does not replace the general message; it takes at least two for the bar
        // to list them.
        QTest::newRow("un détail") << std::make_exception_ptr(ErreurApi(message, 400, {QStringLiteral("Quantité manquante.")}))
                                   << message << message;
        QTest::newRow("deux détails")
            << std::make_exception_ptr(ErreurApi(message, 400, {QStringLiteral("Quantité manquante."), QStringLiteral("Date invalide.")}))
            << QStringLiteral("Quantité manquante.\nDate invalide.") << message;
        QTest::newRow("hors ligne")
            << std::make_exception_ptr(ErreurApi(textes::pasDeConnexion))
            << textes::pasDeConnexion << textes::pasDeConnexion;
        QTest::newRow("décodage") << std::make_exception_ptr(modeles::ErreurDecodage(QStringLiteral("genre")))
                                  << texteErreurInconnue << texteErreurInconnue;
        QTest::newRow("autre") << std::make_exception_ptr(std::runtime_error("panne")) << texteErreurInconnue
                               << texteErreurInconnue;
        // An int does not derive from std::exception, so a handler for that type would miss it;
        // this row requires a catch-all.
        QTest::newRow("pas une exception") << std::make_exception_ptr(42) << texteErreurInconnue << texteErreurInconnue;
        // A null exception_ptr must not be passed to std::rethrow_exception, so this case has to
        // be recognised before any attempt to rethrow. It gets the same text as an unknown error.
        QTest::newRow("aucune") << std::exception_ptr() << texteErreurInconnue << texteErreurInconnue;
    }

    // Sends the same error down both routes, the bar and messageErreur, and also checks that the
    // bar is marked as an error whatever the origin of the exception.
    void texteDesErreurs()
    {
        QFETCH(std::exception_ptr, erreur);
        QFETCH(QString, affiche);
        QFETCH(QString, message);
        Fenetre fenetre(800, false);
        afficherErreur(fenetre.accueil, erreur);
        QCOMPARE(textesBarres(fenetre.navigateur), QStringList{affiche});
        QVERIFY(BarreMessage::de(fenetre.accueil)->erreur());
        QCOMPARE(messageErreur(erreur), message);
    }

    // Called without an exception, afficherErreur uses the one being handled. The call therefore
    // has to sit inside the catch block: once the block is left, there is no current exception to
    // pick up.
    void afficherErreurPrendLErreurAttrapee()
    {
        Fenetre fenetre(800, false);
        try {
            throw ErreurApi(QStringLiteral("Élément introuvable : il a peut-être été supprimé."), 404);
        } catch (...) {
            afficherErreur(fenetre.accueil);
        }
        QCOMPARE(textesBarres(fenetre.navigateur),
                 QStringList{QStringLiteral("Élément introuvable : il a peut-être été supprimé.")});
    }

    // --- feuilles et dialogues ---------------------------------------------

    void formulaireEnFeuilleOuEnDialogue_data()
    {
        QTest::addColumn<bool>("bureau");
        QTest::newRow("disposition étroite : feuille") << false;
        QTest::newRow("bureau : dialogue") << true;
    }

    // Follows one form from opening to result in both modes. The builder runs during the call to
    // afficherFormulaire, the button passes a value to fermerFormulaire, and that value comes out
    // of the task. The form is destroyed afterwards.
    void formulaireEnFeuilleOuEnDialogue()
    {
        QFETCH(bool, bureau);
        Fenetre fenetre(bureau ? 1600 : 800, bureau);
        // Filled in by the builder so that the test can reach the form, then used in reverse: it
        // turns null when the form is destroyed, which is the last thing checked.
        QPointer<Formulaire> formulaire;
        auto tache = afficherFormulaire(fenetre.accueil, [&formulaire](QWidget *parent) {
            formulaire = new Formulaire({.titre = QStringLiteral("nouveau fournisseur"),
                                         .champs = {new QLineEdit},
                                         .libelleBouton = QStringLiteral("Enregistrer")},
                                        parent);
            formulaire->definirOccupe(false);
            // The form is the context object of the connection, so the connection disappears with
            // it and the raw pointer captured by the lambda cannot be used after the form is gone.
            QObject::connect(formulaire->boutonPrincipal(), &QPushButton::clicked, formulaire,
                             [f = formulaire.data()] { fermerFormulaire(f, QStringLiteral("enregistré")); });
            return formulaire;
        });
        // No event has been processed since the call, so this proves that the builder ran at once
        // and not on a later turn of the event loop.
        QVERIFY(formulaire);
        auto *feuille = fenetre.navigateur->findChild<FeuilleModale *>();
        auto *dialogue = fenetre.cadre.findChild<DialogueFormulaire *>();
        if (bureau) {
            // Each branch also checks that the other container is absent, since a form shown twice
            // would satisfy the remaining checks.
            QVERIFY(!feuille);
            QVERIFY(dialogue);
            QTRY_VERIFY(dialogue->isVisible());
            // Dessiné dans la fenêtre, centré sur la zone des pages, sur le voile.
            QVERIFY(!dialogue->isWindow());
            QCOMPARE(formulaire->window(), &fenetre.cadre);
            QCOMPARE(dialogue->parentWidget()->parentWidget(), fenetre.navigateur);
            QCOMPARE(dialogue->parentWidget()->geometry(), fenetre.navigateur->rect());
            QCOMPARE(dialogue->width(), largeurMaxFormulaire);
            QCOMPARE(dialogue->geometry().center().x(), fenetre.navigateur->rect().center().x());
        } else {
            QVERIFY(!dialogue);
            QVERIFY(feuille);
            QVERIFY(feuille->isVisible());
            QCOMPARE(feuille->geometry(), fenetre.navigateur->rect());
            QCOMPARE(formulaire->window(), &fenetre.cadre);
        }
        QTest::mouseClick(formulaire->boutonPrincipal(), Qt::LeftButton);
        QCOMPARE(test::attendre(std::move(tache)).toString(), QStringLiteral("enregistré"));
        // Destruction may come after the result has been delivered, so it is awaited rather than
        // required at once.
        QTRY_VERIFY(!formulaire);
    }

    void fermeturesSansResultat_data()
    {
        QTest::addColumn<bool>("bureau");
        QTest::addColumn<QString>("geste");
        // Three gestures in two modes give six rows; the two clicks on the veil are added after
        // the loop, for eight in total. addRow formats its name like printf, which is why the
        // container's name is a const char pointer and not a QString.
        for (const bool bureau : {false, true}) {
            const char *ou = bureau ? "dialogue" : "feuille";
            QTest::addRow("%s, Annuler", ou) << bureau << QStringLiteral("annuler");
            QTest::addRow("%s, Échap", ou) << bureau << QStringLiteral("echap");
            // Une expiration de session, une entrée de la barre latérale.
            QTest::addRow("%s, retour au début du navigateur", ou) << bureau << QStringLiteral("debut");
        }
        QTest::addRow("feuille, clic sur le voile") << false << QStringLiteral("voile");
        QTest::addRow("dialogue, clic sur le voile") << true << QStringLiteral("voile");
    }

    // Whatever the gesture, the task must end with an invalid QVariant. That is how a caller tells
    // a form that was abandoned from one that returned a value, and the form must be destroyed in
    // both cases.
    void fermeturesSansResultat()
    {
        QFETCH(bool, bureau);
        QFETCH(QString, geste);
        Fenetre fenetre(bureau ? 1600 : 800, bureau);
        QPointer<Formulaire> formulaire;
        auto tache = afficherFormulaire(fenetre.accueil, [&formulaire](QWidget *parent) {
            formulaire = new Formulaire({.titre = QStringLiteral("inventaire"),
                                         .champs = {new QLineEdit},
                                         .libelleBouton = QStringLiteral("Enregistrer")},
                                        parent);
            return formulaire;
        });
        QVERIFY(formulaire);
        if (geste == QLatin1String("annuler")) {
            QTest::mouseClick(formulaire->boutonAnnuler(), Qt::LeftButton);
        } else if (geste == QLatin1String("debut")) {
            fenetre.navigateur->revenirAuDebut();
        } else if (geste == QLatin1String("echap")) {
            // Depuis le champ : la touche remonte jusqu'à la feuille ou au dialogue.
            QTest::keyClick(formulaire->findChild<QLineEdit *>(), Qt::Key_Escape);
        } else if (bureau) {
            auto *dialogue = fenetre.cadre.findChild<DialogueFormulaire *>();
            QTRY_VERIFY(dialogue->isVisible());
            QWidget *voile = dialogue->parentWidget();
            // Guards the click that follows: it lands at y = 5, which is on the veil only if the
            // dialog starts lower than that.
            QVERIFY(dialogue->y() > 10);
            QTest::mouseClick(voile, Qt::LeftButton, {}, QPoint(voile->width() / 2, 5));
        } else {
            // Here the sheet itself spans the whole page area and only its panel holds the form,
            // so a click on the sheet above the panel is a click on the veil.
            auto *feuille = fenetre.navigateur->findChild<FeuilleModale *>();
            QVERIFY(feuille->panneau()->y() > 10);
            QTest::mouseClick(feuille, Qt::LeftButton, {}, QPoint(feuille->width() / 2, 5));
        }
        QVERIFY(!test::attendre(std::move(tache)).isValid());
        QTRY_VERIFY(!formulaire);
    }

    // Un formulaire ouvert : on tape aussitôt dans son premier champ, sans clic, dans la
    // feuille comme dans le dialogue ; une date en lecture seule avant lui est passée.
    void formulaireSaisiSansClic_data()
    {
        QTest::addColumn<bool>("bureau");
        QTest::newRow("feuille") << false;
        QTest::newRow("dialogue") << true;
    }
    void formulaireSaisiSansClic()
    {
        QFETCH(bool, bureau);
        Fenetre fenetre(bureau ? 1600 : 800, bureau);
        // Qt reports a focus widget only for the active window, so the window has to be activated,
        // and the activation awaited, before the focus can be checked.
        fenetre.cadre.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&fenetre.cadre));
        QPointer<QLineEdit> premier;
        auto tache = afficherFormulaire(fenetre.accueil, [&premier](QWidget *parent) {
            // Placed first on purpose: it could take the focus but not the typing, so a form that
            // simply focused its first field would fail here.
            auto *date = new QLineEdit(QStringLiteral("05/03/2024"));
            date->setReadOnly(true);
            premier = new QLineEdit;
            return new Formulaire({.titre = QStringLiteral("inventaire"),
                                   .champs = {decorationChamp(date, QStringLiteral("Date")),
                                              decorationChamp(premier, QStringLiteral("Quantité")),
                                              decorationChamp(new QLineEdit, QStringLiteral("Note"))},
                                   .libelleBouton = QStringLiteral("Enregistrer")},
                                  parent);
        });
        QVERIFY(premier);
        QTRY_VERIFY(premier->window()->isActiveWindow());
        QTRY_COMPARE(QApplication::focusWidget(), premier.data());
        // The keys go to whichever widget holds the focus, not to the expected field by name. The
        // text found in the field then proves that a user could type without clicking.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("12,5"));
        QCOMPARE(premier->text(), QStringLiteral("12,5"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!test::attendre(std::move(tache)).isValid());
    }

    // The content is a plain label and not a Formulaire, which shows that afficherFormulaire takes
    // any widget. Both the dialog and its content are measured: a dialog of the right width could
    // still hold content that overflows it.
    void auBureauJamaisPlusLargeQue560()
    {
        Fenetre fenetre(1900, true);
        auto tache = afficherFormulaire(fenetre.accueil, [](QWidget *parent) {
            // Four hundred characters without a space or word wrap ask for far more width than the
            // limit, so the limit has to win over the content's own size.
            auto *large = new QLabel(QString(400, u'x'), parent);
            large->setMinimumHeight(50);
            return large;
        });
        auto *dialogue = fenetre.cadre.findChild<DialogueFormulaire *>();
        QVERIFY(dialogue);
        QTRY_VERIFY(dialogue->isVisible());
        QVERIFY(dialogue->width() <= largeurMaxFormulaire);
        QVERIFY(dialogue->contenu()->width() <= largeurMaxFormulaire);
        dialogue->reject();
        QVERIFY(!test::attendre(std::move(tache)).isValid());
    }

    // The panel takes the height of its content up to that of the page area: 200 stays 200, while
    // 2000 is cut to 600, the height that Fenetre gives its window.
    void hauteurDeLaFeuille_data()
    {
        QTest::addColumn<int>("contenu");
        QTest::addColumn<int>("attendue");
        QTest::newRow("suit son contenu") << 200 << 200;
        QTest::newRow("jusqu'à toute la fenêtre") << 2000 << 600;
    }

    void hauteurDeLaFeuille()
    {
        QFETCH(int, contenu);
        QFETCH(int, attendue);
        Fenetre fenetre(800, false);
        auto tache = afficherFeuille(fenetre.accueil, [contenu](QWidget *parent) {
            auto *vue = new QWidget(parent);
            // A fixed height makes the expected value exact, whatever the fonts or the style of
            // the machine.
            vue->setFixedHeight(contenu);
            return vue;
        });
        auto *feuille = fenetre.navigateur->findChild<FeuilleModale *>();
        QVERIFY(feuille);
        QCOMPARE(feuille->panneau()->height(), attendue);
        // Ancrée au bas de la zone des pages.
        QCOMPARE(feuille->panneau()->geometry().bottom(), feuille->height() - 1);
        feuille->fermer();
        QVERIFY(!test::attendre(std::move(tache)).isValid());
    }

    void unFormulaireOuvertALaHauteurDeSonContenu_data()
    {
        QTest::addColumn<bool>("bureau");
        QTest::newRow("feuille") << false;
        QTest::newRow("dialogue") << true;
    }

    void unFormulaireOuvertALaHauteurDeSonContenu()
    {
        // Ni écrasé à la hauteur d'une zone défilante, ni étiré à toute la fenêtre.
        QFETCH(bool, bureau);
        Fenetre fenetre(bureau ? 1600 : 800, bureau);
        // Taller than the default 600, so that the whole form fits and any difference from its
        // natural height comes from the container and not from a lack of room.
        fenetre.cadre.resize(fenetre.cadre.width(), 1000);
        QPointer<Formulaire> formulaire;
        auto tache = afficherFormulaire(fenetre.accueil, [&formulaire](QWidget *parent) {
            formulaire = new Formulaire({.titre = QStringLiteral("inventaire"),
                                         .sousTitre = QStringLiteral("Bâche 510 g"),
                                         .legende = true,
                                         .champs = {decorationChamp(new QLineEdit, QStringLiteral("Quantité")),
                                                    decorationChamp(new QLineEdit, QStringLiteral("Motif"))},
                                         .libelleBouton = QStringLiteral("Enregistrer")},
                                        parent);
            return formulaire;
        });
        QTRY_VERIFY(formulaire && formulaire->isVisible());
        QApplication::processEvents();
        // Wrapped text makes the natural height depend on the width, so it is asked for at the
        // width the form really received.
        const int naturelle = formulaire->heightForWidth(formulaire->width());
        // The two bounds keep the comparison below meaningful: a natural height of 1000 or more
        // could not be told from a form stretched to the window, and a very small one could not be
        // told from a squashed form.
        QVERIFY(naturelle > 300);
        QVERIFY(naturelle < 1000);
        QCOMPARE(formulaire->height(), naturelle);
        // Tout est visible sans défiler : « Annuler » est dans le formulaire.
        const QRect annuler(formulaire->boutonAnnuler()->mapTo(formulaire, QPoint(0, 0)),
                            formulaire->boutonAnnuler()->size());
        QVERIFY(formulaire->rect().contains(annuler));
        fermerFormulaire(formulaire);
        QVERIFY(!test::attendre(std::move(tache)).isValid());
    }

    // The sheet covers the page area without being laid out by it, so it has to follow each change
    // of size. The resize reaches it through events, hence the waiting comparison.
    void laFeuilleSuitLaZone()
    {
        Fenetre fenetre(800, false);
        auto tache = afficherFeuille(fenetre.accueil, [](QWidget *parent) {
            auto *vue = new QWidget(parent);
            vue->setFixedHeight(100);
            return vue;
        });
        auto *feuille = fenetre.navigateur->findChild<FeuilleModale *>();
        fenetre.cadre.resize(700, 500);
        QTRY_COMPARE(feuille->geometry(), fenetre.navigateur->rect());
        // The window is now 500 high, so the last row of the panel is 500 - 1 = 499: it has stayed
        // against the bottom edge.
        QCOMPARE(feuille->panneau()->geometry().bottom(), 499);
        // The value given to fermer becomes the result of the task; called without one, as in the
        // height test above, it gives an invalid result.
        feuille->fermer(3);
        QCOMPARE(test::attendre(std::move(tache)).toInt(), 3);
    }

    void zoneDetruiteConclutLaFeuille()
    {
        // Allocated on the heap so that the window can be destroyed in mid-test while the task is
        // still pending. The wait must then end with an invalid result instead of lasting for
        // ever.
        auto fenetre = std::make_unique<Fenetre>(800, false);
        auto tache = afficherFeuille(fenetre->accueil, [](QWidget *parent) { return new QLabel(QStringLiteral("x"), parent); });
        fenetre.reset();
        QVERIFY(!test::attendre(std::move(tache)).isValid());
    }

    // --- Formulaire --------------------------------------------------------

    void occupeGardeLeLibelleEtBloqueLesBoutons()
    {
        // Declared before the form, whose callback holds a reference to it, so the counter
        // outlives the form.
        int validations = 0;
        Formulaire formulaire({.titre = QStringLiteral("inventaire"),
                               .champs = {new QLineEdit},
                               .libelleBouton = QStringLiteral("Enregistrer"),
                               .valider = [&validations] { ++validations; },
                               .occupe = true});
        formulaire.show();
        QCOMPARE(formulaire.boutonPrincipal()->text(), QStringLiteral("Enregistrer"));
        QVERIFY(!formulaire.boutonPrincipal()->isEnabled());
        QVERIFY(!formulaire.boutonAnnuler()->isEnabled());
        // A disabled button emits no clicked signal. The counter must stay at 0 here and reach 1
        // with the same click once the form is no longer busy.
        QTest::mouseClick(formulaire.boutonPrincipal(), Qt::LeftButton);
        QCOMPARE(validations, 0);

        formulaire.definirOccupe(false);
        QVERIFY(formulaire.boutonPrincipal()->isEnabled());
        QVERIFY(formulaire.boutonAnnuler()->isEnabled());
        QTest::mouseClick(formulaire.boutonPrincipal(), Qt::LeftButton);
        QCOMPARE(validations, 1);
    }

    void dispositionDuFormulaire_data()
    {
        QTest::addColumn<bool>("sousTitre");
        QTest::addColumn<bool>("legende");
        QTest::newRow("complet") << true << true;
        QTest::newRow("titre seul") << false << false;
    }

    // Checks which parts are present, then their order and spacing. The title, fields and buttons
    // must be there in both rows, while the subtitle and the legend must appear exactly when
    // requested.
    void dispositionDuFormulaire()
    {
        QFETCH(bool, sousTitre);
        QFETCH(bool, legende);
        auto *premier = new QLineEdit;
        auto *second = new QLineEdit;
        auto *extra = new QLabel(QStringLiteral("extra"));
        Formulaire formulaire({.titre = QStringLiteral("nouveau fournisseur"),
                               .sousTitre = sousTitre ? std::optional(QStringLiteral("Stock")) : std::nullopt,
                               .legende = legende,
                               .champs = {premier, second},
                               .libelleBouton = QStringLiteral("Créer"),
                               .extras = {extra}});
        formulaire.resize(500, 900);
        formulaire.show();
        QApplication::processEvents();
        // The widgets may be nested in inner containers, so their own x and y would not be
        // comparable; these helpers express the positions in the form's coordinates.
        const auto y = [&formulaire](QWidget *w) { return w->mapTo(&formulaire, QPoint(0, 0)).y(); };
        const auto x = [&formulaire](QWidget *w) { return w->mapTo(&formulaire, QPoint(0, 0)).x(); };

        QLabel *titre = nullptr;
        QLabel *grisSousTitre = nullptr;
        for (auto *etiquette : formulaire.findChildren<QLabel *>()) {
            // The labels are told apart by a dynamic property. A label without it returns an
            // invalid QVariant, which does not equal the string, so it is simply passed over.
            if (etiquette->property("role") == QStringLiteral("titreFormulaire"))
                titre = etiquette;
            if (etiquette->property("role") == QStringLiteral("sousTitre"))
                grisSousTitre = etiquette;
        }
        QVERIFY(titre);
        QCOMPARE(titre->text(), QStringLiteral("nouveau fournisseur"));
        QCOMPARE(grisSousTitre != nullptr, sousTitre);
        QCOMPARE(formulaire.findChild<LegendeObligatoire *>() != nullptr, legende);

        // De haut en bas, à 20 du bord, les champs à 10 l'un de l'autre.
        QCOMPARE(x(titre), 20);
        QCOMPARE(y(titre), 20);
        QVERIFY(y(titre) < y(premier));
        // The gap is measured from the bottom of the first field: its top plus its height plus 10.
        // It therefore holds whatever height the style gives to a field.
        QCOMPARE(y(second), y(premier) + premier->height() + 10);
        QVERIFY(y(second) < y(formulaire.boutonPrincipal()));
        QVERIFY(y(formulaire.boutonPrincipal()) < y(extra));
        QVERIFY(y(extra) < y(formulaire.boutonAnnuler()));
        // The form is 500 wide with a margin of 20 on each side, so a button that fills the width
        // measures 460.
        QCOMPARE(formulaire.boutonPrincipal()->width(), 500 - 40);
        QCOMPARE(formulaire.boutonAnnuler()->width(), 500 - 40);
    }

    // --- Chargeur ----------------------------------------------------------

    void premierChargement()
    {
        Fenetre fenetre(800, false);
        Banc banc(fenetre);
        // The loader already reports a load in progress before the first gate exists, because the
        // load function is called later, from the event loop.
        QVERIFY(banc.chargeur->chargement());
        QTRY_COMPARE(banc.portes.size(), std::size_t(1));
        QVERIFY(banc.roue());
        banc.ouvrir(0, reussite(42));
        QTRY_COMPARE(banc.montre(), QStringLiteral("données 42"));
        QVERIFY(!banc.roue());
        QVERIFY(!banc.chargeur->chargement());
        QCOMPARE(*banc.chargeur->donnees(), 42);
        QCOMPARE(banc.portes.size(), std::size_t(1));
    }

    void premierChargementManqueEtReessayer()
    {
        Fenetre fenetre(800, false);
        Banc banc(fenetre);
        QTRY_COMPARE(banc.portes.size(), std::size_t(1));
        banc.ouvrir(0, echec(ErreurApi(QStringLiteral("Le serveur rencontre un problème. Réessayez dans un instant."), 500)));
        QTRY_VERIFY(banc.panneauErreur());
        QCOMPARE(banc.panneauErreur()->texte(),
                 QStringLiteral("Le serveur rencontre un problème. Réessayez dans un instant."));
        QCOMPARE(banc.panneauErreur()->boutonReessayer()->text(), QStringLiteral("Réessayer"));
        QCOMPARE(banc.panneauErreur()->boutonReessayer()->width(), 200);
        QVERIFY(!banc.panneauErreur()->horsLigne());
        // Sans données, l'erreur est dans la page : aucune barre de message.
        QVERIFY(textesBarres(fenetre.navigateur).isEmpty());

        QTest::mouseClick(banc.panneauErreur()->boutonReessayer(), Qt::LeftButton);
        // Unlike the first load, a retry starts within the click itself: the second gate, the
        // wheel and the disappearance of the panel are checked without waiting.
        QCOMPARE(banc.portes.size(), std::size_t(2));
        QVERIFY(banc.roue());
        QVERIFY(!banc.panneauErreur());
        banc.ouvrir(1, reussite(7));
        QTRY_COMPARE(banc.montre(), QStringLiteral("données 7"));
    }

    // What counts as offline is an ErreurApi built without a status. An error with a status, such
    // as 413, is an answer from the server and keeps its text; any other exception gets the
    // generic text and is not offline either.
    void panneauDErreur_data()
    {
        QTest::addColumn<std::exception_ptr>("erreur");
        QTest::addColumn<bool>("horsLigne");
        QTest::addColumn<QString>("texte");
        QTest::newRow("aucune réponse") << std::make_exception_ptr(ErreurApi(textes::pasDeConnexion)) << true
                                        << textes::pasDeConnexion;
        QTest::newRow("délai") << std::make_exception_ptr(ErreurApi(textes::tropLong)) << true << textes::tropLong;
        QTest::newRow("statut") << std::make_exception_ptr(ErreurApi(QStringLiteral("Fichier trop volumineux."), 413))
                                << false << QStringLiteral("Fichier trop volumineux.");
        QTest::newRow("autre") << std::make_exception_ptr(std::runtime_error("x")) << false << texteErreurInconnue;
    }

    void panneauDErreur()
    {
        QFETCH(std::exception_ptr, erreur);
        QFETCH(bool, horsLigne);
        QFETCH(QString, texte);
        int essais = 0;
        ErreurChargement panneau(erreur, [&essais] { ++essais; });
        QCOMPARE(panneau.horsLigne(), horsLigne);
        QCOMPARE(panneau.texte(), texte);
        panneau.show();
        QTest::mouseClick(panneau.boutonReessayer(), Qt::LeftButton);
        QCOMPARE(essais, 1);
    }

    // Once data are on screen, a failed reload must not take them away: the error goes to the
    // message bar instead of the panel, and derniereErreur remembers it.
    void rechargementManqueGardeLesDonnees()
    {
        Fenetre fenetre(800, false);
        Banc banc(fenetre);
        QTRY_COMPARE(banc.portes.size(), std::size_t(1));
        banc.ouvrir(0, reussite(1));
        QTRY_COMPARE(banc.montre(), QStringLiteral("données 1"));

        auto rechargement = banc.chargeur->recharger();
        // Pendant le rechargement, les données restent montrées.
        QVERIFY(banc.chargeur->chargement());
        QCOMPARE(banc.montre(), QStringLiteral("données 1"));
        QVERIFY(!banc.roue());
        banc.ouvrir(1, echec(ErreurApi(textes::pasDeConnexion)));
        test::attendre(std::move(rechargement));
        QCOMPARE(banc.montre(), QStringLiteral("données 1"));
        QVERIFY(!banc.panneauErreur());
        QCOMPARE(textesBarres(fenetre.navigateur), QStringList{textes::pasDeConnexion});
        // The lookup starts from the frame here, above the navigator, and must find the same bar
        // as a lookup from a page.
        QVERIFY(BarreMessage::de(&fenetre.cadre)->erreur());
        QVERIFY(banc.chargeur->derniereErreur());
    }

    void rechargementReussiReconstruit()
    {
        Fenetre fenetre(800, false);
        Banc banc(fenetre);
        QTRY_COMPARE(banc.portes.size(), std::size_t(1));
        banc.ouvrir(0, reussite(1));
        QTRY_COMPARE(banc.montre(), QStringLiteral("données 1"));
        // La fonction de rechargement donnée à la vue se termine avec le chargement.
        auto rechargement = banc.recharger();
        // The gate is still closed, so the task has to be pending. A view can therefore await its
        // reload function to know when the new data are in place.
        QVERIFY(!rechargement.isReady());
        banc.ouvrir(1, reussite(2));
        test::attendre(std::move(rechargement));
        QCOMPARE(banc.montre(), QStringLiteral("données 2"));
        QVERIFY(!banc.chargeur->derniereErreur());
        // One construction per successful load: a new result rebuilds the view instead of updating
        // the old one.
        QCOMPARE(banc.constructions, 2);
    }

    // Under one key, overlapping loads are ranked by when they end and not by when they start.
    // Gate 1 belongs to the first reload and gate 2 to the second: opening 2 shows 20, then
    // opening 1 replaces it with 10, although that load is older.
    void leDernierChargementTermineDecide()
    {
        Fenetre fenetre(800, false);
        Banc banc(fenetre);
        QTRY_COMPARE(banc.portes.size(), std::size_t(1));
        banc.ouvrir(0, reussite(1));
        QTRY_COMPARE(banc.montre(), QStringLiteral("données 1"));
        auto premier = banc.chargeur->recharger();
        auto second = banc.chargeur->recharger();
        banc.ouvrir(2, reussite(20));
        test::attendre(std::move(second));
        QCOMPARE(banc.montre(), QStringLiteral("données 20"));
        banc.ouvrir(1, reussite(10));
        test::attendre(std::move(premier));
        QCOMPARE(banc.montre(), QStringLiteral("données 10"));
    }

    // The new value is stored and shown during the call itself, and the number of gates stays at
    // 1, so nothing has been loaded.
    void remplacerSansCharger()
    {
        Fenetre fenetre(800, false);
        Banc banc(fenetre);
        QTRY_COMPARE(banc.portes.size(), std::size_t(1));
        banc.ouvrir(0, reussite(1));
        QTRY_COMPARE(banc.montre(), QStringLiteral("données 1"));
        banc.chargeur->remplacer(99);
        QCOMPARE(banc.montre(), QStringLiteral("données 99"));
        QCOMPARE(*banc.chargeur->donnees(), 99);
        QCOMPARE(banc.portes.size(), std::size_t(1));
    }

    // A key change, unlike a reload, discards the data at once and cuts off the loads of the old
    // key. Gate 0 is the first load, gate 1 the reload for "tous", gate 2 the load for "urgents";
    // the 111 that comes through gate 1 must not be shown.
    void nouvelleCleRepartDeZero()
    {
        Fenetre fenetre(800, false);
        Banc banc(fenetre, QStringLiteral("tous"));
        QTRY_COMPARE(banc.portes.size(), std::size_t(1));
        banc.ouvrir(0, reussite(1));
        QTRY_COMPARE(banc.montre(), QStringLiteral("données 1"));

        // Une recherche en cours pour l'ancienne clé, puis la clé change.
        auto ancienne = banc.chargeur->recharger();
        banc.chargeur->definirCle(QStringLiteral("urgents"));
        QCOMPARE(banc.portes.size(), std::size_t(3));
        QVERIFY(!banc.chargeur->donnees());
        QVERIFY(banc.roue());
        QCOMPARE(banc.montre(), QString());

        // La réponse de l'ancienne clé arrive : elle ne compte plus.
        banc.ouvrir(1, reussite(111));
        // The abandoned task still has to finish, so that code awaiting the old reload is not left
        // suspended.
        test::attendre(std::move(ancienne));
        QVERIFY(banc.roue());
        QVERIFY(!banc.chargeur->donnees());

        banc.ouvrir(2, reussite(2));
        QTRY_COMPARE(banc.montre(), QStringLiteral("données 2"));
    }

    // The counterpart of the failed reload above: the key change has cleared the data, so the
    // error belongs in the page, in the panel, and no bar appears although an earlier load had
    // succeeded.
    void nouvelleCleQuiManqueMontreLePanneau()
    {
        Fenetre fenetre(800, false);
        Banc banc(fenetre, 1);
        QTRY_COMPARE(banc.portes.size(), std::size_t(1));
        banc.ouvrir(0, reussite(1));
        QTRY_COMPARE(banc.montre(), QStringLiteral("données 1"));
        banc.chargeur->definirCle(2);
        banc.ouvrir(1, echec(ErreurApi(textes::pasDeConnexion)));
        QTRY_VERIFY(banc.panneauErreur());
        QVERIFY(banc.panneauErreur()->horsLigne());
        QVERIFY(textesBarres(fenetre.navigateur).isEmpty());
    }

    void laMemeCleNeRechargePas()
    {
        Fenetre fenetre(800, false);
        Banc banc(fenetre, 5);
        QTRY_COMPARE(banc.portes.size(), std::size_t(1));
        banc.chargeur->definirCle(5);
        // Gives a deferred load the chance to start; without this, the count could still be 1
        // simply because nothing had run yet.
        QApplication::processEvents();
        QCOMPARE(banc.portes.size(), std::size_t(1));
    }

    // The key changes between construction and the deferred first load. Both must merge into a
    // single load instead of starting one each.
    void uneCleAvantLeDepartNeChargeQuUneFois()
    {
        Fenetre fenetre(800, false);
        Banc banc(fenetre, 1);
        banc.chargeur->definirCle(2);
        QTRY_COMPARE(banc.portes.size(), std::size_t(1));
        QApplication::processEvents();
        QCOMPARE(banc.portes.size(), std::size_t(1));
    }

    void chargeurDetruitPendantLeChargement()
    {
        Fenetre fenetre(800, false);
        Banc banc(fenetre);
        QTRY_COMPARE(banc.portes.size(), std::size_t(1));
        // Deletes the loader while its load is suspended at gate 0. The coroutine is woken
        // afterwards, and its error must reach neither a bar nor the builder.
        delete banc.chargeur;
        banc.ouvrir(0, echec(std::runtime_error("trop tard")));
        QApplication::processEvents();
        QApplication::processEvents();
        QVERIFY(textesBarres(fenetre.navigateur).isEmpty());
        QCOMPARE(banc.constructions, 0);
    }

    void nouveauConstructeurReconstruitSansCharger()
    {
        Fenetre fenetre(800, false);
        Banc banc(fenetre);
        QTRY_COMPARE(banc.portes.size(), std::size_t(1));
        banc.ouvrir(0, reussite(3));
        QTRY_COMPARE(banc.montre(), QStringLiteral("données 3"));
        // The new builder is applied at once to the value already held, 3, without opening another
        // gate. It returns a QLabel because montre reads the view as one.
        banc.chargeur->definirConstructeur([](QWidget *parent, const int &n, ChargeurEtat::Rechargement) -> QWidget * {
            return new QLabel(QStringLiteral("autre %1").arg(n), parent);
        });
        QCOMPARE(banc.montre(), QStringLiteral("autre 3"));
        QCOMPARE(banc.portes.size(), std::size_t(1));
    }

    void laVueGardeeNEstPasDetruite()
    {
        // Un constructeur qui rend la vue déjà montrée la garde telle quelle.
        Fenetre fenetre(800, false);
        QPointer<QLabel> vue;
        // Incremented by each load, which finishes without waiting on a gate: the first load gives
        // 1 and the reload gives 2, the text expected at the end.
        int n = 0;
        auto *chargeur = new Chargeur<int>(
            [&n]() -> QCoro::Task<int> { co_return ++n; },
            [&vue](QWidget *parent, const int &donnees, ChargeurEtat::Rechargement) -> QWidget * {
                // Creates the label on the first call only and hands back the same one later. The
                // loader must then recognise the view it already shows and neither destroy nor
                // hide it as an old one.
                if (!vue)
                    vue = new QLabel(parent);
                vue->setText(QString::number(donnees));
                return vue;
            });
        fenetre.poser(chargeur);
        QTRY_VERIFY(vue);
        // Remembers the first label. Had the loader destroyed it before calling the builder again,
        // vue would point to a new label and this pointer would be null, so the comparison would
        // fail.
        QPointer<QLabel> premiere = vue;
        test::attendre(chargeur->recharger());
        QApplication::processEvents();
        QCOMPARE(vue.data(), premiere.data());
        QCOMPARE(vue->text(), QStringLiteral("2"));
        QVERIFY(vue->isVisible());
    }

    // --- Vide et Confirmation ------------------------------------------------

    void videEtConfirmation()
    {
        Vide vide(QStringLiteral("Aucune notification pour le moment."), QStringLiteral("notifications"));
        QStringList textes;
        // Collects the text of the labels and looks for the message among them, so the check does
        // not depend on how many labels there are or on their order.
        for (auto *etiquette : vide.findChildren<QLabel *>())
            textes.append(etiquette->text());
        QVERIFY(textes.contains(QStringLiteral("Aucune notification pour le moment.")));

        Confirmation confirmation(QStringLiteral("Envoyé en finition"), QStringLiteral("Les éléments sont prêts."));
        // Sized explicitly so that the pixel at (2, 2) falls in the background, near the corner
        // and clear of the text.
        confirmation.resize(400, 120);
        confirmation.show();
        const QImage image = confirmation.grab().toImage();
        QCOMPARE(QColor(image.pixel(2, 2)), couleurs::texteFonce);
    }
};

// Supplies main, with the application object the tests rely on. The class is declared with
// Q_OBJECT in a .cpp file, so the generated moc code has to be included after it.
QTEST_MAIN(TestCommuns)
#include "tst_communs.moc"
