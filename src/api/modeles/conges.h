#pragma once
// Congés : demandes avec leur historique, décompte d'une période, soldes annuels et planning du mois.

#include "api/modeles/lecture.h"
#include "api/modeles/utilisateurs.h"

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace modeles {

// Une entrée de l'historique des modifications d'un congé.
struct ModificationConge {
    std::optional<QDateTime> le;
    QString par;   // nom de l'auteur
    QString avant; // le congé tel qu'il était, rédigé par le serveur

    static ModificationConge json(const QJsonObject &objet);

    bool operator==(const ModificationConge &) const = default;
};

// Un travail de la personne qui tombe pendant le congé.
struct TravailConcerne {
    qint64 id = 0;
    QString reference;
    QString titre;
    QString quoi; // "pose" pour une pose, sinon une livraison
    QString quand;
    QString role;

    static TravailConcerne json(const QJsonObject &objet);

    bool operator==(const TravailConcerne &) const = default;
};

// Une demande de congé.
struct Conge {
    qint64 id = 0;
    std::optional<Personne> personne;
    std::optional<QString> type;
    std::optional<QString> type_libelle;
    std::optional<QDateTime> debut;
    std::optional<QDateTime> fin;
    bool debut_apres_midi = false; // premier matin travaillé
    bool fin_midi = false;         // dernier après-midi travaillé
    QString periode;
    double jours = 0;
    QString motif;
    QString statut;
    QString statut_libelle;
    std::optional<Personne> decide_par;
    QString reponse;
    std::optional<Personne> annule_par;
    QString motif_annulation;
    bool peut_annuler = false;
    bool peut_modifier = false;
    QList<ModificationConge> modifications;
    QList<TravailConcerne> travaux_concernes;
    // Solde restant par année ; une année sans valeur n'a pas encore de droit réglé.
    QMap<QString, std::optional<double>> solde_apres;
    QList<Conge> collegues_absents;

    static Conge json(const QJsonObject &objet);

    bool approuve() const { return statut == u"approuve"; }
    bool enAttente() const { return statut == u"en_attente"; }
    // Le congé couvre-t-il ce moment, à la demi-journée près ?
    bool couvre(const QDateTime &moment) const;
    // Le jour tombe-t-il dans le congé, demi-journées ignorées ?
    bool touche(const QDate &jour) const;

    // Écrite à la main : la liste des collègues, du même type, empêche la comparaison par défaut.
    bool operator==(const Conge &autre) const;
};

// Le décompte que le serveur fait d'une période saisie.
struct DecompteConge {
    QString texte;
    QString erreur; // vide quand la période est valable

    static DecompteConge json(const QJsonObject &objet);

    bool operator==(const DecompteConge &) const = default;
};

// Une correction manuelle d'un solde.
struct CorrectionConges {
    double jours = 0; // négatif pour retirer des jours
    QString motif;
    std::optional<Personne> par;
    std::optional<QDateTime> le;

    static CorrectionConges json(const QJsonObject &objet);

    bool operator==(const CorrectionConges &) const = default;
};

// Le solde d'une personne pour une année.
struct SoldeConges {
    std::optional<Personne> personne;
    qint64 annee = 0;
    std::optional<double> droit; // absent tant que le droit annuel n'est pas réglé
    double corrections = 0;
    double approuves = 0;
    double en_attente = 0;
    double restant = 0;
    std::optional<qint64> droit_regle_en;
    QList<CorrectionConges> corrections_detail;
    QList<Conge> conges;

    static SoldeConges json(const QJsonObject &objet);

    bool operator==(const SoldeConges &) const = default;
};

// Un jour du planning.
struct JourPlanning {
    QDateTime date;
    QString ferie;          // nom du jour férié, vide les autres jours
    bool travaille = false; // jour ouvré

    bool operator==(const JourPlanning &) const = default;
};

// Une personne du planning, avec le nom de son rôle.
struct PersonnePlanning {
    Personne personne;
    QString role_nom;

    bool operator==(const PersonnePlanning &) const = default;
};

// Le planning des congés d'un mois.
struct PlanningConges {
    QList<JourPlanning> jours;
    QList<PersonnePlanning> personnes;
    QList<Conge> conges;

    static PlanningConges json(const QJsonObject &objet);

    bool operator==(const PlanningConges &) const = default;
};

} // namespace modeles
