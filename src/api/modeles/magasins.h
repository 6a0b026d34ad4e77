#pragma once
// Banque des magasins clients : magasins, mobilier mesuré, habillages réalisés ;
// positions GPS et lien de carte d'un magasin.
// Les textes de cette banque sont lus tels que le serveur les donne, quel que soit leur genre JSON.

#include "api/modeles/lecture.h"
#include "api/modeles/utilisateurs.h"
#include "api/modeles/vehicules.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace modeles {

// Hôte du service de carte public, pour les liens de recherche des magasins.
inline constexpr auto hoteCartes = "www.google.com";

// Une clé de mesure et son libellé à l'écran.
struct CleLibelle {
    QString cle;
    QString libelle;

    bool operator==(const CleLibelle &) const = default;
};

// Parties d'un mobilier (fronton, bas, côtés, poutres), dans l'ordre des clés.
const QList<CleLibelle> &partiesMobilier();
// Dimensions de chaque partie (largeur, hauteur, profondeur).
const QList<CleLibelle> &dimensionsMobilier();
// Dimensions du mobilier pris en entier (longueur, largeur, hauteur), clés complètes.
const QList<CleLibelle> &dimensionsEnsembleMobilier();

// Les 15 clés de dimension d'un mobilier, en cm.
const QStringList &champsDimensionsMobilier();
// Les clés mesurées pour un type de mobilier ; aucune pour un type inconnu.
std::optional<QStringList> champsDuType(const QString &type);

// Position tapée ou collée dans la fiche magasin ("36.8093, 10.1368", "36,8093;10,1368"…).
std::optional<Position> lirePositionTexte(const QString &texte);
// Latitude et longitude à 6 décimales, séparées par une virgule.
QString textePosition(const Position &position);
// Lien de carte d'un magasin : le lien enregistré, rogné, sinon une recherche sur le service de carte.
// Lève ErreurDecodage quand le lien enregistré n'est pas lisible comme un lien.
QUrl lienGoogleMaps(const QString &enseigne, const QString &gouvernorat, const QString &lienMaps,
                    const QString &nom, const std::optional<Position> &position);

// Un magasin de la liste de la banque.
struct MagasinResume {
    qint64 id = 0;
    QString enseigne;
    QString format = QStringLiteral("autre");
    QString format_libelle;
    QString nom; // vide pour la fiche d'une enseigne entière
    QString gouvernorat;
    QString lien_maps;
    std::optional<Position> position;
    std::optional<qint64> client; // client propriétaire (une agence)
    QString client_nom;
    qint64 nb_tg = 0;
    qint64 nb_cp = 0;
    qint64 nb_ac = 0;
    qint64 nb_vitrines = 0;
    qint64 nb_murs = 0;
    qint64 nb_fichiers = 0;

    static MagasinResume json(const QJsonObject &objet);

    QUrl lien() const;

    bool operator==(const MagasinResume &) const = default;
};

// Un mobilier mesuré d'un magasin.
struct MobilierMagasin {
    qint64 id = 0;
    QString type = QStringLiteral("tg");
    QString nom;
    std::optional<qint64> quantite;
    Nombres dimensions; // en cm, dans l'ordre de champsDimensionsMobilier
    QString remarque;
    std::optional<Personne> mesure_par;
    std::optional<QDateTime> mesure_le;

    static MobilierMagasin json(const QJsonObject &objet);

    std::optional<double> cote(const QString &cle) const { return dimensions.valeur(cle); }

    bool operator==(const MobilierMagasin &) const = default;
};

// Un habillage réalisé dans un magasin.
struct HabillageMagasin {
    QString client;
    std::optional<QDateTime> date; // date de pose, sinon date de création
    qint64 id = 0;
    QString reference;
    QString statut; // libellé du statut
    QString titre;

    bool operator==(const HabillageMagasin &) const = default;
};

// Un magasin complet.
struct Magasin {
    qint64 id = 0;
    QString format = QStringLiteral("autre");
    QString format_libelle;
    // Les sept textes du magasin, par clé JSON ; toujours toutes présentes.
    QMap<QString, QString> textes;
    QList<MobilierMagasin> mobilier;
    QList<FichierVehicule> fichiers;
    QList<HabillageMagasin> habillages;
    std::optional<Position> position;
    std::optional<qint64> client;
    QString client_nom;
    QString zone; // zone du gouvernorat
    std::optional<Personne> cree_par;
    std::optional<QDateTime> cree_le;
    std::optional<Personne> modifie_par;
    std::optional<QDateTime> modifie_le;

    static Magasin json(const QJsonObject &objet);

    QString texte(const QString &cle) const { return textes.value(cle); }
    QString titre() const;
    QString gouvernorat() const { return texte(QStringLiteral("gouvernorat")); }
    QString lienMaps() const { return texte(QStringLiteral("lien_maps")); }
    QString contact() const { return texte(QStringLiteral("contact")); }
    QString remarques() const { return texte(QStringLiteral("remarques")); }
    QStringList sources() const;
    bool estAgence() const { return format == u"agence" || client.has_value(); }
    QUrl lien() const;

    bool operator==(const Magasin &) const = default;

private:
    static HabillageMagasin _habillage(const QJsonObject &objet);
};

} // namespace modeles
