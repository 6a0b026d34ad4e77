#include "ecrans/travaux.h"

#include "api/orvane.h"
#include "ecrans/accueil.h"
#include "bureau.h"
#include "navigation.h"
#include "outils/format.h"
#include "push.h"
#include "session.h"
#include "theme.h"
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

Q_LOGGING_CATEGORY(lcTravaux, "orvane.travaux")

using modeles::ColonneProduction;
using modeles::TravailCarte;

namespace {

// Une rangée qui défile de côté : un mouvement de molette sans part horizontale, qu'aucune
// vue dessous n'a pris, la fait glisser d'autant, entre ses deux bouts.
class RangeeDefilante : public QScrollArea
{
public:
    explicit RangeeDefilante(QWidget *parent = nullptr) : QScrollArea(parent)
    {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }

protected:
    void wheelEvent(QWheelEvent *event) override
    {
        const QPoint pixels = event->pixelDelta();
        const QPoint angle = event->angleDelta();
        if (pixels.x() != 0 || angle.x() != 0) {
            QScrollArea::wheelEvent(event);
            return;
        }
        const int dy = !pixels.isNull() ? pixels.y() : angle.y();
        QScrollBar *barre = horizontalScrollBar();
        barre->setValue(std::clamp(barre->value() - dy, barre->minimum(), barre->maximum()));
        event->accept();
    }
};

// Un des deux choix de mode de l'en-tête : plein de blanc, texte primaire quand il est choisi.
class Mode : public QAbstractButton
{
public:
    Mode(const QString &libelle, std::function<void()> toucher, QWidget *parent = nullptr) : QAbstractButton(parent)
    {
        setText(libelle);
        setAccessibleName(libelle);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(36);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(this, &QAbstractButton::clicked, this, [toucher = std::move(toucher)] {
            if (toucher)
                toucher();
        });
    }

    QSize sizeHint() const override
    {
        return {QFontMetrics(policeOrvane(14, QFont::DemiBold)).horizontalAdvance(text()) + 32, 36};
    }

protected:
    // L'écran dit quel mode est choisi.
    void nextCheckState() override {}

    void paintEvent(QPaintEvent *) override
    {
        QPainter peintre(this);
        const bool choisi = isChecked();
        if (choisi)
            peintre.fillRect(rect(), Qt::white);
        else if (underMouse())
            peintre.fillRect(rect(), QColor(255, 255, 255, 30));
        peintre.setPen(QPen(Qt::white, 1));
        peintre.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        peintre.setFont(policeOrvane(14, choisi ? QFont::DemiBold : QFont::Normal));
        peintre.setPen(choisi ? couleurs::primaire : QColor(Qt::white));
        peintre.drawText(rect(), Qt::AlignCenter, text());
    }
};

QLabel *texte(const QString &contenu, const QFont &police, const QColor &couleur)
{
    auto *vue = new QLabel(contenu);
    vue->setTextFormat(Qt::PlainText);
    vue->setFont(police);
    teinter(vue, couleur);
    return vue;
}

// L'en-tête d'une colonne, annoncé comme un titre.
class EnTeteColonne : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;
};

QAccessibleInterface *accessibiliteEnTete(const QString &classe, QObject *objet)
{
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
        _nom = new QLabel(QStringLiteral("<span style=\"color:%1\">%2</span>&nbsp; "
                                         "<span style=\"color:%3; font-size:11px; letter-spacing:1.5px\">%4</span>")
                              .arg((terne ? couleurs::texteGris : couleurs::texteFonce).name(), echapper(colonne.nom),
                                   couleurs::texteGris.name(), echapper(colonne.role)));
        _nom->setObjectName(QStringLiteral("nomColonne"));
        _nom->setTextFormat(Qt::RichText);
        _nom->setFont(policeOrvane(15, QFont::Medium));
        _nom->setWordWrap(true);
        ligne->addWidget(_nom, 1, Qt::AlignTop);
        _nombre = texte(QString::number(colonne.travaux.size()), policeOrvane(12, QFont::DemiBold),
                        terne ? couleurs::bordure : Qt::white);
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
            pile->addStretch(1);
            auto *defilement = new QScrollArea;
            defilement->setObjectName(QStringLiteral("defilementColonne"));
            defilement->setFrameShape(QFrame::NoFrame);
            defilement->setWidgetResizable(true);
            defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            defilement->setWidget(cartes);
            disposition->addWidget(defilement, 1);
        } else {
            disposition->addWidget(cartes);
        }
    }

    bool rempli() const { return _rempli; }
    QWidget *enTete() const { return _enTete; }

protected:
    void paintEvent(QPaintEvent *) override
    {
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
// ModeleTravaux

ModeleTravaux::ModeleTravaux(QList<TravailCarte> travaux, QObject *parent)
    : QAbstractListModel(parent), _travaux(std::move(travaux)), _memoire(std::size_t(_travaux.size()))
{
}

int ModeleTravaux::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_travaux.size());
}

QVariant ModeleTravaux::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= _travaux.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return _travaux.at(index.row()).titre;
    case Qt::AccessibleTextRole:
        return contenu(index.row()).annonce();
    case Qt::UserRole:
        return _travaux.at(index.row()).id;
    default:
        return {};
    }
}

const ContenuCarte &ModeleTravaux::contenu(int ligne) const
{
    Memoire &m = _memoire.at(std::size_t(ligne));
    if (!m.contenu)
        m.contenu = ContenuCarte::de(_travaux.at(ligne), ModeCarte::liste);
    return *m.contenu;
}

int ModeleTravaux::hauteur(int ligne, int largeur) const
{
    const ContenuCarte &c = contenu(ligne);
    Memoire &m = _memoire.at(std::size_t(ligne));
    if (m.largeur != largeur || !m.exacte) {
        m.hauteur = dessinCarte::hauteur(c, largeur);
        m.largeur = largeur;
        m.exacte = true;
    }
    return m.hauteur;
}

int ModeleTravaux::hauteurConnue(int ligne, int largeur) const
{
    Memoire &m = _memoire.at(std::size_t(ligne));
    if (m.largeur != largeur) {
        // Une esquisse suffit : le contenu complet attend que la carte soit mesurée ou peinte.
        m.hauteur = dessinCarte::hauteurEstimee(ContenuCarte::esquisse(_travaux.at(ligne), ModeCarte::liste), largeur);
        m.largeur = largeur;
        m.exacte = false;
    }
    return m.hauteur;
}

bool ModeleTravaux::mesuree(int ligne, int largeur) const
{
    const Memoire &m = _memoire.at(std::size_t(ligne));
    return m.exacte && m.largeur == largeur;
}

// ---------------------------------------------------------------------------
// ListeTravaux

// La carte d'une liste : le dessin de CarteTravail, dans la colonne centrée, avec ses écarts.
class ListeTravaux::Delegue : public QStyledItemDelegate
{
public:
    explicit Delegue(ListeTravaux *liste) : QStyledItemDelegate(liste), _liste(liste) {}

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        const int ligne = index.row();
        const int dernier = _liste->_modele->rowCount() - 1;
        const int hauteur = (ligne == 0 ? espaceInitial : 0) + _liste->cadreCarte(ligne).height()
                            + (ligne == dernier ? _liste->espaceFinal() : ecart);
        return {_liste->viewport()->width(), hauteur};
    }

    void paint(QPainter *peintre, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int ligne = index.row();
        QRect cadre = _liste->cadreCarte(ligne);
        // Une carte montrée avant d'être mesurée : sa vraie hauteur refait la mise en page.
        const int largeur = cadre.width();
        if (!_liste->_modele->mesuree(ligne, largeur)
            && _liste->_modele->hauteur(ligne, largeur) != cadre.height())
            _liste->scheduleDelayedItemsLayout();
        cadre.moveTop(option.rect.top() + (ligne == 0 ? espaceInitial : 0));
        peintre->setRenderHint(QPainter::TextAntialiasing);
        dessinCarte::peindre(*peintre, cadre, _liste->_modele->contenu(ligne), option.state & QStyle::State_MouseOver,
                             false, option.state & QStyle::State_HasFocus);
    }

private:
    ListeTravaux *_liste;
};

ListeTravaux::ListeTravaux(QList<TravailCarte> travaux, std::function<void(qint64)> ouvrir, QWidget *parent)
    : QListView(parent), _modele(new ModeleTravaux(std::move(travaux), this)), _ouvrir(std::move(ouvrir)),
      _mesure(new QTimer(this))
{
    setObjectName(QStringLiteral("listeTravaux"));
    setUniformItemSizes(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setResizeMode(QListView::Adjust);
    setItemDelegate(new Delegue(this));
    setModel(_modele);
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    viewport()->setCursor(Qt::PointingHandCursor);
    verticalScrollBar()->setSingleStep(24);
    QPalette fond = palette();
    fond.setColor(QPalette::Base, couleurs::page);
    setPalette(fond);
    _mesure->setSingleShot(true);
    _mesure->setInterval(0);
    connect(_mesure, &QTimer::timeout, this, &ListeTravaux::_mesurerLot);
    connect(this, &QListView::clicked, this, [this](const QModelIndex &index) {
        // Les écarts entre les cartes et les marges ne s'ouvrent pas.
        if (index.isValid() && _ouvrir && placeCarte(index.row()).contains(_dernierClic))
            _ouvrir(_modele->travail(index.row()).id);
    });
}

int ListeTravaux::marge() const
{
    return _marge;
}

int ListeTravaux::espaceFinal() const
{
    return _bureau ? 32 : 96;
}

int ListeTravaux::_largeurCartes() const
{
    return std::max(1, viewport()->width() - 2 * _marge);
}

QRect ListeTravaux::cadreCarte(int ligne) const
{
    const int largeur = _largeurCartes();
    return {marge(), 0, largeur, _modele->hauteurConnue(ligne, largeur)};
}

QRect ListeTravaux::placeCarte(int ligne) const
{
    QRect cadre = cadreCarte(ligne);
    cadre.moveTop(visualRect(_modele->index(ligne, 0)).top() + (ligne == 0 ? espaceInitial : 0));
    return cadre;
}

void ListeTravaux::mouseReleaseEvent(QMouseEvent *event)
{
    _dernierClic = event->position().toPoint();
    QListView::mouseReleaseEvent(event);
}

bool ListeTravaux::toutMesure() const
{
    const int largeur = _largeurCartes();
    for (int i = 0; i < _modele->rowCount(); ++i) {
        if (!_modele->mesuree(i, largeur))
            return false;
    }
    return true;
}

void ListeTravaux::doItemsLayout()
{
    // Lus une fois par mise en page, pas à chaque carte.
    _marge = margeLaterale(largeurPages(this), largeurColonne);
    _bureau = ModeBureau::de(this);
    const int largeur = _largeurCartes();
    // Rien à mesurer avant d'être montrée : la largeur n'est pas encore la bonne.
    if (isVisible() && largeur != _largeurMesuree) {
        _largeurMesuree = largeur;
        // Depuis le haut, la première page est exacte avant d'être montrée.
        if (verticalOffset() == 0) {
            int y = espaceInitial;
            for (int i = 0; i < _modele->rowCount() && y < 2 * viewport()->height(); ++i)
                y += _modele->hauteur(i, largeur) + ecart;
        }
        _prochaine = 0;
        _mesure->start();
    }
    QListView::doItemsLayout();
}

void ListeTravaux::_mesurerLot()
{
    const int largeur = _largeurCartes();
    if (largeur != _largeurMesuree)
        return; // une mise en page à venir relance la mesure
    bool change = false;
    const int fin = std::min(_modele->rowCount(), _prochaine + 64);
    for (; _prochaine < fin; ++_prochaine) {
        if (_modele->mesuree(_prochaine, largeur))
            continue;
        const int estimee = _modele->hauteurConnue(_prochaine, largeur);
        change |= _modele->hauteur(_prochaine, largeur) != estimee;
    }
    if (change)
        scheduleDelayedItemsLayout();
    if (_prochaine < _modele->rowCount())
        _mesure->start();
}

void ListeTravaux::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex courant = currentIndex();
    if (courant.isValid() && QList<int>{Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}.contains(event->key())) {
        if (_ouvrir)
            _ouvrir(_modele->travail(courant.row()).id);
        return;
    }
    QListView::keyPressEvent(event);
}

void ListeTravaux::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    // Les marges suivent la largeur des pages, pas seulement celle de la liste.
    scheduleDelayedItemsLayout();
}

void ListeTravaux::showEvent(QShowEvent *event)
{
    QListView::showEvent(event);
    if (_suivi)
        return;
    _suivi = true;
    ModeBureau::suivre(this, [this](bool) { scheduleDelayedItemsLayout(); });
}

// ---------------------------------------------------------------------------
// CarteEtape

std::optional<QString> CarteEtape::echeance(const TravailCarte &travail)
{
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

    auto *titre = texte(_travail.titre, policeOrvane(15, QFont::Medium), couleurs::texteFonce);
    titre->setWordWrap(true);
    colonne->addWidget(titre);
    auto *client = texte(_travail.client, policeOrvane(13), couleurs::texteGris);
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
    for (QWidget *marque : std::as_const(marques))
        _marques.append(static_cast<Marque *>(marque)->texte());

    if (!marques.isEmpty() || _travail.responsable) {
        auto *ligne = new QHBoxLayout;
        ligne->setContentsMargins(0, 4, 0, 0);
        ligne->setSpacing(8);
        auto *flux = new QWidget;
        auto *disposition = new DispositionFlux(flux, 6, 6);
        for (QWidget *marque : std::as_const(marques))
            disposition->addWidget(marque);
        QSizePolicy politiqueFlux(QSizePolicy::Preferred, QSizePolicy::Preferred);
        politiqueFlux.setHeightForWidth(true);
        flux->setSizePolicy(politiqueFlux);
        ligne->addWidget(flux, 1);
        if (_travail.responsable) {
            auto *initiales = texte(_travail.responsable->initiales, policeOrvane(11, QFont::DemiBold), Qt::white);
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
    peintre.drawRect(QRectF(rect()).adjusted(focus ? 1 : 0.5, focus ? 1 : 0.5, focus ? -1 : -0.5, focus ? -1 : -0.5));
}

// ---------------------------------------------------------------------------
// TableauProduction

qint64 TableauProduction::compte(const QList<ColonneProduction> &colonnes)
{
    qint64 n = 0;
    for (const ColonneProduction &colonne : colonnes) {
        if (colonne.nom != u"À facturer")
            n += colonne.travaux.size();
    }
    return n;
}

QList<ColonneProduction> TableauProduction::montrees(const QList<ColonneProduction> &colonnes, const QString &filtre)
{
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
    QString texte = compte != 0 || filtre != u"tous"
                        ? Format::pluriel(compte, QStringLiteral("travail"), QStringLiteral("travaux"))
                              + QStringLiteral(" en cours")
                        : QStringLiteral("Aucun travail en cours.");
    if (large && colonnesMontrees >= 5)
        texte += QStringLiteral(" · faites défiler vers la droite pour voir toutes les étapes");
    return texte;
}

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
    for (Colonne *colonne : _contenu->findChildren<Colonne *>())
        liste.append(colonne);
    return liste;
}

int TableauProduction::defilement() const
{
    return _rangee ? _rangee->horizontalScrollBar()->value() : _defilement;
}

void TableauProduction::definirDefilement(int position)
{
    _defilement = position;
    if (_rangee)
        _rangee->horizontalScrollBar()->setValue(position);
}

void TableauProduction::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool large = width() >= seuilLarge;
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
        _contenu->hide();
        _contenu->deleteLater();
    }
    _rangee = nullptr;
    const qint64 n = property("compte").toLongLong();
    _ligne = texte(texteLigne(n, _filtre, _colonnes.size(), large), policeOrvane(14), couleurs::texteGris);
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
        _restaurer = _defilement > 0;
        connect(barre, &QScrollBar::rangeChanged, this, [this, barre](int, int maximum) {
            if (!_restaurer)
                return;
            barre->setValue(_defilement);
            _restaurer = maximum < _defilement;
        });
        connect(barre, &QScrollBar::valueChanged, this, [this](int position) {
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
    Q_EMIT dispositionChangee(large);
}

// ---------------------------------------------------------------------------
// EcranTravaux

EcranTravaux::EcranTravaux(Services services, bool parEtape, QWidget *parent)
    : QWidget(parent), _services(services), _parEtape(parEtape),
      _cloche(new Cloche(services.session ? services.session->nonLues() : 0, [this] { _voirAlertes(); })),
      _actualiser(new QToolButton), _boutonParEtape(new Mode(QStringLiteral("par étape"), [this] { _changerMode(true); })),
      _boutonListe(new Mode(QStringLiteral("liste"), [this] { _changerMode(false); })), _blocRecherche(new QWidget),
      _recherche(new QLineEdit), _minuterie(new QTimer(this)), _rangeeOnglets(new QWidget),
      _corps(new QVBoxLayout)
{
    setObjectName(QStringLiteral("ecranTravaux"));
    setAutoFillBackground(true);
    QPalette fond = palette();
    fond.setColor(QPalette::Window, couleurs::page);
    setPalette(fond);

    _actualiser->setIcon(iconeOrvane(QStringLiteral("refresh"), Qt::white));
    _actualiser->setIconSize(QSize(24, 24));
    _actualiser->setFixedSize(44, 44);
    _actualiser->setToolTip(QStringLiteral("Actualiser"));
    _actualiser->setAccessibleName(QStringLiteral("Actualiser"));
    _actualiser->setCursor(Qt::PointingHandCursor);
    connect(_actualiser, &QToolButton::clicked, this, [this] {
        if (_rechargerSurPlace)
            _rechargerSurPlace();
    });
    auto *f5 = new QShortcut(QKeySequence::Refresh, this);
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, [this] {
        if (_rechargerSurPlace)
            _rechargerSurPlace();
    });

    // Les deux modes, côte à côte.
    auto *modes = new QWidget;
    auto *ligneModes = new QHBoxLayout(modes);
    ligneModes->setContentsMargins(0, 0, 0, 0);
    ligneModes->setSpacing(8);
    ligneModes->addWidget(_boutonParEtape);
    ligneModes->addWidget(_boutonListe);

    // La recherche, en mode liste.
    _recherche->setObjectName(QStringLiteral("rechercheTravaux"));
    _recherche->setPlaceholderText(QStringLiteral("Référence, titre ou client"));
    _recherche->setAccessibleName(QStringLiteral("Référence, titre ou client"));
    _recherche->setInputMethodHints(Qt::ImhNoPredictiveText);
    _recherche->addAction(iconeOrvane(QStringLiteral("search"), couleurs::texteGris), QLineEdit::LeadingPosition);
    _effacer = _recherche->addAction(iconeOrvane(QStringLiteral("close"), couleurs::texteGris),
                                     QLineEdit::TrailingPosition);
    _effacer->setToolTip(QStringLiteral("Effacer"));
    _effacer->setText(QStringLiteral("Effacer"));
    _effacer->setVisible(false);
    auto *ligneRecherche = new QVBoxLayout(_blocRecherche);
    ligneRecherche->setContentsMargins(0, 0, 0, 0);
    ligneRecherche->addWidget(_recherche);
    connect(_recherche, &QLineEdit::textChanged, this,
            [this](const QString &texte) { _effacer->setVisible(!texte.isEmpty()); });
    connect(_recherche, &QLineEdit::textEdited, this, [this] { _rechercheTapee(); });
    connect(_effacer, &QAction::triggered, this, [this] { _effacerRecherche(); });
    _minuterie->setSingleShot(true);
    _minuterie->setInterval(pauseRecherche);
    connect(_minuterie, &QTimer::timeout, this, [this] { _recharger(); });

    // Les onglets des filtres, qui défilent de côté.
    auto *defilementOnglets = new RangeeDefilante;
    defilementOnglets->setObjectName(QStringLiteral("rangeeOnglets"));
    defilementOnglets->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    defilementOnglets->setFixedHeight(36);
    defilementOnglets->setWidget(_rangeeOnglets);
    auto *ligneOnglets = new QHBoxLayout(_rangeeOnglets);
    ligneOnglets->setContentsMargins(0, 0, 0, 0);
    ligneOnglets->setSpacing(8);

    auto *enTete = new EnTeteBleu(QStringLiteral("travaux"), {_actualiser, _cloche},
                                  {modes, _blocRecherche, defilementOnglets});
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(enTete);
    _corps->setContentsMargins(0, 0, 0, 0);
    colonne->addLayout(_corps, 1);

    if (_services.session)
        connect(_services.session, &Session::nonLuesChange, this, [this](qint64 n) { _cloche->definirNombre(n); });
    connect(actualisation(), &Actualisation::declenche, this, [this] { _recharger(); });

    _actualiserEnTete();
    _remplacerChargeur();
    _chargerMachines(this);
}

EcranTravaux::~EcranTravaux()
{
    _minuterie->stop();
}

void EcranTravaux::rechercher()
{
    _changerMode(false);
    // Après l'image suivante : le champ est alors montré.
    QTimer::singleShot(0, this, [this] {
        _recherche->setFocus(Qt::OtherFocusReason);
        _recherche->selectAll();
    });
}

void EcranTravaux::afficherParEtape(const QString &filtre)
{
    _parEtape = true;
    _filtre = filtre;
    ++_compteur;
    _actualiserEnTete();
    _remplacerChargeur();
}

ChargeurEtat *EcranTravaux::chargeur() const
{
    return _chargeur;
}

QString EcranTravaux::cleChargeur() const
{
    const auto drapeau = [](bool leve) { return leve ? QStringLiteral("true") : QStringLiteral("false"); };
    if (_parEtape)
        return QStringLiteral("etapes/") + QString::number(_compteur) + u'/' + _filtre;
    return QStringLiteral("liste/") + QString::number(_compteur) + u'/' + _filtre + u'/' + drapeau(_mesTravaux) + u'/'
           + drapeau(_cloturesAussi);
}

void EcranTravaux::_changerMode(bool parEtape)
{
    if (_parEtape == parEtape)
        return;
    _parEtape = parEtape;
    _actualiserEnTete();
    _remplacerChargeur();
}

void EcranTravaux::_choisirFiltre(const QString &code)
{
    _filtre = code;
    _recharger();
}

void EcranTravaux::_recharger()
{
    ++_compteur;
    _actualiserEnTete();
    _remplacerChargeur();
}

void EcranTravaux::_rechercheTapee()
{
    // Chaque frappe repousse la recherche : elle part une fois la saisie en pause.
    _minuterie->start();
}

void EcranTravaux::_effacerRecherche()
{
    _minuterie->stop();
    _recherche->clear();
    _recharger();
}

void EcranTravaux::_actualiserEnTete()
{
    _boutonParEtape->setChecked(_parEtape);
    _boutonListe->setChecked(!_parEtape);
    _blocRecherche->setVisible(!_parEtape);

    // Les onglets voulus, dans l'ordre : les filtres, puis les bascules du mode liste.
    struct Voulu {
        QString libelle;
        bool actif;
        std::function<void()> action;
    };
    QList<Voulu> voulus;
    const auto filtre = [&](const QString &libelle, const QString &code) {
        voulus.append({libelle, _filtre == code, [this, code] { _choisirFiltre(code); }});
    };
    filtre(QStringLiteral("tous"), QStringLiteral("tous"));
    filtre(_parEtape ? QStringLiteral("urgents et retards") : QStringLiteral("urgents"), QStringLiteral("urgents"));
    filtre(QStringLiteral("avec pose"), QStringLiteral("pose"));
    for (const modeles::Machine &machine : std::as_const(_machines))
        filtre(machine.nom_court.isEmpty() ? machine.nom : machine.nom_court, machine.code);
    if (!_parEtape) {
        voulus.append({QStringLiteral("mes travaux"), _mesTravaux, [this] {
                           _mesTravaux = !_mesTravaux;
                           _recharger();
                       }});
        voulus.append({QStringLiteral("clôturés aussi"), _cloturesAussi, [this] {
                           _cloturesAussi = !_cloturesAussi;
                           _recharger();
                       }});
    }

    // Les mêmes onglets qu'avant : seul leur état change, le focus reste où il est.
    bool memes = voulus.size() == _onglets.size();
    for (qsizetype i = 0; memes && i < voulus.size(); ++i)
        memes = _onglets.at(i)->text() == voulus.at(i).libelle;
    if (memes) {
        for (qsizetype i = 0; i < voulus.size(); ++i)
            _onglets.at(i)->definirActif(voulus.at(i).actif);
        return;
    }
    auto *ligne = static_cast<QHBoxLayout *>(_rangeeOnglets->layout());
    while (QLayoutItem *element = ligne->takeAt(0)) {
        if (QWidget *vue = element->widget()) {
            vue->hide();
            vue->deleteLater();
        }
        delete element;
    }
    _onglets.clear();
    for (Voulu &voulu : voulus) {
        auto *onglet = new OngletEnTete(voulu.libelle, voulu.actif, std::move(voulu.action));
        ligne->addWidget(onglet);
        _onglets.append(onglet);
    }
    ligne->addStretch(1);
}

void EcranTravaux::_remplacerChargeur()
{
    const QString cle = cleChargeur();
    if (_chargeur && _chargeur->cle() == cle)
        return;
    if (_chargeur) {
        _corps->removeWidget(_chargeur);
        _chargeur->hide();
        _chargeur->deleteLater();
    }
    _rechargerSurPlace = {};
    const auto ouvrir = [this](qint64 id) { _ouvrir(id); };

    if (_parEtape) {
        using Donnees = QList<ColonneProduction>;
        _chargeur = new Chargeur<Donnees>(
            [this]() -> QCoro::Task<Donnees> { return _services.orvane->production(_filtre); },
            [this, ouvrir](QWidget *parent, const Donnees &colonnes, ChargeurEtat::Rechargement recharger) -> QWidget * {
                auto *tableau = new TableauProduction(colonnes, _filtre, ouvrir, parent);
                tableau->definirDefilement(_defilementTableau);
                connect(tableau, &TableauProduction::defilementChange, this,
                        [this](int position) { _defilementTableau = position; });
                // Le tableau large n'a pas d'actualisation sur place.
                connect(tableau, &TableauProduction::dispositionChangee, this, [this, recharger](bool large) {
                    _rechargerSurPlace = large ? std::function<void()>() : std::function<void()>([recharger] { recharger(); });
                    _actualiserActualisation();
                });
                return tableau;
            },
            cle, this);
    } else {
        using Donnees = QList<TravailCarte>;
        _chargeur = new Chargeur<Donnees>(
            [this]() -> QCoro::Task<Donnees> {
                return _services.orvane->travaux(_filtre, _mesTravaux, _recherche->text(), _cloturesAussi);
            },
            [this, ouvrir](QWidget *parent, const Donnees &travaux, ChargeurEtat::Rechargement recharger) -> QWidget * {
                // Un chargeur remplacé peut encore finir avant sa destruction : l'actualisation
                // reste celle du chargeur en place.
                if (parent == _chargeur) {
                    _rechargerSurPlace = [recharger] { recharger(); };
                    _actualiserActualisation();
                }
                if (travaux.isEmpty())
                    return new Vide(_recherche->text().isEmpty() ? QStringLiteral("Aucun travail dans cette vue.")
                                                                 : QStringLiteral("Aucun travail ne correspond."),
                                    QStringLiteral("search_off"), parent);
                return new ListeTravaux(travaux, ouvrir, parent);
            },
            cle, this);
    }
    _corps->addWidget(_chargeur);
    _actualiserActualisation();
}

void EcranTravaux::_actualiserActualisation()
{
    _actualiser->setVisible(static_cast<bool>(_rechargerSurPlace));
}

QCoro::Task<> EcranTravaux::_chargerMachines(QPointer<EcranTravaux> ecran)
{
    try {
        if (!ecran || !ecran->_services.orvane)
            co_return;
        QList<modeles::Machine> machines = co_await ecran->_services.orvane->machinesActives();
        if (!ecran)
            co_return;
        ecran->_machines = std::move(machines);
        ecran->_actualiserEnTete();
    } catch (...) {
        // Sans machines, pas d'onglet de machine : rien d'autre à dire.
        qCDebug(lcTravaux) << "machines actives non chargées";
    }
}

void EcranTravaux::_ouvrir(qint64 id)
{
    // La fiche se recharge d'elle-même ; la liste suit le signal d'actualisation.
    [](QPointer<EcranTravaux> ecran, qint64 travail) -> QCoro::Task<> {
        try {
            if (ecran)
                co_await ouvrirTravail(ecran, ecran->_services, travail, Vue::fiche);
        } catch (...) {
            qCWarning(lcTravaux) << "ouverture du travail interrompue";
        }
    }(this, id);
}

void EcranTravaux::_voirAlertes()
{
    // Hors de l'accueil, la cloche ne mène nulle part.
    if (Accueil *accueil = Accueil::de(this))
        accueil->allerA(Onglet::alertes);
}

#include "travaux.moc"
