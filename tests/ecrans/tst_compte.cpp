// La feuille du compte : ce qu'elle montre et où mène chaque entrée.

#include "ecrans/compte.h"
#include "bureau.h"
#include "ecrans/mot_de_passe.h"
#include "support/environnement.h"
#include "theme.h"
#include "widgets/communs.h"
#include "widgets/navigateur.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

using test::attendreQue;
using test::Environnement;
using test::ReponseScriptee;
using test::utilisateur;

namespace {

// Une fenêtre avec sa zone des pages, où la feuille s'ouvre ; étroite, ou de bureau.
struct Fenetre {
    // The window is a value member, so it is destroyed with this struct. The navigator starts
    // without a parent and becomes the window's child through the layout, which is why nothing
    // here deletes it.
    ModeBureau fenetre;
    Navigateur *navigateur = new Navigateur;

    // The flag drives both definirActif() and the width, 1100 or 500. Both are set before show(),
    // so a sheet opened later meets the final size and mode.
    explicit Fenetre(bool bureau = false)
    {
        auto *disposition = new QVBoxLayout(&fenetre);
        disposition->setContentsMargins(0, 0, 0, 0);
        disposition->addWidget(navigateur);
        navigateur->definirRacine(new QWidget);
        fenetre.definirActif(bureau);
        fenetre.resize(bureau ? 1100 : 500, 900);
        fenetre.show();
        fenetre.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&fenetre));
    }

    // Null means that no sheet hangs under the navigator. Tests poll this result to learn that a
    // sheet has closed.
    FeuilleModale *feuille() const { return navigateur->findChild<FeuilleModale *>(); }

    QPushButton *bouton(const QString &texte) const
    {
        // Hidden buttons are skipped, so a match is one the user could really click; null means
        // that none is on screen.
        for (QPushButton *b : navigateur->findChildren<QPushButton *>())
            if (b->text() == texte && b->isVisible())
                return b;
        return nullptr;
    }

    QString libelle(const QString &nom) const
    {
        // A missing label gives an empty text, so a comparison fails with a readable difference
        // instead of dereferencing null.
        const auto *vue = navigateur->findChild<QLabel *>(nom);
        return vue ? vue->text() : QString();
    }
};

// La question montrée, fenêtre à part ou dessinée dans la fenêtre au bureau.
DialogueDeconnexion *dialogue()
{
    // The search covers the whole application because a separate dialog is not found under the
    // navigator. The visibility test leaves out a dialog already closed but not yet destroyed.
    for (QWidget *w : QApplication::allWidgets())
        if (auto *d = qobject_cast<DialogueDeconnexion *>(w); d && d->isVisible())
            return d;
    return nullptr;
}

} // namespace

// Tests that open the sheet keep one order: environment, signed-in user, window, then
// afficherCompte(). Locals are destroyed in reverse, so the task and the window go before the
// services they were given.
class TestCompte : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { appliquerTheme(*qApp); }

    void ligneVersion_data();
    void ligneVersion();
    void contenuDeLaFeuille();
    void echapFerme();
    void confidentialite();
    void changerLeMotDePasse();
    void mesConges();
    void deconnexionAnnulee();
    void deconnexionConfirmee();
    void deconnexionAuBureau();
};

void TestCompte::ligneVersion_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("origine");
    QTest::addColumn<QString>("attendue");

    QTest::newRow("hôte seul") << "2.4.1" << "https://atelier.example.tn" << "Orvane 2.4.1 (50) · atelier.example.tn";
    // The scheme is dropped but the port stays, since two servers on one host would otherwise show
    // the same line.
    QTest::newRow("avec un port") << "2.4.1" << "https://127.0.0.1:8443" << "Orvane 2.4.1 (50) · 127.0.0.1:8443";
    // An empty version is not replaced by anything: the spaces before and after it both remain,
    // hence the double space expected here.
    QTest::newRow("version pas encore lue") << "" << "https://atelier.example.tn" << "Orvane  (50) · atelier.example.tn";
}

void TestCompte::ligneVersion()
{
    QFETCH(QString, version);
    QFETCH(QString, origine);
    QFETCH(QString, attendue);
    // The leading :: is needed because this slot has the same name as the free function and hides
    // it inside the class.
    QCOMPARE(::ligneVersion(version, 50, origine), attendue);
}

void TestCompte::contenuDeLaFeuille()
{
    Environnement e;
    e.connecte(utilisateur(7));
    Fenetre f;
    // The version is set before the sheet opens, because its label is read straight after the call
    // without waiting.
    QCoreApplication::setApplicationVersion(QStringLiteral("3.1.0"));

    auto tache = afficherCompte(f.navigateur, e.services());

    // There is no polling here: the sheet must already exist when afficherCompte() returns, while
    // its task is still held in tache.
    QVERIFY(f.feuille());
    const QStringList libelles = [&] {
        QStringList l;
        for (const QLabel *vue : f.feuille()->findChildren<QLabel *>())
            l.append(vue->text());
        return l;
    }();
    QVERIFY(libelles.contains(QStringLiteral("mon compte")));
    QCOMPARE(f.libelle(QStringLiteral("nom")), QStringLiteral("Léa Ben Salah"));
    QCOMPARE(f.libelle(QStringLiteral("role")), QStringLiteral("Infographie · identifiant lea"));
    // The expected text comes from the function tested above, so this checks what the sheet passes
    // to it: the application version, 50 and the client's origin.
    QCOMPARE(f.libelle(QStringLiteral("version")), ::ligneVersion(QStringLiteral("3.1.0"), 50, e.client.origine()));
    for (const QString &texte : {QStringLiteral("Mes congés"), QStringLiteral("Changer mon mot de passe"),
                                 QStringLiteral("Se déconnecter"), QStringLiteral("Confidentialité")})
        QVERIFY2(f.bouton(texte), qPrintable(texte));
}

void TestCompte::echapFerme()
{
    Environnement e;
    e.connecte(utilisateur(7));
    Fenetre f;
    auto tache = afficherCompte(f.navigateur, e.services());

    QTest::keyClick(f.feuille(), Qt::Key_Escape);

    // Escape must end the task as well as close the sheet; a task left pending would block its
    // caller. The task is moved in, so tache must not be used afterwards.
    test::attendre(std::move(tache));
    QVERIFY(attendreQue([&] { return !f.feuille(); }));
    // The root set by Fenetre is not counted in pages(), so an empty list means that closing the
    // sheet opened no page.
    QVERIFY(f.navigateur->pages().isEmpty());
}

void TestCompte::confidentialite()
{
    Environnement e;
    e.connecte(utilisateur(7));
    Fenetre f;
    auto tache = afficherCompte(f.navigateur, e.services());

    QTest::mouseClick(f.bouton(QStringLiteral("Confidentialité")), Qt::LeftButton);

    // Comparing the whole list proves that exactly one link was opened, and that it was built from
    // the client's origin rather than a fixed host.
    QCOMPARE(e.lanceur.liens, (QList<QUrl>{QUrl(e.client.origine() + QStringLiteral("/confidentialite/"))}));
}

void TestCompte::changerLeMotDePasse()
{
    Environnement e;
    e.connecte(utilisateur(7));
    Fenetre f;
    auto tache = afficherCompte(f.navigateur, e.services());

    QTest::mouseClick(f.bouton(QStringLiteral("Changer mon mot de passe")), Qt::LeftButton);

    QVERIFY(attendreQue([&] { return f.navigateur->pages().size() == 1; }));
    auto *ecran = qobject_cast<EcranMotDePasse *>(f.navigateur->pageCourante());
    QVERIFY(ecran);
    // The same screen also has a first sign-in mode. Reached from the account sheet it must be in
    // the ordinary mode, and the page must not take the full screen.
    QVERIFY(!ecran->premiereConnexion());
    QVERIFY(!f.navigateur->pages().first()->pleinEcran());
    QVERIFY(attendreQue([&] { return !f.feuille(); }));
}

void TestCompte::mesConges()
{
    Environnement e;
    e.connecte(utilisateur(7));
    Fenetre f;
    // The list is declared before the task because the callback holds a reference to it. Recording
    // the contexts reveals both a repeated call and a wrong widget.
    QList<QWidget *> contextes;
    auto tache = afficherCompte(f.navigateur, e.services(), [&](QWidget *contexte) { contextes.append(contexte); });

    QTest::mouseClick(f.bouton(QStringLiteral("Mes congés")), Qt::LeftButton);

    test::attendre(std::move(tache));
    QCOMPARE(contextes, (QList<QWidget *>{f.navigateur}));
    QVERIFY(attendreQue([&] { return !f.feuille(); }));
}

void TestCompte::deconnexionAnnulee()
{
    Environnement e;
    e.connecte(utilisateur(7));
    Fenetre f;
    auto tache = afficherCompte(f.navigateur, e.services());

    QTest::mouseClick(f.bouton(QStringLiteral("Se déconnecter")), Qt::LeftButton);
    QVERIFY(attendreQue([] { return dialogue() != nullptr; }));
    DialogueDeconnexion *question = dialogue();
    QCOMPARE(question->windowTitle(), QStringLiteral("Se déconnecter ?"));
    const QList<QLabel *> textes = question->findChildren<QLabel *>();
    // The labels are searched without regard to order, so the layout of the dialog can change
    // without breaking this check.
    QVERIFY(std::any_of(textes.cbegin(), textes.cend(), [](const QLabel *l) {
        return l->text() == QStringLiteral("Vous ne recevrez plus les notifications sur cet appareil.");
    }));
    QCOMPARE(question->boutonAnnuler()->text(), QStringLiteral("Annuler"));
    QCOMPARE(question->boutonConfirmer()->text(), QStringLiteral("Se déconnecter"));

    QTest::mouseClick(question->boutonAnnuler(), Qt::LeftButton);

    QVERIFY(attendreQue([] { return dialogue() == nullptr; }));
    // Cancelling goes back one step: the question disappears, but the sheet stays visible and the
    // user stays signed in.
    QVERIFY(f.feuille() && f.feuille()->isVisible());
    QVERIFY(e.session.moi());
}

void TestCompte::deconnexionConfirmee()
{
    Environnement e;
    e.connecte(utilisateur(7));
    // The reply is scripted before the click that triggers the request, and has no body.
    e.serveur.route("POST", QStringLiteral("/api/v1/auth/deconnexion/"), ReponseScriptee::vide());
    Fenetre f;
    auto tache = afficherCompte(f.navigateur, e.services());

    QTest::mouseClick(f.bouton(QStringLiteral("Se déconnecter")), Qt::LeftButton);
    QVERIFY(attendreQue([] { return dialogue() != nullptr; }));
    QTest::mouseClick(dialogue()->boutonConfirmer(), Qt::LeftButton);

    QVERIFY(attendreQue([&] { return !e.session.moi(); }));
    QVERIFY(attendreQue([&] { return !f.feuille(); }));
    // derniere() is the last request received, so a further call made by then would fail this
    // comparison.
    QCOMPARE(e.serveur.derniere().chemin, QStringLiteral("/api/v1/auth/deconnexion/"));
}

// Au bureau, la question se dessine dans la fenêtre, sur un voile de la zone des pages,
// par-dessus la feuille du compte ; « Annuler » la ferme et laisse la feuille.
void TestCompte::deconnexionAuBureau()
{
    Environnement e;
    e.connecte(utilisateur(7));
    Fenetre f(true);
    auto tache = afficherCompte(f.navigateur, e.services());

    QTest::mouseClick(f.bouton(QStringLiteral("Se déconnecter")), Qt::LeftButton);
    QVERIFY(attendreQue([] { return dialogue() != nullptr; }));
    DialogueDeconnexion *question = dialogue();
    // On the desktop the question is a child widget, so its top-level window is the test window
    // itself.
    QVERIFY(!question->isWindow());
    QCOMPARE(question->window(), &f.fenetre);
    QWidget *voile = question->parentWidget();
    QCOMPARE(voile->parentWidget(), f.navigateur);
    // The veil must cover the sheet completely, otherwise its buttons could still be clicked
    // behind the question.
    QVERIFY(voile->geometry().contains(f.feuille()->geometry()));
    // The question's geometry is relative to its parent, the veil, so it is compared with the
    // veil's rect(), which starts at 0,0, and not with its geometry().
    QCOMPARE(question->geometry().center(), voile->rect().center());

    QTest::mouseClick(question->boutonAnnuler(), Qt::LeftButton);
    QVERIFY(attendreQue([] { return dialogue() == nullptr; }));
    QVERIFY(f.feuille() && f.feuille()->isVisible());
    QVERIFY(e.session.moi());
}

QTEST_MAIN(TestCompte)
#include "tst_compte.moc"
