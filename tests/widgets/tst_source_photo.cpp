// La source des photos et la lecture réduite des images choisies, sur de vrais fichiers.

#include "plateforme/selecteurs.h"
#include "widgets/source_photo.h"

#include "support/attente.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString ecrire(const QTemporaryDir &dossier, const QString &nom, const QSize &taille, const char *format)
{
    QImage image(taille, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString chemin = dossier.filePath(nom);
    image.save(chemin, format);
    return chemin;
}

QSize tailleDe(const QByteArray &octets, QByteArray *format = nullptr)
{
    QBuffer tampon;
    tampon.setData(octets);
    tampon.open(QIODevice::ReadOnly);
    QImageReader lecteur(&tampon);
    if (format)
        *format = lecteur.format();
    return lecteur.size();
}

} // namespace

class TestSourcePhoto : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Au bureau, la galerie, sans attendre ni rien demander.
    void sourcePhotoGalerie()
    {
        auto tache = choisirSourcePhoto(nullptr);
        QVERIFY(tache.isReady());
        QCOMPARE(test::attendre(std::move(tache)), std::optional<SourcePhoto>(SourcePhoto::galerie));
    }

    void lecture_data()
    {
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QSize>("taille");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QSize>("attendue");
        QTest::addColumn<QByteArray>("formatLu");
        QTest::newRow("petit png gardé") << QStringLiteral("a.png") << QSize(300, 200) << QByteArray("png") << QSize(300, 200) << QByteArray("png");
        QTest::newRow("grand png réduit") << QStringLiteral("b.PNG") << QSize(4800, 1200) << QByteArray("png") << QSize(2400, 600) << QByteArray("png");
        QTest::newRow("grand jpeg réduit") << QStringLiteral("c.jpg") << QSize(3000, 6000) << QByteArray("jpeg") << QSize(1200, 2400) << QByteArray("jpeg");
        QTest::newRow("petit jpeg réencodé") << QStringLiteral("d.jpeg") << QSize(640, 480) << QByteArray("jpeg") << QSize(640, 480) << QByteArray("jpeg");
    }
    void lecture()
    {
        QFETCH(QString, nom);
        QFETCH(QSize, taille);
        QFETCH(QByteArray, format);
        QFETCH(QSize, attendue);
        QFETCH(QByteArray, formatLu);
        QTemporaryDir dossier;
        const QString chemin = ecrire(dossier, nom, taille, format.constData());
        QByteArray lu;
        QCOMPARE(tailleDe(plateforme::lireImageChoisie(chemin), &lu), attendue);
        QCOMPARE(lu, formatLu);
    }

    void illisible()
    {
        QTemporaryDir dossier;
        QVERIFY_THROWS_EXCEPTION(plateforme::ErreurSelecteur, plateforme::lireImageChoisie(dossier.filePath(QStringLiteral("absent.jpg"))));
        QFile faux(dossier.filePath(QStringLiteral("faux.jpg")));
        QVERIFY(faux.open(QIODevice::WriteOnly));
        faux.write("texte");
        faux.close();
        QVERIFY_THROWS_EXCEPTION(plateforme::ErreurSelecteur, plateforme::lireImageChoisie(faux.fileName()));
    }
};

QTEST_MAIN(TestSourcePhoto)
#include "tst_source_photo.moc"
