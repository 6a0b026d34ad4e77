// La banque des magasins, vrais widgets hors écran contre le serveur de test : le repli des
// accents et la recherche, la liste par enseigne et ses puces de format, le lien de carte,
// le choix d'un magasin pour un point de vente et son réseau.

#include "ecrans/magasins.h"

#include "bureau.h"
#include "push.h"
#include "theme.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"
#include "widgets/navigateur.h"

#include "support/attente.h"
#include "support/environnement.h"
#include "support/fenetre_essai.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using modeles::MagasinResume;
using test::attendreQue;
using test::ReponseScriptee;
using test::utilisateur;

namespace {

const QString cheminMagasins = QStringLiteral("/api/v1/magasins/");

// Builds the JSON of a shop as the server would send it, located in Tunis unless told otherwise.
// An empty nom describes the record of a whole chain rather than a single shop.
QJsonObject resume(qint64 id, const QString &enseigne, const QString &nom, const QString &format,
                   const QJsonObject &plus = {})
{
    QJsonObject o{{QStringLiteral("id"), id},           {QStringLiteral("enseigne"), enseigne},
                  {QStringLiteral("nom"), nom},         {QStringLiteral("format"), format},
                  {QStringLiteral("gouvernorat"), QStringLiteral("Tunis")}};
    // insert() replaces an existing key, so plus can correct a default as well as add a field: the
    // Sousse shop overrides its gouvernorat this way.
    for (auto it = plus.begin(); it != plus.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// Une petite banque : deux enseignes, une fiche d'enseigne, une agence d'un client.
QJsonArray banque()
{
    // Several tests depend on these ids and on this order. Carrefour comes back at the end to show
    // that headers follow the sequence, record 2 has no name and stands for its chain, and the
    // agencies at indexes 3 and 4 belong to client 9. Record 4 carries a map link with a scheme
    // that must be refused.
    return {
        resume(1, QStringLiteral("Carrefour"), QStringLiteral("La Marsa"), QStringLiteral("hypermarche"),
               {{QStringLiteral("nb_tg"), 2}, {QStringLiteral("nb_cp"), 1}, {QStringLiteral("nb_fichiers"), 3}}),
        resume(2, QStringLiteral("Carrefour"), QString(), QStringLiteral("hypermarche"), {{QStringLiteral("nb_cp"), 1}}),
        resume(3, QStringLiteral("Monoprix"), QStringLiteral("Sousse"), QStringLiteral("proximite"),
               {{QStringLiteral("gouvernorat"), QStringLiteral("Sousse")}}),
        resume(4, QStringLiteral("Médina Com"), QStringLiteral("Bab Bhar"), QStringLiteral("agence"),
               {{QStringLiteral("client"), 9},
                {QStringLiteral("client_nom"), QStringLiteral("Agence Médina")},
                {QStringLiteral("nb_vitrines"), 2},
                {QStringLiteral("nb_murs"), 1},
                {QStringLiteral("lien_maps"), QStringLiteral("javascript:alert(1)")}}),
        resume(5, QStringLiteral("Médina Com"), QStringLiteral("Sfax"), QStringLiteral("agence"),
               {{QStringLiteral("client"), 9}, {QStringLiteral("client_nom"), QStringLiteral("Agence Médina")}}),
        resume(6, QStringLiteral("Carrefour"), QStringLiteral("Ennasr"), QStringLiteral("supermarche")),
    };
}

QByteArray json(const QJsonArray &liste)
{
    return QJsonDocument(liste).toJson(QJsonDocument::Compact);
}

MagasinResume lu(const QJsonObject &o)
{
    return MagasinResume::json(o);
}

// The active mark is added to the text so that one list comparison checks the wording, the order
// and which chip is selected.
QStringList textesPuces(const QList<OngletEnTete *> &puces)
{
    QStringList liste;
    for (const OngletEnTete *p : puces)
        liste.append(p->text() + (p->actif() ? QStringLiteral(" [actif]") : QString()));
    return liste;
}

// Les lignes de la liste, lues dans le modèle : « # en-tête », les titres, « + » pour l'ajout.
QStringList lignes(const ListeMagasins *liste)
{
    QStringList sortie;
    const ModeleMagasins *m = liste->modele();
    // The model is read instead of the painted rows, so rows outside the visible part of the list
    // count as well.
    for (int i = 0; i < m->rowCount(); ++i) {
        const QString texte = m->index(i).data().toString();
        switch (m->genre(i)) {
        case ModeleMagasins::Genre::enTete: sortie.append(u'#' + texte); break;
        case ModeleMagasins::Genre::magasin: sortie.append(texte); break;
        case ModeleMagasins::Genre::ajout: sortie.append(QStringLiteral("+")); break;
        }
    }
    return sortie;
}

// An item view receives its mouse events on the viewport, so the click goes there; the points come
// from placeLigne() and placeCarte().
void cliquer(ListeMagasins *liste, const QPoint &point)
{
    QTest::mouseClick(liste->vue()->viewport(), Qt::LeftButton, {}, point);
}

} // namespace

// The first tests call the text, search and chain functions directly on small records. The later
// ones build a bench, a window and a real screen for themselves, so neither requests nor pages
// pass from one test to another.
class TestMagasins : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test, so the screens are built with the theme already applied.
    void initTestCase() { appliquerTheme(*qApp); }

    void normaliserReplie_data();
    void normaliserReplie();
    void recherche_data();
    void recherche();
    void libelles();
    void sousLigne_data();
    void sousLigne();
    void enseigneDuChoixSuitLesRegles();

    // From here on the tests need a loaded screen: each gives the server its answer, waits until
    // liste() is no longer null, and only then uses the chips, the model or the rows.
    void listeParEnseigneEtPuces();
    void rechercheFiltreSansRecharger();
    void formatGardeApresRechargement();
    void droitEtAjout();
    void lienDeCarte();
    void ouvrirPuisRecharger();

    void choixReseauEtEnseigne();
    void choixSansReseau();
};

// The folding lowers the case and replaces a fixed table of accented letters one for one. What the
// table does not hold comes out in lower case but otherwise unchanged.
void TestMagasins::normaliserReplie_data()
{
    QTest::addColumn<QString>("texte");
    QTest::addColumn<QString>("attendu");
    QTest::newRow("majuscules accentuées") << QStringLiteral("Électricité Générale") << QStringLiteral("electricite generale");
    // The ligature is put in lower case without being split, so « œuvre » is not found by typing «
    // oeuvre ».
    QTest::newRow("ligature gardée") << QStringLiteral("Œuvre") << QStringLiteral("œuvre");
    QTest::newRow("vide") << QString() << QString();
    // Lists the letters that are folded, including three capitals to show that lowering the case
    // and removing the accent work together.
    QTest::newRow("la table entière") << QStringLiteral("àâäá éèêë îïí ôöòó ùûüú ç ñ ÀÇÑ")
                                      << QStringLiteral("aaaa eeee iii oooo uuuu c n acn");
    QTest::newRow("hors de la table") << QStringLiteral("ì ÿ æ") << QStringLiteral("ì ÿ æ");
    // An e followed by a combining accent is two characters, and no composition takes place: it
    // remains different from the single letter é.
    QTest::newRow("accent combiné gardé") << QStringLiteral("e\u0301te\u0301") << QStringLiteral("e\u0301te\u0301");
}

void TestMagasins::normaliserReplie()
{
    QFETCH(QString, texte);
    QFETCH(QString, attendu);
    QCOMPARE(normaliser(texte), attendu);
}

// The query is cut into words, and each must be found in the shop, in whatever order. Case and
// accents do not matter.
void TestMagasins::recherche_data()
{
    QTest::addColumn<QString>("requete");
    QTest::addColumn<bool>("trouve");
    QTest::newRow("deux mots dans le désordre") << QStringLiteral("marsa CARREFOUR") << true;
    // A word may be incomplete: « la » and « mar » are both found in « La Marsa ».
    QTest::newRow("début de mot") << QStringLiteral("la mar") << true;
    QTest::newRow("gouvernorat") << QStringLiteral("tunis") << true;
    QTest::newRow("libellé du format") << QStringLiteral("hyper") << true;
    QTest::newRow("accent dans la requête") << QStringLiteral("Hypermarché") << true;
    // Blanks contain no word to look for, so nothing is excluded, exactly as with an empty query.
    QTest::newRow("que des blancs") << QStringLiteral("   \t ") << true;
    QTest::newRow("vide") << QString() << true;
    // « marsa » is found but « sousse » is not, and one missing word is enough to reject the shop.
    QTest::newRow("un mot absent") << QStringLiteral("marsa sousse") << false;
    QTest::newRow("le nom du client n'y entre pas") << QStringLiteral("kestal") << false;
    QTest::newRow("le libellé du serveur n'y entre pas") << QStringLiteral("géante") << false;
}

void TestMagasins::recherche()
{
    QFETCH(QString, requete);
    QFETCH(bool, trouve);
    // The client name and the server's format label are filled in with words found nowhere else in
    // the record, so that the last two rows can prove they are not searched.
    const MagasinResume m = lu(resume(1, QStringLiteral("Carrefour"), QStringLiteral("La Marsa"),
                                      QStringLiteral("hypermarche"),
                                      {{QStringLiteral("client_nom"), QStringLiteral("Kestal")},
                                       {QStringLiteral("format_libelle"), QStringLiteral("Géante surface")}}));
    QCOMPARE(magasinCorrespond(m, requete), trouve);
}

// Checks format labels, folding on both sides of the search and the list of chains offered for
// entry.
void TestMagasins::libelles()
{
    QCOMPARE(libelleFormat(QStringLiteral("agence")), QStringLiteral("Agence d’un client"));
    // An unknown format code is shown as it is, so a format added on the server stays readable; an
    // empty one gives no text.
    QCOMPARE(libelleFormat(QStringLiteral("kiosque")), QStringLiteral("kiosque"));
    QCOMPARE(libelleFormat(QString()), QString());
    // « Électro » trouve « electro », et l'inverse.
    const MagasinResume electro = lu(resume(1, QStringLiteral("electro"), QStringLiteral("Centre"), QStringLiteral("autre")));
    QVERIFY(magasinCorrespond(electro, QStringLiteral("Électro")));
    const MagasinResume accentue = lu(resume(1, QStringLiteral("Électro"), QStringLiteral("Centre"), QStringLiteral("autre")));
    QVERIFY(magasinCorrespond(accentue, QStringLiteral("electro")));
    // The chains already loaded are merged with the known ones, sorted and without duplicates:
    // Aziza appears twice in the shops and once in the result, while Carrefour Market comes from
    // none of the three shops.
    QCOMPARE(EcranMagasins::listeEnseignes({lu(resume(1, QStringLiteral("Aziza"), QString(), QStringLiteral("autre"))),
                                             lu(resume(2, QStringLiteral("Géant"), QString(), QStringLiteral("autre"))),
                                             lu(resume(3, QStringLiteral("Aziza"), QString(), QStringLiteral("autre")))}),
             (QStringList{QStringLiteral("Aziza"), QStringLiteral("Carrefour"), QStringLiteral("Carrefour Market"),
                          QStringLiteral("Géant"), QStringLiteral("MG Maxi"), QStringLiteral("Monoprix")}));
}

// Each row gives one shop and what three functions say about it: the title of its line, the text
// below, and whether it has recorded furniture.
void TestMagasins::sousLigne_data()
{
    QTest::addColumn<QJsonObject>("magasin");
    QTest::addColumn<QString>("titre");
    QTest::addColumn<QString>("ligne");
    QTest::addColumn<bool>("mesure");
    // With no furniture count at all, the line ends with « à mesurer » and the shop counts as not
    // measured.
    QTest::newRow("à mesurer") << resume(1, QStringLiteral("A"), QStringLiteral("Nord"), QStringLiteral("proximite"))
                               << QStringLiteral("Nord") << QStringLiteral("Magasin de proximité · Tunis · à mesurer")
                               << false;
    // The label sent by the server wins over the local one. The empty gouvernorat leaves no double
    // separator, and counts that are absent are not written as zero.
    QTest::newRow("enseigne entière, libellé du serveur")
        << resume(1, QStringLiteral("A"), QString(), QStringLiteral("hypermarche"),
                  {{QStringLiteral("format_libelle"), QStringLiteral("Hyper")}, {QStringLiteral("gouvernorat"), QString()},
                   {QStringLiteral("nb_tg"), 3}, {QStringLiteral("nb_ac"), 1}})
        << QStringLiteral("Toute l’enseigne") << QStringLiteral("Hyper · 3 TG · 1 AC") << true;
    // For an agency the client's name stands where the format would be. The nouns agree with their
    // count: 2 vitrines, but 1 mur and 1 fichier.
    QTest::newRow("agence, pluriels")
        << resume(1, QStringLiteral("A"), QStringLiteral("Sud"), QStringLiteral("agence"),
                  {{QStringLiteral("client_nom"), QStringLiteral("Kestal")}, {QStringLiteral("nb_vitrines"), 2},
                   {QStringLiteral("nb_murs"), 1}, {QStringLiteral("nb_fichiers"), 1}})
        << QStringLiteral("Sud") << QStringLiteral("Kestal · Tunis · 2 vitrines · 1 mur · 1 fichier") << true;
}

void TestMagasins::sousLigne()
{
    QFETCH(QJsonObject, magasin);
    QFETCH(QString, titre);
    QFETCH(QString, ligne);
    QFETCH(bool, mesure);
    const MagasinResume m = lu(magasin);
    QCOMPARE(titreLigneMagasin(m), titre);
    QCOMPARE(sousLigneMagasin(m), ligne);
    QCOMPARE(aDuMobilier(m), mesure);
}

// When a shop is chosen, its chain's record may supply measures. This test fixes which record is
// taken when several look suitable.
void TestMagasins::enseigneDuChoixSuitLesRegles()
{
    // The records fail or qualify one by one for a choice of shop 3: record 1 has no furniture,
    // record 2 writes the chain in small letters, record 4 fits, and record 5 fits too but comes
    // later.
    const QList<MagasinResume> charges{
        lu(resume(1, QStringLiteral("Carrefour"), QString(), QStringLiteral("autre"))), // sans mobilier
        lu(resume(2, QStringLiteral("carrefour"), QString(), QStringLiteral("autre"), {{QStringLiteral("nb_tg"), 1}})),
        lu(resume(3, QStringLiteral("Carrefour"), QStringLiteral("Lac"), QStringLiteral("autre"))),
        lu(resume(4, QStringLiteral("Carrefour"), QString(), QStringLiteral("autre"), {{QStringLiteral("nb_cp"), 1}})),
        lu(resume(5, QStringLiteral("Carrefour"), QString(), QStringLiteral("autre"), {{QStringLiteral("nb_tg"), 1}})),
        lu(resume(6, QStringLiteral("Monoprix"), QStringLiteral("Sousse"), QStringLiteral("autre"))),
    };
    // The first suitable record wins, hence 4 and not 5. value_or() turns a missing result into an
    // ordinary failed comparison instead of reading an empty optional.
    QCOMPARE(enseigneDuChoix(charges, charges.at(2)).value_or(MagasinResume{}).id, 4);
    // Monoprix has just a named shop here and no record for the whole chain, so there is nothing
    // to return.
    QVERIFY(!enseigneDuChoix(charges, charges.at(5)));
}

// Checks the first display of the integrated screen on the desktop, then the effect of the format
// chips on the list.
void TestMagasins::listeParEnseigneEtPuces()
{
    test::Banc banc;
    banc.connecte(utilisateur(3));
    banc.serveur.route("GET", cheminMagasins, ReponseScriptee::json(json(banque())));
    // The argument true asks for the desktop layout, which is what makes the explanation line
    // visible further down.
    test::Fenetre fenetre(true);
    auto *ecran = new EcranMagasins(banc.services(), true);
    fenetre.poser(ecran);
    // liste() is null until the first load has been shown, so nothing that depends on the list may
    // be touched before this wait.
    QVERIFY(attendreQue([&] { return ecran->liste() != nullptr; }));
    // The tester listens to the model and reports a test failure if its rows, indexes or signals
    // contradict each other during the filtering that follows.
    QAbstractItemModelTester testeur(ecran->liste()->modele(), QAbstractItemModelTester::FailureReportingMode::QtTest);

    // The counts add up to the whole bank: 2 + 1 + 1 + 2 = 6. The record of the whole chain is
    // counted among the hypermarkets.
    QCOMPARE(textesPuces(ecran->puces()),
             (QStringList{QStringLiteral("tous · 6 [actif]"), QStringLiteral("hypermarchés · 2"),
                          QStringLiteral("supermarchés · 1"), QStringLiteral("proximité · 1"),
                          QStringLiteral("agences · 2")}));
    // Un en-tête à chaque changement d'enseigne, même pour une enseigne déjà vue.
    QCOMPARE(lignes(ecran->liste()),
             (QStringList{QStringLiteral("#carrefour"), QStringLiteral("La Marsa"), QStringLiteral("Toute l’enseigne"),
                          QStringLiteral("#monoprix"), QStringLiteral("Sousse"), QStringLiteral("#médina com"),
                          QStringLiteral("Bab Bhar"), QStringLiteral("Sfax"), QStringLiteral("#carrefour"),
                          QStringLiteral("Ennasr")}));
    // Intégrée, sans « Fermer » ; au bureau, la ligne d'explication.
    QVERIFY(!ecran->boutonFermer());
    QVERIFY(ecran->ligneBureau()->isVisible());
    QCOMPARE(ecran->champRecherche()->placeholderText(), QStringLiteral("Enseigne, magasin, ville, gouvernorat…"));

    // Index 4 is the agencies chip in the order checked above. Filtering also removes the headers
    // of chains with no shop left.
    ecran->puces().at(4)->click();
    QCOMPARE(lignes(ecran->liste()),
             (QStringList{QStringLiteral("#médina com"), QStringLiteral("Bab Bhar"), QStringLiteral("Sfax")}));
    QCOMPARE(ecran->puces().at(4)->actif(), true);
    QCOMPARE(ecran->puces().at(0)->actif(), false);
    ecran->puces().at(4)->click(); // la puce active le reste
    QCOMPARE(ecran->format(), std::optional<QString>(QStringLiteral("agence")));
    // The first chip stands for no filter, so format() goes back to an empty optional rather than
    // to an empty string.
    ecran->puces().at(0)->click();
    QCOMPARE(ecran->format(), std::nullopt);
}

// Search works on the shops already loaded. The test follows what the list shows, when its model
// is rebuilt, and that the server is left alone.
void TestMagasins::rechercheFiltreSansRecharger()
{
    test::Banc banc;
    banc.connecte(utilisateur(3));
    banc.serveur.route("GET", cheminMagasins, ReponseScriptee::json(json(banque())));
    test::Fenetre fenetre;
    // With false the screen is a page of its own and has a close button; the window without the
    // desktop layout hides the explanation line.
    auto *ecran = new EcranMagasins(banc.services(), false);
    fenetre.poser(ecran);
    QVERIFY(attendreQue([&] { return ecran->liste() != nullptr; }));
    QAbstractItemModelTester testeur(ecran->liste()->modele(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The request of the first load is forgotten here, so the check at the end of the test speaks
    // of the search alone.
    banc.serveur.oublier();
    QVERIFY(!ecran->ligneBureau()->isVisible());
    QVERIFY(ecran->boutonFermer());

    // The two trailing blanks end up in the middle of the query once the next word is inserted,
    // and must not count as a word.
    QTest::keyClicks(ecran->champRecherche(), QStringLiteral("CARREFOUR  "));
    // QTest ne tape que l'ASCII : la lettre accentuée arrive comme une saisie.
    ecran->champRecherche()->insert(QStringLiteral("énnasr"));
    QCOMPARE(lignes(ecran->liste()), (QStringList{QStringLiteral("#carrefour"), QStringLiteral("Ennasr")}));
    // Une lettre de plus qui garde les mêmes magasins ne refait pas la liste ; une qui en ôte, si.
    QSignalSpy refaite(ecran->liste()->modele(), &QAbstractItemModel::modelReset);
    ecran->champRecherche()->insert(QStringLiteral(" tun"));
    // The query now ends with « tun », which matches Tunis: the same single shop remains, so the
    // model is not reset and the view has no reason to lose its position.
    QCOMPARE(refaite.size(), 0);
    // « tunx » matches nothing, so the set of shops changes and the model is reset once.
    ecran->champRecherche()->insert(QStringLiteral("x"));
    QCOMPARE(refaite.size(), 1);
    QVERIFY(ecran->liste()->vide());
    ecran->champRecherche()->backspace();
    QCOMPARE(lignes(ecran->liste()), (QStringList{QStringLiteral("#carrefour"), QStringLiteral("Ennasr")}));
    // Les comptes des puces ne suivent pas la recherche.
    QCOMPARE(ecran->puces().at(0)->text(), QStringLiteral("tous · 6"));

    // The message quotes the query without its outer blanks.
    ecran->champRecherche()->setText(QStringLiteral("  kairouan "));
    QVERIFY(ecran->liste()->vide());
    QCOMPARE(ecran->liste()->texteVide(), QStringLiteral("Aucun magasin ne correspond à « kairouan »."));
    // La croix vide la recherche : tout revient.
    const QList<QAction *> actions = ecran->champRecherche()->actions();
    // The clear action is taken as the last one of the field, and its text is checked before it is
    // triggered.
    QAction *effacer = actions.last();
    QCOMPARE(effacer->text(), QStringLiteral("Effacer"));
    QVERIFY(effacer->isVisible());
    effacer->trigger();
    // Clearing the query brings back the six shops, and the cross hides itself because there is
    // nothing left to clear.
    QCOMPARE(ecran->montres().size(), 6);
    QVERIFY(!effacer->isVisible());
    QVERIFY(banc.serveur.requetes().isEmpty());
}

// A reload must not undo what the user has set, even when the chosen format no longer exists in
// the new data.
void TestMagasins::formatGardeApresRechargement()
{
    test::Banc banc;
    banc.connecte(utilisateur(3));
    int appel = 0;
    banc.serveur.route("GET", cheminMagasins, [&](const test::RequeteRecue &) {
        ++appel;
        // Au deuxième chargement, plus aucune agence.
        QJsonArray liste = banque();
        if (appel > 1) {
            // The higher index is removed first; taking out 3 first would move the second agency
            // from 4 to 3 and leave it in the list.
            liste.removeAt(4);
            liste.removeAt(3);
        }
        return ReponseScriptee::json(json(liste));
    });
    test::Fenetre fenetre;
    auto *ecran = new EcranMagasins(banc.services(), true);
    fenetre.poser(ecran);
    QVERIFY(attendreQue([&] { return ecran->liste() != nullptr; }));
    // The pointer is kept to prove after the reload that the list widget was updated in place and
    // not replaced.
    ListeMagasins *liste = ecran->liste();
    ecran->puces().at(4)->click();
    ecran->champRecherche()->setText(QStringLiteral("bab"));
    // Format and search apply together: among the two agencies, just « Bab Bhar » contains « bab
    // ».
    QCOMPARE(ecran->montres().size(), 1);

    // The reload is asked for through the shared refresh signal, not through the screen itself,
    // which must be listening to it.
    actualisation()->declencher();
    // The counter rises as soon as the request arrives, so the loader must also be idle before the
    // new content is checked.
    QVERIFY(attendreQue([&] { return appel == 2 && !ecran->chargeur()->chargement(); }));
    // La même liste, la recherche et le format gardés ; la puce « agences » a disparu.
    QCOMPARE(ecran->liste(), liste);
    QCOMPARE(ecran->champRecherche()->text(), QStringLiteral("bab"));
    // The filter survives the disappearance of its chip. That is why the list is empty although
    // four shops were received.
    QCOMPARE(ecran->format(), std::optional<QString>(QStringLiteral("agence")));
    QCOMPARE(textesPuces(ecran->puces()).size(), 4);
    QVERIFY(!textesPuces(ecran->puces()).join(u'|').contains(QStringLiteral("agences")));
    QVERIFY(liste->vide());
    ecran->champRecherche()->clear();
    QCOMPARE(liste->texteVide(), QStringLiteral("Aucun magasin dans la banque."));
    // The first chip remains available and leads out of the vanished format: 6 records less 2
    // agencies makes 4.
    ecran->puces().at(0)->click();
    QCOMPARE(ecran->montres().size(), 4);
}

void TestMagasins::droitEtAjout()
{
    // Each pass has its own bench and window. Without the right the bank is also empty, which
    // shows the empty state; with the right it is full, which shows the row for adding at the end.
    for (const bool droit : {false, true}) {
        test::Banc banc;
        banc.connecte(utilisateur(
            3, {{QStringLiteral("droits"), droit ? QJsonArray{QStringLiteral("gerer_magasins")} : QJsonArray{}}}));
        banc.serveur.route("GET", cheminMagasins, ReponseScriptee::json(json(droit ? banque() : QJsonArray{})));
        test::Fenetre fenetre;
        auto *ecran = new EcranMagasins(banc.services(), true);
        fenetre.poser(ecran);
        QVERIFY(attendreQue([&] { return ecran->liste() != nullptr; }));
        QCOMPARE(ecran->boutonNouveau() != nullptr, droit);
        if (!droit) {
            // Sans le droit, la liste vide n'offre pas d'ajout.
            QCOMPARE(ecran->liste()->texteVide(), QStringLiteral("Aucun magasin dans la banque."));
            QVERIFY(!ecran->liste()->boutonAjoutVide());
            // With nothing loaded, the chains offered are exactly the known ones.
            QCOMPARE(ecran->enseignes(), enseignesConnues());
            continue;
        }
        // The row for adding comes after the last shop, and exists because this user has the right
        // gerer_magasins.
        QCOMPARE(lignes(ecran->liste()).last(), QStringLiteral("+"));
        QCOMPARE(ecran->boutonNouveau()->accessibleName(), QStringLiteral("Nouveau magasin"));
        // « Nouveau magasin » pousse le formulaire de création, avec les enseignes de la banque.
        ecran->boutonNouveau()->click();
        // The screen set in the window is not among the navigator's pages, so a single page means
        // that the form has opened, and none means that it has closed again.
        QVERIFY(attendreQue([&] { return fenetre.navigateur->pages().size() == 1; }));
        auto *barre = fenetre.navigateur->pageCourante()->findChild<BarreDetail *>();
        QVERIFY(barre);
        QCOMPARE(barre->titre()->text(), QStringLiteral("nouveau magasin"));
        barre->retour()->click();
        QVERIFY(attendreQue([&] { return fenetre.navigateur->pages().isEmpty(); }));
        // A chain known only from the loaded shops is offered as well, next to the known ones.
        QVERIFY(ecran->enseignes().contains(QStringLiteral("Médina Com")));
    }
}

// The map area of a row opens a link and must not open the shop. The test covers a shop without a
// saved link, a saved link that is refused, and the rules of lienCarteMagasin().
void TestMagasins::lienDeCarte()
{
    test::Banc banc;
    banc.connecte(utilisateur(3));
    banc.serveur.route("GET", cheminMagasins, ReponseScriptee::json(json(banque())));
    test::Fenetre fenetre(true);
    auto *ecran = new EcranMagasins(banc.services(), true);
    fenetre.poser(ecran);
    QVERIFY(attendreQue([&] { return ecran->liste() != nullptr; }));
    ListeMagasins *liste = ecran->liste();
    // Rows are found by shop id, because the headers in the list shift positions: shop 1 is at row
    // 1, below its header.
    const int marsa = liste->modele()->ligneDe(1);
    const int enseigne = liste->modele()->ligneDe(2);
    const int babBhar = liste->modele()->ligneDe(4);
    QVERIFY(liste->placeCarte(enseigne).isNull()); // la fiche d'enseigne n'a pas de carte
    // La Marsa has no saved link, yet it has a map area: a link is built for it.
    QVERIFY(!liste->placeCarte(marsa).isNull());

    cliquer(liste, liste->placeCarte(marsa).center());
    // The bench's launcher records the links instead of opening them, so the count shows what
    // would have been handed to the system.
    QVERIFY(attendreQue([&] { return banc.lanceur.liens.size() == 1; }));
    QCOMPARE(banc.lanceur.liens.first().scheme(), QStringLiteral("https"));
    // The click on the map was used up by the link: no shop page was pushed.
    QVERIFY(fenetre.navigateur->pages().isEmpty());

    // Un lien enregistré d'un autre schéma n'est pas confié au système.
    cliquer(liste, liste->placeCarte(babBhar).center());
    QVERIFY(attendreQue([&] { return fenetre.message() == QStringLiteral("Lien invalide."); }));
    QVERIFY(fenetre.messageErreur());
    // The count is still the one from La Marsa, so the refused link went no further than the
    // message.
    QCOMPARE(banc.lanceur.liens.size(), 1);
    // Being a well-formed address is not enough: tel: is refused like the javascript: link of the
    // bank.
    QVERIFY(!lienCarteMagasin(lu(resume(1, QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("autre"),
                                        {{QStringLiteral("lien_maps"), QStringLiteral("tel:+21671000000")}}))));
    // The scheme is accepted but the bracket of the host is never closed, so the address cannot be
    // parsed and there is no link.
    QVERIFY(!lienCarteMagasin(lu(resume(1, QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("autre"),
                                        {{QStringLiteral("lien_maps"), QStringLiteral("http://[::1")}}))));
    // Blanks around a saved link are removed before it is read, and http is accepted as it stands,
    // without being changed to https.
    QCOMPARE(lienCarteMagasin(lu(resume(1, QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("autre"),
                                        {{QStringLiteral("lien_maps"), QStringLiteral(" http://carte.example/b ")}})))
                 .value_or(QUrl()),
             QUrl(QStringLiteral("http://carte.example/b")));
}

void TestMagasins::ouvrirPuisRecharger()
{
    test::Banc banc;
    banc.connecte(utilisateur(3));
    int appels = 0;
    banc.serveur.route("GET", cheminMagasins, [&](const test::RequeteRecue &) {
        ++appels;
        return ReponseScriptee::json(json(banque()));
    });
    test::Fenetre fenetre;
    auto *ecran = new EcranMagasins(banc.services(), true);
    fenetre.poser(ecran);
    QVERIFY(attendreQue([&] { return ecran->liste() != nullptr; }));
    ListeMagasins *liste = ecran->liste();
    // The rows are Carrefour header, La Marsa, whole chain, Monoprix header, Sousse: shop 3 is at
    // row 4 and the row just above it is a header.
    const int ligne = liste->modele()->ligneDe(3);
    // Un en-tête ne s'ouvre pas ; une ligne, si.
    cliquer(liste, liste->placeLigne(ligne - 1).center());
    // There is no event to wait for when nothing should happen, so the pending events are run to
    // give a wrong opening the chance to show.
    QCoreApplication::processEvents();
    QVERIFY(fenetre.navigateur->pages().isEmpty());
    // The point lies inside the row but away from its map area, which would open a link instead of
    // the shop.
    cliquer(liste, liste->placeLigne(ligne).topLeft() + QPoint(40, 20));
    QVERIFY(attendreQue([&] { return fenetre.navigateur->pages().size() == 1; }));
    auto *fiche = qobject_cast<EcranMagasin *>(fenetre.navigateur->pageCourante());
    QVERIFY(fiche);
    QCOMPARE(fiche->id(), 3);
    // Closing the shop's page is what makes the list load again, since the shop may have been
    // changed there. The pointer is not used after this.
    Navigateur::fermer(fiche);
    QVERIFY(attendreQue([&] { return appels == 2 && !ecran->chargeur()->chargement(); }));
}

// Choosing a shop for a client who has a network: the list starts with the client's own shops, can
// be widened to the whole bank, and returns the shop together with its chain's record.
void TestMagasins::choixReseauEtEnseigne()
{
    test::Banc banc;
    banc.connecte(utilisateur(3));
    banc.serveur.route("GET", cheminMagasins, ReponseScriptee::json(json(banque())));
    test::Fenetre fenetre;
    // The page belongs to the navigator and disappears when it closes. QPointer then becomes null
    // by itself, where a plain pointer would dangle.
    QPointer<EcranChoixMagasin> choix;
    // pousser() gives a task that ends with the result of the page. The function passed to it
    // creates the page and captures local variables by reference, so they must live until the task
    // is finished.
    QCoro::Task<QVariant> tache = fenetre.navigateur->pousser(PageOrvane{[&](QWidget *parent) -> QWidget * {
        choix = new EcranChoixMagasin(banc.services(), 9, parent);
        return choix;
    }});
    // The page is tested first, because the pointer stays null until the navigator has called the
    // function that creates it.
    QVERIFY(attendreQue([&] { return choix && choix->liste() != nullptr; }));
    QAbstractItemModelTester testeur(choix->liste()->modele(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Five, not six: the record of the whole Carrefour chain is not a place where a point of sale
    // can be.
    QCOMPARE(choix->ligne()->text(), QStringLiteral("5 magasins dans la banque : le point de vente reprend ses mesures "
                                                    "et sa position pour l’itinéraire des poseurs."));
    // Shops 4 and 5 carry client 9, the one given to the page, so their network has a chip of its
    // own, named after the client and selected from the start.
    QCOMPARE(textesPuces(choix->puces()), (QStringList{QStringLiteral("réseau Agence Médina · 2 [actif]"),
                                                  QStringLiteral("tous les magasins · 5")}));
    QCOMPARE(lignes(choix->liste()),
             (QStringList{QStringLiteral("#médina com"), QStringLiteral("Bab Bhar"), QStringLiteral("Sfax")}));
    choix->puces().at(1)->click();
    // Jamais de fiche d'enseigne, jamais de ligne d'ajout.
    QCOMPARE(lignes(choix->liste()),
             (QStringList{QStringLiteral("#carrefour"), QStringLiteral("La Marsa"), QStringLiteral("#monoprix"),
                          QStringLiteral("Sousse"), QStringLiteral("#médina com"), QStringLiteral("Bab Bhar"),
                          QStringLiteral("Sfax"), QStringLiteral("#carrefour"), QStringLiteral("Ennasr")}));
    // The search applies within the selected chip, here the whole bank; under the network chip La
    // Marsa would not be offered.
    QTest::keyClicks(choix->champRecherche(), QStringLiteral("marsa"));
    QCOMPARE(lignes(choix->liste()), (QStringList{QStringLiteral("#carrefour"), QStringLiteral("La Marsa")}));

    ListeMagasins *liste = choix->liste();
    // Row 0 is the header, so row 1 is La Marsa. The click closes the page and lets the pending
    // task finish.
    cliquer(liste, liste->placeLigne(1).topLeft() + QPoint(40, 20));
    const QVariant valeur = test::attendre(std::move(tache));
    QVERIFY(valeur.canConvert<ResultatChoixMagasin>());
    const auto resultat = valeur.value<ResultatChoixMagasin>();
    QCOMPARE(resultat.magasin.id, 1);
    // Record 2 has the same chain as La Marsa, no shop name and one furniture count, so it is
    // returned with the choice even though the list never offered it.
    QVERIFY(resultat.enseigne);
    QCOMPARE(resultat.enseigne->id, 2);
}

// Two pages in turn: the first is opened for a client with no shop and ends with a choice, the
// second has no client and is closed without one.
void TestMagasins::choixSansReseau()
{
    test::Banc banc;
    banc.connecte(utilisateur(3));
    banc.serveur.route("GET", cheminMagasins, ReponseScriptee::json(json(banque())));
    test::Fenetre fenetre(true);
    QPointer<EcranChoixMagasin> choix;
    QCoro::Task<QVariant> tache = fenetre.navigateur->pousser(PageOrvane{[&](QWidget *parent) -> QWidget * {
        choix = new EcranChoixMagasin(banc.services(), 77, parent);
        return choix;
    }});
    QVERIFY(attendreQue([&] { return choix && choix->liste() != nullptr; }));
    // Un client sans magasin : ni puces, tous les magasins nommés.
    QVERIFY(choix->puces().isEmpty());
    // Without a network there is nothing to switch between, so the five named shops are offered
    // directly.
    QCOMPARE(choix->offerts().size(), 5);
    // Au bureau, la recherche a le focus.
    QVERIFY(attendreQue([&] { return choix->champRecherche()->hasFocus(); }));
    // Un magasin sans fiche d'enseigne mesurée : aucune enseigne rendue.
    const int sousse = choix->liste()->modele()->ligneDe(3);
    cliquer(choix->liste(), choix->liste()->placeLigne(sousse).topLeft() + QPoint(40, 20));
    const auto resultat = test::attendre(std::move(tache)).value<ResultatChoixMagasin>();
    QCOMPARE(resultat.magasin.id, 3);
    QVERIFY(!resultat.enseigne);

    // « Fermer » ne rend rien.
    QCoro::Task<QVariant> autre = fenetre.navigateur->pousser(PageOrvane{[&](QWidget *parent) -> QWidget * {
        choix = new EcranChoixMagasin(banc.services(), std::nullopt, parent);
        return choix;
    }});
    QVERIFY(attendreQue([&] { return choix && choix->liste() != nullptr; }));
    QToolButton *fermer = nullptr;
    // The close button is looked up by its accessible name, so this name has to stay « Fermer »
    // for the test as well as for screen readers.
    for (QToolButton *b : choix->findChildren<QToolButton *>())
        if (b->accessibleName() == u"Fermer")
            fermer = b;
    QVERIFY(fermer);
    fermer->click();
    // An invalid QVariant is how a page closed without a choice is told apart from one that
    // returns a ResultatChoixMagasin.
    QVERIFY(!test::attendre(std::move(autre)).isValid());
}

QTEST_MAIN(TestMagasins)
#include "tst_magasins.moc"
