// L'en-tête de la fiche, ses éléments, sa matière et le temps d'impression estimé : des vues
// en lecture seule du travail tel que le serveur l'a envoyé.

#include "widgets/sections_travail.h"

#include "outils/cartes.h"
#include "outils/finitions.h"
#include "outils/format.h"
#include "widgets/disposition_flux.h"
#include "widgets/liens.h"
#include "widgets/sections_travail_p.h"

#include <QPainter>
#include <QMap>
#include <QToolButton>

#include <array>

using namespace sectionsTravail;

namespace {

// Une étape absente compte comme la dernière pour la livraison et la matière.
qint64 etapeOuFin(const modeles::Travail &travail)
{
    // Callers test upper bounds such as `<= 11` or `<= 9`, so a travail with no step fails them
    // and shows neither its delivery date nor a stock warning.
    return travail.numero_etape.value_or(13);
}

// Covers both brief statuses. `_bloc` relies on it to decide whether a point carries an approval
// label and its requested corrections.
bool briefEnCours(const modeles::Travail &travail)
{
    return travail.statut == u"brief" || travail.statut == u"brief_a_approuver";
}

// Les points de vente montrés : seulement pour un travail organisé par point de vente.
QList<modeles::PointDeVente> pointsMontres(const modeles::Travail &travail)
{
    // When the flag is off the list is empty even if the travail carries points. The constructor
    // of SectionElements then finds no known point id and lists the elements flat, with no blocks.
    return travail.par_point_de_vente ? travail.points_de_vente : QList<modeles::PointDeVente>{};
}

QString majusculeInitiale(const QString &texte)
{
    // The rest of the text is left as it is, so later capitals survive; toUpper() on the whole
    // string would lose that.
    return texte.isEmpty() ? texte : texte.left(1).toUpper() + texte.mid(1);
}

// Les détails d'un point de vente : le magasin quand son titre diffère du nom du point, son
// gouvernorat, l'adresse et le contact du point.
QString _detailsPoint(const modeles::PointDeVente &point)
{
    // Missing values are appended like the others and removed just before joining, which keeps the
    // order fixed without a test for each field.
    QStringList parties;
    if (point.magasin_detail) {
        // The store title is skipped when it equals the point's name, because the block already
        // shows that name as its heading.
        if (point.magasin_detail->titre != point.nom)
            parties.append(point.magasin_detail->titre);
        parties.append(point.magasin_detail->gouvernorat);
    }
    parties.append(point.adresse);
    parties.append(point.contact);
    // A null QString compares equal to an empty one, so this drops both kinds. Without it, a point
    // with only a contact would read " ·  · contact" instead of "contact".
    parties.removeAll(QString());
    return parties.join(QStringLiteral(" · "));
}

// Ce qui est confié à un sous-traitant pour un élément, et chez qui.
QString _sousTraitance(const modeles::ElementTravail &element)
{
    // Builds one sentence from two cases: the whole element is subcontracted, or just some
    // finishes are. `_ligne` calls it after checking estSousTraite().
    QStringList libelles;
    for (const QString &code : element.finitions_sous_traitees)
        libelles.append(libelleFinition(code));
    const QString finitions = libelles.join(QStringLiteral(" + "));
    QString texte;
    if (element.sous_traitee) {
        texte = QStringLiteral("Sous-traitée");
        if (!finitions.isEmpty())
            texte += QStringLiteral(", avec ") + finitions;
    } else {
        // The finishes open the sentence here, hence the capital, and the participle agrees with
        // their number. Two labels "a" and "b" give "A + b sous-traitées", one gives "A
        // sous-traitée".
        texte = majusculeInitiale(finitions) + QStringLiteral(" sous-traitée");
        if (libelles.size() >= 2)
            texte += u's';
    }
    // An element can be marked as subcontracted before anyone is chosen; the text then says so
    // instead of ending without a name.
    if (!element.sous_traitant_nom.isEmpty())
        texte += QStringLiteral(" chez ") + element.sous_traitant_nom;
    else
        texte += QStringLiteral(" (sous-traitant à choisir)");
    return texte;
}

// Les puces des éléments en quatre passes (machines, matières, plaques, finitions), chaque
// texte une fois, à sa première apparition.
QStringList puces(const modeles::Travail &travail)
{
    // The four separate loops set the order: all machines come before all materials, and so on,
    // whatever the order of the elements. A single loop would mix the categories.
    QStringList resultat;
    // Empty texts are dropped here, so the loops can pass an empty string for a missing detail.
    // Duplicates are compared on the displayed text, so two codes with the same label give a
    // single chip.
    const auto ajouter = [&resultat](const QString &texte) {
        if (!texte.isEmpty() && !resultat.contains(texte))
            resultat.append(texte);
    };
    for (const modeles::ElementTravail &e : travail.elements)
        ajouter(e.machine_nom_court.value_or(QString()));
    for (const modeles::ElementTravail &e : travail.elements)
        ajouter(e.matiere_detail ? e.matiere_detail->designation : QString());
    for (const modeles::ElementTravail &e : travail.elements)
        ajouter(e.plaque_detail ? e.plaque_detail->designation : QString());
    for (const modeles::ElementTravail &e : travail.elements) {
        for (const QString &code : e.finitions)
            ajouter(libelleFinition(code));
    }
    return resultat;
}

// Une rangée d'étiquettes ou de puces qui passe à la ligne.
QWidget *rangee(const QList<QWidget *> &marques)
{
    // The view is returned without a parent; the caller has to place it in a layout or a section,
    // which then takes it over.
    auto *vue = new QWidget;
    auto *flux = new DispositionFlux(vue, 6, 6);
    flux->setContentsMargins(0, 0, 0, 0);
    for (QWidget *marque : marques)
        flux->addWidget(marque);
    return vue;
}

// Le bloc d'un point de vente, filet d'accent à gauche.
class BlocPoint : public QWidget
{
protected:
    // The band is 3 pixels wide over the full height. `_bloc` sets a left margin of 13, which
    // keeps the contents 10 pixels clear of it.
    void paintEvent(QPaintEvent *) override
    {
        QPainter peintre(this);
        peintre.fillRect(QRect(0, 0, 3, height()), couleurs::accent);
    }
};

} // namespace

// Steps are numbered from 1 and the array from 0, so step 9 reads index 8, "impression". The order
// of the names is therefore the numbering itself: moving one changes the name of a step
// everywhere.
QString nomEtape(qint64 etape)
{
    static const std::array<QString, 13> noms{
        QStringLiteral("demande"),
        QStringLiteral("devis envoyé"),
        QStringLiteral("devis validé"),
        QStringLiteral("approbation du lancement"),
        QStringLiteral("préparation du BAT"),
        QStringLiteral("BAT client"),
        QStringLiteral("brief d'impression"),
        QStringLiteral("approbation du brief"),
        QStringLiteral("impression"),
        QStringLiteral("finition"),
        QStringLiteral("livraison ou pose"),
        QStringLiteral("facturation"),
        QStringLiteral("clôturé"),
    };
    // The range test must come first: at() throws on an index outside the array, and step 0 would
    // wrap to a huge unsigned index.
    return etape >= 1 && etape <= 13 ? noms.at(std::size_t(etape - 1)) : QString();
}

// Public entry point over libelleCourtFinition, also used in this file for the chips and the
// subcontracting text, so a finish reads the same in both.
QString libelleFinition(const QString &code)
{
    return libelleCourtFinition(code);
}

// ---------------------------------------------------------------------------
// En-tête

EnTeteTravail::EnTeteTravail(const modeles::Travail &travail, QWidget *parent)
    : QWidget(parent)
{
    auto *disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(20, 16, 20, 16);
    disposition->setSpacing(8);

    _titre = texteSimple(travail.titre, 22, QFont::Medium);
    _titre->setObjectName(QStringLiteral("titre"));
    disposition->addWidget(_titre);

    QString client = travail.client.nom;
    // The date is shown up to step 11, "livraison ou pose". From invoicing onwards, or with no
    // step, the client's name stands alone.
    if (travail.date_livraison && etapeOuFin(travail) <= 11)
        client += QStringLiteral(" · livraison ") + Format::jour(*travail.date_livraison);
    _client = gris(client);
    _client->setObjectName(QStringLiteral("client"));
    disposition->addWidget(_client);

    // The order of the calls below is the order on screen and in etiquettes(). The labels have no
    // parent yet; they get their place when the row is built.
    const auto etiquette = [this](const QString &texte, TonEtiquette ton) {
        _etiquettes.append(new Etiquette(texte, ton));
    };
    etiquette(travail.statut_libelle.toLower(), TonEtiquette::plein);
    // Both conditions matter: a high priority stops being announced after step 11, and a travail
    // with no known step never gets this label.
    if (travail.priorite >= 2 && travail.numero_etape && *travail.numero_etape <= 11)
        etiquette(QStringLiteral("urgent"), TonEtiquette::danger);
    if (travail.en_retard)
        etiquette(QStringLiteral("en retard"), TonEtiquette::danger);
    if (travail.pause)
        etiquette(QStringLiteral("en pause"), TonEtiquette::alerte);
    // One insufficient need is enough. With no needs at all any_of returns false, so no label
    // appears.
    const bool stockJuste = std::any_of(travail.besoins_matiere.cbegin(), travail.besoins_matiere.cend(),
                                        [](const modeles::BesoinMatiere &b) { return !b.suffisant; });
    // Step 9 is the printing itself. From finishing onwards the label disappears even if a need is
    // still marked insufficient.
    if (stockJuste && etapeOuFin(travail) <= 9)
        etiquette(QStringLiteral("stock juste"), TonEtiquette::alerte);
    // A list of Etiquette pointers does not convert to a list of QWidget pointers, so it is copied
    // element by element; the same widgets stay reachable through `_etiquettes`.
    QList<QWidget *> marques;
    for (Etiquette *e : std::as_const(_etiquettes))
        marques.append(e);
    disposition->addWidget(rangee(marques));

    // Tells the bar that work is actually under way in these two statuses, as opposed to a step
    // that has merely been reached.
    const bool enCours = travail.statut == u"impression" || travail.statut == u"pose_en_cours";
    // The bar takes an optional int while the model holds a wider integer. The conversion is done
    // by hand so that a missing step stays missing rather than becoming 0.
    std::optional<int> etape;
    if (travail.numero_etape)
        etape = int(*travail.numero_etape);
    _barre = new BarreEtapes(etape, enCours, BarreEtapes::segments);
    disposition->addWidget(_barre);

    // Step 9 gives "Étape 9 sur 13 · impression". Without a step number the line falls back on the
    // status label, this time with its original capitals.
    _etape = gris(travail.numero_etape ? QStringLiteral("Étape %1 sur 13 · %2")
                                             .arg(*travail.numero_etape)
                                             .arg(nomEtape(*travail.numero_etape))
                                       : travail.statut_libelle,
                  12);
    _etape->setObjectName(QStringLiteral("etape"));
    disposition->addWidget(_etape);
}

// The white fill has to come before the rule, since it covers the whole widget and would erase the
// one-pixel line at the bottom.
void EnTeteTravail::paintEvent(QPaintEvent *)
{
    QPainter peintre(this);
    peintre.fillRect(rect(), Qt::white);
    peintre.fillRect(QRect(0, height() - 1, width(), 1), couleurs::regle);
}

// ---------------------------------------------------------------------------
// Temps d'impression

TempsImpressionEstime::TempsImpressionEstime(const modeles::TempsImpression &temps, bool resteAImprimer,
                                             QWidget *parent)
    : QWidget(parent)
{
    // `resteAImprimer` selects the remaining minutes here, for each machine and in the caption;
    // the three must stay in step or the breakdown would not match the total.
    const qint64 total = resteAImprimer ? temps.restant_minutes : temps.minutes;
    QStringList parties;
    for (const modeles::TempsMachine &machine : temps.par_machine) {
        const std::optional<qint64> minutes = resteAImprimer ? machine.restant_minutes : machine.minutes;
        // A machine with no estimate, or with nothing left to print, is left out of the breakdown
        // and does not count towards the two machines required below.
        if (minutes && *minutes > 0)
            parties.append(machine.machine + u' ' + Format::minutes(*minutes));
    }
    QString valeur = QStringLiteral("—");
    if (total > 0) {
        valeur = Format::minutes(total);
        // The breakdown needs at least two machines, as a single one would just repeat the total.
        // With 60 minutes on A and 30 on B, the total for 90 is followed by both parts in
        // brackets; with A alone, the total stands by itself.
        if (parties.size() >= 2)
            valeur += QStringLiteral(" (") + parties.join(QStringLiteral(" · ")) + u')';
    }

    auto *disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    disposition->setSpacing(4);
    _ligne = new LigneValeur(resteAImprimer ? QStringLiteral("Reste à imprimer (estimé)")
                                            : QStringLiteral("Impression estimée"),
                             valeur, true);
    disposition->addWidget(_ligne);
    // Machines whose speed is not set are named, so the reader knows the estimate is partial and
    // what to fill in.
    if (!temps.sans_vitesse.isEmpty()) {
        disposition->addWidget(gris(QStringLiteral("Vitesse d’impression à régler : ")
                                        + temps.sans_vitesse.join(QStringLiteral(", "))
                                        + QStringLiteral(" (état de la machine)."),
                                    13));
    }
    // Elements left out of the estimate are counted here, with the participle agreeing: "compté"
    // for 1, "comptés" from 2.
    if (temps.elements_non_estimes > 0) {
        const qint64 n = temps.elements_non_estimes;
        disposition->addWidget(gris(Format::pluriel(n, QStringLiteral("élément"))
                                        + QStringLiteral(" sans dimensions ou sans machine, non ")
                                        + (n == 1 ? QStringLiteral("compté") : QStringLiteral("comptés"))
                                        + u'.',
                                    13));
    }
}

// ---------------------------------------------------------------------------
// Éléments

SectionElements::SectionElements(Services services, modeles::Travail travail, FinPoint finPoint,
                                 SousTraiter sousTraiter, QWidget *parent)
    : QWidget(parent), _services(services), _travail(std::move(travail)), _sousTraiter(std::move(sousTraiter))
{
    // Reads `_travail` and not the parameter, which was moved from in the initialiser list.
    // `finPoint` is used during construction and not kept, unlike `_sousTraiter`, which the
    // buttons call later.
    const QList<modeles::PointDeVente> points = pointsMontres(_travail);
    const bool brief = briefEnCours(_travail);

    QString titre = QStringLiteral("éléments · ") + Format::nombre(_travail.surface_totale) + QStringLiteral(" m²");
    if (!points.isEmpty())
        titre += QStringLiteral(" · ") + Format::pluriel(points.size(), QStringLiteral("point"))
            + QStringLiteral(" de vente");

    QList<QWidget *> enfants;
    // Shown when there are neither elements nor points. A point without elements has its own
    // message inside its block.
    if (_travail.elements.isEmpty() && points.isEmpty())
        enfants.append(gris(QStringLiteral("Aucun élément pour le moment.")));

    // Remembers the points that were drawn, so that the second pass can find the elements not yet
    // shown.
    QSet<qint64> idsPoints;
    for (const modeles::PointDeVente &point : points) {
        idsPoints.insert(point.id);
        enfants.append(_bloc(point, brief));
        for (const modeles::ElementTravail &element : _travail.elementsDe(point.id))
            enfants.append(_ligne(element));
        // The callback is optional and may also return null for a given point; in both cases
        // nothing is added after its elements.
        if (finPoint) {
            if (QWidget *fin = finPoint(point))
                enfants.append(fin);
        }
    }

    // Collects the elements with no point and those whose point is not among the ones shown, so
    // that none disappears from the section. When no point is shown, every element lands here, in
    // its original order.
    QList<modeles::ElementTravail> horsPoints;
    for (const modeles::ElementTravail &element : _travail.elements) {
        if (!element.point_de_vente || !idsPoints.contains(*element.point_de_vente))
            horsPoints.append(element);
    }
    // The heading separates leftovers from the blocks above. Without any block it would label the
    // whole list for no reason, so it is omitted.
    if (!points.isEmpty() && !horsPoints.isEmpty()) {
        QLabel *entete = texteSimple(QStringLiteral("Sans point de vente"), 15, QFont::DemiBold, couleurs::primaire);
        entete->setObjectName(QStringLiteral("sansPoint"));
        enfants.append(entete);
    }
    for (const modeles::ElementTravail &element : std::as_const(horsPoints))
        enfants.append(_ligne(element));

    // The section shows the full estimate, not the remainder. With no machine in the breakdown the
    // whole widget is skipped, including its notes on missing speeds and uncounted elements.
    if (_travail.temps_impression && !_travail.temps_impression->par_machine.isEmpty())
        enfants.append(new TempsImpressionEstime(*_travail.temps_impression, false));

    const QStringList textesPuces = puces(_travail);
    if (!textesPuces.isEmpty()) {
        QList<QWidget *> marques;
        for (const QString &texte : textesPuces) {
            auto *pastille = new Pastille(texte);
            _pastilles.append(pastille);
            marques.append(pastille);
        }
        enfants.append(rangee(marques));
    }

    // The hint explains the button that `_ligne` adds under the same callback, so it appears only
    // when that button exists on at least one element.
    if (_sousTraiter && !_travail.elements.isEmpty()) {
        const QString avant = QStringLiteral("Une finition confiée à un sous-traitant se note avec ");
        const QString apres = QStringLiteral(" sur l’élément.");
        // Un mot par libellé dans une disposition qui passe à la ligne : l'icône reste dans la phrase.
        auto *aide = new QWidget;
        aide->setObjectName(QStringLiteral("aideSousTraitance"));
        // The sentence is split into separate labels around an icon, so the container carries it
        // whole for assistive tools, with the button's name in place of the icon.
        aide->setAccessibleName(avant + QStringLiteral("« Sous-traitance »") + apres);
        auto *flux = new DispositionFlux(aide, 3, 2);
        flux->setContentsMargins(0, 0, 0, 0);
        // Skipping empty parts absorbs the space that ends `avant` and the one that starts
        // `apres`. The gaps between words come from the layout's spacing of 3 instead.
        const auto mots = [flux](const QString &texte) {
            for (const QString &mot : texte.split(u' ', Qt::SkipEmptyParts)) {
                QLabel *libelle = gris(mot, 12);
                // Each label holds one word and must stay on one line; the flow layout does the
                // wrapping.
                libelle->setWordWrap(false);
                flux->addWidget(libelle);
            }
        };
        mots(avant);
        flux->addWidget(icone(QStringLiteral("handshake"), couleurs::texteGris, 14));
        mots(apres);
        enfants.append(aide);
    }

    auto *disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    _section = new Section(titre, enfants, 10);
    disposition->addWidget(_section);
}

// Reads the texts back from the widgets rather than recomputing them, so the result is what is
// really displayed.
QStringList SectionElements::pastilles() const
{
    QStringList textes;
    for (const Pastille *pastille : _pastilles)
        textes.append(pastille->texte());
    return textes;
}

// Builds the heading block of one point. Its elements are not inside it: the constructor adds
// their rows after it, and the block just says when there are none.
QWidget *SectionElements::_bloc(const modeles::PointDeVente &point, bool brief)
{
    auto *bloc = new BlocPoint;
    bloc->setObjectName(QStringLiteral("point"));
    auto *colonneBloc = new QVBoxLayout(bloc);
    colonneBloc->setContentsMargins(13, 2, 0, 2);
    colonneBloc->setSpacing(4);

    auto *rangeeNom = new QHBoxLayout;
    rangeeNom->setContentsMargins(0, 0, 0, 0);
    rangeeNom->setSpacing(8);
    rangeeNom->addWidget(texteSimple(point.nom, 15, QFont::DemiBold, couleurs::primaire), 1);
    // The decision on the point wins over the status. Without either known decision, the point is
    // "à approuver" once the brief awaits approval, and carries no label while the brief is still
    // being written.
    if (brief) {
        if (point.brief_decision == u"approuve")
            rangeeNom->addWidget(new Etiquette(QStringLiteral("✓ approuvé"), TonEtiquette::succes));
        else if (point.brief_decision == u"a_corriger")
            rangeeNom->addWidget(new Etiquette(QStringLiteral("à corriger"), TonEtiquette::alerte));
        else if (_travail.statut == u"brief_a_approuver")
            rangeeNom->addWidget(new Etiquette(QStringLiteral("à approuver"), TonEtiquette::plein));
    }
    // The button exists only if a route can be derived for the point, so there is no button
    // without a destination.
    if (const std::optional<QUrl> lien = itinerairePoint(point)) {
        auto *itineraire = new QToolButton;
        itineraire->setObjectName(QStringLiteral("itineraire"));
        preparerBoutonIcone(itineraire, QStringLiteral("directions"), couleurs::primaire,
                            QStringLiteral("Itinéraire vers ") + point.nom, 22);
        itineraire->setCursor(Qt::PointingHandCursor);
        plateforme::Lanceur *lanceur = _services.lanceur;
        // The pointer and the address are captured by value, because `lien` ends with this block,
        // long before a click. Using `this` as context ends the connection when the section is
        // destroyed.
        connect(itineraire, &QToolButton::clicked, this, [this, lanceur, adresse = *lien] {
            if (lanceur)
                ouvrirLienCarte(this, *lanceur, adresse);
        });
        rangeeNom->addWidget(itineraire);
    }
    colonneBloc->addLayout(rangeeNom);

    const QString details = _detailsPoint(point);
    if (!details.isEmpty())
        colonneBloc->addWidget(gris(details, 13));
    // The reason stays visible until the point is approved, even when the decision is no longer
    // "a_corriger", so a resubmitted brief can still show what was asked.
    if (brief && !point.brief_motif.isEmpty() && point.brief_decision != u"approuve")
        colonneBloc->addWidget(texteSimple(QStringLiteral("Corrections demandées : « ") + point.brief_motif
                                         + QStringLiteral(" »"),
                                     14, QFont::Normal, couleurs::ambre));
    if (_travail.elementsDe(point.id).isEmpty())
        colonneBloc->addWidget(gris(QStringLiteral("Aucun élément."), 13));
    return bloc;
}

// Builds the row of one element, used both under a point and in the list without points.
QWidget *SectionElements::_ligne(const modeles::ElementTravail &element)
{
    auto *vue = new QWidget;
    vue->setObjectName(QStringLiteral("element"));
    auto *colonneLigne = new QVBoxLayout(vue);
    colonneLigne->setContentsMargins(0, 0, 0, 0);
    colonneLigne->setSpacing(2);

    auto *haut = new QHBoxLayout;
    haut->setContentsMargins(0, 0, 0, 0);
    haut->setSpacing(8);
    haut->addWidget(texteSimple(element.designation, 15, QFont::Medium), 1);
    // The same date field serves two cases: an element made entirely by a subcontractor is
    // "reçue", the others are "imprimé".
    if (element.imprime_le)
        haut->addWidget(new Etiquette(element.sous_traitee ? QStringLiteral("✓ reçue") : QStringLiteral("✓ imprimé"),
                                      TonEtiquette::succes));
    haut->addWidget(texteSimple(QStringLiteral("× ") + Format::nombre(double(element.quantite))));
    if (_sousTraiter) {
        auto *bouton = new QToolButton;
        bouton->setObjectName(QStringLiteral("sousTraiter"));
        preparerBoutonIcone(bouton, QStringLiteral("handshake"), couleurs::primaire, QStringLiteral("Sous-traitance"), 22);
        bouton->setCursor(Qt::PointingHandCursor);
        // The element is copied into the lambda: the reference can point into a list local to the
        // constructor, such as `horsPoints`, which is gone by the time of a click.
        connect(bouton, &QToolButton::clicked, this, [this, element] {
            if (_sousTraiter)
                _sousTraiter(element);
        });
        haut->addWidget(bouton);
    }
    colonneLigne->addLayout(haut);

    QString dimensions = Format::dimensions(element.largeur_cm, element.hauteur_cm);
    if (element.sans_impression)
        dimensions += QStringLiteral(" · non imprimée");
    if (element.ajoute_a_l_impression)
        dimensions += QStringLiteral(" · ajouté à l’impression");
    colonneLigne->addWidget(gris(dimensions, 13));
    // The guard matters because `_sousTraitance` assumes there is something subcontracted; with no
    // finish and no flag it would have no subject for its sentence.
    if (element.estSousTraite())
        colonneLigne->addWidget(gris(_sousTraitance(element), 12));
    if (!element.notes.isEmpty())
        colonneLigne->addWidget(gris(element.notes, 12));
    return vue;
}

// ---------------------------------------------------------------------------
// Matière

SectionMatiere::SectionMatiere(const modeles::Travail &travail, QWidget *parent)
    : QWidget(parent)
{
    // One group per need: name, need, stock, gauge, then at most one message. With no needs the
    // section is still created, with no groups.
    QList<QWidget *> groupes;
    for (const modeles::BesoinMatiere &besoin : travail.besoins_matiere) {
        const modeles::ArticleCourt &article = besoin.article;
        QList<QWidget *> vues;
        vues.append(texteSimple(article.designation, 15, QFont::Medium));
        vues.append(new LigneValeur(QStringLiteral("Besoin estimé"),
                                    Format::quantite(besoin.quantite, article.unite), true));
        vues.append(new LigneValeur(QStringLiteral("En stock"), Format::quantite(article.stock, article.unite), true));
        // An empty or negative stock gives a full gauge and avoids dividing by zero. A need above
        // the stock passes 1: 40 against 20 gives 2.
        const double fraction = article.stock <= 0 ? 1.0 : besoin.quantite / article.stock;
        vues.append(new Jauge(fraction, 8, besoin.suffisant ? couleurs::accent : couleurs::rouge));
        // The verdict comes from the model and is not recomputed from the two figures; it sets
        // both the gauge colour and the message.
        if (besoin.suffisant) {
            const double reste = article.stock - besoin.quantite;
            // Warns when less than a fifth of the need would remain. For a need of 50 the limit is
            // 10: a stock of 58 leaves 8 and warns, a stock of 60 leaves exactly 10 and does not.
            if (reste < besoin.quantite / 5)
                vues.append(texteSimple(QStringLiteral("▲ Il restera ") + Format::quantite(reste, article.unite)
                                      + QStringLiteral(" après ce travail."),
                                  14, QFont::Normal, couleurs::ambre));
        } else {
            // The shortfall is the need minus the stock: 50 needed with 30 in stock reports 20
            // missing.
            vues.append(texteSimple(QStringLiteral("● Stock insuffisant : il manque environ ")
                                  + Format::quantite(besoin.quantite - article.stock, article.unite)
                                  + QStringLiteral(" (hors gâche)."),
                              14, QFont::Normal, couleurs::rouge));
        }
        QWidget *groupe = colonne(vues, 6);
        groupe->setObjectName(QStringLiteral("besoin"));
        groupes.append(groupe);
    }
    auto *disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    _section = new Section(QStringLiteral("matière"), groupes, 10);
    disposition->addWidget(_section);
}
