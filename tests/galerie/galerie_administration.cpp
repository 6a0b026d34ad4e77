// L'administration : la liste des comptes, la fiche d'un compte, les grilles des droits et des
// notifications (en grille au bureau, rôle par rôle à l'étroit), les appareils connectés et
// les coordonnées de l'entreprise.

#include "galerie.h"

#include "bureau.h"
#include "ecrans/administration.h"

#include "support/environnement.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMouseEvent>
#include <QPointer>

namespace galerie {

namespace {

// A QJsonArray or a QJsonObject converts implicitly to QJsonValue, so one helper serves both kinds
// of reply. Whatever is not an array goes through toObject(), which gives an empty object for a
// number, a string or null: such a value would come out as {}.
QByteArray json(const QJsonValue &v)
{
    return v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                       : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
}

// The number of accounts is given by hand, not counted from the accounts scripted below, so both
// have to be changed together. They agree on the active accounts: 1, 2, 1 and 0, the last because
// account 5 has role 4 but is inactive.
QJsonObject role(qint64 id, const QString &nom, QJsonArray droits, QJsonArray notifications, bool tous = false,
                 int comptes = 1)
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("nom"), nom},
            {QStringLiteral("tous_les_droits"), tous},
            {QStringLiteral("droits"), droits},
            {QStringLiteral("notifications"), notifications},
            {QStringLiteral("nb_utilisateurs"), comptes}};
}

// Builds an active account with every usual key, then lets plus change or complete it. The last
// activity is id hours before now: account 4 was last seen four hours ago.
QJsonObject compte(qint64 id, const QString &prenom, const QString &nom, const QString &identifiant, qint64 role,
                   const QJsonObject &plus = {})
{
    // The initials take the first letter of each name: Samia Trabelsi gives ST.
    QJsonObject o{{QStringLiteral("id"), id},
                  {QStringLiteral("username"), identifiant},
                  {QStringLiteral("first_name"), prenom},
                  {QStringLiteral("last_name"), nom},
                  {QStringLiteral("nom"), QString(prenom + QLatin1Char(' ') + nom)},
                  {QStringLiteral("initiales"), QString(prenom.left(1) + nom.left(1))},
                  {QStringLiteral("role"), role},
                  {QStringLiteral("is_active"), true},
                  {QStringLiteral("derniere_activite"),
                   QDateTime::currentDateTimeUtc().addSecs(-3600 * id).toString(Qt::ISODate)}};
    // Applied last because insert() replaces the value of a key already there. For account 3 the
    // null takes the place of the computed activity time, while doit_changer_mot_de_passe is
    // simply added.
    for (auto it = plus.begin(); it != plus.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// Sets the five replies that the administration scenes draw on. They refer to one another by code
// and by id: a right or an event named in a role has to be in the catalogue, and the role of an
// account has to be the id of a scripted role.
void scripter()
{
    test::Environnement &e = environnement();
    // The codes are plain ASCII, so Latin-1 reads them correctly. The labels carry accents and
    // need fromUtf8: read as Latin-1, each é would become two characters.
    const auto code = [](const char *c, const char *l) {
        return QJsonObject{{QStringLiteral("code"), QLatin1String(c)}, {QStringLiteral("libelle"), QString::fromUtf8(l)}};
    };
    e.serveur.route("GET", QStringLiteral("/api/v1/catalogue/"),
                    test::ReponseScriptee::json(json(QJsonObject{
                        {QStringLiteral("droits"),
                         QJsonArray{code("creer_demande", "Créer une demande"), code("voir_montants", "Voir les montants"),
                                    code("imprimer", "Imprimer"), code("poser", "Poser"),
                                    code("gerer_stock", "Gérer le stock"), code("approuver_conges", "Approuver les congés")}},
                        {QStringLiteral("evenements"),
                         QJsonArray{code("bat_a_signer", "BAT à faire signer"), code("pose_planifiee", "Pose planifiée"),
                                    code("stock_alerte", "Stock sous le seuil")}}})));
    // Direction has an empty list of rights but tous_les_droits set, which shows the case where
    // the flag alone gives everything. The other roles hold one or two rights each, so the grid
    // has both ticked and empty cells.
    e.serveur.route("GET", QStringLiteral("/api/v1/admin/roles/"),
                    test::ReponseScriptee::json(json(QJsonArray{
                        role(1, QStringLiteral("Direction"), {}, {QStringLiteral("stock_alerte")}, true),
                        role(2, QStringLiteral("Commercial"), {QStringLiteral("creer_demande"), QStringLiteral("voir_montants")},
                             {QStringLiteral("bat_a_signer")}, false, 2),
                        role(3, QStringLiteral("Impression"), {QStringLiteral("imprimer"), QStringLiteral("gerer_stock")},
                             {QStringLiteral("stock_alerte")}),
                        role(4, QStringLiteral("Pose"), {QStringLiteral("poser")}, {QStringLiteral("pose_planifiee")}, false, 0)})));
    // The ids matter beyond this reply: the scenes look for the widgets utilisateur_3 and
    // utilisateur_5. Renumbering or removing these accounts would leave those scenes waiting for a
    // row that never comes.
    e.serveur.route("GET", QStringLiteral("/api/v1/admin/utilisateurs/"),
                    test::ReponseScriptee::json(json(QJsonArray{
                        compte(1, QStringLiteral("Samia"), QStringLiteral("Trabelsi"), QStringLiteral("samia"), 1),
                        compte(2, QStringLiteral("Karim"), QStringLiteral("Jaziri"), QStringLiteral("karim"), 2),
                        compte(3, QStringLiteral("Rania"), QStringLiteral("Mansour"), QStringLiteral("rania"), 2,
                               {{QStringLiteral("doit_changer_mot_de_passe"), true},
                                {QStringLiteral("derniere_activite"), QJsonValue::Null}}),
                        compte(4, QStringLiteral("Mehdi"), QStringLiteral("Sassi"), QStringLiteral("mehdi"), 3),
                        compte(5, QStringLiteral("Hatem"), QStringLiteral("Gharbi"), QStringLiteral("hatem"), 4,
                               {{QStringLiteral("is_active"), false}})})));
    // The three devices go from complete to nearly empty: the second has neither last activity nor
    // push, the third only an id and a platform. The screen is thus drawn with missing keys too,
    // and the scene waits for that third row.
    e.serveur.route("GET", QStringLiteral("/api/v1/admin/appareils/"),
                    test::ReponseScriptee::json(json(QJsonArray{
                        QJsonObject{{QStringLiteral("id"), 1},
                                    {QStringLiteral("utilisateur"), QJsonObject{{QStringLiteral("id"), 1},
                                                                               {QStringLiteral("nom"), QStringLiteral("Samia Trabelsi")}}},
                                    {QStringLiteral("nom"), QStringLiteral("MacBook de Samia")},
                                    {QStringLiteral("plateforme"), QStringLiteral("macos")},
                                    {QStringLiteral("cree_le"), QStringLiteral("2026-02-02T08:10:00Z")},
                                    {QStringLiteral("derniere_activite"),
                                     QDateTime::currentDateTimeUtc().addSecs(-600).toString(Qt::ISODate)},
                                    {QStringLiteral("push"), true}},
                        QJsonObject{{QStringLiteral("id"), 2},
                                    {QStringLiteral("utilisateur"), QJsonObject{{QStringLiteral("id"), 4},
                                                                               {QStringLiteral("nom"), QStringLiteral("Mehdi Sassi")}}},
                                    {QStringLiteral("nom"), QStringLiteral("Galaxy A54")},
                                    {QStringLiteral("plateforme"), QStringLiteral("android")},
                                    {QStringLiteral("cree_le"), QStringLiteral("2026-01-15T07:00:00Z")}},
                        QJsonObject{{QStringLiteral("id"), 3}, {QStringLiteral("plateforme"), QStringLiteral("linux")}}})));
    // Everything here is fixed, so this reply is the same from one run to the next, unlike the
    // accounts and devices, whose activity times follow the clock.
    e.serveur.route("GET", QStringLiteral("/api/v1/admin/parametres/"),
                    test::ReponseScriptee::json(json(QJsonObject{
                        {QStringLiteral("entreprise_nom"), QStringLiteral("Atelier Orvane SARL")},
                        {QStringLiteral("entreprise_adresse"), QStringLiteral("Zone industrielle Charguia II, Tunis")},
                        {QStringLiteral("entreprise_telephone"), QStringLiteral("+216 71 940 120")},
                        {QStringLiteral("entreprise_email"), QStringLiteral("contact@atelier-orvane.tn")},
                        {QStringLiteral("entreprise_site"), QStringLiteral("atelier-orvane.tn")},
                        {QStringLiteral("entreprise_matricule_fiscal"), QStringLiteral("1234567/A/M/000")},
                        {QStringLiteral("jours_feries"), QJsonArray{QStringLiteral("2027-03-09"), QStringLiteral("2027-05-16")}},
                        {QStringLiteral("heure_rappel_pose"), QStringLiteral("17:30")},
                        {QStringLiteral("heure_point_retards"), QStringLiteral("08:15")},
                        {QStringLiteral("jours_alerte_livraison"), 2}})));
}

// Common path of all the scenes here: script the server, build the screen on the requested view,
// place it, then wait until pret accepts it. Only pret differs from one scene to another, along
// with the view.
QWidget *ecran(Plateau &plateau, VueAdmin vue, std::function<bool(EcranAdministration *)> pret)
{
    // Comes before the screen is built, so that the replies are in place whenever it sends its
    // first request.
    scripter();
    plateau.sansMarges();
    auto *e = new EcranAdministration(environnement().services(), true, vue);
    plateau.poser(e, 1);
    // The QPointer becomes null if the screen is destroyed. The condition then answers false
    // instead of handing pret a dangling pointer, and pret can use its argument without testing
    // it.
    QPointer<EcranAdministration> garde(e);
    plateau.attendreQue([garde, pret] { return garde && pret(garde); });
    return nullptr;
}

// Searches all the descendants by object name. A widget that exists but is hidden, or whose parent
// is hidden, counts as absent, because isVisible() also depends on the ancestors.
bool present(EcranAdministration *e, const char *nom)
{
    QWidget *vue = e->findChild<QWidget *>(QLatin1String(nom));
    return vue && vue->isVisible();
}

} // namespace

// Each condition names a widget that the finished view shows, not merely the end of a request, so
// the image is not taken on a half-built screen.
QList<Scene> scenesAdministration()
{
    return {
        {QStringLiteral("admin-utilisateurs"),
         [](Plateau &p) { return ecran(p, VueAdmin::utilisateurs, [](EcranAdministration *e) { return present(e, "utilisateur_5"); }); },
         {Disposition::etroite, Disposition::bureau}, 800},
        {QStringLiteral("admin-formulaire-utilisateur"),
         [](Plateau &p) {
             // The form is looked for from the frame of the plateau, not from the screen, so it is
             // found even if it is not a child of the screen.
             QWidget *cadre = p.cadre();
             // The condition is called many times and may be copied along with its std::function.
             // The shared flag keeps a single state for all the copies, so the row is clicked once
             // and not at every pass.
             return ecran(p, VueAdmin::utilisateurs, [cadre, clique = std::make_shared<bool>(false)](EcranAdministration *e) {
                 if (!*clique) {
                     auto *ligne = e->findChild<QWidget *>(QStringLiteral("utilisateur_3"));
                     if (!ligne || !ligne->isVisible())
                         return false;
                     *clique = true;
                     // The click is queued, so it is delivered by the event loop once this
                     // condition has returned: whatever it opens cannot hold up the wait from
                     // inside. With the row as context, Qt drops the call if the row is destroyed
                     // first.
                     QMetaObject::invokeMethod(ligne, [ligne] {
                         // Only the release is sent, without a press. On a release the left button
                         // is the one that changed and no button is held any more, hence
                         // LeftButton followed by NoButton.
                         QMouseEvent relache(QEvent::MouseButtonRelease, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton,
                                             Qt::NoButton, Qt::NoModifier);
                         QCoreApplication::sendEvent(ligne, &relache);
                     }, Qt::QueuedConnection);
                     // The queued click has not been delivered yet, so the form is left to the
                     // following passes, which skip this branch.
                     return false;
                 }
                 QWidget *f = cadre->findChild<QWidget *>(QStringLiteral("formulaireUtilisateur"));
                 return f && f->isVisible();
             });
         },
         {Disposition::etroite, Disposition::bureau}, 900},
        {QStringLiteral("admin-droits"),
         [](Plateau &p) {
             // Either name will do: the grid at the desk, the list of a role in the narrow layout.
             // The same condition therefore serves both layouts.
             return ecran(p, VueAdmin::droits, [](EcranAdministration *e) { return present(e, "grilleMatrice") || present(e, "listeRole"); });
         },
         {Disposition::etroite, Disposition::bureau}, 900},
        {QStringLiteral("admin-notifications"),
         [](Plateau &p) {
             return ecran(p, VueAdmin::notifications, [](EcranAdministration *e) {
                 // This view is ready only when the reminder time is visible as well as the grid
                 // or the list. Waiting for one alone could give an image without the other.
                 QWidget *rappels = e->findChild<QWidget *>(QStringLiteral("heureRappelPose"));
                 return (present(e, "grilleMatrice") || present(e, "listeRole")) && rappels && rappels->isVisible();
             });
         },
         {Disposition::etroite, Disposition::bureau}, 1200},
        {QStringLiteral("admin-appareils"),
         [](Plateau &p) { return ecran(p, VueAdmin::appareils, [](EcranAdministration *e) { return present(e, "appareil_3"); }); },
         {Disposition::etroite, Disposition::bureau}, 700},
        {QStringLiteral("admin-entreprise"),
         [](Plateau &p) {
             return ecran(p, VueAdmin::entreprise, [](EcranAdministration *e) { return present(e, "joursFeries"); });
         },
         {Disposition::etroite, Disposition::bureau}, 1300},
    };
}

} // namespace galerie
