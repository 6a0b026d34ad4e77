#include "plateforme/appareil.h"

#include <QPointer>
#include <QSysInfo>
#include <QTimer>

#include <QCoro/QCoroTimer>

#include <memory>

namespace plateforme {

QCoro::Task<std::optional<QString>> AppareilSysteme::lireNom()
{
    const QString nom = QSysInfo::machineHostName().trimmed();
    if (nom.isEmpty())
        co_return std::nullopt;
    co_return nom;
}

namespace {

struct Course {
    std::optional<QString> nom;
    bool fini = false;
    QPointer<QTimer> reveil;
};

// Lit le nom à part, sans être attendue : quand elle finit avant le délai,
// elle avance le réveil pour que l'attente reprenne tout de suite.
QCoro::Task<> lireAPart(Appareil &appareil, std::shared_ptr<Course> course)
{
    try {
        course->nom = co_await appareil.lireNom();
    } catch (...) {
        course->nom.reset();
    }
    course->fini = true;
    if (course->reveil)
        course->reveil->start(0);
}

} // namespace

QCoro::Task<QString> nomAppareil(Appareil &appareil, std::chrono::milliseconds limite)
{
    auto course = std::make_shared<Course>();
    QTimer reveil;
    reveil.setSingleShot(true);
    course->reveil = &reveil;
    lireAPart(appareil, course);
    if (!course->fini) {
        reveil.start(limite);
        co_await reveil;
    }
    if (course->fini && course->nom && !course->nom->trimmed().isEmpty())
        co_return *course->nom;
    co_return nomAppareilParDefaut;
}

} // namespace plateforme
