/*
 * Builds the administration screen: a header carrying a row of tabs, and under it one view that is
 * created when its tab is picked and thrown away when another is chosen. It also supplies the
 * labels, clickable rows, centred column and refillable list used to assemble the views, and the
 * text folding that turns a name into a login or a role code. The services given to the screen are
 * handed on to each view it builds. The last part shows a provisional password in a dialog, then
 * clears its own copy and the clipboard when the dialog ends.
 */
#include "ecrans/administration.h"

#include "ecrans/administration_p.h"
#include "ecrans/administration_reglages.h"
#include "ecrans/couts.h"
#include "plateforme/presse_papiers.h"
#include "widgets/communs.h"
#include "widgets/communs_ecrans.h"
#include "widgets/navigateur.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

namespace administration {

QLabel *texte(const QString &contenu, int taille, QFont::Weight graisse, std::optional<QColor> couleur)
{
    auto *libelle = new QLabel(contenu);
    // Plain text makes any markup in the content show as typed, which matters because names of
    // people and devices pass through here. Word wrap lets a long line grow in height instead of
    // widening its parent. With no colour given, the label keeps the palette it inherits.
    libelle->setTextFormat(Qt::PlainText);
    libelle->setWordWrap(true);
    libelle->setFont(policeOrvane(taille, graisse));
    if (couleur)
        teinter(libelle, *couleur);
    return libelle;
}

QLabel *legende(const QString &contenu)
{
    auto *libelle = new QLabel(contenu);
    libelle->setTextFormat(Qt::PlainText);
    libelle->setFont(policeOrvane(13, QFont::Medium, 2.6));
    teinter(libelle, couleurs::texteGris);
    return libelle;
}

QLabel *icone(const QString &nom, const QColor &couleur, int taille)
{
    auto *vue = new QLabel;
    vue->setPixmap(iconeOrvane(nom, couleur).pixmap(QSize(taille, taille)));
    // QIcon may return a pixmap smaller than the size asked for; the fixed size keeps the icon's
    // place in a row the same in that case.
    vue->setFixedSize(taille, taille);
    return vue;
}

ColonneCentree::ColonneCentree(int largeur, QMargins marges, QWidget *parent)
    : QScrollArea(parent), _largeur(largeur), _marges(marges), _contenu(new QWidget), _colonne(new QVBoxLayout(_contenu))
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _colonne->setSpacing(0);
    _colonne->setContentsMargins(_marges);
    _contenu->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setWidget(_contenu);
}

void ColonneCentree::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    const int l = viewport()->width();
    // Spare width becomes equal side margins, with a floor of 16. For a column of 1000, a viewport
    // of 1200 gives (1200 - 1000) / 2 = 100 on each side, while 1032 or less gives 16, so the two
    // cases meet without a jump.
    const int cote = l > _largeur + 32 ? (l - _largeur) / 2 : 16;
    // A negative left or right margin passed to the constructor acts as a marker for "no margin on
    // that side" and is replaced by 0 here. Top and bottom go through as given.
    const QMargins voulues(_marges.left() < 0 ? 0 : cote, _marges.top(), _marges.right() < 0 ? 0 : cote,
                           _marges.bottom());
    if (_colonne->contentsMargins() != voulues)
        _colonne->setContentsMargins(voulues);
    // Runs on each resize, even if just the height changed or the margins stayed the same. The
    // value passed is the width of the viewport, not that of the centred column.
    if (auChangementDeLargeur)
        auChangementDeLargeur(l);
}

namespace {

// Une boîte blanche au trait fin.
class BoiteBordee : public QFrame
{
public:
    using QFrame::QFrame;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter peintre(this);
        peintre.fillRect(rect(), Qt::white);
        peintre.setPen(couleurs::regle);
        // With a one pixel pen, drawRect covers one pixel more than the rectangle's width and
        // height. Taking 1 off the right and bottom keeps those two edges inside the widget.
        peintre.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

} // namespace

Liste::Liste(QWidget *parent) : ColonneCentree(1000, QMargins(16, 16, 16, 32), parent), _boite(new BoiteBordee)
{
    setObjectName(QStringLiteral("listeAdmin"));
    _pile = new QVBoxLayout(_boite);
    // The margin of 1 leaves room for the outline painted by BoiteBordee. Children paint over
    // their parent, so rows laid out without it would cover the line.
    _pile->setContentsMargins(1, 1, 1, 1);
    _pile->setSpacing(0);
    colonne()->addWidget(_boite);
    colonne()->addStretch(1);
}

void Liste::definir(QWidget *entete, const QList<QWidget *> &lignes)
{
    // takeAt hands over the layout item, which must be deleted here, while the widget inside it
    // still belongs to the box. That widget is hidden at once and destroyed later by the event
    // loop, because a direct delete could destroy a button whose click is still being handled.
    while (QLayoutItem *element = _pile->takeAt(0)) {
        if (QWidget *vue = element->widget()) {
            vue->hide();
            vue->deleteLater();
        }
        delete element;
    }
    _lignes = lignes;
    _pile->addWidget(entete);
    _pile->addWidget(separateur());
    // Separators go between rows and not after the last one: three rows give row, separator, row,
    // separator, row. An empty list leaves just the header and its separator, so a caller that
    // wants a message there passes it as a row, as the devices tab does.
    for (qsizetype i = 0; i < lignes.size(); ++i) {
        if (i > 0)
            _pile->addWidget(separateur());
        _pile->addWidget(lignes.at(i));
    }
}

Initiales::Initiales(const QString &initiales, bool inactif, QWidget *parent)
    : QWidget(parent), _initiales(initiales), _inactif(inactif)
{
    setFixedSize(36, 36);
    setAccessibleName(initiales);
}

void Initiales::paintEvent(QPaintEvent *)
{
    QPainter peintre(this);
    peintre.fillRect(rect(), _inactif ? couleurs::bordure : couleurs::texteFonce);
    peintre.setPen(Qt::white);
    peintre.setFont(policeOrvane(14, QFont::Medium));
    peintre.drawText(rect(), Qt::AlignCenter, _initiales);
}

LigneCliquable::LigneCliquable(std::function<void()> action, QWidget *parent)
    : QFrame(parent), _action(std::move(action))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void LigneCliquable::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
    // Acting on release inside the row lets someone press, slide off and let go without triggering
    // anything. An empty action leaves the row inert.
    if (rect().contains(event->position().toPoint()) && _action)
        _action();
}

void LigneCliquable::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) && _action) {
        _action();
        // The key stops here. Handing it to the base class would let it travel up to the parent,
        // where Enter can press a dialog's default button.
        return;
    }
    QFrame::keyPressEvent(event);
}

} // namespace administration

using namespace administration;

// ---------------------------------------------------------------------------
// Replis

QString sansAccents(const QString &texte)
{
    // Built on the first call and shared afterwards. It holds lower-case letters, so both
    // functions below lower the case before calling; a character outside the table is copied
    // unchanged. Entries map to strings, not characters, because œ becomes two letters.
    static const QHash<QChar, QString> table = [] {
        QHash<QChar, QString> t;
        const auto ajouter = [&t](const QString &lettres, const QString &repli) {
            for (const QChar c : lettres)
                t.insert(c, repli);
        };
        ajouter(QStringLiteral("àâäá"), QStringLiteral("a"));
        ajouter(QStringLiteral("ç"), QStringLiteral("c"));
        ajouter(QStringLiteral("éèêë"), QStringLiteral("e"));
        ajouter(QStringLiteral("îïí"), QStringLiteral("i"));
        ajouter(QStringLiteral("ôöó"), QStringLiteral("o"));
        ajouter(QStringLiteral("ùûüú"), QStringLiteral("u"));
        ajouter(QStringLiteral("ÿ"), QStringLiteral("y"));
        ajouter(QStringLiteral("œ"), QStringLiteral("oe"));
        return t;
    }();
    QString sortie;
    sortie.reserve(texte.size());
    for (const QChar c : texte) {
        const auto it = table.constFind(c);
        if (it == table.constEnd())
            sortie.append(c);
        else
            sortie.append(*it);
    }
    return sortie;
}

QString proposerIdentifiant(const QString &prenom)
{
    static const QRegularExpression autres(QStringLiteral("[^a-z0-9]+"));
    // Folding comes before the pattern, otherwise a capital or an accented letter would count as a
    // separator. A run of other characters becomes a single dot: "Jean-Éric" is lowered to
    // "jean-éric", folded to "jean-eric" and ends as "jean.eric".
    return sansAccents(prenom.trimmed().toLower()).replace(autres, QStringLiteral("."));
}

QString proposerCodeRole(const QString &nom)
{
    static const QRegularExpression autres(QStringLiteral("[^a-z0-9]+"));
    // The first replacement has already reduced each run of separators to one dash, so removing
    // one dash at each end is enough. "Pose (été)" becomes "pose-ete-", then "pose-ete".
    static const QRegularExpression bouts(QStringLiteral("^-|-$"));
    return sansAccents(nom.trimmed().toLower()).replace(autres, QStringLiteral("-")).replace(bouts, QString());
}

// ---------------------------------------------------------------------------
// Écran

QString EcranAdministration::libelle(VueAdmin vue)
{
    switch (vue) {
    case VueAdmin::utilisateurs:
        return QStringLiteral("utilisateurs");
    case VueAdmin::droits:
        return QStringLiteral("droits par étape");
    case VueAdmin::notifications:
        return QStringLiteral("notifications");
    case VueAdmin::couts:
        return QStringLiteral("coûts");
    case VueAdmin::appareils:
        return QStringLiteral("appareils connectés");
    case VueAdmin::entreprise:
        return QStringLiteral("entreprise");
    }
    // The switch has no default so that the compiler can warn about a tab left without a label.
    // This return is reached just for a value outside the enumeration.
    return {};
}

EcranAdministration::EcranAdministration(Services services, bool integre, VueAdmin vue, QWidget *parent)
    : QWidget(parent), _services(services), _integre(integre), _vue(vue)
{
    setObjectName(QStringLiteral("ecranAdministration"));
    setAutoFillBackground(true);
    QPalette fond = palette();
    fond.setColor(QPalette::Window, couleurs::page);
    setPalette(fond);

    QList<QWidget *> actions;
    QToolButton *actualiser = actionActualiser(this, FondEnTete::bleu, [this] { _actualiser(); });
    actions.append(actualiser);
    if (!_integre) {
        auto *fermer = new QToolButton;
        fermer->setObjectName(QStringLiteral("fermer"));
        fermer->setIcon(iconeOrvane(QStringLiteral("close"), Qt::white));
        fermer->setIconSize(QSize(24, 24));
        fermer->setFixedSize(44, 44);
        fermer->setToolTip(QStringLiteral("Fermer"));
        fermer->setAccessibleName(QStringLiteral("Fermer"));
        connect(fermer, &QToolButton::clicked, this, [this] { Navigateur::fermer(this); });
        actions.append(fermer);
    }

    QLabel *avertissement = texte(
        QStringLiteral("Réservé à la direction. Les changements s’appliquent immédiatement à toute l’équipe."), 13,
        QFont::Normal, QColor(Qt::white));
    auto *rangee = new QWidget;
    auto *puces = new QHBoxLayout(rangee);
    puces->setContentsMargins(0, 0, 0, 0);
    puces->setSpacing(8);
    // The chips are created in the order of the enumeration, and choisirVue relies on it when it
    // converts a position back into a VueAdmin. A new tab must take the same place in both lists.
    for (const VueAdmin v : {VueAdmin::utilisateurs, VueAdmin::droits, VueAdmin::notifications, VueAdmin::couts,
                             VueAdmin::appareils, VueAdmin::entreprise}) {
        auto *puce = new OngletEnTete(libelle(v), v == _vue, [this, v] { choisirVue(v); }, rangee);
        _onglets.append(puce);
        puces->addWidget(puce);
    }
    puces->addStretch(1);
    auto *defilement = new QScrollArea;
    defilement->setFrameShape(QFrame::NoFrame);
    defilement->setWidgetResizable(true);
    defilement->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    defilement->setWidget(rangee);
    defilement->setAutoFillBackground(false);
    defilement->viewport()->setAutoFillBackground(false);
    // QScrollArea::setWidget turns background filling on for the widget it receives, so this has
    // to come after that call; otherwise the row would paint its own background over the header.
    rangee->setAutoFillBackground(false);
    defilement->setFixedHeight(rangee->sizeHint().height() + 2);

    _colonne = new QVBoxLayout(this);
    _colonne->setContentsMargins(0, 0, 0, 0);
    _colonne->setSpacing(0);
    _colonne->addWidget(new EnTeteBleu(QStringLiteral("administration"), actions, {avertissement, defilement}));


    _vueCourante = _construireVue(_vue);
    _colonne->addWidget(_vueCourante, 1);
}

void EcranAdministration::choisirVue(VueAdmin vue)
{
    // This loop comes before the early return, so clicking the tab that is already open still sets
    // its chip to active.
    for (qsizetype i = 0; i < _onglets.size(); ++i)
        _onglets.at(i)->definirActif(VueAdmin(i) == vue);
    // The second condition lets a view be built even for the current tab when none is held, since
    // the QPointer becomes null once its widget is destroyed.
    if (vue == _vue && _vueCourante)
        return;
    _vue = vue;
    // Quitter un onglet jette sa vue : y revenir recharge.
    if (_vueCourante) {
        _colonne->removeWidget(_vueCourante);
        _vueCourante->hide();
        _vueCourante->deleteLater();
    }
    _vueCourante = _construireVue(vue);
    _colonne->addWidget(_vueCourante, 1);
    _vueCourante->show();
}

QWidget *EcranAdministration::_construireVue(VueAdmin vue)
{
    switch (vue) {
    case VueAdmin::utilisateurs:
        return vueUtilisateurs(_services, this);
    case VueAdmin::droits:
        return vueMatrice(_services, true, this);
    case VueAdmin::notifications:
        return vueMatrice(_services, false, this);
    case VueAdmin::appareils:
        return vueAppareils(_services, this);
    case VueAdmin::entreprise:
        return new ReglagesEntreprise(_services, this);
    case VueAdmin::couts:
        return new ReglagesCouts(_services, this);
    }
    return nullptr;
}

void EcranAdministration::_actualiser()
{
    if (!_vueCourante)
        return;
    // The search goes through the whole subtree, so loaders nested deeper in the view are found
    // too. Hidden ones are left alone.
    for (ChargeurEtat *chargeur : _vueCourante->findChildren<ChargeurEtat *>())
        if (chargeur->isVisible())
            chargeur->recharger();
}

// ---------------------------------------------------------------------------
// Mot de passe provisoire

DialogueMotDePasse::DialogueMotDePasse(Services services, const modeles::UtilisateurAdmin &utilisateur,
                                       const QString &motDePasse, QWidget *parent)
    : QDialog(parent), _services(services), _motDePasse(motDePasse)
{
    setObjectName(QStringLiteral("dialogueMotDePasse"));
    setWindowTitle(QStringLiteral("Mot de passe provisoire"));
    setModal(true);
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(24, 24, 24, 16);
    colonne->setSpacing(14);
    colonne->addWidget(texte(QStringLiteral("Mot de passe provisoire"), 22));
    QLabel *consigne = texte(QStringLiteral("Communiquez-le à ") + utilisateur.nom
                             + QStringLiteral(". Il le changera à sa première connexion."));
    consigne->setObjectName(QStringLiteral("consigne"));
    colonne->addWidget(consigne);
    colonne->addWidget(new LigneValeur(QStringLiteral("Identifiant"), utilisateur.username, true));
    auto *boite = new QLabel;
    boite->setObjectName(QStringLiteral("motDePasse"));
    // Le nom accessible paraît dans les journaux de l'accessibilité : il ne porte pas le mot de passe.
    boite->setAccessibleName(QStringLiteral("Mot de passe provisoire"));
    boite->setAccessibleDescription(motDePasse);
    boite->setText(motDePasse);
    boite->setTextFormat(Qt::PlainText);
    boite->setAlignment(Qt::AlignCenter);
    boite->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    boite->setFont(policeOrvane(26, QFont::Medium, 2));
    boite->setContentsMargins(12, 14, 12, 14);
    boite->setAutoFillBackground(true);
    QPalette clair = boite->palette();
    clair.setColor(QPalette::Window, couleurs::fondClair);
    clair.setColor(QPalette::WindowText, couleurs::texteFonce);
    boite->setPalette(clair);
    colonne->addWidget(boite);
    colonne->addWidget(texte(QStringLiteral("Il ne sera plus affiché ensuite."), 13, QFont::Normal, couleurs::texteGris));

    auto *boutons = new QHBoxLayout;
    boutons->addStretch(1);
    _copier = boutonTexte(QStringLiteral("Copier"));
    _copier->setObjectName(QStringLiteral("copier"));
    _copier->setIcon(iconeOrvane(QStringLiteral("content_copy"), couleurs::primaire));
    _note = boutonTexte(QStringLiteral("C’est noté"));
    _note->setObjectName(QStringLiteral("note"));
    boutons->addWidget(_copier);
    boutons->addWidget(_note);
    colonne->addLayout(boutons);
    _note->setDefault(true);
    connect(_copier, &QPushButton::clicked, this, [this] {
        if (_services.pressePapiers)
            _services.pressePapiers->copierSecret(_motDePasse);
        afficherMessage(this, QStringLiteral("Mot de passe copié"));
    });
    connect(_note, &QPushButton::clicked, this, &QDialog::accept);
}

DialogueMotDePasse::~DialogueMotDePasse()
{
    _oublier();
}

void DialogueMotDePasse::done(int resultat)
{
    // Forgetting comes before the base call, so the member is already empty when the code waiting
    // on the dialog resumes. The destructor covers a dialog destroyed without passing through
    // here.
    _oublier();
    QDialog::done(resultat);
}

// Can run twice, from done() and again from the destructor. The first pass leaves the member
// empty, which makes the second skip the clipboard. The clipboard call has to precede the clearing
// because it needs the password to compare.
void DialogueMotDePasse::_oublier()
{
    // Le presse-papiers ne garde pas le mot de passe au-delà du dialogue, sauf si on y a copié autre chose.
    if (_services.pressePapiers && !_motDePasse.isEmpty())
        _services.pressePapiers->effacerSi(_motDePasse);
    _motDePasse.fill(QLatin1Char(' '));
    _motDePasse.clear();
}

QCoro::Task<> afficherMotDePasse(QWidget *contexte, Services services, modeles::UtilisateurAdmin utilisateur,
                                 QString motDePasse)
{
    if (!contexte)
        co_return;
    auto *dialogue = new DialogueMotDePasse(services, utilisateur, motDePasse, contexte->window());
    // Qt destroys the dialog once it closes, so the pointer must not be used after the wait below.
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    // The parameter lives in the coroutine's frame for as long as the dialog stays open. The
    // dialog has its own copy, so this one is emptied before the wait.
    motDePasse.clear();
    co_await ouvrirDialogue(dialogue);
}
