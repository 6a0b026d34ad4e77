// L'écran d'impression d'un travail, ouvert comme le fait l'application : avant le démarrage,
// en cours avec des comptes, tout imprimé ; et la feuille du changement de matière.

#include "galerie.h"

#include "api/modeles/travail.h"
#include "ecrans/impression.h"
#include "ecrans/impression_p.h"
#include "navigation.h"
#include "widgets/communs.h"
#include "widgets/navigateur.h"

#include "support/environnement.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <memory>

namespace galerie {

namespace {

// QJsonDocument is built from an array or from an object, so the value is sorted here first.
// Whatever is not an array goes through toObject, which gives an empty object for a number, a
// string or null: such a value would come out as {}.
QByteArray json(const QJsonValue &valeur)
{
    return valeur.isArray() ? QJsonDocument(valeur.toArray()).toJson(QJsonDocument::Compact)
                            : QJsonDocument(valeur.toObject()).toJson(QJsonDocument::Compact);
}

// The same shape serves twice: as the material detail inside an element and as the article of a
// material need. The stock is an argument because the two uses give different figures.
QJsonObject matiere(int id, const QString &designation, double stock)
{
    return {{"id", id}, {"designation", designation}, {"unite", "ml"}, {"stock", stock}};
}

// Builds a complete element with a roll material and machine 1, then lets the caller override any
// of it through the last argument. The need follows the quantity: for 2 copies, 2.64 × 2 = 5.28.
QJsonObject element(int id, const QString &designation, int quantite, const QJsonObject &plus = {})
{
    QJsonObject e{{"id", id},
                  {"designation", designation},
                  {"largeur_cm", 300},
                  {"hauteur_cm", 120},
                  {"quantite", quantite},
                  {"type_matiere", 10},
                  {"machine", 1},
                  {"machine_detail", QJsonObject{{"id", 1}, {"nom_court", "Solvant 320"}}},
                  {"matiere_detail", matiere(1, "Bâche frontlit 510 g — 320 cm", 42)},
                  {"besoin_matiere", 2.64 * quantite},
                  {"finitions", QJsonArray{"oeillets", "ourlets"}},
                  {"fichier", QStringLiteral("tribune_%1.pdf").arg(id)}};
    // The extra keys go in last, and insert replaces a key already there, so the caller's value
    // wins over the default. Merging them before the defaults would undo the overrides.
    for (auto it = plus.begin(); it != plus.end(); ++it)
        e.insert(it.key(), it.value());
    return e;
}

QJsonObject action(const QString &code, const QString &libelle)
{
    return {{"code", code}, {"libelle", libelle}, {"style", "primaire"}};
}

// Builds the job around the given elements and actions. The id goes into the reference as it
// stands, so 9 gives T-2026-09. As in element, the extra keys are merged last and win over the
// defaults.
QJsonObject travail(int id, const QString &statut, const QString &libelle, const QJsonArray &elements,
                    const QJsonArray &actions, const QJsonObject &plus = {})
{
    QJsonObject t{{"id", id},
                  {"reference", QStringLiteral("T-2026-0%1").arg(id)},
                  {"titre", "Bâches tribune du stade municipal"},
                  {"client", QJsonObject{{"id", 3}, {"nom", "Club sportif de Radès"}}},
                  {"priorite", 2},
                  {"date_livraison", "2026-03-12"},
                  {"statut", statut},
                  {"statut_libelle", libelle},
                  {"numero_etape", 9},
                  {"elements", elements},
                  {"actions", actions}};
    for (auto it = plus.begin(); it != plus.end(); ++it)
        t.insert(it.key(), it.value());
    return t;
}

const QString imprimeLe = QStringLiteral("2026-03-09T08:40:00Z");

// Makes a scene out of a job: the test server returns that job, the application opens it on the
// printing view, and the scene waits until it is displayed. The data is captured by value because
// the function runs after this one has returned.
Scene ecran(const QString &nom, QJsonObject donnees)
{
    return {nom,
            [donnees](Plateau &plateau) -> QWidget * {
                // The id is read from the data itself, so the scripted address and the job being
                // opened cannot differ.
                const qint64 id = donnees.value("id").toInteger();
                // The reply is set when the scene runs and not when the list is built, because the
                // three jobs shown this way all have id 9 and therefore share one address. Each
                // scene puts its own version there just before opening.
                environnement().serveur.route("GET", QStringLiteral("/api/v1/travaux/%1/").arg(id),
                                              test::ReponseScriptee::json(json(donnees)));
                auto tache = std::make_shared<QCoro::Task<QVariant>>(
                    ouvrirTravail(plateau.page(), environnement().services(), id, Vue::impression));
                Navigateur *navigateur = plateau.navigateur();
                // The page on top may not exist yet, may be the printing screen itself, or may be
                // a container holding it. The cast covers the second case and the search among its
                // children the third; the test on page avoids searching in a null one.
                plateau.attendreQue([tache, navigateur] {
                    QWidget *page = navigateur->pageCourante();
                    auto *e = qobject_cast<EcranImpression *>(page);
                    if (!e && page)
                        e = page->findChild<EcranImpression *>();
                    // Finding the screen is not enough: the scene is ready once the screen holds
                    // the job it has loaded.
                    return e && e->travailMontre().has_value();
                });
                return nullptr;
            },
            {Disposition::etroite, Disposition::bureau}, 1500};
}

// Gives the two banners, both printed or both unfinished. In the second case they still differ: 18
// has no count at all and 19 has 1 copy out of 2, without a print date.
QJsonArray deuxBaches(bool imprimees)
{
    // The count of 2 equals the quantity of both banners, so the same object can mark either as
    // finished. A different quantity would need its own count.
    const QJsonObject fait{{"imprime_le", imprimeLe},
                           {"imprime_par", QJsonObject{{"id", 4}, {"nom", "Mehdi Trabelsi"}}},
                           {"consommation", 6},
                           {"gache", 0.5},
                           {"exemplaires_imprimes", 2}};
    return {element(18, "Bâche tribune nord", 2, imprimees ? fait : QJsonObject{}),
            element(19, "Bâche tribune sud", 2, imprimees ? fait : QJsonObject{{"exemplaires_imprimes", 1}})};
}

} // namespace

QList<Scene> scenesImpression()
{
    // The figures agree with the flag: 11 needed against 4 in stock, so it is not sufficient. This
    // feeds the scene before printing starts.
    const QJsonObject besoin{{"article", matiere(1, "Bâche frontlit 510 g — 320 cm", 4)}, {"quantite", 11}, {"suffisant", false}};
    QJsonObject aDemarrer = travail(9, "pret_impression", "Prêt à imprimer", deuxBaches(false),
                                    {action("demarrer_impression", "Démarrer l’impression")},
                                    {{"besoins_matiere", QJsonArray{besoin}}});
    // Starts from the unfinished pair, then replaces the first element and adds a third. The scene
    // then mixes one printed element, one at 1 copy out of 2 and one that is subcontracted.
    QJsonArray enCours = deuxBaches(false);
    enCours[0] = element(18, "Bâche tribune nord", 2,
                         {{"imprime_le", imprimeLe}, {"imprime_par", QJsonObject{{"id", 4}, {"nom", "Mehdi Trabelsi"}}},
                          {"consommation", 6}, {"gache", 0.5}, {"exemplaires_imprimes", 2}});
    // The helper gives machine 1 to each element by default. The explicit nulls replace both the
    // id and its detail; leaving them out would keep that machine on a subcontracted element.
    enCours.append(element(23, "Kakémono entrée", 1, {{"sous_traitee", true}, {"sous_traitant_nom", "Print Express"},
                                                      {"machine", QJsonValue::Null}, {"machine_detail", QJsonValue::Null}}));
    const QJsonObject enImpression = travail(9, "impression", "Impression en cours", enCours, {});
    // The status is the same as for the job in progress. What changes is that both banners are
    // printed and that the action to finish is offered.
    const QJsonObject toutImprime = travail(9, "impression", "Impression en cours", deuxBaches(true),
                                            {action("terminer_impression", "Terminer l’impression")});

    return {
        ecran(QStringLiteral("ecran-impression-demarrage"), aDemarrer),
        ecran(QStringLiteral("ecran-impression-en-cours"), enImpression),
        ecran(QStringLiteral("ecran-impression-imprime"), toutImprime),
        {QStringLiteral("feuille-changer-matiere"),
         [enImpression](Plateau &plateau) -> QWidget * {
             // Three rolls share type 10, the type of the elements, and differ in width and stock;
             // the fourth is of type 11. The 500 cm roll is wider than either machine below
             // accepts, and the 250 cm one has just 3 in stock, so the choices are not all alike.
             const QJsonArray articles{
                 QJsonObject{{"id", 1}, {"designation", "Bâche frontlit 510 g — 320 cm"}, {"forme", "rouleau"}, {"unite", "ml"},
                             {"laize_cm", 320}, {"type", 10}, {"imprimable", true}, {"stock", 42}},
                 QJsonObject{{"id", 2}, {"designation", "Bâche frontlit 510 g — 250 cm"}, {"forme", "rouleau"}, {"unite", "ml"},
                             {"laize_cm", 250}, {"type", 10}, {"imprimable", true}, {"stock", 3}},
                 QJsonObject{{"id", 3}, {"designation", "Bâche frontlit 510 g — 500 cm"}, {"forme", "rouleau"}, {"unite", "ml"},
                             {"laize_cm", 500}, {"type", 10}, {"imprimable", true}, {"stock", 60}},
                 QJsonObject{{"id", 4}, {"designation", "Vinyle blanc brillant — 137 cm"}, {"forme", "rouleau"}, {"unite", "ml"},
                             {"laize_cm", 137}, {"type", 11}, {"imprimable", true}, {"stock", 80}},
             };
             // Machine 1 is the one the element already has. Its 320 cm limit takes the 320, 250
             // and 137 cm rolls, while machine 2, at 160 cm, takes just the last of these.
             const QJsonArray machines{QJsonObject{{"id", 1}, {"nom_court", "Solvant 320"}, {"laize_max_cm", 320}},
                                       QJsonObject{{"id", 2}, {"nom_court", "Latex 160"}, {"laize_max_cm", 160}}};
             environnement().serveur.route("GET", QStringLiteral("/api/v1/stock/articles/"),
                                           test::ReponseScriptee::json(json(articles)));
             environnement().serveur.route("GET", QStringLiteral("/api/v1/machines/"),
                                           test::ReponseScriptee::json(json(machines)));
             const modeles::Travail t = modeles::Travail::json(enImpression);
             // Index 1 is the banner at 1 copy out of 2, between the printed one and the
             // subcontracted one. Reordering the elements of the job would change which one this
             // sheet is about.
             const modeles::ElementTravail e = t.elements.at(1);
             Orvane *orvane = environnement().services().orvane;
             // The job and the element are captured by value, because the builder is handed over
             // and must not depend on the locals of this function. The orvane pointer is copied
             // too, but what it points to stays with the environment.
             ConstructeurVue constructeur = [t, e, orvane](QWidget *parent) -> QWidget * {
                 return new impression::FormulaireMatiere(e, t, *orvane, parent);
             };
             auto tache = std::make_shared<QCoro::Task<QVariant>>(afficherFormulaire(plateau.page(), std::move(constructeur)));
             QWidget *cadre = plateau.cadre();
             // The sheet is looked for under the frame, then the wait goes on until its options
             // are there. Stopping at the sheet alone could show it before the lists have arrived.
             plateau.attendreQue([tache, cadre] {
                 auto *f = cadre->findChild<impression::FormulaireMatiere *>();
                 return f && f->options().has_value();
             });
             return nullptr;
         },
         {Disposition::etroite, Disposition::bureau}, 900},
    };
}

} // namespace galerie
