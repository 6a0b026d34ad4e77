#pragma once
// L'écran des notifications, volet « alertes » de l'accueil : la liste des notifications de
// l'utilisateur, chacune marquée lue quand il l'ouvre, et « tout marquer lu ».

#include "api/modeles/utilisateurs.h"
#include "services.h"
#include "widgets/communs.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

class QPushButton;
class QToolButton;

class EcranNotifications : public QWidget
{
    Q_OBJECT

public:
    explicit EcranNotifications(Services services, QWidget *parent = nullptr);

    // Le carré d'une notification : sa couleur et son symbole.
    struct Apparence {
        QColor couleur;
        QString symbole;
    };
    static Apparence apparence(const modeles::NotificationOrvane &notification);
    // La ligne grise : le moment, relatif à `maintenant`, et la référence du travail.
    static QString ligneDetail(const modeles::NotificationOrvane &notification,
                               const QDateTime &maintenant = QDateTime::currentDateTime());

    // Lue sur le serveur, ouverte ici, ou plus rien de non lu pour l'utilisateur.
    bool estLue(const modeles::NotificationOrvane &notification) const;
    const QSet<qint64> &ouvertes() const { return _ouvertes; }

    ChargeurEtat *chargeur() const { return _chargeur; }
    QPushButton *boutonToutLire() const { return _boutonToutLire; }
    QToolButton *boutonActualiser() const { return _boutonActualiser; }

private:
    void _ouvrir(const modeles::NotificationOrvane &notification);
    void _actualiser();
    void _majLignes();
    QCoro::Task<> _toutLire();

    Services _services;
    QSet<qint64> _ouvertes;
    bool _occupe = false;
    QPushButton *_boutonToutLire;
    QToolButton *_boutonActualiser = nullptr;
    QPointer<ChargeurEtat> _chargeur;
};
