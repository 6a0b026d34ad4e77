#include "plateforme/lanceur_qt.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcLanceur, "orvane.lanceur")

namespace plateforme {

LanceurQt::LanceurQt() = default;
LanceurQt::~LanceurQt() = default;

bool LanceurQt::ouvrirLien(const QUrl &lien)
{
    // Dernier rempart : aucun écran ne confie au système un autre schéma.
    if (!lienOuvrable(lien)) {
        qCWarning(lcLanceur) << "lien refusé, schéma" << lien.scheme();
        return false;
    }
    return QDesktopServices::openUrl(lien);
}

bool LanceurQt::ouvrirAvecApplication(const QString &chemin)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(chemin));
}

bool LanceurQt::montrerDossier(const QString &chemin)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(chemin));
}

QString LanceurQt::dossierTelechargements() const
{
    // Le dossier des téléchargements du système, même quand il n'existe pas encore :
    // l'enregistrement le crée, plutôt que de se rabattre sur les documents.
    return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
}

QString LanceurQt::dossierDocuments() const
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString LanceurQt::dossierTemporaire()
{
    if (!_temporaire) {
        // Dossier à nous seuls (droits 0700), jamais un nom prévisible du /tmp partagé.
        auto dossier = std::make_unique<QTemporaryDir>();
        if (!dossier->isValid()) {
            qCWarning(lcLanceur) << "dossier temporaire impossible :" << dossier->errorString();
            return {};
        }
        _temporaire = std::move(dossier);
    }
    return _temporaire->path();
}

} // namespace plateforme
