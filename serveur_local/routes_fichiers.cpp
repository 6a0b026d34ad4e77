// Les fichiers que désignent les liens des enregistrements (« /media/… »), servis avec le
// jeton, dont les bons de livraison et justificatifs de pose fabriqués à la demande ;
// et les deux pages publiques du serveur.

#include "serveur_local/calculs_travaux.h"
#include "serveur_local/contexte.h"
#include "serveur_local/documents.h"
#include "serveur_local/flux.h"
#include "serveur_local/routeur.h"
#include "serveur_local/vues_session.h"
#include "serveur_local/vues_travaux.h"

#include <QDateTime>

namespace serveur_local {

namespace {

// Answers requests for files linked from records, plus two small HTML pages. Delivery notes and
// installation proofs are built as PDFs on each request: the handler loads the record by id,
// checks the requested name against the view of that record, gathers text lines and hands them to
// documents::pdf. Other media links are looked up in the workshop's map of files, which is keyed
// by the full link. The handlers read the workshop and change nothing in it.
QString jour(const QJsonValue &iso)
{
    const QString texte = iso.toString();
    // A value with a time is moved to local time before the date is taken, so 2026-03-01T23:30:00Z
    // prints as 02/03/2026 on a machine at UTC+1. A bare date has no time to shift and is read as
    // it stands.
    const QDate date = texte.contains(QLatin1Char('T')) ? QDateTime::fromString(texte, Qt::ISODate).toLocalTime().date()
                                                         : QDate::fromString(texte, Qt::ISODate);
    // A missing or unreadable date gives an empty string, so the printed line keeps its label with
    // nothing after it.
    return date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

// Le lien demandé doit être celui que l'enregistrement publie.
void verifierNom(const QJsonObject &vue, const QString &nom)
{
    // A wrong name is refused just like a missing file, even when the id exists.
    if (vue.value(QStringLiteral("nom_fichier")).toString() != nom)
        refuserIntrouvable(QStringLiteral("Fichier introuvable."));
}

Reponse bonLivraison(Contexte &ctx)
{
    const Atelier &a = ctx.atelier;
    // The view, not the raw record, supplies the file name, client and delivery fields printed
    // below, so the PDF agrees with what the client reads elsewhere.
    const QJsonObject bon = bonLivraisonJson(a, a.bonsLivraison.at(ctx.id()));
    verifierNom(bon, ctx.valeur(1));
    const QJsonObject &t = a.travaux.at(bon.value(QStringLiteral("travail")).toInt());
    QStringList lignes{
        QStringLiteral("Travail : %1 — %2").arg(t.value(QStringLiteral("reference")).toString(), t.value(QStringLiteral("titre")).toString()),
        QStringLiteral("Client : %1").arg(bon.value(QStringLiteral("client_nom")).toString()),
        QStringLiteral("Matricule fiscal : %1").arg(bon.value(QStringLiteral("client_matricule_fiscal")).toString()),
        QStringLiteral("Adresse de livraison : %1").arg(bon.value(QStringLiteral("adresse_livraison")).toString()),
        QStringLiteral("Livraison : %1").arg(bon.value(QStringLiteral("dates")).toString()),
        QStringLiteral("Livreur : %1 · véhicule %2").arg(bon.value(QStringLiteral("livreur")).toString(),
                                                         bon.value(QStringLiteral("immatriculation")).toString()),
        QString(),
    };
    const auto elements = a.elements.ou(QStringLiteral("travail"), t.value(QStringLiteral("id")).toInt());
    const auto ligneElement = [&](const QJsonObject *e) {
        // An element with no quantity counts as one piece.
        return QStringLiteral("• %1 × %2").arg(e->value(QStringLiteral("designation")).toString()).arg(e->value(QStringLiteral("quantite")).toInt(1));
    };
    // A note whose content is "bloc" prints one line from its own designation and quantity; the
    // job's elements are then left out.
    if (bon.value(QStringLiteral("contenu")).toString() == QLatin1String("bloc")) {
        lignes.append(QStringLiteral("• %1 × %2").arg(bon.value(QStringLiteral("designation")).toString()).arg(bon.value(QStringLiteral("quantite")).toInt()));
    } else if (t.value(QStringLiteral("par_point_de_vente")).toBool()) {
        // Elements are grouped under the points of sale listed on the note, in the note's order.
        // An id that no longer matches a point of sale is skipped together with its elements.
        for (const QJsonValue &id : bon.value(QStringLiteral("points_de_vente")).toArray()) {
            const QJsonObject *p = a.pointsDeVente.trouver(id.toInt());
            if (!p)
                continue;
            lignes.append(p->value(QStringLiteral("nom")).toString());
            for (const QJsonObject *e : elements)
                if (e->value(QStringLiteral("point_de_vente")).toInt(-1) == id.toInt())
                    lignes.append(ligneElement(e));
        }
    } else {
        for (const QJsonObject *e : elements)
            lignes.append(ligneElement(e));
    }
    if (!bon.value(QStringLiteral("observations")).toString().isEmpty())
        lignes << QString() << QStringLiteral("Observations : %1").arg(bon.value(QStringLiteral("observations")).toString());
    lignes << QString() << QStringLiteral("Reçu par : ______________________   Signature :");
    return Reponse::fichier("application/pdf",
                            documents::pdf(QStringLiteral("Bon de livraison %1").arg(bon.value(QStringLiteral("numero")).toString()), lignes),
                            bon.value(QStringLiteral("nom_fichier")).toString());
}

Reponse justificatif(Contexte &ctx)
{
    const Atelier &a = ctx.atelier;
    const QJsonObject &t = a.travaux.at(ctx.id());
    // A job without an object in this field, whether absent or null, has no proof to serve, and
    // the view below needs a real object.
    if (!t.value(QStringLiteral("justificatif")).isObject())
        refuserIntrouvable(QStringLiteral("Fichier introuvable."));
    const QJsonObject j = justificatifJson(a, t.value(QStringLiteral("justificatif")).toObject());
    verifierNom(j, ctx.valeur(1));
    QStringList poseurs;
    for (const QJsonValue &p : personnesJson(a, t.value(QStringLiteral("poseurs"))))
        poseurs.append(p.toObject().value(QStringLiteral("nom")).toString());
    int photos = 0;
    // Photos count only when their moment is "apres": with two taken before and three after, the
    // line shows 3.
    for (const QJsonObject *p : a.photos.ou(QStringLiteral("travail"), ctx.id()))
        photos += p->value(QStringLiteral("moment")).toString() == QLatin1String("apres") ? 1 : 0;
    // The lookup gives a null pointer when the client is not found, hence the test below that
    // prints an empty name.
    const QJsonObject *client = a.clients.trouver(t.value(QStringLiteral("client")).toInt());
    const QStringList lignes{
        QStringLiteral("Travail : %1 — %2").arg(t.value(QStringLiteral("reference")).toString(), t.value(QStringLiteral("titre")).toString()),
        QStringLiteral("Client : %1").arg(client ? client->value(QStringLiteral("nom")).toString() : QString()),
        QStringLiteral("Lieu de pose : %1").arg(t.value(QStringLiteral("lieu_pose")).toString()),
        QStringLiteral("Pose terminée le : %1").arg(jour(t.value(QStringLiteral("livre_le")))),
        QStringLiteral("Poseurs : %1").arg(poseurs.join(QStringLiteral(", "))),
        QStringLiteral("Photos après pose : %1").arg(photos),
        QString(),
        QStringLiteral("Compte rendu : %1").arg(t.value(QStringLiteral("compte_rendu_pose")).toString()),
    };
    return Reponse::fichier("application/pdf", documents::pdf(QStringLiteral("Justificatif de pose"), lignes),
                            j.value(QStringLiteral("nom_fichier")).toString());
}

Reponse fichier(Contexte &ctx)
{
    // The captured tail is put back behind the prefix to rebuild the map's key; deposerPiece
    // stores its files under links of the same form, such as /media/pieces/piece-7.pdf.
    const QString lien = QStringLiteral("/media/") + ctx.valeur(0);
    const auto it = ctx.atelier.fichiers.constFind(lien);
    if (it == ctx.atelier.fichiers.constEnd())
        refuserIntrouvable(QStringLiteral("Fichier introuvable."));
    return Reponse::fichier(it->type, it->octets);
}

Reponse page(const QString &titre, const QString &texte)
{
    // Both strings enter the markup as they are, so callers must pass text already fit for HTML,
    // as the two fixed texts below are. The two-argument arg fills both %1 places and leaves any
    // marker inside the inserted text alone.
    const QString html = QStringLiteral("<!doctype html><html lang=\"fr\"><head><meta charset=\"utf-8\"><title>%1</title></head>"
                                        "<body style=\"font-family:sans-serif;max-width:40em;margin:3em auto;color:#0F3A4D\">"
                                        "<h1>%1</h1><p>%2</p></body></html>")
                             .arg(titre, texte);
    return {200, "text/html; charset=utf-8", html.toUtf8(), {}};
}

} // namespace

void routesFichiers(Routeur &routeur)
{
    // The two generated kinds are registered ahead of the catch-all, whose pattern also covers
    // their paths but would look for them in the stored files.
    routeur.ajouter("GET", QStringLiteral("/media/bons-livraison/{id}/{nom}"), bonLivraison);
    routeur.ajouter("GET", QStringLiteral("/media/justificatifs/{id}/{nom}"), justificatif);
    routeur.ajouter("GET", QStringLiteral("/media/{*}"), fichier);
    routeur.ajouter("GET", QStringLiteral("/telecharger/"), [](Contexte &) {
        return page(QStringLiteral("Télécharger Orvane"),
                    QStringLiteral("Serveur local d’essai : la dernière version se construit depuis les sources du projet."));
    }, Acces::Public);
    routeur.ajouter("GET", QStringLiteral("/confidentialite/"), [](Contexte &) {
        return page(QStringLiteral("Confidentialité"),
                    QStringLiteral("Serveur local d’essai : les données de l’atelier d’exemple restent en mémoire et disparaissent à l’arrêt."));
    }, Acces::Public);
}

} // namespace serveur_local
