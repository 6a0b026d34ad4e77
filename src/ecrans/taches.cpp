#include "ecrans/taches.h"

EcranTaches::EcranTaches(Services, QWidget *parent)
    : PageSimple(QStringLiteral("mes tâches"), HabillagePage::volet, parent)
{
}
