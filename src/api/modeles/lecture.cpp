/*
 * Turns raw JSON values into typed C++ values for the record factories. Member readers fetch a key
 * and judge its kind. The strict ones go through echouer, which throws ErreurDecodage, while the
 * tolerant ones return nothing, a default or an empty container. Integers all pass through
 * estEntier, and dec and lireDate work on the text made by formeTexte before matching it against a
 * pattern. Nothing is kept between calls except the two compiled patterns.
 */
#include "api/modeles/lecture.h"

#include <QDate>
#include <QJsonDocument>
#include <QLocale>
#include <QMetaType>
#include <QRegularExpression>
#include <QTime>
#include <QVariant>

#include <cmath>

namespace modeles {

// _utf8 is built from _message after the move, which works because _message is declared first.
// what() returns a pointer into _utf8, so that copy must live as long as the exception.
ErreurDecodage::ErreurDecodage(QString message)
    : _message(std::move(message)), _utf8(_message.toUtf8())
{
}

std::optional<double> Nombres::valeur(const QString &cle) const
{
    // A linear search on the exact key: if a name appeared twice, the first entry would win.
    for (const auto &[nom, nombre] : entrees) {
        if (nom == cle)
            return nombre;
    }
    return std::nullopt;
}

namespace {

bool estAbsent(const QJsonValue &valeur)
{
    return valeur.isUndefined() || valeur.isNull();
}

// Le genre reçu, pour que le message d'échec dise ce qui est arrivé à la place.
QString genre(const QJsonValue &valeur)
{
    switch (valeur.type()) {
    case QJsonValue::Undefined: return QStringLiteral("rien");
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("un booléen");
    // JSON has one number type, so the two are told apart here. Otherwise a refused 2.5 would read
    // as "integer expected, number received".
    case QJsonValue::Double: return estEntier(valeur) ? QStringLiteral("un entier") : QStringLiteral("un décimal");
    case QJsonValue::String: return QStringLiteral("un texte");
    case QJsonValue::Array: return QStringLiteral("une liste");
    case QJsonValue::Object: return QStringLiteral("un objet");
    }
    return QStringLiteral("une valeur inconnue");
}

// Being noreturn, it lets callers read the value right after the check without a return of their
// own.
[[noreturn]] void echouer(const QString &cle, const QString &attendu, const QJsonValue &recu)
{
    throw ErreurDecodage(QStringLiteral("membre « %1 » : %2 attendu, %3 reçu").arg(cle, attendu, genre(recu)));
}

// Les deux écritures ISO 8601 admises : étendue (2024-03-01T08:00:00) ou basique (20240301T080000).
// Les renvois \2 et \6 obligent la date, puis l'heure, à garder le même séparateur d'un bout à l'autre.
const QRegularExpression &motifDate()
{
    // Groups used by lireDate: 1, 3, 4 are year, month, day; 5, 7, 8 hour, minute, second; 9 the
    // fraction; 10 the Z; 11 to 13 the sign, hours and minutes of the offset. Adding a group
    // shifts these numbers and the \2 and \6 references.
    static const QRegularExpression motif(QStringLiteral(
        R"(^(\d{4})(-?)(\d\d)\2(\d\d))"
        R"((?:[Tt ](\d\d)(?:(:?)(\d\d)(?:\6(\d\d)(?:[.,](\d+))?)?)?)"
        R"(\s?(?:([Zz])|([+-])(\d\d)(?::?(\d\d))?)?)?$)"));
    return motif;
}

const QRegularExpression &motifDecimal()
{
    static const QRegularExpression motif(QStringLiteral(R"(^[+-]?(?:\d+(?:\.\d*)?|\.\d+)(?:[eE][+-]?\d+)?$)"));
    return motif;
}

} // namespace

// type() says Double for every number; only the variant shows whether Qt stored an integer.
bool estEntier(const QJsonValue &valeur)
{
    // Qt garde en entier 64 bits tout nombre JSON écrit sans partie fractionnaire.
    return valeur.isDouble() && valeur.toVariant().typeId() == QMetaType::LongLong;
}

QString formeTexte(const QJsonValue &valeur)
{
    switch (valeur.type()) {
    case QJsonValue::String:
        return valeur.toString();
    case QJsonValue::Double:
        // Going through a double would round integers beyond 2^53: 9007199254740993 would end in
        // 992.
        if (estEntier(valeur))
            return QString::number(valeur.toInteger());
        // The shortest form that reads back as the same double, so 0.1 gives "0.1" without
        // trailing digits.
        return QString::number(valeur.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QJsonValue::Bool:
        return valeur.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(valeur.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(valeur.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return {};
}

std::optional<double> dec(const QJsonValue &valeur)
{
    if (estAbsent(valeur))
        return std::nullopt;
    if (valeur.isDouble())
        return valeur.toDouble();
    // Booleans, lists and objects come through here too, but their text ("true", "[5]") fails the
    // pattern, so they give nothing.
    const QString texte = formeTexte(valeur).trimmed();
    if (!motifDecimal().match(texte).hasMatch())
        return std::nullopt;
    // QString::toDouble lit toujours avec le point, quelle que soit la langue de l'application.
    bool ok = false;
    const double nombre = texte.toDouble(&ok);
    // "1e999" has the right form but overflows a double, so it is refused here.
    if (!ok || !std::isfinite(nombre))
        return std::nullopt;
    return nombre;
}

std::optional<QDateTime> lireDate(const QJsonValue &valeur)
{
    if (estAbsent(valeur))
        return std::nullopt;
    // Since the text form is matched, the JSON number 20240301 is read as 1 March 2024, just like
    // the text "20240301".
    const QRegularExpressionMatch m = motifDate().match(formeTexte(valeur).trimmed());
    if (!m.hasMatch())
        return std::nullopt;

    // A group that took no part in the match gives an empty view, hence 0. That is how a date
    // alone gets midnight and "T08" gets 08:00:00.
    const auto nombre = [&m](int groupe) { return m.capturedView(groupe).toInt(); };
    const QDate jour(nombre(1), nombre(3), nombre(4));
    // The pattern only checks digits; QDate refuses impossible days such as 30 February.
    if (!jour.isValid())
        return std::nullopt;

    const int heures = nombre(5), minutes = nombre(7), secondes = nombre(8);
    if (heures > 23 || minutes > 59 || secondes > 59)
        return std::nullopt;
    // Fraction de seconde : les millisecondes, le reste ne compte pas.
    const int millisecondes = m.captured(9).left(3).leftJustified(3, u'0').toInt();
    // The fraction was padded on the right before conversion: ".5" becomes "500", so 500 ms and
    // not 5, and ".123456" is cut to 123.
    const QTime heure(heures, minutes, secondes, millisecondes);

    const bool zulu = m.hasCaptured(10);
    const bool decalage = m.hasCaptured(11);
    if (!zulu && !decalage) {
        // Sans fuseau, l'heure est déjà locale : une date seule reste minuit ce jour-là.
        const QDateTime locale(jour, heure);
        if (!locale.isValid())
            return std::nullopt;
        return locale;
    }

    int ecartSecondes = 0;
    if (decalage) {
        const int h = nombre(12), mn = nombre(13);
        if (h > 23 || mn > 59)
            return std::nullopt;
        // The sign covers hours and minutes together: -05:30 gives -(18000 + 1800) = -19800
        // seconds.
        ecartSecondes = (h * 3600 + mn * 60) * (m.capturedView(11) == u"-" ? -1 : 1);
    }
    // The offset is subtracted to get back to UTC: 08:00+02:00 gives 7200, so 06:00 UTC, then
    // converted to local time. With Z the offset stays 0.
    return QDateTime(jour, heure, Qt::UTC).addSecs(-ecartSecondes).toLocalTime();
}

QStringList chaines(const QJsonValue &valeur)
{
    QStringList resultat;
    if (!valeur.isArray())
        return resultat;
    const QJsonArray elements = valeur.toArray();
    resultat.reserve(elements.size());
    // A null element becomes an empty text instead of being dropped, so positions match those of
    // the JSON list.
    for (const QJsonValue &element : elements)
        resultat.append(formeTexte(element));
    return resultat;
}

Nombres nombres(const QJsonValue &valeur)
{
    Nombres resultat;
    if (!valeur.isObject())
        return resultat;
    const QJsonObject objet = valeur.toObject();
    // QJsonObject walks its keys in sorted order, so the entries come out by name, not in the
    // order of the received text.
    for (auto it = objet.begin(); it != objet.end(); ++it) {
        if (const std::optional<double> nombre = dec(it.value()))
            resultat.entrees.append({it.key(), *nombre});
    }
    return resultat;
}

std::optional<Pause> lirePause(const QJsonValue &valeur)
{
    if (!valeur.isObject())
        return std::nullopt;
    const QJsonObject objet = valeur.toObject();
    // The object alone marks the pause: an empty one still gives a Pause, without a start and with
    // an empty step.
    return Pause{lireDate(objet.value(QLatin1String("debut"))), formeTexte(objet.value(QLatin1String("etape")))};
}

std::optional<Position> lirePosition(const QJsonObject &objet)
{
    const std::optional<double> latitude = dec(objet.value(QLatin1String("latitude")));
    const std::optional<double> longitude = dec(objet.value(QLatin1String("longitude")));
    // Both coordinates or nothing. The test is on presence, so a latitude of 0 is kept.
    if (!latitude || !longitude)
        return std::nullopt;
    return Position{*latitude, *longitude};
}

std::optional<QJsonObject> siObjet(const QJsonValue &valeur)
{
    if (!valeur.isObject())
        return std::nullopt;
    return valeur.toObject();
}

qint64 lireEntierRequis(const QJsonObject &objet, const QString &cle)
{
    const QJsonValue valeur = objet.value(cle);
    // A missing key gives an undefined value, which is not an integer, so absence fails here too
    // and the message says "rien".
    if (!estEntier(valeur))
        echouer(cle, QStringLiteral("un entier"), valeur);
    return valeur.toInteger();
}

qint64 lireId(const QJsonObject &objet)
{
    return lireEntierRequis(objet, QStringLiteral("id"));
}

qint64 lireEntier(const QJsonObject &objet, const QString &cle, qint64 defaut)
{
    // The default replaces only an absent or null member; 2.5 or "3" still throws.
    return lireEntierOuAucun(objet, cle).value_or(defaut);
}

std::optional<qint64> lireEntierOuAucun(const QJsonObject &objet, const QString &cle)
{
    const QJsonValue valeur = objet.value(cle);
    // Must come before the kind check, or a null reference would throw.
    if (estAbsent(valeur))
        return std::nullopt;
    if (!estEntier(valeur))
        echouer(cle, QStringLiteral("un entier"), valeur);
    return valeur.toInteger();
}

std::optional<qint64> lireEntierSouple(const QJsonObject &objet, const QString &cle)
{
    const QJsonValue valeur = objet.value(cle);
    if (!estEntier(valeur))
        return std::nullopt;
    return valeur.toInteger();
}

QList<qint64> lireEntiers(const QJsonObject &objet, const QString &cle)
{
    QList<qint64> resultat;
    const QJsonValue valeur = objet.value(cle);
    if (estAbsent(valeur))
        return resultat;
    if (!valeur.isArray())
        echouer(cle, QStringLiteral("une liste d’entiers"), valeur);
    const QJsonArray elements = valeur.toArray();
    resultat.reserve(elements.size());
    for (const QJsonValue &element : elements) {
        if (!estEntier(element))
            echouer(cle, QStringLiteral("une liste d’entiers"), element);
        // A single bad element, null included, has already thrown by now, so the list is never
        // partial. The message names the kind of that element, not of the list.
        resultat.append(element.toInteger());
    }
    return resultat;
}

QString lireTexte(const QJsonObject &objet, const QString &cle, const QString &defaut)
{
    // An empty text counts as present and is returned as is, not replaced by the default.
    return lireTexteOuAucun(objet, cle).value_or(defaut);
}

std::optional<QString> lireTexteOuAucun(const QJsonObject &objet, const QString &cle)
{
    const QJsonValue valeur = objet.value(cle);
    if (estAbsent(valeur))
        return std::nullopt;
    if (!valeur.isString())
        echouer(cle, QStringLiteral("un texte"), valeur);
    return valeur.toString();
}

QString lireTexteForme(const QJsonObject &objet, const QString &cle, const QString &defaut)
{
    const QJsonValue valeur = objet.value(cle);
    if (estAbsent(valeur))
        return defaut;
    return formeTexte(valeur);
}

bool lireDrapeau(const QJsonObject &objet, const QString &cle)
{
    const QJsonValue valeur = objet.value(cle);
    // The number 1 and the text "true" both give false.
    return valeur.isBool() && valeur.toBool();
}

bool lireDrapeauSaufFaux(const QJsonObject &objet, const QString &cle)
{
    const QJsonValue valeur = objet.value(cle);
    // Likewise 0 and the text "false" give true here.
    return !(valeur.isBool() && !valeur.toBool());
}

double lireDecimal(const QJsonObject &objet, const QString &cle, double defaut)
{
    // Unlike lireEntier, an unreadable value such as "abc" gives the default, so the caller cannot
    // tell it from an absent one.
    return dec(objet.value(cle)).value_or(defaut);
}

QJsonObject lireObjetRequis(const QJsonObject &objet, const QString &cle)
{
    const QJsonValue valeur = objet.value(cle);
    if (!valeur.isObject())
        echouer(cle, QStringLiteral("un objet"), valeur);
    return valeur.toObject();
}

std::optional<QJsonObject> lireObjetOuAucun(const QJsonObject &objet, const QString &cle)
{
    const QJsonValue valeur = objet.value(cle);
    if (estAbsent(valeur))
        return std::nullopt;
    if (!valeur.isObject())
        echouer(cle, QStringLiteral("un objet"), valeur);
    return valeur.toObject();
}

QJsonObject lireObjetOuVide(const QJsonObject &objet, const QString &cle)
{
    // With the empty object, later reads of its members see them all as missing and take their
    // defaults.
    return lireObjetOuAucun(objet, cle).value_or(QJsonObject());
}

} // namespace modeles
