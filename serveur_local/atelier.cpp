/*
 * Loads a workshop's data from JSON into memory, then holds its records, accounts and open
 * sessions while the program runs. Atelier::charger reads a file or a folder, turns relative dates
 * into real ones and spreads the records over Collections; nested lists become flat records that
 * point back to their parent by id. Wrong data stops the load with an exception, so no half-filled
 * workshop comes out of it. Afterwards passwords are checked against salted PBKDF2 imprints, a
 * session is found by the hash of its token, and rights are read from the account's role at each
 * call.
 */
#include "serveur_local/atelier.h"

#include "serveur_local/documents.h"
#include "serveur_local/http.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <stdexcept>

namespace serveur_local {

namespace {

// Sets the price of each password check and change. The file's passwords are hashed at each load,
// so loading time grows with the number of accounts times this value.
constexpr int iterationsPbkdf2 = 10000;

// The size must be a multiple of 4: the buffer starts uninitialised and is filled by whole 32-bit
// words, so 16 bytes take 4 words, while the last 2 bytes of 18 would never be written.
QByteArray aleatoire(int taille)
{
    QByteArray octets(taille, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(octets.data()), taille / 4);
    return octets;
}

[[noreturn]] void echec(const QString &message)
{
    throw std::runtime_error(message.toStdString());
}

// Les dates du fichier peuvent être relatives au jour du lancement : « J », « J+5 », « J-2T14:30 »,
// pour que l'exemple garde des retards et des échéances parlantes.
QJsonValue resoudreDates(const QJsonValue &valeur, const QDate &jour)
{
    // The whole string has to match, so « J+5 jours » stays a plain text, but a field holding just
    // « J » does become a date. The time needs two digits for the hour and two for the minutes.
    static const QRegularExpression relatif(QStringLiteral("^J(?:([+-])(\\d{1,4}))?(?:T(\\d{2}):(\\d{2}))?$"));
    if (valeur.isString()) {
        const QRegularExpressionMatch m = relatif.match(valeur.toString());
        if (!m.hasMatch())
            return valeur;
        // No offset means the day itself; the sign is captured apart from the digits and applied
        // afterwards.
        int decalage = m.captured(2).isEmpty() ? 0 : m.captured(2).toInt();
        if (m.captured(1) == QLatin1String("-"))
            decalage = -decalage;
        const QDate date = jour.addDays(decalage);
        if (m.captured(3).isEmpty())
            return date.toString(Qt::ISODate);
        // The time is read as local and stored in UTC. With 10 March as the day, « J-2T14:30 » is
        // 8 March at 14:30 here, written 2026-03-08T13:30:00Z on a machine one hour ahead of UTC.
        // A date without a time is not converted, which keeps it from sliding to the day before.
        const QDateTime local(date, QTime(m.captured(3).toInt(), m.captured(4).toInt()));
        return local.toUTC().toString(Qt::ISODate);
    }
    if (valeur.isArray()) {
        QJsonArray liste;
        for (const QJsonValue &v : valeur.toArray())
            liste.append(resoudreDates(v, jour));
        return liste;
    }
    if (valeur.isObject()) {
        QJsonObject objet = valeur.toObject();
        // Only values are replaced, in a copy of the object; no key is added or removed, so the
        // iterator stays good during the walk.
        for (auto it = objet.begin(); it != objet.end(); ++it)
            it.value() = resoudreDates(it.value(), jour);
        return objet;
    }
    return valeur;
}

// A missing or null key counts as an empty list, which makes each collection optional in the data.
// Any other type is refused rather than read as empty.
QJsonArray liste(const QJsonObject &objet, const QString &cle)
{
    const QJsonValue v = objet.value(cle);
    if (v.isUndefined() || v.isNull())
        return {};
    if (!v.isArray())
        echec(QStringLiteral("« %1 » doit être une liste.").arg(cle));
    return v.toArray();
}

// Relève les liens « /media/… » des enregistrements pour leur donner un contenu d'exemple.
void releverLiens(const QJsonValue &valeur, QStringList &liens)
{
    if (valeur.isObject()) {
        const QJsonObject objet = valeur.toObject();
        const QString url = objet.value(QStringLiteral("url")).toString();
        if (url.startsWith(QLatin1String("/media/")))
            liens.append(url);
        for (const QJsonValue &v : objet)
            releverLiens(v, liens);
    } else if (valeur.isArray()) {
        for (const QJsonValue &v : valeur.toArray())
            releverLiens(v, liens);
    }
}

// Un fichier de données : un objet JSON dont chaque clé est une collection de l'atelier.
QJsonObject lireFichierDonnees(const QString &chemin)
{
    QFile fichier(chemin);
    if (!fichier.open(QIODevice::ReadOnly))
        echec(QStringLiteral("Impossible d’ouvrir le fichier de données %1 : %2").arg(chemin, fichier.errorString()));
    QJsonParseError erreur;
    const QJsonDocument document = QJsonDocument::fromJson(fichier.readAll(), &erreur);
    if (erreur.error != QJsonParseError::NoError || !document.isObject())
        echec(QStringLiteral("Fichier de données illisible : %1 (%2, position %3).")
                  .arg(chemin, erreur.errorString())
                  .arg(erreur.offset));
    return document.object();
}

// Les données de l'atelier : un fichier, ou un dossier d'un fichier par domaine (« travaux.json »…),
// lus dans l'ordre des domaines puis les autres par nom. Une collection ne vient que d'un fichier.
QJsonObject lireDonnees(const QString &chemin)
{
    static const QStringList ordre{QStringLiteral("administration"), QStringLiteral("stock"),
                                   QStringLiteral("travaux"), QStringLiteral("banques"), QStringLiteral("vehicules"),
                                   QStringLiteral("notifications"), QStringLiteral("conges"),
                                   QStringLiteral("pilotage")};
    const QFileInfo info(chemin);
    if (!info.isDir())
        return lireFichierDonnees(chemin);

    QStringList noms = QDir(chemin).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    if (noms.isEmpty())
        echec(QStringLiteral("Aucun fichier de données dans %1.").arg(chemin));
    // Names outside the list all get the rank 8, its size, and so come last. From autres, stock
    // and zones the order is stock (1), autres (8), zones (8).
    const auto rang = [&](const QString &nom) {
        const qsizetype i = ordre.indexOf(QFileInfo(nom).completeBaseName());
        return i < 0 ? ordre.size() : i;
    };
    // The sort must be stable: files of equal rank keep the name order given by entryList.
    std::stable_sort(noms.begin(), noms.end(), [&](const QString &a, const QString &b) { return rang(a) < rang(b); });

    QJsonObject donnees;
    QHash<QString, QString> origine;
    for (const QString &nom : noms) {
        const QJsonObject fichier = lireFichierDonnees(QDir(chemin).filePath(nom));
        for (auto it = fichier.begin(); it != fichier.end(); ++it) {
            // Checked before inserting, because QJsonObject::insert would silently replace the
            // first file's collection. The file of origin is kept only to name both files in the
            // message.
            if (origine.contains(it.key()))
                echec(QStringLiteral("« %1 » est à la fois dans %2 et dans %3.").arg(it.key(), origine.value(it.key()), nom));
            origine.insert(it.key(), nom);
            donnees.insert(it.key(), it.value());
        }
    }
    return donnees;
}

} // namespace

// ---- Collection ----

Collection::Collection(QString introuvable) : _introuvable(std::move(introuvable)) {}

// Gives null for an unknown id, where at() refuses the request instead. The pointer leads into
// items, so do not keep it once the record may have been removed.
QJsonObject *Collection::trouver(int id)
{
    auto it = items.find(id);
    return it == items.end() ? nullptr : &it.value();
}

const QJsonObject *Collection::trouver(int id) const
{
    auto it = items.constFind(id);
    return it == items.constEnd() ? nullptr : &it.value();
}

QJsonObject &Collection::at(int id)
{
    if (QJsonObject *o = trouver(id))
        return *o;
    // This call must not return: no record is left to give back as a reference.
    refuserIntrouvable(_introuvable);
}

const QJsonObject &Collection::at(int id) const
{
    if (const QJsonObject *o = trouver(id))
        return *o;
    refuserIntrouvable(_introuvable);
}

// Any « id » already in the object is overwritten. The counter only goes up and retirer does not
// lower it, so the number of a removed record is not handed out again by this method.
int Collection::ajouter(QJsonObject objet)
{
    const int id = ++_dernier;
    objet.insert(QStringLiteral("id"), id);
    items.insert(id, std::move(objet));
    return id;
}

void Collection::inserer(const QJsonObject &objet, const QString &nomCollection)
{
    const QJsonValue id = objet.value(QStringLiteral("id"));
    // toInt gives 0 for a number that is not whole, so 2.5 differs from its own conversion and is
    // refused, while 3.0 passes as 3. Zero and negative ids are refused too.
    if (!id.isDouble() || id.toDouble() != id.toInt() || id.toInt() <= 0)
        echec(QStringLiteral("%1 : chaque enregistrement doit avoir un « id » entier positif.").arg(nomCollection));
    if (items.contains(id.toInt()))
        echec(QStringLiteral("%1 : l’id %2 est en double.").arg(nomCollection).arg(id.toInt()));
    items.insert(id.toInt(), objet);
    // Keeps the counter at or above the highest id loaded, whatever the order of the file: after 7
    // then 3 it stays at 7, and ajouter gives 8.
    _dernier = std::max(_dernier, id.toInt());
}

bool Collection::retirer(int id)
{
    return items.remove(id) > 0;
}

// Searches by a link field such as « travail », going through the whole collection. A field that
// is missing or not an integer reads as -1, so -1 cannot serve as a value to look for. The
// pointers allow changes in place and must be dropped before items gains or loses a record.
QList<QJsonObject *> Collection::ou(const QString &cle, int valeur)
{
    QList<QJsonObject *> trouves;
    for (QJsonObject &o : items)
        if (o.value(cle).toInt(-1) == valeur)
            trouves.append(&o);
    return trouves;
}

QList<const QJsonObject *> Collection::ou(const QString &cle, int valeur) const
{
    QList<const QJsonObject *> trouves;
    for (const QJsonObject &o : items)
        if (o.value(cle).toInt(-1) == valeur)
            trouves.append(&o);
    return trouves;
}

// ---- Atelier ----

Atelier::Atelier()
    : roles(QStringLiteral("Rôle introuvable.")),
      utilisateurs(QStringLiteral("Utilisateur introuvable.")),
      clients(QStringLiteral("Client introuvable.")),
      fournisseurs(QStringLiteral("Fournisseur introuvable.")),
      machines(QStringLiteral("Machine introuvable.")),
      typesMatiere(QStringLiteral("Type de matière introuvable.")),
      articles(QStringLiteral("Article introuvable.")),
      travaux(QStringLiteral("Travail introuvable.")),
      elements(QStringLiteral("Élément introuvable.")),
      pointsDeVente(QStringLiteral("Point de vente introuvable.")),
      bats(QStringLiteral("BAT introuvable.")),
      photos(QStringLiteral("Photo introuvable.")),
      bonsLivraison(QStringLiteral("Bon de livraison introuvable.")),
      evenements(QStringLiteral("Événement introuvable.")),
      temps(QStringLiteral("Temps introuvable.")),
      frais(QStringLiteral("Frais introuvables.")),
      notifications(QStringLiteral("Notification introuvable.")),
      mouvements(QStringLiteral("Mouvement introuvable.")),
      piecesFournisseur(QStringLiteral("Pièce introuvable.")),
      conges(QStringLiteral("Congé introuvable.")),
      droitsConges(QStringLiteral("Droit de congé introuvable.")),
      magasins(QStringLiteral("Magasin introuvable.")),
      mobilierMagasins(QStringLiteral("Mobilier introuvable.")),
      vehicules(QStringLiteral("Véhicule introuvable."))
{
}

std::unique_ptr<Atelier> Atelier::charger(const QString &chemin, std::optional<QDate> jour)
{
    const QJsonObject donnees = lireDonnees(chemin);
    auto atelier = std::make_unique<Atelier>();
    // Has to come before the dates are resolved: aujourdhui() reads this field, and « J » would
    // otherwise follow the clock instead of the day asked for.
    atelier->jourFixe = jour;
    const QJsonObject racine = resoudreDates(donnees, atelier->aujourdhui()).toObject();

    // An error in any record throws out of charger, and the unique_ptr then frees what was already
    // loaded.
    const auto charger = [&](Collection &collection, const QString &cle) {
        for (const QJsonValue &v : liste(racine, cle)) {
            if (!v.isObject())
                echec(QStringLiteral("%1 : chaque élément doit être un objet.").arg(cle));
            collection.inserer(v.toObject(), cle);
        }
    };
    charger(atelier->roles, QStringLiteral("roles"));
    charger(atelier->clients, QStringLiteral("clients"));
    charger(atelier->fournisseurs, QStringLiteral("fournisseurs"));
    charger(atelier->machines, QStringLiteral("machines"));
    charger(atelier->typesMatiere, QStringLiteral("types_matiere"));
    charger(atelier->articles, QStringLiteral("articles"));
    charger(atelier->mouvements, QStringLiteral("mouvements"));
    charger(atelier->piecesFournisseur, QStringLiteral("pieces"));
    charger(atelier->notifications, QStringLiteral("notifications"));
    charger(atelier->conges, QStringLiteral("conges"));
    charger(atelier->droitsConges, QStringLiteral("droits_conges"));
    charger(atelier->vehicules, QStringLiteral("vehicules"));
    for (const QJsonValue &v : liste(racine, QStringLiteral("jours_feries")))
        atelier->joursFeries.append(v.toString());
    atelier->application = racine.value(QStringLiteral("application")).toObject();
    atelier->parametres = racine.value(QStringLiteral("parametres")).toObject();

    // Les comptes : le mot de passe du fichier n'est gardé que haché.
    for (const QJsonValue &v : liste(racine, QStringLiteral("utilisateurs"))) {
        QJsonObject u = v.toObject();
        // take removes the password from the record as it reads it, so the object stored just
        // after does not carry it.
        const QJsonValue motDePasse = u.take(QStringLiteral("mot_de_passe"));
        if (!motDePasse.isString() || motDePasse.toString().isEmpty())
            echec(QStringLiteral("utilisateurs : chaque compte doit avoir un « mot_de_passe »."));
        // Inserted first, so that the id is known to be valid and unique before an imprint is
        // filed under it.
        atelier->utilisateurs.inserer(u, QStringLiteral("utilisateurs"));
        atelier->changerMotDePasse(u.value(QStringLiteral("id")).toInt(), motDePasse.toString());
    }

    // Les travaux arrivent avec leurs listes imbriquées, comme les lit le client ;
    // en mémoire chaque liste devient une collection qui renvoie au travail.
    const QList<std::pair<QString, Collection *>> imbriques{
        {QStringLiteral("elements"), &atelier->elements},
        {QStringLiteral("points_de_vente"), &atelier->pointsDeVente},
        {QStringLiteral("bats"), &atelier->bats},
        {QStringLiteral("photos"), &atelier->photos},
        {QStringLiteral("bons_livraison"), &atelier->bonsLivraison},
        {QStringLiteral("historique"), &atelier->evenements},
        {QStringLiteral("temps"), &atelier->temps},
        {QStringLiteral("frais_divers"), &atelier->frais},
    };
    // Les travaux facturés du pilotage (marges, facturation) viennent de leur propre fichier.
    QJsonArray travaux = liste(racine, QStringLiteral("travaux"));
    // Both lists end up in the same collection, so an id may not appear in one and again in the
    // other.
    for (const QJsonValue &v : liste(racine, QStringLiteral("travaux_factures")))
        travaux.append(v);
    for (const QJsonValue &v : std::as_const(travaux)) {
        QJsonObject t = v.toObject();
        const int id = t.value(QStringLiteral("id")).toInt();
        // A work 12 holding the element 4 gives an element 4 with « travail » at 12, and a work 12
        // without its « elements » key. Ids of nested records must therefore be unique across all
        // works, not just within one.
        for (const auto &[cle, collection] : imbriques) {
            for (const QJsonValue &item : liste(t, cle)) {
                QJsonObject o = item.toObject();
                o.insert(QStringLiteral("travail"), id);
                collection->inserer(o, QStringLiteral("travaux › ") + cle);
            }
            t.remove(cle);
        }
        // The id of the work is only checked here, after its nested records went in; a bad one
        // still stops the whole load.
        atelier->travaux.inserer(t, QStringLiteral("travaux"));
    }

    // Les magasins arrivent avec leur mobilier, rangé à part en mémoire comme les éléments.
    for (const QJsonValue &v : liste(racine, QStringLiteral("magasins"))) {
        QJsonObject m = v.toObject();
        const int id = m.value(QStringLiteral("id")).toInt();
        for (const QJsonValue &item : liste(m, QStringLiteral("mobilier"))) {
            QJsonObject o = item.toObject();
            o.insert(QStringLiteral("magasin"), id);
            atelier->mobilierMagasins.inserer(o, QStringLiteral("magasins › mobilier"));
        }
        m.remove(QStringLiteral("mobilier"));
        atelier->magasins.inserer(m, QStringLiteral("magasins"));
    }

    // Contenu d'exemple pour chaque fichier que les enregistrements désignent.
    QStringList liens;
    // Read from the full tree, where the nested lists are still in place; the stored works and
    // shops have lost theirs.
    releverLiens(racine, liens);
    for (const QString &lien : liens) {
        // Keeps what follows the last slash: /media/bats/12.pdf gives 12.pdf. The full link
        // remains the key.
        const QString nom = lien.section(QLatin1Char('/'), -1);
        atelier->fichiers.insert(lien, documents::exemple(nom));
    }
    return atelier;
}

// Uses the day fixed at loading if there is one, which freezes the date for the workshop's whole
// life; otherwise the system's date is read at each call.
QDate Atelier::aujourdhui() const
{
    return jourFixe.value_or(QDate::currentDate());
}

QByteArray Atelier::deriver(const QString &motDePasse, const QByteArray &sel)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, motDePasse.toUtf8(), sel,
                                              iterationsPbkdf2, 32);
}

// No salt here, unlike for passwords: the same token must give the same hash each time, since that
// hash is the key in _sessions.
QByteArray Atelier::hacherJeton(const QByteArray &jeton)
{
    return QCryptographicHash::hash(jeton, QCryptographicHash::Sha256);
}

std::optional<int> Atelier::authentifier(const QString &identifiant, const QString &motDePasse) const
{
    std::optional<int> trouve;
    for (const QJsonObject &u : utilisateurs.items)
        if (u.value(QStringLiteral("username")).toString().compare(identifiant, Qt::CaseInsensitive) == 0)
            trouve = u.value(QStringLiteral("id")).toInt();
    // Même calcul pour un identifiant inconnu, pour ne pas le trahir par la durée.
    static const QByteArray selFactice = QByteArrayLiteral("identifiant-inconnu");
    const Empreinte empreinte = trouve ? _empreintes.value(*trouve) : Empreinte{selFactice, QByteArray(32, '\0')};
    // The derivation runs before the test on trouve. Returning earlier for an unknown name would
    // skip this slow step and show in the response time.
    const bool correct = egalEnTempsConstant(deriver(motDePasse, empreinte.sel), empreinte.cle);
    if (!trouve || !correct)
        return std::nullopt;
    return trouve;
}

bool Atelier::motDePasseCorrect(int utilisateur, const QString &motDePasse) const
{
    const auto it = _empreintes.constFind(utilisateur);
    if (it == _empreintes.constEnd())
        return false;
    return egalEnTempsConstant(deriver(motDePasse, it->sel), it->cle);
}

// Draws a new salt each time and replaces the former imprint. Open sessions are left alone;
// closing them takes a separate call.
void Atelier::changerMotDePasse(int utilisateur, const QString &nouveau)
{
    const QByteArray sel = aleatoire(16);
    _empreintes.insert(utilisateur, {sel, deriver(nouveau, sel)});
}

QString Atelier::ouvrirSession(int utilisateur, const QString &appareil, const QString &plateforme)
{
    // 32 random bytes give 43 characters that fit in a URL, without padding. Only the hash is kept
    // in _sessions, so the returned value is the one chance to hand the token over.
    const QByteArray jeton = aleatoire(32).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    const QString maintenant = maintenantIso();
    _sessions.insert(hacherJeton(jeton),
                     {++_derniereSession, utilisateur, appareil, plateforme, maintenant, maintenant});
    return QString::fromLatin1(jeton);
}

// Looking a session up also renews its last activity. The pointer leads into _sessions and should
// not be kept past the next opening or closing.
const SessionOuverte *Atelier::session(const QByteArray &jeton)
{
    auto it = _sessions.find(hacherJeton(jeton));
    if (it == _sessions.end())
        return nullptr;
    const QJsonObject *u = utilisateurs.trouver(it->utilisateur);
    // Un compte désactivé ou retiré perd ses sessions.
    if (!u || u->value(QStringLiteral("is_active")) == QJsonValue(false)) {
        _sessions.erase(it);
        return nullptr;
    }
    it->derniereActivite = maintenantIso();
    return &it.value();
}

void Atelier::fermerSession(const QByteArray &jeton)
{
    _sessions.remove(hacherJeton(jeton));
}

// If the token to keep matches no session, every session of the user is closed.
void Atelier::fermerAutresSessions(int utilisateur, const QByteArray &jetonGarde)
{
    const QByteArray garde = hacherJeton(jetonGarde);
    for (auto it = _sessions.begin(); it != _sessions.end();) {
        if (it->utilisateur == utilisateur && it.key() != garde)
            it = _sessions.erase(it);
        else
            ++it;
    }
}

// Closes by the number set at opening, for callers who see the list of sessions but not the
// tokens. False means that no session has this number.
bool Atelier::fermerSessionNumero(int numero)
{
    for (auto it = _sessions.begin(); it != _sessions.end(); ++it) {
        if (it->id == numero) {
            _sessions.erase(it);
            return true;
        }
    }
    return false;
}

void Atelier::fermerSessionsDe(int utilisateur)
{
    for (auto it = _sessions.begin(); it != _sessions.end();) {
        if (it->utilisateur == utilisateur)
            it = _sessions.erase(it);
        else
            ++it;
    }
}

QList<SessionOuverte> Atelier::sessions() const
{
    QList<SessionOuverte> liste = _sessions.values();
    // The entries are filed by token hash, an order without meaning for a reader. Numbers grow at
    // each opening, so this puts the oldest session first.
    std::sort(liste.begin(), liste.end(), [](const auto &a, const auto &b) { return a.id < b.id; });
    return liste;
}

// An unknown account or role gives no rights at all. Nothing is cached, so a change of role counts
// from the next call.
QStringList Atelier::droitsDe(int utilisateur) const
{
    const QJsonObject *u = utilisateurs.trouver(utilisateur);
    if (!u)
        return {};
    const QJsonObject *role = roles.trouver(u->value(QStringLiteral("role")).toInt());
    if (!role)
        return {};
    // The role's own « droits » list is then ignored, and duplicates need no sorting out.
    if (role->value(QStringLiteral("tous_les_droits")).toBool())
        return tousLesDroits();
    QStringList droits;
    for (const QJsonValue &d : role->value(QStringLiteral("droits")).toArray())
        if (!droits.contains(d.toString()))
            droits.append(d.toString());
    return droits;
}

bool Atelier::peut(int utilisateur, const QString &droit) const
{
    return droitsDe(utilisateur).contains(droit);
}

// Reads a flag on the account itself, apart from the role and its rights; a missing flag means no.
bool Atelier::estDirection(int utilisateur) const
{
    const QJsonObject *u = utilisateurs.trouver(utilisateur);
    return u && u->value(QStringLiteral("est_direction")).toBool();
}

// This is what « tous_les_droits » grants. A new right must be added here, or peut() will deny it
// to those very roles.
const QStringList &tousLesDroits()
{
    static const QStringList droits{
        QStringLiteral("voir_couts"), QStringLiteral("voir_montants"), QStringLiteral("imprimer"),
        QStringLiteral("creer_demande"), QStringLiteral("gerer_stock"), QStringLiteral("preparer_brief"),
        QStringLiteral("poser"), QStringLiteral("approuver_conges"), QStringLiteral("approuver_brief"),
        QStringLiteral("noter_devis"), QStringLiteral("noter_bat_client"), QStringLiteral("marquer_facture"),
        QStringLiteral("etat_machines"), QStringLiteral("gerer_vehicules"), QStringLiteral("gerer_magasins"),
        QStringLiteral("envoyer_justificatif"), QStringLiteral("editer_bl"),
    };
    return droits;
}

// UTC to the second, ending in Z. As the form is fixed, comparing two of these texts also compares
// the moments.
QString maintenantIso()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
}

QString normaliser(const QString &texte)
{
    QString resultat;
    // Decomposing splits an accented letter into its base and a separate mark, which the loop
    // drops: « Événement » becomes « evenement ». Spaces and punctuation remain.
    const QString decompose = texte.normalized(QString::NormalizationForm_D);
    resultat.reserve(decompose.size());
    for (const QChar c : decompose)
        if (c.category() != QChar::Mark_NonSpacing)
            resultat.append(c.toLower());
    return resultat;
}

bool egalEnTempsConstant(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    // Gathers the differing bits of all bytes without stopping at the first mismatch, so the
    // duration does not tell where it lies: 0x41 against 0x43 leaves 0x02, and no later byte can
    // clear it. Only a difference in length returns at once.
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return difference == 0;
}

} // namespace serveur_local
