#pragma once
// Lecture des réponses JSON du serveur : les lecteurs partagés par tous les enregistrements.
// C'est le seul endroit où vit la tolérance : une fabrique d'enregistrement se contente
// d'appeler le lecteur qui correspond à chaque membre, et se lit comme sa table.
//
// Deux familles :
//  - les lecteurs de valeur (dec, lireDate, chaines, liste, nombres, lirePause, lirePosition,
//    formeTexte) ne lèvent jamais rien à cause du genre de la valeur reçue ;
//  - les lecteurs de membre (lire…) lisent une clé d'un objet ; les versions strictes lèvent
//    ErreurDecodage quand le membre n'a pas le genre attendu, ce qui fait échouer toute la réponse.

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>
#include <utility>

namespace modeles {

// Échec de lecture d'une réponse (genre inattendu, membre obligatoire absent).
// Ce n'est pas une ErreurApi : l'écran l'affiche comme toute panne imprévue.
class ErreurDecodage : public std::exception {
public:
    explicit ErreurDecodage(QString message);

    const QString &message() const noexcept { return _message; }
    const char *what() const noexcept override { return _utf8.constData(); }

private:
    QString _message;
    QByteArray _utf8;
};

// Mise en attente d'un travail : absente quand le travail n'est pas en pause.
struct Pause {
    std::optional<QDateTime> debut;
    QString etape;

    bool operator==(const Pause &) const = default;
};

// Position GPS, en degrés.
struct Position {
    double latitude = 0;
    double longitude = 0;

    bool operator==(const Position &) const = default;
};

// Nombres nommés, dans l'ordre où l'objet lu les donne.
struct Nombres {
    QList<std::pair<QString, double>> entrees;

    std::optional<double> valeur(const QString &cle) const;
    bool contient(const QString &cle) const { return valeur(cle).has_value(); }
    bool estVide() const { return entrees.isEmpty(); }
    qsizetype taille() const { return entrees.size(); }
    auto begin() const { return entrees.cbegin(); }
    auto end() const { return entrees.cend(); }

    bool operator==(const Nombres &) const = default;
};

// ---- Lecteurs de valeur : ne lèvent jamais à cause du genre de la valeur ----

// Nombre décimal : un nombre JSON ou un texte numérique (point décimal, signe et exposant admis).
std::optional<double> dec(const QJsonValue &valeur);

// Date ou date-heure ISO 8601 (forme étendue ou basique), rendue en heure locale.
std::optional<QDateTime> lireDate(const QJsonValue &valeur);

// Liste de textes : chaque élément d'une liste JSON sous sa forme texte.
QStringList chaines(const QJsonValue &valeur);

// Nombres nommés d'un objet JSON ; les membres non numériques sont laissés de côté.
Nombres nombres(const QJsonValue &valeur);

// Pause lue d'un objet JSON ; toute autre valeur (null compris) donne aucune pause.
std::optional<Pause> lirePause(const QJsonValue &valeur);

// Position lue des membres "latitude" et "longitude" de l'objet entier d'un enregistrement.
std::optional<Position> lirePosition(const QJsonObject &objet);

// Forme texte d'une valeur : un texte tel quel, un nombre en écriture décimale,
// un booléen en toutes lettres, une liste ou un objet en JSON compact ; absent ou null donne "".
QString formeTexte(const QJsonValue &valeur);

// Vrai pour un entier JSON (un nombre écrit sans partie fractionnaire, tenant sur 64 bits).
bool estEntier(const QJsonValue &valeur);

// L'objet quand la valeur en est un, sinon rien (sans jamais lever).
std::optional<QJsonObject> siObjet(const QJsonValue &valeur);

// Liste d'enregistrements : la fabrique est appelée pour chaque élément objet d'une liste JSON,
// les autres éléments sont sautés ; toute autre valeur donne une liste vide. Un élément dont la
// fabrique échoue fait échouer la liste, et avec elle l'enregistrement qui la contient.
template <typename T, typename Fabrique>
QList<T> liste(const QJsonValue &valeur, Fabrique &&fabrique)
{
    QList<T> resultat;
    if (!valeur.isArray())
        return resultat;
    const QJsonArray elements = valeur.toArray();
    resultat.reserve(elements.size());
    for (const QJsonValue &element : elements) {
        if (element.isObject())
            resultat.append(fabrique(element.toObject()));
    }
    return resultat;
}

template <typename T>
QList<T> liste(const QJsonValue &valeur)
{
    return liste<T>(valeur, &T::json);
}

// Enregistrement imbriqué facultatif : sa fabrique quand la valeur est un objet, sinon rien.
template <typename T>
std::optional<T> lireSiObjet(const QJsonValue &valeur)
{
    if (!valeur.isObject())
        return std::nullopt;
    return T::json(valeur.toObject());
}

// ---- Lecteurs de membre ----
// Un membre absent et un membre null se valent partout.

// Entier obligatoire : lève si le membre manque ou n'est pas un entier JSON.
qint64 lireEntierRequis(const QJsonObject &objet, const QString &cle);
// L'identifiant "id", obligatoire.
qint64 lireId(const QJsonObject &objet);
// Compte : la valeur par défaut quand il manque ; lève s'il n'est pas un entier JSON.
qint64 lireEntier(const QJsonObject &objet, const QString &cle, qint64 defaut = 0);
// Référence par identifiant : rien quand elle manque ; lève si ce n'est pas un entier JSON.
std::optional<qint64> lireEntierOuAucun(const QJsonObject &objet, const QString &cle);
// Entier toléré : rien quand il manque ou n'est pas un entier JSON, sans jamais lever.
std::optional<qint64> lireEntierSouple(const QJsonObject &objet, const QString &cle);
// Liste d'entiers : vide quand elle manque ; lève si ce n'est pas une liste d'entiers JSON.
QList<qint64> lireEntiers(const QJsonObject &objet, const QString &cle);

// Texte strict : la valeur par défaut quand il manque ; lève si ce n'est pas un texte JSON.
QString lireTexte(const QJsonObject &objet, const QString &cle, const QString &defaut = {});
// Texte strict facultatif : rien quand il manque ; lève si ce n'est pas un texte JSON.
std::optional<QString> lireTexteOuAucun(const QJsonObject &objet, const QString &cle);
// Texte sous sa forme texte, quel que soit le genre JSON ; la valeur par défaut quand il manque.
QString lireTexteForme(const QJsonObject &objet, const QString &cle, const QString &defaut = {});

// Drapeau vrai seulement pour le JSON true exactement.
bool lireDrapeau(const QJsonObject &objet, const QString &cle);
// Drapeau vrai sauf pour le JSON false exactement (absent ou null : vrai).
bool lireDrapeauSaufFaux(const QJsonObject &objet, const QString &cle);

// Décimal lu avec dec ; la valeur par défaut quand il est absent ou illisible.
double lireDecimal(const QJsonObject &objet, const QString &cle, double defaut = 0);

// Objet obligatoire : lève s'il manque ou n'est pas un objet.
QJsonObject lireObjetRequis(const QJsonObject &objet, const QString &cle);
// Objet facultatif strict : rien quand il manque ; lève si ce n'est pas un objet.
std::optional<QJsonObject> lireObjetOuAucun(const QJsonObject &objet, const QString &cle);
// Objet strict lu comme vide quand il manque ; lève si ce n'est pas un objet.
QJsonObject lireObjetOuVide(const QJsonObject &objet, const QString &cle);

// Enregistrement imbriqué obligatoire : lève si le membre n'est pas un objet.
template <typename T>
T lireRequis(const QJsonObject &objet, const QString &cle)
{
    return T::json(lireObjetRequis(objet, cle));
}

// Enregistrement imbriqué facultatif strict : rien quand il manque ; lève si ce n'est pas un objet.
template <typename T>
std::optional<T> lireOuAucun(const QJsonObject &objet, const QString &cle)
{
    const std::optional<QJsonObject> imbrique = lireObjetOuAucun(objet, cle);
    if (!imbrique)
        return std::nullopt;
    return T::json(*imbrique);
}

} // namespace modeles
