// Les cartes des demandes de congé à approuver : complète sur l'onglet « à approuver »,
// compacte dans le volet des tâches.

#include "ecrans/conges.h"

#include "api/orvane.h"
#include "ecrans/conges_p.h"
#include "theme.h"
#include "widgets/communs.h"
#include "widgets/en_place.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

using modeles::Conge;
using namespace conges;

namespace {

// Shows one leave request as a card, in a full or a compact shape fixed at construction, and
// carries out the decision on it. _construire builds the content from _conge, at first and again
// when maj brings a different leave. The compact card opens the leave screen when clicked; the
// full one has two buttons that lead to _decider, which asks for a reason, calls the server and
// then awaits _apres. The card may be destroyed while a coroutine waits, so a QPointer is tested
// before members are used again. _occupe bars a second decision and outlives a rebuild.
QString typeLibelle(const Conge &conge)
{
    return conge.type_libelle && !conge.type_libelle->isEmpty() ? *conge.type_libelle : QStringLiteral("Congé");
}

QString nomDe(const Conge &conge)
{
    return conge.personne ? conge.personne->nom : QString();
}

} // namespace

CarteCongeAApprouver::CarteCongeAApprouver(Services services, Conge conge, OperationConges apresDecision, bool compact,
                                           QWidget *parent)
    : QFrame(parent), _services(services), _conge(std::move(conge)), _apres(std::move(apresDecision)), _compact(compact)
{
    setObjectName(QStringLiteral("carteCongeAApprouver"));
    if (_compact)
        setCursor(Qt::PointingHandCursor);
    auto *disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    _construire();
}

// Pairs each line with a flag that makes _construire draw it in red. An entry with no value gives
// the "pas encore réglé" line, unflagged. A balance of -1 is flagged, while exactly 0 stays grey.
QList<std::pair<QString, bool>> CarteCongeAApprouver::lignesSolde(const Conge &conge)
{
    QList<std::pair<QString, bool>> lignes;
    for (auto it = conge.solde_apres.cbegin(); it != conge.solde_apres.cend(); ++it) {
        if (!it.value())
            lignes.append({QStringLiteral("droit ") + it.key() + QStringLiteral(" pas encore réglé"), false});
        else
            lignes.append({QStringLiteral("solde ") + it.key() + QStringLiteral(" après ce congé : ")
                               + joursConge(*it.value()),
                           *it.value() < 0});
    }
    return lignes;
}

void CarteCongeAApprouver::maj(const Conge &conge)
{
    // An identical leave changes nothing, so a refresh without news keeps the existing widgets and
    // buttons.
    if (conge == _conge)
        return;
    _conge = conge;
    _construire();
}

void CarteCongeAApprouver::_construire()
{
    // Refait en entier à chaque changement du congé.
    _contenu = contenuNeuf(this, _contenu);
    auto *colonne = new QVBoxLayout(_contenu);
    colonne->setContentsMargins(16, 16, 16, 16);
    colonne->setSpacing(6);
    const Conge &c = _conge;

    auto *tete = new QHBoxLayout;
    tete->setSpacing(8);
    tete->addWidget(icone(QStringLiteral("beach_access"), couleurs::primaire, 20), 0, Qt::AlignTop);
    QLabel *titre = texte(QStringLiteral("Congé à approuver · ") + nomDe(c), 17, QFont::Medium);
    titre->setObjectName(QStringLiteral("titre"));
    tete->addWidget(titre, 1);
    colonne->addLayout(tete);
    colonne->addWidget(texte(typeLibelle(c) + QStringLiteral(" · ") + c.periode + QStringLiteral(" · ") + joursConge(c.jours), 14));
    if (!c.motif.isEmpty())
        colonne->addWidget(texte(QStringLiteral("« ") + c.motif + QStringLiteral(" »"), 14, QFont::Normal, couleurs::texteGris));

    // The former buttons belonged to the content just replaced. Both pointers are cleared before
    // the compact shape returns, so there they stay null, and code that runs after a wait has to
    // test them.
    _approuver = nullptr;
    _refuser = nullptr;
    if (_compact) {
        // Tout le contenu laisse le clic à la carte.
        for (QWidget *w : _contenu->findChildren<QWidget *>())
            w->setAttribute(Qt::WA_TransparentForMouseEvents);
        return;
    }
    for (const auto &[ligne, negative] : lignesSolde(c))
        colonne->addWidget(texte(ligne, 14, QFont::Normal, negative ? couleurs::rouge : couleurs::texteGris));
    for (const Conge &autre : c.collegues_absents) {
        QString ligne = QStringLiteral("Aussi en congé");
        if (autre.enAttente())
            ligne += QStringLiteral(" (demande en attente)");
        ligne += QStringLiteral(" : ") + nomDe(autre) + QStringLiteral(", ") + autre.periode;
        colonne->addWidget(texte(ligne, 14, QFont::Normal, couleurs::ambre));
    }
    if (!c.travaux_concernes.isEmpty()) {
        colonne->addWidget(texte(QStringLiteral("Pendant ce congé :"), 14, QFont::Normal, couleurs::ambre));
        for (const modeles::TravailConcerne &travail : c.travaux_concernes)
            colonne->addWidget(new LigneTravailConcerne(_services, travail));
    }
    auto *boutons = new QHBoxLayout;
    boutons->setSpacing(10);
    _refuser = boutonContour(QStringLiteral("Refuser"));
    _approuver = boutonRempli(QStringLiteral("Approuver"));
    connect(_refuser, &QPushButton::clicked, this, [this] { _decider(false); });
    connect(_approuver, &QPushButton::clicked, this, [this] { _decider(true); });
    boutons->addWidget(_refuser, 1);
    boutons->addWidget(_approuver, 1);
    colonne->addSpacing(4);
    colonne->addLayout(boutons);
    // maj can rebuild the card while a decision is under way; the new buttons take up the busy
    // state instead of starting out clickable.
    _refuser->setEnabled(!_occupe);
    _approuver->setEnabled(!_occupe);
}

void CarteCongeAApprouver::paintEvent(QPaintEvent *)
{
    QPainter peintre(this);
    peintre.fillRect(rect(), Qt::white);
    peintre.setPen(couleurs::primaire);
    // With a pen one pixel wide, drawRect covers one pixel more than the rectangle's width and
    // height. On a card of 100 by 50 the rectangle passed is 99 by 49, which keeps the right and
    // bottom edges visible.
    peintre.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CarteCongeAApprouver::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
    // Releasing the button outside the card abandons the click, as with an ordinary button.
    if (_compact && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        _ouvrir();
}

QCoro::Task<> CarteCongeAApprouver::_ouvrir()
{
    QPointer<CarteCongeAApprouver> garde(this);
    try {
        co_await ouvrirConges(this, _services, OngletConges::aApprouver);
        if (!garde)
            co_return;
        // The callback may lead to the destruction of this card, and of _apres with it. The copy
        // lives in the coroutine's frame and so lasts until the wait is over.
        const OperationConges apres = _apres;
        if (apres)
            co_await apres();
    } catch (...) {
        if (garde)
            afficherErreur(this);
    }
}

QCoro::Task<> CarteCongeAApprouver::_decider(bool approuver)
{
    if (_occupe)
        co_return;
    QPointer<CarteCongeAApprouver> garde(this);
    try {
        // maj may replace _conge while the dialog is open. The copy makes the decision apply to
        // the very leave whose summary was shown.
        const Conge conge = _conge;
        const QString resume = nomDe(conge) + QStringLiteral(" · ") + typeLibelle(conge) + u' ' + conge.periode;
        std::optional<QString> texteMotif;
        if (approuver)
            texteMotif = co_await demanderMotif(this, QStringLiteral("Approuver"), QStringLiteral("Commentaire (facultatif)"),
                                                false, resume, QStringLiteral("Approuver ce congé ?"));
        else
            texteMotif = co_await demanderMotif(this, QStringLiteral("Refuser"), QStringLiteral("Motif du refus"), true,
                                                resume, QStringLiteral("Refuser ce congé ?"));
        // No value means the dialog was dismissed, whereas an empty text is an approval without
        // comment and goes on. _occupe is tested again because it is not yet set while the dialog
        // is open: another decision may have begun meanwhile.
        if (!texteMotif || !garde || _occupe)
            co_return;
        _occupe = true;
        _approuver->setEnabled(false);
        _refuser->setEnabled(false);
        // Frees the card on every way out of the try block, exceptions included, and before the
        // catch body runs. On success this comes after _apres has finished, so the buttons stay
        // disabled until then. It holds the QPointer rather than this, and tests the buttons
        // because they may have been rebuilt.
        const auto liberer = qScopeGuard([garde] {
            if (garde) {
                garde->_occupe = false;
                if (garde->_approuver)
                    garde->_approuver->setEnabled(true);
                if (garde->_refuser)
                    garde->_refuser->setEnabled(true);
            }
        });
        Orvane *orvane = _services.orvane;
        if (approuver)
            co_await orvane->approuverConge(conge.id, *texteMotif);
        else
            co_await orvane->refuserConge(conge.id, *texteMotif);
        if (!garde)
            co_return;
        afficherMessage(contexteDurable(this), approuver ? QStringLiteral("Congé approuvé") : QStringLiteral("Congé refusé"));
        const OperationConges apres = _apres;
        if (apres)
            co_await apres();
    } catch (...) {
        if (garde)
            afficherErreur(this);
    }
}
