#include "bureau.h"

#include "theme.h"

#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

ModeBureau::ModeBureau(QWidget *parent) : QWidget(parent)
{
}

void ModeBureau::definirActif(bool actif)
{
    if (_actif == actif)
        return;
    _actif = actif;
    Q_EMIT change(actif);
}

ModeBureau *ModeBureau::le(const QWidget *contexte)
{
    for (auto *w = contexte; w; w = w->parentWidget()) {
        if (auto *cadre = qobject_cast<ModeBureau *>(const_cast<QWidget *>(w)))
            return cadre;
    }
    return nullptr;
}

bool ModeBureau::de(const QWidget *contexte)
{
    const auto *cadre = le(contexte);
    return cadre && cadre->actif();
}

bool ModeBureau::suivre(QWidget *vue, std::function<void(bool)> rappel)
{
    auto *cadre = le(vue);
    if (!cadre)
        return false;
    connect(cadre, &ModeBureau::change, vue, std::move(rappel));
    return cadre->actif();
}

QWidget *fenetreDe(const QWidget *contexte)
{
    if (!contexte)
        return nullptr;
    auto *fenetre = contexte->window();
    while (fenetre->parentWidget())
        fenetre = fenetre->parentWidget()->window();
    return fenetre;
}

int largeurPages(const QWidget *contexte)
{
    const int largeur = fenetreDe(contexte)->width();
    return ModeBureau::de(contexte) ? largeur - largeurBarreLaterale : largeur;
}

int margeLaterale(int largeur, int contenu, int minimum)
{
    return largeur > contenu + 2 * minimum ? (largeur - contenu) / 2 : minimum;
}

// ---------------------------------------------------------------------------

ColonneLecture::ColonneLecture(QWidget *page, QWidget *parent)
    : QWidget(parent), _page(page), _regleGauche(new QWidget(this)), _regleDroite(new QWidget(this))
{
    _page->setParent(this);
    _page->show();
    for (auto *regle : {_regleGauche, _regleDroite}) {
        regle->setAutoFillBackground(true);
        QPalette p = regle->palette();
        p.setColor(QPalette::Window, couleurs::regle);
        regle->setPalette(p);
        regle->setAttribute(Qt::WA_TransparentForMouseEvents);
        regle->raise();
    }
    _placer();
}

QWidget *ColonneLecture::retirerPage(QWidget *nouveauParent)
{
    QWidget *page = _page;
    _page = nullptr;
    if (page)
        page->setParent(nouveauParent);
    return page;
}

void ColonneLecture::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), couleurs::page);
}

void ColonneLecture::resizeEvent(QResizeEvent *)
{
    _placer();
}

void ColonneLecture::_placer()
{
    const int largeur = std::min(width(), largeurColonneLecture);
    const int gauche = (width() - largeur) / 2;
    if (_page)
        _page->setGeometry(gauche, 0, largeur, height());
    // Les traits passent par-dessus les bords de la page.
    _regleGauche->setGeometry(gauche, 0, 1, height());
    _regleDroite->setGeometry(gauche + largeur - 1, 0, 1, height());
    _regleGauche->raise();
    _regleDroite->raise();
}

// ---------------------------------------------------------------------------

VuePage::VuePage(const PageOrvane &route, QWidget *parent)
    : QWidget(parent), _pleinEcran(route.pleinEcran)
{
    auto *disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    _contenu = route.constructeur ? route.constructeur(this) : nullptr;
    if (!_contenu)
        _contenu = new QWidget(this);
    disposition->addWidget(_contenu);
    const bool bureau = ModeBureau::suivre(this, [this](bool actif) { _appliquer(actif); });
    _appliquer(bureau);
}

void VuePage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Le cadre a pu changer pendant que la page était cachée ou déplacée.
    _appliquer(ModeBureau::de(this));
}

void VuePage::_appliquer(bool bureau)
{
    if (!_contenu)
        return;
    const bool enColonne = bureau && !_pleinEcran;
    if (enColonne == static_cast<bool>(_colonne))
        return;
    auto *disposition = layout();
    if (enColonne) {
        disposition->removeWidget(_contenu);
        _colonne = new ColonneLecture(_contenu, this);
        disposition->addWidget(_colonne);
    } else {
        disposition->removeWidget(_colonne);
        disposition->addWidget(_colonne->retirerPage(this));
        delete _colonne;
    }
    _contenu->show();
}
