#pragma once
// L'écran d'impression d'un travail.

#include "services.h"
#include "widgets/page_simple.h"

class EcranImpression : public PageSimple
{
    Q_OBJECT

public:
    EcranImpression(Services services, qint64 travail, QWidget *parent = nullptr);

    qint64 travail() const { return _travail; }

private:
    qint64 _travail;
};
