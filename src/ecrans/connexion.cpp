/*
 * Builds the login form and runs one login attempt at a time. The state is a busy flag, a password
 * mask and an optional error; handlers change it, then call _actualiser(), which copies it and the
 * session's message into the widgets. seConnecter() checks the fields, raises the flag and starts
 * the _connecter() coroutine, which lowers the flag when the attempt ends. New code that changes
 * this state must call _actualiser() too, or the widgets keep showing the old one.
 */
#include "ecrans/connexion.h"

#include "session.h"
#include "theme.h"
#include "widgets/champs.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString texteChampsVides = QStringLiteral("Saisissez votre identifiant et votre mot de passe.");

QWidget *espace(int hauteur)
{
    auto *vue = new QWidget;
    vue->setFixedHeight(hauteur);
    return vue;
}

// La carte blanche qui porte les champs.
class Carte : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Qt::white); }
};

// Le bouton principal, qui montre une roue blanche à la place de son libellé.
class BoutonAnneau : public QPushButton
{
public:
    // The wheel becomes a child of the button, which then deletes it. It sits in no layout, so
    // resizeEvent() has to place it.
    BoutonAnneau(const QString &texte, Anneau *anneau) : QPushButton(texte), _anneau(anneau)
    {
        anneau->setParent(this);
        anneau->hide();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QPushButton::resizeEvent(event);
        // Centred by hand: a wheel 22 wide in a button 360 wide goes to x = (360 - 22) / 2 = 169.
        _anneau->move((width() - _anneau->width()) / 2, (height() - _anneau->height()) / 2);
    }

private:
    Anneau *_anneau;
};

} // namespace

// _bouton and _anneau are missing from the initialiser list and stay unset until the body creates
// them. _actualiser() dereferences both, so it may be called only after that.
EcranConnexion::EcranConnexion(const Services &services, QWidget *parent)
    : QWidget(parent), _services(services), _identifiant(new QLineEdit), _motDePasse(new QLineEdit),
      _oeil(new QToolButton), _alerteSession(new Alerte), _espaceSession(espace(16)),
      _alerteErreur(new Alerte), _espaceErreur(espace(14))
{
    setObjectName(QStringLiteral("ecranConnexion"));

    auto *anneau = new Anneau(Qt::white, 22, 2.5);
    _anneau = anneau;
    _bouton = new BoutonAnneau(QStringLiteral("Se connecter"), anneau);
    _bouton->setCursor(Qt::PointingHandCursor);
    _bouton->setAccessibleName(QStringLiteral("Se connecter"));

    auto *defilement = new QScrollArea(this);
    // Makes fond follow the width of the viewport; without it the column would have no spare width
    // to be centred in.
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *cadre = new QVBoxLayout(this);
    cadre->setContentsMargins(0, 0, 0, 0);
    cadre->addWidget(defilement);

    // Une colonne de 400 au plus, centrée, à 24 des bords. Centrée en hauteur seulement :
    // un alignement horizontal la réduirait à sa largeur conseillée, qui suit les messages.
    auto *fond = new QWidget;
    auto *centrage = new QHBoxLayout(fond);
    centrage->setContentsMargins(24, 24, 24, 24);
    centrage->setSpacing(0);
    auto *colonneVue = new QWidget;
    colonneVue->setObjectName(QStringLiteral("colonneConnexion"));
    colonneVue->setMaximumWidth(400);
    colonneVue->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The column has the only non-zero stretch, so it grows to its maximum first and the two side
    // stretches share the rest. In a viewport 1000 wide, 952 remain inside the margins: 400 for
    // the column and 276 on both sides.
    centrage->addStretch(0);
    centrage->addWidget(colonneVue, 1, Qt::AlignVCenter);
    centrage->addStretch(0);
    defilement->setWidget(fond);

    auto *colonne = new QVBoxLayout(colonneVue);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);

    auto *logo = new QLabel;
    logo->setPixmap(logoOrvane(132, devicePixelRatioF()));
    logo->setAlignment(Qt::AlignCenter);
    colonne->addWidget(logo);
    colonne->addSpacing(12);

    auto *sousTitre = new QLabel(QStringLiteral("gestion de production"));
    sousTitre->setFont(policeOrvane(16, QFont::Normal, 3.2));
    sousTitre->setAlignment(Qt::AlignCenter);
    teinter(sousTitre, Qt::white);
    colonne->addWidget(sousTitre);
    colonne->addSpacing(28);

    auto *carte = new Carte;
    auto *champs = new QVBoxLayout(carte);
    champs->setContentsMargins(20, 20, 20, 20);
    champs->setSpacing(0);
    champs->addWidget(_alerteSession);
    champs->addWidget(_espaceSession);

    _identifiant->setObjectName(QStringLiteral("identifiant"));
    champs->addWidget(decorationChamp(_identifiant, QStringLiteral("Identifiant")));
    champs->addSpacing(14);

    _motDePasse->setObjectName(QStringLiteral("motDePasse"));
    _motDePasse->setEchoMode(QLineEdit::Password);
    _motDePasse->setStyleSheet(QStringLiteral("lineedit-password-character: 8226;"));
    ChampDecore *champMotDePasse = decorationChamp(_motDePasse, QStringLiteral("Mot de passe"));
    _oeil->setCursor(Qt::PointingHandCursor);
    _oeil->setIconSize(QSize(22, 22));
    // A click on the eye leaves the focus in the password field, so typing can go on; the Tab key
    // still reaches the button.
    _oeil->setFocusPolicy(Qt::TabFocus);
    champMotDePasse->definirFin(_oeil);
    champs->addWidget(champMotDePasse);

    champs->addWidget(_espaceErreur);
    champs->addWidget(_alerteErreur);
    champs->addSpacing(20);
    champs->addWidget(_bouton);
    colonne->addWidget(carte);

    colonne->addSpacing(20);
    auto *aide = new QLabel(QStringLiteral("Identifiant ou mot de passe oublié : demandez à la direction."));
    aide->setFont(policeOrvane(14));
    aide->setAlignment(Qt::AlignCenter);
    aide->setWordWrap(true);
    teinter(aide, couleurs::fondClair);
    colonne->addWidget(aide);

    // With the Tab reason, QLineEdit selects the text already present, so typing replaces an
    // earlier password.
    connect(_identifiant, &QLineEdit::returnPressed, this, [this] { _motDePasse->setFocus(Qt::TabFocusReason); });
    connect(_motDePasse, &QLineEdit::returnPressed, this, &EcranConnexion::seConnecter);
    connect(_bouton, &QPushButton::clicked, this, &EcranConnexion::seConnecter);
    connect(_oeil, &QToolButton::clicked, this, [this] {
        _masque = !_masque;
        _actualiser();
    });
    if (_services.session)
        connect(_services.session, &Session::messageChange, this, &EcranConnexion::_actualiser);
    _actualiser();
}

void EcranConnexion::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), couleurs::accent);
}

void EcranConnexion::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // L'identifiant attend la saisie dès l'ouverture.
    focaliserPremierChamp(this);
}

void EcranConnexion::seConnecter()
{
    // Une seule connexion à la fois, même quand le champ est validé pendant qu'elle court.
    if (_occupe)
        return;
    // Trimming serves this test alone: a name made of spaces counts as empty, while a password
    // made of spaces passes. Both texts are then handed over as typed.
    if (_identifiant->text().trimmed().isEmpty() || _motDePasse->text().isEmpty()) {
        _erreur = texteChampsVides;
        _actualiser();
        return;
    }
    // The flag is raised and displayed before the coroutine starts, because a QCoro task runs at
    // once up to its first suspension. Dropping the returned task does not stop it.
    _occupe = true;
    _erreur.reset();
    _actualiser();
    _connecter(this, _identifiant->text(), _motDePasse->text());
}

// Static, with its arguments by value, because the screen can be destroyed during the wait. The
// QPointer then becomes null and must be tested before each use after the co_await.
QCoro::Task<> EcranConnexion::_connecter(QPointer<EcranConnexion> ecran, QString identifiant, QString motDePasse)
{
    Session *session = ecran->_services.session;
    try {
        co_await session->connecter(std::move(identifiant), std::move(motDePasse));
    } catch (...) {
        // La racine remplace l'écran après une connexion réussie : rien à faire ici.
        if (ecran)
            ecran->_erreur = messageErreur(std::current_exception());
    }
    // Reached after success and after failure alike, so the button is usable again if the screen
    // is still there.
    if (ecran) {
        ecran->_occupe = false;
        ecran->_actualiser();
    }
}

void EcranConnexion::_actualiser()
{
    // Le message de la session s'efface devant une erreur de l'écran.
    const std::optional<QString> message =
        _services.session && !_erreur ? _services.session->message() : std::nullopt;
    _alerteSession->setText(message.value_or(QString()));
    _alerteSession->setVisible(message.has_value());
    // The gaps are hidden with their alerts; otherwise 16 or 14 pixels of empty space would stay
    // in the card.
    _espaceSession->setVisible(message.has_value());
    _alerteErreur->setText(_erreur.value_or(QString()));
    _alerteErreur->setVisible(_erreur.has_value());
    _espaceErreur->setVisible(_erreur.has_value());

    _motDePasse->setEchoMode(_masque ? QLineEdit::Password : QLineEdit::Normal);
    // Icon and tooltip announce what the next click does, not the current state: a masked password
    // shows "visibility" and "Afficher le mot de passe".
    _oeil->setIcon(iconeOrvane(_masque ? QStringLiteral("visibility") : QStringLiteral("visibility_off"),
                               couleurs::texteGris));
    const QString bulle = _masque ? QStringLiteral("Afficher le mot de passe") : QStringLiteral("Masquer le mot de passe");
    _oeil->setToolTip(bulle);
    _oeil->setAccessibleName(bulle);

    // Disabling the button does not stop Enter in the password field, hence the separate test of
    // _occupe in seConnecter().
    _bouton->setEnabled(!_occupe);
    _bouton->setText(_occupe ? QString() : QStringLiteral("Se connecter"));
    _anneau->setVisible(_occupe);
}
