#pragma once
// Pour les essais des vues du travail : une fenêtre avec son cadre et sa zone des pages, les
// Services sur le serveur de test avec tous les doubles du système, et un travail tel que le
// serveur l'envoie. Seulement pour les tests qui lient orvane_ui.

#include "bureau.h"
#include "support/audio_factice.h"
#include "support/environnement.h"
#include "support/selecteurs_factices.h"
#include "widgets/communs.h"
#include "widgets/navigateur.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <QVBoxLayout>

namespace test {

// L'environnement de test, avec le sélecteur de fichiers et l'audio factices.
struct Banc : Environnement {
    SelecteursFactices selecteurs;
    AudioFactice audio;

    Services services()
    {
        Services s = Environnement::services();
        s.selecteurs = &selecteurs;
        s.audio = &audio;
        return s;
    }
};

// La fenêtre réduite à l'essentiel : le cadre (étroit ou de bureau), la zone des pages et
// une page d'accueil où poser la vue essayée.
struct Fenetre {
    ModeBureau cadre;
    Navigateur *navigateur = new Navigateur;
    QWidget *accueil = new QWidget;

    explicit Fenetre(bool bureau = false)
    {
        auto *disposition = new QVBoxLayout(&cadre);
        disposition->setContentsMargins(0, 0, 0, 0);
        disposition->addWidget(navigateur);
        auto *colonne = new QVBoxLayout(accueil);
        colonne->setContentsMargins(0, 0, 0, 0);
        navigateur->definirRacine(accueil);
        cadre.definirActif(bureau);
        cadre.resize(bureau ? 1280 : 600, 900);
        cadre.show();
        cadre.activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&cadre));
    }

    // La vue posée est montrée (la disposition la montre au prochain tour de boucle).
    void poser(QWidget *vue)
    {
        accueil->layout()->addWidget(vue);
        QCoreApplication::processEvents();
    }

    // La barre de message montrée ; vide sans barre.
    QString message() const
    {
        const BarreMessage *barre = BarreMessage::de(&cadre);
        return barre && barre->isVisible() ? barre->texte() : QString();
    }
    bool messageErreur() const
    {
        const BarreMessage *barre = BarreMessage::de(&cadre);
        return barre && barre->isVisible() && barre->erreur();
    }

    // La feuille du bas ouverte, ou le dialogue de formulaire du bureau.
    FeuilleModale *feuille() const
    {
        for (FeuilleModale *f : navigateur->findChildren<FeuilleModale *>())
            if (f->isVisible())
                return f;
        return nullptr;
    }
    DialogueFormulaire *dialogue() const
    {
        for (DialogueFormulaire *d : cadre.findChildren<DialogueFormulaire *>())
            if (d->isVisible())
                return d;
        return nullptr;
    }
};

// Le premier bouton visible de ce texte sous `racine`.
template<typename T = QAbstractButton>
T *boutonVisible(const QWidget *racine, const QString &texte)
{
    for (T *bouton : racine->findChildren<T *>()) {
        if (bouton->text() == texte && bouton->isVisible())
            return bouton;
    }
    return nullptr;
}

// Un travail tel que le serveur l'envoie, réduit à ce que lisent les vues ; `plus` remplace
// ou ajoute des membres.
inline QJsonObject travailJson(qint64 id, const QJsonObject &plus = {})
{
    QJsonObject travail{
        {QStringLiteral("id"), id},
        {QStringLiteral("reference"), QStringLiteral("T-2026-0%1").arg(id)},
        {QStringLiteral("titre"), QStringLiteral("Habillage vitrine")},
        {QStringLiteral("client"), QJsonObject{{QStringLiteral("id"), 3},
                                               {QStringLiteral("nom"), QStringLiteral("Café Zitouna")},
                                               {QStringLiteral("adresse"), QStringLiteral("12 rue de Marseille, Tunis")},
                                               {QStringLiteral("matricule_fiscal"), QStringLiteral("1234567/A/M/000")}}},
        {QStringLiteral("priorite"), 1},
        {QStringLiteral("statut"), QStringLiteral("finition")},
        {QStringLiteral("statut_libelle"), QStringLiteral("Finition")},
        {QStringLiteral("numero_etape"), 10},
        {QStringLiteral("elements"), QJsonArray{}},
        {QStringLiteral("actions"), QJsonArray{}},
    };
    return test::fusion(travail, plus);
}

inline modeles::Travail travail(qint64 id, const QJsonObject &plus = {})
{
    return modeles::Travail::json(travailJson(id, plus));
}

} // namespace test
