// La carte d'un travail : le libellé « à faire » des actions, ce que montre la carte selon son
// mode, et le widget qui se touche.

#include "widgets/carte_travail.h"

#include "outils/format.h"
#include "theme.h"

#include <QAccessible>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>

using modeles::TravailCarte;

namespace {

// The date handed to ContenuCarte::de as today, so no expected text depends on the day the suite
// runs. The delivery falls two days later and the fitting appointment the next day at 8:30.
const QDate aujourdhui(2025, 3, 12); // un mercredi
const QDateTime livraison(QDate(2025, 3, 14), QTime(0, 0));
const QDateTime pose(QDate(2025, 3, 13), QTime(8, 30));

// Un travail en production, sans rien de particulier.
TravailCarte travail(qint64 etape = 5)
{
    // The base that the data rows copy and then alter. It has priority 1 and step 5, and sets no
    // action, pause, lateness, date or machine, so a row shows the effect of just the fields it
    // changes.
    TravailCarte t;
    t.id = 7;
    t.reference = QStringLiteral("T-2025-0042");
    t.titre = QStringLiteral("Bâche façade 4 × 3 m");
    t.client = QStringLiteral("Pharmacie du Lac");
    t.priorite = 1;
    t.statut = QStringLiteral("bat_a_preparer");
    // Written with capitals on purpose of the comparison: the state line is expected in lower
    // case, "bat à préparer".
    t.statut_libelle = QStringLiteral("BAT à préparer");
    t.numero_etape = etape;
    return t;
}

using Etiquettes = QList<std::pair<QString, TonEtiquette>>;

} // namespace

// QTest columns carry their values through Qt's metatype system, so the types used in addColumn
// and QFETCH must be known to it. The macro specialises a Qt template and therefore has to stand
// at global scope, after the anonymous namespace is closed.
Q_DECLARE_METATYPE(TravailCarte)
Q_DECLARE_METATYPE(ModeCarte)

class TestCarteTravail : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this slot once before the others, so the theme is in place before a card is
    // measured or drawn. instance() returns a QCoreApplication pointer, hence the cast to the type
    // appliquerTheme needs.
    void initTestCase() { appliquerTheme(*qobject_cast<QApplication *>(QCoreApplication::instance())); }

    // Qt Test runs a slot ending in _data first, then calls the slot of the same name once for
    // each row it filled.
    void libelleDesActions_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("libelle");
        // The last two entries cover codes without a wording of their own: "noter_bat_client" is
        // expected back with its underscores turned into spaces, and an empty code gives an empty
        // text.
        const std::pair<const char *, const char *> table[] = {
            {"envoyer_devis", "devis à envoyer"},
            {"valider_devis", "réponse du client au devis"},
            {"demander_lancement", "lancement à demander"},
            {"approuver_lancement", "lancement à approuver"},
            {"envoyer_bat", "bat à préparer"},
            {"bat_pret", "bat à imprimer"},
            {"valider_bat", "bat à faire signer"},
            {"envoyer_brief", "brief d'impression à préparer"},
            {"approuver_brief", "brief à approuver"},
            {"demarrer_impression", "à imprimer"},
            {"terminer_impression", "impression en cours"},
            {"terminer_finition", "finition à faire"},
            {"livrer", "à livrer"},
            {"demarrer_pose", "pose à faire"},
            {"terminer_pose", "pose en cours"},
            {"facturer", "à facturer"},
            {"noter_bat_client", "noter bat client"},
            {"", ""},
        };
        // A code doubles as the row name shown in a failure. The empty one starts with the
        // terminating zero, so *code is false and the row is called "vide". fromUtf8 keeps the
        // accents of the expected texts.
        for (const auto &[code, libelle] : table)
            QTest::newRow(*code ? code : "vide") << QString::fromUtf8(code) << QString::fromUtf8(libelle);
    }

    void libelleDesActions()
    {
        // QFETCH declares a local variable from the current row; its name and type must match
        // those given to addColumn.
        QFETCH(QString, code);
        QFETCH(QString, libelle);
        QCOMPARE(libelleAction(code), libelle);
    }

    void ligneDEtat_data()
    {
        QTest::addColumn<TravailCarte>("carte");
        QTest::addColumn<ModeCarte>("mode");
        QTest::addColumn<QString>("statut");
        QTest::addColumn<bool>("vert");

        // The code envoyer_bat and the status label both lead to "bat à préparer". The row with
        // relancer_client is thus the one that tells the two sources apart: it expects "relancer
        // client", made from the action's code, and not its label "Relancer" nor the status.
        TravailCarte avecAction = travail();
        avecAction.action = modeles::ActionCarte{QStringLiteral("envoyer_bat"), QStringLiteral("Envoyer le BAT")};
        TravailCarte actionInconnue = travail();
        actionInconnue.action = modeles::ActionCarte{QStringLiteral("relancer_client"), QStringLiteral("Relancer")};
        TravailCarte sansEtape = travail();
        // numero_etape is optional. Without it, list mode has to drop the whole "étape 5 · "
        // prefix and keep the status alone.
        sansEtape.numero_etape.reset();

        QTest::newRow("à faire, action") << avecAction << ModeCarte::aFaire << "bat à préparer" << false;
        QTest::newRow("à faire, action inconnue") << actionInconnue << ModeCarte::aFaire << "relancer client" << false;
        QTest::newRow("à faire, sans action") << travail() << ModeCarte::aFaire << "bat à préparer" << false;
        QTest::newRow("en cours") << avecAction << ModeCarte::enCours << "bat à préparer" << false;
        // Mode fait puts "fait · " before the status and is the one case in this table that turns
        // the line green.
        QTest::newRow("fait") << travail() << ModeCarte::fait << "fait · bat à préparer" << true;
        QTest::newRow("liste") << travail() << ModeCarte::liste << "étape 5 · bat à préparer" << false;
        QTest::newRow("liste sans étape") << sansEtape << ModeCarte::liste << "bat à préparer" << false;
    }

    void ligneDEtat()
    {
        QFETCH(TravailCarte, carte);
        QFETCH(ModeCarte, mode);
        QFETCH(QString, statut);
        QFETCH(bool, vert);
        // The content is computed from the job, the mode and the date without creating a widget,
        // so these rows test the choice of texts apart from the drawing.
        const ContenuCarte contenu = ContenuCarte::de(carte, mode, aujourdhui);
        QCOMPARE(contenu.statut, statut);
        QCOMPARE(contenu.vert, vert);
        // Title and subtitle are checked for every row because neither the mode nor the action may
        // change them.
        QCOMPARE(contenu.titre, carte.titre);
        QCOMPARE(contenu.sousTitre, QStringLiteral("Pharmacie du Lac · T-2025-0042"));
    }

    void etiquettes_data()
    {
        QTest::addColumn<TravailCarte>("carte");
        QTest::addColumn<ModeCarte>("mode");
        QTest::addColumn<Etiquettes>("attendues");

        TravailCarte enPause = travail();
        // A default Pause is enough: the label depends on the field being set, not on what it
        // holds. The card is also late, which fixes the order, pause first and then lateness.
        enPause.pause = modeles::Pause{};
        enPause.en_retard = true;
        // Late and priority 2 at once: lateness takes the place of urgency, so one label is
        // expected and not two.
        TravailCarte retardUrgent = travail();
        retardUrgent.en_retard = true;
        retardUrgent.priorite = 2;
        // The two sides of the limit: priority 2 at step 11 still shows "urgent", while priority 3
        // at step 12 shows nothing.
        TravailCarte urgent = travail(11);
        urgent.priorite = 2;
        TravailCarte facturation = travail(12);
        facturation.priorite = 3;
        TravailCarte sansEtape = travail();
        sansEtape.numero_etape.reset();
        sansEtape.priorite = 2;

        const auto pause = std::pair{QStringLiteral("en pause"), TonEtiquette::alerte};
        const auto retard = std::pair{QStringLiteral("en retard"), TonEtiquette::danger};
        const auto presse = std::pair{QStringLiteral("urgent"), TonEtiquette::danger};
        QTest::newRow("rien") << travail() << ModeCarte::liste << Etiquettes{};
        QTest::newRow("pause puis retard") << enPause << ModeCarte::aFaire << Etiquettes{pause, retard};
        QTest::newRow("retard plutôt qu'urgent") << retardUrgent << ModeCarte::enCours << Etiquettes{retard};
        QTest::newRow("urgent à l'étape 11") << urgent << ModeCarte::liste << Etiquettes{presse};
        QTest::newRow("jamais urgent à l'étape 12") << facturation << ModeCarte::liste << Etiquettes{};
        QTest::newRow("jamais urgent sans étape") << sansEtape << ModeCarte::liste << Etiquettes{};
        // The same card gives two labels in mode aFaire, so the empty list here comes from the
        // mode alone.
        QTest::newRow("aucune en mode fait") << enPause << ModeCarte::fait << Etiquettes{};
    }

    void etiquettes()
    {
        QFETCH(TravailCarte, carte);
        QFETCH(ModeCarte, mode);
        QFETCH(Etiquettes, attendues);
        // The lists are compared element by element, so the order and the tone of the labels count
        // as much as their text.
        QCOMPARE(ContenuCarte::de(carte, mode, aujourdhui).etiquettes, attendues);
    }

    void echeance_data()
    {
        QTest::addColumn<TravailCarte>("carte");
        QTest::addColumn<ModeCarte>("mode");
        QTest::addColumn<QString>("echeance"); // vide : aucune ligne
        QTest::addColumn<bool>("rouge");

        // Both dates are set and a fitting is required, yet the status is still bat_a_preparer, so
        // the delivery line is expected. The copies below change the status to pose_en_cours or
        // livraison_pose, which brings up the fitting date instead.
        TravailCarte aLivrer = travail(10);
        aLivrer.date_livraison = livraison;
        aLivrer.pose_requise = true;
        aLivrer.date_pose = pose;
        TravailCarte enPose = aLivrer;
        enPose.statut = QStringLiteral("pose_en_cours");
        TravailCarte livraisonPose = aLivrer;
        livraisonPose.statut = QStringLiteral("livraison_pose");
        TravailCarte sansPoseRequise = livraisonPose;
        // The fitting date is still filled in here. With pose_requise false it must be ignored,
        // and the line goes back to the delivery.
        sansPoseRequise.pose_requise = false;
        // A delivery date at step 12 gives no due line at all.
        TravailCarte cloture = travail(12);
        cloture.date_livraison = livraison;
        TravailCarte enRetard = travail(4);
        enRetard.date_livraison = livraison;
        enRetard.en_retard = true;
        // Lateness is taken away and priority 2 put in its place, to show that urgency alone also
        // turns the line red.
        TravailCarte urgent = enRetard;
        urgent.en_retard = false;
        urgent.priorite = 2;

        // The expected dates go through Format, as the exact date wording is not the subject here:
        // what is tested is the prefix, which date is picked and its colour.
        const QString jour = QStringLiteral("Livraison ") + Format::jour(livraison);
        const QString rdv = QStringLiteral("Pose ") + Format::rendezVous(pose, aujourdhui);
        QTest::newRow("livraison") << aLivrer << ModeCarte::liste << jour << false;
        QTest::newRow("pose en cours") << enPose << ModeCarte::aFaire << rdv << false;
        QTest::newRow("livraison ou pose") << livraisonPose << ModeCarte::enCours << rdv << false;
        QTest::newRow("pose non requise") << sansPoseRequise << ModeCarte::liste << jour << false;
        QTest::newRow("étape 12") << cloture << ModeCarte::liste << QString() << false;
        QTest::newRow("en retard") << enRetard << ModeCarte::liste << jour << true;
        QTest::newRow("urgent") << urgent << ModeCarte::liste << jour << true;
        QTest::newRow("rien en mode fait") << enRetard << ModeCarte::fait << QString() << false;
        QTest::newRow("sans date") << travail() << ModeCarte::liste << QString() << false;
    }

    void echeance()
    {
        QFETCH(TravailCarte, carte);
        QFETCH(ModeCarte, mode);
        QFETCH(QString, echeance);
        QFETCH(bool, rouge);
        const ContenuCarte contenu = ContenuCarte::de(carte, mode, aujourdhui);
        // A missing line becomes an empty string, which is how the table writes it.
        QCOMPARE(contenu.echeance.value_or(QString()), echeance);
        // The colour has no meaning without a line, so it is compared just when there is one.
        if (contenu.echeance)
            QCOMPARE(contenu.echeanceRouge, rouge);
    }

    void pastillesEtBarre_data()
    {
        QTest::addColumn<TravailCarte>("carte");
        QTest::addColumn<ModeCarte>("mode");
        QTest::addColumn<QStringList>("pastilles");
        QTest::addColumn<int>("barre"); // -1 : aucune barre

        TravailCarte machines = travail(9);
        machines.machines = {QStringLiteral("HP Latex"), QStringLiteral("Mimaki")};
        // The required fitting adds a last chip, "pose", after the two machines.
        machines.pose_requise = true;
        TravailCarte sansEtape = machines;
        sansEtape.numero_etape.reset();
        const QStringList toutes{QStringLiteral("HP Latex"), QStringLiteral("Mimaki"), QStringLiteral("pose")};

        QTest::newRow("liste") << machines << ModeCarte::liste << toutes << 9;
        // A list card without a step keeps its bar, at 0, which differs from having no bar. That
        // is why the table uses -1 for absence: value_or(-1) keeps the two cases apart.
        QTest::newRow("liste sans étape") << sansEtape << ModeCarte::liste << toutes << 0;
        QTest::newRow("à faire") << machines << ModeCarte::aFaire << toutes << -1;
        // Mode fait removes the chips as well as the bar, though the card is the one that shows
        // three chips in the list.
        QTest::newRow("fait") << machines << ModeCarte::fait << QStringList() << -1;
        QTest::newRow("aucune") << travail() << ModeCarte::enCours << QStringList() << -1;
    }

    void pastillesEtBarre()
    {
        QFETCH(TravailCarte, carte);
        QFETCH(ModeCarte, mode);
        QFETCH(QStringList, pastilles);
        QFETCH(int, barre);
        const ContenuCarte contenu = ContenuCarte::de(carte, mode, aujourdhui);
        QCOMPARE(contenu.pastilles, pastilles);
        QCOMPARE(contenu.etape.value_or(-1), barre);
    }

    // Un titre long passe à la ligne : la carte grandit quand elle rétrécit.
    void hauteurSuitLaLargeur()
    {
        // The trailing underscore is needed because long is a C++ keyword.
        TravailCarte long_ = travail();
        long_.titre = QStringLiteral("Habillage complet de la vitrine et des deux portes latérales du magasin");
        const ContenuCarte contenu = ContenuCarte::de(long_, ModeCarte::liste, aujourdhui);
        // The content is the same at both widths, so the difference in height can come only from
        // text that wraps.
        const int large = dessinCarte::hauteur(contenu, 900);
        const int etroite = dessinCarte::hauteur(contenu, 240);
        QVERIFY(etroite > large);

        // Chaque ligne en plus ajoute à la hauteur.
        TravailCarte complete = long_;
        // The machine adds a row of chips and the date adds the due line. The width stays at 900,
        // so the title takes the same room as in the first measure.
        complete.machines = {QStringLiteral("HP Latex")};
        complete.date_livraison = livraison;
        QVERIFY(dessinCarte::hauteur(ContenuCarte::de(complete, ModeCarte::liste, aujourdhui), 900) > large);
    }

    // L'estimation, qui ne mesure pas les textes, est la vraie hauteur quand chacun tient sur
    // une ligne, puces passées à la ligne comprises ; sinon elle est plus petite.
    void hauteurEstimee_data()
    {
        QTest::addColumn<TravailCarte>("carte");
        QTest::addColumn<ModeCarte>("mode");
        QTest::addColumn<int>("largeur");
        QTest::addColumn<bool>("egale");

        TravailCarte complete = travail();
        // With the fitting, these make four chips. At 260 pixels they need a second row, which the
        // estimate has to count to stay equal to the real height.
        complete.machines = {QStringLiteral("HP Latex 570"), QStringLiteral("Mimaki UJF"), QStringLiteral("Summa")};
        complete.pose_requise = true;
        complete.en_retard = true;
        complete.pause = modeles::Pause{};
        complete.date_livraison = livraison;
        TravailCarte longue = complete;
        // The title is the one thing changed from the full card, so the gap expected at 300 pixels
        // comes from its extra lines.
        longue.titre = QStringLiteral("Habillage complet de la vitrine et des deux portes latérales du magasin");

        QTest::newRow("simple, large") << travail() << ModeCarte::liste << 900 << true;
        QTest::newRow("complète, large") << complete << ModeCarte::liste << 900 << true;
        QTest::newRow("puces sur deux rangées") << complete << ModeCarte::aFaire << 260 << true;
        QTest::newRow("fait") << complete << ModeCarte::fait << 300 << true;
        QTest::newRow("titre sur plusieurs lignes") << longue << ModeCarte::liste << 300 << false;
    }

    void hauteurEstimee()
    {
        QFETCH(TravailCarte, carte);
        QFETCH(ModeCarte, mode);
        QFETCH(int, largeur);
        QFETCH(bool, egale);
        const ContenuCarte contenu = ContenuCarte::de(carte, mode, aujourdhui);
        const int exacte = dessinCarte::hauteur(contenu, largeur);
        const int estimee = dessinCarte::hauteurEstimee(contenu, largeur);
        // An equal row demands the exact pixel count. Otherwise the estimate must be strictly
        // below the real height, with no bound on the gap.
        if (egale)
            QCOMPARE(estimee, exacte);
        else
            QVERIFY(estimee < exacte);
    }

    void leWidgetSeTouche()
    {
        // The callback holds a reference to this counter, so it is declared before the card and
        // outlives it.
        int touches = 0;
        CarteTravail carte(travail(), ModeCarte::liste, [&] { ++touches; });
        // No layout manages the card here, so the test itself asks for the height that goes with a
        // width of 400.
        carte.resize(400, carte.heightForWidth(400));
        carte.show();
        // The window must be on screen before the simulated click is sent.
        QVERIFY(QTest::qWaitForWindowExposed(&carte));
        QTest::mouseClick(&carte, Qt::LeftButton, {}, QPoint(200, 20));
        QCOMPARE(touches, 1);
        // The space key goes through the focused card and must call the same function as the
        // mouse, bringing the count from 1 to 2.
        carte.setFocus();
        QTest::keyClick(&carte, Qt::Key_Space);
        QCOMPARE(touches, 2);

        // What a screen reader gets: a button whose name includes the title. QVERIFY leaves the
        // slot on a null interface, before it is used below.
        QAccessibleInterface *annonce = QAccessible::queryAccessibleInterface(&carte);
        QVERIFY(annonce);
        QCOMPARE(annonce->role(), QAccessible::Button);
        QVERIFY(annonce->text(QAccessible::Name).contains(QStringLiteral("Bâche façade")));
        QCOMPARE(carte.contenu().statut, QStringLiteral("étape 5 · bat à préparer"));
    }

    // La ligne d'état est dessinée dans le vert en mode fait, le primaire sinon.
    void couleurDeLaLigneDEtat_data()
    {
        QTest::addColumn<ModeCarte>("mode");
        QTest::addColumn<bool>("vert");
        QTest::newRow("fait") << ModeCarte::fait << true;
        QTest::newRow("liste") << ModeCarte::liste << false;
    }

    void couleurDeLaLigneDEtat()
    {
        QFETCH(ModeCarte, mode);
        QFETCH(bool, vert);
        // The card is never touched in this test, so an empty function will do.
        CarteTravail carte(travail(), mode, {});
        carte.resize(400, carte.heightForWidth(400));
        // grab() draws the widget into an image without needing it to be shown.
        const QImage image = carte.grab().toImage();
        // L'encre de la première ligne : verte (vert au-dessus du bleu) ou primaire (bleu dessus).
        int verts = 0;
        // The area read is x from 16 to 199 and y from 10 to 33, where the state line is drawn.
        // Moving that line in the card's drawing means moving these bounds too.
        int bleus = 0;
        for (int y = 10; y < 34; ++y) {
            for (int x = 16; x < 200; ++x) {
                const QColor c(image.pixel(x, y));
                // Each comparison adds 0 or 1. The margins of 30 and 20 leave out neutral pixels:
                // on white, 255 - 255 gives 0 and counts for neither colour.
                verts += c.green() - c.blue() > 30;
                bleus += c.blue() - c.green() > 20;
            }
        }
        // The right ink must be there and the other must be absent, so a line drawn in both
        // colours or not drawn at all fails.
        QVERIFY(vert ? verts > 0 && bleus == 0 : bleus > 0 && verts == 0);
    }
};

// Supplies main() with its application object and runs the slots. The .moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestCarteTravail)
#include "tst_carte_travail.moc"
