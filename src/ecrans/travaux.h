#pragma once
// La liste des travaux de l'onglet « travaux » : une liste de cartes avec une recherche, ou le
// tableau de production, une colonne par étape du flux. Le serveur filtre ; un toucher sur
// une carte ouvre la fiche du travail. L'accueil garde un pointeur sur l'écran pour l'ouvrir
// en recherche ou sur le tableau.

#include "api/modeles/listes.h"
#include "api/modeles/stock.h"
#include "services.h"
#include "widgets/carte_travail.h"

#include <QAbstractButton>
#include <QAbstractListModel>
#include <QList>
#include <QListView>
#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <QStyledItemDelegate>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <vector>

class ChargeurEtat;
class QAction;
class Cloche;
class OngletEnTete;
class QLabel;
class QLineEdit;
class QTimer;
class QToolButton;
class QVBoxLayout;

// ---------------------------------------------------------------------------
// Liste des cartes : seules les cartes visibles sont dessinées, aucune n'est un widget.

// Les travaux de la liste, avec le contenu de chaque carte et sa hauteur, calculés à la demande.
class ModeleTravaux : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit ModeleTravaux(QList<modeles::TravailCarte> travaux, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    const modeles::TravailCarte &travail(int ligne) const { return _travaux.at(ligne); }
    const ContenuCarte &contenu(int ligne) const;
    // La hauteur exacte de la carte à cette largeur, mesurée puis gardée.
    int hauteur(int ligne, int largeur) const;
    // L'exacte quand elle est déjà mesurée à cette largeur, l'estimée sinon (aucun texte mesuré).
    int hauteurConnue(int ligne, int largeur) const;
    bool mesuree(int ligne, int largeur) const;

private:
    struct Memoire {
        std::optional<ContenuCarte> contenu;
        int largeur = -1;
        int hauteur = 0;
        bool exacte = false;
    };
    QList<modeles::TravailCarte> _travaux;
    mutable std::vector<Memoire> _memoire;
};

// La liste des cartes en mode liste, centrée dans une colonne de 900, 12 entre les cartes.
// La mise en page prend pour chaque carte une hauteur qui ne mesure aucun texte ; la première
// page est mesurée exactement avant d'être montrée, les autres cartes ensuite, par lots, et
// celles qui ne tiennent pas dans leur estimation refont la mise en page.
class ListeTravaux : public QListView
{
    Q_OBJECT

public:
    static constexpr int largeurColonne = 900;
    static constexpr int ecart = 12;
    static constexpr int espaceInitial = 16;

    ListeTravaux(QList<modeles::TravailCarte> travaux, std::function<void(qint64)> ouvrir,
                 QWidget *parent = nullptr);

    ModeleTravaux *modele() const { return _modele; }
    // Marge de chaque côté de la colonne et espace sous la dernière carte.
    int marge() const;
    int espaceFinal() const;
    // Le cadre d'une carte (sa largeur, sa hauteur de mise en page), hors des écarts.
    QRect cadreCarte(int ligne) const;
    // La place d'une carte dans la vue.
    QRect placeCarte(int ligne) const;
    // Chaque carte a sa hauteur exacte pour la largeur présente.
    bool toutMesure() const;

    void doItemsLayout() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    class Delegue;
    int _largeurCartes() const;
    void _mesurerLot();

    ModeleTravaux *_modele;
    std::function<void(qint64)> _ouvrir;
    QTimer *_mesure;
    int _prochaine = 0;
    int _largeurMesuree = -1;
    int _marge = 16;
    bool _bureau = false;
    QPoint _dernierClic;
    bool _suivi = false;
};

// ---------------------------------------------------------------------------
// Tableau de production

// La carte compacte d'une colonne du tableau.
class CarteEtape : public QAbstractButton
{
    Q_OBJECT

public:
    CarteEtape(modeles::TravailCarte travail, std::function<void()> toucher, QWidget *parent = nullptr);

    const modeles::TravailCarte &travail() const { return _travail; }
    // Les textes montrés, de haut en bas : la première ligne, le titre, le client.
    QString premiereLigne() const;
    QStringList textesMarques() const; // étiquettes puis puces, dans l'ordre

    // Le jour d'échéance (jj/MM), seulement avec une date de livraison et une étape connue au plus 11.
    static std::optional<QString> echeance(const modeles::TravailCarte &travail);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    modeles::TravailCarte _travail;
    QLabel *_premiere;
    QStringList _marques;
};

// Le tableau : ses colonnes côte à côte à partir de 900 de large (248 chacune, une barre de
// défilement toujours là), l'une sous l'autre en dessous.
class TableauProduction : public QWidget
{
    Q_OBJECT

public:
    static constexpr int seuilLarge = 900;
    static constexpr int largeurColonne = 248;
    static constexpr int hauteurMinColonne = 420;

    TableauProduction(QList<modeles::ColonneProduction> colonnes, QString filtre,
                      std::function<void(qint64)> ouvrir, QWidget *parent = nullptr);

    // Le nombre de travaux de toutes les colonnes, sauf « À facturer ».
    static qint64 compte(const QList<modeles::ColonneProduction> &colonnes);
    // Toutes les colonnes avec le filtre « tous », sinon celles qui ont des travaux.
    static QList<modeles::ColonneProduction> montrees(const QList<modeles::ColonneProduction> &colonnes,
                                                      const QString &filtre);
    // La ligne au-dessus du tableau.
    static QString texteLigne(qint64 compte, const QString &filtre, qsizetype colonnesMontrees, bool large);

    bool large() const { return _large.value_or(false); }
    QLabel *ligne() const { return _ligne; }
    // La rangée défilante des colonnes du tableau large ; aucune sinon.
    QScrollArea *rangee() const { return _rangee; }
    // Les colonnes montrées, dans l'ordre du serveur.
    QList<QWidget *> colonnes() const;

    // Position de la rangée, gardée par l'écran d'un chargement à l'autre.
    int defilement() const;
    void definirDefilement(int position);

Q_SIGNALS:
    void dispositionChangee(bool large);
    void defilementChange(int position);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void _disposer(bool large);

    QList<modeles::ColonneProduction> _colonnes;
    QString _filtre;
    std::function<void(qint64)> _ouvrir;
    std::optional<bool> _large;
    int _defilement = 0;
    bool _restaurer = false;
    QWidget *_contenu = nullptr;
    QLabel *_ligne = nullptr;
    QPointer<QScrollArea> _rangee;
};

// ---------------------------------------------------------------------------
// L'écran

class EcranTravaux : public QWidget
{
    Q_OBJECT

public:
    static constexpr int pauseRecherche = 350; // millisecondes

    EcranTravaux(Services services, bool parEtape, QWidget *parent = nullptr);
    ~EcranTravaux() override;

    // En mode liste, le focus dans la recherche après l'image suivante ; le compteur ne bouge pas.
    void rechercher();
    // Le tableau, sur ce filtre, rechargé.
    void afficherParEtape(const QString &filtre);

    bool parEtape() const { return _parEtape; }
    const QString &filtre() const { return _filtre; }
    bool mesTravaux() const { return _mesTravaux; }
    bool cloturesAussi() const { return _cloturesAussi; }
    int compteur() const { return _compteur; }
    const QList<modeles::Machine> &machines() const { return _machines; }

    // La clé du chargeur montré : « liste/… » ou « etapes/… ».
    QString cleChargeur() const;
    ChargeurEtat *chargeur() const;
    QLineEdit *champRecherche() const { return _recherche; }
    QTimer *minuterieRecherche() const { return _minuterie; }
    Cloche *cloche() const { return _cloche; }
    QAbstractButton *boutonParEtape() const { return _boutonParEtape; }
    QAbstractButton *boutonListe() const { return _boutonListe; }
    QToolButton *boutonActualiser() const { return _actualiser; }
    // Les onglets de la rangée : filtres, puis, en mode liste, les deux bascules.
    QList<OngletEnTete *> onglets() const { return _onglets; }

private:
    void _changerMode(bool parEtape);
    void _choisirFiltre(const QString &code);
    void _recharger();
    void _actualiserEnTete();
    void _remplacerChargeur();
    void _actualiserActualisation();
    void _rechercheTapee();
    void _effacerRecherche();
    void _ouvrir(qint64 id);
    void _voirAlertes();
    static QCoro::Task<> _chargerMachines(QPointer<EcranTravaux> ecran);

    Services _services;
    bool _parEtape;
    QString _filtre = QStringLiteral("tous");
    bool _mesTravaux = false;
    bool _cloturesAussi = false;
    int _compteur = 0;
    QList<modeles::Machine> _machines;
    int _defilementTableau = 0;

    Cloche *_cloche;
    QToolButton *_actualiser;
    QAbstractButton *_boutonParEtape;
    QAbstractButton *_boutonListe;
    QWidget *_blocRecherche;
    QLineEdit *_recherche;
    QAction *_effacer;
    QTimer *_minuterie;
    QWidget *_rangeeOnglets;
    QList<OngletEnTete *> _onglets;
    QVBoxLayout *_corps;
    QPointer<ChargeurEtat> _chargeur;
    // Le rechargement sur place de la vue montrée ; aucun pour le tableau large.
    std::function<void()> _rechargerSurPlace;
};
