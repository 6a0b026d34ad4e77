/*
 * Collects vehicle and body-measurement entries, checks them, and sends them through the Orvane
 * facade in the services. In both forms an optional record given at construction decides between
 * creating and editing. Saving runs through a busy guard, then a check, then a body built by a
 * static function, then a static coroutine that holds the form by QPointer. The busy flag is
 * shared by the Enter key and the buttons, so a second send cannot start while one is waiting. On
 * success the form closes with the Vehicule from the reply; on failure it stays open, usable
 * again, with its text intact.
 */
#include "ecrans/vehicules_formulaires.h"

#include "api/orvane.h"
#include "ecrans/vehicules.h"
#include "outils/format.h"
#include "theme.h"
#include "widgets/champs.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"
#include "widgets/fichiers_banque.h"
#include "widgets/navigateur.h"
#include "widgets/texte_extensible.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <limits>
#include <stdexcept>

// Receives the warnings of the two measurement coroutines, for errors that could not be shown in
// the form itself.
Q_LOGGING_CATEGORY(lcFormulairesVehicule, "orvane.vehicules.formulaires")

using modeles::MesureVehicule;
using modeles::Vehicule;

// ---------------------------------------------------------------------------
// FormulaireVehicule

const QStringList &FormulaireVehicule::clesTextes()
{
    // Each key names three things at once: the entry in the body, the editor in the form, and the
    // text read from the Vehicule to fill it. A key listed here without an editor built by _champ
    // would be read as empty by texte() and sent as empty.
    static const QStringList cles{
        QStringLiteral("marque"),      QStringLiteral("modele"),  QStringLiteral("generation"), QStringLiteral("annees"),
        QStringLiteral("carrosserie"), QStringLiteral("version"), QStringLiteral("longueur"),   QStringLiteral("largeur"),
        QStringLiteral("hauteur"),     QStringLiteral("jumeaux"), QStringLiteral("remarques"),  QStringLiteral("sources"),
    };
    return cles;
}

Corps FormulaireVehicule::corps(const QMap<QString, QString> &textes, const QString &categorie, const QString &fiabilite)
{
    // Chaque clé part à chaque envoi, même vide : effacer un champ l'efface sur le serveur.
    Corps corps;
    // value() gives an empty string for a key that the map does not hold, so an incomplete map
    // sends blanks instead of leaving entries out. " Fiat " goes out as "Fiat".
    for (const QString &cle : clesTextes())
        corps.inserer(cle, textes.value(cle).trimmed());
    // These two are not trimmed: the form passes the keys held by its chips, not typed text.
    corps.inserer(QStringLiteral("categorie"), categorie);
    corps.inserer(QStringLiteral("fiabilite"), fiabilite);
    return corps;
}

// After the move only _vehicule is usable; creation() and _champ both read it, so it has to be set
// before any field is built.
FormulaireVehicule::FormulaireVehicule(Services services, std::optional<Vehicule> vehicule, QWidget *parent)
    : QWidget(parent), _services(services), _vehicule(std::move(vehicule))
{
    setObjectName(QStringLiteral("formulaireVehicule"));
    setAutoFillBackground(true);
    QPalette fond = palette();
    fond.setColor(QPalette::Window, couleurs::page);
    setPalette(fond);

    // The starting values of a new record; an existing one keeps its own. These members, not the
    // chips, are what _enregistrer sends.
    _categorie = _vehicule ? _vehicule->categorie : QStringLiteral("fourgon");
    _fiabilite = _vehicule ? _vehicule->fiabilite : QStringLiteral("a_mesurer");

    QList<std::pair<QString, QString>> categories;
    for (const CategorieVehicule &c : categoriesVehicule())
        categories.append({c.cle, c.libelle});
    // The callback goes through the member because the pointer is not yet known when the lambda is
    // written. Giving back a set of one key keeps the choice single and the display equal to
    // _categorie.
    _pucesCategories = new BoutonsChoix<QString>(categories, {_categorie}, [this](const QString &choisie) {
        _categorie = choisie;
        _pucesCategories->definirChoisis({_categorie});
    });
    QList<QWidget *> identite{new LegendeObligatoire, _pucesCategories};
    identite.append(_champ(QStringLiteral("marque"), QStringLiteral("Marque"),
                           {.exemple = QStringLiteral("Fiat"), .obligatoire = true}));
    identite.append(_champ(QStringLiteral("modele"), QStringLiteral("Modèle"),
                           {.exemple = QStringLiteral("Ducato"), .obligatoire = true}));
    identite.append(_champ(QStringLiteral("generation"), QStringLiteral("Génération"),
                           {.exemple = QStringLiteral("III (X250 / X290)")}));
    identite.append(_champ(QStringLiteral("annees"), QStringLiteral("Années"), {.exemple = QStringLiteral("2006→, 2010–2022")}));
    identite.append(_champ(QStringLiteral("carrosserie"), QStringLiteral("Carrosserie"),
                           {.exemple = QStringLiteral("Fourgon tôlé, pick-up double cabine…")}));
    identite.append(_champ(QStringLiteral("version"), QStringLiteral("Version"),
                           {.exemple = QStringLiteral("L2H2, Maxi, double cabine…")}));
    identite.append(_champ(QStringLiteral("jumeaux"), QStringLiteral("Jumeaux (même carrosserie)"),
                           {.exemple = QStringLiteral("Citroën Jumper II, Peugeot Boxer II")}));

    QList<QWidget *> dimensions{texteSimple(QStringLiteral("Hors tout, en mm. Plusieurs valeurs possibles quand les sources "
                                                           "divergent : « 1800–1880 ». Les pièces habillées se mesurent "
                                                           "sur la fiche du véhicule."),
                                            14, QFont::Normal, couleurs::texteGris)};
    // Du texte libre, pas un nombre : une plage ou une unité passent telles quelles.
    for (const CodeLibelle &d : dimensionsConstructeur())
        dimensions.append(_champ(d.cle, d.libelle, {.suffixe = QStringLiteral("mm")}));
    dimensions.append(texteSimple(QStringLiteral("Fiabilité des dimensions"), 14, QFont::Normal, couleurs::texteGris));
    QList<std::pair<QString, QString>> niveaux;
    for (const FiabiliteVehicule &f : fiabilitesVehicule())
        niveaux.append({f.cle, f.libelle});
    // Same arrangement as the category chips: the member is updated first, then the display is set
    // from it.
    _pucesFiabilites = new BoutonsChoix<QString>(niveaux, {_fiabilite}, [this](const QString &choisi) {
        _fiabilite = choisi;
        _pucesFiabilites->definirChoisis({_fiabilite});
    });
    dimensions.append(_pucesFiabilites);

    const QList<QWidget *> notes{
        _champ(QStringLiteral("remarques"), QStringLiteral("Remarques"), {.lignes = 3}),
        _champ(QStringLiteral("sources"), QStringLiteral("Sources des dimensions (une adresse par ligne)"), {.lignes = 3}),
    };

    _bouton = boutonRempli(creation() ? QStringLiteral("Ajouter le véhicule") : QStringLiteral("Enregistrer"));
    _bouton->setObjectName(QStringLiteral("enregistrerVehicule"));
    connect(_bouton, &QPushButton::clicked, this, [this] { _enregistrer(); });
    // This loop must come after the last _champ call, since _champ is what fills _lignes. The long
    // zones are left out: there Enter starts a new line, which the sources need with one address
    // per line.
    for (QLineEdit *champ : std::as_const(_lignes))
        connect(champ, &QLineEdit::returnPressed, this, [this] { _enregistrer(); });

    // Widgets are created without a parent here; the layouts, and the scroll area through
    // setWidget, take ownership of them.
    auto *contenu = new QWidget;
    auto *pile = new QVBoxLayout(contenu);
    pile->setContentsMargins(0, 0, 0, 32);
    pile->setSpacing(0);
    pile->addWidget(new Section(QStringLiteral("véhicule"), identite, 10));
    pile->addSpacing(12);
    pile->addWidget(new Section(QStringLiteral("dimensions du constructeur"), dimensions, 10));
    pile->addSpacing(12);
    pile->addWidget(new Section(QStringLiteral("notes"), notes, 10));
    pile->addSpacing(10);
    auto *basBouton = new QVBoxLayout;
    basBouton->setContentsMargins(16, 0, 16, 0);
    basBouton->addWidget(_bouton);
    pile->addLayout(basBouton);
    pile->addStretch(1);
    auto *defilement = new QScrollArea;
    defilement->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the view, which goes with the horizontal bar being switched
    // off; only the height scrolls.
    defilement->setWidgetResizable(true);
    defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    defilement->setWidget(contenu);

    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    // The bar sits outside the scroll area, so it stays in view while the fields move. The stretch
    // of 1 gives the remaining height to the scroll area.
    colonne->addWidget(new BarreDetail(creation() ? QStringLiteral("nouveau véhicule") : QStringLiteral("modifier le véhicule")));
    colonne->addWidget(defilement, 1);

    // Focus given to the page as a whole is passed on to this field.
    QLineEdit *marque = _lignes.value(QStringLiteral("marque"));
    setFocusProxy(marque);
    // La page montrée, on tape tout de suite la marque.
    QTimer::singleShot(0, this, [champ = QPointer<QLineEdit>(marque)] {
        // The zero timer runs once control is back in the event loop, after the constructor. A
        // field that has gone by then, or a page not yet shown, is left alone.
        if (champ && champ->isVisible())
            champ->setFocus(Qt::OtherFocusReason);
    });
}

// Creates the editor of one key, fills it from the vehicle, registers it, and returns the
// decorated widget to place in a section. The caller gets only the decoration; the editor is found
// again through the maps.
QWidget *FormulaireVehicule::_champ(const QString &cle, const QString &libelle, const OptionsChamp &options)
{
    const QString valeur = _vehicule ? _vehicule->texte(cle) : QString();
    QWidget *editeur = nullptr;
    // A key goes into exactly one of the two maps: one line into _lignes, more into _longs.
    // texte() relies on this to find the editor whatever its kind.
    if (options.lignes <= 1) {
        auto *ligne = new QLineEdit(valeur);
        _lignes.insert(cle, ligne);
        editeur = ligne;
    } else {
        // Au moins ce nombre de lignes, et autant qu'il en faut au-delà.
        auto *zone = new TexteExtensible(options.lignes, std::numeric_limits<int>::max() / 64);
        zone->setPlainText(valeur);
        _longs.insert(cle, zone);
        editeur = zone;
    }
    editeur->setObjectName(cle);
    editeur->setAccessibleName(libelle);
    // A single-line field gets its example through the decoration alone; a zone also carries it as
    // its own placeholder.
    if (auto *zone = qobject_cast<QPlainTextEdit *>(editeur); zone && options.exemple)
        zone->setPlaceholderText(*options.exemple);
    return decorationChamp(editeur, libelle,
                           {.alignerEnHaut = options.lignes > 1,
                            .exemple = options.exemple,
                            .obligatoire = options.obligatoire,
                            .suffixe = options.suffixe});
}

// Null for a key held as a long zone, and for an unknown key; champLong() mirrors this.
QLineEdit *FormulaireVehicule::champ(const QString &cle) const
{
    return _lignes.value(cle);
}

QPlainTextEdit *FormulaireVehicule::champLong(const QString &cle) const
{
    return _longs.value(cle);
}

// Returns the text as typed, untrimmed, from whichever map holds the key. An unknown key gives an
// empty string.
QString FormulaireVehicule::texte(const QString &cle) const
{
    if (QLineEdit *ligne = _lignes.value(cle))
        return ligne->text();
    if (QPlainTextEdit *zone = _longs.value(cle))
        return zone->toPlainText();
    return {};
}

void FormulaireVehicule::_definirOccupe(bool occupe)
{
    _occupe = occupe;
    _bouton->setEnabled(!occupe);
}

void FormulaireVehicule::_enregistrer()
{
    // Disabling the button is not enough, because Enter in a field also leads here.
    if (_occupe)
        return;
    // Trimmed as in corps(), so a brand made of spaces is refused here instead of leaving as an
    // empty text.
    if (texte(QStringLiteral("marque")).trimmed().isEmpty() || texte(QStringLiteral("modele")).trimmed().isEmpty()) {
        afficherMessage(this, QStringLiteral("Indiquez au moins la marque et le modèle."), true);
        return;
    }
    QMap<QString, QString> textes;
    // All the texts are copied before the send, so the coroutine never has to read the editors,
    // which may be destroyed while it waits.
    for (const QString &cle : clesTextes())
        textes.insert(cle, texte(cle));
    // Must come before the call: the coroutine runs at once up to its first wait, and its failure
    // path may already have released the flag when it returns.
    _definirOccupe(true);
    _envoyer(this, corps(textes, _categorie, _fiabilite));
}

// Static, with its arguments by value, so that it can outlive the page. After the wait, the
// pointer is tested again before each use of the form.
QCoro::Task<> FormulaireVehicule::_envoyer(QPointer<FormulaireVehicule> formulaire, Corps corps)
{
    try {
        // Thrown inside the try so that a missing facade takes the same path as a failed request:
        // flag released, error shown.
        if (!formulaire->_services.orvane)
            throw std::runtime_error("façade absente");
        // Left empty for a new vehicle; the id of the existing record when editing.
        std::optional<qint64> id;
        if (formulaire->_vehicule)
            id = formulaire->_vehicule->id;
        Vehicule enregistre = co_await formulaire->_services.orvane->enregistrerVehicule(id, std::move(corps));
        // The page was destroyed during the wait. The request has still completed, but there is
        // nothing left to close or update.
        if (!formulaire)
            co_return;
        formulaire->_definirOccupe(false);
        Navigateur::fermer(formulaire, QVariant::fromValue(enregistre));
    } catch (...) {
        // The request can also fail after the page has gone, hence the same test on this path.
        if (!formulaire)
            co_return;
        formulaire->_definirOccupe(false);
        afficherErreur(formulaire, std::current_exception());
    }
}

// ---------------------------------------------------------------------------
// FormulaireMesure

QString FormulaireMesure::nombre(double valeur)
{
    // Removes the whitespace that may separate groups of digits, non-breaking spaces included: "1
    // 250" would become "1250".
    QString texte = Format::nombre(valeur);
    texte.removeIf([](QChar c) { return c.isSpace(); });
    return texte;
}

// Works on plain texts without touching a widget. The first rule that fails gives the message, so
// a missing part name is reported before a missing size.
std::variant<Corps, QString> FormulaireMesure::verifier(const Saisie &s)
{
    const QString precision = s.precision.trimmed();
    // For "autre" the precision is the only thing that names the part. For the other parts it may
    // stay empty, and is sent that way.
    if (s.piece == u"autre" && precision.isEmpty())
        return QStringLiteral("Indiquez la pièce mesurée : toit, hayon…");
    const std::optional<double> largeur = Format::lire(s.largeur);
    const std::optional<double> hauteur = Format::lire(s.hauteur);
    // The empty optionals are tested first, which makes the dereferences after them valid. !(x >
    // 0) refuses zero, negatives and also NaN, which x <= 0 would let through; isfinite then
    // removes infinity.
    if (!largeur || !hauteur || !(*largeur > 0) || !(*hauteur > 0) || !std::isfinite(*largeur) || !std::isfinite(*hauteur))
        return QStringLiteral("Indiquez la largeur et la hauteur en cm.");
    Corps corps;
    corps.inserer(QStringLiteral("piece"), s.piece);
    corps.inserer(QStringLiteral("precision"), precision);
    // Une décimale et un point, en texte : 120.0, 85.5.
    corps.inserer(QStringLiteral("largeur_cm"), QString::number(*largeur, 'f', 1));
    // QString::number ignores the user's locale, so the separator is a point even where the field
    // shows a comma. Further decimals are rounded: 85.46 leaves as "85.5".
    corps.inserer(QStringLiteral("hauteur_cm"), QString::number(*hauteur, 'f', 1));
    corps.inserer(QStringLiteral("remarque"), s.remarque.trimmed());
    return corps;
}

FormulaireMesure::FormulaireMesure(Services services, Vehicule vehicule, std::optional<MesureVehicule> mesure,
                                   std::optional<QString> piece, QWidget *parent)
    : QWidget(parent), _services(services), _vehicule(std::move(vehicule)), _mesure(std::move(mesure))
{
    setObjectName(QStringLiteral("formulaireMesure"));
    // The part of an existing measurement wins over the one proposed by the caller, and "cote"
    // serves when neither is given.
    _piece = _mesure ? _mesure->piece : piece.value_or(QStringLiteral("cote"));

    QList<std::pair<QString, QString>> pieces;
    for (const CodeLibelle &p : piecesVehicule())
        pieces.append({p.cle, p.libelle});
    _pucesPieces = new BoutonsChoix<QString>(pieces, {_piece}, [this](const QString &choisie) { _choisirPiece(choisie); });

    _precision = new QLineEdit(_mesure ? _mesure->precision : QString());
    _precision->setObjectName(QStringLiteral("precision"));
    // This host is what the form receives, once and for all; the decoration inside it can then be
    // replaced without touching the form's list of fields.
    _hotePrecision = new QWidget;
    auto *hote = new QVBoxLayout(_hotePrecision);
    hote->setContentsMargins(0, 0, 0, 0);
    // Needs _piece, _precision and the host's layout to exist already, so it cannot move higher.
    _decorerPrecision();

    _largeur = new ChampNombre({.libelle = QStringLiteral("Largeur"), .suffixe = QStringLiteral("cm"), .obligatoire = true});
    _largeur->setObjectName(QStringLiteral("largeur"));
    _hauteur = new ChampNombre({.libelle = QStringLiteral("Hauteur"), .suffixe = QStringLiteral("cm"), .obligatoire = true});
    _hauteur->setObjectName(QStringLiteral("hauteur"));
    // A new measurement leaves both fields blank, which verifier() refuses until they are filled.
    if (_mesure) {
        _largeur->definirTexte(nombre(_mesure->largeur_cm));
        _hauteur->definirTexte(nombre(_mesure->hauteur_cm));
    }
    auto *cotes = new QWidget;
    auto *ligne = new QHBoxLayout(cotes);
    ligne->setContentsMargins(0, 0, 0, 0);
    ligne->setSpacing(10);
    ligne->addWidget(_largeur, 1);
    ligne->addWidget(_hauteur, 1);

    _remarque = new QLineEdit(_mesure ? _mesure->remarque : QString());
    _remarque->setObjectName(QStringLiteral("remarque"));
    QWidget *remarque = decorationChamp(_remarque, QStringLiteral("Remarque"),
                                        {.exemple = QStringLiteral("Poignée, moulure, rivets, zone à éviter…")});

    QList<QWidget *> extras;
    // The delete button exists only for a recorded measurement; otherwise _supprimer stays null,
    // which _definirOccupe allows for.
    if (_mesure) {
        _supprimer = boutonTexte(QStringLiteral("Supprimer la mesure"));
        _supprimer->setObjectName(QStringLiteral("supprimerMesure"));
        _supprimer->setIcon(iconeOrvane(QStringLiteral("delete"), couleurs::rouge));
        _supprimer->setStyleSheet(QStringLiteral("color: %1;").arg(couleurs::rouge.name()));
        connect(_supprimer, &QPushButton::clicked, this, [this] { _supprimer_(); });
        extras.append(_supprimer);
    }
    const QString version = _vehicule.version();
    // The separator is added only when there is a version: "L2H2" adds " · L2H2" after the name,
    // an empty version adds nothing.
    _formulaire = new Formulaire({
        .titre = _mesure ? QStringLiteral("mesure") : QStringLiteral("nouvelle mesure"),
        .sousTitre = _vehicule.nom() + (version.isEmpty() ? QString() : QStringLiteral(" · ") + version),
        .legende = true,
        .champs = {_pucesPieces, _hotePrecision, cotes, remarque},
        .libelleBouton = QStringLiteral("Enregistrer la mesure"),
        .valider = [this] { _enregistrer(); },
        .extras = extras,
    });
    // Enter in any of these four fields does the same as the form's button.
    for (QLineEdit *champ : {_precision, _largeur->ligne(), _hauteur->ligne(), _remarque})
        connect(champ, &QLineEdit::returnPressed, this, [this] { _enregistrer(); });
    auto *disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    disposition->addWidget(_formulaire);
    focaliserPremierChamp(this);
}

// _piece is set first because _decorerPrecision reads it to choose the label.
void FormulaireMesure::_choisirPiece(const QString &piece)
{
    _piece = piece;
    _pucesPieces->definirChoisis({_piece});
    _decorerPrecision();
}

void FormulaireMesure::_decorerPrecision()
{
    // _precisionAutre starts empty and so differs from both true and false: the first call always
    // builds a decoration. Later ones rebuild only when the choice enters or leaves "autre";
    // moving between two other parts stops here.
    const bool autre = _piece == u"autre";
    if (_precisionAutre == autre)
        return;
    _precisionAutre = autre;
    // Le même champ change de libellé : le texte tapé reste.
    const bool avaitFocus = _precision->hasFocus();
    if (_decorationPrecision) {
        // The field is taken out before the old decoration is destroyed, since Qt deletes children
        // with their parent and the typed text would go too. The decoration is hidden at once
        // because deleteLater only acts when control returns to the event loop.
        _precision->setParent(nullptr);
        _decorationPrecision->hide();
        _decorationPrecision->deleteLater();
    }
    _decorationPrecision =
        autre ? decorationChamp(_precision, QStringLiteral("Pièce"),
                                {.exemple = QStringLiteral("Toit, hayon, bandeau de caisse…"), .obligatoire = true})
              : decorationChamp(_precision, QStringLiteral("Précision"),
                                {.exemple = QStringLiteral("Gauche, droite, avant, arrière…")});
    _hotePrecision->layout()->addWidget(_decorationPrecision);
    // Changing a widget's parent hides it and costs it the focus. It therefore has to be shown
    // again, and the focus noted before the move is given back.
    _precision->show();
    if (avaitFocus)
        _precision->setFocus(Qt::OtherFocusReason);
}

// Saving and deleting share this one flag, so each blocks the other while a request is running.
void FormulaireMesure::_definirOccupe(bool occupe)
{
    _occupe = occupe;
    _formulaire->definirOccupe(occupe);
    if (_supprimer)
        _supprimer->setEnabled(!occupe);
}

void FormulaireMesure::_enregistrer()
{
    if (_occupe)
        return;
    const std::variant<Corps, QString> verifie =
        verifier({_piece, _precision->text(), _largeur->texte(), _hauteur->texte(), _remarque->text()});
    // get_if gives null when the variant holds a body. Past this test the Corps is the only
    // alternative left, so std::get cannot throw.
    if (const QString *refus = std::get_if<QString>(&verifie)) {
        afficherMessage(this, *refus, true);
        return;
    }
    const Corps corps = std::get<Corps>(verifie);
    // The two calls take different ids: the measurement's to modify, the vehicle's to add. The id
    // and the body are captured by value, so the operation does not depend on the form staying
    // alive.
    if (_mesure) {
        const qint64 id = _mesure->id;
        _executer(this, [id, corps](Orvane &orvane) { return orvane.modifierMesure(id, corps); });
    } else {
        const qint64 id = _vehicule.id;
        _executer(this, [id, corps](Orvane &orvane) { return orvane.ajouterMesure(id, corps); });
    }
}

void FormulaireMesure::_supprimer_()
{
    // The test on _mesure is what lets _confirmerSuppression read its id without checking again.
    if (_occupe || !_mesure)
        return;
    _confirmerSuppression(this);
}

QCoro::Task<> FormulaireMesure::_confirmerSuppression(QPointer<FormulaireMesure> formulaire)
{
    try {
        const QString titre = QStringLiteral("Supprimer cette mesure ?");
        const bool confirme = co_await confirmerSuppression(formulaire, titre);
        // The state may have changed while the question was open: the form may have been closed,
        // or a save started with Enter. Each case gives up the deletion.
        if (!confirme || !formulaire || formulaire->_occupe)
            co_return;
        const qint64 id = formulaire->_mesure->id;
        Operation suppression = [id](Orvane &orvane) { return orvane.supprimerMesure(id); };
        // _executer may have closed the form by the time it returns, so nothing touches it after
        // this line.
        co_await _executer(formulaire, std::move(suppression));
    } catch (...) {
        qCWarning(lcFormulairesVehicule) << "suppression de la mesure interrompue";
    }
}

// The common path for adding, modifying and deleting. Each operation yields the whole Vehicule,
// which is why one way of closing serves all three.
QCoro::Task<> FormulaireMesure::_executer(QPointer<FormulaireMesure> formulaire, Operation operation)
{
    try {
        // Stops before the busy flag is set, so there is nothing to release. The next lines
        // dereference both pointers and depend on this test.
        if (!formulaire || !formulaire->_services.orvane)
            co_return;
        formulaire->_definirOccupe(true);
        try {
            // The operation is a parameter held by value in the coroutine, so its captures last
            // for the whole wait.
            Vehicule vehicule = co_await operation(*formulaire->_services.orvane);
            // Fermé pendant l'envoi : la réponse ne touche plus rien.
            if (!formulaire)
                co_return;
            formulaire->_definirOccupe(false);
            fermerFormulaire(formulaire, QVariant::fromValue(vehicule));
        } catch (...) {
            // Handles a failed request while the form is there to show it. The outer catch takes
            // what this handler itself may throw.
            if (!formulaire)
                co_return;
            formulaire->_definirOccupe(false);
            afficherErreur(formulaire);
        }
    } catch (...) {
        // Callers such as _enregistrer do not await the task, so an error is logged here instead
        // of being passed on to them.
        qCWarning(lcFormulairesVehicule) << "envoi de la mesure interrompu";
    }
}
