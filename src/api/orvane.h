#pragma once
// La façade du serveur : une méthode par opération, qui écrit chemin, requête et corps,
// appelle le client unique et rend l'enregistrement lu de la réponse.
// Les pannes du client passent telles quelles ; une réponse d'enregistrement qui n'est pas
// un objet JSON lève modeles::ErreurDecodage.

#include "api/client.h"
#include "api/modeles/administration.h"
#include "api/modeles/conges.h"
#include "api/modeles/couts.h"
#include "api/modeles/lecture.h"
#include "api/modeles/listes.h"
#include "api/modeles/magasins.h"
#include "api/modeles/stock.h"
#include "api/modeles/travail.h"
#include "api/modeles/utilisateurs.h"
#include "api/modeles/vehicules.h"

#include <QByteArray>
#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>
#include <utility>

// Les arguments sont pris par valeur : la tâche les garde le temps de ses attentes.
class Orvane
{
public:
    explicit Orvane(ClientApi &client) : _client(client) {}
    Orvane(const Orvane &) = delete;
    Orvane &operator=(const Orvane &) = delete;

    // ---- Notifications et version publiée (orvane_travaux.cpp) ----
    QCoro::Task<std::optional<modeles::VersionPubliee>> versionPubliee();
    QCoro::Task<QList<modeles::NotificationOrvane>> notifications();
    QCoro::Task<qint64> compteurNotifications();
    // Sans liste, toutes les notifications sont marquées lues ; rend le nouveau compte.
    QCoro::Task<qint64> lireNotifications(std::optional<QList<qint64>> ids = std::nullopt);

    // ---- Travaux ----
    QCoro::Task<QList<modeles::TravailCarte>> travaux(QString filtre, bool mesTravaux, QString recherche,
                                                      bool tous);
    QCoro::Task<modeles::Travail> travail(qint64 id);
    QCoro::Task<modeles::Travail> creerTravail(Corps travail);
    QCoro::Task<modeles::Travail> modifierTravail(qint64 id, Corps champs);
    QCoro::Task<modeles::Travail> transition(qint64 id, QString code, QString commentaire = {},
                                             std::optional<QJsonObject> donnees = std::nullopt);
    QCoro::Task<modeles::Travail> revenir(qint64 id, QString statut, QString commentaire);
    QCoro::Task<modeles::Travail> pause(qint64 id);
    QCoro::Task<modeles::Travail> reprendre(qint64 id);
    QCoro::Task<QJsonValue> commenter(qint64 id, QString message);
    QCoro::Task<modeles::PointDeVente> ajouterPointDeVente(qint64 id, Corps pointDeVente);
    QCoro::Task<modeles::Photo> ajouterPhoto(qint64 id, QString moment, QByteArray image, QString nomFichier,
                                             std::optional<qint64> pointDeVente = std::nullopt);
    QCoro::Task<modeles::Bat> deposerBat(qint64 id, QByteArray octets, QString nomFichier, QString note);
    QCoro::Task<modeles::Travail> envoyerMessageVocal(qint64 id, QByteArray audio, QString nomFichier,
                                                      qint64 dureeSecondes);
    QCoro::Task<modeles::Travail> supprimerMessageVocal(qint64 id);
    QCoro::Task<modeles::Travail> ajouterTemps(qint64 id, QJsonObject temps);
    QCoro::Task<modeles::Travail> ajouterFrais(qint64 id, QString libelle, double montant);
    QCoro::Task<modeles::BonLivraison> creerBonLivraison(qint64 id, QJsonObject bon);
    QCoro::Task<modeles::Justificatif> justificatifEnvoye(qint64 id);
    QCoro::Task<QByteArray> briefPdf(qint64 id);
    QCoro::Task<QByteArray> briefExcel(qint64 id);

    // ---- Production, points de vente, bons de livraison et éléments ----
    QCoro::Task<QList<modeles::ColonneProduction>> production(QString filtre);
    QCoro::Task<modeles::Travail> deciderBriefDuPoint(qint64 pointDeVente, QString decision,
                                                      QString commentaire = {});
    QCoro::Task<modeles::BonLivraison> modifierBonLivraison(qint64 id, QJsonObject bon);
    QCoro::Task<modeles::ElementTravail> marquerImprime(qint64 element, double consommation, double gache);
    QCoro::Task<modeles::ElementTravail> marquerRecue(qint64 element);
    QCoro::Task<modeles::ElementTravail> annulerImpression(qint64 element);
    QCoro::Task<modeles::ElementTravail> exemplaires(qint64 element, qint64 imprimes);
    QCoro::Task<modeles::Travail> changerMatiere(qint64 element, qint64 article, bool autresElements);
    QCoro::Task<QJsonValue> sousTraitance(qint64 element, QJsonObject champs);

    // ---- Machines, clients, équipe et coûts ----
    QCoro::Task<QList<modeles::Machine>> machinesActives();
    // Lit le tableau de bord : aucune requête propre.
    QCoro::Task<QList<modeles::Machine>> machines();
    QCoro::Task<QJsonValue> changerEtatMachine(qint64 machine, QString statut, QString note,
                                               std::optional<double> vitesseM2H = std::nullopt);
    QCoro::Task<QJsonValue> modifierCoutsMachine(qint64 machine, std::optional<double> coutEncreM2,
                                                 std::optional<double> coutMachineM2);
    QCoro::Task<QList<modeles::Client>> clients();
    QCoro::Task<modeles::Client> creerClient(QJsonObject client);
    QCoro::Task<QList<modeles::Personne>> equipe();
    QCoro::Task<modeles::ReferencesCouts> referencesCouts();
    QCoro::Task<modeles::Travail> modifierTemps(qint64 temps, QJsonObject champs);
    QCoro::Task<modeles::Travail> supprimerTemps(qint64 temps);
    QCoro::Task<modeles::Travail> modifierFrais(qint64 frais, QString libelle, double montant);
    QCoro::Task<modeles::Travail> supprimerFrais(qint64 frais);

    // ---- Tableau de bord, tâches, facturation, rapports et fichiers ----
    QCoro::Task<modeles::TableauDeBord> tableauDeBord();
    QCoro::Task<modeles::Taches> taches();
    QCoro::Task<QList<modeles::TravailAFacturer>> travauxAFacturer(std::optional<QDate> du, std::optional<QDate> au,
                                                                   QList<qint64> clients, QStringList etats);
    QCoro::Task<QByteArray> exporterFacturation(QList<qint64> travaux, bool detail);
    QCoro::Task<modeles::RapportMarges> rapportMarges(QDate du, QDate au);
    QCoro::Task<QByteArray> rapportMargesCsv(QDate du, QDate au);
    // Un lien « url » d'un enregistrement ; un lien commençant par « / » part de la racine du serveur.
    QCoro::Task<QByteArray> fichier(QString url);

    // ---- Stock : articles et mouvements (orvane_stock.cpp) ----
    QCoro::Task<QList<modeles::ArticleStock>> articles();
    QCoro::Task<modeles::ArticleStock> modifierArticle(qint64 id, QJsonObject champs);
    QCoro::Task<modeles::ArticleStock> receptionner(qint64 id, QString document, std::optional<qint64> fournisseur,
                                                    std::optional<double> montant,
                                                    std::optional<qint64> nombreRouleaux, QString note,
                                                    std::optional<double> quantite);
    QCoro::Task<modeles::ArticleStock> inventorier(qint64 id, double stockCompte, QString note);
    QCoro::Task<modeles::ArticleStock> declarerPerte(qint64 id, QString note, double quantite);
    QCoro::Task<modeles::ArticleStock> mettreEnMachine(qint64 id, QString note, double quantite);
    QCoro::Task<modeles::PageMouvements> mouvements(std::optional<qint64> article, qint64 page,
                                                    std::optional<QString> type = std::nullopt);

    // ---- Stock : types de matière, fournisseurs et pièces ----
    QCoro::Task<QList<modeles::TypeMatiere>> typesMatiere();
    QCoro::Task<modeles::TypeMatiere> enregistrerType(std::optional<qint64> id, QJsonObject champs);
    QCoro::Task<QJsonValue> supprimerType(qint64 id);
    QCoro::Task<QList<modeles::Fournisseur>> fournisseurs();
    QCoro::Task<modeles::Fournisseur> enregistrerFournisseur(std::optional<qint64> id, QJsonObject champs);
    QCoro::Task<QList<modeles::PieceFournisseur>> pieces();
    QCoro::Task<modeles::PieceFournisseur> piece(qint64 id);
    QCoro::Task<modeles::PieceFournisseur> deposerPiece(QByteArray octets, QString nomFichier);
    QCoro::Task<modeles::PieceFournisseur> relirePiece(qint64 id);
    QCoro::Task<modeles::PieceFournisseur> receptionnerPiece(qint64 id, QJsonObject lignes);
    QCoro::Task<QJsonValue> supprimerPiece(qint64 id);

    // ---- Banque des magasins (orvane_banques.cpp) ----
    QCoro::Task<QList<modeles::MagasinResume>> magasins();
    QCoro::Task<modeles::Magasin> magasin(qint64 id);
    QCoro::Task<modeles::Magasin> enregistrerMagasin(std::optional<qint64> id, QJsonObject champs);
    QCoro::Task<QJsonValue> supprimerMagasin(qint64 id);
    QCoro::Task<modeles::Magasin> ajouterMobilier(qint64 magasin, QJsonObject mobilier);
    QCoro::Task<modeles::Magasin> modifierMobilier(qint64 mobilier, QJsonObject champs);
    QCoro::Task<modeles::Magasin> supprimerMobilier(qint64 mobilier);
    QCoro::Task<modeles::Magasin> ajouterFichierMagasin(qint64 magasin, QByteArray octets, QString nomFichier,
                                                        QString type);
    QCoro::Task<modeles::Magasin> modifierFichierMagasin(qint64 fichier, QJsonObject champs);
    QCoro::Task<modeles::Magasin> supprimerFichierMagasin(qint64 fichier);

    // ---- Banque des véhicules ----
    QCoro::Task<QList<modeles::VehiculeResume>> vehicules();
    QCoro::Task<modeles::Vehicule> vehicule(qint64 id);
    QCoro::Task<modeles::Vehicule> enregistrerVehicule(std::optional<qint64> id, QJsonObject champs);
    QCoro::Task<QJsonValue> supprimerVehicule(qint64 id);
    QCoro::Task<modeles::Vehicule> ajouterMesure(qint64 vehicule, QJsonObject mesure);
    QCoro::Task<modeles::Vehicule> modifierMesure(qint64 mesure, QJsonObject champs);
    QCoro::Task<modeles::Vehicule> supprimerMesure(qint64 mesure);
    QCoro::Task<modeles::Vehicule> ajouterFichierVehicule(qint64 vehicule, QByteArray octets, QString nomFichier,
                                                          QString type);
    QCoro::Task<modeles::Vehicule> modifierFichierVehicule(qint64 fichier, QJsonObject champs);
    QCoro::Task<modeles::Vehicule> supprimerFichierVehicule(qint64 fichier);

    // ---- Congés (orvane_conges.cpp) ----
    QCoro::Task<modeles::Conge> demanderConge(QDate debut, bool debutApresMidi, QDate fin, bool finMidi,
                                              QString motif, std::optional<qint64> personne, QString type);
    QCoro::Task<modeles::Conge> modifierConge(qint64 id, QDate debut, bool debutApresMidi, QDate fin, bool finMidi,
                                              QString motif, QString type);
    QCoro::Task<modeles::Conge> approuverConge(qint64 id, QString commentaire);
    QCoro::Task<modeles::Conge> refuserConge(qint64 id, QString commentaire);
    QCoro::Task<modeles::Conge> annulerConge(qint64 id, QString commentaire);
    QCoro::Task<QList<modeles::Conge>> congesAApprouver();
    QCoro::Task<QList<modeles::Conge>> absences(bool enAttente, std::optional<QDate> du = std::nullopt,
                                                std::optional<QDate> au = std::nullopt);
    QCoro::Task<modeles::DecompteConge> decompteConge(QDate debut, QDate fin, bool debutApresMidi, bool finMidi);
    // Le mois du jour donné.
    QCoro::Task<modeles::PlanningConges> planningConges(QDate jourDuMois);
    QCoro::Task<QList<modeles::SoldeConges>> soldesConges(int annee);
    QCoro::Task<modeles::SoldeConges> soldeConges(qint64 personne, int annee);
    QCoro::Task<modeles::SoldeConges> reglerDroitConges(qint64 personne, int annee, double jours);
    QCoro::Task<modeles::SoldeConges> corrigerSoldeConges(qint64 personne, int annee, QString motif, double jours);

    // ---- Administration (orvane_administration.cpp) ----
    QCoro::Task<QList<modeles::UtilisateurAdmin>> utilisateurs();
    // L'utilisateur créé et son mot de passe à usage unique ("" quand la réponse n'en a pas).
    QCoro::Task<std::pair<modeles::UtilisateurAdmin, QString>> creerUtilisateur(QJsonObject champs);
    QCoro::Task<modeles::UtilisateurAdmin> modifierUtilisateur(qint64 id, QJsonObject champs);
    QCoro::Task<QJsonValue> deconnecterUtilisateur(qint64 id);
    QCoro::Task<QString> motDePasseProvisoire(qint64 id);
    QCoro::Task<QList<modeles::RoleAdmin>> roles();
    QCoro::Task<modeles::RoleAdmin> enregistrerRole(std::optional<qint64> id, QJsonObject champs);
    QCoro::Task<QJsonValue> supprimerRole(qint64 id);
    QCoro::Task<QList<modeles::AppareilConnecte>> appareils();
    QCoro::Task<QJsonValue> deconnecterAppareil(qint64 id);
    QCoro::Task<modeles::Parametres> parametres();
    QCoro::Task<modeles::Parametres> modifierParametres(QJsonObject champs);
    QCoro::Task<modeles::Catalogue> catalogue();

private:
    // ---- Étapes partagées (orvane.cpp) ----

    // Les éléments objets d'une liste nue ou du « results » d'un objet ; sinon rien.
    static QJsonArray _resultats(const QJsonValue &reponse);
    // Une date en année-mois-jour, l'année sur au moins quatre chiffres, sans changer de fuseau.
    static QString _jour(const QDate &date);
    // La réponse d'un enregistrement : un objet JSON, sinon ErreurDecodage.
    static QJsonObject _objet(const QJsonValue &reponse);

    template<typename T>
    static T _enregistrement(const QJsonValue &reponse)
    {
        return T::json(_objet(reponse));
    }

    // Décimaux en texte à virgule fixe, toujours avec le point (locale C).
    static QString _decimal(double valeur, int decimales);
    static QString _quantite(double valeur) { return _decimal(valeur, 2); } // quantités, consommation, gâche
    static QString _montant(double valeur) { return _decimal(valeur, 3); }  // montants, coûts au m²
    static QString _vitesse(double valeur) { return _decimal(valeur, 1); }  // vitesse de machine

    // Un drapeau de requête : « 1 » quand il est levé, la clé absente sinon.
    static void _drapeau(Parametres &requete, const QString &cle, bool leve);
    // Identifiants joints par des virgules.
    static QString _joindre(const QList<qint64> &ids);
    // Un chemin d'élément : le début, l'identifiant en décimal et la fin (« / » par défaut).
    static QString _chemin(const QString &debut, qint64 id, const QString &fin = QStringLiteral("/"));
    // Sans identifiant, création sur la collection ; avec, modification de l'élément.
    QCoro::Task<QJsonValue> _enregistrer(QString collection, std::optional<qint64> id, Corps champs);
    // Un objet reçu, clés dans l'ordre où QJsonObject les range.
    static Corps _corps(const QJsonObject &objet);

    QCoro::Task<modeles::Conge> _decisionConge(qint64 id, QString action, QString commentaire);

    ClientApi &_client;
};
