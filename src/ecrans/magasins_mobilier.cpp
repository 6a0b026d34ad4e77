/*
 * Shows a store's furniture grouped by type and lets one piece be added, changed or deleted
 * through a form. The type key drives everything: it selects the dimension rows, the titles, the
 * hints and the fields that are sent. The form creates one input per dimension key up front, then
 * moves those inputs between rows each time the type changes. Saving turns the inputs into a
 * request body; saving and deleting share one coroutine that calls the API, then closes the form
 * with the updated store or shows the error. The function at the end opens the form and hands that
 * store back to its caller.
 */
#include "ecrans/magasins_mobilier.h"

#include "api/orvane.h"
#include "ecrans/magasins.h"
#include "ecrans/magasins_reprise.h"
#include "outils/format.h"
#include "theme.h"
#include "widgets/champs.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"
#include "widgets/fichiers_banque.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <cmath>

using modeles::CleLibelle;
using modeles::Magasin;
using modeles::MobilierMagasin;

namespace {

QStringList clesDe(const QList<CleLibelle> &dimensions)
{
    QStringList liste;
    for (const CleLibelle &d : dimensions)
        liste.append(d.cle);
    return liste;
}

// A part keyed "p" and the dimension "largeur" give "p_largeur_cm". The result has to match the
// keys of modeles::champsDimensionsMobilier() exactly, because the form finds its inputs by this
// string.
QString clePartie(const QString &partie, const QString &dimension)
{
    return partie + u'_' + dimension + QStringLiteral("_cm");
}

// The pointer aims into the list returned by typesMobilier(), so it is valid only as long as that
// list. An unknown key gives nullptr, and the callers then fall back on the raw key.
const TypeMobilier *typeDe(const QString &cle)
{
    for (const TypeMobilier &t : typesMobilier()) {
        if (t.cle == cle)
            return &t;
    }
    return nullptr;
}

QLabel *gris(const QString &texte, const QString &nom = {})
{
    QLabel *l = texteSimple(texte, 13, QFont::Normal, couleurs::texteGris);
    l->setObjectName(nom);
    return l;
}

// Une ligne de champs de cote : son titre au-dessus, puis les champs, 8 d'écart.
struct LigneCotes {
    QString titre;
    QList<CleLibelle> champs; // clé complète et libellé
};

// A cache-palette, a window or a wall gets a single row; other types get one row per part. A type
// without declared parts gives an empty list, hence no input. Both the display of the fields and
// cotesMontrees() go through here, which keeps them in the same order.
QList<LigneCotes> lignesCotes(const QString &type)
{
    if (type == u"cp")
        return {{sigleMobilier(type) + QStringLiteral(" (palette)"), dimensionsCachePalette()}};
    if (type == u"vitrine" || type == u"mur")
        return {{sigleMobilier(type), dimensionsVitrine()}};
    QList<LigneCotes> lignes;
    for (const CleLibelle &partie : partiesParType().value(type)) {
        LigneCotes ligne{partie.libelle, {}};
        for (const CleLibelle &d : dimensionsParPartie())
            ligne.champs.append({clePartie(partie.cle, d.cle), d.libelle});
        lignes.append(ligne);
    }
    return lignes;
}

} // namespace

QList<CotesPartie> cotesParPartie(const MobilierMagasin &mobilier)
{
    // The keys of dimensionsCachePalette() and dimensionsVitrine() are already complete, unlike
    // those of the parts, which clePartie() has to assemble below.
    if (mobilier.type == u"cp")
        return {{QStringLiteral("L × l × h"), cotes(mobilier, clesDe(dimensionsCachePalette()))}};
    if (mobilier.type == u"vitrine" || mobilier.type == u"mur")
        return {{QStringLiteral("L × h"), cotes(mobilier, clesDe(dimensionsVitrine()))}};
    QList<CotesPartie> paires;
    for (const CleLibelle &partie : partiesParType().value(mobilier.type)) {
        QStringList cles;
        // The order is fixed here as width, height, depth because the values are joined into one
        // text without labels, and consignePour() announces that same order to the reader.
        for (const QString &d : {QStringLiteral("largeur"), QStringLiteral("hauteur"), QStringLiteral("profondeur")})
            cles.append(clePartie(partie.cle, d));
        paires.append({partie.libelle, cotes(mobilier, cles)});
    }
    return paires;
}

// A nameless piece is named after its sigle and its rank, which the section counts from 1: a sigle
// "TG" at rank 2 gives "TG 2".
QString nomMobilierMontre(const MobilierMagasin &mobilier, int rang)
{
    if (!mobilier.nom.isEmpty())
        return mobilier.nom;
    return sigleMobilier(mobilier.type) + u' ' + QString::number(rang);
}

// ---------------------------------------------------------------------------
// Ligne d'un mobilier

LigneMobilier::LigneMobilier(const MobilierMagasin &mobilier, const QString &nom, std::function<void()> toucher,
                             QWidget *parent)
    : QWidget(parent), _mobilier(mobilier), _toucher(std::move(toucher))
{
    setObjectName(QStringLiteral("ligneMobilier"));
    setAccessibleName(nom);
    // An empty callback makes the row read-only: no hand cursor, no keyboard focus, no chevron,
    // and the mouse and key handlers let their events through.
    if (_toucher) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }
    auto *ligne = new QHBoxLayout(this);
    ligne->setContentsMargins(0, 10, 0, 10);
    ligne->setSpacing(8);
    auto *colonne = new QVBoxLayout;
    colonne->setSpacing(4);

    auto *tete = new QHBoxLayout;
    _titre = texteSimple(nom, 15, QFont::Medium, couleurs::texteFonce);
    _titre->setObjectName(QStringLiteral("titre"));
    tete->addWidget(_titre, 1);
    // The test is on presence, not on value: a recorded zero would still be displayed, while an
    // unknown quantity shows nothing.
    if (_mobilier.quantite) {
        QLabel *q = texteSimple(QStringLiteral("× ") + QString::number(*_mobilier.quantite), 15, QFont::Medium,
                                couleurs::texteFonce, false);
        q->setObjectName(QStringLiteral("quantite"));
        tete->addWidget(q, 0, Qt::AlignRight | Qt::AlignTop);
    }
    colonne->addLayout(tete);

    for (const CotesPartie &paire : cotesParPartie(_mobilier)) {
        auto *rangee = new QHBoxLayout;
        rangee->setSpacing(0);
        QLabel *libelle = gris(paire.libelle, QStringLiteral("partie"));
        // The fixed width lines up the measures of the successive parts in one column, whatever
        // the length of their labels.
        libelle->setFixedWidth(82);
        rangee->addWidget(libelle, 0, Qt::AlignTop);
        // A part without measures keeps its line, in grey, so that what remains to be measured
        // stays visible.
        QLabel *mesures = paire.mesures ? texteSimple(*paire.mesures, 14, QFont::Normal, couleurs::texteFonce)
                                        : gris(QStringLiteral("à mesurer"));
        mesures->setObjectName(QStringLiteral("mesures"));
        rangee->addWidget(mesures, 1);
        colonne->addLayout(rangee);
    }
    if (!_mobilier.remarque.isEmpty())
        colonne->addWidget(gris(_mobilier.remarque, QStringLiteral("remarque")));
    if (_mobilier.mesure_par || _mobilier.mesure_le) {
        QStringList parts;
        if (_mobilier.mesure_par)
            parts.append(_mobilier.mesure_par->nom);
        if (_mobilier.mesure_le)
            parts.append(Format::dateCourte(*_mobilier.mesure_le));
        colonne->addWidget(gris(QStringLiteral("mesuré par ") + parts.join(QStringLiteral(", ")), QStringLiteral("mesure")));
    }
    ligne->addLayout(colonne, 1);
    if (_toucher) {
        _chevron = new QLabel;
        _chevron->setObjectName(QStringLiteral("chevron"));
        _chevron->setPixmap(iconeOrvane(QStringLiteral("chevron_right"), couleurs::texteGris).pixmap(20, 20));
        ligne->addWidget(_chevron, 0, Qt::AlignVCenter);
    }
}

void LigneMobilier::mouseReleaseEvent(QMouseEvent *event)
{
    // Qt keeps sending the mouse to the widget that was pressed, even once the pointer has left
    // it. The rect() test therefore lets the user cancel by releasing outside the row.
    if (_toucher && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        _toucher();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void LigneMobilier::keyPressEvent(QKeyEvent *event)
{
    // Key_Return is the main key and Key_Enter the one on the numeric keypad, so both are needed.
    // Other keys go to QWidget, which leaves them available to the parent.
    if (_toucher && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        _toucher();
        return;
    }
    QWidget::keyPressEvent(event);
}

void LigneMobilier::paintEvent(QPaintEvent *)
{
    // Le trait fin qui sépare la ligne de celle du dessus.
    QPainter peintre(this);
    peintre.setPen(couleurs::regle);
    peintre.drawLine(0, 0, width(), 0);
}

// ---------------------------------------------------------------------------
// Section d'un type

QString SectionMobilier::titrePour(const QString &type)
{
    // Windows and walls are titled with the plural alone, the other known types with their sigle
    // in brackets after it. An unknown key is shown as it stands.
    const TypeMobilier *t = typeDe(type);
    if (!t)
        return type;
    if (type == u"vitrine" || type == u"mur")
        return t->pluriel;
    return t->pluriel + QStringLiteral(" (") + t->sigle + u')';
}

QString SectionMobilier::consignePour(const QString &type)
{
    if (type == u"cp")
        return QStringLiteral("Longueur × largeur × hauteur, en cm.");
    if (type == u"vitrine")
        return QStringLiteral("Largeur × hauteur de chaque vitre, en cm.");
    if (type == u"mur")
        return QStringLiteral("Largeur × hauteur, en cm.");
    return QStringLiteral("Largeur × hauteur × profondeur de chaque partie, en cm.");
}

QString SectionMobilier::videPour(const QString &type)
{
    if (type == u"vitrine")
        return QStringLiteral("Aucune vitrine mesurée.");
    if (type == u"mur")
        return QStringLiteral("Aucun mur mesuré.");
    const TypeMobilier *t = typeDe(type);
    return QStringLiteral("Aucun élément mesuré : ") + (t ? t->libelle : type).toLower() + u'.';
}

SectionMobilier::SectionMobilier(const QString &type, const QList<MobilierMagasin> &mobilier,
                                 std::function<void()> ajouter, std::function<void(const MobilierMagasin &)> ouvrir,
                                 QWidget *parent)
    : QWidget(parent), _type(type)
{
    setObjectName(QStringLiteral("sectionMobilier"));
    // Without an add callback no button is created, and the section is then only for reading.
    if (ajouter) {
        _ajouter = boutonTexte(sigleMobilier(type));
        _ajouter->setObjectName(QStringLiteral("ajouterMobilier"));
        _ajouter->setIcon(iconeOrvane(QStringLiteral("add"), couleurs::primaire));
        connect(_ajouter, &QPushButton::clicked, this, [a = std::move(ajouter)] { a(); });
    }
    QList<QWidget *> enfants{gris(consignePour(type), QStringLiteral("consigne"))};
    if (mobilier.isEmpty())
        enfants.append(gris(videPour(type), QStringLiteral("vide")));
    int rang = 0;
    for (const MobilierMagasin &m : mobilier) {
        // The rank advances for named pieces too, so a nameless piece in third place carries the
        // number 3 even if the first two have names. Its displayed number therefore changes when
        // the list order does.
        ++rang;
        std::function<void()> toucher;
        // The lambda keeps its own copy of the piece, since the list received by reference may be
        // gone by the time of the click. Without ouvrir, toucher stays empty and the row is inert.
        if (ouvrir)
            toucher = [ouvrir, m] { ouvrir(m); };
        auto *l = new LigneMobilier(m, nomMobilierMontre(m, rang), std::move(toucher));
        _lignes.append(l);
        enfants.append(l);
    }
    auto *section = new Section(titrePour(type), enfants, 6, _ajouter);
    _titre = section->titre();
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->addWidget(section);
}

// ---------------------------------------------------------------------------
// Formulaire d'un mobilier

QString FormulaireMobilier::typeInitial(const Magasin &magasin, const std::optional<MobilierMagasin> &mobilier,
                                        const std::optional<QString> &type)
{
    // The type of an existing piece wins over the requested one; the default by kind of store
    // serves only when neither is given.
    if (mobilier)
        return mobilier->type;
    if (type)
        return *type;
    return magasin.estAgence() ? QStringLiteral("vitrine") : QStringLiteral("tg");
}

// Turns typed text into a decimal with a point and one digit after it: "1 234,56" becomes 1234.56,
// then 12345.6 tenths, rounded to 12346, and finally "1234.6". Empty text, text that is not a
// number, zero and negative values give nullopt.
std::optional<QString> FormulaireMobilier::coteEnvoyee(const QString &texte)
{
    QString propre = texte;
    propre.remove(QRegularExpression(QStringLiteral("\\s")));
    propre.replace(u',', u'.');
    bool ok = false;
    const double valeur = propre.toDouble(&ok);
    if (!ok || !std::isfinite(valeur) || valeur <= 0)
        return std::nullopt;
    // Au dixième, la moitié vers le haut (12,25 donne 12.3) ; la marge absorbe l'écart binaire.
    const double dixiemes = std::floor(valeur * 10 + 0.5 + 1e-9);
    // QString::number() ignores the system language, so the separator is a point even on a French
    // machine. The 'f' format also rules out exponents and keeps the decimal: 80 gives "80.0".
    return QString::number(dixiemes / 10, 'f', 1);
}

FormulaireMobilier::FormulaireMobilier(Services services, Magasin magasin, std::optional<MobilierMagasin> mobilier,
                                       std::optional<QString> type, QWidget *parent)
    : QWidget(parent), _services(services), _magasin(std::move(magasin)), _mobilier(std::move(mobilier)),
      _type(typeInitial(_magasin, _mobilier, type)), _nom(new QLineEdit), _remarque(new QLineEdit)
{
    // _type is computed from _magasin and _mobilier, and members are initialised in the order of
    // their declaration: in the class, those two must stay declared before it.
    setObjectName(QStringLiteral("formulaireMobilier"));
    _nom->setObjectName(QStringLiteral("designation"));
    _remarque->setObjectName(QStringLiteral("remarque"));
    if (_mobilier) {
        _nom->setText(_mobilier->nom);
        _remarque->setText(_mobilier->remarque);
    }
    _quantite = new ChampNombre({.libelle = QStringLiteral("Nombre"), .entier = true});
    _quantite->setObjectName(QStringLiteral("nombre"));
    if (_mobilier && _mobilier->quantite)
        _quantite->definirTexte(QString::number(*_mobilier->quantite));

    // Les quinze champs vivent jusqu'à la fermeture : une cote tapée pour un type reste.
    for (const QString &cle : modeles::champsDimensionsMobilier()) {
        QString libelle;
        for (const CleLibelle &d : dimensionsParPartie()) {
            // The leading underscore limits this match to keys built from a part, such as
            // "p_largeur_cm"; a bare "largeur_cm" does not match. Complete keys are compared whole
            // in the next loop.
            if (cle.contains(u'_' + d.cle + QStringLiteral("_cm")))
                libelle = d.libelle;
        }
        for (const CleLibelle &d : dimensionsCachePalette()) {
            if (cle == d.cle)
                libelle = d.libelle;
        }
        auto *champ = new ChampNombre({.libelle = libelle, .suffixe = QStringLiteral("cm")});
        champ->setObjectName(cle);
        if (_mobilier) {
            if (const std::optional<double> v = _mobilier->cote(cle)) {
                QString texte = Format::nombre(*v);
                // The spaces of the display format are removed, so that "1 200" enters the field
                // as "1200". A decimal comma can stay, since coteEnvoyee() converts it.
                texte.remove(QRegularExpression(QStringLiteral("\\s")));
                champ->definirTexte(texte);
            }
        }
        // The inputs have no parent yet; _poserCotes(), called at the end of the constructor,
        // attaches them to the form.
        _cotes.insert(cle, champ);
    }

    QList<std::pair<QString, QString>> choix;
    for (const QString &cle : typesOfferts())
        choix.append({cle, typeDe(cle) ? typeDe(cle)->libelle : cle});
    auto *puces = new BoutonsChoix<QString>(choix, {_type}, [this](const QString &t) { _choisirType(t); });
    puces->setObjectName(QStringLiteral("typesMobilier"));
    _puces = puces;

    auto *ligneNom = new QWidget;
    auto *rangee = new QHBoxLayout(ligneNom);
    rangee->setContentsMargins(0, 0, 0, 0);
    rangee->setSpacing(10);
    _decorationNom = decorationChamp(_nom, QStringLiteral("Désignation"));
    rangee->addWidget(_decorationNom, 3);
    rangee->addWidget(_quantite, 1);

    _lignesCotes = new QWidget;
    _colonneCotes = new QVBoxLayout(_lignesCotes);
    _colonneCotes->setContentsMargins(0, 0, 0, 0);
    _colonneCotes->setSpacing(10);

    QList<QWidget *> extras;
    if (_mobilier) {
        _supprimer = boutonTexte(QStringLiteral("Supprimer ce mobilier"));
        _supprimer->setObjectName(QStringLiteral("supprimerMobilier"));
        _supprimer->setIcon(iconeOrvane(QStringLiteral("delete"), couleurs::rouge));
        _supprimer->setStyleSheet(QStringLiteral("QPushButton:enabled { color: %1; }").arg(couleurs::rouge.name()));
        // The returned task is not kept: a QCoro task starts at once and carries on without its
        // handle. The coroutine follows the form through a QPointer, as the form may disappear
        // while it waits.
        connect(_supprimer, &QPushButton::clicked, this, [this] { _supprimerMobilier(this); });
        extras.append(_supprimer);
    }

    _formulaire = new Formulaire({
        .titre = _mobilier ? QStringLiteral("mobilier") : QStringLiteral("nouveau mobilier"),
        .sousTitre = _magasin.titre(),
        .champs = {_puces, ligneNom,
                   gris(QStringLiteral("Cotes en cm ; une cote pas encore relevée reste vide (à mesurer)."),
                        QStringLiteral("consigneCotes")),
                   _lignesCotes,
                   decorationChamp(_remarque, QStringLiteral("Remarque"),
                                   {.exemple = QStringLiteral("Fixation, matière, zone à éviter…")})},
        .libelleBouton = QStringLiteral("Enregistrer"),
        .valider = [this] { _enregistrer(); },
        .extras = extras,
    });
    auto *disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    disposition->addWidget(_formulaire);
    setFocusProxy(_nom);
    // This comes last because it needs the inputs, the decorated name field and the column of
    // rows, all created above.
    _poserCotes();
}

QStringList FormulaireMobilier::typesOfferts() const
{
    const QStringList offerts = typesDuMagasin(_magasin);
    QStringList types;
    for (const TypeMobilier &t : typesMobilier()) {
        // The current type is kept even if this store does not offer it; otherwise an existing
        // piece would open without a button for its own type. The order remains that of
        // typesMobilier().
        if (t.cle == _type || offerts.contains(t.cle))
            types.append(t.cle);
    }
    return types;
}

QList<ChampNombre *> FormulaireMobilier::cotesMontrees() const
{
    QList<ChampNombre *> champs;
    for (const LigneCotes &ligne : lignesCotes(_type)) {
        for (const CleLibelle &c : ligne.champs)
            champs.append(_cotes.value(c.cle));
    }
    return champs;
}

void FormulaireMobilier::_choisirType(const QString &type)
{
    // While a request is running its body is already built, so a change of type would leave the
    // form out of step with what was sent.
    if (_occupe)
        return;
    _type = type;
    // _puces is held under a more general type; the cast relies on the constructor storing a
    // BoutonsChoix<QString> there and nothing else.
    static_cast<BoutonsChoix<QString> *>(_puces)->definirChoisis({type});
    _poserCotes();
}

// Rebuilds the dimension rows for _type, which must therefore be set beforehand. Only the rows and
// their titles are recreated; the inputs are moved, so going back to an earlier type finds its
// typed values again.
void FormulaireMobilier::_poserCotes()
{
    static const QMap<QString, QString> exemples{
        {QStringLiteral("cp"), QStringLiteral("CP 120 × 80, CP promo…")},
        {QStringLiteral("ac"), QStringLiteral("AC caisses, AC rayon frais…")},
        {QStringLiteral("vitrine"), QStringLiteral("Vitre de gauche, porte vitrée…")},
        {QStringLiteral("mur"), QStringLiteral("Mur derrière le comptoir…")},
    };
    static_cast<ChampDecore *>(_decorationNom)
        ->definirExemple(exemples.value(_type, QStringLiteral("TG entrée, TG fruits et légumes…")));

    // Les champs sortent des lignes avant qu'elles ne partent : ils gardent leur texte.
    for (ChampNombre *champ : std::as_const(_cotes)) {
        // Inputs that the new type does not use remain hidden children of the form, ready for
        // another change of type.
        champ->hide();
        champ->setParent(this);
    }
    // takeAt() hands the layout item over to the caller, and deleting that item does not delete
    // its widget: each needs its own release.
    while (QLayoutItem *element = _colonneCotes->takeAt(0)) {
        if (QWidget *vue = element->widget())
            vue->deleteLater();
        delete element;
    }
    for (const LigneCotes &ligne : lignesCotes(_type)) {
        auto *bloc = new QWidget;
        bloc->setObjectName(QStringLiteral("ligneCotes"));
        auto *colonne = new QVBoxLayout(bloc);
        colonne->setContentsMargins(0, 0, 0, 0);
        colonne->setSpacing(4);
        QLabel *titre = texteSimple(ligne.titre, 14, QFont::Medium, couleurs::texteFonce);
        titre->setObjectName(QStringLiteral("titreCotes"));
        colonne->addWidget(titre);
        auto *rangee = new QHBoxLayout;
        rangee->setSpacing(8);
        for (const CleLibelle &c : ligne.champs) {
            // value() gives a null pointer for an absent key, so each key produced by
            // lignesCotes() must also appear in modeles::champsDimensionsMobilier().
            ChampNombre *champ = _cotes.value(c.cle);
            rangee->addWidget(champ, 1);
            // A widget hidden explicitly stays hidden when it joins a layout, so the hide() above
            // has to be undone here.
            champ->show();
        }
        colonne->addLayout(rangee);
        _colonneCotes->addWidget(bloc);
    }
}

// The flag is what blocks a second save, a deletion or a change of type during a request. The
// delete button exists only when editing, hence the test.
void FormulaireMobilier::_definirOccupe(bool occupe)
{
    _occupe = occupe;
    _formulaire->definirOccupe(occupe);
    if (_supprimer)
        _supprimer->setEnabled(!occupe);
}

// Builds the request body without changing the form. The first invalid entry stops the check and
// gives back a message with no body; otherwise the body is present and the message empty.
FormulaireMobilier::Validation FormulaireMobilier::valider() const
{
    Corps corps;
    corps.inserer(QStringLiteral("type"), _type);
    corps.inserer(QStringLiteral("nom"), _nom->text().trimmed());
    corps.inserer(QStringLiteral("remarque"), _remarque->text().trimmed());
    const QString quantite = _quantite->texte().trimmed();
    if (quantite.isEmpty()) {
        corps.inserer(QStringLiteral("quantite"), QJsonValue::Null);
    } else {
        static const QRegularExpression chiffres(QStringLiteral("^[0-9]+$"));
        bool ok = false;
        const qint64 n = quantite.toLongLong(&ok);
        // Both tests are needed: "-5" converts without error but is not made of digits alone,
        // while a string of twenty nines passes the pattern but overflows a qint64.
        if (!chiffres.match(quantite).hasMatch() || !ok)
            return {std::nullopt, QStringLiteral("Indiquez le nombre en chiffres (ou laissez vide).")};
        corps.inserer(QStringLiteral("quantite"), n);
    }
    // Only the fields of the current type are sent. A value typed under another type stays in its
    // hidden input and is left out.
    for (const QString &cle : modeles::champsDuType(_type).value_or(QStringList())) {
        const QString texte = _cotes.value(cle)->texte().trimmed();
        if (texte.isEmpty()) {
            // An explicit null is sent instead of omitting the key, so an emptied field is
            // distinct from one that was not submitted.
            corps.inserer(cle, QJsonValue::Null);
            continue;
        }
        const std::optional<QString> cote = coteEnvoyee(texte);
        if (!cote)
            return {std::nullopt, QStringLiteral("Cotes en cm, supérieures à zéro (vide : à mesurer).")};
        corps.inserer(cle, *cote);
    }
    return {std::move(corps), {}};
}

void FormulaireMobilier::_enregistrer()
{
    if (_occupe)
        return;
    Validation v = valider();
    if (!v.corps) {
        afficherMessage(this, v.erreur, true);
        return;
    }
    Orvane *orvane = _services.orvane;
    const Corps corps = *v.corps;
    // The operation captures copies and the API pointer, never the form, so it can finish after
    // the form has closed. The Orvane object itself must outlive the request.
    std::function<QCoro::Task<Magasin>()> operation;
    if (_mobilier) {
        const qint64 id = _mobilier->id;
        operation = [orvane, id, corps] { return orvane->modifierMobilier(id, corps); };
    } else {
        const qint64 id = _magasin.id;
        operation = [orvane, id, corps] { return orvane->ajouterMobilier(id, corps); };
    }
    _executer(this, std::move(operation));
}

QCoro::Task<> FormulaireMobilier::_supprimerMobilier(QPointer<FormulaireMobilier> formulaire)
{
    if (!formulaire || formulaire->_occupe || !formulaire->_mobilier)
        co_return;
    bool oui = false;
    try {
        oui = co_await confirmerSuppression(formulaire, QStringLiteral("Supprimer ce mobilier ?"));
    } catch (...) {
        // A failure of the confirmation dialog counts as a refusal: nothing is deleted without an
        // explicit yes.
        oui = false;
    }
    // The conditions are checked again because the form may have been closed, or have started
    // another request, while the question was on screen.
    if (!oui || !formulaire || formulaire->_occupe)
        co_return;
    Orvane *orvane = formulaire->_services.orvane;
    const qint64 id = formulaire->_mobilier->id;
    std::function<QCoro::Task<Magasin>()> operation = [orvane, id] { return orvane->supprimerMobilier(id); };
    co_await _executer(formulaire, std::move(operation));
}

QCoro::Task<> FormulaireMobilier::_executer(QPointer<FormulaireMobilier> formulaire,
                                           std::function<QCoro::Task<Magasin>()> operation)
{
    // The form must exist on entry, which both callers ensure. The operation, received by value,
    // lives in the coroutine frame, so what it captured remains available until the request ends.
    formulaire->_definirOccupe(true);
    try {
        const Magasin magasin = co_await operation();
        // The QPointer becomes null if the form was destroyed during the wait; the returned store
        // is then dropped, as is an error in the branch below.
        if (formulaire) {
            formulaire->_definirOccupe(false);
            fermerFormulaire(formulaire, QVariant::fromValue(magasin));
        }
    } catch (...) {
        if (formulaire) {
            // After a failure the form becomes usable again with its entries intact, so the user
            // can correct them or try again.
            formulaire->_definirOccupe(false);
            afficherErreur(formulaire, std::current_exception());
        }
    }
}

// Passing a piece opens the form for editing and its type prevails; without one the form adds to
// the store, and type only preselects a choice. The parameters are taken by value because the
// coroutine outlives the caller's expression.
QCoro::Task<std::optional<Magasin>> ouvrirFormulaireMobilier(QWidget *contexte, Services services, Magasin magasin,
                                                             std::optional<MobilierMagasin> mobilier,
                                                             std::optional<QString> type)
{
    ConstructeurVue constructeur = [services, magasin, mobilier, type](QWidget *parent) -> QWidget * {
        return new FormulaireMobilier(services, magasin, mobilier, type, parent);
    };
    const QVariant valeur = co_await afficherFormulaire(contexte, std::move(constructeur));
    // A form closed without a successful save or deletion yields no Magasin, and the caller
    // receives nullopt, meaning there is nothing to refresh.
    if (!valeur.canConvert<Magasin>())
        co_return std::nullopt;
    co_return valeur.value<Magasin>();
}
