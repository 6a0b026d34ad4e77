// Les réglages du stock du serveur local, en HTTPS dans le processus du test : un type de
// matière et ses formats devenus articles, enregistré deux fois sans doublon, ses refus et
// son retrait ; les réglages d'un article ; la modification d'un fournisseur.

#include "banc_serveur_local.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QtTest>

using serveur_local::Atelier;
using test::Resultat;

namespace {

// Keeps the order of the array it is given, so two results compare equal only if the same articles
// come back in the same order. toInt() gives 0 for a missing or non-numeric field, so an article
// without a type would count as type 0.
QList<int> idsArticlesDuType(const QJsonArray &articles, int type)
{
    QList<int> ids;
    for (const QJsonValue &v : articles)
        if (v.toObject().value(QStringLiteral("type")).toInt() == type)
            ids.append(v.toObject().value(QStringLiteral("id")).toInt());
    return ids;
}

} // namespace

// Qt Test runs initTestCase once, then init, the test and cleanup for each test function and each
// data row. QObject has to stay the first base class, because moc requires it.
class TestServeurLocalStockTypes : public QObject, public test::BancServeurLocal
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Silences only the info level of this category; its warnings still reach the test output.
        QLoggingCategory::setFilterRules(QStringLiteral("orvane.serveur.info=false"));
        // The date is a constant instead of today's, so the model is loaded with the same
        // arguments on each run. init dereferences the result, which must therefore not be null.
        _modele = Atelier::charger(QStringLiteral(SERVEUR_LOCAL_DONNEES), QDate(2026, 3, 5));
    }
    // Each test starts its server on a fresh copy of the model. Without it, the removal of type 1
    // in retrait would break liste, which reads that same type.
    void init() { demarrer(std::make_unique<Atelier>(*_modele)); }
    void cleanup() { arreter(); }

    // Les types rendent leurs formats, un par article actif ; l'exemple en a quelques centaines.
    void liste()
    {
        const QByteArray jeton = connecter(QStringLiteral("mehdi"));
        const Resultat types = appeler("GET", QStringLiteral("stock/types/"), jeton);
        QCOMPARE(types.statut, 200);
        // Stays empty if no type has the id 1; the comparison of "forme" below then fails on an
        // empty string instead of passing unnoticed.
        QJsonObject frontlit;
        for (const QJsonValue &v : types.liste())
            if (v.toObject().value(QStringLiteral("id")).toInt() == 1)
                frontlit = v.toObject();
        QCOMPARE(frontlit.value(QStringLiteral("forme")).toString(), QStringLiteral("rouleau"));
        const QJsonArray formats = frontlit.value(QStringLiteral("formats")).toArray();
        QCOMPARE(formats.size(), 2);
        QCOMPARE(formats.at(0).toObject().value(QStringLiteral("id")).toInt(), 1);
        QCOMPARE(formats.at(0).toObject().value(QStringLiteral("laize_cm")).toDouble(), 320.0);
        QVERIFY(appeler("GET", QStringLiteral("stock/articles/"), jeton).liste().size() >= 250);
    }

    void enregistreDeuxFoisSansDoublon()
    {
        const QByteArray jeton = connecter(QStringLiteral("mehdi"));
        // The two formats mix the accepted spellings on purpose: a width as the text "137.0" with
        // a length of 50, then a width as the number 160 with a null length.
        const QJsonObject corps{
            {"nom", "Vinyle test"},
            {"forme", "rouleau"},
            {"unite", "u"},
            {"imprimable", true},
            {"formats", QJsonArray{QJsonObject{{"seuil_alerte", 10}, {"laize_cm", "137.0"}, {"metrage_m", 50}},
                                   QJsonObject{{"seuil_alerte", 0}, {"laize_cm", 160}, {"metrage_m", QJsonValue()}}}}};
        const Resultat cree = appeler("POST", QStringLiteral("stock/types/"), jeton, corps);
        QCOMPARE(cree.statut, 201);
        const int id = cree.objet().value(QStringLiteral("id")).toInt();
        QJsonArray formats = cree.objet().value(QStringLiteral("formats")).toArray();
        QCOMPARE(formats.size(), 2);
        // The ids, in listing order, are the reference for the rest of the test: one article for
        // each of the two formats.
        const QList<int> premiers = idsArticlesDuType(appeler("GET", QStringLiteral("stock/articles/"), jeton).liste(), id);
        QCOMPARE(premiers.size(), 2);

        // Renvoyé avec les id reçus : les mêmes articles sont mis à jour.
        QJsonObject second = corps;
        second.insert("nom", "Vinyle test bis");
        // These are the formats from the server's answer, not those of the first body: they carry
        // the ids by which the server finds the existing articles.
        second.insert("formats", formats);
        const Resultat modifie = appeler("PATCH", QStringLiteral("stock/types/%1/").arg(id), jeton, second);
        QCOMPARE(modifie.statut, 200);
        const QJsonArray articles = appeler("GET", QStringLiteral("stock/articles/"), jeton).liste();
        // If the PATCH had created articles instead of updating them, new ids would show up here
        // and the lists would differ.
        QCOMPARE(idsArticlesDuType(articles, id), premiers);
        // The loop would check nothing if the id were absent, but the comparison just above has
        // already proved that it is listed. The new name reaches the article, and the width sent
        // as "137.0" is written "137 cm".
        for (const QJsonValue &v : articles)
            if (v.toObject().value(QStringLiteral("id")).toInt() == premiers.first())
                QCOMPARE(v.toObject().value(QStringLiteral("designation")).toString(),
                         QStringLiteral("Vinyle test bis — 137 cm"));

        // Un format retiré de la liste : son article est désactivé.
        second.insert("formats", QJsonArray{formats.at(1)});
        QCOMPARE(appeler("PATCH", QStringLiteral("stock/types/%1/").arg(id), jeton, second).statut, 200);
        QCOMPARE(idsArticlesDuType(appeler("GET", QStringLiteral("stock/articles/"), jeton).liste(), id),
                 QList<int>{premiers.at(1)});
    }

    void refus_data()
    {
        // The values of each row must follow the order and the types of these columns, since
        // QFETCH reads them back by name and type.
        QTest::addColumn<QString>("compte");
        QTest::addColumn<QJsonObject>("corps");
        QTest::addColumn<int>("statut");
        QTest::newRow("sans droit") << "leila" << QJsonObject{{"nom", "X"}, {"forme", "unite"}} << 403;
        // The name is a single space, not an empty string: a name made of blanks is refused as
        // well.
        QTest::newRow("sans nom") << "mehdi" << QJsonObject{{"nom", " "}, {"forme", "unite"}} << 400;
        QTest::newRow("forme inconnue") << "mehdi" << QJsonObject{{"nom", "X"}, {"forme", "tonneau"}} << 400;
        // A roll needs at least one format; the list is present here but empty.
        QTest::newRow("rouleau sans format") << "mehdi"
                                             << QJsonObject{{"nom", "X"}, {"forme", "rouleau"}, {"formats", QJsonArray{}}}
                                             << 400;
        // The width key is present with a null value, which is refused for the form "metre".
        QTest::newRow("laize manquante")
            << "mehdi"
            << QJsonObject{{"nom", "X"}, {"forme", "metre"}, {"formats", QJsonArray{QJsonObject{{"laize_cm", QJsonValue()}}}}}
            << 400;
        // The format id 1 already belongs to type 1 of the sample data, as liste shows, so a type
        // being created cannot take it over.
        QTest::newRow("format d'un autre type")
            << "mehdi"
            << QJsonObject{{"nom", "X"}, {"forme", "rouleau"}, {"formats", QJsonArray{QJsonObject{{"id", 1}, {"laize_cm", 100}}}}}
            << 400;
    }
    void refus()
    {
        QFETCH(QString, compte);
        QFETCH(QJsonObject, corps);
        QFETCH(int, statut);
        // Each row logs in with its own account, and only the status is compared.
        QCOMPARE(appeler("POST", QStringLiteral("stock/types/"), connecter(compte), corps).statut, statut);
    }

    void retrait()
    {
        const QByteArray jeton = connecter(QStringLiteral("mehdi"));
        QCOMPARE(appeler("DELETE", QStringLiteral("stock/types/1/"), jeton).statut, 204);
        // The second removal answers 404, because the type no longer exists for the server after
        // the first.
        QCOMPARE(appeler("DELETE", QStringLiteral("stock/types/1/"), jeton).statut, 404);
        // Removing the type also takes its articles out of the listing; type 1 had two formats
        // before.
        QVERIFY(idsArticlesDuType(appeler("GET", QStringLiteral("stock/articles/"), jeton).liste(), 1).isEmpty());
        for (const QJsonValue &v : appeler("GET", QStringLiteral("stock/types/"), jeton).liste())
            QVERIFY(v.toObject().value(QStringLiteral("id")).toInt() != 1);
    }

    void reglagesDUnArticle()
    {
        const QByteArray jeton = connecter(QStringLiteral("samia"));
        // Amounts are sent as decimal text and read back below as numbers, "12.50" giving 12.5.
        // The null supplier asks for the link to be cleared.
        const Resultat r = appeler("PATCH", QStringLiteral("stock/articles/2/"), jeton,
                                   QJsonObject{{"seuil_alerte", "12.50"}, {"reference", "BF-160"}, {"fournisseur", QJsonValue()},
                                               {"cout_unitaire", "9.5000"}});
        QCOMPARE(r.statut, 200);
        QCOMPARE(r.objet().value(QStringLiteral("seuil_alerte")).toDouble(), 12.5);
        QCOMPARE(r.objet().value(QStringLiteral("reference")).toString(), QStringLiteral("BF-160"));
        // A cleared field may come back as null or be left out of the answer; both are accepted.
        QVERIFY(r.objet().value(QStringLiteral("fournisseur")).isUndefined() || r.objet().value(QStringLiteral("fournisseur")).isNull());
        QCOMPARE(r.objet().value(QStringLiteral("cout_unitaire")).toDouble(), 9.5);
        // A null cost erases the 9.5 set just before.
        const Resultat vide = appeler("PATCH", QStringLiteral("stock/articles/2/"), jeton,
                                      QJsonObject{{"seuil_alerte", "12.50"}, {"cout_unitaire", QJsonValue()}});
        QVERIFY(vide.objet().value(QStringLiteral("cout_unitaire")).isUndefined()
                || vide.objet().value(QStringLiteral("cout_unitaire")).isNull());
        // This body holds no cost, so the refusal comes from the account's lack of the right to
        // change the article at all.
        QCOMPARE(appeler("PATCH", QStringLiteral("stock/articles/2/"), connecter(QStringLiteral("leila")),
                         QJsonObject{{"seuil_alerte", "1.00"}}).statut, 403);
        // Le coût demande de voir les coûts, même à qui gère le stock.
        QCOMPARE(appeler("PATCH", QStringLiteral("stock/articles/2/"), connecter(QStringLiteral("mehdi")),
                         QJsonObject{{"seuil_alerte", "1.00"}, {"cout_unitaire", "2.0000"}}).statut, 403);
    }

    void modifierFournisseur()
    {
        const QByteArray jeton = connecter(QStringLiteral("mehdi"));
        // The contact is not part of the body and must keep its value, while the empty e-mail is a
        // real value that replaces the old one.
        const Resultat r = appeler("PATCH", QStringLiteral("stock/fournisseurs/2/"), jeton,
                                   QJsonObject{{"nom", "Alu Concept"}, {"email", ""}});
        QCOMPARE(r.statut, 200);
        QCOMPARE(r.objet().value(QStringLiteral("email")).toString(), QString());
        QCOMPARE(r.objet().value(QStringLiteral("contact")).toString(), QStringLiteral("Sami Ferchichi"));
        // A name of two spaces is refused in a modification too, although leaving the name out is
        // allowed.
        QCOMPARE(appeler("PATCH", QStringLiteral("stock/fournisseurs/2/"), jeton, QJsonObject{{"nom", "  "}}).statut, 400);
    }

private:
    // Loaded once and only copied afterwards; the servers work on the copies, so it stays as
    // loaded.
    std::unique_ptr<Atelier> _modele;
};

// Generates the main function that runs the class. The .moc file has to be included after it
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestServeurLocalStockTypes)
#include "tst_serveur_local_stock_types.moc"
