// La banque des véhicules du serveur local, lue et écrite par la vraie façade du client :
// la liste et ses catégories, la fiche, la création et la modification d'un modèle, ses
// mesures et ses fichiers, leurs refus et les droits.

#include "api/client.h"
#include "api/orvane.h"
#include "session.h"
#include "support/appareil_factice.h"
#include "support/attente.h"
#include "support/coffre_factice.h"

#include "banc_serveur_local_client.h"

#include <QLoggingCategory>
#include <QSet>
#include <QtTest>

using modeles::Vehicule;
using modeles::VehiculeResume;
using serveur_local::Atelier;
using serveur_local::ServeurLocal;

namespace {

// Exercises the vehicle bank through the client facade: reading, creating, correcting and deleting
// models, measures and files, then the refusals. The two helpers build complete form bodies in
// which numbers travel as text, and a test overwrites single keys with inserer to get the variant
// it needs. Successful writes are checked on the record the server returns, while expected
// failures go through statutDe, which turns an ErreurApi into a status to compare. The sample
// model is loaded once, and each test or data row opens its own bench and logs in before calling
// anything. Model 1 serves as the filled-in record and model 2 as the one without measures.
Corps corpsVehicule(const QString &marque, const QString &modele)
{
    return {{QStringLiteral("marque"), marque},      {QStringLiteral("modele"), modele},
            {QStringLiteral("generation"), QString()}, {QStringLiteral("annees"), QStringLiteral("2014→")},
            {QStringLiteral("carrosserie"), QString()}, {QStringLiteral("version"), QStringLiteral("L3H2")},
            {QStringLiteral("longueur"), QStringLiteral("5998")}, {QStringLiteral("largeur"), QStringLiteral("2010")},
            {QStringLiteral("hauteur"), QStringLiteral("2345")}, {QStringLiteral("jumeaux"), QString()},
            {QStringLiteral("remarques"), QString()},   {QStringLiteral("sources"), QString()},
            {QStringLiteral("categorie"), QStringLiteral("fourgon")},
            {QStringLiteral("fiabilite"), QStringLiteral("une_source")}};
}

// Sizes are passed as text with a decimal point, which lets the refusal rows put an unreadable
// word in the same field. The remark is left empty.
Corps corpsMesure(const QString &piece, const QString &precision, const QString &largeur, const QString &hauteur)
{
    return {{QStringLiteral("piece"), piece},
            {QStringLiteral("precision"), precision},
            {QStringLiteral("largeur_cm"), largeur},
            {QStringLiteral("hauteur_cm"), hauteur},
            {QStringLiteral("remarque"), QString()}};
}

} // namespace

class TestServeurVehicules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void listeEtFiche();
    void modeleCreeModifieSupprime();
    void mesuresEtFichiers();
    void refus_data();
    void refus();
    void sansLeDroit();

private:
    void connecter(const QString &identifiant);
    // Le statut de l'ErreurApi que lève la tâche ; -1 quand elle réussit.
    template<typename T>
    int statutDe(QCoro::Task<T> tache)
    {
        // The task is taken by value and moved into the wait, so a caller passes the facade call
        // directly. Its result is dropped, because only the outcome matters here.
        try {
            test::attendre(std::move(tache));
        } catch (const ErreurApi &e) {
            // An error without an HTTP status gives 0, which stays distinct from both a real
            // status and the -1 of a success.
            return e.statut.value_or(0);
        }
        return -1;
    }

    std::unique_ptr<Atelier> _modele;
    // Refers to the model above through its constructor argument; being declared second, it is
    // destroyed before it.
    std::unique_ptr<test::BancFacade> _banc;
};

void TestServeurVehicules::initTestCase()
{
    // Turns off only the info level of this category; its warnings and errors still show in the
    // test output.
    QLoggingCategory::setFilterRules(QStringLiteral("orvane.serveur.info=false"));
    // Loaded once for all tests, with the day fixed so that results do not depend on when they
    // run.
    _modele = Atelier::charger(QStringLiteral(SERVEUR_LOCAL_DONNEES), QDate(2026, 3, 5));
}

void TestServeurVehicules::init()
{
    _banc = std::make_unique<test::BancFacade>(*_modele);
}

void TestServeurVehicules::cleanup()
{
    // QtTest calls this even after a failed check, so a bench does not outlive its test.
    _banc.reset();
}

void TestServeurVehicules::connecter(const QString &identifiant)
{
    _banc->connecter(identifiant);
}

void TestServeurVehicules::listeEtFiche()
{
    // An account that may read the bank but not change it, as sansLeDroit shows with the same
    // login.
    connecter(QStringLiteral("youssef"));
    const QList<VehiculeResume> vehicules = test::attendre(_banc->orvane->vehicules());
    QVERIFY(vehicules.size() >= 8);
    // Plusieurs catégories, des jumeaux, des modèles mesurés et à mesurer, des fichiers.
    QSet<QString> categories;
    // Each flag is accumulated over the whole list: one vehicle is enough to raise it, and
    // different vehicles may raise different flags.
    bool jumeaux = false, mesure = false, aMesurer = false, fichiers = false;
    for (const VehiculeResume &v : vehicules) {
        categories.insert(v.categorie);
        jumeaux |= !v.jumeaux.isEmpty();
        mesure |= v.nb_mesures > 0;
        aMesurer |= v.nb_mesures == 0;
        fichiers |= v.nb_fichiers > 0;
    }
    QVERIFY(categories.size() >= 6);
    QVERIFY(jumeaux && mesure && aMesurer && fichiers);

    const Vehicule ducato = test::attendre(_banc->orvane->vehicule(1));
    QCOMPARE(ducato.nom(), QStringLiteral("Fiat Ducato III (X250 / X290)"));
    QCOMPARE(ducato.fiabilite_libelle, QStringLiteral("Officiel constructeur"));
    QVERIFY(ducato.mesures.size() >= 3);
    QCOMPARE(ducato.mesures.first().piece_libelle, QStringLiteral("Côté total"));
    // The first measure is compared by position, so this check relies on the order of the measures
    // as well as on their values.
    QCOMPARE(ducato.mesures.first().largeur_cm, 410.5);
    QVERIFY(ducato.mesures.first().mesure_par.has_value());
    QVERIFY(ducato.cree_par && ducato.modifie_le);
    QVERIFY(!ducato.fichiers.isEmpty());
    // Le contenu d'un fichier d'exemple se lit par son lien.
    QVERIFY(!test::attendre(_banc->orvane->fichier(ducato.fichiers.first().url)).isEmpty());
    // An id absent from the bank must give 404, not an empty record.
    QCOMPARE(statutDe(_banc->orvane->vehicule(999)), 404);
}

void TestServeurVehicules::modeleCreeModifieSupprime()
{
    connecter(QStringLiteral("leila"));
    // No id means creation. The spaces around the make are deliberate: the next check expects them
    // to be trimmed.
    const Vehicule cree = test::attendre(_banc->orvane->enregistrerVehicule(std::nullopt, corpsVehicule(QStringLiteral(" Ford "), QStringLiteral("Transit"))));
    QCOMPARE(cree.marque(), QStringLiteral("Ford"));
    QCOMPARE(cree.categorie, QStringLiteral("fourgon"));
    QCOMPARE(cree.fiabilite, QStringLiteral("une_source"));
    QVERIFY(cree.mesures.isEmpty());
    QVERIFY(cree.cree_par.has_value());
    // A new record has an author but no modifier; the latter appears only after the update below.
    QVERIFY(!cree.modifie_par);

    // The update sends the full body again, with two keys replaced, rather than the changed fields
    // alone.
    Corps changement = corpsVehicule(QStringLiteral("Ford"), QStringLiteral("Transit"));
    changement.inserer(QStringLiteral("version"), QString());
    changement.inserer(QStringLiteral("categorie"), QStringLiteral("fourgonnette"));
    const Vehicule modifie = test::attendre(_banc->orvane->enregistrerVehicule(cree.id, changement));
    // An empty text clears the version: the "L3H2" set at creation must not survive the update.
    QCOMPARE(modifie.version(), QString());
    QCOMPARE(modifie.categorie, QStringLiteral("fourgonnette"));
    QVERIFY(modifie.modifie_par.has_value());

    test::attendre(_banc->orvane->supprimerVehicule(cree.id));
    const QList<VehiculeResume> apres = test::attendre(_banc->orvane->vehicules());
    QVERIFY(std::none_of(apres.cbegin(), apres.cend(), [&](const VehiculeResume &v) { return v.id == cree.id; }));
    // Deleting a second time gives 404, so the call does not quietly accept an id that is gone.
    QCOMPARE(statutDe(_banc->orvane->supprimerVehicule(cree.id)), 404);
}

void TestServeurVehicules::mesuresEtFichiers()
{
    connecter(QStringLiteral("leila"));
    const Vehicule avant = test::attendre(_banc->orvane->vehicule(2));
    // Precondition for what follows: starting from none, a size of 1 and first() can only mean the
    // measure added here.
    QVERIFY(avant.mesures.isEmpty());
    const Vehicule ajoute = test::attendre(
        _banc->orvane->ajouterMesure(2, corpsMesure(QStringLiteral("autre"), QStringLiteral("Toit"), QStringLiteral("320.0"),
                                              QStringLiteral("190.5"))));
    // Adding returns the whole vehicle, from which the new measure's id is taken for the later
    // calls.
    QCOMPARE(ajoute.mesures.size(), 1);
    const modeles::MesureVehicule toit = ajoute.mesures.first();
    QCOMPARE(toit.precision, QStringLiteral("Toit"));
    QCOMPARE(toit.hauteur_cm, 190.5);
    QVERIFY(toit.mesure_par && toit.mesure_le);
    // The list's counter must follow the addition. Position 1 is expected to hold model 2, so this
    // relies on the order of the list.
    QCOMPARE(test::attendre(_banc->orvane->vehicules()).at(1).nb_mesures, 1);

    // A correction is addressed by the measure's own id, without the vehicle's. Moving from
    // "autre" to a named part lets the precision be empty.
    const Vehicule corrige = test::attendre(
        _banc->orvane->modifierMesure(toit.id, corpsMesure(QStringLiteral("capot"), QString(), QStringLiteral("150.0"),
                                                     QStringLiteral("110.0"))));
    QCOMPARE(corrige.mesures.first().piece, QStringLiteral("capot"));
    QCOMPARE(corrige.mesures.first().piece_libelle, QStringLiteral("Capot"));
    // Deletion also returns the vehicle, now back to zero measures.
    QCOMPARE(test::attendre(_banc->orvane->supprimerMesure(toit.id)).mesures.size(), 0);
    QCOMPARE(statutDe(_banc->orvane->supprimerMesure(toit.id)), 404);

    // Un fichier envoyé, renommé puis supprimé ; une image se reconnaît à son extension.
    const Vehicule avecFichier = test::attendre(
        _banc->orvane->ajouterFichierVehicule(2, QByteArrayLiteral("\x89PNG photo"), QStringLiteral("face avant.png"), QStringLiteral("photo")));
    QCOMPARE(avecFichier.fichiers.size(), 1);
    const modeles::FichierVehicule photo = avecFichier.fichiers.first();
    // The bytes sent are not a complete picture, so a check of the full content could not
    // recognise them as one.
    QVERIFY(photo.est_image);
    QCOMPARE(photo.nom_fichier, QStringLiteral("face avant.png"));
    // The download must give back exactly the bytes that were sent.
    QCOMPARE(test::attendre(_banc->orvane->fichier(photo.url)), QByteArrayLiteral("\x89PNG photo"));
    const Vehicule renomme = test::attendre(_banc->orvane->modifierFichierVehicule(
        photo.id, Corps{{QStringLiteral("nom"), QStringLiteral(" Face ")}, {QStringLiteral("type"), QStringLiteral("autre")}}));
    // The display name is trimmed, " Face " becoming "Face", and is a separate field from
    // nom_fichier, the name the file was sent under.
    QCOMPARE(renomme.fichiers.first().nom, QStringLiteral("Face"));
    QCOMPARE(renomme.fichiers.first().type_libelle, QStringLiteral("Autre document"));
    QVERIFY(test::attendre(_banc->orvane->supprimerFichierVehicule(photo.id)).fichiers.isEmpty());
    // The link was kept from before the deletion, and must stop working along with the file.
    QCOMPARE(statutDe(_banc->orvane->fichier(photo.url)), 404);
    // The .exe name must be turned away with 400, even with a content of a single byte.
    QCOMPARE(statutDe(_banc->orvane->ajouterFichierVehicule(2, "x", QStringLiteral("script.exe"), QStringLiteral("gabarit"))), 400);
}

void TestServeurVehicules::refus_data()
{
    // Each row spoils one field: genre picks the body to start from, cle the key to overwrite and
    // valeur the bad value.
    QTest::addColumn<QString>("genre");
    QTest::addColumn<QString>("cle");
    QTest::addColumn<QJsonValue>("valeur");
    // Blanks alone count as empty, in line with the trimming seen at creation.
    QTest::newRow("marque vide") << QStringLiteral("vehicule") << QStringLiteral("marque") << QJsonValue(QStringLiteral("  "));
    QTest::newRow("catégorie inconnue") << QStringLiteral("vehicule") << QStringLiteral("categorie") << QJsonValue(QStringLiteral("char"));
    QTest::newRow("fiabilité inconnue") << QStringLiteral("vehicule") << QStringLiteral("fiabilite") << QJsonValue(QStringLiteral("peut_etre"));
    // The other fields of the starting body already match an existing record, so putting this
    // model name in makes it a duplicate.
    QTest::newRow("déjà dans la banque") << QStringLiteral("vehicule") << QStringLiteral("modele") << QJsonValue(QStringLiteral("Ducato"));
    QTest::newRow("largeur nulle") << QStringLiteral("mesure") << QStringLiteral("largeur_cm") << QJsonValue(QStringLiteral("0.0"));
    QTest::newRow("hauteur illisible") << QStringLiteral("mesure") << QStringLiteral("hauteur_cm") << QJsonValue(QStringLiteral("huit"));
    // "toit" is not a known part code; in mesuresEtFichiers the roof is sent as "autre" with its
    // name in the precision.
    QTest::newRow("pièce inconnue") << QStringLiteral("mesure") << QStringLiteral("piece") << QJsonValue(QStringLiteral("toit"));
    // The starting body has an empty precision, which "autre" does not allow.
    QTest::newRow("autre sans nom") << QStringLiteral("mesure") << QStringLiteral("piece") << QJsonValue(QStringLiteral("autre"));
}

void TestServeurVehicules::refus()
{
    QFETCH(QString, genre);
    QFETCH(QString, cle);
    QFETCH(QJsonValue, valeur);
    connecter(QStringLiteral("leila"));
    if (genre == u"vehicule") {
        // Make and model do not belong together on purpose: the body is no duplicate until the row
        // that replaces the model.
        Corps corps = corpsVehicule(QStringLiteral("Fiat"), QStringLiteral("Transit"));
        corps.inserer(QStringLiteral("generation"), QStringLiteral("III (X250 / X290)"));
        corps.inserer(QStringLiteral("version"), QStringLiteral("L2H2"));
        // Inserted last so that the row's value wins over the one set above.
        corps.inserer(cle, valeur);
        QCOMPARE(statutDe(_banc->orvane->enregistrerVehicule(std::nullopt, corps)), 400);
    } else {
        // 120.0 by 85.0 with a known part is a valid start, so the 400 comes from the overwritten
        // key.
        Corps corps = corpsMesure(QStringLiteral("cote"), QString(), QStringLiteral("120.0"), QStringLiteral("85.0"));
        corps.inserer(cle, valeur);
        QCOMPARE(statutDe(_banc->orvane->ajouterMesure(2, corps)), 400);
    }
    // A refused measure must leave no trace: model 2 still has none.
    QVERIFY(test::attendre(_banc->orvane->vehicule(2)).mesures.isEmpty());
}

void TestServeurVehicules::sansLeDroit()
{
    connecter(QStringLiteral("youssef"));
    // The body is the one accepted in modeleCreeModifieSupprime, so the account alone explains the
    // 403.
    QCOMPARE(statutDe(_banc->orvane->enregistrerVehicule(std::nullopt, corpsVehicule(QStringLiteral("Ford"), QStringLiteral("Transit")))), 403);
    QCOMPARE(statutDe(_banc->orvane->enregistrerVehicule(1, corpsVehicule(QStringLiteral("Fiat"), QStringLiteral("Ducato")))), 403);
    // Model 1 exists, so a 403 here cannot be confused with the 404 given for an unknown id.
    QCOMPARE(statutDe(_banc->orvane->supprimerVehicule(1)), 403);
    QCOMPARE(statutDe(_banc->orvane->ajouterMesure(1, corpsMesure(QStringLiteral("cote"), QString(), QStringLiteral("1.0"), QStringLiteral("1.0")))), 403);
    QCOMPARE(statutDe(_banc->orvane->supprimerMesure(1)), 403);
    QCOMPARE(statutDe(_banc->orvane->supprimerFichierVehicule(1)), 403);
    // Reading stays allowed, and the 4 measures show that neither the refused addition nor the
    // refused deletion took effect.
    QCOMPARE(test::attendre(_banc->orvane->vehicule(1)).mesures.size(), 4);
}

// Supplies main and runs the private slots; the moc include that follows is needed for the
// Q_OBJECT class defined above.
QTEST_MAIN(TestServeurVehicules)
#include "tst_serveur_vehicules.moc"
