#pragma once
// Utilisateur connecté, membres du personnel, clients, version publiée et notifications.

#include "api/modeles/lecture.h"

#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

namespace modeles {

// L'utilisateur connecté.
struct Moi {
    qint64 id = 0;
    QString username;
    QString nom;        // nom affiché
    QString first_name; // prénom des salutations
    QString role_code;
    QString role_nom;
    bool est_direction = false;
    QSet<QString> droits;
    bool doit_changer_mot_de_passe = false;
    qint64 notifications_non_lues = 0;

    static Moi json(const QJsonObject &objet);

    // Le droit est accordé seulement quand son code figure tel quel (casse comprise).
    bool peut(const QString &code) const { return droits.contains(code); }

    bool operator==(const Moi &) const = default;
};

// Un membre du personnel (auteur, décideur, poseur…).
struct Personne {
    qint64 id = 0;
    QString nom;
    QString initiales;
    QString role;

    static Personne json(const QJsonObject &objet);
    // Pour les membres personne facultatifs : absente quand la valeur n'est pas un objet.
    static std::optional<Personne> ou(const QJsonValue &valeur);

    bool operator==(const Personne &) const = default;
};

// Un client de l'atelier.
struct Client {
    qint64 id = 0;
    QString nom;
    QString contact;
    QString telephone;
    QString adresse;
    QString matricule_fiscal;
    std::optional<qint64> delai_grand_tunis_nord; // jours ouvrés
    std::optional<qint64> delai_centre_sud;       // jours ouvrés

    static Client json(const QJsonObject &objet);

    bool operator==(const Client &) const = default;
};

// La dernière version publiée de l'application.
struct VersionPubliee {
    qint64 build = 0;
    QMap<QString, qint64> plateformes;

    static VersionPubliee json(const QJsonObject &objet);

    // Le numéro publié pour une plateforme ; "android" retombe sur le numéro général.
    std::optional<qint64> buildPour(const QString &plateforme) const;

    bool operator==(const VersionPubliee &) const = default;
};

// Une notification de l'application.
struct NotificationOrvane {
    qint64 id = 0;
    QString evenement;
    QString titre;
    QString texte;
    std::optional<qint64> travail;
    std::optional<QString> travail_reference;
    std::optional<QString> cible_type;
    std::optional<qint64> cible_id;
    std::optional<QDateTime> cree_le;
    bool lue = false;

    static NotificationOrvane json(const QJsonObject &objet);

    bool operator==(const NotificationOrvane &) const = default;
};

} // namespace modeles
