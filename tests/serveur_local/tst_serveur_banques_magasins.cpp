// La fiche d'un magasin du serveur local, par la vraie façade du client : le mobilier ajouté,
// mesuré et supprimé, les fichiers envoyés, servis avec le jeton, renommés, retypés et
// supprimés, le refus d'un fichier trop gros et les droits.

#include "api/client.h"
#include "api/orvane.h"
#include "session.h"
#include "support/appareil_factice.h"
#include "support/attente.h"
#include "support/coffre_factice.h"

#include "banc_serveur_local_client.h"

#include <QLoggingCategory>
#include <QtTest>

using modeles::FichierVehicule;
using modeles::Magasin;
using serveur_local::Atelier;
using serveur_local::ServeurLocal;

// Checks what hangs on a shop, its furniture and its files, through the client facade and a local
// server. The writing calls for furniture and files return the whole shop, so the tests read the
// result in the answer and compare list sizes with those noted beforehand. statutDe turns a
// refusal into a status number that can be compared in one line. The model is loaded once for the
// class and each test gets its own bench; the furniture and file tests remove what they add.
class TestServeurBanquesMagasins : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("orvane.serveur.info=false"));
        _modele = Atelier::charger(QStringLiteral(SERVEUR_LOCAL_DONNEES), QDate(2026, 3, 5));
        // The limit is lowered to 65,536 bytes so that a small buffer is enough to exceed it; the
        // "trop gros" row of refus_data depends on this value.
        _modele->tailleMaxEnvoi = 64 * 1024;
    }
    void init() { _banc = std::make_unique<test::BancFacade>(*_modele); }
    // The bench is released after each test, while the model it was built on still exists.
    void cleanup() { _banc.reset(); }

    // Les fiches d'exemple portent des fichiers de chaque type ; les photos se lisent avec le jeton.
    void fichiersExemple()
    {
        connecter(QStringLiteral("karim"));
        const Magasin lac = test::attendre(_banc->orvane->magasin(11));
        QSet<QString> types;
        bool image = false;
        for (const FichierVehicule &f : lac.fichiers) {
            types.insert(f.type);
            image |= f.est_image;
        }
        // The set must match exactly: a sample file of a fourth type, or a missing one, makes this
        // fail.
        QCOMPARE(types, (QSet<QString>{"gabarit", "photo", "autre"}));
        QVERIFY(image);
        // The result of the search is dereferenced directly, which is valid only because the
        // previous check has shown that an image exists.
        const FichierVehicule photo = *std::find_if(lac.fichiers.begin(), lac.fichiers.end(),
                                                    [](const FichierVehicule &f) { return f.est_image; });
        const QByteArray octets = test::attendre(_banc->orvane->fichier(photo.url));
        // A PNG file begins with the byte 0x89 followed by "PNG", so this shows that real image
        // data came back and not an error page.
        QVERIFY(octets.startsWith("\x89PNG"));
    }

    // Adds a piece of furniture to shop 13, clears one of its dimensions, tries a negative one,
    // then deletes it so that the shop ends with its initial count.
    void mobilier()
    {
        connecter(QStringLiteral("karim"));
        const qsizetype avant = test::attendre(_banc->orvane->magasin(13)).mobilier.size();
        Corps corps{{QStringLiteral("type"), QStringLiteral("cp")},
                    {QStringLiteral("nom"), QStringLiteral(" CP promo ")},
                    {QStringLiteral("remarque"), QString()},
                    {QStringLiteral("quantite"), 3},
                    {QStringLiteral("longueur_cm"), QStringLiteral("120.0")},
                    {QStringLiteral("largeur_cm"), QJsonValue(QJsonValue::Null)},
                    {QStringLiteral("hauteur_cm"), QStringLiteral("15.5")}};
        const Magasin ajoute = test::attendre(_banc->orvane->ajouterMobilier(13, corps));
        QCOMPARE(ajoute.mobilier.size(), avant + 1);
        // New furniture is expected at the end of the list; the id taken here serves for all the
        // calls that follow.
        const modeles::MobilierMagasin cp = ajoute.mobilier.last();
        QCOMPARE(cp.nom, QStringLiteral("CP promo"));
        QCOMPARE(cp.quantite, std::optional<qint64>(3));
        QCOMPARE(cp.cote(QStringLiteral("hauteur_cm")), std::optional<double>(15.5));
        // The width was sent as null and comes back absent, whereas the height "15.5" comes back
        // as the number 15.5.
        QCOMPARE(cp.cote(QStringLiteral("largeur_cm")), std::nullopt);
        QVERIFY(cp.mesure_par.has_value());

        // Une cote vidée redevient à mesurer.
        Corps changement = corps;
        // The full body is sent again with this single key emptied, so the other dimensions keep
        // their values.
        changement.inserer(QStringLiteral("hauteur_cm"), QJsonValue(QJsonValue::Null));
        const Magasin modifie = test::attendre(_banc->orvane->modifierMobilier(cp.id, changement));
        QCOMPARE(modifie.mobilier.last().cote(QStringLiteral("hauteur_cm")), std::nullopt);

        Corps negatif = corps;
        negatif.inserer(QStringLiteral("longueur_cm"), QStringLiteral("-1.0"));
        QCOMPARE(statutDe([&] { test::attendre(_banc->orvane->modifierMobilier(cp.id, negatif)); }), 400);

        const Magasin apres = test::attendre(_banc->orvane->supprimerMobilier(cp.id));
        QCOMPARE(apres.mobilier.size(), avant);
    }

    // Follows one file from upload to deletion and checks after each step what the shop or the
    // server returns.
    void fichiers()
    {
        connecter(QStringLiteral("karim"));
        const qsizetype avant = test::attendre(_banc->orvane->magasin(13)).fichiers.size();
        const Magasin ajoute = test::attendre(
            _banc->orvane->ajouterFichierMagasin(13, QByteArrayLiteral("%PDF-1.4 gabarit"), QStringLiteral("plan TG.pdf"),
                                           QStringLiteral("gabarit")));
        QCOMPARE(ajoute.fichiers.size(), avant + 1);
        const FichierVehicule f = ajoute.fichiers.last();
        QCOMPARE(f.nom_fichier, QStringLiteral("plan TG.pdf"));
        QCOMPARE(f.type, QStringLiteral("gabarit"));
        QVERIFY(!f.est_image);
        // The bytes served must be exactly those sent; the content is a short text, since only the
        // extension and the size are put to the test in this class.
        QCOMPARE(test::attendre(_banc->orvane->fichier(f.url)), QByteArrayLiteral("%PDF-1.4 gabarit"));

        const Magasin renomme = test::attendre(_banc->orvane->modifierFichierMagasin(
            f.id, Corps{{QStringLiteral("nom"), QStringLiteral("Gabarit TG")}, {QStringLiteral("type"), QStringLiteral("autre")}}));
        QCOMPARE(renomme.fichiers.last().nom, QStringLiteral("Gabarit TG"));
        // Only the code "autre" was sent; the readable label is worked out by the server.
        QCOMPARE(renomme.fichiers.last().type_libelle, QStringLiteral("Autre document"));

        const Magasin retire = test::attendre(_banc->orvane->supprimerFichierMagasin(f.id));
        QCOMPARE(retire.fichiers.size(), avant);
        // The old address must stop answering along with the entry, and a second deletion is
        // reported as not found instead of being silently accepted.
        QCOMPARE(statutDe([&] { test::attendre(_banc->orvane->fichier(f.url)); }), 404);
        QCOMPARE(statutDe([&] { test::attendre(_banc->orvane->supprimerFichierMagasin(f.id)); }), 404);
    }

    void refus_data()
    {
        QTest::addColumn<QString>("nom");
        QTest::addColumn<qint64>("taille");
        QTest::addColumn<int>("statut");
        // The extension is an accepted one, so size alone is at stake: 65 × 1024 = 66,560 bytes,
        // 1,024 above the limit. The next row does the reverse, with 10 bytes and an extension
        // that is refused.
        QTest::newRow("trop gros") << "plan.pdf" << qint64(65 * 1024) << 413;
        QTest::newRow("extension refusée") << "notes.txt" << qint64(10) << 400;
    }
    void refus()
    {
        QFETCH(QString, nom);
        QFETCH(qint64, taille);
        QFETCH(int, statut);
        connecter(QStringLiteral("karim"));
        const qsizetype avant = test::attendre(_banc->orvane->magasin(13)).fichiers.size();
        QCOMPARE(statutDe([&] {
                     test::attendre(_banc->orvane->ajouterFichierMagasin(13, QByteArray(taille, 'x'), nom, QStringLiteral("gabarit")));
                 }),
                 statut);
        // The shop is read again, as a refused upload must not leave an entry in its list.
        QCOMPARE(test::attendre(_banc->orvane->magasin(13)).fichiers.size(), avant);
    }

    // Un magasin supprimé emporte ses fichiers.
    void suppressionDuMagasin()
    {
        // This test removes shop 13, which the tests above use. Qt Test runs the functions in the
        // order of their declaration and the model is not reloaded, so it must stay after them.
        connecter(QStringLiteral("karim"));
        const Magasin marsa = test::attendre(_banc->orvane->magasin(13));
        QVERIFY(!marsa.fichiers.isEmpty());
        // The address is noted before the deletion, since the shop can no longer be read
        // afterwards. Fetching the file once first proves that the later 404 comes from the
        // deletion.
        const QString lien = marsa.fichiers.first().url;
        QVERIFY(!test::attendre(_banc->orvane->fichier(lien)).isEmpty());
        test::attendre(_banc->orvane->supprimerMagasin(13));
        QCOMPARE(statutDe([&] { test::attendre(_banc->orvane->fichier(lien)); }), 404);
        QCOMPARE(statutDe([&] { test::attendre(_banc->orvane->magasin(13)); }), 404);
    }

    void sansLeDroit()
    {
        connecter(QStringLiteral("mehdi"));
        // The three calls cover an upload, a deletion and a renaming: the right is required for
        // each kind of write, not only for adding.
        QCOMPARE(statutDe([&] {
                     test::attendre(_banc->orvane->ajouterFichierMagasin(13, QByteArrayLiteral("%PDF"), QStringLiteral("a.pdf"),
                                                                   QStringLiteral("gabarit")));
                 }),
                 403);
        QCOMPARE(statutDe([&] { test::attendre(_banc->orvane->supprimerMobilier(131)); }), 403);
        QCOMPARE(statutDe([&] { test::attendre(_banc->orvane->modifierFichierMagasin(6, Corps{{QStringLiteral("nom"), QString()}})); }),
                 403);
    }

private:
    void connecter(const QString &identifiant)
    {
        _banc->connecter(identifiant);
    }
    // Runs a call and gives the HTTP status of its refusal. An exception of another type is not
    // caught here and goes on up to the test.
    static int statutDe(const std::function<void()> &appel)
    {
        try {
            appel();
        } catch (const ErreurApi &erreur) {
            // An error that carries no status gives 0, a value that none of the tests expects, so
            // it shows up as a failure.
            return erreur.statut.value_or(0);
        }
        // No exception means success. This 200 is a convention of the helper, not a status read
        // from the answer.
        return 200;
    }

    std::unique_ptr<Atelier> _modele;
    std::unique_ptr<test::BancFacade> _banc;
};

QTEST_MAIN(TestServeurBanquesMagasins)
#include "tst_serveur_banques_magasins.moc"
