#pragma once
// Le tableau de bord de la direction et des commerciaux : le volet « tableau » de l'accueil.
// Les compteurs de l'atelier, ce qui attend l'approbation de la direction, les absents du
// jour, les travaux par étape, les urgents, les machines et les alertes de stock ; chaque
// bloc mène à l'écran où la chose se traite. En disposition étroite, l'en-tête ouvre aussi
// l'export, les banques et l'administration que le bureau atteint par sa barre latérale.

#include "api/modeles/listes.h"
#include "services.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class ChargeurEtat;
class Cloche;
class LibelleElide;
class QAbstractButton;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// Le cadre de chaque bloc : une boîte blanche bordée, 16 d'espace intérieur, le titre en
// petites lettres grises espacées, puis chaque vue précédée de l'espacement.
class Bloc : public QWidget
{
    Q_OBJECT

public:
    Bloc(const QString &titre, const QList<QWidget *> &vues, int espacement, QWidget *parent = nullptr);

    QString titre() const { return _titre; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _titre;
};

class EcranTableauDeBord : public QWidget
{
    Q_OBJECT

public:
    // Ce que charge le tableau : sa réponse et, pour la direction, les travaux à faire.
    struct Donnees {
        modeles::TableauDeBord tableau;
        std::optional<QList<modeles::TravailCarte>> aFaire;
    };

    explicit EcranTableauDeBord(Services services, QWidget *parent = nullptr);

    ChargeurEtat *chargeur() const { return _chargeur; }
    // Les actions de l'en-tête montrées, dans l'ordre (infobulles).
    QStringList actionsMontrees() const;
    LibelleElide *ligneCompte() const { return _ligneCompte; }
    QAbstractButton *barreRecherche() const { return _recherche; }
    Cloche *cloche() const { return _cloche; }
    // Les titres des blocs montrés, colonne par colonne, de gauche à droite.
    QList<QStringList> colonnes() const;
    // Le contenu chargé ; aucun avant le premier chargement.
    QWidget *contenu() const { return _contenu; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<Donnees> _charger();
    void _majEnTete();
    QWidget *_vue(QWidget *parent, const Donnees &donnees);
    void _disposer();
    QWidget *_indicateurs(const Donnees &donnees);
    QWidget *_blocAApprouver(const Donnees &donnees);
    QWidget *_blocAbsents(const Donnees &donnees);
    QWidget *_blocParEtape(const Donnees &donnees);
    QWidget *_blocUrgents(const Donnees &donnees);
    QWidget *_blocMachines(const Donnees &donnees);
    QWidget *_blocAlertesStock(const Donnees &donnees);
    void _recharger();
    void _voirProduction(const QString &filtre = QStringLiteral("tous"));
    void _pousser(std::function<QWidget *(QWidget *)> constructeur);
    QCoro::Task<> _ouvrirConges(bool aApprouver);
    QCoro::Task<> _changerEtat(modeles::Machine machine);

    Services _services;
    QToolButton *_marges;
    QToolButton *_export;
    QToolButton *_banques;
    QToolButton *_administration;
    Cloche *_cloche;
    LibelleElide *_ligneCompte;
    QAbstractButton *_recherche;
    QPointer<ChargeurEtat> _chargeur;
    QPointer<QScrollArea> _defilement;
    QPointer<QWidget> _contenu;
    // Les morceaux du contenu montré, replacés selon la largeur.
    QPointer<QWidget> _cartes;
    QList<QPointer<QWidget>> _blocs; // dans l'ordre 1 à 6, nuls pour les blocs absents
    int _largeurDisposee = -1;
    bool _suitLeCadre = false;
};
