// La couche audio réelle devant un système sans micro ni sortie : elle refuse de créer
// l'enregistreur ou le lecteur, sans construire aucun objet de Qt Multimedia, et demande
// au système à chaque création.

#include "plateforme/audio.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QTest>

using plateforme::AudioQt;
using plateforme::ErreurAudio;
using plateforme::PeripheriquesAudio;

namespace {

// Des périphériques que le test décide, avec le compte des questions posées.
struct Systeme {
    bool micro = false;
    bool sortie = false;
    int questionsMicro = 0;
    int questionsSortie = 0;

    PeripheriquesAudio peripheriques()
    {
        return {[this] { ++questionsMicro; return micro; }, [this] { ++questionsSortie; return sortie; }};
    }
};

} // namespace

class TestAudio : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sansPeripherique_data()
    {
        QTest::addColumn<bool>("micro");
        QTest::addColumn<bool>("sortie");
        QTest::newRow("ni micro ni sortie") << false << false;
        QTest::newRow("une sortie sans micro") << false << true;
        QTest::newRow("un micro sans sortie") << true << false;
    }
    void sansPeripherique()
    {
        QFETCH(bool, micro);
        QFETCH(bool, sortie);
        Systeme systeme;
        systeme.micro = micro;
        systeme.sortie = sortie;
        AudioQt audio(systeme.peripheriques());

        if (!micro)
            QVERIFY_THROWS_EXCEPTION(ErreurAudio, audio.creerEnregistreur());
        if (!sortie)
            QVERIFY_THROWS_EXCEPTION(ErreurAudio, audio.creerLecteur());
        QCOMPARE(systeme.questionsMicro, micro ? 0 : 1);
        QCOMPARE(systeme.questionsSortie, sortie ? 0 : 1);
    }

    // Le système est interrogé à chaque création : un micro branché entre deux appuis sert.
    void questionAChaqueCreation()
    {
        Systeme systeme;
        AudioQt audio(systeme.peripheriques());
        QVERIFY_THROWS_EXCEPTION(ErreurAudio, audio.creerLecteur());
        QVERIFY_THROWS_EXCEPTION(ErreurAudio, audio.creerLecteur());
        QVERIFY_THROWS_EXCEPTION(ErreurAudio, audio.creerEnregistreur());
        QCOMPARE(systeme.questionsSortie, 2);
        QCOMPARE(systeme.questionsMicro, 1);
    }

    // Des périphériques sans réponse valent une absence.
    void peripheriquesVides()
    {
        AudioQt audio(PeripheriquesAudio{});
        QVERIFY_THROWS_EXCEPTION(ErreurAudio, audio.creerEnregistreur());
        QVERIFY_THROWS_EXCEPTION(ErreurAudio, audio.creerLecteur());
    }

    // La question réelle, sur la machine du test : sans sortie, aucun lecteur n'est construit
    // et la création lève ; avec une sortie, le lecteur se construit.
    void systemeReel()
    {
        AudioQt audio;
        const bool sortie = PeripheriquesAudio::systeme().sortie();
        if (QMediaDevices::audioOutputs().isEmpty())
            QVERIFY(!sortie);
        if (sortie) {
            QVERIFY(audio.creerLecteur() != nullptr);
        } else {
            QVERIFY_THROWS_EXCEPTION(ErreurAudio, audio.creerLecteur());
        }
        const bool micro = PeripheriquesAudio::systeme().entree();
        if (QMediaDevices::audioInputs().isEmpty())
            QVERIFY(!micro);
        if (micro) {
            QVERIFY(audio.creerEnregistreur() != nullptr);
        } else {
            QVERIFY_THROWS_EXCEPTION(ErreurAudio, audio.creerEnregistreur());
        }
    }
};

QTEST_MAIN(TestAudio)
#include "tst_audio.moc"
