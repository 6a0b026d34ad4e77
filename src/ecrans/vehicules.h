#pragma once
// La banque des modèles de véhicules à habiller.

#include "services.h"
#include "widgets/page_simple.h"

class EcranVehicules : public PageSimple
{
    Q_OBJECT

public:
    EcranVehicules(Services services, bool integre, QWidget *parent = nullptr);

    bool integre() const { return _integre; }

private:
    bool _integre;
};
