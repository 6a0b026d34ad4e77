/*
 * Builds files in memory and returns their bytes: text PDFs, one-sheet workbooks, CSV, and sample
 * images and sounds. The PDF and workbook builders report a failure through echecDocument, which
 * logs the precise reason and throws a general HTTP 500. The sample chooser picks a builder from
 * the file extension and reuses the PDF, PNG and WAV functions. The loaded font family is the one
 * piece of state shared between PDF calls.
 */
#include "serveur_local/documents.h"

#include "serveur_local/http.h"

#include <QBuffer>
#include <QColor>
#include <QCoreApplication>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QLoggingCategory>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTextLayout>

#include <xlsxwriter.h>

#include <cmath>
#include <numbers>

namespace serveur_local {

namespace documents {

Q_LOGGING_CATEGORY(lcDocuments, "orvane.serveur.documents")

namespace {

// Writes the low byte first, as WAV headers and samples require: 0x1234 becomes 34 12.
void ajouter16(QByteArray &o, quint16 v)
{
    o.append(static_cast<char>(v & 0xFF)).append(static_cast<char>(v >> 8));
}

void ajouter32(QByteArray &o, quint32 v)
{
    ajouter16(o, static_cast<quint16>(v & 0xFFFF));
    ajouter16(o, static_cast<quint16>(v >> 16));
}

[[noreturn]] void echecDocument(const char *raison)
{
    qCWarning(lcDocuments) << "document non fabriqué :" << raison;
    throw ErreurHttp(500, QStringLiteral("Le document n’a pas pu être fabriqué."));
}

// Les polices Jost de nos ressources, chargées une fois : les PDF portent ainsi toutes les
// lettres du français (accents, œ, apostrophe typographique, espaces fines).
struct Polices {
    QString famille;
};

const Polices &polices()
{
    // The static initialiser runs once, even with concurrent first calls. Its outcome is kept for
    // the life of the process, including an empty family when no font loads. Qt's font database
    // needs the graphical application that pdf() checks for before calling here.
    static const Polices chargees = [] {
        Polices p;
        // Both weights are registered, but the family name comes from the first file that loads;
        // pdf() then selects the weight through QFont.
        for (int graisse : {400, 600}) {
            const QString chemin = QStringLiteral(":/serveur_local/polices/jost-latin-%1-normal.woff2").arg(graisse);
            const int id = QFontDatabase::addApplicationFont(chemin);
            if (id < 0)
                qCWarning(lcDocuments) << "police introuvable :" << chemin;
            else if (p.famille.isEmpty() && !QFontDatabase::applicationFontFamilies(id).isEmpty())
                p.famille = QFontDatabase::applicationFontFamilies(id).constFirst();
        }
        return p;
    }();
    return chargees;
}

// Le nom d'une feuille : 31 caractères au plus, sans les signes qu'un classeur refuse.
QString nomDeFeuille(const QString &nom)
{
    QString propre = nom;
    for (const QChar interdit : {u'[', u']', u':', u'*', u'?', u'/', u'\\'})
        propre.replace(interdit, QLatin1Char(' '));
    // Trimming comes before the cut to 31, so outer spaces don't use up the limit. A name made of
    // nothing but forbidden signs ends up empty and becomes "Feuille".
    propre = propre.trimmed().left(31);
    return propre.isEmpty() ? QStringLiteral("Feuille") : propre;
}

} // namespace

QByteArray pdf(const QString &titre, const QStringList &lignes)
{
    // QPainter écrit du texte avec la base des polices d'une application graphique.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        echecDocument("pas d'application graphique");
    const QString famille = polices().famille;
    if (famille.isEmpty())
        echecDocument("police Jost absente");

    QBuffer tampon;
    tampon.open(QIODevice::WriteOnly);
    {
        QPdfWriter ecrivain(&tampon);
        ecrivain.setTitle(titre);
        ecrivain.setCreator(QStringLiteral("Orvane"));
        ecrivain.setPageSize(QPageSize(QPageSize::A4));
        ecrivain.setPageMargins(QMarginsF(50, 50, 50, 50), QPageLayout::Point);
        // Une unité par point : les tailles ci-dessous sont en points.
        ecrivain.setResolution(72);

        QFont policeTitre(famille);
        policeTitre.setPointSizeF(15);
        policeTitre.setWeight(QFont::DemiBold);
        QFont policeTexte(famille);
        policeTexte.setPointSizeF(10.5);
        policeTexte.setWeight(QFont::Normal);

        QPainter peintre;
        if (!peintre.begin(&ecrivain))
            echecDocument("PDF non ouvert");
        // At 72 units per inch, an A4 page of about 595 by 842 points less 50 on each side leaves
        // roughly 495 by 742. The origin is already inside the margins.
        const QRectF zone(QPointF(0, 0), QSizeF(ecrivain.width(), ecrivain.height()));
        const QFontMetricsF mesureTitre(policeTitre, &ecrivain);
        const QFontMetricsF mesure(policeTexte, &ecrivain);
        constexpr qreal interligne = 14;

        // Le titre en tête de chaque page, puis les lignes coupées à la largeur de la page.
        qreal y = 0;
        // Draws the title, then puts back the text font and moves y to the first body position. It
        // must run after each new page, or y would stay at the bottom of the previous one.
        const auto entete = [&] {
            peintre.setFont(policeTitre);
            peintre.drawText(QRectF(zone.left(), zone.top(), zone.width(), mesureTitre.height()),
                             Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                             mesureTitre.elidedText(titre, Qt::ElideRight, zone.width()));
            peintre.setFont(policeTexte);
            y = zone.top() + mesureTitre.height() + 12;
        };
        entete();
        for (const QString &ligne : lignes) {
            // An empty line is laid out as one space, so it still takes a line step in the output.
            QTextLayout mise(ligne.isEmpty() ? QStringLiteral(" ") : ligne, policeTexte, &ecrivain);
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            mise.setTextOption(option);
            mise.beginLayout();
            QList<QTextLine> morceaux;
            // The width has to be set on a line before the next one is created, because it decides
            // where the following line starts in the text.
            for (QTextLine l = mise.createLine(); l.isValid(); l = mise.createLine()) {
                l.setLineWidth(zone.width());
                morceaux.append(l);
            }
            mise.endLayout();
            for (QTextLine &l : morceaux) {
                // Tested for each wrapped piece, so a long paragraph can continue on the next
                // page.
                if (y + interligne > zone.bottom()) {
                    ecrivain.newPage();
                    entete();
                }
                l.setPosition(QPointF(0, 0));
                // Centres the text in its 14-point step: a text height of 12 starts 1 point below
                // y.
                l.draw(&peintre, QPointF(zone.left(), y + (interligne - mesure.height()) / 2 - l.y()));
                y += interligne;
            }
        }
        // Ending the painter finishes the PDF, so it must come before the buffer is read.
        peintre.end();
    }
    return tampon.data();
}

QByteArray xlsx(const QString &feuille, const QList<QVariantList> &lignes)
{
    // La version du classeur de Debian n'écrit qu'en fichier : un dossier privé du processus.
    QTemporaryDir dossier;
    if (!dossier.isValid())
        echecDocument("dossier temporaire");
    const QByteArray chemin = QFile::encodeName(dossier.filePath(QStringLiteral("classeur.xlsx")));

    lxw_workbook *classeur = workbook_new(chemin.constData());
    if (!classeur)
        echecDocument("classeur non créé");
    lxw_worksheet *page = workbook_add_worksheet(classeur, nomDeFeuille(feuille).toUtf8().constData());
    // If the library still refuses the cleaned name, a null name lets it choose its default one.
    if (!page)
        page = workbook_add_worksheet(classeur, nullptr);
    // A failed write stops both loops through this flag instead of throwing at once, so that the
    // workbook still gets closed and freed below.
    bool ecrit = page != nullptr;
    for (qsizetype r = 0; ecrit && r < lignes.size(); ++r) {
        const QVariantList &ligne = lignes.at(r);
        for (qsizetype c = 0; ecrit && c < ligne.size(); ++c) {
            const QVariant &v = ligne.at(c);
            const auto rang = static_cast<lxw_row_t>(r);
            const auto colonne = static_cast<lxw_col_t>(c);
            lxw_error e;
            // Int cells become numbers as well as doubles. Other types, such as bool or 64-bit
            // integers, are written as text.
            if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int)
                e = worksheet_write_number(page, rang, colonne, v.toDouble(), nullptr);
            else
                e = worksheet_write_string(page, rang, colonne, v.toString().toUtf8().constData(), nullptr);
            ecrit = e == LXW_NO_ERROR;
        }
    }
    // Fermer libère le classeur dans tous les cas.
    const bool ferme = workbook_close(classeur) == LXW_NO_ERROR;
    // The library writes the file while closing, so success needs both the cell writes and the
    // close to have worked.
    if (!ecrit || !ferme)
        echecDocument("classeur non écrit");
    QFile fichier(dossier.filePath(QStringLiteral("classeur.xlsx")));
    if (!fichier.open(QIODevice::ReadOnly))
        echecDocument("classeur illisible");
    // The bytes are read before the temporary folder goes out of scope and deletes the file.
    return fichier.readAll();
}

QByteArray csv(const QList<QStringList> &lignes)
{
    QByteArray sortie = "\xEF\xBB\xBF";
    for (const QStringList &ligne : lignes) {
        QStringList champs;
        for (QString champ : ligne) {
            // Inner quotes are doubled before the outer ones are added, otherwise the outer ones
            // would be doubled too: a;"b" becomes "a;""b""".
            if (champ.contains(QLatin1Char(';')) || champ.contains(QLatin1Char('"')) || champ.contains(QLatin1Char('\n'))) {
                champ.replace(QLatin1Char('"'), QLatin1String("\"\""));
                champ = QLatin1Char('"') + champ + QLatin1Char('"');
            }
            champs.append(champ);
        }
        sortie += champs.join(QLatin1Char(';')).toUtf8() + "\r\n";
    }
    return sortie;
}

QByteArray png(int largeur, int hauteur)
{
    // Fond clair de la palette, bande de la couleur primaire.
    QImage image(largeur, hauteur, QImage::Format_RGB32);
    image.fill(QColor(0xE6, 0xF3, 0xF9));
    // For a height of 320 the band covers rows 129 to 191, about the middle fifth.
    for (int y = hauteur * 2 / 5 + 1; y < hauteur * 3 / 5; ++y)
        for (int x = 0; x < largeur; ++x)
            image.setPixel(x, y, qRgb(0x14, 0x72, 0x9A));
    QBuffer tampon;
    tampon.open(QIODevice::WriteOnly);
    image.save(&tampon, "PNG");
    return tampon.data();
}

QByteArray wav()
{
    constexpr int frequence = 8000;
    // 8000 × 3 / 2 gives 12000 samples, or 24000 bytes of data.
    constexpr int echantillons = frequence * 3 / 2;
    QByteArray donnees;
    for (int i = 0; i < echantillons; ++i) {
        // A factor of 0.3 keeps the peak near 9830, well inside the signed 16-bit range.
        const double v = 0.3 * std::sin(2 * std::numbers::pi * 440.0 * i / frequence);
        ajouter16(donnees, static_cast<quint16>(static_cast<qint16>(v * 32767)));
    }
    QByteArray fichier = "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 36 of remaining header plus 24000 of data
    // gives 24036.
    ajouter32(fichier, static_cast<quint32>(36 + donnees.size()));
    fichier += "WAVEfmt ";
    // The format block is 16 bytes long: PCM, one channel, 8000 samples per second, 16000 bytes
    // per second, 2 bytes per sample, 16 bits.
    ajouter32(fichier, 16);
    ajouter16(fichier, 1);
    ajouter16(fichier, 1);
    ajouter32(fichier, frequence);
    ajouter32(fichier, frequence * 2);
    ajouter16(fichier, 2);
    ajouter16(fichier, 16);
    fichier += "data";
    ajouter32(fichier, static_cast<quint32>(donnees.size()));
    return fichier + donnees;
}

QByteArray typeMime(const QString &nomFichier)
{
    static const QHash<QString, QByteArray> types{
        {QStringLiteral("pdf"), "application/pdf"},
        {QStringLiteral("png"), "image/png"},
        {QStringLiteral("jpg"), "image/jpeg"},
        {QStringLiteral("jpeg"), "image/jpeg"},
        {QStringLiteral("webp"), "image/webp"},
        {QStringLiteral("gif"), "image/gif"},
        {QStringLiteral("m4a"), "audio/mp4"},
        {QStringLiteral("aac"), "audio/aac"},
        {QStringLiteral("wav"), "audio/wav"},
        {QStringLiteral("xlsx"), "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {QStringLiteral("csv"), "text/csv; charset=utf-8"},
    };
    // Takes what follows the last dot, in lower case, so PHOTO.JPG is found as jpg. A name without
    // a dot is used whole.
    const QString extension = nomFichier.section(QLatin1Char('.'), -1).toLower();
    return types.value(extension, "application/octet-stream");
}

Fichier exemple(const QString &nomFichier)
{
    const QString extension = nomFichier.section(QLatin1Char('.'), -1).toLower();
    if (extension == QLatin1String("pdf"))
        return {"application/pdf", pdf(nomFichier, {QStringLiteral("Document d’exemple de l’atelier.")})};
    // The returned type describes the bytes made, not the name: photo.jpg receives a PNG declared
    // as image/png.
    if (QStringList{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("webp"),
                    QStringLiteral("gif")}.contains(extension))
        return {"image/png", png(480, 320)};
    if (QStringList{QStringLiteral("wav"), QStringLiteral("m4a"), QStringLiteral("aac")}.contains(extension))
        return {"audio/wav", wav()};
    return {"text/plain; charset=utf-8", QStringLiteral("Fichier d’exemple : %1\n").arg(nomFichier).toUtf8()};
}

} // namespace documents

} // namespace serveur_local
