/*
 * Builds the desktop side bar and the frame that places it beside the pages. The frame reviews its
 * state at construction, on each resize and when the session changes, and holds a bar only while
 * the window is wide enough and a ready session has a user with no password change pending. A
 * click on an entry goes to the shared navigation, whose change signal comes back to repaint the
 * entries, so the highlight follows the navigation and not the click. The unread count reaches the
 * entries by the same refresh, from the session.
 */
#include "widgets/barre_laterale.h"

#include "ecrans/compte.h"
#include "ecrans/conges.h"
#include "ecrans/formulaire_travail.h"
#include "push.h"
#include "session.h"
#include "theme.h"
#include "widgets/chrome.h"
#include "widgets/navigateur.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QColor texteClair{0xE6, 0xF3, 0xF9};
const QColor trait{0x4A, 0x97, 0xB8};

// Une entrée de la barre : l'icône, le libellé et, pour les notifications, le nombre de non lues.
class Entree : public QAbstractButton
{
public:
    Entree(Onglet onglet, QWidget *parent) : QAbstractButton(parent), _onglet(onglet)
    {
        setObjectName(QStringLiteral("entree-") + nomOnglet(onglet));
        setText(presentation(onglet).libelleBarre);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        // Makes Qt repaint the entry when the pointer enters or leaves; paintEvent reads
        // underMouse() and would otherwise show a stale hover background.
        setAttribute(Qt::WA_Hover);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    Onglet onglet() const { return _onglet; }

    // Sets the whole visible state in one go. An empty pastille means no badge; with "3", the
    // accessible name becomes the label followed by ", 3 non lues", since a painted badge is out
    // of a screen reader's reach.
    void definir(bool choisie, QString pastille)
    {
        setChecked(choisie);
        _pastille = std::move(pastille);
        setAccessibleName(_pastille.isEmpty() ? text()
                                              : text() + QStringLiteral(", ") + _pastille + QStringLiteral(" non lues"));
        update();
    }

    QString pastille() const { return _pastille; }

    QSize sizeHint() const override
    {
        // Measured in Medium, the weight of the chosen entry, so the height does not depend on the
        // selection. The 11 px above and below match the margins in paintEvent, and the 20 px icon
        // sets a floor: 11 + 20 + 11 = 42.
        const int texte = QFontMetrics(policeOrvane(16, QFont::Medium)).height();
        return {200, 11 + std::max(20, texte) + 11};
    }

protected:
    // A click on a checkable button normally toggles it. Left empty, this keeps the state in the
    // hands of definir; otherwise clicking the current tab would uncheck it.
    void nextCheckState() override {}

    void paintEvent(QPaintEvent *) override
    {
        QPainter peintre(this);
        peintre.setRenderHint(QPainter::Antialiasing);
        const bool choisie = isChecked();
        if (choisie)
            peintre.fillRect(rect(), Qt::white);
        else if (underMouse())
            peintre.fillRect(rect(), QColor(255, 255, 255, 31));

        const QColor couleur = choisie ? couleurs::primaire : QColor(Qt::white);
        const QRect interieur = rect().adjusted(12, 11, -12, -11);
        // QRect::center() rounds down for an even height, hence the + 1. In a 42 px entry the
        // interior runs from 11 to 30, its centre is 20, and the icon starts at 20 - 10 + 1 = 11,
        // exactly filling the interior.
        const QRect icone(interieur.left(), interieur.center().y() - 10 + 1, 20, 20);
        iconeOrvane(presentation(_onglet).iconeBarre, couleur).paint(&peintre, icone);

        const QFont police = policeOrvane(16, choisie ? QFont::Medium : QFont::Normal);
        const QFontMetrics mesure(police);
        // QRect::right() is the last pixel inside, so + 1 gives the exclusive edge. This bound of
        // the label moves left when a badge takes its place.
        int droite = interieur.right() + 1;
        if (!_pastille.isEmpty()) {
            const QFont policePastille = policeOrvane(12, QFont::DemiBold);
            const QFontMetrics mesurePastille(policePastille);
            const QSize taille(mesurePastille.horizontalAdvance(_pastille) + 14, mesurePastille.height() + 2);
            const QRect cadre(droite - taille.width(), interieur.center().y() - taille.height() / 2 + 1, taille.width(),
                              taille.height());
            peintre.fillRect(cadre, choisie ? couleurs::primaire : QColor(Qt::white));
            peintre.setFont(policePastille);
            peintre.setPen(choisie ? QColor(Qt::white) : couleurs::primaire);
            peintre.drawText(cadre, Qt::AlignCenter, _pastille);
            droite = cadre.left() - 8;
        }
        // The label starts 12 px after the icon and takes what is left. For a 200 px entry without
        // a badge it runs from 44 to 188, so 144 px; longer text is elided.
        const QRect zone(icone.right() + 1 + 12, interieur.top(), droite - (icone.right() + 1 + 12), interieur.height());
        peintre.setFont(police);
        peintre.setPen(couleur);
        peintre.drawText(zone, Qt::AlignLeft | Qt::AlignVCenter, mesure.elidedText(text(), Qt::ElideRight, zone.width()));
    }

private:
    Onglet _onglet;
    QString _pastille;
};

// L'entrée du compte : le nom de l'utilisateur sur le nom de son rôle, et un chevron.
class EntreeCompte : public QAbstractButton
{
public:
    EntreeCompte(const modeles::Moi &moi, QWidget *parent)
        : QAbstractButton(parent), _nom(moi.nom), _role(moi.role_nom.toLower())
    {
        setObjectName(QStringLiteral("compte"));
        setText(_nom);
        setAccessibleName(_nom + QStringLiteral(", ") + _role);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        const int lignes = QFontMetrics(policeOrvane(15)).height() + QFontMetrics(policeOrvane(13)).height();
        // The 14 and 18 are the top and bottom margins that paintEvent removes; change them
        // together or the two lines of text lose their room.
        return {232, 14 + std::max(20, lignes) + 18};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter peintre(this);
        peintre.setRenderHint(QPainter::Antialiasing);
        if (underMouse())
            peintre.fillRect(rect(), QColor(255, 255, 255, 31));
        const QRect interieur = rect().adjusted(28, 14, -16, -18);
        const QRect chevron(interieur.right() + 1 - 20, interieur.center().y() - 10 + 1, 20, 20);
        iconeOrvane(QStringLiteral("expand_less"), texteClair).paint(&peintre, chevron);

        const int largeur = chevron.left() - 8 - interieur.left();
        const QFont policeNom = policeOrvane(15);
        const QFont policeRole = policeOrvane(13);
        const int hauteurNom = QFontMetrics(policeNom).height();
        const int hauteurRole = QFontMetrics(policeRole).height();
        // Centres name and role as one block; the role is then drawn directly under the name's
        // height.
        const int haut = interieur.top() + (interieur.height() - hauteurNom - hauteurRole) / 2;
        peintre.setFont(policeNom);
        peintre.setPen(Qt::white);
        peintre.drawText(QRect(interieur.left(), haut, largeur, hauteurNom), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(policeNom).elidedText(_nom, Qt::ElideRight, largeur));
        peintre.setFont(policeRole);
        peintre.setPen(texteClair);
        peintre.drawText(QRect(interieur.left(), haut + hauteurNom, largeur, hauteurRole),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(policeRole).elidedText(_role, Qt::ElideRight, largeur));
    }

private:
    QString _nom;
    QString _role;
};

} // namespace

// ---------------------------------------------------------------------------

BarreLaterale::BarreLaterale(Services services, modeles::Moi moi, QWidget *parent)
    : QWidget(parent), _services(services), _moi(std::move(moi)), _onglets(ongletsDe(_moi, true)),
      _compte(new EntreeCompte(_moi, this))
{
    // The tabs and the account entry are built from the member _moi, the parameter having been
    // moved from. Members initialise in declaration order, so _moi must stay declared before both.
    setObjectName(QStringLiteral("barreLaterale"));
    setFixedWidth(largeurBarreLaterale);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);

    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);

    // L'en-tête : le logo et la devise.
    auto *enTete = new QHBoxLayout;
    enTete->setContentsMargins(24, 24, 16, 24);
    enTete->setSpacing(12);
    auto *logo = new QLabel;
    logo->setFixedSize(44, 44);
    logo->setPixmap(logoCarre(44, devicePixelRatioF()));
    enTete->addWidget(logo);
    auto *devise = new QLabel(QStringLiteral("gestion atelier"));
    devise->setFont(policeOrvane(13, QFont::Normal, 2.6));
    teinter(devise, texteClair);
    enTete->addWidget(devise, 1);
    colonne->addLayout(enTete);

    // Without this right, neither the button nor its margins are added, and the entries follow the
    // header directly.
    if (_moi.peut(QStringLiteral("creer_demande"))) {
        _nouveau = new QPushButton(QStringLiteral("Nouveau travail"));
        _nouveau->setObjectName(QStringLiteral("nouveauTravail"));
        _nouveau->setIcon(iconeOrvane(QStringLiteral("add"), couleurs::primaire));
        _nouveau->setIconSize(QSize(20, 20));
        _nouveau->setCursor(Qt::PointingHandCursor);
        _nouveau->setStyleSheet(QStringLiteral(
            "QPushButton { background: white; color: %1; border: 1px solid white; min-height: 44px;"
            " padding: 0 12px; font-size: 16px; font-weight: 500; }"
            "QPushButton:hover { background: %2; }"
            "QPushButton:pressed { background: %3; }")
                                    .arg(couleurs::primaire.name(), couleurs::fondClair.name(),
                                         couleurs::regle.name()));
        // The returned task is dropped on purpose: a QCoro task starts at once and runs on without
        // its handle.
        connect(_nouveau, &QPushButton::clicked, this, [this] { _nouveauTravail(); });
        auto *cadre = new QHBoxLayout;
        cadre->setContentsMargins(16, 0, 16, 16);
        cadre->addWidget(_nouveau);
        colonne->addLayout(cadre);
    }

    // Les entrées, dans une liste qui défile quand la fenêtre est basse.
    auto *liste = new QWidget;
    auto *pile = new QVBoxLayout(liste);
    pile->setContentsMargins(16, 0, 16, 0);
    pile->setSpacing(2);
    // Entries are appended in the order of _onglets, one per tab; entree() relies on both lists
    // sharing the same indexes.
    for (const Onglet onglet : std::as_const(_onglets)) {
        auto *entree = new Entree(onglet, liste);
        connect(entree, &QAbstractButton::clicked, this, [this, onglet] { _aller(onglet); });
        pile->addWidget(entree);
        _entrees.append(entree);
    }
    pile->addStretch(1);
    auto *defilement = new QScrollArea;
    defilement->setObjectName(QStringLiteral("entreesBarre"));
    // The list takes the width of the viewport, so entries stretch across it and only the height
    // can scroll.
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    defilement->setWidget(liste);
    colonne->addWidget(defilement, 1);

    auto *separation = new QWidget;
    separation->setFixedHeight(1);
    // A plain QWidget paints its palette's Window colour only with this flag; without it the line
    // would not show.
    separation->setAutoFillBackground(true);
    QPalette couleurTrait = separation->palette();
    couleurTrait.setColor(QPalette::Window, trait);
    separation->setPalette(couleurTrait);
    auto *ligneTrait = new QHBoxLayout;
    ligneTrait->setContentsMargins(16, 0, 16, 0);
    ligneTrait->addWidget(separation);
    colonne->addLayout(ligneTrait);

    connect(_compte, &QAbstractButton::clicked, this, &BarreLaterale::_ouvrirCompte);
    colonne->addWidget(_compte);

    connect(navigation(), &Navigation::change, this, &BarreLaterale::_actualiser);
    if (_services.session)
        connect(_services.session, &Session::nonLuesChange, this, &BarreLaterale::_actualiser);
    // The signals report later changes only, so the first highlight and badge are set here.
    _actualiser();
}

// Returns null for a tab that this user's bar does not hold.
QAbstractButton *BarreLaterale::entree(Onglet onglet) const
{
    const auto i = _onglets.indexOf(onglet);
    return i < 0 ? nullptr : _entrees.at(i);
}

void BarreLaterale::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), couleurs::primaire);
}

void BarreLaterale::_aller(Onglet onglet)
{
    // Les pages poussées se ferment d'abord : l'accueil montre l'onglet choisi.
    if (Navigateur *navigateur = cleNavigation())
        navigateur->revenirAuDebut();
    navigation()->choisir(onglet);
}

void BarreLaterale::_actualiser()
{
    const Onglet courant = navigation()->courant();
    // The current tab may be missing from this bar; the first entry is then highlighted. first()
    // requires a list that is not empty, so the user must have at least one tab.
    const Onglet choisi = _onglets.contains(courant) ? courant : _onglets.first();
    const qint64 nonLues = _services.session ? _services.session->nonLues() : 0;
    for (auto *bouton : std::as_const(_entrees)) {
        // The cast holds because the constructor fills _entrees with Entree objects; that type is
        // local to this file, hence the base type in the list.
        auto *entree = static_cast<Entree *>(bouton);
        const bool badge = entree->onglet() == Onglet::alertes && nonLues > 0;
        entree->definir(entree->onglet() == choisi, badge ? QString::number(nonLues) : QString());
    }
}

void BarreLaterale::_ouvrirCompte()
{
    QWidget *pages = _pages();
    if (!pages)
        return;
    // The callback captures a copy of the services rather than the bar, which CadreBureau may
    // replace while the account is open.
    const Services services = _services;
    afficherCompte(pages, services, [services](QWidget *contexte) { ouvrirConges(contexte, services); });
}

QCoro::Task<> BarreLaterale::_nouveauTravail()
{
    QWidget *pages = _pages();
    if (!pages)
        co_return;
    try {
        co_await nouveauTravail(pages, _services);
    } catch (...) {
        // Le formulaire montre lui-même ses pannes.
    }
    // Reached whether the form ended normally or threw; only the early exit without pages skips
    // the refresh.
    actualisation()->declencher();
}

// Null when there is no navigator; both callers test for it before opening anything.
QWidget *BarreLaterale::_pages()
{
    return cleNavigation();
}

// ---------------------------------------------------------------------------

CadreBureau::CadreBureau(Services services, QWidget *pages, QWidget *parent)
    : ModeBureau(parent), _services(services), _pages(pages), _ligne(new QHBoxLayout(this))
{
    setObjectName(QStringLiteral("cadreBureau"));
    _ligne->setContentsMargins(0, 0, 0, 0);
    _ligne->setSpacing(0);
    // The pages take the stretch, so they fill the width left by the fixed-width bar, or all of it
    // when there is none.
    _ligne->addWidget(pages, 1);
    if (_services.session)
        connect(_services.session, &Session::change, this, &CadreBureau::_revoir);
    _revoir();
}

void CadreBureau::resizeEvent(QResizeEvent *event)
{
    ModeBureau::resizeEvent(event);
    _revoir();
}

// Can run at any time: with the same user and mode, both blocks are skipped and the bar is kept.
// When the user's data changes, the first block drops the old bar and the second builds the new
// one in the same pass.
void CadreBureau::_revoir()
{
    const Session *session = _services.session;
    const std::optional<modeles::Moi> moi =
        session && session->pret() ? session->moi() : std::optional<modeles::Moi>();
    const bool bureau = width() >= seuil && moi && !moi->doit_changer_mot_de_passe;

    // Une barre pour l'utilisateur tel qu'il est : relu avec d'autres droits, la barre change.
    if (_barre && (!bureau || !(_barre->moi() == *moi))) {
        _ligne->removeWidget(_barre);
        _barre->hide();
        // Deletion waits for the event loop, as this call may stem from a signal the bar is still
        // handling. Hiding it first keeps the old bar from showing meanwhile, and the null pointer
        // lets the next block build another.
        _barre->deleteLater();
        _barre = nullptr;
    }
    if (bureau && !_barre) {
        _barre = new BarreLaterale(_services, *moi, this);
        _ligne->insertWidget(0, _barre);
    }
    // Comes last, so the bar already matches the mode when it is announced.
    definirActif(bureau);
}
