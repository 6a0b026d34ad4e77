/*
 * Builds what the client reads about the travaux: the full sheet, the short card for lists, and
 * the parts they hold. `travailJson` gathers the elements, points of sale, proofs, photos,
 * delivery notes and history that point to its id, and passes each record through its own view;
 * `carteJson` keeps to a summary and one next action. Both depend on the user, for the actions
 * offered and for the amounts shown. Surfaces, material needs and workflow steps come from shared
 * calculation functions, so the views only format them. Stored records are never modified.
 */
#include "serveur_local/vues_travaux.h"

#include "serveur_local/calculs_travaux.h"
#include "serveur_local/flux.h"
#include "serveur_local/vues_outils.h"
#include "serveur_local/vues_session.h"
#include "serveur_local/vues_stock.h"
#include <QSet>

namespace serveur_local {

namespace {

// The short form embedded in an element; `machineJson` is the full one, and also works out the
// queue, which an element does not need.
QJsonObject machineCourte(const QJsonObject &machine)
{
    return {{QStringLiteral("id"), machine.value(QStringLiteral("id")).toInt()},
            {QStringLiteral("nom"), machine.value(QStringLiteral("nom")).toString()},
            {QStringLiteral("nom_court"), machine.value(QStringLiteral("nom_court")).toString()}};
}

} // namespace

QJsonObject clientJson(const QJsonObject &client)
{
    QJsonObject c{{QStringLiteral("id"), client.value(QStringLiteral("id")).toInt()}};
    for (const char *cle : {"nom", "contact", "telephone", "email", "adresse", "matricule_fiscal"})
        c.insert(QLatin1String(cle), texte(client, QLatin1String(cle)));
    // `idOuNull` serves here as "whole number or null": a delay of 0 stays 0, and an unset one is
    // sent as null.
    c.insert(QStringLiteral("delai_grand_tunis_nord"), idOuNull(client, QStringLiteral("delai_grand_tunis_nord")));
    c.insert(QStringLiteral("delai_centre_sud"), idOuNull(client, QStringLiteral("delai_centre_sud")));
    return c;
}

QJsonObject machineJson(const Atelier &a, const QJsonObject &machine)
{
    // Built once, on the first call, then shared by the following ones. A status missing from the
    // table is shown by its code.
    static const QHash<QString, QString> libelles{{QStringLiteral("ok"), QStringLiteral("Opérationnelle")},
                                                  {QStringLiteral("maintenance"), QStringLiteral("En maintenance")},
                                                  {QStringLiteral("panne"), QStringLiteral("En panne")}};
    // One call gives the counts and surfaces together, so the queue figures below all come from
    // the same calculation.
    const FileMachine file = fileMachine(a, machine.value(QStringLiteral("id")).toInt());
    // A machine with no recorded status is taken as working.
    const QString statut = machine.value(QStringLiteral("statut")).toString(QStringLiteral("ok"));
    QJsonObject r{{QStringLiteral("id"), machine.value(QStringLiteral("id")).toInt()},
                  {QStringLiteral("nom"), machine.value(QStringLiteral("nom")).toString()},
                  {QStringLiteral("nom_court"), machine.value(QStringLiteral("nom_court")).toString()},
                  {QStringLiteral("code"), machine.value(QStringLiteral("code")).toString()},
                  {QStringLiteral("statut"), statut},
                  {QStringLiteral("statut_libelle"), libelles.value(statut, statut)},
                  {QStringLiteral("note_statut"), machine.value(QStringLiteral("note_statut")).toString()},
                  {QStringLiteral("file_attente"), file.travaux},
                  {QStringLiteral("elements_en_file"), file.elements},
                  {QStringLiteral("m2_en_file"), arrondi(file.m2, 2)},
                  {QStringLiteral("m2_mois"), arrondi(file.m2Mois, 2)}};
    recopier(r, machine, {"laize_max_cm", "cout_encre_m2", "cout_machine_m2", "vitesse_m2_h"});
    const double vitesse = machine.value(QStringLiteral("vitesse_m2_h")).toDouble();
    // Queue surface divided by hourly speed, in minutes: 45 m² at 30 m²/h gives 45 / 30 * 60 = 90.
    // It uses the unrounded surface. Without a speed the duration is null, which also avoids
    // dividing by zero.
    r.insert(QStringLiteral("minutes_en_file"), vitesse > 0 ? QJsonValue(static_cast<int>(std::lround(file.m2 / vitesse * 60)))
                                                            : QJsonValue::Null);
    return r;
}

QJsonObject elementJson(const Atelier &a, const QJsonObject &e)
{
    // A missing quantity counts as 1 copy, but a stored 0 stays 0. `sous_traitant_nom` starts
    // empty so that the key exists even when the lookup at the end finds nobody.
    QJsonObject r{{QStringLiteral("id"), e.value(QStringLiteral("id")).toInt()},
                  {QStringLiteral("travail"), e.value(QStringLiteral("travail")).toInt()},
                  {QStringLiteral("designation"), texte(e, QStringLiteral("designation"))},
                  {QStringLiteral("quantite"), e.value(QStringLiteral("quantite")).toInt(1)},
                  {QStringLiteral("finitions"), e.value(QStringLiteral("finitions")).toArray()},
                  {QStringLiteral("finitions_sous_traitees"), e.value(QStringLiteral("finitions_sous_traitees")).toArray()},
                  {QStringLiteral("fichier"), texte(e, QStringLiteral("fichier"))},
                  {QStringLiteral("notes"), texte(e, QStringLiteral("notes"))},
                  {QStringLiteral("sous_traitant_nom"), QString()},
                  {QStringLiteral("exemplaires_imprimes"), e.value(QStringLiteral("exemplaires_imprimes")).toInt()},
                  {QStringLiteral("surface_m2"), arrondi(surfaceElement(e), 2)}};
    // Missing flags become false, so the client gets real booleans and never null for these keys.
    for (const char *cle : {"machine_imposee", "sans_impression", "ajoute_a_l_impression", "sous_traitee"})
        r.insert(QLatin1String(cle), e.value(QLatin1String(cle)).toBool());
    // Ids are sent as they are, even when the record they point to is no longer found; the names
    // and details added below are what show whether the link still holds.
    for (const char *cle : {"point_de_vente", "type_matiere", "type_plaque", "machine", "sous_traitant"})
        r.insert(QLatin1String(cle), idOuNull(e, QLatin1String(cle)));
    recopier(r, e, {"epaisseur_plaque_mm", "largeur_cm", "hauteur_cm", "imprime_le", "consommation", "gache",
                    "cout_sous_traitance_ht"});
    // An absent id is read as -1, and the lookup result is tested before use. A link that leads
    // nowhere therefore gives a null detail and does not stop the element from being shown.
    const QJsonObject *machine = a.machines.trouver(e.value(QStringLiteral("machine")).toInt(-1));
    r.insert(QStringLiteral("machine_detail"), machine ? QJsonValue(machineCourte(*machine)) : QJsonValue::Null);
    const QJsonObject *matiere = a.articles.trouver(e.value(QStringLiteral("matiere")).toInt(-1));
    r.insert(QStringLiteral("matiere_detail"), matiere ? QJsonValue(articleCourtJson(*matiere)) : QJsonValue::Null);
    const QJsonObject *plaque = a.articles.trouver(e.value(QStringLiteral("plaque")).toInt(-1));
    r.insert(QStringLiteral("plaque_detail"), plaque ? QJsonValue(articleCourtJson(*plaque)) : QJsonValue::Null);
    // Each pair gives the key to write, then the key holding the id. Unlike the details above, a
    // type that is not found gives an empty name and not null.
    for (const auto &[cle, id] : {std::pair{"type_matiere_nom", "type_matiere"}, std::pair{"type_plaque_nom", "type_plaque"}}) {
        const QJsonObject *type = a.typesMatiere.trouver(e.value(QLatin1String(id)).toInt(-1));
        r.insert(QLatin1String(cle), type ? type->value(QStringLiteral("nom")).toString() : QString());
    }
    // An empty result becomes null, which the client can tell from a calculated need of 0. The
    // same goes for the plates below.
    const std::optional<double> besoin = besoinElement(a, e);
    r.insert(QStringLiteral("besoin_matiere"), besoin ? QJsonValue(*besoin) : QJsonValue::Null);
    const std::optional<double> plaques = plaquesElement(a, e);
    r.insert(QStringLiteral("plaques_estimees"), plaques ? QJsonValue(*plaques) : QJsonValue::Null);
    r.insert(QStringLiteral("imprime_par"), personneJson(a, e.value(QStringLiteral("imprime_par"))));
    // Replaces the empty name set at the start, as `insert` overwrites an existing key.
    if (const QJsonObject *f = a.fournisseurs.trouver(e.value(QStringLiteral("sous_traitant")).toInt(-1)))
        r.insert(QStringLiteral("sous_traitant_nom"), f->value(QStringLiteral("nom")).toString());
    return r;
}

QJsonObject pointDeVenteJson(const Atelier &a, const QJsonObject &p)
{
    // `ordre` falls back on the id, so points that were never sorted still have distinct ranks.
    // The decision is "en_attente" until a text is recorded, and `brief_decide_par` is null as
    // long as no known account has decided.
    QJsonObject r{{QStringLiteral("id"), p.value(QStringLiteral("id")).toInt()},
                  {QStringLiteral("travail"), p.value(QStringLiteral("travail")).toInt()},
                  {QStringLiteral("nom"), texte(p, QStringLiteral("nom"))},
                  {QStringLiteral("adresse"), texte(p, QStringLiteral("adresse"))},
                  {QStringLiteral("contact"), texte(p, QStringLiteral("contact"))},
                  {QStringLiteral("ordre"), p.value(QStringLiteral("ordre")).toInt(p.value(QStringLiteral("id")).toInt())},
                  {QStringLiteral("brief_decision"), texte(p, QStringLiteral("brief_decision"), QStringLiteral("en_attente"))},
                  {QStringLiteral("brief_motif"), texte(p, QStringLiteral("brief_motif"))},
                  {QStringLiteral("brief_decide_par"), personneJson(a, p.value(QStringLiteral("brief_decide_par")))},
                  {QStringLiteral("brief_decide_le"), ouNull(p, QStringLiteral("brief_decide_le"))}};
    // The detail stored on the point is the starting value. It is used only when `magasin` leads
    // to no record in the bank, for instance when the link is absent.
    QJsonValue magasin = p.value(QStringLiteral("magasin_detail"));
    // Un point lié à un magasin de la banque le montre tel que la banque le tient.
    if (const QJsonObject *lie = a.magasins.trouver(p.value(QStringLiteral("magasin")).toInt(-1))) {
        QJsonObject court;
        // Only the listed keys go out, and only those the store has: a missing latitude stays
        // absent here, where `recopier` would have written null.
        for (const char *cle : {"id", "enseigne", "nom", "gouvernorat", "lien_maps", "latitude", "longitude"})
            if (lie->contains(QLatin1String(cle)))
                court.insert(QLatin1String(cle), lie->value(QLatin1String(cle)));
        magasin = court;
    }
    // Both sources end up here, so the title is completed the same way for a linked store and for
    // a stored detail. Anything but an object is sent as null.
    if (magasin.isObject()) {
        QJsonObject m = magasin.toObject();
        const QStringList morceaux{m.value(QStringLiteral("enseigne")).toString(), m.value(QStringLiteral("nom")).toString()};
        QStringList nonVides;
        // Skipping empty pieces avoids a stray space: an `enseigne` alone, or a `nom` alone, gives
        // just that word, and both give the two separated by one space.
        for (const QString &x : morceaux)
            if (!x.isEmpty())
                nonVides.append(x);
        // A stored detail that already has a title keeps it. The copy of a linked store never
        // contains one, so it is recomputed each time from the current names.
        if (!m.contains(QStringLiteral("titre")))
            m.insert(QStringLiteral("titre"), nonVides.join(QLatin1Char(' ')));
        r.insert(QStringLiteral("magasin_detail"), m);
    } else {
        r.insert(QStringLiteral("magasin_detail"), QJsonValue::Null);
    }
    return r;
}

QJsonObject batJson(const Atelier &a, const QJsonObject &b)
{
    // A proof without a number is version 1, and one without a decision is "en_attente". The
    // default applies only when the key holds no text: an empty text would go out as it is.
    return {{QStringLiteral("id"), b.value(QStringLiteral("id")).toInt()},
            {QStringLiteral("version"), b.value(QStringLiteral("version")).toInt(1)},
            {QStringLiteral("decision"), texte(b, QStringLiteral("decision"), QStringLiteral("en_attente"))},
            {QStringLiteral("motif"), texte(b, QStringLiteral("motif"))},
            {QStringLiteral("note"), texte(b, QStringLiteral("note"))},
            {QStringLiteral("cree_par"), personneJson(a, b.value(QStringLiteral("cree_par")))},
            {QStringLiteral("cree_le"), ouNull(b, QStringLiteral("cree_le"))},
            {QStringLiteral("url"), texte(b, QStringLiteral("url"))},
            {QStringLiteral("nom_fichier"), texte(b, QStringLiteral("nom_fichier"))}};
}

QJsonObject photoJson(const QJsonObject &p)
{
    // `point_de_vente` is null for a photo not tied to a particular point.
    return {{QStringLiteral("id"), p.value(QStringLiteral("id")).toInt()},
            {QStringLiteral("moment"), texte(p, QStringLiteral("moment"))},
            {QStringLiteral("url"), texte(p, QStringLiteral("url"))},
            {QStringLiteral("point_de_vente"), idOuNull(p, QStringLiteral("point_de_vente"))},
            {QStringLiteral("cree_le"), ouNull(p, QStringLiteral("cree_le"))}};
}

QJsonObject bonLivraisonJson(const Atelier &a, const QJsonObject &b)
{
    const int id = b.value(QStringLiteral("id")).toInt();
    const QString numero = b.value(QStringLiteral("numero")).toString();
    // The name is derived from the number and is also the last part of `url` below, so both change
    // together. With id 3 and number "A7", the address is
    // /media/bons-livraison/3/bon-de-livraison-A7.pdf.
    const QString nomFichier = QStringLiteral("bon-de-livraison-%1.pdf").arg(numero);
    const QDate du = QDate::fromString(b.value(QStringLiteral("date_du")).toString(), Qt::ISODate);
    const QDate au = QDate::fromString(b.value(QStringLiteral("date_au")).toString(), Qt::ISODate);
    QString dates;
    // A range is written only when both ends are valid and differ. A single day, or a start
    // without an end, gives "le ..."; an end without a start leaves the text empty. The order of
    // the two dates is not checked.
    if (du.isValid() && au.isValid() && au != du)
        dates = QStringLiteral("du %1 au %2").arg(du.toString(QStringLiteral("dd/MM/yyyy")), au.toString(QStringLiteral("dd/MM/yyyy")));
    else if (du.isValid())
        dates = QStringLiteral("le %1").arg(du.toString(QStringLiteral("dd/MM/yyyy")));
    // A note with no recorded content is treated as detailed by element. Only "bloc" gets the
    // other label.
    const QString contenu = b.value(QStringLiteral("contenu")).toString(QStringLiteral("elements"));
    QJsonObject r{{QStringLiteral("id"), id},
                  {QStringLiteral("travail"), b.value(QStringLiteral("travail")).toInt()},
                  {QStringLiteral("numero"), numero},
                  {QStringLiteral("contenu"), contenu},
                  {QStringLiteral("contenu_libelle"), contenu == QLatin1String("bloc") ? QStringLiteral("Tout le travail en bloc")
                                                                                       : QStringLiteral("Détail des éléments")},
                  {QStringLiteral("quantite"), b.value(QStringLiteral("quantite")).toInt(1)},
                  {QStringLiteral("points_de_vente"), b.value(QStringLiteral("points_de_vente")).toArray()},
                  {QStringLiteral("dates"), dates},
                  {QStringLiteral("url"), QStringLiteral("/media/bons-livraison/%1/%2").arg(id).arg(nomFichier)},
                  {QStringLiteral("nom_fichier"), nomFichier},
                  {QStringLiteral("cree_par"), personneJson(a, b.value(QStringLiteral("cree_par")))},
                  {QStringLiteral("cree_le"), ouNull(b, QStringLiteral("cree_le"))}};
    for (const char *cle : {"designation", "client_nom", "client_matricule_fiscal", "adresse_livraison", "livreur",
                            "immatriculation", "observations"})
        r.insert(QLatin1String(cle), texte(b, QLatin1String(cle)));
    // The raw dates go with the written text, so the client can fill in a form without parsing a
    // French sentence.
    recopier(r, b, {"date_du", "date_au"});
    return r;
}

QJsonObject evenementJson(const Atelier &a, const QJsonObject &e)
{
    // An event that does not change the status has an empty `statut_apres`; its label is then left
    // empty without asking `libelleStatut` for one.
    const QString statut = e.value(QStringLiteral("statut_apres")).toString();
    return {{QStringLiteral("id"), e.value(QStringLiteral("id")).toInt()},
            {QStringLiteral("type"), texte(e, QStringLiteral("type"))},
            {QStringLiteral("date"), ouNull(e, QStringLiteral("date"))},
            {QStringLiteral("auteur"), personneJson(a, e.value(QStringLiteral("auteur")))},
            {QStringLiteral("statut_apres"), statut},
            {QStringLiteral("statut_apres_libelle"), statut.isEmpty() ? QString() : libelleStatut(statut)},
            {QStringLiteral("message"), texte(e, QStringLiteral("message"))}};
}

QJsonObject justificatifJson(const Atelier &a, const QJsonObject &j)
{
    // `envoye_le` and `envoye_par` are null until a sending is recorded. A default file name is
    // given so that the client has something to show.
    return {{QStringLiteral("id"), j.value(QStringLiteral("id")).toInt()},
            {QStringLiteral("genere_le"), ouNull(j, QStringLiteral("genere_le"))},
            {QStringLiteral("envoye_le"), ouNull(j, QStringLiteral("envoye_le"))},
            {QStringLiteral("envoye_par"), personneJson(a, j.value(QStringLiteral("envoye_par")))},
            {QStringLiteral("url"), texte(j, QStringLiteral("url"))},
            {QStringLiteral("nom_fichier"), texte(j, QStringLiteral("nom_fichier"), QStringLiteral("justificatif.pdf"))}};
}

QJsonObject travailJson(const Atelier &a, const QJsonObject &t, int utilisateur)
{
    const int id = t.value(QStringLiteral("id")).toInt();
    const QString statut = t.value(QStringLiteral("statut")).toString();
    // Statuses outside the numbered steps give 0 or less, and are sent below as a null
    // `numero_etape`.
    const int etape = etapeDe(statut);
    const QJsonObject *client = a.clients.trouver(t.value(QStringLiteral("client")).toInt());

    // An unknown client is replaced by a stub with id 0 and an empty name, so `client` is an
    // object in both cases and the client's code can read its keys directly.
    QJsonObject r{{QStringLiteral("id"), id},
                  {QStringLiteral("client"), client ? clientJson(*client) : QJsonObject{{QStringLiteral("id"), 0}, {QStringLiteral("nom"), QString()}}},
                  {QStringLiteral("priorite"), t.value(QStringLiteral("priorite")).toInt(1)},
                  {QStringLiteral("statut"), statut},
                  {QStringLiteral("statut_libelle"), libelleStatut(statut)},
                  {QStringLiteral("numero_etape"), etape > 0 ? QJsonValue(etape) : QJsonValue::Null},
                  {QStringLiteral("en_retard"), enRetard(a, t)},
                  {QStringLiteral("pose_requise"), t.value(QStringLiteral("pose_requise")).toBool()},
                  {QStringLiteral("par_point_de_vente"), t.value(QStringLiteral("par_point_de_vente")).toBool()},
                  {QStringLiteral("repartir_laizes"), t.value(QStringLiteral("repartir_laizes")).toBool()},
                  {QStringLiteral("type_travail"), texte(t, QStringLiteral("type_travail"), QStringLiteral("grand_format"))},
                  {QStringLiteral("photos_rapport"), texte(t, QStringLiteral("photos_rapport"), QStringLiteral("avant_apres"))},
                  {QStringLiteral("surface_totale"), arrondi(surfaceTravail(a, id), 2)},
                  {QStringLiteral("poseurs"), personnesJson(a, t.value(QStringLiteral("poseurs")))},
                  {QStringLiteral("poseurs_en_conge"), QJsonArray()},
                  {QStringLiteral("actions"), actionsJson(a, t, utilisateur)},
                  {QStringLiteral("retours"), retoursJson(a, t, utilisateur)},
                  {QStringLiteral("temps_impression"), tempsImpression(a, t)}};
    for (const char *cle : {"reference", "titre", "description", "devis_numero", "facture_numero", "emplacement_fichiers",
                            "instructions_impression", "lieu_pose", "vehicule", "instructions_pose", "compte_rendu_pose"})
        r.insert(QLatin1String(cle), texte(t, QLatin1String(cle)));
    recopier(r, t, {"date_livraison", "date_pose", "devis_date", "facture_date", "pose_debut", "livre_le"});
    for (const char *cle : {"commercial", "infographiste", "responsable_production"})
        r.insert(QLatin1String(cle), personneJson(a, t.value(QLatin1String(cle))));
    // Without the right the amount keys are absent, not null, so a reader must accept their
    // absence. `couts` below follows the same rule with its own right, and is calculated only when
    // it will be sent.
    if (a.peut(utilisateur, QStringLiteral("voir_montants")))
        recopier(r, t, {"devis_montant_ht", "facture_montant_ht"});
    if (a.peut(utilisateur, QStringLiteral("voir_couts")))
        r.insert(QStringLiteral("couts"), coutsTravail(a, t));
    // Passed on only when it is an object; null means the travail is not paused.
    r.insert(QStringLiteral("pause"), t.value(QStringLiteral("pause")).isObject() ? t.value(QStringLiteral("pause")) : QJsonValue::Null);
    r.insert(QStringLiteral("instructions_pose_vocal"), t.value(QStringLiteral("instructions_pose_vocal")).isObject()
                                                            ? t.value(QStringLiteral("instructions_pose_vocal")) : QJsonValue::Null);
    r.insert(QStringLiteral("justificatif"), t.value(QStringLiteral("justificatif")).isObject()
                                                 ? QJsonValue(justificatifJson(a, t.value(QStringLiteral("justificatif")).toObject()))
                                                 : QJsonValue::Null);

    // Takes the records of one collection whose `travail` is this id and passes each through the
    // given view. `vue` is `auto` because each lambda has its own type. An empty collection gives
    // an empty array, and the order is the one `ou` returns.
    const auto liste = [&](const Collection &collection, auto vue) {
        QJsonArray l;
        for (const QJsonObject *o : collection.ou(QStringLiteral("travail"), id))
            l.append(vue(*o));
        return l;
    };
    r.insert(QStringLiteral("elements"), liste(a.elements, [&](const QJsonObject &o) { return elementJson(a, o); }));
    r.insert(QStringLiteral("points_de_vente"), liste(a.pointsDeVente, [&](const QJsonObject &o) { return pointDeVenteJson(a, o); }));
    r.insert(QStringLiteral("bats"), liste(a.bats, [&](const QJsonObject &o) { return batJson(a, o); }));
    r.insert(QStringLiteral("photos"), liste(a.photos, [](const QJsonObject &o) { return photoJson(o); }));
    r.insert(QStringLiteral("bons_livraison"), liste(a.bonsLivraison, [&](const QJsonObject &o) { return bonLivraisonJson(a, o); }));
    r.insert(QStringLiteral("historique"), liste(a.evenements, [&](const QJsonObject &o) { return evenementJson(a, o); }));

    QJsonArray besoins;
    // Needs are grouped by article for the whole travail, while `besoin_matiere` in each element
    // covers that element alone. `b.article` is dereferenced without a test, so `besoinsMatiere`
    // must return only needs with an article.
    for (const BesoinArticle &b : besoinsMatiere(a, t))
        besoins.append(QJsonObject{{QStringLiteral("article"), articleCourtJson(*b.article)},
                                   {QStringLiteral("quantite"), b.quantite},
                                   {QStringLiteral("suffisant"), b.suffisant()}});
    r.insert(QStringLiteral("besoins_matiere"), besoins);
    return r;
}

QJsonObject carteJson(const Atelier &a, const QJsonObject &t, int utilisateur)
{
    const int id = t.value(QStringLiteral("id")).toInt();
    const QString statut = t.value(QStringLiteral("statut")).toString();
    const int etape = etapeDe(statut);
    const QJsonObject *client = a.clients.trouver(t.value(QStringLiteral("client")).toInt());

    QStringList machines;
    for (const QJsonObject *e : a.elements.ou(QStringLiteral("travail"), id))
        if (const QJsonObject *m = a.machines.trouver(e->value(QStringLiteral("machine")).toInt(-1))) {
            const QString nom = m->value(QStringLiteral("nom_court")).toString();
            // Several elements often share a machine: each short name is listed once, in the order
            // first met. Elements whose machine is not found add nothing. Two machines with the
            // same short name would show as one.
            if (!machines.contains(nom))
                machines.append(nom);
        }

    // L'action suivante : la première possible, sinon la première offerte.
    QJsonValue action = QJsonValue::Null;
    const QList<ActionOfferte> offertes = actionsPour(a, t, utilisateur);
    // For example, with "annuler", then A blocked, then B free, the card shows B. The order of
    // `offertes` decides between several free actions, so changing it changes the cards.
    for (const ActionOfferte &o : offertes)
        if (o.blocages.isEmpty() && o.action->code != QLatin1String("annuler")) {
            action = QJsonObject{{QStringLiteral("code"), o.action->code}, {QStringLiteral("libelle"), o.action->libelle}};
            break;
        }
    // Runs only when nothing was free: with A and B both blocked, the card shows A. The blocking
    // reasons are not included, so the card alone does not say that the action is held up. When
    // "annuler" is the only offer, the action stays null.
    if (action.isNull())
        for (const ActionOfferte &o : offertes)
            if (o.action->code != QLatin1String("annuler")) {
                action = QJsonObject{{QStringLiteral("code"), o.action->code}, {QStringLiteral("libelle"), o.action->libelle}};
                break;
            }

    // Null when nobody holds the travail, and also when the holder's id matches no account, since
    // `personneJson` then returns null.
    const std::optional<int> tenu = responsable(t);
    // Here `client` is just a name, whereas `travailJson` sends an object under the same key: the
    // two results are not interchangeable.
    QJsonObject r{{QStringLiteral("id"), id},
                  {QStringLiteral("reference"), texte(t, QStringLiteral("reference"))},
                  {QStringLiteral("titre"), texte(t, QStringLiteral("titre"))},
                  {QStringLiteral("client"), client ? client->value(QStringLiteral("nom")).toString() : QString()},
                  {QStringLiteral("priorite"), t.value(QStringLiteral("priorite")).toInt(1)},
                  {QStringLiteral("statut"), statut},
                  {QStringLiteral("statut_libelle"), libelleStatut(statut)},
                  {QStringLiteral("numero_etape"), etape > 0 ? QJsonValue(etape) : QJsonValue::Null},
                  {QStringLiteral("en_retard"), enRetard(a, t)},
                  {QStringLiteral("pose_requise"), t.value(QStringLiteral("pose_requise")).toBool()},
                  {QStringLiteral("machines"), QJsonArray::fromStringList(machines)},
                  {QStringLiteral("responsable"), tenu ? personneJson(a, *tenu) : QJsonValue(QJsonValue::Null)},
                  {QStringLiteral("action"), action},
                  {QStringLiteral("type_travail"), texte(t, QStringLiteral("type_travail"), QStringLiteral("grand_format"))},
                  {QStringLiteral("pause"), t.value(QStringLiteral("pause")).isObject() ? t.value(QStringLiteral("pause")) : QJsonValue::Null}};
    recopier(r, t, {"date_livraison", "date_pose"});
    // Same rule as the full sheet, with the quote amount only: the key is absent for those without
    // the right.
    if (a.peut(utilisateur, QStringLiteral("voir_montants")))
        recopier(r, t, {"devis_montant_ht"});
    return r;
}

QString libelleTypeTravail(const QString &code)
{
    // These codes are the values stored in `type_travail`. An unlisted code is returned unchanged,
    // so a new type still displays before it is given a label here.
    static const QHash<QString, QString> libelles{
        {QStringLiteral("grand_format"), QStringLiteral("Grand format")},
        {QStringLiteral("habillage_vehicule"), QStringLiteral("Habillage véhicule")},
        {QStringLiteral("plv"), QStringLiteral("PLV")},
        {QStringLiteral("habillage_pdv"), QStringLiteral("Habillage PDV")},
        {QStringLiteral("autre"), QStringLiteral("Autre")},
    };
    return libelles.value(code, code);
}

QString libelleFinitionServeur(const QString &code)
{
    // Labels are in lower case, unlike the types above. An unknown finishing code is returned as
    // it stands.
    static const QHash<QString, QString> libelles{
        {QStringLiteral("oeillets"), QStringLiteral("œillets")},
        {QStringLiteral("ourlet"), QStringLiteral("ourlet / soudure")},
        {QStringLiteral("fourreaux"), QStringLiteral("fourreaux")},
        {QStringLiteral("lamination"), QStringLiteral("lamination")},
        {QStringLiteral("decoupe"), QStringLiteral("découpe à la forme")},
        {QStringLiteral("echenillage"), QStringLiteral("échenillage")},
        {QStringLiteral("contrecollage"), QStringLiteral("contrecollage")},
        {QStringLiteral("assemblage"), QStringLiteral("assemblage des lés")},
    };
    return libelles.value(code, code);
}

} // namespace serveur_local
