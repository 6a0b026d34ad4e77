#pragma once
// Le banc des essais de la fiche d'un travail : la fenêtre réduite à sa pile de pages, le
// serveur de test et les aides qui lisent la fiche montrée.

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

#include <memory>

using test::fiche;
using test::ficheJson;
using test::textesDe;
using test::visible;
using modeles::Travail;

namespace essai_travail {

inline QJsonArray droits(const QStringList &codes)
{
    QJsonArray tableau;
    for (const QString &code : codes)
        tableau.append(code);
    return tableau;
}

inline QString cheminTravail(qint64 id, const QString &suite = {})
{
    return QStringLiteral("/api/v1/travaux/%1/").arg(id) + suite;
}

// Le client et la session vivent toute l'exécution, comme dans l'application : une réponse
// qui arrive après la fin d'un essai ne trouve plus sa vue, et rien d'autre.
// Posé par initTestCase, pour tous les essais.
inline test::Environnement *environnementCommun = nullptr;

inline test::Environnement &environnement()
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

inline QStringList nomsCorps(const EcranTravail *ecran)
{
    QStringList noms;
    for (const QWidget *vue : ecran->vuesCorps())
        noms.append(vue->objectName());
    return noms;
}

// Les entrées du menu montré, un séparateur écrit « — ».
inline QStringList entreesMontrees(const EcranTravail *ecran)
{
    QStringList entrees;
    for (const QAction *action : ecran->menu()->actions())
        entrees.append(action->isSeparator() ? QStringLiteral("—") : action->text());
    return entrees;
}

inline QAction *entree(const EcranTravail *ecran, const QString &valeur)
{
    for (QAction *action : ecran->menu()->actions()) {
        if (action->data().toString() == valeur)
            return action;
    }
    return nullptr;
}

inline QWidget *corps(const EcranTravail *ecran, const QString &nom)
{
    for (QWidget *vue : ecran->vuesCorps()) {
        if (vue->objectName() == nom)
            return vue;
    }
    return nullptr;
}

inline QString texteBarre(const QWidget *vue)
{
    const BarreMessage *barre = BarreMessage::de(vue);
    return barre ? barre->texte() : QString();
}

inline QJsonObject actions(const QJsonArray &liste)
{
    return {{QStringLiteral("actions"), liste}};
}

inline QJsonObject action(const QString &code, const QString &libelle, const QString &style = QStringLiteral("primaire"),
                   const QStringList &blocages = {})
{
    return {{QStringLiteral("code"), code},
            {QStringLiteral("libelle"), libelle},
            {QStringLiteral("style"), style},
            {QStringLiteral("blocages"), droits(blocages)}};
}

// Le thème de l'application et l'environnement commun, posés une fois par exécution.
inline std::unique_ptr<test::Environnement> preparerEnvironnement()
{
    appliquerTheme(*qobject_cast<QApplication *>(QCoreApplication::instance()));
    auto env = std::make_unique<test::Environnement>();
    environnementCommun = env.get();
    return env;
}

} // namespace essai_travail
