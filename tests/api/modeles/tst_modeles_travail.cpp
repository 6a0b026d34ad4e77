// Le travail complet et ses enregistrements imbriqués.

#include "api/modeles/travail.h"

#include "api/modeles/magasins.h"
#include "aide_modeles.h"

#include <QTest>
#include <QUrlQuery>

using namespace modeles;
using aide::avec;
using aide::avecChemin;
using aide::objet;

namespace {

// The fixture holds two records used here: "travail", with its members filled in, and "minimal",
// which shows the defaults.
QJsonObject donnees(const QString &cle)
{
    return aide::fixture(QStringLiteral("travail"), cle);
}

// Base record for the detailed checks, and also for echecs and tolere, which spoil one member at a
// time. A value changed in the fixture can therefore affect many tests.
QJsonObject complet()
{
    return donnees(QStringLiteral("travail"));
}

// Un travail minimal auquel on ajoute un membre écrit en JSON.
Travail travailAvec(const QString &cle, const QString &json)
{
    // Starting from the minimal record keeps the added member as the only possible cause of the
    // result. The text must be valid JSON, so callers put quotes around strings.
    return Travail::json(avec(donnees(QStringLiteral("minimal")), cle, json));
}

// Le texte cherché d'un lien de recherche de carte, encodé comme un formulaire (espace en « + »).
QString recherche(const QUrl &lien)
{
    // QUrlQuery does not treat "+" as a space, so it is rewritten to %20 first. Working on the
    // fully encoded query matters: a literal plus is still %2B at that point and is not mistaken
    // for a space.
    const QString requete = lien.query(QUrl::FullyEncoded).replace(u'+', QStringLiteral("%20"));
    return QUrlQuery(requete).queryItemValue(QStringLiteral("query"), QUrl::FullyDecoded);
}

// Reduces photos to their addresses in the same order, so that one list comparison checks both
// which photos were selected and how they are ordered.
QStringList urls(const QList<Photo> &photos)
{
    QStringList resultat;
    for (const Photo &p : photos)
        resultat.append(p.url);
    return resultat;
}

} // namespace

// The slots are only declared here and defined below. Qt Test pairs each name with its _data
// counterpart, so both must be renamed together, and a test without a counterpart runs once. Most
// tests decode a record with Travail::json and then examine the nested records or the helper
// methods.
class TestTravail : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void travailComplet();
    void travailMinimal();
    void elementComplet();
    void elementParDefaut();
    void plaquesEstimees_data();
    void plaquesEstimees();
    void impressionCommencee_data();
    void impressionCommencee();
    void estSousTraite_data();
    void estSousTraite();
    void urgent_data();
    void urgent();
    void statuts_data();
    void statuts();
    void dernierBat_data();
    void dernierBat();
    void estImage_data();
    void estImage();
    void decisionsDuPoint_data();
    void decisionsDuPoint();
    void photos();
    void elementsDe();
    void actions();
    void retours();
    void bonsLivraison();
    void imbriquesFacultatifs_data();
    void imbriquesFacultatifs();
    void magasinCourt();
    void magasinCourtLien();
    void magasinCourtResume_data();
    void magasinCourtResume();
    void tempsImpression();
    void echecs_data();
    void echecs();
    void tolere_data();
    void tolere();
};

// Goes through the full record member by member, nested lists included. The lists are checked for
// size before their items are read, since at() asserts on an index out of range.
void TestTravail::travailComplet()
{
    const Travail t = Travail::json(complet());
    QCOMPARE(t.id, 118);
    QCOMPARE(t.reference, "T-2024-118");
    QCOMPARE(t.titre, "Habillage agences Banque du Sud");
    QCOMPARE(t.client.id, 31);
    QCOMPARE(t.client.nom, "Banque du Sud");
    QCOMPARE(t.client.delai_centre_sud, 5);
    QCOMPARE(t.priorite, 2);
    QCOMPARE(t.description, "Habillage de deux agences : vitrines et enseigne.");
    QCOMPARE(t.statut, "brief");
    QCOMPARE(t.statut_libelle, "Brief");
    QCOMPARE(t.numero_etape, 8);
    // A delivery date without a time is expected as local midnight. pose dates further down carry
    // a time and are expected in UTC, so the two must not be built the same way.
    QCOMPARE(t.date_livraison, QDateTime(QDate(2024, 3, 15), QTime(0, 0)));
    QVERIFY(t.en_retard);
    QCOMPARE(t.commercial, (Personne{3, "Nadia Gharbi", "NG", "Commerciale"}));
    // Dereferenced without a check, as are the other nested people in this test: the fixture has
    // to keep them filled in.
    QCOMPARE(t.infographiste->nom, "Sami Ben Ali");
    QVERIFY(!t.responsable_production.has_value());
    QCOMPARE(t.devis_numero, "D-2024-077");
    QCOMPARE(t.devis_montant_ht, 2450.5);
    QCOMPARE(t.facture_numero, "");
    // Once the C++ escapes are removed this is a Windows network path starting with two
    // backslashes; decoding must leave them alone.
    QCOMPARE(t.emplacement_fichiers, "\\\\serveur\\travaux\\T-2024-118");
    QCOMPARE(t.instructions_impression, "Profil ICC bâche.");
    QVERIFY(t.pose_requise);
    QCOMPARE(t.lieu_pose, "Sfax et Sousse");
    QCOMPARE(t.date_pose, QDateTime(QDate(2024, 3, 18), QTime(7, 30), Qt::UTC));
    QCOMPARE(t.poseurs.size(), 2);
    QCOMPARE(t.poseurs.at(1).nom, "Hedi Mansour");
    QCOMPARE(t.poseurs_en_conge.size(), 1);
    QCOMPARE(t.poseurs_en_conge.at(0).id, 44);
    // The leave entry has an id of its own and holds the person as a separate, optional record,
    // hence the arrow.
    QCOMPARE(t.poseurs_en_conge.at(0).personne->nom, "Hedi Mansour");
    QCOMPARE(t.poseurs_en_conge.at(0).periode, "du 18 au 19 mars");
    QVERIFY(t.poseurs_en_conge.at(0).enAttente());
    QCOMPARE(t.vehicule, "Partner 123 TU 4567");
    QCOMPARE(t.instructions_pose, "Accès par l'arrière.");
    QCOMPARE(t.instructions_pose_vocal, (MessageVocal{"/media/vocal/118.m4a", "message.m4a", qint64(42)}));
    QVERIFY(t.couts.has_value());
    QCOMPARE(t.couts->total.estime, 1200.0);
    QCOMPARE(t.pause, (Pause{QDateTime(QDate(2024, 3, 5), QTime(10, 0), Qt::UTC), "Brief"}));
    QVERIFY(!t.pose_debut.has_value());
    QCOMPARE(t.compte_rendu_pose, "");
    // This one has an hour but is expected in local time, unlike date_pose. The difference only
    // shows on a machine whose time zone is not UTC.
    QCOMPARE(t.livre_le, QDateTime(QDate(2024, 3, 20), QTime(17, 45)));
    QCOMPARE(t.surface_totale, 24.5);
    QCOMPARE(t.elements.size(), 3);
    QCOMPARE(t.bats.size(), 3);
    QCOMPARE(t.photos.size(), 5);
    QCOMPARE(t.justificatif->envoye_le, QDateTime(QDate(2024, 3, 21), QTime(9, 0), Qt::UTC));
    QCOMPARE(t.justificatif->envoye_par->nom, "Nadia Gharbi");
    QCOMPARE(t.justificatif->url, "/media/justificatifs/118.pdf");
    QCOMPARE(t.justificatif->nom_fichier, "justificatif.pdf");

    QCOMPARE(t.besoins_matiere.size(), 2);
    QCOMPARE(t.besoins_matiere.at(0), (BesoinMatiere{ArticleCourt{90, "Vinyle blanc mat", "m²", 48.5}, 20.4, true}));
    // With no unit, stock or quantity to show, the requirement holds an empty text, zeros and
    // false, and it still stays in the list.
    QCOMPARE(t.besoins_matiere.at(1), (BesoinMatiere{ArticleCourt{91, "Encre latex cyan", "", 0}, 0, false}));

    QCOMPARE(t.actions.size(), 3);
    QCOMPARE(t.historique.size(), 2);
    const Evenement &transition = t.historique.at(0);
    QCOMPARE(transition.type, "transition");
    QCOMPARE(transition.date, QDateTime(QDate(2024, 3, 2), QTime(8, 0), Qt::UTC));
    QCOMPARE(transition.auteur->id, 3);
    QCOMPARE(transition.statut_apres, "brief");
    QCOMPARE(transition.statut_apres_libelle, "Brief");
    QCOMPARE(transition.message, "Devis validé.");
    // An event with nothing but its type is kept, with no date, no author and empty texts, so the
    // history does not lose entries that are poorly filled in.
    QCOMPARE(t.historique.at(1), (Evenement{"commentaire", std::nullopt, std::nullopt, "", "", ""}));
    QCOMPARE(t.retours.size(), 2);
    QCOMPARE(t.type_travail, "habillage");
    QCOMPARE(t.devis_date, QDateTime(QDate(2024, 2, 28), QTime(0, 0)));
    QVERIFY(t.par_point_de_vente);
    QCOMPARE(t.points_de_vente.size(), 2);
    QCOMPARE(t.photos_rapport, "pose");
    // photosAvantApres() follows photos_rapport: false for "pose" here, true for the default
    // "avant_apres" checked in travailMinimal.
    QVERIFY(!t.photosAvantApres());
    QVERIFY(t.repartir_laizes);
    QVERIFY(t.temps_impression.has_value());
    QCOMPARE(t.bons_livraison.size(), 2);

    // A reference into t, valid as long as t lives. t is const, so reading its list does not
    // detach it.
    const PointDeVente &sfax = t.points_de_vente.at(0);
    QCOMPARE(sfax.id, 71);
    QCOMPARE(sfax.nom, "Agence Sfax");
    QCOMPARE(sfax.magasin_detail->id, 15);
    QCOMPARE(sfax.adresse, "Avenue Habib Bourguiba");
    QCOMPARE(sfax.contact, "M. Chaabane");
    QCOMPARE(sfax.brief_decision, "approuve");
    QCOMPARE(sfax.brief_decide_par->nom, "Mme Ayari");
    QCOMPARE(sfax.brief_decide_le, QDateTime(QDate(2024, 3, 6), QTime(11, 0), Qt::UTC));
    QCOMPARE(t.points_de_vente.at(1).brief_motif, "Couleur à revoir");
    // A point of sale may come without a shop record; this is the second one, whose brief was sent
    // back with a reason.
    QVERIFY(!t.points_de_vente.at(1).magasin_detail.has_value());
}

// Shows what each member becomes when only the id and a client holding just an id are supplied.
// Optional members are empty, lists are empty and flags are false.
void TestTravail::travailMinimal()
{
    const Travail t = Travail::json(donnees("minimal"));
    QCOMPARE(t.id, 119);
    // The client is mandatory but only its id is required: the texts are empty and the last two
    // members have no value.
    QCOMPARE(t.client, (Client{31, "", "", "", "", "", std::nullopt, std::nullopt}));
    QCOMPARE(t.priorite, 0);
    QCOMPARE(t.statut, "");
    QVERIFY(!t.numero_etape.has_value());
    QVERIFY(!t.date_livraison.has_value());
    QVERIFY(!t.commercial.has_value());
    QVERIFY(!t.devis_montant_ht.has_value());
    QVERIFY(!t.pose_requise);
    QVERIFY(t.poseurs.isEmpty());
    QVERIFY(t.poseurs_en_conge.isEmpty());
    QVERIFY(!t.instructions_pose_vocal.has_value());
    QVERIFY(!t.couts.has_value());
    QVERIFY(!t.pause.has_value());
    // The total area falls back to 0, while the quote amount above stays without a value. Code
    // that reads them has to treat the two differently.
    QCOMPARE(t.surface_totale, 0.0);
    QVERIFY(t.elements.isEmpty());
    QVERIFY(t.bats.isEmpty());
    QVERIFY(t.photos.isEmpty());
    QVERIFY(!t.justificatif.has_value());
    QVERIFY(t.besoins_matiere.isEmpty());
    QVERIFY(t.actions.isEmpty());
    QVERIFY(t.historique.isEmpty());
    QVERIFY(t.retours.isEmpty());
    // Two texts have a working default instead of an empty one: type_travail becomes
    // "grand_format" and, below, photos_rapport becomes "avant_apres".
    QCOMPARE(t.type_travail, "grand_format");
    QVERIFY(!t.par_point_de_vente);
    QVERIFY(t.points_de_vente.isEmpty());
    QCOMPARE(t.photos_rapport, "avant_apres");
    QVERIFY(t.photosAvantApres());
    QVERIFY(!t.temps_impression.has_value());
    QVERIFY(t.bons_livraison.isEmpty());
    // An empty status counts as active, because only certain named statuses end a job (see
    // statuts_data). Without a step number, the job is also never urgent.
    QVERIFY(t.estActif());
    QVERIFY(!t.urgent());
    QVERIFY(!t.dernierBat().has_value());
}

void TestTravail::elementComplet()
{
    // The element is copied on purpose of lifetime: the Travail is a temporary destroyed at the
    // end of this statement, and a reference obtained from at(0) would then dangle.
    const ElementTravail e = Travail::json(complet()).elements.at(0);
    QCOMPARE(e.id, 501);
    QCOMPARE(e.designation, "Vitrine agence Sfax");
    // This is the id of an entry in points_de_vente, the same 71 that elementsDe and photosDuPoint
    // filter on.
    QCOMPARE(e.point_de_vente, 71);
    QVERIFY(e.machine_imposee);
    QCOMPARE(e.type_matiere, 4);
    QVERIFY(!e.sans_impression);
    QVERIFY(!e.type_plaque.has_value());
    QVERIFY(!e.epaisseur_plaque_mm.has_value());
    QCOMPARE(e.largeur_cm, 320.0);
    QCOMPARE(e.hauteur_cm, 150.5);
    QCOMPARE(e.quantite, 2);
    QCOMPARE(e.machine, 2);
    // The short name sits inside the nested machine_detail object and is lifted onto the element,
    // which is why echecs_data addresses it as machine_detail/nom_court.
    QCOMPARE(e.machine_nom_court, "Latex");
    QCOMPARE(e.matiere_detail, (ArticleCourt{90, "Vinyle blanc mat", "m²", 48.5}));
    QVERIFY(!e.plaque_detail.has_value());
    QCOMPARE(e.finitions, (QStringList{"decoupe", "lamination"}));
    QCOMPARE(e.fichier, "vitrine_sfax.pdf");
    QCOMPARE(e.notes, "Sens de lecture extérieur.");
    QCOMPARE(e.besoin_matiere, 10.2);
    QCOMPARE(e.plaques_estimees, 3.0);
    QCOMPARE(e.exemplaires_imprimes, 1);
    QCOMPARE(e.imprime_le, QDateTime(QDate(2024, 3, 10), QTime(14, 0), Qt::UTC));
    QCOMPARE(e.imprime_par, (Personne{9, "Walid Jaziri", "", ""}));
    QCOMPARE(e.consommation, 10.5);
    QCOMPARE(e.gache, 0.3);
    QVERIFY(!e.ajoute_a_l_impression);
    QVERIFY(!e.sous_traitee);
    QCOMPARE(e.finitions_sous_traitees, QStringList{"lamination"});
    QCOMPARE(e.sous_traitant, 5);
    QCOMPARE(e.sous_traitant_nom, "Lamination Express");
    QCOMPARE(e.cout_sous_traitance_ht, 60.0);
    QVERIFY(e.impressionCommencee());
    // True although sous_traitee is false just above: a single subcontracted finish, here
    // "lamination", is enough.
    QVERIFY(e.estSousTraite());
}

// The second element shows the defaults of an element, the third a null quantity and a missing
// point of sale. The reference is fine here because t outlives it.
void TestTravail::elementParDefaut()
{
    const Travail t = Travail::json(complet());
    const ElementTravail &e = t.elements.at(1);
    QCOMPARE(e.quantite, 1);
    QVERIFY(!e.machine_nom_court.has_value());
    QVERIFY(e.finitions.isEmpty());
    QVERIFY(!e.plaques_estimees.has_value());
    QVERIFY(!e.impressionCommencee());
    QVERIFY(!e.estSousTraite());
    // Une quantité null vaut une pièce.
    QCOMPARE(t.elements.at(2).quantite, 1);
    QVERIFY(!t.elements.at(2).point_de_vente.has_value());
}

// plaques_estimees is taken first, and besoin_plaques only replaces it when it is missing or null.
void TestTravail::plaquesEstimees_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<double>("attendu"); // -1 : aucune estimation

    QTest::newRow("estimées") << R"({"id": 1, "plaques_estimees": 2, "besoin_plaques": 3})" << 2.0;
    QTest::newRow("estimées null, besoin") << R"({"id": 1, "plaques_estimees": null, "besoin_plaques": 3})" << 3.0;
    // The replacement accepts a number written as text: "3.5" becomes 3.5.
    QTest::newRow("besoin seul") << R"({"id": 1, "besoin_plaques": "3.5"})" << 3.5;
    // The choice is made on presence, before the number is read. "?" is present, so it is chosen,
    // turns out unreadable and leaves no estimate, even though besoin_plaques offers 3.
    QTest::newRow("estimées illisibles, sans repli") << R"({"id": 1, "plaques_estimees": "?", "besoin_plaques": 3})"
                                                    << -1.0;
    QTest::newRow("ni l'un ni l'autre") << R"({"id": 1})" << -1.0;
}

void TestTravail::plaquesEstimees()
{
    QFETCH(QString, json);
    QFETCH(double, attendu);
    const std::optional<double> plaques = ElementTravail::json(objet(json)).plaques_estimees;
    // Translates the -1 of the table back into "no value". The test on plaques that follows keeps
    // an empty optional from being dereferenced.
    QCOMPARE(plaques.has_value(), attendu >= 0);
    if (plaques)
        QCOMPARE(*plaques, attendu);
}

// Either sign is enough: at least one printed copy, or a readable print date. Zero copies do not
// count, and a date such as "hier" is read as no date.
void TestTravail::impressionCommencee_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("commencee");

    QTest::newRow("rien") << R"({"id": 1})" << false;
    QTest::newRow("zéro exemplaire, sans date") << R"({"id": 1, "exemplaires_imprimes": 0})" << false;
    QTest::newRow("date illisible") << R"({"id": 1, "imprime_le": "hier"})" << false;
    QTest::newRow("un exemplaire") << R"({"id": 1, "exemplaires_imprimes": 1})" << true;
    QTest::newRow("une date seule") << R"({"id": 1, "imprime_le": "2024-03-10T14:00:00Z"})" << true;
}

void TestTravail::impressionCommencee()
{
    QFETCH(QString, json);
    QFETCH(bool, commencee);
    QCOMPARE(ElementTravail::json(objet(json)).impressionCommencee(), commencee);
}

// True when the flag is the JSON value true or when the list of subcontracted finishes is not
// empty. The string "true" does not set the flag, and an empty list changes nothing.
void TestTravail::estSousTraite_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("sousTraite");

    QTest::newRow("rien") << R"({"id": 1})" << false;
    QTest::newRow("sous-traitée") << R"({"id": 1, "sous_traitee": true})" << true;
    QTest::newRow("texte true") << R"({"id": 1, "sous_traitee": "true"})" << false;
    QTest::newRow("une finition seule") << R"({"id": 1, "finitions_sous_traitees": ["oeillets"]})" << true;
    QTest::newRow("liste vide") << R"({"id": 1, "finitions_sous_traitees": []})" << false;
}

void TestTravail::estSousTraite()
{
    QFETCH(QString, json);
    QFETCH(bool, sousTraite);
    QCOMPARE(ElementTravail::json(objet(json)).estSousTraite(), sousTraite);
}

// The rows frame both limits. Priority 2 is urgent at steps 1 and 11 but not at 12, and priority 1
// is not urgent even at step 3. A missing or null step rules urgency out, whatever the priority.
void TestTravail::urgent_data()
{
    QTest::addColumn<QString>("priorite");
    QTest::addColumn<QString>("etape");
    QTest::addColumn<bool>("urgent");

    QTest::newRow("sans étape") << "3" << "" << false;
    QTest::newRow("étape null") << "3" << "null" << false;
    QTest::newRow("étape 11, priorité 2") << "2" << "11" << true;
    QTest::newRow("étape 12, priorité 2") << "2" << "12" << false;
    QTest::newRow("étape 1, priorité 2") << "2" << "1" << true;
    QTest::newRow("priorité 1") << "1" << "3" << false;
    QTest::newRow("sans priorité") << "" << "3" << false;
}

void TestTravail::urgent()
{
    QFETCH(QString, priorite);
    QFETCH(QString, etape);
    QFETCH(bool, urgent);

    // An empty column leaves its member out, so "sans priorité" really tests the default priority
    // of 0.
    const QJsonObject source = avec(avec(donnees("minimal"), "priorite", priorite), "numero_etape", etape);
    QCOMPARE(Travail::json(source).urgent(), urgent);
}

// Each status is checked against three independent questions. In these rows no status allows both
// changing and adding elements: adding starts at "pret_impression", once changing is over.
void TestTravail::statuts_data()
{
    QTest::addColumn<QString>("statut");
    QTest::addColumn<bool>("modifiables");
    QTest::addColumn<bool>("ajoutables");
    QTest::addColumn<bool>("actif");

    // These eight statuses expect the same answers. The status doubles as the row name, so a
    // failure points directly at it.
    for (const char *statut : {"demande", "devis_envoye", "devis_valide", "lancement_a_approuver", "bat_a_preparer",
                               "bat_production", "bat_client", "brief"})
        QTest::newRow(statut) << statut << true << false << true;
    // While the brief awaits approval, elements can be neither changed nor added, although the job
    // is still active.
    QTest::newRow("brief_a_approuver") << "brief_a_approuver" << false << false << true;
    QTest::newRow("pret_impression") << "pret_impression" << false << true << true;
    QTest::newRow("impression") << "impression" << false << true << true;
    QTest::newRow("pose") << "pose" << false << false << true;
    // "facture", "perdu" and "annule" are the rows where the job is no longer active.
    QTest::newRow("facture") << "facture" << false << false << false;
    QTest::newRow("perdu") << "perdu" << false << false << false;
    QTest::newRow("annule") << "annule" << false << false << false;
    QTest::newRow("vide") << "" << false << false << true;
    // Case matters: "Brief" is not recognised as "brief" and loses the right to change elements.
    // Like the empty status, it still counts as active.
    QTest::newRow("casse différente") << "Brief" << false << false << true;
}

void TestTravail::statuts()
{
    QFETCH(QString, statut);
    QFETCH(bool, modifiables);
    QFETCH(bool, ajoutables);
    QFETCH(bool, actif);

    // The table holds bare words, so the quotes that make the status a JSON string are added here.
    const Travail t = travailAvec("statut", '"' + statut + '"');
    QCOMPARE(t.elementsModifiables(), modifiables);
    QCOMPARE(t.elementsAjoutables(), ajoutables);
    QCOMPARE(t.estActif(), actif);
}

void TestTravail::dernierBat_data()
{
    QTest::addColumn<QString>("bats");
    QTest::addColumn<QString>("dernier"); // nom du fichier, vide : aucun

    // The highest version wins, not the last in the list: 3 is in the middle.
    QTest::newRow("versions 1, 3, 2") << R"([{"version": 1, "nom_fichier": "v1"}, {"version": 3, "nom_fichier": "v3"},
                                             {"version": 2, "nom_fichier": "v2"}])"
                                      << "v3";
    // When two share the highest version, the first one in the list is kept. A search using
    // "greater or equal" would return the second and fail here.
    QTest::newRow("deux versions 2") << R"([{"version": 2, "nom_fichier": "premier"},
                                            {"version": 2, "nom_fichier": "second"}])"
                                     << "premier";
    QTest::newRow("version absente vaut 1") << R"([{"nom_fichier": "sans"}, {"version": 0, "nom_fichier": "zero"}])"
                                            << "sans";
    QTest::newRow("un seul") << R"([{"version": 4, "nom_fichier": "seul"}])" << "seul";
    QTest::newRow("aucun") << "[]" << "";
}

void TestTravail::dernierBat()
{
    QFETCH(QString, bats);
    QFETCH(QString, dernier);

    const Travail t = travailAvec("bats", bats);
    // Kept to show that looking for the latest proof does not reorder the list, as sorting it in
    // place would. QList shares its data, so the copy costs little.
    const QList<Bat> avant = t.bats;
    const std::optional<Bat> bat = t.dernierBat();
    // An empty expected name stands for "no proof at all", the case of an empty list.
    QCOMPARE(bat.has_value(), !dernier.isEmpty());
    if (bat)
        QCOMPARE(bat->nom_fichier, dernier);
    QCOMPARE(t.bats, avant);
}

// Only the final extension counts, and its case does not. "plan.jpg.pdf" is therefore a PDF, and a
// name without a dot is not an image.
void TestTravail::estImage_data()
{
    QTest::addColumn<QString>("nom");
    QTest::addColumn<bool>("image");

    QTest::newRow("PLAN.JPEG") << "PLAN.JPEG" << true;
    QTest::newRow("plan.jpg") << "plan.jpg" << true;
    QTest::newRow("plan.png") << "plan.png" << true;
    QTest::newRow("plan.WebP") << "plan.WebP" << true;
    QTest::newRow("plan.gif") << "plan.gif" << true;
    QTest::newRow("plan.pdf") << "plan.pdf" << false;
    QTest::newRow("plan.jpg.pdf") << "plan.jpg.pdf" << false;
    QTest::newRow("sans point") << "planjpg" << false;
    QTest::newRow("plan.jpeg2") << "plan.jpeg2" << false;
    // In a regular expression, $ also matches just before a final newline. This row fails if the
    // check is ever written that way.
    QTest::newRow("saut de ligne final") << "plan.jpg\n" << false;
    QTest::newRow("vide") << "" << false;
}

void TestTravail::estImage()
{
    QFETCH(QString, nom);
    QFETCH(bool, image);
    // Built directly, without JSON: estImage() is exercised here through nom_fichier alone, and
    // the other members keep their defaults.
    Bat bat;
    bat.nom_fichier = nom;
    QCOMPARE(bat.estImage(), image);
}

// Exactly one of the three answers is true in each row. Waiting is the fallback: it covers a
// missing or null decision and also an unknown word such as "refuse".
void TestTravail::decisionsDuPoint_data()
{
    QTest::addColumn<QString>("decision");
    QTest::addColumn<bool>("approuve");
    QTest::addColumn<bool>("aCorriger");
    QTest::addColumn<bool>("enAttente");

    QTest::newRow("absente") << "" << false << false << true;
    QTest::newRow("null") << "null" << false << false << true;
    QTest::newRow("en_attente") << "\"en_attente\"" << false << false << true;
    QTest::newRow("approuve") << "\"approuve\"" << true << false << false;
    QTest::newRow("a_corriger") << "\"a_corriger\"" << false << true << false;
    QTest::newRow("inconnue") << "\"refuse\"" << false << false << true;
}

void TestTravail::decisionsDuPoint()
{
    QFETCH(QString, decision);
    QFETCH(bool, approuve);
    QFETCH(bool, aCorriger);
    QFETCH(bool, enAttente);

    // The decision column already holds JSON, quotes included, so null and a missing member can be
    // tested as well as words.
    const PointDeVente p = PointDeVente::json(avec(objet(R"({"id": 1})"), "brief_decision", decision));
    QCOMPARE(p.briefApprouve(), approuve);
    QCOMPARE(p.briefACorriger(), aCorriger);
    QCOMPARE(p.briefEnAttente(), enAttente);
}

void TestTravail::photos()
{
    const Travail t = Travail::json(complet());
    // A photo can belong to no point of sale. photosDe("avant") still returns this one, but
    // neither point's list below contains it.
    QCOMPARE(t.photos.at(2), (Photo{"avant", "/media/photos/3.jpg", std::nullopt}));
    QCOMPARE(urls(t.photosDe("avant")),
             (QStringList{"/media/photos/1.jpg", "/media/photos/3.jpg", "/media/photos/4.jpg", "/media/photos/5.jpg"}));
    QCOMPARE(urls(t.photosDe("apres")), QStringList{"/media/photos/2.jpg"});
    QVERIFY(t.photosDe("pendant").isEmpty());
    // Point and moment must both match. Of the four "avant" photos, 1 and 5 belong to point 71, 4
    // belongs to 72 and 3 to none.
    QCOMPARE(urls(t.photosDuPoint(71, "avant")), (QStringList{"/media/photos/1.jpg", "/media/photos/5.jpg"}));
    QCOMPARE(urls(t.photosDuPoint(72, "avant")), QStringList{"/media/photos/4.jpg"});
    QVERIFY(t.photosDuPoint(72, "apres").isEmpty());
    // La photo sans point de vente ne répond à aucun point, pas même 0.
    QVERIFY(t.photosDuPoint(0, "avant").isEmpty());
}

// Selects elements by the id of their point of sale; an id nobody uses gives an empty list.
void TestTravail::elementsDe()
{
    const Travail t = Travail::json(complet());
    QCOMPARE(t.elementsDe(71).size(), 1);
    QCOMPARE(t.elementsDe(71).at(0).id, 501);
    QCOMPARE(t.elementsDe(72).at(0).id, 502);
    // The third element has no point of sale. Treating that absence as 0 would wrongly return it
    // here.
    QVERIFY(t.elementsDe(0).isEmpty());
    QVERIFY(t.elementsDe(99).isEmpty());
}

void TestTravail::actions()
{
    const Travail t = Travail::json(complet());
    const ActionFlux approuver = t.actions.at(0);
    QCOMPARE(approuver.code, "approuver_brief");
    QCOMPARE(approuver.style, "primaire");
    QVERIFY(!approuver.commentaire_requis);
    // An action is possible when nothing blocks it. The next one carries a blocking reason, a
    // sentence meant to be read, and possible() is false.
    QVERIFY(approuver.possible());

    const ActionFlux refuser = t.actions.at(1);
    QCOMPARE(refuser.style, "danger");
    QVERIFY(refuser.commentaire_requis);
    QCOMPARE(refuser.champs, QStringList{"motif"});
    QCOMPARE(refuser.blocages, QStringList{"Un point de vente attend sa décision."});
    QVERIFY(!refuser.possible());

    // action() searches by code and returns an optional, dereferenced directly here because both
    // codes are in the fixture.
    QCOMPARE(t.action("approuver_brief")->libelle, "Approuver le brief");
    QCOMPARE(t.action("refuser_brief")->libelle, "Refuser");
    QVERIFY(!t.action("renvoyer_brief").has_value());
    // The code must match exactly; a capital letter is enough to find nothing.
    QVERIFY(!t.action("Approuver_brief").has_value());
}

void TestTravail::retours()
{
    const Travail t = Travail::json(complet());
    // The empty braces at the end are the list of blocking reasons, and with none of them
    // possible() is true.
    QCOMPARE(t.retours.at(0), (EtapePrecedente{"bat_client", "BAT client", 7, true, {}}));
    QVERIFY(t.retours.at(0).possible());
    QCOMPARE(t.retours.at(1).etape, 1);
    QVERIFY(!t.retours.at(1).precedente);
    QVERIFY(!t.retours.at(1).possible());
    // Unlike the job itself, a return step has no mandatory member: an empty object gives empty
    // texts, step 0 and false.
    QCOMPARE(EtapePrecedente::json(objet("{}")), (EtapePrecedente{"", "", 0, false, {}}));
}

void TestTravail::bonsLivraison()
{
    const Travail t = Travail::json(complet());
    const BonLivraison &bloc = t.bons_livraison.at(0);
    QCOMPARE(bloc.id, 81);
    QCOMPARE(bloc.numero, "BL-2024-031");
    QCOMPARE(bloc.contenu, "bloc");
    // enBloc() depends on contenu: true for "bloc", false for the default "elements" checked at
    // the end of this test.
    QVERIFY(bloc.enBloc());
    QCOMPARE(bloc.designation, "Habillage agence Sfax");
    QCOMPARE(bloc.quantite, 3);
    QCOMPARE(bloc.points_de_vente, QList<qint64>{71});
    QCOMPARE(bloc.client_nom, "Banque du Sud");
    QCOMPARE(bloc.client_matricule_fiscal, "1234567/A/M/000");
    QCOMPARE(bloc.adresse_livraison, "Avenue Habib Bourguiba, Sfax");
    // Both ends of the delivery are dates without a time, so local midnight is expected. The
    // sentence in dates is a text of its own, read as it stands.
    QCOMPARE(bloc.date_du, QDateTime(QDate(2024, 3, 18), QTime(0, 0)));
    QCOMPARE(bloc.date_au, QDateTime(QDate(2024, 3, 19), QTime(0, 0)));
    QCOMPARE(bloc.dates, "18 et 19 mars 2024");
    QCOMPARE(bloc.livreur, "Karim Trabelsi");
    QCOMPARE(bloc.immatriculation, "123 TU 4567");
    QCOMPARE(bloc.observations, "Fragile");
    QCOMPARE(bloc.url, "/media/bl/81.pdf");
    QCOMPARE(bloc.nom_fichier, "BL-2024-031.pdf");

    // Sans contenu, quantité ni nom de fichier : élément par élément, une pièce, le nom par défaut.
    const BonLivraison &parDefaut = t.bons_livraison.at(1);
    QCOMPARE(parDefaut.contenu, "elements");
    QVERIFY(!parDefaut.enBloc());
    QCOMPARE(parDefaut.quantite, 1);
    QCOMPARE(parDefaut.nom_fichier, "bon-de-livraison.pdf");
    QVERIFY(parDefaut.points_de_vente.isEmpty());
}

// What decides is whether the member is a JSON object. An empty object counts as present and is
// filled with defaults; null, a list, a text or a number counts as absent and does not fail the
// job.
void TestTravail::imbriquesFacultatifs_data()
{
    QTest::addColumn<QString>("cle");
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("present");

    QTest::newRow("coûts null") << "couts" << "null" << false;
    QTest::newRow("coûts en liste") << "couts" << R"([{"total": {}}])" << false;
    QTest::newRow("coûts vides") << "couts" << "{}" << true;
    QTest::newRow("justificatif en texte") << "justificatif" << "\"/media/j.pdf\"" << false;
    QTest::newRow("justificatif vide") << "justificatif" << "{}" << true;
    QTest::newRow("vocal en texte") << "instructions_pose_vocal" << "\"/media/v.m4a\"" << false;
    QTest::newRow("vocal vide") << "instructions_pose_vocal" << "{}" << true;
    QTest::newRow("temps d'impression en nombre") << "temps_impression" << "95" << false;
    QTest::newRow("temps d'impression vide") << "temps_impression" << "{}" << true;
    QTest::newRow("pause en texte") << "pause" << "\"Brief\"" << false;
    QTest::newRow("pause null") << "pause" << "null" << false;
    QTest::newRow("pause vide") << "pause" << "{}" << true;
}

void TestTravail::imbriquesFacultatifs()
{
    QFETCH(QString, cle);
    QFETCH(QString, json);
    QFETCH(bool, present);

    const Travail t = travailAvec(cle, json);
    // A new key in the table must be added here as well: value() returns false for a key it does
    // not know, so a row expecting absence would pass without checking anything.
    const QHash<QString, bool> presents{
        {"couts", t.couts.has_value()},
        {"justificatif", t.justificatif.has_value()},
        {"instructions_pose_vocal", t.instructions_pose_vocal.has_value()},
        {"temps_impression", t.temps_impression.has_value()},
        {"pause", t.pause.has_value()},
    };
    QCOMPARE(presents.value(cle), present);
    // The comparisons below dereference the optional, so an absent member has to stop here.
    if (!present)
        return;
    // An empty object still gets a usable file name: "justificatif.pdf" here, "message.m4a" for
    // the voice message.
    if (cle == u"justificatif")
        QCOMPARE(*t.justificatif, (Justificatif{std::nullopt, std::nullopt, "", "justificatif.pdf"}));
    if (cle == u"instructions_pose_vocal")
        QCOMPARE(*t.instructions_pose_vocal, (MessageVocal{"", "message.m4a", std::nullopt}));
    if (cle == u"pause")
        QCOMPARE(*t.pause, (Pause{std::nullopt, ""}));
}

void TestTravail::magasinCourt()
{
    // The leading star copies the shop out of the optional, so m stays valid after the temporary
    // job is destroyed.
    const MagasinCourt m = *Travail::json(complet()).points_de_vente.at(0).magasin_detail;
    QCOMPARE(m.id, 15);
    QCOMPARE(m.enseigne, "Banque du Sud");
    QCOMPARE(m.nom, "12"); // un nombre se lit sous sa forme texte
    QCOMPARE(m.titre, "Banque du Sud 12");
    QCOMPARE(m.gouvernorat, "Sfax");
    QCOMPARE(m.lien_maps, "");
    QCOMPARE(m.position, (Position{34.74, 10.76}));

    // A latitude without a longitude gives no position at all. A null enseigne reads as an empty
    // text.
    const MagasinCourt vide = MagasinCourt::json(objet(R"({"id": 3, "enseigne": null, "latitude": 34.7})"));
    QCOMPARE(vide.enseigne, "");
    QVERIFY(!vide.position.has_value());

    // ou() and json() differ in strictness: ou() answers "nothing" for a value that is not an
    // object, while json() throws when the id is not an integer.
    QVERIFY(!MagasinCourt::ou(aide::valeur("15")).has_value());
    QVERIFY_THROWS_EXCEPTION(ErreurDecodage, MagasinCourt::json(objet(R"({"id": "15"})")));
}

// lien() tries three sources in order: the stored link, then the position, then the names. Each
// step below removes the source used before it, to expose the next one.
void TestTravail::magasinCourtLien()
{
    const QJsonObject source = objet(R"({"id": 15, "enseigne": "Banque du Sud", "nom": "Lac 2",
                                         "gouvernorat": "Tunis", "lien_maps": "  https://exemple.invalid/carte  ",
                                         "latitude": 36.8, "longitude": 10.2})");
    // The spaces around the stored link are removed; they are part of the JSON text above.
    QCOMPARE(MagasinCourt::json(source).lien(), QUrl("https://exemple.invalid/carte"));

    // Sans lien enregistré : une recherche de la position.
    const QUrl parPosition = MagasinCourt::json(avec(source, "lien_maps", "")).lien();
    QCOMPARE(parPosition.path(), "/maps/search/");
    // Latitude comes first and both are written with six decimals, so 36.8 becomes 36.800000.
    QCOMPARE(recherche(parPosition), "36.800000,10.200000");

    // Sans position non plus : l'enseigne et le nom, puis le gouvernorat.
    const QUrl parNom = MagasinCourt::json(avec(avec(source, "lien_maps", ""), "latitude", "")).lien();
    QCOMPARE(recherche(parNom), "Banque du Sud Lac 2, Tunis, Tunisie");
}

// The title joins the two names with one space, only when both exist; otherwise it is the one that
// remains, without a stray space.
void TestTravail::magasinCourtResume_data()
{
    QTest::addColumn<QString>("enseigne");
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QString>("titre");

    QTest::newRow("enseigne et nom") << "Banque du Sud" << "Lac 2" << "Banque du Sud Lac 2";
    QTest::newRow("sans enseigne") << "" << "Lac 2" << "Lac 2";
    QTest::newRow("sans nom") << "Banque du Sud" << "" << "Banque du Sud";
    QTest::newRow("ni l'un ni l'autre") << "" << "" << "";
}

void TestTravail::magasinCourtResume()
{
    QFETCH(QString, enseigne);
    QFETCH(QString, nom);
    QFETCH(QString, titre);

    // The summary is filled by hand, since the subject here is the conversion between two records,
    // not JSON decoding.
    MagasinResume resume;
    resume.id = 15;
    resume.enseigne = enseigne;
    resume.nom = nom;
    resume.gouvernorat = QStringLiteral("Tunis");
    resume.lien_maps = QStringLiteral("https://exemple.invalid/carte");
    resume.position = Position{36.8, 10.2};
    // The client name does not step in for a missing enseigne: in the row with neither name, the
    // title stays empty although this is set.
    resume.client_nom = QStringLiteral("Banque du Sud");

    const MagasinCourt m = MagasinCourt::resume(resume);
    QCOMPARE(m, (MagasinCourt{15, enseigne, nom, titre, "Tunis", "https://exemple.invalid/carte",
                              Position{36.8, 10.2}}));
}

void TestTravail::tempsImpression()
{
    const TempsImpression t = *Travail::json(complet()).temps_impression;
    // The total is read from the record, not added up: the machines listed below account for only
    // 80 of the 95 minutes.
    QCOMPARE(t.minutes, 95);
    QCOMPARE(t.restant_minutes, 40);
    QCOMPARE(t.par_machine.size(), 2);
    QCOMPARE(t.par_machine.at(0), (TempsMachine{"Latex", qint64(80), qint64(40)}));
    // A machine without a known speed has no minutes, which is not the same as 0 minutes. Its name
    // also appears in sans_vitesse.
    QCOMPARE(t.par_machine.at(1), (TempsMachine{"Traceur UV", std::nullopt, std::nullopt}));
    QCOMPARE(t.sans_vitesse, QStringList{"Traceur UV"});
    QCOMPARE(t.elements_non_estimes, 1);
    // An empty object means a present but zero estimate, null means no estimate.
    QCOMPARE(*TempsImpression::ou(aide::valeur("{}")), (TempsImpression{0, 0, {}, {}, 0}));
    QVERIFY(!TempsImpression::ou(aide::valeur("null")).has_value());
}

// chemin walks down the record, with slashes between levels and numbers as list positions:
// "elements/1/id" is the id of the second element. An empty json column removes the member. Each
// row changes one thing in a valid record, so the failure can only come from there.
void TestTravail::echecs_data()
{
    QTest::addColumn<QString>("chemin");
    QTest::addColumn<QString>("json");

    QTest::newRow("sans id") << "id" << "";
    QTest::newRow("id en texte") << "id" << "\"118\"";
    // The client is the one nested record that must be present and be an object; other nested
    // records may be missing, as the minimal job shows.
    QTest::newRow("sans client") << "client" << "";
    QTest::newRow("client null") << "client" << "null";
    QTest::newRow("client en texte") << "client" << "\"Banque du Sud\"";
    QTest::newRow("client sans id") << "client/id" << "";
    QTest::newRow("priorité en texte") << "priorite" << "\"2\"";
    QTest::newRow("priorité décimale") << "priorite" << "2.5";
    QTest::newRow("étape en texte") << "numero_etape" << "\"8\"";
    QTest::newRow("statut en nombre") << "statut" << "8";
    QTest::newRow("référence en nombre") << "reference" << "118";
    QTest::newRow("commercial à l'id texte") << "commercial/id" << "\"3\"";
    QTest::newRow("poseur sans id") << "poseurs/0/id" << "";
    QTest::newRow("congé de poseur sans id") << "poseurs_en_conge/0/id" << "";
    QTest::newRow("coûts au total en texte") << "couts/total" << "\"1200\"";
    QTest::newRow("justificatif à l'url en nombre") << "justificatif/url" << "5";
    QTest::newRow("durée du vocal en texte") << "instructions_pose_vocal/duree" << "\"42\"";
    QTest::newRow("élément sans id") << "elements/1/id" << "";
    QTest::newRow("quantité décimale") << "elements/0/quantite" << "2.5";
    // References inside an element are strict here: the text "71" fails, whereas an article in the
    // stock tests quietly drops a reference of the wrong kind.
    QTest::newRow("point de vente de l'élément en texte") << "elements/0/point_de_vente" << "\"71\"";
    QTest::newRow("machine en texte") << "elements/0/machine" << "\"2\"";
    // machine_detail given as text fails, while plaque_detail given as a number is ignored (see
    // tolere_data). The two nested records follow different rules.
    QTest::newRow("détail machine en texte") << "elements/0/machine_detail" << "\"Latex\"";
    QTest::newRow("nom court en nombre") << "elements/0/machine_detail/nom_court" << "2";
    QTest::newRow("article de matière sans id") << "elements/0/matiere_detail/id" << "";
    QTest::newRow("exemplaires en texte") << "elements/0/exemplaires_imprimes" << "\"1\"";
    QTest::newRow("sous-traitant décimal") << "elements/0/sous_traitant" << "5.5";
    QTest::newRow("désignation en nombre") << "elements/0/designation" << "501";
    QTest::newRow("version de BAT en texte") << "bats/0/version" << "\"1\"";
    QTest::newRow("BAT créé par sans id") << "bats/1/cree_par/id" << "";
    QTest::newRow("point de la photo en texte") << "photos/0/point_de_vente" << "\"71\"";
    QTest::newRow("besoin sans article") << "besoins_matiere/0/article" << "";
    QTest::newRow("article en texte") << "besoins_matiere/0/article" << "\"Vinyle\"";
    QTest::newRow("code d'action en nombre") << "actions/0/code" << "1";
    QTest::newRow("étape de retour en texte") << "retours/0/etape" << "\"7\"";
    QTest::newRow("auteur sans id") << "historique/0/auteur/id" << "";
    QTest::newRow("point de vente sans id") << "points_de_vente/1/id" << "";
    QTest::newRow("décision en nombre") << "points_de_vente/0/brief_decision" << "1";
    QTest::newRow("magasin sans id") << "points_de_vente/0/magasin_detail/id" << "";
    QTest::newRow("minutes d'impression en texte") << "temps_impression/minutes" << "\"95\"";
    QTest::newRow("minutes par machine décimales") << "temps_impression/par_machine/0/minutes" << "80.5";
    QTest::newRow("bon sans id") << "bons_livraison/0/id" << "";
    // One wrong item fails the whole list, and so does a text in place of the list in the next
    // row. Skipping the item would leave a delivery note that covers fewer points than recorded.
    QTest::newRow("point livré en texte") << "bons_livraison/0/points_de_vente" << R"([71, "72"])";
    QTest::newRow("points livrés en texte") << "bons_livraison/0/points_de_vente" << "\"71\"";
    QTest::newRow("quantité du bon en texte") << "bons_livraison/0/quantite" << "\"3\"";
}

void TestTravail::echecs()
{
    QFETCH(QString, chemin);
    QFETCH(QString, json);
    // Only ErreurDecodage is accepted; another exception type fails the row. An error deep inside
    // a nested record must come all the way up, with no partial job returned.
    QVERIFY_THROWS_EXCEPTION(ErreurDecodage, Travail::json(avecChemin(complet(), chemin, json)));
}

// The counterpart of echecs_data: these mistakes must not cost the user the whole job. Flags,
// dates, amounts and optional nested records of the wrong kind are tolerated.
void TestTravail::tolere_data()
{
    QTest::addColumn<QString>("chemin");
    QTest::addColumn<QString>("json");

    QTest::newRow("drapeau en texte") << "en_retard" << "\"true\"";
    QTest::newRow("drapeau en nombre") << "pose_requise" << "1";
    QTest::newRow("date illisible") << "date_livraison" << "\"15/03/2024\"";
    QTest::newRow("date en nombre") << "date_pose" << "18";
    QTest::newRow("montant illisible") << "devis_montant_ht" << "\"beaucoup\"";
    QTest::newRow("surface en liste") << "surface_totale" << "[24]";
    // An object in place of a list is accepted without an exception, even when it contains a
    // "results" list.
    QTest::newRow("liste en objet") << "elements" << R"({"results": []})";
    QTest::newRow("finitions en texte") << "elements/0/finitions" << "\"decoupe\"";
    QTest::newRow("personne en texte") << "commercial" << "\"Nadia\"";
    QTest::newRow("article de plaque en nombre") << "elements/0/plaque_detail" << "90";
    QTest::newRow("magasin en texte") << "points_de_vente/0/magasin_detail" << "\"Banque du Sud\"";
    QTest::newRow("position illisible") << "points_de_vente/0/magasin_detail/latitude" << "\"nord\"";
    QTest::newRow("pause en liste") << "pause" << "[]";
    // From here on the rows concern keys the decoder does not read, so their kind makes no
    // difference.
    QTest::newRow("clé ignorée d'un autre genre") << "facture_date" << "5";
    QTest::newRow("id ignoré d'un BAT") << "bats/0/id" << "\"1\"";
    QTest::newRow("ordre ignoré d'un point") << "points_de_vente/0/ordre" << "\"1\"";
    QTest::newRow("complet ignoré du temps d'impression") << "temps_impression/complet" << "\"non\"";
}

void TestTravail::tolere()
{
    QFETCH(QString, chemin);
    QFETCH(QString, json);
    // Reaching the next line is the real test, since an exception would fail the row. The id then
    // confirms a decoded job; which value replaced the bad member is not checked here.
    const Travail t = Travail::json(avecChemin(complet(), chemin, json));
    QCOMPARE(t.id, 118);
}

// Runs without a graphical application, as the records need none. The .moc include must stay after
// the class, because the Q_OBJECT code it brings in refers to it.
QTEST_GUILESS_MAIN(TestTravail)
#include "tst_modeles_travail.moc"
