#pragma once
// Les sections de la fiche d'un travail, telles que le serveur l'a envoyé : l'en-tête, les
// éléments (par point de vente quand le travail est organisé ainsi), la matière face au stock,
// le temps d'impression estimé, le devis et la facture, le brief et son BAT, la pose, les
// plaques utilisées en finition et l'historique. L'écran du brief et ceux de la production en
// reprennent certaines.

#include "api/modeles/travail.h"
#include "ecrans/conges.h" // AlertePoseursEnConge
#include "services.h"
#include "widgets/message_vocal.h"

#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class Anneau;
class BarreEtapes;
class Etiquette;
class LigneValeur;
class Pastille;
class QLabel;
class QLineEdit;
class Section;

// Recharge la fiche qui porte la section ; se termine quand le travail est relu, et montre
// elle-même ses échecs.
using RechargerFiche = std::function<QCoro::Task<>()>;

// Le nom d'une étape du flux (1 à 13) ; vide hors de ces numéros.
QString nomEtape(qint64 etape);
// Le libellé d'une finition, en minuscules ; un code inconnu se montre tel quel.
QString libelleFinition(const QString &code);

// ---------------------------------------------------------------------------
// En-tête, éléments, matière et temps d'impression

// L'en-tête de la fiche : titre, client et livraison, étiquettes, barre et ligne des étapes,
// sur une bande blanche soulignée d'un trait.
class EnTeteTravail : public QWidget
{
    Q_OBJECT

public:
    explicit EnTeteTravail(const modeles::Travail &travail, QWidget *parent = nullptr);

    QLabel *titre() const { return _titre; }
    QLabel *ligneClient() const { return _client; }
    QList<Etiquette *> etiquettes() const { return _etiquettes; }
    BarreEtapes *barre() const { return _barre; }
    QLabel *ligneEtape() const { return _etape; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *_titre;
    QLabel *_client;
    QList<Etiquette *> _etiquettes;
    BarreEtapes *_barre;
    QLabel *_etape;
};

// Le temps d'impression estimé : en tout, ou ce qui reste à imprimer.
class TempsImpressionEstime : public QWidget
{
    Q_OBJECT

public:
    TempsImpressionEstime(const modeles::TempsImpression &temps, bool resteAImprimer,
                          QWidget *parent = nullptr);

    LigneValeur *ligne() const { return _ligne; }

private:
    LigneValeur *_ligne;
};

// Les éléments du travail, regroupés par point de vente quand il est organisé ainsi.
class SectionElements : public QWidget
{
    Q_OBJECT

public:
    // La vue à ajouter au bout du bloc d'un point de vente, ou aucune.
    using FinPoint = std::function<QWidget *(const modeles::PointDeVente &point)>;
    using SousTraiter = std::function<void(const modeles::ElementTravail &element)>;

    SectionElements(Services services, modeles::Travail travail, FinPoint finPoint = {},
                    SousTraiter sousTraiter = {}, QWidget *parent = nullptr);

    Section *section() const { return _section; }
    // Les puces, dans leur ordre.
    QStringList pastilles() const;

private:
    QWidget *_bloc(const modeles::PointDeVente &point, bool briefEnCours);
    QWidget *_ligne(const modeles::ElementTravail &element);

    Services _services;
    modeles::Travail _travail;
    SousTraiter _sousTraiter;
    Section *_section;
    QList<Pastille *> _pastilles;
};

// La matière nécessaire au travail, face au stock.
class SectionMatiere : public QWidget
{
    Q_OBJECT

public:
    explicit SectionMatiere(const modeles::Travail &travail, QWidget *parent = nullptr);

    Section *section() const { return _section; }

private:
    Section *_section;
};

// ---------------------------------------------------------------------------
// Devis, brief, pose

// Les références du devis et de la facture.
class SectionDevis : public QWidget
{
    Q_OBJECT

public:
    SectionDevis(Services services, const modeles::Travail &travail, QWidget *parent = nullptr);

    Section *section() const { return _section; }

private:
    Section *_section;
};

// Le bouton qui ouvre le fichier d'un BAT.
class BoutonBat : public QPushButton
{
    Q_OBJECT

public:
    BoutonBat(Services services, modeles::Bat bat, QWidget *parent = nullptr);

    const modeles::Bat &bat() const { return _bat; }
    // Le même BAT relu : le libellé suit, le téléchargement en cours reste.
    void maj(modeles::Bat bat);
    bool occupe() const { return _occupe; }

private:
    void _actualiser();
    QCoro::Task<> _ouvrir();

    Services _services;
    modeles::Bat _bat;
    QString _libelle;
    bool _occupe = false;
    Anneau *_anneau;
};

// Le brief d'impression : la demande du client, les fichiers, l'état du dernier BAT et les
// instructions.
class SectionBrief : public QWidget
{
    Q_OBJECT

public:
    SectionBrief(Services services, const modeles::Travail &travail, QWidget *parent = nullptr);

    // Le travail relu : le bouton du même BAT reste.
    void maj(const modeles::Travail &travail);
    Section *section() const { return _section; }
    BoutonBat *boutonBat() const { return _boutonBat; }

private:
    Services _services;
    Section *_section;
    QPointer<BoutonBat> _boutonBat;
};

// Les instructions de pose : le texte et le message vocal.
class InstructionsPose : public QWidget
{
    Q_OBJECT

public:
    InstructionsPose(Services services, const modeles::Travail &travail, QWidget *parent = nullptr);

    // Vrai quand le travail a des instructions de pose, écrites ou dites.
    static bool presentes(const modeles::Travail &travail);
    // Le travail relu : le lecteur du même message reste.
    void maj(const modeles::Travail &travail);
    LecteurVocal *lecteur() const { return _lecteur; }

private:
    Services _services;
    QPointer<LecteurVocal> _lecteur;
};

// La pose : quand, où, avec quel véhicule et quels poseurs, les congés qui la gênent, les
// instructions, le justificatif attendu, les photos et le compte rendu.
class SectionPose : public QWidget
{
    Q_OBJECT

public:
    SectionPose(Services services, const modeles::Travail &travail, QWidget *parent = nullptr);

    // Le travail relu : les instructions et leur message vocal restent.
    void maj(const modeles::Travail &travail);
    Section *section() const { return _section; }

private:
    Services _services;
    Section *_section;
    QPointer<InstructionsPose> _instructions;
};

// ---------------------------------------------------------------------------
// Plaques et historique

// Les plaques réellement utilisées en finition, sorties du stock.
class SectionPlaques : public QWidget
{
    Q_OBJECT

public:
    SectionPlaques(Services services, modeles::Travail travail, RechargerFiche rechargerFiche,
                   QWidget *parent = nullptr);

    qint64 travail() const { return _travail; }
    // Les articles de plaque, dans l'ordre de leur première apparition parmi les éléments.
    QList<modeles::ArticleCourt> articles() const;
    QLineEdit *champ(qint64 article) const;
    QPushButton *boutonEnregistrer() const { return _bouton; }
    bool occupe() const { return _occupe; }
    // Les articles déjà sortis du stock par un enregistrement interrompu.
    QSet<qint64> enregistres() const { return _enregistres; }

private:
    struct Plaque {
        modeles::ArticleCourt article;
        QLineEdit *champ = nullptr;
    };

    void _actualiser();
    QCoro::Task<> _enregistrer();

    Services _services;
    qint64 _travail;
    RechargerFiche _recharger;
    QList<Plaque> _plaques;
    QSet<qint64> _enregistres;
    QPushButton *_bouton;
    bool _occupe = false;
};

// L'historique du travail, le plus récent en tête, avec le bouton « commenter ».
class SectionHistorique : public QWidget
{
    Q_OBJECT

public:
    SectionHistorique(const modeles::Travail &travail, std::function<void()> commenter,
                      QWidget *parent = nullptr);

    Section *section() const { return _section; }
    QPushButton *boutonCommenter() const { return _commenter; }

private:
    Section *_section;
    QPushButton *_commenter;
};
