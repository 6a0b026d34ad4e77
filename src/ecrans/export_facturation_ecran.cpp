// L'écran de l'export de facturation : en-tête et onglets d'états, corps chargé par filtre
// (filtres, liste cochée, barre d'export), l'export et l'enregistrement du classeur.

#include "ecrans/export_facturation.h"

#include "api/orvane.h"
#include "bureau.h"
#include "navigation.h"
#include "outils/fichiers.h"
#include "outils/format.h"
#include "push.h"
#include "theme.h"
#include "widgets/champs.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"
#include "widgets/communs_ecrans.h"
#include "widgets/disposition_flux.h"
#include "widgets/navigateur.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

Q_DECLARE_LOGGING_CATEGORY(lcFacturation)

using modeles::TravailAFacturer;

namespace {

// The first string is the code kept in _etats and sent with the request, the second the label of
// the tab. The order matters: _majEnTete() pairs tab i with entry i.
const QList<std::pair<QString, QString>> etatsEnTete{
    {QStringLiteral("a_facturer"), QStringLiteral("à facturer")},
    {QStringLiteral("facture"), QStringLiteral("déjà facturés")},
    {QStringLiteral("en_cours"), QStringLiteral("en cours")},
};

QString jourCourt(QDate d)
{
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

// Le bouton des clients, dessiné comme un champ : icône, libellé et valeur, puis la croix
// qui vide le choix ou la flèche d'une liste.
class BoutonFiltre : public QAbstractButton
{
public:
    BoutonFiltre(std::function<void()> toucher, std::function<void()> vider, QWidget *parent = nullptr)
        : QAbstractButton(parent), _valeur(new LibelleElide({})),
          _vider(boutonIcone(QStringLiteral("close"), couleurs::texteGris, QStringLiteral("Tous les clients"), 20)),
          _fleche(new QLabel)
    {
        setObjectName(QStringLiteral("boutonClients"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setMinimumHeight(56);
        auto *ligne = new QHBoxLayout(this);
        ligne->setContentsMargins(12, 6, 6, 6);
        ligne->setSpacing(10);
        auto *icone = new QLabel;
        icone->setPixmap(iconeOrvane(QStringLiteral("people"), couleurs::texteGris).pixmap(22, 22));
        auto *textes = new QVBoxLayout;
        textes->setSpacing(0);
        QLabel *libelle = texteSimple(QStringLiteral("Clients"), 12, QFont::Normal, couleurs::texteGris, false);
        _valeur->setFont(policeOrvane(16));
        textes->addWidget(libelle);
        textes->addWidget(_valeur);
        _fleche->setPixmap(iconeOrvane(QStringLiteral("arrow_drop_down"), couleurs::texteGris).pixmap(24, 24));
        // Presses on the icon, the texts and the arrow go through to the button, so the field
        // reacts as a whole. The cross is left out because it must take its own click, which calls
        // vider without calling toucher.
        for (QWidget *w : {static_cast<QWidget *>(icone), static_cast<QWidget *>(libelle),
                           static_cast<QWidget *>(_valeur), static_cast<QWidget *>(_fleche)})
            w->setAttribute(Qt::WA_TransparentForMouseEvents);
        ligne->addWidget(icone);
        ligne->addLayout(textes, 1);
        ligne->addWidget(_vider);
        ligne->addWidget(_fleche);
        _vider->setObjectName(QStringLiteral("viderClients"));
        connect(_vider, &QToolButton::clicked, this, [vider = std::move(vider)] { vider(); });
        connect(this, &QAbstractButton::clicked, this, [toucher = std::move(toucher)] { toucher(); });
    }

    // The cross shows when there is a choice to clear, otherwise the arrow takes its place. The
    // button has no text of its own, so the accessible name has to carry the value for screen
    // readers.
    void definir(const QString &valeur, bool videable)
    {
        _valeur->definirTexte(valeur);
        setAccessibleName(QStringLiteral("Clients : ") + valeur);
        _vider->setVisible(videable);
        _fleche->setVisible(!videable);
    }
    QString valeur() const { return _valeur->texte(); }
    QToolButton *vider() const { return _vider; }

    QSize sizeHint() const override { return {300, 56}; }

protected:
    // QAbstractButton leaves painting to its subclasses, so the field draws its own background and
    // frame, under the child widgets. The half-pixel inset puts the 1 px line on whole pixels
    // instead of spreading it over two.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.setPen(QPen(hasFocus() ? couleurs::accent : couleurs::bordure, hasFocus() ? 2 : 1));
        p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }

private:
    LibelleElide *_valeur;
    QToolButton *_vider;
    QLabel *_fleche;
};

} // namespace

// Le corps chargé : filtres, liste (ou vide) dans une colonne défilante, barre d'export dessous.
// Il reste en place d'une relecture à l'autre du même filtre.
class EcranExportFacturation::Corps : public QWidget
{
public:
    Corps(EcranExportFacturation *ecran, QWidget *parent) : QWidget(parent), _ecran(ecran)
    {
        setObjectName(QStringLiteral("corpsExport"));
        auto *colonne = new QVBoxLayout(this);
        colonne->setContentsMargins(0, 0, 0, 0);
        colonne->setSpacing(0);

        _defilement = new QScrollArea;
        _defilement->setFrameShape(QFrame::NoFrame);
        _defilement->setWidgetResizable(true);
        _defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        _defilement->viewport()->setAutoFillBackground(false);
        auto *contenu = new QWidget;
        contenu->setAutoFillBackground(false);
        _colonne = new QVBoxLayout(contenu);
        _colonne->setContentsMargins(0, 12, 0, 24);
        _colonne->setSpacing(0);
        _defilement->setWidget(contenu);
        _defilement->installEventFilter(this);

        // Les filtres.
        _clients = new BoutonFiltre([e = ecran] { e->ouvrirChoixClients(); }, [e = ecran] { e->choisirClients({}); });
        // Une seule rangée de puces : « période… » ouvre le choix des jours, même déjà choisie.
        _periodes = new BoutonsChoix<Periode>(
            {{Periode::toutes, QStringLiteral("toutes dates")},
             {Periode::mois, QStringLiteral("ce mois")},
             {Periode::moisPrecedent, QStringLiteral("mois dernier")},
             {Periode::annee, QStringLiteral("cette année")},
             {Periode::autre, QStringLiteral("période…")}},
            {}, [e = ecran](const Periode &p) {
                // Periode::autre has no dates until days are picked, so its chip opens the choice
                // of days and the period changes later, in choisirPlage(). The other chips carry
                // enough to filter at once.
                if (p == Periode::autre)
                    e->ouvrirChoixPeriode();
                else
                    e->choisirPeriode(p);
            });
        _puces = _periodes;
        _puces->setObjectName(QStringLiteral("pucesPeriode"));
        _colonne->addWidget(new Section(
            QStringLiteral("filtres"),
            {_clients, _puces,
             texteSimple(QStringLiteral("Date d’un travail : livraison ou pose (à défaut, clôture ou création du travail)."),
                         13, QFont::Normal, couleurs::texteGris)},
            10));
        _colonne->addSpacing(12);

        // La liste, ou le vide.
        _vide = new Vide(QStringLiteral("Aucun travail pour ces filtres."), QStringLiteral("receipt"));
        _toutCocher = boutonTexte(QStringLiteral("tout cocher"));
        _toutCocher->setObjectName(QStringLiteral("toutCocher"));
        connect(_toutCocher, &QPushButton::clicked, this, [this] {
            QList<qint64> ids;
            for (const TravailAFacturer &t : _liste->modele()->travaux())
                ids.append(t.id);
            // If etatCoches() finds the whole list ticked, the click unticks it; in any other case
            // it ticks everything. maj() makes the same test to choose the button's label, so the
            // two conditions have to change together.
            _ecran->changerCoches(ids, etatCoches(ids, _ecran->coches()) != EtatCoches::coche);
        });
        _dejaExportes = texteSimple({}, 13, QFont::Normal, couleurs::texteGris);
        _dejaExportes->setObjectName(QStringLiteral("dejaExportes"));
        // The set of ticks belongs to the screen: a click in the list goes to changerCoches(), and
        // maj() sends the resulting set back into the model.
        _liste = new ListeFacturation([e = ecran](QList<qint64> ids, bool coche) { e->changerCoches(ids, coche); },
                                      [e = ecran](qint64 id) { ouvrirTravail(e, e->_services, id, Vue::fiche); });
        _section = new Section(QStringLiteral("travaux"), {_dejaExportes, _liste}, 4, _toutCocher);
        _colonne->addWidget(_vide);
        _colonne->addWidget(_section);
        _colonne->addStretch(1);
        colonne->addWidget(_defilement, 1);

        // La barre d'export, fixe sous la liste.
        _barre = new QFrame;
        _barre->setObjectName(QStringLiteral("barreExport"));
        _barre->setAutoFillBackground(true);
        QPalette blanc = _barre->palette();
        blanc.setColor(QPalette::Window, Qt::white);
        _barre->setPalette(blanc);
        // Les trois parts passent à la ligne quand la barre est étroite.
        auto *ligneBarre = new DispositionFlux(_barre, 12, 8);
        ligneBarre->setContentsMargins(16, 12, 16, 12);
        _resume = texteSimple({}, 15, QFont::Normal, couleurs::texteFonce, false);
        _resume->setObjectName(QStringLiteral("resumeExport"));
        _detail = new QCheckBox(QStringLiteral("avec détail par matière et prestation"));
        _detail->setObjectName(QStringLiteral("caseDetail"));
        _detail->setToolTip(QStringLiteral("Une ligne par matière ou prestation de chaque travail (« Impression sur bâche "
                                           "+ œillets »…), au lieu d’une ligne par travail"));
        connect(_detail, &QCheckBox::toggled, this, [e = ecran](bool coche) { e->definirDetail(coche); });
        _enregistrer = boutonContour(QStringLiteral("Enregistrer le fichier"));
        _enregistrer->setObjectName(QStringLiteral("enregistrerClasseur"));
        _enregistrer->setToolTip(QStringLiteral("Le classeur reçu n’a pas pu être enregistré : l’écrire à nouveau"));
        connect(_enregistrer, &QPushButton::clicked, this, [e = ecran] { e->enregistrerANouveau(); });
        _exporter = boutonRempli(QStringLiteral("Exporter en Excel"));
        _exporter->setObjectName(QStringLiteral("exporterExcel"));
        _exporter->setIcon(iconeOrvane(QStringLiteral("download"), Qt::white));
        connect(_exporter, &QPushButton::clicked, this, [e = ecran] { e->exporter(); });
        // La petite roue prend la place de l'icône pendant l'export.
        _roue = new Anneau(Qt::white, 16, 2, _exporter);
        // The ring is a child of the button outside any layout, so nothing places it: maj() moves
        // it by hand when it shows it.
        _roue->hide();
        ligneBarre->addWidget(_resume);
        ligneBarre->addWidget(_detail);
        ligneBarre->addWidget(_enregistrer);
        ligneBarre->addWidget(_exporter);
        auto *trait = separateur();
        colonne->addWidget(trait);
        // The bar goes into the outer column and not into _colonne, which scrolls; that is what
        // keeps it in view under a long list.
        colonne->addWidget(_barre);
    }

    // Must run before maj(), which reads the jobs back from the model. updateGeometry() tells the
    // layout that the list may now need another height, since the number of rows can change.
    void definirTravaux(const QList<TravailAFacturer> &travaux)
    {
        _liste->modele()->definir(travaux, _ecran->coches());
        _liste->updateGeometry();
    }

    // Redraws the whole body from the screen's state and the jobs in the model. It loads nothing
    // and changes no filter or tick, so it can be called again after each change.
    void maj()
    {
        // Les filtres.
        const ClientsChoisis &clients = _ecran->clients();
        QString valeur = QStringLiteral("tous les clients");
        // Up to three clients are named, joined by commas; from the fourth on the field shows a
        // count, such as "4 clients". An empty choice keeps "tous les clients" and hides the
        // cross.
        if (!clients.isEmpty() && clients.size() <= 3) {
            QStringList noms;
            for (const auto &[id, nom] : clients)
                noms.append(nom);
            valeur = noms.join(QStringLiteral(", "));
        } else if (clients.size() > 3) {
            valeur = QString::number(clients.size()) + QStringLiteral(" clients");
        }
        _clients->definir(valeur, !clients.isEmpty());
        const Periode p = _ecran->periode();
        _periodes->definirChoisis({p});
        const std::optional<PlageDates> plage = _ecran->_dates();
        // The dates appear on the chip when the free period is the current one and has days, for
        // example "du 03/02/2025 au 14/02/2025". Under any other period the chip goes back to its
        // first text.
        const QString libelleAutre = p == Periode::autre && plage
                                         ? QStringLiteral("du ") + jourCourt(plage->debut) + QStringLiteral(" au ")
                                               + jourCourt(plage->fin)
                                         : QStringLiteral("période…");
        // Takes the last chip to be Periode::autre, as in the list given to BoutonsChoix in the
        // constructor. A choice added after it would receive this text instead.
        if (!_periodes->puces().isEmpty())
            _periodes->puces().last()->setText(libelleAutre);

        // La liste.
        const QList<TravailAFacturer> &travaux = _liste->modele()->travaux();
        _liste->modele()->definirCoches(_ecran->coches());
        _vide->setVisible(travaux.isEmpty());
        _section->setVisible(!travaux.isEmpty());
        _section->titre()->setText(QStringLiteral("travaux · ") + QString::number(travaux.size()));
        QList<qint64> ids;
        qsizetype exportes = 0;
        for (const TravailAFacturer &t : travaux) {
            ids.append(t.id);
            exportes += t.exporte_facturation_le ? 1 : 0;
        }
        _toutCocher->setText(!ids.isEmpty() && etatCoches(ids, _ecran->coches()) == EtatCoches::coche
                                 ? QStringLiteral("tout décocher")
                                 : QStringLiteral("tout cocher"));
        // The note describes the default set by _charger(), which leaves stamped jobs unticked.
        // The user may still tick them by hand, and the note stays.
        _dejaExportes->setVisible(exportes > 0);
        _dejaExportes->setText(Format::pluriel(exportes, QStringLiteral("travail déjà exporté"),
                                               QStringLiteral("travaux déjà exportés"))
                               + QStringLiteral(" : ") + (exportes == 1 ? QStringLiteral("non coché") : QStringLiteral("non cochés"))
                               + QStringLiteral(" d’office."));

        // La barre.
        qsizetype coches = 0, sansMontant = 0;
        double somme = 0;
        // Tells a total of zero from no total at all: a ticked job with an amount of 0 shows a
        // sum, while jobs without an amount show just their number.
        bool montant = false;
        // Counts the ticks of listed jobs, as exporter() does, so the summary announces what will
        // be sent. With three jobs ticked at 100, 50 and no amount, coches is 3, somme 150 and
        // sansMontant 1.
        for (const TravailAFacturer &t : travaux) {
            if (!_ecran->coches().contains(t.id))
                continue;
            ++coches;
            if (const auto m = montantFacturation(t)) {
                somme += *m;
                montant = true;
            } else {
                ++sansMontant;
            }
        }
        QStringList resume;
        if (coches == 0) {
            resume.append(QStringLiteral("Aucun travail coché"));
        } else {
            resume.append(Format::pluriel(coches, QStringLiteral("travail coché"), QStringLiteral("travaux cochés")));
            if (montant)
                resume.append(Format::montant(somme));
            if (sansMontant > 0)
                resume.append(QString::number(sansMontant) + QStringLiteral(" sans montant"));
        }
        _resume->setText(resume.join(QStringLiteral(" · ")));
        const bool occupe = _ecran->occupe();
        _detail->setEnabled(!occupe);
        {
            // Without the blocker, a change made here would emit toggled, and definirDetail()
            // could call maj() again from inside this run.
            const QSignalBlocker bloque(_detail);
            _detail->setChecked(_ecran->detail());
        }
        _exporter->setEnabled(!occupe && coches > 0);
        _exporter->setText(occupe ? QStringLiteral("Export…") : QStringLiteral("Exporter en Excel"));
        _exporter->setIcon(occupe ? QIcon() : iconeOrvane(QStringLiteral("download"), Qt::white));
        _roue->setVisible(occupe);
        if (occupe) {
            // The text must be set before it is measured. With a button 200 wide and a text of 60,
            // the text starts at 70 and the ring at 46; being 16 wide, it ends at 62. std::max
            // keeps the ring 4 px inside a button too narrow for this.
            const int texte = _exporter->fontMetrics().horizontalAdvance(_exporter->text());
            _roue->move(std::max(4, (_exporter->width() - texte) / 2 - 24), (_exporter->height() - 16) / 2);
        }
        _enregistrer->setVisible(!_ecran->classeurEnAttente().isEmpty());
        _enregistrer->setEnabled(!occupe);
    }

    // An enclosing class has no special access to the private members of a nested one, so the
    // widgets that the screen's accessors return have to be public here.
    ListeFacturation *_liste;
    BoutonFiltre *_clients;
    BoutonsChoix<Periode> *_periodes;
    QWidget *_puces;
    QPushButton *_toutCocher;
    QPushButton *_exporter;
    QPushButton *_enregistrer;
    QCheckBox *_detail;
    QLabel *_resume;
    Anneau *_roue;

protected:
    bool eventFilter(QObject *objet, QEvent *event) override
    {
        // Au plus 1000 de large, centré.
        if (objet == _defilement && event->type() == QEvent::Resize) {
            const int l = _defilement->viewport()->width();
            // Splits the width beyond 1000 between the two sides: a viewport of 1400 gives margins
            // of 200, one of 900 gives 0.
            const int cote = l > 1000 ? (l - 1000) / 2 : 0;
            _colonne->setContentsMargins(cote, 12, cote, 24);
        }
        return QWidget::eventFilter(objet, event);
    }

private:
    EcranExportFacturation *_ecran;
    QScrollArea *_defilement;
    QVBoxLayout *_colonne;
    Vide *_vide;
    Section *_section;
    QLabel *_dejaExportes;
    QFrame *_barre;
};

// ---------------------------------------------------------------------------
// EcranExportFacturation

std::optional<PlageDates> EcranExportFacturation::dates(Periode periode, QDate aujourdhui,
                                                        std::optional<PlageDates> choisie)
{
    // Today comes in as a parameter, so the result depends on the arguments alone. For 15/03/2025,
    // mois gives 01/03 to 15/03, moisPrecedent 01/02 to 28/02 and annee 01/01 to 15/03. No value
    // means no limit on dates.
    const QDate premier(aujourdhui.year(), aujourdhui.month(), 1);
    switch (periode) {
    case Periode::toutes:
        return std::nullopt;
    case Periode::mois:
        return PlageDates{premier, aujourdhui};
    case Periode::moisPrecedent:
        // Going back from the first of the month avoids counting days: one day less is the last
        // day of the previous month, whatever its length. In January, addMonths(-1) also moves to
        // December of the year before.
        return PlageDates{premier.addMonths(-1), premier.addDays(-1)};
    case Periode::annee:
        return PlageDates{QDate(aujourdhui.year(), 1, 1), aujourdhui};
    case Periode::autre:
        return choisie;
    }
    return std::nullopt;
}

// Gives "Facturation 2025-03-15.xlsx" for several clients, and "Facturation détaillée Client A
// 2025-03-15.xlsx" for a detailed export of jobs that share one client.
QString EcranExportFacturation::nomExport(const QList<TravailAFacturer> &travaux, bool detail, QDate aujourdhui)
{
    QString nom = QStringLiteral("Facturation");
    if (detail)
        nom += QStringLiteral(" détaillée");
    // Clients are compared by the text in t.client, the same text that goes into the name. The
    // test on isEmpty() matters: all_of is true for an empty list, and first() needs an element.
    const bool unSeul = !travaux.isEmpty() && std::all_of(travaux.cbegin(), travaux.cend(), [&](const TravailAFacturer &t) {
        return t.client == travaux.first().client;
    });
    if (unSeul)
        nom += u' ' + travaux.first().client;
    return nom + u' ' + aujourdhui.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".xlsx");
}

EcranExportFacturation::EcranExportFacturation(Services services, bool integre, QWidget *parent)
    : QWidget(parent), _services(services), _integre(integre)
{
    setObjectName(QStringLiteral("ecranExportFacturation"));
    setAutoFillBackground(true);
    QPalette fond = palette();
    fond.setColor(QPalette::Window, couleurs::page);
    setPalette(fond);

    QList<QWidget *> actions;
    // This button is built before the loader exists, so the function looks at _chargeur when it is
    // clicked and not now.
    actions.append(actionActualiser(this, FondEnTete::bleu, [this] {
        if (_chargeur)
            _chargeur->recharger();
    }));
    if (!_integre) {
        QToolButton *fermer = boutonIcone(QStringLiteral("close"), Qt::white, QStringLiteral("Fermer"));
        fermer->setObjectName(QStringLiteral("fermer"));
        connect(fermer, &QToolButton::clicked, this, [this] { Navigateur::fermer(this); });
        actions.append(fermer);
    }

    auto *rangee = new QWidget;
    auto *ligne = new QHBoxLayout(rangee);
    ligne->setContentsMargins(0, 0, 0, 0);
    ligne->setSpacing(8);
    for (const auto &[code, libelle] : etatsEnTete) {
        auto *onglet = new OngletEnTete(libelle, _etats.contains(code), [this, code = code] { basculerEtat(code); });
        _onglets.append(onglet);
        ligne->addWidget(onglet);
    }
    ligne->addStretch(1);
    rangee->setAutoFillBackground(false);
    auto *defilement = new QScrollArea;
    defilement->setFrameShape(QFrame::NoFrame);
    defilement->setWidgetResizable(true);
    defilement->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Sans barre visible : elle couvrirait les puces ; la rangée défile à la molette.
    defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    defilement->setWidget(rangee);
    defilement->setAutoFillBackground(false);
    defilement->viewport()->setAutoFillBackground(false);
    // Measured once the tabs are in the row, or the hint would be too small. Without a fixed
    // height the scroll area could claim more room than one row of tabs.
    defilement->setFixedHeight(rangee->sizeHint().height() + 2);

    // The first function fetches the jobs, the second turns them into a widget, and the key names
    // the filter they belong to. While _corps is set, the second refills the existing body, so a
    // reload keeps the same widgets. After a change of filter _corps is null and a new one is
    // made.
    auto *chargeur = new Chargeur<QList<TravailAFacturer>>(
        [this]() { return _charger(); },
        [this](QWidget *parent, const QList<TravailAFacturer> &travaux, ChargeurEtat::Rechargement) -> QWidget * {
            _travaux = travaux;
            if (!_corps)
                _corps = new Corps(this, parent);
            _corps->definirTravaux(travaux);
            _corps->maj();
            return _corps;
        },
        _identite());
    _chargeur = chargeur;

    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(new EnTeteBleu(
        QStringLiteral("export"), actions,
        {texteSimple(QStringLiteral("Préparation de la facturation : cochez les travaux, puis exportez-les en Excel."), 15,
                     QFont::Light, QColor(Qt::white)),
         defilement}));
    colonne->addWidget(chargeur, 1);

    // The shared refresh signal reloads the jobs under the same key, so the body stays and
    // _charger() keeps the ticks of jobs still listed. exporter() raises this signal too.
    connect(actualisation(), &Actualisation::declenche, this, [this] {
        if (_chargeur)
            _chargeur->recharger();
    });
}

// The relative periods are worked out from today's date at each call, so the bounds move on with
// the day while _periode stays the same.
std::optional<PlageDates> EcranExportFacturation::_dates() const
{
    return dates(_periode, QDate::currentDate(), _choisie);
}

// Two filters with the same text count as the same request. The states are sorted, so the order of
// clicks on the tabs doesn't matter. Example: "a_facturer,facture|12|2025-03-01~2025-03-15"; with
// no client and no dates, "a_facturer||".
QString EcranExportFacturation::_identite() const
{
    QStringList etats = _etats;
    etats.sort();
    QStringList clients;
    for (const auto &[id, nom] : _clients)
        clients.append(QString::number(id));
    const std::optional<PlageDates> plage = _dates();
    const QString jours = plage ? plage->debut.toString(Qt::ISODate) + u'~' + plage->fin.toString(Qt::ISODate) : QString();
    return etats.join(u',') + u'|' + clients.join(u',') + u'|' + jours;
}

// Fetches the jobs for the current filter and settles the ticks before the loader shows them. The
// filter is read before the wait, since it can change while the request runs.
QCoro::Task<QList<TravailAFacturer>> EcranExportFacturation::_charger()
{
    QPointer<EcranExportFacturation> moi(this);
    // The number of the filter at departure. _filtrer() raises it when the key changes, so a
    // different number after the wait means the answer comes too late to touch the ticks.
    const quint64 version = _versionFiltres;
    const std::optional<PlageDates> plage = _dates();
    QList<qint64> clients;
    for (const auto &[id, nom] : _clients)
        clients.append(id);
    QList<TravailAFacturer> travaux = co_await _services.orvane->travauxAFacturer(
        plage ? std::optional(plage->debut) : std::nullopt, plage ? std::optional(plage->fin) : std::nullopt, clients,
        _etats);
    // Une réponse d'un filtre déjà remplacé ne touche pas aux cases : le chargeur l'écartera.
    if (!moi || version != _versionFiltres)
        co_return travaux;
    QSet<qint64> listes;
    for (const TravailAFacturer &t : travaux)
        listes.insert(t.id);
    // A job that has left the list loses its tick, so it doesn't come back ticked if a later
    // reload lists it again.
    _coches.intersect(listes);
    // The default ticks are set at the first load of a filter and not at reloads, which would undo
    // the user's choices. Say jobs 1, 2 and 3 arrive, 3 already exported: 1 and 2 are ticked. If
    // the user unticks 2, a reload leaves 1 alone ticked, and a job 4 that appears then starts
    // unticked.
    if (!_defautsAppliques) {
        for (const TravailAFacturer &t : travaux)
            if (!t.exporte_facturation_le)
                _coches.insert(t.id);
    }
    // Not reached when the request throws or the filter has changed, so the defaults still wait
    // for the first answer that counts.
    _defautsAppliques = true;
    co_return travaux;
}

// Changes of state, period and clients go through here. changement has to run first, because the
// identity is computed from the new values. A new identity means a new load, for which the ticks
// and the defaults start over.
void EcranExportFacturation::_filtrer(const std::function<void()> &changement)
{
    changement();
    _coches.clear();
    _defautsAppliques = false;
    _majEnTete();
    const QString identite = _identite();
    if (_chargeur && _chargeur->cle().toString() != identite) {
        // Raised before the key changes, so that a load started by the new key notes the new
        // number, while one still running for the old key finds it different.
        ++_versionFiltres;
        // Le corps de l'ancien filtre s'en va avec lui ; le nouveau en fera un autre.
        _corps = nullptr;
        _chargeur->definirCle(identite);
    } else {
        _majCorps();
    }
}

void EcranExportFacturation::basculerEtat(const QString &code)
{
    _filtrer([this, code] {
        // Works on a copy so that an empty result can be dropped: with "a_facturer" alone chosen,
        // a click on it empties the copy and _etats stays as it was.
        QStringList copie = _etats;
        if (copie.contains(code))
            copie.removeAll(code);
        else
            copie.append(code);
        // Le dernier état choisi reste choisi.
        if (!copie.isEmpty())
            _etats = copie;
    });
}

void EcranExportFacturation::choisirPeriode(Periode periode)
{
    if (periode == Periode::autre)
        return;
    _filtrer([this, periode] { _periode = periode; });
}

void EcranExportFacturation::choisirPlage(PlageDates plage)
{
    _filtrer([this, plage] {
        _choisie = plage;
        _periode = Periode::autre;
    });
}

void EcranExportFacturation::choisirClients(ClientsChoisis clients)
{
    _filtrer([this, clients = std::move(clients)] { _clients = clients; });
}

void EcranExportFacturation::changerCoches(const QList<qint64> &ids, bool coche)
{
    // Ticks aren't part of the filter's identity, so nothing is reloaded. Ticking an id twice or
    // removing an absent one has no effect on the set.
    for (const qint64 id : ids) {
        if (coche)
            _coches.insert(id);
        else
            _coches.remove(id);
    }
    _majCorps();
}

void EcranExportFacturation::definirDetail(bool detail)
{
    // The request and the file name already carry the option chosen at the start of the export, so
    // a change is refused until it is over.
    if (_occupe)
        return;
    _detail = detail;
    _majCorps();
}

void EcranExportFacturation::_majEnTete()
{
    for (qsizetype i = 0; i < _onglets.size(); ++i)
        _onglets.at(i)->definirActif(_etats.contains(etatsEnTete.at(i).first));
}

void EcranExportFacturation::_majCorps()
{
    // There is no body before the first answer, nor after a change of filter until the new jobs
    // arrive. The state is kept meanwhile, and the new body reads it in maj().
    if (_corps)
        _corps->maj();
}

QList<TravailAFacturer> EcranExportFacturation::listes() const
{
    // Reads the jobs shown on screen. Between two filters there is no body and so no jobs, which
    // makes exporter() stop without sending anything.
    return _corps ? _corps->_liste->modele()->travaux() : QList<TravailAFacturer>{};
}

ListeFacturation *EcranExportFacturation::liste() const
{
    // As with the accessors below, null while there is no body. A change of filter brings a new
    // body with new widgets, so the pointer shouldn't be kept across one.
    return _corps ? _corps->_liste : nullptr;
}
QAbstractButton *EcranExportFacturation::boutonClients() const
{
    return _corps ? _corps->_clients : nullptr;
}
QAbstractButton *EcranExportFacturation::boutonViderClients() const
{
    return _corps ? _corps->_clients->vider() : nullptr;
}
QPushButton *EcranExportFacturation::boutonToutCocher() const
{
    return _corps ? _corps->_toutCocher : nullptr;
}
QPushButton *EcranExportFacturation::boutonExporter() const
{
    return _corps ? _corps->_exporter : nullptr;
}
QPushButton *EcranExportFacturation::boutonEnregistrer() const
{
    return _corps ? _corps->_enregistrer : nullptr;
}
QCheckBox *EcranExportFacturation::caseDetail() const
{
    return _corps ? _corps->_detail : nullptr;
}
QLabel *EcranExportFacturation::resume() const
{
    return _corps ? _corps->_resume : nullptr;
}
QWidget *EcranExportFacturation::puces() const
{
    return _corps ? _corps->_puces : nullptr;
}
QWidget *EcranExportFacturation::corps() const
{
    return _corps;
}

QCoro::Task<> EcranExportFacturation::ouvrirChoixClients()
{
    QPointer<EcranExportFacturation> moi(this);
    const ClientsChoisis actuels = _clients;
    const Services services = _services;
    // Everything is captured by value, so the form can be built without reaching back into this
    // screen.
    ConstructeurVue constructeur = [services, actuels](QWidget *parent) -> QWidget * {
        return new ChoixClients(services, actuels, parent);
    };
    QVariant valeur;
    try {
        valeur = co_await afficherFormulaire(this, constructeur);
    } catch (...) {
        if (moi)
            afficherErreur(this);
        co_return;
    }
    // An invalid value means the form was closed without an answer. An empty choice is a valid
    // value and goes on, which clears the client filter.
    if (!moi || !valeur.isValid())
        co_return;
    choisirClients(valeur.value<ClientsChoisis>());
}

QCoro::Task<> EcranExportFacturation::ouvrirChoixPeriode()
{
    QPointer<EcranExportFacturation> moi(this);
    const QDate aujourdhui = QDate::currentDate();
    // The dialog opens on the range in force. With no limit on dates it opens on the current month
    // up to today.
    const PlageDates initiale =
        _dates().value_or(PlageDates{QDate(aujourdhui.year(), aujourdhui.month(), 1), aujourdhui});
    std::optional<PlageDates> plage;
    try {
        plage = co_await choisirPlageDates(this, QStringLiteral("Travaux livrés ou posés du… au…"),
                                           QDate(aujourdhui.year() - 5, 1, 1), QDate(aujourdhui.year() + 1, 12, 31),
                                           initiale);
    } catch (...) {
        if (moi)
            afficherErreur(this);
        co_return;
    }
    if (!moi)
        co_return;
    // Le choix refermé sans période laisse la puce telle quelle.
    _majCorps();
    if (plage)
        choisirPlage(*plage);
}

// Writes the workbook and reports the outcome itself; the result says whether the file was
// written. The parameters are taken by value because enregistrerANouveau() passes _enAttente and
// _nomEnAttente, which are cleared or replaced in here. nombre is 0 for a retry, and the messages
// then leave the count out.
QCoro::Task<bool> EcranExportFacturation::_enregistrer(QByteArray octets, QString nom, qsizetype nombre)
{
    QPointer<EcranExportFacturation> moi(this);
    try {
        const QString chemin = co_await exporterFichier(*_services.lanceur, octets, nom, QStringLiteral("Facturation"));
        if (moi) {
            _enAttente.clear();
            _nomEnAttente.clear();
            QString texte = nombre > 0 ? Format::pluriel(nombre, QStringLiteral("travail exporté"), QStringLiteral("travaux exportés"))
                                       : QStringLiteral("Classeur enregistré");
            texte += QStringLiteral(" : ") + QFileInfo(chemin).fileName() + QStringLiteral(" dans ")
                     + nomDuDossier(*_services.lanceur, chemin) + u'.';
            afficherMessage(this, texte);
        }
        co_return true;
    } catch (...) {
        qCWarning(lcFacturation) << "classeur reçu mais non enregistré";
        if (!moi)
            co_return false;
        // Le serveur a déjà marqué ces travaux exportés : le classeur est gardé pour un nouvel essai.
        _enAttente = octets;
        _nomEnAttente = nom;
        QString raison;
        try {
            // Throws the current exception again to sort it by type: a file error gives its own
            // message, anything else goes through messageErreur(). This works because the code is
            // still inside the handler.
            throw;
        } catch (const ErreurFichier &erreur) {
            raison = erreur.message();
        } catch (...) {
            raison = messageErreur(std::current_exception());
        }
        QString texte = nombre > 0 ? Format::pluriel(nombre, QStringLiteral("travail exporté"), QStringLiteral("travaux exportés"))
                                         + QStringLiteral(", mais le fichier n’a pas pu être enregistré")
                                   : QStringLiteral("Le fichier n’a pas pu être enregistré");
        texte += QStringLiteral(" (") + raison + QStringLiteral("). Touchez « Enregistrer le fichier » pour réessayer.");
        afficherMessage(this, texte, true);
        co_return false;
    }
}

// Runs in two stages that can fail apart: the workbook is fetched, then _enregistrer() writes it.
// A failure in the first leaves the ticks alone for another try; after the second they start over,
// written or not.
QCoro::Task<> EcranExportFacturation::exporter()
{
    if (_occupe)
        co_return;
    QList<TravailAFacturer> choisis;
    // The selection is copied before the wait: ticks changed during the export affect neither the
    // ids sent nor the file name.
    for (const TravailAFacturer &t : listes())
        if (_coches.contains(t.id))
            choisis.append(t);
    if (choisis.isEmpty())
        co_return;
    QPointer<EcranExportFacturation> moi(this);
    const QString nom = nomExport(choisis, _detail, QDate::currentDate());
    QList<qint64> ids;
    for (const TravailAFacturer &t : choisis)
        ids.append(t.id);
    // Set before the first wait, so a second click during the export stops at the test above.
    _occupe = true;
    _majCorps();
    QByteArray octets;
    bool recu = false;
    try {
        octets = co_await _services.orvane->exporterFacturation(ids, _detail);
        recu = true;
    } catch (...) {
        if (moi)
            afficherErreur(this);
    }
    if (recu && moi) {
        co_await _enregistrer(octets, nom, choisis.size());
        if (moi) {
            // Exportés sur le serveur, que le fichier soit écrit ou non : la liste repart des tampons.
            _coches.clear();
            // Both resets have to come before declencher(): the reload it starts goes through
            // _charger(), which then applies the default ticks afresh and leaves out the jobs that
            // carry an export stamp.
            _defautsAppliques = false;
            _occupe = false;
            _majCorps();
            actualisation()->declencher();
        }
    }
    if (!moi)
        co_return;
    _occupe = false;
    _majCorps();
}

// Writes the waiting workbook again without asking the server for another export. Afterwards maj()
// decides from _enAttente whether the retry button stays.
QCoro::Task<> EcranExportFacturation::enregistrerANouveau()
{
    if (_occupe || _enAttente.isEmpty())
        co_return;
    QPointer<EcranExportFacturation> moi(this);
    _occupe = true;
    _majCorps();
    co_await _enregistrer(_enAttente, _nomEnAttente, 0);
    if (!moi)
        co_return;
    _occupe = false;
    _majCorps();
}
