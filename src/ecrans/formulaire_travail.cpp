#include "ecrans/formulaire_travail.h"

#include "api/orvane.h"
#include "bureau.h"
#include "outils/format.h"
#include "session.h"
#include "theme.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"
#include "widgets/navigateur.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

using formulaire::Brouillon;
using formulaire::BrouillonPtr;
using formulaire::References;
using modeles::Travail;

namespace {

std::optional<modeles::Moi> moiDe(const Services &services)
{
    return services.session ? services.session->moi() : std::nullopt;
}

QLineEdit *champ(const QString &nom, const QString &exemple, const QString &valeur)
{
    auto *ligne = new QLineEdit(valeur);
    ligne->setObjectName(nom);
    ligne->setPlaceholderText(exemple);
    ligne->setAccessibleName(exemple);
    return ligne;
}

} // namespace

EcranFormulaireTravail::EcranFormulaireTravail(Services services, std::optional<Travail> travail, QWidget *parent)
    : QWidget(parent), _services(services), _etat(std::move(travail), moiDe(services))
{
    setAutoFillBackground(true);
    QPalette fond = palette();
    fond.setColor(QPalette::Window, couleurs::page);
    setPalette(fond);

    const bool creation = _etat._creation();
    _barre = new BarreDetail(creation ? QStringLiteral("nouveau travail") : QStringLiteral("modifier le travail"),
                             creation ? std::nullopt : std::optional<QString>(_etat._o->reference));

    _attente = new QWidget;
    auto *centre = new QVBoxLayout(_attente);
    centre->addWidget(new IndicateurChargement, 0, Qt::AlignCenter);

    auto *hote = new QWidget;
    _pile = new QStackedLayout(hote);
    _pile->addWidget(_attente);

    // Les boutons sont là dès l'ouverture, avant les données de référence.
    auto *bas = new QFrame;
    bas->setObjectName(QStringLiteral("boutonsFormulaire"));
    auto *rangee = new QHBoxLayout(bas);
    rangee->setContentsMargins(20, 12, 20, 12);
    _enregistrer = new QPushButton(creation ? QStringLiteral("Enregistrer la demande")
                                            : QStringLiteral("Enregistrer les modifications"));
    _enregistrer->setObjectName(QStringLiteral("enregistrer"));
    _enregistrer->setProperty("role", QStringLiteral("principal"));
    _enregistrer->setCursor(Qt::PointingHandCursor);
    connect(_enregistrer, &QPushButton::clicked, this, [this] { enregistrer(); });
    rangee->addStretch(1);
    rangee->addWidget(_enregistrer);

    auto *disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    disposition->setSpacing(0);
    disposition->addWidget(_barre);
    disposition->addWidget(hote, 1);
    disposition->addWidget(bas);
}

void EcranFormulaireTravail::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Un seul chargement par formulaire, au premier affichage.
    if (!_chargementLance) {
        _chargementLance = true;
        _charger();
    }
}

QCoro::Task<> EcranFormulaireTravail::_charger()
{
    QPointer<EcranFormulaireTravail> moi(this);
    try {
        References references = co_await _chargerReferences();
        if (!moi)
            co_return;
        _etat._references = std::move(references);
        _construireCorps();
    } catch (...) {
        if (moi)
            _montrerErreurChargement(std::current_exception());
    }
}

namespace {

// Le résultat d'une requête lancée avec d'autres : sa valeur ou son erreur, jamais levée.
template<typename T>
struct Resultat {
    std::optional<T> valeur;
    std::exception_ptr erreur;
};

template<typename T>
QCoro::Task<Resultat<T>> capter(QCoro::Task<T> tache)
{
    Resultat<T> issue;
    try {
        issue.valeur.emplace(co_await std::move(tache));
    } catch (...) {
        issue.erreur = std::current_exception();
    }
    co_return issue;
}

} // namespace

QCoro::Task<References> EcranFormulaireTravail::_chargerReferences()
{
    Orvane *orvane = _services.orvane;
    if (!orvane)
        throw std::runtime_error("aucune façade");
    const bool couts = _etat._couts();
    // Les cinq requêtes partent ensemble ; chacune garde son issue.
    auto clients = capter(orvane->clients());
    auto articles = capter(orvane->articles());
    auto machines = capter(orvane->machinesActives());
    auto equipe = capter(orvane->equipe());
    auto fournisseurs = capter(orvane->fournisseurs());
    Resultat<QList<modeles::Client>> c = co_await std::move(clients);
    Resultat<QList<modeles::ArticleStock>> a = co_await std::move(articles);
    Resultat<QList<modeles::Machine>> m = co_await std::move(machines);
    Resultat<QList<modeles::Personne>> e = co_await std::move(equipe);
    Resultat<QList<modeles::Fournisseur>> f = co_await std::move(fournisseurs);
    for (const std::exception_ptr &erreur : {c.erreur, a.erreur, m.erreur, e.erreur}) {
        if (erreur)
            std::rethrow_exception(erreur);
    }
    std::optional<modeles::ReferencesCouts> references;
    if (couts) {
        try {
            references = co_await orvane->referencesCouts();
        } catch (...) {
            // Sans références de coûts, l'estimation travaille avec ce qu'elle a.
        }
    }
    co_return References(std::move(*c.valeur), std::move(*a.valeur), std::move(*m.valeur), std::move(*e.valeur),
                         f.valeur ? std::move(*f.valeur) : QList<modeles::Fournisseur>{}, std::move(references));
}

void EcranFormulaireTravail::_montrerErreurChargement(std::exception_ptr erreur)
{
    // « Réessayer » ferme le formulaire : l'ouvrir de nouveau charge tout à neuf.
    _erreurChargement = new ErreurChargement(erreur, [this] { Navigateur::fermer(this); });
    _pile->addWidget(_erreurChargement);
    _pile->setCurrentWidget(_erreurChargement);
}

void EcranFormulaireTravail::_construireCorps()
{
    const bool demande = _etat._demande();
    // Refait depuis l'état : les champs d'avant tenaient des brouillons qui ne sont plus là.
    if (_defilement) {
        _pile->removeWidget(_defilement);
        _defilement->deleteLater();
    }
    _cartes.clear();
    _cartesPoints.clear();
    auto *defilement = new QScrollArea;
    _defilement = defilement;
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _contenu = new QWidget;
    _contenu->setObjectName(QStringLiteral("corps"));
    auto *colonne = new QVBoxLayout(_contenu);
    colonne->setContentsMargins(20, 16, 20, 24);
    colonne->setSpacing(12);

    auto *formulaire = new QFormLayout;
    formulaire->setRowWrapPolicy(QFormLayout::WrapLongRows);
    auto *client = new QComboBox;
    client->setObjectName(QStringLiteral("client"));
    client->setAccessibleName(QStringLiteral("Client"));
    client->addItem(QStringLiteral("Choisissez le client"));
    for (const modeles::Client &c : _etat._references->clients) {
        client->addItem(c.nom, c.id);
        if (_etat._client == c.id)
            client->setCurrentIndex(client->count() - 1);
    }
    client->setEnabled(demande);
    connect(client, &QComboBox::currentIndexChanged, this, [this, client](int) {
        const QVariant id = client->currentData();
        _etat._client = id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt;
    });
    formulaire->addRow(QStringLiteral("Client"), client);

    auto *titre = champ(QStringLiteral("titre"), QStringLiteral("Titre du travail"), _etat._titre);
    titre->setEnabled(demande);
    connect(titre, &QLineEdit::textEdited, this, [this](const QString &t) { _etat._titre = t; });
    formulaire->addRow(QStringLiteral("Titre"), titre);

    auto *description = new QPlainTextEdit(_etat._description);
    description->setObjectName(QStringLiteral("description"));
    description->setAccessibleName(QStringLiteral("Demande du client"));
    description->setEnabled(demande);
    description->setFixedHeight(96);
    connect(description, &QPlainTextEdit::textChanged, this,
            [this, description] { _etat._description = description->toPlainText(); });
    formulaire->addRow(QStringLiteral("Demande du client"), description);

    if (_etat._devis() && _etat._montants()) {
        auto *montant = champ(QStringLiteral("devisMontant"), QStringLiteral("Montant du devis"), _etat._devisMontant);
        connect(montant, &QLineEdit::textEdited, this, [this](const QString &t) { _etat._devisMontant = t; });
        formulaire->addRow(QStringLiteral("Montant du devis (DT HT)"), montant);
    }
    if (_etat._brief() && !_etat._creation()) {
        auto *emplacement =
            champ(QStringLiteral("emplacement"), QStringLiteral("Emplacement des fichiers"), _etat._emplacement);
        connect(emplacement, &QLineEdit::textEdited, this, [this](const QString &t) { _etat._emplacement = t; });
        formulaire->addRow(QStringLiteral("Fichiers définitifs"), emplacement);
    }
    colonne->addLayout(formulaire);

    _construireSections(colonne);
    colonne->addStretch(1);
    defilement->setWidget(_contenu);
    _pile->addWidget(defilement);
    _pile->setCurrentWidget(defilement);
    reconstruire();
    titre->setFocus();
}

void EcranFormulaireTravail::reconstruire()
{
    if (!_etat._references)
        return;
    _etat._calculer(*_etat._references);
    _actualiserSections();
}

void EcranFormulaireTravail::_definirEnregistrement(bool occupe)
{
    _etat._enregistrement = occupe;
    // Le bouton garde son libellé pendant l'envoi.
    _enregistrer->setEnabled(!occupe);
}

// ---------------------------------------------------------------------------
// Ouverture

namespace {

QCoro::Task<QVariant> pousserFormulaire(QWidget *contexte, Services services, std::optional<Travail> travail)
{
    Navigateur *navigateur = Navigateur::de(contexte);
    if (!navigateur)
        co_return QVariant();
    // La route est nommée avant l'attente : un temporaire dans un co_await est mal détruit par GCC 12.
    PageOrvane page{[services, travail](QWidget *parent) -> QWidget * {
        return new EcranFormulaireTravail(services, travail, parent);
    }};
    co_return co_await navigateur->pousser(std::move(page));
}

} // namespace

QCoro::Task<QVariant> nouveauTravail(QWidget *contexte, Services services)
{
    co_return co_await pousserFormulaire(contexte, services, std::nullopt);
}

QCoro::Task<bool> modifierTravail(QWidget *contexte, Services services, Travail travail)
{
    const QVariant valeur = co_await pousserFormulaire(contexte, services, std::move(travail));
    // Seul un vrai booléen vrai compte : aucune valeur, ou toute autre, vaut faux.
    co_return valeur.typeId() == QMetaType::Bool && valeur.toBool();
}
