#pragma once
// L'écran du stock : intégré à l'accueil, ou poussé comme page sur un article ; et les
// textes qui décrivent un article partout où il se montre (stock, saisies, machines).

#include "api/modeles/stock.h"
#include "services.h"
#include "widgets/chrome.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <vector>

#include <optional>

// Les onglets de l'écran : les cinq formes d'article, puis le journal et les réglages.
enum class VueStock { rouleaux, auMetre, plaques, encres, consommables, mouvements, pieces, parametrage, fournisseurs };

// La forme d'article d'un onglet d'articles ; vide pour les autres onglets.
QString formeDe(VueStock vue);
bool ongletArticles(VueStock vue);

// Les articles d'un onglet dans l'ordre montré : l'article mis en avant d'abord, puis le
// stock du plus grand au plus petit, à stock égal la désignation par codes de caractères ;
// l'ordre reçu départage le reste.
QList<modeles::ArticleStock> trierArticles(const QList<modeles::ArticleStock> &articles, std::optional<qint64> enAvant);
// Les rangs des articles dans cet ordre.
std::vector<int> rangsTries(const QList<modeles::ArticleStock> &articles, std::optional<qint64> enAvant);
// La ligne de la valeur du stock dans l'en-tête.
QString valeurStock(const QList<modeles::ArticleStock> &articles);
// L'autonomie arrondie au jour, moitiés loin de zéro.
qint64 joursAutonomie(double jours);

// Les articles d'un onglet, triés ; une ligne par article, sept colonnes pour le tableau.
class ModeleArticles : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Colonne { article, stock, equivalent, seuil, sorti, autonomie, etat, nombreColonnes };
    enum Role { RoleSousTexte = Qt::UserRole + 1, RoleEnAvant, RoleTon, RoleId };

    explicit ModeleArticles(QObject *parent = nullptr);

    // Trie et montre ces articles ; `enAvant` passe en tête.
    void definir(QList<modeles::ArticleStock> articles, std::optional<qint64> enAvant);
    const modeles::ArticleStock &articleA(int ligne) const { return _tous.at(_ordre.at(std::size_t(ligne))); }
    // Les articles dans l'ordre des lignes.
    QList<modeles::ArticleStock> articles() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Les textes d'une ligne de la liste étroite : sous la désignation, puis la quantité.
    static QString sousTexteLigne(const modeles::ArticleStock &a);
    static QString sousTexteTableau(const modeles::ArticleStock &a);
    static QString texteStock(const modeles::ArticleStock &a);
    static std::optional<QString> texteBobines(const modeles::ArticleStock &a);

private:
    QList<modeles::ArticleStock> _tous;
    std::vector<int> _ordre;
    std::optional<qint64> _enAvant;
};

class QListView;
class QVBoxLayout;
class QTableView;
class QStackedLayout;
class Vide;

// Le contenu d'un onglet d'articles : la liste peinte sous 860 de large, le tableau à partir
// de 860, le panneau vide sans article. Un clic ouvre la fiche de l'article.
class VueArticles : public QWidget
{
    Q_OBJECT

public:
    static constexpr int seuilTableau = 860;

    VueArticles(Services services, std::function<QCoro::Task<>()> recharger, QWidget *parent = nullptr);

    void definir(QList<modeles::ArticleStock> articles, std::optional<qint64> enAvant);

    ModeleArticles *modele() const { return _modele; }
    QListView *liste() const { return _liste; }
    QTableView *tableau() const { return _tableau; }
    Vide *panneauVide() const { return _vide; }
    // Le tableau est montré (largeur d'au moins 860).
    bool enTableau() const;
    // Comme un clic sur la ligne.
    void ouvrir(int ligne);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _disposer();
    static QCoro::Task<> _ouvrir(QPointer<VueArticles> vue, modeles::ArticleStock article);

    Services _services;
    std::function<QCoro::Task<>()> _recharger;
    ModeleArticles *_modele;
    QStackedLayout *_pile;
    QWidget *_pageVide;
    Vide *_vide;
    QWidget *_pageListe;
    QListView *_liste;
    QWidget *_pageTableau;
    QTableView *_tableau;
};

class ChargeurEtat;
class EnTeteBleu;
class OngletEnTete;
class QLabel;
class QPushButton;
class QShortcut;
class QToolButton;

// L'écran du stock : les articles par forme avec la valeur du stock, le journal, les pièces
// fournisseur et les réglages ; la réception, l'import d'une pièce et l'inventaire en tête.
class EcranStock : public QWidget
{
    Q_OBJECT

public:
    EcranStock(Services services, std::optional<qint64> article, bool integre, QWidget *parent = nullptr);

    // L'article sur lequel l'écran s'ouvre ; aucun pour la liste entière.
    std::optional<qint64> article() const { return _article; }
    bool integre() const { return _integre; }

    // L'onglet montré ; aucun avant la première liste.
    std::optional<VueStock> vue() const { return _vue; }
    void choisir(VueStock vue);
    // Les onglets montrés, dans l'ordre, avec leur libellé.
    QList<std::pair<VueStock, QString>> onglets() const;
    QList<OngletEnTete *> boutonsOnglets() const { return _boutonsOnglets; }
    const QList<modeles::ArticleStock> &articles() const { return _articles; }
    ChargeurEtat *chargeur() const { return _chargeur; }
    QLabel *ligneValeur() const { return _valeur; }
    QPushButton *boutonReception() const { return _reception; }
    QPushButton *boutonPiece() const { return _piece; }
    QPushButton *boutonInventaire() const { return _inventaire; }
    // La vue sous l'en-tête : VueArticles, JournalStock, ListePieces, ParametrageStock ou ListeFournisseurs.
    QWidget *vueCourante() const { return _courante; }
    VueArticles *vueArticles() const { return _vueArticles; }
    int versionPieces() const { return _versionPieces; }

    // Recharge la liste des articles ; se termine quand elle est arrivée.
    QCoro::Task<> recharger();

protected:
    void showEvent(QShowEvent *event) override;

private:
    VueStock _vueInitiale() const;
    bool _peut(const QString &droit) const;
    QWidget *_construire(QWidget *parent, const QList<modeles::ArticleStock> &articles);
    void _actualiser();
    void _placerOnglets();
    void _placerVue(bool refaire);
    static QCoro::Task<> _receptionner(QPointer<EcranStock> ecran);
    static QCoro::Task<> _importer(QPointer<EcranStock> ecran);
    static QCoro::Task<> _inventorier(QPointer<EcranStock> ecran);

    Services _services;
    std::optional<qint64> _article;
    bool _integre;
    std::optional<VueStock> _vue;
    VueStock _vueMontree = VueStock::rouleaux;
    int _versionPieces = 0;
    int _versionMontree = -1;
    bool _abonne = false;
    QList<modeles::ArticleStock> _articles;

    ChargeurEtat *_chargeur = nullptr;
    QPointer<QWidget> _contenu;
    QLabel *_texteBureau = nullptr;
    QLabel *_valeur = nullptr;
    QWidget *_actions = nullptr;
    QPushButton *_reception = nullptr;
    QPushButton *_piece = nullptr;
    QPushButton *_inventaire = nullptr;
    QToolButton *_actualiserBouton = nullptr;
    QPointer<QShortcut> _f5;
    QWidget *_rangeeOnglets = nullptr;
    QList<OngletEnTete *> _boutonsOnglets;
    QList<std::pair<VueStock, QString>> _ongletsMontres;
    QVBoxLayout *_corps = nullptr;
    QPointer<QWidget> _courante;
    VueArticles *_vueArticles = nullptr;
};

// ---------------------------------------------------------------------------
// Descriptions d'un article

// La description d'un article sur une ligne, selon sa forme.
QString detailArticle(const modeles::ArticleStock &article);
// Le coût d'achat : par unité de prix, et par rouleau quand la longueur du rouleau est connue.
QString coutArticle(const modeles::ArticleStock &article);
// L'unité du prix : celle de l'article, « plaques » dite « plaque ».
QString uniteDePrix(const modeles::ArticleStock &article);

// L'étiquette de l'état de stock d'un article : son ton et son libellé.
struct EtatArticle {
    TonEtiquette ton;
    QString libelle;
};
EtatArticle etatArticle(const QString &etat);
// L'étiquette elle-même, prête à poser.
Etiquette *etiquetteEtat(const QString &etat, QWidget *parent = nullptr);

// La longueur d'un rouleau, seulement quand elle est au-dessus de 0 : une longueur nulle ou
// négative compte comme absente, pour ne jamais diviser par elle ni multiplier par zéro.
std::optional<double> metrageRouleau(const modeles::ArticleStock &article);
