/*
 * Shows one vehicle of the bank on a scrolling page and lets users who hold the right edit,
 * measure or delete it. A loader fetches the record by its id and hands it to _construire, which
 * lays out the blocks from header to trace line. Forms and file operations give back a whole
 * Vehicule, which goes through _remplacer to the loader instead of patching single views. The
 * dialogs run as coroutines that hold the screen through a QPointer, since it can be destroyed
 * while they wait, so they test it again after a co_await.
 */
#include "ecrans/vehicules_fiche.h"

#include "api/orvane.h"
#include "ecrans/vehicules.h"
#include "ecrans/vehicules_formulaires.h"
#include "outils/format.h"
#include "plateforme/lanceur.h"
#include "session.h"
#include "theme.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"
#include "widgets/communs_ecrans.h"
#include "widgets/disposition_flux.h"
#include "widgets/en_place.h"
#include "widgets/fichiers_banque.h"
#include "widgets/navigateur.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

// Exceptions that end one of the three dialog coroutines are logged here, since nobody awaits
// those tasks.
Q_LOGGING_CATEGORY(lcFicheVehicule, "orvane.vehicules.fiche")

using modeles::MesureVehicule;
using modeles::Vehicule;

// ---------------------------------------------------------------------------
// LigneFicheVehicule

LigneFicheVehicule::LigneFicheVehicule(Genre genre, QString piece, QString titre, QStringList details, QString valeur,
                                       std::function<void()> action, QWidget *parent)
    : QWidget(parent), _genre(genre), _piece(std::move(piece)), _titre(std::move(titre)),
      _details(std::move(details)), _valeur(std::move(valeur)), _action(std::move(action))
{
    setObjectName(genre == Genre::mesure ? QStringLiteral("ligneMesure") : QStringLiteral("pieceAMesurer"));
    // Reads the members, not the parameters: these were moved from in the initialiser list and may
    // be empty by now.
    setAccessibleName(_titre + QStringLiteral(", ") + _valeur);
    auto *ligne = new QHBoxLayout(this);
    // Le cadre de la section donne déjà la marge des côtés.
    ligne->setContentsMargins(0, 8, 0, 8);
    ligne->setSpacing(12);
    auto *textes = new QVBoxLayout;
    textes->setSpacing(2);
    // A piece still to be measured is written in normal weight and grey, title and value alike, so
    // that real measurements stand out in medium weight.
    const bool aMesurer = genre == Genre::aMesurer;
    textes->addWidget(texteSimple(_titre, 15, aMesurer ? QFont::Normal : QFont::Medium,
                                  aMesurer ? std::optional<QColor>(couleurs::texteGris) : std::nullopt));
    for (const QString &detail : std::as_const(_details))
        textes->addWidget(texteSimple(detail, 13, QFont::Normal, couleurs::texteGris));
    ligne->addLayout(textes, 1);
    QLabel *valeurVue = texteSimple(_valeur, 15, aMesurer ? QFont::Normal : QFont::Medium,
                                    aMesurer ? std::optional<QColor>(couleurs::texteGris) : std::nullopt, false);
    valeurVue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ligne->addWidget(valeurVue, 0, Qt::AlignVCenter);
    // Without an action the line stays plain text: no icon, no hand cursor, and no keyboard focus,
    // as a QWidget takes none by default.
    if (_action) {
        auto *fin = new QLabel;
        fin->setPixmap(iconeOrvane(aMesurer ? QStringLiteral("add") : QStringLiteral("chevron_right"),
                                   aMesurer ? couleurs::primaire : couleurs::texteGris)
                           .pixmap(QSize(22, 22)));
        ligne->addWidget(fin, 0, Qt::AlignVCenter);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }
}

// Mouse and keyboard both end here. The test matters because calling an empty std::function throws
// std::bad_function_call.
void LigneFicheVehicule::activer()
{
    if (_action)
        _action();
}

void LigneFicheVehicule::mouseReleaseEvent(QMouseEvent *event)
{
    // Qt sends the release to the widget that got the press, even when the pointer has left it.
    // Testing the position lets the user cancel by dragging off the line.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        activer();
    QWidget::mouseReleaseEvent(event);
}

void LigneFicheVehicule::keyPressEvent(QKeyEvent *event)
{
    // A line without an action leaves these keys to the base class, which ignores them so that a
    // parent can still use them.
    if (_action && QList<int>{Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}.contains(event->key())) {
        activer();
        return;
    }
    QWidget::keyPressEvent(event);
}

void LigneFicheVehicule::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // _survol is also set on lines without an action; testing _action here keeps them from looking
    // clickable.
    if (_action && _survol)
        p.fillRect(rect(), couleurs::fondClair);
    if (hasFocus()) {
        p.setPen(QPen(couleurs::accent, 2));
        // A 2 px pen is centred on the outline it draws, so the frame is moved in by 1 px. On a
        // 100 by 40 line it runs from 1 to 99 and from 1 to 39, and its stroke covers 0 to 2 at
        // the left edge instead of being half cut off.
        p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}

void LigneFicheVehicule::enterEvent(QEnterEvent *event)
{
    _survol = true;
    update();
    QWidget::enterEvent(event);
}

void LigneFicheVehicule::leaveEvent(QEvent *event)
{
    _survol = false;
    update();
    QWidget::leaveEvent(event);
}

// ---------------------------------------------------------------------------
// Les petites vues de la fiche

namespace {

// Une ligne de sources : deux lignes au plus, dans la couleur primaire ; une adresse web
// s'ouvre quand on la touche.
class LigneSource : public QWidget
{
public:
    // The link is absent when the source is not a web address; the line then shows its text in the
    // same colour but has no cursor, tooltip or reaction to a click.
    LigneSource(QString texte, std::optional<QUrl> lien, std::function<void(const QUrl &)> ouvrir)
        : _texte(std::move(texte)), _lien(std::move(lien)), _ouvrir(std::move(ouvrir))
    {
        setObjectName(QStringLiteral("ligneSource"));
        setAccessibleName(_texte);
        setFont(policeOrvane(14));
        QSizePolicy politique(QSizePolicy::Preferred, QSizePolicy::Preferred);
        politique.setHeightForWidth(true);
        setSizePolicy(politique);
        // The class is local to this unit, so the property lets code that holds a plain QWidget,
        // as returned by lignesSources, tell whether the line opens a link.
        setProperty("lien", _lien.has_value());
        if (_lien) {
            setCursor(Qt::PointingHandCursor);
            setToolTip(_lien->toString());
        }
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largeur) const override
    {
        // Uses the same cut as paintEvent (same font, same limit of 2), so the height matches what
        // is painted. An empty text still counts as one line, and a text that would need five
        // gives two line spacings.
        const qsizetype lignes = std::max<qsizetype>(1, lignesCoupeesVehicule(_texte, font(), largeur, 2).size());
        return int(lignes) * fontMetrics().lineSpacing();
    }
    // The width of 200 is just a starting point for the layout; the height is the one that goes
    // with it and is computed again for the real width.
    QSize sizeHint() const override { return {200, heightForWidth(200)}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setFont(font());
        p.setPen(couleurs::primaire);
        int y = 0;
        const int pas = fontMetrics().lineSpacing();
        for (const QString &ligne : lignesCoupeesVehicule(_texte, font(), width(), 2)) {
            p.drawText(QRect(0, y, width(), pas), Qt::AlignLeft | Qt::AlignTop, ligne);
            y += pas;
        }
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && _lien && _ouvrir)
            _ouvrir(*_lien);
        QWidget::mouseReleaseEvent(event);
    }

private:
    QString _texte;
    std::optional<QUrl> _lien;
    std::function<void(const QUrl &)> _ouvrir;
};

} // namespace

// ---------------------------------------------------------------------------
// EcranVehicule

EcranVehicule::EcranVehicule(Services services, qint64 id, QWidget *parent)
    : QWidget(parent), _services(services), _id(id)
{
    setObjectName(QStringLiteral("ecranVehicule"));
    // A plain QWidget does not fill its own background unless asked to; the Window colour set
    // below is the one it fills with.
    setAutoFillBackground(true);
    QPalette fond = palette();
    fond.setColor(QPalette::Window, couleurs::page);
    setPalette(fond);
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);

    // The loader gets two functions: the first fetches the record, the second turns it into the
    // view. Both capture this, and the loader is a child of the screen.
    _chargeur = new Chargeur<Vehicule>(
        [this]() -> QCoro::Task<Vehicule> {
            // Thrown inside the coroutine, the exception travels through the task to whoever
            // awaits it, like a failed request would.
            if (!_services.orvane)
                throw std::runtime_error("façade absente");
            Vehicule vehicule = co_await _services.orvane->vehicule(_id);
            co_return vehicule;
        },
        [this](QWidget *parent, const Vehicule &vehicule, ChargeurEtat::Rechargement) -> QWidget * {
            return _construire(parent, vehicule);
        },
        {}, this);
    // Tirer pour relire : F5 et le bouton de la barre.
    QToolButton *actualiser = actionActualiser(this, FondEnTete::clair, [this] {
        if (_chargeur)
            _chargeur->recharger();
    });
    colonne->addWidget(new BarreDetail(QStringLiteral("véhicule"), std::nullopt, {actualiser}));
    colonne->addWidget(_chargeur, 1);
}

ChargeurEtat *EcranVehicule::chargeur() const
{
    return _chargeur;
}

// Empty as long as no record is loaded, so the methods that open a dialog test it before going on.
std::optional<Vehicule> EcranVehicule::vehicule() const
{
    return _chargeur ? _chargeur->donnees() : std::nullopt;
}

// False without a session or without a known user: the page is then read-only. It is asked again
// at each build, so a changed right shows at the next rebuild, not before.
bool EcranVehicule::_peutGerer() const
{
    const std::optional<modeles::Moi> moi = _services.session ? _services.session->moi() : std::nullopt;
    return moi && moi->peut(QStringLiteral("gerer_vehicules"));
}

// Searches the current section instead of keeping a list, which would hold stale pointers once the
// blocks are rebuilt. Empty before the first build.
QList<LigneFicheVehicule *> EcranVehicule::lignesMesures() const
{
    return _mesures ? _mesures->findChildren<LigneFicheVehicule *>() : QList<LigneFicheVehicule *>();
}

QList<QWidget *> EcranVehicule::lignesSources() const
{
    QList<QWidget *> lignes;
    if (_sources) {
        // Found by object name, because the type of these lines is not visible outside the
        // anonymous namespace.
        for (QWidget *vue : _sources->findChildren<QWidget *>(QStringLiteral("ligneSource")))
            lignes.append(vue);
    }
    return lignes;
}

// Joins the parts that are known, as in "Ajouté le … par A · modifié le … par B". An author
// without a creation date is not shown, and the result is empty when neither part applies.
QString EcranVehicule::tracabilite(const Vehicule &v)
{
    QStringList parties;
    if (v.cree_le) {
        QString ajout = QStringLiteral("Ajouté le ") + Format::dateCourte(*v.cree_le);
        if (v.cree_par)
            ajout += QStringLiteral(" par ") + v.cree_par->nom;
        parties.append(ajout);
    }
    // Une date de modification sans son auteur ne se montre pas.
    if (v.modifie_le && v.modifie_par)
        parties.append(QStringLiteral("modifié le ") + Format::dateCourte(*v.modifie_le) + QStringLiteral(" par ")
                       + v.modifie_par->nom);
    return parties.join(QStringLiteral(" · "));
}

// The version is added when there is one, to tell variants of the same model apart: the name "A B"
// with version "L2" gives "Supprimer « A B L2 » ?", and without a version no extra space is left.
QString EcranVehicule::titreSuppression(const Vehicule &v)
{
    return QStringLiteral("Supprimer « ") + v.nom() + (v.version().isEmpty() ? QString() : u' ' + v.version())
           + QStringLiteral(" » ?");
}

// Called for the first record and again for later ones. The scroll area and its column are made
// once and returned again; what changes is the list of blocks placed in the column.
QWidget *EcranVehicule::_construire(QWidget *parent, const Vehicule &vehicule)
{
    if (!_contenu) {
        auto *defilement = new QScrollArea(parent);
        defilement->setFrameShape(QFrame::NoFrame);
        defilement->setWidgetResizable(true);
        defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *contenu = new QWidget;
        contenu->setObjectName(QStringLiteral("contenuVehicule"));
        auto *exterieur = new QVBoxLayout(contenu);
        exterieur->setContentsMargins(0, 0, 0, 32);
        exterieur->setSpacing(0);
        // Les blocs dans leur propre colonne : la place en trop reste sous eux.
        auto *blocs = new QWidget;
        _colonne = new QVBoxLayout(blocs);
        _colonne->setContentsMargins(0, 0, 0, 0);
        _colonne->setSpacing(12);
        exterieur->addWidget(blocs);
        exterieur->addStretch(1);
        defilement->setWidget(contenu);
        _contenu = defilement;
    }
    // Relu ou remplacé : les blocs sans état sont refaits ; la section des fichiers, qui
    // peut tenir un envoi, reste la même et reçoit la nouvelle liste.
    const bool peutGerer = _peutGerer();
    // A braced list is evaluated from left to right, so the blocks are created in the order in
    // which they are shown. These calls also renew the members that point into them, such as
    // _mesures and the buttons.
    QList<QWidget *> blocs{_enTete(vehicule, peutGerer), _sectionMesures(vehicule, peutGerer),
                           _sectionDimensions(vehicule), _sectionFichiers(vehicule, peutGerer)};
    const QString remarques = vehicule.remarques();
    if (!remarques.isEmpty())
        blocs.append(new Section(QStringLiteral("remarques"), {texteSimple(remarques, 15)}));
    // Cleared first: the section of the previous record is being replaced, and the new record may
    // have no sources, in which case lignesSources must return nothing.
    _sources = nullptr;
    if (!vehicule.sources().isEmpty()) {
        QWidget *sources = _sectionSources(vehicule);
        _sources = sources;
        blocs.append(sources);
    }
    _tracabilite = texteSimple(tracabilite(vehicule), 12, QFont::Normal, couleurs::texteGris);
    _tracabilite->setObjectName(QStringLiteral("tracabilite"));
    _tracabilite->setContentsMargins(16, 0, 16, 0);
    blocs.append(_tracabilite);
    // Stays null for a user without the right; code that uses the button later has to test it.
    _boutonSupprimer = nullptr;
    if (peutGerer) {
        _boutonSupprimer = boutonTexte(QStringLiteral("Supprimer ce véhicule"));
        _boutonSupprimer->setObjectName(QStringLiteral("supprimerVehicule"));
        _boutonSupprimer->setIcon(iconeOrvane(QStringLiteral("delete"), couleurs::rouge));
        _boutonSupprimer->setStyleSheet(QStringLiteral("color: %1;").arg(couleurs::rouge.name()));
        // The page can be rebuilt while a deletion is waiting for its answer. The new button must
        // take over the disabled state, or it would look ready for a second deletion.
        _boutonSupprimer->setEnabled(!_suppressionEnCours);
        connect(_boutonSupprimer, &QPushButton::clicked, this, [this] { _supprimer(); });
        auto *bas = new QWidget;
        auto *ligne = new QHBoxLayout(bas);
        ligne->setContentsMargins(4, 0, 16, 0);
        ligne->addWidget(_boutonSupprimer);
        ligne->addStretch(1);
        blocs.append(bas);
    }
    // The files section in this list may be the very widget that is already in the column, while
    // the other blocks are new.
    placerVues(_colonne, 0, blocs);
    return _contenu;
}

QWidget *EcranVehicule::_enTete(const Vehicule &v, bool peutGerer)
{
    QList<QWidget *> lignes;
    QLabel *titre = texteSimple(v.marque() + u' ' + v.modele(), 22, QFont::Medium);
    titre->setObjectName(QStringLiteral("titreVehicule"));
    lignes.append(titre);
    // Keeps the parts that are filled in, so the separator appears only between two of them: "II"
    // and "2014-2021" give "II · 2014-2021", "II" alone stays "II". With neither, no line is
    // added.
    const QStringList periode = [&] {
        QStringList p;
        if (!v.generation().isEmpty())
            p.append(v.generation());
        if (!v.annees().isEmpty())
            p.append(v.annees());
        return p;
    }();
    if (!periode.isEmpty())
        lignes.append(texteSimple(periode.join(QStringLiteral(" · ")), 14, QFont::Normal, couleurs::texteGris));

    auto *marques = new QWidget;
    auto *flux = new DispositionFlux(marques, 8, 6);
    if (!v.version().isEmpty())
        flux->addWidget(new Pastille(v.version()));
    // The record's own body wording wins; the category label stands in when it is empty.
    flux->addWidget(texteSimple(v.carrosserie().isEmpty() ? libelleCategorie(v.categorie) : v.carrosserie(), 14,
                                QFont::Normal, std::nullopt, false));
    // The label carried by the record wins, then the one from the table; a code the table does not
    // know is shown as it is. The tone below always comes from the code, not from the label.
    const QString fiabilite =
        v.fiabilite_libelle.isEmpty() ? libelleDe(fiabilitesVehicule(), v.fiabilite) : v.fiabilite_libelle;
    auto *etiquette = new Etiquette(fiabilite, tonFiabilite(v.fiabilite));
    etiquette->setObjectName(QStringLiteral("fiabilite"));
    flux->addWidget(etiquette);
    lignes.append(marques);

    if (!v.jumeaux().isEmpty()) {
        // The label is rich text, so the twins are escaped, or a "<" in them would be read as a
        // tag. Passing both values to one arg call replaces them in a single pass: a "%1" inside
        // the twins stays as typed.
        QLabel *jumeaux = texteSimple(QStringLiteral("<span style=\"color:%1\">Même carrosserie : </span>%2")
                                          .arg(couleurs::texteGris.name(), v.jumeaux().toHtmlEscaped()),
                                      14);
        jumeaux->setTextFormat(Qt::RichText);
        jumeaux->setObjectName(QStringLiteral("jumeaux"));
        lignes.append(jumeaux);
    }
    // Reset at each build, so that it does not keep the button of the replaced header when the
    // right has been lost.
    _boutonModifier = nullptr;
    if (peutGerer) {
        _boutonModifier = boutonContour(QStringLiteral("Modifier la fiche"));
        _boutonModifier->setIcon(iconeOrvane(QStringLiteral("edit"), couleurs::primaire));
        connect(_boutonModifier, &QPushButton::clicked, this, [this] { _modifier(); });
        auto *rangee = new QWidget;
        auto *ligne = new QHBoxLayout(rangee);
        ligne->setContentsMargins(0, 0, 0, 0);
        ligne->addWidget(_boutonModifier);
        ligne->addStretch(1);
        lignes.append(rangee);
    }
    return new Section(std::nullopt, lignes, 10);
}

// Lists the pieces in table order, each with its measurements or, failing that, a line to be
// measured; other and unknown pieces come last.
QWidget *EcranVehicule::_sectionMesures(const Vehicule &v, bool peutGerer)
{
    QList<QWidget *> lignes;
    const auto ligneMesure = [&](const MesureVehicule &m) {
        QString titre;
        // For an "other" piece the precision says what it is, so it becomes the title. For a known
        // piece the title is the piece label and the precision goes down to the details.
        if (m.autrePiece() && !m.precision.isEmpty())
            titre = m.precision;
        else
            titre = m.piece_libelle.isEmpty() ? libelleDe(piecesVehicule(), m.piece) : m.piece_libelle;
        QStringList details;
        if (!m.autrePiece() && !m.precision.isEmpty())
            details.append(m.precision);
        if (!m.remarque.isEmpty())
            details.append(m.remarque);
        QStringList mesure;
        if (m.mesure_par)
            mesure.append(m.mesure_par->nom);
        if (m.mesure_le)
            mesure.append(Format::dateCourte(*m.mesure_le));
        if (!mesure.isEmpty())
            details.append(QStringLiteral("mesuré par ") + mesure.join(QStringLiteral(", ")));
        // Left empty without the right, which makes LigneFicheVehicule a plain line. Otherwise the
        // measurement is captured by copy, because the click comes long after this reference has
        // ended.
        std::function<void()> action;
        if (peutGerer)
            action = [this, m] { _mesure(m, std::nullopt); };
        lignes.append(new LigneFicheVehicule(LigneFicheVehicule::Genre::mesure, m.piece, titre, details,
                                             Format::dimensions(m.largeur_cm, m.hauteur_cm), action));
    };
    // Collects the keys of the whole table, "autre" included, so that the last loop can spot codes
    // the table lacks.
    QStringList connues;
    for (const CodeLibelle &piece : piecesVehicule()) {
        connues.append(piece.cle);
        // Nobody can be asked to measure an unnamed piece, so it gets no line to be measured.
        if (piece.cle == u"autre")
            continue;
        bool mesuree = false;
        // No stop at the first match: a piece measured twice, say for two different precisions,
        // gets two lines.
        for (const MesureVehicule &m : v.mesures) {
            if (m.piece == piece.cle) {
                ligneMesure(m);
                mesuree = true;
            }
        }
        if (mesuree)
            continue;
        // Reached only when the piece has no measurement, so an estimate never sits beside a real
        // value. It is labelled as still to be measured, and a dash is shown when there is none.
        const std::optional<QString> estimation = estimationConstructeur(v, piece.cle);
        QStringList details;
        if (estimation)
            details.append(QStringLiteral("hors tout du constructeur, à mesurer"));
        std::function<void()> action;
        // No measurement but a piece key: the form is opened for a new measurement of that piece.
        if (peutGerer)
            action = [this, cle = piece.cle] { _mesure(std::nullopt, cle); };
        lignes.append(new LigneFicheVehicule(LigneFicheVehicule::Genre::aMesurer, piece.cle, piece.libelle, details,
                                             estimation.value_or(QStringLiteral("—")), action));
    }
    // Les autres pièces, et celles que la table ne connaît pas, après toutes les autres.
    for (const MesureVehicule &m : v.mesures) {
        // Without the second test, a measurement whose code is not in the table would silently
        // disappear from the page.
        if (m.autrePiece() || !connues.contains(m.piece))
            ligneMesure(m);
    }
    _boutonMesure = nullptr;
    if (peutGerer) {
        _boutonMesure = boutonTexte(QStringLiteral("Mesure"));
        _boutonMesure->setObjectName(QStringLiteral("ajouterMesure"));
        _boutonMesure->setIcon(iconeOrvane(QStringLiteral("add"), couleurs::primaire));
        // Neither measurement nor piece is given, unlike the actions of the lines above.
        connect(_boutonMesure, &QPushButton::clicked, this, [this] { _mesure(std::nullopt, std::nullopt); });
    }
    auto *section = new Section(QStringLiteral("mesures de carrosserie"), lignes, 0, _boutonMesure);
    _mesures = section;
    return section;
}

QWidget *EcranVehicule::_sectionDimensions(const Vehicule &v)
{
    QList<QWidget *> lignes;
    for (const CodeLibelle &dimension : dimensionsConstructeur()) {
        // The text is shown as stored with the unit added, without conversion: "5413" becomes
        // "5413 mm". Empty dimensions are left out.
        const QString texte = v.texte(dimension.cle);
        if (!texte.isEmpty())
            lignes.append(new LigneValeur(dimension.libelle, texte + QStringLiteral(" mm"), true));
    }
    // Keeps the section from being an empty frame when none of the dimensions is filled in.
    if (lignes.isEmpty())
        lignes.append(texteSimple(QStringLiteral("Aucune dimension du constructeur."), 14, QFont::Normal,
                                  couleurs::texteGris));
    auto *section = new Section(QStringLiteral("dimensions du constructeur"), lignes, 8);
    section->setObjectName(QStringLiteral("dimensionsConstructeur"));
    return section;
}

QWidget *EcranVehicule::_sectionSources(const Vehicule &v)
{
    QList<QWidget *> lignes;
    for (const QString &source : v.sources())
        lignes.append(new LigneSource(source, lienSourceVehicule(source), [this](const QUrl &lien) { _ouvrirSource(lien); }));
    return new Section(QStringLiteral("sources des dimensions"), lignes, 6);
}

QWidget *EcranVehicule::_sectionFichiers(const Vehicule &v, bool peutGerer)
{
    // The cast gives null when no section exists yet, and then one is created below. Otherwise the
    // existing section gets the new files and the current right.
    if (auto *section = qobject_cast<SectionFichiersBanque *>(_fichiers.data())) {
        // La même section : un envoi en cours y reste.
        section->definir(v.fichiers, peutGerer);
        return section;
    }
    OperationsFichiers<Vehicule> operations;
    // The operations capture this pointer and the id rather than the screen, so they do not depend
    // on the screen still existing when they run.
    Orvane *orvane = _services.orvane;
    const qint64 id = _id;
    // Without it the three operations stay empty functions.
    if (orvane) {
        operations.ajouter = [orvane, id](QByteArray octets, QString nom, QString type) {
            return orvane->ajouterFichierVehicule(id, std::move(octets), std::move(nom), std::move(type));
        };
        operations.modifier = [orvane](qint64 fichier, Corps corps) {
            return orvane->modifierFichierVehicule(fichier, std::move(corps));
        };
        operations.supprimer = [orvane](qint64 fichier) { return orvane->supprimerFichierVehicule(fichier); };
    }
    // This one does need the screen, and an answer may come after it is closed; the QPointer is
    // then null and the record is dropped.
    operations.remplacer = [ecran = QPointer<EcranVehicule>(this)](const Vehicule &vehicule) {
        if (ecran)
            ecran->_remplacer(vehicule);
    };
    auto *section = new SectionFichiersBanque(
        _services,
        {.fichiers = v.fichiers, .gerer = peutGerer, .titreSelecteur = QStringLiteral("Gabarit, photo ou document du véhicule")},
        std::move(operations));
    section->setObjectName(QStringLiteral("fichiersVehicule"));
    _fichiers = section;
    return section;
}

// The single way in for a record returned by a form or a file operation. The loader takes it as
// its new data, so vehicule() and the views stay in step.
void EcranVehicule::_remplacer(const Vehicule &vehicule)
{
    if (_chargeur)
        _chargeur->remplacer(vehicule);
}

void EcranVehicule::_ouvrirSource(const QUrl &lien)
{
    // Une source que le système ne sait pas ouvrir ne dit rien.
    if (_services.lanceur)
        _services.lanceur->ouvrirLien(lien);
}

void EcranVehicule::_modifier()
{
    const std::optional<Vehicule> montre = vehicule();
    if (!montre)
        return;
    // The lambda captures nothing and takes its data as parameters on purpose: parameters are
    // copied into the coroutine frame, while captures would live in the temporary lambda, which is
    // gone once the first suspension returns here.
    [](QPointer<EcranVehicule> ecran, Vehicule vehicule) -> QCoro::Task<> {
        try {
            Navigateur *navigateur = ecran ? Navigateur::de(ecran) : nullptr;
            if (!navigateur)
                co_return;
            // Copied before the wait, so the page builder does not have to reach back into the
            // screen.
            const Services services = ecran->_services;
            PageOrvane page{[services, vehicule](QWidget *parent) -> QWidget * {
                return new FormulaireVehicule(services, vehicule, parent);
            }};
            // Waits until the pushed page closes. A page left without saving gives a value that is
            // not a Vehicule; the screen itself may also have gone in the meantime. Both cases end
            // quietly.
            const QVariant valeur = co_await navigateur->pousser(std::move(page));
            if (!ecran || !valeur.canConvert<Vehicule>())
                co_return;
            ecran->_remplacer(valeur.value<Vehicule>());
            afficherMessage(ecran, QStringLiteral("Fiche enregistrée."));
        } catch (...) {
            qCWarning(lcFicheVehicule) << "modification du véhicule interrompue";
        }
    }(this, *montre);
}

// A measurement means that one is edited, a piece alone means a new one for it, and neither means
// a new one with nothing chosen.
void EcranVehicule::_mesure(std::optional<MesureVehicule> mesure, std::optional<QString> piece)
{
    const std::optional<Vehicule> montre = vehicule();
    if (!montre)
        return;
    [](QPointer<EcranVehicule> ecran, Vehicule vehicule, std::optional<MesureVehicule> mesure,
       std::optional<QString> piece) -> QCoro::Task<> {
        try {
            // A QCoro task starts at once, inside the call, so the screen is still alive here and
            // needs no test before the first co_await.
            const Services services = ecran->_services;
            ConstructeurVue formulaire = [services, vehicule, mesure, piece](QWidget *parent) -> QWidget * {
                return new FormulaireMesure(services, vehicule, mesure, piece, parent);
            };
            const QVariant valeur = co_await afficherFormulaire(ecran, std::move(formulaire));
            // Cancelling gives no Vehicule, and the page stays as it was.
            if (ecran && valeur.canConvert<Vehicule>())
                ecran->_remplacer(valeur.value<Vehicule>());
        } catch (...) {
            qCWarning(lcFicheVehicule) << "formulaire de mesure interrompu";
        }
    }(this, *montre, std::move(mesure), std::move(piece));
}

// Checks that a record is loaded, which _suppression relies on when it dereferences it straight
// away.
void EcranVehicule::_supprimer()
{
    if (_suppressionEnCours || !vehicule())
        return;
    _suppression(this);
}

QCoro::Task<> EcranVehicule::_suppression(QPointer<EcranVehicule> ecran)
{
    try {
        // A copy, because the id and the name are still needed after the waits, when the loader
        // may hold another record.
        const Vehicule vehicule = *ecran->vehicule();
        const QString titre = titreSuppression(vehicule);
        const QString texte = QStringLiteral("Ses mesures, gabarits et photos sont supprimés avec lui.");
        const bool confirme = co_await confirmerSuppression(ecran, titre, texte);
        // Everything is tested again after the dialog: the screen may be gone, or another deletion
        // may have started while the question was open.
        if (!confirme || !ecran || ecran->_suppressionEnCours || !ecran->_services.orvane)
            co_return;
        // Refers to the coroutine's own QPointer, so callers must have checked it first. The
        // button is read from the member at each call, since a rebuild may have replaced or
        // removed it since the last one.
        const auto occuper = [&ecran](bool occupe) {
            ecran->_suppressionEnCours = occupe;
            if (ecran->_boutonSupprimer)
                ecran->_boutonSupprimer->setEnabled(!occupe);
        };
        occuper(true);
        try {
            co_await ecran->_services.orvane->supprimerVehicule(vehicule.id);
            if (!ecran)
                co_return;
            // The flag is released before the page is closed, while the screen is known to exist.
            occuper(false);
            afficherMessage(ecran, vehicule.nom() + QStringLiteral(" retiré de la banque."));
            Navigateur::fermer(ecran);
        } catch (...) {
            // The request can fail after the screen has gone, and then there is nowhere to show
            // the error.
            if (!ecran)
                co_return;
            // After a failure the page stays open and the button works again, so the user can
            // retry.
            occuper(false);
            afficherErreur(ecran);
        }
    } catch (...) {
        qCWarning(lcFicheVehicule) << "suppression du véhicule interrompue";
    }
}
