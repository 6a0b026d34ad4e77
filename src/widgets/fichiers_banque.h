#pragma once
// La section des fichiers d'une fiche de banque (magasin ou véhicule) : gabarits, photos et
// autres documents listés, envoyés, ouverts, renommés, retypés et supprimés. Chaque opération
// du serveur rend la fiche entière, que la section remet à la fiche hôte ; la section ne garde
// aucun fichier à elle et montre la liste que l'hôte lui redonne.

#include "api/corps.h"
#include "api/modeles/vehicules.h"
#include "services.h"

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <any>
#include <functional>
#include <optional>
#include <utility>

class Formulaire;
class ImageProtegee;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class QToolButton;
class QVBoxLayout;
class BoutonsChoixBase;
class DispositionFlux;

// La fiche hôte, quel que soit son type, telle que la portent les formulaires fermés.
Q_DECLARE_METATYPE(std::any)

struct TypeFichier {
    QString cle;
    QString libelle;
};

// Les types connus, dans l'ordre des puces : gabarit, photo, autre document.
const QList<TypeFichier> &typesFichier();
// Le libellé d'un type ; un type inconnu est rendu tel quel.
QString libelleTypeFichier(const QString &type);
// Les 14 extensions acceptées, en minuscules, sans point.
const QStringList &extensionsFichiersBanque();
// L'extension d'un nom : le texte après son dernier point, en minuscules ; vide sans point.
QString extensionFichier(const QString &nom);
// Le type sous lequel un fichier s'envoie : « photo » pour les images, « gabarit » pour toute
// autre extension acceptée ; aucun pour une extension refusée ou absente.
std::optional<QString> typeEnvoiFichier(const QString &nom);
// Le nom montré : le nom donné, sinon celui du fichier.
QString nomAfficheFichier(const modeles::FichierVehicule &fichier);
// La ligne grise d'un document : le libellé du type, puis « · » et le nom du fichier quand un
// nom est donné.
QString sousLigneFichier(const modeles::FichierVehicule &fichier);

inline const QString texteFormatNonAccepte =
    QStringLiteral("Format non accepté. Gabarits : PDF, AI, EPS, SVG, DXF, CDR, PLT ; images : JPG, PNG, WEBP, TIF ; "
                   "archives ZIP.");
// Au-delà, le serveur refuse l'envoi (413) : le fichier est refusé avant d'être lu.
inline constexpr qint64 tailleMaxFichierBanque = 20 * 1024 * 1024;

// Ouvre un fichier de la banque reçu du serveur : avec son application quand son extension est
// de celles que la section accepte, depuis le dossier temporaire privé ; sinon, ou sans
// application, le dit et l'enregistre dans les téléchargements sous un nom nettoyé.
// Ne lève rien : les échecs se montrent dans `contexte` tant qu'il est là.
QCoro::Task<> ouvrirFichierBanque(QWidget *contexte, Services services, modeles::FichierVehicule fichier);

// Une question avant une suppression : « Annuler » ou « Supprimer » ; vrai pour « Supprimer ».
// Le dialogue fermé autrement vaut non.
QCoro::Task<bool> confirmerSuppression(QWidget *contexte, QString titre, QString texte = {});

// Les opérations de la fiche hôte sur ses fichiers, chacune rendant la fiche T entière, et
// l'action qui montre une fiche T à la place de celle que l'hôte tient.
template<typename T>
struct OperationsFichiers {
    std::function<QCoro::Task<T>(QByteArray octets, QString nom, QString type)> ajouter;
    std::function<QCoro::Task<T>(qint64 fichier, Corps corps)> modifier;
    std::function<QCoro::Task<T>(qint64 fichier)> supprimer;
    std::function<void(const T &)> remplacer;
};

// Les mêmes opérations, la fiche effacée de son type.
using OperationsFichiersBanque = OperationsFichiers<std::any>;

namespace fichiers_banque {

template<typename T>
QCoro::Task<std::any> enFiche(QCoro::Task<T> tache)
{
    co_return std::any(co_await std::move(tache));
}

template<typename T>
OperationsFichiersBanque effacer(OperationsFichiers<T> operations)
{
    OperationsFichiersBanque o;
    if (operations.ajouter)
        o.ajouter = [f = std::move(operations.ajouter)](QByteArray octets, QString nom, QString type) {
            return enFiche<T>(f(std::move(octets), std::move(nom), std::move(type)));
        };
    if (operations.modifier)
        o.modifier = [f = std::move(operations.modifier)](qint64 fichier, Corps corps) {
            return enFiche<T>(f(fichier, std::move(corps)));
        };
    if (operations.supprimer)
        o.supprimer = [f = std::move(operations.supprimer)](qint64 fichier) { return enFiche<T>(f(fichier)); };
    if (operations.remplacer)
        o.remplacer = [f = std::move(operations.remplacer)](const std::any &fiche) {
            if (const T *lue = std::any_cast<T>(&fiche))
                f(*lue);
        };
    return o;
}

inline OperationsFichiersBanque effacer(OperationsFichiersBanque operations)
{
    return operations;
}

} // namespace fichiers_banque

// Une ligne de document : icône, nom montré, ligne grise, et le bouton « Renommer ou
// supprimer » quand l'hôte permet de gérer.
class LigneFichier : public QWidget
{
    Q_OBJECT

public:
    LigneFichier(modeles::FichierVehicule fichier, std::function<void()> ouvrir, std::function<void()> gerer,
                 QWidget *parent = nullptr);

    const modeles::FichierVehicule &fichier() const { return _fichier; }
    QLabel *titre() const { return _titre; }
    QLabel *sousLigne() const { return _sousLigne; }
    QToolButton *boutonGerer() const { return _gerer; }
    // Le nom de l'icône : « architecture » pour un gabarit, « description » sinon.
    QString icone() const { return _icone; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    modeles::FichierVehicule _fichier;
    std::function<void()> _ouvrir;
    QString _icone;
    QLabel *_titre;
    QLabel *_sousLigne;
    QToolButton *_gerer = nullptr;
};

// Une vignette carrée de 96 d'une photo : un appui l'ouvre, un appui long la gère (quand
// l'hôte le permet).
class VignetteFichier : public QWidget
{
    Q_OBJECT

public:
    static constexpr int cote = 96;
    static constexpr int dureeAppuiLong = 500; // ms

    VignetteFichier(Orvane &orvane, modeles::FichierVehicule fichier, std::function<void()> ouvrir,
                    std::function<void()> gerer, QWidget *parent = nullptr);

    const modeles::FichierVehicule &fichier() const { return _fichier; }
    ImageProtegee *image() const { return _image; }
    bool gerable() const { return static_cast<bool>(_gerer); }

    QSize sizeHint() const override { return {cote, cote}; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    modeles::FichierVehicule _fichier;
    std::function<void()> _ouvrir;
    std::function<void()> _gerer;
    ImageProtegee *_image;
    QTimer *_appui;
    bool _long = false;
};

class SectionFichiersBanque : public QWidget
{
    Q_OBJECT

public:
    struct Parametres {
        QList<modeles::FichierVehicule> fichiers = {};
        bool gerer = false;
        QString titreSelecteur = {};
    };

    template<typename T>
    SectionFichiersBanque(Services services, Parametres parametres, OperationsFichiers<T> operations,
                          QWidget *parent = nullptr)
        : SectionFichiersBanque(services, std::move(parametres), fichiers_banque::effacer(std::move(operations)),
                                parent, 0)
    {
    }

    // La liste et le droit que l'hôte redonne à chaque affichage ; l'envoi en cours et son
    // état restent.
    void definir(QList<modeles::FichierVehicule> fichiers, bool gerer);

    const QList<modeles::FichierVehicule> &fichiers() const { return _fichiers; }
    bool gerer() const { return _gerer; }
    bool occupe() const { return _occupe; }

    QLabel *ligneVide() const { return _vide; }
    QList<LigneFichier *> lignes() const { return _lignes; }
    QList<VignetteFichier *> vignettes() const { return _vignettes; }
    QLabel *ligneAide() const { return _aide; }
    QPushButton *boutonAjouter() const { return _ajouter; }
    QProgressBar *progression() const { return _progression; }

    // Les routines de la section ; publiques pour la fiche hôte et les essais.
    void choisirFichier();
    void ouvrir(const modeles::FichierVehicule &fichier);
    void gererFichier(const modeles::FichierVehicule &fichier);

private:
    SectionFichiersBanque(Services services, Parametres parametres, OperationsFichiersBanque operations,
                          QWidget *parent, int);

    void _redessiner();
    void _definirOccupe(bool occupe);
    static QCoro::Task<> _fichier(QPointer<SectionFichiersBanque> section);
    static QCoro::Task<> _envoyer(QPointer<SectionFichiersBanque> section, QByteArray octets, QString nom,
                                  QString type);
    static QCoro::Task<> _ouvrirGestion(QPointer<SectionFichiersBanque> section, modeles::FichierVehicule fichier);

    Services _services;
    QList<modeles::FichierVehicule> _fichiers;
    bool _gerer = false;
    QString _titreSelecteur;
    OperationsFichiersBanque _operations;
    bool _occupe = false;

    QVBoxLayout *_colonne;
    QLabel *_vide;
    QWidget *_documents;
    QVBoxLayout *_colonneDocuments;
    QWidget *_mur;
    DispositionFlux *_flux;
    QLabel *_aide;
    QPushButton *_ajouter;
    QProgressBar *_progression;
    QList<LigneFichier *> _lignes;
    QList<VignetteFichier *> _vignettes;
};

// Le petit formulaire d'un fichier : son nom affiché et son type, ou sa suppression. Se ferme
// avec la fiche rendue par le serveur (un std::any), sans valeur quand on le quitte.
class FormulaireFichier : public QWidget
{
    Q_OBJECT

public:
    FormulaireFichier(modeles::FichierVehicule fichier, OperationsFichiersBanque operations,
                      QWidget *parent = nullptr);

    QLineEdit *champNom() const { return _nom; }
    const QString &type() const { return _type; }
    BoutonsChoixBase *puces() const { return _puces; }
    Formulaire *formulaire() const { return _formulaire; }
    QPushButton *boutonSupprimer() const { return _supprimer; }
    bool occupe() const { return _occupe; }

private:
    void _choisirType(const QString &type);
    void _definirOccupe(bool occupe);
    static QCoro::Task<> _enregistrer(QPointer<FormulaireFichier> formulaire);
    static QCoro::Task<> _supprimerFichier(QPointer<FormulaireFichier> formulaire);
    static QCoro::Task<> _executer(QPointer<FormulaireFichier> formulaire,
                                   std::function<QCoro::Task<std::any>()> operation);

    modeles::FichierVehicule _fichier;
    OperationsFichiersBanque _operations;
    QString _type;
    bool _occupe = false;
    QLineEdit *_nom;
    BoutonsChoixBase *_puces = nullptr;
    Formulaire *_formulaire = nullptr;
    QPushButton *_supprimer = nullptr;
};
