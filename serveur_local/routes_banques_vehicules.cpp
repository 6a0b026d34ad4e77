// La banque des véhicules : liste, fiche, création, modification et suppression d'un modèle,
// ses mesures de carrosserie et ses fichiers. Les mesures et les fichiers sont rangés dans
// le modèle lui-même ; chaque changement rend le modèle entier.

#include "serveur_local/contexte.h"
#include "serveur_local/documents.h"
#include "serveur_local/lecture.h"
#include "serveur_local/routeur.h"
#include "serveur_local/vues_banques_vehicules.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <algorithm>

namespace serveur_local {

namespace {

// Answers the vehicle bank's requests by reading and rewriting the JSON objects held in
// ctx.atelier.vehicules. A handler that changes something asks for this right first, then reads
// the request, and touches the stored model only once the input has passed its checks; a refusal
// ends the request at the point where it is raised. Measures and file entries are arrays inside
// the model, so changing one means copying the array out, editing it and inserting it back. The
// bytes of an uploaded file live apart, in ctx.atelier.fichiers, under the link that the file
// entry keeps as its url.
const QString droitVehicules = QStringLiteral("gerer_vehicules");

// The list is built on the first call and then shared by reference. The default category set by
// appliquerFiche is inserted after the choice check, so renaming "fourgon" here means renaming it
// there too.
const QStringList &categories()
{
    static const QStringList cles{QStringLiteral("fourgonnette"), QStringLiteral("fourgon"),
                                  QStringLiteral("pick_up"),      QStringLiteral("plateau"),
                                  QStringLiteral("chassis_cabine"), QStringLiteral("cabine"),
                                  QStringLiteral("autre")};
    return cles;
}

// As with the categories, the default "a_mesurer" is written by appliquerFiche without passing
// through this list, so the two must be changed together.
const QStringList &fiabilites()
{
    static const QStringList cles{QStringLiteral("officiel"),  QStringLiteral("concordant"), QStringLiteral("une_source"),
                                  QStringLiteral("ecart"),     QStringLiteral("a_mesurer"),  QStringLiteral("verifie")};
    return cles;
}

// "autre" has a rule of its own: appliquerMesure then demands a precision naming the piece.
const QStringList &pieces()
{
    static const QStringList cles{QStringLiteral("cote"),         QStringLiteral("aile"),
                                  QStringLiteral("porte"),        QStringLiteral("cote_cabine"),
                                  QStringLiteral("porte_laterale"), QStringLiteral("arriere"),
                                  QStringLiteral("portes_arriere"), QStringLiteral("capot"),
                                  QStringLiteral("autre")};
    return cles;
}

// Entries are lower case and carry no dot, because ajouterFichier compares them with the lowered
// text after the last dot. Their order is also the one shown in the refusal message.
const QStringList &extensionsAcceptees()
{
    static const QStringList cles{QStringLiteral("pdf"), QStringLiteral("ai"),   QStringLiteral("eps"),
                                  QStringLiteral("svg"), QStringLiteral("dxf"),  QStringLiteral("cdr"),
                                  QStringLiteral("plt"), QStringLiteral("jpg"),  QStringLiteral("jpeg"),
                                  QStringLiteral("png"), QStringLiteral("webp"), QStringLiteral("tif"),
                                  QStringLiteral("tiff"), QStringLiteral("zip")};
    return cles;
}

// Creations pass 201; the other callers keep the default 200.
Reponse rendre(Contexte &ctx, const QJsonObject &vehicule, int statut = 200)
{
    return Reponse::json(vehiculeJson(ctx.atelier, vehicule), statut);
}

// Le modèle qui tient l'élément de cette liste (« mesures » ou « fichiers ») ; 404 sinon.
std::pair<QJsonObject *, qsizetype> trouverDans(Contexte &ctx, const QString &liste, int id, const QString &introuvable)
{
    // The loop runs over references so that the pointer returned is the stored model itself and
    // callers can write through it.
    for (QJsonObject &v : ctx.atelier.vehicules.items) {
        // A model without this list yields an empty array and is simply passed over. The rank
        // returned stays valid for the array the caller reads again, as long as nothing changes it
        // in between.
        const QJsonArray elements = v.value(liste).toArray();
        for (qsizetype i = 0; i < elements.size(); ++i)
            if (elements.at(i).toObject().value(QStringLiteral("id")).toInt() == id)
                return {&v, i};
    }
    // No return follows, so this call must not come back.
    refuserIntrouvable(introuvable);
}

// Un id neuf pour un élément de cette liste, sur toute la banque.
int idSuivant(const Atelier &a, const QString &liste)
{
    // Starting from 0 gives 1 for an empty bank. With ids 1 and 4 in one model and 7 in another,
    // the result is 8; the number depends on the elements present now, not on those removed
    // earlier.
    int dernier = 0;
    // The search covers each model, not just the one receiving the element, because the measure
    // and file routes carry only the element's id and trouverDans stops at the first match.
    for (const QJsonObject &v : a.vehicules.items)
        for (const QJsonValue &e : v.value(liste).toArray())
            dernier = std::max(dernier, e.toObject().value(QStringLiteral("id")).toInt());
    return dernier + 1;
}

// ---- Modèles ----

Reponse vehicules(Contexte &ctx)
{
    // The list gives the summary view of each model; the full view is left to the single-model
    // route.
    QJsonArray liste;
    for (const QJsonObject &v : ctx.atelier.vehicules.items)
        liste.append(vehiculeResumeJson(v));
    return Reponse::json(liste);
}

Reponse vehicule(Contexte &ctx)
{
    return rendre(ctx, ctx.atelier.vehicules.at(ctx.id()));
}

// Merges the request body into a record and checks the result. The record is received by value:
// creerVehicule passes an empty one, modifierVehicule a copy of the stored one, so a refusal
// midway leaves the bank as it was.
QJsonObject appliquerFiche(Contexte &ctx, QJsonObject fiche)
{
    // The text fields come from textesVehicule(), so a key added there is accepted and trimmed
    // here without further change.
    QList<Champ> schema;
    for (const QString &cle : textesVehicule())
        schema.append({cle, Genre::Texte, {}, {}, false});
    schema.append({QStringLiteral("categorie"), Genre::Choix, {}, categories(), false});
    schema.append({QStringLiteral("fiabilite"), Genre::Choix, {}, fiabilites(), false});
    appliquer(ctx, ctx.corps(), schema, fiche);
    // Only keys that are present are trimmed; inserting without this test would create empty texts
    // for fields nobody filled in.
    for (const QString &cle : textesVehicule())
        if (fiche.contains(cle))
            fiche.insert(cle, fiche.value(cle).toString().trimmed());
    // Both checks run before refusing, so one reply can report a missing make and a missing model.
    // They look at the merged record: a change that leaves out "marque" passes if the stored model
    // already has one.
    QStringList erreurs;
    if (fiche.value(QStringLiteral("marque")).toString().isEmpty())
        erreurs.append(QStringLiteral("La marque est obligatoire."));
    if (fiche.value(QStringLiteral("modele")).toString().isEmpty())
        erreurs.append(QStringLiteral("Le modèle est obligatoire."));
    if (!erreurs.isEmpty())
        refuserInvalide(erreurs);
    // Un même modèle, même génération et même version, ne figure qu'une fois.
    const int id = fiche.value(QStringLiteral("id")).toInt();
    // Builds the identity of a model from four normalised parts. An absent generation or version
    // is read as empty text, so two models that both lack one are equal on that part.
    const auto cleDe = [](const QJsonObject &v) {
        QStringList parties;
        for (const char *cle : {"marque", "modele", "generation", "version"})
            parties.append(normaliser(v.value(QLatin1String(cle)).toString()));
        return parties.join(u'|');
    };
    // The record's own id is skipped, otherwise saving a model without renaming it would clash
    // with itself. A new record has no id yet and reads as 0.
    for (const QJsonObject &autre : ctx.atelier.vehicules.items)
        if (autre.value(QStringLiteral("id")).toInt() != id && cleDe(autre) == cleDe(fiche))
            refuserInvalide({QStringLiteral("Ce véhicule est déjà dans la banque.")});
    // Defaults fill in only what is absent after the merge, so a category already stored or just
    // sent is kept.
    if (!fiche.contains(QStringLiteral("categorie")))
        fiche.insert(QStringLiteral("categorie"), QStringLiteral("fourgon"));
    if (!fiche.contains(QStringLiteral("fiabilite")))
        fiche.insert(QStringLiteral("fiabilite"), QStringLiteral("a_mesurer"));
    return fiche;
}

Reponse creerVehicule(Contexte &ctx)
{
    ctx.exiger(droitVehicules);
    // Checked before anything is added, so a refused creation leaves no trace in the bank.
    QJsonObject fiche = appliquerFiche(ctx, {});
    // Set after the record has been read, so both lists start empty whatever it held under those
    // keys.
    fiche.insert(QStringLiteral("mesures"), QJsonArray());
    fiche.insert(QStringLiteral("fichiers"), QJsonArray());
    fiche.insert(QStringLiteral("cree_par"), ctx.moi);
    fiche.insert(QStringLiteral("cree_le"), maintenantIso());
    // The model is read back by the id that ajouter returns, so the reply shows the record as
    // stored.
    const int id = ctx.atelier.vehicules.ajouter(fiche);
    return rendre(ctx, ctx.atelier.vehicules.at(id), 201);
}

// Stamps the model in place with the account and time of the latest change, replacing the previous
// stamp. Changes to measures count as changes to the model and pass through here as well.
void marquerModifie(Contexte &ctx, QJsonObject &vehicule)
{
    vehicule.insert(QStringLiteral("modifie_par"), ctx.moi);
    vehicule.insert(QStringLiteral("modifie_le"), maintenantIso());
}

Reponse modifierVehicule(Contexte &ctx)
{
    ctx.exiger(droitVehicules);
    QJsonObject &enPlace = ctx.atelier.vehicules.at(ctx.id());
    // Works on a copy while enPlace keeps the old values; the assignment below replaces the whole
    // record in one step once it is accepted and stamped.
    QJsonObject fiche = appliquerFiche(ctx, enPlace);
    marquerModifie(ctx, fiche);
    enPlace = fiche;
    return rendre(ctx, enPlace);
}

Reponse supprimerVehicule(Contexte &ctx)
{
    ctx.exiger(droitVehicules);
    // A reference into the bank, so it must not be used once retirer has run. The links have to be
    // read first: they are the keys of the stored contents.
    const QJsonObject &v = ctx.atelier.vehicules.at(ctx.id());
    // Ses fichiers partent avec lui.
    for (const QJsonValue &f : v.value(QStringLiteral("fichiers")).toArray())
        ctx.atelier.fichiers.remove(f.toObject().value(QStringLiteral("url")).toString());
    ctx.atelier.vehicules.retirer(ctx.id());
    return Reponse::vide();
}

// ---- Mesures ----

QJsonObject appliquerMesure(Contexte &ctx, QJsonObject mesure)
{
    // Fields missing from the body keep the value the measure already had, which lets
    // modifierMesure send only what changes.
    appliquer(ctx, ctx.corps(),
              {{QStringLiteral("piece"), Genre::Choix, {}, pieces(), false},
               {QStringLiteral("precision"), Genre::Texte, {}, {}, false},
               {QStringLiteral("largeur_cm"), Genre::DecimalPositif, {}, {}, false},
               {QStringLiteral("hauteur_cm"), Genre::DecimalPositif, {}, {}, false},
               {QStringLiteral("remarque"), Genre::Texte, {}, {}, false}},
              mesure);
    // Unlike the model's texts, these two are inserted even when absent, so a stored measure has
    // both, possibly empty. Trimming first also makes a precision of blanks count as empty in the
    // check below.
    for (const char *cle : {"precision", "remarque"})
        mesure.insert(QLatin1String(cle), mesure.value(QLatin1String(cle)).toString().trimmed());
    // Errors are gathered before refusing: a new measure with no piece, width or height collects
    // three messages.
    QStringList erreurs;
    if (!mesure.contains(QStringLiteral("piece")))
        erreurs.append(QStringLiteral("La pièce est obligatoire."));
    else if (mesure.value(QStringLiteral("piece")).toString() == u"autre"
             && mesure.value(QStringLiteral("precision")).toString().isEmpty())
        erreurs.append(QStringLiteral("Nommez la pièce mesurée."));
    // An absent size reads as 0 and is refused like a real 0, while 0.5 passes.
    for (const char *cle : {"largeur_cm", "hauteur_cm"})
        if (!(mesure.value(QLatin1String(cle)).toDouble() > 0))
            erreurs.append(QStringLiteral("« %1 » doit être plus grand que 0.").arg(QLatin1String(cle)));
    if (!erreurs.isEmpty())
        refuserInvalide(erreurs);
    // Written on each change too, so these name the last person who measured, not the first.
    mesure.insert(QStringLiteral("mesure_par"), ctx.moi);
    mesure.insert(QStringLiteral("mesure_le"), maintenantIso());
    return mesure;
}

Reponse ajouterMesure(Contexte &ctx)
{
    ctx.exiger(droitVehicules);
    QJsonObject &v = ctx.atelier.vehicules.at(ctx.id());
    QJsonObject mesure = appliquerMesure(ctx, {});
    // The id is drawn after the checks and before the measure joins the list.
    mesure.insert(QStringLiteral("id"), idSuivant(ctx.atelier, QStringLiteral("mesures")));
    // toArray gives a separate array; without the insert below, the appended measure would be
    // lost.
    QJsonArray mesures = v.value(QStringLiteral("mesures")).toArray();
    mesures.append(mesure);
    v.insert(QStringLiteral("mesures"), mesures);
    marquerModifie(ctx, v);
    return rendre(ctx, v, 201);
}

Reponse modifierMesure(Contexte &ctx)
{
    ctx.exiger(droitVehicules);
    // On this route ctx.id() is the measure's id, not the vehicle's; the owning model is found
    // from it.
    auto [v, rang] = trouverDans(ctx, QStringLiteral("mesures"), ctx.id(), QStringLiteral("Mesure introuvable."));
    QJsonArray mesures = v->value(QStringLiteral("mesures")).toArray();
    // The stored measure is the starting point of the merge, which is how its id survives the
    // replacement. If the new values are refused, the list has not been touched.
    mesures.replace(rang, appliquerMesure(ctx, mesures.at(rang).toObject()));
    v->insert(QStringLiteral("mesures"), mesures);
    marquerModifie(ctx, *v);
    return rendre(ctx, *v);
}

Reponse supprimerMesure(Contexte &ctx)
{
    ctx.exiger(droitVehicules);
    auto [v, rang] = trouverDans(ctx, QStringLiteral("mesures"), ctx.id(), QStringLiteral("Mesure introuvable."));
    QJsonArray mesures = v->value(QStringLiteral("mesures")).toArray();
    // Ranks after this one shift down, but the ids of the remaining measures do not change.
    mesures.removeAt(rang);
    v->insert(QStringLiteral("mesures"), mesures);
    marquerModifie(ctx, *v);
    return rendre(ctx, *v);
}

// ---- Fichiers ----

Reponse ajouterFichier(Contexte &ctx)
{
    ctx.exiger(droitVehicules);
    QJsonObject &v = ctx.atelier.vehicules.at(ctx.id());
    const Partie &fichier = ctx.fichierEnvoye();
    // Keeps only what follows the last slash, then the last backslash, as some senders include a
    // path: "plans/cote.pdf" becomes "cote.pdf".
    QString nom = fichier.nomFichier.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
    // Only the last dot counts and case is ignored: "Plan.v2.PDF" gives "pdf".
    const QString extension = nom.section(QLatin1Char('.'), -1).toLower();
    // The dot is tested separately because section returns the whole text when there is none: a
    // file named just "pdf" would otherwise pass for its own extension.
    if (!nom.contains(QLatin1Char('.')) || !extensionsAcceptees().contains(extension))
        refuserInvalide({QStringLiteral("Type de fichier refusé : %1 attendu.").arg(extensionsAcceptees().join(QStringLiteral(", ")))});
    const Partie *partieType = ctx.partie(QStringLiteral("type"));
    // The type comes as a text part beside the file. If it is missing, or was itself sent as a
    // file, it becomes empty and is refused just below.
    const QString type = partieType && !partieType->estFichier ? QString::fromUtf8(partieType->contenu).trimmed() : QString();
    if (type != u"gabarit" && type != u"photo" && type != u"autre")
        refuserInvalide({QStringLiteral("« type » doit être gabarit, photo ou autre.")});
    // Le nom rangé ne garde que des caractères sûrs pour un lien.
    static const QRegularExpression interdits(QStringLiteral("[^A-Za-z0-9._-]"));
    // Works on a copy, as the name sent is kept for display. Each refused character becomes one
    // underscore: "Côté (1).pdf" gives "C_t___1_.pdf".
    QString sur = nom;
    sur.replace(interdits, QStringLiteral("_"));
    // A name such as ".pdf" passes the extension check; it becomes "fichier.pdf" here.
    if (sur.startsWith(QLatin1Char('.')))
        sur.prepend(QStringLiteral("fichier"));
    // Drawn before the link because it is part of it, so two files with the same name on one model
    // get different links.
    const int id = idSuivant(ctx.atelier, QStringLiteral("fichiers"));
    // For vehicle 3, file 12 and "plan.pdf" this gives /media/vehicules/3/12-plan.pdf.
    const QString lien = QStringLiteral("/media/vehicules/%1/%2-%3").arg(ctx.id()).arg(id).arg(sur);
    // The same link is stored as "url" in the entry below. The two must stay identical, since
    // deletion finds the content through that field.
    ctx.atelier.fichiers.insert(lien, {documents::typeMime(sur), fichier.contenu});
    // Narrower than the accepted extensions: svg, tif and tiff files can be uploaded but are not
    // marked as images.
    static const QStringList images{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                    QStringLiteral("webp")};
    QJsonArray fichiers = v.value(QStringLiteral("fichiers")).toArray();
    // "nom" starts empty and is filled in later through modifierFichier, while "nom_fichier" keeps
    // the name as sent, before the replacement of characters.
    fichiers.append(QJsonObject{{QStringLiteral("id"), id},
                                {QStringLiteral("type"), type},
                                {QStringLiteral("nom"), QString()},
                                {QStringLiteral("nom_fichier"), nom},
                                {QStringLiteral("est_image"), images.contains(extension)},
                                {QStringLiteral("url"), lien},
                                {QStringLiteral("cree_par"), ctx.moi},
                                {QStringLiteral("cree_le"), maintenantIso()}});
    v.insert(QStringLiteral("fichiers"), fichiers);
    return rendre(ctx, v, 201);
}

Reponse modifierFichier(Contexte &ctx)
{
    ctx.exiger(droitVehicules);
    auto [v, rang] = trouverDans(ctx, QStringLiteral("fichiers"), ctx.id(), QStringLiteral("Fichier introuvable."));
    QJsonArray fichiers = v->value(QStringLiteral("fichiers")).toArray();
    QJsonObject f = fichiers.at(rang).toObject();
    // Only the name and type can change here. The url stays as it was, so the entry still leads to
    // its content.
    appliquer(ctx, ctx.corps(),
              {{QStringLiteral("nom"), Genre::Texte, {}, {}, false},
               {QStringLiteral("type"), Genre::Choix, {}, {QStringLiteral("gabarit"), QStringLiteral("photo"), QStringLiteral("autre")}, false}},
              f);
    f.insert(QStringLiteral("nom"), f.value(QStringLiteral("nom")).toString().trimmed());
    fichiers.replace(rang, f);
    v->insert(QStringLiteral("fichiers"), fichiers);
    return rendre(ctx, *v);
}

Reponse supprimerFichier(Contexte &ctx)
{
    ctx.exiger(droitVehicules);
    auto [v, rang] = trouverDans(ctx, QStringLiteral("fichiers"), ctx.id(), QStringLiteral("Fichier introuvable."));
    QJsonArray fichiers = v->value(QStringLiteral("fichiers")).toArray();
    // The content goes first, while the entry that holds its link can still be read.
    ctx.atelier.fichiers.remove(fichiers.at(rang).toObject().value(QStringLiteral("url")).toString());
    fichiers.removeAt(rang);
    v->insert(QStringLiteral("fichiers"), fichiers);
    return rendre(ctx, *v);
}

} // namespace

// The meaning of {id} depends on the route: a vehicle under vehicules/, including when adding a
// measure or file, but the measure or file itself under the two other prefixes.
void routesBanquesVehicules(Routeur &routeur)
{
    routeur.ajouter("GET", QStringLiteral("vehicules/"), vehicules);
    routeur.ajouter("POST", QStringLiteral("vehicules/"), creerVehicule);
    routeur.ajouter("GET", QStringLiteral("vehicules/{id}/"), vehicule);
    routeur.ajouter("PATCH", QStringLiteral("vehicules/{id}/"), modifierVehicule);
    routeur.ajouter("DELETE", QStringLiteral("vehicules/{id}/"), supprimerVehicule);
    routeur.ajouter("POST", QStringLiteral("vehicules/{id}/mesures/"), ajouterMesure);
    routeur.ajouter("PATCH", QStringLiteral("mesures-vehicules/{id}/"), modifierMesure);
    routeur.ajouter("DELETE", QStringLiteral("mesures-vehicules/{id}/"), supprimerMesure);
    routeur.ajouter("POST", QStringLiteral("vehicules/{id}/fichiers/"), ajouterFichier);
    routeur.ajouter("PATCH", QStringLiteral("fichiers-vehicules/{id}/"), modifierFichier);
    routeur.ajouter("DELETE", QStringLiteral("fichiers-vehicules/{id}/"), supprimerFichier);
}

} // namespace serveur_local
