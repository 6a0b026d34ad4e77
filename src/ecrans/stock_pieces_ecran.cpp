// L'écran d'une pièce fournisseur : vérification ligne à ligne, entrée en stock, relecture,
// suppression ; en lecture seule une fois réceptionnée.

#include "ecrans/stock_pieces.h"

#include "api/orvane.h"
#include "bureau.h"
#include "ecrans/stock.h"
#include "outils/fichiers.h"
#include "outils/format.h"
#include "session.h"
#include "theme.h"
#include "widgets/champs.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"
#include "widgets/image_protegee.h"
#include "widgets/navigateur.h"

#include <QApplication>
#include <QCheckBox>
#include <QMouseEvent>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using modeles::ArticleStock;
using modeles::LignePiece;
using modeles::PieceFournisseur;

// Runs one supplier document's screen: the constructor builds an empty frame, the first show
// starts loading the stock articles and, for a document still to verify, the suppliers, and the
// answer fills the editable state. From then on that state is the source of truth: widgets write
// their changes into it, and the scrollable body is thrown away and rebuilt from it. Requests run
// as coroutines that hold a guarded pointer to the screen and test it after waiting, because the
// user may have closed it. A busy flag, raised before a request that changes the document,
// disables the inputs and blocks a second action. Reception turns the ticked lines into one
// request body, stopping at the first incomplete line.
Q_LOGGING_CATEGORY(lcEcranPiece, "orvane.stock.piece")

namespace {

// The object name is optional, but a widget needs one if code is to find it again in the rebuilt
// body.
QLabel *texteGris(const QString &texte, const QString &nom = {})
{
    auto *l = new QLabel(texte);
    l->setObjectName(nom);
    l->setWordWrap(true);
    l->setFont(policePixels(12.5));
    teinter(l, couleurs::texteGris);
    return l;
}

// Un avis : icône et texte aux couleurs du ton.
QWidget *avis(const QString &texte, TonEtiquette ton)
{
    auto *boite = new QFrame;
    boite->setObjectName(QStringLiteral("avis"));
    boite->setProperty("ton", texteTon(ton));
    // Tones other than danger and alerte fall through to the neutral dark text, the light
    // background and the info icon, so the three choices in this function must be kept in step.
    const QColor couleur = ton == TonEtiquette::danger   ? couleurs::rouge
                           : ton == TonEtiquette::alerte ? couleurs::ambre
                                                         : couleurs::texteFonce;
    const QColor fond = ton == TonEtiquette::danger   ? couleurs::fondRouge
                        : ton == TonEtiquette::alerte ? couleurs::fondAmbre
                                                      : couleurs::fondClair;
    // The selector names the frame because QLabel derives from QFrame: a plain QFrame rule would
    // also paint the icon and the text inside the notice.
    boite->setStyleSheet(QStringLiteral("QFrame#avis { background: %1; }").arg(fond.name()));
    auto *ligne = new QHBoxLayout(boite);
    ligne->setContentsMargins(12, 10, 12, 10);
    auto *icone = new QLabel;
    const QString nom = ton == TonEtiquette::danger   ? QStringLiteral("error_outline")
                        : ton == TonEtiquette::alerte ? QStringLiteral("warning_amber")
                                                      : QStringLiteral("info");
    icone->setPixmap(iconeOrvane(nom, couleur).pixmap(20, 20));
    ligne->addWidget(icone, 0, Qt::AlignTop);
    auto *l = new QLabel(texte);
    l->setObjectName(QStringLiteral("texteAvis"));
    l->setWordWrap(true);
    teinter(l, couleur);
    ligne->addWidget(l, 1);
    return boite;
}

// The unit as read on the document wins over the normalised code. With no read unit, the code
// "metre_lineaire" gives "ml"; an unknown code gives an empty string, which _lu copes with by
// trimming.
QString texteUnite(const LignePiece &l)
{
    if (!l.unite_lue.isEmpty())
        return l.unite_lue;
    if (l.unite == u"rouleau")
        return QStringLiteral("rouleaux");
    if (l.unite == u"metre_lineaire")
        return QStringLiteral("ml");
    if (l.unite == u"metre_carre")
        return QStringLiteral("m²");
    if (l.unite == u"plaque")
        return QStringLiteral("plaques");
    if (l.unite == u"unite")
        return QStringLiteral("u");
    return {};
}

} // namespace

// Builds the frame without any data: a title bar, a stack holding the waiting page and the scroll
// area, and a hidden bottom bar. The body itself comes from actualiser, once _charger has its
// answer.
EcranPiece::EcranPiece(Services services, PieceFournisseur piece, QWidget *parent)
    : QWidget(parent), _services(services), _piece(std::move(piece))
{
    setObjectName(QStringLiteral("ecranPiece"));
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    QList<QWidget *> actions;
    // The menu is built once, and just for a document still to verify. A received one has no menu,
    // which is why actualiser tests _menu before touching it.
    if (_piece.aVerifier()) {
        _menu = new QToolButton;
        _menu->setObjectName(QStringLiteral("menuPiece"));
        _menu->setIcon(iconeOrvane(QStringLiteral("more_vert"), couleurs::primaire));
        _menu->setIconSize(QSize(24, 24));
        _menu->setAutoRaise(true);
        _menu->setToolTip(QStringLiteral("Plus d’actions"));
        _menu->setAccessibleName(QStringLiteral("Plus d’actions"));
        _menu->setPopupMode(QToolButton::InstantPopup);
        auto *menu = new QMenu(_menu);
        menu->addAction(QStringLiteral("Relire la pièce"), this, &EcranPiece::relire);
        menu->addAction(QStringLiteral("Supprimer la pièce"), this, &EcranPiece::supprimer);
        _menu->setMenu(menu);
        actions.append(_menu);
    }
    colonne->addWidget(new BarreDetail(_piece.aVerifier() ? QStringLiteral("facture ou BL à vérifier")
                                                          : _piece.type_libelle.toLower(),
                                       std::nullopt, actions));
    auto *zone = new QWidget;
    // The stack shows one page at a time: waiting, scrolled body, or the error panel that _charger
    // adds when a load fails.
    _pile = new QStackedLayout(zone);
    _attente = new QWidget;
    auto *attente = new QVBoxLayout(_attente);
    attente->addStretch(1);
    attente->addWidget(new IndicateurChargement, 0, Qt::AlignHCenter);
    attente->addStretch(1);
    _pile->addWidget(_attente);
    _defilement = new QScrollArea;
    _defilement->setWidgetResizable(true);
    _defilement->setFrameShape(QFrame::NoFrame);
    _pile->addWidget(_defilement);
    colonne->addWidget(zone, 1);

    _barreBas = new QFrame;
    _barreBas->setObjectName(QStringLiteral("barreBasPiece"));
    _barreBas->setStyleSheet(QStringLiteral("QFrame#barreBasPiece { background: white; border-top: 1px solid %1; }")
                                 .arg(couleurs::regle.name()));
    auto *bas = new QHBoxLayout(_barreBas);
    bas->setContentsMargins(16, 10, 16, 10);
    _principal = boutonRempli(QStringLiteral("Entrer en stock"));
    _principal->setObjectName(QStringLiteral("entrerEnStock"));
    bas->addWidget(_principal);
    colonne->addWidget(_barreBas);
    // Hidden until actualiser decides, so the button cannot be clicked while the articles are
    // still loading.
    _barreBas->hide();
    connect(_principal, &QPushButton::clicked, this, &EcranPiece::receptionner);
}

// Loading waits for the first show. Qt sends this event again each time the screen reappears, and
// a second load would run _remplir and wipe what the user had typed, hence the flag.
void EcranPiece::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_demarre)
        return;
    _demarre = true;
    _charger(this);
}

// Answers false when there is no session or no known user, so rights are refused by default.
bool EcranPiece::_voit(const QString &droit) const
{
    return _services.session && _services.session->moi() && _services.session->moi()->peut(droit);
}

// A document that is not an invoice is open to every user of the screen. An invoice shows prices,
// so it needs the voir_couts right, or the user must be the one who imported it.
bool EcranPiece::_voitFichier() const
{
    if (_piece.type != u"facture" || _voit(QStringLiteral("voir_couts")))
        return true;
    // The conditional yields a temporary optional, and binding it to a const reference keeps it
    // alive to the end of the function. The next line then handles both a missing session and an
    // unknown user.
    const auto &moi = _services.session ? _services.session->moi() : std::nullopt;
    return moi && _piece.importe_par && _piece.importe_par->id == moi->id;
}

// Works solely through the guarded pointer, because callers drop the returned task and the
// coroutine carries on without them. It serves both the first load and the retry button of the
// error panel.
QCoro::Task<> EcranPiece::_charger(QPointer<EcranPiece> ecran)
{
    try {
        ecran->_erreur = nullptr;
        ecran->_pile->setCurrentWidget(ecran->_attente);
        // The panel is hidden rather than deleted here, since a retry is started from that panel's
        // own callback.
        if (ecran->_panneauErreur)
            ecran->_panneauErreur->hide();
        Orvane *orvane = ecran->_services.orvane;
        const bool aVerifier = ecran->_piece.aVerifier();
        // The exception is stored and handled after the try block, so a failure goes through the
        // same test for a closed screen as a success.
        std::exception_ptr erreur;
        QList<ArticleStock> articles;
        QList<modeles::Fournisseur> fournisseurs;
        try {
            articles = co_await orvane->articles();
            // Suppliers only feed the choice list of the editable form, so a received document
            // skips this request and leaves the list empty.
            if (aVerifier)
                fournisseurs = co_await orvane->fournisseurs();
        } catch (...) {
            erreur = std::current_exception();
        }
        // The screen may have been destroyed during either wait; from here on its members are used
        // again, so this test must come first.
        if (!ecran)
            co_return;
        if (erreur) {
            ecran->_erreur = erreur;
            // Replaces the panel of an earlier failed attempt; without this, each failed retry
            // would leave one more page in the stack.
            delete ecran->_panneauErreur.data();
            auto *panneau = new ErreurChargement(erreur, [e = ecran.data()] { _charger(e); });
            ecran->_panneauErreur = panneau;
            ecran->_pile->addWidget(panneau);
            ecran->_pile->setCurrentWidget(panneau);
            co_return;
        }
        // Ordre des codes de caractères : les capitales avant les minuscules.
        std::sort(articles.begin(), articles.end(),
                  [](const ArticleStock &a, const ArticleStock &b) { return a.designation < b.designation; });
        // Must come before _remplir, which looks up proposed articles in this list. Setting it
        // also unlocks actualiser and receptionner, which both return at once while it is empty.
        ecran->_articles = std::move(articles);
        ecran->_fournisseurs = std::move(fournisseurs);
        ecran->_remplir(ecran->_piece);
        ecran->_pile->setCurrentWidget(ecran->_defilement);
        ecran->actualiser();
    } catch (...) {
        qCWarning(lcEcranPiece) << "chargement de la pièce interrompu";
    }
}

// Resets the whole editable state from a document: lines, type, supplier, number and date.
// Anything typed before is lost, so it is called just after a load or a new reading, not on a
// simple redraw.
void EcranPiece::_remplir(const PieceFournisseur &piece)
{
    _lignes.clear();
    // Editable lines exist only for a document still to verify; _lignesRecues displays a received
    // one straight from _piece.
    if (piece.aVerifier()) {
        for (const LignePiece &l : piece.lignes) {
            // The line carries an article id, while the form needs the full article. If the id is
            // not in the loaded list, the proposal stays empty and the user has to choose.
            std::optional<ArticleStock> propose;
            if (l.article && _articles)
                for (const ArticleStock &a : *_articles)
                    if (a.id == *l.article)
                        propose = a;
            _lignes.append(LigneSaisie(l, propose));
        }
    }
    _type = piece.type;
    // Three cases: a recognised supplier keeps its id; a name that was read but not matched
    // becomes -1, meaning "create it"; no name at all leaves the choice empty. _champsPiece and
    // corpsReception both rely on -1 having this meaning.
    if (piece.fournisseur)
        _fournisseur = piece.fournisseur;
    else if (!piece.fournisseur_lu.isEmpty())
        _fournisseur = -1;
    else
        _fournisseur.reset();
    _numero = piece.numero;
    _date = piece.date_piece ? std::optional<QDate>(piece.date_piece->date()) : std::nullopt;
}

// Adds a line with no read source behind it. Its card is titled by its number, and it is sent with
// an empty label and reference.
void EcranPiece::ajouterLigne()
{
    if (_occupe)
        return;
    _lignes.append(LigneSaisie(std::nullopt, std::nullopt));
    actualiser();
}

// Rebuilds the body from the current state, then updates the button and the menu. Call it after
// changing state that affects other widgets; it reads _lignes, _type, _fournisseur and _occupe and
// changes none of them.
void EcranPiece::actualiser()
{
    if (!_articles)
        return;
    // Le corps se refait après la fin de l'événement en cours : la case ou la liste qui l'a
    // demandé peut encore être sur la pile d'appel.
    const bool aVerifier = _piece.aVerifier();
    // The focused widget is about to be destroyed, so its object name is kept in order to find its
    // replacement. This works because names are stable from one rebuild to the next, such as
    // "saisieQuantite2" for the second line.
    QWidget *focus = QApplication::focusWidget();
    const QString nomFocus = focus && isAncestorOf(focus) ? focus->objectName() : QString();
    // The old body is taken out first because QScrollArea::setWidget would delete it on the spot.
    // deleteLater leaves it alive until control is back in the event loop.
    QWidget *ancien = _defilement->takeWidget();
    if (ancien)
        ancien->deleteLater();
    _corps = new QWidget;
    _corps->setObjectName(QStringLiteral("corpsPiece"));
    auto *colonne = new QVBoxLayout(_corps);
    const int marge = 0;
    colonne->setContentsMargins(marge, 0, marge, 24);
    colonne->setSpacing(12);
    colonne->addWidget(_enTete());
    if (aVerifier) {
        colonne->addWidget(_champsPiece());
        QList<QWidget *> cartes;
        // A document with no readable line can still be received: the text invites the user to add
        // lines by hand.
        if (_lignes.isEmpty())
            cartes.append(texteGris(QStringLiteral("Aucune ligne lue : ajoutez les articles reçus."),
                                    QStringLiteral("aucuneLigne")));
        // Cards receive both a number starting at 1, for titles and object names, and the index
        // starting at 0, for access to _lignes.
        for (qsizetype i = 0; i < _lignes.size(); ++i)
            cartes.append(_ligne(int(i + 1), i));
        auto *ajouter = boutonContour(QStringLiteral("Ajouter une ligne"));
        ajouter->setObjectName(QStringLiteral("ajouterLigne"));
        ajouter->setEnabled(!_occupe);
        // The zero timer lets the click finish before the body holding this button is replaced.
        // Passing the screen as context cancels the call if the screen is destroyed meanwhile.
        connect(ajouter, &QPushButton::clicked, this, [this] { QTimer::singleShot(0, this, &EcranPiece::ajouterLigne); });
        cartes.append(ajouter);
        colonne->addWidget(new Section(QStringLiteral("lignes"), cartes));
    } else {
        colonne->addWidget(_lignesRecues());
    }
    colonne->addStretch(1);
    _defilement->setWidget(_corps);

    // Counts ticked lines, not complete ones: the button is enabled with one ticked line even if
    // its article is missing, and corpsReception then reports what is lacking.
    qsizetype cochees = 0;
    for (const LigneSaisie &l : _lignes)
        cochees += l.retenue ? 1 : 0;
    _barreBas->setVisible(aVerifier);
    _principal->setText(cochees > 0 ? QStringLiteral("Entrer en stock (") + Format::pluriel(cochees, QStringLiteral("ligne"))
                                          + QStringLiteral(")")
                                    : QStringLiteral("Entrer en stock"));
    _principal->setEnabled(cochees > 0 && !_occupe);
    if (_menu)
        _menu->setEnabled(!_occupe);
    // If the widget no longer exists, for example a field whose line has just been unticked, the
    // search finds nothing and the focus is left alone.
    if (!nomFocus.isEmpty())
        if (auto *w = _corps->findChild<QWidget *>(nomFocus))
            w->setFocus();
}

// Builds the top section from _piece, apart from the invoice hint, which follows the type
// currently chosen in the form.
QWidget *EcranPiece::_enTete()
{
    QList<QWidget *> enfants;
    auto *ligne = new QWidget;
    auto *disposition = new QHBoxLayout(ligne);
    disposition->setContentsMargins(0, 0, 0, 0);
    auto *textes = new QVBoxLayout;
    auto *titre = new QLabel(_piece.titre());
    titre->setObjectName(QStringLiteral("titrePiece"));
    titre->setFont(policeOrvane(18, QFont::Medium));
    titre->setWordWrap(true);
    teinter(titre, couleurs::texteFonce);
    textes->addWidget(titre);
    // The registered supplier name comes first, then the name read on the document, then a fixed
    // text when neither is known.
    QString fournisseur = _piece.fournisseur_nom
                              ? *_piece.fournisseur_nom
                              : (_piece.fournisseur_lu.isEmpty() ? QStringLiteral("fournisseur non reconnu")
                                                                 : _piece.fournisseur_lu);
    if (_piece.date_piece)
        fournisseur += QStringLiteral(" · ") + Format::dateCourte(*_piece.date_piece);
    textes->addWidget(texteGris(fournisseur, QStringLiteral("fournisseurPiece")));
    QStringList import;
    if (_piece.importe_le)
        import.append(QStringLiteral("importée ") + Format::relatif(*_piece.importe_le));
    if (_piece.importe_par)
        import.append(QStringLiteral("par ") + _piece.importe_par->nom);
    if (!import.isEmpty())
        textes->addWidget(texteGris(import.join(QLatin1Char(' ')), QStringLiteral("importPiece")));
    disposition->addLayout(textes, 1);
    auto *etat = _piece.aVerifier() ? new Etiquette(QStringLiteral("à vérifier"), TonEtiquette::alerte)
                                    : new Etiquette(QStringLiteral("✓ réceptionnée"), TonEtiquette::succes);
    etat->setObjectName(QStringLiteral("etatPiece"));
    disposition->addWidget(etat, 0, Qt::AlignTop);
    enfants.append(ligne);

    // Without the right to see the file, neither the picture nor the PDF button is created, so
    // there is nothing to click.
    if (_voitFichier()) {
        if (_piece.est_image) {
            auto *image = new ImageProtegee(*_services.orvane, _piece.url, ImageProtegee::Ajustement::couvrir,
                                            QStringLiteral("Photo de la pièce"));
            image->setObjectName(QStringLiteral("imagePiece"));
            image->setFixedHeight(180);
            image->setCursor(Qt::PointingHandCursor);
            // The picture gets its click through eventFilter, which recognises it by the object
            // name set just above; the two must change together.
            image->installEventFilter(this);
            enfants.append(image);
        } else {
            auto *pdf = boutonContour(QStringLiteral("Ouvrir le PDF de la pièce"));
            pdf->setObjectName(QStringLiteral("voirPiece"));
            connect(pdf, &QPushButton::clicked, this, [this] { _voirPiece(this); });
            enfants.append(pdf);
        }
    }
    if (!_piece.erreur_lecture.isEmpty())
        enfants.append(avis(_piece.erreur_lecture, TonEtiquette::alerte));
    if (_piece.doublon)
        enfants.append(avis(*_piece.doublon, TonEtiquette::danger));
    if (!_piece.remarque.isEmpty())
        enfants.append(avis(_piece.remarque, TonEtiquette::plein));
    // Tests _type and not _piece.type, so the hint appears or goes as soon as the user switches
    // between invoice and delivery note.
    if (_piece.aVerifier() && _type == u"facture")
        enfants.append(texteGris(QStringLiteral("Marchandise déjà entrée avec son bon de livraison ? Décochez les "
                                                "lignes déjà reçues."),
                                 QStringLiteral("indiceFacture")));
    return new Section(std::nullopt, enfants);
}

// Each field writes straight into the state. The type and the supplier also ask for a rebuild,
// since other texts depend on them; the number and the date just store their value, so typing is
// not interrupted.
QWidget *EcranPiece::_champsPiece()
{
    QList<QWidget *> champs;
    auto *types = new BoutonsChoix<QString>(
        {{QStringLiteral("facture"), QStringLiteral("facture")}, {QStringLiteral("bl"), QStringLiteral("bon de livraison")}},
        {_type},
        [this](const QString &type) {
            _type = type;
            QTimer::singleShot(0, this, &EcranPiece::actualiser);
        },
        !_occupe);
    types->setObjectName(QStringLiteral("typePiece"));
    champs.append(types);

    auto *liste = new QComboBox;
    liste->setObjectName(QStringLiteral("fournisseurPieceChoix"));
    liste->addItem(QStringLiteral("—"), QVariant());
    // Offered under the same condition that makes _remplir choose -1, so that value has an entry
    // to select in the list.
    if (!_piece.fournisseur && !_piece.fournisseur_lu.isEmpty())
        liste->addItem(QStringLiteral("Nouveau : ") + _piece.fournisseur_lu, qint64(-1));
    for (const modeles::Fournisseur &f : _fournisseurs)
        liste->addItem(f.nom, f.id);
    // findData gives -1 when the id is not in the list, and the max on the next line turns that
    // into 0, the "—" entry. This -1 is an index and has nothing to do with the supplier value -1.
    const int rang = _fournisseur ? liste->findData(*_fournisseur) : 0;
    liste->setCurrentIndex(std::max(0, rang));
    liste->setEnabled(!_occupe);
    Decoration deco;
    // An empty optional does not equal -1, so the help text appears only for a supplier to be
    // created, not when no choice has been made.
    if (_fournisseur == -1)
        deco.aide = QStringLiteral("Fournisseur non reconnu : choisissez-le dans la liste, sinon il sera créé.");
    champs.append(decorationChamp(liste, QStringLiteral("Fournisseur"), deco));
    // activated fires on a user's choice and not on setCurrentIndex, so filling the list during a
    // rebuild does not trigger another rebuild.
    connect(liste, &QComboBox::activated, this, [this, liste](int index) {
        const QVariant v = liste->itemData(index);
        // The "—" entry holds an invalid QVariant, which is how "no supplier" is told apart from
        // an id and from -1.
        _fournisseur = v.isValid() ? std::optional<qint64>(v.toLongLong()) : std::nullopt;
        QTimer::singleShot(0, this, &EcranPiece::actualiser);
    });

    auto *numero = new QLineEdit(_numero);
    numero->setObjectName(QStringLiteral("numeroPiece"));
    numero->setEnabled(!_occupe);
    connect(numero, &QLineEdit::textEdited, this, [this](const QString &t) { _numero = t; });
    champs.append(decorationChamp(numero, QStringLiteral("N° de la facture ou du bon de livraison")));

    ChampDate::Parametres date;
    date.libelle = QStringLiteral("Date de la pièce");
    // The field works with a date and time while the state keeps a plain day, so the day goes in
    // as its first moment and the time is dropped on the way back.
    date.valeur = _date ? std::optional<QDateTime>(_date->startOfDay()) : std::nullopt;
    date.changement = [this](std::optional<QDateTime> d) {
        _date = d ? std::optional<QDate>(d->date()) : std::nullopt;
    };
    date.actif = !_occupe;
    auto *champDate = new ChampDate(date);
    champDate->setObjectName(QStringLiteral("datePiece"));
    champs.append(champDate);

    if (_voit(QStringLiteral("voir_couts")) && _piece.montant_ht) {
        auto *total = new LigneValeur(QStringLiteral("Total HT lu sur la pièce"), Format::montant(_piece.montant_ht), true);
        total->setObjectName(QStringLiteral("totalPiece"));
        champs.append(total);
    }
    return new Section(QStringLiteral("pièce"), champs);
}

// Sums up what was read on the line, leaving out missing values. Unit price and amount are added
// only for users with the voir_couts right.
QString EcranPiece::_lu(const LignePiece &l) const
{
    const bool couts = _voit(QStringLiteral("voir_couts"));
    QStringList parts;
    if (!l.reference.isEmpty())
        parts.append(QStringLiteral("réf. ") + l.reference);
    // Trimming removes the space left when the unit is unknown: a quantity of 3 with no unit gives
    // "3" and not "3 ".
    if (l.quantite)
        parts.append(QString(Format::nombre(l.quantite) + QLatin1Char(' ') + texteUnite(l)).trimmed());
    if (couts && l.prix_unitaire_ht)
        parts.append(Format::nombre(l.prix_unitaire_ht) + QStringLiteral(" DT HT/u"));
    if (couts && l.montant_ht)
        parts.append(Format::montant(l.montant_ht));
    return parts.join(QStringLiteral(" · "));
}

// Explains why an article was proposed, but only while it is still the selected one. As soon as
// the user picks another article the ids differ and the explanation disappears; an unknown origin
// also gives no text.
QString EcranPiece::_origine(const LigneSaisie &ligne) const
{
    if (!ligne.ligne || !ligne.article || ligne.ligne->article != ligne.article->id)
        return {};
    const QString &o = ligne.ligne->origine;
    if (o == u"reference")
        return QStringLiteral("Reconnu par sa référence fournisseur.");
    if (o == u"correspondance")
        return QStringLiteral("Reconnu : déjà reçu sous ce libellé.");
    if (o == u"lecture")
        return QStringLiteral("Proposé par la lecture : vérifiez.");
    return {};
}

// Builds one line's card from its state. An unticked line gets a title and a reason; a ticked one
// gets the article, the quantity and, with the right, the amount. It reads *_articles without a
// test, relying on the check at the start of actualiser.
QWidget *EcranPiece::_ligne(int n, qsizetype rang)
{
    // This reference serves only while the card is being built. The callbacks capture the index
    // instead, because adding lines or a new reading can move or replace the elements.
    const LigneSaisie &l = _lignes.at(rang);
    const QString suffixe = QString::number(n);
    auto *carte = new QFrame;
    carte->setObjectName(QStringLiteral("carteLigne") + suffixe);
    // The rule targets the frame by its object name, so the name must be set first; the border
    // then does not spread to the labels inside. The colour shows whether the line is ticked.
    carte->setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border: 1px solid %2; }")
                             .arg(carte->objectName(), (l.retenue ? couleurs::primaire : couleurs::regle).name()));
    auto *colonne = new QVBoxLayout(carte);
    colonne->setContentsMargins(12, 10, 12, 12);
    colonne->setSpacing(8);
    const QString titre =
        l.ligne && !l.ligne->libelle.isEmpty() ? l.ligne->libelle : QStringLiteral("Ligne ") + suffixe;
    auto *case_ = new QCheckBox(titre);
    case_->setObjectName(QStringLiteral("retenue") + suffixe);
    case_->setChecked(l.retenue);
    case_->setEnabled(!_occupe);
    case_->setFont(policeOrvane(15, QFont::Medium));
    connect(case_, &QCheckBox::toggled, this, [this, rang](bool coche) {
        // The index is checked when the signal arrives, because a new reading may have replaced
        // the list with a shorter one.
        if (rang < _lignes.size())
            _lignes[rang].retenue = coche;
        QTimer::singleShot(0, this, &EcranPiece::actualiser);
    });
    colonne->addWidget(case_);
    if (l.ligne) {
        const QString lu = _lu(*l.ligne);
        if (!lu.isEmpty())
            colonne->addWidget(texteGris(lu, QStringLiteral("lu") + suffixe));
    }
    // Stops before any input is created. The values typed earlier stay in _lignes, so ticking the
    // box again brings them back.
    if (!l.retenue) {
        colonne->addWidget(texteGris(l.ligne && !l.ligne->a_stocker
                                         ? QStringLiteral("Hors stock (transport, frais…) : cochez pour l’entrer quand même.")
                                         : QStringLiteral("Non entrée en stock."),
                                     QStringLiteral("horsStock") + suffixe));
        return carte;
    }

    auto *articles = new QComboBox;
    articles->setObjectName(QStringLiteral("article") + suffixe);
    articles->addItem(QStringLiteral("—"), QVariant());
    for (const ArticleStock &a : *_articles)
        articles->addItem(a.designation, a.id);
    // A line without an article, or with one absent from the list, falls back to the "—" entry at
    // index 0.
    articles->setCurrentIndex(l.article ? std::max(0, articles->findData(l.article->id)) : 0);
    articles->setEnabled(!_occupe);
    Decoration deco;
    deco.obligatoire = true;
    if (const QString origine = _origine(l); !origine.isEmpty())
        deco.aide = origine;
    colonne->addWidget(decorationChamp(articles, QStringLiteral("Article du stock"), deco));
    connect(articles, &QComboBox::activated, this, [this, rang, articles](int index) {
        const QVariant v = articles->itemData(index);
        // Stays empty when "—" is chosen, so choisir is then told that the line has no article.
        std::optional<ArticleStock> choisi;
        if (v.isValid())
            for (const ArticleStock &a : *_articles)
                if (a.id == v.toLongLong())
                    choisi = a;
        if (rang < _lignes.size())
            _lignes[rang].choisir(choisi);
        QTimer::singleShot(0, this, &EcranPiece::actualiser);
    });

    // Choosing between rolls and metres makes sense only if the length of a roll is known;
    // otherwise the line offers no choice of mode.
    if (l.article && l.article->rouleau() && metrageRouleau(*l.article)) {
        auto *modes = new BoutonsChoix<bool>(
            {{true, QStringLiteral("en rouleaux de ") + Format::nombre(metrageRouleau(*l.article)) + QStringLiteral(" m")},
             {false, QStringLiteral("en mètres")}},
            {l.enRouleaux},
            [this, rang](const bool &rouleaux) {
                if (rang < _lignes.size())
                    _lignes[rang].basculer(rouleaux);
                QTimer::singleShot(0, this, &EcranPiece::actualiser);
            },
            !_occupe);
        modes->setObjectName(QStringLiteral("modes") + suffixe);
        colonne->addWidget(modes);
    }

    // Chaque frappe met à jour le bouton principal et l'aide du montant, sans refaire la carte.
    const auto texteAideMontant = [this, rang]() -> QString {
        const LigneSaisie &s = _lignes.at(rang);
        const std::optional<double> montant = Format::lire(s.champMontant);
        const std::optional<double> entree = s.entree();
        if (s.article && montant && entree)
            return Format::nombre(*montant / *entree) + QStringLiteral(" DT HT/") + uniteDePrix(*s.article)
                   + QStringLiteral(" : met à jour le coût moyen");
        return QStringLiteral("Met à jour le coût moyen de l’article (coût des travaux).");
    };
    // Takes the address of a pointer because the label does not exist yet when the quantity
    // callbacks are created. While the pointer is null, nothing is done.
    const auto suivre = [texteAideMontant](QLabel **aide) {
        if (*aide)
            (*aide)->setText(texteAideMontant());
    };
    // A cell shared by the callbacks of this card: the quantity field is built before the amount
    // field, whose help label is stored here afterwards. It stays null for users who may not see
    // costs.
    auto *aidePartagee = new QLabel *(nullptr);
    // A child of the card whose one job is to free the shared cell when the card is destroyed, as
    // no widget owns that cell.
    auto *gardien = new QObject(carte);
    connect(gardien, &QObject::destroyed, [aidePartagee] { delete aidePartagee; });

    // The mode decides which text is edited: champRouleaux, a whole number of rolls, or
    // champQuantite, a quantity in the article's unit. corpsReception makes the same test, so the
    // field shown is the one that gets sent.
    if (l.parRouleaux()) {
        ChampNombre::Parametres p;
        p.libelle = QStringLiteral("Nombre de rouleaux");
        p.entier = true;
        p.obligatoire = true;
        p.actif = !_occupe;
        p.changement = [this, rang, suivre, aidePartagee](const QString &t) {
            if (rang < _lignes.size())
                _lignes[rang].champRouleaux = t;
            suivre(aidePartagee);
        };
        auto *champ = new ChampNombre(p);
        champ->setObjectName(QStringLiteral("rouleaux") + suffixe);
        champ->ligne()->setObjectName(QStringLiteral("saisieRouleaux") + suffixe);
        champ->definirTexte(l.champRouleaux);
        colonne->addWidget(champ);
    } else {
        ChampNombre::Parametres p;
        // An article with a width is received by length, hence the more precise label; without an
        // article, the label is general and no unit is shown.
        p.libelle = l.article && l.article->aLaize() ? QStringLiteral("Mètres linéaires reçus") : QStringLiteral("Quantité reçue");
        if (l.article)
            p.suffixe = l.article->unite;
        p.obligatoire = true;
        p.actif = !_occupe;
        p.changement = [this, rang, suivre, aidePartagee](const QString &t) {
            if (rang < _lignes.size())
                _lignes[rang].champQuantite = t;
            suivre(aidePartagee);
        };
        auto *champ = new ChampNombre(p);
        champ->setObjectName(QStringLiteral("quantite") + suffixe);
        champ->ligne()->setObjectName(QStringLiteral("saisieQuantite") + suffixe);
        champ->definirTexte(l.champQuantite);
        colonne->addWidget(champ);
    }
    // Without the right the field is not created, and corpsReception repeats the test so that an
    // amount already held in the state is not sent either.
    if (_voit(QStringLiteral("voir_couts"))) {
        ChampNombre::Parametres p;
        p.libelle = QStringLiteral("Montant HT de la ligne");
        p.suffixe = QStringLiteral("DT");
        p.actif = !_occupe;
        // The first text comes from the same lambda as the later updates, so a rebuilt card shows
        // the same help as before.
        p.aide = texteAideMontant();
        p.changement = [this, rang, suivre, aidePartagee](const QString &t) {
            if (rang < _lignes.size())
                _lignes[rang].champMontant = t;
            suivre(aidePartagee);
        };
        auto *champ = new ChampNombre(p);
        champ->setObjectName(QStringLiteral("montant") + suffixe);
        champ->ligne()->setObjectName(QStringLiteral("saisieMontant") + suffixe);
        champ->definirTexte(l.champMontant);
        *aidePartagee = champ->decoration()->aide();
        colonne->addWidget(champ);
    }
    if (l.ligne && !l.ligne->remarque.isEmpty()) {
        auto *remarque = new QLabel(l.ligne->remarque);
        remarque->setObjectName(QStringLiteral("remarque") + suffixe);
        remarque->setWordWrap(true);
        teinter(remarque, couleurs::ambre);
        colonne->addWidget(remarque);
    }
    return carte;
}

// Read-only view of a received document, built from _piece.lignes because _remplir leaves _lignes
// empty in that case.
QWidget *EcranPiece::_lignesRecues()
{
    const bool couts = _voit(QStringLiteral("voir_couts"));
    QList<QWidget *> lignes;
    for (const LignePiece &l : _piece.lignes) {
        auto *ligne = new QWidget;
        ligne->setObjectName(QStringLiteral("ligneRecue"));
        auto *disposition = new QHBoxLayout(ligne);
        disposition->setContentsMargins(0, 0, 0, 0);
        auto *gauche = new QVBoxLayout;
        // The stock article's name is the main text when it is known, with the label from the
        // document underneath; otherwise the label takes its place and is not shown twice.
        const bool designation = !l.designation.isEmpty();
        auto *nom = new QLabel(designation ? l.designation : l.libelle);
        nom->setWordWrap(true);
        teinter(nom, couleurs::texteFonce);
        gauche->addWidget(nom);
        if (designation && !l.libelle.isEmpty())
            gauche->addWidget(texteGris(l.libelle));
        disposition->addLayout(gauche, 1);
        auto *droite = new QVBoxLayout;
        auto *quantite = new QLabel(
            QStringLiteral("+") + (l.quantite_stock ? Format::nombre(l.quantite_stock) + QLatin1Char(' ')
                                                          + Format::unitePour(l.unite_stock, *l.quantite_stock)
                                                    : QStringLiteral("—")));
        quantite->setObjectName(QStringLiteral("quantiteRecue"));
        quantite->setAlignment(Qt::AlignRight);
        teinter(quantite, couleurs::vert);
        droite->addWidget(quantite);
        if (couts && l.montant_ht) {
            auto *montant = texteGris(Format::nombre(l.montant_ht) + QStringLiteral(" DT HT"));
            montant->setAlignment(Qt::AlignRight);
            droite->addWidget(montant);
        }
        disposition->addLayout(droite);
        lignes.append(ligne);
    }
    // Date and person are both optional: the sentence is put together from whichever is present,
    // and left out when both are missing.
    QStringList fin;
    if (_piece.receptionne_le)
        fin.append(QStringLiteral("le ") + Format::dateCourte(*_piece.receptionne_le));
    if (_piece.receptionne_par)
        fin.append(QStringLiteral("par ") + _piece.receptionne_par->nom);
    if (!fin.isEmpty())
        lignes.append(texteGris(QStringLiteral("Réceptionnée ") + fin.join(QLatin1Char(' ')) + QLatin1Char('.'),
                                QStringLiteral("receptionnee")));
    return new Section(QStringLiteral("entré en stock"), lignes);
}

// Checks the state and turns it into the request body without changing anything. On the first
// problem it returns an empty optional and writes the reason into message, which may be null if
// the caller does not want it.
std::optional<Corps> EcranPiece::corpsReception(QString *message) const
{
    const auto refuser = [message](const QString &texte) -> std::optional<Corps> {
        if (message)
            *message = texte;
        return std::nullopt;
    };
    const bool couts = _voit(QStringLiteral("voir_couts"));
    QList<Corps> lignes;
    for (qsizetype i = 0; i < _lignes.size(); ++i) {
        const LigneSaisie &l = _lignes.at(i);
        if (!l.retenue)
            continue;
        const QString n = QStringLiteral("Ligne ") + QString::number(i + 1);
        if (!l.article)
            return refuser(n + QStringLiteral(" : choisissez l’article du stock."));
        // Required in both modes: with rolls it serves as a check that the count is usable, even
        // though the count itself is what gets sent.
        const std::optional<double> entree = l.entree();
        if (!entree)
            return refuser(n + QStringLiteral(" : indiquez ")
                           + (l.parRouleaux() ? QStringLiteral("le nombre de rouleaux") : QStringLiteral("la quantité reçue"))
                           + QStringLiteral("."));
        std::optional<double> montant;
        // A blank amount is allowed and simply left out of the body. A text that cannot be read,
        // or a negative number, stops the reception.
        if (couts && !l.champMontant.trimmed().isEmpty()) {
            montant = Format::lire(l.champMontant);
            if (!montant || *montant < 0)
                return refuser(n + QStringLiteral(" : montant illisible, par exemple 450 ou 9,5."));
        }
        Corps ligne;
        ligne.inserer(QStringLiteral("article"), l.article->id);
        // Rolls are sent as a whole count, other quantities as text with two decimals and a point
        // whatever the user's locale: 12.5 becomes "12.50".
        if (l.parRouleaux())
            ligne.inserer(QStringLiteral("nombre_rouleaux"), l.champRouleaux.trimmed().toLongLong());
        else
            ligne.inserer(QStringLiteral("quantite"), QString::number(*entree, 'f', 2));
        // Amounts carry three decimals where quantities have two: 450 becomes "450.000".
        if (montant)
            ligne.inserer(QStringLiteral("montant_ht"), QString::number(*montant, 'f', 3));
        ligne.inserer(QStringLiteral("libelle"), l.ligne ? l.ligne->libelle : QString());
        ligne.inserer(QStringLiteral("reference"), l.ligne ? l.ligne->reference : QString());
        lignes.append(ligne);
    }
    // Reached when every line is unticked or there are none; the disabled button already prevents
    // this on screen, but the method does not depend on it.
    if (lignes.isEmpty())
        return refuser(QStringLiteral("Cochez au moins une ligne à entrer en stock."));
    Corps corps;
    corps.inserer(QStringLiteral("type"), _type);
    // The value -1 exists only inside the screen and must not leave as an id: it is sent as null,
    // and the name read on the document goes along as the supplier to create.
    corps.inserer(QStringLiteral("fournisseur"),
                  _fournisseur && *_fournisseur != -1 ? QJsonValue(*_fournisseur) : QJsonValue(QJsonValue::Null));
    if (_fournisseur == -1)
        corps.inserer(QStringLiteral("nouveau_fournisseur"), _piece.fournisseur_lu);
    corps.inserer(QStringLiteral("numero"), _numero.trimmed());
    corps.inserer(QStringLiteral("date_piece"),
                  _date ? QJsonValue(_date->toString(QStringLiteral("yyyy-MM-dd"))) : QJsonValue(QJsonValue::Null));
    corps.inserer(QStringLiteral("lignes"), lignes);
    return corps;
}

// Checks first and sends afterwards: an incomplete form shows its message and leaves the screen
// unlocked.
void EcranPiece::receptionner()
{
    if (_occupe || !_articles)
        return;
    QString message;
    std::optional<Corps> corps = corpsReception(&message);
    if (!corps) {
        afficherMessage(this, message, true);
        return;
    }
    _receptionner(this, std::move(*corps));
}

// Takes the body by value, so the request uses what was on screen at the click and not a later
// state.
QCoro::Task<> EcranPiece::_receptionner(QPointer<EcranPiece> ecran, Corps corps)
{
    try {
        // Set before the first wait, while the click is still being handled, so a second click
        // finds the screen busy.
        ecran->_occupe = true;
        ecran->actualiser();
        Orvane *orvane = ecran->_services.orvane;
        const qint64 id = ecran->_piece.id;
        try {
            const PieceFournisseur recue = co_await orvane->receptionnerPiece(id, std::move(corps));
            if (!ecran)
                co_return;
            afficherMessage(ecran, QStringLiteral("Réception enregistrée : ")
                                       + Format::pluriel(recue.lignes.size(), QStringLiteral("ligne"))
                                       + QStringLiteral(" entrée(s) en stock."));
            // On success _occupe stays true, since the screen is closing and must not accept
            // another reception. The message comes first, while the screen is still there to show
            // it.
            Navigateur::fermer(ecran, true);
        } catch (...) {
            if (!ecran)
                co_return;
            // Unlocks before the redraw, because the inputs take their enabled state from _occupe
            // as they are built. The lines were not touched, so the user can correct them and try
            // again.
            ecran->_occupe = false;
            ecran->actualiser();
            afficherErreur(ecran);
        }
    } catch (...) {
        // The task has no one waiting for it, so an exception that got this far would reach no
        // caller; it is logged instead.
        qCWarning(lcEcranPiece) << "réception interrompue";
    }
}

void EcranPiece::relire()
{
    if (_occupe || !_piece.aVerifier())
        return;
    _relire(this);
}

// Asks for a new reading, then for the suppliers, and applies the result in one go once both
// requests are over. The screen stays locked throughout.
QCoro::Task<> EcranPiece::_relire(QPointer<EcranPiece> ecran)
{
    try {
        ecran->_occupe = true;
        ecran->actualiser();
        Orvane *orvane = ecran->_services.orvane;
        const qint64 id = ecran->_piece.id;
        // Stays empty if the reading fails; the old document and the user's entries are then kept
        // as they are.
        std::optional<PieceFournisseur> relue;
        std::exception_ptr erreur;
        try {
            relue = co_await orvane->relirePiece(id);
        } catch (...) {
            erreur = std::current_exception();
        }
        // La nouvelle lecture compte même si la liste des fournisseurs ne vient pas : on garde
        // l'ancienne liste plutôt que de laisser saisir des lignes périmées.
        std::optional<QList<modeles::Fournisseur>> fournisseurs;
        if (relue) {
            try {
                fournisseurs = co_await orvane->fournisseurs();
            } catch (...) {
                erreur = std::current_exception();
            }
        }
        if (!ecran)
            co_return;
        if (relue) {
            // From here the new reading takes over completely: _remplir replaces the lines, type,
            // supplier, number and date, including the user's corrections.
            ecran->_piece = std::move(*relue);
            if (fournisseurs)
                ecran->_fournisseurs = std::move(*fournisseurs);
            ecran->_remplir(ecran->_piece);
        }
        ecran->_occupe = false;
        ecran->actualiser();
        // An error takes priority over the other messages, and can appear even though the new
        // reading has been applied, when only the supplier request failed. It is passed explicitly
        // because the handler that caught it is over.
        if (erreur) {
            afficherErreur(ecran, erreur);
        } else if (!ecran->_piece.erreur_lecture.isEmpty()) {
            // The request succeeded but the document reports a reading problem; its own text is
            // shown as an error in place of the line count.
            afficherMessage(ecran, ecran->_piece.erreur_lecture, true);
        } else {
            afficherMessage(ecran, QStringLiteral("Pièce relue : ")
                                       + Format::pluriel(ecran->_piece.lignes.size(), QStringLiteral("ligne"))
                                       + QStringLiteral("."));
        }
    } catch (...) {
        qCWarning(lcEcranPiece) << "relecture interrompue";
    }
}

void EcranPiece::supprimer()
{
    if (_occupe || !_piece.aVerifier())
        return;
    _supprimer(this);
}

QCoro::Task<> EcranPiece::_supprimer(QPointer<EcranPiece> ecran)
{
    try {
        const Question question{.titre = QStringLiteral("Supprimer cette pièce ?"),
            .texte = QStringLiteral("La photo ou le PDF est effacé ; rien n’est entré en stock."),
            .confirmation = QStringLiteral("Supprimer"),
            .nom = QStringLiteral("dialogueSuppressionPiece")};
        const bool oui = co_await confirmer(ecran, question);
        // All three can have changed while the dialog was open: the user refused, the screen was
        // closed, or another action started. The screen is not locked during the question, so
        // _occupe must be tested again.
        if (!oui || !ecran || ecran->_occupe)
            co_return;
        ecran->_occupe = true;
        ecran->actualiser();
        Orvane *orvane = ecran->_services.orvane;
        const qint64 id = ecran->_piece.id;
        try {
            co_await orvane->supprimerPiece(id);
            if (!ecran)
                co_return;
            afficherMessage(ecran, QStringLiteral("Pièce supprimée."));
            Navigateur::fermer(ecran, true);
        } catch (...) {
            if (!ecran)
                co_return;
            // The document still stands as far as the screen knows, so it becomes usable again and
            // the deletion can be retried.
            ecran->_occupe = false;
            ecran->actualiser();
            afficherErreur(ecran);
        }
    } catch (...) {
        qCWarning(lcEcranPiece) << "suppression interrompue";
    }
}

// Shows the file: a picture in a full-screen page, anything else by downloading it and handing it
// to voirFichier. It does not raise _occupe, so the form stays usable meanwhile.
QCoro::Task<> EcranPiece::_voirPiece(QPointer<EcranPiece> ecran)
{
    try {
        // The document and the services are copied because the download may outlive the screen,
        // and a new reading may replace _piece during the wait.
        const PieceFournisseur piece = ecran->_piece;
        Services services = ecran->_services;
        if (piece.est_image) {
            // With no navigator found around the screen, the click does nothing.
            if (Navigateur *navigateur = Navigateur::de(ecran)) {
                PageOrvane page{[services, piece](QWidget *parent) {
                    return new PhotoPleinEcran(*services.orvane, piece.url, piece.titre(), parent);
                }};
                co_await navigateur->pousser(std::move(page));
            }
            co_return;
        }
        try {
            const QByteArray octets = co_await services.orvane->fichier(piece.url);
            // Un type inattendu ne s'ouvre jamais : il est enregistré dans les téléchargements.
            const std::optional<QString> enregistre = co_await voirFichier(*services.lanceur, octets, piece.nom_fichier);
            // The message needs both a screen still open and a saved file; with no saved name
            // there is nothing to announce.
            if (ecran && enregistre)
                afficherMessage(ecran, texteEnregistre(*services.lanceur, *enregistre));
        } catch (...) {
            if (ecran)
                afficherErreur(ecran);
        }
    } catch (...) {
        qCWarning(lcEcranPiece) << "ouverture du fichier interrompue";
    }
}

bool EcranPiece::eventFilter(QObject *objet, QEvent *event)
{
    // La photo de la pièce s'ouvre en grand d'un clic.
    if (event->type() == QEvent::MouseButtonRelease && objet->objectName() == u"imagePiece"
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        _voirPiece(this);
        return true;
    }
    return QWidget::eventFilter(objet, event);
}
