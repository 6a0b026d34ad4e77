/*
 * Shows the form that changes the user's password, in two layouts: a full-window one at first
 * login, with a welcome and a way to log out, and an ordinary one under a detail bar. A submission
 * goes through enregistrer, which checks the input with verifier, marks the screen busy and starts
 * _changer, which waits for the Session. Results come back through _erreur and _occupe, and
 * _actualiser derives the alert and the buttons from these two. The coroutines hold the screen by
 * QPointer, since it may be destroyed while they wait.
 */
#include "ecrans/mot_de_passe.h"

#include "bureau.h"
#include "session.h"
#include "theme.h"
#include "widgets/champs.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"
#include "widgets/navigateur.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QLineEdit *champMasque(const QString &nom)
{
    auto *champ = new QLineEdit;
    champ->setObjectName(nom);
    champ->setEchoMode(QLineEdit::Password);
    champ->setStyleSheet(QStringLiteral("lineedit-password-character: 8226;"));
    return champ;
}

// A widget rather than a layout spacing, because _actualiser has to hide the gap together with the
// alert; a fixed spacing would remain.
QWidget *espace(int hauteur)
{
    auto *vue = new QWidget;
    vue->setFixedHeight(hauteur);
    return vue;
}

} // namespace

EcranMotDePasse::EcranMotDePasse(const Services &services, bool premiereConnexion, QWidget *parent)
    : QWidget(parent), _services(services), _premiereConnexion(premiereConnexion),
      _actuel(champMasque(QStringLiteral("actuel"))), _nouveau(champMasque(QStringLiteral("nouveau"))),
      _confirmation(champMasque(QStringLiteral("confirmation"))), _alerte(new Alerte), _espaceErreur(espace(14)),
      _enregistrer(boutonRempli(QStringLiteral("Enregistrer le mot de passe")))
{
    setObjectName(QStringLiteral("ecranMotDePasse"));
    auto *cadre = new QVBoxLayout(this);
    cadre->setContentsMargins(0, 0, 0, 0);
    cadre->setSpacing(0);
    if (!premiereConnexion) {
        _barre = new BarreDetail(QStringLiteral("mot de passe"));
        cadre->addWidget(_barre);
    }

    auto *defilement = new QScrollArea;
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    cadre->addWidget(defilement, 1);

    auto *contenu = new QWidget;
    QVBoxLayout *colonne = nullptr;
    if (premiereConnexion) {
        // Toute la fenêtre est à l'écran : ses champs restent dans une colonne centrée de la
        // largeur des formulaires du bureau, au lieu de s'étirer d'un bord à l'autre.
        auto *centrage = new QHBoxLayout(contenu);
        centrage->setContentsMargins(0, 0, 0, 0);
        centrage->setSpacing(0);
        auto *colonneVue = new QWidget;
        colonneVue->setObjectName(QStringLiteral("colonneMotDePasse"));
        colonneVue->setMaximumWidth(largeurMaxFormulaire);
        colonneVue->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // The column has the only non-zero stretch, so it takes the width first. Once it reaches
        // largeurMaxFormulaire, the surplus goes to the two sides and centres it.
        centrage->addStretch(0);
        centrage->addWidget(colonneVue, 1);
        centrage->addStretch(0);
        colonne = new QVBoxLayout(colonneVue);
    } else {
        colonne = new QVBoxLayout(contenu);
    }
    colonne->setContentsMargins(20, 20, 20, 20);
    colonne->setSpacing(0);

    if (premiereConnexion) {
        // The nullopt branch makes this expression a temporary, which the reference keeps alive to
        // the end of the block. Without a session or a known user, the greeting simply carries no
        // name.
        const std::optional<modeles::Moi> &moi = services.session ? services.session->moi() : std::nullopt;
        colonne->addSpacing(12);
        _bienvenue = new QLabel(QStringLiteral("bienvenue ") + (moi ? moi->first_name.toLower() : QString()));
        _bienvenue->setFont(policeOrvane(26, QFont::Light, 2.1));
        _bienvenue->setWordWrap(true);
        teinter(_bienvenue, couleurs::primaire);
        colonne->addWidget(_bienvenue);
        colonne->addSpacing(10);
        // Interligne 1,4 fois la taille (21 pour 15) : chez Qt, un pourcentage porterait sur
        // l'interligne de la police, déjà plus haut que sa taille.
        auto *explication = new QLabel(QStringLiteral(
            "<p style=\"line-height:21px\">Choisissez votre mot de passe personnel. Le mot de passe provisoire "
            "ne servira plus.</p>"));
        explication->setTextFormat(Qt::RichText);
        explication->setFont(policeOrvane(15));
        explication->setWordWrap(true);
        teinter(explication, couleurs::texteFonce);
        colonne->addWidget(explication);
        colonne->addSpacing(24);
    }

    colonne->addWidget(decorationChamp(
        _actuel, premiereConnexion ? QStringLiteral("Mot de passe provisoire") : QStringLiteral("Mot de passe actuel")));
    colonne->addSpacing(14);
    Decoration aide;
    aide.aide = QStringLiteral("8 caractères au moins, pas uniquement des chiffres");
    colonne->addWidget(decorationChamp(_nouveau, QStringLiteral("Nouveau mot de passe"), aide));
    colonne->addSpacing(14);
    colonne->addWidget(decorationChamp(_confirmation, QStringLiteral("Nouveau mot de passe, encore une fois")));

    colonne->addWidget(_espaceErreur);
    colonne->addWidget(_alerte);
    colonne->addSpacing(20);
    colonne->addWidget(_enregistrer);

    if (premiereConnexion) {
        colonne->addSpacing(12);
        _deconnexion = boutonTexte(QStringLiteral("Ce n’est pas mon compte : se déconnecter"));
        colonne->addWidget(_deconnexion);
        connect(_deconnexion, &QPushButton::clicked, this, [this] { _seDeconnecter(this); });
    }
    colonne->addStretch(1);
    defilement->setWidget(contenu);

    // Enter moves from field to field and submits only from the last one.
    connect(_actuel, &QLineEdit::returnPressed, this, [this] { _nouveau->setFocus(Qt::TabFocusReason); });
    connect(_nouveau, &QLineEdit::returnPressed, this, [this] { _confirmation->setFocus(Qt::TabFocusReason); });
    connect(_confirmation, &QLineEdit::returnPressed, this, &EcranMotDePasse::enregistrer);
    connect(_enregistrer, &QPushButton::clicked, this, &EcranMotDePasse::enregistrer);
    _actualiser();
}

void EcranMotDePasse::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Le premier mot de passe attend la saisie dès l'ouverture.
    focaliserPremierChamp(this);
}

// Returns the message of the first rule broken, in the order of the fields, or nothing when the
// input may be sent. Length is counted in code points: seven emoji outside the base plane take 14
// UTF-16 units but count as 7, and are refused.
std::optional<QString> EcranMotDePasse::verifier(bool premiereConnexion, const QString &actuel,
                                                 const QString &nouveau, const QString &confirmation)
{
    // Rien n'est rogné : les blancs font partie du mot de passe.
    if (actuel.isEmpty())
        return premiereConnexion ? QStringLiteral("Saisissez le mot de passe provisoire reçu de la direction.")
                                 : QStringLiteral("Saisissez votre mot de passe actuel.");
    // Des caractères, pas des unités de codage : une lettre hors du plan de base compte pour une.
    if (nouveau.toUcs4().size() < 8)
        return QStringLiteral("Le nouveau mot de passe doit contenir au moins 8 caractères.");
    if (confirmation != nouveau)
        return QStringLiteral("Les deux saisies du nouveau mot de passe sont différentes.");
    return std::nullopt;
}

void EcranMotDePasse::enregistrer()
{
    // The button is disabled while saving, but the fields are not: Enter in the confirmation field
    // still arrives here, and this test prevents a second submission.
    if (_occupe)
        return;
    // Also clears the error of the previous attempt when the input is valid, so the old alert
    // disappears as soon as saving starts.
    _erreur = verifier(_premiereConnexion, _actuel->text(), _nouveau->text(), _confirmation->text());
    if (_erreur) {
        _actualiser();
        return;
    }
    _occupe = true;
    _actualiser();
    // The returned task is not kept: a QCoro task starts at once and continues without its handle.
    // The texts are passed by value, so later typing doesn't affect the request.
    _changer(this, _actuel->text(), _nouveau->text());
}

QCoro::Task<> EcranMotDePasse::_changer(QPointer<EcranMotDePasse> ecran, QString actuel, QString nouveau)
{
    // Both values are read before the wait, while the screen is certain to exist; after it, the
    // screen is used only once the QPointer has been tested.
    Session *session = ecran->_services.session;
    const bool premiereConnexion = ecran->_premiereConnexion;
    try {
        co_await session->changerMotDePasse(std::move(actuel), std::move(nouveau));
        // À la première connexion, la racine remplace l'écran par l'accueil.
        if (ecran && !premiereConnexion) {
            // The window is looked up before closing, since the screen may no longer lead to it
            // afterwards. The message is therefore attached to the window, not to the screen being
            // closed.
            QPointer<QWidget> fenetre = fenetreDe(ecran);
            Navigateur::fermer(ecran);
            afficherMessage(fenetre, QStringLiteral("Mot de passe changé. Vos autres appareils sont déconnectés."));
        }
    } catch (...) {
        // The error is shown in the form's own alert, by the _actualiser call below. If the screen
        // has gone, there is nowhere to show it and it is dropped.
        if (ecran)
            ecran->_erreur = messageErreur(std::current_exception());
    }
    // Tested again because closing may have destroyed the screen. Success and failure both pass
    // here, so a screen that remains is never left busy.
    if (ecran) {
        ecran->_occupe = false;
        ecran->_actualiser();
    }
}

// A failure is reported through afficherErreur and leaves _erreur alone, which belongs to the
// password form.
QCoro::Task<> EcranMotDePasse::_seDeconnecter(QPointer<EcranMotDePasse> ecran)
{
    try {
        // La racine revient d'elle-même à l'écran de connexion.
        co_await ecran->_services.session->deconnecter();
    } catch (...) {
        if (ecran)
            afficherErreur(ecran, std::current_exception());
    }
}

// Must be called after each change to _erreur or _occupe, as nothing else refreshes these widgets.
void EcranMotDePasse::_actualiser()
{
    _alerte->setText(_erreur.value_or(QString()));
    _alerte->setVisible(_erreur.has_value());
    _espaceErreur->setVisible(_erreur.has_value());
    _enregistrer->setEnabled(!_occupe);
    _enregistrer->setText(_occupe ? QStringLiteral("Enregistrement…") : QStringLiteral("Enregistrer le mot de passe"));
    // The logout button exists only at first login. It is disabled during saving so that a logout
    // can't be started from here while the password is being changed.
    if (_deconnexion)
        _deconnexion->setEnabled(!_occupe);
}
