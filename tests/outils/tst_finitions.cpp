// Les codes de finition : libellés des puces dans l'ordre, libellés courts des résumés.

#include "outils/finitions.h"

#include <QTest>

class TestFinitions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The list of choices sets the order of the chips, so moving an entry there breaks this check
    // even if the labels stay right.
    void puces_dansLOrdre()
    {
        const QStringList attendus{QStringLiteral("oeillets"),   QStringLiteral("ourlet"),
                                   QStringLiteral("fourreaux"),  QStringLiteral("lamination"),
                                   QStringLiteral("decoupe"),    QStringLiteral("echenillage"),
                                   QStringLiteral("contrecollage"), QStringLiteral("assemblage")};
        QStringList codes;
        for (const auto &[code, libelle] : choixFinitions())
            codes.append(code);
        QCOMPARE(codes, attendus);
        // Chaque puce a son libellé court.
        for (const QString &code : codes)
            QVERIFY(libellesFinitions().contains(code));
        // Every code was found above and the codes are distinct, so equal sizes prove that the
        // short labels hold no further code.
        QCOMPARE(libellesFinitions().size(), attendus.size());
    }

    void libelles_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("puce");
        QTest::addColumn<QString>("court");
        QTest::newRow("œillets") << "oeillets" << "Œillets" << "œillets";
        QTest::newRow("ourlet") << "ourlet" << "Ourlet / soudure" << "ourlet / soudure";
        // The short label is a separate text, not simply the chip's label in lower case: "/
        // transfert" is dropped here.
        QTest::newRow("échenillage") << "echenillage" << "Échenillage / transfert" << "échenillage";
        QTest::newRow("découpe") << "decoupe" << "Découpe à la forme" << "découpe à la forme";
        QTest::newRow("assemblage") << "assemblage" << "Assemblage des lés" << "assemblage des lés";
        // An unknown code has no chip, and its own text serves as the short label.
        QTest::newRow("inconnu") << "vernis" << "" << "vernis";
    }

    void libelles()
    {
        QFETCH(QString, code);
        QFETCH(QString, puce);
        QFETCH(QString, court);
        // Stays null when no chip matches. QString treats null and "" as equal, which is what the
        // row for "vernis" needs.
        QString trouvee;
        for (const auto &[c, libelle] : choixFinitions())
            if (c == code)
                trouvee = libelle;
        // Un code hors de la table n'a pas de puce, et se montre tel quel.
        QCOMPARE(trouvee, puce);
        QCOMPARE(libelleCourtFinition(code), court);
    }
};

QTEST_GUILESS_MAIN(TestFinitions)
#include "tst_finitions.moc"
