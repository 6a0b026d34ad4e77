// La façade contre un vrai serveur local : chaque opération, telle que le serveur la reçoit,
// et la lecture d'un enregistrement.

#include "tst_orvane_banc.h"

using namespace essai_orvane;

// Runs facade operations against a local HTTP server and compares what the server received with a
// table. A row of requetes_data holds a callable, the expected method, path, query and body, and
// the reply to script; requetes() then builds a fresh server, client and facade, runs the callable
// and inspects the single request. The other two tests look at the way back: a JSON object decoded
// into a record, and successful replies of the wrong shape that must raise ErreurDecodage. Rows
// share no server or client, so one failing row does not disturb the next.
class TestOrvane : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once, before the first test. The bodies expected below write decimals
    // with a point, such as "12.500"; formatting that followed French conventions would give
    // "12,500" and fail those rows.
    void initTestCase() { localeFrancaise(); }
    void requetes_data();
    void requetes();
    void enregistrementLu();
    void reponseQuiNestPasUnObjet_data();
    void reponseQuiNestPasUnObjet();

private:
    // The defaults describe the plainest case: no query, no body, and unObjet as the reply.
    // Arguments are positional, so a row that needs another reply must also pass "" for the query
    // and body before it.
    static void ligne(const char *nom, Appel appel, const char *methode, const char *chemin,
                      const char *requete = "", const char *corps = "", const char *reponse = unObjet);
};

void TestOrvane::ligne(const char *nom, Appel appel, const char *methode, const char *chemin, const char *requete,
                       const char *corps, const char *reponse)
{
    // Values must follow the order and the types of the columns declared in requetes_data. The
    // QByteArray conversions matter: a bare const char * streamed into a row is stored as a
    // QString, which does not match a QByteArray column.
    QTest::newRow(nom) << appel << QByteArray(methode) << QByteArray(chemin) << QByteArray(requete)
                       << QByteArray(corps) << QByteArray(reponse);
}

// ---------------------------------------------------------------------------
// Chaque opération : méthode, chemin, requête et corps tels que le serveur les reçoit.

void TestOrvane::requetes_data()
{
    // The column stores the call itself, not its result. Building the table sends nothing; the
    // lambda runs later, with the facade that requetes() creates for the row.
    QTest::addColumn<Appel>("appel");
    QTest::addColumn<QByteArray>("methode");
    QTest::addColumn<QByteArray>("chemin");
    QTest::addColumn<QByteArray>("requete");
    QTest::addColumn<QByteArray>("corps"); // JSON attendu, description multipart, ou vide
    QTest::addColumn<QByteArray>("reponse");

    // Notifications et version publiée
    ligne("versionPubliee", appel([](Orvane &o) { return o.versionPubliee(); }), "GET", "/api/v1/application/", "",
          "", R"({"build":51})");
    ligne("notifications", appel([](Orvane &o) { return o.notifications(); }), "GET", "/api/v1/notifications/");
    ligne("compteurNotifications", appel([](Orvane &o) { return o.compteurNotifications(); }), "GET",
          "/api/v1/notifications/compteur/", "", "", unCompte);
    // Given ids are sent as a list. The next row passes no argument and expects an empty object,
    // not an empty "ids" list.
    ligne("lireNotifications ids", appel([](Orvane &o) { return o.lireNotifications(QList<qint64>{3, 5}); }),
          "POST", "/api/v1/notifications/lire/", "", R"({"ids":[3,5]})", unCompte);
    ligne("lireNotifications toutes", appel([](Orvane &o) { return o.lireNotifications(); }), "POST",
          "/api/v1/notifications/lire/", "", "{}", unCompte);

    // Travaux
    ligne("travaux sans requête", appel([](Orvane &o) { return o.travaux("tous", false, "   ", false); }), "GET",
          "/api/v1/travaux/");
    // The row above shows that "tous", false and a blank search add nothing to the query. Here the
    // search is trimmed, its inner space becomes "+", both flags become 1, and the parameters keep
    // this order because the query is compared as text.
    ligne("travaux tout coché",
          appel([](Orvane &o) { return o.travaux("en_retard", true, "  vitrine pharmacie ", true); }), "GET",
          "/api/v1/travaux/", "recherche=vitrine+pharmacie&filtre=en_retard&mes_travaux=1&tous=1");
    ligne("travail", appel([](Orvane &o) { return o.travail(5); }), "GET", "/api/v1/travaux/5/", "", "", unTravail);
    ligne("creerTravail",
          appel([](Orvane &o) { return o.creerTravail(Corps{{"titre", "Enseigne lumineuse"}, {"client", 3}}); }),
          "POST", "/api/v1/travaux/", "", R"({"titre":"Enseigne lumineuse","client":3})", unTravail);
    // A modification carries just the fields given by the caller, under PATCH; the facade adds
    // none of its own.
    ligne("modifierTravail",
          appel([](Orvane &o) { return o.modifierTravail(5, Corps{{"photos_rapport", "pose"}}); }), "PATCH",
          "/api/v1/travaux/5/", "", R"({"photos_rapport":"pose"})", unTravail);
    // A comment made of spaces counts as no comment: the key is left out, but a JSON body is still
    // sent, as "{}".
    ligne("transition vide", appel([](Orvane &o) { return o.transition(5, "valider_devis", "   "); }), "POST",
          "/api/v1/travaux/5/transitions/valider_devis/", "", "{}", unTravail);
    ligne("transition commentaire", appel([](Orvane &o) { return o.transition(5, "valider_devis", " Accord "); }),
          "POST", "/api/v1/travaux/5/transitions/valider_devis/", "", R"({"commentaire":"Accord"})", unTravail);
    ligne("transition données", appel([](Orvane &o) {
              // The data has its own "commentaire", and it wins over the argument: "  ok  "
              // disappears and " des données " goes out with its spaces, since trimming applies to
              // the argument and not to the data.
              return o.transition(5, "demarrer_impression", "  ok  ",
                                  Corps{{"machine", 2}, {"commentaire", " des données "}});
          }),
          "POST", "/api/v1/travaux/5/transitions/demarrer_impression/", "",
          R"({"commentaire":" des données ","machine":2})", unTravail);
    // Unlike transition, a blank comment is sent here as an empty string instead of being left
    // out.
    ligne("revenir", appel([](Orvane &o) { return o.revenir(5, "brief", "  "); }), "POST",
          "/api/v1/travaux/5/revenir/", "", R"({"statut":"brief","commentaire":""})", unTravail);
    ligne("pause", appel([](Orvane &o) { return o.pause(5); }), "POST", "/api/v1/travaux/5/pause/", "", "{}",
          unTravail);
    ligne("reprendre", appel([](Orvane &o) { return o.reprendre(5); }), "POST", "/api/v1/travaux/5/reprendre/", "",
          "{}", unTravail);
    // Trimming removes the final newline as well as the spaces. The empty reply makes the server
    // answer without a body, which this operation must accept.
    ligne("commenter", appel([](Orvane &o) { return o.commenter(5, "  Fichier reçu \n"); }), "POST",
          "/api/v1/travaux/5/commentaires/", "", R"({"message":"Fichier reçu"})", "");
    ligne("ajouterPointDeVente",
          appel([](Orvane &o) { return o.ajouterPointDeVente(5, Corps{{"nom", "Carrefour La Marsa"}}); }), "POST",
          "/api/v1/travaux/5/points-de-vente/", "", R"({"nom":"Carrefour La Marsa"})");
    // For an upload, the expected body is a description and not the bytes on the wire: form fields
    // in order, then the file part with its name and content. The point of sale travels as the
    // text "12".
    ligne("ajouterPhoto avec point", appel([](Orvane &o) { return o.ajouterPhoto(5, "avant", "JPEG", "a.jpg", 12); }),
          "POST", "/api/v1/travaux/5/photos/", "",
          R"({"multipart":{"champs":[["moment","avant"],["point_de_vente","12"]],"partie":"fichier","nom":"a.jpg","octets":"JPEG"}})");
    // Without the last argument the point_de_vente field is missing altogether, rather than sent
    // empty.
    ligne("ajouterPhoto sans point", appel([](Orvane &o) { return o.ajouterPhoto(5, "apres", "JPEG", "b.jpg"); }),
          "POST", "/api/v1/travaux/5/photos/", "",
          R"({"multipart":{"champs":[["moment","apres"]],"partie":"fichier","nom":"b.jpg","octets":"JPEG"}})");
    // The note is trimmed before it becomes a form field; in the next row a note of spaces leaves
    // the list of fields empty.
    ligne("deposerBat note", appel([](Orvane &o) { return o.deposerBat(5, "%PDF", "bat.pdf", "  v2 corrigée "); }),
          "POST", "/api/v1/travaux/5/bats/", "",
          R"({"multipart":{"champs":[["note","v2 corrigée"]],"partie":"fichier","nom":"bat.pdf","octets":"%PDF"}})");
    ligne("deposerBat sans note", appel([](Orvane &o) { return o.deposerBat(5, "%PDF", "bat.pdf", "   "); }), "POST",
          "/api/v1/travaux/5/bats/", "",
          R"({"multipart":{"champs":[],"partie":"fichier","nom":"bat.pdf","octets":"%PDF"}})");
    // The duration is a form field, so the number 42 arrives as text. This upload is answered with
    // unTravail, where the photo rows use the default reply.
    ligne("envoyerMessageVocal",
          appel([](Orvane &o) { return o.envoyerMessageVocal(5, "AAC", "consignes.m4a", 42); }), "POST",
          "/api/v1/travaux/5/instructions-pose/vocal/", "",
          R"({"multipart":{"champs":[["duree","42"]],"partie":"fichier","nom":"consignes.m4a","octets":"AAC"}})",
          unTravail);
    ligne("supprimerMessageVocal", appel([](Orvane &o) { return o.supprimerMessageVocal(5); }), "DELETE",
          "/api/v1/travaux/5/instructions-pose/vocal/", "", "", unTravail);
    ligne("ajouterTemps",
          appel([](Orvane &o) { return o.ajouterTemps(5, Corps{{"etape", "impression"}, {"minutes", 30}}); }),
          "POST", "/api/v1/travaux/5/temps/", "", R"({"etape":"impression","minutes":30})", unTravail);
    // The label keeps its outer spaces, unlike comments and notes elsewhere in this table. The
    // amount becomes text with three decimals: 12.5 gives "12.500".
    ligne("ajouterFrais", appel([](Orvane &o) { return o.ajouterFrais(5, " Péage ", 12.5); }), "POST",
          "/api/v1/travaux/5/frais/", "", R"({"libelle":" Péage ","montant_ht":"12.500"})", unTravail);
    ligne("creerBonLivraison",
          appel([](Orvane &o) { return o.creerBonLivraison(5, Corps().inserer("lignes", QList<Corps>{Corps{{"element", 31}}})); }), "POST",
          "/api/v1/travaux/5/bons-livraison/", "", R"({"lignes":[{"element":31}]})");
    // An action without data still posts "{}", so requetes() expects a JSON content type for it.
    ligne("justificatifEnvoye", appel([](Orvane &o) { return o.justificatifEnvoye(5); }), "POST",
          "/api/v1/travaux/5/justificatif/envoye/", "", "{}");
    // The reply is the default JSON object and not a PDF, which is enough here because requetes()
    // looks at the request and drops the result.
    ligne("briefPdf", appel([](Orvane &o) { return o.briefPdf(5); }), "GET", "/api/v1/travaux/5/brief/pdf/");
    ligne("briefExcel", appel([](Orvane &o) { return o.briefExcel(5); }), "GET", "/api/v1/travaux/5/brief/xlsx/");

    // Production, points de vente, bons de livraison et éléments
    ligne("production tous", appel([](Orvane &o) { return o.production("tous"); }), "GET", "/api/v1/production/");
    // A real filter is passed on, whereas "tous" in the row above means no filter and leaves the
    // query empty.
    ligne("production filtrée", appel([](Orvane &o) { return o.production("impression"); }), "GET",
          "/api/v1/production/", "filtre=impression");
    // A blank comment is left out, so the decision travels alone; the next row shows the comment
    // trimmed when there is one.
    ligne("deciderBriefDuPoint", appel([](Orvane &o) { return o.deciderBriefDuPoint(12, "approuve", "  "); }),
          "POST", "/api/v1/points-de-vente/12/brief/", "", R"({"decision":"approuve"})", unTravail);
    ligne("deciderBriefDuPoint commentaire",
          appel([](Orvane &o) { return o.deciderBriefDuPoint(12, "corriger", " Logo flou "); }), "POST",
          "/api/v1/points-de-vente/12/brief/", "", R"({"decision":"corriger","commentaire":"Logo flou"})", unTravail);
    ligne("modifierBonLivraison",
          appel([](Orvane &o) { return o.modifierBonLivraison(8, Corps{{"receptionnaire", "M. Ali"}}); }),
          "PATCH", "/api/v1/bons-livraison/8/", "", R"({"receptionnaire":"M. Ali"})");
    // Quantities are rounded to two decimals and sent as text: 12.3456 gives "12.35" and 0.5 gives
    // "0.50".
    ligne("marquerImprime", appel([](Orvane &o) { return o.marquerImprime(31, 12.3456, 0.5); }), "POST",
          "/api/v1/elements/31/imprime/", "", R"({"consommation":"12.35","gache":"0.50"})");
    // Uses the same address as marquerImprime, with both quantities fixed at "0.00".
    ligne("marquerRecue", appel([](Orvane &o) { return o.marquerRecue(31); }), "POST", "/api/v1/elements/31/imprime/",
          "", R"({"consommation":"0.00","gache":"0.00"})");
    // Undoing goes through the same address as marking; just the method changes, and no body is
    // sent.
    ligne("annulerImpression", appel([](Orvane &o) { return o.annulerImpression(31); }), "DELETE",
          "/api/v1/elements/31/imprime/");
    ligne("exemplaires", appel([](Orvane &o) { return o.exemplaires(31, 4); }), "POST",
          "/api/v1/elements/31/exemplaires/", "", R"({"exemplaires":4})");
    ligne("changerMatiere", appel([](Orvane &o) { return o.changerMatiere(31, 77, true); }), "POST",
          "/api/v1/elements/31/matiere/", "", R"({"matiere":77,"autres_elements":true})", unTravail);
    // Addresses the element itself, with no sub-path, and must cope with a reply that has no body.
    ligne("sousTraitance",
          appel([](Orvane &o) { return o.sousTraitance(31, Corps{{"sous_traitee", true}, {"sous_traitant", 4}}); }),
          "PATCH", "/api/v1/elements/31/", "", R"({"sous_traitee":true,"sous_traitant":4})", "");

    // Machines, clients, équipe et coûts
    ligne("machinesActives", appel([](Orvane &o) { return o.machinesActives(); }), "GET", "/api/v1/machines/");
    // Reads the dashboard address, the same one as tableauDeBord, and not /machines/, which
    // machinesActives uses.
    ligne("machines", appel([](Orvane &o) { return o.machines(); }), "GET", "/api/v1/tableau-de-bord/");
    // The speed is rounded to one decimal, 18.26 to "18.3", and the note keeps its outer spaces.
    ligne("changerEtatMachine vitesse",
          appel([](Orvane &o) { return o.changerEtatMachine(2, "panne", " Tête bouchée ", 18.26); }), "PATCH",
          "/api/v1/machines/2/", "", R"({"statut":"panne","note_statut":" Tête bouchée ","vitesse_m2_h":"18.3"})");
    // With no speed given, its key is absent from the body. The empty note is still sent.
    ligne("changerEtatMachine sans vitesse", appel([](Orvane &o) { return o.changerEtatMachine(2, "ok", ""); }),
          "PATCH", "/api/v1/machines/2/", "", R"({"statut":"ok","note_statut":""})");
    // Here a missing cost is sent as null, where a missing speed in changerEtatMachine is left
    // out. Both keys are therefore present in the two rows for this operation.
    ligne("modifierCoutsMachine encre seule",
          appel([](Orvane &o) { return o.modifierCoutsMachine(2, 1.5, std::nullopt); }), "PATCH",
          "/api/v1/machines/2/", "", R"({"cout_encre_m2":"1.500","cout_machine_m2":null})");
    ligne("modifierCoutsMachine deux coûts", appel([](Orvane &o) { return o.modifierCoutsMachine(2, 0.8, 2.25); }),
          "PATCH", "/api/v1/machines/2/", "", R"({"cout_encre_m2":"0.800","cout_machine_m2":"2.250"})");
    ligne("clients", appel([](Orvane &o) { return o.clients(); }), "GET", "/api/v1/clients/");
    ligne("creerClient", appel([](Orvane &o) { return o.creerClient(Corps{{"nom", "Pharmacie Centrale"}}); }),
          "POST", "/api/v1/clients/", "", R"({"nom":"Pharmacie Centrale"})");
    ligne("equipe", appel([](Orvane &o) { return o.equipe(); }), "GET", "/api/v1/equipe/");
    ligne("referencesCouts", appel([](Orvane &o) { return o.referencesCouts(); }), "GET",
          "/api/v1/couts/references/");
    ligne("modifierTemps", appel([](Orvane &o) { return o.modifierTemps(14, Corps{{"minutes", 45}}); }),
          "PATCH", "/api/v1/temps/14/", "", R"({"minutes":45})", unTravail);
    ligne("supprimerTemps", appel([](Orvane &o) { return o.supprimerTemps(14); }), "DELETE", "/api/v1/temps/14/",
          "", "", unTravail);
    // The whole number 3 also gets its three decimals, "3.000", as in ajouterFrais.
    ligne("modifierFrais", appel([](Orvane &o) { return o.modifierFrais(9, "Parking", 3); }), "PATCH",
          "/api/v1/frais/9/", "", R"({"libelle":"Parking","montant_ht":"3.000"})", unTravail);
    ligne("supprimerFrais", appel([](Orvane &o) { return o.supprimerFrais(9); }), "DELETE", "/api/v1/frais/9/", "",
          "", unTravail);

    // Tableau de bord, tâches, facturation, rapports et fichiers
    ligne("tableauDeBord", appel([](Orvane &o) { return o.tableauDeBord(); }), "GET", "/api/v1/tableau-de-bord/");
    ligne("taches", appel([](Orvane &o) { return o.taches(); }), "GET", "/api/v1/taches/");
    // Absent dates and an empty client list add nothing, but "etats" is sent even when empty.
    ligne("travauxAFacturer sans choix",
          appel([](Orvane &o) { return o.travauxAFacturer(std::nullopt, std::nullopt, {}, {}); }), "GET",
          "/api/v1/facturation/travaux/", "etats=");
    ligne("travauxAFacturer tout choisi", appel([](Orvane &o) {
              // Lists are joined with commas, which arrive encoded as %2C: {4, 9} gives "4%2C9".
              // Dates are written year first, and clients come before the dates although they are
              // passed after them.
              return o.travauxAFacturer(mars1, mars31, {4, 9}, {"livre", "pose"});
          }),
          "GET", "/api/v1/facturation/travaux/", "clients=4%2C9&du=2026-03-01&au=2026-03-31&etats=livre%2Cpose");
    ligne("exporterFacturation", appel([](Orvane &o) { return o.exporterFacturation({3, 8}, true); }), "POST",
          "/api/v1/facturation/export/", "", R"({"travaux":[3,8],"detail":true})");
    // The period is sent as "du" and "au"; the CSV variant below takes the same query on its own
    // address.
    ligne("rapportMarges", appel([](Orvane &o) { return o.rapportMarges(mars1, mars31); }), "GET",
          "/api/v1/rapports/marges/", "du=2026-03-01&au=2026-03-31", "", R"({"totaux":{}})");
    ligne("rapportMargesCsv", appel([](Orvane &o) { return o.rapportMargesCsv(mars1, mars31); }), "GET",
          "/api/v1/rapports/marges/csv/", "du=2026-03-01&au=2026-03-31");
    // The path is used as given, without the /api/v1 prefix.
    ligne("fichier", appel([](Orvane &o) { return o.fichier("/media/photos/3.jpg"); }), "GET", "/media/photos/3.jpg");

    // Stock : articles et mouvements
    ligne("articles", appel([](Orvane &o) { return o.articles(); }), "GET", "/api/v1/stock/articles/");
    // An explicit null must reach the server as null; leaving the key out would be a different
    // request, one that does not mention the supplier.
    ligne("modifierArticle",
          appel([](Orvane &o) { return o.modifierArticle(7, Corps{{"seuil_alerte", "10.00"}, {"fournisseur", QJsonValue::Null}}); }),
          "PATCH", "/api/v1/stock/articles/7/", "", R"({"seuil_alerte":"10.00","fournisseur":null})");
    ligne("receptionner complet", appel([](Orvane &o) {
              // The arguments are document, supplier, amount, rolls, note, quantity, an order
              // unlike that of the body. The quantity gets two decimals ("150.00"), the amount
              // three ("1250.500"), and both texts are trimmed.
              return o.receptionner(7, " BL-118 ", 4, 1250.5, 3, " deux rouleaux abîmés ", 150);
          }),
          "POST", "/api/v1/stock/articles/7/reception/", "",
          R"({"nombre_rouleaux":3,"quantite":"150.00","montant_ht":"1250.500","fournisseur":4,)"
          R"("document":"BL-118","note":"deux rouleaux abîmés"})");
    ligne("receptionner rouleaux seuls", appel([](Orvane &o) {
              // Missing supplier, amount and quantity are left out of the body, while empty
              // document and note are sent as empty strings.
              return o.receptionner(7, "", std::nullopt, std::nullopt, 2, "", std::nullopt);
          }),
          "POST", "/api/v1/stock/articles/7/reception/", "", R"({"nombre_rouleaux":2,"document":"","note":""})");
    // The count is rounded to two decimals, 42.126 to "42.13", and the note loses its outer
    // spaces.
    ligne("inventorier", appel([](Orvane &o) { return o.inventorier(7, 42.126, " compté le soir "); }), "POST",
          "/api/v1/stock/articles/7/inventaire/", "", R"({"stock_compte":"42.13","note":"compté le soir"})");
    ligne("declarerPerte", appel([](Orvane &o) { return o.declarerPerte(7, " chute ", 2); }), "POST",
          "/api/v1/stock/articles/7/perte/", "", R"({"quantite":"2.00","note":"chute"})");
    // An empty note is sent as "" rather than dropped, as for a reception.
    ligne("mettreEnMachine", appel([](Orvane &o) { return o.mettreEnMachine(7, "", 1.5); }), "POST",
          "/api/v1/stock/articles/7/mise-en-machine/", "", R"({"quantite":"1.50","note":""})");
    // The caller gives the page; the page size of 50 is added by the facade.
    ligne("mouvements première page", appel([](Orvane &o) { return o.mouvements(std::nullopt, 1); }), "GET",
          "/api/v1/stock/mouvements/", "page=1&taille=50");
    // The filters come before the paging parameters. The type is passed after the page in the call
    // but precedes it in the query.
    ligne("mouvements filtrés", appel([](Orvane &o) { return o.mouvements(7, 3, QStringLiteral("perte")); }), "GET",
          "/api/v1/stock/mouvements/", "article=7&type=perte&page=3&taille=50");

    // Stock : types de matière, fournisseurs et pièces
    ligne("typesMatiere", appel([](Orvane &o) { return o.typesMatiere(); }), "GET", "/api/v1/stock/types/");
    // One method serves both cases: without an id it posts to the collection, and with an id, as
    // in the next row, it patches that item. Suppliers, shops, vehicles and roles below follow the
    // same rule.
    ligne("enregistrerType création",
          appel([](Orvane &o) { return o.enregistrerType(std::nullopt, Corps{{"nom", "Vinyle"}}); }), "POST",
          "/api/v1/stock/types/", "", R"({"nom":"Vinyle"})");
    ligne("enregistrerType modification",
          appel([](Orvane &o) { return o.enregistrerType(3, Corps{{"nom", "Vinyle mat"}}); }), "PATCH",
          "/api/v1/stock/types/3/", "", R"({"nom":"Vinyle mat"})");
    // The server answers without a body, so a deletion of this kind must not try to decode a
    // record.
    ligne("supprimerType", appel([](Orvane &o) { return o.supprimerType(3); }), "DELETE", "/api/v1/stock/types/3/",
          "", "", "");
    ligne("fournisseurs", appel([](Orvane &o) { return o.fournisseurs(); }), "GET", "/api/v1/stock/fournisseurs/");
    ligne("enregistrerFournisseur création",
          appel([](Orvane &o) { return o.enregistrerFournisseur(std::nullopt, Corps{{"nom", "Signaltech"}}); }),
          "POST", "/api/v1/stock/fournisseurs/", "", R"({"nom":"Signaltech"})");
    ligne("enregistrerFournisseur modification",
          appel([](Orvane &o) { return o.enregistrerFournisseur(4, Corps{{"telephone", "71 000 000"}}); }),
          "PATCH", "/api/v1/stock/fournisseurs/4/", "", R"({"telephone":"71 000 000"})");
    ligne("pieces", appel([](Orvane &o) { return o.pieces(); }), "GET", "/api/v1/stock/pieces/");
    ligne("piece", appel([](Orvane &o) { return o.piece(11); }), "GET", "/api/v1/stock/pieces/11/");
    // The file name contains a space and must arrive unchanged. No form field accompanies the
    // file.
    ligne("deposerPiece", appel([](Orvane &o) { return o.deposerPiece("%PDF", "facture mars.pdf"); }), "POST",
          "/api/v1/stock/pieces/", "",
          R"({"multipart":{"champs":[],"partie":"fichier","nom":"facture mars.pdf","octets":"%PDF"}})");
    ligne("relirePiece", appel([](Orvane &o) { return o.relirePiece(11); }), "POST",
          "/api/v1/stock/pieces/11/relire/", "", "{}");
    // A list of nested bodies must become a JSON array of objects under "lignes".
    ligne("receptionnerPiece",
          appel([](Orvane &o) { return o.receptionnerPiece(11, Corps().inserer("lignes", QList<Corps>{Corps{{"article", 7}}})); }), "POST",
          "/api/v1/stock/pieces/11/receptionner/", "", R"({"lignes":[{"article":7}]})");
    ligne("supprimerPiece", appel([](Orvane &o) { return o.supprimerPiece(11); }), "DELETE",
          "/api/v1/stock/pieces/11/", "", "", "");

    // Banque des magasins
    ligne("magasins", appel([](Orvane &o) { return o.magasins(); }), "GET", "/api/v1/magasins/");
    ligne("magasin", appel([](Orvane &o) { return o.magasin(7); }), "GET", "/api/v1/magasins/7/");
    // As for material types: no id means POST on the collection, an id means PATCH on the shop.
    ligne("enregistrerMagasin création",
          appel([](Orvane &o) { return o.enregistrerMagasin(std::nullopt, Corps{{"enseigne", "Monoprix"}}); }),
          "POST", "/api/v1/magasins/", "", R"({"enseigne":"Monoprix"})");
    ligne("enregistrerMagasin modification",
          appel([](Orvane &o) { return o.enregistrerMagasin(7, Corps{{"nom", "Lac 2"}}); }), "PATCH",
          "/api/v1/magasins/7/", "", R"({"nom":"Lac 2"})");
    ligne("supprimerMagasin", appel([](Orvane &o) { return o.supprimerMagasin(7); }), "DELETE", "/api/v1/magasins/7/",
          "", "", "");
    ligne("ajouterMobilier",
          appel([](Orvane &o) { return o.ajouterMobilier(7, Corps{{"type", "tg"}, {"quantite", 2}}); }), "POST",
          "/api/v1/magasins/7/mobilier/", "", R"({"type":"tg","quantite":2})");
    // Furniture is created under its shop but then changed and deleted through its own address, so
    // these calls need the furniture id (15) and not the shop id (7). Shop files, vehicle
    // measurements and vehicle files work the same way.
    ligne("modifierMobilier", appel([](Orvane &o) { return o.modifierMobilier(15, Corps{{"remarque", "gauche"}}); }),
          "PATCH", "/api/v1/mobilier-magasins/15/", "", R"({"remarque":"gauche"})");
    ligne("supprimerMobilier", appel([](Orvane &o) { return o.supprimerMobilier(15); }), "DELETE",
          "/api/v1/mobilier-magasins/15/");
    // The last argument becomes the "type" form field, placed before the file.
    ligne("ajouterFichierMagasin",
          appel([](Orvane &o) { return o.ajouterFichierMagasin(7, "PNG", "plan.png", "gabarit"); }), "POST",
          "/api/v1/magasins/7/fichiers/", "",
          R"({"multipart":{"champs":[["type","gabarit"]],"partie":"fichier","nom":"plan.png","octets":"PNG"}})");
    ligne("modifierFichierMagasin",
          appel([](Orvane &o) { return o.modifierFichierMagasin(21, Corps{{"nom", "Plan"}, {"type", "photo"}}); }),
          "PATCH", "/api/v1/fichiers-magasins/21/", "", R"({"nom":"Plan","type":"photo"})");
    ligne("supprimerFichierMagasin", appel([](Orvane &o) { return o.supprimerFichierMagasin(21); }), "DELETE",
          "/api/v1/fichiers-magasins/21/");

    // Banque des véhicules
    ligne("vehicules", appel([](Orvane &o) { return o.vehicules(); }), "GET", "/api/v1/vehicules/");
    ligne("vehicule", appel([](Orvane &o) { return o.vehicule(6); }), "GET", "/api/v1/vehicules/6/");
    ligne("enregistrerVehicule création",
          appel([](Orvane &o) { return o.enregistrerVehicule(std::nullopt, Corps{{"marque", "Renault"}}); }),
          "POST", "/api/v1/vehicules/", "", R"({"marque":"Renault"})");
    // The id selects PATCH on the vehicle, and the body holds just the changed field.
    ligne("enregistrerVehicule modification",
          appel([](Orvane &o) { return o.enregistrerVehicule(6, Corps{{"modele", "Kangoo"}}); }), "PATCH",
          "/api/v1/vehicules/6/", "", R"({"modele":"Kangoo"})");
    ligne("supprimerVehicule", appel([](Orvane &o) { return o.supprimerVehicule(6); }), "DELETE",
          "/api/v1/vehicules/6/", "", "", "");
    // The measurement is already text in the caller's body and passes through unchanged; the
    // facade does no rounding here.
    ligne("ajouterMesure",
          appel([](Orvane &o) { return o.ajouterMesure(6, Corps{{"piece", "porte"}, {"largeur_cm", "110.0"}}); }),
          "POST", "/api/v1/vehicules/6/mesures/", "", R"({"piece":"porte","largeur_cm":"110.0"})");
    ligne("modifierMesure", appel([](Orvane &o) { return o.modifierMesure(19, Corps{{"hauteur_cm", "80.5"}}); }),
          "PATCH", "/api/v1/mesures-vehicules/19/", "", R"({"hauteur_cm":"80.5"})");
    ligne("supprimerMesure", appel([](Orvane &o) { return o.supprimerMesure(19); }), "DELETE",
          "/api/v1/mesures-vehicules/19/");
    ligne("ajouterFichierVehicule",
          appel([](Orvane &o) { return o.ajouterFichierVehicule(6, "JPG", "flanc.jpg", "photo"); }), "POST",
          "/api/v1/vehicules/6/fichiers/", "",
          R"({"multipart":{"champs":[["type","photo"]],"partie":"fichier","nom":"flanc.jpg","octets":"JPG"}})");
    ligne("modifierFichierVehicule",
          appel([](Orvane &o) { return o.modifierFichierVehicule(23, Corps{{"nom", "Flanc gauche"}}); }),
          "PATCH", "/api/v1/fichiers-vehicules/23/", "", R"({"nom":"Flanc gauche"})");
    ligne("supprimerFichierVehicule", appel([](Orvane &o) { return o.supprimerFichierVehicule(23); }), "DELETE",
          "/api/v1/fichiers-vehicules/23/");

    // Congés
    ligne("demanderConge pour soi", appel([](Orvane &o) {
              // The arguments are start, starts in the afternoon, end, ends at noon, reason,
              // person, type. With no person and a blank reason, both keys are left out.
              return o.demanderConge(QDate(2026, 3, 9), true, QDate(2026, 3, 13), false, "  ", std::nullopt, "annuel");
          }),
          "POST", "/api/v1/conges/", "",
          R"({"type":"annuel","debut":"2026-03-09","debut_apres_midi":true,"fin":"2026-03-13","fin_midi":false})");
    ligne("demanderConge pour un autre", appel([](Orvane &o) {
              // The person now appears in the body and the reason is trimmed. Start and end fall
              // on the same day with fin_midi true, which asks for the morning alone.
              return o.demanderConge(QDate(2026, 3, 9), false, QDate(2026, 3, 9), true, " Mariage ", 14,
                                     "exceptionnel");
          }),
          "POST", "/api/v1/conges/", "",
          R"({"personne":14,"type":"exceptionnel","debut":"2026-03-09","debut_apres_midi":false,)"
          R"("fin":"2026-03-09","fin_midi":true,"motif":"Mariage"})");
    ligne("modifierConge", appel([](Orvane &o) {
              // A modification sends a blank reason as "", where a new request leaves it out, so
              // an earlier reason can be replaced by an empty one.
              return o.modifierConge(40, QDate(2026, 4, 1), false, QDate(2026, 4, 3), false, "   ", "annuel");
          }),
          "PATCH", "/api/v1/conges/40/", "",
          R"({"type":"annuel","debut":"2026-04-01","debut_apres_midi":false,"fin":"2026-04-03","fin_midi":false,)"
          R"("motif":""})");
    // The comment is trimmed when present; the refusal below, with a comment of spaces, sends
    // "{}".
    ligne("approuverConge", appel([](Orvane &o) { return o.approuverConge(40, " Bonnes vacances "); }), "POST",
          "/api/v1/conges/40/approuver/", "", R"({"commentaire":"Bonnes vacances"})");
    ligne("refuserConge", appel([](Orvane &o) { return o.refuserConge(40, "   "); }), "POST",
          "/api/v1/conges/40/refuser/", "", "{}");
    ligne("annulerConge", appel([](Orvane &o) { return o.annulerConge(40, "Saisie en double"); }), "POST",
          "/api/v1/conges/40/annuler/", "", R"({"commentaire":"Saisie en double"})");
    ligne("congesAApprouver", appel([](Orvane &o) { return o.congesAApprouver(); }), "GET",
          "/api/v1/conges/a-approuver/");
    // The first argument adds nothing when false; when true, as in the next row, it becomes
    // en_attente=1, and dates not given stay out of the query.
    ligne("absences datées", appel([](Orvane &o) { return o.absences(false, mars1, mars31); }), "GET",
          "/api/v1/conges/absences/", "du=2026-03-01&au=2026-03-31");
    ligne("absences en attente", appel([](Orvane &o) { return o.absences(true); }), "GET", "/api/v1/conges/absences/",
          "en_attente=1");
    // The two dates come first here, unlike in demanderConge, where each date is followed by its
    // half-day flag. A true flag is written 1.
    ligne("decompteConge demi-journées",
          appel([](Orvane &o) { return o.decompteConge(QDate(2026, 3, 9), QDate(2026, 3, 13), true, true); }), "GET",
          "/api/v1/conges/decompte/", "debut=2026-03-09&fin=2026-03-13&debut_apres_midi=1&fin_midi=1");
    // A false flag is left out rather than sent as 0.
    ligne("decompteConge journées entières",
          appel([](Orvane &o) { return o.decompteConge(QDate(2026, 3, 9), QDate(2026, 3, 13), false, false); }),
          "GET", "/api/v1/conges/decompte/", "debut=2026-03-09&fin=2026-03-13");
    // Just the month of the date matters: 17 March 2026 becomes "2026-03".
    ligne("planningConges", appel([](Orvane &o) { return o.planningConges(QDate(2026, 3, 17)); }), "GET",
          "/api/v1/conges/planning/", "mois=2026-03");
    ligne("soldesConges", appel([](Orvane &o) { return o.soldesConges(2026); }), "GET", "/api/v1/conges/soldes/",
          "annee=2026");
    ligne("soldeConges", appel([](Orvane &o) { return o.soldeConges(14, 2026); }), "GET",
          "/api/v1/conges/soldes/14/", "annee=2026");
    // Days travel as a JSON number, whereas amounts and quantities elsewhere in this table are
    // sent as text.
    ligne("reglerDroitConges", appel([](Orvane &o) { return o.reglerDroitConges(14, 2026, 25.0); }), "POST",
          "/api/v1/conges/soldes/14/droit/", "", R"({"annee":2026,"jours":25.0})");
    // The reason comes before the number of days in the call. A correction may be negative, here
    // -1.5 days.
    ligne("corrigerSoldeConges", appel([](Orvane &o) { return o.corrigerSoldeConges(14, 2026, " Récupération ", -1.5); }),
          "POST", "/api/v1/conges/soldes/14/corrections/", "",
          R"({"annee":2026,"jours":-1.5,"motif":"Récupération"})");

    // Administration
    ligne("utilisateurs", appel([](Orvane &o) { return o.utilisateurs(); }), "GET", "/api/v1/admin/utilisateurs/");
    ligne("creerUtilisateur",
          appel([](Orvane &o) { return o.creerUtilisateur(Corps{{"username", "salma"}, {"role", 3}}); }), "POST",
          "/api/v1/admin/utilisateurs/", "", R"({"username":"salma","role":3})");
    ligne("modifierUtilisateur",
          appel([](Orvane &o) { return o.modifierUtilisateur(12, Corps{{"is_active", false}}); }), "PATCH",
          "/api/v1/admin/utilisateurs/12/", "", R"({"is_active":false})");
    // Posts "{}" and must accept a reply without a body.
    ligne("deconnecterUtilisateur", appel([](Orvane &o) { return o.deconnecterUtilisateur(12); }), "POST",
          "/api/v1/admin/utilisateurs/12/deconnecter/", "", "{}", "");
    // Needs an object as its reply, because the result is read from it; reponseQuiNestPasUnObjet
    // shows the same call failing on other shapes.
    ligne("motDePasseProvisoire", appel([](Orvane &o) { return o.motDePasseProvisoire(12); }), "POST",
          "/api/v1/admin/utilisateurs/12/mot-de-passe/", "", "{}", R"({"mot_de_passe_provisoire":"k7-Lune-42"})");
    ligne("roles", appel([](Orvane &o) { return o.roles(); }), "GET", "/api/v1/admin/roles/");
    ligne("enregistrerRole création",
          appel([](Orvane &o) { return o.enregistrerRole(std::nullopt, Corps{{"nom", "Poseur"}}); }), "POST",
          "/api/v1/admin/roles/", "", R"({"nom":"Poseur"})");
    // The hourly rate is given as text by the caller and goes out as it stands.
    ligne("enregistrerRole modification",
          appel([](Orvane &o) { return o.enregistrerRole(3, Corps{{"taux_horaire", "12.500"}}); }), "PATCH",
          "/api/v1/admin/roles/3/", "", R"({"taux_horaire":"12.500"})");
    ligne("supprimerRole", appel([](Orvane &o) { return o.supprimerRole(3); }), "DELETE", "/api/v1/admin/roles/3/",
          "", "", "");
    ligne("appareils", appel([](Orvane &o) { return o.appareils(); }), "GET", "/api/v1/admin/appareils/");
    ligne("deconnecterAppareil", appel([](Orvane &o) { return o.deconnecterAppareil(8); }), "DELETE",
          "/api/v1/admin/appareils/8/", "", "", "");
    ligne("parametres", appel([](Orvane &o) { return o.parametres(); }), "GET", "/api/v1/admin/parametres/");
    // There is one set of parameters, so the address carries no id.
    ligne("modifierParametres",
          appel([](Orvane &o) { return o.modifierParametres(Corps{{"heure_rappel_pose", "07:30"}}); }), "PATCH",
          "/api/v1/admin/parametres/", "", R"({"heure_rappel_pose":"07:30"})");
    ligne("catalogue", appel([](Orvane &o) { return o.catalogue(); }), "GET", "/api/v1/catalogue/");
}

void TestOrvane::requetes()
{
    QFETCH(Appel, appel);
    QFETCH(QByteArray, methode);
    QFETCH(QByteArray, chemin);
    QFETCH(QByteArray, requete);
    QFETCH(QByteArray, corps);
    QFETCH(QByteArray, reponse);

    ServeurTest serveur;
    // The scripted answer is not tied to a path: a request sent to the wrong address still gets a
    // reply, and the mistake shows up in the comparisons below. An empty reply column means an
    // answer without a body.
    serveur.parDefaut(reponse.isEmpty() ? ReponseScriptee::vide() : ReponseScriptee::json(reponse));
    ClientApi client(serveur.origine());
    // Set before the call, since the authorization header compared below must carry it.
    client.jeton = QStringLiteral("jeton-test");
    Orvane orvane(client);

    // Waits for the operation to end before the server's list of requests is read. The result is
    // dropped, but a reply the operation cannot decode would still fail the row.
    attendre(appel(orvane));

    // Une opération, une requête.
    QCOMPARE(serveur.requetes().size(), 1);
    const RequeteRecue recue = serveur.derniere();
    QCOMPARE(recue.methode, methode);
    // The target holds path and query together, and indexOf gives -1 when there is no "?".
    // "/api/v1/production/?filtre=impression" is cut to "/api/v1/production/"; a target without a
    // query is compared whole.
    const qsizetype interrogation = recue.cible.indexOf('?');
    QCOMPARE(interrogation < 0 ? recue.cible : recue.cible.left(interrogation), chemin);
    // Compared as raw text, so the order of the parameters and their encoding ("+", %2C) both
    // count.
    QCOMPARE(recue.requete, requete);
    QCOMPARE(recue.entete("authorization"), QByteArray("Bearer jeton-test"));

    const QByteArray type = recue.entete("content-type");
    // An empty column means no body at all, and then no content type either. It differs from "{}",
    // which is a JSON body and takes the last branch.
    if (corps.isEmpty()) {
        QVERIFY2(recue.corps.isEmpty(), recue.corps.constData());
        QVERIFY2(type.isEmpty(), type.constData());
    } else if (parse(corps).toObject().contains("multipart")) {
        // A prefix test, because the boundary that follows the media type is not known to the
        // table.
        QVERIFY2(type.startsWith("multipart/form-data"), type.constData());
        QCOMPARE(QJsonValue(decrireMultipart(recue)), parse(corps));
    } else {
        QCOMPARE(type, QByteArray("application/json"));
        // Compared as parsed values, so key order and spacing do not count in this table, but a
        // number and its text form remain different.
        QCOMPARE(parse(recue.corps), parse(corps));
    }
}

// ---------------------------------------------------------------------------
// Enregistrements

void TestOrvane::enregistrementLu()
{
    ServeurTest serveur;
    // The answer is tied to this method and path, so the record can be read only if the request
    // goes to the right place. The object holds a handful of fields, and decoding must succeed
    // with just those.
    serveur.route("GET", "/api/v1/travaux/5/",
                  ReponseScriptee::json(R"({"id":5,"reference":"T-2026-014","titre":"Vitrine",)"
                                        R"("client":{"id":2,"nom":"Pharmacie Centrale"},"priorite":2})"));
    ClientApi client(serveur.origine());
    Orvane orvane(client);

    const modeles::Travail travail = attendre(orvane.travail(5));
    QCOMPARE(travail.id, 5);
    QCOMPARE(travail.reference, QStringLiteral("T-2026-014"));
    QCOMPARE(travail.titre, QStringLiteral("Vitrine"));
    // Reads through the nested "client" object, which must be decoded into a record of its own.
    QCOMPARE(travail.client.nom, QStringLiteral("Pharmacie Centrale"));
    QCOMPARE(travail.priorite, 2);
}

void TestOrvane::reponseQuiNestPasUnObjet_data()
{
    QTest::addColumn<Appel>("appel");
    QTest::addColumn<int>("statut");
    QTest::addColumn<QByteArray>("reponse");

    // Samples the operations that need an object: reads, posts, and calls with little or no data.
    // The empty braces stand for absent optional values or an empty body.
    const QList<std::pair<const char *, Appel>> operations{
        {"travail", appel([](Orvane &o) { return o.travail(5); })},
        {"marquerRecue", appel([](Orvane &o) { return o.marquerRecue(31); })},
        {"receptionner", appel([](Orvane &o) { return o.receptionner(7, "", {}, {}, 1, "", {}); })},
        {"reglerDroitConges", appel([](Orvane &o) { return o.reglerDroitConges(14, 2026, 25); })},
        {"creerUtilisateur", appel([](Orvane &o) { return o.creerUtilisateur({}); })},
        {"motDePasseProvisoire", appel([](Orvane &o) { return o.motDePasseProvisoire(12); })},
        {"machines", appel([](Orvane &o) { return o.machines(); })},
        {"catalogue", appel([](Orvane &o) { return o.catalogue(); })},
    };
    // These statuses all mean success, so the failure has to come from the shape of the reply.
    // They cover no body at all (204 and 200) and valid JSON that is not an object; the list is
    // there because its first item does look like a record.
    const QList<std::tuple<const char *, int, QByteArray>> reponses{
        {"204", 204, QByteArray()},
        {"corps vide", 200, QByteArray()},
        {"null", 200, "null"},
        {"liste", 200, R"([{"id":1}])"},
        {"texte", 200, R"("ok")"},
        {"nombre", 200, "3"},
    };
    // Crosses every operation with every reply: 8 by 6 gives 48 rows, named for example "travail,
    // 204".
    for (const auto &[operation, a] : operations) {
        for (const auto &[genre, statut, corps] : reponses)
            QTest::addRow("%s, %s", operation, genre) << a << statut << corps;
    }
}

void TestOrvane::reponseQuiNestPasUnObjet()
{
    QFETCH(Appel, appel);
    QFETCH(int, statut);
    QFETCH(QByteArray, reponse);

    ServeurTest serveur;
    // The status is passed in both cases, which keeps "204" and "corps vide" apart although both
    // have an empty reply.
    serveur.parDefaut(reponse.isEmpty() ? ReponseScriptee::vide(statut) : ReponseScriptee::json(reponse, statut));
    ClientApi client(serveur.origine());
    Orvane orvane(client);

    // The error must come out of the wait itself, and be of this type: returning a record with
    // default values would fail the row, as would another exception.
    QVERIFY_THROWS_EXCEPTION(modeles::ErreurDecodage, attendre(appel(orvane)));
}

// The QCoreApplication created here provides the event dispatching that Qt networking relies on,
// without needing a display.
QTEST_GUILESS_MAIN(TestOrvane)
#include "tst_orvane.moc"
