#pragma once
// Les notifications du bureau : une bulle du système par notification nouvelle, et le
// toucher de l'utilisateur rapporté avec la charge que la bulle portait.

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <exception>
#include <utility>

namespace plateforme {

// Une panne des notifications du système : service absent, refus, réponse inattendue.
class ErreurNotifications : public std::exception
{
public:
    explicit ErreurNotifications(QString message) : _message(std::move(message)), _utf8(_message.toUtf8()) {}

    const QString &message() const noexcept { return _message; }
    const char *what() const noexcept override { return _utf8.constData(); }

private:
    QString _message;
    QByteArray _utf8;
};

class Notifications : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Prépare l'affichage et l'écoute des touchers ; lève ErreurNotifications quand le
    // système n'offre pas de notifications.
    virtual QCoro::Task<> initialiser() = 0;
    // Montre une bulle ; une bulle du même identifiant encore montrée est remplacée.
    // Lève ErreurNotifications quand le système la refuse.
    virtual QCoro::Task<> afficher(qint64 id, QString titre, QString texte, QString charge) = 0;

Q_SIGNALS:
    // L'utilisateur a touché l'une des bulles montrées par ce processus.
    void touchee(const QString &charge);
};

// Les notifications du bureau libre : le service org.freedesktop.Notifications du bus de
// session, dont l'action « default » rapporte le toucher.
class NotificationsDBus final : public Notifications
{
    Q_OBJECT

public:
    explicit NotificationsDBus(QObject *parent = nullptr);

    QCoro::Task<> initialiser() override;
    QCoro::Task<> afficher(qint64 id, QString titre, QString texte, QString charge) override;

private Q_SLOTS:
    void _actionInvoquee(uint bulle, const QString &action);
    void _bulleFermee(uint bulle, uint raison);

private:
    bool _ecoute = false;
    // Le service lit le corps comme du balisage.
    bool _balisage = false;
    // Les bulles montrées, par numéro du service : leur charge et leur identifiant.
    struct Bulle {
        qint64 id;
        QString charge;
    };
    QHash<uint, Bulle> _bulles;
    // Le numéro du service de chaque identifiant encore montré, pour la remplacer.
    QHash<qint64, uint> _numeros;
};

} // namespace plateforme
