// Les articles d'un onglet du stock : leur ordre, leur modèle, la liste peinte de la
// disposition étroite et le tableau de sept colonnes du bureau ; la ligne de la valeur du stock.

#include "ecrans/stock.h"

#include "ecrans/stock_fiche.h"
#include "outils/format.h"
#include "theme.h"
#include "widgets/communs.h"

#include <QHeaderView>
#include <QListView>
#include <QLoggingCategory>
#include <QPainter>
#include <QResizeEvent>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>
#include <cmath>

using modeles::ArticleStock;

Q_LOGGING_CATEGORY(lcArticles, "orvane.stock.articles")

QString formeDe(VueStock vue)
{
    switch (vue) {
    case VueStock::rouleaux:
        return QStringLiteral("rouleau");
    case VueStock::auMetre:
        return QStringLiteral("metre");
    case VueStock::plaques:
        return QStringLiteral("plaque");
    case VueStock::encres:
        return QStringLiteral("encre");
    case VueStock::consommables:
        return QStringLiteral("unite");
    // The empty string is what ongletArticles tests, so a new tab that shows articles needs its
    // own case above or it will count as a tab without articles.
    default:
        return {};
    }
}

bool ongletArticles(VueStock vue)
{
    return !formeDe(vue).isEmpty();
}

// Returns positions in the received list, not articles. With stocks 5, 12 and 8 and nothing
// highlighted the result is 1, 2, 0; with the first article highlighted it becomes 0, 1, 2.
std::vector<int> rangsTries(const QList<ArticleStock> &articles, std::optional<qint64> enAvant)
{
    // Les clés lues une fois, puis des rangs triés : rien de lourd ne se déplace ni ne se copie.
    struct Cle {
        bool avant;
        double stock;
        // Points into the caller's list, which must stay unchanged while the sort runs; the keys
        // do not outlive this function.
        const QString *designation;
    };
    std::vector<Cle> cles;
    cles.reserve(std::size_t(articles.size()));
    // The loop variable must remain a reference: with a copy, the stored address of the
    // designation would dangle after each turn.
    for (const ArticleStock &a : articles)
        cles.push_back({enAvant.has_value() && a.id == *enAvant, a.stock, &a.designation});
    std::vector<int> rangs(cles.size());
    for (std::size_t i = 0; i < rangs.size(); ++i)
        rangs[i] = int(i);
    // Tri stable : à stock et désignation égaux, l'ordre reçu reste.
    std::stable_sort(rangs.begin(), rangs.end(), [&cles](int i, int j) {
        const Cle &a = cles[std::size_t(i)];
        const Cle &b = cles[std::size_t(j)];
        // The highlight is compared before the stock, so that article leads even when its stock is
        // zero; the designation is only read when both of the other keys are equal.
        if (a.avant != b.avant)
            return a.avant;
        if (a.stock != b.stock)
            return a.stock > b.stock;
        // Comparaison par unités de code : majuscules avant minuscules, accents après « z ».
        return QString::compare(*a.designation, *b.designation, Qt::CaseSensitive) < 0;
    });
    return rangs;
}

// Copies the articles in the order given by rangsTries, the same ranks the model uses, so this
// list and the rows shown agree.
QList<ArticleStock> trierArticles(const QList<ArticleStock> &articles, std::optional<qint64> enAvant)
{
    QList<ArticleStock> tries;
    tries.reserve(articles.size());
    for (int i : rangsTries(articles, enAvant))
        tries.append(articles.at(i));
    return tries;
}

QString valeurStock(const QList<ArticleStock> &articles)
{
    double total = 0;
    qint64 sansPrix = 0;
    for (const ArticleStock &a : articles) {
        // A missing or non-finite value is skipped, because a single NaN would turn the whole
        // total into NaN.
        if (a.valeur_stock && std::isfinite(*a.valeur_stock))
            total += *a.valeur_stock;
        // An article without a price is counted only when some stock is left. Values of 100 and 50
        // plus an unpriced article with 3 in stock give a total of 150 and one article in the note
        // below.
        if (!a.cout_unitaire && a.stock > 0)
            ++sansPrix;
    }
    QString texte = QStringLiteral("Valeur du stock : ") + Format::montant(total);
    if (sansPrix >= 1)
        texte += QStringLiteral(" · ") + Format::pluriel(sansPrix, QStringLiteral("article"))
                 + QStringLiteral(" sans prix d’achat");
    return texte;
}

qint64 joursAutonomie(double jours)
{
    // 2.4 gives 2, 2.5 gives 3 and -2.5 gives -3. The conversion is defined only for a finite
    // number that fits in qint64.
    return qint64(std::round(jours)); // std::round arrondit les moitiés loin de zéro
}

// ---------------------------------------------------------------------------
// Modèle

ModeleArticles::ModeleArticles(QObject *parent) : QAbstractTableModel(parent) {}

void ModeleArticles::definir(QList<ArticleStock> articles, std::optional<qint64> enAvant)
{
    // The reset spans all three assignments because a row is read through _ordre into _tous: a
    // view reading between them would apply new ranks to the old list.
    beginResetModel();
    // La liste reçue est gardée telle quelle (partagée) ; seul l'ordre des lignes est calculé.
    _ordre = rangsTries(articles, enAvant);
    // Must come after rangsTries, since the move may leave the parameter empty.
    _tous = std::move(articles);
    _enAvant = enAvant;
    endResetModel();
}

QList<ArticleStock> ModeleArticles::articles() const
{
    QList<ArticleStock> liste;
    liste.reserve(qsizetype(_ordre.size()));
    for (int i : _ordre)
        liste.append(_tous.at(i));
    return liste;
}

int ModeleArticles::rowCount(const QModelIndex &parent) const
{
    // The model is flat: a valid parent is a cell, and cells have no children. columnCount follows
    // the same rule.
    return parent.isValid() ? 0 : int(_ordre.size());
}

int ModeleArticles::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : nombreColonnes;
}

QString ModeleArticles::texteStock(const ArticleStock &a)
{
    return Format::nombre(a.stock) + QLatin1Char(' ') + Format::unitePour(a.unite, a.stock);
}

// Without a value there is no text: the narrow list then leaves out that line and the table shows
// nothing under the stock.
std::optional<QString> ModeleArticles::texteBobines(const ArticleStock &a)
{
    if (const std::optional<double> b = a.bobines())
        return Format::bobines(*b);
    return std::nullopt;
}

QString ModeleArticles::sousTexteLigne(const ArticleStock &a)
{
    QString texte;
    if (a.encre() && a.machine_nom)
        texte = *a.machine_nom + QStringLiteral(" · ");
    texte += QStringLiteral("seuil ") + Format::quantite(a.seuil_alerte, a.unite);
    if (a.autonomie_jours)
        texte += QStringLiteral(" · environ ") + QString::number(joursAutonomie(*a.autonomie_jours))
                 + QStringLiteral(" jours de consommation");
    return texte;
}

QString ModeleArticles::sousTexteTableau(const ArticleStock &a)
{
    QString texte = detailArticle(a);
    // An empty reference is left out, so the text does not end on a bare « réf. ».
    if (!a.reference.isEmpty())
        texte += QStringLiteral(" · réf. ") + a.reference;
    return texte;
}

// Both views get their data here. The column selects the displayed text, the text beneath it and
// the alignment; highlight, tone, id and accessible text depend on the row alone.
QVariant ModeleArticles::data(const QModelIndex &index, int role) const
{
    // articleA does no range check of its own, so an invalid index, one from another model or one
    // past the end must be stopped before it.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const ArticleStock &a = articleA(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case article:
            return a.designation;
        case stock:
            return texteStock(a);
        case equivalent:
            // A missing equivalent shows a dash so that it cannot be read as zero; the autonomy
            // column does the same.
            return a.stock_m2 ? Format::nombre(*a.stock_m2) + QStringLiteral(" m²") : QStringLiteral("—");
        case seuil:
            return Format::nombre(a.seuil_alerte);
        case sorti:
            return Format::nombre(a.consommation_30j);
        case autonomie:
            return a.autonomie_jours
                       ? QStringLiteral("≈ ") + QString::number(joursAutonomie(*a.autonomie_jours)) + QStringLiteral(" j")
                       : QStringLiteral("—");
        case etat:
            return etatArticle(a.etat).libelle;
        }
        return {};
    case RoleSousTexte:
        if (index.column() == article)
            return sousTexteTableau(a);
        // When there is no reel text, control falls to the empty QVariant below, which
        // DelegueCelluleArticle reads as an empty string and paints as a single-line cell.
        if (index.column() == stock)
            if (const std::optional<QString> b = texteBobines(a))
                return *b;
        return {};
    case RoleEnAvant:
        return _enAvant && a.id == *_enAvant;
    // The tone travels as an int inside the QVariant; DelegueCelluleArticle casts it back to
    // TonEtiquette.
    case RoleTon:
        return int(etatArticle(a.etat).ton);
    case RoleId:
        return a.id;
    // Designation and state go left, the figures right. headerData repeats this test so that
    // titles sit above their values, and the cell delegate applies the same sides when it paints;
    // change the three together.
    case Qt::TextAlignmentRole:
        return int((index.column() == article || index.column() == etat ? Qt::AlignLeft : Qt::AlignRight)
                   | Qt::AlignVCenter);
    case Qt::AccessibleTextRole:
        return a.designation;
    }
    return {};
}

QVariant ModeleArticles::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Besides the row headers, this rejects sections outside the enum, which keeps titres.at
    // within its seven entries.
    if (orientation != Qt::Horizontal || section < 0 || section >= nombreColonnes)
        return {};
    // The titles follow the order of Colonne. A column added to the enum needs a title here and a
    // width in the VueArticles constructor, as both are looked up by column number.
    static const QStringList titres{QStringLiteral("article"),        QStringLiteral("stock"),
                                    QStringLiteral("équivalent"),     QStringLiteral("seuil"),
                                    QStringLiteral("sorti sur 30 j"), QStringLiteral("autonomie"),
                                    QStringLiteral("état")};
    if (role == Qt::DisplayRole)
        return titres.at(section);
    if (role == Qt::TextAlignmentRole)
        return int((section == article || section == etat ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    return {};
}

// ---------------------------------------------------------------------------
// Peinture

namespace {

// Height of a list row, returned by sizeHint for each index. The text layout in paint has to fit
// inside it, since no row grows with its content.
constexpr int hauteurLigne = 84;
constexpr int hauteurRangee = 52;

// Une étiquette d'état peinte : son texte sur le fond de son ton, calé à droite ou à gauche.
QRect peindreEtiquette(QPainter *p, const QRect &zone, TonEtiquette ton, const QString &texte, Qt::Alignment cote)
{
    const QFont police = policePixels(12.5, QFont::DemiBold);
    const QFontMetrics m(police);
    // Leaves 8 pixels on each side of the text and 3 above and below: a text 60 wide in a font 17
    // high gives a box of 76 by 23.
    const QSize taille(m.horizontalAdvance(texte) + 16, m.height() + 6);
    // QRect::right() is the last pixel inside, hence the + 1. In a zone covering 0 to 99, a box 76
    // wide starts at 24 and ends exactly at 99.
    const int x = cote & Qt::AlignRight ? zone.right() - taille.width() + 1 : zone.left();
    const QRect boite(QPoint(x, zone.top() + (zone.height() - taille.height()) / 2), taille);
    const auto [encre, fond] = couleursTon(ton);
    p->fillRect(boite, fond);
    // Font and pen stay changed on return; both callers set their own before drawing more text and
    // restore the painter at the end.
    p->setFont(police);
    p->setPen(encre);
    p->drawText(boite, Qt::AlignCenter, texte);
    return boite;
}

// Une ligne de la liste étroite : désignation et seuil à gauche, stock, bobines et état à droite.
class DelegueLigneArticle : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // La largeur est celle de la vue : la ligne ne demande rien de plus.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {1, hauteurLigne}; }

    // Draws the whole row without calling the base class, so background, rule and focus mark all
    // have to be painted here. The right column is measured first and the left one gets the width
    // that remains.
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Valid only while the view is set directly on a ModeleArticles; a proxy model in between
        // would make this cast wrong.
        const auto *modele = static_cast<const ModeleArticles *>(index.model());
        const ArticleStock &a = modele->articleA(index.row());
        const bool enAvant = index.data(ModeleArticles::RoleEnAvant).toBool();
        p->save();
        QRect r = option.rect;
        // sizeHint asks for a width of 1 only, so the row takes its right edge from the viewport.
        if (const auto *vue = qobject_cast<const QAbstractItemView *>(option.widget))
            r.setWidth(vue->viewport()->width() - r.left());
        // The highlight wins over hovering: a highlighted row keeps its colour under the mouse.
        p->fillRect(r, enAvant ? couleurs::fondClair
                               : option.state & QStyle::State_MouseOver ? couleurs::page : QColor(Qt::white));
        p->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), couleurs::regle);
        // The bottom margin is one pixel larger than the top one to spare the rule just drawn; a
        // row of 84 leaves 67 for the content.
        const QRect interieur = r.adjusted(16, 8, -16, -9);
        // À droite : la quantité, les bobines, l'étiquette.
        const QFont policeStock = policeOrvane(16, QFont::Medium);
        const QFont policeGrise = policePixels(12.5);
        const QString quantite = Format::quantite(a.stock, a.unite);
        const std::optional<QString> bobines = ModeleArticles::texteBobines(a);
        const EtatArticle e = etatArticle(a.etat);
        // The widest of the three texts sets the column width, so none of them is cut. The 16 and
        // the semi-bold font repeat what peindreEtiquette uses and must follow it if it changes.
        const int largeurDroite = std::max({QFontMetrics(policeStock).horizontalAdvance(quantite),
                                            bobines ? QFontMetrics(policeGrise).horizontalAdvance(*bobines) : 0,
                                            QFontMetrics(policePixels(12.5, QFont::DemiBold)).horizontalAdvance(e.libelle) + 16});
        const QRect droite(interieur.right() - largeurDroite + 1, interieur.top(), largeurDroite, interieur.height());
        p->setFont(policeStock);
        p->setPen(couleurs::texteFonce);
        const int hStock = QFontMetrics(policeStock).height();
        p->drawText(QRect(droite.left(), droite.top(), droite.width(), hStock), Qt::AlignRight | Qt::AlignVCenter,
                    quantite);
        // y moves below each line drawn, and the label is centred in what is left; without reels
        // it therefore has more room and sits higher.
        int y = droite.top() + hStock;
        if (bobines) {
            p->setFont(policeGrise);
            p->setPen(couleurs::texteGris);
            const int h = QFontMetrics(policeGrise).height();
            p->drawText(QRect(droite.left(), y, droite.width(), h), Qt::AlignRight | Qt::AlignVCenter, *bobines);
            y += h;
        }
        peindreEtiquette(p, QRect(droite.left(), y, droite.width(), droite.bottom() - y + 1), e.ton, e.libelle,
                         Qt::AlignRight);
        // À gauche : la désignation et, en gris, le seuil et l'autonomie.
        const QRect gauche(interieur.left(), interieur.top(), droite.left() - 12 - interieur.left(), interieur.height());
        const QFont policeNom = policeOrvane(15, QFont::Medium);
        p->setFont(policeNom);
        p->setPen(couleurs::texteFonce);
        const int hNom = QFontMetrics(policeNom).height();
        // The designation keeps to one line and ends in an ellipsis when too long, while the grey
        // text below it may wrap.
        p->drawText(QRect(gauche.left(), gauche.top(), gauche.width(), hNom), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(policeNom).elidedText(a.designation, Qt::ElideRight, gauche.width()));
        p->setFont(policeGrise);
        p->setPen(couleurs::texteGris);
        const QString sous = ModeleArticles::sousTexteLigne(a);
        p->drawText(QRect(gauche.left(), gauche.top() + hNom + 2, gauche.width(), gauche.height() - hNom - 2),
                    Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, sous);
        // Painted after the background so that it stays visible. Its 3 pixels lie within the left
        // margin of 16 and cover no text.
        if (option.state & QStyle::State_HasFocus)
            p->fillRect(QRect(r.left(), r.top(), 3, r.height()), couleurs::accent);
        p->restore();
    }
};

// Une cellule du tableau : un ou deux textes, ou l'étiquette d'état ; le fond clair pour
// l'article mis en avant.
class DelegueCelluleArticle : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Reads everything through index.data, unlike the list delegate, so what a cell shows is
    // decided in ModeleArticles::data.
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        p->save();
        const QRect r = option.rect;
        const bool enAvant = index.data(ModeleArticles::RoleEnAvant).toBool();
        p->fillRect(r, enAvant ? couleurs::fondClair
                               : option.state & QStyle::State_MouseOver ? couleurs::page : QColor(Qt::white));
        p->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), couleurs::regle);
        const int colonne = index.column();
        const QRect interieur = r.adjusted(colonne == ModeleArticles::article ? 16 : 8, 6,
                                           colonne == ModeleArticles::etat ? -8 : -8, -7);
        // The state column holds a label instead of text and leaves early, so it needs its own
        // restore to match the save above.
        if (colonne == ModeleArticles::etat) {
            peindreEtiquette(p, interieur.adjusted(16 - 8, 0, 0, 0), TonEtiquette(index.data(ModeleArticles::RoleTon).toInt()),
                             index.data().toString(), Qt::AlignLeft);
            p->restore();
            return;
        }
        const Qt::Alignment cote = colonne == ModeleArticles::article ? Qt::AlignLeft : Qt::AlignRight;
        const QString texte = index.data().toString();
        const QString sous = index.data(ModeleArticles::RoleSousTexte).toString();
        const QFont police = colonne == ModeleArticles::article ? policeOrvane(14, QFont::Medium) : policeOrvane(14);
        const QFont policeGrise = policePixels(12);
        const int h = QFontMetrics(police).height();
        const int hSous = sous.isEmpty() ? 0 : QFontMetrics(policeGrise).height();
        // Centres the one or two lines as a block. A row of 52 leaves 39 inside; lines of 18 and
        // 15 start 3 pixels down, and a single line of 18 starts 10 down.
        const int haut = interieur.top() + (interieur.height() - h - hSous) / 2;
        p->setFont(police);
        p->setPen(couleurs::texteFonce);
        p->drawText(QRect(interieur.left(), haut, interieur.width(), h), cote | Qt::AlignVCenter,
                    QFontMetrics(police).elidedText(texte, Qt::ElideRight, interieur.width()));
        if (!sous.isEmpty()) {
            p->setFont(policeGrise);
            p->setPen(couleurs::texteGris);
            p->drawText(QRect(interieur.left(), haut + h, interieur.width(), hSous), cote | Qt::AlignVCenter,
                        QFontMetrics(policeGrise).elidedText(sous, Qt::ElideRight, interieur.width()));
        }
        p->restore();
    }
};

// The label is created without a parent and gets one when it is added to the layout of the table
// page.
QLabel *indication(const QString &texte)
{
    auto *l = new QLabel(texte);
    l->setObjectName(QStringLiteral("indicationArticles"));
    l->setWordWrap(true);
    l->setFont(policePixels(12.5));
    teinter(l, couleurs::texteGris);
    return l;
}

} // namespace

// ---------------------------------------------------------------------------
// Vue d'un onglet

VueArticles::VueArticles(Services services, std::function<QCoro::Task<>()> recharger, QWidget *parent)
    : QWidget(parent), _services(services), _recharger(std::move(recharger)), _modele(new ModeleArticles(this))
{
    setObjectName(QStringLiteral("vueArticles"));
    // Holds the three pages, empty panel, list and table, of which _disposer shows one at a time.
    _pile = new QStackedLayout(this);
    _pile->setContentsMargins(0, 0, 0, 0);

    _pageVide = new QWidget;
    auto *colonneVide = new QVBoxLayout(_pageVide);
    colonneVide->setContentsMargins(16, 32, 16, 32);
    _vide = new Vide(QStringLiteral("Aucun article de ce type.\nAjoutez-en dans « paramétrage des articles »."),
                     QStringLiteral("inventory_2"));
    colonneVide->addWidget(_vide);
    colonneVide->addStretch(1);
    _pile->addWidget(_pageVide);

    _pageListe = new QWidget;
    auto *colonneListe = new QVBoxLayout(_pageListe);
    colonneListe->setContentsMargins(0, 0, 0, 0);
    _liste = new QListView;
    _liste->setObjectName(QStringLiteral("listeArticles"));
    // The list and the table share this one model, so a row number means the same article in both
    // and a change of width needs no new data.
    _liste->setModel(_modele);
    // A view does not take ownership of its delegate; passing the view as parent is what gets it
    // deleted. The table does the same.
    _liste->setItemDelegate(new DelegueLigneArticle(_liste));
    // Lets the list measure one row and reuse the result, which holds because sizeHint returns the
    // same height for each of them.
    _liste->setUniformItemSizes(true);
    _liste->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _liste->setFrameShape(QFrame::NoFrame);
    _liste->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _liste->setMouseTracking(true);
    _liste->setCursor(Qt::PointingHandCursor);
    colonneListe->addWidget(_liste);
    _pile->addWidget(_pageListe);

    _pageTableau = new QWidget;
    auto *colonneTableau = new QVBoxLayout(_pageTableau);
    colonneTableau->setContentsMargins(16, 16, 16, 8);
    colonneTableau->setSpacing(8);
    _tableau = new QTableView;
    _tableau->setObjectName(QStringLiteral("tableauArticles"));
    _tableau->setModel(_modele);
    _tableau->setItemDelegate(new DelegueCelluleArticle(_tableau));
    _tableau->setShowGrid(false);
    // Rows are opened, not selected; the clicked signal is still emitted in this mode.
    _tableau->setSelectionMode(QAbstractItemView::NoSelection);
    _tableau->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _tableau->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _tableau->setMouseTracking(true);
    _tableau->setCursor(Qt::PointingHandCursor);
    _tableau->setStyleSheet(QStringLiteral("QTableView { background: white; border: 1px solid %1; }"
                                           "QHeaderView::section { background: white; color: %2; border: none;"
                                           " border-bottom: 1px solid %1; padding: 0 8px; font-size: 12px; }")
                                .arg(couleurs::regle.name(), couleurs::texteGris.name()));
    _tableau->verticalHeader()->hide();
    // Des rangées de hauteur fixe : rien à mesurer, même pour des milliers d'articles.
    _tableau->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    _tableau->verticalHeader()->setDefaultSectionSize(hauteurRangee);
    QHeaderView *enTete = _tableau->horizontalHeader();
    enTete->setFixedHeight(36);
    enTete->setHighlightSections(false);
    enTete->setSectionsClickable(false);
    enTete->setSectionResizeMode(QHeaderView::Fixed);
    // Must follow the general call above, which sets the mode of every section and would undo the
    // stretch. It also needs the model in place, because the section has to exist.
    enTete->setSectionResizeMode(ModeleArticles::article, QHeaderView::Stretch);
    // Indexed by Colonne. The first entry is not read, as the loop starts at 1 and the designation
    // stretches. The other widths total 690, so at 860 wide, less two margins of 16, the
    // designation gets at most 138 pixels.
    const int largeurs[] = {0, 120, 120, 90, 110, 100, 150};
    for (int c = 1; c < ModeleArticles::nombreColonnes; ++c)
        enTete->resizeSection(c, largeurs[c]);
    colonneTableau->addWidget(_tableau, 1);
    colonneTableau->addWidget(
        indication(QStringLiteral("Cliquez sur un article pour une réception, un inventaire, une perte ou son historique.")));
    _pile->addWidget(_pageTableau);

    // The row can be passed on as it stands because no sorting proxy lies between the views and
    // the model.
    connect(_liste, &QAbstractItemView::clicked, this, [this](const QModelIndex &i) { ouvrir(i.row()); });
    connect(_tableau, &QAbstractItemView::clicked, this, [this](const QModelIndex &i) { ouvrir(i.row()); });
    connect(_liste, &QAbstractItemView::activated, this, [this](const QModelIndex &i) { ouvrir(i.row()); });
    connect(_tableau, &QAbstractItemView::activated, this, [this](const QModelIndex &i) { ouvrir(i.row()); });
}

void VueArticles::definir(QList<ArticleStock> articles, std::optional<qint64> enAvant)
{
    _modele->definir(std::move(articles), enAvant);
    // Comes after the model is filled, because the choice of page depends on its row count; this
    // is where the empty panel appears or goes away.
    _disposer();
}

bool VueArticles::enTableau() const
{
    // Looks at the page shown and not at the width, so it is false while the empty panel is up,
    // even on a wide window.
    return _pile->currentWidget() == _pageTableau;
}

void VueArticles::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A new width can cross the threshold in either direction.
    _disposer();
}

void VueArticles::_disposer()
{
    // Having no article takes priority over the width. Otherwise 859 gives the list and 860 the
    // table.
    QWidget *voulue = _modele->rowCount() == 0 ? _pageVide : width() >= seuilTableau ? _pageTableau : _pageListe;
    if (_pile->currentWidget() != voulue)
        _pile->setCurrentWidget(voulue);
}

void VueArticles::ouvrir(int ligne)
{
    // Row -1, which an invalid index gives, is ignored like any row past the end.
    if (ligne < 0 || ligne >= _modele->rowCount())
        return;
    // The task is started and not awaited, so this returns while the sheet may still be open. The
    // article goes by value because a reload may replace the model's list in the meantime.
    _ouvrir(this, _modele->articleA(ligne));
}

// Static and given a QPointer because the coroutine can outlive the view; nothing after the
// co_await on the sheet touches vue.
QCoro::Task<> VueArticles::_ouvrir(QPointer<VueArticles> vue, ArticleStock article)
{
    try {
        // Le contexte survit à un rechargement : la fiche s'ouvre depuis la fenêtre.
        QPointer<QWidget> contexte(vue->window());
        // Copied before the wait, since the member disappears with the view if that is destroyed
        // while the sheet is open.
        const std::function<QCoro::Task<>()> recharger = vue->_recharger;
        const bool change = co_await afficherArticle(vue, vue->_services, std::move(article));
        // Reloads only if the sheet reports a change, a callback was supplied and the window still
        // exists.
        if (change && recharger && contexte)
            co_await recharger();
    } catch (...) {
        // The exception ends here because ouvrir does not await the task and so could not receive
        // it; the log is the only trace.
        qCWarning(lcArticles) << "ouverture d’un article interrompue";
    }
}
