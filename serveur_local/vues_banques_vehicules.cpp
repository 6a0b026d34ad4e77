/*
 * Turns a stored vehicle model into the JSON for its list row or its full page. Measurements and
 * files live inside the vehicle record, so the summary only counts them, while the full page
 * converts each one. Codes for parts, reliability and file types go out together with a French
 * label taken from small static tables. The workshop state is used only to describe the people who
 * measured, added or changed something.
 */
#include "serveur_local/vues_banques_vehicules.h"

#include "serveur_local/vues_outils.h"
#include "serveur_local/vues_session.h"

#include <QJsonArray>

#include <utility>

namespace serveur_local {

namespace {

// Linear search, enough for tables of under ten entries. An unknown code gives an empty label,
// unlike libelleFormatMagasin() for shops, which hands the code back.
QString libelle(const QList<std::pair<QString, QString>> &table, const QString &cle)
{
    for (const auto &[code, texte] : table)
        if (code == cle)
            return texte;
    return {};
}

QString libellePiece(const QString &piece)
{
    // The codes on the left are the values held in a measurement's piece field. A new part needs a
    // line here, or its piece_libelle stays empty.
    static const QList<std::pair<QString, QString>> pieces{
        {QStringLiteral("cote"), QStringLiteral("Côté total")},
        {QStringLiteral("aile"), QStringLiteral("Aile")},
        {QStringLiteral("porte"), QStringLiteral("Porte cabine")},
        {QStringLiteral("cote_cabine"), QStringLiteral("Côté cabine")},
        {QStringLiteral("porte_laterale"), QStringLiteral("Porte latérale")},
        {QStringLiteral("arriere"), QStringLiteral("Arrière total")},
        {QStringLiteral("portes_arriere"), QStringLiteral("Portes arrière")},
        {QStringLiteral("capot"), QStringLiteral("Capot")},
        {QStringLiteral("autre"), QStringLiteral("Autre pièce")},
    };
    return libelle(pieces, piece);
}

QString libelleFiabilite(const QString &niveau)
{
    // Must keep a_mesurer, which vehiculeJson() uses as the fallback level for a vehicle that
    // carries none.
    static const QList<std::pair<QString, QString>> niveaux{
        {QStringLiteral("officiel"), QStringLiteral("Officiel constructeur")},
        {QStringLiteral("concordant"), QStringLiteral("Concordant")},
        {QStringLiteral("une_source"), QStringLiteral("Une source")},
        {QStringLiteral("ecart"), QStringLiteral("Écart entre sources")},
        {QStringLiteral("a_mesurer"), QStringLiteral("À mesurer")},
        {QStringLiteral("verifie"), QStringLiteral("Vérifié sur le véhicule")},
    };
    return libelle(niveaux, niveau);
}

QString libelleTypeFichier(const QString &type)
{
    // Must keep gabarit, the type fichierJson() falls back on.
    static const QList<std::pair<QString, QString>> types{
        {QStringLiteral("gabarit"), QStringLiteral("Gabarit")},
        {QStringLiteral("photo"), QStringLiteral("Photo")},
        {QStringLiteral("autre"), QStringLiteral("Autre document")},
    };
    return libelle(types, type);
}

// Une mesure : ses cotes en texte à une décimale, comme un serveur les rend.
QJsonObject mesureJson(const Atelier &a, const QJsonObject &m)
{
    // Resolved once and used for both the code and its label, so a measurement without a part is
    // sent as autre with "Autre pièce" rather than with a blank label.
    const QString piece = texte(m, QStringLiteral("piece"), QStringLiteral("autre")).toString();
    QJsonObject o;
    o.insert(QStringLiteral("id"), m.value(QStringLiteral("id")));
    o.insert(QStringLiteral("piece"), piece);
    o.insert(QStringLiteral("piece_libelle"), libellePiece(piece));
    o.insert(QStringLiteral("precision"), texte(m, QStringLiteral("precision")));
    for (const char *cle : {"largeur_cm", "hauteur_cm"}) {
        // Only a JSON number is formatted, so 185 becomes "185.0" while a missing or textual size
        // becomes null. The client can thus tell "not measured" from a real size of zero, sent as
        // "0.0".
        const QJsonValue v = m.value(QLatin1String(cle));
        o.insert(QLatin1String(cle), v.isDouble() ? QJsonValue(QString::number(v.toDouble(), 'f', 1)) : QJsonValue(QJsonValue::Null));
    }
    o.insert(QStringLiteral("remarque"), texte(m, QStringLiteral("remarque")));
    o.insert(QStringLiteral("mesure_par"), personneJson(a, m.value(QStringLiteral("mesure_par"))));
    o.insert(QStringLiteral("mesure_le"), ouNull(m, QStringLiteral("mesure_le")));
    return o;
}

QJsonObject fichierJson(const Atelier &a, const QJsonObject &f)
{
    // The fallback is applied before the label lookup, so type and type_libelle agree even for a
    // file stored without a type.
    const QString type = texte(f, QStringLiteral("type"), QStringLiteral("gabarit")).toString();
    QJsonObject o;
    o.insert(QStringLiteral("id"), f.value(QStringLiteral("id")));
    o.insert(QStringLiteral("type"), type);
    o.insert(QStringLiteral("type_libelle"), libelleTypeFichier(type));
    for (const char *cle : {"nom", "nom_fichier", "url"})
        o.insert(QLatin1String(cle), texte(f, QLatin1String(cle)));
    // Read from the record and not worked out from the file name or type; a missing flag gives
    // false.
    o.insert(QStringLiteral("est_image"), f.value(QStringLiteral("est_image")).toBool());
    o.insert(QStringLiteral("cree_par"), personneJson(a, f.value(QStringLiteral("cree_par"))));
    o.insert(QStringLiteral("cree_le"), ouNull(f, QStringLiteral("cree_le")));
    return o;
}

} // namespace

const QStringList &textesVehicule()
{
    // vehiculeJson() copies exactly these keys, so a text field added here reaches the full page
    // with no other change. The summary has its own shorter list and must be extended separately.
    static const QStringList cles{
        QStringLiteral("marque"),      QStringLiteral("modele"),  QStringLiteral("generation"), QStringLiteral("annees"),
        QStringLiteral("carrosserie"), QStringLiteral("version"), QStringLiteral("longueur"),   QStringLiteral("largeur"),
        QStringLiteral("hauteur"),     QStringLiteral("jumeaux"), QStringLiteral("remarques"),  QStringLiteral("sources"),
    };
    return cles;
}

// Needs no workshop state, because it names no person and the counts come from the vehicle record
// itself.
QJsonObject vehiculeResumeJson(const QJsonObject &v)
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), v.value(QStringLiteral("id")));
    o.insert(QStringLiteral("categorie"), texte(v, QStringLiteral("categorie"), QStringLiteral("autre")));
    // Seven of the twelve texts: the three sizes, the remarks and the sources are left to the full
    // page to keep list rows small.
    for (const char *cle : {"marque", "modele", "generation", "annees", "carrosserie", "version", "jumeaux"})
        o.insert(QLatin1String(cle), texte(v, QLatin1String(cle)));
    // A vehicle with no mesures key counts as 0, since toArray() returns an empty array for
    // anything that is not one. The same holds for fichiers below.
    o.insert(QStringLiteral("nb_mesures"), v.value(QStringLiteral("mesures")).toArray().size());
    o.insert(QStringLiteral("nb_fichiers"), v.value(QStringLiteral("fichiers")).toArray().size());
    return o;
}

// Built from the record directly instead of extending vehiculeResumeJson(), so the full page
// carries the arrays themselves and has no nb_mesures or nb_fichiers. A field wanted in both views
// has to be added in both functions.
QJsonObject vehiculeJson(const Atelier &a, const QJsonObject &v)
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), v.value(QStringLiteral("id")));
    o.insert(QStringLiteral("categorie"), texte(v, QStringLiteral("categorie"), QStringLiteral("autre")));
    for (const QString &cle : textesVehicule())
        o.insert(cle, texte(v, cle));
    const QString fiabilite = texte(v, QStringLiteral("fiabilite"), QStringLiteral("a_mesurer")).toString();
    o.insert(QStringLiteral("fiabilite"), fiabilite);
    o.insert(QStringLiteral("fiabilite_libelle"), libelleFiabilite(fiabilite));
    QJsonArray mesures;
    // Stored order is kept. With no measurements the loop does not run and the client still
    // receives an empty array, not a missing key; the files below work the same way.
    for (const QJsonValue &m : v.value(QStringLiteral("mesures")).toArray())
        mesures.append(mesureJson(a, m.toObject()));
    o.insert(QStringLiteral("mesures"), mesures);
    QJsonArray fichiers;
    for (const QJsonValue &f : v.value(QStringLiteral("fichiers")).toArray())
        fichiers.append(fichierJson(a, f.toObject()));
    o.insert(QStringLiteral("fichiers"), fichiers);
    o.insert(QStringLiteral("cree_par"), personneJson(a, v.value(QStringLiteral("cree_par"))));
    o.insert(QStringLiteral("cree_le"), ouNull(v, QStringLiteral("cree_le")));
    o.insert(QStringLiteral("modifie_par"), personneJson(a, v.value(QStringLiteral("modifie_par"))));
    o.insert(QStringLiteral("modifie_le"), ouNull(v, QStringLiteral("modifie_le")));
    return o;
}

} // namespace serveur_local
