/*
 * Runs two screens over one bank of shops: the first browses it, opens records and creates shops,
 * the second lets the user pick a shop and hands it back as the page's result. In both, a Chargeur
 * fetches the whole list, _construire builds the view on the first load and refills it on later
 * ones, and searching is done in memory. RechercheMagasins holds the shops beside their normalised
 * texts and answers with ranks, which go to the list widget together with the list they index. A
 * row with an empty name stands for a whole brand and cannot be picked.
 */
#include "ecrans/magasins.h"

#include "api/modeles/lecture.h"
#include "api/orvane.h"
#include "bureau.h"
#include "ecrans/magasins_formulaire.h"
#include "outils/format.h"
#include "push.h"
#include "session.h"
#include "theme.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"
#include "widgets/communs_ecrans.h"
#include "widgets/liens.h"
#include "widgets/navigateur.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

Q_LOGGING_CATEGORY(lcMagasins, "orvane.magasins")

using modeles::MagasinResume;

// ---------------------------------------------------------------------------
// Fonctions partagées

const QList<FormatMagasin> &formatsMagasin()
{
    // The key is what a shop carries in its format field, the second text is the label for one
    // shop and the third the wording of the filter chips. The order here is also the order of the
    // chips.
    static const QList<FormatMagasin> formats{
        {QStringLiteral("hypermarche"), QStringLiteral("Hypermarché"), QStringLiteral("hypermarchés")},
        {QStringLiteral("supermarche"), QStringLiteral("Supermarché"), QStringLiteral("supermarchés")},
        {QStringLiteral("proximite"), QStringLiteral("Magasin de proximité"), QStringLiteral("proximité")},
        {QStringLiteral("agence"), QStringLiteral("Agence d’un client"), QStringLiteral("agences")},
        {QStringLiteral("autre"), QStringLiteral("Autre"), QStringLiteral("autres")},
    };
    return formats;
}

// listeEnseignes starts from these names, so they are offered even when no loaded shop bears them.
const QStringList &enseignesConnues()
{
    static const QStringList enseignes{QStringLiteral("Carrefour"), QStringLiteral("Carrefour Market"),
                                       QStringLiteral("Géant"), QStringLiteral("MG Maxi"),
                                       QStringLiteral("Monoprix")};
    return enseignes;
}

// Lowercases first, so the table needs lowercase accents alone: « É » becomes « é », then « e ».
// Shop texts and typed words both pass through here, which is what lets them be compared with a
// plain contains().
QString normaliser(const QString &texte)
{
    // Une unité UTF-16 pour une lettre : une marque d'accent combinée reste telle quelle.
    static const QString accents = QStringLiteral("àâäáéèêëîïíôöòóùûüúçñ");
    // Read in parallel with the accents above: the letter at rank n replaces the accent at rank n.
    // Both strings have 21 characters and must grow together, or at() would give the wrong letter
    // or run past the end.
    static const QString lettres = QStringLiteral("aaaaeeeeiiioooouuuucn");
    QString resultat = texte.toLower();
    for (QChar &c : resultat) {
        // ASCII characters have no entry in the table, so the lookup is skipped for them.
        if (c.unicode() < 0x80)
            continue;
        const qsizetype rang = accents.indexOf(c);
        if (rang >= 0)
            c = lettres.at(rang);
    }
    return resultat;
}

// An unknown key comes back unchanged, so a shop with a format missing from the table still has
// something to show and to search.
QString libelleFormat(const QString &cle)
{
    for (const FormatMagasin &format : formatsMagasin()) {
        if (format.cle == cle)
            return format.libelle;
    }
    return cle;
}

QString texteRecherche(const MagasinResume &magasin)
{
    // The spaces between fields keep a match inside one field: search words contain no blanks, so
    // none can straddle the end of the brand and the start of the name.
    return normaliser(magasin.enseigne + u' ' + magasin.nom + u' ' + magasin.gouvernorat + u' '
                      + libelleFormat(magasin.format));
}

QStringList motsRecherche(const QString &recherche)
{
    // Static, so the expression is built once and not at each keystroke.
    static const QRegularExpression blancs(QStringLiteral("\\s+"));
    // « &nbsp;&nbsp;Géant   SFAX » gives « geant » and « sfax ». A blank search gives an empty
    // list, which contientTous accepts for every shop.
    return normaliser(recherche).split(blancs, Qt::SkipEmptyParts);
}

namespace {

// The words may come in any order and match inside longer ones: « sfa hyper » finds a hypermarket
// in Sfax. With no words, all_of is true and the text passes.
bool contientTous(const QString &texte, const QStringList &mots)
{
    return std::all_of(mots.cbegin(), mots.cend(), [&](const QString &mot) { return texte.contains(mot); });
}

} // namespace

// The texts are prepared once per load, so a keystroke normalises the search alone. _textes and
// _magasins share their ranks: the text at i belongs to the shop at i, and one must not be sorted
// or trimmed without the other.
RechercheMagasins::RechercheMagasins(QList<MagasinResume> magasins) : _magasins(std::move(magasins))
{
    _textes.reserve(_magasins.size());
    for (const MagasinResume &m : std::as_const(_magasins))
        _textes.append(texteRecherche(m));
}

// Gives positions in magasins(), not shop ids, in rising order, so the order of the loaded list is
// kept. They hold for this object's list alone and lose their meaning once it is replaced after a
// reload.
std::vector<int> RechercheMagasins::rangs(const QString &recherche,
                                          const std::function<bool(const MagasinResume &)> &garder) const
{
    const QStringList mots = motsRecherche(recherche);
    std::vector<int> gardes;
    gardes.reserve(std::size_t(_magasins.size()));
    for (qsizetype i = 0; i < _magasins.size(); ++i) {
        // An empty garder lets every shop through. It is tested before the text, so a shop of
        // another format costs no word search.
        if ((!garder || garder(_magasins.at(i))) && contientTous(_textes.at(i), mots))
            gardes.push_back(int(i));
    }
    return gardes;
}

// Same selection as rangs(), but with the shops copied out, for callers that do not hold the
// underlying list.
QList<MagasinResume> RechercheMagasins::filtrer(const QString &recherche,
                                                const std::function<bool(const MagasinResume &)> &garder) const
{
    QList<MagasinResume> gardes;
    for (const int rang : rangs(recherche, garder))
        gardes.append(_magasins.at(rang));
    return gardes;
}

// The same rule as RechercheMagasins for a single shop, without prepared texts: both sides are
// normalised at each call, so a long list is better served by the class.
bool magasinCorrespond(const MagasinResume &magasin, const QString &recherche)
{
    return contientTous(texteRecherche(magasin), motsRecherche(recherche));
}

bool aDuMobilier(const MagasinResume &magasin)
{
    return magasin.nb_tg + magasin.nb_cp + magasin.nb_ac + magasin.nb_vitrines + magasin.nb_murs > 0;
}

// An empty name marks the row that speaks for the whole brand, hence the replacement title.
QString titreLigneMagasin(const MagasinResume &magasin)
{
    return magasin.nom.isEmpty() ? QStringLiteral("Toute l’enseigne") : magasin.nom;
}

// The first part is the client's name, else the label sent with the shop, else the one found from
// the format key. With no client and no sent label, format « agence », gouvernorat « Sfax », nb_tg
// 4 and nb_cp 2, the line reads « Agence d’un client · Sfax · 4 TG · 2 CP ».
QString sousLigneMagasin(const MagasinResume &m)
{
    QStringList parties;
    if (!m.client_nom.isEmpty())
        parties.append(m.client_nom);
    else if (!m.format_libelle.isEmpty())
        parties.append(m.format_libelle);
    else
        parties.append(libelleFormat(m.format));
    if (!m.gouvernorat.isEmpty())
        parties.append(m.gouvernorat);
    QStringList mobilier;
    if (m.nb_tg != 0)
        mobilier.append(QString::number(m.nb_tg) + QStringLiteral(" TG"));
    if (m.nb_cp != 0)
        mobilier.append(QString::number(m.nb_cp) + QStringLiteral(" CP"));
    if (m.nb_ac != 0)
        mobilier.append(QString::number(m.nb_ac) + QStringLiteral(" AC"));
    if (m.nb_vitrines != 0)
        mobilier.append(Format::pluriel(m.nb_vitrines, QStringLiteral("vitrine")));
    if (m.nb_murs != 0)
        mobilier.append(Format::pluriel(m.nb_murs, QStringLiteral("mur")));
    // With all five counts at zero, « à mesurer » takes the place of the furniture, so this part
    // is present on every line.
    parties.append(mobilier.isEmpty() ? QStringLiteral("à mesurer") : mobilier.join(QStringLiteral(" · ")));
    if (m.nb_fichiers > 0)
        parties.append(Format::pluriel(m.nb_fichiers, QStringLiteral("fichier")));
    return parties.join(QStringLiteral(" · "));
}

// Nothing is returned for an unreadable link, an invalid one or another scheme. Callers treat the
// three alike and show the invalid link message.
std::optional<QUrl> lienCarteMagasin(const MagasinResume &magasin)
{
    try {
        const QUrl lien = magasin.lien();
        const QString schema = lien.scheme().toLower();
        // Le lien enregistré vient d'un collègue : seul le web est confié au système.
        if (lien.isValid() && (schema == u"https" || schema == u"http"))
            return lien;
    } catch (const modeles::ErreurDecodage &) {
        // A link that cannot be decoded concerns one shop, so it is noted at debug level and the
        // screen carries on.
        qCDebug(lcMagasins) << "lien de carte illisible pour le magasin" << magasin.id;
    }
    return std::nullopt;
}

// Looks for the unnamed row of the same brand, and takes it only if it has furniture counts. The
// brand is compared exactly, and the first match in loaded order wins. It needs the full loaded
// list, since the named shops alone no longer contain such rows.
std::optional<MagasinResume> enseigneDuChoix(const QList<MagasinResume> &charges, const MagasinResume &choisi)
{
    for (const MagasinResume &m : charges) {
        if (m.nom.isEmpty() && m.enseigne == choisi.enseigne && aDuMobilier(m))
            return m;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------
// Les parties communes des deux écrans

namespace {

QLineEdit *nouveauChampRecherche(QWidget *contexte, const std::function<void()> &changement)
{
    auto *champ = new QLineEdit;
    champ->setObjectName(QStringLiteral("rechercheMagasins"));
    champ->setPlaceholderText(QStringLiteral("Enseigne, magasin, ville, gouvernorat…"));
    champ->setAccessibleName(QStringLiteral("Enseigne, magasin, ville, gouvernorat…"));
    champ->setInputMethodHints(Qt::ImhNoPredictiveText);
    champ->addAction(iconeOrvane(QStringLiteral("search"), couleurs::texteGris), QLineEdit::LeadingPosition);
    QAction *effacer = champ->addAction(iconeOrvane(QStringLiteral("close"), couleurs::texteGris),
                                        QLineEdit::TrailingPosition);
    effacer->setToolTip(QStringLiteral("Effacer"));
    effacer->setText(QStringLiteral("Effacer"));
    effacer->setVisible(false);
    // The screen is the connection's context, so the callback, which captures it, is cut off when
    // the screen is destroyed. textChanged also fires on clear(), so the clear button hides itself
    // and refilters through this same path.
    QObject::connect(champ, &QLineEdit::textChanged, contexte, [effacer, changement](const QString &texte) {
        effacer->setVisible(!texte.isEmpty());
        // Filtré tout de suite, en mémoire.
        changement();
    });
    QObject::connect(effacer, &QAction::triggered, champ, [champ] { champ->clear(); });
    return champ;
}

QToolButton *boutonIcone(const QString &icone, const QString &libelle, std::function<void()> action)
{
    auto *bouton = new QToolButton;
    bouton->setIcon(iconeOrvane(icone, Qt::white));
    bouton->setIconSize(QSize(24, 24));
    bouton->setFixedSize(44, 44);
    bouton->setToolTip(libelle);
    bouton->setAccessibleName(libelle);
    bouton->setCursor(Qt::PointingHandCursor);
    // The test matters because calling an empty std::function throws.
    QObject::connect(bouton, &QToolButton::clicked, bouton, [action = std::move(action)] {
        if (action)
            action();
    });
    return bouton;
}

// La rangée de puces qui défile de côté, 8 d'écart.
QScrollArea *rangeeDefilante(QWidget *rangee)
{
    auto *defilement = new QScrollArea;
    defilement->setObjectName(QStringLiteral("rangeePuces"));
    defilement->setFrameShape(QFrame::NoFrame);
    defilement->setWidgetResizable(true);
    // Hiding the bars does not stop the scrolling; it keeps them from taking room in a row just 36
    // high.
    defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    defilement->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    defilement->setFixedHeight(36);
    defilement->setWidget(rangee);
    defilement->setAutoFillBackground(false);
    defilement->viewport()->setAutoFillBackground(false);
    // Must come after setWidget(), which turns automatic background filling on for the widget it
    // receives. Otherwise the row would paint its own background over the header.
    rangee->setAutoFillBackground(false);
    // remplacerPuces casts this layout to QHBoxLayout without checking, so a row of chips must
    // have gone through here first.
    auto *ligne = new QHBoxLayout(rangee);
    ligne->setContentsMargins(0, 0, 0, 0);
    ligne->setSpacing(8);
    return defilement;
}

// Takes, for each chip, its label, its active state and its action. When the labels are unchanged
// the old actions stay connected, so a label must keep standing for the same action from one call
// to the next.
void remplacerPuces(QWidget *rangee, QList<OngletEnTete *> &puces,
                    const QList<std::pair<QString, std::pair<bool, std::function<void()>>>> &voulues)
{
    // Les mêmes puces qu'avant : seul leur état change, le focus reste où il est.
    bool memes = voulues.size() == puces.size();
    // Counts are part of the labels: going from « tous · 12 » to « tous · 13 » rebuilds the row,
    // while merely choosing another format does not.
    for (qsizetype i = 0; memes && i < voulues.size(); ++i)
        memes = puces.at(i)->text() == voulues.at(i).first;
    if (memes) {
        for (qsizetype i = 0; i < voulues.size(); ++i)
            puces.at(i)->definirActif(voulues.at(i).second.first);
        return;
    }
    auto *ligne = static_cast<QHBoxLayout *>(rangee->layout());
    // takeAt() hands the layout item over, so it is deleted here. The final stretch is an item
    // without a widget, hence the test.
    while (QLayoutItem *element = ligne->takeAt(0)) {
        if (QWidget *vue = element->widget()) {
            vue->hide();
            // Deletion waits for the event loop, as a chip may still be handling the click that
            // led here; hide() removes it from view meanwhile.
            vue->deleteLater();
        }
        delete element;
    }
    puces.clear();
    for (const auto &[libelle, etat] : voulues) {
        auto *puce = new OngletEnTete(libelle, etat.first, etat.second);
        ligne->addWidget(puce);
        puces.append(puce);
    }
    // Takes the spare width, so the chips stay grouped at the left. It is removed with them at the
    // next rebuild.
    ligne->addStretch(1);
}

void fondDePage(QWidget *vue)
{
    // A plain child widget does not paint its palette background by itself; without this the
    // colour set below would not show.
    vue->setAutoFillBackground(true);
    QPalette fond = vue->palette();
    fond.setColor(QPalette::Window, couleurs::page);
    vue->setPalette(fond);
}

} // namespace

// ---------------------------------------------------------------------------
// EcranMagasins

EcranMagasins::EcranMagasins(Services services, bool integre, QWidget *parent)
    : QWidget(parent), _services(services), _integre(integre)
{
    setObjectName(QStringLiteral("ecranMagasins"));
    fondDePage(this);
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);

    using Donnees = QList<MagasinResume>;
    // The first function fetches, the second turns the result into a view. Both reach the screen
    // through this, which is also the loader's parent.
    auto *chargeur = new Chargeur<Donnees>(
        [this]() -> QCoro::Task<Donnees> {
            // Thrown inside the coroutine, so it comes out of the awaited task just as a failed
            // request would.
            if (!_services.orvane)
                throw std::runtime_error("façade absente");
            Donnees magasins = co_await _services.orvane->magasins();
            co_return magasins;
        },
        [this](QWidget *parent, const Donnees &magasins, ChargeurEtat::Rechargement) -> QWidget * {
            return _construire(parent, magasins);
        },
        QStringLiteral("magasins"), this);
    _chargeur = chargeur;
    colonne->addWidget(chargeur);

    // F5 vaut dès l'ouverture ; le bouton attend l'en-tête de la liste chargée.
    _boutonActualiser = actionActualiser(this, FondEnTete::bleu, [this] { _actualiser(); });
    _boutonActualiser->hide();
    connect(actualisation(), &Actualisation::declenche, this, [this] { _actualiser(); });
}

ChargeurEtat *EcranMagasins::chargeur() const
{
    return _chargeur;
}

// Merges the usual brands with those of the loaded shops, without repeats. The comparison is
// exact, so two spellings that differ in case remain two entries.
QStringList EcranMagasins::listeEnseignes(const QList<MagasinResume> &magasins)
{
    QStringList enseignes = enseignesConnues();
    for (const MagasinResume &m : magasins) {
        if (!enseignes.contains(m.enseigne))
            enseignes.append(m.enseigne);
    }
    // Ordre des codes de caractères, sans repli de casse ni d'accents.
    std::sort(enseignes.begin(), enseignes.end(),
              [](const QString &a, const QString &b) { return QString::compare(a, b, Qt::CaseSensitive) < 0; });
    return enseignes;
}

QWidget *EcranMagasins::_construire(QWidget *parent, const QList<MagasinResume> &magasins)
{
    // These three must be renewed before anything is redrawn: the chips count from _charges, the
    // list reads _recherches, and the creation form receives _enseignes.
    _charges = magasins;
    _recherches = RechercheMagasins(magasins);
    _enseignes = listeEnseignes(magasins);
    if (_contenu) {
        // Rechargé : la même vue, le texte cherché et le format choisi gardés.
        _poserPuces();
        _filtrer();
        return _contenu;
    }
    auto *contenu = new QWidget(parent);
    _contenu = contenu;
    auto *colonne = new QVBoxLayout(contenu);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);

    // Without the right, neither the header button nor the list's creation action is provided; the
    // list then gets an empty function.
    const bool peutGerer = _services.session && _services.session->moi()
                           && _services.session->moi()->peut(QStringLiteral("gerer_magasins"));
    QList<QWidget *> actions;
    actions.append(_boutonActualiser);
    if (peutGerer) {
        _boutonNouveau = boutonIcone(QStringLiteral("add"), QStringLiteral("Nouveau magasin"), [this] { _nouveau(); });
        actions.append(_boutonNouveau);
    }
    if (!_integre) {
        _boutonFermer = boutonIcone(QStringLiteral("close"), QStringLiteral("Fermer"),
                                    [this] { Navigateur::fermer(this); });
        actions.append(_boutonFermer);
    }
    QList<QWidget *> dessous;
    _ligneBureau = new QLabel(QStringLiteral("Mobilier des magasins habillés : têtes de gondole, cache-palettes, "
                                             "allée centrale."));
    _ligneBureau->setWordWrap(true);
    _ligneBureau->setFont(policeOrvane(13));
    teinter(_ligneBureau, QColor(255, 255, 255, 220));
    dessous.append(_ligneBureau);
    // Created before the list, because _filtrer reads the field's text as soon as _liste exists.
    _recherche = nouveauChampRecherche(this, [this] { _filtrer(); });
    dessous.append(_recherche);
    _rangeePuces = new QWidget;
    dessous.append(rangeeDefilante(_rangeePuces));
    colonne->addWidget(new EnTeteBleu(QStringLiteral("magasins"), actions, dessous));
    _boutonActualiser->show();

    _liste = new ListeMagasins([this](qint64 id) { _ouvrir(id); },
                               [this](const MagasinResume &m) { _ouvrirCarte(m); },
                               peutGerer ? std::function<void()>([this] { _nouveau(); }) : std::function<void()>());
    colonne->addWidget(_liste, 1);

    // La ligne d'explication n'est montrée qu'au bureau.
    ModeBureau::suivre(contenu, [this](bool bureau) {
        if (_ligneBureau)
            _ligneBureau->setVisible(bureau);
    });
    _ligneBureau->setVisible(ModeBureau::de(this));
    _poserPuces();
    _filtrer();
    return contenu;
}

// Returns copies of the shops now shown, under the same search and format rules as _rangsMontres;
// a change to one has to be made in the other.
QList<MagasinResume> EcranMagasins::montres() const
{
    const std::optional<QString> format = _format;
    if (!format)
        return _recherches.filtrer(_recherche ? _recherche->text() : QString());
    return _recherches.filtrer(_recherche ? _recherche->text() : QString(),
                               [&format](const MagasinResume &m) { return m.format == *format; });
}

std::vector<int> EcranMagasins::_rangsMontres() const
{
    const std::optional<QString> format = _format;
    const QString texte = _recherche ? _recherche->text() : QString();
    if (!format)
        return _recherches.rangs(texte);
    // The format is captured by reference, which holds because rangs() finishes before this method
    // returns.
    return _recherches.rangs(texte, [&format](const MagasinResume &m) { return m.format == *format; });
}

void EcranMagasins::_filtrer()
{
    // The list and the ranks must come from the same _recherches, or the ranks would point at
    // other shops.
    if (_liste)
        _liste->definir(_recherches.magasins(), _rangsMontres(), _recherche->text());
}

// Counts cover the whole bank, not the current search. With 5 « hypermarche » and 7 « agence »,
// the chips are « tous · 12 », « hypermarchés · 5 » and « agences · 7 ». A shop whose format is
// not in the table counts under « tous » alone.
void EcranMagasins::_poserPuces()
{
    if (!_rangeePuces)
        return;
    QList<std::pair<QString, std::pair<bool, std::function<void()>>>> voulues;
    voulues.append({QStringLiteral("tous · ") + QString::number(_charges.size()),
                    {!_format, [this] { _choisirFormat(std::nullopt); }}});
    for (const FormatMagasin &format : formatsMagasin()) {
        const auto nombre = std::count_if(_charges.cbegin(), _charges.cend(),
                                          [&](const MagasinResume &m) { return m.format == format.cle; });
        if (nombre == 0)
            continue;
        const QString cle = format.cle;
        voulues.append({format.pluriel + QStringLiteral(" · ") + QString::number(nombre),
                        {_format == cle, [this, cle] { _choisirFormat(cle); }}});
    }
    remplacerPuces(_rangeePuces, _puces, voulues);
}

void EcranMagasins::_choisirFormat(std::optional<QString> format)
{
    // Set before the two calls below, since both read it. The labels do not change here, so the
    // chips are kept and just switch state.
    _format = std::move(format);
    _poserPuces();
    _filtrer();
}

void EcranMagasins::_actualiser()
{
    // Nothing is reloaded while the loader is out of sight, for instance when its page is hidden.
    if (_chargeur && _chargeur->isVisible())
        _chargeur->recharger();
}

void EcranMagasins::_ouvrir(qint64 id)
{
    // The screen and the id are passed as parameters, not captured: the closure dies at the end of
    // this statement, while the coroutine keeps its parameters across co_await. The QPointer is
    // tested again on resuming, because the screen may have been destroyed meanwhile.
    [](QPointer<EcranMagasins> ecran, qint64 magasin) -> QCoro::Task<> {
        try {
            Navigateur *navigateur = ecran ? Navigateur::de(ecran) : nullptr;
            if (!navigateur)
                co_return;
            const Services services = ecran->_services;
            PageOrvane page{[services, magasin](QWidget *parent) -> QWidget * {
                return new EcranMagasin(services, magasin, parent);
            }};
            co_await navigateur->pousser(std::move(page));
            // Quoi que la fiche rende, la liste se relit.
            if (ecran)
                ecran->_actualiser();
        } catch (...) {
            // Nobody awaits this task, so an error is logged here or lost.
            qCWarning(lcMagasins) << "ouverture du magasin interrompue";
        }
    }(this, id);
}

void EcranMagasins::_nouveau()
{
    [](QPointer<EcranMagasins> ecran) -> QCoro::Task<> {
        try {
            Navigateur *navigateur = ecran ? Navigateur::de(ecran) : nullptr;
            if (!navigateur)
                co_return;
            const Services services = ecran->_services;
            // Copied so that the form's factory depends on nothing in the screen.
            const QStringList enseignes = ecran->_enseignes;
            PageOrvane page{[services, enseignes](QWidget *parent) -> QWidget * {
                return new FormulaireMagasin(services, std::nullopt, enseignes, parent);
            }};
            const QVariant valeur = co_await navigateur->pousser(std::move(page));
            // Closing the form without creating a shop gives a value that does not convert to
            // Magasin; the method then stops without a message or a reload.
            if (!ecran || !valeur.canConvert<modeles::Magasin>())
                co_return;
            const auto magasin = valeur.value<modeles::Magasin>();
            afficherMessage(ecran, magasin.titre() + QStringLiteral(" ajouté à la banque."));
            // Opens the new record at once. The list is reread when that page closes, which is how
            // the new shop gets into it.
            ecran->_ouvrir(magasin.id);
        } catch (...) {
            qCWarning(lcMagasins) << "création du magasin interrompue";
        }
    }(this);
}

void EcranMagasins::_ouvrirCarte(const MagasinResume &magasin)
{
    // Le lien n'est calculé qu'au toucher : une ligne se dessine sans lui.
    const std::optional<QUrl> lien = lienCarteMagasin(magasin);
    if (!lien || !_services.lanceur) {
        afficherMessage(this, texteLienInvalide, true);
        return;
    }
    ouvrirLienCarte(this, *_services.lanceur, *lien);
}

// ---------------------------------------------------------------------------
// EcranChoixMagasin

EcranChoixMagasin::EcranChoixMagasin(Services services, std::optional<qint64> client, QWidget *parent)
    : QWidget(parent), _services(services), _client(client)
{
    setObjectName(QStringLiteral("ecranChoixMagasin"));
    fondDePage(this);
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    using Donnees = QList<MagasinResume>;
    auto *chargeur = new Chargeur<Donnees>(
        [this]() -> QCoro::Task<Donnees> {
            if (!_services.orvane)
                throw std::runtime_error("façade absente");
            Donnees magasins = co_await _services.orvane->magasins();
            co_return magasins;
        },
        [this](QWidget *parent, const Donnees &magasins, ChargeurEtat::Rechargement) -> QWidget * {
            return _construire(parent, magasins);
        },
        {}, this);
    _chargeur = chargeur;
    colonne->addWidget(chargeur);
    // Pas d'écoute du signal d'actualisation : seuls F5 et le bouton relisent la banque.
    _boutonActualiser = actionActualiser(this, FondEnTete::bleu, [this] {
        if (_chargeur)
            _chargeur->recharger();
    });
    _boutonActualiser->hide();
}

ChargeurEtat *EcranChoixMagasin::chargeur() const
{
    return _chargeur;
}

// Drops the rows that stand for a whole brand, as a point of sale needs a real shop.
QList<MagasinResume> EcranChoixMagasin::nommes(const QList<MagasinResume> &magasins)
{
    QList<MagasinResume> gardes;
    for (const MagasinResume &m : magasins) {
        if (!m.nom.isEmpty())
            gardes.append(m);
    }
    return gardes;
}

// The named shops of one client. Without a client the result is empty, which hides the chips and
// makes the screen offer all named shops.
QList<MagasinResume> EcranChoixMagasin::reseau(const QList<MagasinResume> &magasins, std::optional<qint64> client)
{
    QList<MagasinResume> gardes;
    if (!client)
        return gardes;
    for (const MagasinResume &m : magasins) {
        if (!m.nom.isEmpty() && m.client == client)
            gardes.append(m);
    }
    return gardes;
}

QWidget *EcranChoixMagasin::_construire(QWidget *parent, const QList<MagasinResume> &magasins)
{
    // Keeps the complete list beside the two search bases: _choisir needs the unnamed rows that
    // both of them leave out.
    _charges = magasins;
    _nommes = RechercheMagasins(nommes(magasins));
    _duReseau = RechercheMagasins(reseau(magasins, _client));
    if (!_contenu) {
        auto *contenu = new QWidget(parent);
        _contenu = contenu;
        auto *colonne = new QVBoxLayout(contenu);
        colonne->setContentsMargins(0, 0, 0, 0);
        colonne->setSpacing(0);
        QList<QWidget *> actions{
            _boutonActualiser,
            boutonIcone(QStringLiteral("close"), QStringLiteral("Fermer"), [this] { Navigateur::fermer(this); }),
        };
        _ligne = new QLabel;
        _ligne->setWordWrap(true);
        _ligne->setFont(policeOrvane(13));
        teinter(_ligne, QColor(255, 255, 255, 220));
        _recherche = nouveauChampRecherche(this, [this] { _filtrer(); });
        _rangeePuces = new QWidget;
        colonne->addWidget(new EnTeteBleu(QStringLiteral("choisir un magasin"), actions,
                                          {_ligne, _recherche, rangeeDefilante(_rangeePuces)}));
        _boutonActualiser->show();
        _liste = new ListeMagasins([this](qint64 id) { _choisir(id); },
                                   [this](const MagasinResume &m) {
                                       const std::optional<QUrl> lien = lienCarteMagasin(m);
                                       if (!lien || !_services.lanceur)
                                           afficherMessage(this, texteLienInvalide, true);
                                       else
                                           ouvrirLienCarte(this, *_services.lanceur, *lien);
                                   },
                                   {});
        colonne->addWidget(_liste, 1);
        // Reached on the first build alone, so a reload does not steal the focus. The zero timer
        // waits for the next turn of the event loop, as the view has not yet been returned to the
        // loader at this point.
        if (ModeBureau::de(this)) {
            // Au bureau, on tape tout de suite.
            QTimer::singleShot(0, _recherche, [champ = QPointer<QLineEdit>(_recherche)] {
                if (champ)
                    champ->setFocus(Qt::OtherFocusReason);
            });
        }
    }
    // From here on, the first load and later ones follow the same path: the count, the chips and
    // the list are refreshed, while the typed text and the choice between network and all shops
    // are kept.
    const qsizetype nombre = nommes(_charges).size();
    _ligne->setText(Format::pluriel(nombre, QStringLiteral("magasin"))
                    + QStringLiteral(" dans la banque : le point de vente reprend ses mesures et sa position pour "
                                     "l’itinéraire des poseurs."));
    _poserPuces();
    _filtrer();
    return _contenu;
}

QList<MagasinResume> EcranChoixMagasin::offerts() const
{
    // The network base is used when it is chosen and has shops; otherwise all named shops are
    // offered. _filtrer makes the same choice, and the two must stay alike.
    const RechercheMagasins &base = !_duReseau.magasins().isEmpty() && _reseau ? _duReseau : _nommes;
    return base.filtrer(_recherche ? _recherche->text() : QString());
}

void EcranChoixMagasin::_filtrer()
{
    if (!_liste)
        return;
    const RechercheMagasins &base = !_duReseau.magasins().isEmpty() && _reseau ? _duReseau : _nommes;
    // The ranks index the base chosen just above, so its own list has to be passed with them.
    _liste->definir(base.magasins(), base.rangs(_recherche->text()), _recherche->text());
}

void EcranChoixMagasin::_poserPuces()
{
    const QList<MagasinResume> duReseau = reseau(_charges, _client);
    QList<std::pair<QString, std::pair<bool, std::function<void()>>>> voulues;
    if (!duReseau.isEmpty()) {
        // Copied into both chip actions, which run long after this method has returned; it
        // therefore captures the screen and no local variable.
        const auto basculer = [this](bool reseau) {
            _reseau = reseau;
            _poserPuces();
            _filtrer();
        };
        // All these shops have the same client, so the first one is enough to name the network.
        voulues.append({QStringLiteral("réseau ") + duReseau.first().client_nom + QStringLiteral(" · ")
                            + QString::number(duReseau.size()),
                        {_reseau, [basculer] { basculer(true); }}});
        voulues.append({QStringLiteral("tous les magasins · ") + QString::number(nommes(_charges).size()),
                        {!_reseau, [basculer] { basculer(false); }}});
    }
    remplacerPuces(_rangeePuces, _puces, voulues);
    // The row's parent is the scroll area's viewport, and the viewport's parent is the scroll
    // area. Hiding the latter also frees its fixed height in the header.
    _rangeePuces->parentWidget()->parentWidget()->setVisible(!duReseau.isEmpty());
}

// Searches the complete list, so that enseigneDuChoix can also find the brand's row. The page
// closes with both, the brand being empty if it has no furniture. An id that is unknown or belongs
// to an unnamed row does nothing, and the page stays open.
void EcranChoixMagasin::_choisir(qint64 id)
{
    for (const MagasinResume &m : std::as_const(_charges)) {
        if (m.id == id && !m.nom.isEmpty()) {
            const ResultatChoixMagasin resultat{enseigneDuChoix(_charges, m), m};
            Navigateur::fermer(this, QVariant::fromValue(resultat));
            return;
        }
    }
}
