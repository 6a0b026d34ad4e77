#include "plateforme/selecteurs.h"

#include "widgets/issue.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLoggingCategory>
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

} // namespace plateforme
