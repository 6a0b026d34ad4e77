/*
 * Builds the box in which one point of sale is edited: its shop, its name, address and contact,
 * then the place for its elements. The constructors create every widget a single time, and the
 * actualiser methods only change texts, visibility and enabled state, so they can run again after
 * each change. Typing goes straight into the shared draft, while buttons call back to the owner.
 * CartePoint::actualiser must run before the box is useful: it writes the title and the count and
 * hands the shop callbacks down to MagasinDuPoint.
 */
#include "ecrans/formulaire_travail_elements.h"

#include "theme.h"
#include "widgets/champs.h"
#include "widgets/chrome.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace formulaire {

// ---------------------------------------------------------------------------
// Magasin d'un point

MagasinDuPoint::MagasinDuPoint(QWidget *parent) : QWidget(parent)
{
    // Both faces are built here, the lone button for an empty choice and the strip for a chosen
    // shop. Neither is right until actualiser picks one.
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    _choisirVide = boutonContour(QStringLiteral("Choisir dans la banque des magasins"));
    _choisirVide->setObjectName(QStringLiteral("choisirMagasin"));
    _choisirVide->setIcon(iconeOrvane(QStringLiteral("storefront"), couleurs::primaire));
    // Un retrait plus court que d'ordinaire : dans la boîte d'un point, sur un téléphone, le
    // libellé entier tient juste dans la largeur de l'écran.
    _choisirVide->setStyleSheet(QStringLiteral("padding: 0 12px;"));
    // The callback is looked up at the moment of the click, so this single connection still works
    // after actualiser swaps it. The test matters because calling an empty std::function throws.
    connect(_choisirVide, &QPushButton::clicked, this, [this] {
        if (_choisir)
            _choisir();
    });
    colonne->addWidget(_choisirVide, 0, Qt::AlignLeft);

    _bande = new QFrame;
    _bande->setObjectName(QStringLiteral("bandeMagasin"));
    // The rule names the strip by its object name. A plain QFrame rule would also reach the labels
    // inside it, since QLabel derives from QFrame.
    _bande->setStyleSheet(QStringLiteral("QFrame#bandeMagasin { background: %1; }").arg(couleurs::fondClair.name()));
    auto *rangee = new QHBoxLayout(_bande);
    rangee->setContentsMargins(12, 8, 8, 8);
    auto *icone = new QLabel;
    icone->setPixmap(iconeOrvane(QStringLiteral("storefront"), couleurs::primaire).pixmap(22, 22));
    rangee->addWidget(icone);
    auto *textes = new QVBoxLayout;
    textes->setSpacing(2);
    _titre = new QLabel;
    _titre->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 500;"));
    _titre->setWordWrap(true);
    _sousTitre = new QLabel;
    _sousTitre->setProperty("role", QStringLiteral("gris"));
    // Sur un téléphone, le gouvernorat passe à la ligne plutôt que d'élargir la boîte du point.
    _sousTitre->setWordWrap(true);
    textes->addWidget(_titre);
    textes->addWidget(_sousTitre);
    // The stretch of 1 gives the texts all the width the icon and buttons leave, which is also the
    // width at which they wrap.
    rangee->addLayout(textes, 1);
    _changer = boutonTexte(QStringLiteral("Changer"));
    _changer->setObjectName(QStringLiteral("changerMagasin"));
    connect(_changer, &QPushButton::clicked, this, [this] {
        if (_choisir)
            _choisir();
    });
    rangee->addWidget(_changer);
    _retirer = boutonTexte(QString());
    _retirer->setObjectName(QStringLiteral("retirerMagasin"));
    // This button has an icon and no text, so the tooltip and the accessible name are the only
    // words that tell what it does.
    _retirer->setIcon(iconeOrvane(QStringLiteral("close"), couleurs::texteGris));
    _retirer->setToolTip(QStringLiteral("Retirer le magasin"));
    _retirer->setAccessibleName(QStringLiteral("Retirer le magasin"));
    connect(_retirer, &QPushButton::clicked, this, [this] {
        if (_retirerAction)
            _retirerAction();
    });
    rangee->addWidget(_retirer);
    colonne->addWidget(_bande);
}

// The shop and the two callbacks decide what shows. With a shop, the strip appears, and each
// button only if its callback is set. Without a shop but with choisir, the lone button appears.
// With neither, the whole widget hides.
void MagasinDuPoint::actualiser(const std::optional<modeles::MagasinCourt> &magasin, std::function<void()> choisir,
                                std::function<void()> retirer)
{
    // The callbacks are stored first because the visibility tests below read the members; the
    // parameters have been moved from and no longer tell whether they were set.
    _choisir = std::move(choisir);
    _retirerAction = std::move(retirer);
    _choisirVide->setVisible(!magasin && _choisir);
    _bande->setVisible(magasin.has_value());
    if (magasin) {
        _titre->setText(magasin->titre);
        // With the gouvernorat « Sousse » the line reads « banque des magasins · Sousse »; when it
        // is empty the separator is left out too.
        QString sous = QStringLiteral("banque des magasins");
        if (!magasin->gouvernorat.isEmpty())
            sous += QStringLiteral(" · ") + magasin->gouvernorat;
        _sousTitre->setText(sous);
    }
    _changer->setVisible(bool(_choisir));
    _retirer->setVisible(bool(_retirerAction));
    setVisible(magasin || _choisir);
}

// ---------------------------------------------------------------------------
// Boîte d'un point de vente

CartePoint::CartePoint(BrouillonPdvPtr point, Actions actions, QWidget *parent)
    : QFrame(parent), _p(std::move(point)), _actions(std::move(actions))
{
    // The object name is what the style rule below selects, so the border stays on the box and
    // does not spread to the frames and labels it contains.
    setObjectName(QStringLiteral("cartePoint"));
    setFrameShape(QFrame::Box);
    setStyleSheet(QStringLiteral("QFrame#cartePoint { border: 1px solid %1; background: %2; }")
                      .arg(couleurs::bordure.name(), couleurs::page.name()));
    auto *colonne = new QVBoxLayout(this);
    // Des côtés plus courts que le haut : les cartes des éléments y tiennent sur un téléphone.
    colonne->setContentsMargins(10, 12, 10, 14);
    colonne->setSpacing(10);

    auto *entete = new QHBoxLayout;
    _enTete = new QLabel;
    _enTete->setStyleSheet(QStringLiteral("font-weight: 500;"));
    _supprimer = boutonTexte(QStringLiteral("Supprimer"));
    _supprimer->setObjectName(QStringLiteral("supprimerPoint"));
    _supprimer->setStyleSheet(QStringLiteral("color: %1;").arg(couleurs::rouge.name()));
    // Called without a test, unlike the shop callbacks, so whoever creates the box has to supply
    // it.
    connect(_supprimer, &QPushButton::clicked, this, [this] { _actions.suppression(); });
    entete->addWidget(_enTete);
    entete->addStretch(1);
    entete->addWidget(_supprimer);
    colonne->addLayout(entete);

    _magasin = new MagasinDuPoint;
    colonne->addWidget(_magasin);

    _nom = new QLineEdit(_p->nom);
    _nom->setObjectName(QStringLiteral("nomPoint"));
    // textEdited fires for the user's typing and not for setText, so actualiser can rewrite the
    // field without calling changement again. Of the three fields, only the name announces its
    // change; address and contact just update the draft.
    connect(_nom, &QLineEdit::textEdited, this, [this](const QString &texte) {
        _p->nom = texte;
        _actions.changement();
    });
    colonne->addWidget(decorationChamp(_nom, QStringLiteral("Point de vente"),
                                       {.exemple = QStringLiteral("Ex. : Monoprix La Marsa"), .obligatoire = true}));

    _adresse = new QLineEdit(_p->adresse);
    _adresse->setObjectName(QStringLiteral("adressePoint"));
    connect(_adresse, &QLineEdit::textEdited, this, [this](const QString &texte) { _p->adresse = texte; });
    // The decoration is kept in a member because actualiser shows or hides its help text later.
    _decorationAdresse = decorationChamp(_adresse, QStringLiteral("Adresse"),
                                         {.aide = QStringLiteral("Facultative : l’itinéraire suit le lien Maps du "
                                                                 "magasin.")});
    colonne->addWidget(_decorationAdresse);

    _contact = new QLineEdit(_p->contact);
    _contact->setObjectName(QStringLiteral("contactPoint"));
    connect(_contact, &QLineEdit::textEdited, this, [this](const QString &texte) { _p->contact = texte; });
    colonne->addWidget(
        decorationChamp(_contact, QStringLiteral("Contact sur place"), {.exemple = QStringLiteral("Nom et téléphone")}));

    _compte = new QLabel;
    _compte->setObjectName(QStringLiteral("compteElements"));
    _compte->setProperty("role", QStringLiteral("gris"));
    colonne->addWidget(_compte);

    // Starts empty, and actualiser does not fill it: that method updates the count above and
    // leaves the cards to whoever manages this layout.
    _zoneElements = new QVBoxLayout;
    _zoneElements->setContentsMargins(0, 0, 0, 0);
    _zoneElements->setSpacing(10);
    colonne->addLayout(_zoneElements);

    _ajouter = boutonContour(QStringLiteral("Ajouter un élément à ce point de vente"));
    _ajouter->setObjectName(QStringLiteral("ajouterElementPoint"));
    _ajouter->setIcon(iconeOrvane(QStringLiteral("add"), couleurs::primaire));
    _ajouter->setStyleSheet(QStringLiteral("padding: 0 12px;"));
    connect(_ajouter, &QPushButton::clicked, this, [this] { _actions.ajoutElement(); });
    colonne->addWidget(_ajouter, 0, Qt::AlignLeft);
}

// Brings the box in line with the draft and the given rights. The flags are independent: fields
// can be locked while adding an element stays possible.
void CartePoint::actualiser(int numero, bool champsModifiables, bool supprimable, bool ajoutElement,
                            std::function<void()> choisir, std::function<void()> retirer)
{
    _enTete->setText(QStringLiteral("point de vente ") + QString::number(numero));
    _supprimer->setVisible(supprimable);
    _magasin->actualiser(_p->magasin, std::move(choisir), std::move(retirer));
    // Le nom change aussi quand un magasin est choisi ; une saisie en cours y est déjà.
    for (auto [ligne, texte] : {std::pair{_nom, _p->nom}, {_adresse, _p->adresse}, {_contact, _p->contact}}) {
        // Equal text is left alone because setText moves the cursor to the end and clears the undo
        // history, which would disturb someone typing in the middle of a word.
        if (ligne->text() != texte)
            ligne->setText(texte);
        ligne->setEnabled(champsModifiables);
    }
    // The help speaks of the shop's Maps link, so it shows only when a shop is chosen. The pointer
    // is tested since a decoration may have no help label.
    if (QLabel *aide = _decorationAdresse->aide())
        aide->setVisible(_p->magasin.has_value());
    _compte->setText(QStringLiteral("éléments à imprimer · ") + QString::number(_p->elements.size()));
    _ajouter->setVisible(ajoutElement);
}

} // namespace formulaire
