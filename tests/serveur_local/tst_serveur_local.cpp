// Le serveur local lancé dans le processus du test, sur un port libre, avec les certificats
// de test ; on lui parle en HTTPS avec un QNetworkAccessManager qui ne reconnaît que l'autorité de test.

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
#include <QSet>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using serveur_local::Atelier;
using serveur_local::ServeurLocal;
using test::Resultat;

class TestServeurLocal : public QObject, public test::BancServeurLocal
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void connexion_data();
    void connexion();
    void jetonRefuse_data();
    void jetonRefuse();
    void listeTravaux_data();
    void listeTravaux();
    void transition_data();
    void transition();
    void introuvable_data();
    void introuvable();
    void depotBat();
    void donneesRefusees_data();
    void donneesRefusees();

private:
    std::unique_ptr<Atelier> _modele;
};

void TestServeurLocal::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("orvane.serveur.info=false"));
    // Lu une fois : chaque test repart d'une copie neuve de l'atelier d'exemple.
    _modele = Atelier::charger(QStringLiteral(SERVEUR_LOCAL_DONNEES), QDate(2026, 3, 5));
}

void TestServeurLocal::init()
{
    auto atelier = std::make_unique<Atelier>(*_modele);
    atelier->tailleMaxEnvoi = 64 * 1024;
    demarrer(std::move(atelier));
}

void TestServeurLocal::cleanup()
{
    arreter();
}

void TestServeurLocal::connexion_data()
{
    QTest::addColumn<QJsonObject>("corps");
    QTest::addColumn<int>("statut");
    QTest::addColumn<QString>("detail");

    const auto corps = [](const QString &identifiant, const QString &motDePasse) {
        return QJsonObject{{QStringLiteral("identifiant"), identifiant}, {QStringLiteral("mot_de_passe"), motDePasse},
                           {QStringLiteral("appareil"), QStringLiteral("Poste")}, {QStringLiteral("plateforme"), QStringLiteral("macos")}};
    };
    QTest::newRow("bon mot de passe") << corps(QStringLiteral("karim"), QStringLiteral("atelier-karim")) << 200 << QString();
    QTest::newRow("identifiant en majuscules") << corps(QStringLiteral("KARIM"), QStringLiteral("atelier-karim")) << 200 << QString();
    QTest::newRow("mauvais mot de passe") << corps(QStringLiteral("karim"), QStringLiteral("atelier-leila")) << 400
                                          << QStringLiteral("Identifiant ou mot de passe incorrect.");
    QTest::newRow("identifiant inconnu") << corps(QStringLiteral("personne"), QStringLiteral("atelier-karim")) << 400
                                         << QStringLiteral("Identifiant ou mot de passe incorrect.");
    QTest::newRow("sans mot de passe") << QJsonObject{{QStringLiteral("identifiant"), QStringLiteral("karim")}} << 400
                                       << QStringLiteral("Données invalides.");
}

void TestServeurLocal::connexion()
{
    QFETCH(QJsonObject, corps);
    QFETCH(int, statut);
    QFETCH(QString, detail);

    const Resultat r = appeler("POST", QStringLiteral("auth/connexion/"), {}, corps);
    QCOMPARE(r.statut, statut);
    if (statut != 200) {
        QCOMPARE(r.objet().value(QStringLiteral("detail")).toString(), detail);
        return;
    }
    const QByteArray jeton = r.objet().value(QStringLiteral("jeton")).toString().toUtf8();
    QVERIFY(jeton.size() >= 32);
    const QJsonObject utilisateur = r.objet().value(QStringLiteral("utilisateur")).toObject();
    QCOMPARE(utilisateur.value(QStringLiteral("id")).toInt(), 2);
    QCOMPARE(utilisateur.value(QStringLiteral("role")).toObject().value(QStringLiteral("code")).toString(), QStringLiteral("commercial"));
    QVERIFY(utilisateur.value(QStringLiteral("droits")).toArray().contains(QStringLiteral("creer_demande")));
    QVERIFY(!utilisateur.contains(QStringLiteral("mot_de_passe")));

    // Le jeton reçu ouvre la fiche de l'utilisateur.
    const Resultat moi = appeler("GET", QStringLiteral("moi/"), jeton);
    QCOMPARE(moi.statut, 200);
    QCOMPARE(moi.objet().value(QStringLiteral("username")).toString(), QStringLiteral("karim"));
}

void TestServeurLocal::jetonRefuse_data()
{
    QTest::addColumn<QByteArray>("methode");
    QTest::addColumn<QString>("chemin");

    QTest::newRow("liste des travaux") << QByteArray("GET") << QStringLiteral("travaux/");
    QTest::newRow("transition") << QByteArray("POST") << QStringLiteral("travaux/2/transitions/valider_devis/");
    QTest::newRow("adresse inconnue de l'API") << QByteArray("GET") << QStringLiteral("inconnue/");
    QTest::newRow("fichier d'un enregistrement") << QByteArray("GET") << QStringLiteral("/media/bats/2/bat-v2-signe.png");
}

void TestServeurLocal::jetonRefuse()
{
    QFETCH(QByteArray, methode);
    QFETCH(QString, chemin);

    const std::optional<QJsonObject> corps = methode == "POST" ? std::optional(QJsonObject()) : std::nullopt;
    QCOMPARE(appeler(methode, chemin, {}, corps).statut, 401);
    const Resultat inconnu = appeler(methode, chemin, "jeton-que-personne-n-a-recu", corps);
    QCOMPARE(inconnu.statut, 401);
    QVERIFY(!inconnu.objet().value(QStringLiteral("detail")).toString().isEmpty());

    // Un jeton rendu à la déconnexion ne sert plus.
    const QByteArray jeton = connecter(QStringLiteral("karim"));
    QCOMPARE(appeler("POST", QStringLiteral("auth/deconnexion/"), jeton, QJsonObject()).statut, 204);
    QCOMPARE(appeler(methode, chemin, jeton, corps).statut, 401);
}

void TestServeurLocal::listeTravaux_data()
{
    QTest::addColumn<QString>("utilisateur");
    QTest::addColumn<QString>("requete");
    QTest::addColumn<QStringList>("references");

    QTest::newRow("en cours seulement") << QStringLiteral("karim") << QString()
                                        << QStringList{QStringLiteral("0101"), QStringLiteral("0102"), QStringLiteral("0103"),
                                                       QStringLiteral("0104"), QStringLiteral("0105"), QStringLiteral("0106"),
                                                       QStringLiteral("0107"), QStringLiteral("0108"), QStringLiteral("0109"),
                                                       QStringLiteral("0110"), QStringLiteral("0111"), QStringLiteral("0112"),
                                                       QStringLiteral("0113"), QStringLiteral("0114"), QStringLiteral("0115"),
                                                       QStringLiteral("0118"),
                                                       // Les travaux à facturer du pilotage.
                                                       QStringLiteral("0222"), QStringLiteral("0223"), QStringLiteral("0224"),
                                                       QStringLiteral("0225"), QStringLiteral("0226"), QStringLiteral("0227")};
    QTest::newRow("recherche sans accents, clôturés compris")
        << QStringLiteral("karim") << QStringLiteral("recherche=+patisserie+&tous=1")
        << QStringList{QStringLiteral("0106"), QStringLiteral("0110"), QStringLiteral("0115"),
                       // La pâtisserie dans les travaux facturés et à facturer du pilotage.
                       QStringLiteral("0202"), QStringLiteral("0207"), QStringLiteral("0212"), QStringLiteral("0217"),
                       QStringLiteral("0227")};
    QTest::newRow("avec pose") << QStringLiteral("karim") << QStringLiteral("filtre=pose")
                               << QStringList{QStringLiteral("0103"), QStringLiteral("0108"), QStringLiteral("0112"), QStringLiteral("0114"),
                                              QStringLiteral("0118")};
    QTest::newRow("urgents et retards") << QStringLiteral("karim") << QStringLiteral("filtre=urgents")
                                        << QStringList{QStringLiteral("0104"), QStringLiteral("0108"), QStringLiteral("0109"),
                                                       QStringLiteral("0112")};
    QTest::newRow("machine et mes travaux") << QStringLiteral("youssef") << QStringLiteral("filtre=latex160&mes_travaux=1")
                                            << QStringList{QStringLiteral("0103"), QStringLiteral("0108"), QStringLiteral("0112"),
                                                           QStringLiteral("0114"), QStringLiteral("0118")};
}

void TestServeurLocal::listeTravaux()
{
    QFETCH(QString, utilisateur);
    QFETCH(QString, requete);
    QFETCH(QStringList, references);

    const QByteArray jeton = connecter(utilisateur);
    const Resultat r = appeler("GET", QStringLiteral("travaux/") + (requete.isEmpty() ? QString() : QLatin1Char('?') + requete), jeton);
    QCOMPARE(r.statut, 200);
    QSet<QString> recues;
    for (const QJsonValue &carte : r.objet().value(QStringLiteral("results")).toArray())
        recues.insert(carte.toObject().value(QStringLiteral("reference")).toString().right(4));
    QCOMPARE(recues, QSet<QString>(references.begin(), references.end()));
}

void TestServeurLocal::transition_data()
{
    QTest::addColumn<QString>("utilisateur");
    QTest::addColumn<int>("travail");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QJsonObject>("corps");
    QTest::addColumn<int>("statut");
    QTest::addColumn<QString>("attendu"); // le statut du travail après, ou une erreur renvoyée

    QTest::newRow("devis accepté") << QStringLiteral("karim") << 2 << QStringLiteral("valider_devis") << QJsonObject() << 200
                                   << QStringLiteral("devis_valide");
    QTest::newRow("champs recueillis") << QStringLiteral("karim") << 1 << QStringLiteral("envoyer_devis")
                                       << QJsonObject{{QStringLiteral("devis_numero"), QStringLiteral("D-2026-050")},
                                                      {QStringLiteral("devis_date"), QStringLiteral("2026-03-05")},
                                                      {QStringLiteral("devis_montant_ht"), QStringLiteral("1500.500")}}
                                       << 200 << QStringLiteral("devis_envoye");
    QTest::newRow("commentaire donné") << QStringLiteral("karim") << 2 << QStringLiteral("refuser_devis")
                                       << QJsonObject{{QStringLiteral("commentaire"), QStringLiteral("Prix trop élevé")}} << 200
                                       << QStringLiteral("perdu");
    QTest::newRow("sans le droit") << QStringLiteral("mehdi") << 2 << QStringLiteral("valider_devis") << QJsonObject() << 403
                                   << QStringLiteral("Votre rôle ne permet pas cette action.");
    QTest::newRow("action d'une autre étape") << QStringLiteral("karim") << 2 << QStringLiteral("envoyer_devis") << QJsonObject()
                                              << 400 << QStringLiteral("Action « envoyer_devis » impossible : le travail est à l’étape « Devis envoyé ».");
    QTest::newRow("commentaire manquant") << QStringLiteral("karim") << 2 << QStringLiteral("refuser_devis") << QJsonObject() << 400
                                          << QStringLiteral("Un commentaire est obligatoire pour cette action.");
    QTest::newRow("montant illisible") << QStringLiteral("karim") << 1 << QStringLiteral("envoyer_devis")
                                       << QJsonObject{{QStringLiteral("devis_numero"), QStringLiteral("D-2026-050")},
                                                      {QStringLiteral("devis_date"), QStringLiteral("2026-03-05")},
                                                      {QStringLiteral("devis_montant_ht"), QStringLiteral("1 500,5")}}
                                       << 400 << QStringLiteral("« devis_montant_ht » doit être un nombre positif ou nul.");
    QTest::newRow("action bloquée") << QStringLiteral("youssef") << 13 << QStringLiteral("livrer") << QJsonObject() << 400
                                    << QStringLiteral("Faites d’abord le bon de livraison.");
}

void TestServeurLocal::transition()
{
    QFETCH(QString, utilisateur);
    QFETCH(int, travail);
    QFETCH(QString, code);
    QFETCH(QJsonObject, corps);
    QFETCH(int, statut);
    QFETCH(QString, attendu);

    const QByteArray jeton = connecter(utilisateur);
    const QString fiche = QStringLiteral("travaux/%1/").arg(travail);
    const QJsonObject avant = appeler("GET", fiche, jeton).objet();
    const Resultat r = appeler("POST", fiche + QStringLiteral("transitions/%1/").arg(code), jeton, corps);
    QCOMPARE(r.statut, statut);
    const QJsonObject objet = r.objet();
    if (statut != 200) {
        const QStringList erreurs = objet.value(QStringLiteral("erreurs")).toVariant().toStringList();
        QVERIFY2(objet.value(QStringLiteral("detail")).toString() == attendu || erreurs.contains(attendu), r.corps.constData());
        // Un refus laisse le travail tel qu'il était.
        const QJsonObject apres = appeler("GET", fiche, jeton).objet();
        QCOMPARE(apres.value(QStringLiteral("statut")), avant.value(QStringLiteral("statut")));
        QCOMPARE(apres.value(QStringLiteral("historique")), avant.value(QStringLiteral("historique")));
        return;
    }
    QCOMPARE(objet.value(QStringLiteral("statut")).toString(), attendu);
    const QJsonObject dernier = objet.value(QStringLiteral("historique")).toArray().last().toObject();
    QCOMPARE(dernier.value(QStringLiteral("type")).toString(), QStringLiteral("transition"));
    QCOMPARE(dernier.value(QStringLiteral("statut_apres")).toString(), attendu);
    QCOMPARE(dernier.value(QStringLiteral("auteur")).toObject().value(QStringLiteral("id")).toInt(), 2);
    if (corps.contains(QStringLiteral("devis_montant_ht")))
        QCOMPARE(objet.value(QStringLiteral("devis_montant_ht")).toDouble(), 1500.5);
    for (const QJsonValue &action : objet.value(QStringLiteral("actions")).toArray())
        QVERIFY(action.toObject().value(QStringLiteral("code")).toString() != code);
    // Tant que le travail reste dans le flux, il peut revenir à l'étape qu'il vient de quitter.
    if (objet.value(QStringLiteral("numero_etape")).toInt() <= 12) {
        int precedente = 0;
        for (const QJsonValue &retour : objet.value(QStringLiteral("retours")).toArray())
            if (retour.toObject().value(QStringLiteral("precedente")).toBool())
                precedente = retour.toObject().value(QStringLiteral("etape")).toInt();
        QCOMPARE(precedente, avant.value(QStringLiteral("numero_etape")).toInt());
    }
}

void TestServeurLocal::introuvable_data()
{
    QTest::addColumn<QByteArray>("methode");
    QTest::addColumn<QString>("chemin");

    QTest::newRow("travail") << QByteArray("GET") << QStringLiteral("travaux/999/");
    QTest::newRow("transition d'un travail") << QByteArray("POST") << QStringLiteral("travaux/999/transitions/valider_devis/");
    QTest::newRow("élément") << QByteArray("POST") << QStringLiteral("elements/999/imprime/");
    QTest::newRow("adresse sans barre finale") << QByteArray("GET") << QStringLiteral("travaux/1");
    QTest::newRow("adresse inconnue") << QByteArray("GET") << QStringLiteral("inconnue/");
    QTest::newRow("fichier") << QByteArray("GET") << QStringLiteral("/media/bats/1/autre.pdf");
}

void TestServeurLocal::introuvable()
{
    QFETCH(QByteArray, methode);
    QFETCH(QString, chemin);

    const QByteArray jeton = connecter(QStringLiteral("samia"));
    const Resultat r = appeler(methode, chemin, jeton, methode == "POST" ? std::optional(QJsonObject()) : std::nullopt);
    QCOMPARE(r.statut, 404);
    QVERIFY(!r.objet().value(QStringLiteral("detail")).toString().isEmpty());
}

void TestServeurLocal::depotBat()
{
    const QByteArray jeton = connecter(QStringLiteral("karim"));
    const auto deposer = [&](const QByteArray &octets) {
        auto *envoi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        QHttpPart note;
        note.setHeader(QNetworkRequest::ContentDispositionHeader, QByteArrayLiteral("form-data; name=\"note\""));
        note.setBody(QStringLiteral("Signé par Mme Ben Youssef").toUtf8());
        QHttpPart fichier;
        fichier.setHeader(QNetworkRequest::ContentDispositionHeader,
                          QByteArrayLiteral("form-data; name=\"fichier\"; filename=\"bat signé.png\""));
        fichier.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/octet-stream"));
        fichier.setBody(octets);
        envoi->append(note);
        envoi->append(fichier);
        QNetworkReply *reponse = _reseau->post(requete(QStringLiteral("travaux/6/bats/"), jeton), envoi);
        envoi->setParent(reponse);
        return attendre(reponse);
    };

    // Au-delà de la taille permise : 413, et aucun BAT de plus.
    const Resultat tropGros = deposer(QByteArray(100 * 1024, 'x'));
    QCOMPARE(tropGros.statut, 413);
    QCOMPARE(tropGros.objet().value(QStringLiteral("detail")).toString(), QStringLiteral("Fichier trop volumineux."));

    const QByteArray image = QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray(2000, '\x01');
    const Resultat depose = deposer(image);
    QCOMPARE(depose.statut, 201);
    const QJsonObject bat = depose.objet();
    QCOMPARE(bat.value(QStringLiteral("version")).toInt(), 3);
    QCOMPARE(bat.value(QStringLiteral("decision")).toString(), QStringLiteral("en_attente"));
    QCOMPARE(bat.value(QStringLiteral("note")).toString(), QStringLiteral("Signé par Mme Ben Youssef"));
    const QString lien = bat.value(QStringLiteral("url")).toString();
    QVERIFY2(lien.startsWith(QLatin1String("/media/")) && !lien.contains(QLatin1Char(' ')), qPrintable(lien));

    // Le lien sert les octets déposés, au porteur d'un jeton seulement.
    const Resultat fichier = appeler("GET", lien, jeton);
    QCOMPARE(fichier.statut, 200);
    QCOMPARE(fichier.corps, image);
    QCOMPARE(appeler("GET", lien).statut, 401);
}

void TestServeurLocal::donneesRefusees_data()
{
    QTest::addColumn<QStringList>("fichiers"); // « nom=contenu »
    QTest::addColumn<QString>("message");

    QTest::newRow("dossier sans fichier de données") << QStringList{QStringLiteral("lisez-moi.txt=rien")}
                                                     << QStringLiteral("Aucun fichier de données");
    QTest::newRow("collection dans deux fichiers")
        << QStringList{QStringLiteral("stock.json={\"clients\": []}"), QStringLiteral("travaux.json={\"clients\": []}")}
        << QStringLiteral("« clients » est à la fois dans stock.json et dans travaux.json.");
    QTest::newRow("fichier illisible") << QStringList{QStringLiteral("travaux.json={\"clients\": [")}
                                       << QStringLiteral("Fichier de données illisible");
    QTest::newRow("id en double d'un fichier à l'autre")
        << QStringList{QStringLiteral("a.json={\"clients\": [{\"id\": 1}]}"), QStringLiteral("b.json={\"machines\": [{\"id\": 1}]}"),
                       QStringLiteral("c.json={\"clients_bis\": [], \"roles\": [{\"id\": 2}, {\"id\": 2}]}")}
        << QStringLiteral("roles : l’id 2 est en double.");
}

void TestServeurLocal::donneesRefusees()
{
    QFETCH(QStringList, fichiers);
    QFETCH(QString, message);

    QTemporaryDir dossier;
    QVERIFY(dossier.isValid());
    for (const QString &f : fichiers) {
        QFile fichier(dossier.filePath(f.section(QLatin1Char('='), 0, 0)));
        QVERIFY(fichier.open(QIODevice::WriteOnly));
        fichier.write(f.section(QLatin1Char('='), 1).toUtf8());
    }
    try {
        Atelier::charger(dossier.path());
        QFAIL("des données fautives ont été acceptées");
    } catch (const std::runtime_error &e) {
        const QString recu = QString::fromStdString(e.what());
        QVERIFY2(recu.contains(message), qPrintable(recu));
    }
}

QTEST_MAIN(TestServeurLocal)
#include "tst_serveur_local.moc"
