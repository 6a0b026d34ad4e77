// Les types de matière : la liste, l'éditeur d'un type avec ses lignes de format, et
// l'onglet qui les pose côte à côte au bureau.

#include "ecrans/stock_parametrage.h"

#include "api/orvane.h"
#include "outils/format.h"
#include "theme.h"
#include "widgets/champs.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"
#include "widgets/communs_ecrans.h"
#include "widgets/disposition_flux.h"
#include "widgets/navigateur.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

using modeles::FormatArticle;
using modeles::TypeMatiere;

// Lists the material types, edits one with its format lines, and turns the edit into a request
// body. ParametrageStock loads the types through its Chargeur, then sets the list beside an
// EditeurType when wide, or opens the editor on its own page when narrow. In the editor, _forme
// and _formats hold the state and _construire redraws the cards from them. After a save or a
// removal the editor awaits its Apres callback, which leads to ParametrageStock::enregistre:
// reload types, reload articles, set the selection. _occupe must be raised before a request and
// followed by _construire, which locks the fields.
Q_LOGGING_CATEGORY(lcTypes, "orvane.stock.types")

namespace {

// These shapes have no sizes: their cards show a threshold and no remove button, and corps accepts
// them without a format line.
bool aLUnite(const QString &forme)
{
    return forme == u"encre" || forme == u"unite";
}

struct Forme {
    QString code;
    QString libelle;
    // Must keep the same number and order as membres for the same code, because _construire pairs
    // the two lists by index.
    QList<std::pair<QString, QString>> champs; // libellé et suffixe ; « {unite} » pour l'unité
    QString titre;
    QString aide;
};

const QList<Forme> &lesFormes()
{
    // Static, since formeDe hands out references into it. The order is that of the choice buttons,
    // and the first entry serves as the fallback.
    static const QList<Forme> liste{
        {QStringLiteral("rouleau"), QStringLiteral("Rouleaux (laize × métrage)"),
         {{QStringLiteral("laize"), QStringLiteral("cm")}, {QStringLiteral("métrage"), QStringLiteral("m")},
          {QStringLiteral("seuil"), QStringLiteral("ml")}},
         QStringLiteral("laizes et métrages"),
         QStringLiteral("Chaque laize devient un article de stock. Le métrage sert à la réception : 2 rouleaux = 2 × "
                        "le métrage.")},
        {QStringLiteral("metre"), QStringLiteral("Au mètre linéaire (laize)"),
         {{QStringLiteral("laize"), QStringLiteral("cm")}, {QStringLiteral("seuil"), QStringLiteral("ml")}},
         QStringLiteral("laizes"),
         QStringLiteral("Chaque laize devient un article de stock, compté en mètres linéaires. Pas de rouleau : on "
                        "achète les mètres nécessaires, reçus en mètres.")},
        {QStringLiteral("plaque"), QStringLiteral("Plaques (dimensions)"),
         {{QStringLiteral("largeur"), QStringLiteral("cm")}, {QStringLiteral("hauteur"), QStringLiteral("cm")},
          {QStringLiteral("épaisseur"), QStringLiteral("mm")}, {QStringLiteral("seuil"), QStringLiteral("plaques")}},
         QStringLiteral("dimensions et épaisseurs"),
         QStringLiteral("Chaque format devient un article de stock, compté en plaques.")},
        {QStringLiteral("encre"), QStringLiteral("Encres et pièces des machines"),
         {{QStringLiteral("seuil d’alerte"), QStringLiteral("{unite}")}}, QStringLiteral("seuil d’alerte"),
         QStringLiteral("Article compté à l’unité. La production le retire du stock à chaque mise en machine "
                        "(cartouche ou tête changée, bouteille ou bidon versé), depuis la carte de la machine ou la "
                        "fiche de l’article.")},
        {QStringLiteral("unite"), QStringLiteral("Unités"), {{QStringLiteral("seuil d’alerte"), QStringLiteral("{unite}")}},
         QStringLiteral("seuil d’alerte"), QStringLiteral("Article compté à l’unité.")},
    };
    return liste;
}

const Forme &formeDe(const QString &code)
{
    for (const Forme &f : lesFormes())
        if (f.code == code)
            return f;
    // An unknown code gives the roll entry instead of failing, so callers can use the reference
    // without a test.
    return lesFormes().first();
}

// Les champs d'une ligne selon la forme : a, b, c puis le seuil.
QList<QString LigneFormat::*> membres(const QString &forme)
{
    // Pointers to members let _construire read and write the fields of any shape with one loop.
    // The meaning of a, b and c depends on the shape: laize and métrage for a roll, but width,
    // height and thickness for a plate.
    if (forme == u"rouleau")
        return {&LigneFormat::a, &LigneFormat::b, &LigneFormat::seuil};
    if (forme == u"metre")
        return {&LigneFormat::a, &LigneFormat::seuil};
    if (forme == u"plaque")
        return {&LigneFormat::a, &LigneFormat::b, &LigneFormat::c, &LigneFormat::seuil};
    return {&LigneFormat::seuil};
}

QString laizeMetres(double cm)
{
    // Centimetres in, metres out, with two decimals and a comma: 137 gives "1,37 m".
    return QString::number(cm / 100, 'f', 2).replace(u'.', u',') + QStringLiteral(" m");
}

// Une ligne de la liste des types : le nom sur son résumé, le chevron ; pleine quand choisie.
class LigneType : public QAbstractButton
{
public:
    LigneType(const QString &nom, const QString &resume, bool choisie, QWidget *parent = nullptr)
        : QAbstractButton(parent), _resume(resume), _choisie(choisie)
    {
        setText(nom);
        setObjectName(QStringLiteral("ligneType"));
        setAccessibleName(nom);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        // With the fixed vertical policy the row keeps the 60 pixels of sizeHint, while its width
        // follows the column.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    QString resume() const { return _resume; }
    bool choisie() const { return _choisie; }
    QSize sizeHint() const override { return {240, 60}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The chosen state wins over the hover state, so the selected row does not change colour
        // under the pointer.
        p.fillRect(rect(), _choisie ? couleurs::primaire : underMouse() ? couleurs::page : QColor(Qt::white));
        p.fillRect(QRect(0, height() - 1, width(), 1), couleurs::regle);
        // The 40 pixels on the right keep the text clear of the chevron, which is drawn from 36
        // pixels before the edge.
        const QRect texte = rect().adjusted(16, 10, -40, -10);
        const QFont nom = policeOrvane(15, QFont::Medium);
        p.setFont(nom);
        p.setPen(_choisie ? QColor(Qt::white) : couleurs::texteFonce);
        p.drawText(QRect(texte.left(), texte.top(), texte.width(), texte.height() / 2), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(nom).elidedText(text(), Qt::ElideRight, texte.width()));
        const QFont gris = policePixels(12.5);
        p.setFont(gris);
        p.setPen(_choisie ? couleurs::fondClair : couleurs::texteGris);
        p.drawText(QRect(texte.left(), texte.center().y(), texte.width(), texte.height() / 2),
                   Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(gris).elidedText(_resume, Qt::ElideRight, texte.width()));
        iconeOrvane(QStringLiteral("chevron_right"), _choisie ? QColor(Qt::white) : couleurs::texteGris)
            .paint(&p, QRect(width() - 36, (height() - 24) / 2, 24, 24));
        // This class paints everything itself, so keyboard focus has to be drawn here too, as a 3
        // pixel bar on the left.
        if (hasFocus())
            p.fillRect(QRect(0, 0, 3, height()), couleurs::accent);
    }
    void enterEvent(QEnterEvent *e) override
    {
        QAbstractButton::enterEvent(e);
        // The hover colour is read from underMouse while painting, so entering and leaving must
        // each ask for a repaint.
        update();
    }
    void leaveEvent(QEvent *e) override
    {
        QAbstractButton::leaveEvent(e);
        update();
    }

private:
    QString _resume;
    bool _choisie;
};

// La boîte de confirmation d'un retrait.
class DialogueRetrait : public QDialog
{
public:
    DialogueRetrait(const QString &nom, QWidget *parent) : QDialog(parent)
    {
        setObjectName(QStringLiteral("dialogueRetraitType"));
        const QString titreTexte = QStringLiteral("Retirer « ") + nom + QStringLiteral(" » ?");
        setWindowTitle(titreTexte);
        auto *colonne = new QVBoxLayout(this);
        colonne->setContentsMargins(24, 20, 24, 16);
        auto *titre = new QLabel(titreTexte);
        titre->setFont(policeOrvane(18, QFont::Medium));
        titre->setWordWrap(true);
        teinter(titre, couleurs::texteFonce);
        colonne->addWidget(titre);
        auto *texte = new QLabel(
            QStringLiteral("S’il a déjà servi (stock, travaux), il est seulement désactivé et reste dans l’historique."));
        texte->setWordWrap(true);
        colonne->addWidget(texte);
        auto *boutons = new QHBoxLayout;
        boutons->addStretch(1);
        auto *annuler = boutonTexte(QStringLiteral("Annuler"));
        auto *retirer = boutonTexte(QStringLiteral("Retirer"));
        retirer->setObjectName(QStringLiteral("confirmerRetrait"));
        boutons->addWidget(annuler);
        boutons->addWidget(retirer);
        colonne->addLayout(boutons);
        // The dialog removes nothing itself: it ends with a result code, and _supprimerType sends
        // the request when that code is Accepted.
        connect(annuler, &QPushButton::clicked, this, &QDialog::reject);
        connect(retirer, &QPushButton::clicked, this, &QDialog::accept);
    }
};

} // namespace

// ---------------------------------------------------------------------------
// Textes

QString resumeType(const TypeMatiere &type)
{
    const qint64 n = type.formats.size();
    if (type.forme == u"rouleau" || type.forme == u"metre") {
        QString texte = Format::pluriel(n, QStringLiteral("laize"))
                        + (type.forme == u"rouleau" ? QStringLiteral(" · rouleaux") : QStringLiteral(" · au mètre"));
        if (!type.imprimable)
            texte += QStringLiteral(" · non imprimable");
        return texte;
    }
    if (type.forme == u"plaque")
        return Format::pluriel(n, QStringLiteral("format")) + QStringLiteral(" · plaques");
    // For an ink without a machine and counted in "bouteille", this gives "sans machine · encre ou
    // pièce, par bouteille".
    if (type.forme == u"encre")
        return type.machine_nom.value_or(QStringLiteral("sans machine")) + QStringLiteral(" · encre ou pièce, par ")
               + type.unite;
    return QStringLiteral("à l’unité (") + type.unite + QLatin1Char(')');
}

QString texteDecimal(double valeur)
{
    // Seventeen significant digits are enough to restore any finite double. This text stays in use
    // when no try compares equal, as with NaN, which differs from itself.
    QString texte = QString::number(valeur, 'g', 17);
    // Le plus court texte qui se relit pareil.
    for (int precision = 1; precision <= 17; ++precision) {
        // For 0.125, one and two digits read back as another number and three digits give "0.125",
        // where the loop stops.
        const QString essai = QString::number(valeur, 'g', precision);
        if (essai.toDouble() == valeur) {
            texte = essai;
            break;
        }
    }
    // Keeps a whole number recognisable as a decimal: 5 becomes "5.0". An exponent already marks
    // it, so 100, found at one digit as "1e+02", is left alone.
    if (!texte.contains(u'.') && !texte.contains(u'e'))
        texte += QStringLiteral(".0");
    return texte;
}

LigneFormat LigneFormat::vide(const QString &forme)
{
    // The new line has no id, which tells it apart from a stored format when json writes it. The
    // roll length and the plate dimensions are starting values that the user can overwrite.
    LigneFormat l;
    if (forme == u"rouleau")
        l.b = QStringLiteral("50");
    if (forme == u"plaque") {
        l.a = QStringLiteral("122");
        l.b = QStringLiteral("244");
    }
    return l;
}

LigneFormat LigneFormat::depuis(const FormatArticle &format, const QString &forme)
{
    // Format::saisie garde trois décimales : une épaisseur de 0,125 mm reste 0,125.
    LigneFormat l;
    // Kept so that json sends it back and the stored format is updated.
    l.id = format.id;
    if (forme == u"plaque") {
        l.a = Format::saisie(format.largeur_cm);
        l.b = Format::saisie(format.hauteur_cm);
        l.c = Format::saisie(format.epaisseur_mm);
    } else {
        // This branch serves the other shapes as well. For "metre", b may receive a length here,
        // but membres gives it no field and json does not send it.
        l.a = Format::saisie(format.laize_cm);
        l.b = Format::saisie(format.metrage_m);
    }
    l.seuil = Format::saisie(format.seuil_alerte);
    return l;
}

Corps LigneFormat::json(const QString &forme) const
{
    Corps corps;
    // The key is left out for a line that has not been stored yet.
    if (id)
        corps.inserer(QStringLiteral("id"), *id);
    // A threshold that cannot be read is sent as 0, unlike a size, which is sent as null.
    const std::optional<double> s = Format::lire(seuil);
    if (s)
        corps.insererDecimal(QStringLiteral("seuil_alerte"), *s);
    else
        corps.inserer(QStringLiteral("seuil_alerte"), 0);
    // The key is present in both cases: "137" goes out as a decimal, unreadable text as an
    // explicit null.
    auto taille = [&corps](const QString &cle, const QString &texte) {
        if (const std::optional<double> v = Format::lire(texte))
            corps.insererDecimal(cle, *v);
        else
            corps.inserer(cle, QJsonValue(QJsonValue::Null));
    };
    // The keys follow the shape, so leftovers in unused members stay out. Inks and units match no
    // branch and send their threshold, with the id if there is one.
    if (forme == u"rouleau") {
        taille(QStringLiteral("laize_cm"), a);
        taille(QStringLiteral("metrage_m"), b);
    } else if (forme == u"metre") {
        taille(QStringLiteral("laize_cm"), a);
    } else if (forme == u"plaque") {
        taille(QStringLiteral("largeur_cm"), a);
        taille(QStringLiteral("hauteur_cm"), b);
        taille(QStringLiteral("epaisseur_mm"), c);
    }
    return corps;
}

QString LigneFormat::apercu(const QString &nom, const QString &forme) const
{
    const std::optional<double> A = Format::lire(a);
    const std::optional<double> B = Format::lire(b);
    const std::optional<double> C = Format::lire(c);
    if (forme == u"rouleau" || forme == u"metre") {
        // Without a readable width there is no size to show, so the preview falls back on the name
        // alone.
        if (!A)
            return nom;
        if (forme == u"metre")
            return nom + QStringLiteral(" · ") + laizeMetres(*A) + QStringLiteral(" (au mètre)");
        // A width of 137 and a length of 50 under the name "Bâche" give "Bâche · 1,37 m × 50 m".
        // While the length is unreadable, the text stops after the width.
        QString texte = nom + QStringLiteral(" · ") + laizeMetres(*A);
        if (B)
            texte += QStringLiteral(" × ") + Format::nombre(*B) + QStringLiteral(" m");
        return texte;
    }
    if (forme == u"plaque") {
        // A plate needs both dimensions before its size is shown. The thickness is optional and
        // goes right after the name, ahead of the dimensions.
        if (!A || !B)
            return nom;
        QString texte = nom;
        if (C)
            texte += QLatin1Char(' ') + Format::nombre(*C) + QStringLiteral(" mm");
        return texte + QStringLiteral(" · ") + Format::nombre(*A) + QStringLiteral(" × ") + Format::nombre(*B)
               + QStringLiteral(" cm");
    }
    return nom;
}

// ---------------------------------------------------------------------------
// Éditeur

EditeurType::EditeurType(Services services, std::optional<TypeMatiere> type, Apres apres, bool pleinePage,
                         QWidget *parent)
    : QWidget(parent), _services(services), _apres(std::move(apres)), _pleinePage(pleinePage)
{
    setObjectName(QStringLiteral("editeurType"));
    auto *dehors = new QVBoxLayout(this);
    dehors->setContentsMargins(0, 0, 0, 0);
    auto *defilement = new QScrollArea;
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    dehors->addWidget(defilement);
    auto *corps = new QWidget;
    defilement->setWidget(corps);
    auto *colonne = new QVBoxLayout(corps);
    colonne->setContentsMargins(20, 16, 20, 24);
    colonne->setSpacing(12);

    colonne->addWidget(new LegendeObligatoire);
    _nom = new QLineEdit;
    _nom->setObjectName(QStringLiteral("nomType"));
    colonne->addWidget(decorationChamp(_nom, QStringLiteral("Nom du type"),
                                       {.exemple = QStringLiteral("Ex. : Bâche laminée 440 g"), .obligatoire = true}));
    // La capitale en tête de phrase est une aide du clavier tactile : ici, le texte reste tel que tapé.
    connect(_nom, &QLineEdit::textEdited, this, [this] { _actualiserApercus(); });

    auto *legende = new QLabel(QStringLiteral("se gère en"));
    legende->setProperty("role", QStringLiteral("gris"));
    colonne->addWidget(legende);
    QList<std::pair<QString, QString>> choix;
    for (const Forme &f : lesFormes())
        choix.append({f.code, f.libelle});
    // _forme does not hold the type's shape yet at this point; _reprendre sets it at the end of
    // the constructor and _construire then selects the matching button.
    _formes = new BoutonsChoix<QString>(choix, {_forme}, [this](const QString &f) { changerForme(f); });
    colonne->addWidget(_formes);

    _blocImprimable = new QWidget;
    auto *ligneImprimable = new QHBoxLayout(_blocImprimable);
    ligneImprimable->setContentsMargins(0, 0, 0, 0);
    auto *texteImprimable = new QLabel(
        QStringLiteral("Matière d’impression (sinon proposée au brief comme matière non imprimée, sans machine)"));
    texteImprimable->setWordWrap(true);
    ligneImprimable->addWidget(texteImprimable, 1);
    _interrupteur = new QCheckBox;
    _interrupteur->setObjectName(QStringLiteral("imprimableType"));
    _interrupteur->setAccessibleName(texteImprimable->text());
    ligneImprimable->addWidget(_interrupteur);
    // toggled also fires when code calls setChecked, which is why _reprendre blocks this signal
    // while it copies the state in.
    connect(_interrupteur, &QCheckBox::toggled, this, [this](bool coche) { _imprimable = coche; });
    colonne->addWidget(_blocImprimable);

    _blocUnite = new QWidget;
    auto *colUnite = new QVBoxLayout(_blocUnite);
    colUnite->setContentsMargins(0, 0, 0, 0);
    _unite = new QLineEdit;
    _unite->setObjectName(QStringLiteral("uniteType"));
    auto *champUnite = decorationChamp(_unite, QStringLiteral("Unité (u, boîte, litre…)"));
    // The label is kept because its wording changes with the shape, in _construire.
    _libelleUnite = champUnite->libelle();
    colUnite->addWidget(champUnite);
    // textEdited reports typing and not setText. _reprendre can thus fill this field without
    // starting a rebuild while _formats still holds the old lines.
    connect(_unite, &QLineEdit::textEdited, this, [this] {
        // Le suffixe des seuils suit l'unité.
        _construire();
    });
    colonne->addWidget(_blocUnite);

    _blocMachine = new QWidget;
    auto *colMachine = new QVBoxLayout(_blocMachine);
    colMachine->setContentsMargins(0, 0, 0, 0);
    _listeMachines = new QComboBox;
    _listeMachines->setObjectName(QStringLiteral("machineType"));
    colMachine->addWidget(decorationChamp(_listeMachines, QStringLiteral("Machine")));
    // activated answers a choice by the user, not setCurrentIndex, so refilling the list in
    // _remplirMachines leaves _machine as it is.
    connect(_listeMachines, &QComboBox::activated, this, [this](int index) {
        const QVariant v = _listeMachines->itemData(index);
        // The first entry was added without data, so its QVariant is invalid and means no machine.
        _machine = v.isValid() ? std::optional<qint64>(v.toLongLong()) : std::nullopt;
    });
    colonne->addWidget(_blocMachine);

    _titreSection = new QLabel;
    _titreSection->setFont(policeTitreSection());
    _titreSection->setObjectName(QStringLiteral("titreFormats"));
    teinter(_titreSection, couleurs::texteGris);
    colonne->addWidget(_titreSection);
    _aideSection = new QLabel;
    _aideSection->setObjectName(QStringLiteral("aideFormats"));
    _aideSection->setWordWrap(true);
    teinter(_aideSection, couleurs::texteGris);
    colonne->addWidget(_aideSection);
    _lignes = new QVBoxLayout;
    _lignes->setSpacing(10);
    colonne->addLayout(_lignes);
    _ajouter = boutonContour(QString());
    _ajouter->setObjectName(QStringLiteral("ajouterFormat"));
    connect(_ajouter, &QPushButton::clicked, this, [this] { ajouterLigne(); });
    colonne->addWidget(_ajouter, 0, Qt::AlignLeft);
    colonne->addSpacing(8);
    _enregistrer = boutonRempli(QStringLiteral("Enregistrer"));
    _enregistrer->setObjectName(QStringLiteral("enregistrerType"));
    connect(_enregistrer, &QPushButton::clicked, this, [this] { _enregistrerType(this); });
    colonne->addWidget(_enregistrer);
    _retirer = boutonTexte(QStringLiteral("Retirer ce type du stock"));
    _retirer->setObjectName(QStringLiteral("retirerType"));
    connect(_retirer, &QPushButton::clicked, this, [this] { _supprimerType(this); });
    colonne->addWidget(_retirer, 0, Qt::AlignLeft);
    colonne->addStretch(1);

    // Has to stay last: it fills the widgets created above and calls _construire, which uses
    // nearly all of them.
    _reprendre(type);
}

void EditeurType::_reprendre(const std::optional<TypeMatiere> &type)
{
    // Runs at construction and again after a save. Without a type it prepares a new one: a
    // printable roll, unit "u", with one line.
    _type = type;
    _nom->setText(type ? type->nom : QString());
    // Set before the lines are read, because LigneFormat::depuis uses the shape to decide what a,
    // b and c hold.
    _forme = type ? type->forme : QStringLiteral("rouleau");
    _unite->setText(type ? type->unite : QStringLiteral("u"));
    _imprimable = type ? type->imprimable : true;
    _machine = type ? type->machine : std::nullopt;
    _formats.clear();
    if (type) {
        for (const FormatArticle &f : type->formats)
            _formats.append(LigneFormat::depuis(f, _forme));
    } else {
        _formats.append(LigneFormat::vide(QStringLiteral("rouleau")));
    }
    {
        const QSignalBlocker bloque(_interrupteur);
        _interrupteur->setChecked(_imprimable);
    }
    _remplirMachines();
    _construire();
}

void EditeurType::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The machines serve inks alone, so they are requested when an ink editor is first shown. A
    // change of shape in a visible editor is handled in changerForme.
    if (_forme == u"encre" && !_machinesDemandees)
        _chargerMachines(this);
}

QCoro::Task<> EditeurType::_chargerMachines(QPointer<EditeurType> editeur)
{
    // Raised before the wait so that a second call cannot start meanwhile. It stays up after a
    // failure, so this editor does not ask again.
    editeur->_machinesDemandees = true;
    Orvane *orvane = editeur->_services.orvane;
    try {
        QList<modeles::Machine> machines = co_await orvane->machinesActives();
        // The editor may have been destroyed during the request; nothing of it may be touched
        // before this test.
        if (!editeur)
            co_return;
        editeur->_machines = std::move(machines);
        // The selection is worked out again from _machine, so a choice made during the wait is
        // respected.
        editeur->_remplirMachines();
    } catch (...) {
        // Sans la liste, seule la première entrée reste : rien à dire.
        qCInfo(lcTypes) << "machines actives indisponibles";
    }
}

void EditeurType::_remplirMachines()
{
    _listeMachines->clear();
    _listeMachines->addItem(QStringLiteral("Aucune machine en particulier"));
    // Index 0 is the entry without a machine. Until the list has arrived it is the one displayed,
    // while _machine keeps the stored id for corps.
    int choisie = 0;
    if (_machines) {
        for (const modeles::Machine &m : *_machines) {
            _listeMachines->addItem(m.nom.isEmpty() ? m.nom_court : m.nom, m.id);
            if (_machine && m.id == *_machine)
                choisie = _listeMachines->count() - 1;
        }
    }
    _listeMachines->setCurrentIndex(choisie);
}

void EditeurType::changerForme(const QString &forme)
{
    // Choosing the current shape again must do nothing, since the lines below would otherwise be
    // replaced and the typed sizes lost.
    if (forme == _forme || _occupe)
        return;
    _forme = forme;
    // The old lines cannot be carried over, as a, b and c change meaning with the shape. Their ids
    // go too, so returning to the first shape starts from a blank line and not from the stored
    // formats.
    _formats = {LigneFormat::vide(forme)};
    // A hidden editor waits for showEvent, which makes the same request.
    if (forme == u"encre" && !_machinesDemandees && isVisible())
        _chargerMachines(this);
    _construire();
}

void EditeurType::ajouterLigne()
{
    _formats.append(LigneFormat::vide(_forme));
    // The rebuild loses no typed text, because the fields write into _formats as they change.
    _construire();
}

void EditeurType::retirer(int n)
{
    // The index comes from a card and arrives one event loop turn later, so the list may have
    // shrunk since the click.
    if (n < 0 || n >= _formats.size())
        return;
    _formats.removeAt(n);
    _construire();
}

QList<ChampNombre *> EditeurType::champsLigne(int n) const
{
    if (n < 0 || n >= _cartes.size())
        return {};
    // The fields are created with the card as parent, in the order of membres, so the direct
    // children are the line's inputs.
    return _cartes.at(n)->findChildren<ChampNombre *>(QString(), Qt::FindDirectChildrenOnly);
}

QLabel *EditeurType::apercuLigne(int n) const
{
    return n >= 0 && n < _cartes.size() ? _cartes.at(n)->findChild<QLabel *>(QStringLiteral("apercuFormat")) : nullptr;
}

QPushButton *EditeurType::retirerLigne(int n) const
{
    // Also null for inks and units, whose cards have no remove button.
    return n >= 0 && n < _cartes.size() ? _cartes.at(n)->findChild<QPushButton *>(QStringLiteral("retirerFormat"))
                                        : nullptr;
}

void EditeurType::_construire()
{
    // The one place where the widgets are matched to _forme, _formats, _type and _occupe. Code
    // that changes one of these must call it afterwards, or the screen keeps showing the old
    // state.
    const Forme &f = formeDe(_forme);
    const bool unite = aLUnite(_forme);
    _formes->definirChoisis({_forme});
    _formes->definirActif(!_occupe);
    // Hiding the switch does not reset it: the value comes back if the user returns to a roll, and
    // corps ignores it for the other shapes.
    _blocImprimable->setVisible(_forme == u"rouleau" || _forme == u"metre");
    _blocUnite->setVisible(unite);
    _libelleUnite->setText(_forme == u"encre" ? QStringLiteral("Unité (bouteille, bidon, cartouche, tête…)")
                                              : QStringLiteral("Unité (u, boîte, litre…)"));
    _blocMachine->setVisible(_forme == u"encre");
    _titreSection->setText(f.titre.toUpper());
    _aideSection->setText(f.aide);
    // A blank unit is shown as "u", the same fallback that corps sends.
    const QString uniteMontree = _unite->text().trimmed().isEmpty() ? QStringLiteral("u") : _unite->text().trimmed();

    // Les cartes des lignes sont refaites ; leurs textes viennent des lignes, gardées à chaque frappe.
    for (QWidget *carte : std::as_const(_cartes)) {
        _lignes->removeWidget(carte);
        // deleteLater keeps the old card alive until the event loop runs again, so it is hidden at
        // once to avoid showing beside its replacement.
        carte->hide();
        carte->deleteLater();
    }
    _cartes.clear();
    const QList<QString LigneFormat::*> champs = membres(_forme);
    for (int n = 0; n < _formats.size(); ++n) {
        auto *carte = new QFrame;
        carte->setObjectName(QStringLiteral("carteFormat"));
        carte->setStyleSheet(QStringLiteral("QFrame#carteFormat { background: white; border: 1px solid %1; }")
                                 .arg(couleurs::regle.name()));
        auto *colonne = new QVBoxLayout(carte);
        colonne->setContentsMargins(12, 12, 12, 10);
        auto *flux = new DispositionFlux(nullptr, 10, 10);
        colonne->addLayout(flux);
        for (int k = 0; k < champs.size(); ++k) {
            const auto membre = champs.at(k);
            // For an ink counted in "bidon", the "{unite}" mark becomes the suffix "bidon"; the
            // other suffixes are used as written in lesFormes.
            const QString suffixe = f.champs.at(k).second == u"{unite}" ? uniteMontree : f.champs.at(k).second;
            auto *champ = new ChampNombre({.libelle = f.champs.at(k).first,
                                           .suffixe = suffixe,
                                           .changement = [this, n, membre](const QString &texte) {
                                               // The captured index is right for this set of cards
                                               // alone, which is why adding or removing a line
                                               // rebuilds them all. The test covers an old card
                                               // that reports a change before it is deleted.
                                               if (n < _formats.size())
                                                   _formats[n].*membre = texte;
                                               _actualiserApercus();
                                           },
                                           .actif = !_occupe},
                                          carte);
            champ->definirTexte(_formats.at(n).*membre);
            champ->setFixedWidth(128);
            flux->addWidget(champ);
        }
        auto *bas = new QHBoxLayout;
        auto *apercu = new QLabel(carte);
        apercu->setObjectName(QStringLiteral("apercuFormat"));
        apercu->setWordWrap(true);
        teinter(apercu, couleurs::texteGris);
        bas->addWidget(apercu, 1);
        if (!unite) {
            auto *retirer = boutonTexte(QStringLiteral("Retirer"), carte);
            retirer->setObjectName(QStringLiteral("retirerFormat"));
            retirer->setEnabled(!_occupe);
            connect(retirer, &QPushButton::clicked, this, [this, n] {
                // Retiré au prochain tour : le bouton pressé appartient à la carte refaite.
                QTimer::singleShot(0, this, [this, n] { this->retirer(n); });
            });
            bas->addWidget(retirer);
        }
        colonne->addLayout(bas);
        _lignes->addWidget(carte);
        _cartes.append(carte);
    }
    if (unite) {
        _ajouter->setText(QStringLiteral("Indiquer un seuil"));
        _ajouter->setIcon({});
        // For these shapes the button is offered while there is no line at all, for instance with
        // a stored type that has no format. Once a threshold line exists, it disappears.
        _ajouter->setVisible(_formats.isEmpty());
    } else {
        _ajouter->setText(_forme == u"plaque" ? QStringLiteral("Ajouter un format de plaque")
                                              : QStringLiteral("Ajouter une laize"));
        _ajouter->setIcon(iconeOrvane(QStringLiteral("add"), couleurs::primaire));
        _ajouter->setVisible(true);
    }
    _ajouter->setEnabled(!_occupe);
    _enregistrer->setEnabled(!_occupe);
    // A type that has never been saved has nothing to remove on the other side.
    _retirer->setVisible(_type.has_value());
    _retirer->setEnabled(!_occupe);
    _nom->setEnabled(!_occupe);
    _actualiserApercus();
}

void EditeurType::_actualiserApercus()
{
    const QString nom = _nom->text().trimmed().isEmpty() ? QStringLiteral("Nouveau type") : _nom->text().trimmed();
    // Bounded by both lists, so a call that comes while _construire is still filling _cartes stays
    // in range.
    for (int n = 0; n < _cartes.size() && n < _formats.size(); ++n)
        if (QLabel *a = apercuLigne(n))
            a->setText(_formats.at(n).apercu(nom, _forme));
}

std::optional<Corps> EditeurType::corps(QString *message) const
{
    const QString nom = _nom->text().trimmed();
    // The two checks made before sending are a name and, for shapes with sizes, at least one line.
    // The message pointer may be null when the caller does not need the reason.
    if (nom.isEmpty()) {
        if (message)
            *message = QStringLiteral("Indiquez le nom du type.");
        return std::nullopt;
    }
    if (!aLUnite(_forme) && _formats.isEmpty()) {
        if (message)
            *message = QStringLiteral("Ajoutez au moins un format.");
        return std::nullopt;
    }
    Corps c;
    c.inserer(QStringLiteral("nom"), nom);
    c.inserer(QStringLiteral("forme"), _forme);
    const QString unite = _unite->text().trimmed();
    // The unit field keeps its text when hidden. If "litre" was typed for an ink and the shape is
    // now a roll, "u" is sent.
    c.inserer(QStringLiteral("unite"), aLUnite(_forme) && !unite.isEmpty() ? unite : QStringLiteral("u"));
    // The key exists for inks alone, and an explicit null there says that no machine is chosen.
    if (_forme == u"encre")
        c.inserer(QStringLiteral("machine"), _machine ? QJsonValue(*_machine) : QJsonValue(QJsonValue::Null));
    // False for plates, inks and units, even if the hidden switch is still on.
    c.inserer(QStringLiteral("imprimable"), (_forme == u"rouleau" || _forme == u"metre") && _imprimable);
    QList<Corps> lignes;
    for (const LigneFormat &l : _formats)
        lignes.append(l.json(_forme));
    c.inserer(QStringLiteral("formats"), lignes);
    return c;
}

QCoro::Task<> EditeurType::_enregistrerType(QPointer<EditeurType> editeur)
{
    if (!editeur || editeur->_occupe)
        co_return;
    QString message;
    // Built before the editor is locked, so a refused entry leaves the fields usable at once.
    std::optional<Corps> corps = editeur->corps(&message);
    if (!corps) {
        afficherMessage(editeur, message, true);
        co_return;
    }
    editeur->_occupe = true;
    // Redraws the fields as disabled, so the lines cannot change between the request and its
    // answer.
    editeur->_construire();
    Orvane *orvane = editeur->_services.orvane;
    // No id means a creation; with an id, the stored type is updated.
    const std::optional<qint64> id = editeur->_type ? std::optional<qint64>(editeur->_type->id) : std::nullopt;
    try {
        TypeMatiere enregistre = co_await orvane->enregistrerType(id, std::move(*corps));
        if (!editeur)
            co_return;
        afficherMessage(editeur, QStringLiteral("Paramétrage enregistré : les articles de stock sont créés ou mis à jour."));
        // Les lignes reprennent les formats enregistrés, avec leurs id : un second
        // enregistrement met à jour ces formats au lieu de les recréer.
        editeur->_occupe = false;
        // This also sets _type to the stored version: the remove button appears, and the next save
        // carries the id. The flag is lowered first because the rebuild inside reads it.
        editeur->_reprendre(enregistre);
        // Copied because closing the page, or the callback itself, can destroy the editor. The
        // callbacks given in this code are lambda coroutines, whose captures live in the function
        // object, so that object must last until the wait below ends.
        const Apres apres = editeur->_apres;
        if (editeur->_pleinePage)
            Navigateur::fermer(editeur);
        if (apres)
            co_await apres(enregistre);
    } catch (...) {
        if (editeur)
            afficherErreur(editeur);
    }
    // After a failed request the flag is still up. Lowering it and rebuilding gives back the
    // fields with what was typed, since the texts live in _formats.
    if (editeur && editeur->_occupe) {
        editeur->_occupe = false;
        editeur->_construire();
    }
}

QCoro::Task<> EditeurType::_supprimerType(QPointer<EditeurType> editeur)
{
    if (!editeur || editeur->_occupe || !editeur->_type)
        co_return;
    // Occupé dès le premier clic : un double clic n'ouvre qu'une question et n'envoie qu'un retrait.
    editeur->_occupe = true;
    editeur->_construire();
    // A copy, since the name and the id are still needed after waits during which the editor may
    // disappear.
    const TypeMatiere type = *editeur->_type;
    try {
        // The window is the parent, not the editor, so the dialog does not vanish if the editor is
        // rebuilt.
        auto *dialogue = new DialogueRetrait(type.nom, editeur->window());
        dialogue->setAttribute(Qt::WA_DeleteOnClose);
        const int reponse = co_await ouvrirDialogue(dialogue);
        // If the editor is gone when the answer comes, nothing is sent, even after a confirmation.
        if (reponse == QDialog::Accepted && editeur) {
            Orvane *orvane = editeur->_services.orvane;
            co_await orvane->supprimerType(type.id);
            if (editeur) {
                afficherMessage(editeur, QStringLiteral("« ") + type.nom + QStringLiteral(" » retiré du stock."));
                const Apres apres = editeur->_apres;
                if (editeur->_pleinePage)
                    Navigateur::fermer(editeur);
                // An empty type tells the tab that there is nothing left to select.
                if (apres)
                    co_await apres(std::nullopt);
                if (!editeur)
                    co_return;
            }
        }
    } catch (...) {
        if (editeur)
            afficherErreur(editeur);
    }
    if (editeur) {
        // Reached after a cancel, a failure or a success. Unlike a save, a removal keeps the
        // editor locked while the callback runs, because its type no longer stands in the stock as
        // shown.
        editeur->_occupe = false;
        editeur->_construire();
    }
}

// ---------------------------------------------------------------------------
// Onglet

ParametrageStock::ParametrageStock(Services services, std::function<QCoro::Task<>()> rechargerArticles, QWidget *parent)
    : QWidget(parent), _services(services), _rechargerArticles(std::move(rechargerArticles))
{
    setObjectName(QStringLiteral("parametrageStock"));
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    Orvane *orvane = services.orvane;
    // The first function fetches the types and captures the service alone; the second receives the
    // result and gives it to _construire, on the first load and on reloads.
    auto *chargeur = new Chargeur<QList<TypeMatiere>>(
        [orvane] { return orvane->typesMatiere(); },
        [this](QWidget *parent, const QList<TypeMatiere> &types, ChargeurEtat::Rechargement) {
            return _construire(parent, types);
        });
    _chargeur = chargeur;
    colonne->addWidget(chargeur);
    raccourciActualiser(this, [this] {
        // In the wide layout the shortcut does nothing. Before the first layout _large is empty
        // and counts as narrow, so a reload is possible then.
        if (!_large.value_or(false))
            _chargeur->recharger();
    });
}

QList<QWidget *> ParametrageStock::lignesTypes() const
{
    QList<QWidget *> liste;
    // There is no list before the first successful load, in which case the result is empty.
    if (_colonneListe)
        for (QAbstractButton *b : _colonneListe->findChildren<QAbstractButton *>(QStringLiteral("ligneType")))
            liste.append(b);
    return liste;
}

QPushButton *ParametrageStock::boutonNouveau() const
{
    return _colonneListe ? _colonneListe->findChild<QPushButton *>(QStringLiteral("nouveauType")) : nullptr;
}

QWidget *ParametrageStock::_construire(QWidget *parent, const QList<TypeMatiere> &types)
{
    _types = types;
    // Built once and returned again on reloads, so the editor it contains survives with its typed
    // text.
    if (!_vue) {
        auto *vue = new QWidget(parent);
        auto *ligne = new QHBoxLayout(vue);
        ligne->setContentsMargins(0, 0, 0, 0);
        ligne->setSpacing(0);
        auto *defilement = new QScrollArea;
        defilement->setObjectName(QStringLiteral("defilementTypes"));
        defilement->setWidgetResizable(true);
        defilement->setFrameShape(QFrame::NoFrame);
        defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        ligne->addWidget(defilement);
        auto *regle = new QFrame;
        regle->setObjectName(QStringLiteral("regleTypes"));
        regle->setFixedWidth(1);
        regle->setStyleSheet(QStringLiteral("background: %1;").arg(couleurs::regle.name()));
        ligne->addWidget(regle);
        _placeEditeur = new QWidget;
        auto *colEditeur = new QVBoxLayout(_placeEditeur);
        colEditeur->setContentsMargins(0, 0, 0, 0);
        ligne->addWidget(_placeEditeur, 1);
        _vue = vue;
    }
    _large.reset();
    _disposer();
    return _vue;
}

void ParametrageStock::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // An empty _large differs from both values, so the first resize lays the view out. After that,
    // work is done when the width crosses seuilLarge, not at each pixel.
    if (_vue && _large != (width() >= seuilLarge))
        _disposer();
}

void ParametrageStock::_disposer()
{
    if (!_vue)
        return;
    const bool large = width() >= seuilLarge;
    const bool changeDeDisposition = _large != large;
    _large = large;
    // L'identifiant choisi : la sélection, sinon le premier type, sinon un nouveau type.
    std::optional<qint64> choisi;
    // With no selection and types 7 and 9, type 7 is chosen; with no types at all, -1 stands for a
    // new one. In the narrow layout it stays empty, so no row is highlighted and no editor is
    // built.
    if (large)
        choisi = _selection ? *_selection : !_types.isEmpty() ? _types.first().id : qint64(-1);

    auto *defilement = _vue->findChild<QScrollArea *>(QStringLiteral("defilementTypes"));
    auto *liste = new QWidget;
    auto *colonne = new QVBoxLayout(liste);
    colonne->setContentsMargins(0, 12, 0, 16);
    colonne->setSpacing(0);
    auto *legende = new QLabel(QStringLiteral("TYPES DE MATIÈRE"));
    legende->setFont(policeTitreSection());
    legende->setContentsMargins(16, 0, 16, 8);
    teinter(legende, couleurs::texteGris);
    colonne->addWidget(legende);
    for (const TypeMatiere &t : std::as_const(_types)) {
        auto *ligne = new LigneType(t.nom, resumeType(t), choisi && *choisi == t.id);
        ligne->setProperty("type", t.id);
        const qint64 id = t.id;
        // En file : le choix refait la liste, bouton touché compris.
        connect(ligne, &QAbstractButton::clicked, this, [this, id] { choisir(id); }, Qt::QueuedConnection);
        colonne->addWidget(ligne);
    }
    auto *nouveau = boutonContour(QStringLiteral("Nouveau type"));
    nouveau->setObjectName(QStringLiteral("nouveauType"));
    nouveau->setIcon(iconeOrvane(QStringLiteral("add"), couleurs::primaire));
    // Queued for the same reason as the rows: this button belongs to the list that choisir
    // replaces.
    connect(nouveau, &QPushButton::clicked, this, [this] { choisir(-1); }, Qt::QueuedConnection);
    auto *blocNouveau = new QWidget;
    auto *ligneNouveau = new QHBoxLayout(blocNouveau);
    ligneNouveau->setContentsMargins(16, 12, 16, 0);
    ligneNouveau->addWidget(nouveau);
    ligneNouveau->addStretch(1);
    colonne->addWidget(blocNouveau);
    colonne->addStretch(1);
    // QScrollArea deletes the widget it held before, with its rows, so _colonneListe must move to
    // the new list right after.
    defilement->setWidget(liste);
    _colonneListe = liste;
    // Equal minimum and maximum fix the column at 320 pixels beside the editor; the narrow layout
    // lifts both limits.
    defilement->setMinimumWidth(large ? 320 : 0);
    defilement->setMaximumWidth(large ? 320 : QWIDGETSIZE_MAX);
    _vue->findChild<QFrame *>(QStringLiteral("regleTypes"))->setVisible(large);
    _placeEditeur->setVisible(large);

    // L'éditeur se refait seulement quand l'identifiant choisi change : il garde ce qui est tapé.
    if (!large || changeDeDisposition || _idEditeur != choisi) {
        // The same id in the wide layout keeps the editor, even after a reload. Going narrow drops
        // it, along with what was typed.
        if (_editeur && (!large || _idEditeur != choisi)) {
            _editeur->hide();
            // Deferred, because this can run inside the editor's own callback after a save. The
            // pointer is cleared at once so that the next block builds the replacement.
            _editeur->deleteLater();
            _editeur = nullptr;
            _idEditeur.reset();
        }
    }
    if (large && !_editeur) {
        // Stays empty for -1 or for an id missing from the list, and the editor then opens on a
        // new type.
        std::optional<TypeMatiere> type;
        for (const TypeMatiere &t : std::as_const(_types))
            if (t.id == *choisi)
                type = t;
        // The callback runs after a request and may find the tab gone, so it holds a weak pointer
        // and then does nothing.
        QPointer<ParametrageStock> moi(this);
        _editeur = new EditeurType(
            _services, type,
            [moi](std::optional<TypeMatiere> t) -> QCoro::Task<> {
                if (moi)
                    co_await moi->enregistre(std::move(t));
            },
            false);
        _idEditeur = choisi;
        _placeEditeur->layout()->addWidget(_editeur);
    }
}

void ParametrageStock::choisir(qint64 id)
{
    // Wide, the choice changes the selection and the editor beside the list. Narrow, it opens a
    // page and leaves _selection alone.
    if (_large.value_or(false)) {
        _selection = id;
        _disposer();
        return;
    }
    _ouvrirPage(this, id);
}

QCoro::Task<> ParametrageStock::_ouvrirPage(QPointer<ParametrageStock> parametrage, qint64 id)
{
    try {
        Navigateur *navigateur = Navigateur::de(parametrage);
        if (!navigateur)
            co_return;
        // Copied out of the list and captured by value, so the page does not depend on _types,
        // which a reload replaces.
        std::optional<TypeMatiere> type;
        for (const TypeMatiere &t : std::as_const(parametrage->_types))
            if (t.id == id)
                type = t;
        const Services services = parametrage->_services;
        PageOrvane page{[services, type, parametrage](QWidget *parent) -> QWidget * {
            auto *cadre = new QWidget(parent);
            cadre->setAutoFillBackground(true);
            auto *colonne = new QVBoxLayout(cadre);
            colonne->setContentsMargins(0, 0, 0, 0);
            colonne->setSpacing(0);
            colonne->addWidget(new BarreDetail(type ? QStringLiteral("type de matière") : QStringLiteral("nouveau type")));
            colonne->addWidget(new EditeurType(
                                   services, type,
                                   [parametrage](std::optional<TypeMatiere>) -> QCoro::Task<> {
                                       // The stored type is not passed on, so the selection is
                                       // cleared: the narrow layout shows none, and a later wide
                                       // layout starts from the first type.
                                       if (parametrage)
                                           co_await parametrage->enregistre(std::nullopt);
                                   },
                                   true),
                               1);
            return cadre;
        }};
        co_await navigateur->pousser(std::move(page));
    } catch (...) {
        // choisir does not await this task, so an error is logged here instead of being lost.
        qCWarning(lcTypes) << "page d’un type interrompue";
    }
}

QCoro::Task<> ParametrageStock::enregistre(std::optional<TypeMatiere> type)
{
    QPointer<ParametrageStock> moi(this);
    // A hidden loader is not reloaded, but the articles below still are.
    if (_chargeur->isVisible())
        co_await _chargeur->recharger();
    // The tab may be destroyed during either wait, so its members are read again only after this
    // test.
    if (!moi)
        co_return;
    // Comes after the save because formats become stock articles, which the article list must then
    // show.
    if (_rechargerArticles)
        co_await _rechargerArticles();
    if (!moi)
        co_return;
    // Set after the reload, so that _disposer finds the saved type in _types. If a new type was
    // stored as 12, the editor was opened for -1; the ids differ, and it is rebuilt on type 12. An
    // existing type keeps its editor.
    _selection = type ? std::optional<qint64>(type->id) : std::nullopt;
    _disposer();
}
