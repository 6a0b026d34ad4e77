// Les messages vocaux, hors écran avec le micro et le haut-parleur factices : les états de
// l'enregistreur, sa durée, l'arrêt à cinq minutes et l'annulation (l'horloge et les battements
// sont menés par le test), puis le lecteur et son temps affiché.

#include "widgets/message_vocal.h"

#include "plateforme/audio.h"

#include "theme.h"
#include "widgets/chrome.h"

#include "support/fenetre_essai.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using plateforme::EtatLecture;
using test::attendreQue;
using test::Banc;
using test::Fenetre;
using test::ReponseScriptee;

namespace {

// The recorder puts the time of the press into its file name, so a fixed start lets
// enregistrement() predict that name exactly.
constexpr qint64 depart = 1'760'000'000'000; // l'heure du test au premier appui, en millisecondes

// Un enregistreur posé dans une fenêtre, sur une horloge que le test avance.
struct EssaiEnregistreur {
    // Members are destroyed in reverse order, so the window goes before the bench whose services
    // were handed to the view.
    Banc banc;
    Fenetre fenetre;
    qint64 maintenant = depart;
    // Filled by the callback given to the recorder: empty means nothing was delivered, and a size
    // of 1 also proves that nothing was delivered twice.
    QList<VocalEnregistre> recus;
    // Does not own the view; it turns null by itself when the view dies, which lets
    // retraitPendantLEnregistrement() delete it by hand.
    QPointer<EnregistreurVocal> vue;

    // Both lambdas hold this, so the struct must stay where it was built; the tests keep it as a
    // local variable.
    EssaiEnregistreur()
    {
        vue = new EnregistreurVocal(
            banc.services(), [this](const VocalEnregistre &v) { recus.append(v); },
            QStringLiteral("Enregistrer un message vocal"));
        // The clock is read through the lambda, so changing maintenant is enough to move time,
        // even without a tick.
        vue->definirHorloge([this] { return maintenant; });
        fenetre.poser(vue);
    }

    // The click returns before the start is settled, hence the wait on occupe(). That wait says
    // nothing about success: echecDuDemarrage() goes through here too. A failed QVERIFY leaves
    // this helper only, and the calling test goes on although it is marked as failed.
    void demarrer()
    {
        QTest::mouseClick(vue->boutonEnregistrer(), Qt::LeftButton);
        QVERIFY(attendreQue([this] { return !vue->occupe(); }));
    }

    // Le temps passe, puis la minuterie bat une fois.
    void avancer(qint64 ms)
    {
        // The clock moves before the tick, because the tick reads it; the other way round, the
        // text would show the time of the previous step.
        maintenant += ms;
        vue->tic();
    }
};

// The player's counterpart of the bench above. The view is not built in a constructor, because
// each test first chooses the server's answer and the message, then hands the view over through
// poser().
struct EssaiLecteur {
    Banc banc;
    Fenetre fenetre;
    QPointer<LecteurVocal> vue;

    void poser(LecteurVocal *lecteur)
    {
        vue = lecteur;
        fenetre.poser(lecteur);
    }

    // Serves for listening, pausing and resuming alike. The wait covers the preparation (download,
    // then source), so the checks that follow see its outcome, good or bad.
    void appuyer()
    {
        QTest::mouseClick(vue->bouton(), Qt::LeftButton);
        QVERIFY(attendreQue([this] { return !vue->prepare(); }));
    }

    // Asked of the fake audio at each call, so that no pointer taken before a press is kept.
    LecteurFactice *lecteur() const { return banc.audio.lecteur; }
};

// One path for three uses: the message's url, the route on the fake server and the key the view
// must return.
const QString cheminMessage = QStringLiteral("/media/vocal/3.m4a");

// The default 42 s shows as "0:42"; std::nullopt stands for a message of unknown length. The file
// name differs from the end of the url (3.m4a), so a test can tell which of the two names the
// player's source.
modeles::MessageVocal messageStocke(std::optional<qint64> duree = 42)
{
    modeles::MessageVocal message;
    message.url = cheminMessage;
    message.nom_fichier = QStringLiteral("consignes.m4a");
    message.duree = duree;
    return message;
}

// The bytes vary from test to test, so what reaches the player can be compared with what the
// server sent.
ReponseScriptee son(const QByteArray &octets)
{
    ReponseScriptee reponse;
    reponse.entetes = {{"Content-Type", "audio/mp4"}};
    reponse.corps = octets;
    return reponse;
}

} // namespace

// The recorder tests move a hand-held clock and call tic(); the player tests emit the fake
// player's signals in place of a real playback. Each test builds its own bench, so the counters in
// banc.audio (starts, stops, cancellations, players created and freed) begin afresh and can be
// compared with exact numbers. Two tests plug in the real audio layer instead, with its questions
// to the system answered by lambdas.
class TestMessageVocal : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the other slots, so the theme is in place before the first
    // widget is built.
    void initTestCase() { appliquerTheme(*qobject_cast<QApplication *>(QCoreApplication::instance())); }

    // --- enregistreur -------------------------------------------------------

    void auRepos()
    {
        EssaiEnregistreur essai;
        QVERIFY(essai.vue->boutonEnregistrer()->isVisible());
        QVERIFY(essai.vue->boutonEnregistrer()->isEnabled());
        QCOMPARE(essai.vue->boutonEnregistrer()->text(), QStringLiteral("Enregistrer un message vocal"));
        QVERIFY(!essai.vue->panneau()->isVisible());
        // Showing the view must not touch the microphone: no audio recorder exists before the
        // first press.
        QCOMPARE(essai.banc.audio.enregistreursCrees, 0);
    }

    void enregistrement_data()
    {
        QTest::addColumn<bool>("aacLc");
        QTest::addColumn<QString>("extension");
        // The extension literals fit the QString column because QTestData turns a const char *
        // into a QString.
        QTest::newRow("AAC-LC") << true << ".m4a";
        QTest::newRow("sans AAC-LC") << false << ".wav";
    }
    void enregistrement()
    {
        QFETCH(bool, aacLc);
        QFETCH(QString, extension);
        EssaiEnregistreur essai;
        // Set after the view is built, so the test also proves that the encoder is chosen at the
        // press and not in the constructor.
        essai.banc.audio.aacLc = aacLc;
        essai.demarrer();

        QVERIFY(essai.vue->enregistre());
        QVERIFY(!essai.vue->boutonEnregistrer()->isVisible());
        QVERIFY(essai.vue->panneau()->isVisible());
        QCOMPARE(essai.vue->texteEnregistrement()->text(), QStringLiteral("Enregistrement… 0:00"));
        QVERIFY(essai.vue->boutonAnnuler()->isEnabled());
        QVERIFY(essai.vue->boutonTerminer()->isEnabled());
        QVERIFY(essai.vue->minuterie()->isActive());
        // Four ticks a second: the time shown lags behind the clock by about a quarter of a second
        // at most.
        QCOMPARE(essai.vue->minuterie()->interval(), 250);

        QCOMPARE(essai.banc.audio.demarrages.size(), 1);
        // These names refer to the first element of the list itself, and chemin is used again
        // after the recording ends; nothing may add a start in between.
        const auto &[chemin, reglages] = essai.banc.audio.demarrages.first();
        // With AAC-LC this gives instructions_pose_1760000000000.m4a.
        const QString nom = QStringLiteral("instructions_pose_") + QString::number(depart) + extension;
        QCOMPARE(chemin, QDir(essai.banc.lanceur.temporaire()).filePath(nom));
        plateforme::ReglagesEnregistrement attendus;
        attendus.encodeur = aacLc ? plateforme::Encodeur::aacLc : plateforme::Encodeur::wav;
        // The whole structure is compared with its defaults, the encoder aside. The checks below
        // pin those defaults to numbers, so changing them in the structure fails here as well.
        QCOMPARE(reglages, attendus);
        QCOMPARE(reglages.debit, 64000);
        QCOMPARE(reglages.frequence, 44100);
        QCOMPARE(reglages.canaux, 1);
        QVERIFY(!reglages.gainAutomatique && !reglages.annulationEcho && !reglages.reductionBruit);

        // Seconds are cut, not rounded: 12,900 ms reads 0:12, not 0:13.
        essai.avancer(12'900);
        QCOMPARE(essai.vue->texteEnregistrement()->text(), QStringLiteral("Enregistrement… 0:12"));
        // Steps add up: 12.9 s + 60 s = 72.9 s, hence 1:12 here and a delivered duration of 72
        // below.
        essai.avancer(60'000);
        QCOMPARE(essai.vue->texteEnregistrement()->text(), QStringLiteral("Enregistrement… 1:12"));

        QTest::mouseClick(essai.vue->boutonTerminer(), Qt::LeftButton);
        // The file is read back after the click has returned, so the test waits for the callback
        // before looking at the result.
        QVERIFY(attendreQue([&] { return !essai.recus.isEmpty(); }));
        QCOMPARE(essai.recus.size(), 1);
        QCOMPARE(essai.recus.first().nomFichier, nom);
        QCOMPARE(essai.recus.first().octets, essai.banc.audio.son);
        QCOMPARE(essai.recus.first().duree, 72);
        // Lu puis supprimé : rien ne reste dans le dossier temporaire.
        QVERIFY(!QFileInfo::exists(chemin));
        QVERIFY(!essai.vue->enregistre());
        QVERIFY(essai.vue->boutonEnregistrer()->isVisible());
        QVERIFY(!essai.vue->minuterie()->isActive());
        QVERIFY(essai.fenetre.message().isEmpty());
    }

    void dureeRendue_data()
    {
        // The duration is cut to whole seconds with a floor of 1: 400 ms would give 0 and becomes
        // 1, 12,900 gives 12, and 299,900 gives 299, just under the limit.
        QTest::addColumn<qint64>("apres");
        QTest::addColumn<qint64>("duree");
        QTest::newRow("0,4 s : au moins 1") << qint64(400) << qint64(1);
        QTest::newRow("tout de suite") << qint64(0) << qint64(1);
        QTest::newRow("12,9 s : 12") << qint64(12'900) << qint64(12);
        QTest::newRow("4 min 59,9 s") << qint64(299'900) << qint64(299);
    }
    void dureeRendue()
    {
        QFETCH(qint64, apres);
        QFETCH(qint64, duree);
        EssaiEnregistreur essai;
        essai.demarrer();
        // The clock moves without a tick, so the duration must come from the clock at the moment
        // of the click. Taken from the last tick, 12.9 s would be lost and the result would be 1.
        essai.maintenant += apres;
        QTest::mouseClick(essai.vue->boutonTerminer(), Qt::LeftButton);
        QVERIFY(attendreQue([&] { return !essai.recus.isEmpty(); }));
        QCOMPARE(essai.recus.first().duree, duree);
    }

    // Laissé seul, l'enregistrement s'arrête au premier battement après cinq minutes.
    void arretACinqMinutes()
    {
        EssaiEnregistreur essai;
        essai.demarrer();
        // 1,199 ticks of 250 ms make 299,750 ms; the 249 ms that follow stop one millisecond short
        // of the 300,000 limit.
        for (int i = 0; i < 1199; ++i)
            essai.avancer(250);
        essai.avancer(249); // 299,999 s
        QVERIFY(essai.vue->enregistre());
        QVERIFY(essai.recus.isEmpty());
        QCOMPARE(essai.vue->texteEnregistrement()->text(), QStringLiteral("Enregistrement… 4:59"));

        essai.avancer(200); // 300,199 s
        QVERIFY(attendreQue([&] { return !essai.recus.isEmpty(); }));
        QCOMPARE(essai.recus.size(), 1);
        QCOMPARE(essai.recus.first().duree, 300);
        QVERIFY(!essai.vue->enregistre());
        QVERIFY(!essai.vue->minuterie()->isActive());

        // Un battement ou un « Terminer » de plus ne fait plus rien.
        essai.avancer(250);
        // The click slot is called directly because, unlike a simulated mouse press, it does not
        // depend on the button being on screen once the recording is over.
        QMetaObject::invokeMethod(essai.vue->boutonTerminer(), "click");
        // Gives a second delivery, if one were queued, the time to arrive; without this turn of
        // the event loop the counts below would be checked too early.
        QTest::qWait(20);
        QCOMPARE(essai.recus.size(), 1);
        QCOMPARE(essai.banc.audio.arrets, 1);
    }

    // Un battement en retard ne rend jamais plus de 300 secondes.
    void battementEnRetard()
    {
        EssaiEnregistreur essai;
        essai.demarrer();
        // 301,700 ms would be cut to 301; the delivered duration is capped at 300.
        essai.avancer(301'700);
        QVERIFY(attendreQue([&] { return !essai.recus.isEmpty(); }));
        QCOMPARE(essai.recus.first().duree, 300);
    }

    void annuler()
    {
        EssaiEnregistreur essai;
        essai.demarrer();
        essai.avancer(5'000);
        QTest::mouseClick(essai.vue->boutonAnnuler(), Qt::LeftButton);
        // An absence is checked next, so the loop runs a little first to let a late delivery show
        // itself.
        QTest::qWait(20);
        QVERIFY(essai.recus.isEmpty());
        QCOMPARE(essai.banc.audio.annulations, 1);
        // Cancelling and stopping are two distinct requests to the audio layer; a cancelled
        // recording must not pass through the stop, which leads to a delivery.
        QCOMPARE(essai.banc.audio.arrets, 0);
        QVERIFY(!essai.vue->enregistre());
        QVERIFY(essai.vue->boutonEnregistrer()->isVisible());
        QVERIFY(!essai.vue->minuterie()->isActive());
        QVERIFY(essai.fenetre.message().isEmpty());
    }

    // Le même enregistreur sert aux enregistrements suivants.
    void secondEnregistrement()
    {
        EssaiEnregistreur essai;
        essai.demarrer();
        QTest::mouseClick(essai.vue->boutonAnnuler(), Qt::LeftButton);
        // The tick falls while nothing is being recorded and must have no effect. It also moves
        // the clock, so the 0:00 below proves that the second recording counts from its own start
        // and not from the first one's.
        essai.avancer(1'000);
        essai.demarrer();
        QVERIFY(essai.vue->enregistre());
        // One audio recorder for two starts: it is kept after a cancellation and used again.
        QCOMPARE(essai.banc.audio.enregistreursCrees, 1);
        QCOMPARE(essai.banc.audio.demarrages.size(), 2);
        QCOMPARE(essai.vue->texteEnregistrement()->text(), QStringLiteral("Enregistrement… 0:00"));
    }

    void echecDuDemarrage_data()
    {
        QTest::addColumn<bool>("micro");
        QTest::addColumn<bool>("panne");
        QTest::addColumn<QString>("message");
        QTest::newRow("micro refusé") << false << false
                                      << "Autorisez l’accès au micro pour enregistrer un message vocal.";
        QTest::newRow("micro en panne") << true << true << "Enregistrement impossible : micro indisponible.";
    }
    void echecDuDemarrage()
    {
        QFETCH(bool, micro);
        QFETCH(bool, panne);
        QFETCH(QString, message);
        EssaiEnregistreur essai;
        essai.banc.audio.micro = micro;
        essai.banc.audio.panneDemarrage = panne;
        essai.demarrer();
        // demarrer() has already waited for the end of the attempt, so the message can be read
        // without waiting again.
        QCOMPARE(essai.fenetre.message(), message);
        QVERIFY(essai.fenetre.messageErreur());
        QVERIFY(!essai.vue->enregistre());
        QVERIFY(essai.vue->boutonEnregistrer()->isVisible());
        QVERIFY(essai.vue->boutonEnregistrer()->isEnabled());
        QVERIFY(!essai.vue->minuterie()->isActive());
        // A refused microphone ends the attempt before a start is requested, hence 0; a broken one
        // is discovered by trying, hence 1.
        QCOMPARE(essai.banc.audio.demarrages.size(), panne ? 1 : 0);
    }

    // La vraie couche audio sur un système sans micro : le texte d'échec, le bouton rendu,
    // et un second appui qui redemande au système.
    void sansMicroSurLeSysteme()
    {
        Banc banc;
        Fenetre fenetre;
        int questions = 0;
        // The first question is about the microphone, counted and answered no; the second is about
        // the output and plays no part here.
        plateforme::AudioQt audio({[&questions] { ++questions; return false; }, [] { return true; }});
        Services services = banc.services();
        services.audio = &audio;
        QPointer<EnregistreurVocal> vue = new EnregistreurVocal(
            services, [](const VocalEnregistre &) { QFAIL("rien ne doit être rendu"); },
            QStringLiteral("Enregistrer un message vocal"));
        fenetre.poser(vue);

        for (int appui = 1; appui <= 2; ++appui) {
            QTest::mouseClick(vue->boutonEnregistrer(), Qt::LeftButton);
            QVERIFY(attendreQue([&vue] { return !vue->occupe(); }));
            QCOMPARE(fenetre.message(), QStringLiteral("Enregistrement impossible : micro indisponible."));
            QVERIFY(fenetre.messageErreur());
            QVERIFY(!vue->enregistre());
            QVERIFY(vue->boutonEnregistrer()->isVisible());
            QVERIFY(vue->boutonEnregistrer()->isEnabled());
            // One question per press: the first refusal is not remembered, so a microphone plugged
            // in later can be found.
            QCOMPARE(questions, appui);
        }
    }

    void echecDeLArret_data()
    {
        // Two different failures with one visible result: a stop that leaves an empty file, and a
        // stop that fails outright.
        QTest::addColumn<bool>("fichierVide");
        QTest::addColumn<bool>("panne");
        QTest::newRow("fichier vide") << true << false;
        QTest::newRow("arrêt en panne") << false << true;
    }
    void echecDeLArret()
    {
        QFETCH(bool, fichierVide);
        QFETCH(bool, panne);
        EssaiEnregistreur essai;
        if (fichierVide)
            essai.banc.audio.son.clear();
        essai.banc.audio.panneArret = panne;
        essai.demarrer();
        essai.avancer(3'000);
        QTest::mouseClick(essai.vue->boutonTerminer(), Qt::LeftButton);
        // The wait is on the message and not on recus, since nothing will be delivered.
        QVERIFY(attendreQue([&] { return !essai.fenetre.message().isEmpty(); }));
        QCOMPARE(essai.fenetre.message(), QStringLiteral("Le message vocal n’a pas pu être enregistré."));
        QVERIFY(essai.fenetre.messageErreur());
        QVERIFY(essai.recus.isEmpty());
        QVERIFY(essai.vue->boutonEnregistrer()->isVisible());
    }

    void retraitPendantLEnregistrement()
    {
        EssaiEnregistreur essai;
        essai.demarrer();
        delete essai.vue.data();
        // Checked right after the delete, with no turn of the event loop: the view's destruction
        // must itself cancel the recording and free the recorder.
        QCOMPARE(essai.banc.audio.annulations, 1);
        QCOMPARE(essai.banc.audio.enregistreursLiberes, 1);
        QTest::qWait(20);
        QVERIFY(essai.recus.isEmpty());
    }

    // --- lecteur ------------------------------------------------------------

    void texteTemps_data()
    {
        // At rest at position 0 the total stands alone; once playback runs or the position has
        // moved, the position comes first. Without a total, the position stands alone, or the text
        // is empty before listening. Times are cut to the second: 10,900 ms reads 0:10 and 61,000
        // reads 1:01.
        QTest::addColumn<bool>("lecture");
        QTest::addColumn<qint64>("position");
        QTest::addColumn<std::optional<qint64>>("longueur");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("avant l'écoute") << false << qint64(0) << std::optional<qint64>(42'000) << "0:42";
        QTest::newRow("au début de l'écoute") << true << qint64(0) << std::optional<qint64>(42'000) << "0:00 / 0:42";
        QTest::newRow("en pause") << false << qint64(10'900) << std::optional<qint64>(42'000) << "0:10 / 0:42";
        QTest::newRow("sans durée") << false << qint64(0) << std::optional<qint64>() << "";
        QTest::newRow("en lecture sans durée") << true << qint64(61'000) << std::optional<qint64>() << "1:01";
    }
    void texteTemps()
    {
        QFETCH(bool, lecture);
        QFETCH(qint64, position);
        QFETCH(std::optional<qint64>, longueur);
        QFETCH(QString, attendu);
        QCOMPARE(LecteurVocal::texteTemps(lecture, position, longueur), attendu);
    }

    void fraction_data()
    {
        // 10,500 / 42,000 gives 0.25. An unknown or zero length gives 0 instead of a division by
        // zero, and 50,000 / 42,000, about 1.19, is held at 1 so that the gauge never overflows.
        QTest::addColumn<qint64>("position");
        QTest::addColumn<std::optional<qint64>>("longueur");
        QTest::addColumn<double>("attendu");
        QTest::newRow("quart") << qint64(10'500) << std::optional<qint64>(42'000) << 0.25;
        QTest::newRow("sans durée") << qint64(10'500) << std::optional<qint64>() << 0.0;
        QTest::newRow("durée nulle") << qint64(10'500) << std::optional<qint64>(0) << 0.0;
        QTest::newRow("au-delà") << qint64(50'000) << std::optional<qint64>(42'000) << 1.0;
    }
    void fraction()
    {
        QFETCH(qint64, position);
        QFETCH(std::optional<qint64>, longueur);
        QFETCH(double, attendu);
        QCOMPARE(LecteurVocal::fraction(position, longueur), attendu);
    }

    void ecouteDUnMessageStocke()
    {
        EssaiLecteur essai;
        essai.banc.serveur.route("GET", cheminMessage, son("AAC-octets"));
        essai.poser(LecteurVocal::message(essai.banc.services(), messageStocke()));
        QCOMPARE(essai.vue->cle(), cheminMessage);
        QCOMPARE(essai.vue->temps()->text(), QStringLiteral("0:42"));
        QCOMPARE(essai.vue->bouton()->toolTip(), QStringLiteral("Écouter le message vocal"));
        QCOMPARE(essai.vue->jauge()->fraction(), 0.0);
        // Showing a message costs no download; the sound is fetched at the first press.
        QVERIFY(essai.banc.serveur.requetes().isEmpty());

        essai.appuyer();
        QCOMPARE(essai.banc.serveur.requetes().size(), 1);
        QCOMPARE(essai.banc.serveur.derniere().chemin, cheminMessage);
        QVERIFY(essai.lecteur());
        // The source takes the message's own file name, not the 3.m4a that ends the url.
        QCOMPARE(QFileInfo(essai.lecteur()->source).fileName(), QStringLiteral("consignes.m4a"));
        QCOMPARE(essai.lecteur()->typeMime, QStringLiteral("audio/mp4"));
        QCOMPARE(essai.lecteur()->octetsSource, QByteArray("AAC-octets"));
        QCOMPARE(essai.lecteur()->reprises, 1);

        // The signals are emitted by hand, so the test decides when the sound starts, moves and
        // stops; label, time and gauge are checked against them.
        Q_EMIT essai.lecteur()->etatChange(EtatLecture::lecture);
        QCOMPARE(essai.vue->bouton()->toolTip(), QStringLiteral("Pause"));
        QCOMPARE(essai.vue->temps()->text(), QStringLiteral("0:00 / 0:42"));
        Q_EMIT essai.lecteur()->positionChange(10'500);
        QCOMPARE(essai.vue->temps()->text(), QStringLiteral("0:10 / 0:42"));
        QCOMPARE(essai.vue->jauge()->fraction(), 0.25);

        essai.appuyer();
        QCOMPARE(essai.lecteur()->pauses, 1);
        Q_EMIT essai.lecteur()->etatChange(EtatLecture::pause);
        QCOMPARE(essai.vue->temps()->text(), QStringLiteral("0:10 / 0:42"));
        QCOMPARE(essai.vue->bouton()->toolTip(), QStringLiteral("Écouter le message vocal"));

        // La reprise ne retélécharge rien.
        essai.appuyer();
        QCOMPARE(essai.lecteur()->reprises, 2);
        QCOMPARE(essai.banc.serveur.requetes().size(), 1);
        QCOMPARE(essai.banc.audio.lecteursCrees, 1);

        Q_EMIT essai.lecteur()->etatChange(EtatLecture::lecture);
        Q_EMIT essai.lecteur()->positionChange(42'000);
        // The end must bring the position back to zero. If it stayed at 42,000, the text would
        // read "0:42 / 0:42" and the gauge would stay full.
        Q_EMIT essai.lecteur()->termine();
        Q_EMIT essai.lecteur()->etatChange(EtatLecture::arret);
        QCOMPARE(essai.vue->temps()->text(), QStringLiteral("0:42"));
        QCOMPARE(essai.vue->jauge()->fraction(), 0.0);
    }

    // Sans durée donnée, le temps n'apparaît qu'avec la durée que le lecteur annonce.
    void dureeAnnonceeParLeLecteur()
    {
        EssaiLecteur essai;
        essai.banc.serveur.route("GET", cheminMessage, son("AAC"));
        essai.poser(LecteurVocal::message(essai.banc.services(), messageStocke(std::nullopt)));
        QCOMPARE(essai.vue->temps()->text(), QString());
        essai.appuyer();
        // A length of 0 counts as still unknown, otherwise "0:00" would appear; the 42,400 ms
        // announced next are cut to 0:42.
        Q_EMIT essai.lecteur()->dureeChange(0);
        QCOMPARE(essai.vue->temps()->text(), QString());
        Q_EMIT essai.lecteur()->dureeChange(42'400);
        QCOMPARE(essai.vue->temps()->text(), QStringLiteral("0:42"));
    }

    // Un enregistrement encore en mémoire se lit sans rien demander au serveur.
    void ecouteDOctetsEnMemoire()
    {
        EssaiLecteur essai;
        essai.poser(new LecteurVocal(essai.banc.services(), std::nullopt, QByteArray("RIFF-wav"),
                                     QStringLiteral("instructions_pose_1.wav"), 7));
        QCOMPARE(essai.vue->temps()->text(), QStringLiteral("0:07"));
        essai.appuyer();
        QVERIFY(essai.banc.serveur.requetes().isEmpty());
        QCOMPARE(essai.lecteur()->octetsSource, QByteArray("RIFF-wav"));
        // With no server answer there is no Content-Type header to read, so the type has to come
        // from the recording itself.
        QCOMPARE(essai.lecteur()->typeMime, QStringLiteral("audio/wav"));
        QCOMPARE(essai.lecteur()->reprises, 1);
    }

    // Un échec ne garde aucun lecteur : l'appui suivant recommence tout, téléchargement compris.
    void echecDeLaPreparation_data()
    {
        QTest::addColumn<bool>("telechargementRate");
        QTest::newRow("téléchargement") << true;
        QTest::newRow("fichier illisible") << false;
    }
    void echecDeLaPreparation()
    {
        QFETCH(bool, telechargementRate);
        EssaiLecteur essai;
        if (telechargementRate)
            essai.banc.serveur.route("GET", cheminMessage, ReponseScriptee::json(R"({"detail":"absent"})", 404));
        else
            essai.banc.serveur.route("GET", cheminMessage, son("AAC"));
        // Exactly one step fails per row: the source breaks only when the download succeeds.
        essai.banc.audio.panneSource = !telechargementRate;
        essai.poser(LecteurVocal::message(essai.banc.services(), messageStocke()));

        essai.appuyer();
        QCOMPARE(essai.fenetre.message(), QStringLiteral("Lecture du message vocal impossible."));
        QVERIFY(essai.fenetre.messageErreur());
        QVERIFY(!essai.vue->aUnLecteur());
        QVERIFY(essai.vue->bouton()->isVisible());
        // Compared with the number created rather than a fixed figure, since the two rows do not
        // have to reach the creation of a player.
        QCOMPARE(essai.banc.audio.lecteursLiberes, essai.banc.audio.lecteursCrees);

        essai.appuyer();
        QCOMPARE(essai.banc.serveur.requetes().size(), 2);
    }

    // La vraie couche audio sur un système sans sortie : aucun lecteur n'est gardé, le texte
    // d'échec se montre, et l'appui suivant recommence.
    void sansSortieSurLeSysteme()
    {
        EssaiLecteur essai;
        essai.banc.serveur.route("GET", cheminMessage, son("AAC"));
        int questions = 0;
        // The answers are the reverse of those in sansMicroSurLeSysteme(): the microphone is
        // granted, while the output is counted and refused.
        plateforme::AudioQt audio({[] { return true; }, [&questions] { ++questions; return false; }});
        Services services = essai.banc.services();
        services.audio = &audio;
        essai.poser(LecteurVocal::message(services, messageStocke()));

        for (int appui = 1; appui <= 2; ++appui) {
            essai.appuyer();
            QCOMPARE(essai.fenetre.message(), QStringLiteral("Lecture du message vocal impossible."));
            QVERIFY(essai.fenetre.messageErreur());
            QVERIFY(!essai.vue->aUnLecteur());
            QVERIFY(!essai.vue->lecture());
            QVERIFY(essai.vue->bouton()->isVisible());
            QCOMPARE(questions, appui);
        }
    }

    void retraitLibereLeLecteur()
    {
        EssaiLecteur essai;
        essai.banc.serveur.route("GET", cheminMessage, son("AAC"));
        essai.poser(LecteurVocal::message(essai.banc.services(), messageStocke()));
        essai.appuyer();
        QCOMPARE(essai.banc.audio.lecteursCrees, 1);
        delete essai.vue.data();
        // As for the recorder, the player is freed during the view's destruction, without waiting
        // for the event loop.
        QCOMPARE(essai.banc.audio.lecteursLiberes, 1);
    }
};

QTEST_MAIN(TestMessageVocal)
#include "tst_message_vocal.moc"
