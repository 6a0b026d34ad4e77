/*
 * Offers a job's print brief as a PDF to print or as a workbook. Each menu entry carries a key
 * that choisirBrief turns into one of two coroutines, started without being awaited. The PDF route
 * describes its document and passes it to imprimerDocument, which reads the bytes, tries to open
 * them and falls back to saving; the Excel route exports a file and names where it went. Messages
 * and errors go to the context widget, watched through a QPointer because it may disappear during
 * a wait.
 */
#include "widgets/documents_brief.h"

#include "api/orvane.h"
#include "outils/fichiers.h"
#include "theme.h"
#include "widgets/communs.h"

#include <QFileInfo>
#include <QMenu>
#include <QPointer>

namespace {

// La barre de préparation ne doit pas rester quand le dossier s'ouvre à sa place.
void masquerMessage(QWidget *contexte)
{
    if (BarreMessage *barre = BarreMessage::de(contexte)) {
        // Hidden first because deleteLater waits for the event loop, and the bar would stay
        // visible until then.
        barre->hide();
        barre->deleteLater();
    }
}

} // namespace

BoutonBrief::BoutonBrief(Services services, std::optional<modeles::Travail> travail, QWidget *parent)
    : QToolButton(parent), _services(services), _menu(new QMenu(this))
{
    setObjectName(QStringLiteral("boutonBrief"));
    preparerBoutonIcone(this, QStringLiteral("print"), couleurs::primaire, QStringLiteral("Imprimer ou exporter le brief"));
    setAutoRaise(true);
    setPopupMode(QToolButton::InstantPopup);

    QAction *pdf = _menu->addAction(iconeOrvane(QStringLiteral("print"), couleurs::texteFonce),
                                    QStringLiteral("Imprimer le brief"));
    pdf->setData(choixBriefPdf);
    QAction *excel = _menu->addAction(iconeOrvane(QStringLiteral("table_chart"), couleurs::texteFonce),
                                      QStringLiteral("Brief en Excel"));
    excel->setData(choixBriefExcel);
    setMenu(_menu);
    // _travail is read when an entry is triggered, not when the menu is built, so the job last
    // given to definirTravail is the one printed.
    connect(_menu, &QMenu::triggered, this,
            [this](QAction *action) { choisirBrief(this, _services, action->data().toString(), _travail); });

    definirTravail(std::move(travail));
}

void BoutonBrief::definirTravail(std::optional<modeles::Travail> travail)
{
    _travail = std::move(travail);
    setEnabled(_travail.has_value());
}

// The job is dereferenced into a by-value parameter of the coroutine, which keeps its own copy
// even if the caller's optional is replaced during the download.
bool choisirBrief(QWidget *contexte, Services services, const QString &choix,
                  const std::optional<modeles::Travail> &travail)
{
    if (!travail)
        return false;
    if (choix == choixBriefPdf) {
        imprimerBrief(contexte, services, *travail);
        return true;
    }
    if (choix == choixBriefExcel) {
        exporterBriefExcel(contexte, services, *travail);
        return true;
    }
    return false;
}

QCoro::Task<> imprimerDocument(QWidget *contexte, Services services, DocumentAImprimer document)
{
    QPointer<QWidget> vue(contexte);
    try {
        afficherMessage(vue, document.textePreparation);
        // The document is a by-value parameter, so the closure in lire and the texts used below
        // live in the coroutine frame throughout the wait.
        const QByteArray octets = co_await document.lire();
        const bool ouvert = co_await ouvrirFichier(*services.lanceur, octets, document.nom);
        // With the context gone, neither a message nor the saving step follows.
        if (!vue)
            co_return;
        if (ouvert) {
            afficherMessage(vue, document.texteOuvert);
        } else {
            masquerMessage(vue);
            const QString chemin = co_await enregistrerEtMontrerDossier(*services.lanceur, octets, document.nom);
            // Le dossier ne s'ouvre pas sur tous les postes : l'utilisateur sait où chercher.
            if (vue)
                afficherMessage(vue, texteEnregistre(*services.lanceur, chemin));
        }
    } catch (...) {
        if (vue)
            afficherErreur(vue, std::current_exception());
    }
}

QCoro::Task<> imprimerBrief(QWidget *contexte, Services services, modeles::Travail travail)
{
    // The pointer and the id are taken out so that the closure below captures just these two and
    // not the whole job.
    Orvane *orvane = services.orvane;
    const qint64 id = travail.id;
    // Nommé avant l'attente : GCC 12 détruit deux fois un agrégat temporaire passé à une coroutine.
    DocumentAImprimer document{
        .lire = [orvane, id] { return orvane->briefPdf(id); },
        .nom = QStringLiteral("Brief ") + travail.reference + QStringLiteral(".pdf"),
        .sujet = QStringLiteral("Brief d’impression ") + travail.reference,
        .textePreparation = QStringLiteral("Préparation du brief…"),
        .texteOuvert = QStringLiteral("Brief ouvert dans le lecteur PDF : imprimez-le (Ctrl+P, ou ⌘P sur Mac)."),
    };
    // No try here: imprimerDocument catches the failures of the reading, opening and saving steps
    // itself.
    co_await imprimerDocument(contexte, services, std::move(document));
}

QCoro::Task<> exporterBriefExcel(QWidget *contexte, Services services, modeles::Travail travail)
{
    QPointer<QWidget> vue(contexte);
    try {
        afficherMessage(vue, QStringLiteral("Préparation du classeur…"));
        const QByteArray octets = co_await services.orvane->briefExcel(travail.id);
        const QString nom = QStringLiteral("Brief ") + travail.reference + QStringLiteral(".xlsx");
        const QString sujet = QStringLiteral("Brief ") + travail.reference;
        // The returned path is the one the message must use, since the name written can differ
        // from the one asked for.
        const QString chemin = co_await exporterFichier(*services.lanceur, octets, nom, sujet);
        if (!vue)
            co_return;
        // Le dossier et le nom réellement écrits, avec le numéro ajouté quand le nom simple
        // était pris.
        afficherMessage(vue, QStringLiteral("Brief enregistré dans ") + nomDuDossier(*services.lanceur, chemin)
                                 + QStringLiteral(" : ") + QFileInfo(chemin).fileName());
    } catch (...) {
        if (vue)
            afficherErreur(vue, std::current_exception());
    }
}
