#pragma once
// Réponses, refus et lecture des envois multipart du serveur local.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>
#include <utility>

namespace serveur_local {

// Réponse complète qu'un gestionnaire de route rend au serveur.
struct Reponse {
    int statut = 200;
    QByteArray type;
    QByteArray corps;
    QList<std::pair<QByteArray, QByteArray>> entetes;

    static Reponse json(const QJsonObject &objet, int statut = 200);
    static Reponse json(const QJsonArray &liste, int statut = 200);
    // 204 : rien à renvoyer.
    static Reponse vide();
    // Un fichier ; le nom, quand il est donné, part dans Content-Disposition.
    static Reponse fichier(QByteArray type, QByteArray corps, const QString &nomFichier = {});
    static Reponse erreur(int statut, const QString &detail, const QStringList &erreurs = {});
};

// Refus d'une requête, rendu au client sous la forme {"detail", "erreurs"}.
class ErreurHttp : public std::exception
{
public:
    ErreurHttp(int statut, QString detail, QStringList erreurs = {});
    const char *what() const noexcept override;

    int statut;
    QString detail;
    QStringList erreurs;
};

// Raccourcis des refus les plus courants.
[[noreturn]] void refuserInvalide(const QStringList &erreurs, const QString &detail = {});
[[noreturn]] void refuserInterdit(const QString &detail = {});
[[noreturn]] void refuserIntrouvable(const QString &detail);
[[noreturn]] void refuserEtat(const QString &detail, const QStringList &erreurs = {});

// Une partie d'un envoi multipart/form-data.
struct Partie {
    QString nom;
    QString nomFichier;
    bool estFichier = false;
    QByteArray contenu;
};

// Découpe un corps multipart ; aucun résultat quand il est mal formé.
std::optional<QList<Partie>> lireMultipart(const QByteArray &typeContenu, const QByteArray &corps);

} // namespace serveur_local
