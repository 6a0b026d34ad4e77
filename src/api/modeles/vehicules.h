#pragma once
// Banque des modèles de véhicules pour l'habillage, et fiche de fichier partagée avec les magasins.
// Les textes de cette banque sont lus tels que le serveur les donne, quel que soit leur genre JSON.

#include "api/modeles/lecture.h"
#include "api/modeles/utilisateurs.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace modeles {

// Un fichier rangé avec un véhicule ou un magasin (gabarit, photo…).
struct FichierVehicule {
    qint64 id = 0;
    QString type = QStringLiteral("gabarit");
    QString type_libelle;
    QString nom;         // nom donné au fichier
    QString nom_fichier; // nom du fichier lui-même
    bool est_image = false;
    QString url; // lien serveur, lu avec Orvane::fichier

    static FichierVehicule json(const QJsonObject &objet);

    bool operator==(const FichierVehicule &) const = default;
};

// Un élément de carrosserie mesuré.
struct MesureVehicule {
    qint64 id = 0;
    QString piece = QStringLiteral("autre");
    QString piece_libelle;
    QString precision; // l'élément en toutes lettres quand "piece" vaut "autre"
    double largeur_cm = 0;
    double hauteur_cm = 0;
    QString remarque;
    std::optional<Personne> mesure_par;
    std::optional<QDateTime> mesure_le;

    static MesureVehicule json(const QJsonObject &objet);

    bool autrePiece() const { return piece == u"autre"; }

    bool operator==(const MesureVehicule &) const = default;
};

// Un modèle de véhicule dans la liste de la banque.
struct VehiculeResume {
    qint64 id = 0;
    QString categorie = QStringLiteral("autre");
    QString marque;
    QString modele;
    QString generation;
    QString annees;
    QString carrosserie;
    QString version;
    QString jumeaux; // modèles jumeaux
    qint64 nb_mesures = 0;
    qint64 nb_fichiers = 0;

    static VehiculeResume json(const QJsonObject &objet);

    // Modèle et génération ; la marque n'en fait pas partie.
    QString nom() const;

    bool operator==(const VehiculeResume &) const = default;
};

// Un modèle de véhicule complet.
struct Vehicule {
    qint64 id = 0;
    QString categorie = QStringLiteral("autre");
    QString fiabilite = QStringLiteral("a_mesurer");
    QString fiabilite_libelle;
    // Les douze textes du modèle, par clé JSON ; toujours toutes présentes.
    QMap<QString, QString> textes;
    QList<MesureVehicule> mesures;
    QList<FichierVehicule> fichiers;
    std::optional<Personne> cree_par;
    std::optional<QDateTime> cree_le;
    std::optional<Personne> modifie_par;
    std::optional<QDateTime> modifie_le;

    static Vehicule json(const QJsonObject &objet);

    QString texte(const QString &cle) const { return textes.value(cle); }
    QString marque() const { return texte(QStringLiteral("marque")); }
    QString modele() const { return texte(QStringLiteral("modele")); }
    QString generation() const { return texte(QStringLiteral("generation")); }
    QString annees() const { return texte(QStringLiteral("annees")); }
    QString carrosserie() const { return texte(QStringLiteral("carrosserie")); }
    QString version() const { return texte(QStringLiteral("version")); }
    QString jumeaux() const { return texte(QStringLiteral("jumeaux")); }
    QString remarques() const { return texte(QStringLiteral("remarques")); }
    QStringList sources() const;
    // Marque, modèle et génération.
    QString nom() const;

    bool operator==(const Vehicule &) const = default;
};

// Les parties non vides, jointes par une espace (sans rognage).
QString joindreNonVides(const QStringList &parties);
// Un texte de sources : une source par ligne, rognée, lignes vides écartées.
QStringList lignesSources(const QString &texte);

} // namespace modeles
