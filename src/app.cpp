/*
 * Builds the main window and keeps its base screen in step with the session. The window places a
 * navigator inside a desktop frame and gives it a root widget, which listens to the session and
 * shows the startup, login, password or home screen. When that choice changes, pages stacked on
 * the old screen are dropped before the view is replaced. A separate function sets the French
 * locale and loads Qt's translations; it should run before widgets are created so that they pick
 * up both.
 */
#include "app.h"

#include "ecrans/accueil.h"
#include "ecrans/connexion.h"
#include "ecrans/mot_de_passe.h"
#include "navigation.h"
#include "session.h"
#include "theme.h"
#include "widgets/barre_laterale.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"
#include "widgets/navigateur.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QPainter>
#include <QTranslator>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcApp, "orvane.app")


// ---------------------------------------------------------------------------

Demarrage::Demarrage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("demarrage"));
}

void Demarrage::paintEvent(QPaintEvent *)
{
    // Centring uses the logo's logical size, not its pixel size, which grows with the screen
    // ratio. A logo 160 units wide in a widget of 800 starts at x = 320.
    QPainter peintre(this);
    peintre.fillRect(rect(), couleurs::accent);
    const QPixmap logo = logoOrvane(160, devicePixelRatioF());
    const QSizeF taille = logo.deviceIndependentSize();
    peintre.drawPixmap(QPointF((width() - taille.width()) / 2, (height() - taille.height()) / 2), logo);
}

// ---------------------------------------------------------------------------

Racine::Racine(Services services, QWidget *parent) : QWidget(parent), _services(services)
{
    auto *disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    if (_services.session)
        connect(_services.session, &Session::change, this, &Racine::_suivre);
    _vue = new Demarrage;
    disposition->addWidget(_vue);
    // The signal reports later changes only, so this first call picks up a session that is already
    // ready.
    _suivre();
}

void Racine::_suivre()
{
    const Session *session = _services.session;
    Affichage voulu = Affichage::demarrage;
    std::optional<qint64> utilisateur;
    if (session && session->pret()) {
        if (!session->moi()) {
            voulu = Affichage::connexion;
        } else if (session->moi()->doit_changer_mot_de_passe) {
            voulu = Affichage::motDePasse;
        } else {
            // The user is recorded for the home screen only. If user 4 gives way to user 9, the
            // screen kind is unchanged but the ids differ, so the home screen is rebuilt and shows
            // nothing of the previous user.
            voulu = Affichage::accueil;
            utilisateur = session->moi()->id;
        }
    }
    // Même écran, même utilisateur : la vue montrée suit elle-même la session.
    if (voulu == _affichage && utilisateur == _utilisateur && _vue)
        return;
    // Stored before the new screen is built, so a session signal raised during its construction
    // finds the state up to date and returns early.
    _affichage = voulu;
    _utilisateur = utilisateur;

    QWidget *nouvelle = nullptr;
    switch (voulu) {
    case Affichage::demarrage:
        nouvelle = new Demarrage;
        break;
    case Affichage::connexion:
        nouvelle = new EcranConnexion(_services);
        break;
    case Affichage::motDePasse:
        nouvelle = new EcranMotDePasse(_services, true);
        break;
    case Affichage::accueil:
        nouvelle = new Accueil(_services);
        break;
    }
    // Un autre écran de base : les pages poussées sur l'ancien n'ont plus lieu d'être
    // (une page ouverte avant une expiration ne doit pas cacher la connexion).
    if (Navigateur *navigateur = Navigateur::de(this))
        navigateur->revenirAuDebut();
    if (_vue) {
        // Remplacée pendant qu'elle attend peut-être encore : détruite plus tard.
        layout()->removeWidget(_vue);
        // Leaving the layout does not hide a widget: it is still a child of this one and would
        // stay visible until the event loop deletes it.
        _vue->hide();
        _vue->deleteLater();
    }
    _vue = nouvelle;
    // Adding it to the layout also makes this widget its parent, and so its owner.
    layout()->addWidget(nouvelle);
}

// ---------------------------------------------------------------------------

OrvaneApp::OrvaneApp(Services services, QWidget *parent)
    : QWidget(parent), _services(services), _navigateur(new Navigateur), _racine(new Racine(services))
{
    setWindowTitle(QStringLiteral("Orvane"));
    auto *disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    disposition->addWidget(new CadreBureau(services, _navigateur));
    // The root ran its first _suivre() while being constructed, before being placed here; the null
    // test on the navigator in that method allows for it.
    _navigateur->definirRacine(_racine);
    // Ce qui n'a pas d'écran à soi pousse ses pages par ce navigateur.
    cleNavigation() = _navigateur;
    if (_services.session) {
        // Passing this as context ends the connection when the window is destroyed.
        connect(_services.session, &Session::nonMemorisee, this,
                [this] { afficherMessage(this, Session::texteNonMemorisee, true); });
    }
}

// The French locale is set first and stays in force even when false is returned: dates and numbers
// are then French while Qt's own texts are not translated.
bool installerFrancais(QCoreApplication &application)
{
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    // Le traducteur vit avec l'application, qui le détruit en dernier.
    auto *traductions = new QTranslator(&application);
    if (!traductions->load(QLocale(QLocale::French), QStringLiteral("qtbase"), QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        qCWarning(lcApp) << "traductions françaises de Qt introuvables dans"
                         << QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        // Without this, the unused translator would remain a child of the application until it
        // exits.
        delete traductions;
        return false;
    }
    return QCoreApplication::installTranslator(traductions);
}
