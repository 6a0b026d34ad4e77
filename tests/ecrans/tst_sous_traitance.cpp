// Le formulaire de sous-traitance d'un élément : le corps envoyé selon ce qui change (ordre des
// finitions, code inconnu gardé, coût lu à la française ou refusé), l'enregistrement suivi de
// la relecture du travail, et le résumé d'une ligne.

#include "ecrans/sous_traitance.h"

#include "widgets/champs.h"

#include "support/fenetre_essai.h"
#include "support/reponses_en_route.h"

#include <QComboBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace test;

namespace {

// Checks the subcontracting form of one job element, mostly through the JSON body it would send,
// which holds only what changed. Essai signs a user in with chosen rights, opens the form on an
// element and waits for the supplier list, after which tests toggle finishes, pick a supplier or
// type a cost and compare the body or the refusal text. The last test goes through the whole
// saving coroutine instead, from opening the form to the job read back from the server.
const qint64 idTravail = 71;

// The base element has one finish the form knows and one it does not, a supplier and a cost of 40,
// so a change to any of them shows up as a difference.
QJsonObject element(const QJsonObject &plus = {})
{
    QJsonObject e{{QStringLiteral("id"), 5},
                  {QStringLiteral("designation"), QStringLiteral("Caisson lumineux")},
                  {QStringLiteral("finitions_sous_traitees"), QJsonArray{QStringLiteral("lamination"), QStringLiteral("code_maison")}},
                  {QStringLiteral("sous_traitant"), 8},
                  {QStringLiteral("sous_traitant_nom"), QStringLiteral("Atelier Nord")},
                  {QStringLiteral("cout_sous_traitance_ht"), 40}};
    // Inserting an existing key replaces its value, so a test can override a field, or pass null
    // to make it empty while keeping the key.
    for (auto it = plus.begin(); it != plus.end(); ++it)
        e.insert(it.key(), it.value());
    return e;
}

struct Essai {
    Banc banc;
    std::unique_ptr<Fenetre> fenetre;
    QPointer<FormulaireSousTraitance> formulaire;

    explicit Essai(const QJsonObject &e = element(),
                   const QJsonArray &droits = {QStringLiteral("creer_demande"), QStringLiteral("voir_couts")})
    {
        banc.connecte(utilisateur(7, {{QStringLiteral("droits"), droits}}));
        // The suppliers are routed before the form exists, because the form asks for them itself
        // and the constructor waits for the answer.
        banc.serveur.route("GET", QStringLiteral("/api/v1/stock/fournisseurs/"),
                           ReponseScriptee::json(R"([{"id":8,"nom":"Atelier Nord"},{"id":9,"nom":"Zénith Découpe"}])"));
        fenetre = std::make_unique<Fenetre>();
        const modeles::Travail t = travail(idTravail, {{QStringLiteral("statut"), QStringLiteral("impression")}});
        formulaire = new FormulaireSousTraitance(banc.services(), t, modeles::ElementTravail::json(e));
        fenetre->poser(formulaire);
        // The optional tells a list not yet received from an empty one. Waiting here lets each
        // test use the supplier combo box at once.
        QVERIFY(attendreQue([this] { return formulaire->fournisseurs().has_value(); }));
    }

    // The window goes first, while the bench is still alive, then replies still on their way are
    // allowed to arrive before the server is destroyed with the other members. Reversing the two
    // steps would let them reach a form that is still open.
    ~Essai()
    {
        fenetre.reset();
        laisserArriverLesReponses(banc);
    }

    // An empty array means the form refused, with the reason in the argument, whereas {} means the
    // input is valid but nothing changed. Tests rely on that difference.
    QByteArray corps(QString *refus = nullptr) const
    {
        const std::optional<Corps> c = formulaire->corps(refus);
        return c ? c->json() : QByteArray();
    }
};

} // namespace

class TestSousTraitance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void resume()
    {
        modeles::ElementTravail e = modeles::ElementTravail::json(element({{QStringLiteral("sous_traitee"), true},
            {QStringLiteral("finitions_sous_traitees"), QJsonArray{QStringLiteral("oeillets"), QStringLiteral("lamination")}}}));
        QCOMPARE(detailSousTraitance(e), QStringLiteral("Atelier Nord · pièce entière + œillets + lamination"));
        // Clearing the name alone is enough to get the "to choose" text, although the supplier id
        // is still 8: the summary goes by the name.
        e.sous_traitant_nom.clear();
        QCOMPARE(detailSousTraitance(e), QStringLiteral("sous-traitant à choisir · pièce entière + œillets + lamination"));
    }

    // Sans changement, rien à envoyer, même avec un code que ce client ne connaît pas.
    void sansChangementCodeInconnuGarde()
    {
        Essai essai;
        QVERIFY(essai.formulaire->estComplet());
        QCOMPARE(essai.corps(), QByteArray("{}"));
        // La lamination retirée : le code inconnu reste dans la liste envoyée.
        essai.formulaire->basculer(QStringLiteral("lamination"));
        QCOMPARE(essai.corps(), QByteArray(R"({"finitions_sous_traitees":["code_maison"]})"));
    }

    // Les codes partent dans l'ordre de la table, quel que soit l'ordre des touches.
    void ordreDesCodes()
    {
        // Starts with no finish, supplier or cost, so whatever appears in the body comes from this
        // test's own actions.
        Essai essai(element({{QStringLiteral("finitions_sous_traitees"), QJsonArray{}}, {QStringLiteral("sous_traitant"), QJsonValue::Null},
                             {QStringLiteral("cout_sous_traitance_ht"), QJsonValue::Null}}));
        essai.formulaire->basculer(QStringLiteral("decoupe"));
        essai.formulaire->basculer(QStringLiteral("oeillets"));
        QString refus;
        // Finishes without a supplier are refused as a whole: no partial body is returned, only
        // the message.
        QCOMPARE(essai.corps(&refus), QByteArray());
        QCOMPARE(refus, QStringLiteral("Choisissez le sous-traitant."));
        QComboBox *liste = essai.formulaire->liste();
        // The two suppliers are preceded by one other entry, so index 2 is the second supplier, id
        // 9.
        QCOMPARE(liste->count(), 3);
        liste->setCurrentIndex(2);
        // QComboBox sends activated only for a user's choice, not when the index is set in code,
        // so the test emits it by hand for the form to take the choice into account.
        Q_EMIT liste->activated(2);
        QCOMPARE(essai.formulaire->sousTraitant(), 9);
        QCOMPARE(essai.corps(), QByteArray(R"({"finitions_sous_traitees":["oeillets","decoupe"],"sous_traitant":9})"));
    }

    void cout_data()
    {
        QTest::addColumn<QString>("saisi");
        QTest::addColumn<QByteArray>("attendu");
        QTest::addColumn<QString>("refus");
        // An accepted cost leaves as a string with a point and three decimals: "12,5" becomes
        // "12.500" and "1 250" loses its group space.
        QTest::newRow("virgule") << QStringLiteral("12,5") << QByteArray(R"({"cout_sous_traitance_ht":"12.500"})") << QString();
        QTest::newRow("groupes") << QStringLiteral("1 250") << QByteArray(R"({"cout_sous_traitance_ht":"1250.000"})") << QString();
        // Emptying the field is a change, since the element had 40: null is sent to erase it.
        // Typing 40 again equals the stored value, so nothing is sent.
        QTest::newRow("vide") << QString() << QByteArray(R"({"cout_sous_traitance_ht":null})") << QString();
        QTest::newRow("inchangé") << QStringLiteral("40") << QByteArray("{}") << QString();
        QTest::newRow("négatif") << QStringLiteral("-3") << QByteArray() << QStringLiteral("Montant HT illisible.");
        QTest::newRow("lettres") << QStringLiteral("abc") << QByteArray() << QStringLiteral("Montant HT illisible.");
    }

    void cout()
    {
        QFETCH(QString, saisi);
        QFETCH(QByteArray, attendu);
        QFETCH(QString, refus);
        Essai essai;
        essai.formulaire->montant()->definirTexte(saisi);
        QString dit;
        // Body and message are checked together: an accepted cost must leave the message empty,
        // and a refused one must give no body.
        QCOMPARE(essai.corps(&dit), attendu);
        QCOMPARE(dit, refus);
    }

    // Sans le droit de voir les coûts, le champ n'est pas là et rien n'en part.
    void sansCouts()
    {
        Essai essai(element(), {QStringLiteral("creer_demande")});
        // Without the right the field pointer is null, so code using montant() has to test it
        // first.
        QVERIFY(!essai.formulaire->montant());
        QCOMPARE(essai.corps(), QByteArray("{}"));
    }

    // L'enregistrement envoie le corps, relit le travail et se ferme avec lui.
    void enregistrement()
    {
        Banc banc;
        banc.connecte(utilisateur(7, {{QStringLiteral("droits"), QJsonArray{QStringLiteral("creer_demande"), QStringLiteral("voir_couts")}}}));
        // The supplier list is empty here, yet saving is not refused, because the element keeps
        // the supplier it already has.
        banc.serveur.route("GET", QStringLiteral("/api/v1/stock/fournisseurs/"), ReponseScriptee::json("[]"));
        banc.serveur.route("PATCH", QStringLiteral("/api/v1/elements/5/"), ReponseScriptee::json(texteJson(element())));
        // The title differs from the job given to the form, so finding it in the result proves
        // that the returned job was read again after saving.
        banc.serveur.route("GET", QStringLiteral("/api/v1/travaux/71/"),
                           ReponseScriptee::json(texteJson(travailJson(idTravail, {{QStringLiteral("statut"), QStringLiteral("impression")},
                                                                                  {QStringLiteral("titre"), QStringLiteral("Relu")}}))));
        Fenetre fenetre;
        const modeles::Travail t = travail(idTravail, {{QStringLiteral("statut"), QStringLiteral("impression")}});
        // A QCoro task starts running as soon as it is created, which opens the form. It is kept
        // in a variable because the test must act on that form before waiting for the result.
        auto tache = std::make_shared<QCoro::Task<std::optional<modeles::Travail>>>(
            modifierSousTraitance(fenetre.accueil, banc.services(), t, modeles::ElementTravail::json(element())));
        FormulaireSousTraitance *formulaire = nullptr;
        QVERIFY(attendreQue([&] { return (formulaire = fenetre.cadre.findChild<FormulaireSousTraitance *>()) != nullptr; }));
        formulaire->montant()->definirTexte(QStringLiteral("12,5"));
        QTest::mouseClick(formulaire->principal(), Qt::LeftButton);
        const std::optional<modeles::Travail> relu = attendre(std::move(*tache));
        QVERIFY(relu);
        QCOMPARE(relu->titre, QStringLiteral("Relu"));
        QByteArray envoye;
        // Saving is followed by a read of the job, so the last request is not the one wanted; the
        // body is taken from the PATCH request instead.
        for (const RequeteRecue &r : banc.serveur.requetes())
            if (r.methode == "PATCH")
                envoye = r.corps;
        QCOMPARE(envoye, QByteArray(R"({"cout_sous_traitance_ht":"12.500"})"));
        QCOMPARE(fenetre.message(), QStringLiteral("Coût de sous-traitance enregistré."));
        // Remaining replies are received while the window and the bench both still exist, before
        // the locals are destroyed.
        laisserArriverLesReponses(banc);
    }
};

QTEST_MAIN(TestSousTraitance)
#include "tst_sous_traitance.moc"
