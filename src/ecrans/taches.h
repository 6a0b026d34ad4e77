#pragma once
// Le volet « Mes tâches » : les travaux et les demandes qui attendent l'utilisateur.

#include "services.h"
#include "widgets/page_simple.h"

class EcranTaches : public PageSimple
{
    Q_OBJECT

public:
    explicit EcranTaches(Services services, QWidget *parent = nullptr);
};
