/*
 * Builds the dashboard screen: a blue header whose buttons depend on the user's rights, then a
 * scrolling page with four figure cards and up to six titled blocks. A reload goes through the
 * loader: _charger awaits the server replies and packs them into Donnees, _vue turns these into
 * new widgets, and _disposer places them in one or two columns. Cards and blocks are rebuilt at
 * each reply, while the header and the scroll area stay. _vue must set _cartes, _blocs, _contenu
 * and _largeurDisposee before calling _disposer, which reads them. Clicks lead to a tab of
 * Accueil, to a page pushed on the Navigateur, or to a window opened over the screen.
 */
#include "ecrans/tableau_de_bord.h"

#include "api/orvane.h"
#include "bureau.h"
#include "ecrans/accueil.h"
#include "ecrans/administration.h"
#include "ecrans/compte.h"
#include "ecrans/conges.h"
#include "ecrans/export_facturation.h"
#include "ecrans/machines.h"
#include "ecrans/magasins.h"
#include "ecrans/rapport_marges.h"
#include "ecrans/stock.h"
#include "ecrans/vehicules.h"
#include "navigation.h"
#include "outils/format.h"
#include "push.h"
#include "session.h"
#include "theme.h"
#include "widgets/carte_travail.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"
#include "widgets/communs_ecrans.h"
#include "widgets/disposition_flux.h"
#include "widgets/navigateur.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using modeles::ArticleStock;
using modeles::Conge;
using modeles::EtapeTableau;
using modeles::Machine;
using modeles::TableauDeBord;
using modeles::TravailCarte;

namespace {

// The integer value is published on each card as the "ton" property, so changing the order of the
// values changes what a reader of that property sees.
enum class Ton { normal, danger, accent };

// Une vue touchable faite d'autres vues : tout le cadre reçoit le clic.
class Touchable : public QAbstractButton
{
public:
    explicit Touchable(std::function<void()> toucher, QWidget *parent = nullptr) : QAbstractButton(parent)
    {
        // Must be read before the capture below moves the function away. An empty std::function
        // would throw when called, so it is never connected, and _actif also keeps paintEvent from
        // showing a hover on a dead row.
        _actif = bool(toucher);
        if (_actif) {
            setCursor(Qt::PointingHandCursor);
            connect(this, &QAbstractButton::clicked, this, [toucher = std::move(toucher)] { toucher(); });
        } else {
            // Sans action, la vue se lit comme les autres mais ne réagit pas.
            setFocusPolicy(Qt::NoFocus);
        }
    }
    // Les vues du dedans ne prennent pas le clic.
    void transparent()
    {
        // Reaches descendants at any depth, but only those that exist at this moment: each caller
        // fills its layout first and calls transparent() afterwards. A label added later would
        // take the mouse events itself.
        for (QWidget *w : findChildren<QWidget *>())
            w->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // The size is that of the layout set inside the button; the constants only serve while there
    // is none.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(100, 40); }
    QSize minimumSizeHint() const override { return layout() ? layout()->minimumSize() : QSize(0, 40); }
    bool hasHeightForWidth() const override { return layout() && layout()->hasHeightForWidth(); }
    // A result of -1 is Qt's way to say that the height does not depend on the width.
    // totalHeightForWidth is used because it counts the layout's margins too.
    int heightForWidth(int l) const override { return layout() ? layout()->totalHeightForWidth(l) : -1; }

    bool actif() const { return _actif; }

    QColor fond = Qt::transparent;
    QColor bord = Qt::transparent;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The hover tint is for views without a background of their own. A card with its own fond
        // keeps it under the mouse, and an inactive row does not change.
        p.fillRect(rect(), underMouse() && _actif && fond == QColor(Qt::transparent) ? couleurs::page : fond);
        if (bord != QColor(Qt::transparent)) {
            p.setPen(bord);
            // With a one-pixel pen, drawRect covers one pixel more than the rectangle's size. On a
            // 200 × 128 card the rectangle is cut to 199 × 127, so the last strokes fall on x =
            // 199 and y = 127, still inside the widget.
            p.drawRect(rect().adjusted(0, 0, -1, -1));
        }
        if (hasFocus()) {
            p.setPen(QPen(couleurs::accent, 2));
            // The focus pen is 2 wide and straddles its path, so the path moves in by 1 on each
            // side to keep the whole stroke visible.
            p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
        }
    }

private:
    bool _actif = false;
};

QLabel *gris(const QString &texte, int taille = 14)
{
    return texteSimple(texte, taille, QFont::Normal, couleurs::texteGris);
}

// Une carte d'indicateur, au moins 128 de haut, touchable en entier.
QWidget *indicateur(const QString &titre, qint64 nombre, const QString &sousTitre, Ton ton, std::function<void()> toucher)
{
    auto *carte = new Touchable(std::move(toucher));
    carte->setObjectName(QStringLiteral("indicateur"));
    carte->setMinimumHeight(128);
    carte->fond = ton == Ton::accent ? couleurs::fondClair : QColor(Qt::white);
    carte->bord = ton == Ton::accent ? couleurs::primaire : couleurs::regle;
    // Danger shows in the text alone, with title and number in red on a normal card. Accent shows
    // in the background and the border, and its title takes the same colour as the number.
    const QColor couleurTitre = ton == Ton::normal ? couleurs::texteGris : ton == Ton::danger ? couleurs::rouge : couleurs::primaire;
    const QColor couleurNombre = ton == Ton::danger ? couleurs::rouge : couleurs::primaire;
    auto *colonne = new QVBoxLayout(carte);
    colonne->setContentsMargins(14, 12, 14, 12);
    colonne->setSpacing(2);
    colonne->addWidget(texteSimple(titre, 14, QFont::Normal, couleurTitre));
    QLabel *grand = texteSimple(QString::number(nombre), 38, QFont::Light, couleurNombre, false);
    grand->setObjectName(QStringLiteral("nombreIndicateur"));
    colonne->addWidget(grand);
    colonne->addWidget(gris(sousTitre, 13));
    colonne->addStretch(1);
    carte->transparent();
    // The button itself has no text, and its labels are separate widgets, so the whole card is
    // described here for screen readers, for instance "En retard : 3, livraison dépassée" after
    // the bullet.
    carte->setAccessibleName(titre + QStringLiteral(" : ") + QString::number(nombre) + QStringLiteral(", ") + sousTitre);
    carte->setProperty("ton", int(ton));
    return carte;
}

// Les quatre cartes : quatre par rangée à partir de 720 de large, sinon deux, 12 d'écart.
class Cartes : public QWidget
{
public:
    // There is no QLayout here: the cards become children of the grid and resizeEvent gives them
    // their geometry. A card that is not in this list would never be placed.
    explicit Cartes(QList<QWidget *> cartes, QWidget *parent = nullptr) : QWidget(parent), _cartes(std::move(cartes))
    {
        setObjectName(QStringLiteral("indicateursTableau"));
        for (QWidget *c : _cartes)
            c->setParent(this);
        // La hauteur suit la largeur : deux rangées de cartes à l'étroit.
        QSizePolicy politique(QSizePolicy::Preferred, QSizePolicy::Preferred);
        politique.setHeightForWidth(true);
        setSizePolicy(politique);
    }
    static int parRangee(int largeur) { return largeur >= 720 ? 4 : 2; }
    bool hasHeightForWidth() const override { return true; }
    // Must add up the rows exactly as resizeEvent places them. For four cards at 500 wide: two per
    // row, each (500 - 12) / 2 = 244 wide, so two rows and one gap, at least 128 + 12 + 128 = 268
    // high. At 720 a single row is left. The gap is counted only before the second and later rows.
    int heightForWidth(int largeur) const override
    {
        const int n = parRangee(largeur), l = largeurCarte(largeur);
        int h = 0;
        for (int debut = 0; debut < _cartes.size(); debut += n)
            h += rangee(debut, n, l) + (debut > 0 ? 12 : 0);
        return h;
    }
    // The floor of 400 keeps a grid that has not been laid out yet from asking for the height of
    // extremely narrow cards.
    QSize sizeHint() const override { return {400, heightForWidth(std::max(400, width()))}; }
    int largeurCarte(int largeur) const
    {
        const int n = parRangee(largeur);
        // At 720 this gives (720 - 36) / 4 = 171. The division drops the remainder, so a few
        // pixels may stay free on the right: at 725 the cards are 172 wide and cover 724. Below
        // the width of the gaps the result is held at 0 rather than negative.
        return std::max(0, (largeur - 12 * (n - 1)) / n);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        // Places the cards row by row with the same helpers as heightForWidth. At 720 the third
        // card starts at 2 × (171 + 12) = 366.
        QWidget::resizeEvent(event);
        const int n = parRangee(width()), l = largeurCarte(width());
        int y = 0;
        for (int debut = 0; debut < _cartes.size(); debut += n) {
            const int h = rangee(debut, n, l);
            for (int i = debut; i < std::min<int>(debut + n, int(_cartes.size())); ++i)
                _cartes.at(i)->setGeometry((i - debut) * (l + 12), y, l, h);
            y += h + 12;
        }
        // Crossing 720 changes the number of rows, so the height just received may no longer fit.
        // updateGeometry makes the parent layout ask again; testing the difference first avoids
        // needless new layouts.
        if (height() != heightForWidth(width()))
            updateGeometry();
    }

private:
    int rangee(int debut, int n, int l) const
    {
        // All cards in a row take the height of the tallest, and never less than 128. That floor
        // also absorbs the -1 of a card whose height does not depend on its width.
        int h = 128;
        for (int i = debut; i < std::min<int>(debut + n, int(_cartes.size())); ++i)
            h = std::max(h, _cartes.at(i)->heightForWidth(l));
        return h;
    }
    QList<QWidget *> _cartes;
};

// Une rangée d'étape : le nom dans 190, la jauge, le nombre dans 30 ; peinte d'un bloc.
class LigneEtape : public QAbstractButton
{
public:
    // The scale is raised to at least 1 because fraction() divides by it. Unlike Touchable, this
    // row connects its function without testing it, so it must be given a callable one.
    LigneEtape(const EtapeTableau &etape, qint64 echelle, std::function<void()> toucher, QWidget *parent = nullptr)
        : QAbstractButton(parent), _etape(etape), _echelle(std::max<qint64>(1, echelle))
    {
        setCursor(Qt::PointingHandCursor);
        setObjectName(QStringLiteral("ligneEtape"));
        // The singular holds below 2, as French wants: "0 travail", "1 travail", "2 travaux".
        setAccessibleName(etape.nom + QStringLiteral(" : ") + QString::number(etape.nombre)
                          + (etape.nombre < 2 ? QStringLiteral(" travail") : QStringLiteral(" travaux")));
        connect(this, &QAbstractButton::clicked, this, [toucher = std::move(toucher)] { toucher(); });
    }
    // Share of the gauge to fill: 2 jobs on a scale of 8 give 0.25. The clamp keeps the bar within
    // its frame if the number is negative or larger than the scale.
    double fraction() const { return std::clamp(double(_etape.nombre) / double(_echelle), 0.0, 1.0); }
    // 22 for the content plus the 6 that paintEvent removes at the top and again at the bottom.
    // Change both together.
    QSize sizeHint() const override { return {300, 12 + 22}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        if (underMouse())
            p.fillRect(rect(), couleurs::page);
        const QRect r = rect().adjusted(0, 6, 0, -6);
        // On a narrow row the name gets half the width at most, so the gauge keeps some room; a
        // longer name ends in an ellipsis.
        const int nom = std::min(190, r.width() / 2);
        p.setFont(policeOrvane(14));
        p.setPen(_etape.nombre <= 0 ? couleurs::texteGris : couleurs::texteFonce);
        p.drawText(QRect(r.left(), r.top(), nom, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(_etape.nom, Qt::ElideRight, nom));
        // The gauge takes what the name, an 8 gap and the 30 of the number leave. On a row 300
        // wide the name has 150, so the gauge starts at 158 and is 300 - 150 - 8 - 30 = 112 wide;
        // a fraction of 0.25 fills 28 of it. The max keeps the width from going negative on a tiny
        // row.
        const QRect jauge(r.left() + nom + 8, r.center().y() - 6, std::max(0, r.width() - nom - 8 - 30), 12);
        p.fillRect(jauge, couleurs::fondClair);
        p.fillRect(QRect(jauge.left(), jauge.top(), int(jauge.width() * fraction()), jauge.height()), couleurs::accent);
        p.setFont(policeOrvane(15, QFont::Medium));
        p.setPen(couleurs::texteFonce);
        p.drawText(QRect(r.right() - 30, r.top(), 30, r.height()), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(_etape.nombre));
        if (hasFocus()) {
            p.setPen(QPen(couleurs::accent, 2));
            p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
        }
    }

private:
    EtapeTableau _etape;
    qint64 _echelle;
};

// Le libellé d'action d'une ligne d'approbation.
QString libelleApprobation(const TravailCarte &t)
{
    // A job may come without an action; its status label then stands in. The two approval codes
    // below have their own short wording here, and any other code takes the common label from
    // libelleAction.
    if (!t.action)
        return t.statut_libelle.toLower();
    if (t.action->code == u"approuver_brief")
        return QStringLiteral("brief d'impression");
    if (t.action->code == u"approuver_lancement")
        return QStringLiteral("lancement en production");
    return libelleAction(t.action->code);
}

// Returns the text and writes the matching colour into couleur, which is set on every branch. A
// status other than "panne" or "maintenance" reads as operational. With a laize_max_cm of 160 the
// text is "● opérationnelle · laize 1,60 m"; QString::number always writes a point, hence the
// replacement by a comma.
QString texteEtatMachine(const Machine &m, QColor &couleur)
{
    QString etat;
    if (m.statut == u"panne") {
        etat = QStringLiteral("en panne");
        couleur = couleurs::rouge;
    } else if (m.statut == u"maintenance") {
        etat = QStringLiteral("en maintenance");
        couleur = couleurs::ambre;
    } else {
        etat = QStringLiteral("opérationnelle");
        couleur = couleurs::vert;
    }
    QString texte = QStringLiteral("● ") + etat;
    if (m.laize_max_cm)
        texte += QStringLiteral(" · laize ") + QString::number(*m.laize_max_cm / 100.0, 'f', 2).replace(u'.', u',')
                 + QStringLiteral(" m");
    return texte;
}

// The parts of the queue line are added only when they mean something: an empty queue has its own
// sentence, and the duration is left out when it is unknown or below one minute.
QString texteFile(const Machine &m)
{
    if (m.elements_en_file < 1)
        return QStringLiteral("rien à imprimer");
    QString texte = Format::nombre(m.m2_en_file) + QStringLiteral(" m² · ")
                    + Format::pluriel(m.elements_en_file, QStringLiteral("élément"));
    if (m.minutes_en_file && *m.minutes_en_file >= 1)
        texte += QStringLiteral(" · ≈ ") + Format::minutes(*m.minutes_en_file);
    return texte;
}

// The label reads its text as HTML, so both parts are escaped: a "<" or "&" in them would
// otherwise be taken as markup. The accessible name gets the raw text, without tags or escapes.
QLabel *ligneRiche(const QString &debut, const QString &gras)
{
    QLabel *l = texteSimple({}, 15);
    l->setTextFormat(Qt::RichText);
    l->setText(debut.toHtmlEscaped() + QStringLiteral("<span style=\"font-weight:600\">") + gras.toHtmlEscaped()
               + QStringLiteral("</span>"));
    l->setAccessibleName(debut + gras);
    return l;
}

} // namespace

// ---------------------------------------------------------------------------
// Bloc

Bloc::Bloc(const QString &titre, const QList<QWidget *> &vues, int espacement, QWidget *parent)
    : QWidget(parent), _titre(titre)
{
    setObjectName(QStringLiteral("blocTableau"));
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(16, 16, 16, 16);
    colonne->setSpacing(0);
    QLabel *legende = texteSimple(titre, 13, QFont::Medium, couleurs::texteGris, false);
    legende->setFont(policeOrvane(13, QFont::Medium, 2.6));
    legende->setObjectName(QStringLiteral("titreBloc"));
    colonne->addWidget(legende);
    for (QWidget *vue : vues) {
        // The spacing goes before each view, the first included, so it also sets the distance from
        // the title. With 0, the views must bring their own margins. addWidget makes the block the
        // owner of the views.
        colonne->addSpacing(espacement);
        colonne->addWidget(vue);
    }
}

void Bloc::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setPen(couleurs::regle);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

// ---------------------------------------------------------------------------
// EcranTableauDeBord

EcranTableauDeBord::EcranTableauDeBord(Services services, QWidget *parent)
    : QWidget(parent), _services(services),
      _marges(boutonIcone(QStringLiteral("insights"), Qt::white, QStringLiteral("Rapport des marges"))),
      _export(boutonIcone(QStringLiteral("receipt"), Qt::white, QStringLiteral("Export pour la facturation"))),
      _banques(boutonIcone(QStringLiteral("straighten"), Qt::white, QStringLiteral("Banques de mesures"))),
      _administration(
          boutonIcone(QStringLiteral("admin_panel_settings"), Qt::white, QStringLiteral("Administration"))),
      _cloche(new Cloche(services.session ? services.session->nonLues() : 0, [this] {
          // Accueil is looked up at the click, when the screen has its place in the window, not at
          // construction. If there is none, the click does nothing.
          if (Accueil *a = Accueil::de(this))
              a->allerA(Onglet::alertes);
      })),
      _ligneCompte(new LibelleElide({}))
{
    setObjectName(QStringLiteral("ecranTableauDeBord"));
    // Une ligne, coupée d'une ellipse quand la place manque.
    _ligneCompte->setFont(policeOrvane(15, QFont::Light));
    _ligneCompte->definirCouleur(Qt::white);
    setAutoFillBackground(true);
    QPalette fond = palette();
    fond.setColor(QPalette::Window, couleurs::page);
    setPalette(fond);

    connect(_marges, &QToolButton::clicked, this, [this] {
        // The page builder captures a copy of the services, not the screen, so it can run without
        // relying on this widget. The other page builders below follow the same rule.
        const Services s = _services;
        _pousser([s](QWidget *parent) { return new EcranRapportMarges(s, parent); });
    });
    connect(_export, &QToolButton::clicked, this, [this] {
        const Services s = _services;
        _pousser([s](QWidget *parent) { return new EcranExportFacturation(s, false, parent); });
    });
    auto *menu = new QMenu(_banques);
    menu->addAction(iconeOrvane(QStringLiteral("local_shipping"), couleurs::texteFonce), QStringLiteral("Banque de véhicules"),
                    this, [this] {
                        const Services s = _services;
                        _pousser([s](QWidget *parent) { return new EcranVehicules(s, false, parent); });
                    });
    menu->addAction(iconeOrvane(QStringLiteral("storefront"), couleurs::texteFonce), QStringLiteral("Banque des magasins"),
                    this, [this] {
                        const Services s = _services;
                        _pousser([s](QWidget *parent) { return new EcranMagasins(s, false, parent); });
                    });
    _banques->setMenu(menu);
    // A plain click opens the menu at once; the button has no action of its own.
    _banques->setPopupMode(QToolButton::InstantPopup);
    connect(_administration, &QToolButton::clicked, this, [this] {
        const Services s = _services;
        _pousser([s](QWidget *parent) { return new EcranAdministration(s, false, VueAdmin::utilisateurs, parent); });
    });

    // La ligne du compte, touchable, et la barre de recherche blanche.
    auto *compte = new Touchable([this] { afficherCompte(this, _services, [s = _services](QWidget *c) { ouvrirConges(c, s); }); });
    compte->setObjectName(QStringLiteral("ligneCompte"));
    auto *ligneCompte = new QHBoxLayout(compte);
    ligneCompte->setContentsMargins(0, 0, 0, 0);
    ligneCompte->setSpacing(4);
    ligneCompte->addWidget(_ligneCompte, 1);
    auto *chevron = new QLabel;
    chevron->setPixmap(iconeOrvane(QStringLiteral("expand_more"), Qt::white).pixmap(18, 18));
    ligneCompte->addWidget(chevron);
    compte->transparent();

    auto *recherche = new Touchable([this] {
        if (Accueil *a = Accueil::de(this))
            a->rechercherTravail();
    });
    recherche->setObjectName(QStringLiteral("barreRecherche"));
    recherche->fond = Qt::white;
    recherche->setFixedHeight(46);
    recherche->setAccessibleName(QStringLiteral("Rechercher un travail ou un client"));
    auto *ligneRecherche = new QHBoxLayout(recherche);
    ligneRecherche->setContentsMargins(12, 0, 12, 0);
    ligneRecherche->setSpacing(10);
    auto *loupe = new QLabel;
    loupe->setPixmap(iconeOrvane(QStringLiteral("search"), couleurs::texteGris).pixmap(22, 22));
    ligneRecherche->addWidget(loupe);
    ligneRecherche->addWidget(gris(QStringLiteral("Rechercher un travail, un client…"), 15), 1);
    recherche->transparent();
    _recherche = recherche;

    // The first function fetches the data, the second builds the view from it. The reload handle
    // given to the second is ignored, because every reload of this screen goes through _recharger.
    auto *chargeur = new Chargeur<Donnees>(
        [this]() { return _charger(); },
        [this](QWidget *parent, const Donnees &donnees, ChargeurEtat::Rechargement) { return _vue(parent, donnees); });
    _chargeur = chargeur;

    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    auto *enTete = new EnTeteBleu(QStringLiteral("tableau de bord"), {_marges, _export, _banques, _administration, _cloche},
                                  {compte, recherche});
    colonne->addWidget(enTete);
    colonne->addWidget(chargeur, 1);

    raccourciActualiser(this, [this] { _recharger(); });
    connect(actualisation(), &Actualisation::declenche, this, [this] { _recharger(); });
    // The screen accepts a missing session: there is then no user, so the buttons tied to a right
    // stay hidden and the bell starts at 0.
    if (_services.session) {
        connect(_services.session, &Session::change, this, [this] { _majEnTete(); });
        connect(_services.session, &Session::nonLuesChange, this, [this](qint64 n) { _cloche->definirNombre(n); });
    }
    // The signals above only report later changes, so the header needs this first fill.
    _majEnTete();
}

void EcranTableauDeBord::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Le cadre n'est connu qu'une fois l'écran posé dans la fenêtre.
    if (!_suitLeCadre && ModeBureau::le(this)) {
        // showEvent comes back each time the screen is shown. The flag keeps a single
        // subscription; as long as no frame is found it stays false and the next show tries again.
        _suitLeCadre = true;
        ModeBureau::suivre(this, [this](bool) { _majEnTete(); });
        _majEnTete();
    }
}

// Sets the whole header from the current session and mode, without relying on its earlier state,
// so it may be called at any time and as often as needed. In desktop mode the export, bank and
// administration buttons are hidden whatever the rights; only the margins button still depends on
// the user alone.
void EcranTableauDeBord::_majEnTete()
{
    const std::optional<modeles::Moi> moi = _services.session ? _services.session->moi() : std::nullopt;
    const bool bureau = ModeBureau::de(this);
    _marges->setVisible(moi && peutVoirMarges(*moi));
    _export->setVisible(moi && peutPreparerFacturation(*moi) && !bureau);
    _banques->setVisible(!bureau);
    _administration->setVisible(moi && moi->est_direction && !bureau);
    if (_services.session)
        _cloche->definirNombre(_services.session->nonLues());
    QString ligne = moi ? moi->first_name : QString();
    // The role is added only when it says something more: a user whose first name is "Atelier" and
    // whose role is "atelier" gets the word once. The comparison ignores case.
    if (moi && moi->role_nom.toLower() != moi->first_name.toLower() && !moi->role_nom.isEmpty())
        ligne += QStringLiteral(" — ") + moi->role_nom.toLower();
    ligne += QStringLiteral(" · ") + QLocale(QLocale::French, QLocale::France).toString(QDate::currentDate(), QStringLiteral("dddd d MMMM"));
    _ligneCompte->definirTexte(ligne);
    // La ligne touchable porte le même texte pour les lecteurs d'écran.
    if (QWidget *touchable = _ligneCompte->parentWidget())
        touchable->setAccessibleName(ligne);
}

QStringList EcranTableauDeBord::actionsMontrees() const
{
    QStringList actions;
    // isHidden reports the choice made by setVisible on the button itself. isVisible would also be
    // false while the window is not shown, and the list would then come out empty.
    for (QToolButton *b : {_marges, _export, _banques, _administration})
        if (!b->isHidden())
            actions.append(b->toolTip());
    return actions;
}

void EcranTableauDeBord::_recharger()
{
    if (_chargeur)
        _chargeur->recharger();
}

QCoro::Task<EcranTableauDeBord::Donnees> EcranTableauDeBord::_charger()
{
    const std::optional<modeles::Moi> moi = _services.session ? _services.session->moi() : std::nullopt;
    const bool direction = moi && moi->est_direction;
    // Everything needed after the first co_await is copied into locals, so the rest of the
    // coroutine does not touch the screen, which may be gone when the replies arrive.
    Orvane *orvane = _services.orvane;
    // Les deux partent à la fois ; le premier échec fait échouer le chargement.
    QCoro::Task<TableauDeBord> tableau = orvane->tableauDeBord();
    // Only management asks for the tasks. For others aFaire stays without a value, which
    // _blocAApprouver tells apart from an empty list: no value means no block, an empty list means
    // a block saying that nothing is waiting.
    std::optional<QCoro::Task<modeles::Taches>> taches;
    if (direction)
        taches.emplace(orvane->taches());
    Donnees donnees;
    // QCoro tasks start as soon as they are created, so awaiting them one after the other still
    // lets both requests run together. A task cannot be copied, hence the std::move.
    donnees.tableau = co_await std::move(tableau);
    if (taches)
        donnees.aFaire = (co_await std::move(*taches)).a_faire;
    co_return donnees;
}

void EcranTableauDeBord::_voirProduction(const QString &filtre)
{
    if (Accueil *a = Accueil::de(this))
        a->voirProduction(filtre);
}

void EcranTableauDeBord::_pousser(std::function<QWidget *(QWidget *)> constructeur)
{
    // The navigator is given a builder rather than a finished page, so the page is created with
    // the parent that the navigator passes. Outside a navigator the request is dropped.
    Navigateur *navigateur = Navigateur::de(this);
    if (!navigateur)
        return;
    navigateur->pousser(PageOrvane{std::move(constructeur)});
}

QCoro::Task<> EcranTableauDeBord::_ouvrirConges(bool aApprouver)
{
    // Here moi watches the screen, not the user: the screen may be destroyed while the leave
    // window is open, and no member may be touched after the co_await without this test. The
    // reload always follows, since ouvrirConges does not report whether something changed.
    QPointer<EcranTableauDeBord> moi(this);
    co_await ouvrirConges(this, _services, aApprouver ? OngletConges::aApprouver : OngletConges::absences);
    if (moi)
        _recharger();
}

QCoro::Task<> EcranTableauDeBord::_changerEtat(Machine machine)
{
    // The machine is taken by value because a reference would not outlive the suspension: a reload
    // can replace the data behind the row meanwhile. Callers drop the returned task, so errors are
    // caught here, where they can still be shown. They are shown only if the screen is still
    // there.
    QPointer<EcranTableauDeBord> moi(this);
    bool enregistre = false;
    try {
        enregistre = co_await changerEtatMachine(this, _services, std::move(machine));
    } catch (...) {
        if (moi)
            afficherErreur(this);
        co_return;
    }
    if (moi && enregistre)
        _recharger();
}

QWidget *EcranTableauDeBord::_vue(QWidget *parent, const Donnees &donnees)
{
    // La colonne défilante reste ; son contenu est refait à chaque réponse, à la même hauteur.
    if (!_defilement) {
        _defilement = new QScrollArea(parent);
        _defilement->setObjectName(QStringLiteral("defilementTableau"));
        _defilement->setFrameShape(QFrame::NoFrame);
        _defilement->setWidgetResizable(true);
        _defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        _defilement->viewport()->setAutoFillBackground(false);
    }
    // Read before the old content is taken out, because the scroll bar's range, and with it the
    // value, follows the content.
    const int position = _defilement->verticalScrollBar()->value();
    auto *contenu = new QWidget;
    contenu->setObjectName(QStringLiteral("contenuTableau"));
    contenu->setAutoFillBackground(false);
    _cartes = _indicateurs(donnees);
    // The positions are a contract with _disposer, which refers to blocks 0 to 5 by number. A
    // block with nothing to show is null but keeps its place, so the others do not shift.
    _blocs = {_blocAApprouver(donnees), _blocAbsents(donnees), _blocParEtape(donnees),
              _blocUrgents(donnees),    _blocMachines(donnees), _blocAlertesStock(donnees)};
    // The cards and blocks were created without a parent. Attaching them to the content gives them
    // an owner, so they go away with it at the next reply.
    _cartes->setParent(contenu);
    for (const QPointer<QWidget> &b : std::as_const(_blocs))
        if (b)
            b->setParent(contenu);
    // setWidget would delete the previous content at once. Taking it out first and using
    // deleteLater lets an event still being handled by one of its buttons finish before the button
    // is destroyed.
    if (QWidget *ancien = _defilement->takeWidget())
        ancien->deleteLater();
    _contenu = contenu;
    // Forgets the width of the previous content, so that _disposer cannot take its early return
    // and leave the new content without a layout.
    _largeurDisposee = -1;
    _defilement->setWidget(contenu);
    _disposer();
    // Comes after setWidget and _disposer because a scroll bar clamps its value to the range it
    // knows at that moment.
    _defilement->verticalScrollBar()->setValue(position);
    // La largeur change : la disposition suit (une colonne sous 900, deux au-delà).
    class Suivi : public QObject
    {
    public:
        explicit Suivi(EcranTableauDeBord *ecran) : QObject(ecran), _ecran(ecran) {}
        bool eventFilter(QObject *, QEvent *event) override
        {
            // The call is queued because _disposer may delete and rebuild the layout, which should
            // not happen in the middle of a resize. The QPointer covers a screen destroyed before
            // the call runs. Returning false below lets the viewport handle the event as usual.
            if (event->type() == QEvent::Resize)
                QMetaObject::invokeMethod(_ecran, [e = QPointer<EcranTableauDeBord>(_ecran)] {
                    if (e)
                        e->_disposer();
                }, Qt::QueuedConnection);
            return false;
        }
        EcranTableauDeBord *_ecran;
    };
    // _vue runs at each reply but the scroll area is the same, so the property marks that the
    // filter is already there. Without it, each reload would add one more filter and one more call
    // per resize.
    if (!_defilement->property("suivi").toBool()) {
        _defilement->viewport()->installEventFilter(new Suivi(this));
        _defilement->setProperty("suivi", true);
    }
    return _defilement;
}

void EcranTableauDeBord::_disposer()
{
    if (!_contenu || !_defilement)
        return;
    const int largeur = _defilement->viewport()->width();
    const bool deux = largeur >= 900;
    // Only the side of 900 matters, not the exact width. Going from 950 to 1000 changes nothing
    // and returns here; going from 950 to 850 rebuilds the layout. A stored -1 always goes on.
    if (_largeurDisposee >= 0 && (_largeurDisposee >= 900) == deux && _contenu->layout())
        return;
    _largeurDisposee = largeur;
    // A widget accepts a single layout, so the old one must go before the new one is set. Deleting
    // a layout also deletes its nested layouts and spacers, but not the widgets, which remain
    // children of the content and are placed again below.
    delete _contenu->layout();
    auto *colonne = new QVBoxLayout(_contenu);
    colonne->setSpacing(0);
    colonne->setContentsMargins(deux ? 24 : 16, deux ? 20 : 16, deux ? 24 : 16, deux ? 32 : 96);
    colonne->addWidget(_cartes);
    colonne->addSpacing(16);
    // Adds the blocks of the given ranks in order and skips the null ones. The gap is put only
    // between blocks actually added: if block 0 is missing, block 2 starts at the top of its
    // column without an empty space above it.
    const auto pile = [](QBoxLayout *dans, const QList<int> &rangs, const QList<QPointer<QWidget>> &blocs) {
        bool premier = true;
        for (const int r : rangs) {
            if (!blocs.value(r))
                continue;
            if (!premier)
                dans->addSpacing(16);
            dans->addWidget(blocs.value(r));
            premier = false;
        }
    };
    if (deux) {
        auto *colonnes = new QHBoxLayout;
        colonnes->setSpacing(16);
        auto *gauche = new QVBoxLayout;
        auto *droite = new QVBoxLayout;
        gauche->setSpacing(0);
        droite->setSpacing(0);
        // The columns are filled by rank in _blocs: approvals and stages on the left; absences,
        // urgent jobs, machines and stock on the right. The stretch under each one keeps the
        // shorter column at the top instead of spreading its blocks.
        pile(gauche, {0, 2}, _blocs);
        pile(droite, {1, 3, 4, 5}, _blocs);
        gauche->addStretch(1);
        droite->addStretch(1);
        colonnes->addLayout(gauche, 1);
        colonnes->addLayout(droite, 1);
        colonne->addLayout(colonnes);
    } else {
        pile(colonne, {0, 1, 2, 3, 4, 5}, _blocs);
    }
    colonne->addStretch(1);
}

// Reads the block titles back from the real layout instead of repeating the rules of _disposer. In
// two columns the lists sit two layouts deep, left then right. In one column there is no nested
// layout, so the result is empty after the loop and the titles are read from the main layout. The
// cast leaves out the cards and the spacers.
QList<QStringList> EcranTableauDeBord::colonnes() const
{
    QList<QStringList> resultat;
    if (!_contenu || !_contenu->layout())
        return resultat;
    const auto titres = [](QLayout *disposition) {
        QStringList liste;
        for (int i = 0; i < disposition->count(); ++i)
            if (auto *bloc = qobject_cast<Bloc *>(disposition->itemAt(i)->widget()))
                liste.append(bloc->titre());
        return liste;
    };
    auto *principale = _contenu->layout();
    for (int i = 0; i < principale->count(); ++i)
        if (auto *sous = principale->itemAt(i)->layout())
            for (int j = 0; j < sous->count(); ++j)
                if (sous->itemAt(j)->layout())
                    resultat.append(titres(sous->itemAt(j)->layout()));
    if (resultat.isEmpty())
        resultat.append(titres(principale));
    return resultat;
}

QWidget *EcranTableauDeBord::_indicateurs(const Donnees &donnees)
{
    const TableauDeBord &t = donnees.tableau;
    const std::optional<modeles::Moi> moi = _services.session ? _services.session->moi() : std::nullopt;
    const bool direction = moi && moi->est_direction;
    const bool facturation = moi && peutPreparerFacturation(*moi);

    // The word is passed twice because "devis" is the same in the singular and the plural.
    const QString enCours = t.devis_en_attente == 0
                                ? QStringLiteral("de la demande à la livraison")
                                : QStringLiteral("dont ") + Format::pluriel(t.devis_en_attente, QStringLiteral("devis"), QStringLiteral("devis"))
                                      + QStringLiteral(" en attente du client");
    // Holds only the kinds that have something waiting, so the join below never shows a zero or a
    // lone separator; when both are absent the card says "rien en attente".
    QStringList attente;
    if (t.lancements_a_approuver >= 1)
        attente.append(Format::pluriel(t.lancements_a_approuver, QStringLiteral("lancement")));
    if (t.briefs_a_approuver >= 1)
        attente.append(Format::pluriel(t.briefs_a_approuver, QStringLiteral("brief")));
    // The amount replaces the general wording only when amounts are enabled in the reply, this one
    // is present, and it is above zero.
    const QString aFacturer = t.montants && t.a_facturer_ht && *t.a_facturer_ht > 0
                                  ? Format::montant(*t.a_facturer_ht) + QStringLiteral(" de devis validés")
                                  : QStringLiteral("livrés ou posés");
    const Services s = _services;
    return new Cartes({
        indicateur(QStringLiteral("Travaux en cours"), t.en_cours, enCours, Ton::normal, [this] { _voirProduction(); }),
        indicateur(QStringLiteral("● En retard"), t.en_retard, QStringLiteral("livraison dépassée"),
                   t.en_retard >= 1 ? Ton::danger : Ton::normal, [this] { _voirProduction(QStringLiteral("urgents")); }),
        indicateur(direction ? QStringLiteral("À approuver par vous") : QStringLiteral("À approuver (direction)"),
                   t.a_approuver, attente.isEmpty() ? QStringLiteral("rien en attente") : attente.join(QStringLiteral(" · ")),
                   direction && t.a_approuver >= 1 ? Ton::accent : Ton::normal,
                   [this, direction] {
                       // Only management has something to approve, so its click opens the tasks
                       // tab; for anyone else the card is information and leads to production.
                       if (!direction) {
                           _voirProduction();
                       } else if (Accueil *a = Accueil::de(this)) {
                           a->allerA(Onglet::taches);
                       }
                   }),
        indicateur(QStringLiteral("À facturer"), t.a_facturer, aFacturer, Ton::normal,
                   [this, facturation, s] {
                       // Without the billing right the card leads to production. With it, desktop
                       // mode switches to the export tab, the same mode in which _majEnTete hides
                       // the export button, and elsewhere the export is pushed as a page.
                       if (!facturation) {
                           _voirProduction();
                       } else if (ModeBureau::de(this)) {
                           if (Accueil *a = Accueil::de(this))
                               a->allerA(Onglet::export_);
                       } else {
                           _pousser([s](QWidget *parent) { return new EcranExportFacturation(s, false, parent); });
                       }
                   }),
    });
}

QWidget *EcranTableauDeBord::_blocAApprouver(const Donnees &donnees)
{
    // No value means that the tasks were not requested, so there is no block at all.
    if (!donnees.aFaire)
        return nullptr;
    QList<QWidget *> vues;
    if (donnees.aFaire->isEmpty())
        vues.append(gris(QStringLiteral("Rien à approuver pour le moment.")));
    for (qsizetype i = 0; i < donnees.aFaire->size(); ++i) {
        const TravailCarte &t = donnees.aFaire->at(i);
        if (i > 0)
            vues.append(separateur());
        auto *ligne = new QWidget;
        ligne->setObjectName(QStringLiteral("ligneApprobation"));
        auto *rangee = new QHBoxLayout(ligne);
        rangee->setContentsMargins(0, 0, 0, 0);
        rangee->setSpacing(12);
        auto *colonne = new QVBoxLayout;
        colonne->setSpacing(2);
        QLabel *action = texteSimple(libelleApprobation(t), 12, QFont::Medium, couleurs::primaire);
        action->setFont(policeOrvane(12, QFont::Medium, 1.7));
        colonne->addWidget(action);
        colonne->addWidget(texteSimple(t.titre, 17, QFont::Medium));
        QStringList bas{t.client, t.reference};
        if (t.devis_montant_ht)
            bas.append(Format::montant(*t.devis_montant_ht));
        // Drops the empty parts before joining, so a job without a reference shows its client
        // alone and not a dangling " · ".
        bas.removeAll(QString());
        colonne->addWidget(gris(bas.join(QStringLiteral(" · "))));
        rangee->addLayout(colonne, 1);
        QPushButton *examiner = boutonContour(QStringLiteral("Examiner"));
        examiner->setMinimumHeight(44);
        // t refers to data that may be gone by the time of the click, so the handler captures
        // copies of the id and the view. The view follows the pending action; without one, an
        // empty code is passed.
        const qint64 id = t.id;
        const Vue vue = vuePourAction(t.action ? t.action->code : QString());
        connect(examiner, &QPushButton::clicked, this, [this, id, vue] { ouvrirTravail(this, _services, id, vue); });
        rangee->addWidget(examiner, 0, Qt::AlignVCenter);
        vues.append(ligne);
    }
    return new Bloc(QStringLiteral("à approuver par vous"), vues, 12);
}

QWidget *EcranTableauDeBord::_blocAbsents(const Donnees &donnees)
{
    const TableauDeBord &t = donnees.tableau;
    QList<QWidget *> vues;
    for (const Conge &c : t.absents)
        vues.append(new LigneAbsence(c));
    if (t.absents.isEmpty())
        vues.append(gris(QStringLiteral("Personne n'est en congé aujourd'hui.")));
    auto *boutons = new QWidget;
    auto *flux = new DispositionFlux(boutons, 8, 8);
    flux->setContentsMargins(0, 4, 0, 0);
    if (t.conges_a_approuver >= 1) {
        QPushButton *aApprouver = boutonRempli(
            t.conges_a_approuver == 1 ? QStringLiteral("1 demande de congé à approuver")
                                      : QString::number(t.conges_a_approuver) + QStringLiteral(" demandes de congé à approuver"));
        // Opens the leave screen on the requests to approve, while the button below opens it on
        // the absences. Both reload the dashboard on return, so the count here follows what was
        // decided.
        connect(aApprouver, &QPushButton::clicked, this, [this] { _ouvrirConges(true); });
        flux->addWidget(aApprouver);
    }
    QPushButton *aVenir = boutonContour(QStringLiteral("Congés à venir"));
    connect(aVenir, &QPushButton::clicked, this, [this] { _ouvrirConges(false); });
    flux->addWidget(aVenir);
    vues.append(boutons);
    return new Bloc(QStringLiteral("absents aujourd'hui"), vues, 4);
}

QWidget *EcranTableauDeBord::_blocParEtape(const Donnees &donnees)
{
    // All rows share the largest count as their scale, so their bars can be compared: with 3, 12
    // and 0 jobs the gauges are filled to a quarter, fully and not at all. Starting from 1 covers
    // the case where every count is zero.
    qint64 echelle = 1;
    for (const EtapeTableau &e : donnees.tableau.etapes)
        echelle = std::max(echelle, e.nombre);
    QList<QWidget *> vues;
    for (const EtapeTableau &e : donnees.tableau.etapes)
        vues.append(new LigneEtape(e, echelle, [this] { _voirProduction(); }));
    return new Bloc(QStringLiteral("travaux par étape"), vues, 2);
}

QWidget *EcranTableauDeBord::_blocUrgents(const Donnees &donnees)
{
    // This block disappears when it has nothing to show, unlike the absence, machine and stock
    // blocks, which say so in a sentence.
    if (donnees.tableau.prioritaires.isEmpty())
        return nullptr;
    QList<QWidget *> vues;
    for (const TravailCarte &t : donnees.tableau.prioritaires) {
        const qint64 id = t.id;
        vues.append(new CarteTravail(t, ModeCarte::liste, [this, id] { ouvrirTravail(this, _services, id, Vue::fiche); }));
    }
    return new Bloc(QStringLiteral("urgents et en retard"), vues, 12);
}

QWidget *EcranTableauDeBord::_blocMachines(const Donnees &donnees)
{
    const std::optional<modeles::Moi> moi = _services.session ? _services.session->moi() : std::nullopt;
    const bool droit = moi && moi->peut(QStringLiteral("etat_machines"));
    QList<QWidget *> vues;
    if (donnees.tableau.machines.isEmpty())
        vues.append(gris(QStringLiteral("Aucune machine active.")));
    for (qsizetype i = 0; i < donnees.tableau.machines.size(); ++i) {
        const Machine &m = donnees.tableau.machines.at(i);
        if (i > 0)
            vues.append(separateur());
        // Without the right, the row gets an empty function, which Touchable turns into a view
        // with no hand cursor, focus or click. The machine is captured by copy because the reply's
        // data does not last until the click.
        auto *ligne = new Touchable(droit ? std::function<void()>([this, m] { _changerEtat(m); }) : std::function<void()>());
        ligne->setObjectName(QStringLiteral("ligneMachine"));
        auto *rangee = new QHBoxLayout(ligne);
        rangee->setContentsMargins(0, 4, 0, 4);
        auto *colonne = new QVBoxLayout;
        colonne->setSpacing(0);
        colonne->addWidget(texteSimple(m.nom, 17, QFont::Medium));
        colonne->addSpacing(2);
        QColor couleur;
        // Must come before the label is created, because this call is what gives couleur its
        // value.
        const QString etat = texteEtatMachine(m, couleur);
        colonne->addWidget(texteSimple(etat, 14, QFont::Normal, couleur));
        // A note still attached to a machine whose status is "ok" is not shown.
        if (!m.note_statut.isEmpty() && m.statut != u"ok")
            colonne->addWidget(gris(m.note_statut, 13));
        colonne->addSpacing(4);
        colonne->addWidget(ligneRiche(QStringLiteral("En file : "), texteFile(m)));
        colonne->addWidget(ligneRiche(QStringLiteral("Ce mois : "), Format::nombre(m.m2_mois) + QStringLiteral(" m²")));
        rangee->addLayout(colonne, 1);
        if (droit) {
            auto *chevron = new QLabel;
            chevron->setObjectName(QStringLiteral("chevronMachine"));
            chevron->setPixmap(iconeOrvane(QStringLiteral("chevron_right"), couleurs::bordure).pixmap(24, 24));
            rangee->addWidget(chevron);
        }
        ligne->transparent();
        ligne->setAccessibleName(m.nom + QStringLiteral(", ") + etat);
        vues.append(ligne);
    }
    return new Bloc(QStringLiteral("machines"), vues, 12);
}

QWidget *EcranTableauDeBord::_blocAlertesStock(const Donnees &donnees)
{
    const Services s = _services;
    QList<QWidget *> vues;
    // The block is built with a spacing of 0 because the alert rows bring their own 10 of margin
    // at the top and bottom. This small spacer gives back a little room under the title.
    auto *espace = new QWidget;
    espace->setFixedHeight(4);
    vues.append(espace);
    if (donnees.tableau.alertes_stock.isEmpty()) {
        QLabel *tout = gris(QStringLiteral("Tout le stock est au-dessus des seuils."));
        tout->setContentsMargins(0, 8, 0, 8);
        vues.append(tout);
    }
    for (const ArticleStock &a : donnees.tableau.alertes_stock) {
        const qint64 id = a.id;
        auto *ligne = new Touchable([this, s, id] {
            _pousser([s, id](QWidget *parent) { return new EcranStock(s, id, false, parent); });
        });
        ligne->setObjectName(QStringLiteral("ligneAlerteStock"));
        auto *rangee = new QHBoxLayout(ligne);
        rangee->setContentsMargins(0, 10, 0, 10);
        rangee->setSpacing(12);
        rangee->addWidget(texteSimple(a.designation, 15), 1);
        // "a_commander" gives a red dot; any other state in this list gives an amber triangle. The
        // shape changes along with the colour, so the two can be told apart without seeing
        // colours.
        const bool commander = a.etat == u"a_commander";
        rangee->addWidget(texteSimple((commander ? QStringLiteral("● ") : QStringLiteral("▲ ")) + Format::nombre(a.stock)
                                          + u' ' + Format::unitePour(a.unite, a.stock),
                                      15, QFont::Medium, commander ? couleurs::rouge : couleurs::ambre, false));
        ligne->transparent();
        ligne->setAccessibleName(a.designation);
        vues.append(ligne);
        // Follows every row, the last one included, so that a rule also separates the list from
        // the button below.
        vues.append(separateur());
    }
    QPushButton *tout = boutonTexte(QStringLiteral("Voir tout le stock"));
    connect(tout, &QPushButton::clicked, this, [this, s] {
        // With no article given, the stock screen opens without a chosen one, whereas the rows
        // above pass the id of theirs.
        _pousser([s](QWidget *parent) { return new EcranStock(s, std::nullopt, false, parent); });
    });
    auto *rangee = new QWidget;
    auto *ligne = new QHBoxLayout(rangee);
    ligne->setContentsMargins(0, 0, 0, 0);
    ligne->addWidget(tout);
    // The stretch takes the free width, so the button keeps its own size on the left and the rest
    // of the line does not react to clicks.
    ligne->addStretch(1);
    vues.append(rangee);
    return new Bloc(QStringLiteral("alertes stock"), vues, 0);
}
