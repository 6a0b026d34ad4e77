// Import d'une pièce fournisseur (choix, envoi, lecture) et liste des pièces importées.

#include "ecrans/stock_pieces.h"

#include "api/orvane.h"
#include "bureau.h"
#include "outils/format.h"
#include "plateforme/selecteurs.h"
#include "theme.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"
#include "widgets/communs_ecrans.h"
#include "widgets/navigateur.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using modeles::PieceFournisseur;

Q_LOGGING_CATEGORY(lcPieces, "orvane.stock.pieces")

QStringList extensionsPiece()
{
    // Lower case throughout: choisirPiece lowers a file's extension before looking it up here, and
    // hands the same list to the file picker.
    return {QStringLiteral("pdf"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
            QStringLiteral("webp")};
}

// ---------------------------------------------------------------------------
// Dialogue de lecture

// Par-dessus toute la fenêtre : un voile, la roue et le texte ; rien ne le ferme que la fin
// de l'envoi.
class LectureEnCours : public QWidget
{
public:
    // A child of the window, laid over its whole area. The event filter follows the window's
    // resizes, raise() puts the veil above its siblings, and taking the focus brings key presses
    // here instead of to the field that was being edited. WA_NoMousePropagation keeps mouse events
    // from climbing to the window below.
    explicit LectureEnCours(QWidget *fenetre) : QWidget(fenetre)
    {
        setObjectName(QStringLiteral("lectureEnCours"));
        setAttribute(Qt::WA_NoMousePropagation);
        setFocusPolicy(Qt::StrongFocus);
        auto *centre = new QVBoxLayout(this);
        auto *boite = new QFrame;
        boite->setObjectName(QStringLiteral("boiteLecture"));
        boite->setStyleSheet(QStringLiteral("QFrame#boiteLecture { background: white; }"));
        auto *ligne = new QHBoxLayout(boite);
        ligne->setContentsMargins(24, 20, 24, 20);
        ligne->setSpacing(16);
        ligne->addWidget(new IndicateurChargement);
        _texte = new QLabel(QStringLiteral("Lecture de la pièce… jusqu’à une minute."));
        _texte->setObjectName(QStringLiteral("texteLecture"));
        teinter(_texte, couleurs::texteFonce);
        ligne->addWidget(_texte);
        centre->addStretch(1);
        centre->addWidget(boite, 0, Qt::AlignHCenter);
        centre->addStretch(1);
        fenetre->installEventFilter(this);
        setGeometry(fenetre->rect());
        show();
        raise();
        setFocus(Qt::PopupFocusReason);
    }

    QString texte() const { return _texte->text(); }

protected:
    bool eventFilter(QObject *objet, QEvent *event) override
    {
        // The filter only watches: it resizes the veil and lets the window handle its own event as
        // usual. Without it, enlarging the window during the reading would leave an uncovered
        // strip where controls could still be clicked.
        if (objet == parentWidget() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        return QWidget::eventFilter(objet, event);
    }
    // Ni Échap ni clic : la lecture se termine seule.
    void keyPressEvent(QKeyEvent *event) override { event->accept(); }
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // Black at 90 out of 255, about 35 % opaque, so the page stays visible behind the white
        // box.
        p.fillRect(rect(), QColor(0, 0, 0, 90));
    }

private:
    QLabel *_texte;
};

// ---------------------------------------------------------------------------
// Import

namespace {

// Takes the context as a QPointer because the wait for the picker can outlast the widget; each use
// after the wait tests it first. A cancelled choice, a refused extension and an exception all come
// back as nullopt, and the last two are reported here, so the caller has nothing more to show.
QCoro::Task<std::optional<plateforme::FichierChoisi>> choisirPiece(QPointer<QWidget> contexte, Services services)
{
    try {
        std::optional<plateforme::FichierChoisi> choisi = co_await services.selecteurs->choisirFichier(
            contexte, QStringLiteral("Facture ou bon de livraison"), extensionsPiece());
        if (!choisi)
            co_return std::nullopt;
        const QString nom = choisi->nom;
        const qsizetype point = nom.lastIndexOf(QLatin1Char('.'));
        // Only what follows the last dot counts: "scan.2.PDF" gives "pdf" and passes, while
        // "facture" and "facture." both give an empty extension and are refused. The check is made
        // here as well, so the result does not rest on the picker's filter alone.
        const QString extension = point < 0 ? QString() : nom.mid(point + 1).toLower();
        if (!extensionsPiece().contains(extension)) {
            if (contexte)
                afficherMessage(contexte, QStringLiteral("Choisissez un PDF ou une image (JPG, PNG, WEBP)."), true);
            co_return std::nullopt;
        }
        co_return choisi;
    } catch (...) {
        if (contexte)
            afficherErreur(contexte);
        co_return std::nullopt;
    }
}

} // namespace

// Three outcomes for the caller. nullopt: nothing was read, because the choice was dropped, the
// file refused, the sending failed or the context went away first. false: the piece was read but
// its page did not end with a true value, or could not be opened. true: the page ended with true.
// A caller showing the list therefore has a new piece to display for false as well as for true.
QCoro::Task<std::optional<bool>> lirePiece(QWidget *contexteDonne, Services services)
{
    QPointer<QWidget> contexte(contexteDonne);
    const std::optional<plateforme::FichierChoisi> fichier = co_await choisirPiece(contexte, services);
    if (!fichier || !contexte)
        co_return std::nullopt;
    // Held by QPointer since the window owns the veil and may destroy it during the wait; the
    // pointer is then null and the delete below does nothing.
    QPointer<LectureEnCours> lecture = new LectureEnCours(fenetreDe(contexte));
    std::optional<PieceFournisseur> lue;
    try {
        lue = co_await services.orvane->deposerPiece(fichier->octets, fichier->nom);
    } catch (...) {
        // The veil goes before the error is shown, otherwise it would still cover the window and
        // hold the focus.
        delete lecture.data();
        if (contexte)
            afficherErreur(contexte);
        co_return std::nullopt;
    }
    delete lecture.data();
    // The piece has been read by now even though no widget is left to open it from, hence false
    // and not nullopt.
    if (!contexte)
        co_return false;
    co_return co_await ouvrirPiece(contexte, services, std::move(*lue));
}

// Pushes the piece's page and waits until it is closed. The raw context pointer is used only
// before the wait, so it need not outlive it. Without a context or a navigator the answer is false
// at once.
QCoro::Task<bool> ouvrirPiece(QWidget *contexte, Services services, PieceFournisseur piece)
{
    Navigateur *navigateur = contexte ? Navigateur::de(contexte) : nullptr;
    if (!navigateur)
        co_return false;
    // The page is built later, by the navigator, so the lambda keeps its own copies of the
    // services and of the piece.
    PageOrvane page{[services, piece](QWidget *parent) { return new EcranPiece(services, piece, parent); }};
    const QVariant valeur = co_await navigateur->pousser(std::move(page));
    // A page closed without a value leaves an invalid QVariant, which toBool() turns into false.
    co_return valeur.toBool();
}

// Fetches the piece first, then follows the same path as a piece already in hand. The outcome of
// the page is dropped, and errors of both steps are shown here as long as the context is alive.
QCoro::Task<> ouvrirPieceParId(QWidget *contexteDonne, Services services, qint64 id)
{
    QPointer<QWidget> contexte(contexteDonne);
    try {
        PieceFournisseur piece = co_await services.orvane->piece(id);
        if (!contexte)
            co_return;
        co_await ouvrirPiece(contexte, services, std::move(piece));
    } catch (...) {
        if (contexte)
            afficherErreur(contexte);
    }
}

// ---------------------------------------------------------------------------
// Liste

namespace {

// Falls back in three steps: the known supplier's name, then the name as read on the document,
// then a fixed wording, so the detail line never starts with an empty part.
QString fournisseurDe(const PieceFournisseur &piece)
{
    if (piece.fournisseur_nom)
        return *piece.fournisseur_nom;
    return piece.fournisseur_lu.isEmpty() ? QStringLiteral("fournisseur non reconnu") : piece.fournisseur_lu;
}

// Une ligne touchée d'un bloc, haute de ce que son texte replié demande.
class LigneTouchable : public QAbstractButton
{
public:
    using QAbstractButton::QAbstractButton;

    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }
    QSize minimumSizeHint() const override { return layout() ? layout()->minimumSize() : QSize(); }
    bool hasHeightForWidth() const override { return layout() && layout()->hasHeightForWidth(); }
    // The four size methods forward to the layout so that the detail text, which wraps, can make
    // the row taller when the column narrows. Without a layout, -1 says that the height does not
    // depend on the width.
    int heightForWidth(int largeur) const override { return layout() ? layout()->totalHeightForWidth(largeur) : -1; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The background depends on underMouse(), which is why entering and leaving both ask for a
        // repaint below; without it the hover tint would appear or vanish late.
        p.fillRect(rect(), underMouse() || isDown() ? couleurs::page : QColor(Qt::white));
        if (hasFocus())
            p.fillRect(QRect(0, 0, 3, height()), couleurs::accent);
    }
    void enterEvent(QEnterEvent *event) override
    {
        QAbstractButton::enterEvent(event);
        update();
    }
    void leaveEvent(QEvent *event) override
    {
        QAbstractButton::leaveEvent(event);
        update();
    }
};

// Une pièce, touchée d'un bloc : icône, titre, détails et étiquette de son état.
QAbstractButton *resumePiece(const PieceFournisseur &piece, std::function<void()> toucher)
{
    auto *ligne = new LigneTouchable;
    ligne->setObjectName(QStringLiteral("resumePiece"));
    ligne->setProperty("piece", piece.id);
    ligne->setCursor(Qt::PointingHandCursor);
    ligne->setFocusPolicy(Qt::StrongFocus);
    ligne->setAccessibleName(piece.titre());
    QSizePolicy politique(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The policy must announce the height-for-width too: the enclosing layout relies on it when it
    // gives wrapped text its room.
    politique.setHeightForWidth(true);
    ligne->setSizePolicy(politique);
    auto *disposition = new QHBoxLayout(ligne);
    disposition->setContentsMargins(16, 12, 16, 12);
    disposition->setSpacing(12);
    auto *icone = new QLabel;
    icone->setPixmap(iconeOrvane(piece.est_image ? QStringLiteral("image") : QStringLiteral("picture_as_pdf"),
                                 couleurs::primaire)
                         .pixmap(24, 24));
    disposition->addWidget(icone);
    auto *textes = new QVBoxLayout;
    textes->setSpacing(2);
    auto *titre = new QLabel(piece.titre());
    titre->setObjectName(QStringLiteral("titrePiece"));
    titre->setFont(policeOrvane(15, QFont::Medium));
    teinter(titre, couleurs::texteFonce);
    // Supplier and line count are present on every row; the date and the importer are added only
    // when known, so the separator never surrounds a gap.
    QStringList parts{fournisseurDe(piece)};
    if (piece.date_piece)
        parts.append(Format::dateCourte(*piece.date_piece));
    parts.append(Format::pluriel(piece.lignes.size(), QStringLiteral("ligne")));
    if (piece.importe_par)
        parts.append(piece.importe_par->nom);
    auto *detail = new QLabel(parts.join(QStringLiteral(" · ")));
    detail->setObjectName(QStringLiteral("detailPiece"));
    detail->setFont(policePixels(12.5));
    detail->setWordWrap(true);
    teinter(detail, couleurs::texteGris);
    textes->addWidget(titre);
    textes->addWidget(detail);
    disposition->addLayout(textes, 1);
    // Two states from aVerifier(), the first split by the reading error: with an error the lines
    // are to be typed in, without one they are to be checked.
    Etiquette *etat = piece.aVerifier()
                          ? new Etiquette(piece.erreur_lecture.isEmpty() ? QStringLiteral("à vérifier")
                                                                         : QStringLiteral("à saisir"),
                                          TonEtiquette::alerte)
                          : new Etiquette(QStringLiteral("✓ réceptionnée"), TonEtiquette::succes);
    etat->setObjectName(QStringLiteral("etatPiece"));
    disposition->addWidget(etat, 0, Qt::AlignVCenter);
    for (QLabel *l : {icone, titre, detail})
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Apart from the loop because a braced list must hold a single type, and this is an Etiquette
    // pointer. All four let the mouse through so that the row itself receives press, release and
    // hover.
    etat->setAttribute(Qt::WA_TransparentForMouseEvents);
    QObject::connect(ligne, &QAbstractButton::clicked, ligne, std::move(toucher));
    return ligne;
}

// Le titre gris d'un groupe, lettres espacées.
QLabel *titreGroupe(const QString &texte)
{
    auto *titre = new QLabel(texte.toUpper());
    titre->setObjectName(QStringLiteral("groupePieces"));
    titre->setFont(policeOrvane(12, QFont::Medium, 1.2));
    teinter(titre, couleurs::texteGris);
    return titre;
}

// La colonne de 900 centrée, quelle que soit la largeur.
class ColonnePieces : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // Recomputed at each resize. layout() is used without a test, so the column layout must be
        // installed before the widget gets its first size, as _construire does.
        const int marge = margeLaterale(width(), 900);
        layout()->setContentsMargins(marge, 16, marge, 32);
    }
};

} // namespace

// The loader fetches the pieces and hands them to _construire, both at first and on each reload.
// The callback given as apres runs only from _ouvrir, after a piece's page has ended with true and
// the list has been reloaded.
ListePieces::ListePieces(Services services, std::function<void()> apres, QWidget *parent)
    : QWidget(parent), _services(services), _apres(std::move(apres))
{
    setObjectName(QStringLiteral("listePieces"));
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    Orvane *orvane = services.orvane;
    auto *chargeur = new Chargeur<QList<PieceFournisseur>>(
        [orvane] { return orvane->pieces(); },
        [this](QWidget *parent, const QList<PieceFournisseur> &pieces, ChargeurEtat::Rechargement) {
            return _construire(parent, pieces);
        });
    _chargeur = chargeur;
    colonne->addWidget(chargeur);
    raccourciActualiser(this, [this] { recharger(); });
}

QCoro::Task<> ListePieces::recharger()
{
    return _chargeur->recharger();
}

QList<QAbstractButton *> ListePieces::lignes() const
{
    // Empty until a first load has built the view. The buttons belong to the current content, so
    // pointers kept across a reload no longer hold.
    return _vue ? _vue->findChildren<QAbstractButton *>(QStringLiteral("resumePiece")) : QList<QAbstractButton *>();
}

QWidget *ListePieces::_construire(QWidget *parent, const QList<PieceFournisseur> &pieces)
{
    // Rien de saisi dans la liste : un rechargement en refait le contenu, la vue reste.
    if (!_vue) {
        auto *defilement = new QScrollArea(parent);
        defilement->setWidgetResizable(true);
        defilement->setFrameShape(QFrame::NoFrame);
        _vue = defilement;
    }
    // The cast holds because _vue is given a QScrollArea just above; put another kind of widget
    // there and this line must change too.
    auto *defilement = static_cast<QScrollArea *>(_vue.data());
    auto *contenu = new ColonnePieces;
    auto *colonne = new QVBoxLayout(contenu);
    colonne->setSpacing(12);
    auto *intro = new QLabel(QStringLiteral(
        "Photographiez une facture ou un bon de livraison avec « Facture / BL » : les lignes sont lues et "
        "rapprochées des articles, vous vérifiez, puis tout entre en stock en une fois."));
    intro->setObjectName(QStringLiteral("introPieces"));
    intro->setWordWrap(true);
    teinter(intro, couleurs::texteGris);
    colonne->addWidget(intro);
    if (pieces.isEmpty())
        colonne->addWidget(new Vide(QStringLiteral("Aucune facture ni bon de livraison importé."),
                                    QStringLiteral("receipt_long")));
    // Pieces to check come first, received ones after, each group keeping the order of the list it
    // was given. An empty group gets neither title nor box.
    for (const bool aVerifier : {true, false}) {
        QList<PieceFournisseur> groupe;
        for (const PieceFournisseur &p : pieces)
            if (p.aVerifier() == aVerifier)
                groupe.append(p);
        if (groupe.isEmpty())
            continue;
        colonne->addWidget(titreGroupe(aVerifier ? QStringLiteral("à vérifier") : QStringLiteral("réceptionnées")));
        auto *boite = new QFrame;
        boite->setObjectName(QStringLiteral("boitePieces"));
        boite->setStyleSheet(QStringLiteral("QFrame#boitePieces { background: white; border: 1px solid %1; }")
                                 .arg(couleurs::regle.name()));
        auto *lignes = new QVBoxLayout(boite);
        // One pixel on each side, the width of the box's border, which the rows' own background
        // would otherwise cover.
        lignes->setContentsMargins(1, 1, 1, 1);
        lignes->setSpacing(0);
        for (qsizetype i = 0; i < groupe.size(); ++i) {
            // A rule goes before every row but the first: three pieces make three rows and two
            // rules.
            if (i > 0) {
                auto *trait = new QFrame;
                trait->setFixedHeight(1);
                trait->setStyleSheet(QStringLiteral("background: %1;").arg(couleurs::regle.name()));
                lignes->addWidget(trait);
            }
            const PieceFournisseur piece = groupe.at(i);
            // The piece is copied into the lambda, then again into the coroutine, which must not
            // depend on a row that a reload destroys.
            lignes->addWidget(resumePiece(piece, [this, piece] { _ouvrir(this, piece); }));
        }
        colonne->addWidget(boite);
    }
    colonne->addStretch(1);
    // setWidget deletes the previous content, so a reload replaces the rows without leaving the
    // old ones behind.
    defilement->setWidget(contenu);
    return defilement;
}

// Started from a click, with nobody waiting for the task: exceptions must end here, hence the
// catch-all. The list is tested again after each wait, since it can be closed while the piece's
// page is open or during the reload.
QCoro::Task<> ListePieces::_ouvrir(QPointer<ListePieces> liste, PieceFournisseur piece)
{
    try {
        if (!liste)
            co_return;
        const bool fait = co_await ouvrirPiece(liste, liste->_services, std::move(piece));
        if (!fait || !liste)
            co_return;
        // Reload before the callback, so that whoever is told of the change finds the list already
        // up to date.
        co_await liste->recharger();
        if (liste && liste->_apres)
            liste->_apres();
    } catch (...) {
        qCWarning(lcPieces) << "ouverture d’une pièce interrompue";
    }
}
