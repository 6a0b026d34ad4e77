#include "ecrans/conges.h"

#include "bureau.h"
#include "widgets/navigateur.h"

EcranConges::EcranConges(Services, bool integre, std::optional<OngletConges> onglet, QWidget *parent)
    : PageSimple(QStringLiteral("congés"), habillageIntegre(integre), parent), _integre(integre),
      _onglet(onglet)
{
}

QCoro::Task<> ouvrirConges(QWidget *contexte, Services services, std::optional<OngletConges> onglet)
{
    Navigateur *navigateur = Navigateur::de(contexte);
    if (!navigateur)
        co_return;
    // La route est nommée avant l'attente : un temporaire dans un co_await est mal détruit par GCC 12.
    PageOrvane page{[services, onglet](QWidget *parent) -> QWidget * {
        return new EcranConges(services, false, onglet, parent);
    }};
    co_await navigateur->pousser(std::move(page));
}

OngletConges ongletCongesPour(const QString &evenement, const std::optional<modeles::Moi> &moi)
{
    if (evenement == u"conge_demande" && moi && moi->peut(QStringLiteral("approuver_conges")))
        return OngletConges::aApprouver;
    if (evenement == u"absence_demain")
        return OngletConges::absences;
    return OngletConges::mesConges;
}
