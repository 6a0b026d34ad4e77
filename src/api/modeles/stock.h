#pragma once
// Stock et machines : articles, types de matière et leurs formats, fournisseurs,
// pièces fournisseur lues par le serveur, journal des mouvements, machines d'impression.

#include "api/modeles/lecture.h"
#include "api/modeles/travail.h"
#include "api/modeles/utilisateurs.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace modeles {

// Un article en stock : rouleau, matière au mètre, plaque, encre ou consommable.
struct ArticleStock {
    qint64 id = 0;
    QString type_nom;
    QString designation;
    QString unite;
    double stock = 0;
    double seuil_alerte = 0;
    QString etat = QStringLiteral("ok"); // "ok", "sous_seuil", "a_commander"
    std::optional<double> autonomie_jours;
    std::optional<qint64> type; // type de matière
    QString forme;              // "rouleau", "metre", "plaque", "encre", "unite"
    bool imprimable = false;
    std::optional<double> laize_cm;
    std::optional<double> metrage_m;
    std::optional<double> largeur_cm;
    std::optional<double> hauteur_cm;
    std::optional<double> epaisseur_mm;
    QString reference; // référence fournisseur
    std::optional<qint64> fournisseur;
    std::optional<double> stock_m2;
    std::optional<double> cout_unitaire;
    std::optional<double> valeur_stock;
    double consommation_30j = 0;
    bool actif = true;
    std::optional<qint64> machine; // encres et pièces d'une machine
    std::optional<QString> machine_nom;

    static ArticleStock json(const QJsonObject &objet);

    bool rouleau() const { return forme == u"rouleau"; }
    bool encre() const { return forme == u"encre"; }
    bool auMetre() const { return forme == u"metre"; }
    bool aLaize() const { return rouleau() || auMetre(); }
    // Nombre de rouleaux en stock, non arrondi ; un stock négatif compte pour 0.
    std::optional<double> bobines() const;

    bool operator==(const ArticleStock &) const = default;
};

// Une variante de dimensions d'un type de matière.
struct FormatArticle {
    std::optional<qint64> id;
    std::optional<double> laize_cm;
    std::optional<double> metrage_m;
    std::optional<double> largeur_cm;
    std::optional<double> hauteur_cm;
    std::optional<double> epaisseur_mm;
    double seuil_alerte = 0;

    static FormatArticle json(const QJsonObject &objet);

    bool operator==(const FormatArticle &) const = default;
};

// Un type de matière, le modèle dont les articles sont faits.
struct TypeMatiere {
    qint64 id = 0;
    QString nom;
    QString forme = QStringLiteral("rouleau");
    QString unite = QStringLiteral("u");
    bool imprimable = false;
    QList<FormatArticle> formats;
    std::optional<qint64> machine;
    std::optional<QString> machine_nom;

    static TypeMatiere json(const QJsonObject &objet);

    bool operator==(const TypeMatiere &) const = default;
};

// Un fournisseur.
struct Fournisseur {
    qint64 id = 0;
    QString nom;
    QString contact;
    QString telephone;
    QString email;
    QString notes;

    static Fournisseur json(const QJsonObject &objet);

    bool operator==(const Fournisseur &) const = default;
};

// Une ligne d'une pièce fournisseur, telle que lue puis rapprochée du stock.
struct LignePiece {
    QString libelle;
    QString reference;
    std::optional<double> quantite;
    QString unite = QStringLiteral("inconnue");
    QString unite_lue; // unité écrite sur la pièce
    std::optional<double> metrage_rouleau_m;
    std::optional<double> prix_unitaire_ht;
    std::optional<double> montant_ht;
    bool a_stocker = true;
    std::optional<qint64> article; // article rapproché
    QString designation;
    QString unite_stock;
    QString origine; // "reference", "correspondance" ou "lecture"
    std::optional<qint64> nombre_rouleaux;
    std::optional<double> quantite_stock;
    QString remarque;

    static LignePiece json(const QJsonObject &objet);

    bool operator==(const LignePiece &) const = default;
};

// Une pièce fournisseur (facture ou bon de livraison) lue par le serveur.
struct PieceFournisseur {
    qint64 id = 0;
    QString type = QStringLiteral("facture");
    QString type_libelle;
    QString etat = QStringLiteral("a_verifier");
    std::optional<qint64> fournisseur; // fournisseur rapproché
    std::optional<QString> fournisseur_nom;
    QString fournisseur_lu; // nom lu sur la pièce
    QString numero;
    std::optional<QDateTime> date_piece;
    std::optional<double> montant_ht;
    QList<LignePiece> lignes;
    QString remarque;
    QString erreur_lecture; // vide quand la lecture a réussi
    std::optional<QString> doublon;
    QString nom_fichier;
    bool est_image = true;
    QString url; // lien serveur, lu avec Orvane::fichier
    std::optional<Personne> importe_par;
    std::optional<QDateTime> importe_le;
    std::optional<Personne> receptionne_par;
    std::optional<QDateTime> receptionne_le;

    static PieceFournisseur json(const QJsonObject &objet);

    bool aVerifier() const { return etat == u"a_verifier"; }
    QString titre() const;

    bool operator==(const PieceFournisseur &) const = default;
};

// Le travail auquel se rattache un mouvement de stock.
struct ReferenceTravail {
    qint64 id = 0;
    QString reference;
    QString titre;

    bool operator==(const ReferenceTravail &) const = default;
};

// Une entrée du journal de stock.
struct MouvementStock {
    std::optional<QDateTime> date;
    ArticleCourt article;
    QString type;
    QString type_libelle;
    double quantite = 0; // dans l'unité de l'article
    double stock_apres = 0;
    std::optional<Personne> utilisateur;
    std::optional<ReferenceTravail> travail;
    std::optional<QString> fournisseur; // nom du fournisseur
    QString document;
    QString note;
    std::optional<double> cout_unitaire;
    std::optional<qint64> piece; // pièce fournisseur d'origine

    static MouvementStock json(const QJsonObject &objet);

    bool operator==(const MouvementStock &) const = default;
};

// Une page du journal de stock, construite par la façade depuis sa réponse.
struct PageMouvements {
    QList<MouvementStock> mouvements;
    bool suivante = false; // une page suivante existe

    bool operator==(const PageMouvements &) const = default;
};

// Une machine d'impression, avec son état, sa file et ses coûts.
struct Machine {
    qint64 id = 0;
    QString nom;
    QString nom_court;
    QString code;
    std::optional<double> laize_max_cm;
    QString statut = QStringLiteral("ok");
    QString note_statut;
    qint64 file_attente = 0;     // travaux en attente
    qint64 elements_en_file = 0; // éléments en attente
    double m2_en_file = 0;
    double m2_mois = 0;
    std::optional<double> cout_encre_m2;
    std::optional<double> cout_machine_m2;
    std::optional<double> vitesse_m2_h;
    std::optional<qint64> minutes_en_file;

    static Machine json(const QJsonObject &objet);

    bool operator==(const Machine &) const = default;
};

} // namespace modeles
