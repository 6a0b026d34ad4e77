#pragma once
// La banque des modèles de véhicules à habiller : la liste par marque avec sa recherche sans
// accents qui passe aussi par les jumeaux, ses puces de catégorie, et les tables et règles
// que partagent la liste, la fiche et les formulaires (catégories, pièces, fiabilités,
// estimation du constructeur). La fiche est dans vehicules_fiche.h, les formulaires dans
// vehicules_formulaires.h.

#include "api/modeles/vehicules.h"
#include "services.h"
#include "widgets/chrome.h"

#include <QAbstractListModel>
#include <QList>
#include <QListView>
#include <QMetaType>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <vector>

class ChargeurEtat;
class OngletEnTete;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;
class QToolButton;

// Le formulaire se ferme avec le véhicule enregistré, la fiche le montre.
Q_DECLARE_METATYPE(modeles::Vehicule)

// ---------------------------------------------------------------------------
// Tables et règles partagées

struct CategorieVehicule {
    QString cle;
    QString libelle;
    QString pluriel; // libellé de la puce de filtre
};

struct CodeLibelle {
    QString cle;
    QString libelle;
};

struct FiabiliteVehicule {
    QString cle;
    QString libelle;
    TonEtiquette ton; // ton de l'étiquette dans l'en-tête de la fiche
};

// Les sept catégories, dans l'ordre des puces.
const QList<CategorieVehicule> &categoriesVehicule();
// Les neuf pièces de carrosserie, « autre » en dernier.
const QList<CodeLibelle> &piecesVehicule();
// Les six niveaux de fiabilité des dimensions du constructeur.
const QList<FiabiliteVehicule> &fiabilitesVehicule();
// Les trois dimensions hors tout du constructeur : longueur, largeur, hauteur.
const QList<CodeLibelle> &dimensionsConstructeur();

// Le libellé du premier rang de la table dont la clé vaut le code ; le code lui-même sinon.
template<typename Table>
QString libelleDe(const Table &table, const QString &code)
{
    for (const auto &rang : table) {
        if (rang.cle == code)
            return rang.libelle;
    }
    return code;
}
QString libelleCategorie(const QString &code);
// Le ton d'un niveau de fiabilité ; alerte pour un niveau inconnu.
TonEtiquette tonFiabilite(const QString &code);

// Le texte replié où cherche la recherche : marque, modèle, génération, années, carrosserie
// et version, puis les jumeaux quand ils comptent.
QString texteRechercheVehicule(const modeles::VehiculeResume &vehicule, bool avecJumeaux);
// Vrai quand chaque mot de la recherche se trouve dans le texte du véhicule.
bool vehiculeCorrespond(const modeles::VehiculeResume &vehicule, const QString &recherche, bool avecJumeaux = true);
// La ligne de détail grise d'une ligne de la liste.
QString detailVehicule(const modeles::VehiculeResume &vehicule);
// La ligne des jumeaux d'un véhicule trouvé par eux seuls ; vide sinon.
QString ligneJumeaux(const modeles::VehiculeResume &vehicule, const QString &recherche);

// Chaque suite d'au moins trois chiffres lue en millimètres et écrite en centimètres.
QString mmEnCm(const QString &texte);
// L'estimation hors tout d'une pièce d'un fourgon ou d'une fourgonnette ; aucune sinon.
std::optional<QString> estimationConstructeur(const modeles::Vehicule &vehicule, const QString &piece);
// Le texte coupé entre les mots à cette largeur, au plus `maximum` lignes, la dernière
// finie d'une ellipse quand le texte déborde.
QStringList lignesCoupeesVehicule(const QString &texte, const QFont &police, int largeur, int maximum);
// Le lien d'une ligne de sources, tel qu'on le confie au système : https ou http seulement ;
// aucun pour une ligne qui n'est pas une adresse web.
std::optional<QUrl> lienSourceVehicule(const QString &ligne);

// Les véhicules chargés et leurs textes repliés une fois : chaque frappe ne replie plus
// que la requête.
class RechercheVehicules
{
public:
    RechercheVehicules() = default;
    explicit RechercheVehicules(QList<modeles::VehiculeResume> vehicules);

    const QList<modeles::VehiculeResume> &vehicules() const { return _vehicules; }
    // Les rangs des véhicules de la catégorie (toutes sans elle) qui répondent à la recherche.
    std::vector<int> rangs(const QString &recherche, const std::optional<QString> &categorie) const;

private:
    QList<modeles::VehiculeResume> _vehicules;
    QStringList _textes; // avec les jumeaux
};

// ---------------------------------------------------------------------------
// Liste : les en-têtes de marque et les lignes sont peints, aucune ligne n'est un widget.

class ModeleVehicules : public QAbstractListModel
{
    Q_OBJECT

public:
    enum class Genre { enTete, vehicule, ajout };
    enum Role { RoleId = Qt::UserRole, RoleGenre, RoleDetail, RoleVersion, RoleJumeaux, RoleMesure };

    explicit ModeleVehicules(QObject *parent = nullptr);

    // Les véhicules de ces rangs de `tous`, dans l'ordre ; la recherche donne la ligne des
    // jumeaux ; une ligne d'ajout à la fin quand elle est offerte.
    void definir(QList<modeles::VehiculeResume> tous, const std::vector<int> &rangs, const QString &recherche,
                 bool ajout);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    Genre genre(int ligne) const;
    const modeles::VehiculeResume &vehicule(int ligne) const;
    // La ligne d'un véhicule ; -1 quand il n'est pas montré.
    int ligneDe(qint64 id) const;
    qsizetype nombreVehicules() const { return _nombre; }

private:
    struct Ligne {
        Genre genre;
        int rang; // rang du véhicule ; pour un en-tête, celui du véhicule qui suit
        QString jumeaux;
    };
    QList<modeles::VehiculeResume> _vehicules;
    qsizetype _nombre = 0;
    std::vector<Ligne> _lignes;
};

// La vue de la liste : les lignes dans une colonne centrée ; vide, le panneau gris et le
// bouton d'ajout.
class ListeVehicules : public QWidget
{
    Q_OBJECT

public:
    static constexpr int largeurColonne = 900;
    static constexpr int hauteurEnTete = 40;
    static constexpr int hauteurLigne = 64;
    static constexpr int hauteurAjout = 72;

    ListeVehicules(std::function<void(qint64)> ouvrir, std::function<void()> ajouter, QWidget *parent = nullptr);

    void definir(QList<modeles::VehiculeResume> tous, const std::vector<int> &rangs, const QString &recherche);

    ModeleVehicules *modele() const { return _modele; }
    QListView *vue() const { return _vue; }
    bool vide() const;
    QString texteVide() const;
    QPushButton *boutonAjoutVide() const { return _ajoutVide; }
    // La place de la ligne entière (hors marges), dans la vue.
    QRect placeLigne(int ligne) const;
    int marge() const { return _marge; }

protected:
    bool eventFilter(QObject *objet, QEvent *event) override;

private:
    class Delegue;
    void _activer(const QModelIndex &index, std::optional<QPoint> point);

    std::function<void(qint64)> _ouvrir;
    std::function<void()> _ajouter;
    ModeleVehicules *_modele;
    QListView *_vue;
    QStackedLayout *_pile;
    QLabel *_texteVide;
    QWidget *_hoteVide;
    QPushButton *_ajoutVide = nullptr;
    int _marge = 0;
};

// ---------------------------------------------------------------------------
// Écran

// La banque : intégrée comme volet de l'accueil, ou poussée comme page.
class EcranVehicules : public QWidget
{
    Q_OBJECT

public:
    EcranVehicules(Services services, bool integre, QWidget *parent = nullptr);

    bool integre() const { return _integre; }
    // La catégorie choisie ; aucune pour « tous ».
    const std::optional<QString> &categorie() const { return _categorie; }
    // Les véhicules montrés, dans l'ordre.
    QList<modeles::VehiculeResume> montres() const;

    ChargeurEtat *chargeur() const;
    QLineEdit *champRecherche() const { return _recherche; }
    QList<OngletEnTete *> puces() const { return _puces; }
    ListeVehicules *liste() const { return _liste; }
    QToolButton *boutonNouveau() const { return _boutonNouveau; }
    QToolButton *boutonMagasins() const { return _boutonMagasins; }
    QToolButton *boutonFermer() const { return _boutonFermer; }
    QLabel *ligneBureau() const { return _ligneBureau; }

private:
    QWidget *_construire(QWidget *parent, const QList<modeles::VehiculeResume> &vehicules);
    void _filtrer();
    void _poserPuces();
    void _choisirCategorie(std::optional<QString> categorie);
    void _suivreBureau(bool bureau);
    void _ouvrir(qint64 id);
    void _nouveau();
    void _magasins();
    void _actualiser();

    Services _services;
    bool _integre;
    std::optional<QString> _categorie;
    RechercheVehicules _recherches;

    QPointer<ChargeurEtat> _chargeur;
    QPointer<QWidget> _contenu;
    QLineEdit *_recherche = nullptr;
    QWidget *_rangeePuces = nullptr;
    QList<OngletEnTete *> _puces;
    ListeVehicules *_liste = nullptr;
    QToolButton *_boutonNouveau = nullptr;
    QToolButton *_boutonMagasins = nullptr;
    QToolButton *_boutonFermer = nullptr;
    QToolButton *_boutonActualiser = nullptr;
    QLabel *_ligneBureau = nullptr;
};
