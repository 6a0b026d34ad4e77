#pragma once
// Sélecteur de test : rend le fichier que le test a préparé (ou rien, ou une panne)
// et note chaque ouverture avec son titre et ses extensions.

#include "plateforme/selecteurs.h"

#include <QList>

#include <optional>

class SelecteursFactices final : public plateforme::Selecteurs
{
public:
    QCoro::Task<std::optional<plateforme::FichierChoisi>> choisirFichier(QWidget *contexte, QString titre,
                                                                         QStringList extensions) override;
    QCoro::Task<QStringList> choisirImages(QWidget *contexte, QString titre) override;

    // Ce que l'utilisateur choisit : un fichier, ou rien (sélecteur annulé).
    std::optional<plateforme::FichierChoisi> choix;
    // Le sélecteur tombe en panne au lieu de répondre.
    bool panne = false;

    // La bibliothèque de soutien ne voit pas les widgets : seule la présence du contexte est notée.
    struct Ouverture {
        bool avecContexte = false;
        QString titre;
        QStringList extensions;
    };
    QList<Ouverture> ouvertures;

    // Les chemins des images que l'utilisateur choisit ; vide : choix annulé.
    QStringList images;
    // Le choix d'images tombe en panne au lieu de répondre.
    bool panneImages = false;
    // Les titres des choix d'images ouverts, dans l'ordre.
    QStringList ouverturesImages;

    // Prépare le choix d'un fichier.
    void choisir(const QString &nom, const QByteArray &octets) { choix = plateforme::FichierChoisi{nom, octets}; }
};
