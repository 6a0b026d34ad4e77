#pragma once
// Les vues des éléments et des points de vente du formulaire d'un travail : la carte d'un
// élément, son bloc de sous-traitance, l'interrupteur de répartition, le magasin d'un point
// de vente et la boîte d'un point. Chaque vue se construit une fois pour son brouillon, puis
// l'écran lui redonne l'état à chaque reconstruction : les éditeurs restent, le focus et le
// curseur avec eux ; seuls les libellés calculés changent.

#include "ecrans/formulaire_travail_etat.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class ChampDecore;
class ChampNombre;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class Etiquette;
template<typename T>
class BoutonsChoix;

namespace formulaire {

// Ce que l'écran décide pour une carte, à chaque reconstruction.
struct DrapeauxCarte {
    bool modifiable = true;
    bool obligatoire = false;
    bool ajouteALImpression = false;
    bool couts = false;
};

// La ligne « Répartir sur plusieurs laizes » et son interrupteur.
class ChoixRepartition : public QFrame
{
    Q_OBJECT

public:
    explicit ChoixRepartition(std::function<void(bool)> changement, QWidget *parent = nullptr);
    void actualiser(bool repartir);
    QCheckBox *interrupteur() const { return _interrupteur; }
    QLabel *explication() const { return _explication; }

private:
    QCheckBox *_interrupteur;
    QLabel *_explication;
};

// Le bloc de sous-traitance d'une carte.
class SousTraitance : public QWidget
{
    Q_OBJECT

public:
    SousTraitance(BrouillonPtr brouillon, const References *references, std::function<void()> changement,
                  QWidget *parent = nullptr);
    void actualiser(const DrapeauxCarte &drapeaux);

    QCheckBox *interrupteur() const { return _interrupteur; }
    QLabel *explication() const { return _explication; }
    BoutonsChoix<QString> *finitionsSousTraitees() const { return _finitions; }
    QComboBox *sousTraitant() const { return _sousTraitant; }
    ChampNombre *cout() const { return _cout; }

private:
    void _basculer(bool sousTraitee);

    BrouillonPtr _b;
    const References *_references;
    std::function<void()> _changement;
    QCheckBox *_interrupteur;
    QLabel *_explication;
    QLabel *_legendeFinitions;
    QVBoxLayout *_colonne;
    BoutonsChoix<QString> *_finitions = nullptr;
    QStringList _finitionsOffertes;
    QWidget *_suite;
    QLabel *_libelleSousTraitant;
    QComboBox *_sousTraitant;
    QLabel *_aideSousTraitant;
    ChampNombre *_cout;
};

// La carte d'un élément, dans sa boîte bordée.
class CarteElement : public QFrame
{
    Q_OBJECT

public:
    CarteElement(BrouillonPtr brouillon, const References *references, std::function<void()> changement,
                 std::function<void()> suppression, QWidget *parent = nullptr);
    void actualiser(int numero, const DrapeauxCarte &drapeaux);

    const BrouillonPtr &brouillon() const { return _b; }
    QLabel *enTete() const { return _enTete; }
    Etiquette *etiquetteAjout() const { return _ajoute; }
    QPushButton *boutonSupprimer() const { return _supprimer; }
    QLineEdit *designation() const { return _designation; }
    ChampNombre *largeur() const { return _largeur; }
    ChampNombre *hauteur() const { return _hauteur; }
    ChampNombre *quantite() const { return _quantite; }
    QLabel *libelleMatiere() const { return _libelleMatiere; }
    QComboBox *matiere() const { return _matiere; }
    QLabel *aideMatiere() const { return _aideMatiere; }
    QLabel *erreurMatiere() const { return _erreurMatiere; }
    QComboBox *plaque() const { return _plaque; }
    QLabel *aidePlaque() const { return _aidePlaque; }
    QLabel *erreurPlaque() const { return _erreurPlaque; }
    QWidget *blocMachine() const { return _blocMachine; }
    QComboBox *machine() const { return _machine; }
    QLabel *aideMachine() const { return _aideMachine; }
    QLabel *alerteLaize() const { return _alerteLaize; }
    BoutonsChoix<QString> *finitions() const { return _finitions; }
    SousTraitance *sousTraitance() const { return _sousTraitance; }
    QLabel *resume() const { return _resume; }

private:
    BrouillonPtr _b;
    const References *_references;
    std::function<void()> _changement;
    QLabel *_enTete;
    Etiquette *_ajoute;
    QPushButton *_supprimer;
    QLineEdit *_designation;
    ChampDecore *_decorationDesignation;
    ChampNombre *_largeur;
    ChampNombre *_hauteur;
    ChampNombre *_quantite;
    QLabel *_libelleMatiere;
    QComboBox *_matiere;
    QLabel *_aideMatiere;
    QLabel *_erreurMatiere;
    QComboBox *_plaque;
    QLabel *_aidePlaque;
    QLabel *_erreurPlaque;
    QWidget *_blocMachine;
    QComboBox *_machine;
    QLabel *_aideMachine;
    QLabel *_alerteLaize;
    BoutonsChoix<QString> *_finitions;
    SousTraitance *_sousTraitance;
    QLabel *_resume;
};

// Le magasin lié à un point de vente : le bouton de choix, ou la bande du magasin.
class MagasinDuPoint : public QWidget
{
    Q_OBJECT

public:
    explicit MagasinDuPoint(QWidget *parent = nullptr);
    void actualiser(const std::optional<modeles::MagasinCourt> &magasin, std::function<void()> choisir,
                    std::function<void()> retirer);

    QPushButton *boutonChoisir() const { return _choisirVide; }
    QFrame *bande() const { return _bande; }
    QLabel *titre() const { return _titre; }
    QLabel *sousTitre() const { return _sousTitre; }
    QPushButton *boutonChanger() const { return _changer; }
    QPushButton *boutonRetirer() const { return _retirer; }

private:
    std::function<void()> _choisir;
    std::function<void()> _retirerAction;
    QPushButton *_choisirVide;
    QFrame *_bande;
    QLabel *_titre;
    QLabel *_sousTitre;
    QPushButton *_changer;
    QPushButton *_retirer;
};

// La boîte d'un point de vente : son en-tête, son magasin, ses trois champs et ses éléments.
class CartePoint : public QFrame
{
    Q_OBJECT

public:
    struct Actions {
        std::function<void()> changement;
        std::function<void()> suppression;
        std::function<void()> ajoutElement;
    };
    CartePoint(BrouillonPdvPtr point, Actions actions, QWidget *parent = nullptr);

    // `choisir` et `retirer` : les actions du magasin, aucune quand les champs sont figés.
    void actualiser(int numero, bool champsModifiables, bool supprimable, bool ajoutElement,
                    std::function<void()> choisir, std::function<void()> retirer);

    const BrouillonPdvPtr &point() const { return _p; }
    QVBoxLayout *zoneElements() const { return _zoneElements; }
    QLabel *enTete() const { return _enTete; }
    QPushButton *boutonSupprimer() const { return _supprimer; }
    MagasinDuPoint *magasin() const { return _magasin; }
    QLineEdit *nom() const { return _nom; }
    QLineEdit *adresse() const { return _adresse; }
    QLineEdit *contact() const { return _contact; }
    ChampDecore *decorationAdresse() const { return _decorationAdresse; }
    QLabel *compteElements() const { return _compte; }
    QPushButton *boutonAjouterElement() const { return _ajouter; }

private:
    BrouillonPdvPtr _p;
    Actions _actions;
    QLabel *_enTete;
    QPushButton *_supprimer;
    MagasinDuPoint *_magasin;
    QLineEdit *_nom;
    QLineEdit *_adresse;
    QLineEdit *_contact;
    ChampDecore *_decorationAdresse;
    QLabel *_compte;
    QVBoxLayout *_zoneElements;
    QPushButton *_ajouter;
};

// Un brouillon d'élément vide d'un point : jamais enregistré, ni désignation ni cotes.
bool brouillonVide(const Brouillon &brouillon);

} // namespace formulaire
