// Enregistrements du stock et des machines.

#include "aide_modeles.h"

#include "api/modeles/stock.h"

#include <QTest>

#include <functional>

using namespace modeles;
using aide::avec;
using aide::fixture;
using aide::objet;

namespace {

// Signature matters here: genres passes this function by name to aide::verifierGenre, so it must
// keep taking a key and returning the untouched record from the "stock" fixture.
QJsonObject reference(const QString &cle)
{
    return fixture(QStringLiteral("stock"), cle);
}

// La fabrique de chaque enregistrement de la famille, par nom de clé du fichier de tests.
void decoder(const QString &cle, const QJsonObject &o)
{
    // Built once, on the first call. Each entry drops the decoded record because callers only care
    // whether json() throws. A record family added to genres_data needs an entry here too.
    static const QMap<QString, std::function<void(const QJsonObject &)>> fabriques{
        {QStringLiteral("article"), [](const QJsonObject &x) { ArticleStock::json(x); }},
        {QStringLiteral("type"), [](const QJsonObject &x) { TypeMatiere::json(x); }},
        {QStringLiteral("fournisseur"), [](const QJsonObject &x) { Fournisseur::json(x); }},
        {QStringLiteral("piece"), [](const QJsonObject &x) { PieceFournisseur::json(x); }},
        {QStringLiteral("mouvement"), [](const QJsonObject &x) { MouvementStock::json(x); }},
        {QStringLiteral("machine"), [](const QJsonObject &x) { Machine::json(x); }},
    };
    // QMap::value gives an empty std::function for an unknown key, and calling that throws
    // std::bad_function_call. A mistyped key therefore raises an exception that has nothing to do
    // with decoding.
    fabriques.value(cle)(o);
}

} // namespace

// Qt Test runs each private slot as a test, except those ending in _data, which fill the table for
// the slot of the same name. Tests with a table run once per row. Rows carry raw JSON text that
// aide::avec puts into a base record, so a string value needs its own quotes inside the C++
// literal.
class TestModelesStock : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The expected values mirror the "article" fixture, so the two must change together.
    // referencesSouples and genres start from the same fixture.
    void articleComplet()
    {
        const ArticleStock a = ArticleStock::json(reference(QStringLiteral("article")));
        QCOMPARE(a.id, 12);
        QCOMPARE(a.type_nom, QStringLiteral("Vinyle monomère"));
        QCOMPARE(a.designation, QStringLiteral("Vinyle blanc brillant 137"));
        QCOMPARE(a.unite, QStringLiteral("m"));
        QCOMPARE(a.stock, 75.5);
        QCOMPARE(a.seuil_alerte, 50.0);
        QCOMPARE(a.etat, QStringLiteral("sous_seuil"));
        QCOMPARE(a.autonomie_jours, 9.5);
        QCOMPARE(a.type, 4);
        // A roll answers yes to both rouleau() and aLaize(), since the latter also covers material
        // sold by the metre; formes_data has the full table.
        QVERIFY(a.rouleau() && a.aLaize() && !a.auMetre() && !a.encre());
        QVERIFY(a.imprimable);
        QCOMPARE(a.laize_cm, 137.0);
        QCOMPARE(a.metrage_m, 50.0);
        // A missing dimension must stay nullopt. Reading it as 0 would make an unknown width look
        // like a measured one.
        QCOMPARE(a.largeur_cm, std::nullopt);
        QCOMPARE(a.hauteur_cm, std::nullopt);
        QCOMPARE(a.epaisseur_mm, 0.08);
        QCOMPARE(a.reference, QStringLiteral("VMB-137"));
        QCOMPARE(a.fournisseur, 2);
        // The figures agree with each other: 75.5 m of stock at a width of 1.37 m is 103.435 m²,
        // and 75.5 at 4.25 each is the 320.875 expected for valeur_stock.
        QCOMPARE(a.stock_m2, 103.435);
        QCOMPARE(a.cout_unitaire, 4.25);
        QCOMPARE(a.valeur_stock, 320.875);
        QCOMPARE(a.consommation_30j, 240.0);
        QVERIFY(!a.actif);
        QCOMPARE(a.machine, std::nullopt);
        QCOMPARE(a.machine_nom, std::nullopt);
        // Stock divided by the length of one roll, here 1.51 rolls; partial rolls are kept, not
        // rounded.
        QCOMPARE(a.bobines(), 75.5 / 50);
    }

    // With nothing but an id, texts come out empty, the three plain quantities are 0 and the
    // optional members are nullopt. Two defaults are not neutral: etat becomes "ok" and actif
    // becomes true.
    void articleMinimal()
    {
        const ArticleStock a = ArticleStock::json(objet(QStringLiteral(R"({"id": 3})")));
        QCOMPARE(a.id, 3);
        QVERIFY(a.type_nom.isEmpty() && a.designation.isEmpty() && a.unite.isEmpty() && a.forme.isEmpty());
        QVERIFY(a.reference.isEmpty());
        QCOMPARE(a.stock, 0.0);
        QCOMPARE(a.seuil_alerte, 0.0);
        QCOMPARE(a.consommation_30j, 0.0);
        QCOMPARE(a.etat, QStringLiteral("ok"));
        QVERIFY(a.actif);
        QVERIFY(!a.imprimable);
        // A braced list in a range-for needs a single element type, so only the optional decimals
        // can be grouped. The integer references type, fournisseur and machine have another type
        // and are compared separately below.
        for (const auto &nombre : {a.autonomie_jours, a.laize_cm, a.metrage_m, a.largeur_cm, a.hauteur_cm,
                                   a.epaisseur_mm, a.stock_m2, a.cout_unitaire, a.valeur_stock})
            QCOMPARE(nombre, std::nullopt);
        QCOMPARE(a.type, std::nullopt);
        QCOMPARE(a.fournisseur, std::nullopt);
        QCOMPARE(a.machine, std::nullopt);
        QCOMPARE(a.machine_nom, std::nullopt);
        // Without a shape or a roll length there is nothing to divide by, so the result is nullopt
        // and not 0 rolls.
        QCOMPARE(a.bobines(), std::nullopt);
    }

    // The json column holds the member exactly as written in JSON: "7" is a number, R"("12.5")" is
    // a string, and an empty column means the member is left out.
    void stockLu_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<double>("attendu");
        QTest::newRow("nombre") << "7" << 7.0;
        QTest::newRow("texte à point") << R"("12.5")" << 12.5;
        // A decimal comma is not understood. The whole text is rejected and gives 0, not 12 or
        // 12.5, and no exception is raised.
        QTest::newRow("virgule décimale") << R"("12,5")" << 0.0;
        QTest::newRow("mot") << R"("beaucoup")" << 0.0;
        QTest::newRow("null") << "null" << 0.0;
        QTest::newRow("absent") << "" << 0.0;
    }
    void stockLu()
    {
        QFETCH(QString, json);
        QFETCH(double, attendu);
        QCOMPARE(ArticleStock::json(avec(objet(R"({"id": 1})"), "stock", json)).stock, attendu);
    }

    // Three reference keys times four JSON forms gives twelve rows. Only a JSON integer is kept; a
    // string, a decimal or an object reads as nullopt without failing the article, whereas the
    // same mistakes in "id" throw (see genres_data).
    void referencesSouples_data()
    {
        QTest::addColumn<QString>("cle");
        QTest::addColumn<QString>("json");
        // QFETCH must name exactly the type given to addColumn, and operator<< stores the type it
        // is handed. That is why the rows spell out std::optional<qint64>, even for the empty
        // value.
        QTest::addColumn<std::optional<qint64>>("attendu");
        for (const char *cle : {"type", "fournisseur", "machine"}) {
            QTest::addRow("%s entier", cle) << cle << "7" << std::optional<qint64>(7);
            QTest::addRow("%s texte", cle) << cle << R"("7")" << std::optional<qint64>();
            QTest::addRow("%s décimal", cle) << cle << "7.5" << std::optional<qint64>();
            QTest::addRow("%s objet", cle) << cle << R"({"id": 7})" << std::optional<qint64>();
        }
    }
    void referencesSouples()
    {
        QFETCH(QString, cle);
        QFETCH(QString, json);
        QFETCH(std::optional<qint64>, attendu);
        // The fixture already has type 4 and fournisseur 2, so a nullopt result proves that the
        // replaced member was read and rejected, not that it was missing from the start.
        const ArticleStock a = ArticleStock::json(avec(reference(QStringLiteral("article")), cle, json));
        // Any key other than "type" and "fournisseur" ends up on machine. A fourth key in the
        // table needs its own branch, or the wrong field would be compared.
        const std::optional<qint64> lu = cle == u"type" ? a.type : cle == u"fournisseur" ? a.fournisseur : a.machine;
        QCOMPARE(lu, attendu);
    }

    // bobines() is stock over metrage_m, given only for the shape "rouleau" with a positive roll
    // length. For example 75 / 50 gives 1.5.
    void bobines_data()
    {
        QTest::addColumn<QString>("forme");
        QTest::addColumn<QString>("stock");
        QTest::addColumn<QString>("metrage");
        QTest::addColumn<std::optional<double>>("attendu");
        QTest::newRow("rouleaux et demi") << "rouleau" << "75" << "50" << std::optional<double>(1.5);
        // -10 / 50 would be -0.2; a negative stock is brought up to 0 rolls, and the value stays
        // present.
        QTest::newRow("stock négatif") << "rouleau" << "-10" << "50" << std::optional<double>(0);
        // A zero, negative or missing roll length yields nullopt, which keeps the division from
        // producing an infinite or negative count.
        QTest::newRow("métrage nul") << "rouleau" << "75" << "0" << std::optional<double>();
        QTest::newRow("métrage négatif") << "rouleau" << "75" << "-5" << std::optional<double>();
        QTest::newRow("métrage absent") << "rouleau" << "75" << "" << std::optional<double>();
        // Numbers written as text still count: "50" is read as 50, so 25 / 50 gives 0.5.
        QTest::newRow("métrage en texte") << "rouleau" << "25" << R"("50")" << std::optional<double>(0.5);
        // The same 75 and 50 give 1.5 for a roll, so these two rows show that the shape alone
        // withholds the result.
        QTest::newRow("au mètre") << "metre" << "75" << "50" << std::optional<double>();
        QTest::newRow("plaque") << "plaque" << "75" << "50" << std::optional<double>();
    }
    void bobines()
    {
        QFETCH(QString, forme);
        QFETCH(QString, stock);
        QFETCH(QString, metrage);
        QFETCH(std::optional<double>, attendu);
        // forme is a bare word in the table and must be quoted to become a JSON string. stock and
        // metrage are already JSON text and go in unchanged.
        QJsonObject o = avec(objet(R"({"id": 1})"), "forme", '"' + forme + '"');
        o = avec(avec(o, "stock", stock), "metrage_m", metrage);
        QCOMPARE(ArticleStock::json(o).bobines(), attendu);
    }

    // formes() looks these columns up by name through QTEST, so renaming one here means changing
    // the string there as well.
    void formes_data()
    {
        QTest::addColumn<QString>("forme");
        QTest::addColumn<bool>("rouleau");
        QTest::addColumn<bool>("encre");
        QTest::addColumn<bool>("auMetre");
        QTest::addColumn<bool>("aLaize");
        QTest::newRow("rouleau") << "rouleau" << true << false << false << true;
        QTest::newRow("metre") << "metre" << false << false << true << true;
        QTest::newRow("encre") << "encre" << false << true << false << false;
        QTest::newRow("plaque") << "plaque" << false << false << false << false;
        // Shapes are compared with their case: "Rouleau" matches none of the four predicates, and
        // the unknown shape is accepted without an exception.
        QTest::newRow("majuscules") << "Rouleau" << false << false << false << false;
    }
    void formes()
    {
        QFETCH(QString, forme);
        const ArticleStock a = ArticleStock::json(avec(objet(R"({"id": 1})"), "forme", '"' + forme + '"'));
        // QTEST compares with the named column of the current row, which is why only forme is
        // fetched explicitly.
        QTEST(a.rouleau(), "rouleau");
        QTEST(a.encre(), "encre");
        QTEST(a.auMetre(), "auMetre");
        QTEST(a.aLaize(), "aLaize");
    }

    // "actif", "est_image" et "a_stocker" sont vrais sauf pour le JSON false ; "imprimable" n'est vrai que pour true.
    void drapeaux_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("saufFaux");
        QTest::addColumn<bool>("seulementVrai");
        QTest::newRow("true") << "true" << true << true;
        QTest::newRow("false") << "false" << false << false;
        QTest::newRow("absent") << "" << true << false;
        QTest::newRow("null") << "null" << true << false;
        // The test is on the JSON type, not on the meaning of the text. The string "false" is not
        // the JSON value false, so actif stays true, and the string "true" does not switch
        // imprimable on.
        QTest::newRow("texte false") << R"("false")" << true << false;
        QTest::newRow("texte true") << R"("true")" << true << false;
        QTest::newRow("zéro") << "0" << true << false;
        QTest::newRow("un") << "1" << true << false;
    }
    void drapeaux()
    {
        QFETCH(QString, json);
        QFETCH(bool, saufFaux);
        QFETCH(bool, seulementVrai);
        const QJsonObject base = objet(R"({"id": 1})");
        QCOMPARE(ArticleStock::json(avec(base, "actif", json)).actif, saufFaux);
        QCOMPARE(PieceFournisseur::json(avec(base, "est_image", json)).est_image, saufFaux);
        // This one starts from an empty object because LignePiece decodes without an id; the other
        // records here would throw without it.
        QCOMPARE(LignePiece::json(avec({}, "a_stocker", json)).a_stocker, saufFaux);
        QCOMPARE(ArticleStock::json(avec(base, "imprimable", json)).imprimable, seulementVrai);
        QCOMPARE(TypeMatiere::json(avec(base, "imprimable", json)).imprimable, seulementVrai);
    }

    // The braces used for FormatArticle fill its members in declaration order, so reordering the
    // struct changes what is being compared.
    void typeMatiere()
    {
        const TypeMatiere t = TypeMatiere::json(reference(QStringLiteral("type")));
        QCOMPARE(t.id, 4);
        QCOMPARE(t.nom, QStringLiteral("Vinyle monomère"));
        QCOMPARE(t.forme, QStringLiteral("rouleau"));
        QCOMPARE(t.unite, QStringLiteral("m"));
        QVERIFY(t.imprimable);
        QCOMPARE(t.machine, 7);
        QCOMPARE(t.machine_nom, QStringLiteral("Mimaki JV150"));
        // L'élément qui n'est pas un objet est sauté.
        QCOMPARE(t.formats.size(), 2);
        QCOMPARE(t.formats[0], (FormatArticle{41, 137.0, 50.0, std::nullopt, std::nullopt, std::nullopt, 2.0}));
        // A format without an id is still kept, with nullopt in its place; only an id of the wrong
        // kind makes decoding fail.
        QCOMPARE(t.formats[1], (FormatArticle{std::nullopt, 160.0, std::nullopt, std::nullopt, std::nullopt, 0.1, 0.0}));

        // formats is an object here, not a list. Its "results" member is not unwrapped and the
        // list stays empty. Note that a missing forme defaults to "rouleau" for a type, while an
        // article leaves it empty.
        const TypeMatiere vide = TypeMatiere::json(objet(R"({"id": 5, "formats": {"results": []}})"));
        QCOMPARE(vide.forme, QStringLiteral("rouleau"));
        QCOMPARE(vide.unite, QStringLiteral("u"));
        QVERIFY(vide.formats.isEmpty());
        QVERIFY(vide.nom.isEmpty());
    }

    void fournisseur()
    {
        const Fournisseur f = Fournisseur::json(reference(QStringLiteral("fournisseur")));
        QCOMPARE(f, (Fournisseur{2, QStringLiteral("Signal Distribution"), QStringLiteral("Mme Ben Salah"),
                                 QStringLiteral("71 234 567"), QStringLiteral("contact@signal.tn"),
                                 QStringLiteral("Livraison le jeudi")}));
        // A null e-mail and the missing members all end up as empty texts, so nothing
        // distinguishes them after decoding.
        QCOMPARE(Fournisseur::json(objet(R"({"id": 9, "email": null})")), (Fournisseur{9, {}, {}, {}, {}, {}}));
    }

    // Covers the header of the document first, then its two lines. Both come from a single json()
    // call, which decodes the nested lines and the person who imported it.
    void pieceFournisseur()
    {
        const PieceFournisseur p = PieceFournisseur::json(reference(QStringLiteral("piece")));
        QCOMPARE(p.id, 30);
        QCOMPARE(p.type, QStringLiteral("bl"));
        QCOMPARE(p.type_libelle, QStringLiteral("Bon de livraison"));
        QCOMPARE(p.etat, QStringLiteral("receptionne"));
        QVERIFY(!p.aVerifier());
        QCOMPARE(p.fournisseur, 2);
        QCOMPARE(p.fournisseur_nom, QStringLiteral("Signal Distribution"));
        QCOMPARE(p.fournisseur_lu, QStringLiteral("SIGNAL DISTRIB."));
        QCOMPARE(p.numero, QStringLiteral("BL-0912"));
        // A document date is expected as a local date, while the import time below is expected as
        // a UTC instant. Swapping the two helpers would shift the expected value on a machine
        // outside UTC.
        QCOMPARE(p.date_piece, aide::local(2025, 3, 10));
        QCOMPARE(p.montant_ht, 1250.5);
        QCOMPARE(p.remarque, QStringLiteral("Carton abîmé"));
        QVERIFY(p.erreur_lecture.isEmpty());
        QCOMPARE(p.doublon, std::nullopt);
        QCOMPARE(p.nom_fichier, QStringLiteral("bl-0912.pdf"));
        QVERIFY(!p.est_image);
        QCOMPARE(p.url, QStringLiteral("/media/pieces/bl-0912.pdf"));
        QCOMPARE(p.importe_par,
                 (Personne{5, QStringLiteral("Sami Trabelsi"), QStringLiteral("ST"), QStringLiteral("Magasinier")}));
        QCOMPARE(p.importe_le, aide::utc(2025, 3, 10, 9, 15));
        // The state is "receptionne" although nobody is recorded as receiver. Each member is taken
        // as it comes; json() does not check one against the other.
        QCOMPARE(p.receptionne_par, std::nullopt);
        QCOMPARE(p.receptionne_le, std::nullopt);
        QCOMPARE(p.titre(), QStringLiteral("Bon de livraison n° BL-0912"));

        QCOMPARE(p.lignes.size(), 2);
        const LignePiece &ligne = p.lignes[0];
        QCOMPARE(ligne.libelle, QStringLiteral("Vinyle blanc 137x50"));
        QCOMPARE(ligne.reference, QStringLiteral("VMB-137"));
        QCOMPARE(ligne.quantite, 2.0);
        QCOMPARE(ligne.unite, QStringLiteral("rouleau"));
        QCOMPARE(ligne.unite_lue, QStringLiteral("RLX"));
        QCOMPARE(ligne.metrage_rouleau_m, 50.0);
        QCOMPARE(ligne.prix_unitaire_ht, 212.5);
        // 2 rolls at 212.5 make 425, and 2 rolls of 50 m make the 100 m expected in
        // quantite_stock.
        QCOMPARE(ligne.montant_ht, 425.0);
        QVERIFY(ligne.a_stocker);
        QCOMPARE(ligne.article, 12);
        QCOMPARE(ligne.designation, QStringLiteral("Vinyle blanc brillant 137"));
        QCOMPARE(ligne.unite_stock, QStringLiteral("m"));
        QCOMPARE(ligne.origine, QStringLiteral("reference"));
        QCOMPARE(ligne.nombre_rouleaux, 2);
        QCOMPARE(ligne.quantite_stock, 100.0);
        QVERIFY(ligne.remarque.isEmpty());

        // A line that is not to be stocked carries no article, no quantity and no roll count.
        // These are nullopt, not 0, and the line itself stays in the list.
        const LignePiece &port = p.lignes[1];
        QVERIFY(!port.a_stocker);
        QCOMPARE(port.unite, QStringLiteral("inconnue"));
        QCOMPARE(port.article, std::nullopt);
        QCOMPARE(port.nombre_rouleaux, std::nullopt);
        QCOMPARE(port.quantite, std::nullopt);
    }

    // A document with only an id counts as an invoice still to be checked, since the default state
    // "a_verifier" is the one aVerifier() recognises. est_image is true because only a JSON false
    // turns it off.
    void pieceParDefaut()
    {
        const PieceFournisseur p = PieceFournisseur::json(objet(R"({"id": 1})"));
        QCOMPARE(p.type, QStringLiteral("facture"));
        QCOMPARE(p.etat, QStringLiteral("a_verifier"));
        QVERIFY(p.aVerifier());
        QVERIFY(p.est_image);
        QVERIFY(p.lignes.isEmpty());
        QVERIFY(p.url.isEmpty());
    }

    // The title is the label, followed by " n° " and the number only when the number is not empty.
    // Nothing is trimmed, so an empty label leaves a leading space.
    void titrePiece_data()
    {
        QTest::addColumn<QString>("libelle");
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("avec numéro") << "Facture" << "F12" << "Facture n° F12";
        QTest::newRow("numéro vide") << "Facture" << "" << "Facture";
        QTest::newRow("libellé vide") << "" << "F12" << " n° F12";
    }
    void titrePiece()
    {
        QFETCH(QString, libelle);
        QFETCH(QString, numero);
        QJsonObject o = objet(R"({"id": 1})");
        // The columns hold plain text, not JSON, so they are inserted directly; going through avec
        // would require adding quotes.
        o.insert(QStringLiteral("type_libelle"), libelle);
        o.insert(QStringLiteral("numero"), numero);
        QTEST(PieceFournisseur::json(o).titre(), "attendu");
    }

    void mouvement()
    {
        const MouvementStock m = MouvementStock::json(reference(QStringLiteral("mouvement")));
        QCOMPARE(m.date, aide::utc(2025, 3, 11, 13, 30));
        QCOMPARE(m.article.id, 12);
        QCOMPARE(m.article.designation, QStringLiteral("Vinyle blanc brillant 137"));
        QCOMPARE(m.type, QStringLiteral("consommation"));
        QCOMPARE(m.type_libelle, QStringLiteral("Consommation"));
        // The quantity is signed: a consumption is negative, and 75.5 is what remains after the
        // 12.5 were taken out.
        QCOMPARE(m.quantite, -12.5);
        QCOMPARE(m.stock_apres, 75.5);
        // utilisateur is an optional dereferenced without a check, so the fixture must keep a user
        // on this record.
        QCOMPARE(m.utilisateur->nom, QStringLiteral("Karim Jaziri"));
        // La référence numérique devient son texte ; le titre absent reste vide.
        QCOMPARE(m.travail, (ReferenceTravail{240, QStringLiteral("2025120"), QString()}));
        QCOMPARE(m.fournisseur, std::nullopt);
        QVERIFY(m.document.isEmpty());
        QCOMPARE(m.note, QStringLiteral("Impression bâche"));
        QCOMPARE(m.cout_unitaire, 4.25);
        QCOMPARE(m.piece, std::nullopt);
    }

    // A travail that is not an object is dropped without failing the movement. Once it is an
    // object, its id becomes mandatory, which genres_data covers.
    void travailDuMouvement_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("present");
        QTest::newRow("nombre") << "240" << false;
        QTest::newRow("texte") << R"("2025-120")" << false;
        QTest::newRow("null") << "null" << false;
        QTest::newRow("absent") << "" << false;
        QTest::newRow("objet") << R"({"id": 240})" << true;
    }
    void travailDuMouvement()
    {
        QFETCH(QString, json);
        QFETCH(bool, present);
        const MouvementStock m = MouvementStock::json(avec(reference(QStringLiteral("mouvement")), "travail", json));
        QCOMPARE(m.travail.has_value(), present);
    }

    void machine()
    {
        const Machine m = Machine::json(reference(QStringLiteral("machine")));
        QCOMPARE(m.id, 7);
        QCOMPARE(m.nom, QStringLiteral("Mimaki JV150-160"));
        QCOMPARE(m.nom_court, QStringLiteral("JV150"));
        QCOMPARE(m.code, QStringLiteral("MJV"));
        QCOMPARE(m.laize_max_cm, 160.0);
        QCOMPARE(m.statut, QStringLiteral("maintenance"));
        QCOMPARE(m.note_statut, QStringLiteral("Têtes à nettoyer"));
        QCOMPARE(m.file_attente, 3);
        QCOMPARE(m.elements_en_file, 11);
        QCOMPARE(m.m2_en_file, 42.5);
        QCOMPARE(m.m2_mois, 318.0);
        QCOMPARE(m.cout_encre_m2, 2.8);
        QCOMPARE(m.cout_machine_m2, std::nullopt);
        QCOMPARE(m.vitesse_m2_h, 12.5);
        // Consistent with the two values above: 42.5 m² at 12.5 m² per hour is 3.4 hours, or 204
        // minutes.
        QCOMPARE(m.minutes_en_file, 204);

        const Machine vide = Machine::json(objet(R"({"id": 2})"));
        QCOMPARE(vide.statut, QStringLiteral("ok"));
        QCOMPARE(vide.file_attente, 0);
        QCOMPARE(vide.m2_mois, 0.0);
        // An absent duration is nullopt, so "no estimate" can be told apart from an empty queue,
        // whose counters fall to 0.
        QCOMPARE(vide.minutes_en_file, std::nullopt);
    }

    // Each name replaces the other when it is missing, in both directions. With neither, both are
    // empty and decoding still succeeds.
    void nomsMachine_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QString>("nomCourt");
        QTest::newRow("les deux") << R"({"id": 1, "nom": "Mimaki JV150", "nom_court": "JV150"})"
                                  << "Mimaki JV150" << "JV150";
        QTest::newRow("nom court seul") << R"({"id": 1, "nom_court": "JV150"})" << "JV150" << "JV150";
        QTest::newRow("nom seul") << R"({"id": 1, "nom": "Mimaki JV150"})" << "Mimaki JV150" << "Mimaki JV150";
        QTest::newRow("nom null") << R"({"id": 1, "nom": null, "nom_court": "JV150"})" << "JV150" << "JV150";
        // Null counts as missing and triggers the replacement, but an empty string is a real
        // value: nom stays empty even though a short name exists.
        QTest::newRow("nom vide") << R"({"id": 1, "nom": "", "nom_court": "JV150"})" << "" << "JV150";
        QTest::newRow("aucun") << R"({"id": 1})" << "" << "";
    }
    void nomsMachine()
    {
        QFETCH(QString, json);
        const Machine m = Machine::json(objet(json));
        QTEST(m.nom, "nom");
        QTEST(m.nom_court, "nomCourt");
    }

    // Règles d'échec : un membre d'un mauvais genre fait échouer l'enregistrement,
    // sauf les nombres, drapeaux, dates, personnes et membres lus avec tolérance.
    void genres_data()
    {
        // Declares the columns that the rows fill, so it has to run before the first row.
        aide::colonnesGenres();
        const auto ligne = aide::genre;
        // The arguments are the row name, the record key, the member to replace, its JSON text
        // (empty to remove it) and whether decoding must fail.
        ligne("article sans id", "article", "id", "", true);
        ligne("article id texte", "article", "id", R"("12")", true);
        ligne("article id décimal", "article", "id", "12.5", true);
        ligne("article id null", "article", "id", "null", true);
        ligne("article désignation nombre", "article", "designation", "12", true);
        ligne("article état booléen", "article", "etat", "true", true);
        ligne("article nom de machine nombre", "article", "machine_nom", "7", true);
        // Null passes for a text member while a number does not: null means no text, a number
        // means the wrong kind.
        ligne("article désignation null", "article", "designation", "null", false);
        ligne("article type texte", "article", "type", R"("7")", false);
        ligne("article stock objet", "article", "stock", R"({"m": 3})", false);
        ligne("article actif texte", "article", "actif", R"("non")", false);

        ligne("type nom nombre", "type", "nom", "3", true);
        // One bad id inside the list fails the whole type, although an unreadable stock in the
        // same place, two rows further down, is tolerated.
        ligne("type format d'id texte", "type", "formats", R"([{"id": "41"}])", true);
        ligne("type format désignation nombre", "type", "formats", R"([{"designation": 5}])", true);
        ligne("type format stock illisible", "type", "formats", R"([{"stock": "beaucoup"}])", false);
        ligne("type formats objet", "type", "formats", R"({"id": 1})", false);
        ligne("type machine texte", "type", "machine", R"("7")", false);
        ligne("type nom de machine nombre", "type", "machine_nom", "7", true);

        ligne("fournisseur e-mail nombre", "fournisseur", "email", "1", true);
        ligne("fournisseur sans id", "fournisseur", "id", "", true);

        ligne("pièce libellé d'état nombre", "piece", "etat_libelle", "3", true);
        ligne("pièce doublon booléen", "piece", "doublon", "true", true);
        ligne("pièce ligne à unité nombre", "piece", "lignes", R"([{"unite": 3}])", true);
        ligne("pièce ligne à mouvement texte", "piece", "lignes", R"([{"mouvement": "88"}])", false);
        // A person given as an object must have an id, or the document fails. A person given as
        // plain text is simply ignored, as the next row shows.
        ligne("pièce importée par sans id", "piece", "importe_par", R"({"nom": "Sami"})", true);
        ligne("pièce importée par texte", "piece", "importe_par", R"("Sami")", false);
        ligne("pièce date illisible", "piece", "date_piece", R"("10/03/2025")", false);
        ligne("pièce fournisseur texte", "piece", "fournisseur", R"("2")", false);

        ligne("mouvement sans id", "mouvement", "id", "", true);
        ligne("mouvement id texte", "mouvement", "id", R"("501")", true);
        // The article is mandatory in a movement: missing, given as text or lacking an id, it
        // fails each time. travail, below, fails only when it is an object with a bad or missing
        // id.
        ligne("mouvement sans article", "mouvement", "article", "", true);
        ligne("mouvement article texte", "mouvement", "article", R"("Vinyle")", true);
        ligne("mouvement article sans id", "mouvement", "article", R"({"designation": "Vinyle"})", true);
        ligne("mouvement travail d'id texte", "mouvement", "travail", R"({"id": "240"})", true);
        ligne("mouvement travail sans id", "mouvement", "travail", R"({"reference": "T-1"})", true);
        ligne("mouvement travail nombre", "mouvement", "travail", "240", false);
        ligne("mouvement fournisseur nombre", "mouvement", "fournisseur", "2", true);
        ligne("mouvement pièce texte", "mouvement", "piece", R"("30")", false);

        // The machine's counters are strict integers, so text and decimals both fail. Its
        // measurements, such as the speed in the last row, are read leniently.
        ligne("machine file d'attente texte", "machine", "file_attente", R"("2")", true);
        ligne("machine file d'attente décimale", "machine", "file_attente", "2.5", true);
        ligne("machine minutes texte", "machine", "minutes_en_file", R"("204")", true);
        ligne("machine nom nombre", "machine", "nom", "12", true);
        ligne("machine nom court nombre", "machine", "nom_court", "12", true);
        ligne("machine libellé d'état nombre", "machine", "statut_libelle", "1", true);
        ligne("machine vitesse illisible", "machine", "vitesse_m2_h", R"("rapide")", false);
    }
    // Hands over the two steps the check needs: how to fetch a valid record and how to decode it
    // once a member has been changed.
    void genres() { aide::verifierGenre(reference, decoder); }
};

// Creates a main() around QCoreApplication, so no display is needed. The .moc include that follows
// is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestModelesStock)
#include "tst_modeles_stock.moc"
