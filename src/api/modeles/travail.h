#pragma once
// Le travail complet et les enregistrements qu'il contient.

#include "api/modeles/conges.h"
#include "api/modeles/couts.h"
#include "api/modeles/lecture.h"
#include "api/modeles/utilisateurs.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace modeles {

struct MagasinResume;

// Référence courte d'un article de stock.
struct ArticleCourt {
    qint64 id = 0;
    QString designation;
    QString unite; // unité de stock
    double stock = 0;

    static ArticleCourt json(const QJsonObject &objet);
    static std::optional<ArticleCourt> ou(const QJsonValue &valeur);

    bool operator==(const ArticleCourt &) const = default;
};

// Un élément imprimé d'un travail.
struct ElementTravail {
    qint64 id = 0;
    QString designation;
    std::optional<qint64> point_de_vente;
    bool machine_imposee = false; // machine choisie à la main
    std::optional<qint64> type_matiere;
    bool sans_impression = false; // matière non imprimée
    std::optional<qint64> type_plaque;
    std::optional<double> epaisseur_plaque_mm;
    std::optional<double> largeur_cm;
    std::optional<double> hauteur_cm;
    qint64 quantite = 1; // nombre de pièces
    std::optional<qint64> machine;
    std::optional<QString> machine_nom_court;
    std::optional<ArticleCourt> matiere_detail;
    std::optional<ArticleCourt> plaque_detail;
    QStringList finitions;
    QString fichier;
    QString notes;
    std::optional<double> besoin_matiere;
    std::optional<double> plaques_estimees;
    qint64 exemplaires_imprimes = 0;
    std::optional<QDateTime> imprime_le;
    std::optional<Personne> imprime_par;
    std::optional<double> consommation;
    std::optional<double> gache;
    bool ajoute_a_l_impression = false; // ajouté à l'impression, après le brief
    bool sous_traitee = false;          // tout l'élément est sous-traité
    QStringList finitions_sous_traitees;
    std::optional<qint64> sous_traitant;
    QString sous_traitant_nom;
    std::optional<double> cout_sous_traitance_ht;

    static ElementTravail json(const QJsonObject &objet);

    bool impressionCommencee() const { return imprime_le.has_value() || exemplaires_imprimes > 0; }
    bool estSousTraite() const { return sous_traitee || !finitions_sous_traitees.isEmpty(); }

    bool operator==(const ElementTravail &) const = default;
};

// Référence courte d'un magasin de la banque, gardée sur un point de vente.
struct MagasinCourt {
    qint64 id = 0;
    QString enseigne;
    QString nom;
    QString titre; // le titre à montrer
    QString gouvernorat;
    QString lien_maps; // lien de carte enregistré
    std::optional<Position> position;

    static MagasinCourt json(const QJsonObject &objet);
    static std::optional<MagasinCourt> ou(const QJsonValue &valeur);
    // Le magasin d'une fiche de la banque, pris par le formulaire pour un point de vente.
    static MagasinCourt resume(const MagasinResume &magasin);

    // Lien de carte du magasin : le lien enregistré, sinon une recherche.
    QUrl lien() const;

    bool operator==(const MagasinCourt &) const = default;
};

// Un point de vente d'un travail.
struct PointDeVente {
    qint64 id = 0;
    QString nom;
    std::optional<MagasinCourt> magasin_detail;
    QString adresse;
    QString contact;
    QString brief_decision = QStringLiteral("en_attente"); // "en_attente", "approuve" ou "a_corriger"
    QString brief_motif;
    std::optional<Personne> brief_decide_par;
    std::optional<QDateTime> brief_decide_le;

    static PointDeVente json(const QJsonObject &objet);

    bool briefApprouve() const { return brief_decision == u"approuve"; }
    bool briefACorriger() const { return brief_decision == u"a_corriger"; }
    bool briefEnAttente() const { return !briefApprouve() && !briefACorriger(); }

    bool operator==(const PointDeVente &) const = default;
};

// Une action du flux que le serveur propose à l'utilisateur pour ce travail.
struct ActionFlux {
    QString code; // renvoyé pour l'exécuter
    QString libelle;
    QString style = QStringLiteral("primaire");
    bool commentaire_requis = false;
    QStringList champs;   // champs supplémentaires à recueillir
    QStringList blocages; // raisons qui empêchent l'action maintenant

    static ActionFlux json(const QJsonObject &objet);

    bool possible() const { return blocages.isEmpty(); }

    bool operator==(const ActionFlux &) const = default;
};

// Une étape antérieure où le travail peut être renvoyé.
struct EtapePrecedente {
    QString statut; // renvoyé pour y revenir
    QString libelle;
    qint64 etape = 0;
    bool precedente = false; // l'étape d'où vient le travail
    QStringList blocages;

    static EtapePrecedente json(const QJsonObject &objet);

    bool possible() const { return blocages.isEmpty(); }

    bool operator==(const EtapePrecedente &) const = default;
};

// Un BAT.
struct Bat {
    qint64 version = 1;
    QString decision; // "en_attente", "valide" ou "corrections"
    QString motif;    // corrections demandées
    std::optional<Personne> cree_par;
    std::optional<QDateTime> cree_le;
    QString url; // chemin du fichier sur le serveur
    QString nom_fichier;

    static Bat json(const QJsonObject &objet);

    bool estImage() const;

    bool operator==(const Bat &) const = default;
};

// Une photo du travail.
struct Photo {
    QString moment; // "avant" ou "apres" la pose
    QString url;
    std::optional<qint64> point_de_vente;

    static Photo json(const QJsonObject &objet);

    bool operator==(const Photo &) const = default;
};

// Un bon de livraison.
struct BonLivraison {
    qint64 id = 0;
    QString numero;
    QString contenu = QStringLiteral("elements"); // "elements" (élément par élément) ou "bloc"
    QString designation;                          // du bloc
    qint64 quantite = 1;                          // du bloc
    QList<qint64> points_de_vente;                // points de vente livrés
    QString client_nom;
    QString client_matricule_fiscal;
    QString adresse_livraison;
    std::optional<QDateTime> date_du;
    std::optional<QDateTime> date_au;
    QString dates; // les dates telles qu'affichées
    QString livreur;
    QString immatriculation;
    QString observations;
    QString url;
    QString nom_fichier = QStringLiteral("bon-de-livraison.pdf");

    static BonLivraison json(const QJsonObject &objet);

    bool enBloc() const { return contenu == u"bloc"; }

    bool operator==(const BonLivraison &) const = default;
};

// Une entrée de l'historique du travail.
struct Evenement {
    QString type;
    std::optional<QDateTime> date;
    std::optional<Personne> auteur;
    QString statut_apres;
    QString statut_apres_libelle;
    QString message;

    static Evenement json(const QJsonObject &objet);

    bool operator==(const Evenement &) const = default;
};

// Le besoin d'un article de stock pour le travail.
struct BesoinMatiere {
    ArticleCourt article;
    double quantite = 0; // dans l'unité de l'article
    bool suffisant = false; // le stock couvre le besoin

    static BesoinMatiere json(const QJsonObject &objet);

    bool operator==(const BesoinMatiere &) const = default;
};

// Le justificatif de pose, document produit par le serveur.
struct Justificatif {
    std::optional<QDateTime> envoye_le;
    std::optional<Personne> envoye_par;
    QString url;
    QString nom_fichier = QStringLiteral("justificatif.pdf");

    static Justificatif json(const QJsonObject &objet);

    bool operator==(const Justificatif &) const = default;
};

// Les consignes de pose enregistrées à voix haute.
struct MessageVocal {
    QString url;
    QString nom_fichier = QStringLiteral("message.m4a");
    std::optional<qint64> duree; // en secondes

    static MessageVocal json(const QJsonObject &objet);

    bool operator==(const MessageVocal &) const = default;
};

// Le temps d'impression sur une machine.
struct TempsMachine {
    QString machine; // nom de la machine
    std::optional<qint64> minutes;
    std::optional<qint64> restant_minutes;

    static TempsMachine json(const QJsonObject &objet);

    bool operator==(const TempsMachine &) const = default;
};

// L'estimation du temps d'impression, calculée par le serveur.
struct TempsImpression {
    qint64 minutes = 0;
    qint64 restant_minutes = 0;
    QList<TempsMachine> par_machine;
    QStringList sans_vitesse; // machines sans vitesse réglée
    qint64 elements_non_estimes = 0;

    static TempsImpression json(const QJsonObject &objet);
    static std::optional<TempsImpression> ou(const QJsonValue &valeur);

    bool operator==(const TempsImpression &) const = default;
};

// Le travail complet.
struct Travail {
    qint64 id = 0;
    QString reference;
    QString titre;
    Client client;
    qint64 priorite = 0; // au-dessus de 1 : travail pressant
    QString description; // la demande du client
    QString statut;
    QString statut_libelle;
    std::optional<qint64> numero_etape; // 1 à 13
    std::optional<QDateTime> date_livraison;
    bool en_retard = false;
    std::optional<Personne> commercial;
    std::optional<Personne> infographiste;
    std::optional<Personne> responsable_production;
    QString devis_numero;
    std::optional<double> devis_montant_ht;
    QString facture_numero;
    QString emplacement_fichiers;
    QString instructions_impression;
    bool pose_requise = false;
    QString lieu_pose;
    std::optional<QDateTime> date_pose;
    QList<Personne> poseurs;
    QList<Conge> poseurs_en_conge;
    QString vehicule;
    QString instructions_pose;
    std::optional<MessageVocal> instructions_pose_vocal;
    std::optional<CoutsTravail> couts;
    std::optional<Pause> pause; // présente quand le travail est en attente
    std::optional<QDateTime> pose_debut;
    QString compte_rendu_pose;
    std::optional<QDateTime> livre_le;
    double surface_totale = 0; // en m²
    QList<ElementTravail> elements;
    QList<Bat> bats;
    QList<Photo> photos;
    std::optional<Justificatif> justificatif;
    QList<BesoinMatiere> besoins_matiere;
    QList<ActionFlux> actions; // dans l'ordre du serveur
    QList<Evenement> historique;
    QList<EtapePrecedente> retours;
    QString type_travail = QStringLiteral("grand_format");
    std::optional<QDateTime> devis_date;
    bool par_point_de_vente = false;
    QList<PointDeVente> points_de_vente;
    QString photos_rapport = QStringLiteral("avant_apres"); // ou "pose"
    bool repartir_laizes = false;
    std::optional<TempsImpression> temps_impression;
    QList<BonLivraison> bons_livraison;

    static Travail json(const QJsonObject &objet);

    // Les éléments se modifient encore.
    bool elementsModifiables() const;
    // Des éléments s'ajoutent directement au tirage.
    bool elementsAjoutables() const;
    bool estActif() const;
    bool urgent() const;
    std::optional<ActionFlux> action(const QString &code) const;
    QList<Photo> photosDe(const QString &moment) const;
    // Les photos sans point de vente n'y figurent jamais.
    QList<Photo> photosDuPoint(qint64 point, const QString &moment) const;
    bool photosAvantApres() const { return photos_rapport != u"pose"; }
    // Le BAT de plus haute version ; à égalité, le premier de la liste.
    std::optional<Bat> dernierBat() const;
    QList<ElementTravail> elementsDe(qint64 point) const;

    bool operator==(const Travail &) const = default;
};

} // namespace modeles
