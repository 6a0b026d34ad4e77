#pragma once
// Attendre une tâche QCoro dans un test, avec une borne de temps.
// QCoro::waitFor reste bloqué pour toujours quand la tâche lève une exception :
// ici l'exception est attrapée dans la tâche, puis relancée dehors.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace test {

class DelaiDepasse : public std::runtime_error
{
public:
    DelaiDepasse() : std::runtime_error("la tâche ne s'est pas terminée dans le délai") {}
};

namespace detail {

template<typename T>
struct EtatAttente {
    using Valeur = std::conditional_t<std::is_void_v<T>, bool, T>;
    std::optional<Valeur> valeur;
    std::exception_ptr erreur;
    bool fini = false;
};

template<typename T>
QCoro::Task<> envelopper(QCoro::Task<T> tache, std::shared_ptr<EtatAttente<T>> etat)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(tache);
            etat->valeur = true;
        } else {
            etat->valeur.emplace(co_await std::move(tache));
        }
    } catch (...) {
        etat->erreur = std::current_exception();
    }
    etat->fini = true;
}

inline void tournerJusqua(const std::function<bool()> &fini, int ms)
{
    QDeadlineTimer echeance(ms);
    while (!fini() && !echeance.hasExpired()) {
        QEventLoop boucle;
        QTimer::singleShot(10, &boucle, &QEventLoop::quit);
        boucle.exec();
    }
}

} // namespace detail

// Fait tourner la boucle d'évènements jusqu'à la fin de la tâche, au plus `ms` millisecondes.
template<typename T>
T attendre(QCoro::Task<T> tache, int ms = 10000)
{
    auto etat = std::make_shared<detail::EtatAttente<T>>();
    detail::envelopper<T>(std::move(tache), etat);
    detail::tournerJusqua([&] { return etat->fini; }, ms);
    if (!etat->fini)
        throw DelaiDepasse();
    if (etat->erreur)
        std::rethrow_exception(etat->erreur);
    if constexpr (!std::is_void_v<T>)
        return std::move(*etat->valeur);
}

// Fait tourner la boucle jusqu'à ce que la condition soit vraie ; faux au bout du délai.
inline bool attendreQue(const std::function<bool()> &condition, int ms = 10000)
{
    detail::tournerJusqua(condition, ms);
    return condition();
}

} // namespace test
