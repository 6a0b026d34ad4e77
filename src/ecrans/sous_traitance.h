#pragma once
// La sous-traitance d'un élément d'un travail : les finitions faites dehors, le sous-traitant
// (un fournisseur) et le coût ; le résumé d'une ligne, et quand la fiche l'offre.

#include "api/corps.h"
#include "api/modeles/stock.h"
#include "api/modeles/travail.h"
#include "api/modeles/utilisateurs.h"
#include "services.h"

#include <QList>
#include <QStringList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class ChampDecore;
class ChampNombre;
class Formulaire;
class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
template<typename T>
class BoutonsChoix;

// « Atelier Nord · pièce entière + œillets ».
QString detailSousTraitance(const modeles::ElementTravail &element);

class FormulaireSousTraitance : public QWidget
{
    Q_OBJECT

public:
    FormulaireSousTraitance(Services services, modeles::Travail travail, modeles::ElementTravail element,
                            QWidget *parent = nullptr);

    // Faux tant que les éléments se modifient encore ; ensuite, vrai pour qui crée les
    // demandes ou prépare les briefs.
    static bool complet(const modeles::Moi &moi, const modeles::Travail &travail);

    // Le corps de l'enregistrement ; aucun quand la saisie est refusée (le message est dit).
    std::optional<Corps> corps(QString *refus = nullptr) const;

    const modeles::ElementTravail &element() const { return _e; }
    bool estComplet() const { return _complet; }
    bool occupe() const { return _occupe; }
    QStringList finitions() const { return _finitions; }
    std::optional<qint64> sousTraitant() const { return _sousTraitant; }
    const std::optional<QList<modeles::Fournisseur>> &fournisseurs() const { return _fournisseurs; }
    QComboBox *liste() const { return _liste; }
    ChampNombre *montant() const { return _montant; }
    QPushButton *nouveau() const { return _nouveau; }
    QPushButton *principal() const;
    void basculer(const QString &code);

private:
    QCoro::Task<> _chargerFournisseurs();
    QCoro::Task<> _nouveauSousTraitant();
    QCoro::Task<> _enregistrer();
    bool _estSousTraite() const;
    bool _coutModifiable() const;
    void _redessiner();
    void _remplirListe();

    Services _services;
    modeles::Travail _travail;
    modeles::ElementTravail _e;
    QStringList _finitions;
    std::optional<qint64> _sousTraitant;
    modeles::Moi _moi;
    bool _complet;
    bool _couts;
    std::optional<QList<modeles::Fournisseur>> _fournisseurs;
    bool _occupe = false;
    qsizetype _fournisseursMontres = -1;

    Formulaire *_formulaire = nullptr;
    BoutonsChoix<QString> *_puces = nullptr;
    QWidget *_blocSousTraitant = nullptr;
    QComboBox *_liste = nullptr;
    ChampDecore *_decorationListe = nullptr;
    QPushButton *_nouveau = nullptr;
    ChampNombre *_montant = nullptr;
};

// Montre le formulaire de sous-traitance de l'élément ; se termine avec le travail relu après
// un enregistrement, rien quand le formulaire est fermé sans changement.
QCoro::Task<std::optional<modeles::Travail>> modifierSousTraitance(QWidget *contexte, Services services,
                                                                   modeles::Travail travail,
                                                                   modeles::ElementTravail element);
