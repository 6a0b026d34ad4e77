#pragma once
// Un vrai serveur HTTP/1.1 sur 127.0.0.1, en clair ou en TLS, que chaque test
// scripte route par route et qui garde chaque requête telle qu'elle est arrivée.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QString>
#include <QTcpServer>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QTcpSocket;

namespace test {

struct ReponseScriptee {
    int statut = 200;
    QList<std::pair<QByteArray, QByteArray>> entetes;
    QByteArray corps;
    int delaiAvantStatutMs = 0; // attente avant d'écrire la ligne d'état
    bool corpsBloque = false;   // envoie la tête et la moitié du corps, puis plus rien
    bool corpsTronque = false;  // envoie la tête et la moitié du corps, puis ferme
    bool fermer = false;        // ferme la connexion sans répondre

    static ReponseScriptee json(const QByteArray &corps, int statut = 200);
    static ReponseScriptee vide(int statut = 204);
};

// Une partie d'un corps multipart reçu : son nom, son nom de fichier quand elle en porte
// un, ses octets.
struct PartieRecue {
    QString nom;
    std::optional<QString> fichier;
    QByteArray contenu;
};

struct RequeteRecue {
    QByteArray methode;
    QByteArray cible;   // la cible brute de la ligne de requête (chemin et requête)
    QString chemin;     // le chemin, sans la requête, décodé
    QByteArray requete; // la requête brute, après « ? »
    QHash<QByteArray, QByteArray> entetes; // noms en minuscules
    QByteArray corps;

    QByteArray entete(const QByteArray &nom) const { return entetes.value(nom.toLower()); }
    // Valeur d'une clé de la requête, décodée comme un formulaire HTML.
    QString parametre(const QString &cle) const;
    // La limite d'un corps multipart/form-data, sans guillemets ; vide pour un autre corps.
    QByteArray limiteMultipart() const;
    // Les parties d'un corps multipart/form-data, dans l'ordre reçu.
    QList<PartieRecue> parties() const;
};

enum class Securite {
    Clair,
    Tls,        // certificat signé par l'autorité de test
    TlsInconnu, // certificat autosigné que le client ne reconnaît pas
};

class ServeurTest : public QObject
{
    Q_OBJECT
public:
    explicit ServeurTest(Securite securite = Securite::Clair, QObject *parent = nullptr);
    ~ServeurTest() override;

    quint16 port() const;
    QString origine() const; // « http://127.0.0.1:port » ou « https://… »

    // L'autorité de test à faire reconnaître par le client.
    static QList<QSslCertificate> autorites();

    // Répond ainsi à chaque requête de cette méthode et de ce chemin (sans la requête).
    void route(const QByteArray &methode, const QString &chemin, ReponseScriptee reponse);
    // Répond par une fonction de la requête reçue.
    void route(const QByteArray &methode, const QString &chemin,
               std::function<ReponseScriptee(const RequeteRecue &)> fonction);
    // Réponse à toute requête sans route ; 404 par défaut.
    void parDefaut(ReponseScriptee reponse);

    const QList<RequeteRecue> &requetes() const { return _requetes; }
    RequeteRecue derniere() const { return _requetes.isEmpty() ? RequeteRecue{} : _requetes.last(); }
    void oublier() { _requetes.clear(); }

Q_SIGNALS:
    void requeteRecue();

private:
    struct Connexion;
    void _accueillir(QTcpSocket *socket);
    void _lire(Connexion &connexion);
    void _repondre(QPointer<QTcpSocket> socket, const RequeteRecue &requete);

    std::unique_ptr<QTcpServer> _serveur;
    QHash<QByteArray, std::function<ReponseScriptee(const RequeteRecue &)>> _routes;
    ReponseScriptee _parDefaut;
    QList<RequeteRecue> _requetes;
    QHash<QTcpSocket *, std::shared_ptr<Connexion>> _connexions;
};

} // namespace test
