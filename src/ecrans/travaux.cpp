#include "ecrans/travaux.h"

#include "api/orvane.h"
#include "ecrans/accueil.h"
#include "bureau.h"
#include "navigation.h"
#include "outils/format.h"
#include "push.h"
#include "session.h"
#include "theme.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"
#include "widgets/disposition_flux.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QShortcut>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

Q_LOGGING_CATEGORY(lcTravaux, "orvane.travaux")

using modeles::ColonneProduction;
using modeles::TravailCarte;

namespace {

// Un des deux choix de mode de l'en-tête : plein de blanc, texte primaire quand il est choisi.
class Mode : public QAbstractButton
{
public:
    Mode(const QString &libelle, std::function<void()> toucher, QWidget *parent = nullptr) : QAbstractButton(parent)
    {
        setText(libelle);
        setAccessibleName(libelle);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(36);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(this, &QAbstractButton::clicked, this, [toucher = std::move(toucher)] {
            if (toucher)
                toucher();
        });
    }

    QSize sizeHint() const override
    {
        return {QFontMetrics(policeOrvane(14, QFont::DemiBold)).horizontalAdvance(text()) + 32, 36};
    }

protected:
    // L'écran dit quel mode est choisi.
    void nextCheckState() override {}

    void paintEvent(QPaintEvent *) override
    {
        QPainter peintre(this);
        const bool choisi = isChecked();
        if (choisi)
            peintre.fillRect(rect(), Qt::white);
        else if (underMouse())
            peintre.fillRect(rect(), QColor(255, 255, 255, 30));
        peintre.setPen(QPen(Qt::white, 1));
        peintre.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        peintre.setFont(policeOrvane(14, choisi ? QFont::DemiBold : QFont::Normal));
        peintre.setPen(choisi ? couleurs::primaire : QColor(Qt::white));
        peintre.drawText(rect(), Qt::AlignCenter, text());
    }
};

} // namespace

// ---------------------------------------------------------------------------
// EcranTravaux

EcranTravaux::EcranTravaux(Services services, bool parEtape, QWidget *parent)
    : QWidget(parent), _services(services), _parEtape(parEtape),
      _cloche(new Cloche(services.session ? services.session->nonLues() : 0, [this] { _voirAlertes(); })),
      _boutonParEtape(new Mode(QStringLiteral("par étape"), [this] { _changerMode(true); })),
      _boutonListe(new Mode(QStringLiteral("liste"), [this] { _changerMode(false); })), _blocRecherche(new QWidget),
      _recherche(new RechercheDifferee(QStringLiteral("Référence, titre ou client"))), _rangeeOnglets(new QWidget),
      _corps(new QVBoxLayout)
{
    setObjectName(QStringLiteral("ecranTravaux"));
    setAutoFillBackground(true);
    QPalette fond = palette();
    fond.setColor(QPalette::Window, couleurs::page);
    setPalette(fond);

    _actualiser = actionActualiser(this, FondEnTete::bleu, [this] {
        if (_rechargerSurPlace)
            _rechargerSurPlace();
    });

    // Les deux modes, côte à côte.
    auto *modes = new QWidget;
    auto *ligneModes = new QHBoxLayout(modes);
    ligneModes->setContentsMargins(0, 0, 0, 0);
    ligneModes->setSpacing(8);
    ligneModes->addWidget(_boutonParEtape);
    ligneModes->addWidget(_boutonListe);

    // La recherche, en mode liste.
    _recherche->setObjectName(QStringLiteral("rechercheTravaux"));
    auto *ligneRecherche = new QVBoxLayout(_blocRecherche);
    ligneRecherche->setContentsMargins(0, 0, 0, 0);
    ligneRecherche->addWidget(_recherche);
    connect(_recherche, &RechercheDifferee::rechercheDemandee, this, [this] { _recharger(); });

    // Les onglets des filtres, qui défilent de côté.
    auto *defilementOnglets = new RangeeDefilante;
    defilementOnglets->setObjectName(QStringLiteral("rangeeOnglets"));
    defilementOnglets->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    defilementOnglets->setFixedHeight(36);
    defilementOnglets->setWidget(_rangeeOnglets);
    auto *ligneOnglets = new QHBoxLayout(_rangeeOnglets);
    ligneOnglets->setContentsMargins(0, 0, 0, 0);
    ligneOnglets->setSpacing(8);

    auto *enTete = new EnTeteBleu(QStringLiteral("travaux"), {_actualiser, _cloche},
                                  {modes, _blocRecherche, defilementOnglets});
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(enTete);
    _corps->setContentsMargins(0, 0, 0, 0);
    colonne->addLayout(_corps, 1);

    if (_services.session)
        connect(_services.session, &Session::nonLuesChange, this, [this](qint64 n) { _cloche->definirNombre(n); });
    connect(actualisation(), &Actualisation::declenche, this, [this] { _recharger(); });

    _actualiserEnTete();
    _remplacerChargeur();
    _chargerMachines(this);
}

EcranTravaux::~EcranTravaux()
{
    _recherche->minuterie()->stop();
}

void EcranTravaux::rechercher()
{
    _changerMode(false);
    // Après l'image suivante : le champ est alors montré.
    QTimer::singleShot(0, this, [this] {
        _recherche->setFocus(Qt::OtherFocusReason);
        _recherche->selectAll();
    });
}

void EcranTravaux::afficherParEtape(const QString &filtre)
{
    _parEtape = true;
    _filtre = filtre;
    ++_compteur;
    _actualiserEnTete();
    _remplacerChargeur();
}

ChargeurEtat *EcranTravaux::chargeur() const
{
    return _chargeur;
}

QString EcranTravaux::cleChargeur() const
{
    const auto drapeau = [](bool leve) { return leve ? QStringLiteral("true") : QStringLiteral("false"); };
    if (_parEtape)
        return QStringLiteral("etapes/") + QString::number(_compteur) + u'/' + _filtre;
    return QStringLiteral("liste/") + QString::number(_compteur) + u'/' + _filtre + u'/' + drapeau(_mesTravaux) + u'/'
           + drapeau(_cloturesAussi);
}

void EcranTravaux::_changerMode(bool parEtape)
{
    if (_parEtape == parEtape)
        return;
    _parEtape = parEtape;
    _actualiserEnTete();
    _remplacerChargeur();
}

void EcranTravaux::_choisirFiltre(const QString &code)
{
    _filtre = code;
    _recharger();
}

void EcranTravaux::_recharger()
{
    ++_compteur;
    _actualiserEnTete();
    _remplacerChargeur();
}

void EcranTravaux::_actualiserEnTete()
{
    _boutonParEtape->setChecked(_parEtape);
    _boutonListe->setChecked(!_parEtape);
    _blocRecherche->setVisible(!_parEtape);

    // Les onglets voulus, dans l'ordre : les filtres, puis les bascules du mode liste.
    struct Voulu {
        QString libelle;
        bool actif;
        std::function<void()> action;
    };
    QList<Voulu> voulus;
    const auto filtre = [&](const QString &libelle, const QString &code) {
        voulus.append({libelle, _filtre == code, [this, code] { _choisirFiltre(code); }});
    };
    filtre(QStringLiteral("tous"), QStringLiteral("tous"));
    filtre(_parEtape ? QStringLiteral("urgents et retards") : QStringLiteral("urgents"), QStringLiteral("urgents"));
    filtre(QStringLiteral("avec pose"), QStringLiteral("pose"));
    for (const modeles::Machine &machine : std::as_const(_machines))
        filtre(machine.nom_court.isEmpty() ? machine.nom : machine.nom_court, machine.code);
    if (!_parEtape) {
        voulus.append({QStringLiteral("mes travaux"), _mesTravaux, [this] {
                           _mesTravaux = !_mesTravaux;
                           _recharger();
                       }});
        voulus.append({QStringLiteral("clôturés aussi"), _cloturesAussi, [this] {
                           _cloturesAussi = !_cloturesAussi;
                           _recharger();
                       }});
    }

    // Les mêmes onglets qu'avant : seul leur état change, le focus reste où il est.
    bool memes = voulus.size() == _onglets.size();
    for (qsizetype i = 0; memes && i < voulus.size(); ++i)
        memes = _onglets.at(i)->text() == voulus.at(i).libelle;
    if (memes) {
        for (qsizetype i = 0; i < voulus.size(); ++i)
            _onglets.at(i)->definirActif(voulus.at(i).actif);
        return;
    }
    auto *ligne = static_cast<QHBoxLayout *>(_rangeeOnglets->layout());
    while (QLayoutItem *element = ligne->takeAt(0)) {
        if (QWidget *vue = element->widget()) {
            vue->hide();
            vue->deleteLater();
        }
        delete element;
    }
    _onglets.clear();
    for (Voulu &voulu : voulus) {
        auto *onglet = new OngletEnTete(voulu.libelle, voulu.actif, std::move(voulu.action));
        ligne->addWidget(onglet);
        _onglets.append(onglet);
    }
    ligne->addStretch(1);
}

void EcranTravaux::_remplacerChargeur()
{
    const QString cle = cleChargeur();
    if (_chargeur && _chargeur->cle() == cle)
        return;
    if (_chargeur) {
        _corps->removeWidget(_chargeur);
        _chargeur->hide();
        _chargeur->deleteLater();
    }
    _rechargerSurPlace = {};
    const auto ouvrir = [this](qint64 id) { _ouvrir(id); };

    if (_parEtape) {
        using Donnees = QList<ColonneProduction>;
        _chargeur = new Chargeur<Donnees>(
            [this]() -> QCoro::Task<Donnees> { return _services.orvane->production(_filtre); },
            [this, ouvrir](QWidget *parent, const Donnees &colonnes, ChargeurEtat::Rechargement recharger) -> QWidget * {
                auto *tableau = new TableauProduction(colonnes, _filtre, ouvrir, parent);
                tableau->definirDefilement(_defilementTableau);
                connect(tableau, &TableauProduction::defilementChange, this,
                        [this](int position) { _defilementTableau = position; });
                // Le tableau large n'a pas d'actualisation sur place.
                connect(tableau, &TableauProduction::dispositionChangee, this, [this, recharger](bool large) {
                    _rechargerSurPlace = large ? std::function<void()>() : std::function<void()>([recharger] { recharger(); });
                    _actualiserActualisation();
                });
                return tableau;
            },
            cle, this);
    } else {
        using Donnees = QList<TravailCarte>;
        _chargeur = new Chargeur<Donnees>(
            [this]() -> QCoro::Task<Donnees> {
                return _services.orvane->travaux(_filtre, _mesTravaux, _recherche->text(), _cloturesAussi);
            },
            [this, ouvrir](QWidget *parent, const Donnees &travaux, ChargeurEtat::Rechargement recharger) -> QWidget * {
                // Un chargeur remplacé peut encore finir avant sa destruction : l'actualisation
                // reste celle du chargeur en place.
                if (parent == _chargeur) {
                    _rechargerSurPlace = [recharger] { recharger(); };
                    _actualiserActualisation();
                }
                if (travaux.isEmpty())
                    return new Vide(_recherche->text().isEmpty() ? QStringLiteral("Aucun travail dans cette vue.")
                                                                 : QStringLiteral("Aucun travail ne correspond."),
                                    QStringLiteral("search_off"), parent);
                return new ListeTravaux(travaux, ouvrir, parent);
            },
            cle, this);
    }
    _corps->addWidget(_chargeur);
    _actualiserActualisation();
}

void EcranTravaux::_actualiserActualisation()
{
    _actualiser->setVisible(static_cast<bool>(_rechargerSurPlace));
}

QCoro::Task<> EcranTravaux::_chargerMachines(QPointer<EcranTravaux> ecran)
{
    try {
        if (!ecran || !ecran->_services.orvane)
            co_return;
        QList<modeles::Machine> machines = co_await ecran->_services.orvane->machinesActives();
        if (!ecran)
            co_return;
        ecran->_machines = std::move(machines);
        ecran->_actualiserEnTete();
    } catch (...) {
        // Sans machines, pas d'onglet de machine : rien d'autre à dire.
        qCDebug(lcTravaux) << "machines actives non chargées";
    }
}

void EcranTravaux::_ouvrir(qint64 id)
{
    // La fiche se recharge d'elle-même ; la liste suit le signal d'actualisation.
    [](QPointer<EcranTravaux> ecran, qint64 travail) -> QCoro::Task<> {
        try {
            if (ecran)
                co_await ouvrirTravail(ecran, ecran->_services, travail, Vue::fiche);
        } catch (...) {
            qCWarning(lcTravaux) << "ouverture du travail interrompue";
        }
    }(this, id);
}

void EcranTravaux::_voirAlertes()
{
    // Hors de l'accueil, la cloche ne mène nulle part.
    if (Accueil *accueil = Accueil::de(this))
        accueil->allerA(Onglet::alertes);
}

