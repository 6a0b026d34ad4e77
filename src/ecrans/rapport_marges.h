#pragma once
// Le rapport des marges de la direction : ce qu'ont rapporté les travaux facturés d'une
// période, en tout et par mois, client, type ou travail, et son export pour un tableur.
// Le serveur calcule chaque chiffre ; l'écran choisit la période, montre et enregistre.

#include "api/modeles/listes.h"
#include "api/modeles/utilisateurs.h"
#include "services.h"
#include "widgets/choix_periode.h"

#include <QAbstractListModel>
#include <QDate>
#include <QList>
#include <QListView>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <variant>

class ChargeurEtat;
class OngletEnTete;
class QLabel;
class QToolButton;

// Vrai quand l'utilisateur voit à la fois les coûts et les montants.
bool peutVoirMarges(const modeles::Moi &moi);

// Le texte du résultat : « ▼ perte » pour une marge négative, la marge sans signe en
// montant, puis le taux quand il y en a un.
QString resultatMarge(std::optional<double> taux, double marge);

// Les lignes d'un rapport dans une vue : un groupe ou un travail par ligne, peints.
class ModeleMarges : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        RoleTitre = Qt::UserRole, // libellé du groupe ou titre du travail
        RoleResultat,
        RolePerte,    // vrai : le résultat est en rouge
        RoleFraction, // remplissage de la jauge, 0..1
        RoleDetails,  // la ligne grise du haut (travaux seulement)
        RoleBas,      // la ligne grise du bas
        RoleId,       // l'identifiant du travail ; rien pour un groupe
    };

    explicit ModeleMarges(QObject *parent = nullptr);

    void definirGroupes(QList<modeles::GroupeMarge> groupes);
    // Les travaux dans l'ordre inverse de celui du serveur.
    void definirTravaux(const QList<modeles::TravailMarge> &travaux);
    bool travaux() const { return _travaux; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QList<std::variant<modeles::GroupeMarge, modeles::TravailMarge>> _lignes;
    bool _travaux = false;
};

// La liste peinte, à la hauteur de toutes ses lignes (la page défile autour d'elle).
class ListeMarges : public QListView
{
    Q_OBJECT

public:
    explicit ListeMarges(std::function<void(qint64)> ouvrir, QWidget *parent = nullptr);

    ModeleMarges *modele() const { return _modele; }
    // Le rectangle d'une ligne, pour cliquer dessus dans les essais.
    QRect rectLigne(int ligne) const { return visualRect(_modele->index(ligne)); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void wheelEvent(QWheelEvent *event) override;

private:
    class Delegue;
    ModeleMarges *_modele;
};

class EcranRapportMarges : public QWidget
{
    Q_OBJECT

public:
    // Les périodes des puces, dans leur ordre.
    enum class Periode { mois, moisPrecedent, annee, anneePrecedente, autre };
    // Les vues du rapport, dans l'ordre de leurs puces.
    enum class VueRapport { mois, client, type, travaux };

    explicit EcranRapportMarges(Services services, QWidget *parent = nullptr);

    // Les jours d'une période pour ce jour-là ; `autre` prend la période choisie.
    static PlageDates dates(Periode periode, QDate aujourdhui, std::optional<PlageDates> choisie = std::nullopt);
    // « Marges du 01-02-2025 au 28-02-2025.csv »
    static QString nomExport(PlageDates plage);

    Periode periode() const { return _periode; }
    VueRapport vue() const { return _vue; }
    PlageDates plage() const { return _dates(); }
    bool occupe() const { return _occupe; }
    void choisirPeriode(Periode periode);
    void choisirVue(VueRapport vue);

    ChargeurEtat *chargeur() const { return _chargeur; }
    QToolButton *boutonExporter() const { return _exporter; }
    QLabel *sousTitre() const { return _sousTitre; }
    const QList<OngletEnTete *> &puces() const { return _puces; }
    // La liste du rapport montré ; aucune sans travail facturé.
    ListeMarges *liste() const { return _liste; }

    // Lance l'export ; se termine quand il a fini, réussi ou non.
    QCoro::Task<> exporter();

private:
    PlageDates _dates() const;
    QString _cle() const;
    void _majEnTete();
    QWidget *_contenu(QWidget *parent, const modeles::RapportMarges &rapport);
    void _majListe();
    QCoro::Task<> _choisirPeriode();

    Services _services;
    Periode _periode = Periode::annee;
    std::optional<PlageDates> _choisie;
    VueRapport _vue = VueRapport::mois;
    bool _occupe = false;
    std::optional<modeles::RapportMarges> _rapport;

    QToolButton *_exporter;
    QLabel *_sousTitre;
    QList<OngletEnTete *> _puces;
    QPointer<ChargeurEtat> _chargeur;
    QPointer<ListeMarges> _liste;
    QPointer<QWidget> _puceVues;
};
