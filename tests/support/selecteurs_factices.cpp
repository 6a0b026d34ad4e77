#include "support/selecteurs_factices.h"

QCoro::Task<std::optional<plateforme::FichierChoisi>>
SelecteursFactices::choisirFichier(QWidget *contexte, QString titre, QStringList extensions)
{
    ouvertures.append({contexte != nullptr, titre, extensions});
    if (panne)
        throw plateforme::ErreurSelecteur(QStringLiteral("sélecteur indisponible"));
    co_return choix;
}
