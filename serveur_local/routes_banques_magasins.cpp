// La fiche d'un magasin : son mobilier ajouté, mesuré ou supprimé, ses gabarits, photos et
// documents envoyés, renommés, retypés ou supprimés. Chaque route rend le magasin entier.

#include "serveur_local/contexte.h"
#include "serveur_local/documents.h"
#include "serveur_local/lecture.h"
#include "serveur_local/routeur.h"
#include "serveur_local/vues_banques.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <algorithm>

namespace serveur_local {

namespace {

// The types a piece may have; ajouterMobilier starts from "tg", which must therefore stay in the
// list.
const QStringList &typesMobilier()
{
    static const QStringList types{QStringLiteral("tg"), QStringLiteral("cp"), QStringLiteral("ac"),
                                   QStringLiteral("vitrine"), QStringLiteral("mur")};
    return types;
}

// Written in lowercase, because ajouterFichier lowers the extension before looking it up.
const QStringList &extensionsAcceptees()
{
    static const QStringList extensions{
        QStringLiteral("pdf"), QStringLiteral("ai"),   QStringLiteral("eps"),  QStringLiteral("svg"),
        QStringLiteral("dxf"), QStringLiteral("cdr"),  QStringLiteral("plt"),  QStringLiteral("jpg"),
        QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("webp"), QStringLiteral("tif"),
        QStringLiteral("tiff"), QStringLiteral("zip"),
    };
    return extensions;
}

// Whatever is neither gabarit nor photo gets the last label, which covers "autre". The callers
// check the type against the three known values.
QString libelleType(const QString &type)
{
    if (type == u"gabarit")
        return QStringLiteral("Gabarit");
    if (type == u"photo")
        return QStringLiteral("Photo");
    return QStringLiteral("Autre document");
}

// Looks at what follows the last dot: "plan.v2.PNG" gives "png" and counts as an image. The tif
// and tiff formats are accepted for upload but are not reported as images.
bool estImage(const QString &nom)
{
    static const QStringList images{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                    QStringLiteral("webp")};
    return images.contains(nom.section(QLatin1Char('.'), -1).toLower());
}

// Les clés d'un mobilier envoyé, vérifiées ; les cotes gardées en nombres, à une décimale.
void appliquerMobilier(Contexte &ctx, QJsonObject &piece)
{
    QList<Champ> schema{{QStringLiteral("type"), Genre::Choix, {}, typesMobilier(), false},
                        {QStringLiteral("nom"), Genre::Texte, {}, {}, false},
                        {QStringLiteral("remarque"), Genre::Texte, {}, {}, false},
                        {QStringLiteral("quantite"), Genre::EntierNaturel}};
    // The dimension keys come from one shared list, used here for the schema and again below for
    // the checks, so both follow when a dimension is added.
    for (const QString &cle : clesDimensionsMobilier())
        schema.append({cle, Genre::Decimal});
    // Writes directly into piece, even if a later check refuses it; callers therefore pass an
    // object that is not stored yet.
    appliquer(ctx, ctx.corps(), schema, piece);
    QStringList erreurs;
    bool mesure = false;
    for (const QString &cle : clesDimensionsMobilier()) {
        const QJsonValue v = piece.value(cle);
        // A dimension that is missing or null is not an error, and does not by itself count as a
        // measurement.
        if (!v.isDouble())
            continue;
        if (v.toDouble() <= 0)
            erreurs.append(QStringLiteral("Les cotes sont supérieures à zéro."));
        mesure = true;
    }
    // Each wrong dimension adds the same sentence, so one is kept: three bad values still give a
    // single message.
    if (!erreurs.isEmpty())
        refuserInvalide(erreurs.mid(0, 1));
    for (const char *cle : {"nom", "remarque"}) {
        const QString c = QLatin1String(cle);
        if (piece.contains(c))
            piece.insert(c, piece.value(c).toString().trimmed());
    }
    if (mesure) {
        piece.insert(QStringLiteral("mesure_par"), ctx.moi);
        piece.insert(QStringLiteral("mesure_le"), maintenantIso());
    }
}

// Looks the store up again by id, so the reply shows the state after the change. Additions pass
// 201; the other handlers keep 200.
Reponse rendre(Contexte &ctx, int magasin, int statut = 200)
{
    return Reponse::json(magasinJson(ctx.atelier, ctx.atelier.magasins.at(magasin)), statut);
}

Reponse ajouterMobilier(Contexte &ctx)
{
    ctx.exiger(QStringLiteral("gerer_magasins"));
    const int magasin = ctx.id();
    // The result is dropped: this checks the store first, so that no piece is attached to a store
    // that does not exist.
    ctx.atelier.magasins.at(magasin);
    // The type is a default that the body may replace. The store comes from the path, and the
    // schema has no key for it.
    QJsonObject piece{{QStringLiteral("magasin"), magasin}, {QStringLiteral("type"), QStringLiteral("tg")}};
    appliquerMobilier(ctx, piece);
    ctx.atelier.mobilierMagasins.ajouter(piece);
    return rendre(ctx, magasin, 201);
}

Reponse modifierMobilier(Contexte &ctx)
{
    ctx.exiger(QStringLiteral("gerer_magasins"));
    // The id in the path is that of the piece; the store to return is read from the piece itself.
    QJsonObject &enPlace = ctx.atelier.mobilierMagasins.at(ctx.id());
    QJsonObject piece = enPlace;
    appliquerMobilier(ctx, piece);
    enPlace = piece;
    return rendre(ctx, piece.value(QStringLiteral("magasin")).toInt());
}

Reponse supprimerMobilier(Contexte &ctx)
{
    ctx.exiger(QStringLiteral("gerer_magasins"));
    const int id = ctx.id();
    // Read before the removal, after which the piece could no longer tell which store to return.
    const int magasin = ctx.atelier.mobilierMagasins.at(id).value(QStringLiteral("magasin")).toInt();
    ctx.atelier.mobilierMagasins.retirer(id);
    return rendre(ctx, magasin);
}

// Le magasin qui tient ce fichier et le rang du fichier dans sa liste ; 404 sinon.
std::pair<QJsonObject *, int> fichierDe(Atelier &a, int fichier)
{
    // Files have no list of their own, so the stores are searched one after another.
    // prochainFichier numbers them across the stores, which lets an id alone designate a file.
    for (QJsonObject &m : a.magasins.items) {
        const QJsonArray liste = m.value(QStringLiteral("fichiers")).toArray();
        for (int i = 0; i < liste.size(); ++i) {
            // The pointer leads to the stored record and the rank to a position in its array: both
            // hold as long as the stores and that array have not changed.
            if (liste.at(i).toObject().value(QStringLiteral("id")).toInt() == fichier)
                return {&m, i};
        }
    }
    // Nothing is returned after this call, so it must not come back.
    refuserIntrouvable(QStringLiteral("Fichier introuvable."));
}

// One more than the highest id found in any store: with 3 and 7 the next is 8, and with no file at
// all it is 1.
int prochainFichier(const Atelier &a)
{
    int plus = 0;
    for (const QJsonObject &m : a.magasins.items)
        for (const QJsonValue &f : m.value(QStringLiteral("fichiers")).toArray())
            plus = std::max(plus, f.toObject().value(QStringLiteral("id")).toInt());
    return plus + 1;
}

Reponse ajouterFichier(Contexte &ctx)
{
    ctx.exiger(QStringLiteral("gerer_magasins"));
    const int id = ctx.id();
    QJsonObject &magasin = ctx.atelier.magasins.at(id);
    // La taille se vérifie en lisant les parties (413).
    const Partie &envoye = ctx.fichierEnvoye();
    const Partie *type = ctx.partie(QStringLiteral("type"));
    // Without a type part the file is taken as a gabarit; an unknown type is refused just below.
    const QString typeTexte = type ? QString::fromUtf8(type->contenu).trimmed() : QStringLiteral("gabarit");
    if (!QStringList{QStringLiteral("gabarit"), QStringLiteral("photo"), QStringLiteral("autre")}.contains(typeTexte))
        refuserInvalide({QStringLiteral("Type de fichier inconnu : gabarit, photo ou autre.")});
    // Keeps the last part of a path, whichever separator was used: "C:\plans\facade.pdf" becomes
    // "facade.pdf".
    QString nomFichier = envoye.nomFichier.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
    const QString extension = nomFichier.section(QLatin1Char('.'), -1).toLower();
    // The test for a dot is needed because section returns the whole text when there is none: a
    // file named just "pdf" would otherwise pass as having that extension.
    if (!nomFichier.contains(QLatin1Char('.')) || !extensionsAcceptees().contains(extension))
        refuserInvalide({QStringLiteral("Format non accepté.")});
    static const QRegularExpression interdits(QStringLiteral("[^A-Za-z0-9._ -]"));
    // The name used in the link, apart from the one shown: "Façade 2.pdf" becomes "Fa_ade 2.pdf",
    // and ".pdf" becomes "fichier.pdf". The original stays in nom_fichier.
    QString rangement = nomFichier;
    rangement.replace(interdits, QStringLiteral("_"));
    if (rangement.startsWith(QLatin1Char('.')))
        rangement.prepend(QStringLiteral("fichier"));
    const int fichier = prochainFichier(ctx.atelier);
    // Store 4, file 12 and "plan.pdf" give "/media/magasins/4/12/plan.pdf". The file id keeps two
    // uploads with the same name apart.
    const QString lien = QStringLiteral("/media/magasins/%1/%2/%3").arg(id).arg(fichier).arg(rangement);
    // The content is kept under the link, and the same link goes into url below. The two must stay
    // equal, since deletion finds the content through url.
    ctx.atelier.fichiers.insert(lien, {documents::typeMime(rangement), envoye.contenu});
    const Partie *nom = ctx.partie(QStringLiteral("nom"));
    QJsonObject f{{QStringLiteral("id"), fichier},
                  {QStringLiteral("type"), typeTexte},
                  {QStringLiteral("type_libelle"), libelleType(typeTexte)},
                  {QStringLiteral("nom"), nom ? QString::fromUtf8(nom->contenu).trimmed() : QString()},
                  {QStringLiteral("nom_fichier"), nomFichier},
                  {QStringLiteral("est_image"), estImage(nomFichier)},
                  {QStringLiteral("url"), lien}};
    // value returns a copy of the array, so the extended list has to be inserted back into the
    // store.
    QJsonArray liste = magasin.value(QStringLiteral("fichiers")).toArray();
    liste.append(f);
    magasin.insert(QStringLiteral("fichiers"), liste);
    return rendre(ctx, id, 201);
}

Reponse modifierFichier(Contexte &ctx)
{
    ctx.exiger(QStringLiteral("gerer_magasins"));
    auto [magasin, rang] = fichierDe(ctx.atelier, ctx.id());
    // A copy: the stored entry changes once the body has been accepted and the list is put back.
    QJsonObject f = magasin->value(QStringLiteral("fichiers")).toArray().at(rang).toObject();
    appliquer(ctx, ctx.corps(),
              {{QStringLiteral("nom"), Genre::Texte, {}, {}, false},
               {QStringLiteral("type"), Genre::Choix, {},
                {QStringLiteral("gabarit"), QStringLiteral("photo"), QStringLiteral("autre")}, false}},
              f);
    f.insert(QStringLiteral("nom"), f.value(QStringLiteral("nom")).toString().trimmed());
    // Recomputed from the type so that the label follows a change. The link and nom_fichier are
    // not touched, so renaming does not move the content.
    f.insert(QStringLiteral("type_libelle"), libelleType(f.value(QStringLiteral("type")).toString()));
    QJsonArray liste = magasin->value(QStringLiteral("fichiers")).toArray();
    liste.replace(rang, f);
    magasin->insert(QStringLiteral("fichiers"), liste);
    return rendre(ctx, magasin->value(QStringLiteral("id")).toInt());
}

Reponse supprimerFichier(Contexte &ctx)
{
    ctx.exiger(QStringLiteral("gerer_magasins"));
    auto [magasin, rang] = fichierDe(ctx.atelier, ctx.id());
    QJsonArray liste = magasin->value(QStringLiteral("fichiers")).toArray();
    // The content goes first, while the entry that holds its link is still in the list.
    ctx.atelier.fichiers.remove(liste.at(rang).toObject().value(QStringLiteral("url")).toString());
    liste.removeAt(rang);
    magasin->insert(QStringLiteral("fichiers"), liste);
    return rendre(ctx, magasin->value(QStringLiteral("id")).toInt());
}

} // namespace

// The meaning of {id} changes with the path: under magasins it is the store, under
// mobilier-magasins a piece, under fichiers-magasins a file.
void routesBanquesMagasins(Routeur &routeur)
{
    routeur.ajouter("POST", QStringLiteral("magasins/{id}/mobilier/"), ajouterMobilier);
    routeur.ajouter("PATCH", QStringLiteral("mobilier-magasins/{id}/"), modifierMobilier);
    routeur.ajouter("DELETE", QStringLiteral("mobilier-magasins/{id}/"), supprimerMobilier);
    routeur.ajouter("POST", QStringLiteral("magasins/{id}/fichiers/"), ajouterFichier);
    routeur.ajouter("PATCH", QStringLiteral("fichiers-magasins/{id}/"), modifierFichier);
    routeur.ajouter("DELETE", QStringLiteral("fichiers-magasins/{id}/"), supprimerFichier);
}

} // namespace serveur_local
