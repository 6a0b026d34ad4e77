#pragma once
// Les octets reçus du serveur (ou faits par le client) enregistrés dans les
// téléchargements sans rien écraser, ouverts avec le système, ou copiés dans le
// dossier temporaire du processus ; et le type de média d'un nom de fichier.
//
// Les erreurs du système de fichiers ne sont pas rattrapées ici : elles
// remontent à l'appelant (ErreurFichier), qui les montre comme toute erreur.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <exception>
#include <optional>
#include <utility>


namespace plateforme {
class Lanceur;
}

// Un dossier introuvable ou une écriture refusée ; le message porte le chemin et la raison.
class ErreurFichier : public std::exception
{
public:
    explicit ErreurFichier(QString message) : _message(std::move(message)), _utf8(_message.toUtf8()) {}

    const QString &message() const noexcept { return _message; }
    const char *what() const noexcept override { return _utf8.constData(); }

private:
    QString _message;
    QByteArray _utf8;
};

// Écrit dans les téléchargements (à défaut les documents) sous un nom libre
// (« Rapport.pdf », puis « Rapport (2).pdf »…) et donne le chemin écrit.
QCoro::Task<QString> enregistrerDansTelechargements(plateforme::Lanceur &lanceur,
                                                    QByteArray octets, QString nom);

// Enregistre, puis ouvre le fichier avec son application par défaut quand son
// type est l'un de ceux qu'on attend (documents, images, tableurs et sons), sinon
// montre son dossier ; donne le chemin, quoi qu'ait donné l'ouverture.
// Le sujet ne sert pas sur le bureau.
QCoro::Task<QString> exporterFichier(plateforme::Lanceur &lanceur, QByteArray octets,
                                     QString nom, QString sujet);

// Enregistre, puis montre le dossier du fichier ; donne le chemin écrit.
QCoro::Task<QString> enregistrerEtMontrerDossier(plateforme::Lanceur &lanceur, QByteArray octets, QString nom);

// Enregistre, puis montre le dossier du fichier ; répond toujours faux.
// Le sujet et le texte ne servent pas sur le bureau.
QCoro::Task<bool> partagerFichier(plateforme::Lanceur &lanceur, QByteArray octets, QString nom,
                                  QString sujet = {}, QString texte = {});

// Le nom à donner à l'utilisateur du dossier où `chemin` a été écrit : « Téléchargements »
// ou « Documents » pour ces dossiers du système, sinon le nom du dossier lui-même. Les
// messages nomment ainsi le dossier réellement écrit.
QString nomDuDossier(const plateforme::Lanceur &lanceur, const QString &chemin);

// Le message d'un fichier enregistré faute d'avoir pu l'ouvrir : le dossier écrit et le nom
// réellement pris (« Enregistré dans Téléchargements : BAT v2 (2).pdf »).
QString texteEnregistre(const plateforme::Lanceur &lanceur, const QString &chemin);

// Copie dans le dossier temporaire et ouvre avec l'application par défaut ;
// vrai quand le système l'a ouvert. Un type inattendu n'est jamais ouvert : faux,
// et l'appelant l'enregistre alors avec partagerFichier.
QCoro::Task<bool> ouvrirFichier(plateforme::Lanceur &lanceur, QByteArray octets, QString nom);

// Comme ouvrirFichier, pour les seules extensions données (sans point, en minuscules) : un
// fichier d'une autre extension, ou sans extension, n'est jamais ouvert (faux).
QCoro::Task<bool> ouvrirFichierParmi(plateforme::Lanceur &lanceur, QByteArray octets, QString nom,
                                     QStringList extensions);

// Le nom sous lequel un fichier reçu s'écrit : les caractères interdits remplacés ; un nom
// vide, « . » ou « .. » devient « fichier », qui ne désigne aucun dossier.
QString nomFichierNettoye(QString nom);

// Ouvre le fichier avec ouvrirFichier ; quand il n'a pas été ouvert (type inattendu, aucune
// application), l'enregistre et montre son dossier pour qu'il ne soit pas perdu. Aucun
// chemin quand il a été ouvert ; sinon le chemin enregistré, à dire à l'utilisateur.
QCoro::Task<std::optional<QString>> voirFichier(plateforme::Lanceur &lanceur, QByteArray octets, QString nom);

// Le type de média d'après la fin du nom ; « application/octet-stream » sinon.
QString typeMime(const QString &nom);

namespace fichiers {

// Hors de l'espace de noms global, où un nom commençant par « _ » est réservé.
// Écrit dans le dossier temporaire du processus sous le nom nettoyé, en
// remplaçant un fichier du même nom, et donne le chemin écrit.
QCoro::Task<QString> _temporaire(plateforme::Lanceur &lanceur, QByteArray octets, QString nom);

} // namespace fichiers
