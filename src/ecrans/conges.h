#pragma once
// L'écran des congés : intégré à l'accueil, ou poussé comme page sur l'un de ses onglets.

#include "api/modeles/utilisateurs.h"
#include "services.h"
#include "widgets/page_simple.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

// Les onglets de l'écran des congés ; les deux derniers ne servent qu'à qui approuve.
enum class OngletConges { mesConges, absences, planning, aApprouver, soldes };

class EcranConges : public PageSimple
{
    Q_OBJECT

public:
    // Sans onglet : le premier.
    EcranConges(Services services, bool integre, std::optional<OngletConges> onglet = std::nullopt,
                QWidget *parent = nullptr);

    bool integre() const { return _integre; }
    std::optional<OngletConges> onglet() const { return _onglet; }

private:
    bool _integre;
    std::optional<OngletConges> _onglet;
};

// Pousse l'écran des congés, non intégré, sur l'onglet donné (aucun : le premier) ; se
// termine à la fermeture de la page. Sans navigateur autour de `contexte`, ne fait rien.
QCoro::Task<> ouvrirConges(QWidget *contexte, Services services,
                           std::optional<OngletConges> onglet = std::nullopt);

// L'onglet qui convient à l'évènement d'une notification, pour l'utilisateur connecté.
OngletConges ongletCongesPour(const QString &evenement, const std::optional<modeles::Moi> &moi);
