// Le formulaire d'un magasin, vrais widgets hors écran contre le serveur de test : ses
// vérifications, la position lue, les puces d'enseigne et de format, le client, le corps envoyé.

#include "ecrans/magasins_formulaire.h"

#include "theme.h"
#include "widgets/champs.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"
#include "widgets/navigateur.h"

#include "support/attente.h"
#include "support/environnement.h"
#include "support/fenetre_essai.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using modeles::Magasin;
using test::attendreQue;
using test::ReponseScriptee;
using test::RequeteRecue;
using test::utilisateur;

namespace {

// The requests a test inspects are compared with these paths exactly, trailing slash included; an
// edit adds the store's id, giving /api/v1/magasins/31/.
const QString cheminMagasins = QStringLiteral("/api/v1/magasins/");
const QString cheminClients = QStringLiteral("/api/v1/clients/");

// QJsonDocument is built differently from an array and from an object, so the value's kind picks
// the constructor. Anything that is not an array goes through toObject(), which turns a plain
// string or number into an empty object, so pass arrays or objects here.
QByteArray json(const QJsonValue &v)
{
    return v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                       : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
}

// A complete store as the server returns it. Its coordinates are numbers, whereas the form sends
// them as text with six decimals: 36.8625 comes back as "36.862500". Client 44 is not in the list
// Banc serves (7 and 8); modificationSansRienToucher depends on that gap, so keep the ids apart.
QJsonObject ficheServeur(qint64 id)
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("enseigne"), QStringLiteral("Géant")},
            {QStringLiteral("nom"), QStringLiteral("Tunis City")},
            {QStringLiteral("format"), QStringLiteral("agence")},
            {QStringLiteral("gouvernorat"), QStringLiteral("Ariana")},
            {QStringLiteral("lien_maps"), QString()},
            {QStringLiteral("contact"), QStringLiteral("M. Ben Ali")},
            {QStringLiteral("remarques"), QStringLiteral("Accès par le quai")},
            {QStringLiteral("sources"), QStringLiteral("https://releve.example/1\nPapier")},
            {QStringLiteral("latitude"), 36.8625},
            {QStringLiteral("longitude"), 10.1956},
            {QStringLiteral("client"), 44},
            {QStringLiteral("client_nom"), QStringLiteral("Espaces Kestal")}};
}

// The constructor signs a user in and scripts the routes, ouvrir() then shows the form, and the
// test reads envois() after clicking. Members are destroyed in reverse order, so the pending task
// and the window go before the server they talk to; keep banc declared first.
struct Banc {
    test::Banc banc;
    std::optional<test::Fenetre> fenetre;
    // A QPointer turns null when its widget is destroyed, so testing it tells whether the form
    // still exists instead of reading a dangling address.
    QPointer<FormulaireMagasin> formulaire;
    // Finishes with the value the page closes with. Tests move it out to wait for it, so it can be
    // awaited once per opening.
    std::optional<QCoro::Task<QVariant>> tache;

    // The status applies to both writes, creation and edit: below 400 they answer with store 31,
    // from 400 up with a JSON "detail" message. The client list does not depend on it and loads
    // even in the failure test.
    explicit Banc(int statut = 201)
    {
        banc.connecte(utilisateur(3, {{QStringLiteral("droits"), QJsonArray{QStringLiteral("gerer_magasins")}}}));
        // Two clients plus the "Aucun" entry make the three rows that ouvrir() waits for. Adding
        // or removing a client here changes that count and the indexes used in clientEtFormat.
        banc.serveur.route("GET", cheminClients,
                           ReponseScriptee::json(json(QJsonArray{
                               QJsonObject{{QStringLiteral("id"), 7}, {QStringLiteral("nom"), QStringLiteral("Carthage Distribution")}},
                               QJsonObject{{QStringLiteral("id"), 8}, {QStringLiteral("nom"), QStringLiteral("Agence Médina")}}})));
        // The status is captured by value because requests arrive after the constructor has
        // returned, when its parameter no longer exists.
        const auto repondre = [statut](const RequeteRecue &) {
            if (statut >= 400)
                return ReponseScriptee::json(json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("Ce magasin est déjà dans la banque.")}}), statut);
            return ReponseScriptee::json(json(ficheServeur(31)), statut);
        };
        banc.serveur.route("POST", cheminMagasins, repondre);
        // The route is tied to id 31, so a test that edits a store must open it with that id for
        // its PATCH to get this answer.
        banc.serveur.route("PATCH", cheminMagasins + QStringLiteral("31/"), repondre);
    }

    // Without a store the form creates one; with a store it edits it. The names in enseignes
    // become the chips offered under the chain field.
    void ouvrir(std::optional<Magasin> magasin, QStringList enseignes = {})
    {
        fenetre.emplace();
        // Cleared before the page is built, so that envois().first() is the form's own save and
        // not something logged while signing in.
        banc.serveur.oublier();
        const Services services = banc.services();
        // The page must be built before pousser() returns: the check on formulaire that follows
        // runs with no event loop in between, and the lambda reads magasin and enseignes by
        // reference from this call.
        tache.emplace(fenetre->navigateur->pousser(PageOrvane{[&, services](QWidget *parent) -> QWidget * {
            formulaire = new FormulaireMagasin(services, magasin, enseignes, parent);
            return formulaire;
        }}));
        QVERIFY(formulaire);
        // Les clients sont demandés une fois, à l'ouverture.
        QVERIFY(attendreQue([&] { return formulaire->listeClients()->count() >= 3; }));
    }

    // Reads such as the client list are left out, so an empty result means that the form has tried
    // to save nothing, and first() is the first write.
    QList<RequeteRecue> envois() const
    {
        QList<RequeteRecue> liste;
        for (const RequeteRecue &r : banc.serveur.requetes())
            if (r.methode != "GET")
                liste.append(r);
        return liste;
    }
};

// Labels come in chip order. With choisiesSeulement, comparing the result to a one-item list
// proves both that this chip is ticked and that no other one is.
QStringList libelles(BoutonsChoixBase *puces, bool choisiesSeulement)
{
    QStringList liste;
    for (QPushButton *p : puces->puces())
        if (!choisiesSeulement || p->isChecked())
            liste.append(p->text());
    return liste;
}

} // namespace

// Each test builds its own Banc, so no server log, window or typed text passes from one to the
// next; they share only the theme set on the application. QTest runs position() once per row of
// position_data().
class TestMagasinsFormulaire : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { appliquerTheme(*qApp); }

    void creationEtCorps();
    void enseigneObligatoire();
    void position_data();
    void position();
    void pucesEnseigne();
    void clientEtFormat();
    void modificationSansRienToucher();
    void echecGardeLaSaisie();
};

// Checks a new form's starting state, fills part of it, then checks the request and the value the
// page closes with.
void TestMagasinsFormulaire::creationEtCorps()
{
    Banc b;
    b.ouvrir(std::nullopt, {QStringLiteral("Carrefour"), QStringLiteral("Géant")});
    FormulaireMagasin *f = b.formulaire;
    auto *barre = f->findChild<BarreDetail *>();
    QCOMPARE(barre->titre()->text(), QStringLiteral("nouveau magasin"));
    QCOMPARE(f->boutonEnregistrer()->text(), QStringLiteral("Ajouter le magasin"));
    QCOMPARE(libelles(f->pucesFormats(), true), QStringList{QStringLiteral("Hypermarché")});
    // The "—" entry counts as one, leaving 24 governorates. It is the one shown at the start, so
    // nothing is preselected.
    QCOMPARE(f->listeGouvernorats()->count(), 25);
    QCOMPARE(f->listeGouvernorats()->currentText(), QStringLiteral("—"));
    QCOMPARE(f->listeClients()->itemText(0), QStringLiteral("Aucun : les marques clientes y vendent"));

    f->champ(QStringLiteral("enseigne"))->setText(QStringLiteral("  MG Maxi "));
    f->champ(QStringLiteral("nom"))->setText(QStringLiteral("Sfax Nord"));
    f->champLong(QStringLiteral("remarques"))->setPlainText(QStringLiteral("  Pose le matin\n"));
    // setCurrentIndex() does not emit activated(), which Qt reserves for a user's choice, so the
    // signal is emitted by hand to make the form react as it would to a real pick.
    f->listeGouvernorats()->setCurrentIndex(15);
    Q_EMIT f->listeGouvernorats()->activated(15);
    // Sent as two strings padded to six decimals: "34.74, 10.76" becomes "34.740000" and
    // "10.760000".
    f->champPosition()->setText(QStringLiteral("34.74, 10.76"));
    f->boutonEnregistrer()->click();
    // The click only starts the save; the request reaches the server later, through the event
    // loop.
    QVERIFY(attendreQue([&] { return !b.envois().isEmpty(); }));
    // Copied, because envois() returns a temporary list that is gone at the end of the statement.
    const RequeteRecue envoi = b.envois().first();
    QCOMPARE(envoi.methode, QByteArray("POST"));
    QCOMPARE(envoi.chemin, cheminMagasins);
    const QJsonObject corps = QJsonDocument::fromJson(envoi.corps).object();
    // Comparing whole objects catches a missing or an extra key. Text is trimmed ("  MG Maxi "
    // gives "MG Maxi"), fields left blank go as "" rather than being dropped, and no client goes
    // as null. QJsonObject does not keep key order, so the order is checked separately on the raw
    // bytes.
    QCOMPARE(corps, (QJsonObject{{QStringLiteral("enseigne"), QStringLiteral("MG Maxi")},
                                 {QStringLiteral("nom"), QStringLiteral("Sfax Nord")},
                                 {QStringLiteral("lien_maps"), QString()},
                                 {QStringLiteral("contact"), QString()},
                                 {QStringLiteral("remarques"), QStringLiteral("Pose le matin")},
                                 {QStringLiteral("sources"), QString()},
                                 {QStringLiteral("format"), QStringLiteral("hypermarche")},
                                 {QStringLiteral("gouvernorat"), QStringLiteral("Sfax")},
                                 {QStringLiteral("client"), QJsonValue(QJsonValue::Null)},
                                 {QStringLiteral("latitude"), QStringLiteral("34.740000")},
                                 {QStringLiteral("longitude"), QStringLiteral("10.760000")}}));
    // Les clés partent dans l'ordre de la fiche.
    QCOMPARE(envoi.corps,
             QByteArray(R"({"enseigne":"MG Maxi","nom":"Sfax Nord","lien_maps":"","contact":"",)"
                        R"("remarques":"Pose le matin","sources":"","format":"hypermarche","gouvernorat":"Sfax",)"
                        R"("client":null,"latitude":"34.740000","longitude":"10.760000"})"));
    // La page se ferme avec le magasin enregistré.
    const QVariant valeur = test::attendre(std::move(*b.tache));
    // Id 31 was never typed: it comes from the server's reply, so the page hands back the saved
    // record and not the local input.
    QCOMPARE(valeur.value<Magasin>().id, 31);
}

// Two fields are wrong at once, so the message shown reveals which check runs first. A name made
// of spaces counts as missing.
void TestMagasinsFormulaire::enseigneObligatoire()
{
    Banc b;
    b.ouvrir(std::nullopt);
    b.formulaire->champ(QStringLiteral("enseigne"))->setText(QStringLiteral("   "));
    // La position fausse n'est pas lue avant l'enseigne.
    b.formulaire->champPosition()->setText(QStringLiteral("95, 10"));
    b.formulaire->boutonEnregistrer()->click();
    QCOMPARE(b.fenetre->message(), QStringLiteral("Indiquez l’enseigne."));
    QVERIFY(b.fenetre->messageErreur());
    // Gives a request queued by the click the chance to go out, so that the empty log checked next
    // means something.
    QCoreApplication::processEvents();
    QVERIFY(b.envois().isEmpty());
    // After a refusal the button must stay usable, or the user could not correct the field and try
    // again.
    QVERIFY(b.formulaire->boutonEnregistrer()->isEnabled());
}

void TestMagasinsFormulaire::position_data()
{
    QTest::addColumn<QString>("tapee");
    QTest::addColumn<QJsonValue>("latitude");
    QTest::addColumn<QJsonValue>("longitude");
    // Undefined marks a row the form must refuse. It is distinct from Null, which is a valid
    // result: an empty position is accepted and sent as null.
    const QJsonValue refus(QJsonValue::Undefined);
    // The space separates the two numbers here, which leaves the commas to be read as decimal
    // marks: "36,8093 10,1368" gives 36.8093 and 10.1368.
    QTest::newRow("virgules décimales, espace") << QStringLiteral("36,8093 10,1368") << QJsonValue(QStringLiteral("36.809300"))
                                                << QJsonValue(QStringLiteral("10.136800"));
    QTest::newRow("point-virgule") << QStringLiteral("36.8093;10.1368") << QJsonValue(QStringLiteral("36.809300"))
                                   << QJsonValue(QStringLiteral("10.136800"));
    // Minus signs are kept and outer blanks dropped; -70.6 passes as a longitude, where the limit
    // is 180 rather than 90.
    QTest::newRow("négatifs, blancs autour") << QStringLiteral("  -36.8, -70.6  ") << QJsonValue(QStringLiteral("-36.800000"))
                                             << QJsonValue(QStringLiteral("-70.600000"));
    QTest::newRow("un seul nombre") << QStringLiteral("36.8093") << refus << refus;
    QTest::newRow("latitude au-delà de 90") << QStringLiteral("95, 10") << refus << refus;
    QTest::newRow("longitude au-delà de 180") << QStringLiteral("36.8093, 190") << refus << refus;
    // Four digits before the decimal point are refused; 3680.93 is also far beyond the 90 allowed
    // for a latitude.
    QTest::newRow("quatre chiffres") << QStringLiteral("3680.93, 10.13") << refus << refus;
    QTest::newRow("vide") << QString() << QJsonValue(QJsonValue::Null) << QJsonValue(QJsonValue::Null);
}

// The chain is filled in first because its check comes before the position's; without it each row
// would stop at the wrong message.
void TestMagasinsFormulaire::position()
{
    QFETCH(QString, tapee);
    QFETCH(QJsonValue, latitude);
    QFETCH(QJsonValue, longitude);
    Banc b;
    b.ouvrir(std::nullopt);
    b.formulaire->champ(QStringLiteral("enseigne"))->setText(QStringLiteral("Monoprix"));
    b.formulaire->champPosition()->setText(tapee);
    b.formulaire->boutonEnregistrer()->click();
    if (latitude.isUndefined()) {
        QCOMPARE(b.fenetre->message(), QStringLiteral("Position GPS : latitude, longitude (ex. 36.8093, 10.1368)."));
        QCoreApplication::processEvents();
        QVERIFY(b.envois().isEmpty());
        // The refused text stays as typed, ready to be corrected.
        QCOMPARE(b.formulaire->champPosition()->text(), tapee);
        return;
    }
    QVERIFY(attendreQue([&] { return !b.envois().isEmpty(); }));
    const QJsonObject corps = QJsonDocument::fromJson(b.envois().first().corps).object();
    // Comparing QJsonValue rather than text separates null from a missing key, since value()
    // returns Undefined for an absent one. An empty position must therefore be sent as an explicit
    // null.
    QCOMPARE(corps.value(QStringLiteral("latitude")), latitude);
    QCOMPARE(corps.value(QStringLiteral("longitude")), longitude);
}

// The field and the chips follow each other: a chip writes its name into the field, and the
// field's text decides which chip is ticked.
void TestMagasinsFormulaire::pucesEnseigne()
{
    Banc b;
    b.ouvrir(std::nullopt, {QStringLiteral("Carrefour"), QStringLiteral("Géant")});
    FormulaireMagasin *f = b.formulaire;
    // A beginning is not a match: "Carref" leaves "Carrefour" unticked.
    QTest::keyClicks(f->champ(QStringLiteral("enseigne")), QStringLiteral("Carref"));
    QVERIFY(libelles(f->pucesEnseignes(), true).isEmpty());
    f->pucesEnseignes()->puces().at(1)->click();
    QCOMPARE(f->champ(QStringLiteral("enseigne"))->text(), QStringLiteral("Géant"));
    QCOMPARE(libelles(f->pucesEnseignes(), true), QStringList{QStringLiteral("Géant")});
    // Outer blanks are ignored when matching, so "Géant " still ticks "Géant", but case counts:
    // "géant" ticks nothing.
    f->champ(QStringLiteral("enseigne"))->setText(QStringLiteral("Géant "));
    QCOMPARE(libelles(f->pucesEnseignes(), true), QStringList{QStringLiteral("Géant")});
    f->champ(QStringLiteral("enseigne"))->setText(QStringLiteral("géant"));
    QVERIFY(libelles(f->pucesEnseignes(), true).isEmpty());
}

// The link between client and format works one way: picking a client sets the format, while
// changing the format or removing the client leaves the other alone.
void TestMagasinsFormulaire::clientEtFormat()
{
    Banc b;
    b.ouvrir(std::nullopt);
    FormulaireMagasin *f = b.formulaire;
    QComboBox *clients = f->listeClients();
    QCOMPARE(clients->count(), 3);
    QCOMPARE(clients->itemText(2), QStringLiteral("Agence Médina"));
    clients->setCurrentIndex(2);
    Q_EMIT clients->activated(2);
    // Row 2 is client 8, because row 0 is "Aucun" and the list starts at row 1 with client 7. The
    // same pick moves the format from the default hypermarket to the client's agency.
    QCOMPARE(f->client(), std::optional<qint64>(8));
    QCOMPARE(libelles(f->pucesFormats(), true), QStringList{QStringLiteral("Agence d’un client")});
    // Un autre format ensuite garde le client.
    f->pucesFormats()->puces().at(4)->click();
    QCOMPARE(f->format(), QStringLiteral("autre"));
    QCOMPARE(f->client(), std::optional<qint64>(8));
    // « Aucun » retire le client sans toucher au format.
    clients->setCurrentIndex(0);
    Q_EMIT clients->activated(0);
    QCOMPARE(f->client(), std::nullopt);
    QCOMPARE(f->format(), QStringLiteral("autre"));
}

// Opening a store and saving it untouched must send back the same data, so a field the form failed
// to load would show up here as a difference.
void TestMagasinsFormulaire::modificationSansRienToucher()
{
    Banc b;
    const Magasin fiche = Magasin::json(ficheServeur(31));
    // The known chains have to include "Géant" for its chip to be ticked below.
    b.ouvrir(fiche, enseignesConnues());
    FormulaireMagasin *f = b.formulaire;
    QCOMPARE(f->findChild<BarreDetail *>()->titre()->text(), QStringLiteral("modifier le magasin"));
    QCOMPARE(f->boutonEnregistrer()->text(), QStringLiteral("Enregistrer"));
    QCOMPARE(f->champPosition()->text(), QStringLiteral("36.862500, 10.195600"));
    // Un client absent de la liste reste choisi, sous le nom que donne le magasin.
    QCOMPARE(f->listeClients()->currentText(), QStringLiteral("Espaces Kestal"));
    QCOMPARE(f->listeGouvernorats()->currentText(), QStringLiteral("Ariana"));
    QCOMPARE(libelles(f->pucesEnseignes(), true), QStringList{QStringLiteral("Géant")});
    f->boutonEnregistrer()->click();
    QVERIFY(attendreQue([&] { return !b.envois().isEmpty(); }));
    const RequeteRecue envoi = b.envois().first();
    QCOMPARE(envoi.methode, QByteArray("PATCH"));
    QCOMPARE(envoi.chemin, cheminMagasins + QStringLiteral("31/"));
    // The edit sends all eleven form fields, not just the changed ones. The id travels in the path
    // and client_nom is left out; client 44 is kept although the list does not hold it, and the
    // line break inside sources survives.
    QCOMPARE(QJsonDocument::fromJson(envoi.corps).object(),
             (QJsonObject{{QStringLiteral("enseigne"), QStringLiteral("Géant")},
                          {QStringLiteral("nom"), QStringLiteral("Tunis City")},
                          {QStringLiteral("lien_maps"), QString()},
                          {QStringLiteral("contact"), QStringLiteral("M. Ben Ali")},
                          {QStringLiteral("remarques"), QStringLiteral("Accès par le quai")},
                          {QStringLiteral("sources"), QStringLiteral("https://releve.example/1\nPapier")},
                          {QStringLiteral("format"), QStringLiteral("agence")},
                          {QStringLiteral("gouvernorat"), QStringLiteral("Ariana")},
                          {QStringLiteral("client"), 44},
                          {QStringLiteral("latitude"), QStringLiteral("36.862500")},
                          {QStringLiteral("longitude"), QStringLiteral("10.195600")}}));
    QCOMPARE(test::attendre(std::move(*b.tache)).value<Magasin>().id, 31);
}

// The server answers 400 to the save; the form must show the server's own message, stay open and
// keep what was typed.
void TestMagasinsFormulaire::echecGardeLaSaisie()
{
    Banc b(400);
    b.ouvrir(std::nullopt);
    b.formulaire->champ(QStringLiteral("enseigne"))->setText(QStringLiteral("Carrefour"));
    b.formulaire->champ(QStringLiteral("nom"))->setText(QStringLiteral("Lac"));
    b.formulaire->boutonEnregistrer()->click();
    // Occupé pendant l'envoi : un second clic n'envoie rien.
    QVERIFY(!b.formulaire->boutonEnregistrer()->isEnabled());
    // The message arrives with the reply, so from here on the save is over and the button can be
    // checked again.
    QVERIFY(attendreQue([&] { return !b.fenetre->message().isEmpty(); }));
    QCOMPARE(b.fenetre->message(), QStringLiteral("Ce magasin est déjà dans la banque."));
    QVERIFY(b.formulaire);
    QVERIFY(b.formulaire->boutonEnregistrer()->isEnabled());
    QCOMPARE(b.formulaire->champ(QStringLiteral("nom"))->text(), QStringLiteral("Lac"));
    QCOMPARE(b.envois().size(), 1);
    // The form is the one page pushed, so a count of one means that the failure did not close it.
    QCOMPARE(b.fenetre->navigateur->pages().size(), 1);
}

QTEST_MAIN(TestMagasinsFormulaire)
#include "tst_magasins_formulaire.moc"
