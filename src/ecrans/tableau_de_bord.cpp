#include "ecrans/tableau_de_bord.h"

EcranTableauDeBord::EcranTableauDeBord(Services, QWidget *parent)
    : PageSimple(QStringLiteral("tableau de bord"), HabillagePage::volet, parent)
{
}
