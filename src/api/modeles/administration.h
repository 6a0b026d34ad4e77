#pragma once
// Administration : rôles et droits, comptes, catalogue des codes, appareils connectés, paramètres.

#include "api/modeles/lecture.h"
#include "api/modeles/utilisateurs.h"

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace modeles {

// Un rôle et ses droits.
struct RoleAdmin {
    qint64 id = 0;
    QString nom;
    QString description;
    bool tous_les_droits = false;
    QSet<QString> droits;        // codes de droit
    QSet<QString> notifications; // codes des événements notifiés au rôle
    qint64 nb_utilisateurs = 0;
    std::optional<double> taux_horaire;

    static RoleAdmin json(const QJsonObject &objet);

    bool operator==(const RoleAdmin &) const = default;
};

// Un compte utilisateur vu par l'administration.
struct UtilisateurAdmin {
    qint64 id = 0;
    QString username;
    QString first_name;
    QString last_name;
    QString nom; // nom affiché
    QString initiales;
    QString telephone;
    std::optional<qint64> role;
    bool is_active = true;
    bool doit_changer_mot_de_passe = false;
    std::optional<QDateTime> derniere_activite;

    static UtilisateurAdmin json(const QJsonObject &objet);

    bool operator==(const UtilisateurAdmin &) const = default;
};

// Un code du catalogue et son libellé.
struct CodeLibelle {
    QString code;
    QString libelle;

    bool operator==(const CodeLibelle &) const = default;
};

// Le catalogue du serveur pour la grille des droits.
struct Catalogue {
    QList<CodeLibelle> droits;
    QList<CodeLibelle> evenements; // événements de notification

    static Catalogue json(const QJsonObject &objet);

    bool operator==(const Catalogue &) const = default;

private:
    static QList<CodeLibelle> _codes(const QJsonValue &valeur);
};

// Un appareil sur lequel un utilisateur est connecté.
struct AppareilConnecte {
    qint64 id = 0;
    std::optional<Personne> utilisateur;
    QString nom; // nom envoyé à la connexion
    QString plateforme = QStringLiteral("autre");
    std::optional<QDateTime> cree_le;
    std::optional<QDateTime> derniere_activite;
    bool push = false; // l'appareil reçoit les notifications

    static AppareilConnecte json(const QJsonObject &objet);

    bool operator==(const AppareilConnecte &) const = default;
};

// Une heure de réglage (heure, minute), sans contrôle de plage.
struct HeureMinute {
    int heure = 0;
    int minute = 0;

    bool operator==(const HeureMinute &) const = default;
};

// Les paramètres de l'atelier, gardés entiers tels que reçus.
struct Parametres {
    QJsonObject valeurs;

    static Parametres json(const QJsonObject &objet);

    // La valeur sous sa forme texte ; "" quand la clé manque ou vaut null.
    QString texte(const QString &cle) const;
    // Les jours fériés, dates prises telles qu'écrites. Lève ErreurDecodage quand
    // "jours_feries" n'est ni une liste ni null.
    QList<QDate> joursFeries() const;
    // Une heure "hh:mm" (ou "hh:mm:ss") ; rien quand elle ne se lit pas.
    std::optional<HeureMinute> heure(const QString &cle) const;

    bool operator==(const Parametres &) const = default;
};

} // namespace modeles
