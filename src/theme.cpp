/*
 * Builds the application's look and installs it: embedded fonts, a Fusion-based style, a palette,
 * and one style sheet whose colour names are replaced at run time. appliquerTheme is the entry
 * point and fixes the order of installation. Dynamic properties tie the pieces together: an event
 * filter records on a widget how it got the focus and the style reads that to draw a ring, while
 * genre and role select rules in the sheet. The remaining functions make fonts, buttons,
 * separators and icons that go with those rules.
 */
#include "theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QIconEngine>
#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QPushButton>
#include <QSet>
#include <QStyleFactory>
#include <QStyleOption>
#include <QSvgRenderer>
#include <QToolButton>

Q_LOGGING_CATEGORY(lcTheme, "orvane.theme")

namespace {

// Gives the "#rrggbb" form that style sheets accept; alpha is dropped, so a translucent colour
// would come out opaque.
QString hex(const QColor &c)
{
    return c.name(QColor::HexRgb);
}

// Une seule feuille de style ; les jetons « @nom » sont remplacés par les couleurs.
const char *const modele = R"QSS(
QWidget {
    color: @texteFonce;
}
QDialog {
    background: white;
}
QToolTip {
    background: @texteFonce;
    color: white;
    border: none;
    padding: 6px 8px;
    font-size: 13px;
}

/* Boutons : pleins par défaut, coins carrés. */
QPushButton {
    background: @primaire;
    color: white;
    border: none;
    min-height: 52px;
    padding: 0 24px;
    font-size: 16px;
    font-weight: 500;
}
QPushButton:hover { background: @primaireSurvol; }
QPushButton:pressed { background: @primairePresse; }
QPushButton:disabled { background: @bordure; color: white; }

QPushButton[genre="contour"] {
    background: white;
    color: @primaire;
    border: 1px solid @primaire;
    min-height: 46px;
    font-size: 15px;
    font-weight: 400;
}
QPushButton[genre="contour"]:hover { background: @fondClair; }
QPushButton[genre="contour"]:pressed { background: @regle; }
QPushButton[genre="contour"]:disabled { background: white; color: @bordure; border-color: @bordure; }

QPushButton[genre="texte"] {
    background: transparent;
    color: @primaire;
    min-height: 40px;
    padding: 0 12px;
    font-size: 15px;
    font-weight: 400;
}
QPushButton[genre="texte"]:hover { background: @fondClair; }
QPushButton[genre="texte"]:pressed { background: @regle; }
QPushButton[genre="texte"]:disabled { background: transparent; color: @bordure; }

QPushButton[genre="puce"] {
    background: white;
    color: @primaire;
    border: 1px solid @primaire;
    min-height: 38px;
    padding: 0 14px;
    font-size: 14px;
    font-weight: 400;
}
QPushButton[genre="puce"]:hover { background: @fondClair; }
QPushButton[genre="puce"]:checked { background: @primaire; color: white; }
QPushButton[genre="puce"]:disabled { background: white; color: @bordure; border-color: @bordure; }
QPushButton[genre="puce"]:checked:disabled { background: @primaire; color: white; border-color: @bordure; }

QToolButton {
    background: transparent;
    border: none;
    padding: 4px;
}
QToolButton:hover { background: @fondClair; }
/* Un bouton à menu se reconnaît à son icône : pas de triangle par-dessus. */
QToolButton::menu-indicator { image: none; width: 0; }
QToolButton:pressed { background: @regle; }

/* --- En-têtes bleus : leurs boutons d'icône blanche restent sur du bleu au survol. --- */
EnTeteBleu QToolButton:hover { background: rgba(255, 255, 255, 38); }
EnTeteBleu QToolButton:pressed { background: rgba(255, 255, 255, 64); }
/* --- fin des en-têtes bleus --- */

/* Champs : fond blanc, 14 d'espace intérieur, bordure 1 puis 2 au focus. */
QLineEdit, QPlainTextEdit, QTextEdit, QComboBox, QAbstractSpinBox {
    background: white;
    border: 1px solid @bordure;
    padding: 13px;
    font-size: 16px;
    selection-background-color: @primaire;
    selection-color: white;
}
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QComboBox:focus, QAbstractSpinBox:focus {
    border: 2px solid @primaire;
    padding: 12px;
}
QLineEdit:disabled, QPlainTextEdit:disabled, QTextEdit:disabled, QComboBox:disabled,
QAbstractSpinBox:disabled {
    color: @texteGris;
}
QComboBox::drop-down { border: none; width: 28px; }

/* Flèches des champs à molette (l'heure) : les chevrons du thème, sans cadre. */
QAbstractSpinBox::up-button, QAbstractSpinBox::down-button {
    subcontrol-origin: border;
    width: 28px;
    border: none;
    background: transparent;
}
QAbstractSpinBox::up-button { subcontrol-position: top right; }
QAbstractSpinBox::down-button { subcontrol-position: bottom right; }
QAbstractSpinBox::up-button:hover, QAbstractSpinBox::down-button:hover { background: @fondClair; }
QAbstractSpinBox::up-arrow { image: url(:/icones/expand_less.svg); width: 18px; height: 18px; }
QAbstractSpinBox::down-arrow { image: url(:/icones/expand_more.svg); width: 18px; height: 18px; }
QAbstractSpinBox::up-arrow:disabled, QAbstractSpinBox::down-arrow:disabled { image: none; }

/* Calendrier : la barre du mois en couleur primaire, texte blanc. */
QCalendarWidget QWidget#qt_calendar_navigationbar { background: @primaire; }
QCalendarWidget QToolButton {
    color: white;
    background: transparent;
    border: none;
    padding: 6px 10px;
    font-size: 16px;
    font-weight: 500;
}
QCalendarWidget QToolButton:hover { background: @primaireSurvol; }
QCalendarWidget QSpinBox { color: @texteFonce; padding: 2px; font-size: 16px; }
QComboBox QAbstractItemView {
    background: white;
    border: 1px solid @regle;
    selection-background-color: @fondClair;
    selection-color: @texteFonce;
}

QFrame[role="cadreChamp"] {
    background: white;
    border: 1px solid @bordure;
}
QFrame[role="cadreChamp"][enFocus="true"] {
    border: 2px solid @primaire;
}
QFrame[role="cadreChamp"] QLineEdit, QFrame[role="cadreChamp"] QLineEdit:focus,
QFrame[role="cadreChamp"] QPlainTextEdit, QFrame[role="cadreChamp"] QPlainTextEdit:focus,
QFrame[role="cadreChamp"] QTextEdit, QFrame[role="cadreChamp"] QTextEdit:focus,
QFrame[role="cadreChamp"] QComboBox, QFrame[role="cadreChamp"] QComboBox:focus,
QFrame[role="cadreChamp"] QAbstractSpinBox, QFrame[role="cadreChamp"] QAbstractSpinBox:focus {
    border: none;
    padding: 0;
    background: transparent;
}
QLabel[role="libelleChamp"] { color: @texteGris; font-size: 16px; }
QLabel[role="libelleChamp"][flottant="true"] { font-size: 12px; }
QLabel[role="suffixe"] { color: @texteGris; font-size: 16px; }
QLabel[role="aide"] { color: @texteGris; font-size: 12px; }
QLabel[role="gris"] { color: @texteGris; }
QLabel[role="titreFormulaire"] { color: @primaire; font-size: 22px; font-weight: 300; }
QLabel[role="sousTitre"] { color: @texteGris; font-size: 14px; }

QCheckBox { spacing: 10px; }

/* Barres d'application : fond blanc, trait du bas, titre gris espacé. */
QFrame[role="barreApplication"] {
    background: white;
    border: none;
    border-bottom: 1px solid @regle;
}
QLabel[role="titreBarre"] { color: @texteGris; font-size: 15px; }

/* Feuilles du bas et dialogues : blancs, coins carrés. */
QFrame[role="feuille"] {
    background: white;
    border: none;
}

/* Barre de message flottante. */
QFrame[role="barreMessage"] {
    background: @texteFonce;
    border: none;
}
QFrame[role="barreMessage"][erreur="true"] { background: @rouge; }
QFrame[role="barreMessage"] QLabel { color: white; font-size: 15px; background: transparent; }

QFrame[role="confirmation"] { background: @texteFonce; border: none; }
QLabel[role="titreConfirmation"] { color: white; font-size: 18px; font-weight: 500; }
QLabel[role="texteConfirmation"] { color: @regle; font-size: 14px; }

QFrame[role="separateur"] {
    background: @regle;
    border: none;
    min-height: 1px;
    max-height: 1px;
}

QProgressBar {
    background: @fondClair;
    border: none;
    max-height: 4px;
    text-align: center;
}
QProgressBar::chunk { background: @primaire; }

QScrollArea { background: transparent; border: none; }
QScrollArea > QWidget > QWidget { background: transparent; }

QMenu {
    background: white;
    border: 1px solid @regle;
    padding: 4px 0;
}
QMenu::item { padding: 8px 24px; }
QMenu::item:selected { background: @fondClair; color: @texteFonce; }
QMenu::separator { height: 1px; background: @regle; margin: 4px 0; }

/* --- Barres de défilement : sans flèches, une poignée franche sur une gouttière claire,
   assez large pour la souris (le tableau de production la montre toujours). --- */
QScrollBar:vertical { background: @fondClair; width: 12px; margin: 0; border: none; }
QScrollBar:horizontal { background: @fondClair; height: 12px; margin: 0; border: none; }
QScrollBar::handle:vertical { background: @bordure; min-height: 40px; margin: 2px; }
QScrollBar::handle:horizontal { background: @bordure; min-width: 40px; margin: 2px; }
QScrollBar::handle:hover, QScrollBar::handle:pressed { background: @texteGris; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
/* --- fin des barres de défilement --- */

/* --- Menus : une entrée d'action dangereuse, dans le ton rouge. --- */
QMenu::item:default { color: @rouge; }
QMenu::item:default:selected { background: @fondRouge; color: @rouge; }
/* --- fin des menus --- */
)QSS";

QString feuilleDeStyle()
{
    // If "@primaire" were replaced first, "@primaireSurvol" would turn into a colour code followed
    // by "Survol", which is not a colour. A name used in the sheet but absent from this table
    // stays there as plain text. darker(112) divides the brightness by 1.12: 224 becomes 200.
    const std::pair<const char *, QColor> jetons[] = {
        // Les plus longs d'abord : « @primaireSurvol » avant « @primaire ».
        {"@primaireSurvol", couleurs::primaire.darker(112)},
        {"@primairePresse", couleurs::primaire.darker(125)},
        {"@primaire", couleurs::primaire},
        {"@accent", couleurs::accent},
        {"@texteFonce", couleurs::texteFonce},
        {"@texteGris", couleurs::texteGris},
        {"@regle", couleurs::regle},
        {"@bordure", couleurs::bordure},
        {"@fondClair", couleurs::fondClair},
        {"@page", couleurs::page},
        {"@rouge", couleurs::rouge},
        {"@fondRouge", couleurs::fondRouge},
    };
    QString texte = QString::fromUtf8(modele);
    // Each pass scans the whole text. The inserted values start with "#", so a later pass cannot
    // mistake them for a name.
    for (const auto &[jeton, couleur] : jetons)
        texte.replace(QLatin1String(jeton), hex(couleur));
    return texte;
}

QPalette palette()
{
    // setColor without a group fills the active, inactive and disabled groups at once. This
    // palette serves what the style paints by itself, where no rule of the sheet applies.
    QPalette p;
    p.setColor(QPalette::Window, couleurs::page);
    p.setColor(QPalette::WindowText, couleurs::texteFonce);
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, couleurs::fondClair);
    p.setColor(QPalette::Text, couleurs::texteFonce);
    p.setColor(QPalette::Button, Qt::white);
    p.setColor(QPalette::ButtonText, couleurs::primaire);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Highlight, couleurs::primaire);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, couleurs::primaire);
    p.setColor(QPalette::LinkVisited, couleurs::primaire);
    p.setColor(QPalette::PlaceholderText, couleurs::texteGris);
    p.setColor(QPalette::ToolTipBase, couleurs::texteFonce);
    p.setColor(QPalette::ToolTipText, Qt::white);
    p.setColor(QPalette::Light, Qt::white);
    p.setColor(QPalette::Midlight, couleurs::regle);
    p.setColor(QPalette::Mid, couleurs::bordure);
    p.setColor(QPalette::Dark, couleurs::texteGris);
    p.setColor(QPalette::Shadow, couleurs::texteFonce);
    // Must come after the calls above, which write the disabled group too and would otherwise
    // erase this paler text.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, couleurs::bordure);
    return p;
}

// --- Focus venu du clavier ---
// Qt garde l'indice « focus changé au clavier » de la fenêtre même après un clic : chaque
// widget retient ici comment il a reçu le focus, et seul le clavier (tabulation, raccourci)
// allume l'anneau.
constexpr const char *proprieteFocusClavier = "focusClavier";

// Installed on the application itself, so it sees the events of its widgets before they do. It
// only writes the property; StyleOrvane reads it when a button asks for its focus frame.
class SuiviFocusClavier : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *objet, QEvent *event) override
    {
        // Windows that are not widgets receive FocusIn as well; they carry no ring and are left
        // alone.
        if (event->type() == QEvent::FocusIn && objet->isWidgetType()) {
            const Qt::FocusReason raison = static_cast<QFocusEvent *>(event)->reason();
            // Any other reason, such as a click or a window becoming active again, writes false
            // and so clears what an earlier tabulation had set.
            const bool clavier = raison == Qt::TabFocusReason || raison == Qt::BacktabFocusReason
                                 || raison == Qt::ShortcutFocusReason;
            // Written before the widget handles the event, so the repaint caused by the focus
            // change already finds the new value.
            objet->setProperty(proprieteFocusClavier, clavier);
        }
        // The base version returns false, which lets the event go on to its widget; returning true
        // would swallow it.
        return QObject::eventFilter(objet, event);
    }
};
// --- fin du focus venu du clavier ---

// Cases à cocher carrées : bordure primaire de 2, pleines et cochées de blanc quand cochées.
class StyleOrvane : public QProxyStyle
{
public:
    // The proxy takes ownership of the Fusion style and sends it whatever is not redefined here,
    // so the base look is the same on each system.
    StyleOrvane() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    // Three ways out: the focus frame of a button becomes our own ring, anything other than a
    // check box goes to Fusion, and what is left is drawn below, in forms as in item views.
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *peintre,
                       const QWidget *widget) const override
    {
        // The cast gives null for a missing widget as well as for one that is not a button; both
        // then keep Fusion's focus frame.
        if (element == PE_FrameFocusRect && qobject_cast<const QAbstractButton *>(widget)) {
            dessinerAnneauFocus(option, peintre, widget);
            return;
        }
        if (element != PE_IndicatorCheckBox && element != PE_IndicatorItemViewItemCheck) {
            QProxyStyle::drawPrimitive(element, option, peintre, widget);
            return;
        }
        const bool actif = option->state & State_Enabled;
        // State_NoChange is the partly checked state: it is filled like a checked box, and only
        // the mark drawn on it differs.
        const bool coche = option->state & (State_On | State_NoChange);
        const QColor trait = actif ? couleurs::primaire : couleurs::bordure;
        // A pen of 2 straddles its path, so the path is moved in by 1 to keep the line inside. An
        // 18 by 18 box gives a path from 1 to 17, and the line covers 0 to 18.
        const QRectF r = QRectF(option->rect).adjusted(1, 1, -1, -1);
        // The painter belongs to the caller, who goes on using it: pen, brush and antialiasing are
        // put back by the restore at the end.
        peintre->save();
        peintre->setRenderHint(QPainter::Antialiasing);
        peintre->setPen(QPen(trait, 2));
        peintre->setBrush(coche ? trait : QColor(Qt::white));
        peintre->drawRect(r);
        if (coche) {
            QPainterPath marque;
            if (option->state & State_NoChange) {
                // Partly checked: a dash over the middle half. In a box of 18 it runs from x = 5
                // to x = 13, at y = 9.
                marque.moveTo(r.left() + r.width() * 0.25, r.center().y());
                marque.lineTo(r.right() - r.width() * 0.25, r.center().y());
            } else {
                // The tick is given in fractions of the box so that it follows its size. In a box
                // of 18 it goes through about (4.5, 9.3), (7.7, 12.5) and (13.5, 5.8).
                marque.moveTo(r.left() + r.width() * 0.22, r.top() + r.height() * 0.52);
                marque.lineTo(r.left() + r.width() * 0.42, r.top() + r.height() * 0.72);
                marque.lineTo(r.left() + r.width() * 0.78, r.top() + r.height() * 0.30);
            }
            peintre->setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            peintre->setBrush(Qt::NoBrush);
            peintre->drawPath(marque);
        }
        peintre->restore();
    }

    int pixelMetric(PixelMetric metrique, const QStyleOption *option,
                    const QWidget *widget) const override
    {
        // Sets the square that drawPrimitive receives for a check box. Both layout and drawing
        // depend on it, so the spacing of the text follows when it changes.
        if (metrique == PM_IndicatorWidth || metrique == PM_IndicatorHeight)
            return 18;
        return QProxyStyle::pixelMetric(metrique, option, widget);
    }

private:
    // --- Anneau de focus des boutons ---
    // Seulement quand le focus est arrivé au clavier : un clic ne laisse pas d'anneau.
    // Un trait foncé de 2 sur le bord du bouton, doublé de blanc à l'intérieur, se voit sur
    // les boutons pleins, les boutons à contour et les boutons posés sur le bleu.
    static void dessinerAnneauFocus(const QStyleOption *option, QPainter *peintre, const QWidget *widget)
    {
        // The widget cannot be null here, since drawPrimitive has just recognised it as a button.
        // A property that was never written reads as false, hence no ring.
        if (!(option->state & State_HasFocus) || !widget->property(proprieteFocusClavier).toBool())
            return;
        // Measured on the whole widget and not on option->rect, which may be smaller, so that the
        // ring follows the button's real edge.
        const QRectF bord = QRectF(widget->rect()).adjusted(1, 1, -1, -1);
        peintre->save();
        // Without antialiasing the straight lines stay sharp instead of spreading over
        // neighbouring pixels.
        peintre->setRenderHint(QPainter::Antialiasing, false);
        peintre->setBrush(Qt::NoBrush);
        peintre->setPen(QPen(couleurs::texteFonce, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        peintre->drawRect(bord);
        peintre->setPen(QPen(Qt::white, 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        // The dark line covers 0 to 2 from the edge; a white line of 1 centred on 2.5 covers 2 to
        // 3, so the two touch without overlapping.
        peintre->drawRect(QRectF(widget->rect()).adjusted(2.5, 2.5, -2.5, -2.5));
        peintre->restore();
    }
    // --- fin de l'anneau de focus ---
};

// Une icône SVG dessinée dans une couleur, nette à toute taille et toute densité.
class MoteurIcone : public QIconEngine
{
public:
    MoteurIcone(QByteArray svg, QColor couleur) : _svg(std::move(svg)), _couleur(std::move(couleur)) {}

    void paint(QPainter *peintre, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        // The density comes from the surface being painted, so the same icon is rendered again at
        // the right sharpness on another screen; 1.0 serves when there is no device.
        const qreal densite = peintre->device() ? peintre->device()->devicePixelRatioF() : 1.0;
        peintre->drawPixmap(rect, rendre(rect.size(), densite, mode));
    }

    QPixmap pixmap(const QSize &taille, QIcon::Mode mode, QIcon::State) override
    {
        return rendre(taille, 1.0, mode);
    }

    QPixmap scaledPixmap(const QSize &taille, QIcon::Mode mode, QIcon::State, qreal densite) override
    {
        return rendre(taille, densite, mode);
    }

    // QIcon asks for a copy when it must stop sharing its engine; the new one keeps the same
    // drawing and colour and belongs to the caller.
    QIconEngine *clone() const override { return new MoteurIcone(_svg, _couleur); }

private:
    // Common path of the three public methods. The drawing is parsed and rendered at each call,
    // with no cache here: its cost is paid per request.
    QPixmap rendre(const QSize &taille, qreal densite, QIcon::Mode mode) const
    {
        // The pixmap is sized in real pixels, while the drawing below uses logical units: 24 by 24
        // at density 2 gives 48 by 48 pixels, still addressed as 24 by 24.
        QPixmap image(taille * densite);
        // Must precede the opening of the painter, which takes its scale from this ratio;
        // otherwise the drawing would fill only a corner of a dense pixmap.
        image.setDevicePixelRatio(densite);
        // A new pixmap has undefined content. The recolouring relies on transparency, so any
        // leftover pixel would come out as a coloured stain.
        image.fill(Qt::transparent);
        QSvgRenderer rendu(_svg);
        QPainter peintre(&image);
        rendu.render(&peintre, QRectF(QPointF(0, 0), QSizeF(taille)));
        // La forme garde son contour, la couleur remplace le noir du dessin.
        peintre.setCompositionMode(QPainter::CompositionMode_SourceIn);
        // SourceIn keeps the transparency already present and replaces the colour, so soft edges
        // stay soft and a drawing in several colours becomes plain. Only the disabled mode has its
        // own colour; the others share the icon's.
        peintre.fillRect(QRectF(QPointF(0, 0), QSizeF(taille)),
                         mode == QIcon::Disabled ? couleurs::bordure : _couleur);
        return image;
    }

    QByteArray _svg;
    QColor _couleur;
};

void chargerPolices()
{
    // Les fichiers latin-ext portent la même famille et le même style que les fichiers
    // latin : Qt n'en garde qu'un par graisse et prend parfois celui qui n'a pas les
    // lettres de base, d'où du texte dans une police de secours. Le jeu latin couvre
    // tout le français (accents, œ, apostrophe typographique, espaces fines) : seul lui
    // est chargé ; les autres lettres passent par la police de secours du système.
    for (int graisse : {300, 400, 500, 600, 700}) {
        const QString chemin = QStringLiteral(":/polices/jost-latin-%1-normal.woff2").arg(graisse);
        // A negative identifier means the font could not be loaded. The loop goes on, so one
        // missing weight does not deprive the application of the others.
        if (QFontDatabase::addApplicationFont(chemin) < 0)
            qCWarning(lcTheme) << "police introuvable :" << chemin;
    }
}

} // namespace

Theme themeOrvane()
{
    // Only builds the values, without touching the application; 14 is the base text size in
    // pixels, used wherever neither the sheet nor a widget sets another.
    return {feuilleDeStyle(), palette(), policeOrvane(14)};
}

void appliquerTheme(QApplication &application)
{
    // Comes first so that the family named by policeOrvane is known before any text is measured
    // with it.
    chargerPolices();
    const Theme theme = themeOrvane();
    // The application becomes the owner of the style and deletes the one it replaces, so no
    // pointer to it should be kept elsewhere.
    application.setStyle(new StyleOrvane);
    // Une fois par application, même quand le thème est appliqué de nouveau.
    const QString nomSuivi = QStringLiteral("suiviFocusClavier");
    // The search by name works because the filter is a direct child of the application and is
    // named just below. Without that name, each new call would add one more filter.
    if (!application.findChild<QObject *>(nomSuivi, Qt::FindDirectChildrenOnly)) {
        auto *suivi = new SuiviFocusClavier(&application);
        suivi->setObjectName(nomSuivi);
        application.installEventFilter(suivi);
    }
    // Set after the style, whose installation can bring its own default palette.
    application.setPalette(theme.palette);
    application.setFont(theme.police);
    application.setStyleSheet(theme.feuilleDeStyle);
}

QFont policeOrvane(int taillePixels, QFont::Weight graisse, qreal espacement)
{
    QFont police(QStringLiteral("Jost"));
    // Pixels and not points, so that the size agrees with the sheet, which also counts in px. The
    // size must be above zero: Qt refuses any other.
    police.setPixelSize(taillePixels);
    police.setWeight(graisse);
    // The spacing is a number of pixels added after each letter, not a percentage; at zero the
    // font keeps its natural spacing.
    if (espacement != 0)
        police.setLetterSpacing(QFont::AbsoluteSpacing, espacement);
    return police;
}

// Changes a property that the sheet uses as a selector. For example, setting erreur to true on a
// barreMessage frame turns its background from dark to red at once.
void poserPropriete(QWidget *widget, const char *nom, const QVariant &valeur)
{
    // Re-evaluating the style is costly, so callers may pass the same value again, at each
    // keystroke for instance, without paying for it.
    if (widget->property(nom) == valeur)
        return;
    widget->setProperty(nom, valeur);
    // Qt chooses the rules when a widget is polished and does not choose again when a property
    // changes. Removing the style and applying it again forces that choice, and update then asks
    // for a repaint.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

namespace {
QPushButton *bouton(const QString &texte, const char *genre, QWidget *parent)
{
    auto *b = new QPushButton(texte, parent);
    // A null genre leaves the property unset, so only the general QPushButton rules apply, those
    // of the filled button. Set before the button is first shown, the property needs no second
    // polishing.
    if (genre)
        b->setProperty("genre", QString::fromLatin1(genre));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}
}

QPushButton *boutonRempli(const QString &texte, QWidget *parent)
{
    // No genre: the filled look is the sheet's default.
    return bouton(texte, nullptr, parent);
}

QPushButton *boutonContour(const QString &texte, QWidget *parent)
{
    // The word must match the sheet's genre selector exactly; an unknown one would silently give a
    // filled button.
    return bouton(texte, "contour", parent);
}

QPushButton *boutonTexte(const QString &texte, QWidget *parent)
{
    return bouton(texte, "texte", parent);
}

QFrame *separateur(QWidget *parent)
{
    auto *trait = new QFrame(parent);
    trait->setProperty("role", QStringLiteral("separateur"));
    // Fixed here as well as in the sheet, so a layout cannot stretch the line even before the
    // style is applied.
    trait->setFixedHeight(1);
    return trait;
}

QIcon iconeOrvane(const QString &nom, const QColor &couleur)
{
    // The name is that of the embedded file without its extension: "expand_less" leads to
    // ":/icones/expand_less.svg".
    QFile fichier(QStringLiteral(":/icones/%1.svg").arg(nom));
    if (!fichier.open(QIODevice::ReadOnly)) {
        // Une fois par nom : une icône oubliée dans la liste se voit sans noyer le journal.
        static QSet<QString> signalees;
        // The set lasts as long as the process and has no lock, so icons are to be requested from
        // a single thread. The caller receives an empty icon and goes on.
        if (!signalees.contains(nom)) {
            signalees.insert(nom);
            qCWarning(lcTheme) << "icône non embarquée :" << nom;
        }
        return {};
    }
    // The icon becomes the owner of the engine, which holds the whole drawing in memory; the file
    // is closed on return and is not read again.
    return QIcon(new MoteurIcone(fichier.readAll(), couleur));
}

void preparerBoutonIcone(QToolButton *bouton, const QString &icone, const QColor &couleur, const QString &libelle,
                         int taille)
{
    // Can be called again on the same button to change its icon, for a toggle for example: each
    // setting is replaced.
    bouton->setIcon(iconeOrvane(icone, couleur));
    bouton->setIconSize(QSize(taille, taille));
    bouton->setToolTip(libelle);
    // The button shows no text, so the label also serves as its name for screen readers, besides
    // the tooltip.
    bouton->setAccessibleName(libelle);
}

QToolButton *boutonIcone(const QString &icone, const QColor &couleur, const QString &libelle, int taille,
                         QWidget *parent)
{
    // The parent owns the button; with a null parent, that falls to the caller until a layout or
    // another widget adopts it.
    auto *bouton = new QToolButton(parent);
    preparerBoutonIcone(bouton, icone, couleur, libelle, taille);
    return bouton;
}
