// L'ouverture d'un lien de carte depuis un écran : seuls https, http et tel partent vers le
// système ; tout autre lien enregistré se dit « Lien invalide. » dans la barre d'erreur.

#include "widgets/liens.h"

#include "bureau.h"
#include "outils/cartes.h"
#include "theme.h"
#include "widgets/communs.h"
#include "widgets/navigateur.h"

#include "support/attente.h"
#include "support/lanceur_factice.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

using test::attendre;

namespace {

// La fenêtre réduite au cadre, à la zone des pages et à une page d'accueil.
struct Fenetre {
    ModeBureau cadre;
    Navigateur *navigateur = new Navigateur;
    QWidget *accueil = new QWidget;

    Fenetre()
    {
        auto *disposition = new QVBoxLayout(&cadre);
        disposition->setContentsMargins(0, 0, 0, 0);
        disposition->addWidget(navigateur);
        navigateur->definirRacine(accueil);
        cadre.resize(420, 700);
        cadre.show();
        QVERIFY(QTest::qWaitForWindowExposed(&cadre));
    }

    const BarreMessage *barre() const
    {
        const BarreMessage *barre = BarreMessage::de(&cadre);
        return barre && barre->isVisible() ? barre : nullptr;
    }
};

} // namespace

class TestLiens : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { appliquerTheme(*qobject_cast<QApplication *>(QCoreApplication::instance())); }

    void lienOuvert_data()
    {
        QTest::addColumn<QUrl>("lien");
        QTest::newRow("itinéraire") << ::itineraireVers(QStringLiteral("36.809300,10.136800"));
        QTest::newRow("lieu en http") << QUrl(QStringLiteral("http://maps.example.tn/lieu/12"));
        QTest::newRow("schéma en capitales") << QUrl(QStringLiteral("HTTPS://www.google.com/maps/place/Sfax"));
        QTest::newRow("téléphone") << QUrl(QStringLiteral("tel:+21671000000"));
    }

    // Confié tel quel au système ; aucun message.
    void lienOuvert()
    {
        QFETCH(QUrl, lien);
        Fenetre fenetre;
        LanceurFactice lanceur;

        QVERIFY(attendre(ouvrirLienCarte(fenetre.accueil, lanceur, lien)));

        QCOMPARE(lanceur.liens, QList<QUrl>{lien});
        QVERIFY(!fenetre.barre());
    }

    // Le système n'a rien pu ouvrir : faux, sans « Lien invalide. » pour un lien valable.
    void systemeSansReponse()
    {
        Fenetre fenetre;
        LanceurFactice lanceur;
        lanceur.reponse = false;
        const QUrl lien = ::itineraireVers(QStringLiteral("Sfax"));

        QVERIFY(!attendre(ouvrirLienCarte(fenetre.accueil, lanceur, lien)));

        QCOMPARE(lanceur.liens, QList<QUrl>{lien});
        QVERIFY(!fenetre.barre());
    }

    void lienRefuse_data()
    {
        QTest::addColumn<QUrl>("lien");
        QTest::newRow("fichier local") << QUrl(QStringLiteral("file:///home/atelier/.ssh/id_rsa"));
        QTest::newRow("script") << QUrl(QStringLiteral("javascript:alert(1)"));
        QTest::newRow("application") << QUrl(QStringLiteral("smb://serveur/partage"));
        QTest::newRow("sans schéma") << QUrl(QStringLiteral("www.google.com/maps/place/Tunis"));
        QTest::newRow("vide") << QUrl();
    }

    // Jamais confié au système : la barre d'erreur dit « Lien invalide. ».
    void lienRefuse()
    {
        QFETCH(QUrl, lien);
        Fenetre fenetre;
        LanceurFactice lanceur;

        QVERIFY(!attendre(ouvrirLienCarte(fenetre.accueil, lanceur, lien)));

        QVERIFY(lanceur.liens.isEmpty());
        const BarreMessage *barre = fenetre.barre();
        QVERIFY(barre);
        QCOMPARE(barre->texte(), QStringLiteral("Lien invalide."));
        QVERIFY(barre->erreur());
    }

    // Hors de toute fenêtre, le lien reste refusé et rien ne se passe d'autre.
    void lienRefuseSansContexte()
    {
        LanceurFactice lanceur;
        QVERIFY(!attendre(ouvrirLienCarte(nullptr, lanceur, QUrl(QStringLiteral("file:///etc/passwd")))));
        QVERIFY(lanceur.liens.isEmpty());
    }
};

QTEST_MAIN(TestLiens)
#include "tst_liens.moc"
