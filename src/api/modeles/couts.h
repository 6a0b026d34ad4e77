#pragma once
// Coût de revient d'un travail et références de coût. Le serveur calcule tout ce qu'on lit ici ;
// le client n'estime lui-même que la main-d'œuvre prévue d'un travail qui n'existe pas encore.

#include "api/modeles/lecture.h"
#include "api/modeles/utilisateurs.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace modeles {

// Une ligne d'un poste de coût. Montants en dinars HT.
struct LigneCout {
    QString libelle;
    QString detail;
    double quantite = 0;
    QString unite;
    std::optional<double> cout_unitaire;
    std::optional<double> montant;

    static LigneCout json(const QJsonObject &objet);

    bool operator==(const LigneCout &) const = default;
};

// Un poste de coût.
struct BilanCout {
    QList<LigneCout> lignes;
    double total = 0;
    bool complet = true; // chaque chiffre du poste était connu
    QStringList sans_cout; // ce dont le coût manque, à renseigner

    // Toute valeur qui n'est pas un objet donne le poste vide.
    static BilanCout json(const QJsonValue &valeur);
    // Le poste vide, le même pour tout le programme.
    static const BilanCout vide;

    bool operator==(const BilanCout &) const = default;
};

// Un poste vu deux fois : estimé et réel.
struct CoutsEstimeReel {
    BilanCout estime;
    BilanCout reel;

    bool operator==(const CoutsEstimeReel &) const = default;
};

// Les totaux du coût de revient.
struct TotauxCouts {
    double estime = 0;
    bool estimeComplet = true;
    double reel = 0;
    bool reelComplet = true;
    QString retenu = QStringLiteral("estime"); // "estime" ou "reel"

    bool operator==(const TotauxCouts &) const = default;
};

// Le prix de vente conseillé.
struct PrixConseille {
    double coefficient = 1;
    bool complet = true;
    double montant = 0;
    double revient = 0;
    double tauxMarge = 0; // en pour cent

    bool operator==(const PrixConseille &) const = default;
};

// La marge du travail.
struct MargeCouts {
    QString base; // "facture", sinon le devis
    bool complet = true;
    QString cout; // "reel", sinon l'estimation
    double montant = 0;
    double prixHt = 0;
    double taux = 0; // en pour cent

    bool operator==(const MargeCouts &) const = default;
};

// Un temps passé sur un travail.
struct TempsPasse {
    qint64 id = 0;
    QString etape = QStringLiteral("autre");
    QString etape_libelle;
    std::optional<Personne> personne_detail;
    std::optional<QString> role_nom; // montré quand aucune personne n'est donnée
    qint64 minutes = 0;
    bool source_mesure = false; // temps mesuré plutôt que saisi
    QString note;

    static TempsPasse json(const QJsonObject &objet);

    bool operator==(const TempsPasse &) const = default;
};

// Un frais divers.
struct FraisDivers {
    qint64 id = 0;
    QString libelle;
    double montant_ht = 0;

    static FraisDivers json(const QJsonObject &objet);

    bool operator==(const FraisDivers &) const = default;
};

// Le coût de revient d'un travail.
struct CoutsTravail {
    CoutsEstimeReel matieres;
    CoutsEstimeReel impression; // encre et machine
    BilanCout main_oeuvre;      // d'après les temps passés
    BilanCout main_oeuvre_prevue;
    std::optional<PrixConseille> prix_conseille;
    BilanCout sous_traitance;
    BilanCout frais;
    TotauxCouts total;
    QList<TempsPasse> temps;
    QList<FraisDivers> frais_divers;
    std::optional<MargeCouts> marge;

    static CoutsTravail json(const QJsonObject &objet);

    // Vrai quand le coût réel a remplacé l'estimation.
    bool reel() const { return total.retenu == u"reel"; }

    bool operator==(const CoutsTravail &) const = default;
};

// Main-d'œuvre prévue : le montant et si chaque chiffre était connu.
struct EstimationMainOeuvre {
    double montant = 0;
    bool complet = true;

    bool operator==(const EstimationMainOeuvre &) const = default;
};

// Les références de coût, d'où le formulaire de travail tire ses estimations.
struct ReferencesCouts {
    std::optional<double> coefficient_vente; // coefficient de vente général
    Nombres coefficients_vente;              // par type de travail
    Nombres temps_standard_m2;               // minutes au m² par étape
    Nombres taux_horaires;                   // coût horaire par étape

    static ReferencesCouts json(const QJsonObject &objet);

    // Coefficient de vente d'un type de travail, sinon le coefficient général.
    std::optional<double> coefficient(const QString &type) const;
    // Surfaces en m² ; la surface imprimée exclut les éléments sous-traités.
    EstimationMainOeuvre mainOeuvrePrevue(bool poseRequise, double surfaceTotale, double surfaceImprimee) const;

    bool operator==(const ReferencesCouts &) const = default;
};

} // namespace modeles
