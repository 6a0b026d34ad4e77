/*
 * Protected images are fetched from the server by link, kept as raw bytes in one cache for the
 * whole process, and decoded afresh by each view. A view asks for nothing until it is first shown;
 * it then paints from the cache or starts a coroutine that fills the cache before handing the
 * bytes back. What it paints follows from two fields, the decoded image and the failure flag. The
 * zoom area enlarges such a view by resizing it to a multiple of the viewport, and the photo page
 * puts a title bar above that area.
 */
#include "widgets/image_protegee.h"

#include "api/orvane.h"
#include "theme.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"
#include "widgets/navigateur.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLoggingCategory>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcImages, "orvane.images")

namespace {

// Le cache de toute l'exécution : les octets par lien, dans l'ordre de la première entrée.
// Il n'est jamais vidé autrement que par la limite de taille.
struct Cache {
    // Holds the same links as the keys of octets, each once; eviction relies on the two staying in
    // step.
    QStringList ordre;
    QHash<QString, QByteArray> octets;
};

Cache &cache()
{
    static Cache c;
    return c;
}

// Décode au plus à 1200 pixels de large ; nulle quand les octets ne sont pas une image.
QImage decoder(const QByteArray &octets)
{
    // The reader works on the buffer and the buffer on the bytes, so all three must live until
    // read() returns.
    QBuffer tampon;
    tampon.setData(octets);
    tampon.open(QIODevice::ReadOnly);
    QImageReader lecteur(&tampon);
    lecteur.setAutoTransform(true);
    const QSize taille = lecteur.size();
    // The scale is set before reading so that a large photo need not be held at full size. The
    // height is left unbounded, so width alone decides: 4000 by 3000 becomes 1200 by 900.
    if (taille.isValid() && taille.width() > ImageProtegee::largeurMaxDecodage)
        lecteur.setScaledSize(taille.scaled(ImageProtegee::largeurMaxDecodage, std::numeric_limits<int>::max(),
                                            Qt::KeepAspectRatio));
    return lecteur.read();
}

} // namespace

ImageProtegee::ImageProtegee(Orvane &orvane, QString chemin, Ajustement ajustement, std::optional<QString> libelle,
                             QWidget *parent)
    : QWidget(parent), _orvane(orvane), _chemin(std::move(chemin)), _ajustement(ajustement),
      _roue(new Anneau(couleurs::primaire, 22, 2.5, this))
{
    if (libelle)
        setAccessibleName(*libelle);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void ImageProtegee::memoriser(const QString &chemin, const QByteArray &octets)
{
    Cache &c = cache();
    // Without this test a link stored twice would sit twice in ordre, and evicting its first entry
    // would drop bytes still listed by the second.
    if (!c.octets.contains(chemin))
        c.ordre.append(chemin);
    c.octets.insert(chemin, octets);
    while (c.ordre.size() > tailleCache)
        c.octets.remove(c.ordre.takeFirst());
}

// An absent link gives nullopt, which stays distinct from a cached file of zero bytes. The result
// is a value of its own, so a later eviction does not touch it.
std::optional<QByteArray> ImageProtegee::enCache(const QString &chemin)
{
    const Cache &c = cache();
    const auto trouve = c.octets.constFind(chemin);
    if (trouve == c.octets.cend())
        return std::nullopt;
    return *trouve;
}

QStringList ImageProtegee::liensEnCache()
{
    return cache().ordre;
}

void ImageProtegee::definirChemin(const QString &chemin)
{
    // Setting the same link again starts no new read.
    if (chemin == _chemin)
        return;
    _chemin = chemin;
    // Before the first show the link is only stored; showEvent will load whichever is current by
    // then.
    if (_montree)
        _charger();
}

ImageProtegee::Etat ImageProtegee::etat() const
{
    if (!_image.isNull())
        return Etat::image;
    return _echec ? Etat::echec : Etat::attente;
}

QSize ImageProtegee::sizeHint() const
{
    // Each side is capped separately: a 1200 by 1600 image hints 1200 by 1200. Proportions are
    // kept at painting, not here.
    if (!_image.isNull())
        return _image.deviceIndependentSize().toSize().boundedTo(QSize(1200, 1200));
    return {320, 240};
}

void ImageProtegee::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Hiding and showing again must not reload, so only the first show gets past this point.
    if (_montree)
        return;
    _montree = true;
    _charger();
}

void ImageProtegee::_charger()
{
    if (const std::optional<QByteArray> octets = enCache(_chemin)) {
        _montrer(*octets);
        return;
    }
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    _lire(this, _orvane, _chemin);
    _actualiser();
}

// Static, with the link taken by value and the view through a QPointer, because the widget may be
// destroyed or given another link while the read is suspended.
QCoro::Task<> ImageProtegee::_lire(QPointer<ImageProtegee> vue, Orvane &orvane, QString chemin)
{
    try {
        const QByteArray octets = co_await orvane.fichier(chemin);
        // Gardé même quand la vue a disparu : la prochaine le trouvera.
        memoriser(chemin, octets);
        // If the link went from A to B meanwhile, a late answer for A is cached but not shown over
        // B.
        if (vue && vue->_chemin == chemin)
            vue->_montrer(octets);
    } catch (...) {
        // Ni message ni nouvel essai : l'icône d'image cassée suffit.
        qCDebug(lcImages) << "image illisible :" << messageErreur(std::current_exception());
        if (vue && vue->_chemin == chemin) {
            vue->_echec = true;
            vue->_actualiser();
        }
    }
}

void ImageProtegee::_montrer(const QByteArray &octets)
{
    const QImage image = decoder(octets);
    if (image.isNull()) {
        _image = QImage();
        _echec = true;
    } else {
        _image = image;
        _echec = false;
    }
    // sizeHint depends on the image, so the parent layout has to ask for it again.
    updateGeometry();
    _actualiser();
}

void ImageProtegee::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _actualiser();
}

void ImageProtegee::_actualiser()
{
    // La roue tourne, centrée, tant que rien n'est arrivé.
    _roue->setVisible(etat() == Etat::attente);
    // The wheel is in no layout, hence the centring by hand at each resize.
    _roue->move((width() - _roue->width()) / 2, (height() - _roue->height()) / 2);
    update();
}

void ImageProtegee::paintEvent(QPaintEvent *)
{
    QPainter peintre(this);
    const Etat maintenant = etat();
    if (maintenant != Etat::image) {
        peintre.fillRect(rect(), couleurs::fondClair);
        if (maintenant == Etat::echec) {
            const QRect icone(QPoint(0, 0), QSize(32, 32));
            iconeOrvane(QStringLiteral("broken_image"), couleurs::bordure)
                .paint(&peintre, icone.translated(rect().center() - icone.center()));
        }
        return;
    }
    peintre.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF source = _image.size();
    // In a 300 by 300 view, a 1200 by 900 image has ratios 0.25 and 0.33. Covering takes the
    // larger and draws 400 by 300 from x = -50; containing takes the smaller and draws 300 by 225
    // from y = 37.5.
    const qreal echelle = _ajustement == Ajustement::couvrir
                              ? std::max(width() / source.width(), height() / source.height())
                              : std::min(width() / source.width(), height() / source.height());
    const QSizeF dessin = source * echelle;
    const QRectF cible(QPointF((width() - dessin.width()) / 2, (height() - dessin.height()) / 2), dessin);
    // Recouvrir : l'image déborde de la vue et en est rognée.
    peintre.setClipRect(rect());
    peintre.drawImage(cible, _image);
}

// ---------------------------------------------------------------------------
// Zone de zoom

ZoneZoom::ZoneZoom(QWidget *contenu, QWidget *parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setAlignment(Qt::AlignCenter);
    // _placer sizes the content itself; a resizable widget would be fitted back to the viewport
    // and the factor lost.
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidget(contenu);
    grabGesture(Qt::PinchGesture);
    _placer();
}

void ZoneZoom::definirFacteur(double facteur)
{
    // NaN is replaced first, since clamp would let it through and it would then spoil every later
    // product.
    const double borne = std::clamp(std::isnan(facteur) ? 1.0 : facteur, 1.0, zoomMax);
    if (borne == _facteur)
        return;
    // Le point au centre de la vue reste au centre.
    const double rapport = borne / _facteur;
    // Read before _placer changes the scroll ranges. With a 400-wide viewport going from 1 to 2
    // unscrolled, the centre 200 moves to 400 and the bar is set to 200.
    const QPointF centre(horizontalScrollBar()->value() + viewport()->width() / 2.0,
                         verticalScrollBar()->value() + viewport()->height() / 2.0);
    _facteur = borne;
    _placer();
    // Set only after _placer, as a scroll bar clamps its value to the range it has at that moment.
    horizontalScrollBar()->setValue(int(centre.x() * rapport - viewport()->width() / 2.0));
    verticalScrollBar()->setValue(int(centre.y() * rapport - viewport()->height() / 2.0));
}

bool ZoneZoom::event(QEvent *event)
{
    if (event->type() == QEvent::NativeGesture) {
        auto *geste = static_cast<QNativeGestureEvent *>(event);
        if (geste->gestureType() == Qt::ZoomNativeGesture) {
            // The gesture reports an increment, so 0.1 multiplies the current factor by 1.1.
            definirFacteur(_facteur * (1.0 + geste->value()));
            return true;
        }
    }
    return QScrollArea::event(event);
}

void ZoneZoom::wheelEvent(QWheelEvent *event)
{
    // La molette agrandit ou réduit : une photo n'a rien d'autre à faire défiler.
    const int cran = event->angleDelta().y();
    if (cran == 0) {
        QScrollArea::wheelEvent(event);
        return;
    }
    // A usual notch of 120 gives about 1.2, and -120 divides by the same amount, so one notch each
    // way cancels out unless a limit was reached.
    definirFacteur(_facteur * std::pow(1.0015, cran));
    event->accept();
}

void ZoneZoom::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    _placer();
}

void ZoneZoom::_placer()
{
    // The content takes the viewport's proportions, not the photo's: 800 by 600 at 1.5 gives 1200
    // by 900. At 1 it fits exactly.
    if (QWidget *contenu = widget())
        contenu->resize((QSizeF(viewport()->size()) * _facteur).toSize());
}

// ---------------------------------------------------------------------------
// Page d'une photo

PhotoPleinEcran::PhotoPleinEcran(Orvane &orvane, const QString &chemin, const QString &titre, QWidget *parent)
    : QWidget(parent), _image(new ImageProtegee(orvane, chemin, ImageProtegee::Ajustement::contenir, titre))
{
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);

    auto *barre = new QWidget;
    barre->setFixedHeight(60);
    auto *ligne = new QHBoxLayout(barre);
    ligne->setContentsMargins(4, 0, 12, 0);
    ligne->setSpacing(4);
    auto *retour = new QToolButton;
    preparerBoutonIcone(retour, QStringLiteral("arrow_back"), Qt::white, QStringLiteral("Retour"));
    retour->setFixedSize(48, 48);
    retour->setCursor(Qt::PointingHandCursor);
    connect(retour, &QToolButton::clicked, this, [this] { Navigateur::fermer(this); });
    ligne->addWidget(retour);
    auto *libelle = new LibelleElide(titre);
    libelle->setFont(policeOrvane(15, QFont::Normal, 1.8));
    libelle->definirCouleur(Qt::white);
    ligne->addWidget(libelle, 1);
    colonne->addWidget(barre);

    // The image was created without a parent; the scroll area takes ownership of it through
    // setWidget.
    _zone = new ZoneZoom(_image);
    colonne->addWidget(_zone, 1);
}

void PhotoPleinEcran::paintEvent(QPaintEvent *)
{
    // The bar paints no background, so this black is what its white title and arrow stand on.
    QPainter(this).fillRect(rect(), Qt::black);
}
