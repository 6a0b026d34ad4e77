// Enregistrements des listes, tableaux et rapports.

#include "aide_modeles.h"

#include "api/modeles/listes.h"

#include <QTest>

#include <functional>

using namespace modeles;
using aide::avec;
using aide::objet;

namespace {

// Supplies the valid object that a test starts from. It is returned by value, so a test that
// changes a field through avec leaves the input of the other tests alone.
QJsonObject reference(const QString &cle)
{
    return aide::fixture(QStringLiteral("listes"), cle);
}

// Reads an object with the record type chosen by key and drops the result, because genres() only
// needs to know whether the reading throws. The field values themselves are checked by the other
// tests.
void decoder(const QString &cle, const QJsonObject &o)
{
    // Static, so the table is built on the first call and then reused for each row of genres().
    static const QMap<QString, std::function<void(const QJsonObject &)>> fabriques{
        {QStringLiteral("carte"), [](const QJsonObject &x) { TravailCarte::json(x); }},
        {QStringLiteral("colonne"), [](const QJsonObject &x) { ColonneProduction::json(x); }},
        {QStringLiteral("facturer"), [](const QJsonObject &x) { TravailAFacturer::json(x); }},
        {QStringLiteral("tableau"), [](const QJsonObject &x) { TableauDeBord::json(x); }},
        {QStringLiteral("taches"), [](const QJsonObject &x) { Taches::json(x); }},
        {QStringLiteral("rapport"), [](const QJsonObject &x) { RapportMarges::json(x); }},
    };
    // For a key missing from the table, value() returns an empty std::function, and calling it
    // throws std::bad_function_call. A new key used in genres_data() therefore needs its entry
    // above.
    fabriques.value(cle)(o);
}

// Reduces cards to their ids in list order, so one comparison checks the length, the content and
// the order of a list without repeating the fields already covered by carte().
QList<qint64> ids(const QList<TravailCarte> &cartes)
{
    QList<qint64> resultat;
    for (const TravailCarte &carte : cartes)
        resultat.append(carte.id);
    return resultat;
}

} // namespace

// Qt Test runs the private slots by name: a slot ending in _data fills the table, then the slot
// with the same name without that ending runs once per row. A renamed slot must keep its pair in
// step. The class has no fields, so no test depends on another having run first.
class TestModelesListes : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Reads a full card first, then one that holds nothing but an id, to fix both the conversions
    // and the defaults.
    void carte()
    {
        const TravailCarte c = TravailCarte::json(reference(QStringLiteral("carte")));
        QCOMPARE(c.id, 240);
        QCOMPARE(c.reference, QStringLiteral("2025-120"));
        QCOMPARE(c.titre, QStringLiteral("Enseigne Lac 2"));
        QCOMPARE(c.client, QStringLiteral("Alpha"));
        QCOMPARE(c.priorite, 2);
        QCOMPARE(c.statut, QStringLiteral("impression"));
        QCOMPARE(c.statut_libelle, QStringLiteral("Impression"));
        QCOMPARE(c.numero_etape, 9);
        // The delivery date is a plain day expected in local time, while date_pose below is an
        // instant with its hour expected in UTC.
        QCOMPARE(c.date_livraison, aide::local(2025, 3, 14));
        QVERIFY(c.en_retard);
        QVERIFY(c.pose_requise);
        QCOMPARE(c.date_pose, aide::utc(2025, 3, 15, 8, 30));
        QCOMPARE(c.machines, (QStringList{QStringLiteral("JV150"), QStringLiteral("7")}));
        QCOMPARE(c.responsable->nom, QStringLiteral("Karim Jaziri"));
        QCOMPARE(c.action, (ActionCarte{QStringLiteral("terminer_impression"), QStringLiteral("Terminer l’impression")}));
        QCOMPARE(c.devis_montant_ht, 1850.0);
        QCOMPARE(c.pause, (Pause{aide::utc(2025, 3, 12, 10), QStringLiteral("impression")}));

        // With the id alone the card is still readable. A missing priority becomes 0, but a
        // missing step number or amount stays empty, so that "unknown" is not confused with a real
        // 0.
        const TravailCarte vide = TravailCarte::json(objet(R"({"id": 1})"));
        QCOMPARE(vide.priorite, 0);
        QCOMPARE(vide.numero_etape, std::nullopt);
        QVERIFY(vide.machines.isEmpty());
        QCOMPARE(vide.responsable, std::nullopt);
        QCOMPARE(vide.action, std::nullopt);
        QCOMPARE(vide.devis_montant_ht, std::nullopt);
        QCOMPARE(vide.pause, std::nullopt);
    }

    // An action exists only when the JSON value is an object. Text, null and a list give no
    // action, and none of them makes the card fail.
    void actionDeCarte_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<std::optional<ActionCarte>>("attendu");
        using A = std::optional<ActionCarte>;
        // The column holds JSON source, so the inner quotes belong to the value: this row is a
        // JSON string, whereas the next one is the literal null.
        QTest::newRow("texte") << R"("terminer_impression")" << A();
        QTest::newRow("null") << "null" << A();
        // A list is not searched for an action, even when it contains an object that has a code.
        QTest::newRow("liste") << R"([{"code": "x"}])" << A();
        QTest::newRow("objet") << R"({"code": "poser", "libelle": "Poser"})"
                               << A(ActionCarte{QStringLiteral("poser"), QStringLiteral("Poser")});
        // Inside the object, values of another kind are turned into their written form: 3 becomes
        // "3" and false becomes "false".
        QTest::newRow("objet en nombres") << R"({"code": 3, "libelle": false})"
                                          << A(ActionCarte{QStringLiteral("3"), QStringLiteral("false")});
        // An empty object still counts as an action, with both texts empty. This differs from the
        // rows above, which expect no action at all.
        QTest::newRow("objet vide") << "{}" << A(ActionCarte{});
    }
    void actionDeCarte()
    {
        QFETCH(QString, json);
        // Only the action is replaced in the valid card, so the result of a row can come from
        // nothing else.
        QTEST(TravailCarte::json(avec(reference(QStringLiteral("carte")), "action", json)).action, "attendu");
    }

    // The client accepts a number as well as a text, unlike the card's reference, for which
    // genres_data() expects a number to be refused. Null and a missing key both give an empty
    // text.
    void clientDeCarte_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("texte") << R"("Alpha")" << "Alpha";
        QTest::newRow("nombre") << "12" << "12";
        QTest::newRow("null") << "null" << "";
        // An empty JSON source stands for a key that is absent, which is not the same input as the
        // null of the row before.
        QTest::newRow("absent") << "" << "";
    }
    void clientDeCarte()
    {
        QFETCH(QString, json);
        QTEST(TravailCarte::json(avec(reference(QStringLiteral("carte")), "client", json)).client, "attendu");
    }

    void colonne()
    {
        const ColonneProduction c = ColonneProduction::json(reference(QStringLiteral("colonne")));
        QCOMPARE(c.nom, QStringLiteral("Impression"));
        QCOMPARE(c.role, QStringLiteral("Imprimeur"));
        QCOMPARE(ids(c.travaux), (QList<qint64>{240, 241}));
        QCOMPARE(c.travaux[1].client, QStringLiteral("12"));
        // No key is required in a column: an empty object gives the default record. A name of the
        // wrong kind is still refused, as genres_data() shows.
        QCOMPARE(ColonneProduction::json({}), ColonneProduction{});
    }

    void travailAFacturer()
    {
        const TravailAFacturer t = TravailAFacturer::json(reference(QStringLiteral("facturer")));
        QCOMPARE(t.id, 240);
        QCOMPARE(t.reference, QStringLiteral("2025-120"));
        QCOMPARE(t.titre, QStringLiteral("Enseigne Lac 2"));
        QCOMPARE(t.client, QStringLiteral("Alpha"));
        QCOMPARE(t.statut, QStringLiteral("a_facturer"));
        QCOMPARE(t.statut_libelle, QStringLiteral("À facturer"));
        QCOMPARE(t.date, aide::utc(2025, 3, 15, 16));
        QVERIFY(t.livre);
        QCOMPARE(t.devis_numero, QStringLiteral("D-2025-031"));
        QCOMPARE(t.devis_montant_ht, 1850.0);
        // With no invoice yet, the number is an empty text and the amount is an empty optional
        // rather than 0.
        QVERIFY(t.facture_numero.isEmpty());
        QCOMPARE(t.facture_montant_ht, std::nullopt);
        QCOMPARE(t.exporte_facturation_le, aide::utc(2025, 3, 16, 9));
        QCOMPARE(t.exporte_facturation_par->nom, QStringLiteral("Direction"));
    }

    void tableauDeBord()
    {
        const TableauDeBord t = TableauDeBord::json(reference(QStringLiteral("tableau")));
        QCOMPARE(t.en_cours, 18);
        QCOMPARE(t.en_retard, 3);
        QCOMPARE(t.a_approuver, 4);
        QCOMPARE(t.a_facturer, 6);
        QCOMPARE(t.devis_en_attente, 5);
        QCOMPARE(t.lancements_a_approuver, 1);
        QCOMPARE(t.briefs_a_approuver, 2);
        // Une étape sans nombre en compte 0 ; son nom numérique devient texte.
        QCOMPARE(t.etapes, (QList<EtapeTableau>{{QStringLiteral("demande"), 2, 1}, {QStringLiteral("9"), 0, 9}}));
        // The priority jobs are read as TravailCarte records, so ids() applies to them and the
        // rules tested in carte() hold here too.
        QCOMPARE(ids(t.prioritaires), QList<qint64>{240});
        QCOMPARE(t.alertes_stock.size(), 1);
        QCOMPARE(t.alertes_stock[0].etat, QStringLiteral("a_commander"));
        QCOMPARE(t.machines.size(), 1);
        QCOMPARE(t.machines[0].nom, QStringLiteral("JV150"));
        // This flag tells that the amounts were supplied at all; montants() covers how it is
        // decided.
        QVERIFY(t.montants);
        // Not to be confused with a_facturer above: that one is the count, 6, and this one is the
        // amount.
        QCOMPARE(t.a_facturer_ht, 12500.75);
        QCOMPARE(t.absents.size(), 1);
        QCOMPARE(t.absents[0].personne->nom, QStringLiteral("Amel Gharbi"));
        QCOMPARE(t.conges_a_approuver, 2);
    }

    // A missing, null or empty set of indicators leaves every counter at its default. As the
    // starting object is empty too, the whole dashboard must equal a default one.
    void tableauVide()
    {
        for (const char *indicateurs : {"", "null", "{}"}) {
            const TableauDeBord t = TableauDeBord::json(avec({}, "indicateurs", indicateurs));
            QCOMPARE(t, TableauDeBord{});
        }
    }

    // Separates two questions: whether an object of amounts was received, and whether the amount
    // in it can be read. The flag follows the first, the optional follows the second.
    void montants_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("montants");
        QTest::addColumn<std::optional<double>>("aFacturer");
        using D = std::optional<double>;
        QTest::newRow("absents") << "" << false << D();
        QTest::newRow("null") << "null" << false << D();
        // A text in place of the object is treated like a missing one, even though it looks like a
        // number, and the rest of the dashboard is still read.
        QTest::newRow("texte") << R"("12500")" << false << D();
        QTest::newRow("objet vide") << "{}" << true << D();
        // The flag stays true because the object is there; only the unreadable amount is left
        // empty.
        QTest::newRow("montant illisible") << R"({"a_facturer_ht": "beaucoup"})" << true << D();
        QTest::newRow("montant") << R"({"a_facturer_ht": 900})" << true << D(900);
    }
    void montants()
    {
        QFETCH(QString, json);
        const TableauDeBord t = TableauDeBord::json(avec(reference(QStringLiteral("tableau")), "montants", json));
        QTEST(t.montants, "montants");
        QTEST(t.a_facturer_ht, "aFacturer");
    }

    void taches()
    {
        const Taches t = Taches::json(reference(QStringLiteral("taches")));
        QCOMPARE(ids(t.a_faire), (QList<qint64>{240, 241}));
        QCOMPARE(ids(t.en_cours), QList<qint64>{242});
        // The lists are kept apart by state, so one of them can be empty while the others hold
        // jobs.
        QVERIFY(t.fait.isEmpty());
        QCOMPARE(t.conges_a_approuver.size(), 1);
        QVERIFY(t.conges_a_approuver[0].enAttente());
    }

    void rapport()
    {
        const RapportMarges r = RapportMarges::json(reference(QStringLiteral("rapport")));
        // Filled by position, so the order of the fields in GroupeMarge matters. The figures agree
        // with one another: 45000.5 - 30000 = 15000.5, which is 33.3 % of 45000.5.
        QCOMPARE(r.totaux, (GroupeMarge{QStringLiteral("Total"), 12, 45000.5, 30000, 15000.5, 33.3, 2}));
        // The amounts fall to 0 here but the rate stays empty, which keeps "no rate" distinct from
        // a margin of 0 %. The second client group below follows the same rule.
        QCOMPARE(r.par_mois, (QList<GroupeMarge>{{QStringLiteral("mars 2025"), 12, 0, 0, 0, std::nullopt, 0}}));
        QCOMPARE(r.par_client.size(), 2);
        QCOMPARE(r.par_client[0].taux, std::nullopt);
        QCOMPARE(r.par_client[1], (GroupeMarge{QStringLiteral("Beta"), 0, 0, 0, 0, std::nullopt, 0}));
        QVERIFY(r.par_type.isEmpty());

        QCOMPARE(r.travaux.size(), 3);
        const TravailMarge &t = r.travaux[0];
        QCOMPARE(t.id, 240);
        QCOMPARE(t.reference, QStringLiteral("2025-120"));
        QCOMPARE(t.titre, QStringLiteral("Enseigne Lac 2"));
        QCOMPARE(t.client, QStringLiteral("Alpha"));
        QCOMPARE(t.type_libelle, QStringLiteral("Grand format"));
        QCOMPARE(t.facture_date, aide::local(2025, 3, 20));
        QCOMPARE(t.chiffre_affaires, 1850.0);
        QCOMPARE(t.prix_revient, 1200.0);
        // 1850 - 1200 = 650, and 650 / 1850 gives the 35.1 % expected for the rate.
        QCOMPARE(t.marge, 650.0);
        QCOMPARE(t.taux, 35.1);
        QVERIFY(!t.complet);
        // On this job the revenue is empty rather than 0, whereas the cost is 0.
        const TravailMarge &vide = r.travaux[2];
        QCOMPARE(vide.chiffre_affaires, std::nullopt);
        QCOMPARE(vide.prix_revient, 0.0);
        QCOMPARE(vide.facture_date, std::nullopt);
    }

    // A job counts as complete unless the JSON holds the boolean false itself. Missing, null, the
    // text "false" and the number 0 all read as true, so changing the default would alter four of
    // these rows.
    void complet_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("attendu");
        QTest::newRow("absent") << "" << true;
        QTest::newRow("null") << "null" << true;
        QTest::newRow("true") << "true" << true;
        QTest::newRow("texte false") << R"("false")" << true;
        QTest::newRow("zéro") << "0" << true;
        QTest::newRow("false") << "false" << false;
    }
    void complet()
    {
        QFETCH(QString, json);
        // The smallest readable job is enough here, since the id is the one key it cannot do
        // without.
        QTEST(TravailMarge::json(avec(objet(R"({"id": 1})"), "complet", json)).complet, "attendu");
    }

    // Lists values of an unexpected kind, one per row. The last argument is true when reading must
    // be refused and false when the value is tolerated. Broadly, ids, counts and the objects
    // inside lists are strict, while optional details are lenient.
    void genres_data()
    {
        // The columns have to exist before the first row is added, so this call stays at the top.
        aide::colonnesGenres();
        const auto ligne = aide::genre;
        ligne("carte sans id", "carte", "id", "", true);
        ligne("carte id texte", "carte", "id", R"("240")", true);
        ligne("carte priorité texte", "carte", "priorite", R"("2")", true);
        // A step number must be whole: 9.5 is refused, not rounded or cut to 9.
        ligne("carte étape décimale", "carte", "numero_etape", "9.5", true);
        ligne("carte référence nombre", "carte", "reference", "2025120", true);
        ligne("carte statut nombre", "carte", "statut", "9", true);
        // A person given as an object must have an id. Given as a plain text, as in the next row,
        // the value is tolerated instead of failing the card.
        ligne("carte responsable sans id", "carte", "responsable", R"({"nom": "Karim"})", true);
        ligne("carte responsable texte", "carte", "responsable", R"("Karim")", false);
        ligne("carte machines texte", "carte", "machines", R"("JV150")", false);
        ligne("carte pause texte", "carte", "pause", R"("oui")", false);
        ligne("carte date illisible", "carte", "date_livraison", R"("demain")", false);
        ligne("carte montant illisible", "carte", "devis_montant_ht", "true", false);
        ligne("carte type de travail nombre", "carte", "type_travail", "3", false);

        ligne("colonne nom nombre", "colonne", "nom", "1", true);
        // One bad card is enough to refuse the whole column; it is not skipped.
        ligne("colonne travail sans id", "colonne", "travaux", R"([{"titre": "X"}])", true);

        ligne("à facturer sans id", "facturer", "id", "", true);
        ligne("à facturer client nombre", "facturer", "client", "14", true);
        ligne("à facturer numéro de devis nombre", "facturer", "devis_numero", "31", true);
        ligne("à facturer exporté par sans id", "facturer", "exporte_facturation_par", "{}", true);
        ligne("à facturer livré texte", "facturer", "livre", R"("oui")", false);
        ligne("à facturer id client texte", "facturer", "client_id", R"("14")", false);

        // tableauVide() accepts missing, null or empty indicators, but a value of another kind is
        // refused rather than taken for empty.
        ligne("tableau indicateurs texte", "tableau", "indicateurs", R"("18")", true);
        ligne("tableau indicateurs liste", "tableau", "indicateurs", "[18]", true);
        ligne("tableau indicateur texte", "tableau", "indicateurs", R"({"en_cours": "18"})", true);
        // The step number is required, while the count may be missing and is then 0. A count that
        // is present as text is refused, two rows below.
        ligne("tableau étape sans numéro", "tableau", "etapes", R"([{"nom": "demande", "nombre": 2}])", true);
        ligne("tableau étape numéro texte", "tableau", "etapes", R"([{"numero": "1"}])", true);
        ligne("tableau étape nombre texte", "tableau", "etapes", R"([{"numero": 1, "nombre": "2"}])", true);
        ligne("tableau prioritaire sans id", "tableau", "prioritaires", "[{}]", true);
        ligne("tableau alerte sans id", "tableau", "alertes_stock", "[{}]", true);
        ligne("tableau machine à file texte", "tableau", "machines", R"([{"id": 7, "file_attente": "2"}])", true);
        ligne("tableau absent sans id", "tableau", "absents", "[{}]", true);
        ligne("tableau congés à approuver texte", "tableau", "conges_a_approuver", R"("2")", true);
        ligne("tableau montants liste", "tableau", "montants", "[1]", false);

        ligne("tâches travail sans id", "taches", "en_cours", "[{}]", true);
        ligne("tâches congé sans id", "taches", "conges_a_approuver", "[{}]", true);
        // An object where a list belongs is tolerated, yet an element without an id inside a real
        // list is refused, as in the rows above.
        ligne("tâches à faire objet", "taches", "a_faire", R"({"id": 1})", false);

        // Unlike the lists of the report, the totals must be present and must be an object. An
        // empty object suffices, because its fields have defaults.
        ligne("rapport sans totaux", "rapport", "totaux", "", true);
        ligne("rapport totaux null", "rapport", "totaux", "null", true);
        ligne("rapport totaux texte", "rapport", "totaux", R"("45000")", true);
        ligne("rapport totaux vides", "rapport", "totaux", "{}", false);
        ligne("rapport groupe nombre texte", "rapport", "par_mois", R"([{"nombre": "12"}])", true);
        ligne("rapport groupe incomplets décimal", "rapport", "par_type", R"([{"incomplets": 1.5}])", true);
        ligne("rapport groupe libellé nombre", "rapport", "par_client", R"([{"libelle": 3}])", true);
        ligne("rapport groupe taux illisible", "rapport", "par_client", R"([{"taux": "n/a"}])", false);
        ligne("rapport travail sans id", "rapport", "travaux", R"([{"reference": "X"}])", true);
        ligne("rapport travail client nombre", "rapport", "travaux", R"([{"id": 1, "client": 14}])", true);
        // Agrees with complet(): a text is not the boolean false, so it is accepted.
        ligne("rapport travail complet texte", "rapport", "travaux", R"([{"id": 1, "complet": "non"}])", false);
    }
    // Passes both helpers as functions: reference gives the valid object for the row's key, and
    // decoder reads it once altered.
    void genres() { aide::verifierGenre(reference, decoder); }
};

// Runs the tests with a QCoreApplication, so no display is needed. The .moc file is included after
// the class because Q_OBJECT is used in a .cpp file.
QTEST_GUILESS_MAIN(TestModelesListes)
#include "tst_modeles_listes.moc"
