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
#include <QColor>
#include <QRect>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <vector>

class ChampDate;
#include "widgets/communs.h"
class Formulaire;
class OngletEnTete;
class ChampNombre;
class QCheckBox;
class QLineEdit;
class QScrollArea;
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

// La ligne d'une absence : le carré des initiales, ambre pour une demande en attente, puis
// le nom, le type, la période et les jours.
class LigneAbsence : public QWidget
{
    Q_OBJECT

public:
    explicit LigneAbsence(const modeles::Conge &conge, QWidget *parent = nullptr);

    // Les initiales du carré, « ? » sans personne.
    QString initiales() const { return _initiales; }
    bool enAttente() const { return _enAttente; }
    // La seconde ligne : la période, puis les jours.
    QString detail() const { return _detail; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _initiales;
    bool _enAttente;
    QString _detail;
};

// Une case de jour du planning, telle qu'elle se dessine.
struct CasePlanning {
    bool travaille = false;
    std::optional<qint64> conge; // le premier congé de la personne qui touche le jour
    bool matin = false;                  // moitié gauche colorée
    bool apresMidi = false;              // moitié droite colorée
    QColor couleur;                      // celle des moitiés colorées
    QString texte;                       // la bulle et le message ; vide sans congé
};

// La grille d'un mois : une ligne par personne sous les titres de rôle, une colonne par jour.
// Les noms restent à gauche, les jours défilent d'un bloc ; tout est peint, aucune case
// n'est un widget.
class GrillePlanning : public QFrame
{
    Q_OBJECT

public:
    // Une ligne de la grille : un titre de rôle (sans personne) ou une personne.
    struct Ligne {
        QString role;
        std::optional<modeles::Personne> personne;
    };

    explicit GrillePlanning(modeles::PlanningConges planning, QDate aujourdhui = QDate::currentDate(),
                            QWidget *parent = nullptr);

    // Le planning relu, montré à la place de l'ancien.
    void definirPlanning(modeles::PlanningConges planning);
    const modeles::PlanningConges &planning() const { return _planning; }
    const QList<Ligne> &lignes() const { return _lignes; }

    // Les lignes dans l'ordre des personnes : un titre à chaque changement de rôle.
    static QList<Ligne> lignesDe(const QList<modeles::PersonnePlanning> &personnes);
    // La case d'un jour pour une personne, d'après ses congés dans l'ordre du planning.
    static CasePlanning caseJour(const modeles::JourPlanning &jour, const QList<modeles::Conge> &congesPersonne,
                                 const QString &nom);

    // Ce que montre la case de la ligne et du jour ; rien sur une ligne de rôle.
    CasePlanning caseDe(qsizetype ligne, qsizetype jour) const;
    int largeurNoms() const;
    // La partie des jours, qui défile, et la place d'une case ou d'un en-tête de jour en elle.
    QWidget *jours() const;
    QRect rectCase(qsizetype ligne, qsizetype jour) const;
    QRect rectEntete(qsizetype jour) const;
    // La bulle d'un point de la partie des jours ; vide où il n'y en a pas.
    QString bulle(const QPoint &point) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class Noms;
    class Cases;
    // Un congé réduit à ce que lisent les cases : ses jours et demi-journées, lus une fois.
    struct Periode {
        int conge; // son rang dans la liste des congés
        QDate debut;
        QDate fin;
        int demiDebut; // 0 : le matin, 1 : l'après-midi
        int demiFin;
    };
    // Ce que la grille garde d'une case : le rang du congé (-1 sans congé) et ses moitiés.
    struct Case {
        int conge = -1;
        bool matin = false;
        bool apresMidi = false;
    };
    static Periode _periode(const modeles::Conge &conge, int rang);
    static Case _case(const modeles::JourPlanning &jour, const QDate &date, const QList<Periode> &periodes);
    static CasePlanning _completer(const Case &c, const modeles::JourPlanning &jour,
                                   const QList<modeles::Conge> &conges, const QString &nom);
    void _calculer();
    void _ajusterHauteur();
    int _hauteurLigne(qsizetype ligne) const;
    int _yLigne(qsizetype ligne) const;
    const Case *_casesDe(qsizetype ligne) const; // la rangée de cases d'une ligne
    qsizetype _ligneA(int y) const;

    modeles::PlanningConges _planning;
    QDate _aujourdhui;
    QList<Ligne> _lignes;
    // Les cases de chaque ligne bout à bout, calculées une fois par planning ; vides pour les rôles.
    std::vector<Case> _cases;
    QList<QDate> _dates; // le jour de chaque colonne, lu une fois
    QStringList _lettres; // la lettre du jour de chaque colonne
    QList<int> _y;
    int _hauteur = 0;
    QWidget *_noms;
    QWidget *_jours;
    QScrollArea *_defilement;
};

namespace conges {

// L'onglet « absences » : qui est absent aujourd'hui, qui le sera bientôt.
class Absences : public QWidget
{
    Q_OBJECT

public:
    Absences(const QList<modeles::Conge> &absences, bool approbateur, QWidget *parent = nullptr);

    // Les congés en cours et ceux à venir, dans l'ordre du serveur.
    static std::pair<QList<modeles::Conge>, QList<modeles::Conge>>
    repartir(const QList<modeles::Conge> &absences, const QDate &aujourdhui = QDate::currentDate());
};

// L'onglet « planning » : le mois montré, sa grille et la légende. Le chargeur a le mois pour
// clé : la grille montrée est toujours celle du mois du titre.
class Planning : public QWidget
{
    Q_OBJECT

public:
    explicit Planning(Services services, QWidget *parent = nullptr);

    // Le premier jour du mois montré.
    QDate mois() const { return _mois; }
    QLabel *titre() const { return _titre; }
    QToolButton *boutonPrecedent() const { return _precedent; }
    QToolButton *boutonSuivant() const { return _suivant; }
    ChargeurEtat *chargeur() const { return _chargeur; }
    // La grille du mois, quand il est chargé.
    GrillePlanning *grille() const;

    // « planning · mars 2026 ».
    static QString titreMois(const QDate &mois);

    void changerMois(int delta);
    void actualiser();

private:
    Services _services;
    QDate _mois;
    QLabel *_titre;
    QToolButton *_precedent;
    QToolButton *_suivant;
    QPointer<ChargeurEtat> _chargeur;
    QPointer<GrillePlanning> _grille;
};

// Le formulaire du droit annuel d'une personne ; se ferme avec le solde mis à jour.
class FormulaireDroit : public QWidget
{
    Q_OBJECT

public:
    FormulaireDroit(Services services, modeles::Personne personne, int annee, std::optional<double> droit,
                    QWidget *parent = nullptr);

    Formulaire *formulaire() const { return _formulaire; }
    ChampNombre *champJours() const { return _jours; }

private:
    QCoro::Task<> _valider();

    Services _services;
    modeles::Personne _personne;
    int _annee;
    bool _occupe = false;
    Formulaire *_formulaire;
    ChampNombre *_jours;
};

// Le formulaire d'une correction de solde : retirer ou ajouter des jours, avec un motif.
class FormulaireCorrection : public QWidget
{
    Q_OBJECT

public:
    FormulaireCorrection(Services services, modeles::Personne personne, int annee, QWidget *parent = nullptr);

    Formulaire *formulaire() const { return _formulaire; }
    BoutonsChoixBase *choixSens() const { return _sens; }
    ChampNombre *champJours() const { return _jours; }
    QLineEdit *champMotif() const { return _motif; }
    bool retirer() const { return _retirer; }

private:
    void _choisirSens(bool retirer);
    QCoro::Task<> _valider();

    Services _services;
    modeles::Personne _personne;
    int _annee;
    bool _retirer = true;
    bool _occupe = false;
    Formulaire *_formulaire;
    BoutonsChoixBase *_sens;
    ChampNombre *_jours;
    QLineEdit *_motif;
    QLabel *_compteur;
};

// Une ligne de solde : le libellé gris à gauche, la valeur à droite.
QWidget *ligneSolde(const QString &libelle, const QString &valeur);

} // namespace conges

// La fiche du solde d'une personne pour une année : sa carte, le réglage du droit, les
// corrections et ses congés. Se ferme avec vrai quand on choisit « Saisir un congé ».
class FicheSoldeConges : public QWidget
{
    Q_OBJECT

public:
    FicheSoldeConges(Services services, modeles::Personne personne, int annee, QWidget *parent = nullptr);

    const std::optional<modeles::SoldeConges> &solde() const { return _solde; }
    // Le texte de la dernière erreur de chargement ; vide sans erreur.
    QString texteErreur() const { return _erreur.value_or(QString()); }
    bool charge() const { return _charges > 0; }
    QPushButton *boutonDroit() const { return _boutonDroit; }
    QPushButton *boutonCorriger() const { return _boutonCorriger; }
    QPushButton *boutonSaisir() const { return _boutonSaisir; }
    QPushButton *boutonFermer() const { return _fermer; }

    QCoro::Task<> charger();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largeur) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _montrer();
    QCoro::Task<> _reglerDroit();
    QCoro::Task<> _corriger();

    Services _services;
    modeles::Personne _personne;
    int _annee;
    std::optional<modeles::SoldeConges> _solde;
    std::optional<QString> _erreur;
    int _charges = 0;
    QScrollArea *_defilement;
    QWidget *_contenu;
    QVBoxLayout *_colonne;
    QPushButton *_fermer;
    QPointer<QPushButton> _boutonDroit;
    QPointer<QPushButton> _boutonCorriger;
    QPointer<QPushButton> _boutonSaisir;
    QMap<qint64, QPointer<CarteConge>> _cartes;
};

namespace conges {

// L'onglet « soldes » : un solde par personne ; toucher une personne ouvre sa fiche, puis
// recharge l'écran, puis ouvre la demande pour elle quand la fiche l'a demandé.
class Soldes : public QWidget
{
    Q_OBJECT

public:
    using OuvrirDemande = std::function<QCoro::Task<>(modeles::Personne)>;

    Soldes(Services services, const QList<modeles::SoldeConges> &soldes, int annee, std::function<void(int)> changerAnnee,
           OperationConges recharger, OuvrirDemande demanderPour, QWidget *parent = nullptr);

    // Les lignes des personnes, dans l'ordre des soldes.
    QList<QAbstractButton *> lignes() const { return _lignes; }

    // Le résumé sous le nom et le reste à droite, avec sa couleur.
    static QString resume(const modeles::SoldeConges &solde);
    static std::pair<QString, QColor> reste(const modeles::SoldeConges &solde);

private:
    static QCoro::Task<> _ouvrir(QPointer<QWidget> contexte, Services services, modeles::Personne personne, int annee,
                                 OperationConges recharger, OuvrirDemande demanderPour);

    QList<QAbstractButton *> _lignes;
};

} // namespace conges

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
    QPointer<conges::Planning> _planning;
};

// Pousse l'écran des congés, non intégré, sur l'onglet donné (aucun : le premier) ; se
// termine à la fermeture de la page. Sans navigateur autour de `contexte`, ne fait rien.
QCoro::Task<> ouvrirConges(QWidget *contexte, Services services,
                           std::optional<OngletConges> onglet = std::nullopt);

// L'onglet qui convient à l'évènement d'une notification, pour l'utilisateur connecté.
OngletConges ongletCongesPour(const QString &evenement, const std::optional<modeles::Moi> &moi);
