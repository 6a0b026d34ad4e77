#include "plateforme/notifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

#include <QCoro/QCoroSignal>

#include <memory>

namespace plateforme {

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString chemin = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");
// L'action que le service déclenche quand on touche la bulle elle-même.
const QString actionParDefaut = QStringLiteral("default");

// Appelle une méthode du service sans bloquer ; rend sa réponse, ou lève sa panne.
QCoro::Task<QDBusMessage> appeler(QString methode, QVariantList arguments)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        throw ErreurNotifications(QStringLiteral("bus de session injoignable"));
    QDBusMessage appel = QDBusMessage::createMethodCall(service, chemin, interface, methode);
    appel.setArguments(arguments);
    auto attente = std::make_unique<QDBusPendingCallWatcher>(bus.asyncCall(appel));
    if (!attente->isFinished())
        co_await qCoro(attente.get(), &QDBusPendingCallWatcher::finished);
    const QDBusMessage reponse = attente->reply();
    if (reponse.type() == QDBusMessage::ErrorMessage)
        throw ErreurNotifications(reponse.errorName() + QStringLiteral(" : ") + reponse.errorMessage());
    co_return reponse;
}

} // namespace

NotificationsDBus::NotificationsDBus(QObject *parent) : Notifications(parent)
{
}

QCoro::Task<> NotificationsDBus::initialiser()
{
    QPointer<NotificationsDBus> garde(this);
    // Le service répond, ou il n'y a pas de notifications sur ce bureau.
    // Les arguments sont nommés avant l'attente : GCC 12 détruit mal les temporaires d'un co_await.
    const QString methode = QStringLiteral("GetCapabilities");
    const QVariantList sansArgument;
    const QDBusMessage reponse = co_await appeler(methode, sansArgument);
    if (!garde)
        co_return;
    const QVariantList valeurs = reponse.arguments();
    _balisage = !valeurs.isEmpty() && valeurs.first().toStringList().contains(QStringLiteral("body-markup"));
    if (_ecoute)
        co_return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Le nom bien connu restreint l'écoute à son propriétaire : un autre programme du bus
    // ne peut pas simuler un toucher.
    const bool action = bus.connect(service, chemin, interface, QStringLiteral("ActionInvoked"), this,
                                    SLOT(_actionInvoquee(uint, QString)));
    const bool fermeture = bus.connect(service, chemin, interface, QStringLiteral("NotificationClosed"), this,
                                       SLOT(_bulleFermee(uint, uint)));
    if (!action || !fermeture)
        throw ErreurNotifications(QStringLiteral("écoute des touchers impossible : ") + bus.lastError().message());
    _ecoute = true;
}

QCoro::Task<> NotificationsDBus::afficher(qint64 id, QString titre, QString texte, QString charge)
{
    QPointer<NotificationsDBus> garde(this);
    const uint remplacee = _numeros.value(id, 0);
    // Le corps est du texte : échappé pour un service qui lit du balisage, il n'en devient jamais.
    const QVariantList arguments{
        QStringLiteral("Orvane"),
        remplacee,
        QString(),
        titre,
        _balisage ? texte.toHtmlEscaped() : texte,
        QStringList{actionParDefaut, QStringLiteral("Ouvrir")},
        QVariantMap(),
        -1,
    };
    const QString methode = QStringLiteral("Notify");
    const QDBusMessage reponse = co_await appeler(methode, arguments);
    const QVariantList valeurs = reponse.arguments();
    if (valeurs.size() != 1 || valeurs.first().metaType() != QMetaType::fromType<uint>())
        throw ErreurNotifications(QStringLiteral("réponse inattendue du service de notifications"));
    if (!garde)
        co_return;
    const uint numero = valeurs.first().toUInt();
    if (remplacee != 0 && remplacee != numero)
        _bulles.remove(remplacee);
    _bulles.insert(numero, {id, charge});
    _numeros.insert(id, numero);
}

void NotificationsDBus::_actionInvoquee(uint bulle, const QString &action)
{
    // Les bulles des autres programmes passent par le même service : seules les nôtres comptent.
    const auto trouvee = _bulles.constFind(bulle);
    if (action != actionParDefaut || trouvee == _bulles.cend())
        return;
    Q_EMIT touchee(trouvee->charge);
}

void NotificationsDBus::_bulleFermee(uint bulle, uint)
{
    const auto trouvee = _bulles.constFind(bulle);
    if (trouvee == _bulles.cend())
        return;
    if (_numeros.value(trouvee->id) == bulle)
        _numeros.remove(trouvee->id);
    _bulles.erase(trouvee);
}

} // namespace plateforme
