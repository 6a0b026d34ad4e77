// Les images des fichiers du serveur : lecture avec le jeton, cache de 40 fichiers, échecs.

#include "support/environnement.h"
#include "theme.h"
#include "widgets/image_protegee.h"
#include "widgets/navigateur.h"

#include <QBuffer>
#include <QUuid>
#include <QVBoxLayout>
#include <QtTest>

using test::attendreQue;
using test::Environnement;
using test::ReponseScriptee;

namespace {

// Un lien jamais vu : le cache est celui de tout le processus.
QString lienNeuf(const QString &extension = QStringLiteral("png"))
{
    // The random identifier makes each link unique, so an entry left in the cache by an earlier
    // test can never answer for this one.
    return QStringLiteral("/media/photos/%1.%2").arg(QUuid::createUuid().toString(QUuid::WithoutBraces), extension);
}

// PNG is lossless and the image has no transparency, so the tests can compare pixels with the
// exact colour given here. The buffer writes straight into octets.
QByteArray png(QSize taille, const QColor &couleur)
{
    QImage image(taille, QImage::Format_RGB32);
    image.fill(couleur);
    QByteArray octets;
    QBuffer tampon(&octets);
    tampon.open(QIODevice::WriteOnly);
    image.save(&tampon, "PNG");
    return octets;
}

// Announces a PNG whatever the bytes are. echecs relies on this to send a body that is not an
// image, and sets the status itself afterwards.
ReponseScriptee image(const QByteArray &octets)
{
    ReponseScriptee r;
    r.entetes = {{"Content-Type", "image/png"}};
    r.corps = octets;
    return r;
}

// Showing the widget matters because a view requests its image only once shown. A QVERIFY that
// fails here leaves only this helper: the test is marked as failed, but the caller goes on.
void montrer(QWidget &vue, QSize taille = {200, 150})
{
    vue.resize(taille);
    vue.show();
    QVERIFY(QTest::qWaitForWindowExposed(&vue));
}

} // namespace

// The cache is static and outlives each test, so the tests use new links and never assume that it
// is empty. Calling memoriser puts an image in place without a server; the tests on loading script
// a route instead.
class TestImageProtegee : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { appliquerTheme(*qApp); }

    void cacheParOrdreDEntree();
    void luAvecLeJetonPuisDepuisLeCache();
    void memoriseeSansTelechargement();
    void echecs_data();
    void echecs();
    void decodeeAuPlusA1200();
    void ajustements_data();
    void ajustements();
    void autreLienGardeLImageJusquALaNouvelle();
    void photoPleinEcran();
};

void TestImageProtegee::cacheParOrdreDEntree()
{
    QStringList liens;
    // Adding exactly tailleCache new links pushes out whatever was there before, so the list can
    // be compared in full below.
    for (int i = 0; i < ImageProtegee::tailleCache; ++i) {
        liens.append(lienNeuf());
        ImageProtegee::memoriser(liens.last(), QByteArray::number(i));
    }
    // Lire la première ne la rajeunit pas ; la réécrire non plus.
    QCOMPARE(ImageProtegee::enCache(liens.first()), std::optional<QByteArray>("0"));
    // The content changes but the link keeps its place, so the order of the list stays the same.
    ImageProtegee::memoriser(liens.at(1), "nouveau");
    QCOMPARE(ImageProtegee::liensEnCache(), liens);

    // La 41e entrée fait sortir la première entrée.
    const QString quaranteEtUnieme = lienNeuf();
    // The link at index 0 leaves although it was read a moment ago, and the one at index 1 stays
    // with its new content.
    ImageProtegee::memoriser(quaranteEtUnieme, "41");
    QCOMPARE(ImageProtegee::liensEnCache().size(), 40);
    QVERIFY(!ImageProtegee::enCache(liens.first()));
    QCOMPARE(ImageProtegee::enCache(liens.at(1)), std::optional<QByteArray>("nouveau"));
    QCOMPARE(ImageProtegee::liensEnCache().last(), quaranteEtUnieme);
}

void TestImageProtegee::luAvecLeJetonPuisDepuisLeCache()
{
    Environnement e;
    e.connecte(test::utilisateur(7));
    const QString lien = lienNeuf();
    e.serveur.route("GET", lien, image(png({40, 30}, Qt::red)));
    // Clears the recorded requests, so the counts below start from zero after the sign-in.
    e.serveur.oublier();

    ImageProtegee vue(e.orvane, lien, ImageProtegee::Ajustement::couvrir, QStringLiteral("Photo de la pièce"));
    QCOMPARE(vue.etat(), ImageProtegee::Etat::attente);
    QVERIFY(e.serveur.requetes().isEmpty()); // rien avant d'être montrée
    montrer(vue);

    QVERIFY(attendreQue([&] { return vue.etat() == ImageProtegee::Etat::image; }));
    QCOMPARE(vue.accessibleName(), QStringLiteral("Photo de la pièce"));
    QCOMPARE(vue.image().size(), QSize(40, 30));
    QCOMPARE(e.serveur.requetes().size(), 1);
    QCOMPARE(e.serveur.derniere().entete("Authorization"), QByteArray("Bearer jeton-1"));

    // Une autre vue du même lien n'a rien à télécharger.
    ImageProtegee autre(e.orvane, lien);
    montrer(autre);
    // Checked without waiting: an image from the cache is ready as soon as the view is shown.
    QCOMPARE(autre.etat(), ImageProtegee::Etat::image);
    QCOMPARE(e.serveur.requetes().size(), 1);
}

void TestImageProtegee::memoriseeSansTelechargement()
{
    Environnement e;
    const QString lien = lienNeuf();
    ImageProtegee::memoriser(lien, png({10, 10}, Qt::blue));

    ImageProtegee vue(e.orvane, lien);
    montrer(vue);

    QCOMPARE(vue.etat(), ImageProtegee::Etat::image);
    QVERIFY(e.serveur.requetes().isEmpty());
}

void TestImageProtegee::echecs_data()
{
    QTest::addColumn<int>("statut");
    QTest::addColumn<QByteArray>("corps");

    // Two ways to fail: an error status, and a status of 200 whose bytes cannot be decoded. Both
    // must end in the same state.
    QTest::newRow("fichier absent") << 404 << QByteArray(R"({"detail":"introuvable"})");
    QTest::newRow("pas une image") << 200 << QByteArray("%PDF-1.4 pas une image");
}

void TestImageProtegee::echecs()
{
    QFETCH(int, statut);
    QFETCH(QByteArray, corps);

    Environnement e;
    const QString lien = lienNeuf();
    ReponseScriptee reponse = image(corps);
    reponse.statut = statut;
    e.serveur.route("GET", lien, reponse);

    ImageProtegee vue(e.orvane, lien);
    montrer(vue);

    QVERIFY(attendreQue([&] { return vue.etat() == ImageProtegee::Etat::echec; }));
    // Sans message ni nouvel essai.
    QTest::qWait(20);
    QCOMPARE(e.serveur.requetes().size(), 1);
    // A pixel near the corner shows that a failed view still paints its light background.
    const QColor fond = vue.grab().toImage().pixelColor(2, 2);
    QCOMPARE(fond, couleurs::fondClair);
}

void TestImageProtegee::decodeeAuPlusA1200()
{
    Environnement e;
    const QString lien = lienNeuf();
    ImageProtegee::memoriser(lien, png({2400, 1200}, Qt::green));

    ImageProtegee vue(e.orvane, lien);
    montrer(vue);

    // The longer side is brought down to 1200 and the proportions are kept: 2400 by 1200 becomes
    // 1200 by 600.
    QCOMPARE(vue.image().size(), QSize(1200, 600));
}

void TestImageProtegee::ajustements_data()
{
    QTest::addColumn<ImageProtegee::Ajustement>("ajustement");
    QTest::addColumn<bool>("coinCouvert");

    QTest::newRow("couvrir") << ImageProtegee::Ajustement::couvrir << true;
    QTest::newRow("contenir") << ImageProtegee::Ajustement::contenir << false;
}

void TestImageProtegee::ajustements()
{
    QFETCH(ImageProtegee::Ajustement, ajustement);
    QFETCH(bool, coinCouvert);

    Environnement e;
    const QString lien = lienNeuf();
    // Une image large dans une vue carrée : recouverte, elle remplit le coin haut gauche.
    ImageProtegee::memoriser(lien, png({200, 50}, Qt::red));
    // The black background cannot be confused with the red image where the view leaves its corner
    // uncovered.
    QWidget fond;
    fond.setAutoFillBackground(true);
    QPalette p = fond.palette();
    p.setColor(QPalette::Window, Qt::black);
    fond.setPalette(p);
    auto *disposition = new QVBoxLayout(&fond);
    disposition->setContentsMargins(0, 0, 0, 0);
    auto *vue = new ImageProtegee(e.orvane, lien, ajustement);
    disposition->addWidget(vue);
    montrer(fond, {100, 100});

    // In a view of 100 by 100, the 200 by 50 image becomes 400 by 100 when it covers, so the
    // corner is red. When contained it is 100 by 25 and centred, so the corner stays free while
    // the middle is red in both cases.
    QCOMPARE(vue->grab().toImage().pixelColor(2, 2) == QColor(Qt::red), coinCouvert);
    QCOMPARE(vue->grab().toImage().pixelColor(50, 50), QColor(Qt::red));
}

void TestImageProtegee::autreLienGardeLImageJusquALaNouvelle()
{
    Environnement e;
    const QString premier = lienNeuf();
    const QString second = lienNeuf();
    ImageProtegee::memoriser(premier, png({10, 10}, Qt::red));
    ReponseScriptee lente = image(png({20, 20}, Qt::blue));
    // The delay leaves time to check the old image before the new one arrives; the sizes, 10 and
    // 20, tell them apart.
    lente.delaiAvantStatutMs = 150;
    e.serveur.route("GET", second, lente);

    ImageProtegee vue(e.orvane, premier);
    montrer(vue);
    vue.definirChemin(second);

    // L'ancienne image reste tant que la nouvelle n'est pas là.
    QCOMPARE(vue.etat(), ImageProtegee::Etat::image);
    QCOMPARE(vue.image().size(), QSize(10, 10));
    QVERIFY(attendreQue([&] { return vue.image().size() == QSize(20, 20); }));
    QVERIFY(ImageProtegee::enCache(second));
}

void TestImageProtegee::photoPleinEcran()
{
    Environnement e;
    const QString lien = lienNeuf();
    ImageProtegee::memoriser(lien, png({300, 200}, Qt::red));

    QWidget fenetre;
    auto *disposition = new QVBoxLayout(&fenetre);
    disposition->setContentsMargins(0, 0, 0, 0);
    auto *navigateur = new Navigateur;
    disposition->addWidget(navigateur);
    navigateur->definirRacine(new QWidget);
    montrer(fenetre, {600, 500});
    auto page = navigateur->pousser(PageOrvane{
        [&](QWidget *parent) { return new PhotoPleinEcran(e.orvane, lien, QStringLiteral("Photo de la pièce"), parent); },
        true});
    auto *photo = qobject_cast<PhotoPleinEcran *>(navigateur->pageCourante());
    QVERIFY(photo);

    QCOMPARE(photo->image()->ajustement(), ImageProtegee::Ajustement::contenir);
    QCOMPARE(photo->image()->accessibleName(), QStringLiteral("Photo de la pièce"));
    // An image of 300 by 200 shown whole cannot fill a 600 by 500 page, so the corner shows the
    // black background.
    QCOMPARE(photo->grab().toImage().pixelColor(2, 2), QColor(Qt::black));

    // Le zoom va de 1 à 5 fois, pas au-delà.
    photo->zone()->definirFacteur(8);
    // A factor of 8 is brought back to 5, and the image becomes five times as wide as the
    // viewport. Below, 0.3 is raised to 1.
    QCOMPARE(photo->zone()->facteur(), 5.0);
    QCOMPARE(photo->image()->width(), photo->zone()->viewport()->width() * 5);
    photo->zone()->definirFacteur(0.3);
    QCOMPARE(photo->zone()->facteur(), 1.0);
    // An angle of 240 is two notches of an ordinary wheel. The factor was just brought back to 1,
    // so any increase comes from this event, which sendEvent delivers before it returns.
    QWheelEvent molette(QPointF(50, 50), QPointF(50, 50), {}, QPoint(0, 240), Qt::NoButton, Qt::NoModifier,
                        Qt::NoScrollPhase, false);
    QApplication::sendEvent(photo->zone()->viewport(), &molette);
    QVERIFY(photo->zone()->facteur() > 1.0);
}

QTEST_MAIN(TestImageProtegee)
#include "tst_image_protegee.moc"
