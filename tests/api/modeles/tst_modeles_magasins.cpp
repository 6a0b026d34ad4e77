// Banque des magasins : enregistrements, mobilier mesuré, positions et liens de carte.

#include "aide_modeles.h"

#include "api/modeles/magasins.h"

#include <QTest>
#include <QUrlQuery>

#include <functional>

using namespace modeles;
using aide::avec;
using aide::objet;

namespace {

// Supplies the valid store objects. The summary and the full record have separate entries, since
// their fields differ.
QJsonObject reference(const QString &cle)
{
    return aide::fixture(QStringLiteral("magasins"), cle);
}

// Reads an object as a summary or as a full store and drops the result: what counts for genres()
// is whether the reading throws.
void decoder(const QString &cle, const QJsonObject &o)
{
    static const QMap<QString, std::function<void(const QJsonObject &)>> fabriques{
        {QStringLiteral("resume"), [](const QJsonObject &x) { MagasinResume::json(x); }},
        {QStringLiteral("magasin"), [](const QJsonObject &x) { Magasin::json(x); }},
    };
    // The key must be one of the two above. Any other gives an empty std::function, whose call
    // throws std::bad_function_call.
    fabriques.value(cle)(o);
}

// La recherche que porte un lien du service de carte, telle qu'écrite dans le lien.
QString rechercheEncodee(const QUrl &lien)
{
    // Asking for the fully encoded form keeps a comma as %2C, so the test compares the exact
    // characters carried by the link.
    return QUrlQuery(lien).queryItemValue(QStringLiteral("query"), QUrl::FullyEncoded);
}

} // namespace

// Each slot builds its own records and the class has no fields, so the order of the tests is free.
// The one piece of global state touched is the default locale, which textePosition() puts back
// itself.
class TestModelesMagasins : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void resume()
    {
        const MagasinResume m = MagasinResume::json(reference(QStringLiteral("resume")));
        QCOMPARE(m.id, 21);
        QCOMPARE(m.enseigne, QStringLiteral("Alpha (Centre)"));
        QCOMPARE(m.format, QStringLiteral("hypermarche"));
        QCOMPARE(m.format_libelle, QStringLiteral("Hypermarché"));
        QCOMPARE(m.nom, QStringLiteral("Lac / 2"));
        QCOMPARE(m.gouvernorat, QStringLiteral("Tunis"));
        // With no stored link, lien() has to fall back on the position; the URL expected further
        // down depends on this.
        QVERIFY(m.lien_maps.isEmpty());
        QCOMPARE(m.position, (Position{36.8093, 10.1368}));
        QCOMPARE(m.client, std::nullopt);
        QVERIFY(m.client_nom.isEmpty());
        QCOMPARE(m.nb_tg, 4);
        QCOMPARE(m.nb_cp, 2);
        QCOMPARE(m.nb_ac, 0);
        QCOMPARE(m.nb_vitrines, 1);
        QCOMPARE(m.nb_murs, 3);
        QCOMPARE(m.nb_fichiers, 5);
        // Coordinates are written with six decimals, so 36.8093 becomes 36.809300, and the comma
        // between them is encoded as %2C.
        QCOMPARE(m.lien().toString(QUrl::FullyEncoded),
                 QStringLiteral("https://www.google.com/maps/search/?api=1&query=36.809300%2C10.136800"));

        // A latitude without a longitude gives no position at all, rather than one completed with
        // 0. A missing format becomes "autre" and a missing count 0.
        const MagasinResume vide = MagasinResume::json(objet(R"({"id": 22, "latitude": 36.8})"));
        QCOMPARE(vide.format, QStringLiteral("autre"));
        QCOMPARE(vide.position, std::nullopt);
        QCOMPARE(vide.nb_fichiers, 0);
    }

    void magasin()
    {
        const Magasin m = Magasin::json(reference(QStringLiteral("magasin")));
        QCOMPARE(m.id, 21);
        QCOMPARE(m.format, QStringLiteral("agence"));
        QCOMPARE(m.format_libelle, QStringLiteral("Agence"));
        QCOMPARE(m.titre(), QStringLiteral("Alpha Lac 2"));
        QCOMPARE(m.gouvernorat(), QStringLiteral("Tunis"));
        // The accessor returns the stored text untouched, blanks included. Trimming takes place
        // only when lien() builds the URL.
        QCOMPARE(m.lienMaps(), QStringLiteral("  https://maps.example.tn/lieu/alpha-lac2  "));
        // Les textes d'un autre genre deviennent leur écriture.
        QCOMPARE(m.contact(), QStringLiteral("71555000"));
        QCOMPARE(m.remarques(), QStringLiteral("true"));
        QCOMPARE(m.sources(),
                 (QStringList{QStringLiteral("Relevé sur place"), QStringLiteral("Photos du client"),
                              QStringLiteral("Plan 2024")}));
        // The zone is a field of its own, checked below, and not one of the entries of textes, so
        // asking for it by key gives an empty text.
        QCOMPARE(m.texte(QStringLiteral("zone")), QString());
        // Une latitude de 0 compte.
        QCOMPARE(m.position, (Position{0, 10.5}));
        QCOMPARE(m.client, 14);
        QCOMPARE(m.client_nom, QStringLiteral("Agence Média"));
        QCOMPARE(m.zone, QStringLiteral("Grand Tunis"));
        // Both reasons apply to this store, the format and the client; estAgence_data() tests them
        // one at a time.
        QVERIFY(m.estAgence());
        QCOMPARE(m.cree_par->nom, QStringLiteral("Direction"));
        QCOMPARE(m.cree_le, aide::utc(2024, 11, 5, 8));
        QCOMPARE(m.modifie_par, std::nullopt);
        QCOMPARE(m.modifie_le, std::nullopt);
        // Le lien enregistré l'emporte, rogné, sur la position.
        QCOMPARE(m.lien(), QUrl(QStringLiteral("https://maps.example.tn/lieu/alpha-lac2")));

        // Covers the identity, quantity and measurement details of the piece; its sizes are
        // checked in dimensions().
        QCOMPARE(m.mobilier.size(), 1);
        const MobilierMagasin &tg = m.mobilier[0];
        QCOMPARE(tg.id, 100);
        QCOMPARE(tg.type, QStringLiteral("tg"));
        QCOMPARE(tg.nom, QStringLiteral("TG entrée"));
        QCOMPARE(tg.quantite, 2);
        QVERIFY(tg.remarque.isEmpty());
        QCOMPARE(tg.mesure_par->id, 8);
        QCOMPARE(tg.mesure_le, aide::utc(2025, 2, 1, 10));

        QCOMPARE(m.fichiers.size(), 1);
        // Store files use the same record type as vehicle files. The values go by position, so a
        // reordering of FichierVehicule's fields would have to be followed here.
        QCOMPARE(m.fichiers[0], (FichierVehicule{300, QStringLiteral("photo"), QStringLiteral("Photo"),
                                                 QStringLiteral("Façade"), QStringLiteral("facade.jpg"), true,
                                                 QStringLiteral("/media/magasins/facade.jpg")}));

        // Listed in the expected order, the most recent first. In the second entry the client and
        // the status are empty texts, so missing details do not drop the entry.
        const QList<HabillageMagasin> habillages{
            {QStringLiteral("Alpha"), aide::local(2025, 2, 10), 240, QStringLiteral("2025-120"),
             QStringLiteral("Facturé"), QStringLiteral("Habillage vitrine")},
            // Sans date de pose lisible, la date de création ; la référence numérique devient texte.
            {QString(), aide::local(2025, 1, 25), 241, QStringLiteral("2025121"), QString(),
             QStringLiteral("Kakémono")},
        };
        QCOMPARE(m.habillages, habillages);
    }

    // The keys of textes are present even when the JSON has none of them, which lets callers look
    // up a text without testing for it first.
    void textesToujoursPresents()
    {
        const Magasin m = Magasin::json(objet(R"({"id": 5, "nom": 12})"));
        QCOMPARE(m.textes.keys(),
                 (QStringList{QStringLiteral("contact"), QStringLiteral("enseigne"), QStringLiteral("gouvernorat"),
                              QStringLiteral("lien_maps"), QStringLiteral("nom"), QStringLiteral("remarques"),
                              QStringLiteral("sources")}));
        QVERIFY(m.texte(QStringLiteral("enseigne")).isEmpty());
        // The number 12 is kept as its written form, and with no enseigne the title has no leading
        // space.
        QCOMPARE(m.titre(), QStringLiteral("12"));
        QCOMPARE(m.format, QStringLiteral("autre"));
        QVERIFY(m.sources().isEmpty());
        QVERIFY(m.mobilier.isEmpty() && m.fichiers.isEmpty() && m.habillages.isEmpty());
        QCOMPARE(m.position, std::nullopt);
    }

    // The two parts are joined by one space only when both are non-empty, so a lone part has no
    // stray blank beside it.
    void titre_data()
    {
        QTest::addColumn<QString>("enseigne");
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("les deux") << "Alpha" << "Lac 2" << "Alpha Lac 2";
        QTest::newRow("enseigne seule") << "Alpha" << "" << "Alpha";
        QTest::newRow("nom seul") << "" << "Lac 2" << "Lac 2";
        QTest::newRow("aucun") << "" << "" << "";
        // The parts are not trimmed: the trailing space, the joining space and the leading space
        // add up to three.
        QTest::newRow("sans rognage") << "Alpha " << " Lac" << "Alpha   Lac";
    }
    void titre()
    {
        QFETCH(QString, enseigne);
        QFETCH(QString, nom);
        QJsonObject o = objet(R"({"id": 1})");
        // Inserted as Qt strings rather than pasted into JSON source, so the table can hold plain
        // text without JSON quotes.
        o.insert(QStringLiteral("enseigne"), enseigne);
        o.insert(QStringLiteral("nom"), nom);
        QTEST(Magasin::json(o).titre(), "attendu");
    }

    // Either condition is enough: being linked to a client, whatever the format, or having the
    // format "agence". A client given as null counts as no client.
    void estAgence_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("attendu");
        QTest::newRow("hypermarché d'un client") << R"({"id": 1, "format": "hypermarche", "client": 3})" << true;
        QTest::newRow("agence sans client") << R"({"id": 1, "format": "agence"})" << true;
        QTest::newRow("hypermarché seul") << R"({"id": 1, "format": "hypermarche", "client": null})" << false;
        QTest::newRow("sans format") << R"({"id": 1})" << false;
    }
    void estAgence()
    {
        QFETCH(QString, json);
        QTEST(Magasin::json(objet(json)).estAgence(), "attendu");
    }

    void dimensions()
    {
        const MobilierMagasin m = MobilierMagasin::json(reference(QStringLiteral("magasin"))
                                                            .value(u"mobilier").toArray().at(0).toObject());
        // Seules les clés de dimension connues et lisibles sont prises, dans leur ordre.
        QCOMPARE(m.dimensions.entrees, (QList<std::pair<QString, double>>{
                                           {QStringLiteral("fronton_largeur_cm"), 120.0},
                                           {QStringLiteral("bas_hauteur_cm"), 35.5}}));
        // cote() looks up one size by its key. A size that was not kept gives an empty optional,
        // not 0, so an unmeasured side cannot pass for a zero length.
        QCOMPARE(m.cote(QStringLiteral("fronton_largeur_cm")), 120.0);
        QCOMPARE(m.cote(QStringLiteral("largeur_cm")), std::nullopt);
        QCOMPARE(m.cote(QStringLiteral("profondeur_cm")), std::nullopt);

        // A piece without a type is taken as "tg". A null quantity stays empty, which differs from
        // a quantity of 0.
        const MobilierMagasin vide = MobilierMagasin::json(objet(R"({"id": 2, "quantite": null})"));
        QCOMPARE(vide.type, QStringLiteral("tg"));
        QCOMPARE(vide.quantite, std::nullopt);
        QVERIFY(vide.dimensions.estVide());
    }

    // Fixes the full list and its order: four parts with three sizes each, then the three overall
    // sizes, 4 x 3 + 3 = 15 keys. Reading follows this order, as dimensions() shows, so moving a
    // key also changes the order of the entries read.
    void champsDimensions()
    {
        const QStringList attendus{
            "fronton_largeur_cm", "fronton_hauteur_cm", "fronton_profondeur_cm", "bas_largeur_cm",
            "bas_hauteur_cm",     "bas_profondeur_cm",  "cotes_largeur_cm",      "cotes_hauteur_cm",
            "cotes_profondeur_cm", "poutres_largeur_cm", "poutres_hauteur_cm",   "poutres_profondeur_cm",
            "longueur_cm",        "largeur_cm",         "hauteur_cm",
        };
        QCOMPARE(champsDimensionsMobilier(), attendus);
        // Index 2 is the third part, matching the third group of keys above. The prefix of those
        // keys is the part's key, without its accent, while the label keeps it.
        QCOMPARE(partiesMobilier().at(2), (CleLibelle{QStringLiteral("cotes"), QStringLiteral("Côtés")}));
        QCOMPARE(dimensionsEnsembleMobilier().at(0),
                 (CleLibelle{QStringLiteral("longueur_cm"), QStringLiteral("Longueur")}));
    }

    // The result is optional so that an unknown type can be told from a type with a list of sizes.
    void champsDuType_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<std::optional<QStringList>>("attendu");
        using Cles = std::optional<QStringList>;
        QTest::newRow("cp") << "cp" << Cles({"longueur_cm", "largeur_cm", "hauteur_cm"});
        QTest::newRow("vitrine") << "vitrine" << Cles({"largeur_cm", "hauteur_cm"});
        QTest::newRow("mur") << "mur" << Cles({"largeur_cm", "hauteur_cm"});
        // Three parts with three sizes each make nine keys. The overall sizes are not used for
        // this type.
        QTest::newRow("tg") << "tg"
                            << Cles({"fronton_largeur_cm", "fronton_hauteur_cm", "fronton_profondeur_cm",
                                     "bas_largeur_cm", "bas_hauteur_cm", "bas_profondeur_cm", "cotes_largeur_cm",
                                     "cotes_hauteur_cm", "cotes_profondeur_cm"});
        // Also nine keys, but the base comes before the fronton and the beams replace the sides.
        // The order belongs to the type and does not follow the general list.
        QTest::newRow("ac") << "ac"
                            << Cles({"bas_largeur_cm", "bas_hauteur_cm", "bas_profondeur_cm", "fronton_largeur_cm",
                                     "fronton_hauteur_cm", "fronton_profondeur_cm", "poutres_largeur_cm",
                                     "poutres_hauteur_cm", "poutres_profondeur_cm"});
        QTest::newRow("inconnu") << "gondole" << Cles();
        QTest::newRow("vide") << "" << Cles();
        // The type is compared exactly, so "TG" is unknown although "tg" exists.
        QTest::newRow("majuscules") << "TG" << Cles();
    }
    void champsDuType()
    {
        QFETCH(QString, type);
        // The namespace is needed: this slot has the same name and would hide the function inside
        // the class. The same holds for the other calls written with modeles:: in this class.
        QTEST(modeles::champsDuType(type), "attendu");
    }

    // Covers typed or pasted coordinates. The comma may be a separator or a decimal mark, so these
    // rows settle how each form is split; anything doubtful gives no position.
    void lirePositionTexte_data()
    {
        QTest::addColumn<QString>("texte");
        QTest::addColumn<std::optional<Position>>("attendu");
        using P = std::optional<Position>;
        const P tunis = Position{36.8093, 10.1368};
        QTest::newRow("virgule et espace") << "36.8093, 10.1368" << tunis;
        // Here the commas are decimal marks and the semicolon separates, giving 36.8093 and
        // 10.1368.
        QTest::newRow("virgules décimales et point-virgule") << "36,8093;10,1368" << tunis;
        QTest::newRow("virgule décimale et espace") << "36,8093 10,1368" << tunis;
        QTest::newRow("blancs autour") << "  36.8093 ,\t10.1368  " << tunis;
        // With commas alone, the middle one separates and the outer two are decimal marks: 36,8093
        // then 10,1368.
        QTest::newRow("quatre virgules") << "36,8093,10,1368" << tunis;
        QTest::newRow("négatif") << "-33.9 151.2" << P(Position{-33.9, 151.2});
        // The limits themselves are accepted: 90 for the latitude and 180 for the longitude, and
        // their negatives in the next row.
        QTest::newRow("bornes") << "90, 180" << P(Position{90, 180});
        QTest::newRow("bornes négatives") << "-90,-180" << P(Position{-90, -180});
        QTest::newRow("entiers") << "36 10" << P(Position{36, 10});
        // Beyond a limit the whole position is refused; the value is not brought back to 90.
        QTest::newRow("latitude trop grande") << "91, 10" << P();
        QTest::newRow("longitude trop grande") << "10, 181" << P();
        QTest::newRow("quatre chiffres") << "1000.5, 10" << P();
        // A minus sign is accepted but a plus sign is not.
        QTest::newRow("signe plus") << "+36.8, 10.1" << P();
        // 3e1 would be 30, which is within the limits, yet the exponent form is refused: the check
        // bears on the writing as well as on the value.
        QTest::newRow("exposant") << "3e1, 10" << P();
        QTest::newRow("nombre seul") << "36.8093" << P();
        QTest::newRow("deux séparateurs") << "36.8;;10.1" << P();
        // A decimal point must be followed by at least one digit.
        QTest::newRow("point final") << "36., 10" << P();
        QTest::newRow("trois nombres") << "36.8 10.1 5" << P();
        QTest::newRow("vide") << "" << P();
        QTest::newRow("mots") << "Lac 2, Tunis" << P();
    }
    void lirePositionTexte()
    {
        QFETCH(QString, texte);
        QTEST(modeles::lirePositionTexte(texte), "attendu");
    }

    void textePosition_data()
    {
        QTest::addColumn<Position>("position");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("Tunis") << Position{36.8093, 10.1368} << "36.809300,10.136800";
        QTest::newRow("négative") << Position{-33.9, 151.2} << "-33.900000,151.200000";
        // Six decimals are kept with rounding, not truncation: 1.23456789 gives 1.234568. A whole
        // number is padded with zeros.
        QTest::newRow("arrondi") << Position{1.23456789, 0} << "1.234568,0.000000";
    }
    void textePosition()
    {
        QFETCH(Position, position);
        // La langue française de l'application ne change pas le séparateur décimal.
        const QLocale avant;
        QLocale::setDefault(QLocale(QLocale::French, QLocale::Tunisia));
        const QString texte = modeles::textePosition(position);
        // Restored before the comparison, because QTEST leaves the function when it fails. Placed
        // after it, a failure would leave the French locale in force for the tests that follow.
        QLocale::setDefault(avant);
        QTEST(texte, "attendu");
    }

    // The rows follow the order of preference: a stored link, then the position, then a search
    // built from the names, the gouvernorat and the country.
    void lienGoogleMaps_data()
    {
        QTest::addColumn<QString>("enseigne");
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QString>("gouvernorat");
        QTest::addColumn<QString>("lienMaps");
        QTest::addColumn<std::optional<Position>>("position");
        QTest::addColumn<QString>("attendu");
        const std::optional<Position> aucune;
        const std::optional<Position> tunis = Position{36.8093, 10.1368};
        const QString recherche = QStringLiteral("https://www.google.com/maps/search/?api=1&query=");

        // Blanks and the line break around the stored link are removed, and the link wins although
        // a position is given.
        QTest::newRow("lien enregistré rogné") << "Alpha" << "Lac 2" << "Tunis" << "  https://maps.example.tn/l/1 \n"
                                               << tunis << "https://maps.example.tn/l/1";
        // A stored link made of blanks counts as none, so the position is used. The explicit
        // QString matches the column's type exactly, which Qt Test requires of each value added to
        // a row.
        QTest::newRow("position") << "Alpha" << "Lac 2" << "Tunis" << "   " << tunis
                                  << QString(recherche + QStringLiteral("36.809300%2C10.136800"));
        // Brackets and the slash are dropped and the blanks left behind are merged: the search
        // reads "Alpha Centre Lac 2, Tunisie", with + for a space and %2C for a comma.
        QTest::newRow("enseigne et nom nettoyés") << "Alpha (Centre)" << "Lac / 2" << "" << "" << aucune
                                                  << QString(recherche + QStringLiteral("Alpha+Centre+Lac+2%2C+Tunisie"));
        QTest::newRow("avec gouvernorat") << "Alpha (Centre)" << "Lac / 2" << "Ariana" << "" << aucune
                                          << QString(recherche + QStringLiteral("Alpha+Centre+Lac+2%2C+Ariana%2C+Tunisie"));
        QTest::newRow("enseigne seule") << "Alpha" << "" << "Sfax" << "" << aucune
                                        << QString(recherche + QStringLiteral("Alpha%2C+Sfax%2C+Tunisie"));
        // With nothing to search for, the link is still built: the query is then a comma, a space
        // and the country.
        QTest::newRow("ni enseigne ni nom") << "" << "" << "" << "" << aucune << QString(recherche + QStringLiteral("%2C+Tunisie"));
        // The accent is encoded in UTF-8 as %C3%A9, and the ampersand as %26, without which it
        // would end the query parameter. The hyphen is kept.
        QTest::newRow("accents et signes") << "Café & Cie" << "Ksar-Hellal" << "" << "" << aucune
                                           << QString(recherche + QStringLiteral("Caf%C3%A9+%26+Cie+Ksar-Hellal%2C+Tunisie"));
    }
    void lienGoogleMaps()
    {
        QFETCH(QString, enseigne);
        QFETCH(QString, nom);
        QFETCH(QString, gouvernorat);
        QFETCH(QString, lienMaps);
        QFETCH(std::optional<Position>, position);
        QFETCH(QString, attendu);
        // The arguments are not in the order of the columns: the gouvernorat and the link come
        // before the name. The first four are all texts, so a swap would compile and show only in
        // the results.
        const QUrl lien = modeles::lienGoogleMaps(enseigne, gouvernorat, lienMaps, nom, position);
        QVERIFY(lien.isValid());
        QCOMPARE(lien.toString(QUrl::FullyEncoded), attendu);
    }

    void rechercheLisible()
    {
        // La recherche se relit telle qu'écrite par le formulaire : l'espace en « + ».
        const QUrl lien = modeles::lienGoogleMaps(QStringLiteral("Alpha"), QStringLiteral("Tunis"), QString(),
                                                  QStringLiteral("Lac 2"), std::nullopt);
        QCOMPARE(lien.host(), QStringLiteral("www.google.com"));
        QCOMPARE(lien.path(), QStringLiteral("/maps/search/"));
        QCOMPARE(QUrlQuery(lien).queryItemValue(QStringLiteral("api")), QStringLiteral("1"));
        // QUrlQuery does not turn + into a space, so the pluses written in the link are still
        // there when it is read back.
        QCOMPARE(rechercheEncodee(lien), QStringLiteral("Alpha+Lac+2%2C+Tunis%2C+Tunisie"));
    }

    void lienIllisible()
    {
        // The bracket opens an IPv6 host that is never closed, which makes the URL invalid for
        // QUrl.
        const QString illisible = QStringLiteral("http://[maps");
        QVERIFY_THROWS_EXCEPTION(ErreurDecodage, modeles::lienGoogleMaps({}, {}, illisible, {}, std::nullopt));
        // Le magasin se lit quand même ; seul son lien échoue.
        QJsonObject o = objet(R"({"id": 1, "enseigne": "Alpha"})");
        o.insert(QStringLiteral("lien_maps"), illisible);
        // Reading the record keeps the link as plain text. The URL is built when lien() is called,
        // so one bad link does not prevent a list of stores from loading.
        const MagasinResume resume = MagasinResume::json(o);
        QVERIFY_THROWS_EXCEPTION(ErreurDecodage, resume.lien());
        const Magasin magasin = Magasin::json(o);
        QVERIFY_THROWS_EXCEPTION(ErreurDecodage, magasin.lien());
    }

    // Same reading as for any such table: true means the value must be refused, false that it is
    // tolerated. Here ids, counts and the client number are strict, whereas texts accept other
    // kinds and keep their written form.
    void genres_data()
    {
        // Defines the columns, and so has to come before the first row.
        aide::colonnesGenres();
        const auto ligne = aide::genre;
        ligne("résumé sans id", "resume", "id", "", true);
        ligne("résumé id texte", "resume", "id", R"("21")", true);
        ligne("résumé compte texte", "resume", "nb_tg", R"("4")", true);
        ligne("résumé compte décimal", "resume", "nb_fichiers", "5.5", true);
        ligne("résumé client texte", "resume", "client", R"("14")", true);
        ligne("résumé enseigne nombre", "resume", "enseigne", "12", false);
        ligne("résumé nom liste", "resume", "nom", "[1]", false);
        ligne("résumé format booléen", "resume", "format", "false", false);
        // An unreadable coordinate is tolerated; the summary is not refused because of it.
        ligne("résumé latitude illisible", "resume", "latitude", R"("nord")", false);

        ligne("magasin sans id", "magasin", "id", "", true);
        ligne("magasin client décimal", "magasin", "client", "14.5", true);
        // A piece of furniture without an id refuses the whole store, not just that piece.
        ligne("magasin mobilier sans id", "magasin", "mobilier", R"([{"type": "tg"}])", true);
        ligne("magasin mobilier quantité décimale", "magasin", "mobilier", R"([{"id": 1, "quantite": 2.5}])", true);
        ligne("magasin mobilier quantité texte", "magasin", "mobilier", R"([{"id": 1, "quantite": "2"}])", true);
        ligne("magasin mobilier libellé nombre", "magasin", "mobilier", R"([{"id": 1, "type_libelle": 3}])", false);
        // A person given as an object needs an id, even when nested in a piece of furniture. A
        // plain text in that place is tolerated, as the "créé par texte" row shows.
        ligne("magasin mobilier mesuré par sans id", "magasin", "mobilier", R"([{"id": 1, "mesure_par": {}}])",
              true);
        ligne("magasin fichier id texte", "magasin", "fichiers", R"([{"id": "300"}])", true);
        ligne("magasin fichier créé par sans id", "magasin", "fichiers", R"([{"id": 1, "cree_par": {}}])", true);
        ligne("magasin fichier nom nombre", "magasin", "fichiers", R"([{"id": 1, "nom": 4}])", false);
        ligne("magasin habillage sans id", "magasin", "habillages", R"([{"reference": "T-1"}])", true);
        ligne("magasin habillage client nombre", "magasin", "habillages", R"([{"id": 1, "client": 3}])", false);
        ligne("magasin créé par sans id", "magasin", "cree_par", R"({"nom": "X"})", true);
        ligne("magasin créé par texte", "magasin", "cree_par", R"("X")", false);
        ligne("magasin zone nombre", "magasin", "zone", "3", false);
        // An object in place of the list is tolerated, although it looks like a valid piece of
        // furniture.
        ligne("magasin mobilier objet", "magasin", "mobilier", R"({"id": 1})", false);
        // Reading succeeds, in line with lienIllisible(): the fault appears only when lien() is
        // called.
        ligne("magasin lien illisible", "magasin", "lien_maps", "\"http://[maps\"", false);
    }
    void genres() { aide::verifierGenre(reference, decoder); }
};

// Needs no display, as it starts a QCoreApplication. The generated .moc file has to be included
// after the class it describes.
QTEST_GUILESS_MAIN(TestModelesMagasins)
#include "tst_modeles_magasins.moc"
