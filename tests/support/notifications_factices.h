#pragma once
// Notifications de test : gardent chaque bulle montrée, dans l'ordre, peuvent refuser de
// démarrer ou d'afficher, et simulent le toucher d'une bulle.

#include "plateforme/notifications.h"

#include <QList>
#include <QString>

class NotificationsFactices final : public plateforme::Notifications
{
    Q_OBJECT

public:
    using plateforme::Notifications::Notifications;

    QCoro::Task<> initialiser() override;
    QCoro::Task<> afficher(qint64 id, QString titre, QString texte, QString charge) override;

    struct Bulle {
        qint64 id;
        QString titre;
        QString texte;
        QString charge;
    };
    // Les bulles montrées, dans l'ordre de leur affichage.
    QList<Bulle> bulles;
    QList<qint64> ids() const;

    // Les pannes à simuler : l'opération lève ErreurNotifications.
    bool initialisationEnPanne = false;
    // Le nombre de bulles acceptées avant que l'affichage ne tombe en panne ; -1 : jamais.
    int affichagesAvantPanne = -1;
    int initialisations = 0;

    // L'utilisateur touche une bulle qui portait cette charge.
    void toucher(const QString &charge) { Q_EMIT touchee(charge); }
};
