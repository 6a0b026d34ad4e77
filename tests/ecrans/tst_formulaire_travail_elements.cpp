// Les éléments et les points de vente du formulaire d'un travail, dans une vraie fenêtre sur
// le serveur de test : les valeurs calculées qui suivent la saisie sans refaire les éditeurs,
// les règles de la carte selon l'étape, les points de vente et leurs comptes, le magasin lié.

#include "ecrans/formulaire_travail.h"

#include "support/fenetre_essai.h"
#include "widgets/champs.h"
#include "widgets/chrome.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

using formulaire::Brouillon;
using formulaire::BrouillonPdv;
using formulaire::CarteElement;
using formulaire::CartePoint;

namespace {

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

test::Banc *bancCommun = nullptr;

// Un choix dans une liste, comme à la souris : l'entrée puis le signal du choix.
void choisir(QComboBox *liste, int index)
{
    liste->setCurrentIndex(index);
    Q_EMIT liste->activated(index);
}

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

struct Essai {
    test::Banc &banc = *bancCommun;
    test::Fenetre fenetre;

    explicit Essai(const QStringList &codes)
    {
        banc.connecte(test::utilisateur(7, {{"droits", droits(codes)}}));
        banc.serveur.parDefaut(test::ReponseScriptee::json(R"({"detail":"Introuvable."})", 404));
        auto &s = banc.serveur;
        s.route("GET", api("clients/"), test::ReponseScriptee::json(R"([{"id":3,"nom":"Café Zitouna"}])"));
        s.route("GET", api("stock/articles/"),
                test::ReponseScriptee::json(
                    R"([{"id":1,"designation":"Bâche 320","type":7,"type_nom":"Bâche","forme":"rouleau",)"
                    R"("imprimable":true,"laize_cm":320,"stock":200}])"));
        s.route("GET", api("machines/"),
                test::ReponseScriptee::json(R"([{"id":2,"nom":"Grande laize","nom_court":"GL","laize_max_cm":330}])"));
        s.route("GET", api("equipe/"), test::ReponseScriptee::json(R"([{"id":7,"nom":"Léa Ben Salah"}])"));
        s.route("GET", api("stock/fournisseurs/"), test::ReponseScriptee::json("[]"));
        banc.serveur.oublier();
    }

    EcranFormulaireTravail *ouvrir(std::optional<modeles::Travail> travail = std::nullopt)
    {
        ouvrirSans(fenetre.accueil, banc.services(), std::move(travail));
        auto *e = qobject_cast<EcranFormulaireTravail *>(fenetre.navigateur->pageCourante());
        if (!e || !test::attendreQue([e] { return e->references().has_value(); }))
            qWarning("le formulaire ne s'est pas chargé");
        return e;
    }
};

} // namespace

class TestFormulaireTravailElements : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { bancCommun = new test::Banc; }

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
        QCOMPARE(carte->resume()->text(), QStringLiteral("Surface <b>0,5 m²</b>"));
        QLineEdit *quantite = carte->quantite()->ligne();
        quantite->setFocus();
        quantite->selectAll();
        QTest::keyClicks(quantite, QStringLiteral("2"));
        QCOMPARE(QApplication::focusWidget(), quantite);
        QCOMPARE(carte->resume()->text(), QStringLiteral("Surface <b>1 m²</b>"));

        // La matière choisie : la laize, la machine et le besoin viennent du calcul.
        QCOMPARE(carte->aideMatiere()->text(), QStringLiteral("Choisissez le type : la laize est choisie "
                                                              "automatiquement"));
        choisir(carte->matiere(), 1);
        QCOMPARE(b->typeMatiere, std::optional<qint64>(7));
        QCOMPARE(carte->aideMatiere()->text(), QStringLiteral("Laize retenue : 3,2 m"));
        QVERIFY(carte->erreurMatiere()->isHidden());
        QCOMPARE(carte->machine()->itemText(0), QStringLiteral("Automatique · Grande laize"));
        QVERIFY(carte->resume()->text().contains(QStringLiteral("Matière <b>≈ ")));
        const QString avant = carte->resume()->text();
        hauteur->setFocus();
        QTest::keyClick(hauteur, Qt::Key_Backspace);
        QTest::keyClicks(hauteur, QStringLiteral("200"));
        QCOMPARE(QApplication::focusWidget(), hauteur);
        QCOMPARE(hauteur->text(), QStringLiteral("5200"));
        QVERIFY(carte->resume()->text() != avant);

        // Imposer la machine, puis revenir à l'automatique.
        choisir(carte->machine(), 1);
        QVERIFY(b->machineImposee);
        QCOMPARE(carte->aideMachine()->text(), QStringLiteral("Imposée : la laize est choisie pour cette machine"));
        QCOMPARE(carte->machine()->itemText(0), QStringLiteral("Automatique (selon la laize)"));
    }

    void finitions_etSousTraitance()
    {
        Essai essai({"creer_demande"});
        EcranFormulaireTravail *e = essai.ouvrir();
        QTest::mouseClick(e->boutonAjouterElement(), Qt::LeftButton);
        const formulaire::BrouillonPtr b = e->etat()._elements.first();
        CarteElement *carte = e->carte(b);
        QVERIFY(!carte->sousTraitance()->finitionsSousTraitees());
        QTest::mouseClick(carte->finitions()->puces().at(0), Qt::LeftButton);
        const QString code = b->finitions.value(0);
        QVERIFY(!code.isEmpty());
        QVERIFY(carte->sousTraitance()->finitionsSousTraitees());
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
        QVERIFY(e->etat()._elementsSupprimes.isEmpty());
    }

    void carte_reglesSelonLEtape_data()
    {
        QTest::addColumn<QString>("statut");
        QTest::addColumn<bool>("modifiable");
        QTest::addColumn<bool>("ajout");
        QTest::addColumn<bool>("repartition");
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
        const formulaire::BrouillonPdvPtr p = e->etat()._points.at(1);
        CartePoint *carte = e->cartePoint(p);
        QCOMPARE(carte->enTete()->text(), QStringLiteral("point de vente 2"));
        QCOMPARE(carte->compteElements()->text(), QStringLiteral("éléments à imprimer · 0"));
        QTRY_VERIFY(carte->magasin()->boutonChoisir()->isVisible());
        QTest::mouseClick(carte->boutonAjouterElement(), Qt::LeftButton);
        QTest::mouseClick(carte->boutonAjouterElement(), Qt::LeftButton);
        QCOMPARE(carte->compteElements()->text(), QStringLiteral("éléments à imprimer · 2"));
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
        sousse->elements.append(sfax->elements.takeFirst());
        e->reconstruire();
        QCOMPARE(e->cartePoint(sousse)->compteElements()->text(), QStringLiteral("éléments à imprimer · 3"));
        QTest::mouseClick(e->cartePoint(sousse)->boutonSupprimer(), Qt::LeftButton);
        QCOMPARE(e->etat()._pointsSupprimes, QList<qint64>{40});
        QCOMPARE(e->etat()._elementsSupprimes, QList<qint64>{3});
    }
};

QTEST_MAIN(TestFormulaireTravailElements)
#include "tst_formulaire_travail_elements.moc"
