#include "ecrans/export_facturation.h"

EcranExportFacturation::EcranExportFacturation(Services, bool integre, QWidget *parent)
    : PageSimple(QStringLiteral("export"), habillageIntegre(integre), parent), _integre(integre)
{
}
