// Lancement du serveur local : serveur_local --port 8443 --certificat C --cle K --donnees D

#include "serveur_local/serveur.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QFile>
#include <QSslCertificate>
#include <QSslKey>

#include <cstdio>

using serveur_local::Atelier;
using serveur_local::ServeurLocal;

namespace {

// Returns 1 so that main can print the message and leave with a failure code in a single return
// statement.
int echec(const QString &message)
{
    std::fprintf(stderr, "%s\n", qPrintable(message));
    return 1;
}

// An unreadable file fills erreur and gives an empty array. An empty file also gives an empty
// array but leaves erreur untouched, so the caller must test erreur, not the content.
QByteArray lireFichier(const QString &chemin, QString &erreur)
{
    QFile fichier(chemin);
    if (!fichier.open(QIODevice::ReadOnly)) {
        erreur = QStringLiteral("Impossible de lire %1 : %2").arg(chemin, fichier.errorString());
        return {};
    }
    return fichier.readAll();
}

} // namespace

int main(int argc, char *argv[])
{
    // Aucune fenêtre : la plateforme offscreen suffit aux PDF et ne demande pas d'écran.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Has to come after the environment variable is set, since the platform plugin is chosen while
    // this object is built.
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("serveur_local"));

    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral("Serveur local d’Orvane : un atelier d’exemple servi en HTTPS sur 127.0.0.1."));
    options.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port d’écoute (8443 par défaut)."),
                                  QStringLiteral("port"), QStringLiteral("8443"));
    const QCommandLineOption certificat(QStringLiteral("certificat"), QStringLiteral("Certificat PEM du serveur."),
                                        QStringLiteral("fichier"));
    const QCommandLineOption cle(QStringLiteral("cle"), QStringLiteral("Clé privée PEM du certificat."),
                                 QStringLiteral("fichier"));
    const QCommandLineOption donnees(QStringLiteral("donnees"), QStringLiteral("Dossier des données de l’atelier d’exemple (un fichier JSON par domaine)."),
                                     QStringLiteral("dossier"));
    options.addOptions({port, certificat, cle, donnees});
    // Prints and exits by itself on --help or an unknown option, so the code below does not handle
    // those cases.
    options.process(app);

    for (const QCommandLineOption &requise : {certificat, cle, donnees})
        if (!options.isSet(requise))
            return echec(QStringLiteral("Option obligatoire : --%1").arg(requise.names().first()));
    bool portLu = false;
    // Text that is not a number leaves portLu false. The upper bound matters for the cast to
    // quint16 further down, where 70000 would become 4464.
    const uint numero = options.value(port).toUInt(&portLu);
    if (!portLu || numero == 0 || numero > 65535)
        return echec(QStringLiteral("Port invalide : %1").arg(options.value(port)));

    QString erreur;
    const QByteArray pemCertificat = lireFichier(options.value(certificat), erreur);
    // The key is not read once the certificate has failed, so erreur still describes the first
    // file at fault.
    const QByteArray pemCle = erreur.isEmpty() ? lireFichier(options.value(cle), erreur) : QByteArray();
    if (!erreur.isEmpty())
        return echec(erreur);
    const QList<QSslCertificate> certificats = QSslCertificate::fromData(pemCertificat, QSsl::Pem);
    if (certificats.isEmpty())
        return echec(QStringLiteral("Certificat illisible : %1").arg(options.value(certificat)));
    // QSslKey must be told the algorithm and is null when the data does not fit it, hence RSA
    // first, then elliptic curve.
    QSslKey clePrivee(pemCle, QSsl::Rsa, QSsl::Pem);
    if (clePrivee.isNull())
        clePrivee = QSslKey(pemCle, QSsl::Ec, QSsl::Pem);
    if (clePrivee.isNull())
        return echec(QStringLiteral("Clé privée illisible : %1").arg(options.value(cle)));

    // Declared outside the try block because the server takes it over afterwards.
    std::unique_ptr<Atelier> atelier;
    try {
        atelier = Atelier::charger(options.value(donnees));
    } catch (const std::exception &e) {
        return echec(QString::fromStdString(e.what()));
    }

    // Ownership passes to the server; atelier is null from here on.
    ServeurLocal serveur(std::move(atelier));
    if (serveur.ecouter(certificats.first(), clePrivee, static_cast<quint16>(numero)) == 0)
        return echec(QStringLiteral("Impossible d’écouter sur 127.0.0.1:%1.").arg(numero));
    std::printf("Serveur local à l’écoute sur https://127.0.0.1:%u\n", numero);
    // Output to a pipe is buffered and exec blocks while the server runs, so without the flush a
    // program waiting for this line would not see it.
    std::fflush(stdout);
    return app.exec();
}
