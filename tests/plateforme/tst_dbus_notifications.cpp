// Les notifications du bureau contre un vrai bus de session : un service de notifications
// écrit ici prend le nom org.freedesktop.Notifications, garde chaque Notify et renvoie le
// toucher par ActionInvoked. Se lance dans dbus-run-session.

#include "ecrans/machines.h"
#include "ecrans/stock.h"
#include "navigation.h"
#include "plateforme/notifications.h"
#include "push.h"
#include "support/environnement.h"
#include "widgets/navigateur.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QSignalSpy>
#include <QtTest>

using test::attendre;
using test::attendreQue;
using test::ReponseScriptee;
using test::utilisateur;

namespace {

// Plays the desktop side of notifications on a session bus, so that the client's bubbles and the
// touches on them travel over real D-Bus. The server object records each Notify call and the
// number it returns; emitting its signals sends touches and closings back to the client. One test
// drives the whole chain, from scripted HTTP replies through Push to the page that opens, while
// the others call the notification layer directly. The well-known name has one owner at a time, so
// each server gives it up on destruction, and the test that needs it free runs before any server
// exists.
const QString nomService = QStringLiteral("org.freedesktop.Notifications");
const QString cheminObjet = QStringLiteral("/org/freedesktop/Notifications");

// Un service de notifications minimal, sur sa propre connexion au bus.
class ServeurNotifications : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Recu {
        QString application;
        uint remplace;
        QString titre;
        QString corps;
        QStringList actions;
    };

    // Opens a named connection, distinct from QDBusConnection::sessionBus(), so the server has its
    // own unique name on the bus. The default capabilities leave out body-markup, which is what
    // decides whether the body gets escaped.
    explicit ServeurNotifications(QStringList capacites = {QStringLiteral("actions"), QStringLiteral("body")})
        : _bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("serveur-notifications"))),
          _capacites(std::move(capacites))
    {
        // The object is exported before the name is taken, so whoever sees the name finds an
        // object that answers. ExportAllSignals is what turns a plain Q_EMIT on this object into a
        // message on the bus.
        _bus.registerObject(cheminObjet, this, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals);
        _inscrit = _bus.registerService(nomService);
    }

    ~ServeurNotifications() override
    {
        // The name is released explicitly because _bus still holds a reference to the connection
        // here: disconnecting by name alone would not yet close it.
        _bus.unregisterService(nomService);
        _bus.unregisterObject(cheminObjet);
        QDBusConnection::disconnectFromBus(QStringLiteral("serveur-notifications"));
    }

    bool inscrit() const { return _inscrit; }
    QList<Recu> recus;
    // Les numéros rendus, dans l'ordre des Notify.
    QList<uint> numeros;

public Q_SLOTS:
    QStringList GetCapabilities() { return _capacites; }

    // The method name and the parameter types form the D-Bus signature, susssasa{sv}i. Changing
    // one type, even of an unnamed parameter, would stop the client's call from matching.
    uint Notify(const QString &application, uint remplace, const QString &, const QString &titre, const QString &corps,
                const QStringList &actions, const QVariantMap &, int)
    {
        recus.append({application, remplace, titre, corps, actions});
        // A replacement keeps the number it was given; otherwise a new one is drawn, 101 first,
        // then 102. Both cases append to numeros, so numeros and recus stay aligned index by
        // index.
        const uint numero = remplace != 0 ? remplace : ++_dernier;
        numeros.append(numero);
        return numero;
    }

    void CloseNotification(uint numero) { Q_EMIT NotificationClosed(numero, 3); }

Q_SIGNALS:
    void ActionInvoked(uint id, const QString &action_key);
    void NotificationClosed(uint id, uint reason);

private:
    QDBusConnection _bus;
    QStringList _capacites;
    bool _inscrit = false;
    uint _dernier = 100;
};

QJsonObject notification(qint64 id, const QString &type, qint64 cible)
{
    // The notification's id and its target's id are separate values, 12 and 5 for instance, so
    // confusing them would show in the checks. The text carries <, > and & to reveal any escaping.
    return {{"id", id},
            {"evenement", "stock_seuil"},
            {"titre", QStringLiteral("Stock bas %1").arg(id)},
            {"texte", "Vinyle <blanc> & co"},
            {"lue", false},
            {"cible", QJsonObject{{"type", type}, {"id", cible}}}};
}

// Un intrus du bus : il se fait passer pour le service sans en avoir le nom.
void simulerTouche(uint numero)
{
    // A second connection has its own unique name: path, interface, member and arguments match a
    // real touch, and only the sender differs.
    QDBusConnection intrus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("intrus"));
    QDBusMessage signal =
        QDBusMessage::createSignal(cheminObjet, QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("ActionInvoked"));
    signal << numero << QStringLiteral("default");
    intrus.send(signal);
}

} // namespace

class TestDbusNotifications : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void sansServiceLInitialisationEchoue();
    void bulleEtToucher();
    void balisageEchappeSeulementSiLu();
};

void TestDbusNotifications::initTestCase()
{
    // A skip in initTestCase skips every test of the class.
    if (!QDBusConnection::sessionBus().isConnected())
        QSKIP("pas de bus de session : lancer dans dbus-run-session");
}

void TestDbusNotifications::sansServiceLInitialisationEchoue()
{
    // Test slots run in declaration order, so no server of this program has taken the name yet.
    QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(nomService));
    plateforme::NotificationsDBus notifications;
    QVERIFY_THROWS_EXCEPTION(plateforme::ErreurNotifications, attendre(notifications.initialiser()));
}

void TestDbusNotifications::bulleEtToucher()
{
    ServeurNotifications serveur;
    QVERIFY(serveur.inscrit());

    test::Environnement e;
    QJsonArray liste;
    // The list is captured by reference: assigning it later changes what the next request
    // receives, without a new route.
    e.serveur.route("GET", QStringLiteral("/api/v1/notifications/"), [&liste](const test::RequeteRecue &) {
        return ReponseScriptee::json(QJsonDocument(liste).toJson(QJsonDocument::Compact));
    });
    e.serveur.route("POST", QStringLiteral("/api/v1/notifications/lire/"), ReponseScriptee::json(R"({"non_lues": 0})"));
    e.connecte(utilisateur(7, {{"notifications_non_lues", 2}}));
    plateforme::NotificationsDBus notifications;
    Services s = e.services();
    s.notifications = &notifications;
    Push push(s);
    attendre(push.demarrer());
    QVERIFY(push.pret());

    Navigateur navigateur;
    navigateur.definirRacine(new QWidget);
    cleNavigation() = &navigateur;

    // The first pass sees an empty list, the second two entries. The two Notify calls counted
    // below therefore both come from the second pass.
    attendre(push.notificationsBureau());
    liste = {notification(12, "article", 5), notification(11, "machine", 2)};
    attendre(push.notificationsBureau());

    QCOMPARE(serveur.recus.size(), 2);
    // The list gives 12 before 11, yet 12 is expected last: bubbles are shown in the reverse order
    // of the list. Here 11 gets number 101 and 12 gets 102.
    const auto &derniere = serveur.recus.last();
    QCOMPARE(derniere.application, QStringLiteral("Orvane"));
    QCOMPARE(derniere.titre, QStringLiteral("Stock bas 12"));
    // Le service ne lit pas de balisage : le corps passe tel quel.
    QCOMPARE(derniere.corps, QStringLiteral("Vinyle <blanc> & co"));
    QVERIFY(derniere.actions.contains(QStringLiteral("default")));
    const uint numero12 = serveur.numeros.last();

    // Ni un numéro d'un autre programme, ni une autre action, ni un intrus n'ouvrent rien.
    Q_EMIT serveur.ActionInvoked(999, QStringLiteral("default"));
    Q_EMIT serveur.ActionInvoked(numero12, QStringLiteral("repondre"));
    simulerTouche(numero12);
    // Le vrai toucher ensuite : la cible de la bulle s'ouvre, et elle seule.
    Q_EMIT serveur.ActionInvoked(numero12, QStringLiteral("default"));

    QVERIFY(attendreQue([&] { return !navigateur.pages().isEmpty(); }));
    // The session starts with 2 unread; reaching 0 shows that the reply to the reading request was
    // taken in.
    QVERIFY(attendreQue([&] { return e.session.nonLues() == 0; }));
    QCOMPARE(navigateur.pages().size(), 1);
    auto *stock = qobject_cast<EcranStock *>(navigateur.pageCourante());
    QVERIFY(stock);
    QCOMPARE(stock->article(), std::optional<qint64>(5));
    int lectures = 0;
    for (const auto &r : e.serveur.requetes()) {
        if (r.chemin != u"/api/v1/notifications/lire/")
            continue;
        ++lectures;
        // Only the touched notification is marked as read, not the whole list.
        QCOMPARE(test::objetJson(r.corps), (QJsonObject{{"ids", QJsonArray{12}}}));
    }
    QCOMPARE(lectures, 1);

    // Une bulle fermée est oubliée : son numéro ne mène plus nulle part ; l'autre bulle, si.
    const uint numero11 = serveur.numeros.first();
    // The three signals leave on one connection, and D-Bus keeps their order. Once the page for 11
    // opens, the touch on 12 has already been delivered, so counting two pages is not a check made
    // too early.
    Q_EMIT serveur.NotificationClosed(numero12, 2);
    Q_EMIT serveur.ActionInvoked(numero12, QStringLiteral("default"));
    Q_EMIT serveur.ActionInvoked(numero11, QStringLiteral("default"));
    QVERIFY(attendreQue([&] { return navigateur.pages().size() >= 2; }));
    QCOMPARE(navigateur.pages().size(), 2);
    QVERIFY(qobject_cast<EcranMachines *>(navigateur.pageCourante()));
    // navigateur is local to this test, so the global pointer must not outlive it.
    cleNavigation() = nullptr;
}

void TestDbusNotifications::balisageEchappeSeulementSiLu()
{
    ServeurNotifications serveur({QStringLiteral("actions"), QStringLiteral("body"), QStringLiteral("body-markup")});
    QVERIFY(serveur.inscrit());
    plateforme::NotificationsDBus notifications;
    attendre(notifications.initialiser());
    attendre(notifications.afficher(4, QStringLiteral("Titre"), QStringLiteral("R&D <b>"), QStringLiteral("{}")));
    QCOMPARE(serveur.recus.size(), 1);
    // The ampersand has to be escaped without touching the entities produced for < and >,
    // otherwise &lt; would become &amp;lt;.
    QCOMPARE(serveur.recus.first().corps, QStringLiteral("R&amp;D &lt;b&gt;"));

    // La même notification remontrée remplace sa bulle.
    attendre(notifications.afficher(4, QStringLiteral("Titre"), QStringLiteral("encore"), QStringLiteral("{}")));
    QCOMPARE(serveur.recus.last().remplace, serveur.numeros.first());
}

QTEST_MAIN(TestDbusNotifications)
#include "tst_dbus_notifications.moc"
