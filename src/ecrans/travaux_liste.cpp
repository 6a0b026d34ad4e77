/*
 * Shows jobs as painted cards and works out each card's exact height only when it is needed. The
 * model keeps, per row, the card content and one height for one width, marked as estimated or
 * exact. The view lays out with estimates, then a zero-interval timer measures the rows in batches
 * and asks for a new layout when a height differs. Card widths come from the viewport and the
 * margin that doItemsLayout refreshes. A click inside a card, or a key on the current row, passes
 * the job's id to the callback.
 */
#include "ecrans/travaux_liste.h"

#include "api/orvane.h"
#include "ecrans/accueil.h"
#include "bureau.h"
#include "navigation.h"
#include "outils/format.h"
#include "push.h"
#include "session.h"
#include "theme.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"
#include "widgets/disposition_flux.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QShortcut>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

using modeles::TravailCarte;

// ---------------------------------------------------------------------------
// ModeleTravaux

ModeleTravaux::ModeleTravaux(QList<TravailCarte> travaux, QObject *parent)
    : QAbstractListModel(parent), _travaux(std::move(travaux)), _memoire(std::size_t(_travaux.size()))
{
}

int ModeleTravaux::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_travaux.size());
}

QVariant ModeleTravaux::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= _travaux.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return _travaux.at(index.row()).titre;
    case Qt::AccessibleTextRole:
        return contenu(index.row()).annonce();
    case Qt::UserRole:
        return _travaux.at(index.row()).id;
    default:
        return {};
    }
}

const ContenuCarte &ModeleTravaux::contenu(int ligne) const
{
    // Content is built on first request and then kept. The returned reference stays valid as long
    // as the model, because _memoire is sized once in the constructor and never grows.
    Memoire &m = _memoire.at(std::size_t(ligne));
    if (!m.contenu)
        m.contenu = ContenuCarte::de(_travaux.at(ligne), ModeCarte::liste);
    return *m.contenu;
}

int ModeleTravaux::hauteur(int ligne, int largeur) const
{
    const ContenuCarte &c = contenu(ligne);
    Memoire &m = _memoire.at(std::size_t(ligne));
    // Only one width is remembered per row, so a new width, or a height that is still an estimate,
    // forces a measurement. Asking at 800, 600 and 800 again measures three times.
    if (m.largeur != largeur || !m.exacte) {
        m.hauteur = dessinCarte::hauteur(c, largeur);
        m.largeur = largeur;
        m.exacte = true;
    }
    return m.hauteur;
}

int ModeleTravaux::hauteurConnue(int ligne, int largeur) const
{
    Memoire &m = _memoire.at(std::size_t(ligne));
    // Asking with another width replaces an exact height by an estimate, so callers must keep to
    // the present card width or lose measured rows. At the same width the stored value comes back,
    // exact or not.
    if (m.largeur != largeur) {
        // Une esquisse suffit : le contenu complet attend que la carte soit mesurée ou peinte.
        m.hauteur = dessinCarte::hauteurEstimee(ContenuCarte::esquisse(_travaux.at(ligne), ModeCarte::liste), largeur);
        m.largeur = largeur;
        m.exacte = false;
    }
    return m.hauteur;
}

bool ModeleTravaux::mesuree(int ligne, int largeur) const
{
    const Memoire &m = _memoire.at(std::size_t(ligne));
    return m.exacte && m.largeur == largeur;
}

// ---------------------------------------------------------------------------
// ListeTravaux

// La carte d'une liste : le dessin de CarteTravail, dans la colonne centrée, avec ses écarts.
class ListeTravaux::Delegue : public QStyledItemDelegate
{
public:
    explicit Delegue(ListeTravaux *liste) : QStyledItemDelegate(liste), _liste(liste) {}

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        const int ligne = index.row();
        const int dernier = _liste->_modele->rowCount() - 1;
        // The item is taller than its card: a 100-high card takes 16 + 100 + 12 = 128 in first
        // place, 112 in the middle, and 100 plus the final space when last. A single card gets
        // both outer spaces.
        const int hauteur = (ligne == 0 ? espaceInitial : 0) + _liste->cadreCarte(ligne).height()
                            + (ligne == dernier ? _liste->espaceFinal() : ecart);
        return {_liste->viewport()->width(), hauteur};
    }

    void paint(QPainter *peintre, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int ligne = index.row();
        QRect cadre = _liste->cadreCarte(ligne);
        // Une carte montrée avant d'être mesurée : sa vraie hauteur refait la mise en page.
        const int largeur = cadre.width();
        // cadre was taken before this test, so it still holds the estimate while hauteur stores
        // the exact value. This pass paints with the old height and the scheduled layout corrects
        // it.
        if (!_liste->_modele->mesuree(ligne, largeur)
            && _liste->_modele->hauteur(ligne, largeur) != cadre.height())
            _liste->scheduleDelayedItemsLayout();
        cadre.moveTop(option.rect.top() + (ligne == 0 ? espaceInitial : 0));
        peintre->setRenderHint(QPainter::TextAntialiasing);
        dessinCarte::peindre(*peintre, cadre, _liste->_modele->contenu(ligne), option.state & QStyle::State_MouseOver,
                             false, option.state & QStyle::State_HasFocus);
    }

private:
    ListeTravaux *_liste;
};

ListeTravaux::ListeTravaux(QList<TravailCarte> travaux, std::function<void(qint64)> ouvrir, QWidget *parent)
    : QListView(parent), _modele(new ModeleTravaux(std::move(travaux), this)), _ouvrir(std::move(ouvrir)),
      _mesure(new QTimer(this))
{
    setObjectName(QStringLiteral("listeTravaux"));
    setUniformItemSizes(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setResizeMode(QListView::Adjust);
    setItemDelegate(new Delegue(this));
    setModel(_modele);
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    viewport()->setCursor(Qt::PointingHandCursor);
    verticalScrollBar()->setSingleStep(24);
    QPalette fond = palette();
    fond.setColor(QPalette::Base, couleurs::page);
    setPalette(fond);
    _mesure->setSingleShot(true);
    _mesure->setInterval(0);
    connect(_mesure, &QTimer::timeout, this, &ListeTravaux::_mesurerLot);
    connect(this, &QListView::clicked, this, [this](const QModelIndex &index) {
        // Les écarts entre les cartes et les marges ne s'ouvrent pas.
        if (index.isValid() && _ouvrir && placeCarte(index.row()).contains(_dernierClic))
            _ouvrir(_modele->travail(index.row()).id);
    });
}

int ListeTravaux::marge() const
{
    return _marge;
}

int ListeTravaux::espaceFinal() const
{
    return _bureau ? 32 : 96;
}

int ListeTravaux::_largeurCartes() const
{
    // At least 1, so that a viewport narrower than its two margins never gives a zero or negative
    // width to measure.
    return std::max(1, viewport()->width() - 2 * _marge);
}

QRect ListeTravaux::cadreCarte(int ligne) const
{
    const int largeur = _largeurCartes();
    return {marge(), 0, largeur, _modele->hauteurConnue(ligne, largeur)};
}

QRect ListeTravaux::placeCarte(int ligne) const
{
    QRect cadre = cadreCarte(ligne);
    // visualRect also covers the gap below the card and, for row 0, the space above it; the frame
    // skips that space so clicks are tested against the card alone.
    cadre.moveTop(visualRect(_modele->index(ligne, 0)).top() + (ligne == 0 ? espaceInitial : 0));
    return cadre;
}

void ListeTravaux::mouseReleaseEvent(QMouseEvent *event)
{
    // Stored before the base call because that call emits clicked, whose handler reads
    // _dernierClic.
    _dernierClic = event->position().toPoint();
    QListView::mouseReleaseEvent(event);
}

bool ListeTravaux::toutMesure() const
{
    const int largeur = _largeurCartes();
    for (int i = 0; i < _modele->rowCount(); ++i) {
        if (!_modele->mesuree(i, largeur))
            return false;
    }
    return true;
}

void ListeTravaux::doItemsLayout()
{
    // Lus une fois par mise en page, pas à chaque carte.
    _marge = margeLaterale(largeurPages(this), largeurColonne);
    _bureau = ModeBureau::de(this);
    const int largeur = _largeurCartes();
    // Rien à mesurer avant d'être montrée : la largeur n'est pas encore la bonne.
    if (isVisible() && largeur != _largeurMesuree) {
        _largeurMesuree = largeur;
        // Depuis le haut, la première page est exacte avant d'être montrée.
        if (verticalOffset() == 0) {
            // Exact heights must be stored before the base layout reads them through sizeHint. The
            // loop covers two viewport heights: with a viewport of 600 and cards of 100, y starts
            // at 16 and stops at 1248, after 11 cards.
            int y = espaceInitial;
            for (int i = 0; i < _modele->rowCount() && y < 2 * viewport()->height(); ++i)
                y += _modele->hauteur(i, largeur) + ecart;
        }
        // A new width makes earlier measurements useless, so the batches restart from row 0. A
        // layout caused only by corrected heights keeps its width and skips this block.
        _prochaine = 0;
        _mesure->start();
    }
    QListView::doItemsLayout();
}

void ListeTravaux::_mesurerLot()
{
    const int largeur = _largeurCartes();
    if (largeur != _largeurMesuree)
        return; // une mise en page à venir relance la mesure
    bool change = false;
    // At most 64 rows per pass, so the event loop runs between batches: 150 rows take passes of
    // 64, 64 and 22.
    const int fin = std::min(_modele->rowCount(), _prochaine + 64);
    for (; _prochaine < fin; ++_prochaine) {
        if (_modele->mesuree(_prochaine, largeur))
            continue;
        // Read before hauteur overwrites it. The |= below matters too: a short-circuiting || would
        // leave the rest of the batch unmeasured after the first difference.
        const int estimee = _modele->hauteurConnue(_prochaine, largeur);
        change |= _modele->hauteur(_prochaine, largeur) != estimee;
    }
    if (change)
        scheduleDelayedItemsLayout();
    if (_prochaine < _modele->rowCount())
        _mesure->start();
}

void ListeTravaux::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex courant = currentIndex();
    if (courant.isValid() && QList<int>{Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}.contains(event->key())) {
        if (_ouvrir)
            _ouvrir(_modele->travail(courant.row()).id);
        return;
    }
    QListView::keyPressEvent(event);
}

void ListeTravaux::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    // Les marges suivent la largeur des pages, pas seulement celle de la liste.
    scheduleDelayedItemsLayout();
}

void ListeTravaux::showEvent(QShowEvent *event)
{
    QListView::showEvent(event);
    if (_suivi)
        return;
    // showEvent comes back whenever the list is shown again; the flag keeps one subscription
    // instead of adding one per showing.
    _suivi = true;
    ModeBureau::suivre(this, [this](bool) { scheduleDelayedItemsLayout(); });
}

