#pragma once
// La reprise du mobilier mesuré d'un magasin en éléments à imprimer : le vocabulaire du
// mobilier (types, parties, dimensions), la conversion d'un mobilier en éléments et la
// fenêtre où l'on coche les mobiliers à reprendre et la majoration. Aucun appel au serveur :
// le formulaire du travail donne des magasins déjà lus.

#include "api/modeles/magasins.h"
#include "ecrans/magasins.h"

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class ChampNombre;
class Formulaire;
class QCheckBox;
class QLabel;

struct TypeMobilier {
    QString cle;
    QString libelle;
    QString sigle;
    QString pluriel;
};

// Les cinq types, dans l'ordre des sections de la fiche.
const QList<TypeMobilier> &typesMobilier();
// Les parties mesurées de chaque type (tg, ac) ; aucune pour les autres.
const QMap<QString, QList<modeles::CleLibelle>> &partiesParType();
const QList<modeles::CleLibelle> &dimensionsParPartie();
const QList<modeles::CleLibelle> &dimensionsCachePalette();
const QList<modeles::CleLibelle> &dimensionsVitrine();

// Le sigle d'un type ; un type inconnu est rendu tel quel.
QString sigleMobilier(const QString &type);
// Les types qu'offre un magasin : vitrine et mur pour une agence, sinon TG, CP, AC.
QStringList typesDuMagasin(const modeles::Magasin &magasin);
// Les mesures d'un mobilier pour ces clés, « 120 × 30 × ? cm » ; aucune quand rien n'est mesuré.
std::optional<QString> cotes(const modeles::MobilierMagasin &mobilier, const QStringList &cles);

// Un élément à imprimer tiré d'une partie mesurée.
struct ElementRepris {
    QString designation;
    double hauteur = 0; // cm, majoration comprise
    double largeur = 0; // cm, majoration comprise
    QString notes;
    QString partie;
    qint64 quantite = 1;

    bool operator==(const ElementRepris &) const = default;
};
Q_DECLARE_METATYPE(ElementRepris)
Q_DECLARE_METATYPE(QList<ElementRepris>)

// Les éléments d'un mobilier : une partie mesurée en largeur et hauteur, un élément.
QList<ElementRepris> elementsDuMobilier(const modeles::MobilierMagasin &mobilier, const QString &magasin = {},
                                        double majoration = 0);

// La majoration d'un texte tapé : illisible, 0 ; gardée entre 0 et 100.
double majorationLue(const QString &texte);

// Ouvre la fenêtre de reprise sur ces magasins ; rend les éléments choisis (une liste vide
// pour « Ne rien reprendre »), aucun quand elle est fermée par « Annuler ».
QCoro::Task<std::optional<QList<ElementRepris>>> choisirMobilierAReprendre(QWidget *contexte,
                                                                           QList<modeles::Magasin> magasins);

// Le contenu de la fenêtre, construit une fois à son ouverture.
class RepriseMobilier : public QWidget
{
    Q_OBJECT

public:
    struct Paire {
        modeles::Magasin fiche;
        modeles::MobilierMagasin mobilier;
    };

    explicit RepriseMobilier(QList<modeles::Magasin> magasins, QWidget *parent = nullptr);

    const QList<Paire> &mobilier() const { return _mobilier; }
    const QSet<qint64> &choisis() const { return _choisis; }
    double majoration() const;
    QList<ElementRepris> elementsChoisis() const;

    Formulaire *formulaire() const { return _formulaire; }
    ChampNombre *champMajoration() const { return _majoration; }
    QList<QCheckBox *> cases() const { return _cases; }
    QList<QLabel *> sousTitres() const { return _sousTitres; }
    QList<QLabel *> enTetes() const { return _enTetes; }
    QLabel *ligneNonMesures() const { return _nonMesures; }
    QLabel *ligneAucune() const { return _aucune; }
    QString libelleBouton() const;

private:
    void _redessiner();

    QList<modeles::Magasin> _magasins;
    QList<Paire> _mobilier;
    QSet<qint64> _choisis;
    Formulaire *_formulaire = nullptr;
    ChampNombre *_majoration = nullptr;
    QList<QCheckBox *> _cases;
    QList<QLabel *> _sousTitres;
    QList<QLabel *> _enTetes;
    QLabel *_nonMesures = nullptr;
    QLabel *_aucune = nullptr;
};
