// Les champs partagés : décoration et libellés, champ de date, puces de choix, nombre.

#include "widgets/champs.h"

#include "outils/format.h"
#include "theme.h"
#include "widgets/communs.h"

#include "support/attente.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Le dialogue de sélection ouvert par un champ, une fois visible.
QDialog *selecteur(QWidget *champ, const char *nom)
{
    // The search goes by object name among the field's descendants. A dialog that exists but is
    // hidden counts as none, so callers can poll this function with QTRY_VERIFY until the dialog
    // has really opened.
    auto *dialogue = champ->findChild<QDialog *>(QString::fromLatin1(nom));
    return dialogue && dialogue->isVisible() ? dialogue : nullptr;
}

QCalendarWidget *calendrier(QWidget *champ)
{
    // Null until the date dialog is visible. Tests wait for a non-null result once, then use the
    // calendar directly while the dialog stays open.
    auto *dialogue = selecteur(champ, "selecteurDate");
    return dialogue ? dialogue->findChild<QCalendarWidget *>() : nullptr;
}

QTimeEdit *horloge(QWidget *champ)
{
    // The same rule for the time dialog, which the field opens after the calendar.
    auto *dialogue = selecteur(champ, "selecteurHeure");
    return dialogue ? dialogue->findChild<QTimeEdit *>() : nullptr;
}

// Une fenêtre active, pour que le focus se donne vraiment.
struct Fenetre {
    // Holds the tested widget for the length of a test. addWidget makes the widget a child of this
    // window, so tests create it with new and leave its deletion to the window.
    QWidget fenetre;
    explicit Fenetre(QWidget *contenu)
    {
        auto *colonne = new QVBoxLayout(&fenetre);
        colonne->addWidget(contenu);
        // A spare line edit placed last, somewhere to put the focus when the tested field must not
        // have it. Tests reach it as the last QLineEdit found in the window.
        colonne->addWidget(new QLineEdit);
        fenetre.resize(500, 300);
        fenetre.show();
        // Focus changes take effect only in the active window, so activation is asked for and then
        // waited for.
        QApplication::setActiveWindow(&fenetre);
        QVERIFY(QTest::qWaitForWindowActive(&fenetre));
    }
};

using Choix = QList<std::pair<int, QString>>;

} // namespace

// Each slot builds its own widgets and shares nothing with the others except the theme. Those that
// depend on focus, clicks or dialogs put the field in a Fenetre; the others read a field that is
// never shown.
class TestChamps : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the other slots. The tests that read pixels compare them with the colours
    // of the theme, so it must be applied before the first widget is drawn.
    void initTestCase() { appliquerTheme(*qobject_cast<QApplication *>(QCoreApplication::instance())); }

    // --- libellés ----------------------------------------------------------

    void libelleObligatoire()
    {
        LibelleObligatoire libelle(QStringLiteral("Quantité"));
        // The visible text is rich text: the label, then a star in the red of the theme. The
        // accessible name says "obligatoire" in words, as neither a star nor a colour tells a
        // screen reader much.
        QVERIFY(libelle.text().startsWith(QStringLiteral("Quantité")));
        QVERIFY(libelle.text().contains(QStringLiteral(" *")));
        QVERIFY(libelle.text().contains(couleurs::rouge.name()));
        QCOMPARE(libelle.accessibleName(), QStringLiteral("Quantité, obligatoire"));
        // Le libellé est du texte, jamais du balisage.
        QVERIFY(LibelleObligatoire::texteRiche(QStringLiteral("<b>x</b>")).startsWith(QStringLiteral("&lt;b&gt;")));
    }

    void legendeObligatoire()
    {
        LegendeObligatoire legende;
        QVERIFY(legende.text().contains(QStringLiteral("champ obligatoire")));
        // The expected text has a typographic apostrophe, so a straight one in the widget would
        // make the comparison fail.
        QCOMPARE(legende.accessibleName(), QStringLiteral("Les champs marqués d’une étoile sont obligatoires"));
    }

    // --- décoration --------------------------------------------------------

    void leLibelleRemonte()
    {
        auto *ligne = new QLineEdit;
        // The help, the example and the suffix are all given, so the test can follow which of them
        // shows at rest and which waits for the label to rise.
        ChampDecore *champ = decorationChamp(ligne, QStringLiteral("Fournisseur"),
                                             {.aide = QStringLiteral("Nom sur la facture"),
                                              .exemple = QStringLiteral("Sign Pro"),
                                              .suffixe = QStringLiteral("DT")});
        Fenetre fenetre(champ);
        // A window that becomes active may give the focus to its first field. Moving it to the
        // spare line edit makes sure the test starts from the field at rest.
        fenetre.fenetre.findChildren<QLineEdit *>().constLast()->setFocus();
        QTRY_VERIFY(!champ->flottant());
        // At rest the label takes the place of the text, so the example and the suffix stay out of
        // sight. The help remains visible in both states.
        QVERIFY(ligne->placeholderText().isEmpty());
        QVERIFY(!champ->suffixe()->isVisible());
        QVERIFY(champ->aide()->isVisible());
        QCOMPARE(champ->aide()->text(), QStringLiteral("Nom sur la facture"));
        QCOMPARE(ligne->accessibleName(), QStringLiteral("Fournisseur"));

        // Le focus remonte le libellé et montre l'exemple dans le champ vide.
        ligne->setFocus();
        QTRY_VERIFY(champ->flottant());
        QCOMPARE(ligne->placeholderText(), QStringLiteral("Sign Pro"));
        QVERIFY(champ->suffixe()->isVisible());
        // The state is also set as a property on the label itself, and it has to agree with
        // flottant().
        QCOMPARE(champ->libelle()->property("flottant").toBool(), true);

        fenetre.fenetre.findChildren<QLineEdit *>().constLast()->setFocus();
        QTRY_VERIFY(!champ->flottant());

        // Un texte le garde en haut, même sans le focus.
        ligne->setText(QStringLiteral("Vinyle"));
        // Checked at once and not with QTRY: a change of text must move the label in the same
        // call, without waiting for a focus event.
        QVERIFY(champ->flottant());
        ligne->clear();
        // The field is now empty and without focus, so neither reason to keep the label up
        // remains.
        QVERIFY(!champ->flottant());
    }

    void leCadreMontreLeFocus()
    {
        // Bordure de 1 dans la couleur des bordures, de 2 dans la couleur primaire au focus.
        auto *ligne = new QLineEdit;
        ChampDecore *champ = decorationChamp(ligne, QStringLiteral("Nom"));
        Fenetre fenetre(champ);
        // Once decorated, the line edit sits directly inside the widget that draws the border, so
        // its parent is the frame to look at.
        QWidget *cadre = ligne->parentWidget();
        // Takes a new image at each call and reads the pixel of column x at half height, clear of
        // the corners. Column 0 is the outer pixel of the border and column 1 the next one in.
        const auto bord = [cadre](int x) { return QColor(cadre->grab().toImage().pixel(x, cadre->height() / 2)); };
        fenetre.fenetre.findChildren<QLineEdit *>().constLast()->setFocus();
        // White in column 1 proves the border is one pixel thick at rest. With the focus the same
        // column takes the primary colour, so the border has grown to two.
        QTRY_COMPARE(bord(1), QColor(Qt::white));
        QCOMPARE(bord(0), couleurs::bordure);
        ligne->setFocus();
        QTRY_COMPARE(bord(1), couleurs::primaire);
        QCOMPARE(bord(0), couleurs::primaire);
    }

    void decorationObligatoire()
    {
        auto *texte = new QPlainTextEdit;
        ChampDecore *champ = decorationChamp(texte, QStringLiteral("Commentaire"),
                                             {.alignerEnHaut = true, .obligatoire = true});
        // The obligatory option changes the kind of label, not just its text, and the editor's
        // accessible name gets the same ", obligatoire" ending.
        QVERIFY(qobject_cast<LibelleObligatoire *>(champ->libelle()));
        QCOMPARE(texte->accessibleName(), QStringLiteral("Commentaire, obligatoire"));
        // Parts that were not asked for are null and not merely hidden, so code that uses them has
        // to test the pointer first.
        QVERIFY(!champ->aide());
        QVERIFY(!champ->suffixe());
        // The label also rises for text in a field that was never shown nor focused.
        texte->setPlainText(QStringLiteral("à revoir"));
        QVERIFY(champ->flottant());
        // No window owns this field, so the test deletes it.
        delete champ;
    }

    // Un champ de plusieurs lignes a son libellé en haut du cadre au repos, et son libellé
    // comme son texte au même bord gauche que ceux d'un champ d'une ligne.
    void plusieursLignesAligneeSurUneLigne()
    {
        auto *une = new QLineEdit;
        auto *plusieurs = new QPlainTextEdit;
        // A height fixed well above one line makes the top of the frame clearly different from its
        // middle.
        plusieurs->setFixedHeight(96);
        auto *colonne = new QWidget;
        auto *disposition = new QVBoxLayout(colonne);
        // Both fields go in one column without margins, so their left edges start from the same
        // place and can be compared.
        disposition->setContentsMargins(0, 0, 0, 0);
        ChampDecore *champUne = decorationChamp(une, QStringLiteral("Référence"));
        ChampDecore *champPlusieurs = decorationChamp(plusieurs, QStringLiteral("Commentaire"), {.alignerEnHaut = true});
        disposition->addWidget(champUne);
        disposition->addWidget(champPlusieurs);
        Fenetre fenetre(colonne);
        fenetre.fenetre.findChildren<QLineEdit *>().constLast()->setFocus();
        QTRY_VERIFY(!champPlusieurs->flottant());

        // Au repos : en haut du cadre, là même où il se pose une fois remonté.
        const QWidget *cadre = champPlusieurs->libelle()->parentWidget();
        // Kept to compare with the position after the label has risen: in a multi-line field the
        // two must be equal.
        const int auRepos = champPlusieurs->libelle()->geometry().top();
        // The bottom of the label, not just its top, must lie in the upper third of the frame.
        QVERIFY(champPlusieurs->libelle()->geometry().bottom() < cadre->height() / 3);
        plusieurs->setFocus();
        QTRY_VERIFY(champPlusieurs->flottant());
        // Waits for the value, which leaves the layout time to settle after the change of state.
        QTRY_COMPARE(champPlusieurs->libelle()->geometry().top(), auRepos);
        fenetre.fenetre.findChildren<QLineEdit *>().constLast()->setFocus();
        QTRY_VERIFY(!champPlusieurs->flottant());

        // Le bord gauche du texte du libellé : le même dans les deux champs.
        const auto bordDuLibelle = [](const ChampDecore *champ) {
            return champ->libelle()->mapTo(champ, champ->libelle()->contentsRect().topLeft()).x();
        };
        QCOMPARE(bordDuLibelle(champPlusieurs), bordDuLibelle(champUne));

        // Le bord gauche du texte saisi, lu sur l'image : le même aussi (à un pixel près,
        // pour le lissage). Le focus est ailleurs : ni curseur ni cadre foncé.
        une->setText(QStringLiteral("Il"));
        plusieurs->setPlainText(QStringLiteral("Il"));
        // Lets the event loop handle pending layout and paint work before the images are taken.
        QTest::qWait(20);
        // Goes through the image column by column from the left and returns the first column
        // holding a pixel darker than 90 on the grey scale, where 0 is black and 255 white. An
        // image with no such pixel gives -1.
        const auto bordDuTexte = [](ChampDecore *champ) {
            const QImage image = champ->grab().toImage();
            for (int x = 0; x < image.width(); ++x) {
                for (int y = 0; y < image.height(); ++y) {
                    if (qGray(image.pixel(x, y)) < 90)
                        return x;
                }
            }
            return -1;
        };
        const int texteUne = bordDuTexte(champUne);
        const int textePlusieurs = bordDuTexte(champPlusieurs);
        // Rules out both -1, no text found, and 0, the frame's own edge. It also protects the next
        // check: with texteUne at 1 or more, a -1 from the other field is at least 2 away and
        // fails.
        QVERIFY(texteUne > 0);
        // Both columns are printed on failure, since the difference alone would not tell which
        // field moved.
        QVERIFY2(std::abs(textePlusieurs - texteUne) <= 1,
                 qPrintable(QStringLiteral("%1 / %2").arg(textePlusieurs).arg(texteUne)));
    }

    // Le premier champ où l'on peut écrire prend le focus après l'affichage, sans clic ;
    // un champ en lecture seule ou inactif est passé ; un champ qui a déjà le focus le garde.
    void premierChampFocalise()
    {
        QWidget racine;
        auto *disposition = new QVBoxLayout(&racine);
        // Filled and read-only: it can be focused but not written in, so it must be passed over.
        auto *lecture = new QLineEdit(QStringLiteral("05/03/2024"));
        lecture->setReadOnly(true);
        auto *inactif = new QLineEdit;
        inactif->setEnabled(false);
        auto *premier = new QLineEdit;
        auto *second = new QPlainTextEdit;
        // A button placed first takes the focus too, but it is not a field to write in, so the
        // search has to go past it.
        disposition->addWidget(new QPushButton(QStringLiteral("Aide")));
        for (QWidget *vue : std::initializer_list<QWidget *>{lecture, inactif, premier, second})
            disposition->addWidget(vue);
        // The search already works before the window is shown; only giving the focus needs an
        // active window.
        QCOMPARE(premierChamp(&racine), premier);

        racine.show();
        QApplication::setActiveWindow(&racine);
        QVERIFY(QTest::qWaitForWindowActive(&racine));
        focaliserPremierChamp(&racine);
        // The focus may come a little after the call, hence the wait.
        QTRY_COMPARE(QApplication::focusWidget(), premier);
        // The keys are sent to whichever widget has the focus, so the text arriving in premier
        // shows that one can type without a click.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("abc"));
        QCOMPARE(premier->text(), QStringLiteral("abc"));

        second->setFocus();
        focaliserPremierChamp(&racine);
        // There is no change to wait for when nothing should happen. The short delay gives a
        // postponed focus change time to run before checking that second kept it.
        QTest::qWait(20);
        QCOMPARE(QApplication::focusWidget(), second);
    }

    // --- ChampDate ---------------------------------------------------------

    void texteDeLaDate_data()
    {
        QTest::addColumn<bool>("avecHeure");
        QTest::addColumn<QString>("texte");
        // Both rows use the same value, 5 March 2024 at 14:30. Without avecHeure the time is left
        // out of the text even though the value has one.
        QTest::newRow("jour") << false << QStringLiteral("05/03/2024");
        QTest::newRow("jour et heure") << true << QStringLiteral("05/03/2024 à 14:30");
    }

    void texteDeLaDate()
    {
        QFETCH(bool, avecHeure);
        QFETCH(QString, texte);
        ChampDate champ({.libelle = QStringLiteral("Livraison"),
                         .valeur = QDateTime(QDate(2024, 3, 5), QTime(14, 30)),
                         .avecHeure = avecHeure});
        QCOMPARE(champ.texte(), texte);
        // An empty optional is how a field is cleared from code, and its text then becomes an
        // empty string.
        champ.definirValeur(std::nullopt);
        QCOMPARE(champ.texte(), QString());
    }

    void croixDEffacement_data()
    {
        QTest::addColumn<bool>("valeur");
        QTest::addColumn<bool>("actif");
        QTest::addColumn<bool>("croix");
        // All four combinations are listed: the cross needs both a value to erase and an active
        // field.
        QTest::newRow("valeur, actif") << true << true << true;
        QTest::newRow("valeur, inactif") << true << false << false;
        QTest::newRow("vide, actif") << false << true << false;
        QTest::newRow("vide, inactif") << false << false << false;
    }

    void croixDEffacement()
    {
        QFETCH(bool, valeur);
        QFETCH(bool, actif);
        QFETCH(bool, croix);
        ChampDate champ({.libelle = QStringLiteral("Livraison"),
                         .valeur = valeur ? std::optional(QDateTime(QDate(2024, 3, 5), QTime())) : std::nullopt,
                         .actif = actif});
        // Without a cross the accessor returns null, so the tooltip below is read just in the rows
        // that expect one.
        QCOMPARE(champ.boutonEffacer() != nullptr, croix);
        if (croix)
            QCOMPARE(champ.boutonEffacer()->toolTip(), QStringLiteral("Effacer"));
        // Sans croix, l'icône du calendrier tient sa place.
        QVERIFY(champ.decoration()->fin());
        // The inactive state must also reach the decoration, not only remove the cross.
        QCOMPARE(champ.decoration()->isEnabled(), actif);
    }

    void effacer()
    {
        // A list of optionals separates two cases that look alike: an empty list means no call was
        // made, while a list with one empty entry means the field reported that it was cleared.
        QList<std::optional<QDateTime>> recus;
        auto *champ = new ChampDate({.libelle = QStringLiteral("Livraison"),
                                     .valeur = QDateTime(QDate(2024, 3, 5), QTime()),
                                     .changement = [&recus](std::optional<QDateTime> v) { recus.append(v); }});
        Fenetre fenetre(champ);
        QTest::mouseClick(champ->boutonEffacer(), Qt::LeftButton);
        QCOMPARE(recus.size(), 1);
        QVERIFY(!recus.first().has_value());
        QCOMPARE(champ->texte(), QString());
        // The cross goes away with the value it erased.
        QVERIFY(!champ->boutonEffacer());
        // The click on the cross must stop there: if it also reached the field, the calendar would
        // open.
        QVERIFY(!selecteur(champ, "selecteurDate"));
    }

    void choisirUnJour()
    {
        QList<std::optional<QDateTime>> recus;
        auto *champ = new ChampDate({.libelle = QStringLiteral("Livraison"),
                                     .changement = [&recus](std::optional<QDateTime> v) { recus.append(v); }});
        Fenetre fenetre(champ);
        // A click on the editor itself opens the calendar; it appears a little later, hence the
        // wait on the next line.
        QTest::mouseClick(champ->decoration()->editeur(), Qt::LeftButton);
        QTRY_VERIFY(calendrier(champ));
        const QDate aujourdhui = QDate::currentDate();
        QCOMPARE(calendrier(champ)->selectedDate(), aujourdhui);
        // The range is worked out from the current year: in 2025 it would run from 1 January 2023
        // to 1 January 2028. With no value in the field, the calendar starts on today.
        QCOMPARE(calendrier(champ)->minimumDate(), QDate(aujourdhui.year() - 2, 1, 1));
        QCOMPARE(calendrier(champ)->maximumDate(), QDate(aujourdhui.year() + 3, 1, 1));

        // Un second clic pendant l'ouverture n'ouvre pas un autre calendrier.
        QTest::mouseClick(champ->decoration()->editeur(), Qt::LeftButton);
        // Counts the dialogs by name whether visible or not, so a second one still waiting to show
        // would be found as well.
        QCOMPARE(champ->findChildren<QDialog *>(QStringLiteral("selecteurDate")).size(), 1);

        // 15 June of the current year is inside the range whatever the day of the run.
        const QDate jour(aujourdhui.year(), 6, 15);
        calendrier(champ)->setSelectedDate(jour);
        selecteur(champ, "selecteurDate")->accept();
        // The callback comes after the dialog has closed, so the result has to be waited for.
        QTRY_COMPARE(recus.size(), 1);
        // Without avecHeure the chosen day is reported at midnight, and no clock follows.
        QCOMPARE(*recus.first(), QDateTime(jour, QTime(0, 0)));
        QCOMPARE(champ->texte(), Format::dateCourte(QDateTime(jour, QTime(0, 0))));
        QVERIFY(!selecteur(champ, "selecteurHeure"));
        QVERIFY(champ->boutonEffacer());
    }

    void annulerNeChangeRien()
    {
        int appels = 0;
        const QDateTime valeur(QDate::currentDate(), QTime(0, 0));
        auto *champ = new ChampDate(
            {.libelle = QStringLiteral("Livraison"), .valeur = valeur, .changement = [&appels](auto) { ++appels; }});
        Fenetre fenetre(champ);
        QTest::mouseClick(champ->decoration()->editeur(), Qt::LeftButton);
        QTRY_VERIFY(calendrier(champ));
        selecteur(champ, "selecteurDate")->reject();
        // Waits until the dialog is no longer a child of the field, not just hidden. The count of
        // calls is read after that, when the cancelled selection is over.
        QTRY_VERIFY(!champ->findChild<QDialog *>(QStringLiteral("selecteurDate")));
        QCOMPARE(appels, 0);
        QCOMPARE(champ->valeur(), valeur);
    }

    void lHorlogeSOuvreSurNeufHeures_data()
    {
        QTest::addColumn<std::optional<QDateTime>>("valeur");
        QTest::addColumn<QTime>("depart");
        // With no value the clock starts at 9:00. With 14:30:45 it starts at 14:30, so the seconds
        // are dropped.
        QTest::newRow("sans valeur") << std::optional<QDateTime>() << QTime(9, 0);
        QTest::newRow("avec valeur") << std::optional(QDateTime(QDate::currentDate(), QTime(14, 30, 45)))
                                     << QTime(14, 30);
    }

    void lHorlogeSOuvreSurNeufHeures()
    {
        QFETCH(std::optional<QDateTime>, valeur);
        QFETCH(QTime, depart);
        QList<std::optional<QDateTime>> recus;
        auto *champ = new ChampDate({.libelle = QStringLiteral("Rendez-vous"),
                                     .valeur = valeur,
                                     .changement = [&recus](std::optional<QDateTime> v) { recus.append(v); },
                                     .avecHeure = true});
        Fenetre fenetre(champ);
        // The result is kept and not waited for here: the opening lasts until both dialogs are
        // answered, and the test has to answer them itself in the meantime.
        auto ouverture = champ->ouvrir();
        QTRY_VERIFY(calendrier(champ));
        // A day other than today shows that the calendar's choice is used. The test on
        // dernierJour() keeps it inside the range the calendar accepts.
        const QDate jour = QDate::currentDate().addDays(1) <= ChampDate::dernierJour()
                               ? QDate::currentDate().addDays(1)
                               : QDate::currentDate();
        calendrier(champ)->setSelectedDate(jour);
        selecteur(champ, "selecteurDate")->accept();
        // The clock comes only once the day is accepted, so it is looked for after the calendar.
        QTRY_VERIFY(horloge(champ));
        QCOMPARE(horloge(champ)->time(), depart);
        horloge(champ)->setTime(QTime(10, 15));
        selecteur(champ, "selecteurHeure")->accept();
        // Runs the opening to its end, so the callback has been made by the time the list is read.
        test::attendre(std::move(ouverture));
        // Two dialogs but a single report: the day is not announced on its own before the time is
        // known.
        QCOMPARE(recus.size(), 1);
        QCOMPARE(*recus.first(), QDateTime(jour, QTime(10, 15)));
        QCOMPARE(champ->texte(), Format::dateCourte(*recus.first()) + QStringLiteral(" à 10:15"));
    }

    void annulerLHorlogeNeChangeRien()
    {
        int appels = 0;
        auto *champ = new ChampDate(
            {.libelle = QStringLiteral("Rendez-vous"), .changement = [&appels](auto) { ++appels; }, .avecHeure = true});
        Fenetre fenetre(champ);
        auto ouverture = champ->ouvrir();
        QTRY_VERIFY(calendrier(champ));
        // The day is accepted and the time refused. The whole choice must then be dropped, with no
        // day kept at midnight.
        selecteur(champ, "selecteurDate")->accept();
        QTRY_VERIFY(horloge(champ));
        selecteur(champ, "selecteurHeure")->reject();
        // The counter is read after the opening has ended; a zero read earlier would prove
        // nothing.
        test::attendre(std::move(ouverture));
        QCOMPARE(appels, 0);
        QVERIFY(!champ->valeur());
    }

    void unJourHorsDeLaPlageEstRamene()
    {
        // 1990 is well before the earliest day allowed. The calendar must start on premierJour()
        // and not on today, which is kept for an empty field.
        auto *champ = new ChampDate({.libelle = QStringLiteral("Date"), .valeur = QDateTime(QDate(1990, 1, 1), QTime())});
        Fenetre fenetre(champ);
        auto ouverture = champ->ouvrir();
        QTRY_VERIFY(calendrier(champ));
        QCOMPARE(calendrier(champ)->selectedDate(), ChampDate::premierJour());
        selecteur(champ, "selecteurDate")->reject();
        // The opening is brought to its end while the field and its window still exist.
        test::attendre(std::move(ouverture));
    }

    void champInactifNeSOuvrePas()
    {
        auto *champ = new ChampDate({.libelle = QStringLiteral("Date"), .actif = false});
        Fenetre fenetre(champ);
        // Both ways in are tried, the click and a direct call to ouvrir(). The second must finish
        // by itself, since no dialog will be there to answer.
        QTest::mouseClick(champ->decoration()->editeur(), Qt::LeftButton);
        test::attendre(champ->ouvrir());
        // The search has no name, so it covers the clock as well as the calendar, visible or not.
        QVERIFY(!champ->findChild<QDialog *>());
    }

    void champDetruitPendantLeCalendrier()
    {
        int appels = 0;
        // A QPointer becomes null by itself when the widget is destroyed, so it never points to
        // the deleted field.
        QPointer<ChampDate> champ =
            new ChampDate({.libelle = QStringLiteral("Date"), .changement = [&appels](auto) { ++appels; }});
        Fenetre fenetre(champ);
        auto ouverture = champ->ouvrir();
        QTRY_VERIFY(calendrier(champ));
        // Deletes the field while its calendar is open. The window forgets its child at that
        // moment and will not delete it again.
        delete champ;
        // The opening must still end once its field is gone, and without calling the change
        // function.
        test::attendre(std::move(ouverture));
        QCOMPARE(appels, 0);
    }

    // --- BoutonsChoix ------------------------------------------------------

    void pucesEtChoix()
    {
        QList<int> choisis;
        // The arguments are the values with their labels, the values chosen at the start, here 2,
        // and the function called with the value of a touched chip.
        auto *boutons = new BoutonsChoix<int>(
            Choix{{1, QStringLiteral("Bâche")}, {2, QStringLiteral("Vinyle")}, {3, QStringLiteral("Dibond")}}, {2},
            [&choisis](const int &v) { choisis.append(v); });
        Fenetre fenetre(boutons);
        // The chips come in the order of the choices, so index 0 is "Bâche", index 1 "Vinyle" and
        // index 2 "Dibond".
        const auto puces = boutons->puces();
        QCOMPARE(puces.size(), 3);
        QCOMPARE(puces.at(0)->text(), QStringLiteral("Bâche"));
        QVERIFY(puces.at(1)->isChecked());
        QVERIFY(!puces.at(0)->isChecked());
        QVERIFY(puces.at(0)->isCheckable());
        QVERIFY(puces.at(0)->height() >= 40);

        // L'écran décide : la puce ne change pas d'elle-même.
        QTest::mouseClick(puces.at(0), Qt::LeftButton);
        // The callback got 1 but the chip stays unchecked. The caller decides what the touch means
        // and sends the result back through definirChoisis.
        QCOMPARE(choisis, QList<int>{1});
        QVERIFY(!puces.at(0)->isChecked());
        // Several values can be chosen at once; the set given replaces the state of the chips.
        boutons->definirChoisis({1, 2});
        QVERIFY(puces.at(0)->isChecked());
        QVERIFY(puces.at(1)->isChecked());
        // Touching a chip that is already checked reports its value as well, without unchecking
        // it. The callback thus says which chip was touched, not whether it is now chosen.
        QTest::mouseClick(puces.at(1), Qt::LeftButton);
        QCOMPARE(choisis, (QList<int>{1, 2}));
        QVERIFY(puces.at(1)->isChecked());
    }

    void pucesInactives()
    {
        QList<int> choisis;
        auto *boutons = new BoutonsChoix<int>(Choix{{1, QStringLiteral("Bâche")}, {2, QStringLiteral("Vinyle")}}, {2},
                                              [&choisis](const int &v) { choisis.append(v); }, false);
        Fenetre fenetre(boutons);
        const auto puces = boutons->puces();
        QTest::mouseClick(puces.at(0), Qt::LeftButton);
        QTest::mouseClick(puces.at(1), Qt::LeftButton);
        QVERIFY(choisis.isEmpty());
        QVERIFY(puces.at(1)->isChecked());

        // Toutes les bordures dans la couleur des bordures, la puce choisie toujours pleine.
        const QImage choisie = puces.at(1)->grab().toImage();
        const QImage autre = puces.at(0)->grab().toImage();
        const int milieu = choisie.height() / 2;
        QCOMPARE(QColor(choisie.pixel(0, milieu)), couleurs::bordure);
        QCOMPARE(QColor(choisie.pixel(3, 3)), couleurs::primaire);
        QCOMPARE(QColor(autre.pixel(0, milieu)), couleurs::bordure);
        QCOMPARE(QColor(autre.pixel(3, 3)), QColor(Qt::white));

        boutons->definirActif(true);
        // An image does not follow the widget, so a new one is taken after the change of state.
        // The border of the unchosen chip turns to the primary colour and its clicks are reported
        // again.
        const QImage active = puces.at(0)->grab().toImage();
        QCOMPARE(QColor(active.pixel(0, milieu)), couleurs::primaire);
        QTest::mouseClick(puces.at(0), Qt::LeftButton);
        QCOMPARE(choisis, QList<int>{1});
    }

    void lesPucesPassentALaLigne()
    {
        Choix choix;
        // Six chips with labels this long do not fit in one row of 260 pixels, which is what makes
        // them wrap.
        for (int i = 0; i < 6; ++i)
            choix.append({i, QStringLiteral("Finition %1").arg(i)});
        auto *boutons = new BoutonsChoix<int>(choix, {}, [](const int &) {});
        // A window of its own and not a Fenetre: the test needs exactly 260 pixels and no margins
        // around the chips.
        QWidget fenetre;
        auto *colonne = new QVBoxLayout(&fenetre);
        colonne->setContentsMargins(0, 0, 0, 0);
        colonne->addWidget(boutons);
        // The stretch takes the spare height of the 600 pixel window, so the chips are not spread
        // over it.
        colonne->addStretch(1);
        fenetre.resize(260, 600);
        fenetre.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fenetre));
        const auto puces = boutons->puces();
        QCOMPARE(puces.at(0)->y(), 0);
        // The second chip follows the first with a gap of 8, the same distance as between two
        // rows.
        QCOMPARE(puces.at(1)->x(), puces.at(0)->width() + 8);
        // La rangée suivante commence 8 plus bas, et tout tient dans la hauteur du widget.
        auto *premiereDeLaSuivante = *std::find_if(puces.cbegin(), puces.cend(), [](auto *p) { return p->y() > 0; });
        QCOMPARE(premiereDeLaSuivante->x(), 0);
        QCOMPARE(premiereDeLaSuivante->y(), puces.at(0)->height() + 8);
        // Checks that the widget is tall enough for its last row; the loop below checks that no
        // chip goes past the right edge.
        QVERIFY(boutons->height() >= puces.constLast()->geometry().bottom());
        for (auto *puce : puces)
            QVERIFY(puce->geometry().right() < 260);
    }

    // --- ChampNombre -------------------------------------------------------

    void lireLeNombre_data()
    {
        QTest::addColumn<QString>("texte");
        QTest::addColumn<std::optional<double>>("valeur");
        // A space between groups is accepted, and either a comma or a point for the decimals.
        QTest::newRow("groupes et virgule") << QStringLiteral("1 234,5") << std::optional(1234.5);
        QTest::newRow("entier") << QStringLiteral("12") << std::optional(12.0);
        QTest::newRow("point") << QStringLiteral("2.75") << std::optional(2.75);
        QTest::newRow("vide") << QString() << std::optional<double>();
        QTest::newRow("lettres") << QStringLiteral("abc") << std::optional<double>();
        // With both a point and a comma the text is not read as a number, so there is no value
        // rather than a guess such as 1.2345 or 1234.5.
        QTest::newRow("deux séparateurs") << QStringLiteral("1.234,5") << std::optional<double>();
    }

    void lireLeNombre()
    {
        QFETCH(QString, texte);
        QFETCH(std::optional<double>, valeur);
        ChampNombre champ({.libelle = QStringLiteral("Quantité")});
        champ.definirTexte(texte);
        // Text that is not a number gives an empty optional and not 0, which lets a caller tell
        // "abc" from a real zero.
        QCOMPARE(champ.valeur(), valeur);
        // Rien n'est filtré : le texte reste tel que tapé.
        QCOMPARE(champ.texte(), texte);
    }

    void remplirLeChamp_data()
    {
        QTest::addColumn<std::optional<double>>("valeur");
        QTest::addColumn<QString>("texte");
        QTest::newRow("décimal") << std::optional(2.5) << QStringLiteral("2,5");
        // The field is filled with a decimal comma but no group separator, so 1234.567 becomes
        // "1234,567". A whole number such as 40.0 is written without decimals.
        QTest::newRow("trois décimales") << std::optional(1234.567) << QStringLiteral("1234,567");
        QTest::newRow("entier") << std::optional(40.0) << QStringLiteral("40");
        QTest::newRow("aucune") << std::optional<double>() << QString();
    }

    void remplirLeChamp()
    {
        QFETCH(std::optional<double>, valeur);
        QFETCH(QString, texte);
        ChampNombre champ({.libelle = QStringLiteral("Montant")});
        champ.definirValeur(valeur);
        QCOMPARE(champ.texte(), texte);
        // The text just written is read back as the same number, so filling and reading agree,
        // including for no value at all.
        QCOMPARE(champ.valeur(), valeur);
    }

    void changementALaFrappe()
    {
        QStringList recus;
        auto *champ = new ChampNombre(
            {.libelle = QStringLiteral("Largeur"), .changement = [&recus](const QString &t) { recus.append(t); }});
        Fenetre fenetre(champ);
        // A value set by the program is not reported; the callback is meant for what the user
        // types.
        champ->definirValeur(3);
        QVERIFY(recus.isEmpty());
        champ->ligne()->clear();
        QTest::keyClicks(champ->ligne(), QStringLiteral("1,5"));
        // One report per key with the text as it stands, including the unfinished "1,". There is
        // no entry for the clear() above, so emptying the line from code is not reported either.
        QCOMPARE(recus, (QStringList{QStringLiteral("1"), QStringLiteral("1,"), QStringLiteral("1,5")}));
    }

    void decorationEtDrapeaux_data()
    {
        QTest::addColumn<bool>("entier");
        QTest::addColumn<bool>("actif");
        QTest::newRow("décimal actif") << false << true;
        QTest::newRow("entier inactif") << true << false;
    }

    void decorationEtDrapeaux()
    {
        QFETCH(bool, entier);
        QFETCH(bool, actif);
        ChampNombre champ({.libelle = QStringLiteral("Durée"),
                           .suffixe = QStringLiteral("jours"),
                           .entier = entier,
                           .actif = actif,
                           .obligatoire = true,
                           .aide = QStringLiteral("Jours ouvrés")});
        QCOMPARE(champ.ligne()->isEnabled(), actif);
        // These are hints that let an on-screen keyboard show the right keys.
        QCOMPARE(champ.ligne()->inputMethodHints(), entier ? Qt::ImhDigitsOnly : Qt::ImhFormattedNumbersOnly);
        QVERIFY(qobject_cast<LibelleObligatoire *>(champ.decoration()->libelle()));
        QCOMPARE(champ.decoration()->suffixe()->text(), QStringLiteral("jours"));
        QCOMPARE(champ.decoration()->aide()->text(), QStringLiteral("Jours ouvrés"));
        // The state is reversed after construction. With one active row and one inactive row, the
        // change is tried in both directions.
        champ.definirActif(!actif);
        QCOMPARE(champ.ligne()->isEnabled(), !actif);
    }

    void focusAutomatique_data()
    {
        QTest::addColumn<bool>("focusAuto");
        QTest::newRow("avec") << true;
        QTest::newRow("sans") << false;
    }

    void focusAutomatique()
    {
        QFETCH(bool, focusAuto);
        auto *champ = new ChampNombre({.libelle = QStringLiteral("Quantité"), .focusAuto = focusAuto});
        // A Fenetre would add its own line edit after the field. Here another one must come first
        // and already hold the focus before the window is shown.
        QWidget fenetre;
        auto *colonne = new QVBoxLayout(&fenetre);
        auto *autre = new QLineEdit;
        colonne->addWidget(autre);
        colonne->addWidget(champ);
        // Set before show(), this makes autre the window's focus widget. With focusAuto the number
        // field has to take that place, and without it autre keeps it.
        autre->setFocus();
        fenetre.show();
        QApplication::setActiveWindow(&fenetre);
        QVERIFY(QTest::qWaitForWindowActive(&fenetre));
        // Asks the window for its focus widget, then compares the answer with the flag, so one
        // line covers both rows.
        QCOMPARE(fenetre.focusWidget() == champ->ligne(), focusAuto);
    }
};

// Supplies main() for this second test program. Its .moc file is included for the same reason: the
// Q_OBJECT class is defined in the source file itself.
QTEST_MAIN(TestChamps)
#include "tst_champs.moc"
