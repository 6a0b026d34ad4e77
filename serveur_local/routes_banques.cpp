// La banque des magasins : liste, fiche, création, modification et suppression d'un magasin.

#include "serveur_local/contexte.h"
#include "serveur_local/lecture.h"
#include "serveur_local/routeur.h"
#include "serveur_local/vues_banques.h"

#include <QJsonArray>

#include <cmath>

namespace serveur_local {

namespace {

// The values accepted for format. appliquerFiche uses "hypermarche" as its default, so that key
// has to stay in the list.
const QStringList &formats()
{
    static const QStringList cles{QStringLiteral("hypermarche"), QStringLiteral("supermarche"),
                                  QStringLiteral("proximite"), QStringLiteral("agence"), QStringLiteral("autre")};
    return cles;
}

// Reading the list or a single record asks for no right, whereas the three handlers that write
// demand gerer_magasins.
Reponse magasins(Contexte &ctx)
{
    QJsonArray liste;
    for (const QJsonObject &m : ctx.atelier.magasins.items)
        liste.append(magasinResumeJson(ctx.atelier, m));
    return Reponse::json(liste);
}

Reponse magasin(Contexte &ctx)
{
    return Reponse::json(magasinJson(ctx.atelier, ctx.atelier.magasins.at(ctx.id())));
}

// Recopie les clés envoyées dans la fiche et vérifie l'ensemble ; rend la fiche à garder.
QJsonObject appliquerFiche(Contexte &ctx, QJsonObject fiche)
{
    const QJsonObject &corps = ctx.corps();
    // fiche was received by value, so the stored record is untouched if a check refuses the body.
    appliquer(ctx, corps,
              {{QStringLiteral("enseigne"), Genre::Texte, {}, {}, false},
               {QStringLiteral("nom"), Genre::Texte, {}, {}, false},
               {QStringLiteral("format"), Genre::Choix, {}, formats(), false},
               {QStringLiteral("gouvernorat"), Genre::Texte, {}, {}, false},
               {QStringLiteral("lien_maps"), Genre::Texte, {}, {}, false},
               {QStringLiteral("contact"), Genre::Texte, {}, {}, false},
               {QStringLiteral("remarques"), Genre::Texte, {}, {}, false},
               {QStringLiteral("sources"), Genre::Texte, {}, {}, false},
               {QStringLiteral("client"), Genre::Client},
               {QStringLiteral("latitude"), Genre::Decimal},
               {QStringLiteral("longitude"), Genre::Decimal}},
              fiche);
    // A key that is absent stays absent instead of becoming an empty text. Trimming comes before
    // the check on enseigne, so a value made of spaces counts as empty.
    for (const char *cle : {"enseigne", "nom", "gouvernorat", "lien_maps", "contact", "remarques", "sources"}) {
        const QString c = QLatin1String(cle);
        if (fiche.contains(c))
            fiche.insert(c, fiche.value(c).toString().trimmed());
    }
    QStringList erreurs;
    if (fiche.value(QStringLiteral("enseigne")).toString().isEmpty())
        erreurs.append(QStringLiteral("L’enseigne est obligatoire."));
    // isDouble is false for a missing or null value, so a record without coordinates passes. The
    // test bears on the merged record: a modification may send the latitude alone if a longitude
    // is already stored.
    const bool avecLatitude = fiche.value(QStringLiteral("latitude")).isDouble();
    const bool avecLongitude = fiche.value(QStringLiteral("longitude")).isDouble();
    if (avecLatitude != avecLongitude)
        erreurs.append(QStringLiteral("La latitude et la longitude vont ensemble."));
    // The bounds themselves are allowed: 90 passes, 90.5 does not.
    if (avecLatitude && std::abs(fiche.value(QStringLiteral("latitude")).toDouble()) > 90)
        erreurs.append(QStringLiteral("La latitude doit être comprise entre -90 et 90."));
    if (avecLongitude && std::abs(fiche.value(QStringLiteral("longitude")).toDouble()) > 180)
        erreurs.append(QStringLiteral("La longitude doit être comprise entre -180 et 180."));
    if (!erreurs.isEmpty())
        refuserInvalide(erreurs);
    // Une fiche d'enseigne ou un magasin ne figure qu'une fois.
    const int id = fiche.value(QStringLiteral("id")).toInt();
    // The separator keeps the two parts apart: "ab" with "c" gives "ab|c", "a" with "bc" gives
    // "a|bc". An empty nom stands for the chain's own record, so it too can appear once per
    // enseigne.
    const auto cleDe = [](const QJsonObject &m) {
        return normaliser(m.value(QStringLiteral("enseigne")).toString()) + u'|'
               + normaliser(m.value(QStringLiteral("nom")).toString());
    };
    for (const QJsonObject &autre : ctx.atelier.magasins.items) {
        if (autre.value(QStringLiteral("id")).toInt() != id && cleDe(autre) == cleDe(fiche))
            refuserInvalide({QStringLiteral("Ce magasin est déjà dans la banque.")});
    }
    // Fills in a missing format without replacing one that was sent or already stored.
    if (!fiche.contains(QStringLiteral("format")))
        fiche.insert(QStringLiteral("format"), QStringLiteral("hypermarche"));
    return fiche;
}

Reponse creerMagasin(Contexte &ctx)
{
    ctx.exiger(QStringLiteral("gerer_magasins"));
    QJsonObject fiche = appliquerFiche(ctx, {});
    // Written after the body has been applied, so the author and date come from the server.
    fiche.insert(QStringLiteral("cree_par"), ctx.moi);
    fiche.insert(QStringLiteral("cree_le"), maintenantIso());
    fiche.insert(QStringLiteral("fichiers"), QJsonArray());
    const int id = ctx.atelier.magasins.ajouter(fiche);
    return Reponse::json(magasinJson(ctx.atelier, ctx.atelier.magasins.at(id)), 201);
}

Reponse modifierMagasin(Contexte &ctx)
{
    ctx.exiger(QStringLiteral("gerer_magasins"));
    // enPlace refers to the stored record and is assigned at the very end, after the checks and
    // the stamps.
    QJsonObject &enPlace = ctx.atelier.magasins.at(ctx.id());
    QJsonObject fiche = appliquerFiche(ctx, enPlace);
    fiche.insert(QStringLiteral("modifie_par"), ctx.moi);
    fiche.insert(QStringLiteral("modifie_le"), maintenantIso());
    enPlace = fiche;
    return Reponse::json(magasinJson(ctx.atelier, enPlace));
}

Reponse supprimerMagasin(Contexte &ctx)
{
    ctx.exiger(QStringLiteral("gerer_magasins"));
    const int id = ctx.id();
    // Ses gabarits et photos partent avec lui : leurs liens ne servent plus rien.
    for (const QJsonValue &f : ctx.atelier.magasins.at(id).value(QStringLiteral("fichiers")).toArray())
        ctx.atelier.fichiers.remove(f.toObject().value(QStringLiteral("url")).toString());
    // The ids are copied first because ou returns pointers into the list that retirer then
    // changes; removing during the walk would leave those pointers invalid.
    QList<int> pieces;
    for (const QJsonObject *piece : ctx.atelier.mobilierMagasins.ou(QStringLiteral("magasin"), id))
        pieces.append(piece->value(QStringLiteral("id")).toInt());
    for (const int piece : pieces)
        ctx.atelier.mobilierMagasins.retirer(piece);
    // Comes last, once nothing attached to the store remains to be looked up.
    ctx.atelier.magasins.retirer(id);
    return Reponse::vide();
}

} // namespace

// A collection path and an {id} path, each shared by several verbs that lead to different
// handlers.
void routesBanques(Routeur &routeur)
{
    routeur.ajouter("GET", QStringLiteral("magasins/"), magasins);
    routeur.ajouter("POST", QStringLiteral("magasins/"), creerMagasin);
    routeur.ajouter("GET", QStringLiteral("magasins/{id}/"), magasin);
    routeur.ajouter("PATCH", QStringLiteral("magasins/{id}/"), modifierMagasin);
    routeur.ajouter("DELETE", QStringLiteral("magasins/{id}/"), supprimerMagasin);
}

} // namespace serveur_local
