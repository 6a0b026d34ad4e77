#pragma once
// L'écran d'administration de la direction : utilisateurs, droits, notifications, coûts,
// appareils connectés et entreprise, un onglet chacun.

#include "services.h"
#include "widgets/page_simple.h"

// Les onglets de l'administration, dans l'ordre de leurs puces.
enum class VueAdmin { utilisateurs, droits, notifications, couts, appareils, entreprise };

class EcranAdministration : public PageSimple
{
    Q_OBJECT

public:
    EcranAdministration(Services services, bool integre, VueAdmin vue, QWidget *parent = nullptr);

    bool integre() const { return _integre; }
    VueAdmin vue() const { return _vue; }

private:
    bool _integre;
    VueAdmin _vue;
};
