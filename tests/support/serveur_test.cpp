/*
 * Runs a small HTTP/1.1 server on the local host, in clear or over TLS, that answers with scripted
 * responses. Bytes from a socket pile up in its Connexion until _lire can cut out a whole request;
 * that request is recorded, announced by a signal, then matched to a route by _repondre. Responses
 * can be delayed, cut short, left hanging or replaced by a plain disconnection. The RequeteRecue
 * helpers decode multipart bodies and query parameters afterwards, for the tests' checks.
 * Everything depends on a running Qt event loop.
 */
#include "support/serveur_test.h"

#include <QFile>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace test {

ReponseScriptee ReponseScriptee::json(const QByteArray &corps, int statut)
{
    ReponseScriptee r;
    r.statut = statut;
    r.entetes = {{"Content-Type", "application/json"}};
    r.corps = corps;
    return r;
}

ReponseScriptee ReponseScriptee::vide(int statut)
{
    ReponseScriptee r;
    r.statut = statut;
    return r;
}

QByteArray RequeteRecue::limiteMultipart() const
{
    const QByteArray type = entete("content-type");
    const qsizetype position = type.indexOf("boundary=");
    if (!type.startsWith("multipart/") || position < 0)
        return {};
    // 9 is the length of "boundary=". The value is taken up to the end of the header.
    QByteArray limite = type.mid(position + 9);
    // Drops both quotes: a quoted abc has size 5, and mid(1, 3) leaves abc.
    if (limite.startsWith('"'))
        limite = limite.mid(1, limite.size() - 2);
    return limite;
}

// Walks from one boundary to the next, splitting each part at its first blank line. Gives an empty
// list when the request has no multipart boundary.
QList<PartieRecue> RequeteRecue::parties() const
{
    // La valeur d'un attribut (name="…") de la tête d'une partie.
    const auto attribut = [](const QByteArray &tete, const QByteArray &nom) -> std::optional<QString> {
        const QByteArray cle = nom + "=\"";
        const qsizetype debut = tete.indexOf(cle);
        if (debut < 0)
            return std::nullopt;
        const qsizetype fin = tete.indexOf('"', debut + cle.size());
        return QString::fromUtf8(tete.mid(debut + cle.size(), fin - debut - cle.size()));
    };
    QList<PartieRecue> resultat;
    const QByteArray limite = limiteMultipart();
    if (limite.isEmpty())
        return resultat;
    const QByteArray separateur = "--" + limite;
    qsizetype debut = corps.indexOf(separateur);
    while (debut >= 0) {
        debut += separateur.size();
        // Two dashes right after the boundary mark the end of the multipart body.
        if (corps.mid(debut, 2) == "--")
            break;
        debut += 2; // fin de ligne après la limite
        // The line break before the next boundary belongs to the delimiter, so searching for both
        // together keeps it out of the part's content.
        const qsizetype fin = corps.indexOf(QByteArray("\r\n" + separateur), debut);
        if (fin < 0)
            break;
        const QByteArray partie = corps.mid(debut, fin - debut);
        const qsizetype separation = partie.indexOf("\r\n\r\n");
        const QByteArray tete = partie.left(separation);
        // The leading space in " name" matters: without it, the search could match the end of
        // filename=". A part without a file name keeps nullopt, which tells a plain field from a
        // file.
        resultat.append({attribut(tete, " name").value_or(QString()), attribut(tete, "filename"),
                         partie.mid(separation + 4)});
        // Skips only the line break, landing on the next boundary, which the top of the loop then
        // steps over.
        debut = fin + 2;
    }
    return resultat;
}

// Returns the first match. A missing key and a key without a value both give an empty string.
QString RequeteRecue::parametre(const QString &cle) const
{
    for (const QByteArray &paire : requete.split('&')) {
        const qsizetype egal = paire.indexOf('=');
        const QByteArray nom = egal < 0 ? paire : paire.left(egal);
        // Plus signs become spaces before percent decoding; in the other order, an encoded %2B
        // would end up as a space.
        if (QUrl::fromPercentEncoding(QByteArray(nom).replace('+', ' ')) != cle)
            continue;
        QByteArray valeur = egal < 0 ? QByteArray() : paire.mid(egal + 1);
        return QUrl::fromPercentEncoding(valeur.replace('+', ' '));
    }
    return {};
}

namespace {

QByteArray lireFichier(const QString &chemin)
{
    QFile fichier(chemin);
    if (!fichier.open(QIODevice::ReadOnly))
        qFatal("fichier de test introuvable : %s", qPrintable(chemin));
    return fichier.readAll();
}

QByteArray cleRoute(const QByteArray &methode, const QString &chemin)
{
    return methode + ' ' + chemin.toUtf8();
}

QByteArray raison(int statut)
{
    switch (statut) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 413: return "Payload Too Large";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

} // namespace

// The buffer keeps an incomplete request between two reads, and the QPointer turns null if the
// socket is destroyed first.
struct ServeurTest::Connexion {
    QPointer<QTcpSocket> socket;
    QByteArray tampon;
};

ServeurTest::ServeurTest(Securite securite, QObject *parent) : QObject(parent)
{
    _parDefaut = ReponseScriptee::json(R"({"detail":"route inconnue du serveur de test"})", 404);
    if (securite == Securite::Clair) {
        _serveur = std::make_unique<QTcpServer>();
    } else {
        const QString base = QStringLiteral(ORVANE_CERTS "/")
                             + (securite == Securite::Tls ? QStringLiteral("serveur") : QStringLiteral("inconnu"));
        auto ssl = std::make_unique<QSslServer>();
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(QSslCertificate(lireFichier(base + QStringLiteral(".pem"))));
        configuration.setPrivateKey(QSslKey(lireFichier(base + QStringLiteral(".key")), QSsl::Rsa));
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        ssl->setSslConfiguration(configuration);
        _serveur = std::move(ssl);
    }
    connect(_serveur.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket *socket = _serveur->nextPendingConnection())
            _accueillir(socket);
    });
    // Port 0 lets the system pick a free one, so servers can run side by side; port() gives the
    // number obtained.
    if (!_serveur->listen(QHostAddress::LocalHost, 0))
        qFatal("le serveur de test ne peut pas écouter : %s", qPrintable(_serveur->errorString()));
}

ServeurTest::~ServeurTest()
{
    for (const auto &connexion : std::as_const(_connexions)) {
        if (connexion->socket)
            connexion->socket->abort();
    }
}

quint16 ServeurTest::port() const
{
    return _serveur->serverPort();
}

QString ServeurTest::origine() const
{
    // The scheme is deduced from the server's actual type, as the security mode isn't stored here.
    const bool tls = qobject_cast<QSslServer *>(_serveur.get()) != nullptr;
    return QStringLiteral("%1://127.0.0.1:%2").arg(tls ? QStringLiteral("https") : QStringLiteral("http")).arg(port());
}

QList<QSslCertificate> ServeurTest::autorites()
{
    return {QSslCertificate(lireFichier(QStringLiteral(ORVANE_CERTS "/ac.pem")))};
}

void ServeurTest::route(const QByteArray &methode, const QString &chemin, ReponseScriptee reponse)
{
    _routes.insert(cleRoute(methode, chemin), [reponse](const RequeteRecue &) { return reponse; });
}

void ServeurTest::route(const QByteArray &methode, const QString &chemin,
                        std::function<ReponseScriptee(const RequeteRecue &)> fonction)
{
    _routes.insert(cleRoute(methode, chemin), std::move(fonction));
}

void ServeurTest::parDefaut(ReponseScriptee reponse)
{
    _parDefaut = std::move(reponse);
}

void ServeurTest::_accueillir(QTcpSocket *socket)
{
    auto connexion = std::make_shared<Connexion>();
    connexion->socket = socket;
    socket->setParent(this);
    _connexions.insert(socket, connexion);
    // The captured shared_ptr keeps the Connexion alive for this slot even after its removal from
    // _connexions.
    connect(socket, &QTcpSocket::readyRead, this, [this, connexion] { _lire(*connexion); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        _connexions.remove(socket);
        // Deferred because the socket is still emitting its own signal here.
        socket->deleteLater();
    });
    // Bytes received before readyRead was connected would otherwise wait for the next arrival.
    if (socket->bytesAvailable() > 0)
        _lire(*connexion);
}

// Découpe le flux en requêtes HTTP/1.1 complètes (Content-Length ou découpage « chunked »).
void ServeurTest::_lire(Connexion &connexion)
{
    if (!connexion.socket)
        return;
    connexion.tampon += connexion.socket->readAll();
    // One read may bring several requests, or only part of one. Each early return for missing
    // bytes leaves the buffer intact, and parsing restarts from the head at the next read.
    for (;;) {
        const qsizetype finTete = connexion.tampon.indexOf("\r\n\r\n");
        if (finTete < 0)
            return;
        const QList<QByteArray> lignes = connexion.tampon.left(finTete).split('\n');
        RequeteRecue requete;
        const QList<QByteArray> premiere = lignes.first().trimmed().split(' ');
        if (premiere.size() < 2)
            return;
        requete.methode = premiere.at(0);
        requete.cible = premiere.at(1);
        for (qsizetype i = 1; i < lignes.size(); ++i) {
            const qsizetype deuxPoints = lignes.at(i).indexOf(':');
            // Names are stored in lower case, which the lookups below rely on; trimming also
            // removes the carriage return left by the split.
            if (deuxPoints > 0)
                requete.entetes.insert(lignes.at(i).left(deuxPoints).trimmed().toLower(),
                                       lignes.at(i).mid(deuxPoints + 1).trimmed());
        }
        qsizetype position = finTete + 4;
        if (requete.entete("transfer-encoding").toLower() == "chunked") {
            QByteArray corps;
            for (;;) {
                const qsizetype finLigne = connexion.tampon.indexOf("\r\n", position);
                if (finLigne < 0)
                    return;
                bool ok = false;
                // Chunk sizes are hexadecimal: "1a" announces 26 bytes.
                const qsizetype taille = connexion.tampon.mid(position, finLigne - position).trimmed().toLongLong(&ok, 16);
                if (!ok)
                    return;
                if (connexion.tampon.size() < finLigne + 2 + taille + 2)
                    return;
                corps += connexion.tampon.mid(finLigne + 2, taille);
                // Skips the size line, the data and its closing line break. For
                // "5\r\nhello\r\n0\r\n\r\n" starting at 0, position becomes 10, then 15 after the
                // empty chunk that ends the body.
                position = finLigne + 2 + taille + 2;
                if (taille == 0)
                    break;
            }
            requete.corps = corps;
        } else {
            const qsizetype longueur = requete.entete("content-length").toLongLong();
            if (connexion.tampon.size() < position + longueur)
                return;
            requete.corps = connexion.tampon.mid(position, longueur);
            position += longueur;
        }
        // Removes just this request; bytes of a following one stay for the next turn.
        connexion.tampon.remove(0, position);

        const qsizetype interrogation = requete.cible.indexOf('?');
        const QByteArray chemin = interrogation < 0 ? requete.cible : requete.cible.left(interrogation);
        requete.requete = interrogation < 0 ? QByteArray() : requete.cible.mid(interrogation + 1);
        requete.chemin = QUrl::fromPercentEncoding(chemin);
        // Recorded before the signal, so a slot reacting to it already finds the request in the
        // list.
        _requetes.append(requete);
        Q_EMIT requeteRecue();
        _repondre(connexion.socket, requete);
    }
}

void ServeurTest::_repondre(QPointer<QTcpSocket> socket, const RequeteRecue &requete)
{
    const auto route = _routes.find(cleRoute(requete.methode, requete.chemin));
    // The route function runs right away, even for a delayed response: the delay holds back the
    // sending, not the computation.
    const ReponseScriptee reponse = route != _routes.end() ? (*route)(requete) : _parDefaut;

    // Captures copies, since it may run after this method has returned; by then the client may be
    // gone and the socket null.
    auto ecrire = [socket, reponse] {
        if (!socket)
            return;
        if (reponse.fermer) {
            socket->disconnectFromHost();
            return;
        }
        QByteArray tete = "HTTP/1.1 " + QByteArray::number(reponse.statut) + ' ' + raison(reponse.statut) + "\r\n";
        for (const auto &[nom, valeur] : reponse.entetes)
            tete += nom + ": " + valeur + "\r\n";
        // Announces the full size even if half is sent: for 10 bytes, the client expects 10 and
        // gets 5, then waits (corpsBloque) or sees the connection close (corpsTronque).
        tete += "Content-Length: " + QByteArray::number(reponse.corps.size()) + "\r\n\r\n";
        socket->write(tete);
        const bool moitie = reponse.corpsBloque || reponse.corpsTronque;
        socket->write(moitie ? reponse.corps.left(reponse.corps.size() / 2) : reponse.corps);
        socket->flush();
        // disconnectFromHost lets pending bytes go out first, so the half body still leaves before
        // the close.
        if (reponse.corpsTronque)
            socket->disconnectFromHost();
    };
    // Tying the timer to this cancels the response if the server is destroyed before the delay
    // ends.
    if (reponse.delaiAvantStatutMs > 0)
        QTimer::singleShot(reponse.delaiAvantStatutMs, this, ecrire);
    else
        ecrire();
}

} // namespace test
