/*
 * Lets the user pick a photo or PDF of the signed BAT and uploads it for one job. A click starts
 * _fichier, which opens the selector, checks the extension and hands the bytes to _envoyer; that
 * one sends them with the typed note, runs the reload callback and reports the result. The busy
 * flag is raised around the upload alone, and _actualiser carries it to the note, the button and
 * the bar. Both coroutines are static and hold the widget through a QPointer, because it may be
 * destroyed during a wait.
 */
#include "widgets/depot_bat.h"

#include "api/orvane.h"
#include "plateforme/selecteurs.h"
#include "theme.h"
#include "widgets/champs.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"
#include "widgets/en_place.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

// Lower case and without the dot, because _fichier lowers the suffix before looking it up here.
// The same list goes to the selector.
const QStringList DepotBat::extensions{QStringLiteral("pdf"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                       QStringLiteral("png"), QStringLiteral("webp")};

DepotBat::DepotBat(Services services, const modeles::Travail &travail, std::function<QCoro::Task<>()> recharger,
                   QWidget *parent)
    : QWidget(parent), _services(services), _travail(travail.id), _recharger(std::move(recharger)),
      _ligne(new QLabel(texteEtat(travail))), _note(new QLineEdit),
      _bouton(boutonContour(QStringLiteral("Choisir la photo ou le PDF"))), _progression(new QProgressBar)
{
    setObjectName(QStringLiteral("depotBat"));
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(10);

    _ligne->setTextFormat(Qt::PlainText);
    _ligne->setWordWrap(true);
    _ligne->setFont(policeOrvane(14));
    teinter(_ligne, couleurs::texteGris);
    colonne->addWidget(_ligne);

    _note->setObjectName(QStringLiteral("note"));
    colonne->addWidget(decorationChamp(_note, QStringLiteral("Note (facultatif)")));

    _bouton->setIcon(iconeOrvane(QStringLiteral("upload"), couleurs::primaire));
    _bouton->setIconSize(QSize(20, 20));
    _bouton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    colonne->addWidget(_bouton);

    // Une fine barre sans fin : la durée d'un envoi n'est pas connue d'avance.
    _progression->setRange(0, 0);
    _progression->setTextVisible(false);
    _progression->setFixedHeight(4);
    colonne->addWidget(_progression);

    // The returned task is dropped: a QCoro task starts at once and runs on without being awaited,
    // so the click handler returns at the first suspension.
    connect(_bouton, &QPushButton::clicked, this, [this] { _fichier(this); });
    _actualiser();
}

QString DepotBat::texteEtat(const modeles::Travail &travail)
{
    const std::optional<modeles::Bat> bat = travail.dernierBat();
    // Only a last BAT still awaiting a decision counts as deposited: version 2 in that state gives
    // "(v2)". With no BAT, or one already decided, the line asks for a photo.
    if (bat && bat->decision == u"en_attente")
        return QStringLiteral("Photo du BAT signé déposée (v") + QString::number(bat->version)
            + QStringLiteral("). Pour la remplacer, déposez-en une autre.");
    return QStringLiteral("Photo du BAT signé par le client : prenez-la ou joignez-la (image ou PDF).");
}

void DepotBat::maj(const modeles::Travail &travail)
{
    _travail = travail.id;
    _ligne->setText(texteEtat(travail));
}

void DepotBat::_actualiser()
{
    _note->setEnabled(!_occupe);
    _bouton->setEnabled(!_occupe);
    _progression->setVisible(_occupe);
}

QCoro::Task<> DepotBat::_fichier(QPointer<DepotBat> depot)
{
    if (!depot || depot->_occupe || !depot->_services.selecteurs)
        co_return;
    std::optional<plateforme::FichierChoisi> choisi;
    try {
        const QString titre = QStringLiteral("Photo ou scan du BAT signé");
        choisi = co_await depot->_services.selecteurs->choisirFichier(depot, titre, extensions);
    } catch (...) {
        if (depot)
            afficherErreur(depot, std::current_exception());
        co_return;
    }
    // An empty result means nothing was chosen. The widget is tested again because it may have
    // gone while the selector was open.
    if (!depot || !choisi)
        co_return;
    // Le sélecteur filtre déjà, mais un nom tapé à la main passe outre le filtre.
    const QString extension = QFileInfo(choisi->nom).suffix().toLower();
    // "Scan.v2.PDF" gives "pdf" and passes; a name without a dot gives an empty suffix and is
    // refused.
    if (extension.isEmpty() || !extensions.contains(extension)) {
        afficherMessage(depot, texteExtensionRefusee, true);
        co_return;
    }
    co_await _envoyer(depot, std::move(choisi->octets), std::move(choisi->nom));
}

QCoro::Task<> DepotBat::_envoyer(QPointer<DepotBat> depot, QByteArray octets, QString nom)
{
    // The flag stays down while a selector is open, so a second choice can arrive during an
    // upload; it is dropped here.
    if (!depot || depot->_occupe)
        co_return;
    depot->_occupe = true;
    depot->_actualiser();
    // La relecture peut retirer la zone (le travail a changé d'étape) : le message de réussite
    // va alors à la page qui la portait, tant qu'elle est montrée.
    const QPointer<QWidget> page(contexteDurable(depot));
    // Copied into the coroutine frame, so the reload can still run, and finish, after the widget
    // that held it has been destroyed.
    const std::function<QCoro::Task<>()> recharger = depot->_recharger;
    try {
        const modeles::Bat bat =
            co_await depot->_services.orvane->deposerBat(depot->_travail, std::move(octets), std::move(nom),
                                                         depot->_note->text());
        // Cleared on success only: after a failed upload the typed note is still there for another
        // try.
        if (depot)
            depot->_note->clear();
        if (recharger)
            co_await recharger();
        if (QWidget *contexte = depot ? static_cast<QWidget *>(depot) : page.data())
            afficherMessage(contexte, QStringLiteral("Photo du BAT signé déposée (v") + QString::number(bat.version)
                                          + u')');
    } catch (...) {
        if (depot)
            afficherErreur(depot, std::current_exception());
    }
    // Reached after success and failure alike, since the catch above lets nothing through;
    // otherwise the controls would stay disabled.
    if (depot) {
        depot->_occupe = false;
        depot->_actualiser();
    }
}
