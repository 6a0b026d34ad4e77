// Les sections des éléments et des points de vente du formulaire, et le choix d'un magasin
// pour un point avec la reprise de son mobilier.

#include "ecrans/formulaire_travail.h"

#include "api/orvane.h"
#include "bureau.h"
#include "ecrans/magasins.h"
#include "ecrans/magasins_reprise.h"
#include "outils/format.h"
#include "theme.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"
#include "widgets/en_place.h"
#include "widgets/navigateur.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using formulaire::Brouillon;
using formulaire::BrouillonPdv;
using formulaire::BrouillonPdvPtr;
using formulaire::BrouillonPtr;
using formulaire::CarteElement;
using formulaire::CartePoint;
using formulaire::ChoixRepartition;

namespace {

// The label starts empty and without a parent: _actualiserSections() writes its text according to
// the state of the brief, and the layout that receives it gives it its parent.
QLabel *explication()
{
    auto *l = new QLabel;
    l->setWordWrap(true);
    l->setProperty("role", QStringLiteral("gris"));
    return l;
}

// Adds an empty nested layout at the current end of the column and returns it. Its position is
// therefore fixed at build time, and placerVues() can later change its cards without touching the
// widgets around it.
QVBoxLayout *zone(QVBoxLayout *colonne)
{
    auto *z = new QVBoxLayout;
    z->setContentsMargins(0, 0, 0, 0);
    z->setSpacing(14);
    colonne->addLayout(z);
    return z;
}

QPushButton *boutonAjout(const QString &texte, const QString &nom, const QString &icone)
{
    QPushButton *b = boutonContour(texte);
    b->setObjectName(nom);
    b->setIcon(iconeOrvane(icone, couleurs::primaire));
    return b;
}

} // namespace

// Builds both sections whatever the kind of job; _actualiserSections() then shows one of the two.
// The handlers connected here change _etat and call reconstruire(), without touching the cards
// themselves, so the state stays the one source from which the screen is redrawn.
void EcranFormulaireTravail::_construireSections(QVBoxLayout *colonne)
{
    // Éléments d'un travail sans point de vente.
    auto *elements = new QWidget;
    auto *colonneElements = new QVBoxLayout(elements);
    colonneElements->setContentsMargins(0, 0, 0, 0);
    colonneElements->setSpacing(14);
    _explicationElements = explication();
    colonneElements->addWidget(_explicationElements);
    // Both choice widgets share this handler and the single field _etat._repartir, so the setting
    // stays the same when the job moves from one section to the other.
    const auto repartir = [this](bool repartir) {
        _etat._repartir = repartir;
        reconstruire();
    };
    _repartitionElements = new ChoixRepartition(repartir);
    colonneElements->addWidget(_repartitionElements);
    _zoneCartes = zone(colonneElements);
    _ajouterElement = boutonAjout(QStringLiteral("Ajouter un élément"), QStringLiteral("ajouterElement"),
                                  QStringLiteral("add"));
    connect(_ajouterElement, &QPushButton::clicked, this, [this] {
        // The new draft is empty and has no server element behind it. It is held by a shared
        // pointer because its address is the key of its card in _cartes, and because the card's
        // handlers refer to it weakly.
        _etat._elements.append(std::make_shared<Brouillon>());
        reconstruire();
    });
    colonneElements->addWidget(_ajouterElement, 0, Qt::AlignLeft);
    _sectionElements = new Section(QStringLiteral("éléments à imprimer"), {elements}, 14);
    _sectionElements->setObjectName(QStringLiteral("sectionElements"));
    colonne->addWidget(_sectionElements);

    // Points de vente.
    auto *points = new QWidget;
    auto *colonnePoints = new QVBoxLayout(points);
    colonnePoints->setContentsMargins(0, 0, 0, 0);
    colonnePoints->setSpacing(14);
    _explicationPoints = explication();
    colonnePoints->addWidget(_explicationPoints);
    _repartitionPoints = new ChoixRepartition(repartir);
    colonnePoints->addWidget(_repartitionPoints);
    _zonePoints = zone(colonnePoints);
    _ajouterPoint = boutonAjout(QStringLiteral("Ajouter un point de vente"), QStringLiteral("ajouterPoint"),
                                QStringLiteral("storefront"));
    connect(_ajouterPoint, &QPushButton::clicked, this, [this] {
        _etat._points.append(std::make_shared<BrouillonPdv>());
        reconstruire();
    });
    colonnePoints->addWidget(_ajouterPoint, 0, Qt::AlignLeft);
    // This line and the zone below it serve the elements left in _etat._elements while the job is
    // organised by points of sale. They belong to no point, so no point card would show them.
    _ligneSansPoint =
        new QLabel(QStringLiteral("Éléments sans point de vente : supprimez-les, ou recréez-les dans leur point de vente."));
    _ligneSansPoint->setObjectName(QStringLiteral("ligneSansPoint"));
    _ligneSansPoint->setWordWrap(true);
    _ligneSansPoint->setStyleSheet(QStringLiteral("color: %1;").arg(couleurs::ambre.name()));
    colonnePoints->addWidget(_ligneSansPoint);
    _zoneSansPoint = zone(colonnePoints);
    // The zero is a starting value: _actualiserSections() rewrites the title with the size of
    // _etat._points.
    _sectionPoints = new Section(QStringLiteral("points de vente · 0"), {points}, 14);
    _sectionPoints->setObjectName(QStringLiteral("sectionPoints"));
    colonne->addWidget(_sectionPoints);
}

// Works out the rights of one card. An element can be edited either because the whole brief is
// still open, or because it is a late addition that can still be corrected. Example: with
// _elementsModifiables() false, _ajoutsALImpression() true and _ajoutCorrigeable(b) true, the card
// is both editable and subject to mandatory fields; with the last one false, it is neither. A
// draft without a server element is not marked as added at printing.
formulaire::DrapeauxCarte EcranFormulaireTravail::_drapeaux(const Brouillon &b) const
{
    return {.modifiable = _etat._elementsModifiables() || _etat._ajoutCorrigeable(b),
            .obligatoire = _etat._ajoutsALImpression() && _etat._ajoutCorrigeable(b),
            .ajouteALImpression = b.element && b.element->ajoute_a_l_impression,
            .couts = _etat._couts()};
}

// Returns the cards of a list in its order, reusing the card already tied to each draft so that a
// refresh does not replace the widget being typed in. Numbers are given again on each call: when
// the second of three elements goes, the third becomes number 2. A null point means the elements
// hang directly from the job.
QList<QWidget *> EcranFormulaireTravail::_cartesElements(QList<BrouillonPtr> &liste, BrouillonPdvPtr point)
{
    QList<QWidget *> vues;
    int numero = 0;
    for (const BrouillonPtr &b : liste) {
        // The pointer is null in two cases, no entry for this draft or a card destroyed since, and
        // both lead to a new card.
        QPointer<CarteElement> carte = _cartes.value(b.get());
        if (!carte) {
            // The handler keeps weak references, so it does not prolong the life of a deleted
            // draft or point, and it does nothing if the draft is gone when the click arrives.
            const std::weak_ptr<BrouillonPdv> pointFaible = point;
            const std::weak_ptr<Brouillon> brouillonFaible = b;
            // The card receives an address inside _etat._references, which must therefore be
            // filled before the first card is created.
            carte = new CarteElement(
                b, &*_etat._references, [this] { reconstruire(); },
                [this, pointFaible, brouillonFaible, avecPoint = point != nullptr] {
                    // A null lock has two meanings, which avecPoint separates: the element never
                    // had a point, or its point has disappeared. Without this test the second case
                    // would go on to look for the draft in _etat._elements.
                    const BrouillonPdvPtr p = pointFaible.lock();
                    if (avecPoint && !p)
                        return;
                    if (const BrouillonPtr brouillon = brouillonFaible.lock())
                        _supprimerElement(p, brouillon);
                });
        }
        _cartes.insert(b.get(), carte);
        carte->actualiser(++numero, _drapeaux(*b));
        vues.append(carte);
    }
    return vues;
}

// Brings both sections into line with _etat, and does nothing while they are not built. Stale map
// entries go first, because _cartesElements() then looks cards up by address. After that one
// branch fills the visible section and empties the zones of the other.
void EcranFormulaireTravail::_actualiserSections()
{
    if (!_sectionElements)
        return;
    const bool parPoint = _etat._parPointDeVente();
    const bool modifiables = _etat._elementsModifiables();
    const bool ajouts = _etat._ajoutsALImpression();
    // Les cartes des brouillons partis ne sont pas reprises : une adresse peut resservir.
    _cartes.removeIf([this](const auto &entree) {
        const QList<BrouillonPtr> tous = _etat._tousLesElements();
        return std::none_of(tous.cbegin(), tous.cend(), [&](const BrouillonPtr &b) { return b.get() == entree.key(); });
    });
    // Same rule as for the element cards: an entry stays as long as its point is still in
    // _etat._points. The maps hold guarded pointers, so removing an entry does not destroy the
    // widget.
    _cartesPoints.removeIf([this](const auto &entree) {
        return std::none_of(_etat._points.cbegin(), _etat._points.cend(),
                            [&](const BrouillonPdvPtr &p) { return p.get() == entree.key(); });
    });

    _sectionElements->setVisible(!parPoint);
    _sectionPoints->setVisible(parPoint);
    if (!parPoint) {
        // The order of the tests counts. Open additions come first, since elements may be locked
        // at the same time and the next text would then send the user back to the management. A
        // new job has no _etat._o, so it reaches the last two texts: one as soon as an element
        // exists, the other when the list is empty.
        QString texte;
        if (ajouts)
            texte = QStringLiteral("Le brief est approuvé : ses éléments ne se modifient plus. Un élément ajouté ici "
                                   "part directement à l’impression, sans repasser par le brief (dimensions et "
                                   "matière obligatoires) ; il se corrige tant que son impression n’a pas commencé.");
        else if (!modifiables && _etat._o)
            texte = QStringLiteral("Le brief est envoyé : les éléments ne se modifient plus. Pour les changer, la "
                                   "direction renvoie le brief.");
        else if (_etat._o && _etat._o->statut == u"brief")
            texte = QStringLiteral("Pour envoyer le brief : dimensions, matière et machine de chaque élément.");
        else if (!_etat._elements.isEmpty())
            texte = QStringLiteral("Seule la désignation est exigée : dimensions, matière et machine peuvent attendre "
                                   "le brief.");
        else
            texte = QStringLiteral("Facultatif à cette étape : les éléments peuvent être détaillés plus tard, au brief "
                                   "d’impression.");
        _explicationElements->setText(texte);
        _repartitionElements->setVisible(modifiables);
        _repartitionElements->actualiser(_etat._repartir);
        placerVues(_zoneCartes, 0, _cartesElements(_etat._elements, nullptr));
        // Adding stays possible after the brief is approved, while the distribution choice above
        // needs elements that are still editable.
        _ajouterElement->setVisible(modifiables || ajouts);
        // The cards of _etat._elements go either to _zoneCartes or to _zoneSansPoint depending on
        // the mode, so the zones of the hidden section are given an empty list.
        placerVues(_zonePoints, 0, {});
        placerVues(_zoneSansPoint, 0, {});
        return;
    }

    _sectionPoints->titre()->setText(QStringLiteral("points de vente · ") + QString::number(_etat._points.size()));
    if (ajouts)
        _explicationPoints->setText(
            QStringLiteral("Le brief est approuvé : ses éléments ne se modifient plus. Un élément ajouté ici part "
                           "directement à l’impression, sans repasser par le brief (dimensions et matière "
                           "obligatoires) ; il se corrige tant que son impression n’a pas commencé. Nom, adresse et "
                           "contact des points de vente restent corrigeables."));
    else if (modifiables || !_etat._o)
        _explicationPoints->setText(QStringLiteral("Ajoutez chaque point de vente puis ses éléments à imprimer. Seuls "
                                                   "le nom du point de vente et la désignation des éléments sont "
                                                   "exigés à la demande."));
    else
        _explicationPoints->setText(QStringLiteral("Le brief est envoyé : les éléments ne se modifient plus. Nom, "
                                                   "adresse et contact restent corrigeables."));
    _repartitionPoints->setVisible(modifiables);
    _repartitionPoints->actualiser(_etat._repartir);

    // Says whether the point's own fields are open, independently of the elements: that is how
    // name, address and contact stay correctable once the brief is sent. It takes the request or
    // brief right, and a status outside the three closed ones. Example: a job marked "perdu" gives
    // false even with both rights; a job not yet created skips the status test.
    const bool champs = (_etat._demande() || _etat._brief())
                        && (!_etat._o
                            || !QStringList{QStringLiteral("facture"), QStringLiteral("perdu"), QStringLiteral("annule")}
                                    .contains(_etat._o->statut));
    QList<QWidget *> vuesPoints;
    int numero = 0;
    for (const BrouillonPdvPtr &p : _etat._points) {
        QPointer<CartePoint> carte = _cartesPoints.value(p.get());
        const std::weak_ptr<BrouillonPdv> faible = p;
        if (!carte) {
            // These three handlers are set once, when the card is created, and find their point
            // again through the weak reference. The two store handlers depend on the current
            // rights, so they are rebuilt on each pass and handed to actualiser().
            carte = new CartePoint(p, {.changement = [this] { reconstruire(); },
                                       .suppression =
                                           [this, faible] {
                                               if (const BrouillonPdvPtr point = faible.lock())
                                                   _supprimerPoint(point);
                                           },
                                       .ajoutElement =
                                           [this, faible] {
                                               if (const BrouillonPdvPtr point = faible.lock()) {
                                                   point->elements.append(std::make_shared<Brouillon>());
                                                   reconstruire();
                                               }
                                           }});
            _cartesPoints.insert(p.get(), carte);
        }
        // Both functions stay empty when the fields are closed.
        std::function<void()> choisir;
        std::function<void()> retirer;
        if (champs) {
            // The value of modifiables is copied at this pass and becomes the "reprendre"
            // argument: with locked elements the store can still be changed, but its furniture is
            // not offered.
            choisir = [this, faible, modifiables] {
                if (const BrouillonPdvPtr point = faible.lock())
                    choisirMagasin(point, modifiables);
            };
            // Removes the link to the store alone; the name and the elements of the point are
            // kept.
            retirer = [this, faible] {
                if (const BrouillonPdvPtr point = faible.lock()) {
                    point->magasin.reset();
                    reconstruire();
                }
            };
        }
        // A late addition needs a point already known to the server, hence the test on p->point.
        // Example: with a locked brief and additions open, a saved point accepts an element and a
        // freshly drafted one does not.
        carte->actualiser(++numero, champs, modifiables, modifiables || (ajouts && p->point.has_value()),
                          std::move(choisir), std::move(retirer));
        // Each point makes its own call, so the numbering of its elements starts again at 1.
        placerVues(carte->zoneElements(), 0, _cartesElements(p->elements, p));
        vuesPoints.append(carte);
    }
    placerVues(_zonePoints, 0, vuesPoints);
    // Unlike elements, points of sale cannot be added once the brief is locked, even when
    // additions to printing are open.
    _ajouterPoint->setVisible(modifiables);
    _ligneSansPoint->setVisible(!_etat._elements.isEmpty());
    placerVues(_zoneSansPoint, 0, _cartesElements(_etat._elements, nullptr));
    placerVues(_zoneCartes, 0, {});
}

// Gives the card currently tied to a draft, or null if the draft is null, has no card yet, or its
// card has been destroyed.
CarteElement *EcranFormulaireTravail::carte(const BrouillonPtr &brouillon) const
{
    return brouillon ? _cartes.value(brouillon.get()).data() : nullptr;
}

CartePoint *EcranFormulaireTravail::cartePoint(const BrouillonPdvPtr &point) const
{
    return point ? _cartesPoints.value(point.get()).data() : nullptr;
}

// Takes the draft out of its point's list, or out of the job's own list when the point is null. A
// second request for the same draft finds nothing and stops there, so its id is not recorded
// twice. A draft that was never saved simply disappears; a saved one leaves its id in
// _elementsSupprimes.
void EcranFormulaireTravail::_supprimerElement(BrouillonPdvPtr point, BrouillonPtr brouillon)
{
    QList<BrouillonPtr> &liste = point ? point->elements : _etat._elements;
    if (!liste.removeOne(brouillon))
        return;
    if (brouillon->element)
        _etat._elementsSupprimes.append(brouillon->element->id);
    reconstruire();
}

// Removes the point and notes which ids have to be deleted. For a saved point 7, an element
// attached to point 7 is left out of the list, while a saved element attached to point 3 is added
// to it. If the point itself was never saved, each saved element it holds is listed.
void EcranFormulaireTravail::_supprimerPoint(BrouillonPdvPtr point)
{
    if (!_etat._points.removeOne(point))
        return;
    if (point->point)
        _etat._pointsSupprimes.append(point->point->id);
    // Le serveur supprime avec le point les éléments qui lui appartiennent ; les autres sont listés.
    for (const BrouillonPtr &b : point->elements) {
        if (b->element && (!point->point || b->element->point_de_vente != point->point->id))
            _etat._elementsSupprimes.append(b->element->id);
    }
    reconstruire();
}

// Opens the store page, links the chosen store to the point, then offers its furniture if
// "reprendre" is true. The point is received by value, so it stays alive through the waits. After
// each wait the guarded pointer is tested before any member is used, since the screen may have
// been closed meanwhile.
QCoro::Task<> EcranFormulaireTravail::choisirMagasin(BrouillonPdvPtr point, bool reprendre)
{
    QPointer<EcranFormulaireTravail> moi(this);
    try {
        Navigateur *navigateur = Navigateur::de(this);
        if (!navigateur || !point)
            co_return;
        const Services services = _services;
        const std::optional<qint64> client = _etat._client;
        // La route est nommée avant l'attente (GCC 12 détruit mal un temporaire dans un co_await).
        PageOrvane page{[services, client](QWidget *parent) -> QWidget * {
            return new EcranChoixMagasin(services, client, parent);
        }};
        const QVariant reponse = co_await navigateur->pousser(std::move(page));
        // The screen is tested first because _etat belongs to it. The answer may hold no choice,
        // and the point may have been removed while the page was open.
        if (!moi || !reponse.canConvert<ResultatChoixMagasin>() || !_etat._points.contains(point))
            co_return;
        const ResultatChoixMagasin choix = reponse.value<ResultatChoixMagasin>();
        const modeles::MagasinCourt magasin = modeles::MagasinCourt::resume(choix.magasin);
        // The name follows the store as long as the user has not made it their own. Example: a
        // point named "A" and linked to store "A" becomes "B" when store "B" is chosen, but "A
        // entrée" stays. The comparison needs the former store, so it must come before
        // point->magasin is replaced.
        const QString nom = point->nom.trimmed();
        if (nom.isEmpty() || (point->magasin && nom == point->magasin->titre))
            point->nom = magasin.titre;
        point->magasin = magasin;
        // The store is displayed before its furniture is read. A failure or a refusal further on
        // does not undo this choice.
        reconstruire();
        if (!reprendre)
            co_return;

        // Up to two records are read: the store if it has furniture, then its "enseigne" if the
        // choice carries one.
        QList<qint64> aLire;
        if (aDuMobilier(choix.magasin))
            aLire.append(choix.magasin.id);
        if (choix.enseigne)
            aLire.append(choix.enseigne->id);
        if (aLire.isEmpty()) {
            afficherMessage(this, QStringLiteral("Mobilier de ") + magasin.titre
                                      + QStringLiteral(" pas encore mesuré : saisissez les éléments à la main."));
            co_return;
        }
        try {
            Orvane *orvane = _services.orvane;
            if (!orvane)
                throw std::runtime_error("aucune façade");
            QList<modeles::Magasin> magasins;
            // The records are read one after the other and nothing is added to the point yet, so a
            // failure on the second leaves the drafts as they were.
            for (const qint64 id : aLire) {
                modeles::Magasin lu = co_await orvane->magasin(id);
                if (!moi)
                    co_return;
                magasins.append(std::move(lu));
            }
            // The drafts are touched only after this test: with no answer or an empty selection,
            // even the blank ones remain.
            const std::optional<QList<ElementRepris>> repris = co_await choisirMobilierAReprendre(this, magasins);
            if (!moi || !repris || repris->isEmpty() || !_etat._points.contains(point))
                co_return;
            // Les brouillons vides laissent la place ; ceux qui portent une saisie restent devant.
            point->elements.removeIf([](const BrouillonPtr &b) { return formulaire::brouillonVide(*b); });
            // The elements follow in the order of the selection. Example: a blank draft and a
            // filled one, then two elements taken over, give the filled draft followed by those
            // two.
            for (const ElementRepris &e : *repris)
                point->elements.append(std::make_shared<Brouillon>(Brouillon::repris(
                    {.designation = e.designation, .hauteur = e.hauteur, .largeur = e.largeur, .notes = e.notes,
                     .partie = e.partie, .quantite = e.quantite})));
            reconstruire();
            afficherMessage(this, Format::pluriel(repris->size(), QStringLiteral("élément repris"),
                                                  QStringLiteral("éléments repris"))
                                      + QStringLiteral(" de la banque."));
        } catch (...) {
            if (moi)
                afficherErreur(this);
        }
    } catch (...) {
        // The button handler that starts this coroutine does not wait for it, so an error has to
        // be shown here. It needs a screen that still exists.
        if (moi)
            afficherErreur(this);
    }
}
