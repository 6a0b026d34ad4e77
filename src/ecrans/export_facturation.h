#pragma once
// L'export de facturation des travaux à facturer.

#include "services.h"
#include "widgets/page_simple.h"

class EcranExportFacturation : public PageSimple
{
    Q_OBJECT

public:
    EcranExportFacturation(Services services, bool integre, QWidget *parent = nullptr);

    bool integre() const { return _integre; }

private:
    bool _integre;
};
