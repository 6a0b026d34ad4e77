// Le changement de matière d'un élément à imprimer : les laizes candidates avec le besoin et la
// machine de chacune, calculés par Calculs, puis l'envoi du choix.

#include "ecrans/impression_p.h"

#include "api/orvane.h"
#include "outils/calculs.h"
#include "outils/format.h"
#include "theme.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

using modeles::ArticleStock;
using modeles::ElementTravail;
using modeles::Machine;
using modeles::Travail;

namespace impression {

namespace {

// Une case et son texte replié ; toucher le texte coche la case.
class LigneCase : public QWidget
{
public:
    explicit LigneCase(const QString &texte, QWidget *parent = nullptr) : QWidget(parent), boite(new QCheckBox)
    {
        boite->setAccessibleName(texte);
        auto *ligne = new QHBoxLayout(this);
        ligne->setContentsMargins(0, 0, 0, 0);
        ligne->setSpacing(8);
        ligne->addWidget(boite, 0, Qt::AlignTop);
        auto *libelle = new QLabel(texte);
        libelle->setObjectName(QStringLiteral("texteAutres"));
        libelle->setWordWrap(true);
        libelle->setTextFormat(Qt::PlainText);
        ligne->addWidget(libelle, 1);
    }

    QCheckBox *boite;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A click on the box itself is handled by QCheckBox, so this handler serves the label and
        // the margins, and the box does not toggle twice. toggle() emits toggled as a real click
        // does.
        if (event->button() == Qt::LeftButton && boite->isEnabled())
            boite->toggle();
    }
};

} // namespace

// Makes one option per usable article, then joins two lists: same material type first, the rest
// after, each in the order of articles. A width that no machine can take stays in the result with
// its reason in impossible, so the sheet shows it instead of hiding it.
QList<OptionMatiere> optionsMatiere(const ElementTravail &element, const QList<ArticleStock> &articles,
                                    const QList<Machine> &machines)
{
    // Stays empty when the element has no machine or when its id is not in machines. The width
    // then goes to the suggestion branch below, even with machine_imposee set.
    std::optional<Machine> actuelle;
    if (element.machine)
        for (const Machine &m : machines)
            if (m.id == *element.machine) {
                actuelle = m;
                break;
            }
    QList<OptionMatiere> memeType;
    QList<OptionMatiere> autres;
    for (const ArticleStock &article : articles) {
        if ((article.forme != u"rouleau" && article.forme != u"metre") || !article.laize_cm)
            continue;
        // Equality means a mismatch: a printed element (sans_impression false) drops articles
        // whose imprimable is false, and an unprinted one drops those where it is true.
        if (article.imprimable == element.sans_impression)
            continue;
        const double laize = *article.laize_cm;
        OptionMatiere option;
        option.article = article;
        if (element.sans_impression) {
            // Rien n'est imprimé : aucune machine à trouver.
        } else if (element.machine_imposee && actuelle) {
            // The imposed machine is kept even when it is too narrow: with a maximum of 137 and a
            // width of 152, impossible is filled and machine is still set.
            option.machine = actuelle;
            // Une machine imposée sans largeur maximale ne limite pas la laize, comme au formulaire.
            if (actuelle->laize_max_cm && *actuelle->laize_max_cm < laize)
                option.impossible = QStringLiteral("trop large pour ") + actuelle->nom_court
                                    + QStringLiteral(", machine imposée");
        } else if (actuelle && actuelle->laize_max_cm.value_or(0.0) >= laize) {
            // The current machine is kept if it is wide enough, before another is suggested: with
            // a maximum of 160, a width of 137 stays on it and 180 goes to the suggestion. Without
            // a maximum it counts as 0 here and also goes to the suggestion.
            option.machine = actuelle;
        } else {
            option.machine = Calculs::machineSuggeree(machines, laize, [](const Machine &m) { return m.laize_max_cm; });
            if (!option.machine)
                option.impossible = QStringLiteral("aucune machine ne prend cette laize");
        }
        // The need is computed for refused widths too, so their row can still show it.
        option.besoin = Calculs::metresLineaires(element.largeur_cm, element.hauteur_cm, element.quantite, laize,
                                                 article.imprimable ? 2.0 : 0.0);
        (element.type_matiere && article.type == element.type_matiere ? memeType : autres).append(option);
    }
    return memeType + autres;
}

int autresElements(const ElementTravail &element, const Travail &travail)
{
    if (!element.matiere_detail)
        return 0;
    int n = 0;
    // Skips the element itself, those already printed and those without a material. If three
    // elements share a material and one of the other two is printed, the result is 1.
    for (const ElementTravail &e : travail.elements)
        if (e.id != element.id && !e.imprime_le && e.matiere_detail && e.matiere_detail->id == element.matiere_detail->id)
            ++n;
    return n;
}

// ---------------------------------------------------------------------------
// Une ligne

ChoixLaize::ChoixLaize(const OptionMatiere &option, bool actuelle, bool autreMachine, bool choisie,
                       std::function<void()> choisir, QWidget *parent)
    : QWidget(parent), _article(option.article.id), _choisissable(!actuelle && !option.impossible),
      _choisie(choisie), _choisir(std::move(choisir))
{
    setObjectName(QStringLiteral("choixLaize"));
    // A row that cannot be chosen also leaves the Tab order. That covers the current material and
    // refused widths; low stock plays no part.
    setFocusPolicy(_choisissable ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(_choisissable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setAccessibleName(option.article.designation);
    auto *ligne = new QHBoxLayout(this);
    ligne->setContentsMargins(14, 10, 14, 10);
    ligne->setSpacing(10);
    auto *colonne = new QVBoxLayout;
    colonne->setSpacing(3);
    auto *designation = new QLabel(option.article.designation);
    designation->setTextFormat(Qt::PlainText);
    designation->setWordWrap(true);
    designation->setFont(policeOrvane(15, QFont::Medium));
    teinter(designation, _choisissable ? couleurs::texteFonce : couleurs::texteGris);
    colonne->addWidget(designation);
    QStringList morceaux{QStringLiteral("stock ") + Format::quantite(option.article.stock, option.article.unite)};
    if (option.besoin)
        morceaux.append(QStringLiteral("besoin estimé ") + Format::quantite(*option.besoin, QStringLiteral("ml")));
    if (autreMachine && option.machine)
        morceaux.append(QStringLiteral("sur ") + option.machine->nom_court);
    _ligne = new QLabel(morceaux.join(QStringLiteral(" · ")));
    _ligne->setObjectName(QStringLiteral("ligne"));
    _ligne->setTextFormat(Qt::PlainText);
    _ligne->setWordWrap(true);
    _ligne->setFont(policeOrvane(13));
    teinter(_ligne, couleurs::texteGris);
    colonne->addWidget(_ligne);
    if (option.impossible) {
        _impossible = new QLabel(*option.impossible);
        _impossible->setObjectName(QStringLiteral("impossible"));
        _impossible->setFont(policeOrvane(13));
        teinter(_impossible, couleurs::rouge);
        colonne->addWidget(_impossible);
    }
    ligne->addLayout(colonne, 1);
    // The current tag comes before the stock warning, so a row shows at most one tag.
    if (actuelle) {
        _etiquettes.append(QStringLiteral("actuelle"));
        ligne->addWidget(new Etiquette(QStringLiteral("actuelle"), TonEtiquette::plein));
    } else if (option.besoin && option.article.stock < *option.besoin && !option.impossible) {
        // A warning, not a refusal: with 12 in stock and a need of 15.5 the row gets this tag and
        // can still be chosen. An equal stock or an unknown need gives no tag.
        _etiquettes.append(QStringLiteral("stock insuffisant"));
        ligne->addWidget(new Etiquette(QStringLiteral("stock insuffisant"), TonEtiquette::alerte));
    }
    if (choisie) {
        auto *coche = new QLabel;
        coche->setObjectName(QStringLiteral("coche"));
        coche->setPixmap(iconeOrvane(QStringLiteral("check"), couleurs::primaire).pixmap(22, 22));
        ligne->addWidget(coche);
    }
}

void ChoixLaize::mouseReleaseEvent(QMouseEvent *event)
{
    // The choice is made on release and if the pointer is still over the row, so sliding off
    // before letting go cancels it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _choisissable && _choisir)
        _choisir();
}

void ChoixLaize::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && _choisissable && _choisir) {
        _choisir();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ChoixLaize::paintEvent(QPaintEvent *)
{
    QPainter peintre(this);
    const qreal trait = _choisie ? 2.0 : 1.0;
    peintre.setPen(QPen(_choisie ? couleurs::primaire : couleurs::regle, trait));
    peintre.setBrush(_choisie ? couleurs::fondClair : QColor(Qt::white));
    // The pen is centred on the rectangle's edge, so the rectangle is pulled in by half the pen: 1
    // for the thick border, 0.5 for the thin one. Otherwise the outer half would be clipped.
    peintre.drawRect(QRectF(rect()).adjusted(trait / 2, trait / 2, -trait / 2, -trait / 2));
}

// ---------------------------------------------------------------------------
// La feuille

FormulaireMatiere::FormulaireMatiere(ElementTravail element, Travail travail, Orvane &orvane, QWidget *parent)
    : QWidget(parent), _element(std::move(element)), _travail(std::move(travail)), _orvane(orvane)
{
    setObjectName(QStringLiteral("formulaireMatiere"));
    // _liste is the form's single field and stays in place; _afficher replaces the content of
    // _colonne. Both must exist before the Formulaire is built, and the Formulaire before the
    // first _afficher, which uses it.
    _liste = new QWidget;
    _liste->setObjectName(QStringLiteral("candidats"));
    _colonne = new QVBoxLayout(_liste);
    _colonne->setContentsMargins(0, 0, 0, 0);
    _colonne->setSpacing(8);
    const QString actuelle =
        _element.matiere_detail ? _element.matiere_detail->designation : QStringLiteral("sans matière");
    _formulaire = new Formulaire({.titre = QStringLiteral("changer de matière"),
                                  .sousTitre = QStringLiteral("« ") + _element.designation
                                               + QStringLiteral(" » · actuellement ") + actuelle,
                                  .champs = {_liste},
                                  .libelleBouton = QStringLiteral("Changer de matière"),
                                  .valider = [this] { _valider(); }});
    auto *disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    disposition->addWidget(_formulaire);
    // With neither options nor error yet, this first call shows the loading indicator; _charger
    // calls _afficher again once it has an answer. Its task can be dropped, since a QCoro
    // coroutine runs on without it.
    _afficher();
    _charger();
}

QPushButton *FormulaireMatiere::principal() const
{
    return _formulaire->boutonPrincipal();
}

QList<ChoixLaize *> FormulaireMatiere::lignes() const
{
    return _liste->findChildren<ChoixLaize *>();
}

QCoro::Task<> FormulaireMatiere::_charger()
{
    // The sheet can be destroyed while the coroutine waits, so moi is tested before a member is
    // touched again, on the error path too.
    QPointer<FormulaireMatiere> moi(this);
    Orvane *orvane = &_orvane;
    try {
        // Les deux demandes partent ensemble ; on attend les deux.
        QCoro::Task<QList<ArticleStock>> articles = orvane->articles();
        QCoro::Task<QList<Machine>> machines = orvane->machinesActives();
        const QList<ArticleStock> listeArticles = co_await std::move(articles);
        const QList<Machine> listeMachines = co_await std::move(machines);
        if (!moi)
            co_return;
        _options = optionsMatiere(_element, listeArticles, listeMachines);
        _erreur = nullptr;
    } catch (...) {
        if (!moi)
            co_return;
        _erreur = std::current_exception();
    }
    _afficher();
}

void FormulaireMatiere::_afficher()
{
    // takeAt hands over the item, and deleting it leaves its widget alive, hence the two steps.
    // deleteLater matters because this can run from a callback of one of these very widgets, such
    // as the retry of ErreurChargement.
    while (QLayoutItem *item = _colonne->takeAt(0)) {
        if (QWidget *vue = item->widget())
            vue->deleteLater();
        delete item;
    }
    // The old box is about to go, so the pointer is cleared before the early returns below.
    _caseAutres = nullptr;
    _formulaire->definirOccupe(_occupe);
    // Tested before _options, which is also empty after a failed first load: the other order would
    // show a loading indicator that never ends.
    if (_erreur) {
        _colonne->addWidget(new ErreurChargement(_erreur, [this] {
            _erreur = nullptr;
            _options.reset();
            _afficher();
            _charger();
        }));
        return;
    }
    if (!_options) {
        _colonne->addWidget(new IndicateurChargement, 0, Qt::AlignHCenter);
        updateGeometry();
        return;
    }
    // Empty when the element has no material. An id never equals an empty optional, so no row is
    // then marked as current and each one counts as another.
    const std::optional<qint64> actuelle =
        _element.matiere_detail ? std::optional<qint64>(_element.matiere_detail->id) : std::nullopt;
    bool autre = false;
    for (const OptionMatiere &o : *_options)
        autre = autre || o.article.id != actuelle;
    if (!autre) {
        auto *vide = new QLabel(QStringLiteral("Aucune autre laize en stock pour cette matière."));
        vide->setObjectName(QStringLiteral("aucune"));
        vide->setWordWrap(true);
        teinter(vide, couleurs::texteGris);
        _colonne->addWidget(vide);
    } else {
        const QPointer<FormulaireMatiere> moi(this);
        for (const OptionMatiere &o : *_options) {
            const qint64 id = o.article.id;
            // For an element without a machine, the machine found counts as another one and is
            // named in the row.
            const bool autreMachine = o.machine && o.machine->id != _element.machine;
            _colonne->addWidget(new ChoixLaize(o, id == actuelle, autreMachine, _choix == id, [moi, id] {
                if (!moi)
                    return;
                // Rows that cannot be chosen never call this, so _choix holds neither the current
                // material nor a refused width.
                moi->_choix = id;
                // La ligne touchée sera remplacée : on refait la liste après ce clic.
                QMetaObject::invokeMethod(moi, [moi] { if (moi) moi->_afficher(); }, Qt::QueuedConnection);
            }));
        }
    }
    const int n = autresElements(_element, _travail);
    if (n > 0 && _element.matiere_detail) {
        const QString libelle = QStringLiteral("Aussi pour ")
                                + Format::pluriel(n, QStringLiteral("autre élément"), QStringLiteral("autres éléments"))
                                + QStringLiteral(" pas encore imprimé") + (n >= 2 ? QStringLiteral("s") : QString())
                                + QStringLiteral(" sur ") + _element.matiere_detail->designation;
        // La case avant un texte qui passe à la ligne : un texte de case ne se replie pas.
        auto *ligne = new LigneCase(libelle);
        _caseAutres = ligne->boite;
        _caseAutres->setObjectName(QStringLiteral("autresElements"));
        // The box is rebuilt at each refresh, so its state comes back from _autres; otherwise
        // touching another row would untick it.
        _caseAutres->setChecked(_autres);
        connect(_caseAutres, &QCheckBox::toggled, this, [this](bool coche) { _autres = coche; });
        _colonne->addWidget(ligne);
    }
    // La feuille ou le dialogue reprend la hauteur de la liste arrivée.
    _formulaire->updateGeometry();
    updateGeometry();
}

QCoro::Task<> FormulaireMatiere::_valider()
{
    // Stops a second send while the first is still pending.
    if (_occupe)
        co_return;
    if (!_choix) {
        afficherMessage(this, QStringLiteral("Choisissez la nouvelle matière."), true);
        co_return;
    }
    QPointer<FormulaireMatiere> moi(this);
    Orvane *orvane = &_orvane;
    _occupe = true;
    _formulaire->definirOccupe(true);
    try {
        Travail travail = co_await orvane->changerMatiere(_element.id, *_choix, _autres);
        if (moi)
            fermerFormulaire(this, QVariant::fromValue(travail));
    } catch (...) {
        if (!moi)
            co_return;
        // Lifts the lock but keeps _choix and _autres, so the same choice can be sent again.
        _occupe = false;
        _formulaire->definirOccupe(false);
        afficherErreur(this, std::current_exception());
    }
}

} // namespace impression
