/*
 * Checks the functions that build Maps route links, recognise search links, turn a search into a
 * route, pick the destination of a point of sale and hand a link to the system. Checks that need
 * several cases come as a pair of slots: the _data slot declares columns and rows, and Qt Test
 * runs the slot of the same name once per row, where QFETCH reads the columns back by name. Links
 * built by itineraireVers also serve as expected values in the later tables, so a fault there
 * shows up in several tests at once. Opening goes through a fake launcher that records the links
 * it receives.
 */
#include "outils/cartes.h"

#include "api/modeles/travail.h"
#include "support/attente.h"
#include "support/lanceur_factice.h"

#include <QTest>
#include <QUrlQuery>

using test::attendre;

class TestCartes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void itineraireVers_data()
    {
        QTest::addColumn<QString>("texte");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("position") << QStringLiteral("36.809300,10.136800") << QStringLiteral("36.809300,10.136800");
        QTest::newRow("blancs autour") << QStringLiteral("  Avenue Habib Bourguiba, Tunis \n")
                                       << QStringLiteral("Avenue Habib Bourguiba, Tunis");
        // An unencoded & would end the destination early and # would start the fragment, so this
        // row fails as soon as one of them is written raw into the link.
        QTest::newRow("caractères de requête") << QStringLiteral("Rue 1 & 2 + bis #3 ?x=y")
                                               << QStringLiteral("Rue 1 & 2 + bis #3 ?x=y");
        QTest::newRow("accents") << QStringLiteral("Zone industrielle, Sakiet Ezzit — Sfax")
                                 << QStringLiteral("Zone industrielle, Sakiet Ezzit — Sfax");
    }

    void itineraireVers()
    {
        QFETCH(QString, texte);
        QFETCH(QString, attendu);
        // The leading :: reaches the free function. Inside the class the plain name means the slot
        // itself, which takes no argument.
        const QUrl lien = ::itineraireVers(texte);
        QCOMPARE(lien.scheme(), QStringLiteral("https"));
        QCOMPARE(lien.host(), QStringLiteral("www.google.com"));
        QCOMPARE(lien.path(), QStringLiteral("/maps/dir/"));
        const QUrlQuery requete(lien);
        // Comparing the whole list checks the order of the parameters and that nothing else was
        // added. The extra parentheses are needed because the preprocessor would otherwise split
        // the macro arguments at the commas inside the braces.
        QCOMPARE(requete.queryItems(QUrl::FullyDecoded),
                 (QList<std::pair<QString, QString>>{{QStringLiteral("api"), QStringLiteral("1")},
                                                     {QStringLiteral("destination"), attendu}}));
    }

    void itineraireVersEcrit()
    {
        // Checks the written form, which the piecewise test does not see: api comes first and the
        // comma between the two coordinates stays a plain comma, not %2C.
        QCOMPARE(::itineraireVers(QStringLiteral("36.809300,10.136800")).toString(QUrl::FullyEncoded),
                 QStringLiteral("https://www.google.com/maps/dir/?api=1&destination=36.809300,10.136800"));
    }

    void estRechercheMaps_data()
    {
        QTest::addColumn<QUrl>("lien");
        QTest::addColumn<bool>("recherche");
        QTest::newRow("recherche") << QUrl(QStringLiteral("https://www.google.com/maps/search/?api=1&query=Tunis")) << true;
        QTest::newRow("sans sous-domaine") << QUrl(QStringLiteral("https://google.com/maps/search?query=Tunis")) << true;
        // Any subdomain of google.com is meant to pass, and the text searched may sit in the path
        // instead of a query parameter.
        QTest::newRow("autre sous-domaine") << QUrl(QStringLiteral("https://maps.google.com/maps/search/Tunis")) << true;
        // QUrl lowers the host while parsing, so the comparison with google.com already receives
        // small letters.
        QTest::newRow("hôte en capitales") << QUrl(QStringLiteral("https://WWW.GOOGLE.COM/maps/search/?query=x")) << true;
        QTest::newRow("itinéraire") << QUrl(QStringLiteral("https://www.google.com/maps/dir/?api=1&destination=x")) << false;
        QTest::newRow("lieu") << QUrl(QStringLiteral("https://www.google.com/maps/place/Tunis")) << false;
        // The host ends with the letters google.com but has no dot before them. A bare endsWith on
        // the host would accept it.
        QTest::newRow("domaine qui finit pareil") << QUrl(QStringLiteral("https://evilgoogle.com/maps/search/?query=x")) << false;
        // Here google.com stands at the start of the host while the domain is example.net, so a
        // prefix or substring test would be wrong too.
        QTest::newRow("domaine en préfixe") << QUrl(QStringLiteral("https://www.google.com.example.net/maps/search/?query=x")) << false;
        QTest::newRow("lien court") << QUrl(QStringLiteral("https://maps.app.goo.gl/AbC123")) << false;
        QTest::newRow("vide") << QUrl() << false;
    }

    void estRechercheMaps()
    {
        QFETCH(QUrl, lien);
        QFETCH(bool, recherche);
        QCOMPARE(::estRechercheMaps(lien), recherche);
    }

    void itineraireDepuisLien_data()
    {
        QTest::addColumn<QUrl>("lien");
        QTest::addColumn<QString>("destination");  // vide : le lien reste tel quel
        // In form encoding + stands for a space and %2C for a comma. QUrlQuery leaves + alone, so
        // the function has to turn it into a space itself.
        QTest::newRow("recherche encodée en formulaire")
            << QUrl(QStringLiteral("https://www.google.com/maps/search/?api=1&query=Alpha+Centre+Lac+2%2C+Tunisie"))
            << QStringLiteral("Alpha Centre Lac 2, Tunisie");
        QTest::newRow("recherche d'une position")
            << QUrl(QStringLiteral("https://www.google.com/maps/search/?api=1&query=36.809300,10.136800"))
            << QStringLiteral("36.809300,10.136800");
        // %2B is a real plus sign. The + characters must become spaces before percent decoding; in
        // the other order "A%2BB" would first give "A+B" and then "A B".
        QTest::newRow("plus littéral")
            << QUrl(QStringLiteral("https://www.google.com/maps/search/?api=1&query=A%2BB%20Sousse"))
            << QStringLiteral("A+B Sousse");
        QTest::newRow("recherche sans requête")
            << QUrl(QStringLiteral("https://www.google.com/maps/search/?api=1")) << QString();
        // A query that is present but empty counts like a missing one: there is no destination, so
        // the link comes back untouched.
        QTest::newRow("requête vide")
            << QUrl(QStringLiteral("https://www.google.com/maps/search/?api=1&query=")) << QString();
        QTest::newRow("pas une recherche")
            << QUrl(QStringLiteral("https://www.google.com/maps/place/?query=Tunis")) << QString();
        QTest::newRow("autre service")
            << QUrl(QStringLiteral("https://example.org/maps/search/?query=Tunis")) << QString();
    }

    void itineraireDepuisLien()
    {
        QFETCH(QUrl, lien);
        QFETCH(QString, destination);
        const QUrl resultat = ::itineraireDepuisLien(lien);
        // An empty destination in the table means the function must return its argument unchanged.
        // Otherwise the result must equal the route built directly from the decoded text.
        if (destination.isEmpty())
            QCOMPARE(resultat, lien);
        else
            QCOMPARE(resultat, ::itineraireVers(destination));
    }

    void itinerairePoint_data()
    {
        QTest::addColumn<bool>("magasin");
        // Read only when magasin is true, because the position belongs to the store.
        QTest::addColumn<bool>("position");
        QTest::addColumn<QString>("lienMaps");
        QTest::addColumn<QString>("adresse");
        QTest::addColumn<QUrl>("attendu");  // vide : pas d'itinéraire

        // A place link already points at one precise spot, so it is kept as it is and wins over
        // the address.
        const QString lieu = QStringLiteral("https://www.google.com/maps/place/Magasin+Lac/@36.83,10.23");
        // The search names another brand than the store built in the test, so the result tells
        // whether the text came from this link or from the store's own fields.
        const QString recherche =
            QStringLiteral("https://www.google.com/maps/search/?api=1&query=Monoprix+Lac+2%2C+Ariana%2C+Tunisie");
        // The store holds 36.8093 and 10.1368; the expected text shows that coordinates are
        // written with six decimals, a point and no space.
        const QUrl versPosition = ::itineraireVers(QStringLiteral("36.809300,10.136800"));
        const QUrl versAdresse = ::itineraireVers(QStringLiteral("12 rue de Marseille, Tunis"));
        // La recherche que le magasin fait de lui-même : enseigne et nom nettoyés, gouvernorat, pays.
        const QUrl versMagasin = ::itineraireVers(QStringLiteral("Alpha Centre Lac 2, Ariana, Tunisie"));
        // The blanks at both ends must be gone from the destination, as versAdresse shows.
        const QString adresse = QStringLiteral("  12 rue de Marseille, Tunis ");

        QTest::newRow("la position avant l'adresse") << true << true << QString() << adresse << versPosition;
        QTest::newRow("la position avant le lien") << true << true << lieu << adresse << versPosition;
        QTest::newRow("lien de lieu tel quel") << true << false << lieu << adresse << QUrl(lieu);
        QTest::newRow("lien enregistré rogné") << true << false << QStringLiteral("  https://maps.app.goo.gl/AbC ")
                                               << QString() << QUrl(QStringLiteral("https://maps.app.goo.gl/AbC"));
        // A search link is only a guess at the place, so it ranks below the address, unlike a
        // place link.
        QTest::newRow("lien de recherche, l'adresse d'abord") << true << false << recherche << adresse << versAdresse;
        QTest::newRow("lien de recherche, sans adresse")
            << true << false << recherche << QString() << ::itineraireVers(QStringLiteral("Monoprix Lac 2, Ariana, Tunisie"));
        QTest::newRow("magasin sans lien, avec adresse") << true << false << QString() << adresse << versAdresse;
        // An address made only of blanks counts as missing. The store's own fields are then the
        // last resort.
        QTest::newRow("magasin sans lien ni adresse") << true << false << QString() << QStringLiteral("   ") << versMagasin;
        QTest::newRow("sans magasin, avec adresse") << false << false << QString() << adresse << versAdresse;
        // Without a store nothing is left to search for, so no route is given at all.
        QTest::newRow("sans magasin, adresse blanche") << false << false << QString() << QStringLiteral(" \t") << QUrl();
        QTest::newRow("sans magasin ni adresse") << false << false << QString() << QString() << QUrl();
    }

    void itinerairePoint()
    {
        QFETCH(bool, magasin);
        QFETCH(bool, position);
        QFETCH(QString, lienMaps);
        QFETCH(QString, adresse);
        QFETCH(QUrl, attendu);

        modeles::PointDeVente point;
        point.id = 7;
        point.adresse = adresse;
        if (magasin) {
            modeles::MagasinCourt court;
            court.id = 3;
            // The brackets here and the slash in the name must disappear without leaving double
            // spaces: "Alpha (Centre)" and "Lac / 2" become "Alpha Centre Lac 2".
            court.enseigne = QStringLiteral("Alpha (Centre)");
            court.nom = QStringLiteral("Lac / 2");
            court.gouvernorat = QStringLiteral("Ariana");
            court.lien_maps = lienMaps;
            if (position)
                court.position = modeles::Position{36.8093, 10.1368};
            point.magasin_detail = court;
        }

        const std::optional<QUrl> itineraire = ::itinerairePoint(point);
        // An empty expected link stands for no route. A failed QCOMPARE leaves the slot, so the
        // value is compared only once both sides agree that there is one.
        QCOMPARE(itineraire.has_value(), !attendu.isEmpty());
        if (itineraire)
            QCOMPARE(*itineraire, attendu);
    }

    void ouvrirMaps_data()
    {
        QTest::addColumn<QUrl>("lien");
        // What the fake launcher answers. The columns confie and ouvert then say whether the link
        // must reach it and what ouvrirMaps must return.
        QTest::addColumn<bool>("reponse");
        QTest::addColumn<bool>("confie");
        QTest::addColumn<bool>("ouvert");
        QTest::newRow("https") << ::itineraireVers(QStringLiteral("Tunis")) << true << true << true;
        QTest::newRow("http") << QUrl(QStringLiteral("http://maps.example.org/?q=Tunis")) << true << true << true;
        QTest::newRow("téléphone") << QUrl(QStringLiteral("tel:+21671000000")) << true << true << true;
        // The link is handed over but the launcher refuses it, and this refusal must come back to
        // the caller.
        QTest::newRow("rien ne l'ouvre") << ::itineraireVers(QStringLiteral("Tunis")) << false << true << false;
        // From here on the launcher would answer true, so a false result can only come from the
        // scheme check made before it.
        QTest::newRow("fichier local") << QUrl(QStringLiteral("file:///etc/passwd")) << true << false << false;
        QTest::newRow("script") << QUrl(QStringLiteral("javascript:alert(1)")) << true << false << false;
        QTest::newRow("partage réseau") << QUrl(QStringLiteral("smb://serveur/partage")) << true << false << false;
        QTest::newRow("schéma d'application") << QUrl(QStringLiteral("ms-settings:privacy")) << true << false << false;
        QTest::newRow("sans schéma") << QUrl(QStringLiteral("/maps/dir/")) << true << false << false;
        QTest::newRow("vide") << QUrl() << true << false << false;
    }

    // Seuls les liens https, http et tel parviennent au système.
    void ouvrirMaps()
    {
        QFETCH(QUrl, lien);
        QFETCH(bool, reponse);
        QFETCH(bool, confie);
        QFETCH(bool, ouvert);
        LanceurFactice lanceur;
        lanceur.reponse = reponse;

        QCOMPARE(attendre(::ouvrirMaps(lanceur, lien)), ouvert);
        // The recorded list shows that an accepted link is passed on once and unchanged, and that
        // a refused one does not reach the launcher.
        QCOMPARE(lanceur.liens, confie ? QList<QUrl>{lien} : QList<QUrl>{});
        QVERIFY(lanceur.fichiersOuverts.isEmpty());
    }
};

// Generates a main with a QCoreApplication and no GUI. The .moc file has to be included after it
// because the Q_OBJECT class lives in this .cpp file.
QTEST_GUILESS_MAIN(TestCartes)
#include "tst_cartes.moc"
