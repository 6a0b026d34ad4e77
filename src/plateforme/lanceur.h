#pragma once
// Le lanceur du système : liens web, téléphone et cartes, fichiers ouverts avec
// leur application par défaut, dossiers montrés dans le gestionnaire de fichiers,
// et les dossiers où le client écrit.
// Interface sans widget : les outils (orvane_api) s'en servent.

#include <QString>
#include <QUrl>

namespace plateforme {

// Seuls ces liens sont confiés au système : un lien venu du serveur ne doit
// ouvrir ni un fichier local ni une application d'un autre schéma.
inline bool lienOuvrable(const QUrl &lien)
{
    if (!lien.isValid())
        return false;
    const QString schema = lien.scheme().toLower();
    return schema == QLatin1String("https") || schema == QLatin1String("http")
        || schema == QLatin1String("tel");
}

class Lanceur
{
public:
    virtual ~Lanceur() = default;

    // Ouvre un lien (https, http ou tel) dans l'application externe ;
    // faux quand le lien est refusé ou que rien ne l'a ouvert.
    virtual bool ouvrirLien(const QUrl &lien) = 0;

    // Ouvre un fichier local avec son application par défaut ;
    // faux quand rien ne l'a ouvert.
    virtual bool ouvrirAvecApplication(const QString &chemin) = 0;

    // Montre un dossier dans le gestionnaire de fichiers.
    virtual bool montrerDossier(const QString &chemin) = 0;

    // Le dossier des téléchargements ; vide quand le système n'en a pas.
    virtual QString dossierTelechargements() const = 0;

    // Le dossier des documents, à défaut de téléchargements ; vide sans lui.
    virtual QString dossierDocuments() const = 0;

    // Un dossier temporaire privé du processus, supprimé à sa fin ;
    // vide quand il n'a pas pu être créé.
    virtual QString dossierTemporaire() = 0;
};

} // namespace plateforme
