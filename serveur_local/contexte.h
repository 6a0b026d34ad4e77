#pragma once
// Ce qu'un gestionnaire de route reçoit : la requête lue, l'atelier et l'utilisateur connecté.

#include "serveur_local/atelier.h"
#include "serveur_local/http.h"

#include <QHttpServerRequest>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

#include <optional>

namespace serveur_local {

// Valeur d'un en-tête de la requête, sans regard à la casse de son nom.
QByteArray entete(const QHttpServerRequest &requete, const QByteArray &nom);

class Contexte
{
public:
    Contexte(Atelier &atelier, const QHttpServerRequest &requete, QStringList valeurs);

    Atelier &atelier;
    const QHttpServerRequest &requete;

    // Valeurs des segments variables du chemin : entiers pour {id}, textes sinon.
    int id(int rang = 0) const;
    QString valeur(int rang) const;

    // La requête d'adresse, décodée comme un formulaire (« + » vaut une espace).
    std::optional<QString> parametre(const QString &cle) const;

    // Le corps JSON : un objet ; {} quand il est vide. Un autre corps est refusé (400).
    const QJsonObject &corps();
    // Les parties d'un envoi multipart ; refus 413 au-delà de la taille permise, 400 s'il est mal formé.
    const QList<Partie> &parties();
    const Partie *partie(const QString &nom);
    // La partie « fichier », exigée.
    const Partie &fichierEnvoye();

    // L'utilisateur connecté et la session (routes connectées seulement).
    int moi = 0;
    QByteArray jeton;
    bool peut(const QString &droit) const;
    bool direction() const;
    // Refus 403 sans le droit.
    void exiger(const QString &droit) const;

private:
    QStringList _valeurs;
    std::optional<QJsonObject> _corps;
    std::optional<QList<Partie>> _parties;
};

} // namespace serveur_local
