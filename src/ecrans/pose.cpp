#include "ecrans/pose.h"

EcranPose::EcranPose(Services, qint64 travail, QWidget *parent)
    : PageSimple(QStringLiteral("pose"), HabillagePage::barreDetail, parent), _travail(travail)
{
}
