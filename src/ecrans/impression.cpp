#include "ecrans/impression.h"

EcranImpression::EcranImpression(Services, qint64 travail, QWidget *parent)
    : PageSimple(QStringLiteral("impression"), HabillagePage::barreDetail, parent), _travail(travail)
{
}
