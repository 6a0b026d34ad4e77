#include "ecrans/sous_traitance.h"

#include "widgets/communs.h"

#include <QVBoxLayout>

FormulaireSousTraitance::FormulaireSousTraitance(Services, modeles::Travail, modeles::ElementTravail element,
                                                 QWidget *parent)
    : QWidget(parent), _element(std::move(element))
{
    setObjectName(QStringLiteral("formulaireSousTraitance"));
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    // Le formulaire ne montre encore que son titre : il se ferme sans rien changer.
    colonne->addWidget(new Formulaire({.titre = QStringLiteral("sous-traitance"),
                                       .sousTitre = _element.designation,
                                       .libelleBouton = QStringLiteral("Fermer"),
                                       .valider = [this] { fermerFormulaire(this); }}));
}

bool FormulaireSousTraitance::complet(const modeles::Moi &moi, const modeles::Travail &travail)
{
    if (travail.elementsModifiables())
        return false;
    return moi.peut(QStringLiteral("creer_demande")) || moi.peut(QStringLiteral("preparer_brief"));
}

QCoro::Task<std::optional<modeles::Travail>> modifierSousTraitance(QWidget *contexte, Services services,
                                                                   modeles::Travail travail,
                                                                   modeles::ElementTravail element)
{
    // Le constructeur est nommé : un temporaire dans l'expression d'attente serait détruit deux fois.
    const ConstructeurVue formulaire = [=](QWidget *parent) -> QWidget * {
        return new FormulaireSousTraitance(services, travail, element, parent);
    };
    co_await afficherFormulaire(contexte, formulaire);
    co_return std::nullopt;
}
