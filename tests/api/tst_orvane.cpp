// La façade contre un vrai serveur local : chaque opération, telle que le serveur la reçoit,
// et la lecture de chaque genre de réponse.

#include "api/orvane.h"
#include "support/attente.h"
#include "support/serveur_test.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <functional>

using namespace std::chrono_literals;
using test::attendre;
using test::ReponseScriptee;
using test::RequeteRecue;
using test::ServeurTest;

namespace {

using Appel = std::function<QCoro::Task<void>(Orvane &)>;
using Compte = std::function<QCoro::Task<qsizetype>(Orvane &)>;
using Octets = std::function<QCoro::Task<QByteArray>(Orvane &)>;

template<typename T>
QCoro::Task<void> sansResultat(QCoro::Task<T> tache)
{
    co_await std::move(tache);
}

template<typename T>
QCoro::Task<qsizetype> tailleDe(QCoro::Task<QList<T>> tache)
{
    const QList<T> liste = co_await std::move(tache);
    co_return liste.size();
}

QCoro::Task<qsizetype> tailleDe(QCoro::Task<modeles::PageMouvements> tache)
{
    const modeles::PageMouvements page = co_await std::move(tache);
    co_return page.mouvements.size();
}

// Une opération dont seule la requête compte ici.
template<typename F>
Appel appel(F f)
{
    return [f](Orvane &orvane) { return sansResultat(f(orvane)); };
}

// Une opération de liste, réduite au nombre d'éléments lus.
template<typename F>
Compte compte(F f)
{
    return [f](Orvane &orvane) { return tailleDe(f(orvane)); };
}

QJsonValue parse(const QByteArray &json)
{
    QJsonParseError erreur{};
    const QJsonDocument document = QJsonDocument::fromJson("[" + json + "]", &erreur);
    if (erreur.error != QJsonParseError::NoError)
        qFatal("JSON de test illisible : %s", json.constData());
    return document.array().first();
}

// Le corps multipart reçu, décrit en JSON : les champs texte dans l'ordre, puis la partie fichier.
QJsonObject decrireMultipart(const RequeteRecue &requete)
{
    QJsonArray champs;
    QJsonObject description;
    for (const test::PartieRecue &partie : requete.parties()) {
        const QString valeur = QString::fromUtf8(partie.contenu);
        if (partie.fichier) {
            description.insert("partie", partie.nom);
            description.insert("nom", *partie.fichier);
            description.insert("octets", valeur);
        } else {
            champs.append(QJsonArray{partie.nom, valeur});
        }
    }
    description.insert("champs", champs);
    return {{"multipart", description}};
}

template<typename T>
ErreurApi erreurApiDe(QCoro::Task<T> tache)
{
    try {
        attendre(std::move(tache));
    } catch (const ErreurApi &erreur) {
        return erreur;
    }
    throw std::runtime_error("l'appel devait échouer avec une ErreurApi");
}

// Les réponses minimales que chaque genre d'enregistrement sait lire.
const char *const unObjet = R"({"id":1})";
const char *const unTravail = R"({"id":1,"client":{"id":2,"nom":"Pharmacie Centrale"}})";
const char *const unCompte = R"({"non_lues":4})";

const QDate mars1(2026, 3, 1);
const QDate mars31(2026, 3, 31);

} // namespace

Q_DECLARE_METATYPE(Appel)
Q_DECLARE_METATYPE(Compte)
Q_DECLARE_METATYPE(Octets)
Q_DECLARE_METATYPE(test::ReponseScriptee)

class TestOrvane : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void requetes_data();
    void requetes();
    void enregistrementLu();
    void reponseQuiNestPasUnObjet_data();
    void reponseQuiNestPasUnObjet();
    void listes_data();
    void listes();
    void octets_data();
    void octets();
    void compteurs_data();
    void compteurs();
    void versionPubliee_data();
    void versionPubliee();
    void pagesDeMouvements_data();
    void pagesDeMouvements();
    void motsDePasseProvisoires_data();
    void motsDePasseProvisoires();
    void fichierDUnLienDuServeur();
    void requeteDesMargesDansLeChemin();
    void joursEnNombresJson_data();
    void joursEnNombresJson();
    void corpsTelsQuEcrits_data();
    void corpsTelsQuEcrits();
    void codeDActionDansUnSeulSegment_data();
    void codeDActionDansUnSeulSegment();
    void machinesLitLeTableauDeBord();
    void erreursDuClientInchangees_data();
    void erreursDuClientInchangees();
    void delaiLongPourEnvoisEtRelecture();

private:
    static void ligne(const char *nom, Appel appel, const char *methode, const char *chemin,
                      const char *requete = "", const char *corps = "", const char *reponse = unObjet);
};

void TestOrvane::ligne(const char *nom, Appel appel, const char *methode, const char *chemin, const char *requete,
                       const char *corps, const char *reponse)
{
    QTest::newRow(nom) << appel << QByteArray(methode) << QByteArray(chemin) << QByteArray(requete)
                       << QByteArray(corps) << QByteArray(reponse);
}

// L'application écrit en français : les nombres envoyés gardent pourtant le point.
void TestOrvane::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
}

// ---------------------------------------------------------------------------
// Chaque opération : méthode, chemin, requête et corps tels que le serveur les reçoit.

void TestOrvane::requetes_data()
{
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
    ligne("lireNotifications ids", appel([](Orvane &o) { return o.lireNotifications(QList<qint64>{3, 5}); }),
          "POST", "/api/v1/notifications/lire/", "", R"({"ids":[3,5]})", unCompte);
    ligne("lireNotifications toutes", appel([](Orvane &o) { return o.lireNotifications(); }), "POST",
          "/api/v1/notifications/lire/", "", "{}", unCompte);

    // Travaux
    ligne("travaux sans requête", appel([](Orvane &o) { return o.travaux("tous", false, "   ", false); }), "GET",
          "/api/v1/travaux/");
    ligne("travaux tout coché",
          appel([](Orvane &o) { return o.travaux("en_retard", true, "  vitrine pharmacie ", true); }), "GET",
          "/api/v1/travaux/", "recherche=vitrine+pharmacie&filtre=en_retard&mes_travaux=1&tous=1");
    ligne("travail", appel([](Orvane &o) { return o.travail(5); }), "GET", "/api/v1/travaux/5/", "", "", unTravail);
    ligne("creerTravail",
          appel([](Orvane &o) { return o.creerTravail(Corps{{"titre", "Enseigne lumineuse"}, {"client", 3}}); }),
          "POST", "/api/v1/travaux/", "", R"({"titre":"Enseigne lumineuse","client":3})", unTravail);
    ligne("modifierTravail",
          appel([](Orvane &o) { return o.modifierTravail(5, Corps{{"photos_rapport", "pose"}}); }), "PATCH",
          "/api/v1/travaux/5/", "", R"({"photos_rapport":"pose"})", unTravail);
    ligne("transition vide", appel([](Orvane &o) { return o.transition(5, "valider_devis", "   "); }), "POST",
          "/api/v1/travaux/5/transitions/valider_devis/", "", "{}", unTravail);
    ligne("transition commentaire", appel([](Orvane &o) { return o.transition(5, "valider_devis", " Accord "); }),
          "POST", "/api/v1/travaux/5/transitions/valider_devis/", "", R"({"commentaire":"Accord"})", unTravail);
    ligne("transition données", appel([](Orvane &o) {
              return o.transition(5, "demarrer_impression", "  ok  ",
                                  Corps{{"machine", 2}, {"commentaire", " des données "}});
          }),
          "POST", "/api/v1/travaux/5/transitions/demarrer_impression/", "",
          R"({"commentaire":" des données ","machine":2})", unTravail);
    ligne("revenir", appel([](Orvane &o) { return o.revenir(5, "brief", "  "); }), "POST",
          "/api/v1/travaux/5/revenir/", "", R"({"statut":"brief","commentaire":""})", unTravail);
    ligne("pause", appel([](Orvane &o) { return o.pause(5); }), "POST", "/api/v1/travaux/5/pause/", "", "{}",
          unTravail);
    ligne("reprendre", appel([](Orvane &o) { return o.reprendre(5); }), "POST", "/api/v1/travaux/5/reprendre/", "",
          "{}", unTravail);
    ligne("commenter", appel([](Orvane &o) { return o.commenter(5, "  Fichier reçu \n"); }), "POST",
          "/api/v1/travaux/5/commentaires/", "", R"({"message":"Fichier reçu"})", "");
    ligne("ajouterPointDeVente",
          appel([](Orvane &o) { return o.ajouterPointDeVente(5, Corps{{"nom", "Carrefour La Marsa"}}); }), "POST",
          "/api/v1/travaux/5/points-de-vente/", "", R"({"nom":"Carrefour La Marsa"})");
    ligne("ajouterPhoto avec point", appel([](Orvane &o) { return o.ajouterPhoto(5, "avant", "JPEG", "a.jpg", 12); }),
          "POST", "/api/v1/travaux/5/photos/", "",
          R"({"multipart":{"champs":[["moment","avant"],["point_de_vente","12"]],"partie":"fichier","nom":"a.jpg","octets":"JPEG"}})");
    ligne("ajouterPhoto sans point", appel([](Orvane &o) { return o.ajouterPhoto(5, "apres", "JPEG", "b.jpg"); }),
          "POST", "/api/v1/travaux/5/photos/", "",
          R"({"multipart":{"champs":[["moment","apres"]],"partie":"fichier","nom":"b.jpg","octets":"JPEG"}})");
    ligne("deposerBat note", appel([](Orvane &o) { return o.deposerBat(5, "%PDF", "bat.pdf", "  v2 corrigée "); }),
          "POST", "/api/v1/travaux/5/bats/", "",
          R"({"multipart":{"champs":[["note","v2 corrigée"]],"partie":"fichier","nom":"bat.pdf","octets":"%PDF"}})");
    ligne("deposerBat sans note", appel([](Orvane &o) { return o.deposerBat(5, "%PDF", "bat.pdf", "   "); }), "POST",
          "/api/v1/travaux/5/bats/", "",
          R"({"multipart":{"champs":[],"partie":"fichier","nom":"bat.pdf","octets":"%PDF"}})");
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
    ligne("ajouterFrais", appel([](Orvane &o) { return o.ajouterFrais(5, " Péage ", 12.5); }), "POST",
          "/api/v1/travaux/5/frais/", "", R"({"libelle":" Péage ","montant_ht":"12.500"})", unTravail);
    ligne("creerBonLivraison",
          appel([](Orvane &o) { return o.creerBonLivraison(5, Corps().inserer("lignes", QList<Corps>{Corps{{"element", 31}}})); }), "POST",
          "/api/v1/travaux/5/bons-livraison/", "", R"({"lignes":[{"element":31}]})");
    ligne("justificatifEnvoye", appel([](Orvane &o) { return o.justificatifEnvoye(5); }), "POST",
          "/api/v1/travaux/5/justificatif/envoye/", "", "{}");
    ligne("briefPdf", appel([](Orvane &o) { return o.briefPdf(5); }), "GET", "/api/v1/travaux/5/brief/pdf/");
    ligne("briefExcel", appel([](Orvane &o) { return o.briefExcel(5); }), "GET", "/api/v1/travaux/5/brief/xlsx/");

    // Production, points de vente, bons de livraison et éléments
    ligne("production tous", appel([](Orvane &o) { return o.production("tous"); }), "GET", "/api/v1/production/");
    ligne("production filtrée", appel([](Orvane &o) { return o.production("impression"); }), "GET",
          "/api/v1/production/", "filtre=impression");
    ligne("deciderBriefDuPoint", appel([](Orvane &o) { return o.deciderBriefDuPoint(12, "approuve", "  "); }),
          "POST", "/api/v1/points-de-vente/12/brief/", "", R"({"decision":"approuve"})", unTravail);
    ligne("deciderBriefDuPoint commentaire",
          appel([](Orvane &o) { return o.deciderBriefDuPoint(12, "corriger", " Logo flou "); }), "POST",
          "/api/v1/points-de-vente/12/brief/", "", R"({"decision":"corriger","commentaire":"Logo flou"})", unTravail);
    ligne("modifierBonLivraison",
          appel([](Orvane &o) { return o.modifierBonLivraison(8, Corps{{"receptionnaire", "M. Ali"}}); }),
          "PATCH", "/api/v1/bons-livraison/8/", "", R"({"receptionnaire":"M. Ali"})");
    ligne("marquerImprime", appel([](Orvane &o) { return o.marquerImprime(31, 12.3456, 0.5); }), "POST",
          "/api/v1/elements/31/imprime/", "", R"({"consommation":"12.35","gache":"0.50"})");
    ligne("marquerRecue", appel([](Orvane &o) { return o.marquerRecue(31); }), "POST", "/api/v1/elements/31/imprime/",
          "", R"({"consommation":"0.00","gache":"0.00"})");
    ligne("annulerImpression", appel([](Orvane &o) { return o.annulerImpression(31); }), "DELETE",
          "/api/v1/elements/31/imprime/");
    ligne("exemplaires", appel([](Orvane &o) { return o.exemplaires(31, 4); }), "POST",
          "/api/v1/elements/31/exemplaires/", "", R"({"exemplaires":4})");
    ligne("changerMatiere", appel([](Orvane &o) { return o.changerMatiere(31, 77, true); }), "POST",
          "/api/v1/elements/31/matiere/", "", R"({"matiere":77,"autres_elements":true})", unTravail);
    ligne("sousTraitance",
          appel([](Orvane &o) { return o.sousTraitance(31, Corps{{"sous_traitee", true}, {"sous_traitant", 4}}); }),
          "PATCH", "/api/v1/elements/31/", "", R"({"sous_traitee":true,"sous_traitant":4})", "");

    // Machines, clients, équipe et coûts
    ligne("machinesActives", appel([](Orvane &o) { return o.machinesActives(); }), "GET", "/api/v1/machines/");
    ligne("machines", appel([](Orvane &o) { return o.machines(); }), "GET", "/api/v1/tableau-de-bord/");
    ligne("changerEtatMachine vitesse",
          appel([](Orvane &o) { return o.changerEtatMachine(2, "panne", " Tête bouchée ", 18.26); }), "PATCH",
          "/api/v1/machines/2/", "", R"({"statut":"panne","note_statut":" Tête bouchée ","vitesse_m2_h":"18.3"})");
    ligne("changerEtatMachine sans vitesse", appel([](Orvane &o) { return o.changerEtatMachine(2, "ok", ""); }),
          "PATCH", "/api/v1/machines/2/", "", R"({"statut":"ok","note_statut":""})");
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
    ligne("modifierFrais", appel([](Orvane &o) { return o.modifierFrais(9, "Parking", 3); }), "PATCH",
          "/api/v1/frais/9/", "", R"({"libelle":"Parking","montant_ht":"3.000"})", unTravail);
    ligne("supprimerFrais", appel([](Orvane &o) { return o.supprimerFrais(9); }), "DELETE", "/api/v1/frais/9/", "",
          "", unTravail);

    // Tableau de bord, tâches, facturation, rapports et fichiers
    ligne("tableauDeBord", appel([](Orvane &o) { return o.tableauDeBord(); }), "GET", "/api/v1/tableau-de-bord/");
    ligne("taches", appel([](Orvane &o) { return o.taches(); }), "GET", "/api/v1/taches/");
    ligne("travauxAFacturer sans choix",
          appel([](Orvane &o) { return o.travauxAFacturer(std::nullopt, std::nullopt, {}, {}); }), "GET",
          "/api/v1/facturation/travaux/", "etats=");
    ligne("travauxAFacturer tout choisi", appel([](Orvane &o) {
              return o.travauxAFacturer(mars1, mars31, {4, 9}, {"livre", "pose"});
          }),
          "GET", "/api/v1/facturation/travaux/", "clients=4%2C9&du=2026-03-01&au=2026-03-31&etats=livre%2Cpose");
    ligne("exporterFacturation", appel([](Orvane &o) { return o.exporterFacturation({3, 8}, true); }), "POST",
          "/api/v1/facturation/export/", "", R"({"travaux":[3,8],"detail":true})");
    ligne("rapportMarges", appel([](Orvane &o) { return o.rapportMarges(mars1, mars31); }), "GET",
          "/api/v1/rapports/marges/", "du=2026-03-01&au=2026-03-31", "", R"({"totaux":{}})");
    ligne("rapportMargesCsv", appel([](Orvane &o) { return o.rapportMargesCsv(mars1, mars31); }), "GET",
          "/api/v1/rapports/marges/csv/", "du=2026-03-01&au=2026-03-31");
    ligne("fichier", appel([](Orvane &o) { return o.fichier("/media/photos/3.jpg"); }), "GET", "/media/photos/3.jpg");

    // Stock : articles et mouvements
    ligne("articles", appel([](Orvane &o) { return o.articles(); }), "GET", "/api/v1/stock/articles/");
    ligne("modifierArticle",
          appel([](Orvane &o) { return o.modifierArticle(7, Corps{{"seuil_alerte", "10.00"}, {"fournisseur", QJsonValue::Null}}); }),
          "PATCH", "/api/v1/stock/articles/7/", "", R"({"seuil_alerte":"10.00","fournisseur":null})");
    ligne("receptionner complet", appel([](Orvane &o) {
              return o.receptionner(7, " BL-118 ", 4, 1250.5, 3, " deux rouleaux abîmés ", 150);
          }),
          "POST", "/api/v1/stock/articles/7/reception/", "",
          R"({"nombre_rouleaux":3,"quantite":"150.00","montant_ht":"1250.500","fournisseur":4,)"
          R"("document":"BL-118","note":"deux rouleaux abîmés"})");
    ligne("receptionner rouleaux seuls", appel([](Orvane &o) {
              return o.receptionner(7, "", std::nullopt, std::nullopt, 2, "", std::nullopt);
          }),
          "POST", "/api/v1/stock/articles/7/reception/", "", R"({"nombre_rouleaux":2,"document":"","note":""})");
    ligne("inventorier", appel([](Orvane &o) { return o.inventorier(7, 42.126, " compté le soir "); }), "POST",
          "/api/v1/stock/articles/7/inventaire/", "", R"({"stock_compte":"42.13","note":"compté le soir"})");
    ligne("declarerPerte", appel([](Orvane &o) { return o.declarerPerte(7, " chute ", 2); }), "POST",
          "/api/v1/stock/articles/7/perte/", "", R"({"quantite":"2.00","note":"chute"})");
    ligne("mettreEnMachine", appel([](Orvane &o) { return o.mettreEnMachine(7, "", 1.5); }), "POST",
          "/api/v1/stock/articles/7/mise-en-machine/", "", R"({"quantite":"1.50","note":""})");
    ligne("mouvements première page", appel([](Orvane &o) { return o.mouvements(std::nullopt, 1); }), "GET",
          "/api/v1/stock/mouvements/", "page=1&taille=50");
    ligne("mouvements filtrés", appel([](Orvane &o) { return o.mouvements(7, 3, QStringLiteral("perte")); }), "GET",
          "/api/v1/stock/mouvements/", "article=7&type=perte&page=3&taille=50");

    // Stock : types de matière, fournisseurs et pièces
    ligne("typesMatiere", appel([](Orvane &o) { return o.typesMatiere(); }), "GET", "/api/v1/stock/types/");
    ligne("enregistrerType création",
          appel([](Orvane &o) { return o.enregistrerType(std::nullopt, Corps{{"nom", "Vinyle"}}); }), "POST",
          "/api/v1/stock/types/", "", R"({"nom":"Vinyle"})");
    ligne("enregistrerType modification",
          appel([](Orvane &o) { return o.enregistrerType(3, Corps{{"nom", "Vinyle mat"}}); }), "PATCH",
          "/api/v1/stock/types/3/", "", R"({"nom":"Vinyle mat"})");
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
    ligne("deposerPiece", appel([](Orvane &o) { return o.deposerPiece("%PDF", "facture mars.pdf"); }), "POST",
          "/api/v1/stock/pieces/", "",
          R"({"multipart":{"champs":[],"partie":"fichier","nom":"facture mars.pdf","octets":"%PDF"}})");
    ligne("relirePiece", appel([](Orvane &o) { return o.relirePiece(11); }), "POST",
          "/api/v1/stock/pieces/11/relire/", "", "{}");
    ligne("receptionnerPiece",
          appel([](Orvane &o) { return o.receptionnerPiece(11, Corps().inserer("lignes", QList<Corps>{Corps{{"article", 7}}})); }), "POST",
          "/api/v1/stock/pieces/11/receptionner/", "", R"({"lignes":[{"article":7}]})");
    ligne("supprimerPiece", appel([](Orvane &o) { return o.supprimerPiece(11); }), "DELETE",
          "/api/v1/stock/pieces/11/", "", "", "");

    // Banque des magasins
    ligne("magasins", appel([](Orvane &o) { return o.magasins(); }), "GET", "/api/v1/magasins/");
    ligne("magasin", appel([](Orvane &o) { return o.magasin(7); }), "GET", "/api/v1/magasins/7/");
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
    ligne("modifierMobilier", appel([](Orvane &o) { return o.modifierMobilier(15, Corps{{"remarque", "gauche"}}); }),
          "PATCH", "/api/v1/mobilier-magasins/15/", "", R"({"remarque":"gauche"})");
    ligne("supprimerMobilier", appel([](Orvane &o) { return o.supprimerMobilier(15); }), "DELETE",
          "/api/v1/mobilier-magasins/15/");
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
    ligne("enregistrerVehicule modification",
          appel([](Orvane &o) { return o.enregistrerVehicule(6, Corps{{"modele", "Kangoo"}}); }), "PATCH",
          "/api/v1/vehicules/6/", "", R"({"modele":"Kangoo"})");
    ligne("supprimerVehicule", appel([](Orvane &o) { return o.supprimerVehicule(6); }), "DELETE",
          "/api/v1/vehicules/6/", "", "", "");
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
              return o.demanderConge(QDate(2026, 3, 9), true, QDate(2026, 3, 13), false, "  ", std::nullopt, "annuel");
          }),
          "POST", "/api/v1/conges/", "",
          R"({"type":"annuel","debut":"2026-03-09","debut_apres_midi":true,"fin":"2026-03-13","fin_midi":false})");
    ligne("demanderConge pour un autre", appel([](Orvane &o) {
              return o.demanderConge(QDate(2026, 3, 9), false, QDate(2026, 3, 9), true, " Mariage ", 14,
                                     "exceptionnel");
          }),
          "POST", "/api/v1/conges/", "",
          R"({"personne":14,"type":"exceptionnel","debut":"2026-03-09","debut_apres_midi":false,)"
          R"("fin":"2026-03-09","fin_midi":true,"motif":"Mariage"})");
    ligne("modifierConge", appel([](Orvane &o) {
              return o.modifierConge(40, QDate(2026, 4, 1), false, QDate(2026, 4, 3), false, "   ", "annuel");
          }),
          "PATCH", "/api/v1/conges/40/", "",
          R"({"type":"annuel","debut":"2026-04-01","debut_apres_midi":false,"fin":"2026-04-03","fin_midi":false,)"
          R"("motif":""})");
    ligne("approuverConge", appel([](Orvane &o) { return o.approuverConge(40, " Bonnes vacances "); }), "POST",
          "/api/v1/conges/40/approuver/", "", R"({"commentaire":"Bonnes vacances"})");
    ligne("refuserConge", appel([](Orvane &o) { return o.refuserConge(40, "   "); }), "POST",
          "/api/v1/conges/40/refuser/", "", "{}");
    ligne("annulerConge", appel([](Orvane &o) { return o.annulerConge(40, "Saisie en double"); }), "POST",
          "/api/v1/conges/40/annuler/", "", R"({"commentaire":"Saisie en double"})");
    ligne("congesAApprouver", appel([](Orvane &o) { return o.congesAApprouver(); }), "GET",
          "/api/v1/conges/a-approuver/");
    ligne("absences datées", appel([](Orvane &o) { return o.absences(false, mars1, mars31); }), "GET",
          "/api/v1/conges/absences/", "du=2026-03-01&au=2026-03-31");
    ligne("absences en attente", appel([](Orvane &o) { return o.absences(true); }), "GET", "/api/v1/conges/absences/",
          "en_attente=1");
    ligne("decompteConge demi-journées",
          appel([](Orvane &o) { return o.decompteConge(QDate(2026, 3, 9), QDate(2026, 3, 13), true, true); }), "GET",
          "/api/v1/conges/decompte/", "debut=2026-03-09&fin=2026-03-13&debut_apres_midi=1&fin_midi=1");
    ligne("decompteConge journées entières",
          appel([](Orvane &o) { return o.decompteConge(QDate(2026, 3, 9), QDate(2026, 3, 13), false, false); }),
          "GET", "/api/v1/conges/decompte/", "debut=2026-03-09&fin=2026-03-13");
    ligne("planningConges", appel([](Orvane &o) { return o.planningConges(QDate(2026, 3, 17)); }), "GET",
          "/api/v1/conges/planning/", "mois=2026-03");
    ligne("soldesConges", appel([](Orvane &o) { return o.soldesConges(2026); }), "GET", "/api/v1/conges/soldes/",
          "annee=2026");
    ligne("soldeConges", appel([](Orvane &o) { return o.soldeConges(14, 2026); }), "GET",
          "/api/v1/conges/soldes/14/", "annee=2026");
    ligne("reglerDroitConges", appel([](Orvane &o) { return o.reglerDroitConges(14, 2026, 25.0); }), "POST",
          "/api/v1/conges/soldes/14/droit/", "", R"({"annee":2026,"jours":25.0})");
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
    ligne("deconnecterUtilisateur", appel([](Orvane &o) { return o.deconnecterUtilisateur(12); }), "POST",
          "/api/v1/admin/utilisateurs/12/deconnecter/", "", "{}", "");
    ligne("motDePasseProvisoire", appel([](Orvane &o) { return o.motDePasseProvisoire(12); }), "POST",
          "/api/v1/admin/utilisateurs/12/mot-de-passe/", "", "{}", R"({"mot_de_passe_provisoire":"k7-Lune-42"})");
    ligne("roles", appel([](Orvane &o) { return o.roles(); }), "GET", "/api/v1/admin/roles/");
    ligne("enregistrerRole création",
          appel([](Orvane &o) { return o.enregistrerRole(std::nullopt, Corps{{"nom", "Poseur"}}); }), "POST",
          "/api/v1/admin/roles/", "", R"({"nom":"Poseur"})");
    ligne("enregistrerRole modification",
          appel([](Orvane &o) { return o.enregistrerRole(3, Corps{{"taux_horaire", "12.500"}}); }), "PATCH",
          "/api/v1/admin/roles/3/", "", R"({"taux_horaire":"12.500"})");
    ligne("supprimerRole", appel([](Orvane &o) { return o.supprimerRole(3); }), "DELETE", "/api/v1/admin/roles/3/",
          "", "", "");
    ligne("appareils", appel([](Orvane &o) { return o.appareils(); }), "GET", "/api/v1/admin/appareils/");
    ligne("deconnecterAppareil", appel([](Orvane &o) { return o.deconnecterAppareil(8); }), "DELETE",
          "/api/v1/admin/appareils/8/", "", "", "");
    ligne("parametres", appel([](Orvane &o) { return o.parametres(); }), "GET", "/api/v1/admin/parametres/");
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
    serveur.parDefaut(reponse.isEmpty() ? ReponseScriptee::vide() : ReponseScriptee::json(reponse));
    ClientApi client(serveur.origine());
    client.jeton = QStringLiteral("jeton-test");
    Orvane orvane(client);

    attendre(appel(orvane));

    // Une opération, une requête.
    QCOMPARE(serveur.requetes().size(), 1);
    const RequeteRecue recue = serveur.derniere();
    QCOMPARE(recue.methode, methode);
    const qsizetype interrogation = recue.cible.indexOf('?');
    QCOMPARE(interrogation < 0 ? recue.cible : recue.cible.left(interrogation), chemin);
    QCOMPARE(recue.requete, requete);
    QCOMPARE(recue.entete("authorization"), QByteArray("Bearer jeton-test"));

    const QByteArray type = recue.entete("content-type");
    if (corps.isEmpty()) {
        QVERIFY2(recue.corps.isEmpty(), recue.corps.constData());
        QVERIFY2(type.isEmpty(), type.constData());
    } else if (parse(corps).toObject().contains("multipart")) {
        QVERIFY2(type.startsWith("multipart/form-data"), type.constData());
        QCOMPARE(QJsonValue(decrireMultipart(recue)), parse(corps));
    } else {
        QCOMPARE(type, QByteArray("application/json"));
        QCOMPARE(parse(recue.corps), parse(corps));
    }
}

// ---------------------------------------------------------------------------
// Enregistrements

void TestOrvane::enregistrementLu()
{
    ServeurTest serveur;
    serveur.route("GET", "/api/v1/travaux/5/",
                  ReponseScriptee::json(R"({"id":5,"reference":"T-2026-014","titre":"Vitrine",)"
                                        R"("client":{"id":2,"nom":"Pharmacie Centrale"},"priorite":2})"));
    ClientApi client(serveur.origine());
    Orvane orvane(client);

    const modeles::Travail travail = attendre(orvane.travail(5));
    QCOMPARE(travail.id, 5);
    QCOMPARE(travail.reference, QStringLiteral("T-2026-014"));
    QCOMPARE(travail.titre, QStringLiteral("Vitrine"));
    QCOMPARE(travail.client.nom, QStringLiteral("Pharmacie Centrale"));
    QCOMPARE(travail.priorite, 2);
}

void TestOrvane::reponseQuiNestPasUnObjet_data()
{
    QTest::addColumn<Appel>("appel");
    QTest::addColumn<int>("statut");
    QTest::addColumn<QByteArray>("reponse");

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
    const QList<std::tuple<const char *, int, QByteArray>> reponses{
        {"204", 204, QByteArray()},
        {"corps vide", 200, QByteArray()},
        {"null", 200, "null"},
        {"liste", 200, R"([{"id":1}])"},
        {"texte", 200, R"("ok")"},
        {"nombre", 200, "3"},
    };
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
    serveur.parDefaut(reponse.isEmpty() ? ReponseScriptee::vide(statut) : ReponseScriptee::json(reponse, statut));
    ClientApi client(serveur.origine());
    Orvane orvane(client);

    QVERIFY_THROWS_EXCEPTION(modeles::ErreurDecodage, attendre(appel(orvane)));
}

// ---------------------------------------------------------------------------
// Listes : liste nue partout ; « results » pour les cinq opérations qui l'acceptent seulement.

void TestOrvane::listes_data()
{
    QTest::addColumn<Compte>("appel");
    QTest::addColumn<QByteArray>("element");
    QTest::addColumn<bool>("accepteResults");

    const QByteArray unId = R"({"id":1})";
    QTest::newRow("notifications") << compte([](Orvane &o) { return o.notifications(); }) << unId << true;
    QTest::newRow("travaux") << compte([](Orvane &o) { return o.travaux("tous", false, "", false); })
                             << QByteArray(R"({"id":1,"client":"Pharmacie Centrale"})") << true;
    QTest::newRow("articles") << compte([](Orvane &o) { return o.articles(); }) << unId << true;
    QTest::newRow("mouvements") << compte([](Orvane &o) { return o.mouvements(std::nullopt, 1); })
                                << QByteArray(R"({"id":1,"article":{"id":7}})") << true;
    QTest::newRow("pieces") << compte([](Orvane &o) { return o.pieces(); }) << unId << true;

    QTest::newRow("production") << compte([](Orvane &o) { return o.production("tous"); })
                                << QByteArray(R"({"nom":"Impression","travaux":[]})") << false;
    QTest::newRow("machinesActives") << compte([](Orvane &o) { return o.machinesActives(); }) << unId << false;
    QTest::newRow("clients") << compte([](Orvane &o) { return o.clients(); }) << unId << false;
    QTest::newRow("equipe") << compte([](Orvane &o) { return o.equipe(); }) << unId << false;
    QTest::newRow("travauxAFacturer")
        << compte([](Orvane &o) { return o.travauxAFacturer(std::nullopt, std::nullopt, {}, {}); }) << unId << false;
    QTest::newRow("typesMatiere") << compte([](Orvane &o) { return o.typesMatiere(); }) << unId << false;
    QTest::newRow("fournisseurs") << compte([](Orvane &o) { return o.fournisseurs(); }) << unId << false;
    QTest::newRow("magasins") << compte([](Orvane &o) { return o.magasins(); }) << unId << false;
    QTest::newRow("vehicules") << compte([](Orvane &o) { return o.vehicules(); }) << unId << false;
    QTest::newRow("congesAApprouver") << compte([](Orvane &o) { return o.congesAApprouver(); }) << unId << false;
    QTest::newRow("absences") << compte([](Orvane &o) { return o.absences(false); }) << unId << false;
    QTest::newRow("soldesConges") << compte([](Orvane &o) { return o.soldesConges(2026); }) << unId << false;
    QTest::newRow("utilisateurs") << compte([](Orvane &o) { return o.utilisateurs(); }) << unId << false;
    QTest::newRow("roles") << compte([](Orvane &o) { return o.roles(); }) << unId << false;
    QTest::newRow("appareils") << compte([](Orvane &o) { return o.appareils(); }) << unId << false;
}

void TestOrvane::listes()
{
    QFETCH(Compte, appel);
    QFETCH(QByteArray, element);
    QFETCH(bool, accepteResults);

    struct Cas {
        const char *nom;
        ReponseScriptee reponse;
        qsizetype attendus;
    };
    const QList<Cas> cas{
        {"liste nue, éléments non objets sautés",
         ReponseScriptee::json("[" + element + R"(,3,"x",null,[],)" + element + "]"), 2},
        {"objet avec results",
         ReponseScriptee::json(R"({"count":3,"next":null,"results":[)" + element + "," + element + ",7," + element
                               + "]}"),
         accepteResults ? 3 : 0},
        {"results qui n'est pas une liste", ReponseScriptee::json(R"({"results":{"id":1}})"), 0},
        {"objet sans results", ReponseScriptee::json(R"({"detail":"rien"})"), 0},
        {"texte", ReponseScriptee::json(R"("liste")"), 0},
        {"204", ReponseScriptee::vide(), 0},
    };
    for (const Cas &c : cas) {
        ServeurTest serveur;
        serveur.parDefaut(c.reponse);
        ClientApi client(serveur.origine());
        Orvane orvane(client);
        const qsizetype lus = attendre(appel(orvane));
        QVERIFY2(lus == c.attendus, qPrintable(QStringLiteral("%1 : %2 lus au lieu de %3")
                                                   .arg(QString::fromUtf8(c.nom))
                                                   .arg(lus)
                                                   .arg(c.attendus)));
    }
}

// ---------------------------------------------------------------------------
// Octets : le corps tel qu'il est venu, sans décodage.

void TestOrvane::octets_data()
{
    QTest::addColumn<Octets>("appel");

    QTest::newRow("briefPdf") << Octets([](Orvane &o) { return o.briefPdf(5); });
    QTest::newRow("briefExcel") << Octets([](Orvane &o) { return o.briefExcel(5); });
    QTest::newRow("exporterFacturation") << Octets([](Orvane &o) { return o.exporterFacturation({3}, false); });
    QTest::newRow("rapportMargesCsv") << Octets([](Orvane &o) { return o.rapportMargesCsv(mars1, mars31); });
    QTest::newRow("fichier") << Octets([](Orvane &o) { return o.fichier("/media/vocal/3.m4a"); });
}

void TestOrvane::octets()
{
    QFETCH(Octets, appel);

    const QByteArray binaire("PK\x03\x04\x00\xFF\xFE{\"id\":1}", 15);
    ServeurTest serveur;
    ReponseScriptee reponse;
    reponse.entetes = {{"Content-Type", "application/octet-stream"}};
    reponse.corps = binaire;
    serveur.parDefaut(reponse);
    ClientApi client(serveur.origine());
    Orvane orvane(client);
    QCOMPARE(attendre(appel(orvane)), binaire);

    serveur.parDefaut(ReponseScriptee::vide());
    QCOMPARE(attendre(appel(orvane)), QByteArray());
}

// ---------------------------------------------------------------------------
// Comptes : l'entier « non_lues » de l'objet répondu.

void TestOrvane::compteurs_data()
{
    QTest::addColumn<QByteArray>("reponse");
    QTest::addColumn<int>("attendu"); // -1 : échec de lecture

    QTest::newRow("entier") << QByteArray(R"({"non_lues":7,"autre":1})") << 7;
    QTest::newRow("zéro") << QByteArray(R"({"non_lues":0})") << 0;
    QTest::newRow("texte") << QByteArray(R"({"non_lues":"7"})") << -1;
    QTest::newRow("décimal") << QByteArray(R"({"non_lues":7.5})") << -1;
    QTest::newRow("absent") << QByteArray(R"({"lues":7})") << -1;
    QTest::newRow("liste") << QByteArray("[7]") << -1;
    QTest::newRow("nombre seul") << QByteArray("7") << -1;
}

void TestOrvane::compteurs()
{
    QFETCH(QByteArray, reponse);
    QFETCH(int, attendu);

    ServeurTest serveur;
    serveur.parDefaut(ReponseScriptee::json(reponse));
    ClientApi client(serveur.origine());
    Orvane orvane(client);

    if (attendu < 0) {
        QVERIFY_THROWS_EXCEPTION(modeles::ErreurDecodage, attendre(orvane.compteurNotifications()));
        QVERIFY_THROWS_EXCEPTION(modeles::ErreurDecodage, attendre(orvane.lireNotifications()));
        return;
    }
    QCOMPARE(attendre(orvane.compteurNotifications()), attendu);
    QCOMPARE(attendre(orvane.lireNotifications(QList<qint64>{1})), attendu);
}

void TestOrvane::versionPubliee_data()
{
    QTest::addColumn<ReponseScriptee>("reponse");
    QTest::addColumn<int>("build"); // 0 : aucune version

    QTest::newRow("publiée") << ReponseScriptee::json(R"({"build":51,"plateformes":{"macos":{"build":52}}})") << 51;
    QTest::newRow("build null") << ReponseScriptee::json(R"({"build":null})") << 0;
    QTest::newRow("build absent") << ReponseScriptee::json(R"({"version":"1.4"})") << 0;
    QTest::newRow("liste") << ReponseScriptee::json(R"([{"build":51}])") << 0;
    QTest::newRow("204") << ReponseScriptee::vide() << 0;
}

void TestOrvane::versionPubliee()
{
    QFETCH(ReponseScriptee, reponse);
    QFETCH(int, build);

    ServeurTest serveur;
    serveur.parDefaut(reponse);
    ClientApi client(serveur.origine());
    Orvane orvane(client);

    const std::optional<modeles::VersionPubliee> version = attendre(orvane.versionPubliee());
    if (build == 0) {
        QVERIFY(!version);
        return;
    }
    QVERIFY(version);
    QCOMPARE(version->build, build);
    QCOMPARE(version->buildPour("macos"), std::optional<qint64>(52));
}

// ---------------------------------------------------------------------------
// Cas particuliers

void TestOrvane::pagesDeMouvements_data()
{
    QTest::addColumn<QByteArray>("reponse");
    QTest::addColumn<int>("nombre");
    QTest::addColumn<bool>("suivante");

    const QByteArray m1 = R"({"id":1,"article":{"id":7,"designation":"Vinyle blanc"},"quantite":"12.5"})";
    const QByteArray m2 = R"({"id":2,"article":{"id":8},"quantite":-3})";
    QTest::newRow("liste nue") << QByteArray("[" + m1 + "," + m2 + "]") << 2 << false;
    QTest::newRow("page suivante")
        << QByteArray(R"({"count":120,"next":"https://serveur/api/v1/stock/mouvements/?page=2","results":[)" + m1
                      + "]}")
        << 1 << true;
    QTest::newRow("dernière page") << QByteArray(R"({"count":51,"next":null,"results":[)" + m2 + "]}") << 1 << false;
    QTest::newRow("sans next") << QByteArray(R"({"results":[)" + m1 + "," + m2 + "]}") << 2 << false;
    QTest::newRow("objet sans résultats") << QByteArray(R"({"next":"page-2"})") << 0 << true;
}

void TestOrvane::pagesDeMouvements()
{
    QFETCH(QByteArray, reponse);
    QFETCH(int, nombre);
    QFETCH(bool, suivante);

    ServeurTest serveur;
    serveur.parDefaut(ReponseScriptee::json(reponse));
    ClientApi client(serveur.origine());
    Orvane orvane(client);

    const modeles::PageMouvements page = attendre(orvane.mouvements(std::nullopt, 1));
    QCOMPARE(page.mouvements.size(), nombre);
    QCOMPARE(page.suivante, suivante);
    if (nombre > 0)
        QVERIFY(page.mouvements.first().article.id == 7 || page.mouvements.first().article.id == 8);
}

void TestOrvane::motsDePasseProvisoires_data()
{
    QTest::addColumn<QByteArray>("reponse");
    QTest::addColumn<QString>("motDePasse");

    QTest::newRow("donné") << QByteArray(R"({"id":12,"username":"salma","mot_de_passe_provisoire":"k7-Lune-42"})")
                           << QStringLiteral("k7-Lune-42");
    QTest::newRow("absent") << QByteArray(R"({"id":12,"username":"salma"})") << QString();
    QTest::newRow("null") << QByteArray(R"({"id":12,"username":"salma","mot_de_passe_provisoire":null})")
                          << QString();
}

void TestOrvane::motsDePasseProvisoires()
{
    QFETCH(QByteArray, reponse);
    QFETCH(QString, motDePasse);

    ServeurTest serveur;
    serveur.parDefaut(ReponseScriptee::json(reponse, 201));
    ClientApi client(serveur.origine());
    Orvane orvane(client);

    const auto [utilisateur, provisoire] = attendre(orvane.creerUtilisateur(Corps{{"username", "salma"}}));
    QCOMPARE(utilisateur.id, 12);
    QCOMPARE(utilisateur.username, QStringLiteral("salma"));
    QCOMPARE(provisoire, motDePasse);

    QCOMPARE(attendre(orvane.motDePasseProvisoire(12)), motDePasse);
}

// Un lien de fichier qui commence par « / » part de la racine du serveur, jeton compris.
void TestOrvane::fichierDUnLienDuServeur()
{
    ServeurTest serveur;
    ReponseScriptee image;
    image.corps = "\x89PNG";
    serveur.route("GET", "/media/bats/3.png", image);
    ClientApi client(serveur.origine());
    client.jeton = QStringLiteral("jeton-fichier");
    Orvane orvane(client);

    QCOMPARE(attendre(orvane.fichier("/media/bats/3.png")), QByteArray("\x89PNG"));
    QCOMPARE(serveur.derniere().cible, QByteArray("/media/bats/3.png"));
    QCOMPARE(serveur.derniere().entete("authorization"), QByteArray("Bearer jeton-fichier"));
}

// La requête du CSV est écrite dans le chemin ; les dates ont l'année sur quatre chiffres.
void TestOrvane::requeteDesMargesDansLeChemin()
{
    ServeurTest serveur;
    serveur.parDefaut(ReponseScriptee::json("\"csv\""));
    ClientApi client(serveur.origine());
    Orvane orvane(client);

    attendre(orvane.rapportMargesCsv(QDate(987, 3, 5), QDate(2026, 12, 31)));
    QCOMPARE(serveur.derniere().cible, QByteArray("/api/v1/rapports/marges/csv/?du=0987-03-05&au=2026-12-31"));
}

void TestOrvane::joursEnNombresJson_data()
{
    QTest::addColumn<Appel>("appel");
    QTest::addColumn<double>("jours");

    QTest::newRow("droit de 25 jours") << appel([](Orvane &o) { return o.reglerDroitConges(14, 2026, 25.0); }) << 25.0;
    QTest::newRow("droit fractionnaire") << appel([](Orvane &o) { return o.reglerDroitConges(14, 2026, 22.5); })
                                         << 22.5;
    QTest::newRow("correction négative")
        << appel([](Orvane &o) { return o.corrigerSoldeConges(14, 2026, "Retour anticipé", -1.5); }) << -1.5;
}

void TestOrvane::joursEnNombresJson()
{
    QFETCH(Appel, appel);
    QFETCH(double, jours);

    ServeurTest serveur;
    serveur.parDefaut(ReponseScriptee::json(R"({"id":14,"annee":2026})"));
    ClientApi client(serveur.origine());
    Orvane orvane(client);
    attendre(appel(orvane));

    const QJsonObject corps = parse(serveur.derniere().corps).toObject();
    QVERIFY(corps.value("jours").isDouble());
    QCOMPARE(corps.value("jours").toDouble(), jours);
    QVERIFY(corps.value("annee").isDouble());
    QCOMPARE(corps.value("annee").toInteger(), 2026);
}

// Les octets du corps tels qu'ils partent : ordre des clés, nombres à point décimal,
// échappements et texte non ASCII en UTF-8.
void TestOrvane::corpsTelsQuEcrits_data()
{
    QTest::addColumn<Appel>("appel");
    QTest::addColumn<QByteArray>("corps");

    QTest::newRow("revenir") << appel([](Orvane &o) { return o.revenir(5, "brief", " à revoir "); })
                             << QByteArray(R"({"statut":"brief","commentaire":"à revoir"})");
    QTest::newRow("changerMatiere") << appel([](Orvane &o) { return o.changerMatiere(31, 77, false); })
                                    << QByteArray(R"({"matiere":77,"autres_elements":false})");
    QTest::newRow("changerEtatMachine") << appel([](Orvane &o) { return o.changerEtatMachine(2, "panne", "", 9); })
                                        << QByteArray(R"({"statut":"panne","note_statut":"","vitesse_m2_h":"9.0"})");
    QTest::newRow("receptionner") << appel([](Orvane &o) {
        return o.receptionner(7, " BL-118 ", 4, 1250.5, 3, " note ", 150);
    }) << QByteArray(R"({"nombre_rouleaux":3,"quantite":"150.00","montant_ht":"1250.500","fournisseur":4,)"
                     R"("document":"BL-118","note":"note"})");
    QTest::newRow("demanderConge pour un autre") << appel([](Orvane &o) {
        return o.demanderConge(QDate(2026, 3, 9), false, QDate(2026, 3, 10), true, " Mariage ", 14, "exceptionnel");
    }) << QByteArray(R"({"personne":14,"type":"exceptionnel","debut":"2026-03-09","debut_apres_midi":false,)"
                     R"("fin":"2026-03-10","fin_midi":true,"motif":"Mariage"})");
    QTest::newRow("droit de 25 jours") << appel([](Orvane &o) { return o.reglerDroitConges(14, 2026, 25); })
                                       << QByteArray(R"({"annee":2026,"jours":25.0})");
    QTest::newRow("correction de -2 jours")
        << appel([](Orvane &o) { return o.corrigerSoldeConges(14, 2026, " Récupération ", -2); })
        << QByteArray(R"({"annee":2026,"jours":-2.0,"motif":"Récupération"})");
    QTest::newRow("correction d'une demi-journée")
        << appel([](Orvane &o) { return o.corrigerSoldeConges(14, 2026, "", 0.5); })
        << QByteArray(R"({"annee":2026,"jours":0.5,"motif":""})");
    QTest::newRow("commenter avec échappements") << appel([](Orvane &o) {
        return o.commenter(5, QString::fromUtf8(" Il a dit \"d’accord\"\n\\ « œillets » \t"));
    }) << QByteArray(R"({"message":"Il a dit \"d’accord\"\n\\ « œillets »"})");
    // Une carte d'écran part dans l'ordre de l'écran, hors de tout ordre alphabétique.
    QTest::newRow("modifierUtilisateur") << appel([](Orvane &o) {
        return o.modifierUtilisateur(12, Corps{{"username", "salma"}, {"is_active", false}, {"role", 3}});
    }) << QByteArray(R"({"username":"salma","is_active":false,"role":3})");
    QTest::newRow("transition et ses données") << appel([](Orvane &o) {
        return o.transition(5, "demarrer_impression", " ok ",
                            Corps{{"machine", 2}, {"date_prevue", "2026-03-09"}, {"commentaire", "des données"}});
    }) << QByteArray(R"({"commentaire":"des données","machine":2,"date_prevue":"2026-03-09"})");
    QTest::newRow("creerBonLivraison imbriqué") << appel([](Orvane &o) {
        Corps ligne{{"quantite", 2}, {"element", 31}};
        return o.creerBonLivraison(5, Corps{{"designation", "Bâche"}}.inserer("lignes", QList<Corps>{ligne}));
    }) << QByteArray(R"({"designation":"Bâche","lignes":[{"quantite":2,"element":31}]})");
}

void TestOrvane::corpsTelsQuEcrits()
{
    QFETCH(Appel, appel);
    QFETCH(QByteArray, corps);

    ServeurTest serveur;
    serveur.parDefaut(ReponseScriptee::json(unTravail));
    ClientApi client(serveur.origine());
    Orvane orvane(client);
    attendre(appel(orvane));
    QCOMPARE(serveur.derniere().corps, corps);
}

// Le code d'action reste un seul segment du chemin, quoi qu'il contienne.
void TestOrvane::codeDActionDansUnSeulSegment_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QByteArray>("cible");

    QTest::newRow("ordinaire") << "terminer_pose" << QByteArray("/api/v1/travaux/5/transitions/terminer_pose/");
    QTest::newRow("barres et requête") << "../../admin/roles/3?x=1#y"
                                       << QByteArray("/api/v1/travaux/5/transitions/..%2F..%2Fadmin%2Froles%2F3%3Fx%3D1%23y/");
    QTest::newRow("espace et accent") << "à faire" << QByteArray("/api/v1/travaux/5/transitions/%C3%A0%20faire/");
    QTest::newRow("pour cent") << "%2F" << QByteArray("/api/v1/travaux/5/transitions/%252F/");
    QTest::newRow("point dans le code") << "a.b" << QByteArray("/api/v1/travaux/5/transitions/a.b/");
    // L'adresse résoudrait ces segments en remontant le chemin : refusés sans requête.
    QTest::newRow("point point") << ".." << QByteArray();
    QTest::newRow("point") << "." << QByteArray();
    QTest::newRow("vide") << "" << QByteArray();
}

void TestOrvane::codeDActionDansUnSeulSegment()
{
    QFETCH(QString, code);
    QFETCH(QByteArray, cible);

    ServeurTest serveur;
    serveur.parDefaut(ReponseScriptee::json(unTravail));
    ClientApi client(serveur.origine());
    Orvane orvane(client);

    if (cible.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, attendre(orvane.transition(5, code)));
        QVERIFY(serveur.requetes().isEmpty());
        return;
    }
    attendre(orvane.transition(5, code));
    QCOMPARE(serveur.derniere().methode, QByteArray("POST"));
    QCOMPARE(serveur.derniere().cible, cible);
}

// Les machines viennent du tableau de bord, en une seule requête.
void TestOrvane::machinesLitLeTableauDeBord()
{
    ServeurTest serveur;
    serveur.route("GET", "/api/v1/tableau-de-bord/",
                  ReponseScriptee::json(R"({"indicateurs":{"en_cours":4},"machines":[)"
                                        R"({"id":2,"nom":"Mimaki JV150","statut":"panne"},"x",{"id":3,"nom_court":"HP"}]})"));
    ClientApi client(serveur.origine());
    Orvane orvane(client);

    const QList<modeles::Machine> machines = attendre(orvane.machines());
    QCOMPARE(serveur.requetes().size(), 1);
    QCOMPARE(machines.size(), 2);
    QCOMPARE(machines.at(0).id, 2);
    QCOMPARE(machines.at(0).statut, QStringLiteral("panne"));
    QCOMPARE(machines.at(1).id, 3);
}

void TestOrvane::erreursDuClientInchangees_data()
{
    QTest::addColumn<Appel>("appel");

    QTest::newRow("enregistrement") << appel([](Orvane &o) { return o.travail(5); });
    QTest::newRow("liste") << appel([](Orvane &o) { return o.travaux("tous", false, "", false); });
    QTest::newRow("octets") << appel([](Orvane &o) { return o.briefPdf(5); });
    QTest::newRow("compte") << appel([](Orvane &o) { return o.compteurNotifications(); });
    QTest::newRow("réponse non utilisée") << appel([](Orvane &o) { return o.supprimerRole(3); });
    QTest::newRow("envoi de fichier") << appel([](Orvane &o) { return o.deposerPiece("%PDF", "f.pdf"); });
}

void TestOrvane::erreursDuClientInchangees()
{
    QFETCH(Appel, appel);

    ServeurTest serveur;
    serveur.parDefaut(ReponseScriptee::json(R"({"detail":"Quantité invalide.","erreurs":["ligne 2"]})", 400));
    ClientApi client(serveur.origine());
    Orvane orvane(client);

    const ErreurApi erreur = erreurApiDe(appel(orvane));
    QCOMPARE(erreur.message, QStringLiteral("Quantité invalide."));
    QCOMPARE(erreur.statut, std::optional<int>(400));
    QCOMPARE(erreur.erreurs, QStringList{QStringLiteral("ligne 2")});
}

// Les envois de fichier et la relecture d'une pièce ont le délai long ; le reste, l'ordinaire.
void TestOrvane::delaiLongPourEnvoisEtRelecture()
{
    ServeurTest serveur;
    ReponseScriptee lente = ReponseScriptee::json(R"({"id":11})");
    lente.delaiAvantStatutMs = 600;
    serveur.parDefaut(lente);
    ClientApi client(serveur.origine(), {}, DelaisClient{200ms, 5000ms});
    Orvane orvane(client);

    QCOMPARE(attendre(orvane.relirePiece(11)).id, 11);
    QCOMPARE(attendre(orvane.deposerPiece("%PDF", "facture.pdf")).id, 11);
    QCOMPARE(erreurApiDe(orvane.piece(11)).message,
             QStringLiteral("Le serveur met trop de temps à répondre. Réessayez."));
    QCOMPARE(erreurApiDe(orvane.receptionnerPiece(11, {})).message,
             QStringLiteral("Le serveur met trop de temps à répondre. Réessayez."));
}

QTEST_GUILESS_MAIN(TestOrvane)
#include "tst_orvane.moc"
