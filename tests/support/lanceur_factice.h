#pragma once
// Lanceur de test : note tout ce qu'on lui confie et écrit dans de vrais
// dossiers (téléchargements, documents, temporaire) d'un QTemporaryDir.

#include "plateforme/lanceur.h"

#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

class LanceurFactice final : public plateforme::Lanceur
{
public:
    LanceurFactice();

    bool ouvrirLien(const QUrl &lien) override;
    bool ouvrirAvecApplication(const QString &chemin) override;
    bool montrerDossier(const QString &chemin) override;
    QString dossierTelechargements() const override;
    QString dossierDocuments() const override;
    QString dossierTemporaire() override;

    // Ce que le système répond aux ouvertures.
    bool reponse = true;
    // Un système sans dossier des téléchargements, ou sans documents non plus.
    bool sansTelechargements = false;
    bool sansDocuments = false;

    // Ce qui a été confié, dans l'ordre.
    QList<QUrl> liens;
    QStringList fichiersOuverts;
    QStringList dossiersMontres;

    // Les chemins des dossiers, qu'ils soient offerts ou non.
    QString telechargements() const;
    QString documents() const;
    QString temporaire() const;

private:
    QTemporaryDir _racine;
};
