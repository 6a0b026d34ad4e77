#pragma once
// Le formulaire d'un travail, en page : la création d'un travail, ou la modification d'un
// travail donné, avec ses éléments ou ses points de vente. L'état et ses règles sont dans
// formulaire_travail_etat.h ; l'envoi dans formulaire_travail_enregistrement.cpp.

#include "api/modeles/travail.h"
#include "ecrans/formulaire_travail_elements.h"
#include "ecrans/formulaire_travail_etat.h"
#include "services.h"

#include <QHash>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>

class BarreDetail;
class ChampDate;
class EnregistreurVocal;
class LecteurVocal;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;
class Section;
template<typename T>
class BoutonsChoix;

class EcranFormulaireTravail : public QWidget
{
    Q_OBJECT

public:
    // Sans travail : la création.
    EcranFormulaireTravail(Services services, std::optional<modeles::Travail> travail,
                           QWidget *parent = nullptr);

    // Le travail modifié, tel qu'il était à l'ouverture ; aucun en création.
    const std::optional<modeles::Travail> &travail() const { return _etat._o; }

    formulaire::EcranFormulaireTravailEtat &etat() { return _etat; }
    BarreDetail *barre() const { return _barre; }
    // La colonne défilante des sections ; aucune avant le chargement.
    QWidget *contenu() const { return _contenu; }
    // Les données de référence chargées ; aucune tant que le chargement n'a pas réussi.
    const std::optional<formulaire::References> &references() const { return _etat._references; }
    bool chargementEchoue() const { return _erreurChargement != nullptr; }
    // Le bouton plein du bas, puis le bouton en contour (caché quand il n'y en a qu'un).
    QPushButton *boutonEnregistrer() const { return _enregistrer; }
    QPushButton *boutonSecondaire() const { return _secondaire; }

    // Vérifie puis envoie ; se termine quand l'envoi est fini, réussi ou non. Ne lève rien.
    QCoro::Task<> enregistrer(bool devisEnvoye = false, bool sansDevis = false);

    // Refait le calcul des poses et ce qui le montre, après un changement de l'état ; les
    // cartes déjà montrées restent, avec leurs éditeurs.
    void reconstruire();

    // Les sections des éléments et des points de vente ; une seule est visible.
    Section *sectionElements() const { return _sectionElements; }
    Section *sectionPoints() const { return _sectionPoints; }
    QLabel *explicationElements() const { return _explicationElements; }
    QLabel *explicationPoints() const { return _explicationPoints; }
    QLabel *ligneSansPoint() const { return _ligneSansPoint; }
    QPushButton *boutonAjouterElement() const { return _ajouterElement; }
    QPushButton *boutonAjouterPoint() const { return _ajouterPoint; }
    formulaire::ChoixRepartition *repartitionElements() const { return _repartitionElements; }
    formulaire::ChoixRepartition *repartitionPoints() const { return _repartitionPoints; }
    formulaire::CarteElement *carte(const formulaire::BrouillonPtr &brouillon) const;
    formulaire::CartePoint *cartePoint(const formulaire::BrouillonPdvPtr &point) const;

    // Le choix d'un magasin pour un point, avec la reprise de son mobilier quand `reprendre`.
    QCoro::Task<> choisirMagasin(formulaire::BrouillonPdvPtr point, bool reprendre);

    // Les sections de suivi, absentes quand les droits ou l'étape ne les montrent pas.
    Section *sectionDemande() const { return _sectionDemande; }
    Section *sectionResume() const { return _sectionResume; }
    Section *sectionDevis() const { return _sectionDevis; }
    Section *sectionAffectations() const { return _sectionAffectations; }
    Section *sectionPose() const { return _sectionPose; }
    Section *sectionBrief() const { return _sectionBrief; }
    QLabel *texteEtape() const { return _texteEtape; }
    EnregistreurVocal *enregistreurVocal() const { return _enregistreur; }
    LecteurVocal *lecteurVocal() const { return _lecteur; }
    QToolButton *boutonSupprimerVocal() const { return _supprimerVocal; }
    // Les vérifications de congés parties, et les réponses (ou pannes) revenues.
    int verificationsConges() const { return _verifications; }
    int reponsesConges() const { return _reponses; }

    // Ouvre la feuille du nouveau client et prend le client qu'elle rend.
    QCoro::Task<> nouveauClient();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> _charger();
    QCoro::Task<formulaire::References> _chargerReferences();
    void _montrerErreurChargement(std::exception_ptr erreur);
    void _construireCorps();
    void _construireSections(QVBoxLayout *colonne);
    void _actualiserSections();
    QList<QWidget *> _cartesElements(QList<formulaire::BrouillonPtr> &liste, formulaire::BrouillonPdvPtr point);
    void _supprimerElement(formulaire::BrouillonPdvPtr point, formulaire::BrouillonPtr brouillon);
    void _supprimerPoint(formulaire::BrouillonPdvPtr point);
    formulaire::DrapeauxCarte _drapeaux(const formulaire::Brouillon &brouillon) const;
    void _definirEnregistrement(bool occupe);
    void _actualiserBoutons();
    void _boutonClique(bool secondaire);

    // Demande (formulaire_travail_demande.cpp).
    Section *_construireDemande();
    void _actualiserDemande();
    void _changerType(const QString &code);

    // Résumé (formulaire_travail_resume_vue.cpp).
    Section *_construireResume();
    void _actualiserResume();

    // Devis, affectations, pose et brief (formulaire_travail_suivi.cpp).
    Section *_construireDevis();
    void _actualiserDevis();
    Section *_construireAffectations();
    Section *_construirePose();
    void _actualiserPose();
    void _actualiserVocal();
    Section *_construireBrief();
    QCoro::Task<> _verifierCongesPose();

    // L'envoi (formulaire_travail_enregistrement.cpp).
    QCoro::Task<> _creer(bool devisEnvoye, bool sansDevis);
    QCoro::Task<> _modifier();
    QCoro::Task<> _enregistrerElements(QList<formulaire::BrouillonPtr> brouillons, std::optional<qint64> point);
    QCoro::Task<> _supprimer(QString debut, QList<qint64> *ids);
    QCoro::Task<> _enregistrerVocal(qint64 travail);
    void _terminerCreation(const modeles::Travail &travail, const QString &avertissement, bool sansDevis);

    Services _services;
    formulaire::EcranFormulaireTravailEtat _etat;
    bool _chargementLance = false;

    BarreDetail *_barre;
    QStackedLayout *_pile;
    QWidget *_attente;
    QWidget *_defilement = nullptr;
    QWidget *_contenu = nullptr;
    QWidget *_erreurChargement = nullptr; // le panneau d’erreur, une fois le chargement échoué
    QPushButton *_enregistrer;
    QPushButton *_secondaire;
    // Les options d'envoi de chaque bouton, posées avec son libellé.
    struct Envoi {
        bool devisEnvoye = false;
        bool sansDevis = false;
    };
    Envoi _envoiPrincipal;
    Envoi _envoiSecondaire;
    QLabel *_texteEtape = nullptr;

    // Demande.
    Section *_sectionDemande = nullptr;
    QComboBox *_listeClients = nullptr;
    QLabel *_ligneDelais = nullptr;
    BoutonsChoix<QString> *_types = nullptr;
    BoutonsChoix<qint64> *_priorites = nullptr;

    // Résumé.
    Section *_sectionResume = nullptr;
    QVBoxLayout *_lignesResume = nullptr;

    // Devis.
    Section *_sectionDevis = nullptr;
    QWidget *_lignePrix = nullptr;
    QLabel *_textePrix = nullptr;
    QLineEdit *_devisMontant = nullptr;

    // Affectations, pose, brief.
    Section *_sectionAffectations = nullptr;
    Section *_sectionPose = nullptr;
    QWidget *_champsPose = nullptr;
    QVBoxLayout *_zonePoseurs = nullptr;
    QVBoxLayout *_zoneAlerte = nullptr;
    QStringList _libellesPoseurs;
    QList<modeles::Conge> _congesMontres;
    bool _alerteMontree = false;
    QVBoxLayout *_zoneLecteur = nullptr;
    QWidget *_rangeeLecteur = nullptr;
    QPointer<LecteurVocal> _lecteur;
    // Le numéro de l'enregistrement en mémoire, et celui que joue le lecteur (-1 : le message gardé).
    qint64 _numeroVocal = 0;
    std::optional<qint64> _numeroLu;
    QToolButton *_supprimerVocal = nullptr;
    QPointer<EnregistreurVocal> _enregistreur;
    bool _verificationPrevue = false;
    int _verifications = 0;
    int _reponses = 0;
    Section *_sectionBrief = nullptr;

    Section *_sectionElements = nullptr;
    Section *_sectionPoints = nullptr;
    QLabel *_explicationElements = nullptr;
    QLabel *_explicationPoints = nullptr;
    formulaire::ChoixRepartition *_repartitionElements = nullptr;
    formulaire::ChoixRepartition *_repartitionPoints = nullptr;
    QVBoxLayout *_zoneCartes = nullptr;
    QVBoxLayout *_zonePoints = nullptr;
    QVBoxLayout *_zoneSansPoint = nullptr;
    QPushButton *_ajouterElement = nullptr;
    QPushButton *_ajouterPoint = nullptr;
    QLabel *_ligneSansPoint = nullptr;
    // Une carte par brouillon montré, gardée d'une reconstruction à l'autre.
    QHash<const formulaire::Brouillon *, QPointer<formulaire::CarteElement>> _cartes;
    QHash<const formulaire::BrouillonPdv *, QPointer<formulaire::CartePoint>> _cartesPoints;
};

// Pousse le formulaire de création sur le navigateur de `contexte` ; se termine à la
// fermeture de la page, avec la valeur qu'elle a donnée (nulle sans navigateur).
QCoro::Task<QVariant> nouveauTravail(QWidget *contexte, Services services);

// Pousse le formulaire sur le travail ; vrai seulement quand la page s'est fermée sur vrai
// après un enregistrement, faux de toute autre façon.
QCoro::Task<bool> modifierTravail(QWidget *contexte, Services services, modeles::Travail travail);
