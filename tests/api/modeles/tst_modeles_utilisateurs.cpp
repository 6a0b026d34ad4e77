// Utilisateur connecté, personnes, clients, version publiée et notifications.

#include "api/modeles/utilisateurs.h"

#include "aide_modeles.h"

#include <QTest>

using namespace modeles;
using aide::avec;
using aide::objet;

namespace {

// Picks one named object out of the "utilisateurs" fixture. The success tests read it as it
// stands, and the failure tests use it as a base in which one key at a time is altered.
QJsonObject donnees(const QString &cle)
{
    return aide::fixture(QStringLiteral("utilisateurs"), cle);
}

} // namespace

// Checks how the JSON decoders in modeles turn payloads into values, and where they draw the line
// between a default, an empty optional and a thrown ErreurDecodage. QTest runs each slot on its
// own and calls the slot of the same name ending in _data first, so a table and its test must keep
// matching names. Each QFETCH must also repeat a column's name and type exactly. Tables hold raw
// JSON text, which the aide helpers turn into values inside the test, so a new case is normally
// just a new row.
class TestUtilisateurs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void moiComplet();
    void moiNoms_data();
    void moiNoms();
    void moiRole_data();
    void moiRole();
    void moiEchoue_data();
    void moiEchoue();
    void moiTolere();
    void moiPeut_data();
    void moiPeut();
    void personne();
    void personneOu_data();
    void personneOu();
    void client();
    void clientEchoue_data();
    void clientEchoue();
    void versionPlateformes();
    void versionBuildPour_data();
    void versionBuildPour();
    void versionEchoue();
    void notifications();
    void notificationCible_data();
    void notificationCible();
    void notificationEchoue_data();
    void notificationEchoue();
};

void TestUtilisateurs::moiComplet()
{
    const Moi moi = Moi::json(donnees("moi"));
    QCOMPARE(moi.id, 12);
    QCOMPARE(moi.username, "sbenali");
    QCOMPARE(moi.nom, "Sami Ben Ali");
    QCOMPARE(moi.first_name, "Sami");
    QCOMPARE(moi.role_code, "infographie");
    QCOMPARE(moi.role_nom, "Infographiste");
    QVERIFY(moi.est_direction);
    // The extra parentheses keep the comma inside the braces from being read by the preprocessor
    // as another macro argument. Comparing sets also makes the order of the rights in the JSON
    // irrelevant.
    QCOMPARE(moi.droits, (QSet<QString>{"voir_couts", "creer_demande"}));
    QVERIFY(!moi.doit_changer_mot_de_passe);
    QCOMPARE(moi.notifications_non_lues, 4);
}

// Pins the fallback chain for both names. nom comes first and username replaces it when nom is
// missing or null; first_name is trimmed and, if nothing is left, the text of the resulting nom
// before its first space is used. With only username "sbenali", nom becomes "sbenali" and the
// first name follows from it.
void TestUtilisateurs::moiNoms_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QString>("prenom");

    QTest::newRow("prénom rogné") << R"({"id": 1, "nom": "Sami Ben Ali", "first_name": "  Sami  "})"
                                  << "Sami Ben Ali" << "Sami";
    QTest::newRow("sans prénom, premier mot du nom") << R"({"id": 1, "nom": "Sami Ben Ali"})" << "Sami Ben Ali"
                                                     << "Sami";
    // Trimming comes before the emptiness check, so three spaces count as no first name and
    // "Leila" is taken from "Leila Ayari".
    QTest::newRow("prénom d'espaces") << R"({"id": 1, "nom": "Leila Ayari", "first_name": "   "})"
                                      << "Leila Ayari" << "Leila";
    QTest::newRow("prénom null") << R"({"id": 1, "nom": "Leila Ayari", "first_name": null})" << "Leila Ayari"
                                 << "Leila";
    QTest::newRow("sans nom, l'identifiant") << R"({"id": 1, "username": "sbenali"})" << "sbenali" << "sbenali";
    QTest::newRow("nom null, l'identifiant") << R"({"id": 1, "nom": null, "username": "sbenali"})" << "sbenali"
                                             << "sbenali";
    // Only a missing or null nom triggers the username fallback. An empty string is a value and is
    // kept, which leaves the first name empty too.
    QTest::newRow("nom vide gardé") << R"({"id": 1, "nom": "", "username": "sbenali"})" << "" << "";
    // nom itself is not trimmed, so the text before the first space of " Sami" is empty, and so is
    // the first name. Trimming nom or skipping empty parts would break this row.
    QTest::newRow("nom commençant par une espace") << R"({"id": 1, "nom": " Sami"})" << " Sami" << "";
    QTest::newRow("nom non rogné") << R"({"id": 1, "nom": "Sami "})" << "Sami " << "Sami";
    QTest::newRow("ni nom ni identifiant") << R"({"id": 1})" << "" << "";
    // Numbers are accepted for these two fields and become text, so 12 gives "12" and the first
    // name is then derived from that. username is stricter: moiEchoue expects a number there to
    // throw.
    QTest::newRow("nom en nombre") << R"({"id": 1, "nom": 12})" << "12" << "12";
    QTest::newRow("prénom en nombre") << R"({"id": 1, "nom": "Sami", "first_name": 7})" << "Sami" << "7";
}

void TestUtilisateurs::moiNoms()
{
    QFETCH(QString, json);
    QFETCH(QString, nom);
    QFETCH(QString, prenom);

    const Moi moi = Moi::json(objet(json));
    QCOMPARE(moi.nom, nom);
    QCOMPARE(moi.first_name, prenom);
}

void TestUtilisateurs::moiRole_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("nom");

    QTest::newRow("objet") << R"({"code": "pose", "nom": "Poseur"})" << "pose" << "Poseur";
    QTest::newRow("objet vide") << "{}" << "" << "";
    QTest::newRow("null") << "null" << "" << "";
    // An empty JSON text stands for an absent key, while "null" stores an explicit null. The other
    // tables follow the same convention.
    QTest::newRow("absent") << "" << "" << "";
}

void TestUtilisateurs::moiRole()
{
    QFETCH(QString, role);
    QFETCH(QString, code);
    QFETCH(QString, nom);

    const Moi moi = Moi::json(avec(objet(R"({"id": 1})"), "role", role));
    QCOMPARE(moi.role_code, code);
    QCOMPARE(moi.role_nom, nom);
}

// Each row spoils a single key of the complete fixture, so the exception can only come from that
// key. Integers are strict: neither the text "12" nor the fraction 12.5 is converted or rounded.
void TestUtilisateurs::moiEchoue_data()
{
    QTest::addColumn<QString>("cle");
    QTest::addColumn<QString>("json");

    QTest::newRow("sans id") << "id" << "";
    QTest::newRow("id null") << "id" << "null";
    QTest::newRow("id en texte") << "id" << "\"12\"";
    QTest::newRow("id décimal") << "id" << "12.5";
    // A role may be null, absent or an empty object, as moiRole shows, but a bare text in its
    // place is refused.
    QTest::newRow("rôle en texte") << "role" << "\"infographie\"";
    QTest::newRow("code de rôle en nombre") << "role" << R"({"code": 3, "nom": "Infographiste"})";
    QTest::newRow("identifiant en nombre") << "username" << "42";
    QTest::newRow("non lues en texte") << "notifications_non_lues" << "\"4\"";
    QTest::newRow("non lues décimal") << "notifications_non_lues" << "4.5";
}

void TestUtilisateurs::moiEchoue()
{
    QFETCH(QString, cle);
    QFETCH(QString, json);
    QVERIFY_THROWS_EXCEPTION(ErreurDecodage, Moi::json(avec(donnees("moi"), cle, json)));
}

// The lenient counterpart of moiEchoue. A flag is true only for a JSON boolean, so "true" and 1
// both read as false, and a droits that is not a list grants nothing. A null unread count gives 0,
// whereas the text "4" throws.
void TestUtilisateurs::moiTolere()
{
    // Drapeaux, listes de droits et membres en forme texte ne font jamais échouer.
    const Moi moi = Moi::json(objet(R"({"id": 1, "est_direction": "true", "doit_changer_mot_de_passe": 1,
                                        "droits": "voir_couts", "notifications_non_lues": null})"));
    QVERIFY(!moi.est_direction);
    QVERIFY(!moi.doit_changer_mot_de_passe);
    QVERIFY(moi.droits.isEmpty());
    QCOMPARE(moi.notifications_non_lues, 0);
}

// peut() needs an exact match on the whole code: case, a trailing space or a longer code sharing
// the prefix all deny the right. Loosening the comparison would grant rights that were never
// listed.
void TestUtilisateurs::moiPeut_data()
{
    QTest::addColumn<QString>("droits");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("accorde");

    QTest::newRow("le code exact") << R"(["creer_demande", "voir_couts"])" << "voir_couts" << true;
    QTest::newRow("casse différente") << R"(["Voir_couts"])" << "voir_couts" << false;
    QTest::newRow("préfixe") << R"(["voir_couts_detail"])" << "voir_couts" << false;
    QTest::newRow("espace en trop") << R"(["voir_couts "])" << "voir_couts" << false;
    QTest::newRow("aucun droit") << "[]" << "voir_couts" << false;
    // A numeric entry in the list is converted to text, so 3 grants the code "3".
    QTest::newRow("droit en nombre") << "[3]" << "3" << true;
}

void TestUtilisateurs::moiPeut()
{
    QFETCH(QString, droits);
    QFETCH(QString, code);
    QFETCH(bool, accorde);
    QCOMPARE(Moi::json(avec(objet(R"({"id": 1})"), "droits", droits)).peut(code), accorde);
}

void TestUtilisateurs::personne()
{
    const Personne p = Personne::json(donnees("personne"));
    QCOMPARE(p, (Personne{7, "Karim Trabelsi", "KT", "Poseur"}));

    // Only id is required. A null nom and the missing fields all become empty strings, while a
    // missing id or a number in initiales throws.
    const Personne vide = Personne::json(objet(R"({"id": 8, "nom": null})"));
    QCOMPARE(vide, (Personne{8, "", "", ""}));

    QVERIFY_THROWS_EXCEPTION(ErreurDecodage, Personne::json(objet(R"({"nom": "Karim"})")));
    QVERIFY_THROWS_EXCEPTION(ErreurDecodage, Personne::json(objet(R"({"id": 7, "initiales": 4})")));
}

// Personne::ou yields a person only from a JSON object. Any other shape gives an empty optional
// instead of an exception, including a bare id and a list that holds a valid person.
void TestUtilisateurs::personneOu_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("presente");

    QTest::newRow("objet") << R"({"id": 7, "nom": "Karim"})" << true;
    QTest::newRow("null") << "null" << false;
    QTest::newRow("absent") << "" << false;
    QTest::newRow("identifiant seul") << "7" << false;
    QTest::newRow("texte") << "\"Karim\"" << false;
    QTest::newRow("liste") << R"([{"id": 7}])" << false;
}

void TestUtilisateurs::personneOu()
{
    QFETCH(QString, json);
    QFETCH(bool, presente);
    QCOMPARE(Personne::ou(aide::valeur(json)).has_value(), presente);
}

void TestUtilisateurs::client()
{
    const Client c = Client::json(donnees("client"));
    QCOMPARE(c.id, 31);
    QCOMPARE(c.nom, "Banque du Sud");
    QCOMPARE(c.contact, "Mme Ayari");
    QCOMPARE(c.telephone, "71 000 111");
    QCOMPARE(c.adresse, "12 rue de Marseille, Tunis");
    QCOMPARE(c.matricule_fiscal, "1234567/A/M/000");
    QCOMPARE(c.delai_grand_tunis_nord, 3);
    QCOMPARE(c.delai_centre_sud, 5);

    // A null delay and a missing one both leave the optional empty, so an unknown delay stays
    // distinct from a delay of zero.
    const Client sansDelais = Client::json(objet(R"({"id": 2, "delai_grand_tunis_nord": null})"));
    QVERIFY(!sansDelais.delai_grand_tunis_nord.has_value());
    QVERIFY(!sansDelais.delai_centre_sud.has_value());
    QCOMPARE(sansDelais.nom, "");
}

void TestUtilisateurs::clientEchoue_data()
{
    QTest::addColumn<QString>("cle");
    QTest::addColumn<QString>("json");

    QTest::newRow("sans id") << "id" << "";
    QTest::newRow("délai en texte") << "delai_centre_sud" << "\"5\"";
    QTest::newRow("délai décimal") << "delai_grand_tunis_nord" << "2.5";
    QTest::newRow("téléphone en nombre") << "telephone" << "71000111";
}

void TestUtilisateurs::clientEchoue()
{
    QFETCH(QString, cle);
    QFETCH(QString, json);
    QVERIFY_THROWS_EXCEPTION(ErreurDecodage, Client::json(avec(donnees("client"), cle, json)));
}

void TestUtilisateurs::versionPlateformes()
{
    // Seule la plateforme donnée en objet avec un numéro entier compte.
    const VersionPubliee version = VersionPubliee::json(donnees("version"));
    QCOMPARE(version.build, 48);
    QCOMPARE(version.plateformes, (QMap<QString, qint64>{{"macos", 52}}));

    // A list or a text in place of the plateformes object is ignored and gives an empty map, even
    // if the list holds a build number. The general build defaults to 0 only when absent;
    // versionEchoue shows that a wrong type there throws.
    QVERIFY(VersionPubliee::json(objet(R"({"build": 3, "plateformes": [{"build": 4}]})")).plateformes.isEmpty());
    QVERIFY(VersionPubliee::json(objet(R"({"plateformes": "macos"})")).plateformes.isEmpty());
    QCOMPARE(VersionPubliee::json(objet("{}")).build, 0);
}

void TestUtilisateurs::versionBuildPour_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("plateforme");
    QTest::addColumn<bool>("publie");
    QTest::addColumn<qint64>("build");

    // The same payload serves two rows to show that the fallback depends on the platform: with
    // only a linux entry, android gets the general build 48 while macos gets nothing.
    const QString sansEntree = QStringLiteral(R"({"build": 48, "plateformes": {"linux": {"build": 50}}})");
    // The explicit qint64 is required because QTest checks the streamed type against the column
    // type, and a plain int would not match.
    QTest::newRow("macos publié") << R"({"build": 48, "plateformes": {"macos": {"build": 52}}})" << "macos" << true
                                  << qint64(52);
    QTest::newRow("android publié") << R"({"build": 48, "plateformes": {"android": {"build": 49}}})" << "android"
                                    << true << qint64(49);
    QTest::newRow("android retombe sur le numéro général") << sansEntree << "android" << true << qint64(48);
    QTest::newRow("macos sans entrée") << sansEntree << "macos" << false << qint64(0);
    // Platform keys are case sensitive, so an entry under "macOS" is not found when asking for
    // "macos".
    QTest::newRow("casse différente") << R"({"plateformes": {"macOS": {"build": 52}}})" << "macos" << false
                                      << qint64(0);
}

void TestUtilisateurs::versionBuildPour()
{
    QFETCH(QString, json);
    QFETCH(QString, plateforme);
    QFETCH(bool, publie);
    QFETCH(qint64, build);

    const std::optional<qint64> numero = VersionPubliee::json(objet(json)).buildPour(plateforme);
    QCOMPARE(numero.has_value(), publie);
    // The value is read only when one is expected. The comparison above returns from the test on a
    // mismatch, so the optional is never dereferenced while empty.
    if (publie)
        QCOMPARE(*numero, build);
}

void TestUtilisateurs::versionEchoue()
{
    QVERIFY_THROWS_EXCEPTION(ErreurDecodage, VersionPubliee::json(objet(R"({"build": "48"})")));
    QVERIFY_THROWS_EXCEPTION(ErreurDecodage, VersionPubliee::json(objet(R"({"build": 48.5})")));
}

void TestUtilisateurs::notifications()
{
    // The order of the fixture list matters: entry 0 is the fully filled, read notification, and
    // entry 1 is the unread one without travail, target or date. notificationEchoue also builds on
    // entry 0.
    const QJsonArray liste = aide::fichier(QStringLiteral("utilisateurs")).value("notifications").toArray();
    const NotificationOrvane lue = NotificationOrvane::json(liste.at(0).toObject());
    QCOMPARE(lue.id, 901);
    QCOMPARE(lue.evenement, "bat_a_valider");
    QCOMPARE(lue.titre, "BAT à valider");
    QCOMPARE(lue.texte, "Le BAT v2 de T-2024-118 attend votre décision.");
    QCOMPARE(lue.travail, 118);
    QCOMPARE(lue.travail_reference, "T-2024-118");
    QCOMPARE(lue.cible_type, "travail");
    QCOMPARE(lue.cible_id, 118);
    // QDateTime equality compares instants, so the expected value is given in UTC to keep the
    // result independent of the machine's time zone.
    QCOMPARE(lue.cree_le, QDateTime(QDate(2024, 3, 1), QTime(8, 15), Qt::UTC));
    QVERIFY(lue.lue);

    const NotificationOrvane nonLue = NotificationOrvane::json(liste.at(1).toObject());
    QVERIFY(!nonLue.travail.has_value());
    QVERIFY(!nonLue.travail_reference.has_value());
    QVERIFY(!nonLue.cible_type.has_value());
    QVERIFY(!nonLue.cible_id.has_value());
    QVERIFY(!nonLue.cree_le.has_value());
    QVERIFY(!nonLue.lue);
}

// A target is taken only from an object, and its two parts are independent: a type without an id
// is kept. A bare text such as "conge:44" is not split, and a bare number is not taken as an id.
void TestUtilisateurs::notificationCible_data()
{
    QTest::addColumn<QString>("cible");
    QTest::addColumn<QString>("type");
    QTest::addColumn<qint64>("id"); // 0 : aucun

    QTest::newRow("objet complet") << R"({"type": "conge", "id": 44})" << "conge" << qint64(44);
    QTest::newRow("objet sans id") << R"({"type": "stock"})" << "stock" << qint64(0);
    QTest::newRow("objet vide") << "{}" << "" << qint64(0);
    QTest::newRow("texte") << "\"conge:44\"" << "" << qint64(0);
    QTest::newRow("nombre") << "44" << "" << qint64(0);
    QTest::newRow("null") << "null" << "" << qint64(0);
}

void TestUtilisateurs::notificationCible()
{
    QFETCH(QString, cible);
    QFETCH(QString, type);
    QFETCH(qint64, id);

    const NotificationOrvane n = NotificationOrvane::json(avec(objet(R"({"id": 1})"), "cible", cible));
    // An absent part is folded into an empty text or 0 so that one table can describe both cases.
    // A real id of 0 would look the same as none here.
    QCOMPARE(n.cible_type.value_or(QString()), type);
    QCOMPARE(n.cible_id.value_or(0), id);
}

void TestUtilisateurs::notificationEchoue_data()
{
    QTest::addColumn<QString>("cle");
    QTest::addColumn<QString>("json");

    QTest::newRow("sans id") << "id" << "";
    QTest::newRow("travail en texte") << "travail" << "\"118\"";
    QTest::newRow("travail décimal") << "travail" << "118.5";
    QTest::newRow("référence en nombre") << "travail_reference" << "118";
    QTest::newRow("titre en nombre") << "titre" << "5";
    // A cible of the wrong shape is ignored, but once it is an object its id must be an integer,
    // so the text "118" throws.
    QTest::newRow("id de cible en texte") << "cible" << R"({"type": "travail", "id": "118"})";
}

void TestUtilisateurs::notificationEchoue()
{
    QFETCH(QString, cle);
    QFETCH(QString, json);
    const QJsonObject premiere =
        aide::fichier(QStringLiteral("utilisateurs")).value("notifications").toArray().at(0).toObject();
    QVERIFY_THROWS_EXCEPTION(ErreurDecodage, NotificationOrvane::json(avec(premiere, cle, json)));
}

// Runs the tests with a QCoreApplication, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is declared in this source file rather than in a header.
QTEST_GUILESS_MAIN(TestUtilisateurs)
#include "tst_modeles_utilisateurs.moc"
