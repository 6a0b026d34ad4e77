#include "ecrans/vehicules.h"

EcranVehicules::EcranVehicules(Services, bool integre, QWidget *parent)
    : PageSimple(QStringLiteral("véhicules"), habillageIntegre(integre), parent), _integre(integre)
{
}
