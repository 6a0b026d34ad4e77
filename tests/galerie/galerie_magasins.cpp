// La banque des magasins : la liste par enseigne, sa recherche sans résultat, le choix d'un
// magasin pour un point de vente, le formulaire en création et en modification, et la
// reprise du mobilier en éléments.

#include "galerie.h"

#include "ecrans/magasins.h"
#include "ecrans/magasins_formulaire.h"
#include "ecrans/magasins_reprise.h"
#include "widgets/communs.h"
#include "widgets/navigateur.h"

#include "support/environnement.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>

#include <memory>

namespace galerie {

namespace {

using modeles::Magasin;

// Builds one line of the bank from the five fields that each shop has, then adds the optional
// ones: furniture counts, files, position, client. A field that is not passed is absent from the
// object, not zero.
QJsonObject resume(qint64 id, const QString &enseigne, const QString &nom, const QString &format,
                   const QString &gouvernorat, const QJsonObject &plus = {})
{
    QJsonObject o{{QStringLiteral("id"), id},
                  {QStringLiteral("enseigne"), enseigne},
                  {QStringLiteral("nom"), nom},
                  {QStringLiteral("format"), format},
                  {QStringLiteral("gouvernorat"), gouvernorat}};
    for (auto it = plus.begin(); it != plus.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// The list mixes the cases the screens must show: an entry with neither name nor governorate (10),
// a shop of the same brand (11), a brand whose name merely begins the same way (12), and two
// branches tied to client 4 (15 and 16). No entry contains the word kairouan, which the scene
// without results depends on.
QJsonArray banque()
{
    return {
        resume(10, QStringLiteral("Carrefour"), QString(), QStringLiteral("hypermarche"), QString(),
               {{QStringLiteral("nb_tg"), 1}, {QStringLiteral("nb_cp"), 1}}),
        resume(11, QStringLiteral("Carrefour"), QStringLiteral("La Marsa"), QStringLiteral("hypermarche"),
               QStringLiteral("Tunis"),
               {{QStringLiteral("nb_tg"), 4}, {QStringLiteral("nb_cp"), 2}, {QStringLiteral("nb_ac"), 1},
                {QStringLiteral("nb_fichiers"), 3}, {QStringLiteral("latitude"), 36.8782},
                {QStringLiteral("longitude"), 10.3247}}),
        resume(12, QStringLiteral("Carrefour Market"), QStringLiteral("Ennasr"), QStringLiteral("supermarche"),
               QStringLiteral("Ariana")),
        resume(13, QStringLiteral("Géant"), QStringLiteral("Tunis City"), QStringLiteral("hypermarche"),
               QStringLiteral("Ariana"), {{QStringLiteral("nb_tg"), 6}, {QStringLiteral("nb_fichiers"), 1}}),
        resume(14, QStringLiteral("Monoprix"), QStringLiteral("Sousse Centre"), QStringLiteral("proximite"),
               QStringLiteral("Sousse")),
        resume(15, QStringLiteral("Médina Com"), QStringLiteral("Agence Bab Bhar"), QStringLiteral("agence"),
               QStringLiteral("Tunis"),
               {{QStringLiteral("client"), 4}, {QStringLiteral("client_nom"), QStringLiteral("Agence Médina Com")},
                {QStringLiteral("nb_vitrines"), 2}, {QStringLiteral("nb_murs"), 1}}),
        resume(16, QStringLiteral("Médina Com"), QStringLiteral("Agence Sfax"), QStringLiteral("agence"),
               QStringLiteral("Sfax"),
               {{QStringLiteral("client"), 4}, {QStringLiteral("client_nom"), QStringLiteral("Agence Médina Com")}}),
    };
}

// Sets the replies for the shops and the clients on the default environment. It has to run before
// a screen is created; ecranBanque and page both call it first.
void scripterBanque()
{
    test::Environnement &e = environnement();
    e.serveur.route("GET", QStringLiteral("/api/v1/magasins/"),
                    test::ReponseScriptee::json(QJsonDocument(banque()).toJson(QJsonDocument::Compact)));
    // Client 4 is the one the two branches in the bank refer to. Two clients are given, so the
    // list of the shop form can go past the single entry that its scenes wait to see exceeded.
    e.serveur.route("GET", QStringLiteral("/api/v1/clients/"),
                    test::ReponseScriptee::json(QJsonDocument(QJsonArray{
                        QJsonObject{{QStringLiteral("id"), 1}, {QStringLiteral("nom"), QStringLiteral("Carthage Distribution")}},
                        QJsonObject{{QStringLiteral("id"), 4}, {QStringLiteral("nom"), QStringLiteral("Agence Médina Com")}},
                    }).toJson(QJsonDocument::Compact)));
}

// Shows the bank with a given search; an empty one leaves the full list. The text is typed into
// the search field once the list is there, as a user would do, instead of being passed to the
// screen.
QWidget *ecranBanque(Plateau &plateau, const QString &recherche)
{
    scripterBanque();
    plateau.sansMarges();
    auto *ecran = new EcranMagasins(environnement().services(), true);
    plateau.poser(ecran, 1);
    // The condition also acts. While the list is missing it answers no; once the list is there it
    // fills in the search and answers yes.
    plateau.attendreQue([ecran, recherche] {
        if (!ecran->liste())
            return false;
        // The condition can be evaluated several times, so the text is set just when it differs.
        // For the scene without a search, a null string equals an empty field and nothing is
        // written.
        if (ecran->champRecherche()->text() != recherche)
            ecran->champRecherche()->setText(recherche);
        return true;
    });
    return nullptr;
}

// Une page poussée comme l'appelant le fait ; l'attente suit `pret`.
template<typename Vue>
QWidget *page(Plateau &plateau, std::function<Vue *(QWidget *)> construire, std::function<bool(Vue *)> pret)
{
    scripterBanque();
    // The view is created by the navigator through the builder, so its address is not known yet at
    // this point. The shared holder lets the builder write it and the condition read it, and the
    // QPointer inside goes back to null if the page is destroyed.
    auto vue = std::make_shared<QPointer<Vue>>();
    // The task is kept and captured by the condition below, although its result is not used, so
    // that it lives as long as the wait.
    auto tache = std::make_shared<QCoro::Task<QVariant>>(plateau.navigateur()->pousser(PageOrvane{
        [construire, vue](QWidget *parent) -> QWidget * {
            *vue = construire(parent);
            return *vue;
        }}));
    // The order of the test matters: pret receives the view and reads it directly, so it must not
    // be called while the pointer is still null.
    plateau.attendreQue([vue, pret, tache] { return *vue && pret(*vue); });
    return nullptr;
}

// The fuller record of shop 11 from the bank, with contact, remarks and source added. It fills the
// modification form and is also the base of the shop whose furniture is taken over. The remarks
// hold a line break, so the field has two lines to show.
Magasin magasinExemple()
{
    return Magasin::json({{QStringLiteral("id"), 11},
                          {QStringLiteral("enseigne"), QStringLiteral("Carrefour")},
                          {QStringLiteral("nom"), QStringLiteral("La Marsa")},
                          {QStringLiteral("format"), QStringLiteral("hypermarche")},
                          {QStringLiteral("gouvernorat"), QStringLiteral("Tunis")},
                          {QStringLiteral("contact"), QStringLiteral("Mme Gharbi, 71 222 333")},
                          {QStringLiteral("remarques"), QStringLiteral("Pose avant 8 h.\nBadge à l’accueil.")},
                          {QStringLiteral("sources"), QStringLiteral("https://releve.example/marsa")},
                          {QStringLiteral("latitude"), 36.8782},
                          {QStringLiteral("longitude"), 10.3247}});
}

// Gives a shop and its brand, each with its own furniture, for the scene that turns furniture into
// elements. Both are passed straight to the screen, so that scene scripts no reply.
QList<Magasin> magasinsAReprendre()
{
    // The dimensions come in by value, so the helper can add the id, type and name to its own
    // copy. A missing quantity leaves the key out altogether instead of writing a zero or a null.
    const auto piece = [](qint64 id, const QString &type, const QString &nom, std::optional<qint64> q,
                          QJsonObject cotes) {
        cotes.insert(QStringLiteral("id"), id);
        cotes.insert(QStringLiteral("type"), type);
        cotes.insert(QStringLiteral("nom"), nom);
        if (q)
            cotes.insert(QStringLiteral("quantite"), *q);
        return modeles::MobilierMagasin::json(cotes);
    };
    Magasin marsa = magasinExemple();
    // The three pieces go from full to nearly empty: one named with a quantity of 2 and two pairs
    // of dimensions, one without a name but with 3 copies and its three dimensions, and one with
    // just a name, neither quantity nor dimensions.
    marsa.mobilier = {
        piece(1, QStringLiteral("tg"), QStringLiteral("entrée"), 2,
              {{QStringLiteral("fronton_largeur_cm"), 120}, {QStringLiteral("fronton_hauteur_cm"), 30},
               {QStringLiteral("cotes_largeur_cm"), 40}, {QStringLiteral("cotes_hauteur_cm"), 150}}),
        piece(2, QStringLiteral("cp"), QString(), 3,
              {{QStringLiteral("longueur_cm"), 120}, {QStringLiteral("largeur_cm"), 80}, {QStringLiteral("hauteur_cm"), 15}}),
        piece(3, QStringLiteral("ac"), QStringLiteral("Allée boissons"), std::nullopt, {}),
    };
    // The brand has id 10 and no shop name, like the first entry of the bank.
    Magasin enseigne = Magasin::json({{QStringLiteral("id"), 10},
                                      {QStringLiteral("enseigne"), QStringLiteral("Carrefour")},
                                      {QStringLiteral("format"), QStringLiteral("hypermarche")}});
    // This piece has the same type and the same 120 × 80 × 15 cm as piece 2 of the shop, but its
    // own id, name and quantity, so the two groups can be told apart on screen.
    enseigne.mobilier = {piece(4, QStringLiteral("cp"), QStringLiteral("CP standard"), 1,
                               {{QStringLiteral("longueur_cm"), 120}, {QStringLiteral("largeur_cm"), 80},
                                {QStringLiteral("hauteur_cm"), 15}})};
    return {marsa, enseigne};
}

} // namespace

QList<Scene> scenesMagasins()
{
    return {
        {QStringLiteral("ecran-magasins"), [](Plateau &plateau) { return ecranBanque(plateau, {}); },
         {Disposition::etroite, Disposition::bureau}, 900},
        {QStringLiteral("ecran-magasins-sans-resultat"),
         [](Plateau &plateau) { return ecranBanque(plateau, QStringLiteral("kairouan")); },
         {Disposition::etroite, Disposition::bureau}, 700},
        {QStringLiteral("ecran-choix-magasin"),
         [](Plateau &plateau) {
             // The view type is written out because it cannot be deduced from lambdas; once it is
             // given, they convert to the std::function parameters. The screen counts as ready
             // when its list exists.
             return page<EcranChoixMagasin>(
                 plateau,
                 [](QWidget *parent) { return new EcranChoixMagasin(environnement().services(), 4, parent); },
                 [](EcranChoixMagasin *vue) { return vue->liste() != nullptr; });
         },
         {Disposition::etroite, Disposition::bureau}, 800},
        {QStringLiteral("formulaire-magasin-nouveau"),
         [](Plateau &plateau) {
             // The empty optional in place of a shop opens the form for a creation. The wait is on
             // the client list: a single entry is not enough, so the picture is taken after the
             // scripted clients have been added.
             return page<FormulaireMagasin>(
                 plateau,
                 [](QWidget *parent) {
                     return new FormulaireMagasin(environnement().services(), std::nullopt, enseignesConnues(), parent);
                 },
                 [](FormulaireMagasin *vue) { return vue->listeClients()->count() > 1; });
         },
         {Disposition::etroite, Disposition::bureau}, 1300},
        {QStringLiteral("formulaire-magasin-modifier"),
         [](Plateau &plateau) {
             // Same form and same wait as for the creation, but with a shop given, so the fields
             // start filled. The shop is passed as an object, without being read from the scripted
             // bank.
             return page<FormulaireMagasin>(
                 plateau,
                 [](QWidget *parent) {
                     return new FormulaireMagasin(environnement().services(), magasinExemple(), enseignesConnues(),
                                                  parent);
                 },
                 [](FormulaireMagasin *vue) { return vue->listeClients()->count() > 1; });
         },
         {Disposition::etroite, Disposition::bureau}, 1300},
        {QStringLiteral("reprise-mobilier"),
         [](Plateau &plateau) -> QWidget * {
             auto tache = std::make_shared<QCoro::Task<std::optional<QList<ElementRepris>>>>(
                 choisirMobilierAReprendre(plateau.page(), magasinsAReprendre()));
             QWidget *cadre = plateau.cadre();
             // The panel opens over the page, so it is looked for under the frame. Its data came
             // with the call, and its presence alone is enough to be ready.
             plateau.attendreQue([tache, cadre] { return cadre->findChild<RepriseMobilier *>() != nullptr; });
             // On desktop the dialog around the panel is returned; in the narrow layout the result
             // is null, as in the client sheet scene of the job form.
             return plateau.bureau() ? plateau.cadre()->findChild<DialogueFormulaire *>() : nullptr;
         },
         {Disposition::etroite, Disposition::bureau}, 900},
    };
}

} // namespace galerie
