/*
 * Cleans a received file name, writes the bytes to disk, then asks the launcher to open the file
 * or show its folder. There are two routes: enregistrerDansTelechargements keeps a file under a
 * free name, and fichiers::_temporaire replaces a file of the same name in the temporary folder
 * before it is opened. The end of the name alone decides whether a file may be opened; the bytes
 * are not examined. The coroutines hold the launcher by reference, so it must outlive each task,
 * while bytes and names are taken by value and live in the coroutine itself. A failed write
 * throws, so the opening or showing step after it does not run.
 */
#include "outils/fichiers.h"

#include "plateforme/lanceur.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>

#include <algorithm>
#include <array>
#include <utility>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

Q_LOGGING_CATEGORY(lcFichiers, "orvane.fichiers")

namespace {

const QString typeInconnu = QStringLiteral("application/octet-stream");

[[noreturn]] void echec(const QString &quoi, const QString &chemin, const QString &raison = {})
{
    QString message = quoi + QStringLiteral(" : ") + chemin;
    if (!raison.isEmpty())
        message += QStringLiteral(" (") + raison + u')';
    throw ErreurFichier(message);
}

// Les caractères qu'aucun système n'accepte dans un nom : le nom ne peut plus
// désigner un autre dossier que celui où l'on écrit.
QString nettoyer(QString nom)
{
    // Each forbidden character becomes one « _ », so « a/b:c.pdf » gives « a_b_c.pdf ». Cleaning a
    // second time changes nothing, which lets callers clean a name that will be cleaned again.
    static constexpr QStringView interdits = u"\\/:*?\"<>|";
    for (QChar &c : nom) {
        if (interdits.contains(c))
            c = u'_';
    }
    // Ces noms désignent le dossier lui-même ou son parent, jamais un fichier.
    if (nom.isEmpty() || nom == u"." || nom == u"..")
        return QStringLiteral("fichier");
    return nom;
}

// Coupé au dernier point ; « .env » ou « notes » n'ont pas d'extension.
struct NomDecoupe
{
    QString base;
    QString extension;
};

NomDecoupe decouper(const QString &nom)
{
    // The extension keeps its dot: « a.tar.gz » gives « a.tar » and « .gz ». The test below
    // catches both the absence of a dot (-1) and a leading dot (0).
    const qsizetype point = nom.lastIndexOf(u'.');
    if (point <= 0)
        return {nom, {}};
    return {nom.left(point), nom.mid(point)};
}

// Un lien symbolique, même cassé, occupe aussi le nom.
bool pris(const QString &chemin)
{
    const QFileInfo info(chemin);
    // exists() follows a link and answers false when its target is gone, hence the second test.
    return info.exists() || info.isSymLink();
}

// Les fichiers du serveur ne s'ouvrent avec leur application que pour les
// documents, images, tableurs et sons que les écrans attendent ; jamais un
// exécutable, un script ou un raccourci, qui sont seulement enregistrés.
bool typeAttendu(const QString &nom)
{
    // Lower case, with the dot. The size must equal the number of entries: a missing one would be
    // an empty string, which every name ends with, and any type would then be accepted.
    static constexpr std::array<QLatin1String, 14> extensions{
        QLatin1String(".pdf"),  QLatin1String(".png"),  QLatin1String(".jpg"),
        QLatin1String(".jpeg"), QLatin1String(".webp"), QLatin1String(".gif"),
        QLatin1String(".heic"), QLatin1String(".xlsx"), QLatin1String(".xls"),
        QLatin1String(".csv"),  QLatin1String(".m4a"),  QLatin1String(".aac"),
        QLatin1String(".wav"),  QLatin1String(".mp3"),
    };
    const QString minuscule = nom.toLower();
    return std::any_of(extensions.begin(), extensions.end(),
                       [&](QLatin1String fin) { return minuscule.endsWith(fin); });
}

QString dossierDeTelechargement(plateforme::Lanceur &lanceur)
{
    // Downloads first, documents when the launcher gives no downloads folder. mkpath also succeeds
    // when the folder already exists.
    QString dossier = lanceur.dossierTelechargements();
    if (dossier.isEmpty())
        dossier = lanceur.dossierDocuments();
    if (dossier.isEmpty())
        throw ErreurFichier(QStringLiteral("ni dossier des téléchargements ni dossier des documents"));
    if (!QDir().mkpath(dossier))
        echec(QStringLiteral("dossier impossible à créer"), dossier);
    return dossier;
}

// Tout écrit et poussé jusqu'au disque avant de rendre la main ; un fichier
// à moitié écrit est retiré plutôt que laissé dans les téléchargements.
void ecrireJusquAuDisque(QFile &fichier, const QByteArray &octets)
{
    // flush empties Qt's buffer into the system and must come before fsync, which only pushes what
    // the system has received. A short write counts as a failure.
    bool ecrit = fichier.write(octets) == octets.size() && fichier.flush();
#ifdef Q_OS_UNIX
    ecrit = ecrit && ::fsync(fichier.handle()) == 0;
#endif
    if (!ecrit) {
        // Read before remove(), which resets the file's error state.
        const QString raison = fichier.errorString();
        fichier.remove();
        echec(QStringLiteral("écriture impossible"), fichier.fileName(), raison);
    }
    fichier.close();
}

} // namespace

QCoro::Task<QString> enregistrerDansTelechargements(plateforme::Lanceur &lanceur,
                                                    QByteArray octets, QString nom)
{
    const QString dossier = dossierDeTelechargement(lanceur);
    const QString propre = nettoyer(std::move(nom));
    const NomDecoupe decoupe = decouper(propre);

    QString chemin = dossier + u'/' + propre;
    // Each try starts again from the cut base, so the third name is « Rapport (3).pdf » and not «
    // Rapport (2) (3).pdf ».
    for (int compteur = 2;; ++compteur) {
        if (!pris(chemin)) {
            // Création exclusive : rien n'est jamais écrasé, même par un
            // fichier apparu entre le test et l'écriture.
            QFile fichier(chemin);
            if (fichier.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
                ecrireJusquAuDisque(fichier, octets);
                co_return chemin;
            }
            // If the name is now taken, another writer got there first and the next number is
            // tried. If it is still free, the folder itself refuses the file, and without this
            // exit the loop would go on trying numbers.
            if (!pris(chemin))
                echec(QStringLiteral("écriture refusée"), chemin, fichier.errorString());
        }
        chemin = dossier + u'/' + decoupe.base + QStringLiteral(" (") + QString::number(compteur)
            + u')' + decoupe.extension;
    }
}

QCoro::Task<QString> exporterFichier(plateforme::Lanceur &lanceur, QByteArray octets,
                                     QString nom, [[maybe_unused]] QString sujet)
{
    const QString chemin =
        co_await enregistrerDansTelechargements(lanceur, std::move(octets), std::move(nom));
    // Tested on the path really written; the number goes before the extension, so « Plan (2).pdf »
    // is still judged as a « .pdf ».
    if (typeAttendu(chemin)) {
        lanceur.ouvrirAvecApplication(chemin);
    } else {
        // Comme partagerFichier : enregistré, et son dossier montré à la place.
        qCInfo(lcFichiers) << "type inattendu, fichier enregistré sans être ouvert :" << chemin;
        lanceur.montrerDossier(QFileInfo(chemin).absolutePath());
    }
    co_return chemin;
}

QCoro::Task<QString> enregistrerEtMontrerDossier(plateforme::Lanceur &lanceur, QByteArray octets, QString nom)
{
    const QString chemin =
        co_await enregistrerDansTelechargements(lanceur, std::move(octets), std::move(nom));
    lanceur.montrerDossier(QFileInfo(chemin).absolutePath());
    co_return chemin;
}

QCoro::Task<bool> partagerFichier(plateforme::Lanceur &lanceur, QByteArray octets, QString nom,
                                  [[maybe_unused]] QString sujet, [[maybe_unused]] QString texte)
{
    co_await enregistrerEtMontrerDossier(lanceur, std::move(octets), std::move(nom));
    co_return false;
}

QString nomDuDossier(const plateforme::Lanceur &lanceur, const QString &chemin)
{
    // Comparés sous leur forme réelle : un lien ou un « .. » ne trompe pas la comparaison.
    const auto reel = [](const QString &dossier) {
        // canonicalFilePath is empty for a path that does not exist; the cleaned absolute path
        // then serves for the comparison.
        const QFileInfo info(dossier);
        const QString canonique = info.canonicalFilePath();
        return canonique.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonique;
    };
    const QString dossier = reel(QFileInfo(chemin).absolutePath());
    const QString telechargements = lanceur.dossierTelechargements();
    // Tested before the documents: if both system folders are the same one, it is called «
    // Téléchargements ».
    if (!telechargements.isEmpty() && reel(telechargements) == dossier)
        return QStringLiteral("Téléchargements");
    const QString documents = lanceur.dossierDocuments();
    if (!documents.isEmpty() && reel(documents) == dossier)
        return QStringLiteral("Documents");
    return QFileInfo(dossier).fileName();
}

QString texteEnregistre(const plateforme::Lanceur &lanceur, const QString &chemin)
{
    return QStringLiteral("Enregistré dans ") + nomDuDossier(lanceur, chemin) + QStringLiteral(" : ")
           + QFileInfo(chemin).fileName();
}

QCoro::Task<bool> ouvrirFichier(plateforme::Lanceur &lanceur, QByteArray octets, QString nom)
{
    // Judged on the cleaned name, since that is the one the file will carry in the temporary
    // folder.
    if (!typeAttendu(nettoyer(nom))) {
        qCInfo(lcFichiers) << "type inattendu, fichier non ouvert :" << nom;
        co_return false;
    }
    const QString chemin = co_await fichiers::_temporaire(lanceur, std::move(octets), std::move(nom));
    co_return lanceur.ouvrirAvecApplication(chemin);
}

QCoro::Task<bool> ouvrirFichierParmi(plateforme::Lanceur &lanceur, QByteArray octets, QString nom,
                                     QStringList extensions)
{
    const QString propre = nettoyer(nom);
    const qsizetype point = propre.lastIndexOf(u'.');
    // Unlike decouper, a leading dot counts here: « .pdf » has the extension « pdf ». « Plan.PDF »
    // also gives « pdf », and « notes. » gives an empty one, which is refused.
    const QString extension = point < 0 ? QString() : propre.mid(point + 1).toLower();
    if (extension.isEmpty() || !extensions.contains(extension)) {
        qCInfo(lcFichiers) << "extension non prévue, fichier non ouvert :" << nom;
        co_return false;
    }
    const QString chemin = co_await fichiers::_temporaire(lanceur, std::move(octets), propre);
    co_return lanceur.ouvrirAvecApplication(chemin);
}

QString nomFichierNettoye(QString nom)
{
    return nettoyer(std::move(nom));
}

QCoro::Task<std::optional<QString>> voirFichier(plateforme::Lanceur &lanceur, QByteArray octets, QString nom)
{
    // Bytes and name are copied here, not moved, because the saving below needs them again when
    // nothing was opened.
    if (co_await ouvrirFichier(lanceur, octets, nom))
        co_return std::nullopt;
    co_return co_await enregistrerEtMontrerDossier(lanceur, std::move(octets), std::move(nom));
}

QString typeMime(const QString &nom)
{
    // Dans cet ordre ; la première fin reconnue décide.
    static const std::array<std::pair<QLatin1String, QLatin1String>, 10> types{{
        {QLatin1String(".pdf"), QLatin1String("application/pdf")},
        {QLatin1String(".csv"), QLatin1String("text/csv")},
        {QLatin1String(".xlsx"),
         QLatin1String("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet")},
        {QLatin1String(".png"), QLatin1String("image/png")},
        {QLatin1String(".webp"), QLatin1String("image/webp")},
        {QLatin1String(".jpg"), QLatin1String("image/jpeg")},
        {QLatin1String(".jpeg"), QLatin1String("image/jpeg")},
        {QLatin1String(".m4a"), QLatin1String("audio/mp4")},
        {QLatin1String(".aac"), QLatin1String("audio/mp4")},
        {QLatin1String(".wav"), QLatin1String("audio/wav")},
    }};
    // Lower case, so « Scan.PDF » gives « application/pdf ». This table is separate from the one
    // in typeAttendu: an ending added to one is not added to the other.
    const QString minuscule = nom.toLower();
    for (const auto &[fin, type] : types) {
        if (minuscule.endsWith(fin))
            return type;
    }
    return typeInconnu;
}

namespace fichiers {

QCoro::Task<QString> _temporaire(plateforme::Lanceur &lanceur, QByteArray octets, QString nom)
{
    const QString dossier = lanceur.dossierTemporaire();
    if (dossier.isEmpty())
        throw ErreurFichier(QStringLiteral("pas de dossier temporaire"));
    const QString chemin = dossier + u'/' + nettoyer(std::move(nom));
    // Remplacement d'un seul coup : l'ancien fichier reste entier jusqu'à la fin.
    QSaveFile fichier(chemin);
    // The steps stop at the first failure. Without a successful commit, QSaveFile drops what it
    // wrote and the target keeps its former content.
    if (!fichier.open(QIODevice::WriteOnly) || fichier.write(octets) != octets.size()
        || !fichier.commit())
        echec(QStringLiteral("écriture impossible"), chemin, fichier.errorString());
    co_return chemin;
}

} // namespace fichiers
