#include "plateforme/coffre.h"

#include <QLoggingCategory>

#include <qt6keychain/keychain.h>

#include <QCoro/QCoroSignal>

#include <memory>

Q_LOGGING_CATEGORY(lcCoffre, "orvane.coffre")

namespace plateforme {

namespace {

// Lance la tâche et attend sa fin. Une tâche peut finir pendant start()
// (aucun trousseau joignable) : on ne l'attend alors pas.
QCoro::Task<> executer(QKeychain::Job &tache)
{
    bool fini = false;
    QObject::connect(&tache, &QKeychain::Job::finished, &tache, [&fini] { fini = true; });
    tache.start();
    if (!fini)
        co_await qCoro(&tache, &QKeychain::Job::finished);
}

// La panne d'une tâche, sans rien de la valeur : seulement l'opération, la clé et la raison.
ErreurCoffre panne(const char *operation, const QKeychain::Job &tache)
{
    qCWarning(lcCoffre).nospace().noquote() << operation << " « " << tache.key() << " » : erreur " << tache.error()
                                  << " (" << tache.errorString() << ")";
    return ErreurCoffre(QStringLiteral("Le coffre du système a refusé l’accès à « %1 » : %2")
                            .arg(tache.key(), tache.errorString()));
}

template<typename T>
std::unique_ptr<T> preparer(const QString &service, const QString &cle)
{
    auto tache = std::make_unique<T>(service);
    tache->setAutoDelete(false);
    // Jamais de repli dans un fichier en clair quand le trousseau manque.
    tache->setInsecureFallback(false);
    tache->setKey(cle);
    return tache;
}

} // namespace

CoffreTrousseau::CoffreTrousseau(QString service) : _service(std::move(service)) {}

QCoro::Task<std::optional<QString>> CoffreTrousseau::lire(QString cle)
{
    auto tache = preparer<QKeychain::ReadPasswordJob>(_service, cle);
    co_await executer(*tache);
    switch (tache->error()) {
    case QKeychain::NoError:
        co_return tache->textData();
    case QKeychain::EntryNotFound:
        co_return std::nullopt;
    default:
        throw panne("lecture", *tache);
    }
}

QCoro::Task<> CoffreTrousseau::ecrire(QString cle, QString valeur)
{
    auto tache = preparer<QKeychain::WritePasswordJob>(_service, cle);
    tache->setTextData(valeur);
    co_await executer(*tache);
    if (tache->error() != QKeychain::NoError)
        throw panne("écriture", *tache);
}

QCoro::Task<> CoffreTrousseau::effacer(QString cle)
{
    auto tache = preparer<QKeychain::DeletePasswordJob>(_service, cle);
    co_await executer(*tache);
    // Effacer ce qui n'existe pas laisse le coffre dans l'état voulu.
    const QKeychain::Error erreur = tache->error();
    if (erreur != QKeychain::NoError && erreur != QKeychain::EntryNotFound)
        throw panne("effacement", *tache);
}

} // namespace plateforme
