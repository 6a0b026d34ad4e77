#pragma once
// Calepinage : pose de pièces rectangulaires sur une laize de rouleau ou sur des plaques.
// Fonctions pures, sans état ; longueurs en cm, surfaces en m², rouleau en mètres linéaires.

#include <optional>
#include <vector>

// Résultat d'une pose sur rouleau (mètres) ou sur plaques (nombre fractionnaire de plaques).
struct Pose {
    double quantiteConsommee = 0.0;
    std::vector<double> parts; // part de chaque motif posé, dans l'ordre d'entrée
    int decoupes = 0;          // exemplaires qu'il a fallu couper en plusieurs pièces

    // Parts arrondies au centième, dont la somme vaut la consommation arrondie au centième.
    std::vector<double> partsAuCentieme() const;
};

class Calculs {
public:
    Calculs() = delete;

    // Un motif à poser : largeur (en travers), hauteur (en long), nombre d'exemplaires.
    struct Item {
        double largeur = 0.0;
        double hauteur = 0.0;
        long long quantite = 0;
    };

    // Bornes de saisie qu'aucun travail réel n'atteint : au-delà, le motif est ignoré
    // comme une cote nulle, pour qu'une faute de frappe ne bloque ni n'épuise le poste.
    static constexpr double coteMaxCm = 10000.0; // 100 m de côté
    static constexpr int quantiteMax = 100000;   // exemplaires d'un motif
    static constexpr int piecesMax = 100000;     // pièces posées par un même calcul

    // Cotes et quantité présentes, positives et dans les bornes de saisie.
    static bool dansLesBornes(std::optional<double> largeur, std::optional<double> hauteur,
                              std::optional<long long> quantite);

    // Surface en m² ; 0 quand une valeur manque, n'est pas positive ou dépasse les bornes.
    static double surface(std::optional<double> largeur, std::optional<double> hauteur,
                          std::optional<long long> quantite);

    static Pose surRouleau(const std::vector<Item> &items, double laize, double recouvrement);
    static Pose surPlaques(const std::vector<Item> &items, double largeurPlaque, double hauteurPlaque);

    // Mètres de rouleau d'un seul motif, arrondis au centième ; rien pour une saisie invalide.
    static std::optional<double> metresLineaires(std::optional<double> largeur,
                                                 std::optional<double> hauteur, long long quantite,
                                                 std::optional<double> laize, double recouvrement);

    // La machine la plus étroite qui imprime la laize ; une largeur absente compte pour 0.
    template <typename Conteneur, typename Lecture>
    static std::optional<typename Conteneur::value_type>
    machineSuggeree(const Conteneur &machines, double laize, Lecture laizeMax)
    {
        std::optional<typename Conteneur::value_type> choisie;
        double largeurChoisie = 0.0;
        for (const auto &machine : machines) {
            const std::optional<double> lue = laizeMax(machine);
            const double largeur = lue.value_or(0.0);
            if (!(largeur >= laize))
                continue;
            // Strictement plus étroite : à largeur égale, la première de la liste reste.
            if (!choisie || largeur < largeurChoisie) {
                choisie = machine;
                largeurChoisie = largeur;
            }
        }
        return choisie;
    }
};
