#pragma once
// La liste des travaux de l'onglet « travaux » : une liste de cartes avec une recherche, ou le
// tableau de production, une colonne par étape du flux. Le serveur filtre ; un toucher sur
// une carte ouvre la fiche du travail. L'accueil garde un pointeur sur l'écran pour l'ouvrir
// en recherche ou sur le tableau.

#include "api/modeles/listes.h"
#include "api/modeles/stock.h"
#include "services.h"
#include "ecrans/travaux_liste.h"
#include "ecrans/travaux_tableau.h"
#include "widgets/communs_ecrans.h"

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
// L'écran

class EcranTravaux : public QWidget
{
    Q_OBJECT

public:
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
    QTimer *minuterieRecherche() const { return _recherche->minuterie(); }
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
    QToolButton *_actualiser = nullptr;
    QAbstractButton *_boutonParEtape;
    QAbstractButton *_boutonListe;
    QWidget *_blocRecherche;
    RechercheDifferee *_recherche;
    QWidget *_rangeeOnglets;
    QList<OngletEnTete *> _onglets;
    QVBoxLayout *_corps;
    QPointer<ChargeurEtat> _chargeur;
    // Le rechargement sur place de la vue montrée ; aucun pour le tableau large.
    std::function<void()> _rechargerSurPlace;
};
