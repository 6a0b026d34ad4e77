// Les chemins du stock du serveur local, en HTTPS dans le processus du test : la liste des
// articles et des fournisseurs, puis chaque saisie sur un article avec ses refus (400 avec
// « detail » et « erreurs », 403 sans le droit, 404) et le mouvement qu'elle écrit au journal.

#include "banc_serveur_local.h"

#include <QEventLoop>
#include <QFile>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTimer>
#include <QtTest>

using serveur_local::Atelier;
using serveur_local::ServeurLocal;
using test::Resultat;

namespace {

// Finds the object with this id by a linear search. An unknown id gives an empty object, whose
// numbers then read as 0 and strings as empty, so a comparison with a non-zero value fails. It
// needs no more than an "id" key, and so serves for suppliers too.
QJsonObject articleDe(const QJsonArray &liste, int id)
{
    for (const QJsonValue &v : liste)
        if (v.toObject().value(QStringLiteral("id")).toInt() == id)
            return v.toObject();
    return {};
}

} // namespace

// Loads the workshop data once and starts a server on a fresh copy for each test and data row. The
// expected numbers therefore count from the loaded data, whatever another test has posted.
class TestServeurLocalStock : public QObject, public test::BancServeurLocal
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void listes();
    void saisies_data();
    void saisies();
    void nouveauFournisseur();
    void journal();
    void pieces();

private:
    std::unique_ptr<Atelier> _modele;
};

void TestServeurLocalStock::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("orvane.serveur.info=false"));
    // The date is passed explicitly so that loading receives the same one on each run.
    _modele = Atelier::charger(QStringLiteral(SERVEUR_LOCAL_DONNEES), QDate(2026, 3, 5));
}

void TestServeurLocalStock::init()
{
    // The server takes ownership of a copy, which keeps the stock at its starting values for the
    // next row.
    demarrer(std::make_unique<Atelier>(*_modele));
}

void TestServeurLocalStock::cleanup()
{
    arreter();
}

void TestServeurLocalStock::listes()
{
    const QByteArray jeton = connecter(QStringLiteral("youssef"));
    const Resultat articles = appeler("GET", QStringLiteral("stock/articles/"), jeton);
    QCOMPARE(articles.statut, 200);
    // Des rouleaux, une matière au mètre, des plaques, des encres et des consommables, certains
    // sous leur seuil, et un rouleau sans longueur connue.
    QSet<QString> formes, etats;
    bool sansMetrage = false;
    for (const QJsonValue &v : articles.liste()) {
        const QJsonObject a = v.toObject();
        formes.insert(a.value(QStringLiteral("forme")).toString());
        etats.insert(a.value(QStringLiteral("etat")).toString());
        // isNull is false for an absent key, so the roll must carry metrage_m with an explicit
        // null.
        sansMetrage |= a.value(QStringLiteral("forme")) == QStringLiteral("rouleau") && a.value(QStringLiteral("metrage_m")).isNull();
    }
    QCOMPARE(formes, (QSet<QString>{"rouleau", "metre", "plaque", "encre", "unite"}));
    QCOMPARE(etats, (QSet<QString>{"ok", "sous_seuil", "a_commander"}));
    QVERIFY(sansMetrage);
    // Article 13 is tied to machine 1; the rows that put a part into a machine rely on this same
    // article.
    QCOMPARE(articleDe(articles.liste(), 13).value(QStringLiteral("machine")).toInt(), 1);

    const Resultat fournisseurs = appeler("GET", QStringLiteral("stock/fournisseurs/"), jeton);
    QCOMPARE(fournisseurs.statut, 200);
    QCOMPARE(fournisseurs.liste().size(), 3);
    QCOMPARE(fournisseurs.liste().first().toObject().value(QStringLiteral("nom")).toString(), QStringLiteral("Découpe Laser Sahel"));
    // Without a token the reply is 401, distinct from the 403 given to an account that is known
    // but lacks the right.
    QCOMPARE(appeler("GET", QStringLiteral("stock/articles/")).statut, 401);
}

// Each row gives a request, the expected reply, then the state it must leave. In a refused row the
// stock column holds the unchanged starting stock and the movement type is empty.
void TestServeurLocalStock::saisies_data()
{
    QTest::addColumn<QString>("qui");
    QTest::addColumn<QString>("chemin");
    QTest::addColumn<QJsonObject>("corps");
    QTest::addColumn<int>("statut");
    QTest::addColumn<QString>("detail");      // le détail d'un refus
    QTest::addColumn<double>("stock");        // le stock de l'article après la saisie
    QTest::addColumn<QString>("mouvement");   // le type du mouvement écrit ; vide : aucun
    QTest::addColumn<double>("quantite");     // sa quantité signée

    // This variable is the JSON key "note", reused in the bodies below; it is not the text of a
    // note.
    const QString note = QStringLiteral("note");
    // Rolls are converted to the stock unit: article 1 starts at 140 and three rolls add 150, so
    // 50 per roll, which gives 290.
    QTest::newRow("réception en rouleaux")
        << "mehdi" << "stock/articles/1/reception/"
        << QJsonObject{{"nombre_rouleaux", 3}, {"montant_ht", "135.000"}, {"fournisseur", 3}, {"document", "BL-7"}, {note, ""}}
        << 200 << "" << 290.0 << "entree" << 150.0;
    // The same article received by quantity: 140 + 120 = 260, with no conversion.
    QTest::newRow("réception en quantité")
        << "mehdi" << "stock/articles/1/reception/" << QJsonObject{{"quantite", "120.00"}, {"document", ""}, {note, ""}}
        << 200 << "" << 260.0 << "entree" << 120.0;
    // Article 11 has no known roll length, so a number of rolls cannot be turned into a quantity
    // and its stock stays at 7.5.
    QTest::newRow("rouleaux d'un article sans longueur")
        << "mehdi" << "stock/articles/11/reception/" << QJsonObject{{"nombre_rouleaux", 2}, {"document", ""}, {note, ""}}
        << 400 << "Données invalides." << 7.5 << "" << 0.0;
    // A reception is given in rolls or as a quantity; sending both is refused even though here one
    // roll does equal 50.
    QTest::newRow("rouleaux et quantité ensemble")
        << "mehdi" << "stock/articles/1/reception/" << QJsonObject{{"nombre_rouleaux", 1}, {"quantite", "50.00"}}
        << 400 << "Données invalides." << 140.0 << "" << 0.0;
    QTest::newRow("quantité nulle")
        << "mehdi" << "stock/articles/1/reception/" << QJsonObject{{"quantite", "0.00"}}
        << 400 << "Données invalides." << 140.0 << "" << 0.0;
    QTest::newRow("réception sans le droit")
        << "karim" << "stock/articles/1/reception/" << QJsonObject{{"quantite", "1.00"}}
        << 403 << "Votre rôle ne permet pas cette action." << 140.0 << "" << 0.0;
    // The stock in this row is not compared, since article 999 does not exist.
    QTest::newRow("article inconnu")
        << "mehdi" << "stock/articles/999/reception/" << QJsonObject{{"quantite", "1.00"}}
        << 404 << "Article introuvable." << 140.0 << "" << 0.0;
    // The body gives the counted stock, not a difference. The server works out the signed
    // movement: 52.5 - 60 = -7.5.
    QTest::newRow("inventaire")
        << "mehdi" << "stock/articles/2/inventaire/" << QJsonObject{{"stock_compte", "52.50"}, {note, "compté"}}
        << 200 << "" << 52.5 << "ajustement" << -7.5;
    // Zero is a valid count, unlike the zero quantity refused for a reception: it empties the
    // stock with a movement of -60.
    QTest::newRow("inventaire à zéro")
        << "mehdi" << "stock/articles/2/inventaire/" << QJsonObject{{"stock_compte", "0.00"}, {note, ""}}
        << 200 << "" << 0.0 << "ajustement" << -60.0;
    QTest::newRow("inventaire négatif")
        << "mehdi" << "stock/articles/2/inventaire/" << QJsonObject{{"stock_compte", "-1.00"}}
        << 400 << "Données invalides." << 60.0 << "" << 0.0;
    // The loss is sent as a positive number and logged as a negative one: 22 - 2.25 = 19.75.
    QTest::newRow("perte")
        << "mehdi" << "stock/articles/4/perte/" << QJsonObject{{"quantite", "2.25"}, {note, "rouleau abîmé"}}
        << 200 << "" << 19.75 << "gache" << -2.25;
    // 30 is more than the 22 in stock, so nothing is withdrawn and the message quotes what is
    // there.
    QTest::newRow("perte plus grande que le stock")
        << "mehdi" << "stock/articles/4/perte/" << QJsonObject{{"quantite", "30.00"}, {note, ""}}
        << 400 << "La perte dépasse le stock : 22 ml en stock." << 22.0 << "" << 0.0;
    // Article 13 starts with one unit, so this row also shows that the stock may go down to
    // exactly zero.
    QTest::newRow("mise en machine")
        << "mehdi" << "stock/articles/13/mise-en-machine/" << QJsonObject{{"quantite", "1.00"}, {note, ""}}
        << 200 << "" << 0.0 << "sortie" << -1.0;
    QTest::newRow("mise en machine d'un rouleau")
        << "mehdi" << "stock/articles/1/mise-en-machine/" << QJsonObject{{"quantite", "1.00"}}
        << 400 << "Seules les encres et pièces de machine se mettent en machine." << 140.0 << "" << 0.0;
    QTest::newRow("mise en machine sans imprimer ni gérer le stock")
        << "youssef" << "stock/articles/13/mise-en-machine/" << QJsonObject{{"quantite", "1.00"}}
        << 403 << "Votre rôle ne permet pas cette action." << 1.0 << "" << 0.0;
}

void TestServeurLocalStock::saisies()
{
    QFETCH(QString, qui);
    QFETCH(QString, chemin);
    QFETCH(QJsonObject, corps);
    QFETCH(int, statut);
    QFETCH(QString, detail);
    QFETCH(double, stock);
    QFETCH(QString, mouvement);
    QFETCH(double, quantite);

    const QByteArray jeton = connecter(qui);
    // Stops here if the login failed; otherwise the wrong status further on would hide the real
    // cause.
    QVERIFY(!jeton.isEmpty());
    // The server runs inside the test process, so its journal can be read directly. The size is
    // taken before the request to measure what that request adds.
    const qsizetype avant = _serveur->atelier().mouvements.items.size();
    const Resultat r = appeler("POST", chemin, jeton, corps);
    QCOMPARE(r.statut, statut);
    // The article id is the third field of the path: "stock/articles/13/perte/" gives 13.
    const int id = chemin.section(QLatin1Char('/'), 2, 2).toInt();
    if (statut == 200) {
        QCOMPARE(r.objet().value(QStringLiteral("id")).toInt(), id);
        QCOMPARE(r.objet().value(QStringLiteral("stock")).toDouble(), stock);
    } else {
        QCOMPARE(r.objet().value(QStringLiteral("detail")).toString(), detail);
        // The list of errors is required for invalid data; refusals with 403 or 404 are checked on
        // their detail alone.
        if (statut == 400)
            QVERIFY(!r.objet().value(QStringLiteral("erreurs")).toArray().isEmpty());
    }
    // The stock is read again through the list, so the test covers what was stored and not just
    // the reply to the entry. The unknown article has nothing to read back.
    if (id != 999) {
        const Resultat liste = appeler("GET", QStringLiteral("stock/articles/"), jeton);
        QCOMPARE(articleDe(liste.liste(), id).value(QStringLiteral("stock")).toDouble(), stock);
    }
    // Une saisie acceptée écrit un seul mouvement ; un refus n'en écrit aucun.
    const auto &mouvements = _serveur->atelier().mouvements.items;
    QCOMPARE(mouvements.size(), avant + (mouvement.isEmpty() ? 0 : 1));
    if (!mouvement.isEmpty()) {
        // New movements are appended at the end of the stored list. Here "article" is a plain id,
        // whereas the journal path returns an object for it.
        const QJsonObject m = mouvements.last();
        QCOMPARE(m.value(QStringLiteral("type")).toString(), mouvement);
        QCOMPARE(m.value(QStringLiteral("quantite")).toDouble(), quantite);
        QCOMPARE(m.value(QStringLiteral("article")).toInt(), id);
    }
}

// Un sous-traitant créé depuis un élément devient un fournisseur ; le nom est exigé et le droit
// de gérer le stock aussi.
void TestServeurLocalStock::nouveauFournisseur()
{
    const QByteArray imprimeur = connecter(QStringLiteral("mehdi"));
    // The spaces around the name must be trimmed before it is stored: "  Atelier Nord " comes back
    // as "Atelier Nord".
    const Resultat cree = appeler("POST", QStringLiteral("stock/fournisseurs/"), imprimeur,
                                  QJsonObject{{QStringLiteral("nom"), QStringLiteral("  Atelier Nord ")}});
    QCOMPARE(cree.statut, 201);
    QCOMPARE(cree.objet().value(QStringLiteral("nom")).toString(), QStringLiteral("Atelier Nord"));
    const int id = cree.objet().value(QStringLiteral("id")).toInt();
    QVERIFY(id > 0);
    const Resultat liste = appeler("GET", QStringLiteral("stock/fournisseurs/"), imprimeur);
    // The loaded data holds three suppliers, so one creation makes four.
    QCOMPARE(liste.liste().size(), 4);
    QCOMPARE(articleDe(liste.liste(), id).value(QStringLiteral("nom")).toString(), QStringLiteral("Atelier Nord"));

    // A name made of spaces is empty once trimmed, and is refused as if it were missing.
    QCOMPARE(appeler("POST", QStringLiteral("stock/fournisseurs/"), imprimeur,
                     QJsonObject{{QStringLiteral("nom"), QStringLiteral("   ")}}).statut, 400);
    // The name is valid here, so the refusal can come from nothing but the missing right.
    QCOMPARE(appeler("POST", QStringLiteral("stock/fournisseurs/"), connecter(QStringLiteral("leila")),
                     QJsonObject{{QStringLiteral("nom"), QStringLiteral("Sans droit")}}).statut, 403);
}

// Qt Test runs the slots in the order of the class declaration, so defining some of them after
// this macro does not change the sequence.
QTEST_MAIN(TestServeurLocalStock)
#include "tst_serveur_local_stock.moc"

void TestServeurLocalStock::journal()
{
    const QByteArray direction = connecter(QStringLiteral("samia"));
    // Plusieurs centaines de mouvements, cinquante par page, du plus récent au plus ancien.
    const Resultat p1 = appeler("GET", QStringLiteral("stock/mouvements/?page=1&taille=50"), direction);
    QCOMPARE(p1.statut, 200);
    QVERIFY(p1.objet().value(QStringLiteral("count")).toInt() >= 300);
    const QJsonArray premiere = p1.objet().value(QStringLiteral("results")).toArray();
    QCOMPARE(premiere.size(), 50);
    QVERIFY(!p1.objet().value(QStringLiteral("next")).isNull());
    const Resultat p2 = appeler("GET", QStringLiteral("stock/mouvements/?page=2&taille=50"), direction);
    const QJsonArray seconde = p2.objet().value(QStringLiteral("results")).toArray();
    // Ids must keep falling across the page boundary. This also shows that the second page does
    // not begin by repeating the last movement of the first.
    QVERIFY(premiere.last().toObject().value(QStringLiteral("id")).toInt()
            > seconde.first().toObject().value(QStringLiteral("id")).toInt());
    const QJsonObject m = premiere.first().toObject();
    QVERIFY(m.value(QStringLiteral("article")).toObject().contains(QStringLiteral("designation")));
    QVERIFY(!m.value(QStringLiteral("type_libelle")).toString().isEmpty());

    // Filtres par type et par article ; la dernière page n'a pas de suivante.
    const Resultat gache = appeler("GET", QStringLiteral("stock/mouvements/?type=gache&article=2&page=1&taille=50"), direction);
    QCOMPARE(gache.statut, 200);
    const QJsonArray pertes = gache.objet().value(QStringLiteral("results")).toArray();
    // Without this check an empty reply would skip the loop and pass unnoticed.
    QVERIFY(!pertes.isEmpty());
    for (const QJsonValue &v : pertes)
        QCOMPARE(v.toObject().value(QStringLiteral("type")).toString(), QStringLiteral("gache"));
    // A null "next" means the filtered movements fit on one page of 50.
    QVERIFY(gache.objet().value(QStringLiteral("next")).isNull());
    // Pages are numbered from 1, so page 0 is an invalid request and not an empty page.
    QCOMPARE(appeler("GET", QStringLiteral("stock/mouvements/?page=0"), direction).statut, 400);

    // Les coûts unitaires ne vont qu'à qui voit les coûts.
    const auto avecCout = [&](const QByteArray &jeton) {
        const Resultat r = appeler("GET", QStringLiteral("stock/mouvements/?type=entree&page=1&taille=50"), jeton);
        for (const QJsonValue &v : r.objet().value(QStringLiteral("results")).toArray())
            if (v.toObject().value(QStringLiteral("cout_unitaire")).isDouble())
                return true;
        return false;
    };
    // The positive case comes first: it proves that entries with a cost exist on this page,
    // without which a false for the second account would prove little.
    QVERIFY(avecCout(direction));
    QVERIFY(!avecCout(connecter(QStringLiteral("mehdi"))));
}

void TestServeurLocalStock::pieces()
{
    const QByteArray jeton = connecter(QStringLiteral("samia"));
    QCOMPARE(appeler("GET", QStringLiteral("stock/pieces/"), connecter(QStringLiteral("karim"))).statut, 403);
    const Resultat liste = appeler("GET", QStringLiteral("stock/pieces/"), jeton);
    QCOMPARE(liste.statut, 200);
    QSet<QString> etats, unites;
    for (const QJsonValue &v : liste.liste()) {
        const QJsonObject p = v.toObject();
        etats.insert(p.value(QStringLiteral("etat")).toString());
        for (const QJsonValue &l : p.value(QStringLiteral("lignes")).toArray())
            unites.insert(l.toObject().value(QStringLiteral("unite")).toString());
    }
    QCOMPARE(etats, (QSet<QString>{"a_verifier", "receptionnee"}));
    // For units the four listed ones must be present but others may appear, unlike the states just
    // above, which must match exactly.
    QVERIFY(unites.contains(QStringLiteral("inconnue")) && unites.contains(QStringLiteral("metre_carre"))
            && unites.contains(QStringLiteral("rouleau")) && unites.contains(QStringLiteral("plaque")));

    // Sends a file as a multipart form and waits for the reply. The request is built by hand
    // because the appeler calls in these tests carry a JSON body.
    const auto deposer = [&](const QByteArray &nom) {
        auto *envoi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        QHttpPart fichier;
        fichier.setHeader(QNetworkRequest::ContentDispositionHeader,
                          QByteArray("form-data; name=\"fichier\"; filename=\"" + nom + "\""));
        fichier.setBody("%PDF-1.4 exemple");
        envoi->append(fichier);
        QNetworkRequest r(QUrl(QStringLiteral("https://127.0.0.1:%1/api/v1/stock/pieces/").arg(_port)));
        r.setSslConfiguration(_tls);
        r.setRawHeader("Authorization", "Bearer " + jeton);
        QNetworkReply *reponse = _reseau->post(r, envoi);
        // The multipart must outlive the transfer, so it is handed to the reply, which exists only
        // once post has returned. Deleting the reply then deletes it too.
        envoi->setParent(reponse);
        // The spy can be set after post because the signal comes from the event loop, which does
        // not run before wait.
        QSignalSpy fin(reponse, &QNetworkReply::finished);
        fin.wait(15000);
        // The status and body are read before the reply is released. If the 15 seconds pass
        // without an answer the status reads as 0, which fails the comparisons below.
        Resultat resultat{reponse->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reponse->readAll()};
        reponse->deleteLater();
        return resultat;
    };
    // Both deposits send the same PDF-like body, so the file name alone explains why this one is
    // refused.
    QCOMPARE(deposer("script.sh").statut, 400);
    // Le nom envoyé ne devient jamais un chemin.
    const Resultat lue = deposer("../../facture mars.PDF");
    QCOMPARE(lue.statut, 201);
    const QJsonObject piece = lue.objet();
    const int id = piece.value(QStringLiteral("id")).toInt();
    QCOMPARE(piece.value(QStringLiteral("etat")).toString(), QStringLiteral("a_verifier"));
    QCOMPARE(piece.value(QStringLiteral("est_image")), QJsonValue(false));
    // The address is built from the id the server gave, with a lower-case extension; neither the
    // folders nor the words of the sent name remain in it.
    QCOMPARE(piece.value(QStringLiteral("url")).toString(), QStringLiteral("/media/pieces/piece-%1.pdf").arg(id));
    QCOMPARE(piece.value(QStringLiteral("lignes")).toArray().size(), 4);

    QCOMPARE(appeler("POST", QStringLiteral("stock/pieces/%1/relire/").arg(id), jeton, QJsonObject{}).statut, 200);
    // The supplier is null and a new name is given instead, so the reception has to create it. One
    // line is counted in rolls and the other as a quantity, the two forms an ordinary reception
    // accepts separately.
    const QJsonObject corps{
        {"type", "bl"}, {"fournisseur", QJsonValue()}, {"nouveau_fournisseur", "Plasti Sud"}, {"numero", "BL 1"},
        {"date_piece", "2026-03-04"},
        {"lignes", QJsonArray{QJsonObject{{"article", 4}, {"nombre_rouleaux", 3}, {"montant_ht", "930.000"},
                                          {"libelle", "Vinyle"}, {"reference", ""}},
                              QJsonObject{{"article", 12}, {"quantite", "20.00"}, {"libelle", "Film"}, {"reference", ""}}}}};
    const Resultat recue = appeler("POST", QStringLiteral("stock/pieces/%1/receptionner/").arg(id), jeton, corps);
    QCOMPARE(recue.statut, 200);
    QCOMPARE(recue.objet().value(QStringLiteral("etat")).toString(), QStringLiteral("receptionnee"));
    QCOMPARE(recue.objet().value(QStringLiteral("fournisseur_nom")).toString(), QStringLiteral("Plasti Sud"));
    const QJsonArray lignes = recue.objet().value(QStringLiteral("lignes")).toArray();
    // The deposit proposed four lines and the body confirms two: the lines sent at reception
    // replace the proposed ones.
    QCOMPARE(lignes.size(), 2);
    // Three rolls of article 4 become 150 in stock, so 50 per roll.
    QCOMPARE(lignes.at(0).toObject().value(QStringLiteral("quantite_stock")).toDouble(), 150.0);
    // Les mouvements écrits renvoient à la pièce.
    const Resultat journal = appeler("GET", QStringLiteral("stock/mouvements/?article=4&page=1&taille=50"), jeton);
    // The journal starts with the most recent movement, so the first result for article 4 is the
    // one this reception has just written.
    QCOMPARE(journal.objet().value(QStringLiteral("results")).toArray().first().toObject().value(QStringLiteral("piece")).toInt(), id);
    // Une pièce réceptionnée ne se relit, ne se reçoit ni ne se supprime plus.
    QCOMPARE(appeler("DELETE", QStringLiteral("stock/pieces/%1/").arg(id), jeton).statut, 400);
    // The same body that was accepted a moment ago is refused the second time, which keeps the
    // goods from entering the stock twice.
    QCOMPARE(appeler("POST", QStringLiteral("stock/pieces/%1/receptionner/").arg(id), jeton, corps).statut, 400);
    // Une pièce à vérifier se supprime.
    QCOMPARE(appeler("DELETE", QStringLiteral("stock/pieces/2/"), jeton).statut, 204);
    // Piece 2 comes from the loaded data. Reading it again checks that it is gone, and the
    // deletion touches this test's copy alone.
    QCOMPARE(appeler("GET", QStringLiteral("stock/pieces/2/"), jeton).statut, 404);
}
