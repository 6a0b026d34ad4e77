#pragma once
// La liste des cartes du mode liste : seules les cartes visibles sont dessinées, aucune n'est
// un widget.

#include "api/modeles/listes.h"
#include "widgets/carte_travail.h"

#include <QAbstractListModel>
#include <QList>
#include <QListView>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>
#include <vector>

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
