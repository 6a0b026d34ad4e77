#pragma once
// L'issue d'une vue ouverte (page poussée, feuille, dialogue) : une valeur donnée une seule
// fois, qu'une coroutine attend. La coroutine reprend par la boucle d'évènements, jamais au
// milieu du code qui ferme la vue (un clic, une destruction).

#include <QCoreApplication>
#include <QTimer>
#include <QVariant>

#include <coroutine>
#include <memory>

class Issue
{
public:
    Issue() : _etat(std::make_shared<Etat>()) {}

    // La première conclusion compte ; les suivantes ne font rien. Une valeur nulle
    // (QVariant invalide) veut dire que la vue a été fermée sans résultat.
    void conclure(const QVariant &valeur = {}) const
    {
        if (_etat->conclue)
            return;
        _etat->conclue = true;
        _etat->valeur = valeur;
        if (!_etat->suite)
            return;
        QTimer::singleShot(0, QCoreApplication::instance(), [etat = _etat] {
            auto suite = std::exchange(etat->suite, {});
            if (suite)
                suite.resume();
        });
    }

    bool conclue() const { return _etat->conclue; }

    auto operator co_await() const noexcept
    {
        struct Attente {
            std::shared_ptr<Etat> etat;
            bool await_ready() const noexcept { return etat->conclue; }
            void await_suspend(std::coroutine_handle<> suite) noexcept { etat->suite = suite; }
            QVariant await_resume() const { return etat->valeur; }
        };
        return Attente{_etat};
    }

private:
    struct Etat {
        QVariant valeur;
        bool conclue = false;
        std::coroutine_handle<> suite;
    };
    std::shared_ptr<Etat> _etat;
};
