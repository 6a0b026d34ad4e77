/*
 * Shows the jobs to invoice as a list grouped by client, with a check box on each client band and
 * each job. The model builds the rows from a flat list and a set of checked ids, the delegate
 * paints them from the model's roles, and the view turns clicks and keys into calls to two
 * functions given by its owner. Checks go round in one direction: the view only asks for a change,
 * and the boxes move when the owner hands a new set to the model. Row heights come from shared
 * constants that must agree with what paint draws.
 */
#include "ecrans/export_facturation.h"

#include "api/orvane.h"
#include "bureau.h"
#include "navigation.h"
#include "outils/fichiers.h"
#include "outils/format.h"
#include "push.h"
#include "theme.h"
#include "widgets/champs.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"
#include "widgets/communs_ecrans.h"
#include "widgets/navigateur.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

Q_LOGGING_CATEGORY(lcFacturation, "orvane.facturation")

using modeles::TravailAFacturer;

bool peutPreparerFacturation(const modeles::Moi &moi)
{
    return moi.peut(QStringLiteral("marquer_facture"));
}

// Sums up a group of ids as one box state. Two checked out of three give mixte, three out of three
// give coche. The zero case is tested first, so an empty list is unchecked and not fully checked.
EtatCoches etatCoches(const QList<qint64> &ids, const QSet<qint64> &coches)
{
    const auto n = std::count_if(ids.cbegin(), ids.cend(), [&](qint64 id) { return coches.contains(id); });
    if (n == 0)
        return EtatCoches::decoche;
    return n == ids.size() ? EtatCoches::coche : EtatCoches::mixte;
}

// The invoiced amount wins over the quoted one, even when it is zero, since only its presence is
// tested. With neither, the result is empty.
std::optional<double> montantFacturation(const TravailAFacturer &t)
{
    return t.facture_montant_ht ? t.facture_montant_ht : t.devis_montant_ht;
}

namespace {

constexpr int hauteurClient = 36 + 8; // 8 d'espace au-dessus de chaque groupe
constexpr int largeurChevron = 40;

// Adds up what paint lays out: a margin of 4, 6 before the text, 22 for the title, 18 for the
// details, 18 more for the export line, and a margin of 4. That makes 54 pixels, or 72 for an
// exported job; change both places together.
int hauteurTravail(bool exporte)
{
    return 4 + 6 + 22 + 18 + (exporte ? 18 : 0) + 4;
}

QString detailsTravail(const TravailAFacturer &t)
{
    QStringList parts{t.reference};
    if (t.date)
        parts.append((t.livre ? QStringLiteral("livré le ") : QStringLiteral("du ")) + Format::dateCourte(*t.date));
    // The status "a_facturer" is left out of the details; any other is shown in lower case when it
    // has a label.
    if (t.statut != u"a_facturer" && !t.statut_libelle.isEmpty())
        parts.append(t.statut_libelle.toLower());
    if (!t.devis_numero.isEmpty())
        parts.append(QStringLiteral("devis ") + t.devis_numero);
    if (!t.facture_numero.isEmpty())
        parts.append(QStringLiteral("facture ") + t.facture_numero);
    // Drops an empty reference, which would otherwise leave a separator at the start of the line.
    parts.removeAll(QString());
    return parts.join(QStringLiteral(" · "));
}

// An empty result means the job has not been exported. The row height and the painting both test
// this text, so they agree on whether the third line exists.
QString texteExporte(const TravailAFacturer &t)
{
    if (!t.exporte_facturation_le)
        return {};
    QString texte = QStringLiteral("Exporté le ") + Format::dateCourte(*t.exporte_facturation_le);
    if (t.exporte_facturation_par)
        texte += QStringLiteral(" par ") + t.exporte_facturation_par->nom;
    return texte;
}

// Draws one of the three states. The actif flag only changes the outline of an unchecked box; the
// two filled states ignore it.
void peindreCase(QPainter *p, const QRect &boite, EtatCoches etat, bool actif = true)
{
    // Half a pixel inwards: an 18-pixel box gives a frame from 0.5 to 17.5, so the 1.5-pixel
    // outline stays close to the box's own edge.
    const QRectF r = QRectF(boite).adjusted(0.5, 0.5, -0.5, -0.5);
    if (etat == EtatCoches::decoche) {
        p->fillRect(boite, Qt::white);
        p->setPen(QPen(actif ? couleurs::texteGris : couleurs::bordure, 1.5));
        p->drawRect(r);
        return;
    }
    p->fillRect(boite, couleurs::primaire);
    p->setPen(QPen(Qt::white, 2));
    if (etat == EtatCoches::mixte) {
        p->drawLine(QPointF(r.left() + 4, r.center().y()), QPointF(r.right() - 4, r.center().y()));
    } else {
        // Smooths the slanted strokes of the tick. In an 18-pixel box it runs from (4.5, 9) down
        // to about (7.6, 13) and up to (14, 5). The setting stays on the painter until the caller
        // restores it.
        p->setRenderHint(QPainter::Antialiasing);
        p->drawPolyline(QList<QPointF>{{r.left() + 4, r.center().y()},
                                       {r.left() + r.width() * 0.42, r.bottom() - 4.5},
                                       {r.right() - 3.5, r.top() + 4.5}});
    }
}

} // namespace

// ---------------------------------------------------------------------------
// ModeleFacturation

ModeleFacturation::ModeleFacturation(QObject *parent) : QAbstractListModel(parent) {}

// Rebuilds the rows under a model reset. Jobs of clients A, B, A become _ordre = A, A, B and five
// rows: band A with ranks 0 and 1, its two jobs, band B with rank 2, its job.
void ModeleFacturation::definir(const QList<TravailAFacturer> &travaux, const QSet<qint64> &coches)
{
    beginResetModel();
    // Les groupes dans l'ordre du premier travail de chaque client, texte exact.
    QStringList noms;
    QList<QList<int>> groupes;
    for (int i = 0; i < travaux.size(); ++i) {
        // The comparison is exact, so two spellings of a client that differ by a capital or a
        // space form two groups.
        const qsizetype g = noms.indexOf(travaux.at(i).client);
        if (g < 0) {
            noms.append(travaux.at(i).client);
            groupes.append(QList<int>{i});
        } else {
            groupes[g].append(i);
        }
    }
    _ordre.clear();
    _lignes.clear();
    for (qsizetype g = 0; g < groupes.size(); ++g) {
        Ligne bande{true, noms.at(g), {}};
        const int debut = int(_ordre.size());
        for (const int i : groupes.at(g)) {
            // Ranks point into _ordre and not into the list received, so the rank is taken just
            // before the job is appended.
            bande.rangs.append(int(_ordre.size()));
            _ordre.append(travaux.at(i));
        }
        // The band is copied into the list, so its ranks must be complete by now.
        _lignes.append(bande);
        for (int r = debut; r < _ordre.size(); ++r)
            _lignes.append(Ligne{false, {}, {r}});
    }
    _coches = coches;
    endResetModel();
}

// Updates the boxes without a reset, which keeps the current row and the layout. An identical set
// emits nothing.
void ModeleFacturation::definirCoches(const QSet<qint64> &coches)
{
    if (coches == _coches)
        return;
    _coches = coches;
    // The whole range is announced because checking one job can also change the state of its
    // client band.
    if (!_lignes.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(_lignes.size()) - 1), {RoleCoche});
}

// A band returns the ids of its whole group, a job row returns its single id. A row out of range
// returns an empty list, which _basculer treats as nothing to do.
QList<qint64> ModeleFacturation::idsDe(int ligne) const
{
    QList<qint64> ids;
    if (ligne < 0 || ligne >= _lignes.size())
        return ids;
    for (const int r : _lignes.at(ligne).rangs)
        ids.append(_ordre.at(r).id);
    return ids;
}

bool ModeleFacturation::estClient(int ligne) const
{
    return ligne >= 0 && ligne < _lignes.size() && _lignes.at(ligne).client;
}

int ModeleFacturation::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_lignes.size());
}

QVariant ModeleFacturation::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Ligne &ligne = _lignes.at(index.row());
    // This role and the next are answered for both kinds of row; after them, bands and jobs go
    // separate ways.
    if (role == RoleClient)
        return ligne.client;
    if (role == RoleCoche)
        return int(etatCoches(idsDe(index.row()), _coches));
    if (ligne.client) {
        if (role == Qt::DisplayRole)
            return ligne.nom;
        if (role == RoleCompte) {
            QString texte = Format::pluriel(ligne.rangs.size(), QStringLiteral("travail"), QStringLiteral("travaux"));
            // Jobs without an amount count in the number but not in the sum: three jobs with 100,
            // nothing and 50 show three jobs and 150. The flag keeps a sum from appearing when no
            // job has an amount, while a real total of zero is still shown.
            double somme = 0;
            bool montant = false;
            for (const int r : ligne.rangs) {
                if (const auto m = montantFacturation(_ordre.at(r))) {
                    somme += *m;
                    montant = true;
                }
            }
            if (montant)
                texte += QStringLiteral(" · ") + Format::montant(somme);
            return texte;
        }
        if (role == Qt::AccessibleTextRole)
            return QString(ligne.nom + QStringLiteral(", ") + data(index, RoleCompte).toString());
        return {};
    }
    // A job row is built with exactly one rank, so first() is valid here.
    const TravailAFacturer &t = _ordre.at(ligne.rangs.first());
    switch (role) {
    case Qt::DisplayRole:
        return t.titre;
    case RoleId:
        return t.id;
    case RoleMontant:
        if (t.facture_montant_ht)
            return QString(QStringLiteral("facture ") + Format::montant(*t.facture_montant_ht));
        return t.devis_montant_ht ? Format::montant(*t.devis_montant_ht) : QString();
    case RoleSansMontant:
        // The missing-amount label is withheld for a job whose status is already "facture".
        return !montantFacturation(t) && t.statut != u"facture";
    case RoleDetails:
        return detailsTravail(t);
    case RoleExporte:
        return texteExporte(t);
    case Qt::AccessibleTextRole:
        return QString(t.titre + QStringLiteral(", ") + detailsTravail(t));
    default:
        return {};
    }
}

// ---------------------------------------------------------------------------
// ListeFacturation

class ListeFacturation::Delegue : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Only the height matters: the width of 0 leaves the view to set the width of the rows.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        if (index.data(ModeleFacturation::RoleClient).toBool())
            return {0, hauteurClient};
        return {0, hauteurTravail(!index.data(ModeleFacturation::RoleExporte).toString().isEmpty())};
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        p->save();
        p->setRenderHint(QPainter::TextAntialiasing);
        const auto etat = EtatCoches(index.data(ModeleFacturation::RoleCoche).toInt());
        if (index.data(ModeleFacturation::RoleClient).toBool()) {
            const QRect bande = option.rect.adjusted(0, 8, 0, 0);
            p->fillRect(bande, couleurs::fondClair);
            const QRect contenu = bande.adjusted(4, 2, -8, -2);
            // The box is drawn here, but the whole band reacts to a click: the view does not test
            // the box's position.
            peindreCase(p, QRect(contenu.left() + 6, contenu.center().y() - 9, 18, 18), etat);
            // Le compte prend sa place (jusqu'aux trois cinquièmes), le nom le reste.
            const int reste = contenu.width() - 36 - 8;
            const QString texteCompte = index.data(ModeleFacturation::RoleCompte).toString();
            p->setFont(policeOrvane(13));
            // The count gets between two and three fifths of the space. In a row 400 pixels wide,
            // 344 remain, so it takes from 137 to 206 pixels and the client name has the rest. The
            // text is measured in size 13, the size it is drawn in further down.
            const int largeurCompte = std::min(reste * 3 / 5, std::max(reste * 2 / 5, p->fontMetrics().horizontalAdvance(texteCompte) + 2));
            const QRect nom(contenu.left() + 36, contenu.top(), reste - largeurCompte, contenu.height());
            const QRect compte(nom.right() + 8, contenu.top(), largeurCompte, contenu.height());
            p->setFont(policeOrvane(16, QFont::DemiBold));
            p->setPen(couleurs::primaire);
            p->drawText(nom, Qt::AlignLeft | Qt::AlignVCenter,
                        p->fontMetrics().elidedText(index.data().toString(), Qt::ElideRight, nom.width()));
            p->setFont(policeOrvane(13));
            p->setPen(couleurs::texteGris);
            p->drawText(compte, Qt::AlignRight | Qt::AlignVCenter,
                        p->fontMetrics().elidedText(texteCompte, Qt::ElideRight, compte.width()));
            p->restore();
            return;
        }
        const QRect cadre = option.rect.adjusted(0, 4, 0, -4);
        if (option.state & QStyle::State_MouseOver)
            p->fillRect(option.rect, QColor(0xF4, 0xF8, 0xFA));
        peindreCase(p, QRect(cadre.left() + 10, cadre.top() + 6 + 2, 18, 18), etat);
        const QRect texte(cadre.left() + 36, cadre.top() + 6, cadre.width() - 36 - largeurChevron, cadre.height() - 6);
        int y = texte.top();
        // Titre (trois parts) et montant à droite (deux parts), ou l'étiquette « sans montant ».
        const QString montant = index.data(ModeleFacturation::RoleMontant).toString();
        p->setFont(policeOrvane(15, QFont::Medium));
        int largeurDroite = 0;
        if (!montant.isEmpty()) {
            // The amount takes its own width, up to two fifths of the text area. With a row of 400
            // the area is 324, so at most 129 go to the amount and at least 187 to the title.
            // Shortening on the left sacrifices the start of the text and keeps the last figures.
            largeurDroite = std::min(texte.width() * 2 / 5, p->fontMetrics().horizontalAdvance(montant) + 2);
            p->setPen(couleurs::texteFonce);
            p->drawText(QRect(texte.right() - largeurDroite, y, largeurDroite, 22), Qt::AlignRight | Qt::AlignVCenter,
                        p->fontMetrics().elidedText(montant, Qt::ElideLeft, largeurDroite));
        } else if (index.data(ModeleFacturation::RoleSansMontant).toBool()) {
            const QString etiquette = QStringLiteral("sans montant");
            p->setFont(policeOrvane(12, QFont::DemiBold));
            largeurDroite = p->fontMetrics().horizontalAdvance(etiquette) + 12;
            const QRect boite(texte.right() - largeurDroite, y + 2, largeurDroite, 18);
            const auto [encre, fond] = couleursTon(TonEtiquette::alerte);
            p->fillRect(boite, fond);
            p->setPen(encre);
            p->drawText(boite, Qt::AlignCenter, etiquette);
        }
        p->setFont(policeOrvane(16, QFont::Medium));
        p->setPen(couleurs::texteFonce);
        // Leaves a gap of 8 only when something stands on the right; the lower bound of 0 avoids a
        // negative width in a very narrow row.
        const int largeurTitre = std::max(0, texte.width() - largeurDroite - (largeurDroite > 0 ? 8 : 0));
        p->drawText(QRect(texte.left(), y, largeurTitre, 22), Qt::AlignLeft | Qt::AlignVCenter,
                    p->fontMetrics().elidedText(index.data().toString(), Qt::ElideRight, largeurTitre));
        y += 22;
        p->setFont(policeOrvane(13));
        p->setPen(couleurs::texteGris);
        p->drawText(QRect(texte.left(), y, texte.width(), 18), Qt::AlignLeft | Qt::AlignVCenter,
                    p->fontMetrics().elidedText(index.data(ModeleFacturation::RoleDetails).toString(), Qt::ElideRight,
                                                texte.width()));
        y += 18;
        const QString exporte = index.data(ModeleFacturation::RoleExporte).toString();
        if (!exporte.isEmpty()) {
            p->setPen(couleurs::vert);
            p->drawText(QRect(texte.left(), y, texte.width(), 18), Qt::AlignLeft | Qt::AlignVCenter,
                        p->fontMetrics().elidedText(exporte, Qt::ElideRight, texte.width()));
        }
        const QRect chevron(cadre.right() - largeurChevron + 8, cadre.center().y() - 12, 24, 24);
        iconeOrvane(QStringLiteral("chevron_right"), couleurs::texteGris).paint(p, chevron);
        if (option.state & QStyle::State_HasFocus) {
            p->setPen(QPen(couleurs::accent, 2));
            p->drawRect(QRectF(option.rect).adjusted(1, 1, -1, -1));
        }
        p->restore();
    }
};

ListeFacturation::ListeFacturation(std::function<void(QList<qint64>, bool)> changer, std::function<void(qint64)> ouvrir,
                                   QWidget *parent)
    : QListView(parent), _modele(new ModeleFacturation(this)), _changer(std::move(changer)), _ouvrir(std::move(ouvrir))
{
    setObjectName(QStringLiteral("listeFacturation"));
    setModel(_modele);
    setItemDelegate(new Delegue(this));
    setFrameShape(QFrame::NoFrame);
    // The list has no scrolling of its own: with a fixed vertical policy it takes the full height
    // given by sizeHint, and the wheel is left to its parent.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setMouseTracking(true);
    viewport()->setCursor(Qt::PointingHandCursor);
    viewport()->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A reset can change the number and height of the rows, so the layout must ask for sizeHint
    // again. A change of checks alone does not need this.
    connect(_modele, &QAbstractItemModel::modelReset, this, [this] { updateGeometry(); });
}

QRect ListeFacturation::rectChevron(int ligne) const
{
    const QRect r = rectLigne(ligne);
    return QRect(r.right() - largeurChevron, r.top(), largeurChevron, r.height());
}

// Adds up the height of the rows with the same constants as the delegate. One client with two
// jobs, one of them exported, gives 44 + 54 + 72, plus 2, so 172 pixels.
QSize ListeFacturation::sizeHint() const
{
    int hauteur = 0;
    for (int i = 0; i < _modele->rowCount(); ++i) {
        const QModelIndex index = _modele->index(i);
        hauteur += _modele->estClient(i) ? hauteurClient
                                         : hauteurTravail(!index.data(ModeleFacturation::RoleExporte).toString().isEmpty());
    }
    return {400, hauteur + 2};
}

// Asks the owner for a change and alters nothing itself. On a band where two jobs out of three are
// checked, the state is mixte, so all three ids are sent with true; a second press, once all are
// checked, sends false.
void ListeFacturation::_basculer(int ligne)
{
    const QList<qint64> ids = _modele->idsDe(ligne);
    if (ids.isEmpty() || !_changer)
        return;
    // Tout coché : on décoche tout ; sinon (même en partie) on coche tout.
    _changer(ids, EtatCoches(_modele->index(ligne).data(ModeleFacturation::RoleCoche).toInt()) != EtatCoches::coche);
}

// Acts on release of the left button. On a job, the strip on the right opens it and the rest of
// the row toggles it; on a client band the whole width toggles the group.
void ListeFacturation::mouseReleaseEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || !index.isValid()) {
        QListView::mouseReleaseEvent(event);
        return;
    }
    // The clicked row becomes the current one, so the keyboard continues from there.
    setCurrentIndex(index);
    if (!_modele->estClient(index.row()) && rectChevron(index.row()).contains(event->position().toPoint())) {
        if (_ouvrir)
            _ouvrir(index.data(ModeleFacturation::RoleId).toLongLong());
    } else {
        _basculer(index.row());
    }
    event->accept();
}

// Space toggles a band or a job, and Enter opens a job. Enter on a band, like other keys, goes to
// the base class, which handles moving with the arrows.
void ListeFacturation::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex index = currentIndex();
    if (index.isValid() && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Select)) {
        _basculer(index.row());
        return;
    }
    if (index.isValid() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && !_modele->estClient(index.row())) {
        if (_ouvrir)
            _ouvrir(index.data(ModeleFacturation::RoleId).toLongLong());
        return;
    }
    QListView::keyPressEvent(event);
}

void ListeFacturation::wheelEvent(QWheelEvent *event)
{
    // An ignored wheel event is passed on to the parent widget, so the surrounding page can scroll
    // while the pointer is over the list.
    event->ignore();
}
