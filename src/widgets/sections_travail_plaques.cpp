// Les plaques utilisées en finition, sorties du stock depuis la fiche, et l'historique du
// travail.

#include "widgets/sections_travail.h"

#include "api/client.h"
#include "outils/format.h"
#include "widgets/communs.h"
#include "widgets/sections_travail_p.h"

#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>

#include <algorithm>
#include <cmath>

using namespace sectionsTravail;

namespace {

// Au centième le plus proche, une demie allant vers le haut ; la marge absorbe l'écriture
// binaire des sommes (1,005 doit donner 1,01).
double auCentieme(double valeur)
{
    // For 1.005 the product is 100.49999999999999; adding 0.5 gives just under 101, which floor
    // would cut to 100, hence 1.00. The extra 1e-9 carries it past 101, hence 1.01.
    return std::floor(valeur * 100.0 + 0.5 + 1e-9) / 100.0;
}

// A transition shows the new status, then its message if there is one; a comment is put in
// quotation marks; any other type shows its message as it stands.
QString _texte(const modeles::Evenement &evenement)
{
    if (evenement.type == u"transition") {
        QString texte = QStringLiteral("→ ") + evenement.statut_apres_libelle;
        if (!evenement.message.isEmpty())
            texte += QStringLiteral(" · ") + evenement.message;
        return texte;
    }
    if (evenement.type == u"commentaire")
        return QStringLiteral("« ") + evenement.message + QStringLiteral(" »");
    return evenement.message;
}

} // namespace

// ---------------------------------------------------------------------------
// Plaques

SectionPlaques::SectionPlaques(Services services, modeles::Travail travail, RechargerFiche rechargerFiche,
                               QWidget *parent)
    : QWidget(parent), _services(services), _travail(travail.id), _recharger(std::move(rechargerFiche)),
      _bouton(boutonRempli(QStringLiteral("Enregistrer les plaques")))
{
    // Les plaques estimées de chaque article, dans l'ordre de sa première apparition.
    QList<std::pair<modeles::ArticleCourt, double>> totaux;
    // Elements sharing an article are added together: article 7 with 1.5, article 9 with 1, then
    // article 7 with 0.25 give 1.75 for 7 and 1 for 9, in that order. Elements without a sheet
    // article are skipped.
    for (const modeles::ElementTravail &element : travail.elements) {
        if (!element.plaque_detail)
            continue;
        const auto existant = std::find_if(totaux.begin(), totaux.end(), [&element](const auto &total) {
            return total.first.id == element.plaque_detail->id;
        });
        // A missing estimate counts as 0 but still gives the article its field, so the user can
        // enter the real figure.
        const double estimees = element.plaques_estimees.value_or(0);
        if (existant == totaux.end())
            totaux.append({*element.plaque_detail, estimees});
        else
            existant->second += estimees;
    }

    QList<QWidget *> enfants;
    enfants.append(gris(QStringLiteral("Indiquez les plaques réellement utilisées, en fraction de plaque quand le "
                                       "reste retourne au stock (0,5 pour une demi-plaque ; un reste de moins de "
                                       "30 cm ne se garde pas)."),
                        13));
    for (const auto &[article, total] : std::as_const(totaux)) {
        // Rounding happens once, on the total, so that rounding errors of single elements do not
        // add up. A total of 0 has to be replaced by the user, as _enregistrer refuses it.
        auto *champ = new QLineEdit(Format::saisie(auCentieme(total)));
        champ->setObjectName(QStringLiteral("plaques_%1").arg(article.id));
        champ->setFixedWidth(96);
        champ->setAlignment(Qt::AlignCenter);
        champ->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        champ->setAccessibleName(article.designation);
        // This list drives the checks, the sending and the locking of fields, all in display
        // order. It only points to the fields, which belong to the widget tree.
        _plaques.append({article, champ});

        auto *rangee = new QWidget;
        auto *ligne = new QHBoxLayout(rangee);
        ligne->setContentsMargins(0, 0, 0, 0);
        ligne->setSpacing(8);
        ligne->addWidget(texteSimple(article.designation), 1);
        ligne->addWidget(champ);
        ligne->addWidget(gris(QStringLiteral("pl.")));
        enfants.append(rangee);
    }
    enfants.append(_bouton);
    connect(_bouton, &QPushButton::clicked, this, [this] { _enregistrer(); });

    auto *disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    disposition->addWidget(new Section(QStringLiteral("plaques utilisées"), enfants, 10));
    _actualiser();
}

QList<modeles::ArticleCourt> SectionPlaques::articles() const
{
    QList<modeles::ArticleCourt> resultat;
    for (const Plaque &plaque : _plaques)
        resultat.append(plaque.article);
    return resultat;
}

// Null when no element of the job uses this article, so callers must test the result.
QLineEdit *SectionPlaques::champ(qint64 article) const
{
    for (const Plaque &plaque : _plaques) {
        if (plaque.article.id == article)
            return plaque.champ;
    }
    return nullptr;
}

// Reflects _occupe and _enregistres, and must be called after they change. During a save only the
// button is blocked; editing a field then has no effect on the quantities already read.
void SectionPlaques::_actualiser()
{
    _bouton->setEnabled(!_occupe);
    // Un article déjà sorti du stock ne se saisit plus : il ne sera pas envoyé une seconde fois.
    for (const Plaque &plaque : std::as_const(_plaques))
        plaque.champ->setEnabled(!_enregistres.contains(plaque.article.id));
}

// Works in three stages: check and collect the quantities, post them one at a time, then reload
// the job sheet. Each way out that leaves the section alive must reset _occupe, or the button
// stays disabled.
QCoro::Task<> SectionPlaques::_enregistrer()
{
    if (_occupe)
        co_return;
    // The section can be destroyed during any co_await; this pointer then becomes null and tells
    // the code to leave members alone.
    QPointer<SectionPlaques> moi(this);
    _occupe = true;
    _actualiser();

    // Tout est vérifié avant le premier envoi ; les articles déjà sortis du stock par un
    // enregistrement interrompu ne sont ni revérifiés ni renvoyés.
    QList<std::pair<qint64, double>> envois;
    for (const Plaque &plaque : std::as_const(_plaques)) {
        // If the first of two articles was posted and the second failed, the next click sends only
        // the second.
        if (_enregistres.contains(plaque.article.id))
            continue;
        const std::optional<double> nombre = Format::lire(plaque.champ->text());
        // Unreadable text, zero and negative numbers are refused. One bad field stops the whole
        // save, and nothing has been posted yet since envois is only a local list.
        if (!nombre || *nombre <= 0) {
            afficherMessage(this, QStringLiteral("Indiquez le nombre de plaques de ") + plaque.article.designation + u'.',
                            true);
            _occupe = false;
            _actualiser();
            co_return;
        }
        envois.append({plaque.article.id, *nombre});
    }

    // Client and path are taken into locals because the loop may go on after the section, and its
    // members, have gone.
    ClientApi *client = _services.client;
    const QString chemin = QStringLiteral("travaux/%1/consommations/").arg(_travail);
    try {
        for (const std::pair<qint64, double> &envoi : std::as_const(envois)) {
            const qint64 article = envoi.first;
            Corps corps;
            corps.inserer(QStringLiteral("article"), article);
            // The quantity travels as text with two decimals and a dot, whatever the user's
            // locale: 0.5 becomes "0.50".
            corps.inserer(QStringLiteral("quantite"), QString::number(envoi.second, 'f', 2));
            corps.inserer(QStringLiteral("note"), QStringLiteral("Plaques utilisées en finition"));
            // Each post is awaited before the next, so a failure leaves the remaining articles
            // unsent and the earlier ones recorded.
            co_await client->post(chemin, corps);
            // La sortie est faite : la suite continue même si la section a disparu entre-temps.
            if (moi)
                _enregistres.insert(article);
        }
    } catch (...) {
        // The refresh also locks the fields of articles that did go through before the error,
        // leaving the others open for another try.
        if (moi) {
            afficherErreur(this, std::current_exception());
            _occupe = false;
            _actualiser();
        }
        co_return;
    }
    if (!moi)
        co_return;
    // Reloading may destroy this section, and _recharger with it; the local copy keeps the
    // function alive while it runs.
    const RechargerFiche recharger = _recharger;
    if (recharger)
        co_await recharger();
    // Tested again because the reload is itself a suspension during which the section may have
    // been replaced.
    if (!moi)
        co_return;
    afficherMessage(this, QStringLiteral("Plaques enregistrées et sorties du stock"));
    _occupe = false;
    _actualiser();
}

// ---------------------------------------------------------------------------
// Historique

SectionHistorique::SectionHistorique(const modeles::Travail &travail, std::function<void()> commenter,
                                     QWidget *parent)
    : QWidget(parent), _commenter(boutonTexte(QStringLiteral("commenter")))
{
    _commenter->setObjectName(QStringLiteral("commenter"));
    _commenter->setIcon(iconeOrvane(QStringLiteral("comment"), couleurs::primaire));
    _commenter->setIconSize(QSize(18, 18));
    // The callback moves into the lambda and lives as long as the connection. An empty one makes
    // the click do nothing.
    connect(_commenter, &QPushButton::clicked, this, [commenter = std::move(commenter)] {
        if (commenter)
            commenter();
    });

    // Le plus récent d'abord ; un évènement sans date passe après tous les autres.
    QList<modeles::Evenement> evenements = travail.historique;
    // An undated event never comes before another, so two undated ones count as equal, as do two
    // with the same date. The stable sort then keeps them in the order of the job's history.
    std::stable_sort(evenements.begin(), evenements.end(),
                     [](const modeles::Evenement &a, const modeles::Evenement &b) {
                         return a.date && (!b.date || *a.date > *b.date);
                     });

    QList<QWidget *> enfants;
    for (const modeles::Evenement &evenement : std::as_const(evenements)) {
        QStringList entete;
        if (evenement.date)
            entete.append(Format::horodatage(*evenement.date));
        if (evenement.auteur)
            entete.append(evenement.auteur->nom);
        QList<QWidget *> vues;
        // With neither date nor author there is no header line, and the event shows its text
        // alone.
        if (!entete.isEmpty())
            vues.append(gris(entete.join(QStringLiteral(" · ")), 12));
        QLabel *corps = texteSimple(_texte(evenement));
        corps->setObjectName(QStringLiteral("evenement"));
        vues.append(corps);
        enfants.append(colonne(vues, 2));
    }
    auto *disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    _section = new Section(QStringLiteral("historique"), enfants, 12, _commenter);
    disposition->addWidget(_section);
}
