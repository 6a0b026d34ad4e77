/*
 * Shows the signed-in user's work in three tabs under a blue header, with leave requests to decide
 * and a machine grid. The loader runs _charger and hands the result to _vueDonnees, which keeps it
 * in _donnees and calls _majListe; _majEnTete takes its counts from that same copy. Changing tab
 * rereads _donnees and fetches nothing. Leave cards and the grid are reused between rebuilds,
 * while work cards are made anew. _majListe needs the column created by _vueDonnees and does
 * nothing before it exists.
 */
#include "ecrans/taches.h"

#include "api/orvane.h"
#include "bureau.h"
#include "ecrans/accueil.h"
#include "ecrans/compte.h"
#include "ecrans/conges.h"
#include "ecrans/machines.h"
#include "push.h"
#include "session.h"
#include "theme.h"
#include "widgets/carte_travail.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"
#include "widgets/communs_ecrans.h"
#include "widgets/disposition_flux.h"
#include "widgets/en_place.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using modeles::Conge;
using modeles::Machine;
using modeles::TravailCarte;

namespace {

constexpr int largeurColonne = 900;

// La ligne de salutation de l'en-tête : « Bonjour Léa — infographie », coupée d'une ellipse
// quand la place manque, puis la flèche qui dit qu'elle ouvre le compte. Peinte d'un trait
// pour que la flèche suive le texte, coupé ou non.
class Salutation : public QAbstractButton
{
public:
    explicit Salutation(QWidget *parent = nullptr) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("salutation"));
        setCursor(Qt::PointingHandCursor);
        setFont(policeOrvane(15));
        // Takes whatever width the header can spare, while the height stays at the one given by
        // sizeHint.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    void definirTexte(const QString &texte)
    {
        setText(texte);
        setAccessibleName(texte);
        // The size hint depends on the text, so the layout has to be told that it changed.
        updateGeometry();
        update();
    }

    // Le texte tel qu'il est peint à la largeur actuelle.
    QString texteAffiche() const
    {
        // Keeps 24 pixels for the arrow and its gap: a button 300 wide leaves 276 for the text.
        // The floor at zero keeps a very narrow button from asking for a negative width.
        return fontMetrics().elidedText(text(), Qt::ElideRight, std::max(0, width() - fleche - 4));
    }

    QSize sizeHint() const override
    {
        return {fontMetrics().horizontalAdvance(text()) + 4 + fleche, std::max(fontMetrics().height(), fleche) + 4};
    }
    // Much narrower than the full text on purpose of the layout: at 60 pixels the text still has
    // 36, and the ellipsis absorbs the rest.
    QSize minimumSizeHint() const override { return {fleche + 40, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter peintre(this);
        peintre.setRenderHint(QPainter::TextAntialiasing);
        if (isDown())
            peintre.fillRect(rect(), QColor(255, 255, 255, 40));
        const QString texte = texteAffiche();
        // Measures the text after the cut, not the full one, so that the arrow lands right behind
        // what is really visible.
        const int largeur = fontMetrics().horizontalAdvance(texte);
        peintre.setPen(Qt::white);
        peintre.setFont(font());
        peintre.drawText(QRect(0, 0, largeur + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, texte);
        const QPixmap image = iconeOrvane(QStringLiteral("expand_more"), Qt::white).pixmap(QSize(fleche, fleche));
        peintre.drawPixmap(largeur + 4, (height() - fleche) / 2, image);
    }

private:
    static constexpr int fleche = 20;
};

// La liste défilante, centrée dans sa colonne de 900.
class ListeTaches : public QScrollArea
{
public:
    // The column must be the layout of the content widget, since its margins are what centre the
    // list. The scroll area takes ownership of the content through setWidget.
    ListeTaches(QWidget *contenu, QVBoxLayout *colonne, QWidget *parent)
        : QScrollArea(parent), _colonne(colonne)
    {
        setObjectName(QStringLiteral("listeTaches"));
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        contenu->setAutoFillBackground(false);
        viewport()->setAutoFillBackground(false);
        setWidget(contenu);
        marges();
    }

    void marges()
    {
        // The page width is capped by the viewport, and the viewport alone counts when
        // largeurPages gives nothing positive. A page of 1200 gives margins of (1200 - 900) / 2 =
        // 150. Up to 932 the margin is 16, and 933 also gives 16 by integer division, so the list
        // does not jump at the threshold.
        const int page = largeurPages(this) > 0 ? std::min(largeurPages(this), viewport()->width()) : viewport()->width();
        const int marge = page > largeurColonne + 32 ? (page - largeurColonne) / 2 : 16;
        _colonne->setContentsMargins(marge, 16, marge, 16);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QScrollArea::resizeEvent(event);
        marges();
    }

private:
    QVBoxLayout *_colonne;
};

QLabel *legendeSection(const QString &texteLegende)
{
    auto *libelle = new QLabel(texteLegende);
    libelle->setFont(policeTitreSection());
    teinter(libelle, couleurs::texteGris);
    return libelle;
}

// The list is handed to placerVues as widgets only, so a gap between two cards has to be a widget
// too.
QWidget *espace(int hauteur)
{
    auto *vide = new QWidget;
    vide->setFixedHeight(hauteur);
    return vide;
}

ModeCarte modePour(OngletTaches onglet)
{
    switch (onglet) {
    case OngletTaches::aFaire:
        return ModeCarte::aFaire;
    case OngletTaches::enCours:
        return ModeCarte::enCours;
    case OngletTaches::fait:
        return ModeCarte::fait;
    }
    // Reached only by a value outside the three tabs; it falls back to the first mode.
    return ModeCarte::aFaire;
}

} // namespace

// The session is read while the members are still being initialised, so it must not be null. The
// bell looks for the home screen at the moment of the click and does nothing when there is none.
EcranTaches::EcranTaches(Services services, QWidget *parent)
    : QWidget(parent), _services(services),
      _cloche(new Cloche(services.session->nonLues(), [this] {
          if (AccueilEtat *accueil = AccueilEtat::de(this))
              accueil->allerA(Onglet::alertes);
      })),
      _rangeeOnglets(new QWidget)
{
    setObjectName(QStringLiteral("ecranTaches"));
    setAutoFillBackground(true);
    QPalette fond = palette();
    fond.setColor(QPalette::Window, couleurs::page);
    setPalette(fond);

    _salutation = new Salutation;
    connect(_salutation, &QAbstractButton::clicked, this, [this] { _ouvrirCompte(); });
    // Installs the layout that _majEnTete later reads through layout(), so this comes before the
    // first call to it.
    auto *flux = new DispositionFlux(_rangeeOnglets, 8, 8);
    flux->setContentsMargins(0, 0, 0, 0);

    auto *chargeur = new Chargeur<Donnees>([this]() -> QCoro::Task<Donnees> { return _charger(); },
                                           [this](QWidget *parent, const Donnees &donnees, ChargeurEtat::Rechargement) {
                                               return _vueDonnees(parent, donnees);
                                           });
    _chargeur = chargeur;
    // When the loader holds no data, the previous _donnees is left alone, so the tab counts do not
    // drop to zero during that state.
    connect(chargeur, &ChargeurEtat::etatChange, this, [this, chargeur] {
        if (chargeur->donnees())
            _donnees = chargeur->donnees();
        _majEnTete();
    });

    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    // Tirer pour actualiser : F5 et le bouton d'actualisation relisent les tâches.
    _boutonActualiser = actionActualiser(this, FondEnTete::bleu, [this] { actualiser(); });
    auto *enTete = new EnTeteBleu(QStringLiteral("mes tâches"), {_boutonActualiser, _cloche}, {_salutation, _rangeeOnglets});
    enTete->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    colonne->addWidget(enTete);
    colonne->addWidget(chargeur, 1);

    connect(actualisation(), &Actualisation::declenche, this, &EcranTaches::actualiser);
    connect(_services.session, &Session::nonLuesChange, this, [this](qint64 nombre) { _cloche->definirNombre(nombre); });
    connect(_services.session, &Session::change, this, [this] { _majEnTete(); });
    // This first call creates the three tabs, with counts of zero since nothing is loaded yet.
    _majEnTete();
}

QList<OngletEnTete *> EcranTaches::ongletsEnTete() const
{
    // The tabs come back in the order they were created, which _majEnTete relies on to match them
    // with its labels by index.
    return _rangeeOnglets->findChildren<OngletEnTete *>(QString(), Qt::FindDirectChildrenOnly);
}

Vue EcranTaches::vue(const TravailCarte &travail, const std::optional<modeles::Moi> &moi)
{
    // A pending action decides alone, with no look at the user's rights. Without one, a work in
    // "impression" opens the print view only for a user who may "imprimer"; with no user the
    // result is the plain sheet.
    if (travail.action)
        return vuePourAction(travail.action->code);
    if (travail.statut == u"impression" && moi && moi->peut(QStringLiteral("imprimer")))
        return Vue::impression;
    if (travail.statut == u"pose_en_cours" && moi && moi->peut(QStringLiteral("poser")))
        return Vue::pose;
    return Vue::fiche;
}

void EcranTaches::choisirOnglet(OngletTaches onglet)
{
    // Set first, because both updates below read _onglet.
    _onglet = onglet;
    _majEnTete();
    _majListe();
}

void EcranTaches::actualiser()
{
    // Pendant une déconnexion, l'accueil vit encore un instant sans utilisateur : rien à relire.
    if (!_services.session->moi() || !_chargeur)
        return;
    _chargeur->recharger();
}

QCoro::Task<EcranTaches::Donnees> EcranTaches::_charger()
{
    const std::optional<modeles::Moi> &moi = _services.session->moi();
    // One of the two rights is enough. Without either, the machine list stays empty, and _majListe
    // then shows no grid.
    const bool machines = moi && (moi->peut(QStringLiteral("imprimer")) || moi->peut(QStringLiteral("etat_machines")));
    Orvane *orvane = _services.orvane;
    // Les deux demandes partent ensemble ; l'échec de l'une fait échouer le chargement.
    QCoro::Task<modeles::Taches> taches = orvane->taches();
    // QCoro tasks start running when they are called, so the machine request is already under way
    // before the first wait below. The optional stays empty for users who get no machines.
    std::optional<QCoro::Task<QList<Machine>>> liste;
    if (machines)
        liste.emplace(orvane->machines());
    Donnees donnees;
    donnees.taches = co_await std::move(taches);
    if (liste)
        donnees.machines = co_await std::move(*liste);
    co_return donnees;
}

void EcranTaches::_majEnTete()
{
    const std::optional<modeles::Moi> &moi = _services.session->moi();
    // Without a user the last greeting stays. The cast is needed because the member is declared as
    // a plain button; the constructor puts a Salutation in it.
    if (moi)
        static_cast<Salutation *>(_salutation)->definirTexte(QStringLiteral("Bonjour ") + moi->first_name
                                                             + QStringLiteral(" — ") + moi->role_nom.toLower());
    _cloche->definirNombre(_services.session->nonLues());

    qsizetype aFaire = 0, enCours = 0, fait = 0;
    if (_donnees) {
        // Leave requests count as things to do: 3 works and 2 requests give "à faire · 5".
        aFaire = _donnees->taches.a_faire.size() + _donnees->taches.conges_a_approuver.size();
        enCours = _donnees->taches.en_cours.size();
        fait = _donnees->taches.fait.size();
    }
    const QList<std::pair<OngletTaches, QString>> entetes{
        {OngletTaches::aFaire, QStringLiteral("à faire · ") + QString::number(aFaire)},
        {OngletTaches::enCours, QStringLiteral("en cours · ") + QString::number(enCours)},
        {OngletTaches::fait, QStringLiteral("fait · ") + QString::number(fait)},
    };
    const QList<OngletEnTete *> existants = ongletsEnTete();
    // The first call finds no tab and creates them; later ones find three and update in place.
    // This also spares the tab whose own click led here through choisirOnglet.
    if (existants.size() == entetes.size()) {
        // Mêmes onglets : seuls leurs libellés et l'actif changent.
        for (qsizetype i = 0; i < entetes.size(); ++i) {
            existants.at(i)->setText(entetes.at(i).second);
            existants.at(i)->definirActif(entetes.at(i).first == _onglet);
            existants.at(i)->updateGeometry();
        }
        // A label going from 9 to 10 changes its width, so the flow layout must drop its cached
        // positions.
        _rangeeOnglets->layout()->invalidate();
        return;
    }
    for (const auto &[onglet, libelle] : entetes) {
        // A plain copy for the callback to capture, since structured bindings cannot be captured
        // before C++20.
        const OngletTaches choisi = onglet;
        auto *entete = new OngletEnTete(libelle, onglet == _onglet, [this, choisi] { choisirOnglet(choisi); },
                                        _rangeeOnglets);
        _rangeeOnglets->layout()->addWidget(entete);
        entete->show();
    }
}

QWidget *EcranTaches::_vueDonnees(QWidget *parent, const Donnees &donnees)
{
    // Stored before _majListe runs, as that method reads only the member.
    _donnees = donnees;
    // True on the first load, or once the scroll area has been destroyed and its QPointer is null.
    // Otherwise the same widget is returned again, so the view is not replaced by a reload.
    if (!_defilement) {
        auto *contenu = new QWidget;
        _liste = contenu;
        _colonne = new QVBoxLayout(contenu);
        _colonne->setSpacing(0);
        // _majListe begins its placement by removing the last item, so the column must already end
        // with a stretch.
        _colonne->addStretch(1);
        _defilement = new ListeTaches(contenu, _colonne, parent);
    }
    _majListe();
    return _defilement;
}

void EcranTaches::_majListe()
{
    if (!_colonne || !_donnees)
        return;
    const modeles::Taches &taches = _donnees->taches;
    const QList<TravailCarte> &travaux = _onglet == OngletTaches::aFaire    ? taches.a_faire
                                         : _onglet == OngletTaches::enCours ? taches.en_cours
                                                                            : taches.fait;
    QList<QWidget *> vues;
    // The cards keep this callback, so it holds a guarded pointer: once the loader is gone, it
    // does nothing.
    const ChargeurEtat::Rechargement recharger = [garde = QPointer<ChargeurEtat>(_chargeur)]() -> QCoro::Task<> {
        if (garde)
            co_await garde->recharger();
    };

    // Les demandes de congé, sur « à faire » seulement ; une carte ouverte reste la même.
    QMap<qint64, QPointer<CarteCongeAApprouver>> gardees;
    if (_onglet == OngletTaches::aFaire) {
        for (const Conge &conge : taches.conges_a_approuver) {
            // Null for a request seen for the first time as well as for a card destroyed since;
            // both cases build a new card.
            QPointer<CarteCongeAApprouver> carte = _cartesConges.value(conge.id);
            if (carte)
                carte->maj(conge);
            else
                carte = new CarteCongeAApprouver(_services, conge, recharger, true);
            gardees.insert(conge.id, carte);
            vues.append(carte);
            vues.append(espace(12));
        }
    }
    // Requests no longer listed are forgotten here. On the other two tabs the map becomes empty,
    // so coming back to "à faire" builds new cards.
    _cartesConges = gardees;

    // With no work but one leave request, "à faire" is not empty and shows no message.
    if (travaux.isEmpty() && !(_onglet == OngletTaches::aFaire && !taches.conges_a_approuver.isEmpty())) {
        const QString message = _onglet == OngletTaches::aFaire
                                  ? QStringLiteral("Rien à faire pour le moment.\nLes nouvelles tâches arrivent ici.")
                                : _onglet == OngletTaches::enCours ? QStringLiteral("Aucun travail en cours qui vous concerne.")
                                                                   : QStringLiteral("Rien de terminé ces 7 derniers jours.");
        auto *vide = new Vide(message, QStringLiteral("check_circle"));
        vide->setObjectName(QStringLiteral("videTaches"));
        vues.append(vide);
    }

    const ModeCarte mode = modePour(_onglet);
    const Services services = _services;
    for (const TravailCarte &travail : travaux) {
        const qint64 id = travail.id;
        const TravailCarte copie = travail;
        auto *carte = new CarteTravail(travail, mode, {});
        // The click works on its own copy of the work, because a reload replaces the list that the
        // loop refers to. The view is chosen at the click, with the rights the user has then.
        connect(carte, &QAbstractButton::clicked, this, [this, services, id, copie] {
            ouvrirTravail(this, services, id, vue(copie, _services.session->moi()));
        });
        vues.append(carte);
        vues.append(espace(12));
    }

    // The grid follows the cards on each of the tabs, and keeps its widget as long as machines are
    // returned.
    if (!_donnees->machines.isEmpty()) {
        if (_grille)
            _grille->definirMachines(_donnees->machines);
        else
            _grille = new GrilleMachines(_services, _donnees->machines, recharger);
        vues.append(espace(8));
        vues.append(legendeSection(QStringLiteral("machines")));
        vues.append(espace(10));
        vues.append(_grille);
    } else if (_grille) {
        // Forgotten, so that a later load with machines starts from a new grid.
        _grille = nullptr;
    }

    // Le ressort reste dernier.
    delete _colonne->takeAt(_colonne->count() - 1);
    placerVues(_colonne, 0, vues);
    _colonne->addStretch(1);
}

void EcranTaches::_ouvrirCompte()
{
    // The callback carries its own copy of the services and so does not depend on this screen
    // still being there.
    const Services services = _services;
    afficherCompte(this, services, [services](QWidget *contexte) { ouvrirConges(contexte, services); });
}
