/*
 * Builds a job and everything attached to it from JSON, then answers questions about the loaded
 * result. Travail::json is the root: it reads the client as required, other single parts as
 * optional, and lists through the json() of their element type. The const methods below it only
 * read those fields and return copies, so changing a result does not touch the job. Rights and
 * states are decided by comparing statut with literal codes, while photos and elements are tied to
 * a point of sale by its number. Shop links are delegated to lienGoogleMaps.
 */
#include "api/modeles/travail.h"

#include "api/modeles/magasins.h"

#include <algorithm>
#include <array>

namespace modeles {

namespace {

// Lets the readers below pass a plain literal as key. The bytes are taken as Latin-1, so keys
// should stay ASCII. A missing key gives an Undefined value, not an error.
QJsonValue membre(const QJsonObject &o, const char *cle)
{
    return o.value(QLatin1String(cle));
}

// QJsonObject::value gives Undefined for a missing key and Null for an explicit null; both count
// as absent here. 0, false and an empty string count as present.
bool estAbsent(const QJsonValue &valeur)
{
    return valeur.isUndefined() || valeur.isNull();
}

} // namespace

ArticleCourt ArticleCourt::json(const QJsonObject &o)
{
    ArticleCourt a;
    a.id = lireId(o);
    a.designation = lireTexte(o, "designation");
    a.unite = lireTexte(o, "unite");
    a.stock = lireDecimal(o, "stock");
    return a;
}

// Optional counterpart of json(), for places where the article may be missing, such as
// matiere_detail; BesoinMatiere uses the required read instead.
std::optional<ArticleCourt> ArticleCourt::ou(const QJsonValue &valeur)
{
    return lireSiObjet<ArticleCourt>(valeur);
}

ElementTravail ElementTravail::json(const QJsonObject &o)
{
    ElementTravail e;
    e.id = lireId(o);
    e.designation = lireTexte(o, "designation");
    e.point_de_vente = lireEntierOuAucun(o, "point_de_vente");
    e.machine_imposee = lireDrapeau(o, "machine_imposee");
    e.type_matiere = lireEntierOuAucun(o, "type_matiere");
    e.sans_impression = lireDrapeau(o, "sans_impression");
    e.type_plaque = lireEntierOuAucun(o, "type_plaque");
    e.epaisseur_plaque_mm = dec(membre(o, "epaisseur_plaque_mm"));
    e.largeur_cm = dec(membre(o, "largeur_cm"));
    e.hauteur_cm = dec(membre(o, "hauteur_cm"));
    // An element without a quantity counts as one copy; exemplaires_imprimes further down is given
    // no such fallback.
    e.quantite = lireEntier(o, "quantite", 1);
    e.machine = lireEntierOuAucun(o, "machine");
    // Only the short name is taken from the nested object; without machine_detail the field keeps
    // its initial value, even if the machine id above is set.
    if (const std::optional<QJsonObject> detail = lireObjetOuAucun(o, "machine_detail"))
        e.machine_nom_court = lireTexteOuAucun(*detail, "nom_court");
    e.matiere_detail = ArticleCourt::ou(membre(o, "matiere_detail"));
    e.plaque_detail = ArticleCourt::ou(membre(o, "plaque_detail"));
    e.finitions = chaines(membre(o, "finitions"));
    e.fichier = lireTexte(o, "fichier");
    e.notes = lireTexte(o, "notes");
    e.besoin_matiere = dec(membre(o, "besoin_matiere"));
    // Les anciens travaux ne donnent que "besoin_plaques".
    const QJsonValue plaques = membre(o, "plaques_estimees");
    // The choice rests on presence, not on value: with plaques_estimees at 0 and besoin_plaques at
    // 3 the result is 0, whereas a null or missing plaques_estimees gives 3. An estimate that is
    // present but unreadable is not replaced either.
    e.plaques_estimees = dec(estAbsent(plaques) ? membre(o, "besoin_plaques") : plaques);
    e.exemplaires_imprimes = lireEntier(o, "exemplaires_imprimes");
    e.imprime_le = lireDate(membre(o, "imprime_le"));
    e.imprime_par = Personne::ou(membre(o, "imprime_par"));
    e.consommation = dec(membre(o, "consommation"));
    e.gache = dec(membre(o, "gache"));
    e.ajoute_a_l_impression = lireDrapeau(o, "ajoute_a_l_impression");
    e.sous_traitee = lireDrapeau(o, "sous_traitee");
    e.finitions_sous_traitees = chaines(membre(o, "finitions_sous_traitees"));
    e.sous_traitant = lireEntierOuAucun(o, "sous_traitant");
    e.sous_traitant_nom = lireTexte(o, "sous_traitant_nom");
    e.cout_sous_traitance_ht = dec(membre(o, "cout_sous_traitance_ht"));
    return e;
}

MagasinCourt MagasinCourt::json(const QJsonObject &o)
{
    MagasinCourt m;
    m.id = lireId(o);
    m.enseigne = lireTexteForme(o, "enseigne");
    m.nom = lireTexteForme(o, "nom");
    // The title is taken as received here, whereas resume() has to compose it.
    m.titre = lireTexteForme(o, "titre");
    m.gouvernorat = lireTexteForme(o, "gouvernorat");
    m.lien_maps = lireTexteForme(o, "lien_maps");
    m.position = lirePosition(o);
    return m;
}

std::optional<MagasinCourt> MagasinCourt::ou(const QJsonValue &valeur)
{
    return lireSiObjet<MagasinCourt>(valeur);
}

// Makes the short form out of a row of the shop list, without going through JSON. Only identity,
// place and link are carried over; format, client and the counters are dropped. A field added to
// MagasinCourt must be filled here as well as in json().
MagasinCourt MagasinCourt::resume(const MagasinResume &magasin)
{
    MagasinCourt m;
    m.id = magasin.id;
    m.enseigne = magasin.enseigne;
    m.nom = magasin.nom;
    m.gouvernorat = magasin.gouvernorat;
    m.lien_maps = magasin.lien_maps;
    m.position = magasin.position;
    QStringList parties;
    // Brand first, then name, skipping whichever is empty so that no stray space remains: "Alpha"
    // and "Nord" give "Alpha Nord", "Alpha" alone gives "Alpha", and two empty texts give an empty
    // title.
    for (const QString &partie : {magasin.enseigne, magasin.nom}) {
        if (!partie.isEmpty())
            parties.append(partie);
    }
    m.titre = parties.join(u' ');
    return m;
}

// Follows the same rules as the links of the full shop record, including the ErreurDecodage thrown
// for a stored link that cannot be parsed.
QUrl MagasinCourt::lien() const
{
    return lienGoogleMaps(enseigne, gouvernorat, lien_maps, nom, position);
}

PointDeVente PointDeVente::json(const QJsonObject &o)
{
    PointDeVente p;
    p.id = lireId(o);
    p.nom = lireTexte(o, "nom");
    p.magasin_detail = MagasinCourt::ou(membre(o, "magasin_detail"));
    p.adresse = lireTexte(o, "adresse");
    p.contact = lireTexte(o, "contact");
    // The fallback is an explicit waiting code, so a missing decision is not left as an empty
    // string.
    p.brief_decision = lireTexte(o, "brief_decision", QStringLiteral("en_attente"));
    p.brief_motif = lireTexte(o, "brief_motif");
    p.brief_decide_par = Personne::ou(membre(o, "brief_decide_par"));
    p.brief_decide_le = lireDate(membre(o, "brief_decide_le"));
    return p;
}

ActionFlux ActionFlux::json(const QJsonObject &o)
{
    ActionFlux a;
    // Travail::action searches by this code; libelle plays no part in the lookup.
    a.code = lireTexte(o, "code");
    a.libelle = lireTexte(o, "libelle");
    a.style = lireTexte(o, "style", QStringLiteral("primaire"));
    a.commentaire_requis = lireDrapeau(o, "commentaire_requis");
    a.champs = chaines(membre(o, "champs"));
    a.blocages = chaines(membre(o, "blocages"));
    return a;
}

EtapePrecedente EtapePrecedente::json(const QJsonObject &o)
{
    EtapePrecedente e;
    e.statut = lireTexte(o, "statut");
    e.libelle = lireTexte(o, "libelle");
    e.etape = lireEntier(o, "etape");
    e.precedente = lireDrapeau(o, "precedente");
    e.blocages = chaines(membre(o, "blocages"));
    return e;
}

Bat Bat::json(const QJsonObject &o)
{
    Bat b;
    // dernierBat ranks by this number. Proofs that fall back to 1 tie with one another, and the
    // first in the list then wins.
    b.version = lireEntier(o, "version", 1);
    b.decision = lireTexte(o, "decision");
    b.motif = lireTexte(o, "motif");
    b.cree_par = Personne::ou(membre(o, "cree_par"));
    b.cree_le = lireDate(membre(o, "cree_le"));
    b.url = lireTexte(o, "url");
    b.nom_fichier = lireTexte(o, "nom_fichier");
    return b;
}

// Judges by the end of nom_fichier alone, not by the url or the content: "Plan.PNG" is an image,
// "plan.pdf" and an empty name are not.
bool Bat::estImage() const
{
    // The array size must equal the number of entries. A larger one would add empty extensions,
    // and any non-empty name ends with an empty string.
    static const std::array<QLatin1String, 5> extensions{
        QLatin1String(".jpg"), QLatin1String(".jpeg"), QLatin1String(".png"), QLatin1String(".webp"),
        QLatin1String(".gif")};
    return std::any_of(extensions.begin(), extensions.end(), [this](QLatin1String extension) {
        return nom_fichier.endsWith(extension, Qt::CaseInsensitive);
    });
}

Photo Photo::json(const QJsonObject &o)
{
    Photo p;
    p.moment = lireTexte(o, "moment");
    p.url = lireTexte(o, "url");
    // A photo may belong to no point of sale; photosDe still finds it, photosDuPoint does not.
    p.point_de_vente = lireEntierOuAucun(o, "point_de_vente");
    return p;
}

BonLivraison BonLivraison::json(const QJsonObject &o)
{
    BonLivraison b;
    b.id = lireId(o);
    b.numero = lireTexte(o, "numero");
    b.contenu = lireTexte(o, "contenu", QStringLiteral("elements"));
    b.designation = lireTexte(o, "designation");
    // A note without a quantity stands for one item.
    b.quantite = lireEntier(o, "quantite", 1);
    b.points_de_vente = lireEntiers(o, "points_de_vente");
    b.client_nom = lireTexte(o, "client_nom");
    b.client_matricule_fiscal = lireTexte(o, "client_matricule_fiscal");
    b.adresse_livraison = lireTexte(o, "adresse_livraison");
    b.date_du = lireDate(membre(o, "date_du"));
    b.date_au = lireDate(membre(o, "date_au"));
    // dates is a text of its own, read beside date_du and date_au; it is not composed from them
    // here, so the two can differ.
    b.dates = lireTexte(o, "dates");
    b.livreur = lireTexte(o, "livreur");
    b.immatriculation = lireTexte(o, "immatriculation");
    b.observations = lireTexte(o, "observations");
    b.url = lireTexte(o, "url");
    // The fallback gives a usable file name with its extension. Justificatif and MessageVocal do
    // likewise, whereas Bat passes no fallback for its name.
    b.nom_fichier = lireTexte(o, "nom_fichier", QStringLiteral("bon-de-livraison.pdf"));
    return b;
}

Evenement Evenement::json(const QJsonObject &o)
{
    Evenement e;
    e.type = lireTexte(o, "type");
    e.date = lireDate(membre(o, "date"));
    e.auteur = Personne::ou(membre(o, "auteur"));
    e.statut_apres = lireTexte(o, "statut_apres");
    e.statut_apres_libelle = lireTexte(o, "statut_apres_libelle");
    e.message = lireTexte(o, "message");
    return e;
}

BesoinMatiere BesoinMatiere::json(const QJsonObject &o)
{
    BesoinMatiere b;
    b.article = lireRequis<ArticleCourt>(o, "article");
    b.quantite = lireDecimal(o, "quantite");
    // The verdict is read from the object, not worked out here from the article's stock and
    // quantite; changing either afterwards does not update it.
    b.suffisant = lireDrapeau(o, "suffisant");
    return b;
}

Justificatif Justificatif::json(const QJsonObject &o)
{
    Justificatif j;
    j.envoye_le = lireDate(membre(o, "envoye_le"));
    j.envoye_par = Personne::ou(membre(o, "envoye_par"));
    j.url = lireTexte(o, "url");
    j.nom_fichier = lireTexte(o, "nom_fichier", QStringLiteral("justificatif.pdf"));
    return j;
}

MessageVocal MessageVocal::json(const QJsonObject &o)
{
    MessageVocal m;
    m.url = lireTexte(o, "url");
    m.nom_fichier = lireTexte(o, "nom_fichier", QStringLiteral("message.m4a"));
    // Optional, so a recording of unknown length is distinct from one lasting 0.
    m.duree = lireEntierOuAucun(o, "duree");
    return m;
}

TempsMachine TempsMachine::json(const QJsonObject &o)
{
    TempsMachine t;
    // Here machine is a text, whereas ElementTravail::machine is a number; the two cannot be
    // compared directly.
    t.machine = lireTexte(o, "machine");
    t.minutes = lireEntierOuAucun(o, "minutes");
    t.restant_minutes = lireEntierOuAucun(o, "restant_minutes");
    return t;
}

TempsImpression TempsImpression::json(const QJsonObject &o)
{
    TempsImpression t;
    // The totals are read as given, not summed from par_machine. They are plain numbers, while the
    // minutes of one machine may be missing.
    t.minutes = lireEntier(o, "minutes");
    t.restant_minutes = lireEntier(o, "restant_minutes");
    t.par_machine = liste<TempsMachine>(membre(o, "par_machine"));
    t.sans_vitesse = chaines(membre(o, "sans_vitesse"));
    t.elements_non_estimes = lireEntier(o, "elements_non_estimes");
    return t;
}

std::optional<TempsImpression> TempsImpression::ou(const QJsonValue &valeur)
{
    return lireSiObjet<TempsImpression>(valeur);
}

// Reads the whole job in one pass. No field is computed from another, so the order of the lines
// does not affect the values, only which unreadable part is met first. Each fallback code passed
// here stands in for a value the object does not give.
Travail Travail::json(const QJsonObject &o)
{
    Travail t;
    t.id = lireId(o);
    t.reference = lireTexte(o, "reference");
    t.titre = lireTexte(o, "titre");
    // The one nested object read as required; the other single parts, such as pause, couts or
    // justificatif, may be missing.
    t.client = lireRequis<Client>(o, "client");
    t.priorite = lireEntier(o, "priorite");
    t.description = lireTexte(o, "description");
    t.statut = lireTexte(o, "statut");
    t.statut_libelle = lireTexte(o, "statut_libelle");
    // Left optional because a job may have no step number; urgent() then answers false.
    t.numero_etape = lireEntierOuAucun(o, "numero_etape");
    t.date_livraison = lireDate(membre(o, "date_livraison"));
    t.en_retard = lireDrapeau(o, "en_retard");
    t.commercial = Personne::ou(membre(o, "commercial"));
    t.infographiste = Personne::ou(membre(o, "infographiste"));
    t.responsable_production = Personne::ou(membre(o, "responsable_production"));
    t.devis_numero = lireTexte(o, "devis_numero");
    t.devis_montant_ht = dec(membre(o, "devis_montant_ht"));
    t.facture_numero = lireTexte(o, "facture_numero");
    t.emplacement_fichiers = lireTexte(o, "emplacement_fichiers");
    t.instructions_impression = lireTexte(o, "instructions_impression");
    t.pose_requise = lireDrapeau(o, "pose_requise");
    t.lieu_pose = lireTexte(o, "lieu_pose");
    t.date_pose = lireDate(membre(o, "date_pose"));
    t.poseurs = liste<Personne>(membre(o, "poseurs"));
    t.poseurs_en_conge = liste<Conge>(membre(o, "poseurs_en_conge"));
    t.vehicule = lireTexte(o, "vehicule");
    t.instructions_pose = lireTexte(o, "instructions_pose");
    // These optional parts are read straight through lireSiObjet; TempsImpression::ou further down
    // wraps the same call.
    t.instructions_pose_vocal = lireSiObjet<MessageVocal>(membre(o, "instructions_pose_vocal"));
    t.couts = lireSiObjet<CoutsTravail>(membre(o, "couts"));
    t.pause = lirePause(membre(o, "pause"));
    t.pose_debut = lireDate(membre(o, "pose_debut"));
    t.compte_rendu_pose = lireTexte(o, "compte_rendu_pose");
    t.livre_le = lireDate(membre(o, "livre_le"));
    t.surface_totale = lireDecimal(o, "surface_totale");
    t.elements = liste<ElementTravail>(membre(o, "elements"));
    // The order of this list matters for ties: see dernierBat.
    t.bats = liste<Bat>(membre(o, "bats"));
    t.photos = liste<Photo>(membre(o, "photos"));
    t.justificatif = lireSiObjet<Justificatif>(membre(o, "justificatif"));
    t.besoins_matiere = liste<BesoinMatiere>(membre(o, "besoins_matiere"));
    t.actions = liste<ActionFlux>(membre(o, "actions"));
    t.historique = liste<Evenement>(membre(o, "historique"));
    t.retours = liste<EtapePrecedente>(membre(o, "retours"));
    t.type_travail = lireTexte(o, "type_travail", QStringLiteral("grand_format"));
    t.devis_date = lireDate(membre(o, "devis_date"));
    t.par_point_de_vente = lireDrapeau(o, "par_point_de_vente");
    t.points_de_vente = liste<PointDeVente>(membre(o, "points_de_vente"));
    t.photos_rapport = lireTexte(o, "photos_rapport", QStringLiteral("avant_apres"));
    t.repartir_laizes = lireDrapeau(o, "repartir_laizes");
    t.temps_impression = TempsImpression::ou(membre(o, "temps_impression"));
    t.bons_livraison = liste<BonLivraison>(membre(o, "bons_livraison"));
    return t;
}

// Works as a list of permitted codes: an empty, unknown or newly added status answers false until
// it is entered here. The comparison is exact, case included.
bool Travail::elementsModifiables() const
{
    static const QStringList statuts{
        QStringLiteral("demande"),        QStringLiteral("devis_envoye"), QStringLiteral("devis_valide"),
        QStringLiteral("lancement_a_approuver"), QStringLiteral("bat_a_preparer"), QStringLiteral("bat_production"),
        QStringLiteral("bat_client"),     QStringLiteral("brief")};
    return statuts.contains(statut);
}

// These two codes are absent from the list in elementsModifiables, so the two methods are never
// true together: during printing, elements can be added but the existing ones are not open to
// change.
bool Travail::elementsAjoutables() const
{
    return statut == u"pret_impression" || statut == u"impression";
}

// Works the other way round from elementsModifiables: only the three closing codes are excluded,
// so an empty or unknown status counts as active.
bool Travail::estActif() const
{
    return statut != u"facture" && statut != u"perdu" && statut != u"annule";
}

// The step is tested for presence before it is dereferenced. With priorite 2, step 11 is urgent
// and step 12 is not; priorite 1 is never urgent, whatever the step.
bool Travail::urgent() const
{
    // Passé l'étape 11, l'urgence n'a plus d'objet.
    return priorite > 1 && numero_etape.has_value() && *numero_etape <= 11;
}

// Returns a copy of the first action bearing this code, in list order. An empty result means the
// job does not currently offer the action, so callers must test it before use.
std::optional<ActionFlux> Travail::action(const QString &code) const
{
    for (const ActionFlux &a : actions) {
        if (a.code == code)
            return a;
    }
    return std::nullopt;
}

// Keeps the order of photos and compares the moment exactly; with no match the list is empty.
QList<Photo> Travail::photosDe(const QString &moment) const
{
    QList<Photo> resultat;
    for (const Photo &p : photos) {
        if (p.moment == moment)
            resultat.append(p);
    }
    return resultat;
}

QList<Photo> Travail::photosDuPoint(qint64 point, const QString &moment) const
{
    QList<Photo> resultat;
    for (const Photo &p : photos) {
        // An empty optional never equals a number, so photos tied to no point are left out
        // whatever point is asked for.
        if (p.point_de_vente == point && p.moment == moment)
            resultat.append(p);
    }
    return resultat;
}

// "Last" means the highest version, not the latest date or the end of the list: versions 1, 3, 3
// give the first of the two 3s.
std::optional<Bat> Travail::dernierBat() const
{
    // Le premier rencontré garde la place à version égale : comparaison stricte.
    const auto plusRecent = std::max_element(bats.cbegin(), bats.cend(),
                                             [](const Bat &a, const Bat &b) { return a.version < b.version; });
    // max_element returns the end iterator for an empty list, and dereferencing it would be
    // undefined, so this test has to come first.
    if (plusRecent == bats.cend())
        return std::nullopt;
    return *plusRecent;
}

QList<ElementTravail> Travail::elementsDe(qint64 point) const
{
    QList<ElementTravail> resultat;
    for (const ElementTravail &e : elements) {
        // As with the photos, an element with no point matches no number; it must be looked for in
        // elements directly.
        if (e.point_de_vente == point)
            resultat.append(e);
    }
    return resultat;
}

} // namespace modeles
