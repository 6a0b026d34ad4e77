// L'inventaire de plusieurs articles : un champ « compté » par article, groupés par forme,
// et l'envoi des comptes un par un, dans l'ordre de la liste.

#include "ecrans/stock_inventaire.h"

#include "api/orvane.h"
#include "outils/format.h"
#include "theme.h"
#include "widgets/champs.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"
#include "widgets/navigateur.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using modeles::ArticleStock;

// Builds a page with one number field per article of a known forme, and sends the typed counts one
// request at a time. A change in a field runs _actualiser, which rereads the fields through saisis
// to set the button's text and state. enregistrer freezes the counts, the note and the window in
// an Envoi, and the static coroutine _envoyer then works from that object, reaching the page
// through a weak pointer. _occupe stops a second send while one is running.
Q_LOGGING_CATEGORY(lcInventaire, "orvane.stock.inventaire")

namespace {

// Les groupes de la page, dans leur ordre fixe.
const QList<std::pair<QString, QString>> &groupes()
{
    // An article is placed by comparing its forme with the first text of a pair; the second text
    // is the section title.
    static const QList<std::pair<QString, QString>> liste{
        {QStringLiteral("rouleau"), QStringLiteral("rouleaux")},
        {QStringLiteral("metre"), QStringLiteral("au mètre")},
        {QStringLiteral("plaque"), QStringLiteral("plaques")},
        {QStringLiteral("encre"), QStringLiteral("encres et pièces des machines")},
        {QStringLiteral("unite"), QStringLiteral("consommables")},
    };
    return liste;
}

// Le compte tapé : blancs retirés, virgule pour point ; aucun quand il est illisible ou négatif.
std::optional<double> compteLu(const QString &texte)
{
    const std::optional<double> v = Format::lire(texte);
    // Zero is a valid count: "0" is kept and sent, while a negative value gives nothing, so saisis
    // leaves that article out.
    if (!v || *v < 0)
        return std::nullopt;
    return v;
}

} // namespace

// Un envoi en cours : il ne tient la page que par un pointeur faible, car il continue
// quand elle se ferme. Ses messages vont alors dans la fenêtre qui la portait.
struct EcranInventaire::Envoi {
    // Not owned. It must outlive the send, since the loop goes on using it after the page is gone.
    Orvane *orvane = nullptr;
    QList<CompteInventaire> comptes;
    QString note;
    QPointer<EcranInventaire> page;
    QPointer<QWidget> fenetre;
};

EcranInventaire::EcranInventaire(Services services, QList<ArticleStock> articles, QWidget *parent)
    : QWidget(parent), _services(services), _articles(std::move(articles))
{
    setObjectName(QStringLiteral("ecranInventaire"));
    setAutoFillBackground(true);
    QPalette fond = palette();
    fond.setColor(QPalette::Window, couleurs::page);
    setPalette(fond);
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(new BarreDetail(QStringLiteral("inventaire")));

    auto *defilement = new QScrollArea;
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    auto *corps = new QWidget;
    auto *liste = new QVBoxLayout(corps);
    liste->setContentsMargins(0, 16, 0, 16);
    liste->setSpacing(12);
    auto *explication = new QLabel(QStringLiteral(
        "Saisissez le stock réellement compté. Les articles laissés vides ne changent pas ; pour les autres, "
        "l’écart avec le stock calculé est noté dans les mouvements."));
    explication->setObjectName(QStringLiteral("explicationInventaire"));
    explication->setWordWrap(true);
    explication->setContentsMargins(16, 0, 16, 0);
    teinter(explication, couleurs::texteGris);
    liste->addWidget(explication);

    for (const auto &[forme, titre] : groupes()) {
        QList<QWidget *> lignes;
        for (const ArticleStock &a : _articles) {
            // An article whose forme matches none of the groups gets no field, and saisis then
            // skips it.
            if (a.forme != forme)
                continue;
            auto *ligne = new QWidget;
            ligne->setObjectName(QStringLiteral("ligneInventaire"));
            auto *disposition = new QHBoxLayout(ligne);
            disposition->setContentsMargins(0, 0, 0, 0);
            disposition->setSpacing(12);
            auto *textes = new QVBoxLayout;
            textes->setSpacing(2);
            auto *nom = new QLabel(a.designation);
            nom->setFont(policeOrvane(15, QFont::Medium));
            nom->setWordWrap(true);
            teinter(nom, couleurs::texteFonce);
            auto *calcule = new QLabel(QStringLiteral("calculé : ") + Format::nombre(a.stock) + QLatin1Char(' ')
                                       + Format::unitePour(a.unite, a.stock));
            calcule->setObjectName(QStringLiteral("calculeInventaire"));
            teinter(calcule, couleurs::texteGris);
            textes->addWidget(nom);
            textes->addWidget(calcule);
            disposition->addLayout(textes, 1);
            // The callback uses _bouton, which is created further down, so no field may change its
            // text before the constructor has reached that point.
            auto *champ = new ChampNombre({.libelle = QStringLiteral("compté"),
                                           .suffixe = a.unite,
                                           .changement = [this](const QString &) { _actualiser(); }});
            champ->setFixedWidth(130);
            champ->setProperty("article", a.id);
            disposition->addWidget(champ, 0, Qt::AlignVCenter);
            // Keyed by article id: saisis and _envoyer find the field through this table, not
            // through its place on the page.
            _comptes.insert(a.id, champ);
            lignes.append(ligne);
        }
        // A group without articles gets no section, so its title does not appear.
        if (!lignes.isEmpty())
            liste->addWidget(new Section(titre, lignes));
    }
    _note = new QLineEdit;
    _note->setObjectName(QStringLiteral("noteInventaire"));
    auto *blocNote = new QWidget;
    auto *colonneNote = new QVBoxLayout(blocNote);
    colonneNote->setContentsMargins(16, 0, 16, 0);
    colonneNote->addWidget(decorationChamp(_note, QStringLiteral("Note (facultatif, ex. inventaire de fin de mois)")));
    liste->addWidget(blocNote);
    liste->addStretch(1);
    defilement->setWidget(corps);
    colonne->addWidget(defilement, 1);

    auto *barre = new QFrame;
    barre->setObjectName(QStringLiteral("barreInventaire"));
    barre->setStyleSheet(QStringLiteral("QFrame#barreInventaire { background: white; border-top: 1px solid %1; }")
                             .arg(couleurs::regle.name()));
    auto *ligneBarre = new QHBoxLayout(barre);
    ligneBarre->setContentsMargins(16, 10, 16, 10);
    _bouton = boutonRempli(QString());
    _bouton->setObjectName(QStringLiteral("enregistrerInventaire"));
    ligneBarre->addWidget(_bouton);
    connect(_bouton, &QPushButton::clicked, this, [this] { enregistrer(); });
    colonne->addWidget(barre);
    // The button was created without text; this first call gives it its label and disables it, as
    // nothing is typed yet.
    _actualiser();
    // La saisie commence au premier compte, sans clic.
    focaliserPremierChamp(this);
}

EcranInventaire::~EcranInventaire() = default;

QList<CompteInventaire> EcranInventaire::saisis() const
{
    QList<CompteInventaire> liste;
    // Walks _articles and not the hash, whose order is arbitrary. The counts are therefore sent in
    // the order of the given list, which can differ from the grouped order seen on the page.
    for (const ArticleStock &a : _articles) {
        const ChampNombre *champ = _comptes.value(a.id);
        if (!champ)
            continue;
        if (const std::optional<double> v = compteLu(champ->texte()))
            liste.append({a, *v});
    }
    return liste;
}

void EcranInventaire::_actualiser()
{
    // Counts the readable values, not the filled fields: text that compteLu rejects neither raises
    // the number nor enables the button.
    const qsizetype n = saisis().size();
    _bouton->setText(n > 0 ? QStringLiteral("Enregistrer l’inventaire (") + Format::pluriel(n, QStringLiteral("article"))
                                 + QLatin1Char(')')
                           : QStringLiteral("Enregistrer l’inventaire"));
    _bouton->setEnabled(n > 0 && !_occupe);
}

void EcranInventaire::enregistrer()
{
    if (_occupe)
        return;
    auto envoi = std::make_shared<Envoi>();
    // A copy of the articles and values at this moment; what is typed during the send does not
    // change what goes out.
    envoi->comptes = saisis();
    if (envoi->comptes.isEmpty()) {
        // The button is disabled while there is no readable count, so this answers a direct call
        // to enregistrer.
        afficherMessage(this, QStringLiteral("Saisissez au moins un stock compté."), true);
        return;
    }
    const QString note = _note->text().trimmed();
    envoi->note = note.isEmpty() ? QStringLiteral("Inventaire") : note;
    envoi->orvane = _services.orvane;
    envoi->page = this;
    // Taken now, because a destroyed page can no longer be asked for its window.
    envoi->fenetre = window();
    // Raised before _actualiser, which reads it to disable the button.
    _occupe = true;
    _actualiser();
    // The task is not awaited. The coroutine takes the pointer by value, so its own frame keeps
    // the Envoi alive until the last request is done.
    _envoyer(std::move(envoi));
}

QCoro::Task<> EcranInventaire::_envoyer(std::shared_ptr<Envoi> envoi)
{
    qsizetype envoyes = 0;
    try {
        for (const CompteInventaire &c : std::as_const(envoi->comptes)) {
            co_await envoi->orvane->inventorier(c.article.id, c.compte, envoi->note);
            // Counted after the request has succeeded, so on a failure it is also the index of the
            // count that failed.
            ++envoyes;
            // The page may have been destroyed during the wait, hence the new test after each
            // request. Emptying the field of a sent count means that a retry after a failure sends
            // the remaining ones.
            if (EcranInventaire *page = envoi->page) {
                if (ChampNombre *champ = page->_comptes.value(c.article.id))
                    champ->definirTexte(QString());
            }
        }
    } catch (...) {
        const std::exception_ptr erreur = std::current_exception();
        if (EcranInventaire *page = envoi->page) {
            // The page stays open with the unsent counts still in their fields, and the button
            // becomes usable again for them.
            page->_occupe = false;
            page->_actualiser();
            afficherErreur(page, erreur);
            co_return;
        }
        // La page est fermée : la fenêtre dit l'échec et ce qui n'est pas parti.
        QStringList restants;
        // Starts with the count that failed: if the third of five fails, envoyes is 2 and the
        // articles at indexes 2, 3 and 4 are named.
        for (qsizetype i = envoyes; i < envoi->comptes.size(); ++i)
            restants.append(envoi->comptes.at(i).article.designation);
        qCWarning(lcInventaire) << "inventaire arrêté après" << envoyes << "articles";
        // If the window is gone too, the log line above is the one trace of the interruption.
        if (envoi->fenetre) {
            const qsizetype n = restants.size();
            afficherMessage(envoi->fenetre,
                            messageErreur(erreur) + QStringLiteral("\nInventaire interrompu : ")
                                + Format::pluriel(n, QStringLiteral("article")) + QStringLiteral(" non ")
                                + (n > 1 ? QStringLiteral("enregistrés") : QStringLiteral("enregistré"))
                                + QStringLiteral(" (") + restants.join(QStringLiteral(", ")) + QStringLiteral(")."),
                            true);
        }
        co_return;
    }
    // When the page was closed during the send, a complete success ends here without a message.
    if (EcranInventaire *page = envoi->page) {
        page->_occupe = false;
        afficherMessage(page, QStringLiteral("Inventaire enregistré : ") + Format::pluriel(envoyes, QStringLiteral("article"))
                                  + QLatin1Char('.'));
        Navigateur::fermer(page, true);
    }
}
