/*
 * Shows either a pause button or a notice with a resume button, depending on whether the job
 * carries a pause. A press sends the matching request, and the job returned by the server replaces
 * the one held, is passed to the owner's callback and redraws the widget.
 */
#include "widgets/pause.h"

#include "api/orvane.h"
#include "outils/format.h"
#include "push.h"
#include "theme.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

BoutonPause::BoutonPause(Orvane &orvane, modeles::Travail travail,
                         std::function<void(const modeles::Travail &)> maj, QWidget *parent)
    : QWidget(parent), _orvane(orvane), _travail(std::move(travail)), _maj(std::move(maj)),
      _mettreEnPause(boutonContour(QStringLiteral("Mettre en pause"))), _blocPause(new QWidget),
      _texte(new QLabel), _reprendre(boutonRempli(QStringLiteral("Reprendre")))
{
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);

    _mettreEnPause->setIcon(iconeOrvane(QStringLiteral("pause"), couleurs::primaire));
    _mettreEnPause->setIconSize(QSize(20, 20));
    colonne->addWidget(_mettreEnPause);

    auto *bloc = new QVBoxLayout(_blocPause);
    bloc->setContentsMargins(0, 0, 0, 0);
    bloc->setSpacing(10);
    _texte->setWordWrap(true);
    _texte->setContentsMargins(12, 12, 12, 12);
    teinter(_texte, couleurs::ambre, couleurs::fondAmbre);
    bloc->addWidget(_texte);
    _reprendre->setIcon(iconeOrvane(QStringLiteral("play_arrow"), Qt::white));
    _reprendre->setIconSize(QSize(22, 22));
    bloc->addWidget(_reprendre);
    colonne->addWidget(_blocPause);

    // Both buttons share one handler, since the direction is read from the state and only one of
    // them is visible.
    for (QPushButton *bouton : {_mettreEnPause, _reprendre})
        connect(bouton, &QPushButton::clicked, this, [this] { _basculer(this); });
    _actualiser();
}

// _occupe is left as it is, so a job replaced during a request does not enable the buttons early.
void BoutonPause::definirTravail(modeles::Travail travail)
{
    _travail = std::move(travail);
    _actualiser();
}

// Without a start time the text goes straight from « En pause » to the reminder that the time is
// not counted.
QString BoutonPause::texteEnPause(const std::optional<QDateTime> &debut, const QDate &aujourdhui)
{
    QString texte = QStringLiteral("⏸ En pause");
    if (debut)
        texte += QStringLiteral(" depuis ") + Format::rendezVous(*debut, aujourdhui);
    return texte + QStringLiteral(" : ce temps n’est pas compté.");
}

QString BoutonPause::texteEnPause() const
{
    return _travail.pause ? texteEnPause(_travail.pause->debut) : QString();
}

void BoutonPause::_actualiser()
{
    _enPause = _travail.pause.has_value();
    _mettreEnPause->setVisible(!_enPause);
    _blocPause->setVisible(_enPause);
    _texte->setText(texteEnPause());
    _mettreEnPause->setEnabled(!_occupe);
    _reprendre->setEnabled(!_occupe);
}

QCoro::Task<> BoutonPause::_basculer(QPointer<BoutonPause> vue)
{
    if (!vue || vue->_occupe)
        co_return;
    // Fixed before the wait: definirTravail may change the job meanwhile, and the final message
    // must match the request sent.
    const bool reprise = vue->enPause();
    const qint64 id = vue->_travail.id;
    Orvane &orvane = vue->_orvane;
    vue->_occupe = true;
    vue->_actualiser();
    try {
        modeles::Travail maj;
        if (reprise)
            maj = co_await orvane.reprendre(id);
        else
            maj = co_await orvane.pause(id);
        // Le changement est accepté pour toute l'équipe, que la vue soit encore là ou non.
        actualisation()->declencher();
        if (!vue)
            co_return;
        vue->_travail = maj;
        if (vue->_maj)
            vue->_maj(maj);
        // Tested again because the callback may have destroyed the widget.
        if (vue)
            afficherMessage(vue, reprise ? QStringLiteral("Reprise : le temps est de nouveau compté.")
                                         : QStringLiteral("En pause : ce temps ne sera pas compté."));
    } catch (...) {
        if (vue)
            afficherErreur(vue, std::current_exception());
    }
    // Reached after success and failure alike; after a failure the job is unchanged, so the same
    // button becomes usable again.
    if (vue) {
        vue->_occupe = false;
        vue->_actualiser();
    }
}
