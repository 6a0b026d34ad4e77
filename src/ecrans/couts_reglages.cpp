// Les réglages des coûts : l'onglet de l'administration, l'éditeur des coûts des machines
// et son formulaire. Chaque enregistrement attend une requête avant d'envoyer la suivante.

#include "ecrans/couts.h"

#include "api/modeles/lecture.h"
#include "api/orvane.h"
#include "ecrans/administration_p.h"
#include "outils/format.h"
#include "session.h"
#include "theme.h"
#include "widgets/champs.h"
#include "widgets/chrome.h"
#include "widgets/communs.h"

#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <stdexcept>

using modeles::Machine;
using modeles::RoleAdmin;

// The codes are the keys of the "coefficients_vente" object, used both to fill the fields and to
// send them back. Changing a code here cuts the field off from the value stored under the old key;
// only the label can change freely.
const QList<std::pair<QString, QString>> &typesTravailCouts()
{
    static const QList<std::pair<QString, QString>> types{
        {QStringLiteral("grand_format"), QStringLiteral("Grand format")},
        {QStringLiteral("habillage_vehicule"), QStringLiteral("Habillage véhicule")},
        {QStringLiteral("plv"), QStringLiteral("PLV")},
        {QStringLiteral("habillage_pdv"), QStringLiteral("Habillage PDV")},
        {QStringLiteral("autre"), QStringLiteral("Autre")},
    };
    return types;
}

// The codes are the keys of "temps_standard_m2". The settings tab gives no field to "autre", so
// that step is neither shown nor sent there.
const QList<std::pair<QString, QString>> &etapesCouts()
{
    static const QList<std::pair<QString, QString>> etapes{
        {QStringLiteral("infographie"), QStringLiteral("Infographie")},
        {QStringLiteral("impression"), QStringLiteral("Impression")},
        {QStringLiteral("finition"), QStringLiteral("Finition")},
        {QStringLiteral("pose"), QStringLiteral("Pose ou livraison")},
        {QStringLiteral("autre"), QStringLiteral("Autre")},
    };
    return etapes;
}

// Converts hours to whole minutes, rounding to the nearest: 1.25 gives 75, 0.33 gives 19.8 and so
// 20, and 0.125 gives 7.5 and so 8.
qint64 minutesDesHeures(double heures)
{
    // std::llround arrondit la demie loin de zéro.
    return std::llround(heures * 60);
}

namespace {

QLabel *texteGris(const QString &contenu)
{
    return texteSimple(contenu, 13, QFont::Normal, couleurs::texteGris);
}

QProgressBar *barreAttente()
{
    auto *barre = new QProgressBar;
    // Equal bounds put a QProgressBar in its busy state: it moves without showing a percentage, as
    // the length of the wait is unknown.
    barre->setRange(0, 0);
    barre->setTextVisible(false);
    barre->setFixedHeight(3);
    return barre;
}

// Un texte saisi, blancs de bord retirés : rien quand il est vide ; sinon le nombre lu, ou
// l'erreur de saisie quand il ne se lit pas.
std::optional<double> lireOuRefuser(const QString &saisi, const QString &messageRefus)
{
    // Trimming comes first so that a field holding only spaces counts as empty, meaning "no
    // value", and not as a typing error.
    const QString texte = saisi.trimmed();
    if (texte.isEmpty())
        return std::nullopt;
    // Zero is a value like another: "0" returns an optional holding 0, whereas an empty field
    // returns an empty optional. Callers rely on this to tell a zero cost from an unset one.
    const std::optional<double> valeur = Format::lire(texte);
    if (!valeur)
        throw ErreurSaisie(messageRefus);
    return valeur;
}

bool peutVoirCouts(const Services &services)
{
    // The tests run from left to right: without a session, or without a loaded user, the answer is
    // no and the permission is not looked up.
    return services.session && services.session->moi() && services.session->moi()->peut(QStringLiteral("voir_couts"));
}

// Le texte d'un champ d'après une valeur des paramètres ; vide quand elle ne se lit pas.
QString saisieDe(const QJsonValue &valeur)
{
    return Format::saisie(modeles::dec(valeur));
}

} // namespace

// ---------------------------------------------------------------------------
// Coûts des machines

CoutsMachines::CoutsMachines(Services services, QWidget *parent)
    : QWidget(parent), _services(services), _colonne(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("coutsMachines"));
    _colonne->setContentsMargins(0, 0, 0, 0);
    _colonne->setSpacing(12);
    // Shown once before loading so that the waiting bar is in place while the request runs. The
    // task returned by _charger is dropped; the coroutine carries on by itself and reports through
    // _montrer.
    _montrer();
    _charger(this);
}

// Loads the machines once and ends in _montrer with either a list or an error. The QPointer is a
// parameter by value, so it lives in the coroutine and can be tested even after the widget is
// destroyed.
QCoro::Task<> CoutsMachines::_charger(QPointer<CoutsMachines> vue)
{
    Orvane *orvane = vue->_services.orvane;
    try {
        // Thrown inside the try so that a missing façade follows the same path as a failed request
        // and ends up as a displayed error.
        if (!orvane)
            throw std::runtime_error("façade absente");
        // The result goes into a local first: the widget may disappear during the wait, and its
        // members can be touched only after the test below.
        QList<Machine> machines = co_await orvane->machinesActives();
        if (!vue)
            co_return;
        vue->_machines = std::move(machines);
    } catch (...) {
        if (!vue)
            co_return;
        vue->_erreur = std::current_exception();
    }
    vue->_montrer();
}

// Rebuilds the whole column from the current state, tested in this order: error, list not yet
// received, list received. An empty list leaves an empty column, without the waiting bar.
void CoutsMachines::_montrer()
{
    // takeAt hands over the layout item but not its widget, so each is released separately. The
    // widget goes through deleteLater, which waits for the event loop in case one of its events is
    // still being handled.
    while (QLayoutItem *item = _colonne->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    // The old fields are on their way out; the map must forget them before any early return, or
    // enregistrer could read widgets that are about to be destroyed.
    _champs.clear();
    if (_erreur) {
        QLabel *erreur = texteSimple(messageErreur(_erreur), 14, QFont::Normal, couleurs::rouge);
        erreur->setObjectName(QStringLiteral("erreurMachines"));
        _colonne->addWidget(erreur);
        return;
    }
    if (!_machines) {
        _colonne->addWidget(barreAttente());
        return;
    }
    for (const Machine &m : *_machines) {
        auto *bloc = new QWidget;
        bloc->setObjectName(QStringLiteral("machine%1").arg(m.id));
        auto *colonne = new QVBoxLayout(bloc);
        colonne->setContentsMargins(0, 0, 0, 0);
        colonne->setSpacing(6);
        colonne->addWidget(texteSimple(m.nom, 15, QFont::Medium));
        auto *rangee = new QHBoxLayout;
        rangee->setContentsMargins(0, 0, 0, 0);
        rangee->setSpacing(12);
        auto *encre = new ChampNombre({.libelle = QStringLiteral("Encre"), .suffixe = QStringLiteral("DT/m²")});
        encre->setObjectName(QStringLiteral("encre%1").arg(m.id));
        encre->definirTexte(Format::saisie(m.cout_encre_m2));
        auto *usage = new ChampNombre({.libelle = QStringLiteral("Machine"),
                                       .suffixe = QStringLiteral("DT/m²"),
                                       .aide = QStringLiteral("Amortissement, électricité, entretien")});
        usage->setObjectName(QStringLiteral("usage%1").arg(m.id));
        usage->definirTexte(Format::saisie(m.cout_machine_m2));
        rangee->addWidget(encre, 1, Qt::AlignTop);
        rangee->addWidget(usage, 1, Qt::AlignTop);
        colonne->addLayout(rangee);
        _colonne->addWidget(bloc);
        // Keyed by machine id and not by position, so enregistrer finds the two fields whatever
        // the order of the list.
        _champs.insert(m.id, {encre, usage});
    }
}

// Sends the changed costs machine by machine. Errors are not caught here: an unreadable entry or a
// failed request stops the loop and reaches the caller, which displays it. With three machines and
// a bad entry on the second, the first is already saved and the third is not examined.
QCoro::Task<> CoutsMachines::enregistrer()
{
    // Nothing has been loaded, so there are no fields to read; the caller sees a normal end.
    if (!_machines)
        co_return;
    // This guard belongs to the coroutine and not to the widget, so testing it after a wait does
    // not touch a destroyed object.
    QPointer<CoutsMachines> moi(this);
    Orvane *orvane = _services.orvane;
    // Copie : la liste change sous la boucle quand une machine enregistrée prend ses nouveaux coûts.
    const QList<Machine> machines = *_machines;
    for (qsizetype i = 0; i < machines.size(); ++i) {
        const Machine &m = machines.at(i);
        // value() returns a pair of null pointers for an unknown id, which the next test skips.
        const auto [champEncre, champUsage] = _champs.value(m.id);
        if (!champEncre || !champUsage)
            continue;
        const QString refus = QStringLiteral("Coût illisible pour ") + m.nom_court
                              + QStringLiteral(" : saisissez un nombre, par exemple 3,5.");
        const std::optional<double> encre = lireOuRefuser(champEncre->texte(), refus);
        const std::optional<double> usage = lireOuRefuser(champUsage->texte(), refus);
        // Optionals are compared, so an empty field equals an unset cost and nothing is sent.
        // Clearing a field that held 3.5 does differ: the request then carries an empty value.
        if (encre == m.cout_encre_m2 && usage == m.cout_machine_m2)
            continue;
        co_await orvane->modifierCoutsMachine(m.id, encre, usage);
        if (!moi)
            co_return;
        // Enregistrée : un nouvel essai après un échec plus loin ne la renvoie pas.
        if (_machines && i < _machines->size() && (*_machines)[i].id == m.id) {
            (*_machines)[i].cout_encre_m2 = encre;
            (*_machines)[i].cout_machine_m2 = usage;
        }
    }
}

// ---------------------------------------------------------------------------
// Formulaire des coûts des machines

FormulaireCoutsMachines::FormulaireCoutsMachines(Services services, QWidget *parent)
    : QWidget(parent), _services(services), _editeur(new CoutsMachines(services))
{
    setObjectName(QStringLiteral("formulaireCoutsMachines"));
    _formulaire = new Formulaire(
        {.titre = QStringLiteral("coûts des machines"),
         .sousTitre = QStringLiteral("Par m² imprimé, en DT HT. Ils s’appliquent au coût de revient de tous les travaux."),
         .champs = {_editeur},
         .libelleBouton = QStringLiteral("Enregistrer"),
         .valider = [this] { _enregistrer(this); }});
    auto *disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    disposition->addWidget(_formulaire);
}

QCoro::Task<> FormulaireCoutsMachines::_enregistrer(QPointer<FormulaireCoutsMachines> formulaire)
{
    // A second press while a save is running is ignored; otherwise two loops would send the same
    // machines side by side.
    if (!formulaire || formulaire->_occupe)
        co_return;
    formulaire->_occupe = true;
    formulaire->_formulaire->definirOccupe(true);
    try {
        if (formulaire->_editeur)
            co_await formulaire->_editeur->enregistrer();
        if (!formulaire)
            co_return;
        // The success path returns without clearing _occupe, so the form stays locked while it
        // closes. Only failures reach the unlocking at the end.
        afficherMessage(formulaire, QStringLiteral("Coûts des machines enregistrés."));
        fermerFormulaire(formulaire, true);
        co_return;
    } catch (const ErreurSaisie &e) {
        // Typing errors carry their own text for the user, so they are caught before the general
        // case, which leaves the wording to afficherErreur.
        if (formulaire)
            afficherMessage(formulaire, e.message(), true);
    } catch (...) {
        if (formulaire)
            afficherErreur(formulaire, std::current_exception());
    }
    if (formulaire) {
        formulaire->_occupe = false;
        formulaire->_formulaire->definirOccupe(false);
    }
}

// ---------------------------------------------------------------------------
// Onglet des coûts

ReglagesCouts::ReglagesCouts(Services services, QWidget *parent)
    : QWidget(parent), _services(services),
      _coefficient(new ChampNombre({.libelle = QStringLiteral("Coefficient par défaut"), .suffixe = QStringLiteral("×")})),
      _attenteRoles(barreAttente()), _zoneRoles(new QWidget), _colonneRoles(new QVBoxLayout(_zoneRoles)),
      _bouton(boutonRempli(QStringLiteral("Enregistrer les coûts")))
{
    setObjectName(QStringLiteral("reglagesCouts"));
    _coefficient->setObjectName(QStringLiteral("coefficient"));
    _colonneRoles->setContentsMargins(0, 0, 0, 0);
    _colonneRoles->setSpacing(10);
    // Hidden until the roles arrive; _montrerRoles then swaps it with the waiting bar.
    _zoneRoles->hide();
    _bouton->setObjectName(QStringLiteral("enregistrerCouts"));
    connect(_bouton, &QPushButton::clicked, this, [this] { _enregistrer(this); });

    QList<QWidget *> etapes{texteGris(QStringLiteral(
        "Temps standard de chaque étape pour 1 m² : il estime la main-d’œuvre avant le travail (prix de revient "
        "estimé, prix conseillé). La pose ne compte que si elle est prévue."))};
    for (const auto &[code, libelle] : etapesCouts()) {
        // No field is created for this step, so it is absent from _etapes and the save has to skip
        // it too.
        if (code == u"autre")
            continue;
        auto *champ = new ChampNombre({.libelle = libelle, .suffixe = QStringLiteral("min/m²")});
        champ->setObjectName(QStringLiteral("temps_") + code);
        _etapes.insert(code, champ);
        etapes.append(champ);
    }
    QList<QWidget *> coefficients{
        texteGris(QStringLiteral("Prix conseillé au devis = prix de revient estimé × coefficient. Ex. : × 1,8 vise 44 % "
                                 "de marge sur le prix. Un type sans coefficient prend le coefficient par défaut.")),
        _coefficient};
    for (const auto &[code, libelle] : typesTravailCouts()) {
        auto *champ = new ChampNombre({.libelle = libelle, .suffixe = QStringLiteral("×")});
        champ->setObjectName(QStringLiteral("coefficient_") + code);
        _types.insert(code, champ);
        coefficients.append(champ);
    }

    auto *vue = new administration::ColonneCentree(720, QMargins(16, 16, 16, 16), this);
    vue->setObjectName(QStringLiteral("vueCouts"));
    QVBoxLayout *colonne = vue->colonne();
    colonne->setSpacing(12);
    colonne->addWidget(new Section(
        QStringLiteral("coût horaire par rôle"),
        {texteGris(QStringLiteral("Salaire chargé moyen, en DT HT par heure : il valorise les temps d’impression, de "
                                  "pose et de finition.")),
         _attenteRoles, _zoneRoles},
        10));
    colonne->addWidget(new Section(QStringLiteral("main-d’œuvre prévue · minutes par m²"), etapes, 10));
    colonne->addWidget(new Section(QStringLiteral("prix conseillé · coefficients de vente"), coefficients, 10));
    // Without the permission the editor is not created at all, so its request for the machines is
    // not made. The save tests _machines for this reason.
    if (peutVoirCouts(_services)) {
        _machines = new CoutsMachines(_services);
        colonne->addWidget(new Section(
            QStringLiteral("coûts des machines au m²"),
            {texteGris(QStringLiteral("Encre ; amortissement, électricité et entretien, ramenés au m² imprimé.")), _machines},
            10));
    }
    colonne->addWidget(_bouton, 0, Qt::AlignLeft);
    colonne->addStretch(1);

    auto *disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    disposition->addWidget(vue);
    // Comes last: _charger fills fields that must all exist by the time it calls _remplir.
    _charger(this);
}

// Fetches the roles, then the settings, one after the other. It handles its own errors, so a
// caller that awaits it does not receive them as exceptions.
QCoro::Task<> ReglagesCouts::_charger(QPointer<ReglagesCouts> vue)
{
    Orvane *orvane = vue->_services.orvane;
    try {
        if (!orvane)
            throw std::runtime_error("façade absente");
        QList<RoleAdmin> roles = co_await orvane->roles();
        if (!vue)
            co_return;
        modeles::Parametres parametres = co_await orvane->parametres();
        if (!vue)
            co_return;
        // Both results are stored together, once the second has arrived. If either request fails,
        // the previous roles and settings stay in place and the fields are not refilled.
        vue->_roles = std::move(roles);
        vue->_parametres = std::move(parametres);
        vue->_remplir();
    } catch (...) {
        if (vue)
            afficherErreur(vue, std::current_exception());
    }
}

// Requires _roles and _parametres to be set, as both are dereferenced without a test here or in
// _montrerRoles; _charger sets them just before the call.
void ReglagesCouts::_remplir()
{
    // Les champs montrent la valeur entière (trois décimales au plus) : un réglage non touché
    // se relit égal à ce que le serveur garde.
    const QJsonObject &p = _parametres->valeurs;
    _coefficient->definirTexte(saisieDe(p.value(QLatin1String("coefficient_vente"))));
    // A missing key gives an empty object, and each lookup in it gives an undefined value: the
    // fields are then blank.
    const QJsonObject coefficients = p.value(QLatin1String("coefficients_vente")).toObject();
    for (auto it = _types.cbegin(); it != _types.cend(); ++it)
        it.value()->definirTexte(saisieDe(coefficients.value(it.key())));
    const QJsonObject temps = p.value(QLatin1String("temps_standard_m2")).toObject();
    for (auto it = _etapes.cbegin(); it != _etapes.cend(); ++it)
        it.value()->definirTexte(saisieDe(temps.value(it.key())));
    _montrerRoles();
}

void ReglagesCouts::_montrerRoles()
{
    while (QLayoutItem *item = _colonneRoles->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    // Cleared with the old fields, before the new ones are inserted, because this runs again after
    // each successful save.
    _taux.clear();
    for (const RoleAdmin &role : *_roles) {
        auto *champ = new ChampNombre({.libelle = role.nom, .suffixe = QStringLiteral("DT/h")});
        champ->setObjectName(QStringLiteral("taux%1").arg(role.id));
        champ->definirTexte(Format::saisie(role.taux_horaire));
        _colonneRoles->addWidget(champ);
        _taux.insert(role.id, champ);
    }
    _attenteRoles->hide();
    _zoneRoles->show();
}

// Turns fields into one object, code by code. An empty field is left out instead of being sent as
// null: with "1,8" in one field and nothing in another, the object holds a single key with 1.8. An
// unreadable field throws and no object is returned.
Corps ReglagesCouts::_lire(const QList<std::pair<QString, ChampNombre *>> &champs, const QString &libelle)
{
    Corps objet;
    for (const auto &[code, champ] : champs) {
        const std::optional<double> valeur =
            lireOuRefuser(champ->texte(), libelle + QStringLiteral(" illisible : saisissez un nombre, par exemple 1,8."));
        if (valeur)
            objet.inserer(code, *valeur);
    }
    return objet;
}

// Saves in a fixed order: roles, machines, then settings. The first error ends the sequence, and
// what was sent before it remains saved. The view is tested after each wait before it is used
// again.
QCoro::Task<> ReglagesCouts::_enregistrer(QPointer<ReglagesCouts> vue)
{
    if (!vue || vue->_occupe)
        co_return;
    Orvane *orvane = vue->_services.orvane;
    vue->_occupe = true;
    vue->_bouton->setEnabled(false);
    try {
        // 1. Le coût horaire de chaque rôle changé, un rôle après l'autre.
        if (vue->_roles) {
            // A copy, because the loop holds a reference to a role across a wait while the view's
            // own list is updated below.
            const QList<RoleAdmin> roles = *vue->_roles;
            for (qsizetype i = 0; i < roles.size(); ++i) {
                const RoleAdmin &role = roles.at(i);
                ChampNombre *champ = vue->_taux.value(role.id);
                if (!champ)
                    continue;
                const QString refus = QStringLiteral("Coût horaire illisible pour ") + role.nom
                                      + QStringLiteral(" : saisissez un nombre, par exemple 9,5.");
                const std::optional<double> taux = lireOuRefuser(champ->texte(), refus);
                // A negative rate reads as a number but is refused with the same message as an
                // unreadable one; an empty field passes and means "no rate".
                if (taux && *taux < 0)
                    throw ErreurSaisie(refus);
                if (taux == role.taux_horaire)
                    continue;
                Corps champs;
                // The rate travels as text with three decimals and a dot, whatever the system's
                // language: 9.5 becomes "9.500". An empty field sends an explicit null, so the key
                // is present in the body either way.
                champs.inserer(QStringLiteral("taux_horaire"),
                               taux ? QJsonValue(QString::number(*taux, 'f', 3)) : QJsonValue(QJsonValue::Null));
                co_await orvane->enregistrerRole(role.id, std::move(champs));
                if (!vue)
                    co_return;
                // Enregistré : un nouvel essai après un échec plus loin ne le renvoie pas.
                if (i < vue->_roles->size() && (*vue->_roles)[i].id == role.id)
                    (*vue->_roles)[i].taux_horaire = taux;
            }
        }
        // 2. Les coûts des machines, quand l'éditeur est montré.
        if (QPointer<CoutsMachines> machines = vue->_machines) {
            // The editor throws its errors through this wait: they reach the handlers below, and
            // the settings are then not sent.
            co_await machines->enregistrer();
            if (!vue)
                co_return;
        }
        // 3. Le coefficient par défaut, lu avant tout envoi des paramètres.
        const std::optional<double> coefficient =
            lireOuRefuser(vue->_coefficient->texte(),
                          QStringLiteral("Coefficient de vente illisible : saisissez un nombre, par exemple 1,8."));
        // 4. Les paramètres, d'un seul envoi, quand ils ont été lus.
        if (vue->_parametres) {
            QList<std::pair<QString, ChampNombre *>> types;
            for (const auto &[code, libelle] : typesTravailCouts())
                types.append({code, vue->_types.value(code)});
            // Keeps only the steps that have a field; _lire dereferences each pointer it receives,
            // so a null must not get into the list.
            QList<std::pair<QString, ChampNombre *>> etapes;
            for (const auto &[code, libelle] : etapesCouts())
                if (ChampNombre *champ = vue->_etapes.value(code))
                    etapes.append({code, champ});
            Corps corps;
            corps.inserer(QStringLiteral("coefficient_vente"), coefficient ? QJsonValue(QString::number(*coefficient, 'f', 2))
                                                                           : QJsonValue(QJsonValue::Null));
            // Both calls to _lire can throw. They run before the request starts, so one unreadable
            // field prevents the whole settings body from being sent.
            corps.inserer(QStringLiteral("coefficients_vente"), _lire(types, QStringLiteral("Coefficient de vente")));
            corps.inserer(QStringLiteral("temps_standard_m2"), _lire(etapes, QStringLiteral("Temps standard")));
            co_await orvane->modifierParametres(std::move(corps));
            if (!vue)
                co_return;
        }
        afficherMessage(vue, QStringLiteral("Coûts enregistrés : ils s’appliquent au coût de revient des travaux."));
        // Reloads what the server now holds. The view is still marked busy, so a new save cannot
        // start until the reload is over.
        co_await _charger(vue);
    } catch (const ErreurSaisie &e) {
        if (vue)
            afficherMessage(vue, e.message(), true);
    } catch (...) {
        if (vue)
            afficherErreur(vue, std::current_exception());
    }
    // Reached after success as well as after an error, so the button comes back in both cases.
    if (vue) {
        vue->_occupe = false;
        vue->_bouton->setEnabled(true);
    }
}
