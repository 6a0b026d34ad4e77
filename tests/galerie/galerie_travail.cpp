// La fiche d'un travail, ouverte comme le fait l'application sur des données d'exemple, à
// quelques étapes du flux, et l'écran du brief ; puis les pièces de la fiche vues seules : le
// formulaire d'un bon de livraison, le dépôt du BAT signé et les messages vocaux.

#include "galerie.h"

#include "api/modeles/travail.h"
#include "ecrans/brief.h"
#include "ecrans/travail.h"
#include "navigation.h"
#include "widgets/bons_livraison.h"
#include "widgets/communs.h"
#include "widgets/depot_bat.h"
#include "widgets/message_vocal.h"
#include "widgets/navigateur.h"

#include "support/audio_factice.h"
#include "support/environnement.h"
#include "support/selecteurs_factices.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <memory>

namespace galerie {

namespace {

const QString fiches = QStringLiteral("travaux/fiches.json");
const QString modeleTravail = QStringLiteral("modeles/travail.json");

// Pousse l'écran sur la page d'accueil du plateau et attend qu'il ait lu son travail.
QWidget *ouvrir(Plateau &plateau, const QString &fichier, const QString &cle, Vue vue)
{
    plateau.attendreQue(ouvrirExemple(plateau.page(), plateau.navigateur(), donneeExemple(fichier, cle), vue));
    return nullptr;
}

Scene fiche(const QString &nom, const QString &fichier, const QString &cle)
{
    return {nom, [fichier, cle](Plateau &plateau) { return ouvrir(plateau, fichier, cle, Vue::fiche); },
            {Disposition::etroite, Disposition::bureau}, 1400};
}

modeles::Travail travailExemple(const QString &cle)
{
    return modeles::Travail::json(donneeExemple(fiches, cle));
}

// Le micro, le haut-parleur et le sélecteur de fichiers de la galerie : des doubles, qui
// vivent jusqu'à la fin du processus comme l'environnement.
Services servicesPieces()
{
    static AudioFactice audio;
    static SelecteursFactices selecteurs;
    Services services = environnement().services();
    services.audio = &audio;
    services.selecteurs = &selecteurs;
    return services;
}

// Le formulaire tel que la section des bons l'ouvre : feuille du bas en disposition étroite,
// dialogue au bureau, dessiné dans la fenêtre.
QWidget *formulaireBon(Plateau &plateau, const QString &cle)
{
    ConstructeurVue constructeur = [travail = travailExemple(cle)](QWidget *parent) -> QWidget * {
        return new FormulaireBonLivraison(servicesPieces(), travail, std::nullopt, parent);
    };
    auto tache = std::make_shared<QCoro::Task<QVariant>>(afficherFormulaire(plateau.page(), std::move(constructeur)));
    QWidget *cadre = plateau.cadre();
    plateau.attendreQue([tache, cadre] { return cadre->findChild<FormulaireBonLivraison *>() != nullptr; });
    return nullptr;
}

// Le dépôt du BAT signé : rien encore de déposé, une photo en attente de décision, et un
// envoi en cours, que le serveur ne termine pas avant la photo.
QWidget *depotsBat(Plateau &plateau)
{
    const auto rien = []() -> QCoro::Task<> { co_return; };
    modeles::Travail sansBat = travailExemple(QStringLiteral("bat_client"));
    sansBat.bats.clear();
    const modeles::Travail avecBat = travailExemple(QStringLiteral("bat_client"));
    modeles::Travail enCours = sansBat;
    enCours.id = 9301;

    Services services = servicesPieces();
    test::ReponseScriptee lente = test::ReponseScriptee::json(R"({"id": 1})", 201);
    lente.delaiAvantStatutMs = 10'000;
    environnement().serveur.route("POST", QStringLiteral("/api/v1/travaux/%1/bats/").arg(enCours.id), lente);
    static_cast<SelecteursFactices *>(services.selecteurs)
        ->choisir(QStringLiteral("bat-signe.jpg"), QByteArrayLiteral("\xff\xd8 photo"));

    auto *envoi = new DepotBat(services, enCours, rien);
    envoi->note()->setText(QStringLiteral("Signé par M. Trabelsi, couleurs validées"));
    envoi->bouton()->click();
    plateau.poser(planche({{QStringLiteral("rien de déposé"), new DepotBat(services, sansBat, rien)},
                           {QStringLiteral("une photo en attente"), new DepotBat(services, avecBat, rien)},
                           {QStringLiteral("envoi en cours"), envoi}}));
    plateau.attendreQue([envoi] { return envoi->occupe(); });
    return nullptr;
}

// Les messages vocaux : l'enregistreur au repos puis en cours, un message du serveur et un
// enregistrement qui se joue.
QWidget *messagesVocaux(Plateau &plateau)
{
    Services services = servicesPieces();
    auto *audio = static_cast<AudioFactice *>(services.audio);
    const auto rien = [](const VocalEnregistre &) {};

    auto heure = std::make_shared<qint64>(1'000'000);
    auto *enCours = new EnregistreurVocal(services, rien, QStringLiteral("Enregistrer les instructions de pose"));
    enCours->definirHorloge([heure] { return *heure; });
    enCours->boutonEnregistrer()->click();

    modeles::MessageVocal message;
    message.url = QStringLiteral("/media/vocaux/pose-118.m4a");
    message.nom_fichier = QStringLiteral("instructions_pose.m4a");
    message.duree = 37;
    auto *joue = new LecteurVocal(services, std::nullopt, QByteArrayLiteral("son"), QStringLiteral("essai.m4a"), 84);
    joue->bouton()->click();

    plateau.poser(planche({
        {QStringLiteral("enregistreur au repos"),
         new EnregistreurVocal(services, rien, QStringLiteral("Enregistrer les instructions de pose"))},
        {QStringLiteral("enregistrement en cours"), enCours},
        {QStringLiteral("message du serveur"), LecteurVocal::message(services, message)},
        {QStringLiteral("lecture en cours"), joue},
    }));
    // Quarante-deux secondes plus tard ; le lecteur au tiers de son message.
    plateau.attendreQue([enCours, joue, heure, audio] {
        if (!enCours->enregistre() || !joue->aUnLecteur() || !audio->lecteur)
            return false;
        *heure += 42'000;
        enCours->tic();
        Q_EMIT audio->lecteur->etatChange(plateforme::EtatLecture::lecture);
        Q_EMIT audio->lecteur->positionChange(28'000);
        return true;
    });
    return nullptr;
}

} // namespace

std::function<bool()> ouvrirExemple(QWidget *contexte, Navigateur *navigateur, const QJsonObject &travail, Vue vue)
{
    const qint64 id = travail.value(QStringLiteral("id")).toInteger();
    environnement().serveur.route("GET", QStringLiteral("/api/v1/travaux/%1/").arg(id),
                                  test::ReponseScriptee::json(QJsonDocument(travail).toJson(QJsonDocument::Compact)));
    auto tache = std::make_shared<QCoro::Task<QVariant>>(ouvrirTravail(contexte, environnement().services(), id, vue));
    return [tache, navigateur, vue] {
        QWidget *page = navigateur->pageCourante();
        if (vue == Vue::brief) {
            const auto *brief = page ? page->findChild<EcranBrief *>() : nullptr;
            if (auto *direct = qobject_cast<EcranBrief *>(page))
                brief = direct;
            return brief && brief->travailCharge().has_value();
        }
        const auto *fiche = qobject_cast<EcranTravail *>(page);
        if (!fiche && page)
            fiche = page->findChild<EcranTravail *>();
        return fiche && fiche->travail().has_value();
    };
}

QList<Scene> scenesTravail()
{
    return {
        fiche(QStringLiteral("ecran-travail-demande"), fiches, QStringLiteral("demande")),
        fiche(QStringLiteral("ecran-travail-bat-client"), fiches, QStringLiteral("bat_client")),
        fiche(QStringLiteral("ecran-travail-finition"), fiches, QStringLiteral("finition")),
        fiche(QStringLiteral("ecran-travail-brief"), modeleTravail, QStringLiteral("travail")),
        {QStringLiteral("ecran-brief"),
         [](Plateau &plateau) { return ouvrir(plateau, fiches, QStringLiteral("brief_points"), Vue::brief); },
         {Disposition::etroite, Disposition::bureau}, 1100},
        {QStringLiteral("formulaire-bon-livraison"),
         [](Plateau &plateau) { return formulaireBon(plateau, QStringLiteral("pose")); },
         {Disposition::etroite, Disposition::bureau}, 1100},
        {QStringLiteral("formulaire-bon-livraison-points"),
         [](Plateau &plateau) { return formulaireBon(plateau, QStringLiteral("brief_points")); },
         {Disposition::etroite, Disposition::bureau}, 1100},
        {QStringLiteral("depot-bat"), depotsBat},
        {QStringLiteral("messages-vocaux"), messagesVocaux},
    };
}

} // namespace galerie
