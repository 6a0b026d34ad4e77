#pragma once
// Les pièces fournisseur (factures et bons de livraison lus par le serveur) : leur import,
// leur liste, la saisie de leurs lignes et l'écran qui les vérifie puis les entre en stock ;
// et le journal des mouvements de stock, page par page.

#include "api/corps.h"
#include "api/modeles/stock.h"
#include "services.h"

#include <QAbstractListModel>
#include <QDate>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStyledItemDelegate>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class ChargeurEtat;
class QAbstractButton;
class ErreurChargement;
class IndicateurChargement;
class QListView;
class QPushButton;
class QStackedLayout;
class QToolButton;
class Vide;
template<typename T>
class BoutonsChoix;

// ---------------------------------------------------------------------------
// Saisie des lignes

// Ce qu'une ligne lue donne dans le stock d'un article : une quantité dans l'unité de
// l'article, ou un nombre de rouleaux entiers ; rien quand on ne peut pas le calculer.
struct EntreeStock {
    std::optional<double> quantite;
    std::optional<qint64> rouleaux;

    bool operator==(const EntreeStock &) const = default;
};

EntreeStock entreeEnStock(const modeles::ArticleStock &article, const modeles::LignePiece &ligne);

// Une ligne de la pièce à l'écran : l'article choisi, cochée ou non, et ses trois textes.
class LigneSaisie
{
public:
    LigneSaisie(std::optional<modeles::LignePiece> ligne, std::optional<modeles::ArticleStock> article);

    std::optional<modeles::LignePiece> ligne;
    QString champRouleaux;
    QString champQuantite;
    QString champMontant;
    std::optional<modeles::ArticleStock> article;
    bool retenue = true;
    bool enRouleaux = true;

    // Choisit l'article et remplit les quantités ; `proposition` reprend celle du serveur.
    void choisir(std::optional<modeles::ArticleStock> choisi, bool proposition = false);
    // Passe des rouleaux aux mètres (ou l'inverse) en gardant la quantité saisie.
    void basculer(bool rouleaux);
    // La quantité qui entre en stock, dans l'unité de l'article ; aucune tant qu'il manque.
    std::optional<double> entree() const;
    // L'article choisi se compte en rouleaux de longueur connue.
    bool aRouleaux() const;
    // Compté en rouleaux à l'écran.
    bool parRouleaux() const { return aRouleaux() && enRouleaux; }
};

// ---------------------------------------------------------------------------
// Journal des mouvements

// Les mouvements chargés, dans l'ordre reçu ; une page de plus s'ajoute à la fin.
class ModeleMouvements : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role { RoleDetail = Qt::UserRole + 1, RoleQuantite, RoleStock, RoleTravail, RoleNote, RoleLien };

    ModeleMouvements(bool montreArticle, bool voitCouts, bool lienPiece, QObject *parent = nullptr);

    void vider();
    void ajouter(const QList<modeles::MouvementStock> &mouvements);
    const modeles::MouvementStock &mouvement(int ligne) const { return _mouvements.at(ligne); }
    const QList<modeles::MouvementStock> &mouvements() const { return _mouvements; }
    bool montreArticle() const { return _montreArticle; }
    // La ligne mène à une pièce fournisseur.
    bool mene(const modeles::MouvementStock &m) const { return m.piece && _lienPiece; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    QString detail(const modeles::MouvementStock &m) const;

private:
    QList<modeles::MouvementStock> _mouvements;
    bool _montreArticle;
    bool _voitCouts;
    bool _lienPiece;
};

// Les lignes du journal, peintes : barre de ton, colonne du milieu, quantité à droite.
class DelegueMouvements : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// La liste du journal : lignes peintes, mesurées par lots, défilement au pixel.
void preparerVueMouvements(QListView *vue);

// Le journal : filtres par type, lignes peintes, « Voir les mouvements plus anciens ».
class JournalStock : public QWidget
{
    Q_OBJECT

public:
    JournalStock(Services services, std::optional<qint64> article, QWidget *parent = nullptr);

    std::optional<qint64> article() const { return _article; }
    std::optional<QString> filtre() const { return _filtre; }
    qint64 pagesChargees() const { return _pages; }
    bool suivante() const { return _suivante; }
    bool chargement() const { return _chargement; }

    // Comme la puce du filtre : repart de la première page.
    void choisirFiltre(std::optional<QString> type);
    // Comme le tirage de la liste ; se termine quand la page est arrivée.
    QCoro::Task<> rafraichir();
    // La page suivante, comme le bouton.
    void chargerSuite();

    ModeleMouvements *modele() const { return _modele; }
    QListView *vue() const { return _vue; }
    BoutonsChoix<QString> *filtres() const { return _filtres; }
    QPushButton *boutonPlusAnciens() const { return _plusAnciens; }
    IndicateurChargement *indicateur() const { return _indicateur; }
    ErreurChargement *panneauErreur() const;
    Vide *panneauVide() const { return _vide; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _actualiser();
    void _ouvrir(const QModelIndex &index);
    static QCoro::Task<> _charger(QPointer<JournalStock> journal, bool depuisDebut);

    Services _services;
    std::optional<qint64> _article;
    std::optional<QString> _filtre;
    qint64 _pages = 0;
    bool _suivante = true;
    bool _chargement = false;
    bool _demarre = false;
    std::exception_ptr _erreur;
    // Chaque départ de la première page rend caduques les réponses attendues.
    quint64 _generation = 0;

    ModeleMouvements *_modele;
    QStackedLayout *_pile;
    QWidget *_contenu;
    BoutonsChoix<QString> *_filtres;
    Vide *_vide;
    QListView *_vue;
    IndicateurChargement *_indicateur;
    QPushButton *_plusAnciens;
    QPointer<ErreurChargement> _panneauErreur;
};

// La page d'historique d'un article : son stock, puis son journal.
class EcranMouvements : public QWidget
{
    Q_OBJECT

public:
    EcranMouvements(Services services, modeles::ArticleStock article, QWidget *parent = nullptr);

    JournalStock *journal() const { return _journal; }

private:
    JournalStock *_journal;
};

// ---------------------------------------------------------------------------
// Import et liste

// Les extensions permises d'une pièce à importer.
QStringList extensionsPiece();

// Choisit un fichier et le fait lire ; aucun quand rien n'est envoyé, faux quand l'écran de
// la pièce lue s'est fermé sans réception ni suppression, vrai sinon.
QCoro::Task<std::optional<bool>> lirePiece(QWidget *contexte, Services services);
// Pousse l'écran de la pièce ; vrai quand il s'est fermé après réception ou suppression.
QCoro::Task<bool> ouvrirPiece(QWidget *contexte, Services services, modeles::PieceFournisseur piece);
// Lit la pièce puis l'ouvre.
QCoro::Task<> ouvrirPieceParId(QWidget *contexte, Services services, qint64 id);

// Le dialogue de lecture, sans bouton, qu'on ne ferme ni d'un clic ni d'Échap.
class LectureEnCours;

// Les pièces importées : « à vérifier », puis « réceptionnées ».
class ListePieces : public QWidget
{
    Q_OBJECT

public:
    ListePieces(Services services, std::function<void()> apres, QWidget *parent = nullptr);

    ChargeurEtat *chargeur() const { return _chargeur; }
    // Les lignes montrées, dans l'ordre, avec leur pièce.
    QList<QAbstractButton *> lignes() const;
    QCoro::Task<> recharger();

private:
    QWidget *_construire(QWidget *parent, const QList<modeles::PieceFournisseur> &pieces);
    static QCoro::Task<> _ouvrir(QPointer<ListePieces> liste, modeles::PieceFournisseur piece);

    Services _services;
    std::function<void()> _apres;
    ChargeurEtat *_chargeur = nullptr;
    QPointer<QWidget> _vue;
};

// ---------------------------------------------------------------------------
// Vérification d'une pièce

class QComboBox;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;
class ChampDate;

// Une pièce telle que le serveur l'a lue : vérifiée ligne à ligne puis entrée en stock,
// relue ou supprimée ; en lecture seule une fois réceptionnée. Se ferme avec vrai après
// une réception ou une suppression.
class EcranPiece : public QWidget
{
    Q_OBJECT

public:
    EcranPiece(Services services, modeles::PieceFournisseur piece, QWidget *parent = nullptr);

    const modeles::PieceFournisseur &piece() const { return _piece; }
    const std::optional<QList<modeles::ArticleStock>> &articles() const { return _articles; }
    const QList<modeles::Fournisseur> &fournisseurs() const { return _fournisseurs; }
    QList<LigneSaisie> &lignes() { return _lignes; }
    const QString &type() const { return _type; }
    std::optional<qint64> fournisseur() const { return _fournisseur; }
    const QString &numero() const { return _numero; }
    std::optional<QDate> date() const { return _date; }
    bool occupe() const { return _occupe; }

    // Les actions, comme depuis le menu et le bouton principal.
    void receptionner();
    void relire();
    void supprimer();
    void ajouterLigne();
    // Le corps envoyé à la réception ; aucun quand la saisie s'arrête sur un message.
    std::optional<Corps> corpsReception(QString *message = nullptr) const;

    QPushButton *boutonPrincipal() const { return _principal; }
    QToolButton *boutonMenu() const { return _menu; }
    QWidget *corpsEcran() const { return _corps; }
    // Après chaque changement : le corps se refait, les champs gardent leur texte.
    void actualiser();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *objet, QEvent *event) override;

private:
    bool _voit(const QString &droit) const;
    bool _voitFichier() const;
    void _remplir(const modeles::PieceFournisseur &piece);
    void _construire();
    QWidget *_enTete();
    QWidget *_champsPiece();
    QWidget *_ligne(int n, qsizetype rang);
    QWidget *_lignesRecues();
    QString _lu(const modeles::LignePiece &ligne) const;
    QString _origine(const LigneSaisie &ligne) const;
    static QCoro::Task<> _charger(QPointer<EcranPiece> ecran);
    static QCoro::Task<> _receptionner(QPointer<EcranPiece> ecran, Corps corps);
    static QCoro::Task<> _relire(QPointer<EcranPiece> ecran);
    static QCoro::Task<> _supprimer(QPointer<EcranPiece> ecran);
    static QCoro::Task<> _voirPiece(QPointer<EcranPiece> ecran);

    Services _services;
    modeles::PieceFournisseur _piece;
    std::optional<QList<modeles::ArticleStock>> _articles;
    QList<modeles::Fournisseur> _fournisseurs;
    std::exception_ptr _erreur;
    QList<LigneSaisie> _lignes;
    QString _type;
    std::optional<qint64> _fournisseur;
    QString _numero;
    std::optional<QDate> _date;
    bool _occupe = false;
    bool _demarre = false;

    QToolButton *_menu = nullptr;
    QStackedLayout *_pile = nullptr;
    QScrollArea *_defilement = nullptr;
    QWidget *_corps = nullptr;
    QWidget *_barreBas = nullptr;
    QPushButton *_principal = nullptr;
    QWidget *_attente = nullptr;
    QPointer<QWidget> _panneauErreur;
};
