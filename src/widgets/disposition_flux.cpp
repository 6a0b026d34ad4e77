/*
 * Places items from left to right and wraps when the next one would pass the right edge. _disposer
 * does the arithmetic both for heightForWidth, which only measures, and for setGeometry, which
 * also moves the items, so announced height and placement follow the same rules. The layout owns
 * its items: takeAt hands one back to the caller, and the destructor deletes those that remain.
 */
#include "widgets/disposition_flux.h"

#include <QWidget>

#include <algorithm>

DispositionFlux::DispositionFlux(QWidget *parent, int espaceH, int espaceV)
    : QLayout(parent), _espaceH(espaceH), _espaceV(espaceV)
{
    setContentsMargins(0, 0, 0, 0);
}

DispositionFlux::~DispositionFlux()
{
    qDeleteAll(_elements);
}

void DispositionFlux::addItem(QLayoutItem *element)
{
    _elements.append(element);
}

QLayoutItem *DispositionFlux::itemAt(int index) const
{
    // Null past the end is what stops loops that walk a layout by index.
    return index >= 0 && index < _elements.size() ? _elements.at(index) : nullptr;
}

QLayoutItem *DispositionFlux::takeAt(int index)
{
    return index >= 0 && index < _elements.size() ? _elements.takeAt(index) : nullptr;
}

int DispositionFlux::heightForWidth(int largeur) const
{
    return _disposer(QRect(0, 0, largeur, 0), false);
}

QSize DispositionFlux::minimumSize() const
{
    QSize taille;
    for (const auto *element : _elements)
        taille = taille.expandedTo(element->minimumSize());
    const QMargins marges = contentsMargins();
    return taille + QSize(marges.left() + marges.right(), marges.top() + marges.bottom());
}

QSize DispositionFlux::sizeHint() const
{
    // Tout sur une ligne : la largeur naturelle ; la hauteur suit heightForWidth.
    int largeur = 0;
    int hauteur = 0;
    for (const auto *element : _elements) {
        if (element->isEmpty())
            continue;
        // The gap goes between items, not before the first: widths 50 and 30 with a gap of 8 give
        // 88.
        if (largeur > 0)
            largeur += _espaceH;
        largeur += element->sizeHint().width();
        hauteur = std::max(hauteur, element->sizeHint().height());
    }
    const QMargins marges = contentsMargins();
    return {largeur + marges.left() + marges.right(), hauteur + marges.top() + marges.bottom()};
}

void DispositionFlux::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    _disposer(rect, true);
}

int DispositionFlux::_disposer(const QRect &rect, bool appliquer) const
{
    const QRect zone = rect.marginsRemoved(contentsMargins());
    int x = zone.x();
    int y = zone.y();
    int hauteurLigne = 0;
    for (auto *element : _elements) {
        if (element->isEmpty())
            continue;
        const QSize taille = element->sizeHint().boundedTo(QSize(zone.width(), QWIDGETSIZE_MAX));
        // right() is the last pixel inside, hence the + 1. In a zone 100 wide starting at 0, after
        // a 50 wide item and a gap of 8, x is 58: a 42 wide item fits, a 43 wide one wraps. The
        // first test keeps an item at the start of a line from wrapping.
        if (x > zone.x() && x + taille.width() > zone.right() + 1) {
            x = zone.x();
            y += hauteurLigne + _espaceV;
            hauteurLigne = 0;
        }
        if (appliquer)
            element->setGeometry(QRect(QPoint(x, y), taille));
        x += taille.width() + _espaceH;
        hauteurLigne = std::max(hauteurLigne, taille.height());
    }
    const QMargins marges = contentsMargins();
    // y already includes the top margin, so taking off rect.y() and adding the bottom margin gives
    // the full height.
    return y + hauteurLigne - rect.y() + marges.bottom();
}
