#pragma once
// L'atelier d'exemple, tenu en mémoire pour la durée du lancement :
// collections d'enregistrements, fichiers servis, comptes, mots de passe et sessions.

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace serveur_local {

// Enregistrements JSON rangés par id ; l'ordre des id est l'ordre rendu au client.
class Collection
{
public:
    explicit Collection(QString introuvable);

    QJsonObject *trouver(int id);
    const QJsonObject *trouver(int id) const;
    // L'enregistrement, ou un refus 404 avec le message de la collection.
    QJsonObject &at(int id);
    const QJsonObject &at(int id) const;
    // Ajoute avec un nouvel id, qu'il écrit sous "id" ; rend l'id.
    int ajouter(QJsonObject objet);
    // Ajoute un enregistrement lu du fichier de données, avec son propre id.
    void inserer(const QJsonObject &objet, const QString &nomCollection);
    bool retirer(int id);
    // Les enregistrements dont la clé vaut l'id donné (les éléments d'un travail, par exemple).
    QList<QJsonObject *> ou(const QString &cle, int valeur);
    QList<const QJsonObject *> ou(const QString &cle, int valeur) const;

    QMap<int, QJsonObject> items;

private:
    QString _introuvable;
    int _dernier = 0;
};

struct Fichier {
    QByteArray type;
    QByteArray octets;
};

struct SessionOuverte {
    int id = 0;
    int utilisateur = 0;
    QString appareil;
    QString plateforme;
    QString creeLe;
    QString derniereActivite;
};

class Atelier
{
public:
    Atelier();

    // Lit les données : un dossier d'un fichier JSON par domaine, ou un seul fichier ;
    // lève std::runtime_error avec un message en français.
    // « jour » fixe la date du serveur (et celle d'où partent les dates relatives du fichier).
    static std::unique_ptr<Atelier> charger(const QString &chemin, std::optional<QDate> jour = std::nullopt);

    Collection roles, utilisateurs, clients, fournisseurs, machines, typesMatiere, articles;
    Collection travaux, elements, pointsDeVente, bats, photos, bonsLivraison, evenements;
    Collection temps, frais, notifications, mouvements;
    Collection piecesFournisseur; // factures et bons de livraison lus
    // Congés : les demandes, les droits annuels réglés (personne, année, jours, corrections).
    Collection conges, droitsConges;
    QStringList joursFeries; // « AAAA-MM-JJ »
    // La banque des magasins ; chaque mobilier renvoie à son magasin (« magasin »).
    Collection magasins, mobilierMagasins;
    // La banque des véhicules ; chaque modèle tient ses mesures et ses fichiers.
    Collection vehicules;
    QJsonObject application;
    // Les réglages de l'atelier ; les jours fériés en sont tirés à part (« joursFeries »).
    QJsonObject parametres;

    // Les fichiers servis, par lien (« /media/… »).
    QHash<QString, Fichier> fichiers;
    // Taille au-delà de laquelle un envoi est refusé (413).
    qint64 tailleMaxEnvoi = 20 * 1024 * 1024;

    // Comptes et mots de passe.
    std::optional<int> authentifier(const QString &identifiant, const QString &motDePasse) const;
    bool motDePasseCorrect(int utilisateur, const QString &motDePasse) const;
    void changerMotDePasse(int utilisateur, const QString &nouveau);

    // Sessions : le jeton n'est gardé que sous sa forme hachée.
    QString ouvrirSession(int utilisateur, const QString &appareil, const QString &plateforme);
    const SessionOuverte *session(const QByteArray &jeton);
    void fermerSession(const QByteArray &jeton);
    void fermerAutresSessions(int utilisateur, const QByteArray &jetonGarde);
    QList<SessionOuverte> sessions() const;
    // Déconnecte un appareil par le numéro de sa session ; faux quand il n'y en a pas.
    bool fermerSessionNumero(int numero);
    void fermerSessionsDe(int utilisateur);

    // Droits d'un utilisateur, tirés de son rôle.
    QStringList droitsDe(int utilisateur) const;
    bool peut(int utilisateur, const QString &droit) const;
    bool estDirection(int utilisateur) const;

    // Date du jour du serveur : celle du système, sauf jour fixé au chargement.
    QDate aujourdhui() const;
    std::optional<QDate> jourFixe;

private:
    struct Empreinte {
        QByteArray sel;
        QByteArray cle;
    };
    static QByteArray deriver(const QString &motDePasse, const QByteArray &sel);
    static QByteArray hacherJeton(const QByteArray &jeton);

    QHash<int, Empreinte> _empreintes;
    QHash<QByteArray, SessionOuverte> _sessions;
    int _derniereSession = 0;
};

// Tous les codes de droits connus, dans l'ordre du catalogue.
const QStringList &tousLesDroits();

// Horodatage UTC ISO-8601 de l'instant présent.
QString maintenantIso();
// Minuscules sans accents, pour la recherche.
QString normaliser(const QString &texte);
// Comparaison d'empreintes en temps constant.
bool egalEnTempsConstant(const QByteArray &a, const QByteArray &b);

} // namespace serveur_local
