// Les coûts : l'onglet des réglages de l'administration, le coût de revient d'un travail sur la
// base estimée et sur la base réelle, catégories ouvertes, et le formulaire d'un temps passé.

#include "galerie.h"

#include "ecrans/administration.h"
#include "ecrans/couts.h"
#include "ecrans/couts_p.h"

#include "support/environnement.h"
#include "support/fenetre_essai.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

namespace galerie {

namespace {

// Only an array keeps its own form. Any other value goes through toObject(), which gives an empty
// object for a number, a string or null, so a scalar passed here would come out as {}. Pass arrays
// and objects only.
QByteArray json(const QJsonValue &v)
{
    return v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                       : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
}

// La direction, qui voit les coûts.
test::Environnement &direction()
{
    // The lambda runs on the first call alone, so the routes are set up once and later scenes get
    // the same environment back. What is kept is a reference: a change made to it by one scene is
    // seen by the next.
    static test::Environnement &e = [] () -> test::Environnement & {
        test::Environnement &env = environnementDe(test::utilisateur(
            1, {{QStringLiteral("username"), QStringLiteral("samia")},
                {QStringLiteral("first_name"), QStringLiteral("Samia")},
                {QStringLiteral("nom"), QStringLiteral("Samia Trabelsi")},
                {QStringLiteral("est_direction"), true},
                {QStringLiteral("droits"), QJsonArray{QStringLiteral("voir_couts"), QStringLiteral("voir_montants")}}}));
        // The rate is a QJsonValue and not a double, so that a role can also be sent with no rate
        // at all, as null.
        const auto role = [](qint64 id, const char *nom, QJsonValue taux) {
            return QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("nom"), QString::fromUtf8(nom)},
                               {QStringLiteral("taux_horaire"), taux}};
        };
        // The routes are in place before the environment is returned, so a screen built from its
        // services finds them at its first request. The rates agree with the lines of exemple():
        // 28 for Infographie, 22.5 for Impression, and null for Pose, whose line there has no
        // cost.
        env.serveur.route("GET", QStringLiteral("/api/v1/admin/roles/"),
                          test::ReponseScriptee::json(json(QJsonArray{role(1, "Direction", 45), role(2, "Commercial", 30),
                                                                      role(3, "Infographie", 28), role(4, "Impression", 22.5),
                                                                      role(5, "Pose", QJsonValue::Null)})));
        // The general coefficient is sent as a string and the coefficients by type as numbers, so
        // the reader meets both forms. The minutes per m² come back in the planned labour of
        // exemple(): 10.1 m² at 6 minutes make 60.6 minutes, or 1.01 h, and at 12 minutes 2.02 h.
        env.serveur.route("GET", QStringLiteral("/api/v1/admin/parametres/"),
                          test::ReponseScriptee::json(json(QJsonObject{
                              {QStringLiteral("coefficient_vente"), QStringLiteral("1.80")},
                              {QStringLiteral("coefficients_vente"),
                               QJsonObject{{QStringLiteral("grand_format"), 1.8}, {QStringLiteral("habillage_vehicule"), 2},
                                           {QStringLiteral("plv"), 1.9}}},
                              {QStringLiteral("temps_standard_m2"),
                               QJsonObject{{QStringLiteral("infographie"), 6}, {QStringLiteral("impression"), 4},
                                           {QStringLiteral("finition"), 5}, {QStringLiteral("pose"), 12}}}})));
        // The first machine has both costs, and 2.8 + 1.6 = 4.4 is the unit cost of its line in
        // exemple(). The second lacks its machine cost, which goes with the line left without an
        // amount there.
        env.serveur.route("GET", QStringLiteral("/api/v1/machines/"),
                          test::ReponseScriptee::json(json(QJsonArray{
                              QJsonObject{{QStringLiteral("id"), 1}, {QStringLiteral("nom"), QStringLiteral("Imprimante solvant 3,20 m")},
                                          {QStringLiteral("nom_court"), QStringLiteral("Solvant 320")},
                                          {QStringLiteral("cout_encre_m2"), 2.8}, {QStringLiteral("cout_machine_m2"), 1.6}},
                              QJsonObject{{QStringLiteral("id"), 2}, {QStringLiteral("nom"), QStringLiteral("Table à plat UV")},
                                          {QStringLiteral("nom_court"), QStringLiteral("UV à plat")},
                                          {QStringLiteral("cout_encre_m2"), 5.125}, {QStringLiteral("cout_machine_m2"), QJsonValue::Null}}})));
        // The ids and names are those of the people in the "temps" list of exemple(); change them
        // together.
        env.serveur.route("GET", QStringLiteral("/api/v1/equipe/"),
                          test::ReponseScriptee::json(R"([{"id":3,"nom":"Leïla Gharbi"},{"id":4,"nom":"Mehdi Jaziri"}])"));
        return env;
    }();
    return e;
}

// The total is taken as given and never summed from the lines, so a heading can have a total and
// no line, as "frais" does with 35. When complet is false, sansCout should name what has no cost.
QJsonObject poste(QJsonArray lignes, double total, bool complet = true, QJsonArray sansCout = {})
{
    return {{QStringLiteral("lignes"), lignes}, {QStringLiteral("total"), total},
            {QStringLiteral("complet"), complet}, {QStringLiteral("sans_cout"), sansCout}};
}

// The amount is not computed from the quantity and the unit cost, so the caller must keep them in
// agreement. Both are QJsonValue so that an unknown cost can be null and not zero. Without a
// detail the key is still written, with an empty string.
QJsonObject ligne(const char *libelle, double quantite, const char *unite, QJsonValue cout, QJsonValue montant,
                  const char *detail = "")
{
    return {{QStringLiteral("libelle"), QString::fromUtf8(libelle)}, {QStringLiteral("quantite"), quantite},
            {QStringLiteral("unite"), QString::fromUtf8(unite)},     {QStringLiteral("cout_unitaire"), cout},
            {QStringLiteral("montant"), montant},                    {QStringLiteral("detail"), QString::fromUtf8(detail)}};
}

// Un habillage de vitrine : l'estimé avant l'impression, le réel ensuite.
modeles::Travail exemple(bool reel)
{
    // The figures add up by hand: 6.4 × 9.5 = 60.8 and 2 × 38 = 76, hence 136.8.
    const QJsonObject matieresEstime =
        poste({ligne("Vitrophanie gauche", 6.4, "ml", 9.5, 60.8, "Vinyle monomère 137"),
               ligne("Plaque d’accueil", 2, "plaques", 38, 76)},
              136.8);
    // Only the first item has a real cost, 7.1 × 9.5 = 67.45. The plate is named among the missing
    // costs, so the total is marked incomplete.
    const QJsonObject matieresReel = poste({ligne("Vitrophanie gauche", 7.1, "ml", 9.5, 67.45, "Vinyle monomère 137")}, 67.45,
                                           false, {QStringLiteral("impression de « Plaque d’accueil »")});
    // The line with null costs adds nothing: the total is that of the first, 8.75 × 4.4 = 38.5.
    // The same object serves below as the real cost too.
    const QJsonObject impressionEstime =
        poste({ligne("Vitrophanie gauche", 8.75, "m²", 4.4, 38.5, "Solvant 320"),
               ligne("Plaque d’accueil", 1.2, "m²", QJsonValue::Null, QJsonValue::Null, "UV à plat")},
              38.5, false, {QStringLiteral("coûts au m² de UV à plat")});
    // Both bases are sent in each case; reel only changes the one retained, the margin and,
    // further down, the status. The figures are literals tied to each other: 412.3 × 1.8 = 742.14
    // for the advised price, 1200 − 412.3 = 787.7 for the estimated margin, 1200 − 389.95 = 810.05
    // for the real one. Changing a total means redoing them.
    const QJsonObject couts{
        {QStringLiteral("total"),
         QJsonObject{{QStringLiteral("estime"), QJsonObject{{QStringLiteral("montant"), 412.3}, {QStringLiteral("complet"), false}}},
                     {QStringLiteral("reel"), QJsonObject{{QStringLiteral("montant"), 389.95}, {QStringLiteral("complet"), false}}},
                     {QStringLiteral("retenu"), reel ? QStringLiteral("reel") : QStringLiteral("estime")}}},
        {QStringLiteral("matieres"), QJsonObject{{QStringLiteral("estime"), matieresEstime}, {QStringLiteral("reel"), matieresReel}}},
        {QStringLiteral("impression"), QJsonObject{{QStringLiteral("estime"), impressionEstime}, {QStringLiteral("reel"), impressionEstime}}},
        {QStringLiteral("main_oeuvre_prevue"),
         poste({ligne("Infographie", 1.01, "h", 28, 28.28, "6 min/m²"), ligne("Impression", 0.67, "h", 22.5, 15.08, "4 min/m²"),
                ligne("Pose ou livraison", 2.02, "h", QJsonValue::Null, QJsonValue::Null, "12 min/m²")},
               43.36, false, {QStringLiteral("coût horaire de l’étape Pose ou livraison")})},
        {QStringLiteral("main_oeuvre"), poste({ligne("Infographie", 1.5, "h", 28, 42)}, 42)},
        {QStringLiteral("sous_traitance"), poste({ligne("Lettres découpées", 1, "forfait", 180, 180, "Atelier Nord")}, 180)},
        {QStringLiteral("frais"), poste({}, 35)},
        {QStringLiteral("temps"),
         QJsonArray{QJsonObject{{QStringLiteral("id"), 1}, {QStringLiteral("etape"), QStringLiteral("infographie")},
                                {QStringLiteral("etape_libelle"), QStringLiteral("Infographie")},
                                {QStringLiteral("personne_detail"), QJsonObject{{QStringLiteral("id"), 3}, {QStringLiteral("nom"), QStringLiteral("Leïla Gharbi")}}},
                                {QStringLiteral("minutes"), 90}, {QStringLiteral("note"), QStringLiteral("Mise au format")}},
                    QJsonObject{{QStringLiteral("id"), 2}, {QStringLiteral("etape"), QStringLiteral("impression")},
                                {QStringLiteral("etape_libelle"), QStringLiteral("Impression")},
                                {QStringLiteral("personne_detail"), QJsonObject{{QStringLiteral("id"), 4}, {QStringLiteral("nom"), QStringLiteral("Mehdi Jaziri")}}},
                                {QStringLiteral("minutes"), 25}, {QStringLiteral("source"), QStringLiteral("mesure")}}}},
        {QStringLiteral("frais_divers"),
         QJsonArray{QJsonObject{{QStringLiteral("id"), 1}, {QStringLiteral("libelle"), QStringLiteral("Déplacement au dépôt")},
                                {QStringLiteral("montant_ht"), 35}}}},
        {QStringLiteral("prix_conseille"),
         QJsonObject{{QStringLiteral("montant"), 742.14}, {QStringLiteral("coefficient"), 1.8},
                     {QStringLiteral("taux_marge"), 44.4}, {QStringLiteral("complet"), false}}},
        {QStringLiteral("marge"),
         QJsonObject{{QStringLiteral("montant"), reel ? 810.05 : 787.7}, {QStringLiteral("taux"), reel ? 67.5 : 65.6},
                     {QStringLiteral("base"), QStringLiteral("devis")}, {QStringLiteral("prix_ht"), 1200},
                     {QStringLiteral("cout"), reel ? QStringLiteral("reel") : QStringLiteral("estime")}}},
    };
    // The work is built by parsing JSON, so the costs above must keep the keys the model reads.
    // The subcontracted item carries the same name and the same 180 as the subcontracting line.
    return modeles::Travail::json(test::travailJson(
        41, {{QStringLiteral("statut"), reel ? QStringLiteral("finition") : QStringLiteral("brief")},
             {QStringLiteral("elements"),
              QJsonArray{QJsonObject{{QStringLiteral("id"), 1}, {QStringLiteral("designation"), QStringLiteral("Vitrophanie gauche")}},
                         QJsonObject{{QStringLiteral("id"), 2}, {QStringLiteral("designation"), QStringLiteral("Lettres découpées")},
                                     {QStringLiteral("sous_traitee"), true},
                                     {QStringLiteral("sous_traitant_nom"), QStringLiteral("Atelier Nord")},
                                     {QStringLiteral("cout_sous_traitance_ht"), 180}}}},
             {QStringLiteral("couts"), couts}}));
}

SectionCoutDeRevient *section(Plateau &plateau, bool reel, const QStringList &ouvertes)
{
    plateau.sansMarges();
    // The two callbacks do nothing: the first ignores the work it is given, the second is a
    // coroutine that ends at once. The section therefore stays on the data of exemple().
    auto *s = new SectionCoutDeRevient(direction().services(), exemple(reel), [](const modeles::Travail &) {},
                                       []() -> QCoro::Task<> { co_return; });
    plateau.poser(s);
    // The names are keys of the "couts" object, such as "matieres" or "main_oeuvre".
    for (const QString &c : ouvertes)
        s->basculer(c);
    return s;
}

} // namespace

QList<Scene> scenesCouts()
{
    return {
        {QStringLiteral("couts-reglages"),
         [](Plateau &p) {
             p.sansMarges();
             auto *e = new EcranAdministration(direction().services(), true, VueAdmin::couts);
             p.poser(e, 1);
             // The condition outlives this function and is tested again later; the QPointer
             // becomes null if the screen is destroyed meanwhile.
             QPointer<EcranAdministration> garde(e);
             p.attendreQue([garde] {
                 auto *o = garde ? qobject_cast<ReglagesCouts *>(garde->vueCourante()) : nullptr;
                 // The costs view and its machine list are awaited separately, and the tests go
                 // from left to right so that no null pointer is followed. An empty list would
                 // also count as received, since only the presence of a value is tested.
                 return o && o->charge() && o->editeurMachines() && o->editeurMachines()->machines().has_value();
             });
             return nullptr;
         },
         {Disposition::etroite, Disposition::bureau}, 2300},
        {QStringLiteral("couts-section-estime"),
         [](Plateau &p) {
             section(p, false, {QStringLiteral("matieres"), QStringLiteral("impression"), QStringLiteral("main_oeuvre_prevue"),
                                QStringLiteral("main_oeuvre")});
             return nullptr;
         }},
        {QStringLiteral("couts-section-reel"),
         [](Plateau &p) {
             // "frais" has no line of its own; its detail is the single entry of "frais_divers",
             // whose 35 equals the total.
             section(p, true, {QStringLiteral("matieres"), QStringLiteral("sous_traitance"), QStringLiteral("frais")});
             return nullptr;
         }},
        {QStringLiteral("couts-formulaire-temps"),
         [](Plateau &p) {
             SectionCoutDeRevient *s = section(p, false, {QStringLiteral("main_oeuvre")});
             QPointer<SectionCoutDeRevient> garde(s);
             QWidget *cadre = p.cadre();
             // The condition moves forward over several calls: find the button, click once, then
             // wait for the form. The flag is behind a shared pointer so that copies of the lambda
             // share it, and so that a non-mutable lambda can change it.
             p.attendreQue([garde, cadre, clique = std::make_shared<bool>(false)] {
                 if (!garde)
                     return false;
                 if (!*clique) {
                     QAbstractButton *bouton = test::boutonVisible(garde.data(), QStringLiteral("Ajouter du temps"));
                     if (!bouton)
                         return false;
                     *clique = true;
                     // The click is queued, so its handlers run from the event loop once this
                     // condition has returned, not in the middle of the test. The flag is already
                     // set, so the next call does not click again.
                     QMetaObject::invokeMethod(bouton, &QAbstractButton::click, Qt::QueuedConnection);
                     return false;
                 }
                 // The form is searched for under the frame, at any depth, and not under the
                 // section. It must exist, be visible and have received the team before the scene
                 // counts as ready.
                 auto *f = cadre->findChild<FormulaireTemps *>();
                 return f && f->isVisible() && f->equipe().has_value();
             });
             return nullptr;
         },
         {Disposition::etroite, Disposition::bureau}, 900},
    };
}

} // namespace galerie
