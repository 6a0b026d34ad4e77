// Le mobilier d'un magasin, hors écran contre le serveur de test : les lignes de cotes, les
// sections par type, le formulaire (type de départ, puces, cotes gardées d'un type à l'autre,
// vérifications, corps envoyé) et le mobilier ajouté depuis la fiche, montré sans relecture.

#include "ecrans/magasins.h"
#include "ecrans/magasins_mobilier.h"
#include "ecrans/magasins_reprise.h"

#include "theme.h"
#include "widgets/champs.h"
#include "widgets/communs.h"
#include "widgets/navigateur.h"

#include "support/fenetre_essai.h"

#include <QDialog>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using modeles::Magasin;
using modeles::MobilierMagasin;
using test::attendreQue;
using test::ReponseScriptee;
using test::RequeteRecue;
using test::utilisateur;

namespace {

// The smallest store these tests need: a hypermarket with no client, furniture or files. Keys in
// plus are laid over it, so a test passes only what differs, such as the format "agence" or a
// filled "mobilier" list.
QJsonObject magasinJson(const QJsonObject &plus = {})
{
    QJsonObject m{{QStringLiteral("id"), 13},
                  {QStringLiteral("enseigne"), QStringLiteral("Carrefour")},
                  {QStringLiteral("nom"), QStringLiteral("La Marsa")},
                  {QStringLiteral("format"), QStringLiteral("hypermarche")},
                  {QStringLiteral("mobilier"), QJsonArray{}},
                  {QStringLiteral("fichiers"), QJsonArray{}}};
    return test::fusion(m, plus);
}

// A piece with no name, quantity or measurements unless plus gives them; the tests for unnamed and
// unmeasured pieces rely on that.
QJsonObject pieceJson(qint64 id, const QString &type, const QJsonObject &plus = {})
{
    return test::fusion({{QStringLiteral("id"), id}, {QStringLiteral("type"), type}}, plus);
}

// The id is fixed at 1. When two pieces must be told apart, build the second from pieceJson with
// another id, as sections() does with 2.
MobilierMagasin piece(const QString &type, const QJsonObject &plus = {})
{
    return MobilierMagasin::json(pieceJson(1, type, plus));
}

// Goes through the model's own JSON reader, so the store has the shape a server reply would give
// it.
Magasin magasin(const QJsonObject &plus = {})
{
    return Magasin::json(magasinJson(plus));
}

// Labels in chip order, or just those of the ticked chips. Comparing the ticked ones with a
// one-item list also proves that no second chip is on.
QStringList libellesPuces(BoutonsChoixBase *puces, bool choisies = false)
{
    QStringList liste;
    for (QPushButton *p : puces->puces())
        if (!choisies || p->isChecked())
            liste.append(p->text());
    return liste;
}

// Un formulaire ouvert dans une fenêtre, comme la fiche l'ouvre.
struct Essai {
    // Declared first so that it is destroyed last: the task and the window, which use its
    // services, go before it.
    test::Banc banc;
    test::Fenetre fenetre;
    // Finishes with the store the server returned once the form has saved or deleted. It is moved
    // out when awaited, so a test can wait for it once.
    std::optional<QCoro::Task<std::optional<Magasin>>> tache;

    // A piece opens it for editing; without one the form is for a new piece, starting on type when
    // it is given. No save route is set here: each test that expects a reply adds its own before
    // clicking.
    Essai(const Magasin &m, std::optional<MobilierMagasin> p, std::optional<QString> type)
    {
        banc.connecte(utilisateur(3, {{QStringLiteral("droits"), QJsonArray{QStringLiteral("gerer_magasins")}}}));
        tache.emplace(ouvrirFormulaireMobilier(fenetre.accueil, banc.services(), m, std::move(p), std::move(type)));
        // The form opens through a task, so it is awaited here and tests can use formulaire()
        // straight away.
        QVERIFY(attendreQue([&] { return formulaire() != nullptr; }));
    }

    // Looked up again at each call rather than stored: it gives null while no sheet is open or
    // when the sheet holds no such form. Comparing its result with an earlier pointer shows that
    // the same form is still open.
    FormulaireMobilier *formulaire() const
    {
        FeuilleModale *f = fenetre.feuille();
        return f ? f->findChild<FormulaireMobilier *>() : nullptr;
    }
};

} // namespace

// The slots ending in _data fill the table for the slot of the same name, which QTest runs once
// per row. Tests that open a form build their own Essai, so no request log or window is shared.
class TestMagasinsMobilier : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { appliquerTheme(*qApp); }

    void cotesParPartie_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QJsonObject>("cotes");
        QTest::addColumn<QStringList>("attendu"); // « libellé = mesures », « — » pour aucune
        // As soon as one measurement of a part is known, the others appear as "?" in their place,
        // so 120 cannot be mistaken for a width or a height.
        QTest::newRow("CP, longueur seule") << "cp" << QJsonObject{{QStringLiteral("longueur_cm"), 120}}
                                            << QStringList{"L × l × h = 120 × ? × ? cm"};
        // With nothing measured the part has no text at all, rather than a row of "?"; the test
        // prints that absence as "—".
        QTest::newRow("vitrine rien de mesuré") << "vitrine" << QJsonObject{} << QStringList{"L × h = —"};
        // 300.5 is shown as "300,5" and the whole number 250 without decimals.
        QTest::newRow("mur") << "mur" << QJsonObject{{QStringLiteral("largeur_cm"), 300.5}, {QStringLiteral("hauteur_cm"), 250}}
                             << QStringList{"L × h = 300,5 × 250 cm"};
        // Parts are judged one by one: the front has two of its three values, the base none, and
        // the sides only a depth, which gives "? × ? × 35".
        QTest::newRow("TG par partie") << "tg"
                                       << QJsonObject{{QStringLiteral("fronton_largeur_cm"), 120},
                                                      {QStringLiteral("fronton_hauteur_cm"), 30},
                                                      {QStringLiteral("cotes_profondeur_cm"), 35}}
                                       << QStringList{"Fronton = 120 × 30 × ? cm", "Bas = —", "Côtés = ? × ? × 35 cm"};
        // The order belongs to the type: AC begins with its base, whereas TG begins with its
        // front.
        QTest::newRow("AC, ordre des parties") << "ac" << QJsonObject{}
                                               << QStringList{"Bas = —", "Fronton = —", "Poutres = —"};
        // An unknown type gives an empty list, so a piece of a type the program does not know
        // shows no measurement lines.
        QTest::newRow("type inconnu") << "gondole" << QJsonObject{} << QStringList{};
    }
    void cotesParPartie()
    {
        QFETCH(QString, type);
        QFETCH(QJsonObject, cotes);
        QFETCH(QStringList, attendu);
        QStringList lu;
        // The leading :: is needed: inside this class the slot of the same name hides the free
        // function under test.
        for (const CotesPartie &c : ::cotesParPartie(piece(type, cotes)))
            lu.append(c.libelle + QStringLiteral(" = ") + c.mesures.value_or(QStringLiteral("—")));
        QCOMPARE(lu, attendu);
    }

    // Titles, hints and empty messages are listed in full for each type because they follow no
    // single pattern: "Aucun mur mesuré." for walls, but "Aucun élément mesuré : cache-palette
    // (cp)." for a CP.
    void sections_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("titre");
        QTest::addColumn<QString>("consigne");
        QTest::addColumn<QString>("vide");
        QTest::addColumn<QString>("ajout");
        QTest::newRow("tg") << "tg" << "têtes de gondole (TG)" << "Largeur × hauteur × profondeur de chaque partie, en cm."
                            << "Aucun élément mesuré : tête de gondole (tg)." << "TG";
        QTest::newRow("cp") << "cp" << "cache-palettes (CP)" << "Longueur × largeur × hauteur, en cm."
                            << "Aucun élément mesuré : cache-palette (cp)." << "CP";
        QTest::newRow("ac") << "ac" << "allée centrale (AC)" << "Largeur × hauteur × profondeur de chaque partie, en cm."
                            << "Aucun élément mesuré : allée centrale (ac)." << "AC";
        QTest::newRow("vitrine") << "vitrine" << "vitrines" << "Largeur × hauteur de chaque vitre, en cm."
                                 << "Aucune vitrine mesurée." << "Vitrine";
        QTest::newRow("mur") << "mur" << "murs" << "Largeur × hauteur, en cm." << "Aucun mur mesuré." << "Mur";
    }
    // Builds the section twice: empty with an add callback, then with two pieces and a touch
    // callback.
    void sections()
    {
        QFETCH(QString, type);
        QFETCH(QString, titre);
        QFETCH(QString, consigne);
        QFETCH(QString, vide);
        QFETCH(QString, ajout);
        int ajouts = 0;
        // The third argument runs when the add button is pressed; the fourth, left empty here,
        // would receive a touched piece.
        SectionMobilier section(type, {}, [&] { ++ajouts; }, {});
        QCOMPARE(section.titre()->text(), titre);
        const QStringList textes = test::libellesDe(section);
        QVERIFY(textes.contains(consigne));
        QVERIFY(textes.contains(vide));
        QCOMPARE(section.boutonAjouter()->text(), ajout);
        section.boutonAjouter()->click();
        QCOMPARE(ajouts, 1);

        // Deux mobiliers sans nom : le sigle et leur rang ; ouverts au toucher.
        QList<MobilierMagasin> ouverts;
        // No add callback is passed this time, and the section then has no add button at all, as
        // checked next.
        SectionMobilier pleine(type, {piece(type), MobilierMagasin::json(pieceJson(2, type))}, {},
                               [&](const MobilierMagasin &m) { ouverts.append(m); });
        QVERIFY(!pleine.boutonAjouter());
        QCOMPARE(pleine.lignes().size(), 2);
        // A piece without a name is labelled with its type's short form and its rank in the
        // section, counted from 1: the second CP is "CP 2".
        QCOMPARE(pleine.lignes().at(1)->titre()->text(), sigleMobilier(type) + QStringLiteral(" 2"));
        QVERIFY(!test::libellesDe(pleine).contains(vide));
        // Touching the second row must hand over the piece with id 2; a mix-up between rows would
        // give id 1.
        QTest::mouseClick(pleine.lignes().at(1), Qt::LeftButton);
        QCOMPARE(ouverts.size(), 1);
        QCOMPARE(ouverts.first().id, 2);
    }

    // Width is given as text ("1200.5") and height as a number (210), and both have to be read.
    void ligneMesuree()
    {
        const MobilierMagasin m = MobilierMagasin::json(pieceJson(
            5, QStringLiteral("vitrine"),
            {{QStringLiteral("nom"), QStringLiteral("Vitre de gauche")}, {QStringLiteral("quantite"), 3},
             {QStringLiteral("largeur_cm"), "1200.5"}, {QStringLiteral("hauteur_cm"), 210},
             {QStringLiteral("remarque"), QStringLiteral("Film dépoli")},
             {QStringLiteral("mesure_par"), QJsonObject{{QStringLiteral("id"), 2}, {QStringLiteral("nom"), QStringLiteral("Karim")}}},
             {QStringLiteral("mesure_le"), QStringLiteral("2026-02-10T09:00:00")}}));
        // Without a touch callback the row shows no chevron, since there is nothing to open.
        LigneMobilier ligne(m, m.nom, {});
        // The comparison fixes the texts and their order. In the row, 1200.5 gets a thousands
        // blank and a decimal comma, the quantity shows as "× 3", and 2026-02-10 is written day
        // first.
        QCOMPARE(test::libellesDe(ligne), (QStringList{"Vitre de gauche", "× 3", "L × h", "1 200,5 × 210 cm", "Film dépoli",
                                                      "mesuré par Karim, 10/02/2026"}));
        QVERIFY(!ligne.chevron());
    }

    // An empty "donne" stands for no requested type. A requested type wins; otherwise an agency,
    // or a store owned by a client, starts on a window, and other stores start on a TG.
    void typeInitial_data()
    {
        QTest::addColumn<QJsonObject>("plus");
        QTest::addColumn<QString>("donne");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("depuis le bouton CP") << QJsonObject{} << "cp" << "cp";
        QTest::newRow("agence sans type") << QJsonObject{{QStringLiteral("format"), QStringLiteral("agence")}} << ""
                                          << "vitrine";
        QTest::newRow("client propriétaire sans type") << QJsonObject{{QStringLiteral("client"), 4}} << "" << "vitrine";
        QTest::newRow("autre magasin sans type") << QJsonObject{} << "" << "tg";
    }
    void typeInitial()
    {
        QFETCH(QJsonObject, plus);
        QFETCH(QString, donne);
        QFETCH(QString, attendu);
        // The empty text is turned into nullopt here, because an optional holding "" would count
        // as a requested type.
        QCOMPARE(FormulaireMobilier::typeInitial(magasin(plus), std::nullopt,
                                                 donne.isEmpty() ? std::nullopt : std::optional<QString>(donne)),
                 attendu);
        // Un mobilier donné garde son type.
        QCOMPARE(FormulaireMobilier::typeInitial(magasin(plus), piece(QStringLiteral("mur")), donne), QStringLiteral("mur"));
    }

    // The expected text has one decimal and a point, whatever the user typed. An empty expectation
    // means the value is refused.
    void coteEnvoyee_data()
    {
        QTest::addColumn<QString>("tape");
        QTest::addColumn<QString>("envoye"); // vide : refusé
        QTest::newRow("entier") << "120" << "120.0";
        // 12.25 lies exactly halfway, and halves go up: 12.3, where rounding to the even digit
        // would give 12.2.
        QTest::newRow("moitié vers le haut") << "12,25" << "12.3";
        // The blank between thousands is dropped and the comma becomes a point, so "1 200,5" gives
        // "1200.5".
        QTest::newRow("blancs de milliers") << "1 200,5" << "1200.5";
        // 0.15 is stored in binary as slightly less than 0.15, so printing it directly with one
        // decimal would give 0.1; the expected 0.2 catches that.
        QTest::newRow("petite valeur") << "0,15" << "0.2";
        // Zero is refused like a negative number: a measurement is either above zero or left
        // blank.
        QTest::newRow("zéro") << "0" << "";
        QTest::newRow("négatif") << "-1" << "";
        QTest::newRow("lettres") << "abc" << "";
    }
    void coteEnvoyee()
    {
        QFETCH(QString, tape);
        QFETCH(QString, envoye);
        // A refusal becomes an empty string, which lets a single comparison cover accepted and
        // refused input.
        QCOMPARE(FormulaireMobilier::coteEnvoyee(tape).value_or(QString()), envoye);
    }

    // The store decides which types are offered: window and wall for an agency; TG, CP and AC for
    // a hypermarket.
    void puces_data()
    {
        QTest::addColumn<QJsonObject>("plus");
        QTest::addColumn<QString>("type"); // du mobilier ouvert ; vide : nouveau
        QTest::addColumn<QStringList>("offertes");
        QTest::addColumn<QString>("choisie");
        QTest::newRow("agence") << QJsonObject{{QStringLiteral("format"), QStringLiteral("agence")}} << ""
                                << QStringList{"Vitrine", "Mur"} << "Vitrine";
        QTest::newRow("hypermarché") << QJsonObject{} << ""
                                     << QStringList{"Tête de gondole (TG)", "Cache-palette (CP)", "Allée centrale (AC)"}
                                     << "Tête de gondole (TG)";
        // The type of an existing piece is offered even if the store would not normally have it;
        // without that, opening this window in a hypermarket would leave no chip to tick.
        QTest::newRow("vitrine d'un hypermarché")
            << QJsonObject{} << "vitrine"
            << QStringList{"Tête de gondole (TG)", "Cache-palette (CP)", "Allée centrale (AC)", "Vitrine"} << "Vitrine";
    }
    void puces()
    {
        QFETCH(QJsonObject, plus);
        QFETCH(QString, type);
        QFETCH(QStringList, offertes);
        QFETCH(QString, choisie);
        Essai essai(magasin(plus), type.isEmpty() ? std::nullopt : std::optional(piece(type)), std::nullopt);
        FormulaireMobilier *f = essai.formulaire();
        QCOMPARE(libellesPuces(f->puces()), offertes);
        QCOMPARE(libellesPuces(f->puces(), true), QStringList{choisie});
        QVERIFY(test::libellesDe(*f).contains(type.isEmpty() ? QStringLiteral("nouveau mobilier") : QStringLiteral("mobilier")));
        QVERIFY(test::libellesDe(*f).contains(QStringLiteral("Carrefour La Marsa")));
        // Deleting makes sense only for a saved piece, so a new one has no delete button.
        QCOMPARE(f->boutonSupprimer() != nullptr, !type.isEmpty());
    }

    // Un mobilier neuf : les cotes du type courant seulement, vides en null, le corps dans l'ordre.
    void ajout_data()
    {
        // Blank and zero differ for the quantity: blank is sent as null, "0" as the number 0.
        // Unlike a measurement, a quantity of zero is accepted.
        QTest::addColumn<QString>("quantite");
        QTest::addColumn<QByteArray>("corps");
        QTest::newRow("sans nombre")
            << "" << QByteArray(R"({"type":"tg","nom":"TG entrée","remarque":"Vis","quantite":null,)"
                                R"("fronton_largeur_cm":"120.0","fronton_hauteur_cm":null,"fronton_profondeur_cm":null,)"
                                R"("bas_largeur_cm":null,"bas_hauteur_cm":null,"bas_profondeur_cm":null,)"
                                R"("cotes_largeur_cm":null,"cotes_hauteur_cm":null,"cotes_profondeur_cm":null})");
        QTest::newRow("nombre zéro")
            << "0" << QByteArray(R"({"type":"tg","nom":"TG entrée","remarque":"Vis","quantite":0,)"
                                 R"("fronton_largeur_cm":"120.0","fronton_hauteur_cm":null,"fronton_profondeur_cm":null,)"
                                 R"("bas_largeur_cm":null,"bas_hauteur_cm":null,"bas_profondeur_cm":null,)"
                                 R"("cotes_largeur_cm":null,"cotes_hauteur_cm":null,"cotes_profondeur_cm":null})");
    }
    void ajout()
    {
        QFETCH(QString, quantite);
        QFETCH(QByteArray, corps);
        Essai essai(magasin(), std::nullopt, QStringLiteral("tg"));
        // The reply holds one piece while the store that opened the form had none, so finding one
        // in the result shows that it comes from the server.
        essai.banc.serveur.route("POST", QStringLiteral("/api/v1/magasins/13/mobilier/"),
                                 ReponseScriptee::json(test::texteJson(magasinJson(
                                                           {{QStringLiteral("mobilier"), QJsonArray{pieceJson(40, QStringLiteral("tg"))}}})),
                                                       201));
        FormulaireMobilier *f = essai.formulaire();
        f->champNom()->setText(QStringLiteral("  TG entrée "));
        f->champQuantite()->definirTexte(quantite);
        f->champRemarque()->setText(QStringLiteral("Vis"));
        f->champCote(QStringLiteral("fronton_largeur_cm"))->definirTexte(QStringLiteral("120"));
        // A TG has three parts with three measurements each, hence nine fields; the body lists all
        // nine, blanks as null.
        QCOMPARE(f->cotesMontrees().size(), 9);
        QTest::mouseClick(f->formulaire()->boutonPrincipal(), Qt::LeftButton);
        // Awaited before the body is read: once the task has finished, the request has been
        // received and answered.
        const std::optional<Magasin> rendu = test::attendre(std::move(*essai.tache));
        QVERIFY(rendu);
        QCOMPARE(rendu->mobilier.size(), 1);
        // Compared as raw bytes to fix the key order too, which parsed objects would hide. "  TG
        // entrée " is trimmed, and 120 is sent as the text "120.0".
        QCOMPARE(essai.banc.serveur.derniere().corps, corps);
    }

    // Passer de CP à vitrine garde largeur et hauteur tapées et laisse la longueur hors du corps.
    void changementDeType()
    {
        // First goes from CP to TG and back to show that typed values survive, then saves after a
        // change of type to see what is sent.
        Essai essai(magasin(), std::nullopt, QStringLiteral("cp"));
        essai.banc.serveur.route("POST", QStringLiteral("/api/v1/magasins/13/mobilier/"),
                                 ReponseScriptee::json(test::texteJson(magasinJson()), 201));
        FormulaireMobilier *f = essai.formulaire();
        QCOMPARE(f->cotesMontrees().size(), 3);
        f->champCote(QStringLiteral("longueur_cm"))->definirTexte(QStringLiteral("120"));
        f->champCote(QStringLiteral("largeur_cm"))->definirTexte(QStringLiteral("80"));
        f->champCote(QStringLiteral("hauteur_cm"))->definirTexte(QStringLiteral("15,5"));
        QTest::mouseClick(test::boutonVisible<QPushButton>(f->puces(), QStringLiteral("Tête de gondole (TG)")),
                          Qt::LeftButton);
        QCOMPARE(f->type(), QStringLiteral("tg"));
        // Lets the pending show, hide and layout work finish before visibility is checked.
        QCoreApplication::processEvents();
        QCOMPARE(f->cotesMontrees().size(), 9);
        QVERIFY(f->champCote(QStringLiteral("fronton_largeur_cm"))->isVisible());
        // The length field still exists, it is only hidden; its value is therefore still there
        // when the type goes back to CP.
        QVERIFY(!f->champCote(QStringLiteral("longueur_cm"))->isVisible());
        QTest::mouseClick(test::boutonVisible<QPushButton>(f->puces(), QStringLiteral("Cache-palette (CP)")),
                          Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(f->champCote(QStringLiteral("largeur_cm"))->texte(), QStringLiteral("80"));
        QVERIFY(f->champCote(QStringLiteral("largeur_cm"))->isVisible());

        // Un mur de l'agence : seules largeur et hauteur partent.
        Essai agence(magasin({{QStringLiteral("format"), QStringLiteral("agence")}}), std::nullopt, QStringLiteral("cp"));
        agence.banc.serveur.route("POST", QStringLiteral("/api/v1/magasins/13/mobilier/"),
                                  ReponseScriptee::json(test::texteJson(magasinJson()), 201));
        FormulaireMobilier *g = agence.formulaire();
        // CP is offered because the form was opened on that type, although an agency normally has
        // just windows and walls. It stands first, in line with the general order TG, CP, AC,
        // window, wall.
        QCOMPARE(libellesPuces(g->puces()), (QStringList{"Cache-palette (CP)", "Vitrine", "Mur"}));
        g->champCote(QStringLiteral("longueur_cm"))->definirTexte(QStringLiteral("120"));
        g->champCote(QStringLiteral("largeur_cm"))->definirTexte(QStringLiteral("80"));
        g->champCote(QStringLiteral("hauteur_cm"))->definirTexte(QStringLiteral("15,5"));
        QTest::mouseClick(test::boutonVisible<QPushButton>(g->puces(), QStringLiteral("Vitrine")), Qt::LeftButton);
        // A window has width and height only; the 120 typed as a length stays in its hidden field.
        QCOMPARE(g->cotesMontrees().size(), 2);
        QTest::mouseClick(g->formulaire()->boutonPrincipal(), Qt::LeftButton);
        QVERIFY(test::attendre(std::move(*agence.tache)).has_value());
        // The length is absent from the body rather than null. The width and height typed under CP
        // are sent for the window: "80" as "80.0" and "15,5" as "15.5". A blank name goes as "", a
        // blank quantity as null.
        QCOMPARE(agence.banc.serveur.derniere().corps,
                 QByteArray(R"({"type":"vitrine","nom":"","remarque":"","quantite":null,"largeur_cm":"80.0","hauteur_cm":"15.5"})"));
    }

    // La première règle non tenue se dit ; rien ne part.
    void refus_data()
    {
        QTest::addColumn<QString>("quantite");
        QTest::addColumn<QString>("cote");
        QTest::addColumn<QString>("message");
        const QString nombre = QStringLiteral("Indiquez le nombre en chiffres (ou laissez vide).");
        const QString cotes = QStringLiteral("Cotes en cm, supérieures à zéro (vide : à mesurer).");
        QTest::newRow("nombre négatif") << "-1" << "120" << nombre;
        QTest::newRow("nombre en lettres") << "deux" << "120" << nombre;
        // Quantity and measurement are both wrong here, and the quantity's message is expected, so
        // that check must run first.
        QTest::newRow("nombre décimal") << "1,5" << "abc" << nombre;
        QTest::newRow("cote nulle") << "2" << "0" << cotes;
        QTest::newRow("cote négative") << "" << "-3" << cotes;
        QTest::newRow("cote en lettres") << "" << "abc" << cotes;
    }
    // No save route is scripted, because nothing may leave the form when a check fails.
    void refus()
    {
        QFETCH(QString, quantite);
        QFETCH(QString, cote);
        QFETCH(QString, message);
        Essai essai(magasin(), std::nullopt, QStringLiteral("cp"));
        FormulaireMobilier *f = essai.formulaire();
        f->champQuantite()->definirTexte(quantite);
        f->champCote(QStringLiteral("largeur_cm"))->definirTexte(cote);
        QTest::mouseClick(f->formulaire()->boutonPrincipal(), Qt::LeftButton);
        QCOMPARE(essai.fenetre.message(), message);
        QVERIFY(essai.fenetre.messageErreur());
        // Leaves a few milliseconds for a stray request to arrive; counting at once could miss it.
        QTest::qWait(20);
        QVERIFY(essai.banc.serveur.requetes().size() == 1); // la connexion seulement
        // The same form is still open, so the user can correct the value.
        QCOMPARE(essai.formulaire(), f);
    }

    // Un mobilier existant : modifié, supprimé après confirmation, ou refusé par le serveur.
    void existant_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("modifié") << "modifier";
        QTest::newRow("supprimé") << "supprimer";
        QTest::newRow("refusé") << "refuser";
    }
    // One test covers three endings. Saving and deleting finish the task with the store returned;
    // a refusal keeps the form open, so its branch returns before the task is awaited.
    void existant()
    {
        QFETCH(QString, action);
        const MobilierMagasin p = MobilierMagasin::json(
            pieceJson(112, QStringLiteral("cp"), {{QStringLiteral("nom"), QStringLiteral("CP promo")},
                                                  {QStringLiteral("longueur_cm"), "1200.5"},
                                                  {QStringLiteral("quantite"), 4}}));
        Essai essai(magasin(), p, std::nullopt);
        const QString chemin = QStringLiteral("/api/v1/mobilier-magasins/112/");
        const QByteArray rendu = test::texteJson(magasinJson());
        // The "detail" text of the 400 reply is what the window must show word for word.
        if (action == u"refuser")
            essai.banc.serveur.route("PATCH", chemin, ReponseScriptee::json(R"({"detail":"Cote refusée."})", 400));
        else
            essai.banc.serveur.route(action == u"modifier" ? "PATCH" : "DELETE", chemin, ReponseScriptee::json(rendu));
        FormulaireMobilier *f = essai.formulaire();
        QCOMPARE(f->champNom()->text(), QStringLiteral("CP promo"));
        QCOMPARE(f->champQuantite()->texte(), QStringLiteral("4"));
        // In the field 1200.5 reads "1200,5", with a decimal comma but without the thousands blank
        // used in the read-only rows.
        QCOMPARE(f->champCote(QStringLiteral("longueur_cm"))->texte(), QStringLiteral("1200,5"));
        if (action == u"supprimer") {
            QTest::mouseClick(f->boutonSupprimer(), Qt::LeftButton);
            QDialog *question = nullptr;
            // The confirmation opens after the click, so it is awaited. It is searched for by
            // object name and must be visible.
            QVERIFY(attendreQue([&] {
                for (QDialog *d : essai.fenetre.cadre.findChildren<QDialog *>(QStringLiteral("dialogueSuppression")))
                    if (d->isVisible())
                        question = d;
                return question != nullptr;
            }));
            QCOMPARE(question->findChild<QLabel *>(QStringLiteral("titre"))->text(), QStringLiteral("Supprimer ce mobilier ?"));
            QTest::mouseClick(question->findChild<QPushButton *>(QStringLiteral("confirmer")), Qt::LeftButton);
        } else {
            QTest::mouseClick(f->formulaire()->boutonPrincipal(), Qt::LeftButton);
        }
        if (action == u"refuser") {
            QVERIFY(attendreQue([&] { return essai.fenetre.message() == u"Cote refusée."; }));
            QCOMPARE(essai.formulaire(), f);
            // The form must leave its busy state after a refusal, otherwise it could not be sent
            // again.
            QVERIFY(!f->occupe());
            QCOMPARE(f->champNom()->text(), QStringLiteral("CP promo"));
            return;
        }
        QVERIFY(test::attendre(std::move(*essai.tache)).has_value());
        QCOMPARE(essai.banc.serveur.derniere().methode, action == u"modifier" ? QByteArray("PATCH") : QByteArray("DELETE"));
        // Only the edit's body is checked. It holds the CP's three measurements: the stored length
        // comes back unchanged as "1200.5" and the two missing ones go as null.
        if (action == u"modifier")
            QCOMPARE(essai.banc.serveur.derniere().corps,
                     QByteArray(R"({"type":"cp","nom":"CP promo","remarque":"","quantite":4,"longueur_cm":"1200.5",)"
                                R"("largeur_cm":null,"hauteur_cm":null})"));
    }

    // Depuis la fiche : le bouton « CP » ouvre un CP neuf ; le magasin rendu se montre sans relecture.
    void depuisLaFiche()
    {
        test::Banc banc;
        banc.connecte(utilisateur(3, {{QStringLiteral("droits"), QJsonArray{QStringLiteral("gerer_magasins")}}}));
        // Counts how often the store is read. The handler keeps a reference to it, and the final
        // value of 1 shows that the first load was the only one.
        int lectures = 0;
        banc.serveur.route("GET", QStringLiteral("/api/v1/magasins/13/"), [&](const RequeteRecue &) {
            ++lectures;
            return ReponseScriptee::json(test::texteJson(magasinJson()));
        });
        // The piece has no name, so its row falls back on short form and rank, "CP 1".
        const QJsonObject cp = pieceJson(41, QStringLiteral("cp"), {{QStringLiteral("longueur_cm"), "120.0"}});
        // The POST reply contains the new piece while the GET route keeps answering with an empty
        // list. A reload after saving would therefore make the piece disappear as well as raise
        // the counter.
        banc.serveur.route("POST", QStringLiteral("/api/v1/magasins/13/mobilier/"),
                           ReponseScriptee::json(test::texteJson(magasinJson({{QStringLiteral("mobilier"), QJsonArray{cp}}})), 201));
        test::Fenetre fenetre;
        auto *fiche = new EcranMagasin(banc.services(), 13);
        fenetre.poser(fiche);
        // The record is loaded from the server first; its sections exist only once contenu() is
        // set.
        QVERIFY(attendreQue([&] { return fiche->contenu() != nullptr; }));
        SectionMobilier *sectionCp = nullptr;
        for (SectionMobilier *s : fiche->contenu()->findChildren<SectionMobilier *>())
            if (s->type() == u"cp")
                sectionCp = s;
        QVERIFY(sectionCp);
        // The form must open on the type of the section whose button was pressed, hence "cp" and
        // not the "tg" a hypermarket starts with by default.
        QTest::mouseClick(sectionCp->boutonAjouter(), Qt::LeftButton);
        QVERIFY(attendreQue([&] { return fenetre.feuille() != nullptr; }));
        auto *f = fenetre.feuille()->findChild<FormulaireMobilier *>();
        QCOMPARE(f->type(), QStringLiteral("cp"));
        f->champCote(QStringLiteral("longueur_cm"))->definirTexte(QStringLiteral("120"));
        QTest::mouseClick(f->formulaire()->boutonPrincipal(), Qt::LeftButton);
        // magasin() is tested before it is read, and the wait ends when the record holds the store
        // from the reply.
        QVERIFY(attendreQue([&] { return fiche->magasin() && fiche->magasin()->mobilier.size() == 1; }));
        QCoreApplication::processEvents();
        // Searched again because the record may have rebuilt its content for the new store,
        // leaving the earlier pointer on a replaced section; the visibility test keeps the one on
        // display.
        for (SectionMobilier *s : fiche->contenu()->findChildren<SectionMobilier *>())
            if (s->type() == u"cp" && s->isVisible())
                sectionCp = s;
        QCOMPARE(sectionCp->lignes().size(), 1);
        QCOMPARE(sectionCp->lignes().first()->titre()->text(), QStringLiteral("CP 1"));
        QCOMPARE(lectures, 1);
    }
};

QTEST_MAIN(TestMagasinsMobilier)
#include "tst_magasins_mobilier.moc"
