#include "ecrans/stock.h"

EcranStock::EcranStock(Services, std::optional<qint64> article, bool integre, QWidget *parent)
    : PageSimple(QStringLiteral("stock"), habillageIntegre(integre), parent), _article(article),
      _integre(integre)
{
}
