/*
 * Decides where a user can go and takes them there. Navigation holds the current tab and signals
 * its changes, while ongletsDe works out the tabs from the user's rights and the layout. The
 * vuePour functions map an action or an event to a view of a job; ouvrirTravail pushes that view
 * on a Navigateur, and ouvrirCible goes through it when a notification targets a job. Without a
 * context widget, ouvrirCible depends on the navigator stored in cleNavigation, which has to be
 * set beforehand.
 */
#include "navigation.h"

#include "bureau.h"
#include "ecrans/brief.h"
#include "ecrans/conges.h"
#include "ecrans/impression.h"
#include "ecrans/machines.h"
#include "ecrans/pose.h"
#include "ecrans/stock.h"
#include "ecrans/travail.h"
#include "push.h"
#include "session.h"
#include "widgets/navigateur.h"

#include <QTimer>

// Values follow the field order of PresentationOnglet: phone label and icon, then those of the
// side bar. The switch has no default, so a compiler can warn about a tab left out; the empty
// value at the end covers a number outside the enum.
PresentationOnglet presentation(Onglet onglet)
{
    switch (onglet) {
    case Onglet::tableau:
        return {QStringLiteral("tableau"), QStringLiteral("dashboard"), QStringLiteral("Tableau de bord"),
                QStringLiteral("dashboard")};
    case Onglet::taches:
        return {QStringLiteral("tâches"), QStringLiteral("check_box"), QStringLiteral("Mes tâches"),
                QStringLiteral("check_box")};
    case Onglet::travaux:
        return {QStringLiteral("travaux"), QStringLiteral("list"), QStringLiteral("Production"),
                QStringLiteral("view_column")};
    case Onglet::stock:
        return {QStringLiteral("stock"), QStringLiteral("inventory_2"), QStringLiteral("Stock"),
                QStringLiteral("inventory_2")};
    case Onglet::vehicules:
        return {QStringLiteral("véhicules"), QStringLiteral("local_shipping"), QStringLiteral("Véhicules"),
                QStringLiteral("local_shipping")};
    case Onglet::magasins:
        return {QStringLiteral("magasins"), QStringLiteral("storefront"), QStringLiteral("Magasins"),
                QStringLiteral("storefront")};
    case Onglet::conges:
        return {QStringLiteral("congés"), QStringLiteral("beach_access"), QStringLiteral("Congés"),
                QStringLiteral("beach_access")};
    case Onglet::export_:
        return {QStringLiteral("export"), QStringLiteral("receipt_long"), QStringLiteral("Export"),
                QStringLiteral("receipt_long")};
    case Onglet::administration:
        return {QStringLiteral("admin"), QStringLiteral("admin_panel_settings"), QStringLiteral("Administration"),
                QStringLiteral("admin_panel_settings")};
    case Onglet::alertes:
        return {QStringLiteral("alertes"), QStringLiteral("notifications_none"), QStringLiteral("Notifications"),
                QStringLiteral("notifications_none")};
    }
    return {};
}

// Names without accents, separate from the labels shown: `taches` against « tâches »,
// `administration` against « admin ».
QString nomOnglet(Onglet onglet)
{
    switch (onglet) {
    case Onglet::tableau:
        return QStringLiteral("tableau");
    case Onglet::taches:
        return QStringLiteral("taches");
    case Onglet::travaux:
        return QStringLiteral("travaux");
    case Onglet::stock:
        return QStringLiteral("stock");
    case Onglet::vehicules:
        return QStringLiteral("vehicules");
    case Onglet::magasins:
        return QStringLiteral("magasins");
    case Onglet::conges:
        return QStringLiteral("conges");
    case Onglet::export_:
        return QStringLiteral("export");
    case Onglet::administration:
        return QStringLiteral("administration");
    case Onglet::alertes:
        return QStringLiteral("alertes");
    }
    return {};
}

// ---------------------------------------------------------------------------

void Navigation::demarrer(const modeles::Moi &moi)
{
    _courant = moi.est_direction ? Onglet::tableau : Onglet::taches;
    // L'accueil qui démarre se construit sur `courant` : les autres l'apprennent ensuite.
    QTimer::singleShot(0, this, [this] { Q_EMIT change(); });
}

void Navigation::choisir(Onglet onglet)
{
    if (onglet == _courant) {
        actualisation()->declencher();
        return;
    }
    // Stored before the signal, so a slot that reads courant() finds the new tab.
    _courant = onglet;
    Q_EMIT change();
}

Navigation *navigation()
{
    // Jamais détruite : elle garde l'onglet d'un accueil au suivant.
    static Navigation *const instance = new Navigation;
    return instance;
}

// Returned by reference so that the caller can assign it. The QPointer turns null by itself when
// the navigator is destroyed, so no dangling pointer is left here.
QPointer<Navigateur> &cleNavigation()
{
    static QPointer<Navigateur> cle;
    return cle;
}

// ---------------------------------------------------------------------------

bool voitTableauDeBord(const modeles::Moi &moi)
{
    return moi.est_direction || moi.peut(QStringLiteral("creer_demande"));
}

// The order of insertion is the order of the result. In the narrow layout, a user with neither
// dashboard nor stock gets tasks, production, vehicles and alerts; that makes four, so the shops
// come in after the vehicles as the fifth. With the stock right there are already five and the
// shops stay out.
QList<Onglet> ongletsDe(const modeles::Moi &moi, bool bureau)
{
    const bool tableau = voitTableauDeBord(moi);
    QList<Onglet> onglets;
    if (tableau)
        onglets << Onglet::tableau;
    onglets << Onglet::taches << Onglet::travaux;
    if (moi.peut(QStringLiteral("gerer_stock")))
        onglets << Onglet::stock;
    // In the narrow layout, having the dashboard costs the vehicles tab, and with it the shops,
    // which are inserted next to it.
    const bool vehicules = bureau || !tableau;
    if (vehicules)
        onglets << Onglet::vehicules;
    if (bureau)
        onglets << Onglet::conges;
    if (bureau && moi.peut(QStringLiteral("marquer_facture")))
        onglets << Onglet::export_;
    if (bureau && moi.est_direction)
        onglets << Onglet::administration;
    // Alerts must be added before the count below, which has to include them.
    onglets << Onglet::alertes;
    // Les magasins suivent les véhicules : toujours au bureau ; sur la barre du bas seulement
    // quand il y reste une cinquième place.
    if (vehicules && (bureau || onglets.size() <= 4))
        onglets.insert(onglets.indexOf(Onglet::vehicules) + 1, Onglet::magasins);
    return onglets;
}

Vue vuePourAction(const QString &code)
{
    if (code == u"approuver_brief")
        return Vue::brief;
    if (code == u"demarrer_impression" || code == u"terminer_impression")
        return Vue::impression;
    if (code == u"demarrer_pose" || code == u"terminer_pose")
        return Vue::pose;
    return Vue::fiche;
}

// The event alone isn't enough: the user also needs the matching right. So `brief_a_approuver`
// opens the brief for someone who may approve it, and Vue::fiche for anyone else.
Vue vuePourEvenement(const QString &evenement, const std::optional<modeles::Moi> &moi)
{
    if (!moi)
        return Vue::fiche;
    if (evenement == u"brief_a_approuver" && moi->peut(QStringLiteral("approuver_brief")))
        return Vue::brief;
    if (evenement == u"brief_approuve" && moi->peut(QStringLiteral("imprimer")))
        return Vue::impression;
    const bool evenementPose = evenement == u"pose_planifiee" || evenement == u"rappel_pose"
        || evenement == u"pret_livraison" || evenement == u"instructions_pose";
    // Management gets Vue::fiche for these events even when it holds the right.
    if (evenementPose && moi->peut(QStringLiteral("poser")) && !moi->est_direction)
        return Vue::pose;
    return Vue::fiche;
}

// `contexte` serves to find the navigator and isn't touched after the wait, during which the
// widget may vanish. `services` comes by value and the page builder captures its own copy, so
// neither depends on the caller's variables.
QCoro::Task<QVariant> ouvrirTravail(QWidget *contexte, Services services, qint64 id, Vue vue)
{
    Navigateur *navigateur = Navigateur::de(contexte);
    if (!navigateur)
        co_return QVariant();
    PageOrvane page{[services, id, vue](QWidget *parent) -> QWidget * {
        switch (vue) {
        case Vue::brief:
            return new EcranBrief(services, id, parent);
        case Vue::impression:
            return new EcranImpression(services, id, parent);
        case Vue::pose:
            return new EcranPose(services, id, parent);
        case Vue::fiche:
            break;
        }
        return new EcranTravail(services, id, parent);
    }};
    co_return co_await navigateur->pousser(std::move(page));
}

void ouvrirCible(Services services, const QString &evenement, std::optional<qint64> cibleId,
                 const std::optional<QString> &cibleType, QWidget *contexte)
{
    if (!contexte)
        contexte = cleNavigation();
    Navigateur *navigateur = Navigateur::de(contexte);
    // The identifier is required whatever the type, even for `machine`, whose screen doesn't
    // receive it.
    if (!navigateur || !cibleId || !services.session)
        return;
    const std::optional<modeles::Moi> &moi = services.session->moi();
    if (!moi)
        return;
    const qint64 id = *cibleId;
    // A missing type becomes an empty string, which matches no branch below, so nothing opens.
    const QString type = cibleType.value_or(QString());
    // Rien n'est attendu : chaque page s'ouvre et la main revient aussitôt.
    if (type == u"travail") {
        ouvrirTravail(contexte, services, id, vuePourEvenement(evenement, moi));
    } else if (type == u"article") {
        navigateur->pousser(PageOrvane{[services, id](QWidget *parent) -> QWidget * {
            return new EcranStock(services, id, false, parent);
        }});
    } else if (type == u"machine") {
        navigateur->pousser(PageOrvane{[services](QWidget *parent) -> QWidget * {
            return new EcranMachines(services, parent);
        }});
    } else if (type == u"conge") {
        ouvrirConges(contexte, services, ongletCongesPour(evenement, moi));
    }
}
