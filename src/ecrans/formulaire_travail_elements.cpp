/*
 * Turns the draft of one job element into an editable card with a nested subcontracting block, and
 * adds a switch for spreading a job over several roll widths. Data goes round in a loop: a user
 * gesture writes into the draft shared by the card and its block, then calls the change callback,
 * and actualiser copies the draft back into the widgets. The handlers listen to clicked, activated
 * and textEdited, which Qt does not emit for setChecked, setCurrentIndex or setText, so a refresh
 * does not start another change. A first actualiser must follow construction, because visibility,
 * help lines and the subcontracted finish buttons are settled there. The References pointer is
 * kept without ownership and has to outlive the views.
 */
#include "ecrans/formulaire_travail_elements.h"

#include "outils/calculs.h"
#include "outils/finitions.h"
#include "outils/format.h"
#include "theme.h"
#include "widgets/champs.h"
#include "widgets/chrome.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace formulaire {

namespace {

// Built without a parent in this code: the layout that receives the label later gives it one, and
// with it an owner.
QLabel *ligneAide(QWidget *parent = nullptr)
{
    auto *l = new QLabel(parent);
    l->setProperty("role", QStringLiteral("aide"));
    l->setWordWrap(true);
    return l;
}

QLabel *ligneErreur()
{
    auto *l = new QLabel;
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(couleurs::rouge.name()));
    return l;
}

// Le libellé d'un champ, avec ou sans l'étoile selon la reconstruction.
void marquer(QLabel *libelle, const QString &texte, bool obligatoire)
{
    // The comparison is made on the final string, markup included, so an unchanged state touches
    // nothing. The format changes together with the text, since rich markup shown as plain text
    // would display its tags.
    const QString voulu = obligatoire ? LibelleObligatoire::texteRiche(texte) : texte;
    if (libelle->text() != voulu) {
        libelle->setTextFormat(obligatoire ? Qt::RichText : Qt::PlainText);
        libelle->setText(voulu);
    }
}

// Montre une ligne quand elle a un texte, la cache sinon.
void poser(QLabel *ligne, const std::optional<QString> &texte)
{
    // With no value the old text stays in the hidden label. It cannot reappear stale, because the
    // line is shown again only with a value, which is copied first if it differs.
    if (texte && ligne->text() != *texte)
        ligne->setText(*texte);
    ligne->setVisible(texte.has_value());
}

// Choisit l'entrée de cette donnée sans repasser par le rappel de choix.
void selectionner(QComboBox *liste, const QVariant &donnee)
{
    // An invalid variant means the first entry, the "none" or "automatic" choice. findData returns
    // -1 for an unknown value and max brings it back to 0, so data missing from the list also
    // shows the first entry. The draft itself is not changed by this fallback.
    const int index = donnee.isValid() ? liste->findData(donnee) : 0;
    if (liste->currentIndex() != std::max(index, 0)) {
        const QSignalBlocker bloqueur(liste);
        liste->setCurrentIndex(std::max(index, 0));
    }
}

QComboBox *listeDeroulante(const QString &nom)
{
    auto *liste = new QComboBox;
    liste->setObjectName(nom);
    // The width hint comes from the minimum length of 8 characters and not from the longest entry,
    // so a long supplier or material name does not widen the card.
    liste->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    liste->setMinimumContentsLength(8);
    return liste;
}

// Un libellé au-dessus d'une liste, avec son aide et son erreur dessous.
QWidget *blocListe(QLabel *libelle, QComboBox *liste, QLabel *aide, QLabel *erreur = nullptr)
{
    // Adding the label, list and help lines to this layout makes the block their parent, so they
    // are destroyed with it.
    auto *bloc = new QWidget;
    auto *colonne = new QVBoxLayout(bloc);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(4);
    libelle->setProperty("role", QStringLiteral("aide"));
    // Read once, while the label still holds its plain text. marquer may later put rich text in
    // the label, but the accessible name stays free of markup.
    liste->setAccessibleName(libelle->text());
    colonne->addWidget(libelle);
    colonne->addWidget(liste);
    colonne->addWidget(aide);
    if (erreur)
        colonne->addWidget(erreur);
    return bloc;
}

// Turns an optional id into list data. No id gives no value, which callers replace with an invalid
// QVariant so that selectionner falls on the first entry.
std::optional<QVariant> donneeDe(std::optional<qint64> id)
{
    return id ? std::optional<QVariant>(QVariant::fromValue(*id)) : std::nullopt;
}

// The reverse of donneeDe: the first entry of a list carries no data, so its variant is invalid
// and gives no id. Meant for lists whose data are numeric ids; the plate list stores text keys and
// is read differently.
std::optional<qint64> idDe(const QVariant &donnee)
{
    return donnee.isValid() ? std::optional<qint64>(donnee.toLongLong()) : std::nullopt;
}

} // namespace

// A draft tied to a saved element is never empty, even with blank fields. Otherwise the three
// texts decide, and spaces alone count as blank. Quantity, material and finishes are not looked
// at: a draft where just a material was picked still counts as empty.
bool brouillonVide(const Brouillon &b)
{
    return !b.element && b.designation.trimmed().isEmpty() && b.largeur.trimmed().isEmpty()
           && b.hauteur.trimmed().isEmpty();
}

// ---------------------------------------------------------------------------
// Répartition

ChoixRepartition::ChoixRepartition(std::function<void(bool)> changement, QWidget *parent)
    : QFrame(parent), _interrupteur(new QCheckBox), _explication(ligneAide())
{
    // The view keeps no copy of the choice: a click passes the new value to the callback, and the
    // explanation text changes at the next actualiser.
    setObjectName(QStringLiteral("choixRepartition"));
    auto *rangee = new QHBoxLayout(this);
    rangee->setContentsMargins(0, 0, 0, 0);
    auto *textes = new QVBoxLayout;
    textes->setSpacing(2);
    auto *titre = new QLabel(QStringLiteral("Répartir sur plusieurs laizes"));
    textes->addWidget(titre);
    textes->addWidget(_explication);
    rangee->addLayout(textes, 1);
    _interrupteur->setObjectName(QStringLiteral("repartir"));
    _interrupteur->setAccessibleName(titre->text());
    rangee->addWidget(_interrupteur, 0, Qt::AlignVCenter);
    // The callback is copied into the lambda, so it lives as long as the connection. It is called
    // without a test and must therefore not be empty.
    connect(_interrupteur, &QCheckBox::clicked, this, [changement](bool coche) { changement(coche); });
}

// Brings the switch and its explanation in line with the value decided by the caller. setChecked
// does not emit clicked, so the callback is not called from here.
void ChoixRepartition::actualiser(bool repartir)
{
    if (_interrupteur->isChecked() != repartir)
        _interrupteur->setChecked(repartir);
    _explication->setText(repartir
                              ? QStringLiteral("Chaque élément sur la laize ou le format disponible qui consomme le "
                                               "moins de matière.")
                              : QStringLiteral("Une seule laize par matière pour tout le travail : pas de changement "
                                               "de rouleau."));
}

// ---------------------------------------------------------------------------
// Sous-traitance

SousTraitance::SousTraitance(BrouillonPtr brouillon, const References *references, std::function<void()> changement,
                             QWidget *parent)
    : QWidget(parent), _b(std::move(brouillon)), _references(references), _changement(std::move(changement)),
      _interrupteur(new QCheckBox), _explication(ligneAide())
{
    // Kept as a member because actualiser inserts the finish buttons into this column later, once
    // the finishes of the element are known.
    _colonne = new QVBoxLayout(this);
    _colonne->setContentsMargins(0, 0, 0, 0);
    _colonne->setSpacing(6);

    auto *rangee = new QHBoxLayout;
    auto *textes = new QVBoxLayout;
    textes->setSpacing(2);
    textes->addWidget(new QLabel(QStringLiteral("Pièce sous-traitée")));
    textes->addWidget(_explication);
    rangee->addLayout(textes, 1);
    _interrupteur->setObjectName(QStringLiteral("sousTraitee"));
    _interrupteur->setAccessibleName(QStringLiteral("Pièce sous-traitée"));
    rangee->addWidget(_interrupteur, 0, Qt::AlignVCenter);
    connect(_interrupteur, &QCheckBox::clicked, this, [this](bool coche) { _basculer(coche); });
    _colonne->addLayout(rangee);

    // Also serves as the anchor for the finish buttons, which actualiser places just below it.
    // Until then _finitions is null, and it stays null while the element has no finish from the
    // table.
    _legendeFinitions = new QLabel(QStringLiteral("Finitions sous-traitées"));
    _legendeFinitions->setProperty("role", QStringLiteral("aide"));
    _colonne->addWidget(_legendeFinitions);

    // Groups the subcontractor and the cost so that a single setVisible shows or hides both.
    _suite = new QWidget;
    auto *suite = new QVBoxLayout(_suite);
    suite->setContentsMargins(0, 0, 0, 0);
    suite->setSpacing(8);
    _libelleSousTraitant = new QLabel(QStringLiteral("Sous-traitant"));
    _sousTraitant = listeDeroulante(QStringLiteral("sousTraitant"));
    _aideSousTraitant = ligneAide();
    suite->addWidget(blocListe(_libelleSousTraitant, _sousTraitant, _aideSousTraitant));
    // activated comes from a choice made by the user, so refilling the list in actualiser does not
    // write into the draft. The "to choose" entry has no data and clears the subcontractor.
    connect(_sousTraitant, &QComboBox::activated, this, [this](int) {
        _b->sousTraitant = idDe(_sousTraitant->currentData());
        _changement();
    });
    // The draft keeps the cost as the text typed, without conversion here, so a half-typed number
    // is not lost or reformatted at the next refresh.
    _cout = new ChampNombre({.libelle = QStringLiteral("Coût de la sous-traitance"),
                             .suffixe = QStringLiteral("DT HT"),
                             .changement =
                                 [this](const QString &texte) {
                                     _b->coutSousTraitance = texte;
                                     _changement();
                                 }});
    _cout->ligne()->setObjectName(QStringLiteral("coutSousTraitance"));
    _cout->definirTexte(_b->coutSousTraitance);
    suite->addWidget(_cout);
    _colonne->addWidget(_suite);
}

// Changes the flag alone. Subcontractor, cost and subcontracted finishes stay in the draft, so
// switching off and on again finds them as they were.
void SousTraitance::_basculer(bool sousTraitee)
{
    _b->sousTraitee = sousTraitee;
    _changement();
}

// Refreshes the block from the draft in a fixed order: switch, finish buttons, then the
// subcontractor and cost part, which is skipped while hidden.
void SousTraitance::actualiser(const DrapeauxCarte &d)
{
    if (_interrupteur->isChecked() != _b->sousTraitee)
        _interrupteur->setChecked(_b->sousTraitee);
    _interrupteur->setEnabled(d.modifiable);
    _explication->setText(_b->sousTraitee ? QStringLiteral("Faite chez le sous-traitant : ni laize du stock, ni "
                                                           "machine ; marquée reçue à l’impression.")
                                          : QStringLiteral("Imprimée à l’atelier."));

    // Les puces n'offrent que les finitions de l'élément, dans l'ordre de la table.
    QList<std::pair<QString, QString>> offertes;
    // The codes follow the table and not the order of clicks: if the draft holds B then A and the
    // table lists A then B, codes is A, B. Picking finishes in another order therefore gives the
    // same list and causes no rebuild. A code absent from the table gets no button.
    QStringList codes;
    for (const auto &[code, libelle] : choixFinitions()) {
        if (_b->finitions.contains(code)) {
            offertes.append({code, libelle});
            codes.append(code);
        }
    }
    // The buttons are rebuilt when the offered codes change. Clicking one of them changes
    // finitionsSousTraitees and not finitions, so it does not by itself lead to deleting the
    // widget whose callback is running. When no finish is offered the pointer is null and the
    // branch runs again at each refresh, without creating anything.
    if (codes != _finitionsOffertes || !_finitions) {
        delete _finitions;
        _finitions = nullptr;
        _finitionsOffertes = codes;
        if (!codes.isEmpty()) {
            // Each click toggles one code in the draft. The buttons' own state is set again from
            // the draft by definirChoisis below.
            _finitions = new BoutonsChoix<QString>(offertes, _b->finitionsSousTraitees, [this](const QString &code) {
                if (_b->finitionsSousTraitees.contains(code))
                    _b->finitionsSousTraitees.removeAll(code);
                else
                    _b->finitionsSousTraitees.append(code);
                _changement();
            });
            _finitions->setObjectName(QStringLiteral("finitionsSousTraitees"));
            // Without this index the buttons would land at the bottom. The column holds the switch
            // row at 0, the legend at 1 and the following part at 2; inserting at 1 + 1 = 2 pushes
            // that part to 3 and keeps the buttons under their legend.
            _colonne->insertWidget(_colonne->indexOf(_legendeFinitions) + 1, _finitions);
        }
    }
    _legendeFinitions->setVisible(!codes.isEmpty());
    if (_finitions) {
        _finitions->definirChoisis(_b->finitionsSousTraitees);
        _finitions->definirActif(d.modifiable);
    }

    // A subcontractor is needed either for the whole piece or for a single finish, so one of the
    // two is enough to show this part.
    const bool suite = _b->sousTraitee || !_b->finitionsSousTraitees.isEmpty();
    _suite->setVisible(suite);
    // The hidden fields keep their previous content, which does no harm because the lines below
    // bring them up to date as soon as the part is shown again.
    if (!suite)
        return;
    marquer(_libelleSousTraitant, QStringLiteral("Sous-traitant"), d.obligatoire);
    poser(_aideSousTraitant, _references->fournisseurs.isEmpty()
                                 ? QStringLiteral("Ajoutez d’abord le sous-traitant aux fournisseurs (stock)")
                                 : QStringLiteral("Parmi les fournisseurs ; exigé à l’envoi du brief"));
    // Les entrées : « à choisir », le sous-traitant enregistré hors liste, puis les fournisseurs.
    QList<std::pair<QString, QVariant>> entrees{{QStringLiteral("— à choisir —"), QVariant()}};
    // The comparison is between an id and an optional: with no subcontractor chosen it is false
    // for every supplier, hence the separate test on the optional just after.
    const bool connu = std::any_of(_references->fournisseurs.cbegin(), _references->fournisseurs.cend(),
                                   [this](const modeles::Fournisseur &f) { return f.id == _b->sousTraitant; });
    // Without this extra entry, selectionner would not find the id and would show "to choose"
    // while the draft still holds a subcontractor. The name comes from the saved element, or a
    // generic label when there is none.
    if (_b->sousTraitant && !connu)
        entrees.append({_b->element ? _b->element->sous_traitant_nom : QStringLiteral("Sous-traitant"),
                        QVariant::fromValue(*_b->sousTraitant)});
    for (const modeles::Fournisseur &f : _references->fournisseurs)
        entrees.append({f.nom, QVariant::fromValue(f.id)});
    // Names and ids are both compared, so a renamed supplier also triggers a refill. When the
    // sizes differ, pareil is false from the start and the loop does not read past the shorter
    // list.
    bool pareil = entrees.size() == _sousTraitant->count();
    for (int i = 0; pareil && i < entrees.size(); ++i)
        pareil = _sousTraitant->itemText(i) == entrees.at(i).first && _sousTraitant->itemData(i) == entrees.at(i).second;
    if (!pareil) {
        // Emptying and refilling moves the current index, which would send signals for changes
        // nobody made. The list ends up on its first entry, so the selection has to be restored
        // after this block.
        const QSignalBlocker bloqueur(_sousTraitant);
        _sousTraitant->clear();
        for (const auto &[texte, donnee] : entrees)
            _sousTraitant->addItem(texte, donnee);
    }
    selectionner(_sousTraitant, donneeDe(_b->sousTraitant).value_or(QVariant()));
    _sousTraitant->setEnabled(d.modifiable);

    _cout->setVisible(d.couts);
    // Rewriting the same text could disturb the cursor while the user types, so the field is
    // touched only when the draft differs from it.
    if (_cout->texte() != _b->coutSousTraitance)
        _cout->definirTexte(_b->coutSousTraitance);
    _cout->definirActif(d.modifiable);
    // The decoration may have no help label, hence the test before writing to it.
    if (QLabel *aide = _cout->decoration()->aide())
        aide->setText(d.modifiable ? QStringLiteral("Compté dans le prix de revient ; se corrige aussi plus tard "
                                                    "depuis la fiche")
                                   : QStringLiteral("Se corrige depuis la fiche (bouton « Sous-traitance » de "
                                                    "l’élément)"));
}

// ---------------------------------------------------------------------------
// Carte d'un élément

CarteElement::CarteElement(BrouillonPtr brouillon, const References *references, std::function<void()> changement,
                           std::function<void()> suppression, QWidget *parent)
    : QFrame(parent), _b(std::move(brouillon)), _references(references), _changement(std::move(changement))
{
    // This name is the one used by the style selector below; changing one without the other
    // removes the border. The constructor body reads _b, because the brouillon parameter has
    // already been moved into it.
    setObjectName(QStringLiteral("carteElement"));
    setFrameShape(QFrame::Box);
    // The selector names this frame on purpose: QLabel derives from QFrame, so a rule on QFrame
    // alone would also draw a border around each label of the card.
    setStyleSheet(QStringLiteral("QFrame#carteElement { border: 1px solid %1; background: white; }")
                      .arg(couleurs::regle.name()));
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(14, 12, 14, 14);
    colonne->setSpacing(10);

    // En-tête.
    auto *entete = new QHBoxLayout;
    _enTete = new QLabel;
    _enTete->setStyleSheet(QStringLiteral("font-weight: 500;"));
    _ajoute = new Etiquette(QStringLiteral("ajouté à l’impression"), TonEtiquette::alerte);
    _supprimer = boutonTexte(QStringLiteral("Supprimer"));
    _supprimer->setObjectName(QStringLiteral("supprimerElement"));
    _supprimer->setStyleSheet(QStringLiteral("color: %1;").arg(couleurs::rouge.name()));
    connect(_supprimer, &QPushButton::clicked, this, [suppression] { suppression(); });
    entete->addWidget(_enTete);
    entete->addWidget(_ajoute);
    entete->addStretch(1);
    entete->addWidget(_supprimer);
    colonne->addLayout(entete);

    // Désignation.
    _designation = new QLineEdit(_b->designation);
    _designation->setObjectName(QStringLiteral("designation"));
    _decorationDesignation = decorationChamp(_designation, QStringLiteral("Désignation"),
                                             {.exemple = QStringLiteral("Ex. : Bâche façade"), .obligatoire = true});
    // textEdited is not emitted by setText, so the correction made inside the handler does not
    // call it again.
    connect(_designation, &QLineEdit::textEdited, this, [this](const QString &texte) {
        // La première lettre d'une phrase en capitale, comme au clavier d'un téléphone.
        QString t = texte;
        // Applies when the whole text is a single lowercase letter: typing "b" gives "B", while
        // pasting "bâche" leaves it as it is. setText sends the cursor to the end, so its position
        // is saved and put back.
        if (t.size() == 1 && t.at(0).isLower()) {
            t[0] = t.at(0).toUpper();
            const int curseur = _designation->cursorPosition();
            _designation->setText(t);
            _designation->setCursorPosition(curseur);
        }
        _b->designation = t;
        _changement();
    });
    colonne->addWidget(_decorationDesignation);

    // Cotes et quantité.
    const auto nombre = [this](const QString &libelle, QString Brouillon::*membre, bool entier, const QString &nom) {
        // One builder for the three numeric fields: the member pointer tells which string of the
        // draft the field reads and writes. entier is true for the quantity alone and also makes
        // it mandatory from the start; the star on width and height is decided by marquer at each
        // refresh.
        auto *champ = new ChampNombre({.libelle = libelle,
                                       .entier = entier,
                                       .changement =
                                           [this, membre](const QString &texte) {
                                               (*_b).*membre = texte;
                                               _changement();
                                           },
                                       .obligatoire = entier});
        champ->ligne()->setObjectName(nom);
        champ->definirTexte((*_b).*membre);
        return champ;
    };
    _largeur = nombre(QStringLiteral("Largeur (cm)"), &Brouillon::largeur, false, QStringLiteral("largeur"));
    _hauteur = nombre(QStringLiteral("Hauteur (cm)"), &Brouillon::hauteur, false, QStringLiteral("hauteur"));
    _quantite = nombre(QStringLiteral("Qté"), &Brouillon::quantite, true, QStringLiteral("quantite"));
    // Étroite : dans la boîte d'un point de vente, sur un téléphone, la carte tient ainsi dans
    // l'écran sans rogner le libellé des cotes.
    _quantite->setFixedWidth(60);
    auto *cotes = new QHBoxLayout;
    cotes->setSpacing(10);
    cotes->addWidget(_largeur, 1);
    cotes->addWidget(_hauteur, 1);
    cotes->addWidget(_quantite);
    colonne->addLayout(cotes);

    // Matière.
    _libelleMatiere = new QLabel(QStringLiteral("Matière"));
    _matiere = listeDeroulante(QStringLiteral("typeMatiere"));
    // Carries no data, so choosing it gives an invalid variant and idDe clears the type in the
    // draft.
    _matiere->addItem(QStringLiteral("— à choisir —"));
    // The material, plate and machine lists are filled once, here in the constructor. actualiser
    // changes their selection but does not add entries, unlike the subcontractor list.
    for (const auto &[id, libelle] : _references->typesMatiere)
        _matiere->addItem(libelle, QVariant::fromValue(id));
    _aideMatiere = ligneAide();
    _erreurMatiere = ligneErreur();
    connect(_matiere, &QComboBox::activated, this, [this](int) {
        _b->typeMatiere = idDe(_matiere->currentData());
        // A material that is not printed needs no machine, and actualiser hides the machine block
        // for it. Clearing both fields keeps a previously imposed machine from staying in the
        // draft where the user could no longer see it.
        if (_references->sansImpression(_b->typeMatiere)) {
            _b->machine.reset();
            _b->machineImposee = false;
        }
        _changement();
    });
    colonne->addWidget(blocListe(_libelleMatiere, _matiere, _aideMatiere, _erreurMatiere));

    // Plaque.
    auto *libellePlaque = new QLabel(QStringLiteral("Contrecollage sur plaque"));
    _plaque = listeDeroulante(QStringLiteral("plaque"));
    _plaque->addItem(QStringLiteral("Aucun"));
    for (const auto &[cle, libelle] : _references->variantesPlaque)
        _plaque->addItem(libelle, cle);
    _aidePlaque = ligneAide();
    _erreurPlaque = ligneErreur();
    connect(_plaque, &QComboBox::activated, this, [this](int) {
        const QVariant cle = _plaque->currentData();
        if (!cle.isValid()) {
            _b->typePlaque.reset();
            _b->epaisseurPlaqueMm.reset();
        } else {
            // The key holds the type and the thickness separated by a bar. With "12|3.5" the bar
            // is at 2, the left part gives type 12 and the rest gives 3.5 mm. Without a bar the
            // index is -1: left(-1) returns the whole string, so "12" gives type 12 and no
            // thickness. A part that cannot be read gives no value rather than 0.
            const QString texte = cle.toString();
            const qsizetype barre = texte.indexOf(u'|');
            bool lu = false;
            const qint64 type = texte.left(barre).toLongLong(&lu);
            _b->typePlaque = lu ? std::optional<qint64>(type) : std::nullopt;
            const QString epaisseur = barre < 0 ? QString() : texte.mid(barre + 1);
            bool luE = false;
            const double mm = epaisseur.toDouble(&luE);
            _b->epaisseurPlaqueMm = luE ? std::optional<double>(mm) : std::nullopt;
            // Choosing a plate implies the mounting finish, added once even if the user changes
            // plate several times. Going back to "Aucun" leaves the finish selected.
            if (!_b->finitions.contains(u"contrecollage"))
                _b->finitions.append(QStringLiteral("contrecollage"));
        }
        _changement();
    });
    colonne->addWidget(blocListe(libellePlaque, _plaque, _aidePlaque, _erreurPlaque));

    // Machine.
    auto *libelleMachine = new QLabel(QStringLiteral("Machine"));
    _machine = listeDeroulante(QStringLiteral("machine"));
    // Entry 0 must stay first and without data: actualiser rewrites its text with the computed
    // machine, and selectionner falls back on it.
    _machine->addItem(QStringLiteral("Automatique (selon la laize)"));
    for (const modeles::Machine &m : _references->machines)
        _machine->addItem(m.nom, QVariant::fromValue(m.id));
    _aideMachine = ligneAide();
    connect(_machine, &QComboBox::activated, this, [this](int) {
        _b->machine = idDe(_machine->currentData());
        // The flag separates a machine chosen by hand from a computed one, since both are held in
        // the same field. Choosing "Automatique" clears the machine and the flag together.
        _b->machineImposee = _b->machine.has_value();
        _changement();
    });
    _blocMachine = blocListe(libelleMachine, _machine, _aideMachine);
    colonne->addWidget(_blocMachine);

    _alerteLaize = new QLabel(QStringLiteral("▲ Laize de la matière trop large pour cette machine."));
    _alerteLaize->setObjectName(QStringLiteral("alerteLaize"));
    _alerteLaize->setWordWrap(true);
    _alerteLaize->setStyleSheet(QStringLiteral("color: %1;").arg(couleurs::ambre.name()));
    colonne->addWidget(_alerteLaize);

    // Finitions.
    auto *legende = new QLabel(QStringLiteral("Finitions"));
    legende->setProperty("role", QStringLiteral("aide"));
    colonne->addWidget(legende);
    // Removing a finish also removes it from the subcontracted ones, which must remain a subset of
    // the element's finishes. Otherwise the subcontractor part would stay open for a finish that
    // no longer has a button to switch it off.
    _finitions = new BoutonsChoix<QString>(choixFinitions(), _b->finitions, [this](const QString &code) {
        if (_b->finitions.contains(code)) {
            _b->finitions.removeAll(code);
            _b->finitionsSousTraitees.removeAll(code);
        } else {
            _b->finitions.append(code);
        }
        _changement();
    });
    _finitions->setObjectName(QStringLiteral("finitions"));
    colonne->addWidget(_finitions);

    // Receives the same draft and the same callback as the card, so a change in either is seen by
    // both at the next refresh.
    _sousTraitance = new SousTraitance(_b, _references, _changement);
    colonne->addWidget(_sousTraitance);

    _resume = new QLabel;
    _resume->setObjectName(QStringLiteral("resume"));
    _resume->setWordWrap(true);
    _resume->setTextFormat(Qt::RichText);
    colonne->addWidget(_resume);
}

// Copies the draft and the caller's flags into the widgets without writing to the draft. The
// material, plate and machine shown as retained are read as they stand; they are not computed
// here.
void CarteElement::actualiser(int numero, const DrapeauxCarte &d)
{
    const Brouillon &b = *_b;
    _enTete->setText(QStringLiteral("élément ") + QString::number(numero));
    _ajoute->setVisible(d.ajouteALImpression);
    _supprimer->setVisible(d.modifiable);

    // Les textes ne sont redonnés que s'ils ont changé ailleurs : la saisie garde son curseur.
    if (_designation->text() != b.designation)
        _designation->setText(b.designation);
    for (auto [champ, texte] : {std::pair{_largeur, b.largeur}, {_hauteur, b.hauteur}, {_quantite, b.quantite}}) {
        if (champ->texte() != texte)
            champ->definirTexte(texte);
    }
    marquer(_largeur->decoration()->libelle(), QStringLiteral("Largeur (cm)"), d.obligatoire);
    marquer(_hauteur->decoration()->libelle(), QStringLiteral("Hauteur (cm)"), d.obligatoire);
    _decorationDesignation->setEnabled(d.modifiable);
    _largeur->definirActif(d.modifiable);
    _hauteur->definirActif(d.modifiable);
    _quantite->definirActif(d.modifiable);

    // Matière.
    const bool sousTraitee = b.sousTraitee;
    const bool sansImpression = _references->sansImpression(b.typeMatiere);
    // A subcontracted piece takes nothing from stock, so its material is an indication and loses
    // the star even when the other fields are mandatory.
    marquer(_libelleMatiere, QStringLiteral("Matière"), d.obligatoire && !sousTraitee);
    selectionner(_matiere, donneeDe(b.typeMatiere).value_or(QVariant()));
    _matiere->setEnabled(d.modifiable);
    std::optional<QString> laize;
    // The width is held in centimetres and shown in metres: 300 gives 3.
    if (b.matiere && b.matiere->laize_cm)
        laize = QStringLiteral("Laize retenue : ") + Format::nombre(*b.matiere->laize_cm / 100) + QStringLiteral(" m");
    // The first matching case wins: subcontracted, no type chosen, not printed, then the retained
    // width. In the last case, without a retained width, aide stays empty and the help line is
    // hidden, leaving room for the error below.
    std::optional<QString> aide;
    if (sousTraitee)
        aide = QStringLiteral("Chez le sous-traitant : indication, sans laize du stock");
    else if (!b.typeMatiere)
        aide = QStringLiteral("Choisissez le type : la laize est choisie automatiquement");
    else if (sansImpression)
        aide = (laize ? *laize + QStringLiteral(" · ") : QString())
               + QStringLiteral("non imprimée, sans machine d’impression");
    else
        aide = laize;
    poser(_aideMatiere, aide);
    std::optional<QString> erreur;
    // A type chosen without a retained material means that no stock fits. The wording mentions the
    // machine only for printed materials, the others having none.
    if (!sousTraitee && b.typeMatiere && !b.matiere)
        erreur = sansImpression ? QStringLiteral("Aucune laize en stock")
                                : QStringLiteral("Aucune laize en stock pour cette machine");
    poser(_erreurMatiere, erreur);

    // Plaque.
    const std::optional<QString> cle = References::cleVariante(b.typePlaque, b.epaisseurPlaqueMm);
    // The key built from the draft must match a listed variant exactly. If it does not, the list
    // shows "Aucun", though the type stays in the draft and the error line can still report it.
    const bool connue = cle && std::any_of(_references->variantesPlaque.cbegin(), _references->variantesPlaque.cend(),
                                           [&](const auto &v) { return v.first == *cle; });
    selectionner(_plaque, connue ? QVariant(*cle) : QVariant());
    _plaque->setEnabled(d.modifiable);
    std::optional<QString> aidePlaque;
    if (sousTraitee && b.typePlaque)
        aidePlaque = QStringLiteral("Chez le sous-traitant : sans plaque du stock");
    else if (b.plaque && b.plaque->largeur_cm)
        aidePlaque = QStringLiteral("Format retenu : ") + Format::dimensions(b.plaque->largeur_cm, b.plaque->hauteur_cm);
    poser(_aidePlaque, aidePlaque);
    // Reports a plate type that was asked for but has no retained format. A subcontracted piece is
    // exempt, since its plate does not come from stock.
    poser(_erreurPlaque, !sousTraitee && b.typePlaque && !b.plaque
                             ? std::optional<QString>(QStringLiteral("Aucun format en stock"))
                             : std::nullopt);

    // Machine : la valeur montrée suit le calcul à chaque reconstruction.
    _blocMachine->setVisible(!sansImpression && !sousTraitee);
    const std::optional<modeles::Machine> calculee = _references->machine(b.machine);
    // While the choice is automatic, the first entry also names the computed machine. Once a
    // machine is imposed it returns to the general wording, as the machine in the draft is then
    // the user's.
    _machine->setItemText(0, b.machineImposee || !calculee ? QStringLiteral("Automatique (selon la laize)")
                                                           : QStringLiteral("Automatique · ") + calculee->nom);
    // In automatic mode the draft may still hold a computed machine. Selecting it by id would make
    // it look imposed, so the list stays on entry 0.
    selectionner(_machine, b.machineImposee ? donneeDe(b.machine).value_or(QVariant()) : QVariant());
    _machine->setEnabled(d.modifiable);
    poser(_aideMachine, b.machineImposee
                            ? std::optional<QString>(QStringLiteral("Imposée : la laize est choisie pour cette machine"))
                            : std::nullopt);

    // The warning needs a known width on both sides; if one is missing it stays hidden. The limit
    // itself is accepted: 160 for a maximum of 160 shows nothing, 161 shows the warning.
    const bool tropLarge = b.matiere && b.matiere->laize_cm && calculee && calculee->laize_max_cm
                           && *b.matiere->laize_cm > *calculee->laize_max_cm;
    _alerteLaize->setVisible(tropLarge);

    _finitions->definirChoisis(b.finitions);
    _finitions->definirActif(d.modifiable);
    // The nested block does not refresh itself, so it depends on this call and gets the same flags
    // as the card.
    _sousTraitance->actualiser(d);

    // Résumé.
    QString resume;
    // While the dimensions are still to be specified, no surface is computed, which avoids showing
    // a figure drawn from blank fields.
    if (b.aDetailler()) {
        resume = QStringLiteral("Dimensions à préciser au brief");
    } else {
        const std::optional<long long> quantite = b.quantiteLue();
        const double surface = Calculs::surface(Format::lire(b.largeur), Format::lire(b.hauteur), quantite);
        // The label is in rich text, so formatted numbers are escaped before being placed between
        // the tags.
        resume = QStringLiteral("Surface <b>") + Format::nombre(surface).toHtmlEscaped() + QStringLiteral(" m²</b>");
    }
    if (b.besoinMatiere)
        resume += QStringLiteral(" · Matière <b>≈ ") + Format::nombre(b.besoinMatiere).toHtmlEscaped()
                  + QStringLiteral(" ml</b>");
    if (b.besoinPlaques)
        resume += QStringLiteral(" · Plaques <b>≈ ") + Format::nombre(b.besoinPlaques).toHtmlEscaped()
                  + QStringLiteral("</b>");
    if (_resume->text() != resume)
        _resume->setText(resume);
}

} // namespace formulaire
