#pragma once
// Les bons de livraison d'un travail : qui peut les faire, la section de la fiche qui les
// liste, le formulaire qui en fait ou en modifie un, et l'ouverture du PDF que le serveur en
// tire pour l'imprimer. Le serveur numérote les bons, écrit leurs dates et fait leur PDF.

#include "api/corps.h"
#include "api/modeles/travail.h"
#include "api/modeles/utilisateurs.h"
#include "services.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class ChampDate;
class ChampNombre;
class Formulaire;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
template<typename T>
class BoutonsChoix;

// L'utilisateur peut faire et modifier les bons de ce travail : le droit « editer_bl » et un
// travail en finition, en livraison ou pose, en facturation ou facturé.
bool peutEditerBonLivraison(const modeles::Moi &moi, const modeles::Travail &travail);

// Pour chaque point de vente déjà porté par un bon, les numéros de ces bons, du dernier au
// premier ; le bon `sauf` n'est pas compté. Les points sur aucun bon sont absents.
QMap<qint64, QStringList> pointsDejaLivres(const modeles::Travail &travail,
                                           const std::optional<modeles::BonLivraison> &sauf = std::nullopt);

// Le résumé d'un bon sur une ligne : son contenu, ou ses points de vente.
QString resumeBonLivraison(const modeles::Travail &travail, const modeles::BonLivraison &bon);

// Ouvre le formulaire (un nouveau bon, ou `bon` à modifier) ; après un enregistrement, ouvre
// le PDF du bon et rend vrai, même quand le PDF n'a pas pu s'ouvrir. Faux sinon.
QCoro::Task<bool> editerBonLivraison(QWidget *contexte, Services services, modeles::Travail travail,
                                     std::optional<modeles::BonLivraison> bon = std::nullopt);

// Lit le PDF du bon et l'ouvre pour l'imprimer, ou l'enregistre dans les téléchargements
// quand rien ne l'ouvre. Ne lève jamais rien.
QCoro::Task<> imprimerBonLivraison(QWidget *contexte, Services services, modeles::BonLivraison bon);

// La section « bons de livraison » de la fiche : une ligne par bon, les boutons de
// modification et d'impression, le bouton d'un nouveau bon.
class SectionBonsLivraison : public QWidget
{
    Q_OBJECT

public:
    // `recharger` relit le travail de la fiche, après chaque bon enregistré.
    SectionBonsLivraison(Services services, modeles::Travail travail, std::function<QCoro::Task<>()> recharger,
                         QWidget *parent = nullptr);

    // La fiche ne bâtit la section que pour un travail qui a des bons, ou que
    // l'utilisateur peut en faire.
    static bool visible(const std::optional<modeles::Moi> &moi, const modeles::Travail &travail);

    // Le travail relu par la fiche ; les formulaires et PDF ouverts d'ici n'en dépendent pas.
    void maj(modeles::Travail travail);

    // Les lignes montrées, dans l'ordre des bons : numéro et ligne grise.
    QStringList numeros() const;
    QStringList details() const;
    // La ligne grise d'en bas (vide aucun bon) ou de fin (points de vente).
    QString texteVide() const;
    QString texteFin() const;
    QToolButton *boutonModifier(qsizetype index) const;
    QToolButton *boutonImprimer(qsizetype index) const;
    QPushButton *boutonNouveau() const { return _nouveau; }

private:
    void _construire();
    static QCoro::Task<> _editer(QPointer<SectionBonsLivraison> section, std::optional<modeles::BonLivraison> bon);

    struct Ligne {
        QLabel *numero = nullptr;
        QLabel *detail = nullptr;
        QToolButton *modifier = nullptr;
        QToolButton *imprimer = nullptr;
    };

    Services _services;
    modeles::Travail _travail;
    std::function<QCoro::Task<>()> _recharger;
    QWidget *_contenu;
    QList<Ligne> _lignes;
    QLabel *_vide = nullptr;
    QLabel *_fin = nullptr;
    QPushButton *_nouveau = nullptr;
};

// Le formulaire d'un bon de livraison. Fermé avec le bon que le serveur a rendu.
class FormulaireBonLivraison : public QWidget
{
    Q_OBJECT

public:
    FormulaireBonLivraison(Services services, modeles::Travail travail,
                           std::optional<modeles::BonLivraison> bon = std::nullopt, QWidget *parent = nullptr);

    Formulaire *formulaire() const { return _formulaire; }
    QLineEdit *designation() const { return _designation; }
    ChampNombre *quantite() const { return _quantite; }
    QLineEdit *clientNom() const { return _clientNom; }
    QLineEdit *matricule() const { return _matricule; }
    QPlainTextEdit *adresse() const { return _adresse; }
    QLineEdit *livreur() const { return _livreur; }
    QLineEdit *plaque() const { return _plaque; }
    QPlainTextEdit *observations() const { return _observations; }
    ChampDate *debut() const { return _champDebut; }
    ChampDate *fin() const { return _champFin; }
    QWidget *choixContenu() const;
    // Les cases des points de vente, dans l'ordre du travail, et leur ligne de détail.
    QList<QCheckBox *> cases() const { return _cases; }
    QList<QLabel *> sousLignes() const { return _sousLignes; }
    // « Tout cocher » / « Tout décocher » ; aucun sous deux points de vente.
    QPushButton *boutonTout() const { return _tout; }
    // La ligne des éléments imprimés, en « détail des éléments ».
    QLabel *ligneElements() const { return _elements; }

    const QString &contenu() const { return _contenu; }
    const QSet<qint64> &points() const { return _points; }
    const std::optional<QDate> &dateDebut() const { return _debut; }
    const std::optional<QDate> &dateFin() const { return _fin; }
    bool occupe() const { return _occupe; }

    // Comme un choix de l'utilisateur.
    void choisirContenu(const QString &contenu);
    void definirDates(std::optional<QDate> debut, std::optional<QDate> fin);

private:
    const modeles::Travail &_t() const { return _travail; }
    bool _enBloc() const;
    QWidget *_contenuLivre();
    void _actualiser();
    std::optional<QString> _verifier() const;
    Corps _champs() const;
    static QString _jour(const QDate &jour);
    static QCoro::Task<> _enregistrer(QPointer<FormulaireBonLivraison> formulaire);

    Services _services;
    modeles::Travail _travail;
    std::optional<modeles::BonLivraison> _bon;

    QLineEdit *_designation;
    ChampNombre *_quantite;
    QLineEdit *_clientNom;
    QLineEdit *_matricule;
    QPlainTextEdit *_adresse;
    QLineEdit *_livreur;
    QLineEdit *_plaque;
    QPlainTextEdit *_observations;
    QString _contenu;
    QSet<qint64> _points;
    std::optional<QDate> _debut;
    std::optional<QDate> _fin;
    bool _occupe = false;

    Formulaire *_formulaire = nullptr;
    ChampDate *_champDebut = nullptr;
    ChampDate *_champFin = nullptr;
    BoutonsChoix<QString> *_choix = nullptr;
    QWidget *_blocDesignation = nullptr;
    QList<QCheckBox *> _cases;
    QList<QLabel *> _sousLignes;
    QPushButton *_tout = nullptr;
    QLabel *_elements = nullptr;
};
