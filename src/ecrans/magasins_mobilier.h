#pragma once
// Le mobilier mesuré d'un magasin sur sa fiche : une section par type avec une ligne par
// mobilier et ses cotes partie par partie, et le formulaire qui ajoute, mesure ou supprime un
// mobilier. Le vocabulaire du mobilier (types, parties, dimensions) est celui de la reprise.

#include "api/corps.h"
#include "api/modeles/magasins.h"
#include "services.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <utility>

class BoutonsChoixBase;
class ChampNombre;
class Formulaire;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// Une ligne de cotes : son libellé et ses mesures, aucune quand rien n'est mesuré.
struct CotesPartie {
    QString libelle;
    std::optional<QString> mesures;

    bool operator==(const CotesPartie &) const = default;
};

// Les lignes de cotes d'un mobilier : « L × l × h » d'un cache-palette, « L × h » d'une vitrine
// ou d'un mur, une par partie sinon ; aucune pour un type sans parties.
QList<CotesPartie> cotesParPartie(const modeles::MobilierMagasin &mobilier);

// Le nom montré d'un mobilier de rang `rang` (compté de 1) dans sa section : son nom, sinon le
// sigle du type suivi du rang.
QString nomMobilierMontre(const modeles::MobilierMagasin &mobilier, int rang);

// La ligne d'un mobilier : nom et nombre, une ligne par partie, remarque, mesureur.
class LigneMobilier : public QWidget
{
    Q_OBJECT

public:
    LigneMobilier(const modeles::MobilierMagasin &mobilier, const QString &nom, std::function<void()> toucher,
                  QWidget *parent = nullptr);

    const modeles::MobilierMagasin &mobilier() const { return _mobilier; }
    bool touchable() const { return static_cast<bool>(_toucher); }
    QLabel *titre() const { return _titre; }
    QLabel *chevron() const { return _chevron; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    modeles::MobilierMagasin _mobilier;
    std::function<void()> _toucher;
    QLabel *_titre;
    QLabel *_chevron = nullptr;
};

// La section d'un type de mobilier ; sans action d'ajout ni d'ouverture, en lecture seule.
class SectionMobilier : public QWidget
{
    Q_OBJECT

public:
    SectionMobilier(const QString &type, const QList<modeles::MobilierMagasin> &mobilier,
                    std::function<void()> ajouter,
                    std::function<void(const modeles::MobilierMagasin &)> ouvrir, QWidget *parent = nullptr);

    const QString &type() const { return _type; }
    QLabel *titre() const { return _titre; }
    QPushButton *boutonAjouter() const { return _ajouter; }
    QList<LigneMobilier *> lignes() const { return _lignes; }

    // Le titre d'une section : le pluriel, suivi du sigle entre parenthèses hors vitrines et murs.
    static QString titrePour(const QString &type);
    // La ligne grise qui dit comment mesurer.
    static QString consignePour(const QString &type);
    // La ligne grise d'une section vide.
    static QString videPour(const QString &type);

private:
    QString _type;
    QLabel *_titre = nullptr;
    QPushButton *_ajouter = nullptr;
    QList<LigneMobilier *> _lignes;
};

// Le formulaire d'un mobilier : se ferme avec le Magasin rendu par le serveur, sans valeur
// quand on le quitte.
class FormulaireMobilier : public QWidget
{
    Q_OBJECT

public:
    FormulaireMobilier(Services services, modeles::Magasin magasin, std::optional<modeles::MobilierMagasin> mobilier,
                       std::optional<QString> type, QWidget *parent = nullptr);

    // Le type de départ : celui du mobilier, sinon le type donné, sinon vitrine pour une agence
    // et TG pour les autres.
    static QString typeInitial(const modeles::Magasin &magasin, const std::optional<modeles::MobilierMagasin> &mobilier,
                               const std::optional<QString> &type);
    // Une cote tapée, envoyée avec une décimale ; aucune quand le texte n'est pas un nombre
    // supérieur à zéro.
    static std::optional<QString> coteEnvoyee(const QString &texte);

    // Le corps à envoyer ; le message de la première règle non tenue sinon.
    struct Validation {
        std::optional<Corps> corps;
        QString erreur;
    };
    Validation valider() const;

    const QString &type() const { return _type; }
    bool occupe() const { return _occupe; }
    // Les types offerts par les puces, dans l'ordre.
    QStringList typesOfferts() const;
    BoutonsChoixBase *puces() const { return _puces; }
    QLineEdit *champNom() const { return _nom; }
    ChampNombre *champQuantite() const { return _quantite; }
    QLineEdit *champRemarque() const { return _remarque; }
    ChampNombre *champCote(const QString &cle) const { return _cotes.value(cle); }
    // Les champs de cote montrés pour le type courant, dans l'ordre.
    QList<ChampNombre *> cotesMontrees() const;
    Formulaire *formulaire() const { return _formulaire; }
    QPushButton *boutonSupprimer() const { return _supprimer; }

private:
    void _choisirType(const QString &type);
    void _poserCotes();
    void _definirOccupe(bool occupe);
    void _enregistrer();
    static QCoro::Task<> _supprimerMobilier(QPointer<FormulaireMobilier> formulaire);
    static QCoro::Task<> _executer(QPointer<FormulaireMobilier> formulaire,
                                   std::function<QCoro::Task<modeles::Magasin>()> operation);

    Services _services;
    modeles::Magasin _magasin;
    std::optional<modeles::MobilierMagasin> _mobilier;
    QString _type;
    bool _occupe = false;
    QLineEdit *_nom;
    ChampNombre *_quantite = nullptr;
    QLineEdit *_remarque;
    QMap<QString, ChampNombre *> _cotes;
    QWidget *_decorationNom = nullptr;
    BoutonsChoixBase *_puces = nullptr;
    QWidget *_lignesCotes = nullptr;
    QVBoxLayout *_colonneCotes = nullptr;
    Formulaire *_formulaire = nullptr;
    QPushButton *_supprimer = nullptr;
};

// Ouvre le formulaire d'un mobilier du magasin (ou d'un nouveau, du type donné) ; rend le
// magasin enregistré, aucun quand il est quitté.
QCoro::Task<std::optional<modeles::Magasin>> ouvrirFormulaireMobilier(QWidget *contexte, Services services,
                                                                      modeles::Magasin magasin,
                                                                      std::optional<modeles::MobilierMagasin> mobilier,
                                                                      std::optional<QString> type);
