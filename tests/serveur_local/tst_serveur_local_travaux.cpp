// Les chemins du formulaire d'un travail sur le serveur local, en HTTPS dans le processus du
// test : les listes qu'il charge, la création avec ses éléments ou ses points de vente, la
// modification des éléments et des points un par un, le message vocal, et leurs refus (400 avec
// « erreurs » par champ, 403 sans le droit, 404) qui ne laissent rien de gardé.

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

// Builds a complete element as the form would send it, with a quantity of 2 and one finish. The
// sizes are QJsonValue so that a test can pass a number, a text such as "300.0" or a wrong value
// such as -3. Tests change single keys afterwards with insert, which replaces the existing value.
QJsonObject element(const QString &designation, const QJsonValue &largeur, const QJsonValue &hauteur, int type)
{
    return QJsonObject{{QStringLiteral("designation"), designation},
                       {QStringLiteral("largeur_cm"), largeur},
                       {QStringLiteral("hauteur_cm"), hauteur},
                       {QStringLiteral("quantite"), 2},
                       {QStringLiteral("type_matiere"), type},
                       {QStringLiteral("type_plaque"), QJsonValue::Null},
                       {QStringLiteral("epaisseur_plaque_mm"), QJsonValue::Null},
                       {QStringLiteral("machine"), QJsonValue::Null},
                       {QStringLiteral("finitions"), QJsonArray{QStringLiteral("oeillets")}},
                       {QStringLiteral("sous_traitee"), false},
                       {QStringLiteral("finitions_sous_traitees"), QJsonArray{}},
                       {QStringLiteral("sous_traitant"), QJsonValue::Null},
                       {QStringLiteral("notes"), QString()}};
}

// The smallest body used to create a job: it has neither elements nor points of sale, which each
// test adds as needed. The default type takes elements directly; "habillage_pdv" is the one that
// accepts points of sale.
QJsonObject travail(const QString &type = QStringLiteral("grand_format"))
{
    return QJsonObject{{QStringLiteral("titre"), QStringLiteral("Bâches du salon")},
                       {QStringLiteral("client"), 2},
                       {QStringLiteral("type_travail"), type},
                       {QStringLiteral("priorite"), 1},
                       {QStringLiteral("pose_requise"), false},
                       {QStringLiteral("repartir_laizes"), true}};
}

} // namespace

// The tests speak to the server over the network like a client, then look into _serveur->atelier()
// to check what was really stored. Qt Test calls init and cleanup around each test function and
// each data row, so no row sees the jobs created by another.
class TestServeurLocalTravaux : public QObject, public test::BancServeurLocal
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    // Qt Test pairs a test with its rows by the _data suffix; renaming one without the other would
    // leave the test without data.
    void references_data();
    void references();
    void creationAvecElements();
    void creationParPointsDeVente();
    void creationSansDevis();
    void creationRefusee_data();
    void creationRefusee();
    void elementsUnParUn();
    void pointsDeVenteUnParUn();
    void refusDesElementsEtPoints_data();
    void refusDesElementsEtPoints();
    void messageVocal();

private:
    // These two helpers are outside the slots section, otherwise Qt Test would try to treat them
    // as tests.
    Resultat envoyerVocal(int travail, const QByteArray &jeton, const QString &duree);
    int creerTravail(const QByteArray &jeton, const QJsonObject &corps);

    // The reference model, loaded once in initTestCase. init hands a copy to each server, so what
    // a test creates or deletes never reaches it.
    std::unique_ptr<Atelier> _modele;
};

void TestServeurLocalTravaux::initTestCase()
{
    // Hides only the info messages of the server's category; the warning of creerTravail stays
    // visible.
    QLoggingCategory::setFilterRules(QStringLiteral("orvane.serveur.info=false"));
    // A fixed date is passed instead of today's, so loading does not depend on the day of the run.
    // Some tests rely on ids in this data, such as client 2 or shop 11.
    _modele = Atelier::charger(QStringLiteral(SERVEUR_LOCAL_DONNEES), QDate(2026, 3, 5));
}

void TestServeurLocalTravaux::init()
{
    // Copies the model before each test or row, which lets tests create and delete freely and run
    // in any order.
    demarrer(std::make_unique<Atelier>(*_modele));
}

void TestServeurLocalTravaux::cleanup()
{
    // Stops the server started by init, so the next test begins with its own server and its own
    // data.
    arreter();
}

// Creates a job for the tests that need one as a starting point, and returns its id, or 0 if the
// server refused. QCOMPARE cannot be used here because it returns without a value on failure, so
// callers must check that the id is not 0.
int TestServeurLocalTravaux::creerTravail(const QByteArray &jeton, const QJsonObject &corps)
{
    const Resultat r = appeler("POST", QStringLiteral("travaux/"), jeton, corps);
    if (r.statut != 201)
        qWarning("création refusée (%d) : %s", r.statut, r.corps.constData());
    return r.statut == 201 ? r.objet().value(QStringLiteral("id")).toInt() : 0;
}

// Posts the voice message as a multipart form, which the JSON bodies given to appeler cannot
// carry. The duration is a text so that a test can send an unreadable one.
Resultat TestServeurLocalTravaux::envoyerVocal(int travail, const QByteArray &jeton, const QString &duree)
{
    // Allocated on the heap because the post is asynchronous: Qt reads the parts after post() has
    // returned, so the object has to outlive that call.
    auto *envoi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart champ;
    champ.setHeader(QNetworkRequest::ContentDispositionHeader, QByteArrayLiteral("form-data; name=\"duree\""));
    champ.setBody(duree.toUtf8());
    QHttpPart fichier;
    fichier.setHeader(QNetworkRequest::ContentDispositionHeader,
                      QByteArrayLiteral("form-data; name=\"fichier\"; filename=\"instructions_pose_12.m4a\""));
    fichier.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("audio/mp4"));
    // 3000 identical bytes stand in for the recording, so the server takes them as audio on the
    // strength of the part's headers and not of their content.
    fichier.setBody(QByteArray(3000, '\x07'));
    envoi->append(champ);
    envoi->append(fichier);
    QNetworkReply *reponse =
        _reseau->post(requete(QStringLiteral("travaux/%1/instructions-pose/vocal/").arg(travail), jeton), envoi);
    // The reply becomes the owner of the form data: both are freed together, and the data cannot
    // disappear while the request is still being sent.
    envoi->setParent(reponse);
    return attendre(reponse);
}

// Ce que le formulaire charge à l'ouverture se lit par chaque compte qui l'ouvre.
void TestServeurLocalTravaux::references_data()
{
    QTest::addColumn<QString>("chemin");
    QTest::addColumn<QString>("identifiant");
    // Two accounts times five paths give ten rows. addRow formats its name like printf, which puts
    // the account into it and keeps the row names distinct.
    for (const char *compte : {"karim", "leila"}) {
        const QString c = QString::fromLatin1(compte);
        QTest::addRow("clients %s", compte) << QStringLiteral("clients/") << c;
        QTest::addRow("articles %s", compte) << QStringLiteral("stock/articles/") << c;
        QTest::addRow("machines %s", compte) << QStringLiteral("machines/") << c;
        QTest::addRow("équipe %s", compte) << QStringLiteral("equipe/") << c;
        QTest::addRow("fournisseurs %s", compte) << QStringLiteral("stock/fournisseurs/") << c;
    }
}

void TestServeurLocalTravaux::references()
{
    QFETCH(QString, chemin);
    QFETCH(QString, identifiant);
    // The row's account logs in and reads the list with its own token, so a list closed to one of
    // the two accounts fails only that row.
    const Resultat r = appeler("GET", chemin, connecter(identifiant));
    QCOMPARE(r.statut, 200);
    const QJsonArray liste = r.liste();
    // Also keeps the loop below from passing without checking anything.
    QVERIFY2(!liste.isEmpty(), r.corps.constData());
    for (const QJsonValue &v : liste)
        QVERIFY(v.toObject().value(QStringLiteral("id")).isDouble());
}

void TestServeurLocalTravaux::creationAvecElements()
{
    const QByteArray jeton = connecter(QStringLiteral("karim"));
    QJsonObject corps = travail();
    // The first element sends its sizes as text and the second as numbers, two spellings the
    // server must accept alike.
    corps.insert(QStringLiteral("elements"),
                 QJsonArray{element(QStringLiteral("Bâche façade"), QStringLiteral("300.0"), QStringLiteral("120.0"), 1),
                            element(QStringLiteral("Vitrine"), 90, 60, 2)});
    const Resultat r = appeler("POST", QStringLiteral("travaux/"), jeton, corps);
    QCOMPARE(r.statut, 201);
    const QJsonObject cree = r.objet();
    QCOMPARE(cree.value(QStringLiteral("statut")).toString(), QStringLiteral("demande"));
    QCOMPARE(cree.value(QStringLiteral("par_point_de_vente")).toBool(), false);
    const QJsonArray elements = cree.value(QStringLiteral("elements")).toArray();
    QCOMPARE(elements.size(), 2);
    // The elements come back in the order in which they were sent, which the checks by index
    // depend on.
    QCOMPARE(elements.at(0).toObject().value(QStringLiteral("designation")).toString(), QStringLiteral("Bâche façade"));
    QCOMPARE(elements.at(0).toObject().value(QStringLiteral("largeur_cm")).toDouble(), 300.0);
    QCOMPARE(elements.at(1).toObject().value(QStringLiteral("designation")).toString(), QStringLiteral("Vitrine"));
    // The 2 comes from the element() helper.
    QCOMPARE(elements.at(1).toObject().value(QStringLiteral("quantite")).toInt(), 2);
    // L'atelier choisit la matière de chaque élément et l'élément garde son point de vente nul.
    for (const QJsonValue &v : elements) {
        QVERIFY(v.toObject().value(QStringLiteral("matiere_detail")).isObject());
        // The key may be null or missing; an id here would mean that the element was attached to a
        // point of sale nobody sent.
        QVERIFY(v.toObject().value(QStringLiteral("point_de_vente")).isNull()
                || v.toObject().value(QStringLiteral("point_de_vente")).isUndefined());
    }

    // Relu tel quel.
    const int id = cree.value(QStringLiteral("id")).toInt();
    // A second request shows that the elements are part of the saved job and not just an echo in
    // the creation answer.
    const Resultat relu = appeler("GET", QStringLiteral("travaux/%1/").arg(id), jeton);
    QCOMPARE(relu.statut, 200);
    QCOMPARE(relu.objet().value(QStringLiteral("elements")).toArray().size(), 2);
    // Counts the elements tied to this job directly in the server's data, where a duplicate hidden
    // by the answer would show.
    QCOMPARE(_serveur->atelier().elements.ou(QStringLiteral("travail"), id).size(), 2);
}

void TestServeurLocalTravaux::creationParPointsDeVente()
{
    const QByteArray jeton = connecter(QStringLiteral("karim"));
    QJsonObject corps = travail(QStringLiteral("habillage_pdv"));
    QJsonObject nord{{QStringLiteral("nom"), QStringLiteral(" Carthage Nord ")},
                     {QStringLiteral("adresse"), QStringLiteral("Route de la Marsa")},
                     {QStringLiteral("contact"), QString()},
                     {QStringLiteral("magasin"), QJsonValue::Null}};
    // The elements travel inside their point and not at the top level of the body: the points have
    // no id yet, so nesting is the only link between them.
    nord.insert(QStringLiteral("elements"), QJsonArray{element(QStringLiteral("Kakémono"), 85, 200, 1),
                                                       element(QStringLiteral("Vitrophanie"), 120, 80, 2)});
    // Holds only a name and its elements: the address, the contact and the shop may be left out.
    QJsonObject sud{{QStringLiteral("nom"), QStringLiteral("Carthage Sud")}};
    sud.insert(QStringLiteral("elements"), QJsonArray{element(QStringLiteral("Enseigne"), 200, 50, 1)});
    corps.insert(QStringLiteral("points_de_vente"), QJsonArray{nord, sud});

    const Resultat r = appeler("POST", QStringLiteral("travaux/"), jeton, corps);
    QCOMPARE(r.statut, 201);
    const QJsonObject cree = r.objet();
    QVERIFY(cree.value(QStringLiteral("par_point_de_vente")).toBool());
    const QJsonArray points = cree.value(QStringLiteral("points_de_vente")).toArray();
    QCOMPARE(points.size(), 2);
    QCOMPARE(points.at(1).toObject().value(QStringLiteral("nom")).toString(), QStringLiteral("Carthage Sud"));
    // The ids are given by the server and taken from the answer by position, as the points keep
    // the order north, south in which they were sent.
    const int idNord = points.at(0).toObject().value(QStringLiteral("id")).toInt();
    const int idSud = points.at(1).toObject().value(QStringLiteral("id")).toInt();

    // Chaque élément est rangé sous le point avec lequel il est arrivé.
    QHash<QString, int> pointDe;
    for (const QJsonValue &v : cree.value(QStringLiteral("elements")).toArray())
        pointDe.insert(v.toObject().value(QStringLiteral("designation")).toString(),
                       v.toObject().value(QStringLiteral("point_de_vente")).toInt());
    const QHash<QString, int> attendu{{QStringLiteral("Kakémono"), idNord},
                                      {QStringLiteral("Vitrophanie"), idNord},
                                      {QStringLiteral("Enseigne"), idSud}};
    // Comparing whole maps also catches an element that is missing or has too much company, and
    // the order of the elements does not matter. An element without a point would show as 0, which
    // matches neither id.
    QCOMPARE(pointDe, attendu);
}

void TestServeurLocalTravaux::creationSansDevis()
{
    const QByteArray jeton = connecter(QStringLiteral("karim"));
    QJsonObject corps = travail();
    // Without a quote the job skips the "demande" status and starts by waiting for approval of its
    // launch.
    corps.insert(QStringLiteral("sans_devis"), true);
    const Resultat r = appeler("POST", QStringLiteral("travaux/"), jeton, corps);
    QCOMPARE(r.statut, 201);
    QCOMPARE(r.objet().value(QStringLiteral("statut")).toString(), QStringLiteral("lancement_a_approuver"));

    // The same body with the flag turned off creates a second, independent job, which starts at
    // "demande" as if the flag had been left out. Neither body has elements, and that is accepted.
    corps.insert(QStringLiteral("sans_devis"), false);
    const Resultat avecDevis = appeler("POST", QStringLiteral("travaux/"), jeton, corps);
    QCOMPARE(avecDevis.statut, 201);
    QCOMPARE(avecDevis.objet().value(QStringLiteral("statut")).toString(), QStringLiteral("demande"));
}

// Un corps refusé ne laisse ni travail, ni point de vente, ni élément.
void TestServeurLocalTravaux::creationRefusee_data()
{
    QTest::addColumn<QString>("identifiant");
    QTest::addColumn<QJsonObject>("corps");
    QTest::addColumn<int>("statut");
    // The messages that must be among the errors received. An empty list means that no wording is
    // checked, though a 400 must still bring at least one error.
    QTest::addColumn<QStringList>("erreurs");

    QJsonObject sansDesignation = travail();
    // The null QString becomes an empty designation; the key itself is present.
    QJsonObject vide = element(QString(), 100, 100, 1);
    QJsonObject quantiteNulle = element(QStringLiteral("Vitrine"), 100, 100, 1);
    quantiteNulle.insert(QStringLiteral("quantite"), 0);
    // The valid element comes first to check the numbering: messages count from 1, so the element
    // at index 1 is reported as "n°2". The one with quantity 0 comes third, and its message is not
    // checked.
    sansDesignation.insert(QStringLiteral("elements"),
                           QJsonArray{element(QStringLiteral("Bâche"), 100, 100, 1), vide, quantiteNulle});
    QTest::newRow("élément sans désignation, quantité nulle")
        << QStringLiteral("karim") << sansDesignation << 400
        << QStringList{QStringLiteral("Élément n°2 : « designation » est obligatoire.")};

    QJsonObject finitionInconnue = travail();
    QJsonObject e = element(QStringLiteral("Bâche"), 100, 100, 1);
    // Replaces the finish set by element() with one the server does not know.
    e.insert(QStringLiteral("finitions"), QJsonArray{QStringLiteral("dorure")});
    finitionInconnue.insert(QStringLiteral("elements"), QJsonArray{e});
    QTest::newRow("finition inconnue") << QStringLiteral("karim") << finitionInconnue << 400 << QStringList{};

    // The first point is valid and the second has a name of two spaces, so the message must name
    // "n°2" and treat blanks as an empty name.
    QJsonObject pointSansNom = travail(QStringLiteral("habillage_pdv"));
    pointSansNom.insert(QStringLiteral("points_de_vente"),
                        QJsonArray{QJsonObject{{QStringLiteral("nom"), QStringLiteral("Nord")}},
                                   QJsonObject{{QStringLiteral("nom"), QStringLiteral("  ")}}});
    QTest::newRow("point de vente sans nom")
        << QStringLiteral("karim") << pointSansNom << 400
        << QStringList{QStringLiteral("Point de vente n°2 : « nom » est obligatoire.")};

    QJsonObject elementDePoint = travail(QStringLiteral("habillage_pdv"));
    QJsonObject point{{QStringLiteral("nom"), QStringLiteral("Nord")}};
    // The width of -3 sits in an element nested inside a point, so checks have to reach that level
    // as well. The valid point around it must not be kept either.
    point.insert(QStringLiteral("elements"), QJsonArray{element(QStringLiteral("Kakémono"), -3, 200, 1)});
    elementDePoint.insert(QStringLiteral("points_de_vente"), QJsonArray{point});
    QTest::newRow("élément d'un point, cote négative") << QStringLiteral("karim") << elementDePoint << 400 << QStringList{};

    // The default type is not organised by point of sale, so even a well-formed point is refused.
    QJsonObject pointsHorsPdv = travail();
    pointsHorsPdv.insert(QStringLiteral("points_de_vente"), QJsonArray{QJsonObject{{QStringLiteral("nom"), QStringLiteral("Nord")}}});
    QTest::newRow("points d'un travail qui n'en a pas")
        << QStringLiteral("karim") << pointsHorsPdv << 400
        << QStringList{QStringLiteral("« points_de_vente » : ce travail n’est pas organisé par point de vente.")};

    QJsonObject pasUneListe = travail();
    // A text replaces the array; the server must answer with an error of its own and not treat it
    // as an empty list.
    pasUneListe.insert(QStringLiteral("elements"), QStringLiteral("Bâche"));
    QTest::newRow("éléments qui ne sont pas une liste")
        << QStringLiteral("karim") << pasUneListe << 400 << QStringList{QStringLiteral("Élément : une liste est attendue.")};

    QJsonObject coutCache = travail();
    QJsonObject sousTraite = element(QStringLiteral("Lettrage"), 100, 40, 2);
    // This key is what turns the request into a 403: the same account creates jobs in the other
    // tests, but it may not set a subcontracting cost.
    sousTraite.insert(QStringLiteral("cout_sous_traitance_ht"), QStringLiteral("120.000"));
    coutCache.insert(QStringLiteral("elements"), QJsonArray{sousTraite});
    QTest::newRow("coût de sous-traitance sans voir les coûts") << QStringLiteral("karim") << coutCache << 403 << QStringList{};

    // An ordinary body, like those accepted from the account used above, so these two refusals
    // come from the accounts and not from the content.
    QJsonObject simple = travail();
    simple.insert(QStringLiteral("elements"), QJsonArray{element(QStringLiteral("Bâche"), 100, 100, 1)});
    QTest::newRow("infographie") << QStringLiteral("leila") << simple << 403 << QStringList{};
    QTest::newRow("pose") << QStringLiteral("youssef") << simple << 403 << QStringList{};
}

void TestServeurLocalTravaux::creationRefusee()
{
    QFETCH(QString, identifiant);
    QFETCH(QJsonObject, corps);
    QFETCH(int, statut);
    QFETCH(QStringList, erreurs);

    // A reference to the server's live data and not a copy: the sizes read after the request show
    // what it left behind.
    const Atelier &a = _serveur->atelier();
    // The counts are taken before the request because the loaded model may already hold jobs,
    // points and elements; only a difference matters.
    const auto travaux = a.travaux.items.size();
    const auto points = a.pointsDeVente.items.size();
    const auto elements = a.elements.items.size();
    const Resultat r = appeler("POST", QStringLiteral("travaux/"), connecter(identifiant), corps);
    QCOMPARE(r.statut, statut);
    // A refusal, whether 400 or 403, must come with a general message to show.
    QVERIFY(!r.objet().value(QStringLiteral("detail")).toString().isEmpty());
    // Only a 400 is about the content of fields, so a 403 row needs no list of errors.
    if (statut == 400)
        QVERIFY2(!r.erreurs().isEmpty(), r.corps.constData());
    for (const QString &attendue : erreurs)
        QVERIFY2(r.erreurs().contains(attendue), r.corps.constData());
    // A creation that failed halfway would show here, for example a job or a point stored before
    // one of its elements was refused.
    QCOMPARE(a.travaux.items.size(), travaux);
    QCOMPARE(a.pointsDeVente.items.size(), points);
    QCOMPARE(a.elements.items.size(), elements);
}

void TestServeurLocalTravaux::elementsUnParUn()
{
    const QByteArray jeton = connecter(QStringLiteral("karim"));
    QJsonObject corps = travail();
    corps.insert(QStringLiteral("elements"), QJsonArray{element(QStringLiteral("Bâche"), 300, 120, 1)});
    const int id = creerTravail(jeton, corps);
    // Stops here if the creation failed; the paths below would otherwise be built with the id 0.
    QVERIFY(id != 0);

    // Adds a second element to the one created with the job, through the job's own path.
    const Resultat ajout = appeler("POST", QStringLiteral("travaux/%1/elements/").arg(id), jeton,
                                   element(QStringLiteral("Roll-up"), 85, 200, 1));
    QCOMPARE(ajout.statut, 201);
    // This variable hides the element() helper until the end of the method, so no further element
    // can be built with it below this line.
    const int element = ajout.objet().value(QStringLiteral("id")).toInt();
    QVERIFY(element != 0);

    // Only two keys are sent. The designation checked below is not among them and must survive,
    // which shows that a PATCH merges and does not replace.
    const Resultat retouche = appeler("PATCH", QStringLiteral("elements/%1/").arg(element), jeton,
                                      QJsonObject{{QStringLiteral("quantite"), 5}, {QStringLiteral("notes"), QStringLiteral("Bords francs")}});
    QCOMPARE(retouche.statut, 200);
    QCOMPARE(retouche.objet().value(QStringLiteral("quantite")).toInt(), 5);
    QCOMPARE(retouche.objet().value(QStringLiteral("designation")).toString(), QStringLiteral("Roll-up"));
    QCOMPARE(retouche.objet().value(QStringLiteral("notes")).toString(), QStringLiteral("Bords francs"));

    // Supprimé une fois ; la seconde fois il n'y a plus rien à supprimer.
    QCOMPARE(appeler("DELETE", QStringLiteral("elements/%1/").arg(element), jeton).statut, 204);
    QCOMPARE(appeler("DELETE", QStringLiteral("elements/%1/").arg(element), jeton).statut, 404);
    const Resultat relu = appeler("GET", QStringLiteral("travaux/%1/").arg(id), jeton);
    // The element created with the job is the one left; deleting its neighbour did not touch it.
    QCOMPARE(relu.objet().value(QStringLiteral("elements")).toArray().size(), 1);
}

void TestServeurLocalTravaux::pointsDeVenteUnParUn()
{
    const QByteArray jeton = connecter(QStringLiteral("karim"));
    // The job is created without any point of sale, which is accepted for this type; points can be
    // added later.
    const int id = creerTravail(jeton, travail(QStringLiteral("habillage_pdv")));
    QVERIFY(id != 0);

    const Resultat ajout = appeler("POST", QStringLiteral("travaux/%1/points-de-vente/").arg(id), jeton,
                                   QJsonObject{{QStringLiteral("nom"), QStringLiteral("La Marsa")},
                                               {QStringLiteral("adresse"), QString()},
                                               {QStringLiteral("contact"), QString()},
                                               {QStringLiteral("magasin"), QJsonValue::Null}});
    QCOMPARE(ajout.statut, 201);
    const int point = ajout.objet().value(QStringLiteral("id")).toInt();
    QCOMPARE(ajout.objet().value(QStringLiteral("nom")).toString(), QStringLiteral("La Marsa"));

    // An element added later names its point by id, unlike in the creation, where it is nested
    // inside the point.
    QJsonObject dansLePoint = element(QStringLiteral("Kakémono"), 85, 200, 1);
    dansLePoint.insert(QStringLiteral("point_de_vente"), point);
    const Resultat e = appeler("POST", QStringLiteral("travaux/%1/elements/").arg(id), jeton, dansLePoint);
    QCOMPARE(e.statut, 201);
    QCOMPARE(e.objet().value(QStringLiteral("point_de_vente")).toInt(), point);

    // Sends the contact alone; the name is compared afterwards to show that a missing key leaves
    // its value as it was.
    const Resultat renomme = appeler("PATCH", QStringLiteral("points-de-vente/%1/").arg(point), jeton,
                                     QJsonObject{{QStringLiteral("contact"), QStringLiteral("M. Trabelsi")}});
    QCOMPARE(renomme.statut, 200);
    QCOMPARE(renomme.objet().value(QStringLiteral("contact")).toString(), QStringLiteral("M. Trabelsi"));
    QCOMPARE(renomme.objet().value(QStringLiteral("nom")).toString(), QStringLiteral("La Marsa"));

    // Lié à un magasin de la banque, le point le montre tel que la banque le tient.
    const Resultat lie = appeler("PATCH", QStringLiteral("points-de-vente/%1/").arg(point), jeton,
                                 QJsonObject{{QStringLiteral("magasin"), 11}});
    QCOMPARE(lie.statut, 200);
    const QJsonObject detail = lie.objet().value(QStringLiteral("magasin_detail")).toObject();
    QCOMPARE(detail.value(QStringLiteral("id")).toInt(), 11);
    QCOMPARE(detail.value(QStringLiteral("enseigne")).toString(), QStringLiteral("Carthage"));
    QCOMPARE(detail.value(QStringLiteral("titre")).toString(), QStringLiteral("Carthage Lac"));
    // A null shop undoes the link, where leaving the key out would have kept it.
    const Resultat delie = appeler("PATCH", QStringLiteral("points-de-vente/%1/").arg(point), jeton,
                                   QJsonObject{{QStringLiteral("magasin"), QJsonValue::Null}});
    // Asks for an explicit null: value() on a missing key gives Undefined, which is not equal to
    // Null, so dropping the key from the answer would fail.
    QCOMPARE(delie.objet().value(QStringLiteral("magasin_detail")), QJsonValue(QJsonValue::Null));

    // Le point part avec ses éléments.
    QCOMPARE(appeler("DELETE", QStringLiteral("points-de-vente/%1/").arg(point), jeton).statut, 204);
    // The second deletion finds nothing and answers 404 instead of repeating the success.
    QCOMPARE(appeler("DELETE", QStringLiteral("points-de-vente/%1/").arg(point), jeton).statut, 404);
    // The job had a single element, inside the deleted point, so the list has to be empty. An
    // element left behind would still refer to a point that no longer exists.
    QVERIFY(_serveur->atelier().elements.ou(QStringLiteral("travail"), id).isEmpty());
}

void TestServeurLocalTravaux::refusDesElementsEtPoints_data()
{
    QTest::addColumn<QString>("identifiant");
    QTest::addColumn<QByteArray>("methode");
    QTest::addColumn<QString>("chemin"); // {t} : le travail, {e} : son élément, {p} : son point
    QTest::addColumn<QJsonObject>("corps");
    QTest::addColumn<int>("statut");
    // Left empty when the wording is not checked; the status is compared in each row.
    QTest::addColumn<QString>("erreur");

    const QString karim = QStringLiteral("karim");
    // The designation key is missing altogether, which the creation of an element does not allow,
    // even though a PATCH may leave it out.
    QTest::newRow("élément sans désignation")
        << karim << QByteArray("POST") << QStringLiteral("travaux/{t}/elements/") << QJsonObject{{QStringLiteral("quantite"), 1}}
        << 400 << QStringLiteral("« designation » est obligatoire.");
    QTest::newRow("quantité nulle")
        << karim << QByteArray("PATCH") << QStringLiteral("elements/{e}/") << QJsonObject{{QStringLiteral("quantite"), 0}}
        << 400 << QString();
    // The message expected is about the job: an element can only be placed under a point of its
    // own job.
    QTest::newRow("point d'un autre travail")
        << karim << QByteArray("PATCH") << QStringLiteral("elements/{e}/") << QJsonObject{{QStringLiteral("point_de_vente"), 999}}
        << 400 << QStringLiteral("« point_de_vente » : ce point de vente n’est pas celui de ce travail.");
    // The same number 999 brings a different message here, because a shop is looked up in the bank
    // and not in the job.
    QTest::newRow("magasin hors de la banque")
        << karim << QByteArray("PATCH") << QStringLiteral("points-de-vente/{p}/") << QJsonObject{{QStringLiteral("magasin"), 999}}
        << 400 << QStringLiteral("« magasin » : l’identifiant 999 n’existe pas.");
    // A PATCH may omit the name, but may not send it as null; the two cases are told apart by the
    // message.
    QTest::newRow("point sans nom")
        << karim << QByteArray("PATCH") << QStringLiteral("points-de-vente/{p}/") << QJsonObject{{QStringLiteral("nom"), QJsonValue::Null}}
        << 400 << QStringLiteral("« nom » ne peut pas être nul.");
    const QString youssef = QStringLiteral("youssef");
    QTest::newRow("ajout d'élément par la pose")
        << youssef << QByteArray("POST") << QStringLiteral("travaux/{t}/elements/")
        << QJsonObject{{QStringLiteral("designation"), QStringLiteral("Bâche")}} << 403 << QString();
    QTest::newRow("retouche d'élément par la pose")
        << youssef << QByteArray("PATCH") << QStringLiteral("elements/{e}/") << QJsonObject{{QStringLiteral("quantite"), 3}}
        << 403 << QString();
    // The empty body only fills the column: the test sends no body at all with a DELETE.
    QTest::newRow("suppression d'élément par la pose")
        << youssef << QByteArray("DELETE") << QStringLiteral("elements/{e}/") << QJsonObject{} << 403 << QString();
    QTest::newRow("point ajouté par l'infographie")
        << QStringLiteral("leila") << QByteArray("POST") << QStringLiteral("travaux/{t}/points-de-vente/")
        << QJsonObject{{QStringLiteral("nom"), QStringLiteral("Ariana")}} << 403 << QString();
    QTest::newRow("point supprimé par la pose")
        << youssef << QByteArray("DELETE") << QStringLiteral("points-de-vente/{p}/") << QJsonObject{} << 403 << QString();
    // This path has no placeholder, so the replacements leave it alone. The account has the right
    // to change elements, so the answer is 404 and not 403.
    QTest::newRow("élément introuvable")
        << karim << QByteArray("PATCH") << QStringLiteral("elements/99999/") << QJsonObject{{QStringLiteral("quantite"), 3}}
        << 404 << QString();
}

void TestServeurLocalTravaux::refusDesElementsEtPoints()
{
    QFETCH(QString, identifiant);
    QFETCH(QByteArray, methode);
    QFETCH(QString, chemin);
    QFETCH(QJsonObject, corps);
    QFETCH(int, statut);
    QFETCH(QString, erreur);

    // The job is always created by an account with the right to do so, whatever the row's account,
    // so that the refusal tested is that of the row's request.
    const QByteArray createur = connecter(QStringLiteral("karim"));
    QJsonObject nouveau = travail(QStringLiteral("habillage_pdv"));
    QJsonObject point{{QStringLiteral("nom"), QStringLiteral("Nord")}};
    // One point with one element gives each placeholder a real target, and makes 1 the expected
    // count at the end.
    point.insert(QStringLiteral("elements"), QJsonArray{element(QStringLiteral("Kakémono"), 85, 200, 1)});
    nouveau.insert(QStringLiteral("points_de_vente"), QJsonArray{point});
    const Resultat cree = appeler("POST", QStringLiteral("travaux/"), createur, nouveau);
    QCOMPARE(cree.statut, 201);
    const QJsonObject t = cree.objet();
    // first() requires a non-empty array, and the status check just above is what makes it
    // reasonable to read the created element here.
    const QJsonObject e = t.value(QStringLiteral("elements")).toArray().first().toObject();
    const QString idPoint = QString::number(t.value(QStringLiteral("points_de_vente")).toArray().first().toObject().value(QStringLiteral("id")).toInt());
    // replace() changes the local copy of the path in place and returns it, so the calls can be
    // chained; a placeholder that is not in the path is simply not found. For example,
    // "elements/{e}/" becomes "elements/57/" if the element has the id 57.
    chemin.replace(QStringLiteral("{t}"), QString::number(t.value(QStringLiteral("id")).toInt()))
        .replace(QStringLiteral("{e}"), QString::number(e.value(QStringLiteral("id")).toInt()))
        .replace(QStringLiteral("{p}"), idPoint);

    // A copy of the stored element before the request, so that it can be compared with the stored
    // one afterwards.
    const QJsonObject avant = _serveur->atelier().elements.at(e.value(QStringLiteral("id")).toInt());
    // A DELETE goes out without a body, the others with the row's. The explicit std::optional
    // gives both branches a common type, which std::nullopt and a bare QJsonObject do not have.
    const Resultat r = appeler(methode, chemin, connecter(identifiant),
                               methode == "DELETE" ? std::nullopt : std::optional<QJsonObject>(corps));
    QCOMPARE(r.statut, statut);
    if (statut == 400)
        QVERIFY2(!r.erreurs().isEmpty(), r.corps.constData());
    if (!erreur.isEmpty())
        QVERIFY2(r.erreurs().contains(erreur), r.corps.constData());
    // Rien n'a changé dans ce qui était enregistré.
    QCOMPARE(_serveur->atelier().elements.at(e.value(QStringLiteral("id")).toInt()), avant);
    // Both counts must still be 1: 2 would mean that a refused addition was stored, 0 that a
    // refused deletion was carried out.
    QCOMPARE(_serveur->atelier().pointsDeVente.ou(QStringLiteral("travail"), t.value(QStringLiteral("id")).toInt()).size(), 1);
    QCOMPARE(_serveur->atelier().elements.ou(QStringLiteral("travail"), t.value(QStringLiteral("id")).toInt()).size(), 1);
}

void TestServeurLocalTravaux::messageVocal()
{
    const QByteArray jeton = connecter(QStringLiteral("karim"));
    QJsonObject corps = travail();
    // The job is marked as needing installation, since the voice message holds the installation
    // instructions.
    corps.insert(QStringLiteral("pose_requise"), true);
    const int id = creerTravail(jeton, corps);
    QVERIFY(id != 0);

    const Resultat envoye = envoyerVocal(id, jeton, QStringLiteral("12"));
    QCOMPARE(envoye.statut, 200);
    const QJsonObject vocal = envoye.objet().value(QStringLiteral("instructions_pose_vocal")).toObject();
    // The duration was sent as the text "12" in the form and comes back as the number 12.
    QCOMPARE(vocal.value(QStringLiteral("duree")).toInt(), 12);
    // The link serves twice: it is the address given to the client and also the key of the file in
    // the server's store, which is how its removal is checked at the end.
    const QString lien = vocal.value(QStringLiteral("url")).toString();
    QVERIFY2(lien.startsWith(QLatin1String("/media/")), qPrintable(lien));
    QVERIFY(_serveur->atelier().fichiers.contains(lien));

    // Durée illisible, ou compte sans le droit : refusé, et le message gardé reste le même.
    const Resultat dureeFausse = envoyerVocal(id, jeton, QStringLiteral("douze"));
    QCOMPARE(dureeFausse.statut, 400);
    QVERIFY(!dureeFausse.erreurs().isEmpty());
    QCOMPARE(envoyerVocal(id, connecter(QStringLiteral("youssef")), QStringLiteral("12")).statut, 403);
    QCOMPARE(appeler("DELETE", QStringLiteral("travaux/%1/instructions-pose/vocal/").arg(id),
                     connecter(QStringLiteral("leila"))).statut, 403);
    // Compares the whole stored message, link included, after three refusals: two uploads and one
    // deletion. A new file put in its place would have to show in this object.
    QCOMPARE(_serveur->atelier().travaux.at(id).value(QStringLiteral("instructions_pose_vocal")).toObject(), vocal);

    // Answers 200 with the job in the body, where deleting an element or a point answers 204: here
    // the job remains and only its message goes.
    const Resultat supprime = appeler("DELETE", QStringLiteral("travaux/%1/instructions-pose/vocal/").arg(id), jeton);
    QCOMPARE(supprime.statut, 200);
    // Accepts a null as well as a missing key, as long as no message object is left.
    QVERIFY(!supprime.objet().value(QStringLiteral("instructions_pose_vocal")).isObject());
    // The file has to leave the store together with the reference to it, or it would stay there
    // with nothing pointing to it.
    QVERIFY(!_serveur->atelier().fichiers.contains(lien));
}

// Provides the main function of the test program. The .moc file follows because the Q_OBJECT class
// is declared in this .cpp and not in a header.
QTEST_MAIN(TestServeurLocalTravaux)
#include "tst_serveur_local_travaux.moc"
