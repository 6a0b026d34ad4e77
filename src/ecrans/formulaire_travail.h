#pragma once
// Le formulaire d'un travail, en page : la création d'un travail, ou la modification d'un
// travail donné.

#include "api/modeles/travail.h"
#include "services.h"
#include "widgets/page_simple.h"

#include <QVariant>

#include <QCoro/QCoroTask>

#include <optional>

class EcranFormulaireTravail : public PageSimple
{
    Q_OBJECT

public:
    // Sans travail : la création.
    EcranFormulaireTravail(Services services, std::optional<modeles::Travail> travail,
                           QWidget *parent = nullptr);

    const std::optional<modeles::Travail> &travail() const { return _travail; }

private:
    std::optional<modeles::Travail> _travail;
};

// Pousse le formulaire de création sur le navigateur de `contexte` ; se termine à la
// fermeture de la page, avec la valeur qu'elle a donnée (nulle sans navigateur).
QCoro::Task<QVariant> nouveauTravail(QWidget *contexte, Services services);

// Pousse le formulaire sur le travail ; vrai seulement quand la page s'est fermée sur vrai
// après un enregistrement, faux de toute autre façon.
QCoro::Task<bool> modifierTravail(QWidget *contexte, Services services, modeles::Travail travail);
