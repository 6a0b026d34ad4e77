/*
 * Decides who may edit delivery notes, lists a job's notes with edit, print and create buttons,
 * and runs the form behind them. An edit goes from the section's button through a coroutine that
 * opens the form, waits for the stored note, prints it, then calls the reload callback. The
 * section is rebuilt from its copy of the job on each update or session change, while the form
 * keeps its choices in a few fields and pushes them back to its widgets after each change. Widgets
 * can be destroyed while a coroutine waits, so the code holds guarded pointers across waits and
 * tests them afterwards.
 */
#include "widgets/bons_livraison.h"

#include "api/orvane.h"
#include "outils/format.h"
#include "session.h"
#include "theme.h"
#include "widgets/champs.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"
#include "widgets/documents_brief.h"
#include "widgets/en_place.h"
#include "widgets/sections_travail_p.h"
#include "widgets/texte_extensible.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The job statuses in which a note may be created or changed. The status alone is not enough:
// peutEditerBonLivraison also asks for the "editer_bl" right.
const QSet<QString> statutsEditables{QStringLiteral("finition"), QStringLiteral("livraison_pose"),
                                     QStringLiteral("pose_en_cours"), QStringLiteral("a_facturer"),
                                     QStringLiteral("facture")};

// These two values serve both as the state of the content choice and as the "contenu" field sent
// on saving, so changing one changes the request too.
const QString contenuElements = QStringLiteral("elements");
const QString contenuBloc = QStringLiteral("bloc");

QToolButton *boutonPrimaire(const QString &icone, const QString &infobulle)
{
    auto *bouton = boutonIcone(icone, couleurs::primaire, infobulle, 22);
    bouton->setAutoRaise(true);
    return bouton;
}

// Un nombre entier tapé (« 3 », « 1 200 ») ; aucun pour un texte vide, illisible ou décimal.
std::optional<qint64> entierLu(const QString &texte)
{
    // floor(x) != x rejects decimals: 2.5 gives 2, which differs, so there is no value, while 1200
    // passes. It also rejects NaN, which differs from everything. The 1e15 bound stays below 2^53,
    // where a double still holds every integer exactly, so the cast to qint64 loses nothing.
    const std::optional<double> valeur = Format::lire(texte);
    if (!valeur || std::floor(*valeur) != *valeur || std::abs(*valeur) > 1e15)
        return std::nullopt;
    return qint64(*valeur);
}

// Counts the elements attached to one point of sale, to show beside its check box. A point without
// elements gives 0.
qsizetype nombreElementsDuPoint(const modeles::Travail &travail, qint64 point)
{
    return std::count_if(travail.elements.cbegin(), travail.elements.cend(),
                         [point](const modeles::ElementTravail &e) { return e.point_de_vente == point; });
}

QDateTime debutDuJour(const QDate &jour)
{
    // The form stores plain dates but the date fields take a QDateTime. startOfDay gives the first
    // valid moment of the day, even where a clock change skips midnight.
    return jour.startOfDay();
}

} // namespace

// ---------------------------------------------------------------------------
// Règles

bool peutEditerBonLivraison(const modeles::Moi &moi, const modeles::Travail &travail)
{
    return moi.peut(QStringLiteral("editer_bl")) && statutsEditables.contains(travail.statut);
}

// Maps each point of sale to the numbers of the notes that carry it; a point on no note has no
// key, which callers test with contains(). The list is walked backwards, so with notes N1, N2, N3
// in the job and a point on N1 and N3, that point gets "N3, N1". The form passes the note being
// edited as sauf to leave it out.
QMap<qint64, QStringList> pointsDejaLivres(const modeles::Travail &travail,
                                           const std::optional<modeles::BonLivraison> &sauf)
{
    QMap<qint64, QStringList> livres;
    for (auto bon = travail.bons_livraison.crbegin(); bon != travail.bons_livraison.crend(); ++bon) {
        if (sauf && bon->id == sauf->id)
            continue;
        for (const qint64 point : bon->points_de_vente)
            livres[point].append(bon->numero);
    }
    return livres;
}

QString resumeBonLivraison(const modeles::Travail &travail, const modeles::BonLivraison &bon)
{
    // Without a split by point of sale the summary depends only on the note's content: designation
    // and quantity for a block, a fixed phrase otherwise.
    if (!travail.par_point_de_vente) {
        if (bon.enBloc())
            return QStringLiteral("en bloc : ") + bon.designation + QStringLiteral(" × ") + Format::nombre(double(bon.quantite));
        return QStringLiteral("détail des éléments");
    }
    QStringList noms;
    // Going through the job's points rather than the note's ids puts the names in job order and
    // drops ids the job no longer has. With points A(1), B(2), C(3) and a note holding 3, 1 and 9,
    // the list is "A, C" and the count is 2.
    for (const modeles::PointDeVente &point : travail.points_de_vente) {
        if (bon.points_de_vente.contains(point.id))
            noms.append(point.nom);
    }
    return Format::pluriel(noms.size(), QStringLiteral("point")) + QStringLiteral(" de vente : ") + noms.join(QStringLiteral(", "));
}

// ---------------------------------------------------------------------------
// Routines

QCoro::Task<bool> editerBonLivraison(QWidget *contexte, Services services, modeles::Travail travail,
                                     std::optional<modeles::BonLivraison> bon)
{
    // The form stays open for an unknown time and the context may be destroyed meanwhile. This
    // guarded pointer then turns null, and the check after the wait stops before printing on a
    // dead widget.
    QPointer<QWidget> vue(contexte);
    // Nommé avant l'attente : GCC 12 détruit mal les temporaires passés à une coroutine.
    ConstructeurVue formulaire = [services, travail, bon](QWidget *parent) {
        return new FormulaireBonLivraison(services, travail, bon, parent);
    };
    const QVariant valeur = co_await afficherFormulaire(contexte, std::move(formulaire));
    // A form closed without a stored note yields a value that does not convert, so the result is
    // false and the section does not reload. True is returned only after printing has finished, so
    // the caller's reload comes last.
    if (!valeur.canConvert<modeles::BonLivraison>() || !vue)
        co_return false;
    modeles::BonLivraison enregistre = valeur.value<modeles::BonLivraison>();
    co_await imprimerBonLivraison(vue, services, std::move(enregistre));
    co_return true;
}

QCoro::Task<> imprimerBonLivraison(QWidget *contexte, Services services, modeles::BonLivraison bon)
{
    Orvane *orvane = services.orvane;
    // The reader lambda runs later, so it captures its own copy of the address and the service
    // pointer rather than a reference to the note.
    const QString url = bon.url;
    DocumentAImprimer document{
        .lire = [orvane, url] { return orvane->fichier(url); },
        .nom = bon.nom_fichier,
        .sujet = QStringLiteral("Bon de livraison ") + bon.numero,
        .textePreparation = QStringLiteral("Préparation du bon de livraison…"),
        .texteOuvert = QStringLiteral("Bon de livraison ouvert dans le lecteur PDF : imprimez-le (Ctrl+P, ou ⌘P sur Mac)."),
    };
    co_await imprimerDocument(contexte, services, std::move(document));
}

// ---------------------------------------------------------------------------
// Section

SectionBonsLivraison::SectionBonsLivraison(Services services, modeles::Travail travail,
                                           std::function<QCoro::Task<>()> recharger, QWidget *parent)
    : QWidget(parent), _services(services), _travail(std::move(travail)), _recharger(std::move(recharger)),
      _contenu(new QWidget)
{
    setObjectName(QStringLiteral("sectionBonsLivraison"));
    auto *disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    // _contenu is created once and stays in the section for good; _construire only replaces what
    // is inside it.
    disposition->addWidget(new Section(QStringLiteral("bons de livraison"), {_contenu}));
    if (_services.session)
        connect(_services.session, &Session::change, this, [this] { _construire(); });
    _construire();
}

// Someone without the editing right still sees the section once the job has a note, because
// printing a listed note needs no right. With no note, it shows only to a person who could create
// one.
bool SectionBonsLivraison::visible(const std::optional<modeles::Moi> &moi, const modeles::Travail &travail)
{
    return !travail.bons_livraison.isEmpty() || (moi && peutEditerBonLivraison(*moi, travail));
}

// Takes a freshly read job and rebuilds at once. Widget pointers obtained earlier from
// boutonModifier or boutonImprimer must not be kept across this call.
void SectionBonsLivraison::maj(modeles::Travail travail)
{
    _travail = std::move(travail);
    _construire();
}

void SectionBonsLivraison::_construire()
{
    // Tout est refait à chaque relecture et notification de la session : on repart d'une
    // colonne vide. Les lignes ne tiennent rien qui dure : les routines partent de la fiche.
    delete _contenu->layout();
    // Détachées tout de suite, détruites plus tard : la notification peut venir du clic d'un
    // des boutons de la colonne.
    for (QWidget *ancien : _contenu->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        ancien->hide();
        ancien->setParent(nullptr);
        ancien->deleteLater();
    }
    // These members point into the column just detached. Resetting them here keeps the accessors
    // from reading widgets about to be destroyed, and _vide, _fin and _nouveau stay null when the
    // new column does not need them.
    _lignes.clear();
    _vide = nullptr;
    _fin = nullptr;
    _nouveau = nullptr;

    auto *colonne = new QVBoxLayout(_contenu);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(10);

    // Without a session, or with nobody signed in, there is no user and the column is read-only:
    // notes can be printed, not edited or added.
    const std::optional<modeles::Moi> moi = _services.session ? _services.session->moi() : std::nullopt;
    const bool editable = moi && peutEditerBonLivraison(*moi, _travail);

    if (_travail.bons_livraison.isEmpty()) {
        _vide = sectionsTravail::gris(_travail.par_point_de_vente
                              ? QStringLiteral("Aucun bon de livraison. Choisissez les points de vente livrés : "
                                               "chacun s’imprime avec ses éléments.")
                              : QStringLiteral("Aucun bon de livraison. Tout le travail en bloc, ou le détail des "
                                               "éléments imprimés."));
        colonne->addWidget(_vide);
    }

    for (const modeles::BonLivraison &bon : _travail.bons_livraison) {
        auto *ligne = new QWidget;
        auto *rangee = new QHBoxLayout(ligne);
        rangee->setContentsMargins(0, 0, 0, 0);
        rangee->setSpacing(12);

        auto *camion = new QLabel;
        camion->setPixmap(iconeOrvane(QStringLiteral("local_shipping"), couleurs::primaire).pixmap(24, 24));
        camion->setFixedSize(24, 24);
        rangee->addWidget(camion, 0, Qt::AlignTop);

        Ligne vues;
        vues.numero = new QLabel(bon.numero);
        vues.numero->setTextFormat(Qt::PlainText);
        vues.numero->setFont(policeOrvane(15, QFont::Medium));
        QStringList details{QStringLiteral("livraison ") + bon.dates, resumeBonLivraison(_travail, bon)};
        if (!bon.livreur.isEmpty())
            details.append(bon.livreur);
        if (!bon.immatriculation.isEmpty())
            details.append(bon.immatriculation);
        vues.detail = sectionsTravail::gris(details.join(QStringLiteral(" · ")), 13);
        auto *textes = new QVBoxLayout;
        textes->setSpacing(2);
        textes->addWidget(vues.numero);
        textes->addWidget(vues.detail);
        rangee->addLayout(textes, 1);

        if (editable) {
            vues.modifier = boutonPrimaire(QStringLiteral("edit"), QStringLiteral("Modifier ") + bon.numero);
            // The lambda holds a copy of the note, because the job it came from can be replaced by
            // maj. _editer also takes its arguments by value, so it goes on even if a rebuild
            // destroys this button and its lambda.
            connect(vues.modifier, &QToolButton::clicked, this, [this, bon] { _editer(this, bon); });
            rangee->addWidget(vues.modifier, 0, Qt::AlignTop);
        }
        // Imprimer un bon listé ne demande aucun droit.
        vues.imprimer = boutonPrimaire(QStringLiteral("print"), QStringLiteral("Imprimer ") + bon.numero);
        // The returned task is not awaited: a QCoro task starts at once and runs on without its
        // handle. The note is copied into the coroutine, so a rebuild during printing does not
        // take it away.
        connect(vues.imprimer, &QToolButton::clicked, this,
                [this, bon] { imprimerBonLivraison(this, _services, bon); });
        rangee->addWidget(vues.imprimer, 0, Qt::AlignTop);

        colonne->addWidget(ligne);
        _lignes.append(vues);
    }

    // The closing line makes sense only when the job is split by point and has a note; with none,
    // the empty text above already says so. For example, three points with two of them on notes
    // leave sansBon at 1, and at 0 the sentence says that all are covered.
    if (_travail.par_point_de_vente && !_travail.bons_livraison.isEmpty()) {
        const QMap<qint64, QStringList> livres = pointsDejaLivres(_travail);
        const qsizetype sansBon =
            std::count_if(_travail.points_de_vente.cbegin(), _travail.points_de_vente.cend(),
                          [&livres](const modeles::PointDeVente &p) { return !livres.contains(p.id); });
        _fin = sectionsTravail::gris(sansBon > 0 ? Format::pluriel(sansBon, QStringLiteral("point"))
                                           + QStringLiteral(" de vente sans bon de livraison.")
                                     : QStringLiteral("Tous les points de vente sont sur un bon de livraison."));
        colonne->addWidget(_fin);
    }

    if (editable) {
        _nouveau = boutonContour(QStringLiteral("Nouveau bon de livraison"));
        _nouveau->setIcon(iconeOrvane(QStringLiteral("add"), couleurs::primaire));
        _nouveau->setIconSize(QSize(20, 20));
        // No note passed means creation: the form then starts from the job's values and saves
        // through creerBonLivraison.
        connect(_nouveau, &QPushButton::clicked, this, [this] { _editer(this, std::nullopt); });
        colonne->addWidget(_nouveau);
    }
}

QCoro::Task<> SectionBonsLivraison::_editer(QPointer<SectionBonsLivraison> section,
                                            std::optional<modeles::BonLivraison> bon)
{
    // The section arrives as a guarded pointer, and the coroutine uses that instead of "this",
    // since a reload may destroy the section while the form is open.
    if (!section)
        co_return;
    // Le formulaire s'ouvre sur la page qui porte la section : une relecture qui retire la
    // section ne lui ôte ni son PDF ni la relecture qui le montre.
    QWidget *page = contexteDurable(section);
    // Hors d'une page, la feuille reste sur la zone des pages de la section.
    const QPointer<QWidget> contexte(page->isWindow() ? static_cast<QWidget *>(section) : page);
    // Copied before the wait: the section may be gone when the form closes, and the reload must
    // still run to show the new note.
    const std::function<QCoro::Task<>()> recharger = section->_recharger;
    try {
        const bool enregistre =
            co_await editerBonLivraison(contexte, section->_services, section->_travail, std::move(bon));
        if (enregistre && recharger)
            co_await recharger();
    } catch (...) {
        // Errors from the form, the printing or the reload all end here, as nobody awaits this
        // coroutine. If the context is gone there is nowhere to show the message and it is
        // dropped.
        if (contexte)
            afficherErreur(contexte, std::current_exception());
    }
}

QStringList SectionBonsLivraison::numeros() const
{
    QStringList textes;
    for (const Ligne &ligne : _lignes)
        textes.append(ligne.numero->text());
    return textes;
}

QStringList SectionBonsLivraison::details() const
{
    QStringList textes;
    for (const Ligne &ligne : _lignes)
        textes.append(ligne.detail->text());
    return textes;
}

QString SectionBonsLivraison::texteVide() const
{
    return _vide ? _vide->text() : QString();
}

QString SectionBonsLivraison::texteFin() const
{
    return _fin ? _fin->text() : QString();
}

QToolButton *SectionBonsLivraison::boutonModifier(qsizetype index) const
{
    // An index out of range gives null, since at() requires a valid one.
    return index >= 0 && index < _lignes.size() ? _lignes.at(index).modifier : nullptr;
}

QToolButton *SectionBonsLivraison::boutonImprimer(qsizetype index) const
{
    return index >= 0 && index < _lignes.size() ? _lignes.at(index).imprimer : nullptr;
}

// ---------------------------------------------------------------------------
// Formulaire

FormulaireBonLivraison::FormulaireBonLivraison(Services services, modeles::Travail travail,
                                               std::optional<modeles::BonLivraison> bon, QWidget *parent)
    : QWidget(parent), _services(services), _travail(std::move(travail)), _bon(std::move(bon)),
      _designation(new QLineEdit(this)),
      _quantite(new ChampNombre({.libelle = QStringLiteral("Quantité livrée"), .entier = true, .obligatoire = true}, this)),
      _clientNom(new QLineEdit), _matricule(new QLineEdit), _adresse(new TexteExtensible(1, 3)),
      _livreur(new QLineEdit), _plaque(new QLineEdit), _observations(new TexteExtensible(1, 4))
{
    setObjectName(QStringLiteral("formulaireBonLivraison"));
    const modeles::Travail &t = _t();

    // Les valeurs de départ : celles du bon modifié, sinon celles du travail et de son
    // premier bon (même livreur, même véhicule le plus souvent).
    if (_bon) {
        _designation->setText(_bon->designation);
        _quantite->definirTexte(QString::number(_bon->quantite));
        _clientNom->setText(_bon->client_nom);
        _matricule->setText(_bon->client_matricule_fiscal);
        _adresse->setPlainText(_bon->adresse_livraison);
        _livreur->setText(_bon->livreur);
        _plaque->setText(_bon->immatriculation);
        _observations->setPlainText(_bon->observations);
        _contenu = _bon->contenu;
        // Seuls les points du travail comptent : un identifiant disparu fausserait « Tout décocher ».
        for (const modeles::PointDeVente &point : t.points_de_vente) {
            if (_bon->points_de_vente.contains(point.id))
                _points.insert(point.id);
        }
        // A stored note without a start date opens on today's date. The end date stays empty when
        // the note has none, which means a delivery on a single day.
        _debut = _bon->date_du ? _bon->date_du->date() : QDate::currentDate();
        if (_bon->date_au)
            _fin = _bon->date_au->date();
    } else {
        const std::optional<modeles::BonLivraison> premier =
            t.bons_livraison.isEmpty() ? std::nullopt : std::optional(t.bons_livraison.first());
        _designation->setText(t.titre);
        _quantite->definirTexte(QStringLiteral("1"));
        _clientNom->setText(t.client.nom);
        _matricule->setText(t.client.matricule_fiscal);
        // The place of installation comes first as delivery address; the client's own address is
        // used only when that is empty.
        _adresse->setPlainText(!t.lieu_pose.isEmpty() ? t.lieu_pose : t.client.adresse);
        _livreur->setText(premier ? premier->livreur : QString());
        _plaque->setText(premier ? premier->immatriculation : QString());
        _contenu = contenuElements;
        // A new note ticks the points that are on no note yet: with points 1, 2, 3 and point 2
        // already delivered, the selection starts as {1, 3}. When all are delivered it starts
        // empty, and _verifier refuses to save until one is ticked.
        const QMap<qint64, QStringList> livres = pointsDejaLivres(t);
        for (const modeles::PointDeVente &point : t.points_de_vente) {
            if (!livres.contains(point.id))
                _points.insert(point.id);
        }
        _debut = QDate::currentDate();
    }

    // _debut must be set before this point, as the field takes its starting value from it.
    // Afterwards the field reports each change back as a date, or as nothing when cleared, and
    // _actualiser adapts the labels.
    _champDebut = new ChampDate({
        .libelle = QStringLiteral("Livraison le"),
        .valeur = _debut ? std::optional(debutDuJour(*_debut)) : std::nullopt,
        .changement =
            [this](std::optional<QDateTime> valeur) {
                _debut = valeur ? std::optional(valeur->date()) : std::nullopt;
                _actualiser();
            },
        .obligatoire = true,
    });
    _champFin = new ChampDate({
        .libelle = QStringLiteral("au (facultatif)"),
        .valeur = _fin ? std::optional(debutDuJour(*_fin)) : std::nullopt,
        .changement =
            [this](std::optional<QDateTime> valeur) {
                _fin = valeur ? std::optional(valeur->date()) : std::nullopt;
                _actualiser();
            },
    });
    auto *dates = new QWidget;
    auto *rangeeDates = new QHBoxLayout(dates);
    rangeeDates->setContentsMargins(0, 0, 0, 0);
    rangeeDates->setSpacing(10);
    rangeeDates->addWidget(_champDebut, 1);
    rangeeDates->addWidget(_champFin, 1);

    _clientNom->setObjectName(QStringLiteral("clientNom"));
    _livreur->setObjectName(QStringLiteral("livreur"));
    _plaque->setObjectName(QStringLiteral("plaque"));

    // Building the fields calls _contenuLivre, which reads _bon and _contenu, so the starting
    // values must be in place first. _points may stay unshown until the final _actualiser, which
    // ticks the boxes.
    _formulaire = new Formulaire({
        .titre = _bon ? QStringLiteral("bon de livraison ") + _bon->numero : QStringLiteral("bon de livraison"),
        .sousTitre = t.reference + QStringLiteral(" · ") + t.titre,
        .legende = true,
        .champs =
            {
                _contenuLivre(),
                decorationChamp(_clientNom, QStringLiteral("Intitulé du client"), {.obligatoire = true}),
                decorationChamp(_matricule, QStringLiteral("Matricule fiscal du client")),
                decorationChamp(_adresse, QStringLiteral("Adresse de livraison"), {.alignerEnHaut = true}),
                dates,
                decorationChamp(_livreur, QStringLiteral("Conducteur / livreur"), {.aide = QStringLiteral("Nom, n° de CIN")}),
                decorationChamp(_plaque, QStringLiteral("N° de plaque du véhicule"),
                                {.exemple = QStringLiteral("245 TU 1234")}),
                decorationChamp(_observations, QStringLiteral("Observations"), {.alignerEnHaut = true}),
            },
        .libelleBouton = QStringLiteral("Enregistrer et imprimer"),
        .valider = [this] { _enregistrer(this); },
    });
    auto *disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    disposition->addWidget(_formulaire);
    _actualiser();
}

bool FormulaireBonLivraison::_enBloc() const
{
    // In a job split by point this is false whatever _contenu holds, so a note stored as a block
    // does not trigger checks on the designation and quantity, which are hidden there.
    return !_t().par_point_de_vente && _contenu == contenuBloc;
}

QWidget *FormulaireBonLivraison::choixContenu() const
{
    return _choix;
}

QWidget *FormulaireBonLivraison::_contenuLivre()
{
    const modeles::Travail &t = _t();
    auto *vue = new QWidget;
    auto *colonne = new QVBoxLayout(vue);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(8);

    // In this branch the two hidden fields join no layout. They are children of the form from the
    // start, so without hide() they would appear loose over it. Their text is still sent by
    // _champs.
    if (t.par_point_de_vente) {
        // Désignation et quantité ne servent pas ici : gardées, jamais montrées.
        _designation->hide();
        _quantite->hide();
        auto *titre = new QLabel(QStringLiteral("Points de vente livrés"));
        titre->setFont(policeOrvane(14, QFont::Medium));
        teinter(titre, couleurs::texteGris);
        colonne->addWidget(titre);
        colonne->addWidget(sectionsTravail::gris(QStringLiteral("Chacun s’imprime avec le détail de ses éléments."), 13));

        // Les autres bons seulement : le bon modifié ne se cite pas lui-même.
        const QMap<qint64, QStringList> livres = pointsDejaLivres(t, _bon);
        for (const modeles::PointDeVente &point : t.points_de_vente) {
            auto *caseAcocher = new QCheckBox(point.nom);
            caseAcocher->setFont(policeOrvane(15));
            // The count decides the ending: 0 and 1 give "élément", 2 and more give "éléments".
            const qsizetype n = nombreElementsDuPoint(t, point.id);
            QString detail = QString::number(n) + (n < 2 ? QStringLiteral(" élément") : QStringLiteral(" éléments"));
            const bool dejaLivre = livres.contains(point.id);
            if (dejaLivre)
                detail += QStringLiteral(" · déjà sur ") + livres.value(point.id).join(QStringLiteral(", "));
            auto *sousLigne = new QLabel(detail);
            sousLigne->setTextFormat(Qt::PlainText);
            sousLigne->setWordWrap(true);
            sousLigne->setFont(policeOrvane(13));
            teinter(sousLigne, dejaLivre ? couleurs::ambre : couleurs::texteGris);
            sousLigne->setContentsMargins(28, 0, 0, 0);
            const qint64 id = point.id;
            // The handler keeps the id by value, since the loop variable is gone when the box is
            // clicked. It changes _points first, then lets _actualiser redraw, so the selection
            // remains the reference and the boxes only mirror it.
            connect(caseAcocher, &QCheckBox::toggled, this, [this, id](bool coche) {
                if (coche)
                    _points.insert(id);
                else
                    _points.remove(id);
                _actualiser();
            });
            colonne->addWidget(caseAcocher);
            colonne->addWidget(sousLigne);
            // Boxes are added in the order of the job's points, one per point. _actualiser relies
            // on this to match box i with point i, so skipping or sorting points here would tick
            // the wrong ones.
            _cases.append(caseAcocher);
            _sousLignes.append(sousLigne);
        }
        if (t.points_de_vente.size() >= 2) {
            _tout = boutonTexte(QString());
            connect(_tout, &QPushButton::clicked, this, [this] {
                // Comparing sizes is enough because _points holds only ids of this job. With three
                // points and two ticked, the click adds the missing one; with three ticked, it
                // clears them all.
                if (_points.size() == _t().points_de_vente.size()) {
                    _points.clear();
                } else {
                    for (const modeles::PointDeVente &point : _t().points_de_vente)
                        _points.insert(point.id);
                }
                _actualiser();
            });
            colonne->addWidget(_tout, 0, Qt::AlignLeft);
        }
        return vue;
    }

    _choix = new BoutonsChoix<QString>(
        {{contenuElements, QStringLiteral("détail des éléments")}, {contenuBloc, QStringLiteral("tout le travail en bloc")}},
        {_contenu}, [this](const QString &choix) { choisirContenu(choix); });
    colonne->addWidget(_choix);

    _blocDesignation = new QWidget;
    auto *bloc = new QVBoxLayout(_blocDesignation);
    bloc->setContentsMargins(0, 0, 0, 0);
    bloc->setSpacing(10);
    _designation->setObjectName(QStringLiteral("designation"));
    bloc->addWidget(decorationChamp(_designation, QStringLiteral("Désignation"),
                                    {.exemple = QStringLiteral("TG REAKTOR"), .obligatoire = true}));
    bloc->addWidget(_quantite);
    colonne->addWidget(_blocDesignation);

    const qsizetype n = t.elements.size();
    QStringList designations;
    // At most five designations are listed. With 5 elements all are named and the text ends with a
    // full stop; with 6, the first five are followed by an ellipsis.
    for (qsizetype i = 0; i < std::min<qsizetype>(n, 5); ++i)
        designations.append(t.elements.at(i).designation);
    _elements = sectionsTravail::gris(Format::pluriel(n, QStringLiteral("élément")) + QStringLiteral(" imprimé")
                              + (n >= 2 ? QStringLiteral("s") : QString()) + QStringLiteral(" : ")
                              + designations.join(QStringLiteral(", ")) + (n < 6 ? QStringLiteral(".") : QStringLiteral("…")),
                          13);
    colonne->addWidget(_elements);
    return vue;
}

void FormulaireBonLivraison::choisirContenu(const QString &contenu)
{
    // Used by the choice buttons and callable directly. Since _actualiser sets the buttons from
    // _contenu, both ways leave the same display.
    _contenu = contenu;
    _actualiser();
}

void FormulaireBonLivraison::definirDates(std::optional<QDate> debut, std::optional<QDate> fin)
{
    // Both dates are stored before the fields are touched, so _actualiser sees the new pair. No
    // check on their order is made here; _verifier does that on saving.
    _debut = std::move(debut);
    _fin = std::move(fin);
    _champDebut->definirValeur(_debut ? std::optional(debutDuJour(*_debut)) : std::nullopt);
    _champFin->definirValeur(_fin ? std::optional(debutDuJour(*_fin)) : std::nullopt);
    _actualiser();
}

// Brings the widgets in line with _debut, _fin, _points, _contenu and _occupe. It needs the date
// fields and _formulaire to exist, which is why the constructor calls it last. Any code that
// changes one of those fields must call it afterwards.
void FormulaireBonLivraison::_actualiser()
{
    const QString libelleDebut = _fin ? QStringLiteral("Livraison du") : QStringLiteral("Livraison le");
    if (QLabel *libelle = _champDebut->decoration()->libelle()) {
        libelle->setText(LibelleObligatoire::texteRiche(libelleDebut));
        libelle->setAccessibleName(libelleDebut + QStringLiteral(", obligatoire"));
    }

    const modeles::Travail &t = _t();
    for (qsizetype i = 0; i < _cases.size(); ++i) {
        // setChecked emits toggled when the state changes, and that handler calls _actualiser
        // again. The blocker keeps this loop from re-entering itself for each box it corrects.
        const QSignalBlocker blocage(_cases.at(i));
        _cases.at(i)->setChecked(_points.contains(t.points_de_vente.at(i).id));
    }
    if (_tout)
        _tout->setText(_points.size() == t.points_de_vente.size() ? QStringLiteral("Tout décocher")
                                                                  : QStringLiteral("Tout cocher"));
    if (_choix) {
        _choix->definirChoisis({_contenu});
        _blocDesignation->setVisible(_contenu == contenuBloc);
        _elements->setVisible(_contenu != contenuBloc);
    }
    _formulaire->definirOccupe(_occupe);
}

// Returns the first problem found, or nothing when the form can be sent. Only fields that count in
// the current mode are checked: the selection for a job split by point, the designation and
// quantity for a block.
std::optional<QString> FormulaireBonLivraison::_verifier() const
{
    if (_t().par_point_de_vente && _points.isEmpty())
        return QStringLiteral("Choisissez au moins un point de vente livré.");
    if (_enBloc() && _designation->text().trimmed().isEmpty())
        return QStringLiteral("Indiquez ce qui est livré (désignation).");
    if (_enBloc()) {
        // An empty, unreadable or decimal quantity gives no value and gets the same message as 0.
        const std::optional<qint64> quantite = entierLu(_quantite->texte().trimmed());
        if (!quantite || *quantite < 1)
            return QStringLiteral("La quantité livrée doit être d’au moins 1.");
    }
    if (_clientNom->text().trimmed().isEmpty())
        return QStringLiteral("Indiquez l’intitulé du client.");
    if (!_debut)
        return QStringLiteral("Indiquez la date de livraison.");
    // _debut can be read here because its absence has already returned above. An end equal to the
    // start is accepted.
    if (_fin && *_fin < *_debut)
        return QStringLiteral("La fin de la livraison ne peut pas précéder son début.");
    return std::nullopt;
}

QString FormulaireBonLivraison::_jour(const QDate &jour)
{
    // Fixed year-month-day with zero padding, whatever the locale: 3 April 2025 becomes
    // "2025-04-03".
    return QString::asprintf("%04d-%02d-%02d", jour.year(), jour.month(), jour.day());
}

Corps FormulaireBonLivraison::_champs() const
{
    const modeles::Travail &t = _t();
    QJsonArray points;
    // Walking the job's points sends the ids in job order, not in the order they were ticked.
    for (const modeles::PointDeVente &point : t.points_de_vente) {
        if (_points.contains(point.id))
            points.append(point.id);
    }
    // An end on the same day as the start adds nothing and is sent as null: 3 May to 3 May is sent
    // as 3 May alone, 3 May to 5 May with both dates.
    const bool finDistincte = _fin && _debut && *_fin != *_debut;
    // The quantity falls back to 1 when its text cannot be read. This matters outside block mode,
    // where _verifier does not look at it. A job split by point sends "elements" whatever _contenu
    // holds.
    return Corps{
        {QStringLiteral("contenu"), t.par_point_de_vente ? contenuElements : _contenu},
        {QStringLiteral("designation"), _designation->text().trimmed()},
        {QStringLiteral("quantite"), entierLu(_quantite->texte().trimmed()).value_or(1)},
        {QStringLiteral("points_de_vente"), points},
        {QStringLiteral("client_nom"), _clientNom->text().trimmed()},
        {QStringLiteral("client_matricule_fiscal"), _matricule->text().trimmed()},
        {QStringLiteral("adresse_livraison"), _adresse->toPlainText().trimmed()},
        {QStringLiteral("date_du"), _debut ? QJsonValue(_jour(*_debut)) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("date_au"), finDistincte ? QJsonValue(_jour(*_fin)) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("livreur"), _livreur->text().trimmed()},
        {QStringLiteral("immatriculation"), _plaque->text().trimmed()},
        {QStringLiteral("observations"), _observations->toPlainText().trimmed()},
    };
}

QCoro::Task<> FormulaireBonLivraison::_enregistrer(QPointer<FormulaireBonLivraison> formulaire)
{
    // A second click while a request is running stops here, so one note is not created twice.
    if (!formulaire || formulaire->_occupe)
        co_return;
    if (const std::optional<QString> message = formulaire->_verifier()) {
        afficherMessage(formulaire, *message, true);
        co_return;
    }
    // Everything the request needs is copied before the wait, because the form may be closed and
    // destroyed before the answer comes.
    const Corps champs = formulaire->_champs();
    Orvane *orvane = formulaire->_services.orvane;
    const std::optional<qint64> bon = formulaire->_bon ? std::optional(formulaire->_bon->id) : std::nullopt;
    const qint64 travail = formulaire->_t().id;
    // Set only after the checks have passed, so a refused form stays usable. _actualiser passes
    // the state on to the form's display.
    formulaire->_occupe = true;
    formulaire->_actualiser();
    try {
        modeles::BonLivraison enregistre;
        if (bon)
            enregistre = co_await orvane->modifierBonLivraison(*bon, champs);
        else
            enregistre = co_await orvane->creerBonLivraison(travail, champs);
        // The stored note returned by the service, not the typed values, becomes the form's
        // result, and editerBonLivraison prints that one. _occupe stays true, so nothing more can
        // be sent while the form closes.
        if (formulaire)
            fermerFormulaire(formulaire, QVariant::fromValue(enregistre));
    } catch (...) {
        // After a failure the form is released with its content intact, so the person can correct
        // it and send again.
        if (formulaire) {
            formulaire->_occupe = false;
            formulaire->_actualiser();
            afficherErreur(formulaire, std::current_exception());
        }
    }
}
