#pragma once
// Les machines d'impression de l'atelier : la page des machines, la grille de leurs cartes
// (état, note, file d'attente et temps d'impression estimé), la feuille qui change l'état,
// la note et la vitesse d'une machine, et celle de ses encres et pièces, où l'on note ce
// qu'on vient de mettre en machine. Rien ici ne lance l'actualisation de l'application.

#include "api/modeles/stock.h"
#include "services.h"
#include "widgets/communs.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class ChampNombre;

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// Un état de machine : le libellé de la carte, celui de la feuille et sa couleur.
struct EtatMachine {
    QString carte;
    QString feuille;
    QColor couleur;
};
// Tout code inconnu se montre comme une machine opérationnelle.
EtatMachine etatMachine(const QString &statut);

// Ouvre la feuille d'état d'une machine ; vrai quand l'état est enregistré, faux sinon.
QCoro::Task<bool> changerEtatMachine(QWidget *contexte, Services services, modeles::Machine machine);
// Ouvre la feuille des encres et pièces d'une machine ; se termine à sa fermeture.
QCoro::Task<> afficherEncresMachine(QWidget *contexte, Services services, modeles::Machine machine);

// La page des machines, ouverte depuis une notification de machine.
class EcranMachines : public QWidget
{
    Q_OBJECT

public:
    explicit EcranMachines(Services services, QWidget *parent = nullptr);

    ChargeurEtat *chargeur() const { return _chargeur; }
    QAbstractButton *boutonActualiser() const { return _actualiser; }

private:
    Services _services;
    QAbstractButton *_actualiser = nullptr;
    QPointer<ChargeurEtat> _chargeur;
};

// La grille des machines : deux cartes par rangée, dessinées. Toucher une carte ouvre sa
// feuille d'état (droit « etat_machines »), son bouton « encres et pièces » la feuille des
// encres (qui peut mettre en machine).
class GrilleMachines : public QWidget
{
    Q_OBJECT

public:
    using Rechargement = std::function<QCoro::Task<>()>;

    GrilleMachines(Services services, QList<modeles::Machine> machines, Rechargement recharger,
                   QWidget *parent = nullptr);

    // Les machines rechargées, montrées à la place des anciennes.
    void definirMachines(QList<modeles::Machine> machines);
    const QList<modeles::Machine> &machines() const { return _machines; }

    bool peutChangerEtat() const;
    bool peutCharger() const;

    // La place d'une carte et de son bouton d'encres (vide sans bouton), à la largeur actuelle.
    QRect rectCarte(qsizetype index) const;
    QRect rectEncres(qsizetype index) const;
    // Les textes d'une carte, de haut en bas, tels qu'ils sont dessinés.
    QStringList textesCarte(qsizetype index) const;

    // Les textes d'une machine sur sa carte, sans coupure : nom, état, note, file, légende, temps.
    static QStringList textes(const modeles::Machine &machine);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largeur) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Carte {
        QRect rect;
        QRect encres;
        QString nom;
        QString etat;
        QColor couleur;
        QStringList note; // deux lignes au plus
        QString file;
        QString legende;
        QString temps;
    };
    QList<Carte> _disposer(int largeur) const;
    void _redisposer();
    qsizetype _carteSous(const QPoint &point) const;
    void _toucher(qsizetype index);
    void _encres(qsizetype index);
    static QCoro::Task<> _changerEtat(QPointer<GrilleMachines> grille, modeles::Machine machine);

    Services _services;
    QList<modeles::Machine> _machines;
    Rechargement _recharger;
    QList<Carte> _cartes;
    qsizetype _survolee = -1;
    bool _survolEncres = false;
    qsizetype _courante = 0;
};

// La feuille d'état d'une machine : le choix de l'état, la précision, la vitesse.
class FeuilleEtat : public QWidget
{
    Q_OBJECT

public:
    FeuilleEtat(Services services, modeles::Machine machine, QWidget *parent = nullptr);

    const QString &statut() const { return _statut; }
    bool occupe() const { return _occupe; }
    // Comme un toucher de l'utilisateur.
    void choisir(const QString &statut);

    QLabel *titre() const { return _titre; }
    QList<QAbstractButton *> choix() const { return _choix; }
    QWidget *blocNote() const { return _blocNote; }
    QLineEdit *note() const { return _note; }
    QLabel *compteur() const { return _compteur; }
    ChampNombre *vitesse() const { return _vitesse; }
    QPushButton *boutonEnregistrer() const { return _enregistrer; }
    QPushButton *boutonAnnuler() const { return _annuler; }

private:
    void _actualiser();
    static QCoro::Task<> _enregistrerEtat(QPointer<FeuilleEtat> feuille);

    Services _services;
    modeles::Machine _machine;
    QString _statut;
    QString _vitesseInitiale;
    bool _occupe = false;
    QLabel *_titre;
    QList<QAbstractButton *> _choix;
    QWidget *_blocNote;
    QLineEdit *_note;
    QLabel *_compteur;
    ChampNombre *_vitesse;
    QPushButton *_enregistrer;
    QPushButton *_annuler;
};

// La feuille des encres et pièces d'une machine, au plus 85 % de la hauteur de la fenêtre.
class FeuilleEncres : public QWidget
{
    Q_OBJECT

public:
    FeuilleEncres(Services services, modeles::Machine machine, QWidget *parent = nullptr);

    // Le chargement est fini (réussi ou non).
    bool charge() const { return _charge; }
    const QList<modeles::ArticleStock> &articles() const { return _articles; }
    // Les lignes d'articles montrées, dans l'ordre ; le texte d'erreur, vide sans erreur.
    QList<QAbstractButton *> lignes() const { return _lignes; }
    QString texteErreur() const;
    QLabel *titre() const { return _titre; }
    QPushButton *boutonFermer() const { return _fermer; }

    // Les encres et pièces de la machine parmi tous les articles, par désignation.
    static QList<modeles::ArticleStock> encresDe(const QList<modeles::ArticleStock> &articles, qint64 machine);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largeur) const override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void _montrerListe();
    static QCoro::Task<> _charger(QPointer<FeuilleEncres> feuille);
    static QCoro::Task<> _mettre(QPointer<FeuilleEncres> feuille, modeles::ArticleStock article);

    Services _services;
    modeles::Machine _machine;
    QList<modeles::ArticleStock> _articles;
    std::optional<QString> _erreur;
    bool _charge = false;
    bool _demarre = false;
    quint64 _generation = 0;
    QLabel *_titre;
    QLabel *_texte;
    QScrollArea *_defilement;
    QWidget *_liste;
    QVBoxLayout *_colonneListe;
    QList<QAbstractButton *> _lignes;
    QLabel *_erreurTexte = nullptr;
    QPushButton *_fermer;
};
