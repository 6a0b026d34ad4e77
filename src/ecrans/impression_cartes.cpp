// Les cartes de l'écran d'impression : à imprimer, à recevoir, imprimée ; le champ au demi et
// l'en-tête de l'avancement.

#include "ecrans/impression_p.h"

#include "outils/finitions.h"
#include "outils/format.h"
#include "theme.h"
#include "widgets/chrome.h"
#include "widgets/sections_travail.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

using modeles::ElementTravail;
using modeles::Travail;

namespace impression {

namespace {

// La case d'un exemplaire : toute la ligne se touche, pas seulement la case et son texte.
class CaseLigne : public QCheckBox
{
public:
    using QCheckBox::QCheckBox;

protected:
    // Qt asks this before accepting a press. The base version accepts the indicator and its label,
    // so a press on the blank part to their right would do nothing.
    bool hitButton(const QPoint &position) const override { return rect().contains(position); }
};

// Builds a label without a parent: the caller must put it in a layout, which gives it one. Plain
// text is forced so that a designation or a client's title containing "<" shows as typed instead
// of being read as markup.
QLabel *texte(const QString &contenu, int taille = 14, const QColor &couleur = couleurs::texteFonce,
              QFont::Weight graisse = QFont::Normal)
{
    auto *libelle = new QLabel(contenu);
    libelle->setTextFormat(Qt::PlainText);
    libelle->setWordWrap(true);
    libelle->setFont(policeOrvane(taille, graisse));
    teinter(libelle, couleur);
    return libelle;
}

// Une carte se pose à 16 des bords de la colonne : elle garde cette marge en elle-même, pour
// rester la même vue d'une relecture à l'autre.
constexpr int marge = 16;

// Le fond blanc d'une carte et sa bordure.
void peindreCarte(QWidget *carte, bool premiere)
{
    QPainter peintre(carte);
    peintre.setRenderHint(QPainter::Antialiasing);
    // The thicker, coloured border marks the first card, and the inset below follows the
    // thickness.
    const qreal trait = premiere ? 1.5 : 1.0;
    peintre.setPen(QPen(premiere ? couleurs::primaire : couleurs::regle, trait));
    peintre.setBrush(Qt::white);
    // The pen straddles the line it draws, so the rectangle moves in by half its width. With 1.5
    // the left line is centred at 16.75 and covers 16 to 17.5; without the inset, the top and
    // bottom lines would be half cut off by the widget's edge.
    peintre.drawRect(QRectF(carte->rect()).adjusted(marge + trait / 2, trait / 2, -marge - trait / 2, -trait / 2));
}

// The number of copies is added from 2 up: a single copy shows its dimensions alone, while 3
// copies end with " × 3".
QString dimensionsEtQuantite(const ElementTravail &e)
{
    QString texte = Format::dimensions(e.largeur_cm, e.hauteur_cm);
    if (e.quantite >= 2)
        texte += QStringLiteral(" × ") + QString::number(e.quantite);
    return texte;
}

QString numeroTitre(int numero, const ElementTravail &e)
{
    return QString::number(numero) + QStringLiteral(". ") + e.designation;
}

// Falls back to "ml" both when the element has no material detail and when the material's unit is
// blank, so the field labels never show empty brackets.
QString uniteDe(const ElementTravail &e)
{
    return e.matiere_detail && !e.matiere_detail->unite.isEmpty() ? e.matiere_detail->unite : QStringLiteral("ml");
}

} // namespace

// Collects the pieces in reading order, then joins those that are not empty with " · ". The point
// of sale is optional and comes first when given.
QString detailAImprimer(const ElementTravail &e, const std::optional<QString> &pointDeVente)
{
    QStringList morceaux;
    if (pointDeVente)
        morceaux.append(*pointDeVente);
    morceaux.append(dimensionsEtQuantite(e));
    if (e.matiere_detail)
        morceaux.append(e.matiere_detail->designation);
    if (e.sans_impression)
        morceaux.append(QStringLiteral("non imprimée"));
    if (e.sous_traitee)
        morceaux.append(QStringLiteral("sous-traitée")
                        + (e.sous_traitant_nom.isEmpty() ? QString() : QStringLiteral(" chez ") + e.sous_traitant_nom));
    // The finishes form one piece of their own, joined with " + ", so that they stay grouped
    // between two " · ".
    if (!e.finitions.isEmpty()) {
        QStringList finitions;
        // A code missing from the table of labels is shown as it is, so an unlisted finish stays
        // visible on the card. The subcontracted mark is decided code by code, since one element
        // can mix both kinds.
        for (const QString &code : e.finitions)
            finitions.append(libellesFinitions().value(code, code)
                             + (e.finitions_sous_traitees.contains(code) ? QStringLiteral(" (sous-traitée)") : QString()));
        morceaux.append(finitions.join(QStringLiteral(" + ")));
    }
    if (e.ajoute_a_l_impression)
        morceaux.append(QStringLiteral("ajouté à l’impression"));
    // A null QString equals any empty string, so this also drops pieces that were present but
    // blank, such as an empty point of sale. Without it the line would contain two separators in a
    // row.
    morceaux.removeAll(QString());
    return morceaux.join(QStringLiteral(" · "));
}

// Same assembly as detailAImprimer, for a finished element: the finishes give way to what was
// consumed, who marked it and at what time.
QString detailImprime(const ElementTravail &e, const std::optional<QString> &pointDeVente)
{
    QStringList morceaux;
    if (pointDeVente)
        morceaux.append(*pointDeVente);
    morceaux.append(dimensionsEtQuantite(e));
    if (e.matiere_detail)
        morceaux.append(e.matiere_detail->designation);
    if (e.sous_traitee)
        morceaux.append(QStringLiteral("reçue du sous-traitant")
                        + (e.sous_traitant_nom.isEmpty() ? QString() : u' ' + e.sous_traitant_nom));
    // Waste is written only as an addition to a known consumption. With 3.5 consumed and a waste
    // of 0 or none, the piece stops after the consumption; with a waste of 0.5 the second part
    // follows.
    if (e.consommation) {
        QString conso = Format::nombre(*e.consommation) + QStringLiteral(" ml");
        if (e.gache.value_or(0) > 0)
            conso += QStringLiteral(" + ") + Format::nombre(*e.gache) + QStringLiteral(" ml de gâche");
        morceaux.append(conso);
    }
    // Name and time are each optional. If both are missing the join gives an empty string, which
    // the removal below takes out.
    QStringList qui;
    if (e.imprime_par && !e.imprime_par->nom.isEmpty())
        qui.append(e.imprime_par->nom);
    if (e.imprime_le)
        qui.append(Format::heure(*e.imprime_le));
    morceaux.append(qui.join(QStringLiteral(", ")));
    morceaux.removeAll(QString());
    return morceaux.join(QStringLiteral(" · "));
}

// ---------------------------------------------------------------------------
// En-tête

EnTeteImpression::EnTeteImpression(QWidget *parent) : QWidget(parent)
{
    _colonne = new QVBoxLayout(this);
    _colonne->setContentsMargins(16, 0, 16, 0);
    _colonne->setSpacing(6);
    auto *ligne = new QHBoxLayout;
    ligne->setSpacing(8);
    _urgent = new Etiquette(QStringLiteral("urgent"), TonEtiquette::danger);
    _urgent->setObjectName(QStringLiteral("urgent"));
    _livraison = texte(QString(), 13);
    _livraison->setObjectName(QStringLiteral("livraison"));
    ligne->addWidget(_urgent);
    ligne->addWidget(_livraison);
    ligne->addStretch(1);
    _colonne->addLayout(ligne);
    _titre = texte(QString(), 22, couleurs::texteFonce, QFont::Medium);
    _titre->setObjectName(QStringLiteral("titre"));
    _colonne->addWidget(_titre);
    _avancement = texte(QString(), 14, couleurs::texteGris);
    _avancement->setObjectName(QStringLiteral("avancement"));
    _colonne->addWidget(_avancement);
    _jauge = new Jauge(0, 6, couleurs::accent);
    _jauge->setObjectName(QStringLiteral("jauge"));
    _colonne->addWidget(_jauge);
}

// Can be called again for each new state of the job: the labels and the gauge made by the
// constructor are refilled in place, whereas the time estimate is rebuilt.
void EnTeteImpression::maj(const Travail &travail)
{
    _urgent->setVisible(travail.urgent());
    _livraison->setVisible(travail.date_livraison.has_value());
    if (travail.date_livraison) {
        _livraison->setText(QStringLiteral("livraison ") + Format::jour(*travail.date_livraison));
        teinter(_livraison, travail.urgent() || travail.en_retard ? couleurs::rouge : couleurs::texteGris);
    }
    _titre->setText(travail.titre);
    _avancement->setText(EcranImpression::ligneAvancement(travail));
    // An element counts as printed once it has a print time, whatever its number of copies: the
    // gauge moves by elements, not by copies.
    qsizetype imprimes = 0;
    for (const ElementTravail &e : travail.elements)
        imprimes += e.imprime_le ? 1 : 0;
    const qsizetype total = travail.elements.size();
    // A job without elements gives 0 instead of a division by zero. The conversion to double
    // matters too: 1 of 3 must give 0.33, where an integer division would give 0.
    _jauge->definirFraction(total ? double(imprimes) / double(total) : 0.0);
    // Le temps estimé ne tient aucun état : il est refait avec le travail.
    delete _temps;
    // The estimate is shown while something remains to print. With 3 of 3 printed, or with no
    // element at all, the comparison fails and no widget is added.
    if (travail.temps_impression && !travail.temps_impression->par_machine.isEmpty() && imprimes < total) {
        _temps = new TempsImpressionEstime(*travail.temps_impression, imprimes > 0);
        _temps->setObjectName(QStringLiteral("tempsImpression"));
        _colonne->addWidget(_temps);
    }
}

// ---------------------------------------------------------------------------
// Champ au demi

Pas::Pas(const QString &libelle, std::optional<QString> indice, double valeur, std::function<void(double)> changement,
         bool actif, QWidget *parent)
    : QWidget(parent), _valeur(valeur), _actif(actif), _changement(std::move(changement))
{
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(6);
    _libelle = new QLabel;
    // Rich text is needed for the grey hint after the label, so whatever goes in must be escaped,
    // as definir does.
    _libelle->setTextFormat(Qt::RichText);
    _libelle->setFont(policeOrvane(13, QFont::Medium));
    colonne->addWidget(_libelle);
    auto *ligne = new QHBoxLayout;
    ligne->setSpacing(8);
    _moins = boutonContour(QStringLiteral("−"));
    _moins->setObjectName(QStringLiteral("moins"));
    _moins->setAccessibleName(QStringLiteral("Diminuer de 0,5"));
    _plus = boutonContour(QStringLiteral("+"));
    _plus->setObjectName(QStringLiteral("plus"));
    _plus->setAccessibleName(QStringLiteral("Augmenter de 0,5"));
    for (QPushButton *b : {_moins, _plus}) {
        b->setFixedSize(52, 48);
        // Des boutons carrés : sans la marge intérieure des boutons larges.
        b->setStyleSheet(QStringLiteral("padding: 0; font-size: 24px;"));
    }
    _champ = new QLineEdit(Format::nombre(valeur));
    _champ->setObjectName(QStringLiteral("champ"));
    _champ->setAlignment(Qt::AlignCenter);
    // This only guides an on-screen keyboard; letters can still be typed on a physical one, hence
    // the check when the text is read.
    _champ->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    _champ->setMinimumHeight(48);
    ligne->addWidget(_moins);
    ligne->addWidget(_champ, 1);
    ligne->addWidget(_plus);
    colonne->addLayout(ligne);

    // The button reports the value it asks for and changes neither _valeur nor the field. The new
    // value comes back through definir; if the receiver did not call it, a second press would ask
    // for the same value again.
    connect(_moins, &QPushButton::clicked, this, [this] {
        if (_changement)
            _changement(pas(_valeur, -0.5));
    });
    connect(_plus, &QPushButton::clicked, this, [this] {
        if (_changement)
            _changement(pas(_valeur, 0.5));
    });
    // textEdited fires for the user's typing but not for setText, so the rewriting done by definir
    // cannot loop back here. Text that cannot be read as a number, or a negative one, is not
    // reported and the last value stands.
    connect(_champ, &QLineEdit::textEdited, this, [this](const QString &saisi) {
        const std::optional<double> lu = Format::lire(saisi);
        if (lu && *lu >= 0 && _changement)
            _changement(*lu);
    });
    // Fills the label, still blank at this point, and sets which controls are enabled.
    definir(libelle, std::move(indice), valeur, actif);
}

double Pas::pas(double valeur, double ecart)
{
    const double resultat = std::round((valeur + ecart) * 10.0) / 10.0;
    return resultat < 0 ? 0.0 : resultat;
}

// The way in for a value decided outside the field. It does not call _changement, so the owner can
// call it from within that callback.
void Pas::definir(const QString &libelle, std::optional<QString> indice, double valeur, bool actif)
{
    _valeur = valeur;
    _actif = actif;
    QString html = libelle.toHtmlEscaped();
    if (indice)
        html += QStringLiteral(" · <span style=\"color:%1; font-weight:normal\">%2</span>")
                    .arg(couleurs::texteGris.name(), indice->toHtmlEscaped());
    _libelle->setText(html);
    // Ce qui est tapé reste tant que le champ a le focus.
    if (!_champ->hasFocus()) {
        // Numbers are compared, not texts: a field that already reads as the right value keeps the
        // way it was typed. Unreadable text is replaced once the focus has gone.
        const std::optional<double> lu = Format::lire(_champ->text());
        if (!lu || *lu != valeur)
            _champ->setText(Format::nombre(valeur));
    }
    _actualiser();
}

void Pas::_actualiser()
{
    _champ->setEnabled(_actif);
    // Decreasing stops at 0, the lowest value pas can return; increasing has no upper limit.
    _moins->setEnabled(_actif && _valeur > 0);
    _plus->setEnabled(_actif);
}

// ---------------------------------------------------------------------------
// Carte à imprimer

ElementAImprimer::ElementAImprimer(EntreesAImprimer entrees, Rappels rappels, QWidget *parent)
    : QWidget(parent), _entrees(std::move(entrees)), _rappels(std::move(rappels))
{
    setObjectName(QStringLiteral("elementAImprimer"));
    _construire();
    // maj takes its argument by value, so this passes a copy and the move into _entrees inside it
    // does not move the member onto itself.
    maj(_entrees);
}

// The card's shape is chosen here once: subcontracted or printed here, box or counter. maj only
// refills it, so an element that changes from one kind to the other, or goes from 1 copy to 2,
// needs a new card.
void ElementAImprimer::_construire()
{
    // Remembered for maj, which must follow the widgets that were really built even if later
    // entries differ.
    _recue = _entrees.element.sous_traitee;
    auto *colonne = new QVBoxLayout(this);
    // The first 16 lie outside the border drawn by peindreCarte, the other 16 between the border
    // and the content.
    colonne->setContentsMargins(marge + 16, 14, marge + 16, 14);
    colonne->setSpacing(10);
    _entete = texte(QString(), 12, couleurs::texteGris, QFont::Medium);
    _entete->setObjectName(QStringLiteral("entete"));
    colonne->addWidget(_entete);
    _titre = texte(QString(), _recue ? 16 : 18, couleurs::texteFonce, QFont::Medium);
    _titre->setObjectName(QStringLiteral("titre"));
    colonne->addWidget(_titre);
    _detail = texte(QString(), 13, couleurs::texteGris);
    _detail->setObjectName(QStringLiteral("detail"));
    colonne->addWidget(_detail);
    _fichier = texte(QString(), 13, couleurs::texteGris);
    _fichier->setObjectName(QStringLiteral("fichier"));
    colonne->addWidget(_fichier);

    if (!_recue) {
        _ligneMachine = new QWidget;
        auto *ligne = new QHBoxLayout(_ligneMachine);
        ligne->setContentsMargins(0, 0, 0, 0);
        // An empty badge holds the place until maj swaps it for one with the machine's name.
        _machine = new Pastille(QString());
        ligne->addWidget(_machine);
        ligne->addStretch(1);
        _matiere = boutonTexte(QStringLiteral("Changer de matière"));
        _matiere->setObjectName(QStringLiteral("changerMatiere"));
        _matiere->setIcon(iconeOrvane(QStringLiteral("swap_horiz"), couleurs::primaire));
        connect(_matiere, &QPushButton::clicked, this, [this] {
            // Checked at the moment of the click against the latest entries, not those the card
            // was built with.
            if (_rappels.changerMatiere && _entrees.changementOffert)
                _rappels.changerMatiere();
        });
        ligne->addWidget(_matiere);
        colonne->addWidget(_ligneMachine);

        // Below 2 copies a box is enough and stands for a count of 0 or 1. Exactly one of _case
        // and _compteur is created, and maj relies on that to choose between them.
        if (_entrees.element.quantite < 2) {
            _case = new CaseLigne(QStringLiteral("Imprimé (1 exemplaire)"));
            _case->setObjectName(QStringLiteral("caseImprime"));
            // Le compte vient de l'écran : la case suit ce qu'il redonne.
            connect(_case, &QCheckBox::clicked, this, [this](bool coche) {
                if (_rappels.compte)
                    _rappels.compte(coche ? 1 : 0);
                // Qt has already toggled the box when this runs. If the callback left the count at
                // 0, a fresh tick is taken off again. setChecked does not emit clicked, so the
                // handler is not re-entered.
                _case->setChecked(_entrees.compte > 0);
            });
            colonne->addWidget(_case);
        } else {
            _libelleCompteur = texte(QStringLiteral("Exemplaires imprimés"), 13, couleurs::texteFonce, QFont::Medium);
            colonne->addWidget(_libelleCompteur);
            _compteur = new Compteur(_entrees.compte, int(_entrees.element.quantite), [this](int n) {
                if (_rappels.compte)
                    _rappels.compte(n);
            });
            _compteur->setObjectName(QStringLiteral("compteur"));
            colonne->addWidget(_compteur);
        }
        // Label, value and enabled state are placeholders here: the constructor calls maj right
        // after, which sets the real ones.
        _consommation = new Pas(QString(), std::nullopt, 0, [this](double v) {
            if (_rappels.consommation)
                _rappels.consommation(v);
        }, false);
        _consommation->setObjectName(QStringLiteral("consommation"));
        colonne->addWidget(_consommation);
        _gache = new Pas(QString(), std::nullopt, 0, [this](double v) {
            if (_rappels.gache)
                _rappels.gache(v);
        }, false);
        _gache->setObjectName(QStringLiteral("gache"));
        colonne->addWidget(_gache);
        _projection = new QLabel;
        _projection->setObjectName(QStringLiteral("projection"));
        _projection->setTextFormat(Qt::RichText);
        _projection->setWordWrap(true);
        _projection->setFont(policeOrvane(13));
        colonne->addWidget(_projection);
    }
    _principal = boutonRempli(QString());
    _principal->setObjectName(QStringLiteral("marquer"));
    connect(_principal, &QPushButton::clicked, this, [this] {
        if (_rappels.marquer)
            _rappels.marquer();
    });
    colonne->addWidget(_principal);
}

// Refreshes the card in place from a full set of entries. Everything shown derives from _entrees,
// including the border, which paintEvent reads later.
void ElementAImprimer::maj(EntreesAImprimer entrees)
{
    _entrees = std::move(entrees);
    const ElementTravail &e = _entrees.element;
    _titre->setText(numeroTitre(_entrees.numero, e));
    _detail->setText(detailAImprimer(e, _entrees.pointDeVente));
    _fichier->setText(QStringLiteral("Fichier : ") + e.fichier);
    _fichier->setVisible(!e.fichier.isEmpty());
    // A subcontracted card must stop here: the machine row, the counter, the two fields and the
    // projection were never created for it. Its button has no count to wait for, as the whole
    // quantity is received at once; 5 copies give "(5 ex.)".
    if (_recue) {
        _entete->setText(QStringLiteral("à recevoir du sous-traitant"));
        _principal->setText(e.quantite < 2 ? QStringLiteral("✓ Reçue du sous-traitant")
                                           : QStringLiteral("✓ Reçue du sous-traitant (") + QString::number(e.quantite)
                                                 + QStringLiteral(" ex.)"));
        _principal->setEnabled(_entrees.actif);
        update();
        return;
    }
    _entete->setText(_entrees.premiere ? QStringLiteral("à imprimer maintenant") : QStringLiteral("à imprimer ensuite"));
    const bool machine = e.machine_nom_court && !e.machine_nom_court->isEmpty();
    // The row stays as long as it has a badge or a button to show; hiding it whole avoids an empty
    // gap in the column.
    _ligneMachine->setVisible(machine || _entrees.changementOffert);
    if (machine) {
        // Deleting the old badge also takes it out of the layout. The new one goes back to index
        // 0, before the stretch and the button, to keep its place on the left.
        delete _machine;
        _machine = new Pastille(*e.machine_nom_court);
        _machine->setObjectName(QStringLiteral("machine"));
        static_cast<QHBoxLayout *>(_ligneMachine->layout())->insertWidget(0, _machine);
    }
    _machine->setVisible(machine);
    _matiere->setVisible(_entrees.changementOffert);

    if (_case) {
        _case->setChecked(_entrees.compte > 0);
        _case->setEnabled(_entrees.actif);
    } else {
        _compteur->definir(_entrees.compte, int(e.quantite), _entrees.actif);
    }
    const QString unite = uniteDe(e);
    // The estimate appears as a hint only when the need is known; the field's value comes
    // separately from the entries.
    _consommation->definir(QStringLiteral("Matière consommée (") + unite + u')',
                           e.besoin_matiere ? std::optional<QString>(QStringLiteral("estimé ") + Format::nombre(*e.besoin_matiere))
                                            : std::nullopt,
                           _entrees.consommation, _entrees.actif);
    _gache->definir(QStringLiteral("Gâche (") + unite + u')', std::nullopt, _entrees.gache, _entrees.actif);
    _projection->setVisible(e.matiere_detail.has_value());
    if (e.matiere_detail) {
        const modeles::ArticleCourt &m = *e.matiere_detail;
        // A preview of the stock, nothing is stored. With 20 in stock, 3.5 consumed and 0.5 wasted
        // it shows 16; with 3 in stock it shows -1, in red, and does not block the button.
        const double reste = m.stock - _entrees.consommation - _entrees.gache;
        // The values are given to a single arg call, which replaces them in one pass: a "%2"
        // inside a designation is left alone, which chained calls would not guarantee. The
        // designation and quantities are escaped because the label reads markup.
        _projection->setText(QStringLiteral("<span style=\"color:%1\">%2</span><b style=\"color:%1\">%3</b>"
                                            "<span style=\"color:%1\"> → </span><b style=\"color:%4\">%5</b>")
                                 .arg(couleurs::texteFonce.name(),
                                      QString(QStringLiteral("Stock ") + m.designation + QStringLiteral(" : ")).toHtmlEscaped(),
                                      Format::quantite(m.stock, m.unite).toHtmlEscaped(),
                                      (reste < 0 ? couleurs::rouge : couleurs::texteFonce).name(),
                                      Format::quantite(reste, m.unite).toHtmlEscaped()));
    }
    // The button opens when no copy is left. For 5 copies with 3 counted, 2 remain and it
    // announces them while disabled; at 5 counted it becomes the marking button. A count above the
    // quantity gives a negative number and is treated as complete.
    const qint64 restants = e.quantite - _entrees.compte;
    if (restants < 1) {
        _principal->setText(QStringLiteral("✓ Marquer imprimé"));
        _principal->setEnabled(_entrees.actif);
    } else {
        _principal->setText(QStringLiteral("Encore ") + Format::pluriel(restants, QStringLiteral("exemplaire"))
                            + QStringLiteral(" à imprimer"));
        _principal->setEnabled(false);
    }
    // The border depends on _entrees.premiere, which may change while no label does, so the
    // repaint is requested explicitly.
    update();
}

void ElementAImprimer::paintEvent(QPaintEvent *)
{
    peindreCarte(this, _entrees.premiere);
}

// ---------------------------------------------------------------------------
// Carte imprimée

ElementImprime::ElementImprime(const ElementTravail &element, int numero, std::optional<QString> pointDeVente,
                               std::function<void()> annuler, QWidget *parent)
    : QWidget(parent), _element(element), _annuler(std::move(annuler))
{
    setObjectName(QStringLiteral("elementImprime"));
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(marge + 16, 12, marge + 8, 12);
    colonne->setSpacing(6);
    auto *ligne = new QHBoxLayout;
    ligne->setSpacing(8);
    _titre = texte(QString(), 15, couleurs::texteFonce, QFont::Medium);
    _titre->setObjectName(QStringLiteral("titre"));
    ligne->addWidget(_titre, 1);
    // A fixed host keeps the tag's place in the row, so maj can replace the tag without touching
    // the title or the menu button.
    _etiquetteHote = new QWidget;
    auto *hote = new QHBoxLayout(_etiquetteHote);
    hote->setContentsMargins(0, 0, 0, 0);
    ligne->addWidget(_etiquetteHote);
    _options = new QToolButton;
    _options->setObjectName(QStringLiteral("options"));
    _options->setToolTip(QStringLiteral("Options"));
    _options->setAccessibleName(QStringLiteral("Options"));
    _options->setIcon(iconeOrvane(QStringLiteral("more_vert"), couleurs::texteGris));
    _options->setIconSize(QSize(22, 22));
    _options->setAutoRaise(true);
    // The menu opens on a plain press; the default mode would need the button to be held down, as
    // it has no action of its own.
    _options->setPopupMode(QToolButton::InstantPopup);
    // setMenu does not take ownership, so it is this parent that destroys the menu along with the
    // button.
    auto *menu = new QMenu(_options);
    QAction *annulerAction = menu->addAction(QString());
    annulerAction->setObjectName(QStringLiteral("annuler"));
    connect(annulerAction, &QAction::triggered, this, [this] {
        if (_annuler)
            _annuler();
    });
    _options->setMenu(menu);
    ligne->addWidget(_options);
    colonne->addLayout(ligne);
    _detail = texte(QString(), 13, couleurs::texteGris);
    _detail->setObjectName(QStringLiteral("detail"));
    colonne->addWidget(_detail);
    // Tests the member, since the annuler parameter has been moved from. Without a callback the
    // options button starts hidden.
    maj(element, numero, std::move(pointDeVente), static_cast<bool>(_annuler));
}

QString ElementImprime::texteAnnuler() const
{
    return _element.sous_traitee ? QStringLiteral("Annuler la réception") : QStringLiteral("Annuler l’impression");
}

// Refreshes the card in place. The cancel callback stays the one given at construction; annulable
// only shows or hides the button leading to it.
void ElementImprime::maj(const ElementTravail &element, int numero, std::optional<QString> pointDeVente, bool annulable)
{
    // Must come before texteAnnuler is called below, which reads _element to choose between
    // cancelling a reception and cancelling a print.
    _element = element;
    _titre->setText(numeroTitre(numero, element));
    // Adding the tag to the host's layout makes it the host's child, which is how the next call
    // finds it here. On the first call there is nothing to delete.
    qDeleteAll(_etiquetteHote->findChildren<Etiquette *>(Qt::FindDirectChildrenOnly));
    const QString quantite = QString::number(element.quantite);
    // The quantity is used on both sides because a card of this kind stands for a finished
    // element: 3 copies read "✓ 3 / 3".
    auto *etiquette = new Etiquette(QStringLiteral("✓ ") + quantite + QStringLiteral(" / ") + quantite, TonEtiquette::succes);
    etiquette->setObjectName(QStringLiteral("etiquette"));
    _etiquetteHote->layout()->addWidget(etiquette);
    _detail->setText(detailImprime(element, pointDeVente));
    _options->setVisible(annulable);
    // Relies on the cancel action being the first in the menu; an action inserted before it would
    // receive this text instead.
    _options->menu()->actions().first()->setText(texteAnnuler());
}

void ElementImprime::paintEvent(QPaintEvent *)
{
    // A printed card never takes the highlighted border, which is kept for the first card to
    // print.
    peindreCarte(this, false);
}

} // namespace impression
