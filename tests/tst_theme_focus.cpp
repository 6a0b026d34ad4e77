// L'anneau de focus des boutons : montré quand le focus arrive au clavier, jamais après un clic.

#include "theme.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QColor bord(QWidget *bouton)
{
    return bouton->grab().toImage().pixelColor(QPoint(1, bouton->height() / 2) * bouton->devicePixelRatioF());
}

} // namespace

class TestThemeFocus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { appliquerTheme(*qobject_cast<QApplication *>(QCoreApplication::instance())); }

    void anneauAuClavierSeulement_data()
    {
        QTest::addColumn<QString>("genre");
        QTest::newRow("plein") << QString();
        QTest::newRow("contour") << QStringLiteral("contour");
        QTest::newRow("texte") << QStringLiteral("texte");
    }

    void anneauAuClavierSeulement()
    {
        QFETCH(QString, genre);
        QWidget fenetre;
        auto *colonne = new QVBoxLayout(&fenetre);
        auto *champ = new QLineEdit;
        auto *bouton = new QPushButton(QStringLiteral("Enregistrer"));
        if (!genre.isEmpty())
            bouton->setProperty("genre", genre);
        auto *autre = new QPushButton(QStringLiteral("Annuler"));
        colonne->addWidget(champ);
        colonne->addWidget(bouton);
        colonne->addWidget(autre);
        fenetre.resize(400, 300);
        fenetre.show();
        QApplication::setActiveWindow(&fenetre);
        QVERIFY(QTest::qWaitForWindowActive(&fenetre));
        const QColor sansFocus = bord(bouton);
        QVERIFY(sansFocus != couleurs::texteFonce);

        // Tab depuis le champ : le bouton a le focus, et son anneau foncé se voit.
        champ->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(champ, Qt::Key_Tab);
        QTRY_VERIFY(bouton->hasFocus());
        QCOMPARE(bord(bouton), couleurs::texteFonce);

        // Un clic donne le focus à l'autre bouton, sans anneau, et l'ôte au premier.
        QTest::mouseClick(autre, Qt::LeftButton);
        QTRY_VERIFY(autre->hasFocus());
        QVERIFY(bord(autre) != couleurs::texteFonce);
        QCOMPARE(bord(bouton), sansFocus);
    }
};

QTEST_MAIN(TestThemeFocus)
#include "tst_theme_focus.moc"
