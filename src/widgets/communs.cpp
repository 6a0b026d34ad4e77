#include "widgets/communs.h"

#include "api/client.h"
#include "bureau.h"
#include "theme.h"
#include "widgets/champs.h"
#include "widgets/chrome.h"
#include "widgets/navigateur.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

Q_LOGGING_CATEGORY(lcCommuns, "orvane.communs")

namespace {

// Durée d'affichage d'une barre de message.
constexpr int dureeMessage = 4000;
// Largeur maximale d'une feuille du bas, centrée au-delà.
constexpr int largeurMaxFeuille = 640;

// L'ErreurApi que porte une erreur attrapée ; aucune pour toute autre erreur.
std::optional<ErreurApi> erreurApi(const std::exception_ptr &erreur)
{
    if (!erreur)
        return std::nullopt;
    try {
        std::rethrow_exception(erreur);
    } catch (const ErreurApi &e) {
        return e;
    } catch (...) {
        return std::nullopt;
    }
}

// Le texte qu'affiche afficherErreur.
QString texteAffiche(const std::exception_ptr &erreur)
{
    const auto api = erreurApi(erreur);
    if (!api)
        return texteErreurInconnue;
    return api->erreurs.size() >= 2 ? api->erreurs.join(u'\n') : api->message;
}

QLabel *etiquetteIcone(const QString &nom, const QColor &couleur, int taille, QWidget *parent)
{
    auto *icone = new QLabel(parent);
    icone->setPixmap(iconeOrvane(nom, couleur).pixmap(QSize(taille, taille), parent->devicePixelRatioF()));
    icone->setFixedSize(taille, taille);
    return icone;
}

// La zone des pages qui accueille une feuille : le navigateur le plus proche dans la même
// fenêtre, la fenêtre elle-même sinon (un dialogue, une fenêtre sans navigateur).
QWidget *zoneDesPages(QWidget *contexte)
{
    for (QWidget *w = contexte; w; w = w->parentWidget()) {
        if (auto *navigateur = qobject_cast<Navigateur *>(w))
            return navigateur;
        if (w->isWindow())
            return w;
    }
    return contexte;
}

// La zone des pages de la fenêtre de `contexte` : le navigateur de la fenêtre, à droite de
// la barre latérale au bureau ; la fenêtre elle-même quand elle n'en a pas.
QWidget *zonePagesDeFenetre(const QWidget *contexte)
{
    if (!contexte)
        return nullptr;
    // La fenêtre de `contexte` d'abord, puis celles qui la portent : un dialogue à part
    // renvoie à la fenêtre de l'application.
    for (QWidget *fenetre = contexte->window(); fenetre;
         fenetre = fenetre->parentWidget() ? fenetre->parentWidget()->window() : nullptr) {
        if (auto *navigateur = fenetre->findChild<Navigateur *>())
            return navigateur;
    }
    return fenetreDe(contexte);
}

} // namespace

// ---------------------------------------------------------------------------
// Messages

BarreMessage::BarreMessage(const QString &texte, bool erreur, QWidget *fenetre)
    : QFrame(fenetre), _texte(new QLabel(texte, this)), _erreur(erreur)
{
    setObjectName(QStringLiteral("barreMessage"));
    setProperty("role", QStringLiteral("barreMessage"));
    setProperty("erreur", erreur);
    setAccessibleName(texte);

    auto *ligne = new QHBoxLayout(this);
    ligne->setContentsMargins(16, 14, 16, 14);
    ligne->setSpacing(10);
    ligne->addWidget(etiquetteIcone(erreur ? QStringLiteral("error_outline") : QStringLiteral("check"),
                                    Qt::white, 20, this),
                     0, Qt::AlignVCenter);
    _texte->setWordWrap(true);
    ligne->addWidget(_texte, 1);

    fenetre->installEventFilter(this);
    QTimer::singleShot(dureeMessage, this, [this] {
        hide();
        deleteLater();
    });
    _placer();
}

QString BarreMessage::texte() const
{
    return _texte->text();
}

BarreMessage *BarreMessage::de(const QWidget *contexte)
{
    QWidget *zone = zonePagesDeFenetre(contexte);
    if (!zone)
        return nullptr;
    for (auto *barre : zone->findChildren<BarreMessage *>(Qt::FindDirectChildrenOnly)) {
        if (!barre->isHidden())
            return barre;
    }
    return nullptr;
}

bool BarreMessage::eventFilter(QObject *objet, QEvent *event)
{
    if (objet == parentWidget() && event->type() == QEvent::Resize)
        _placer();
    return QFrame::eventFilter(objet, event);
}

void BarreMessage::_placer()
{
    // Flottante au bas de la zone des pages, au-dessus de son contenu : la barre latérale
    // n'est jamais couverte.
    const QWidget *fenetre = parentWidget();
    const int marge = 16;
    const int largeur = std::max(0, fenetre->width() - 2 * marge);
    const int hauteur = layout()->totalHeightForWidth(largeur);
    setGeometry(marge, fenetre->height() - marge - hauteur, largeur, hauteur);
    raise();
}

void afficherMessage(QWidget *contexte, const QString &texte, bool erreur)
{
    QWidget *zone = zonePagesDeFenetre(contexte);
    if (!zone)
        return;
    // Une seule barre par fenêtre : la suivante remplace tout de suite la précédente.
    for (auto *ancienne : zone->findChildren<BarreMessage *>(Qt::FindDirectChildrenOnly)) {
        ancienne->hide();
        ancienne->deleteLater();
    }
    (new BarreMessage(texte, erreur, zone))->show();
}

void afficherErreur(QWidget *contexte, std::exception_ptr erreur)
{
    afficherMessage(contexte, texteAffiche(erreur), true);
}

QString messageErreur(std::exception_ptr erreur)
{
    const auto api = erreurApi(erreur);
    return api ? api->message : texteErreurInconnue;
}

// ---------------------------------------------------------------------------
// Feuille du bas

FeuilleModale::FeuilleModale(const ConstructeurVue &constructeur, QWidget *zone)
    : QWidget(zone), _zone(zone), _panneau(new QFrame(this))
{
    setObjectName(QStringLiteral("feuilleModale"));
    setFocusPolicy(Qt::StrongFocus);
    _panneau->setProperty("role", QStringLiteral("feuille"));
    auto *disposition = new QVBoxLayout(_panneau);
    disposition->setContentsMargins(0, 0, 0, 0);
    _contenu = constructeur ? constructeur(_panneau) : nullptr;
    if (!_contenu)
        _contenu = new QWidget(_panneau);
    disposition->addWidget(_contenu);
    zone->installEventFilter(this);
    _panneau->installEventFilter(this);
    _placer();
}

FeuilleModale::~FeuilleModale()
{
    _issue.conclure();
}

void FeuilleModale::fermer(const QVariant &valeur)
{
    if (_issue.conclue())
        return;
    hide();
    // Fermée depuis un de ses propres boutons : détruite plus tard.
    deleteLater();
    _issue.conclure(valeur);
}

bool FeuilleModale::eventFilter(QObject *objet, QEvent *event)
{
    if ((objet == _zone && event->type() == QEvent::Resize)
        || (objet == _panneau && event->type() == QEvent::LayoutRequest))
        _placer();
    return QWidget::eventFilter(objet, event);
}

void FeuilleModale::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Les tailles du contenu ne comptent qu'une fois ses vues montrées.
    _placer();
}

void FeuilleModale::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        fermer();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FeuilleModale::mousePressEvent(QMouseEvent *event)
{
    // Un clic sur le voile, hors du panneau, ferme sans résultat.
    if (!_panneau->geometry().contains(event->position().toPoint()))
        fermer();
}

void FeuilleModale::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), QColor(0, 0, 0, 138));
}

void FeuilleModale::_placer()
{
    if (!_zone)
        return;
    setGeometry(_zone->rect());
    const int largeur = std::min(width(), largeurMaxFeuille);
    // La hauteur naturelle se lit sur le contenu lui-même : l'élément de la disposition garde
    // en cache la taille d'avant le remplissage du contenu, et le compte vide tant qu'il
    // n'est pas montré.
    const QLayout *disposition = _panneau->layout();
    const int selonDisposition = disposition->hasHeightForWidth() ? disposition->totalHeightForWidth(largeur)
                                                                  : disposition->totalSizeHint().height();
    const int selonContenu = _contenu->hasHeightForWidth() ? _contenu->heightForWidth(largeur)
                                                           : _contenu->sizeHint().height();
    const int naturelle = std::max({selonDisposition, selonContenu, _contenu->minimumHeight()});
    // La hauteur suit le contenu, jusqu'à toute la zone.
    const int hauteur = std::clamp(naturelle, 0, height());
    _panneau->setGeometry((width() - largeur) / 2, height() - hauteur, largeur, hauteur);
}

QCoro::Task<QVariant> afficherFeuille(QWidget *contexte, ConstructeurVue constructeur)
{
    if (!contexte)
        co_return QVariant();
    auto *feuille = new FeuilleModale(constructeur, zoneDesPages(contexte));
    if (Navigateur *navigateur = Navigateur::de(contexte))
        QObject::connect(navigateur, &Navigateur::auDebut, feuille, [feuille] { feuille->fermer(); });
    const Issue issue = feuille->issue();
    feuille->show();
    feuille->raise();
    if (!feuille->isAncestorOf(QApplication::focusWidget()))
        feuille->setFocus(Qt::PopupFocusReason);
    co_return co_await issue;
}

// ---------------------------------------------------------------------------
// ContenuFeuille

ContenuFeuille::ContenuFeuille(QWidget *parent)
    : QWidget(parent), _colonne(new QWidget), _disposition(new QVBoxLayout(_colonne))
{
    auto *defilement = new QScrollArea(this);
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *cadre = new QVBoxLayout(this);
    cadre->setContentsMargins(0, 0, 0, 0);
    cadre->addWidget(defilement);
    _disposition->setContentsMargins(20, 20, 20, 20);
    _disposition->setSpacing(12);
    defilement->setWidget(_colonne);
    // La feuille suit la hauteur de sa colonne : un changement là-dedans la fait se replacer.
    _colonne->installEventFilter(this);
}

QString ContenuFeuille::erreur() const
{
    return _boite && !_boite->isHidden() ? _boite->text() : QString();
}

QSize ContenuFeuille::sizeHint() const
{
    return _colonne->sizeHint();
}

int ContenuFeuille::heightForWidth(int largeur) const
{
    const QLayout *disposition = _colonne->layout();
    return disposition->hasHeightForWidth() ? disposition->totalHeightForWidth(largeur)
                                            : disposition->totalSizeHint().height();
}

bool ContenuFeuille::eventFilter(QObject *objet, QEvent *event)
{
    // La colonne a changé : la taille de la feuille aussi. updateGeometry vide le cache de la
    // disposition parente, qui sinon garderait la taille d'avant le remplissage.
    if (objet == _colonne && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QWidget::eventFilter(objet, event);
}

void ContenuFeuille::_terminer(QPushButton *confirmer)
{
    _boite = new Alerte;
    _boite->hide();
    _disposition->addWidget(_boite);
    _confirmer = confirmer;
    _disposition->addSpacing(4);
    _disposition->addWidget(_confirmer);
    _annuler = boutonContour(QStringLiteral("Annuler"));
    _disposition->addWidget(_annuler);
    _disposition->addStretch(1);
    connect(_annuler, &QPushButton::clicked, this, [this] { fermerFormulaire(this); });
}

void ContenuFeuille::_definirErreur(const std::optional<QString> &erreur)
{
    _boite->setText(erreur.value_or(QString()));
    _boite->setVisible(erreur.has_value());
}

void ContenuFeuille::_definirOccupe(bool occupe)
{
    _occupe = occupe;
    _annuler->setEnabled(!occupe);
    _actualiser();
}

// ---------------------------------------------------------------------------
// Dialogue de formulaire

DialogueFormulaire::DialogueFormulaire(const ConstructeurVue &constructeur, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dialogueFormulaire"));
    setWindowTitle(QStringLiteral("Orvane"));
    setMaximumWidth(largeurMaxFormulaire);
    auto *disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    _contenu = constructeur ? constructeur(this) : nullptr;
    if (!_contenu)
        _contenu = new QWidget(this);
    disposition->addWidget(_contenu);
    resize(largeurMaxFormulaire, 0);
}

QSize DialogueFormulaire::sizeHint() const
{
    // Toute la largeur permise : le contenu se dispose sur 560.
    return {largeurMaxFormulaire, QDialog::sizeHint().height()};
}

void DialogueFormulaire::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (_ajuste)
        return;
    _ajuste = true;
    // Les tailles du contenu ne comptent qu'une fois ses vues montrées. Au plus 560 de
    // large, ni plus large ni plus haut que la fenêtre de l'application.
    QLayout *disposition = layout();
    disposition->activate();
    const QWidget *fenetre = fenetreDe(parentWidget());
    const int largeur = fenetre ? std::min(largeurMaxFormulaire, fenetre->width()) : largeurMaxFormulaire;
    const int naturelle = disposition->hasHeightForWidth() ? disposition->totalHeightForWidth(largeur)
                                                           : disposition->totalSizeHint().height();
    const int hauteur = fenetre ? std::min(naturelle, fenetre->height()) : naturelle;
    // Un minimum posé ici l'emporte sur celui du contenu, qui pourrait dépasser 560.
    setMinimumSize(std::min(disposition->minimumSize().width(), largeur),
                   std::min(disposition->minimumSize().height(), hauteur));
    resize(largeur, hauteur);
}

void DialogueFormulaire::fermer(const QVariant &valeur)
{
    _valeur = valeur;
    if (valeur.isValid())
        accept();
    else
        reject();
}

// ---------------------------------------------------------------------------
// Dialogues au bureau

namespace {

// Au bureau, un dialogue se dessine dans la fenêtre, centré sur la zone des pages, sur le
// même voile que les feuilles du bas : la barre latérale reste découverte. Le voile prend le
// dialogue le temps qu'il est ouvert et le rend à son propriétaire à sa fin ; le propriétaire
// détruit entre-temps emporte le dialogue, comme s'il l'avait gardé.
class VoileDialogue : public QWidget
{
public:
    VoileDialogue(QDialog *dialogue, QWidget *zone)
        : QWidget(zone), _zone(zone), _dialogue(dialogue), _proprietaire(dialogue->parentWidget()),
          _drapeaux(dialogue->windowFlags())
    {
        setObjectName(QStringLiteral("voileDialogue"));
        dialogue->setParent(this, Qt::Widget);
        dialogue->setProperty("embarque", true);
        dialogue->setAutoFillBackground(true);
        zone->installEventFilter(this);
        dialogue->installEventFilter(this);
        connect(dialogue, &QDialog::finished, this, [this] { _rendre(); });
        connect(dialogue, &QObject::destroyed, this, [this] {
            hide();
            deleteLater();
        });
        if (_proprietaire)
            connect(_proprietaire, &QObject::destroyed, this, [this] { delete _dialogue.data(); });
        // Un retour au début du navigateur ferme ce qui est ouvert par-dessus ses pages.
        if (auto *navigateur = qobject_cast<Navigateur *>(zone))
            connect(navigateur, &Navigateur::auDebut, this, [this] {
                if (_dialogue)
                    _dialogue->reject();
            });
        _placer();
    }

    ~VoileDialogue() override
    {
        // Un dialogue détruit avec le voile ne le rappelle plus à demi détruit.
        if (_dialogue)
            disconnect(_dialogue, nullptr, this, nullptr);
    }

    void placer() { _placer(); }

protected:
    bool eventFilter(QObject *objet, QEvent *event) override
    {
        if ((objet == _zone && event->type() == QEvent::Resize)
            || (objet == _dialogue && event->type() == QEvent::LayoutRequest))
            _placer();
        return QWidget::eventFilter(objet, event);
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        // Un clic sur le voile, hors du dialogue, le ferme sans réponse.
        if (_dialogue && !_dialogue->geometry().contains(event->position().toPoint()))
            _dialogue->reject();
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter peintre(this);
        peintre.fillRect(rect(), QColor(0, 0, 0, 138));
        // Le cadre du dialogue, un trait tout autour : blanc sur blanc, il se détache.
        if (_dialogue && _dialogue->isVisible())
            peintre.fillRect(_dialogue->geometry().adjusted(-1, -1, 1, 1), couleurs::bordure);
    }

private:
    void _placer()
    {
        if (!_zone || !_dialogue)
            return;
        setGeometry(_zone->rect());
        constexpr int marge = 24;
        const int largeurLibre = std::max(0, width() - 2 * marge);
        const int hauteurLibre = std::max(0, height() - 2 * marge);
        const QSize souhaitee = _dialogue->sizeHint().expandedTo(_dialogue->minimumSizeHint());
        const int largeur = std::min({souhaitee.width(), _dialogue->maximumWidth(), largeurLibre});
        const int naturelle = _dialogue->hasHeightForWidth() ? _dialogue->heightForWidth(largeur) : souhaitee.height();
        const int hauteur = std::min({std::max(naturelle, souhaitee.height()), _dialogue->maximumHeight(), hauteurLibre});
        _dialogue->setGeometry((width() - largeur) / 2, (height() - hauteur) / 2, largeur, hauteur);
        update();
    }

    void _rendre()
    {
        hide();
        if (_dialogue) {
            _dialogue->removeEventFilter(this);
            _dialogue->setProperty("embarque", QVariant());
            // Rendu tel qu'il était : fenêtre de son propriétaire, cachée.
            _dialogue->setParent(_proprietaire, _drapeaux);
        }
        disconnect(_dialogue, nullptr, this, nullptr);
        if (_proprietaire)
            disconnect(_proprietaire, nullptr, this, nullptr);
        _dialogue = nullptr;
        deleteLater();
    }

    QPointer<QWidget> _zone;
    QPointer<QDialog> _dialogue;
    QPointer<QWidget> _proprietaire;
    Qt::WindowFlags _drapeaux;
};

// La zone des pages où dessiner un dialogue : celle de son propriétaire au bureau ; aucune
// en disposition étroite ou hors de toute fenêtre de l'application.
QWidget *zoneDuDialogue(const QDialog *dialogue)
{
    const QWidget *proprietaire = dialogue->parentWidget();
    if (!proprietaire)
        return nullptr;
    QWidget *zone = nullptr;
    for (const QWidget *w = proprietaire; w && !zone; w = w->parentWidget())
        zone = qobject_cast<Navigateur *>(const_cast<QWidget *>(w));
    if (!zone)
        zone = zonePagesDeFenetre(proprietaire);
    // Le cadre de bureau entoure les pages, pas forcément la fenêtre : c'est la zone qui dit.
    return zone && ModeBureau::de(zone) ? zone : nullptr;
}

// Le premier contrôle du dialogue qui prend le focus au clavier.
QWidget *premierControle(QDialog *dialogue)
{
    for (QWidget *w = dialogue->nextInFocusChain(); w && w != dialogue; w = w->nextInFocusChain()) {
        if (dialogue->isAncestorOf(w) && w->isVisibleTo(dialogue) && w->isEnabled()
            && (w->focusPolicy() & Qt::TabFocus))
            return w;
    }
    return nullptr;
}

} // namespace

QCoro::Task<int> ouvrirDialogue(QDialog *dialogue)
{
    if (!dialogue)
        co_return QDialog::Rejected;
    VoileDialogue *voile = nullptr;
    if (QWidget *zone = zoneDuDialogue(dialogue)) {
        voile = new VoileDialogue(dialogue, zone);
        voile->show();
        voile->raise();
    }
    Issue issue;
    QObject::connect(dialogue, &QDialog::finished, dialogue, [issue](int resultat) { issue.conclure(resultat); });
    QObject::connect(dialogue, &QObject::destroyed, [issue] { issue.conclure(int(QDialog::Rejected)); });
    dialogue->open();
    if (voile && dialogue->isVisible()) {
        // Ses tailles ne comptent qu'une fois ses vues montrées.
        voile->placer();
        if (!dialogue->isAncestorOf(QApplication::focusWidget())) {
            if (QWidget *controle = premierControle(dialogue))
                controle->setFocus(Qt::PopupFocusReason);
            else
                dialogue->setFocus(Qt::PopupFocusReason);
        }
    }
    const QVariant resultat = co_await issue;
    co_return resultat.toInt();
}

QCoro::Task<bool> confirmer(QWidget *contexte, Question question)
{
    if (!contexte)
        co_return false;
    auto *dialogue = new QDialog(contexte->window());
    dialogue->setObjectName(question.nom);
    dialogue->setWindowTitle(question.titre);
    dialogue->setModal(true);
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    auto *colonne = new QVBoxLayout(dialogue);
    colonne->setContentsMargins(24, 24, 24, 16);
    colonne->setSpacing(16);
    QLabel *titre = texteSimple(question.titre, 22);
    titre->setObjectName(QStringLiteral("titre"));
    colonne->addWidget(titre);
    if (!question.texte.isEmpty()) {
        QLabel *texte = texteSimple(question.texte, 15);
        texte->setObjectName(QStringLiteral("question"));
        colonne->addWidget(texte);
    }
    auto *boutons = new QHBoxLayout;
    boutons->addStretch(1);
    QPushButton *refus = boutonTexte(question.refus);
    refus->setObjectName(QStringLiteral("annuler"));
    QPushButton *confirmation = boutonTexte(question.confirmation);
    confirmation->setObjectName(QStringLiteral("confirmer"));
    boutons->addWidget(refus);
    boutons->addWidget(confirmation);
    colonne->addLayout(boutons);
    refus->setDefault(true);
    QObject::connect(refus, &QPushButton::clicked, dialogue, &QDialog::reject);
    QObject::connect(confirmation, &QPushButton::clicked, dialogue, &QDialog::accept);
    co_return co_await ouvrirDialogue(dialogue) == QDialog::Accepted;
}

QCoro::Task<QVariant> afficherFormulaire(QWidget *contexte, ConstructeurVue constructeur)
{
    if (!contexte)
        co_return QVariant();
    if (!ModeBureau::de(contexte))
        co_return co_await afficherFeuille(contexte, std::move(constructeur));

    QPointer<DialogueFormulaire> dialogue = new DialogueFormulaire(constructeur, contexte->window());
    if (Navigateur *navigateur = Navigateur::de(contexte)) {
        DialogueFormulaire *ouvert = dialogue;
        QObject::connect(navigateur, &Navigateur::auDebut, ouvert, [ouvert] { ouvert->fermer({}); });
    }
    co_await ouvrirDialogue(dialogue);
    if (!dialogue)
        co_return QVariant();
    const QVariant valeur = dialogue->valeur();
    dialogue->deleteLater();
    co_return valeur;
}

void fermerFormulaire(QWidget *depuis, const QVariant &valeur)
{
    for (QWidget *w = depuis; w; w = w->parentWidget()) {
        if (auto *feuille = qobject_cast<FeuilleModale *>(w)) {
            feuille->fermer(valeur);
            return;
        }
        if (auto *dialogue = qobject_cast<DialogueFormulaire *>(w)) {
            dialogue->fermer(valeur);
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// Formulaire

Formulaire::Formulaire(Parametres p, QWidget *parent)
    : QWidget(parent), _defilement(new QScrollArea(this)), _colonne(new QWidget),
      _principal(boutonRempli(p.libelleBouton)),
      _annuler(boutonContour(QStringLiteral("Annuler")))
{
    // Sans disposition propre : la feuille et le dialogue lisent ainsi la hauteur naturelle
    // de la colonne (heightForWidth) et non celle, arbitraire, de la zone défilante.
    _defilement->setWidgetResizable(true);
    _defilement->setFrameShape(QFrame::NoFrame);
    _defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QSizePolicy politique(QSizePolicy::Preferred, QSizePolicy::Preferred);
    politique.setHeightForWidth(true);
    setSizePolicy(politique);

    auto *colonne = new QVBoxLayout(_colonne);
    colonne->setContentsMargins(20, 20, 20, 20);
    colonne->setSpacing(0);

    auto *titre = new QLabel(p.titre);
    titre->setProperty("role", QStringLiteral("titreFormulaire"));
    titre->setWordWrap(true);
    colonne->addWidget(titre);
    if (p.sousTitre) {
        auto *sousTitre = new QLabel(*p.sousTitre);
        sousTitre->setProperty("role", QStringLiteral("sousTitre"));
        sousTitre->setWordWrap(true);
        colonne->addSpacing(4);
        colonne->addWidget(sousTitre);
    }
    if (p.legende) {
        colonne->addSpacing(6);
        colonne->addWidget(new LegendeObligatoire);
    }
    colonne->addSpacing(16);
    for (qsizetype i = 0; i < p.champs.size(); ++i) {
        if (i > 0)
            colonne->addSpacing(10);
        colonne->addWidget(p.champs.at(i));
    }
    colonne->addSpacing(20);
    colonne->addWidget(_principal);
    for (auto *extra : std::as_const(p.extras)) {
        colonne->addSpacing(10);
        colonne->addWidget(extra);
    }
    colonne->addSpacing(10);
    colonne->addWidget(_annuler);
    colonne->addStretch(1);
    _defilement->setWidget(_colonne);

    connect(_principal, &QPushButton::clicked, this, [valider = std::move(p.valider)] {
        if (valider)
            valider();
    });
    connect(_annuler, &QPushButton::clicked, this, [this] { fermerFormulaire(this); });
    definirOccupe(p.occupe);
}

void Formulaire::definirOccupe(bool occupe)
{
    _occupe = occupe;
    _principal->setEnabled(!occupe);
    _annuler->setEnabled(!occupe);
}

void Formulaire::resizeEvent(QResizeEvent *)
{
    _defilement->setGeometry(rect());
}

void Formulaire::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Le premier champ attend la saisie, sauf quand un champ a déjà pris le focus.
    focaliserPremierChamp(this);
}

QSize Formulaire::sizeHint() const
{
    return _colonne->sizeHint();
}

int Formulaire::heightForWidth(int largeur) const
{
    const QLayout *colonne = _colonne->layout();
    return colonne->hasHeightForWidth() ? colonne->totalHeightForWidth(largeur)
                                        : colonne->totalSizeHint().height();
}

// ---------------------------------------------------------------------------
// Panneaux

IndicateurChargement::IndicateurChargement(QWidget *parent) : Anneau(couleurs::primaire, 36, 4, parent)
{
    definirMarge(4);
}

ErreurChargement::ErreurChargement(std::exception_ptr erreur, std::function<void()> reessayer,
                                   QWidget *parent)
    : QWidget(parent), _texte(new QLabel(messageErreur(erreur), this)),
      _reessayer(boutonContour(QStringLiteral("Réessayer"), this))
{
    // Aucune réponse du serveur : une ErreurApi sans statut.
    const auto api = erreurApi(erreur);
    _horsLigne = api && !api->statut;
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(24, 24, 24, 24);
    colonne->setSpacing(12);
    colonne->addStretch(1);
    colonne->addWidget(etiquetteIcone(_horsLigne ? QStringLiteral("wifi_off") : QStringLiteral("error_outline"),
                                      couleurs::texteGris, 40, this),
                       0, Qt::AlignHCenter);
    _texte->setProperty("role", QStringLiteral("gris"));
    _texte->setAlignment(Qt::AlignCenter);
    _texte->setWordWrap(true);
    colonne->addWidget(_texte);
    colonne->addSpacing(4);
    _reessayer->setFixedWidth(200);
    colonne->addWidget(_reessayer, 0, Qt::AlignHCenter);
    colonne->addStretch(1);
    connect(_reessayer, &QPushButton::clicked, this, [reessayer = std::move(reessayer)] {
        if (reessayer)
            reessayer();
    });
}

QString ErreurChargement::texte() const
{
    return _texte->text();
}

Vide::Vide(const QString &message, const QString &icone, QWidget *parent) : QWidget(parent)
{
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(24, 24, 24, 24);
    colonne->setSpacing(12);
    colonne->addStretch(1);
    colonne->addWidget(etiquetteIcone(icone, couleurs::bordure, 40, this), 0, Qt::AlignHCenter);
    auto *texte = new QLabel(message, this);
    texte->setProperty("role", QStringLiteral("gris"));
    texte->setAlignment(Qt::AlignCenter);
    texte->setWordWrap(true);
    colonne->addWidget(texte);
    colonne->addStretch(1);
}

Confirmation::Confirmation(const QString &titre, const QString &texte, QWidget *parent)
    : QFrame(parent)
{
    setProperty("role", QStringLiteral("confirmation"));
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(20, 16, 20, 16);
    colonne->setSpacing(4);
    auto *enTete = new QLabel(titre, this);
    enTete->setProperty("role", QStringLiteral("titreConfirmation"));
    enTete->setWordWrap(true);
    auto *corps = new QLabel(texte, this);
    corps->setProperty("role", QStringLiteral("texteConfirmation"));
    corps->setWordWrap(true);
    colonne->addWidget(enTete);
    colonne->addWidget(corps);
}

// ---------------------------------------------------------------------------
// Chargeur

ChargeurEtat::ChargeurEtat(QVariant cle, QWidget *parent)
    : QWidget(parent), _cle(std::move(cle)), _pile(new QStackedLayout(this)), _attente(new QWidget),
      _blanc(new QWidget)
{
    auto *centre = new QVBoxLayout(_attente);
    centre->addWidget(new IndicateurChargement, 0, Qt::AlignCenter);
    _pile->addWidget(_attente);
    _pile->addWidget(_blanc);
    // Le premier chargement part une fois l'écran qui construit le chargeur prêt.
    QTimer::singleShot(0, this, [this] {
        if (!_demarre)
            _lancer();
    });
}

void ChargeurEtat::definirCle(const QVariant &cle)
{
    if (cle == _cle)
        return;
    _cle = cle;
    // Un nouvel état : les réponses attendues pour l'ancienne clé ne compteront plus.
    ++_generation;
    _oublierDonnees();
    if (_vue) {
        _pile->removeWidget(_vue);
        _vue->hide();
        _vue->deleteLater();
        _vue = nullptr;
    }
    _erreur = nullptr;
    _enCours = true;
    _afficher();
    if (_demarre)
        _lancer();
}

quint64 ChargeurEtat::_debutChargement()
{
    _enCours = true;
    _erreur = nullptr;
    _afficher();
    return _generation;
}

void ChargeurEtat::_finChargement(std::exception_ptr erreur)
{
    _enCours = false;
    _erreur = erreur;
    // Un rechargement manqué garde les données : seul le message le dit.
    if (erreur && aDesDonnees())
        afficherErreur(this, erreur);
    _afficher();
}

void ChargeurEtat::_donneesChangees()
{
    QWidget *nouvelle = _construireVue();
    if (!nouvelle)
        nouvelle = _blanc;
    if (nouvelle != _vue) {
        if (_vue && _vue != _blanc) {
            _pile->removeWidget(_vue);
            _vue->hide();
            // La vue peut être remplacée depuis un de ses propres boutons.
            _vue->deleteLater();
        }
        _vue = nouvelle;
        if (_pile->indexOf(nouvelle) < 0)
            _pile->addWidget(nouvelle);
    }
    _afficher();
}

ChargeurEtat::Rechargement ChargeurEtat::_rechargement()
{
    return [chargeur = QPointer<ChargeurEtat>(this)] { return _rechargerSiPresent(chargeur); };
}

void ChargeurEtat::_afficher()
{
    if (_panneauErreur) {
        _pile->removeWidget(_panneauErreur);
        _panneauErreur->hide();
        // Le panneau peut disparaître depuis son propre bouton « Réessayer ».
        _panneauErreur->deleteLater();
        _panneauErreur = nullptr;
    }
    if (aDesDonnees()) {
        _pile->setCurrentWidget(_vue ? _vue.data() : _blanc);
    } else if (_enCours) {
        _pile->setCurrentWidget(_attente);
    } else {
        _panneauErreur = new ErreurChargement(_erreur, [this] { _lancer(); });
        _pile->addWidget(_panneauErreur);
        _pile->setCurrentWidget(_panneauErreur);
    }
    Q_EMIT etatChange();
}

void ChargeurEtat::_lancer()
{
    _demarre = true;
    _rechargerSiPresent(this);
}

QCoro::Task<> ChargeurEtat::_rechargerSiPresent(QPointer<ChargeurEtat> chargeur)
{
    try {
        if (chargeur)
            co_await chargeur->recharger();
    } catch (...) {
        qCWarning(lcCommuns) << "rechargement interrompu";
    }
}
