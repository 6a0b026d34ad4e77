/*
 * Shows the user's notifications as rows and keeps their read or unread look in step with the
 * server, the session and what was opened here. A Chargeur fetches the list and builds either an
 * empty message or a Liste filled with Ligne rows. The rows ask estLue for their state through a
 * function instead of relying on their own copy of the notification. That answer combines the
 * server's flag, the _ouvertes set and the session's unread count, and _majLignes makes the rows
 * work it out again. _ouvrir marks one notification and follows its target, while _toutLire marks
 * everything and reloads.
 */
#include "ecrans/notifications.h"

#include "api/orvane.h"
#include "navigation.h"
#include "outils/format.h"
#include "push.h"
#include "session.h"
#include "theme.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"
#include "widgets/communs_ecrans.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

using modeles::NotificationOrvane;

namespace {

constexpr int largeurColonne = 900;

// Le carré de couleur d'une notification, son symbole en blanc au centre.
class Carre : public QWidget
{
public:
    Carre(const EcranNotifications::Apparence &apparence, QWidget *parent)
        : QWidget(parent), _apparence(apparence)
    {
        setFixedSize(36, 36);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter peintre(this);
        peintre.setRenderHint(QPainter::TextAntialiasing);
        peintre.fillRect(rect(), _apparence.couleur);
        peintre.setPen(Qt::white);
        peintre.setFont(policeOrvane(16, QFont::DemiBold));
        peintre.drawText(rect(), Qt::AlignCenter, _apparence.symbole);
    }

private:
    EcranNotifications::Apparence _apparence;
};

// La pastille d'une notification non lue.
class Point : public QWidget
{
public:
    explicit Point(QWidget *parent) : QWidget(parent) { setFixedSize(10, 10); }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), couleurs::accent); }
};

// La ligne d'une notification ; un toucher l'ouvre.
class Ligne : public QAbstractButton
{
public:
    // The read state comes in as a function because it can change after the row is built; the
    // copied notification keeps the flag it was loaded with.
    Ligne(NotificationOrvane notification, std::function<bool(const NotificationOrvane &)> estLue,
          std::function<void(const NotificationOrvane &)> ouvrir, QWidget *parent)
        : QAbstractButton(parent), _notification(std::move(notification)), _estLue(std::move(estLue)),
          _titre(new QLabel(_notification.titre)), _point(new Point(this))
    {
        setObjectName(QStringLiteral("ligneNotification"));
        setProperty("notification", _notification.id);
        setCursor(Qt::PointingHandCursor);
        // The vertical Minimum policy keeps the list from squeezing a row below its size hint; a
        // row may still grow.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);

        auto *ligne = new QHBoxLayout(this);
        ligne->setContentsMargins(16, 12, 16, 12);
        ligne->setSpacing(12);
        ligne->addWidget(new Carre(EcranNotifications::apparence(_notification), this), 0, Qt::AlignTop);

        auto *colonne = new QVBoxLayout;
        colonne->setSpacing(2);
        _titre->setWordWrap(true);
        colonne->addWidget(_titre);
        auto *texte = new QLabel(_notification.texte);
        texte->setProperty("role", QStringLiteral("gris"));
        texte->setFont(policeOrvane(14));
        texte->setWordWrap(true);
        colonne->addWidget(texte);
        auto *detail = new QLabel(EcranNotifications::ligneDetail(_notification));
        detail->setObjectName(QStringLiteral("detail"));
        detail->setProperty("role", QStringLiteral("gris"));
        detail->setFont(policeOrvane(12));
        colonne->addWidget(detail);
        ligne->addLayout(colonne, 1);
        // Once hidden, the dot takes no room in the layout, so the text column widens when the
        // notification becomes read.
        ligne->addWidget(_point, 0, Qt::AlignVCenter);

        // The row hands over its own copy of the notification, so the click does not depend on the
        // list it was built from.
        connect(this, &QAbstractButton::clicked, this, [this, ouvrir = std::move(ouvrir)] { ouvrir(_notification); });
        // Comes last: it uses the title, the dot and _estLue, and gives the row its first read or
        // unread look.
        actualiser();
    }

    // Revoit l'état lu : graisse du titre, pastille et annonce.
    void actualiser()
    {
        const bool lue = _estLue(_notification);
        setProperty("lue", lue);
        _titre->setFont(policeOrvane(15, lue ? QFont::Normal : QFont::DemiBold));
        _point->setVisible(!lue);
        // The button has no text of its own, since the labels are child widgets. Without this name
        // a screen reader would have nothing to announce for it.
        setAccessibleName(_notification.titre + QStringLiteral(", ") + _notification.texte);
        setAccessibleDescription(lue ? QString() : QStringLiteral("non lue"));
    }

protected:
    // QAbstractButton leaves paintEvent pure virtual, so the row must draw itself. It paints just
    // the background, darker while pressed; the child widgets draw on top.
    void paintEvent(QPaintEvent *) override
    {
        QPainter peintre(this);
        peintre.fillRect(rect(), isDown() ? couleurs::fondClair : QColor(Qt::white));
    }

private:
    NotificationOrvane _notification;
    std::function<bool(const NotificationOrvane &)> _estLue;
    QLabel *_titre;
    Point *_point;
};

// La liste, centrée dans une colonne de 900 quand la page est plus large.
class Liste : public QScrollArea
{
public:
    explicit Liste(QWidget *parent) : QScrollArea(parent), _contenu(new QWidget), _colonne(new QVBoxLayout(_contenu))
    {
        setObjectName(QStringLiteral("listeNotifications"));
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        _colonne->setSpacing(0);
        _colonne->setContentsMargins(0, 0, 0, 0);
        setWidget(_contenu);
    }

    void ajouter(QWidget *vue) { _colonne->addWidget(vue); }
    // Call once, after the last ajouter: the stretch keeps a short list at the top, and a row
    // added later would land below it.
    void finir() { _colonne->addStretch(1); }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QScrollArea::resizeEvent(event);
        const int largeur = viewport()->width();
        // The viewport's width already excludes a visible scroll bar. For 1200 the margin is (1200
        // - 900) / 2 = 150 on both sides; at 900 or less it is 0 and the rows use the full width.
        const int marge = largeur > largeurColonne ? (largeur - largeurColonne) / 2 : 0;
        _colonne->setContentsMargins(marge, 0, marge, 0);
    }

private:
    // Must stay declared before _colonne: members are initialised in declaration order, and the
    // layout is built on this widget.
    QWidget *_contenu;
    QVBoxLayout *_colonne;
};

} // namespace

// ---------------------------------------------------------------------------

EcranNotifications::EcranNotifications(Services services, QWidget *parent)
    : QWidget(parent), _services(services), _boutonToutLire(new QPushButton(QStringLiteral("tout marquer lu")))
{
    setObjectName(QStringLiteral("ecranNotifications"));
    setAutoFillBackground(true);
    QPalette fond = palette();
    fond.setColor(QPalette::Window, couleurs::page);
    setPalette(fond);

    _boutonToutLire->setObjectName(QStringLiteral("toutMarquerLu"));
    _boutonToutLire->setCursor(Qt::PointingHandCursor);
    _boutonToutLire->setStyleSheet(QStringLiteral(
        "QPushButton { background: transparent; color: white; border: 1px solid white; min-height: 36px;"
        " padding: 0 14px; font-size: 14px; font-weight: 400; }"
        "QPushButton:hover { background: rgba(255, 255, 255, 30); }"
        "QPushButton:pressed { background: rgba(255, 255, 255, 60); }"
        "QPushButton:disabled { color: rgba(255, 255, 255, 140); border-color: rgba(255, 255, 255, 140); }"));
    // The returned task is dropped on purpose of the click: the coroutine goes on by itself and
    // reports its own errors.
    connect(_boutonToutLire, &QPushButton::clicked, this, [this] { _toutLire(); });

    // The action is created before the loader exists, hence the test on _chargeur inside it.
    _boutonActualiser = actionActualiser(this, FondEnTete::bleu, [this] {
        if (_chargeur)
            _chargeur->recharger();
    });

    Orvane *orvane = _services.orvane;
    // The first function fetches and the second turns the result into a view. Fetching captures
    // the service pointer alone, not the screen.
    auto *chargeur = new Chargeur<QList<NotificationOrvane>>(
        [orvane] { return orvane->notifications(); },
        [this](QWidget *parent, const QList<NotificationOrvane> &notifications, ChargeurEtat::Rechargement) {
            // Both returns are cast to QWidget * because the lambda's return type is deduced and
            // must be the same on every path.
            if (notifications.isEmpty())
                return static_cast<QWidget *>(new Vide(QStringLiteral("Aucune notification pour le moment."),
                                                       QStringLiteral("notifications_none"), parent));
            auto *liste = new Liste(parent);
            const auto estLue = [this](const NotificationOrvane &n) { return this->estLue(n); };
            const auto ouvrir = [this](const NotificationOrvane &n) { _ouvrir(n); };
            for (qsizetype i = 0; i < notifications.size(); ++i) {
                // Separators go between rows, never before the first: three notifications give two
                // separators.
                if (i > 0)
                    liste->ajouter(separateur());
                liste->ajouter(new Ligne(notifications.at(i), estLue, ouvrir, nullptr));
            }
            liste->finir();
            return static_cast<QWidget *>(liste);
        });
    _chargeur = chargeur;

    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(new EnTeteBleu(QStringLiteral("notifications"), {_boutonActualiser, _boutonToutLire}));
    colonne->addWidget(chargeur, 1);

    // A change of the unread count can alter both the button and the rows, since estLue depends on
    // that count.
    connect(_services.session, &Session::nonLuesChange, this, [this] { _majLignes(); });
    connect(actualisation(), &Actualisation::declenche, this, &EcranNotifications::_actualiser);
    // Sets the button's first state from the session's count; no rows have to be loaded for that.
    _majLignes();
}

// The tests run from the most pressing to the most general and the first match wins. A title
// starting with "Urgent" therefore gives the red disc even when the event is "mention", which
// would otherwise be grey. The prefix test is case-sensitive, and an event not listed here falls
// through to the "!" in the primary colour.
EcranNotifications::Apparence EcranNotifications::apparence(const NotificationOrvane &notification)
{
    const QString &e = notification.evenement;
    const auto parmi = [&e](std::initializer_list<const char16_t *> codes) {
        for (const char16_t *code : codes) {
            if (e == QStringView(code))
                return true;
        }
        return false;
    };
    if (notification.titre.startsWith(u"Urgent"))
        return {couleurs::rouge, QStringLiteral("●")};
    if (parmi({u"livraison_retard", u"machine_panne", u"brief_refuse", u"lancement_refuse"}))
        return {couleurs::rouge, QStringLiteral("●")};
    if (parmi({u"stock_seuil", u"bat_corrections", u"brief_renvoye"}))
        return {couleurs::ambre, QStringLiteral("▲")};
    if (e == u"devis_valide")
        return {couleurs::texteGris, QStringLiteral("✓")};
    if (parmi({u"nouvelle_demande", u"pose_planifiee", u"instructions_pose"}))
        return {couleurs::texteGris, QStringLiteral("+")};
    if (e == u"mention")
        return {couleurs::texteGris, QStringLiteral("…")};
    return {couleurs::primaire, QStringLiteral("!")};
}

QString EcranNotifications::ligneDetail(const NotificationOrvane &notification, const QDateTime &maintenant)
{
    // Missing parts are left out before joining, so no separator is left dangling: with the
    // reference alone the line is just that reference, and with neither part it is empty.
    QStringList parties;
    if (notification.cree_le)
        parties.append(Format::relatif(*notification.cree_le, maintenant));
    if (notification.travail_reference && !notification.travail_reference->isEmpty())
        parties.append(*notification.travail_reference);
    return parties.join(QStringLiteral(" · "));
}

bool EcranNotifications::estLue(const NotificationOrvane &notification) const
{
    // _ouvertes covers rows opened since the last load, whose copied flag is still false. A
    // session count of 0 makes the whole list read at once, whatever the copies say.
    return notification.lue || _ouvertes.contains(notification.id) || _services.session->nonLues() == 0;
}

void EcranNotifications::_ouvrir(const NotificationOrvane &notification)
{
    // A notification already known as read skips the marking but still opens its target.
    if (!notification.lue && !_ouvertes.contains(notification.id)) {
        // Recorded before the server is told, so _majLignes shows the row as read without waiting
        // for an answer.
        _ouvertes.insert(notification.id);
        _majLignes();
        marquerNotificationLue(_services, notification.id);
    }
    // When the notification has no target id, its job's id is passed instead.
    ouvrirCible(_services, notification.evenement,
                notification.cible_id ? notification.cible_id : notification.travail, notification.cible_type,
                this);
}

void EcranNotifications::_actualiser()
{
    // Forgets the local openings, because the reload brings back the server's own flags for these
    // notifications.
    _ouvertes.clear();
    if (_chargeur)
        _chargeur->recharger();
}

void EcranNotifications::_majLignes()
{
    // The button is hidden when nothing is unread and greyed while _toutLire runs. The cast in the
    // loop below relies on Ligne being the one class here that takes the name "ligneNotification";
    // giving that name to another button would make the cast invalid.
    _boutonToutLire->setVisible(_services.session->nonLues() > 0);
    _boutonToutLire->setEnabled(!_occupe);
    if (!_chargeur)
        return;
    // Ligne n'a pas de méta-objet propre : findChildren<Ligne *> rendrait tous les boutons.
    // Les lignes se reconnaissent à leur nom d'objet.
    for (QAbstractButton *bouton : _chargeur->findChildren<QAbstractButton *>(QStringLiteral("ligneNotification")))
        static_cast<Ligne *>(bouton)->actualiser();
}

QCoro::Task<> EcranNotifications::_toutLire()
{
    if (_occupe)
        co_return;
    // The screen and the session may disappear during the waits, so both are watched by QPointer
    // and tested before use.
    QPointer<EcranNotifications> garde(this);
    QPointer<Session> session(_services.session);
    Orvane *orvane = _services.orvane;
    // Raised before the first wait: a second click then returns at once, and _majLignes greys the
    // button.
    _occupe = true;
    _majLignes();
    std::exception_ptr erreur;
    try {
        // Sans liste : toutes. Nommée avant l'attente, GCC 12 détruisant mal les temporaires d'un co_await.
        const std::optional<QList<qint64>> toutes;
        const qint64 nonLues = co_await orvane->lireNotifications(toutes);
        // Le plus souvent 0 : toutes les lignes passent lues avant même le rechargement.
        if (session)
            session->majNonLues(nonLues);
        // The guard is tested first, because _chargeur is a member and may not be read once the
        // screen is gone.
        if (garde && _chargeur)
            co_await _chargeur->recharger();
    } catch (...) {
        // Kept for later so that success and failure share the same ending: test the screen,
        // release _occupe, redraw, then show the error.
        erreur = std::current_exception();
    }
    if (!garde)
        co_return;
    _occupe = false;
    _majLignes();
    if (erreur)
        afficherErreur(this, erreur);
}
