// Le formulaire d'un travail : la pose de chaque élément (matière, plaque, machine et besoins),
// refaite entièrement à chaque reconstruction, sur les données de référence chargées.

#include "ecrans/formulaire_travail_etat.h"

#include <QSet>

using modeles::ArticleStock;

namespace formulaire {

namespace {

// Material and plate are overwritten unconditionally. A machine that is not imposed falls back to
// nullopt when the answer carries none, so no earlier choice lingers.
void appliquer(Brouillon &b, const Repartition::Affectation &a)
{
    b.matiere = a.matiere;
    b.plaque = a.plaque;
    // Une machine imposée reste celle que l'utilisateur a choisie.
    if (!b.machineImposee)
        b.machine = a.machine ? std::optional<qint64>(a.machine->id) : std::nullopt;
}

} // namespace

// Choices come first and needs second, because the needs are computed from the material and plate
// just written. Modifiable elements are distributed together in one call; otherwise frozen ones
// take back their stored articles and correctable additions are chosen one by one.
void EcranFormulaireTravailEtat::_calculer(const References &references)
{
    const QList<BrouillonPtr> tous = _tousLesElements();
    if (_elementsModifiables()) {
        QList<Repartition::Element> demandes;
        demandes.reserve(tous.size());
        for (const BrouillonPtr &b : tous)
            demandes.append(b->aRepartir(references));
        const QList<Repartition::Affectation> reponses =
            Repartition::repartir(demandes, references.articles, references.machines, _repartir);
        // Answers are matched to drafts by position, so the requests must keep the order of
        // `tous`.
        for (qsizetype i = 0; i < tous.size() && i < reponses.size(); ++i)
            appliquer(*tous[i], reponses[i]);
    } else {
        QList<BrouillonPtr> ajouts;
        for (const BrouillonPtr &b : tous) {
            if (_ajoutCorrigeable(*b)) {
                ajouts.append(b);
                continue;
            }
            // Enregistré et figé : les articles que le serveur a gardés.
            const auto id = [](const std::optional<modeles::ArticleCourt> &court) {
                return court ? std::optional<qint64>(court->id) : std::nullopt;
            };
            b->matiere = b->element ? references.article(id(b->element->matiere_detail)) : std::nullopt;
            b->plaque = b->element ? references.article(id(b->element->plaque_detail)) : std::nullopt;
        }
        _choisirAjouts(references, tous, ajouts);
    }

    QList<Repartition::Besoin> besoins;
    besoins.reserve(tous.size());
    for (const BrouillonPtr &b : tous)
        besoins.append({coteLue(b->largeur), coteLue(b->hauteur), b->quantiteLue(), b->matiere, b->plaque});
    const QList<Repartition::BesoinCalcule> calcules = Repartition::besoins(besoins);
    for (qsizetype i = 0; i < tous.size(); ++i) {
        const bool present = i < calcules.size();
        // A draft without a result gets nullopt, which erases the figures of the previous
        // calculation.
        tous[i]->besoinMatiere = present ? calcules[i].metres : std::nullopt;
        tous[i]->besoinPlaques = present ? calcules[i].plaques : std::nullopt;
    }
}

// Additions are chosen in list order, each one seeing the choices made before it. With additions A
// then B, A is placed without B's new choice, while B counts A as already in place.
void EcranFormulaireTravailEtat::_choisirAjouts(const References &references, const QList<BrouillonPtr> &tous,
                                                const QList<BrouillonPtr> &ajouts)
{
    QSet<const Brouillon *> choisis;
    for (const BrouillonPtr &ajout : ajouts) {
        const Repartition::Element demande = ajout->aRepartir(references);
        QList<Repartition::EnPlace> places;
        for (const BrouillonPtr &b : tous) {
            if (b == ajout)
                continue;
            // Tested before `element`, so an addition already chosen in this pass counts with its
            // fresh choice rather than its stored one. An addition with neither is left out of the
            // places.
            if (choisis.contains(b.get()))
                places.append(b->enPlace());
            else if (b->element)
                places.append(enPlaceServeur(*b->element));
        }
        appliquer(*ajout, Repartition::ajout(demande, references.articles, places, references.machines, _repartir));
        choisis.insert(ajout.get());
    }
}

} // namespace formulaire
