#include "ecrans/travail.h"

#include "api/orvane.h"
#include "ecrans/couts.h"
#include "ecrans/formulaire_travail.h"
#include "ecrans/sous_traitance.h"
#include "navigation.h"
#include "outils/fichiers.h"
#include "outils/format.h"
#include "push.h"
#include "session.h"
#include "theme.h"
#include "widgets/actions.h"
#include "widgets/bons_livraison.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"
#include "widgets/communs_ecrans.h"
#include "widgets/champs.h"
#include "widgets/depot_bat.h"
#include "widgets/documents_brief.h"
#include "widgets/en_place.h"
#include "widgets/sections_travail.h"
#include "widgets/texte_extensible.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedLayout>
#include <QStyleOptionMenuItem>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using modeles::ActionFlux;
using modeles::Moi;
using modeles::Travail;

// ---------------------------------------------------------------------------
// Case « BAT prêt »

CaseBatPret::CaseBatPret(std::function<QCoro::Task<>()> cocher, QWidget *parent)
    : QFrame(parent), _rappel(std::move(cocher)), _case(new QCheckBox)
{
    setObjectName(QStringLiteral("caseBatPret"));
    setStyleSheet(QStringLiteral("CaseBatPret { background: white; border: 1px solid %1; }").arg(couleurs::bordure.name()));
    setCursor(Qt::PointingHandCursor);
    auto *ligne = new QHBoxLayout(this);
    ligne->setContentsMargins(12, 12, 12, 12);
    ligne->setSpacing(12);
    _case->setAccessibleName(QStringLiteral("BAT prêt"));
    ligne->addWidget(_case, 0, Qt::AlignTop);
    auto *colonne = new QVBoxLayout;
    colonne->setSpacing(2);
    auto *titre = texteSimple(QStringLiteral("BAT prêt"), 16);
    titre->setFont(policeOrvane(16, QFont::Medium));
    colonne->addWidget(titre);
    colonne->addWidget(texteSimple(QStringLiteral("Le BAT est imprimé : le commercial est prévenu."), 13, QFont::Normal, couleurs::texteGris));
    ligne->addLayout(colonne, 1);
    // La case montre l'attente : elle ne change que par elle.
    connect(_case, &QCheckBox::clicked, this, [this] {
        _case->setChecked(_occupe);
        _cocher();
    });
}

void CaseBatPret::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        _cocher();
    QFrame::mouseReleaseEvent(event);
}

QCoro::Task<> CaseBatPret::_cocher()
{
    if (_occupe || !_rappel)
        co_return;
    QPointer<CaseBatPret> moi(this);
    const std::function<QCoro::Task<>()> rappel = _rappel;
    _occupe = true;
    _case->setChecked(true);
    try {
        co_await rappel();
    } catch (...) {
        if (moi)
            afficherErreur(moi, std::current_exception());
    }
    if (moi) {
        _occupe = false;
        _case->setChecked(false);
    }
}

// ---------------------------------------------------------------------------
// Justificatif de pose

SectionJustificatif::SectionJustificatif(Services services, Travail travail, std::function<QCoro::Task<>()> recharger,
                                         QWidget *parent)
    : QWidget(parent), _services(services), _travail(std::move(travail)), _recharger(std::move(recharger)),
      _voir(boutonContour(QStringLiteral("Voir"))), _envoyer(boutonRempli(QStringLiteral("Envoyer au client")))
{
    QList<QWidget *> enfants;

    _fichier = new QWidget;
    auto *ligne = new QHBoxLayout(_fichier);
    ligne->setContentsMargins(0, 0, 0, 0);
    ligne->setSpacing(12);
    auto *icone = new QLabel;
    icone->setPixmap(iconeOrvane(QStringLiteral("picture_as_pdf"), couleurs::primaire).pixmap(QSize(28, 28)));
    ligne->addWidget(icone, 0, Qt::AlignTop);
    auto *textes = new QVBoxLayout;
    textes->setSpacing(2);
    _nom = texteSimple(QString());
    _nom->setFont(policeOrvane(15, QFont::Medium));
    textes->addWidget(_nom);
    _etat = texteSimple(QString(), 13);
    textes->addWidget(_etat);
    ligne->addLayout(textes, 1);
    enfants.append(_fichier);

    _boutons = new QWidget;
    auto *rangee = new QHBoxLayout(_boutons);
    rangee->setContentsMargins(0, 0, 0, 0);
    rangee->setSpacing(10);
    // Un tiers et deux tiers de la largeur, quels que soient les libellés.
    for (QPushButton *bouton : {_voir, _envoyer})
        bouton->setSizePolicy(QSizePolicy::Ignored, bouton->sizePolicy().verticalPolicy());
    rangee->addWidget(_voir, 1);
    _envoyer->setIcon(iconeOrvane(QStringLiteral("share"), Qt::white));
    _envoyer->setIconSize(QSize(20, 20));
    rangee->addWidget(_envoyer, 2);
    enfants.append(_boutons);
    connect(_voir, &QPushButton::clicked, this, [this] { _ouvrir(); });
    connect(_envoyer, &QPushButton::clicked, this, [this] { _partager(); });

    auto *disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    _section = new Section(QStringLiteral("justificatif de pose"), enfants, 10);
    disposition->addWidget(_section);
    maj(_travail);
}

void SectionJustificatif::maj(const Travail &travail)
{
    _travail = travail;
    const modeles::Justificatif &justificatif = *_travail.justificatif;
    _nom->setText(justificatif.nom_fichier);
    if (justificatif.envoye_le) {
        QString envoi = QStringLiteral("Envoyé au client le ") + Format::dateCourte(*justificatif.envoye_le);
        if (justificatif.envoye_par && !justificatif.envoye_par->nom.trimmed().isEmpty())
            envoi += QStringLiteral(" par ") + justificatif.envoye_par->nom;
        _etat->setText(envoi + u'.');
        teinter(_etat, couleurs::vert);
    } else {
        _etat->setText(QStringLiteral("Pas encore envoyé au client."));
        teinter(_etat, couleurs::texteGris);
    }

    // Le bouton « noter l'envoi » n'existe que tant qu'il sert ; les deux autres restent.
    const std::optional<Moi> &moi = _services.session ? _services.session->moi() : std::nullopt;
    const bool noter = moi && moi->peut(QStringLiteral("envoyer_justificatif")) && !justificatif.envoye_le;
    if (noter && !_noter) {
        _noter = boutonTexte(QStringLiteral("Déjà envoyé autrement ? Noter l’envoi"));
        connect(_noter, &QPushButton::clicked, this, [this] { _noterEnvoi(); });
    }
    QList<QWidget *> enfants{_fichier, _boutons};
    if (noter)
        enfants.append(_noter);
    else
        _noter = nullptr;
    placerVues(_section->colonne(), 1, enfants);
    _actualiser();
}

void SectionJustificatif::_actualiser()
{
    for (QPushButton *bouton : {_voir, _envoyer, _noter}) {
        if (bouton)
            bouton->setEnabled(!_occupe);
    }
}

QCoro::Task<> SectionJustificatif::_ouvrir()
{
    if (_occupe)
        co_return;
    QPointer<SectionJustificatif> moi(this);
    const QPointer<QWidget> page(contexteDurable(this));
    const Services services = _services;
    const modeles::Justificatif justificatif = *_travail.justificatif;
    _occupe = true;
    _actualiser();
    try {
        const QByteArray octets = co_await services.orvane->fichier(justificatif.url);
        if (services.lanceur) {
            const std::optional<QString> enregistre =
                co_await voirFichier(*services.lanceur, octets, justificatif.nom_fichier);
            if (enregistre && moi)
                afficherMessage(moi, texteEnregistre(*services.lanceur, *enregistre));
        }
    } catch (...) {
        if (QWidget *contexte = moi ? static_cast<QWidget *>(moi) : page.data())
            afficherErreur(contexte, std::current_exception());
    }
    if (moi) {
        _occupe = false;
        _actualiser();
    }
}

QCoro::Task<> SectionJustificatif::_partager()
{
    if (_occupe)
        co_return;
    QPointer<SectionJustificatif> moi(this);
    const QPointer<QWidget> page(contexteDurable(this));
    const Services services = _services;
    const Travail travail = _travail;
    _occupe = true;
    _actualiser();
    try {
        const QByteArray octets = co_await services.orvane->fichier(travail.justificatif->url);
        QString dossier = QStringLiteral("Téléchargements");
        if (services.lanceur) {
            // Enregistré comme par partagerFichier, dont le sujet et le texte du courriel ne
            // servent pas sur le bureau ; le message nomme le dossier réellement écrit.
            const QString chemin =
                co_await enregistrerEtMontrerDossier(*services.lanceur, octets, travail.justificatif->nom_fichier);
            dossier = nomDuDossier(*services.lanceur, chemin);
        }
        if (moi)
            afficherMessage(moi, QStringLiteral("Justificatif enregistré dans ") + dossier
                                     + QStringLiteral(" : joignez-le à votre e-mail, puis notez l’envoi."));
    } catch (...) {
        if (QWidget *contexte = moi ? static_cast<QWidget *>(moi) : page.data())
            afficherErreur(contexte, std::current_exception());
    }
    if (moi) {
        _occupe = false;
        _actualiser();
    }
}

QCoro::Task<> SectionJustificatif::_noterEnvoi()
{
    // L'indicateur d'attente garde d'un second envoi pendant le premier.
    if (_occupe)
        co_return;
    QPointer<SectionJustificatif> moi(this);
    // La fiche se relit même quand la relecture a retiré la section entre-temps.
    const QPointer<QWidget> page(contexteDurable(this));
    Orvane *orvane = _services.orvane;
    const qint64 id = _travail.id;
    const std::function<QCoro::Task<>()> recharger = _recharger;
    _occupe = true;
    _actualiser();
    try {
        co_await orvane->justificatifEnvoye(id);
        if (recharger)
            co_await recharger();
        if (QWidget *contexte = moi ? static_cast<QWidget *>(moi) : page.data())
            afficherMessage(contexte, QStringLiteral("Envoi du justificatif noté"));
    } catch (...) {
        if (QWidget *contexte = moi ? static_cast<QWidget *>(moi) : page.data())
            afficherErreur(contexte, std::current_exception());
    }
    if (moi) {
        _occupe = false;
        _actualiser();
    }
}
