// La fiche d'un article, la répartition des saisies qu'elle offre, et le formulaire de
// ses réglages.

#include "ecrans/stock_fiche.h"

#include "api/corps.h"
#include "api/orvane.h"
#include "ecrans/stock.h"
#include "ecrans/stock_pieces.h"
#include "ecrans/stock_saisies.h"
#include "outils/format.h"
#include "session.h"
#include "theme.h"
#include "widgets/champs.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"
#include "widgets/navigateur.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

using modeles::ArticleStock;

// Shows an article's card, turns the button pressed into an action, and edits the article's
// settings. The card does not act by itself: each button closes it with a key, and
// afficherArticle, which awaits that key, opens the matching entry form or the history page. Its
// boolean result tells the caller whether the action succeeded, and stays false for a closed card
// or the history. The settings form checks its fields, sends them through Orvane and closes with
// true, which becomes that result. Since the widgets can vanish during any wait, the coroutines
// hold them through QPointer and test them again on resuming.
Q_LOGGING_CATEGORY(lcFiche, "orvane.stock.fiche")

namespace {

bool peut(const Services &services, const QString &droit)
{
    // Without a session, or without a known user, the optional is empty and the right is refused.
    const std::optional<modeles::Moi> &moi = services.session ? services.session->moi() : std::nullopt;
    return moi && moi->peut(droit);
}

} // namespace

// ---------------------------------------------------------------------------
// Fiche

FicheArticle::FicheArticle(Services services, ArticleStock article, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ficheArticle"));
    QSizePolicy politique(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The wrapped labels make the height depend on the width; this flag tells a parent layout to
    // ask heightForWidth instead of relying on sizeHint alone.
    politique.setHeightForWidth(true);
    setSizePolicy(politique);
    const bool gere = peut(services, QStringLiteral("gerer_stock"));
    const bool couts = peut(services, QStringLiteral("voir_couts"));
    const std::optional<modeles::Moi> &moi = services.session ? services.session->moi() : std::nullopt;
    // Putting into a machine is offered only for an ink, and to a user allowed to do it. The test
    // of moi must come before it is dereferenced.
    const bool machine = article.encre() && moi && peutMettreEnMachine(*moi);

    // Sans disposition propre, comme Formulaire : la feuille et le dialogue lisent la hauteur
    // naturelle du contenu, et la zone défilante suit la taille donnée.
    auto *defilement = new QScrollArea(this);
    // The body follows the width of the scroll area, so long labels wrap and only the height
    // scrolls.
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _defilement = defilement;
    auto *corps = new QWidget;
    _corps = corps;
    defilement->setWidget(corps);
    auto *colonne = new QVBoxLayout(corps);
    colonne->setContentsMargins(20, 20, 20, 16);
    colonne->setSpacing(10);

    auto *titre = new QLabel(article.designation);
    titre->setObjectName(QStringLiteral("titreFiche"));
    titre->setProperty("role", QStringLiteral("titreFormulaire"));
    titre->setWordWrap(true);
    colonne->addWidget(titre);
    QStringList parts{detailArticle(article)};
    if (!article.reference.isEmpty())
        parts.append(QStringLiteral("réf. ") + article.reference);
    auto *detail = new QLabel(parts.join(QStringLiteral(" · ")));
    detail->setObjectName(QStringLiteral("detailFiche"));
    detail->setWordWrap(true);
    teinter(detail, couleurs::texteGris);
    colonne->addWidget(detail);

    auto *ligneStock = new QHBoxLayout;
    auto *stock = new QLabel(Format::quantite(article.stock, article.unite));
    stock->setObjectName(QStringLiteral("stockFiche"));
    stock->setFont(policeOrvane(28, QFont::Medium));
    teinter(stock, couleurs::texteFonce);
    ligneStock->addWidget(stock);
    ligneStock->addSpacing(12);
    ligneStock->addWidget(etiquetteEtat(article.etat), 0, Qt::AlignVCenter);
    ligneStock->addStretch(1);
    colonne->addLayout(ligneStock);

    // A local shortcut that adds a row at the current end of the column: the order of the calls
    // below is the order on screen.
    auto ligne = [&](const QString &libelle, const QString &valeur) {
        auto *l = new LigneValeur(libelle, valeur, true);
        colonne->addWidget(l);
    };
    if (article.encre())
        ligne(QStringLiteral("Machine"), article.machine_nom.value_or(QStringLiteral("non précisée")));
    // Rows whose value is missing are left out altogether, whereas the machine and the autonomy
    // say in words that they are unknown.
    if (const std::optional<double> b = article.bobines())
        ligne(QStringLiteral("En bobines"), Format::bobines(*b) + QStringLiteral(" de ") + Format::nombre(article.metrage_m)
                                                + QStringLiteral(" m"));
    if (article.stock_m2)
        ligne(QStringLiteral("Équivalent"), Format::nombre(*article.stock_m2) + QStringLiteral(" m²"));
    ligne(QStringLiteral("Seuil d’alerte"), Format::quantite(article.seuil_alerte, article.unite));
    ligne(QStringLiteral("Sorti (30 jours)"), Format::quantite(article.consommation_30j, article.unite));
    ligne(QStringLiteral("Autonomie"), article.autonomie_jours
                                            ? QStringLiteral("environ ") + QString::number(joursAutonomie(*article.autonomie_jours))
                                                  + QStringLiteral(" jours")
                                            : QStringLiteral("pas de consommation récente"));
    // Cost and stock value are shown only with the voir_couts right, and the value only when the
    // article has one.
    if (couts) {
        ligne(QStringLiteral("Coût d’achat"), coutArticle(article));
        if (article.valeur_stock)
            ligne(QStringLiteral("Valeur du stock"), Format::montant(*article.valeur_stock));
    }
    colonne->addSpacing(6);

    // The key is kept twice: as a property, for bouton to find the button, and by value in the
    // click handler, which outlives the reference received here. An empty key closes the card with
    // an invalid QVariant, which afficherArticle reads as no action.
    auto ajouter = [&](QPushButton *b, const QString &cle) {
        b->setProperty("cle", cle);
        connect(b, &QPushButton::clicked, this, [this, cle] { fermerFormulaire(this, cle.isEmpty() ? QVariant() : QVariant(cle)); });
        _boutons.append(b);
        return b;
    };
    if (machine)
        colonne->addWidget(ajouter(boutonRempli(QStringLiteral("Mise en machine")), QStringLiteral("machine")));
    if (gere) {
        // A single action button is filled: the reception when it comes first, or the machine
        // button when that one is offered above it.
        colonne->addWidget(ajouter(machine ? boutonContour(QStringLiteral("Réception fournisseur"))
                                           : boutonRempli(QStringLiteral("Réception fournisseur")),
                                   QStringLiteral("reception")));
        auto *paire = new QHBoxLayout;
        paire->setSpacing(10);
        // The equal stretch of 1 shares the width evenly between the two buttons.
        paire->addWidget(ajouter(boutonContour(QStringLiteral("Inventaire")), QStringLiteral("inventaire")), 1);
        paire->addWidget(ajouter(boutonContour(QStringLiteral("Gâche ou perte")), QStringLiteral("perte")), 1);
        colonne->addLayout(paire);
        // The label mentions the price only to those who see costs; the key is the same, and
        // FormulaireArticle applies the same right to its cost field.
        colonne->addWidget(ajouter(boutonContour(couts ? QStringLiteral("Prix, seuil, référence et fournisseur")
                                                       : QStringLiteral("Seuil, référence et fournisseur")),
                                   QStringLiteral("reglages")));
    }
    // History and closing are outside the tests on rights, so every user has them.
    colonne->addWidget(ajouter(boutonContour(QStringLiteral("Historique des mouvements")), QStringLiteral("mouvements")));
    colonne->addWidget(ajouter(boutonTexte(QStringLiteral("Fermer")), QString()));
    colonne->addStretch(1);
}

void FicheArticle::resizeEvent(QResizeEvent *)
{
    // There is no layout to place the scroll area, so it is given the whole surface at each
    // resize.
    _defilement->setGeometry(rect());
}

QSize FicheArticle::sizeHint() const
{
    // At least 360 wide, more if the content asks for it: content of 310 gives 360, content of 420
    // gives 420. The height is then computed for that width, not for the content's own.
    const int largeur = std::max(360, _corps->sizeHint().width());
    return {largeur, heightForWidth(largeur)};
}

int FicheArticle::heightForWidth(int largeur) const
{
    // Measured on the inner layout because QScrollArea caps its own size hint, which would hide
    // the real height of a long card.
    QLayout *disposition = _corps->layout();
    return disposition->hasHeightForWidth() ? disposition->totalHeightForWidth(largeur) : disposition->totalSizeHint().height();
}

QPushButton *FicheArticle::bouton(const QString &cle) const
{
    // Buttons not granted by the user's rights were never created, so a known key can still give
    // null; the empty key finds the close button.
    for (QPushButton *b : _boutons)
        if (b->property("cle").toString() == cle)
            return b;
    return nullptr;
}

QCoro::Task<bool> afficherArticle(QWidget *contexteDonne, Services services, ArticleStock article)
{
    // The widget received may be destroyed while the card is open; the QPointer then becomes null,
    // where the raw pointer would dangle.
    QPointer<QWidget> contexte(contexteDonne);
    const ConstructeurVue fiche = [services, article](QWidget *parent) -> QWidget * {
        return new FicheArticle(services, article, parent);
    };
    const QVariant cle = co_await afficherFormulaire(contexte, fiche);
    // An invalid key means that no action was chosen, and without a context there is nothing left
    // to open a form on. Both count as no change.
    if (!contexte || !cle.isValid())
        co_return false;
    const QString action = cle.toString();
    if (action == u"machine")
        co_return co_await mettreEnMachine(contexte, services, article);
    if (action == u"reception") {
        // The reception gets a list reduced to this article, and the article itself as the
        // starting choice.
        const QList<ArticleStock> seul{article};
        co_return co_await receptionner(contexte, services, seul, article);
    }
    // These three keys share the same course: a form, then its result. The captured key decides
    // which form the builder creates, the settings being the last case.
    if (action == u"inventaire" || action == u"perte" || action == u"reglages") {
        const ConstructeurVue saisie = [services, article, action](QWidget *parent) -> QWidget * {
            if (action == u"inventaire")
                return new FormulaireInventaire(services, article, parent);
            if (action == u"perte")
                return new FormulairePerte(services, article, parent);
            return new FormulaireArticle(services, article, parent);
        };
        const QVariant fait = co_await afficherFormulaire(contexte, saisie);
        // A form closed without a result gives an invalid QVariant, which toBool turns into false.
        co_return fait.toBool();
    }
    if (action == u"mouvements") {
        Navigateur *navigateur = Navigateur::de(contexte);
        if (!navigateur)
            co_return false;
        PageOrvane page{[services, article](QWidget *parent) { return new EcranMouvements(services, article, parent); }};
        co_await navigateur->pousser(std::move(page));
        // False whatever happens on the history page, so the caller is told of no change.
        co_return false;
    }
    co_return false;
}

// ---------------------------------------------------------------------------
// Réglages

QString saisieCout(std::optional<double> cout)
{
    // A missing, infinite or NaN cost leaves the field empty rather than showing a word in it.
    if (!cout || !std::isfinite(*cout))
        return {};
    // Four decimals, then the useless zeros go: 9.5 gives "9.5000", then "9.5", then "9,5"; 120
    // gives "120.0000", then "120.", then "120". The point is always present at first and stops
    // the loop before the zeros of the whole part.
    QString texte = QString::number(*cout, 'f', 4);
    while (texte.endsWith(QLatin1Char('0')))
        texte.chop(1);
    if (texte.endsWith(QLatin1Char('.')))
        texte.chop(1);
    return texte.replace(QLatin1Char('.'), QLatin1Char(','));
}

// The initial cost and supplier are read from _article, as the parameter has already been moved
// from. Members are initialised in declaration order, so _article must stay declared before both.
FormulaireArticle::FormulaireArticle(Services services, ArticleStock article, QWidget *parent)
    : QWidget(parent), _services(services), _article(std::move(article)), _coutInitial(saisieCout(_article.cout_unitaire)),
      _fournisseur(_article.fournisseur)
{
    setObjectName(QStringLiteral("formulaireArticle"));
    QList<QWidget *> champs;
    if (_voitCouts()) {
        // The field exists only for those who see costs; elsewhere _cout must be tested before
        // use. The change handler tests it too, because the member is assigned only once the
        // constructor of the field has returned.
        _cout = new ChampNombre({.libelle = QStringLiteral("Coût d’achat HT par ") + uniteDePrix(_article),
                                 .suffixe = QStringLiteral("DT"),
                                 .changement = [this](const QString &) {
                                     if (_cout && _cout->decoration()->aide())
                                         _cout->decoration()->aide()->setText(_aideCout());
                                 },
                                 .aide = QStringLiteral(" ")});
        // The field starts with exactly the text of _coutInitial, which _enregistrer compares with
        // to know whether the cost was edited. The help text is set after _cout, since _aideCout
        // reads the field through it and replaces the blank given above.
        _cout->definirTexte(_coutInitial);
        _cout->decoration()->aide()->setText(_aideCout());
        champs.append(_cout);
    }
    _seuil = new ChampNombre({.libelle = QStringLiteral("Seuil d’alerte"), .suffixe = _article.unite, .obligatoire = true});
    _seuil->definirTexte(Format::nombre(_article.seuil_alerte));
    champs.append(_seuil);
    _reference = new QLineEdit(_article.reference);
    _reference->setObjectName(QStringLiteral("referenceArticle"));
    champs.append(decorationChamp(_reference, QStringLiteral("Référence fournisseur")));
    // The choice is copied into _fournisseur on each change, and saving reads that member rather
    // than the widget.
    _choix = new ChoixFournisseur(_services, _fournisseur, [this](std::optional<qint64> id) { _fournisseur = id; });
    champs.append(_choix);

    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    // The save coroutine is started without being awaited, so it deals with its own errors and
    // with the form disappearing.
    _formulaire = new Formulaire({.titre = QStringLiteral("réglages de l’article"),
                                  .sousTitre = _article.designation,
                                  .legende = true,
                                  .champs = champs,
                                  .libelleBouton = QStringLiteral("Enregistrer"),
                                  .valider = [this] { _enregistrer(this); }});
    colonne->addWidget(_formulaire);
}

bool FormulaireArticle::_voitCouts() const
{
    return peut(_services, QStringLiteral("voir_couts"));
}

QString FormulaireArticle::_aideCout() const
{
    const std::optional<double> cout = _cout ? Format::lire(_cout->texte()) : std::nullopt;
    // For a roll of known length, the price per metre is also given per roll: 9.5 a metre over 50
    // m makes 475 DT. Text that cannot be read as a number falls back to the general sentence.
    if (_article.rouleau() && _article.metrage_m && cout)
        return QStringLiteral("Soit ") + Format::nombre(*cout * *_article.metrage_m)
               + QStringLiteral(" DT le rouleau. Recalculé à chaque réception avec prix.");
    return QStringLiteral("Recalculé à chaque réception avec prix (coût moyen pondéré).");
}

QCoro::Task<> FormulaireArticle::_enregistrer(QPointer<FormulaireArticle> f)
{
    // _occupe stops a second press while the first request is still under way.
    if (!f || f->_occupe)
        co_return;
    const std::optional<double> seuil = Format::lire(f->_seuil->texte());
    // Zero is accepted; an empty, unreadable or negative threshold is refused, and nothing has
    // been sent or locked yet.
    if (!seuil || *seuil < 0) {
        afficherMessage(f, QStringLiteral("Indiquez le seuil d’alerte."), true);
        co_return;
    }
    const QString coutTexte = f->_cout ? f->_cout->texte().trimmed() : f->_coutInitial;
    // The comparison is on the text, not the number. An untouched cost of 9.53337, shown as
    // "9,5334", is therefore not sent back rounded; retyping "9,5" as "9,50" does count as a
    // change.
    const bool coutModifie = f->_cout && coutTexte != f->_coutInitial;
    const std::optional<double> cout = Format::lire(coutTexte);
    // An emptied field is not an error: it passes here and is sent below as a null cost. Only text
    // that is unreadable or negative stops the save.
    if (coutModifie && !coutTexte.isEmpty() && (!cout || *cout < 0)) {
        afficherMessage(f, QStringLiteral("Coût d’achat illisible : saisissez un nombre, par exemple 9,5."), true);
        co_return;
    }
    Corps corps;
    // Threshold and cost travel as text with a fixed number of decimals and a point, whatever the
    // user typed: 7,5 leaves as "7.50".
    corps.inserer(QStringLiteral("seuil_alerte"), QString::number(*seuil, 'f', 2));
    corps.inserer(QStringLiteral("reference"), f->_reference->text().trimmed());
    // No supplier is sent as an explicit null. Unlike the cost, this field is in every request,
    // changed or not.
    corps.inserer(QStringLiteral("fournisseur"), f->_fournisseur ? QJsonValue(*f->_fournisseur) : QJsonValue(QJsonValue::Null));
    if (coutModifie)
        corps.inserer(QStringLiteral("cout_unitaire"),
                      cout && !coutTexte.isEmpty() ? QJsonValue(QString::number(*cout, 'f', 4)) : QJsonValue(QJsonValue::Null));
    // Locked before the wait, with no suspension since the test at the top, so two presses cannot
    // both get through.
    f->_occupe = true;
    f->_formulaire->definirOccupe(true);
    const qint64 id = f->_article.id;
    Orvane *orvane = f->_services.orvane;
    try {
        co_await orvane->modifierArticle(id, std::move(corps));
        // The form may have been closed during the request; the change is then done, but there is
        // no longer anything to show or close.
        if (!f)
            co_return;
        afficherMessage(f, QStringLiteral("Article mis à jour."));
        // This true is the value afficherArticle receives and returns to its caller. The lock is
        // not released, as the form is closing.
        fermerFormulaire(f, true);
    } catch (...) {
        if (!f)
            co_return;
        // After a failure the form is unlocked with its entries intact, so the user can correct
        // them and try again.
        f->_occupe = false;
        f->_formulaire->definirOccupe(false);
        // Called inside the handler, while the exception being reported is still the current one.
        afficherErreur(f);
    }
}
