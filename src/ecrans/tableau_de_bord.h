#pragma once
// Le tableau de bord de la direction et des commerciaux : le volet « tableau » de l'accueil.

#include "services.h"
#include "widgets/page_simple.h"

class EcranTableauDeBord : public PageSimple
{
    Q_OBJECT

public:
    explicit EcranTableauDeBord(Services services, QWidget *parent = nullptr);
};
