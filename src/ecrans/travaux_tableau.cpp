/*
 * Builds the production board: a summary line and one column of cards per stage, in one of two
 * layouts chosen by the widget's width. When wide, the columns stand side by side in a row that
 * scrolls sideways and each scrolls its own cards; when narrow, they are stacked in a single
 * vertical scroll. The constructor only keeps the data; showEvent and resizeEvent call _disposer,
 * which throws the old content away and builds the new one. The horizontal position outlives these
 * rebuilds in _defilement. A click on a card goes through its column's callback to the board's
 * _ouvrir with the job's id.
 */
#include "ecrans/travaux_tableau.h"

#include "api/orvane.h"
#include "ecrans/accueil.h"
#include "bureau.h"
#include "navigation.h"
#include "outils/format.h"
#include "push.h"
#include "session.h"
#include "theme.h"
#include "widgets/carte_travail.h"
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

using modeles::ColonneProduction;
using modeles::TravailCarte;

// ---------------------------------------------------------------------------
// RangeeDefilante

RangeeDefilante::RangeeDefilante(QWidget *parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void RangeeDefilante::wheelEvent(QWheelEvent *event)
{
    const QPoint pixels = event->pixelDelta();
    const QPoint angle = event->angleDelta();
    // A gesture with any sideways movement already says where to go, so the base class handles it;
    // only purely vertical movement is turned into horizontal scrolling below.
    if (pixels.x() != 0 || angle.x() != 0) {
        QScrollArea::wheelEvent(event);
        return;
    }
    // Pixel deltas are preferred because they are finer; a plain wheel gives only angles. One
    // notch down is -120, so a bar at 100 moves to 220, or to its maximum if that is lower.
    const int dy = !pixels.isNull() ? pixels.y() : angle.y();
    QScrollBar *barre = horizontalScrollBar();
    barre->setValue(std::clamp(barre->value() - dy, barre->minimum(), barre->maximum()));
    event->accept();
}

namespace {

// L'en-tête d'une colonne, annoncé comme un titre.
class EnTeteColonne : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;
};

QAccessibleInterface *accessibiliteEnTete(const QString &classe, QObject *objet)
{
    // Qt offers each factory the object's class names, from its own up through its base classes.
    // Matching the name alone limits the heading role to column headers, and returning null lets
    // Qt go on to its other factories.
    if (classe == u"EnTeteColonne" && objet && objet->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(objet), QAccessible::Heading);
    return nullptr;
}

// Une colonne du tableau : son en-tête et ses travaux, dans l'ordre reçu.
class Colonne : public QFrame
{
    Q_OBJECT

public:
    Colonne(const ColonneProduction &colonne, bool large, const std::function<void(qint64)> &ouvrir,
            QWidget *parent = nullptr)
        : QFrame(parent), _rempli(large || !colonne.travaux.isEmpty())
    {
        setObjectName(QStringLiteral("colonne"));
        const bool terne = !_rempli;
        auto *disposition = new QVBoxLayout(this);
        disposition->setContentsMargins(12, 12, 12, 12);
        disposition->setSpacing(10);

        // A function-level static, so the factory is installed once, with the first column, and
        // not again for each later one.
        static const bool annonce = (QAccessible::installFactory(accessibiliteEnTete), true);
        Q_UNUSED(annonce);
        auto *enTete = new EnTeteColonne;
        enTete->setObjectName(QStringLiteral("enTeteColonne"));
        enTete->setAccessibleName(colonne.nom + QStringLiteral(", ") + colonne.role + QStringLiteral(", ")
                                  + QString::number(colonne.travaux.size()));
        auto *ligne = new QHBoxLayout(enTete);
        ligne->setContentsMargins(0, 0, 0, 0);
        ligne->setSpacing(8);
        // Le nom puis le rôle dans un seul texte qui passe à la ligne entre deux mots : un
        // nom long ne se coupe jamais au milieu d'un mot, le rôle ne touche pas le nombre.
        const auto echapper = [](const QString &t) { return t.toHtmlEscaped(); };
        // Name and role are escaped because the label reads rich text, where a "<" would start a
        // tag. The four values go through a single arg call, so a "%1" inside a name is not taken
        // for a placeholder.
        _nom = new QLabel(QStringLiteral("<span style=\"color:%1\">%2</span>&nbsp; "
                                         "<span style=\"color:%3; font-size:11px; letter-spacing:1.5px\">%4</span>")
                              .arg((terne ? couleurs::texteGris : couleurs::texteFonce).name(), echapper(colonne.nom),
                                   couleurs::texteGris.name(), echapper(colonne.role)));
        _nom->setObjectName(QStringLiteral("nomColonne"));
        _nom->setTextFormat(Qt::RichText);
        _nom->setFont(policeOrvane(15, QFont::Medium));
        _nom->setWordWrap(true);
        ligne->addWidget(_nom, 1, Qt::AlignTop);
        _nombre = texteSimple(QString::number(colonne.travaux.size()), 12, QFont::DemiBold, terne ? couleurs::bordure : Qt::white, false);
        _nombre->setAlignment(Qt::AlignCenter);
        _nombre->setMinimumWidth(24);
        if (!terne)
            teinter(_nombre, Qt::white, couleurs::primaire);
        _nombre->setContentsMargins(6, 2, 6, 2);
        ligne->addWidget(_nombre, 0, Qt::AlignTop);
        disposition->addWidget(enTete);
        _enTete = enTete;

        auto *cartes = new QWidget;
        auto *pile = new QVBoxLayout(cartes);
        pile->setContentsMargins(0, 0, 0, 0);
        pile->setSpacing(8);
        for (const TravailCarte &travail : colonne.travaux) {
            // The id is copied because the card outlives the loop: capturing travail by reference
            // would leave the callback pointing into column data that may be gone.
            const qint64 id = travail.id;
            pile->addWidget(new CarteEtape(travail, [ouvrir, id] {
                if (ouvrir)
                    ouvrir(id);
            }));
        }

        if (large) {
            // Au large, chaque colonne défile seule.
            setFixedWidth(TableauProduction::largeurColonne);
            setMinimumHeight(TableauProduction::hauteurMinColonne);
            // The stretch takes the spare height, so a few cards stay packed at the top of a tall
            // column instead of spreading out.
            pile->addStretch(1);
            auto *defilement = new QScrollArea;
            defilement->setObjectName(QStringLiteral("defilementColonne"));
            defilement->setFrameShape(QFrame::NoFrame);
            defilement->setWidgetResizable(true);
            defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            defilement->setWidget(cartes);
            disposition->addWidget(defilement, 1);
        } else {
            // No inner scroll area here: the column takes the full height of its cards and the
            // whole stack scrolls as one.
            disposition->addWidget(cartes);
        }
    }

    bool rempli() const { return _rempli; }
    QWidget *enTete() const { return _enTete; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Only an empty column in the stacked layout is left unpainted, so the background behind
        // it shows through.
        if (_rempli)
            QPainter(this).fillRect(rect(), couleurs::fondClair);
    }

private:
    bool _rempli;
    QWidget *_enTete = nullptr;
    QLabel *_nom;
    QLabel *_nombre;
};

} // namespace

// ---------------------------------------------------------------------------
// CarteEtape

std::optional<QString> CarteEtape::echeance(const TravailCarte &travail)
{
    // No due day without a date or a stage number, nor past stage 11: a job at stage 11 still
    // shows its day, one at stage 12 doesn't.
    if (!travail.date_livraison || !travail.numero_etape || *travail.numero_etape > 11)
        return std::nullopt;
    return Format::dateCourte(*travail.date_livraison).left(5);
}

CarteEtape::CarteEtape(TravailCarte travail, std::function<void()> toucher, QWidget *parent)
    : QAbstractButton(parent), _travail(std::move(travail)), _premiere(new QLabel)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setAccessibleName(_travail.reference + QStringLiteral(", ") + _travail.titre + QStringLiteral(", ")
                      + _travail.client);
    // La hauteur suit le contenu à la largeur donnée : un titre de deux lignes ou des
    // marques repliées agrandissent la carte (jamais plafonnée à sa hauteur idéale).
    QSizePolicy politique(QSizePolicy::Preferred, QSizePolicy::Minimum);
    politique.setHeightForWidth(true);
    setSizePolicy(politique);

    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(12, 10, 12, 12);
    colonne->setSpacing(4);

    // La référence, puis le retard ou le jour d'échéance.
    const std::optional<QString> jour = echeance(_travail);
    const auto echapper = [](const QString &t) { return t.toHtmlEscaped(); };
    QString riche = QStringLiteral("<span style=\"color:%1\">%2</span>")
                        .arg(couleurs::texteGris.name(), echapper(_travail.reference));
    // The late mark doesn't depend on the day: a late job without one shows the mark alone, one
    // with a day shows both in red, and a job on time shows at most the day in grey.
    if (_travail.en_retard) {
        riche += QStringLiteral("&nbsp;&nbsp;<span style=\"color:%1; font-weight:700\">● en retard</span>")
                     .arg(couleurs::rouge.name());
        if (jour)
            riche += QStringLiteral("<span style=\"color:%1\"> · %2</span>").arg(couleurs::rouge.name(), *jour);
    } else if (jour) {
        riche += QStringLiteral("&nbsp;&nbsp;<span style=\"color:%1\">%2</span>").arg(couleurs::texteGris.name(), *jour);
    }
    _premiere->setTextFormat(Qt::RichText);
    _premiere->setText(riche);
    _premiere->setFont(policeOrvane(12));
    colonne->addWidget(_premiere);

    auto *titre = texteSimple(_travail.titre, 15, QFont::Medium, couleurs::texteFonce, false);
    titre->setWordWrap(true);
    colonne->addWidget(titre);
    auto *client = texteSimple(_travail.client, 13, QFont::Normal, couleurs::texteGris, false);
    client->setWordWrap(true);
    colonne->addWidget(client);

    QList<QWidget *> marques;
    if (travailUrgent(_travail))
        marques.append(new Etiquette(QStringLiteral("urgent"), TonEtiquette::danger));
    if (_travail.pause)
        marques.append(new Etiquette(QStringLiteral("en pause"), TonEtiquette::alerte));
    for (const QString &machine : _travail.machines)
        marques.append(new Pastille(machine));
    if (_travail.pose_requise)
        marques.append(new Pastille(QStringLiteral("pose")));
    // The cast is unchecked, so every widget put in marques must be a Marque; another kind of
    // widget would need its own list. The texts keep the order of the marks: urgent, paused,
    // machines, then installation.
    for (QWidget *marque : std::as_const(marques))
        _marques.append(static_cast<Marque *>(marque)->texte());

    if (!marques.isEmpty() || _travail.responsable) {
        auto *ligne = new QHBoxLayout;
        ligne->setContentsMargins(0, 4, 0, 0);
        ligne->setSpacing(8);
        // This container is added even without marks: its stretch then pushes the initials to the
        // right edge. Its height depends on its width, so marks that wrap onto a second line make
        // the card taller.
        auto *flux = new QWidget;
        auto *disposition = new DispositionFlux(flux, 6, 6);
        for (QWidget *marque : std::as_const(marques))
            disposition->addWidget(marque);
        QSizePolicy politiqueFlux(QSizePolicy::Preferred, QSizePolicy::Preferred);
        politiqueFlux.setHeightForWidth(true);
        flux->setSizePolicy(politiqueFlux);
        ligne->addWidget(flux, 1);
        if (_travail.responsable) {
            auto *initiales = texteSimple(_travail.responsable->initiales, 11, QFont::DemiBold, Qt::white, false);
            teinter(initiales, Qt::white, couleurs::texteFonce);
            initiales->setObjectName(QStringLiteral("initiales"));
            initiales->setAlignment(Qt::AlignCenter);
            initiales->setFixedSize(26, 26);
            initiales->setToolTip(_travail.responsable->nom);
            initiales->setAccessibleName(_travail.responsable->nom);
            ligne->addWidget(initiales, 0, Qt::AlignBottom);
        }
        colonne->addLayout(ligne);
    }
    connect(this, &QAbstractButton::clicked, this, [toucher = std::move(toucher)] {
        if (toucher)
            toucher();
    });
}

QString CarteEtape::premiereLigne() const
{
    return _premiere->text().isEmpty() ? QString() : QTextDocumentFragment::fromHtml(_premiere->text()).toPlainText();
}

QStringList CarteEtape::textesMarques() const
{
    return _marques;
}

void CarteEtape::paintEvent(QPaintEvent *)
{
    QPainter peintre(this);
    peintre.fillRect(rect(), isDown() ? couleurs::regle : underMouse() ? couleurs::page : QColor(Qt::white));
    const bool focus = hasFocus();
    peintre.setPen(QPen(focus ? couleurs::primaire : couleurs::regle, focus ? 2 : 1));
    // The frame is inset by half the pen width so the whole stroke stays inside the widget. With
    // focus, on a card 200 wide, the 2-wide line is centred on x = 1 and x = 199 and covers 0 to 2
    // and 198 to 200; without the inset, half would be clipped.
    peintre.drawRect(QRectF(rect()).adjusted(focus ? 1 : 0.5, focus ? 1 : 0.5, focus ? -1 : -0.5, focus ? -1 : -0.5));
}

// ---------------------------------------------------------------------------
// TableauProduction

qint64 TableauProduction::compte(const QList<ColonneProduction> &colonnes)
{
    qint64 n = 0;
    for (const ColonneProduction &colonne : colonnes) {
        // The column is recognised by its exact name, so a different spelling would be counted.
        // Columns of 3 and 2 jobs plus 4 in "À facturer" give 5.
        if (colonne.nom != u"À facturer")
            n += colonne.travaux.size();
    }
    return n;
}

QList<ColonneProduction> TableauProduction::montrees(const QList<ColonneProduction> &colonnes, const QString &filtre)
{
    // Without a filter the whole flow is shown, empty stages included; with one, only the stages
    // that hold a job remain, in the order received.
    if (filtre == u"tous")
        return colonnes;
    QList<ColonneProduction> avecTravaux;
    for (const ColonneProduction &colonne : colonnes) {
        if (!colonne.travaux.isEmpty())
            avecTravaux.append(colonne);
    }
    return avecTravaux;
}

QString TableauProduction::texteLigne(qint64 compte, const QString &filtre, qsizetype colonnesMontrees, bool large)
{
    // The sentence for an empty board needs both a zero count and the "tous" filter. With another
    // filter a zero still goes through pluriel, since other jobs may be in progress outside it.
    QString texte = compte != 0 || filtre != u"tous"
                        ? Format::pluriel(compte, QStringLiteral("travail"), QStringLiteral("travaux"))
                              + QStringLiteral(" en cours")
                        : QStringLiteral("Aucun travail en cours.");
    if (large && colonnesMontrees >= 5)
        texte += QStringLiteral(" · faites défiler vers la droite pour voir toutes les étapes");
    return texte;
}

// montrees reads filtre before it is moved into _filtre, so _colonnes has to be initialised first.
// No column is built here, because the layout depends on a width that is only known on resize or
// show.
TableauProduction::TableauProduction(QList<ColonneProduction> colonnes, QString filtre,
                                     std::function<void(qint64)> ouvrir, QWidget *parent)
    : QWidget(parent), _colonnes(montrees(colonnes, filtre)), _filtre(std::move(filtre)), _ouvrir(std::move(ouvrir))
{
    setObjectName(QStringLiteral("tableauProduction"));
    // Le compte porte sur toutes les colonnes reçues, montrées ou non.
    setProperty("compte", compte(colonnes));
    auto *disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    disposition->setSpacing(0);
}

QList<QWidget *> TableauProduction::colonnes() const
{
    QList<QWidget *> liste;
    if (!_contenu)
        return liste;
    // The search starts from _contenu, not from the board: after a rebuild, the previous content
    // remains a child of the board until its deferred deletion, and its columns must not be
    // listed.
    for (Colonne *colonne : _contenu->findChildren<Colonne *>())
        liste.append(colonne);
    return liste;
}

int TableauProduction::defilement() const
{
    // In the stacked layout there is no row to ask, so the last kept position is returned.
    return _rangee ? _rangee->horizontalScrollBar()->value() : _defilement;
}

void TableauProduction::definirDefilement(int position)
{
    // Kept before the bar is touched, so that a position given while no row exists is picked up by
    // the next wide layout.
    _defilement = position;
    if (_rangee)
        _rangee->horizontalScrollBar()->setValue(position);
}

void TableauProduction::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool large = width() >= seuilLarge;
    // Rebuilding creates every card again, so it happens only when the width crosses the
    // threshold, not at each resize step.
    if (_large != large)
        _disposer(large);
}

void TableauProduction::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!_large)
        _disposer(width() >= seuilLarge);
}

void TableauProduction::_disposer(bool large)
{
    _large = large;
    if (_contenu) {
        layout()->removeWidget(_contenu);
        // Hidden at once because deleteLater only acts when control returns to the event loop;
        // until then the old content would still be drawn alongside the new one.
        _contenu->hide();
        _contenu->deleteLater();
    }
    // The row belonged to the content just discarded; clearing it makes defilement and
    // definirDefilement fall back on _defilement until a new row exists.
    _rangee = nullptr;
    const qint64 n = property("compte").toLongLong();
    _ligne = texteSimple(texteLigne(n, _filtre, _colonnes.size(), large), 14, QFont::Normal, couleurs::texteGris, false);
    _ligne->setObjectName(QStringLiteral("ligneProduction"));
    _ligne->setWordWrap(true);

    if (large) {
        _contenu = new QWidget;
        auto *colonne = new QVBoxLayout(_contenu);
        colonne->setContentsMargins(0, 0, 0, 0);
        colonne->setSpacing(0);
        _ligne->setContentsMargins(16, 12, 16, 12);
        colonne->addWidget(_ligne);

        auto *rangee = new RangeeDefilante;
        rangee->setObjectName(QStringLiteral("rangeeColonnes"));
        rangee->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        auto *porteur = new QWidget;
        auto *ligne = new QHBoxLayout(porteur);
        ligne->setContentsMargins(16, 0, 16, 16);
        ligne->setSpacing(12);
        QList<Colonne *> colonnes;
        for (const ColonneProduction &c : std::as_const(_colonnes)) {
            colonnes.append(new Colonne(c, true, _ouvrir));
            ligne->addWidget(colonnes.last());
        }
        // Des en-têtes de même hauteur : les premières cartes de toutes les colonnes
        // commencent à la même hauteur, même quand un nom passe sur deux lignes.
        int hauteurEnTete = 0;
        // The 24 is the column's left and right margins of 12, so the header is measured at the
        // width it will really get. If one name wraps and its header needs 40 while the others
        // need 20, all get a minimum of 40.
        const int largeurEnTete = largeurColonne - 24;
        for (Colonne *c : std::as_const(colonnes))
            hauteurEnTete = std::max(hauteurEnTete, c->enTete()->heightForWidth(largeurEnTete));
        for (Colonne *c : std::as_const(colonnes))
            c->enTete()->setMinimumHeight(hauteurEnTete);
        ligne->addStretch(1);
        rangee->setWidget(porteur);
        colonne->addWidget(rangee, 1);
        _rangee = rangee;

        // La position gardée revient dès que la rangée a la largeur de la prendre.
        QScrollBar *barre = rangee->horizontalScrollBar();
        // A new bar has no range yet, and setting the position now would clamp it to 0. The flag
        // leaves the job to rangeChanged; a kept position of 0 needs no restoring.
        _restaurer = _defilement > 0;
        connect(barre, &QScrollBar::rangeChanged, this, [this, barre](int, int maximum) {
            if (!_restaurer)
                return;
            // With 400 kept, a first maximum of 250 puts the bar at 250 and the flag stays set; a
            // later maximum of 600 puts it at 400 and clears it. The flag changes after setValue,
            // so the restoring itself isn't reported as a scroll.
            barre->setValue(_defilement);
            _restaurer = maximum < _defilement;
        });
        connect(barre, &QScrollBar::valueChanged, this, [this](int position) {
            // Positions reached during restoring may be clamped; saving the 250 of a range still
            // growing would lose the 400 that was kept.
            if (_restaurer)
                return;
            _defilement = position;
            Q_EMIT defilementChange(position);
        });
    } else {
        auto *defilement = new QScrollArea;
        defilement->setObjectName(QStringLiteral("pileColonnes"));
        defilement->setFrameShape(QFrame::NoFrame);
        defilement->setWidgetResizable(true);
        defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *porteur = new QWidget;
        auto *pile = new QVBoxLayout(porteur);
        pile->setContentsMargins(16, 12, 16, 96);
        pile->setSpacing(12);
        pile->addWidget(_ligne);
        for (const ColonneProduction &c : std::as_const(_colonnes))
            pile->addWidget(new Colonne(c, false, _ouvrir));
        pile->addStretch(1);
        defilement->setWidget(porteur);
        _contenu = defilement;
    }
    layout()->addWidget(_contenu);
    // Emitted last, once the new content is in the layout, so that receivers asking for the
    // columns or the position get the new ones.
    Q_EMIT dispositionChangee(large);
}


#include "travaux_tableau.moc"
