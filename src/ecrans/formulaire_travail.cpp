#include "ecrans/formulaire_travail.h"

#include "bureau.h"
#include "widgets/navigateur.h"

EcranFormulaireTravail::EcranFormulaireTravail(Services, std::optional<modeles::Travail> travail,
                                               QWidget *parent)
    : PageSimple(travail ? QStringLiteral("modifier le travail") : QStringLiteral("nouveau travail"),
                 HabillagePage::barreDetail, parent,
                 travail ? std::optional<QString>(travail->reference) : std::nullopt),
      _travail(std::move(travail))
{
}

namespace {

QCoro::Task<QVariant> pousserFormulaire(QWidget *contexte, Services services,
                                        std::optional<modeles::Travail> travail)
{
    Navigateur *navigateur = Navigateur::de(contexte);
    if (!navigateur)
        co_return QVariant();
    // La route est nommée avant l'attente : un temporaire dans un co_await est mal détruit par GCC 12.
    PageOrvane page{[services, travail](QWidget *parent) -> QWidget * {
        return new EcranFormulaireTravail(services, travail, parent);
    }};
    co_return co_await navigateur->pousser(std::move(page));
}

} // namespace

QCoro::Task<QVariant> nouveauTravail(QWidget *contexte, Services services)
{
    co_return co_await pousserFormulaire(contexte, services, std::nullopt);
}

QCoro::Task<bool> modifierTravail(QWidget *contexte, Services services, modeles::Travail travail)
{
    const QVariant valeur = co_await pousserFormulaire(contexte, services, std::move(travail));
    // Seul un vrai booléen vrai compte : aucune valeur, ou toute autre, vaut faux.
    co_return valeur.typeId() == QMetaType::Bool && valeur.toBool();
}
