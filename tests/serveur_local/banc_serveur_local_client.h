#pragma once

// Le banc du serveur local vu par la vraie façade : un client de l'application vers lui.

#include "banc_serveur_local.h"

#include "api/client.h"

#include <memory>

namespace test {

// Un client de l'application qui ne reconnaît que l'autorité de test, vers le serveur local de ce port.
inline std::unique_ptr<ClientApi> clientVers(quint16 port)
{
    return std::make_unique<ClientApi>(QStringLiteral("https://127.0.0.1:%1").arg(port), autoriteDeTest());
}

} // namespace test
