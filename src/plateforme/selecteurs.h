#pragma once
// Le sélecteur de fichiers du système : un fichier choisi parmi des extensions permises,
// rendu avec son nom et ses octets. Les écrans ne touchent jamais QFileDialog eux-mêmes.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <utility>

class QWidget;

namespace plateforme {

// Un fichier choisi : son nom seul (sans dossier) et tout son contenu.
struct FichierChoisi {
    QString nom;
    QByteArray octets;
};

// Le sélecteur n'a pas pu s'ouvrir, ou le fichier choisi n'a pas pu être lu.
class ErreurSelecteur : public std::exception
{
public:
    explicit ErreurSelecteur(QString message) : _message(std::move(message)), _utf8(_message.toUtf8()) {}

    const QString &message() const noexcept { return _message; }
    const char *what() const noexcept override { return _utf8.constData(); }

private:
    QString _message;
    QByteArray _utf8;
};

class Selecteurs
{
public:
    virtual ~Selecteurs() = default;

    // Ouvre le sélecteur sur la fenêtre de `contexte`, titré, limité aux extensions données
    // (sans point : « pdf », « jpg »). Aucun fichier quand l'utilisateur n'a rien choisi ;
    // lève ErreurSelecteur quand le sélecteur ou la lecture échoue.
    virtual QCoro::Task<std::optional<FichierChoisi>> choisirFichier(QWidget *contexte, QString titre,
                                                                     QStringList extensions) = 0;
};

// Le sélecteur réel : un QFileDialog ouvert par open(), attendu jusqu'à sa fermeture.
class SelecteursQt final : public Selecteurs
{
public:
    QCoro::Task<std::optional<FichierChoisi>> choisirFichier(QWidget *contexte, QString titre,
                                                             QStringList extensions) override;

    // Le filtre du dialogue : chaque extension en minuscules et en capitales, car le
    // dialogue de Qt distingue la casse sur les systèmes de fichiers qui la distinguent.
    static QString filtre(const QStringList &extensions);

    // Le dossier où le dialogue s'ouvre : les images de l'utilisateur quand seules des
    // images sont permises, ses documents sinon ; son dossier personnel quand celui-là
    // n'existe pas. Jamais le dossier de travail du processus.
    static QString dossierDeDepart(const QStringList &extensions);
};

} // namespace plateforme
