// Le formulaire d'un travail, poussé comme le fait l'application : la création, vide, et la
// modification d'un travail au brief avec ses éléments et ce que la pose a trouvé pour eux ;
// à part, la section des éléments (laize, machine et besoin calculés) et celle des points de
// vente, l'un lié à un magasin de la banque, l'autre non.

#include "galerie.h"

#include "api/modeles/travail.h"
#include "ecrans/formulaire_travail.h"
#include "widgets/chrome.h"
#include "widgets/navigateur.h"

#include "support/attente.h"
#include "support/environnement.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <memory>

namespace galerie {

namespace {

void scripterReferences()
{
    test::ServeurTest &s = environnement().serveur;
    s.route("GET", QStringLiteral("/api/v1/clients/"),
            test::ReponseScriptee::json(R"([{"id":3,"nom":"Café Zitouna"},{"id":4,"nom":"Pharmacie Ennasr"}])"));
    s.route("GET", QStringLiteral("/api/v1/stock/articles/"),
            test::ReponseScriptee::json(
                R"([{"id":1,"designation":"Bâche frontlit 510 g","type":7,"type_nom":"Bâche","forme":"rouleau",)"
                R"("imprimable":true,"laize_cm":160,"stock":120},)"
                R"({"id":2,"designation":"Bâche frontlit 510 g","type":7,"type_nom":"Bâche","forme":"rouleau",)"
                R"("imprimable":true,"laize_cm":320,"stock":80},)"
                R"({"id":3,"designation":"Dibond blanc 3 mm","type":12,"type_nom":"Dibond","forme":"plaque",)"
                R"("imprimable":true,"largeur_cm":305,"hauteur_cm":150,"epaisseur_mm":3,"stock":25}])"));
    s.route("GET", QStringLiteral("/api/v1/machines/"),
            test::ReponseScriptee::json(R"([{"id":1,"nom":"Traceur 160","nom_court":"T160","laize_max_cm":162},)"
                                        R"({"id":2,"nom":"Grande laize 320","nom_court":"GL320","laize_max_cm":330}])"));
    s.route("GET", QStringLiteral("/api/v1/equipe/"),
            test::ReponseScriptee::json(R"([{"id":7,"nom":"Léa Ben Salah"}])"));
    s.route("GET", QStringLiteral("/api/v1/stock/fournisseurs/"), test::ReponseScriptee::json("[]"));
    s.route("GET", QStringLiteral("/api/v1/couts/references/"), test::ReponseScriptee::json("{}"));
}

QJsonObject travailAuBrief()
{
    const auto element = [](qint64 id, const char *designation, double largeur, double hauteur, int quantite,
                            qint64 type, const char *typeCle) {
        return QJsonObject{{"id", id}, {"designation", designation}, {"largeur_cm", largeur},
                           {"hauteur_cm", hauteur}, {"quantite", quantite}, {typeCle, type}};
    };
    QJsonObject panneau = element(2, "Panneau vitrine", 100, 70, 4, 12, "type_plaque");
    panneau.insert("epaisseur_plaque_mm", 3);
    return QJsonObject{
        {"id", 71},
        {"reference", "T-2026-071"},
        {"titre", "Façade et vitrine"},
        {"client", QJsonObject{{"id", 3}, {"nom", "Café Zitouna"}}},
        {"statut", "brief"},
        {"type_travail", "grand_format"},
        {"description", "Bâche de façade et panneaux de vitrine."},
        {"devis_montant_ht", 1380.125},
        {"emplacement_fichiers", "Serveur/2026/T-071"},
        {"elements", QJsonArray{element(1, "Bâche de façade", 500, 120, 1, 7, "type_matiere"),
                                panneau,
                                element(3, "Kakémono", 80, 200, 2, 7, "type_matiere")}},
    };
}

// Un habillage de deux points de vente au brief : le premier lié à un magasin de la banque,
// le second saisi à la main.
QJsonObject habillageAuBrief()
{
    const auto element = [](qint64 id, const char *designation, double largeur, double hauteur, int quantite,
                            qint64 point) {
        return QJsonObject{{"id", id},          {"designation", designation}, {"largeur_cm", largeur},
                           {"hauteur_cm", hauteur}, {"quantite", quantite},       {"type_matiere", 7},
                           {"point_de_vente", point}};
    };
    const QJsonObject magasin{{"id", 12},         {"enseigne", "Carrefour"}, {"nom", "La Marsa"},
                              {"titre", "Carrefour La Marsa"}, {"gouvernorat", "Tunis"}};
    return QJsonObject{
        {"id", 72},
        {"reference", "T-2026-072"},
        {"titre", "Habillage rentrée"},
        {"client", QJsonObject{{"id", 3}, {"nom", "Café Zitouna"}}},
        {"statut", "brief"},
        {"type_travail", "habillage_pdv"},
        {"par_point_de_vente", true},
        {"points_de_vente",
         QJsonArray{QJsonObject{{"id", 40},
                                {"nom", "Carrefour La Marsa"},
                                {"magasin_detail", magasin},
                                {"contact", "Sami, 98 123 456"}},
                    QJsonObject{{"id", 41}, {"nom", "Pharmacie Ennasr"}, {"adresse", "Avenue Hédi Nouira, Ennasr 2"}}}},
        {"elements", QJsonArray{element(1, "TG entrée — fronton", 130, 40, 1, 40),
                                element(2, "Kakémono d’accueil", 85, 200, 2, 40),
                                element(3, "Vitrophanie porte", 90, 210, 1, 41)}},
    };
}

// Pousse le formulaire et attend ses données de référence.
QWidget *ouvrirFormulaire(Plateau &plateau, std::optional<modeles::Travail> travail)
{
    scripterReferences();
    plateau.sansMarges();
    std::shared_ptr<QCoro::Task<bool>> modification;
    std::shared_ptr<QCoro::Task<QVariant>> creation;
    if (travail)
        modification = std::make_shared<QCoro::Task<bool>>(
            modifierTravail(plateau.page(), environnement().services(), *travail));
    else
        creation = std::make_shared<QCoro::Task<QVariant>>(nouveauTravail(plateau.page(), environnement().services()));
    Navigateur *navigateur = plateau.navigateur();
    plateau.attendreQue([modification, creation, navigateur] {
        const auto *ecran = qobject_cast<EcranFormulaireTravail *>(navigateur->pageCourante());
        return ecran && ecran->references().has_value();
    });
    return nullptr;
}

enum class Partie { elements, points, premierPoint };

// Ouvre le formulaire sur ce travail, attend qu'il soit prêt et rend la partie à photographier.
QWidget *partieDuFormulaire(Plateau &plateau, const QJsonObject &travail, Partie partie)
{
    ouvrirFormulaire(plateau, modeles::Travail::json(travail));
    Navigateur *navigateur = plateau.navigateur();
    const auto ecran = [navigateur] { return qobject_cast<EcranFormulaireTravail *>(navigateur->pageCourante()); };
    test::attendreQue([ecran] { return ecran() && ecran()->references().has_value(); }, 3000);
    EcranFormulaireTravail *formulaire = ecran();
    if (!formulaire)
        throw std::runtime_error("formulaire jamais ouvert");
    switch (partie) {
    case Partie::elements:
        return formulaire->sectionElements();
    case Partie::points:
        return formulaire->sectionPoints();
    case Partie::premierPoint:
        return formulaire->cartePoint(formulaire->etat()._points.value(0));
    }
    return nullptr;
}

} // namespace

QList<Scene> scenesFormulaireTravail()
{
    return {
        {QStringLiteral("formulaire-travail-creation"),
         [](Plateau &plateau) { return ouvrirFormulaire(plateau, std::nullopt); },
         {Disposition::etroite, Disposition::bureau}, 900},
        {QStringLiteral("formulaire-travail-modification"),
         [](Plateau &plateau) { return ouvrirFormulaire(plateau, modeles::Travail::json(travailAuBrief())); },
         {Disposition::etroite, Disposition::bureau}, 900},
        {QStringLiteral("formulaire-travail-elements"),
         [](Plateau &plateau) { return partieDuFormulaire(plateau, travailAuBrief(), Partie::elements); },
         {Disposition::etroite, Disposition::bureau}, 900},
        {QStringLiteral("formulaire-travail-points-de-vente"),
         [](Plateau &plateau) { return partieDuFormulaire(plateau, habillageAuBrief(), Partie::points); },
         {Disposition::etroite, Disposition::bureau}, 900},
        {QStringLiteral("formulaire-travail-point-lie"),
         [](Plateau &plateau) { return partieDuFormulaire(plateau, habillageAuBrief(), Partie::premierPoint); },
         {Disposition::etroite, Disposition::bureau}, 900},
    };
}

} // namespace galerie
