#pragma once
// Comment le client écrit les nombres, montants, quantités, dimensions, dates,
// heures et durées, toujours en français, et comment il lit un nombre saisi.
// Tout passe par ici pour que l'interface entière écrive les nombres de la même façon.

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

class Format
{
public:
    Format() = delete;

    // Nombre saisi : blancs retirés, « , » lue comme « . » ; rien si illisible.
    static std::optional<double> lire(const QString &texte);

    // « 1 234,5 » : groupes de trois, deux décimales au plus ; « — » sans valeur.
    static QString nombre(std::optional<double> valeur);
    static QString montant(std::optional<double> valeur);
    static QString quantite(std::optional<double> valeur, const QString &unite);
    static QString unitePour(const QString &unite, double valeur);
    static QString pluriel(qint64 n, const QString &mot,
                           const std::optional<QString> &formePlurielle = std::nullopt);

    // Texte d'un champ de saisie : trois décimales au plus, virgule, sans groupes.
    static QString saisie(std::optional<double> valeur);

    static QString dimensions(std::optional<double> largeur, std::optional<double> hauteur);
    static QString bobines(double nombreBobines);
    static QString minutes(qint64 n);
    static QString duree(qint64 secondes);

    static QString heure(const QDateTime &d);
    static QString dateCourte(const QDateTime &d);
    static QString jour(const QDateTime &d);
    static QString horodatage(const QDateTime &d);
    static QString relatif(const QDateTime &d,
                           const QDateTime &maintenant = QDateTime::currentDateTime());
    static QString rendezVous(const QDateTime &d, const QDate &aujourdhui = QDate::currentDate());

private:
    class MotifNombre;
    static const MotifNombre &_nombre();
    static const MotifNombre &_dixieme();
    static QString _espaces(QString texte);
};
