/*
 * Converts the lines of a supplier document into stock amounts, and shows the paged history of
 * stock movements. A line being entered gets its starting texts from the conversion, then its
 * texts are parsed back into the amount to store, so an edit by hand replaces the computed figure.
 * For the history, a loading coroutine appends each page to a list model, a delegate paints the
 * rows from that model, and a single refresh method derives what is visible from the loading,
 * error and page state. Restarting from page one raises a counter, which makes earlier pending
 * replies obsolete.
 */
#include "ecrans/stock_pieces.h"

#include "api/orvane.h"
#include "bureau.h"
#include "ecrans/stock.h"
#include "navigation.h"
#include "outils/format.h"
#include "session.h"
#include "theme.h"
#include "widgets/champs.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"
#include "widgets/communs_ecrans.h"

#include <QLabel>
#include <QListView>
#include <QLoggingCategory>
#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

using modeles::ArticleStock;
using modeles::LignePiece;
using modeles::MouvementStock;

Q_LOGGING_CATEGORY(lcJournal, "orvane.stock.journal")

// ---------------------------------------------------------------------------
// Saisie des lignes

namespace {

// Au centième, les moitiés loin de zéro.
double r2(double x)
{
    return std::round(x * 100) / 100;
}

// The tolerance absorbs division noise: 0.3 / 0.1 gives 2.9999999999999996 and still counts as 3.
// NaN and infinity are refused, which the rounding to an integer elsewhere depends on.
bool entier(double x)
{
    return std::isfinite(x) && std::abs(x - std::round(x)) < 1e-9;
}

// False for an absent value, zero, a negative or NaN, so a caller that gets true can both
// dereference the value and divide by it.
bool positif(const std::optional<double> &x)
{
    return x && *x > 0;
}

} // namespace

// The form of the article decides first, then the unit of the line. At most one of the two result
// fields is filled; both stay empty when the unit cannot be converted or a needed dimension is
// missing.
EntreeStock entreeEnStock(const ArticleStock &article, const LignePiece &ligne)
{
    const std::optional<double> q = ligne.quantite;
    // Written as a negated comparison so that NaN is refused too; `*q <= 0` would let it through.
    if (!q || !(*q > 0))
        return {};
    const QString &u = ligne.unite;
    // The unit of the line is not consulted here: the quantity is taken as it stands, rounded to
    // the hundredth.
    if (article.forme == u"unite" || article.encre())
        return {r2(*q), std::nullopt};
    if (article.forme == u"plaque") {
        if (u == u"plaque" || u == u"unite" || u == u"inconnue")
            return {r2(*q), std::nullopt};
        // Area divided by the area of one plate, with 10000 turning cm² into m². A plate of 200 ×
        // 300 cm covers 6 m², so 18 m² received gives 3 plates.
        if (u == u"metre_carre" && positif(article.largeur_cm) && positif(article.hauteur_cm))
            return {r2(*q / (*article.largeur_cm * *article.hauteur_cm / 10000)), std::nullopt};
        return {};
    }
    if (u == u"rouleau") {
        // Une longueur nulle ou négative compte comme absente.
        const std::optional<double> longueurArticle = metrageRouleau(article);
        // The length read on the line takes precedence over that of the article, as the delivered
        // roll may differ from the usual one.
        const std::optional<double> longueur =
            positif(ligne.metrage_rouleau_m) ? ligne.metrage_rouleau_m : longueurArticle;
        if (!longueur)
            return {};
        // A count of rolls is returned only when the delivered length equals the article's,
        // because `entree()` later multiplies that count by the article's length. With an article
        // at 50 m, 2 rolls of 50 m give 2 rolls, but 2 rolls of 30 m give a quantity of 60 m.
        if (article.rouleau() && entier(*q) && longueurArticle && std::abs(*longueur - *longueurArticle) < 1e-9)
            return {std::nullopt, qint64(std::llround(*q))};
        return {r2(*q * *longueur), std::nullopt};
    }
    if (u == u"metre_lineaire")
        return {r2(*q), std::nullopt};
    if (u == u"metre_carre") {
        // Area divided by the width in metres: 30 m² at a width of 150 cm gives 30 / 1.5 = 20 m.
        if (positif(article.laize_cm))
            return {r2(*q / (*article.laize_cm / 100)), std::nullopt};
        return {};
    }
    return {};
}

// `lue` is moved into the member before the body runs, so the body reads `ligne`. The article goes
// through `choisir()` as a proposal, which lets the server's own quantities fill the fields.
LigneSaisie::LigneSaisie(std::optional<LignePiece> lue, std::optional<ArticleStock> propose)
    : ligne(std::move(lue))
{
    champMontant = ligne && ligne->montant_ht ? Format::saisie(ligne->montant_ht) : QString();
    // A line with no read counterpart starts ticked. A read line starts unticked when it is not
    // meant for stock, and otherwise is ticked only if an article was proposed for it.
    if (!ligne)
        retenue = true;
    else if (!ligne->a_stocker)
        retenue = false;
    else
        retenue = propose.has_value();
    choisir(std::move(propose), true);
}

void LigneSaisie::choisir(std::optional<ArticleStock> choisi, bool proposition)
{
    article = std::move(choisi);
    // Without both an article and a read line there is nothing to convert, so the quantity texts
    // already typed are kept.
    if (!article || !ligne) {
        enRouleaux = true;
        return;
    }
    EntreeStock e;
    // The server's figures apply only to the article they were computed for. For a different
    // article, or a choice made outside a proposal, the amounts are computed again from the line.
    if (proposition && ligne->article && *ligne->article == article->id)
        e = {ligne->quantite_stock, ligne->nombre_rouleaux};
    else
        e = entreeEnStock(*article, *ligne);
    // Metres are shown only when there is a quantity and no roll count. {60, none} gives metres,
    // {none, 2} gives rolls, and an empty result stays on rolls.
    enRouleaux = !(e.quantite && !e.rouleaux);
    champRouleaux = e.rouleaux ? QString::number(*e.rouleaux) : QString();
    champQuantite = e.quantite ? Format::saisie(e.quantite) : QString();
}

bool LigneSaisie::aRouleaux() const
{
    // Guarantees that the article exists and has a roll length; `entree()` relies on this when it
    // dereferences both.
    return article && article->rouleau() && metrageRouleau(*article).has_value();
}

std::optional<double> LigneSaisie::entree() const
{
    if (!article)
        return std::nullopt;
    if (parRouleaux()) {
        bool ok = false;
        // Text that is not a whole number, such as an empty field or "2,5", leaves `ok` false and
        // yields no amount.
        const qint64 n = champRouleaux.trimmed().toLongLong(&ok);
        if (!ok || n <= 0)
            return std::nullopt;
        // Rolls are converted back to the article's unit: "3" with rolls of 50 m gives 150.
        return double(n) * *metrageRouleau(*article);
    }
    const std::optional<double> q = Format::lire(champQuantite);
    if (!q || !(*q > 0))
        return std::nullopt;
    return q;
}

void LigneSaisie::basculer(bool rouleaux)
{
    // Read before the mode changes, since `entree()` chooses which text to parse from
    // `enRouleaux`.
    const std::optional<double> e = entree();
    enRouleaux = rouleaux;
    const std::optional<double> longueur = article ? metrageRouleau(*article) : std::nullopt;
    // The mode has already changed at this point; with no valid amount or no roll length, the
    // texts are simply left alone.
    if (!e || !longueur)
        return;
    if (rouleaux) {
        const double r = *e / *longueur;
        // Only a whole quotient is written: 150 m over rolls of 50 m gives 3, whereas 120 m gives
        // 2.4 and writes nothing.
        if (entier(r))
            champRouleaux = QString::number(std::llround(r));
    } else {
        champQuantite = Format::saisie(e);
    }
}

// ---------------------------------------------------------------------------
// Modèle du journal

ModeleMouvements::ModeleMouvements(bool montreArticle, bool voitCouts, bool lienPiece, QObject *parent)
    : QAbstractListModel(parent), _montreArticle(montreArticle), _voitCouts(voitCouts), _lienPiece(lienPiece)
{
}

void ModeleMouvements::vider()
{
    // An empty list skips the reset, which would make attached views rebuild for nothing.
    if (_mouvements.isEmpty())
        return;
    beginResetModel();
    _mouvements.clear();
    endResetModel();
}

void ModeleMouvements::ajouter(const QList<MouvementStock> &mouvements)
{
    // An empty page must stop here: the last row announced below would come before the first, a
    // range Qt does not accept.
    if (mouvements.isEmpty())
        return;
    const int debut = int(_mouvements.size());
    // The last row is inclusive: 20 movements added to 50 occupy rows 50 to 69.
    beginInsertRows({}, debut, debut + int(mouvements.size()) - 1);
    _mouvements.append(mouvements);
    endInsertRows();
}

int ModeleMouvements::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent is itself a row and has no children.
    return parent.isValid() ? 0 : int(_mouvements.size());
}

// Absent parts are left out before joining, so the separator never appears twice in a row because
// of a missing value. Painting and the accessible text both use this string.
QString ModeleMouvements::detail(const MouvementStock &m) const
{
    QStringList parts{m.type_libelle};
    if (m.date)
        parts.append(Format::horodatage(*m.date));
    if (m.utilisateur)
        parts.append(m.utilisateur->nom);
    if (m.fournisseur)
        parts.append(*m.fournisseur);
    if (!m.document.isEmpty())
        parts.append(m.document);
    // Le coût unitaire, comme tout coût du stock, seulement pour qui voit les coûts.
    if (m.cout_unitaire && _voitCouts) {
        // The price is for one plate, hence the singular; other units are used as they stand.
        const QString unite = m.article.unite == u"plaques" ? QStringLiteral("plaque") : m.article.unite;
        parts.append(Format::nombre(m.cout_unitaire) + QStringLiteral(" DT/") + unite);
    }
    return parts.join(QStringLiteral(" · "));
}

QVariant ModeleMouvements::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const MouvementStock &m = _mouvements.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return _montreArticle ? m.article.designation : detail(m);
    case RoleDetail:
        return detail(m);
    case RoleQuantite:
        // The sign is written separately and the number formatted from its absolute value, which
        // avoids a second minus. A zero movement gets a plus.
        return QString((m.quantite >= 0 ? QStringLiteral("+") : QStringLiteral("\u2212"))
                       + Format::quantite(std::abs(m.quantite), m.article.unite));
    case RoleStock:
        return QString(QStringLiteral("stock ") + Format::nombre(m.stock_apres));
    case RoleTravail:
        return m.travail ? QVariant(m.travail->reference + QStringLiteral(" · ") + m.travail->titre) : QVariant();
    case RoleNote:
        return m.note.isEmpty() ? QVariant() : QVariant(m.note);
    case RoleLien:
        return mene(m) ? QVariant(QStringLiteral("voir la facture ou le BL")) : QVariant();
    case Qt::AccessibleTextRole:
        return QString((_montreArticle ? m.article.designation + QStringLiteral(" · ") : QString()) + detail(m));
    default:
        return {};
    }
}

// ---------------------------------------------------------------------------
// Journal

namespace {

// The last colour covers adjustments and any type not named above.
QColor tonMouvement(const QString &type)
{
    if (type == u"entree")
        return couleurs::vert;
    if (type == u"sortie")
        return couleurs::primaire;
    if (type == u"gache")
        return couleurs::rouge;
    return couleurs::ambre;
}

constexpr int margeLigne = 12;
constexpr int hauteurPetite = 18;
constexpr int hauteurNormale = 22;

} // namespace

// Must count the same optional lines as `paint()`, under the same conditions; a line added in one
// and not the other would be cut off or leave a gap.
QSize DelegueMouvements::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    // Sans texte à composer : la hauteur ne dépend que des lignes présentes, pour que des
    // milliers de mouvements se mesurent vite.
    const auto *modele = qobject_cast<const ModeleMouvements *>(index.model());
    if (!modele || index.row() >= modele->rowCount())
        return {200, 64};
    const MouvementStock &m = modele->mouvement(index.row());
    int hauteur = modele->montreArticle() ? hauteurNormale + hauteurPetite : hauteurNormale;
    hauteur += (m.travail ? hauteurPetite : 0) + (m.note.isEmpty() ? 0 : hauteurPetite)
               + (modele->mene(m) ? hauteurPetite : 0);
    // The floor of 64 is what the right column needs: 22 + 18 plus two margins of 12. A row with
    // article, detail and work takes 22 + 18 + 18 + 24 = 82.
    return {200, std::max(64, hauteur + 2 * margeLigne)};
}

void DelegueMouvements::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
    {
        const auto *modele = qobject_cast<const ModeleMouvements *>(index.model());
        if (!modele)
            return;
        const MouvementStock &m = modele->mouvement(index.row());
        const QColor ton = tonMouvement(m.type);
        const QRect r = option.rect;
        // Paired with the restore at the end, because fonts and pens are changed along the way and
        // the same painter goes on to other rows.
        p->save();
        p->fillRect(r, option.state & QStyle::State_MouseOver ? couleurs::page : QColor(Qt::white));
        // Le trait entre deux lignes.
        if (index.row() > 0)
            p->fillRect(QRect(r.left(), r.top(), r.width(), 1), couleurs::regle);
        p->fillRect(QRect(r.left() + margeLigne, r.top() + (r.height() - 40) / 2, 4, 40), ton);

        const int gauche = r.left() + margeLigne + 4 + 12;
        // La colonne de droite prend ce que ses deux textes demandent, pas plus.
        const QString texteQuantite = index.data(ModeleMouvements::RoleQuantite).toString();
        const QString texteStock = index.data(ModeleMouvements::RoleStock).toString();
        const QFont policeQuantite = policeOrvane(14, QFont::DemiBold);
        // Capped at half the row so that a long quantity cannot crowd out the middle column; the 4
        // pixels give the text some slack.
        const int largeurDroite =
            std::min(r.width() / 2, std::max(QFontMetrics(policeQuantite).horizontalAdvance(texteQuantite),
                                             QFontMetrics(policePixels(12.5)).horizontalAdvance(texteStock)) + 4);
        const int droite = r.right() - margeLigne;
        // What remains between the two columns, less a gap of 12. In a row 600 wide starting at 0,
        // with a right column of 100, this is 587 - 100 - 12 - 28 = 447. The minimum of 40 keeps
        // the width positive in a narrow view.
        const int largeurMilieu = std::max(40, droite - largeurDroite - 12 - gauche);
        int y = r.top() + margeLigne;

        // Captures `y` by reference and moves it down after each text, so lines stack in call
        // order and an absent one leaves no hole. Text too long for its width ends in an ellipsis.
        const auto ecrire = [&](const QString &texte, const QFont &police, const QColor &couleur, int hauteur,
                                int x, int largeur, Qt::Alignment alignement = Qt::AlignLeft) {
            p->setFont(police);
            p->setPen(couleur);
            const QString coupe = QFontMetrics(police).elidedText(texte, Qt::ElideRight, largeur);
            p->drawText(QRect(x, y, largeur, hauteur), int(alignement | Qt::AlignVCenter), coupe);
            y += hauteur;
        };
        const QFont normale = policeOrvane(14);
        const QFont petite = policePixels(12.5);
        if (modele->montreArticle()) {
            ecrire(m.article.designation, policeOrvane(14, QFont::Medium), couleurs::texteFonce, hauteurNormale, gauche,
                   largeurMilieu);
            ecrire(modele->detail(m), petite, couleurs::texteGris, hauteurPetite, gauche, largeurMilieu);
        } else {
            ecrire(modele->detail(m), normale, couleurs::texteFonce, hauteurNormale, gauche, largeurMilieu);
        }
        if (m.travail)
            ecrire(index.data(ModeleMouvements::RoleTravail).toString(), petite, couleurs::primaire, hauteurPetite,
                   gauche, largeurMilieu);
        if (!m.note.isEmpty())
            ecrire(m.note, petite, couleurs::texteGris, hauteurPetite, gauche, largeurMilieu);
        if (modele->mene(m))
            ecrire(index.data(ModeleMouvements::RoleLien).toString(), petite, couleurs::primaire, hauteurPetite,
                   gauche, largeurMilieu);

        // Back to the top of the row: the right column stacks its two texts independently of the
        // middle one.
        y = r.top() + margeLigne;
        const int x = droite - largeurDroite;
        ecrire(texteQuantite, policeQuantite, ton, hauteurNormale, x, largeurDroite, Qt::AlignRight);
        ecrire(texteStock, petite, couleurs::texteGris, hauteurPetite, x,
               largeurDroite, Qt::AlignRight);
        p->restore();
    }

namespace {

// The keys are the movement types passed to the server as the filter; the labels are what the
// buttons show.
const QList<std::pair<QString, QString>> &choixFiltres()
{
    // La clé vide vaut « tous » : aucun type envoyé.
    static const QList<std::pair<QString, QString>> choix{
        {QString(), QStringLiteral("tous")},
        {QStringLiteral("entree"), QStringLiteral("réceptions")},
        {QStringLiteral("sortie"), QStringLiteral("consommations")},
        {QStringLiteral("gache"), QStringLiteral("gâche et pertes")},
        {QStringLiteral("ajustement"), QStringLiteral("inventaires")},
    };
    return choix;
}

// False without a session or a known user. The journal asks once, at construction, so its model
// keeps the rights held at that moment.
bool voit(const Services &services, const QString &droit)
{
    return services.session && services.session->moi() && services.session->moi()->peut(droit);
}

} // namespace

// Without an article the journal covers all of them, so each row names its own. Nothing is
// requested here: the first load waits for the first display.
JournalStock::JournalStock(Services services, std::optional<qint64> article, QWidget *parent)
    : QWidget(parent), _services(services), _article(article),
      _modele(new ModeleMouvements(!article, voit(services, QStringLiteral("voir_couts")),
                                   voit(services, QStringLiteral("gerer_stock")), this))
{
    setObjectName(QStringLiteral("journalStock"));
    _pile = new QStackedLayout(this);

    _contenu = new QWidget;
    auto *colonne = new QVBoxLayout(_contenu);
    colonne->setSpacing(12);
    _filtres = new BoutonsChoix<QString>(choixFiltres(), {QString()}, [this](const QString &type) {
        choisirFiltre(type.isEmpty() ? std::nullopt : std::optional<QString>(type));
    });
    colonne->addWidget(_filtres);
    _vide = new Vide(QStringLiteral("Aucun mouvement."), QStringLiteral("history"));
    colonne->addWidget(_vide, 1);
    _vue = new QListView;
    _vue->setObjectName(QStringLiteral("listeMouvements"));
    _vue->setModel(_modele);
    preparerVueMouvements(_vue);
    _vue->setSelectionMode(QAbstractItemView::NoSelection);
    _vue->setMouseTracking(true);
    _vue->setFrameShape(QFrame::NoFrame);
    _vue->setStyleSheet(QStringLiteral("QListView#listeMouvements { background: white; border: 1px solid %1; }")
                            .arg(couleurs::regle.name()));
    colonne->addWidget(_vue, 1);
    _indicateur = new IndicateurChargement;
    colonne->addWidget(_indicateur, 0, Qt::AlignHCenter);
    _plusAnciens = new QPushButton(QStringLiteral("Voir les mouvements plus anciens"));
    _plusAnciens->setObjectName(QStringLiteral("plusAnciens"));
    colonne->addWidget(_plusAnciens, 0, Qt::AlignHCenter);
    _pile->addWidget(_contenu);

    connect(_plusAnciens, &QPushButton::clicked, this, &JournalStock::chargerSuite);
    connect(_vue, &QListView::clicked, this, &JournalStock::_ouvrir);
    raccourciActualiser(this, [this] { _charger(this, true); });
    // Needs every widget above to exist, since it sets the visibility of nearly all of them.
    _actualiser();
}

void JournalStock::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_demarre)
        return;
    // Set before loading so that later displays keep the pages already received instead of asking
    // for more.
    _demarre = true;
    _charger(this, false);
}

void JournalStock::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Centres a column of 900 in a wide window: a width of 1200 gives margins of 150. The
    // threshold is 900 + 2 × 16, so the margin does not jump when it is crossed.
    const int marge = width() > 932 ? (width() - 900) / 2 : 16;
    _contenu->layout()->setContentsMargins(marge, 16, marge, 32);
}

void JournalStock::choisirFiltre(std::optional<QString> type)
{
    _filtre = std::move(type);
    // Keeps the buttons in step when the filter is set from code; no filter maps back to the empty
    // key.
    _filtres->definirChoisis({_filtre.value_or(QString())});
    _charger(this, true);
}

QCoro::Task<> JournalStock::rafraichir()
{
    return _charger(this, true);
}

void JournalStock::chargerSuite()
{
    // Ignored during a load, which would otherwise ask for the same page twice, and after the last
    // page.
    if (_chargement || !_suivante)
        return;
    _charger(this, false);
}

void JournalStock::_actualiser()
{
    const bool vide = _modele->rowCount() == 0;
    // An error takes over the screen only when there are no rows. If a later page fails, the rows
    // stay and the button for older movements comes back, which allows another try.
    if (vide && _erreur) {
        if (!_panneauErreur) {
            _panneauErreur = new ErreurChargement(_erreur, [this] { _charger(this, true); });
            _pile->addWidget(_panneauErreur);
        }
        _pile->setCurrentWidget(_panneauErreur);
        return;
    }
    if (_panneauErreur) {
        _pile->removeWidget(_panneauErreur);
        // Deletion is deferred because the panel's own retry action can lead here. Clearing the
        // pointer at once lets the next failure build a panel holding its own error.
        _panneauErreur->deleteLater();
        _panneauErreur = nullptr;
    }
    _pile->setCurrentWidget(_contenu);
    // Before the first load the list is empty because nothing was asked for, so the empty message
    // waits for `_demarre`.
    _vide->setVisible(vide && !_chargement && _demarre);
    _vue->setVisible(!vide);
    _indicateur->setVisible(_chargement);
    _plusAnciens->setVisible(!_chargement && _suivante && !vide);
}

// Static and given a guarded pointer, because the widget may be destroyed while the reply is
// awaited; the pointer is tested again before any use after the wait.
QCoro::Task<> JournalStock::_charger(QPointer<JournalStock> journal, bool depuisDebut)
{
    try {
        if (!journal)
            co_return;
        // A restart does not wait for a load in progress. If a request left at generation 4 and a
        // filter raises it to 5, the old reply sees the difference and leaves without touching
        // `_chargement`, which now belongs to the newer load.
        if (depuisDebut) {
            ++journal->_generation;
            journal->_modele->vider();
            journal->_pages = 0;
            journal->_suivante = true;
        }
        // Generation, page and filter are copied before the wait, as the members may change during
        // it.
        const quint64 generation = journal->_generation;
        journal->_chargement = true;
        journal->_erreur = nullptr;
        journal->_actualiser();
        Orvane *orvane = journal->_services.orvane;
        const std::optional<qint64> article = journal->_article;
        const qint64 page = journal->_pages + 1;
        const std::optional<QString> filtre = journal->_filtre;
        std::exception_ptr erreur;
        modeles::PageMouvements reponse;
        try {
            reponse = co_await orvane->mouvements(article, page, filtre);
        } catch (...) {
            // Kept for later rather than handled here, so that an obsolete failure is dropped by
            // the same test as an obsolete reply.
            erreur = std::current_exception();
        }
        // Une réponse d'un filtre ou d'un départ dépassé n'entre jamais dans la liste.
        if (!journal || generation != journal->_generation)
            co_return;
        // Two loads of one generation can ask for the same page, for instance a filter chosen
        // before the first display. The first reply sets `_pages` to 1; the second, also for page
        // 1, no longer matches 2 and is dropped, so no row is doubled.
        if (!erreur && page != journal->_pages + 1)
            co_return;
        if (erreur) {
            // `_pages` is not advanced, so the next attempt asks for the same page.
            journal->_erreur = erreur;
        } else {
            journal->_modele->ajouter(reponse.mouvements);
            journal->_pages = page;
            journal->_suivante = reponse.suivante;
        }
        journal->_chargement = false;
        journal->_actualiser();
    } catch (...) {
        // Most callers discard the task, so an exception leaving the coroutine would go unnoticed;
        // it is logged instead.
        qCWarning(lcJournal) << "chargement du journal interrompu";
    }
}

void JournalStock::_ouvrir(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    // A copy, since a reference into the model would not survive a reload while the other screen
    // opens.
    const MouvementStock m = _modele->mouvement(index.row());
    // The work takes precedence: a movement tied to both a work and a supplier document opens the
    // work.
    if (m.travail) {
        ouvrirTravail(this, _services, m.travail->id);
        return;
    }
    if (_modele->mene(m))
        ouvrirPieceParId(this, _services, *m.piece);
}

// ---------------------------------------------------------------------------
// Historique d'un article

EcranMouvements::EcranMouvements(Services services, ArticleStock article, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ecranMouvements"));
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    auto *actualiser = new QToolButton;
    actualiser->setObjectName(QStringLiteral("actualiser"));
    actualiser->setIcon(iconeOrvane(QStringLiteral("refresh"), couleurs::primaire));
    actualiser->setIconSize(QSize(24, 24));
    actualiser->setAutoRaise(true);
    actualiser->setToolTip(QStringLiteral("Actualiser"));
    actualiser->setAccessibleName(QStringLiteral("Actualiser"));
    colonne->addWidget(new BarreDetail(QStringLiteral("mouvements"), std::nullopt, {actualiser}));

    auto *entete = new QWidget;
    entete->setObjectName(QStringLiteral("enTeteArticle"));
    // A plain widget does not fill its own background; the white set in the palette below shows
    // only with this.
    entete->setAutoFillBackground(true);
    QPalette palette = entete->palette();
    palette.setColor(QPalette::Window, Qt::white);
    entete->setPalette(palette);
    auto *lignes = new QVBoxLayout(entete);
    lignes->setContentsMargins(16, 12, 16, 12);
    auto *titre = new QLabel(article.designation);
    titre->setObjectName(QStringLiteral("designation"));
    titre->setFont(policeOrvane(17, QFont::Medium));
    titre->setWordWrap(true);
    teinter(titre, couleurs::texteFonce);
    auto *stock = new QLabel(QStringLiteral("stock ") + Format::quantite(article.stock, article.unite));
    stock->setObjectName(QStringLiteral("stock"));
    teinter(stock, couleurs::texteGris);
    lignes->addWidget(titre);
    lignes->addWidget(stock);
    colonne->addWidget(entete);

    _journal = new JournalStock(services, article.id);
    colonne->addWidget(_journal, 1);
    // The journal is the context of the connection, so the captured pointer is not used once the
    // journal is destroyed.
    connect(actualiser, &QToolButton::clicked, _journal, [journal = _journal] { journal->rafraichir(); });
}

void preparerVueMouvements(QListView *vue)
{
    // The view does not take ownership of its delegate, so the view is given as parent to have it
    // freed with it.
    vue->setItemDelegate(new DelegueMouvements(vue));
    // Row heights vary with the note, the work and the link, so one measured row cannot stand for
    // the rest.
    vue->setUniformItemSizes(false);
    // Les hauteurs se mesurent par lots : le premier est posé avant la première image, les
    // suivants entre deux événements, et des milliers de lignes ne figent pas la fenêtre.
    vue->setLayoutMode(QListView::Batched);
    // For 250 rows, this means batches of 100, 100 and 50.
    vue->setBatchSize(100);
    vue->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
}

// Null as long as no error panel is shown, including after a successful retry.
ErreurChargement *JournalStock::panneauErreur() const
{
    return _panneauErreur;
}
