/*
 * Builds the form fields: a frame whose label sits in the empty editor and rises on focus or
 * input, then a date field, choice chips and a number field. ChampDate and ChampNombre wrap a
 * QLineEdit in a ChampDecore, which follows the editor through an event filter and its text
 * signal. ChampDate opens its dialogs from a coroutine and must recheck that it still exists after
 * each wait. Values set by code do not call the change action; user actions do. Separate helpers
 * walk the tab chain to put the focus on the first editable field.
 */
#include "widgets/champs.h"

#include "outils/format.h"
#include "theme.h"
#include "widgets/communs.h"
#include "widgets/disposition_flux.h"

#include <QCalendarWidget>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTextEdit>
#include <QTextCharFormat>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcChamps, "orvane.champs")

namespace {

// Kept as a "#rrggbb" string because it is inserted into the style attributes of rich text.
const QString rouge = couleurs::rouge.name();
// Le retrait du texte d'une ligne de saisie de Qt, repris par les zones de plusieurs lignes.
constexpr int margeTexte = 2;
const QString gris = couleurs::texteGris.name();

} // namespace

// ---------------------------------------------------------------------------
// Libellés

LibelleObligatoire::LibelleObligatoire(const QString &libelle, QWidget *parent)
    : QLabel(texteRiche(libelle), parent)
{
    setTextFormat(Qt::RichText);
    // The displayed text is markup with a star, so a screen reader is given the plain label and
    // the word instead.
    setAccessibleName(libelle + QStringLiteral(", obligatoire"));
}

QString LibelleObligatoire::texteRiche(const QString &libelle)
{
    // Escaping makes a label such as "A < B" appear literally instead of being read as a tag. The
    // arg() call applies to the span literal alone, before the concatenation, so a "%1" inside the
    // label is left as it is.
    return libelle.toHtmlEscaped()
           + QStringLiteral("<span style=\"color:%1; font-weight:600;\"> *</span>").arg(rouge);
}

LegendeObligatoire::LegendeObligatoire(QWidget *parent)
    : QLabel(QStringLiteral("<span style=\"color:%1;\">* </span><span style=\"color:%2;\">champ "
                            "obligatoire</span>")
                 .arg(rouge, gris),
             parent)
{
    setTextFormat(Qt::RichText);
    setProperty("role", QStringLiteral("aide"));
    setAccessibleName(QStringLiteral("Les champs marqués d’une étoile sont obligatoires"));
}

// ---------------------------------------------------------------------------
// Décoration

ChampDecore::ChampDecore(QWidget *editeur, const QString &libelle, const Decoration &decoration,
                         QWidget *parent)
    : QWidget(parent), _editeur(editeur), _cadre(new QFrame(this)), _grille(new QGridLayout(_cadre)),
      _exemple(decoration.exemple), _alignerEnHaut(decoration.alignerEnHaut)
{
    // The column stacks the frame and, when there is one, the help line, which therefore stays
    // outside the border.
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(4);
    colonne->addWidget(_cadre);

    _cadre->setProperty("role", QStringLiteral("cadreChamp"));
    _cadre->setProperty("enFocus", false);
    _grille->setContentsMargins(14, 8, 14, 10);
    _grille->setHorizontalSpacing(8);
    // La ligne du libellé remonté garde sa hauteur au repos : le champ ne saute pas.
    // (Sans espacement de grille, qu'une ligne vide ferait disparaître.)
    _grille->setVerticalSpacing(0);
    // Row 0 is reserved for the raised label even while it is empty: a font height of 15 gives a
    // row of 17 pixels, whether the label is up or down.
    _grille->setRowMinimumHeight(0, QFontMetrics(policeOrvane(12)).height() + 2);
    // Column 0 takes the spare width; the suffix in column 1 and the end element in column 2 keep
    // their natural size.
    _grille->setColumnStretch(0, 1);

    // The editor now belongs to the frame and is destroyed with it, so the caller must not delete
    // it separately.
    _editeur->setParent(_cadre);
    _grille->addWidget(_editeur, 1, 0);

    if (decoration.obligatoire)
        _libelle = new LibelleObligatoire(libelle, _cadre);
    else
        _libelle = new QLabel(libelle, _cadre);
    _libelle->setProperty("role", QStringLiteral("libelleChamp"));
    _libelle->setProperty("flottant", false);
    // Au repos, le libellé est posé sur l'éditeur : les clics le traversent.
    _libelle->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Une ligne de saisie décale son texte de 2 : le libellé s'aligne sur lui. Une zone de
    // plusieurs lignes prend la même marge (4 par défaut), pour que son texte et son libellé
    // tombent au même bord gauche que ceux des champs d'une ligne.
    if (auto *texte = qobject_cast<QPlainTextEdit *>(_editeur))
        texte->document()->setDocumentMargin(margeTexte);
    else if (auto *riche = qobject_cast<QTextEdit *>(_editeur))
        riche->document()->setDocumentMargin(margeTexte);
    // Other editors, such as combo boxes, keep a label without this offset.
    if (qobject_cast<QLineEdit *>(_editeur) || qobject_cast<QPlainTextEdit *>(_editeur)
        || qobject_cast<QTextEdit *>(_editeur))
        _libelle->setContentsMargins(margeTexte, 0, 0, 0);
    // The label is a separate widget that assistive tools would not tie to the editor, so the
    // editor carries the name itself.
    _editeur->setAccessibleName(decoration.obligatoire ? libelle + QStringLiteral(", obligatoire")
                                                       : libelle);

    // The suffix shares row 1 with the editor; _placerLibelle decides when it is visible.
    if (decoration.suffixe) {
        _suffixe = new QLabel(*decoration.suffixe, _cadre);
        _suffixe->setProperty("role", QStringLiteral("suffixe"));
        _grille->addWidget(_suffixe, 1, 1);
    }
    if (decoration.aide) {
        _aide = new QLabel(*decoration.aide, this);
        _aide->setProperty("role", QStringLiteral("aide"));
        _aide->setWordWrap(true);
        // The same 14 as the side margins of the frame, so the help lines up with the field's
        // content.
        _aide->setContentsMargins(14, 0, 14, 0);
        colonne->addWidget(_aide);
        _editeur->setAccessibleDescription(*decoration.aide);
    }

    // Two sources drive the label: focus through this filter, and emptiness through the text
    // signals below. Editors of other kinds need no signal, since _vide reports them as filled and
    // their label stays raised.
    _editeur->installEventFilter(this);
    if (auto *ligne = qobject_cast<QLineEdit *>(_editeur))
        connect(ligne, &QLineEdit::textChanged, this, &ChampDecore::_actualiser);
    else if (auto *texte = qobject_cast<QPlainTextEdit *>(_editeur))
        connect(texte, &QPlainTextEdit::textChanged, this, &ChampDecore::_actualiser);
    else if (auto *riche = qobject_cast<QTextEdit *>(_editeur))
        connect(riche, &QTextEdit::textChanged, this, &ChampDecore::_actualiser);

    // This direct call is required: _flottant starts at false and _actualiser moves the label only
    // on a change, so the label of an empty field would otherwise never enter the grid.
    _placerLibelle(!_vide());
    _actualiser();
}

// Takes ownership of the new element and schedules the old one for destruction; null leaves the
// place empty. Passing the current element again does nothing, which keeps it from being deleted
// and then reused.
void ChampDecore::definirFin(QWidget *fin)
{
    if (_fin == fin)
        return;
    if (_fin) {
        _grille->removeWidget(_fin);
        // Deletion is deferred because the old element may be the sender of the signal being
        // handled: the clear button of ChampDate replaces itself from within its own click.
        _fin->deleteLater();
    }
    _fin = fin;
    if (fin) {
        fin->setParent(_cadre);
        // Column 2 spans both rows, so the element is centred on the whole field and not just on
        // the text line.
        _grille->addWidget(fin, 0, 2, 2, 1, Qt::AlignVCenter);
        // A child added to a parent that is already on screen stays hidden until it is shown
        // explicitly.
        fin->show();
    }
}

bool ChampDecore::eventFilter(QObject *objet, QEvent *event)
{
    // Watches without consuming: the event goes on to the base class, so the editor still handles
    // its own focus change.
    if (objet == _editeur && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        _actualiser();
    return QWidget::eventFilter(objet, event);
}

// Tests the raw text and not its meaning: a single space counts as content and keeps the label
// raised.
bool ChampDecore::_vide() const
{
    if (auto *ligne = qobject_cast<QLineEdit *>(_editeur))
        return ligne->text().isEmpty();
    if (auto *texte = qobject_cast<QPlainTextEdit *>(_editeur))
        return texte->document()->isEmpty();
    if (auto *riche = qobject_cast<QTextEdit *>(_editeur))
        return riche->document()->isEmpty();
    // Listes, compteurs : toujours une valeur montrée.
    return false;
}

// Recomputes the state from the editor, then moves the label only if that state changed. Typing
// "1" in a focused field moves nothing, as the label is already up; on leaving, the "1" keeps it
// up; clearing the text by code afterwards brings it down.
void ChampDecore::_actualiser()
{
    const bool focus = _editeur->hasFocus();
    poserPropriete(_cadre, "enFocus", focus);
    const bool flottant = focus || !_vide();
    if (flottant != _flottant)
        _placerLibelle(flottant);
}

// Applies a label state unconditionally, along with what depends on it: grid cell, suffix and
// placeholder. The constructor and definirExemple rely on it acting even when the state is
// unchanged.
void ChampDecore::_placerLibelle(bool flottant)
{
    _flottant = flottant;
    // The label leaves its old cell before being added again; on the first call it is in no cell
    // and this has no effect.
    _grille->removeWidget(_libelle);
    if (flottant)
        _grille->addWidget(_libelle, 0, 0, Qt::AlignLeft | Qt::AlignTop);
    else if (_alignerEnHaut)
        // En haut du cadre, là où la première ligne du texte viendra.
        _grille->addWidget(_libelle, 0, 0, 2, 1, Qt::AlignLeft | Qt::AlignTop);
    else
        _grille->addWidget(_libelle, 0, 0, 2, 1, Qt::AlignLeft | Qt::AlignVCenter);
    // At rest the label and the editor overlap in row 1, so the label has to be on top to be seen.
    _libelle->raise();
    poserPropriete(_libelle, "flottant", flottant);
    // An empty field without focus shows its label alone, not a suffix with no value before it.
    if (_suffixe)
        _suffixe->setVisible(flottant);
    // L'exemple ne se montre qu'une fois le libellé remonté, pour ne pas le couvrir.
    const QString indication = flottant ? _exemple.value_or(QString()) : QString();
    if (auto *ligne = qobject_cast<QLineEdit *>(_editeur))
        ligne->setPlaceholderText(indication);
    else if (auto *texte = qobject_cast<QPlainTextEdit *>(_editeur))
        texte->setPlaceholderText(indication);
    else if (auto *riche = qobject_cast<QTextEdit *>(_editeur))
        riche->setPlaceholderText(indication);
}

// Placing the label again in its current state refreshes the placeholder. At rest the new example
// is just stored and appears when the label rises; no value removes the example.
void ChampDecore::definirExemple(std::optional<QString> exemple)
{
    _exemple = std::move(exemple);
    _placerLibelle(_flottant);
}

ChampDecore *decorationChamp(QWidget *editeur, const QString &libelle, const Decoration &decoration)
{
    // The decoration is created without a parent; the caller gives it one, usually by adding it to
    // a layout.
    return new ChampDecore(editeur, libelle, decoration);
}

// ---------------------------------------------------------------------------
// Premier champ

namespace {

// Says whether text can be typed in the widget. Types not tested here, such as buttons and combo
// boxes, give false and are passed over by the search for the first field.
bool champModifiable(const QWidget *w)
{
    if (auto *ligne = qobject_cast<const QLineEdit *>(w))
        return !ligne->isReadOnly();
    if (auto *texte = qobject_cast<const QPlainTextEdit *>(w))
        return !texte->isReadOnly();
    if (auto *riche = qobject_cast<const QTextEdit *>(w))
        return !riche->isReadOnly();
    if (auto *molette = qobject_cast<const QAbstractSpinBox *>(w))
        return !molette->isReadOnly();
    return false;
}

// Accepts null, which gives false. Visibility is measured relative to racine, so a field counts
// even before racine itself is shown. The mask tests the tab bit: StrongFocus contains it,
// ClickFocus does not.
bool saisissable(const QWidget *w, const QWidget *racine)
{
    return w && racine->isAncestorOf(w) && w->isVisibleTo(racine) && w->isEnabled()
           && (w->focusPolicy() & Qt::TabFocus) && champModifiable(w);
}

} // namespace

QWidget *premierChamp(QWidget *racine)
{
    if (!racine)
        return nullptr;
    // La chaîne de tabulation fait le tour de la fenêtre : on la suit jusqu'au retour.
    for (QWidget *w = racine->nextInFocusChain(); w && w != racine; w = w->nextInFocusChain()) {
        // The chain also runs through widgets of the window outside racine; the ancestor test in
        // saisissable discards them.
        if (saisissable(w, racine))
            return w;
    }
    return nullptr;
}

// The work is put off to the next pass of the event loop. With racine as the timer's context, the
// function is not called if racine is destroyed in the meantime.
void focaliserPremierChamp(QWidget *racine)
{
    if (!racine)
        return;
    // Après l'affichage : les feuilles et dialogues prennent le focus en s'ouvrant.
    QTimer::singleShot(0, racine, [racine] {
        // racine may have been closed or hidden between the request and this call.
        if (!racine->isVisible())
            return;
        // Asks the window for its focus widget, which is known even when the window is not the
        // active one. Focus on a button does not count as a field and is moved.
        const QWidget *actuel = racine->window()->focusWidget();
        if (saisissable(actuel, racine))
            return;
        if (QWidget *champ = premierChamp(racine))
            champ->setFocus(Qt::OtherFocusReason);
    });
}

// ---------------------------------------------------------------------------
// ChampDate

namespace {

// The calendar dialog of ChampDate. It has no result signal of its own: the caller waits for it to
// finish, then reads the selected day from the public calendrier member, so the dialog must still
// exist at that point.
class SelecteurDate : public QDialog
{
public:
    SelecteurDate(const QDate &depart, const QDate &premier, const QDate &dernier, QWidget *parent)
        : QDialog(parent), calendrier(new QCalendarWidget(this))
    {
        setObjectName(QStringLiteral("selecteurDate"));
        setWindowTitle(QStringLiteral("Choisir une date"));
        calendrier->setDateRange(premier, dernier);
        calendrier->setFirstDayOfWeek(Qt::Monday);
        calendrier->setGridVisible(false);
        calendrier->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        // Les week-ends dans le texte du thème, pas dans le rouge vif par défaut de Qt.
        QTextCharFormat finDeSemaine;
        finDeSemaine.setForeground(couleurs::texteFonce);
        calendrier->setWeekdayTextFormat(Qt::Saturday, finDeSemaine);
        calendrier->setWeekdayTextFormat(Qt::Sunday, finDeSemaine);
        // Les flèches du mois : les chevrons du thème, en blanc sur la barre primaire.
        for (const auto &[nom, icone] : {std::pair{"qt_calendar_prevmonth", "chevron_left"},
                                         std::pair{"qt_calendar_nextmonth", "chevron_right"}}) {
            // The arrows are found by the object names Qt gives them inside the calendar. If one
            // is not found, it simply keeps its default icon.
            if (auto *fleche = calendrier->findChild<QToolButton *>(QString::fromLatin1(nom))) {
                fleche->setIcon(iconeOrvane(QString::fromLatin1(icone), Qt::white));
                fleche->setIconSize(QSize(24, 24));
            }
        }
        // Un jour hors de la plage est ramené au plus proche de ses bords.
        calendrier->setSelectedDate(std::clamp(depart, premier, dernier));
        auto *boutons = boutonsDialogue(this);
        auto *colonne = new QVBoxLayout(this);
        colonne->setContentsMargins(16, 16, 16, 16);
        colonne->addWidget(calendrier);
        colonne->addWidget(boutons);
        // A double click or Enter on a day accepts the dialog without going through OK; a single
        // click just selects.
        connect(calendrier, &QCalendarWidget::activated, this, &QDialog::accept);
    }

    // Static so that SelecteurHeure can use the same Cancel and OK row. The box is a child of the
    // dialogue passed in, and its signals close that same dialogue.
    static QDialogButtonBox *boutonsDialogue(QDialog *dialogue)
    {
        auto *boutons = new QDialogButtonBox(dialogue);
        auto *annuler = boutonTexte(QStringLiteral("Annuler"));
        auto *ok = boutonTexte(QStringLiteral("OK"));
        boutons->addButton(annuler, QDialogButtonBox::RejectRole);
        boutons->addButton(ok, QDialogButtonBox::AcceptRole);
        ok->setDefault(true);
        connect(boutons, &QDialogButtonBox::accepted, dialogue, &QDialog::accept);
        connect(boutons, &QDialogButtonBox::rejected, dialogue, &QDialog::reject);
        return boutons;
    }

    QCalendarWidget *calendrier;
};

// The second step after the calendar when a time is wanted. As with SelecteurDate, the result is
// read from a public member once the dialog has been accepted.
class SelecteurHeure : public QDialog
{
public:
    SelecteurHeure(const QTime &depart, QWidget *parent)
        : QDialog(parent), horloge(new QTimeEdit(depart, this))
    {
        setObjectName(QStringLiteral("selecteurHeure"));
        setWindowTitle(QStringLiteral("Choisir une heure"));
        horloge->setDisplayFormat(QStringLiteral("HH:mm"));
        auto *colonne = new QVBoxLayout(this);
        colonne->setContentsMargins(16, 16, 16, 16);
        colonne->addWidget(horloge);
        colonne->addWidget(SelecteurDate::boutonsDialogue(this));
    }

    QTimeEdit *horloge;
};

// Détruit un dialogue à la sortie du bloc, s'il existe encore.
auto detruireEnSortant(const QPointer<QDialog> &dialogue)
{
    // The guard holds its own QPointer: if the dialog was already destroyed, for instance with its
    // parent, the pointer is null and the delete does nothing.
    return qScopeGuard([dialogue] { delete dialogue.data(); });
}

} // namespace

ChampDate::ChampDate(Parametres parametres, QWidget *parent)
    : QWidget(parent), _p(std::move(parametres)), _ligne(new QLineEdit)
{
    // Nothing can be typed here: the text comes from _actualiser. This also makes premierChamp
    // skip date fields.
    _ligne->setReadOnly(true);
    _ligne->setCursor(Qt::PointingHandCursor);
    // The decoration installs its own filter on the same line just after, so it sees events first;
    // it lets them through, and this filter then decides whether to open the calendar.
    _ligne->installEventFilter(this);
    _decoration = decorationChamp(_ligne, _p.libelle, {.obligatoire = _p.obligatoire});
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->addWidget(_decoration);
    _actualiser();
}

// Does not call changement, so the screen can hand back the value it kept without starting a loop.
// The paths started by the user call the action themselves afterwards.
void ChampDate::definirValeur(std::optional<QDateTime> valeur)
{
    _p.valeur = std::move(valeur);
    _actualiser();
}

void ChampDate::definirActif(bool actif)
{
    _p.actif = actif;
    _actualiser();
}

QString ChampDate::texte() const
{
    return _ligne->text();
}

// The end element is either the clear button or a calendar label, so its type is enough to tell
// which one is in place.
QToolButton *ChampDate::boutonEffacer() const
{
    return qobject_cast<QToolButton *>(_decoration->fin());
}

QDate ChampDate::premierJour(const QDate &aujourdhui)
{
    // For any day in 2025 this gives 1 January 2023.
    return QDate(aujourdhui.year() - 2, 1, 1);
}

QDate ChampDate::dernierJour(const QDate &aujourdhui)
{
    // For any day in 2025 this gives 1 January 2028; that day is the only one of its year on
    // offer, the last full year being 2027.
    return QDate(aujourdhui.year() + 3, 1, 1);
}

// Rebuilds the display from _p: text, enabled state, then end element. It needs _decoration, hence
// its place at the end of the constructor.
void ChampDate::_actualiser()
{
    QString texte;
    if (_p.valeur) {
        texte = Format::dateCourte(*_p.valeur);
        if (_p.avecHeure)
            texte += QStringLiteral(" à ") + Format::heure(*_p.valeur);
    }
    _ligne->setText(texte);
    _decoration->setEnabled(_p.actif);

    // The end element is replaced only when its kind must change: a new value over an old one
    // keeps the same cross, and an empty field that is disabled keeps its icon.
    const bool effacable = _p.valeur.has_value() && _p.actif;
    if (effacable && !boutonEffacer()) {
        auto *effacer = new QToolButton;
        preparerBoutonIcone(effacer, QStringLiteral("close"), couleurs::texteGris, QStringLiteral("Effacer"), 20);
        effacer->setCursor(Qt::PointingHandCursor);
        connect(effacer, &QToolButton::clicked, this, [this] {
            // This call already replaces the button whose click is being handled; its destruction
            // is deferred, so the function can go on to notify the screen.
            definirValeur(std::nullopt);
            if (_p.changement)
                _p.changement(std::nullopt);
        });
        _decoration->definirFin(effacer);
    } else if (!effacable && (!_decoration->fin() || boutonEffacer())) {
        auto *calendrier = new QLabel;
        // The pixmap is requested at 20 logical pixels for the screen's pixel ratio, which keeps
        // it sharp on dense displays.
        calendrier->setPixmap(iconeOrvane(QStringLiteral("calendar_today"), couleurs::texteGris)
                                  .pixmap(QSize(20, 20), devicePixelRatioF()));
        calendrier->setCursor(Qt::PointingHandCursor);
        // A label has no click signal, so its clicks go through the same filter as the line. The
        // clear button is not filtered and keeps its own click.
        calendrier->installEventFilter(this);
        _decoration->definirFin(calendrier);
    }
}

bool ChampDate::eventFilter(QObject *objet, QEvent *event)
{
    // A left button release opens from the line or the icon; Enter, Return and Space open from the
    // line alone, which makes the field usable from the keyboard.
    const bool ouvre =
        (event->type() == QEvent::MouseButtonRelease
         && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
        || (objet == _ligne && event->type() == QEvent::KeyPress
            && QList<int>{Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}.contains(
                static_cast<QKeyEvent *>(event)->key()));
    if (ouvre && (objet == _ligne || objet == _decoration->fin())) {
        // The returned task is dropped: the coroutine runs up to its first wait and carries on by
        // itself later.
        _ouvrirDepuis(this);
        return true;
    }
    return QWidget::eventFilter(objet, event);
}

QCoro::Task<> ChampDate::ouvrir()
{
    return _ouvrirDepuis(this);
}

// Static, with a QPointer passed by value: the coroutine keeps its own copy and can outlive the
// field. After each co_await, champ has to be tested before it is used.
QCoro::Task<> ChampDate::_ouvrirDepuis(QPointer<ChampDate> champ)
{
    try {
        if (!champ || !champ->_p.actif || champ->_ouvert)
            co_return;
        // Un second clic pendant que le calendrier est ouvert ne rouvre rien.
        champ->_ouvert = true;
        // Runs on every way out, including cancellation and exceptions; without it the field would
        // refuse to open again.
        const auto rouvrir = qScopeGuard([champ] {
            if (champ)
                champ->_ouvert = false;
        });
        // Copied before the wait, so the time offered later matches the value the calendar was
        // opened with, even if the screen changes it meanwhile.
        const std::optional<QDateTime> valeur = champ->_p.valeur;
        const QDate aujourdhui = QDate::currentDate();

        QPointer<QDialog> calendrier = new SelecteurDate(valeur ? valeur->date() : aujourdhui,
                                                         premierJour(aujourdhui),
                                                         dernierJour(aujourdhui), champ);
        // Keeps the calendar alive until its date is read. Declared after the previous guard, it
        // runs first: the dialog is gone before the field may open again.
        const auto finCalendrier = detruireEnSortant(calendrier);
        const int choixJour = co_await ouvrirDialogue(calendrier);
        if (!champ || !calendrier || choixJour != QDialog::Accepted)
            co_return;
        const QDate jour = static_cast<SelecteurDate *>(calendrier.data())->calendrier->selectedDate();
        // Without a time, the result is midnight on the chosen day.
        QTime heure(0, 0);

        if (champ->_p.avecHeure) {
            // Seconds are dropped: 14:35:20 is offered as 14:35. With no value the clock starts at
            // 09:00.
            const QTime depart = valeur ? QTime(valeur->time().hour(), valeur->time().minute())
                                        : QTime(9, 0);
            QPointer<QDialog> horloge = new SelecteurHeure(depart, champ);
            const auto finHorloge = detruireEnSortant(horloge);
            const int choixHeure = co_await ouvrirDialogue(horloge);
            // Cancelling the clock also gives up the day just picked: the field keeps its former
            // value and changement is not called.
            if (!champ || !horloge || choixHeure != QDialog::Accepted)
                co_return;
            const QTime choisie = static_cast<SelecteurHeure *>(horloge.data())->horloge->time();
            heure = QTime(choisie.hour(), choisie.minute());
        }

        const QDateTime resultat(jour, heure);
        // The field shows the result before the screen is told, so a screen that answers with
        // another value has the last word.
        champ->definirValeur(resultat);
        if (champ->_p.changement)
            champ->_p.changement(resultat);
    } catch (...) {
        // With the task dropped by eventFilter, nobody would receive the exception. Whatever is
        // thrown above, including by changement, ends here as a warning.
        qCWarning(lcChamps) << "ouverture du calendrier impossible";
    }
}

// ---------------------------------------------------------------------------
// BoutonsChoix

BoutonsChoixBase::BoutonsChoixBase(QWidget *parent)
    : QWidget(parent), _disposition(new DispositionFlux(this, 8, 8))
{
    QSizePolicy politique(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Chips wrap onto more lines when the width shrinks, so parent layouts must ask for a height
    // that depends on the width.
    politique.setHeightForWidth(true);
    setSizePolicy(politique);
}

// Each chip remembers its position in libelles and uses it as an index into _puces and _choisies.
// The positions match only if the chips are placed once, starting from an empty list.
void BoutonsChoixBase::_poserPuces(const QStringList &libelles)
{
    for (qsizetype i = 0; i < libelles.size(); ++i) {
        auto *puce = new QPushButton(libelles.at(i), this);
        puce->setProperty("genre", QStringLiteral("puce"));
        puce->setCheckable(true);
        puce->setCursor(Qt::PointingHandCursor);
        // Qt has already toggled the chip when clicked arrives. An unmarked chip is thus checked,
        // then unchecked here, and stays so until the screen hands back its choice.
        connect(puce, &QPushButton::clicked, this, [this, i] {
            // L'écran décide de ce qui est choisi : la puce reprend son état marqué.
            _puces.at(i)->setChecked(_choisies.value(i));
            _choisir(i);
        });
        _disposition->addWidget(puce);
        _puces.append(puce);
    }
}

// Keeps a copy of the marks for the click handler. A list shorter than the chips leaves the
// remaining ones unmarked, since value() gives false past the end; setChecked does not emit
// clicked, so nothing loops.
void BoutonsChoixBase::_marquer(const QList<bool> &choisies, bool actif)
{
    _choisies = choisies;
    _actif = actif;
    for (qsizetype i = 0; i < _puces.size(); ++i) {
        _puces.at(i)->setChecked(choisies.value(i));
        _puces.at(i)->setEnabled(actif);
    }
}

// ---------------------------------------------------------------------------
// ChampNombre

ChampNombre::ChampNombre(Parametres parametres, QWidget *parent)
    : QWidget(parent), _ligne(new QLineEdit), _focusAuto(parametres.focusAuto)
{
    // A hint for virtual keyboards and nothing more: entier does not change how valeur() reads the
    // text.
    _ligne->setInputMethodHints(parametres.entier ? Qt::ImhDigitsOnly : Qt::ImhFormattedNumbersOnly);
    _decoration = decorationChamp(_ligne, parametres.libelle,
                                  {.aide = parametres.aide,
                                   .obligatoire = parametres.obligatoire,
                                   .suffixe = parametres.suffixe});
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->addWidget(_decoration);
    // textEdited reports what the user types, not setText, so definirTexte and definirValeur do
    // not call the action back.
    if (parametres.changement)
        connect(_ligne, &QLineEdit::textEdited, this, std::move(parametres.changement));
    definirActif(parametres.actif);
}

QString ChampNombre::texte() const
{
    return _ligne->text();
}

void ChampNombre::definirTexte(const QString &texte)
{
    _ligne->setText(texte);
}

// Reads the text again at each call; no number is stored beside it, so the text is the single
// source.
std::optional<double> ChampNombre::valeur() const
{
    return Format::lire(_ligne->text());
}

void ChampNombre::definirValeur(std::optional<double> valeur)
{
    _ligne->setText(Format::saisie(valeur));
}

void ChampNombre::definirActif(bool actif)
{
    _decoration->setEnabled(actif);
}

void ChampNombre::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget is shown again after being hidden; the flag limits the automatic focus to the first
    // time, so that it does not take the cursor away later.
    if (_focusAuto && !_focusDonne) {
        _focusDonne = true;
        _ligne->setFocus(Qt::OtherFocusReason);
    }
}
