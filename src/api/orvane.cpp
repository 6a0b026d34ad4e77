// Les étapes que partagent toutes les opérations de la façade.

#include "api/orvane.h"

QJsonArray Orvane::_resultats(const QJsonValue &reponse)
{
    // An object without "results" gives an undefined value here, which fails the array test below
    // and ends as an empty list, just like null or plain text.
    const QJsonValue valeur = reponse.isObject() ? reponse.toObject().value(QLatin1String("results")) : reponse;
    QJsonArray objets;
    if (!valeur.isArray())
        return objets;
    // Elements of another kind are dropped without error: [{"id": 1}, null, 3] keeps one object,
    // so positions may differ from those in the reply.
    for (const QJsonValue &element : valeur.toArray()) {
        if (element.isObject())
            objets.append(element);
    }
    return objets;
}

// Padding keeps the width fixed: 5 March 2024 gives "2024-03-05". An invalid QDate counts as year,
// month and day 0 and gives "0000-00-00", without an error.
QString Orvane::_jour(const QDate &date)
{
    // Les champs du calendrier de la date elle-même : aucun passage par un fuseau.
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QJsonObject Orvane::_objet(const QJsonValue &reponse)
{
    // toObject() turns a list or null into an empty object, so without this test such a reply
    // would pass for an empty record.
    if (!reponse.isObject())
        throw modeles::ErreurDecodage(QStringLiteral("la réponse n'est pas un objet JSON"));
    return reponse.toObject();
}

QString Orvane::_decimal(double valeur, int decimales)
{
    // QString::number écrit toujours comme la locale C, quelle que soit la locale par défaut.
    return QString::number(valeur, 'f', decimales);
}

void Orvane::_drapeau(Parametres &requete, const QString &cle, bool leve)
{
    if (leve)
        requete.append({cle, QStringLiteral("1")});
}

QString Orvane::_joindre(const QList<qint64> &ids)
{
    // {4, 7, 12} gives "4,7,12", and an empty list gives an empty text.
    QStringList textes;
    textes.reserve(ids.size());
    for (const qint64 id : ids)
        textes.append(QString::number(id));
    return textes.join(QLatin1Char(','));
}

QString Orvane::_chemin(const QString &debut, qint64 id, const QString &fin)
{
    // No separator is added, so the start must end with a slash: "admin/roles/" and 5 give
    // "admin/roles/5/".
    return debut + QString::number(id) + fin;
}

QCoro::Task<QJsonValue> Orvane::_enregistrer(QString collection, std::optional<qint64> id, Corps champs)
{
    // What counts is whether an id is present, not its value: an id of 0 still patches the
    // element.
    if (id)
        co_return co_await _client.patch(_chemin(collection, *id), std::move(champs));
    co_return co_await _client.post(std::move(collection), std::move(champs));
}

Corps Orvane::_corps(const QJsonObject &objet)
{
    Corps corps;
    for (auto it = objet.begin(); it != objet.end(); ++it)
        corps.inserer(it.key(), it.value());
    return corps;
}
