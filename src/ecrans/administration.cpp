#include "ecrans/administration.h"

EcranAdministration::EcranAdministration(Services, bool integre, VueAdmin vue, QWidget *parent)
    : PageSimple(QStringLiteral("administration"), habillageIntegre(integre), parent), _integre(integre),
      _vue(vue)
{
}
