/*
 * Brings a column of widgets to a requested order while moving only those out of place, with one
 * pass that removes and one that inserts, and finds the ancestor where a section's messages can
 * outlast its refresh.
 */
#include "widgets/en_place.h"

#include "bureau.h"

#include <QBoxLayout>
#include <QList>
#include <QSet>
#include <QWidget>

void placerVues(QBoxLayout *colonne, int debut, const QList<QWidget *> &vues)
{
    const QSet<QWidget *> gardees(vues.cbegin(), vues.cend());
    // Backwards, because takeAt shifts the items after it. Spacers and nested layouts from debut
    // on have no widget and are removed too.
    for (int i = colonne->count() - 1; i >= debut; --i) {
        QWidget *vue = colonne->itemAt(i)->widget();
        if (vue && gardees.contains(vue))
            continue;
        delete colonne->takeAt(i);
        if (vue) {
            // Détachée tout de suite, détruite plus tard : un clic ou une attente de la vue
            // peut encore être en train de finir.
            vue->hide();
            vue->setParent(nullptr);
            vue->deleteLater();
        }
    }
    for (int rang = 0; rang < vues.size(); ++rang) {
        QWidget *vue = vues.at(rang);
        const int place = colonne->indexOf(vue);
        // With debut 1, a column T, A, B and the wanted order B, A: B is at 2 instead of 1 and is
        // moved, after which A is already at 2 and is left alone.
        if (place == debut + rang)
            continue;
        if (place >= 0)
            delete colonne->takeAt(place);
        colonne->insertWidget(debut + rang, vue);
    }
}

QWidget *contexteDurable(QWidget *vue)
{
    for (QWidget *w = vue; w; w = w->parentWidget()) {
        if (qobject_cast<VuePage *>(w) || w->isWindow())
            return w;
    }
    return vue;
}
