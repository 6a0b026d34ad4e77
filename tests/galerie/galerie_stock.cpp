// Les machines et les saisies de stock : la page des machines sur l'atelier d'exemple, la
// feuille d'état d'une machine en panne, celle de ses encres et pièces, puis la réception, 
// l'inventaire, la perte et la mise en machine, ouverts comme l'application les ouvre.

#include "galerie.h"

#include "api/modeles/stock.h"
#include "ecrans/machines.h"
#include "ecrans/stock_saisies.h"
#include "widgets/communs.h"
#include "widgets/navigateur.h"

#include "support/environnement.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <memory>

namespace galerie {

namespace {

// Turns a sample value into the compact bytes of a scripted reply. An array keeps its form; any
// other value goes through toObject(), so something that is neither array nor object would come
// out as an empty object, {}.
QByteArray json(const QJsonValue &valeur)
{
    return valeur.isArray() ? QJsonDocument(valeur.toArray()).toJson(QJsonDocument::Compact)
                            : QJsonDocument(valeur.toObject()).toJson(QJsonDocument::Compact);
}

// Order matters here: machine() picks by position, not by id. Position 0 is id 1, the printer the
// ink articles refer to, and position 3 is id 4, the one in "panne" with the long note. Insert new
// machines at the end, or the sheets will open on another one.
QJsonArray machinesExemple()
{
    return {
        QJsonObject{{"id", 1}, {"nom_court", "Solvant 320"}, {"statut", "ok"}, {"file_attente", 4},
                    {"vitesse_m2_h", 24}, {"minutes_en_file", 135}},
        QJsonObject{{"id", 2}, {"nom_court", "Latex 160"}, {"statut", "ok"}, {"file_attente", 1},
                    {"vitesse_m2_h", 14}, {"minutes_en_file", 40}},
        QJsonObject{{"id", 3}, {"nom_court", "UV à plat"}, {"statut", "maintenance"},
                    {"note_statut", "Remplacement des lampes prévu jeudi"}, {"file_attente", 0}, {"vitesse_m2_h", 9}},
        QJsonObject{{"id", 4}, {"nom_court", "UV 160"}, {"statut", "panne"},
                    {"note_statut", "Tête bouchée, technicien appelé ce matin ; reprise prévue après le passage du SAV"},
                    {"file_attente", 2}, {"minutes_en_file", 0}},
    };
}

// Position 0 is the roll and position 1 the cyan ink, and the form scenes rely on both places. The
// three inks all carry machine 1 and show three different values of "etat". The roll's supplier,
// 3, is the id that scripter() serves in the supplier list.
QJsonArray articlesExemple()
{
    return {
        QJsonObject{{"id", 1}, {"designation", "Bâche frontlit 510 g — 320 cm"}, {"forme", "rouleau"}, {"unite", "ml"},
                    {"laize_cm", 320}, {"metrage_m", 50}, {"stock", 140}, {"fournisseur", 3}},
        QJsonObject{{"id", 10}, {"designation", "Encre solvant cyan"}, {"forme", "encre"}, {"unite", "L"}, {"machine", 1},
                    {"machine_nom", "Solvant 320"}, {"stock", 4}, {"etat", "ok"}},
        QJsonObject{{"id", 13}, {"designation", "Encre solvant magenta"}, {"forme", "encre"}, {"unite", "L"},
                    {"machine", 1}, {"stock", 1}, {"etat", "a_commander"}},
        QJsonObject{{"id", 15}, {"designation", "Cartouche de maintenance solvant"}, {"forme", "encre"}, {"unite", "u"},
                    {"machine", 1}, {"stock", 2}, {"etat", "sous_seuil"}},
    };
}

// Sets the replies the scenes draw on, so it has to run before a view that asks for them is
// opened. The machines are not served as a bare array like the two stock lists: they sit under the
// "machines" key of the dashboard object.
void scripter()
{
    test::ServeurTest &serveur = environnement().serveur;
    serveur.route("GET", QStringLiteral("/api/v1/tableau-de-bord/"),
                  test::ReponseScriptee::json(json(QJsonObject{{"machines", machinesExemple()}})));
    serveur.route("GET", QStringLiteral("/api/v1/stock/articles/"), test::ReponseScriptee::json(json(articlesExemple())));
    serveur.route("GET", QStringLiteral("/api/v1/stock/fournisseurs/"),
                  test::ReponseScriptee::json(R"([{"id": 3, "nom": "Médias Grand Format"}])"));
}

// The index is a zero-based position, so machine(3) is the machine with id 4. Past the end,
// QJsonArray::at() gives an undefined value and the model is then read from an empty object,
// without an error.
modeles::Machine machine(int index)
{
    return modeles::Machine::json(machinesExemple().at(index).toObject());
}

// Same indexing by position as machine(): article(1) is the ink with id 10, not the roll with id
// 1.
modeles::ArticleStock article(int index)
{
    return modeles::ArticleStock::json(articlesExemple().at(index).toObject());
}

QWidget *page(Plateau &plateau)
{
    scripter();
    auto *ecran = new EcranMachines(environnement().services());
    plateau.sansMarges();
    plateau.poser(ecran, 1);
    // Building the screen is not enough for the scene to be ready: the wait ends once a
    // GrilleMachines exists below it.
    plateau.attendreQue([ecran] { return ecran->findChild<GrilleMachines *>() != nullptr; });
    return nullptr;
}

// Une feuille ouverte au-dessus de la page des machines ; la tâche vit avec l'attente.
template<typename Feuille>
QWidget *feuille(Plateau &plateau, std::function<QCoro::Task<>(QWidget *)> ouvrir)
{
    // Lays the machines page first, which also scripts the replies, so the sheet needs no
    // scripter() call of its own.
    page(plateau);
    // A QCoro task can be moved but not copied. Holding it through a shared pointer lets the
    // waiting lambda capture it and still be copyable.
    auto tache = std::make_shared<QCoro::Task<>>(ouvrir(plateau.page()));
    QWidget *cadre = plateau.cadre();
    plateau.attendreQue([tache, cadre] {
        auto *f = cadre->findChild<Feuille *>();
        // Only FeuilleEncres is asked whether it has loaded. The test is made at compile time
        // because charge() is then never required of the other sheet type, for which being present
        // in the frame is enough.
        if constexpr (std::is_same_v<Feuille, FeuilleEncres>)
            return f && f->charge();
        return f != nullptr;
    });
    return nullptr;
}

// machine(3) is the broken-down UV 160, so the sheet opens on a machine that already has a status
// note. The temporary model lives until the awaited call has finished.
QCoro::Task<> ouvrirEtat(QWidget *contexte)
{
    co_await changerEtatMachine(contexte, environnement().services(), machine(3));
}

// machine(0) has id 1, the value of "machine" in all three sample inks.
QCoro::Task<> ouvrirEncres(QWidget *contexte)
{
    co_await afficherEncresMachine(contexte, environnement().services(), machine(0));
}

// Un formulaire de saisie tel qu'il s'ouvre : feuille du bas étroite, dialogue au bureau.
QWidget *formulaire(Plateau &plateau, ConstructeurVue constructeur)
{
    scripter();
    auto tache = std::make_shared<QCoro::Task<QVariant>>(afficherFormulaire(plateau.page(), std::move(constructeur)));
    QWidget *cadre = plateau.cadre();
    // Readiness depends on the form. One without a supplier choice is ready as soon as the
    // Formulaire exists; one that has a ChoixFournisseur must also have loaded its list, or the
    // scene could be taken with the choice still unfilled.
    plateau.attendreQue([tache, cadre] {
        auto *choix = cadre->findChild<ChoixFournisseur *>();
        return cadre->findChild<Formulaire *>() != nullptr && (!choix || choix->charge());
    });
    // On the desktop the dialog itself is handed back; in the narrow layout the result is null, as
    // for the pages and sheets.
    return plateau.bureau() ? plateau.cadre()->findChild<DialogueFormulaire *>() : nullptr;
}

} // namespace

// Every scene is offered in both layouts. The functions only run when a scene is opened, so making
// this list builds no widget and scripts no reply.
QList<Scene> scenesStock()
{
    const QList<Disposition> deux{Disposition::etroite, Disposition::bureau};
    return {
        {QStringLiteral("ecran-machines"), page, deux, 900},
        {QStringLiteral("feuille-etat-machine"),
         [](Plateau &plateau) { return feuille<FeuilleEtat>(plateau, ouvrirEtat); }, deux, 900},
        {QStringLiteral("feuille-encres-machine"),
         [](Plateau &plateau) { return feuille<FeuilleEncres>(plateau, ouvrirEncres); }, deux, 900},
        {QStringLiteral("formulaire-reception"),
         [](Plateau &plateau) {
             // The list holds the roll and the ink, with the roll preselected through first(). It
             // is captured by value so that the builder does not depend on this local variable.
             const QList<modeles::ArticleStock> articles{article(0), article(1)};
             return formulaire(plateau, [articles](QWidget *parent) -> QWidget * {
                 return new FormulaireReception(environnement().services(), articles, articles.first(), parent);
             });
         },
         deux, 1000},
        {QStringLiteral("formulaire-inventaire"),
         [](Plateau &plateau) {
             return formulaire(plateau, [](QWidget *parent) -> QWidget * {
                 auto *f = new FormulaireInventaire(environnement().services(), article(0), parent);
                 return f;
             });
         },
         deux, 800},
        {QStringLiteral("formulaire-perte"),
         [](Plateau &plateau) {
             return formulaire(plateau, [](QWidget *parent) -> QWidget * {
                 return new FormulairePerte(environnement().services(), article(0), parent);
             });
         },
         deux, 800},
        {QStringLiteral("formulaire-mise-en-machine"),
         [](Plateau &plateau) {
             return formulaire(plateau, [](QWidget *parent) -> QWidget * {
                 // Uses the ink, article(1), rather than the roll of the two previous forms: it is
                 // tied to machine 1 and has 4 L in stock.
                 return new FormulaireMiseEnMachine(environnement().services(), article(1), parent);
             });
         },
         deux, 800},
    };
}

} // namespace galerie
