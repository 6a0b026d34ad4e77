/*
 * Presents machines as a two-column grid of hand-painted cards and, from a card, opens a sheet
 * that records the machine's state and print speed or a sheet that lists its inks and parts. A
 * loader fetches the machines and feeds one grid, which survives reloads. A single layout routine
 * serves painting, hit testing and height calculation, so a change of machines, width or user
 * rights has to run it again. Saving a state closes the sheet with true, which makes the grid ask
 * for a reload. The waits are coroutines, and since a widget can disappear meanwhile, they hold
 * guarded pointers and test them before touching the widget again.
 */
#include "ecrans/machines.h"

#include "api/orvane.h"
#include "ecrans/stock.h"
#include "ecrans/stock_saisies.h"
#include "outils/format.h"
#include "session.h"
#include "theme.h"
#include "widgets/champs.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"
#include "widgets/communs_ecrans.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using modeles::ArticleStock;
using modeles::Machine;

namespace {

// Pixels. The gap serves both between columns and between rows; the margin is taken off both sides
// of a card, so it costs 28 px of text width.
constexpr int ecartCartes = 8;
constexpr int margeCarte = 14;
constexpr int hauteurBoutonEncres = 36;

// One function per text role, so that _disposer measures with the very font paintEvent draws with.
// If the two differed, lines would overlap or be cut at the wrong width.
QFont policeNom() { return policeOrvane(16, QFont::Medium); }
QFont policeEtat() { return policeOrvane(13, QFont::Medium); }
QFont policeGrise() { return policeOrvane(13); }
QFont policeFile() { return policeOrvane(30, QFont::Medium); }
QFont policeBouton() { return policeOrvane(14, QFont::Medium); }

QString texteLegende(qint64 file)
{
    // French keeps the singular for zero as well as one: 0 and 1 give "travail", 2 gives
    // "travaux".
    return file < 2 ? QStringLiteral("travail en file d'attente") : QStringLiteral("travaux en file d'attente");
}

QString texteTemps(const Machine &machine)
{
    // An unknown, zero or negative duration yields an empty string, which callers take as "leave
    // this line out".
    if (!machine.minutes_en_file || *machine.minutes_en_file <= 0)
        return {};
    return QStringLiteral("≈ ") + Format::minutes(*machine.minutes_en_file) + QStringLiteral(" d’impression");
}

bool noteMontree(const Machine &machine)
{
    // A note still stored on a machine that is back to "ok" stays hidden.
    return !machine.note_statut.isEmpty() && machine.statut != u"ok";
}

// Le nom court, à défaut le nom.
QString nomCourt(const Machine &machine)
{
    return machine.nom_court.isEmpty() ? machine.nom : machine.nom_court;
}

// Un texte coupé en deux lignes au plus à la largeur, la seconde finie d'une ellipse.
QStringList deuxLignes(const QString &texte, const QFontMetrics &mesure, int largeur)
{
    // simplified() turns line breaks and runs of spaces into single spaces, so the wrapping below
    // deals with one continuous text. A blank note gives an empty list and takes no room on the
    // card.
    QStringList lignes;
    QString reste = texte.simplified();
    // At most two passes: the first takes the whole text if it fits or cuts a first line, the
    // second takes all that remains, elided if needed, and leaves the loop.
    while (!reste.isEmpty() && lignes.size() < 2) {
        if (lignes.size() == 1 || mesure.horizontalAdvance(reste) <= largeur) {
            lignes.append(lignes.size() == 1 ? mesure.elidedText(reste, Qt::ElideRight, largeur) : reste);
            break;
        }
        // Le plus long début qui tient, coupé à une espace quand il y en a une.
        qsizetype n = reste.size();
        // Stopping at one character guarantees progress even when the width is 0; otherwise an
        // empty line would be added and nothing consumed.
        while (n > 1 && mesure.horizontalAdvance(reste.left(n)) > largeur)
            --n;
        // Looks one character past the cut, so a word ending exactly there is kept whole. With
        // "tête bouchée" and n = 4, left(5) ends in a space at index 4 and the line is "tête". A
        // first word too long for the width has no space to cut at and is split inside.
        const qsizetype espace = reste.left(n + 1).lastIndexOf(u' ');
        if (espace > 0)
            n = espace;
        lignes.append(reste.left(n));
        // Trimming drops the space at the cut, which would otherwise indent the second line.
        reste = reste.mid(n).trimmed();
    }
    return lignes;
}

// Un choix d'état de la feuille : le point de sa couleur, son libellé, une coche quand il est choisi.
class Choix : public QAbstractButton
{
public:
    Choix(const QString &libelle, const QColor &point, std::function<void()> toucher, QWidget *parent = nullptr)
        : QAbstractButton(parent), _point(point)
    {
        setText(libelle);
        // Checkable so that isChecked() can carry the chosen look, while the empty
        // nextCheckState() stops a click from flipping it. The mark moves when
        // FeuilleEtat::_actualiser calls setChecked, so a click ignored during a save leaves the
        // display right.
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName(libelle);
        connect(this, &QAbstractButton::clicked, this, [toucher = std::move(toucher)] { toucher(); });
    }

    QSize sizeHint() const override { return {240, 48}; }

protected:
    // L'écran dit quel choix est coché.
    void nextCheckState() override {}

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool choisi = isChecked();
        const int trait = choisi ? 2 : 1;
        // A pen straddles its path, so the frame is pulled in by half its thickness, 0.5 px for
        // the thin border and 1 px for the chosen one, to keep the whole stroke inside the widget.
        const QRectF cadre = QRectF(rect()).adjusted(trait / 2.0, trait / 2.0, -trait / 2.0, -trait / 2.0);
        p.setPen(QPen(choisi ? couleurs::primaire : couleurs::regle, trait));
        // The chosen background wins over the hover tint.
        p.setBrush(choisi ? couleurs::fondClair : (underMouse() ? couleurs::page : QColor(Qt::white)));
        p.drawRect(cadre);
        p.setFont(policeOrvane(15));
        p.setPen(_point);
        const QRect zone = rect().adjusted(14, 0, -14, 0);
        p.drawText(zone, Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("●"));
        p.setPen(couleurs::texteFonce);
        p.setFont(policeOrvane(15, choisi ? QFont::Medium : QFont::Normal));
        // The label starts 24 px after the dot and stops 28 px short of the zone's right edge,
        // which leaves room for the 22 px check mark.
        p.drawText(zone.adjusted(24, 0, -28, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
        if (choisi) {
            const QIcon coche = iconeOrvane(QStringLiteral("check"), couleurs::primaire);
            coche.paint(&p, QRect(zone.right() - 22, (height() - 22) / 2, 22, 22));
        }
        // The dashed ring sits inside the border, so focus stays visible on a chosen entry too.
        if (hasFocus()) {
            p.setPen(QPen(couleurs::accent, 1, Qt::DashLine));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(rect()).adjusted(3.5, 3.5, -3.5, -3.5));
        }
    }

private:
    QColor _point;
};

// Une ligne d'encre ou de pièce : désignation, stock, étiquette d'état ; la toucher met en machine.
class LigneEncre : public QAbstractButton
{
public:
    explicit LigneEncre(const ArticleStock &article, QWidget *parent = nullptr) : QAbstractButton(parent)
    {
        // This text is not painted, because paintEvent is overridden; the labels below are what
        // the user sees.
        setText(article.designation);
        setAccessibleName(article.designation);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        auto *rangee = new QHBoxLayout(this);
        rangee->setContentsMargins(4, 10, 4, 10);
        rangee->setSpacing(12);
        auto *textes = new QVBoxLayout;
        textes->setSpacing(2);
        auto *titre = new QLabel(article.designation);
        titre->setTextFormat(Qt::PlainText);
        titre->setWordWrap(true);
        titre->setFont(policeOrvane(15, QFont::Medium));
        auto *stock = new QLabel(QStringLiteral("en stock : ") + Format::quantite(article.stock, article.unite));
        stock->setTextFormat(Qt::PlainText);
        stock->setFont(policeOrvane(13));
        teinter(stock, couleurs::texteGris);
        textes->addWidget(titre);
        textes->addWidget(stock);
        rangee->addLayout(textes, 1);
        rangee->addWidget(etiquetteEtat(article.etat), 0, Qt::AlignVCenter);
        // Without this the labels would receive the mouse themselves and the button would miss
        // hovers and clicks over its text. The loop has to come after the layouts are joined,
        // since that is when the labels become children of this button.
        for (QWidget *enfant : findChildren<QWidget *>())
            enfant->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    QSize sizeHint() const override { return layout()->sizeHint(); }
    bool hasHeightForWidth() const override { return true; }
    // A long designation wraps, so the row must grow as the width shrinks; the inner layout knows
    // by how much.
    int heightForWidth(int largeur) const override { return layout()->totalHeightForWidth(largeur); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Paints just the background; the child labels draw themselves on top of it.
        QPainter p(this);
        if (isDown())
            p.fillRect(rect(), couleurs::regle);
        else if (underMouse() || hasFocus())
            p.fillRect(rect(), couleurs::fondClair);
    }
};

QLabel *titreFeuille(const QString &texte)
{
    auto *titre = new QLabel(texte);
    titre->setTextFormat(Qt::PlainText);
    titre->setWordWrap(true);
    titre->setFont(policeOrvane(18, QFont::Medium));
    teinter(titre, couleurs::primaire);
    return titre;
}

} // namespace

// ---------------------------------------------------------------------------
// États et routines

EtatMachine etatMachine(const QString &statut)
{
    // The match is on exact codes, and whatever is neither "panne" nor "maintenance", an empty
    // status included, ends up as operational in green.
    if (statut == u"panne")
        return {QStringLiteral("en panne"), QStringLiteral("En panne"), couleurs::rouge};
    if (statut == u"maintenance")
        return {QStringLiteral("en maintenance"), QStringLiteral("En maintenance"), couleurs::ambre};
    return {QStringLiteral("opérationnelle"), QStringLiteral("Opérationnelle"), couleurs::vert};
}

// Services and machine are taken by value because a coroutine outlives the call expression that
// started it; a reference could dangle once it suspends. The builder lambda holds its own copies
// for the same reason.
QCoro::Task<bool> changerEtatMachine(QWidget *contexte, Services services, Machine machine)
{
    // Nommé avant l'attente : GCC 12 détruit mal les temporaires passés à une coroutine.
    ConstructeurVue feuille = [services, machine](QWidget *parent) { return new FeuilleEtat(services, machine, parent); };
    const QVariant valeur = co_await afficherFeuille(contexte, std::move(feuille));
    // The sheet closes with true after a save and false on cancel. An invalid QVariant also
    // converts to false, so a sheet closed without a value counts as nothing saved.
    co_return valeur.toBool();
}

// Returns nothing to the caller: the cards show no stock figure, and the sheet reloads its own
// list after a change.
QCoro::Task<> afficherEncresMachine(QWidget *contexte, Services services, Machine machine)
{
    ConstructeurVue feuille = [services, machine](QWidget *parent) {
        return new FeuilleEncres(services, machine, parent);
    };
    co_await afficherFeuille(contexte, std::move(feuille));
}

// ---------------------------------------------------------------------------
// Page

EcranMachines::EcranMachines(Services services, QWidget *parent)
    : QWidget(parent), _services(services)
{
    setObjectName(QStringLiteral("ecranMachines"));
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    // The lambda reads _chargeur when the action fires, not when it is created, which is why it
    // can be set up before the loader exists.
    _actualiser = actionActualiser(this, FondEnTete::clair, [this] {
        if (_chargeur)
            _chargeur->recharger();
    });
    colonne->addWidget(new BarreDetail(QStringLiteral("machines"), std::nullopt, {_actualiser}));

    Orvane *orvane = _services.orvane;
    // Both pointers are copied into the mutable lambda below, and those copies live from one load
    // to the next. They fall back to null if the widgets are destroyed, and the next load then
    // builds new ones.
    QPointer<QScrollArea> vue;
    QPointer<GrilleMachines> grille;
    auto *chargeur = new Chargeur<QList<Machine>>(
        [orvane] { return orvane->machines(); },
        [this, vue, grille](QWidget *parent, const QList<Machine> &machines,
                            ChargeurEtat::Rechargement recharger) mutable -> QWidget * {
            // Un rechargement donne ses machines à la grille déjà montrée.
            if (vue && grille) {
                // Keeping the same grid and scroll area preserves the scroll position and the
                // current card across a reload.
                grille->definirMachines(machines);
                return vue;
            }
            vue = new QScrollArea(parent);
            vue->setWidgetResizable(true);
            vue->setFrameShape(QFrame::NoFrame);
            auto *contenu = new QWidget;
            auto *marges = new QVBoxLayout(contenu);
            marges->setContentsMargins(16, 16, 16, 16);
            // The grid receives the loader's reload callback so it can ask for fresh machines
            // after a saved state.
            grille = new GrilleMachines(_services, machines, std::move(recharger));
            marges->addWidget(grille);
            // Takes up the spare height, so a short grid stays at the top instead of being
            // stretched.
            marges->addStretch(1);
            vue->setWidget(contenu);
            return vue;
        });
    _chargeur = chargeur;
    colonne->addWidget(chargeur, 1);
}

// ---------------------------------------------------------------------------
// Grille

GrilleMachines::GrilleMachines(Services services, QList<Machine> machines, Rechargement recharger, QWidget *parent)
    : QWidget(parent), _services(services), _machines(std::move(machines)), _recharger(std::move(recharger))
{
    setObjectName(QStringLiteral("grilleMachines"));
    // Without tracking, move events arrive only while a button is held, and hover effects would
    // not work.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    QSizePolicy politique = sizePolicy();
    // The grid has no child layout, so this flag is what tells the parent layout to ask
    // heightForWidth().
    politique.setHeightForWidth(true);
    setSizePolicy(politique);
    // A change of session can add or remove the ink button on the cards, which alters their
    // height, so a mere repaint would not be enough.
    if (_services.session)
        connect(_services.session, &Session::change, this, [this] { _redisposer(); });
    _redisposer();
}

void GrilleMachines::definirMachines(QList<Machine> machines)
{
    _machines = std::move(machines);
    // Keeps the keyboard position within the new list: going from 5 machines to 3 with card 4
    // current moves it to 2. An empty list gives 0, a position that points at no card, hence the
    // index checks elsewhere.
    _courante = std::clamp<qsizetype>(_courante, 0, std::max<qsizetype>(_machines.size() - 1, 0));
    // The old index may now designate another machine; the next mouse move finds the hovered card
    // again.
    _survolee = -1;
    _redisposer();
}

bool GrilleMachines::peutChangerEtat() const
{
    // No session, or nobody signed in, means no right.
    const std::optional<modeles::Moi> moi = _services.session ? _services.session->moi() : std::nullopt;
    return moi && moi->peut(QStringLiteral("etat_machines"));
}

bool GrilleMachines::peutCharger() const
{
    const std::optional<modeles::Moi> moi = _services.session ? _services.session->moi() : std::nullopt;
    return moi && peutMettreEnMachine(*moi);
}

QStringList GrilleMachines::textes(const Machine &machine)
{
    // Full texts in display order, before any shortening. textesCarte returns what was actually
    // laid out, which depends on the width and the user's rights.
    QStringList liste{nomCourt(machine), QStringLiteral("● ") + etatMachine(machine.statut).carte};
    if (noteMontree(machine))
        liste.append(machine.note_statut);
    liste.append(QString::number(machine.file_attente));
    liste.append(texteLegende(machine.file_attente));
    const QString temps = texteTemps(machine);
    if (!temps.isEmpty())
        liste.append(temps);
    return liste;
}

// Works in two passes: first it shortens the texts and adds up each card's own height, then it
// pairs the cards into rows and places them. It stores nothing in the grid, which lets
// heightForWidth try widths other than the current one.
QList<GrilleMachines::Carte> GrilleMachines::_disposer(int largeur) const
{
    QList<Carte> cartes;
    // At a width of 388, a card gets (388 - 8) / 2 = 190 px and its text 190 - 28 = 162 px. The
    // floors at 0 keep very narrow widths from producing negative sizes.
    const int largeurCarte = std::max(0, (largeur - ecartCartes) / 2);
    const int interieur = std::max(0, largeurCarte - 2 * margeCarte);
    const bool encres = peutCharger();
    const QFontMetrics nom(policeNom()), etat(policeEtat()), gris(policeGrise()), file(policeFile());
    QList<int> hauteurs;
    for (const Machine &m : _machines) {
        Carte c;
        c.nom = nom.elidedText(nomCourt(m), Qt::ElideRight, interieur);
        const EtatMachine e = etatMachine(m.statut);
        c.etat = etat.elidedText(QStringLiteral("● ") + e.carte, Qt::ElideRight, interieur);
        c.couleur = e.couleur;
        if (noteMontree(m))
            c.note = deuxLignes(m.note_statut, gris, interieur);
        c.file = QString::number(m.file_attente);
        c.legende = gris.elidedText(texteLegende(m.file_attente), Qt::ElideRight, interieur);
        c.temps = gris.elidedText(texteTemps(m), Qt::ElideRight, interieur);
        // This sum follows the vertical steps of paintEvent line by line: the gaps of 4 and 10
        // appear in both places and must change together, or texts would run into the button or
        // out of the card.
        int h = margeCarte + nom.height() + 4 + etat.height();
        if (!c.note.isEmpty())
            h += 4 + int(c.note.size()) * gris.height();
        h += 10 + file.height() + gris.height();
        if (!c.temps.isEmpty())
            h += 4 + gris.height();
        if (encres)
            h += 12 + hauteurBoutonEncres;
        h += margeCarte;
        hauteurs.append(h);
        cartes.append(c);
    }
    // Deux cartes par rangée, de la hauteur de la plus haute des deux.
    int y = 0;
    for (qsizetype i = 0; i < cartes.size(); i += 2) {
        // An odd last card has no neighbour, which counts as 0, so it keeps its own height. With 5
        // machines the rows are 0-1, 2-3 and 4.
        const int hauteur = std::max(hauteurs.at(i), i + 1 < cartes.size() ? hauteurs.at(i + 1) : 0);
        for (qsizetype j = i; j < std::min<qsizetype>(i + 2, cartes.size()); ++j) {
            Carte &c = cartes[j];
            // j - i is 0 or 1, giving the left or right column; at a width of 388 the second
            // column starts at x = 198.
            const int x = (j - i) * (largeurCarte + ecartCartes);
            c.rect = QRect(x, y, largeurCarte, hauteur);
            // Measured up from the bottom of the shared row height, so the buttons of two
            // neighbours line up even if one card has a note. Without the right to load, the
            // rectangle stays null, and painting, hit testing and textesCarte rely on that to
            // leave the button out.
            if (encres)
                c.encres = QRect(x + margeCarte, y + hauteur - margeCarte - hauteurBoutonEncres, interieur,
                                 hauteurBoutonEncres);
        }
        y += hauteur + ecartCartes;
    }
    return cartes;
}

void GrilleMachines::_redisposer()
{
    _cartes = _disposer(width());
    // New content can change the height needed, so the parent layout must ask again; update()
    // alone would repaint at the old size.
    updateGeometry();
    update();
}

int GrilleMachines::heightForWidth(int largeur) const
{
    // Computed afresh, since _cartes holds the layout for the present width and not for the one
    // asked about.
    const QList<Carte> cartes = _disposer(largeur);
    int bas = 0;
    for (const Carte &c : cartes)
        bas = std::max(bas, c.rect.bottom() + 1);
    return bas;
}

QSize GrilleMachines::sizeHint() const
{
    const int largeur = width() > 0 ? width() : 388;
    return {largeur, heightForWidth(largeur)};
}

QSize GrilleMachines::minimumSizeHint() const
{
    // Leaves 40 px of text per card: 2 × (28 + 40) + 8 = 144 px wide.
    return {2 * (2 * margeCarte + 40) + ecartCartes, heightForWidth(width() > 0 ? width() : 388)};
}

void GrilleMachines::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Rebuilds the rectangles without calling updateGeometry(), as _redisposer would, because the
    // new size has just come from the layout.
    _cartes = _disposer(width());
}

QRect GrilleMachines::rectCarte(qsizetype index) const
{
    // A null rectangle answers an index out of range; rectEncres also returns one when the card
    // has no ink button.
    return index >= 0 && index < _cartes.size() ? _cartes.at(index).rect : QRect();
}

QRect GrilleMachines::rectEncres(qsizetype index) const
{
    return index >= 0 && index < _cartes.size() ? _cartes.at(index).encres : QRect();
}

QStringList GrilleMachines::textesCarte(qsizetype index) const
{
    if (index < 0 || index >= _cartes.size())
        return {};
    const Carte &c = _cartes.at(index);
    QStringList liste{c.nom, c.etat};
    // The note contributes zero, one or two entries, so the position of the later texts in the
    // list varies.
    liste += c.note;
    liste << c.file << c.legende;
    if (!c.temps.isEmpty())
        liste.append(c.temps);
    if (!c.encres.isNull())
        liste.append(QStringLiteral("encres et pièces"));
    return liste;
}

void GrilleMachines::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Read once per paint: a user who may not change states gets no hover tint on cards.
    const bool touchable = peutChangerEtat();
    const QFontMetrics nom(policeNom()), etat(policeEtat()), gris(policeGrise()), file(policeFile());
    for (qsizetype i = 0; i < _cartes.size(); ++i) {
        const Carte &c = _cartes.at(i);
        // The card and its button are never tinted together; over the button, the button alone
        // reacts.
        const bool survolee = touchable && i == _survolee && !_survolEncres;
        p.setPen(QPen(couleurs::regle, 1));
        p.setBrush(survolee ? couleurs::page : QColor(Qt::white));
        // The half-pixel inset puts the 1 px line on pixel centres, which keeps it sharp under
        // antialiasing.
        p.drawRect(QRectF(c.rect).adjusted(0.5, 0.5, -0.5, -0.5));
        if (hasFocus() && i == _courante) {
            p.setPen(QPen(couleurs::accent, 2));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(c.rect).adjusted(1, 1, -1, -1));
        }
        const int x = c.rect.x() + margeCarte;
        const int largeur = c.rect.width() - 2 * margeCarte;
        int y = c.rect.y() + margeCarte;
        // Draws one line at y and then moves y down by that line's height. As y is captured by
        // reference, the order of the calls below is the order on the card.
        const auto ligne = [&](const QString &texte, const QFont &police, const QFontMetrics &mesure, const QColor &couleur) {
            p.setFont(police);
            p.setPen(couleur);
            p.drawText(QRect(x, y, largeur, mesure.height()), Qt::AlignLeft | Qt::AlignVCenter, texte);
            y += mesure.height();
        };
        ligne(c.nom, policeNom(), nom, couleurs::texteFonce);
        y += 4;
        ligne(c.etat, policeEtat(), etat, c.couleur);
        if (!c.note.isEmpty()) {
            y += 4;
            for (const QString &morceau : c.note)
                ligne(morceau, policeGrise(), gris, couleurs::texteGris);
        }
        y += 10;
        ligne(c.file, policeFile(), file, couleurs::primaire);
        ligne(c.legende, policeGrise(), gris, couleurs::texteGris);
        if (!c.temps.isEmpty()) {
            y += 4;
            ligne(c.temps, policeGrise(), gris, couleurs::texteGris);
        }
        if (!c.encres.isNull()) {
            const bool survol = i == _survolee && _survolEncres;
            p.setPen(QPen(couleurs::primaire, 1));
            p.setBrush(survol ? couleurs::fondClair : QColor(Qt::white));
            p.drawRect(QRectF(c.encres).adjusted(0.5, 0.5, -0.5, -0.5));
            const QString texte = QStringLiteral("encres et pièces");
            const QFontMetrics mesure(policeBouton());
            // 18 px of icon, 6 of gap, then the text, centred as a block but never closer than 6
            // px to the left edge. For a 162 px button and a 110 px text: 134 in all, so it starts
            // 14 px in.
            const int largeurTexte = 18 + 6 + mesure.horizontalAdvance(texte);
            const int debut = c.encres.x() + std::max(6, (c.encres.width() - largeurTexte) / 2);
            iconeOrvane(QStringLiteral("water_drop"), couleurs::primaire)
                .paint(&p, QRect(debut, c.encres.center().y() - 9, 18, 18));
            p.setFont(policeBouton());
            p.setPen(couleurs::primaire);
            // The text is shortened to 6 px less than its rectangle, which keeps the ellipsis off
            // the right border.
            p.drawText(QRect(debut + 24, c.encres.y(), c.encres.right() - debut - 24, c.encres.height()),
                       Qt::AlignLeft | Qt::AlignVCenter, mesure.elidedText(texte, Qt::ElideRight, c.encres.right() - debut - 30));
        }
    }
}

// Cards do not overlap, so the first hit is the right one; the gaps between them give -1.
qsizetype GrilleMachines::_carteSous(const QPoint &point) const
{
    for (qsizetype i = 0; i < _cartes.size(); ++i)
        if (_cartes.at(i).rect.contains(point))
            return i;
    return -1;
}

void GrilleMachines::mouseMoveEvent(QMouseEvent *event)
{
    const qsizetype sous = _carteSous(event->position().toPoint());
    // A null rectangle contains no point, so a user without the right to load can never be over
    // the button here.
    const bool encres = sous >= 0 && _cartes.at(sous).encres.contains(event->position().toPoint());
    // Moves inside the same zone change nothing, so the cursor and the repaint are skipped.
    if (sous != _survolee || encres != _survolEncres) {
        _survolee = sous;
        _survolEncres = encres;
        const bool main = encres || (sous >= 0 && peutChangerEtat());
        setCursor(main ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void GrilleMachines::leaveEvent(QEvent *event)
{
    _survolee = -1;
    _survolEncres = false;
    update();
    QWidget::leaveEvent(event);
}

void GrilleMachines::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    const QPoint point = event->position().toPoint();
    const qsizetype index = _carteSous(point);
    if (index < 0)
        return;
    // A click also moves the keyboard position, so the arrows carry on from the card last touched.
    _courante = index;
    // The button lies inside the card, so it has to be tested first.
    if (_cartes.at(index).encres.contains(point))
        _encres(index);
    else
        _toucher(index);
}

void GrilleMachines::keyPressEvent(QKeyEvent *event)
{
    if (_machines.isEmpty())
        return QWidget::keyPressEvent(event);
    qsizetype suivante = _courante;
    switch (event->key()) {
    // Cards are numbered row by row, two per row: left and right step by 1, up and down by 2.
    // Right from card 1 therefore goes to card 2, at the start of the next row.
    case Qt::Key_Left: suivante = _courante - 1; break;
    case Qt::Key_Right: suivante = _courante + 1; break;
    case Qt::Key_Up: suivante = _courante - 2; break;
    case Qt::Key_Down: suivante = _courante + 2; break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        _toucher(_courante);
        return;
    case Qt::Key_E:
        _encres(_courante);
        return;
    default:
        return QWidget::keyPressEvent(event);
    }
    // A step outside the list is ignored and does not wrap: with 5 machines, Down goes from 2 to 4
    // but does nothing from 3.
    if (suivante >= 0 && suivante < _machines.size()) {
        _courante = suivante;
        update();
    }
}

void GrilleMachines::_toucher(qsizetype index)
{
    // Mouse and keyboard both come through here without having checked the right, so it is checked
    // at this point.
    if (!peutChangerEtat() || index < 0 || index >= _machines.size())
        return;
    // The task is not awaited; it runs on by itself and handles its own exceptions. It receives a
    // copy of the machine, so a reload that replaces _machines while the sheet is open does not
    // disturb it.
    _changerEtat(this, _machines.at(index));
}

void GrilleMachines::_encres(qsizetype index)
{
    if (!peutCharger() || index < 0 || index >= _machines.size())
        return;
    afficherEncresMachine(this, _services, _machines.at(index));
}

QCoro::Task<> GrilleMachines::_changerEtat(QPointer<GrilleMachines> grille, Machine machine)
{
    try {
        // Copied before the wait, so the call does not go through a grid that may be gone by then.
        const Rechargement recharger = grille->_recharger;
        const bool enregistre = co_await changerEtatMachine(grille, grille->_services, std::move(machine));
        // Cancelling leaves the displayed machines as they are and costs no request.
        if (enregistre && grille && recharger)
            co_await recharger();
    } catch (...) {
        // With the grid gone there is nowhere to show the error, so it is dropped.
        if (grille)
            afficherErreur(grille, std::current_exception());
    }
}

// ---------------------------------------------------------------------------
// Feuille d'état

FeuilleEtat::FeuilleEtat(Services services, Machine machine, QWidget *parent)
    : QWidget(parent), _services(services), _machine(std::move(machine)), _statut(_machine.statut),
      _titre(titreFeuille(QStringLiteral("état · ") + nomCourt(_machine).toLower())), _blocNote(new QWidget),
      _note(new QLineEdit), _compteur(nullptr),
      _vitesse(new ChampNombre({.libelle = QStringLiteral("Vitesse d’impression (m²/h)"),
                                .suffixe = QStringLiteral("m²/h"),
                                .aide = QStringLiteral(
                                    "En production courante : sert à estimer le temps d’impression des travaux")})),
      _enregistrer(boutonRempli(QStringLiteral("Enregistrer"))), _annuler(boutonContour(QStringLiteral("Annuler")))
{
    // The initialisers read _machine because the parameter has been moved from. Members are built
    // in declaration order, so _machine must stay declared before _statut and _titre.
    setObjectName(QStringLiteral("feuilleEtat"));
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(20, 20, 20, 20);
    colonne->setSpacing(10);
    colonne->addWidget(_titre);

    for (const char *code : {"ok", "maintenance", "panne"}) {
        const QString statut = QString::fromLatin1(code);
        const EtatMachine e = etatMachine(statut);
        auto *choix = new Choix(e.feuille, e.couleur, [this, statut] { choisir(statut); });
        // _actualiser compares this property with _statut to decide which entry is checked.
        choix->setProperty("statut", statut);
        _choix.append(choix);
        colonne->addWidget(choix);
    }

    _note->setObjectName(QStringLiteral("precision"));
    // The same limit is written as "/200" in the counter of _actualiser; the two must agree.
    _note->setMaxLength(200);
    _note->setText(_machine.note_statut.left(200));
    ChampDecore *champNote = decorationChamp(_note, QStringLiteral("Précision (facultatif)"),
                                             {.aide = QString(), .exemple = QStringLiteral("Ex. : tête bouchée, technicien appelé")});
    // The field's help label, empty at first, is reused as the character counter.
    _compteur = champNote->aide();
    _compteur->setAlignment(Qt::AlignRight);
    auto *colonneNote = new QVBoxLayout(_blocNote);
    colonneNote->setContentsMargins(0, 0, 0, 0);
    colonneNote->addWidget(champNote);
    colonne->addWidget(_blocNote);
    // Connected once the initial text is set and _compteur assigned: _actualiser writes to the
    // counter, which was still null when setText ran above.
    connect(_note, &QLineEdit::textChanged, this, [this] { _actualiser(); });

    // Sans espaces de groupe : une vitesse de quatre chiffres reste lisible par Format::lire.
    if (_machine.vitesse_m2_h)
        _vitesseInitiale = Format::nombre(_machine.vitesse_m2_h).remove(QRegularExpression(QStringLiteral("\\s")));
    // Stays empty when no speed is known. The text is kept so that _enregistrerEtat can tell
    // whether the user edited the field.
    _vitesse->definirTexte(_vitesseInitiale);
    colonne->addWidget(_vitesse);

    colonne->addSpacing(6);
    colonne->addWidget(_enregistrer);
    colonne->addWidget(_annuler);
    connect(_enregistrer, &QPushButton::clicked, this, [this] { _enregistrerEtat(this); });
    connect(_annuler, &QPushButton::clicked, this, [this] { fermerFormulaire(this, false); });
    // Brings the check marks, the note's visibility and the counter in line with the machine's
    // present state.
    _actualiser();
}

void FeuilleEtat::choisir(const QString &statut)
{
    // While a save is under way the choice is frozen, so the screen keeps showing the status that
    // was sent.
    if (_occupe)
        return;
    _statut = statut;
    _actualiser();
}

// Derives the whole look of the sheet from _statut, _occupe and the note's length. Code that
// changes one of them calls this afterwards instead of adjusting widgets itself.
void FeuilleEtat::_actualiser()
{
    for (QAbstractButton *choix : std::as_const(_choix)) {
        choix->setChecked(choix->property("statut").toString() == _statut);
        choix->setEnabled(!_occupe);
        choix->update();
    }
    // The note is hidden, not cleared: going to "ok" and back to "panne" finds the typed text
    // again.
    _blocNote->setVisible(_statut != u"ok");
    _compteur->setText(QString::number(_note->text().size()) + QStringLiteral("/200"));
    const bool panne = _statut == u"panne";
    _enregistrer->setText(panne ? QStringLiteral("Signaler la panne") : QStringLiteral("Enregistrer"));
    // Le rouge des tons pour annoncer une panne.
    _enregistrer->setStyleSheet(panne ? QStringLiteral("QPushButton { background: %1; color: white; border-color: %1; }"
                                                       "QPushButton:disabled { background: %2; color: white; }")
                                            .arg(couleurs::rouge.name(), couleurs::bordure.name())
                                      : QString());
    _enregistrer->setEnabled(!_occupe);
    _annuler->setEnabled(!_occupe);
}

QCoro::Task<> FeuilleEtat::_enregistrerEtat(QPointer<FeuilleEtat> feuille)
{
    // Stops a second save from starting while the first is waiting for its answer.
    if (!feuille || feuille->_occupe)
        co_return;
    const QString texte = feuille->_vitesse->texte().trimmed();
    const std::optional<double> lue = Format::lire(texte);
    // An empty field is accepted, since the speed is optional. Text that cannot be read as a
    // number, zero and negative values are refused here, before the sheet is locked.
    if (!texte.isEmpty() && (!lue || *lue <= 0)) {
        afficherMessage(feuille, QStringLiteral("Indiquez la vitesse en m² par heure (ex. 45)."), true);
        co_return;
    }
    const QString statut = feuille->_statut;
    // A machine set to "ok" is sent with an empty note, even if the hidden field still holds text.
    const QString note = statut == u"ok" ? QString() : feuille->_note->text().trimmed();
    // Un champ laissé tel quel n'envoie rien : la vitesse écrite arrondie ne remplace pas la vraie.
    std::optional<double> vitesse;
    // Retyping the same number in another form changes the text but not the value, and the last
    // comparison keeps it from being sent.
    if (lue && texte != feuille->_vitesseInitiale && lue != feuille->_machine.vitesse_m2_h)
        vitesse = lue;
    const qint64 id = feuille->_machine.id;
    Orvane *orvane = feuille->_services.orvane;

    feuille->_occupe = true;
    feuille->_actualiser();
    // Unlocks the sheet on the ways out below, a failed request included, so the user can correct
    // and try again. The guarded pointer makes it do nothing if the sheet was destroyed during the
    // wait.
    auto liberer = qScopeGuard([feuille] {
        if (feuille) {
            feuille->_occupe = false;
            feuille->_actualiser();
        }
    });
    try {
        co_await orvane->changerEtatMachine(id, statut, note, vitesse);
        if (!feuille)
            co_return;
        // Le message va sur la fenêtre : il reste après la fermeture de la feuille.
        QWidget *fenetre = feuille->window();
        // The window is fetched before closing because the sheet may not outlive it. Dismissing
        // the guard leaves the buttons locked while the sheet closes, which rules out a second
        // save.
        liberer.dismiss();
        // This true travels back through changerEtatMachine to the grid and triggers its reload.
        fermerFormulaire(feuille, true);
        afficherMessage(fenetre, statut == u"panne"
                                     ? QStringLiteral("Panne signalée : la direction et la production sont prévenues.")
                                     : QStringLiteral("État de la machine mis à jour."));
    } catch (...) {
        if (feuille)
            afficherErreur(feuille, std::current_exception());
    }
}

// ---------------------------------------------------------------------------
// Feuille des encres et pièces

FeuilleEncres::FeuilleEncres(Services services, Machine machine, QWidget *parent)
    : QWidget(parent), _services(services), _machine(std::move(machine)),
      _titre(titreFeuille(QStringLiteral("encres et pièces · ") + nomCourt(_machine).toLower())),
      _texte(new QLabel(QStringLiteral("Touchez ce que vous venez de mettre en machine : cartouche, tête ou cartouche "
                                       "de maintenance changée, bouteille ou bidon versé."))),
      _defilement(new QScrollArea), _liste(new QWidget), _colonneListe(new QVBoxLayout(_liste)),
      _fermer(boutonContour(QStringLiteral("Fermer")))
{
    setObjectName(QStringLiteral("feuilleEncres"));
    _texte->setWordWrap(true);
    _texte->setTextFormat(Qt::PlainText);
    _texte->setFont(policeOrvane(14));
    teinter(_texte, couleurs::texteGris);
    _colonneListe->setContentsMargins(0, 0, 0, 0);
    _colonneListe->setSpacing(0);
    _defilement->setWidget(_liste);
    _defilement->setWidgetResizable(true);
    _defilement->setFrameShape(QFrame::NoFrame);
    // Rows wrap to the available width, so scrolling is vertical only.
    _defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(20, 20, 20, 20);
    colonne->setSpacing(10);
    colonne->addWidget(_titre);
    colonne->addWidget(_texte);
    // The list takes the spare height, while the title, the text and the button keep theirs.
    colonne->addWidget(_defilement, 1);
    colonne->addWidget(_fermer);
    connect(_fermer, &QPushButton::clicked, this, [this] { fermerFormulaire(this); });
    _montrerListe();
}

QList<ArticleStock> FeuilleEncres::encresDe(const QList<ArticleStock> &articles, qint64 machine)
{
    QList<ArticleStock> encres;
    for (const ArticleStock &a : articles)
        if (a.forme == u"encre" && a.machine == machine)
            encres.append(a);
    // The order goes by character code: capitals come before lower case, and an accented initial
    // such as "É" after "Z". Being stable, the sort leaves articles of equal designation in the
    // order received.
    std::stable_sort(encres.begin(), encres.end(), [](const ArticleStock &a, const ArticleStock &b) {
        return QString::compare(a.designation, b.designation, Qt::CaseSensitive) < 0;
    });
    return encres;
}

QString FeuilleEncres::texteErreur() const
{
    return _erreur.value_or(QString());
}

void FeuilleEncres::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget can be shown several times, for instance after its window was hidden; the flag
    // limits this load to the first.
    if (!_demarre) {
        _demarre = true;
        _charger(this);
    }
}

int FeuilleEncres::heightForWidth(int largeur) const
{
    const QMargins m = layout()->contentsMargins();
    const int interieur = std::max(0, largeur - m.left() - m.right());
    const int espacement = layout()->spacing();
    // A scroll area does not report the full height of its content, so the list is measured
    // directly at the inner width, without which a long list would get too little room.
    const int liste = _liste->layout()->hasHeightForWidth() ? _liste->layout()->totalHeightForWidth(interieur)
                                                             : _liste->sizeHint().height();
    const int naturelle = m.top() + _titre->heightForWidth(interieur) + espacement + _texte->heightForWidth(interieur)
                          + espacement + liste + espacement + _fermer->sizeHint().height() + m.bottom();
    const QWidget *fenetre = window();
    // In a window 1000 px high the sheet stops at 850 px and the list scrolls beyond that. When
    // the sheet is itself the window there is nothing to compare with, and its natural height
    // stands.
    const int plafond = fenetre && fenetre != this ? int(fenetre->height() * 0.85) : naturelle;
    return std::min(naturelle, plafond);
}

void FeuilleEncres::_montrerListe()
{
    // La liste est refaite d'un bloc : elle n'a ni saisie ni attente à garder.
    for (QWidget *ancien : _liste->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        ancien->hide();
        // Detaching takes the old widget out of the layout and out of the next findChildren at
        // once, while deleteLater() waits until no event handler can still be running in it.
        ancien->setParent(nullptr);
        ancien->deleteLater();
    }
    // These pointers refer to the widgets just discarded, so they are reset before new ones are
    // stored.
    _lignes.clear();
    _erreurTexte = nullptr;

    if (!_charge) {
        auto *attente = new QWidget;
        auto *centre = new QHBoxLayout(attente);
        centre->setContentsMargins(0, 16, 0, 16);
        centre->addStretch(1);
        centre->addWidget(new IndicateurChargement);
        centre->addStretch(1);
        _colonneListe->addWidget(attente);
    } else if (_erreur) {
        // The error is tested before the empty list: a failed load also leaves _articles empty and
        // would otherwise read as a machine without inks.
        _erreurTexte = new QLabel(*_erreur);
        _erreurTexte->setTextFormat(Qt::PlainText);
        _erreurTexte->setWordWrap(true);
        _erreurTexte->setFont(policeOrvane(14));
        teinter(_erreurTexte, couleurs::texteGris);
        _colonneListe->addWidget(_erreurTexte);
    } else if (_articles.isEmpty()) {
        _colonneListe->addWidget(new Vide(QStringLiteral("Aucune encre ni pièce pour cette machine.\n"
                                                         "Ajoutez-les dans Stock → paramétrage des articles."),
                                          QStringLiteral("water_drop")));
    } else {
        for (qsizetype i = 0; i < _articles.size(); ++i) {
            // Separators go between rows, not before the first: 3 articles give 2.
            if (i > 0)
                _colonneListe->addWidget(separateur());
            auto *ligne = new LigneEncre(_articles.at(i));
            // The click handler keeps its own copy, because _articles is replaced on the next
            // load.
            const ArticleStock article = _articles.at(i);
            connect(ligne, &QAbstractButton::clicked, this, [this, article] { _mettre(this, article); });
            _colonneListe->addWidget(ligne);
            _lignes.append(ligne);
        }
    }
    // Loading, error and list states differ in height, so the parent has to measure again.
    updateGeometry();
}

// The sheet must exist on entry, as it is used before the first wait; showEvent passes itself and
// _mettre tests its pointer first.
QCoro::Task<> FeuilleEncres::_charger(QPointer<FeuilleEncres> feuille)
{
    // Numbers this load. If a second one starts while the first waits, the counter goes from 1 to
    // 2, and the first answer, still holding 1, is discarded below instead of overwriting the
    // newer list.
    const quint64 generation = ++feuille->_generation;
    feuille->_charge = false;
    feuille->_montrerListe();
    Orvane *orvane = feuille->_services.orvane;
    const qint64 machine = feuille->_machine.id;
    // Results are held in locals until the sheet is known to be alive and the load still current.
    std::optional<QList<ArticleStock>> articles;
    std::optional<QString> erreur;
    try {
        articles = encresDe(co_await orvane->articles(), machine);
    } catch (...) {
        // A load error is shown in the list's place rather than as a message, so it stays readable
        // until the next load.
        erreur = messageErreur(std::current_exception());
    }
    if (!feuille || generation != feuille->_generation)
        co_return;
    // On failure the earlier articles are dropped too, so rows with outdated stock do not remain.
    feuille->_articles = articles.value_or(QList<ArticleStock>());
    feuille->_erreur = erreur;
    feuille->_charge = true;
    feuille->_montrerListe();
}

QCoro::Task<> FeuilleEncres::_mettre(QPointer<FeuilleEncres> feuille, ArticleStock article)
{
    try {
        // False means nothing was recorded, and the list stays as it is without a new request.
        const bool enregistre = co_await mettreEnMachine(feuille, feuille->_services, std::move(article));
        // La liste relue montre le nouveau stock.
        if (enregistre && feuille)
            co_await _charger(feuille);
    } catch (...) {
        if (feuille)
            afficherErreur(feuille, std::current_exception());
    }
}
