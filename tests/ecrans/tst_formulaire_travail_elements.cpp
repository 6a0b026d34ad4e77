// Les éléments et les points de vente du formulaire d'un travail, dans une vraie fenêtre sur
// le serveur de test : les valeurs calculées qui suivent la saisie sans refaire les éditeurs,
// les règles de la carte selon l'étape, les points de vente et leurs comptes, le magasin lié.

#include "ecrans/formulaire_travail.h"
#include "ecrans/magasins.h"
#include "ecrans/magasins_reprise.h"

#include "support/fenetre_essai.h"
#include "theme.h"
#include "widgets/champs.h"
#include "widgets/chrome.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QListView>
#include <QScrollArea>
#include <QTest>

#include <memory>

using formulaire::Brouillon;
using formulaire::BrouillonPdv;
using formulaire::CarteElement;
using formulaire::CartePoint;

namespace {

// The path passed in has no leading slash. The same helper builds the scripted routes and the
// expected request lists, so a route and the check on it can't drift apart.
QString api(const QString &chemin)
{
    return QStringLiteral("/api/v1/") + chemin;
}

QJsonArray droits(const QStringList &codes)
{
    QJsonArray tableau;
    for (const QString &code : codes)
        tableau.append(code);
    return tableau;
}

// Set once in initTestCase and then borrowed by each Essai through a reference, so it must exist
// before the first Essai is built. Because the bench outlives a single test, the Essai constructor
// scripts its user, default answer and routes again each time.
test::Banc *bancCommun = nullptr;

// Un choix dans une liste, comme à la souris : l'entrée puis le signal du choix.
void choisir(QComboBox *liste, int index)
{
    liste->setCurrentIndex(index);
    // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex.
    // Without this explicit emission, code listening to activated would never learn of the choice,
    // and the list would show an entry that the draft does not hold.
    Q_EMIT liste->activated(index);
}

// Services and travail are taken by value so that they live in the coroutine frame while it is
// suspended; the caller drops the returned task and moves on. With travail set it opens an
// existing job, without it a new one. Exceptions end here because nobody awaits the task: a failed
// opening is noticed only through the page check in ouvrir.
QCoro::Task<> ouvrirSans(QWidget *contexte, Services services, std::optional<modeles::Travail> travail)
{
    try {
        if (travail)
            co_await modifierTravail(contexte, services, std::move(*travail));
        else
            co_await nouveauTravail(contexte, services);
    } catch (...) {
    }
}


// La banque de l'essai : un magasin mesuré et la fiche de son enseigne, un magasin sans mesure.
QByteArray banqueMagasins()
{
    // The furniture counts drive the store tests. Store 1 has nb_tg 1, and store 2, same enseigne
    // with an empty nom, has nb_cp 1, so choosing store 1 leads to reading both sheets. Store 3
    // carries no count, so choosing it reads no sheet at all.
    const QJsonArray banque{
        QJsonObject{{"id", 1}, {"enseigne", "Carrefour"}, {"nom", "La Marsa"}, {"format", "hypermarche"},
                    {"gouvernorat", "Tunis"}, {"nb_tg", 1}},
        QJsonObject{{"id", 2}, {"enseigne", "Carrefour"}, {"nom", ""}, {"format", "hypermarche"}, {"nb_cp", 1}},
        QJsonObject{{"id", 3}, {"enseigne", "Monoprix"}, {"nom", "Sousse"}, {"format", "proximite"},
                    {"gouvernorat", "Sousse"}},
    };
    return QJsonDocument(banque).toJson(QJsonDocument::Compact);
}

// La fiche complète du magasin 1 (une tête de gondole au fronton mesuré) et celle de son
// enseigne (un cache-palette mesuré sur ses trois côtés).
QByteArray ficheMagasin(qint64 id)
{
    QJsonObject fiche{{"id", id}, {"enseigne", "Carrefour"}, {"format", "hypermarche"}};
    // Any id other than 1 gets the sheet with the empty nom; the tests ask only for 1 and 2. The
    // dimensions here feed the expected sizes in magasinChoisi_mobilierRepris, so changing one
    // means changing those strings too.
    if (id == 1) {
        fiche.insert("nom", "La Marsa");
        fiche.insert("mobilier", QJsonArray{QJsonObject{{"id", 10}, {"type", "tg"}, {"nom", "entrée"},
                                                        {"quantite", 1}, {"fronton_largeur_cm", 120},
                                                        {"fronton_hauteur_cm", 30}}});
    } else {
        fiche.insert("nom", "");
        fiche.insert("mobilier", QJsonArray{QJsonObject{{"id", 20}, {"type", "cp"}, {"quantite", 1},
                                                        {"longueur_cm", 120}, {"largeur_cm", 80},
                                                        {"hauteur_cm", 15}}});
    }
    return QJsonDocument(fiche).toJson(QJsonDocument::Compact);
}

// Le choix ouvert par le bouton du point : attend la liste, clique la ligne du magasin.
bool choisirDansLaBanque(test::Fenetre &fenetre, qint64 id)
{
    EcranChoixMagasin *choix = nullptr;
    // The page and its list appear asynchronously, so the condition looks the page up again on
    // each poll and leaves the result in choix. A click sent before the list is visible would not
    // reach a row. On timeout the function returns false, as it does for an id that the list does
    // not contain, and the caller turns that into a test failure.
    const bool ouvert = test::attendreQue([&] {
        choix = fenetre.navigateur->findChild<EcranChoixMagasin *>();
        return choix && choix->liste() && choix->liste()->isVisible();
    });
    if (!ouvert)
        return false;
    ListeMagasins *liste = choix->liste();
    const int ligne = liste->modele()->ligneDe(id);
    if (ligne < 0)
        return false;
    // An item view receives its mouse events on its viewport, so the click goes there and not to
    // the view itself. The 40, 20 offset moves the point from the row's corner to inside the row.
    QTest::mouseClick(liste->vue()->viewport(), Qt::LeftButton, {}, liste->placeLigne(ligne).topLeft() + QPoint(40, 20));
    return true;
}

// La fenêtre de reprise ouverte, en feuille ou en dialogue.
RepriseMobilier *repriseOuverte(test::Fenetre &fenetre)
{
    RepriseMobilier *vue = nullptr;
    // The host is chosen again on each poll because the sheet or dialog may not exist yet. The
    // result of the wait can be ignored: on timeout vue is still null, and callers check the
    // returned pointer.
    test::attendreQue([&] {
        QWidget *hote = fenetre.feuille() ? static_cast<QWidget *>(fenetre.feuille()) : fenetre.dialogue();
        vue = hote ? hote->findChild<RepriseMobilier *>() : nullptr;
        return vue != nullptr;
    });
    return vue;
}

QStringList chemins(const QList<test::RequeteRecue> &requetes)
{
    QStringList liste;
    for (const test::RequeteRecue &r : requetes)
        liste.append(r.chemin);
    return liste;
}

// The fixture each test creates on its stack. The window is a member and lasts as long as the
// test, while the bench is only referenced. Members are built before the constructor body runs, so
// the window already exists when the user is connected and the routes are scripted.
struct Essai {
    test::Banc &banc = *bancCommun;
    test::Fenetre fenetre;

    explicit Essai(const QStringList &codes)
    {
        banc.connecte(test::utilisateur(7, {{"droits", droits(codes)}}));
        // Any request without a scripted route gets this 404, so a call that a test did not
        // foresee ends as a plain refusal.
        banc.serveur.parDefaut(test::ReponseScriptee::json(R"({"detail":"Introuvable."})", 404));
        auto &s = banc.serveur;
        s.route("GET", api("clients/"), test::ReponseScriptee::json(R"([{"id":3,"nom":"Café Zitouna"}])"));
        // These two answers determine the figures checked in
        // elementTape_valeursCalculeesSuivent_focusGarde. The article has id 1 but type 7, and
        // drafts store the type. Its 320 cm width fits under the 330 cm limit of machine 2, which
        // is why the automatic choice can name Grande laize.
        s.route("GET", api("stock/articles/"),
                test::ReponseScriptee::json(
                    R"([{"id":1,"designation":"Bâche 320","type":7,"type_nom":"Bâche","forme":"rouleau",)"
                    R"("imprimable":true,"laize_cm":320,"stock":200}])"));
        s.route("GET", api("machines/"),
                test::ReponseScriptee::json(R"([{"id":2,"nom":"Grande laize","nom_court":"GL","laize_max_cm":330}])"));
        s.route("GET", api("equipe/"), test::ReponseScriptee::json(R"([{"id":7,"nom":"Léa Ben Salah"}])"));
        s.route("GET", api("stock/fournisseurs/"), test::ReponseScriptee::json("[]"));
        // Clears the log of received requests but leaves the routes just scripted in place, since
        // the form opened afterwards loads from them.
        banc.serveur.oublier();
    }

    // Opens the form and waits until its reference lists are loaded. The result is null if the
    // current page is not this form. If only the loading times out, the page is still returned
    // after the warning, so later checks in the test are the ones that fail.
    EcranFormulaireTravail *ouvrir(std::optional<modeles::Travail> travail = std::nullopt)
    {
        ouvrirSans(fenetre.accueil, banc.services(), std::move(travail));
        // The page is looked up right after the call, with no wait, so it must already be current
        // when the coroutine first suspends. Only the reference data is awaited, on the next line.
        auto *e = qobject_cast<EcranFormulaireTravail *>(fenetre.navigateur->pageCourante());
        if (!e || !test::attendreQue([e] { return e->references().has_value(); }))
            qWarning("le formulaire ne s'est pas chargé");
        return e;
    }

    // Un nouveau travail par point de vente, avec un point qui tient un brouillon vide et un
    // brouillon désigné ; la banque des magasins est scriptée.
    EcranFormulaireTravail *ouvrirPointDeVente()
    {
        banc.serveur.route("GET", api("magasins/"), test::ReponseScriptee::json(banqueMagasins()));
        EcranFormulaireTravail *e = ouvrir();
        if (!e)
            return nullptr;
        // Writing straight into the state bypasses the widgets, so nothing on screen follows until
        // reconstruire is called. The point button is clicked only after that rebuild.
        e->etat()._type = QStringLiteral("habillage_pdv");
        e->reconstruire();
        QTest::mouseClick(e->boutonAjouterPoint(), Qt::LeftButton);
        const formulaire::BrouillonPdvPtr p = e->etat()._points.value(0);
        CartePoint *carte = e->cartePoint(p);
        QTest::mouseClick(carte->boutonAjouterElement(), Qt::LeftButton);
        QTest::mouseClick(carte->boutonAjouterElement(), Qt::LeftButton);
        // Only the second draft gets a designation. This difference is what the takeover test
        // relies on: the untouched draft at index 0 is replaced, the designated one at index 1 is
        // kept.
        p->elements.at(1)->designation = QStringLiteral("Kakémono d’accueil");
        e->reconstruire();
        // Forgets the requests made while loading the form, so the store tests can compare the
        // whole log with an exact list that starts at magasins/.
        banc.serveur.oublier();
        return e;
    }
};

} // namespace

// Qt Test calls these private slots in declaration order, and a slot that has a matching _data
// slot runs once per row. State belonging to one scenario lives in a local Essai, so the tests
// share the bench but not a window or a form.
class TestFormulaireTravailElements : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Le thème de l'application : les largeurs mesurées sont celles de ses polices et marges.
        appliquerTheme(*qApp);
        // Created here and not as a static object because this slot runs once QTEST_MAIN has built
        // the application, whereas a static would be constructed before it.
        bancCommun = new test::Banc;
    }

    // Follows one element from an empty card to a complete calculation. After each entry it checks
    // three things together: the computed text has changed, the focus is still in the same line
    // edit, and the card object for the draft is the same one. A form that rebuilt its cards on
    // each keystroke would fail the last two.
    void elementTape_valeursCalculeesSuivent_focusGarde()
    {
        Essai essai({"creer_demande"});
        EcranFormulaireTravail *e = essai.ouvrir();
        QCOMPARE(e->explicationElements()->text(),
                 QStringLiteral("Facultatif à cette étape : les éléments peuvent être détaillés plus tard, au brief "
                                "d’impression."));
        QVERIFY(e->repartitionElements()->isVisible());
        QTest::mouseClick(e->boutonAjouterElement(), Qt::LeftButton);
        QCOMPARE(e->explicationElements()->text(),
                 QStringLiteral("Seule la désignation est exigée : dimensions, matière et machine peuvent attendre le "
                                "brief."));
        const formulaire::BrouillonPtr b = e->etat()._elements.first();
        CarteElement *carte = e->carte(b);
        QVERIFY(carte);
        QTRY_VERIFY(carte->isVisible());
        QCOMPARE(carte->enTete()->text(), QStringLiteral("élément 1"));
        QCOMPARE(carte->resume()->text(), QStringLiteral("Dimensions à préciser au brief"));

        // La saisie, touche après touche : le même éditeur garde le focus et son curseur.
        QLineEdit *largeur = carte->largeur()->ligne();
        largeur->setFocus();
        QTest::keyClicks(largeur, QStringLiteral("100"));
        QCOMPARE(QApplication::focusWidget(), largeur);
        QCOMPARE(largeur->cursorPosition(), 3);
        QCOMPARE(e->carte(b), carte);
        QLineEdit *hauteur = carte->hauteur()->ligne();
        hauteur->setFocus();
        QTest::keyClicks(hauteur, QStringLiteral("50"));
        QCOMPARE(QApplication::focusWidget(), hauteur);
        // 100 cm × 50 cm gives 0.5 m² for one copy. Once the quantity is 2, the same summary must
        // read 1 m².
        QCOMPARE(carte->resume()->text(), QStringLiteral("Surface <b>0,5 m²</b>"));
        QLineEdit *quantite = carte->quantite()->ligne();
        quantite->setFocus();
        // The field already holds a quantity, so it is selected first and the typed 2 replaces it;
        // otherwise the digit would be added to the existing text.
        quantite->selectAll();
        QTest::keyClicks(quantite, QStringLiteral("2"));
        QCOMPARE(QApplication::focusWidget(), quantite);
        QCOMPARE(carte->resume()->text(), QStringLiteral("Surface <b>1 m²</b>"));

        // La matière choisie : la laize, la machine et le besoin viennent du calcul.
        QCOMPARE(carte->aideMatiere()->text(), QStringLiteral("Choisissez le type : la laize est choisie "
                                                              "automatiquement"));
        // Entry 1 is the type built from the scripted article. The draft must receive the type id
        // 7, not the article id 1, and the 320 cm roll then appears as 3,2 m in the help text.
        choisir(carte->matiere(), 1);
        QCOMPARE(b->typeMatiere, std::optional<qint64>(7));
        QCOMPARE(carte->aideMatiere()->text(), QStringLiteral("Laize retenue : 3,2 m"));
        QVERIFY(carte->erreurMatiere()->isHidden());
        QCOMPARE(carte->machine()->itemText(0), QStringLiteral("Automatique · Grande laize"));
        QVERIFY(carte->resume()->text().contains(QStringLiteral("Matière <b>≈ ")));
        const QString avant = carte->resume()->text();
        hauteur->setFocus();
        // Giving focus from code does not select the text, so Backspace removes just the final 0
        // of 50. Typing 200 after the remaining 5 gives 5200, which proves that the edit continued
        // in place. The area is now 1 m × 52 m × 2 = 104 m², so the summary has to differ from the
        // one saved before.
        QTest::keyClick(hauteur, Qt::Key_Backspace);
        QTest::keyClicks(hauteur, QStringLiteral("200"));
        QCOMPARE(QApplication::focusWidget(), hauteur);
        QCOMPARE(hauteur->text(), QStringLiteral("5200"));
        QVERIFY(carte->resume()->text() != avant);

        // Imposer la machine, puis revenir à l'automatique.
        choisir(carte->machine(), 1);
        QVERIFY(b->machineImposee);
        QCOMPARE(carte->aideMachine()->text(), QStringLiteral("Imposée : la laize est choisie pour cette machine"));
        // While the machine was automatic, entry 0 named the machine found by the calculation.
        // Once one is imposed, that entry goes back to its general wording.
        QCOMPARE(carte->machine()->itemText(0), QStringLiteral("Automatique (selon la laize)"));
    }

    void finitions_etSousTraitance()
    {
        Essai essai({"creer_demande"});
        EcranFormulaireTravail *e = essai.ouvrir();
        QTest::mouseClick(e->boutonAjouterElement(), Qt::LeftButton);
        const formulaire::BrouillonPtr b = e->etat()._elements.first();
        CarteElement *carte = e->carte(b);
        // The picker for subcontracted finishes does not exist until the element has a finish,
        // hence the null check here and its opposite after the first click.
        QVERIFY(!carte->sousTraitance()->finitionsSousTraitees());
        QTest::mouseClick(carte->finitions()->puces().at(0), Qt::LeftButton);
        const QString code = b->finitions.value(0);
        QVERIFY(!code.isEmpty());
        QVERIFY(carte->sousTraitance()->finitionsSousTraitees());
        // The second picker offers only the finishes already chosen on the element, so one chosen
        // finish gives exactly one chip, and clicking it must store the same code in
        // finitionsSousTraitees.
        QCOMPARE(carte->sousTraitance()->finitionsSousTraitees()->puces().size(), 1);
        QTest::mouseClick(carte->sousTraitance()->finitionsSousTraitees()->puces().at(0), Qt::LeftButton);
        QCOMPARE(b->finitionsSousTraitees, QStringList{code});
        QTRY_VERIFY(carte->sousTraitance()->sousTraitant()->isVisible());
        QCOMPARE(carte->sousTraitance()->sousTraitant()->itemText(0), QStringLiteral("— à choisir —"));
        // Retirer la finition la retire des deux ensembles.
        QTest::mouseClick(carte->finitions()->puces().at(0), Qt::LeftButton);
        QVERIFY(b->finitions.isEmpty());
        QVERIFY(b->finitionsSousTraitees.isEmpty());
        // Sous-traitée : plus de machine, l'aide du sous-traitant.
        QTest::mouseClick(carte->sousTraitance()->interrupteur(), Qt::LeftButton);
        QVERIFY(b->sousTraitee);
        QVERIFY(carte->blocMachine()->isHidden());
        QCOMPARE(carte->aideMatiere()->text(), QStringLiteral("Chez le sous-traitant : indication, sans laize du stock"));
        // Supprimer un brouillon jamais enregistré n'ajoute rien à supprimer.
        QTest::mouseClick(carte->boutonSupprimer(), Qt::LeftButton);
        QVERIFY(e->etat()._elements.isEmpty());
        // The list of deletions holds ids of saved elements, and this draft never had one. The
        // opposite case is in carte_reglesSelonLEtape, where deleting the loaded element 11 must
        // record that id.
        QVERIFY(e->etat()._elementsSupprimes.isEmpty());
    }

    void carte_reglesSelonLEtape_data()
    {
        QTest::addColumn<QString>("statut");
        QTest::addColumn<bool>("modifiable");
        QTest::addColumn<bool>("ajout");
        QTest::addColumn<bool>("repartition");
        // The three rows separate rights that could be confused. In brief everything is open, and
        // in brief_a_valider everything is closed. In impression the existing card is locked
        // although a new element can still be added, and the split control stays hidden even so.
        QTest::newRow("brief") << "brief" << true << true << true;
        QTest::newRow("brief envoyé") << "brief_a_valider" << false << false << false;
        QTest::newRow("impression") << "impression" << false << true << false;
    }

    void carte_reglesSelonLEtape()
    {
        QFETCH(QString, statut);
        QFETCH(bool, modifiable);
        QFETCH(bool, ajout);
        QFETCH(bool, repartition);
        Essai essai({"creer_demande", "preparer_brief"});
        const QJsonObject element{{"id", 11}, {"designation", "Bâche"}, {"largeur_cm", 100}, {"hauteur_cm", 50},
                                  {"quantite", 1}};
        EcranFormulaireTravail *e = essai.ouvrir(test::travail(5, {{"statut", statut},
                                                                   {"type_travail", "grand_format"},
                                                                   {"elements", QJsonArray{element}}}));
        const formulaire::BrouillonPtr b = e->etat()._elements.first();
        CarteElement *carte = e->carte(b);
        QVERIFY(carte);
        QCOMPARE(carte->boutonSupprimer()->isVisible(), modifiable);
        QCOMPARE(carte->designation()->isEnabled(), modifiable);
        QCOMPARE(carte->matiere()->isEnabled(), modifiable);
        QCOMPARE(e->boutonAjouterElement()->isVisible(), ajout);
        QCOMPARE(e->repartitionElements()->isVisible(), repartition);
        if (statut == u"impression") {
            // Un élément ajouté à l'impression exige cotes et matière.
            QTest::mouseClick(e->boutonAjouterElement(), Qt::LeftButton);
            // The locking applies to each card and not to the whole form: the loaded card was just
            // checked as disabled, while the one added at this stage must be editable. The
            // asterisks mark its dimensions and material as required, unlike an element added to a
            // new request, where only the designation is.
            CarteElement *nouvelle = e->carte(e->etat()._elements.last());
            QVERIFY(nouvelle->designation()->isEnabled());
            QVERIFY(nouvelle->largeur()->decoration()->libelle()->text().contains(u"*"));
            QVERIFY(nouvelle->libelleMatiere()->text().contains(u"*"));
            QVERIFY(nouvelle->etiquetteAjout()->isHidden());
        }
        if (modifiable) {
            QTest::mouseClick(carte->boutonSupprimer(), Qt::LeftButton);
            QCOMPARE(e->etat()._elementsSupprimes, QList<qint64>{11});
        }
    }

    void pointsDeVente_elementsEtComptes()
    {
        Essai essai({"creer_demande"});
        EcranFormulaireTravail *e = essai.ouvrir();
        e->etat()._type = QStringLiteral("habillage_pdv");
        e->reconstruire();
        QTRY_VERIFY(e->sectionPoints()->isVisible());
        QVERIFY(e->sectionElements()->isHidden());
        QCOMPARE(e->sectionPoints()->titre()->text(), QStringLiteral("points de vente · 0"));
        QTRY_VERIFY(e->repartitionPoints()->isVisible());
        QTest::mouseClick(e->boutonAjouterPoint(), Qt::LeftButton);
        QTest::mouseClick(e->boutonAjouterPoint(), Qt::LeftButton);
        QCOMPARE(e->sectionPoints()->titre()->text(), QStringLiteral("points de vente · 2"));
        // The second point is followed on purpose. When the first one is deleted below, this point
        // has to change its number from 2 to 1 while keeping its draft, its card and the name
        // typed in it.
        const formulaire::BrouillonPdvPtr p = e->etat()._points.at(1);
        CartePoint *carte = e->cartePoint(p);
        QCOMPARE(carte->enTete()->text(), QStringLiteral("point de vente 2"));
        QCOMPARE(carte->compteElements()->text(), QStringLiteral("éléments à imprimer · 0"));
        QTRY_VERIFY(carte->magasin()->boutonChoisir()->isVisible());
        QTest::mouseClick(carte->boutonAjouterElement(), Qt::LeftButton);
        QTest::mouseClick(carte->boutonAjouterElement(), Qt::LeftButton);
        QCOMPARE(carte->compteElements()->text(), QStringLiteral("éléments à imprimer · 2"));
        // Elements are numbered within their own point, so the second draft of this point is
        // element 2.
        QCOMPARE(e->carte(p->elements.at(1))->enTete()->text(), QStringLiteral("élément 2"));
        // Le nom tapé garde son éditeur et son focus.
        carte->nom()->setFocus();
        QTest::keyClicks(carte->nom(), QStringLiteral("Monoprix"));
        QCOMPARE(QApplication::focusWidget(), carte->nom());
        QCOMPARE(p->nom, QStringLiteral("Monoprix"));
        QCOMPARE(e->cartePoint(p), carte);
        // Le premier point part : le second devient le premier, sa boîte reste la même.
        QTest::mouseClick(e->cartePoint(e->etat()._points.at(0))->boutonSupprimer(), Qt::LeftButton);
        QCOMPARE(e->sectionPoints()->titre()->text(), QStringLiteral("points de vente · 1"));
        QCOMPARE(e->cartePoint(p), carte);
        QCOMPARE(carte->enTete()->text(), QStringLiteral("point de vente 1"));
        QVERIFY(e->ligneSansPoint()->isHidden());
    }

    void pointsDeVente_suppressionDUnPointEnregistre()
    {
        Essai essai({"creer_demande"});
        // The point_de_vente value is what attaches a loaded element to its point: elements 1 and
        // 2 go under point 40, element 3 under point 41.
        const auto element = [](qint64 id, qint64 point) {
            return QJsonObject{{"id", id}, {"designation", "Kakémono"}, {"quantite", 1}, {"point_de_vente", point}};
        };
        EcranFormulaireTravail *e = essai.ouvrir(test::travail(
            5, {{"statut", "demande"},
                {"type_travail", "habillage_pdv"},
                {"par_point_de_vente", true},
                {"points_de_vente", QJsonArray{QJsonObject{{"id", 40}, {"nom", "Sousse"}},
                                               QJsonObject{{"id", 41}, {"nom", "Sfax"}}}},
                {"elements", QJsonArray{element(1, 40), element(2, 40), element(3, 41)}}}));
        QCOMPARE(e->etat()._points.size(), 2);
        // Un élément déplacé d'un point à l'autre.
        const formulaire::BrouillonPdvPtr sousse = e->etat()._points.at(0);
        const formulaire::BrouillonPdvPtr sfax = e->etat()._points.at(1);
        // The move is made directly on the draft lists, so the cards need a reconstruire before
        // the count can show 2 + 1 = 3.
        sousse->elements.append(sfax->elements.takeFirst());
        e->reconstruire();
        QCOMPARE(e->cartePoint(sousse)->compteElements()->text(), QStringLiteral("éléments à imprimer · 3"));
        QTest::mouseClick(e->cartePoint(sousse)->boutonSupprimer(), Qt::LeftButton);
        QCOMPARE(e->etat()._pointsSupprimes, QList<qint64>{40});
        // Only element 3 is listed, although the deleted card held three. Elements 1 and 2 were
        // loaded under point 40 and go with it, whereas 3 was loaded under point 41, which stays,
        // so it has to be named separately.
        QCOMPARE(e->etat()._elementsSupprimes, QList<qint64>{3});
    }

    // Sur un téléphone (420 de large), un point lié à un magasin et ses cartes d'éléments
    // tiennent dans la largeur de la page, sans rien rogner à droite.
    void pointDeVente_tientDansUnTelephone()
    {
        Essai essai({"creer_demande"});
        // The frame is narrowed before the form opens, so the page is built at phone width from
        // the start and not shrunk afterwards.
        essai.fenetre.cadre.resize(420, 900);
        const QJsonObject magasin{{"id", 12}, {"enseigne", "Carrefour"}, {"nom", "La Marsa"},
                                  {"titre", "Carrefour La Marsa"}, {"gouvernorat", "Tunis"}};
        EcranFormulaireTravail *e = essai.ouvrir(test::travail(
            5, {{"statut", "brief"},
                {"type_travail", "habillage_pdv"},
                {"par_point_de_vente", true},
                {"points_de_vente", QJsonArray{QJsonObject{{"id", 40}, {"nom", "Carrefour La Marsa"},
                                                           {"magasin_detail", magasin}},
                                               QJsonObject{{"id", 41}, {"nom", "Sfax"}}}},
                {"elements", QJsonArray{QJsonObject{{"id", 1}, {"designation", "Kakémono"}, {"largeur_cm", 85},
                                                    {"hauteur_cm", 200}, {"quantite", 2}, {"type_matiere", 7},
                                                    {"point_de_vente", 40}}}}}));
        QVERIFY(e);
        QTRY_VERIFY(e->sectionPoints()->isVisible());
        QScrollArea *zone = nullptr;
        // Climbs from the section through its parents to the scroll area that contains it; the
        // loop stops at the first match, or with zone still null if there is none.
        for (QWidget *w = e->sectionPoints(); w && !zone; w = w->parentWidget())
            zone = qobject_cast<QScrollArea *>(w);
        QVERIFY(zone);
        QTRY_VERIFY(zone->viewport()->width() <= 420);
        QCoreApplication::processEvents();
        // A scroll area does not squeeze its content below that content's minimum width, so a
        // larger hint would mean a part cut off on the right. Pending events are processed first
        // so that the hint and the viewport reflect the finished layout. The message prints both
        // widths on failure.
        QVERIFY2(zone->widget()->minimumSizeHint().width() <= zone->viewport()->width(),
                 qPrintable(QStringLiteral("%1 > %2").arg(zone->widget()->minimumSizeHint().width())
                                .arg(zone->viewport()->width())));
        QVERIFY(e->cartePoint(e->etat()._points.at(0))->magasin()->bande()->isVisible());
        QVERIFY(e->cartePoint(e->etat()._points.at(1))->magasin()->boutonChoisir()->isVisible());
    }

    // The whole path from choosing a store to the finished cards: two sheets read in order, the
    // point linked and named, the furniture offered with a margin, then the resulting elements
    // placed among the existing drafts.
    void magasinChoisi_mobilierRepris()
    {
        Essai essai({"creer_demande"});
        EcranFormulaireTravail *e = essai.ouvrirPointDeVente();
        QVERIFY(e);
        const formulaire::BrouillonPdvPtr p = e->etat()._points.first();
        const formulaire::BrouillonPtr vide = p->elements.at(0);
        const formulaire::BrouillonPtr designe = p->elements.at(1);
        CartePoint *carte = e->cartePoint(p);
        // La fiche du magasin tarde : celle de l'enseigne ne part qu'après sa réponse.
        QElapsedTimer horloge;
        qint64 premiere = -1;
        qint64 seconde = -1;
        const int delai = 300;
        essai.banc.serveur.route("GET", api("magasins/1/"), [&](const test::RequeteRecue &) {
            premiere = horloge.elapsed();
            test::ReponseScriptee r = test::ReponseScriptee::json(ficheMagasin(1));
            // Only the answer for store 1 is held back, by 300 ms. If both sheets were requested
            // together, the two recorded times would be almost equal; requested one after the
            // other, they differ by at least the delay, which is what the check on seconde -
            // premiere verifies.
            r.delaiAvantStatutMs = delai;
            return r;
        });
        essai.banc.serveur.route("GET", api("magasins/2/"), [&](const test::RequeteRecue &) {
            seconde = horloge.elapsed();
            return test::ReponseScriptee::json(ficheMagasin(2));
        });
        // The clock has to be started before the click, since both route handlers read it when
        // their request arrives.
        horloge.start();

        QTRY_VERIFY(carte->magasin()->boutonChoisir()->isVisible());
        QTest::mouseClick(carte->magasin()->boutonChoisir(), Qt::LeftButton);
        QVERIFY(choisirDansLaBanque(essai.fenetre, 1));
        RepriseMobilier *reprise = repriseOuverte(essai.fenetre);
        QVERIFY(reprise);
        QCOMPARE(chemins(essai.banc.serveur.requetes()),
                 (QStringList{api("magasins/"), api("magasins/1/"), api("magasins/2/")}));
        QVERIFY2(seconde - premiere >= delai, "la fiche de l'enseigne est partie avant la réponse du magasin");
        // Le point est lié et prend le titre du magasin ; la fenêtre offre les deux fiches.
        QCOMPARE(p->magasin->titre, QStringLiteral("Carrefour La Marsa"));
        QCOMPARE(p->nom, QStringLiteral("Carrefour La Marsa"));
        QCOMPARE(carte->nom()->text(), QStringLiteral("Carrefour La Marsa"));
        // Two pieces of furniture: the tg from the store's own sheet and the cp from the sheet of
        // its enseigne.
        QCOMPARE(reprise->mobilier().size(), 2);

        QLineEdit *majoration = reprise->champMajoration()->ligne();
        majoration->selectAll();
        QTest::keyClicks(majoration, QStringLiteral("10"));
        // Two pieces of furniture give three elements, because the cp counts once for its length
        // faces and once for its width faces.
        QCOMPARE(reprise->formulaire()->boutonPrincipal()->text(), QStringLiteral("Ajouter 3 éléments"));
        reprise->formulaire()->boutonPrincipal()->click();
        // The point held two drafts. One empty draft leaves and three elements arrive: 2 - 1 + 3 =
        // 4.
        QTRY_COMPARE(p->elements.size(), 4);

        // Le brouillon vide cède sa place ; le brouillon désigné reste devant les repris.
        QCOMPARE(p->elements.at(0), designe);
        QVERIFY(!p->elements.contains(vide));
        QStringList repris;
        for (qsizetype i = 1; i < p->elements.size(); ++i) {
            const formulaire::Brouillon &b = *p->elements.at(i);
            // The four texts are passed to a single arg call, which substitutes them in one pass,
            // so a percent sign inside a designation could not be taken for a placeholder.
            repris.append(QStringLiteral("%1 | %2 × %3 | %4").arg(b.designation, b.largeur, b.hauteur, b.quantite));
        }
        // The 10 cm margin is added once to each dimension, not once per side. The fronton goes
        // from 120 × 30 to 130 × 40. The cp of 120 × 80 × 15 gives length faces of 130 × 25 and
        // width faces of 90 × 25, two of each because opposite faces are equal.
        QCOMPARE(repris, (QStringList{QStringLiteral("TG entrée — fronton | 130 × 40 | 1"),
                                      QStringLiteral("CP — faces longueur | 130 × 25 | 2"),
                                      QStringLiteral("CP — faces largeur | 90 × 25 | 2")}));
        QVERIFY(p->elements.at(1)->notes.contains(QStringLiteral("majorées de 10 cm")));
        QCOMPARE(essai.fenetre.message(), QStringLiteral("3 éléments repris de la banque."));
        QVERIFY(!essai.fenetre.messageErreur());
        // Les cartes suivent : celle du brouillon désigné est gardée, une par élément repris.
        QCOMPARE(carte->compteElements()->text(), QStringLiteral("éléments à imprimer · 4"));
        QVERIFY(e->carte(designe));
        QVERIFY(!e->carte(vide));
        QCOMPARE(e->carte(p->elements.at(3))->enTete()->text(), QStringLiteral("élément 4"));
        QCOMPARE(e->carte(p->elements.at(1))->designation()->text(), QStringLiteral("TG entrée — fronton"));
        QTRY_VERIFY(carte->magasin()->bande()->isVisible());
    }

    // Three ways for a store choice to end without adding elements. lus lists the sheets expected
    // after the bank itself: none for the unmeasured store 3, both when the takeover is cancelled,
    // and only the first when reading fails, since the 404 stops the sequence before store 2. An
    // empty message means that none is awaited.
    void magasinChoisi_pointInchange_data()
    {
        QTest::addColumn<qint64>("magasin");
        QTest::addColumn<int>("statutLecture");
        QTest::addColumn<bool>("annuler");
        QTest::addColumn<QStringList>("lus");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("erreur");
        QTest::newRow("pas encore mesuré")
            << qint64(3) << 200 << false << QStringList{}
            << QStringLiteral("Mobilier de Monoprix Sousse pas encore mesuré : saisissez les éléments à la main.")
            << false;
        QTest::newRow("reprise annulée") << qint64(1) << 200 << true
                                         << QStringList{api("magasins/1/"), api("magasins/2/")} << QString() << false;
        QTest::newRow("lecture échouée") << qint64(1) << 404 << false << QStringList{api("magasins/1/")}
                                         << QStringLiteral("Élément introuvable : il a peut-être été supprimé.")
                                         << true;
    }

    void magasinChoisi_pointInchange()
    {
        QFETCH(qint64, magasin);
        QFETCH(int, statutLecture);
        QFETCH(bool, annuler);
        QFETCH(QStringList, lus);
        QFETCH(QString, message);
        QFETCH(bool, erreur);
        Essai essai({"creer_demande"});
        EcranFormulaireTravail *e = essai.ouvrirPointDeVente();
        QVERIFY(e);
        const formulaire::BrouillonPdvPtr p = e->etat()._points.first();
        const QList<formulaire::BrouillonPtr> avant = p->elements;
        // The name is set before the store is chosen. In magasinChoisi_mobilierRepris the point
        // had no name and took the store's title; here the existing name must survive the link.
        p->nom = QStringLiteral("Boutique du centre");
        e->reconstruire();
        for (const qint64 id : {qint64(1), qint64(2)}) {
            essai.banc.serveur.route("GET", api("magasins/%1/").arg(id),
                                     statutLecture == 200
                                         ? test::ReponseScriptee::json(ficheMagasin(id))
                                         : test::ReponseScriptee::json("{}", statutLecture));
        }

        CartePoint *carte = e->cartePoint(p);
        QTRY_VERIFY(carte->magasin()->boutonChoisir()->isVisible());
        QTest::mouseClick(carte->magasin()->boutonChoisir(), Qt::LeftButton);
        QVERIFY(choisirDansLaBanque(essai.fenetre, magasin));
        if (annuler) {
            RepriseMobilier *reprise = repriseOuverte(essai.fenetre);
            QVERIFY(reprise);
            reprise->formulaire()->boutonAnnuler()->click();
        }
        // Each row needs its own signal that the work is over before the request log is compared.
        // It is the expected message when there is one; for the cancelled takeover it is the
        // disappearance of both the sheet and the dialog.
        if (!message.isEmpty())
            QTRY_COMPARE(essai.fenetre.message(), message);
        else
            QTRY_VERIFY(!essai.fenetre.feuille() && !essai.fenetre.dialogue());
        QCOMPARE(essai.fenetre.messageErreur(), erreur);
        QStringList attendus{api("magasins/")};
        attendus.append(lus);
        QCOMPARE(chemins(essai.banc.serveur.requetes()), attendus);
        // Le magasin reste lié, le nom tapé reste, les brouillons du point n'ont pas bougé.
        QVERIFY(p->magasin);
        QCOMPARE(p->magasin->id, magasin);
        QCOMPARE(p->nom, QStringLiteral("Boutique du centre"));
        // The lists hold shared pointers, so equality means the very same draft objects in the
        // same order, not just drafts with equal content.
        QCOMPARE(p->elements, avant);
        QCOMPARE(carte->compteElements()->text(), QStringLiteral("éléments à imprimer · 2"));
        QVERIFY(e->carte(avant.at(0)));
    }
};

// Supplies main with the application object that the widgets need. The moc output has to be
// included after it because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestFormulaireTravailElements)
#include "tst_formulaire_travail_elements.moc"
