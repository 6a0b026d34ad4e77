#pragma once
// Les liens d'itinéraire du service de cartes public, vers une adresse, une
// position ou un point de vente, et leur ouverture par le système.
// Le service est celui des liens de recherche des magasins (modeles::hoteCartes).

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <optional>

namespace modeles {
struct PointDeVente;
}

namespace plateforme {
class Lanceur;
}

// Ouvre le lien dans le navigateur ou une application de cartes ; vrai quand
// il a été ouvert. Seuls les liens https, http et tel sont confiés au système.
QCoro::Task<bool> ouvrirMaps(plateforme::Lanceur &lanceur, QUrl lien);

// https://<hôte>/maps/dir/?api=1&destination=<destination sans blancs autour>
QUrl itineraireVers(const QString &destination);

// L'itinéraire vers un point de vente : la position de son magasin, sinon le
// lien de lieu enregistré, sinon son adresse, sinon la recherche du magasin ;
// rien quand rien ne le situe.
std::optional<QUrl> itinerairePoint(const modeles::PointDeVente &point);

// L'itinéraire vers la recherche d'un lien de recherche ; tout autre lien tel quel.
QUrl itineraireDepuisLien(const QUrl &lien);

// Vrai pour un lien de recherche du service (« /maps/search… » sur son domaine).
bool estRechercheMaps(const QUrl &lien);
