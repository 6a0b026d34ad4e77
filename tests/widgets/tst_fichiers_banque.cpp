// La section des fichiers d'une fiche de banque, hors écran contre le serveur de test : ce
// qu'elle montre par droit et par fichier, l'envoi d'un fichier choisi (extension, type,
// taille, échecs), l'ouverture d'un document reçu, le renommage, le changement de type et la
// suppression par le petit formulaire.

#include "widgets/fichiers_banque.h"

#include "api/modeles/magasins.h"
#include "theme.h"
#include "widgets/champs.h"
#include "widgets/chrome.h"
#include "widgets/image_protegee.h"

#include "support/fenetre_essai.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using modeles::Magasin;
using test::attendreQue;
using test::Banc;
using test::Fenetre;
using test::ReponseScriptee;

namespace {

// Drives the file section of a bank record against a scripted server, checking both what the
// widgets show and what reaches the server. A test builds an Essai from a list of JSON files,
// scripts the server's reply, acts on the section, then polls with attendreQue because replies
// arrive through the event loop. The section calls the operations that Essai gives it; a returned
// record goes through remplacer, which stores it in remplaces and hands its file list back to the
// section. An empty remplaces therefore proves that the host's record was left alone. Replies,
// picker choices and launcher answers have to be set before the click that uses them.
const QString cheminEnvoi = QStringLiteral("/api/v1/magasins/5/fichiers/");

// The url is built from nomFichier, so "tg.pdf" is served at /media/magasins/tg.pdf. A test whose
// file name holds slashes or is empty has to overwrite the url, as ouverture does. With nom and
// libelle left out, the section must fall back on the file name and on its own wording for the
// type.
QJsonObject fichierJson(qint64 id, const QString &type, const QString &nomFichier, const QString &nom = {},
                        bool image = false, const QString &libelle = {})
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("type"), type},
            {QStringLiteral("type_libelle"), libelle},
            {QStringLiteral("nom"), nom},
            {QStringLiteral("nom_fichier"), nomFichier},
            {QStringLiteral("est_image"), image},
            {QStringLiteral("url"), QStringLiteral("/media/magasins/%1").arg(nomFichier)}};
}

// The id 5 matches the one in cheminEnvoi. The same shape serves as the starting record and as the
// server's reply, which carries the whole record with its full file list and not just the file
// that changed.
QJsonObject magasinJson(const QJsonArray &fichiers)
{
    return {{QStringLiteral("id"), 5},
            {QStringLiteral("enseigne"), QStringLiteral("Carrefour")},
            {QStringLiteral("nom"), QStringLiteral("La Marsa")},
            {QStringLiteral("fichiers"), fichiers}};
}

// Going through Magasin::json gives the section its first list by the same parsing as the record
// type uses for JSON, so the tests need not fill the structure by hand.
QList<modeles::FichierVehicule> fichiers(const QJsonArray &liste)
{
    return Magasin::json(magasinJson(liste)).fichiers;
}

// Une section posée comme la fiche du magasin la pose : chaque fiche rendue remplace celle
// que l'hôte tient, qui redonne sa liste à la section.
struct Essai {
    // Members are destroyed in reverse order, so the window goes before the bench whose services
    // and orvane the section's operations point into. Keep banc first.
    Banc banc;
    Fenetre fenetre;
    // A QPointer does not own the section and turns null when the section is destroyed; remplacer
    // tests it for that reason.
    QPointer<SectionFichiersBanque> section;
    // Records received by remplacer, in order of arrival. Tests read its size as the number of
    // times the host's record was replaced.
    QList<Magasin> remplaces;

    // With gerer false the section is the one a read-only user gets. The remplacer lambda captures
    // this, so an Essai must stay at the address where it was built for as long as the section can
    // call it.
    explicit Essai(const QJsonArray &liste = {}, bool gerer = true)
    {
        // The lambdas copy this pointer because the local variable ends with the constructor; the
        // object it points to lives on in banc.
        Orvane *orvane = &banc.orvane;
        OperationsFichiers<Magasin> operations{
            .ajouter = [orvane](QByteArray octets, QString nom,
                                QString type) { return orvane->ajouterFichierMagasin(5, octets, nom, type); },
            .modifier = [orvane](qint64 id, Corps corps) { return orvane->modifierFichierMagasin(id, corps); },
            .supprimer = [orvane](qint64 id) { return orvane->supprimerFichierMagasin(id); },
            .remplacer =
                [this](const Magasin &m) {
                    // Recorded before the section is looked at, so a replacement counts even if
                    // the section has gone. The call that follows passes the new files with the
                    // right the section already holds: a reply changes the list, never the right.
                    remplaces.append(m);
                    if (section)
                        section->definir(m.fichiers, section->gerer());
                },
        };
        // The operations are moved in, so the local variable must not be used afterwards. The
        // picker title given here is the one that envoi expects to find in the recorded opening.
        section = new SectionFichiersBanque(banc.services(),
                                            {.fichiers = fichiers(liste),
                                             .gerer = gerer,
                                             .titreSelecteur = QStringLiteral("Photo, gabarit ou document du magasin")},
                                            std::move(operations));
        fenetre.poser(section);
    }

    // The list in apres is the store's full list once the upload is done. Only the POST route is
    // scripted here, so a test that edits, deletes or downloads sets its own route.
    void repondreEnvoi(const QJsonArray &apres, int statut = 201, int delai = 0)
    {
        ReponseScriptee r = ReponseScriptee::json(test::texteJson(magasinJson(apres)), statut);
        // The delay holds back the status, which keeps the upload in progress long enough for a
        // test to look at the busy state.
        r.delaiAvantStatutMs = delai;
        banc.serveur.route("POST", cheminEnvoi, r);
    }

    // Reads the text of the row labels, so it checks what is displayed and not the stored data.
    // Photos are not among the rows: the five files of affichage give four titles and one
    // thumbnail.
    QStringList titres() const
    {
        QStringList t;
        for (LigneFichier *l : section->lignes())
            t.append(l->titre()->text());
        return t;
    }

    // The form can sit in a sheet or in a dialog, so both are searched, the sheet first. Null
    // means that no form is open, and tests poll for it to learn that the form has closed. The
    // result is a plain QWidget, which callers cast back to FormulaireFichier.
    QWidget *formulaire() const
    {
        if (FeuilleModale *f = fenetre.feuille())
            return f->findChild<FormulaireFichier *>();
        if (DialogueFormulaire *d = fenetre.dialogue())
            return d->findChild<FormulaireFichier *>();
        return nullptr;
    }
};

// Visibility is tested as well as the object name, because a dialog that has been closed can
// remain a child of the window until it is deleted.
QDialog *dialogueOuvert(const QWidget *fenetre)
{
    for (QDialog *d : fenetre->findChildren<QDialog *>())
        if (d->objectName() == u"dialogueSuppression" && d->isVisible())
            return d;
    return nullptr;
}

} // namespace

// Qt Test runs the private slots in order of declaration and calls a test once for each row of the
// slot with the same name plus _data. Each test that needs a section builds its own Essai, so no
// server request or replaced record carries over from one row to the next.
class TestFichiersBanque : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the tests, so the widgets are built with the theme in place. The cast is
    // needed because instance() returns a QCoreApplication pointer.
    void initTestCase() { appliquerTheme(*qobject_cast<QApplication *>(QCoreApplication::instance())); }

    void typeEnvoi_data()
    {
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QString>("type"); // vide : refusé
        // Case is ignored and only the part after the last dot counts: "plan.v2.dxf" is judged on
        // dxf and gives gabarit. With nothing after the dot, as in "plan.", or with no dot at all,
        // the name is refused.
        QTest::newRow("PDF en capitales") << "plan.PDF" << "gabarit";
        QTest::newRow("JPEG en capitales") << "photo.JPEG" << "photo";
        QTest::newRow("tiff") << "scan.tiff" << "gabarit";
        QTest::newRow("zip") << "archive.zip" << "gabarit";
        QTest::newRow("webp") << "vitrine.webp" << "photo";
        QTest::newRow("deux points") << "plan.v2.dxf" << "gabarit";
        QTest::newRow("txt") << "notes.txt" << "";
        QTest::newRow("sans extension") << "notes" << "";
        QTest::newRow("point final") << "plan." << "";
    }
    void typeEnvoi()
    {
        QFETCH(QString, nom);
        QFETCH(QString, type);
        // A refused name yields an empty optional, which value_or turns into the empty string used
        // by the refusal rows.
        QCOMPARE(typeEnvoiFichier(nom).value_or(QString()), type);
    }

    // Ce que montre la section : titres, lignes grises, icônes, mur de photos, selon le droit.
    void affichage_data()
    {
        // These two rows also feed listeVide and photo, so a row added here runs in all three
        // tests.
        QTest::addColumn<bool>("gerer");
        QTest::newRow("qui peut gérer") << true;
        QTest::newRow("lecture seule") << false;
    }
    void affichage()
    {
        QFETCH(bool, gerer);
        // Each file stands for one case: no name and no label, both given, a name without a label,
        // a type the section has no wording for, and an image.
        Essai essai({fichierJson(1, QStringLiteral("gabarit"), QStringLiteral("tg.pdf")),
                     fichierJson(2, QStringLiteral("gabarit"), QStringLiteral("cp.ai"), QStringLiteral("CP promo"), false,
                                 QStringLiteral("Gabarit de découpe")),
                     fichierJson(3, QStringLiteral("autre"), QStringLiteral("devis.pdf"), QStringLiteral("Devis")),
                     fichierJson(4, QStringLiteral("plan"), QStringLiteral("plan.zip")),
                     fichierJson(5, QStringLiteral("photo"), QStringLiteral("entree.jpg"), QStringLiteral("Entrée"), true)},
                    gerer);
        SectionFichiersBanque *s = essai.section;
        QCOMPARE(essai.titres(), (QStringList{"tg.pdf", "CP promo", "Devis", "plan.zip"}));
        QStringList sous;
        QStringList icones;
        for (LigneFichier *l : s->lignes()) {
            sous.append(l->sousLigne()->text());
            icones.append(l->icone());
            // For a read-only user the button does not exist at all: the accessor returns null, it
            // is not merely hidden or disabled.
            QCOMPARE(l->boutonGerer() != nullptr, gerer);
        }
        // The file name follows the type only when a name has taken its place as title: "CP promo"
        // is followed by cp.ai, while tg.pdf is not repeated. A label from the server wins over
        // the local wording, and without one the type "plan" is shown as it stands.
        QCOMPARE(sous, (QStringList{"Gabarit", "Gabarit de découpe · cp.ai", "Autre document · devis.pdf", "plan"}));
        // The icon follows the type and not the extension: both gabarit files share one although
        // they are a pdf and an ai, while devis.pdf gets the other.
        QCOMPARE(icones, (QStringList{"architecture", "architecture", "description", "description"}));
        QCOMPARE(s->vignettes().size(), 1);
        // The thumbnail loads from the url field, while its accessible name comes from nom.
        QCOMPARE(s->vignettes().first()->image()->chemin(), QStringLiteral("/media/magasins/entree.jpg"));
        QCOMPARE(s->vignettes().first()->accessibleName(), QStringLiteral("Entrée"));
        QCOMPARE(s->vignettes().first()->size(), QSize(96, 96));
        QVERIFY(!s->ligneVide()->isVisible());
        QCOMPARE(s->ligneAide()->isVisible(), gerer);
        QCOMPARE(s->boutonAjouter()->isVisible(), gerer);
        QVERIFY(!s->progression()->isVisible());
    }

    void listeVide_data() { affichage_data(); }
    void listeVide()
    {
        QFETCH(bool, gerer);
        Essai essai({}, gerer);
        QVERIFY(essai.section->ligneVide()->isVisible());
        QCOMPARE(essai.section->ligneVide()->text(), QStringLiteral("Aucun gabarit ni photo."));
        QCOMPARE(essai.section->boutonAjouter()->isVisible(), gerer);
        // The help line stays hidden here even for a user who can manage, unlike in affichage, so
        // it depends on the list as well as on the right.
        QVERIFY(!essai.section->ligneAide()->isVisible());
        QVERIFY(essai.section->lignes().isEmpty());
    }

    // Un fichier accepté part en plusieurs parties sous son nom et son type ; la fiche rendue
    // remplace celle de l'hôte et la section montre sa liste.
    void envoi_data()
    {
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QString>("type");
        // The confirmation depends on the type sent: a photo gets its own wording, and a gabarit
        // gets the one for files.
        QTest::addColumn<QString>("message");
        QTest::newRow("pdf") << "plan.PDF" << "gabarit" << "Fichier ajouté.";
        QTest::newRow("jpeg") << "photo.JPEG" << "photo" << "Photo ajoutée.";
        QTest::newRow("zip") << "archive.zip" << "gabarit" << "Fichier ajouté.";
    }
    void envoi()
    {
        QFETCH(QString, nom);
        QFETCH(QString, type);
        QFETCH(QString, message);
        Essai essai;
        // The 300 ms delay leaves time to see the busy state; with an immediate reply the checks
        // on the button and the progress bar could come too late.
        essai.repondreEnvoi({fichierJson(9, type, nom)}, 201, 300);
        essai.banc.selecteurs.choisir(nom, QByteArrayLiteral("octets-du-fichier"));

        QTest::mouseClick(essai.section->boutonAjouter(), Qt::LeftButton);
        // Pendant l'envoi : bouton inactif, barre de progression.
        QVERIFY(attendreQue([&] { return essai.section->occupe(); }));
        QVERIFY(!essai.section->boutonAjouter()->isEnabled());
        QVERIFY(essai.section->progression()->isVisible());
        essai.section->choisirFichier(); // un second choix pendant l'envoi n'ouvre rien
        QVERIFY(attendreQue([&] { return essai.fenetre.message() == message; }));

        // A single opening, although choisirFichier was called again during the upload, shows that
        // the second call was ignored.
        QCOMPARE(essai.banc.selecteurs.ouvertures.size(), 1);
        QCOMPARE(essai.banc.selecteurs.ouvertures.first().titre, QStringLiteral("Photo, gabarit ou document du magasin"));
        // The picker is given no extension filter, so any file can be chosen; the refusal comes
        // after the choice, which is what refus covers.
        QVERIFY(essai.banc.selecteurs.ouvertures.first().extensions.isEmpty());
        QCOMPARE(essai.banc.serveur.requetes().size(), 1);
        const test::RequeteRecue requete = essai.banc.serveur.derniere();
        QCOMPARE(requete.chemin, cheminEnvoi);
        QMap<QString, test::PartieRecue> parties;
        // Indexed by part name, so the checks do not depend on the order in which the parts were
        // written.
        for (const test::PartieRecue &p : requete.parties())
            parties.insert(p.nom, p);
        QCOMPARE(parties.value(QStringLiteral("type")).contenu, type.toUtf8());
        // The name travels as the file name of the "fichier" part with its case kept, "plan.PDF"
        // and not "plan.pdf". There is no separate "nom" part, which is checked below.
        QCOMPARE(parties.value(QStringLiteral("fichier")).fichier.value_or(QString()), nom);
        QCOMPARE(parties.value(QStringLiteral("fichier")).contenu, QByteArrayLiteral("octets-du-fichier"));
        QVERIFY(!parties.contains(QStringLiteral("nom")));

        QCOMPARE(essai.remplaces.size(), 1);
        QCOMPARE(essai.section->fichiers().size(), 1);
        // Success has to release everything that the start of the upload locked: the busy flag,
        // the button and the progress bar.
        QVERIFY(!essai.section->occupe());
        QVERIFY(essai.section->boutonAjouter()->isEnabled());
        QVERIFY(!essai.section->progression()->isVisible());
    }

    // Rien ne part : extension refusée, fichier trop gros (jamais lu par le vrai sélecteur),
    // sélecteur en panne ou annulé.
    void refus_data()
    {
        QTest::addColumn<QString>("nom");
        QTest::addColumn<qint64>("taille");
        QTest::addColumn<bool>("panne");
        QTest::addColumn<QString>("message"); // vide : silence
        QTest::newRow("txt") << "notes.txt" << qint64(10) << false << texteFormatNonAccepte;
        QTest::newRow("sans extension") << "notes" << qint64(10) << false << texteFormatNonAccepte;
        // One byte over the limit, the smallest size that must be refused.
        QTest::newRow("trop volumineux") << "plan.pdf" << tailleMaxFichierBanque + 1 << false
                                         << QStringLiteral("Fichier trop volumineux.");
        QTest::newRow("panne du sélecteur") << "plan.pdf" << qint64(10) << true << texteErreurInconnue;
        // With an empty name the test never calls choisir, so the picker closes without a file.
        // This is the one row that expects no message.
        QTest::newRow("annulé") << "" << qint64(0) << false << "";
    }
    void refus()
    {
        QFETCH(QString, nom);
        QFETCH(qint64, taille);
        QFETCH(bool, panne);
        QFETCH(QString, message);
        Essai essai({fichierJson(1, QStringLiteral("gabarit"), QStringLiteral("tg.pdf"))});
        // The route would accept the upload. A file sent by mistake would thus succeed and show up
        // in the requests and in remplaces.
        essai.repondreEnvoi({});
        if (!nom.isEmpty())
            essai.banc.selecteurs.choisir(nom, QByteArray(taille, 'x'));
        essai.banc.selecteurs.panne = panne;

        QTest::mouseClick(essai.section->boutonAjouter(), Qt::LeftButton);
        // Waiting for the opening first proves that the click reached the picker; without it, the
        // checks that nothing happened could pass too early.
        QVERIFY(attendreQue([&] { return essai.banc.selecteurs.ouvertures.size() == 1; }));
        if (message.isEmpty()) {
            // Silence has no event to wait for, so the test leaves 50 ms for an unwanted message
            // to appear.
            QTest::qWait(50);
            QVERIFY(essai.fenetre.message().isEmpty());
        } else {
            QVERIFY(attendreQue([&] { return !essai.fenetre.message().isEmpty(); }));
            QCOMPARE(essai.fenetre.message(), message);
            QVERIFY(essai.fenetre.messageErreur());
        }
        QVERIFY(essai.banc.serveur.requetes().isEmpty());
        QVERIFY(essai.remplaces.isEmpty());
        QCOMPARE(essai.titres(), QStringList{"tg.pdf"});
        QVERIFY(!essai.section->occupe());
    }

    // Le serveur refuse l'envoi : son message, la liste telle quelle, la section de nouveau libre.
    void echecEnvoi_data()
    {
        QTest::addColumn<int>("statut");
        QTest::addColumn<QString>("message");
        // The reply body is an empty object, so these texts can only come from the status code.
        // changementRefuse covers the opposite case, where the server's own detail is shown.
        QTest::newRow("413") << 413 << "Fichier trop volumineux.";
        QTest::newRow("403") << 403 << "Votre rôle ne permet pas cette action.";
    }
    void echecEnvoi()
    {
        QFETCH(int, statut);
        QFETCH(QString, message);
        Essai essai({fichierJson(1, QStringLiteral("gabarit"), QStringLiteral("tg.pdf"))});
        essai.banc.serveur.route("POST", cheminEnvoi, ReponseScriptee::json("{}", statut));
        essai.banc.selecteurs.choisir(QStringLiteral("plan.pdf"), QByteArrayLiteral("%PDF"));

        QTest::mouseClick(essai.section->boutonAjouter(), Qt::LeftButton);
        QVERIFY(attendreQue([&] { return !essai.fenetre.message().isEmpty(); }));
        QCOMPARE(essai.fenetre.message(), message);
        QVERIFY(essai.fenetre.messageErreur());
        QCOMPARE(essai.banc.serveur.requetes().size(), 1);
        QVERIFY(essai.remplaces.isEmpty());
        QCOMPARE(essai.titres(), QStringList{"tg.pdf"});
        // A failure must free the section just as a success does, otherwise no other file could be
        // sent from it.
        QVERIFY(!essai.section->occupe());
        QVERIFY(essai.section->boutonAjouter()->isEnabled());
        QVERIFY(!essai.section->progression()->isVisible());
    }

    // Un document reçu ne s'ouvre que d'une extension acceptée, depuis le dossier temporaire ;
    // tout autre nom est enregistré dans les téléchargements sous un nom nettoyé.
    void ouverture_data()
    {
        QTest::addColumn<QString>("nomFichier");
        QTest::addColumn<bool>("systemeOuvre");
        QTest::addColumn<QString>("ouvert");     // nom ouvert dans le dossier temporaire ; vide : aucun
        QTest::addColumn<QString>("enregistre"); // nom écrit dans les téléchargements ; vide : aucun
        QTest::newRow("pdf") << "plan.pdf" << true << "plan.pdf" << "";
        QTest::newRow("svg en capitales") << "Profil.SVG" << true << "Profil.SVG" << "";
        // Both columns are filled here: the file is first tried from the temporary folder, and
        // when the system finds no application it is also saved to the downloads.
        QTest::newRow("aucune application") << "plan.dxf" << false << "plan.dxf" << "plan.dxf";
        QTest::newRow("script") << "lancer.sh" << true << "" << "lancer.sh";
        // Only the last extension counts, so the ".pdf" in the middle does not make this file one
        // that may be opened.
        QTest::newRow("bureau déguisé") << "plan.pdf.desktop" << true << "" << "plan.pdf.desktop";
        // Each slash becomes an underscore, so "../../.bashrc" turns into the single name
        // ".._.._.bashrc" and cannot climb out of the folder. A name that is empty or just ".." is
        // replaced by "fichier".
        QTest::newRow("chemin") << "../../.bashrc" << true << "" << ".._.._.bashrc";
        QTest::newRow("parent") << ".." << true << "" << "fichier";
        QTest::newRow("vide") << "" << true << "" << "fichier";
    }
    void ouverture()
    {
        QFETCH(QString, nomFichier);
        QFETCH(bool, systemeOuvre);
        QFETCH(QString, ouvert);
        QFETCH(QString, enregistre);
        QJsonObject f = fichierJson(1, QStringLiteral("gabarit"), nomFichier);
        // The url is fixed because these names contain slashes or are empty and would not make a
        // usable route.
        f.insert(QStringLiteral("url"), QStringLiteral("/media/magasins/1"));
        Essai essai({f});
        essai.banc.lanceur.reponse = systemeOuvre;
        essai.banc.serveur.route("GET", QStringLiteral("/media/magasins/1"),
                                 ReponseScriptee{.statut = 200, .entetes = {}, .corps = QByteArrayLiteral("contenu")});

        QTest::mouseClick(essai.section->lignes().first(), Qt::LeftButton);
        // Either event ends the wait, since a row may open a file, save one or do both.
        QVERIFY(attendreQue([&] {
            return !essai.banc.lanceur.fichiersOuverts.isEmpty() || !essai.banc.lanceur.dossiersMontres.isEmpty();
        }));
        // In the "aucune application" row the attempt to open can end the wait before the copy is
        // saved; these 20 ms let the rest run.
        QTest::qWait(20);
        QCOMPARE(essai.banc.serveur.requetes().size(), 1);
        QCOMPARE(essai.banc.serveur.derniere().chemin, QStringLiteral("/media/magasins/1"));

        QStringList attendusOuverts;
        if (!ouvert.isEmpty())
            attendusOuverts.append(essai.banc.lanceur.temporaire() + u'/' + ouvert);
        QCOMPARE(essai.banc.lanceur.fichiersOuverts, attendusOuverts);
        // Hidden is required: ".._.._.bashrc" starts with a dot, and on Unix QDir::Files alone
        // would leave it out of the list.
        const QStringList telecharges = QDir(essai.banc.lanceur.telechargements()).entryList(QDir::Files | QDir::Hidden);
        if (enregistre.isEmpty()) {
            QVERIFY(telecharges.isEmpty());
            QVERIFY(essai.fenetre.message().isEmpty());
        } else {
            QCOMPARE(telecharges, QStringList{enregistre});
            QFile copie(essai.banc.lanceur.telechargements() + u'/' + enregistre);
            QVERIFY(copie.open(QIODevice::ReadOnly));
            QCOMPARE(copie.readAll(), QByteArrayLiteral("contenu"));
            // The message quotes the name as the server gave it, not the cleaned name used on
            // disk.
            QCOMPARE(essai.fenetre.message(),
                     QStringLiteral("Aucune application pour ouvrir ") + nomFichier + QStringLiteral(" : il est partagé."));
        }
        // Rien n'a été écrit hors des dossiers prévus.
        QVERIFY(!QFile::exists(essai.banc.lanceur.temporaire() + QStringLiteral("/../.bashrc")));
    }

    // When the download fails the user sees an error and the launcher is never asked to open
    // anything.
    void ouvertureEchouee()
    {
        Essai essai({fichierJson(1, QStringLiteral("gabarit"), QStringLiteral("plan.pdf"))});
        essai.banc.serveur.route("GET", QStringLiteral("/media/magasins/plan.pdf"), ReponseScriptee::json("{}", 404));
        QTest::mouseClick(essai.section->lignes().first(), Qt::LeftButton);
        QVERIFY(attendreQue([&] { return !essai.fenetre.message().isEmpty(); }));
        QVERIFY(essai.fenetre.messageErreur());
        QVERIFY(essai.banc.lanceur.fichiersOuverts.isEmpty());
    }

    // Une photo s'ouvre en plein écran ; l'appui long ne la gère que pour qui peut gérer.
    void photo_data() { affichage_data(); }
    void photo()
    {
        QFETCH(bool, gerer);
        Essai essai({fichierJson(4, QStringLiteral("photo"), QStringLiteral("entree.jpg"), QStringLiteral("Entrée"), true)},
                    gerer);
        // Any request gets a 404, so the picture itself never loads. The test relies only on the
        // path, the title and the pages.
        essai.banc.serveur.parDefaut(ReponseScriptee::json("{}", 404));
        VignetteFichier *v = essai.section->vignettes().first();
        QCOMPARE(v->gerable(), gerer);

        QTest::mousePress(v, Qt::LeftButton);
        // The press outlasts the long-press threshold by 150 ms, to leave some margin for the
        // timer.
        QTest::qWait(VignetteFichier::dureeAppuiLong + 150);
        QTest::mouseRelease(v, Qt::LeftButton);
        QCOMPARE(essai.formulaire() != nullptr, gerer);
        // Releasing after a long press must not count as a click as well, so no full-screen page
        // may open, whatever the right.
        QVERIFY(essai.fenetre.navigateur->pages().isEmpty());
        // The form is closed before the next click, which has to reach the thumbnail. For a
        // read-only user no form ever opened, and the wait below ends at once.
        if (QWidget *f = essai.formulaire())
            qobject_cast<FormulaireFichier *>(f)->formulaire()->boutonAnnuler()->click();
        QVERIFY(attendreQue([&] { return essai.formulaire() == nullptr; }));

        QTest::mouseClick(essai.section->vignettes().first(), Qt::LeftButton);
        QVERIFY(attendreQue([&] { return essai.fenetre.navigateur->pages().size() == 1; }));
        // findChild looks at descendants only and never at the widget itself, hence the cast below
        // for when the current page is the photo page.
        auto *page = essai.fenetre.navigateur->pageCourante()->findChild<PhotoPleinEcran *>();
        if (!page)
            page = qobject_cast<PhotoPleinEcran *>(essai.fenetre.navigateur->pageCourante());
        QVERIFY(page);
        QCOMPARE(page->image()->chemin(), QStringLiteral("/media/magasins/entree.jpg"));
        const LibelleElide *titre = page->findChild<LibelleElide *>();
        QVERIFY(titre);
        QCOMPARE(titre->texte(), QStringLiteral("Entrée"));
    }

    // Le formulaire envoie le nom rogné et le type choisi ; la fiche rendue remplace celle de
    // l'hôte et la section montre son nom de fichier quand le nom est vidé.
    void renommerEtRetyper_data()
    {
        QTest::addColumn<QString>("tape");
        QTest::addColumn<QString>("puce");
        QTest::addColumn<QByteArray>("corps");
        // The body is compared byte for byte: compact JSON with its keys in alphabetical order, as
        // Qt writes an object. The spaces around "Profil gauche" must be gone.
        QTest::newRow("renommé, autre document") << "  Profil gauche " << "Autre document"
                                                 << QByteArray(R"({"nom":"Profil gauche","type":"autre"})");
        QTest::newRow("nom vidé, photo") << "" << "Photo" << QByteArray(R"({"nom":"","type":"photo"})");
    }
    void renommerEtRetyper()
    {
        QFETCH(QString, tape);
        QFETCH(QString, puce);
        QFETCH(QByteArray, corps);
        Essai essai({fichierJson(7, QStringLiteral("gabarit"), QStringLiteral("tg.pdf"), QStringLiteral("TG entrée"))});
        const QString nomRendu = tape.trimmed();
        // The reply gives the type "autre" in both rows, even after "Photo" was chosen. The file
        // therefore stays among the rows, where titres can read it, instead of moving to the
        // thumbnails.
        essai.banc.serveur.route(
            "PATCH", QStringLiteral("/api/v1/fichiers-magasins/7/"),
            ReponseScriptee::json(test::texteJson(magasinJson({fichierJson(7, QStringLiteral("autre"),
                                                                           QStringLiteral("tg.pdf"), nomRendu)}))));

        QTest::mouseClick(essai.section->lignes().first()->boutonGerer(), Qt::LeftButton);
        QVERIFY(attendreQue([&] { return essai.formulaire() != nullptr; }));
        auto *f = qobject_cast<FormulaireFichier *>(essai.formulaire());
        QCOMPARE(f->champNom()->text(), QStringLiteral("TG entrée"));
        QCOMPARE(f->type(), QStringLiteral("gabarit"));
        QVERIFY(test::libellesDe(*f).contains(QStringLiteral("tg.pdf")));
        f->champNom()->setText(tape);
        QAbstractButton *chip = test::boutonVisible<QAbstractButton>(f->puces(), puce);
        QVERIFY(chip);
        QTest::mouseClick(chip, Qt::LeftButton);
        QTest::mouseClick(f->formulaire()->boutonPrincipal(), Qt::LeftButton);

        // The replacement is waited for first, since it shows that the PATCH has been answered and
        // that derniere() can be read.
        QVERIFY(attendreQue([&] { return essai.remplaces.size() == 1; }));
        QCOMPARE(essai.banc.serveur.derniere().methode, QByteArray("PATCH"));
        QCOMPARE(essai.banc.serveur.derniere().corps, corps);
        QVERIFY(attendreQue([&] { return essai.formulaire() == nullptr; }));
        // With the name emptied the row falls back on "tg.pdf"; otherwise it shows the trimmed
        // name.
        QCOMPARE(essai.titres(), QStringList{nomRendu.isEmpty() ? QStringLiteral("tg.pdf") : nomRendu});
        QVERIFY(essai.fenetre.message().isEmpty());
    }

    // Un changement refusé reste dans le formulaire ouvert, avec ce qui a été tapé.
    void changementRefuse()
    {
        Essai essai({fichierJson(7, QStringLiteral("gabarit"), QStringLiteral("tg.pdf"))});
        essai.banc.serveur.route("PATCH", QStringLiteral("/api/v1/fichiers-magasins/7/"),
                                 ReponseScriptee::json(R"({"detail":"Nom trop long."})", 400));
        // Opens the form by a direct call; the path through the row's button is covered by
        // renommerEtRetyper.
        essai.section->gererFichier(essai.section->fichiers().first());
        QVERIFY(attendreQue([&] { return essai.formulaire() != nullptr; }));
        auto *f = qobject_cast<FormulaireFichier *>(essai.formulaire());
        f->champNom()->setText(QStringLiteral("Un nom"));
        QTest::mouseClick(f->formulaire()->boutonPrincipal(), Qt::LeftButton);
        QVERIFY(attendreQue([&] { return essai.fenetre.message() == u"Nom trop long."; }));
        // It must be the same form object and not a new one, which would have lost the typed text.
        QVERIFY(essai.formulaire() == f);
        QCOMPARE(f->champNom()->text(), QStringLiteral("Un nom"));
        QVERIFY(!f->occupe());
        QVERIFY(f->boutonSupprimer()->isEnabled());
        QVERIFY(essai.remplaces.isEmpty());
    }

    // La suppression demande confirmation ; « Annuler » ne change rien.
    void suppression_data()
    {
        QTest::addColumn<bool>("confirme");
        QTest::newRow("confirmée") << true;
        QTest::newRow("annulée") << false;
    }
    void suppression()
    {
        QFETCH(bool, confirme);
        Essai essai({fichierJson(7, QStringLiteral("gabarit"), QStringLiteral("tg.pdf")),
                     fichierJson(8, QStringLiteral("gabarit"), QStringLiteral("cp.pdf"))});
        // The route is set for both rows, so a deletion sent despite "Annuler" would be answered
        // and recorded. The reply keeps only file 8.
        essai.banc.serveur.route(
            "DELETE", QStringLiteral("/api/v1/fichiers-magasins/7/"),
            ReponseScriptee::json(test::texteJson(magasinJson({fichierJson(8, QStringLiteral("gabarit"),
                                                                           QStringLiteral("cp.pdf"))}))));
        essai.section->gererFichier(essai.section->fichiers().first());
        QVERIFY(attendreQue([&] { return essai.formulaire() != nullptr; }));
        auto *f = qobject_cast<FormulaireFichier *>(essai.formulaire());
        QTest::mouseClick(f->boutonSupprimer(), Qt::LeftButton);
        QVERIFY(attendreQue([&] { return dialogueOuvert(&essai.fenetre.cadre) != nullptr; }));
        QDialog *d = dialogueOuvert(&essai.fenetre.cadre);
        QCOMPARE(d->findChild<QLabel *>(QStringLiteral("titre"))->text(), QStringLiteral("Supprimer « tg.pdf » ?"));
        // The buttons are found by object name, so this does not depend on their wording.
        QTest::mouseClick(d->findChild<QPushButton *>(confirme ? QStringLiteral("confirmer") : QStringLiteral("annuler")),
                          Qt::LeftButton);
        if (confirme) {
            QVERIFY(attendreQue([&] { return essai.remplaces.size() == 1; }));
            QCOMPARE(essai.banc.serveur.derniere().methode, QByteArray("DELETE"));
            QVERIFY(attendreQue([&] { return essai.formulaire() == nullptr; }));
            QCOMPARE(essai.titres(), QStringList{"cp.pdf"});
        } else {
            // Once the dialog has gone, 20 ms more give a wrongly sent DELETE time to reach the
            // server before the requests are counted.
            QVERIFY(attendreQue([&] { return dialogueOuvert(&essai.fenetre.cadre) == nullptr; }));
            QTest::qWait(20);
            QVERIFY(essai.banc.serveur.requetes().isEmpty());
            QVERIFY(essai.formulaire() == f);
            QVERIFY(f->boutonSupprimer()->isEnabled());
        }
    }
};

// Creates the QApplication that initTestCase expects. The moc file is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestFichiersBanque)
#include "tst_fichiers_banque.moc"
