/*
 * Builds a JSON object as an ordered list of entries and writes its bytes by hand, so that key
 * order and decimal points survive. The insertion methods go through _place, which finds or
 * creates the slot for a key, then set the kind and the one field that kind uses. json() walks the
 * entries and recurses into nested bodies, while valeur() and objet() turn them back into Qt
 * values. Equality also rests on json(), so the same pairs in another order make unequal bodies.
 */
#include "api/corps.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

// Une valeur écrite comme QJsonDocument l'écrirait (mêmes échappements, UTF-8) :
// le document d'une liste à un élément, crochets ôtés.
QByteArray ecrireValeur(const QJsonValue &valeur)
{
    const QByteArray liste = QJsonDocument(QJsonArray{valeur}).toJson(QJsonDocument::Compact);
    return liste.mid(1, liste.size() - 2);
}

QByteArray ecrireCle(const QString &cle)
{
    return ecrireValeur(QJsonValue(cle));
}

// La forme la plus courte qui se relit à l'identique, toujours avec un point décimal.
QByteArray ecrireDecimal(double valeur)
{
    if (!std::isfinite(valeur))
        return QByteArrayLiteral("null"); // comme QJsonDocument : le JSON n'a ni infini ni NaN
    // 2.5 gives "2.5" and leaves at the next test; 25 gives "25" and ends as "25.0"; 1e30 gives
    // "1e+30", where the ".0" must go before the 'e', hence "1.0e+30".
    QByteArray texte = QByteArray::number(valeur, 'g', QLocale::FloatingPointShortest);
    if (texte.contains('.'))
        return texte;
    const qsizetype exposant = texte.indexOf('e');
    if (exposant < 0)
        return texte + ".0";
    return texte.insert(exposant, ".0");
}

} // namespace

Corps::Corps(std::initializer_list<std::pair<QString, QJsonValue>> paires)
{
    for (const auto &[cle, valeur] : paires) {
        // Skipping a known key keeps its first value as well as its first place: a:1, b:2, a:3
        // gives a:1, b:2. Calling inserer without this test would leave a:3.
        if (!contient(cle))
            inserer(cle, valeur);
    }
}

// The returned reference points into _entrees, so it must be used before another insertion or
// removal can move the entries.
Corps::Entree &Corps::_place(const QString &cle)
{
    const auto trouvee = std::find_if(_entrees.begin(), _entrees.end(),
                                      [&cle](const Entree &e) { return e.cle == cle; });
    // Starting from a fresh entry clears what the previous kind had stored: a key that goes from a
    // list of objects to a number keeps no objects behind.
    Entree neuve;
    neuve.cle = cle;
    if (trouvee != _entrees.end()) {
        *trouvee = std::move(neuve);
        return *trouvee;
    }
    return _entrees.emplace_back(std::move(neuve));
}

const Corps::Entree *Corps::_trouver(const QString &cle) const
{
    const auto trouvee = std::find_if(_entrees.begin(), _entrees.end(),
                                      [&cle](const Entree &e) { return e.cle == cle; });
    return trouvee == _entrees.end() ? nullptr : &*trouvee;
}

Corps &Corps::inserer(const QString &cle, const QJsonValue &valeur)
{
    Entree &entree = _place(cle);
    entree.genre = Entree::Genre::Valeur;
    entree.valeur = valeur;
    return *this;
}

Corps &Corps::inserer(const QString &cle, const Corps &objet)
{
    // Copie d'abord : l'objet peut être ce corps lui-même.
    QList<Corps> objets{objet};
    // Inserting {"a":1} into itself under "b" gives {"a":1,"b":{"a":1}}: the nested copy holds the
    // state before the insertion.
    Entree &entree = _place(cle);
    entree.genre = Entree::Genre::Objet;
    entree.objets = std::move(objets);
    return *this;
}

Corps &Corps::inserer(const QString &cle, const QList<Corps> &objets)
{
    QList<Corps> copie = objets;
    Entree &entree = _place(cle);
    entree.genre = Entree::Genre::Objets;
    entree.objets = std::move(copie);
    return *this;
}

Corps &Corps::insererDecimal(const QString &cle, double valeur)
{
    Entree &entree = _place(cle);
    entree.genre = Entree::Genre::Decimal;
    entree.decimal = valeur;
    return *this;
}

bool Corps::contient(const QString &cle) const
{
    return _trouver(cle) != nullptr;
}

void Corps::retirer(const QString &cle)
{
    // An absent key changes nothing. A key removed and then inserted again goes to the end, not
    // back to its old place.
    std::erase_if(_entrees, [&cle](const Entree &e) { return e.cle == cle; });
}

QStringList Corps::cles() const
{
    QStringList liste;
    liste.reserve(qsizetype(_entrees.size()));
    for (const Entree &entree : _entrees)
        liste.append(entree.cle);
    return liste;
}

QJsonValue Corps::valeur(const QString &cle) const
{
    const Entree *entree = _trouver(cle);
    if (!entree)
        return QJsonValue(QJsonValue::Undefined);
    switch (entree->genre) {
    case Entree::Genre::Valeur:
        return entree->valeur;
    case Entree::Genre::Decimal:
        // Same rule as ecrireDecimal, so that valeur() and json() agree on infinities and NaN.
        return std::isfinite(entree->decimal) ? QJsonValue(entree->decimal) : QJsonValue(QJsonValue::Null);
    case Entree::Genre::Objet:
        // first() needs a non-empty list; inserer puts exactly one body there for this kind. The
        // nested key order is lost in the QJsonObject.
        return entree->objets.first().objet();
    case Entree::Genre::Objets: {
        QJsonArray liste;
        for (const Corps &objet : entree->objets)
            liste.append(objet.objet());
        return liste;
    }
    }
    return {};
}

QByteArray Corps::json() const
{
    QByteArray texte = "{";
    for (const Entree &entree : _entrees) {
        // A size above 1 means that an entry already follows the opening brace, so a comma is due.
        if (texte.size() > 1)
            texte += ',';
        texte += ecrireCle(entree.cle);
        texte += ':';
        switch (entree.genre) {
        case Entree::Genre::Valeur:
            texte += ecrireValeur(entree.valeur);
            break;
        case Entree::Genre::Decimal:
            texte += ecrireDecimal(entree.decimal);
            break;
        case Entree::Genre::Objet:
            texte += entree.objets.first().json();
            break;
        case Entree::Genre::Objets: {
            texte += '[';
            for (qsizetype i = 0; i < entree.objets.size(); ++i) {
                if (i > 0)
                    texte += ',';
                texte += entree.objets.at(i).json();
            }
            texte += ']';
            break;
        }
        }
    }
    return texte + '}';
}

QJsonObject Corps::objet() const
{
    return QJsonDocument::fromJson(json()).object();
}
