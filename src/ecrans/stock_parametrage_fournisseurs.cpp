// Les fournisseurs de l'atelier : la liste de l'onglet et le formulaire d'ajout ou de
// modification.

#include "ecrans/stock_parametrage.h"

#include "api/orvane.h"
#include "bureau.h"
#include "outils/format.h"
#include "theme.h"
#include "widgets/champs.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"
#include "widgets/communs_ecrans.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTextEdit>
#include <QVBoxLayout>

using modeles::Fournisseur;

// Shows the suppliers in a scrolling list and edits one of them in a form. The loader fetches the
// suppliers through Orvane and hands them to _construire, which rebuilds the rows. A click on a
// row or on the add button goes to ouvrir, which waits for the form to close. The form sends its
// fields with enregistrerFournisseur and closes with true, and that result makes the list reload.
// Both coroutines hold their widget through a QPointer, because it can be destroyed while they are
// suspended.
Q_LOGGING_CATEGORY(lcFournisseurs, "orvane.stock.fournisseurs")

namespace {

// Une entrée de la liste : le nom, ses coordonnées en gris, le crayon au bout.
class EntreeFournisseur : public QAbstractButton
{
public:
    EntreeFournisseur(const Fournisseur &f, QWidget *parent = nullptr) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("entreeFournisseur"));
        setText(f.nom);
        setAccessibleName(f.nom);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        // The fixed vertical policy holds the row at the 60 pixels of sizeHint, while its width
        // follows the column.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        QStringList parts;
        // Empty details are skipped so that no separator is left dangling: a contact and an e-mail
        // without a telephone give two parts and a single dot between them.
        for (const QString &p : {f.contact, f.telephone, f.email})
            if (!p.isEmpty())
                parts.append(p);
        _sousTitre = parts.join(QStringLiteral(" · "));
        // This class is local to the source file, so the dynamic property makes the subtitle
        // readable from outside through QObject.
        setProperty("sousTitre", _sousTitre);
    }
    QString sousTitre() const { return _sousTitre; }
    QSize sizeHint() const override { return {400, 60}; }

protected:
    // Paints the whole row without calling the base class. In a row 60 high, the text area is 40
    // high: the name is centred in its upper half and the details in its lower half, each elided
    // to the available width.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), underMouse() ? couleurs::page : QColor(Qt::white));
        // The 52 pixels kept on the right hold the pencil, which starts 40 from the edge and is 22
        // wide, so 12 pixels separate it from the text. Change these numbers together.
        const QRect texte = rect().adjusted(16, 10, -52, -10);
        const QFont nom = policeOrvane(15, QFont::Medium);
        p.setFont(nom);
        p.setPen(couleurs::texteFonce);
        p.drawText(QRect(texte.left(), texte.top(), texte.width(), texte.height() / 2), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(nom).elidedText(text(), Qt::ElideRight, texte.width()));
        const QFont gris = policePixels(12.5);
        p.setFont(gris);
        p.setPen(couleurs::texteGris);
        p.drawText(QRect(texte.left(), texte.center().y(), texte.width(), texte.height() / 2),
                   Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(gris).elidedText(_sousTitre, Qt::ElideRight, texte.width()));
        iconeOrvane(QStringLiteral("edit"), couleurs::primaire).paint(&p, QRect(width() - 40, (height() - 22) / 2, 22, 22));
        // No style draws a focus frame here, so this bar is what shows keyboard users where they
        // are.
        if (hasFocus())
            p.fillRect(QRect(0, 0, 3, height()), couleurs::accent);
    }
    void enterEvent(QEnterEvent *e) override
    {
        // The background depends on underMouse() at painting time, so entering and leaving must
        // each request a repaint.
        QAbstractButton::enterEvent(e);
        update();
    }
    void leaveEvent(QEvent *e) override
    {
        QAbstractButton::leaveEvent(e);
        update();
    }

private:
    QString _sousTitre;
};

// La colonne de 900 centrée : marges (largeur − 900) / 2 au-delà de 932, 16 sinon.
class ColonneFournisseurs : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // At 1200 wide the margins are 150; at 932 they are 16, which also leaves exactly 900, so
        // the column doesn't jump at the threshold. The layout must already be installed, since it
        // is used without a check.
        const int marge = width() > 932 ? (width() - 900) / 2 : 16;
        layout()->setContentsMargins(marge, 16, marge, 32);
    }
};

} // namespace

// ---------------------------------------------------------------------------
// Liste

ListeFournisseurs::ListeFournisseurs(Services services, QWidget *parent) : QWidget(parent), _services(services)
{
    setObjectName(QStringLiteral("listeFournisseurs"));
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    Orvane *orvane = services.orvane;
    // The fetching function captures only the Orvane pointer, which must therefore outlive the
    // loader. The building function goes through this and ignores its reload argument.
    auto *chargeur = new Chargeur<QList<Fournisseur>>(
        [orvane] { return orvane->fournisseurs(); },
        [this](QWidget *parent, const QList<Fournisseur> &fournisseurs, ChargeurEtat::Rechargement) {
            return _construire(parent, fournisseurs);
        });
    _chargeur = chargeur;
    colonne->addWidget(chargeur);
    raccourciActualiser(this, [this] { _chargeur->recharger(); });
}

QList<QWidget *> ListeFournisseurs::entrees() const
{
    // Returns an empty list until the first build has created the view. The search uses
    // QAbstractButton plus the object name because the row class has no Q_OBJECT of its own for
    // findChildren to match.
    QList<QWidget *> liste;
    if (_vue)
        for (QAbstractButton *b : _vue->findChildren<QAbstractButton *>(QStringLiteral("entreeFournisseur")))
            liste.append(b);
    return liste;
}

QPushButton *ListeFournisseurs::boutonAjouter() const
{
    return _vue ? _vue->findChild<QPushButton *>(QStringLiteral("ajouterFournisseur")) : nullptr;
}

QLabel *ListeFournisseurs::compte() const
{
    return _vue ? _vue->findChild<QLabel *>(QStringLiteral("compteFournisseurs")) : nullptr;
}

QWidget *ListeFournisseurs::_construire(QWidget *parent, const QList<Fournisseur> &fournisseurs)
{
    // Rien n'est tapé dans la liste : son contenu se refait, le défilement reste.
    if (!_vue) {
        auto *defilement = new QScrollArea(parent);
        defilement->setWidgetResizable(true);
        defilement->setFrameShape(QFrame::NoFrame);
        _vue = defilement;
    }
    // The cast holds because _vue is only ever given the QScrollArea created just above. Being a
    // QPointer, it becomes null if that area is destroyed, and the next build creates another.
    auto *defilement = static_cast<QScrollArea *>(_vue.data());
    auto *contenu = new ColonneFournisseurs;
    auto *colonne = new QVBoxLayout(contenu);
    colonne->setSpacing(12);
    auto *tete = new QWidget;
    auto *ligne = new QHBoxLayout(tete);
    ligne->setContentsMargins(0, 0, 0, 0);
    auto *compte = new QLabel(Format::pluriel(fournisseurs.size(), QStringLiteral("fournisseur")));
    compte->setObjectName(QStringLiteral("compteFournisseurs"));
    compte->setFont(policeTitreSection());
    teinter(compte, couleurs::texteGris);
    ligne->addWidget(compte);
    ligne->addStretch(1);
    auto *ajouter = boutonRempli(QStringLiteral("Ajouter un fournisseur"));
    ajouter->setObjectName(QStringLiteral("ajouterFournisseur"));
    ajouter->setIcon(iconeOrvane(QStringLiteral("add"), Qt::white));
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    connect(ajouter, &QPushButton::clicked, this, [this] { ouvrir(std::nullopt); });
    ligne->addWidget(ajouter);
    colonne->addWidget(tete);
    if (fournisseurs.isEmpty()) {
        colonne->addWidget(new Vide(QStringLiteral("Aucun fournisseur enregistré."), QStringLiteral("local_shipping")));
    } else {
        auto *boite = new QFrame;
        boite->setObjectName(QStringLiteral("boiteFournisseurs"));
        // The selector names this frame so that the border doesn't spread to child widgets that
        // are also QFrame, such as labels.
        boite->setStyleSheet(QStringLiteral("QFrame#boiteFournisseurs { background: white; border: 1px solid %1; }")
                                 .arg(couleurs::regle.name()));
        auto *lignes = new QVBoxLayout(boite);
        // One pixel of margin keeps the rows, which fill their whole rectangle, from painting over
        // the border.
        lignes->setContentsMargins(1, 1, 1, 1);
        lignes->setSpacing(0);
        for (qsizetype i = 0; i < fournisseurs.size(); ++i) {
            // Separators go between rows only: three suppliers give two.
            if (i > 0)
                lignes->addWidget(separateur());
            // The supplier is copied and captured by value, because the click comes long after the
            // list reference received here may have gone.
            const Fournisseur f = fournisseurs.at(i);
            auto *entree = new EntreeFournisseur(f);
            connect(entree, &QAbstractButton::clicked, this, [this, f] { ouvrir(f); });
            lignes->addWidget(entree);
        }
        colonne->addWidget(boite);
    }
    colonne->addStretch(1);
    // The scroll area takes ownership of the new content and deletes the previous one, so pointers
    // obtained earlier from entrees(), boutonAjouter() or compte() must not be kept across a
    // reload.
    defilement->setWidget(contenu);
    return defilement;
}

QCoro::Task<> ListeFournisseurs::ouvrir(std::optional<Fournisseur> fournisseur)
{
    QPointer<ListeFournisseurs> moi(this);
    const Services services = _services;
    // The builder captures copies rather than this, so it doesn't depend on the list still being
    // alive.
    const ConstructeurVue formulaire = [services, fournisseur](QWidget *parent) -> QWidget * {
        return new FormulaireFournisseur(services, fournisseur, parent);
    };
    try {
        const QVariant fait = co_await afficherFormulaire(this, formulaire);
        // A result that doesn't convert to true, such as an empty QVariant, leaves the list as it
        // is.
        if (moi && fait.toBool())
            co_await moi->_chargeur->recharger();
    } catch (...) {
        // Callers here drop the task, so a failure is logged at this point instead of being lost
        // with it.
        qCWarning(lcFournisseurs) << "formulaire d’un fournisseur interrompu";
    }
}

// ---------------------------------------------------------------------------
// Formulaire

FormulaireFournisseur::FormulaireFournisseur(Services services, std::optional<Fournisseur> fournisseur, QWidget *parent)
    : QWidget(parent), _services(services), _fournisseur(std::move(fournisseur))
{
    setObjectName(QStringLiteral("formulaireFournisseur"));
    // The absence of a supplier selects the title, the button label and the initial focus, and
    // later makes _enregistrer send no id.
    const bool nouveau = !_fournisseur;
    _nom = new QLineEdit(_fournisseur ? _fournisseur->nom : QString());
    _nom->setObjectName(QStringLiteral("nomFournisseur"));
    _contact = new QLineEdit(_fournisseur ? _fournisseur->contact : QString());
    _contact->setObjectName(QStringLiteral("contactFournisseur"));
    _telephone = new QLineEdit(_fournisseur ? _fournisseur->telephone : QString());
    _telephone->setObjectName(QStringLiteral("telephoneFournisseur"));
    _telephone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    _email = new QLineEdit(_fournisseur ? _fournisseur->email : QString());
    _email->setObjectName(QStringLiteral("emailFournisseur"));
    _email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    _notes = new QTextEdit;
    _notes->setObjectName(QStringLiteral("notesFournisseur"));
    _notes->setAcceptRichText(false);
    _notes->setPlainText(_fournisseur ? _fournisseur->notes : QString());
    // Tab moves on to the next field instead of inserting a tab in the notes.
    _notes->setTabChangesFocus(true);
    const int ligne = _notes->fontMetrics().lineSpacing();
    // The field ranges from one to three lines plus 16 pixels: with a line spacing of 20, from 36
    // to 76.
    _notes->setMinimumHeight(ligne + 16);
    _notes->setMaximumHeight(ligne * 3 + 16);

    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    _formulaire = new Formulaire(
        {.titre = nouveau ? QStringLiteral("nouveau fournisseur") : QStringLiteral("fournisseur"),
         .legende = true,
         .champs = {decorationChamp(_nom, QStringLiteral("Nom"), {.obligatoire = true}),
                    decorationChamp(_contact, QStringLiteral("Contact")),
                    decorationChamp(_telephone, QStringLiteral("Téléphone")),
                    decorationChamp(_email, QStringLiteral("E-mail")),
                    decorationChamp(_notes, QStringLiteral("Notes"), {.alignerEnHaut = true})},
         .libelleBouton = nouveau ? QStringLiteral("Ajouter le fournisseur") : QStringLiteral("Enregistrer"),
         .valider = [this] { _enregistrer(this); }});
    colonne->addWidget(_formulaire);
    if (nouveau)
        focaliserPremierChamp(this);
}

// Static, with the form passed as a QPointer, so that every access after the wait can first check
// that the form still exists.
QCoro::Task<> FormulaireFournisseur::_enregistrer(QPointer<FormulaireFournisseur> f)
{
    // The busy flag stops a second submission while one is in flight.
    if (!f || f->_occupe)
        co_return;
    const QString nom = f->_nom->text().trimmed();
    // A name made only of spaces is empty once trimmed. This exit comes before the busy flag is
    // set, so the form stays usable.
    if (nom.isEmpty()) {
        afficherMessage(f, QStringLiteral("Indiquez le nom du fournisseur."), true);
        co_return;
    }
    // All fields are read before the wait. Optional ones left blank are sent as empty strings, not
    // omitted.
    const Corps corps{{QStringLiteral("nom"), nom},
                      {QStringLiteral("contact"), f->_contact->text().trimmed()},
                      {QStringLiteral("telephone"), f->_telephone->text().trimmed()},
                      {QStringLiteral("email"), f->_email->text().trimmed()},
                      {QStringLiteral("notes"), f->_notes->toPlainText().trimmed()}};
    f->_occupe = true;
    f->_formulaire->definirOccupe(true);
    Orvane *orvane = f->_services.orvane;
    const std::optional<qint64> id = f->_fournisseur ? std::optional<qint64>(f->_fournisseur->id) : std::nullopt;
    try {
        co_await orvane->enregistrerFournisseur(id, corps);
        // The busy flag stays set after a success, so nothing can be submitted again while the
        // form closes. The true value is what ouvrir tests before reloading.
        if (f)
            fermerFormulaire(f, true);
    } catch (...) {
        if (!f)
            co_return;
        // After a failure the form is unlocked with its text intact, so the user can try again.
        f->_occupe = false;
        f->_formulaire->definirOccupe(false);
        afficherErreur(f);
    }
}
