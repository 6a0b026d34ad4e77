/*
 * Turns stored shops and their furniture into the JSON shown in lists and on the full shop page.
 * The full page starts from the summary and adds to it, so fields common to both are computed once
 * and cannot differ. Furniture is looked up by shop id, while past jobs are found by walking the
 * points of sale and following each to its job. Labels, zone, client name and counts are worked
 * out on each call and not read from the shop record.
 */
#include "serveur_local/vues_banques.h"

#include "serveur_local/vues_outils.h"
#include "serveur_local/vues_session.h"

#include <QJsonArray>
#include <QStringList>

namespace serveur_local {

namespace {

// Returns an empty name when there is no client or the id is not found. The type test comes first
// because toInt() would turn null into 0 and start a lookup for id 0.
QString nomClient(const Atelier &a, const QJsonValue &client)
{
    if (!client.isDouble())
        return {};
    const QJsonObject *c = a.clients.trouver(client.toInt());
    return c ? c->value(QStringLiteral("nom")).toString() : QString();
}

// La zone de livraison du gouvernorat, comme les délais des clients la comptent.
QString zoneDe(const QString &gouvernorat)
{
    // Matching is exact, accents and capitals included. "Béja" gives the northern zone, and any
    // other non-empty name outside this list gives the second one.
    static const QStringList nord{QStringLiteral("Tunis"),   QStringLiteral("Ariana"),   QStringLiteral("Ben Arous"),
                                  QStringLiteral("Manouba"), QStringLiteral("Nabeul"),   QStringLiteral("Zaghouan"),
                                  QStringLiteral("Bizerte"), QStringLiteral("Béja"),     QStringLiteral("Jendouba"),
                                  QStringLiteral("Le Kef"),  QStringLiteral("Siliana")};
    if (gouvernorat.isEmpty())
        return {};
    return nord.contains(gouvernorat) ? QStringLiteral("Grand Tunis et Nord") : QStringLiteral("Centre et Sud");
}

QJsonObject mobilierJson(const Atelier &a, const QJsonObject &m)
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), m.value(QStringLiteral("id")));
    o.insert(QStringLiteral("type"), texte(m, QStringLiteral("type"), QStringLiteral("tg")));
    o.insert(QStringLiteral("nom"), texte(m, QStringLiteral("nom")));
    o.insert(QStringLiteral("quantite"), idOuNull(m, QStringLiteral("quantite")));
    // Les dimensions en texte à une décimale, comme un serveur les rend ; absentes, null.
    for (const QString &cle : clesDimensionsMobilier()) {
        // Only a JSON number is formatted: 120 becomes "120.0" and 62.5 stays "62.5". A dimension
        // stored as text gives null, just like a missing one.
        const QJsonValue v = m.value(cle);
        o.insert(cle, v.isDouble() ? QJsonValue(QString::number(v.toDouble(), 'f', 1)) : QJsonValue(QJsonValue::Null));
    }
    o.insert(QStringLiteral("remarque"), texte(m, QStringLiteral("remarque")));
    o.insert(QStringLiteral("mesure_par"), personneJson(a, m.value(QStringLiteral("mesure_par"))));
    o.insert(QStringLiteral("mesure_le"), ouNull(m, QStringLiteral("mesure_le")));
    return o;
}

} // namespace

const QStringList &clesDimensionsMobilier()
{
    // Four parts times three dimensions give twelve keys, from fronton_largeur_cm to
    // poutres_profondeur_cm, and the three overall sizes bring the total to fifteen.
    // mobilierJson() walks this list, so a key added here also appears in each piece of furniture.
    static const QStringList cles = [] {
        QStringList liste;
        for (const char *partie : {"fronton", "bas", "cotes", "poutres"})
            for (const char *dimension : {"largeur", "hauteur", "profondeur"})
                liste.append(QStringLiteral("%1_%2_cm").arg(QLatin1String(partie), QLatin1String(dimension)));
        liste << QStringLiteral("longueur_cm") << QStringLiteral("largeur_cm") << QStringLiteral("hauteur_cm");
        return liste;
    }();
    return cles;
}

QString libelleFormatMagasin(const QString &format)
{
    static const QList<std::pair<QString, QString>> formats{
        {QStringLiteral("hypermarche"), QStringLiteral("Hypermarché")},
        {QStringLiteral("supermarche"), QStringLiteral("Supermarché")},
        {QStringLiteral("proximite"), QStringLiteral("Magasin de proximité")},
        {QStringLiteral("agence"), QStringLiteral("Agence d’un client")},
        {QStringLiteral("autre"), QStringLiteral("Autre")},
    };
    for (const auto &[cle, libelle] : formats)
        if (cle == format)
            return libelle;
    return format;
}

QJsonObject magasinResumeJson(const Atelier &a, const QJsonObject &m)
{
    const int id = m.value(QStringLiteral("id")).toInt();
    QJsonObject o;
    o.insert(QStringLiteral("id"), id);
    for (const char *cle : {"enseigne", "nom", "gouvernorat", "lien_maps"})
        o.insert(QLatin1String(cle), texte(m, QLatin1String(cle)));
    // The default is settled before the label is looked up, so format and format_libelle describe
    // the same value.
    const QString format = texte(m, QStringLiteral("format"), QStringLiteral("autre")).toString();
    o.insert(QStringLiteral("format"), format);
    o.insert(QStringLiteral("format_libelle"), libelleFormatMagasin(format));
    recopier(o, m, {"latitude", "longitude"});
    o.insert(QStringLiteral("client"), idOuNull(m, QStringLiteral("client")));
    o.insert(QStringLiteral("client_nom"), nomClient(a, m.value(QStringLiteral("client"))));
    // One pass over the shop's furniture fills the five counters, which saves a lookup per type.
    qint64 tg = 0, cp = 0, ac = 0, vitrines = 0, murs = 0;
    for (const QJsonObject *piece : a.mobilierMagasins.ou(QStringLiteral("magasin"), id)) {
        // The chained conditional yields one of the counters itself, not its value, so the final
        // ++ raises the chosen one. That works because all five share the type qint64. Pieces of
        // type tg, tg, cp and vitrine give 2, 1, 0, 1 and 0; a type outside the four tested ones
        // goes to murs.
        const QString type = piece->value(QStringLiteral("type")).toString();
        (type == u"tg" ? tg : type == u"cp" ? cp : type == u"ac" ? ac : type == u"vitrine" ? vitrines : murs)++;
    }
    o.insert(QStringLiteral("nb_tg"), tg);
    o.insert(QStringLiteral("nb_cp"), cp);
    o.insert(QStringLiteral("nb_ac"), ac);
    o.insert(QStringLiteral("nb_vitrines"), vitrines);
    o.insert(QStringLiteral("nb_murs"), murs);
    // A shop without a fichiers array gives 0, since toArray() then returns an empty array.
    o.insert(QStringLiteral("nb_fichiers"), m.value(QStringLiteral("fichiers")).toArray().size());
    return o;
}

QJsonObject magasinJson(const Atelier &a, const QJsonObject &m)
{
    const int id = m.value(QStringLiteral("id")).toInt();
    QJsonObject o = magasinResumeJson(a, m);
    for (const char *cle : {"contact", "remarques", "sources"})
        o.insert(QLatin1String(cle), texte(m, QLatin1String(cle)));
    // Reads the gouvernorat back from the summary built above, so magasinResumeJson() must have
    // run first.
    o.insert(QStringLiteral("zone"), zoneDe(o.value(QStringLiteral("gouvernorat")).toString()));
    QJsonArray mobilier;
    for (const QJsonObject *piece : a.mobilierMagasins.ou(QStringLiteral("magasin"), id))
        mobilier.append(mobilierJson(a, *piece));
    o.insert(QStringLiteral("mobilier"), mobilier);
    // The client gets an array in every case: a missing or null value is replaced by an empty one.
    o.insert(QStringLiteral("fichiers"), m.value(QStringLiteral("fichiers")).isArray()
                                             ? m.value(QStringLiteral("fichiers"))
                                             : QJsonValue(QJsonArray()));
    // Les habillages : les travaux dont un point de vente renvoie à ce magasin.
    QJsonArray habillages;
    // Jobs already listed, because a job may have several points of sale in the same shop. Points
    // for jobs 12, 12 and 15 give two entries, in the order first met.
    QList<int> vus;
    for (const QJsonObject &point : a.pointsDeVente.items) {
        // A point links to its shop either by a direct id or through the nested magasin_detail
        // object. The direct key wins as soon as it exists, even when it holds null.
        const QJsonValue lien = point.contains(QStringLiteral("magasin"))
                                    ? point.value(QStringLiteral("magasin"))
                                    : point.value(QStringLiteral("magasin_detail")).toObject().value(QStringLiteral("id"));
        // The -1 default keeps a point without a link from reading as 0 and matching a shop whose
        // id is 0.
        if (lien.toInt(-1) != id)
            continue;
        const int travail = point.value(QStringLiteral("travail")).toInt();
        const QJsonObject *t = a.travaux.trouver(travail);
        // A point whose job is no longer found is skipped, and this test also guards the
        // dereference of t below.
        if (!t || vus.contains(travail))
            continue;
        vus.append(travail);
        QJsonObject h;
        h.insert(QStringLiteral("id"), travail);
        recopier(h, *t, {"reference", "titre", "date_pose", "cree_le"});
        h.insert(QStringLiteral("client"), nomClient(a, t->value(QStringLiteral("client"))));
        h.insert(QStringLiteral("statut_libelle"), texte(*t, QStringLiteral("statut_libelle")));
        habillages.append(h);
    }
    o.insert(QStringLiteral("habillages"), habillages);
    o.insert(QStringLiteral("cree_par"), personneJson(a, m.value(QStringLiteral("cree_par"))));
    o.insert(QStringLiteral("cree_le"), ouNull(m, QStringLiteral("cree_le")));
    o.insert(QStringLiteral("modifie_par"), personneJson(a, m.value(QStringLiteral("modifie_par"))));
    o.insert(QStringLiteral("modifie_le"), ouNull(m, QStringLiteral("modifie_le")));
    return o;
}

} // namespace serveur_local
