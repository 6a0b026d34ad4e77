/*
 * Lets the user pick files through Qt dialogs without blocking the event loop, and turns a picked
 * picture into PNG or JPEG bytes. Both dialog methods open a dialog from the same builder, then
 * suspend on an Issue that its finished or destroyed signal concludes. A single file comes back as
 * name and content, pictures as paths that lireImageChoisie can load. Cancelling gives no value or
 * an empty list; a failed read or decoding throws.
 */
#include "plateforme/selecteurs.h"

#include "outils/issue.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QBuffer>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QLoggingCategory>
#include <QPainter>
#include <QPointer>
#include <QStandardPaths>

#include <algorithm>

Q_LOGGING_CATEGORY(lcSelecteurs, "orvane.selecteurs")

namespace plateforme {

namespace {

// Les colonnes de la liste du dialogue de Qt écrites en français, quelle que soit la langue
// du système : le modèle de fichiers de Qt écrit tailles et dates avec la locale du système
// (souvent l'anglais, « 4 bytes », « 19 Dec 2026 ») et le type d'un dossier n'a pas de
// traduction (« Folder »). Ici la locale par défaut, française, les écrit.
class ColonnesEnFrancais : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        // Only displayed text is rewritten; other roles, such as icons, and any source that is not
        // a QFileSystemModel pass through unchanged.
        const auto *fichiers = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (role != Qt::DisplayRole || !fichiers || !index.isValid())
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        const QLocale locale;
        switch (index.column()) {
        // Sizes use steps of 1024 with one decimal, so 1536 bytes reads as one and a half
        // kilobytes; a folder's cell stays empty.
        case 1:
            return fichiers->isDir(source)
                       ? QVariant(QString())
                       : QVariant(locale.formattedDataSize(fichiers->size(source), 1,
                                                           QLocale::DataSizeTraditionalFormat));
        case 2:
            if (fichiers->isDir(source))
                return QStringLiteral("Dossier");
            break;
        case 3:
            return locale.toString(fichiers->lastModified(source), QStringLiteral("d MMM yyyy HH:mm"));
        default:
            break;
        }
        return QIdentityProxyModel::data(index, role);
    }
};

} // namespace

// Lists each extension in lower and upper case, for file systems where names are case-sensitive:
// "jpg" and "001" give "Fichiers acceptés (*.jpg *.JPG *.001)". Mixed case such as "*.Jpg" is not
// listed.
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

QString SelecteursQt::dossierDeDepart(const QStringList &extensions)
{
    static const QStringList images{QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),
                                    QStringLiteral("webp"), QStringLiteral("gif"),  QStringLiteral("heic"),
                                    QStringLiteral("bmp"),  QStringLiteral("tif"),  QStringLiteral("tiff")};
    // all_of is true on an empty list, so without the first test a dialog open to every type would
    // start in the pictures folder. A single other type, as in jpg with pdf, selects documents.
    const bool queDesImages = !extensions.isEmpty()
                              && std::all_of(extensions.begin(), extensions.end(), [](const QString &extension) {
                                     return images.contains(extension.toLower());
                                 });
    const QString dossier = QStandardPaths::writableLocation(
        queDesImages ? QStandardPaths::PicturesLocation : QStandardPaths::DocumentsLocation);
    // writableLocation can name a folder that does not exist yet, hence the fallback to the home
    // folder.
    if (!dossier.isEmpty() && QFileInfo(dossier).isDir())
        return dossier;
    return QDir::homePath();
}

namespace {

// Le dialogue d'ouverture commun : dossier de départ selon les types, colonnes en français.
QFileDialog *dialogueOuverture(QWidget *contexte, const QString &titre, QFileDialog::FileMode mode,
                               const QStringList &extensions, const QString &nomFiltre = {})
{
    // Owned by the top-level window, so it is destroyed along with that window; a null contexte
    // leaves it without a parent.
    auto *dialogue = new QFileDialog(contexte ? contexte->window() : nullptr, titre);
    // The dialog deletes itself once closed, so callers hold it in a QPointer and never delete it.
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    dialogue->setFileMode(mode);
    dialogue->setAcceptMode(QFileDialog::AcceptOpen);
    dialogue->setDirectory(SelecteursQt::dossierDeDepart(extensions));
    // Sans effet sur un dialogue natif, qui parle déjà la langue du système.
    dialogue->setProxyModel(new ColonnesEnFrancais(dialogue));
    if (!extensions.isEmpty()) {
        QString filtreNoms = SelecteursQt::filtre(extensions);
        if (!nomFiltre.isEmpty())
            filtreNoms.replace(QStringLiteral("Fichiers acceptés"), nomFiltre);
        dialogue->setNameFilter(filtreNoms);
    }
    return dialogue;
}

} // namespace

// Checks the size only after choisirFichier has read everything. A class whose choisirFichier
// calls choisirFichierLimite, as in SelecteursQt, needs its own version of this method, or the two
// would call each other endlessly.
QCoro::Task<std::optional<FichierChoisi>> Selecteurs::choisirFichierLimite(QWidget *contexte, QString titre,
                                                                           QStringList extensions, qint64 tailleMax)
{
    std::optional<FichierChoisi> choisi = co_await choisirFichier(contexte, std::move(titre), std::move(extensions));
    if (choisi && choisi->octets.size() > tailleMax)
        throw ErreurTropVolumineux(QStringLiteral("Fichier trop volumineux : ") + choisi->nom);
    co_return choisi;
}

QCoro::Task<std::optional<FichierChoisi>> SelecteursQt::choisirFichier(QWidget *contexte, QString titre,
                                                                       QStringList extensions)
{
    // The negative limit turns off the size check made before reading.
    co_return co_await choisirFichierLimite(contexte, std::move(titre), std::move(extensions), -1);
}

QCoro::Task<std::optional<FichierChoisi>> SelecteursQt::choisirFichierLimite(QWidget *contexte, QString titre,
                                                                             QStringList extensions, qint64 tailleMax)
{
    QPointer<QFileDialog> dialogue = dialogueOuverture(contexte, titre, QFileDialog::ExistingFile, extensions);

    // Jamais exec() dans une coroutine : open(), puis l'attente de la fin.
    Issue issue;
    QObject::connect(dialogue, &QFileDialog::finished, dialogue, [issue, dialogue](int resultat) {
        const QStringList choisis = dialogue->selectedFiles();
        // Cancelling and accepting with no selection both give an empty path, read below as no
        // choice.
        issue.conclure(resultat == QDialog::Accepted && !choisis.isEmpty() ? choisis.first() : QString());
    });
    // If the dialog is destroyed before finished is emitted, for instance with its parent window,
    // this still wakes the coroutine; without it the wait would never end.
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
    // La taille se lit avant le contenu : un fichier trop gros n'entre jamais en mémoire.
    if (tailleMax >= 0 && fichier.size() > tailleMax)
        throw ErreurTropVolumineux(QStringLiteral("Fichier trop volumineux : ") + chemin);
    QByteArray octets = fichier.readAll();
    // readAll can return partial data after a failure, so the error state is checked before the
    // bytes are handed over.
    if (fichier.error() != QFileDevice::NoError) {
        qCWarning(lcSelecteurs) << "lecture impossible :" << chemin << fichier.errorString();
        throw ErreurSelecteur(QStringLiteral("Lecture impossible : ") + chemin);
    }
    co_return FichierChoisi{QFileInfo(chemin).fileName(), std::move(octets)};
}

// Each of these is also in the list of dossierDeDepart, so the picture dialog starts in the
// pictures folder when it exists.
QStringList extensionsImages()
{
    return {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("webp"),
            QStringLiteral("heic")};
}

QCoro::Task<QStringList> Selecteurs::choisirImages(QWidget *, QString)
{
    throw ErreurSelecteur(QStringLiteral("Le choix de photos n’est pas disponible."));
    // Never reached, but co_return makes this function a coroutine: the exception is delivered
    // when the task is awaited, not thrown at the call.
    co_return {};
}

QCoro::Task<QStringList> SelecteursQt::choisirImages(QWidget *contexte, QString titre)
{
    QPointer<QFileDialog> dialogue = dialogueOuverture(contexte, titre, QFileDialog::ExistingFiles,
                                                       extensionsImages(), QStringLiteral("Images"));

    // Jamais exec() dans une coroutine : open(), puis l'attente de la fin.
    Issue issue;
    QObject::connect(dialogue, &QFileDialog::finished, dialogue, [issue, dialogue](int resultat) {
        // Only paths are returned and nothing is read here; a cancelled dialog gives an empty
        // list.
        issue.conclure(resultat == QDialog::Accepted ? dialogue->selectedFiles() : QStringList());
    });
    QObject::connect(dialogue, &QObject::destroyed, [issue] { issue.conclure(QStringList()); });
    dialogue->open();

    co_return (co_await issue).toStringList();
}

// Decodes the picture even when the original bytes end up returned, so an unreadable one is
// refused. The suffix alone picks the output: ".png" in any case stays PNG, everything else
// becomes JPEG even without shrinking.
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
    // A PNG within bounds is returned byte for byte; a side equal to coteMaxImage is still within
    // bounds.
    if (png && !reduire)
        return brut;
    // scaled would also enlarge, so it runs only when a side exceeds the limit. Proportions are
    // kept: twice coteMaxImage wide by coteMaxImage high becomes coteMaxImage by half of it.
    if (reduire)
        image = image.scaled(coteMaxImage, coteMaxImage, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray octets;
    QBuffer sortie(&octets);
    sortie.open(QIODevice::WriteOnly);
    // A buffer has no file name to infer a format from, so it is given explicitly.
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
