/*
 * Sends the application's requests to the server and turns transport failures and HTTP error
 * statuses into ErreurApi. A public call builds an Envoi with _preparer or _preparerJson, then
 * hands it to _envoyer, which decodes JSON, or straight to _executer when raw bytes are wanted.
 * _executer passes it to ClientAvecDelai::send, which waits in two stages, first for the status
 * line under a time limit, then for the body without one. The token is copied into the Envoi at
 * preparation, so that a 401 can be compared with the token in force when the answer arrives. A
 * successful answer that cannot be read as JSON raises modeles::ErreurDecodage instead.
 */
#include "api/client.h"

#include "api/modeles/lecture.h"

#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QStringDecoder>
#include <QTimer>

#include <QCoro/QCoroSignal>

Q_LOGGING_CATEGORY(lcClient, "orvane.client")

// ---------------------------------------------------------------------------
// ErreurApi

ErreurApi::ErreurApi(QString message_, std::optional<int> statut_, QStringList erreurs_)
    : message(std::move(message_)), statut(statut_), erreurs(std::move(erreurs_)),
      _what(message.toUtf8())
{
}

const char *ErreurApi::what() const noexcept
{
    // The pointer stays valid as long as the exception does, because _what keeps a UTF-8 copy made
    // at construction; changing message afterwards does not alter it.
    return _what.constData();
}

namespace {

// Gives nothing for invalid JSON and also for valid JSON that is not an object, such as a list, so
// callers fall back on a fixed message.
std::optional<QJsonObject> objetJson(const QString &corps)
{
    QJsonParseError erreur{};
    const QJsonDocument document = QJsonDocument::fromJson(corps.toUtf8(), &erreur);
    if (erreur.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

} // namespace

std::optional<QString> ErreurApi::_message(const QString &corps)
{
    const auto objet = objetJson(corps);
    if (!objet)
        return std::nullopt;
    const QJsonValue detail = objet->value(QStringLiteral("detail"));
    // A missing key reads as undefined and an explicit JSON null as null; both count as having no
    // detail.
    if (detail.isUndefined() || detail.isNull())
        return std::nullopt;
    return modeles::formeTexte(detail);
}

// Statuses 401, 413, 429 and 500 or more get a fixed text and their body is not read. 403 and 404
// prefer the server's detail. The others, such as 400, are the only ones that also fill erreurs.
ErreurApi ErreurApi::depuisReponse(int statut, const QString &corps)
{
    switch (statut) {
    case 401:
        return {QStringLiteral("Votre session a expiré : reconnectez-vous."), statut};
    case 403:
        return {_message(corps).value_or(QStringLiteral("Votre rôle ne permet pas cette action.")), statut};
    case 404:
        return {_message(corps).value_or(QStringLiteral("Élément introuvable : il a peut-être été supprimé.")),
                statut};
    case 413:
        return {QStringLiteral("Fichier trop volumineux."), statut};
    case 429:
        return {QStringLiteral("Trop de tentatives : patientez une minute."), statut};
    default:
        break;
    }
    if (statut >= 500)
        return {QStringLiteral("Le serveur rencontre un problème. Réessayez dans un instant."), statut};

    const auto objet = objetJson(corps);
    // A 418 with an HTML body, for example, gives "Erreur inattendue (418)."
    if (!objet)
        return {QStringLiteral("Erreur inattendue (%1).").arg(statut), statut};

    const QJsonValue detail = objet->value(QStringLiteral("detail"));
    const QString message = (detail.isUndefined() || detail.isNull()) ? QStringLiteral("Données invalides.")
                                                                      : modeles::formeTexte(detail);
    QStringList erreurs;
    const QJsonValue liste = objet->value(QStringLiteral("erreurs"));
    // When the key is absent or is not a list, erreurs stays empty and only the message is
    // reported.
    if (liste.isArray()) {
        for (const QJsonValue &item : liste.toArray())
            erreurs << modeles::formeTexte(item);
    }
    return {message, statut, erreurs};
}

// ---------------------------------------------------------------------------
// Envoi et client avec délai

enum class GenreEnvoi {
    // The only kind held to DelaisClient::ordinaire; the two others share DelaisClient::envoi.
    Ordinaire,
    Multipart, // envoi de fichier : délai long
    Longue,    // requête longue : échappe au délai ordinaire
};

// Move-only because of the unique_ptr, so it is handed from one coroutine to the next with
// std::move and each frame owns what it received.
struct ClientApi::Envoi {
    QByteArray verbe;
    QNetworkRequest requete;
    // Read only for verbs other than GET and DELETE, and ignored when multipart is set.
    QByteArray corps;
    std::unique_ptr<QHttpMultiPart> multipart;
    GenreEnvoi genre = GenreEnvoi::Ordinaire;
    std::optional<QString> jeton; // le jeton avec lequel la requête part
};

namespace {

// Attend, selon ce qui vient en premier : la ligne d'état et les en-têtes (quand la tête
// suffit), la fin de la réponse, sa destruction (le gestionnaire réseau disparaît) ou
// l'expiration du délai.
class AttenteReponse : public QObject
{
    Q_OBJECT
public:
    enum class Issue { Tete, Fini, Perdue, Delai };

    // The connections use this object as context, so they vanish with it. The caller must test
    // issue before awaiting conclu, since the outcome may already be known when construction ends.
    AttenteReponse(QNetworkReply *reponse, bool teteSuffit, std::optional<std::chrono::milliseconds> limite)
    {
        if (teteSuffit) {
            // The signal is ignored until a status code can be read, so Tete guarantees that a
            // status has arrived.
            connect(reponse, &QNetworkReply::metaDataChanged, this, [this, reponse] {
                if (reponse->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
                    conclure(Issue::Tete);
            });
        }
        connect(reponse, &QNetworkReply::finished, this, [this] { conclure(Issue::Fini); });
        connect(reponse, &QObject::destroyed, this, [this] { conclure(Issue::Perdue); });
        // Set directly, without emitting conclu, because nobody can be listening yet. If the timer
        // started below expires later, conclure ignores it.
        if (reponse->isFinished())
            issue = Issue::Fini;
        if (limite) {
            _minuterie.setSingleShot(true);
            connect(&_minuterie, &QTimer::timeout, this, [this] { conclure(Issue::Delai); });
            _minuterie.start(*limite);
        }
    }

    std::optional<Issue> issue;

Q_SIGNALS:
    void conclu();

private:
    void conclure(Issue i)
    {
        // The first event wins: if the headers arrive and the reply then finishes, issue stays
        // Tete and conclu is emitted only once.
        if (issue)
            return;
        issue = i;
        _minuterie.stop();
        Q_EMIT conclu();
    }

    QTimer _minuterie;
};

bool estPanneTls(QNetworkReply::NetworkError erreur)
{
    return erreur == QNetworkReply::SslHandshakeFailedError;
}

// Les pannes du réseau et du mandataire, par opposition aux statuts HTTP d'erreur.
bool estPanneReseau(QNetworkReply::NetworkError erreur)
{
    // Relies on the numeric order of Qt's enum: connection and proxy errors come before
    // ContentAccessDenied (201). RemoteHostClosedError (2) is therefore a network failure, while
    // ContentNotFoundError (203), set by a 404, is not.
    return erreur != QNetworkReply::NoError && erreur < QNetworkReply::ContentAccessDenied;
}

} // namespace

class ClientApi::ClientAvecDelai
{
public:
    ClientAvecDelai(QList<QSslCertificate> autorites, DelaisClient delais) : _delais(delais)
    {
        // Starts from the default configuration, so the extra authorities are added to the usual
        // ones rather than replacing them.
        _ssl = QSslConfiguration::defaultConfiguration();
        if (!autorites.isEmpty())
            _ssl.addCaCertificates(autorites);
    }

    // Envoie et attend la tête de la réponse dans le délai, puis le corps entier, sans limite.
    QCoro::Task<ClientApi::Reponse> send(ClientApi::Envoi envoi)
    {
        envoi.requete.setSslConfiguration(_ssl);
        // Le jeton ne doit jamais suivre une redirection vers une autre origine.
        envoi.requete.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                   QNetworkRequest::SameOriginRedirectPolicy);

        QNetworkReply *reponse = nullptr;
        if (envoi.multipart) {
            // Ownership is released only after post has returned, since the reply that becomes the
            // parent does not exist before.
            reponse = _reseau.post(envoi.requete, envoi.multipart.get());
            // Le multipart doit vivre jusqu'à la fin de la réponse, qui le détruira.
            envoi.multipart.release()->setParent(reponse);
        } else if (envoi.verbe == "GET") {
            reponse = _reseau.get(envoi.requete);
        } else if (envoi.verbe == "DELETE") {
            reponse = _reseau.deleteResource(envoi.requete);
        } else {
            // Carries POST and PATCH with the prepared bytes unchanged.
            reponse = _reseau.sendCustomRequest(envoi.requete, envoi.verbe, envoi.corps);
        }

        // The limit runs until the status line, so for a file it includes the upload time: 180 s
        // by default, against 30 s for an ordinary request.
        const auto limite = envoi.genre == GenreEnvoi::Ordinaire ? _delais.ordinaire : _delais.envoi;
        // La réponse meurt avec le gestionnaire réseau : chaque reprise vérifie qu'elle vit encore.
        const QPointer<QNetworkReply> vivante(reponse);
        AttenteReponse tete(reponse, true, limite);
        // If the outcome is already known, conclu will not be emitted again and awaiting it would
        // suspend the coroutine for good.
        if (!tete.issue)
            co_await qCoro(&tete, &AttenteReponse::conclu);
        if (!vivante)
            throw ErreurApi(textes::pasDeConnexion);

        // A request that timed out may still be carried out by the server, so a POST reported as
        // too slow can have taken effect.
        if (tete.issue == AttenteReponse::Issue::Delai) {
            // La requête n'est pas annulée : sa réponse tardive sera ignorée.
            QObject::connect(reponse, &QNetworkReply::finished, reponse, &QObject::deleteLater);
            throw ErreurApi(textes::tropLong);
        }
        // Le corps n'a pas de limite.
        AttenteReponse corps(reponse, false, std::nullopt);
        // A short reply may have finished during the first wait; the constructor then sets Fini at
        // once and nothing is awaited.
        if (!corps.issue)
            co_await qCoro(&corps, &AttenteReponse::conclu);
        if (!vivante)
            throw ErreurApi(textes::pasDeConnexion);

        // Deletion waits for the event loop, so the reply can still be read in the lines below.
        reponse->deleteLater();
        const auto erreur = reponse->error();
        // Qt also reports an error for HTTP statuses such as 404. With a valid status and no
        // network failure they are returned as a Reponse, and _executer interprets them.
        const QVariant statut = reponse->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Une connexion perdue pendant le corps laisse un statut mais une réponse tronquée :
        // c'est une panne de transport, pas une réponse.
        if (statut.isValid() && !estPanneReseau(erreur))
            co_return ClientApi::Reponse{statut.toInt(), reponse->readAll()};

        qCDebug(lcClient) << "échec de transport" << erreur;
        throw ErreurApi(estPanneTls(erreur) ? textes::connexionSecurisee : textes::pasDeConnexion);
    }

private:
    // Owns the replies in progress: destroying it destroys them, which AttenteReponse reports as
    // Perdue.
    QNetworkAccessManager _reseau;
    QSslConfiguration _ssl;
    DelaisClient _delais;
};

// ---------------------------------------------------------------------------
// ClientApi

ClientApi::ClientApi(QString origine, QList<QSslCertificate> autorites, DelaisClient delais)
    : _origine(std::move(origine)), _client(std::make_unique<ClientAvecDelai>(std::move(autorites), delais))
{
}

// Defined here because the unique_ptr needs the full definition of ClientAvecDelai, which the
// header only declares.
ClientApi::~ClientApi() = default;

namespace {

// Encodage d'une valeur comme dans une requête de formulaire HTML (UTF-8).
QByteArray encoderFormulaire(const QString &texte)
{
    QByteArray sortie;
    const QByteArray octets = texte.toUtf8();
    // Worst case: each byte becomes three characters.
    sortie.reserve(octets.size() * 3);
    static constexpr char hex[] = "0123456789ABCDEF";
    for (const char c : octets) {
        // Without the unsigned conversion, a byte above 0x7F could be negative and give a negative
        // index into hex.
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' || u == '.'
            || u == '_' || u == '*') {
            sortie += c;
        } else if (u == ' ') {
            sortie += '+';
        } else {
            sortie += '%';
            // "é" is the bytes C3 A9: for C3, the high half 12 gives 'C' and the low half 3 gives
            // '3', so the letter ends up as "%C3%A9".
            sortie += hex[u >> 4];
            sortie += hex[u & 0x0F];
        }
    }
    return sortie;
}

} // namespace

// A path without a leading slash goes under the API prefix: "facturation/export/" becomes
// "/api/v1/facturation/export/". The origin must not end with a slash, or it would be doubled.
QUrl ClientApi::uri(const QString &chemin, const Parametres &requete) const
{
    // L'origine et le chemin sont joints comme textes, jamais résolus comme une
    // référence d'adresse : un lien « //autre-hote/… » reste un chemin chez le serveur.
    const QString complet = chemin.startsWith(QLatin1Char('/')) ? chemin : QStringLiteral("/api/v1/") + chemin;
    QUrl adresse(_origine + complet);
    if (!requete.isEmpty()) {
        QByteArray texte;
        for (const auto &[cle, valeur] : requete) {
            if (!texte.isEmpty())
                texte += '&';
            // Key and value are encoded separately, so separators inside them stay data: ("q",
            // "a&b") then ("page", "2") gives "q=a%26b&page=2".
            texte += encoderFormulaire(cle) + '=' + encoderFormulaire(valeur);
        }
        // Replaces any query already present in chemin. The text is pure ASCII by now, so the
        // Latin-1 conversion loses nothing.
        adresse.setQuery(QString::fromLatin1(texte), QUrl::StrictMode);
    }
    return adresse;
}

QList<std::pair<QByteArray, QByteArray>> ClientApi::entetes() const
{
    QList<std::pair<QByteArray, QByteArray>> liste{
        {"Accept", "application/json"},
        {"Accept-Language", "fr"},
    };
    if (jeton)
        liste.append({"Authorization", "Bearer " + jeton->toUtf8()});
    return liste;
}

ClientApi::Envoi ClientApi::_preparer(QByteArray verbe, const QUrl &adresse) const
{
    Envoi envoi;
    envoi.verbe = std::move(verbe);
    envoi.requete = QNetworkRequest(adresse);
    for (const auto &[nom, valeur] : entetes())
        envoi.requete.setRawHeader(nom, valeur);
    // The same token that entetes() has just put in the header; a later login or logout does not
    // change this copy.
    envoi.jeton = jeton;
    return envoi;
}

ClientApi::Envoi ClientApi::_preparerJson(QByteArray verbe, const QString &chemin, const Corps &corps) const
{
    Envoi envoi = _preparer(std::move(verbe), uri(chemin));
    envoi.requete.setRawHeader("Content-Type", "application/json");
    envoi.corps = corps.json();
    return envoi;
}

QCoro::Task<ClientApi::Reponse> ClientApi::_executer(Envoi envoi)
{
    // Copied before the move below, which empties envoi.
    const std::optional<QString> jetonEnvoye = envoi.jeton;
    Reponse reponse = co_await _client->send(std::move(envoi));
    if (reponse.statut < 400)
        co_return reponse;

    // Invalid bytes are replaced by fromUtf8 rather than refused, so a damaged error body still
    // yields an ErreurApi.
    ErreurApi erreur = ErreurApi::depuisReponse(reponse.statut, QString::fromUtf8(reponse.corps));
    // Seul un 401 répondant au jeton encore en place déconnecte : la réponse tardive
    // d'une session précédente ne doit pas fermer la suivante.
    if (reponse.statut == 401 && jetonEnvoye && jeton == jetonEnvoye && rappelExpiration)
        rappelExpiration();
    // Thrown whether or not the callback ran; when it did, it has already returned by the time the
    // caller receives the error.
    throw erreur;
}

QCoro::Task<QJsonValue> ClientApi::_envoyer(Envoi envoi)
{
    const Reponse reponse = co_await _executer(std::move(envoi));
    // Tested before decoding, because an empty body would be refused as JSON below.
    if (reponse.statut == 204 || reponse.corps.isEmpty())
        co_return QJsonValue(QJsonValue::Null);

    QStringDecoder decodeur(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Conversion to QString is what runs the decoding, so it must precede hasError. The text
    // itself is not used: parsing works on the raw bytes.
    const QString texte = decodeur.decode(reponse.corps);
    if (decodeur.hasError())
        throw modeles::ErreurDecodage(QStringLiteral("réponse qui n'est pas en UTF-8"));

    // QJsonDocument refuse une valeur seule : on l'enveloppe dans une liste.
    QJsonParseError erreur{};
    const QJsonDocument document = QJsonDocument::fromJson("[" + reponse.corps + "]", &erreur);
    // "12" becomes "[12]" and gives 12. The size check refuses "1,2", which would make two
    // elements, and a body of spaces, which would make none.
    if (erreur.error != QJsonParseError::NoError || document.array().size() != 1)
        throw modeles::ErreurDecodage(QStringLiteral("réponse qui n'est pas du JSON"));
    co_return document.array().first();
}

// Arguments are taken by value so that they live in the coroutine frame across the suspension,
// even if the caller's variables are gone.
QCoro::Task<QJsonValue> ClientApi::get(QString chemin, Parametres requete)
{
    co_return co_await _envoyer(_preparer("GET", uri(chemin, requete)));
}

QCoro::Task<QJsonValue> ClientApi::post(QString chemin, std::optional<Corps> corps)
{
    // Without a body, the request still sends the JSON of an empty Corps.
    co_return co_await _envoyer(_preparerJson("POST", chemin, corps.value_or(Corps{})));
}

QCoro::Task<QJsonValue> ClientApi::patch(QString chemin, Corps corps)
{
    co_return co_await _envoyer(_preparerJson("PATCH", chemin, corps));
}

QCoro::Task<QJsonValue> ClientApi::delete_(QString chemin)
{
    co_return co_await _envoyer(_preparer("DELETE", uri(chemin)));
}

namespace {

// Un nom de champ ou de fichier dans l'en-tête Content-Disposition, en UTF-8 :
// guillemets et barres obliques inverses échappés, sauts de ligne retirés.
QByteArray entreGuillemets(const QString &texte)
{
    QByteArray sortie = "\"";
    // Going byte by byte is sound in UTF-8: bytes of a multi-byte character are all above 0x7F and
    // cannot be mistaken for a quote or a backslash.
    for (const char c : texte.toUtf8()) {
        if (c == '"' || c == '\\')
            sortie += '\\';
        if (c == '\r' || c == '\n')
            continue;
        sortie += c;
    }
    return sortie + '"';
}

} // namespace

QCoro::Task<QJsonValue> ClientApi::envoyerFichier(QString chemin, QString nomFichier, QByteArray octets,
                                                  Parametres champs)
{
    // Uses _preparer rather than _preparerJson so that no JSON Content-Type is set; Qt adds the
    // multipart one with its boundary.
    Envoi envoi = _preparer("POST", uri(chemin));
    envoi.genre = GenreEnvoi::Multipart;
    envoi.multipart = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
    // The fields come before the file, in the order of champs.
    for (const auto &[nom, valeur] : champs) {
        QHttpPart partie;
        partie.setRawHeader("Content-Disposition", "form-data; name=" + entreGuillemets(nom));
        partie.setBody(valeur.toUtf8());
        envoi.multipart->append(partie);
    }
    QHttpPart fichier;
    fichier.setRawHeader("Content-Disposition",
                         "form-data; name=\"fichier\"; filename=" + entreGuillemets(nomFichier));
    fichier.setRawHeader("Content-Type", "application/octet-stream");
    fichier.setBody(octets);
    envoi.multipart->append(fichier);
    co_return co_await _envoyer(std::move(envoi));
}

QCoro::Task<QJsonValue> ClientApi::postLong(QString chemin)
{
    Envoi envoi = _preparerJson("POST", chemin, Corps{});
    // Still limited while waiting for the status line, by the same delay as file uploads.
    envoi.genre = GenreEnvoi::Longue;
    co_return co_await _envoyer(std::move(envoi));
}

// Goes through _executer directly: the bytes are returned as received, without the UTF-8 and JSON
// checks of _envoyer, but error statuses still throw.
QCoro::Task<QByteArray> ClientApi::telecharger(QString chemin)
{
    const Reponse reponse = co_await _executer(_preparer("GET", uri(chemin)));
    co_return reponse.statut == 204 ? QByteArray() : reponse.corps;
}

QCoro::Task<QByteArray> ClientApi::telechargerApres(Corps corps)
{
    const Reponse reponse = co_await _executer(_preparerJson("POST", QStringLiteral("facturation/export/"), corps));
    co_return reponse.statut == 204 ? QByteArray() : reponse.corps;
}

#include "client.moc"
