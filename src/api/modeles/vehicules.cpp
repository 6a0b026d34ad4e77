/*
 * Builds vehicle sheets, their summaries, measurements and attached files from JSON objects, and
 * derives display names and source lists from them. A full sheet keeps its descriptive texts in a
 * map filled from one key list, while a summary holds separate fields and only counts of
 * measurements and files. Names and sources are recomputed from the stored texts at each call, so
 * nothing has to be kept in step.
 */
#include "api/modeles/vehicules.h"

#include <QJsonValue>

namespace modeles {

namespace {

// Keys that Vehicule::json copies into the textes map. "sources" must stay here because
// Vehicule::sources reads it back from that map.
const QStringList &clesTextesVehicule()
{
    // Built once, on the first call, then shared by reference.
    static const QStringList cles{
        QStringLiteral("marque"),   QStringLiteral("modele"),     QStringLiteral("generation"),
        QStringLiteral("annees"),   QStringLiteral("carrosserie"), QStringLiteral("version"),
        QStringLiteral("longueur"), QStringLiteral("largeur"),    QStringLiteral("hauteur"),
        QStringLiteral("jumeaux"),  QStringLiteral("remarques"),  QStringLiteral("sources"),
    };
    return cles;
}

} // namespace

// Dropping empty parts avoids doubled or dangling spaces: {"A", "", "B"} gives "A B". A part
// holding only spaces is not empty and is kept.
QString joindreNonVides(const QStringList &parties)
{
    QStringList gardees;
    for (const QString &partie : parties) {
        if (!partie.isEmpty())
            gardees.append(partie);
    }
    return gardees.join(u' ');
}

QStringList lignesSources(const QString &texte)
{
    QStringList lignes;
    for (const QString &ligne : texte.split(u'\n')) {
        // Trimming comes before the empty test, so blank lines vanish and a carriage return left
        // by Windows line endings goes too: "a\r\n \n b" gives "a" and "b".
        const QString rognee = ligne.trimmed();
        if (!rognee.isEmpty())
            lignes.append(rognee);
    }
    return lignes;
}

FichierVehicule FichierVehicule::json(const QJsonObject &o)
{
    FichierVehicule f;
    f.id = lireId(o);
    // The third argument is the fallback type code; the label on the next line has no such
    // fallback.
    f.type = lireTexteForme(o, "type", QStringLiteral("gabarit"));
    f.type_libelle = lireTexteForme(o, "type_libelle");
    f.nom = lireTexteForme(o, "nom");
    f.nom_fichier = lireTexteForme(o, "nom_fichier");
    f.est_image = lireDrapeau(o, "est_image");
    f.url = lireTexteForme(o, "url");
    Personne::ou(o.value(u"cree_par")); // non gardée, mais une personne mal formée fait échouer
    return f;
}

MesureVehicule MesureVehicule::json(const QJsonObject &o)
{
    MesureVehicule m;
    m.id = lireId(o);
    m.piece = lireTexteForme(o, "piece", QStringLiteral("autre"));
    m.piece_libelle = lireTexteForme(o, "piece_libelle");
    m.precision = lireTexteForme(o, "precision");
    m.largeur_cm = lireDecimal(o, "largeur_cm");
    m.hauteur_cm = lireDecimal(o, "hauteur_cm");
    m.remarque = lireTexteForme(o, "remarque");
    m.mesure_par = Personne::ou(o.value(u"mesure_par"));
    m.mesure_le = lireDate(o.value(u"mesure_le"));
    return m;
}

VehiculeResume VehiculeResume::json(const QJsonObject &o)
{
    VehiculeResume v;
    v.id = lireId(o);
    v.categorie = lireTexteForme(o, "categorie", QStringLiteral("autre"));
    v.marque = lireTexteForme(o, "marque");
    v.modele = lireTexteForme(o, "modele");
    v.generation = lireTexteForme(o, "generation");
    v.annees = lireTexteForme(o, "annees");
    v.carrosserie = lireTexteForme(o, "carrosserie");
    v.version = lireTexteForme(o, "version");
    v.jumeaux = lireTexteForme(o, "jumeaux");
    // These counts are read as sent, since a summary carries no lists to count from.
    v.nb_mesures = lireEntier(o, "nb_mesures");
    v.nb_fichiers = lireEntier(o, "nb_fichiers");
    return v;
}

QString VehiculeResume::nom() const
{
    // The make is left out here, unlike in Vehicule::nom, so a caller that needs it must add
    // marque itself.
    return joindreNonVides({modele, generation});
}

Vehicule Vehicule::json(const QJsonObject &o)
{
    Vehicule v;
    v.id = lireId(o);
    v.categorie = lireTexteForme(o, "categorie", QStringLiteral("autre"));
    v.fiabilite = lireTexteForme(o, "fiabilite", QStringLiteral("a_mesurer"));
    v.fiabilite_libelle = lireTexteForme(o, "fiabilite_libelle");
    // Les dimensions du constructeur restent les textes envoyés par le serveur.
    for (const QString &cle : clesTextesVehicule())
        v.textes.insert(cle, lireTexteForme(o, cle));
    // Measurements and files are nested arrays, each element becoming its own record.
    v.mesures = liste<MesureVehicule>(o.value(u"mesures"));
    v.fichiers = liste<FichierVehicule>(o.value(u"fichiers"));
    v.cree_par = Personne::ou(o.value(u"cree_par"));
    v.cree_le = lireDate(o.value(u"cree_le"));
    v.modifie_par = Personne::ou(o.value(u"modifie_par"));
    v.modifie_le = lireDate(o.value(u"modifie_le"));
    return v;
}

QStringList Vehicule::sources() const
{
    // The text stays whole in the map and is cut into one source per non-blank line on request.
    return lignesSources(texte(QStringLiteral("sources")));
}

QString Vehicule::nom() const
{
    return joindreNonVides({marque(), modele(), generation()});
}

} // namespace modeles
