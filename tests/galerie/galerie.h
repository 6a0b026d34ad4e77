#pragma once
// La galerie : chaque vue partagée rendue hors écran dans un PNG, avec le thème de
// l'application, en disposition étroite (420 de large) et de bureau (1280), sur des
// données d'exemple. Chaque famille de vues a son fichier, qui donne ses scènes par une
// fonction déclarée ici ; galerie.cpp les rassemble et les rend.

#include "navigation.h"

#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <utility>

class ModeBureau;
class Navigateur;
class QVBoxLayout;
class QWidget;

namespace test {
struct Environnement;
}

namespace galerie {

enum class Disposition { etroite, bureau };

inline constexpr int largeurEtroite = 420;
inline constexpr int largeurBureau = 1280;

// La fenêtre d'une scène, réduite à l'essentiel : le cadre de bureau (actif dans la
// disposition de bureau), la zone des pages et une page d'accueil en colonne où poser les
// vues. Au bureau, la page est dans la colonne de lecture, comme une page poussée.
class Plateau
{
public:
    Plateau(Disposition disposition, int hauteur);
    ~Plateau();
    Plateau(const Plateau &) = delete;
    Plateau &operator=(const Plateau &) = delete;

    Disposition disposition() const { return _disposition; }
    bool bureau() const { return _disposition == Disposition::bureau; }
    ModeBureau *cadre() const { return _cadre.get(); }
    Navigateur *navigateur() const { return _navigateur; }
    QWidget *page() const { return _page; }

    // Pose une vue dans la page, sous les précédentes ; un écran entier s'étire sur la
    // hauteur de la fenêtre (`etirement` 1).
    void poser(QWidget *vue, int etirement = 0);
    // La page sans marges ni écart, pour les bandes qui vont d'un bord à l'autre (en-têtes,
    // sections) et les écrans entiers.
    void sansMarges();
    // Les écrans qui se chargent : la photo attend que `pret` soit vrai, trois secondes au plus.
    void attendreQue(std::function<bool()> pret) { _pret = std::move(pret); }

    // Montre la fenêtre, laisse s'installer ce que la scène a ouvert et rend l'image de
    // `sujet` (la fenêtre entière quand il est nul).
    QImage photographier(QWidget *sujet);

private:
    void _ajusterHauteur();

    Disposition _disposition;
    int _hauteur;
    std::unique_ptr<ModeBureau> _cadre;
    Navigateur *_navigateur;
    QWidget *_page;
    QVBoxLayout *_colonne;
    std::function<bool()> _pret;
};

// Une scène : son nom (celui des fichiers « nom-etroit.png » et « nom-bureau.png ») et ce
// qui la construit dans son plateau. La construction rend la vue à photographier quand ce
// n'est pas la fenêtre (un dialogue ouvert à part), nulle sinon.
struct Scene {
    QString nom;
    std::function<QWidget *(Plateau &)> construire;
    QList<Disposition> dispositions = {Disposition::etroite, Disposition::bureau};
    // La hauteur de la fenêtre ; 0 : celle de son contenu.
    int hauteur = 0;
};

// Les scènes de chaque famille, une fonction par fichier galerie_<famille>.cpp.
QList<Scene> scenesCommuns();
QList<Scene> scenesChamps();
QList<Scene> scenesChrome();
QList<Scene> scenesConnexion();
QList<Scene> scenesAccueil();
QList<Scene> scenesTravaux();
QList<Scene> scenesTravail();
QList<Scene> scenesFormulaireTravail();
QList<Scene> scenesStock();
QList<Scene> scenesStockPieces();
QList<Scene> scenesStockEcran();
QList<Scene> scenesMagasins();
QList<Scene> scenesVehicules();
QList<Scene> scenesMagasinsFiche();
QList<Scene> scenesPose();
QList<Scene> scenesConges();
QList<Scene> scenesTaches();
QList<Scene> scenesImpression();
QList<Scene> scenesAdministration();
QList<Scene> scenesCouts();
QList<Scene> scenesPilotage();

// Le serveur de test de toute la galerie, scripté par les scènes, avec une utilisatrice
// connectée qui a tous les droits d'action : il vit jusqu'à la fin du processus, comme le
// client de l'application, pour qu'une réponse tardive ne trouve jamais un client détruit.
test::Environnement &environnement();
// Pour les scènes d'un utilisateur aux autres droits (un poseur, un approbateur) : un
// environnement à lui, avec son serveur de test, où `moi` (tel que le serveur l'envoie) est
// connecté. Un par identifiant, gardé lui aussi jusqu'à la fin du processus.
test::Environnement &environnementDe(const QJsonObject &moi);
// Un objet d'un fichier de tests/fixtures (chemin relatif), à la clé donnée.
QJsonObject donneeExemple(const QString &fichier, const QString &cle);

// Les listes de travaux du serveur (liste, tableau de production, machines), sur cinq
// travaux d'exemple à diverses étapes.
void scripterTravaux();

// Le serveur rend `travail` à sa lecture ; l'écran `vue` de ce travail est poussé depuis
// `contexte`. Rend l'attente à donner au plateau : vraie quand l'écran montré par `navigateur`
// a lu son travail. La tâche de la page vit avec l'attente.
std::function<bool()> ouvrirExemple(QWidget *contexte, Navigateur *navigateur, const QJsonObject &travail, Vue vue);

// Pour les familles : une planche de variantes, chacune sous sa légende en petit gris.
QWidget *planche(const QList<std::pair<QString, QWidget *>> &variantes);
// Une rangée de vues côte à côte, alignées à gauche, 8 d'écart.
QWidget *rangee(const QList<QWidget *> &vues);

} // namespace galerie
