/*
 * Turns JSON objects describing shops into value types and derives measurement keys, parsed
 * positions and map links from them. The key lists build on one another: parts are crossed with
 * dimensions to give the names that MobilierMagasin::json looks up. Both lien() methods go through
 * lienGoogleMaps, which tries the stored link, then the position, then the shop's names. The lists
 * are function-local statics, built on first call and handed out by const reference, so they need
 * no start-up order.
 */
#include "api/modeles/magasins.h"

#include <QByteArray>
#include <QJsonValue>
#include <QRegularExpression>

#include <cmath>

namespace modeles {

namespace {

// Magasin::json copies these keys into textes, and the accessors of Magasin look them up by the
// same spelling. QMap::value gives an empty string for an unknown key, so a key renamed here alone
// would blank a field without any error.
const QStringList &clesTextesMagasin()
{
    static const QStringList cles{
        QStringLiteral("enseigne"), QStringLiteral("nom"),       QStringLiteral("gouvernorat"),
        QStringLiteral("lien_maps"), QStringLiteral("contact"), QStringLiteral("remarques"),
        QStringLiteral("sources"),
    };
    return cles;
}

// Les clés "partie_dimension_cm" des parties données, partie par partie.
QStringList clesDesParties(const QStringList &parties)
{
    QStringList cles;
    for (const QString &partie : parties) {
        // The inner loop runs over dimensions, so the keys of one part stay together: "bas" gives
        // bas_largeur_cm, bas_hauteur_cm, bas_profondeur_cm.
        for (const CleLibelle &dimension : dimensionsMobilier())
            cles.append(partie + u'_' + dimension.cle + u"_cm");
    }
    return cles;
}

// Encodage d'un formulaire HTML : UTF-8 en pourcentages, l'espace devient « + ».
QByteArray encoderFormulaire(const QString &texte)
{
    // The space is spared from encoding so that replace can find it afterwards, while a "+" typed
    // in the text has already become %2B and cannot be confused with it: "a b+c" gives "a+b%2Bc".
    // The tilde, which Qt would leave alone, is encoded on request.
    return texte.toUtf8().toPercentEncoding("* ", "~").replace(' ', '+');
}

} // namespace

const QList<CleLibelle> &partiesMobilier()
{
    static const QList<CleLibelle> parties{
        {QStringLiteral("fronton"), QStringLiteral("Fronton")},
        {QStringLiteral("bas"), QStringLiteral("Bas")},
        {QStringLiteral("cotes"), QStringLiteral("Côtés")},
        {QStringLiteral("poutres"), QStringLiteral("Poutres")},
    };
    return parties;
}

// These keys are only the middle of a JSON key; clesDesParties puts the part before them and "_cm"
// after.
const QList<CleLibelle> &dimensionsMobilier()
{
    static const QList<CleLibelle> dimensions{
        {QStringLiteral("largeur"), QStringLiteral("Largeur")},
        {QStringLiteral("hauteur"), QStringLiteral("Hauteur")},
        {QStringLiteral("profondeur"), QStringLiteral("Profondeur")},
    };
    return dimensions;
}

// Unlike dimensionsMobilier, the keys already end in "_cm", because they are used without a part
// name in front.
const QList<CleLibelle> &dimensionsEnsembleMobilier()
{
    static const QList<CleLibelle> dimensions{
        {QStringLiteral("longueur_cm"), QStringLiteral("Longueur")},
        {QStringLiteral("largeur_cm"), QStringLiteral("Largeur")},
        {QStringLiteral("hauteur_cm"), QStringLiteral("Hauteur")},
    };
    return dimensions;
}

const QStringList &champsDimensionsMobilier()
{
    // The lambda runs once, on first use. Four parts times three dimensions give 12 keys, then the
    // three whole-piece keys bring the total to 15.
    static const QStringList champs = [] {
        QStringList parties;
        for (const CleLibelle &partie : partiesMobilier())
            parties.append(partie.cle);
        QStringList cles = clesDesParties(parties);
        for (const CleLibelle &dimension : dimensionsEnsembleMobilier())
            cles.append(dimension.cle);
        return cles;
    }();
    return champs;
}

// The match on the type code is exact, case included. Every key returned also belongs to
// champsDimensionsMobilier, so MobilierMagasin::json looks it up; a new key has to be added there
// too.
std::optional<QStringList> champsDuType(const QString &type)
{
    if (type == u"cp")
        return QStringList{QStringLiteral("longueur_cm"), QStringLiteral("largeur_cm"), QStringLiteral("hauteur_cm")};
    if (type == u"vitrine" || type == u"mur")
        return QStringList{QStringLiteral("largeur_cm"), QStringLiteral("hauteur_cm")};
    if (type == u"tg")
        return clesDesParties({QStringLiteral("fronton"), QStringLiteral("bas"), QStringLiteral("cotes")});
    // The parts are listed by hand because their order is specific to this type: "bas" comes
    // before "fronton", and "poutres" takes the place of "cotes".
    if (type == u"ac")
        return clesDesParties({QStringLiteral("bas"), QStringLiteral("fronton"), QStringLiteral("poutres")});
    return std::nullopt;
}

std::optional<Position> lirePositionTexte(const QString &texte)
{
    // Deux nombres (signe moins facultatif, 1 à 3 chiffres, décimales après un point ou une virgule)
    // séparés par une seule virgule, un point-virgule ou une espace.
    static const QRegularExpression motif(QStringLiteral(
        R"(^\s*(-?\d{1,3}(?:[.,]\d+)?)\s*[,; ]\s*(-?\d{1,3}(?:[.,]\d+)?)\s*$)"));
    // The comma can be a decimal mark or the separator, and the first number takes its decimals
    // whenever the rest still matches. "36,8,10,1" gives 36.8 and 10.1, whereas "36,8" can only be
    // split into 36 and 8.
    const QRegularExpressionMatch m = motif.match(texte);
    if (!m.hasMatch())
        return std::nullopt;
    const auto nombre = [&m](int groupe) { return m.captured(groupe).replace(u',', u'.').toDouble(); };
    const double latitude = nombre(1);
    const double longitude = nombre(2);
    // The pattern lets through numbers up to 999, so the range is checked here, bounds included:
    // "10, 100" passes and "100, 10" is refused.
    if (std::abs(latitude) > 90 || std::abs(longitude) > 180)
        return std::nullopt;
    return Position{latitude, longitude};
}

QString textePosition(const Position &position)
{
    // QString::number écrit toujours avec le point, quelle que soit la langue de l'application.
    return QString::number(position.latitude, 'f', 6) + u',' + QString::number(position.longitude, 'f', 6);
}

QUrl lienGoogleMaps(const QString &enseigne, const QString &gouvernorat, const QString &lienMaps,
                    const QString &nom, const std::optional<Position> &position)
{
    // A link made only of blanks counts as no link and leads to the search below.
    const QString lienEnregistre = lienMaps.trimmed();
    if (!lienEnregistre.isEmpty()) {
        const QUrl lien(lienEnregistre, QUrl::TolerantMode);
        // A stored link that cannot be parsed throws instead of falling back to a search, so
        // callers of the lien() methods must expect the exception.
        if (!lien.isValid())
            throw ErreurDecodage(QStringLiteral("lien de carte illisible : %1").arg(lien.errorString()));
        return lien;
    }

    QString recherche;
    // A known position replaces the words entirely; names and gouvernorat are not added to it.
    if (position) {
        recherche = textePosition(*position);
    } else {
        // Les parenthèses et barres obliques gênent la recherche : elles deviennent des espaces.
        static const QRegularExpression gene(QStringLiteral("[()/]"));
        // simplified() runs after the replacement to collapse the spaces it creates and to trim an
        // empty name. "Alpha" and "Nord (Centre)" with gouvernorat "Sfax" end up as "Alpha Nord
        // Centre, Sfax, Tunisie".
        QStringList parties{QString(enseigne + u' ' + nom).replace(gene, QStringLiteral(" ")).simplified()};
        if (!gouvernorat.isEmpty())
            parties.append(gouvernorat);
        parties.append(QStringLiteral("Tunisie"));
        recherche = parties.join(QStringLiteral(", "));
    }
    // The query is already percent-encoded, hence fromEncoded. The comma of a position is encoded
    // as well: "36.809300,10.136800" becomes "36.809300%2C10.136800".
    return QUrl::fromEncoded("https://" + QByteArray(hoteCartes) + "/maps/search/?api=1&query="
                                 + encoderFormulaire(recherche),
                             QUrl::StrictMode);
}

MagasinResume MagasinResume::json(const QJsonObject &o)
{
    MagasinResume m;
    m.id = lireId(o);
    m.enseigne = lireTexteForme(o, "enseigne");
    m.format = lireTexteForme(o, "format", QStringLiteral("autre"));
    m.format_libelle = lireTexteForme(o, "format_libelle");
    m.nom = lireTexteForme(o, "nom");
    m.gouvernorat = lireTexteForme(o, "gouvernorat");
    m.lien_maps = lireTexteForme(o, "lien_maps");
    m.position = lirePosition(o);
    m.client = lireEntierOuAucun(o, "client");
    m.client_nom = lireTexteForme(o, "client_nom");
    m.nb_tg = lireEntier(o, "nb_tg");
    m.nb_cp = lireEntier(o, "nb_cp");
    m.nb_ac = lireEntier(o, "nb_ac");
    m.nb_vitrines = lireEntier(o, "nb_vitrines");
    m.nb_murs = lireEntier(o, "nb_murs");
    m.nb_fichiers = lireEntier(o, "nb_fichiers");
    return m;
}

QUrl MagasinResume::lien() const
{
    // Four neighbouring arguments are QString, so swapping two would still compile; gouvernorat
    // comes second and nom fourth.
    return lienGoogleMaps(enseigne, gouvernorat, lien_maps, nom, position);
}

MobilierMagasin MobilierMagasin::json(const QJsonObject &o)
{
    MobilierMagasin m;
    m.id = lireId(o);
    m.type = lireTexteForme(o, "type", QStringLiteral("tg"));
    m.nom = lireTexteForme(o, "nom");
    m.quantite = lireEntierOuAucun(o, "quantite");
    // Seules les clés de dimension connues sont prises, dans leur ordre ; une valeur illisible est omise.
    for (const QString &cle : champsDimensionsMobilier()) {
        // The condition tests whether a number was read, not its value, so a measured 0 is kept.
        if (const std::optional<double> valeur = dec(o.value(cle)))
            m.dimensions.entrees.append({cle, *valeur});
    }
    m.remarque = lireTexteForme(o, "remarque");
    m.mesure_par = Personne::ou(o.value(u"mesure_par"));
    m.mesure_le = lireDate(o.value(u"mesure_le"));
    return m;
}

Magasin Magasin::json(const QJsonObject &o)
{
    Magasin m;
    m.id = lireId(o);
    m.format = lireTexteForme(o, "format", QStringLiteral("autre"));
    m.format_libelle = lireTexteForme(o, "format_libelle");
    // Each key is inserted even when its text is empty, so two shops with the same content hold
    // the same map and compare equal.
    for (const QString &cle : clesTextesMagasin())
        m.textes.insert(cle, lireTexteForme(o, cle));
    m.mobilier = liste<MobilierMagasin>(o.value(u"mobilier"));
    m.fichiers = liste<FichierVehicule>(o.value(u"fichiers"));
    // HabillageMagasin has no json() of its own, so its reader is passed explicitly.
    m.habillages = liste<HabillageMagasin>(o.value(u"habillages"), &Magasin::_habillage);
    m.position = lirePosition(o);
    m.client = lireEntierOuAucun(o, "client");
    m.client_nom = lireTexteForme(o, "client_nom");
    m.zone = lireTexteForme(o, "zone");
    m.cree_par = Personne::ou(o.value(u"cree_par"));
    m.cree_le = lireDate(o.value(u"cree_le"));
    m.modifie_par = Personne::ou(o.value(u"modifie_par"));
    m.modifie_le = lireDate(o.value(u"modifie_le"));
    return m;
}

HabillageMagasin Magasin::_habillage(const QJsonObject &o)
{
    HabillageMagasin h;
    h.id = lireId(o);
    h.reference = lireTexteForme(o, "reference");
    h.titre = lireTexteForme(o, "titre");
    h.client = lireTexteForme(o, "client");
    h.statut = lireTexteForme(o, "statut_libelle"); // le libellé, non le code
    h.date = lireDate(o.value(u"date_pose"));
    // The creation date stands in only when no fitting date was read; if neither is readable, date
    // stays empty.
    if (!h.date)
        h.date = lireDate(o.value(u"cree_le"));
    return h;
}

QString Magasin::titre() const
{
    return joindreNonVides({texte(QStringLiteral("enseigne")), texte(QStringLiteral("nom"))});
}

QStringList Magasin::sources() const
{
    return lignesSources(texte(QStringLiteral("sources")));
}

QUrl Magasin::lien() const
{
    return lienGoogleMaps(texte(QStringLiteral("enseigne")), gouvernorat(), lienMaps(),
                          texte(QStringLiteral("nom")), position);
}

} // namespace modeles
