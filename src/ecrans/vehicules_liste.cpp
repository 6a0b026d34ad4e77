/*
 * Shows vehicles as a scrolling list grouped by make, with an optional add row at the end and a
 * separate panel when there is nothing to list. ListeVehicules::definir hands the vehicles and the
 * ranks to show to the model, which flattens them into typed rows; the delegate measures and
 * paints those rows. Clicks and keys come back through eventFilter to _activer, which calls the
 * callbacks given at construction. Measuring and painting rely on the same fonts, widths and line
 * cutting, so a change on one side must be made on the other.
 */
#include "ecrans/vehicules.h"

#include "bureau.h"
#include "theme.h"
#include "widgets/communs.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>

using modeles::VehiculeResume;

// Cuts the text into at most `maximum` lines fitting `largeur` pixels. The delegate calls it once
// to count lines for the row height and again to draw them, so equal arguments must give equal
// results. Empty text or a maximum of zero gives no line.
QStringList lignesCoupeesVehicule(const QString &texte, const QFont &police, int largeur, int maximum)
{
    QStringList lignes;
    if (texte.isEmpty() || maximum <= 0)
        return lignes;
    largeur = std::max(1, largeur);
    QTextLayout mise(texte, police);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    mise.setTextOption(option);
    mise.beginLayout();
    for (;;) {
        QTextLine ligne = mise.createLine();
        if (!ligne.isValid())
            break;
        // The width must be set before textLength is read: it decides how much text the line takes
        // and where the next createLine starts.
        ligne.setLineWidth(largeur);
        // With a maximum of 2, the first pass finds 0 + 1 and keeps a normal line; the second
        // finds 1 + 1 and takes the remainder. elidedText returns it whole when it fits, so the
        // ellipsis marks a real overflow.
        if (lignes.size() + 1 == maximum) {
            // La dernière permise prend tout le reste, coupé d'une ellipse.
            const QString reste = texte.mid(ligne.textStart()).simplified();
            lignes.append(QFontMetrics(police).elidedText(reste, Qt::ElideRight, largeur));
            break;
        }
        lignes.append(texte.mid(ligne.textStart(), ligne.textLength()).trimmed());
    }
    mise.endLayout();
    return lignes;
}

// ---------------------------------------------------------------------------
// ModeleVehicules

ModeleVehicules::ModeleVehicules(QObject *parent) : QAbstractListModel(parent) {}

// Turns the ranks, which must be valid indexes into `tous`, into the flat rows of the view.
// Vehicles of one make share a header only if they follow each other: makes A, A, B, A give the
// headers A, B, A.
void ModeleVehicules::definir(QList<VehiculeResume> tous, const std::vector<int> &rangs, const QString &recherche,
                              bool ajout)
{
    std::vector<Ligne> lignes;
    lignes.reserve(rangs.size() + rangs.size() / 4 + 1);
    for (std::size_t k = 0; k < rangs.size(); ++k) {
        // Un en-tête à chaque changement de marque, texte exact : l'ordre du serveur est gardé.
        if (k == 0 || tous.at(rangs[k]).marque != tous.at(rangs[k - 1]).marque)
            lignes.push_back({Genre::enTete, rangs[k], {}});
        lignes.push_back({Genre::vehicule, rangs[k], ligneJumeaux(tous.at(rangs[k]), recherche)});
    }
    // The add row stands for no vehicle, hence the rank -1; vehicule() must not be called on it.
    if (ajout)
        lignes.push_back({Genre::ajout, -1, {}});
    // Une frappe qui ne change rien à ce qui est montré ne refait pas la liste.
    const bool memes = _vehicules.isSharedWith(tous) && lignes.size() == _lignes.size()
                       && std::equal(lignes.cbegin(), lignes.cend(), _lignes.cbegin(), [](const Ligne &a, const Ligne &b) {
                              return a.genre == b.genre && a.rang == b.rang && a.jumeaux == b.jumeaux;
                          });
    // isSharedWith compares storage, not contents: a copy of the list already held is recognised,
    // while an equal list built anew resets the model. `jumeaux` is compared too, since it is
    // built from the search and may change while the ranks stay the same.
    if (memes)
        return;
    beginResetModel();
    _vehicules = std::move(tous);
    _nombre = qsizetype(rangs.size());
    _lignes = std::move(lignes);
    endResetModel();
}

int ModeleVehicules::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_lignes.size());
}

ModeleVehicules::Genre ModeleVehicules::genre(int ligne) const
{
    return _lignes.at(std::size_t(ligne)).genre;
}

// The reference points into the list held by the model and is good until definir replaces it. A
// header row gives the first vehicle of its group.
const VehiculeResume &ModeleVehicules::vehicule(int ligne) const
{
    return _vehicules.at(_lignes.at(std::size_t(ligne)).rang);
}

// Headers carry a vehicle's rank as well, so the kind is tested first; otherwise the search would
// stop on the header above the vehicle. Returns -1 for a vehicle that the current ranks leave out.
int ModeleVehicules::ligneDe(qint64 id) const
{
    for (std::size_t i = 0; i < _lignes.size(); ++i) {
        if (_lignes[i].genre == Genre::vehicule && _vehicules.at(_lignes[i].rang).id == id)
            return int(i);
    }
    return -1;
}

Qt::ItemFlags ModeleVehicules::flags(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return Qt::NoItemFlags;
    if (genre(index.row()) == Genre::enTete)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QVariant ModeleVehicules::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Ligne &ligne = _lignes.at(std::size_t(index.row()));
    if (role == RoleGenre)
        return int(ligne.genre);
    switch (ligne.genre) {
    case Genre::enTete:
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return _vehicules.at(ligne.rang).marque.toLower();
        break;
    case Genre::vehicule: {
        const VehiculeResume &v = _vehicules.at(ligne.rang);
        switch (role) {
        case Qt::DisplayRole:
            return v.nom();
        case RoleDetail:
            return detailVehicule(v);
        case RoleVersion:
            return v.version;
        case RoleJumeaux:
            return ligne.jumeaux;
        case RoleMesure:
            return v.nb_mesures > 0;
        case RoleId:
            return v.id;
        // A single text for screen readers, which can't see the painted label or pill. An empty
        // version or `jumeaux` is skipped so that no stray comma is read out.
        case Qt::AccessibleTextRole: {
            QStringList parties{v.marque + u' ' + v.nom()};
            if (!v.version.isEmpty())
                parties.append(v.version);
            parties.append(detailVehicule(v));
            if (!ligne.jumeaux.isEmpty())
                parties.append(ligne.jumeaux);
            if (v.nb_mesures > 0)
                parties.append(QStringLiteral("mesuré"));
            return parties.join(QStringLiteral(", "));
        }
        default:
            break;
        }
        break;
    }
    case Genre::ajout:
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return QStringLiteral("Ajouter un véhicule");
        break;
    }
    return {};
}

// ---------------------------------------------------------------------------
// ListeVehicules

namespace {

QFont policeJumeaux()
{
    return policeOrvane(13);
}

// La place des textes d'une ligne : ce que laissent l'étiquette « mesuré » et le chevron.
int largeurTextes(int largeurLigne, bool mesure)
{
    // 16 is the left inset, 12 the right inset, and 28 the 24-pixel chevron with a gap of 4. A row
    // 400 wide without the label leaves 344. These numbers repeat those of _peindreVehicule and
    // must move with them.
    int reste = largeurLigne - 16 - 12 - 28;
    if (mesure)
        reste -= QFontMetrics(policePixels(12.5, QFont::DemiBold)).horizontalAdvance(QStringLiteral("mesuré")) + 16 + 8;
    return std::max(1, reste);
}

// A list view that calls a function before laying out its rows, so that the margin read by the
// delegate's sizeHint already suits the new width.
class VueLignes : public QListView
{
public:
    explicit VueLignes(std::function<void()> miseEnPage, QWidget *parent = nullptr)
        : QListView(parent), _miseEnPage(std::move(miseEnPage))
    {
    }

    void doItemsLayout() override
    {
        if (_miseEnPage)
            _miseEnPage();
        QListView::doItemsLayout();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QListView::resizeEvent(event);
        // La hauteur d'une ligne de jumeaux suit la largeur.
        scheduleDelayedItemsLayout();
    }

private:
    std::function<void()> _miseEnPage;
};

} // namespace

class ListeVehicules::Delegue : public QStyledItemDelegate
{
public:
    explicit Delegue(ListeVehicules *liste) : QStyledItemDelegate(liste), _liste(liste) {}

    // Gives the height alone and leaves the width to the view. Header and add rows have a fixed
    // height; a vehicle row grows when it has a `jumeaux` text.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        switch (_liste->_modele->genre(index.row())) {
        case ModeleVehicules::Genre::enTete:
            return {0, hauteurEnTete};
        case ModeleVehicules::Genre::ajout:
            return {0, hauteurAjout};
        case ModeleVehicules::Genre::vehicule:
            break;
        }
        const QString jumeaux = index.data(ModeleVehicules::RoleJumeaux).toString();
        if (jumeaux.isEmpty())
            return {0, hauteurLigne};
        // Has to equal the width paint gets once it has taken the margins off option.rect. If they
        // differed, the text could wrap to two lines in a row sized for one.
        const int largeur = _liste->_vue->viewport()->width() - 2 * _liste->_marge;
        const qsizetype lignes =
            lignesCoupeesVehicule(jumeaux, policeJumeaux(), largeurTextes(largeur, index.data(ModeleVehicules::RoleMesure).toBool()), 2)
                .size();
        return {0, hauteurLigne + 4 + int(lignes) * QFontMetrics(policeJumeaux()).lineSpacing()};
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int marge = _liste->marge();
        const QRect cadre = option.rect.adjusted(marge, 0, -marge, 0);
        p->save();
        p->setRenderHint(QPainter::TextAntialiasing);
        switch (_liste->_modele->genre(index.row())) {
        case ModeleVehicules::Genre::enTete: {
            p->setFont(policeTitreSection());
            p->setPen(couleurs::texteGris);
            const QRect texte = cadre.adjusted(16, 0, -16, -8);
            p->drawText(texte, Qt::AlignLeft | Qt::AlignBottom,
                        p->fontMetrics().elidedText(index.data().toString(), Qt::ElideRight, texte.width()));
            break;
        }
        case ModeleVehicules::Genre::vehicule:
            _peindreVehicule(p, option, cadre, index);
            break;
        case ModeleVehicules::Genre::ajout: {
            // The left, top and right insets of 16 are the ones _activer uses to decide whether a
            // click hits the button; change them together.
            const QRect bouton(cadre.left() + 16, cadre.top() + 16, cadre.width() - 32, 44);
            const bool survol = option.state & QStyle::State_MouseOver;
            p->fillRect(bouton, survol ? couleurs::fondClair : QColor(Qt::white));
            p->setPen(QPen(couleurs::primaire, 1));
            p->drawRect(QRectF(bouton).adjusted(0.5, 0.5, -0.5, -0.5));
            p->setFont(policeOrvane(15, QFont::Medium));
            const QString libelle = index.data().toString();
            const int largeurTexte = p->fontMetrics().horizontalAdvance(libelle);
            // Centres icon and label as one block: 20 for the icon, 8 for the gap, then the text.
            // A label 130 wide in a button centred on 300 starts at 300 - 79 = 221, and its text
            // at 249.
            const int debut = bouton.center().x() - (largeurTexte + 28) / 2;
            iconeOrvane(QStringLiteral("add"), couleurs::primaire).paint(p, QRect(debut, bouton.center().y() - 10, 20, 20));
            p->drawText(QRect(debut + 28, bouton.top(), largeurTexte + 2, bouton.height()), Qt::AlignVCenter | Qt::AlignLeft,
                        libelle);
            if (option.state & QStyle::State_HasFocus) {
                p->setPen(QPen(couleurs::accent, 2));
                p->drawRect(QRectF(bouton).adjusted(1, 1, -1, -1));
            }
            break;
        }
        }
        p->restore();
    }

private:
    // Paints the right edge first, then the texts from top to bottom, with `y` moving down after
    // each. The steps of `y` have to stay within the height given by sizeHint, as nothing here
    // clips the drawing.
    void _peindreVehicule(QPainter *p, const QStyleOptionViewItem &option, const QRect &cadre,
                          const QModelIndex &index) const
    {
        const bool survol = option.state & QStyle::State_MouseOver;
        const bool mesure = index.data(ModeleVehicules::RoleMesure).toBool();
        p->fillRect(cadre, survol ? couleurs::fondClair : QColor(Qt::white));
        p->setPen(couleurs::regle);
        p->drawLine(cadre.bottomLeft(), cadre.bottomRight());

        // Le chevron puis l'étiquette, de droite à gauche.
        int droite = cadre.right() - 12;
        iconeOrvane(QStringLiteral("chevron_right"), couleurs::texteGris)
            .paint(p, QRect(droite - 24, cadre.center().y() - 12, 24, 24));
        droite -= 28;
        if (mesure) {
            const QString etiquette = QStringLiteral("mesuré");
            const QFont police = policePixels(12.5, QFont::DemiBold);
            const int largeur = QFontMetrics(police).horizontalAdvance(etiquette) + 16;
            const QRect fond(droite - largeur, cadre.center().y() - 11, largeur, 22);
            const auto [encre, fondTon] = couleursTon(TonEtiquette::succes);
            p->fillRect(fond, fondTon);
            p->setFont(police);
            p->setPen(encre);
            p->drawText(fond, Qt::AlignCenter, etiquette);
        }
        const int gauche = cadre.left() + 16;
        const int largeur = largeurTextes(cadre.width(), mesure);
        int y = cadre.top() + 12;

        // Le nom, puis la pastille de la version.
        p->setFont(policeOrvane(15, QFont::Medium));
        const QFontMetrics titre = p->fontMetrics();
        const QString version = index.data(ModeleVehicules::RoleVersion).toString();
        const QFont policeVersion = policePixels(12.5, QFont::Medium);
        // The version gets at most half of the width so that the name keeps the rest. With 344
        // available and a version 100 wide, the pill takes 116 and the name may use 344 - 116 - 8
        // = 220.
        const int largeurVersion =
            version.isEmpty() ? 0 : std::min(largeur / 2, QFontMetrics(policeVersion).horizontalAdvance(version) + 16);
        const QString nom = titre.elidedText(index.data().toString(), Qt::ElideRight,
                                             std::max(1, largeur - (largeurVersion ? largeurVersion + 8 : 0)));
        p->setPen(couleurs::texteFonce);
        p->drawText(QRect(gauche, y, largeur, titre.height()), Qt::AlignLeft | Qt::AlignTop, nom);
        if (largeurVersion) {
            const QRect pastille(gauche + titre.horizontalAdvance(nom) + 8, y + (titre.height() - 20) / 2, largeurVersion, 20);
            p->fillRect(pastille, couleurs::fondClair);
            p->setFont(policeVersion);
            p->setPen(couleurs::primaire);
            p->drawText(pastille, Qt::AlignCenter,
                        p->fontMetrics().elidedText(version, Qt::ElideRight, pastille.width() - 12));
        }
        y += titre.height() + 2;

        p->setFont(policeOrvane(13));
        p->setPen(couleurs::texteGris);
        const QFontMetrics detail = p->fontMetrics();
        p->drawText(QRect(gauche, y, largeur, detail.height() + 1), Qt::AlignLeft | Qt::AlignTop,
                    detail.elidedText(index.data(ModeleVehicules::RoleDetail).toString(), Qt::ElideRight, largeur));
        y += detail.height() + 4;

        const QString jumeaux = index.data(ModeleVehicules::RoleJumeaux).toString();
        if (!jumeaux.isEmpty()) {
            p->setFont(policeJumeaux());
            p->setPen(couleurs::primaire);
            const int pas = p->fontMetrics().lineSpacing();
            // The limit of 2 matches the one in sizeHint; a third line would run past the height
            // reserved for the row.
            for (const QString &ligne : lignesCoupeesVehicule(jumeaux, policeJumeaux(), largeur, 2)) {
                p->drawText(QRect(gauche, y, largeur, pas), Qt::AlignLeft | Qt::AlignTop, ligne);
                y += pas;
            }
        }
        if (option.state & QStyle::State_HasFocus) {
            p->setPen(QPen(couleurs::accent, 2));
            p->drawRect(QRectF(cadre).adjusted(1, 1, -1, -1));
        }
    }

    ListeVehicules *_liste;
};

// Builds two stacked pages, the list and the empty panel. An empty `ajouter` means that adding
// isn't offered, which removes both the button here and the last row asked for in definir.
ListeVehicules::ListeVehicules(std::function<void(qint64)> ouvrir, std::function<void()> ajouter, QWidget *parent)
    : QWidget(parent), _ouvrir(std::move(ouvrir)), _ajouter(std::move(ajouter)), _modele(new ModeleVehicules(this)),
      _pile(new QStackedLayout(this)), _texteVide(new QLabel(this)), _hoteVide(new QWidget)
{
    setObjectName(QStringLiteral("listeVehicules"));
    auto *vue = new VueLignes([this] { _marge = margeLaterale(largeurPages(this), largeurColonne, 0); });
    _vue = vue;
    _vue->setObjectName(QStringLiteral("lignesVehicules"));
    _vue->setFrameShape(QFrame::NoFrame);
    _vue->setUniformItemSizes(false);
    _vue->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Rows open instead of being selected; the current index still moves with the arrow keys and
    // is what Enter acts on.
    _vue->setSelectionMode(QAbstractItemView::NoSelection);
    _vue->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _vue->setResizeMode(QListView::Adjust);
    _vue->setItemDelegate(new Delegue(this));
    _vue->setModel(_modele);
    _vue->setMouseTracking(true);
    _vue->viewport()->setAttribute(Qt::WA_Hover);
    _vue->viewport()->setCursor(Qt::PointingHandCursor);
    _vue->verticalScrollBar()->setSingleStep(24);
    QPalette fond = _vue->palette();
    fond.setColor(QPalette::Base, couleurs::page);
    _vue->setPalette(fond);
    // Mouse events reach the viewport and keys reach the view itself, hence a filter on both.
    _vue->viewport()->installEventFilter(this);
    _vue->installEventFilter(this);

    // La liste vide : le panneau gris, puis le bouton d'ajout quand il est offert.
    auto *panneau = new QWidget;
    auto *colonne = new QVBoxLayout(panneau);
    colonne->setContentsMargins(16, 32, 16, 32);
    colonne->setSpacing(16);
    _texteVide->hide(); // le texte est celui du panneau Vide, gardé ici pour le relire
    auto *hote = new QVBoxLayout(_hoteVide);
    hote->setContentsMargins(0, 0, 0, 0);
    colonne->addWidget(_hoteVide);
    if (_ajouter) {
        _ajoutVide = boutonContour(QStringLiteral("Ajouter un véhicule"));
        _ajoutVide->setIcon(iconeOrvane(QStringLiteral("add"), couleurs::primaire));
        connect(_ajoutVide, &QPushButton::clicked, this, [this] {
            if (_ajouter)
                _ajouter();
        });
        colonne->addWidget(_ajoutVide, 0, Qt::AlignHCenter);
    }
    colonne->addStretch(1);
    // The order matters: definir and vide() rely on page 0 being the list and page 1 the empty
    // panel.
    _pile->addWidget(_vue);
    _pile->addWidget(panneau);
}

void ListeVehicules::definir(QList<VehiculeResume> tous, const std::vector<int> &rangs, const QString &recherche)
{
    const bool vide = rangs.empty();
    // The model is updated even with no rank, so no old row stays behind the panel. The panel has
    // its own button, so the add row is left out in that case.
    _modele->definir(std::move(tous), rangs, recherche, !vide && static_cast<bool>(_ajouter));
    if (!vide) {
        _pile->setCurrentIndex(0);
        return;
    }
    const QString cherche = recherche.trimmed();
    const QString message = cherche.isEmpty()
                                ? QStringLiteral("Aucun véhicule dans la banque.")
                                : QStringLiteral("Aucun véhicule ne correspond à « ") + cherche + QStringLiteral(" ».");
    auto *hote = static_cast<QVBoxLayout *>(_hoteVide->layout());
    if (_texteVide->text() != message || hote->count() == 0) {
        while (QLayoutItem *element = hote->takeAt(0)) {
            // takeAt hands the item over, and deleting it doesn't delete its widget, so the two
            // are disposed of separately.
            if (QWidget *ancien = element->widget())
                ancien->deleteLater();
            delete element;
        }
        hote->addWidget(new Vide(message, QStringLiteral("local_shipping")));
        _texteVide->setText(message);
    }
    _pile->setCurrentIndex(1);
}

bool ListeVehicules::vide() const
{
    return _pile->currentIndex() == 1;
}

QString ListeVehicules::texteVide() const
{
    return vide() ? _texteVide->text() : QString();
}

// In viewport coordinates and without the margins, like the frame that paint draws in, so a click
// can be compared with what is shown.
QRect ListeVehicules::placeLigne(int ligne) const
{
    return _vue->visualRect(_modele->index(ligne, 0)).adjusted(_marge, 0, -_marge, 0);
}

// Carries out a row's action. A click brings its point, which must fall inside the drawn area; the
// keyboard brings none and skips that test.
void ListeVehicules::_activer(const QModelIndex &index, std::optional<QPoint> point)
{
    if (!index.isValid())
        return;
    const int ligne = index.row();
    switch (_modele->genre(ligne)) {
    case ModeleVehicules::Genre::enTete:
        return;
    case ModeleVehicules::Genre::ajout:
        if (_ajouter && (!point || placeLigne(ligne).adjusted(16, 16, -16, 0).contains(*point)))
            _ajouter();
        return;
    case ModeleVehicules::Genre::vehicule:
        break;
    }
    if (point && !placeLigne(ligne).contains(*point))
        return; // les marges ne s'ouvrent pas
    if (_ouvrir)
        _ouvrir(_modele->vehicule(ligne).id);
}

// Turns left clicks and Enter or Space into calls to _activer. The mouse release still goes on to
// the view, whereas a handled key stops here.
bool ListeVehicules::eventFilter(QObject *objet, QEvent *event)
{
    if (objet == _vue->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto *souris = static_cast<QMouseEvent *>(event);
        if (souris->button() == Qt::LeftButton) {
            const QPoint point = souris->position().toPoint();
            _activer(_vue->indexAt(point), point);
        }
    } else if (objet == _vue && event->type() == QEvent::KeyPress) {
        auto *touche = static_cast<QKeyEvent *>(event);
        if (QList<int>{Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}.contains(touche->key())) {
            _activer(_vue->currentIndex(), std::nullopt);
            return true;
        }
    }
    return QWidget::eventFilter(objet, event);
}
