// Le coût de revient dans la vraie fiche d'un travail : la section reste la même vue d'une
// relecture à l'autre, ses catégories ouvertes le restent ; un frais enregistré remplace le
// travail montré sans relecture ; un travail sans « couts » n'a pas de section.

#include "ecrans/couts.h"
#include "ecrans/couts_p.h"

#include "widgets/champs.h"

#include "support/fenetre_essai.h"
#include "tst_travail_banc.h"

#include <QLineEdit>

using namespace essai_travail;

namespace {

// Builds a cost block whose figures agree with each other. With 12.5, the estimate and the expense
// total are both 12.5 and there is one « Transport » line for that amount; with 0, the totals are
// 0 and the list of expenses is empty.
QJsonObject coutsSimples(double frais)
{
    // An empty category still has its two keys, a list of lines and a total.
    const QJsonObject vide{{QStringLiteral("lignes"), QJsonArray{}}, {QStringLiteral("total"), 0}};
    return {{QStringLiteral("total"), QJsonObject{{QStringLiteral("estime"), QJsonObject{{QStringLiteral("montant"), frais}}}}},
            {QStringLiteral("frais"), QJsonObject{{QStringLiteral("lignes"), QJsonArray{}}, {QStringLiteral("total"), frais}}},
            {QStringLiteral("main_oeuvre"), vide},
            {QStringLiteral("frais_divers"),
             frais > 0 ? QJsonArray{QJsonObject{{QStringLiteral("id"), 9}, {QStringLiteral("libelle"), QStringLiteral("Transport")},
                                                {QStringLiteral("montant_ht"), frais}}}
                       : QJsonArray{}}};
}

} // namespace

// Opens a job sheet on a test bench whose server replies are scripted, then follows the cost
// section through a re-read and through the saving of an expense. The tests keep the section
// pointer and compare it afterwards: a rebuilt widget would lose its open categories, even if it
// showed the same figures. The last test checks that the section is absent when the job carries no
// costs.
class TestCoutsFiche : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { _environnement = preparerEnvironnement(); }

    void gardeeALaRelecture()
    {
        Banc banc({QStringLiteral("voir_couts")}, test::fusion(ficheJson(QStringLiteral("finition")),
                                                                {{QStringLiteral("couts"), coutsSimples(0)}}));
        EcranTravail *ecran = banc.ouvrir();
        QVERIFY(ecran);
        auto *section = qobject_cast<SectionCoutDeRevient *>(corps(ecran, QStringLiteral("sectionCoutDeRevient")));
        QVERIFY(section);
        // Opens the category before the re-read, so that there is a state to lose.
        section->basculer(QStringLiteral("frais"));
        banc.relire(ecran);
        // Compares pointers: the section must be the same widget, not a new one with the same
        // content.
        QCOMPARE(corps(ecran, QStringLiteral("sectionCoutDeRevient")), section);
        QVERIFY(section->ouverte(QStringLiteral("frais")));
        QVERIFY(test::boutonVisible(section, QStringLiteral("Ajouter un frais")));
    }

    // Le travail que rend l'enregistrement d'un frais se montre aussitôt, sans relire la fiche.
    void fraisMontreSansRelecture()
    {
        const QJsonObject depart = test::fusion(ficheJson(QStringLiteral("finition")), {{QStringLiteral("couts"), coutsSimples(0)}});
        Banc banc({QStringLiteral("voir_couts")}, depart);
        // Built from the same sheet as the starting one, so the cost block is all that differs
        // between the two.
        const QJsonObject apres = test::fusion(depart, {{QStringLiteral("couts"), coutsSimples(12.5)}});
        banc.env.serveur.route("POST", cheminTravail(banc.id, QStringLiteral("frais/")),
                               test::ReponseScriptee::json(test::texteJson(apres)));
        EcranTravail *ecran = banc.ouvrir();
        auto *section = qobject_cast<SectionCoutDeRevient *>(corps(ecran, QStringLiteral("sectionCoutDeRevient")));
        QVERIFY(section);
        section->basculer(QStringLiteral("frais"));
        QTest::mouseClick(test::boutonVisible(section, QStringLiteral("Ajouter un frais")), Qt::LeftButton);
        FormulaireFrais *f = nullptr;
        // The search is repeated until the form exists and is visible. The assignment inside the
        // lambda keeps the pointer for the lines that follow.
        QVERIFY(test::attendreQue([&] { return (f = banc.cadre.findChild<FormulaireFrais *>()) && f->isVisible(); }));
        QTest::keyClicks(f->libelle(), QStringLiteral("transport"));
        QTest::keyClicks(f->montant()->ligne(), QStringLiteral("12,5"));
        // Counted just before saving, so that the later comparison sets aside the reads made while
        // opening the sheet.
        const int lectures = banc.lectures();
        QTest::mouseClick(test::boutonVisible(f, QStringLiteral("Enregistrer")), Qt::LeftButton);
        // The starting job has an empty expense list, so a non-empty one proves that the job
        // returned by the POST has replaced it.
        QVERIFY(test::attendreQue([&] { return ecran->travail()->couts && !ecran->travail()->couts->frais_divers.isEmpty(); }));
        QCOMPARE(banc.lectures(), lectures);
        QCOMPARE(corps(ecran, QStringLiteral("sectionCoutDeRevient")), section);
        QVERIFY(section->ouverte(QStringLiteral("frais")));
        QVERIFY(textesDe(section).contains(QStringLiteral("Transport")));
        QCOMPARE(banc.envois().size(), 1);
        // What is typed is not what leaves: « transport » gets its capital, and « 12,5 » becomes a
        // string with a point and three decimals.
        QCOMPARE(banc.envois().first().corps, QByteArray(R"({"libelle":"Transport","montant_ht":"12.500"})"));
    }

    void sansCouts()
    {
        // The right to see costs is granted here, so it is the absence of « couts » in the job
        // that removes the section.
        Banc banc({QStringLiteral("voir_couts")}, ficheJson(QStringLiteral("finition")));
        EcranTravail *ecran = banc.ouvrir();
        QVERIFY(ecran);
        QVERIFY(!corps(ecran, QStringLiteral("sectionCoutDeRevient")));
    }

private:
    // Kept as a member so that what initTestCase() prepared lives as long as the test object, and
    // so through the tests.
    std::unique_ptr<test::Environnement> _environnement;
};

QTEST_MAIN(TestCoutsFiche)
#include "tst_couts_fiche.moc"
