// Les onglets des droits et des notifications : les rôles en face du catalogue, et la fiche d'un rôle.

#include "api/orvane.h"
#include "ecrans/administration.h"
#include "ecrans/administration_p.h"
#include "ecrans/administration_reglages.h"
#include "outils/format.h"
#include "widgets/champs.h"
#include "widgets/communs.h"
#include "widgets/disposition_flux.h"
#include "widgets/en_place.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <stdexcept>

using modeles::Catalogue;
using modeles::CodeLibelle;
using modeles::RoleAdmin;

namespace administration {

namespace {

struct DonneesMatrice {
    Catalogue catalogue;
    QList<RoleAdmin> roles;
};

constexpr int largeurColonne = 96;
constexpr int largeurLibelles = 408;
constexpr int hauteurEnTete = 44;
constexpr int hauteurLigne = 52;
constexpr int coteCase = 40;

// Ce que la grille peint et où elle renvoie les clics ; la matrice tient l'état.
struct SourceGrille {
    // These are functions rather than copies of the data, so each paint and each click reads what
    // the matrix holds at that moment and a reload needs no new source. The lists come back by
    // value, which keeps a role or a code valid in the caller while basculer runs.
    std::function<QList<CodeLibelle>()> entrees;
    std::function<QList<RoleAdmin>()> roles;
    std::function<bool(const RoleAdmin &, const QString &)> valeur;
    std::function<bool(const RoleAdmin &)> verrou;
    std::function<void(const RoleAdmin &, const QString &)> basculer;
    bool droits = true;
};

void peindreCase(QPainter &peintre, const QRect &zone, bool coche, bool verrou)
{
    // Saving and restoring the painter confines the opacity and the pen to this box; without it,
    // one locked role would fade whatever is drawn next.
    peintre.save();
    if (verrou)
        peintre.setOpacity(0.55);
    // The painted square is 38 wide, 2 less than coteCase, and centred in the zone. In a column
    // starting at x = 0 and 96 wide, the centre is 47 and the square runs from 28 to 65.
    const QRect carre(zone.center().x() - coteCase / 2 + 1, zone.center().y() - coteCase / 2 + 1, coteCase - 2,
                      coteCase - 2);
    if (coche) {
        peintre.fillRect(carre, couleurs::primaire);
        iconeOrvane(QStringLiteral("check"), Qt::white).paint(&peintre, carre.adjusted(8, 8, -8, -8));
    } else {
        peintre.fillRect(carre, Qt::white);
        peintre.setPen(QPen(couleurs::bordure, 1.5));
        peintre.drawRect(carre);
    }
    peintre.restore();
}

// La grille peinte : une colonne de 96 par rôle, une ligne par entrée du catalogue.
class Grille : public QWidget
{
public:
    explicit Grille(SourceGrille source, QWidget *parent = nullptr) : QWidget(parent), _source(std::move(source))
    {
        setObjectName(QStringLiteral("grilleMatrice"));
        setMouseTracking(true);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    void actualiser()
    {
        // The vertical size policy is fixed, so the height has to be set again whenever the
        // catalogue may have changed. Ten entries take 44 + 52 × 10 = 564.
        setFixedHeight(hauteurEnTete + hauteurLigne * int(_source.entrees().size()));
        update();
    }

    // La zone de la case d'un rôle (rang) et d'une entrée (rang), pour les clics et les tests.
    QRect zoneCase(int role, int entree) const
    {
        // Columns are counted back from the right edge, which leaves the remaining width on the
        // left for the labels. With a width of 1000 and 3 roles, role 0 starts at 1000 - 96 × 3 =
        // 712 and role 2 at 904.
        const int x = width() - largeurColonne * (int(_source.roles().size()) - role);
        return {x, hauteurEnTete + hauteurLigne * entree, largeurColonne, hauteurLigne};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter peintre(this);
        peintre.setRenderHint(QPainter::Antialiasing);
        const QList<RoleAdmin> roles = _source.roles();
        const QList<CodeLibelle> entrees = _source.entrees();
        const int gauche = width() - largeurColonne * int(roles.size());
        peintre.setFont(policeOrvane(13, QFont::Medium));
        peintre.setPen(couleurs::texteGris);
        peintre.drawText(QRect(16, 0, gauche - 24, hauteurEnTete), Qt::AlignVCenter | Qt::AlignLeft,
                         _source.droits ? QStringLiteral("action") : QStringLiteral("événement"));
        for (int i = 0; i < roles.size(); ++i)
            peintre.drawText(QRect(gauche + largeurColonne * i + 2, 0, largeurColonne - 4, hauteurEnTete),
                             Qt::AlignCenter | Qt::TextWordWrap, roles.at(i).nom.toLower());
        peintre.setPen(couleurs::regle);
        peintre.drawLine(0, hauteurEnTete - 1, width(), hauteurEnTete - 1);
        peintre.setFont(policeOrvane(14));
        for (int j = 0; j < entrees.size(); ++j) {
            const int y = hauteurEnTete + hauteurLigne * j;
            // The pen is set again on each row because the previous turn ended with the colour of
            // the rule.
            peintre.setPen(couleurs::texteFonce);
            peintre.drawText(QRect(16, y, gauche - 24, hauteurLigne), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap,
                             entrees.at(j).libelle);
            for (int i = 0; i < roles.size(); ++i)
                peindreCase(peintre, zoneCase(i, j), _source.valeur(roles.at(i), entrees.at(j).code),
                            _source.verrou(roles.at(i)));
            peintre.setPen(couleurs::regle.lighter(106));
            peintre.drawLine(0, y + hauteurLigne - 1, width(), y + hauteurLigne - 1);
        }
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        const QPoint p = event->position().toPoint();
        const QList<RoleAdmin> roles = _source.roles();
        const QList<CodeLibelle> entrees = _source.entrees();
        for (int j = 0; j < entrees.size(); ++j)
            for (int i = 0; i < roles.size(); ++i) {
                // Using zoneCase here as in the painting keeps clicks and boxes aligned. The
                // square tested is 40 wide, one pixel more on each side than the painted one. A
                // click elsewhere in the cell does nothing, and one on a locked role ends here
                // without effect.
                const QRect zone = zoneCase(i, j);
                const QRect carre(zone.center().x() - coteCase / 2, zone.center().y() - coteCase / 2, coteCase, coteCase);
                if (carre.contains(p)) {
                    if (!_source.verrou(roles.at(i)))
                        _source.basculer(roles.at(i), entrees.at(j).code);
                    return;
                }
            }
    }

private:
    SourceGrille _source;
};

// Un rôle à la fois : une ligne par entrée, la case à droite ; toute la ligne réagit.
class ListeRole : public QWidget
{
public:
    ListeRole(SourceGrille source, std::function<std::optional<RoleAdmin>()> montre, QWidget *parent = nullptr)
        : QWidget(parent), _source(std::move(source)), _montre(std::move(montre))
    {
        setObjectName(QStringLiteral("listeRole"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    void actualiser()
    {
        setFixedHeight(hauteurLigne * int(_source.entrees().size()));
        update();
    }

    QRect zoneLigne(int entree) const { return {0, hauteurLigne * entree, width(), hauteurLigne}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // There is no role to show before the first load or when the server returned none; nothing
        // is painted then.
        const std::optional<RoleAdmin> role = _montre();
        if (!role)
            return;
        QPainter peintre(this);
        peintre.setRenderHint(QPainter::Antialiasing);
        peintre.setFont(policeOrvane(14));
        const QList<CodeLibelle> entrees = _source.entrees();
        for (int j = 0; j < entrees.size(); ++j) {
            const QRect ligne = zoneLigne(j);
            peintre.setPen(couleurs::texteFonce);
            peintre.drawText(ligne.adjusted(16, 0, -72, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap,
                             entrees.at(j).libelle);
            // The box gets an area 56 wide starting 64 before the right edge. The label above
            // stops 72 before that edge, so a long text wraps instead of running under the box.
            peindreCase(peintre, QRect(ligne.right() - 64, ligne.top(), 56, ligne.height()),
                        _source.valeur(*role, entrees.at(j).code), _source.verrou(*role));
            peintre.setPen(couleurs::regle.lighter(106));
            peintre.drawLine(0, ligne.bottom(), width(), ligne.bottom());
        }
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        const std::optional<RoleAdmin> role = _montre();
        if (!role || _source.verrou(*role))
            return;
        // Rows all have the same height, so a division finds the entry: y = 110 gives 110 / 52 =
        // 2, the row that covers 104 to 155. The horizontal position plays no part.
        const int j = event->position().toPoint().y() / hauteurLigne;
        const QList<CodeLibelle> entrees = _source.entrees();
        if (j >= 0 && j < entrees.size())
            _source.basculer(*role, entrees.at(j).code);
    }

private:
    SourceGrille _source;
    std::function<std::optional<RoleAdmin>()> _montre;
};

// La fiche d'un rôle : nom et description ; rend vrai quand le serveur a pris le changement.
class FormulaireRole : public QWidget
{
public:
    FormulaireRole(Services services, std::optional<RoleAdmin> role, QWidget *parent)
        : QWidget(parent), _services(services), _role(std::move(role)), _nom(new QLineEdit), _description(new QLineEdit)
    {
        setObjectName(QStringLiteral("formulaireRole"));
        _nom->setObjectName(QStringLiteral("nomRole"));
        _description->setObjectName(QStringLiteral("description"));
        if (_role) {
            _nom->setText(_role->nom);
            _description->setText(_role->description);
        }
        QList<QWidget *> extras;
        // Deletion is offered just for an existing role that nobody holds, according to the count
        // read with the role. _supprimerRole relies on this when it reads _role without testing
        // it.
        if (_role && _role->nb_utilisateurs == 0) {
            _supprimer = boutonContour(QStringLiteral("Supprimer ce rôle"));
            _supprimer->setObjectName(QStringLiteral("supprimer"));
            connect(_supprimer, &QPushButton::clicked, this, [this] { _supprimerRole(this); });
            extras.append(_supprimer);
        }
        _formulaire = new Formulaire({
            .titre = _role ? QStringLiteral("rôle") : QStringLiteral("nouveau rôle"),
            .sousTitre = _role ? Format::pluriel(_role->nb_utilisateurs, QStringLiteral("personne"))
                               : QStringLiteral("Ses droits et ses notifications se cochent ensuite dans les tableaux."),
            .legende = true,
            .champs = {decorationChamp(_nom, QStringLiteral("Nom du rôle"), {.obligatoire = true}),
                       decorationChamp(_description, QStringLiteral("Description"))},
            .libelleBouton = _role ? QStringLiteral("Enregistrer") : QStringLiteral("Créer le rôle"),
            .valider = [this] { _enregistrer(); },
            .extras = extras,
        });
        auto *disposition = new QVBoxLayout(this);
        disposition->setContentsMargins(0, 0, 0, 0);
        disposition->addWidget(_formulaire);
        if (!_role) {
            setFocusProxy(_nom);
            // The form is not on screen yet while its constructor runs, so the focus is requested
            // on the next turn of the event loop. The QPointer covers a form destroyed before
            // then.
            QTimer::singleShot(0, this, [champ = QPointer<QLineEdit>(_nom)] {
                if (champ && champ->isVisible())
                    champ->setFocus(Qt::OtherFocusReason);
            });
        }
    }

private:
    // The flag blocks a second submission in _enregistrer and _supprimerRole, while the two
    // widgets show that state. The delete button does not exist for a new role or one in use,
    // hence the test.
    void _definirOccupe(bool occupe)
    {
        _occupe = occupe;
        _formulaire->definirOccupe(occupe);
        if (_supprimer)
            _supprimer->setEnabled(!occupe);
    }

    void _enregistrer()
    {
        if (_occupe)
            return;
        const QString nom = _nom->text().trimmed();
        if (nom.isEmpty()) {
            afficherMessage(this, QStringLiteral("Indiquez le nom du rôle."), true);
            return;
        }
        Corps corps;
        corps.inserer(QStringLiteral("nom"), nom);
        corps.inserer(QStringLiteral("description"), _description->text().trimmed());
        // The code is sent on creation alone. Renaming an existing role sends its name and
        // description, so this form leaves its code as it was.
        if (!_role)
            corps.inserer(QStringLiteral("code"), proposerCodeRole(nom));
        // Must come before _envoyer: a QCoro task starts running as soon as it is called and can
        // fail before its first wait. Set afterwards, the busy state would overwrite the release
        // made by the error path and the form would stay locked.
        _definirOccupe(true);
        _envoyer(this, std::move(corps), nom);
    }

    static QCoro::Task<> _envoyer(QPointer<FormulaireRole> f, Corps corps, QString nom)
    {
        try {
            if (!f->_services.orvane)
                throw std::runtime_error("façade absente");
            const std::optional<qint64> id = f->_role ? std::optional<qint64>(f->_role->id) : std::nullopt;
            co_await f->_services.orvane->enregistrerRole(id, std::move(corps));
            if (!f)
                co_return;
            // The message is attached to a context other than the form, because the next call
            // closes it. The value true given to fermerFormulaire is what _ouvrirRole waits for
            // before reloading the matrix.
            afficherMessage(contexteDurable(f), f->_role ? QStringLiteral("Rôle enregistré.")
                                                         : QStringLiteral("Rôle « ") + nom
                                                               + QStringLiteral(" » créé : cochez ses droits."));
            fermerFormulaire(f, true);
        } catch (...) {
            if (!f)
                co_return;
            // The form is released on failure alone, with its fields intact for another try. After
            // a success it closes while still busy, so nothing can be sent twice.
            f->_definirOccupe(false);
            afficherErreur(f, std::current_exception());
        }
    }

    static QCoro::Task<> _supprimerRole(QPointer<FormulaireRole> f)
    {
        try {
            if (!f || f->_occupe)
                co_return;
            f->_definirOccupe(true);
            // A copy held in the coroutine's frame, so the id and the name used after the wait do
            // not depend on the form.
            const RoleAdmin role = *f->_role;
            co_await f->_services.orvane->supprimerRole(role.id);
            if (!f)
                co_return;
            afficherMessage(contexteDurable(f), QStringLiteral("Rôle « ") + role.nom + QStringLiteral(" » supprimé."));
            fermerFormulaire(f, true);
        } catch (...) {
            if (!f)
                co_return;
            f->_definirOccupe(false);
            afficherErreur(f, std::current_exception());
        }
    }

    Services _services;
    std::optional<RoleAdmin> _role;
    QLineEdit *_nom;
    QLineEdit *_description;
    QPushButton *_supprimer = nullptr;
    Formulaire *_formulaire = nullptr;
    bool _occupe = false;
};

// Un changement d'une case, en route vers le serveur.
struct Envoi {
    // Names the case as role id, slash, code, for example "3/" followed by the code. The same key
    // is held in _enAttente until the request ends.
    QString cle;
    // The complete list of the role's codes after the click, not the difference. Sending these out
    // of order would therefore let an older list replace a newer one.
    QStringList apres;
};

// One class serves both tabs: _droits selects which half of the catalogue and which set of each
// role are used. _donnees holds what the server returned, while _ensembles holds the codes as
// displayed, changed at once by a click. basculer updates the display and queues a request, _vider
// sends the queue of one role, and _relireRole brings a role back to the server's state after a
// refusal. Grille and ListeRole are two drawings of the same state, chosen according to the
// available width.
class Matrice : public QWidget
{
public:
    Matrice(Services services, bool droits, QWidget *parent) : QWidget(parent), _services(services), _droits(droits)
    {
        setObjectName(droits ? QStringLiteral("matriceDroits") : QStringLiteral("matriceNotifications"));
        auto *chargeur = new Chargeur<DonneesMatrice>(
            [this]() -> QCoro::Task<DonneesMatrice> { return _charger(); },
            [this](QWidget *parent, const DonneesMatrice &d, ChargeurEtat::Rechargement) -> QWidget * {
                return _vue(parent, d);
            },
            droits ? QStringLiteral("droits") : QStringLiteral("notifications"), this);
        _chargeur = chargeur;
        auto *colonne = new QVBoxLayout(this);
        colonne->setContentsMargins(0, 0, 0, 0);
        colonne->addWidget(chargeur);
    }

private:
    QCoro::Task<DonneesMatrice> _charger()
    {
        Orvane *orvane = _services.orvane;
        if (!orvane)
            throw std::runtime_error("façade absente");
        // Both requests are started before either is awaited, so they run side by side. Nothing
        // after the first co_await touches the object itself.
        QCoro::Task<Catalogue> catalogue = orvane->catalogue();
        QCoro::Task<QList<RoleAdmin>> roles = orvane->roles();
        DonneesMatrice d;
        d.catalogue = co_await std::move(catalogue);
        d.roles = co_await std::move(roles);
        co_return d;
    }

    QStringList _codes(const RoleAdmin &r) const
    {
        // Codes known to the catalogue come first, in its order, followed by the others sorted.
        // With a catalogue a, b, c, a role holding z, c and a gives a, c, z. Keeping the unknown
        // codes means that saving one case does not remove them from the role.
        QStringList codes = (_droits ? r.droits : r.notifications).values();
        // L'ordre d'un ensemble reçu ne compte pas : celui du catalogue, pour des envois stables.
        QStringList ordonnes;
        for (const CodeLibelle &e : _entrees())
            if (codes.removeAll(e.code) > 0)
                ordonnes.append(e.code);
        codes.sort();
        return ordonnes + codes;
    }

    QList<CodeLibelle> _entrees() const
    {
        return _donnees ? (_droits ? _donnees->catalogue.droits : _donnees->catalogue.evenements) : QList<CodeLibelle>{};
    }

    // Notifications are never locked: a role with all rights can still have its notifications
    // ticked and unticked.
    bool _verrou(const RoleAdmin &r) const { return _droits && r.tous_les_droits; }

    bool _valeur(const RoleAdmin &r, const QString &code) const
    {
        // A locked role shows each box ticked, whatever its own set contains. For the others the
        // answer comes from _ensembles and not from the role itself, which is why a click shows
        // before the server has replied.
        return _verrou(r) || _ensembles.value(r.id).contains(code);
    }

    std::optional<RoleAdmin> _roleMontre() const
    {
        if (!_donnees || _donnees->roles.isEmpty())
            return std::nullopt;
        // If the chosen role has disappeared since the last load, or none was chosen, the first of
        // the list is shown instead.
        for (const RoleAdmin &r : _donnees->roles)
            if (_choisi && r.id == *_choisi)
                return r;
        return _donnees->roles.first();
    }

    SourceGrille _source()
    {
        return {
            .entrees = [this] { return _entrees(); },
            .roles = [this] { return _donnees ? _donnees->roles : QList<RoleAdmin>{}; },
            .valeur = [this](const RoleAdmin &r, const QString &code) { return _valeur(r, code); },
            .verrou = [this](const RoleAdmin &r) { return _verrou(r); },
            .basculer = [this](const RoleAdmin &r, const QString &code) { basculer(r.id, code); },
            .droits = _droits,
        };
    }

public:
    void basculer(qint64 role, const QString &code)
    {
        if (!_donnees)
            return;
        const auto it = std::find_if(_donnees->roles.cbegin(), _donnees->roles.cend(),
                                     [role](const RoleAdmin &r) { return r.id == role; });
        // The lock is tested here as well as in the two widgets, because this method is public and
        // can be called without going through them.
        if (it == _donnees->roles.cend() || _verrou(*it))
            return;
        const QString cle = QString::number(role) + QLatin1Char('/') + code;
        // A case whose change is queued or being sent ignores further clicks. Other cases of the
        // same role stay available.
        if (_enAttente.contains(cle))
            return;
        // Starts from the displayed set, which already includes the changes still in the queue.
        // For a role holding a, clicking b then c queues [a, b] and then [a, b, c], so the last
        // request carries both.
        QStringList apres = _ensembles.value(role);
        if (!apres.removeOne(code))
            apres.append(code);
        _ensembles.insert(role, apres);
        _enAttente.insert(cle);
        _redessiner();
        // Les changements d'un même rôle partent l'un après l'autre, dans l'ordre des clics.
        _files[role].append({cle, apres});
        // One _vider loop at most runs for each role. If one is already going, it will find the
        // change just added, so nothing more is started.
        if (!_envoisEnCours.contains(role))
            _vider(this, role);
    }

private:
    static QCoro::Task<> _vider(QPointer<Matrice> m, qint64 role)
    {
        // This runs within the call, before any wait, so the next click on the same role sees the
        // loop as active. At this point m is alive because basculer has just passed itself.
        m->_envoisEnCours.insert(role);
        while (m && !m->_files[role].isEmpty()) {
            const Envoi envoi = m->_files[role].takeFirst();
            Corps corps;
            corps.inserer(m->_droits ? QStringLiteral("droits") : QStringLiteral("notifications"),
                          QJsonArray::fromStringList(envoi.apres));
            // C++ does not allow co_await inside a catch block, so the failure is noted here and
            // the role is read again once the block is over.
            bool echec = false;
            try {
                co_await m->_services.orvane->enregistrerRole(role, std::move(corps));
            } catch (...) {
                echec = true;
                if (m)
                    afficherErreur(m, std::current_exception());
            }
            if (!m)
                co_return;
            // The case can be clicked again as soon as its own request has ended, whether it
            // succeeded or not.
            m->_enAttente.remove(envoi.cle);
            if (echec) {
                // Les changements suivants partaient de l'ensemble refusé : ils ne partent pas, et le rôle
                // est relu pour montrer ce que le serveur tient.
                for (const Envoi &reste : std::as_const(m->_files[role]))
                    m->_enAttente.remove(reste.cle);
                m->_files[role].clear();
                // The role stays in _envoisEnCours during this wait, so a click made meanwhile
                // joins the queue instead of starting a second loop.
                co_await _relireRole(m, role);
                if (!m)
                    co_return;
            }
            m->_redessiner();
        }
        if (m)
            m->_envoisEnCours.remove(role);
    }

    static QCoro::Task<> _relireRole(QPointer<Matrice> m, qint64 role)
    {
        try {
            const QList<RoleAdmin> roles = co_await m->_services.orvane->roles();
            if (!m || !m->_donnees)
                co_return;
            for (const RoleAdmin &r : roles) {
                if (r.id != role)
                    continue;
                // Just the one role is replaced. The others may have changes of their own on the
                // way, which a full reload would overwrite on screen. The redraw is left to
                // _vider, which does it right after.
                for (RoleAdmin &tenu : m->_donnees->roles)
                    if (tenu.id == role)
                        tenu = r;
                m->_ensembles.insert(role, m->_codes(r));
            }
        } catch (...) {
            if (m)
                afficherErreur(m, std::current_exception());
        }
    }

    QWidget *_vue(QWidget *parent, const DonneesMatrice &d)
    {
        // _donnees has to be set first, since _codes takes its order from the catalogue stored
        // there. The widgets are built on the first load and kept; later loads just refresh the
        // chips, the buttons and the layout.
        _donnees = d;
        _ensembles.clear();
        for (const RoleAdmin &r : d.roles)
            _ensembles.insert(r.id, _codes(r));
        if (!_contenu)
            _construire(parent);
        _majRoles();
        _majDisposition();
        return _contenu;
    }

    void _construire(QWidget *parent)
    {
        _contenu = new QScrollArea(parent);
        _contenu->setFrameShape(QFrame::NoFrame);
        _contenu->setWidgetResizable(true);
        _contenu->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *interieur = new QWidget;
        _colonne = new QVBoxLayout(interieur);
        _colonne->setSpacing(0);
        _boite = new QFrame;
        _boite->setObjectName(QStringLiteral("boiteMatrice"));
        _boite->setAutoFillBackground(true);
        QPalette blanc = _boite->palette();
        blanc.setColor(QPalette::Window, Qt::white);
        _boite->setPalette(blanc);
        auto *pile = new QVBoxLayout(_boite);
        pile->setContentsMargins(0, 0, 0, 0);
        pile->setSpacing(0);
        auto *haut = new QWidget;
        auto *textes = new QVBoxLayout(haut);
        textes->setContentsMargins(16, 14, 16, 12);
        textes->setSpacing(6);
        textes->addWidget(legende(_droits ? QStringLiteral("qui peut faire quoi")
                                          : QStringLiteral("qui reçoit quelle notification")));
        textes->addWidget(texte(_droits ? QStringLiteral("Cochez une case pour donner ou retirer un droit. La direction "
                                                         "garde toujours tous les droits.")
                                        : QStringLiteral("Notification instantanée sur téléphone et ordinateur. Seules "
                                                         "les personnes concernées par le travail la reçoivent (le "
                                                         "poseur affecté, l’infographiste du travail…)."),
                                13, QFont::Normal, couleurs::texteGris));
        pile->addWidget(haut);
        pile->addWidget(separateur());
        // The grid and the single-role list are both created here, each with callbacks to this
        // matrix, and _majDisposition shows one of them at a time. A change of width therefore
        // loses no state.
        _grille = new Grille(_source());
        pile->addWidget(_grille);
        _unRole = new QWidget;
        auto *colonneRole = new QVBoxLayout(_unRole);
        colonneRole->setContentsMargins(0, 12, 0, 0);
        colonneRole->setSpacing(10);
        _puces = new QWidget;
        _puces->setContentsMargins(16, 0, 16, 0);
        // The layout installs itself on the widget given as its parent, which then owns it, so the
        // pointer need not be kept.
        new DispositionFlux(_puces, 8, 8);
        colonneRole->addWidget(_puces);
        _note = texte(QStringLiteral("La direction a toujours tous les droits."), 13, QFont::Normal, couleurs::texteGris);
        _note->setObjectName(QStringLiteral("noteDirection"));
        _note->setContentsMargins(16, 0, 16, 0);
        colonneRole->addWidget(_note);
        _liste = new ListeRole(_source(), [this] { return _roleMontre(); });
        colonneRole->addWidget(_liste);
        pile->addWidget(_unRole);
        _colonne->addWidget(_boite);

        _boutons = new QWidget;
        new DispositionFlux(_boutons, 8, 8);
        _colonne->addSpacing(16);
        _colonne->addWidget(_boutons);
        if (!_droits) {
            _colonne->addSpacing(20);
            _colonne->addWidget(new ReglagesRappels(_services));
        }
        _colonne->addStretch(1);
        _contenu->setWidget(interieur);
        // La largeur donnée au contenu est celle de la vue défilante, une fois celle-ci placée.
        _contenu->viewport()->installEventFilter(this);
    }

    bool eventFilter(QObject *objet, QEvent *event) override
    {
        if (_contenu && objet == _contenu->viewport() && event->type() == QEvent::Resize)
            _majDisposition();
        // The event is observed and not consumed, so the viewport still handles its own resize.
        return QWidget::eventFilter(objet, event);
    }

    void _majRoles()
    {
        // Les puces et les boutons des rôles ne tiennent aucun état : refaits à chaque lecture.
        for (QWidget *ancien : _boutons->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            // Hiding takes the old buttons off the screen at once, while their destruction waits
            // for the event loop. Limiting the search to direct children leaves alone anything
            // inside the buttons.
            ancien->hide();
            ancien->deleteLater();
        }
        for (const RoleAdmin &r : _donnees->roles) {
            // A role with all rights gets no button, in either tab, so its form cannot be opened
            // from here.
            if (r.tous_les_droits)
                continue;
            QPushButton *bouton = boutonContour(QStringLiteral("Rôle ") + r.nom.toLower(), _boutons);
            bouton->setObjectName(QStringLiteral("role_") + QString::number(r.id));
            // The role is captured by copy: the form opens on the values read at the last load,
            // and the list may be replaced while it is open.
            connect(bouton, &QPushButton::clicked, this, [this, r] { _ouvrirRole(this, r); });
            _boutons->layout()->addWidget(bouton);
            bouton->show();
        }
        QPushButton *nouveau = boutonContour(QStringLiteral("Nouveau rôle"), _boutons);
        nouveau->setObjectName(QStringLiteral("nouveauRole"));
        nouveau->setIcon(iconeOrvane(QStringLiteral("add"), couleurs::primaire));
        connect(nouveau, &QPushButton::clicked, this, [this] { _ouvrirRole(this, std::nullopt); });
        _boutons->layout()->addWidget(nouveau);
        nouveau->show();
        _majPuces();
    }

    void _majPuces()
    {
        // The chips are rebuilt rather than updated, and deleted immediately. This method must
        // therefore not run from inside a callback of the chips themselves.
        delete _choix;
        QList<std::pair<qint64, QString>> choix;
        for (const RoleAdmin &r : _donnees->roles)
            choix.append({r.id, r.nom.toLower()});
        const std::optional<RoleAdmin> montre = _roleMontre();
        _choix = new BoutonsChoix<qint64>(choix, montre ? QList<qint64>{montre->id} : QList<qint64>{},
                                          [this](const qint64 &id) {
                                              _choisi = id;
                                              // The choice is recorded at once, but the rebuild
                                              // waits for the next turn of the event loop, because
                                              // _majPuces deletes the very widget whose callback
                                              // is running. Passing this as context cancels the
                                              // call if the matrix is destroyed first.
                                              QTimer::singleShot(0, this, [this] {
                                                  _majPuces();
                                                  _redessiner();
                                              });
                                          });
        _choix->setObjectName(QStringLiteral("choixRole"));
        _puces->layout()->addWidget(_choix);
        _choix->show();
    }

    void _majDisposition()
    {
        if (!_contenu || !_donnees)
            return;
        const int largeur = _contenu->viewport()->width();
        // The grid appears when the viewport holds the label width plus 96 for each role: with 4
        // roles, from 408 + 384 = 792. The side margins of 24 are taken out of that width, so the
        // labels get about 360 at the threshold.
        _enGrille = largeur >= largeurLibelles + largeurColonne * int(_donnees->roles.size());
        _colonne->setContentsMargins(_enGrille ? QMargins(24, 16, 24, 32) : QMargins(0, 0, 0, 32));
        // Un trait fin de la couleur des règles autour de la grille ; rien autour d'un rôle seul.
        _boite->setStyleSheet(_enGrille ? QStringLiteral("QFrame#boiteMatrice { background: white; border: 1px solid #D3E4EC; }")
                                        : QStringLiteral("QFrame#boiteMatrice { background: white; border: none; }"));
        _grille->setVisible(_enGrille);
        _unRole->setVisible(!_enGrille);
        _redessiner();
    }

    void _redessiner()
    {
        // The widgets are created together in _construire, so testing the grid is enough to know
        // that the others exist too.
        if (!_grille)
            return;
        const std::optional<RoleAdmin> montre = _roleMontre();
        // The note sits in the single-role panel, so it shows in the narrow layout, and just when
        // the displayed role is locked.
        _note->setVisible(montre && _verrou(*montre));
        _grille->actualiser();
        _liste->actualiser();
    }

    static QCoro::Task<> _ouvrirRole(QPointer<Matrice> m, std::optional<RoleAdmin> role)
    {
        try {
            const Services services = m->_services;
            // The services and the role are captured by value, so the form can be built without
            // referring back to the matrix.
            ConstructeurVue constructeur = [services, role](QWidget *parent) {
                return new FormulaireRole(services, role, parent);
            };
            const QVariant valeur = co_await afficherFormulaire(m, std::move(constructeur));
            // Any result other than true, such as the empty value of a form that was dismissed,
            // means nothing was saved and the matrix keeps its data. The same test serves
            // creation, editing and deletion, since each closes the form with true.
            if (!m || valeur != QVariant(true))
                co_return;
            if (ChargeurEtat *chargeur = m->_chargeur)
                co_await chargeur->recharger();
        } catch (...) {
            if (m)
                afficherErreur(m, std::current_exception());
        }
    }

    Services _services;
    bool _droits;
    QPointer<ChargeurEtat> _chargeur;
    std::optional<DonneesMatrice> _donnees;
    // Codes displayed as ticked, by role id. Filled at each load, changed by basculer before the
    // server answers, and restored by _relireRole after a refusal.
    QMap<qint64, QStringList> _ensembles;
    QSet<QString> _enAttente;
    // Changes waiting to be sent, by role id and in the order of the clicks. The one being sent
    // has already been taken out.
    QMap<qint64, QList<Envoi>> _files;
    // Roles with a _vider loop running. An id is added before the first request and removed when
    // the queue is empty.
    QSet<qint64> _envoisEnCours;
    std::optional<qint64> _choisi;
    bool _enGrille = true;
    // Owned by the widget tree, which may destroy it; the QPointer then becomes null and _vue
    // builds the contents again.
    QPointer<QScrollArea> _contenu;
    QVBoxLayout *_colonne = nullptr;
    QFrame *_boite = nullptr;
    Grille *_grille = nullptr;
    QWidget *_unRole = nullptr;
    QWidget *_puces = nullptr;
    QPointer<BoutonsChoix<qint64>> _choix;
    QLabel *_note = nullptr;
    ListeRole *_liste = nullptr;
    QWidget *_boutons = nullptr;
};

} // namespace

QWidget *vueMatrice(Services services, bool droits, QWidget *parent)
{
    return new Matrice(services, droits, parent);
}

} // namespace administration
