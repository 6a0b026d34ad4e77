// L'onglet des absences de l'écran des congés et la ligne d'une absence, que reprend aussi
// le bloc des absents du tableau de bord.

#include "ecrans/conges.h"

#include "ecrans/conges_p.h"
#include "theme.h"
#include "widgets/chrome.h"
#include "widgets/disposition_flux.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

using modeles::Conge;
using namespace conges;

namespace {

// Splits a list of leaves into those already begun and those still to come, and shows each group
// as a titled block of rows. The Absences constructor calls repartir, then runs one lambda on each
// half, which adds a heading and either a sentence for an empty list or one LigneAbsence per
// leave. A row lays out its texts as child widgets but paints the square of initials itself. Its
// left margin, sizeHint and paintEvent therefore all rest on this constant and have to change
// together.
constexpr int coteInitiales = 36;

QLabel *legende(const QString &texteLegende)
{
    auto *libelle = new QLabel(texteLegende);
    libelle->setFont(policeTitreSection());
    teinter(libelle, couleurs::texteGris);
    return libelle;
}

} // namespace

// ---------------------------------------------------------------------------
// Ligne d'une absence

LigneAbsence::LigneAbsence(const Conge &conge, QWidget *parent)
    : QWidget(parent), _initiales(conge.personne ? conge.personne->initiales : QStringLiteral("?")),
      _enAttente(conge.enAttente()),
      _detail(_majuscule(conge.periode) + QStringLiteral(" · ") + joursConge(conge.jours))
{
    setObjectName(QStringLiteral("ligneAbsence"));
    auto *rangee = new QHBoxLayout(this);
    // Le carré des initiales est peint à gauche : la rangée lui laisse sa place.
    rangee->setContentsMargins(coteInitiales + 12, 6, 0, 6);
    rangee->setSpacing(0);
    auto *droite = new QVBoxLayout;
    droite->setSpacing(2);

    auto *premiere = new QWidget;
    auto *flux = new DispositionFlux(premiere, 8, 4);
    flux->setContentsMargins(0, 0, 0, 0);
    QLabel *nom = texte(conge.personne ? conge.personne->nom : QString(), 15, QFont::Medium);
    nom->setObjectName(QStringLiteral("nomAbsence"));
    nom->setWordWrap(false);
    flux->addWidget(nom);
    // The label can be missing or present but empty; both cases leave it out of the flow.
    if (conge.type_libelle && !conge.type_libelle->isEmpty()) {
        QLabel *type = texte(*conge.type_libelle, 14, QFont::Normal, couleurs::texteGris);
        type->setWordWrap(false);
        flux->addWidget(type);
    }
    if (_enAttente)
        flux->addWidget(new Etiquette(QStringLiteral("en attente"), TonEtiquette::alerte));
    droite->addWidget(premiere);
    QLabel *detail = texte(_detail, 14, QFont::Normal, couleurs::texteGris);
    detail->setObjectName(QStringLiteral("detailAbsence"));
    droite->addWidget(detail);
    rangee->addLayout(droite, 1);
    setAccessibleName((conge.personne ? conge.personne->nom : QString()) + QStringLiteral(" · ") + _detail);
}

QSize LigneAbsence::sizeHint() const
{
    // The layout knows nothing of the painted square, so the height has a floor of 36 + 12 = 48:
    // the square runs from y = 6 to 42, with 6 pixels left below it. Without the floor, a short
    // text could cut the square off.
    const QSize contenu = layout()->sizeHint();
    return {contenu.width(), std::max(contenu.height(), coteInitiales + 12)};
}

void LigneAbsence::paintEvent(QPaintEvent *)
{
    QPainter peintre(this);
    peintre.setRenderHint(QPainter::TextAntialiasing);
    // The y of 6 matches the top margin of the row's layout. The square ends at x = 36 and the
    // texts begin at 48, which leaves a gap of 12.
    const QRect carre(0, 6, coteInitiales, coteInitiales);
    // Une demande encore en attente se distingue en ambre.
    peintre.fillRect(carre, _enAttente ? couleurs::fondAmbre : couleurs::fondClair);
    peintre.setPen(_enAttente ? couleurs::ambre : couleurs::primaire);
    peintre.setFont(policeOrvane(13, QFont::DemiBold));
    peintre.drawText(carre, Qt::AlignCenter, _initiales);
}

// ---------------------------------------------------------------------------
// Onglet des absences

std::pair<QList<Conge>, QList<Conge>> Absences::repartir(const QList<Conge> &absences, const QDate &aujourdhui)
{
    // Seul le début compte : la fin et la fenêtre des jours à venir sont l'affaire du serveur.
    QList<Conge> enCours;
    QList<Conge> aVenir;
    for (const Conge &c : absences) {
        // The conversion to local time comes before the date is taken: a start held as 22:00 UTC
        // on 30 June is already 1 July at UTC+2. A leave that starts today counts as begun, and
        // one with no start goes with those to come. Both lists keep the order received.
        if (c.debut && c.debut->toLocalTime().date() <= aujourdhui)
            enCours.append(c);
        else
            aVenir.append(c);
    }
    return {enCours, aVenir};
}

Absences::Absences(const QList<Conge> &absences, bool approbateur, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("absences"));
    const auto [enCours, aVenir] = repartir(absences);
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);

    const auto bloc = [colonne](const QString &titre, const QList<Conge> &conges, const QString &vide,
                                const QString &nom) {
        colonne->addWidget(legende(titre));
        colonne->addSpacing(10);
        // The name given to the block goes on this sentence alone, so a widget found under it
        // means the block has no rows.
        if (conges.isEmpty()) {
            QLabel *rien = texte(vide, 14, QFont::Normal, couleurs::texteGris);
            rien->setObjectName(nom);
            colonne->addWidget(rien);
        }
        for (const Conge &c : conges)
            colonne->addWidget(new LigneAbsence(c));
    };
    bloc(QStringLiteral("absents aujourd'hui"), enCours, QStringLiteral("Personne n'est en congé aujourd'hui."),
         QStringLiteral("aucunAujourdhui"));
    colonne->addSpacing(24);
    bloc(QStringLiteral("à venir · 30 jours"), aVenir, QStringLiteral("Aucun congé prévu."),
         QStringLiteral("aucunAVenir"));
    if (approbateur) {
        colonne->addSpacing(16);
        QLabel *note = texte(QStringLiteral("Les demandes en attente sont marquées : elles ne sont pas encore accordées."),
                             13, QFont::Normal, couleurs::texteGris);
        note->setObjectName(QStringLiteral("noteEnAttente"));
        colonne->addWidget(note);
    }
}
