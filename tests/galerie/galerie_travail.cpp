// La fiche d'un travail, ouverte comme le fait l'application sur des données d'exemple, à
// quelques étapes du flux, et l'écran du brief.

#include "galerie.h"

#include "ecrans/brief.h"
#include "ecrans/travail.h"
#include "navigation.h"
#include "widgets/navigateur.h"

#include "support/environnement.h"

#include <QJsonDocument>

#include <memory>

namespace galerie {

namespace {

const QString fiches = QStringLiteral("travaux/fiches.json");
const QString modeleTravail = QStringLiteral("modeles/travail.json");

// Le serveur rend ce travail à sa lecture ; rend son numéro.
qint64 servir(const QJsonObject &travail)
{
    const qint64 id = travail.value(QStringLiteral("id")).toInteger();
    environnement().serveur.route("GET", QStringLiteral("/api/v1/travaux/%1/").arg(id),
                                  test::ReponseScriptee::json(QJsonDocument(travail).toJson(QJsonDocument::Compact)));
    return id;
}

// Pousse l'écran sur la page d'accueil du plateau et attend qu'il ait lu son travail ; la
// tâche de la page vit avec l'attente et se termine quand le plateau ferme la fenêtre.
QWidget *ouvrir(Plateau &plateau, const QString &fichier, const QString &cle, Vue vue)
{
    const qint64 id = servir(donneeExemple(fichier, cle));
    auto tache = std::make_shared<QCoro::Task<QVariant>>(
        ouvrirTravail(plateau.page(), environnement().services(), id, vue));
    Navigateur *navigateur = plateau.navigateur();
    plateau.attendreQue([tache, navigateur, vue] {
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
    });
    return nullptr;
}

Scene fiche(const QString &nom, const QString &fichier, const QString &cle)
{
    return {nom, [fichier, cle](Plateau &plateau) { return ouvrir(plateau, fichier, cle, Vue::fiche); },
            {Disposition::etroite, Disposition::bureau}, 1400};
}

} // namespace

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
    };
}

} // namespace galerie
