#pragma once
// Listes, tableaux et rapports : carte de travail, colonne de production, travail à facturer,
// tableau de bord, tâches de l'utilisateur et rapport des marges.

#include "api/modeles/conges.h"
#include "api/modeles/lecture.h"
#include "api/modeles/stock.h"
#include "api/modeles/utilisateurs.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace modeles {

// La prochaine action d'une carte de travail.
struct ActionCarte {
    QString code;
    QString libelle;

    bool operator==(const ActionCarte &) const = default;
};

// Le travail en bref des listes, des tableaux, des tâches et du tableau de bord.
struct TravailCarte {
    qint64 id = 0;
    QString reference;
    QString titre;
    QString client; // nom du client
    qint64 priorite = 0;
    QString statut;
    QString statut_libelle;
    std::optional<qint64> numero_etape;
    std::optional<QDateTime> date_livraison;
    bool en_retard = false;
    bool pose_requise = false;
    std::optional<QDateTime> date_pose;
    QStringList machines; // noms des machines concernées
    std::optional<Personne> responsable;
    std::optional<ActionCarte> action;
    std::optional<double> devis_montant_ht;
    std::optional<Pause> pause;

    static TravailCarte json(const QJsonObject &objet);

    bool operator==(const TravailCarte &) const = default;
};

// Une colonne du tableau de production.
struct ColonneProduction {
    QString nom;
    QString role; // rôle montré à côté du titre
    QList<TravailCarte> travaux;

    static ColonneProduction json(const QJsonObject &objet);

    bool operator==(const ColonneProduction &) const = default;
};

// Un travail prêt pour l'export de facturation.
struct TravailAFacturer {
    qint64 id = 0;
    QString reference;
    QString titre;
    QString client;
    QString statut;
    QString statut_libelle;
    std::optional<QDateTime> date; // date de livraison si livré, sinon date du travail
    bool livre = false;
    QString devis_numero;
    std::optional<double> devis_montant_ht;
    QString facture_numero;
    std::optional<double> facture_montant_ht;
    std::optional<QDateTime> exporte_facturation_le;
    std::optional<Personne> exporte_facturation_par;

    static TravailAFacturer json(const QJsonObject &objet);

    bool operator==(const TravailAFacturer &) const = default;
};

// Le nombre de travaux à une étape du flux.
struct EtapeTableau {
    QString nom;
    qint64 nombre = 0;
    qint64 numero = 0;

    bool operator==(const EtapeTableau &) const = default;
};

// Le tableau de bord.
struct TableauDeBord {
    qint64 en_cours = 0;
    qint64 en_retard = 0;
    qint64 a_approuver = 0;
    qint64 a_facturer = 0;
    qint64 devis_en_attente = 0;
    qint64 lancements_a_approuver = 0;
    qint64 briefs_a_approuver = 0;
    QList<EtapeTableau> etapes;
    QList<TravailCarte> prioritaires;
    QList<ArticleStock> alertes_stock;
    QList<Machine> machines;
    std::optional<double> a_facturer_ht;
    bool montants = false; // le serveur donne les montants à cet utilisateur
    QList<Conge> absents;
    qint64 conges_a_approuver = 0;

    static TableauDeBord json(const QJsonObject &objet);

    bool operator==(const TableauDeBord &) const = default;
};

// Les tâches de l'utilisateur connecté.
struct Taches {
    QList<TravailCarte> a_faire;
    QList<TravailCarte> en_cours;
    QList<TravailCarte> fait;
    QList<Conge> conges_a_approuver;

    static Taches json(const QJsonObject &objet);

    bool operator==(const Taches &) const = default;
};

// Un groupe du rapport des marges (un mois, un client, un type, ou les totaux).
struct GroupeMarge {
    QString libelle;
    qint64 nombre = 0;
    double chiffre_affaires = 0;
    double prix_revient = 0;
    double marge = 0;
    std::optional<double> taux; // en pour cent
    qint64 incomplets = 0;      // travaux au coût incomplet

    static GroupeMarge json(const QJsonObject &objet);

    bool operator==(const GroupeMarge &) const = default;
};

// Un travail du rapport des marges.
struct TravailMarge {
    qint64 id = 0;
    QString reference;
    QString titre;
    QString client;
    QString type_libelle;
    std::optional<QDateTime> facture_date;
    std::optional<double> chiffre_affaires;
    double prix_revient = 0;
    double marge = 0;
    std::optional<double> taux;
    bool complet = true;

    static TravailMarge json(const QJsonObject &objet);

    bool operator==(const TravailMarge &) const = default;
};

// Le rapport des marges d'une période.
struct RapportMarges {
    GroupeMarge totaux;
    QList<GroupeMarge> par_mois;
    QList<GroupeMarge> par_client;
    QList<GroupeMarge> par_type;
    QList<TravailMarge> travaux;

    static RapportMarges json(const QJsonObject &objet);

    bool operator==(const RapportMarges &) const = default;
};

} // namespace modeles
