#pragma once
// L'écran de pose d'un travail.

#include "services.h"
#include "widgets/page_simple.h"

class EcranPose : public PageSimple
{
    Q_OBJECT

public:
    EcranPose(Services services, qint64 travail, QWidget *parent = nullptr);

    qint64 travail() const { return _travail; }

private:
    qint64 _travail;
};
