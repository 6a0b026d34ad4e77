// Façade : banque des magasins et banque des véhicules.

#include "api/orvane.h"

using namespace modeles;
// ::Parametres est la requête ou les champs du client, à ne pas confondre avec modeles::Parametres.

// ---- Magasins ----

QCoro::Task<QList<MagasinResume>> Orvane::magasins()
{
    co_return liste<MagasinResume>(co_await _client.get(QStringLiteral("magasins/")));
}

QCoro::Task<Magasin> Orvane::magasin(qint64 id)
{
    // Both checks of a single record apply here: the reply must be an object, then Magasin::json
    // reads it.
    co_return _enregistrement<Magasin>(co_await _client.get(_chemin(QStringLiteral("magasins/"), id)));
}

QCoro::Task<Magasin> Orvane::enregistrerMagasin(std::optional<qint64> id, QJsonObject champs)
{
    // The presence of the id picks the call: none posts to "magasins/", while 12 patches
    // "magasins/12/". The caller gets the record as the server returned it, not the fields it
    // sent.
    co_return _enregistrement<Magasin>(co_await _enregistrer(QStringLiteral("magasins/"), id, _corps(champs)));
}

QCoro::Task<QJsonValue> Orvane::supprimerMagasin(qint64 id)
{
    // The raw reply is handed back, since no store is left to decode.
    co_return co_await _client.delete_(_chemin(QStringLiteral("magasins/"), id));
}

QCoro::Task<Magasin> Orvane::ajouterMobilier(qint64 magasin, QJsonObject mobilier)
{
    // The id in the path is the store's, as the new item has none yet. The reply is read as the
    // whole Magasin, not as the item added, so the caller can replace its copy.
    co_return _enregistrement<Magasin>(co_await _client.post(
        _chemin(QStringLiteral("magasins/"), magasin, QStringLiteral("/mobilier/")), _corps(mobilier)));
}

QCoro::Task<Magasin> Orvane::modifierMobilier(qint64 mobilier, QJsonObject champs)
{
    // From here the id is the item's own, under a separate collection: item 8 is at
    // "mobilier-magasins/8/". The caller need not know the store, which comes back in the reply.
    co_return _enregistrement<Magasin>(
        co_await _client.patch(_chemin(QStringLiteral("mobilier-magasins/"), mobilier), _corps(champs)));
}

QCoro::Task<Magasin> Orvane::supprimerMobilier(qint64 mobilier)
{
    // Unlike supprimerMagasin, this deletion expects a record back: a reply that is not an object
    // throws ErreurDecodage, even though the request itself went through.
    co_return _enregistrement<Magasin>(
        co_await _client.delete_(_chemin(QStringLiteral("mobilier-magasins/"), mobilier)));
}

QCoro::Task<Magasin> Orvane::ajouterFichierMagasin(qint64 magasin, QByteArray octets, QString nomFichier,
                                                   QString type)
{
    // The type travels as a text field beside the file. The leading :: is required, because
    // modeles::Parametres is visible here as well.
    const ::Parametres champs{{QStringLiteral("type"), type}};
    // The name and the bytes are moved into the call to spare a copy of the file, so neither may
    // be read after this point. The path uses the store id alone and does not depend on them.
    co_return _enregistrement<Magasin>(
        co_await _client.envoyerFichier(_chemin(QStringLiteral("magasins/"), magasin, QStringLiteral("/fichiers/")),
                                        std::move(nomFichier), std::move(octets), champs));
}

QCoro::Task<Magasin> Orvane::modifierFichierMagasin(qint64 fichier, QJsonObject champs)
{
    // This patches the fields of the file's record through JSON; the bytes are not sent again.
    co_return _enregistrement<Magasin>(
        co_await _client.patch(_chemin(QStringLiteral("fichiers-magasins/"), fichier), _corps(champs)));
}

QCoro::Task<Magasin> Orvane::supprimerFichierMagasin(qint64 fichier)
{
    co_return _enregistrement<Magasin>(
        co_await _client.delete_(_chemin(QStringLiteral("fichiers-magasins/"), fichier)));
}

// ---- Véhicules ----

QCoro::Task<QList<VehiculeResume>> Orvane::vehicules()
{
    // The list yields the short form, with counts of measures and files; the measures and files
    // themselves come with vehicule(id).
    co_return liste<VehiculeResume>(co_await _client.get(QStringLiteral("vehicules/")));
}

QCoro::Task<Vehicule> Orvane::vehicule(qint64 id)
{
    co_return _enregistrement<Vehicule>(co_await _client.get(_chemin(QStringLiteral("vehicules/"), id)));
}

QCoro::Task<Vehicule> Orvane::enregistrerVehicule(std::optional<qint64> id, QJsonObject champs)
{
    // Same choice as for stores: no id creates in "vehicules/", an id patches that element, and
    // the reply is decoded as the full Vehicule.
    co_return _enregistrement<Vehicule>(
        co_await _enregistrer(QStringLiteral("vehicules/"), id, _corps(champs)));
}

QCoro::Task<QJsonValue> Orvane::supprimerVehicule(qint64 id)
{
    co_return co_await _client.delete_(_chemin(QStringLiteral("vehicules/"), id));
}

QCoro::Task<Vehicule> Orvane::ajouterMesure(qint64 vehicule, QJsonObject mesure)
{
    // The path takes the vehicle's id and the reply is the full vehicle, whose mesures list
    // replaces the one the caller held.
    co_return _enregistrement<Vehicule>(co_await _client.post(
        _chemin(QStringLiteral("vehicules/"), vehicule, QStringLiteral("/mesures/")), _corps(mesure)));
}

QCoro::Task<Vehicule> Orvane::modifierMesure(qint64 mesure, QJsonObject champs)
{
    // Here the id is the measure's, not the vehicle's: passing a vehicle id would address another
    // record in "mesures-vehicules/".
    co_return _enregistrement<Vehicule>(
        co_await _client.patch(_chemin(QStringLiteral("mesures-vehicules/"), mesure), _corps(champs)));
}

QCoro::Task<Vehicule> Orvane::supprimerMesure(qint64 mesure)
{
    // The reply to this deletion is the vehicle that remains, so it must be an object, whereas
    // supprimerVehicule accepts whatever JSON comes back.
    co_return _enregistrement<Vehicule>(
        co_await _client.delete_(_chemin(QStringLiteral("mesures-vehicules/"), mesure)));
}

QCoro::Task<Vehicule> Orvane::ajouterFichierVehicule(qint64 vehicule, QByteArray octets, QString nomFichier,
                                                     QString type)
{
    const ::Parametres champs{{QStringLiteral("type"), type}};
    // As with store files, nomFichier and octets are emptied by the move and must not be used
    // again; champs is passed without a move.
    co_return _enregistrement<Vehicule>(co_await _client.envoyerFichier(
        _chemin(QStringLiteral("vehicules/"), vehicule, QStringLiteral("/fichiers/")), std::move(nomFichier),
        std::move(octets), champs));
}

QCoro::Task<Vehicule> Orvane::modifierFichierVehicule(qint64 fichier, QJsonObject champs)
{
    co_return _enregistrement<Vehicule>(
        co_await _client.patch(_chemin(QStringLiteral("fichiers-vehicules/"), fichier), _corps(champs)));
}

QCoro::Task<Vehicule> Orvane::supprimerFichierVehicule(qint64 fichier)
{
    // The id is the file's own, and the vehicle is decoded from the reply, so no second request is
    // needed to refresh its list of files.
    co_return _enregistrement<Vehicule>(
        co_await _client.delete_(_chemin(QStringLiteral("fichiers-vehicules/"), fichier)));
}
