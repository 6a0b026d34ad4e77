#pragma once
// Les vues et routines que partagent tous les écrans : messages, ouverture et disposition
// des formulaires, chargeur générique avec ses panneaux d'erreur et de liste vide,
// encadré de confirmation. Tout se passe sur le fil de l'interface.

#include "outils/issue.h"
#include "widgets/chrome.h"

#include <QDialog>
#include <QFrame>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QTimer;
class QVBoxLayout;

// ---------------------------------------------------------------------------
// Messages

// Montre une barre de message en bas de la zone des pages de la fenêtre de `contexte`, à la
// place de celle qui s'y trouve ; sans contexte, ne fait rien.
void afficherMessage(QWidget *contexte, const QString &texte, bool erreur = false);
// Montre une erreur attrapée : les détails d'une ErreurApi quand il y en a au moins deux,
// un par ligne, son message sinon, « Une erreur est survenue. » pour toute autre erreur.
// S'appelle dans un bloc catch : l'erreur par défaut est celle qu'on vient d'attraper.
void afficherErreur(QWidget *contexte, std::exception_ptr erreur = std::current_exception());
// Le message d'une ErreurApi, « Une erreur est survenue. » pour toute autre erreur ; jamais
// les détails.
QString messageErreur(std::exception_ptr erreur);

inline const QString texteErreurInconnue = QStringLiteral("Une erreur est survenue.");

// La barre de message d'une fenêtre : une icône blanche, le texte, sur le fond foncé ou
// rouge ; disparaît d'elle-même après quatre secondes.
class BarreMessage : public QFrame
{
    Q_OBJECT

public:
    BarreMessage(const QString &texte, bool erreur, QWidget *fenetre);

    QString texte() const;
    bool erreur() const { return _erreur; }
    // La barre montrée dans la fenêtre de `contexte` ; aucune sinon.
    static BarreMessage *de(const QWidget *contexte);

protected:
    bool eventFilter(QObject *objet, QEvent *event) override;

private:
    void _placer();

    QLabel *_texte;
    bool _erreur;
};

// ---------------------------------------------------------------------------
// Feuilles, dialogues et formulaires

using ConstructeurVue = std::function<QWidget *(QWidget *parent)>;

// Une feuille modale du bas : un voile sur la zone des pages et, au bas, un panneau blanc
// dont la hauteur suit son contenu jusqu'à toute la zone. Échap ou un clic sur le voile la
// ferme sans valeur.
class FeuilleModale : public QWidget
{
    Q_OBJECT

public:
    FeuilleModale(const ConstructeurVue &constructeur, QWidget *zone);
    ~FeuilleModale() override;

    QWidget *panneau() const { return _panneau; }
    QWidget *contenu() const { return _contenu; }
    // Ferme la feuille avec une valeur (nulle : sans résultat).
    void fermer(const QVariant &valeur = {});
    Issue issue() const { return _issue; }

protected:
    bool eventFilter(QObject *objet, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void _placer();

    Issue _issue;
    QPointer<QWidget> _zone;
    QFrame *_panneau;
    QWidget *_contenu = nullptr;
};

// Le contenu d'une feuille de saisie : une colonne défilante dont la hauteur suit le contenu,
// la boîte d'erreur, le bouton de confirmation et « Annuler ».
class ContenuFeuille : public QWidget
{
    Q_OBJECT

public:
    QPushButton *boutonConfirmer() const { return _confirmer; }
    QPushButton *boutonAnnuler() const { return _annuler; }
    // Le texte de la boîte d'erreur ; vide quand elle n'est pas montrée.
    QString erreur() const;
    bool occupe() const { return _occupe; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largeur) const override;

protected:
    explicit ContenuFeuille(QWidget *parent);

    bool eventFilter(QObject *objet, QEvent *event) override;

    QVBoxLayout *colonne() const { return _disposition; }
    // Ajoute la boîte d'erreur, le bouton de confirmation et « Annuler » au bas de la colonne.
    void _terminer(QPushButton *confirmer);
    void _definirErreur(const std::optional<QString> &erreur);
    void _definirOccupe(bool occupe);
    // Réévalue le bouton de confirmation.
    virtual void _actualiser() = 0;

private:
    QWidget *_colonne;
    QVBoxLayout *_disposition;
    Alerte *_boite = nullptr;
    QPushButton *_confirmer = nullptr;
    QPushButton *_annuler = nullptr;
    bool _occupe = false;
};

// Le dialogue d'un formulaire au bureau : contenu au plus 560 de large.
class DialogueFormulaire : public QDialog
{
    Q_OBJECT

public:
    DialogueFormulaire(const ConstructeurVue &constructeur, QWidget *parent);

    QWidget *contenu() const { return _contenu; }
    // Ferme le dialogue avec une valeur (nulle : sans résultat).
    void fermer(const QVariant &valeur = {});
    QVariant valeur() const { return _valeur; }
    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *_contenu = nullptr;
    QVariant _valeur;
    bool _ajuste = false;
};

inline constexpr int largeurMaxFormulaire = 560;

// Ouvre une feuille modale du bas dans la zone des pages de `contexte` ; la tâche se
// termine avec la valeur de sa fermeture, nulle quand elle est fermée sans résultat.
QCoro::Task<QVariant> afficherFeuille(QWidget *contexte, ConstructeurVue constructeur);
// Ouvre un formulaire : une feuille du bas en disposition étroite, un dialogue au bureau.
// Se termine avec la valeur donnée à fermerFormulaire, nulle quand il est fermé sans résultat.
QCoro::Task<QVariant> afficherFormulaire(QWidget *contexte, ConstructeurVue constructeur);
// Ferme la feuille ou le dialogue qui contient `depuis`, avec une valeur.
void fermerFormulaire(QWidget *depuis, const QVariant &valeur = {});
// Ouvre un dialogue avec open() et attend sa fin ; rend son résultat (Rejected quand il est
// détruit avant). Le dialogue reste à son propriétaire. Au bureau, il se dessine dans la
// fenêtre, centré sur la zone des pages et sur un voile ; un clic sur le voile le ferme.
QCoro::Task<int> ouvrirDialogue(QDialog *dialogue);

// Une question fermée avant un geste qui ne se reprend pas : titre, texte, le bouton qui
// refuse (par défaut, à gauche) et celui qui confirme ; sans texte, le titre seul. `nom`
// nomme le dialogue.
struct Question {
    QString titre;
    QString texte;
    QString confirmation;
    QString refus = QStringLiteral("Annuler");
    QString nom = QStringLiteral("dialogueQuestion");
};
// Pose la question dans la fenêtre de `contexte` ; vrai seulement sur la confirmation
// (fermer le dialogue, ou `contexte` détruit, vaut un refus). Nommer la question dans une
// locale avant d'attendre : GCC 12 libère deux fois un agrégat temporaire d'un co_await.
QCoro::Task<bool> confirmer(QWidget *contexte, Question question);

// La disposition de tout formulaire : titre, sous-titre, légende, champs, bouton principal,
// vues en plus et « Annuler », dans une colonne défilante.
class Formulaire : public QWidget
{
    Q_OBJECT

public:
    struct Parametres {
        QString titre = {};
        std::optional<QString> sousTitre = {};
        bool legende = false;
        QList<QWidget *> champs = {};
        QString libelleBouton = {};
        std::function<void()> valider = {};
        bool occupe = false;
        QList<QWidget *> extras = {};
    };

    explicit Formulaire(Parametres parametres, QWidget *parent = nullptr);

    // Occupé : le bouton principal (qui garde son libellé) et « Annuler » sont inactifs.
    void definirOccupe(bool occupe);
    bool occupe() const { return _occupe; }

    QPushButton *boutonPrincipal() const { return _principal; }
    QPushButton *boutonAnnuler() const { return _annuler; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largeur) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QScrollArea *_defilement;
    QWidget *_colonne;
    QPushButton *_principal;
    QPushButton *_annuler;
    bool _occupe = false;
};

// ---------------------------------------------------------------------------
// Panneaux

// La roue d'un chargement de page : l'anneau de 36, dans la couleur primaire.
class IndicateurChargement : public Anneau
{
    Q_OBJECT

public:
    explicit IndicateurChargement(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {36, 36}; }
};

// Le panneau d'un premier chargement qui a échoué : icône, message et « Réessayer ».
class ErreurChargement : public QWidget
{
    Q_OBJECT

public:
    ErreurChargement(std::exception_ptr erreur, std::function<void()> reessayer,
                     QWidget *parent = nullptr);

    QString texte() const;
    // Vrai quand aucune réponse n'est venue du serveur (ErreurApi sans statut).
    bool horsLigne() const { return _horsLigne; }
    QPushButton *boutonReessayer() const { return _reessayer; }

private:
    QLabel *_texte;
    QPushButton *_reessayer;
    bool _horsLigne = false;
};

// L'état vide d'une liste : l'icône (nom d'une icône embarquée) au-dessus du message.
class Vide : public QWidget
{
    Q_OBJECT

public:
    Vide(const QString &message, const QString &icone, QWidget *parent = nullptr);
};

// L'encadré foncé qui confirme une étape faite.
class Confirmation : public QFrame
{
    Q_OBJECT

public:
    Confirmation(const QString &titre, const QString &texte, QWidget *parent = nullptr);
};

// ---------------------------------------------------------------------------
// Chargeur

// L'état d'un chargeur, sans le type de ses données : l'écran qui le recharge du dehors
// en garde un QPointer. Montre la roue tant que rien n'est chargé, ErreurChargement quand
// le premier chargement a échoué, la vue des données dès qu'il y en a.
class ChargeurEtat : public QWidget
{
    Q_OBJECT

public:
    using Rechargement = std::function<QCoro::Task<>()>;

    // Recharge en gardant les données montrées ; se termine quand le chargement a fini,
    // réussi ou non, et ne lève jamais rien.
    virtual QCoro::Task<> recharger() = 0;

    // Une clé de valeur : une clé nouvelle oublie tout et repart d'un premier chargement ;
    // les réponses des anciennes clés sont ignorées.
    void definirCle(const QVariant &cle);
    QVariant cle() const { return _cle; }

    // Vrai de la création à la fin du premier chargement, puis pendant chaque rechargement.
    bool chargement() const { return _enCours; }
    std::exception_ptr derniereErreur() const { return _erreur; }
    virtual bool aDesDonnees() const = 0;
    // La vue des données ; aucune tant qu'il n'y a pas de données.
    QWidget *vue() const { return _vue; }

Q_SIGNALS:
    // Après chaque changement de ce qui est montré.
    void etatChange();

protected:
    ChargeurEtat(QVariant cle, QWidget *parent);

    // Construit la vue des données ; peut rendre la vue déjà montrée, mise à jour, pour la garder.
    virtual QWidget *_construireVue() = 0;
    virtual void _oublierDonnees() = 0;

    // Les étapes communes du rechargement, autour de l'attente du chargement.
    quint64 _debutChargement();
    bool _toujoursValable(quint64 generation) const { return generation == _generation; }
    void _finChargement(std::exception_ptr erreur);
    // Les données ont changé : reconstruit la vue.
    void _donneesChangees();
    Rechargement _rechargement();

private:
    void _afficher();
    void _lancer();
    static QCoro::Task<> _rechargerSiPresent(QPointer<ChargeurEtat> chargeur);

    QVariant _cle;
    quint64 _generation = 0;
    bool _enCours = true;
    bool _demarre = false;
    std::exception_ptr _erreur;
    QStackedLayout *_pile;
    QWidget *_attente;
    QWidget *_blanc;
    QPointer<ErreurChargement> _panneauErreur;
    QPointer<QWidget> _vue;
};

// Le chargeur générique : une fonction de chargement et un constructeur de la vue.
// Le premier chargement part juste après la construction.
template<typename T>
class Chargeur : public ChargeurEtat
{
public:
    using Chargement = std::function<QCoro::Task<T>()>;
    // Construit la vue des données, avec la fonction de rechargement (pour F5 et le
    // bouton d'actualisation). Peut rendre une vue déjà montrée, mise à jour, pour la garder.
    using Constructeur =
        std::function<QWidget *(QWidget *parent, const T &donnees, Rechargement recharger)>;

    Chargeur(Chargement chargement, Constructeur constructeur, QVariant cle = {},
             QWidget *parent = nullptr)
        : ChargeurEtat(std::move(cle), parent), _charger(std::move(chargement)),
          _constructeur(std::move(constructeur))
    {
    }

    const std::optional<T> &donnees() const { return _donnees; }
    bool aDesDonnees() const override { return _donnees.has_value(); }

    // Servent aux chargements et constructions qui suivent ; ne lancent aucun chargement.
    void definirChargement(Chargement chargement) { _charger = std::move(chargement); }
    void definirConstructeur(Constructeur constructeur)
    {
        _constructeur = std::move(constructeur);
        if (_donnees)
            _donneesChangees();
    }

    // Prend ces données tout de suite, sans charger.
    void remplacer(T donnees)
    {
        _donnees = std::move(donnees);
        _donneesChangees();
    }

    QCoro::Task<> recharger() override
    {
        const quint64 generation = _debutChargement();
        QPointer<ChargeurEtat> moi(this);
        // Copie : l'écran peut donner une autre fonction pendant l'attente.
        const Chargement chargement = _charger;
        std::exception_ptr erreur;
        std::optional<T> resultat;
        try {
            resultat.emplace(co_await chargement());
        } catch (...) {
            erreur = std::current_exception();
        }
        if (!moi || !_toujoursValable(generation))
            co_return;
        if (!erreur) {
            _donnees = std::move(resultat);
            _donneesChangees();
        }
        _finChargement(erreur);
    }

protected:
    QWidget *_construireVue() override
    {
        return _constructeur ? _constructeur(this, *_donnees, _rechargement()) : nullptr;
    }
    void _oublierDonnees() override { _donnees.reset(); }

private:
    Chargement _charger;
    Constructeur _constructeur;
    std::optional<T> _donnees;
};
