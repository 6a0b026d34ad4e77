// La fiche d'un travail, ouverte comme le fait l'application, sur le serveur de test : ce que
// son corps, son cadre d'action et son menu montrent selon les droits et l'étape, et ce que
// font ses actions.

#include "ecrans/travail.h"

#include "bureau.h"
#include "ecrans/brief.h"
#include "ecrans/formulaire_travail.h"
#include "ecrans/impression.h"
#include "ecrans/sous_traitance.h"
#include "navigation.h"
#include "outils/format.h"
#include "push.h"
#include "support/environnement.h"
#include "support/selecteurs_factices.h"
#include "theme.h"
#include "widgets/actions.h"
#include "widgets/bons_livraison.h"
#include "widgets/communs.h"
#include "widgets/depot_bat.h"
#include "widgets/navigateur.h"
#include "widgets/sections_travail.h"

#include "support/aide_fiche.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTest>
#include <QVBoxLayout>

using test::fiche;
using test::ficheJson;
using test::textesDe;
using test::visible;
using modeles::Travail;

namespace {

QJsonArray droits(const QStringList &codes)
{
    QJsonArray tableau;
    for (const QString &code : codes)
        tableau.append(code);
    return tableau;
}

QString cheminTravail(qint64 id, const QString &suite = {})
{
    return QStringLiteral("/api/v1/travaux/%1/").arg(id) + suite;
}

// Le client et la session vivent toute l'exécution, comme dans l'application : une réponse
// qui arrive après la fin d'un essai ne trouve plus sa vue, et rien d'autre.
// Posé par initTestCase, pour tous les essais.
test::Environnement *environnementCommun = nullptr;

test::Environnement &environnement()
{
    return *environnementCommun;
}

// La fenêtre de l'application réduite à sa pile de pages, la fiche poussée par ouvrirTravail.
struct Banc {
    test::Environnement &env = environnement();
    ModeBureau cadre;
    Navigateur *navigateur = nullptr;
    QWidget *accueil = nullptr;
    QJsonObject travail;
    qint64 id = 0;
    int _relectures = 0;

    Banc(const QStringList &codes, QJsonObject json) : travail(std::move(json)), id(travail.value(QStringLiteral("id")).toInteger())
    {
        env.connecte(test::utilisateur(7, {{QStringLiteral("droits"), droits(codes)}}));
        env.serveur.oublier();
        env.lanceur.liens.clear();
        env.lanceur.fichiersOuverts.clear();
        env.lanceur.dossiersMontres.clear();
        repondre(travail);
        auto *disposition = new QVBoxLayout(&cadre);
        disposition->setContentsMargins(0, 0, 0, 0);
        navigateur = new Navigateur;
        disposition->addWidget(navigateur);
        accueil = new QWidget;
        navigateur->definirRacine(accueil);
        cadre.resize(800, 1000);
        cadre.show();
    }

    void repondre(const QJsonObject &json)
    {
        env.serveur.route("GET", cheminTravail(id), test::ReponseScriptee::json(test::texteJson(json)));
    }

    // Ouvre la fiche comme l'application ; `attendre` : jusqu'au travail montré.
    EcranTravail *ouvrir(bool attendre = true)
    {
        ouvrirTravail(accueil, env.services(), id);
        auto *ecran = qobject_cast<EcranTravail *>(navigateur->pageCourante());
        if (attendre && !test::attendreQue([ecran] { return ecran->travail().has_value(); }))
            qWarning("la fiche ne s'est pas chargée");
        return ecran;
    }

    // Relit la fiche par l'actualisation, sous un titre neuf, et attend qu'elle le montre :
    // tout ce que la fiche a envoyé avant est alors arrivé au serveur.
    void relire(EcranTravail *ecran)
    {
        const QString titre = QStringLiteral("Relecture %1").arg(++_relectures);
        repondre(test::fusion(travail, {{QStringLiteral("titre"), titre}}));
        actualisation()->declencher();
        if (!test::attendreQue([&] { return ecran->travail() && ecran->travail()->titre == titre; }))
            qWarning("la fiche ne s'est pas relue");
    }

    int lectures() const
    {
        int n = 0;
        for (const test::RequeteRecue &requete : env.serveur.requetes())
            n += requete.methode == "GET" && requete.chemin == cheminTravail(id);
        return n;
    }

    QList<test::RequeteRecue> envois() const
    {
        QList<test::RequeteRecue> resultat;
        for (const test::RequeteRecue &requete : env.serveur.requetes()) {
            if (requete.methode != "GET")
                resultat.append(requete);
        }
        return resultat;
    }
};

QStringList nomsCorps(const EcranTravail *ecran)
{
    QStringList noms;
    for (const QWidget *vue : ecran->vuesCorps())
        noms.append(vue->objectName());
    return noms;
}

// Les entrées du menu montré, un séparateur écrit « — ».
QStringList entreesMontrees(const EcranTravail *ecran)
{
    QStringList entrees;
    for (const QAction *action : ecran->menu()->actions())
        entrees.append(action->isSeparator() ? QStringLiteral("—") : action->text());
    return entrees;
}

QAction *entree(const EcranTravail *ecran, const QString &valeur)
{
    for (QAction *action : ecran->menu()->actions()) {
        if (action->data().toString() == valeur)
            return action;
    }
    return nullptr;
}

QWidget *corps(const EcranTravail *ecran, const QString &nom)
{
    for (QWidget *vue : ecran->vuesCorps()) {
        if (vue->objectName() == nom)
            return vue;
    }
    return nullptr;
}

QString texteBarre(const QWidget *vue)
{
    const BarreMessage *barre = BarreMessage::de(vue);
    return barre ? barre->texte() : QString();
}

QJsonObject actions(const QJsonArray &liste)
{
    return {{QStringLiteral("actions"), liste}};
}

QJsonObject action(const QString &code, const QString &libelle, const QString &style = QStringLiteral("primaire"),
                   const QStringList &blocages = {})
{
    return {{QStringLiteral("code"), code},
            {QStringLiteral("libelle"), libelle},
            {QStringLiteral("style"), style},
            {QStringLiteral("blocages"), droits(blocages)}};
}

} // namespace

class TestTravail : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        appliquerTheme(*qobject_cast<QApplication *>(QCoreApplication::instance()));
        _environnement = std::make_unique<test::Environnement>();
        environnementCommun = _environnement.get();
    }

    // Les pages fermées avec la fenêtre d'un essai rendent la main à ceux qui les attendaient.
    void cleanup() { QCoreApplication::sendPostedEvents(); }

    // --- règles -----------------------------------------------------------

    void peutModifier_data()
    {
        QTest::addColumn<QStringList>("droits");
        QTest::addColumn<QString>("statut");
        QTest::addColumn<bool>("attendu");
        for (const char *droit : {"creer_demande", "noter_devis", "preparer_brief", "imprimer"})
            QTest::addRow("%s", droit) << QStringList{QString::fromLatin1(droit)} << QStringLiteral("finition") << true;
        QTest::newRow("sans droit utile") << QStringList{QStringLiteral("poser"), QStringLiteral("voir_montants")}
                                          << QStringLiteral("finition") << false;
        for (const char *statut : {"facture", "perdu", "annule"})
            QTest::addRow("clos : %s", statut) << QStringList{QStringLiteral("creer_demande")} << QString::fromLatin1(statut)
                                               << false;
    }

    void peutModifier()
    {
        QFETCH(QStringList, droits);
        QFETCH(QString, statut);
        QFETCH(bool, attendu);
        const modeles::Moi moi = modeles::Moi::json(test::utilisateur(1, {{QStringLiteral("droits"), ::droits(droits)}}));
        QCOMPARE(EcranTravail::peutModifier(moi, fiche(QStringLiteral("finition"), {{QStringLiteral("statut"), statut}})),
                 attendu);
    }

    void consigne_data()
    {
        QTest::addColumn<Travail>("travail");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("phrase");

        const Travail impression = fiche(QStringLiteral("pret_impression"));
        QTest::newRow("impression sur deux machines, sans doublon")
            << impression << QStringLiteral("demarrer_impression")
            << QStringLiteral("Le brief est approuvé. Vérifiez la matière puis lancez l’impression sur Mimaki et HP Latex.");
        {
            // Une machine au nom court vide n'est pas nommée.
            QJsonArray elements = ficheJson(QStringLiteral("pret_impression")).value(QStringLiteral("elements")).toArray();
            QJsonObject premier = elements.at(0).toObject();
            premier.insert(QStringLiteral("machine_detail"), QJsonObject{{QStringLiteral("nom_court"), QString()}});
            elements.replace(0, premier);
            QTest::newRow("impression, une machine sans nom court")
                << fiche(QStringLiteral("pret_impression"), {{QStringLiteral("elements"), elements}})
                << QStringLiteral("demarrer_impression")
                << QStringLiteral("Le brief est approuvé. Vérifiez la matière puis lancez l’impression sur HP Latex et Mimaki.");
        }
        QTest::newRow("impression sans machine")
            << fiche(QStringLiteral("bat_production")) << QStringLiteral("demarrer_impression")
            << QStringLiteral("Le brief est approuvé. Vérifiez la matière puis lancez l’impression.");
        const Travail pose = fiche(QStringLiteral("pose"));
        QTest::newRow("pose planifiée")
            << pose << QStringLiteral("terminer_pose")
            << QStringLiteral("Pose ") + Format::rendezVous(*pose.date_pose)
                   + QStringLiteral(" · Avenue Habib Bourguiba, Sousse.");
        QTest::newRow("pose à planifier, sans lieu")
            << fiche(QStringLiteral("pose"), {{QStringLiteral("date_pose"), QJsonValue::Null},
                                              {QStringLiteral("lieu_pose"), QString()}})
            << QStringLiteral("demarrer_pose") << QStringLiteral("Pose à planifier.");
        QTest::newRow("BAT signé déposé")
            << fiche(QStringLiteral("bat_client")) << QStringLiteral("valider_bat")
            << QStringLiteral("La photo du BAT signé est déposée : confirmez la signature du client.");
        QTest::newRow("BAT à faire signer, sans BAT")
            << fiche(QStringLiteral("demande")) << QStringLiteral("corriger_bat")
            << QStringLiteral("Le BAT est imprimé : faites-le signer par le client, puis déposez la photo du BAT signé.");
        QTest::newRow("brief après un BAT validé")
            << fiche(QStringLiteral("bat_client"),
                     {{QStringLiteral("bats"), QJsonArray{QJsonObject{{QStringLiteral("version"), 3},
                                                                      {QStringLiteral("decision"), QStringLiteral("valide")}}}}})
            << QStringLiteral("envoyer_brief")
            << QStringLiteral("Le BAT est validé : complétez le brief d’impression puis envoyez-le à la direction.");
        QTest::newRow("brief sans BAT validé")
            << fiche(QStringLiteral("bat_client")) << QStringLiteral("envoyer_brief")
            << QStringLiteral("Complétez le brief d’impression puis envoyez-le à la direction.");
        QTest::newRow("lancement sans devis")
            << fiche(QStringLiteral("demande")) << QStringLiteral("refuser_lancement")
            << QStringLiteral("Travail sans devis : approuvez le lancement pour que le BAT soit préparé, ou refusez-le "
                              "avec un motif.");
        QTest::newRow("lancement avec devis")
            << pose << QStringLiteral("approuver_lancement")
            << QStringLiteral("Le devis est validé par le client : approuvez le lancement pour que le BAT soit préparé, ou "
                              "refusez-le avec un motif.");
        QTest::newRow("devis attendu")
            << pose << QStringLiteral("valider_devis") << QStringLiteral("Le devis D-2030-090 attend la réponse du client.");
        QTest::newRow("brief par point de vente")
            << fiche(QStringLiteral("brief_points")) << QStringLiteral("refuser_brief")
            << QStringLiteral("Le brief attend votre décision, point de vente par point de vente : le dernier décidé "
                              "approuve le brief, ou le renvoie pour correction.");
        QTest::newRow("brief du travail entier")
            << impression << QStringLiteral("approuver_brief") << QStringLiteral("Le brief attend votre décision.");
        QTest::newRow("facturer")
            << pose << QStringLiteral("facturer")
            << QStringLiteral("Le travail est livré : faites la facture hors de l’application, puis notez ses références.");
        QTest::newRow("code inconnu") << pose << QStringLiteral("sans_devis")
                                      << QStringLiteral("Une action vous attend sur ce travail.");
    }

    void consigne()
    {
        QFETCH(Travail, travail);
        QFETCH(QString, code);
        QFETCH(QString, phrase);
        QCOMPARE(EcranTravail::consigne(travail, code), phrase);
    }

    // --- corps ------------------------------------------------------------

    void corps_vues_data()
    {
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QJsonObject>("plus");
        QTest::addColumn<QStringList>("droits");
        QTest::addColumn<QStringList>("vues");

        QTest::newRow("demande, sans droit")
            << QStringLiteral("demande") << QJsonObject{} << QStringList{}
            << QStringList{QStringLiteral("enTete"), QStringLiteral("cadreAction"), QStringLiteral("sectionElements"),
                           QStringLiteral("sectionMatiere"), QStringLiteral("sectionBrief"),
                           QStringLiteral("sectionHistorique")};
        for (const char *droit : {"noter_devis", "marquer_facture", "voir_montants"})
            QTest::addRow("demande, %s : le devis", droit)
                << QStringLiteral("demande") << QJsonObject{} << QStringList{QString::fromLatin1(droit)}
                << QStringList{QStringLiteral("enTete"), QStringLiteral("cadreAction"), QStringLiteral("sectionElements"),
                               QStringLiteral("sectionMatiere"), QStringLiteral("sectionBrief"),
                               QStringLiteral("sectionDevis"), QStringLiteral("sectionHistorique")};
        QTest::newRow("finition : les plaques attendues")
            << QStringLiteral("finition") << QJsonObject{} << QStringList{}
            << QStringList{QStringLiteral("enTete"), QStringLiteral("cadreAction"), QStringLiteral("sectionPlaques"),
                           QStringLiteral("sectionElements"), QStringLiteral("sectionMatiere"),
                           QStringLiteral("sectionBrief"), QStringLiteral("sectionHistorique")};
        QTest::newRow("finition, bons de livraison")
            << QStringLiteral("finition") << QJsonObject{} << QStringList{QStringLiteral("editer_bl")}
            << QStringList{QStringLiteral("enTete"), QStringLiteral("cadreAction"), QStringLiteral("sectionBonsLivraison"),
                           QStringLiteral("sectionPlaques"), QStringLiteral("sectionElements"),
                           QStringLiteral("sectionMatiere"), QStringLiteral("sectionBrief"),
                           QStringLiteral("sectionHistorique")};
        QTest::newRow("finition bloquée pour une autre raison")
            << QStringLiteral("finition")
            << actions({action(QStringLiteral("terminer_finition"), QStringLiteral("Finition terminée"),
                               QStringLiteral("primaire"), {QStringLiteral("Attendez la livraison des plaques.")})})
            << QStringList{}
            << QStringList{QStringLiteral("enTete"), QStringLiteral("cadreAction"), QStringLiteral("sectionElements"),
                           QStringLiteral("sectionMatiere"), QStringLiteral("sectionBrief"),
                           QStringLiteral("sectionHistorique")};
        QTest::newRow("plaques demandées hors finition")
            << QStringLiteral("finition") << QJsonObject{{QStringLiteral("statut"), QStringLiteral("livraison_pose")}}
            << QStringList{}
            << QStringList{QStringLiteral("enTete"), QStringLiteral("cadreAction"), QStringLiteral("sectionElements"),
                           QStringLiteral("sectionMatiere"), QStringLiteral("sectionBrief"),
                           QStringLiteral("sectionHistorique")};
        QTest::newRow("pose : justificatif et pose")
            << QStringLiteral("pose") << QJsonObject{} << QStringList{QStringLiteral("poser")}
            << QStringList{QStringLiteral("enTete"), QStringLiteral("cadreAction"), QStringLiteral("sectionJustificatif"),
                           QStringLiteral("sectionElements"), QStringLiteral("sectionBrief"), QStringLiteral("sectionPose"),
                           QStringLiteral("sectionHistorique")};
        QTest::newRow("pose : après le justificatif, les bons de livraison")
            << QStringLiteral("pose") << QJsonObject{} << QStringList{QStringLiteral("editer_bl")}
            << QStringList{QStringLiteral("enTete"), QStringLiteral("cadreAction"), QStringLiteral("sectionJustificatif"),
                           QStringLiteral("sectionBonsLivraison"), QStringLiteral("sectionElements"),
                           QStringLiteral("sectionBrief"), QStringLiteral("sectionPose"),
                           QStringLiteral("sectionHistorique")};
        QTest::newRow("facturé : pas de cadre, les coûts")
            << QStringLiteral("facture") << QJsonObject{} << QStringList{QStringLiteral("marquer_facture")}
            << QStringList{QStringLiteral("enTete"), QStringLiteral("sectionJustificatif"),
                           QStringLiteral("sectionElements"), QStringLiteral("sectionCoutDeRevient"),
                           QStringLiteral("sectionBrief"), QStringLiteral("sectionDevis"),
                           QStringLiteral("sectionHistorique")};
        QTest::newRow("seulement annuler et rouvrir : pas de cadre")
            << QStringLiteral("demande")
            << actions({action(QStringLiteral("annuler"), QStringLiteral("Annuler le travail"), QStringLiteral("danger")),
                        action(QStringLiteral("reouvrir"), QStringLiteral("Rouvrir le travail"))})
            << QStringList{}
            << QStringList{QStringLiteral("enTete"), QStringLiteral("sectionElements"), QStringLiteral("sectionMatiere"),
                           QStringLiteral("sectionBrief"), QStringLiteral("sectionHistorique")};
    }

    void corps_vues()
    {
        QFETCH(QString, nom);
        QFETCH(QJsonObject, plus);
        QFETCH(QStringList, droits);
        QFETCH(QStringList, vues);
        Banc banc(droits, ficheJson(nom, plus));
        EcranTravail *ecran = banc.ouvrir();
        QVERIFY(ecran);
        QCOMPARE(nomsCorps(ecran), vues);
        QCOMPARE(ecran->barre()->titre()->text(), ecran->travail()->reference);
    }

    void sousTraitance_data()
    {
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QStringList>("droits");
        QTest::addColumn<bool>("offerte");
        QTest::newRow("finition, demandes") << QStringLiteral("finition") << QStringList{QStringLiteral("creer_demande")} << true;
        QTest::newRow("finition, briefs") << QStringLiteral("finition") << QStringList{QStringLiteral("preparer_brief")} << true;
        QTest::newRow("finition, impression seule") << QStringLiteral("finition") << QStringList{QStringLiteral("imprimer")}
                                                    << false;
        QTest::newRow("éléments encore modifiables") << QStringLiteral("bat_client")
                                                     << QStringList{QStringLiteral("creer_demande")} << false;
        QTest::newRow("travail clos") << QStringLiteral("facture") << QStringList{QStringLiteral("creer_demande")} << false;
    }

    void sousTraitance()
    {
        QFETCH(QString, nom);
        QFETCH(QStringList, droits);
        QFETCH(bool, offerte);
        Banc banc(droits, ficheJson(nom));
        EcranTravail *ecran = banc.ouvrir();
        QWidget *elements = corps(ecran, QStringLiteral("sectionElements"));
        QVERIFY(elements);
        const QList<QToolButton *> boutons = elements->findChildren<QToolButton *>(QStringLiteral("sousTraiter"));
        QCOMPARE(!boutons.isEmpty(), offerte);
        if (!offerte)
            return;
        boutons.first()->click();
        QVERIFY(test::attendreQue([&] { return banc.cadre.findChild<FormulaireSousTraitance *>() != nullptr; }));
        QCOMPARE(banc.cadre.findChild<FormulaireSousTraitance *>()->element().id, 101);
    }

    // --- cadre d'action ---------------------------------------------------

    void cadre_lignes_data()
    {
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QJsonObject>("plus");
        QTest::addColumn<QStringList>("droits");
        QTest::addColumn<QStringList>("lignes");

        QTest::newRow("devis bloqué, à compléter")
            << QStringLiteral("demande") << QJsonObject{} << QStringList{QStringLiteral("creer_demande")}
            << QStringList{QStringLiteral("à vous de jouer"),
                           QStringLiteral("Préparez le devis hors de l’application, puis notez son numéro, sa date et son "
                                          "montant."),
                           QStringLiteral("▲ Ajoutez au moins un élément."), QStringLiteral("Compléter le travail"),
                           QStringLiteral("Envoyer le devis…"), QStringLiteral("Sans devis…")};
        QTest::newRow("devis bloqué, sans droit de modifier")
            << QStringLiteral("demande") << QJsonObject{} << QStringList{QStringLiteral("voir_montants")}
            << QStringList{QStringLiteral("à vous de jouer"),
                           QStringLiteral("Préparez le devis hors de l’application, puis notez son numéro, sa date et son "
                                          "montant."),
                           QStringLiteral("▲ Ajoutez au moins un élément."), QStringLiteral("Envoyer le devis…"),
                           QStringLiteral("Sans devis…")};
        QTest::newRow("seulement des actions secondaires")
            << QStringLiteral("demande")
            << actions({action(QStringLiteral("sans_devis"), QStringLiteral("Sans devis"), QStringLiteral("secondaire"),
                               {QStringLiteral("Motif manquant.")}),
                        action(QStringLiteral("envoyer_devis"), QStringLiteral("Envoyer"), QStringLiteral("secondaire"))})
            << QStringList{QStringLiteral("creer_demande")}
            << QStringList{QStringLiteral("à vous de jouer"), QStringLiteral("Une action vous attend sur ce travail."),
                           QStringLiteral("Sans devis…"), QStringLiteral("Envoyer…")};
        QTest::newRow("une raison commune, listée une fois")
            << QStringLiteral("demande")
            << actions({action(QStringLiteral("envoyer_devis"), QStringLiteral("Envoyer le devis"), QStringLiteral("primaire"),
                               {QStringLiteral("A."), QStringLiteral("B.")}),
                        action(QStringLiteral("demander_lancement"), QStringLiteral("Demander le lancement"),
                               QStringLiteral("primaire"), {QStringLiteral("B."), QStringLiteral("C.")})})
            << QStringList{QStringLiteral("noter_devis")}
            << QStringList{QStringLiteral("à vous de jouer"),
                           QStringLiteral("Préparez le devis hors de l’application, puis notez son numéro, sa date et son "
                                          "montant."),
                           QStringLiteral("▲ A.\n▲ B.\n▲ C."), QStringLiteral("Compléter le travail"),
                           QStringLiteral("Envoyer le devis"), QStringLiteral("Demander le lancement")};
        QTest::newRow("BAT à imprimer : la case")
            << QStringLiteral("bat_production") << QJsonObject{} << QStringList{QStringLiteral("imprimer")}
            << QStringList{QStringLiteral("à vous de jouer"),
                           QStringLiteral("Imprimez le BAT, puis cochez « BAT prêt » : le commercial le fera signer par le "
                                          "client."),
                           QStringLiteral("BAT prêt"), QStringLiteral("Le BAT est imprimé : le commercial est prévenu.")};
        QTest::newRow("brief à examiner")
            << QStringLiteral("brief_points") << QJsonObject{} << QStringList{QStringLiteral("approuver_brief")}
            << QStringList{QStringLiteral("à vous de jouer"),
                           QStringLiteral("Le brief attend votre décision, point de vente par point de vente : le dernier "
                                          "décidé approuve le brief, ou le renvoie pour correction."),
                           QStringLiteral("▲ Un point de vente est à corriger."),
                           QStringLiteral("Examiner le brief et décider"), QStringLiteral("Renvoyer le brief…"),
                           QStringLiteral("Refuser le brief…")};
        QTest::newRow("impression en cours")
            << QStringLiteral("pret_impression")
            << actions({action(QStringLiteral("terminer_impression"), QStringLiteral("Terminer l’impression"))})
            << QStringList{QStringLiteral("imprimer")}
            << QStringList{QStringLiteral("à vous de jouer"),
                           QStringLiteral("Impression en cours : cochez les pièces imprimées et la matière utilisée."),
                           QStringLiteral("Ouvrir l'impression")};
    }

    void cadre_lignes()
    {
        QFETCH(QString, nom);
        QFETCH(QJsonObject, plus);
        QFETCH(QStringList, droits);
        QFETCH(QStringList, lignes);
        Banc banc(droits, ficheJson(nom, plus));
        EcranTravail *ecran = banc.ouvrir();
        QWidget *cadre = corps(ecran, QStringLiteral("cadreAction"));
        QVERIFY(cadre);
        QCOMPARE(textesDe(cadre), lignes);
        for (QPushButton *bouton : cadre->findChildren<QPushButton *>())
            QVERIFY2(bouton->isEnabled(), qPrintable(bouton->text()));
    }

    void cadre_danger()
    {
        Banc banc({QStringLiteral("approuver_brief")}, ficheJson(QStringLiteral("brief_points")));
        EcranTravail *ecran = banc.ouvrir();
        auto *refuser = ecran->findChild<QPushButton *>(QStringLiteral("action_refuser_brief"));
        auto *renvoyer = ecran->findChild<QPushButton *>(QStringLiteral("action_renvoyer_brief"));
        QVERIFY(refuser && renvoyer);
        QVERIFY(refuser->styleSheet().contains(couleurs::rouge.name()));
        QVERIFY(renvoyer->styleSheet().isEmpty());
        QCOMPARE(refuser->property("genre").toString(), QStringLiteral("contour"));
    }

    void cadre_depotBat_data()
    {
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QStringList>("droits");
        QTest::addColumn<bool>("depot");
        QTest::newRow("BAT client, droit de noter") << QStringLiteral("bat_client")
                                                    << QStringList{QStringLiteral("noter_bat_client")} << true;
        QTest::newRow("BAT client, sans le droit") << QStringLiteral("bat_client") << QStringList{QStringLiteral("creer_demande")}
                                                   << false;
        QTest::newRow("autre étape") << QStringLiteral("bat_production") << QStringList{QStringLiteral("noter_bat_client")}
                                     << false;
    }

    void cadre_depotBat()
    {
        QFETCH(QString, nom);
        QFETCH(QStringList, droits);
        QFETCH(bool, depot);
        Banc banc(droits, ficheJson(nom));
        EcranTravail *ecran = banc.ouvrir();
        QWidget *cadre = corps(ecran, QStringLiteral("cadreAction"));
        QVERIFY(cadre);
        QCOMPARE(cadre->findChild<DepotBat *>() != nullptr, depot);
    }

    // --- actions ----------------------------------------------------------

    void action_bloquee()
    {
        // Le bouton d'une action bloquée répond : il dit pourquoi, et rien ne part.
        Banc banc({QStringLiteral("creer_demande")},
                  ficheJson(QStringLiteral("demande"),
                            actions({action(QStringLiteral("envoyer_devis"), QStringLiteral("Envoyer le devis"),
                                            QStringLiteral("primaire"),
                                            {QStringLiteral("Ajoutez au moins un élément."),
                                             QStringLiteral("Précisez le client.")})})));
        EcranTravail *ecran = banc.ouvrir();
        auto *bouton = ecran->findChild<QPushButton *>(QStringLiteral("action_envoyer_devis"));
        QVERIFY(bouton && bouton->isEnabled());
        bouton->click();
        QVERIFY(test::attendreQue([&] { return !texteBarre(ecran).isEmpty(); }));
        QCOMPARE(texteBarre(ecran), QStringLiteral("Ajoutez au moins un élément.\nPrécisez le client."));
        QVERIFY(BarreMessage::de(ecran)->erreur());
        QVERIFY(banc.envois().isEmpty());
    }

    void action_batPret()
    {
        Banc banc({QStringLiteral("imprimer")}, ficheJson(QStringLiteral("bat_production")));
        const QJsonObject apres = ficheJson(QStringLiteral("bat_production"),
                                            {{QStringLiteral("statut"), QStringLiteral("bat_client")},
                                             {QStringLiteral("statut_libelle"), QStringLiteral("BAT client")},
                                             {QStringLiteral("numero_etape"), 6},
                                             {QStringLiteral("actions"), QJsonArray{}}});
        banc.env.serveur.route("POST", cheminTravail(banc.id, QStringLiteral("transitions/bat_pret/")),
                               test::ReponseScriptee::json(test::texteJson(apres)));
        EcranTravail *ecran = banc.ouvrir();
        auto *tuile = ecran->findChild<CaseBatPret *>();
        QVERIFY(tuile);
        // Le serveur, désormais, envoie le travail à sa nouvelle étape.
        banc.repondre(apres);
        const int lectures = banc.lectures();
        tuile->caseACocher()->click();
        QVERIFY(tuile->occupe());
        QVERIFY(tuile->caseACocher()->isChecked());
        // Un second appui pendant l'attente ne relance rien.
        tuile->caseACocher()->click();
        QVERIFY(test::attendreQue([&] { return ecran->travail()->statut == u"bat_client"; }));
        QCOMPARE(banc.envois().size(), 1);
        QCOMPARE(test::objetJson(banc.envois().first().corps), QJsonObject{});
        QVERIFY(!corps(ecran, QStringLiteral("cadreAction")));
        QCOMPARE(texteBarre(ecran), texteEtapeMiseAJour);
        // L'actualisation qui suit l'action relit aussi la fiche.
        QVERIFY(test::attendreQue([&] { return banc.lectures() > lectures; }));
    }

    void action_demarrerImpression()
    {
        Banc banc({QStringLiteral("imprimer")}, ficheJson(QStringLiteral("pret_impression")));
        const QJsonObject apres = ficheJson(QStringLiteral("pret_impression"),
                                            {{QStringLiteral("statut"), QStringLiteral("impression")},
                                             {QStringLiteral("actions"), QJsonArray{}}});
        banc.env.serveur.route("POST", cheminTravail(banc.id, QStringLiteral("transitions/demarrer_impression/")),
                               test::ReponseScriptee::json(test::texteJson(apres)));
        EcranTravail *ecran = banc.ouvrir();
        banc.repondre(apres);
        ecran->findChild<QPushButton *>(QStringLiteral("action_demarrer_impression"))->click();
        QVERIFY(test::attendreQue([&] { return qobject_cast<EcranImpression *>(banc.navigateur->pageCourante()); }));
        auto *impression = qobject_cast<EcranImpression *>(banc.navigateur->pageCourante());
        QCOMPARE(impression->travail(), banc.id);
        QCOMPARE(ecran->travail()->statut, QStringLiteral("impression"));
        QVERIFY(test::attendreQue([&] { return banc.lectures() >= 2; }));
        const int lectures = banc.lectures();
        Navigateur::fermer(impression);
        QVERIFY(test::attendreQue([&] { return banc.lectures() == lectures + 1; }));
        QCOMPARE(banc.navigateur->pageCourante(), ecran);
    }

    void action_demarrerImpressionEchoue()
    {
        Banc banc({QStringLiteral("imprimer")}, ficheJson(QStringLiteral("pret_impression")));
        banc.env.serveur.route("POST", cheminTravail(banc.id, QStringLiteral("transitions/demarrer_impression/")),
                               test::ReponseScriptee::json(R"({"detail": "Machine en panne."})", 400));
        EcranTravail *ecran = banc.ouvrir();
        ecran->findChild<QPushButton *>(QStringLiteral("action_demarrer_impression"))->click();
        QVERIFY(test::attendreQue([&] { return texteBarre(ecran) == QStringLiteral("Machine en panne."); }));
        QCOMPARE(banc.navigateur->pageCourante(), ecran);
        QCOMPARE(ecran->travail()->statut, QStringLiteral("pret_impression"));
    }

    void action_ouvreSonEcran()
    {
        // « approuver_brief » s'ouvre sur l'écran du brief, blocages ou non ; la fiche se relit à son retour.
        Banc banc({QStringLiteral("approuver_brief")}, ficheJson(QStringLiteral("brief_points")));
        EcranTravail *ecran = banc.ouvrir();
        ecran->findChild<QPushButton *>(QStringLiteral("action_approuver_brief"))->click();
        QVERIFY(test::attendreQue([&] { return qobject_cast<EcranBrief *>(banc.navigateur->pageCourante()); }));
        QVERIFY(banc.envois().isEmpty());
        // L'écran du brief lit le travail lui-même ; la fiche ne le relit qu'à son retour.
        banc.repondre(test::fusion(banc.travail, {{QStringLiteral("titre"), QStringLiteral("Relu au retour")}}));
        Navigateur::fermer(banc.navigateur->pageCourante());
        QVERIFY(test::attendreQue([&] { return ecran->travail()->titre == u"Relu au retour"; }));
        QCOMPARE(banc.navigateur->pageCourante(), ecran);
    }

    // --- menu -------------------------------------------------------------

    void menu_data()
    {
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QStringList>("droits");
        QTest::addColumn<QStringList>("entrees");
        QTest::newRow("demande sans élément")
            << QStringLiteral("demande") << QStringList{QStringLiteral("creer_demande")}
            << QStringList{QStringLiteral("Modifier le travail"), QStringLiteral("Ajouter un commentaire"),
                           QStringLiteral("Annuler le travail")};
        QTest::newRow("finition, bons de livraison")
            << QStringLiteral("finition") << QStringList{QStringLiteral("creer_demande"), QStringLiteral("editer_bl")}
            << QStringList{QStringLiteral("Modifier le travail"), QStringLiteral("Ajouter un commentaire"),
                           QStringLiteral("Éditer un bon de livraison"), QStringLiteral("—"),
                           QStringLiteral("Imprimer le brief"), QStringLiteral("Brief en Excel"), QStringLiteral("—"),
                           QStringLiteral("Revenir à une étape précédente")};
        QTest::newRow("bons de livraison pas encore à cette étape")
            << QStringLiteral("pret_impression") << QStringList{QStringLiteral("editer_bl")}
            << QStringList{QStringLiteral("Ajouter un commentaire"), QStringLiteral("—"),
                           QStringLiteral("Imprimer le brief"), QStringLiteral("Brief en Excel"), QStringLiteral("—"),
                           QStringLiteral("Revenir à une étape précédente")};
        QTest::newRow("facturé : rouvrir")
            << QStringLiteral("facture") << QStringList{QStringLiteral("creer_demande"), QStringLiteral("editer_bl")}
            << QStringList{QStringLiteral("Ajouter un commentaire"), QStringLiteral("Éditer un bon de livraison"),
                           QStringLiteral("—"), QStringLiteral("Imprimer le brief"), QStringLiteral("Brief en Excel"),
                           QStringLiteral("—"), QStringLiteral("Rouvrir le travail")};
        QTest::newRow("ni retour ni action du menu : pas de second séparateur")
            << QStringLiteral("bat_client") << QStringList{}
            << QStringList{QStringLiteral("Ajouter un commentaire"), QStringLiteral("—"),
                           QStringLiteral("Imprimer le brief"), QStringLiteral("Brief en Excel")};
    }

    void menu()
    {
        QFETCH(QString, nom);
        QFETCH(QStringList, droits);
        QFETCH(QStringList, entrees);
        Banc banc(droits, ficheJson(nom));
        EcranTravail *ecran = banc.ouvrir();
        QCOMPARE(entreesMontrees(ecran), entrees);
        QCOMPARE(ecran->boutonMenu()->toolTip(), QStringLiteral("Plus d’actions"));
    }

    void menu_danger()
    {
        Banc banc({}, ficheJson(QStringLiteral("demande")));
        EcranTravail *ecran = banc.ouvrir();
        QAction *annuler = entree(ecran, QStringLiteral("annuler"));
        QVERIFY(annuler);
        QVERIFY(annuler->property("danger").toBool());
        QVERIFY(!entree(ecran, QStringLiteral("commentaire"))->property("danger").toBool());
    }

    // Le menu ouvert : l'entrée « danger » dessinée en rouge, les autres non ; le menu dans
    // la fenêtre, son bord droit sur celui de son bouton.
    void menu_ouvert()
    {
        Banc banc({QStringLiteral("creer_demande")}, ficheJson(QStringLiteral("demande")));
        banc.cadre.resize(1280, 800);
        EcranTravail *ecran = banc.ouvrir();
        QAction *annuler = entree(ecran, QStringLiteral("annuler"));
        QAction *commentaire = entree(ecran, QStringLiteral("commentaire"));
        QVERIFY(annuler && commentaire);
        QMenu *menu = ecran->menu();
        QToolButton *bouton = ecran->boutonMenu();
        QVERIFY(QTest::qWaitForWindowExposed(&banc.cadre));

        // Du rouge dans la ligne d'une entrée : la part des points proches du ton rouge.
        const auto rougeDans = [menu](const QImage &image, QAction *action) {
            const QRect ligne = menu->actionGeometry(action);
            int rouges = 0;
            for (int y = ligne.top(); y <= ligne.bottom(); ++y)
                for (int x = ligne.left(); x <= ligne.right(); ++x) {
                    const QColor c(image.pixel(x, y));
                    rouges += c.red() > 120 && c.green() < 90 && c.blue() < 90;
                }
            return rouges;
        };
        bool vu = false;
        QTimer::singleShot(0, menu, [&] {
            const auto fermer = qScopeGuard([menu] { menu->close(); });
            QVERIFY(QTest::qWaitFor([menu] { return menu->isVisible(); }));
            QTest::qWait(20);
            const QImage image = menu->grab().toImage();
            QVERIFY(rougeDans(image, annuler) > 10);
            QCOMPARE(rougeDans(image, commentaire), 0);
            const QRect place = menu->geometry();
            QCOMPARE(place.right(), bouton->mapToGlobal(QPoint(bouton->width() - 1, 0)).x());
            QCOMPARE(place.top(), bouton->mapToGlobal(QPoint(0, bouton->height())).y());
            const QRect fenetre(banc.cadre.mapToGlobal(QPoint(0, 0)), banc.cadre.size());
            QVERIFY(fenetre.contains(place));
            vu = true;
        });
        QTest::mouseClick(bouton, Qt::LeftButton);
        QTRY_VERIFY(!menu->isVisible());
        QVERIFY(vu);
    }

    void menu_pendantLeChargement()
    {
        Banc banc({QStringLiteral("creer_demande")}, ficheJson(QStringLiteral("demande")));
        EcranTravail *ecran = banc.ouvrir(false);
        QVERIFY(!ecran->travail());
        QCOMPARE(entreesMontrees(ecran), QStringList{QStringLiteral("Ajouter un commentaire")});
        QVERIFY(ecran->barre()->titre()->text().isEmpty());
        QVERIFY(ecran->vuesCorps().isEmpty());
    }

    void menu_actionDuMenu()
    {
        // Une action du menu part comme celles du cadre : ici sans rien à recueillir, tout de suite.
        const QJsonObject annule = ficheJson(QStringLiteral("demande"),
                                             {{QStringLiteral("statut"), QStringLiteral("annule")},
                                              {QStringLiteral("actions"), QJsonArray{}}});
        Banc banc({QStringLiteral("creer_demande")},
                  ficheJson(QStringLiteral("demande"),
                            actions({action(QStringLiteral("annuler"), QStringLiteral("Annuler le travail"))})));
        banc.env.serveur.route("POST", cheminTravail(banc.id, QStringLiteral("transitions/annuler/")),
                               test::ReponseScriptee::json(test::texteJson(annule)));
        EcranTravail *ecran = banc.ouvrir();
        banc.repondre(annule);
        entree(ecran, QStringLiteral("annuler"))->trigger();
        QVERIFY(test::attendreQue([&] { return ecran->travail()->statut == u"annule"; }));
        QCOMPARE(banc.envois().size(), 1);
        QCOMPARE(banc.envois().first().chemin, cheminTravail(banc.id, QStringLiteral("transitions/annuler/")));
        banc.relire(ecran);
    }

    void menu_bonDeLivraison()
    {
        Banc banc({QStringLiteral("editer_bl")}, ficheJson(QStringLiteral("finition")));
        EcranTravail *ecran = banc.ouvrir();
        entree(ecran, QStringLiteral("bon_livraison"))->trigger();
        QVERIFY(test::attendreQue([&] { return banc.cadre.findChild<FormulaireBonLivraison *>() != nullptr; }));
    }

    void menu_revenir()
    {
        Banc banc({}, ficheJson(QStringLiteral("finition")));
        EcranTravail *ecran = banc.ouvrir();
        entree(ecran, QStringLiteral("revenir"))->trigger();
        QVERIFY(test::attendreQue([&] { return banc.cadre.findChild<FeuilleRetour *>() != nullptr; }));
    }

    void menu_modifier_data()
    {
        QTest::addColumn<QVariant>("fermeture");
        QTest::addColumn<int>("relectures");
        QTest::newRow("enregistré") << QVariant(true) << 1;
        QTest::newRow("fermé sans valeur") << QVariant() << 0;
    }

    void menu_modifier()
    {
        QFETCH(QVariant, fermeture);
        QFETCH(int, relectures);
        Banc banc({QStringLiteral("creer_demande")}, ficheJson(QStringLiteral("demande")));
        EcranTravail *ecran = banc.ouvrir();
        entree(ecran, QStringLiteral("modifier"))->trigger();
        QVERIFY(test::attendreQue(
            [&] { return qobject_cast<EcranFormulaireTravail *>(banc.navigateur->pageCourante()) != nullptr; }));
        const int lectures = banc.lectures();
        // Une relecture montrerait ce titre ; la relecture témoin qui suit en montre un autre.
        banc.repondre(test::fusion(banc.travail, {{QStringLiteral("titre"), QStringLiteral("Enregistré")}}));
        Navigateur::fermer(banc.navigateur->pageCourante(), fermeture);
        QVERIFY(test::attendreQue([&] { return banc.navigateur->pageCourante() == ecran; }));
        if (relectures)
            QVERIFY(test::attendreQue([&] { return ecran->travail()->titre == u"Enregistré"; }));
        banc.relire(ecran);
        QCOMPARE(banc.lectures(), lectures + relectures + 1);
    }

    void completer_ouvreLeFormulaire()
    {
        Banc banc({QStringLiteral("creer_demande")}, ficheJson(QStringLiteral("demande")));
        EcranTravail *ecran = banc.ouvrir();
        ecran->findChild<QPushButton *>(QStringLiteral("completer"))->click();
        QVERIFY(test::attendreQue([&] {
            auto *formulaire = qobject_cast<EcranFormulaireTravail *>(banc.navigateur->pageCourante());
            return formulaire && formulaire->travail() && formulaire->travail()->id == banc.id;
        }));
    }

    // --- commentaire ------------------------------------------------------

    void commentaire()
    {
        Banc banc({}, ficheJson(QStringLiteral("demande")));
        banc.env.serveur.route("POST", cheminTravail(banc.id, QStringLiteral("commentaires/")),
                               test::ReponseScriptee::json("{}", 201));
        // Le commentaire ne demande que l'identifiant : il s'offre avant la fin du chargement.
        EcranTravail *ecran = banc.ouvrir(false);
        QVERIFY(!ecran->travail());
        entree(ecran, QStringLiteral("commentaire"))->trigger();
        auto *feuille = banc.cadre.findChild<QWidget *>(QStringLiteral("feuilleCommentaire"));
        QVERIFY(feuille);
        auto *texte = feuille->findChild<QPlainTextEdit *>();
        QPushButton *publier = nullptr;
        for (QPushButton *bouton : feuille->findChildren<QPushButton *>()) {
            if (bouton->text() == u"Publier")
                publier = bouton;
        }
        QVERIFY(texte && publier);
        QVERIFY(!publier->isEnabled());
        texte->setPlainText(QStringLiteral("   \n "));
        QVERIFY(!publier->isEnabled());
        texte->setPlainText(QStringLiteral("  Le client rappelle demain  "));
        QVERIFY(publier->isEnabled());
        QVERIFY(test::attendreQue([&] { return ecran->travail().has_value(); }));
        const int lectures = banc.lectures();
        publier->click();
        QVERIFY(test::attendreQue([&] { return texteBarre(ecran) == QStringLiteral("Commentaire ajouté à l’historique"); }));
        QCOMPARE(banc.envois().size(), 1);
        QCOMPARE(test::objetJson(banc.envois().first().corps),
                 (QJsonObject{{QStringLiteral("message"), QStringLiteral("Le client rappelle demain")}}));
        QCOMPARE(banc.lectures(), lectures + 1);
    }

    void commentaire_annule()
    {
        Banc banc({}, ficheJson(QStringLiteral("demande")));
        EcranTravail *ecran = banc.ouvrir();
        ecran->findChild<SectionHistorique *>()->boutonCommenter()->click();
        auto *feuille = banc.cadre.findChild<QWidget *>(QStringLiteral("feuilleCommentaire"));
        QVERIFY(feuille);
        for (QPushButton *bouton : feuille->findChildren<QPushButton *>()) {
            if (bouton->text() == u"Annuler")
                bouton->click();
        }
        QVERIFY(test::attendreQue([&] { return !banc.cadre.findChild<QWidget *>(QStringLiteral("feuilleCommentaire")); }));
        banc.relire(ecran);
        QVERIFY(banc.envois().isEmpty());
    }

    // --- chargements ------------------------------------------------------

    void premierChargementEchoue()
    {
        Banc banc({}, ficheJson(QStringLiteral("demande")));
        banc.env.serveur.route("GET", cheminTravail(banc.id),
                               test::ReponseScriptee::json(R"({"detail": "Travail introuvable."})", 404));
        EcranTravail *ecran = banc.ouvrir(false);
        QVERIFY(test::attendreQue([&] { return visible<ErreurChargement>(ecran, QString()) != nullptr; }));
        auto *panneau = visible<ErreurChargement>(ecran, QString());
        QCOMPARE(panneau->texte(), QStringLiteral("Travail introuvable."));
        QVERIFY(!BarreMessage::de(ecran));

        banc.repondre(banc.travail);
        panneau->boutonReessayer()->click();
        QVERIFY(visible<IndicateurChargement>(ecran, QString()));
        QVERIFY(test::attendreQue([&] { return ecran->travail().has_value(); }));
        QCOMPARE(nomsCorps(ecran).first(), QStringLiteral("enTete"));
    }

    void rechargementEchoue()
    {
        Banc banc({}, ficheJson(QStringLiteral("demande")));
        EcranTravail *ecran = banc.ouvrir();
        banc.env.serveur.route("GET", cheminTravail(banc.id), test::ReponseScriptee::vide(500));
        actualisation()->declencher();
        QVERIFY(test::attendreQue([&] { return !texteBarre(ecran).isEmpty(); }));
        QCOMPARE(texteBarre(ecran), QStringLiteral("Le serveur rencontre un problème. Réessayez dans un instant."));
        QVERIFY(ecran->travail());
        QVERIFY(!nomsCorps(ecran).isEmpty());
        QVERIFY(!visible<ErreurChargement>(ecran, QString()));
    }

    void actualisationRelit()
    {
        Banc banc({}, ficheJson(QStringLiteral("demande")));
        EcranTravail *ecran = banc.ouvrir();
        banc.repondre(ficheJson(QStringLiteral("demande"), {{QStringLiteral("titre"), QStringLiteral("Nouveau titre")}}));
        actualisation()->declencher();
        QVERIFY(test::attendreQue([&] { return ecran->travail()->titre == u"Nouveau titre"; }));
        QCOMPARE(ecran->findChild<EnTeteTravail *>(QStringLiteral("enTete"))->titre()->text(), QStringLiteral("Nouveau titre"));
    }

    void plaques_gardeesAuRechargement()
    {
        Banc banc({}, ficheJson(QStringLiteral("finition")));
        EcranTravail *ecran = banc.ouvrir();
        auto *section = qobject_cast<SectionPlaques *>(corps(ecran, QStringLiteral("sectionPlaques")));
        QVERIFY(section);
        section->champ(40)->setText(QStringLiteral("3"));
        banc.relire(ecran);
        QCOMPARE(corps(ecran, QStringLiteral("sectionPlaques")), section);
        QCOMPARE(section->champ(40)->text(), QStringLiteral("3"));
    }

    // Un dépôt de BAT qui se termine après la fermeture de la fiche ne relit rien : la
    // relecture que les sections attendent ne touche pas une fiche détruite.
    void depotApresFermeture()
    {
        Banc banc({QStringLiteral("noter_bat_client")}, ficheJson(QStringLiteral("bat_client")));
        SelecteursFactices selecteurs;
        selecteurs.choisir(QStringLiteral("bat.pdf"), "%PDF");
        Services services = banc.env.services();
        services.selecteurs = &selecteurs;
        test::ReponseScriptee lente = test::ReponseScriptee::json(R"({"version": 3})", 201);
        lente.delaiAvantStatutMs = 300;
        banc.env.serveur.route("POST", cheminTravail(banc.id, QStringLiteral("bats/")), lente);

        ouvrirTravail(banc.accueil, services, banc.id);
        QPointer<EcranTravail> ecran = qobject_cast<EcranTravail *>(banc.navigateur->pageCourante());
        QVERIFY(ecran);
        QVERIFY(test::attendreQue([&] { return ecran->travail().has_value(); }));
        auto *depot = ecran->findChild<DepotBat *>();
        QVERIFY(depot);
        depot->bouton()->click();
        QVERIFY(test::attendreQue([&] { return banc.envois().size() == 1; }));
        const int lectures = banc.lectures();

        banc.navigateur->revenirAuDebut();
        QVERIFY(test::attendreQue([&] { return ecran.isNull(); }));
        // La réponse arrive, la fiche n'est plus là.
        QTest::qWait(600);
        QCOMPARE(banc.lectures(), lectures);
    }

    // --- justificatif de pose ---------------------------------------------

    void justificatif_aEnvoyer()
    {
        Banc banc({QStringLiteral("envoyer_justificatif")}, ficheJson(QStringLiteral("pose")));
        banc.env.serveur.route("POST", cheminTravail(banc.id, QStringLiteral("justificatif/envoye/")),
                               test::ReponseScriptee::json(R"({"envoye_le": "2030-03-19T10:00:00", "url": "/j.pdf"})"));
        EcranTravail *ecran = banc.ouvrir();
        auto *section = qobject_cast<SectionJustificatif *>(corps(ecran, QStringLiteral("sectionJustificatif")));
        QVERIFY(section);
        QCOMPARE(section->etat()->text(), QStringLiteral("Pas encore envoyé au client."));
        QVERIFY(section->boutonNoterEnvoi());
        QCOMPARE(section->boutonNoterEnvoi()->text(), QStringLiteral("Déjà envoyé autrement ? Noter l’envoi"));
        const int lectures = banc.lectures();
        section->boutonNoterEnvoi()->click();
        QVERIFY(section->occupe());
        QVERIFY(!section->boutonVoir()->isEnabled());
        QVERIFY(test::attendreQue([&] { return texteBarre(ecran) == QStringLiteral("Envoi du justificatif noté"); }));
        QCOMPARE(banc.envois().size(), 1);
        QCOMPARE(banc.lectures(), lectures + 1);
    }

    void justificatif_dejaEnvoye_data()
    {
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("par quelqu'un") << QStringLiteral("Nadia Gharbi")
                                       << QStringLiteral("Envoyé au client le 03/02/2030 par Nadia Gharbi.");
        QTest::newRow("nom inconnu") << QString() << QStringLiteral("Envoyé au client le 03/02/2030.");
    }
    void justificatif_dejaEnvoye()
    {
        QFETCH(QString, nom);
        QFETCH(QString, attendu);
        QJsonObject json = ficheJson(QStringLiteral("facture"));
        QJsonObject justificatif = json.value(QStringLiteral("justificatif")).toObject();
        justificatif.insert(QStringLiteral("envoye_par"), QJsonObject{{QStringLiteral("id"), 3}, {QStringLiteral("nom"), nom}});
        json.insert(QStringLiteral("justificatif"), justificatif);
        Banc banc({QStringLiteral("envoyer_justificatif")}, json);
        EcranTravail *ecran = banc.ouvrir();
        auto *section = qobject_cast<SectionJustificatif *>(corps(ecran, QStringLiteral("sectionJustificatif")));
        QVERIFY(section);
        QCOMPARE(section->etat()->text(), attendu);
        QVERIFY(section->etat()->styleSheet().contains(couleurs::vert.name()));
        QVERIFY(!section->boutonNoterEnvoi());
    }

    void justificatif_sansLeDroit()
    {
        Banc banc({QStringLiteral("poser")}, ficheJson(QStringLiteral("pose")));
        EcranTravail *ecran = banc.ouvrir();
        auto *section = qobject_cast<SectionJustificatif *>(corps(ecran, QStringLiteral("sectionJustificatif")));
        QVERIFY(section && !section->boutonNoterEnvoi());
    }

    void justificatif_voirEtEnvoyer()
    {
        Banc banc({}, ficheJson(QStringLiteral("pose")));
        banc.env.serveur.route("GET", QStringLiteral("/media/justificatifs/111.pdf"),
                               test::ReponseScriptee{200, {{"Content-Type", "application/pdf"}}, "%PDF-1.4 justificatif"});
        EcranTravail *ecran = banc.ouvrir();
        auto *section = qobject_cast<SectionJustificatif *>(corps(ecran, QStringLiteral("sectionJustificatif")));
        section->boutonVoir()->click();
        QVERIFY(test::attendreQue([&] { return !section->occupe(); }));
        QCOMPARE(banc.env.lanceur.fichiersOuverts.size(), 1);
        QVERIFY(banc.env.lanceur.fichiersOuverts.first().endsWith(QStringLiteral("justificatif-111.pdf")));

        section->boutonEnvoyer()->click();
        QVERIFY(test::attendreQue([&] { return !section->occupe(); }));
        QCOMPARE(texteBarre(ecran), QStringLiteral("Justificatif enregistré dans Téléchargements : joignez-le à votre "
                                                   "e-mail, puis notez l’envoi."));
        QVERIFY(QFile::exists(banc.env.lanceur.telechargements() + QStringLiteral("/justificatif-111.pdf")));
        QCOMPARE(banc.env.lanceur.dossiersMontres.size(), 1);
    }

private:
    std::unique_ptr<test::Environnement> _environnement;
};

QTEST_MAIN(TestTravail)
#include "tst_travail.moc"
