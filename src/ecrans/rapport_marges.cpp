/*
 * Shows the margin report of invoiced jobs for a chosen period: totals, a list that groups them by
 * month, client or type or shows them one by one, and a CSV export. EcranRapportMarges turns its
 * period into two dates, which serve as the loader's key, the bounds of the request and the name
 * of the exported file. The loader hands each report to _contenu, which keeps it and builds the
 * page; changing the view then refills ModeleMarges from the kept report, without a new request.
 * ModeleMarges answers by role, and a valid RoleId is what tells a job from a group for the
 * drawing, the row height and the click. The list takes the full height of its rows, so the
 * scrolling is left to ColonneRapport. The coroutines can resume after the screen is gone, hence
 * their QPointer test before they touch a member again.
 */
#include "ecrans/rapport_marges.h"

#include "api/orvane.h"
#include "bureau.h"
#include "navigation.h"
#include "outils/fichiers.h"
#include "outils/format.h"
#include "theme.h"
#include "widgets/champs.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"
#include "widgets/communs_ecrans.h"
#include "widgets/navigateur.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

using modeles::GroupeMarge;
using modeles::RapportMarges;
using modeles::TravailMarge;

// Both rights are required, because the report shows cost prices beside invoiced amounts, and the
// margin ties one to the other.
bool peutVoirMarges(const modeles::Moi &moi)
{
    return moi.peut(QStringLiteral("voir_couts")) && moi.peut(QStringLiteral("voir_montants"));
}

// The sign of the margin becomes the word "perte" and the amount is shown as an absolute value,
// while the rate is passed on with its own sign. A margin of -120 gives "▼ perte " followed by the
// formatted 120. Without a rate, the text stops after the amount.
QString resultatMarge(std::optional<double> taux, double marge)
{
    QString texte = marge < 0 ? QStringLiteral("▼ perte ") : QString();
    texte += Format::montant(std::abs(marge));
    if (taux)
        texte += QStringLiteral(" · ") + Format::nombre(*taux) + QStringLiteral(" %");
    return texte;
}

namespace {

// Row heights without the gap; they must equal the sum of the steps in Delegue::paint. A group
// takes 22 (title) + 6 (space) + 6 (gauge) + 4 (space) + 18 (bottom line) = 56; a job adds an 18
// line of details, so 74.
constexpr int hauteurGroupe = 56;
constexpr int hauteurTravail = 74;
// Gap above each row except the first. It is part of the row's height, and paint takes it off
// again before drawing.
constexpr int ecartLignes = 10;

// Share of the gauge to fill, from a rate in percent: 35 gives 0.35, -20 gives 0 and 140 gives 1,
// so the bar never leaves its track. A missing rate draws an empty gauge, as a rate of 0 does.
double fractionTaux(std::optional<double> taux)
{
    return std::clamp(taux.value_or(0) / 100.0, 0.0, 1.0);
}

// Raises the first character alone and leaves the rest as received, so capitals inside a client's
// name survive.
QString majusculeInitiale(const QString &texte)
{
    return texte.isEmpty() ? texte : texte.left(1).toUpper() + texte.mid(1);
}

// The warning about incomplete jobs is added from 1 upwards and takes its plural from 2; at 0 the
// line ends with the cost price.
QString basGroupe(const GroupeMarge &g)
{
    QStringList parts{Format::pluriel(g.nombre, QStringLiteral("travail"), QStringLiteral("travaux")),
                      QStringLiteral("CA ") + Format::montant(g.chiffre_affaires),
                      QStringLiteral("revient ") + Format::montant(g.prix_revient)};
    if (g.incomplets > 0)
        parts.append(QStringLiteral("▲ ") + QString::number(g.incomplets)
                     + (g.incomplets >= 2 ? QStringLiteral(" incomplets") : QStringLiteral(" incomplet")));
    return parts.join(QStringLiteral(" · "));
}

// Client and reference are joined as they come; the invoice date appears only when the job has
// one.
QString detailsTravail(const TravailMarge &t)
{
    QStringList parts{t.client, t.reference};
    if (t.facture_date)
        parts.append(QStringLiteral("facturé le ") + Format::dateCourte(*t.facture_date));
    return parts.join(QStringLiteral(" · "));
}

// A job without revenue shows "montant manquant" in place of an amount, so that the gap is not
// read as a zero. The "incomplet" mark depends on the separate complet flag.
QString basTravail(const TravailMarge &t)
{
    QStringList parts{t.type_libelle,
                      QStringLiteral("CA ")
                          + (t.chiffre_affaires ? Format::montant(*t.chiffre_affaires) : QStringLiteral("montant manquant")),
                      QStringLiteral("revient ") + Format::montant(t.prix_revient)};
    if (!t.complet)
        parts.append(QStringLiteral("▲ incomplet"));
    return parts.join(QStringLiteral(" · "));
}

// Une carte d'indicateur : titre, valeur en grand, ligne dessous.
class CarteIndicateur : public QFrame
{
public:
    CarteIndicateur(const QString &titre, const QString &valeur, const QString &dessous, QWidget *parent = nullptr)
        : QFrame(parent)
    {
        auto *colonne = new QVBoxLayout(this);
        colonne->setContentsMargins(14, 14, 14, 14);
        colonne->setSpacing(4);
        colonne->addWidget(texteSimple(titre, 13, QFont::Medium, couleurs::texteGris));
        QLabel *grand = texteSimple(valeur, 24, QFont::Light, couleurs::texteFonce);
        grand->setObjectName(QStringLiteral("valeurIndicateur"));
        colonne->addWidget(grand);
        if (!dessous.isEmpty())
            colonne->addWidget(texteSimple(dessous, 13, QFont::Normal, couleurs::texteGris));
        // The stretch keeps the texts at the top when Indicateurs makes this card as high as the
        // tallest one in its row.
        colonne->addStretch(1);
        setAccessibleName(titre + QStringLiteral(" : ") + valeur);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.setPen(couleurs::regle);
        // The rectangle is reduced by 1 because drawRect with a one-pixel pen paints one pixel
        // past the given width and height; at full size, the right and bottom edges would be cut
        // off.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

// Les quatre cartes des totaux : quatre par rangée à partir de 720 de large, sinon deux,
// 8 d'écart, 16 de marge intérieure de chaque côté.
class Indicateurs : public QWidget
{
public:
    explicit Indicateurs(const GroupeMarge &t, QWidget *parent = nullptr) : QWidget(parent)
    {
        setObjectName(QStringLiteral("indicateursMarges"));
        _cartes = {
            new CarteIndicateur(QStringLiteral("Chiffre d’affaires HT"), Format::montant(t.chiffre_affaires),
                                Format::pluriel(t.nombre, QStringLiteral("travail facturé"), QStringLiteral("travaux facturés")), this),
            new CarteIndicateur(QStringLiteral("Prix de revient"), Format::montant(t.prix_revient), {}, this),
            new CarteIndicateur(QStringLiteral("Marge"), Format::montant(t.marge), {}, this),
            new CarteIndicateur(QStringLiteral("Taux de marge"),
                                t.taux ? Format::nombre(*t.taux) + QStringLiteral(" %") : QStringLiteral("—"),
                                QStringLiteral("du chiffre d’affaires"), this),
        };
        // La hauteur suit la largeur : deux rangées de cartes à l'étroit.
        QSizePolicy politique(QSizePolicy::Preferred, QSizePolicy::Preferred);
        politique.setHeightForWidth(true);
        setSizePolicy(politique);
    }

    static int parRangee(int largeur) { return largeur >= 720 ? 4 : 2; }

    bool hasHeightForWidth() const override { return true; }
    // Adds up the tallest card of each row, plus 8 between rows. With cards 90 high, a width of
    // 800 gives one row and 90, a width of 400 gives two rows and 90 + 8 + 90 = 188. resizeEvent
    // places the cards with the same arithmetic, so the two must change together.
    int heightForWidth(int largeur) const override
    {
        const int n = parRangee(largeur);
        const int l = largeurCarte(largeur);
        int hauteur = 0;
        for (int debut = 0; debut < _cartes.size(); debut += n) {
            int rangee = 0;
            // QWidget::heightForWidth returns -1 when the card's layout has no height that depends
            // on its width; the size hint then stands in.
            for (int i = debut; i < std::min<int>(debut + n, int(_cartes.size())); ++i)
                rangee = std::max(rangee, _cartes.at(i)->heightForWidth(l) > 0 ? _cartes.at(i)->heightForWidth(l)
                                                                                : _cartes.at(i)->sizeHint().height());
            hauteur += rangee + (debut > 0 ? 8 : 0);
        }
        return hauteur;
    }
    // Measured for at least 400 of width, so that a widget not yet laid out does not ask for a
    // height computed on a tiny width.
    QSize sizeHint() const override { return {400, heightForWidth(std::max(width(), 400))}; }

    // Removes the two side margins (32) and the gaps of 8, then divides by the number of cards. At
    // 720, four cards get (720 - 32 - 24) / 4 = 166 each; at 360, two cards get (360 - 32 - 8) / 2
    // = 160. The floor of 0 covers widths smaller than the margins.
    int largeurCarte(int largeur) const
    {
        const int n = parRangee(largeur);
        return std::max(0, (largeur - 32 - (n - 1) * 8) / n);
    }

protected:
    // Places the cards by hand, as no layout manages them. Each row needs two passes: the tallest
    // card must be known before all the cards of the row can receive that height.
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        const int n = parRangee(width());
        const int l = largeurCarte(width());
        int y = 0;
        for (int debut = 0; debut < _cartes.size(); debut += n) {
            int rangee = 0;
            for (int i = debut; i < std::min<int>(debut + n, int(_cartes.size())); ++i) {
                const int h = _cartes.at(i)->heightForWidth(l);
                rangee = std::max(rangee, h > 0 ? h : _cartes.at(i)->sizeHint().height());
            }
            for (int i = debut; i < std::min<int>(debut + n, int(_cartes.size())); ++i)
                _cartes.at(i)->setGeometry(16 + (i - debut) * (l + 8), y, l, rangee);
            y += rangee + 8;
        }
        // The new width may call for another number of rows. When the current height no longer
        // fits, the parent layout is told to ask again.
        if (height() != heightForWidth(width()))
            updateGeometry();
    }

private:
    QList<QWidget *> _cartes;
};

// La colonne défilante du rapport : au plus 1000 de large, centrée au-delà de 1032.
class ColonneRapport : public QScrollArea
{
public:
    explicit ColonneRapport(QWidget *parent = nullptr) : QScrollArea(parent), _contenu(new QWidget)
    {
        setObjectName(QStringLiteral("contenuMarges"));
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        viewport()->setAutoFillBackground(false);
        _contenu->setAutoFillBackground(false);
        _colonne = new QVBoxLayout(_contenu);
        _colonne->setSpacing(0);
        _colonne->setContentsMargins(16, 16, 16, 24);
        // setWidget hands _contenu over to the scroll area, which deletes it; the layout was
        // created on it beforehand, so it follows the same fate.
        setWidget(_contenu);
    }

    QVBoxLayout *colonne() const { return _colonne; }

protected:
    // The threshold 1032 is 1000 plus two margins of 16, so the side margin grows from 16 without
    // a jump. At 1200, each side gets (1200 - 1000) / 2 = 100. The width is read after the base
    // class has resized the viewport.
    void resizeEvent(QResizeEvent *event) override
    {
        QScrollArea::resizeEvent(event);
        const int l = viewport()->width();
        const int cote = l > 1032 ? (l - 1000) / 2 : 16;
        _colonne->setContentsMargins(cote, 16, cote, 24);
    }

private:
    QWidget *_contenu;
    QVBoxLayout *_colonne;
};

// Wraps a view with 16 on each side, the same inset that Indicateurs gives its cards, so the edges
// line up. The box takes ownership of the view and has no parent itself until the caller adds it
// to a layout.
QWidget *enRetrait(QWidget *vue)
{
    auto *boite = new QWidget;
    auto *ligne = new QHBoxLayout(boite);
    ligne->setContentsMargins(16, 0, 16, 0);
    ligne->addWidget(vue);
    return boite;
}

} // namespace

// ---------------------------------------------------------------------------
// ModeleMarges

ModeleMarges::ModeleMarges(QObject *parent) : QAbstractListModel(parent) {}

// The list is received by value, and the non-const loop detaches it from any shared copy. Moving
// the groups out therefore leaves the caller's report intact, which matters because _majListe
// reads it again at the next change of view.
void ModeleMarges::definirGroupes(QList<GroupeMarge> groupes)
{
    beginResetModel();
    _lignes.clear();
    for (GroupeMarge &g : groupes)
        _lignes.append(std::move(g));
    // Set before endResetModel, since that call emits modelReset and ListeMarges reads travaux()
    // in its handler to pick the cursor.
    _travaux = false;
    endResetModel();
}

// Fills the rows in reverse: the last job of the report becomes row 0.
void ModeleMarges::definirTravaux(const QList<TravailMarge> &travaux)
{
    beginResetModel();
    _lignes.clear();
    for (auto t = travaux.crbegin(); t != travaux.crend(); ++t)
        _lignes.append(*t);
    _travaux = true;
    endResetModel();
}

int ModeleMarges::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_lignes.size());
}

// A row holds either a group or a job, and the variant decides which roles have an answer. A group
// returns an invalid QVariant for RoleDetails and RoleId; giving it an id would make it clickable
// and draw it at the height of a job. The accessible text gathers what the delegate paints, since
// painted text cannot be read by assistive tools.
QVariant ModeleMarges::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const auto &ligne = _lignes.at(index.row());
    if (const auto *g = std::get_if<GroupeMarge>(&ligne)) {
        switch (role) {
        case Qt::DisplayRole:
        case RoleTitre:
            return majusculeInitiale(g->libelle);
        case RoleResultat:
            return resultatMarge(g->taux, g->marge);
        case RolePerte:
            return g->marge < 0;
        case RoleFraction:
            return fractionTaux(g->taux);
        case RoleBas:
            return basGroupe(*g);
        case Qt::AccessibleTextRole:
            return QString(majusculeInitiale(g->libelle) + QStringLiteral(", ") + resultatMarge(g->taux, g->marge)
                           + QStringLiteral(", ") + basGroupe(*g));
        default:
            return {};
        }
    }
    const auto &t = std::get<TravailMarge>(ligne);
    switch (role) {
    case Qt::DisplayRole:
    case RoleTitre:
        return t.titre;
    case RoleResultat:
        return resultatMarge(t.taux, t.marge);
    case RolePerte:
        return t.marge < 0;
    case RoleFraction:
        return fractionTaux(t.taux);
    case RoleDetails:
        return detailsTravail(t);
    case RoleBas:
        return basTravail(t);
    case RoleId:
        return t.id;
    case Qt::AccessibleTextRole:
        return QString(t.titre + QStringLiteral(", ") + resultatMarge(t.taux, t.marge) + QStringLiteral(", ")
                       + detailsTravail(t) + QStringLiteral(", ") + basTravail(t));
    default:
        return {};
    }
}

// ---------------------------------------------------------------------------
// ListeMarges

class ListeMarges::Delegue : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // ListeMarges::sizeHint repeats this sum for the whole list; if one changes without the other,
    // the rows are cut off or leave an empty band.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        const bool travail = index.data(ModeleMarges::RoleId).isValid();
        return {0, (travail ? hauteurTravail : hauteurGroupe) + (index.row() > 0 ? ecartLignes : 0)};
    }

    // Draws from top to bottom with y as a running position, each block moving it by its own
    // height. The hover background and the focus frame are kept for jobs, the rows that open
    // something.
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        p->save();
        p->setRenderHint(QPainter::TextAntialiasing);
        QRect cadre = option.rect.adjusted(0, index.row() > 0 ? ecartLignes : 0, 0, 0);
        const bool travail = index.data(ModeleMarges::RoleId).isValid();
        if (travail && (option.state & QStyle::State_MouseOver))
            p->fillRect(cadre.adjusted(-4, -4, 4, 4), couleurs::fondClair);
        int y = cadre.top();

        // Titre à gauche, résultat à droite.
        const QString resultat = index.data(ModeleMarges::RoleResultat).toString();
        // The font is set before measuring, because fontMetrics() describes the painter's current
        // font.
        p->setFont(policeOrvane(15, QFont::Medium));
        const int largeurResultat = p->fontMetrics().horizontalAdvance(resultat);
        p->setPen(index.data(ModeleMarges::RolePerte).toBool() ? couleurs::rouge : couleurs::texteFonce);
        // Starting at right() minus the text width and adding 1 makes the rectangle end exactly on
        // the last pixel of the frame, with one pixel to spare for the text.
        p->drawText(QRect(cadre.right() - largeurResultat, y, largeurResultat + 1, 22), Qt::AlignRight | Qt::AlignVCenter,
                    resultat);
        p->setPen(couleurs::texteFonce);
        // The result is always given its full width; the title takes what remains after a gap of
        // 12 and is elided if too long. On a very narrow row the width stops at 0 instead of going
        // negative.
        const QRect titre(cadre.left(), y, std::max(0, cadre.width() - largeurResultat - 12), 22);
        p->drawText(titre, Qt::AlignLeft | Qt::AlignVCenter,
                    p->fontMetrics().elidedText(index.data(ModeleMarges::RoleTitre).toString(), Qt::ElideRight, titre.width()));
        y += 22;

        p->setFont(policeOrvane(13));
        p->setPen(couleurs::texteGris);
        if (travail) {
            p->drawText(QRect(cadre.left(), y, cadre.width(), 18), Qt::AlignLeft | Qt::AlignVCenter,
                        p->fontMetrics().elidedText(index.data(ModeleMarges::RoleDetails).toString(), Qt::ElideRight,
                                                    cadre.width()));
            y += 18;
        }
        y += 6;
        const QRect jauge(cadre.left(), y, cadre.width(), 6);
        p->fillRect(jauge, couleurs::fondClair);
        const double fraction = index.data(ModeleMarges::RoleFraction).toDouble();
        // The filled part is laid over the track and rounded to the pixel: a width of 300 and a
        // fraction of 0.35 give 105.
        p->fillRect(QRect(jauge.left(), jauge.top(), int(std::lround(jauge.width() * fraction)), jauge.height()),
                    couleurs::accent);
        y += 6 + 4;
        p->drawText(QRect(cadre.left(), y, cadre.width(), 18), Qt::AlignLeft | Qt::AlignVCenter,
                    p->fontMetrics().elidedText(index.data(ModeleMarges::RoleBas).toString(), Qt::ElideRight, cadre.width()));
        if (option.state & QStyle::State_HasFocus && travail) {
            p->setPen(QPen(couleurs::accent, 2));
            p->drawRect(QRectF(cadre).adjusted(-3, -3, 3, 3));
        }
        p->restore();
    }
};

ListeMarges::ListeMarges(std::function<void(qint64)> ouvrir, QWidget *parent)
    : QListView(parent), _modele(new ModeleMarges(this))
{
    setObjectName(QStringLiteral("listeMarges"));
    setModel(_modele);
    setItemDelegate(new Delegue(this));
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setMouseTracking(true);
    // Heights differ even among rows of one kind: the first group measures 56 and the following
    // ones 66, because of the gap.
    setUniformItemSizes(false);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    // A fixed vertical policy makes the height from sizeHint binding, so the layout neither
    // squeezes nor stretches the list.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Groups have no valid id, so touching one does nothing. An empty callback is accepted too.
    const auto toucher = [this, ouvrir = std::move(ouvrir)](const QModelIndex &index) {
        const QVariant id = index.data(ModeleMarges::RoleId);
        if (id.isValid() && ouvrir)
            ouvrir(id.toLongLong());
    };
    connect(this, &QListView::clicked, this, toucher);
    connect(this, &QListView::activated, this, toucher);
    // Each refill changes the number and perhaps the kind of the rows: the cursor becomes a hand
    // for jobs alone, and updateGeometry makes the layout read the new sizeHint.
    connect(_modele, &QAbstractItemModel::modelReset, this, [this] {
        viewport()->setCursor(_modele->travaux() ? Qt::PointingHandCursor : Qt::ArrowCursor);
        updateGeometry();
    });
}

// Height of all the rows together, plus 2. Three groups give 56 + 66 + 66 + 2 = 190.
QSize ListeMarges::sizeHint() const
{
    int hauteur = 0;
    for (int i = 0; i < _modele->rowCount(); ++i) {
        const bool travail = _modele->index(i).data(ModeleMarges::RoleId).isValid();
        hauteur += (travail ? hauteurTravail : hauteurGroupe) + (i > 0 ? ecartLignes : 0);
    }
    return {400, hauteur + 2};
}

// An ignored wheel event passes on to the parent widgets, up to the scroll area that surrounds the
// list.
void ListeMarges::wheelEvent(QWheelEvent *event)
{
    // La page défile autour de la liste, qui tient toute sa hauteur.
    event->ignore();
}

// ---------------------------------------------------------------------------
// EcranRapportMarges

PlageDates EcranRapportMarges::dates(Periode periode, QDate aujourdhui, std::optional<PlageDates> choisie)
{
    const QDate premierDuMois(aujourdhui.year(), aujourdhui.month(), 1);
    switch (periode) {
    case Periode::mois:
        return {premierDuMois, aujourdhui};
    // The end is the day before the first of the current month, which gives the right length to
    // every month: seen from March, it is the 28th or 29th of February. In January, addMonths(-1)
    // goes back to December of the year before.
    case Periode::moisPrecedent: {
        const QDate debut = premierDuMois.addMonths(-1);
        return {debut, premierDuMois.addDays(-1)};
    }
    case Periode::annee:
        return {QDate(aujourdhui.year(), 1, 1), aujourdhui};
    case Periode::anneePrecedente:
        return {QDate(aujourdhui.year() - 1, 1, 1), QDate(aujourdhui.year() - 1, 12, 31)};
    case Periode::autre:
        break;
    }
    // Sans période choisie, « période… » vaut l'année en cours.
    return choisie.value_or(PlageDates{QDate(aujourdhui.year(), 1, 1), aujourdhui});
}

// The days are separated by dashes because a slash cannot be part of a file name.
QString EcranRapportMarges::nomExport(PlageDates plage)
{
    const auto jour = [](QDate d) { return d.toString(QStringLiteral("dd-MM-yyyy")); };
    return QStringLiteral("Marges du ") + jour(plage.debut) + QStringLiteral(" au ") + jour(plage.fin)
           + QStringLiteral(".csv");
}

EcranRapportMarges::EcranRapportMarges(Services services, QWidget *parent)
    : QWidget(parent), _services(services),
      _exporter(boutonIcone(QStringLiteral("download"), Qt::white, QStringLiteral("Exporter pour un tableur"))),
      _sousTitre(texteSimple({}, 15, QFont::Light, QColor(Qt::white)))
{
    setObjectName(QStringLiteral("ecranRapportMarges"));
    setAutoFillBackground(true);
    QPalette fond = palette();
    fond.setColor(QPalette::Window, couleurs::page);
    setPalette(fond);

    // The returned task is dropped on purpose: a QCoro task starts at once and runs to its end
    // without being awaited.
    connect(_exporter, &QToolButton::clicked, this, [this] { exporter(); });
    QToolButton *actualiser = actionActualiser(this, FondEnTete::bleu, [this] {
        if (_chargeur)
            _chargeur->recharger();
    });
    QToolButton *fermer = boutonIcone(QStringLiteral("close"), Qt::white, QStringLiteral("Fermer"));
    fermer->setObjectName(QStringLiteral("fermer"));
    connect(fermer, &QToolButton::clicked, this, [this] { Navigateur::fermer(this); });

    // Les puces des périodes, qui défilent de côté à l'étroit.
    auto *rangee = new QWidget;
    auto *ligne = new QHBoxLayout(rangee);
    ligne->setContentsMargins(0, 0, 0, 0);
    ligne->setSpacing(8);
    // The order matters: _majEnTete compares a chip's position with the numeric value of Periode,
    // so this list must follow the order of the enumeration.
    const QList<std::pair<Periode, QString>> periodes{
        {Periode::mois, QStringLiteral("ce mois")},
        {Periode::moisPrecedent, QStringLiteral("mois dernier")},
        {Periode::annee, QStringLiteral("cette année")},
        {Periode::anneePrecedente, QStringLiteral("année dernière")},
        {Periode::autre, QStringLiteral("période…")},
    };
    for (const auto &[p, libelle] : periodes) {
        // The period is copied into the lambda, as the click comes long after the local list is
        // gone. The "période…" chip does not become active at once: it first opens the date
        // choice, which may be cancelled.
        auto *puce = new OngletEnTete(libelle, p == _periode, [this, p = p] {
            if (p == Periode::autre)
                _choisirPeriode();
            else
                choisirPeriode(p);
        });
        _puces.append(puce);
        ligne->addWidget(puce);
    }
    ligne->addStretch(1);
    rangee->setAutoFillBackground(false);
    auto *defilement = new QScrollArea;
    defilement->setFrameShape(QFrame::NoFrame);
    defilement->setWidgetResizable(true);
    defilement->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Sans barre visible : elle couvrirait les puces ; la rangée défile à la molette.
    defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    defilement->setWidget(rangee);
    defilement->setAutoFillBackground(false);
    defilement->viewport()->setAutoFillBackground(false);
    // Height of the chips plus 2, fixed so that the scroll area does not claim more room in the
    // header.
    defilement->setFixedHeight(rangee->sizeHint().height() + 2);

    // The dates are computed inside the first function, at each load, so a reload follows the
    // period selected at that moment. The second function builds the page from the report
    // received.
    auto *chargeur = new Chargeur<RapportMarges>(
        [this]() -> QCoro::Task<RapportMarges> {
            const PlageDates d = _dates();
            return _services.orvane->rapportMarges(d.debut, d.fin);
        },
        [this](QWidget *parent, const RapportMarges &rapport, ChargeurEtat::Rechargement) {
            return _contenu(parent, rapport);
        },
        _cle());
    _chargeur = chargeur;

    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(new EnTeteBleu(QStringLiteral("marges"), {_exporter, actualiser, fermer}, {_sousTitre, defilement}));
    colonne->addWidget(chargeur, 1);
    // Comes last because it uses the subtitle, the export button and the complete list of chips.
    _majEnTete();
}

PlageDates EcranRapportMarges::_dates() const
{
    return dates(_periode, QDate::currentDate(), _choisie);
}

// Identifies a report by its two days and not by the name of the period. In January, "ce mois" and
// "cette année" both run from the 1st to today and therefore share one key.
QString EcranRapportMarges::_cle() const
{
    const PlageDates d = _dates();
    return d.debut.toString(Qt::ISODate) + u'/' + d.fin.toString(Qt::ISODate);
}

void EcranRapportMarges::choisirPeriode(Periode periode)
{
    _periode = periode;
    _majEnTete();
    // La même période de jours garde le rapport déjà chargé.
    if (_chargeur)
        _chargeur->definirCle(_cle());
}

// Stays within the loaded report. _vue belongs to the screen and not to the page, so the choice
// survives a reload or a change of period.
void EcranRapportMarges::choisirVue(VueRapport vue)
{
    _vue = vue;
    _majListe();
}

// To be called after each change of _periode, _choisie or _occupe, since the header does not
// follow them by itself.
void EcranRapportMarges::_majEnTete()
{
    const PlageDates d = _dates();
    _sousTitre->setText(QStringLiteral("Travaux facturés du ") + d.debut.toString(QStringLiteral("dd/MM/yyyy"))
                        + QStringLiteral(" au ") + d.fin.toString(QStringLiteral("dd/MM/yyyy")));
    for (qsizetype i = 0; i < _puces.size(); ++i)
        _puces.at(i)->definirActif(int(i) == int(_periode));
    _exporter->setEnabled(!_occupe);
}

QCoro::Task<> EcranRapportMarges::_choisirPeriode()
{
    // The screen may be closed while the dialog waits. The pointer then becomes null, and nothing
    // of this may be used after the co_await without testing it.
    QPointer<EcranRapportMarges> moi(this);
    const QDate aujourdhui = QDate::currentDate();
    const PlageDates initiale = _dates();
    std::optional<PlageDates> plage;
    try {
        // The choice goes from the 1st of January five years back to today, and opens on the
        // period currently shown.
        plage = co_await choisirPlageDates(this, QStringLiteral("Factures du… au…"),
                                           QDate(aujourdhui.year() - 5, 1, 1), aujourdhui, initiale);
    } catch (...) {
        if (moi)
            afficherErreur(this);
        co_return;
    }
    // No range returned: the period, its chip and the report stay as they were.
    if (!moi || !plage)
        co_return;
    // Stored before choisirPeriode, which computes the header and the key from _choisie.
    _choisie = plage;
    choisirPeriode(Periode::autre);
}

// Called by the loader for each report to display. Everything is rebuilt, so _liste and _puceVues
// must be pointed at the new widgets before _majListe fills them.
QWidget *EcranRapportMarges::_contenu(QWidget *parent, const RapportMarges &rapport)
{
    _rapport = rapport;
    auto *vue = new ColonneRapport(parent);
    QVBoxLayout *colonne = vue->colonne();
    const GroupeMarge &t = rapport.totaux;
    if (t.nombre == 0) {
        // With no list on the page, _majListe must stop early; a view chosen later has nothing to
        // fill.
        _liste = nullptr;
        colonne->addWidget(new Vide(QStringLiteral("Aucun travail facturé sur cette période."), QStringLiteral("insights")));
        colonne->addStretch(1);
        return vue;
    }
    colonne->addWidget(new Indicateurs(t));
    if (t.incomplets > 0) {
        colonne->addSpacing(10);
        QLabel *alerte = texteSimple(QStringLiteral("▲ ")
                                         + Format::pluriel(t.incomplets, QStringLiteral("travail"), QStringLiteral("travaux"))
                                         + QStringLiteral(" avec un coût ou un montant manquant : marge surestimée."),
                                     14, QFont::Medium, couleurs::ambre);
        alerte->setObjectName(QStringLiteral("alerteIncomplets"));
        colonne->addWidget(enRetrait(alerte));
    }
    colonne->addSpacing(16);
    auto *puces = new BoutonsChoix<VueRapport>(
        {{VueRapport::mois, QStringLiteral("par mois")},
         {VueRapport::client, QStringLiteral("par client")},
         {VueRapport::type, QStringLiteral("par type")},
         {VueRapport::travaux, QStringLiteral("travaux")}},
        {_vue}, [this](const VueRapport &v) { choisirVue(v); });
    puces->setObjectName(QStringLiteral("vuesMarges"));
    _puceVues = puces;
    colonne->addWidget(enRetrait(puces));
    colonne->addSpacing(12);
    auto *liste = new ListeMarges([this](qint64 id) {
        ouvrirTravail(this, _services, id, Vue::fiche);
    });
    _liste = liste;
    colonne->addWidget(new Section(std::nullopt, {liste}, 10));
    colonne->addSpacing(8);
    colonne->addWidget(enRetrait(texteSimple(
        QStringLiteral("Chiffre d’affaires : montant facturé HT (à défaut, celui du devis). Prix de revient : matières, "
                       "encre et machine, main-d’œuvre et frais divers."),
        13, QFont::Normal, couleurs::texteGris)));
    colonne->addStretch(1);
    // The list was created empty; this gives it the rows of the current view, which may have been
    // chosen on an earlier report.
    _majListe();
    return vue;
}

// Brings the view buttons and the rows into line with _vue. The cast gives null when there is no
// selector, and the list is left alone as long as no page with rows exists.
void EcranRapportMarges::_majListe()
{
    if (auto *puces = dynamic_cast<BoutonsChoix<VueRapport> *>(_puceVues.data()))
        puces->definirChoisis({_vue});
    if (!_liste || !_rapport)
        return;
    switch (_vue) {
    case VueRapport::mois:
        _liste->modele()->definirGroupes(_rapport->par_mois);
        break;
    case VueRapport::client:
        _liste->modele()->definirGroupes(_rapport->par_client);
        break;
    case VueRapport::type:
        _liste->modele()->definirGroupes(_rapport->par_type);
        break;
    case VueRapport::travaux:
        _liste->modele()->definirTravaux(_rapport->travaux);
        break;
    }
}

// Fetches the CSV for the current period, then passes it on for sharing. _occupe lets a single
// export run at a time: a second call returns at once, and _majEnTete greys the button meanwhile.
QCoro::Task<> EcranRapportMarges::exporter()
{
    if (_occupe)
        co_return;
    QPointer<EcranRapportMarges> moi(this);
    // Taken once before waiting, so the file name matches the requested data even if another
    // period is chosen during the download.
    const PlageDates d = _dates();
    _occupe = true;
    _majEnTete();
    try {
        QByteArray octets = co_await _services.orvane->rapportMargesCsv(d.debut, d.fin);
        if (moi) {
            const QString nom = nomExport(d);
            co_await partagerFichier(*_services.lanceur, std::move(octets), nom, QStringLiteral("Rapport des marges"));
        }
    } catch (...) {
        if (moi)
            afficherErreur(this);
    }
    if (!moi)
        co_return;
    // Reached after success and after an error alike; without it, one failed export would leave
    // the button disabled.
    _occupe = false;
    _majEnTete();
}
