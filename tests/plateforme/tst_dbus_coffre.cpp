// Le coffre contre le vrai Secret Service d'une session D-Bus (trousseau GNOME déverrouillé).

#include "plateforme/coffre.h"
#include "support/attente.h"

#include <QUuid>
#include <QtTest>

using test::attendre;

// Checks the keyring store against a live Secret Service by awaiting each write, read and erase in
// turn and comparing what comes back. The tests share one service name, random for the run, and
// stay independent by using different keys. Only the last one opens a second store, to show that
// the service name separates entries as well as the key.
class TestCoffre : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ecrireLireEffacer();
    void cleAbsente();
    void servicesSepares();

private:
    // Un service propre à chaque exécution : rien d'une autre ne s'y mêle.
    const QString _service = QStringLiteral("Orvane-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
};

void TestCoffre::ecrireLireEffacer()
{
    plateforme::CoffreTrousseau coffre(_service);
    // Quotes, braces and an accented letter: the value must come back character for character.
    const QString valeur = QStringLiteral(R"({"id":7,"nom":"Léa Ben Salah"})");

    attendre(coffre.ecrire(QStringLiteral("moi"), valeur));
    QCOMPARE(attendre(coffre.lire(QStringLiteral("moi"))), std::optional<QString>(valeur));

    // Une nouvelle écriture remplace l'ancienne.
    attendre(coffre.ecrire(QStringLiteral("moi"), QStringLiteral("{}")));
    QCOMPARE(attendre(coffre.lire(QStringLiteral("moi"))), std::optional<QString>(QStringLiteral("{}")));

    attendre(coffre.effacer(QStringLiteral("moi")));
    // An empty optional means there is no entry, which is not the same as an entry holding an
    // empty string.
    QCOMPARE(attendre(coffre.lire(QStringLiteral("moi"))), std::optional<QString>());
}

void TestCoffre::cleAbsente()
{
    plateforme::CoffreTrousseau coffre(_service);
    QCOMPARE(attendre(coffre.lire(QStringLiteral("jamais-ecrite"))), std::optional<QString>());
    // Effacer une clé absente réussit.
    attendre(coffre.effacer(QStringLiteral("jamais-ecrite")));
}

void TestCoffre::servicesSepares()
{
    plateforme::CoffreTrousseau coffre(_service);
    plateforme::CoffreTrousseau autre(_service + QStringLiteral("-autre"));

    attendre(coffre.ecrire(QStringLiteral("jeton"), QStringLiteral("a1b2")));
    // Same key, other service: nothing may be found here, while the next line still reads a1b2
    // from the first store.
    QCOMPARE(attendre(autre.lire(QStringLiteral("jeton"))), std::optional<QString>());
    QCOMPARE(attendre(coffre.lire(QStringLiteral("jeton"))), std::optional<QString>(QStringLiteral("a1b2")));
    attendre(coffre.effacer(QStringLiteral("jeton")));
}

QTEST_GUILESS_MAIN(TestCoffre)
#include "tst_dbus_coffre.moc"
