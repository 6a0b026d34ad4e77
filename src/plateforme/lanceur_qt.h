#pragma once
// Le lanceur réel : QDesktopServices, QStandardPaths et un QTemporaryDir propre au processus.

#include "plateforme/lanceur.h"

#include <QTemporaryDir>

#include <memory>

namespace plateforme {

class LanceurQt final : public Lanceur
{
public:
    LanceurQt();
    ~LanceurQt() override;

    bool ouvrirLien(const QUrl &lien) override;
    bool ouvrirAvecApplication(const QString &chemin) override;
    bool montrerDossier(const QString &chemin) override;
    QString dossierTelechargements() const override;
    QString dossierDocuments() const override;
    QString dossierTemporaire() override;

private:
    // Créé au premier besoin seulement, et supprimé avec son contenu à la fin.
    std::unique_ptr<QTemporaryDir> _temporaire;
};

} // namespace plateforme
