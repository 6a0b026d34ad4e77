// L'écran du stock : l'en-tête bleu (valeur du stock, actions, onglets) et, dessous, la vue
// de l'onglet choisi. La liste des articles est chargée une fois, rechargée sur place.

#include "ecrans/stock.h"

#include "api/orvane.h"
#include "bureau.h"
#include "ecrans/stock_inventaire.h"
#include "ecrans/stock_parametrage.h"
#include "ecrans/stock_pieces.h"
#include "ecrans/stock_saisies.h"
#include "ecrans/travaux_tableau.h"
#include "push.h"
#include "session.h"
#include "theme.h"
#include "widgets/communs.h"
#include "widgets/communs_ecrans.h"
#include "widgets/disposition_flux.h"
#include "widgets/navigateur.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QResizeEvent>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

using modeles::ArticleStock;

// Shows the stock screen from a single article list: the loader fetches it, _construire builds the
// header and body once, and later loads come back through _construire to refresh the same widgets.
// _actualiser is the meeting point: reloads, session changes, desktop mode, tab choices and
// imports all end there, and it redraws header, tabs and body from _articles, _vue and the user's
// rights. The five article tabs share one view that is refilled in place, while the other tabs get
// a new view when opened. The header buttons start coroutines that hold the screen through a
// QPointer, because it can be destroyed while a dialog or page is open.
Q_LOGGING_CATEGORY(lcStock, "orvane.stock")

namespace {

// Un bouton d'en-tête : contour blanc, icône puis libellé ; plein de blanc quand il est principal.
QPushButton *boutonEnTete(const QString &icone, const QString &libelle, bool principal)
{
    auto *b = new QPushButton(libelle);
    b->setObjectName(QStringLiteral("boutonEnTete"));
    b->setCursor(Qt::PointingHandCursor);
    const QColor encre = principal ? couleurs::primaire : QColor(Qt::white);
    b->setIcon(iconeOrvane(icone, encre));
    b->setIconSize(QSize(18, 18));
    // The four values are substituted in a single arg call, in the order background, ink, hover
    // background, disabled ink. A principal button therefore has primary ink on white, and the
    // others white ink on a transparent background.
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid white;"
                                    " padding: 6px 12px; font-weight: 500; min-height: 24px; }"
                                    "QPushButton:hover { background: %3; }"
                                    "QPushButton:disabled { color: %4; }")
                         .arg(principal ? QStringLiteral("white") : QStringLiteral("transparent"), encre.name(),
                              principal ? couleurs::fondClair.name() : QStringLiteral("rgba(255,255,255,40)"),
                              couleurs::bordure.name()));
    return b;
}

QString libelleOnglet(VueStock vue, qsizetype compte)
{
    // The count is used by the five article tabs only, so four rolls give "rouleaux · 4" while the
    // movements tab keeps a fixed label. Since _placerOnglets compares labels, a changed count is
    // enough to have the tabs rebuilt.
    const QString n = QString::number(compte);
    switch (vue) {
    case VueStock::rouleaux:
        return QStringLiteral("rouleaux · ") + n;
    case VueStock::auMetre:
        return QStringLiteral("au mètre · ") + n;
    case VueStock::plaques:
        return QStringLiteral("plaques · ") + n;
    case VueStock::encres:
        return QStringLiteral("encres · ") + n;
    case VueStock::consommables:
        return QStringLiteral("consommables · ") + n;
    case VueStock::mouvements:
        return QStringLiteral("mouvements");
    case VueStock::pieces:
        return QStringLiteral("factures et BL");
    case VueStock::parametrage:
        return QStringLiteral("paramétrage des articles");
    case VueStock::fournisseurs:
        return QStringLiteral("fournisseurs");
    }
    return {};
}

QList<ArticleStock> deForme(const QList<ArticleStock> &articles, const QString &forme)
{
    // Keeps the order of the full list and copies the matching articles; a form nobody has gives
    // an empty list.
    QList<ArticleStock> choisis;
    for (const ArticleStock &a : articles)
        if (a.forme == forme)
            choisis.append(a);
    return choisis;
}

// La rangée des boutons d'en-tête : passée à la ligne, elle redemande la hauteur de ses
// lignes, que l'en-tête ne lui donnerait pas de lui-même.
class RangeeActions : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // The height is -1 without a layout, or when the layout has no height for width, and the
        // minimum is then left alone. If the new minimum causes another resize at the same width,
        // the same height is found and the exchange stops there. Widening the row lowers the
        // minimum again when fewer lines are needed.
        const int hauteur = layout() ? layout()->heightForWidth(width()) : -1;
        if (hauteur > 0 && minimumHeight() != hauteur)
            setMinimumHeight(hauteur);
    }
};

} // namespace

EcranStock::EcranStock(Services services, std::optional<qint64> article, bool integre, QWidget *parent)
    : QWidget(parent), _services(services), _article(article), _integre(integre)
{
    setObjectName(QStringLiteral("ecranStock"));
    setAutoFillBackground(true);
    QPalette fond = palette();
    fond.setColor(QPalette::Window, couleurs::page);
    setPalette(fond);
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    Orvane *orvane = services.orvane;
    // The first function fetches the list, the second turns it into widgets. The second returns
    // the widget to show, and on a reload that is the one already built.
    auto *chargeur = new Chargeur<QList<ArticleStock>>(
        [orvane] { return orvane->articles(); },
        [this](QWidget *parent, const QList<ArticleStock> &articles, ChargeurEtat::Rechargement) {
            return _construire(parent, articles);
        });
    _chargeur = chargeur;
    colonne->addWidget(chargeur);
    // A change of user or rights redraws the tabs, costs and buttons from the articles already
    // held, without a new request. Before the first load _actualiser returns at once, so an early
    // signal does nothing.
    if (services.session)
        connect(services.session, &Session::moiChange, this, [this] { _actualiser(); });
}

void EcranStock::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // showEvent comes back each time the screen is shown again; without this flag every return
    // would add a connection, and one signal would then start several reloads.
    if (_abonne)
        return;
    // Abonné une fois montré, désabonné avec l'écran : le signal ne recharge que les articles.
    _abonne = true;
    connect(actualisation(), &Actualisation::declenche, this, [this] {
        // A screen hidden behind another one ignores the signal, since isVisible is also false
        // when an ancestor is hidden.
        if (_chargeur && _chargeur->isVisible())
            _chargeur->recharger();
    });
}

QCoro::Task<> EcranStock::recharger()
{
    // Hands over the loader's own task, so that callers who await it resume once the reload is
    // over, with _articles up to date if it succeeded.
    return _chargeur->recharger();
}

bool EcranStock::_peut(const QString &droit) const
{
    // The conditional mixes an optional with nullopt and so produces a temporary, which the const
    // reference keeps alive to the end of the function. Without a session it is empty and every
    // right is refused.
    const std::optional<modeles::Moi> &moi = _services.session ? _services.session->moi() : std::nullopt;
    return moi && moi->peut(droit);
}

VueStock EcranStock::_vueInitiale() const
{
    // Called by _construire while no tab has been chosen. A requested article decides the tab by
    // its form, and a form not tested here falls back to the rolls. If the article is not in the
    // list, the search goes on below as if none had been requested.
    if (_article) {
        for (const ArticleStock &a : _articles) {
            if (a.id != *_article)
                continue;
            if (a.forme == u"metre")
                return VueStock::auMetre;
            if (a.forme == u"plaque")
                return VueStock::plaques;
            if (a.forme == u"encre")
                return VueStock::encres;
            if (a.forme == u"unite")
                return VueStock::consommables;
            return VueStock::rouleaux;
        }
    }
    // Takes the first tab that has something to show: with no rolls and nothing by the metre, but
    // two plates, the screen opens on the plates. An empty stock opens on the rolls.
    for (VueStock v : {VueStock::rouleaux, VueStock::auMetre, VueStock::plaques, VueStock::encres,
                       VueStock::consommables}) {
        const QString forme = formeDe(v);
        if (std::any_of(_articles.cbegin(), _articles.cend(), [&](const ArticleStock &a) { return a.forme == forme; }))
            return v;
    }
    return VueStock::rouleaux;
}

QList<std::pair<VueStock, QString>> EcranStock::onglets() const
{
    QList<std::pair<VueStock, QString>> liste;
    const bool gere = _peut(QStringLiteral("gerer_stock"));
    for (VueStock v : {VueStock::rouleaux, VueStock::auMetre, VueStock::plaques, VueStock::encres,
                       VueStock::consommables, VueStock::mouvements, VueStock::pieces, VueStock::parametrage,
                       VueStock::fournisseurs}) {
        qsizetype compte = 0;
        // Only article tabs are counted; the others keep 0, which their label does not show.
        if (ongletArticles(v)) {
            const QString forme = formeDe(v);
            compte = std::count_if(_articles.cbegin(), _articles.cend(),
                                   [&](const ArticleStock &a) { return a.forme == forme; });
        }
        // By the metre and inks appear only when they have articles; documents, settings and
        // suppliers need the gerer_stock right. Rolls, plates, consumables and movements are
        // always there, even at zero, so the row is never empty.
        const bool montre = (v == VueStock::auMetre || v == VueStock::encres) ? compte > 0
                            : (v == VueStock::pieces || v == VueStock::parametrage || v == VueStock::fournisseurs)
                                ? gere
                                : true;
        if (montre)
            liste.append({v, libelleOnglet(v, compte)});
    }
    return liste;
}

void EcranStock::choisir(VueStock vue)
{
    // Until the first load there is no tab to leave and no body to fill, so the choice is ignored
    // and _construire will pick the tab.
    if (!_vue)
        return;
    _vue = vue;
    _actualiser();
}

QWidget *EcranStock::_construire(QWidget *parent, const QList<ArticleStock> &articles)
{
    // The list is stored first because _vueInitiale, onglets and _placerVue all read it from the
    // member.
    _articles = articles;
    if (!_vue)
        _vue = _vueInitiale();
    // On a reload the existing content is refreshed and returned, which keeps the chosen tab and
    // the current view.
    if (_contenu) {
        _actualiser();
        return _contenu;
    }
    auto *contenu = new QWidget(parent);
    _contenu = contenu;
    auto *colonne = new QVBoxLayout(contenu);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);

    _texteBureau = new QLabel(QStringLiteral(
        "Rouleaux et matières au mètre en mètres linéaires, plaques à l’unité. Les sorties se font automatiquement "
        "à l’impression ; encres et pièces des machines, à chaque mise en machine."));
    _texteBureau->setObjectName(QStringLiteral("texteBureauStock"));
    _texteBureau->setWordWrap(true);
    teinter(_texteBureau, couleurs::fondClair);
    _valeur = new QLabel;
    _valeur->setObjectName(QStringLiteral("valeurStock"));
    teinter(_valeur, couleurs::fondClair);

    _actions = new RangeeActions;
    auto *flux = new DispositionFlux(_actions, 8, 8);
    _reception = boutonEnTete(QStringLiteral("add"), QStringLiteral("Réception"), true);
    _piece = boutonEnTete(QStringLiteral("document_scanner"), QStringLiteral("Facture / BL"), false);
    _inventaire = boutonEnTete(QStringLiteral("checklist"), QStringLiteral("Inventaire"), false);
    for (QPushButton *b : {_reception, _piece, _inventaire})
        flux->addWidget(b);
    // The screen passed here becomes a QPointer held by the coroutine. The task is not awaited: it
    // runs on alone, and each of these methods catches its own exceptions.
    connect(_reception, &QPushButton::clicked, this, [this] { _receptionner(this); });
    connect(_piece, &QPushButton::clicked, this, [this] { _importer(this); });
    connect(_inventaire, &QPushButton::clicked, this, [this] { _inventorier(this); });

    _rangeeOnglets = new QWidget;
    // The row has its layout before it is given to the scroll area below, as QScrollArea requires.
    // The tabs themselves come later, from _placerOnglets.
    auto *ligneOnglets = new QHBoxLayout(_rangeeOnglets);
    ligneOnglets->setContentsMargins(0, 0, 0, 0);
    ligneOnglets->setSpacing(8);
    auto *defilementOnglets = new RangeeDefilante;
    defilementOnglets->setObjectName(QStringLiteral("rangeeOnglets"));
    defilementOnglets->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    defilementOnglets->setFixedHeight(36);
    defilementOnglets->setWidget(_rangeeOnglets);

    QList<QWidget *> actions;
    _actualiserBouton = actionActualiser(this, FondEnTete::bleu, [this] {
        if (_vue && ongletArticles(*_vue))
            _chargeur->recharger();
    });
    actions.append(_actualiserBouton);
    // Le F5 de l'écran ne vaut que pour les articles : les autres onglets ont le leur.
    const QList<QShortcut *> raccourcis = findChildren<QShortcut *>(QString(), Qt::FindDirectChildrenOnly);
    // Children are listed in order of creation, so the last direct shortcut is the newest one. The
    // lookup must stay right after actionActualiser, before any other shortcut is added to the
    // screen; _placerVue copes with a null _f5.
    _f5 = raccourcis.isEmpty() ? nullptr : raccourcis.last();
    // Embedded in another page, the screen has no close button, since it is not a page of its own
    // to close.
    if (!_integre) {
        auto *fermer = new QToolButton;
        preparerBoutonIcone(fermer, QStringLiteral("close"), Qt::white, QStringLiteral("Fermer"));
        fermer->setObjectName(QStringLiteral("fermerStock"));
        fermer->setCursor(Qt::PointingHandCursor);
        connect(fermer, &QToolButton::clicked, this, [this] { Navigateur::fermer(this); });
        actions.append(fermer);
    }
    auto *enTete = new EnTeteBleu(QStringLiteral("stock"), actions,
                                  {_texteBureau, _valeur, _actions, defilementOnglets});
    colonne->addWidget(enTete);
    auto *corps = new QWidget;
    _corps = new QVBoxLayout(corps);
    _corps->setContentsMargins(0, 0, 0, 0);
    colonne->addWidget(corps, 1);
    // Registered once the header widgets and _corps exist, because the callback goes through
    // _actualiser, which uses them without testing them.
    ModeBureau::suivre(contenu, [this](bool) { _actualiser(); });
    _actualiser();
    return contenu;
}

void EcranStock::_actualiser()
{
    // Both conditions are needed: the widgets below are created with _contenu, and the two
    // placement methods dereference _vue.
    if (!_contenu || !_vue)
        return;
    const bool gere = _peut(QStringLiteral("gerer_stock"));
    _texteBureau->setVisible(ModeBureau::de(this));
    _valeur->setVisible(_peut(QStringLiteral("voir_couts")));
    _valeur->setText(valeurStock(_articles));
    _actions->setVisible(gere);
    // The tabs are placed from the same _articles and _vue as the body, so that the labels, the
    // active mark and the view agree after each pass.
    _placerOnglets();
    _placerVue(false);
}

void EcranStock::_placerOnglets()
{
    const QList<std::pair<VueStock, QString>> voulus = onglets();
    // View and label are compared pair by pair. A plain change of tab leaves the buttons in place
    // and only moves the active mark; a count going from 4 to 5, or a right gained, rebuilds the
    // whole row.
    bool memes = voulus.size() == _ongletsMontres.size();
    for (qsizetype i = 0; memes && i < voulus.size(); ++i)
        memes = voulus.at(i) == _ongletsMontres.at(i);
    if (!memes) {
        auto *ligne = static_cast<QHBoxLayout *>(_rangeeOnglets->layout());
        // takeAt gives up ownership of the layout item, hence the delete; the final stretch is an
        // item without a widget. The old tabs are hidden at once because deleteLater leaves them
        // alive until control returns to the event loop.
        while (QLayoutItem *element = ligne->takeAt(0)) {
            if (QWidget *vue = element->widget()) {
                vue->hide();
                vue->deleteLater();
            }
            delete element;
        }
        _boutonsOnglets.clear();
        for (const auto &[vue, libelle] : voulus) {
            // Copied into an ordinary variable for the lambda, as a structured binding could not
            // be captured before C++20.
            const VueStock v = vue;
            auto *onglet = new OngletEnTete(libelle, v == *_vue, [this, v] { choisir(v); });
            ligne->addWidget(onglet);
            _boutonsOnglets.append(onglet);
        }
        ligne->addStretch(1);
        // New labels change the natural width of the row, so it is resized to let the scroll area
        // around it reach the last tab.
        _rangeeOnglets->adjustSize();
        _ongletsMontres = voulus;
    }
    // _boutonsOnglets and _ongletsMontres are filled together and share their indexes; changing
    // one without the other would mark the wrong tab or read past the end.
    for (qsizetype i = 0; i < _ongletsMontres.size(); ++i)
        _boutonsOnglets.at(i)->definirActif(_ongletsMontres.at(i).first == *_vue);
}

void EcranStock::_placerVue(bool)
{
    const VueStock vue = *_vue;
    // The documents tab also compares versions: shown at version 0, it is out of date once an
    // import moves _versionPieces to 1, and its list is then built again.
    const bool memeVue = _courante && vue == _vueMontree && (vue != VueStock::pieces || _versionMontree == _versionPieces);
    if (ongletArticles(vue)) {
        // Created on the first article tab and kept from then on. Its reload callback goes through
        // a QPointer and does nothing once the screen is gone.
        if (!_vueArticles) {
            QPointer<EcranStock> moi(this);
            _vueArticles = new VueArticles(_services, [moi]() -> QCoro::Task<> {
                if (moi)
                    co_await moi->recharger();
            });
        }
        // Les articles changent sur place : la vue de l'onglet reste la même.
        _vueArticles->definir(deForme(_articles, formeDe(vue)), _article);
    }
    // The button and F5 go together, and both need an article tab with at least one row. This is
    // computed after definir so that it counts the new rows.
    const bool actualisable = ongletArticles(vue) && _vueArticles && _vueArticles->modele()->rowCount() > 0;
    _actualiserBouton->setVisible(actualisable);
    if (_f5)
        _f5->setEnabled(actualisable);
    // Going from one article tab to another stops here too: definir has already changed the rows,
    // and _vueMontree keeps its old value, which is why _courante is tested as well.
    if (memeVue || (ongletArticles(vue) && _courante == _vueArticles))
        return;
    // Un autre onglet : sa vue se fait de neuf (et charge ses données) ; celle des articles reste.
    if (_courante && _courante != _vueArticles) {
        _courante->hide();
        _courante->deleteLater();
    } else if (_courante) {
        // The articles view is only taken out of the layout and hidden, as it will be added again
        // on return; deleting it would leave _vueArticles without its view.
        _corps->removeWidget(_courante);
        _courante->hide();
    }
    QPointer<EcranStock> moi(this);
    auto rechargerArticles = [moi]() -> QCoro::Task<> {
        if (moi)
            co_await moi->recharger();
    };
    QWidget *nouvelle = nullptr;
    switch (vue) {
    case VueStock::mouvements:
        nouvelle = new JournalStock(_services, std::nullopt);
        break;
    case VueStock::pieces:
        nouvelle = new ListePieces(_services, [moi] {
            if (moi)
                moi->recharger();
        });
        // Remembers which version this list was built for; without it the next refresh would find
        // a difference and build the list again.
        _versionMontree = _versionPieces;
        break;
    case VueStock::parametrage:
        nouvelle = new ParametrageStock(_services, rechargerArticles);
        break;
    case VueStock::fournisseurs:
        nouvelle = new ListeFournisseurs(_services);
        break;
    // The five article tabs arrive here, with the shared view created and filled above.
    default:
        nouvelle = _vueArticles;
        break;
    }
    _courante = nouvelle;
    _vueMontree = vue;
    _corps->addWidget(nouvelle);
    nouvelle->show();
}

QCoro::Task<> EcranStock::_receptionner(QPointer<EcranStock> ecran)
{
    try {
        // Copied before the first suspension, since the screen may disappear during the entry. For
        // the same reason ecran is tested again after the wait.
        const QList<ArticleStock> articles = ecran->_articles;
        const bool fait = co_await receptionner(ecran, ecran->_services, articles);
        if (fait && ecran)
            co_await ecran->recharger();
    } catch (...) {
        // The click handler drops the task, so an exception leaving it would go unseen; it ends in
        // the log instead.
        qCWarning(lcStock) << "réception interrompue";
    }
}

QCoro::Task<> EcranStock::_importer(QPointer<EcranStock> ecran)
{
    try {
        const std::optional<bool> resultat = co_await lirePiece(ecran, ecran->_services);
        // Three outcomes: no value means nothing to do, true reloads the articles, false leads to
        // the documents tab. The screen is tested again afterwards because the reload is itself a
        // wait.
        if (resultat && *resultat && ecran)
            co_await ecran->recharger();
        if (!resultat || !ecran)
            co_return;
        // Any result makes the document list out of date. If that tab is open, or becomes so just
        // below, _actualiser sees the new version and builds the list again; otherwise it will be
        // built when next opened.
        ++ecran->_versionPieces;
        if (!*resultat)
            ecran->_vue = VueStock::pieces;
        ecran->_actualiser();
    } catch (...) {
        qCWarning(lcStock) << "import d’une pièce interrompu";
    }
}

QCoro::Task<> EcranStock::_inventorier(QPointer<EcranStock> ecran)
{
    try {
        Navigateur *navigateur = Navigateur::de(ecran);
        if (!navigateur)
            co_return;
        // The page builder captures copies, so the inventory page does not depend on the screen to
        // get its articles and services.
        const QList<ArticleStock> articles = ecran->_articles;
        const Services services = ecran->_services;
        PageOrvane page{[services, articles](QWidget *parent) { return new EcranInventaire(services, articles, parent); }};
        co_await navigateur->pousser(std::move(page));
        // Quoi qu'il se soit passé sur la page, les articles se rechargent.
        if (ecran)
            co_await ecran->recharger();
    } catch (...) {
        qCWarning(lcStock) << "inventaire interrompu";
    }
}
