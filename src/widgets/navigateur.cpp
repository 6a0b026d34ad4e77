/*
 * Keeps pushed pages in order above one root widget and shows the top one. pousser waits on an
 * Issue that is also held by the page's entry in _pages; closing or destroying the page concludes
 * it and resumes the caller. _pages gives the order and the layout the display, so both are
 * changed together.
 */
#include "widgets/navigateur.h"

#include <QStackedLayout>

Navigateur::Navigateur(QWidget *parent) : QWidget(parent), _pile(new QStackedLayout(this))
{
    _pile->setContentsMargins(0, 0, 0, 0);
}

// Chaque page se conclut sans valeur à sa destruction, avec celle du navigateur.
Navigateur::~Navigateur() = default;

void Navigateur::definirRacine(QWidget *racine)
{
    // Setting the same root again must stop here, or it would be scheduled for deletion below.
    if (_racine == racine)
        return;
    if (_racine) {
        _pile->removeWidget(_racine);
        _racine->hide();
        _racine->deleteLater();
    }
    _racine = racine;
    if (!racine)
        return;
    _pile->insertWidget(0, racine);
    // With pages open, the new root slips underneath and the top page stays visible.
    if (_pages.isEmpty())
        _pile->setCurrentWidget(racine);
}

QCoro::Task<QVariant> Navigateur::pousser(PageOrvane route)
{
    Issue issue;
    auto *vue = new VuePage(route, this);
    // Une page détruite sans avoir été fermée (navigateur détruit) rend une valeur nulle.
    connect(vue, &QObject::destroyed, [issue] { issue.conclure(); });
    _pages.append({vue, issue});
    _pile->addWidget(vue);
    _pile->setCurrentWidget(vue);
    Q_EMIT pileChangee();
    // Rien de `this` après l'attente : le navigateur a pu disparaître.
    co_return co_await issue;
}

void Navigateur::fermer(QWidget *depuis, const QVariant &valeur)
{
    // Climbs to the nearest VuePage placed directly in a Navigateur; when there is none, nothing
    // is closed.
    for (auto *w = depuis; w; w = w->parentWidget()) {
        auto *vue = qobject_cast<VuePage *>(w);
        if (!vue)
            continue;
        if (auto *navigateur = qobject_cast<Navigateur *>(vue->parentWidget())) {
            navigateur->_fermer(vue, valeur);
            return;
        }
    }
}

void Navigateur::revenirAuDebut()
{
    while (!_pages.isEmpty()) {
        // An entry whose page is already destroyed is just dropped; otherwise the loop would never
        // end.
        if (VuePage *vue = _pages.last().vue)
            _fermer(vue, {});
        else
            _pages.removeLast();
    }
    Q_EMIT auDebut();
}

Navigateur *Navigateur::de(const QWidget *contexte)
{
    for (auto *w = contexte; w; w = w->parentWidget()) {
        if (auto *navigateur = qobject_cast<Navigateur *>(const_cast<QWidget *>(w)))
            return navigateur;
    }
    return nullptr;
}

QList<VuePage *> Navigateur::pages() const
{
    QList<VuePage *> vues;
    for (const auto &entree : _pages) {
        if (entree.vue)
            vues.append(entree.vue);
    }
    return vues;
}

QWidget *Navigateur::pageCourante() const
{
    for (auto i = _pages.size() - 1; i >= 0; --i) {
        if (_pages[i].vue)
            return _pages[i].vue->contenu();
    }
    return _racine;
}

void Navigateur::_fermer(VuePage *vue, const QVariant &valeur)
{
    if (!vue)
        return;
    for (auto i = _pages.size() - 1; i >= 0; --i) {
        if (_pages[i].vue != vue)
            continue;
        // Taken out first, so that last() below is the page to show next.
        const Entree entree = _pages.takeAt(i);
        _pile->removeWidget(vue);
        vue->hide();
        // La page peut être fermée depuis un de ses propres boutons : détruite plus tard.
        vue->deleteLater();
        if (!_pages.isEmpty() && _pages.last().vue)
            _pile->setCurrentWidget(_pages.last().vue);
        else if (_racine)
            _pile->setCurrentWidget(_racine);
        // Concluded before the deferred deletion, whose destroyed signal would conclude without
        // the value.
        entree.issue.conclure(valeur);
        Q_EMIT pileChangee();
        return;
    }
}
