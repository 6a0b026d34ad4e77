/*
 * Runs the vehicle bank screen: code tables, in-memory search, size conversion and the list
 * itself. The loader fetches the vehicles and hands them to _construire, which rebuilds the search
 * index, then either creates the view or refreshes the existing one. Typing and category chips
 * both end in _filtrer, which passes the list the vehicles together with the ranks to keep. The
 * search index, the chosen category and the search field are the shared state, so the index must
 * be replaced before chips or list are refreshed. Opening a record pushes a page and reloads the
 * list once that page returns.
 */
#include "ecrans/vehicules.h"

#include "api/orvane.h"
#include "bureau.h"
#include "ecrans/magasins.h"
#include "ecrans/vehicules_fiche.h"
#include "ecrans/vehicules_formulaires.h"
#include "navigation.h"
#include "outils/format.h"
#include "push.h"
#include "session.h"
#include "theme.h"
#include "widgets/communs.h"
#include "widgets/communs_ecrans.h"
#include "widgets/navigateur.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

Q_LOGGING_CATEGORY(lcVehicules, "orvane.vehicules")

using modeles::Vehicule;
using modeles::VehiculeResume;

// ---------------------------------------------------------------------------
// Tables

const QList<CategorieVehicule> &categoriesVehicule()
{
    // The order here is the order of the chips in the header, since _poserPuces walks this table.
    // A vehicle whose category is absent from it still counts under « tous » but gets no chip of
    // its own.
    static const QList<CategorieVehicule> categories{
        {QStringLiteral("fourgonnette"), QStringLiteral("Fourgonnette"), QStringLiteral("fourgonnettes")},
        {QStringLiteral("fourgon"), QStringLiteral("Fourgon"), QStringLiteral("fourgons")},
        {QStringLiteral("pick_up"), QStringLiteral("Pick-up"), QStringLiteral("pick-up")},
        {QStringLiteral("plateau"), QStringLiteral("Camion plateau"), QStringLiteral("plateaux")},
        {QStringLiteral("chassis_cabine"), QStringLiteral("Châssis-cabine (caisse fabriquée)"),
         QStringLiteral("châssis-cabines")},
        {QStringLiteral("cabine"), QStringLiteral("Cabine de camion (tête)"), QStringLiteral("cabines")},
        {QStringLiteral("autre"), QStringLiteral("Autre"), QStringLiteral("autres")},
    };
    return categories;
}

const QList<CodeLibelle> &piecesVehicule()
{
    // The codes « cote » and « arriere » are also compared literally in estimationConstructeur;
    // renaming them here alone would silently remove the estimates.
    static const QList<CodeLibelle> pieces{
        {QStringLiteral("cote"), QStringLiteral("Côté total")},
        {QStringLiteral("aile"), QStringLiteral("Aile")},
        {QStringLiteral("porte"), QStringLiteral("Porte cabine")},
        {QStringLiteral("cote_cabine"), QStringLiteral("Côté cabine")},
        {QStringLiteral("porte_laterale"), QStringLiteral("Porte latérale")},
        {QStringLiteral("arriere"), QStringLiteral("Arrière total")},
        {QStringLiteral("portes_arriere"), QStringLiteral("Portes arrière")},
        {QStringLiteral("capot"), QStringLiteral("Capot")},
        {QStringLiteral("autre"), QStringLiteral("Autre pièce")},
    };
    return pieces;
}

const QList<FiabiliteVehicule> &fiabilitesVehicule()
{
    static const QList<FiabiliteVehicule> niveaux{
        {QStringLiteral("officiel"), QStringLiteral("Officiel constructeur"), TonEtiquette::succes},
        {QStringLiteral("concordant"), QStringLiteral("Concordant"), TonEtiquette::succes},
        {QStringLiteral("une_source"), QStringLiteral("Une source"), TonEtiquette::alerte},
        {QStringLiteral("ecart"), QStringLiteral("Écart entre sources"), TonEtiquette::alerte},
        {QStringLiteral("a_mesurer"), QStringLiteral("À mesurer"), TonEtiquette::danger},
        {QStringLiteral("verifie"), QStringLiteral("Vérifié sur le véhicule"), TonEtiquette::succes},
    };
    return niveaux;
}

const QList<CodeLibelle> &dimensionsConstructeur()
{
    // These keys are the ones estimationConstructeur reads through Vehicule::texte, so the two
    // places must change together.
    static const QList<CodeLibelle> dimensions{
        {QStringLiteral("longueur"), QStringLiteral("Longueur")},
        {QStringLiteral("largeur"), QStringLiteral("Largeur sans rétros")},
        {QStringLiteral("hauteur"), QStringLiteral("Hauteur")},
    };
    return dimensions;
}

QString libelleCategorie(const QString &code)
{
    return libelleDe(categoriesVehicule(), code);
}

TonEtiquette tonFiabilite(const QString &code)
{
    for (const FiabiliteVehicule &niveau : fiabilitesVehicule()) {
        if (niveau.cle == code)
            return niveau.ton;
    }
    // An unknown or empty code falls back to the warning tone rather than to success, so a new
    // level is not shown as reliable before it joins the table.
    return TonEtiquette::alerte;
}

// ---------------------------------------------------------------------------
// Recherche

QString texteRechercheVehicule(const VehiculeResume &v, bool avecJumeaux)
{
    // The fields become one text, so the words of a search may be spread over several of them, for
    // instance one in the brand and another in the version.
    QStringList parties{v.marque, v.modele, v.generation, v.annees, v.carrosserie, v.version};
    if (avecJumeaux)
        parties.append(v.jumeaux);
    // Les champs vides gardent leur espace : la règle joint les six (ou sept) textes.
    return normaliser(parties.join(u' '));
}

namespace {

// Each word must appear somewhere, in any order and even inside a longer word. With no words the
// answer is true, so an empty word list keeps the whole bank.
bool contientTous(const QString &texte, const QStringList &mots)
{
    return std::all_of(mots.cbegin(), mots.cend(), [&](const QString &mot) { return texte.contains(mot); });
}

} // namespace

bool vehiculeCorrespond(const VehiculeResume &vehicule, const QString &recherche, bool avecJumeaux)
{
    // Rebuilds the text on each call, which suits a single vehicle; filtering the whole list goes
    // through RechercheVehicules, which keeps the texts ready.
    return contientTous(texteRechercheVehicule(vehicule, avecJumeaux), motsRecherche(recherche));
}

QString detailVehicule(const VehiculeResume &v)
{
    QStringList parties;
    if (!v.annees.isEmpty())
        parties.append(v.annees);
    // The body type is preferred and the category label stands in when it is empty, so this part
    // is always added, while empty years and zero counts leave no stray separator.
    parties.append(v.carrosserie.isEmpty() ? libelleCategorie(v.categorie) : v.carrosserie);
    if (v.nb_mesures > 0)
        parties.append(Format::pluriel(v.nb_mesures, QStringLiteral("mesure")));
    if (v.nb_fichiers > 0)
        parties.append(Format::pluriel(v.nb_fichiers, QStringLiteral("fichier")));
    return parties.join(QStringLiteral(" · "));
}

QString ligneJumeaux(const VehiculeResume &v, const QString &recherche)
{
    // Seulement pour un véhicule que ses propres champs n'auraient pas trouvé.
    if (recherche.trimmed().isEmpty() || v.jumeaux.isEmpty() || vehiculeCorrespond(v, recherche, false)
        || !vehiculeCorrespond(v, recherche, true))
        return {};
    // Reached only when the twins made the difference. With two words, one found in the vehicle's
    // own fields and the other only in the twins, the first test fails and the second passes, so
    // the line is shown.
    return QStringLiteral("même carrosserie : ") + v.jumeaux;
}

// Prepares one search text per vehicle, twins included, so that a keystroke only has to compare
// strings. Both lists share their indexes: text i belongs to vehicle i, and neither may be
// reordered alone.
RechercheVehicules::RechercheVehicules(QList<VehiculeResume> vehicules) : _vehicules(std::move(vehicules))
{
    _textes.reserve(_vehicules.size());
    for (const VehiculeResume &v : std::as_const(_vehicules))
        _textes.append(texteRechercheVehicule(v, true));
}

// Returns positions in vehicules(), in loaded order, not vehicle ids. They hold only for this
// index: after a reload they must be computed again. A missing category means no category filter.
std::vector<int> RechercheVehicules::rangs(const QString &recherche, const std::optional<QString> &categorie) const
{
    const QStringList mots = motsRecherche(recherche);
    std::vector<int> gardes;
    gardes.reserve(std::size_t(_vehicules.size()));
    for (qsizetype i = 0; i < _vehicules.size(); ++i) {
        if ((!categorie || _vehicules.at(i).categorie == *categorie) && contientTous(_textes.at(i), mots))
            gardes.push_back(int(i));
    }
    return gardes;
}

// ---------------------------------------------------------------------------
// Dimensions du constructeur

QString mmEnCm(const QString &texte)
{
    // Rewrites the numbers inside free text and copies the rest as is. For « 5080 à 5530 », the
    // runs 5080 and 5530 become 508 and 553, and « à » with its spaces stays in place.
    QString sortie;
    sortie.reserve(texte.size() + 4);
    qsizetype i = 0;
    while (i < texte.size()) {
        const QChar c = texte.at(i);
        // Only the ASCII digits 0 to 9 start a number; points, commas and spaces are copied and
        // therefore split a run.
        if (c < u'0' || c > u'9') {
            sortie.append(c);
            ++i;
            continue;
        }
        qsizetype fin = i;
        while (fin < texte.size() && texte.at(fin) >= u'0' && texte.at(fin) <= u'9')
            ++fin;
        // Runs of 3 to 15 digits are divided by ten: 5998 gives 599.8. One or two digits, as in «
        // 12 », are copied unchanged. Fifteen digits stay below 2^53, so the conversion to double
        // is exact before the division.
        const QString suite = texte.mid(i, fin - i);
        // Une suite trop longue pour un entier exact reste telle quelle.
        if (suite.size() >= 3 && suite.size() <= 15)
            sortie.append(Format::nombre(double(suite.toLongLong()) / 10.0));
        else
            sortie.append(suite);
        // The run holds at least one digit, so fin is past i and the loop always moves forward.
        i = fin;
    }
    return sortie;
}

std::optional<QString> estimationConstructeur(const Vehicule &vehicule, const QString &piece)
{
    // Other categories get no estimate, whatever dimensions they carry.
    if (vehicule.categorie != u"fourgonnette" && vehicule.categorie != u"fourgon")
        return std::nullopt;
    // The side takes the length as its base and the rear takes the width; both use the full
    // height. A length of 5000 and a height of 2000 give 500 by 200 cm for the side. Any other
    // piece has no estimate.
    QString base;
    if (piece == u"cote")
        base = vehicule.texte(QStringLiteral("longueur"));
    else if (piece == u"arriere")
        base = vehicule.texte(QStringLiteral("largeur"));
    else
        return std::nullopt;
    const QString hauteur = vehicule.texte(QStringLiteral("hauteur"));
    // Both dimensions are needed; with one blank, there is no estimate rather than half of one.
    if (base.trimmed().isEmpty() || hauteur.trimmed().isEmpty())
        return std::nullopt;
    return QStringLiteral("≈ ") + mmEnCm(base) + QStringLiteral(" × ") + mmEnCm(hauteur) + QStringLiteral(" cm");
}

std::optional<QUrl> lienSourceVehicule(const QString &ligne)
{
    // Une source est tapée par un collègue : seul le web est confié au système.
    const QUrl lien(ligne.trimmed(), QUrl::StrictMode);
    const QString schema = lien.scheme().toLower();
    // The host check also rejects a web scheme with nothing behind it. Plain text such as a book
    // title has no scheme and gives no link, so the caller can tell it from an address.
    if (!lien.isValid() || (schema != u"https" && schema != u"http") || lien.host().isEmpty())
        return std::nullopt;
    return lien;
}

// ---------------------------------------------------------------------------
// Les pièces de l'en-tête

namespace {

QLineEdit *nouveauChampRecherche(QWidget *contexte, const std::function<void()> &changement)
{
    auto *champ = new QLineEdit;
    champ->setObjectName(QStringLiteral("rechercheVehicules"));
    champ->setPlaceholderText(QStringLiteral("Marque, modèle, version…"));
    champ->setAccessibleName(QStringLiteral("Marque, modèle, version…"));
    champ->setInputMethodHints(Qt::ImhNoPredictiveText);
    champ->addAction(iconeOrvane(QStringLiteral("search"), couleurs::texteGris), QLineEdit::LeadingPosition);
    QAction *effacer = champ->addAction(iconeOrvane(QStringLiteral("close"), couleurs::texteGris),
                                        QLineEdit::TrailingPosition);
    effacer->setToolTip(QStringLiteral("Effacer"));
    effacer->setText(QStringLiteral("Effacer"));
    effacer->setVisible(false);
    // The screen is the context of this connection, so the callback is no longer called once the
    // screen is destroyed, even if the field were still there.
    QObject::connect(champ, &QLineEdit::textChanged, contexte, [effacer, changement](const QString &texte) {
        effacer->setVisible(!texte.isEmpty());
        // Filtré tout de suite, en mémoire.
        changement();
    });
    // Clearing goes through textChanged, which hides this button and filters again; nothing else
    // has to be done here.
    QObject::connect(effacer, &QAction::triggered, champ, [champ] { champ->clear(); });
    return champ;
}

QToolButton *boutonEnTete(const QString &icone, const QString &libelle, std::function<void()> action)
{
    QToolButton *bouton = boutonIcone(icone, Qt::white, libelle);
    bouton->setFixedSize(44, 44);
    QObject::connect(bouton, &QToolButton::clicked, bouton, [action = std::move(action)] {
        // Calling an empty std::function would throw, so a button created without an action simply
        // does nothing.
        if (action)
            action();
    });
    return bouton;
}

QScrollArea *rangeeDefilante(QWidget *rangee)
{
    auto *defilement = new QScrollArea;
    defilement->setObjectName(QStringLiteral("rangeePuces"));
    defilement->setFrameShape(QFrame::NoFrame);
    defilement->setWidgetResizable(true);
    defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    defilement->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    defilement->setFixedHeight(36);
    // The scroll area takes ownership of the row here.
    defilement->setWidget(rangee);
    defilement->setAutoFillBackground(false);
    defilement->viewport()->setAutoFillBackground(false);
    // Must come after setWidget, which turns automatic background filling on for the widget it
    // receives; set earlier, it would be undone and the row would hide the blue header.
    rangee->setAutoFillBackground(false);
    // _poserPuces casts the row's layout to QHBoxLayout, so the row must pass through here before
    // the first chips are laid out, and the layout type must not change alone.
    auto *ligne = new QHBoxLayout(rangee);
    ligne->setContentsMargins(0, 0, 0, 0);
    ligne->setSpacing(8);
    return defilement;
}

} // namespace

// ---------------------------------------------------------------------------
// EcranVehicules

EcranVehicules::EcranVehicules(Services services, bool integre, QWidget *parent)
    : QWidget(parent), _services(services), _integre(integre)
{
    setObjectName(QStringLiteral("ecranVehicules"));
    setAutoFillBackground(true);
    QPalette fond = palette();
    fond.setColor(QPalette::Window, couleurs::page);
    setPalette(fond);
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);

    using Donnees = QList<VehiculeResume>;
    // The first function loads, the second builds the view from what was loaded. Both capture the
    // screen, which is also the loader's parent.
    auto *chargeur = new Chargeur<Donnees>(
        [this]() -> QCoro::Task<Donnees> {
            if (!_services.orvane)
                throw std::runtime_error("façade absente");
            Donnees vehicules = co_await _services.orvane->vehicules();
            co_return vehicules;
        },
        [this](QWidget *parent, const Donnees &vehicules, ChargeurEtat::Rechargement) -> QWidget * {
            return _construire(parent, vehicules);
        },
        QStringLiteral("vehicules"), this);
    _chargeur = chargeur;
    colonne->addWidget(chargeur);

    // F5 vaut dès l'ouverture ; le bouton attend l'en-tête de la liste chargée.
    _boutonActualiser = actionActualiser(this, FondEnTete::bleu, [this] { _actualiser(); });
    // Hidden until _construire places it in the header; otherwise it would float over the screen
    // during the first load.
    _boutonActualiser->hide();
    connect(actualisation(), &Actualisation::declenche, this, [this] { _actualiser(); });
}

ChargeurEtat *EcranVehicules::chargeur() const
{
    return _chargeur;
}

// Called for each load. The first one creates the view; later ones return the same widget with new
// data, so the pointers to the field, chips and list stay valid.
QWidget *EcranVehicules::_construire(QWidget *parent, const QList<VehiculeResume> &vehicules)
{
    // Comes first because both the chips and the filter below read this index.
    _recherches = RechercheVehicules(vehicules);
    if (_contenu) {
        // Rechargé : la même vue, le texte cherché et la catégorie choisie gardés.
        _poserPuces();
        _filtrer();
        return _contenu;
    }
    auto *contenu = new QWidget(parent);
    _contenu = contenu;
    auto *colonne = new QVBoxLayout(contenu);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);

    // Without a session or a known user, moi is empty: neither the creation button nor the shops
    // button is added, and the screen stays readable.
    const std::optional<modeles::Moi> moi = _services.session ? _services.session->moi() : std::nullopt;
    const bool peutGerer = moi && moi->peut(QStringLiteral("gerer_vehicules"));
    QList<QWidget *> actions{_boutonActualiser};
    if (peutGerer) {
        _boutonNouveau = boutonEnTete(QStringLiteral("add"), QStringLiteral("Nouveau véhicule"), [this] { _nouveau(); });
        actions.append(_boutonNouveau);
    }
    // La banque des magasins, à l'étroit, pour qui ne l'a pas parmi ses onglets.
    if (moi && !ongletsDe(*moi, false).contains(Onglet::magasins)) {
        _boutonMagasins = boutonEnTete(QStringLiteral("storefront"), QStringLiteral("Banque des magasins"),
                                       [this] { _magasins(); });
        actions.append(_boutonMagasins);
    }
    // An embedded screen is not a page of its own to close, so it gets no close button.
    if (!_integre) {
        _boutonFermer = boutonEnTete(QStringLiteral("close"), QStringLiteral("Fermer"), [this] { Navigateur::fermer(this); });
        actions.append(_boutonFermer);
    }
    _ligneBureau = new QLabel(QStringLiteral("Mesures des pièces de carrosserie habillées, gabarits et photos des véhicules."));
    _ligneBureau->setWordWrap(true);
    _ligneBureau->setFont(policeOrvane(13));
    teinter(_ligneBureau, QColor(255, 255, 255, 220));
    // The callback may run before the list exists; _filtrer then returns at once.
    _recherche = nouveauChampRecherche(this, [this] { _filtrer(); });
    _rangeePuces = new QWidget;
    colonne->addWidget(new EnTeteBleu(QStringLiteral("véhicules"), actions,
                                      {_ligneBureau, _recherche, rangeeDefilante(_rangeePuces)}));
    // The constructor hid it explicitly, and Qt does not show such a widget along with its parent,
    // so it needs its own call.
    _boutonActualiser->show();

    // Without the right to manage vehicles the list receives an empty function, in step with the
    // missing header button.
    _liste = new ListeVehicules([this](qint64 id) { _ouvrir(id); },
                                peutGerer ? std::function<void()>([this] { _nouveau(); }) : std::function<void()>());
    colonne->addWidget(_liste, 1);

    ModeBureau::suivre(contenu, [this](bool bureau) { _suivreBureau(bureau); });
    // The call above follows later changes of mode; this one applies the current mode at once.
    // Both come after the label and button they act on have been created.
    _suivreBureau(ModeBureau::de(this));
    _poserPuces();
    _filtrer();
    return contenu;
}

void EcranVehicules::_suivreBureau(bool bureau)
{
    // The description shows in desktop mode and the shops button outside it. The button may not
    // exist, depending on the user's tabs, hence the test.
    if (_ligneBureau)
        _ligneBureau->setVisible(bureau);
    if (_boutonMagasins)
        _boutonMagasins->setVisible(!bureau);
}

QList<VehiculeResume> EcranVehicules::montres() const
{
    QList<VehiculeResume> liste;
    // Same ranks as _filtrer, so this matches the list on screen. Before the first build there is
    // no field, and an empty text is used.
    for (const int rang : _recherches.rangs(_recherche ? _recherche->text() : QString(), _categorie))
        liste.append(_recherches.vehicules().at(rang));
    return liste;
}

void EcranVehicules::_filtrer()
{
    // The list is created after the search field, so this one test also covers the field read
    // below.
    if (!_liste)
        return;
    const QString texte = _recherche->text();
    _liste->definir(_recherches.vehicules(), _recherches.rangs(texte, _categorie), texte);
}

void EcranVehicules::_poserPuces()
{
    if (!_rangeePuces)
        return;
    // Counts cover the loaded vehicles, not the search result. With three « fourgon » and two «
    // cabine », the chips read « tous · 5 », « fourgons · 3 » and « cabines · 2 »; categories
    // without vehicles are left out.
    const QList<VehiculeResume> &charges = _recherches.vehicules();
    QList<std::pair<QString, std::optional<QString>>> voulues;
    voulues.append({QStringLiteral("tous · ") + QString::number(charges.size()), std::nullopt});
    for (const CategorieVehicule &c : categoriesVehicule()) {
        const auto nombre = std::count_if(charges.cbegin(), charges.cend(),
                                          [&](const VehiculeResume &v) { return v.categorie == c.cle; });
        if (nombre > 0)
            voulues.append({c.pluriel + QStringLiteral(" · ") + QString::number(nombre), c.cle});
    }
    // Les mêmes puces qu'avant : seul leur état change, le focus reste où il est.
    bool memes = voulues.size() == _puces.size();
    // The labels contain the counts, so one vehicle more or less is enough to rebuild the row,
    // while a simple change of category is not.
    for (qsizetype i = 0; memes && i < voulues.size(); ++i)
        memes = _puces.at(i)->text() == voulues.at(i).first;
    if (!memes) {
        auto *ligne = static_cast<QHBoxLayout *>(_rangeePuces->layout());
        // Taking an item out of the layout does not delete its widget, so each is released
        // separately. The widget is hidden at once because deleteLater waits for the event loop,
        // and old chips would otherwise show among the new ones. The final stretch has no widget.
        while (QLayoutItem *element = ligne->takeAt(0)) {
            if (QWidget *vue = element->widget()) {
                vue->hide();
                vue->deleteLater();
            }
            delete element;
        }
        _puces.clear();
        for (const auto &[libelle, cle] : voulues) {
            auto *puce = new OngletEnTete(libelle, false, [this, cle] { _choisirCategorie(cle); });
            ligne->addWidget(puce);
            _puces.append(puce);
        }
        ligne->addStretch(1);
    }
    // Both lists have the same size and order at this point. With no category chosen, two empty
    // optionals compare equal, which lights « tous ».
    for (qsizetype i = 0; i < voulues.size(); ++i)
        _puces.at(i)->definirActif(voulues.at(i).second == _categorie);
}

void EcranVehicules::_choisirCategorie(std::optional<QString> categorie)
{
    _categorie = std::move(categorie);
    _poserPuces();
    _filtrer();
}

void EcranVehicules::_actualiser()
{
    // A hidden screen ignores both F5 and the refresh signal, which avoids loading a list nobody
    // sees.
    if (_chargeur && _chargeur->isVisible())
        _chargeur->recharger();
}

void EcranVehicules::_ouvrir(qint64 id)
{
    // The lambda captures nothing: its temporary object dies at the end of this statement while
    // the coroutine may still be suspended. Parameters are copied into the coroutine's frame and
    // survive. The QPointer becomes null if the screen is destroyed during the wait, hence the
    // second test after co_await.
    [](QPointer<EcranVehicules> ecran, qint64 vehicule) -> QCoro::Task<> {
        try {
            Navigateur *navigateur = ecran ? Navigateur::de(ecran) : nullptr;
            if (!navigateur)
                co_return;
            // A copy, so the page factory does not depend on this screen.
            const Services services = ecran->_services;
            PageOrvane page{[services, vehicule](QWidget *parent) -> QWidget * {
                return new EcranVehicule(services, vehicule, parent);
            }};
            co_await navigateur->pousser(std::move(page));
            // Quoi que la fiche rende, la liste se relit.
            if (ecran && ecran->_chargeur)
                ecran->_chargeur->recharger();
        } catch (...) {
            // Nobody awaits this task, so failures end here in the log.
            qCWarning(lcVehicules) << "ouverture du véhicule interrompue";
        }
    }(this, id);
}

void EcranVehicules::_nouveau()
{
    [](QPointer<EcranVehicules> ecran) -> QCoro::Task<> {
        try {
            Navigateur *navigateur = ecran ? Navigateur::de(ecran) : nullptr;
            if (!navigateur)
                co_return;
            const Services services = ecran->_services;
            PageOrvane page{[services](QWidget *parent) -> QWidget * {
                return new FormulaireVehicule(services, std::nullopt, parent);
            }};
            const QVariant valeur = co_await navigateur->pousser(std::move(page));
            // Leaving the form without a saved vehicle gives a value of another kind; nothing is
            // announced or opened then.
            if (!ecran || !valeur.canConvert<Vehicule>())
                co_return;
            const auto vehicule = valeur.value<Vehicule>();
            afficherMessage(ecran, vehicule.nom() + QStringLiteral(" ajouté à la banque."));
            // Opening the new record also refreshes the list, since _ouvrir reloads it on return;
            // no separate reload is needed here.
            ecran->_ouvrir(vehicule.id);
        } catch (...) {
            qCWarning(lcVehicules) << "création du véhicule interrompue";
        }
    }(this);
}

void EcranVehicules::_magasins()
{
    [](QPointer<EcranVehicules> ecran) -> QCoro::Task<> {
        try {
            Navigateur *navigateur = ecran ? Navigateur::de(ecran) : nullptr;
            if (!navigateur)
                co_return;
            const Services services = ecran->_services;
            PageOrvane page{[services](QWidget *parent) -> QWidget * { return new EcranMagasins(services, false, parent); }};
            // Unlike a vehicle record, the shops page triggers no reload here, and its result is
            // ignored.
            co_await navigateur->pousser(std::move(page));
        } catch (...) {
            qCWarning(lcVehicules) << "ouverture de la banque des magasins interrompue";
        }
    }(this);
}
