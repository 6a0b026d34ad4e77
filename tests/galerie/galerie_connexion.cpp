// L'entrée dans l'application : l'écran de connexion, le mot de passe à choisir à la première
// connexion ou à changer ensuite, et la feuille du compte.

#include "galerie.h"

#include "bureau.h"
#include "ecrans/compte.h"
#include "ecrans/connexion.h"
#include "ecrans/mot_de_passe.h"
#include "widgets/communs.h"
#include "widgets/navigateur.h"

#include "support/environnement.h"

#include <QCoreApplication>
#include <QLineEdit>

#include <memory>

namespace galerie {

namespace {

// À la première connexion, l'écran est toute la fenêtre ; ensuite, une page poussée depuis
// le compte, avec son retour. La tâche de la page vit avec l'attente du plateau.
QWidget *motDePasse(Plateau &plateau, bool premiereConnexion)
{
    const Services services = environnement().services();
    if (premiereConnexion) {
        plateau.sansMarges();
        plateau.poser(new EcranMotDePasse(services, true), 1);
        return nullptr;
    }
    Navigateur *navigateur = plateau.navigateur();
    auto tache = std::make_shared<QCoro::Task<QVariant>>(navigateur->pousser(PageOrvane{
        [services](QWidget *parent) -> QWidget * { return new EcranMotDePasse(services, false, parent); }}));
    plateau.attendreQue([tache, navigateur] { return qobject_cast<EcranMotDePasse *>(navigateur->pageCourante()); });
    return nullptr;
}

} // namespace

QList<Scene> scenesConnexion()
{
    QList<Scene> scenes;

    scenes.append({QStringLiteral("ecran-connexion"), [](Plateau &plateau) -> QWidget * {
                       plateau.sansMarges();
                       auto *ecran = new EcranConnexion(environnement().services());
                       plateau.poser(ecran, 1);
                       return nullptr;
                   }, {Disposition::etroite, Disposition::bureau}, 760});

    scenes.append({QStringLiteral("ecran-connexion-saisie"), [](Plateau &plateau) -> QWidget * {
                       plateau.sansMarges();
                       auto *ecran = new EcranConnexion(environnement().services());
                       ecran->identifiant()->setText(QStringLiteral("lea"));
                       ecran->motDePasse()->setText(QStringLiteral("secret-exemple"));
                       plateau.poser(ecran, 1);
                       return nullptr;
                   }, {Disposition::etroite, Disposition::bureau}, 760});

    // Un message dans la carte : elle garde sa largeur, le texte revient à la ligne entre les mots.
    scenes.append({QStringLiteral("ecran-connexion-erreur"), [](Plateau &plateau) -> QWidget * {
                       plateau.sansMarges();
                       auto *ecran = new EcranConnexion(environnement().services());
                       plateau.poser(ecran, 1);
                       ecran->seConnecter();
                       return nullptr;
                   }, {Disposition::etroite, Disposition::bureau}, 760});

    scenes.append({QStringLiteral("ecran-mot-de-passe-premiere-connexion"),
                   [](Plateau &plateau) { return motDePasse(plateau, true); },
                   {Disposition::etroite, Disposition::bureau}, 760});
    scenes.append({QStringLiteral("ecran-mot-de-passe"), [](Plateau &plateau) { return motDePasse(plateau, false); },
                   {Disposition::etroite, Disposition::bureau}, 760});

    // La feuille s'ouvre sur la fenêtre ; sa tâche vit avec l'attente du plateau et se termine
    // quand le plateau ferme la feuille.
    scenes.append({QStringLiteral("feuille-compte"), [](Plateau &plateau) -> QWidget * {
                       QCoreApplication::setApplicationVersion(QStringLiteral("3.1.0"));
                       Navigateur *navigateur = plateau.navigateur();
                       auto tache = std::make_shared<QCoro::Task<>>(
                           afficherCompte(navigateur, environnement().services()));
                       plateau.attendreQue([tache, navigateur] {
                           return navigateur->findChild<FeuilleModale *>() != nullptr;
                       });
                       return nullptr;
                   }, {Disposition::etroite, Disposition::bureau}, 760});

    return scenes;
}

} // namespace galerie
