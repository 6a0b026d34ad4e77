// Banque des véhicules : modèles, éléments mesurés et fichiers.

#include "aide_modeles.h"

#include "api/modeles/vehicules.h"

#include <QTest>

#include <functional>

using namespace modeles;
using aide::avec;
using aide::objet;

namespace {

// The fixture family is fixed here, so a test only names the key. genres() also passes this
// function on, which means a row key has to exist both as a fixture and in decoder().
QJsonObject reference(const QString &cle)
{
    return aide::fixture(QStringLiteral("vehicules"), cle);
}

// Decodes an object with the model registered under the key and throws the result away: only
// whether json() throws matters to the caller.
void decoder(const QString &cle, const QJsonObject &o)
{
    // Adding a model to genres_data() needs an entry here. For an unknown key, value() returns an
    // empty std::function, and calling that throws std::bad_function_call instead of a decoding
    // error.
    static const QMap<QString, std::function<void(const QJsonObject &)>> fabriques{
        {QStringLiteral("resume"), [](const QJsonObject &x) { VehiculeResume::json(x); }},
        {QStringLiteral("vehicule"), [](const QJsonObject &x) { Vehicule::json(x); }},
    };
    fabriques.value(cle)(o);
}

} // namespace

// Each model is decoded twice over: once from its full reference fixture, to pin every value read,
// and once from tiny inline objects, to pin the defaults and the name building. The genres pair
// then swaps single fields for values of the wrong type, to separate what decoding refuses from
// what it tolerates.
class TestModelesVehicules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void resume()
    {
        const VehiculeResume v = VehiculeResume::json(reference(QStringLiteral("resume")));
        // The whole structure is compared through brace initialisation, so the expected values
        // follow the order in which the fields are declared. Reordering or inserting a field in
        // the model means changing this list too.
        QCOMPARE(v, (VehiculeResume{50, QStringLiteral("utilitaire"), QStringLiteral("Renault"),
                                    QStringLiteral("Kangoo"), QStringLiteral("II"), QStringLiteral("2008-2020"),
                                    QStringLiteral("Fourgon"), QStringLiteral("L1"),
                                    QStringLiteral("Mercedes Citan"), 6, 2}));
        // La marque n'entre pas dans le nom du résumé.
        QCOMPARE(v.nom(), QStringLiteral("Kangoo II"));

        // With only an id and a model name, the category falls back to "autre", the count to 0,
        // and the name gets no trailing space for the missing generation.
        const VehiculeResume vide = VehiculeResume::json(objet(R"({"id": 51, "modele": "Partner"})"));
        QCOMPARE(vide.categorie, QStringLiteral("autre"));
        QCOMPARE(vide.nom(), QStringLiteral("Partner"));
        QCOMPARE(vide.nb_mesures, 0);
    }

    // An empty part must leave no stray space on either side, and a numeric generation is read as
    // text, so 4 gives "Clio 4". A brand alone gives an empty name, since the summary name leaves
    // the brand out.
    void nomDuResume_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("génération vide") << R"({"id": 1, "modele": "Kangoo", "generation": ""})" << "Kangoo";
        QTest::newRow("modèle vide") << R"({"id": 1, "modele": "", "generation": "II"})" << "II";
        QTest::newRow("génération numérique") << R"({"id": 1, "modele": "Clio", "generation": 4})" << "Clio 4";
        QTest::newRow("rien") << R"({"id": 1, "marque": "Renault"})" << "";
    }
    void nomDuResume()
    {
        QFETCH(QString, json);
        QTEST(VehiculeResume::json(objet(json)).nom(), "attendu");
    }

    void vehicule()
    {
        const Vehicule v = Vehicule::json(reference(QStringLiteral("vehicule")));
        QCOMPARE(v.id, 50);
        QCOMPARE(v.categorie, QStringLiteral("utilitaire"));
        QCOMPARE(v.fiabilite, QStringLiteral("mesure"));
        QCOMPARE(v.fiabilite_libelle, QStringLiteral("Mesuré"));
        QCOMPARE(v.marque(), QStringLiteral("Renault"));
        QCOMPARE(v.modele(), QStringLiteral("Kangoo"));
        QCOMPARE(v.generation(), QStringLiteral("II"));
        QCOMPARE(v.annees(), QStringLiteral("2008"));
        QCOMPARE(v.carrosserie(), QStringLiteral("Fourgon"));
        QVERIFY(v.version().isEmpty());
        QCOMPARE(v.jumeaux(), QStringLiteral("Mercedes Citan"));
        QCOMPARE(v.remarques(), QStringLiteral("Portes arrière battantes"));
        // Les dimensions du constructeur restent des textes.
        QCOMPARE(v.texte(QStringLiteral("longueur")), QStringLiteral("4213"));
        QCOMPARE(v.texte(QStringLiteral("largeur")), QStringLiteral("1829"));
        QCOMPARE(v.texte(QStringLiteral("hauteur")), QStringLiteral("1,80 m"));
        // The category is a field of its own and not one of the free texts, so asking for it
        // through texte() yields an empty string even though v.categorie is "utilitaire".
        QVERIFY(v.texte(QStringLiteral("categorie")).isEmpty());
        QCOMPARE(v.sources(), (QStringList{QStringLiteral("Fiche constructeur"), QStringLiteral("Mesures atelier 2024")}));
        // Unlike the summary, the full vehicle puts the brand in front of its name.
        QCOMPARE(v.nom(), QStringLiteral("Renault Kangoo II"));
        // The author is dereferenced without a prior check, so the fixture must keep a creator,
        // and likewise a modifier and a measurer on the first element.
        QCOMPARE(v.cree_par->nom, QStringLiteral("Direction"));
        QCOMPARE(v.cree_le, aide::utc(2024, 6, 1, 8));
        QCOMPARE(v.modifie_par->id, 8);
        // The expected value is built as local time here and as UTC for the creation date, so both
        // ways of reading a date are covered.
        QCOMPARE(v.modifie_le, aide::local(2024, 6, 12));

        // QCOMPARE leaves the test when it fails, so this size check must come before the accesses
        // to elements 0 and 1.
        QCOMPARE(v.mesures.size(), 2);
        const MesureVehicule &porte = v.mesures[0];
        QCOMPARE(porte.id, 500);
        QCOMPARE(porte.piece, QStringLiteral("porte_avant_g"));
        QCOMPARE(porte.piece_libelle, QStringLiteral("Porte avant gauche"));
        QVERIFY(porte.precision.isEmpty());
        QVERIFY(!porte.autrePiece());
        QCOMPARE(porte.largeur_cm, 95.5);
        QCOMPARE(porte.hauteur_cm, 60.0);
        QCOMPARE(porte.remarque, QStringLiteral("Poignée"));
        QCOMPARE(porte.mesure_par->nom, QStringLiteral("Karim Jaziri"));
        QCOMPARE(porte.mesure_le, aide::utc(2024, 6, 12, 10));
        const MesureVehicule &bas = v.mesures[1];
        QCOMPARE(bas.piece, QStringLiteral("autre"));
        // autrePiece() follows the part code: false for "porte_avant_g", true for "autre", where
        // the precision text says which part is meant.
        QVERIFY(bas.autrePiece());
        QCOMPARE(bas.precision, QStringLiteral("Bas de caisse"));
        QCOMPARE(bas.largeur_cm, 0.0);
        QCOMPARE(bas.hauteur_cm, 0.0);
        QCOMPARE(bas.mesure_par, std::nullopt);

        // Comparing the full list checks the number of files and every field of the single one at
        // once.
        QCOMPARE(v.fichiers, (QList<FichierVehicule>{{600, QStringLiteral("gabarit"), QStringLiteral("Gabarit"),
                                                      QStringLiteral("Gabarit côté"), QStringLiteral("kangoo.pdf"),
                                                      false, QStringLiteral("/media/vehicules/kangoo.pdf")}}));
    }

    // A vehicle decoded from a bare id still holds all its text keys, each with an empty value, so
    // a reader can look one up without testing for its presence. The number 12 has to change
    // whenever a text field is added or removed.
    void textesToujoursPresents()
    {
        const Vehicule v = Vehicule::json(objet(R"({"id": 52})"));
        QCOMPARE(v.textes.size(), 12);
        // The key is passed as the failure message, since a bare isEmpty() failure would not tell
        // which text was filled.
        for (auto it = v.textes.cbegin(); it != v.textes.cend(); ++it)
            QVERIFY2(it.value().isEmpty(), qPrintable(it.key()));
        QCOMPARE(v.categorie, QStringLiteral("autre"));
        QCOMPARE(v.fiabilite, QStringLiteral("a_mesurer"));
        QVERIFY(v.nom().isEmpty());
        QVERIFY(v.sources().isEmpty());
        QVERIFY(v.mesures.isEmpty() && v.fichiers.isEmpty());
    }

    // Brand, model and generation are joined with one space each, and a missing middle part must
    // not leave two: "Peugeot" and "III" give "Peugeot III".
    void nomDuVehicule_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("complet") << R"({"id": 1, "marque": "Peugeot", "modele": "Partner", "generation": "III"})"
                                 << "Peugeot Partner III";
        QTest::newRow("sans modèle") << R"({"id": 1, "marque": "Peugeot", "generation": "III"})" << "Peugeot III";
        QTest::newRow("modèle seul") << R"({"id": 1, "modele": "Partner"})" << "Partner";
    }
    void nomDuVehicule()
    {
        QFETCH(QString, json);
        QTEST(Vehicule::json(objet(json)).nom(), "attendu");
    }

    // Only the JSON literal true makes a file an image. The text "true" and the number 1 give
    // false without an error, whereas a count given as text is in the other group of
    // genres_data().
    void estImage_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("attendu");
        QTest::newRow("true") << "true" << true;
        QTest::newRow("texte true") << R"("true")" << false;
        QTest::newRow("un") << "1" << false;
        QTest::newRow("absent") << "" << false;
        QTest::newRow("null") << "null" << false;
    }
    void estImage()
    {
        QFETCH(QString, json);
        QTEST(FichierVehicule::json(avec(objet(R"({"id": 1})"), "est_image", json)).est_image, "attendu");
    }

    void fichierParDefaut()
    {
        // A numeric name becomes the text "12", a missing type becomes "gabarit", and the other
        // missing texts stay empty.
        const FichierVehicule f = FichierVehicule::json(objet(R"({"id": 1, "nom": 12})"));
        QCOMPARE(f.type, QStringLiteral("gabarit"));
        QCOMPARE(f.nom, QStringLiteral("12"));
        QVERIFY(f.url.isEmpty() && f.nom_fichier.isEmpty() && f.type_libelle.isEmpty());
    }

    // The last argument is true for missing or mistyped ids and for mistyped counts. It is false
    // for texts, dimensions, dates and lists of the wrong type, which fits the numeric generation
    // and the numeric file name accepted in the tests above.
    void genres_data()
    {
        aide::colonnesGenres();
        const auto ligne = aide::genre;
        ligne("résumé sans id", "resume", "id", "", true);
        ligne("résumé id décimal", "resume", "id", "50.5", true);
        ligne("résumé mesures texte", "resume", "nb_mesures", R"("6")", true);
        ligne("résumé fichiers booléen", "resume", "nb_fichiers", "true", true);
        ligne("résumé marque nombre", "resume", "marque", "206", false);
        ligne("résumé fiabilité nombre", "resume", "fiabilite", "1", false);
        ligne("résumé catégorie objet", "resume", "categorie", "{}", false);

        ligne("véhicule sans id", "vehicule", "id", "", true);
        ligne("véhicule mesure sans id", "vehicule", "mesures", R"([{"piece": "capot"}])", true);
        ligne("véhicule mesure id texte", "vehicule", "mesures", R"([{"id": "500"}])", true);
        ligne("véhicule mesure par sans id", "vehicule", "mesures", R"([{"id": 1, "mesure_par": {}}])", true);
        ligne("véhicule mesure largeur illisible", "vehicule", "mesures", R"([{"id": 1, "largeur_cm": []}])",
              false);
        ligne("véhicule fichier sans id", "vehicule", "fichiers", R"([{"nom": "Gabarit"}])", true);
        // An object given as author must carry an id, so {} is in the strict group, while the
        // plain text "X" on the next row is in the tolerant one.
        ligne("véhicule fichier créé par sans id", "vehicule", "fichiers", R"([{"id": 1, "cree_par": {}}])", true);
        ligne("véhicule fichier créé par texte", "vehicule", "fichiers", R"([{"id": 1, "cree_par": "X"}])", false);
        ligne("véhicule fichier date illisible", "vehicule", "fichiers", R"([{"id": 1, "cree_le": 3}])", false);
        ligne("véhicule modifié par sans id", "vehicule", "modifie_par", R"({"nom": "X"})", true);
        ligne("véhicule remarques liste", "vehicule", "remarques", R"(["a"])", false);
        ligne("véhicule mesures texte", "vehicule", "mesures", R"("aucune")", false);
    }
    void genres() { aide::verifierGenre(reference, decoder); }
};

// The models need no window, so the guiless main is enough. The moc file is included because the
// Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestModelesVehicules)
#include "tst_modeles_vehicules.moc"
