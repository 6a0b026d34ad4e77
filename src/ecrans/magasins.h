#pragma once
// La banque des magasins des clients et de leur mobilier mesuré : la liste par enseigne avec
// sa recherche sans accents et ses filtres de format, le choix d'un magasin pour un point de
// vente, et les fonctions que partagent les deux banques (normaliser, magasinCorrespond…).
// Le formulaire est dans magasins_formulaire.h, la reprise du mobilier dans magasins_reprise.h.

#include "api/modeles/magasins.h"
#include "services.h"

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
class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;
class SectionFichiersBanque;

// ---------------------------------------------------------------------------
// Fonctions partagées

struct FormatMagasin {
    QString cle;
    QString libelle;
    QString pluriel; // libellé de la puce de filtre
};

// Les cinq formats, dans l'ordre des puces.
const QList<FormatMagasin> &formatsMagasin();
// Les enseignes connues d'avance, dans leur ordre.
const QStringList &enseignesConnues();

// Minuscules, accents français repliés (une unité UTF-16 pour une lettre) ; le reste tel quel.
QString normaliser(const QString &texte);
// Le libellé d'un format ; une clé inconnue est rendue telle quelle.
QString libelleFormat(const QString &cle);
// Le texte replié où cherche la recherche : enseigne, nom, gouvernorat et libellé du format.
QString texteRecherche(const modeles::MagasinResume &magasin);
// Vrai quand chaque mot de la recherche se trouve dans le texte du magasin.
bool magasinCorrespond(const modeles::MagasinResume &magasin, const QString &recherche);
// Les mots repliés d'une recherche ; aucun pour un texte vide ou blanc.
QStringList motsRecherche(const QString &recherche);
// Vrai quand le résumé compte au moins un mobilier.
bool aDuMobilier(const modeles::MagasinResume &magasin);
// Le titre d'une ligne : le nom, sinon « Toute l’enseigne ».
QString titreLigneMagasin(const modeles::MagasinResume &magasin);
// La ligne grise sous le titre.
QString sousLigneMagasin(const modeles::MagasinResume &magasin);
// Le lien de carte d'un magasin tel qu'on le confie au système : https ou http seulement ;
// aucun quand le lien enregistré est illisible ou d'un autre schéma.
std::optional<QUrl> lienCarteMagasin(const modeles::MagasinResume &magasin);

// Les magasins chargés et leur texte de recherche replié une fois : chaque frappe ne replie
// plus que la requête.
class RechercheMagasins
{
public:
    RechercheMagasins() = default;
    explicit RechercheMagasins(QList<modeles::MagasinResume> magasins);

    const QList<modeles::MagasinResume> &magasins() const { return _magasins; }
    // Ceux que `garder` retient (tous sans lui) et qui répondent à la recherche, dans l'ordre.
    QList<modeles::MagasinResume> filtrer(const QString &recherche,
                                          const std::function<bool(const modeles::MagasinResume &)> &garder = {}) const;
    // Les rangs de ces magasins dans la liste chargée : rien n'est copié.
    std::vector<int> rangs(const QString &recherche,
                           const std::function<bool(const modeles::MagasinResume &)> &garder = {}) const;

private:
    QList<modeles::MagasinResume> _magasins;
    QStringList _textes;
};

// Le résultat du choix d'un magasin : le magasin nommé et, quand elle a du mobilier,
// la fiche de toute son enseigne.
struct ResultatChoixMagasin {
    std::optional<modeles::MagasinResume> enseigne;
    modeles::MagasinResume magasin;
};
Q_DECLARE_METATYPE(ResultatChoixMagasin)
// Le formulaire se ferme avec le magasin enregistré ; la reprise reçoit des magasins lus.
Q_DECLARE_METATYPE(modeles::Magasin)
Q_DECLARE_METATYPE(modeles::MobilierMagasin)

// La fiche d'enseigne que prend un choix : la première, dans l'ordre reçu, sans nom, de la
// même enseigne (texte exact) et qui a du mobilier.
std::optional<modeles::MagasinResume> enseigneDuChoix(const QList<modeles::MagasinResume> &charges,
                                                     const modeles::MagasinResume &choisi);

// ---------------------------------------------------------------------------
// Liste : les en-têtes d'enseigne et les lignes sont peints, aucune ligne n'est un widget.

class ModeleMagasins : public QAbstractListModel
{
    Q_OBJECT

public:
    enum class Genre { enTete, magasin, ajout };
    enum Role { RoleId = Qt::UserRole, RoleGenre, RoleSousLigne };

    explicit ModeleMagasins(QObject *parent = nullptr);

    // Les magasins montrés, dans l'ordre ; une ligne d'ajout à la fin quand elle est offerte.
    void definir(QList<modeles::MagasinResume> magasins, bool ajout);
    // Les magasins de ces rangs de `tous`, dans l'ordre des rangs.
    void definir(QList<modeles::MagasinResume> tous, const std::vector<int> &rangs, bool ajout);
    // Vrai quand ces rangs de cette liste sont déjà ceux montrés.
    bool montre(const QList<modeles::MagasinResume> &tous, const std::vector<int> &rangs, bool ajout) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    Genre genre(int ligne) const;
    // Le magasin d'une ligne de magasin.
    const modeles::MagasinResume &magasin(int ligne) const;
    // La ligne d'un magasin ; -1 quand il n'est pas montré.
    int ligneDe(qint64 id) const;
    qsizetype nombreMagasins() const { return _nombre; }

private:
    struct Ligne {
        Genre genre;
        int rang; // rang du magasin, pour un en-tête celui du magasin qui suit
    };
    QList<modeles::MagasinResume> _magasins;
    qsizetype _nombre = 0;
    std::vector<Ligne> _lignes;
};

// La vue de la liste : les lignes dans une colonne centrée ; vide, le panneau gris et le
// bouton d'ajout. Le bouton de carte d'une ligne ouvre le lien, le reste de la ligne le magasin.
class ListeMagasins : public QWidget
{
    Q_OBJECT

public:
    static constexpr int largeurColonne = 900;
    static constexpr int hauteurEnTete = 40;
    static constexpr int hauteurLigne = 68;
    static constexpr int hauteurAjout = 72;

    ListeMagasins(std::function<void(qint64)> ouvrir, std::function<void(const modeles::MagasinResume &)> carte,
                  std::function<void()> ajouter, QWidget *parent = nullptr);

    // Montre ces magasins ; la recherche sert au texte de la liste vide.
    void definir(QList<modeles::MagasinResume> magasins, const QString &recherche);
    void definir(QList<modeles::MagasinResume> tous, const std::vector<int> &rangs, const QString &recherche);

    ModeleMagasins *modele() const { return _modele; }
    QListView *vue() const { return _vue; }
    bool vide() const;
    QString texteVide() const;
    QPushButton *boutonAjoutVide() const { return _ajoutVide; }
    // La place du bouton de carte d'une ligne, dans la vue ; vide sans bouton.
    QRect placeCarte(int ligne) const;
    // La place de la ligne entière (hors marges), dans la vue.
    QRect placeLigne(int ligne) const;
    int marge() const;

protected:
    bool eventFilter(QObject *objet, QEvent *event) override;

private:
    class Delegue;
    void _activer(const QModelIndex &index, std::optional<QPoint> point);
    QRect _placeCarte(const QRect &cadre) const;

    std::function<void(qint64)> _ouvrir;
    std::function<void(const modeles::MagasinResume &)> _carte;
    std::function<void()> _ajouter;
    ModeleMagasins *_modele;
    QListView *_vue;
    QStackedLayout *_pile;
    QLabel *_texteVide;
    QPushButton *_ajoutVide = nullptr;
    int _marge = 0;
};

// ---------------------------------------------------------------------------
// Écrans

// La banque : intégrée comme volet de l'accueil, ou poussée comme page.
class EcranMagasins : public QWidget
{
    Q_OBJECT

public:
    EcranMagasins(Services services, bool integre, QWidget *parent = nullptr);

    bool integre() const { return _integre; }
    // Le format choisi ; aucun pour « tous ».
    const std::optional<QString> &format() const { return _format; }
    // Les enseignes offertes au formulaire, refaites à chaque chargement.
    const QStringList &enseignes() const { return _enseignes; }
    // Les magasins montrés, dans l'ordre.
    QList<modeles::MagasinResume> montres() const;

    ChargeurEtat *chargeur() const;
    QLineEdit *champRecherche() const { return _recherche; }
    QList<OngletEnTete *> puces() const { return _puces; }
    ListeMagasins *liste() const { return _liste; }
    QToolButton *boutonNouveau() const { return _boutonNouveau; }
    QToolButton *boutonFermer() const { return _boutonFermer; }
    QLabel *ligneBureau() const { return _ligneBureau; }

    // Les enseignes connues et celles des magasins, sans doublon, triées par code.
    static QStringList listeEnseignes(const QList<modeles::MagasinResume> &magasins);

private:
    QWidget *_construire(QWidget *parent, const QList<modeles::MagasinResume> &magasins);
    std::vector<int> _rangsMontres() const;
    void _filtrer();
    void _poserPuces();
    void _choisirFormat(std::optional<QString> format);
    void _ouvrir(qint64 id);
    void _nouveau();
    void _actualiser();
    void _ouvrirCarte(const modeles::MagasinResume &magasin);

    Services _services;
    bool _integre;
    std::optional<QString> _format;
    QStringList _enseignes;
    QList<modeles::MagasinResume> _charges;
    RechercheMagasins _recherches;

    QPointer<ChargeurEtat> _chargeur;
    QPointer<QWidget> _contenu;
    QLineEdit *_recherche = nullptr;
    QWidget *_rangeePuces = nullptr;
    QList<OngletEnTete *> _puces;
    ListeMagasins *_liste = nullptr;
    QToolButton *_boutonNouveau = nullptr;
    QToolButton *_boutonFermer = nullptr;
    QToolButton *_boutonActualiser = nullptr;
    QLabel *_ligneBureau = nullptr;
};

// Le choix d'un magasin nommé de la banque pour un point de vente ; la page se ferme avec un
// ResultatChoixMagasin, sans valeur quand on la ferme.
class EcranChoixMagasin : public QWidget
{
    Q_OBJECT

public:
    EcranChoixMagasin(Services services, std::optional<qint64> client, QWidget *parent = nullptr);

    bool reseauActif() const { return _reseau; }
    QList<modeles::MagasinResume> offerts() const;
    ChargeurEtat *chargeur() const;
    QLineEdit *champRecherche() const { return _recherche; }
    QList<OngletEnTete *> puces() const { return _puces; }
    ListeMagasins *liste() const { return _liste; }
    QLabel *ligne() const { return _ligne; }

    // Les magasins nommés, puis ceux du client donné.
    static QList<modeles::MagasinResume> nommes(const QList<modeles::MagasinResume> &magasins);
    static QList<modeles::MagasinResume> reseau(const QList<modeles::MagasinResume> &magasins,
                                                std::optional<qint64> client);

private:
    QWidget *_construire(QWidget *parent, const QList<modeles::MagasinResume> &magasins);
    void _filtrer();
    void _poserPuces();
    void _choisir(qint64 id);

    Services _services;
    std::optional<qint64> _client;
    bool _reseau = true;
    QList<modeles::MagasinResume> _charges;
    RechercheMagasins _nommes;
    RechercheMagasins _duReseau;

    QPointer<ChargeurEtat> _chargeur;
    QPointer<QWidget> _contenu;
    QLineEdit *_recherche = nullptr;
    QToolButton *_boutonActualiser = nullptr;
    QLabel *_ligne = nullptr;
    QWidget *_rangeePuces = nullptr;
    QList<OngletEnTete *> _puces;
    ListeMagasins *_liste = nullptr;
};

// La fiche d'un magasin : en-tête et liens de carte, mobilier, habillages, fichiers,
// remarques, sources et traçabilité ; modification et suppression avec le droit
// « gerer_magasins ». Chaque changement rend le magasin entier, montré aussitôt
// (magasins_fiche.cpp).
class EcranMagasin : public QWidget
{
    Q_OBJECT

public:
    EcranMagasin(Services services, qint64 id, QWidget *parent = nullptr);

    qint64 id() const { return _id; }
    ChargeurEtat *chargeur() const;
    // Le magasin montré ; aucun avant le premier chargement.
    std::optional<modeles::Magasin> magasin() const;
    // Vrai pendant la suppression : un second clic n'envoie rien.
    bool suppressionEnCours() const { return _suppression; }

    // Les vues du magasin chargé ; nulles avant lui.
    QWidget *contenu() const { return _vue; }
    SectionFichiersBanque *sectionFichiers() const { return _fichiers; }
    QPushButton *boutonSupprimer() const { return _supprimer; }

    // Met ce magasin à la place du montré, sans rien charger.
    void remplacer(const modeles::Magasin &magasin);
    void modifier();
    void supprimer();
    // Le formulaire d'un mobilier, ou d'un nouveau du type donné.
    void mobilier(std::optional<modeles::MobilierMagasin> piece, std::optional<QString> type);

    // « Ajouté le … par … · modifié le … par … » ; vide sans date de création ni changement signé.
    static QString tracabilite(const modeles::Magasin &magasin);
    // La ligne grise sous le titre.
    static QString sousLigne(const modeles::Magasin &magasin);
    // Les types de mobilier dont la fiche montre la section, dans l'ordre.
    static QStringList typesMontres(const modeles::Magasin &magasin);
    // Le lien d'une ligne des sources qu'on peut confier au système ; aucun pour un texte.
    static std::optional<QUrl> lienSource(const QString &ligne);

private:
    QWidget *_construire(QWidget *parent, const modeles::Magasin &magasin);
    QCoro::Task<modeles::Magasin> _charger();
    bool _peutGerer() const;

    Services _services;
    qint64 _id;
    bool _suppression = false;
    quint64 _remplacements = 0;
    QPointer<ChargeurEtat> _chargeur;
    QPointer<QWidget> _vue;
    QPointer<QVBoxLayout> _colonne;
    SectionFichiersBanque *_fichiers = nullptr; // enfant de _vue, gardée d’un affichage à l’autre
    QPushButton *_supprimer = nullptr; // dans _bas, gardé lui aussi
    QPointer<QWidget> _bas;
};
