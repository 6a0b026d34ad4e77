// Le lancement : le processus, les services de toute l'exécution, la fenêtre, puis la
// restauration de la connexion gardée.

#include "api/client.h"
#include "api/orvane.h"
#include "app.h"
#include "config_build.h"
#include "plantages.h"
#include "plateforme/appareil.h"
#include "plateforme/presse_papiers.h"
#include "plateforme/audio.h"
#include "plateforme/coffre.h"
#include "plateforme/lanceur_qt.h"
#include "plateforme/notifications.h"
#include "plateforme/selecteurs.h"
#include "push.h"
#include "services.h"
#include "session.h"
#include "theme.h"

#include <QApplication>
#include <QSslCertificate>

#include <QCoro/QCoroTask>

namespace {

// La fenêtre est déjà montrée : l'écran de démarrage reste le temps de la restauration,
// puis viennent les notifications du système. Ni l'une ni l'autre n'échoue.
QCoro::Task<> restaurer(Session &session, Push &push)
{
    co_await session.demarrer();
    co_await push.demarrer();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("Orvane"));
    application.setApplicationVersion(QString::fromLatin1(config::version));

    Plantages::demarrer();

    // Le français pour les nombres, les dates et les textes des contrôles de Qt.
    installerFrancais(application);

    appliquerTheme(application);

    // Un certificat supplémentaire figé à la construction ; aucun quand le texte est vide.
    const QList<QSslCertificate> autorites =
        QSslCertificate::fromData(QByteArray(config::certificatSupplementaire), QSsl::Pem);
    ClientApi client(QString::fromUtf8(config::origine), autorites);

    plateforme::CoffreTrousseau coffre;
    plateforme::AppareilSysteme appareil;
    plateforme::LanceurQt lanceur;
    plateforme::NotificationsDBus notifications;
    plateforme::SelecteursQt selecteurs;
    plateforme::AudioQt audio;
    plateforme::PressePapiersQt pressePapiers;

    Session session(client, coffre, appareil);
    Orvane orvane(client);

    Services services;
    services.session = &session;
    services.orvane = &orvane;
    services.client = &client;
    services.coffre = &coffre;
    services.notifications = &notifications;
    services.lanceur = &lanceur;
    services.selecteurs = &selecteurs;
    services.audio = &audio;
    services.appareil = &appareil;
    services.pressePapiers = &pressePapiers;
    Push push(services);
    services.push = &push;

    Plantages::suivre(session);

    OrvaneApp fenetre(services);
    fenetre.resize(1200, 800);
    fenetre.show();

    restaurer(session, push);
    return application.exec();
}
