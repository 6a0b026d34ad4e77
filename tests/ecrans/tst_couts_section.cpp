// Le coût de revient dans la fiche d'un travail, vrais widgets hors écran contre le serveur de
// test : les chiffres d'un travail estimé et d'un travail réel, les boutons selon les droits,
// les catégories qui restent ouvertes d'une mise à jour à l'autre, les formulaires du temps
// (arrondi des minutes, étape devinée, correction, suppression) et du frais, le formulaire des
// machines et la page des réglages qui relisent la fiche.

#include "ecrans/administration.h"
#include "ecrans/couts.h"
#include "ecrans/couts_p.h"

#include "theme.h"
#include "widgets/champs.h"
#include "widgets/communs.h"
#include "widgets/navigateur.h"

#include "support/aide_fiche.h"
#include "support/fenetre_essai.h"
#include "support/reponses_en_route.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace test;

namespace {

// The same 71 is written out in the routes Essai prepares and in the paths the tests expect, so a
// change here has to be carried there as well.
const qint64 idTravail = 71;

// A QJsonDocument takes an array or an object as its root, hence the two branches. Any other value
// goes through toObject(), which gives an empty object, and comes out as {}.
QByteArray json(const QJsonValue &v)
{
    return v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                       : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
}

// Builds one cost category as the server sends it. The total is passed in and not added up from
// the lines, so a test can give a category an amount with no line at all, as sous_traitance does
// with 40.
QJsonObject poste(QJsonArray lignes, double total, bool complet = true, QJsonArray sansCout = {})
{
    return {{QStringLiteral("lignes"), lignes}, {QStringLiteral("total"), total},
            {QStringLiteral("complet"), complet}, {QStringLiteral("sans_cout"), sansCout}};
}

// Unit cost and amount are QJsonValue and not double, so that a line can also carry null for an
// unknown cost.
QJsonObject ligne(const QString &libelle, double quantite, const QString &unite, QJsonValue coutUnitaire, QJsonValue montant,
                  const QString &detail = {})
{
    QJsonObject l{{QStringLiteral("libelle"), libelle}, {QStringLiteral("quantite"), quantite},
                  {QStringLiteral("unite"), unite}, {QStringLiteral("cout_unitaire"), coutUnitaire},
                  {QStringLiteral("montant"), montant}};
    // Without a detail the key is left out altogether. The display differs: with one, Bâche reads
    // "12,5 ml · Bâche 510 g"; without one, the plaques read "3 plaques · 12 DT/plaque", built
    // from the unit cost.
    if (!detail.isEmpty())
        l.insert(QStringLiteral("detail"), detail);
    return l;
}

// Les coûts d'un travail sur la base estimée, ou réelle.
QJsonObject couts(bool reel)
{
    // 12.5 × 8 = 100 and 3 × 12 = 36 make the total of 136. The same object serves as estimate and
    // as real cost; being incomplete, it earns the ▲ beside the amount.
    const QJsonObject matieres = poste({ligne(QStringLiteral("Bâche"), 12.5, QStringLiteral("ml"), 8, 100, QStringLiteral("Bâche 510 g")),
                                        ligne(QStringLiteral("Plaque d’accueil"), 3, QStringLiteral("plaques"), 12, 36)},
                                       136, false, {QStringLiteral("coût de Dibond")});
    // The missing-cost lists are planted to test how they are merged. "coût de Dibond" is in two
    // of them and must be shown once, the list under frais must not appear, and the one under
    // sous_traitance must appear although that category is complete. The figures also fit
    // together: 812.4 × 1.8 = 1462.32 for the advised price, and 1200 − 812.4 = 387.6, or 32.3 %
    // of 1200, for the margin. The categories do not add up to 812.4, so the total shown has to
    // come from "total".
    QJsonObject c{
        {QStringLiteral("total"),
         QJsonObject{{QStringLiteral("estime"), QJsonObject{{QStringLiteral("montant"), 812.4}, {QStringLiteral("complet"), false}}},
                     {QStringLiteral("reel"), QJsonObject{{QStringLiteral("montant"), 950.2}}},
                     {QStringLiteral("retenu"), reel ? QStringLiteral("reel") : QStringLiteral("estime")}}},
        {QStringLiteral("matieres"), QJsonObject{{QStringLiteral("estime"), matieres}, {QStringLiteral("reel"), matieres}}},
        {QStringLiteral("impression"),
         QJsonObject{{QStringLiteral("estime"), poste({}, 0, false, {QStringLiteral("coûts au m² de UV")})},
                     {QStringLiteral("reel"), poste({}, 0)}}},
        {QStringLiteral("main_oeuvre_prevue"),
         poste({ligne(QStringLiteral("Infographie"), 1.5, QStringLiteral("h"), 28, 42, QStringLiteral("6 min/m²"))}, 42, false,
               {QStringLiteral("coût de Dibond"), QStringLiteral("coût horaire de l’étape Pose")})},
        {QStringLiteral("main_oeuvre"),
         poste({ligne(QStringLiteral("Infographie"), 1.5, QStringLiteral("h"), 28, 42)}, 42, false,
               {QStringLiteral("coût horaire du rôle Impression")})},
        {QStringLiteral("sous_traitance"), poste({}, 40, true, {QStringLiteral("sous-traitance de « Lettres »")})},
        {QStringLiteral("frais"), poste({}, 18.5, true, {QStringLiteral("jamais listé")})},
        {QStringLiteral("temps"),
         QJsonArray{QJsonObject{{QStringLiteral("id"), 31}, {QStringLiteral("etape"), QStringLiteral("infographie")},
                                {QStringLiteral("etape_libelle"), QStringLiteral("Infographie")},
                                {QStringLiteral("personne_detail"), QJsonObject{{QStringLiteral("id"), 3}, {QStringLiteral("nom"), QStringLiteral("Leïla Gharbi")}}},
                                {QStringLiteral("minutes"), 90}, {QStringLiteral("note"), QStringLiteral("Maquette")}},
                    QJsonObject{{QStringLiteral("id"), 32}, {QStringLiteral("etape"), QStringLiteral("impression")},
                                {QStringLiteral("etape_libelle"), QStringLiteral("Impression")},
                                {QStringLiteral("role"), QJsonObject{{QStringLiteral("nom"), QStringLiteral("Impression")}}},
                                {QStringLiteral("minutes"), 50}, {QStringLiteral("source"), QStringLiteral("mesure")},
                                {QStringLiteral("note"), QStringLiteral("chrono")}},
                    QJsonObject{{QStringLiteral("id"), 33}, {QStringLiteral("etape_libelle"), QStringLiteral("Autre")},
                                {QStringLiteral("minutes"), 5}}}},
        {QStringLiteral("frais_divers"),
         QJsonArray{QJsonObject{{QStringLiteral("id"), 41}, {QStringLiteral("libelle"), QStringLiteral("Location nacelle")},
                                {QStringLiteral("montant_ht"), 0.125}}}},
        {QStringLiteral("prix_conseille"),
         QJsonObject{{QStringLiteral("montant"), 1462.32}, {QStringLiteral("coefficient"), 1.8},
                     {QStringLiteral("taux_marge"), 44.4}, {QStringLiteral("complet"), false}}},
        {QStringLiteral("marge"),
         QJsonObject{{QStringLiteral("montant"), 387.6}, {QStringLiteral("taux"), 32.3},
                     {QStringLiteral("base"), reel ? QStringLiteral("facture") : QStringLiteral("devis")},
                     {QStringLiteral("prix_ht"), 1200}, {QStringLiteral("cout"), reel ? QStringLiteral("reel") : QStringLiteral("estime")}}},
    };
    return c;
}

// The base goes with a matching status: finition when the real cost is retained, brief when the
// estimate is. The brief status is also what makes a new time entry start on infographie in the
// form tests.
QJsonObject travailCouts(bool reel, bool sousTraite = true)
{
    QJsonArray elements{QJsonObject{{QStringLiteral("id"), 6}, {QStringLiteral("designation"), QStringLiteral("Bâche")}}};
    // The subcontracted element is put first and its cost of 40 equals the sous_traitance total.
    // The category has no lines of its own, so the "Lettres découpées" row expected on screen can
    // come from nowhere but this element.
    if (sousTraite)
        elements.prepend(QJsonObject{{QStringLiteral("id"), 5}, {QStringLiteral("designation"), QStringLiteral("Lettres découpées")},
                                     {QStringLiteral("sous_traitee"), true}, {QStringLiteral("sous_traitant_nom"), QStringLiteral("Atelier Nord")},
                                     {QStringLiteral("cout_sous_traitance_ht"), 40}});
    return travailJson(idTravail, {{QStringLiteral("statut"), reel ? QStringLiteral("finition") : QStringLiteral("brief")},
                                   {QStringLiteral("elements"), elements},
                                   {QStringLiteral("couts"), couts(reel)}});
}

// One complete scene for one test: a scripted server, a signed-in user, a window and the section
// laid in it, with counters for what the section reports back. Its callbacks capture this, so an
// Essai must stay where it was built and not be copied or moved.
struct Essai {
    // Declared first, therefore destroyed last: the server must outlive the window and the widgets
    // that send it requests.
    Banc banc;
    // Optional so that it can be created once the routes are ready and destroyed early, in the
    // destructor, while the server still runs.
    std::optional<Fenetre> fenetre;
    // A QPointer becomes null by itself when the widget is destroyed; Essai does not delete the
    // section.
    QPointer<SectionCoutDeRevient> section;
    // Ids of the jobs handed to the update callback, one entry per call. Its size tells the tests
    // how many writes have come back successfully.
    QList<qint64> majs;
    // Number of times the section asked for the whole sheet to be read again, as opposed to
    // receiving an updated job in majs.
    int relectures = 0;

    // The defaults describe the most common case: an estimated job seen by a manager who holds
    // voir_couts. Rights and management status are separate arguments because the section's
    // buttons depend on one or the other.
    explicit Essai(const QJsonObject &travail = travailCouts(false),
                   QJsonArray droits = {QStringLiteral("voir_couts")}, bool direction = true, bool bureau = false)
    {
        banc.connecte(utilisateur(7, {{QStringLiteral("droits"), droits}, {QStringLiteral("est_direction"), direction}}));
        // The order matters: the tests choose a person by index, and index 1 must be the id 4 they
        // expect in the request body.
        banc.serveur.route("GET", QStringLiteral("/api/v1/equipe/"),
                           ReponseScriptee::json(R"([{"id":3,"nom":"Leïla Gharbi"},{"id":4,"nom":"Mehdi Jaziri"}])"));
        // Every write gets the same estimated job in reply, whatever was sent. Time entry 32 and
        // expense 41 are thus still in the reply after a correction, which lets a test reopen the
        // same row and delete it.
        const QByteArray rendu = json(travailCouts(false));
        // The type is spelled out on the first pair alone; the list takes its element type from it
        // and the other braces convert to it. Ids 32 and 41 are those of the measured time and of
        // the expense in couts().
        for (const auto &[methode, chemin] : {std::pair<QByteArray, QString>{"POST", QStringLiteral("/api/v1/travaux/71/temps/")},
                                              {"PATCH", QStringLiteral("/api/v1/temps/32/")},
                                              {"DELETE", QStringLiteral("/api/v1/temps/32/")},
                                              {"POST", QStringLiteral("/api/v1/travaux/71/frais/")},
                                              {"PATCH", QStringLiteral("/api/v1/frais/41/")},
                                              {"DELETE", QStringLiteral("/api/v1/frais/41/")}})
            banc.serveur.route(methode, chemin, ReponseScriptee::json(rendu));
        // One machine with both costs filled in is enough for the machines form to load and be
        // saved unchanged.
        banc.serveur.route("GET", QStringLiteral("/api/v1/machines/"),
                           ReponseScriptee::json(R"([{"id":1,"nom":"Solvant 320","nom_court":"Solvant","cout_encre_m2":2.8,"cout_machine_m2":1.6}])"));
        banc.serveur.route("GET", QStringLiteral("/api/v1/admin/roles/"), ReponseScriptee::json("[]"));
        banc.serveur.route("GET", QStringLiteral("/api/v1/admin/parametres/"), ReponseScriptee::json("{}"));
        // The window and section come after the routes, so that a request sent as soon as they are
        // built already finds its answer.
        fenetre.emplace(bureau);
        // The update callback records the id and does nothing else: it does not pass the job back
        // to the section through maj(). A test that wants a refreshed section calls maj() itself.
        section = new SectionCoutDeRevient(
            banc.services(), modeles::Travail::json(travail), [this](const modeles::Travail &t) { majs.append(t.id); },
            [this]() -> QCoro::Task<> {
                ++relectures;
                // The co_return is what makes this lambda a coroutine. It ends at once, so the
                // section sees a reread that succeeds without waiting.
                co_return;
            });
        fenetre->poser(section);
    }

    ~Essai()
    {
        // The window goes first, and the section with its forms, so that no widget is left to
        // react to what arrives next.
        fenetre.reset();
        // Answers still on their way are let in while the server exists; otherwise they would turn
        // up during the destruction of the bench or in the next test.
        laisserArriverLesReponses(banc);
    }

    QStringList textes() const { return textesDe(section); }

    // Ouvre la catégorie et presse son bouton d'action.
    void action(const QString &categorie, const QString &libelle)
    {
        // basculer() toggles, so calling it on an open category would close it and hide the
        // button. The check lets a test call action() twice on the same category, as
        // formulaireMachines does.
        if (!section->ouverte(categorie))
            section->basculer(categorie);
        QAbstractButton *bouton = boutonVisible(section, libelle);
        // On failure QVERIFY2 leaves this helper, not the test that called it. The test goes on,
        // and stops at its own check of the form.
        QVERIFY2(bouton, qPrintable(libelle));
        QTest::mouseClick(bouton, Qt::LeftButton);
    }

    // Clique la ligne de ce libellé dans une catégorie ouverte.
    void ligne(const QString &categorie, const QString &libelle)
    {
        if (!section->ouverte(categorie))
            section->basculer(categorie);
        // Editable rows share one object name and are told apart by their accessible name, which
        // is the row's label. The visibility test leaves out rows that exist but are not on
        // screen.
        for (QFrame *l : section->findChildren<QFrame *>(QStringLiteral("ligneModifiable")))
            if (l->accessibleName() == libelle && l->isVisible()) {
                QTest::mouseClick(l, Qt::LeftButton);
                // One click is enough: leaving here avoids going on through a list of rows that
                // the click may have changed, and keeps QFAIL for the case where no row matched.
                return;
            }
        QFAIL(qPrintable(libelle));
    }

    // Waits for a sheet to open in the window and to hold a form of type F. Returns null if none
    // comes in time, so callers check the pointer before using it.
    template<typename F>
    F *formulaire()
    {
        F *f = nullptr;
        // QVERIFY expands to a plain return, which a function returning F* does not accept; the
        // lambda returning void gives it a place to return from. The condition also fills f, so
        // the search that succeeds is the one whose result is kept.
        [&] { QVERIFY(attendreQue([&] { return fenetre->feuille() && (f = fenetre->feuille()->findChild<F *>()); })); }();
        return f;
    }

    // Gives the first request received with this method, not the latest: a test that sent two
    // POSTs would see the first twice. Null means that none was sent, which the refusal tests rely
    // on.
    const RequeteRecue *envoi(const QByteArray &methode) const
    {
        for (const RequeteRecue &r : banc.serveur.requetes())
            if (r.methode == methode)
                return &r;
        return nullptr;
    }
};

void choisirPersonne(FormulaireTemps *f, int index)
{
    // The team comes from the server, so the index means nothing until the answer is in.
    QVERIFY(attendreQue([f] { return f->equipe().has_value(); }));
    f->listePersonnes()->setCurrentIndex(index);
    // In Qt, setCurrentIndex() does not emit activated(), which is reserved for a choice made by
    // the user. It is emitted by hand so that the form reacts as it would to a real choice.
    Q_EMIT f->listePersonnes()->activated(index);
}

// Replaces the content with real key presses, so the field's validation and edit signals run as
// they do for a user; setText() would skip part of that. An empty text simply leaves the field
// cleared.
void taper(QLineEdit *ligne, const QString &texte)
{
    ligne->setFocus();
    ligne->selectAll();
    QTest::keyClick(ligne, Qt::Key_Backspace);
    QTest::keyClicks(ligne, texte);
}

} // namespace

// Each test builds its own Essai, so no server, window or counter passes from one to the next and
// they can be run singly. A slot ending in _data supplies the rows for the test of the same name.
class TestCoutsSection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once before the first test, when the application object exists, so all
    // the widgets are created with the theme in place.
    void initTestCase() { appliquerTheme(*qApp); }

    // Toutes catégories ouvertes, ce qu'un travail estimé montre, dans l'ordre.
    void chiffresEstimes()
    {
        Essai essai;
        // Categories start closed, so a single basculer() on each one opens it.
        for (const char *c : {"matieres", "impression", "main_oeuvre_prevue", "main_oeuvre", "sous_traitance", "frais"})
            essai.section->basculer(QString::fromLatin1(c));
        // The whole list is compared, so an extra, missing or misplaced text fails the test too.
        // Points to keep in mind: the ▲ follows "complet" and not the list of missing costs, hence
        // none on Sous-traitance; 0.125 is shown rounded as 0,13; a time entry with neither person
        // nor role shows "?"; the entries without a matching cost line show "coût manquant"; and
        // the cost missing for the Impression role is not listed, since actual labour does not
        // count in an estimate.
        const QStringList attendus{
            QStringLiteral("coût de revient"),
            QStringLiteral("Prix de revient estimé (incomplet)"), QStringLiteral("812,4 DT HT"),
            QStringLiteral("Marge"), QStringLiteral("387,6 DT HT · 32,3 %"),
            QStringLiteral("Devis 1 200 DT HT − prix de revient estimé."),
            QStringLiteral("Prix conseillé"), QStringLiteral("1 462,32 DT HT"),
            QStringLiteral("Prix de revient estimé × 1,8 (coefficient du type de travail), soit 44,4 % de marge visée ; "
                           "estimation incomplète."),
            QStringLiteral("Matières"), QStringLiteral("136 DT HT ▲"),
            QStringLiteral("Bâche"), QStringLiteral("12,5 ml · Bâche 510 g"), QStringLiteral("100 DT HT"),
            QStringLiteral("Plaque d’accueil"), QStringLiteral("3 plaques · 12 DT/plaque"), QStringLiteral("36 DT HT"),
            QStringLiteral("Encre et machine"), QStringLiteral("0 DT HT ▲"), QStringLiteral("Rien pour le moment."),
            QStringLiteral("Coûts au m² des machines"),
            QStringLiteral("Main-d’œuvre prévue"), QStringLiteral("42 DT HT ▲"),
            QStringLiteral("Infographie"), QStringLiteral("1 h 30 · 6 min/m²"), QStringLiteral("42 DT HT"),
            QStringLiteral("Temps standards et coefficients"),
            QStringLiteral("Temps déjà passés"), QStringLiteral("42 DT HT ▲"),
            QStringLiteral("Infographie · Leïla Gharbi"), QStringLiteral("1 h 30 · Maquette"), QStringLiteral("42 DT HT"),
            QStringLiteral("Impression · Impression"), QStringLiteral("50 min mesurées · chrono"), QStringLiteral("coût manquant"),
            QStringLiteral("Autre · ?"), QStringLiteral("5 min"), QStringLiteral("coût manquant"),
            QStringLiteral("Ajouter du temps"),
            QStringLiteral("Sous-traitance"), QStringLiteral("40 DT HT"),
            QStringLiteral("Lettres découpées"), QStringLiteral("Atelier Nord · pièce entière"), QStringLiteral("40 DT HT"),
            QStringLiteral("Frais divers"), QStringLiteral("18,5 DT HT"),
            QStringLiteral("Location nacelle"), QStringLiteral("0,13 DT HT"),
            QStringLiteral("Ajouter un frais"),
            QStringLiteral("▲ À renseigner : coût de Dibond, coûts au m² de UV, coût horaire de l’étape Pose, "
                           "sous-traitance de « Lettres »."),
            QStringLiteral("Estimé d’après les éléments ; le réel remplace l’estimé dès le début de l’impression."),
        };
        QCOMPARE(essai.textes(), attendus);
    }

    // Sur la base réelle : ni prix conseillé ni main-d'œuvre prévue, l'estimé de départ noté ;
    // sans élément sous-traité, pas de sous-traitance.
    void chiffresReels()
    {
        // The real total carries no "complet" key, and the title is expected without
        // "(incomplet)": an absent key counts as complete.
        Essai essai(travailCouts(true, false));
        const QStringList textes = essai.textes();
        // No category is opened here, so these are the texts visible from the start. contains()
        // compares whole strings, so "Main-d’œuvre" cannot be satisfied by "Main-d’œuvre prévue".
        // The missing subcontracting cost is still listed although its category is not shown.
        for (const QString &attendu :
             {QStringLiteral("Prix de revient réel"), QStringLiteral("950,2 DT HT"),
              QStringLiteral("Facture 1 200 DT HT − prix de revient réel."), QStringLiteral("Estimé au départ : 812,4 DT HT."),
              QStringLiteral("Main-d’œuvre"),
              QStringLiteral("▲ À renseigner : coût de Dibond, coût horaire du rôle Impression, sous-traitance de « Lettres »."),
              QStringLiteral("Réel : sorties de stock, surfaces imprimées, temps mesurés ou saisis.")})
            QVERIFY2(textes.contains(attendu), qPrintable(attendu));
        // "Rien pour le moment." belongs to an open category without lines; with everything closed
        // it must not show, even though the real impression cost is empty.
        for (const QString &absent : {QStringLiteral("Prix conseillé"), QStringLiteral("Main-d’œuvre prévue"),
                                      QStringLiteral("Temps déjà passés"), QStringLiteral("Sous-traitance"),
                                      QStringLiteral("Rien pour le moment.")})
            QVERIFY2(!textes.contains(absent), qPrintable(absent));
    }

    // Sans « total », la base estimée à 0, sans « (incomplet) ».
    void sansTotal()
    {
        QJsonObject c = couts(false);
        c.remove(QStringLiteral("total"));
        Essai essai(travailJson(idTravail, {{QStringLiteral("couts"), c}}));
        const QStringList textes = essai.textes();
        // Index 0 is the section's title; the two texts after it are the label and the amount.
        QCOMPARE(textes.mid(1, 2), (QStringList{QStringLiteral("Prix de revient estimé"), QStringLiteral("0 DT HT")}));
    }

    // The first three columns set the scene, the last two say which buttons are expected. The
    // machines button follows voir_couts. The settings button follows management status, and goes
    // away on the real base because the category that holds it, planned labour, is not shown
    // there.
    void droits_data()
    {
        QTest::addColumn<bool>("voirCouts");
        QTest::addColumn<bool>("direction");
        QTest::addColumn<bool>("reel");
        QTest::addColumn<bool>("machines");
        QTest::addColumn<bool>("reglages");
        QTest::newRow("coûts et direction") << true << true << false << true << true;
        QTest::newRow("coûts seuls") << true << false << false << true << false;
        QTest::newRow("direction seule") << false << true << false << false << true;
        QTest::newRow("base réelle") << true << true << true << true << false;
    }

    void droits()
    {
        QFETCH(bool, voirCouts);
        QFETCH(bool, direction);
        QFETCH(bool, reel);
        QFETCH(bool, machines);
        QFETCH(bool, reglages);
        QJsonArray droits;
        if (voirCouts)
            droits.append(QStringLiteral("voir_couts"));
        Essai essai(travailCouts(reel), droits, direction);
        // On the real base main_oeuvre_prevue is not displayed; toggling it is still accepted and
        // must not bring its button out.
        for (const char *c : {"impression", "main_oeuvre_prevue"})
            essai.section->basculer(QString::fromLatin1(c));
        // Comparing with the expected boolean checks both directions: the button present when
        // allowed, and absent when not.
        QCOMPARE(boutonVisible(essai.section, QStringLiteral("Coûts au m² des machines")) != nullptr, machines);
        QCOMPARE(boutonVisible(essai.section, QStringLiteral("Temps standards et coefficients")) != nullptr, reglages);
        // Ajouter du temps et un frais reste offert à qui voit la section.
        essai.section->basculer(QStringLiteral("frais"));
        QVERIFY(boutonVisible(essai.section, QStringLiteral("Ajouter un frais")));
    }

    // Les catégories se ferment au départ et gardent leur ouverture quand la fiche redonne le travail.
    void ouvertureGardee()
    {
        Essai essai;
        QVERIFY(!boutonVisible(essai.section, QStringLiteral("Ajouter un frais")));
        // This test goes through a real click on the header, where the others call basculer()
        // directly, so it also covers the link between the two.
        QWidget *entete = essai.section->findChild<QWidget *>(QStringLiteral("categorie_frais"))->findChild<QWidget *>(QStringLiteral("entete"));
        QTest::mouseClick(entete, Qt::LeftButton);
        QVERIFY(boutonVisible(essai.section, QStringLiteral("Ajouter un frais")));
        // The new job is on the other base, so the section really has different content to show.
        // The open state has to be kept by category name and not by widget.
        essai.section->maj(modeles::Travail::json(travailCouts(true)));
        // Lets the events posted by the update run before visibility is checked.
        QCoreApplication::processEvents();
        QVERIFY(essai.section->ouverte(QStringLiteral("frais")));
        QVERIFY(boutonVisible(essai.section, QStringLiteral("Ajouter un frais")));
        // The update must not open anything either: a category that was closed stays closed and
        // its rows stay out of the visible texts.
        QVERIFY(!essai.section->ouverte(QStringLiteral("matieres")));
        QVERIFY(!essai.textes().contains(QStringLiteral("Bâche")));
    }

    // Several statuses can lead to one step, as brief and bat_client do, and a status that matches
    // no production step, such as a_facturer, falls back on autre.
    void etapeDevinee_data()
    {
        QTest::addColumn<QString>("statut");
        QTest::addColumn<QString>("etape");
        QTest::newRow("brief") << QStringLiteral("brief") << QStringLiteral("infographie");
        QTest::newRow("bat client") << QStringLiteral("bat_client") << QStringLiteral("infographie");
        QTest::newRow("prêt") << QStringLiteral("pret_impression") << QStringLiteral("impression");
        QTest::newRow("finition") << QStringLiteral("finition") << QStringLiteral("finition");
        QTest::newRow("pose") << QStringLiteral("pose_en_cours") << QStringLiteral("pose");
        QTest::newRow("à facturer") << QStringLiteral("a_facturer") << QStringLiteral("autre");
    }

    // Un nouveau temps part sur l'étape que suggère le statut, la puce de cette étape choisie.
    void etapeDevinee()
    {
        QFETCH(QString, statut);
        QFETCH(QString, etape);
        QJsonObject t = travailCouts(false);
        t.insert(QStringLiteral("statut"), statut);
        Essai essai(t);
        essai.action(QStringLiteral("main_oeuvre"), QStringLiteral("Ajouter du temps"));
        FormulaireTemps *f = essai.formulaire<FormulaireTemps>();
        QVERIFY(f);
        QCOMPARE(f->etape(), etape);
        // The chip is checked apart from the value: the list must hold this step and no other, so
        // that what is seen and what would be sent agree.
        QCOMPARE(f->etapes()->choisis(), QList<QString>{etape});
    }

    // Minutes are hours × 60 rounded to the nearest: 0.125 h is 7.5 and gives 8, 0.005 h is 0.3
    // and gives 0. In refused rows the −1 is a filler that the test does not read.
    void nouveauTemps_data()
    {
        QTest::addColumn<bool>("personne");
        QTest::addColumn<QString>("duree");
        QTest::addColumn<QString>("aide");
        QTest::addColumn<qint64>("minutes");
        QTest::addColumn<QString>("refus");
        const QString exemple = QStringLiteral("Ex. : 1,5 pour 1 h 30");
        const QString refusDuree = QStringLiteral("Indiquez la durée en heures (ex. 1,5 pour 1 h 30).");
        QTest::newRow("1,5") << true << QStringLiteral("1,5") << QStringLiteral("Soit 1 h 30") << qint64(90) << QString();
        QTest::newRow("0,75") << true << QStringLiteral("0,75") << QStringLiteral("Soit 45 min") << qint64(45) << QString();
        QTest::newRow("demi-minute") << true << QStringLiteral("0,125") << QStringLiteral("Soit 8 min") << qint64(8) << QString();
        // This entry is accepted with 0 minutes while a typed "0" is refused: the check bears on
        // the hours typed, not on the rounded minutes.
        QTest::newRow("sous la demi-minute") << true << QStringLiteral("0,005") << QStringLiteral("Soit 0 min") << qint64(0) << QString();
        QTest::newRow("point et blancs") << true << QStringLiteral(" 2.25 ") << QStringLiteral("Soit 2 h 15") << qint64(135) << QString();
        QTest::newRow("vide") << true << QString() << exemple << qint64(-1) << refusDuree;
        QTest::newRow("zéro") << true << QStringLiteral("0") << exemple << qint64(-1) << refusDuree;
        QTest::newRow("négatif") << true << QStringLiteral("-1") << exemple << qint64(-1) << refusDuree;
        QTest::newRow("mot") << true << QStringLiteral("une heure") << exemple << qint64(-1) << refusDuree;
        // With both missing, the message about the person is expected, which fixes the order of
        // the checks.
        QTest::newRow("ni personne ni durée") << false << QString() << exemple << qint64(-1)
                                              << QStringLiteral("Choisissez la personne.");
    }

    void nouveauTemps()
    {
        QFETCH(bool, personne);
        QFETCH(QString, duree);
        QFETCH(QString, aide);
        QFETCH(qint64, minutes);
        QFETCH(QString, refus);
        Essai essai;
        essai.action(QStringLiteral("main_oeuvre"), QStringLiteral("Ajouter du temps"));
        FormulaireTemps *f = essai.formulaire<FormulaireTemps>();
        QVERIFY(f);
        QVERIFY(libellesDe(*f).contains(QStringLiteral("temps passé")));
        // A new entry has nothing to delete yet; the accessor gives null in that case.
        QVERIFY(!f->boutonSupprimer());
        if (personne)
            choisirPersonne(f, 1);
        taper(f->heures()->ligne(), duree);
        // The blanks around the note are there to be trimmed: the body is expected with "Reprise".
        QTest::keyClicks(f->note(), QStringLiteral(" Reprise "));
        // Read before the form is submitted: the hint must follow the typing. When the input
        // cannot be used it goes back to the example.
        QCOMPARE(f->heures()->decoration()->aide()->text(), aide);
        QTest::mouseClick(f->formulaire()->boutonPrincipal(), Qt::LeftButton);
        if (!refus.isEmpty()) {
            // A refusal is decided in the form: the message is there right after the click, no
            // request has left, and the sheet stays open for the user to correct the entry.
            QCOMPARE(essai.fenetre->message(), refus);
            QVERIFY(essai.fenetre->messageErreur());
            QVERIFY(!essai.envoi("POST"));
            QVERIFY(essai.fenetre->feuille());
            return;
        }
        QVERIFY(attendreQue([&] { return !essai.majs.isEmpty(); }));
        const RequeteRecue *envoi = essai.envoi("POST");
        QVERIFY(envoi);
        QCOMPARE(envoi->chemin, QStringLiteral("/api/v1/travaux/71/temps/"));
        // The body is compared byte for byte, so the order of the keys and the compact form count.
        // The step comes from the brief status and person 4 from index 1 of the team.
        QCOMPARE(envoi->corps,
                 QStringLiteral(R"({"etape":"infographie","personne":4,"minutes":%1,"note":"Reprise"})").arg(minutes).toUtf8());
        QCOMPARE(essai.fenetre->message(), QStringLiteral("Temps enregistré."));
        QCOMPARE(essai.majs, QList<qint64>{idTravail});
        // The sheet may close a little after the callback has run, hence a second wait.
        QVERIFY(attendreQue([&] { return !essai.fenetre->feuille(); }));
    }

    // Un temps mesuré de 50 minutes s'ouvre sur 0,83 h et repart à 50 minutes ; sa personne
    // (il n'a qu'un rôle) est à choisir. Puis sa suppression, sans confirmation.
    void correctionEtSuppression()
    {
        Essai essai;
        essai.ligne(QStringLiteral("main_oeuvre"), QStringLiteral("Impression · Impression"));
        FormulaireTemps *f = essai.formulaire<FormulaireTemps>();
        QVERIFY(f);
        const QStringList textes = libellesDe(*f);
        QVERIFY(textes.contains(QStringLiteral("corriger le temps")));
        QVERIFY(textes.contains(QStringLiteral("Mesuré automatiquement (chrono) : corrigez-le si besoin (pauses…).")));
        // 50 / 60 is 0.8333, shown as 0,83. Sent back untouched it must give 50 again: 0.83 × 60 =
        // 49.8, rounded to 50. Opening and saving an entry therefore does not shift it.
        QCOMPARE(f->heures()->texte(), QStringLiteral("0,83"));
        QCOMPARE(f->etape(), QStringLiteral("impression"));
        QCOMPARE(f->note()->text(), QStringLiteral("chrono"));
        // Without this wait the index of −1 could merely mean that the list is still empty. Once
        // the team is loaded, it shows that no one was preselected for an entry that has just a
        // role.
        QVERIFY(attendreQue([f] { return f->equipe().has_value(); }));
        QCOMPARE(f->listePersonnes()->currentIndex(), -1);
        QTest::mouseClick(f->formulaire()->boutonPrincipal(), Qt::LeftButton);
        QCOMPARE(essai.fenetre->message(), QStringLiteral("Choisissez la personne."));
        choisirPersonne(f, 1);
        QTest::mouseClick(f->formulaire()->boutonPrincipal(), Qt::LeftButton);
        QVERIFY(attendreQue([&] { return essai.majs.size() == 1; }));
        QCOMPARE(essai.envoi("PATCH")->chemin, QStringLiteral("/api/v1/temps/32/"));
        QCOMPARE(essai.envoi("PATCH")->corps, QByteArray(R"({"etape":"impression","personne":4,"minutes":50,"note":"chrono"})"));
        // The first sheet must be gone before the row is clicked again, or formulaire() could
        // return the old form.
        QVERIFY(attendreQue([&] { return !essai.fenetre->feuille(); }));

        essai.ligne(QStringLiteral("main_oeuvre"), QStringLiteral("Impression · Impression"));
        f = essai.formulaire<FormulaireTemps>();
        QVERIFY(f && f->boutonSupprimer());
        QTest::mouseClick(f->boutonSupprimer(), Qt::LeftButton);
        // A single click has been made since the form opened, so reaching a second update shows
        // that no confirmation stands in between.
        QVERIFY(attendreQue([&] { return essai.majs.size() == 2; }));
        QCOMPARE(essai.envoi("DELETE")->chemin, QStringLiteral("/api/v1/temps/32/"));
        QCOMPARE(essai.fenetre->message(), QStringLiteral("Temps supprimé."));
    }

    // Un refus du serveur laisse le formulaire ouvert avec sa saisie, le bouton rendu.
    void tempsRefuse()
    {
        Essai essai;
        // Replaces the successful answer set by Essai, so it has to come after the scene is built
        // and before the form is sent.
        essai.banc.serveur.route("POST", QStringLiteral("/api/v1/travaux/71/temps/"),
                                 ReponseScriptee::json(R"({"detail":"Travail clos."})", 400));
        essai.action(QStringLiteral("main_oeuvre"), QStringLiteral("Ajouter du temps"));
        FormulaireTemps *f = essai.formulaire<FormulaireTemps>();
        QVERIFY(f);
        choisirPersonne(f, 0);
        taper(f->heures()->ligne(), QStringLiteral("2"));
        QTest::mouseClick(f->formulaire()->boutonPrincipal(), Qt::LeftButton);
        QVERIFY(attendreQue([&] { return essai.fenetre->message() == QStringLiteral("Travail clos."); }));
        // The button may become usable again after the message appears, so it is waited for and
        // not checked at once.
        QVERIFY(attendreQue([f] { return f->formulaire()->boutonPrincipal()->isEnabled(); }));
        QCOMPARE(f->heures()->texte(), QStringLiteral("2"));
        QVERIFY(essai.fenetre->feuille());
        // An error answer carries no job, so the update callback must not have run.
        QVERIFY(essai.majs.isEmpty());
    }

    // Unlike a duration, an amount of 0 is accepted. Amounts leave as strings with three decimals,
    // 12,5 becoming "12.500", and the label is trimmed and given a capital, " transport " becoming
    // "Transport". Refused rows leave the body empty, as nothing is sent.
    void nouveauFrais_data()
    {
        QTest::addColumn<QString>("libelle");
        QTest::addColumn<QString>("montant");
        QTest::addColumn<QByteArray>("corps");
        QTest::addColumn<QString>("refus");
        QTest::newRow("zéro accepté") << QStringLiteral("Transport") << QStringLiteral("0")
                                      << QByteArray(R"({"libelle":"Transport","montant_ht":"0.000"})") << QString();
        QTest::newRow("virgule") << QStringLiteral(" transport ") << QStringLiteral("12,5")
                                 << QByteArray(R"({"libelle":"Transport","montant_ht":"12.500"})") << QString();
        QTest::newRow("libellé de blancs") << QStringLiteral("   ") << QStringLiteral("5") << QByteArray()
                                           << QStringLiteral("Indiquez le libellé du frais.");
        QTest::newRow("négatif") << QStringLiteral("Transport") << QStringLiteral("-5") << QByteArray()
                                 << QStringLiteral("Indiquez le montant HT.");
        QTest::newRow("vide") << QStringLiteral("Transport") << QString() << QByteArray() << QStringLiteral("Indiquez le montant HT.");
    }

    void nouveauFrais()
    {
        QFETCH(QString, libelle);
        QFETCH(QString, montant);
        QFETCH(QByteArray, corps);
        QFETCH(QString, refus);
        Essai essai;
        essai.action(QStringLiteral("frais"), QStringLiteral("Ajouter un frais"));
        FormulaireFrais *f = essai.formulaire<FormulaireFrais>();
        QVERIFY(f);
        QVERIFY(libellesDe(*f).contains(QStringLiteral("frais divers")));
        QTest::keyClicks(f->libelle(), libelle);
        taper(f->montant()->ligne(), montant);
        QTest::mouseClick(f->formulaire()->boutonPrincipal(), Qt::LeftButton);
        // The refusal is shown right after the click, so the absence of a POST can be checked
        // without waiting.
        if (!refus.isEmpty()) {
            QCOMPARE(essai.fenetre->message(), refus);
            QVERIFY(!essai.envoi("POST"));
            return;
        }
        // The update callback runs after the server has answered, so from here on the POST is
        // known to have been received and envoi() is not null.
        QVERIFY(attendreQue([&] { return !essai.majs.isEmpty(); }));
        QCOMPARE(essai.envoi("POST")->chemin, QStringLiteral("/api/v1/travaux/71/frais/"));
        QCOMPARE(essai.envoi("POST")->corps, corps);
        QCOMPARE(essai.fenetre->message(), QStringLiteral("Frais enregistré."));
    }

    // Un frais de 0,125 s'ouvre entier et repart tel quel ; puis sa suppression.
    void fraisExistant()
    {
        Essai essai;
        essai.ligne(QStringLiteral("frais"), QStringLiteral("Location nacelle"));
        FormulaireFrais *f = essai.formulaire<FormulaireFrais>();
        QVERIFY(f);
        QVERIFY(libellesDe(*f).contains(QStringLiteral("modifier le frais")));
        // The row shows 0,13 but the form must show all three decimals. Had it taken the rounded
        // figure, saving without a change would have turned 0.125 into 0.130.
        QCOMPARE(f->montant()->texte(), QStringLiteral("0,125"));
        QTest::mouseClick(f->formulaire()->boutonPrincipal(), Qt::LeftButton);
        QVERIFY(attendreQue([&] { return essai.majs.size() == 1; }));
        QCOMPARE(essai.envoi("PATCH")->chemin, QStringLiteral("/api/v1/frais/41/"));
        QCOMPARE(essai.envoi("PATCH")->corps, QByteArray(R"({"libelle":"Location nacelle","montant_ht":"0.125"})"));
        // As for time entries, the sheet has to close before the same row is opened again.
        QVERIFY(attendreQue([&] { return !essai.fenetre->feuille(); }));
        essai.ligne(QStringLiteral("frais"), QStringLiteral("Location nacelle"));
        f = essai.formulaire<FormulaireFrais>();
        QVERIFY(f);
        QTest::mouseClick(f->boutonSupprimer(), Qt::LeftButton);
        QVERIFY(attendreQue([&] { return essai.majs.size() == 2; }));
        QCOMPARE(essai.envoi("DELETE")->chemin, QStringLiteral("/api/v1/frais/41/"));
        QCOMPARE(essai.fenetre->message(), QStringLiteral("Frais supprimé."));
    }

    // Le formulaire des machines enregistré sans changement n'envoie rien et relit la fiche ;
    // annulé, il ne la relit pas.
    void formulaireMachines()
    {
        Essai essai;
        essai.action(QStringLiteral("impression"), QStringLiteral("Coûts au m² des machines"));
        FormulaireCoutsMachines *f = essai.formulaire<FormulaireCoutsMachines>();
        QVERIFY(f);
        // The machines are loaded by the form itself; the buttons are pressed once they are there,
        // so that saving works on a real list.
        QVERIFY(attendreQue([f] { return f->editeur()->machines().has_value(); }));
        QVERIFY(libellesDe(*f).contains(QStringLiteral("coûts des machines")));
        QTest::mouseClick(boutonVisible(f, QStringLiteral("Annuler")), Qt::LeftButton);
        QVERIFY(attendreQue([&] { return !essai.fenetre->feuille(); }));
        // Checked once the sheet has closed, when a reread caused by cancelling would have been
        // asked for.
        QCOMPARE(essai.relectures, 0);

        essai.action(QStringLiteral("impression"), QStringLiteral("Coûts au m² des machines"));
        f = essai.formulaire<FormulaireCoutsMachines>();
        QVERIFY(f);
        QVERIFY(attendreQue([f] { return f->editeur()->machines().has_value(); }));
        QTest::mouseClick(boutonVisible(f, QStringLiteral("Enregistrer")), Qt::LeftButton);
        // The reread follows the act of saving and not the presence of changes: it is expected
        // here although no PATCH was sent.
        QVERIFY(attendreQue([&] { return essai.relectures == 1; }));
        QCOMPARE(essai.fenetre->message(), QStringLiteral("Coûts des machines enregistrés."));
        QVERIFY(!essai.envoi("PATCH"));
    }

    // La direction ouvre l'administration sur les coûts ; la page fermée, la fiche se relit.
    void pageDesReglages()
    {
        // This is the one test that passes true for bureau; the settings are then looked for as a
        // page under the window's navigator and not in a sheet.
        Essai essai(travailCouts(false), {QStringLiteral("voir_couts")}, true, true);
        essai.action(QStringLiteral("main_oeuvre_prevue"), QStringLiteral("Temps standards et coefficients"));
        EcranAdministration *ecran = nullptr;
        // The assignment inside the condition is intended: it keeps the screen found by the last
        // attempt for the checks that follow.
        QVERIFY(attendreQue([&] { return (ecran = essai.fenetre->navigateur->findChild<EcranAdministration *>()); }));
        QVERIFY(!ecran->integre());
        QCOMPARE(ecran->vue(), VueAdmin::couts);
        // The cast gives null for any other class, so this checks the view really built, beyond
        // the value announced by vue().
        QVERIFY(qobject_cast<ReglagesCouts *>(ecran->vueCourante()));
        // Opening the page must not trigger the reread; costs may change while it is open, so the
        // sheet is read again when it closes.
        QCOMPARE(essai.relectures, 0);
        Navigateur::fermer(ecran);
        QVERIFY(attendreQue([&] { return essai.relectures == 1; }));
    }
};

// Supplies main() with the application object that widgets need. The .moc file has to be included
// after the class because a Q_OBJECT class declared in a .cpp has no header through which its
// generated code could be compiled.
QTEST_MAIN(TestCoutsSection)
#include "tst_couts_section.moc"
