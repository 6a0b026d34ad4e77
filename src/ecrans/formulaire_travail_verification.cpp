// Le formulaire d'un travail : la vérification avant envoi et les corps envoyés (champs du
// travail, différences d'un travail modifié, corps de création).

#include "ecrans/formulaire_travail_etat.h"

#include "outils/calculs.h"
#include "outils/format.h"

#include <QJsonArray>
#include <QSet>

using modeles::Travail;

namespace formulaire {

namespace {

// An empty optional becomes an explicit JSON null, not a missing key. That is how clearing a field
// of an existing work reaches the server as a change, while _corpsCreation takes these nulls out
// again.
QJsonValue ouNul(const std::optional<qint64> &valeur)
{
    return valeur ? QJsonValue(*valeur) : QJsonValue(QJsonValue::Null);
}

QJsonValue ouNul(const std::optional<QString> &valeur)
{
    return valeur ? QJsonValue(*valeur) : QJsonValue(QJsonValue::Null);
}

std::optional<qint64> idDe(const std::optional<modeles::Personne> &p)
{
    return p ? std::optional<qint64>(p->id) : std::nullopt;
}

// An invalid date counts as absent. Converting to UTC gives the entered date and the loaded one
// the same text for the same instant, whatever their time zones, and _differences compares those
// texts.
std::optional<QString> horodatageUtc(const std::optional<QDateTime> &d)
{
    if (!d || !d->isValid())
        return std::nullopt;
    return d->toUTC().toString(Qt::ISODate);
}

// The amount travels as text with three decimals and a dot: 1500 gives "1500.000". The form and
// the loaded work both pass through here, so equal amounts compare equal as strings.
std::optional<QString> montant(const std::optional<double> &valeur)
{
    return valeur ? std::optional<QString>(QString::number(*valeur, 'f', 3)) : std::nullopt;
}

// The day is read in the date's own time zone, with no conversion. An invalid date-time gives an
// invalid day, which _jour then turns into an absence.
std::optional<QDate> jourDe(const std::optional<QDateTime> &d)
{
    return d ? std::optional<QDate>(d->date()) : std::nullopt;
}

// Une cote saisie qui compte pour la vérification : absente, illisible ou hors bornes vaut 0.
double cote(const QString &texte)
{
    return coteLue(texte).value_or(0.0);
}

} // namespace

// The format is fixed because this text is both sent and compared with the loaded value. An
// invalid date is treated like a missing one.
std::optional<QString> EcranFormulaireTravailEtat::_jour(const std::optional<QDate> &date)
{
    if (!date || !date->isValid())
        return std::nullopt;
    return date->toString(QStringLiteral("yyyy-MM-dd"));
}

// ---------------------------------------------------------------------------
// Vérification

std::optional<QString> EcranFormulaireTravailEtat::_verifier() const
{
    // The checks stop at the first problem and return its message; nullopt means the form can be
    // sent.
    if (!_client)
        return QStringLiteral("Choisissez le client.");
    if (_titre.trimmed().isEmpty())
        return QStringLiteral("Indiquez le titre du travail.");
    // Names are checked before the elements because the messages about a point's elements quote
    // its name. A nameless point can only be designated by its position, counted from 1.
    for (qsizetype i = 0; i < _points.size(); ++i) {
        if (_points[i]->nom.trimmed().isEmpty())
            return QStringLiteral("Donnez un nom au point de vente ") + QString::number(i + 1)
                + QStringLiteral(" (ou supprimez-le).");
    }
    // The suffix is empty here: these elements belong to no point of sale, so the message has no
    // place to name.
    if (std::optional<QString> message = _verifierElements(_elements, {}))
        return message;
    for (const BrouillonPdvPtr &p : _points) {
        const QString suffixe = QStringLiteral(" du point de vente « ") + p->nom.trimmed() + QStringLiteral(" »");
        if (std::optional<QString> message = _verifierElements(p->elements, suffixe))
            return message;
    }
    // An empty amount passes. Unreadable text must be stopped here, since _champs would otherwise
    // turn it into null and erase the amount.
    if (!_devisMontant.trimmed().isEmpty() && !Format::lire(_devisMontant))
        return QStringLiteral("Montant du devis illisible.");
    return std::nullopt;
}

// Goes through the drafts in order and returns the first error. The suffix only serves the missing
// designation message, as the other messages identify the element by its designation.
std::optional<QString> EcranFormulaireTravailEtat::_verifierElements(const QList<BrouillonPtr> &brouillons,
                                                                     const QString &suffixe) const
{
    for (qsizetype i = 0; i < brouillons.size(); ++i) {
        const Brouillon &b = *brouillons[i];
        const QString designation = b.designation.trimmed();
        // This check comes first because every later message opens with the designation.
        if (designation.isEmpty())
            return QStringLiteral("Donnez une désignation à l’élément ") + QString::number(i + 1) + suffixe
                + QStringLiteral(" (ou supprimez-le).");
        const QString libelle = QStringLiteral("« ") + designation + QStringLiteral(" »");
        // For these drafts the dimensions, the material and the location of the files become
        // mandatory. The others skip this block and may leave their dimensions empty, subject to
        // the check further down.
        if (_ajoutsALImpression() && _ajoutCorrigeable(b)) {
            if (cote(b.largeur) <= 0 || cote(b.hauteur) <= 0)
                return libelle + QStringLiteral(" : indiquez la largeur et la hauteur en cm.");
            if (!b.sousTraitee && !b.typeMatiere)
                return libelle + QStringLiteral(" : choisissez la matière.");
            // Reached only once a material type is chosen, so a missing matiere here means that no
            // width was found for that type, and the message can say so.
            if (!b.sousTraitee && !b.matiere)
                return libelle + QStringLiteral(" : aucune laize de cette matière en stock.");
            if (b.sousTraitance() && !b.sousTraitant)
                return libelle + QStringLiteral(" : choisissez le sous-traitant.");
            // The location belongs to the whole work, not to the element. It is required as soon
            // as one draft falls under this block.
            if (_emplacement.trimmed().isEmpty())
                return libelle + QStringLiteral(" : indiquez l’emplacement des fichiers définitifs.");
        }
        if (b.sousTraitance() && !b.coutSousTraitance.trimmed().isEmpty() && !Format::lire(b.coutSousTraitance))
            return libelle + QStringLiteral(" : coût de la sous-traitance illisible.");
        // Both dimensions or neither: "120" with an empty height gives 120 and 0 and is refused,
        // while two empty fields pass.
        if ((!b.largeur.trimmed().isEmpty() || !b.hauteur.trimmed().isEmpty())
            && (cote(b.largeur) <= 0 || cote(b.hauteur) <= 0))
            return libelle
                + QStringLiteral(" : indiquez la largeur et la hauteur en cm (ou laissez-les vides jusqu’au brief).");
        // An unreadable quantity counts as 0, so it is refused by the minimum of 1 without a
        // message of its own.
        const long long quantite = b.quantiteLue().value_or(0);
        if (quantite < 1)
            return libelle + QStringLiteral(" : la quantité doit être au moins 1.");
        // Au-delà, le calcul des poses ignorerait l'élément : la saisie est refusée ici.
        if (quantite > Calculs::quantiteMax)
            return libelle + QStringLiteral(" : la quantité ne peut dépasser ")
                + Format::nombre(double(Calculs::quantiteMax)) + u'.';
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------
// Corps

Corps EcranFormulaireTravailEtat::_champs() const
{
    // Each group of keys is added only if its section is open. A missing key means the field is
    // not touched, which differs from a null or empty value, so the conditions must stay around
    // the insertions.
    Corps c;
    if (_demande()) {
        c.inserer(QStringLiteral("titre"), _titre.trimmed());
        c.inserer(QStringLiteral("client"), ouNul(_client));
        c.inserer(QStringLiteral("type_travail"), _type);
        c.inserer(QStringLiteral("priorite"), _priorite);
        c.inserer(QStringLiteral("description"), _description.trimmed());
        c.inserer(QStringLiteral("date_livraison"), ouNul(_jour(_livraison)));
        c.inserer(QStringLiteral("commercial"), ouNul(_commercial));
        c.inserer(QStringLiteral("pose_requise"), _pose);
        // Without installation, the related fields are sent empty instead of being left out.
        // Unticking it on an existing work therefore erases the place, date, installers, vehicle
        // and instructions stored before.
        c.inserer(QStringLiteral("lieu_pose"), _pose ? _lieuPose.trimmed() : QString());
        c.inserer(QStringLiteral("date_pose"), ouNul(_pose ? horodatageUtc(_datePose) : std::nullopt));
        QJsonArray poseurs;
        if (_pose) {
            for (const qint64 id : _poseurs)
                poseurs.append(id);
        }
        c.inserer(QStringLiteral("poseurs"), poseurs);
        c.inserer(QStringLiteral("vehicule"), _pose ? _vehicule.trimmed() : QString());
        c.inserer(QStringLiteral("instructions_pose"), _pose ? _instructionsPose.trimmed() : QString());
        c.inserer(QStringLiteral("photos_rapport"), _photosRapport);
    }
    // Either section may carry this setting, so it has its own condition, and it goes only with
    // elements that can be modified.
    if ((_demande() || _brief()) && _elementsModifiables())
        c.inserer(QStringLiteral("repartir_laizes"), _repartir);
    if (_devis()) {
        c.inserer(QStringLiteral("devis_numero"), _devisNumero.trimmed());
        c.inserer(QStringLiteral("devis_date"), ouNul(_jour(_devisDate)));
        // Without _montrants() the key stays out of the body, so saving cannot overwrite an
        // amount.
        if (_montants())
            c.inserer(QStringLiteral("devis_montant_ht"), ouNul(montant(Format::lire(_devisMontant))));
    }
    if (_brief()) {
        c.inserer(QStringLiteral("infographiste"), ouNul(_infographiste));
        // These two fields go only with a work already loaded; a creation body never contains
        // them.
        if (_o) {
            c.inserer(QStringLiteral("emplacement_fichiers"), _emplacement.trimmed());
            c.inserer(QStringLiteral("instructions_impression"), _instructions.trimmed());
        }
    }
    if (_production())
        c.inserer(QStringLiteral("responsable_production"), ouNul(_responsable));
    return c;
}

// Gives the loaded work the same keys and the same conversions as _champs, so that _differences
// can compare value by value. A field added there must be added here too, or it would be sent at
// every save. The installers are left out because they are compared as a set.
QHash<QString, QJsonValue> EcranFormulaireTravailEtat::_valeursChargees() const
{
    QHash<QString, QJsonValue> v;
    if (!_o)
        return v;
    const Travail &t = *_o;
    v.insert(QStringLiteral("titre"), t.titre);
    v.insert(QStringLiteral("client"), t.client.id);
    v.insert(QStringLiteral("type_travail"), t.type_travail);
    v.insert(QStringLiteral("priorite"), t.priorite);
    v.insert(QStringLiteral("description"), t.description);
    v.insert(QStringLiteral("date_livraison"), ouNul(_jour(jourDe(t.date_livraison))));
    v.insert(QStringLiteral("commercial"), ouNul(idDe(t.commercial)));
    v.insert(QStringLiteral("pose_requise"), t.pose_requise);
    v.insert(QStringLiteral("lieu_pose"), t.lieu_pose);
    v.insert(QStringLiteral("date_pose"), ouNul(horodatageUtc(t.date_pose)));
    v.insert(QStringLiteral("vehicule"), t.vehicule);
    v.insert(QStringLiteral("instructions_pose"), t.instructions_pose);
    v.insert(QStringLiteral("photos_rapport"), t.photos_rapport);
    v.insert(QStringLiteral("repartir_laizes"), t.repartir_laizes);
    v.insert(QStringLiteral("devis_numero"), t.devis_numero);
    v.insert(QStringLiteral("devis_date"), ouNul(_jour(jourDe(t.devis_date))));
    v.insert(QStringLiteral("devis_montant_ht"), ouNul(montant(t.devis_montant_ht)));
    v.insert(QStringLiteral("infographiste"), ouNul(idDe(t.infographiste)));
    v.insert(QStringLiteral("emplacement_fichiers"), t.emplacement_fichiers);
    v.insert(QStringLiteral("instructions_impression"), t.instructions_impression);
    v.insert(QStringLiteral("responsable_production"), ouNul(idDe(t.responsable_production)));
    return v;
}

// Keeps only the fields of _champs whose value differs from the loaded work. Without a loaded work
// the result is empty.
Corps EcranFormulaireTravailEtat::_differences() const
{
    Corps gardees;
    if (!_o)
        return gardees;
    const Corps champs = _champs();
    const QHash<QString, QJsonValue> chargees = _valeursChargees();
    // Sets make the order of the installers irrelevant: 3, 7 against 7, 3 is not a change.
    QSet<qint64> poseursCharges;
    for (const modeles::Personne &p : _o->poseurs)
        poseursCharges.insert(p.id);
    for (const QString &cle : champs.cles()) {
        const QJsonValue valeur = champs.valeur(cle);
        bool change = false;
        if (cle == u"poseurs") {
            QSet<qint64> ids;
            for (const QJsonValue &id : valeur.toArray())
                ids.insert(id.toInteger());
            change = ids != poseursCharges;
        } else {
            // The default is Undefined, not null: a key without a loaded value then counts as
            // changed even when the form holds null.
            change = valeur != chargees.value(cle, QJsonValue(QJsonValue::Undefined));
        }
        if (change)
            gardees.inserer(cle, valeur);
    }
    return gardees;
}

// Starts from the same fields as a modification, then adds the elements, which _differences does
// not handle.
Corps EcranFormulaireTravailEtat::_corpsCreation(bool sansDevis) const
{
    Corps corps = _champs();
    if (_elementsModifiables()) {
        // Only one of the two lists leaves: elements nested in their point of sale, or elements
        // directly under the work.
        if (_parPointDeVente()) {
            QList<Corps> points;
            for (const BrouillonPdvPtr &p : _points) {
                Corps point = p->json();
                QList<Corps> elements;
                for (const BrouillonPtr &b : p->elements)
                    elements.append(b->json(_couts()));
                point.inserer(QStringLiteral("elements"), elements);
                points.append(point);
            }
            corps.inserer(QStringLiteral("points_de_vente"), points);
        } else {
            QList<Corps> elements;
            for (const BrouillonPtr &b : _elements)
                elements.append(b->json(_couts()));
            corps.inserer(QStringLiteral("elements"), elements);
        }
    }
    // The key is added only when true; otherwise it is absent, not false.
    if (sansDevis)
        corps.inserer(QStringLiteral("sans_devis"), true);
    // Les nuls du premier niveau restent au serveur ; ceux des éléments et points partent.
    for (const QString &cle : corps.cles()) {
        // Without a delivery date, date_livraison disappears from the body, but an empty
        // description stays, because an empty string is not null.
        if (corps.valeur(cle).isNull())
            corps.retirer(cle);
    }
    return corps;
}

} // namespace formulaire
