// Le stock : les articles, les fournisseurs et les saisies sur un article (réception,
// inventaire, perte, mise en machine), chacune tracée par un mouvement au journal.

#include "serveur_local/calculs_travaux.h"
#include "serveur_local/contexte.h"
#include "serveur_local/lecture.h"
#include "serveur_local/routeur.h"
#include "serveur_local/vues_outils.h"
#include "serveur_local/vues_stock.h"

#include <QDate>
#include <QJsonArray>

#include <cmath>

namespace serveur_local {

namespace {

// Keeps the stock of articles and the supplier documents that feed it. Entries on an article go
// through mouvement, which sets the new stock and writes a journal line carrying the signed
// quantity and the resulting stock. A supplier document is deposited, given simulated lines, and
// may be read again or deleted until it is received; reception then writes one entry per line and
// locks it. Both receipt paths recompute the average cost from the stock held before the goods
// come in, so the cost must be updated before the stock. Handlers edit the stored records through
// references.
bool actif(const QJsonObject &objet)
{
    return objet.value(QStringLiteral("actif")) != QJsonValue(false);
}

// La quantité écrite comme le journal la garde.
QString quantiteTexte(double quantite, const QJsonObject &article)
{
    // Used in refusal messages; 12.504 with the unit "m" reads "12.5 m".
    return QString::number(arrondi(quantite, 2)) + QLatin1Char(' ') + article.value(QStringLiteral("unite")).toString();
}

// Écrit le mouvement, pose le nouveau stock et rend l'article tel que le client le lit.
Reponse mouvement(Contexte &ctx, QJsonObject &article, const QString &type, double quantite, QJsonObject plus = {})
{
    // The quantity is signed, positive for goods coming in and negative for goods going out. It is
    // added to the stock as it stands now, so callers must not have changed the stock themselves:
    // 40 with -2.5 gives 37.5.
    const double apres = arrondi(article.value(QStringLiteral("stock")).toDouble() + quantite, 2);
    article.insert(QStringLiteral("stock"), apres);
    QJsonObject m{{QStringLiteral("date"), maintenantIso()},
                  {QStringLiteral("article"), article.value(QStringLiteral("id")).toInt()},
                  {QStringLiteral("type"), type},
                  {QStringLiteral("quantite"), arrondi(quantite, 2)},
                  {QStringLiteral("stock_apres"), apres},
                  {QStringLiteral("utilisateur"), ctx.moi}};
    // Extra fields are written last, so one that reused a key above would replace it.
    for (auto it = plus.begin(); it != plus.end(); ++it)
        m.insert(it.key(), it.value());
    ctx.atelier.mouvements.ajouter(m);
    return Reponse::json(articleJson(ctx.atelier, article));
}

// L'article visé par une saisie : il doit exister et être encore actif.
QJsonObject &articleSaisi(Contexte &ctx)
{
    // The result is a reference into the store; what the callers write to it changes the article
    // itself.
    QJsonObject &article = ctx.atelier.articles.at(ctx.id());
    if (!actif(article))
        refuserIntrouvable(QStringLiteral("Article introuvable."));
    return article;
}

Reponse articles(Contexte &ctx)
{
    QJsonArray liste;
    // Retired articles stay in the store, where older movements can still name them, but are left
    // out of the list.
    for (const QJsonObject &a : ctx.atelier.articles.items)
        if (actif(a))
            liste.append(articleJson(ctx.atelier, a));
    return Reponse::json(liste);
}

Reponse fournisseurs(Contexte &ctx)
{
    QJsonArray liste;
    for (const QJsonObject &f : ctx.atelier.fournisseurs.items) {
        // The reply is rebuilt from named fields, so anything else kept on a supplier record is
        // not sent out.
        QJsonObject r{{QStringLiteral("id"), f.value(QStringLiteral("id")).toInt()}};
        for (const char *cle : {"nom", "contact", "telephone", "email", "notes"})
            r.insert(QLatin1String(cle), texte(f, QLatin1String(cle)));
        liste.append(r);
    }
    return Reponse::json(liste);
}

// Un fournisseur nouveau, par exemple un sous-traitant créé depuis un élément.
Reponse creerFournisseur(Contexte &ctx)
{
    ctx.exiger(QStringLiteral("gerer_stock"));
    const QJsonObject lu = lire(ctx,
                                {{QStringLiteral("nom"), Genre::Texte, {}, {}, false},
                                 {QStringLiteral("contact"), Genre::Texte},
                                 {QStringLiteral("telephone"), Genre::Texte},
                                 {QStringLiteral("email"), Genre::Texte},
                                 {QStringLiteral("notes"), Genre::Texte}},
                                {QStringLiteral("nom")});
    const QString nom = lu.value(QStringLiteral("nom")).toString().trimmed();
    // A name made only of spaces is present in the body but empty once trimmed, so it is caught
    // here.
    if (nom.isEmpty())
        refuserInvalide({QStringLiteral("« nom » est obligatoire.")});
    QJsonObject f{{QStringLiteral("nom"), nom}};
    // Optional fields left out of the body are stored as empty strings.
    for (const char *cle : {"contact", "telephone", "email", "notes"})
        f.insert(QLatin1String(cle), lu.value(QLatin1String(cle)).toString());
    const int id = ctx.atelier.fournisseurs.ajouter(f);
    // The store assigns the id, which is copied into the local object so that the reply carries
    // it.
    f.insert(QStringLiteral("id"), id);
    return Reponse::json(f, 201);
}

Reponse reception(Contexte &ctx)
{
    ctx.exiger(QStringLiteral("gerer_stock"));
    QJsonObject &article = articleSaisi(ctx);
    const QJsonObject lu = lire(ctx,
                                {{QStringLiteral("nombre_rouleaux"), Genre::EntierPositif},
                                 {QStringLiteral("quantite"), Genre::DecimalPositif},
                                 {QStringLiteral("montant_ht"), Genre::DecimalPositif},
                                 {QStringLiteral("fournisseur"), Genre::Fournisseur},
                                 {QStringLiteral("document"), Genre::Texte},
                                 {QStringLiteral("note"), Genre::Texte}});
    const bool parRouleaux = lu.value(QStringLiteral("nombre_rouleaux")).isDouble();
    const bool parQuantite = lu.value(QStringLiteral("quantite")).isDouble();
    // Equal flags mean both fields were given or neither was; exactly one has to be a number.
    if (parRouleaux == parQuantite)
        refuserInvalide({QStringLiteral("Donnez soit « nombre_rouleaux », soit « quantite ».")});
    double quantite = 0;
    if (parRouleaux) {
        // Une longueur de rouleau nulle ou absente ne permet pas de compter en rouleaux.
        const double metrage = article.value(QStringLiteral("metrage_m")).toDouble();
        if (article.value(QStringLiteral("forme")).toString() != QLatin1String("rouleau") || !(metrage > 0))
            refuserInvalide({QStringLiteral("« nombre_rouleaux » : cet article ne se reçoit pas en rouleaux de longueur connue.")});
        // Stock is counted in length for such articles: 3 rolls of 50 m add 150.
        quantite = lu.value(QStringLiteral("nombre_rouleaux")).toInt() * metrage;
    } else {
        quantite = lu.value(QStringLiteral("quantite")).toDouble();
        // Zero is turned down on this branch, which also keeps it from becoming the divisor of the
        // unit cost below.
        if (!(quantite > 0))
            refuserInvalide({QStringLiteral("« quantite » doit être au-dessus de 0.")});
    }

    // Un montant donné refait le coût moyen de l'article sur le stock qui reste.
    const QJsonValue montant = lu.value(QStringLiteral("montant_ht"));
    std::optional<double> coutUnitaire;
    // Without an amount the article keeps its cost, and the movement carries none.
    if (montant.isDouble()) {
        coutUnitaire = montant.toDouble() / quantite;
        // A stock below zero weighs nothing in the average, since it would otherwise pull the cost
        // the wrong way.
        const double avant = std::max(0.0, article.value(QStringLiteral("stock")).toDouble());
        const QJsonValue ancien = article.value(QStringLiteral("cout_unitaire"));
        // Average weighted by quantity: 100 units at 2 plus 50 received for 130 give (200 + 130) /
        // 150 = 2.2. With no earlier cost or nothing in stock, the purchase price of 130 / 50 =
        // 2.6 is taken as it is.
        const double moyen = ancien.isDouble() && avant > 0
                                 ? (avant * ancien.toDouble() + montant.toDouble()) / (avant + quantite)
                                 : *coutUnitaire;
        article.insert(QStringLiteral("cout_unitaire"), arrondi(moyen, 4));
    }
    QJsonObject plus{{QStringLiteral("document"), lu.value(QStringLiteral("document")).toString()},
                     {QStringLiteral("note"), lu.value(QStringLiteral("note")).toString()}};
    const QJsonValue fournisseur = lu.value(QStringLiteral("fournisseur"));
    // The key is left out when no supplier was named, rather than stored as 0.
    if (fournisseur.isDouble())
        plus.insert(QStringLiteral("fournisseur"), fournisseur.toInt());
    // The journal keeps the price of this purchase, 2.6 in the example above, while the article
    // holds the average.
    if (coutUnitaire)
        plus.insert(QStringLiteral("cout_unitaire"), arrondi(*coutUnitaire, 4));
    // Comes last because it raises the stock, and the average above needs the stock from before
    // the receipt.
    return mouvement(ctx, article, QStringLiteral("entree"), quantite, plus);
}

Reponse inventaire(Contexte &ctx)
{
    ctx.exiger(QStringLiteral("gerer_stock"));
    QJsonObject &article = articleSaisi(ctx);
    const QJsonObject lu = lire(ctx, {{QStringLiteral("stock_compte"), Genre::DecimalPositif, {}, {}, false},
                                      {QStringLiteral("note"), Genre::Texte}},
                                {QStringLiteral("stock_compte")});
    const double compte = arrondi(lu.value(QStringLiteral("stock_compte")).toDouble(), 2);
    // The journal records the gap and not the count: 12 in stock and 9.5 counted write -2.5, which
    // brings the stock to 9.5. A count equal to the stock still leaves a movement of 0 as a trace
    // of the check.
    const double ecart = compte - article.value(QStringLiteral("stock")).toDouble();
    return mouvement(ctx, article, QStringLiteral("ajustement"), ecart,
                     {{QStringLiteral("note"), lu.value(QStringLiteral("note")).toString()}});
}

// Une sortie hors impression : perte ou mise en machine, jamais plus que le stock.
Reponse sortie(Contexte &ctx, QJsonObject &article, const QString &type, const QString &quoi)
{
    const QJsonObject lu = lire(ctx, {{QStringLiteral("quantite"), Genre::DecimalPositif, {}, {}, false},
                                      {QStringLiteral("note"), Genre::Texte}},
                                {QStringLiteral("quantite")});
    // Rounding comes before the test, so 0.004 becomes 0 and is refused instead of writing an
    // empty movement.
    const double quantite = arrondi(lu.value(QStringLiteral("quantite")).toDouble(), 2);
    if (!(quantite > 0))
        refuserInvalide({QStringLiteral("« quantite » doit être au-dessus de 0.")});
    const double stock = article.value(QStringLiteral("stock")).toDouble();
    // The tiny margin lets the whole stock go out despite floating-point error: with 12.5 in
    // stock, 12.5 passes and 12.51 is refused.
    if (quantite > stock + 1e-9)
        refuserInvalide({QStringLiteral("« quantite » : pas plus que le stock.")},
                        QStringLiteral("%1 dépasse le stock : %2 en stock.").arg(quoi, quantiteTexte(stock, article)));
    // The sign is turned here; the client sends a positive quantity for goods going out.
    return mouvement(ctx, article, type, -quantite, {{QStringLiteral("note"), lu.value(QStringLiteral("note")).toString()}});
}

Reponse perte(Contexte &ctx)
{
    ctx.exiger(QStringLiteral("gerer_stock"));
    QJsonObject &article = articleSaisi(ctx);
    return sortie(ctx, article, QStringLiteral("gache"), QStringLiteral("La perte"));
}

Reponse miseEnMachine(Contexte &ctx)
{
    // Either right is enough, so a printer operator can load ink without managing the stock.
    if (!ctx.peut(QStringLiteral("imprimer")) && !ctx.peut(QStringLiteral("gerer_stock")))
        refuserInterdit();
    QJsonObject &article = articleSaisi(ctx);
    // Other forms of article are refused here before the body is read.
    if (article.value(QStringLiteral("forme")).toString() != QLatin1String("encre"))
        refuserInvalide({QStringLiteral("Seules les encres et pièces de machine se mettent en machine.")},
                        QStringLiteral("Seules les encres et pièces de machine se mettent en machine."));
    return sortie(ctx, article, QStringLiteral("sortie"), QStringLiteral("La mise en machine"));
}

// ---- Journal des mouvements ----

Reponse mouvements(Contexte &ctx)
{
    std::optional<int> article;
    // No parameter means no filter on the article, while a value that is not an integer is refused
    // rather than ignored.
    if (const auto texteArticle = ctx.parametre(QStringLiteral("article"))) {
        bool ok = false;
        article = texteArticle->toInt(&ok);
        if (!ok)
            refuserInvalide({QStringLiteral("« article » doit être un entier.")});
    }
    const QString type = ctx.parametre(QStringLiteral("type")).value_or(QString());
    bool ok = true;
    // Without parameters the reply is page 1 with 50 lines; a size above 200 is refused, not cut
    // down.
    const int page = ctx.parametre(QStringLiteral("page")).value_or(QStringLiteral("1")).toInt(&ok);
    bool okTaille = true;
    const int taille = ctx.parametre(QStringLiteral("taille")).value_or(QStringLiteral("50")).toInt(&okTaille);
    if (!ok || page < 1 || !okTaille || taille < 1 || taille > 200)
        refuserInvalide({QStringLiteral("« page » et « taille » doivent être des entiers positifs.")});

    // Du plus récent au plus ancien : les ids croissent avec le temps.
    QList<const QJsonObject *> retenus;
    const auto &items = ctx.atelier.mouvements.items;
    for (auto it = items.cend(); it != items.cbegin();) {
        --it;
        if (article && it->value(QStringLiteral("article")).toInt() != *article)
            continue;
        if (!type.isEmpty() && it->value(QStringLiteral("type")).toString() != type)
            continue;
        retenus.append(&*it);
    }
    // The right is asked once and handed to each view, which decides with it what to show of the
    // costs.
    const bool voitCouts = ctx.peut(QStringLiteral("voir_couts"));
    QJsonArray resultats;
    // Widened before the multiplication so that a very large page number does not overflow an int
    // on 64-bit builds. Page 2 of 50 covers positions 50 to 99; a page past the end gives an empty
    // list with the full count.
    const qsizetype debut = qsizetype(page - 1) * taille;
    for (qsizetype i = debut; i < retenus.size() && i < debut + taille; ++i)
        resultats.append(mouvementJson(ctx.atelier, *retenus.at(i), voitCouts));
    // With 120 movements and 50 per page, page 2 ends at 100 and has a next page; page 3 would end
    // at 150 and has none.
    const bool suivante = debut + taille < retenus.size();
    return Reponse::json(QJsonObject{
        {QStringLiteral("count"), int(retenus.size())},
        {QStringLiteral("next"), suivante ? QJsonValue(QStringLiteral("?page=%1").arg(page + 1)) : QJsonValue::Null},
        {QStringLiteral("results"), resultats}});
}

// ---- Pièces fournisseur ----

const QStringList extensionsPiece{QStringLiteral("pdf"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                  QStringLiteral("png"), QStringLiteral("webp")};

QJsonObject &pieceDemandee(Contexte &ctx)
{
    // The right is checked here, before the lookup, so handlers that come through this function do
    // not ask for it again.
    ctx.exiger(QStringLiteral("gerer_stock"));
    return ctx.atelier.piecesFournisseur.at(ctx.id());
}

QJsonObject &pieceAVerifier(Contexte &ctx)
{
    QJsonObject &piece = pieceDemandee(ctx);
    // A document without a state counts as still to be checked. Rereading, deleting and receiving
    // all pass through here, so a received document can no longer be altered by them.
    if (piece.value(QStringLiteral("etat")).toString(QStringLiteral("a_verifier")) != QLatin1String("a_verifier"))
        refuserEtat(QStringLiteral("Cette pièce est déjà réceptionnée."));
    return piece;
}

// La lecture simulée : des lignes fixes, rapprochées des articles de l'exemple.
QJsonArray lignesLues()
{
    // The four lines cover different cases: an article matched by reference and counted in rolls,
    // one matched with a separate stock quantity, one with no article and an unknown unit, and a
    // charge marked as not to be stocked. The article numbers 4 and 12 must exist in the sample
    // data for the matches to mean anything.
    return QJsonArray{
        QJsonObject{{QStringLiteral("libelle"), QStringLiteral("Vinyle monomère blanc 160 cm")},
                    {QStringLiteral("reference"), QStringLiteral("VM-160")},
                    {QStringLiteral("quantite"), 3},
                    {QStringLiteral("unite"), QStringLiteral("rouleau")},
                    {QStringLiteral("unite_lue"), QStringLiteral("rlx")},
                    {QStringLiteral("metrage_rouleau_m"), 50},
                    {QStringLiteral("prix_unitaire_ht"), 310},
                    {QStringLiteral("montant_ht"), 930},
                    {QStringLiteral("article"), 4},
                    {QStringLiteral("origine"), QStringLiteral("reference")},
                    {QStringLiteral("nombre_rouleaux"), 3}},
        QJsonObject{{QStringLiteral("libelle"), QStringLiteral("Film microperforé 137")},
                    {QStringLiteral("reference"), QString()},
                    {QStringLiteral("quantite"), 27.4},
                    {QStringLiteral("unite"), QStringLiteral("metre_carre")},
                    {QStringLiteral("unite_lue"), QStringLiteral("m2")},
                    {QStringLiteral("montant_ht"), 301.4},
                    {QStringLiteral("article"), 12},
                    {QStringLiteral("origine"), QStringLiteral("lecture")},
                    {QStringLiteral("quantite_stock"), 20}},
        QJsonObject{{QStringLiteral("libelle"), QStringLiteral("Encre latex noir 1 L")},
                    {QStringLiteral("quantite"), 2},
                    {QStringLiteral("unite"), QStringLiteral("inconnue")},
                    {QStringLiteral("montant_ht"), 190}},
        QJsonObject{{QStringLiteral("libelle"), QStringLiteral("Frais de port")},
                    {QStringLiteral("quantite"), 1},
                    {QStringLiteral("unite"), QStringLiteral("unite")},
                    {QStringLiteral("montant_ht"), 45},
                    {QStringLiteral("a_stocker"), false}}};
}

// Une lecture : une image ou un PDF dont le nom ne dit rien ne se lit pas.
void lire(QJsonObject &piece, const QDate &jour)
{
    // The fields are overwritten with constants whatever the file holds; only the date follows the
    // caller. Any lines from an earlier reading are replaced.
    piece.insert(QStringLiteral("fournisseur"), 3);
    piece.insert(QStringLiteral("fournisseur_lu"), QStringLiteral("Médias Grand Format"));
    piece.insert(QStringLiteral("numero"), QStringLiteral("F-2026-0530"));
    piece.insert(QStringLiteral("date_piece"), jour.toString(Qt::ISODate));
    piece.insert(QStringLiteral("montant_ht"), 1466.8);
    piece.insert(QStringLiteral("lignes"), lignesLues());
    // Clears the error left when a photo was deposited, so a reread document does not show both
    // lines and a failure.
    piece.insert(QStringLiteral("erreur_lecture"), QString());
    piece.insert(QStringLiteral("remarque"), QStringLiteral("Lecture d’exemple du serveur local."));
}

Reponse pieces(Contexte &ctx)
{
    ctx.exiger(QStringLiteral("gerer_stock"));
    QJsonArray liste;
    const auto &items = ctx.atelier.piecesFournisseur.items;
    // Walks the ids backwards so the latest deposit comes first.
    for (auto it = items.cend(); it != items.cbegin();) {
        --it;
        liste.append(pieceJson(ctx.atelier, *it));
    }
    return Reponse::json(liste);
}

Reponse piece(Contexte &ctx)
{
    return Reponse::json(pieceJson(ctx.atelier, pieceDemandee(ctx)));
}

Reponse deposerPiece(Contexte &ctx)
{
    ctx.exiger(QStringLiteral("gerer_stock"));
    const Partie &fichier = ctx.fichierEnvoye();
    const QString extension = fichier.nomFichier.section(QLatin1Char('.'), -1).toLower();
    // The dot is tested separately because section returns the whole name when there is none: a
    // file called just "pdf" would otherwise pass as having that extension.
    if (!fichier.nomFichier.contains(QLatin1Char('.')) || !extensionsPiece.contains(extension))
        refuserInvalide({QStringLiteral("« fichier » : un PDF ou une image (JPG, PNG, WEBP).")});
    // The type starts as an invoice and may be changed to a delivery slip at reception.
    QJsonObject p{{QStringLiteral("type"), QStringLiteral("facture")},
                  {QStringLiteral("etat"), QStringLiteral("a_verifier")},
                  {QStringLiteral("est_image"), extension != QLatin1String("pdf")},
                  {QStringLiteral("importe_par"), ctx.moi},
                  {QStringLiteral("importe_le"), maintenantIso()}};
    // The record is added before the file because its id is part of the file name. The stored
    // record is then fetched again, since later changes to the local p would not reach it.
    const int id = ctx.atelier.piecesFournisseur.ajouter(p);
    QJsonObject &piece = ctx.atelier.piecesFournisseur.at(id);
    // Le nom envoyé ne sert jamais de chemin : le lien se fait de l'id et de l'extension.
    const QString nom = QStringLiteral("piece-%1.%2").arg(id).arg(extension);
    const QString lien = QStringLiteral("/media/pieces/") + nom;
    // The full link is the key, the same string the media route rebuilds to find the bytes.
    ctx.atelier.fichiers.insert(lien, Fichier{extension == QLatin1String("pdf") ? QByteArrayLiteral("application/pdf")
                                                                                 : QByteArray("image/" + extension.toLatin1()),
                                              fichier.contenu});
    piece.insert(QStringLiteral("url"), lien);
    piece.insert(QStringLiteral("nom_fichier"), nom);
    // A PDF gets the simulated reading at once, while an image is kept with no lines and an error
    // message, to be completed by a reread or by hand at reception.
    if (extension == QLatin1String("pdf"))
        lire(piece, ctx.atelier.aujourdhui());
    else {
        piece.insert(QStringLiteral("lignes"), QJsonArray{});
        piece.insert(QStringLiteral("erreur_lecture"), QStringLiteral("Photo illisible : aucune ligne lue."));
    }
    return Reponse::json(pieceJson(ctx.atelier, piece), 201);
}

Reponse relirePiece(Contexte &ctx)
{
    QJsonObject &piece = pieceAVerifier(ctx);
    // Applies to photos as well, which then receive the same sample lines as a PDF.
    lire(piece, ctx.atelier.aujourdhui());
    return Reponse::json(pieceJson(ctx.atelier, piece));
}

Reponse supprimerPiece(Contexte &ctx)
{
    QJsonObject &piece = pieceAVerifier(ctx);
    // The link is read from the record before the record is removed; afterwards the reference
    // piece must not be used.
    ctx.atelier.fichiers.remove(piece.value(QStringLiteral("url")).toString());
    ctx.atelier.piecesFournisseur.retirer(ctx.id());
    return Reponse::vide();
}

// Un décimal envoyé en nombre ou en texte (« 12.50 ») ; aucun sinon.
std::optional<double> nombreOuTexte(const QJsonValue &valeur)
{
    if (valeur.isDouble())
        return valeur.toDouble();
    bool ok = false;
    const double lu = valeur.toString().toDouble(&ok);
    // Text is read with a decimal point, so "12.50" gives 12.5 while "12,50" gives nothing. The
    // finite test turns away "inf" and "nan", which the conversion accepts.
    return ok && std::isfinite(lu) ? std::optional<double>(lu) : std::nullopt;
}

Reponse receptionnerPiece(Contexte &ctx)
{
    QJsonObject &piece = pieceAVerifier(ctx);
    const int idPiece = ctx.id();
    const QJsonObject corps = ctx.corps();
    const QString type = corps.value(QStringLiteral("type")).toString(QStringLiteral("facture"));
    if (type != QLatin1String("facture") && type != QLatin1String("bl"))
        refuserInvalide({QStringLiteral("« type » : facture ou bl.")});
    const QJsonArray lignes = corps.value(QStringLiteral("lignes")).toArray();
    // A missing field, or one that is not an array, also reads as an empty list and ends here.
    if (lignes.isEmpty())
        refuserInvalide({QStringLiteral("« lignes » : au moins une ligne.")});

    // Tout se vérifie avant de toucher au stock.
    struct Entree {
        // Points at the article in the store, so the second pass can update it without another
        // lookup. It stays valid because no article is added or removed in between.
        QJsonObject *article;
        double quantite;
        std::optional<double> montant;
        QJsonObject ligne;
    };
    QList<Entree> entrees;
    for (qsizetype i = 0; i < lignes.size(); ++i) {
        const QJsonObject l = lignes.at(i).toObject();
        // Messages count lines from 1, as a person reading the document would.
        const QString numero = QString::number(i + 1);
        QJsonObject *article = ctx.atelier.articles.trouver(l.value(QStringLiteral("article")).toInt());
        if (!article || !actif(*article))
            refuserInvalide({QStringLiteral("Ligne %1 : article introuvable.").arg(numero)});
        double quantite = 0;
        // When a line has both fields, the number of rolls wins and quantite is ignored.
        if (l.contains(QStringLiteral("nombre_rouleaux"))) {
            const double metrage = article->value(QStringLiteral("metrage_m")).toDouble();
            const int rouleaux = l.value(QStringLiteral("nombre_rouleaux")).toInt();
            if (!(metrage > 0) || rouleaux < 1)
                refuserInvalide({QStringLiteral("Ligne %1 : nombre de rouleaux invalide.").arg(numero)});
            quantite = rouleaux * metrage;
        } else {
            // A quantity that is missing or unreadable becomes 0 and is refused by the test just
            // below.
            quantite = nombreOuTexte(l.value(QStringLiteral("quantite"))).value_or(0);
        }
        if (!(quantite > 0))
            refuserInvalide({QStringLiteral("Ligne %1 : la quantité doit être au-dessus de 0.").arg(numero)});
        std::optional<double> montant;
        // The amount is optional, and 0 is accepted for goods received free; a field that is
        // present but unreadable refuses the whole request.
        if (l.contains(QStringLiteral("montant_ht"))) {
            montant = nombreOuTexte(l.value(QStringLiteral("montant_ht")));
            if (!montant || *montant < 0)
                refuserInvalide({QStringLiteral("Ligne %1 : montant invalide.").arg(numero)});
        }
        entrees.append({article, quantite, montant, l});
    }

    QJsonValue fournisseur = corps.value(QStringLiteral("fournisseur"));
    const QString nouveau = corps.value(QStringLiteral("nouveau_fournisseur")).toString().trimmed();
    // An unknown supplier is refused here, while nothing has been written yet.
    if (fournisseur.isDouble() && !ctx.atelier.fournisseurs.trouver(fournisseur.toInt()))
        refuserInvalide({QStringLiteral("« fournisseur » : fournisseur introuvable.")});
    // A given id takes precedence over a new name. Creation waits until the checks are over so
    // that a refused request leaves no stray supplier; the new id then replaces the value, and the
    // code below treats both cases alike.
    if (!fournisseur.isDouble() && !nouveau.isEmpty())
        fournisseur = ctx.atelier.fournisseurs.ajouter(QJsonObject{{QStringLiteral("nom"), nouveau}});

    QJsonArray recues;
    for (const Entree &e : entrees) {
        QJsonObject &article = *e.article;
        // The stock is read again for each line, so two lines on one article add up: from 10,
        // lines of 5 and 3 give 15, then 18.
        const double apres = arrondi(article.value(QStringLiteral("stock")).toDouble() + e.quantite, 2);
        QJsonObject m{{QStringLiteral("date"), maintenantIso()},
                      {QStringLiteral("article"), article.value(QStringLiteral("id")).toInt()},
                      {QStringLiteral("type"), QStringLiteral("entree")},
                      {QStringLiteral("quantite"), arrondi(e.quantite, 2)},
                      {QStringLiteral("stock_apres"), apres},
                      {QStringLiteral("utilisateur"), ctx.moi},
                      {QStringLiteral("piece"), idPiece},
                      {QStringLiteral("document"), corps.value(QStringLiteral("numero")).toString()}};
        if (fournisseur.isDouble())
            m.insert(QStringLiteral("fournisseur"), fournisseur.toInt());
        if (e.montant) {
            const double unitaire = *e.montant / e.quantite;
            const double avant = std::max(0.0, article.value(QStringLiteral("stock")).toDouble());
            const QJsonValue ancien = article.value(QStringLiteral("cout_unitaire"));
            // Same weighted average as in reception. When an article appears twice, the second
            // line starts from the cost and stock left by the first.
            const double moyen = ancien.isDouble() && avant > 0
                                     ? (avant * ancien.toDouble() + *e.montant) / (avant + e.quantite)
                                     : unitaire;
            article.insert(QStringLiteral("cout_unitaire"), arrondi(moyen, 4));
            m.insert(QStringLiteral("cout_unitaire"), arrondi(unitaire, 4));
        }
        // Set after the cost, because avant above must be the stock without this line.
        article.insert(QStringLiteral("stock"), apres);
        ctx.atelier.mouvements.ajouter(m);
        // The received line keeps the label and reference sent by the client but holds the
        // quantity in stock units, so 2 rolls of 50 m are kept as 100.
        QJsonObject recue{{QStringLiteral("libelle"), e.ligne.value(QStringLiteral("libelle")).toString()},
                          {QStringLiteral("reference"), e.ligne.value(QStringLiteral("reference")).toString()},
                          {QStringLiteral("article"), article.value(QStringLiteral("id")).toInt()},
                          {QStringLiteral("quantite_stock"), arrondi(e.quantite, 2)}};
        if (e.montant)
            recue.insert(QStringLiteral("montant_ht"), arrondi(*e.montant, 3));
        recues.append(recue);
    }
    piece.insert(QStringLiteral("type"), type);
    // With neither a known nor a new supplier, null replaces whatever the reading had suggested.
    piece.insert(QStringLiteral("fournisseur"), fournisseur.isDouble() ? fournisseur : QJsonValue::Null);
    piece.insert(QStringLiteral("numero"), corps.value(QStringLiteral("numero")).toString());
    piece.insert(QStringLiteral("date_piece"), corps.value(QStringLiteral("date_piece")));
    // The lines actually received take the place of those from the reading.
    piece.insert(QStringLiteral("lignes"), recues);
    // This state is what pieceAVerifier tests, so a second reception, which would count the goods
    // twice, is refused.
    piece.insert(QStringLiteral("etat"), QStringLiteral("receptionnee"));
    piece.insert(QStringLiteral("receptionne_par"), ctx.moi);
    piece.insert(QStringLiteral("receptionne_le"), maintenantIso());
    return Reponse::json(pieceJson(ctx.atelier, piece));
}

} // namespace

void routesStock(Routeur &routeur)
{
    // None of these routes is declared public. Listing articles, suppliers and movements asks for
    // no particular right in its handler; the handlers that write, and those for supplier
    // documents, check rights themselves.
    routeur.ajouter("GET", QStringLiteral("stock/articles/"), articles);
    routeur.ajouter("GET", QStringLiteral("stock/fournisseurs/"), fournisseurs);
    routeur.ajouter("POST", QStringLiteral("stock/fournisseurs/"), creerFournisseur);
    routeur.ajouter("POST", QStringLiteral("stock/articles/{id}/reception/"), reception);
    routeur.ajouter("POST", QStringLiteral("stock/articles/{id}/inventaire/"), inventaire);
    routeur.ajouter("POST", QStringLiteral("stock/articles/{id}/perte/"), perte);
    routeur.ajouter("POST", QStringLiteral("stock/articles/{id}/mise-en-machine/"), miseEnMachine);
    routeur.ajouter("GET", QStringLiteral("stock/mouvements/"), mouvements);
    routeur.ajouter("GET", QStringLiteral("stock/pieces/"), pieces);
    routeur.ajouter("POST", QStringLiteral("stock/pieces/"), deposerPiece);
    routeur.ajouter("GET", QStringLiteral("stock/pieces/{id}/"), piece);
    routeur.ajouter("DELETE", QStringLiteral("stock/pieces/{id}/"), supprimerPiece);
    routeur.ajouter("POST", QStringLiteral("stock/pieces/{id}/relire/"), relirePiece);
    routeur.ajouter("POST", QStringLiteral("stock/pieces/{id}/receptionner/"), receptionnerPiece);
}

} // namespace serveur_local
