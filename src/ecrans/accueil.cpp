#include "ecrans/accueil.h"

#include "api/client.h"
#include "api/orvane.h"
#include "bureau.h"
#include "config_build.h"
#include "ecrans/administration.h"
#include "ecrans/conges.h"
#include "ecrans/export_facturation.h"
#include "ecrans/formulaire_travail.h"
#include "ecrans/magasins.h"
#include "ecrans/notifications.h"
#include "ecrans/stock.h"
#include "ecrans/tableau_de_bord.h"
#include "ecrans/taches.h"
#include "ecrans/travaux.h"
#include "ecrans/vehicules.h"
#include "plateforme/lanceur.h"
#include "push.h"
#include "session.h"
#include "theme.h"
#include "widgets/communs.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {

const QColor grisOnglet{0x4D, 0x6B, 0x78};
const QColor regleBarre{0xD3, 0xE4, 0xEC};
const QColor fondBandeau{0x0F, 0x3A, 0x4D};
const QColor texteInstaller{0xE6, 0xF3, 0xF9};

// Un onglet de la barre du bas : son trait du haut, son icône et son libellé.
class ElementOnglet : public QAbstractButton
{
public:
    ElementOnglet(Onglet onglet, QWidget *parent) : QAbstractButton(parent), _onglet(onglet)
    {
        setObjectName(QStringLiteral("onglet-") + nomOnglet(onglet));
        setText(presentation(onglet).libelleTelephone);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

    Onglet onglet() const { return _onglet; }

    void definir(bool montre, qint64 nonLues)
    {
        setChecked(montre);
        _pastille = _onglet == Onglet::alertes && nonLues > 0;
        setAccessibleName(_pastille ? text() + QStringLiteral(", %1 non lues").arg(nonLues) : text());
        update();
    }

    bool pastille() const { return _pastille; }

    QSize sizeHint() const override { return {72, 68}; }

protected:
    // Le toucher choisit l'onglet ; l'accueil dit lequel est montré.
    void nextCheckState() override {}

    void paintEvent(QPaintEvent *) override
    {
        QPainter peintre(this);
        peintre.setRenderHint(QPainter::Antialiasing);
        const bool montre = isChecked();
        const QColor couleur = montre ? couleurs::primaire : grisOnglet;
        if (montre)
            peintre.fillRect(QRect(0, 0, width(), 3), couleurs::primaire);

        const QFont police = policeOrvane(12, montre ? QFont::DemiBold : QFont::Normal, 1.0);
        const int hauteurTexte = QFontMetrics(police).height();
        const int cote = 24;
        const int haut = 3 + (height() - 3 - (cote + 4 + hauteurTexte)) / 2;
        const QRect icone((width() - cote) / 2, haut, cote, cote);
        iconeOrvane(presentation(_onglet).iconeTelephone, couleur).paint(&peintre, icone);
        if (_pastille)
            peintre.fillRect(QRect(icone.right() + 1 + 4 - 9, icone.top() - 2, 9, 9), couleurs::accent);

        peintre.setFont(police);
        peintre.setPen(couleur);
        peintre.drawText(QRect(0, icone.bottom() + 1 + 4, width(), hauteurTexte), Qt::AlignHCenter | Qt::AlignTop,
                         text());
    }

private:
    Onglet _onglet;
    bool _pastille = false;
};

// La barre des onglets du bas : blanche, 68 de haut, un trait dessus, un élément par onglet.
class BarreNavigation : public QWidget
{
public:
    explicit BarreNavigation(std::function<void(Onglet)> choisir, QWidget *parent = nullptr)
        : QWidget(parent), _choisir(std::move(choisir)), _ligne(new QHBoxLayout(this))
    {
        setObjectName(QStringLiteral("barreNavigation"));
        setFixedHeight(68 + 1);
        _ligne->setContentsMargins(0, 1, 0, 0);
        _ligne->setSpacing(0);
    }

    void definir(const QList<Onglet> &onglets, Onglet montre, qint64 nonLues)
    {
        if (onglets != _onglets) {
            _onglets = onglets;
            for (auto *element : std::as_const(_elements)) {
                _ligne->removeWidget(element);
                element->hide();
                // Peut-être l'élément qu'on vient de toucher : détruit plus tard.
                element->deleteLater();
            }
            _elements.clear();
            for (const Onglet onglet : onglets) {
                auto *element = new ElementOnglet(onglet, this);
                connect(element, &QAbstractButton::clicked, this, [this, onglet] { _choisir(onglet); });
                _ligne->addWidget(element, 1);
                _elements.append(element);
            }
        }
        for (auto *element : std::as_const(_elements))
            element->definir(element->onglet() == montre, nonLues);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter peintre(this);
        peintre.fillRect(rect(), Qt::white);
        peintre.fillRect(QRect(0, 0, width(), 1), regleBarre);
    }

private:
    std::function<void(Onglet)> _choisir;
    QHBoxLayout *_ligne;
    QList<Onglet> _onglets;
    QList<ElementOnglet *> _elements;
};

// Le bandeau de la nouvelle version, au bas du corps ; le toucher ouvre le téléchargement.
class BandeauMiseAJour : public QAbstractButton
{
public:
    explicit BandeauMiseAJour(QWidget *parent = nullptr) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("bandeauMiseAJour"));
        setText(QStringLiteral("Nouvelle version de Orvane disponible"));
        setAccessibleName(text() + QStringLiteral(", Installer"));
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        const int texte = QFontMetrics(policeOrvane(15)).height();
        return {320, 12 + std::max(24, texte) + 12};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter peintre(this);
        peintre.setRenderHint(QPainter::Antialiasing);
        peintre.fillRect(rect(), fondBandeau);
        const QRect interieur = rect().adjusted(16, 12, -16, -12);
        const QRect icone(interieur.left(), interieur.center().y() - 12 + 1, 24, 24);
        iconeOrvane(QStringLiteral("system_update"), Qt::white).paint(&peintre, icone);

        const QFont fort = policeOrvane(15, QFont::DemiBold);
        const QString installer = QStringLiteral("Installer");
        const int largeurInstaller = QFontMetrics(fort).horizontalAdvance(installer);
        const QRect zoneInstaller(interieur.right() + 1 - largeurInstaller, interieur.top(), largeurInstaller,
                                  interieur.height());
        const QRect zoneTexte(icone.right() + 1 + 12, interieur.top(),
                              zoneInstaller.left() - 12 - (icone.right() + 1 + 12), interieur.height());

        const QFont police = policeOrvane(15);
        peintre.setFont(police);
        peintre.setPen(Qt::white);
        peintre.drawText(zoneTexte, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(police).elidedText(text(), Qt::ElideRight, zoneTexte.width()));
        peintre.setFont(fort);
        peintre.setPen(texteInstaller);
        peintre.drawText(zoneInstaller, Qt::AlignRight | Qt::AlignVCenter, installer);
    }
};

} // namespace

// ---------------------------------------------------------------------------

Accueil::Accueil(Services services, IntervallesAccueil intervalles, QWidget *parent)
    : QWidget(parent), _services(services), _minuterieCompteur(new QTimer(this)),
      _minuterieMiseAJour(new QTimer(this)), _colonne(new QVBoxLayout(this)), _pile(new QStackedWidget),
      _bouton(new QPushButton(QStringLiteral("Nouveau travail"), _pile))
{
    Q_ASSERT(_services.session && _services.session->moi());
    const modeles::Moi &moi = *_services.session->moi();
    setObjectName(QStringLiteral("accueil"));
    _utilisateur = moi.id;
    _tableau = voitTableauDeBord(moi);
    _peutCreer = moi.peut(QStringLiteral("creer_demande"));

    _colonne->setContentsMargins(0, 0, 0, 0);
    _colonne->setSpacing(0);
    _colonne->addWidget(_pile, 1);
    auto *barre = new BarreNavigation([this](Onglet onglet) { allerA(onglet); });
    _barre = barre;
    _colonne->addWidget(_barre);

    _bouton->setObjectName(QStringLiteral("nouveauTravail"));
    _bouton->setIcon(iconeOrvane(QStringLiteral("add"), Qt::white));
    _bouton->setIconSize(QSize(24, 24));
    _bouton->setFont(policeOrvane(16, QFont::Medium));
    _bouton->setCursor(Qt::PointingHandCursor);
    _bouton->hide();
    connect(_bouton, &QPushButton::clicked, this, [this] { _nouveauTravail(); });
    _pile->installEventFilter(this);

    navigation()->demarrer(moi);
    connect(navigation(), &Navigation::change, this, &Accueil::_construire);
    connect(_services.session, &Session::nonLuesChange, this, &Accueil::_construire);
    // Les droits de l'utilisateur relu changent peut-être la liste des onglets.
    connect(_services.session, &Session::moiChange, this, &Accueil::_construire);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &Accueil::_etatApplication);

    _minuterieCompteur->setInterval(intervalles.compteur);
    connect(_minuterieCompteur, &QTimer::timeout, this, [this] { _verifierNotifications(); });
    _minuterieCompteur->start();
    _minuterieMiseAJour->setInterval(intervalles.miseAJour);
    connect(_minuterieMiseAJour, &QTimer::timeout, this, [this] { _verifierMiseAJour(); });
    _minuterieMiseAJour->start();

    _construire();
}

// Les minuteries et les écoutes finissent avec l'accueil ; un relevé en cours se termine seul.
Accueil::~Accueil() = default;

Accueil *Accueil::de(const QWidget *contexte)
{
    for (auto *w = contexte; w; w = w->parentWidget()) {
        if (auto *accueil = qobject_cast<Accueil *>(const_cast<QWidget *>(w)))
            return accueil;
    }
    return nullptr;
}

void Accueil::allerA(Onglet onglet)
{
    navigation()->choisir(onglet);
}

void Accueil::rechercherTravail()
{
    allerA(Onglet::travaux);
    if (_travaux)
        _travaux->rechercher();
}

void Accueil::voirProduction(const QString &filtre)
{
    if (_travaux)
        _travaux->afficherParEtape(filtre);
    allerA(Onglet::travaux);
}

EcranTravaux *Accueil::travaux() const
{
    return _travaux;
}

int Accueil::numeroConstruction()
{
    return config::build;
}

void Accueil::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _suivreCadre();
    if (_premiereImage)
        return;
    _premiereImage = true;
    // Après la première image : la recherche de version et un premier relevé, qui ne fait
    // que noter où en est la liste des notifications.
    QTimer::singleShot(0, this, [this] {
        _verifierMiseAJour();
        if (_services.push)
            _services.push->notificationsBureau();
    });
}

void Accueil::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _placerBouton();
}

bool Accueil::eventFilter(QObject *objet, QEvent *event)
{
    if (objet == _pile && event->type() == QEvent::Resize)
        _placerBouton();
    return QWidget::eventFilter(objet, event);
}

void Accueil::_suivreCadre()
{
    ModeBureau *cadre = ModeBureau::le(this);
    if (cadre == _cadre)
        return;
    if (_cadre)
        disconnect(_cadre, nullptr, this, nullptr);
    _cadre = cadre;
    if (cadre)
        connect(cadre, &ModeBureau::change, this, &Accueil::_construire);
    _construire();
}

void Accueil::_construire()
{
    const std::optional<modeles::Moi> &moi = _services.session->moi();
    // Déconnecté : la racine remplace bientôt l'accueil, qui reste tel quel d'ici là.
    if (!moi)
        return;
    const bool bureau = ModeBureau::de(this);
    _onglets = ongletsDe(*moi, bureau);
    const Onglet courant = navigation()->courant();
    _montre = _onglets.contains(courant) ? courant : _onglets.first();

    // Un onglet sorti de la liste perd son écran ; les autres gardent le leur.
    for (auto it = _ecrans.begin(); it != _ecrans.end();) {
        if (_onglets.contains(it.key())) {
            ++it;
            continue;
        }
        _pile->removeWidget(it.value());
        it.value()->deleteLater();
        it = _ecrans.erase(it);
    }
    for (const Onglet onglet : std::as_const(_onglets)) {
        if (!_ecrans.contains(onglet)) {
            QWidget *ecran = _creerEcran(onglet);
            _pile->addWidget(ecran);
            _ecrans.insert(onglet, ecran);
        }
    }
    _pile->setCurrentWidget(_ecrans.value(_montre));

    if (_miseAJour && !_bandeau) {
        auto *bandeau = new BandeauMiseAJour;
        connect(bandeau, &QAbstractButton::clicked, this, &Accueil::_installer);
        _bandeau = bandeau;
        _colonne->insertWidget(_colonne->indexOf(_pile) + 1, _bandeau);
    }

    static_cast<BarreNavigation *>(_barre)->definir(_onglets, _montre, _services.session->nonLues());
    _barre->setVisible(!bureau);
    _bouton->setVisible(!bureau && _peutCreer && (_montre == Onglet::tableau || _montre == Onglet::travaux));
    _placerBouton();
}

QWidget *Accueil::_creerEcran(Onglet onglet)
{
    switch (onglet) {
    case Onglet::tableau:
        return new EcranTableauDeBord(_services);
    case Onglet::taches:
        return new EcranTaches(_services);
    case Onglet::travaux: {
        auto *travaux = new EcranTravaux(_services, _tableau);
        _travaux = travaux;
        return travaux;
    }
    case Onglet::stock:
        return new EcranStock(_services, std::nullopt, true);
    case Onglet::vehicules:
        return new EcranVehicules(_services, true);
    case Onglet::magasins:
        return new EcranMagasins(_services, true);
    case Onglet::conges:
        return new EcranConges(_services, true);
    case Onglet::export_:
        return new EcranExportFacturation(_services, true);
    case Onglet::administration:
        return new EcranAdministration(_services, true, VueAdmin::utilisateurs);
    case Onglet::alertes:
        return new EcranNotifications(_services);
    }
    return new QWidget;
}

void Accueil::_placerBouton()
{
    if (_bouton->isHidden())
        return;
    const QSize taille = _bouton->sizeHint();
    _bouton->setGeometry(_pile->width() - 16 - taille.width(), _pile->height() - 16 - taille.height(),
                         taille.width(), taille.height());
    _bouton->raise();
}

void Accueil::_etatApplication(Qt::ApplicationState etat)
{
    if (etat != Qt::ApplicationActive)
        return;
    actualisation()->declencher();
    _verifierNotifications();
    _verifierMiseAJour();
}

void Accueil::_installer()
{
    if (!_services.lanceur || !_services.client)
        return;
    QString origine = _services.client->origine();
    while (origine.endsWith(u'/'))
        origine.chop(1);
    _services.lanceur->ouvrirLien(QUrl(origine + QStringLiteral("/telecharger/")));
}

QCoro::Task<> Accueil::_nouveauTravail()
{
    try {
        co_await nouveauTravail(this, _services);
    } catch (...) {
        // Le formulaire montre lui-même ses pannes.
    }
    // Fermé d'une façon ou d'une autre : les listes se rechargent, l'accueil fût-il parti.
    actualisation()->declencher();
}

QCoro::Task<> Accueil::_verifierNotifications()
{
    // Un relevé à la fois : le suivant, parti avant que celui-ci ait noté le nouveau compte,
    // rechargerait et relèverait une seconde fois.
    if (_verificationEnCours)
        co_return;
    _verificationEnCours = true;
    QPointer<Accueil> garde(this);
    // Tout ce qui sert après l'attente : l'accueil a pu disparaître entre-temps.
    QPointer<Session> session(_services.session);
    QPointer<Push> push(_services.push);
    Orvane *orvane = _services.orvane;
    const qint64 utilisateur = _utilisateur;
    const auto estLeMeme = [&session, utilisateur] {
        return session && session->moi() && session->moi()->id == utilisateur;
    };
    try {
        const qint64 nombre = co_await orvane->compteurNotifications();
        // Le compte est celui de l'utilisateur de cet accueil : s'il n'est plus connecté, la
        // session d'un autre n'en reçoit rien.
        if (estLeMeme() && nombre > session->nonLues()) {
            actualisation()->declencher();
            if (push)
                co_await push->notificationsBureau();
        }
        if (estLeMeme())
            session->majNonLues(nombre);
    } catch (...) {
        // Toute panne est muette : la prochaine minute réessaie.
    }
    if (garde)
        _verificationEnCours = false;
}

QCoro::Task<> Accueil::_verifierMiseAJour()
{
    // Une recherche à la fois, comme pour le compte.
    if (_miseAJour || _rechercheEnCours)
        co_return;
    _rechercheEnCours = true;
    QPointer<Accueil> garde(this);
    Orvane *orvane = _services.orvane;
    try {
        const std::optional<modeles::VersionPubliee> version = co_await orvane->versionPubliee();
        const qint64 publiee = version ? version->buildPour(QStringLiteral("macos")).value_or(0) : 0;
        if (garde && !_miseAJour && publiee > numeroConstruction()) {
            _miseAJour = true;
            _construire();
        }
    } catch (...) {
        // Toute panne est muette : la prochaine heure réessaie.
    }
    if (garde)
        _rechercheEnCours = false;
}
