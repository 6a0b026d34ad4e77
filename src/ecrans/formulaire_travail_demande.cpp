// La section « client et demande » du formulaire d'un travail, le changement de type et la
// feuille qui crée un client sans quitter le formulaire ; aussi les petites vues communes
// aux sections.

#include "ecrans/formulaire_travail.h"

#include "api/orvane.h"
#include "ecrans/formulaire_travail_p.h"
#include "theme.h"
#include "widgets/champs.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"
#include "widgets/texte_extensible.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <memory>

namespace formulaire {

namespace {

enum class Capitales { aucune, phrase, mots };

// Met en capitale la lettre qu'on vient de taper quand elle ouvre la phrase ou un mot.
void capitaliser(QLineEdit *ligne, Capitales mode)
{
    // textEdited reports typing by the user and not setText, so the correction made inside this
    // handler does not call it again.
    QObject::connect(ligne, &QLineEdit::textEdited, ligne, [ligne, mode](const QString &texte) {
        const int p = ligne->cursorPosition();
        // The cursor sits just after the typed letter, so the letter to look at is at p - 1. The
        // range test also covers a cursor at 0, where nothing precedes it.
        if (p < 1 || p > texte.size() || !texte.at(p - 1).isLower())
            return;
        const bool debut = p == 1;
        // In `mots` mode, typing the d of "jean d" puts the cursor at 6; the character at 4 is a
        // space, so the letter at 5 becomes D. In `phrase` mode the same d stays as typed, since
        // only position 1 counts.
        const bool apresEspace = p >= 2 && texte.at(p - 2).isSpace();
        if (!(debut || (mode == Capitales::mots && apresEspace)))
            return;
        QString t = texte;
        t[p - 1] = t.at(p - 1).toUpper();
        // Branchée avant les autres : celles-ci lisent ensuite le texte corrigé dans la ligne.
        ligne->setText(t);
        // setText sends the cursor to the end of the line. Without this, correcting a letter typed
        // in front of existing text would make the next one land at the end.
        ligne->setCursorPosition(p);
    });
}

QLineEdit *ligneCapitalisee(const QString &nom, const QString &valeur, Capitales mode)
{
    auto *ligne = new QLineEdit(valeur);
    ligne->setObjectName(nom);
    if (mode != Capitales::aucune)
        capitaliser(ligne, mode);
    return ligne;
}

} // namespace

// With `phrase` false the text is left exactly as typed, which suits values where capitals matter.
QLineEdit *ligneSaisie(const QString &nom, const QString &valeur, bool phrase)
{
    return ligneCapitalisee(nom, valeur, phrase ? Capitales::phrase : Capitales::aucune);
}

// The initial value is set before the handler is connected, so a text that is loaded rather than
// typed keeps its own capitals.
QPlainTextEdit *zoneSaisie(const QString &nom, const QString &valeur, int minimum, int maximum)
{
    auto *zone = new TexteExtensible(minimum, maximum);
    zone->setObjectName(nom);
    zone->setPlainText(valeur);
    // La lettre tapée en tête de texte, de ligne ou après un point passe en capitale ; après
    // coup, car le document ne se change pas pendant qu'il annonce un changement.
    QTextDocument *document = zone->document();
    // Being queued, the handler reads the document as it stands when it runs, not as it was at the
    // signal. A change that adds several characters, such as a pasted word, is ignored, and so is
    // a pure deletion. With `zone` as context, pending calls are dropped once the widget is
    // destroyed.
    QObject::connect(document, &QTextDocument::contentsChange, zone, [document](int position, int, int ajoutes) {
        if (ajoutes != 1)
            return;
        const QChar lettre = document->characterAt(position);
        if (!lettre.isLower())
            return;
        const QChar avant = position > 0 ? document->characterAt(position - 1) : QChar();
        const bool debut = position == 0 || avant == QChar::ParagraphSeparator || avant == u'\n';
        // In "Ok. m" the m is at position 4, with a space at 3 and a full stop at 2, so it becomes
        // M. The test on position keeps the look two characters back inside the document.
        const bool apresPoint = position >= 2 && avant == u' '
                                && QStringLiteral(".!?").contains(document->characterAt(position - 2));
        if (!debut && !apresPoint)
            return;
        QTextCursor curseur(document);
        curseur.setPosition(position);
        // Keeping the anchor selects the single letter, and insertText then replaces that
        // selection instead of adding a second letter.
        curseur.setPosition(position + 1, QTextCursor::KeepAnchor);
        curseur.insertText(lettre.toUpper());
    }, Qt::QueuedConnection);
    return zone;
}

QLabel *libelleGroupe(const QString &texte)
{
    auto *l = new QLabel(texte);
    l->setProperty("role", QStringLiteral("aide"));
    return l;
}

QLabel *noteGrise(const QString &texte)
{
    auto *l = new QLabel(texte);
    l->setWordWrap(true);
    l->setProperty("role", QStringLiteral("gris"));
    return l;
}

// The layout makes `bloc` the parent of the given widgets, so they are destroyed with it. The
// block itself has no parent yet: the caller must place it in a layout or a parent.
QWidget *colonneDe(std::initializer_list<QWidget *> vues, int espacement)
{
    auto *bloc = new QWidget;
    auto *colonne = new QVBoxLayout(bloc);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(espacement);
    for (QWidget *v : vues)
        colonne->addWidget(v);
    return bloc;
}

namespace {

// The first value of each pair is the code kept in the state and handed to _changerType; the
// second is the label shown.
const QList<std::pair<QString, QString>> typesTravail{
    {QStringLiteral("grand_format"), QStringLiteral("Grand format")},
    {QStringLiteral("habillage_vehicule"), QStringLiteral("Habillage véhicule")},
    {QStringLiteral("plv"), QStringLiteral("PLV")},
    {QStringLiteral("habillage_pdv"), QStringLiteral("Habillage PDV")},
    {QStringLiteral("autre"), QStringLiteral("Autre")},
};

// The number is what the state stores in _priorite, so reordering the labels must not change the
// pairing.
const QList<std::pair<qint64, QString>> priorites{
    {0, QStringLiteral("Normale")}, {1, QStringLiteral("Haute")}, {2, QStringLiteral("Urgente")}};

// La feuille du nouveau client : sept champs, créés avec elle et partis avec elle.
class FeuilleClient : public QWidget
{
public:
    // The created client comes back through `cree`, shared with the caller, so the result outlives
    // the sheet. It stays empty when the sheet closes without a successful creation.
    FeuilleClient(Orvane *orvane, std::shared_ptr<std::optional<modeles::Client>> cree, QWidget *parent)
        : QWidget(parent), _orvane(orvane), _cree(std::move(cree))
    {
        setObjectName(QStringLiteral("feuilleClient"));
        _nom = ligneCapitalisee(QStringLiteral("nomClient"), {}, Capitales::mots);
        _contact = ligneCapitalisee(QStringLiteral("contactClient"), {}, Capitales::mots);
        _telephone = ligneCapitalisee(QStringLiteral("telephoneClient"), {}, Capitales::aucune);
        _telephone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
        _email = ligneCapitalisee(QStringLiteral("emailClient"), {}, Capitales::aucune);
        _email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
        _adresse = ligneCapitalisee(QStringLiteral("adresseClient"), {}, Capitales::aucune);
        _nord = new ChampNombre({.libelle = QStringLiteral("Grand Tunis et Nord"), .entier = true});
        _nord->ligne()->setObjectName(QStringLiteral("delaiNord"));
        _sud = new ChampNombre({.libelle = QStringLiteral("Centre et Sud"), .entier = true});
        _sud->ligne()->setObjectName(QStringLiteral("delaiSud"));
        auto *delais = new QWidget;
        auto *rangee = new QHBoxLayout(delais);
        rangee->setContentsMargins(0, 0, 0, 0);
        rangee->setSpacing(10);
        rangee->addWidget(_nord, 1);
        rangee->addWidget(_sud, 1);

        // Built after the input fields because it receives them as its contents. The `valider`
        // callback starts the coroutine without awaiting it, so _enregistrer has to handle its own
        // errors.
        _formulaire = new Formulaire({
            .titre = QStringLiteral("nouveau client"),
            .legende = true,
            .champs = {decorationChamp(_nom, QStringLiteral("Nom du client ou de la société"), {.obligatoire = true}),
                       decorationChamp(_contact, QStringLiteral("Contact")),
                       decorationChamp(_telephone, QStringLiteral("Téléphone")),
                       decorationChamp(_email, QStringLiteral("E-mail")),
                       decorationChamp(_adresse, QStringLiteral("Adresse")),
                       noteGrise(QStringLiteral("Délai de livraison ou de pose après la validation du BAT, en jours "
                                                "ouvrables (vide : pas d’échéance automatique).")),
                       delais},
            .libelleBouton = QStringLiteral("Ajouter le client"),
            .valider = [this] { _enregistrer(); },
        });
        _formulaire->boutonPrincipal()->setObjectName(QStringLiteral("ajouterClient"));
        auto *disposition = new QVBoxLayout(this);
        disposition->setContentsMargins(0, 0, 0, 0);
        disposition->addWidget(_formulaire);
    }

private:
    // Un délai lu : vide, aucun ; un entier d'au moins 0 ; faux quand la saisie n'en est pas un.
    static std::optional<std::optional<qint64>> delai(const ChampNombre *champ)
    {
        // The two levels of optional separate "no delay" from "bad input". An empty field gives an
        // outer value holding nothing, " 15 " gives 15, and "-3" or "2j" gives an empty outer
        // optional.
        const QString texte = champ->texte().trimmed();
        if (texte.isEmpty())
            return std::optional<qint64>();
        bool ok = false;
        const qint64 n = texte.toLongLong(&ok);
        if (!ok || n < 0)
            return std::nullopt;
        return std::optional<qint64>(n);
    }

    // Checks the input, sends the client, then hands it over and closes the sheet. A refused input
    // returns before the busy state is set, so the form stays usable for a correction.
    QCoro::Task<> _enregistrer()
    {
        // A second click while a request is running stops here, otherwise it would create the
        // client twice.
        if (_occupe)
            co_return;
        const QString nom = _nom->text().trimmed();
        if (nom.isEmpty()) {
            afficherMessage(this, QStringLiteral("Indiquez le nom du client."), true);
            co_return;
        }
        const std::optional<std::optional<qint64>> nord = delai(_nord);
        const std::optional<std::optional<qint64>> sud = delai(_sud);
        // This tests the outer optionals: a field left blank passes, and only a value that could
        // not be read as a delay stops the sending.
        if (!nord || !sud) {
            afficherMessage(this, QStringLiteral("Délais en jours ouvrables, en chiffres (ou vides)."), true);
            co_return;
        }
        // A blank delay leaves as an explicit JSON null, distinct from 0, which is a real delay of
        // zero days. The optional text fields leave as empty strings instead.
        const auto nombreOuNul = [](const std::optional<qint64> &n) {
            return n ? QJsonValue(*n) : QJsonValue(QJsonValue::Null);
        };
        Corps corps;
        corps.inserer(QStringLiteral("nom"), nom);
        corps.inserer(QStringLiteral("contact"), _contact->text().trimmed());
        corps.inserer(QStringLiteral("telephone"), _telephone->text().trimmed());
        corps.inserer(QStringLiteral("email"), _email->text().trimmed());
        corps.inserer(QStringLiteral("adresse"), _adresse->text().trimmed());
        corps.inserer(QStringLiteral("delai_grand_tunis_nord"), nombreOuNul(*nord));
        corps.inserer(QStringLiteral("delai_centre_sud"), nombreOuNul(*sud));
        // Cancelling stays possible during the request, so the sheet may be gone when the
        // coroutine resumes. Members must not be touched after the wait without testing this
        // pointer.
        QPointer<FeuilleClient> moi(this);
        _definirOccupe(true);
        try {
            // Thrown inside the try block so that a null pointer follows the same path as a failed
            // request: the busy state is lifted and the error displayed.
            if (!_orvane)
                throw std::runtime_error("aucune façade");
            const modeles::Client client = co_await _orvane->creerClient(std::move(corps));
            if (!moi)
                co_return;
            // Fermée avec le client : l'occupation ne se lève pas, la feuille s'en va.
            *_cree = client;
            fermerFormulaire(this, true);
        } catch (...) {
            // When the sheet has already been destroyed the error is dropped, since there is no
            // longer a form to unlock or a widget to show it on.
            if (moi) {
                _definirOccupe(false);
                afficherErreur(this);
            }
        }
    }

    // Keeps the guard read by _enregistrer and the look of the form in step. The cancel button is
    // set last so that its state does not depend on what the form did to its buttons.
    void _definirOccupe(bool occupe)
    {
        _occupe = occupe;
        _formulaire->definirOccupe(occupe);
        // « Annuler » reste possible pendant l'envoi.
        _formulaire->boutonAnnuler()->setEnabled(true);
    }

    // Not owned by the sheet, and may be null; this is tested at sending time.
    Orvane *_orvane;
    std::shared_ptr<std::optional<modeles::Client>> _cree;
    Formulaire *_formulaire;
    QLineEdit *_nom;
    QLineEdit *_contact;
    QLineEdit *_telephone;
    QLineEdit *_email;
    QLineEdit *_adresse;
    ChampNombre *_nord;
    ChampNombre *_sud;
    bool _occupe = false;
};

} // namespace

} // namespace formulaire

using namespace formulaire;

// Creates the widgets once and connects them to the state. The client list is left empty here and
// the delay line blank: _actualiserDemande fills them from the reference data, which it needs.
Section *EcranFormulaireTravail::_construireDemande()
{
    // One right governs the whole section: when it is false the fields are still shown with their
    // values, but disabled, and the button that adds a client is not created.
    const bool demande = _etat._demande();

    _listeClients = new QComboBox;
    _listeClients->setObjectName(QStringLiteral("client"));
    _listeClients->setAccessibleName(QStringLiteral("Client"));
    // Un nom trop long se coupe d'une ellipse au lieu d'élargir le formulaire.
    _listeClients->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // With this size policy the preferred width comes from these 12 characters rather than from
    // the longest client name.
    _listeClients->setMinimumContentsLength(12);
    _listeClients->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _listeClients->setEnabled(demande);
    // The first entry, the invitation to choose, carries no data, so its QVariant is invalid and
    // selecting it clears the client in the state.
    connect(_listeClients, &QComboBox::currentIndexChanged, this, [this](int) {
        const QVariant id = _listeClients->currentData();
        _etat._client = id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt;
        reconstruire();
    });
    auto *rangeeClient = new QWidget;
    auto *rangee = new QHBoxLayout(rangeeClient);
    rangee->setContentsMargins(0, 0, 0, 0);
    rangee->setSpacing(8);
    rangee->addWidget(_listeClients, 1);
    if (demande) {
        QPushButton *plus = boutonContour(QStringLiteral("+ Client"));
        plus->setObjectName(QStringLiteral("nouveauClient"));
        plus->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        connect(plus, &QPushButton::clicked, this, [this] { nouveauClient(); });
        rangee->addWidget(plus);
    }
    auto *blocClient = colonneDe({new LibelleObligatoire(QStringLiteral("Client")), rangeeClient}, 4);

    QLineEdit *titre = ligneSaisie(QStringLiteral("titre"), _etat._titre, true);
    titre->setEnabled(demande);
    // Reads the line rather than the signal's argument. The capitalising handler, connected
    // earlier, may have changed the text: after typing "b" the argument is still "b" while the
    // line holds "B".
    connect(titre, &QLineEdit::textEdited, this, [this, titre] { _etat._titre = titre->text(); });

    // The state keeps a plain date but the field works with a date and time, so midnight is added
    // on the way in and the time is discarded on the way back.
    const auto jour = _etat._livraison ? std::optional<QDateTime>(QDateTime(*_etat._livraison, QTime(0, 0)))
                                       : std::nullopt;
    auto *livraison = new ChampDate({.libelle = QStringLiteral("Livraison souhaitée"),
                                     .valeur = jour,
                                     .changement =
                                         [this](std::optional<QDateTime> d) {
                                             _etat._livraison = d ? std::optional<QDate>(d->date()) : std::nullopt;
                                         },
                                     .actif = demande});
    livraison->setObjectName(QStringLiteral("livraison"));

    _ligneDelais = noteGrise({});
    _ligneDelais->setObjectName(QStringLiteral("ligneDelais"));

    _types = new BoutonsChoix<QString>(
        typesTravail, {_etat._type}, [this](const QString &code) { _changerType(code); }, demande);
    _types->setObjectName(QStringLiteral("types"));
    _priorites = new BoutonsChoix<qint64>(
        priorites, {_etat._priorite},
        [this](const qint64 &p) {
            _etat._priorite = p;
            reconstruire();
        },
        demande);
    _priorites->setObjectName(QStringLiteral("priorites"));

    QPlainTextEdit *description = zoneSaisie(QStringLiteral("description"), _etat._description, 2, 5);
    description->setEnabled(demande);
    // textChanged also fires when the capital is put in afterwards, so the state receives the
    // corrected text as well.
    connect(description, &QPlainTextEdit::textChanged, this,
            [this, description] { _etat._description = description->toPlainText(); });

    auto *section = new Section(
        QStringLiteral("client et demande"),
        {blocClient,
         decorationChamp(titre, QStringLiteral("Titre du travail"),
                         {.exemple = QStringLiteral("Ex. : Bâches façade showroom"), .obligatoire = true}),
         livraison, _ligneDelais, colonneDe({libelleGroupe(QStringLiteral("Type")), _types}),
         colonneDe({libelleGroupe(QStringLiteral("Priorité")), _priorites}),
         decorationChamp(description, QStringLiteral("Demande du client"), {.alignerEnHaut = true})},
        12);
    section->setObjectName(QStringLiteral("sectionDemande"));
    _sectionDemande = section;
    return section;
}

// Brings the widgets in line with the state. The reference data must be loaded before the call,
// because the optional is dereferenced without a test.
void EcranFormulaireTravail::_actualiserDemande()
{
    const QList<modeles::Client> &clients = _etat._references->clients;
    {
        // Clearing, filling and selecting would otherwise emit currentIndexChanged, whose handler
        // writes the client into the state and starts a rebuild. Emptying the list alone would
        // wipe the chosen client. The inner block ends the silence as soon as the list is ready.
        const QSignalBlocker bloqueur(_listeClients);
        // La liste se refait quand un client l'a rejointe.
        if (_listeClients->count() != clients.size() + 1) {
            _listeClients->clear();
            _listeClients->addItem(QStringLiteral("Choisissez le client"));
            for (const modeles::Client &c : clients)
                _listeClients->addItem(c.nom, c.id);
        }
        // findData returns -1 for an id missing from the list, and the max brings that back to 0,
        // the invitation entry. The state keeps its client, as signals are blocked.
        const int index = _etat._client ? _listeClients->findData(*_etat._client) : 0;
        _listeClients->setCurrentIndex(std::max(index, 0));
    }
    std::optional<QString> delais;
    for (const modeles::Client &c : clients) {
        // An empty optional equals no id, so without a chosen client no delay text is found and
        // the line is hidden.
        if (_etat._client == c.id)
            delais = texteDelais(c);
    }
    if (delais)
        _ligneDelais->setText(QStringLiteral("Échéance fixée à la validation du BAT : ") + *delais + u'.');
    _ligneDelais->setVisible(delais.has_value());
    _types->definirChoisis({_etat._type});
    _priorites->definirChoisis({_etat._priorite});
}

// A message returned by the state is shown but does not cut the method short: the rebuild follows
// in both cases, so the view is redrawn from what the state actually holds.
void EcranFormulaireTravail::_changerType(const QString &code)
{
    if (const std::optional<QString> erreur = _etat._changerType(code))
        afficherMessage(this, *erreur, true);
    reconstruire();
}

// Waits for the sheet to close, then adds the new client to the reference data and selects it.
// Errors are caught here because the button starts this task without awaiting it.
QCoro::Task<> EcranFormulaireTravail::nouveauClient()
{
    QPointer<EcranFormulaireTravail> moi(this);
    try {
        // Shared by this coroutine and the sheet, so neither depends on the other's lifetime to
        // write or read the result.
        auto cree = std::make_shared<std::optional<modeles::Client>>();
        // Copied to a local so that the builder below captures the pointer and not the page.
        Orvane *orvane = _services.orvane;
        // Le constructeur est nommé avant l'attente (GCC 12 détruit mal un temporaire dans un co_await).
        ConstructeurVue vue = [orvane, cree](QWidget *parent) -> QWidget * {
            return new FeuilleClient(orvane, cree, parent);
        };
        co_await afficherFormulaire(this, std::move(vue));
        // Three ways to end with nothing to do: the page was destroyed during the wait, the sheet
        // closed without creating a client, or there is no reference data to add it to. The page
        // is tested first because the last test reads its members.
        if (!moi || !*cree || !_etat._references)
            co_return;
        // The client joins the reference data before the rebuild, so that its id can be found
        // among the clients when the selection is shown.
        _etat._references->ajouterClient(**cree);
        _etat._client = (*cree)->id;
        reconstruire();
    } catch (...) {
        if (moi)
            afficherErreur(this);
    }
}
