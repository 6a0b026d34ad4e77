// Façade : notifications, travaux, production, éléments, machines, coûts, facturation et fichiers.

#include "api/orvane.h"

#include <QUrl>

#include <stdexcept>

using namespace modeles;
// ::Parametres est la requête ou les champs du client, à ne pas confondre avec modeles::Parametres.

// ---- Notifications et version publiée ----

QCoro::Task<std::optional<VersionPubliee>> Orvane::versionPubliee()
{
    // Nothing is caught here, so a failed request reaches the caller as an exception and stays
    // distinct from the empty result, which means that no build is published.
    const QJsonValue reponse = co_await _client.get(QStringLiteral("application/"));
    // Sans numéro publié, il n'y a pas de version à proposer : ce n'est pas une panne.
    const QJsonValue build = reponse.toObject().value(QLatin1String("build"));
    // On a reply that is not an object, toObject() gives an empty object, so reading build
    // beforehand is harmless and yields undefined.
    if (!reponse.isObject() || build.isUndefined() || build.isNull())
        co_return std::nullopt;
    co_return VersionPubliee::json(reponse.toObject());
}

QCoro::Task<QList<NotificationOrvane>> Orvane::notifications()
{
    co_return liste<NotificationOrvane>(_resultats(co_await _client.get(QStringLiteral("notifications/"))));
}

QCoro::Task<qint64> Orvane::compteurNotifications()
{
    const QJsonValue reponse = co_await _client.get(QStringLiteral("notifications/compteur/"));
    // The count is read as a required integer; no default such as 0 is substituted here when the
    // key is missing.
    co_return lireEntierRequis(_objet(reponse), QStringLiteral("non_lues"));
}

// Three cases must stay distinct: no list sends no "ids" key, an empty list sends "ids": [], and a
// list of 4 and 9 sends "ids": [4, 9]. Testing for emptiness instead of presence would merge the
// first two.
QCoro::Task<qint64> Orvane::lireNotifications(std::optional<QList<qint64>> ids)
{
    Corps corps;
    if (ids) {
        QJsonArray tableau;
        for (const qint64 id : *ids)
            tableau.append(id);
        corps.inserer(QStringLiteral("ids"), tableau);
    }
    const QJsonValue reponse = co_await _client.post(QStringLiteral("notifications/lire/"), corps);
    // The reply carries the same non_lues value as compteurNotifications(), so a caller can
    // refresh its counter without a second request.
    co_return lireEntierRequis(_objet(reponse), QStringLiteral("non_lues"));
}

// ---- Travaux ----

QCoro::Task<QList<TravailCarte>> Orvane::travaux(QString filtre, bool mesTravaux, QString recherche, bool tous)
{
    ::Parametres requete;
    // A search made only of spaces is treated as no search at all.
    const QString texte = recherche.trimmed();
    if (!texte.isEmpty())
        requete.append({QStringLiteral("recherche"), texte});
    // The filter value "tous" stands for no filter and is never sent. It is unrelated to the
    // boolean tous below, which goes out as a separate flag under that name.
    if (filtre != u"tous")
        requete.append({QStringLiteral("filtre"), filtre});
    _drapeau(requete, QStringLiteral("mes_travaux"), mesTravaux);
    _drapeau(requete, QStringLiteral("tous"), tous);
    co_return liste<TravailCarte>(_resultats(co_await _client.get(QStringLiteral("travaux/"), requete)));
}

QCoro::Task<Travail> Orvane::travail(qint64 id)
{
    co_return _enregistrement<Travail>(co_await _client.get(_chemin(QStringLiteral("travaux/"), id)));
}

QCoro::Task<Travail> Orvane::creerTravail(Corps travail)
{
    // A Corps goes to the client directly; methods that take a QJsonObject convert it with
    // _corps() first.
    co_return _enregistrement<Travail>(co_await _client.post(QStringLiteral("travaux/"), travail));
}

QCoro::Task<Travail> Orvane::modifierTravail(qint64 id, Corps champs)
{
    co_return _enregistrement<Travail>(co_await _client.patch(_chemin(QStringLiteral("travaux/"), id), champs));
}

// The steps run in order: check and encode the code, build the body, post, then read the updated
// Travail. The exception for a refused code is raised inside the coroutine, so the caller receives
// it when awaiting the task, not at the call itself, and no request has been made.
QCoro::Task<Travail> Orvane::transition(qint64 id, QString code, QString commentaire,
                                        std::optional<QJsonObject> donnees)
{
    // Le code vient du serveur, mais il ne doit jamais sortir de son segment de chemin :
    // tout est encodé, et « . », « .. » ou rien, que l'adresse résoudrait en remontant, sont refusés.
    if (code.isEmpty() || code == u"." || code == u"..")
        throw std::invalid_argument("code d'action qui ne peut pas être un segment de chemin");
    // toPercentEncoding() turns "a/b" into "a%2Fb" but leaves dots as they are, which is why the
    // dot segments have to be refused before this point. Its result is plain ASCII, so the Latin-1
    // conversion loses nothing.
    const QString segment = QString::fromLatin1(QUrl::toPercentEncoding(code));
    Corps corps;
    const QString texte = commentaire.trimmed();
    if (!texte.isEmpty())
        corps.inserer(QStringLiteral("commentaire"), texte);
    // This merge has to follow the insertion above. With the argument "ok" and a "commentaire" of
    // "vu" in donnees, "vu" is sent; in the reverse order the argument would win.
    if (donnees) {
        // Un « commentaire » des données remplace celui de l'argument.
        for (auto it = donnees->begin(); it != donnees->end(); ++it)
            corps.inserer(it.key(), it.value());
    }
    const QJsonValue reponse =
        co_await _client.post(_chemin(QStringLiteral("travaux/"), id, u"/transitions/" + segment + u'/'), corps);
    co_return _enregistrement<Travail>(reponse);
}

// The target status travels in the body, so it needs none of the segment checks of transition().
// The comment is always sent, even empty, whereas transition() leaves a blank one out.
QCoro::Task<Travail> Orvane::revenir(qint64 id, QString statut, QString commentaire)
{
    const Corps corps{
        {QStringLiteral("statut"), statut},
        {QStringLiteral("commentaire"), commentaire.trimmed()},
    };
    co_return _enregistrement<Travail>(
        co_await _client.post(_chemin(QStringLiteral("travaux/"), id, QStringLiteral("/revenir/")), corps));
}

QCoro::Task<Travail> Orvane::pause(qint64 id)
{
    // The address alone says what to do, so the body is empty; reprendre() and
    // justificatifEnvoye() do the same.
    co_return _enregistrement<Travail>(
        co_await _client.post(_chemin(QStringLiteral("travaux/"), id, QStringLiteral("/pause/")), Corps{}));
}

QCoro::Task<Travail> Orvane::reprendre(qint64 id)
{
    co_return _enregistrement<Travail>(co_await _client.post(
        _chemin(QStringLiteral("travaux/"), id, QStringLiteral("/reprendre/")), Corps{}));
}

// The reply is returned as raw JSON, not as a Travail. A message of spaces is still posted, as an
// empty string, so a caller that wants to refuse blank messages must test beforehand.
QCoro::Task<QJsonValue> Orvane::commenter(qint64 id, QString message)
{
    const Corps corps{{QStringLiteral("message"), message.trimmed()}};
    co_return co_await _client.post(_chemin(QStringLiteral("travaux/"), id, QStringLiteral("/commentaires/")), corps);
}

QCoro::Task<PointDeVente> Orvane::ajouterPointDeVente(qint64 id, Corps pointDeVente)
{
    co_return _enregistrement<PointDeVente>(co_await _client.post(
        _chemin(QStringLiteral("travaux/"), id, QStringLiteral("/points-de-vente/")), pointDeVente));
}

QCoro::Task<Photo> Orvane::ajouterPhoto(qint64 id, QString moment, QByteArray image, QString nomFichier,
                                        std::optional<qint64> pointDeVente)
{
    ::Parametres champs{{QStringLiteral("moment"), moment}};
    // The fields that accompany a file are text pairs, so the number is written out as a string;
    // without a point de vente the key is absent.
    if (pointDeVente)
        champs.append({QStringLiteral("point_de_vente"), QString::number(*pointDeVente)});
    co_return _enregistrement<Photo>(
        co_await _client.envoyerFichier(_chemin(QStringLiteral("travaux/"), id, QStringLiteral("/photos/")),
                                        std::move(nomFichier), std::move(image), champs));
}

// The bytes come before the name in this signature, as in ajouterPhoto(), but envoyerFichier()
// wants the name first. The note is sent beside the file only if something remains after trimming.
QCoro::Task<Bat> Orvane::deposerBat(qint64 id, QByteArray octets, QString nomFichier, QString note)
{
    ::Parametres champs;
    const QString texte = note.trimmed();
    if (!texte.isEmpty())
        champs.append({QStringLiteral("note"), texte});
    co_return _enregistrement<Bat>(
        co_await _client.envoyerFichier(_chemin(QStringLiteral("travaux/"), id, QStringLiteral("/bats/")),
                                        std::move(nomFichier), std::move(octets), champs));
}

QCoro::Task<Travail> Orvane::envoyerMessageVocal(qint64 id, QByteArray audio, QString nomFichier,
                                                 qint64 dureeSecondes)
{
    // The duration is a whole number of seconds written as text: one minute and a quarter is "75".
    const ::Parametres champs{{QStringLiteral("duree"), QString::number(dureeSecondes)}};
    co_return _enregistrement<Travail>(co_await _client.envoyerFichier(
        _chemin(QStringLiteral("travaux/"), id, QStringLiteral("/instructions-pose/vocal/")), std::move(nomFichier),
        std::move(audio), champs));
}

// The address is the one used for sending the message; only the DELETE verb differs. The reply is
// read as a full Travail, so the caller can replace the one it holds.
QCoro::Task<Travail> Orvane::supprimerMessageVocal(qint64 id)
{
    co_return _enregistrement<Travail>(co_await _client.delete_(
        _chemin(QStringLiteral("travaux/"), id, QStringLiteral("/instructions-pose/vocal/"))));
}

QCoro::Task<Travail> Orvane::ajouterTemps(qint64 id, QJsonObject temps)
{
    co_return _enregistrement<Travail>(co_await _client.post(
        _chemin(QStringLiteral("travaux/"), id, QStringLiteral("/temps/")), _corps(temps)));
}

QCoro::Task<Travail> Orvane::ajouterFrais(qint64 id, QString libelle, double montant)
{
    // libelle is sent exactly as given, without the trimming applied to notes and comments.
    // modifierFrais() sends the same two keys, so a change of format belongs in both.
    const Corps corps{
        {QStringLiteral("libelle"), libelle},
        {QStringLiteral("montant_ht"), _montant(montant)},
    };
    co_return _enregistrement<Travail>(
        co_await _client.post(_chemin(QStringLiteral("travaux/"), id, QStringLiteral("/frais/")), corps));
}

QCoro::Task<BonLivraison> Orvane::creerBonLivraison(qint64 id, QJsonObject bon)
{
    co_return _enregistrement<BonLivraison>(co_await _client.post(
        _chemin(QStringLiteral("travaux/"), id, QStringLiteral("/bons-livraison/")), _corps(bon)));
}

QCoro::Task<Justificatif> Orvane::justificatifEnvoye(qint64 id)
{
    co_return _enregistrement<Justificatif>(co_await _client.post(
        _chemin(QStringLiteral("travaux/"), id, QStringLiteral("/justificatif/envoye/")), Corps{}));
}

QCoro::Task<QByteArray> Orvane::briefPdf(qint64 id)
{
    // telecharger() yields the bytes of the document; no JSON is read from the reply, here or in
    // briefExcel().
    co_return co_await _client.telecharger(_chemin(QStringLiteral("travaux/"), id, QStringLiteral("/brief/pdf/")));
}

QCoro::Task<QByteArray> Orvane::briefExcel(qint64 id)
{
    co_return co_await _client.telecharger(_chemin(QStringLiteral("travaux/"), id, QStringLiteral("/brief/xlsx/")));
}

// ---- Production, points de vente, bons de livraison et éléments ----

QCoro::Task<QList<ColonneProduction>> Orvane::production(QString filtre)
{
    ::Parametres requete;
    // Same convention as in travaux(): "tous" means that no filter is sent.
    if (filtre != u"tous")
        requete.append({QStringLiteral("filtre"), filtre});
    // Liste nue seulement : un objet, même avec « results », ne donne aucune colonne.
    co_return liste<ColonneProduction>(co_await _client.get(QStringLiteral("production/"), requete));
}

// The id designates a point de vente, yet the reply is the whole Travail, so the caller should
// refresh the Travail and not just the point.
QCoro::Task<Travail> Orvane::deciderBriefDuPoint(qint64 pointDeVente, QString decision, QString commentaire)
{
    Corps corps{{QStringLiteral("decision"), decision}};
    const QString texte = commentaire.trimmed();
    if (!texte.isEmpty())
        corps.inserer(QStringLiteral("commentaire"), texte);
    co_return _enregistrement<Travail>(co_await _client.post(
        _chemin(QStringLiteral("points-de-vente/"), pointDeVente, QStringLiteral("/brief/")), corps));
}

// The id is that of the bon itself. creerBonLivraison() takes the id of the Travail instead; both
// are plain qint64, so the compiler will not notice a mix-up.
QCoro::Task<BonLivraison> Orvane::modifierBonLivraison(qint64 id, QJsonObject bon)
{
    co_return _enregistrement<BonLivraison>(
        co_await _client.patch(_chemin(QStringLiteral("bons-livraison/"), id), _corps(bon)));
}

QCoro::Task<ElementTravail> Orvane::marquerImprime(qint64 element, double consommation, double gache)
{
    // Both quantities are always sent, zeros included. marquerRecue() relies on this to post an
    // explicit 0 for each.
    const Corps corps{
        {QStringLiteral("consommation"), _quantite(consommation)},
        {QStringLiteral("gache"), _quantite(gache)},
    };
    co_return _enregistrement<ElementTravail>(
        co_await _client.post(_chemin(QStringLiteral("elements/"), element, QStringLiteral("/imprime/")), corps));
}

QCoro::Task<ElementTravail> Orvane::marquerRecue(qint64 element)
{
    // Un élément sous-traité reçu : marqué imprimé sans consommation ni gâche.
    co_return co_await marquerImprime(element, 0, 0);
}

// Deletes what marquerImprime() posted at the same address. As marquerRecue() goes through that
// method, this also undoes a reception.
QCoro::Task<ElementTravail> Orvane::annulerImpression(qint64 element)
{
    co_return _enregistrement<ElementTravail>(
        co_await _client.delete_(_chemin(QStringLiteral("elements/"), element, QStringLiteral("/imprime/"))));
}

QCoro::Task<ElementTravail> Orvane::exemplaires(qint64 element, qint64 imprimes)
{
    // The count is sent as given; nothing is added here to an earlier count.
    const Corps corps{{QStringLiteral("exemplaires"), imprimes}};
    co_return _enregistrement<ElementTravail>(co_await _client.post(
        _chemin(QStringLiteral("elements/"), element, QStringLiteral("/exemplaires/")), corps));
}

// The whole Travail comes back rather than one element, which matters when autres_elements is true
// and the change concerns more than the element named in the address.
QCoro::Task<Travail> Orvane::changerMatiere(qint64 element, qint64 article, bool autresElements)
{
    const Corps corps{
        {QStringLiteral("matiere"), article},
        {QStringLiteral("autres_elements"), autresElements},
    };
    co_return _enregistrement<Travail>(
        co_await _client.post(_chemin(QStringLiteral("elements/"), element, QStringLiteral("/matiere/")), corps));
}

QCoro::Task<QJsonValue> Orvane::sousTraitance(qint64 element, QJsonObject champs)
{
    // The reply is returned unconverted, so the caller cannot take an ElementTravail from it
    // directly.
    co_return co_await _client.patch(_chemin(QStringLiteral("elements/"), element), _corps(champs));
}

// ---- Machines, clients, équipe et coûts ----

QCoro::Task<QList<Machine>> Orvane::machinesActives()
{
    co_return liste<Machine>(co_await _client.get(QStringLiteral("machines/")));
}

QCoro::Task<QList<Machine>> Orvane::machines()
{
    // The machines are taken from the dashboard reply, so each call loads the whole dashboard.
    // machinesActives() queries a separate address, and the two lists need not match.
    const TableauDeBord tableau = co_await tableauDeBord();
    // QList shares its data, so returning this member of a local copies no machine.
    co_return tableau.machines;
}

QCoro::Task<QJsonValue> Orvane::changerEtatMachine(qint64 machine, QString statut, QString note,
                                                   std::optional<double> vitesseM2H)
{
    // Status and note always go together: calling with an empty note sends an empty note.
    Corps corps{
        {QStringLiteral("statut"), statut},
        {QStringLiteral("note_statut"), note},
    };
    // An absent speed leaves the key out, whereas modifierCoutsMachine() below sends null for an
    // absent cost. Do not align one on the other: a missing key and a null are different requests.
    if (vitesseM2H)
        corps.inserer(QStringLiteral("vitesse_m2_h"), _vitesse(*vitesseM2H));
    co_return co_await _client.patch(_chemin(QStringLiteral("machines/"), machine), corps);
}

QCoro::Task<QJsonValue> Orvane::modifierCoutsMachine(qint64 machine, std::optional<double> coutEncreM2,
                                                     std::optional<double> coutMachineM2)
{
    // Les deux clés partent toujours : null efface le coût.
    const auto cout = [](const std::optional<double> &valeur) {
        // Both branches are wrapped in QJsonValue so that the conditional has a single type. A
        // cost of 0 is a value and goes through _montant(); only an empty optional becomes null.
        return valeur ? QJsonValue(_montant(*valeur)) : QJsonValue(QJsonValue::Null);
    };
    // Because of this, changing one cost requires passing the other again: an ink cost of 1.5 with
    // no machine cost sets the first and erases the second.
    const Corps corps{
        {QStringLiteral("cout_encre_m2"), cout(coutEncreM2)},
        {QStringLiteral("cout_machine_m2"), cout(coutMachineM2)},
    };
    co_return co_await _client.patch(_chemin(QStringLiteral("machines/"), machine), corps);
}

QCoro::Task<QList<Client>> Orvane::clients()
{
    co_return liste<Client>(co_await _client.get(QStringLiteral("clients/")));
}

QCoro::Task<Client> Orvane::creerClient(QJsonObject client)
{
    co_return _enregistrement<Client>(co_await _client.post(QStringLiteral("clients/"), _corps(client)));
}

QCoro::Task<QList<Personne>> Orvane::equipe()
{
    co_return liste<Personne>(co_await _client.get(QStringLiteral("equipe/")));
}

QCoro::Task<ReferencesCouts> Orvane::referencesCouts()
{
    co_return _enregistrement<ReferencesCouts>(co_await _client.get(QStringLiteral("couts/references/")));
}

// temps is the id of the time entry, not of the Travail it belongs to; the reply is nevertheless
// the whole Travail. supprimerTemps(), modifierFrais() and supprimerFrais() follow the same rule
// with their own ids.
QCoro::Task<Travail> Orvane::modifierTemps(qint64 temps, QJsonObject champs)
{
    co_return _enregistrement<Travail>(
        co_await _client.patch(_chemin(QStringLiteral("temps/"), temps), _corps(champs)));
}

QCoro::Task<Travail> Orvane::supprimerTemps(qint64 temps)
{
    co_return _enregistrement<Travail>(co_await _client.delete_(_chemin(QStringLiteral("temps/"), temps)));
}

QCoro::Task<Travail> Orvane::modifierFrais(qint64 frais, QString libelle, double montant)
{
    const Corps corps{
        {QStringLiteral("libelle"), libelle},
        {QStringLiteral("montant_ht"), _montant(montant)},
    };
    co_return _enregistrement<Travail>(co_await _client.patch(_chemin(QStringLiteral("frais/"), frais), corps));
}

QCoro::Task<Travail> Orvane::supprimerFrais(qint64 frais)
{
    co_return _enregistrement<Travail>(co_await _client.delete_(_chemin(QStringLiteral("frais/"), frais)));
}

// ---- Tableau de bord, tâches, facturation, rapports et fichiers ----

QCoro::Task<TableauDeBord> Orvane::tableauDeBord()
{
    // machines() also depends on this reply, so a change to its machine list affects both.
    co_return _enregistrement<TableauDeBord>(co_await _client.get(QStringLiteral("tableau-de-bord/")));
}

QCoro::Task<Taches> Orvane::taches()
{
    co_return _enregistrement<Taches>(co_await _client.get(QStringLiteral("taches/")));
}

QCoro::Task<QList<TravailAFacturer>> Orvane::travauxAFacturer(std::optional<QDate> du, std::optional<QDate> au,
                                                              QList<qint64> clients, QStringList etats)
{
    ::Parametres requete;
    // An empty client list is left out of the query, unlike an empty list of states further down.
    // States "a" and "b" are sent as "a,b", so a state code must not itself contain a comma.
    if (!clients.isEmpty())
        requete.append({QStringLiteral("clients"), _joindre(clients)});
    if (du)
        requete.append({QStringLiteral("du"), _jour(*du)});
    if (au)
        requete.append({QStringLiteral("au"), _jour(*au)});
    // « etats » part toujours, vide quand aucun état n'est choisi.
    requete.append({QStringLiteral("etats"), etats.join(QLatin1Char(','))});
    co_return liste<TravailAFacturer>(co_await _client.get(QStringLiteral("facturation/travaux/"), requete));
}

QCoro::Task<QByteArray> Orvane::exporterFacturation(QList<qint64> travaux, bool detail)
{
    // The ids keep the order and any duplicates of the list received; an empty list is sent as an
    // empty array.
    QJsonArray ids;
    for (const qint64 id : travaux)
        ids.append(id);
    const Corps corps{
        {QStringLiteral("travaux"), ids},
        {QStringLiteral("detail"), detail},
    };
    // Only the body is given: the address is not chosen here, unlike in the other downloads. The
    // result is the bytes of the export.
    co_return co_await _client.telechargerApres(corps);
}

QCoro::Task<RapportMarges> Orvane::rapportMarges(QDate du, QDate au)
{
    // Both bounds are required here, while travauxAFacturer() accepts an open period.
    const ::Parametres requete{{QStringLiteral("du"), _jour(du)}, {QStringLiteral("au"), _jour(au)}};
    co_return _enregistrement<RapportMarges>(co_await _client.get(QStringLiteral("rapports/marges/"), requete));
}

QCoro::Task<QByteArray> Orvane::rapportMargesCsv(QDate du, QDate au)
{
    // La requête est écrite dans le chemin, telle que le serveur l'attend.
    co_return co_await _client.telecharger(u"rapports/marges/csv/?du=" + _jour(du) + u"&au=" + _jour(au));
}

QCoro::Task<QByteArray> Orvane::fichier(QString url)
{
    // The address is handed over unchanged, so it must already be in the form that telecharger()
    // takes.
    co_return co_await _client.telecharger(std::move(url));
}
