/*
 * Turns the measured furniture of stores into elements to print, and builds the window where the
 * user ticks pieces and sets an enlargement. Everything rests on elementsDuMobilier: the
 * constructor uses it to decide which pieces can be offered, _redessiner to write the subtitles
 * and elementsChoisis to produce the result, so the preview and the returned list follow the same
 * rules. The ticks live in _choisis and the enlargement in the text of its field; a change to
 * either calls _redessiner, which recalculates from both. The chosen list leaves through
 * fermerFormulaire as a QVariant, and choisirMobilierAReprendre converts it back.
 */
#include "ecrans/magasins_reprise.h"

#include "ecrans/magasins.h"
#include "outils/format.h"
#include "theme.h"
#include "widgets/champs.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

using modeles::CleLibelle;
using modeles::Magasin;
using modeles::MobilierMagasin;

const QList<TypeMobilier> &typesMobilier()
{
    static const QList<TypeMobilier> types{
        {QStringLiteral("tg"), QStringLiteral("Tête de gondole (TG)"), QStringLiteral("TG"),
         QStringLiteral("têtes de gondole")},
        {QStringLiteral("cp"), QStringLiteral("Cache-palette (CP)"), QStringLiteral("CP"),
         QStringLiteral("cache-palettes")},
        {QStringLiteral("ac"), QStringLiteral("Allée centrale (AC)"), QStringLiteral("AC"),
         QStringLiteral("allée centrale")},
        {QStringLiteral("vitrine"), QStringLiteral("Vitrine"), QStringLiteral("Vitrine"), QStringLiteral("vitrines")},
        {QStringLiteral("mur"), QStringLiteral("Mur"), QStringLiteral("Mur"), QStringLiteral("murs")},
    };
    return types;
}

// The order of the parts is the order in which elementsDuMobilier creates elements. A type without
// an entry reads as an empty list through value().
const QMap<QString, QList<CleLibelle>> &partiesParType()
{
    static const QMap<QString, QList<CleLibelle>> parties{
        {QStringLiteral("tg"),
         {{QStringLiteral("fronton"), QStringLiteral("Fronton")},
          {QStringLiteral("bas"), QStringLiteral("Bas")},
          {QStringLiteral("cotes"), QStringLiteral("Côtés")}}},
        {QStringLiteral("ac"),
         {{QStringLiteral("bas"), QStringLiteral("Bas")},
          {QStringLiteral("fronton"), QStringLiteral("Fronton")},
          {QStringLiteral("poutres"), QStringLiteral("Poutres")}}},
    };
    return parties;
}

// These keys are stems that clePartie completes, unlike those of dimensionsCachePalette and
// dimensionsVitrine, which go to cote() as they are.
const QList<CleLibelle> &dimensionsParPartie()
{
    return modeles::dimensionsMobilier();
}

const QList<CleLibelle> &dimensionsCachePalette()
{
    return modeles::dimensionsEnsembleMobilier();
}

const QList<CleLibelle> &dimensionsVitrine()
{
    static const QList<CleLibelle> dimensions{{QStringLiteral("largeur_cm"), QStringLiteral("Largeur")},
                                              {QStringLiteral("hauteur_cm"), QStringLiteral("Hauteur")}};
    return dimensions;
}

namespace {

QStringList cles(const QList<CleLibelle> &dimensions)
{
    QStringList liste;
    for (const CleLibelle &d : dimensions)
        liste.append(d.cle);
    return liste;
}

// Builds the key under which a part stores one dimension: « fronton » and « largeur » give «
// fronton_largeur_cm ».
QString clePartie(const QString &partie, const QString &dimension)
{
    return partie + u'_' + dimension + QStringLiteral("_cm");
}

// The pointer leads into the static list of typesMobilier, so it stays valid after the call; it is
// null for an unknown key.
const TypeMobilier *typeDe(const QString &cle)
{
    for (const TypeMobilier &t : typesMobilier()) {
        if (t.cle == cle)
            return &t;
    }
    return nullptr;
}

// Le nom d'un mobilier dans les listes : son nom, sinon le sigle de son type.
QString nomCourt(const MobilierMagasin &m)
{
    return m.nom.isEmpty() ? sigleMobilier(m.type) : m.nom;
}

} // namespace

QString sigleMobilier(const QString &type)
{
    const TypeMobilier *t = typeDe(type);
    return t ? t->sigle : type;
}

QStringList typesDuMagasin(const Magasin &magasin)
{
    if (magasin.estAgence())
        return {QStringLiteral("vitrine"), QStringLiteral("mur")};
    return {QStringLiteral("tg"), QStringLiteral("cp"), QStringLiteral("ac")};
}

// Keeps the place of every requested key: an absent measure becomes « ? » instead of being
// dropped, so the remaining numbers can't be read as another dimension. A single known value is
// enough to get a text.
std::optional<QString> cotes(const MobilierMagasin &mobilier, const QStringList &cles)
{
    QStringList valeurs;
    bool une = false;
    for (const QString &cle : cles) {
        const std::optional<double> v = mobilier.cote(cle);
        une |= v.has_value();
        valeurs.append(v ? Format::nombre(*v) : QStringLiteral("?"));
    }
    if (!une)
        return std::nullopt;
    return valeurs.join(QStringLiteral(" × ")) + QStringLiteral(" cm");
}

// Works in two steps: the type first yields candidates that name the keys to read, then one loop
// reads the measures and drops incomplete candidates. For a TG named « A », quantity 2, whose «
// bas » measures 100 × 40, an enlargement of 1 gives « TG A — bas », 101 × 41, twice.
QList<ElementRepris> elementsDuMobilier(const MobilierMagasin &mobilier, const QString &magasin, double majoration)
{
    const QString sigle = sigleMobilier(mobilier.type);
    const QString nom = mobilier.nom.trimmed();
    QString base;
    // The code of the type goes in front of the name unless the name already starts with it once
    // both are normalised, so « TG 3 » doesn't become « TG TG 3 ».
    if (nom.isEmpty())
        base = sigle;
    else if (normaliser(nom).startsWith(normaliser(sigle)))
        base = nom;
    else
        base = sigle + u' ' + nom;
    // A piece without a quantity counts as one.
    const qint64 q = mobilier.quantite.value_or(1);
    QString tete = QStringLiteral("Repris de la banque des magasins");
    if (!magasin.isEmpty())
        tete += QStringLiteral(" (") + magasin + u')';
    const QString queue = majoration > 0
                              ? QStringLiteral(", majorées de ") + Format::nombre(majoration) + QStringLiteral(" cm")
                              : QString();

    // Holds keys rather than values, so that all types share the loop below. The designation is
    // filled only when it must replace the usual « base — partie » form.
    struct Candidat {
        QString partie;
        QString largeur;
        QString hauteur;
        qint64 quantite;
        QStringList cles;
        std::optional<QString> designation;
    };
    QList<Candidat> candidats;
    const QString &type = mobilier.type;
    if (type == u"vitrine" || type == u"mur") {
        // The pointer can't be null here, because both keys compared above are in typesMobilier.
        // The piece has a single face, so its designation is the name alone, or the label of the
        // type when there is no name.
        const TypeMobilier *t = typeDe(type);
        candidats.append({t->libelle.toLower(), QStringLiteral("largeur_cm"), QStringLiteral("hauteur_cm"), q,
                          cles(dimensionsVitrine()), nom.isEmpty() ? t->libelle : nom});
    } else if (type == u"cp") {
        const QStringList notes = cles(dimensionsCachePalette());
        // Four faces are printed, two along the length and two along the width, all with the same
        // height: a quantity of 3 gives 6 of each. Both candidates carry the full set of measures
        // in their notes.
        candidats.append({QStringLiteral("faces longueur"), QStringLiteral("longueur_cm"), QStringLiteral("hauteur_cm"),
                          2 * q, notes, std::nullopt});
        candidats.append({QStringLiteral("faces largeur"), QStringLiteral("largeur_cm"), QStringLiteral("hauteur_cm"),
                          2 * q, notes, std::nullopt});
    } else {
        // A type unknown to partiesParType gets no candidate, hence an empty result.
        for (const CleLibelle &partie : partiesParType().value(type)) {
            QStringList notes;
            for (const CleLibelle &d : dimensionsParPartie())
                notes.append(clePartie(partie.cle, d.cle));
            // The part « cotes » stands for two sides, so its count is doubled: a quantity of 2
            // gives 4 elements, against 2 for the other parts.
            candidats.append({partie.libelle.toLower(), clePartie(partie.cle, QStringLiteral("largeur")),
                              clePartie(partie.cle, QStringLiteral("hauteur")),
                              partie.cle == u"cotes" ? 2 * q : q, notes, std::nullopt});
        }
    }

    QList<ElementRepris> elements;
    for (const Candidat &c : std::as_const(candidats)) {
        const std::optional<double> largeur = mobilier.cote(c.largeur);
        const std::optional<double> hauteur = mobilier.cote(c.hauteur);
        // Width and height are both required, and each candidate is judged alone: a cache-palette
        // without its length still gives its « faces largeur ».
        if (!largeur || !hauteur)
            continue;
        ElementRepris e;
        e.designation = c.designation ? *c.designation : base + QStringLiteral(" — ") + c.partie;
        // The enlargement is added once to each dimension, not once per edge: 120 with 10 gives
        // 130. The notes keep the measures as taken and mention the enlargement separately.
        e.largeur = *largeur + majoration;
        e.hauteur = *hauteur + majoration;
        e.notes = tete + QStringLiteral(" : ") + cotes(mobilier, c.cles).value_or(QString()) + queue + u'.';
        e.partie = c.partie;
        e.quantite = c.quantite;
        elements.append(e);
    }
    return elements;
}

// Not-a-number is handled before the clamp, because std::clamp would let it through, every ordered
// comparison with it being false. Infinity follows the same bounds as the rest: -5 gives 0, 250
// and positive infinity give 100.
double majorationLue(const QString &texte)
{
    const double valeur = Format::lire(texte).value_or(0);
    // Un texte comme « nan » se lit sans donner de nombre utilisable.
    if (!std::isfinite(valeur))
        return std::isnan(valeur) ? 0 : (valeur > 0 ? 100 : 0);
    return std::clamp(valeur, 0.0, 100.0);
}

// ---------------------------------------------------------------------------
// RepriseMobilier

RepriseMobilier::RepriseMobilier(QList<Magasin> magasins, QWidget *parent)
    : QWidget(parent), _magasins(std::move(magasins))
{
    setObjectName(QStringLiteral("repriseMobilier"));
    QStringList nonMesures;
    bool vitrineOuMur = false;
    for (const Magasin &fiche : std::as_const(_magasins)) {
        for (const MobilierMagasin &m : fiche.mobilier) {
            // The enlargement plays no part in this test: only the presence of a width and a
            // height decides, so a piece offered here keeps its elements whatever is typed later.
            if (elementsDuMobilier(m).isEmpty()) {
                nonMesures.append(nomCourt(m));
                continue;
            }
            _mobilier.append({fiche, m});
            // Every offered piece starts ticked. The choice is kept by identifier, apart from the
            // check boxes.
            _choisis.insert(m.id);
            vitrineOuMur |= m.type == u"vitrine" || m.type == u"mur";
        }
    }

    QList<QWidget *> champs;
    if (_mobilier.isEmpty()) {
        _aucune = new QLabel(QStringLiteral("Aucune partie mesurée en largeur et hauteur."));
        _aucune->setProperty("role", QStringLiteral("gris"));
        _aucune->setWordWrap(true);
        champs.append(_aucune);
    } else {
        _majoration = new ChampNombre({.libelle = QStringLiteral("Majoration (ajoutée à la largeur et à la hauteur)"),
                                       .suffixe = QStringLiteral("cm"),
                                       .changement = [this](const QString &) { _redessiner(); }});
        // La majoration par défaut est fixée une fois, à l'ouverture.
        _majoration->definirTexte(Format::nombre(vitrineOuMur ? 10.0 : 0.0));
        champs.append(_majoration);
        const Magasin *precedent = nullptr;
        for (const Paire &paire : std::as_const(_mobilier)) {
            // Headings appear only when several stores were given, and at each change of store.
            // This relies on _mobilier keeping the pieces of one store together, as the loop above
            // fills it.
            if (_magasins.size() > 1 && (!precedent || precedent->id != paire.fiche.id)) {
                const QString nom = paire.fiche.texte(QStringLiteral("nom"));
                auto *enTete = new QLabel(nom.isEmpty() ? paire.fiche.texte(QStringLiteral("enseigne"))
                                                              + QStringLiteral(" · mobilier commun à l’enseigne")
                                                        : paire.fiche.titre());
                enTete->setFont(policeOrvane(13, QFont::DemiBold));
                teinter(enTete, couleurs::primaire);
                _enTetes.append(enTete);
                champs.append(enTete);
            }
            precedent = &paire.fiche;
            const MobilierMagasin &m = paire.mobilier;
            QString titre = nomCourt(m);
            if (m.quantite)
                titre += QStringLiteral(" × ") + QString::number(*m.quantite);
            auto *rangee = new QWidget;
            auto *colonne = new QVBoxLayout(rangee);
            colonne->setContentsMargins(0, 0, 0, 0);
            colonne->setSpacing(2);
            auto *caseACocher = new QCheckBox(titre);
            caseACocher->setChecked(true);
            // The slot outlives this loop, so it captures a copy of the identifier. It is
            // connected after setChecked(true), so the initial tick doesn't trigger it.
            const qint64 id = m.id;
            connect(caseACocher, &QCheckBox::toggled, this, [this, id](bool coche) {
                if (coche)
                    _choisis.insert(id);
                else
                    _choisis.remove(id);
                _redessiner();
            });
            auto *sousTitre = new QLabel;
            sousTitre->setProperty("role", QStringLiteral("gris"));
            sousTitre->setTextFormat(Qt::PlainText);
            sousTitre->setContentsMargins(28, 0, 0, 0);
            colonne->addWidget(caseACocher);
            colonne->addWidget(sousTitre);
            _cases.append(caseACocher);
            _sousTitres.append(sousTitre);
            champs.append(rangee);
        }
    }
    if (!nonMesures.isEmpty()) {
        _nonMesures = new QLabel(QStringLiteral("Pas encore mesuré : ") + nonMesures.join(QStringLiteral(", ")) + u'.');
        _nonMesures->setProperty("role", QStringLiteral("gris"));
        _nonMesures->setWordWrap(true);
        // The text contains furniture names; plain format shows characters such as « < » as they
        // are instead of reading them as markup.
        _nonMesures->setTextFormat(Qt::PlainText);
        champs.append(_nonMesures);
    }

    _formulaire = new Formulaire(
        {.titre = QStringLiteral("reprendre le mobilier"),
         .sousTitre = QStringLiteral("Chaque partie mesurée devient un élément à imprimer (largeur × hauteur). "
                                     "Quantités et désignations se corrigent ensuite élément par élément."),
         .champs = champs,
         .libelleBouton = QStringLiteral("Ne rien reprendre"),
         .valider = [this] { fermerFormulaire(this, QVariant::fromValue(elementsChoisis())); }},
        this);
    auto *disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    disposition->addWidget(_formulaire);
    // Replaces the provisional button label given above and fills the subtitles, now that the form
    // exists.
    _redessiner();
}

double RepriseMobilier::majoration() const
{
    return _majoration ? majorationLue(_majoration->texte()) : 0;
}

// Walks _mobilier rather than the set, so the result keeps the order of the window and not that of
// the ticks.
QList<ElementRepris> RepriseMobilier::elementsChoisis() const
{
    const double marge = majoration();
    QList<ElementRepris> elements;
    for (const Paire &paire : _mobilier) {
        if (_choisis.contains(paire.mobilier.id))
            elements.append(elementsDuMobilier(paire.mobilier, paire.fiche.titre(), marge));
    }
    return elements;
}

QString RepriseMobilier::libelleBouton() const
{
    const qsizetype nombre = elementsChoisis().size();
    return nombre == 0 ? QStringLiteral("Ne rien reprendre")
                       : QStringLiteral("Ajouter ") + Format::pluriel(nombre, QStringLiteral("élément"));
}

// Brings subtitles, check boxes and button label back in line with _choisis and the enlargement.
void RepriseMobilier::_redessiner()
{
    const double marge = majoration();
    // The bound on _sousTitres and the test on _formulaire below allow a call while the
    // constructor is still adding rows or hasn't created the form.
    for (qsizetype i = 0; i < _mobilier.size() && i < _sousTitres.size(); ++i) {
        QStringList lignes;
        for (const ElementRepris &e : elementsDuMobilier(_mobilier.at(i).mobilier, {}, marge))
            lignes.append(e.partie + u' ' + Format::dimensions(e.largeur, e.hauteur) + QStringLiteral(" × ")
                          + QString::number(e.quantite));
        _sousTitres.at(i)->setText(lignes.join(u'\n'));
        // Without the blocker, a tick changed here would emit toggled, whose slot calls this
        // method again.
        const QSignalBlocker bloque(_cases.at(i));
        _cases.at(i)->setChecked(_choisis.contains(_mobilier.at(i).mobilier.id));
    }
    if (_formulaire)
        _formulaire->boutonPrincipal()->setText(libelleBouton());
}

QCoro::Task<std::optional<QList<ElementRepris>>> choisirMobilierAReprendre(QWidget *contexte, QList<Magasin> magasins)
{
    const ConstructeurVue constructeur = [magasins = std::move(magasins)](QWidget *parent) -> QWidget * {
        return new RepriseMobilier(magasins, parent);
    };
    const QVariant valeur = co_await afficherFormulaire(contexte, constructeur);
    // An empty list still converts, so « Ne rien reprendre » returns a list with nothing in it,
    // distinct from the absent value returned when the form closes without a list.
    if (!valeur.canConvert<QList<ElementRepris>>())
        co_return std::nullopt;
    co_return valeur.value<QList<ElementRepris>>();
}
