// Enregistrements de l'administration : rôles, comptes, catalogue, appareils, paramètres.

#include "aide_modeles.h"

#include "api/modeles/administration.h"

#include <QTest>

#include <functional>

using namespace modeles;
using aide::avec;
using aide::objet;

namespace {

// Binding the fixture name leaves a function of one argument, the shape in which genres() hands it
// to aide::verifierGenre.
QJsonObject reference(const QString &cle)
{
    return aide::fixture(QStringLiteral("administration"), cle);
}

void decoder(const QString &cle, const QJsonObject &o)
{
    // The keys serve twice: they pick the factory here and the sample record in reference(), so a
    // row of genres_data must use one of them. The decoded records are dropped because only
    // success or an exception matters. Being static, the map is built once.
    static const QMap<QString, std::function<void(const QJsonObject &)>> fabriques{
        {QStringLiteral("role"), [](const QJsonObject &x) { RoleAdmin::json(x); }},
        {QStringLiteral("utilisateur"), [](const QJsonObject &x) { UtilisateurAdmin::json(x); }},
        {QStringLiteral("catalogue"), [](const QJsonObject &x) { Catalogue::json(x); }},
        {QStringLiteral("appareil"), [](const QJsonObject &x) { AppareilConnecte::json(x); }},
        {QStringLiteral("parametres"), [](const QJsonObject &x) { Parametres::json(x); }},
    };
    // value() returns an empty std::function for an unknown key, and calling that throws
    // std::bad_function_call. A mistyped key in a row thus shows up as an error other than
    // ErreurDecodage.
    fabriques.value(cle)(o);
}

// Starting from an empty object isolates the one parameter under test; this works because
// Parametres::json requires no member.
Parametres parametresAvec(const QString &cle, const QString &json)
{
    return Parametres::json(avec({}, cle, json));
}

} // namespace

class TestModelesAdministration : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void role()
    {
        const RoleAdmin r = RoleAdmin::json(reference(QStringLiteral("role")));
        QCOMPARE(r.id, 3);
        QCOMPARE(r.nom, QStringLiteral("Poseur"));
        QCOMPARE(r.description, QStringLiteral("Pose et livraison"));
        QVERIFY(!r.tous_les_droits);
        // Un code répété n'est gardé qu'une fois ; un nombre devient son texte.
        QCOMPARE(r.droits, (QSet<QString>{QStringLiteral("poser"), QStringLiteral("voir_montants"),
                                          QStringLiteral("12")}));
        QCOMPARE(r.notifications,
                 (QSet<QString>{QStringLiteral("pose_planifiee"), QStringLiteral("absence_demain")}));
        QCOMPARE(r.nb_utilisateurs, 4);
        // The rate is optional: an absent one stays nullopt, as checked on the minimal role below,
        // so that it is not confused with a rate of 0.
        QCOMPARE(r.taux_horaire, 18.5);

        // Besides the id, nothing is required. A text where the list of rights is expected grants
        // none: it is neither wrapped into a one-item set nor treated as a failure.
        const RoleAdmin vide = RoleAdmin::json(objet(R"({"id": 4, "droits": "poser"})"));
        QVERIFY(vide.droits.isEmpty());
        QVERIFY(vide.notifications.isEmpty());
        QCOMPARE(vide.nb_utilisateurs, 0);
        QCOMPARE(vide.taux_horaire, std::nullopt);
    }

    void utilisateur()
    {
        const UtilisateurAdmin u = UtilisateurAdmin::json(reference(QStringLiteral("utilisateur")));
        QCOMPARE(u.id, 8);
        QCOMPARE(u.username, QStringLiteral("kjaziri"));
        QCOMPARE(u.first_name, QStringLiteral("Karim"));
        QCOMPARE(u.last_name, QStringLiteral("Jaziri"));
        QCOMPARE(u.nom, QStringLiteral("Karim Jaziri"));
        QCOMPARE(u.initiales, QStringLiteral("KJ"));
        QCOMPARE(u.telephone, QStringLiteral("98 123 456"));
        QCOMPARE(u.role, 3);
        QVERIFY(u.is_active);
        QVERIFY(u.doit_changer_mot_de_passe);
        QCOMPARE(u.derniere_activite, aide::utc(2025, 3, 11, 16, 45));

        // An account with just an id is active and has no role. The absent role stays nullopt, not
        // 0, which could pass for an id.
        const UtilisateurAdmin vide = UtilisateurAdmin::json(objet(R"({"id": 9})"));
        QCOMPARE(vide.role, std::nullopt);
        QVERIFY(vide.is_active);
        QVERIFY(!vide.doit_changer_mot_de_passe);
        QCOMPARE(vide.derniere_activite, std::nullopt);
    }

    void compteActif_data()
    {
        // Only a literal false deactivates an account. Null, a missing member, the text "false"
        // and 0 leave it active, as lireDrapeauSaufFaux does.
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("actif");
        QTest::newRow("true") << "true" << true;
        QTest::newRow("false") << "false" << false;
        QTest::newRow("null") << "null" << true;
        QTest::newRow("absent") << "" << true;
        QTest::newRow("texte false") << R"("false")" << true;
        QTest::newRow("zéro") << "0" << true;
    }
    void compteActif()
    {
        QFETCH(QString, json);
        // QTEST compares its first argument with the column of the given name for the current row,
        // so no QFETCH of "actif" is needed.
        QTEST(UtilisateurAdmin::json(avec(objet(R"({"id": 1})"), "is_active", json)).is_active, "actif");
    }

    void catalogue()
    {
        const Catalogue c = Catalogue::json(reference(QStringLiteral("catalogue")));
        // Comparing lists checks the order too. An entry with no label is kept with an empty one
        // rather than dropped, so its code remains usable.
        const QList<CodeLibelle> droits{
            {QStringLiteral("poser"), QStringLiteral("Poser")},
            {QStringLiteral("12"), QStringLiteral("true")},
            {QStringLiteral("voir_couts"), QString()},
        };
        QCOMPARE(c.droits, droits);
        QVERIFY(c.evenements.isEmpty());
        // An empty response must equal a default catalogue: missing lists are not an error.
        QCOMPARE(Catalogue::json({}), Catalogue{});
    }

    void appareil()
    {
        const AppareilConnecte a = AppareilConnecte::json(reference(QStringLiteral("appareil")));
        QCOMPARE(a.id, 15);
        QCOMPARE(a.utilisateur->nom, QStringLiteral("Karim Jaziri"));
        QCOMPARE(a.nom, QStringLiteral("PC atelier"));
        QCOMPARE(a.plateforme, QStringLiteral("windows"));
        QCOMPARE(a.cree_le, aide::utc(2025, 1, 2, 8));
        // One date is expected as a UTC instant and the other as local midnight: a date without a
        // time zone is read on the local clock, while one with a zone keeps its instant.
        QCOMPARE(a.derniere_activite, aide::local(2025, 3, 11));
        QVERIFY(a.push);

        // The flag wants a literal true, so 1 leaves push off, and a missing platform becomes
        // "autre" instead of an empty text.
        const AppareilConnecte vide = AppareilConnecte::json(objet(R"({"id": 16, "push": 1})"));
        QCOMPARE(vide.plateforme, QStringLiteral("autre"));
        QVERIFY(!vide.push);
        QCOMPARE(vide.utilisateur, std::nullopt);
    }

    void parametresEntiers()
    {
        // The response is not const because it is modified further down, after decoding, to prove
        // that the parameters do not share that change.
        QJsonObject reponse = reference(QStringLiteral("parametres"));
        const Parametres p = Parametres::json(reponse);
        QCOMPARE(p.valeurs, reponse);
        // Les paramètres gardent leur copie : changer la réponse lue ne les touche pas.
        reponse.insert(QStringLiteral("entreprise_nom"), QStringLiteral("Autre"));
        QCOMPARE(p.texte(QStringLiteral("entreprise_nom")), QStringLiteral("Atelier Orvane"));
        // Nested parameters have no dedicated reader here; they are reached through valeurs, which
        // keeps the response whole, objects included.
        QCOMPARE(p.valeurs.value(u"coefficients_vente").toObject().value(u"plv").toDouble(), 2.1);
    }

    void texte_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("attendu");
        // Numbers and booleans are returned in text form; null and absent both give an empty text.
        QTest::newRow("texte") << R"("Atelier")" << "Atelier";
        QTest::newRow("entier") << "3" << "3";
        QTest::newRow("décimal") << "1.5" << "1.5";
        QTest::newRow("booléen") << "true" << "true";
        QTest::newRow("null") << "null" << "";
        QTest::newRow("absent") << "" << "";
    }
    void texte()
    {
        QFETCH(QString, json);
        QTEST(parametresAvec(QStringLiteral("cle"), json).texte(QStringLiteral("cle")), "attendu");
    }

    void heure_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<std::optional<HeureMinute>>("attendu");
        using H = std::optional<HeureMinute>;
        QTest::newRow("08:30") << R"("08:30")" << H(HeureMinute{8, 30});
        // The hour may have a single digit and the seconds are ignored, so "8:30:00" equals
        // "08:30".
        QTest::newRow("8:30:00") << R"("8:30:00")" << H(HeureMinute{8, 30});
        // heure() splits and converts but checks no range: 25 and 99 come out as they are. A
        // caller that needs a real time of day must check the bounds itself.
        QTest::newRow("25:99 sans contrôle") << R"("25:99")" << H(HeureMinute{25, 99});
        // Without a colon there is nothing to split, so the digits are not cut into 08 and 30. An
        // empty or non-numeric part also gives no time.
        QTest::newRow("0830") << R"("0830")" << H();
        QTest::newRow("08:") << R"("08:")" << H();
        QTest::newRow("h:30") << R"("h:30")" << H();
        QTest::newRow("vide") << R"("")" << H();
        QTest::newRow("null") << "null" << H();
        QTest::newRow("absent") << "" << H();
        QTest::newRow("nombre") << "830" << H();
    }
    void heure()
    {
        QFETCH(QString, json);
        QTEST(parametresAvec(QStringLiteral("heure_rappel_pose"), json).heure(QStringLiteral("heure_rappel_pose")),
              "attendu");
    }

    void joursFeries()
    {
        // Une date avec fuseau reste le jour écrit, sans passage à l'heure locale.
        QCOMPARE(Parametres::json(reference(QStringLiteral("parametres"))).joursFeries(),
                 (QList<QDate>{QDate(2025, 1, 1), QDate(2025, 3, 20)}));
        // Inside a list, unreadable entries are dropped: "01/05/2025" has the wrong format and 3
        // is no date, so one day remains of the three.
        QCOMPARE(parametresAvec(QStringLiteral("jours_feries"), R"(["2025-01-01", "01/05/2025", 3])").joursFeries(),
                 QList<QDate>{QDate(2025, 1, 1)});
        // Absent, null and an empty list all mean no holidays. This differs from a value of
        // another kind, which throws in the next test.
        QVERIFY(parametresAvec(QStringLiteral("jours_feries"), "").joursFeries().isEmpty());
        QVERIFY(parametresAvec(QStringLiteral("jours_feries"), "null").joursFeries().isEmpty());
        QVERIFY(parametresAvec(QStringLiteral("jours_feries"), "[]").joursFeries().isEmpty());
    }

    void joursFeriesIllisibles_data()
    {
        QTest::addColumn<QString>("json");
        QTest::newRow("texte") << R"("2025-01-01")";
        QTest::newRow("objet") << R"({"jour": "2025-01-01"})";
        QTest::newRow("nombre") << "2025";
    }
    void joursFeriesIllisibles()
    {
        QFETCH(QString, json);
        // La lecture des paramètres réussit ; c'est la lecture des jours qui échoue.
        const Parametres p = parametresAvec(QStringLiteral("jours_feries"), json);
        // The error appears when the days are asked for, so a bad holiday list does not prevent
        // the other parameters from being read. Callers of joursFeries() must be ready for the
        // exception.
        QVERIFY_THROWS_EXCEPTION(ErreurDecodage, p.joursFeries());
    }

    void genres_data()
    {
        aide::colonnesGenres();
        // A row gives its label, the record, the member to replace, the JSON put in its place (an
        // empty string for a missing member) and whether decoding must fail.
        const auto ligne = aide::genre;
        ligne("rôle sans id", "role", "id", "", true);
        ligne("rôle code nombre", "role", "code", "1", true);
        ligne("rôle nom nombre", "role", "nom", "1", true);
        ligne("rôle nombre d'utilisateurs texte", "role", "nb_utilisateurs", R"("4")", true);
        // An unreadable rate or flag is tolerated, whereas a wrong kind for an id, a count or a
        // name fails the whole record.
        ligne("rôle taux illisible", "role", "taux_horaire", R"("cher")", false);
        ligne("rôle tous les droits texte", "role", "tous_les_droits", R"("oui")", false);

        ligne("compte id texte", "utilisateur", "id", R"("8")", true);
        ligne("compte rôle texte", "utilisateur", "role", R"("3")", true);
        // The role must be a plain integer id: a nested object fails even though it contains one.
        ligne("compte rôle objet", "utilisateur", "role", R"({"id": 3})", true);
        ligne("compte code de rôle nombre", "utilisateur", "role_code", "5", true);
        ligne("compte téléphone nombre", "utilisateur", "telephone", "98123456", true);
        ligne("compte activité illisible", "utilisateur", "derniere_activite", "true", false);

        // An object as code and a list as label do not fail, since both are turned into text
        // instead of being required to be text.
        ligne("catalogue code objet", "catalogue", "droits", R"([{"code": {}, "libelle": []}])", false);
        ligne("catalogue droits texte", "catalogue", "droits", R"("poser")", false);

        ligne("appareil sans id", "appareil", "id", "", true);
        ligne("appareil nom nombre", "appareil", "nom", "5", true);
        ligne("appareil plateforme booléen", "appareil", "plateforme", "true", true);
        // A nested user that is an object must be valid, so a missing id fails the whole device.
        // The next row shows the other side: a number is not an object and simply counts as no
        // user.
        ligne("appareil utilisateur sans id", "appareil", "utilisateur", R"({"nom": "Karim"})", true);
        ligne("appareil utilisateur nombre", "appareil", "utilisateur", "8", false);

        // Decoding succeeds here because the holidays are interpreted later, by joursFeries().
        ligne("paramètres jours fériés texte", "parametres", "jours_feries", R"("2025-01-01")", false);
    }
    // Both functions are passed as callbacks: reference supplies the valid record to alter, and
    // decoder reads the altered one.
    void genres() { aide::verifierGenre(reference, decoder); }
};

// No window is needed to decode records, so the main without a graphical application is enough.
QTEST_GUILESS_MAIN(TestModelesAdministration)
#include "tst_modeles_administration.moc"
