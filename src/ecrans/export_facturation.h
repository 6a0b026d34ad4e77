#pragma once
// L'export de facturation : les travaux que le serveur retient pour les états, clients et
// période choisis, groupés par client et cochés, puis envoyés au serveur qui en fait un
// classeur ; le client l'enregistre dans les téléchargements, l'ouvre et lance l'actualisation.

#include "api/modeles/listes.h"
#include "api/modeles/utilisateurs.h"
#include "services.h"
#include "widgets/choix_periode.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QDate>
#include <QList>
#include <QListView>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class ChargeurEtat;
class OngletEnTete;
class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class Formulaire;

// Vrai quand l'utilisateur peut marquer les travaux facturés.
bool peutPreparerFacturation(const modeles::Moi &moi);

// Les clients choisis, dans l'ordre du choix : identifiant et nom.
using ClientsChoisis = QList<QPair<qint64, QString>>;

// L'état d'un ensemble de cases : aucune, toutes ou une partie cochées.
enum class EtatCoches { decoche, coche, mixte };
EtatCoches etatCoches(const QList<qint64> &ids, const QSet<qint64> &coches);

// Le montant d'un travail : celui de la facture, à défaut celui du devis.
std::optional<double> montantFacturation(const modeles::TravailAFacturer &travail);

// Les travaux listés, groupés par client dans l'ordre de leur premier travail ; chaque ligne
// (bande d'un client ou travail) est peinte.
class ModeleFacturation : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        RoleClient = Qt::UserRole, // vrai pour la bande d'un client
        RoleId,                    // le travail d'une ligne de travail
        RoleCoche,                 // EtatCoches, en entier
        RoleMontant,               // le texte du montant, vide sans montant
        RoleSansMontant,           // vrai : l'étiquette « sans montant »
        RoleDetails,               // la ligne grise
        RoleExporte,               // la ligne verte, vide quand le travail n'est pas exporté
        RoleCompte,                // le compte et la somme d'un client
    };

    explicit ModeleFacturation(QObject *parent = nullptr);

    void definir(const QList<modeles::TravailAFacturer> &travaux, const QSet<qint64> &coches);
    // Les cases changent : seules les lignes redessinées sont signalées.
    void definirCoches(const QSet<qint64> &coches);

    // Les travaux dans l'ordre des lignes (groupés).
    const QList<modeles::TravailAFacturer> &travaux() const { return _ordre; }
    // Les identifiants que touche une ligne : tout le groupe pour une bande, le travail sinon.
    QList<qint64> idsDe(int ligne) const;
    bool estClient(int ligne) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    struct Ligne {
        bool client = false;
        QString nom;          // nom du client d'une bande
        QList<int> rangs;     // les travaux de la bande, ou le travail de la ligne
    };
    QList<modeles::TravailAFacturer> _ordre;
    QList<Ligne> _lignes;
    QSet<qint64> _coches;
};

// La liste peinte, à la hauteur de toutes ses lignes (la page défile autour).
class ListeFacturation : public QListView
{
    Q_OBJECT

public:
    ListeFacturation(std::function<void(QList<qint64>, bool)> changer, std::function<void(qint64)> ouvrir,
                     QWidget *parent = nullptr);

    ModeleFacturation *modele() const { return _modele; }
    QRect rectLigne(int ligne) const { return visualRect(_modele->index(ligne)); }
    // Le bouton « Ouvrir la fiche » d'une ligne de travail.
    QRect rectChevron(int ligne) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    class Delegue;
    void _basculer(int ligne);

    ModeleFacturation *_modele;
    std::function<void(QList<qint64>, bool)> _changer;
    std::function<void(qint64)> _ouvrir;
};

// Le choix des clients : une recherche et la liste cochable des clients, lue une fois.
class ChoixClients : public QWidget
{
    Q_OBJECT

public:
    ChoixClients(Services services, ClientsChoisis choisis, QWidget *parent = nullptr);

    const ClientsChoisis &choisis() const { return _choisis; }
    QLineEdit *recherche() const { return _recherche; }
    QListView *liste() const { return _liste; }
    // Le message de la zone de liste (chargement échoué, aucun client) ; vide sinon.
    QString message() const;
    Formulaire *formulaire() const { return _formulaire; }
    QPushButton *boutonToutDecocher() const { return _toutDecocher; }

    // Coche ou décoche le client de cette ligne de la liste montrée.
    void cocher(int ligne, bool coche);

private:
    QCoro::Task<> _charger();
    void _filtrer();
    void _majBoutons();

    Services _services;
    ClientsChoisis _choisis;
    QList<modeles::Client> _clients;
    QList<int> _montres; // rangs des clients montrés
    bool _lus = false;
    QLineEdit *_recherche;
    QListView *_liste;
    QAbstractListModel *_modele;
    QLabel *_message;
    QStackedWidget *_zone;
    Formulaire *_formulaire;
    QPushButton *_toutDecocher;
    friend class ModeleChoixClients;
};

class EcranExportFacturation : public QWidget
{
    Q_OBJECT

public:
    // Les périodes des puces, dans leur ordre.
    enum class Periode { toutes, mois, moisPrecedent, annee, autre };

    EcranExportFacturation(Services services, bool integre, QWidget *parent = nullptr);

    // Les jours d'une période ce jour-là ; aucun pour « toutes dates ».
    static std::optional<PlageDates> dates(Periode periode, QDate aujourdhui,
                                           std::optional<PlageDates> choisie = std::nullopt);
    // « Facturation détaillée Café Zitouna 2026-03-14.xlsx »
    static QString nomExport(const QList<modeles::TravailAFacturer> &travaux, bool detail, QDate aujourdhui);

    bool integre() const { return _integre; }
    const QStringList &etats() const { return _etats; }
    const ClientsChoisis &clients() const { return _clients; }
    Periode periode() const { return _periode; }
    const QSet<qint64> &coches() const { return _coches; }
    bool defautsAppliques() const { return _defautsAppliques; }
    bool occupe() const { return _occupe; }
    bool detail() const { return _detail; }
    // Le classeur reçu que l'enregistrement n'a pas pu écrire ; vide sinon.
    QByteArray classeurEnAttente() const { return _enAttente; }

    // Les actions de filtre.
    void basculerEtat(const QString &code);
    void choisirPeriode(Periode periode);
    void choisirPlage(PlageDates plage);
    void choisirClients(ClientsChoisis clients);
    // Les cases : vrai coche ces travaux, faux les décoche.
    void changerCoches(const QList<qint64> &ids, bool coche);
    void definirDetail(bool detail);

    // Les travaux listés, dans l'ordre de la liste.
    QList<modeles::TravailAFacturer> listes() const;

    ChargeurEtat *chargeur() const { return _chargeur; }
    const QList<OngletEnTete *> &ongletsEtats() const { return _onglets; }
    // Les vues du corps chargé ; aucune avant le premier chargement d'un filtre.
    ListeFacturation *liste() const;
    QAbstractButton *boutonClients() const;
    QAbstractButton *boutonViderClients() const;
    QPushButton *boutonToutCocher() const;
    QPushButton *boutonExporter() const;
    QPushButton *boutonEnregistrer() const;
    QCheckBox *caseDetail() const;
    QLabel *resume() const;
    QWidget *puces() const;
    QWidget *corps() const;

    QCoro::Task<> exporter();
    // Écrit à nouveau le classeur gardé après un enregistrement manqué.
    QCoro::Task<> enregistrerANouveau();
    QCoro::Task<> ouvrirChoixClients();
    QCoro::Task<> ouvrirChoixPeriode();

private:
    class Corps;

    std::optional<PlageDates> _dates() const;
    QString _identite() const;
    void _filtrer(const std::function<void()> &changement);
    void _majEnTete();
    void _majCorps();
    QCoro::Task<QList<modeles::TravailAFacturer>> _charger();
    QCoro::Task<bool> _enregistrer(QByteArray octets, QString nom, qsizetype nombre);

    Services _services;
    bool _integre;
    QStringList _etats{QStringLiteral("a_facturer")};
    ClientsChoisis _clients;
    Periode _periode = Periode::toutes;
    std::optional<PlageDates> _choisie;
    QSet<qint64> _coches;
    bool _defautsAppliques = false;
    bool _occupe = false;
    bool _detail = false;
    QByteArray _enAttente;
    QString _nomEnAttente;
    quint64 _versionFiltres = 0;
    QList<modeles::TravailAFacturer> _travaux;

    QList<OngletEnTete *> _onglets;
    QPointer<ChargeurEtat> _chargeur;
    QPointer<Corps> _corps;
};
