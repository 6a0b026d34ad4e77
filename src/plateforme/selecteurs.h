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

// Le fichier choisi dépasse la taille permise : il n'a pas été lu.
class ErreurTropVolumineux : public ErreurSelecteur
{
public:
    using ErreurSelecteur::ErreurSelecteur;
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

    // Comme choisirFichier ; un fichier de plus de `tailleMax` octets lève ErreurTropVolumineux.
    // Le sélecteur réel le refuse avant de le lire ; celui-ci le refuse une fois lu.
    virtual QCoro::Task<std::optional<FichierChoisi>> choisirFichierLimite(QWidget *contexte, QString titre,
                                                                           QStringList extensions, qint64 tailleMax);

    // Ouvre le choix de plusieurs images à la fois ; rend leurs chemins dans l'ordre du
    // choix, aucun quand l'utilisateur renonce. Les octets se lisent ensuite un à un avec
    // lireImageChoisie. Lève ErreurSelecteur quand le sélecteur ne s'ouvre pas ; un sélecteur
    // qui ne sait choisir qu'un fichier le dit ainsi.
    virtual QCoro::Task<QStringList> choisirImages(QWidget *contexte, QString titre);
};

// Les extensions d'images proposées par le choix de photos.
QStringList extensionsImages();

// Les images se réduisent à ce côté au plus, et se réencodent en JPEG à cette qualité.
inline constexpr int coteMaxImage = 2400;
inline constexpr int qualiteImage = 82;

// Lit l'image d'un chemin, réduite pour tenir dans 2400 × 2400 : un PNG reste un PNG, toute
// autre image devient un JPEG de qualité 82. Lève ErreurSelecteur quand le fichier ne se lit
// pas ou n'est pas une image lisible.
QByteArray lireImageChoisie(const QString &chemin);

// Le sélecteur réel : un QFileDialog ouvert par open(), attendu jusqu'à sa fermeture.
class SelecteursQt final : public Selecteurs
{
public:
    QCoro::Task<std::optional<FichierChoisi>> choisirFichier(QWidget *contexte, QString titre,
                                                             QStringList extensions) override;
    QCoro::Task<std::optional<FichierChoisi>> choisirFichierLimite(QWidget *contexte, QString titre,
                                                                   QStringList extensions, qint64 tailleMax) override;
    QCoro::Task<QStringList> choisirImages(QWidget *contexte, QString titre) override;

    // Le filtre du dialogue : chaque extension en minuscules et en capitales, car le
    // dialogue de Qt distingue la casse sur les systèmes de fichiers qui la distinguent.
    static QString filtre(const QStringList &extensions);

    // Le dossier où le dialogue s'ouvre : les images de l'utilisateur quand seules des
    // images sont permises, ses documents sinon ; son dossier personnel quand celui-là
    // n'existe pas. Jamais le dossier de travail du processus.
    static QString dossierDeDepart(const QStringList &extensions);
};

} // namespace plateforme
