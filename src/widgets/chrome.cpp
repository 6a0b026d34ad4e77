/*
 * Draws the interface's own widgets (headers, tabs, bell, sections, labels, gauges, counters) and
 * the logo pixmaps and fonts they share. Simple widgets keep a few fields, report a size computed
 * from their text, and paint themselves from those fields; a setter changes the field, then asks
 * for a repaint and, where the size depends on it, a new layout. Composite widgets assemble
 * children in layouts, which then own them. The header adds a feedback path: resizes, layout
 * requests and desktop-mode changes lead to one placement routine that decides whether actions sit
 * beside or below the title.
 */
#include "widgets/chrome.h"

#include "bureau.h"
#include "theme.h"
#include "widgets/navigateur.h"

#include <QAccessible>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyleOption>
#include <QSvgRenderer>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Le logo embarqué : une image vectorielle de préférence, sinon une image ordinaire.
struct Logo {
    // Set as soon as the vector file opens, and its presence alone picks the vector branch in both
    // logo functions.
    std::optional<QByteArray> svg;
    // Stays null when the vector file was opened or when neither raster file loads; null together
    // with an absent svg means text is drawn instead.
    QImage image;
};

const Logo &logoEmbarque()
{
    // The static local runs the lambda on the first call only, so resources are read once and
    // every later caller shares the same object by reference.
    static const Logo logo = [] {
        Logo l;
        QFile svg(QStringLiteral(":/images/logo.svg"));
        if (svg.open(QIODevice::ReadOnly))
            l.svg = svg.readAll();
        else
            for (const char *nom : {":/images/logo.jpg", ":/images/logo.png"})
                if (l.image.load(QString::fromLatin1(nom)))
                    break;
        return l;
    }();
    return logo;
}

} // namespace

// Renders the logo at a logical width and derives the height from the image's natural ratio.
// Without an image the ratio is 4 to 1: a width of 120 gives a height of 30 and a font size of 30
// * 3 / 4 = 22.
QPixmap logoOrvane(int largeur, qreal densite)
{
    const Logo &logo = logoEmbarque();
    QSizeF naturelle(4, 1);
    // Optional because the renderer is built only for a vector logo; it is constructed in place
    // since a QObject cannot be copied.
    std::optional<QSvgRenderer> rendu;
    if (logo.svg) {
        rendu.emplace(*logo.svg);
        naturelle = rendu->defaultSize();
    } else if (!logo.image.isNull()) {
        naturelle = logo.image.size();
    }
    // At least 1, so that a very wide image asked for at a tiny width still yields a pixmap that
    // can be painted on.
    const int hauteur = std::max(1, int(std::lround(largeur * naturelle.height() / naturelle.width())));

    // Memory is allocated in physical pixels, then the ratio is set before the painter opens, so
    // all drawing below uses logical units. A width of 100 at density 2 gives 200 real pixels but
    // still a frame 100 wide.
    QPixmap image(QSize(largeur, hauteur) * densite);
    image.setDevicePixelRatio(densite);
    image.fill(Qt::transparent);
    QPainter peintre(&image);
    peintre.setRenderHint(QPainter::Antialiasing);
    peintre.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF cadre(0, 0, largeur, hauteur);
    if (rendu) {
        rendu->render(&peintre, cadre);
    } else if (!logo.image.isNull()) {
        peintre.drawImage(cadre, logo.image);
    } else {
        // Sans image embarquée : le nom de l'application en toutes lettres, en blanc.
        QFont police = policeOrvane(std::max(1, hauteur * 3 / 4), QFont::Light);
        peintre.setFont(police);
        peintre.setPen(Qt::white);
        peintre.drawText(cadre, Qt::AlignCenter, QStringLiteral("orvane"));
    }
    return image;
}

// Fills a square with the logo, centred. It calls logoOrvane twice: once to learn the proportions,
// once at the final width, so that a vector logo is redrawn sharp instead of being enlarged.
QPixmap logoCarre(int cote, qreal densite)
{
    QPixmap carre(QSize(cote, cote) * densite);
    carre.setDevicePixelRatio(densite);
    carre.fill(Qt::transparent);
    QPainter peintre(&carre);
    peintre.setRenderHint(QPainter::Antialiasing);
    peintre.setRenderHint(QPainter::SmoothPixmapTransform);
    const Logo &logo = logoEmbarque();
    // This case must leave early: logoOrvane would otherwise return the whole name, and the square
    // would show a cropped piece of it.
    if (!logo.svg && logo.image.isNull()) {
        // Sans image embarquée : l'initiale du nom, en blanc.
        peintre.setFont(policeOrvane(cote * 3 / 4, QFont::Light));
        peintre.setPen(Qt::white);
        peintre.drawText(QRect(0, 0, cote, cote), Qt::AlignCenter, QStringLiteral("o"));
        return carre;
    }
    // L'image couvre tout le carré ; ce qui dépasse est rogné.
    const QSizeF naturelle = logoOrvane(cote, densite).deviceIndependentSize();
    // The larger of the two ratios makes the shorter side reach the edge. For a side of 36 and a
    // 200 x 100 image, the first render is 36 x 18, the scale is max(1, 2) = 2, the drawing is 72
    // x 36 and starts at x = (36 - 72) / 2 = -18.
    const qreal echelle = std::max(cote / naturelle.width(), cote / naturelle.height());
    const QSizeF dessin = naturelle * echelle;
    const QPixmap image = logoOrvane(int(std::ceil(dessin.width())), densite);
    // The target rectangle is in logical units, but the source rectangle is in the pixmap's real
    // pixels, hence image.size() and not the device-independent size.
    peintre.drawPixmap(QRectF(QPointF((cote - dessin.width()) / 2, (cote - dessin.height()) / 2), dessin), image,
                       QRectF(QPointF(0, 0), image.size()));
    return carre;
}

QFont policeTitreSection()
{
    return policeOrvane(13, QFont::Medium, 2.6);
}

// Accepts fractional pixel sizes. Whole sizes keep the font from policeOrvane; for the others the
// rounded size is provisional and is replaced by a point size.
QFont policePixels(qreal pixels, QFont::Weight graisse)
{
    QFont police = policeOrvane(std::max(1, int(std::lround(pixels))), graisse);
    if (pixels != std::round(pixels)) {
        // Qt ne connaît que des pixels entiers : la taille passe par les points.
        const QScreen *ecran = QGuiApplication::primaryScreen();
        // 96 stands in when there is no screen. At 96 dots per inch, 14.5 pixels become 14.5 * 72
        // / 96 = 10.875 points.
        const qreal ppp = ecran ? ecran->logicalDotsPerInchY() : 96.0;
        police.setPointSizeF(pixels * 72.0 / ppp);
    }
    return police;
}

// The margin is half the stroke plus half a pixel, because the pen straddles the arc's outline: a
// stroke of 3 gives a margin of 2 and nothing is clipped at the widget's edge. Mouse events pass
// through to whatever lies beneath.
Anneau::Anneau(const QColor &couleur, int diametre, qreal trait, QWidget *parent)
    : QWidget(parent), _couleur(couleur), _trait(trait), _marge(trait / 2 + 0.5)
{
    setFixedSize(diametre, diametre);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(QStringLiteral("Chargement"));
}

void Anneau::paintEvent(QPaintEvent *)
{
    QPainter peintre(this);
    peintre.setRenderHint(QPainter::Antialiasing);
    // Qt measures arcs in sixteenths of a degree, counter-clockwise when positive. Negating the
    // start angle therefore makes the growing _angle turn the arc clockwise.
    peintre.setPen(QPen(_couleur, _trait, Qt::SolidLine, Qt::FlatCap));
    // Un arc de trois quarts de tour qui tourne.
    peintre.drawArc(QRectF(rect()).adjusted(_marge, _marge, -_marge, -_marge), -_angle * 16, 270 * 16);
}

// The timer lives only while the ring is visible. Zero in _minuterie means no timer, so a repeated
// show event does not start a second one that could no longer be stopped.
void Anneau::showEvent(QShowEvent *)
{
    if (!_minuterie)
        _minuterie = startTimer(30);
}

void Anneau::hideEvent(QHideEvent *)
{
    if (_minuterie)
        killTimer(_minuterie);
    // Back to zero, otherwise the next show event would believe the timer still runs and the ring
    // would stay still.
    _minuterie = 0;
}

void Anneau::timerEvent(QTimerEvent *)
{
    // Twelve degrees every 30 ms is 30 steps for a full turn, about 0.9 s. The modulo keeps the
    // angle in 0 to 359.
    _angle = (_angle + 12) % 360;
    update();
}

namespace {

// Un gluon de largeur nulle après le trait d'union pris entre deux lettres : la coupure
// de ligne n'y est plus permise, sans rien changer à ce qui est dessiné.
const QChar gluon(0x2060);

// Returns a copy with the joiner added; the label's own text stays untouched. "porte-clé" gets one
// after its hyphen, while "10-12" and a hyphen between spaces, at the start or at the end do not.
QString sansCoupureAuTrait(const QString &texte)
{
    QString resultat;
    resultat.reserve(texte.size() + 4);
    for (qsizetype i = 0; i < texte.size(); ++i) {
        resultat.append(texte.at(i));
        // The two bounds checks come first in the condition because at(i - 1) and at(i + 1) must
        // not be read outside the string.
        if (texte.at(i) == u'-' && i > 0 && i + 1 < texte.size() && texte.at(i - 1).isLetter()
            && texte.at(i + 1).isLetter())
            resultat.append(gluon);
    }
    return resultat;
}

// Dispose le texte dans la largeur, coupé aux mots ; rend la hauteur occupée.
qreal disposer(QTextLayout &disposition, qreal largeur)
{
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    // Breaks between words when possible, and inside a word only when it is wider than the line by
    // itself.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    disposition.setTextOption(option);
    disposition.beginLayout();
    qreal y = 0;
    for (QTextLine ligne = disposition.createLine(); ligne.isValid(); ligne = disposition.createLine()) {
        // Each line needs its width before its height is read and before the next line is created,
        // since the width decides where the following line's text starts.
        ligne.setLineWidth(largeur);
        ligne.setPosition(QPointF(0, y));
        y += ligne.height();
    }
    disposition.endLayout();
    return y;
}

} // namespace

// A label that measures and paints its own text. lignes, _hauteurTexte and paintEvent go through
// the same two steps, sansCoupureAuTrait then disposer, with the same font; change one without the
// others and the reserved height no longer matches the drawn lines.
Alerte::Alerte(const QString &texte, QWidget *parent) : QLabel(texte, parent)
{
    setWordWrap(true);
    setContentsMargins(12, 12, 12, 12);
    setFont(policePixels(14.5));
    setTextFormat(Qt::PlainText);
    teinter(this, couleurs::rouge, couleurs::fondRouge);
    QSizePolicy politique(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // A newly built policy does not depend on width, so the flag must be set again here; without
    // it layouts would not ask heightForWidth and wrapped text could be cut.
    politique.setHeightForWidth(true);
    setSizePolicy(politique);
}

// Gives the lines as they would be broken at this widget width, margins included, with the joiners
// and the spaces at line ends taken out.
QStringList Alerte::lignes(int largeur) const
{
    const QMargins marges = contentsMargins();
    QTextLayout disposition(sansCoupureAuTrait(text()), font());
    // At least one pixel is kept for the text, in case the width is smaller than the margins.
    disposer(disposition, std::max(1, largeur - marges.left() - marges.right()));
    QStringList resultat;
    const QString texte = disposition.text();
    for (int i = 0; i < disposition.lineCount(); ++i) {
        const QTextLine ligne = disposition.lineAt(i);
        resultat.append(texte.mid(ligne.textStart(), ligne.textLength()).remove(gluon).trimmed());
    }
    return resultat;
}

int Alerte::_hauteurTexte(int largeurTexte) const
{
    QTextLayout disposition(sansCoupureAuTrait(text()), font());
    return int(std::ceil(disposer(disposition, std::max(1, largeurTexte))));
}

// Takes the widget's full width and removes the side margins before measuring: with margins of 12,
// a width of 200 leaves 176 for the text, and 24 is added back to the height found.
int Alerte::heightForWidth(int largeur) const
{
    const QMargins marges = contentsMargins();
    return _hauteurTexte(largeur - marges.left() - marges.right()) + marges.top() + marges.bottom();
}

QSize Alerte::sizeHint() const
{
    // Une ligne de 80 caractères au plus, comme un libellé qui revient à la ligne.
    const QMargins marges = contentsMargins();
    const QFontMetrics mesures(font());
    const int largeurTexte = std::min(mesures.horizontalAdvance(text()), mesures.averageCharWidth() * 80);
    const int largeur = largeurTexte + marges.left() + marges.right();
    return {largeur, heightForWidth(largeur)};
}

// The extra pixel leaves some width for text. With margins of 12 the alert can shrink to 25 wide
// and one text line high; the real height for a width comes from heightForWidth.
QSize Alerte::minimumSizeHint() const
{
    const QMargins marges = contentsMargins();
    return {marges.left() + marges.right() + 1, QFontMetrics(font()).height() + marges.top() + marges.bottom()};
}

void Alerte::paintEvent(QPaintEvent *)
{
    QPainter peintre(this);
    // Le fond et les couleurs viennent de la feuille de style de l'alerte.
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &peintre, this);
    // The inside of the margins, so the drawn width equals the one heightForWidth measured with.
    const QRect interieur = contentsRect();
    QTextLayout disposition(sansCoupureAuTrait(text()), font());
    disposer(disposition, interieur.width());
    peintre.setPen(palette().color(QPalette::WindowText));
    disposition.draw(&peintre, interieur.topLeft());
}

// The label is returned without a parent: the caller must place it in a layout or give it a
// parent, which then owns it. Without a colour, no style sheet is set on it. Plain text format
// shows markup characters as they are.
QLabel *texteSimple(const QString &contenu, int taille, QFont::Weight graisse, std::optional<QColor> couleur,
                    bool aLaLigne)
{
    auto *libelle = new QLabel(contenu);
    libelle->setTextFormat(Qt::PlainText);
    libelle->setWordWrap(aLaLigne);
    libelle->setFont(policeOrvane(taille, graisse));
    if (couleur)
        teinter(libelle, *couleur);
    return libelle;
}

// Replaces the widget's whole style sheet, so an earlier rule is lost, including a background when
// the new call gives none. With no selector, the rule also reaches the widget's children. name()
// writes only red, green and blue, so transparency is dropped.
void teinter(QWidget *vue, const QColor &texte, std::optional<QColor> fond)
{
    QString regle = QStringLiteral("color: %1;").arg(texte.name());
    if (fond)
        regle += QStringLiteral(" background: %1;").arg(fond->name());
    vue->setStyleSheet(regle);
}

// ---------------------------------------------------------------------------

LibelleElide::LibelleElide(const QString &texte, QWidget *parent)
    : QWidget(parent), _texte(texte), _couleur(couleurs::texteFonce)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setAccessibleName(texte);
}

// The preferred width depends on the text, so the layout is told as well as the painter. The
// accessible name keeps the full text even when the display is shortened.
void LibelleElide::definirTexte(const QString &texte)
{
    _texte = texte;
    setAccessibleName(texte);
    updateGeometry();
    update();
}

void LibelleElide::definirCouleur(const QColor &couleur)
{
    _couleur = couleur;
    update();
}

// Computed from the current width at each call, so no shortened copy has to be kept up to date on
// resize.
QString LibelleElide::texteAffiche() const
{
    return fontMetrics().elidedText(_texte, Qt::ElideRight, width());
}

// Asks for the full text's width; EnTeteBleu relies on this to know whether the uncut title fits
// beside its actions.
QSize LibelleElide::sizeHint() const
{
    const QFontMetrics mesures = fontMetrics();
    return {mesures.horizontalAdvance(_texte), mesures.height()};
}

// A minimum width of zero lets a layout squeeze the label, which then shows an ellipsis instead of
// widening the window.
QSize LibelleElide::minimumSizeHint() const
{
    return {0, fontMetrics().height()};
}

void LibelleElide::paintEvent(QPaintEvent *)
{
    QPainter peintre(this);
    peintre.setPen(_couleur);
    peintre.setFont(font());
    peintre.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, texteAffiche());
}

// ---------------------------------------------------------------------------
// Onglet de l'en-tête

OngletEnTete::OngletEnTete(const QString &libelle, bool actif, std::function<void()> action, QWidget *parent)
    : QAbstractButton(parent)
{
    setText(libelle);
    setAccessibleName(libelle);
    setCheckable(true);
    setChecked(actif);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(36);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // For a checkable button the checked state has already changed when clicked is emitted, so the
    // action sees the new state. An empty action is allowed and does nothing.
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
    connect(this, &QAbstractButton::toggled, this, [this] { update(); });
}

// Measured with the bolder font even when the tab is not selected, so the width stays the same
// when the selection moves. The 32 pixels are 16 on each side of the text.
QSize OngletEnTete::sizeHint() const
{
    QFont police = policeOrvane(14, QFont::DemiBold);
    return {QFontMetrics(police).horizontalAdvance(text()) + 32, 36};
}

void OngletEnTete::paintEvent(QPaintEvent *)
{
    QPainter peintre(this);
    // Half a pixel inwards puts the one-pixel pen exactly on the outer row of pixels instead of
    // across the edge.
    const QRectF cadre = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (isChecked())
        peintre.fillRect(rect(), Qt::white);
    else if (underMouse() || isDown())
        peintre.fillRect(rect(), QColor(255, 255, 255, isDown() ? 60 : 30));
    peintre.setPen(QPen(Qt::white, 1));
    peintre.drawRect(cadre);
    peintre.setFont(policeOrvane(14, isChecked() ? QFont::DemiBold : QFont::Normal));
    peintre.setPen(isChecked() ? couleurs::primaire : QColor(Qt::white));
    peintre.drawText(rect(), Qt::AlignCenter, text());
}

// ---------------------------------------------------------------------------
// En-tête bleu

EnTeteBleu::EnTeteBleu(const QString &titre, QList<QWidget *> actions, QList<QWidget *> dessous, QWidget *parent)
    : QWidget(parent), _titre(new LibelleElide(titre)), _logo(new QLabel), _ligne(new QHBoxLayout),
      _ligneActions(new QHBoxLayout)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(20, 14, 20, 16);
    colonne->setSpacing(14);

    _ligne->setSpacing(12);
    _logo->setFixedSize(36, 36);
    _logo->setScaledContents(false);
    _ligne->addWidget(_logo, 0, Qt::AlignVCenter);
    _titre->setFont(policeOrvane(26, QFont::Light, 2.1));
    _titre->definirCouleur(Qt::white);
    _ligne->addWidget(_titre, 1, Qt::AlignVCenter);
    for (QWidget *action : std::as_const(actions)) {
        // The header remembers the actions through QPointer, which turns null if one is destroyed
        // elsewhere; _placerActions counts on this.
        _actions.append(action);
        _ligne->addWidget(action, 0, Qt::AlignVCenter);
    }
    colonne->addLayout(_ligne);
    // La ligne des actions quand elles ne tiennent pas à côté du titre : à droite, sous lui.
    _ligneActions->setSpacing(12);
    _ligneActions->addStretch(1);
    colonne->addLayout(_ligneActions);

    for (QWidget *vue : std::as_const(dessous))
        colonne->addWidget(vue);

    // Last on purpose: the placement reads the layouts, and the logo must already be a child of
    // the header, since show() on a widget without a parent would open a window of its own. The
    // narrow mode holds until the first show event.
    _suivreBureau(false);
}

void EnTeteBleu::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _placerActions();
}

bool EnTeteBleu::event(QEvent *event)
{
    const bool traite = QWidget::event(event);
    // Une action qui change de taille (sa feuille de style appliquée, son libellé changé)
    // redemande la disposition : la place du titre se recompte.
    if (event->type() == QEvent::LayoutRequest)
        _placerActions();
    return traite;
}

// Adds up the width a single line would need and moves the actions between the two rows. With side
// margins of 40 in total, a title of 200, the logo at 36 + 12 and one action at 100 + 12, the need
// is 400: at a width of 400 they stay beside the title, at 399 they go below.
void EnTeteBleu::_placerActions()
{
    // Le titre n'est jamais coupé pour faire place aux actions : quand le titre entier, le
    // logo et les actions ne tiennent pas sur une ligne, les actions passent dessous.
    const QMargins marges = layout()->contentsMargins();
    int besoin = marges.left() + marges.right() + _titre->sizeHint().width();
    if (!_logo->isHidden())
        besoin += _logo->width() + _ligne->spacing();
    for (const QPointer<QWidget> &action : std::as_const(_actions)) {
        if (action && !action->isHidden())
            // La largeur que la disposition lui donnera : sa taille fixe quand elle en a une.
            besoin += _ligne->spacing()
                      + action->sizeHint().expandedTo(action->minimumSize()).boundedTo(action->maximumSize()).width();
    }
    // Before the header has a width there is nothing to compare with, so the actions stay on the
    // title's line.
    const bool dessous = width() > 0 && besoin > width();
    // Also what ends the loop: moving widgets triggers a new layout request, which comes back here
    // through event() and finds nothing left to change.
    if (dessous == _actionsDessous)
        return;
    _actionsDessous = dessous;
    for (const QPointer<QWidget> &action : std::as_const(_actions)) {
        if (!action)
            continue;
        // Removal is attempted on both rows because removing a widget from a layout that does not
        // hold it has no effect. Hidden actions move too, so they are in the right row if shown
        // later.
        _ligne->removeWidget(action);
        _ligneActions->removeWidget(action);
        (dessous ? _ligneActions : _ligne)->addWidget(action, 0, Qt::AlignVCenter);
    }
    updateGeometry();
}

void EnTeteBleu::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), couleurs::primaire);
}

void EnTeteBleu::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_suivi)
        return;
    // A widget can be shown many times; this flag keeps the subscription to a single one. The
    // value returned by the call is applied at once, and the lambda applies those that arrive
    // later.
    _suivi = true;
    _suivreBureau(ModeBureau::suivre(this, [this](bool bureau) { _suivreBureau(bureau); }));
}

void EnTeteBleu::_suivreBureau(bool bureau)
{
    // Le logo ne figure qu’en disposition étroite.
    if (bureau) {
        _logo->hide();
    } else {
        // Drawn again at each change to the narrow mode, with the pixel ratio the header has at
        // that moment.
        const QPixmap carre = logoCarre(36, devicePixelRatioF());
        _logo->setPixmap(carre);
        _logo->show();
    }
    // Showing or hiding the logo changes the width left for the title, so the rows are decided
    // again.
    _placerActions();
}

// ---------------------------------------------------------------------------
// Barre des pages de détail

BarreDetail::BarreDetail(const QString &titre, std::optional<QString> sousTitre, QList<QWidget *> actions,
                         QWidget *parent)
    : QFrame(parent), _retour(new QToolButton), _titre(new QLabel(titre))
{
    setProperty("role", QStringLiteral("barreApplication"));
    setFixedHeight(60);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto *ligne = new QHBoxLayout(this);
    ligne->setContentsMargins(4, 0, 12, 0);
    ligne->setSpacing(4);

    // The cast holds because the constructor itself creates _retour as a QToolButton just above.
    auto *retour = static_cast<QToolButton *>(_retour);
    preparerBoutonIcone(retour, QStringLiteral("arrow_back"), couleurs::primaire, QStringLiteral("Retour"));
    retour->setFixedSize(48, 48);
    retour->setCursor(Qt::PointingHandCursor);
    connect(retour, &QToolButton::clicked, this, [this] { Navigateur::fermer(this); });
    ligne->addWidget(retour);

    _titre->setProperty("role", QStringLiteral("titreBarre"));
    _titre->setFont(policeOrvane(15, QFont::Normal, 1.8));
    ligne->addWidget(_titre, 1);

    if (sousTitre) {
        _sousTitre = new QLabel(*sousTitre);
        _sousTitre->setProperty("role", QStringLiteral("gris"));
        _sousTitre->setFont(policeOrvane(12, QFont::Normal, 1));
        ligne->addWidget(_sousTitre);
    }
    for (QWidget *action : std::as_const(actions))
        ligne->addWidget(action);
}

QSize BarreDetail::sizeHint() const
{
    return {QFrame::sizeHint().width(), 60};
}

// Checked at each show, when the bar has its place in the window: the walk goes up through the
// parents and stops at the first VuePage. In the constructor the final ancestors may not be known
// yet.
void BarreDetail::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    // Le retour n'a de sens que dans une page poussée.
    bool dansUnePage = false;
    for (const QWidget *w = parentWidget(); w && !dansUnePage; w = w->parentWidget())
        dansUnePage = qobject_cast<const VuePage *>(w) != nullptr;
    _retour->setVisible(dansUnePage);
}

// ---------------------------------------------------------------------------
// Cloche

Cloche::Cloche(qint64 nombre, std::function<void()> action, QWidget *parent) : QAbstractButton(parent)
{
    setFixedSize(44, 44);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
    // A starting value different from the usual counts, so that a first count of 0 is not taken
    // for unchanged and the accessible name is set.
    _nombre = -1;
    definirNombre(nombre);
}

void Cloche::definirNombre(qint64 nombre)
{
    if (nombre == _nombre)
        return;
    _nombre = nombre;
    // The name carries the exact number, even when the badge shows only "99+".
    setAccessibleName(nombre <= 0 ? QStringLiteral("Notifications")
                                  : QStringLiteral("Notifications, %1 non lues").arg(nombre));
    update();
}

// Zero and below give an empty text, which paintEvent reads as no badge; 1 to 99 are written out,
// and from 100 the text is "99+".
QString Cloche::textePastille() const
{
    if (_nombre < 1)
        return {};
    return _nombre >= 100 ? QStringLiteral("99+") : QString::number(_nombre);
}

void Cloche::paintEvent(QPaintEvent *)
{
    QPainter peintre(this);
    peintre.setRenderHint(QPainter::Antialiasing);
    if (isDown() || underMouse())
        peintre.fillRect(rect(), QColor(255, 255, 255, isDown() ? 50 : 25));
    const QRect icone(10, 10, 24, 24);
    iconeOrvane(QStringLiteral("notifications"), Qt::white).paint(&peintre, icone);

    const QString texte = textePastille();
    if (texte.isEmpty())
        return;
    const QFont police = policeOrvane(10, QFont::DemiBold);
    // At least 16, so a single digit gets a square badge. In a button 44 wide, a text of 12 gives
    // a width of 18 and a left edge at min(24, 26) = 24; a text of 20 gives 26, and the edge moves
    // back to 18 so as not to overflow.
    const int largeur = std::max(16, QFontMetrics(police).horizontalAdvance(texte) + 6);
    // Ancrée sur la moitié droite de la cloche, elle grandit vers la droite tant qu'il y a de la
    // place ; un liseré de la couleur du bandeau la détache de la cloche qu'elle recouvre.
    const QRect pastille(std::min(24, width() - largeur), 4, largeur, 16);
    peintre.fillRect(pastille.adjusted(-1, -1, 1, 1), couleurs::primaire);
    peintre.fillRect(pastille, Qt::white);
    peintre.setFont(police);
    peintre.setPen(couleurs::primaire);
    peintre.drawText(pastille, Qt::AlignCenter, texte);
}

// ---------------------------------------------------------------------------
// Section

Section::Section(std::optional<QString> titre, QList<QWidget *> enfants, int espacement, QPushButton *action,
                 QWidget *parent)
    : QWidget(parent), _colonne(new QVBoxLayout(this))
{
    _colonne->setContentsMargins(20, 16, 20, 16);
    _colonne->setSpacing(espacement);

    if (titre) {
        auto *ligne = new QHBoxLayout;
        ligne->setContentsMargins(0, 0, 0, 0);
        _titre = new QLabel(*titre);
        _titre->setFont(policeTitreSection());
        _titre->setWordWrap(true);
        teinter(_titre, couleurs::texteGris);
        ligne->addWidget(_titre, 1, Qt::AlignVCenter);
        if (action)
            ligne->addWidget(action, 0, Qt::AlignVCenter);
        _colonne->addLayout(ligne);
    } else if (action) {
        // Sans titre, pas de ligne pour porter l'action : elle n'est pas montrée.
        action->setParent(this);
        // Having a parent, the button is destroyed with the section. The explicit hide is needed
        // too, because a child that was merely never shown would appear along with its parent.
        action->hide();
    }
    for (QWidget *enfant : std::as_const(enfants))
        _colonne->addWidget(enfant);
}

// The white fill comes first, then one-pixel rules on the first and last rows; the other way round
// the fill would cover them.
void Section::paintEvent(QPaintEvent *)
{
    QPainter peintre(this);
    peintre.fillRect(rect(), Qt::white);
    peintre.fillRect(QRect(0, 0, width(), 1), couleurs::regle);
    peintre.fillRect(QRect(0, height() - 1, width(), 1), couleurs::regle);
}

// ---------------------------------------------------------------------------
// Cadre de l'étape à faire

CadreAction::CadreAction(std::optional<QString> titre, QList<QWidget *> enfants, const QColor &couleur,
                         QWidget *parent)
    : QWidget(parent), _couleur(couleur)
{
    auto *colonne = new QVBoxLayout(this);
    // 16 des bords, puis 16 à l'intérieur du cadre.
    colonne->setContentsMargins(32, 16, 32, 16);
    colonne->setSpacing(10);
    if (titre) {
        _titre = new QLabel(*titre);
        _titre->setFont(policeTitreSection());
        _titre->setWordWrap(true);
        teinter(_titre, couleur);
        colonne->addWidget(_titre);
    }
    for (QWidget *enfant : std::as_const(enfants))
        colonne->addWidget(enfant);
}

void CadreAction::paintEvent(QPaintEvent *)
{
    QPainter peintre(this);
    // The box stops 16 pixels from each side, which must stay in step with the constructor's
    // margins of 32 for the content to keep its inner 16. The strips outside are not painted, so
    // the parent's background shows there.
    const QRect boite = rect().adjusted(16, 0, -16, 0);
    peintre.fillRect(boite, Qt::white);
    peintre.setPen(QPen(_couleur, 1));
    peintre.drawRect(QRectF(boite).adjusted(0.5, 0.5, -0.5, -0.5));
}

// ---------------------------------------------------------------------------
// Puces et étiquettes

Marque::Marque(const QString &texte, const QFont &police, const QColor &texteCouleur, const QColor &fond,
               QWidget *parent)
    : QWidget(parent), _texte(texte), _texteCouleur(texteCouleur), _fond(fond)
{
    setFont(police);
    setAccessibleName(texte);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Adds 8 pixels on each side of the text and 3 above and below. The size policy is fixed, so
// layouts keep this size and the centred text keeps its margins.
QSize Marque::sizeHint() const
{
    const QFontMetrics mesures = fontMetrics();
    return {mesures.horizontalAdvance(_texte) + 16, mesures.height() + 6};
}

void Marque::paintEvent(QPaintEvent *)
{
    QPainter peintre(this);
    peintre.fillRect(rect(), _fond);
    peintre.setFont(font());
    peintre.setPen(_texteCouleur);
    peintre.drawText(rect(), Qt::AlignCenter, _texte);
}

Pastille::Pastille(const QString &texte, QWidget *parent)
    : Marque(texte, policeOrvane(12, QFont::Medium), couleurs::primaire, couleurs::fondClair, parent)
{
}

QString texteTon(TonEtiquette ton)
{
    // There is no default case, so a compiler can warn when a new tone is not handled; the empty
    // string is reached only by a value outside the four tones.
    switch (ton) {
    case TonEtiquette::danger:
        return QStringLiteral("TonEtiquette.danger");
    case TonEtiquette::alerte:
        return QStringLiteral("TonEtiquette.alerte");
    case TonEtiquette::succes:
        return QStringLiteral("TonEtiquette.succes");
    case TonEtiquette::plein:
        return QStringLiteral("TonEtiquette.plein");
    }
    return {};
}

// Returns the text colour first, then the background, the order in which Etiquette passes them on
// to Marque. The break for plein leads to the final return, which also serves a value outside the
// enumeration.
std::pair<QColor, QColor> couleursTon(TonEtiquette ton)
{
    switch (ton) {
    case TonEtiquette::danger:
        return {couleurs::rouge, couleurs::fondRouge};
    case TonEtiquette::alerte:
        return {couleurs::ambre, couleurs::fondAmbre};
    case TonEtiquette::succes:
        return {couleurs::vert, couleurs::fondVert};
    case TonEtiquette::plein:
        break;
    }
    return {Qt::white, couleurs::primaire};
}

// The base class is built before _ton, so the colours are taken from the parameter and not from
// the member.
Etiquette::Etiquette(const QString &texte, TonEtiquette ton, QWidget *parent)
    : Marque(texte, policePixels(12.5, QFont::DemiBold), couleursTon(ton).first, couleursTon(ton).second,
             parent),
      _ton(ton)
{
}

// ---------------------------------------------------------------------------
// Barre des étapes

BarreEtapes::BarreEtapes(std::optional<int> etape, bool etapeEnCours, int total, QWidget *parent)
    : QWidget(parent), _etape(etape.value_or(0)), _enCours(etapeEnCours)
{
    setFixedHeight(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(annonce(etape, total));
}

QString BarreEtapes::annonce(std::optional<int> etape, int total)
{
    const int s = etape.value_or(0);
    if (s < 1)
        return QStringLiteral("Travail clôturé");
    return QStringLiteral("Étape %1 sur %2").arg(s).arg(total);
}

// Steps before the current one take the accent and later ones the light rule colour. At step 3,
// pieces 1 and 2 are accented, and the third is accented if under way, dark otherwise. At step 0
// every piece has the rule colour.
QList<QColor> BarreEtapes::couleursSegments() const
{
    QList<QColor> liste;
    for (int i = 1; i <= segments; ++i) {
        if (i < _etape)
            liste.append(couleurs::accent);
        else if (i == _etape)
            liste.append(_enCours ? couleurs::accent : couleurs::texteFonce);
        else
            liste.append(couleurs::regle);
    }
    return liste;
}

void BarreEtapes::paintEvent(QPaintEvent *)
{
    QPainter peintre(this);
    const QList<QColor> teintes = couleursSegments();
    const qreal ecart = 3;
    // There is one gap fewer than there are pieces. With 5 pieces over 312 pixels, each is (312 -
    // 12) / 5 = 60 wide and the third starts at 2 * 63 = 126.
    const qreal largeur = (width() - ecart * (segments - 1)) / segments;
    for (int i = 0; i < segments; ++i) {
        const qreal x = i * (largeur + ecart);
        peintre.fillRect(QRectF(x, 0, largeur, height()), teintes.at(i));
    }
}

// ---------------------------------------------------------------------------
// Jauge

Jauge::Jauge(double fraction, int hauteur, const QColor &couleur, QWidget *parent)
    : QWidget(parent), _fraction(0), _hauteur(hauteur), _couleur(couleur)
{
    setFixedHeight(hauteur);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    definirFraction(fraction);
}

void Jauge::definirFraction(double fraction)
{
    // NaN is tested first because clamp compares, every comparison with NaN is false, and it would
    // come out unchanged. Otherwise 1.4 becomes 1 and -0.2 becomes 0, so the bar cannot leave its
    // background.
    _fraction = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
    update();
}

void Jauge::paintEvent(QPaintEvent *)
{
    QPainter peintre(this);
    peintre.fillRect(rect(), couleurs::fondClair);
    peintre.fillRect(QRectF(0, 0, width() * _fraction, height()), _couleur);
}

// ---------------------------------------------------------------------------
// Compteur

Compteur::Compteur(int valeur, int total, std::function<void(int)> changement, bool actif, QWidget *parent)
    : QWidget(parent), _valeur(valeur), _total(total), _actif(actif), _changement(std::move(changement)),
      _moins(boutonContour(QStringLiteral("\u2212"))), _plus(boutonRempli(QStringLiteral("+"))),
      _zone(new QLabel)
{
    auto *ligne = new QHBoxLayout(this);
    ligne->setContentsMargins(0, 0, 0, 0);
    ligne->setSpacing(8);

    for (QPushButton *bouton : {_moins, _plus}) {
        bouton->setFixedSize(52, 52);
        // Des boutons carrés : sans la marge intérieure des boutons larges.
        bouton->setStyleSheet(QStringLiteral("padding: 0; font-size: 24px;"));
    }
    _moins->setAccessibleName(QStringLiteral("Retirer un exemplaire imprimé"));
    _plus->setAccessibleName(QStringLiteral("Ajouter un exemplaire imprimé"));

    _zone->setFixedHeight(52);
    _zone->setAlignment(Qt::AlignCenter);
    // Required for the two span sizes written by _actualiser; as plain text the tags would be
    // visible.
    _zone->setTextFormat(Qt::RichText);
    teinter(_zone, couleurs::texteFonce, couleurs::fondClair);

    ligne->addWidget(_moins);
    ligne->addWidget(_zone, 1);
    ligne->addWidget(_plus);

    connect(_moins, &QPushButton::clicked, this, [this] {
        if (_changement)
            _changement(_valeur - 1);
    });
    connect(_plus, &QPushButton::clicked, this, [this] {
        if (_changement)
            _changement(_valeur + 1);
    });
    _actualiser();
}

void Compteur::definir(int valeur, int total, bool actif)
{
    _valeur = valeur;
    _total = total;
    _actif = actif;
    _actualiser();
}

// Brings buttons, text and accessible name in line with the three fields. Disabling minus at 0 and
// plus at the total is what keeps the values sent to the callback between 0 and the total.
void Compteur::_actualiser()
{
    _moins->setEnabled(_actif && _valeur > 0);
    _plus->setEnabled(_actif && _valeur < _total);
    // Each arg() fills the lowest marker left, so the calls follow the numbers, not the order in
    // the text: value, total, then colour, although %3 is written before %2.
    _zone->setText(QStringLiteral("<span style=\"font-size:24px; font-weight:500\">%1 </span>"
                                  "<span style=\"font-size:16px; color:%3\">/ %2</span>")
                       .arg(_valeur)
                       .arg(_total)
                       .arg(couleurs::texteGris.name()));
    const QString annonce = QStringLiteral("%1 sur %2 imprimés").arg(_valeur).arg(_total);
    // Compared first, so that a refresh which changes only the enabled state does not make the
    // value be read out again.
    if (_zone->accessibleName() != annonce) {
        _zone->setAccessibleName(annonce);
        // Annoncé comme une zone vivante : les lecteurs d'écran relisent la valeur.
        QAccessibleEvent evenement(_zone, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&evenement);
    }
}

// ---------------------------------------------------------------------------
// Ligne libellé / valeur

LigneValeur::LigneValeur(const QString &libelle, const QString &valeur, bool emphase, QWidget *parent)
    : QWidget(parent), _libelle(new QLabel(libelle)), _valeur(new QLabel(valeur))
{
    auto *ligne = new QHBoxLayout(this);
    ligne->setContentsMargins(0, 0, 0, 0);
    ligne->setSpacing(12);

    _libelle->setProperty("role", QStringLiteral("gris"));
    _valeur->setAlignment(Qt::AlignRight | Qt::AlignTop);
    _valeur->setFont(policeOrvane(14, emphase ? QFont::Medium : QFont::Normal));
    for (QLabel *texte : {_libelle, _valeur}) {
        texte->setWordWrap(true);
        // Les parts de la largeur ne dépendent que des facteurs, pas de la longueur des textes.
        QSizePolicy politique(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // The new policy replaces the one adjusted by word wrapping, so the link between height
        // and width must be restored for long texts to get their extra lines.
        politique.setHeightForWidth(true);
        texte->setSizePolicy(politique);
    }
    _libelle->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ligne->addWidget(_libelle, 1, Qt::AlignTop);
    // One part for the label, two for the value: over 312 pixels, less the gap of 12, they receive
    // 100 and 200.
    ligne->addWidget(_valeur, 2, Qt::AlignTop);
}
