// Enregistrements des congés : demandes, décompte, soldes et planning.

#include "aide_modeles.h"

#include "api/modeles/conges.h"

#include <QTest>

#include <functional>

using namespace modeles;
using aide::avec;
using aide::local;
using aide::objet;

namespace {

// The key picks one record of the conges fixture. This function is handed as it is to
// aide::verifierGenre in genres, so its signature has to stay compatible with that helper.
QJsonObject reference(const QString &cle)
{
    return aide::fixture(QStringLiteral("conges"), cle);
}

// Turns a record name into a call to the matching json function. The decoded record is dropped, so
// a caller learns one thing from it: whether decoding finished or threw.
void decoder(const QString &cle, const QJsonObject &o)
{
    // The keys must match the record names written in the second argument of the rows of
    // genres_data. Being static, the table is built once and reused for the following rows.
    static const QMap<QString, std::function<void(const QJsonObject &)>> fabriques{
        {QStringLiteral("conge"), [](const QJsonObject &x) { Conge::json(x); }},
        {QStringLiteral("decompte"), [](const QJsonObject &x) { DecompteConge::json(x); }},
        {QStringLiteral("solde"), [](const QJsonObject &x) { SoldeConges::json(x); }},
        {QStringLiteral("planning"), [](const QJsonObject &x) { PlanningConges::json(x); }},
    };
    // QMap::value gives an empty std::function for an unknown key, and calling that throws
    // std::bad_function_call. A new record name in genres_data therefore needs its own entry
    // above.
    fabriques.value(cle)(o);
}

// Un congé du lundi 3 mars 2025 au mercredi 5 mars, avec les deux demi-journées données.
Conge lundiMercredi(bool debutApresMidi, bool finMidi, const QString &fin = QStringLiteral(R"("2025-03-05")"))
{
    // The id is included because a leave cannot be decoded without one, while the other fields may
    // be missing, as congeMinimal shows.
    QJsonObject o = objet(R"({"id": 1, "debut": "2025-03-03"})");
    o.insert(QStringLiteral("debut_apres_midi"), debutApresMidi);
    o.insert(QStringLiteral("fin_midi"), finMidi);
    // The end is passed as raw JSON text, quotes included, so that sansFin can put null or an
    // unreadable word there instead of a date.
    return Conge::json(avec(o, "fin", fin));
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data fills the table for the slot
// of the same name. The tests go from decoding full and sparse records to the day and hour logic
// of Conge, then to the rules on malformed fields.
class TestModelesConges : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void congeComplet()
    {
        const Conge c = Conge::json(reference(QStringLiteral("conge")));
        QCOMPARE(c.id, 71);
        // The person is optional, so this comparison fails on a missing person as well as on a
        // different one.
        QCOMPARE(c.personne,
                 (Personne{8, QStringLiteral("Karim Jaziri"), QStringLiteral("KJ"), QStringLiteral("Poseur")}));
        QCOMPARE(c.type, QStringLiteral("annuel"));
        QCOMPARE(c.type_libelle, QStringLiteral("Congé annuel"));
        // A date without a time becomes midnight in local time, whereas the instants of
        // modifications further down are compared in universal time.
        QCOMPARE(c.debut, local(2025, 3, 3));
        QCOMPARE(c.fin, local(2025, 3, 5));
        QVERIFY(c.debut_apres_midi);
        QVERIFY(c.fin_midi);
        QCOMPARE(c.periode, QStringLiteral("du lundi 3 mars après-midi au mercredi 5 mars midi"));
        // The figure agrees with the dates and the two flags: half of Monday, all of Tuesday and
        // half of Wednesday, so 0.5 + 1 + 0.5 = 2.
        QCOMPARE(c.jours, 2.0);
        QCOMPARE(c.motif, QStringLiteral("Mariage"));
        QCOMPARE(c.statut, QStringLiteral("en_attente"));
        QCOMPARE(c.statut_libelle, QStringLiteral("En attente"));
        // The two predicates follow the status and are not opposites: congeMinimal has an empty
        // status, for which both are false.
        QVERIFY(c.enAttente());
        QVERIFY(!c.approuve());
        QCOMPARE(c.decide_par, std::nullopt);
        QCOMPARE(c.annule_par, std::nullopt);
        QVERIFY(c.reponse.isEmpty() && c.motif_annulation.isEmpty());
        QVERIFY(c.peut_annuler);
        QVERIFY(!c.peut_modifier); // le texte "true" n'est pas le JSON true

        QCOMPARE(c.modifications.size(), 1);
        QCOMPARE(c.modifications[0], (ModificationConge{aide::utc(2025, 2, 20, 10), QStringLiteral("Karim Jaziri"),
                                                        QStringLiteral("du 3 au 4 mars")}));
        // The whole list is compared at once, so an extra job fails as surely as a wrong field.
        // The day of the job is kept as display text, not as a date.
        QCOMPARE(c.travaux_concernes,
                 (QList<TravailConcerne>{{240, QStringLiteral("2025-120"), QStringLiteral("Enseigne Lac 2"),
                                          QStringLiteral("pose"), QStringLiteral("mardi 4 mars"),
                                          QStringLiteral("poseur")}}));

        // A year without a balance keeps its key with an empty value, which tells it apart from a
        // year that was not listed at all. Replacing nullopt by 0 would turn an unknown balance
        // into an exhausted one.
        const QMap<QString, std::optional<double>> soldes{
            {QStringLiteral("2024"), std::nullopt},
            {QStringLiteral("2025"), 4.5},
            {QStringLiteral("2026"), 12.0},
            {QStringLiteral("2027"), std::nullopt},
        };
        QCOMPARE(c.solde_apres, soldes);

        // Absent colleagues are themselves Conge records nested in the leave, so they are decoded
        // by the same rules and offer the same predicates, such as approuve and touche.
        QCOMPARE(c.collegues_absents.size(), 1);
        const Conge &collegue = c.collegues_absents[0];
        QCOMPARE(collegue.id, 72);
        QCOMPARE(collegue.personne->nom, QStringLiteral("Amel Gharbi"));
        QVERIFY(collegue.approuve());
        QVERIFY(collegue.touche(QDate(2025, 3, 4)));
    }

    // With the id alone, decoding must succeed. Optional fields stay nullopt, while the day count
    // falls back to 0 and the texts and lists to empty, so callers must test the former before
    // reading them.
    void congeMinimal()
    {
        const Conge c = Conge::json(objet(R"({"id": 5})"));
        QCOMPARE(c.personne, std::nullopt);
        QCOMPARE(c.type, std::nullopt);
        QCOMPARE(c.type_libelle, std::nullopt);
        QCOMPARE(c.debut, std::nullopt);
        QCOMPARE(c.jours, 0.0);
        QVERIFY(c.statut.isEmpty());
        QVERIFY(!c.enAttente() && !c.approuve());
        QVERIFY(c.modifications.isEmpty() && c.travaux_concernes.isEmpty() && c.collegues_absents.isEmpty());
        QVERIFY(c.solde_apres.isEmpty());
    }

    void soldeApres_data()
    {
        QTest::addColumn<QString>("json");
        // QTEST reads this column using the type of its first argument, so the type here must stay
        // exactly that of Conge::solde_apres.
        QTest::addColumn<QMap<QString, std::optional<double>>>("attendu");
        using Soldes = QMap<QString, std::optional<double>>;
        QTest::newRow("année sans droit") << R"({"2025": null})" << Soldes{{QStringLiteral("2025"), std::nullopt}};
        QTest::newRow("texte décimal") << R"({"2025": "4.5"})" << Soldes{{QStringLiteral("2025"), 4.5}};
        QTest::newRow("nombre") << R"({"2025": -2})" << Soldes{{QStringLiteral("2025"), -2.0}};
        // An unreadable balance loses its value but not its year: the result has one entry, not
        // zero, and decoding does not fail.
        QTest::newRow("mot gardé sans valeur") << R"({"2025": "n/a"})" << Soldes{{QStringLiteral("2025"), std::nullopt}};
        // When the whole field is not an object, as in this row and the next, the result is an
        // empty map rather than an error.
        QTest::newRow("liste") << R"([{"2025": 4}])" << Soldes{};
        QTest::newRow("texte") << R"("4.5")" << Soldes{};
        QTest::newRow("absent") << "" << Soldes{};
    }
    void soldeApres()
    {
        QFETCH(QString, json);
        // The JSON text of the row is set on a leave that has only an id, so no other field can
        // influence the outcome.
        QTEST(Conge::json(avec(objet(R"({"id": 1})"), "solde_apres", json)).solde_apres, "attendu");
    }

    // Congé du lundi après-midi au mercredi midi.
    void couvre_data()
    {
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<bool>("attendu");
        QTest::newRow("lundi 10:00") << local(2025, 3, 3, 10) << false;
        // This row and the next fix the start of the afternoon to the minute: 12:59 is still
        // outside the leave and 13:00 is already inside.
        QTest::newRow("lundi 12:59") << local(2025, 3, 3, 12, 59) << false;
        QTest::newRow("lundi 13:00") << local(2025, 3, 3, 13) << true;
        QTest::newRow("mardi 00:00") << local(2025, 3, 4) << true;
        QTest::newRow("mardi 08:00") << local(2025, 3, 4, 8) << true;
        QTest::newRow("mardi 23:59") << local(2025, 3, 4, 23, 59) << true;
        QTest::newRow("mercredi 08:00") << local(2025, 3, 5, 8) << true;
        // Ending at midday means ending at 13:00, with that instant excluded: 12:30 is covered and
        // 13:00 is not. Over the whole leave, the covered span runs from Monday 13:00 up to
        // Wednesday 13:00.
        QTest::newRow("mercredi 12:30") << local(2025, 3, 5, 12, 30) << true;
        QTest::newRow("mercredi 13:00") << local(2025, 3, 5, 13) << false;
        // The hour is chosen on purpose: 15:00 would pass a test on the afternoon alone, so this
        // row fails if the date is not compared too. Thursday at 9:00 does the same for the midday
        // end.
        QTest::newRow("dimanche avant") << local(2025, 3, 2, 15) << false;
        QTest::newRow("jeudi après") << local(2025, 3, 6, 9) << false;
        // Un instant en heure universelle compte à son heure locale.
        QTest::newRow("universel") << local(2025, 3, 3, 13).toUTC() << true;
    }
    void couvre()
    {
        QFETCH(QDateTime, moment);
        QTEST(lundiMercredi(true, true).couvre(moment), "attendu");
    }

    void demiJourneesEntieres()
    {
        // Sans les drapeaux, le congé va du lundi matin au mercredi soir.
        const Conge c = lundiMercredi(false, false);
        // Monday 8:00 is before 13:00, so it is covered only because the afternoon flag is off.
        // Wednesday 17:00 checks the other flag in the same way.
        QVERIFY(c.couvre(local(2025, 3, 3, 8)));
        QVERIFY(c.couvre(local(2025, 3, 5, 17)));
        // The end date is inclusive up to the end of its day, and coverage stops before the next
        // morning.
        QVERIFY(!c.couvre(local(2025, 3, 6, 8)));
    }

    void touche_data()
    {
        QTest::addColumn<QDate>("jour");
        QTest::addColumn<bool>("attendu");
        QTest::newRow("dimanche avant") << QDate(2025, 3, 2) << false;
        // A day counts as touched even when half of it is worked: Monday starts at 13:00 and
        // Wednesday stops at 13:00, yet both give true.
        QTest::newRow("lundi") << QDate(2025, 3, 3) << true;
        QTest::newRow("mardi") << QDate(2025, 3, 4) << true;
        QTest::newRow("mercredi") << QDate(2025, 3, 5) << true;
        QTest::newRow("jeudi après") << QDate(2025, 3, 6) << false;
    }
    void touche()
    {
        QFETCH(QDate, jour);
        QTEST(lundiMercredi(true, true).touche(jour), "attendu");
    }

    void uneDemiJourneeDeRien()
    {
        // Un seul jour commencé l'après-midi et fini à midi : aucun instant couvert, mais le jour est touché.
        const Conge c = lundiMercredi(true, true, QStringLiteral(R"("2025-03-03")"));
        // Start and end both fall at 13:00 on the same day, which leaves an empty span. The loop
        // tries the 24 full hours, and the message names the hour that failed.
        for (int heure = 0; heure < 24; ++heure)
            QVERIFY2(!c.couvre(local(2025, 3, 3, heure)), qPrintable(QString::number(heure)));
        // touche compares days and ignores the half-day flags, so it cannot be rewritten as "some
        // instant of the day is covered".
        QVERIFY(c.touche(QDate(2025, 3, 3)));
    }

    void sansFin()
    {
        // The end is in turn not given, null and a word that is not a date. None of these makes
        // decoding throw.
        for (const QString &fin : {QString(), QStringLiteral("null"), QStringLiteral(R"("demain")")}) {
            const Conge c = lundiMercredi(false, false, fin);
            // Without a readable end the leave covers nothing, not even its own start day. It is
            // treated neither as open-ended nor as a single day.
            QVERIFY(!c.couvre(local(2025, 3, 3, 10)));
            QVERIFY(!c.touche(QDate(2025, 3, 3)));
        }
    }

    void decompte()
    {
        // An answer carries either a text or an error, and the field that was not sent stays
        // empty. The second case shows that a refused period is decoded as ordinary data, not
        // thrown.
        QCOMPARE(DecompteConge::json(reference(QStringLiteral("decompte"))),
                 (DecompteConge{QStringLiteral("2 jours ouvrés"), QString()}));
        QCOMPARE(DecompteConge::json(objet(R"({"erreur": "La fin précède le début."})")),
                 (DecompteConge{QString(), QStringLiteral("La fin précède le début.")}));
    }

    void solde()
    {
        const SoldeConges s = SoldeConges::json(reference(QStringLiteral("solde")));
        QCOMPARE(s.personne->id, 8);
        QCOMPARE(s.annee, 2025);
        QCOMPARE(s.droit, 26.0);
        // Corrections are signed: a negative one takes days away. Here the total equals the single
        // detail line checked below.
        QCOMPARE(s.corrections, -1.5);
        QCOMPARE(s.approuves, 10.0);
        QCOMPARE(s.en_attente, 2.0);
        // The amounts add up when pending days are deducted as well: 26 - 1.5 - 10 - 2 = 12.5.
        QCOMPARE(s.restant, 12.5);
        // The year in which the entitlement was set may differ from the year of the balance, here
        // 2023 against 2025, so the two must not be confused.
        QCOMPARE(s.droit_regle_en, 2023);
        QCOMPARE(s.corrections_detail.size(), 1);
        QCOMPARE(s.corrections_detail[0].jours, -1.5);
        QCOMPARE(s.corrections_detail[0].motif, QStringLiteral("Absence non justifiée"));
        QCOMPARE(s.corrections_detail[0].par->nom, QStringLiteral("Direction"));
        QCOMPARE(s.corrections_detail[0].le, aide::utc(2025, 1, 15, 9));
        QCOMPARE(s.conges.size(), 1);
        QCOMPARE(s.conges[0].jours, 5.0);

        // A balance has no required field, so an empty object decodes. A missing entitlement stays
        // nullopt, distinct from an entitlement of 0 days, whereas the year and the remainder fall
        // back to 0.
        const SoldeConges vide = SoldeConges::json({});
        QCOMPARE(vide.annee, 0);
        QCOMPARE(vide.droit, std::nullopt);
        QCOMPARE(vide.restant, 0.0);
        QCOMPARE(vide.droit_regle_en, std::nullopt);
        QCOMPARE(vide.personne, std::nullopt);
    }

    void planning()
    {
        const PlanningConges p = PlanningConges::json(reference(QStringLiteral("planning")));
        // Les jours sans date lisible sont écartés, les autres gardent leur ordre.
        const QList<JourPlanning> jours{
            {local(2025, 3, 1), QString(), false},
            {local(2025, 3, 3), QString(), true},
            {local(2025, 3, 20), QStringLiteral("Fête de l'indépendance"), false},
            {local(2025, 3, 21), QStringLiteral("2025"), true},
        };
        QCOMPARE(p.jours, jours);
        // The lowercase role belongs to the nested Personne and the capitalised one is a separate
        // field beside it. Both are missing for the second person and become empty texts.
        const QList<PersonnePlanning> personnes{
            {{8, QStringLiteral("Karim Jaziri"), QStringLiteral("KJ"), QStringLiteral("poseur")},
             QStringLiteral("Poseur")},
            {{9, QStringLiteral("Amel Gharbi"), QString(), QString()}, QString()},
        };
        QCOMPARE(p.personnes, personnes);
        QCOMPARE(p.conges.size(), 1);
        QCOMPARE(p.conges[0].id, 71);

        // An object or a text where a list is expected counts as an empty list. This tolerance
        // concerns the container: genres_data has separate rows for faulty elements inside a
        // proper list.
        const PlanningConges vide = PlanningConges::json(objet(R"({"jours": {"date": "2025-03-01"}, "personnes": "x"})"));
        QVERIFY(vide.jours.isEmpty() && vide.personnes.isEmpty() && vide.conges.isEmpty());
    }

    // Règles d'échec de la famille.
    void genres_data()
    {
        // The columns must be declared before the first row, since Qt Test refuses rows in a table
        // without columns.
        aide::colonnesGenres();
        const auto ligne = aide::genre;
        // The arguments are the row name, the record name understood by decoder, the field to
        // replace, its raw JSON and the expected kind. Rows ending in true mostly touch
        // identifiers, whole years and plain texts; those ending in false mostly touch amounts and
        // dates.
        ligne("congé sans id", "conge", "id", "", true);
        ligne("congé id texte", "conge", "id", R"("71")", true);
        ligne("congé type nombre", "conge", "type", "1", true);
        ligne("congé période nombre", "conge", "periode", "2", true);
        ligne("congé statut booléen", "conge", "statut", "true", true);
        ligne("congé personne sans id", "conge", "personne", R"({"nom": "Karim"})", true);
        ligne("congé demandé par sans id", "conge", "demande_par", R"({"nom": "Karim"})", true);
        ligne("congé modifié par sans id", "conge", "modifie_par", R"({"nom": "Karim"})", true);
        ligne("congé modification « après » nombre", "conge", "modifications", R"([{"apres": 3}])", true);
        ligne("congé travail concerné sans id", "conge", "travaux_concernes", R"([{"titre": "X"}])", true);
        ligne("congé travail concerné client nombre", "conge", "travaux_concernes", R"([{"id": 1, "client": 3}])",
              true);
        // A nested leave needs its id just like a top-level one, since both go through
        // Conge::json.
        ligne("congé collègue sans id", "conge", "collegues_absents", R"([{"statut": "approuve"}])", true);
        ligne("congé jours illisibles", "conge", "jours", R"("deux")", false);
        ligne("congé début illisible", "conge", "debut", R"("03/03/2025")", false);
        ligne("congé décompte texte", "conge", "decompte", R"("oui")", false);
        ligne("congé jours par année texte", "conge", "jours_par_annee", R"("2")", false);
        ligne("congé demandé le illisible", "conge", "demande_le", "12", false);
        // To be compared with the row on a person without an id: a value that is not an object at
        // all is of the other kind than an incomplete object.
        ligne("congé personne texte", "conge", "personne", R"("Karim")", false);

        ligne("décompte texte nombre", "decompte", "texte", "2", true);
        ligne("décompte erreur liste", "decompte", "erreur", "[]", true);
        ligne("décompte jours illisibles", "decompte", "jours", R"("deux")", false);

        ligne("solde année texte", "solde", "annee", R"("2025")", true);
        ligne("solde année décimale", "solde", "annee", "2025.5", true);
        ligne("solde droit réglé en texte", "solde", "droit_regle_en", R"("2023")", true);
        ligne("solde correction sans id", "solde", "corrections_detail", R"([{"jours": 1}])", true);
        ligne("solde correction année texte", "solde", "corrections_detail", R"([{"id": 1, "annee": "2025"}])",
              true);
        ligne("solde correction motif nombre", "solde", "corrections_detail", R"([{"id": 1, "motif": 4}])", true);
        ligne("solde congé sans id", "solde", "conges", R"([{"jours": 1}])", true);
        ligne("solde droit illisible", "solde", "droit", R"("vingt")", false);

        ligne("planning personne sans id", "planning", "personnes", R"([{"nom": "Karim"}])", true);
        ligne("planning personne id texte", "planning", "personnes", R"([{"id": "8"}])", true);
        ligne("planning personne nom nombre", "planning", "personnes", R"([{"id": 8, "nom": 8}])", true);
        // The role name is not of the same kind as the person's name in the row above, although
        // both receive a number where text is expected.
        ligne("planning rôle nombre", "planning", "personnes", R"([{"id": 8, "role_nom": 3}])", false);
        ligne("planning congé sans id", "planning", "conges", R"([{"debut": "2025-03-03"}])", true);
        ligne("planning jour férié objet", "planning", "jours", R"([{"date": "2025-03-01", "ferie": {}}])", false);
        ligne("planning du illisible", "planning", "du", "true", false);
    }
    // Both functions are passed uncalled: the helper gets the fixture from the first and decodes
    // through the second, for one row of genres_data per run.
    void genres() { aide::verifierGenre(reference, decoder); }
};

// The guiless main creates a QCoreApplication, so no display is needed. The moc include has to
// follow because the Q_OBJECT class is defined in a .cpp.
QTEST_GUILESS_MAIN(TestModelesConges)
#include "tst_modeles_conges.moc"
