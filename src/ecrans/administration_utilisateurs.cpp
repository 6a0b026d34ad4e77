// L'onglet des utilisateurs : la liste des comptes et la fiche d'un compte.

#include "api/orvane.h"
#include "ecrans/administration.h"
#include "ecrans/administration_p.h"
#include "outils/format.h"
#include "session.h"
#include "widgets/champs.h"
#include "widgets/communs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTimer>
#include <QVBoxLayout>

#include <stdexcept>

// Shows the accounts as a list and opens a form to create or edit one. Utilisateurs fetches users
// and roles through its loader, builds one row per user, and opens FormulaireUtilisateur when a
// row or the add button is clicked. The form sends the change itself and closes with a Resultat
// wrapped in a QVariant; the list unwraps it, reloads, then shows the provisional password or the
// message. Network work runs in static coroutines that hold a QPointer to their widget, because
// the widget can disappear while a call is pending. In the form, one busy flag keeps saving,
// disconnecting and password renewal from overlapping.
Q_LOGGING_CATEGORY(lcAdministration, "orvane.administration")

using modeles::RoleAdmin;
using modeles::UtilisateurAdmin;

namespace administration {

namespace {

// Groups both lists because the loader hands a single value to the view builder, and the rows need
// the roles to turn a role id into a name.
struct DonneesUtilisateurs {
    QList<UtilisateurAdmin> utilisateurs;
    QList<RoleAdmin> roles;
};

// Ce que rend la fiche d'un compte : le compte, et soit un mot de passe provisoire, soit un message.
struct Resultat {
    // After a save this is the account returned by the server call; after a disconnection or a new
    // password it is the copy the form was opened with.
    UtilisateurAdmin utilisateur;
    // Takes precedence over the message: when it is set, _ouvrir shows the password and does not
    // look at the message.
    std::optional<QString> motDePasse;
    std::optional<QString> message;
    bool erreur = false; // le message est une erreur
};

} // namespace
} // namespace administration

// The macro must stand at global scope, which is why the namespaces are closed here and reopened
// below. It lets the form put a Resultat in a QVariant and _ouvrir take it back out.
Q_DECLARE_METATYPE(administration::Resultat)

namespace administration {

namespace {

// Returns the button it was given, so that creation and decoration fit in one expression.
QPushButton *boutonAvecIcone(QPushButton *bouton, const QString &nom, const QColor &couleur)
{
    bouton->setIcon(iconeOrvane(nom, couleur));
    bouton->setIconSize(QSize(20, 20));
    return bouton;
}

// Form for one account, in two modes decided once by _utilisateur: empty means creation, set means
// editing. The constructor builds the fields for that mode; afterwards _enregistrer, _deconnecter
// and _nouveauMotDePasse each end either by closing the form with a Resultat or by unlocking it
// and showing the problem.
class FormulaireUtilisateur : public QWidget
{
public:
    FormulaireUtilisateur(Services services, std::optional<UtilisateurAdmin> utilisateur, QList<RoleAdmin> roles,
                          QWidget *parent)
        : QWidget(parent), _services(services), _utilisateur(std::move(utilisateur)), _roles(std::move(roles)),
          _prenom(new QLineEdit), _nom(new QLineEdit), _identifiant(new QLineEdit), _telephone(new QLineEdit),
          _listeRoles(new QComboBox)
    {
        setObjectName(QStringLiteral("formulaireUtilisateur"));
        const bool nouveau = !_utilisateur;
        const std::optional<modeles::Moi> moi = _services.session ? _services.session->moi() : std::nullopt;
        // Stays false for a new account and when there is no session or no known current user; the
        // restrictions on one's own account then do not apply.
        _soiMeme = _utilisateur && moi && moi->id == _utilisateur->id;
        _role = _utilisateur ? _utilisateur->role : std::nullopt;
        // A new account starts active. No checkbox is shown for it, yet _enregistrer still sends
        // this value.
        _actif = _utilisateur ? _utilisateur->is_active : true;

        _prenom->setObjectName(QStringLiteral("prenom"));
        _nom->setObjectName(QStringLiteral("nom"));
        _identifiant->setObjectName(QStringLiteral("identifiant"));
        _telephone->setObjectName(QStringLiteral("telephone"));
        _telephone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
        _identifiant->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
        if (_utilisateur) {
            _prenom->setText(_utilisateur->first_name);
            _nom->setText(_utilisateur->last_name);
            _identifiant->setText(_utilisateur->username);
            _telephone->setText(_utilisateur->telephone);
        }
        // Connected after the fields are filled, and the handler also checks _utilisateur, so an
        // existing login is not replaced by a suggestion.
        connect(_prenom, &QLineEdit::textChanged, this, [this](const QString &prenom) {
            // Nouveau compte seulement, et tant que l'identifiant n'a pas été tapé à la main.
            if (_utilisateur || _identifiantTape)
                return;
            _identifiant->setText(proposerIdentifiant(prenom));
        });
        // textEdited fires for typing but not for setText, so a suggestion written by the handler
        // above does not count as manual input. Once the user has typed here the suggestions stop
        // for good, even if the field is emptied again.
        connect(_identifiant, &QLineEdit::textEdited, this, [this] { _identifiantTape = true; });

        _listeRoles->setObjectName(QStringLiteral("role"));
        _listeRoles->setAccessibleName(QStringLiteral("Rôle"));
        _listeRoles->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        for (const RoleAdmin &r : std::as_const(_roles))
            _listeRoles->addItem(r.nom, r.id);
        // The disabled entries stay visible but cannot be picked. Their positions match _roles
        // because the combo box was filled in that same order.
        if (_soiMeme) {
            // Son propre compte garde un rôle qui a tous les droits.
            if (auto *modele = qobject_cast<QStandardItemModel *>(_listeRoles->model()))
                for (int i = 0; i < _roles.size(); ++i)
                    if (!_roles.at(i).tous_les_droits)
                        modele->item(i)->setEnabled(false);
        }
        // Adding the first item to a combo box selects it, so -1 is set explicitly when there is
        // no role; otherwise the first role would look chosen while _role is empty. An id missing
        // from the list also gives -1, but _role keeps that id and a save sends it back unchanged.
        _listeRoles->setCurrentIndex(_role ? _listeRoles->findData(*_role) : -1);
        // activated fires only on a user's choice, so _role changes only when someone picks an
        // entry.
        connect(_listeRoles, &QComboBox::activated, this,
                [this](int rang) { _role = _listeRoles->itemData(rang).toLongLong(); });

        auto *noms = new QWidget;
        auto *ligneNoms = new QHBoxLayout(noms);
        ligneNoms->setContentsMargins(0, 0, 0, 0);
        ligneNoms->setSpacing(12);
        ligneNoms->addWidget(decorationChamp(_prenom, QStringLiteral("Prénom"), {.obligatoire = true}), 1);
        ligneNoms->addWidget(decorationChamp(_nom, QStringLiteral("Nom")), 1);
        QList<QWidget *> champs{
            noms,
            decorationChamp(_identifiant, QStringLiteral("Identifiant de connexion"), {.obligatoire = true}),
            decorationChamp(_telephone, QStringLiteral("Téléphone")),
            decorationChamp(_listeRoles, QStringLiteral("Rôle"), {.obligatoire = true}),
        };
        // Offered only when editing someone else's account. For one's own, _actif keeps the value
        // it was loaded with and is sent back as is.
        if (_utilisateur && !_soiMeme) {
            _caseActif = new QCheckBox(
                QStringLiteral("Compte actif (désactivé : la personne ne peut plus se connecter, son historique reste)"));
            _caseActif->setObjectName(QStringLiteral("actif"));
            _caseActif->setChecked(_actif);
            connect(_caseActif, &QCheckBox::toggled, this, [this](bool coche) { _actif = coche; });
            champs.append(_caseActif);
        }

        QList<QWidget *> extras;
        // These two actions need an existing account: their coroutines dereference _utilisateur
        // without testing it, so the buttons must not be created in creation mode.
        if (_utilisateur) {
            _boutonMotDePasse = boutonAvecIcone(boutonContour(QStringLiteral("Nouveau mot de passe provisoire")),
                                                QStringLiteral("key"), couleurs::primaire);
            _boutonMotDePasse->setObjectName(QStringLiteral("nouveauMotDePasse"));
            _boutonDeconnecter = boutonAvecIcone(boutonContour(QStringLiteral("Déconnecter tous ses appareils")),
                                                 QStringLiteral("phonelink_erase"), couleurs::primaire);
            _boutonDeconnecter->setObjectName(QStringLiteral("deconnecterTout"));
            connect(_boutonMotDePasse, &QPushButton::clicked, this, [this] { _nouveauMotDePasse(this); });
            connect(_boutonDeconnecter, &QPushButton::clicked, this, [this] { _deconnecter(this); });
            extras = {_boutonMotDePasse, _boutonDeconnecter};
        }

        _formulaire = new Formulaire({
            .titre = nouveau ? QStringLiteral("nouvel utilisateur") : QStringLiteral("compte"),
            .sousTitre = nouveau ? std::optional<QString>(
                                       QStringLiteral("Un mot de passe provisoire est créé : il sera affiché une seule fois."))
                                 : std::nullopt,
            .legende = true,
            .champs = champs,
            .libelleBouton = nouveau ? QStringLiteral("Créer le compte") : QStringLiteral("Enregistrer"),
            .valider = [this] { _enregistrer(); },
            .extras = extras,
        });
        auto *disposition = new QVBoxLayout(this);
        disposition->setContentsMargins(0, 0, 0, 0);
        disposition->addWidget(_formulaire);
        if (nouveau) {
            setFocusProxy(_prenom);
            // The zero delay postpones the focus to the next pass of the event loop, since the
            // form is not yet on screen while its constructor runs. Passing this as context
            // cancels the call if the form is destroyed first.
            QTimer::singleShot(0, this, [champ = QPointer<QLineEdit>(_prenom)] {
                if (champ && champ->isVisible())
                    champ->setFocus(Qt::OtherFocusReason);
            });
        }
    }

    ~FormulaireUtilisateur() override = default;

private:
    // Locks or unlocks the whole form. The two extra buttons are null in creation mode, hence the
    // tests.
    void _definirOccupe(bool occupe)
    {
        _occupe = occupe;
        _formulaire->definirOccupe(occupe);
        if (_boutonMotDePasse)
            _boutonMotDePasse->setEnabled(!occupe);
        if (_boutonDeconnecter)
            _boutonDeconnecter->setEnabled(!occupe);
    }

    // Checks the required fields in order and stops at the first gap, so one message appears at a
    // time. Text is judged after trimming: a first name of three spaces counts as empty. Last name
    // and telephone may be sent empty.
    void _enregistrer()
    {
        if (_occupe)
            return;
        if (_prenom->text().trimmed().isEmpty()) {
            afficherMessage(this, QStringLiteral("Indiquez le prénom."), true);
            return;
        }
        if (_identifiant->text().trimmed().isEmpty()) {
            afficherMessage(this, QStringLiteral("Indiquez l’identifiant."), true);
            return;
        }
        if (!_role) {
            afficherMessage(this, QStringLiteral("Choisissez le rôle."), true);
            return;
        }
        Corps corps;
        corps.inserer(QStringLiteral("first_name"), _prenom->text().trimmed());
        corps.inserer(QStringLiteral("last_name"), _nom->text().trimmed());
        corps.inserer(QStringLiteral("username"), _identifiant->text().trimmed());
        corps.inserer(QStringLiteral("telephone"), _telephone->text().trimmed());
        corps.inserer(QStringLiteral("role"), *_role);
        corps.inserer(QStringLiteral("is_active"), _actif);
        // Must come before the call: a QCoro task runs at once up to its first suspension. If
        // _envoyer fails immediately, for example with no façade, it has already unlocked the form
        // on return, and locking afterwards would leave it stuck.
        _definirOccupe(true);
        _envoyer(this, std::move(corps));
    }

    // Creates or modifies depending on _utilisateur, then closes the form with the outcome. It is
    // static and takes a QPointer so that it can notice, after each wait, that the form is gone; a
    // member coroutine would resume on a dangling this. Success leaves the form locked since it is
    // closing; only a failure unlocks it.
    static QCoro::Task<> _envoyer(QPointer<FormulaireUtilisateur> f, Corps corps)
    {
        try {
            if (!f->_services.orvane)
                throw std::runtime_error("façade absente");
            Resultat resultat;
            if (!f->_utilisateur) {
                // The call yields both the created account and its provisional password.
                auto [cree, motDePasse] = co_await f->_services.orvane->creerUtilisateur(std::move(corps));
                if (!f)
                    co_return;
                resultat.utilisateur = cree;
                // Le compte existe : la fiche se ferme, mais sans mot de passe rien n'est à communiquer.
                if (motDePasse.isEmpty()) {
                    resultat.message = texteMotDePasseNonRecu;
                    resultat.erreur = true;
                } else {
                    resultat.motDePasse = motDePasse;
                }
            } else {
                UtilisateurAdmin enregistre =
                    co_await f->_services.orvane->modifierUtilisateur(f->_utilisateur->id, std::move(corps));
                if (!f)
                    co_return;
                resultat.utilisateur = enregistre;
                resultat.message = QStringLiteral("Compte de ") + enregistre.nom + QStringLiteral(" enregistré.");
            }
            // Hands the result to _ouvrir, which is waiting on afficherFormulaire.
            fermerFormulaire(f, QVariant::fromValue(resultat));
        } catch (...) {
            // The exception may arrive after the form was destroyed, in which case there is
            // nothing left to unlock or to show the error on.
            if (!f)
                co_return;
            f->_definirOccupe(false);
            afficherErreur(f, std::current_exception());
        }
    }

    // Asks for confirmation, then ends the account's sessions and closes the form with a message.
    // The form is locked only after a yes, so refusing leaves it usable as it was.
    static QCoro::Task<> _deconnecter(QPointer<FormulaireUtilisateur> f)
    {
        try {
            if (!f || f->_occupe)
                co_return;
            // Copied before the first wait, so the id and name used later do not depend on the
            // form still existing.
            const UtilisateurAdmin u = *f->_utilisateur;
            const Question question{QStringLiteral("Déconnecter ") + u.nom + QStringLiteral(" ?"),
                QStringLiteral("Tous ses téléphones et ordinateurs sont déconnectés (téléphone perdu, changement de "
                               "poste). Il pourra se reconnecter avec son mot de passe."),
                QStringLiteral("Déconnecter")};
            const bool oui = co_await confirmer(f, question);
            // The busy flag is tested again because another action may have started while the
            // question was open.
            if (!oui || !f || f->_occupe)
                co_return;
            f->_definirOccupe(true);
            co_await f->_services.orvane->deconnecterUtilisateur(u.id);
            if (!f)
                co_return;
            Resultat resultat{u, std::nullopt, u.nom + QStringLiteral(" est déconnecté de tous ses appareils.")};
            fermerFormulaire(f, QVariant::fromValue(resultat));
        } catch (...) {
            if (!f)
                co_return;
            f->_definirOccupe(false);
            afficherErreur(f, std::current_exception());
        }
    }

    // Follows the same path as _deconnecter, but the result carries a password instead of a
    // message. An empty password is treated as a failure that keeps the form open, whereas
    // _envoyer closes it in that case because the account has already been created.
    static QCoro::Task<> _nouveauMotDePasse(QPointer<FormulaireUtilisateur> f)
    {
        try {
            if (!f || f->_occupe)
                co_return;
            const UtilisateurAdmin u = *f->_utilisateur;
            const Question question{QStringLiteral("Nouveau mot de passe provisoire ?"),
                u.nom + QStringLiteral(" sera déconnecté de tous ses appareils et devra se reconnecter avec ce mot de passe."),
                QStringLiteral("Donner un mot de passe")};
            const bool oui = co_await confirmer(f, question);
            if (!oui || !f || f->_occupe)
                co_return;
            f->_definirOccupe(true);
            QString motDePasse = co_await f->_services.orvane->motDePasseProvisoire(u.id);
            if (!f)
                co_return;
            if (motDePasse.isEmpty()) {
                // Rien à montrer : la fiche reste ouverte pour redemander.
                f->_definirOccupe(false);
                afficherMessage(f, texteMotDePasseNonRecu, true);
                co_return;
            }
            // The message is left empty: _ouvrir displays the password itself once the list has
            // been reloaded.
            Resultat resultat{u, motDePasse, std::nullopt};
            motDePasse.clear();
            fermerFormulaire(f, QVariant::fromValue(resultat));
        } catch (...) {
            if (!f)
                co_return;
            f->_definirOccupe(false);
            afficherErreur(f, std::current_exception());
        }
    }

    Services _services;
    // Empty for a creation; also selects between the two server calls in _envoyer.
    std::optional<UtilisateurAdmin> _utilisateur;
    QList<RoleAdmin> _roles;
    QLineEdit *_prenom;
    QLineEdit *_nom;
    QLineEdit *_identifiant;
    QLineEdit *_telephone;
    QComboBox *_listeRoles;
    QCheckBox *_caseActif = nullptr;
    QPushButton *_boutonMotDePasse = nullptr;
    QPushButton *_boutonDeconnecter = nullptr;
    Formulaire *_formulaire = nullptr;
    // Holds the value that is sent, rather than the combo box's current entry. Empty means no role
    // yet, and _enregistrer then refuses to save.
    std::optional<qint64> _role;
    bool _actif = true;
    bool _soiMeme = false;
    bool _identifiantTape = false;
    bool _occupe = false;
};

// The list side of the tab. The loader runs _charger and passes its data to _vue; a click goes to
// _ouvrir, which asks the same loader to reload after a change, so rows are rebuilt from fresh
// data rather than patched in place.
class Utilisateurs : public QWidget
{
public:
    Utilisateurs(Services services, QWidget *parent) : QWidget(parent), _services(services)
    {
        setObjectName(QStringLiteral("ongletUtilisateurs"));
        auto *chargeur = new Chargeur<DonneesUtilisateurs>(
            [this]() -> QCoro::Task<DonneesUtilisateurs> { return _charger(); },
            [this](QWidget *parent, const DonneesUtilisateurs &d, ChargeurEtat::Rechargement) -> QWidget * {
                return _vue(parent, d);
            },
            QStringLiteral("utilisateurs"), this);
        // Kept through the loader's base type so that _ouvrir can request a reload; the QPointer
        // becomes null if the loader is destroyed.
        _chargeur = chargeur;
        auto *colonne = new QVBoxLayout(this);
        colonne->setContentsMargins(0, 0, 0, 0);
        colonne->addWidget(chargeur);
    }

private:
    QCoro::Task<DonneesUtilisateurs> _charger()
    {
        Orvane *orvane = _services.orvane;
        // Thrown inside a coroutine, so it is stored in the task and reaches whoever awaits it.
        if (!orvane)
            throw std::runtime_error("façade absente");
        // Les deux listes partent ensemble.
        QCoro::Task<QList<UtilisateurAdmin>> utilisateurs = orvane->utilisateurs();
        QCoro::Task<QList<RoleAdmin>> roles = orvane->roles();
        DonneesUtilisateurs d;
        // Waiting one after the other costs no extra time, as both requests are already running:
        // with 200 ms for users and 300 ms for roles, the total is about 300 ms. Nothing after the
        // waits touches a member, only local variables.
        d.utilisateurs = co_await std::move(utilisateurs);
        d.roles = co_await std::move(roles);
        co_return d;
    }

    QWidget *_vue(QWidget *parent, const DonneesUtilisateurs &d)
    {
        // The same Liste is reused from one load to the next and merely receives new content. The
        // QPointer makes it be created again if it was destroyed in between.
        if (!_liste)
            _liste = new Liste(parent);
        // Must be set before the rows are built, because _ligne looks role names up in it. _ouvrir
        // also copies it for the form.
        _roles = d.roles;
        qint64 actifs = 0;
        // Only active accounts are counted, while every account gets a row: with five accounts of
        // which two are disabled, the header says three above five rows.
        for (const UtilisateurAdmin &u : d.utilisateurs)
            actifs += u.is_active ? 1 : 0;

        auto *entete = new QWidget;
        auto *flux = new QHBoxLayout(entete);
        flux->setContentsMargins(16, 12, 16, 12);
        QLabel *compte = legende(Format::pluriel(actifs, QStringLiteral("utilisateur")));
        compte->setObjectName(QStringLiteral("compte"));
        flux->addWidget(compte);
        flux->addStretch(1);
        QPushButton *ajouter = boutonAvecIcone(boutonRempli(QStringLiteral("Ajouter un utilisateur")),
                                               QStringLiteral("person_add"), Qt::white);
        ajouter->setObjectName(QStringLiteral("ajouter"));
        connect(ajouter, &QPushButton::clicked, this, [this] { _ouvrir(this, std::nullopt); });
        flux->addWidget(ajouter);

        QList<QWidget *> lignes;
        for (const UtilisateurAdmin &u : d.utilisateurs)
            lignes.append(_ligne(u));
        _liste->definir(entete, lignes);
        return _liste;
    }

    // Builds one clickable row. A disabled account is still listed, with its name in grey, and
    // still opens its form, which is where it can be reactivated.
    QWidget *_ligne(const UtilisateurAdmin &u)
    {
        // The account is captured by value, since the click comes long after the loaded data
        // passed to _vue may have gone.
        auto *ligne = new LigneCliquable([this, u] { _ouvrir(this, u); });
        ligne->setObjectName(QStringLiteral("utilisateur_") + QString::number(u.id));
        ligne->setAccessibleName(u.nom);
        auto *rangee = new QHBoxLayout(ligne);
        rangee->setContentsMargins(16, 10, 16, 10);
        rangee->setSpacing(12);
        rangee->addWidget(new Initiales(u.initiales, !u.is_active));
        auto *textes = new QVBoxLayout;
        textes->setSpacing(2);
        auto *haut = new QHBoxLayout;
        haut->setSpacing(8);
        QLabel *nom = texte(u.nom, 15, QFont::Medium, u.is_active ? couleurs::texteFonce : couleurs::texteGris);
        nom->setWordWrap(false);
        haut->addWidget(nom);
        // This default remains both when the account has no role and when its role id is not among
        // the loaded roles.
        QString role = QStringLiteral("sans rôle");
        for (const RoleAdmin &r : std::as_const(_roles))
            if (u.role && r.id == *u.role)
                role = r.nom.toLower();
        haut->addWidget(new Pastille(role));
        haut->addStretch(1);
        textes->addLayout(haut);
        QString detail = u.username + QStringLiteral(" · ");
        // Being disabled hides the other details. An active account that has never logged in and
        // holds a provisional password reads « identifiant · jamais connecté · mot de passe
        // provisoire ».
        if (!u.is_active) {
            detail += QStringLiteral("compte désactivé");
        } else {
            detail += u.derniere_activite ? QStringLiteral("actif ") + Format::relatif(*u.derniere_activite)
                                          : QStringLiteral("jamais connecté");
            if (u.doit_changer_mot_de_passe)
                detail += QStringLiteral(" · mot de passe provisoire");
        }
        QLabel *sous = texte(detail, 13, QFont::Normal, couleurs::texteGris);
        sous->setObjectName(QStringLiteral("detail"));
        textes->addWidget(sous);
        rangee->addLayout(textes, 1);
        rangee->addWidget(icone(QStringLiteral("edit"), couleurs::texteGris, 20));
        return ligne;
    }

    // Runs the whole exchange for one account: open the form, wait for its result, reload the
    // list, then report. An empty utilisateur opens the creation form. The view is checked again
    // after the form and after the reload, since it may be closed during either.
    static QCoro::Task<> _ouvrir(QPointer<Utilisateurs> vue, std::optional<UtilisateurAdmin> utilisateur)
    {
        try {
            if (!vue)
                co_return;
            const Services services = vue->_services;
            const QList<RoleAdmin> roles = vue->_roles;
            // Captures copies, so building the form does not rely on the view or on the row that
            // was clicked.
            ConstructeurVue constructeur = [services, utilisateur, roles](QWidget *parent) {
                return new FormulaireUtilisateur(services, utilisateur, roles, parent);
            };
            const QVariant valeur = co_await afficherFormulaire(vue, std::move(constructeur));
            // A form closed without a result gives a value that is not a Resultat; nothing
            // changed, so there is no reload and no message.
            if (!vue || !valeur.canConvert<Resultat>())
                co_return;
            Resultat resultat = valeur.value<Resultat>();
            // Reloading first means the list already shows the change when the password or the
            // message appears.
            if (ChargeurEtat *chargeur = vue->_chargeur)
                co_await chargeur->recharger();
            if (!vue)
                co_return;
            if (resultat.motDePasse) {
                const QString motDePasse = *resultat.motDePasse;
                resultat.motDePasse.reset();
                co_await afficherMotDePasse(vue, services, resultat.utilisateur, motDePasse);
            } else if (resultat.message) {
                afficherMessage(vue, *resultat.message, resultat.erreur);
            }
        } catch (...) {
            // Failures of the form's own requests are handled inside the form; what arrives here
            // comes from opening it, reloading the list or showing the result.
            qCWarning(lcAdministration) << "fiche du compte interrompue";
            if (vue)
                afficherErreur(vue, std::current_exception());
        }
    }

    Services _services;
    QPointer<ChargeurEtat> _chargeur;
    QPointer<Liste> _liste;
    QList<RoleAdmin> _roles;
};

} // namespace

// The class lives in an unnamed namespace, so this function is how other files obtain the tab. The
// parent, if given, owns the returned widget.
QWidget *vueUtilisateurs(Services services, QWidget *parent)
{
    return new Utilisateurs(services, parent);
}

} // namespace administration
