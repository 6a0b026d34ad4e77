/*
 * Shows the shops as a scrolling list under brand headers, with rows that are painted rather than
 * built from widgets. definir() receives the full list and the ranks to show; ModeleMagasins turns
 * them into header, shop and add lines, Delegue draws them, and an event filter turns clicks and
 * keys into the callbacks given to the constructor. Drawing and hit testing rely on the same
 * margin and rectangles, so moving something in the paint code also means checking _activer().
 * Ranks should arrive grouped by brand, since headers come from comparing neighbours. With no rank
 * to show, a stacked panel with a message replaces the list.
 */
#include "ecrans/magasins.h"

#include "bureau.h"
#include "theme.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

using modeles::MagasinResume;
// ---------------------------------------------------------------------------
// ModeleMagasins

ModeleMagasins::ModeleMagasins(QObject *parent) : QAbstractListModel(parent) {}

void ModeleMagasins::definir(QList<MagasinResume> magasins, bool ajout)
{
    // Shows the whole list in its own order: three shops give the ranks 0, 1, 2. The size is read
    // before the list is moved away.
    std::vector<int> rangs(std::size_t(magasins.size()));
    for (std::size_t i = 0; i < rangs.size(); ++i)
        rangs[i] = int(i);
    definir(std::move(magasins), rangs, ajout);
}

bool ModeleMagasins::montre(const QList<MagasinResume> &tous, const std::vector<int> &rangs, bool ajout) const
{
    // isSharedWith() compares the storage, not the contents: an equal list built separately counts
    // as a change and causes a reset. The count test also protects the loop below, which reads one
    // rank per shop line.
    if (!_magasins.isSharedWith(tous) || _nombre != qsizetype(rangs.size())
        || (!_lignes.empty() && _lignes.back().genre == Genre::ajout) != ajout)
        return false;
    std::size_t k = 0;
    for (const Ligne &ligne : _lignes) {
        // k only advances on shop lines, because the kind is tested first; headers and the add
        // line consume no rank.
        if (ligne.genre == Genre::magasin && ligne.rang != rangs[k++])
            return false;
    }
    return true;
}

void ModeleMagasins::definir(QList<MagasinResume> tous, const std::vector<int> &rangs, bool ajout)
{
    // Une frappe qui ne change pas les magasins montrés ne refait pas la liste.
    if (montre(tous, rangs, ajout))
        return;
    // A reset makes the view drop its current row, which is why montre() filters out calls that
    // change nothing.
    beginResetModel();
    // La liste entière est partagée, pas copiée : seuls les rangs montrés changent.
    _magasins = std::move(tous);
    // Counts shops only, without headers or the add line, so that montre() can compare it with the
    // number of ranks.
    _nombre = qsizetype(rangs.size());
    _lignes.clear();
    // A guess of one header for four shops, plus the add line: 20 ranks reserve 26 places. The
    // vector still grows if there are more brands.
    _lignes.reserve(rangs.size() + rangs.size() / 4 + 1);
    // Brands A, A, B give five lines: header A, two shops, header B, one shop. Ungrouped A, B, A
    // would give header A twice. A header stores the rank of the first shop under it, from which
    // data() reads the brand.
    for (std::size_t k = 0; k < rangs.size(); ++k) {
        // Un en-tête à chaque changement d'enseigne, texte exact.
        if (k == 0 || _magasins.at(rangs[k]).enseigne != _magasins.at(rangs[k - 1]).enseigne)
            _lignes.push_back({Genre::enTete, rangs[k]});
        _lignes.push_back({Genre::magasin, rangs[k]});
    }
    // The add line has no shop, hence the rank -1; magasin() must not be called on it.
    if (ajout)
        _lignes.push_back({Genre::ajout, -1});
    endResetModel();
}

int ModeleMagasins::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so a valid parent has no children, as Qt expects of a list model.
    return parent.isValid() ? 0 : int(_lignes.size());
}

ModeleMagasins::Genre ModeleMagasins::genre(int ligne) const
{
    // at() throws when the line is out of range, so callers check the row or take it from a valid
    // index.
    return _lignes.at(std::size_t(ligne)).genre;
}

const MagasinResume &ModeleMagasins::magasin(int ligne) const
{
    // On a header this gives the first shop of the group. The reference points into the current
    // list and should not be kept across a call to definir().
    return _magasins.at(_lignes.at(std::size_t(ligne)).rang);
}

int ModeleMagasins::ligneDe(qint64 id) const
{
    for (std::size_t i = 0; i < _lignes.size(); ++i) {
        // The kind has to be tested, because a header shares its rank with the first shop below it
        // and would otherwise be found first. The result is -1 when the shop is not among those
        // shown.
        if (_lignes[i].genre == Genre::magasin && _magasins.at(_lignes[i].rang).id == id)
            return int(i);
    }
    return -1;
}

Qt::ItemFlags ModeleMagasins::flags(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return Qt::NoItemFlags;
    // Un en-tête ne se choisit pas.
    if (genre(index.row()) == Genre::enTete)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QVariant ModeleMagasins::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    // Each case answers its own roles and leaves the switch for the others, so that RoleGenre is
    // handled once, at the end, for the three kinds.
    const Ligne &ligne = _lignes.at(std::size_t(index.row()));
    switch (ligne.genre) {
    case Genre::enTete: {
        // Lower case is for display only, while grouping compares the exact text: "Carrefour" next
        // to "CARREFOUR" gives two headers that read the same.
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return _magasins.at(ligne.rang).enseigne.toLower();
        break;
    }
    case Genre::magasin: {
        const MagasinResume &m = _magasins.at(ligne.rang);
        if (role == Qt::DisplayRole)
            return titreLigneMagasin(m);
        if (role == RoleSousLigne)
            return sousLigneMagasin(m);
        // The "mesuré" label is only painted, so a screen reader learns of it through this text.
        if (role == Qt::AccessibleTextRole)
            return QString(titreLigneMagasin(m) + QStringLiteral(", ") + sousLigneMagasin(m)
                           + (aDuMobilier(m) ? QStringLiteral(", mesuré") : QString()));
        if (role == RoleId)
            return m.id;
        break;
    }
    case Genre::ajout:
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return QStringLiteral("Ajouter un magasin");
        break;
    }
    if (role == RoleGenre)
        return int(ligne.genre);
    return {};
}

// ---------------------------------------------------------------------------
// ListeMagasins

class ListeMagasins::Delegue : public QStyledItemDelegate
{
public:
    // The list is both the QObject parent, which deletes the delegate, and the source of the
    // model, the margin and the map button's place.
    explicit Delegue(ListeMagasins *liste) : QStyledItemDelegate(liste), _liste(liste) {}

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        // Only the height depends on the kind of line; paint() takes its width from the rectangle
        // the view gives it.
        switch (_liste->_modele->genre(index.row())) {
        case ModeleMagasins::Genre::enTete:
            return {0, hauteurEnTete};
        case ModeleMagasins::Genre::magasin:
            return {0, hauteurLigne};
        case ModeleMagasins::Genre::ajout:
            break;
        }
        return {0, hauteurAjout};
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int ligne = index.row();
        const int marge = _liste->marge();
        // The same inset as in placeLigne(), so that what is drawn and what reacts to a click
        // coincide.
        const QRect cadre = option.rect.adjusted(marge, 0, -marge, 0);
        // The view uses one painter for all rows; without save and restore, the font and pen of
        // one row would carry over to the next.
        p->save();
        p->setRenderHint(QPainter::TextAntialiasing);
        switch (_liste->_modele->genre(ligne)) {
        case ModeleMagasins::Genre::enTete: {
            p->setFont(policeTitreSection());
            p->setPen(couleurs::texteGris);
            const QRect texte = cadre.adjusted(16, 0, -16, -8);
            p->drawText(texte, Qt::AlignLeft | Qt::AlignBottom,
                        p->fontMetrics().elidedText(index.data().toString(), Qt::ElideRight, texte.width()));
            break;
        }
        case ModeleMagasins::Genre::magasin:
            _peindreMagasin(p, option, cadre, ligne);
            break;
        case ModeleMagasins::Genre::ajout: {
            // _activer() repeats the 16 pixel inset on the left, top and right; change both
            // together.
            const QRect bouton(cadre.left() + 16, cadre.top() + 16, cadre.width() - 32, 44);
            const bool survol = option.state & QStyle::State_MouseOver;
            p->fillRect(bouton, survol ? couleurs::fondClair : QColor(Qt::white));
            p->setPen(QPen(couleurs::primaire, 1));
            // The half-pixel shift centres the one-pixel line on whole pixels and keeps it inside
            // the button.
            p->drawRect(QRectF(bouton).adjusted(0.5, 0.5, -0.5, -0.5));
            p->setFont(policeOrvane(15, QFont::Medium));
            const QString libelle = index.data().toString();
            const int largeurTexte = p->fontMetrics().horizontalAdvance(libelle);
            // Icon and text are centred as one block, 28 being the 20 pixel icon and an 8 pixel
            // gap. With the centre at 200 and a text 100 wide, the block starts at 136, the text
            // at 164, and it ends at 264.
            const int debut = bouton.center().x() - (largeurTexte + 28) / 2;
            iconeOrvane(QStringLiteral("add"), couleurs::primaire)
                .paint(p, QRect(debut, bouton.center().y() - 10, 20, 20));
            p->drawText(QRect(debut + 28, bouton.top(), largeurTexte + 2, bouton.height()),
                        Qt::AlignVCenter | Qt::AlignLeft, libelle);
            if (option.state & QStyle::State_HasFocus) {
                p->setPen(QPen(couleurs::accent, 2));
                p->drawRect(QRectF(bouton).adjusted(1, 1, -1, -1));
            }
            break;
        }
        }
        p->restore();
    }

private:
    void _peindreMagasin(QPainter *p, const QStyleOptionViewItem &option, const QRect &cadre, int ligne) const
    {
        const MagasinResume &m = _liste->_modele->magasin(ligne);
        const bool survol = option.state & QStyle::State_MouseOver;
        p->fillRect(cadre, survol ? couleurs::fondClair : QColor(Qt::white));
        p->setPen(couleurs::regle);
        p->drawLine(cadre.bottomLeft(), cadre.bottomRight());
        // droite is the right edge still free, and it moves left as each piece is placed. With
        // cadre.right() at 400, it starts at 388, drops to 360 after the chevron, then to 312 once
        // the map button has taken 316 to 359.
        int droite = cadre.right() - 12;
        // Le chevron, puis le bouton de carte, puis l'étiquette, de droite à gauche.
        iconeOrvane(QStringLiteral("chevron_right"), couleurs::texteGris)
            .paint(p, QRect(droite - 24, cadre.center().y() - 12, 24, 24));
        droite -= 28;
        // A shop without a name has no map button, and the label moves next to the chevron.
        // placeCarte() applies the same condition to clicks.
        if (!m.nom.isEmpty()) {
            const QRect carte = _liste->_placeCarte(cadre);
            // The icon fills only the middle 24 pixels of the 44 pixel square; the whole square
            // reacts to the click.
            iconeOrvane(QStringLiteral("map"), couleurs::primaire).paint(p, carte.adjusted(10, 10, -10, -10));
            droite = carte.left() - 4;
        }
        if (aDuMobilier(m)) {
            const QString etiquette = QStringLiteral("mesuré");
            const QFont police = policePixels(12.5, QFont::DemiBold);
            // Measured with the same font that draws the label, plus 8 pixels of padding on each
            // side.
            const int largeur = QFontMetrics(police).horizontalAdvance(etiquette) + 16;
            const QRect fond(droite - largeur, cadre.center().y() - 11, largeur, 22);
            p->fillRect(fond, couleurs::fondVert);
            p->setFont(police);
            p->setPen(couleurs::vert);
            p->drawText(fond, Qt::AlignCenter, etiquette);
            droite = fond.left() - 8;
        }
        // The text gets whatever width is left, and at least one pixel when the window is very
        // narrow.
        const QRect textes(cadre.left() + 16, cadre.top() + 12, std::max(1, droite - cadre.left() - 16),
                           cadre.height() - 24);
        p->setFont(policeOrvane(15, QFont::Medium));
        p->setPen(couleurs::texteFonce);
        // Read after setFont(), since these metrics decide both the line height and where the
        // title is cut.
        const QFontMetrics titre = p->fontMetrics();
        p->drawText(QRect(textes.left(), textes.top(), textes.width(), titre.height()), Qt::AlignLeft | Qt::AlignTop,
                    titre.elidedText(titreLigneMagasin(m), Qt::ElideRight, textes.width()));
        p->setFont(policeOrvane(13));
        p->setPen(couleurs::texteGris);
        const QFontMetrics sous = p->fontMetrics();
        // The second line is set against the bottom of the text area: with a bottom at 59 and a
        // height of 17, it covers pixels 42 to 59.
        p->drawText(QRect(textes.left(), textes.bottom() - sous.height(), textes.width(), sous.height() + 1),
                    Qt::AlignLeft | Qt::AlignTop, sous.elidedText(sousLigneMagasin(m), Qt::ElideRight, textes.width()));
        // Drawn last, so that the focus frame stays above the row's background.
        if (option.state & QStyle::State_HasFocus) {
            p->setPen(QPen(couleurs::accent, 2));
            p->drawRect(QRectF(cadre).adjusted(1, 1, -1, -1));
        }
    }

    ListeMagasins *_liste;
};

namespace {

// La vue des lignes : la marge suit la largeur des pages à chaque mise en page.
class VueLignes : public QListView
{
public:
    explicit VueLignes(std::function<void()> miseEnPage, QWidget *parent = nullptr)
        : QListView(parent), _miseEnPage(std::move(miseEnPage))
    {
    }

    void doItemsLayout() override
    {
        // The margin has to be computed before the lines are laid out, because the painting and
        // hit testing that follow read it.
        if (_miseEnPage)
            _miseEnPage();
        QListView::doItemsLayout();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QListView::resizeEvent(event);
        // A new width can change the margin, so each resize asks for a layout, and with it a call
        // to the callback.
        scheduleDelayedItemsLayout();
    }

private:
    std::function<void()> _miseEnPage;
};

} // namespace

ListeMagasins::ListeMagasins(std::function<void(qint64)> ouvrir,
                             std::function<void(const MagasinResume &)> carte, std::function<void()> ajouter,
                             QWidget *parent)
    : QWidget(parent), _ouvrir(std::move(ouvrir)), _carte(std::move(carte)), _ajouter(std::move(ajouter)),
      _modele(new ModeleMagasins(this)), _pile(new QStackedLayout(this)), _texteVide(new QLabel)
{
    setObjectName(QStringLiteral("listeMagasins"));
    // This callback sets _marge on each layout of the view; marge() and placeLigne() only read it.
    auto *vue = new VueLignes([this] { _marge = margeLaterale(largeurPages(this), largeurColonne, 0); });
    _vue = vue;
    _vue->setObjectName(QStringLiteral("lignesMagasins"));
    _vue->setFrameShape(QFrame::NoFrame);
    // Headers, shops and the add line have different heights; with uniform sizes the view would
    // apply one height to all of them.
    _vue->setUniformItemSizes(false);
    _vue->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Nothing is ever shown as selected, but the current row still moves with the arrow keys, and
    // the Enter and Space handling uses it.
    _vue->setSelectionMode(QAbstractItemView::NoSelection);
    _vue->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _vue->setResizeMode(QListView::Adjust);
    _vue->setItemDelegate(new Delegue(this));
    _vue->setModel(_modele);
    _vue->setMouseTracking(true);
    // Hover events on the viewport let the view set State_MouseOver, which paint() reads to tint
    // the row under the pointer.
    _vue->viewport()->setAttribute(Qt::WA_Hover);
    _vue->viewport()->setCursor(Qt::PointingHandCursor);
    _vue->verticalScrollBar()->setSingleStep(24);
    QPalette fond = _vue->palette();
    // The Base colour fills the viewport, so the side margins take the page colour while shop rows
    // paint their own background.
    fond.setColor(QPalette::Base, couleurs::page);
    _vue->setPalette(fond);
    // Two filters are needed: mouse and tool tip events reach the viewport, key presses reach the
    // view itself.
    _vue->viewport()->installEventFilter(this);
    _vue->installEventFilter(this);

    // La liste vide : le panneau gris, puis le bouton d'ajout quand il est offert.
    auto *panneau = new QWidget;
    auto *colonne = new QVBoxLayout(panneau);
    colonne->setContentsMargins(16, 32, 16, 16);
    colonne->setSpacing(16);
    _texteVide->hide(); // le texte est celui du panneau Vide, gardé ici pour le relire
    auto *videHote = new QVBoxLayout;
    videHote->setContentsMargins(0, 0, 0, 0);
    colonne->addLayout(videHote);
    if (_ajouter) {
        _ajoutVide = boutonContour(QStringLiteral("Ajouter un magasin"));
        _ajoutVide->setIcon(iconeOrvane(QStringLiteral("add"), couleurs::primaire));
        connect(_ajoutVide, &QPushButton::clicked, this, [this] {
            if (_ajouter)
                _ajouter();
        });
        colonne->addWidget(_ajoutVide, 0, Qt::AlignHCenter);
    }
    colonne->addStretch(1);
    // definir() fetches this layout back to replace the message. The property carries an untyped
    // pointer, so its name and the type of the cast there must match what is stored here.
    panneau->setProperty("videHote", QVariant::fromValue(static_cast<void *>(videHote)));
    // The order matters: page 0 is the list and page 1 the empty panel, and both definir() and
    // vide() use these numbers.
    _pile->addWidget(_vue);
    _pile->addWidget(panneau);
}

int ListeMagasins::marge() const
{
    return _marge;
}

void ListeMagasins::definir(QList<MagasinResume> magasins, const QString &recherche)
{
    std::vector<int> rangs(std::size_t(magasins.size()));
    for (std::size_t i = 0; i < rangs.size(); ++i)
        rangs[i] = int(i);
    definir(std::move(magasins), rangs, recherche);
}

void ListeMagasins::definir(QList<MagasinResume> tous, const std::vector<int> &rangs, const QString &recherche)
{
    const bool vide = rangs.empty();
    // An empty list gets no add line, since the panel shown instead has its own button when adding
    // is offered.
    _modele->definir(std::move(tous), rangs, !vide && static_cast<bool>(_ajouter));
    if (!vide) {
        _pile->setCurrentIndex(0);
        return;
    }
    const QString cherche = recherche.trimmed();
    const QString message = cherche.isEmpty()
                                ? QStringLiteral("Aucun magasin dans la banque.")
                                : QStringLiteral("Aucun magasin ne correspond à « ") + cherche + QStringLiteral(" ».");
    QWidget *panneau = _pile->widget(1);
    auto *hote = static_cast<QVBoxLayout *>(panneau->property("videHote").value<void *>());
    // The panel is rebuilt only when the message changes, or the first time, when the layout is
    // still empty.
    if (_texteVide->text() != message || hote->count() == 0) {
        // takeAt() hands the layout item over to the caller, hence the delete; the widget inside
        // is a separate object and goes through deleteLater(). The loop ends when takeAt() returns
        // null.
        while (QLayoutItem *element = hote->takeAt(0)) {
            if (QWidget *ancien = element->widget())
                ancien->deleteLater();
            delete element;
        }
        hote->addWidget(new Vide(message, QStringLiteral("storefront")));
        // Kept for the comparison on the next call and for texteVide().
        _texteVide->setText(message);
    }
    _pile->setCurrentIndex(1);
}

bool ListeMagasins::vide() const
{
    return _pile->currentIndex() == 1;
}

QString ListeMagasins::texteVide() const
{
    // The hidden label keeps its last message after shops are shown again, so the displayed page
    // decides whether it counts.
    return vide() ? _texteVide->text() : QString();
}

QRect ListeMagasins::placeLigne(int ligne) const
{
    // In viewport coordinates, like the mouse positions it is compared with, so it follows the
    // scrolling.
    return _vue->visualRect(_modele->index(ligne, 0)).adjusted(_marge, 0, -_marge, 0);
}

QRect ListeMagasins::_placeCarte(const QRect &cadre) const
{
    // 44 sur 44, avant le chevron.
    return {cadre.right() - 12 - 28 - 44, cadre.center().y() - 22, 44, 44};
}

QRect ListeMagasins::placeCarte(int ligne) const
{
    // The range test comes first because genre() throws on a bad line. Headers, the add line and
    // shops without a name give an empty rectangle, which contains no point.
    if (ligne < 0 || ligne >= _modele->rowCount() || _modele->genre(ligne) != ModeleMagasins::Genre::magasin
        || _modele->magasin(ligne).nom.isEmpty())
        return {};
    return _placeCarte(placeLigne(ligne));
}

void ListeMagasins::_activer(const QModelIndex &index, std::optional<QPoint> point)
{
    // A click below the last line gives an invalid index and does nothing.
    if (!index.isValid())
        return;
    const int ligne = index.row();
    switch (_modele->genre(ligne)) {
    case ModeleMagasins::Genre::enTete:
        return;
    case ModeleMagasins::Genre::ajout:
        // Without a point, the call comes from the keyboard and the whole line counts; a click has
        // to fall within the inset area.
        if (_ajouter && (!point || QRect(placeLigne(ligne).adjusted(16, 16, -16, 0)).contains(*point)))
            _ajouter();
        return;
    case ModeleMagasins::Genre::magasin:
        break;
    }
    if (point && !placeLigne(ligne).contains(*point))
        return; // les marges ne s'ouvrent pas
    // A copy, not a reference: a callback may lead to definir(), which replaces the list the
    // reference would point into.
    const MagasinResume magasin = _modele->magasin(ligne);
    // Tested before opening, because the map button lies inside the row. From the keyboard there
    // is no point, so the shop opens.
    if (point && placeCarte(ligne).contains(*point)) {
        if (_carte)
            _carte(magasin);
        return;
    }
    if (_ouvrir)
        _ouvrir(magasin.id);
}

bool ListeMagasins::eventFilter(QObject *objet, QEvent *event)
{
    // A left release triggers the action, and the event then goes on to the view, which still does
    // its own handling.
    if (objet == _vue->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto *souris = static_cast<QMouseEvent *>(event);
        if (souris->button() == Qt::LeftButton) {
            const QPoint point = souris->position().toPoint();
            _activer(_vue->indexAt(point), point);
        }
    } else if (objet == _vue->viewport() && event->type() == QEvent::ToolTip) {
        // Le bouton de carte est peint : sa bulle se donne ici.
        auto *aide = static_cast<QHelpEvent *>(event);
        // Over empty space the index is invalid and its row is -1, which leads to the bubble being
        // hidden.
        const int ligne = _vue->indexAt(aide->pos()).row();
        if (ligne >= 0 && placeCarte(ligne).contains(aide->pos()))
            QToolTip::showText(aide->globalPos(), QStringLiteral("Ouvrir dans Google Maps"), _vue->viewport());
        else
            QToolTip::hideText();
        // Consumed, so that the view does not go on to handle the tool tip itself.
        return true;
    } else if (objet == _vue && event->type() == QEvent::KeyPress) {
        auto *touche = static_cast<QKeyEvent *>(event);
        if (QList<int>{Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}.contains(touche->key())) {
            // No point is passed, which tells _activer() to skip the position tests. The key is
            // consumed even when there is no current row.
            _activer(_vue->currentIndex(), std::nullopt);
            return true;
        }
    }
    return QWidget::eventFilter(objet, event);
}

