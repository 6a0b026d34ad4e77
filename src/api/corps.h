#pragma once
// Le corps JSON d'une requête : un objet dont les clés gardent l'ordre où elles ont été
// posées, écrit tel quel sur le fil. QJsonObject trie ses clés et écrit 25.0 comme 25.

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <utility>
#include <vector>

class Corps
{
public:
    Corps() = default;
    // Les paires dans l'ordre écrit ; une clé répétée garde sa première place.
    Corps(std::initializer_list<std::pair<QString, QJsonValue>> paires);

    // Une valeur simple, null ou une liste de valeurs simples. Une clé déjà là
    // change de valeur à sa place.
    Corps &inserer(const QString &cle, const QJsonValue &valeur);
    // Un objet ordonné imbriqué.
    Corps &inserer(const QString &cle, const Corps &objet);
    // Une liste d'objets ordonnés.
    Corps &inserer(const QString &cle, const QList<Corps> &objets);
    // Un nombre écrit avec son point décimal : 25 donne 25.0, 2.5 donne 2.5.
    Corps &insererDecimal(const QString &cle, double valeur);

    bool contient(const QString &cle) const;
    void retirer(const QString &cle);
    bool estVide() const { return _entrees.empty(); }
    QStringList cles() const;
    // La valeur en JSON (un objet imbriqué en QJsonObject) ; indéfinie pour une clé absente.
    QJsonValue valeur(const QString &cle) const;

    // Deux corps sont égaux quand ils s'écrivent avec les mêmes octets.
    bool operator==(const Corps &autre) const { return json() == autre.json(); }

    // JSON compact en UTF-8, clés dans l'ordre d'insertion.
    QByteArray json() const;
    // La forme lue du même texte.
    QJsonObject objet() const;

private:
    struct Entree;
    Entree &_place(const QString &cle);
    const Entree *_trouver(const QString &cle) const;

    std::vector<Entree> _entrees;
};

struct Corps::Entree {
    enum class Genre { Valeur, Decimal, Objet, Objets };

    QString cle;
    Genre genre = Genre::Valeur;
    QJsonValue valeur;     // Valeur
    double decimal = 0;    // Decimal
    QList<Corps> objets;   // Objet (un seul) ou Objets
};
