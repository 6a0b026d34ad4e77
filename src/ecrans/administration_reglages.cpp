/*
 * Builds the settings panels of the administration screen: company details with the public
 * holidays below them, and the automatic reminders. The same path serves them all: parameters are
 * read through the orvane façade, shown in fields, checked or trimmed on save, then sent back in a
 * Corps to modifierParametres. Reads and writes are coroutines that hold the panel by QPointer,
 * because the widget may be destroyed while a reply is awaited; they test it again before touching
 * it. A busy flag, set before sending and cleared after success or failure, keeps one save at a
 * time per panel. Dates travel as yyyy-MM-dd and are shown as JJ/MM/AAAA.
 */
#include "ecrans/administration_reglages.h"

#include "api/orvane.h"
#include "ecrans/administration_p.h"
#include "widgets/champs.h"
#include "widgets/communs.h"
#include "widgets/disposition_flux.h"
#include "widgets/texte_extensible.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

using administration::texte;
using modeles::HeureMinute;

namespace {

// Pads on the left with a zero and never truncates: 7 gives "07", 12 stays "12".
QString deuxChiffres(int n)
{
    return QString::number(n).rightJustified(2, QLatin1Char('0'));
}

// Day and month are padded but the year is not: 9 March 2027 gives "09/03/2027", a form that
// isoJourFerie reads back.
QString jjmmaaaa(const QDate &jour)
{
    return deuxChiffres(jour.day()) + QLatin1Char('/') + deuxChiffres(jour.month()) + QLatin1Char('/')
           + QString::number(jour.year());
}

// One date per line, in the order of the parameters and with no final line break; an empty list
// gives an empty text. The line break is one of the separators _enregistrer splits on, so text
// shown here can be saved again unchanged.
QString texteJoursFeries(const modeles::Parametres &p)
{
    QStringList lignes;
    for (const QDate &d : p.joursFeries())
        lignes.append(jjmmaaaa(d));
    return lignes.join(QLatin1Char('\n'));
}

QProgressBar *barreAttente()
{
    auto *barre = new QProgressBar;
    // Equal bounds of 0 put a QProgressBar in its busy state: it moves without showing a
    // percentage, since the length of the wait is unknown.
    barre->setRange(0, 0);
    barre->setTextVisible(false);
    barre->setFixedHeight(3);
    return barre;
}

// L'horloge d'une heure de rappel.
class DialogueHeure : public QDialog
{
public:
    // The dialog only collects a time: it neither opens nor deletes itself. The caller reads heure
    // once the dialog has closed and must do so before destroying it, as the layout makes the
    // field a child of the dialog.
    DialogueHeure(const QString &titre, QTime depart, QWidget *parent) : QDialog(parent), heure(new QTimeEdit(depart))
    {
        setObjectName(QStringLiteral("dialogueHeure"));
        setWindowTitle(titre);
        setModal(true);
        heure->setDisplayFormat(QStringLiteral("HH:mm"));
        auto *colonne = new QVBoxLayout(this);
        colonne->setContentsMargins(24, 24, 24, 16);
        colonne->setSpacing(16);
        colonne->addWidget(texte(titre, 18));
        colonne->addWidget(heure);
        auto *boutons = new QHBoxLayout;
        boutons->addStretch(1);
        QPushButton *annuler = boutonTexte(QStringLiteral("Annuler"));
        QPushButton *ok = boutonTexte(QStringLiteral("OK"));
        ok->setObjectName(QStringLiteral("ok"));
        boutons->addWidget(annuler);
        boutons->addWidget(ok);
        colonne->addLayout(boutons);
        connect(annuler, &QPushButton::clicked, this, &QDialog::reject);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    }
    QTimeEdit *heure;
};

} // namespace

// Turns one typed date into yyyy-MM-dd, or nullopt if neither form matches or the day does not
// exist. "9/3/2027" gives "2027-03-09", and "2027-03-09T08:00" gives the same. The whole entry
// must match, so the caller trims the spaces first.
std::optional<QString> isoJourFerie(const QString &entree)
{
    // Inside this function the name hides the formatting function jjmmaaaa. Being static, the
    // expression is built once and then reused.
    static const QRegularExpression jjmmaaaa(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})$"));
    const QRegularExpressionMatch m = jjmmaaaa.match(entree);
    QDate jour;
    if (m.hasMatch()) {
        // QDate takes year, month, day, hence the captures read in reverse order.
        jour = QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    } else {
        // Forme ISO, avec une heure éventuelle : seule la date compte.
        static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})([T ].*)?$"));
        const QRegularExpressionMatch i = iso.match(entree);
        if (!i.hasMatch())
            return std::nullopt;
        jour = QDate(i.captured(1).toInt(), i.captured(2).toInt(), i.captured(3).toInt());
    }
    // The expressions only check the digits; the calendar is checked here. "31/02/2027" matches
    // the first form but gives an invalid QDate, so it is refused rather than moved to March.
    if (!jour.isValid())
        return std::nullopt;
    return jour.toString(QStringLiteral("yyyy-MM-dd"));
}

// An absent hour stays absent instead of becoming "00:00", which is a real time. The display then
// puts a dash in its place and the save leaves the key out. 8 h 5 gives "08:05".
std::optional<QString> texteHeure(const std::optional<HeureMinute> &heure)
{
    if (!heure)
        return std::nullopt;
    return deuxChiffres(heure->heure) + QLatin1Char(':') + deuxChiffres(heure->minute);
}

// ---------------------------------------------------------------------------
// Jours fériés

ReglagesJoursFeries::ReglagesJoursFeries(Services services, QWidget *parent)
    : QWidget(parent), _services(services), _champ(new TexteExtensible(4, 20)),
      _bouton(boutonRempli(QStringLiteral("Enregistrer les jours fériés"))), _attente(barreAttente()), _zone(new QWidget)
{
    setObjectName(QStringLiteral("reglagesJoursFeries"));
    _champ->setObjectName(QStringLiteral("joursFeries"));
    _champ->setPlaceholderText(QStringLiteral("09/03/2027"));
    _bouton->setObjectName(QStringLiteral("enregistrerJoursFeries"));
    auto *zone = new QVBoxLayout(_zone);
    zone->setContentsMargins(0, 0, 0, 0);
    zone->setSpacing(10);
    zone->addWidget(decorationChamp(_champ, QStringLiteral("Fêtes religieuses"),
                                    {.alignerEnHaut = true, .exemple = QStringLiteral("09/03/2027")}));
    zone->addWidget(_bouton, 0, Qt::AlignLeft);
    // The field and its button stay hidden until _charger has succeeded, so nobody can save an
    // empty list over holidays that were never read.
    _zone->hide();
    connect(_bouton, &QPushButton::clicked, this, [this] { _enregistrer(); });
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->addWidget(new Section(
        QStringLiteral("jours fériés"),
        {texte(QStringLiteral("Les délais de livraison ou de pose des clients (Kestal : 4 jours ouvrables pour le Grand "
                              "Tunis et le Nord, 5 pour le Centre et le Sud) comptent du lundi au vendredi, hors fêtes "
                              "nationales. Les fêtes religieuses, une date par ligne, sont estimées d’avance : "
                              "corrigez-les à l’annonce officielle."),
               13, QFont::Normal, couleurs::texteGris),
         _attente, _zone},
        10));
    // Kept last: a QCoro task starts at once and runs up to its first suspension before the
    // constructor returns, so the widgets it uses must already exist.
    _charger(this);
}

void ReglagesJoursFeries::_montrer(const modeles::Parametres &parametres)
{
    _champ->setPlainText(texteJoursFeries(parametres));
}

QCoro::Task<> ReglagesJoursFeries::_charger(QPointer<ReglagesJoursFeries> section)
{
    try {
        // The exception goes to the catch below, so a missing façade is reported the same way as a
        // failed read.
        if (!section->_services.orvane)
            throw std::runtime_error("façade absente");
        const modeles::Parametres p = co_await section->_services.orvane->parametres();
        if (!section)
            co_return;
        section->_montrer(p);
        section->_charge = true;
        section->_attente->hide();
        section->_zone->show();
    } catch (...) {
        if (section)
            afficherErreur(section, std::current_exception());
    }
}

// Checks the whole text before sending anything: one invalid entry shows a message quoting it and
// nothing is saved. "09/03/2027; 2027-03-10" becomes the list 2027-03-09, 2027-03-10. An empty
// field sends an empty list.
void ReglagesJoursFeries::_enregistrer()
{
    if (_occupe)
        return;
    static const QRegularExpression separateurs(QStringLiteral("[\\n,;]"));
    QStringList jours;
    for (const QString &morceau : _champ->toPlainText().split(separateurs)) {
        // Blank pieces, such as those left by an empty line or a trailing comma, are skipped
        // rather than reported as invalid dates.
        const QString entree = morceau.trimmed();
        if (entree.isEmpty())
            continue;
        const std::optional<QString> iso = isoJourFerie(entree);
        if (!iso) {
            afficherMessage(this, QStringLiteral("Date invalide : « ") + entree + QStringLiteral(" » (JJ/MM/AAAA)."), true);
            return;
        }
        jours.append(*iso);
    }
    _occupe = true;
    _bouton->setEnabled(false);
    _envoyer(this, jours);
}

// The list is taken by value so that it lives in the coroutine frame: a reference to the caller's
// local would dangle after the first suspension. The façade is used without a test because the
// button only appears after a load through it has succeeded.
QCoro::Task<> ReglagesJoursFeries::_envoyer(QPointer<ReglagesJoursFeries> section, QStringList jours)
{
    try {
        Corps corps;
        corps.inserer(QStringLiteral("jours_feries"), QJsonArray::fromStringList(jours));
        const modeles::Parametres p = co_await section->_services.orvane->modifierParametres(std::move(corps));
        if (!section)
            co_return;
        // The field is rewritten from the reply, not from what was typed, so it shows the dates as
        // the service returned them.
        section->_montrer(p);
        afficherMessage(section, QStringLiteral("Jours fériés enregistrés."));
    } catch (...) {
        if (section)
            afficherErreur(section, std::current_exception());
    }
    // Placed after the try so that success and failure both release the button. If the section is
    // gone there is nothing to release.
    if (section) {
        section->_occupe = false;
        section->_bouton->setEnabled(true);
    }
}

// ---------------------------------------------------------------------------
// Entreprise

const QList<std::pair<QString, QString>> &ReglagesEntreprise::champsEntreprise()
{
    static const QList<std::pair<QString, QString>> champs{
        {QStringLiteral("entreprise_nom"), QStringLiteral("Raison sociale")},
        {QStringLiteral("entreprise_adresse"), QStringLiteral("Adresse")},
        {QStringLiteral("entreprise_telephone"), QStringLiteral("Téléphone")},
        {QStringLiteral("entreprise_email"), QStringLiteral("E-mail")},
        {QStringLiteral("entreprise_site"), QStringLiteral("Site web")},
        {QStringLiteral("entreprise_matricule_fiscal"), QStringLiteral("Matricule fiscal")},
    };
    return champs;
}

ReglagesEntreprise::ReglagesEntreprise(Services services, QWidget *parent) : QWidget(parent), _services(services)
{
    setObjectName(QStringLiteral("reglagesEntreprise"));
    for (const auto &[cle, libelle] : champsEntreprise()) {
        auto *champ = new QLineEdit;
        champ->setObjectName(cle);
        champ->setAccessibleName(libelle);
        // These hints address the input method, such as an on-screen keyboard, which can then
        // offer suitable keys.
        if (cle == u"entreprise_telephone")
            champ->setInputMethodHints(Qt::ImhDialableCharactersOnly);
        else if (cle == u"entreprise_email")
            champ->setInputMethodHints(Qt::ImhEmailCharactersOnly);
        _champs.insert(cle, champ);
    }
    // The fields are created before the loader because its second function fills them by key, both
    // on the first display and on later reads.
    auto *chargeur = new Chargeur<modeles::Parametres>(
        [this]() -> QCoro::Task<modeles::Parametres> {
            if (!_services.orvane)
                throw std::runtime_error("façade absente");
            // This lambda is not a coroutine: it hands on the façade's own task, and the exception
            // above leaves at the call itself, not when the task is awaited.
            return _services.orvane->parametres();
        },
        [this](QWidget *parent, const modeles::Parametres &p, ChargeurEtat::Rechargement) -> QWidget * {
            // Filling comes before the search for an existing view, so a later read refreshes the
            // texts even though the view is kept. That search relies on the object name
            // vueEntreprise set below: if the two names differed, the view would be built again on
            // each read.
            for (const auto &[cle, libelle] : champsEntreprise())
                if (QLineEdit *champ = _champs.value(cle))
                    champ->setText(p.texte(cle));
            // La vue naît une fois : une relecture ne refait ni les champs ni la section des jours fériés.
            if (QWidget *vue = findChild<QWidget *>(QStringLiteral("vueEntreprise")))
                return vue;
            auto *vue = new administration::ColonneCentree(720, QMargins(16, 16, 16, 32), parent);
            vue->setObjectName(QStringLiteral("vueEntreprise"));
            QList<QWidget *> enfants{
                texte(QStringLiteral("Imprimées sur les justificatifs de pose envoyés aux clients."), 13, QFont::Normal,
                      couleurs::texteGris)};
            for (const auto &[cle, libelle] : champsEntreprise())
                enfants.append(decorationChamp(_champs.value(cle), libelle));
            _bouton = boutonRempli(QStringLiteral("Enregistrer"));
            _bouton->setObjectName(QStringLiteral("enregistrerEntreprise"));
            // The button is born with the view, so it takes its state from the busy flag instead
            // of assuming that no save is running.
            _bouton->setEnabled(!_occupe);
            connect(_bouton, &QPushButton::clicked, this, [this] { _enregistrer(); });
            enfants.append(_bouton);
            vue->colonne()->addWidget(new Section(QStringLiteral("coordonnées de l’entreprise"), enfants, 10));
            vue->colonne()->addSpacing(16);
            // This section reads the parameters by itself, with its own wait bar and its own save
            // button; saving the company details does not send the holidays.
            vue->colonne()->addWidget(new ReglagesJoursFeries(_services));
            vue->colonne()->addStretch(1);
            return vue;
        },
        QStringLiteral("entreprise"), this);
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->addWidget(chargeur);
}

void ReglagesEntreprise::_enregistrer()
{
    if (_occupe)
        return;
    Corps corps;
    // All the keys are sent, trimmed, even when unchanged. A cleared field goes out as an empty
    // text rather than being left out.
    for (const auto &[cle, libelle] : champsEntreprise())
        corps.inserer(cle, _champs.value(cle)->text().trimmed());
    _occupe = true;
    // _bouton is only assigned when the view is built, hence the test here and after sending.
    if (_bouton)
        _bouton->setEnabled(false);
    _envoyer(this, std::move(corps));
}

// The Corps is moved into the coroutine and so outlives the click that started it. The reply is
// not used: the fields keep what was typed, spaces included, until the next read.
QCoro::Task<> ReglagesEntreprise::_envoyer(QPointer<ReglagesEntreprise> section, Corps corps)
{
    try {
        co_await section->_services.orvane->modifierParametres(std::move(corps));
        if (section)
            afficherMessage(section, QStringLiteral("Coordonnées enregistrées."));
    } catch (...) {
        if (section)
            afficherErreur(section, std::current_exception());
    }
    if (section) {
        section->_occupe = false;
        if (section->_bouton)
            section->_bouton->setEnabled(true);
    }
}

// ---------------------------------------------------------------------------
// Rappels

namespace {

QToolButton *champHeure(const QString &nom)
{
    auto *bouton = new QToolButton;
    bouton->setObjectName(nom);
    bouton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // With the text beside the icon, the right-to-left direction puts the clock icon to the right
    // of the time.
    bouton->setLayoutDirection(Qt::RightToLeft);
    bouton->setIcon(iconeOrvane(QStringLiteral("schedule"), couleurs::texteGris));
    bouton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    bouton->setMinimumHeight(44);
    bouton->setCursor(Qt::PointingHandCursor);
    return bouton;
}

QWidget *avecLibelle(const QString &libelle, QWidget *champ)
{
    auto *bloc = new QWidget;
    // Same width as the days field and the save button, so that the blocks line up when the flow
    // layout wraps them.
    bloc->setFixedWidth(250);
    auto *colonne = new QVBoxLayout(bloc);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(4);
    colonne->addWidget(texte(libelle, 13, QFont::Normal, couleurs::texteGris));
    colonne->addWidget(champ);
    return bloc;
}

} // namespace

ReglagesRappels::ReglagesRappels(Services services, QWidget *parent)
    : QWidget(parent), _services(services), _champPose(champHeure(QStringLiteral("heureRappelPose"))),
      _champRetards(champHeure(QStringLiteral("heurePointRetards"))),
      _jours(new ChampNombre({.libelle = QStringLiteral("Alerte livraison, jours avant"), .entier = true})),
      _bouton(boutonRempli(QStringLiteral("Enregistrer les rappels"))), _attente(barreAttente()), _zone(new QWidget)
{
    setObjectName(QStringLiteral("reglagesRappels"));
    _champPose->setAccessibleName(QStringLiteral("Rappel de pose, la veille à"));
    _champRetards->setAccessibleName(QStringLiteral("Point des retards chaque matin à"));
    _jours->setObjectName(QStringLiteral("joursAlerte"));
    _jours->setFixedWidth(250);
    _bouton->setObjectName(QStringLiteral("enregistrerRappels"));
    _bouton->setFixedWidth(250);
    _bouton->setMinimumHeight(44);
    auto *rangee = new QWidget;
    auto *flux = new DispositionFlux(rangee, 16, 12);
    flux->setContentsMargins(0, 0, 0, 0);
    flux->addWidget(avecLibelle(QStringLiteral("Rappel de pose, la veille à"), _champPose));
    flux->addWidget(_jours);
    flux->addWidget(avecLibelle(QStringLiteral("Point des retards chaque matin à"), _champRetards));
    auto *zone = new QVBoxLayout(_zone);
    zone->setContentsMargins(0, 0, 0, 0);
    zone->setSpacing(10);
    zone->addWidget(rangee);
    zone->addWidget(_bouton, 0, Qt::AlignLeft);
    _zone->hide();
    connect(_champPose, &QToolButton::clicked, this, [this] { _choisir(this, true); });
    connect(_champRetards, &QToolButton::clicked, this, [this] { _choisir(this, false); });
    connect(_bouton, &QPushButton::clicked, this, [this] { _enregistrer(); });
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->addWidget(new Section(QStringLiteral("rappels automatiques"), {_attente, _zone}, 10));
    // Shows the dashes of the still unknown hours before the load starts, since the buttons are
    // created without text.
    _redessiner();
    _charger(this);
}

// Replaces both hours at once: passing nullopt clears one and shows a dash. Nothing is sent; only
// _enregistrer does that.
void ReglagesRappels::definirHeures(std::optional<HeureMinute> pose, std::optional<HeureMinute> retards)
{
    _pose = pose;
    _retards = retards;
    _redessiner();
}

// The button texts are a copy of _pose and _retards, so this must be called after any change to
// either.
void ReglagesRappels::_redessiner()
{
    _champPose->setText(texteHeure(_pose).value_or(QStringLiteral("—")));
    _champRetards->setText(texteHeure(_retards).value_or(QStringLiteral("—")));
}

// Hours and days are set before the zone is shown, so the panel never appears with blank values.
// On failure the zone stays hidden and the error is displayed.
QCoro::Task<> ReglagesRappels::_charger(QPointer<ReglagesRappels> section)
{
    try {
        if (!section->_services.orvane)
            throw std::runtime_error("façade absente");
        const modeles::Parametres p = co_await section->_services.orvane->parametres();
        if (!section)
            co_return;
        section->_pose = p.heure(QStringLiteral("heure_rappel_pose"));
        section->_retards = p.heure(QStringLiteral("heure_point_retards"));
        section->_jours->ligne()->setText(p.texte(QStringLiteral("jours_alerte_livraison")));
        section->_charge = true;
        section->_attente->hide();
        section->_zone->show();
        section->_redessiner();
    } catch (...) {
        if (section)
            afficherErreur(section, std::current_exception());
    }
}

// Opens the time dialog for one of the two hours and keeps the answer in memory; it reaches the
// service only on the next save. _choixOuvert covers both buttons, so a second click while a
// dialog is open does nothing.
QCoro::Task<> ReglagesRappels::_choisir(QPointer<ReglagesRappels> section, bool pose)
{
    try {
        if (!section || section->_choixOuvert)
            co_return;
        section->_choixOuvert = true;
        const std::optional<HeureMinute> actuelle = pose ? section->_pose : section->_retards;
        // Without a known hour the dialog starts at 08:00. A stored value outside the clock, such
        // as 25:00, makes an invalid QTime and falls back to 08:00 as well.
        const QTime depart = actuelle ? QTime(actuelle->heure, actuelle->minute) : QTime(8, 0);
        auto *dialogue = new DialogueHeure(pose ? QStringLiteral("Rappel de pose, la veille à")
                                                : QStringLiteral("Point des retards chaque matin à"),
                                           depart.isValid() ? depart : QTime(8, 0), section->window());
        // The dialog is a child of the window, not of the section: either may disappear during the
        // wait, so each has its own guard.
        QPointer<DialogueHeure> garde(dialogue);
        const int reponse = co_await ouvrirDialogue(dialogue);
        if (garde) {
            // The time is read before deleteLater, and the dialog is released whatever the answer.
            // Cancelling leaves the previous hour in place.
            const QTime choisie = garde->heure->time();
            garde->deleteLater();
            if (section && reponse == QDialog::Accepted) {
                (pose ? section->_pose : section->_retards) = HeureMinute{choisie.hour(), choisie.minute()};
                section->_redessiner();
            }
        }
        if (section)
            section->_choixOuvert = false;
    } catch (...) {
        if (section) {
            section->_choixOuvert = false;
            afficherErreur(section, std::current_exception());
        }
    }
}

void ReglagesRappels::_enregistrer()
{
    if (_occupe)
        return;
    static const QRegularExpression entier(QStringLiteral("^[+-]?\\d+$"));
    const QString saisi = _jours->ligne()->text().trimmed();
    // The expression refuses text such as "3,5", then toInt sets ok to false if the number does
    // not fit an int. "+3" gives 3; "-1" passes the expression but is stopped by the sign test; an
    // empty field is refused; 0 is accepted.
    bool ok = entier.match(saisi).hasMatch();
    const int jours = ok ? saisi.toInt(&ok) : 0;
    if (!ok || jours < 0) {
        afficherMessage(this, QStringLiteral("Indiquez le nombre de jours avant la livraison."), true);
        return;
    }
    Corps corps;
    // An unknown hour is left out of the body instead of being sent empty. The number of days is
    // always sent, as an integer and not as text.
    if (const std::optional<QString> t = texteHeure(_pose))
        corps.inserer(QStringLiteral("heure_rappel_pose"), *t);
    if (const std::optional<QString> t = texteHeure(_retards))
        corps.inserer(QStringLiteral("heure_point_retards"), *t);
    corps.inserer(QStringLiteral("jours_alerte_livraison"), jours);
    _occupe = true;
    _bouton->setEnabled(false);
    _envoyer(this, std::move(corps));
}

// As with the holidays, the façade is not tested here: the save button is only shown after a
// successful load.
QCoro::Task<> ReglagesRappels::_envoyer(QPointer<ReglagesRappels> section, Corps corps)
{
    try {
        co_await section->_services.orvane->modifierParametres(std::move(corps));
        if (section)
            afficherMessage(section, QStringLiteral("Rappels enregistrés."));
    } catch (...) {
        if (section)
            afficherErreur(section, std::current_exception());
    }
    // Runs after success and after failure, so a refused save can be tried again with the values
    // still in place.
    if (section) {
        section->_occupe = false;
        section->_bouton->setEnabled(true);
    }
}
