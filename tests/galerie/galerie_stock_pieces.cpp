// Les pièces fournisseur et le journal du stock : la liste des pièces importées, l'écran
// d'une facture à vérifier et celui d'une pièce réceptionnée, le journal de tout le stock et
// l'historique d'un article.

#include "galerie.h"

#include "api/modeles/stock.h"
#include "ecrans/stock_pieces.h"

#include "support/environnement.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QListView>

namespace galerie {

namespace {

// Gives the compact bytes of an array or object for a scripted reply. Objects such as aVerifier()
// and lists such as mouvements() both convert to QJsonValue, which lets one helper serve them all.
QByteArray json(const QJsonValue &valeur)
{
    return valeur.isArray() ? QJsonDocument(valeur.toArray()).toJson(QJsonDocument::Compact)
                            : QJsonDocument(valeur.toObject()).toJson(QJsonDocument::Compact);
}

// Ids 1 and 9 are the ones the invoice lines point to, so removing either would leave a line
// without its article. Position 1, the vinyl with id 3, is the article whose history is shown.
QJsonArray articles()
{
    return {
        QJsonObject{{"id", 1}, {"designation", "Bâche frontlit 510 g — 320 cm"}, {"forme", "rouleau"}, {"unite", "ml"},
                    {"laize_cm", 320}, {"metrage_m", 50}, {"stock", 140}},
        QJsonObject{{"id", 3}, {"designation", "Vinyle monomère blanc — 137 cm"}, {"forme", "rouleau"}, {"unite", "ml"},
                    {"laize_cm", 137}, {"metrage_m", 50}, {"stock", 95}},
        QJsonObject{{"id", 9}, {"designation", "Dibond 3 mm — 150 × 305 cm"}, {"forme", "plaque"}, {"unite", "plaques"},
                    {"largeur_cm", 150}, {"hauteur_cm", 305}, {"stock", 9}},
    };
}

// Each line shows a different case. The first was matched by "reference" and counts in rolls: 2 at
// 640 make 1280. The second was matched by "lecture" and carries a stock quantity and a remark.
// The third, the transport, has a_stocker set to false and no article. The supplier is given only
// as read, in fournisseur_lu, without an id, and a duplicate notice is present.
QJsonObject aVerifier()
{
    return {{"id", 1}, {"type", "facture"}, {"type_libelle", "Facture"}, {"etat", "a_verifier"}, {"fournisseur_lu", "Plasti Sud"},
            {"numero", "F-2026-0412"}, {"date_piece", "2026-03-02"}, {"montant_ht", 3125.5}, {"est_image", false},
            {"nom_fichier", "facture.pdf"}, {"url", "/media/pieces/facture.pdf"},
            {"importe_par", QJsonObject{{"id", 1}, {"nom", "Samia Ben Ali"}}},
            {"doublon", "Une facture Plasti Sud n° F-2026-0412 a déjà été importée."},
            {"lignes", QJsonArray{
                QJsonObject{{"libelle", "Bâche frontlit 510 g 320 cm"}, {"reference", "BF510-320"}, {"quantite", 2},
                            {"unite", "rouleau"}, {"unite_lue", "rlx"}, {"prix_unitaire_ht", 640}, {"montant_ht", 1280},
                            {"article", 1}, {"origine", "reference"}, {"nombre_rouleaux", 2}},
                QJsonObject{{"libelle", "Dibond 3 mm"}, {"quantite", 4}, {"unite", "plaque"}, {"montant_ht", 840},
                            {"article", 9}, {"origine", "lecture"}, {"quantite_stock", 4},
                            {"remarque", "Format lu : 150 x 305."}},
                QJsonObject{{"libelle", "Transport"}, {"quantite", 1}, {"unite", "unite"}, {"montant_ht", 80},
                            {"a_stocker", false}}}}};
}

// The counterpart of aVerifier(), in the state receptionnee: the supplier has an id, 2, which is
// in the scripted supplier list, and the piece says who received it and when. Its line gives the
// quantity in stock units, 7 plaques, and no article id.
QJsonObject recue()
{
    return {{"id", 3}, {"type", "bl"}, {"type_libelle", "Bon de livraison"}, {"etat", "receptionnee"},
            {"fournisseur", 2}, {"fournisseur_nom", "Alu Concept"}, {"numero", "BL 9921"}, {"date_piece", "2026-02-18"},
            {"est_image", false}, {"url", "/media/pieces/bl.pdf"},
            {"importe_par", QJsonObject{{"id", 1}, {"nom", "Samia Ben Ali"}}},
            {"receptionne_par", QJsonObject{{"id", 1}, {"nom", "Samia Ben Ali"}}}, {"receptionne_le", "2026-02-19T09:20:00Z"},
            {"lignes", QJsonArray{QJsonObject{{"libelle", "Dibond 3 mm"}, {"designation", "Dibond 3 mm — 150 × 305 cm"},
                                              {"quantite_stock", 7}, {"unite_stock", "plaques"}, {"montant_ht", 1470}}}}};
}

// Generates the rows from their index alone, so that each run gives the same journal. The type
// cycles every four rows, the article alternates every other row, the day goes back by one every
// six rows and the hour runs from 08 to 15. Row 11, for example, is an "ajustement" dated
// 2026-03-09T11:15:00Z. The day remains a valid one up to index 59, so keep nombre at 60 or below.
QJsonArray mouvements(int nombre)
{
    // This array and the next are read with the same index t, so their entries must stay in the
    // same order and number four, as the modulo below expects.
    static const char *types[] = {"entree", "sortie", "gache", "ajustement"};
    static const char *libelles[] = {"Réception", "Consommation", "Gâche ou perte", "Inventaire"};
    QJsonArray liste;
    for (int i = 0; i < nombre; ++i) {
        const int t = i % 4;
        // The sign of the quantity follows the type: 25 for an entry, 1.5 for an adjustment, and
        // -3.5 for both consumption and waste.
        QJsonObject m{{"id", i + 1},
                      {"date", QStringLiteral("2026-03-%1T%2:15:00Z").arg(10 - i / 6, 2, 10, QLatin1Char('0')).arg(8 + i % 8, 2, 10, QLatin1Char('0'))},
                      {"article", QJsonObject{{"id", 3 + i % 2}, {"designation", i % 2 ? "Vinyle monomère blanc — 137 cm" : "Dibond 3 mm — 150 × 305 cm"},
                                              {"unite", i % 2 ? "ml" : "plaques"}}},
                      {"type", types[t]},
                      {"type_libelle", libelles[t]},
                      {"quantite", t == 0 ? 25.0 : t == 3 ? 1.5 : -3.5},
                      {"stock_apres", 40 + i},
                      {"utilisateur", QJsonObject{{"id", 2}, {"nom", "Karim Trabelsi"}}}};
        // Only entries, rows 0, 4 and 8 of the twelve, name a supplier, a document and a cost.
        // Their piece is 3, the id of recue().
        if (t == 0) {
            m.insert("fournisseur", "Médias Grand Format");
            m.insert("document", "BL 5012");
            m.insert("cout_unitaire", 6.2);
            m.insert("piece", 3);
        }
        // The job is attached to "sortie" rows and the note to "gache" rows, while adjustments get
        // no extra key. The journal is thus drawn with and without each optional detail.
        if (t == 1)
            m.insert("travail", QJsonObject{{"id", 4}, {"reference", "T-2026-0104"}, {"titre", "Vitrine Carrefour La Marsa"}});
        if (t == 2)
            m.insert("note", "Chute de découpe");
        liste.append(m);
    }
    return liste;
}

// Has to run before the screens are built, since they are given the services of this same
// environment. Stock articles, suppliers and pieces are served as bare arrays, the movements as an
// object with "results" and "next".
void scripter()
{
    test::ServeurTest &serveur = environnement().serveur;
    serveur.route("GET", QStringLiteral("/api/v1/stock/articles/"), test::ReponseScriptee::json(json(articles())));
    serveur.route("GET", QStringLiteral("/api/v1/stock/fournisseurs/"),
                  test::ReponseScriptee::json(R"([{"id": 2, "nom": "Alu Concept"}, {"id": 3, "nom": "Médias Grand Format"}])"));
    // The second piece starts as a copy of the first. insert() replaces the keys named here and
    // leaves the others, such as the lines and the reader's supplier name, as they were. A key
    // added to aVerifier() therefore appears on this piece too.
    QJsonObject autre = aVerifier();
    autre.insert("id", 2);
    autre.insert("type", "bl");
    autre.insert("type_libelle", "Bon de livraison");
    autre.insert("numero", "BL 7781");
    autre.insert("erreur_lecture", "Photo floue : lignes à saisir.");
    autre.insert("est_image", true);
    serveur.route("GET", QStringLiteral("/api/v1/stock/pieces/"),
                  test::ReponseScriptee::json(json(QJsonArray{aVerifier(), autre, recue()})));
    // A non-empty "next" announces a further page, so the journal is shown in the middle of its
    // paging rather than at its end.
    serveur.route("GET", QStringLiteral("/api/v1/stock/mouvements/"),
                  test::ReponseScriptee::json(json(QJsonObject{{"results", mouvements(12)}, {"next", "?page=2"}})));
}

// Common ending of all the scenes below: lays the view without margins and waits until pret
// returns true. The caller must have called scripter() and created the view beforehand, and its
// condition captures the view's pointer, so the view has to stay alive during the wait.
QWidget *ecran(Plateau &plateau, QWidget *vue, std::function<bool()> pret)
{
    plateau.sansMarges();
    plateau.poser(vue, 1);
    plateau.attendreQue(std::move(pret));
    return nullptr;
}

} // namespace

// Each scene calls scripter() itself before creating its widget, so it can be opened alone or in
// any order.
QList<Scene> scenesStockPieces()
{
    const QList<Disposition> deux{Disposition::etroite, Disposition::bureau};
    return {
        {QStringLiteral("liste-pieces"),
         [](Plateau &plateau) {
             scripter();
             auto *liste = new ListePieces(environnement().services(), [] {});
             // The list receives no pieces at construction; having at least one row is the sign
             // that the scripted reply has been shown.
             return ecran(plateau, liste, [liste] { return !liste->lignes().isEmpty(); });
         },
         deux, 700},
        {QStringLiteral("ecran-piece-a-verifier"),
         [](Plateau &plateau) {
             scripter();
             auto *e = new EcranPiece(environnement().services(), modeles::PieceFournisseur::json(aVerifier()));
             // The piece is passed in already parsed, but the articles are not, so readiness is
             // judged on them: articles() holds a value once they are there.
             return ecran(plateau, e, [e] { return e->articles().has_value(); });
         },
         deux, 1500},
        {QStringLiteral("ecran-piece-receptionnee"),
         [](Plateau &plateau) {
             scripter();
             auto *e = new EcranPiece(environnement().services(), modeles::PieceFournisseur::json(recue()));
             return ecran(plateau, e, [e] { return e->articles().has_value(); });
         },
         deux, 600},
        {QStringLiteral("journal-stock"),
         [](Plateau &plateau) {
             scripter();
             auto *j = new JournalStock(environnement().services(), std::nullopt);
             // Both tests are needed. A journal with no load under way may still be empty, and one
             // that has rows may still be loading.
             return ecran(plateau, j, [j] { return j->modele()->rowCount() > 0 && !j->chargement(); });
         },
         deux, 900},
        {QStringLiteral("ecran-mouvements"),
         [](Plateau &plateau) {
             scripter();
             // Unlike the previous scene, which passes no article, this one opens on position 1 of
             // the samples, the vinyl with id 3.
             auto *e = new EcranMouvements(environnement().services(),
                                           modeles::ArticleStock::json(articles().at(1).toObject()));
             // The screen contains its own journal, and the wait looks at that one, with the same
             // two conditions as for the whole stock.
             JournalStock *j = e->journal();
             return ecran(plateau, e, [j] { return j->modele()->rowCount() > 0 && !j->chargement(); });
         },
         deux, 900},
    };
}

} // namespace galerie
