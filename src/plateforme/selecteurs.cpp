#include "plateforme/selecteurs.h"

#include "outils/issue.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QLoggingCategory>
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
        const auto *fichiers = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (role != Qt::DisplayRole || !fichiers || !index.isValid())
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        const QLocale locale;
        switch (index.column()) {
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
    const bool queDesImages = !extensions.isEmpty()
                              && std::all_of(extensions.begin(), extensions.end(), [](const QString &extension) {
                                     return images.contains(extension.toLower());
                                 });
    const QString dossier = QStandardPaths::writableLocation(
        queDesImages ? QStandardPaths::PicturesLocation : QStandardPaths::DocumentsLocation);
    if (!dossier.isEmpty() && QFileInfo(dossier).isDir())
        return dossier;
    return QDir::homePath();
}

QCoro::Task<std::optional<FichierChoisi>> SelecteursQt::choisirFichier(QWidget *contexte, QString titre,
                                                                       QStringList extensions)
{
    QPointer<QFileDialog> dialogue = new QFileDialog(contexte ? contexte->window() : nullptr, titre);
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    dialogue->setFileMode(QFileDialog::ExistingFile);
    dialogue->setAcceptMode(QFileDialog::AcceptOpen);
    dialogue->setDirectory(dossierDeDepart(extensions));
    // Sans effet sur un dialogue natif, qui parle déjà la langue du système.
    dialogue->setProxyModel(new ColonnesEnFrancais(dialogue));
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

} // namespace plateforme
