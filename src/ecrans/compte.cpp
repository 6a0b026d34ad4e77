/*
 * Shows the account sheet and carries out what the user picks in it. afficherCompte opens the
 * sheet and waits for it to close; the page buttons built by contenuCompte close it with a Suite
 * code, which comes back as a QVariant and decides what happens next. The leave and password
 * screens are thus opened once the sheet has gone, from the original context. Signing out works
 * differently: confirmerDeconnexion asks first, closes the sheet, then ends the session itself, so
 * its code calls for nothing more in afficherCompte.
 */
#include "ecrans/compte.h"

#include "api/client.h"
#include "bureau.h"
#include "config_build.h"
#include "ecrans/mot_de_passe.h"
#include "plateforme/lanceur.h"
#include "session.h"
#include "theme.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"
#include "widgets/navigateur.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QPushButton *boutonIcone(const QString &texte, const QString &icone)
{
    QPushButton *bouton = boutonContour(texte);
    bouton->setIcon(iconeOrvane(icone, couleurs::primaire));
    bouton->setIconSize(QSize(20, 20));
    return bouton;
}

// Ce que la feuille fait après sa fermeture.
enum class Suite { rien, conges, motDePasse, deconnexion };

// The QPointer is copied into the coroutine frame, so after the wait for an answer it can still
// tell whether the sheet's content was destroyed in the meantime.
QCoro::Task<> confirmerDeconnexion(QPointer<QWidget> contenu, Session *session)
{
    auto *dialogue = new DialogueDeconnexion(contenu->window());
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    const int reponse = co_await ouvrirDialogue(dialogue);
    // Fermer la question sans répondre vaut « Annuler ».
    if (reponse != QDialog::Accepted || !contenu)
        co_return;
    // The window is looked up while the content is still there: the next line closes the sheet,
    // and an error caught after the wait needs another place to appear.
    QPointer<QWidget> fenetre = fenetreDe(contenu);
    fermerFormulaire(contenu, int(Suite::deconnexion));
    try {
        co_await session->deconnecter();
    } catch (...) {
        // L'oubli local a eu lieu ; seul le coffre a pu refuser l'effacement.
        afficherErreur(fenetre, std::current_exception());
    }
}

// Without a session or a signed-in user the name and role labels stay empty, and without a client
// the origin is empty; the sheet is built all the same.
QWidget *contenuCompte(QWidget *parent, const Services &services)
{
    auto *contenu = new QWidget(parent);
    contenu->setObjectName(QStringLiteral("feuilleCompte"));
    auto *colonne = new QVBoxLayout(contenu);
    colonne->setContentsMargins(20, 20, 20, 12);
    colonne->setSpacing(0);

    // La feuille lit la session une fois, sans la suivre.
    const std::optional<modeles::Moi> moi = services.session ? services.session->moi() : std::nullopt;

    auto *titre = new QLabel(QStringLiteral("mon compte"));
    titre->setFont(policeTitreSection());
    teinter(titre, couleurs::texteGris);
    colonne->addWidget(titre);
    colonne->addSpacing(12);

    auto *nom = new QLabel(moi ? moi->nom : QString());
    nom->setObjectName(QStringLiteral("nom"));
    nom->setFont(policeOrvane(20, QFont::Medium));
    nom->setWordWrap(true);
    colonne->addWidget(nom);

    auto *role = new QLabel(moi ? moi->role_nom + QStringLiteral(" · identifiant ") + moi->username : QString());
    role->setObjectName(QStringLiteral("role"));
    role->setFont(policeOrvane(14));
    role->setWordWrap(true);
    teinter(role, couleurs::texteGris);
    colonne->addWidget(role);
    colonne->addSpacing(20);

    QPushButton *conges = boutonIcone(QStringLiteral("Mes congés"), QStringLiteral("beach_access"));
    QPushButton *motDePasse = boutonIcone(QStringLiteral("Changer mon mot de passe"), QStringLiteral("lock"));
    QPushButton *deconnexion = boutonIcone(QStringLiteral("Se déconnecter"), QStringLiteral("logout"));
    colonne->addWidget(conges);
    colonne->addSpacing(8);
    colonne->addWidget(motDePasse);
    colonne->addSpacing(8);
    colonne->addWidget(deconnexion);
    colonne->addSpacing(16);

    const QString origine = services.client ? services.client->origine() : QString();
    auto *version = new QLabel(ligneVersion(QCoreApplication::applicationVersion(), config::build, origine));
    version->setObjectName(QStringLiteral("version"));
    version->setFont(policeOrvane(13));
    version->setAlignment(Qt::AlignCenter);
    version->setWordWrap(true);
    teinter(version, couleurs::texteGris);
    colonne->addWidget(version);

    QPushButton *confidentialite = boutonTexte(QStringLiteral("Confidentialité"));
    colonne->addWidget(confidentialite, 0, Qt::AlignHCenter);

    // The content is the context object of the connection, so the connection ends with it. The
    // click only closes the sheet with a code; the page itself is opened by afficherCompte.
    QObject::connect(conges, &QPushButton::clicked, contenu,
                     [contenu] { fermerFormulaire(contenu, int(Suite::conges)); });
    QObject::connect(motDePasse, &QPushButton::clicked, contenu,
                     [contenu] { fermerFormulaire(contenu, int(Suite::motDePasse)); });
    // The sheet is not closed here, because answering no in the dialog must leave it open.
    // confirmerDeconnexion closes it after a yes.
    QObject::connect(deconnexion, &QPushButton::clicked, contenu,
                     [contenu, session = services.session] { confirmerDeconnexion(contenu, session); });
    // The launcher and the origin are captured by value, since the click comes long after this
    // function has returned. This button leaves the sheet open.
    QObject::connect(confidentialite, &QPushButton::clicked, contenu, [lanceur = services.lanceur, origine] {
        // Un échec d'ouverture du navigateur n'est pas signalé.
        if (lanceur)
            lanceur->ouvrirLien(QUrl(origine + QStringLiteral("/confidentialite/")));
    });
    return contenu;
}

} // namespace

QString ligneVersion(const QString &version, int build, const QString &origine)
{
    QString hote = origine;
    // Only the https prefix, 8 characters long, is cut off. An origin with another scheme is shown
    // whole.
    if (hote.startsWith(QLatin1String("https://")))
        hote.remove(0, 8);
    return QStringLiteral("Orvane ") + version + QStringLiteral(" (%1)").arg(build) + QStringLiteral(" · ") + hote;
}

QCoro::Task<> afficherCompte(QWidget *contexte, Services services, OuvrirConges ouvrirConges)
{
    // The caller's widget may be destroyed while the sheet is open, so it is tested again before
    // anything is opened from it.
    QPointer<QWidget> garde(contexte);
    // Une fonction nommée : GCC 12 détruit deux fois un lambda temporaire écrit dans un co_await.
    auto contenu = [services](QWidget *parent) { return contenuCompte(parent, services); };
    const QVariant suite = co_await afficherFeuille(contexte, std::move(contenu));
    if (!garde)
        co_return;
    // An invalid QVariant, one that carries no choice, becomes 0 through toInt, which is
    // Suite::rien. That value must therefore stay first in the enum.
    switch (Suite(suite.toInt())) {
    case Suite::conges:
        // The parameter is an empty function by default, and calling an empty std::function
        // throws.
        if (ouvrirConges)
            ouvrirConges(garde);
        break;
    case Suite::motDePasse:
        // With no navigator around the context, the choice has no effect.
        if (Navigateur *navigateur = Navigateur::de(garde)) {
            // Une route nommée : GCC 12 détruit deux fois un agrégat temporaire passé par valeur
            // à une coroutine attendue (double libération de la fonction qu’il porte).
            PageOrvane page{[services](QWidget *parent) { return new EcranMotDePasse(services, false, parent); }};
            co_await navigateur->pousser(std::move(page));
        }
        break;
    case Suite::rien:
    case Suite::deconnexion:
        break;
    }
}

// The buttons are created without a parent; adding their row to the dialog's layout makes them its
// children, which it then destroys.
DialogueDeconnexion::DialogueDeconnexion(QWidget *parent)
    : QDialog(parent), _annuler(boutonTexte(QStringLiteral("Annuler"))),
      _confirmer(boutonTexte(QStringLiteral("Se déconnecter")))
{
    setObjectName(QStringLiteral("dialogueDeconnexion"));
    setWindowTitle(QStringLiteral("Se déconnecter ?"));
    setModal(true);
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(24, 24, 24, 16);
    colonne->setSpacing(16);

    auto *titre = new QLabel(QStringLiteral("Se déconnecter ?"));
    titre->setFont(policeOrvane(22));
    colonne->addWidget(titre);
    auto *texte = new QLabel(QStringLiteral("Vous ne recevrez plus les notifications sur cet appareil."));
    texte->setWordWrap(true);
    texte->setFont(policeOrvane(15));
    colonne->addWidget(texte);

    auto *boutons = new QHBoxLayout;
    boutons->addStretch(1);
    boutons->addWidget(_annuler);
    boutons->addWidget(_confirmer);
    colonne->addLayout(boutons);

    // confirmerDeconnexion goes on only for the accepted result, so the two buttons must keep
    // these slots.
    connect(_annuler, &QPushButton::clicked, this, &QDialog::reject);
    connect(_confirmer, &QPushButton::clicked, this, &QDialog::accept);
}
