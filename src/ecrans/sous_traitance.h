#pragma once
// La sous-traitance d'un élément d'un travail : le formulaire, et quand la fiche l'offre.

#include "api/modeles/travail.h"
#include "api/modeles/utilisateurs.h"
#include "services.h"

#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class FormulaireSousTraitance : public QWidget
{
    Q_OBJECT

public:
    FormulaireSousTraitance(Services services, modeles::Travail travail, modeles::ElementTravail element,
                            QWidget *parent = nullptr);

    // Faux tant que les éléments se modifient encore ; ensuite, vrai pour qui crée les
    // demandes ou prépare les briefs.
    static bool complet(const modeles::Moi &moi, const modeles::Travail &travail);

    const modeles::ElementTravail &element() const { return _element; }

private:
    modeles::ElementTravail _element;
};

// Montre le formulaire de sous-traitance de l'élément ; se termine avec le travail relu après
// un enregistrement, rien quand le formulaire est fermé sans changement.
QCoro::Task<std::optional<modeles::Travail>> modifierSousTraitance(QWidget *contexte, Services services,
                                                                   modeles::Travail travail,
                                                                   modeles::ElementTravail element);
