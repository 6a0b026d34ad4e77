// Façade : utilisateurs, rôles, appareils connectés, paramètres et catalogue.

#include "api/orvane.h"

using namespace modeles;

namespace {

// Le mot de passe à usage unique d'une réponse, "" quand elle n'en porte pas.
QString motDePasseDe(const QJsonObject &reponse)
{
    return formeTexte(reponse.value(QLatin1String("mot_de_passe_provisoire")));
}

} // namespace

QCoro::Task<QList<UtilisateurAdmin>> Orvane::utilisateurs()
{
    // The list reply goes straight to liste, without the object check that _enregistrement makes
    // for single records.
    co_return liste<UtilisateurAdmin>(co_await _client.get(QStringLiteral("admin/utilisateurs/")));
}

QCoro::Task<std::pair<UtilisateurAdmin, QString>> Orvane::creerUtilisateur(QJsonObject champs)
{
    // The reply is kept whole because the one-time password sits beside the user's own fields in
    // the same object. _enregistrement would hand back the user alone and the password would be
    // lost.
    const QJsonObject reponse =
        _objet(co_await _client.post(QStringLiteral("admin/utilisateurs/"), _corps(champs)));
    co_return std::pair{UtilisateurAdmin::json(reponse), motDePasseDe(reponse)};
}

QCoro::Task<UtilisateurAdmin> Orvane::modifierUtilisateur(qint64 id, QJsonObject champs)
{
    // The body holds just the keys present in champs, so a key left out is not sent at all.
    co_return _enregistrement<UtilisateurAdmin>(
        co_await _client.patch(_chemin(QStringLiteral("admin/utilisateurs/"), id), _corps(champs)));
}

QCoro::Task<QJsonValue> Orvane::deconnecterUtilisateur(qint64 id)
{
    // The third argument replaces the default "/" and must bring its own slashes: id 7 posts to
    // "admin/utilisateurs/7/deconnecter/". The action needs no fields, hence the empty body.
    co_return co_await _client.post(_chemin(QStringLiteral("admin/utilisateurs/"), id, QStringLiteral("/deconnecter/")),
                                    Corps{});
}

QCoro::Task<QString> Orvane::motDePasseProvisoire(qint64 id)
{
    const QJsonValue reponse = co_await _client.post(
        _chemin(QStringLiteral("admin/utilisateurs/"), id, QStringLiteral("/mot-de-passe/")), Corps{});
    // A reply that is not an object throws ErreurDecodage, while an object without the password
    // gives "".
    co_return motDePasseDe(_objet(reponse));
}

QCoro::Task<QList<RoleAdmin>> Orvane::roles()
{
    co_return liste<RoleAdmin>(co_await _client.get(QStringLiteral("admin/roles/")));
}

QCoro::Task<RoleAdmin> Orvane::enregistrerRole(std::optional<qint64> id, QJsonObject champs)
{
    // Without an id this posts to "admin/roles/"; with id 3 it patches "admin/roles/3/". Both
    // replies are read as a RoleAdmin.
    co_return _enregistrement<RoleAdmin>(co_await _enregistrer(QStringLiteral("admin/roles/"), id, _corps(champs)));
}

QCoro::Task<QJsonValue> Orvane::supprimerRole(qint64 id)
{
    // The reply is returned as received: it need not be an object, unlike that of enregistrerRole.
    co_return co_await _client.delete_(_chemin(QStringLiteral("admin/roles/"), id));
}

QCoro::Task<QList<AppareilConnecte>> Orvane::appareils()
{
    co_return liste<AppareilConnecte>(co_await _client.get(QStringLiteral("admin/appareils/")));
}

QCoro::Task<QJsonValue> Orvane::deconnecterAppareil(qint64 id)
{
    co_return co_await _client.delete_(_chemin(QStringLiteral("admin/appareils/"), id));
}

// The type is written in full because the global Parametres used for requests is visible too, and
// the bare name would be ambiguous under the using directive.
QCoro::Task<modeles::Parametres> Orvane::parametres()
{
    co_return _enregistrement<modeles::Parametres>(co_await _client.get(QStringLiteral("admin/parametres/")));
}

QCoro::Task<modeles::Parametres> Orvane::modifierParametres(QJsonObject champs)
{
    // The settings form a single record at a fixed path, so there is no id and the change is
    // always a PATCH.
    co_return _enregistrement<modeles::Parametres>(
        co_await _client.patch(QStringLiteral("admin/parametres/"), _corps(champs)));
}

QCoro::Task<Catalogue> Orvane::catalogue()
{
    co_return _enregistrement<Catalogue>(co_await _client.get(QStringLiteral("catalogue/")));
}
