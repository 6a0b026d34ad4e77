/*
 * Builds the form that edits which finishings of an element are done outside, by which supplier,
 * and at what cost. The constructor copies the element's values into editable state; chips, list
 * and dialogue change that state, then `_redessiner` brings the widgets into line with it. The
 * element received stays untouched, so `corps` can compare against it and keep just the
 * differences. `_enregistrer` sends them, reads the job again and closes the form with it, and
 * `modifierSousTraitance` turns that closing value into its result. Supplier loading, creation and
 * saving are coroutines that may outlive the form, hence the guarded pointer each one checks after
 * waiting.
 */
#include "ecrans/sous_traitance.h"

#include "api/orvane.h"
#include "outils/finitions.h"
#include "outils/format.h"
#include "session.h"
#include "theme.h"
#include "widgets/champs.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"

#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QJsonArray>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>

using modeles::ElementTravail;
using modeles::Fournisseur;
using modeles::Travail;

namespace {

QLabel *texte(const QString &contenu, int taille = 14, const QColor &couleur = couleurs::texteFonce)
{
    // Plain text format is forced because designations and supplier names pass through here: a
    // name containing "<b>" must show as typed, not be read as markup.
    auto *libelle = new QLabel(contenu);
    libelle->setTextFormat(Qt::PlainText);
    libelle->setWordWrap(true);
    libelle->setFont(policeOrvane(taille));
    teinter(libelle, couleur);
    return libelle;
}

// Chaque mot prend sa majuscule à la frappe.
QString majusculesDesMots(const QString &texte)
{
    // Letters after the first of a word are left alone, so "ACME sarl-nord" gives "ACME
    // Sarl-Nord". Each character is replaced by exactly one character, so the length never changes
    // and a cursor position taken before the call is still right after it.
    QString resultat = texte;
    bool debut = true;
    for (QChar &c : resultat) {
        if (c.isSpace() || c == u'-') {
            debut = true;
        } else {
            if (debut)
                c = c.toUpper();
            debut = false;
        }
    }
    return resultat;
}

// Le nom d'un nouveau sous-traitant.
class DialogueSousTraitant : public QDialog
{
public:
    explicit DialogueSousTraitant(QWidget *parent) : QDialog(parent)
    {
        setObjectName(QStringLiteral("dialogueSousTraitant"));
        setWindowTitle(QStringLiteral("Nouveau sous-traitant"));
        setModal(true);
        auto *colonne = new QVBoxLayout(this);
        colonne->setContentsMargins(24, 24, 24, 16);
        colonne->setSpacing(16);
        auto *titre = new QLabel(QStringLiteral("Nouveau sous-traitant"));
        titre->setFont(policeOrvane(22));
        colonne->addWidget(titre);
        nom = new QLineEdit;
        nom->setObjectName(QStringLiteral("nom"));
        connect(nom, &QLineEdit::textEdited, this, [this](const QString &saisi) {
            // `setText` sends the cursor to the end, which would disturb typing in the middle of a
            // name, so the position is saved and put back. `textEdited` fires for user edits and
            // not for `setText`, so this handler does not call itself again.
            const int curseur = nom->cursorPosition();
            nom->setText(majusculesDesMots(saisi));
            nom->setCursorPosition(curseur);
        });
        colonne->addWidget(decorationChamp(nom, QStringLiteral("Nom du sous-traitant"),
                                           {.aide = QStringLiteral("Ajouté aux fournisseurs")}));
        auto *boutons = new QHBoxLayout;
        boutons->addStretch(1);
        QPushButton *annuler = boutonTexte(QStringLiteral("Annuler"));
        annuler->setObjectName(QStringLiteral("annuler"));
        QPushButton *creer = boutonTexte(QStringLiteral("Créer"));
        creer->setObjectName(QStringLiteral("creer"));
        boutons->addWidget(annuler);
        boutons->addWidget(creer);
        colonne->addLayout(boutons);
        creer->setDefault(true);
        connect(annuler, &QPushButton::clicked, this, &QDialog::reject);
        connect(creer, &QPushButton::clicked, this, &QDialog::accept);
        nom->setFocus();
    }

    QLineEdit *nom;
};

} // namespace

QString detailSousTraitance(const ElementTravail &element)
{
    // A whole piece with one outsourced finishing gives two parts joined by " + ". A finishing
    // code without a known label is shown as the code itself, in lower case like the labels.
    QStringList parties;
    if (element.sous_traitee)
        parties.append(QStringLiteral("pièce entière"));
    for (const QString &code : element.finitions_sous_traitees)
        parties.append(libellesFinitions().value(code, code).toLower());
    const QString nom = element.sous_traitant_nom.isEmpty() ? QStringLiteral("sous-traitant à choisir")
                                                            : element.sous_traitant_nom;
    return nom + QStringLiteral(" · ") + parties.join(QStringLiteral(" + "));
}

bool FormulaireSousTraitance::complet(const modeles::Moi &moi, const Travail &travail)
{
    if (travail.elementsModifiables())
        return false;
    return moi.peut(QStringLiteral("creer_demande")) || moi.peut(QStringLiteral("preparer_brief"));
}

// Initialisers run in the order the members are declared, and several rely on it: `_finitions` and
// `_sousTraitant` read `_e` because the parameter `element` has already been moved from, and
// `_complet` needs `_moi` and `_travail` in place. Without a session or a user, a default `Moi`
// stands in.
FormulaireSousTraitance::FormulaireSousTraitance(Services services, Travail travail, ElementTravail element,
                                                 QWidget *parent)
    : QWidget(parent), _services(services), _travail(std::move(travail)), _e(std::move(element)),
      _finitions(_e.finitions_sous_traitees), _sousTraitant(_e.sous_traitant),
      _moi(services.session && services.session->moi() ? *services.session->moi() : modeles::Moi{}),
      _complet(complet(_moi, _travail)), _couts(_moi.peut(QStringLiteral("voir_couts")))
{
    setObjectName(QStringLiteral("formulaireSousTraitance"));
    QList<QWidget *> champs;
    QLabel *designation = texte(_e.designation, 16);
    designation->setObjectName(QStringLiteral("designation"));
    champs.append(designation);
    // Outside the complete form, the chips and the supplier block are never created and their
    // pointers stay null; a one-line summary takes their place. The other methods test those
    // pointers or `_complet` before using them.
    if (_complet) {
        if (_e.sous_traitee) {
            QLabel *entiere = texte(QStringLiteral("Pièce entière faite chez le sous-traitant."));
            entiere->setObjectName(QStringLiteral("pieceEntiere"));
            champs.append(entiere);
        }
        QLabel *legende = texte(QStringLiteral("Finitions faites chez le sous-traitant"), 13, couleurs::texteGris);
        legende->setFont(policeTitreSection());
        champs.append(legende);
        const QPointer<FormulaireSousTraitance> moi(this);
        _puces = new BoutonsChoix<QString>(choixFinitions(), _finitions, [moi](const QString &code) {
            if (moi)
                moi->basculer(code);
        });
        _puces->setObjectName(QStringLiteral("finitions"));
        champs.append(_puces);
        champs.append(texte(QStringLiteral("Une finition que l’élément n’avait pas s’y ajoute ; rendue à l’atelier, elle "
                                           "reste une finition de l’élément."),
                            13, couleurs::texteGris));

        _blocSousTraitant = new QWidget;
        _blocSousTraitant->setObjectName(QStringLiteral("choixSousTraitant"));
        auto *colonne = new QVBoxLayout(_blocSousTraitant);
        colonne->setContentsMargins(0, 0, 0, 0);
        colonne->setSpacing(4);
        _liste = new QComboBox;
        _liste->setObjectName(QStringLiteral("sousTraitant"));
        // `activated` is emitted when the user picks an entry, not when the code moves the index,
        // so refilling the list cannot overwrite `_sousTraitant`. The first entry carries no data:
        // its invalid value becomes "no supplier chosen".
        connect(_liste, &QComboBox::activated, this, [this](int index) {
            const QVariant valeur = _liste->itemData(index);
            _sousTraitant = valeur.isValid() ? std::optional<qint64>(valeur.toLongLong()) : std::nullopt;
            _redessiner();
        });
        _decorationListe = decorationChamp(_liste, QStringLiteral("Sous-traitant"),
                                           {.aide = QStringLiteral("Chargement des fournisseurs…"), .obligatoire = true});
        colonne->addWidget(_decorationListe);
        if (_moi.peut(QStringLiteral("gerer_stock"))) {
            _nouveau = boutonTexte(QStringLiteral("Nouveau sous-traitant"));
            _nouveau->setObjectName(QStringLiteral("nouveauSousTraitant"));
            _nouveau->setIcon(iconeOrvane(QStringLiteral("add"), couleurs::primaire));
            connect(_nouveau, &QPushButton::clicked, this, [this] { _nouveauSousTraitant(); });
            colonne->addWidget(_nouveau, 0, Qt::AlignLeft);
        }
        champs.append(_blocSousTraitant);
    } else {
        QLabel *detail = texte(detailSousTraitance(_e), 14, couleurs::texteGris);
        detail->setObjectName(QStringLiteral("detail"));
        champs.append(detail);
    }
    // The cost field exists only for users allowed to see costs. Elsewhere a null `_montant` means
    // exactly that, so it must be tested before use.
    if (_couts) {
        _montant = new ChampNombre({.libelle = QStringLiteral("Coût HT de la sous-traitance"), .suffixe = QStringLiteral("DT")});
        _montant->setObjectName(QStringLiteral("cout"));
        _montant->definirTexte(Format::saisie(_e.cout_sous_traitance_ht));
        champs.append(_montant);
    }
    _formulaire = new Formulaire({.titre = QStringLiteral("sous-traitance"),
                                  .champs = champs,
                                  .libelleBouton = QStringLiteral("Enregistrer"),
                                  .valider = [this] { _enregistrer(); }});
    auto *disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    disposition->addWidget(_formulaire);
    // Comes after `_formulaire` is built, since the redraw uses it at once. The suppliers are
    // requested last, when every widget the answer will touch exists.
    _redessiner();
    if (_complet)
        _chargerFournisseurs();
}

QPushButton *FormulaireSousTraitance::principal() const
{
    return _formulaire->boutonPrincipal();
}

bool FormulaireSousTraitance::_estSousTraite() const
{
    // `_e.sous_traitee` cannot change in this form, while `_finitions` follows the chips. Taking
    // back the last finishing of an element that is not a whole outsourced piece therefore makes
    // this false, and hides the supplier and the cost.
    return _e.sous_traitee || !_finitions.isEmpty();
}

bool FormulaireSousTraitance::_coutModifiable() const
{
    return _couts && (!_complet || _estSousTraite());
}

void FormulaireSousTraitance::basculer(const QString &code)
{
    // A newly chosen code goes to the end, so this list follows the order of clicks; `corps` puts
    // the codes back in the order of the choices before sending.
    if (_finitions.contains(code))
        _finitions.removeAll(code);
    else
        _finitions.append(code);
    _redessiner();
}

void FormulaireSousTraitance::_redessiner()
{
    _formulaire->definirOccupe(_occupe);
    if (_puces)
        _puces->definirChoisis(_finitions);
    if (_blocSousTraitant) {
        _blocSousTraitant->setVisible(_estSousTraite());
        // -1 stands for "still loading" and otherwise n is the number of suppliers. The list is
        // refilled only when n differs from what was last shown, so toggling a chip does not
        // rebuild it. At first both are -1 and the list stays empty; a failed load gives 0, which
        // differs, so the blank choice and the current supplier appear.
        const qsizetype n = _fournisseurs ? _fournisseurs->size() : -1;
        if (n != _fournisseursMontres) {
            _fournisseursMontres = n;
            _remplirListe();
        }
        if (_decorationListe->aide())
            _decorationListe->aide()->setText(_fournisseurs ? QStringLiteral("Parmi les fournisseurs")
                                                            : QStringLiteral("Chargement des fournisseurs…"));
    }
    if (_montant)
        _montant->setVisible(_coutModifiable());
}

void FormulaireSousTraitance::_remplirListe()
{
    _liste->clear();
    _liste->addItem(QStringLiteral("— à choisir —"));
    bool connu = false;
    if (_fournisseurs)
        for (const Fournisseur &f : *_fournisseurs)
            connu = connu || (_sousTraitant && f.id == *_sousTraitant);
    // A current supplier absent from the loaded suppliers gets its own entry, or the form would
    // look as if none were chosen. With supplier 7 current and 3 and 5 loaded, the entries are the
    // blank choice, 7, 3, 5, and index 1 is selected.
    if (_sousTraitant && !connu)
        _liste->addItem(_e.sous_traitant_nom, *_sousTraitant);
    const QFontMetrics mesure(_liste->font());
    if (_fournisseurs)
        for (const Fournisseur &f : *_fournisseurs)
            _liste->addItem(mesure.elidedText(f.nom, Qt::ElideRight, 480), f.id);
    // `findData` returns -1 when nothing matches; the maximum with 0 then falls back to the blank
    // choice.
    const int index = _sousTraitant ? _liste->findData(*_sousTraitant) : 0;
    _liste->setCurrentIndex(std::max(index, 0));
}

QCoro::Task<> FormulaireSousTraitance::_chargerFournisseurs()
{
    QPointer<FormulaireSousTraitance> moi(this);
    Orvane *orvane = _services.orvane;
    QList<Fournisseur> liste;
    try {
        liste = co_await orvane->fournisseurs();
    } catch (...) {
        // Un échec reste muet : la liste n'offre que le choix vide et le sous-traitant actuel.
        liste.clear();
    }
    // The form may have been closed during the wait; from here on its members can be touched only
    // if it still exists.
    if (!moi)
        co_return;
    // Set even after a failure, with an empty list: having a value is what ends the loading state.
    _fournisseurs = liste;
    _redessiner();
}

QCoro::Task<> FormulaireSousTraitance::_nouveauSousTraitant()
{
    QPointer<FormulaireSousTraitance> moi(this);
    auto *dialogue = new DialogueSousTraitant(window());
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QLineEdit> champ = dialogue->nom;
    QString nom;
    // Le texte est lu à la fermeture, avant que le dialogue ne disparaisse.
    connect(dialogue, &QDialog::accepted, this, [&nom, champ] {
        if (champ)
            nom = champ->text().trimmed();
    });
    const int reponse = co_await ouvrirDialogue(dialogue);
    if (reponse != QDialog::Accepted || !moi || nom.isEmpty())
        co_return;
    Orvane *orvane = _services.orvane;
    try {
        Corps champs{{QStringLiteral("nom"), nom}};
        const Fournisseur cree = co_await orvane->enregistrerFournisseur(std::nullopt, std::move(champs));
        if (!moi)
            co_return;
        // The suppliers may not have arrived yet; the list then starts empty and holds just the
        // new one.
        QList<Fournisseur> liste = _fournisseurs.value_or(QList<Fournisseur>{});
        liste.append(cree);
        std::stable_sort(liste.begin(), liste.end(),
                         [](const Fournisseur &a, const Fournisseur &b) { return a.nom.toLower() < b.nom.toLower(); });
        _fournisseurs = liste;
        _sousTraitant = cree.id;
        _fournisseursMontres = -2; // la liste est refaite avec le nouveau choix
        _redessiner();
    } catch (...) {
        if (moi)
            afficherErreur(this, std::current_exception());
    }
}

std::optional<Corps> FormulaireSousTraitance::corps(QString *refus) const
{
    const auto refuser = [refus](const QString &message) -> std::optional<Corps> {
        if (refus)
            *refus = message;
        return std::nullopt;
    };
    // A hidden cost is not read at all, so text left in the field after the last finishing is
    // taken back is neither checked nor sent.
    const bool coutModifiable = _coutModifiable() && _montant;
    std::optional<double> cout;
    if (coutModifiable) {
        const QString saisi = _montant->texte().trimmed();
        if (!saisi.isEmpty()) {
            // An empty field is valid and leaves `cout` without a value, which means "no cost".
            // Text that cannot be read, or a negative amount, refuses the whole save.
            cout = Format::lire(saisi);
            if (!cout || *cout < 0)
                return refuser(QStringLiteral("Montant HT illisible."));
        }
    }
    Corps corps;
    if (_complet) {
        if (_estSousTraite() && !_sousTraitant)
            return refuser(QStringLiteral("Choisissez le sous-traitant."));
        QStringList nouvelles;
        for (const auto &[code, libelle] : choixFinitions())
            if (_finitions.contains(code))
                nouvelles.append(code);
        // Un code que ce client ne connaît pas reste tel quel : l'effacer le perdrait au serveur.
        for (const QString &code : _e.finitions_sous_traitees)
            if (!libellesFinitions().contains(code) && _finitions.contains(code) && !nouvelles.contains(code))
                nouvelles.append(code);
        // Compared as sets, so order does not count: a stored [b, a] against a rebuilt [a, b]
        // sends nothing. Taking back the last finishing does differ, and sends an empty array.
        const QSet<QString> avant(_e.finitions_sous_traitees.cbegin(), _e.finitions_sous_traitees.cend());
        const QSet<QString> apres(nouvelles.cbegin(), nouvelles.cend());
        if (avant != apres || nouvelles.size() != avant.size())
            corps.inserer(QStringLiteral("finitions_sous_traitees"), QJsonArray::fromStringList(nouvelles));
        // The refusal above guarantees a chosen supplier whenever the element is subcontracted, so
        // the value can be read here. If nothing is outsourced any more, no supplier key is sent.
        if (_estSousTraite() && _sousTraitant != _e.sous_traitant)
            corps.inserer(QStringLiteral("sous_traitant"), *_sousTraitant);
    }
    // The amount goes as text with three decimals: 12.5 becomes "12.500". Emptying a field that
    // had a cost sends an explicit null, while leaving the key out means no change.
    if (coutModifiable && cout != _e.cout_sous_traitance_ht) {
        if (cout)
            corps.inserer(QStringLiteral("cout_sous_traitance_ht"), QString::number(*cout, 'f', 3));
        else
            corps.inserer(QStringLiteral("cout_sous_traitance_ht"), QJsonValue::Null);
    }
    return corps;
}

QCoro::Task<> FormulaireSousTraitance::_enregistrer()
{
    if (_occupe)
        co_return;
    QString refus;
    std::optional<Corps> envoi = corps(&refus);
    if (!envoi) {
        afficherMessage(this, refus, true);
        co_return;
    }
    // An empty body means nothing differs from the element received: the form closes without a
    // value and without calling the server.
    if (envoi->estVide()) {
        fermerFormulaire(this);
        co_return;
    }
    // Must be worked out before the body is moved into the request; it selects the success
    // message.
    const bool coutSeul = envoi->cles().size() == 1 && envoi->contient(QStringLiteral("cout_sous_traitance_ht"));
    QPointer<FormulaireSousTraitance> moi(this);
    Orvane *orvane = _services.orvane;
    // Both identifiers and the API pointer are copied to locals because the second request starts
    // after a wait, when the form may already be gone.
    const qint64 element = _e.id;
    const qint64 travail = _travail.id;
    // Set before the first wait, so a second click during the request stops at the guard at the
    // top. It is cleared on failure to allow another try; on success the form closes.
    _occupe = true;
    _redessiner();
    try {
        co_await orvane->sousTraitance(element, std::move(*envoi));
        Travail relu = co_await orvane->travail(travail);
        if (!moi)
            co_return;
        afficherMessage(this, coutSeul ? QStringLiteral("Coût de sous-traitance enregistré.")
                                       : QStringLiteral("Sous-traitance enregistrée."));
        fermerFormulaire(this, QVariant::fromValue(relu));
    } catch (...) {
        if (!moi)
            co_return;
        _occupe = false;
        _redessiner();
        afficherErreur(this, std::current_exception());
    }
}

QCoro::Task<std::optional<Travail>> modifierSousTraitance(QWidget *contexte, Services services, Travail travail,
                                                          ElementTravail element)
{
    // Le constructeur est nommé : un temporaire dans l'expression d'attente serait détruit deux fois.
    const ConstructeurVue formulaire = [=](QWidget *parent) -> QWidget * {
        return new FormulaireSousTraitance(services, travail, element, parent);
    };
    const QVariant valeur = co_await afficherFormulaire(contexte, formulaire);
    // A form closed without a value gives a variant that holds no job, which becomes an empty
    // result for the caller.
    if (!valeur.canConvert<Travail>())
        co_return std::nullopt;
    co_return valeur.value<Travail>();
}
