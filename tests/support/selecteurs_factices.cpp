/*
 * Answers file and image choices with values prepared by the test, logging each opening before a
 * possible failure.
 */
#include "support/selecteurs_factices.h"

QCoro::Task<std::optional<plateforme::FichierChoisi>>
SelecteursFactices::choisirFichier(QWidget *contexte, QString titre, QStringList extensions)
{
    // The context is reduced to whether it was null; the pointer itself isn't kept.
    ouvertures.append({contexte != nullptr, titre, extensions});
    if (panne)
        throw plateforme::ErreurSelecteur(QStringLiteral("sélecteur indisponible"));
    co_return choix;
}

QCoro::Task<QStringList> SelecteursFactices::choisirImages(QWidget *, QString titre)
{
    ouverturesImages.append(titre);
    if (panneImages)
        throw plateforme::ErreurSelecteur(QStringLiteral("sélecteur d’images indisponible"));
    co_return images;
}
