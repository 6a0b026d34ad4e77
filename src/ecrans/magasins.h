#pragma once
// La banque des magasins des clients et de leur mobilier mesuré.

#include "services.h"
#include "widgets/page_simple.h"

class EcranMagasins : public PageSimple
{
    Q_OBJECT

public:
    EcranMagasins(Services services, bool integre, QWidget *parent = nullptr);

    bool integre() const { return _integre; }

private:
    bool _integre;
};
