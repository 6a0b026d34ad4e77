#pragma once
// La grille des machines de l'atelier et de leur état.

#include "services.h"
#include "widgets/page_simple.h"

class EcranMachines : public PageSimple
{
    Q_OBJECT

public:
    explicit EcranMachines(Services services, QWidget *parent = nullptr);
};
