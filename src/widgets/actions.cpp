/*
 * Runs the workflow actions of a travail and sends it back to an earlier step. executerAction
 * shows the reasons for a blocked action, sends one that needs no input at once, and otherwise
 * opens a FeuilleAction; revenirEnArriere opens a FeuilleRetour. The rule functions turn action
 * codes and field keys into the labels, help and editors the sheets are built from. On success a
 * sheet triggers the shared actualisation(), then closes with the updated Travail, which
 * travailRendu unpacks for the caller. Coroutines hold widgets through QPointer and test them
 * before using them after a wait, since a sheet can close meanwhile.
 */
#include "widgets/actions.h"

#include "api/client.h"
#include "api/orvane.h"
#include "outils/format.h"
#include "push.h"
#include "session.h"
#include "theme.h"
#include "widgets/champs.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QCalendarWidget>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

Q_LOGGING_CATEGORY(lcActions, "orvane.actions")

using modeles::ActionFlux;
using modeles::EtapePrecedente;
using modeles::Travail;

// ---------------------------------------------------------------------------
// Règles

bool demandeSaisie(const ActionFlux &action)
{
    // A style other than "primaire" is enough to ask: a "danger" action with no field and an
    // optional comment still opens the sheet, which then acts as a confirmation step. What goes
    // straight through is a "primaire" action with no field and no required comment.
    return !action.champs.isEmpty() || action.commentaire_requis || action.style != u"primaire";
}

namespace {

// Le nom d'une personne du travail, ou le texte donné quand elle manque.
QString nomOu(const std::optional<modeles::Personne> &personne, const QString &sinon)
{
    // A person without a name counts as missing, so the sentences built from this are not left
    // with a hole.
    return personne && !personne->nom.isEmpty() ? personne->nom : sinon;
}

struct Motif {
    QString libelle;
    QString exemple; // vide : aucun exemple
};

// Le libellé et l'exemple du commentaire d'une action.
Motif motifPour(const ActionFlux &action)
{
    // These texts follow the code alone. Whether the comment is mandatory comes from
    // commentaire_requis, so adding a code here changes the wording and not the rule.
    const QString &code = action.code;
    if (code == u"renvoyer_brief")
        return {QStringLiteral("Ce qu’il faut corriger"), QStringLiteral("Ex. : le logo arrière doit être plus grand")};
    if (code == u"refuser_brief" || code == u"refuser_lancement")
        return {QStringLiteral("Motif du refus"), QStringLiteral("Ex. : le client veut changer de matière")};
    if (code == u"corriger_bat")
        return {QStringLiteral("Corrections demandées par le client"),
                QStringLiteral("Ex. : agrandir le numéro de téléphone")};
    if (code == u"sans_devis")
        return {QStringLiteral("Pourquoi sans devis ?"),
                QStringLiteral("Ex. : travail interne, garantie, client sous contrat")};
    if (code == u"sans_bat")
        return {QStringLiteral("Pourquoi sans BAT ?"),
                QStringLiteral("Ex. : réimpression à l’identique, fichier fourni par le client")};
    if (code == u"refuser_devis")
        return {QStringLiteral("Motif"), QStringLiteral("Ex. : prix trop élevé, délai trop long")};
    if (code == u"annuler")
        return {QStringLiteral("Motif de l’annulation"), QStringLiteral("Ex. : commande annulée par le client")};
    // Any other code gets a neutral label, which still tells a required comment ("Motif") from an
    // optional one ("Commentaire"). The empty example is turned into "no example" by the
    // FeuilleAction constructor.
    return {action.commentaire_requis ? QStringLiteral("Motif") : QStringLiteral("Commentaire"), QString()};
}

} // namespace

// The explanation shown under the title of the sheet. An action without one returns nullopt, and
// the sheet then adds no paragraph at all. A text given by the caller in TextesFeuille takes
// precedence over this one.
std::optional<QString> aideAction(const QString &code, const Travail &travail)
{
    if (code == u"refuser_devis")
        return QStringLiteral("Le travail est classé « perdu ». Il pourra être rouvert si le client revient.");
    if (code == u"refuser_lancement" || code == u"refuser_brief")
        return QStringLiteral("Le travail retourne à ") + nomOu(travail.commercial, QStringLiteral("la personne commerciale"))
               + QStringLiteral(", qui revoit la demande avec le client.");
    if (code == u"sans_devis")
        return QStringLiteral("Aucun devis n’est fait : le travail passe directement à l’approbation du lancement par la "
                              "direction.");
    if (code == u"corriger_bat")
        return QStringLiteral("Le BAT retourne à ") + nomOu(travail.infographiste, QStringLiteral("l'infographie"))
               + QStringLiteral(" avec les corrections du client.");
    if (code == u"sans_bat")
        return QStringLiteral("Aucun BAT n’est envoyé au client : le travail passe directement au brief d’impression.");
    if (code == u"renvoyer_brief")
        return QStringLiteral("Le brief retourne à ") + nomOu(travail.infographiste, QStringLiteral("l'infographie"))
               + QStringLiteral(", qui reçoit votre motif.");
    if (code == u"annuler")
        return QStringLiteral("Le travail sort du flux de production. La direction pourra le rouvrir, ou le remettre à "
                              "son étape.");
    if (code == u"envoyer_devis")
        return QStringLiteral("Le devis est fait hors de l’application : notez ici ses références.");
    if (code == u"facturer")
        return QStringLiteral("La facture est faite hors de l’application : notez ici ses références. Le travail est "
                              "clôturé.");
    return std::nullopt;
}

// Describes the editor for a field key. The table is searched first, then the ending of the key
// decides, so a key missing from the table still gets a usable field: "livraison_date" would
// become an optional date labelled with the key itself, while "devis_date" is found in the table
// and is mandatory.
ChampAction champAction(const QString &cle)
{
    struct Connu {
        const char16_t *cle;
        const char16_t *libelle;
        GenreChamp genre;
        bool obligatoire;
    };
    // The pointers refer to string literals, which last as long as the program, so a static table
    // can hold them without owning anything.
    static const Connu connus[] = {
        {u"devis_numero", u"N° du devis", GenreChamp::texte, true},
        {u"devis_date", u"Date d'envoi du devis", GenreChamp::date, true},
        {u"devis_montant_ht", u"Montant HT du devis (DT)", GenreChamp::montant, true},
        {u"facture_numero", u"N° de facture", GenreChamp::texte, true},
        {u"facture_date", u"Date de facturation", GenreChamp::date, true},
        {u"facture_montant_ht", u"Montant HT facturé (DT)", GenreChamp::montant, false},
        {u"compte_rendu_pose", u"Compte rendu de pose", GenreChamp::texteLong, false},
    };
    for (const Connu &c : connus) {
        if (cle == QStringView(c.cle))
            return {cle, QString::fromUtf16(c.libelle), c.genre, c.obligatoire};
    }
    // The suffix tests must stay after the table: "facture_date" also ends in "_date" and would
    // otherwise lose its label and its mandatory mark.
    if (cle.endsWith(u"_date"))
        return {cle, cle, GenreChamp::date, false};
    if (cle.endsWith(u"_montant_ht"))
        return {cle, cle, GenreChamp::montant, false};
    return {cle, cle, GenreChamp::texte, false};
}

// Keeps the order of action.champs, which is also the order of the fields on the sheet and of the
// keys in the request.
QList<ChampAction> champsMontres(const ActionFlux &action, bool voirMontants)
{
    QList<ChampAction> champs;
    for (const QString &cle : action.champs) {
        ChampAction champ = champAction(cle);
        // An amount the user may not see is dropped here, before any widget exists. The sheet then
        // has no Champ for it, so neither cles() nor the data sent mentions its key.
        if (champ.genre == GenreChamp::montant && !voirMontants)
            continue;
        champs.append(std::move(champ));
    }
    return champs;
}

// ---------------------------------------------------------------------------
// Pièces des feuilles

namespace {

// Un texte de plusieurs lignes dont la hauteur suit le contenu, entre deux nombres de lignes.
class TexteExtensible : public QPlainTextEdit
{
public:
    TexteExtensible(int minimum, int maximum, QWidget *parent = nullptr)
        : QPlainTextEdit(parent), _minimum(minimum), _maximum(maximum)
    {
        // Tab moves on to the next field instead of inserting a tab character, so the sheet can be
        // filled in from the keyboard.
        setTabChangesFocus(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Typing, pasting and setPlainText all change the document size, so this one signal covers
        // every change of content.
        connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                [this] { _ajuster(); });
        _ajuster();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        // A new width wraps the text differently and can change the number of lines with no edit,
        // so the height is worked out again after the base class has laid out the text.
        QPlainTextEdit::resizeEvent(event);
        _ajuster();
    }

private:
    void _ajuster()
    {
        // La mise en page d'un QPlainTextEdit compte sa hauteur en lignes.
        const int lignes = std::clamp(int(document()->documentLayout()->documentSize().height()), _minimum, _maximum);
        // Turns lines into pixels, adding the document margin twice, the frame twice and the
        // contents margins. With limits of 3 and 6, an empty text is given 3 lines, a text of 5
        // lines gets 5, and one of 9 lines stays at 6 and scrolls.
        const int hauteur = lignes * fontMetrics().lineSpacing() + int(2 * document()->documentMargin())
                            + 2 * frameWidth() + contentsMargins().top() + contentsMargins().bottom();
        // setFixedHeight causes a resizeEvent, which calls this method again. The second pass
        // finds both heights already right and stops there.
        if (hauteur != height() || minimumHeight() != hauteur)
            setFixedHeight(hauteur);
    }

    int _minimum;
    int _maximum;
};

// Le calendrier d'un champ de date d'action : un jour du 1er janvier 2020 à un an après aujourd'hui.
class CalendrierAction : public QDialog
{
public:
    CalendrierAction(const QDate &depart, QWidget *parent) : QDialog(parent), calendrier(new QCalendarWidget(this))
    {
        setObjectName(QStringLiteral("calendrierAction"));
        setWindowTitle(QStringLiteral("Choisir une date"));
        const QDate premier(2020, 1, 1);
        // The upper limit is worked out at each opening, because the dialog is built anew every
        // time.
        const QDate dernier = QDate::currentDate().addDays(365);
        calendrier->setDateRange(premier, dernier);
        calendrier->setFirstDayOfWeek(Qt::Monday);
        calendrier->setGridVisible(false);
        calendrier->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        // A starting date outside the range is brought to the nearest limit: 15 March 2019 opens
        // on 1 January 2020. An invalid date sorts before every valid one and so lands on the
        // first day as well.
        calendrier->setSelectedDate(std::clamp(depart, premier, dernier));
        auto *boutons = new QDialogButtonBox(this);
        auto *annuler = boutonTexte(QStringLiteral("Annuler"));
        auto *ok = boutonTexte(QStringLiteral("OK"));
        boutons->addButton(annuler, QDialogButtonBox::RejectRole);
        boutons->addButton(ok, QDialogButtonBox::AcceptRole);
        ok->setDefault(true);
        connect(boutons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(boutons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        // Double-clicking a day, or pressing Enter on it, accepts the dialog without going through
        // OK.
        connect(calendrier, &QCalendarWidget::activated, this, &QDialog::accept);
        auto *colonne = new QVBoxLayout(this);
        colonne->setContentsMargins(16, 16, 16, 16);
        colonne->addWidget(calendrier);
        colonne->addWidget(boutons);
    }

    // Public because _ouvrir reads the selected day from it once the dialog has closed, so the
    // dialog has to outlive its own closing.
    QCalendarWidget *calendrier;
};

// Un champ de date de la feuille d'action : toujours une date, que le calendrier remplace ;
// il ne se vide pas.
class ChampDateAction : public QWidget
{
public:
    ChampDateAction(const ChampAction &champ, QDate valeur, QWidget *parent = nullptr)
        : QWidget(parent), _ligne(new QLineEdit), _valeur(valeur)
    {
        setObjectName(champ.cle);
        // Typing is blocked: the value changes through definirValeur, so the text shown and
        // _valeur cannot drift apart.
        _ligne->setReadOnly(true);
        _ligne->setCursor(Qt::PointingHandCursor);
        // A read-only QLineEdit has no click signal, so this widget watches its events. The icon
        // gets the same filter and opens the calendar too.
        _ligne->installEventFilter(this);
        _decoration = decorationChamp(_ligne, champ.libelle, {.obligatoire = champ.obligatoire});
        auto *icone = new QLabel;
        icone->setPixmap(iconeOrvane(QStringLiteral("calendar_today"), couleurs::texteGris)
                             .pixmap(QSize(20, 20), devicePixelRatioF()));
        icone->setCursor(Qt::PointingHandCursor);
        icone->installEventFilter(this);
        _decoration->definirFin(icone);
        auto *colonne = new QVBoxLayout(this);
        colonne->setContentsMargins(0, 0, 0, 0);
        colonne->addWidget(_decoration);
        _afficher();
    }

    QDate valeur() const { return _valeur; }
    void definirValeur(const QDate &jour)
    {
        _valeur = jour;
        _afficher();
    }

protected:
    bool eventFilter(QObject *objet, QEvent *event) override
    {
        // The click counts for either watched object, the keys for the line alone. Acting on the
        // release rather than the press lets the line take the focus first.
        const bool clic = event->type() == QEvent::MouseButtonRelease
                          && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
        const bool touche = objet == _ligne && event->type() == QEvent::KeyPress
                            && QList<int>{Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}.contains(
                                static_cast<QKeyEvent *>(event)->key());
        if (clic || touche) {
            _ouvrir(this);
            // Returning true stops the event here, so the Enter or Space that opens the calendar
            // is not also handled by the line or passed up to the sheet.
            return true;
        }
        return QWidget::eventFilter(objet, event);
    }

private:
    // The formatter is given a QDateTime, so the day is set at midnight; the time has no meaning
    // here.
    void _afficher() { _ligne->setText(Format::dateCourte(QDateTime(_valeur, QTime(0, 0)))); }

    // Static and given a QPointer because it goes on after the event that started it: the field
    // can be destroyed while the calendar is open, and a plain "this" would then dangle.
    static QCoro::Task<> _ouvrir(QPointer<ChampDateAction> champ)
    {
        try {
            // One calendar at a time: while _ouvert is true, a second click or key press does
            // nothing.
            if (!champ || champ->_ouvert)
                co_return;
            champ->_ouvert = true;
            // The dialog is a child of the field and dies with it. That is why both pointers are
            // tested separately after the wait.
            QPointer<CalendrierAction> dialogue = new CalendrierAction(champ->_valeur, champ);
            const int choix = co_await ouvrirDialogue(dialogue);
            if (champ)
                champ->_ouvert = false;
            if (!dialogue)
                co_return;
            // The day is read before the dialog is handed to deleteLater, which destroys it once
            // control is back in the event loop.
            const QDate jour = dialogue->calendrier->selectedDate();
            dialogue->deleteLater();
            // Annulé : la date reste celle d'avant.
            if (champ && choix == QDialog::Accepted)
                champ->definirValeur(jour);
        } catch (...) {
            // Nobody awaits this task, so an exception leaving it would go unnoticed; it is logged
            // here instead.
            qCWarning(lcActions) << "ouverture du calendrier impossible";
        }
    }

    QLineEdit *_ligne;
    ChampDecore *_decoration;
    QDate _valeur;
    bool _ouvert = false;
};

QLabel *paragraphe(const QString &texte)
{
    auto *vue = new QLabel(texte);
    vue->setWordWrap(true);
    // Plain text matters because the paragraph can hold a person's name: a "<" in it is shown as
    // typed and not read as markup.
    vue->setTextFormat(Qt::PlainText);
    vue->setFont(policeOrvane(15));
    teinter(vue, couleurs::texteGris);
    return vue;
}

QLabel *titreFeuille(const QString &texte, const QColor &couleur)
{
    auto *titre = new QLabel(texte);
    // The property selects the title rule of the application's style sheet; teinter then gives the
    // colour, which differs between ordinary and dangerous actions.
    titre->setProperty("role", QStringLiteral("titreFormulaire"));
    titre->setWordWrap(true);
    titre->setTextFormat(Qt::PlainText);
    teinter(titre, couleur);
    return titre;
}

// Un bouton plein dans le rouge du ton rouge, pour une action qui détruit ou renvoie.
void rougir(QPushButton *bouton)
{
    // A style sheet set on the button itself wins over the application's for these three
    // backgrounds, while the other properties still come from the general rule. The disabled state
    // has to be repeated, otherwise a button waiting for its comment would already look red.
    bouton->setStyleSheet(QStringLiteral("QPushButton { background: %1; }"
                                         "QPushButton:hover { background: %2; }"
                                         "QPushButton:disabled { background: %3; }")
                              .arg(couleurs::rouge.name(), couleurs::rouge.darker(115).name(),
                                   couleurs::bordure.name()));
}

} // namespace

// ---------------------------------------------------------------------------
// FeuilleAction

struct FeuilleAction::Champ {
    // One editor pointer is set for each field, according to its genre: ligne for a text or an
    // amount, texte for a long text, date for a date. The other two stay null, and editeur(),
    // date() and _donnees() rely on that. The pointers own nothing: the widgets belong to the
    // sheet.
    ChampAction definition;
    QWidget *vue = nullptr;          // le champ décoré
    QLineEdit *ligne = nullptr;      // texte d'une ligne ou montant
    QPlainTextEdit *texte = nullptr; // texte de plusieurs lignes
    ChampDateAction *date = nullptr;
};

// The initialisers read _action and not the parameter, which has been moved from by then. This
// needs _action to be declared before _commentaire in the class, since members are initialised in
// declaration order.
FeuilleAction::FeuilleAction(Travail travail, ActionFlux action, Services services, TextesFeuille textes,
                             QWidget *parent)
    : ContenuFeuille(parent), _travail(std::move(travail)), _action(std::move(action)), _services(services),
      _textes(std::move(textes)), _commentaire(new TexteExtensible(_action.commentaire_requis ? 3 : 2, 6))
{
    setObjectName(QStringLiteral("feuilleAction"));
    const bool danger = _action.style == u"danger";
    // The conditional produces a temporary optional, which the const reference keeps alive until
    // the end of the constructor. Without a session, or without a known user, voirMontants is
    // false and the amounts stay hidden.
    const std::optional<modeles::Moi> &moi = _services.session ? _services.session->moi() : std::nullopt;
    const bool voirMontants = moi && moi->peut(QStringLiteral("voir_montants"));
    const QList<ChampAction> definitions = champsMontres(_action, voirMontants);

    _titre = titreFeuille(_textes.titre.value_or(_action.libelle.toLower()),
                          danger ? couleurs::rouge : couleurs::primaire);
    colonne()->addWidget(_titre);
    // The caller's text comes first, then the one tied to the action code. With neither, _aide is
    // not assigned here.
    if (const std::optional<QString> aide = _textes.aide ? _textes.aide : aideAction(_action.code, _travail)) {
        _aide = paragraphe(*aide);
        colonne()->addWidget(_aide);
    }
    // Computed from the fields really shown: if the one mandatory field is an amount hidden from
    // this user and the comment is optional, the legend is left out.
    _legende = _action.commentaire_requis
               || std::any_of(definitions.cbegin(), definitions.cend(), [](const ChampAction &c) { return c.obligatoire; });
    if (_legende)
        colonne()->addWidget(new LegendeObligatoire);

    // Read once, so that every date field of the sheet starts from the same day even if midnight
    // passes during construction.
    const QDate aujourdhui = QDate::currentDate();
    for (const ChampAction &definition : definitions) {
        auto champ = std::make_shared<Champ>();
        champ->definition = definition;
        const QString &cle = definition.cle;
        switch (definition.genre) {
        case GenreChamp::date:
            // A date field starts filled with today and cannot be emptied, so _donnees can send
            // its value without testing it.
            champ->date = new ChampDateAction(definition, aujourdhui);
            champ->vue = champ->date;
            break;
        case GenreChamp::montant: {
            std::optional<QString> aide;
            // The advice is given for the quote and not for the invoice, and only when the travail
            // carries a recommended price.
            if (cle == u"devis_montant_ht" && _travail.couts && _travail.couts->prix_conseille)
                aide = QStringLiteral("Prix conseillé : ") + Format::nombre(_travail.couts->prix_conseille->montant)
                       + QStringLiteral(" DT HT");
            // Both known amount keys start from the amount of the quote, so an invoice opens with
            // the quoted figure, ready to be confirmed or changed. Any other amount starts empty.
            auto *nombre = new ChampNombre({.libelle = definition.libelle,
                                            .obligatoire = definition.obligatoire,
                                            .aide = aide});
            // Le montant confirmé garde ses trois décimales.
            if (cle == u"devis_montant_ht" || cle == u"facture_montant_ht")
                nombre->definirValeur(_travail.devis_montant_ht);
            champ->ligne = nombre->ligne();
            champ->vue = nombre;
            break;
        }
        case GenreChamp::texteLong: {
            champ->texte = new TexteExtensible(1, 4);
            if (cle == u"compte_rendu_pose")
                champ->texte->setPlainText(_travail.compte_rendu_pose);
            champ->vue = decorationChamp(champ->texte, definition.libelle,
                                         {.alignerEnHaut = true, .obligatoire = definition.obligatoire});
            break;
        }
        case GenreChamp::texte: {
            champ->ligne = new QLineEdit;
            if (cle == u"devis_numero")
                champ->ligne->setText(_travail.devis_numero);
            else if (cle == u"facture_numero")
                champ->ligne->setText(_travail.facture_numero);
            champ->vue = decorationChamp(champ->ligne, definition.libelle, {.obligatoire = definition.obligatoire});
            break;
        }
        }
        // The key becomes the object name, so a field can be found with findChild as well as
        // through champ().
        champ->vue->setObjectName(cle);
        colonne()->addWidget(champ->vue);
        _champs.append(std::move(champ));
    }

    const Motif motif = motifPour(_action);
    // The texts passed by the caller replace those of motifPour one by one: giving an example
    // alone keeps the standard label. An example passed as an empty string removes the standard
    // one.
    const QString exemple = _textes.exemple.value_or(motif.exemple);
    _decorationCommentaire = decorationChamp(_commentaire, _textes.libelleChamp.value_or(motif.libelle),
                                             {.alignerEnHaut = true,
                                              .exemple = exemple.isEmpty() ? std::nullopt : std::optional(exemple),
                                              .obligatoire = _action.commentaire_requis});
    colonne()->addWidget(_decorationCommentaire);
    // The comment alone drives the state of the button, so the other editors need no connection.
    connect(_commentaire, &QPlainTextEdit::textChanged, this, [this] { _actualiser(); });

    // Created without text: _actualiser, called at the end of the constructor, gives it its label
    // and its state.
    auto *confirmer = boutonRempli(QString());
    if (danger)
        rougir(confirmer);
    connect(confirmer, &QPushButton::clicked, this, [this] { _confirmer(this); });
    _terminer(confirmer);
    _actualiser();
}

QStringList FeuilleAction::cles() const
{
    QStringList cles;
    for (const auto &champ : _champs)
        cles.append(champ->definition.cle);
    return cles;
}

QWidget *FeuilleAction::champ(const QString &cle) const
{
    for (const auto &champ : _champs) {
        if (champ->definition.cle == cle)
            return champ->vue;
    }
    return nullptr;
}

// Gives the widget where the user types, unlike champ(), which gives the whole decorated field.
QWidget *FeuilleAction::editeur(const QString &cle) const
{
    for (const auto &champ : _champs) {
        // For a date field both pointers are null, so the result is nullptr, the same as for an
        // unknown key. Dates go through date() and choisirDate().
        if (champ->definition.cle == cle)
            return champ->ligne ? static_cast<QWidget *>(champ->ligne) : champ->texte;
    }
    return nullptr;
}

std::optional<QDate> FeuilleAction::date(const QString &cle) const
{
    for (const auto &champ : _champs) {
        if (champ->definition.cle == cle && champ->date)
            return champ->date->valeur();
    }
    return std::nullopt;
}

// An unknown key, or one that is not a date, is ignored without notice.
void FeuilleAction::choisirDate(const QString &cle, const QDate &jour)
{
    for (const auto &champ : _champs) {
        if (champ->definition.cle == cle && champ->date)
            champ->date->definirValeur(jour);
    }
}

void FeuilleAction::showEvent(QShowEvent *event)
{
    ContenuFeuille::showEvent(event);
    // The focus is given at the first showing only; if the sheet is hidden and shown again, the
    // user stays where they were.
    if (_focusDonne)
        return;
    // The comment takes the focus when it is the one thing to fill in; with other fields above it,
    // jumping there would skip them. The timer uses _commentaire as its context, so nothing runs
    // if the widget is destroyed first.
    _focusDonne = true;
    // Après la feuille, qui prend le focus en s'ouvrant.
    if (_action.commentaire_requis && _champs.isEmpty())
        QTimer::singleShot(0, _commentaire, [c = _commentaire] { c->setFocus(Qt::OtherFocusReason); });
}

void FeuilleAction::_actualiser()
{
    boutonConfirmer()->setText(occupe() ? QStringLiteral("Enregistrement…") : _textes.bouton.value_or(_action.libelle));
    // Spaces and line breaks alone do not count as a reason, hence the trimmed().
    const bool manque = _action.commentaire_requis && _commentaire->toPlainText().trimmed().isEmpty();
    boutonConfirmer()->setEnabled(!occupe() && !manque);
}

// Returns nullopt for one case, an amount that cannot be read, which _confirmer reports as an
// error. An empty amount or text is not a failure: its key is simply left out.
std::optional<Corps> FeuilleAction::_donnees() const
{
    // Les clés partent dans l'ordre des champs de l'action.
    Corps donnees;
    for (const auto &champ : _champs) {
        const QString &cle = champ->definition.cle;
        switch (champ->definition.genre) {
        case GenreChamp::date:
            donnees.inserer(cle, champ->date->valeur().toString(QStringLiteral("yyyy-MM-dd")));
            break;
        case GenreChamp::montant: {
            const QString texte = champ->ligne->text().trimmed();
            // This break leaves the switch and not the loop, so the fields that follow are still
            // collected.
            if (texte.isEmpty())
                break;
            const std::optional<double> valeur = Format::lire(texte);
            if (!valeur)
                return std::nullopt;
            // The amount is sent as text with a dot and three decimals, whatever the language of
            // the system: 1250.5 becomes "1250.500".
            donnees.inserer(cle, QString::number(*valeur, 'f', 3));
            break;
        }
        case GenreChamp::texte:
        case GenreChamp::texteLong: {
            // A single-line text has ligne and a long one has texte, so the null test picks the
            // right editor for both genres.
            const QString texte = (champ->ligne ? champ->ligne->text() : champ->texte->toPlainText()).trimmed();
            if (!texte.isEmpty())
                donnees.inserer(cle, texte);
            break;
        }
        }
    }
    return donnees;
}

QCoro::Task<> FeuilleAction::_confirmer(QPointer<FeuilleAction> feuille)
{
    // Tested again here because a call can arrive by another path than an enabled button, and
    // because a request already under way must not be sent twice.
    if (!feuille || feuille->occupe() || !feuille->boutonConfirmer()->isEnabled())
        co_return;
    // The fields are read before the sheet becomes busy, so an unreadable amount leaves it open
    // for correction and nothing is sent.
    const std::optional<Corps> donnees = feuille->_donnees();
    if (!donnees) {
        feuille->_definirErreur(texteMontantInvalide);
        co_return;
    }
    // Everything the request needs is taken out of the sheet before the wait, since the sheet may
    // be gone afterwards. services.orvane must not be null here; executerAction checks it before
    // opening the sheet.
    Orvane &orvane = *feuille->_services.orvane;
    const qint64 id = feuille->_travail.id;
    const QString code = feuille->_action.code;
    const QString commentaire = feuille->_commentaire->toPlainText();
    feuille->_definirErreur(std::nullopt);
    feuille->_definirOccupe(true);
    std::optional<Travail> maj;
    // The exception is kept so that success and failure are both handled after the try block,
    // where the sheet is tested before it is touched.
    std::exception_ptr erreur;
    try {
        maj = co_await orvane.transition(id, code, commentaire, *donnees);
    } catch (...) {
        erreur = std::current_exception();
    }
    if (maj) {
        // Accepté pour toute l'équipe, même si la feuille a été fermée entre-temps.
        actualisation()->declencher();
        if (!feuille)
            co_return;
        // The message is posted before closing, while the sheet can still serve as its context.
        // The updated Travail travels in the QVariant and comes out through travailRendu.
        afficherMessage(feuille, texteEtapeMiseAJour);
        fermerFormulaire(feuille, QVariant::fromValue(*maj));
        co_return;
    }
    if (!feuille)
        co_return;
    // After a failure the sheet stays open with everything typed, and is no longer busy, so the
    // user can try again.
    feuille->_definirOccupe(false);
    feuille->_definirErreur(messageErreur(erreur));
}

// ---------------------------------------------------------------------------
// ChoixEtape

class ChoixEtape : public QAbstractButton
{
public:
    // One step offered as a destination. A step that is not possible is still listed, greyed and
    // with its reasons in amber, so the user sees why it cannot be chosen.
    ChoixEtape(const EtapePrecedente &etape, std::function<void()> choisir, QWidget *parent = nullptr)
        : QAbstractButton(parent), _possible(etape.possible())
    {
        setCheckable(true);
        setEnabled(_possible);
        setCursor(_possible ? Qt::PointingHandCursor : Qt::ArrowCursor);
        setFocusPolicy(Qt::StrongFocus);
        // Number and name are joined, as in "3 · Devis". The same text serves for display and for
        // accessibility, because the visible labels are separate widgets laid over the button.
        const QString libelle = QString::number(etape.etape) + QStringLiteral(" · ") + etape.libelle;
        setText(libelle);
        setAccessibleName(libelle);

        auto *ligne = new QHBoxLayout(this);
        ligne->setContentsMargins(14, 12, 14, 12);
        ligne->setSpacing(12);
        auto *colonne = new QVBoxLayout;
        colonne->setSpacing(4);
        auto *titre = new QLabel(libelle);
        titre->setWordWrap(true);
        titre->setFont(policeOrvane(15, QFont::Medium));
        teinter(titre, _possible ? couleurs::texteFonce : couleurs::texteGris);
        colonne->addWidget(titre);
        if (etape.precedente) {
            auto *origine = new QLabel(QStringLiteral("étape d’où vient le travail"));
            origine->setFont(policeOrvane(13));
            teinter(origine, couleurs::texteGris);
            colonne->addWidget(origine);
        }
        for (const QString &raison : etape.blocages) {
            auto *blocage = new QLabel(QStringLiteral("▲ ") + raison);
            blocage->setWordWrap(true);
            blocage->setTextFormat(Qt::PlainText);
            blocage->setFont(policeOrvane(13));
            teinter(blocage, couleurs::ambre);
            colonne->addWidget(blocage);
        }
        ligne->addLayout(colonne, 1);
        // La place de la marque, dessinée par le bouton.
        ligne->addSpacing(_possible ? 24 : 0);
        // The labels cover most of the button and would catch the mouse. Made transparent to it,
        // they let the click reach the button; this runs once they have all been created.
        for (QLabel *texte : findChildren<QLabel *>())
            texte->setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(this, &QAbstractButton::clicked, this, [choisir = std::move(choisir)] {
            if (choisir)
                choisir();
        });
    }

    // The sheet sets this state on every choice at each update. A click by itself does not tick
    // the button, as nextCheckState does nothing.
    void definirChoisi(bool choisi)
    {
        setChecked(choisi);
        update();
    }

protected:
    // L'écran décide de ce qui est choisi.
    void nextCheckState() override {}

    void paintEvent(QPaintEvent *) override
    {
        QPainter peintre(this);
        peintre.setRenderHint(QPainter::Antialiasing);
        const bool choisi = isChecked();
        peintre.fillRect(rect(), choisi ? couleurs::fondClair : QColor(Qt::white));
        const qreal trait = choisi ? 2 : 1;
        peintre.setPen(QPen(choisi ? couleurs::primaire : couleurs::regle, trait));
        peintre.setBrush(Qt::NoBrush);
        // The pen is centred on the line, so the rectangle is pulled in by half its width. With a
        // stroke of 2 on a width of 300 it runs from 1 to 299 and the ink covers 0 to 300, with
        // nothing cut off.
        peintre.drawRect(QRectF(rect()).adjusted(trait / 2, trait / 2, -trait / 2, -trait / 2));
        if (!_possible)
            return;
        // A circle 20 wide against the right margin of 14, centred in height. For a button of 300
        // by 60 it goes from x = 266 to 286 and starts at y = 20. The spacing of 24 kept in the
        // layout ends the text at 262 at the latest, so the two do not touch.
        const QRectF marque(width() - 14 - 20, (height() - 20) / 2.0, 20, 20);
        if (choisi) {
            peintre.setPen(Qt::NoPen);
            peintre.setBrush(couleurs::primaire);
            peintre.drawEllipse(marque);
            QPainterPath coche;
            coche.moveTo(marque.left() + 5.5, marque.top() + 10.5);
            coche.lineTo(marque.left() + 8.5, marque.top() + 13.5);
            coche.lineTo(marque.left() + 14.5, marque.top() + 7);
            peintre.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            peintre.setBrush(Qt::NoBrush);
            peintre.drawPath(coche);
        } else {
            peintre.setPen(QPen(couleurs::bordure, 2));
            // Pulled in by 1, half the pen, so the empty ring has the same outer size as the
            // filled disc and the mark does not jump when chosen.
            peintre.drawEllipse(marque.adjusted(1, 1, -1, -1));
        }
    }

private:
    bool _possible;
};

// ---------------------------------------------------------------------------
// FeuilleRetour

FeuilleRetour::FeuilleRetour(Travail travail, Services services, QWidget *parent)
    : ContenuFeuille(parent), _travail(std::move(travail)), _services(services),
      _legendeEtape(new QLabel(QStringLiteral("revenir à · étape actuelle : ") + _travail.statut_libelle.toLower())),
      _motif(new TexteExtensible(3, 6))
{
    setObjectName(QStringLiteral("feuilleRetour"));
    // A step is proposed at once when one is possible, so often the reason is all that remains to
    // be typed.
    _choisie = preselection(_travail.retours);

    colonne()->addWidget(titreFeuille(QStringLiteral("revenir en arrière"), couleurs::primaire));
    colonne()->addWidget(paragraphe(QStringLiteral(
        "Le travail revient à l’étape choisie et ceux qui y travaillent sont prévenus. Rien n’est effacé : BAT, "
        "photos, impressions et temps restent sur la fiche.")));
    colonne()->addWidget(new LegendeObligatoire);
    _legendeEtape->setFont(policeTitreSection());
    _legendeEtape->setWordWrap(true);
    teinter(_legendeEtape, couleurs::texteGris);
    colonne()->addWidget(_legendeEtape);

    // The index captured here is the position in _travail.retours, and _choix is filled in the
    // same order. choisir and _actualiser depend on the two lists staying aligned.
    for (qsizetype i = 0; i < _travail.retours.size(); ++i) {
        auto *choix = new ChoixEtape(_travail.retours.at(i), [this, i] { choisir(i); });
        _choix.append(choix);
        colonne()->addWidget(choix);
    }

    colonne()->addWidget(decorationChamp(_motif, QStringLiteral("Motif du retour"),
                                         {.alignerEnHaut = true,
                                          .exemple = QStringLiteral("Ex. : le client change de matière"),
                                          .obligatoire = true}));
    connect(_motif, &QPlainTextEdit::textChanged, this, [this] { _actualiser(); });

    auto *confirmer = boutonRempli(QString());
    connect(confirmer, &QPushButton::clicked, this, [this] { _confirmer(this); });
    _terminer(confirmer);
    _actualiser();
}

// Proposes the step the travail came from if it is possible, otherwise the first possible one, or
// nothing when all are blocked. With a possible step at 0 and the possible step of origin at 2 the
// answer is 2; if the step of origin is blocked, it is 0.
std::optional<qsizetype> FeuilleRetour::preselection(const QList<EtapePrecedente> &retours)
{
    std::optional<qsizetype> premiere;
    for (qsizetype i = 0; i < retours.size(); ++i) {
        if (!retours.at(i).possible())
            continue;
        if (retours.at(i).precedente)
            return i;
        if (!premiere)
            premiere = i;
    }
    return premiere;
}

QList<QWidget *> FeuilleRetour::choix() const
{
    // The list is converted to plain QWidget pointers because ChoixEtape is defined in this .cpp
    // and other code does not know the type.
    return {_choix.cbegin(), _choix.cend()};
}

void FeuilleRetour::choisir(qsizetype index)
{
    // An index out of range or a blocked step leaves the current choice as it is. Once a step is
    // chosen it can be replaced, but not cleared.
    if (index < 0 || index >= _travail.retours.size() || !_travail.retours.at(index).possible())
        return;
    _choisie = index;
    _actualiser();
}

void FeuilleRetour::_actualiser()
{
    // Comparing the optional directly also covers the case with no choice: an empty optional
    // equals no index, so every step is unticked.
    for (qsizetype i = 0; i < _choix.size(); ++i)
        _choix.at(i)->definirChoisi(_choisie == i);
    QString libelle = QStringLiteral("Revenir en arrière");
    if (occupe())
        libelle = QStringLiteral("Enregistrement…");
    else if (_choisie)
        libelle = QStringLiteral("Revenir à « ") + _travail.retours.at(*_choisie).libelle + QStringLiteral(" »");
    boutonConfirmer()->setText(libelle);
    // Confirming takes a chosen step and a reason that is not blank, with no request under way. If
    // every step is blocked, the button stays disabled whatever is typed.
    boutonConfirmer()->setEnabled(!occupe() && _choisie && !_motif->toPlainText().trimmed().isEmpty());
}

QCoro::Task<> FeuilleRetour::_confirmer(QPointer<FeuilleRetour> feuille)
{
    if (!feuille || !feuille->boutonConfirmer()->isEnabled() || !feuille->_choisie)
        co_return;
    // A copy, because the label is needed again for the message after the wait.
    const EtapePrecedente etape = feuille->_travail.retours.at(*feuille->_choisie);
    Orvane &orvane = *feuille->_services.orvane;
    const qint64 id = feuille->_travail.id;
    const QString motif = feuille->_motif->toPlainText();
    feuille->_definirErreur(std::nullopt);
    feuille->_definirOccupe(true);
    std::optional<Travail> maj;
    std::exception_ptr erreur;
    try {
        // The step is identified by its statut; the number and the label are for display.
        maj = co_await orvane.revenir(id, etape.statut, motif);
    } catch (...) {
        erreur = std::current_exception();
    }
    if (maj) {
        // Done before the sheet is tested: the travail has moved even if the user closed the
        // sheet, and the other screens have to reload.
        actualisation()->declencher();
        if (!feuille)
            co_return;
        afficherMessage(feuille, QStringLiteral("Travail ramené à « ") + etape.libelle
                                     + QStringLiteral(" » pour toute l’équipe"));
        fermerFormulaire(feuille, QVariant::fromValue(*maj));
        co_return;
    }
    if (!feuille)
        co_return;
    // As with an action, a failure keeps the sheet open with the choice and the reason in place.
    feuille->_definirOccupe(false);
    feuille->_definirErreur(messageErreur(erreur));
}

// ---------------------------------------------------------------------------
// Routines

namespace {

std::optional<Travail> travailRendu(const QVariant &valeur)
{
    // A sheet that ends with no value, or with something other than a Travail, counts as "nothing
    // done", and the caller receives nullopt.
    if (!valeur.isValid() || !valeur.canConvert<Travail>())
        return std::nullopt;
    return valeur.value<Travail>();
}

} // namespace

// The arguments are taken by value because the coroutine outlives the call, and references to the
// caller's objects could dangle after the first wait. The updated Travail is returned on success,
// and nullopt when the action is blocked, fails or is abandoned.
QCoro::Task<std::optional<Travail>> executerAction(QWidget *contexte, Services services, Travail travail,
                                                   ActionFlux action, OptionsAction options)
{
    QPointer<QWidget> vue(contexte);
    if (!action.possible()) {
        // All the reasons are shown together, one per line, so the user can deal with them in one
        // go.
        afficherMessage(contexte, action.blocages.join(u'\n'), true);
        co_return std::nullopt;
    }
    if (!services.orvane)
        co_return std::nullopt;

    // options.feuille forces the sheet even for an action that would go through without input.
    if (!options.feuille && !demandeSaisie(action)) {
        std::optional<Travail> maj;
        std::exception_ptr erreur;
        try {
            // With no sheet there is nothing to pass on, so the comment and the data are empty.
            maj = co_await services.orvane->transition(travail.id, action.code, QString(), Corps{});
        } catch (...) {
            erreur = std::current_exception();
        }
        if (!maj) {
            if (vue)
                afficherErreur(vue, erreur);
            co_return std::nullopt;
        }
        // Triggered whether or not the calling view still exists; only the message depends on it.
        actualisation()->declencher();
        if (vue)
            afficherMessage(vue, texteEtapeMiseAJour);
        co_return maj;
    }

    // La tâche se crée hors de l'attente : GCC 12 détruit deux fois les temporaires d'une
    // expression co_await, ici la fonction qui construit la feuille.
    QCoro::Task<QVariant> feuille = afficherFeuille(
        contexte, [travail, action, services, textes = options.textes](QWidget *parent) -> QWidget * {
            // The lambda holds copies of what it needs, so it can build the sheet without
            // depending on the caller's variables.
            return new FeuilleAction(travail, action, services, textes, parent);
        });
    co_return travailRendu(co_await std::move(feuille));
}

QCoro::Task<std::optional<Travail>> revenirEnArriere(QWidget *contexte, Services services, Travail travail)
{
    if (!services.orvane)
        co_return std::nullopt;
    // The task is created before it is awaited for the same compiler reason as in executerAction;
    // merging the two lines would bring the double destruction back.
    QCoro::Task<QVariant> feuille = afficherFeuille(contexte, [travail, services](QWidget *parent) -> QWidget * {
        return new FeuilleRetour(travail, services, parent);
    });
    co_return travailRendu(co_await std::move(feuille));
}
