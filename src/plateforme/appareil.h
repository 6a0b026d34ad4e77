#pragma once
// Le nom de l'ordinateur, que la connexion envoie au serveur pour que la direction
// reconnaisse l'appareil dans la liste des appareils connectés.

#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

namespace plateforme {

class Appareil
{
public:
    virtual ~Appareil() = default;

    // Le nom de l'ordinateur ; aucun quand le système ne le donne pas.
    virtual QCoro::Task<std::optional<QString>> lireNom() = 0;
};

// Le nom du système (nom d'hôte de la machine).
class AppareilSysteme final : public Appareil
{
public:
    QCoro::Task<std::optional<QString>> lireNom() override;
};

// Le nom à envoyer : celui du système, ou « Appareil » quand il est vide,
// illisible ou n'arrive pas dans le délai. N'échoue jamais.
QCoro::Task<QString> nomAppareil(Appareil &appareil,
                                 std::chrono::milliseconds limite = std::chrono::seconds(2));

inline const QString nomAppareilParDefaut = QStringLiteral("Appareil");

} // namespace plateforme
