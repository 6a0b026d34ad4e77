// Le choix des clients de l'export : la liste des clients lue une fois à l'ouverture,
// cherchée sans replier les accents, cochée dans une copie de travail.

#include "ecrans/export_facturation.h"

#include "api/orvane.h"
#include "outils/format.h"
#include "theme.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using modeles::Client;

// Les clients montrés, cochables ; le nom et, dessous, le contact.
class ModeleChoixClients : public QAbstractListModel
{
public:
    // Keeps no data of its own: rows, ticks and clients are read straight from the ChoixClients
    // that owns it, so whoever changes those lists must call rafraichir or emit dataChanged.
    explicit ModeleChoixClients(ChoixClients *choix) : QAbstractListModel(choix), _choix(choix) {}

    // A full reset, because a new search can replace the whole set of rows. The view drops its
    // current index, so Space does nothing until a row is current again.
    void rafraichir()
    {
        beginResetModel();
        endResetModel();
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(_choix->_montres.size());
    }

    // Qt::ItemIsUserCheckable is left out on purpose: with it, the inherited delegate would also
    // toggle the row on a click, cancelling the toggle made by the clicked handler.
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        // La case est peinte ; c'est la ligne entière qui coche (un seul basculement par clic).
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        // Two steps from row to client: with _montres = {0, 4}, row 1 shows _clients.at(4).
        const Client &c = _choix->_clients.at(_choix->_montres.at(index.row()));
        switch (role) {
        case Qt::DisplayRole:
            return c.contact.isEmpty() ? c.nom : QString(c.nom + u'\n' + c.contact);
        case Qt::AccessibleTextRole:
            return c.contact.isEmpty() ? c.nom : QString(c.nom + QStringLiteral(", ") + c.contact);
        case Qt::CheckStateRole: {
            // The tick is worked out from _choisis by id at each call rather than stored, so it
            // survives filtering and holds for choices made before the list was read.
            const bool coche = std::any_of(_choix->_choisis.cbegin(), _choix->_choisis.cend(),
                                           [&](const auto &p) { return p.first == c.id; });
            return coche ? Qt::Checked : Qt::Unchecked;
        }
        case Qt::FontRole:
            return policeOrvane(15);
        case Qt::UserRole:
            return c.id;
        case Qt::UserRole + 1:
            return c.contact;
        case Qt::UserRole + 2:
            return c.nom;
        default:
            return {};
        }
    }

    // Goes through cocher, which updates the choice, signals the row and refreshes the buttons. A
    // partially checked value counts as unticking.
    bool setData(const QModelIndex &index, const QVariant &valeur, int role) override
    {
        if (!index.isValid() || role != Qt::CheckStateRole)
            return false;
        _choix->cocher(index.row(), valeur.toInt() == Qt::Checked);
        return true;
    }

private:
    ChoixClients *_choix;
};

// Une ligne compacte : la case, le nom (15) et, dessous, le contact en gris (13).
class DelegueClient : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        // 48 is the sum of what paint lays out: 4 of margin, 22 for the name, 18 for the contact,
        // 4 of margin. Change both together.
        return {0, index.data(Qt::UserRole + 1).toString().isEmpty() ? 32 : 48};
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The painter is shared by all rows; without save and restore, the pen, font and
        // antialiasing set here would leak into the next one.
        p->save();
        p->setRenderHint(QPainter::TextAntialiasing);
        if (option.state & QStyle::State_MouseOver)
            p->fillRect(option.rect, couleurs::page);
        const bool coche = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        const QRect boite(option.rect.left() + 4, option.rect.center().y() - 9, 18, 18);
        if (coche) {
            p->fillRect(boite, couleurs::primaire);
            p->setPen(QPen(Qt::white, 2));
            p->setRenderHint(QPainter::Antialiasing);
            // Coordinates are relative to the 18-pixel box: for a box at (0, 0) the tick runs
            // through (4, 8.5), (7.5, 13) and (13.5, 4.5).
            p->drawPolyline(QList<QPointF>{{boite.left() + 4.0, boite.center().y() + 0.5},
                                           {boite.left() + 7.5, boite.bottom() - 4.0},
                                           {boite.right() - 3.5, boite.top() + 4.5}});
        } else {
            p->setPen(QPen(couleurs::texteGris, 1.5));
            p->drawRect(QRectF(boite).adjusted(0.5, 0.5, -0.5, -0.5));
        }
        const QString contact = index.data(Qt::UserRole + 1).toString();
        const QRect texte = option.rect.adjusted(34, 4, -4, -4);
        p->setFont(policeOrvane(15));
        p->setPen(couleurs::texteFonce);
        // Without a contact the name takes the whole text area and so sits vertically centred in
        // the shorter row.
        const QRect nom = contact.isEmpty() ? texte : QRect(texte.left(), texte.top(), texte.width(), 22);
        p->drawText(nom, Qt::AlignLeft | Qt::AlignVCenter,
                    p->fontMetrics().elidedText(index.data(Qt::UserRole + 2).toString(), Qt::ElideRight, nom.width()));
        if (!contact.isEmpty()) {
            p->setFont(policeOrvane(13));
            p->setPen(couleurs::texteGris);
            p->drawText(QRect(texte.left(), texte.top() + 22, texte.width(), 18), Qt::AlignLeft | Qt::AlignVCenter,
                        p->fontMetrics().elidedText(contact, Qt::ElideRight, texte.width()));
        }
        p->restore();
    }
};

// Works on its own copy of the choice; the caller receives the result only through the form's
// validation. The order matters: _majBoutons needs _formulaire, and _charger comes last because it
// ends up using the model, the pages and the buttons' surroundings.
ChoixClients::ChoixClients(Services services, ClientsChoisis choisis, QWidget *parent)
    : QWidget(parent), _services(services), _choisis(std::move(choisis)), _recherche(new QLineEdit),
      _liste(new QListView), _message(texteSimple({}, 14, QFont::Normal, couleurs::texteGris)),
      _zone(new QStackedWidget), _toutDecocher(boutonTexte(QStringLiteral("Tout décocher")))
{
    setObjectName(QStringLiteral("choixClients"));
    _modele = new ModeleChoixClients(this);
    _recherche->setObjectName(QStringLiteral("rechercheClients"));
    _recherche->setPlaceholderText(QStringLiteral("Rechercher un client"));
    _recherche->addAction(iconeOrvane(QStringLiteral("search"), couleurs::texteGris), QLineEdit::LeadingPosition);
    connect(_recherche, &QLineEdit::textChanged, this, [this] { _filtrer(); });

    _liste->setModel(_modele);
    // setItemDelegate does not take ownership, so the view is given as parent to free the
    // delegate.
    _liste->setItemDelegate(new DelegueClient(_liste));
    _liste->setMouseTracking(true);
    _liste->setFrameShape(QFrame::NoFrame);
    // Ticks replace the selection, but the view still has a current row, which the Space shortcut
    // relies on.
    _liste->setSelectionMode(QAbstractItemView::NoSelection);
    _liste->setSpacing(2);
    const auto basculer = [this](const QModelIndex &index) {
        // Toute la ligne coche ou décoche, pas seulement la case.
        const bool coche = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        cocher(index.row(), !coche);
    };
    connect(_liste, &QListView::clicked, this, basculer);
    // Au clavier : Espace coche la ligne courante.
    auto *espace = new QShortcut(QKeySequence(Qt::Key_Space), _liste, nullptr, nullptr, Qt::WidgetShortcut);
    // The shortcut is limited to the list's own focus, so a space typed in the search field
    // remains text.
    connect(espace, &QShortcut::activated, this, [this, basculer] {
        if (_liste->currentIndex().isValid())
            basculer(_liste->currentIndex());
    });
    _message->setAlignment(Qt::AlignCenter);
    auto *attente = new QWidget;
    auto *centre = new QVBoxLayout(attente);
    centre->addStretch(1);
    centre->addWidget(new IndicateurChargement, 0, Qt::AlignCenter);
    centre->addStretch(1);
    // The first page added becomes the current one, so the loading indicator shows until the read
    // succeeds or fails.
    _zone->addWidget(attente);
    _zone->addWidget(_message);
    _zone->addWidget(_liste);
    const QScreen *ecran = QGuiApplication::primaryScreen();
    const int hauteurEcran = ecran ? ecran->availableGeometry().height() : 800;
    // 45 % of the available height, kept between 200 and 420: 800 gives 360, 1080 gives 486 and so
    // 420. Being fixed, it does not jump when the page changes.
    _zone->setFixedHeight(std::clamp(int(hauteurEcran * 0.45), 200, 420));

    // Clears the whole choice, including clients hidden by the search, hence a refresh of all rows
    // rather than one.
    connect(_toutDecocher, &QPushButton::clicked, this, [this] {
        _choisis.clear();
        static_cast<ModeleChoixClients *>(_modele)->rafraichir();
        _majBoutons();
    });

    _formulaire = new Formulaire({.titre = QStringLiteral("clients"),
                                  .sousTitre = QStringLiteral("Aucun client coché : tous les clients."),
                                  .legende = false,
                                  .champs = {_recherche, _zone},
                                  .libelleBouton = QStringLiteral("Tous les clients"),
                                  .valider = [this] { fermerFormulaire(this, QVariant::fromValue(_choisis)); },
                                  .occupe = false,
                                  .extras = {_toutDecocher}});
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->addWidget(_formulaire);
    _majBoutons();
    // Deferred to the event loop, once construction is over; with the field as context, the call
    // is dropped if it is destroyed first.
    QTimer::singleShot(0, _recherche, [r = _recherche] { r->setFocus(Qt::OtherFocusReason); });
    _charger();
}

QString ChoixClients::message() const
{
    return _zone->currentWidget() == _message ? _message->text() : QString();
}

// Clicks, Space and setData all end here. Asking for the state a client already has leaves the
// choice unchanged. A new tick goes at the end: with A then B chosen, unticking and reticking A
// gives B, A.
void ChoixClients::cocher(int ligne, bool coche)
{
    if (ligne < 0 || ligne >= _montres.size())
        return;
    const Client &c = _clients.at(_montres.at(ligne));
    const auto trouve = std::find_if(_choisis.begin(), _choisis.end(), [&](const auto &p) { return p.first == c.id; });
    if (coche && trouve == _choisis.end())
        _choisis.append({c.id, c.nom});
    else if (!coche && trouve != _choisis.end())
        _choisis.erase(trouve);
    const QModelIndex index = _modele->index(ligne);
    // Emitted after _choisis has changed, since the view reads the tick back through data.
    Q_EMIT _modele->dataChanged(index, index, {Qt::CheckStateRole});
    _majBoutons();
}

QCoro::Task<> ChoixClients::_charger()
{
    // The widget may be closed while the request is pending; this guard is tested after the wait,
    // on success and on failure, before any member is touched.
    QPointer<ChoixClients> moi(this);
    try {
        QList<Client> clients = co_await _services.orvane->clients();
        if (!moi)
            co_return;
        _clients = std::move(clients);
        // Must be set before _filtrer, which otherwise returns at once and leaves the loading page
        // up.
        _lus = true;
        _filtrer();
    } catch (...) {
        if (!moi)
            co_return;
        _message->setText(messageErreur(std::current_exception()));
        _zone->setCurrentWidget(_message);
    }
}

void ChoixClients::_filtrer()
{
    // Tant que la liste n'est pas lue, la roue (ou le message d'échec) reste.
    if (!_lus)
        return;
    // Only the name is searched: " CAFÉ " becomes "café" and finds "Café Zitouna", while "cafe"
    // does not. An empty search matches every client.
    const QString recherche = _recherche->text().trimmed().toLower();
    _montres.clear();
    for (int i = 0; i < _clients.size(); ++i)
        if (_clients.at(i).nom.toLower().contains(recherche))
            _montres.append(i);
    // Only after _montres is rebuilt, so the view rereads the new rows. _choisis is untouched: a
    // ticked client that is filtered out stays chosen.
    static_cast<ModeleChoixClients *>(_modele)->rafraichir();
    if (_montres.isEmpty()) {
        _message->setText(QStringLiteral("Aucun client."));
        _zone->setCurrentWidget(_message);
    } else {
        _zone->setCurrentWidget(_liste);
    }
}

// To be called after each change to _choisis. The count covers the whole choice, not just the rows
// shown.
void ChoixClients::_majBoutons()
{
    _formulaire->boutonPrincipal()->setText(
        _choisis.isEmpty() ? QStringLiteral("Tous les clients")
                           : QStringLiteral("Voir ") + Format::pluriel(_choisis.size(), QStringLiteral("client")));
    _toutDecocher->setVisible(!_choisis.isEmpty());
}
