#pragma once
// La fiche d'un travail : tout ce qu'on sait du travail, ce que l'utilisateur doit faire
// maintenant et les actions du flux que le serveur lui permet. La fiche ne décide rien du flux :
// elle pose les actions que porte le travail, passe chacune à executerAction ou à l'écran qui
// la mène, et montre le travail qui revient.

#include "api/modeles/travail.h"
#include "services.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <optional>

class BarreDetail;
class CadreAction;
class DepotBat;
class SectionBonsLivraison;
class SectionBrief;
class SectionCoutDeRevient;
class SectionPose;
class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;
class Section;
class SectionPlaques;

// La case « BAT prêt » : cochée, elle lance l'action et reste cochée le temps de l'attente.
class CaseBatPret : public QFrame
{
    Q_OBJECT

public:
    explicit CaseBatPret(std::function<QCoro::Task<>()> cocher, QWidget *parent = nullptr);

    QCheckBox *caseACocher() const { return _case; }
    bool occupe() const { return _occupe; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QCoro::Task<> _cocher();

    std::function<QCoro::Task<>()> _rappel;
    QCheckBox *_case;
    bool _occupe = false;
};

// Le justificatif de pose que fait le serveur : le voir, l'envoyer au client, noter l'envoi.
class SectionJustificatif : public QWidget
{
    Q_OBJECT

public:
    SectionJustificatif(Services services, modeles::Travail travail, std::function<QCoro::Task<>()> recharger,
                        QWidget *parent = nullptr);

    // Le travail relu par la fiche : textes et bouton « noter l'envoi » suivent, l'attente reste.
    void maj(const modeles::Travail &travail);

    QLabel *etat() const { return _etat; }
    QPushButton *boutonVoir() const { return _voir; }
    QPushButton *boutonEnvoyer() const { return _envoyer; }
    // Présent seulement pour qui envoie les justificatifs, tant que rien n'est envoyé.
    QPushButton *boutonNoterEnvoi() const { return _noter; }
    bool occupe() const { return _occupe; }

private:
    void _actualiser();
    QCoro::Task<> _ouvrir();
    QCoro::Task<> _partager();
    QCoro::Task<> _noterEnvoi();

    Services _services;
    modeles::Travail _travail;
    std::function<QCoro::Task<>()> _recharger;
    Section *_section;
    QWidget *_fichier;
    QWidget *_boutons;
    QLabel *_nom;
    QLabel *_etat;
    QPushButton *_voir;
    QPushButton *_envoyer;
    QPushButton *_noter = nullptr;
    bool _occupe = false;
};

class EcranTravail : public QWidget
{
    Q_OBJECT

public:
    EcranTravail(Services services, qint64 id, QWidget *parent = nullptr);

    // Le travail n'est pas clos et l'utilisateur le prépare, le chiffre ou l'imprime.
    static bool peutModifier(const modeles::Moi &moi, const modeles::Travail &travail);
    // La phrase qui dit quoi faire maintenant, pour le travail et un code d'action.
    static QString consigne(const modeles::Travail &travail, const QString &code);
    // La feuille du commentaire ; rend le texte sans les blancs autour, rien quand elle est fermée.
    static QCoro::Task<std::optional<QString>> demanderTexte(QWidget *contexte);

    // Une entrée du menu « plus » ; sans valeur, un séparateur.
    struct EntreeMenu {
        QString valeur = {};
        QString libelle = {};
        QString icone = {};
        bool danger = false;

        bool separateur() const { return valeur.isEmpty(); }
    };
    // Les entrées du menu, dans leur ordre ; sans travail, celles qu'offre le chargement.
    static QList<EntreeMenu> entreesMenu(const modeles::Moi &moi, const std::optional<modeles::Travail> &travail);

    qint64 id() const { return _id; }
    // Le travail montré ; aucun avant le premier chargement réussi.
    const std::optional<modeles::Travail> &travail() const { return _travail; }
    // Les vues du corps, dans leur ordre ; aucune tant qu'aucun travail n'est montré.
    QList<QWidget *> vuesCorps() const;
    BarreDetail *barre() const { return _barre; }
    QToolButton *boutonMenu() const { return _boutonMenu; }
    QMenu *menu() const { return _menu; }

private:
    QCoro::Task<> _charger();
    // Relit la fiche, si elle est encore là.
    static QCoro::Task<> _relire(QPointer<EcranTravail> fiche);
    void _maj(std::optional<modeles::Travail> travail);
    QCoro::Task<> _sousTraiter(modeles::ElementTravail element);
    // Met le cadre d'action à jour sur place ; faux quand le travail n'en montre pas.
    bool _majCadreAction(const modeles::Moi &moi, const modeles::Travail &travail);
    static QString _libelleBouton(const modeles::ActionFlux &action);
    QCoro::Task<> _agir(modeles::ActionFlux action);
    // L'action de ce code dans le travail montré à cet instant, s'il la porte encore.
    QCoro::Task<> _agirSelon(QString code);
    QCoro::Task<> _commenter();
    QCoro::Task<> _modifier();
    QCoro::Task<> _nouveauBonLivraison();
    // Un formulaire ouvert sur le travail ; le travail est relu quand il a été enregistré.
    using Edition = std::function<QCoro::Task<bool>(QWidget *, Services, modeles::Travail)>;
    QCoro::Task<> _editerPuisRelire(Edition edition);
    QCoro::Task<> _revenir();

    // L'utilisateur connecté, relu à chaque construction ; sans lui, aucun droit.
    modeles::Moi _moi() const;
    void _afficher();
    void _construireCorps();
    void _majMenu();
    void _choisir(const QString &valeur);
    std::function<QCoro::Task<>()> _rechargement();

    Services _services;
    qint64 _id;
    std::optional<modeles::Travail> _travail;
    std::exception_ptr _erreur;

    BarreDetail *_barre;
    QToolButton *_boutonMenu;
    QMenu *_menu;
    QStackedLayout *_pile;
    QWidget *_attente;
    QWidget *_panneauErreur = nullptr;
    QWidget *_defilement;
    QVBoxLayout *_corps;
    // Les vues gardées d'une relecture à l'autre, tant que le travail les montre.
    QPointer<CadreAction> _cadre;
    QPointer<DepotBat> _depot;
    QPointer<CaseBatPret> _caseBat;
    QPointer<SectionJustificatif> _justificatif;
    QPointer<SectionBonsLivraison> _bons;
    QPointer<SectionPlaques> _plaques;
    QPointer<SectionBrief> _brief;
    QPointer<SectionCoutDeRevient> _couts;
    QPointer<SectionPose> _pose;
};
