#pragma once
// L'écran des congés : intégré à l'accueil, ou poussé comme page sur l'un de ses onglets ;
// les cartes du solde et des congés, le formulaire de demande, le dialogue du motif, les
// travaux touchés par un congé et les cartes de congé à approuver.

#include "api/modeles/conges.h"
#include "api/modeles/utilisateurs.h"
#include "services.h"

#include <QAbstractButton>
#include <QDate>
#include <QFrame>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class ChampDate;
#include "widgets/communs.h"
class Formulaire;
class OngletEnTete;
class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
#include <QPushButton>
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class BoutonsChoixBase;

// Les onglets de l'écran des congés ; les deux derniers ne servent qu'à qui approuve.
enum class OngletConges { mesConges, absences, planning, aApprouver, soldes };

// Ce qu'une carte lance après un changement : le rechargement de son propriétaire.
using OperationConges = std::function<QCoro::Task<>()>;

// « 1 jour », « 1,5 jours » : le nombre écrit en français, « jours » au-delà d'un jour.
QString joursConge(double jours);

// L'étiquette de l'état d'un congé ; une puce neutre pour un état inconnu.
QWidget *etiquetteStatutConge(const modeles::Conge &conge);

namespace conges {
// Le texte avec sa première lettre en majuscule, le reste tel quel.
QString _majuscule(const QString &texte);
}

// La carte du solde d'une année ; sans changement d'année, pas de flèches.
class CarteSolde : public QFrame
{
    Q_OBJECT

public:
    explicit CarteSolde(const modeles::SoldeConges &solde, std::function<void(int)> changerAnnee = {},
                        QWidget *parent = nullptr);
};

// La carte d'un congé, avec « Modifier » et « Annuler » quand le serveur les permet. Une
// relecture lui redonne son congé : la carte occupée reste la même.
class CarteConge : public QFrame
{
    Q_OBJECT

public:
    CarteConge(Services services, modeles::Conge conge, OperationConges apresChangement,
               QWidget *parent = nullptr);

    void maj(const modeles::Conge &conge);
    const modeles::Conge &conge() const { return _conge; }
    bool occupe() const { return _occupe; }
    QPushButton *boutonModifier() const { return _boutonModifier; }
    QPushButton *boutonAnnuler() const { return _boutonAnnuler; }

private:
    void _construire();
    void _majBoutons();
    QCoro::Task<> _modifier();
    QCoro::Task<> _annuler();

    Services _services;
    modeles::Conge _conge;
    OperationConges _apres;
    bool _occupe = false;
    QWidget *_contenu = nullptr;
    QPointer<QPushButton> _boutonModifier;
    QPointer<QPushButton> _boutonAnnuler;
};

// Une ligne d'un travail touché par un congé ; un toucher ouvre sa fiche depuis le contexte
// donné, ou depuis la ligne elle-même.
class LigneTravailConcerne : public QAbstractButton
{
    Q_OBJECT

public:
    LigneTravailConcerne(Services services, modeles::TravailConcerne travail, QWidget *contexte = nullptr,
                         QWidget *parent = nullptr);

    QString texte() const { return _texte; }
    QString nomIcone() const { return _icone; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Services _services;
    modeles::TravailConcerne _travail;
    QPointer<QWidget> _contexte;
    QString _texte;
    QString _icone;
    QLabel *_libelle;
};

// Les lignes d'avertissement sur les poseurs en congé le jour de la pose.
class AlertePoseursEnConge : public QWidget
{
    Q_OBJECT

public:
    explicit AlertePoseursEnConge(const QList<modeles::Conge> &conges, QWidget *parent = nullptr);

    // Le texte de chaque ligne, dans l'ordre.
    QStringList lignes() const { return _lignes; }

private:
    QStringList _lignes;
};

// Le formulaire d'un congé : demande, saisie pour quelqu'un ou modification. Se ferme avec
// le congé enregistré.
class FormulaireConge : public QWidget
{
    Q_OBJECT

public:
    FormulaireConge(Services services, std::optional<modeles::Personne> pour = std::nullopt,
                    std::optional<modeles::Conge> conge = std::nullopt, QWidget *parent = nullptr);

    Formulaire *formulaire() const { return _formulaire; }
    ChampDate *champPremierJour() const { return _champDebut; }
    ChampDate *champDernierJour() const { return _champFin; }
    QCheckBox *caseApresMidi() const { return _caseApresMidi; }
    QCheckBox *caseMidi() const { return _caseMidi; }
    QComboBox *listePour() const { return _pourListe; }
    QLabel *ligneDecompte() const { return _ligneDecompte; }
    QPlainTextEdit *champMotif() const { return _motif; }
    BoutonsChoixBase *choixType() const { return _types; }
    std::optional<qint64> personneChoisie() const { return _personne; }
    // Le nombre de décomptes demandés.
    int compteurDecompte() const { return _compteur; }

private:
    bool _approbateur() const;
    bool _nouveau() const { return !_conge.has_value(); }
    void _majPour();
    void _changer();
    void _redessiner();
    QCoro::Task<> _chargerEquipe();
    QCoro::Task<> _calculer();
    QCoro::Task<> _valider();

    Services _services;
    std::optional<modeles::Personne> _pour;
    std::optional<modeles::Conge> _conge;
    QString _type = QStringLiteral("conge_paye");
    std::optional<QDate> _debut;
    std::optional<QDate> _fin;
    bool _debutApresMidi = false;
    bool _finMidi = false;
    std::optional<qint64> _personne;
    QList<modeles::Personne> _equipe;
    std::optional<modeles::DecompteConge> _decompte;
    int _compteur = 0;
    bool _occupe = false;

    Formulaire *_formulaire = nullptr;
    QComboBox *_pourListe = nullptr;
    BoutonsChoixBase *_types = nullptr;
    ChampDate *_champDebut = nullptr;
    ChampDate *_champFin = nullptr;
    QCheckBox *_caseApresMidi = nullptr;
    QCheckBox *_caseMidi = nullptr;
    QLabel *_ligneDecompte = nullptr;
    QPlainTextEdit *_motif = nullptr;
};

// Montre les travaux que la personne tient pendant le congé ; se termine à la fermeture du
// dialogue, tout de suite quand il n'y a rien à montrer.
QCoro::Task<> signalerTravauxConcernes(QWidget *contexte, Services services, modeles::Conge conge);

// Demande un motif ou un commentaire ; aucun quand le dialogue est quitté sans confirmer.
QCoro::Task<std::optional<QString>> demanderMotif(QWidget *contexte, QString action, QString libelle, bool requis,
                                                  QString sousTitre, QString titre);

// La carte d'une demande à approuver ; compacte dans le volet des tâches, où un toucher ouvre
// l'écran des congés sur « à approuver ».
class CarteCongeAApprouver : public QFrame
{
    Q_OBJECT

public:
    CarteCongeAApprouver(Services services, modeles::Conge conge, OperationConges apresDecision,
                         bool compact = false, QWidget *parent = nullptr);

    void maj(const modeles::Conge &conge);
    const modeles::Conge &conge() const { return _conge; }
    bool occupe() const { return _occupe; }
    QPushButton *boutonApprouver() const { return _approuver; }
    QPushButton *boutonRefuser() const { return _refuser; }

    // Les lignes du solde après le congé : le texte et s'il est négatif.
    static QList<std::pair<QString, bool>> lignesSolde(const modeles::Conge &conge);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void _construire();
    QCoro::Task<> _decider(bool approuver);
    QCoro::Task<> _ouvrir();

    Services _services;
    modeles::Conge _conge;
    OperationConges _apres;
    bool _compact;
    bool _occupe = false;
    QWidget *_contenu = nullptr;
    QPointer<QPushButton> _approuver;
    QPointer<QPushButton> _refuser;
};

class EcranConges : public QWidget
{
    Q_OBJECT

public:
    // Sans onglet : le premier.
    EcranConges(Services services, bool integre, std::optional<OngletConges> onglet = std::nullopt,
                QWidget *parent = nullptr);

    bool integre() const { return _integre; }
    // Toujours un onglet : optionnel pour se comparer à l'onglet demandé à l'ouverture.
    std::optional<OngletConges> onglet() const { return _onglet; }
    int annee() const { return _annee; }
    ChargeurEtat *chargeur() const { return _chargeur; }
    QList<OngletEnTete *> ongletsEnTete() const;
    QToolButton *boutonSaisir() const { return _boutonSaisir; }

    void choisirOnglet(OngletConges onglet);
    void changerAnnee(int delta);
    QCoro::Task<> recharger();
    QCoro::Task<> demander(std::optional<modeles::Personne> pour = std::nullopt);

    // Les données d'un chargement.
    struct Donnees {
        modeles::SoldeConges solde;
        QList<modeles::Conge> absences;
        QList<modeles::Conge> aApprouver;
        QList<modeles::SoldeConges> soldes;
    };

private:
    bool _approbateur() const;
    QCoro::Task<Donnees> _charger(int annee);
    void _majEnTete();
    void _majVue();
    QWidget *_vueDonnees(QWidget *parent, const Donnees &donnees);
    void _majMesConges(const Donnees &donnees);
    void _majAApprouver(const Donnees &donnees);

    Services _services;
    bool _integre;
    OngletConges _onglet;
    int _annee;
    std::optional<Donnees> _donnees;
    QToolButton *_boutonSaisir;
    QWidget *_rangeeOnglets;
    QPointer<ChargeurEtat> _chargeur;
    // La vue des données, gardée d'une relecture à l'autre, et ses pages par onglet.
    QPointer<QWidget> _vue;
    QPointer<QStackedWidget> _pages;
    QMap<OngletConges, QPointer<QWidget>> _pagesParOnglet;
    QMap<qint64, QPointer<CarteConge>> _cartes;
    QMap<qint64, QPointer<CarteCongeAApprouver>> _cartesAApprouver;
};

// Pousse l'écran des congés, non intégré, sur l'onglet donné (aucun : le premier) ; se
// termine à la fermeture de la page. Sans navigateur autour de `contexte`, ne fait rien.
QCoro::Task<> ouvrirConges(QWidget *contexte, Services services,
                           std::optional<OngletConges> onglet = std::nullopt);

// L'onglet qui convient à l'évènement d'une notification, pour l'utilisateur connecté.
OngletConges ongletCongesPour(const QString &evenement, const std::optional<modeles::Moi> &moi);
