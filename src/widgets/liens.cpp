#include "widgets/liens.h"

#include "outils/cartes.h"
#include "plateforme/lanceur.h"
#include "widgets/communs.h"

#include <QPointer>
#include <QWidget>

#include <utility>

QCoro::Task<bool> ouvrirLienCarte(QWidget *contexte, plateforme::Lanceur &lanceur, QUrl lien)
{
    QPointer<QWidget> vue(contexte);
    // Le lien enregistré avec un magasin vient d'un collègue : un autre schéma pourrait
    // ouvrir un fichier local ou une application, il est refusé avant tout appel.
    if (!plateforme::lienOuvrable(lien)) {
        afficherMessage(vue, texteLienInvalide, true);
        co_return false;
    }
    try {
        co_return co_await ouvrirMaps(lanceur, std::move(lien));
    } catch (...) {
        // Lancée depuis un clic : rien ne doit sortir de la tâche.
        if (vue)
            afficherErreur(vue, std::current_exception());
    }
    co_return false;
}

