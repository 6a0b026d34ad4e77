/*
 * Shows the stock entry forms, checks what was typed, sends it to the server and reports whether
 * it was recorded. The routines open a form and wait for it; a form closes with true only after
 * the server call has succeeded, and that value becomes the routine's result. In both forms an
 * edit or a change of state passes through _actualiser, which redraws the derived texts and the
 * busy state, while _enregistrer checks, copies the input, marks the form busy and then waits. Any
 * wait can outlive the form, so the coroutines hold it by QPointer and test it again afterwards.
 */
#include "ecrans/stock_saisies.h"

#include "api/orvane.h"
#include "ecrans/stock.h"
#include "outils/format.h"
#include "session.h"
#include "theme.h"
#include "widgets/champs.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcSaisiesStock, "orvane.stock.saisies")

using modeles::ArticleStock;

namespace {

// Un nombre entier de rouleaux : des chiffres avec un signe facultatif, ni point ni espace.
std::optional<qint64> entierLu(const QString &texte)
{
    // The whole text must match, so "3.5", "3 " and an empty text are refused, while "+4" gives 4.
    // A sign is read here and zero or negative values are left for the callers to reject. Twelve
    // digits at most fit easily in 64 bits, so the conversion cannot overflow. Callers trim the
    // text first.
    static const QRegularExpression entier(QRegularExpression::anchoredPattern(QStringLiteral("[+-]?[0-9]{1,12}")));
    if (!entier.match(texte).hasMatch())
        return std::nullopt;
    return texte.toLongLong();
}

// Change le libellé d'un champ de nombre sans toucher à son texte.
void renommer(ChampNombre *champ, const QString &libelle, bool obligatoire)
{
    // The visible label and the accessible name must change together. The mark for a required
    // field is rich text on the label, but plain words for screen readers.
    QLabel *etiquette = champ->decoration()->libelle();
    etiquette->setText(obligatoire ? LibelleObligatoire::texteRiche(libelle) : libelle);
    champ->ligne()->setAccessibleName(obligatoire ? libelle + QStringLiteral(", obligatoire") : libelle);
}

QLabel *texteGris(const QString &texte)
{
    auto *libelle = new QLabel(texte);
    libelle->setTextFormat(Qt::PlainText);
    libelle->setWordWrap(true);
    libelle->setFont(policeOrvane(13));
    teinter(libelle, couleurs::texteGris);
    return libelle;
}

} // namespace

// ---------------------------------------------------------------------------
// Routines

bool peutMettreEnMachine(const modeles::Moi &moi)
{
    // Either right is enough: someone who prints may record a change on the machine without
    // managing the stock.
    return moi.peut(QStringLiteral("imprimer")) || moi.peut(QStringLiteral("gerer_stock"));
}

// Opens the form and waits for it to close. True means that the entry was recorded; closing
// without saving leaves an invalid value, which becomes false.
QCoro::Task<bool> mettreEnMachine(QWidget *contexte, Services services, ArticleStock article)
{
    // Nommé avant l'attente : GCC 12 détruit mal les temporaires passés à une coroutine.
    ConstructeurVue formulaire = [services, article](QWidget *parent) {
        return new FormulaireMiseEnMachine(services, article, parent);
    };
    const QVariant valeur = co_await afficherFormulaire(contexte, std::move(formulaire));
    co_return valeur.toBool();
}

// The article to preselect is optional and defaults to the first of the list. The list itself must
// not be empty: it is tested before first() is called, and the user gets a message instead of a
// form.
QCoro::Task<bool> receptionner(QWidget *contexte, Services services, QList<ArticleStock> articles,
                               std::optional<ArticleStock> article)
{
    if (articles.isEmpty()) {
        afficherMessage(contexte, QStringLiteral("Aucun article : ajoutez-en dans « paramétrage des articles »."), true);
        co_return false;
    }
    const ArticleStock premier = article.value_or(articles.first());
    // Copies of the list and the article go into the lambda, since the form is built through it
    // and must not refer to the coroutine's parameters.
    ConstructeurVue formulaire = [services, articles, premier](QWidget *parent) {
        return new FormulaireReception(services, articles, premier, parent);
    };
    const QVariant valeur = co_await afficherFormulaire(contexte, std::move(formulaire));
    co_return valeur.toBool();
}

// ---------------------------------------------------------------------------
// Fournisseur

ChoixFournisseur::ChoixFournisseur(Services services, std::optional<qint64> fournisseur,
                                   std::function<void(std::optional<qint64>)> choisir, QWidget *parent)
    : QWidget(parent), _services(services), _montre(fournisseur), _choisir(std::move(choisir)),
      _liste(new QComboBox)
{
    setObjectName(QStringLiteral("choixFournisseur"));
    // Les noms longs se coupent d'une ellipse au lieu d'élargir le formulaire.
    _liste->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    _liste->setMinimumContentsLength(12);
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->addWidget(decorationChamp(_liste, QStringLiteral("Fournisseur")));
    // Filled once before loading, so the box shows "—" at once instead of being blank; _charger
    // fills it again when the names arrive.
    _remplir();
    // activated fires for the user's choices only, so refilling the list does not report a
    // supplier nobody picked.
    connect(_liste, &QComboBox::activated, this, [this](int index) {
        const QVariant id = _liste->itemData(index);
        // The "—" entry carries no data, so picking it gives an invalid QVariant and clears the
        // supplier, whereas merely displaying it leaves the value alone.
        _montre = id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt;
        if (_choisir)
            _choisir(_montre);
    });
}

// The names are requested at the first display, not at construction. _demande is raised before the
// call, so hiding and showing the widget again does not send a second request.
void ChoixFournisseur::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!_demande) {
        _demande = true;
        _charger(this);
    }
}

void ChoixFournisseur::_remplir()
{
    const QSignalBlocker blocage(_liste);
    _liste->clear();
    _liste->addItem(QStringLiteral("—"));
    int courant = 0;
    for (const modeles::Fournisseur &f : std::as_const(_fournisseurs)) {
        // The id travels as item data, which lets the choice be read back without depending on
        // positions. Index 0 is "—", so the first supplier sits at index 1.
        _liste->addItem(f.nom, f.id);
        if (_montre && f.id == *_montre)
            courant = _liste->count() - 1;
    }
    // Un fournisseur absent de la liste se montre « — » sans être oublié.
    _liste->setCurrentIndex(courant);
}

// The first line may use the pointer untested because showEvent calls this on a live widget and
// the coroutine runs at once up to its first wait. After the wait the widget may be gone.
QCoro::Task<> ChoixFournisseur::_charger(QPointer<ChoixFournisseur> choix)
{
    try {
        QList<modeles::Fournisseur> fournisseurs = co_await choix->_services.orvane->fournisseurs();
        if (!choix)
            co_return;
        choix->_fournisseurs = std::move(fournisseurs);
        choix->_remplir();
    } catch (...) {
        // Sans la liste, « — » seul : la réception reste possible.
        qCDebug(lcSaisiesStock) << "liste des fournisseurs non chargée";
    }
    // Raised after a failure as well as a success: it says that the attempt is over, not that
    // names are present.
    if (choix)
        choix->_charge = true;
}

// ---------------------------------------------------------------------------
// Réception

FormulaireReception::FormulaireReception(Services services, QList<ArticleStock> articles, ArticleStock article,
                                         QWidget *parent)
    : QWidget(parent), _services(services), _articles(std::move(articles)), _article(std::move(article)),
      _fournisseur(_article.fournisseur)
{
    setObjectName(QStringLiteral("formulaireReception"));

    auto *blocArticle = new QWidget;
    auto *colonneArticle = new QVBoxLayout(blocArticle);
    colonneArticle->setContentsMargins(0, 0, 0, 0);
    // With fewer than two articles there is nothing to choose, so a plain title replaces the list
    // and _listeArticles is not created.
    if (_articles.size() < 2) {
        _titreArticle = new QLabel(_article.designation);
        // Plain text, because a QLabel left to guess would treat a designation containing tags as
        // markup.
        _titreArticle->setTextFormat(Qt::PlainText);
        _titreArticle->setWordWrap(true);
        _titreArticle->setFont(policeOrvane(16, QFont::Medium));
        colonneArticle->addWidget(_titreArticle);
    } else {
        // Sorted on a copy: the received list keeps its order. Capitals come before small letters,
        // so "Vinyle" precedes "adhésif", and accented initials come after "z". The stable sort
        // leaves identical designations in the order received.
        QList<ArticleStock> tries = _articles;
        // Ordre des codes de caractères, sans collation.
        std::stable_sort(tries.begin(), tries.end(), [](const ArticleStock &a, const ArticleStock &b) {
            return QString::compare(a.designation, b.designation, Qt::CaseSensitive) < 0;
        });
        _listeArticles = new QComboBox;
        _listeArticles->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        _listeArticles->setMinimumContentsLength(12);
        for (const ArticleStock &a : std::as_const(tries)) {
            _listeArticles->addItem(a.designation, a.id);
            if (a.id == _article.id)
                _listeArticles->setCurrentIndex(_listeArticles->count() - 1);
        }
        connect(_listeArticles, &QComboBox::activated, this,
                [this](int index) { choisirArticle(_listeArticles->itemData(index).toLongLong()); });
        colonneArticle->addWidget(decorationChamp(_listeArticles, QStringLiteral("Article")));
    }

    _blocModes = new QWidget;
    auto *colonneModes = new QVBoxLayout(_blocModes);
    colonneModes->setContentsMargins(0, 0, 0, 0);

    const auto changement = [this](const QString &) { _actualiser(); };
    _rouleaux = new ChampNombre({.libelle = QStringLiteral("Nombre de rouleaux"), .entier = true, .focusAuto = true,
                                 .changement = changement, .obligatoire = true});
    // One roll is the starting value, so the entry line has a quantity from the start for an
    // article counted in rolls.
    _rouleaux->definirTexte(QStringLiteral("1"));
    _quantite = new ChampNombre({.libelle = QStringLiteral("Quantité reçue"), .suffixe = _article.unite,
                                 .focusAuto = true, .changement = changement, .obligatoire = true});
    _ligneEntree = new QLabel;
    _ligneEntree->setTextFormat(Qt::PlainText);
    _ligneEntree->setFont(policeOrvane(15, QFont::Medium));
    _ligneEntree->setObjectName(QStringLiteral("entreeEnStock"));

    // Both quantity fields are placed in the form; _actualiser shows one of them according to the
    // article and the mode.
    QList<QWidget *> champs{blocArticle, _blocModes, _rouleaux, _quantite, _ligneEntree};
    // Without the right to see costs the price field does not exist and _prix is the sign of it:
    // montant() then returns nullopt and the reception goes out without an amount.
    if (_voitCouts()) {
        _prix = new ChampNombre({.libelle = QStringLiteral("Prix d’achat HT d’un rouleau"),
                                 .suffixe = QStringLiteral("DT"),
                                 .changement = changement,
                                 .aide = QString()});
        champs.append(_prix);
    }
    // A fixed slot in the form: _poserFournisseur can swap the supplier list inside it without
    // rebuilding the other fields or losing what they hold.
    _placeFournisseur = new QWidget;
    auto *colonneFournisseur = new QVBoxLayout(_placeFournisseur);
    colonneFournisseur->setContentsMargins(0, 0, 0, 0);
    champs.append(_placeFournisseur);
    _document = new QLineEdit;
    _document->setObjectName(QStringLiteral("document"));
    _note = new QLineEdit;
    _note->setObjectName(QStringLiteral("note"));
    champs.append(decorationChamp(_document, QStringLiteral("N° de bon de livraison ou de facture")));
    champs.append(decorationChamp(_note, QStringLiteral("Note")));

    _formulaire = new Formulaire({
        .titre = QStringLiteral("réception fournisseur"),
        .legende = true,
        .champs = champs,
        .libelleBouton = QStringLiteral("Enregistrer la réception"),
        .valider = [this] { _enregistrer(this); },
    });
    auto *disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    disposition->addWidget(_formulaire);
    // These two come last: the first needs the slot's layout, the second needs _formulaire as well
    // as every field it renames or hides.
    _poserFournisseur();
    _actualiser();
}

bool FormulaireReception::_voitCouts() const
{
    // No session or no user counts as no right, so costs stay hidden by default.
    const std::optional<modeles::Moi> moi = _services.session ? _services.session->moi() : std::nullopt;
    return moi && moi->peut(QStringLiteral("voir_couts"));
}

bool FormulaireReception::parRouleaux() const
{
    // All three must hold: an article sold by the roll, a known roll length and the roll mode
    // chosen. A true answer therefore guarantees a length, which entree() relies on when it
    // dereferences metrageRouleau. _enRouleaux keeps the user's preference while an article
    // without rolls is selected.
    return _article.rouleau() && metrageRouleau(_article) && _enRouleaux;
}

// What enters the stock, in the article's unit, or nullopt when the field in use is empty,
// unreadable, zero or negative. In roll mode, 3 rolls of 50 m give 150; otherwise the typed
// quantity is taken as it is.
std::optional<double> FormulaireReception::entree() const
{
    if (parRouleaux()) {
        const std::optional<qint64> n = entierLu(_rouleaux->texte().trimmed());
        if (!n || *n <= 0)
            return std::nullopt;
        return double(*n) * *metrageRouleau(_article);
    }
    const std::optional<double> quantite = Format::lire(_quantite->texte());
    if (!quantite || *quantite <= 0)
        return std::nullopt;
    return quantite;
}

// The total amount, not the unit price. The price typed is per roll in roll mode and per unit
// otherwise, so it is multiplied by the matching count: 3 rolls at 450 give 1350, whatever their
// length. A price of 0 is valid and gives 0, while a missing or negative price gives nullopt, as
// does a quantity that cannot be used.
std::optional<double> FormulaireReception::montant() const
{
    if (!_prix)
        return std::nullopt;
    const std::optional<double> prix = Format::lire(_prix->texte());
    if (!prix || *prix < 0)
        return std::nullopt;
    if (parRouleaux()) {
        const std::optional<qint64> n = entierLu(_rouleaux->texte().trimmed());
        if (!n || *n <= 0)
            return std::nullopt;
        return *prix * double(*n);
    }
    const std::optional<double> quantite = entree();
    if (!quantite)
        return std::nullopt;
    return *prix * *quantite;
}

// An unknown id or the article already selected changes nothing, which also spares a new request
// for the suppliers. The quantity, price, document number and note already typed are kept.
void FormulaireReception::choisirArticle(qint64 id)
{
    const auto trouve = std::find_if(_articles.cbegin(), _articles.cend(),
                                     [id](const ArticleStock &a) { return a.id == id; });
    if (trouve == _articles.cend() || trouve->id == _article.id)
        return;
    _article = *trouve;
    // Le fournisseur habituel du nouvel article, s'il en a un ; sinon celui déjà choisi.
    if (_article.fournisseur)
        _fournisseur = _article.fournisseur;
    if (_listeArticles) {
        const QSignalBlocker blocage(_listeArticles);
        // Found by id and not by position, because the displayed list is sorted while _articles is
        // not.
        _listeArticles->setCurrentIndex(_listeArticles->findData(_article.id));
    }
    _poserFournisseur();
    _actualiser();
}

void FormulaireReception::choisirMode(bool enRouleaux)
{
    // Only the preference changes here; _actualiser then swaps the fields, the price label and the
    // computed lines. Each quantity field keeps its own text, so switching back finds it again.
    _enRouleaux = enRouleaux;
    _actualiser();
}

void FormulaireReception::_poserFournisseur()
{
    // Une liste par article : elle redemande les fournisseurs et montre le choix du nouvel article.
    if (_choixFournisseur) {
        _choixFournisseur->hide();
        // Detaching takes the old list out of the layout at once, while its destruction waits for
        // the event loop.
        _choixFournisseur->setParent(nullptr);
        _choixFournisseur->deleteLater();
    }
    // The form holds the value and the list only reports changes to it, so replacing the list does
    // not lose the supplier.
    _choixFournisseur = new ChoixFournisseur(_services, _fournisseur,
                                             [this](std::optional<qint64> id) { _fournisseur = id; });
    _placeFournisseur->layout()->addWidget(_choixFournisseur);
}

// Redraws all that depends on the article, the mode or the typed text. It runs at each keystroke,
// so it must not rewrite the input fields' text, only labels, visibility and computed lines.
void FormulaireReception::_actualiser()
{
    const std::optional<double> metrage = metrageRouleau(_article);
    const bool aModes = _article.rouleau() && metrage.has_value();
    // Les puces changent de libellé avec l'article : refaites à chaque changement d'article.
    if (aModes) {
        const QString libelleRouleaux = QStringLiteral("en rouleaux de ") + Format::nombre(*metrage) + QStringLiteral(" m");
        // The wording serves as the key: going from a 50 m roll to a 30 m one replaces the chips,
        // while two articles with the same roll length, or a simple keystroke, reuse them. It is
        // stored as a property to be compared on the next call.
        if (!_modes || _modes->property("libelle").toString() != libelleRouleaux) {
            if (_modes) {
                _modes->hide();
                _modes->setParent(nullptr);
                _modes->deleteLater();
            }
            _modes = new BoutonsChoix<bool>({{true, libelleRouleaux}, {false, QStringLiteral("en mètres")}}, {_enRouleaux},
                                            [this](const bool &choix) { choisirMode(choix); });
            _modes->setProperty("libelle", libelleRouleaux);
            _blocModes->layout()->addWidget(_modes);
        }
        // Brings the chips in line with _enRouleaux even when they were not rebuilt.
        _modes->definirChoisis({_enRouleaux});
    }
    _blocModes->setVisible(aModes);

    const bool rouleaux = parRouleaux();
    // Exactly one of the two fields is visible. The other may still hold text, but entree() reads
    // only the one in use, so a hidden value is not sent.
    _rouleaux->setVisible(rouleaux);
    _quantite->setVisible(!rouleaux);
    renommer(_quantite, _article.forme == u"metre" ? QStringLiteral("Mètres linéaires reçus") : QStringLiteral("Quantité reçue"),
             true);
    if (QLabel *suffixe = _quantite->decoration()->suffixe())
        suffixe->setText(_article.unite);

    // The same computation as the one used when saving, so the line shows what will be recorded;
    // "—" stands for an entry that saving would refuse.
    const std::optional<double> quantite = entree();
    _ligneEntree->setText(QStringLiteral("Entrée en stock : ")
                          + (quantite ? Format::quantite(*quantite, _article.unite) : QStringLiteral("—")));

    if (_prix) {
        renommer(_prix, rouleaux ? QStringLiteral("Prix d’achat HT d’un rouleau")
                                 : QStringLiteral("Prix d’achat HT par ") + uniteDePrix(_article),
                 false);
        const std::optional<double> total = montant();
        QString aide = QStringLiteral("Met à jour le coût moyen de l’article (coût des travaux).");
        // With price and quantity readable, the help line gives way to the total and the cost per
        // unit. For 3 rolls of 50 m at 450, that is 1350 over 150, hence 9 per unit. The test on
        // the quantity also keeps the division from meeting zero.
        if (total && quantite && *quantite > 0)
            aide = QStringLiteral("Montant ") + Format::montant(*total) + QStringLiteral(" · ")
                   + Format::nombre(*total / *quantite) + QStringLiteral(" DT/") + uniteDePrix(_article);
        if (QLabel *ligne = _prix->decoration()->aide())
            ligne->setText(aide);
    }
    _formulaire->definirOccupe(_occupe);
}

// Saves in four steps: check, copy the input, mark the form busy, send. A call made while a
// sending is under way returns at once, so a second click does not record the same reception
// twice.
QCoro::Task<> FormulaireReception::_enregistrer(QPointer<FormulaireReception> formulaire)
{
    if (!formulaire || formulaire->_occupe)
        co_return;
    const std::optional<double> quantite = formulaire->entree();
    const bool rouleaux = formulaire->parRouleaux();
    if (!quantite) {
        afficherMessage(formulaire,
                        rouleaux ? QStringLiteral("Indiquez le nombre de rouleaux reçus.")
                                 : QStringLiteral("Indiquez la quantité reçue."),
                        true);
        co_return;
    }
    const std::optional<double> montant = formulaire->montant();
    // An empty price is accepted and sends no amount. Since the quantity has already been checked,
    // a missing amount with text in the field can only come from the price, which is what the
    // message says.
    if (formulaire->_prix && !formulaire->_prix->texte().trimmed().isEmpty() && !montant) {
        afficherMessage(formulaire, QStringLiteral("Prix d’achat illisible : saisissez un nombre, par exemple 450 ou 9,5."),
                        true);
        co_return;
    }

    // Everything needed later is copied before the wait: the form may be destroyed during it, and
    // the final message must name the article that was sent.
    const ArticleStock article = formulaire->_article;
    const std::optional<qint64> nombreRouleaux =
        rouleaux ? entierLu(formulaire->_rouleaux->texte().trimmed()) : std::nullopt;
    // The two counts exclude each other: in roll mode the number of rolls goes out and the
    // quantity stays empty, otherwise the reverse. For 3 rolls of 50 m the server receives 3, not
    // 150.
    const std::optional<double> quantiteEnvoyee = rouleaux ? std::nullopt : quantite;
    const std::optional<qint64> fournisseur = formulaire->_fournisseur;
    const QString document = formulaire->_document->text().trimmed();
    const QString note = formulaire->_note->text().trimmed();
    Orvane *orvane = formulaire->_services.orvane;

    // Set before the wait, as the test at the top relies on it, then shown through _actualiser.
    formulaire->_occupe = true;
    formulaire->_actualiser();
    // L'occupation tombe dans tous les cas où le formulaire reste ouvert.
    auto liberer = qScopeGuard([formulaire] {
        if (formulaire) {
            formulaire->_occupe = false;
            formulaire->_actualiser();
        }
    });
    try {
        co_await orvane->receptionner(article.id, document, fournisseur, montant, nombreRouleaux, note,
                                      quantiteEnvoyee);
        if (!formulaire)
            co_return;
        afficherMessage(formulaire, QStringLiteral("Réception enregistrée : ") + Format::quantite(*quantite, article.unite)
                                        + QStringLiteral(" de ") + article.designation + QStringLiteral("."));
        // The guard is dropped before closing, so a form on its way out does not become usable
        // again. On an error it stays armed and frees the form once the message has been shown,
        // leaving the input ready for another try.
        liberer.dismiss();
        fermerFormulaire(formulaire, true);
    } catch (...) {
        if (formulaire)
            afficherErreur(formulaire, std::current_exception());
    }
}

// ---------------------------------------------------------------------------
// Inventaire, perte et mise en machine

namespace {

// The wordings that differ between the three kinds of entry, gathered so that the form and its
// refusal message draw on the same source.
struct TextesSaisie {
    QString titre;
    QString libelleQuantite;
    QString libelleNote;
    QString bouton;
    QString refus;
};

TextesSaisie textesDe(FormulaireSaisieStock::Genre genre)
{
    using Genre = FormulaireSaisieStock::Genre;
    switch (genre) {
    case Genre::inventaire:
        return {QStringLiteral("inventaire"), QStringLiteral("Stock compté"), QStringLiteral("Note"),
                QStringLiteral("Enregistrer l’inventaire"), QStringLiteral("Indiquez le stock compté.")};
    case Genre::perte:
        return {QStringLiteral("gâche ou perte"), QStringLiteral("Quantité perdue"),
                QStringLiteral("Motif (rouleau abîmé, plaque cassée…)"), QStringLiteral("Retirer du stock"),
                QStringLiteral("Indiquez la quantité perdue.")};
    case Genre::miseEnMachine:
        // This kind uses the return after the switch, which also gives the function a value on
        // every path.
        break;
    }
    return {QStringLiteral("mise en machine"), QStringLiteral("Quantité"),
            QStringLiteral("Note (facultatif, ex. tête n° 3, bac de récupération vidé)"), QStringLiteral("Retirer du stock"),
            QStringLiteral("Indiquez la quantité mise en machine.")};
}

} // namespace

// One form for three kinds of entry; the kind sets the texts, the starting value and the presence
// of the difference line. The article is a copy, so the stock shown is the one known at opening.
FormulaireSaisieStock::FormulaireSaisieStock(Genre genre, Services services, ArticleStock article, QWidget *parent)
    : QWidget(parent), _genre(genre), _services(services), _article(std::move(article))
{
    setObjectName(QStringLiteral("formulaireSaisieStock"));
    const TextesSaisie textes = textesDe(_genre);
    const ArticleStock &a = _article;

    QString sousTitre;
    switch (_genre) {
    case Genre::inventaire:
        sousTitre = a.designation + QStringLiteral(" · stock calculé ") + Format::quantite(a.stock, a.unite);
        break;
    case Genre::perte:
        sousTitre = a.designation + QStringLiteral(" · hors impression (la gâche d’impression se saisit à l’impression)");
        break;
    case Genre::miseEnMachine:
        sousTitre = a.designation;
        // The machine's name is added only when it is known and not empty, which avoids two
        // separators in a row.
        if (a.machine_nom && !a.machine_nom->isEmpty())
            sousTitre += QStringLiteral(" · ") + *a.machine_nom;
        sousTitre += QStringLiteral(" · en stock : ") + Format::quantite(a.stock, a.unite);
        break;
    }

    const bool machine = _genre == Genre::miseEnMachine;
    _quantite = new ChampNombre({.libelle = textes.libelleQuantite,
                                 .suffixe = a.unite,
                                 .focusAuto = !machine,
                                 .changement = [this](const QString &) { _actualiser(); },
                                 .obligatoire = true});
    if (machine)
        _quantite->definirTexte(QStringLiteral("1"));
    _note = new QLineEdit;
    _note->setObjectName(QStringLiteral("note"));

    QList<QWidget *> champs;
    if (machine) {
        champs.append(texteGris(QStringLiteral(
            "Cartouche, tête ou cartouche de maintenance changée, bouteille ou bidon versé : notez-le à chaque fois.")));
    }
    champs.append(_quantite);
    if (_genre == Genre::inventaire) {
        // Exists for a stock count only; _actualiser tests the pointer instead of the kind.
        _ecart = new QLabel;
        _ecart->setTextFormat(Qt::PlainText);
        _ecart->setObjectName(QStringLiteral("ecart"));
        _ecart->setFont(policeOrvane(14, QFont::Medium));
        champs.append(_ecart);
    }
    champs.append(decorationChamp(_note, textes.libelleNote));

    _formulaire = new Formulaire({
        .titre = textes.titre,
        .sousTitre = sousTitre,
        .legende = true,
        .champs = champs,
        .libelleBouton = textes.bouton,
        .valider = [this] { _enregistrer(this); },
    });
    auto *disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    disposition->addWidget(_formulaire);
    _actualiser();
}

void FormulaireSaisieStock::_actualiser()
{
    if (_ecart) {
        const std::optional<double> compte = Format::lire(_quantite->texte());
        // Hidden as long as the text is not a number, so no difference is shown for an empty
        // field.
        _ecart->setVisible(compte.has_value());
        if (compte) {
            // Counted minus computed: 12 counted for 15 computed gives -3, shown with a minus sign
            // and the absolute value; 17 would show +2. Binary sums such as 0.1 + 0.2 miss 0.3 by
            // far less than the 1e-9 threshold and thus count as equal.
            const double ecart = *compte - _article.stock;
            // Un écart infime d'arrondi binaire ne compte pas.
            if (std::abs(ecart) < 1e-9) {
                _ecart->setText(QStringLiteral("Aucun écart."));
                teinter(_ecart, couleurs::vert);
            } else {
                _ecart->setText(QStringLiteral("Écart : ") + (ecart > 0 ? QStringLiteral("+") : QStringLiteral("\u2212"))
                                + Format::quantite(std::abs(ecart), _article.unite));
                teinter(_ecart, couleurs::ambre);
            }
        }
    }
    _formulaire->definirOccupe(_occupe);
}

QCoro::Task<> FormulaireSaisieStock::_enregistrer(QPointer<FormulaireSaisieStock> formulaire)
{
    if (!formulaire || formulaire->_occupe)
        co_return;
    const Genre genre = formulaire->_genre;
    const std::optional<double> quantite = Format::lire(formulaire->_quantite->texte());
    // Zero is a valid count, since a shelf can be empty, but losing nothing or loading nothing is
    // refused. Negative and unreadable values are refused for all three kinds.
    const bool acceptee = quantite && (genre == Genre::inventaire ? *quantite >= 0 : *quantite > 0);
    if (!acceptee) {
        afficherMessage(formulaire, textesDe(genre).refus, true);
        co_return;
    }
    // Copied before the wait, for the calls and the message that follow it. The note may be empty,
    // as it is not checked.
    const ArticleStock article = formulaire->_article;
    const QString note = formulaire->_note->text().trimmed();
    Orvane *orvane = formulaire->_services.orvane;

    // From here until the guard runs, another attempt to save stops at the first test.
    formulaire->_occupe = true;
    formulaire->_actualiser();
    auto liberer = qScopeGuard([formulaire] {
        if (formulaire) {
            formulaire->_occupe = false;
            formulaire->_actualiser();
        }
    });
    try {
        QString message;
        // Each kind has its own server call, and the order of arguments varies: a count takes the
        // quantity before the note, the other two take it after. The message is only prepared here
        // and is shown once the form is known to be still there.
        switch (genre) {
        case Genre::inventaire:
            co_await orvane->inventorier(article.id, *quantite, note);
            message = QStringLiteral("Inventaire enregistré : ") + Format::quantite(*quantite, article.unite)
                      + QStringLiteral(".");
            break;
        case Genre::perte:
            co_await orvane->declarerPerte(article.id, note, *quantite);
            message = QStringLiteral("Perte enregistrée : ") + Format::quantite(*quantite, article.unite)
                      + QStringLiteral(".");
            break;
        case Genre::miseEnMachine: {
            // Le reste en stock est celui que le serveur rend, pas celui d'avant.
            const ArticleStock apres = co_await orvane->mettreEnMachine(article.id, note, *quantite);
            message = QStringLiteral("Mise en machine notée : ") + Format::quantite(*quantite, apres.unite)
                      + QStringLiteral(". Reste ") + Format::quantite(apres.stock, apres.unite)
                      + QStringLiteral(" en stock.");
            break;
        }
        }
        if (!formulaire)
            co_return;
        // Message first, closing last: the form serves as context for the message and must still
        // be open at that point. The true passed on closing is what the waiting routine returns.
        afficherMessage(formulaire, message);
        liberer.dismiss();
        fermerFormulaire(formulaire, true);
    } catch (...) {
        if (formulaire)
            afficherErreur(formulaire, std::current_exception());
    }
}
