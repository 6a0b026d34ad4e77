#pragma once
// L'accueil de l'utilisateur connecté : ses onglets, chacun tenant l'un des écrans
// principaux, tous gardés en vie ; la barre des onglets et le bouton « Nouveau travail » en
// disposition étroite ; le relevé des non lues chaque minute et la recherche d'une nouvelle
// version chaque heure.

#include "navigation.h"
#include "services.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <chrono>

class EcranTravaux;
class ModeBureau;
class QAbstractButton;
class QPushButton;
class QStackedWidget;
class QTimer;
class QVBoxLayout;

// Les intervalles du travail périodique de l'accueil ; les tests les raccourcissent.
struct IntervallesAccueil {
    std::chrono::milliseconds compteur = std::chrono::seconds(60);
    std::chrono::milliseconds miseAJour = std::chrono::seconds(3600);
};

class Accueil : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(qint64 utilisateur READ utilisateur CONSTANT)

public:
    // Il faut un utilisateur connecté ; l'accueil lui appartient jusqu'à sa fin.
    explicit Accueil(Services services, IntervallesAccueil intervalles = {}, QWidget *parent = nullptr);
    ~Accueil() override;

    // L'accueil autour de `contexte`, pour les écrans de ses onglets ; aucun sinon.
    static Accueil *de(const QWidget *contexte);

    // Choisit l'onglet ; celui qui est déjà montré lance l'actualisation.
    void allerA(Onglet onglet);
    // Les travaux, en liste, le focus dans leur recherche.
    void rechercherTravail();
    // Les travaux sur le tableau de production, filtré.
    void voirProduction(const QString &filtre = QStringLiteral("tous"));

    qint64 utilisateur() const { return _utilisateur; }
    QList<Onglet> onglets() const { return _onglets; }
    Onglet ongletMontre() const { return _montre; }
    // L'écran d'un onglet de la liste ; aucun pour un onglet absent.
    QWidget *ecran(Onglet onglet) const { return _ecrans.value(onglet); }
    EcranTravaux *travaux() const;
    // Une version plus récente a été publiée : le bandeau est montré.
    bool miseAJourDisponible() const { return _miseAJour; }

    // Le numéro de la construction du client, auquel se compare la version publiée.
    static int numeroConstruction();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *objet, QEvent *event) override;

private:
    void _construire();
    void _suivreCadre();
    QWidget *_creerEcran(Onglet onglet);
    void _placerBouton();
    void _etatApplication(Qt::ApplicationState etat);
    void _installer();
    QCoro::Task<> _nouveauTravail();
    QCoro::Task<> _verifierNotifications();
    QCoro::Task<> _verifierMiseAJour();

    Services _services;
    qint64 _utilisateur = 0;
    bool _tableau = false;
    bool _peutCreer = false;
    bool _miseAJour = false;
    bool _premiereImage = false;
    // Un relevé du compte, une recherche de version en cours : les suivants attendent leur tour.
    bool _verificationEnCours = false;
    bool _rechercheEnCours = false;

    QList<Onglet> _onglets;
    Onglet _montre = Onglet::taches;
    QMap<Onglet, QWidget *> _ecrans;
    QPointer<EcranTravaux> _travaux;
    QPointer<ModeBureau> _cadre;

    QTimer *_minuterieCompteur;
    QTimer *_minuterieMiseAJour;
    QVBoxLayout *_colonne;
    QStackedWidget *_pile;
    QWidget *_bandeau = nullptr;
    QWidget *_barre = nullptr;
    QPushButton *_bouton;
};

// L'état public de l'accueil, tel que le trouvent les écrans de ses onglets.
using AccueilEtat = Accueil;
