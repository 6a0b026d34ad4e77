// Le planning des congés : la grille d'un mois, peinte d'un bloc (les noms à gauche, les
// jours qui défilent), et l'onglet qui la charge mois par mois.

#include "ecrans/conges.h"

#include "api/orvane.h"
#include "bureau.h"
#include "ecrans/conges_p.h"
#include "push.h"
#include "theme.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"
#include "widgets/disposition_flux.h"

#include <QEvent>
#include <QHash>
#include <QPaintEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <vector>

using modeles::Conge;
using modeles::JourPlanning;
using modeles::Personne;
using modeles::PersonnePlanning;
using modeles::PlanningConges;
using namespace conges;

namespace {

// Paints one month of leave as a grid and wraps it in a tab that moves from month to month. When a
// planning arrives, _calculer turns it into caches: the lines, their y offsets, one Case per line
// and day, the local dates and the day letters. Two child widgets, the fixed column of names and
// the scrolling days, paint from these caches, and the bubble, the click message and caseDe read
// the same ones, so what is painted and what is told agree. The tab holds the current month, which
// is both what is asked of the server and the key of its loader.
constexpr int largeurJour = 30;
constexpr int hauteurEntete = 42;
constexpr int hauteurRole = 26;
constexpr int hauteurPersonne = 34;
// Space left above and below a leave bar: in a person's line of 34, the bar is 34 - 2 × 6 = 22
// high.
constexpr int margeCase = 6;

// The legend of the tab uses these same constants, so a colour changed here changes in the grid
// and in its key together.
const QColor couleurApprouve{0x1C, 0x90, 0xBF};
const QColor couleurAttente{0xF2, 0xCF, 0x6B};
// Also the pen of the grid's rules and of its outer frame, so a vertical rule does not stand out
// inside a non-working column.
const QColor couleurChome{0xD3, 0xE4, 0xEC};
const QColor couleurAujourdhui{0x14, 0x72, 0x9A};
const QColor couleurRole{0xF4, 0xF8, 0xFA};

// Day 1 exists in each month, so adding months to it never shortens the day: 31 January plus one
// month would give the end of February. It also gives one single key value per month.
QDate premierDuMois(const QDate &jour)
{
    return QDate(jour.year(), jour.month(), 1);
}

} // namespace

// ---------------------------------------------------------------------------
// Cases

QList<GrillePlanning::Ligne> GrillePlanning::lignesDe(const QList<PersonnePlanning> &personnes)
{
    // Un titre à chaque changement de rôle, sans tri : un rôle qui revient plus loin a un second titre.
    QList<Ligne> lignes;
    // Empty until the first person, which is not the same as an empty role name: the first person
    // gets a heading even when role_nom is empty. Roles A, A, B, A give three headings and four
    // names, so seven lines.
    std::optional<QString> precedent;
    for (const PersonnePlanning &p : personnes) {
        if (!precedent || *precedent != p.role_nom) {
            lignes.append({p.role_nom, std::nullopt});
            precedent = p.role_nom;
        }
        // A person's line has an empty role. The rest of the grid tells the two kinds of line
        // apart by whether personne is set, not by the role text.
        lignes.append({QString(), p.personne});
    }
    return lignes;
}

// Reduces a leave to plain dates and half-day numbers, 0 for the morning and 1 for the afternoon.
// The end is inclusive: a leave that ends at noon has 0, its last covered half being the morning.
// The rank is the place of the leave in the caller's list and is what a Case keeps, so it must be
// read back against that same list.
GrillePlanning::Periode GrillePlanning::_periode(const Conge &conge, int rang)
{
    // Les bornes de Conge::couvre : le début au matin ou l'après-midi, la fin à midi ou le soir.
    // Les dates sont lues une fois ici : relire l'heure locale à chaque case coûte cher.
    Periode p{rang, {}, {}, conge.debut_apres_midi ? 1 : 0, conge.fin_midi ? 0 : 1};
    // With one bound absent both dates stay invalid, and _case skips such a period through its
    // isValid tests.
    if (conge.debut && conge.fin) {
        p.debut = conge.debut->date();
        p.fin = conge.fin->date();
    }
    return p;
}

// Works on dates already converted by the caller, because it runs once per person with leave and
// per day. What it returns is small: the rank of the leave and the two halves, with a negative
// rank standing for no leave. Colour and text are left to _completer.
GrillePlanning::Case GrillePlanning::_case(const JourPlanning &jour, const QDate &date, const QList<Periode> &periodes)
{
    Case c;
    // Le premier congé qui touche le jour, demi-journées ignorées (Conge::touche).
    const Periode *trouve = nullptr;
    // The order of the list decides which leave the cell keeps when several touch the same day.
    for (const Periode &p : periodes) {
        if (p.debut.isValid() && p.fin.isValid() && p.debut <= date && date <= p.fin) {
            trouve = &p;
            break;
        }
    }
    if (!trouve)
        return c;
    // Set before the test on the working day, so that a Sunday inside a leave still knows its
    // leave and can show its bubble, though neither half is coloured.
    c.conge = trouve->conge;
    // Un jour chômé ne se colore jamais. Sinon, la moitié gauche se colore quand le congé
    // couvre 9 h, la droite quand il couvre 15 h (Conge::couvre).
    if (jour.travaille) {
        // Pairs compare by date first, then by half. For a leave from the 3rd in the afternoon to
        // the 5th at noon, the bounds are (3, 1) and (5, 0): on the 3rd only the afternoon is
        // covered, on the 4th both halves, on the 5th only the morning.
        const auto couvre = [trouve, &date](int demi) {
            const std::pair<QDate, int> instant{date, demi};
            return std::pair(trouve->debut, trouve->demiDebut) <= instant && instant <= std::pair(trouve->fin, trouve->demiFin);
        };
        c.matin = couvre(0);
        c.apresMidi = couvre(1);
    }
    return c;
}

// Turns the stored Case into the full answer given outside: id, halves, colour and text. The list
// must be the one the rank was counted in: _planning.conges for the grid, the person's own list
// for caseJour.
CasePlanning GrillePlanning::_completer(const Case &c, const JourPlanning &jour, const QList<Conge> &conges,
                                        const QString &nom)
{
    CasePlanning resultat;
    resultat.travaille = jour.travaille;
    // Without a leave only travaille is filled in; the text stays empty, which bulle and the click
    // take as nothing to show.
    if (c.conge < 0 || c.conge >= conges.size())
        return resultat;
    const Conge &conge = conges.at(c.conge);
    resultat.conge = conge.id;
    resultat.matin = c.matin;
    resultat.apresMidi = c.apresMidi;
    if (c.matin || c.apresMidi)
        resultat.couleur = conge.approuve() ? couleurApprouve : couleurAttente;
    // La bulle se rédige à la demande : un chômé la montre aussi.
    QStringList parties{nom};
    // Absent parts leave no stray separator: a pending request with a type gives four parts, an
    // approved leave without one gives just the name and the period.
    if (conge.type_libelle && !conge.type_libelle->isEmpty())
        parties.append(*conge.type_libelle);
    parties.append(conge.periode);
    if (conge.enAttente())
        parties.append(QStringLiteral("demande en attente"));
    resultat.texte = parties.join(QStringLiteral(" · "));
    return resultat;
}

// Answers for a single day without a grid, through the same two steps, so it follows the same
// rules as the painted cells. It rebuilds the periods at each call, whereas _calculer builds them
// once for the whole month.
CasePlanning GrillePlanning::caseJour(const JourPlanning &jour, const QList<Conge> &congesPersonne, const QString &nom)
{
    QList<Periode> periodes;
    for (qsizetype i = 0; i < congesPersonne.size(); ++i)
        periodes.append(_periode(congesPersonne.at(i), int(i)));
    return _completer(_case(jour, jour.date.toLocalTime().date(), periodes), jour, congesPersonne, nom);
}

// ---------------------------------------------------------------------------
// Les deux parties peintes de la grille

// La colonne des noms, fixe.
class GrillePlanning::Noms : public QWidget
{
public:
    // The pointer is only stored here, since the grid is still being built at this point; the
    // lines are filled in later by _calculer.
    explicit Noms(GrillePlanning *grille) : QWidget(grille), _grille(grille) {}

    // Les lignes ont changé : les noms coupés sont à refaire.
    void oublier() { _coupes.clear(); }

protected:
    void paintEvent(QPaintEvent *evenement) override
    {
        QPainter peintre(this);
        peintre.setRenderHint(QPainter::TextAntialiasing);
        const QRect sale = evenement->rect();
        const int l = width();
        // The widget is marked WA_OpaquePaintEvent, so Qt erases nothing beforehand: each paint
        // must cover its own background or old pixels would stay.
        peintre.fillRect(rect(), Qt::white);
        peintre.setPen(couleurChome);
        // Le coin vide, ses traits à droite et dessous.
        peintre.drawLine(l - 1, 0, l - 1, hauteurEntete - 1);
        peintre.drawLine(0, hauteurEntete - 1, l - 1, hauteurEntete - 1);
        const QFont role = policeOrvane(13);
        const QFont nom = policeOrvane(14);
        // Les textes coupés se calculent une fois par largeur, et seulement pour les lignes
        // qui se montrent : mesurer chaque nom d'un long planning coûte plus que le peindre.
        if (qsizetype(_coupes.size()) != _grille->_lignes.size() || _largeurCoupes != l) {
            // Reached when the width or the number of lines differs from the last paint. A new
            // planning with the same number of lines would go unseen by this test, which is why
            // _calculer calls oublier.
            _coupes.assign(std::size_t(_grille->_lignes.size()), std::nullopt);
            _largeurCoupes = l;
        }
        // Built at the first text that is missing, so a repaint whose texts are already cut
        // measures nothing.
        std::optional<QFontMetrics> mesureRole;
        std::optional<QFontMetrics> mesureNom;
        // Returns a reference into _coupes; it holds because the vector is not resized while the
        // lines are being painted.
        const auto coupe = [&](qsizetype i, const Ligne &ligne) -> const QString & {
            std::optional<QString> &texte = _coupes[std::size_t(i)];
            if (!texte) {
                if (ligne.personne) {
                    if (!mesureNom)
                        mesureNom.emplace(nom);
                    // The 12 taken off are the margins of the drawing below, 8 on the left and 4
                    // on the right: a column of 150 leaves 138 for the name.
                    texte = mesureNom->elidedText(ligne.personne->nom, Qt::ElideRight, l - 12);
                } else {
                    if (!mesureRole)
                        mesureRole.emplace(role);
                    texte = mesureRole->elidedText(ligne.role.toLower(), Qt::ElideRight, l - 12);
                }
            }
            return *texte;
        };
        // Seules les lignes qui touchent la zone à repeindre sont parcourues.
        qsizetype premiere = _grille->_ligneA(std::max(0, sale.top()));
        if (premiere < 0)
            premiere = 0;
        // The offsets in _y only grow, so the loop can stop at the first line that starts below
        // the dirty zone.
        for (qsizetype i = premiere; i < _grille->_lignes.size() && _grille->_y.at(i) <= sale.bottom(); ++i) {
            const Ligne &ligne = _grille->_lignes.at(i);
            const QRect place(0, _grille->_y.at(i), l, _grille->_hauteurLigne(i));
            if (!place.intersects(sale))
                continue;
            if (!ligne.personne) {
                peintre.fillRect(place, couleurRole);
                peintre.setFont(role);
                peintre.setPen(couleurs::texteGris);
                peintre.drawText(place.adjusted(8, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, coupe(i, ligne));
                continue;
            }
            peintre.setFont(nom);
            peintre.setPen(couleurs::texteGris);
            peintre.drawText(place.adjusted(8, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, coupe(i, ligne));
            peintre.setPen(couleurChome);
            peintre.drawLine(l - 1, place.top(), l - 1, place.bottom());
            peintre.drawLine(0, place.bottom(), l - 1, place.bottom());
        }
    }

private:
    GrillePlanning *_grille;
    std::vector<std::optional<QString>> _coupes; // vide tant que la ligne ne s'est pas montrée
    int _largeurCoupes = -1;
};

// Les jours : la rangée des en-têtes, puis une rangée de cases par ligne.
class GrillePlanning::Cases : public QWidget
{
public:
    explicit Cases(GrillePlanning *grille) : QWidget(grille), _grille(grille)
    {
        // Moves without a pressed button are not needed: Qt sends the ToolTip event by itself when
        // the pointer rests.
        setMouseTracking(false);
        setCursor(Qt::ArrowCursor);
    }

    // The same size that _calculer fixes on the widget: a month of 31 days is 31 × 30 = 930 wide.
    QSize sizeHint() const override
    {
        return {int(_grille->_planning.jours.size()) * largeurJour, _grille->_hauteur};
    }

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::ToolTip) {
            // The position is relative to this widget, which the scroll area moves as a whole, so
            // bulle needs no scroll offset.
            auto *aide = static_cast<QHelpEvent *>(event);
            const QString texte = _grille->bulle(aide->pos());
            if (texte.isEmpty()) {
                // Takes away the bubble of the cell the pointer has just left; ignoring the event
                // lets Qt offer it to the parent.
                QToolTip::hideText();
                event->ignore();
            } else {
                QToolTip::showText(aide->globalPos(), texte, this);
            }
            return true;
        }
        return QWidget::event(event);
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Seules les cases d'un congé se touchent ; l'en-tête garde sa bulle.
        if (event->button() == Qt::LeftButton && event->position().toPoint().y() >= hauteurEntete) {
            // The text is empty on a role band and on a day without leave, and no message appears
            // then.
            const QString texte = _grille->bulle(event->position().toPoint());
            if (!texte.isEmpty())
                afficherMessage(this, texte);
        }
        QWidget::mouseReleaseEvent(event);
    }

    void paintEvent(QPaintEvent *evenement) override
    {
        QPainter peintre(this);
        peintre.setRenderHint(QPainter::TextAntialiasing);
        const QRect sale = evenement->rect();
        const QList<JourPlanning> &jours = _grille->_planning.jours;
        const QFont lettre = policeOrvane(11);
        const QFont numero = policeOrvane(13, QFont::DemiBold);
        // Seules les colonnes à repeindre sont parcourues.
        const qsizetype premier = std::max<qsizetype>(0, sale.left() / largeurJour);
        // A dirty zone from x = 95 to 185 gives columns 3 to 6. With no days at all this is -1,
        // and the loops over the columns do not run.
        const qsizetype dernier = std::min<qsizetype>(jours.size() - 1, sale.right() / largeurJour);

        for (qsizetype j = premier; j <= dernier; ++j) {
            const JourPlanning &jour = jours.at(j);
            const QRect tete = _grille->rectEntete(j);
            const QDate date = _grille->_dates.at(j);
            const bool aujourdhui = date == _grille->_aujourdhui;
            // Today takes precedence over a non-working day, so a Sunday that is today has the
            // dark header and white ink.
            peintre.fillRect(tete, aujourdhui ? couleurAujourdhui : jour.travaille ? QColor(Qt::white) : couleurChome);
            const QColor encre = aujourdhui ? QColor(Qt::white) : couleurs::texteFonce;
            peintre.setPen(aujourdhui ? QColor(Qt::white) : couleurs::texteGris);
            peintre.setFont(lettre);
            peintre.drawText(QRect(tete.left(), tete.top() + 5, tete.width(), 14), Qt::AlignCenter,
                             _grille->_lettres.at(j));
            peintre.setPen(encre);
            peintre.setFont(numero);
            peintre.drawText(QRect(tete.left(), tete.top() + 20, tete.width(), 17), Qt::AlignCenter,
                             QString::number(date.day()));
            peintre.setPen(couleurChome);
            peintre.drawLine(tete.right(), tete.top(), tete.right(), tete.bottom());
            peintre.drawLine(tete.left(), tete.bottom(), tete.right(), tete.bottom());
        }

        // Le corps se peint par colonnes et par rangées entières, non case par case : fond
        // blanc, jours chômés, demi-journées, traits, puis les bandes des rôles par-dessus.
        const int haut = std::max(hauteurEntete, sale.top());
        // When only the header is dirty, bas lies above haut and the body is left alone.
        const int bas = sale.bottom();
        if (bas < haut)
            return;
        // Both edges are widened to whole columns; the painter clips what falls outside the dirty
        // zone.
        const int gauche = int(premier) * largeurJour;
        const int droite = int(dernier + 1) * largeurJour;
        // Un fond blanc d'un seul tenant, puis les seules colonnes chômées.
        peintre.fillRect(QRect(gauche, haut, droite - gauche, bas - haut + 1), Qt::white);
        for (qsizetype j = premier; j <= dernier; ++j)
            if (!jours.at(j).travaille)
                peintre.fillRect(QRect(int(j) * largeurJour, haut, largeurJour, bas - haut + 1), couleurChome);
        qsizetype premiereLigne = _grille->_ligneA(haut);
        if (premiereLigne < 0)
            premiereLigne = 0;
        // Collected once because two passes need them: the leave bars go under the vertical rules,
        // the role bands and the horizontal rules go over them.
        QList<qsizetype> visibles;
        for (qsizetype i = premiereLigne; i < _grille->_lignes.size() && _grille->_y.at(i) <= bas; ++i)
            visibles.append(i);
        for (qsizetype i : std::as_const(visibles)) {
            if (!_grille->_lignes.at(i).personne)
                continue;
            const Case *cases = _grille->_casesDe(i);
            for (qsizetype j = premier; j <= dernier; ++j) {
                const Case &c = cases[j];
                // A leave on a non-working day has a rank but no half to paint.
                if (c.conge < 0 || (!c.matin && !c.apresMidi))
                    continue;
                const QColor couleur = _grille->_planning.conges.at(c.conge).approuve() ? couleurApprouve : couleurAttente;
                const QRect place = _grille->rectCase(i, j);
                // The last pixel of the column is kept for the rule. With a width of 30, the left
                // half is 29 / 2 = 14 wide and the right one 30 - 1 - 14 = 15: together they fill
                // 29 pixels with no gap, so a full day reads as one bar.
                const int moitie = (place.width() - 1) / 2;
                const QRect moitieGauche(place.left(), place.top() + margeCase, moitie, place.height() - 2 * margeCase);
                const QRect moitieDroite(place.left() + moitie, moitieGauche.top(), place.width() - 1 - moitie,
                                         moitieGauche.height());
                if (c.matin)
                    peintre.fillRect(moitieGauche, couleur);
                if (c.apresMidi)
                    peintre.fillRect(moitieDroite, couleur);
            }
        }
        peintre.setPen(couleurChome);
        for (qsizetype j = premier; j <= dernier; ++j) {
            // The last pixel of the column, 29 for column 0, the same as tete.right() in the
            // header, so the rules line up from top to bottom.
            const int x = int(j + 1) * largeurJour - 1;
            peintre.drawLine(x, haut, x, bas);
        }
        for (qsizetype i : std::as_const(visibles)) {
            const int y = _grille->_y.at(i);
            const int h = _grille->_hauteurLigne(i);
            if (!_grille->_lignes.at(i).personne)
                peintre.fillRect(QRect(gauche, y, droite - gauche, h), couleurRole);
            else
                peintre.drawLine(gauche, y + h - 1, droite - 1, y + h - 1);
        }
    }

private:
    GrillePlanning *_grille;
};

// ---------------------------------------------------------------------------
// Grille

GrillePlanning::GrillePlanning(PlanningConges planning, QDate aujourdhui, QWidget *parent)
    : QFrame(parent), _planning(std::move(planning)), _aujourdhui(aujourdhui), _noms(new Noms(this)),
      _jours(new Cases(this)), _defilement(new QScrollArea(this))
{
    setObjectName(QStringLiteral("grillePlanning"));
    // Le trait tout autour est peint par la grille ; les deux parties peignent tout leur fond,
    // rien n'est repeint dessous (pas de feuille de style, qui ralentirait aussi les enfants).
    _noms->setAttribute(Qt::WA_OpaquePaintEvent);
    _jours->setAttribute(Qt::WA_OpaquePaintEvent);
    _defilement->setObjectName(QStringLiteral("joursPlanning"));
    _defilement->setFrameShape(QFrame::NoFrame);
    // The days keep the fixed size given by _calculer; resizing them to the viewport would remove
    // the overflow that makes them scroll.
    _defilement->setWidgetResizable(false);
    // _ajusterHauteur gives the area the full height of the lines. The names are outside it, so a
    // vertical scroll here would shift the days away from them.
    _defilement->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _defilement->setWidget(_jours);
    _defilement->viewport()->setAutoFillBackground(false);

    auto *rangee = new QHBoxLayout(this);
    // One pixel on each side for the frame drawn in paintEvent; these are the 2 pixels that
    // _ajusterHauteur counts in both directions.
    rangee->setContentsMargins(1, 1, 1, 1);
    rangee->setSpacing(0);
    rangee->addWidget(_noms, 0, Qt::AlignTop);
    rangee->addWidget(_defilement, 1);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    // A change of mode changes the width of the names, hence the room left for the days and
    // whether the scroll bar is needed.
    ModeBureau::suivre(this, [this](bool) {
        _noms->setFixedWidth(largeurNoms());
        _ajusterHauteur();
    });
    _noms->setFixedWidth(largeurNoms());
    _calculer();
}

int GrillePlanning::largeurNoms() const
{
    return ModeBureau::de(this) ? 150 : 96;
}

QWidget *GrillePlanning::jours() const
{
    return _jours;
}

// An equal planning stops here, so a reload that brings nothing new neither recomputes nor
// repaints. Otherwise the widgets stay and only their content changes.
void GrillePlanning::definirPlanning(PlanningConges planning)
{
    if (planning == _planning)
        return;
    _planning = std::move(planning);
    _calculer();
}

// Rebuilds everything derived from _planning. It must follow each change of _planning, because
// painting indexes _dates, _lettres, _y and _cases with the new number of days and lines without
// checking them.
void GrillePlanning::_calculer()
{
    _lignes = lignesDe(_planning.personnes);
    // Les congés de chaque personne, dans l'ordre du planning ; ceux sans personne sont écartés.
    QHash<qint64, QList<Periode>> parPersonne;
    // The rank kept is the one in the whole planning, not in the person's list, so a Case leads
    // straight to _planning.conges.
    for (qsizetype i = 0; i < _planning.conges.size(); ++i) {
        const Conge &c = _planning.conges.at(i);
        if (c.personne)
            parPersonne[c.personne->id].append(_periode(c, int(i)));
    }
    QList<QDate> dates;
    dates.reserve(_planning.jours.size());
    for (const JourPlanning &jour : std::as_const(_planning.jours))
        dates.append(jour.date.toLocalTime().date());
    // Toutes les cases d'un seul tenant, une rangée par ligne : une allocation, non une par ligne.
    const qsizetype nombreJours = _planning.jours.size();
    // Cell (i, j) sits at i × days + j: 7 lines and 31 days make 217 cells. Role lines have a row
    // too, left empty, so that the index needs no correction.
    _cases.assign(std::size_t(_lignes.size() * nombreJours), Case{});
    _y.clear();
    _y.reserve(_lignes.size());
    int y = hauteurEntete;
    for (qsizetype i = 0; i < _lignes.size(); ++i) {
        const Ligne &ligne = _lignes.at(i);
        // With a header of 42, a role starts at 42, its two people at 68 and 102, and the next
        // role at 136.
        _y.append(y);
        if (ligne.personne) {
            const auto periodes = parPersonne.constFind(ligne.personne->id);
            if (periodes != parPersonne.cend()) {
                Case *cases = _cases.data() + i * nombreJours;
                for (qsizetype j = 0; j < nombreJours; ++j)
                    cases[j] = _case(_planning.jours.at(j), dates.at(j), *periodes);
            }
        }
        y += ligne.personne ? hauteurPersonne : hauteurRole;
    }
    _dates = dates;
    // La lettre du jour de chaque colonne, écrite une fois en français.
    const QLocale fr(QLocale::French);
    _lettres.clear();
    // The first letter of the short French name, in capitals: Monday gives L, Tuesday and
    // Wednesday both give M.
    for (const QDate &d : std::as_const(dates))
        _lettres.append(fr.toString(d, QStringLiteral("ddd")).left(1).toUpper());
    static_cast<Noms *>(_noms)->oublier();
    _hauteur = y;
    _jours->setFixedSize(int(_planning.jours.size()) * largeurJour, _hauteur);
    _noms->setFixedHeight(_hauteur);
    _ajusterHauteur();
    _noms->update();
    _jours->update();
}

void GrillePlanning::_ajusterHauteur()
{
    // La barre de défilement ne prend sa place que lorsque les jours débordent.
    const int visible = width() - 2 - largeurNoms();
    // With 31 days, 930 wide, a grid of 800 whose names take 150 leaves 800 - 2 - 150 = 648: the
    // days overflow and the bar's height is added.
    const bool deborde = _jours->width() > visible;
    const int barre = deborde ? _defilement->horizontalScrollBar()->sizeHint().height() : 0;
    // Without the height of the bar in this sum, the bar would take its room from the last line,
    // which no vertical scroll could bring back.
    _defilement->setFixedHeight(_hauteur + barre);
    setFixedHeight(_hauteur + barre + 2);
}

void GrillePlanning::paintEvent(QPaintEvent *)
{
    QPainter peintre(this);
    peintre.setPen(couleurChome);
    peintre.drawRect(rect().adjusted(0, 0, -1, -1));
}

void GrillePlanning::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // Changing the height here may cause another resize, but the result depends on the width
    // alone, so it settles.
    _ajusterHauteur();
}

int GrillePlanning::_hauteurLigne(qsizetype ligne) const
{
    return _lignes.at(ligne).personne ? hauteurPersonne : hauteurRole;
}

const GrillePlanning::Case *GrillePlanning::_casesDe(qsizetype ligne) const
{
    return _cases.data() + ligne * _planning.jours.size();
}

int GrillePlanning::_yLigne(qsizetype ligne) const
{
    return _y.at(ligne);
}

// Finds the line under a y of the days or names widget, or -1 in the header and below the last
// line.
qsizetype GrillePlanning::_ligneA(int y) const
{
    // Les lignes se suivent sans trou, de haut en bas : la dernière qui commence au-dessus.
    const auto apres = std::upper_bound(_y.cbegin(), _y.cend(), y);
    if (apres == _y.cbegin())
        return -1;
    const qsizetype i = qsizetype(apres - _y.cbegin()) - 1;
    return y < _y.at(i) + _hauteurLigne(i) ? i : -1;
}

// Out-of-range indexes and role lines give a default answer, so callers need not check first.
CasePlanning GrillePlanning::caseDe(qsizetype ligne, qsizetype jour) const
{
    if (ligne < 0 || ligne >= _lignes.size() || jour < 0 || jour >= _planning.jours.size() || !_lignes.at(ligne).personne)
        return {};
    return _completer(_casesDe(ligne)[jour], _planning.jours.at(jour), _planning.conges,
                      _lignes.at(ligne).personne->nom);
}

// In the coordinates of the days widget, not of the grid: the names and the scroll position play
// no part.
QRect GrillePlanning::rectCase(qsizetype ligne, qsizetype jour) const
{
    return QRect(int(jour) * largeurJour, _yLigne(ligne), largeurJour, _hauteurLigne(ligne));
}

QRect GrillePlanning::rectEntete(qsizetype jour) const
{
    return QRect(int(jour) * largeurJour, 0, largeurJour, hauteurEntete);
}

QString GrillePlanning::bulle(const QPoint &point) const
{
    // Tested before the division, which rounds towards zero: -5 / 30 is 0 and would pass for the
    // first day.
    if (point.x() < 0)
        return {};
    const qsizetype jour = point.x() / largeurJour;
    if (jour >= _planning.jours.size())
        return {};
    if (point.y() < hauteurEntete)
        return _planning.jours.at(jour).ferie;
    const qsizetype ligne = _ligneA(point.y());
    return ligne < 0 ? QString() : caseDe(ligne, jour).texte;
}

// ---------------------------------------------------------------------------
// Onglet du planning

namespace {

// Une entrée de la légende : le carré de couleur, puis son libellé.
QWidget *legendePlanning(const QColor &couleur, const QString &libelle)
{
    auto *entree = new QWidget;
    auto *rangee = new QHBoxLayout(entree);
    rangee->setContentsMargins(0, 0, 0, 0);
    rangee->setSpacing(6);
    auto *carre = new QLabel;
    carre->setFixedSize(14, 14);
    carre->setStyleSheet(QStringLiteral("background: %1;").arg(couleur.name()));
    rangee->addWidget(carre);
    rangee->addWidget(texte(libelle, 13, QFont::Normal, couleurs::texteGris));
    return entree;
}

} // namespace

QString Planning::titreMois(const QDate &mois)
{
    return QStringLiteral("planning · ") + QLocale(QLocale::French).toString(mois, QStringLiteral("MMMM yyyy")).toLower();
}

Planning::Planning(Services services, QWidget *parent)
    : QWidget(parent), _services(services), _mois(premierDuMois(QDate::currentDate())),
      _titre(new QLabel(titreMois(_mois))),
      _precedent(boutonIcone(QStringLiteral("chevron_left"), couleurs::primaire, QStringLiteral("Mois précédent"))),
      _suivant(boutonIcone(QStringLiteral("chevron_right"), couleurs::primaire, QStringLiteral("Mois suivant")))
{
    setObjectName(QStringLiteral("planning"));
    _titre->setObjectName(QStringLiteral("titrePlanning"));
    _titre->setFont(policeTitreSection());
    teinter(_titre, couleurs::texteGris);
    connect(_precedent, &QToolButton::clicked, this, [this] { changerMois(-1); });
    connect(_suivant, &QToolButton::clicked, this, [this] { changerMois(+1); });

    Orvane *orvane = _services.orvane;
    // Le chargement lit le mois au moment où il part ; le mois est aussi la clé du chargeur,
    // si bien qu'une réponse d'un autre mois n'est jamais montrée sous ce titre.
    auto *chargeur = new Chargeur<PlanningConges>(
        [this, orvane]() -> QCoro::Task<PlanningConges> { return orvane->planningConges(_mois); },
        [this](QWidget *parent, const PlanningConges &planning, ChargeurEtat::Rechargement) -> QWidget * {
            // A reload under the same parent refills the grid in place, which keeps its scroll
            // position; under another parent a new one is made.
            if (_grille && _grille->parentWidget() == parent) {
                _grille->definirPlanning(planning);
                return _grille;
            }
            _grille = new GrillePlanning(planning, QDate::currentDate(), parent);
            return _grille;
        },
        _mois);
    _chargeur = chargeur;

    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    auto *tete = new QHBoxLayout;
    tete->setSpacing(4);
    tete->addWidget(_titre, 1);
    tete->addWidget(_precedent);
    tete->addWidget(_suivant);
    colonne->addLayout(tete);
    colonne->addSpacing(8);
    colonne->addWidget(chargeur);
    colonne->addSpacing(12);

    auto *legendes = new QWidget;
    auto *flux = new DispositionFlux(legendes, 16, 6);
    flux->setContentsMargins(0, 0, 0, 0);
    flux->addWidget(legendePlanning(couleurApprouve, QStringLiteral("congé approuvé")));
    flux->addWidget(legendePlanning(couleurAttente, QStringLiteral("demande en attente")));
    flux->addWidget(legendePlanning(couleurChome, QStringLiteral("dimanche ou jour férié")));
    colonne->addWidget(legendes);
    colonne->addSpacing(6);
    colonne->addWidget(texte(QStringLiteral("Une demi-case : demi-journée (matin à gauche, après-midi à droite)."), 13,
                             QFont::Normal, couleurs::texteGris));

    connect(actualisation(), &Actualisation::declenche, this, &Planning::actualiser);
}

// Gives the grid only while the loader is really showing it, and null when the loader shows
// another view.
GrillePlanning *Planning::grille() const
{
    return _chargeur && _chargeur->vue() == _grille ? _grille.data() : nullptr;
}

void Planning::changerMois(int delta)
{
    // Going back from January reaches December of the previous year, since addMonths carries over.
    _mois = premierDuMois(_mois).addMonths(delta);
    _titre->setText(titreMois(_mois));
    // La grille de l'ancien mois part avec l'ancienne clé ; le nouveau mois se charge.
    _grille = nullptr;
    // The key changes only after _mois does, because the load it starts reads _mois for its
    // request.
    if (_chargeur)
        _chargeur->definirCle(_mois);
}

// The key stays the same, so the month is read again and the current grid can be refilled.
void Planning::actualiser()
{
    if (_chargeur)
        _chargeur->recharger();
}
