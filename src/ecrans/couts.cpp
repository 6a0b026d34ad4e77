// Le coût de revient d'un travail dans sa fiche. Le serveur calcule tout : la section met en
// forme ses chiffres et ouvre les formulaires des temps, des frais, de la sous-traitance et
// des coûts des machines.

#include "ecrans/couts.h"
#include "ecrans/couts_p.h"

#include "ecrans/administration.h"
#include "ecrans/sous_traitance.h"
#include "outils/format.h"
#include "session.h"
#include "theme.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"
#include "widgets/navigateur.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

using modeles::BilanCout;
using modeles::CoutsTravail;
using modeles::ElementTravail;
using modeles::FraisDivers;
using modeles::LigneCout;
using modeles::TempsPasse;
using modeles::Travail;

namespace {

QLabel *noteGrise(const QString &contenu)
{
    return texteSimple(contenu, 13, QFont::Normal, couleurs::texteGris);
}

QLabel *icone(const QString &nom, const QColor &couleur, int taille)
{
    auto *vue = new QLabel;
    vue->setPixmap(iconeOrvane(nom, couleur).pixmap(taille, taille));
    // The fixed size keeps the layout from stretching the label around its image.
    vue->setFixedSize(taille, taille);
    return vue;
}

// Une ligne de la section : ce qu'elle montre et, quand elle en a une, l'action de son clic.
struct Ligne {
    QString libelle;
    QString detail;
    // No value means that the cost is unknown and shows as « coût manquant ». Zero is a known cost
    // and is shown as an amount.
    std::optional<double> montant;
    // Left empty for a read-only row: ligneModifiable() then builds a plain frame, without chevron
    // or click.
    std::function<void()> action;
};

// Une zone qui réagit au clic et à Entrée ou Espace quand elle a le focus.
class Cliquable : public QFrame
{
public:
    Cliquable(std::function<void()> action, QWidget *parent = nullptr) : QFrame(parent), _action(std::move(action))
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The release counts only inside the zone, so pressing, sliding out and letting go cancels
        // the click.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            // Runs a copy, because the action may lead to the destruction of this widget and of
            // _action with it. For the same reason nothing touches the widget after the call.
            const std::function<void()> action = _action;
            action();
            return;
        }
        QFrame::mouseReleaseEvent(event);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
            // Same precaution as for the mouse: the copy outlives the widget if the action
            // destroys it.
            const std::function<void()> action = _action;
            action();
            return;
        }
        QFrame::keyPressEvent(event);
    }

private:
    std::function<void()> _action;
};

// Une ligne : le libellé et, dessous en gris, le détail ; à droite le montant, ou « coût
// manquant », puis le chevron quand elle s'ouvre.
QWidget *ligneModifiable(const Ligne &ligne)
{
    // The type of frame depends on the action: a Cliquable would take the focus and show a hand
    // cursor even with nothing to open.
    QFrame *cadre = ligne.action ? new Cliquable(ligne.action) : new QFrame;
    cadre->setObjectName(QStringLiteral("ligneModifiable"));
    cadre->setAccessibleName(ligne.libelle);
    auto *rangee = new QHBoxLayout(cadre);
    rangee->setContentsMargins(0, 6, 0, 6);
    rangee->setSpacing(8);
    auto *textes = new QVBoxLayout;
    textes->setContentsMargins(0, 0, 0, 0);
    textes->setSpacing(2);
    textes->addWidget(texteSimple(ligne.libelle, 14));
    if (!ligne.detail.isEmpty())
        textes->addWidget(noteGrise(ligne.detail));
    rangee->addLayout(textes, 1);
    QLabel *montant = texteSimple(ligne.montant ? Format::montant(ligne.montant) : QStringLiteral("coût manquant"), 14,
                                  QFont::Normal, ligne.montant ? std::optional<QColor>() : couleurs::texteGris, false);
    montant->setObjectName(QStringLiteral("montant"));
    montant->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    rangee->addWidget(montant, 0, Qt::AlignVCenter);
    if (ligne.action)
        rangee->addWidget(icone(QStringLiteral("chevron_right"), couleurs::texteGris, 20), 0, Qt::AlignVCenter);
    return cadre;
}

// Une action d'une catégorie : un bouton texte, aligné à gauche.
struct ActionCategorie {
    QString libelle;
    // May be empty; the button then has no icon.
    QString icone;
    std::function<void()> action;
};

// Une catégorie repliable : l'en-tête (flèche, titre, total) bascule l'ouverture ; ouverte,
// elle montre ses lignes, ou « Rien pour le moment. », puis son action.
class Categorie : public QWidget
{
public:
    // All rows are built at once, even when the category starts closed; toggling merely shows or
    // hides them. The initial state comes from the caller, and basculee hands later changes back
    // so that the caller can keep them when this widget is replaced.
    Categorie(const QString &cle, const QString &titre, const BilanCout &poste, const QList<Ligne> &lignes,
              std::optional<ActionCategorie> action, bool ouverte, std::function<void(bool)> basculee)
        : _ouverte(ouverte), _basculee(std::move(basculee))
    {
        setObjectName(QStringLiteral("categorie_") + cle);
        auto *colonne = new QVBoxLayout(this);
        colonne->setContentsMargins(0, 0, 0, 0);
        colonne->setSpacing(4);

        // Capturing this is sound because the header becomes a child of the category through the
        // layout, and so does not outlive it.
        _entete = new Cliquable([this] { basculer(); });
        _entete->setObjectName(QStringLiteral("entete"));
        _entete->setAccessibleName(titre);
        auto *rangee = new QHBoxLayout(_entete);
        rangee->setContentsMargins(0, 6, 0, 6);
        rangee->setSpacing(8);
        _fleche = new QLabel;
        _fleche->setFixedSize(20, 20);
        rangee->addWidget(_fleche, 0, Qt::AlignVCenter);
        rangee->addWidget(texteSimple(titre, 15), 1, Qt::AlignVCenter);
        // The triangle warns that the total leaves out costs that are not known; the section's
        // final note uses the same sign.
        QLabel *total = texteSimple(Format::montant(poste.total) + (poste.complet ? QString() : QStringLiteral(" ▲")), 15,
                                    QFont::Medium, std::nullopt, false);
        total->setObjectName(QStringLiteral("total"));
        rangee->addWidget(total, 0, Qt::AlignVCenter);
        colonne->addWidget(_entete);

        _corps = new QWidget;
        _corps->setObjectName(QStringLiteral("corps"));
        auto *corps = new QVBoxLayout(_corps);
        // The left margin of 28 is the arrow's 20 plus the header's spacing of 8, so the rows line
        // up under the title.
        corps->setContentsMargins(28, 0, 0, 4);
        corps->setSpacing(0);
        if (lignes.isEmpty()) {
            QLabel *rien = noteGrise(QStringLiteral("Rien pour le moment."));
            rien->setContentsMargins(0, 4, 0, 4);
            corps->addWidget(rien);
        }
        for (const Ligne &ligne : lignes)
            corps->addWidget(ligneModifiable(ligne));
        if (action) {
            QPushButton *bouton = boutonTexte(action->libelle);
            bouton->setObjectName(QStringLiteral("action"));
            if (!action->icone.isEmpty())
                bouton->setIcon(iconeOrvane(action->icone, couleurs::primaire));
            // The parameter action ends with the constructor, so the click handler needs its own
            // copy of the function.
            const std::function<void()> rappel = action->action;
            QObject::connect(bouton, &QPushButton::clicked, bouton, [rappel] { rappel(); });
            corps->addWidget(bouton, 0, Qt::AlignLeft);
        }
        colonne->addWidget(_corps);
        _montrer();
    }

    // The display changes first, then the callback receives the new state. The constructor calls
    // _montrer() directly, so building a category reports nothing.
    void basculer()
    {
        _ouverte = !_ouverte;
        _montrer();
        if (_basculee)
            _basculee(_ouverte);
    }

private:
    // Brings the arrow and the body in line with _ouverte; it must follow each change of that
    // field.
    void _montrer()
    {
        _fleche->setPixmap(iconeOrvane(_ouverte ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                                       couleurs::texteFonce)
                               .pixmap(20, 20));
        _corps->setVisible(_ouverte);
    }

    bool _ouverte;
    std::function<void(bool)> _basculee;
    Cliquable *_entete;
    QLabel *_fleche;
    QWidget *_corps;
};

// Le détail d'une ligne de coût : quantité, coût unitaire quand rien ne le précise, détail.
QString detailLigne(const LigneCout &l)
{
    QStringList parties;
    // Hours arrive as decimals and are shown through minutes: 1.25 h gives 75. Rounding matters,
    // since 0.33 h is 19.8 minutes and must give 20, where truncation would give 19.
    if (l.unite == u"h")
        parties.append(Format::minutes(std::llround(l.quantite * 60)));
    else if (!l.unite.isEmpty())
        parties.append(Format::quantite(l.quantite, l.unite));
    // The unit cost appears only if there is a unit and no detail from the server, which takes its
    // place. « plaques » is put in the singular after the slash, giving « DT/plaque »; other units
    // are written as received.
    if (l.cout_unitaire && !l.unite.isEmpty() && l.detail.isEmpty())
        parties.append(Format::nombre(l.cout_unitaire) + QStringLiteral(" DT/")
                       + (l.unite == u"plaques" ? QStringLiteral("plaque") : l.unite));
    if (!l.detail.isEmpty())
        parties.append(l.detail);
    return parties.join(QStringLiteral(" · "));
}

// The empty action makes these rows read-only. Categories whose rows open a form build their own
// lists in _construire().
QList<Ligne> lignesDuPoste(const BilanCout &poste)
{
    QList<Ligne> lignes;
    for (const LigneCout &l : poste.lignes)
        lignes.append({l.libelle, detailLigne(l), l.montant, {}});
    return lignes;
}

} // namespace

// maj receives the updated job after a form has returned one; recharger is awaited after changes
// to settings that do not return a job. The job and the layout are set before _construire(), which
// uses both.
SectionCoutDeRevient::SectionCoutDeRevient(Services services, Travail travail, std::function<void(const Travail &)> maj,
                                           std::function<QCoro::Task<>()> recharger, QWidget *parent)
    : QWidget(parent), _services(services), _travail(std::move(travail)), _majFiche(std::move(maj)),
      _recharger(std::move(recharger)), _colonne(new QVBoxLayout(this))
{
    _colonne->setContentsMargins(0, 0, 0, 0);
    _construire();
}

// Rebuilds the whole content rather than patching it. Open categories stay open because their
// state lives in _ouvertes, outside the widgets being replaced.
void SectionCoutDeRevient::maj(const Travail &travail)
{
    _travail = travail;
    _construire();
}

// Has the same effect as a click on the header, including the update of _ouvertes. A category that
// is not displayed, such as sous_traitance without subcontracted elements, is ignored.
void SectionCoutDeRevient::basculer(const QString &categorie)
{
    if (!_contenu)
        return;
    // The search goes by object name. The static_cast relies on this prefix being given by the
    // constructor of Categorie alone: do not reuse it for another kind of widget.
    if (auto *vue = _contenu->findChild<QWidget *>(QStringLiteral("categorie_") + categorie))
        static_cast<Categorie *>(vue)->basculer();
}

void SectionCoutDeRevient::_construire()
{
    // The rebuild can start from a click on a child of the old content, whose handler is still
    // running, so deletion waits for the event loop. Until then the old content is out of the
    // layout and hidden, so it does not show beside the new one.
    if (_contenu) {
        _colonne->removeWidget(_contenu);
        _contenu->hide();
        _contenu->deleteLater();
    }
    // Without costs the section stays empty, and the null pointer lets basculer() and the next
    // rebuild know that there is nothing to act on.
    if (!_travail.couts) {
        _contenu = nullptr;
        return;
    }
    // This reference points into _travail and holds only during this function. The row actions
    // copy their record instead, because a later maj() replaces the whole job.
    const CoutsTravail &c = *_travail.couts;
    // This choice drives the rest of the function: actual figures or estimated ones, for the
    // totals, the categories, the missing costs and the footer.
    const bool reel = c.reel();
    const BilanCout &matieres = reel ? c.matieres.reel : c.matieres.estime;
    const BilanCout &impression = reel ? c.impression.reel : c.impression.estime;
    const std::optional<modeles::Moi> moi = _services.session ? _services.session->moi() : std::nullopt;
    // The callbacks below hold this guarded pointer rather than this, and do nothing once the
    // section is destroyed.
    QPointer<SectionCoutDeRevient> section(this);

    QList<QWidget *> enfants;
    const bool complet = reel ? c.total.reelComplet : c.total.estimeComplet;
    // While some costs are missing, the label itself says so, for example « Prix de revient estimé
    // (incomplet) ».
    auto *revient = new LigneValeur(QStringLiteral("Prix de revient ") + (reel ? QStringLiteral("réel") : QStringLiteral("estimé"))
                                        + (complet ? QString() : QStringLiteral(" (incomplet)")),
                                    Format::montant(reel ? c.total.reel : c.total.estime), true);
    revient->setObjectName(QStringLiteral("prixDeRevient"));
    enfants.append(revient);

    if (c.marge) {
        const modeles::MargeCouts &m = *c.marge;
        auto *bloc = new QWidget;
        bloc->setObjectName(QStringLiteral("marge"));
        auto *colonne = new QVBoxLayout(bloc);
        colonne->setContentsMargins(0, 0, 0, 0);
        colonne->setSpacing(2);
        colonne->addWidget(new LigneValeur(QStringLiteral("Marge"),
                                           Format::montant(m.montant) + QStringLiteral(" · ") + Format::nombre(m.taux)
                                               + QStringLiteral(" %"),
                                           true));
        // Spells out the subtraction behind the margin. The server names both terms: the invoice
        // if base is « facture », otherwise the quote, and the actual cost if cout is « reel »,
        // otherwise the estimated one. They are therefore read here rather than deduced from reel.
        colonne->addWidget(noteGrise((m.base == u"facture" ? QStringLiteral("Facture") : QStringLiteral("Devis"))
                                     + QLatin1Char(' ') + Format::montant(m.prixHt) + QStringLiteral(" − prix de revient ")
                                     + (m.cout == u"reel" ? QStringLiteral("réel") : QStringLiteral("estimé"))
                                     + QLatin1Char('.')));
        enfants.append(bloc);
    }

    // Recalls the estimate once actual figures have replaced it; an estimate of zero is left out.
    if (reel && c.total.estime > 0) {
        QLabel *depart = noteGrise(QStringLiteral("Estimé au départ : ") + Format::montant(c.total.estime) + QLatin1Char('.'));
        depart->setObjectName(QStringLiteral("estimeAuDepart"));
        enfants.append(depart);
    }

    // The advised price is built on the estimate, so it disappears when the actual figures take
    // over.
    if (!reel && c.prix_conseille) {
        const modeles::PrixConseille &p = *c.prix_conseille;
        auto *bloc = new QWidget;
        bloc->setObjectName(QStringLiteral("prixConseille"));
        auto *colonne = new QVBoxLayout(bloc);
        colonne->setContentsMargins(0, 0, 0, 0);
        colonne->setSpacing(2);
        colonne->addWidget(new LigneValeur(QStringLiteral("Prix conseillé"), Format::montant(p.montant), true));
        colonne->addWidget(noteGrise(QStringLiteral("Prix de revient estimé × ") + Format::nombre(p.coefficient)
                                     + QStringLiteral(" (coefficient du type de travail), soit ")
                                     + Format::nombre(p.tauxMarge) + QStringLiteral(" % de marge visée")
                                     + (p.complet ? QString() : QStringLiteral(" ; estimation incomplète"))
                                     + QLatin1Char('.')));
        enfants.append(bloc);
    }

    enfants.append(separateur());

    // The outer lambda may capture by reference because it is used only within this function. The
    // inner one outlives it and takes copies. An unknown key gives false in _ouvertes, so a
    // category starts closed the first time.
    const auto categorie = [&](const QString &cle, const QString &titre, const BilanCout &poste, const QList<Ligne> &lignes,
                               std::optional<ActionCategorie> action) {
        enfants.append(new Categorie(cle, titre, poste, lignes, std::move(action), _ouvertes.value(cle),
                                     [section, cle](bool ouverte) {
                                         if (section)
                                             section->_ouvertes.insert(cle, ouverte);
                                     }));
    };

    categorie(QStringLiteral("matieres"), QStringLiteral("Matières"), matieres, lignesDuPoste(matieres), std::nullopt);

    // Comme l'onglet des réglages, les coûts des machines ne s'ouvrent qu'avec le droit de les voir.
    std::optional<ActionCategorie> machines;
    if (moi && moi->peut(QStringLiteral("voir_couts")))
        machines = ActionCategorie{QStringLiteral("Coûts au m² des machines"), {}, [section] {
                                       if (section)
                                           section->_machinesCouts();
                                   }};
    categorie(QStringLiteral("impression"), QStringLiteral("Encre et machine"), impression, lignesDuPoste(impression),
              machines);

    // Planned labour exists only beside the estimate. With actual figures, the time spent further
    // down is the only labour category.
    if (!reel) {
        std::optional<ActionCategorie> parametres;
        // Without a session moi is empty, and the category is shown without its button.
        if (moi && moi->est_direction)
            parametres = ActionCategorie{QStringLiteral("Temps standards et coefficients"), {}, [section] {
                                             if (section)
                                                 section->_parametresCouts();
                                         }};
        categorie(QStringLiteral("main_oeuvre_prevue"), QStringLiteral("Main-d’œuvre prévue"), c.main_oeuvre_prevue,
                  lignesDuPoste(c.main_oeuvre_prevue), parametres);
    }

    QList<Ligne> temps;
    for (qsizetype i = 0; i < c.temps.size(); ++i) {
        const TempsPasse &t = c.temps.at(i);
        // The person's name comes first, then the role when no person is attached, and « ? » when
        // neither is known.
        const QString qui = t.personne_detail ? t.personne_detail->nom : t.role_nom.value_or(QStringLiteral("?"));
        QString detail = Format::minutes(t.minutes);
        if (t.source_mesure)
            detail += QStringLiteral(" mesurées");
        if (!t.note.isEmpty())
            detail += QStringLiteral(" · ") + t.note;
        // The amount is matched by position: line i of main_oeuvre must describe entry i of temps.
        // With three entries and two lines, the third has no amount and reads « coût manquant ».
        // Sorting or filtering either list here would give amounts to the wrong entries.
        const std::optional<double> montant =
            c.main_oeuvre.lignes.size() > i ? c.main_oeuvre.lignes.at(i).montant : std::nullopt;
        temps.append({t.etape_libelle + QStringLiteral(" · ") + qui, detail, montant, [section, t] {
                          if (section)
                              section->_temps(t);
                      }});
    }
    // Present in both phases, under a title that tells time already spent from the planned labour
    // listed above it.
    categorie(QStringLiteral("main_oeuvre"), reel ? QStringLiteral("Main-d’œuvre") : QStringLiteral("Temps déjà passés"),
              c.main_oeuvre, temps, ActionCategorie{QStringLiteral("Ajouter du temps"), QStringLiteral("add"), [section] {
                                                        if (section)
                                                            section->_temps(std::nullopt);
                                                    }});

    QList<Ligne> sousTraites;
    // The rows come from the job's elements, since a click has to open the element itself; the
    // total still comes from the server's sous_traitance figures.
    for (const ElementTravail &e : _travail.elements)
        if (e.estSousTraite())
            sousTraites.append({e.designation, detailSousTraitance(e), e.cout_sous_traitance_ht, [section, e] {
                                    if (section)
                                        section->_sousTraitance(e);
                                }});
    // The only category dropped for lack of rows; the others remain and say « Rien pour le moment.
    // ».
    if (!sousTraites.isEmpty())
        categorie(QStringLiteral("sous_traitance"), QStringLiteral("Sous-traitance"), c.sous_traitance, sousTraites,
                  std::nullopt);

    QList<Ligne> frais;
    for (const FraisDivers &f : c.frais_divers)
        frais.append({f.libelle, {}, f.montant_ht, [section, f] {
                          if (section)
                              section->_frais(f);
                      }});
    categorie(QStringLiteral("frais"), QStringLiteral("Frais divers"), c.frais, frais,
              ActionCategorie{QStringLiteral("Ajouter un frais"), QStringLiteral("add"), [section] {
                                  if (section)
                                      section->_frais(std::nullopt);
                              }});

    QStringList aRenseigner;
    // Gathers what has no cost, in order of first appearance, and lists a text found under two
    // categories once. Labour follows the phase, so planned work is no longer reported as missing
    // once actual figures are shown.
    for (const BilanCout *poste : {&matieres, &impression, reel ? &c.main_oeuvre : &c.main_oeuvre_prevue, &c.sous_traitance})
        for (const QString &texte : poste->sans_cout)
            if (!aRenseigner.contains(texte))
                aRenseigner.append(texte);
    if (!aRenseigner.isEmpty()) {
        QLabel *manques = texteSimple(QStringLiteral("▲ À renseigner : ") + aRenseigner.join(QStringLiteral(", "))
                                          + QLatin1Char('.'),
                                      14);
        manques->setObjectName(QStringLiteral("aRenseigner"));
        manques->setContentsMargins(12, 10, 12, 10);
        teinter(manques, couleurs::ambre, couleurs::fondAmbre);
        enfants.append(manques);
    }

    QLabel *pied = noteGrise(reel ? QStringLiteral("Réel : sorties de stock, surfaces imprimées, temps mesurés ou saisis.")
                                  : QStringLiteral("Estimé d’après les éléments ; le réel remplace l’estimé dès le début "
                                                   "de l’impression."));
    pied->setObjectName(QStringLiteral("piedCouts"));
    enfants.append(pied);

    _contenu = new Section(QStringLiteral("coût de revient"), enfants, 10);
    _colonne->addWidget(_contenu);
}

// A form that returns something other than a job, such as an empty value, changes nothing. The job
// held here is not touched either: it is replaced only through maj().
void SectionCoutDeRevient::_rendre(const QVariant &valeur)
{
    if (valeur.canConvert<Travail>() && _majFiche)
        _majFiche(valeur.value<Travail>());
}

// Without a value the form adds a time entry; with one it opens that entry. The parameter is taken
// by value because the coroutine goes on after its caller has returned.
QCoro::Task<> SectionCoutDeRevient::_temps(std::optional<TempsPasse> temps)
{
    // The section can be destroyed while the form is open. This pointer must be tested after the
    // co_await, in the catch block too, before a member is used.
    QPointer<SectionCoutDeRevient> moi(this);
    try {
        // The builder holds copies of the services and the job, so it does not depend on the
        // section's members.
        const Services services = _services;
        const Travail travail = _travail;
        const ConstructeurVue formulaire = [services, travail, temps](QWidget *parent) -> QWidget * {
            return new FormulaireTemps(services, travail, temps, parent);
        };
        const QVariant valeur = co_await afficherFormulaire(this, formulaire);
        if (moi)
            _rendre(valeur);
    } catch (...) {
        if (moi)
            afficherErreur(this, std::current_exception());
    }
}

// Same course as _temps(), for one expense: no value adds, a value opens the existing one, and
// _rendre() passes on the resulting job.
QCoro::Task<> SectionCoutDeRevient::_frais(std::optional<FraisDivers> frais)
{
    QPointer<SectionCoutDeRevient> moi(this);
    try {
        const Services services = _services;
        const Travail travail = _travail;
        const ConstructeurVue formulaire = [services, travail, frais](QWidget *parent) -> QWidget * {
            return new FormulaireFrais(services, travail, frais, parent);
        };
        const QVariant valeur = co_await afficherFormulaire(this, formulaire);
        if (moi)
            _rendre(valeur);
    } catch (...) {
        if (moi)
            afficherErreur(this, std::current_exception());
    }
}

QCoro::Task<> SectionCoutDeRevient::_sousTraitance(ElementTravail element)
{
    QPointer<SectionCoutDeRevient> moi(this);
    try {
        const std::optional<Travail> maj = co_await modifierSousTraitance(this, _services, _travail, element);
        // No result means there is no new job to pass on. Otherwise it goes straight to the
        // callback, without _rendre(), because it is already typed.
        if (moi && maj && _majFiche)
            _majFiche(*maj);
    } catch (...) {
        if (moi)
            afficherErreur(this, std::current_exception());
    }
}

QCoro::Task<> SectionCoutDeRevient::_machinesCouts()
{
    QPointer<SectionCoutDeRevient> moi(this);
    try {
        const Services services = _services;
        const ConstructeurVue formulaire = [services](QWidget *parent) -> QWidget * {
            return new FormulaireCoutsMachines(services, parent);
        };
        const QVariant valeur = co_await afficherFormulaire(this, formulaire);
        // The form returns a yes or no rather than a job, so the costs have to be fetched again.
        // An empty value reads as false and skips the reload.
        if (moi && valeur.toBool() && _recharger) {
            // The copy lives in the coroutine frame until the reload ends. If the callable is
            // itself a coroutine lambda, its captures must last that long, and the reload may
            // destroy the section along with _recharger.
            const std::function<QCoro::Task<>()> recharger = _recharger;
            co_await recharger();
        }
    } catch (...) {
        if (moi)
            afficherErreur(this, std::current_exception());
    }
}

QCoro::Task<> SectionCoutDeRevient::_parametresCouts()
{
    QPointer<SectionCoutDeRevient> moi(this);
    try {
        // Looked up before the first wait, while this is certainly valid. Without a navigator the
        // page cannot be opened and nothing happens.
        Navigateur *navigateur = Navigateur::de(this);
        if (!navigateur)
            co_return;
        const Services services = _services;
        PageOrvane page{[services](QWidget *parent) -> QWidget * {
            return new EcranAdministration(services, false, VueAdmin::couts, parent);
        }};
        co_await navigateur->pousser(std::move(page));
        // The page gives no result to examine, so the reload follows whenever the push completes,
        // whether or not a setting was changed.
        if (moi && _recharger) {
            // Kept in the frame during the wait, as in _machinesCouts().
            const std::function<QCoro::Task<>()> recharger = _recharger;
            co_await recharger();
        }
    } catch (...) {
        if (moi)
            afficherErreur(this, std::current_exception());
    }
}
