#pragma once
// Les saisies de stock sur un article : la réception fournisseur (en rouleaux ou à l'unité,
// avec prix et fournisseur), l'inventaire d'un article, la gâche ou perte hors impression et
// la mise en machine d'une encre ou d'une pièce. Le client vérifie la saisie et l'envoie ; le
// serveur applique l'entrée au stock et l'écrit au journal des mouvements.

#include "api/modeles/stock.h"
#include "api/modeles/utilisateurs.h"
#include "services.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class ChampNombre;
class Formulaire;
class QComboBox;
class QLabel;
class QLineEdit;
template<typename T>
class BoutonsChoix;

// Vrai pour qui imprime ou gère le stock : il note ce qu'il met en machine.
bool peutMettreEnMachine(const modeles::Moi &moi);

// Ouvre la mise en machine d'une encre ou d'une pièce ; vrai quand elle est enregistrée.
QCoro::Task<bool> mettreEnMachine(QWidget *contexte, Services services, modeles::ArticleStock article);

// Ouvre la réception sur les articles offerts, `article` choisi d'abord (le premier de la
// liste sans lui) ; vrai quand une réception est enregistrée. Sans article, le dit et rend faux.
QCoro::Task<bool> receptionner(QWidget *contexte, Services services, QList<modeles::ArticleStock> articles,
                               std::optional<modeles::ArticleStock> article = std::nullopt);

// ---------------------------------------------------------------------------

// La liste déroulante « Fournisseur » : « — » pour aucun, puis les fournisseurs du serveur,
// demandés une fois quand elle se montre. Tant que la liste manque, « — » seul, sans erreur.
class ChoixFournisseur : public QWidget
{
    Q_OBJECT

public:
    ChoixFournisseur(Services services, std::optional<qint64> fournisseur,
                     std::function<void(std::optional<qint64>)> choisir, QWidget *parent = nullptr);

    QComboBox *liste() const { return _liste; }
    // La liste est arrivée (ou sa demande a échoué).
    bool charge() const { return _charge; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void _remplir();
    static QCoro::Task<> _charger(QPointer<ChoixFournisseur> choix);

    Services _services;
    std::optional<qint64> _montre;
    std::function<void(std::optional<qint64>)> _choisir;
    QList<modeles::Fournisseur> _fournisseurs;
    QComboBox *_liste;
    bool _demande = false;
    bool _charge = false;
};

// La réception fournisseur d'un article. Fermée avec vrai quand elle est enregistrée.
class FormulaireReception : public QWidget
{
    Q_OBJECT

public:
    FormulaireReception(Services services, QList<modeles::ArticleStock> articles, modeles::ArticleStock article,
                        QWidget *parent = nullptr);

    const modeles::ArticleStock &article() const { return _article; }
    bool enRouleaux() const { return _enRouleaux; }
    std::optional<qint64> fournisseur() const { return _fournisseur; }
    bool occupe() const { return _occupe; }

    // Reçu par rouleaux entiers : un rouleau de longueur connue, en mode rouleaux.
    bool parRouleaux() const;
    // La quantité qui entre en stock, dans l'unité de l'article.
    std::optional<double> entree() const;
    // Le montant hors taxes de toute la réception.
    std::optional<double> montant() const;

    // Comme un choix de l'utilisateur.
    void choisirArticle(qint64 id);
    void choisirMode(bool enRouleaux);

    Formulaire *formulaire() const { return _formulaire; }
    QComboBox *listeArticles() const { return _listeArticles; }
    QLabel *titreArticle() const { return _titreArticle; }
    BoutonsChoix<bool> *modes() const { return _modes; }
    ChampNombre *rouleaux() const { return _rouleaux; }
    ChampNombre *quantite() const { return _quantite; }
    QLabel *ligneEntree() const { return _ligneEntree; }
    ChampNombre *prix() const { return _prix; }
    ChoixFournisseur *choixFournisseur() const { return _choixFournisseur; }
    QLineEdit *document() const { return _document; }
    QLineEdit *note() const { return _note; }

private:
    bool _voitCouts() const;
    void _poserFournisseur();
    void _actualiser();
    static QCoro::Task<> _enregistrer(QPointer<FormulaireReception> formulaire);

    Services _services;
    QList<modeles::ArticleStock> _articles;
    modeles::ArticleStock _article;
    bool _enRouleaux = true;
    std::optional<qint64> _fournisseur;
    bool _occupe = false;

    Formulaire *_formulaire = nullptr;
    QComboBox *_listeArticles = nullptr;
    QLabel *_titreArticle = nullptr;
    QWidget *_blocModes = nullptr;
    BoutonsChoix<bool> *_modes = nullptr;
    ChampNombre *_rouleaux = nullptr;
    ChampNombre *_quantite = nullptr;
    QLabel *_ligneEntree = nullptr;
    ChampNombre *_prix = nullptr;
    QWidget *_placeFournisseur = nullptr;
    ChoixFournisseur *_choixFournisseur = nullptr;
    QLineEdit *_document = nullptr;
    QLineEdit *_note = nullptr;
};

// Le modèle des trois saisies d'un article : une quantité, une note, un envoi.
// Chacune se ferme avec vrai après un enregistrement réussi.
class FormulaireSaisieStock : public QWidget
{
    Q_OBJECT

public:
    enum class Genre { inventaire, perte, miseEnMachine };

    FormulaireSaisieStock(Genre genre, Services services, modeles::ArticleStock article, QWidget *parent = nullptr);

    Genre genre() const { return _genre; }
    const modeles::ArticleStock &article() const { return _article; }
    bool occupe() const { return _occupe; }

    Formulaire *formulaire() const { return _formulaire; }
    ChampNombre *quantite() const { return _quantite; }
    QLineEdit *note() const { return _note; }
    // La ligne de l'écart d'inventaire ; cachée quand le compte ne se lit pas.
    QLabel *ligneEcart() const { return _ecart; }

private:
    void _actualiser();
    static QCoro::Task<> _enregistrer(QPointer<FormulaireSaisieStock> formulaire);

    Genre _genre;
    Services _services;
    modeles::ArticleStock _article;
    bool _occupe = false;
    Formulaire *_formulaire = nullptr;
    ChampNombre *_quantite = nullptr;
    QLineEdit *_note = nullptr;
    QLabel *_ecart = nullptr;
};

// L'inventaire d'un article : le stock réellement compté.
class FormulaireInventaire : public FormulaireSaisieStock
{
    Q_OBJECT

public:
    FormulaireInventaire(Services services, modeles::ArticleStock article, QWidget *parent = nullptr)
        : FormulaireSaisieStock(Genre::inventaire, services, std::move(article), parent)
    {
    }
};

// Une gâche ou une perte hors impression.
class FormulairePerte : public FormulaireSaisieStock
{
    Q_OBJECT

public:
    FormulairePerte(Services services, modeles::ArticleStock article, QWidget *parent = nullptr)
        : FormulaireSaisieStock(Genre::perte, services, std::move(article), parent)
    {
    }
};

// Ce qu'on vient de mettre en machine : cartouche, tête, bouteille ou bidon.
class FormulaireMiseEnMachine : public FormulaireSaisieStock
{
    Q_OBJECT

public:
    FormulaireMiseEnMachine(Services services, modeles::ArticleStock article, QWidget *parent = nullptr)
        : FormulaireSaisieStock(Genre::miseEnMachine, services, std::move(article), parent)
    {
    }
};
