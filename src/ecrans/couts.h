#pragma once
// Le coût de revient d'un travail, dans sa fiche.

#include "api/modeles/travail.h"
#include "services.h"

#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>

class SectionCoutDeRevient : public QWidget
{
    Q_OBJECT

public:
    // `maj` reçoit le travail que rendent les formulaires de la section ; `recharger` relit
    // la fiche quand les réglages des coûts ont pu changer.
    SectionCoutDeRevient(Services services, modeles::Travail travail,
                         std::function<void(const modeles::Travail &)> maj,
                         std::function<QCoro::Task<>()> recharger, QWidget *parent = nullptr);
};
