#pragma once
// Le volet « mes tâches » : les travaux qui attendent l'utilisateur, rangés par le serveur
// en trois onglets, les demandes de congé à décider et, pour qui imprime ou règle les
// machines, la grille des machines.

#include "api/modeles/listes.h"
#include "api/modeles/stock.h"
#include "navigation.h"
#include "services.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class ChargeurEtat;
class CarteCongeAApprouver;
class Cloche;
class GrilleMachines;
class OngletEnTete;
class QAbstractButton;
class QScrollArea;
class QVBoxLayout;

// Les onglets du volet, dans leur ordre.
enum class OngletTaches { aFaire, enCours, fait };

class EcranTaches : public QWidget
{
    Q_OBJECT

public:
    explicit EcranTaches(Services services, QWidget *parent = nullptr);

    // Ce que donne un chargement : les tâches, et les machines de qui peut les voir.
    struct Donnees {
        modeles::Taches taches;
        QList<modeles::Machine> machines;
    };

    OngletTaches onglet() const { return _onglet; }
    ChargeurEtat *chargeur() const { return _chargeur; }
    QList<OngletEnTete *> ongletsEnTete() const;
    Cloche *cloche() const { return _cloche; }
    QAbstractButton *salutation() const { return _salutation; }
    QAbstractButton *boutonActualiser() const { return _boutonActualiser; }
    // La colonne de la liste : les cartes, les panneaux et les machines, dans l'ordre.
    QWidget *liste() const { return _liste; }

    // Change d'onglet sans rien demander au serveur.
    void choisirOnglet(OngletTaches onglet);
    // Recharge par la clé du chargeur ; rien sans utilisateur connecté ni chargeur montré.
    void actualiser();

    // La vue où s'ouvre un travail : celle de sa prochaine action, sinon celle de son étape
    // quand l'utilisateur y a le droit, sinon la fiche.
    static Vue vue(const modeles::TravailCarte &travail, const std::optional<modeles::Moi> &moi);

private:
    QCoro::Task<Donnees> _charger();
    QWidget *_vueDonnees(QWidget *parent, const Donnees &donnees);
    void _majEnTete();
    void _majListe();
    void _majMarges();
    void _ouvrirCompte();

    Services _services;
    OngletTaches _onglet = OngletTaches::aFaire;
    std::optional<Donnees> _donnees;
    Cloche *_cloche;
    QAbstractButton *_salutation;
    QAbstractButton *_boutonActualiser;
    QWidget *_rangeeOnglets;
    QPointer<ChargeurEtat> _chargeur;
    QPointer<QScrollArea> _defilement;
    QPointer<QWidget> _liste;
    QVBoxLayout *_colonne = nullptr;
    QMap<qint64, QPointer<CarteCongeAApprouver>> _cartesConges;
    QPointer<GrilleMachines> _grille;
};
