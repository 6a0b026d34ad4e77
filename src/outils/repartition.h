#pragma once
// Choix de la matière, de la plaque et de la machine de chaque élément d'un travail,
// et quantité de matière qu'il lui faut. Calcul pur sur les articles et machines chargés.

#include "api/modeles/stock.h"
#include "outils/calculs.h"

#include <QHash>
#include <QList>

#include <optional>
#include <vector>

class Repartition {
public:
    Repartition() = delete;

    // Un élément à affecter.
    struct Element {
        std::optional<double> largeur; // cm
        std::optional<double> hauteur; // cm
        std::optional<long long> quantite;
        std::optional<qint64> typeMatiere; // absent : rien d'imprimé, ou sous-traité
        std::optional<qint64> typePlaque;
        std::optional<double> epaisseurPlaque; // mm
        std::optional<modeles::Machine> machineImposee;
    };

    struct Affectation {
        std::optional<modeles::Machine> machine;
        std::optional<modeles::ArticleStock> matiere; // le rouleau
        std::optional<modeles::ArticleStock> plaque;
    };

    // Un élément dont on veut le besoin, sur les articles qui lui sont affectés.
    struct Besoin {
        std::optional<double> largeur;
        std::optional<double> hauteur;
        std::optional<long long> quantite;
        std::optional<modeles::ArticleStock> matiere;
        std::optional<modeles::ArticleStock> plaque;
    };

    struct BesoinCalcule {
        std::optional<double> metres;  // de rouleau, sur la matière
        std::optional<double> plaques; // sur la plaque
    };

    // Un élément déjà placé du travail, avec les ids des articles qu'il occupe.
    struct EnPlace {
        std::optional<double> largeur;
        std::optional<double> hauteur;
        std::optional<long long> quantite;
        std::optional<qint64> typeMatiere;
        std::optional<qint64> typePlaque;
        std::optional<double> epaisseurPlaque;
        std::optional<qint64> matiere;
        std::optional<qint64> plaque;
        bool imprime = false;
    };

    // Quantités déjà promises à d'autres éléments, par id d'article (mètres ou plaques).
    using Pris = QHash<qint64, double>;

    // Une affectation par élément, dans l'ordre. `plusieursLaizes` : l'interrupteur
    // « Répartir sur plusieurs laizes » ; éteint, les éléments d'un même type partagent un rouleau.
    static QList<Affectation> repartir(const QList<Element> &elements,
                                       const QList<modeles::ArticleStock> &articles,
                                       const QList<modeles::Machine> &machines, bool plusieursLaizes,
                                       const Pris &pris = {});

    // Mètres de rouleau et plaques de chaque élément, en centièmes qui totalisent la pose commune.
    static QList<BesoinCalcule> besoins(const QList<Besoin> &items);

    // Un élément ajouté une fois le brief approuvé : garde si possible les articles déjà en place.
    static Affectation ajout(const Element &element, const QList<modeles::ArticleStock> &articles,
                             const QList<EnPlace> &places, const QList<modeles::Machine> &machines,
                             bool plusieursLaizes);

    // Pose sur le rouleau (mètres) ou sur la plaque (plaques) de l'article ; rien sans dimensions.
    static std::optional<Pose> poser(const modeles::ArticleStock &article,
                                     const std::vector<Calculs::Item> &items);
};
