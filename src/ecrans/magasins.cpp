#include "ecrans/magasins.h"

EcranMagasins::EcranMagasins(Services, bool integre, QWidget *parent)
    : PageSimple(QStringLiteral("magasins"), habillageIntegre(integre), parent), _integre(integre)
{
}
