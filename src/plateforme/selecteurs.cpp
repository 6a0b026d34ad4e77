#include "plateforme/selecteurs.h"

#include "widgets/issue.h"

#include <QFile>
#include <QFileDialog>
#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QLoggingCategory>
#include <QPainter>
#include <QPointer>

Q_LOGGING_CATEGORY(lcSelecteurs, "orvane.selecteurs")

namespace plateforme {

QString SelecteursQt::filtre(const QStringList &extensions)
{
    QStringList motifs;
    for (const QString &extension : extensions) {
        motifs.append(QStringLiteral("*.") + extension.toLower());
        if (extension.toUpper() != extension.toLower())
            motifs.append(QStringLiteral("*.") + extension.toUpper());
    }
    return QStringLiteral("Fichiers acceptés (") + motifs.join(u' ') + u')';
}

QCoro::Task<std::optional<FichierChoisi>> SelecteursQt::choisirFichier(QWidget *contexte, QString titre,
                                                                       QStringList extensions)
{
    QPointer<QFileDialog> dialogue = new QFileDialog(contexte ? contexte->window() : nullptr, titre);
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    dialogue->setFileMode(QFileDialog::ExistingFile);
    dialogue->setAcceptMode(QFileDialog::AcceptOpen);
    if (!extensions.isEmpty())
        dialogue->setNameFilter(filtre(extensions));

    // Jamais exec() dans une coroutine : open(), puis l'attente de la fin.
    Issue issue;
    QObject::connect(dialogue, &QFileDialog::finished, dialogue, [issue, dialogue](int resultat) {
        const QStringList choisis = dialogue->selectedFiles();
        issue.conclure(resultat == QDialog::Accepted && !choisis.isEmpty() ? choisis.first() : QString());
    });
    QObject::connect(dialogue, &QObject::destroyed, [issue] { issue.conclure(QString()); });
    dialogue->open();

    const QString chemin = (co_await issue).toString();
    if (chemin.isEmpty())
        co_return std::nullopt;

    QFile fichier(chemin);
    if (!fichier.open(QIODevice::ReadOnly)) {
        qCWarning(lcSelecteurs) << "lecture impossible :" << chemin << fichier.errorString();
        throw ErreurSelecteur(QStringLiteral("Lecture impossible : ") + chemin);
    }
    co_return FichierChoisi{QFileInfo(chemin).fileName(), fichier.readAll()};
}

QStringList extensionsImages()
{
    return {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("webp"),
            QStringLiteral("heic")};
}

QCoro::Task<QStringList> Selecteurs::choisirImages(QWidget *, QString)
{
    throw ErreurSelecteur(QStringLiteral("Le choix de photos n’est pas disponible."));
    co_return {};
}

QCoro::Task<QStringList> SelecteursQt::choisirImages(QWidget *contexte, QString titre)
{
    QPointer<QFileDialog> dialogue = new QFileDialog(contexte ? contexte->window() : nullptr, titre);
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    dialogue->setFileMode(QFileDialog::ExistingFiles);
    dialogue->setAcceptMode(QFileDialog::AcceptOpen);
    const QStringList extensions = extensionsImages();
    QString filtreImages = filtre(extensions);
    filtreImages.replace(QStringLiteral("Fichiers acceptés"), QStringLiteral("Images"));
    dialogue->setNameFilter(filtreImages);

    // Jamais exec() dans une coroutine : open(), puis l'attente de la fin.
    Issue issue;
    QObject::connect(dialogue, &QFileDialog::finished, dialogue, [issue, dialogue](int resultat) {
        issue.conclure(resultat == QDialog::Accepted ? dialogue->selectedFiles() : QStringList());
    });
    QObject::connect(dialogue, &QObject::destroyed, [issue] { issue.conclure(QStringList()); });
    dialogue->open();

    co_return (co_await issue).toStringList();
}

QByteArray lireImageChoisie(const QString &chemin)
{
    QFile fichier(chemin);
    if (!fichier.open(QIODevice::ReadOnly)) {
        qCWarning(lcSelecteurs) << "lecture impossible :" << chemin << fichier.errorString();
        throw ErreurSelecteur(QStringLiteral("Lecture impossible : ") + QFileInfo(chemin).fileName());
    }
    const QByteArray brut = fichier.readAll();
    QBuffer tampon;
    tampon.setData(brut);
    tampon.open(QIODevice::ReadOnly);
    QImageReader lecteur(&tampon);
    // Le sens de prise de vue est appliqué avant la réduction.
    lecteur.setAutoTransform(true);
    QImage image = lecteur.read();
    if (image.isNull()) {
        qCWarning(lcSelecteurs) << "image illisible :" << chemin << lecteur.errorString();
        throw ErreurSelecteur(QStringLiteral("Image illisible : ") + QFileInfo(chemin).fileName());
    }
    const bool png = chemin.toLower().endsWith(QStringLiteral(".png"));
    const bool reduire = image.width() > coteMaxImage || image.height() > coteMaxImage;
    if (png && !reduire)
        return brut;
    if (reduire)
        image = image.scaled(coteMaxImage, coteMaxImage, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray octets;
    QBuffer sortie(&octets);
    sortie.open(QIODevice::WriteOnly);
    QImageWriter ecrivain(&sortie, png ? "png" : "jpeg");
    if (!png) {
        ecrivain.setQuality(qualiteImage);
        // Le JPEG n'a pas de transparence : le fond devient blanc plutôt que noir.
        if (image.hasAlphaChannel()) {
            QImage fond(image.size(), QImage::Format_RGB32);
            fond.fill(Qt::white);
            QPainter peintre(&fond);
            peintre.drawImage(0, 0, image);
            peintre.end();
            image = fond;
        }
    }
    if (!ecrivain.write(image)) {
        qCWarning(lcSelecteurs) << "réencodage impossible :" << chemin << ecrivain.errorString();
        throw ErreurSelecteur(QStringLiteral("Image illisible : ") + QFileInfo(chemin).fileName());
    }
    return octets;
}

} // namespace plateforme
