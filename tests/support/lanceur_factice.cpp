/*
 * Records each opening request and returns the answer set by the test, without launching anything.
 * The folders really exist under one temporary root, so code under test can write to them.
 */
#include "support/lanceur_factice.h"

#include <QDir>

LanceurFactice::LanceurFactice()
{
    QDir racine(_racine.path());
    racine.mkpath(QStringLiteral("Téléchargements"));
    racine.mkpath(QStringLiteral("Documents"));
    racine.mkpath(QStringLiteral("temporaire"));
}

bool LanceurFactice::ouvrirLien(const QUrl &lien)
{
    liens.append(lien);
    return reponse;
}

bool LanceurFactice::ouvrirAvecApplication(const QString &chemin)
{
    fichiersOuverts.append(chemin);
    return reponse;
}

bool LanceurFactice::montrerDossier(const QString &chemin)
{
    dossiersMontres.append(chemin);
    return reponse;
}

QString LanceurFactice::dossierTelechargements() const
{
    // An empty path stands for a system without this folder. The directory still exists, and
    // telechargements() gives its path whatever the flag says, so a test can check that nothing
    // was written there.
    return sansTelechargements ? QString() : telechargements();
}

QString LanceurFactice::dossierDocuments() const
{
    return sansDocuments ? QString() : documents();
}

QString LanceurFactice::dossierTemporaire()
{
    return temporaire();
}

QString LanceurFactice::telechargements() const
{
    return _racine.filePath(QStringLiteral("Téléchargements"));
}

QString LanceurFactice::documents() const
{
    return _racine.filePath(QStringLiteral("Documents"));
}

QString LanceurFactice::temporaire() const
{
    return _racine.filePath(QStringLiteral("temporaire"));
}
