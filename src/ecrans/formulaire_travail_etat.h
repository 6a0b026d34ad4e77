#pragma once
// L'état du formulaire d'un travail : les données de référence chargées à l'ouverture, les
// brouillons d'éléments et de points de vente avec le JSON que chacun envoie, les valeurs
// initiales, les droits et étapes qui décident de ce qui se modifie, le calcul des poses et
// la vérification. Aucune vue ici : l'écran lit et change cet état, puis se reconstruit.

#include "api/corps.h"
#include "api/modeles/stock.h"
#include "api/modeles/travail.h"
#include "api/modeles/utilisateurs.h"
#include "outils/repartition.h"
#include "widgets/message_vocal.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>

namespace formulaire {

// ---------------------------------------------------------------------------
// Données de référence

struct References {
    QList<modeles::Client> clients; // triés par nom en minuscules
    QList<modeles::ArticleStock> articles;
    QList<modeles::Machine> machines;
    QList<modeles::Personne> equipe;
    QList<modeles::Fournisseur> fournisseurs;
    std::optional<modeles::ReferencesCouts> couts;

    // Calculés à la construction, dans l'ordre des articles.
    QList<modeles::ArticleStock> rouleaux;
    QList<modeles::ArticleStock> plaques;
    QList<std::pair<qint64, QString>> typesMatiere;
    QList<std::pair<QString, QString>> variantesPlaque;

    References() = default;
    References(QList<modeles::Client> clients, QList<modeles::ArticleStock> articles,
               QList<modeles::Machine> machines, QList<modeles::Personne> equipe,
               QList<modeles::Fournisseur> fournisseurs, std::optional<modeles::ReferencesCouts> couts);

    static QString nomType(const modeles::ArticleStock &article);
    static std::optional<QString> cleVariante(std::optional<qint64> type, std::optional<double> epaisseur);
    bool sansImpression(std::optional<qint64> type) const;
    std::optional<modeles::Machine> machine(std::optional<qint64> id) const;
    std::optional<modeles::ArticleStock> article(std::optional<qint64> id) const;
    // Le client créé depuis le formulaire rejoint la liste, qui se trie de nouveau.
    void ajouterClient(const modeles::Client &client);
    static void trierClients(QList<modeles::Client> &clients);
};

// ---------------------------------------------------------------------------
// Brouillons

// Une ligne de mobilier reprise d'un magasin.
struct PieceReprise {
    QString designation;
    std::optional<double> hauteur;
    std::optional<double> largeur;
    QString notes;
    QString partie;
    qint64 quantite = 1;
};

struct Brouillon {
    std::optional<modeles::ElementTravail> element;
    QString designation;
    QString largeur; // cm
    QString hauteur; // cm
    QString quantite = QStringLiteral("1");
    QString notes;
    QString coutSousTraitance;
    std::optional<qint64> typeMatiere;
    std::optional<qint64> typePlaque;
    std::optional<double> epaisseurPlaqueMm;
    std::optional<qint64> machine;
    bool machineImposee = false;
    QStringList finitions; // ensemble ordonné
    bool sousTraitee = false;
    QStringList finitionsSousTraitees;
    std::optional<qint64> sousTraitant;

    // Calculés par la pose ; jamais envoyés.
    std::optional<modeles::ArticleStock> matiere;
    std::optional<modeles::ArticleStock> plaque;
    std::optional<double> besoinMatiere;
    std::optional<double> besoinPlaques;

    Brouillon() = default;
    explicit Brouillon(const modeles::ElementTravail &element);
    static Brouillon repris(const PieceReprise &piece);

    static QString nombre(std::optional<double> valeur);
    bool aDetailler() const;
    // La quantité saisie, quand c'est un entier.
    std::optional<long long> quantiteLue() const;
    bool sousTraitance() const { return sousTraitee || !finitionsSousTraitees.isEmpty(); }

    Corps json(bool couts) const;
    Corps differences(bool couts, std::optional<qint64> point) const;
    Repartition::Element aRepartir(const References &references) const;
    Repartition::EnPlace enPlace() const;
};

// L'élément enregistré tel que le serveur l'a gardé, pour une pose à l'impression.
Repartition::EnPlace enPlaceServeur(const modeles::ElementTravail &element);

using BrouillonPtr = std::shared_ptr<Brouillon>;

struct BrouillonPdv {
    std::optional<modeles::PointDeVente> point;
    QString nom;
    QString adresse;
    QString contact;
    std::optional<modeles::MagasinCourt> magasin;
    QList<BrouillonPtr> elements;

    BrouillonPdv() = default;
    explicit BrouillonPdv(std::optional<modeles::PointDeVente> point, QList<BrouillonPtr> elements = {});

    Corps json() const;
    Corps differences() const;
};

using BrouillonPdvPtr = std::shared_ptr<BrouillonPdv>;

// Un nombre lu qui reste dans les bornes du calcul des poses ; rien au-delà.
std::optional<double> coteLue(const QString &texte);

// Les délais automatiques d'un client, en clair ; aucun sans délai.
std::optional<QString> texteDelais(const modeles::Client &client);

// ---------------------------------------------------------------------------
// Résumé et estimation

// Le temps d'impression d'une machine ; aucune minute sans vitesse utilisable.
struct TempsMachine {
    modeles::Machine machine;
    std::optional<qint64> minutes;
};

// Le besoin d'un article, cumulé sur les brouillons.
struct Besoin {
    modeles::ArticleStock article;
    double quantite = 0;
};

struct Resume {
    double surface = 0; // m²
    QList<TempsMachine> temps; // dans l'ordre où les machines apparaissent
    qint64 minutes = 0;        // somme des minutes connues
    QStringList vitessesARegler;
    int aDetailler = 0;
    QList<Besoin> rouleaux;
    QList<Besoin> plaques;
};

struct Estimation {
    std::optional<double> coefficient;
    std::optional<double> prixConseille;
    QStringList manquants; // dans l'ordre rencontré, chacun une fois
    double prixDeRevient = 0;
    bool rienAChiffrer = true;
};

// La surface d'un brouillon en m², 0 quand une cote ou la quantité manque.
double surfaceDe(const Brouillon &brouillon);

// ---------------------------------------------------------------------------
// L'état du formulaire

class EcranFormulaireTravailEtat
{
public:
    EcranFormulaireTravailEtat(std::optional<modeles::Travail> travail, std::optional<modeles::Moi> moi);

    // Le travail chargé ; seul un travail créé par ce formulaire le remplace (voir basculerSur).
    std::optional<modeles::Travail> _o;
    std::optional<modeles::Moi> _utilisateur;

    std::optional<qint64> _client;
    QString _titre;
    QString _type = QStringLiteral("grand_format");
    qint64 _priorite = 0;
    QString _description;
    std::optional<QDate> _livraison;
    std::optional<qint64> _commercial;
    bool _pose = false;
    QString _lieuPose;
    std::optional<QDateTime> _datePose;
    QList<qint64> _poseurs; // dans l'ordre d'entrée, sans doublon
    QString _vehicule;
    QString _instructionsPose;
    QString _photosRapport = QStringLiteral("avant_apres");
    bool _repartir = false;
    QString _devisNumero;
    std::optional<QDate> _devisDate;
    QString _devisMontant;
    std::optional<qint64> _infographiste;
    QString _emplacement;
    QString _instructions;
    std::optional<qint64> _responsable;
    QList<BrouillonPtr> _elements;
    QList<BrouillonPdvPtr> _points;
    // La date de pose de la dernière vérification des congés ; invalide pour la forcer.
    std::optional<QDateTime> _jourVerifie;
    QList<modeles::Conge> _conges;
    std::optional<VocalEnregistre> _vocal;
    bool _vocalSupprime = false;
    QList<qint64> _elementsSupprimes;
    QList<qint64> _pointsSupprimes;
    // Éléments déjà créés par un envoi précédent : le corps envoyé et l'id rendu, s'il y en a un.
    struct Cree {
        Corps corps;
        std::optional<qint64> id;
        BrouillonPtr garde; // tient le brouillon en vie : son adresse ne sert à aucun autre
    };
    QHash<const Brouillon *, Cree> _brouillonsCrees;
    bool _enregistrement = false;
    std::optional<References> _references;

    // Après une création dont une étape suivante a échoué : le formulaire modifie ce travail.
    bool _creeParCeFormulaire = false;
    bool _devisAEnvoyer = false;
    bool _vocalSupprimeFait = false;

    // Droits.
    bool peut(const QString &code) const { return _utilisateur && _utilisateur->peut(code); }
    bool _demande() const { return peut(QStringLiteral("creer_demande")); }
    bool _brief() const { return peut(QStringLiteral("preparer_brief")); }
    bool _devis() const { return peut(QStringLiteral("noter_devis")); }
    bool _montants() const { return peut(QStringLiteral("voir_montants")); }
    bool _couts() const { return peut(QStringLiteral("voir_couts")); }
    bool _production() const { return peut(QStringLiteral("imprimer")); }
    bool _creation() const { return !_o.has_value(); }
    bool _parPointDeVente() const { return _type == u"habillage_pdv"; }

    // Étapes.
    bool _elementsModifiables() const;
    bool _ajoutsALImpression() const;
    bool _ajoutCorrigeable(const Brouillon &brouillon) const;
    bool _modifiable(const Brouillon &brouillon) const;
    QList<BrouillonPtr> _tousLesElements() const;

    // Le message vocal enregistré du travail, sauf s'il a été retiré.
    std::optional<modeles::MessageVocal> _vocalExistant() const;

    // Change le type ; le message d'erreur quand les éléments figés l'interdisent.
    std::optional<QString> _changerType(const QString &code);

    // Résumé et estimation, refaits à chaque reconstruction après le calcul des poses.
    Resume _resumer(const References &references) const;
    Estimation _estimer(const References &references) const;

    // Pose : remplit les champs calculés de chaque brouillon.
    void _calculer(const References &references);
    void _choisirAjouts(const References &references, const QList<BrouillonPtr> &tous,
                        const QList<BrouillonPtr> &ajouts);

    // Vérification : le premier message, aucun quand le formulaire peut partir.
    std::optional<QString> _verifier() const;
    std::optional<QString> _verifierElements(const QList<BrouillonPtr> &brouillons, const QString &suffixe) const;

    // Corps envoyés.
    static std::optional<QString> _jour(const std::optional<QDate> &date);
    Corps _champs() const;
    Corps _differences() const;
    Corps _corpsCreation(bool sansDevis) const;
    // Nombre d'éléments ajoutés à l'impression, compté avant l'envoi.
    int _ajouts() const;

    // Le travail créé par ce formulaire devient celui qu'il modifie : brouillons refaits depuis
    // les éléments et points de vente créés, champs saisis gardés.
    void basculerSur(const modeles::Travail &cree);

private:
    void _brouillonsDe(const modeles::Travail &travail);
    QHash<QString, QJsonValue> _valeursChargees() const;
};

} // namespace formulaire
