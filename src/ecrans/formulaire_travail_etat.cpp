/*
 * Holds the editable state of the job form and converts it between server records and request
 * bodies. Drafts are filled from a record and keep it, so that differences() can compare the
 * current fields with it and return only what changed, while json() gives the full body for a
 * creation. The job state builds these drafts at opening and again in basculerSur, when a form
 * that was creating a job starts editing it. It also decides which drafts may still be changed,
 * which the saving code consults before sending an element. The reference data is sorted and
 * grouped once, then serves for lookups by id.
 */
#include "ecrans/formulaire_travail_etat.h"

#include "outils/calculs.h"
#include "outils/format.h"

#include <QJsonArray>
#include <QSet>

#include <algorithm>

using modeles::ArticleStock;
using modeles::Client;
using modeles::ElementTravail;
using modeles::Machine;
using modeles::PointDeVente;
using modeles::Travail;

namespace formulaire {

namespace {

// An empty value becomes an explicit JSON null, so the key stays in the body and clears the field
// instead of being left out.
QJsonValue ouNul(const std::optional<qint64> &valeur)
{
    return valeur ? QJsonValue(*valeur) : QJsonValue(QJsonValue::Null);
}

// Decimals travel as text with a fixed number of places: 12.5 with one decimal gives "12.5", and
// 12 with three gives "12.000".
QJsonValue texteDecimal(const std::optional<double> &valeur, int decimales)
{
    return valeur ? QJsonValue(QString::number(*valeur, 'f', decimales)) : QJsonValue(QJsonValue::Null);
}

QJsonArray tableau(const QStringList &codes)
{
    QJsonArray liste;
    for (const QString &code : codes)
        liste.append(code);
    return liste;
}

// Le nombre décimal le plus court, avec au moins un chiffre après le point (3 → 3.0).
QString decimalCourt(double valeur)
{
    // Seventeen significant digits are enough to read any double back exactly, so this is the
    // fallback if no shorter form is kept. For 2.5 the loop rejects one digit and stops at two.
    QString texte = QString::number(valeur, 'g', 17);
    // La forme la plus courte qui relit la même valeur.
    for (int precision = 1; precision <= 17; ++precision) {
        const QString essai = QString::number(valeur, 'g', precision);
        if (essai.toDouble() == valeur) {
            texte = essai;
            break;
        }
    }
    if (texte.contains(u'e') || texte.contains(u'E'))
        texte = QString::number(valeur, 'f', 6);
    if (!texte.contains(u'.'))
        texte += QStringLiteral(".0");
    return texte;
}

// Compared as sets, so order and repeats do not matter: A, B equals B, A, A.
bool memesCodes(const QStringList &a, const QStringList &b)
{
    return QSet<QString>(a.cbegin(), a.cend()) == QSet<QString>(b.cbegin(), b.cend());
}

} // namespace

// Used where measures feed the layout calculation. An unreadable text and a measure out of bounds
// both give an empty result; the bound itself is accepted, and the absolute value applies it to
// negative entries too. json() does not go through here and reads the text directly.
std::optional<double> coteLue(const QString &texte)
{
    const std::optional<double> valeur = Format::lire(texte);
    // Au-delà des bornes du calcul, la cote n'est pas une cote : la vérification la refuse.
    if (valeur && std::abs(*valeur) > Calculs::coteMaxCm)
        return std::nullopt;
    return valeur;
}

// ---------------------------------------------------------------------------
// Données de référence

References::References(QList<Client> clients_, QList<ArticleStock> articles_, QList<Machine> machines_,
                       QList<modeles::Personne> equipe_, QList<modeles::Fournisseur> fournisseurs_,
                       std::optional<modeles::ReferencesCouts> couts_)
    : clients(std::move(clients_)), articles(std::move(articles_)), machines(std::move(machines_)),
      equipe(std::move(equipe_)), fournisseurs(std::move(fournisseurs_)), couts(std::move(couts_))
{
    // The constructor parameters have been moved from by now, so the body works on the members
    // only.
    trierClients(clients);
    // aLaize is tested first, so an article goes into one list at most. One that is neither a roll
    // nor a plate stays only in articles, where article() can still find it.
    for (const ArticleStock &a : articles) {
        if (a.aLaize())
            rouleaux.append(a);
        else if (a.forme == u"plaque")
            plaques.append(a);
    }
    // Une clé garde la place de son premier article et le libellé du dernier.
    const auto ajouter = [](auto &liste, const auto &cle, const QString &libelle) {
        // A linear search over a list keeps the order in which keys first appear, which a sorted
        // map would lose.
        for (auto &paire : liste) {
            if (paire.first == cle) {
                paire.second = libelle;
                return;
            }
        }
        liste.append({cle, libelle});
    };
    for (const ArticleStock &a : rouleaux) {
        if (a.type)
            ajouter(typesMatiere, *a.type, nomType(a));
    }
    for (const ArticleStock &a : plaques) {
        // The thickness is part of the key, so one type stocked in 3 mm and 5 mm gives two
        // choices. Plates without a type get no key and are left out.
        const std::optional<QString> cle = cleVariante(a.type, a.epaisseur_mm);
        if (!cle)
            continue;
        QString libelle = a.type_nom;
        if (a.epaisseur_mm)
            libelle += u' ' + Format::nombre(a.epaisseur_mm) + QStringLiteral(" mm");
        ajouter(variantesPlaque, *cle, libelle);
    }
}

// Upper and lower case are treated alike, and the stable sort leaves clients with equal names in
// their previous order.
void References::trierClients(QList<Client> &liste)
{
    std::stable_sort(liste.begin(), liste.end(),
                     [](const Client &a, const Client &b) { return a.nom.toLower() < b.nom.toLower(); });
}

// Sorting again after the append keeps the list in the order the constructor set up.
void References::ajouterClient(const Client &client)
{
    clients.append(client);
    trierClients(clients);
}

// The remarks are gathered first so that one pair of brackets holds them all: an article sold by
// the metre and not printable ends with "(au mètre, non imprimée)".
QString References::nomType(const ArticleStock &article)
{
    QStringList precisions;
    if (article.auMetre())
        precisions.append(QStringLiteral("au mètre"));
    if (!article.imprimable)
        precisions.append(QStringLiteral("non imprimée"));
    if (precisions.isEmpty())
        return article.type_nom;
    return article.type_nom + QStringLiteral(" (") + precisions.join(QStringLiteral(", ")) + u')';
}

// Type 4 in 3 mm gives "4|3.0", and type 4 without thickness gives "4|". The separator stays in
// both cases, and only a missing type yields no key.
std::optional<QString> References::cleVariante(std::optional<qint64> type, std::optional<double> epaisseur)
{
    if (!type)
        return std::nullopt;
    return QString::number(*type) + u'|' + (epaisseur ? decimalCourt(*epaisseur) : QString());
}

bool References::sansImpression(std::optional<qint64> type) const
{
    // Needed before the search: two empty optionals compare equal, so an empty type would
    // otherwise match rolls that have no type.
    if (!type)
        return false;
    // One non-printable roll is enough for the whole type, even if other rolls of that type are
    // printable. Plates are not looked at.
    return std::any_of(rouleaux.cbegin(), rouleaux.cend(),
                       [&](const ArticleStock &a) { return a.type == type && !a.imprimable; });
}

// A missing id and an id absent from the list both give an empty result, so the caller cannot tell
// them apart.
std::optional<Machine> References::machine(std::optional<qint64> id) const
{
    if (id) {
        for (const Machine &m : machines)
            if (m.id == *id)
                return m;
    }
    return std::nullopt;
}

std::optional<ArticleStock> References::article(std::optional<qint64> id) const
{
    if (id) {
        for (const ArticleStock &a : articles)
            if (a.id == *id)
                return a;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------
// Brouillon d'élément

Brouillon::Brouillon(const ElementTravail &e)
    : element(e), designation(e.designation), largeur(nombre(e.largeur_cm)), hauteur(nombre(e.hauteur_cm)),
      quantite(QString::number(e.quantite)), notes(e.notes), coutSousTraitance(Format::saisie(e.cout_sous_traitance_ht)),
      typeMatiere(e.type_matiere), typePlaque(e.type_plaque), epaisseurPlaqueMm(e.epaisseur_plaque_mm),
      machine(e.machine), machineImposee(e.machine_imposee), sousTraitee(e.sous_traitee),
      sousTraitant(e.sous_traitant)
{
    // Ensembles ordonnés : un code en double ne compte qu'une fois.
    for (const QString &code : e.finitions)
        if (!finitions.contains(code))
            finitions.append(code);
    // Codes are kept here even when finitions lacks them; json() does the filtering when the body
    // is built.
    for (const QString &code : e.finitions_sous_traitees)
        if (!finitionsSousTraitees.contains(code))
            finitionsSousTraitees.append(code);
}

// Only the size, quantity and texts are taken over. No server element is attached, so the draft is
// saved as a creation and counts as an addition in _ajouts.
Brouillon Brouillon::repris(const PieceReprise &piece)
{
    Brouillon b;
    b.designation = piece.designation;
    b.largeur = nombre(piece.largeur);
    b.hauteur = nombre(piece.hauteur);
    b.quantite = QString::number(piece.quantite);
    b.notes = piece.notes;
    return b;
}

QString Brouillon::nombre(std::optional<double> valeur)
{
    if (!valeur)
        return {};
    QString texte = Format::nombre(valeur);
    // Removes spaces of every kind, non-breaking ones included, so that a grouped number such as
    // "1 200" enters the field as "1200".
    texte.removeIf([](QChar c) { return c.isSpace(); });
    return texte;
}

// True only when both measures are blank; a single filled one is enough to make it false.
bool Brouillon::aDetailler() const
{
    return largeur.trimmed().isEmpty() && hauteur.trimmed().isEmpty();
}

// An empty text, "2.5" or "abc" gives no quantity. Zero and negative whole numbers are returned as
// read, so their range has to be checked by the caller.
std::optional<long long> Brouillon::quantiteLue() const
{
    bool ok = false;
    const long long n = quantite.trimmed().toLongLong(&ok);
    return ok ? std::optional<long long>(n) : std::nullopt;
}

// Builds the full body from the current fields, with null for what is empty. Fields that depend on
// another choice are reduced here, not in the draft, so the user's entry survives if the choice is
// switched back.
Corps Brouillon::json(bool couts) const
{
    Corps corps;
    corps.inserer(QStringLiteral("designation"), designation.trimmed());
    corps.inserer(QStringLiteral("largeur_cm"), texteDecimal(Format::lire(largeur), 1));
    corps.inserer(QStringLiteral("hauteur_cm"), texteDecimal(Format::lire(hauteur), 1));
    const std::optional<long long> q = quantiteLue();
    corps.inserer(QStringLiteral("quantite"), q ? QJsonValue(qint64(*q)) : QJsonValue(QJsonValue::Null));
    corps.inserer(QStringLiteral("type_matiere"), ouNul(typeMatiere));
    corps.inserer(QStringLiteral("type_plaque"), ouNul(typePlaque));
    // A thickness left over from an earlier plate choice is not sent once the plate type is gone.
    corps.inserer(QStringLiteral("epaisseur_plaque_mm"),
                  texteDecimal(typePlaque ? epaisseurPlaqueMm : std::nullopt, 1));
    // The machine is sent only if it was imposed and the element is not wholly subcontracted;
    // otherwise the key carries null.
    corps.inserer(QStringLiteral("machine"), ouNul(machineImposee && !sousTraitee ? machine : std::nullopt));
    corps.inserer(QStringLiteral("finitions"), tableau(finitions));
    corps.inserer(QStringLiteral("sous_traitee"), sousTraitee);
    // Only finishes still selected can be subcontracted. With A and B selected and B and C marked
    // as subcontracted, only B is sent, in the order of finitions.
    QStringList confiees;
    for (const QString &code : finitions)
        if (finitionsSousTraitees.contains(code))
            confiees.append(code);
    corps.inserer(QStringLiteral("finitions_sous_traitees"), tableau(confiees));
    corps.inserer(QStringLiteral("sous_traitant"), ouNul(sousTraitance() ? sousTraitant : std::nullopt));
    // Without access to costs the key is left out altogether, not set to null, so the stored
    // amount is not overwritten.
    if (couts) {
        corps.inserer(QStringLiteral("cout_sous_traitance_ht"),
                      texteDecimal(sousTraitance() ? Format::lire(coutSousTraitance) : std::nullopt, 3));
    }
    corps.inserer(QStringLiteral("notes"), notes.trimmed());
    return corps;
}

Corps Brouillon::differences(bool couts, std::optional<qint64> point) const
{
    const Corps tout = json(couts);
    Corps gardees;
    // A draft with no server element has nothing to compare with. The empty result means "not
    // applicable" here, and the saving code uses json() for such drafts.
    if (!element)
        return gardees;
    const ElementTravail &e = *element;
    const std::optional<double> epaisseur = typePlaque ? epaisseurPlaqueMm : std::nullopt;
    const std::optional<qint64> machineEnvoyee = machineImposee && !sousTraitee ? machine : std::nullopt;
    // A recorded machine that was not imposed counts as none, matching what json() sends. If
    // machine 3 is held on both sides without being imposed, both values are empty and nothing is
    // sent.
    const std::optional<qint64> machineEnregistree = e.machine_imposee ? e.machine : std::nullopt;
    const bool finitionsChangees = finitions.size() != e.finitions.size()
        || std::any_of(e.finitions.cbegin(), e.finitions.cend(),
                       [&](const QString &code) { return !finitions.contains(code); });
    QStringList confieesEnregistrees = e.finitions_sous_traitees;
    QStringList confiees;
    // Read back from the built body so that the comparison bears on the filtered list that would
    // really be sent.
    for (const QJsonValue &code : tout.valeur(QStringLiteral("finitions_sous_traitees")).toArray())
        confiees.append(code.toString());
    const std::optional<double> cout = sousTraitance() ? Format::lire(coutSousTraitance) : std::nullopt;

    // Numbers are compared after parsing, not as text, so typing the same value in another form is
    // no change. Each key must match one in json(), since the value sent is taken from there.
    const QList<std::pair<QString, bool>> tests{
        {QStringLiteral("designation"), designation.trimmed() != e.designation},
        {QStringLiteral("largeur_cm"), Format::lire(largeur) != e.largeur_cm},
        {QStringLiteral("hauteur_cm"), Format::lire(hauteur) != e.hauteur_cm},
        {QStringLiteral("quantite"), quantiteLue() != std::optional<long long>(e.quantite)},
        {QStringLiteral("type_matiere"), typeMatiere != e.type_matiere},
        {QStringLiteral("type_plaque"), typePlaque != e.type_plaque},
        {QStringLiteral("epaisseur_plaque_mm"), epaisseur != e.epaisseur_plaque_mm},
        {QStringLiteral("machine"), machineEnvoyee != machineEnregistree},
        {QStringLiteral("finitions"), finitionsChangees},
        {QStringLiteral("sous_traitee"), sousTraitee != e.sous_traitee},
        {QStringLiteral("finitions_sous_traitees"), !memesCodes(confiees, confieesEnregistrees)},
        {QStringLiteral("sous_traitant"), tout.valeur(QStringLiteral("sous_traitant")) != ouNul(e.sous_traitant)},
        {QStringLiteral("cout_sous_traitance_ht"), couts && cout != e.cout_sous_traitance_ht},
        {QStringLiteral("notes"), notes.trimmed() != e.notes},
    };
    for (const auto &[cle, change] : tests) {
        if (change && tout.contient(cle))
            gardees.inserer(cle, tout.valeur(cle));
    }
    // The attachment to a point is not part of json(), so it is compared apart. An element moved
    // from point 3 back to the job itself sends null.
    if (point != e.point_de_vente)
        gardees.inserer(QStringLiteral("point_de_vente"), ouNul(point));
    return gardees;
}

Repartition::Element Brouillon::aRepartir(const References &references) const
{
    Repartition::Element r;
    r.largeur = coteLue(largeur);
    r.hauteur = coteLue(hauteur);
    r.quantite = quantiteLue();
    // For a wholly subcontracted element the material, plate and machine stay empty, so only its
    // size and quantity reach the calculation.
    if (!sousTraitee) {
        r.typeMatiere = typeMatiere;
        r.typePlaque = typePlaque;
        r.epaisseurPlaque = typePlaque ? epaisseurPlaqueMm : std::nullopt;
        if (machineImposee)
            r.machineImposee = references.machine(machine);
    }
    return r;
}

// Describes the element from the draft's current fields, with the matiere and plaque it holds. It
// is marked as not printed in every case; enPlaceServeur takes that from the server record.
Repartition::EnPlace Brouillon::enPlace() const
{
    Repartition::EnPlace p;
    p.largeur = coteLue(largeur);
    p.hauteur = coteLue(hauteur);
    p.quantite = quantiteLue();
    p.typeMatiere = typeMatiere;
    p.typePlaque = typePlaque;
    p.epaisseurPlaque = typePlaque ? epaisseurPlaqueMm : std::nullopt;
    p.matiere = matiere ? std::optional<qint64>(matiere->id) : std::nullopt;
    p.plaque = plaque ? std::optional<qint64>(plaque->id) : std::nullopt;
    p.imprime = false;
    return p;
}

// Counterpart of Brouillon::enPlace that ignores edits in progress: sizes come straight from the
// record, without parsing or the coteLue bound, and a print date is what marks the element as
// printed.
Repartition::EnPlace enPlaceServeur(const ElementTravail &e)
{
    Repartition::EnPlace p;
    p.largeur = e.largeur_cm;
    p.hauteur = e.hauteur_cm;
    p.quantite = e.quantite;
    p.typeMatiere = e.type_matiere;
    p.typePlaque = e.type_plaque;
    p.epaisseurPlaque = e.epaisseur_plaque_mm;
    p.matiere = e.matiere_detail ? std::optional<qint64>(e.matiere_detail->id) : std::nullopt;
    p.plaque = e.plaque_detail ? std::optional<qint64>(e.plaque_detail->id) : std::nullopt;
    p.imprime = e.imprime_le.has_value();
    return p;
}

// ---------------------------------------------------------------------------
// Brouillon de point de vente

BrouillonPdv::BrouillonPdv(std::optional<PointDeVente> point_, QList<BrouillonPtr> elements_)
    : point(std::move(point_)), elements(std::move(elements_))
{
    // A new point has no record, so its fields keep their initial values until the user fills
    // them.
    if (point) {
        nom = point->nom;
        adresse = point->adresse;
        contact = point->contact;
        magasin = point->magasin_detail;
    }
}

Corps BrouillonPdv::json() const
{
    Corps corps;
    corps.inserer(QStringLiteral("nom"), nom.trimmed());
    corps.inserer(QStringLiteral("adresse"), adresse.trimmed());
    corps.inserer(QStringLiteral("contact"), contact.trimmed());
    corps.inserer(QStringLiteral("magasin"), magasin ? QJsonValue(magasin->id) : QJsonValue(QJsonValue::Null));
    return corps;
}

Corps BrouillonPdv::differences() const
{
    Corps gardees;
    // As with elements, a point not yet created gives an empty result and is sent whole through
    // json().
    if (!point)
        return gardees;
    const Corps tout = json();
    const QList<std::pair<QString, QJsonValue>> enregistrees{
        {QStringLiteral("nom"), point->nom},
        {QStringLiteral("adresse"), point->adresse},
        {QStringLiteral("contact"), point->contact},
        {QStringLiteral("magasin"),
         point->magasin_detail ? QJsonValue(point->magasin_detail->id) : QJsonValue(QJsonValue::Null)},
    };
    for (const auto &[cle, valeur] : enregistrees) {
        // The draft side is already trimmed, so adding a space at the end of a stored name changes
        // nothing.
        if (tout.valeur(cle) != valeur)
            gardees.inserer(cle, tout.valeur(cle));
    }
    return gardees;
}

// ---------------------------------------------------------------------------
// État : valeurs initiales, étapes

EcranFormulaireTravailEtat::EcranFormulaireTravailEtat(std::optional<Travail> travail,
                                                       std::optional<modeles::Moi> moi)
    : _o(std::move(travail)), _utilisateur(std::move(moi))
{
    // For a creation there is no job to read, and every field keeps its initial value.
    if (!_o)
        return;
    const Travail &t = *_o;
    _client = t.client.id;
    _titre = t.titre;
    _type = t.type_travail;
    _priorite = t.priorite;
    _description = t.description;
    if (t.date_livraison)
        _livraison = t.date_livraison->date();
    if (t.commercial)
        _commercial = t.commercial->id;
    _pose = t.pose_requise;
    _lieuPose = t.lieu_pose;
    _datePose = t.date_pose;
    // A person listed twice is kept once, in the place of the first mention.
    for (const modeles::Personne &p : t.poseurs)
        if (!_poseurs.contains(p.id))
            _poseurs.append(p.id);
    _vehicule = t.vehicule;
    _instructionsPose = t.instructions_pose;
    _photosRapport = t.photos_rapport;
    _repartir = t.repartir_laizes;
    _devisNumero = t.devis_numero;
    if (t.devis_date)
        _devisDate = t.devis_date->date();
    // Trois décimales : un montant au millime revient tel quel au serveur.
    _devisMontant = Format::saisie(t.devis_montant_ht);
    if (t.infographiste)
        _infographiste = t.infographiste->id;
    _emplacement = t.emplacement_fichiers;
    _instructions = t.instructions_impression;
    if (t.responsable_production)
        _responsable = t.responsable_production->id;
    _brouillonsDe(t);
    // Une date qu'aucune vraie ne vaut : la vérification des congés passe une fois l'écran montré.
    if (t.date_pose)
        _jourVerifie = QDateTime(QDate(0, 1, 1), QTime(0, 0));
}

// Clears both lists first, because basculerSur calls it on a state that already holds drafts.
void EcranFormulaireTravailEtat::_brouillonsDe(const Travail &t)
{
    _elements.clear();
    _points.clear();
    for (const ElementTravail &e : t.elements) {
        // When the job is split by point, an element that has one is added below with its point.
        // An element without a point, or any element of an undivided job, stays in _elements.
        if (t.par_point_de_vente && e.point_de_vente)
            continue;
        _elements.append(std::make_shared<Brouillon>(e));
    }
    if (!t.par_point_de_vente)
        return;
    for (const PointDeVente &p : t.points_de_vente) {
        QList<BrouillonPtr> siens;
        for (const ElementTravail &e : t.elementsDe(p.id))
            siens.append(std::make_shared<Brouillon>(e));
        _points.append(std::make_shared<BrouillonPdv>(p, siens));
    }
}

void EcranFormulaireTravailEtat::basculerSur(const Travail &cree)
{
    _o = cree;
    // Tells _modifier to finish as a creation does, by opening the job's page.
    _creeParCeFormulaire = true;
    // Les éléments et points envoyés dans la création existent : ils se modifient désormais.
    _brouillonsDe(cree);
    // These entries are keyed by the addresses of the drafts just replaced, so they no longer
    // match anything.
    _brouillonsCrees.clear();
    // The queued deletions referred to what the form held before the switch, and the drafts now
    // mirror cree.
    _elementsSupprimes.clear();
    _pointsSupprimes.clear();
}

bool EcranFormulaireTravailEtat::_elementsModifiables() const
{
    // Without a job record the server state imposes no lock, so the form's own mode alone decides.
    return (_demande() || _brief()) && (!_o || _o->elementsModifiables());
}

bool EcranFormulaireTravailEtat::_ajoutsALImpression() const
{
    // Unlike _elementsModifiables, this needs an existing job: adding at the printing stage makes
    // no sense for one not yet created.
    return (_demande() || _brief()) && _o && _o->elementsAjoutables();
}

bool EcranFormulaireTravailEtat::_ajoutCorrigeable(const Brouillon &b) const
{
    if (!_ajoutsALImpression())
        return false;
    if (!b.element)
        return true;
    // An element already on the server stays correctable only if it was itself added at printing,
    // has no print date and has no copy printed. One printed copy is enough to lock it.
    return b.element->ajoute_a_l_impression && !b.element->imprime_le && b.element->exemplaires_imprimes < 1;
}

bool EcranFormulaireTravailEtat::_modifiable(const Brouillon &b) const
{
    return _elementsModifiables() || _ajoutCorrigeable(b);
}

QList<BrouillonPtr> EcranFormulaireTravailEtat::_tousLesElements() const
{
    // The list is a copy but its pointers are shared, so a change made through it reaches the real
    // drafts.
    QList<BrouillonPtr> tous = _elements;
    for (const BrouillonPdvPtr &p : _points)
        tous.append(p->elements);
    return tous;
}

int EcranFormulaireTravailEtat::_ajouts() const
{
    if (!_ajoutsALImpression())
        return 0;
    const QList<BrouillonPtr> tous = _tousLesElements();
    // Drafts under points of sale are counted as well, and having no server element is what marks
    // an addition.
    return int(std::count_if(tous.cbegin(), tous.cend(), [](const BrouillonPtr &b) { return !b->element; }));
}

} // namespace formulaire
