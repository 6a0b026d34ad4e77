#pragma once
// Le coffre sécurisé du système : quelques textes rangés sous une clé (le jeton,
// l'utilisateur connecté). Rien n'est jamais écrit ailleurs, en clair.

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <utility>

namespace plateforme {

// Une panne du coffre : absent, verrouillé, refus du système.
// Le message ne porte que la clé et la raison du système, jamais une valeur.
class ErreurCoffre : public std::exception
{
public:
    explicit ErreurCoffre(QString message) : _message(std::move(message)), _utf8(_message.toUtf8()) {}

    const QString &message() const noexcept { return _message; }
    const char *what() const noexcept override { return _utf8.constData(); }

private:
    QString _message;
    QByteArray _utf8;
};

class Coffre
{
public:
    virtual ~Coffre() = default;

    // Le texte rangé sous la clé ; aucun quand la clé est absente.
    // Lève ErreurCoffre quand le coffre ne répond pas.
    virtual QCoro::Task<std::optional<QString>> lire(QString cle) = 0;
    // Lèvent ErreurCoffre quand le coffre refuse ; effacer une clé absente réussit.
    virtual QCoro::Task<> ecrire(QString cle, QString valeur) = 0;
    virtual QCoro::Task<> effacer(QString cle) = 0;
};

// Le trousseau du système (Secret Service sous Linux, trousseau de macOS) par QtKeychain,
// sous le nom de service « Orvane ». Sans trousseau, tout échoue : pas de repli en clair.
class CoffreTrousseau final : public Coffre
{
public:
    explicit CoffreTrousseau(QString service = QStringLiteral("Orvane"));

    QCoro::Task<std::optional<QString>> lire(QString cle) override;
    QCoro::Task<> ecrire(QString cle, QString valeur) override;
    QCoro::Task<> effacer(QString cle) override;

private:
    QString _service;
};

} // namespace plateforme
