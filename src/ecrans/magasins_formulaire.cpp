/*
 * Builds the page that creates or edits one shop and sends the whole record to the service. The
 * constructor seeds the format, governorate and client members from the shop being edited, or from
 * defaults, then starts loading the client list in the background. Text fields sit in two maps
 * under the same keys as the request body, so saving walks those keys, fills a Saisie and passes
 * it to corps(). Both network coroutines hold the form through a QPointer, because the page can go
 * away while they wait. A successful save closes the page with the stored shop; a failure shows
 * the error and unlocks the form.
 */
#include "ecrans/magasins_formulaire.h"

#include "api/orvane.h"
#include "ecrans/magasins.h"
#include "theme.h"
#include "widgets/champs.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"
#include "widgets/navigateur.h"
#include "widgets/texte_extensible.h"

#include <QComboBox>
#include <QJsonValue>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <stdexcept>
#include <utility>

Q_LOGGING_CATEGORY(lcFormulaireMagasin, "orvane.magasins.formulaire")

using modeles::Magasin;

const QStringList &gouvernorats()
{
    // Built on the first call, then shared by reference. The constructor compares a shop's
    // governorate with these strings exactly, so a changed spelling here turns the old value into
    // an extra entry of the drop-down list.
    static const QStringList liste{
        QStringLiteral("Tunis"),     QStringLiteral("Ariana"),      QStringLiteral("Ben Arous"),
        QStringLiteral("Manouba"),   QStringLiteral("Nabeul"),      QStringLiteral("Zaghouan"),
        QStringLiteral("Bizerte"),   QStringLiteral("Béja"),        QStringLiteral("Jendouba"),
        QStringLiteral("Le Kef"),    QStringLiteral("Siliana"),     QStringLiteral("Sousse"),
        QStringLiteral("Monastir"),  QStringLiteral("Mahdia"),      QStringLiteral("Sfax"),
        QStringLiteral("Kairouan"),  QStringLiteral("Kasserine"),   QStringLiteral("Sidi Bouzid"),
        QStringLiteral("Gabès"),     QStringLiteral("Médenine"),    QStringLiteral("Tataouine"),
        QStringLiteral("Gafsa"),     QStringLiteral("Tozeur"),      QStringLiteral("Kébili"),
    };
    return liste;
}

const QStringList &FormulaireMagasin::clesTextes()
{
    // Each key names both a field of the form and an entry of the body. A key added here without a
    // matching ligne() or texteLong() call would go out as empty text, since _texte() returns an
    // empty string for a key it does not find.
    static const QStringList cles{QStringLiteral("enseigne"), QStringLiteral("nom"),       QStringLiteral("lien_maps"),
                                  QStringLiteral("contact"),  QStringLiteral("remarques"), QStringLiteral("sources")};
    return cles;
}

Corps FormulaireMagasin::corps(const Saisie &s)
{
    // Toutes les clés partent à chaque envoi, même vides : le serveur prend la fiche entière.
    Corps corps;
    // Trimming happens here and not in the Saisie, which holds the texts as typed. A key missing
    // from the map reads as an empty string, so it is still sent.
    for (const QString &cle : clesTextes())
        corps.inserer(cle, s.textes.value(cle).trimmed());
    corps.inserer(QStringLiteral("format"), s.format);
    corps.inserer(QStringLiteral("gouvernorat"), s.gouvernorat);
    // No owner goes out as an explicit null, which keeps the key in the body.
    corps.inserer(QStringLiteral("client"), s.client ? QJsonValue(*s.client) : QJsonValue(QJsonValue::Null));
    if (s.position) {
        // Coordinates leave as text with six fixed decimals: 36.8093 becomes "36.809300".
        // QString::number ignores the user's locale, so the decimal separator stays a dot.
        corps.inserer(QStringLiteral("latitude"), QString::number(s.position->latitude, 'f', 6));
        corps.inserer(QStringLiteral("longitude"), QString::number(s.position->longitude, 'f', 6));
    } else {
        // Latitude and longitude are null together, so half a position is never sent.
        corps.inserer(QStringLiteral("latitude"), QJsonValue(QJsonValue::Null));
        corps.inserer(QStringLiteral("longitude"), QJsonValue(QJsonValue::Null));
    }
    return corps;
}

FormulaireMagasin::FormulaireMagasin(Services services, std::optional<Magasin> magasin, QStringList enseignes,
                                     QWidget *parent)
    : QWidget(parent), _services(services), _magasin(std::move(magasin)), _enseignes(std::move(enseignes)),
      _position(new QLineEdit), _clientsListe(new QComboBox), _gouvernoratsListe(new QComboBox)
{
    setObjectName(QStringLiteral("formulaireMagasin"));
    // The Window colour set below is only painted behind a plain child widget when automatic
    // filling is on.
    setAutoFillBackground(true);
    QPalette fond = palette();
    fond.setColor(QPalette::Window, couleurs::page);
    setPalette(fond);

    // These three members, not the widgets, are what _enregistrer() reads, so every handler that
    // changes a choice has to update them. A new shop starts as "hypermarche", with no governorate
    // and no client.
    _format = _magasin ? _magasin->format : QStringLiteral("hypermarche");
    _gouvernorat = _magasin ? _magasin->gouvernorat() : QString();
    _client = _magasin ? _magasin->client : std::nullopt;
    if (_magasin && _magasin->position)
        _position->setText(modeles::textePosition(*_magasin->position).replace(u',', QStringLiteral(", ")));

    // Creates a one-line field, fills it from the shop if there is one, and records it in _lignes.
    // Code that looks a key up in _lignes has to run after the call that made the field.
    const auto ligne = [this](const QString &cle, const QString &libelle, std::optional<QString> exemple,
                              bool obligatoire = false) -> QWidget * {
        auto *champ = new QLineEdit(_magasin ? _magasin->texte(cle) : QString());
        champ->setObjectName(cle);
        champ->setAccessibleName(libelle);
        _lignes.insert(cle, champ);
        return decorationChamp(champ, libelle, {.exemple = std::move(exemple), .obligatoire = obligatoire});
    };
    const auto texteLong = [this](const QString &cle, const QString &libelle, std::optional<QString> exemple,
                                  int lignes) -> QWidget * {
        auto *champ = new TexteExtensible(lignes, 12);
        champ->setObjectName(cle);
        champ->setAccessibleName(libelle);
        champ->setPlainText(_magasin ? _magasin->texte(cle) : QString());
        // The placeholder is set before the last line moves the example into the decoration; in
        // the other order the text would already be gone.
        if (exemple)
            champ->setPlaceholderText(*exemple);
        _longs.insert(cle, champ);
        return decorationChamp(champ, libelle, {.alignerEnHaut = true, .exemple = std::move(exemple)});
    };

    // Made before the brand chips, because their handler and _marquerEnseigne() look this field up
    // in _lignes.
    QWidget *enseigne = ligne(QStringLiteral("enseigne"), QStringLiteral("Enseigne"), QStringLiteral("Carrefour"), true);
    QList<std::pair<QString, QString>> choixEnseignes;
    for (const QString &e : std::as_const(_enseignes))
        choixEnseignes.append({e, e});
    // setText() emits no textChanged when the field already holds the chosen name, so the explicit
    // call keeps the chips in step in that case too.
    _pucesEnseignes = new BoutonsChoix<QString>(choixEnseignes, {}, [this](const QString &choisie) {
        _lignes.value(QStringLiteral("enseigne"))->setText(choisie);
        _marquerEnseigne();
    });
    connect(_lignes.value(QStringLiteral("enseigne")), &QLineEdit::textChanged, this, [this] { _marquerEnseigne(); });
    // The field received its text before the connection existed, so the first marking is done by
    // hand.
    _marquerEnseigne();

    QList<std::pair<QString, QString>> choixFormats;
    for (const FormatMagasin &f : formatsMagasin())
        choixFormats.append({f.cle, f.libelle});
    _pucesFormats = new BoutonsChoix<QString>(choixFormats, {_format}, [this](const QString &choisi) {
        _format = choisi;
        _pucesFormats->definirChoisis({_format});
    });

    QWidget *nom = ligne(QStringLiteral("nom"), QStringLiteral("Magasin"),
                         QStringLiteral("La Marsa, Tunis City… (vide : toute l’enseigne)"));

    _clientsListe->setObjectName(QStringLiteral("clientProprietaire"));
    _clientsListe->setAccessibleName(QStringLiteral("Client propriétaire"));
    _clientsListe->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The clients are not loaded at this point: the list holds "Aucun" and, when the shop has one,
    // its own client.
    _remplirClients();
    // activated only follows a choice made by the user. With currentIndexChanged, code that
    // selects a row could run _choisirClient() and force the format to "agence".
    connect(_clientsListe, &QComboBox::activated, this, [this](int rang) { _choisirClient(rang); });
    QWidget *client = decorationChamp(_clientsListe, QStringLiteral("Client propriétaire"),
                                      {.exemple = QStringLiteral("Agences d’un client direct (Espaces Kestal…)")});

    _gouvernoratsListe->setObjectName(QStringLiteral("gouvernorat"));
    _gouvernoratsListe->setAccessibleName(QStringLiteral("Gouvernorat"));
    _gouvernoratsListe->addItem(QStringLiteral("—"), QString());
    for (const QString &g : gouvernorats())
        _gouvernoratsListe->addItem(g, g);
    // Un gouvernorat hors de la liste reste offert tel quel, et repart tel quel.
    if (!_gouvernorat.isEmpty() && !gouvernorats().contains(_gouvernorat))
        _gouvernoratsListe->addItem(_gouvernorat, _gouvernorat);
    // findData() gives -1 when nothing matches, and max() turns that into row 0, the dash that
    // stands for no governorate.
    _gouvernoratsListe->setCurrentIndex(std::max(0, _gouvernoratsListe->findData(_gouvernorat)));
    connect(_gouvernoratsListe, &QComboBox::activated, this,
            [this](int rang) { _gouvernorat = _gouvernoratsListe->itemData(rang).toString(); });
    QWidget *gouvernorat = decorationChamp(_gouvernoratsListe, QStringLiteral("Gouvernorat"));

    _position->setObjectName(QStringLiteral("position"));
    _position->setAccessibleName(QStringLiteral("Position GPS"));
    QWidget *position = decorationChamp(
        _position, QStringLiteral("Position GPS"),
        {.exemple = QStringLiteral("36.8093, 10.1368 — copiée de Google Maps (appui long sur le lieu)")});

    QList<QWidget *> entrees{
        new LegendeObligatoire,
        enseigne,
        _pucesEnseignes,
        _pucesFormats,
        nom,
        client,
        gouvernorat,
        position,
        ligne(QStringLiteral("lien_maps"), QStringLiteral("Lien Google Maps"),
              QStringLiteral("Vide : position GPS, sinon recherche de l’enseigne et du magasin")),
        ligne(QStringLiteral("contact"), QStringLiteral("Contact sur place"),
              QStringLiteral("Nom et téléphone du chef de rayon")),
        texteLong(QStringLiteral("remarques"), QStringLiteral("Remarques"),
                  QStringLiteral("Accès, horaires de pose, règles du magasin…"), 3),
        texteLong(QStringLiteral("sources"), QStringLiteral("Sources du relevé (une page par ligne)"), std::nullopt, 2),
    };
    // Has to come after the list above, whose ligne() calls create the last two one-line fields.
    // The long texts are not connected, so Enter does not save from them.
    for (QLineEdit *champ : std::as_const(_lignes))
        connect(champ, &QLineEdit::returnPressed, this, [this] { _enregistrer(); });
    // The position field is not in _lignes, so the loop above does not reach it.
    connect(_position, &QLineEdit::returnPressed, this, [this] { _enregistrer(); });

    _bouton = boutonRempli(creation() ? QStringLiteral("Ajouter le magasin") : QStringLiteral("Enregistrer"));
    connect(_bouton, &QPushButton::clicked, this, [this] { _enregistrer(); });

    auto *contenu = new QWidget;
    auto *pile = new QVBoxLayout(contenu);
    pile->setContentsMargins(0, 0, 0, 24);
    pile->setSpacing(16);
    pile->addWidget(new Section(QStringLiteral("magasin"), entrees, 10));
    auto *basBouton = new QVBoxLayout;
    basBouton->setContentsMargins(16, 0, 16, 0);
    basBouton->addWidget(_bouton);
    pile->addLayout(basBouton);
    pile->addStretch(1);
    auto *defilement = new QScrollArea;
    defilement->setFrameShape(QFrame::NoFrame);
    defilement->setWidgetResizable(true);
    defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    defilement->setWidget(contenu);

    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(new BarreDetail(creation() ? QStringLiteral("nouveau magasin")
                                                  : QStringLiteral("modifier le magasin")));
    colonne->addWidget(defilement, 1);

    // Focus given to the page as a whole lands in the brand field.
    setFocusProxy(_lignes.value(QStringLiteral("enseigne")));
    // La page montrée, on tape tout de suite l'enseigne.
    QTimer::singleShot(0, this, [champ = QPointer<QLineEdit>(_lignes.value(QStringLiteral("enseigne")))] {
        // Runs on a later turn of the event loop. If the field is gone or still hidden by then,
        // the focus is left alone.
        if (champ && champ->isVisible())
            champ->setFocus(Qt::OtherFocusReason);
    });
    // Comes last because the coroutine runs at once up to its first suspension, and refills a
    // drop-down list that must already exist. The task is not kept, so errors have to be handled
    // inside it.
    _chargerClients(this);
}

QLineEdit *FormulaireMagasin::champ(const QString &cle) const
{
    // Gives a null pointer for a key that has no one-line field, the long texts included.
    return _lignes.value(cle);
}

QPlainTextEdit *FormulaireMagasin::champLong(const QString &cle) const
{
    return _longs.value(cle);
}

QString FormulaireMagasin::_texte(const QString &cle) const
{
    // One-line fields are searched first, then the long ones, so callers need not know which kind
    // holds a key.
    if (QLineEdit *champ = _lignes.value(cle))
        return champ->text();
    if (QPlainTextEdit *champ = _longs.value(cle))
        return champ->toPlainText();
    return {};
}

void FormulaireMagasin::_marquerEnseigne()
{
    // The match is exact once the outer spaces are removed: " Carrefour " marks the Carrefour
    // chip, "carrefour" marks none. At most one chip is marked.
    const QString tapee = _lignes.value(QStringLiteral("enseigne"))->text().trimmed();
    _pucesEnseignes->definirChoisis(_enseignes.contains(tapee) ? QList<QString>{tapee} : QList<QString>{});
}

void FormulaireMagasin::_remplirClients()
{
    // Clearing and refilling moves the current row several times; blocking the signals keeps
    // listeners from seeing those passing states.
    const QSignalBlocker bloque(_clientsListe);
    _clientsListe->clear();
    // The invalid QVariant is the mark of "no client" that _choisirClient() tests for.
    _clientsListe->addItem(QStringLiteral("Aucun : les marques clientes y vendent"), QVariant());
    bool trouve = false;
    if (_clients) {
        for (const modeles::Client &c : std::as_const(*_clients)) {
            _clientsListe->addItem(c.nom, c.id);
            trouve |= _client && c.id == *_client;
        }
    }
    // Le client du magasin reste choisi même quand la liste ne le donne pas (encore).
    if (_client && !trouve)
        _clientsListe->addItem(_magasin ? _magasin->client_nom : QStringLiteral("…"), *_client);
    // Row 0 is "Aucun", so with clients 4 and 7 loaded and _client at 7, row 2 is selected. A
    // client 9 missing from the list was added just above and sits in row 3.
    _clientsListe->setCurrentIndex(_client ? std::max(0, _clientsListe->findData(*_client)) : 0);
}

void FormulaireMagasin::_choisirClient(int rang)
{
    const QVariant valeur = _clientsListe->itemData(rang);
    // Going back to "Aucun" clears the client but leaves the format as it is, even if choosing a
    // client had set it to "agence".
    if (!valeur.isValid()) {
        _client.reset();
        return;
    }
    _client = valeur.toLongLong();
    // Un magasin d'un client est une de ses agences.
    _format = QStringLiteral("agence");
    _pucesFormats->definirChoisis({_format});
}

QCoro::Task<> FormulaireMagasin::_chargerClients(QPointer<FormulaireMagasin> formulaire)
{
    try {
        if (!formulaire || !formulaire->_services.orvane)
            co_return;
        QList<modeles::Client> clients = co_await formulaire->_services.orvane->clients();
        // The page may have been destroyed during the wait; the QPointer is then null and the
        // reply is dropped.
        if (!formulaire)
            co_return;
        formulaire->_clients = std::move(clients);
        // The refill reads _client as it is now, so a choice made while the list was loading is
        // kept.
        formulaire->_remplirClients();
    } catch (...) {
        // Sans la liste, la liste déroulante garde « Aucun » et le client du magasin.
        qCDebug(lcFormulaireMagasin) << "clients non chargés";
    }
}

void FormulaireMagasin::_definirOccupe(bool occupe)
{
    _occupe = occupe;
    _bouton->setEnabled(!occupe);
}

void FormulaireMagasin::_enregistrer()
{
    // Enter in a field also leads here, and disabling the button does not stop it; this flag is
    // what prevents a second send.
    if (_occupe)
        return;
    if (_texte(QStringLiteral("enseigne")).trimmed().isEmpty()) {
        afficherMessage(this, QStringLiteral("Indiquez l’enseigne."), true);
        _lignes.value(QStringLiteral("enseigne"))->setFocus(Qt::OtherFocusReason);
        return;
    }
    const QString textePosition = _position->text().trimmed();
    std::optional<modeles::Position> position;
    // An empty position is allowed and goes out as null. Text that cannot be read as a position
    // stops the save, and the field takes the focus for correction.
    if (!textePosition.isEmpty()) {
        position = modeles::lirePositionTexte(textePosition);
        if (!position) {
            afficherMessage(this, QStringLiteral("Position GPS : latitude, longitude (ex. 36.8093, 10.1368)."), true);
            _position->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    Saisie saisie;
    for (const QString &cle : clesTextes())
        saisie.textes.insert(cle, _texte(cle));
    saisie.format = _format;
    saisie.gouvernorat = _gouvernorat;
    saisie.client = _client;
    saisie.position = position;
    // Locked before the call, because _envoyer() runs at once up to its first suspension and may
    // already unlock the form on failure. In the reverse order the form would then stay locked.
    _definirOccupe(true);
    _envoyer(this, corps(saisie));
}

QCoro::Task<> FormulaireMagasin::_envoyer(QPointer<FormulaireMagasin> formulaire, Corps corps)
{
    try {
        // Thrown rather than returned, so a missing service takes the same path as a failed call:
        // form unlocked, error shown.
        if (!formulaire->_services.orvane)
            throw std::runtime_error("façade absente");
        // Left empty for a creation; a modification passes the id of the shop being edited.
        std::optional<qint64> id;
        if (formulaire->_magasin)
            id = formulaire->_magasin->id;
        Magasin enregistre = co_await formulaire->_services.orvane->enregistrerMagasin(id, std::move(corps));
        // If the page went away during the call, there is nothing left to unlock or close, and the
        // reply is ignored.
        if (!formulaire)
            co_return;
        formulaire->_definirOccupe(false);
        Navigateur::fermer(formulaire, QVariant::fromValue(enregistre));
    } catch (...) {
        if (!formulaire)
            co_return;
        formulaire->_definirOccupe(false);
        afficherErreur(formulaire, std::current_exception());
    }
}
