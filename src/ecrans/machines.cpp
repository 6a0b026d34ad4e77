#include "ecrans/machines.h"

EcranMachines::EcranMachines(Services, QWidget *parent) : PageSimple(QStringLiteral("machines"), HabillagePage::barreDetail, parent)
{
}
