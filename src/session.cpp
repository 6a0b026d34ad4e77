#include "session.h"

#include "api/client.h"
#include "api/modeles/lecture.h"
#include "plateforme/appareil.h"
#include "plateforme/coffre.h"

#include <QJsonDocument>
#include <QLoggingCategory>

#include <exception>

Q_LOGGING_CATEGORY(lcSession, "orvane.session")

using modeles::ErreurDecodage;
using modeles::Moi;

namespace {

// Ce qu'on peut écrire d'une panne dans le journal : jamais de jeton ni de mot de passe,
// que ni ErreurApi ni ErreurCoffre ne portent.
QString raison(std::exception_ptr panne)
{
    try {
        std::rethrow_exception(panne);
    } catch (const ErreurApi &erreur) {
        return erreur.message;
    } catch (const plateforme::ErreurCoffre &erreur) {
        return erreur.message();
    } catch (const ErreurDecodage &erreur) {
        return erreur.message();
    } catch (...) {
        return QStringLiteral("panne inattendue");
    }
}

} // namespace

Session::Session(ClientApi &client, plateforme::Coffre &coffre, plateforme::Appareil &appareil,
                 QObject *parent)
    : QObject(parent), _client(client), _coffre(coffre), _appareil(appareil)
{
    // Le client lance ce rappel sur un 401 sans l'attendre.
    _client.rappelExpiration = [this] { _expirer(); };
}

Session::~Session()
{
    _client.rappelExpiration = nullptr;
}

QCoro::Task<> Session::demarrer()
{
    if (const std::optional<QString> jeton = co_await _lire(cleJeton)) {
        _client.jeton = *jeton;

        // Un utilisateur gardé illisible est ignoré sans message.
        if (const std::optional<QString> texte = co_await _lire(cleMoi)) {
            const QJsonDocument document = QJsonDocument::fromJson(texte->toUtf8());
            if (document.isObject()) {
                try {
                    _moi = Moi::json(document.object());
                    _nonLues = _moi->notifications_non_lues;
                } catch (...) {
                    _moi.reset();
                }
            }
        }

        bool jetonRefuse = false;
        try {
            co_await rafraichir();
        } catch (const ErreurApi &erreur) {
            jetonRefuse = erreur.statut == 401;
        } catch (...) {
            // Une réponse de « moi/ » illisible, ou le coffre qui refuse l'écriture : comme
            // un serveur injoignable, pour que le lancement aboutisse toujours.
            qCWarning(lcSession) << "rafraîchissement au lancement :" << raison(std::current_exception());
        }
        // Un jeton refusé au lancement ramène à la connexion sans message :
        // l'oubli efface aussi celui que le rappel d'expiration vient de poser.
        if (jetonRefuse) {
            try {
                co_await _oublier();
            } catch (...) {
                qCWarning(lcSession) << "oubli au lancement :" << raison(std::current_exception());
            }
        }

        if (!_moi && _client.jeton) {
            _message = textesSession::serveurInjoignable;
            // Le jeton gardé reste dans le coffre pour le prochain lancement.
            _client.jeton.reset();
        }
    }

    _pret = true;
    _notifier();
}

QCoro::Task<> Session::connecter(QString identifiant, QString motDePasse)
{
    const QString appareil = co_await plateforme::nomAppareil(_appareil, delaiNomAppareil);
    Corps corps;
    corps.inserer(QStringLiteral("identifiant"), identifiant.trimmed());
    corps.inserer(QStringLiteral("mot_de_passe"), motDePasse);
    corps.inserer(QStringLiteral("appareil"), appareil);
    corps.inserer(QStringLiteral("plateforme"), QStringLiteral("macos"));
    const QJsonValue reponse = co_await _client.post(QStringLiteral("auth/connexion/"), corps);

    const QJsonValue jeton = reponse.toObject().value(QLatin1String("jeton"));
    const QJsonValue utilisateur = reponse.toObject().value(QLatin1String("utilisateur"));
    if (!jeton.isString() || !utilisateur.isObject())
        throw ErreurDecodage(QStringLiteral("réponse de connexion sans jeton ou sans utilisateur"));
    // Lu avant tout changement : un utilisateur illisible ne laisse rien derrière lui.
    Moi::json(utilisateur.toObject());

    _client.jeton = jeton.toString();
    // Sans trousseau, la connexion vaut pour cette exécution seulement : rien n'est écrit
    // ailleurs, en clair, à sa place.
    bool gardee = true;
    try {
        co_await _coffre.ecrire(cleJeton, jeton.toString());
    } catch (...) {
        gardee = false;
        qCWarning(lcSession) << "session non gardée :" << raison(std::current_exception());
    }
    _message.reset();
    _gardee = gardee;
    co_await _majMoi(utilisateur.toObject());
    if (!gardee)
        Q_EMIT nonMemorisee();
}

QCoro::Task<> Session::rafraichir()
{
    const std::optional<QString> jetonEnvoye = _client.jeton;
    const QJsonValue reponse = co_await _client.get(QStringLiteral("moi/"));
    // Une réponse arrivée après une déconnexion ou une autre connexion ne concerne plus personne.
    if (_client.jeton != jetonEnvoye)
        co_return;
    if (!reponse.isObject())
        throw ErreurDecodage(QStringLiteral("la réponse de « moi/ » n’est pas un objet"));
    co_await _majMoi(reponse.toObject());
}

QCoro::Task<> Session::changerMotDePasse(QString actuel, QString nouveau)
{
    Corps corps;
    corps.inserer(QStringLiteral("actuel"), actuel);
    corps.inserer(QStringLiteral("nouveau"), nouveau);
    co_await _client.post(QStringLiteral("moi/mot-de-passe/"), corps);
    co_await rafraichir();
}

QCoro::Task<> Session::deconnecter()
{
    try {
        co_await _client.post(QStringLiteral("auth/deconnexion/"), Corps{});
    } catch (...) {
        // Quelle que soit la réponse, se déconnecter réussit sur cet ordinateur.
        qCInfo(lcSession) << "déconnexion non confirmée par le serveur :" << raison(std::current_exception());
    }
    co_await _oublier();
}

void Session::majNonLues(qint64 n)
{
    if (n == _nonLues)
        return;
    _nonLues = n;
    _notifier();
}

QCoro::Task<> Session::_majMoi(QJsonObject utilisateur)
{
    _moi = Moi::json(utilisateur);
    _nonLues = _moi->notifications_non_lues;
    _notifier();
    if (_gardee)
        co_await _coffre.ecrire(cleMoi, QString::fromUtf8(QJsonDocument(utilisateur).toJson(QJsonDocument::Compact)));
}

void Session::_oublierTout(std::optional<QString> message)
{
    _client.jeton.reset();
    _moi.reset();
    _nonLues = 0;
    _message = std::move(message);
    _notifier();
}

QCoro::Task<> Session::_oublier(std::optional<QString> message)
{
    _oublierTout(std::move(message));

    // Les deux clés sont effacées même quand la première résiste ; la première panne remonte.
    std::exception_ptr panne;
    const QStringList cles{cleJeton, cleMoi};
    for (const QString &cle : cles) {
        try {
            co_await _coffre.effacer(cle);
        } catch (...) {
            if (!panne)
                panne = std::current_exception();
        }
    }
    if (panne)
        std::rethrow_exception(panne);
}

QCoro::Task<> Session::_expirer()
{
    // Lancée sans être attendue : le jeton quitte le client avant la première attente
    // (la tâche démarre tout de suite), donc seul le premier 401 arrive ici.
    try {
        co_await _oublier(textesSession::appareilDeconnecte);
    } catch (...) {
        qCWarning(lcSession) << "oubli après expiration :" << raison(std::current_exception());
    }
}

QCoro::Task<std::optional<QString>> Session::_lire(QString cle)
{
    try {
        co_return co_await _coffre.lire(cle);
    } catch (...) {
        // Une lecture en panne compte comme une clé absente.
        qCWarning(lcSession) << "lecture du coffre :" << raison(std::current_exception());
        co_return std::nullopt;
    }
}

void Session::_notifier()
{
    const bool moiChange_ = _moi != _moiNotifie;
    const bool nonLuesChange_ = _nonLues != _nonLuesNotifie;
    const bool messageChange_ = _message != _messageNotifie;
    _moiNotifie = _moi;
    _nonLuesNotifie = _nonLues;
    _messageNotifie = _message;

    Q_EMIT change();
    if (moiChange_)
        Q_EMIT moiChange();
    if (nonLuesChange_)
        Q_EMIT nonLuesChange(_nonLues);
    if (messageChange_)
        Q_EMIT messageChange();
}
