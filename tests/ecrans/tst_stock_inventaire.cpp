// L'inventaire de plusieurs articles hors écran contre le serveur de test : les comptes
// retenus et le libellé du bouton, l'ordre des envois, l'arrêt au premier échec et la
// reprise, et la page fermée pendant l'envoi, qui n'arrête pas les envois et laisse la
// fenêtre dire ce qui n'est pas parti.

#include "ecrans/stock_inventaire.h"

#include "theme.h"
#include "widgets/champs.h"

#include "support/fenetre_essai.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using modeles::ArticleStock;
using test::attendreQue;
using test::Banc;
using test::Fenetre;
using test::objetJson;
using test::ReponseScriptee;
using test::utilisateur;

namespace {

ArticleStock article(qint64 id, const QString &forme, const QString &nom)
{
    return ArticleStock::json(QJsonObject{{"id", id}, {"designation", nom}, {"unite", "ml"}, {"forme", forme}, {"stock", 4}});
}

// Dans l'ordre donné à la page : une plaque avant des rouleaux, pour que l'ordre des
// groupes diffère de celui de la liste.
QList<ArticleStock> articles()
{
    return {article(1, "plaque", "Forex 3 mm"), article(2, "rouleau", "Bâche 320"), article(3, "rouleau", "Vinyle 137"),
            article(4, "encre", "Encre cyan"),  article(5, "unite", "Œillets"),     article(6, "autre", "Inconnu")};
}

struct Essai {
    Banc banc;
    Fenetre fenetre;
    QPointer<EcranInventaire> page;
    std::optional<QVariant> fermeture;

    Essai()
    {
        banc.connecte(utilisateur(1, {{"droits", QJsonArray{"gerer_stock"}}}));
        for (qint64 id = 1; id <= 6; ++id)
            banc.serveur.route("POST", QStringLiteral("/api/v1/stock/articles/%1/inventaire/").arg(id),
                               ReponseScriptee::json(test::texteJson(QJsonObject{{"id", id}})));
        const Services services = banc.services();
        pousser(services);
        QVERIFY(attendreQue([&] { return (page = fenetre.cadre.findChild<EcranInventaire *>()) && page->isVisible(); }));
    }

    void pousser(Services services)
    {
        [](Essai *e, Services s) -> QCoro::Task<> {
            PageOrvane p{[s](QWidget *parent) { return new EcranInventaire(s, articles(), parent); }};
            const QVariant v = co_await e->fenetre.navigateur->pousser(std::move(p));
            e->fermeture = v;
        }(this, services);
    }

    void taper(qint64 id, const QString &texte) { QTest::keyClicks(page->champ(id)->ligne(), texte); }

    QList<qint64> envoyes() const
    {
        QList<qint64> liste;
        for (const test::RequeteRecue &r : banc.serveur.requetes())
            if (r.methode == "POST")
                liste.append(r.chemin.section(u'/', 5, 5).toLongLong());
        return liste;
    }
};

} // namespace

class TestStockInventaire : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { appliquerTheme(*qobject_cast<QApplication *>(QCoreApplication::instance())); }

    void comptesRetenus_data()
    {
        QTest::addColumn<QStringList>("textes"); // un par article 1 à 5
        QTest::addColumn<QString>("libelle");
        QTest::addColumn<QList<double>>("comptes");
        QTest::newRow("rien") << QStringList{"", "", "", "", ""} << QStringLiteral("Enregistrer l’inventaire")
                              << QList<double>{};
        QTest::newRow("un") << QStringList{"", "12", "", "", ""} << QStringLiteral("Enregistrer l’inventaire (1 article)")
                            << QList<double>{12};
        QTest::newRow("zéro, groupes et virgule")
            << QStringList{"0", "1 250,5", "", "3", ""} << QStringLiteral("Enregistrer l’inventaire (3 articles)")
            << QList<double>{0, 1250.5, 3};
        QTest::newRow("lettres et négatif ignorés") << QStringList{"abc", "-2", "7", "", ""}
                                                    << QStringLiteral("Enregistrer l’inventaire (1 article)")
                                                    << QList<double>{7};
    }
    void comptesRetenus()
    {
        QFETCH(QStringList, textes);
        QFETCH(QString, libelle);
        QFETCH(QList<double>, comptes);
        Essai e;
        // L'article d'une autre forme n'a pas de champ.
        QVERIFY(!e.page->champ(6));
        for (qint64 id = 1; id <= 5; ++id)
            e.taper(id, textes.at(id - 1));
        QCOMPARE(e.page->bouton()->text(), libelle);
        QCOMPARE(e.page->bouton()->isEnabled(), !comptes.isEmpty());
        QList<double> lus;
        for (const CompteInventaire &c : e.page->saisis())
            lus.append(c.compte);
        QCOMPARE(lus, comptes);
    }

    // Trois comptes, envoyés dans l'ordre de la liste et non des groupes, puis la page se ferme.
    void enregistreDansLOrdre()
    {
        Essai e;
        e.taper(3, QStringLiteral("1 250,5"));
        e.taper(1, QStringLiteral("0"));
        e.taper(4, QStringLiteral("3"));
        QTest::keyClicks(e.page->note(), QStringLiteral("  fin de mois  "));
        QTest::mouseClick(e.page->bouton(), Qt::LeftButton);
        QVERIFY(attendreQue([&] { return e.fermeture.has_value(); }));
        QCOMPARE(e.envoyes(), (QList<qint64>{1, 3, 4}));
        const QList<test::RequeteRecue> &r = e.banc.serveur.requetes();
        QCOMPARE(r.at(r.size() - 3).corps, QByteArray(R"({"stock_compte":"0.00","note":"fin de mois"})"));
        QCOMPARE(r.at(r.size() - 2).corps, QByteArray(R"({"stock_compte":"1250.50","note":"fin de mois"})"));
        QCOMPARE(e.fenetre.message(), QStringLiteral("Inventaire enregistré : 3 articles."));
        QCOMPARE(*e.fermeture, QVariant(true));
    }

    // Un échec au troisième de cinq : les deux premiers sont vidés, le bouton compte les trois
    // autres, et un second appui les envoie dans le même ordre, avec la note par défaut.
    void echecPuisReprise()
    {
        Essai e;
        e.banc.serveur.route("POST", "/api/v1/stock/articles/3/inventaire/",
                             ReponseScriptee::json(R"({"detail": "Article verrouillé."})", 400));
        for (qint64 id = 1; id <= 5; ++id)
            e.taper(id, QString::number(id * 10));
        QTest::mouseClick(e.page->bouton(), Qt::LeftButton);
        QVERIFY(attendreQue([&] { return !e.page->occupe(); }));
        QCOMPARE(e.envoyes(), (QList<qint64>{1, 2, 3}));
        QCOMPARE(e.fenetre.message(), QStringLiteral("Article verrouillé."));
        QVERIFY(e.fenetre.messageErreur());
        QVERIFY(e.page->champ(1)->texte().isEmpty());
        QVERIFY(e.page->champ(2)->texte().isEmpty());
        QCOMPARE(e.page->champ(3)->texte(), QStringLiteral("30"));
        QCOMPARE(e.page->bouton()->text(), QStringLiteral("Enregistrer l’inventaire (3 articles)"));
        QVERIFY(!e.fermeture);

        e.banc.serveur.route("POST", "/api/v1/stock/articles/3/inventaire/", ReponseScriptee::json(R"({"id": 3})"));
        QTest::mouseClick(e.page->bouton(), Qt::LeftButton);
        QVERIFY(attendreQue([&] { return e.fermeture.has_value(); }));
        QCOMPARE(e.envoyes(), (QList<qint64>{1, 2, 3, 3, 4, 5}));
        QCOMPARE(objetJson(e.banc.serveur.derniere().corps),
                 (QJsonObject{{"stock_compte", "50.00"}, {"note", "Inventaire"}}));
        QCOMPARE(e.fenetre.message(), QStringLiteral("Inventaire enregistré : 3 articles."));
    }

    // La page fermée au premier envoi : les suivants partent quand même, un par un ; l'échec
    // du troisième s'affiche dans la fenêtre avec les articles qui ne sont pas partis.
    void fermeePendantLEnvoi()
    {
        Essai e;
        for (qint64 id = 1; id <= 5; ++id) {
            ReponseScriptee r = ReponseScriptee::json(test::texteJson(QJsonObject{{"id", id}}));
            r.delaiAvantStatutMs = id == 1 ? 400 : 30;
            if (id == 4)
                r = ReponseScriptee::json(R"({"detail": "Article verrouillé."})", 400);
            e.banc.serveur.route("POST", QStringLiteral("/api/v1/stock/articles/%1/inventaire/").arg(id), r);
        }
        for (qint64 id : {1, 2, 4, 5})
            e.taper(id, QStringLiteral("8"));
        QTest::mouseClick(e.page->bouton(), Qt::LeftButton);
        QVERIFY(attendreQue([&] { return !e.envoyes().isEmpty(); }));
        Navigateur::fermer(e.page);
        QVERIFY(attendreQue([&] { return e.fermeture.has_value() && e.page.isNull(); }));
        QVERIFY(!e.fermeture->isValid());
        QVERIFY(attendreQue([&] { return e.envoyes().size() == 3 && !e.fenetre.message().isEmpty(); }));
        QCOMPARE(e.envoyes(), (QList<qint64>{1, 2, 4}));
        QVERIFY(e.fenetre.messageErreur());
        QCOMPARE(e.fenetre.message(), QStringLiteral("Article verrouillé.\nInventaire interrompu : 2 articles non "
                                                     "enregistrés (Encre cyan, Œillets)."));
        // Rien ne part après l'échec.
        QTest::qWait(150);
        QCOMPARE(e.envoyes().size(), 3);
    }

    // Fermée pendant un envoi qui réussit : les autres partent et rien ne s'affiche.
    void fermeeSansEchec()
    {
        Essai e;
        ReponseScriptee lente = ReponseScriptee::json(R"({"id": 1})");
        lente.delaiAvantStatutMs = 400;
        e.banc.serveur.route("POST", "/api/v1/stock/articles/1/inventaire/", lente);
        e.taper(1, QStringLiteral("1"));
        e.taper(5, QStringLiteral("2"));
        QTest::mouseClick(e.page->bouton(), Qt::LeftButton);
        QVERIFY(attendreQue([&] { return !e.envoyes().isEmpty(); }));
        Navigateur::fermer(e.page);
        QVERIFY(attendreQue([&] { return e.envoyes().size() == 2; }));
        QCOMPARE(e.envoyes(), (QList<qint64>{1, 5}));
        QTest::qWait(100);
        QVERIFY(e.fenetre.message().isEmpty());
    }
};

QTEST_MAIN(TestStockInventaire)
#include "tst_stock_inventaire.moc"
