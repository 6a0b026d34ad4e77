#pragma once
// Les coûts : les réglages d'où le serveur tire le coût de revient (coût horaire des rôles,
// temps standards, coefficients de vente, coûts des machines au m²) et, dans la fiche d'un
// travail, son coût de revient avec les temps passés et les frais divers.

#include "api/corps.h"
#include "api/modeles/administration.h"
#include "api/modeles/couts.h"
#include "api/modeles/stock.h"
#include "api/modeles/travail.h"
#include "services.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>

class ChampNombre;
class QLabel;
class QPushButton;
class QVBoxLayout;

// Les types de travail, code et libellé, dans leur ordre.
const QList<std::pair<QString, QString>> &typesTravailCouts();
// Les étapes des temps passés et des temps standards, code et libellé, dans leur ordre.
const QList<std::pair<QString, QString>> &etapesCouts();
// L'étape que suggère le statut d'un travail pour un nouveau temps.
QString etapeProbable(const QString &statut);
// Des heures en minutes entières, la demi-minute arrondie loin de zéro.
qint64 minutesDesHeures(double heures);

// Arrête un enregistrement au premier champ illisible ; son message se montre tel quel.
class ErreurSaisie : public std::runtime_error
{
public:
    explicit ErreurSaisie(QString message) : std::runtime_error("saisie illisible"), _message(std::move(message)) {}
    const QString &message() const { return _message; }

private:
    QString _message;
};

// L'éditeur des coûts au m² des machines actives. Son état se lit sur la vue même : les
// hôtes (l'onglet des coûts, le formulaire des machines) en gardent un QPointer.
class CoutsMachines : public QWidget
{
    Q_OBJECT

public:
    explicit CoutsMachines(Services services, QWidget *parent = nullptr);

    // Enregistre, une machine après l'autre, celles dont un coût a changé ; lève ErreurSaisie
    // au premier champ illisible, ou l'ErreurApi d'une requête refusée.
    QCoro::Task<> enregistrer();

    const std::optional<QList<modeles::Machine>> &machines() const { return _machines; }
    // Les deux champs d'une machine : encre, puis machine.
    std::pair<ChampNombre *, ChampNombre *> champs(qint64 machine) const { return _champs.value(machine); }

private:
    static QCoro::Task<> _charger(QPointer<CoutsMachines> vue);
    void _montrer();

    Services _services;
    std::optional<QList<modeles::Machine>> _machines;
    QHash<qint64, std::pair<ChampNombre *, ChampNombre *>> _champs;
    std::exception_ptr _erreur;
    QVBoxLayout *_colonne;
};
using CoutsMachinesEtat = CoutsMachines;

// L'onglet « coûts » de l'administration.
class ReglagesCouts : public QWidget
{
    Q_OBJECT

public:
    explicit ReglagesCouts(Services services, QWidget *parent = nullptr);

    ChampNombre *champRole(qint64 role) const { return _taux.value(role); }
    ChampNombre *champCoefficient() const { return _coefficient; }
    ChampNombre *champType(const QString &type) const { return _types.value(type); }
    ChampNombre *champEtape(const QString &etape) const { return _etapes.value(etape); }
    CoutsMachines *editeurMachines() const { return _machines; }
    QPushButton *bouton() const { return _bouton; }
    bool charge() const { return _roles.has_value() && _parametres.has_value(); }
    bool occupe() const { return _occupe; }

private:
    static QCoro::Task<> _charger(QPointer<ReglagesCouts> vue);
    static QCoro::Task<> _enregistrer(QPointer<ReglagesCouts> vue);
    void _montrerRoles();
    void _remplir();
    // Les champs d'un groupe en objet de nombres, dans l'ordre des champs ; les vides restent dehors.
    static Corps _lire(const QList<std::pair<QString, ChampNombre *>> &champs, const QString &libelle);

    Services _services;
    std::optional<QList<modeles::RoleAdmin>> _roles;
    std::optional<modeles::Parametres> _parametres;
    QMap<qint64, ChampNombre *> _taux;
    ChampNombre *_coefficient;
    QMap<QString, ChampNombre *> _types;
    QMap<QString, ChampNombre *> _etapes;
    QPointer<CoutsMachines> _machines;
    QWidget *_attenteRoles;
    QWidget *_zoneRoles;
    QVBoxLayout *_colonneRoles;
    QPushButton *_bouton;
    bool _occupe = false;
};

// Le formulaire des coûts des machines, ouvert depuis le coût de revient d'un travail ; se
// ferme avec vrai une fois les coûts enregistrés.
class FormulaireCoutsMachines : public QWidget
{
    Q_OBJECT

public:
    explicit FormulaireCoutsMachines(Services services, QWidget *parent = nullptr);

    CoutsMachines *editeur() const { return _editeur; }

private:
    static QCoro::Task<> _enregistrer(QPointer<FormulaireCoutsMachines> formulaire);

    Services _services;
    QPointer<CoutsMachines> _editeur;
    class Formulaire *_formulaire;
    bool _occupe = false;
};

// Le coût de revient dans la fiche d'un travail. La fiche la garde d'une relecture à l'autre
// et lui redonne le travail : chaque catégorie garde ainsi son ouverture.
class SectionCoutDeRevient : public QWidget
{
    Q_OBJECT

public:
    // `maj` reçoit le travail que rendent les formulaires de la section ; `recharger` relit
    // la fiche quand les réglages des coûts ont pu changer.
    SectionCoutDeRevient(Services services, modeles::Travail travail,
                         std::function<void(const modeles::Travail &)> maj,
                         std::function<QCoro::Task<>()> recharger, QWidget *parent = nullptr);

    void maj(const modeles::Travail &travail);
    const modeles::Travail &travail() const { return _travail; }

    // Ouvre ou ferme une catégorie, comme un clic sur son en-tête.
    void basculer(const QString &categorie);
    bool ouverte(const QString &categorie) const { return _ouvertes.value(categorie); }

private:
    void _construire();
    QCoro::Task<> _temps(std::optional<modeles::TempsPasse> temps);
    QCoro::Task<> _frais(std::optional<modeles::FraisDivers> frais);
    QCoro::Task<> _sousTraitance(modeles::ElementTravail element);
    QCoro::Task<> _machinesCouts();
    QCoro::Task<> _parametresCouts();
    void _rendre(const QVariant &valeur);

    Services _services;
    modeles::Travail _travail;
    std::function<void(const modeles::Travail &)> _majFiche;
    std::function<QCoro::Task<>()> _recharger;
    QHash<QString, bool> _ouvertes;
    QVBoxLayout *_colonne;
    QPointer<QWidget> _contenu;
};
