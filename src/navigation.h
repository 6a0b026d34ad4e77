#pragma once
// Ce que toute l'application partage pour se déplacer : les onglets de l'accueil et les vues
// d'un travail, l'onglet courant, la règle qui donne ses onglets à chaque utilisateur, et
// l'ouverture d'un travail ou de la cible d'une notification.

#include "api/modeles/utilisateurs.h"
#include "services.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <QCoro/QCoroTask>

#include <optional>

class Navigateur;
class QWidget;

// Les onglets de l'accueil, dans leur ordre. « export » est un mot réservé du C++.
enum class Onglet { tableau, taches, travaux, stock, vehicules, magasins, conges, export_, administration, alertes };

// Les vues d'un travail.
enum class Vue { fiche, brief, impression, pose };

// Les libellés et icônes d'un onglet dans la barre du bas et dans la barre latérale.
struct PresentationOnglet {
    QString libelleTelephone;
    QString iconeTelephone;
    QString libelleBarre;
    QString iconeBarre;
};
PresentationOnglet presentation(Onglet onglet);
// Le nom de l'onglet dans le code : « tableau », « taches »…, « export »…
QString nomOnglet(Onglet onglet);

// L'onglet courant de l'accueil ; survit aux déconnexions, chaque accueil le pose à nouveau.
class Navigation : public QObject
{
    Q_OBJECT

public:
    Onglet courant() const { return _courant; }

    // `tableau` pour la direction, `taches` sinon ; notifie après l'image suivante.
    void demarrer(const modeles::Moi &moi);
    // L'onglet déjà courant lance l'actualisation sans rien changer ; un autre devient
    // courant et notifie.
    void choisir(Onglet onglet);

Q_SIGNALS:
    void change();

private:
    Navigation() = default;
    friend Navigation *navigation();

    Onglet _courant = Onglet::taches;
};

// L'instance unique, créée au premier usage et gardée toute l'exécution.
Navigation *navigation();

// Le navigateur unique de l'application, posé par la fenêtre : ce qui n'a pas d'écran à soi
// (la barre latérale, le toucher d'une notification du bureau) y pousse ses pages.
QPointer<Navigateur> &cleNavigation();

// Vrai pour la direction et pour qui peut créer une demande.
bool voitTableauDeBord(const modeles::Moi &moi);
// Les onglets de l'utilisateur, pour la disposition de bureau ou la disposition étroite.
QList<Onglet> ongletsDe(const modeles::Moi &moi, bool bureau);
// La vue où se prend une action du flux.
Vue vuePourAction(const QString &code);
// La vue qui convient à l'évènement d'une notification pour l'utilisateur connecté.
Vue vuePourEvenement(const QString &evenement, const std::optional<modeles::Moi> &moi);

// Pousse l'écran du travail dans la vue donnée sur le navigateur de `contexte` ; se termine
// à la fermeture de la page avec sa valeur (nulle sans navigateur).
QCoro::Task<QVariant> ouvrirTravail(QWidget *contexte, Services services, qint64 id, Vue vue = Vue::fiche);

// Ouvre la cible d'une notification depuis `contexte`, à défaut depuis le navigateur de
// l'application, et rend la main tout de suite. Une cible qui ne se résout pas (ni contexte,
// ni identifiant, personne de connecté, type inconnu) n'ouvre rien.
void ouvrirCible(Services services, const QString &evenement, std::optional<qint64> cibleId,
                 const std::optional<QString> &cibleType, QWidget *contexte = nullptr);
