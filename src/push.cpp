/*
 * Reads the server's notification list and turns new unread entries into system bubbles, then
 * leads from a touched bubble to its target. A survey compares the list with the highest id noted
 * for the current user, moves that mark, and only then displays. Each bubble carries a JSON text,
 * parsed back on touch to mark the notification read and call navigation. The application-wide
 * refresh signal lives here too.
 */
#include "push.h"

#include "api/orvane.h"
#include "navigation.h"
#include "plateforme/notifications.h"
#include "session.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <exception>

void Actualisation::declencher()
{
    Q_EMIT declenche();
}

Actualisation *actualisation()
{
    // Jamais détruite : aucun écouteur ne peut la voir disparaître avant lui.
    static Actualisation *const instance = new Actualisation;
    return instance;
}

// ---------------------------------------------------------------------------

Q_LOGGING_CATEGORY(lcPush, "orvane.push")

namespace {

// Le texte d'une panne, pour le journal.
QString texteErreur(const std::exception_ptr &erreur)
{
    // Rethrowing recovers the concrete type behind the pointer, which must not be null: the
    // callers test it first.
    try {
        std::rethrow_exception(erreur);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("erreur inconnue");
    }
}

// Un entier lu comme un texte : aucun quand la valeur n'en est pas un.
std::optional<qint64> entierDe(const QVariant &valeur)
{
    if (valeur.typeId() == QMetaType::Double) {
        // Un nombre JSON : entier seulement sans partie décimale.
        const double d = valeur.toDouble();
        // The limit stays under 2^53 (about 9.007e15), up to which a double holds each integer
        // exactly. 12.0 gives 12; 12.5 and NaN fail the floor comparison, and infinity fails the
        // limit.
        if (d != std::floor(d) || std::abs(d) > 9.0e15)
            return std::nullopt;
        return static_cast<qint64>(d);
    }
    if (valeur.typeId() != QMetaType::QString && valeur.typeId() != QMetaType::LongLong
        && valeur.typeId() != QMetaType::Int && valeur.typeId() != QMetaType::ULongLong)
        return std::nullopt;
    bool ok = false;
    // Integers and texts share one parse: "42" gives 42, while "abc" or a number too large for 64
    // bits clears ok and yields no value.
    const qint64 n = valeur.toString().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

} // namespace

Push::Push(Services services, QObject *parent) : QObject(parent), _services(services)
{
    Q_ASSERT(_services.orvane && _services.session && _services.notifications);
    // The struct was received by value, so this completes our copy alone, the one handed to
    // navigation when a bubble is touched.
    _services.push = this;
    connect(_services.notifications, &plateforme::Notifications::touchee, this,
            [this](const QString &texte) { _ouvrir(_lireCharge(texte)); });
}

QCoro::Task<> Push::demarrer()
{
    QPointer<Push> garde(this);
    std::exception_ptr erreur;
    try {
        co_await _services.notifications->initialiser();
    } catch (...) {
        erreur = std::current_exception();
    }
    if (erreur) {
        qCDebug(lcPush).noquote() << QStringLiteral("Notifications de l'ordinateur indisponibles : ")
                + texteErreur(erreur);
        co_return;
    }
    if (garde)
        _pret = true;
}

QCoro::Task<> Push::notificationsBureau()
{
    QPointer<Push> garde(this);
    const std::optional<modeles::Moi> &moi = _services.session->moi();
    if (!moi)
        co_return;
    // Copied before the wait: moi refers into the session, whose user can change or vanish while
    // the list is loading.
    const qint64 utilisateur = moi->id;
    if (_utilisateur != utilisateur) {
        _utilisateur = utilisateur;
        _plusHautId.reset();
    }
    const std::optional<qint64> precedent = _plusHautId;
    std::exception_ptr erreur;
    try {
        const QList<modeles::NotificationOrvane> liste = co_await _services.orvane->notifications();
        // Un relevé d'un autre utilisateur a commencé pendant l'attente : cette liste n'est
        // plus la sienne.
        if (!garde || _utilisateur != utilisateur)
            co_return;
        // With a mark of 10 and ids 14, 13 (read), 12 and 9, the mark becomes 14, only 14 and 12
        // are kept, and 12 is shown before 14.
        qint64 plusHaut = precedent.value_or(0);
        for (const auto &notification : liste)
            plusHaut = std::max(plusHaut, notification.id);
        // Noté avant d'afficher : une bulle qui échoue n'est pas remontrée plus tard.
        _plusHautId = plusHaut;
        // The mark has already moved, so whatever arrived before the system notifications were
        // ready counts as seen.
        if (!precedent || !_pret)
            co_return;

        QList<modeles::NotificationOrvane> nouvelles;
        for (const auto &notification : liste) {
            if (notification.lue || notification.id <= *precedent)
                continue;
            nouvelles.append(notification);
            if (nouvelles.size() == bullesParReleve)
                break;
        }
        // La première de la liste s'affiche en dernier : elle reste au-dessus des autres.
        for (auto i = nouvelles.size() - 1; i >= 0; --i) {
            const auto &n = nouvelles.at(i);
            // Les arguments sont nommés avant l'attente : GCC 12 détruit mal les temporaires d'un co_await.
            const QString titre = n.titre;
            const QString texte = n.texte;
            const QString chargeBulle = charge(n);
            co_await _services.notifications->afficher(n.id, titre, texte, chargeBulle);
            if (!garde)
                co_return;
        }
    } catch (...) {
        erreur = std::current_exception();
    }
    if (erreur)
        qCDebug(lcPush).noquote() << QStringLiteral("Notifications non affichées : ") + texteErreur(erreur);
}

QString Push::charge(const modeles::NotificationOrvane &notification)
{
    // An absent target is written as JSON null, which _ouvrir reads back as no value. The keys
    // must match those it looks up.
    const QJsonObject objet{
        {QStringLiteral("notification"), notification.id},
        {QStringLiteral("evenement"), notification.evenement},
        {QStringLiteral("cible_type"),
         notification.cible_type ? QJsonValue(*notification.cible_type) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("cible_id"),
         notification.cible_id ? QJsonValue(*notification.cible_id) : QJsonValue(QJsonValue::Null)},
    };
    return QString::fromUtf8(QJsonDocument(objet).toJson(QJsonDocument::Compact));
}

QVariantMap Push::_lireCharge(const std::optional<QString> &texte)
{
    if (!texte || texte->isEmpty())
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(texte->toUtf8());
    if (!document.isObject())
        return {};
    return document.object().toVariantMap();
}

void Push::_ouvrir(const QVariantMap &charge)
{
    // Started without being awaited, so the target opens without waiting for the server's answer.
    // An empty map, left by an unreadable text, marks nothing but still reaches ouvrirCible, with
    // no target.
    if (const std::optional<qint64> id = entierDe(charge.value(QStringLiteral("notification"))))
        marquerNotificationLue(_services, *id);
    const QVariant type = charge.value(QStringLiteral("cible_type"));
    ouvrirCible(_services, charge.value(QStringLiteral("evenement")).toString(),
                entierDe(charge.value(QStringLiteral("cible_id"))),
                type.typeId() == QMetaType::QString ? std::optional<QString>(type.toString()) : std::nullopt);
}

QCoro::Task<> marquerNotificationLue(Services services, qint64 id)
{
    // The session is touched after the wait, hence the guard; orvane serves only to start the
    // call.
    QPointer<Session> session(services.session);
    Orvane *orvane = services.orvane;
    try {
        const QList<qint64> ids{id};
        const qint64 nonLues = co_await orvane->lireNotifications(ids);
        if (session)
            session->majNonLues(nonLues);
    } catch (...) {
        // Le compte de la session reste tel quel ; le relevé suivant le corrigera.
    }
}
