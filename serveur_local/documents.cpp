#include "serveur_local/documents.h"

#include <QHash>

#include <array>
#include <cmath>
#include <numbers>

namespace serveur_local {

namespace documents {

namespace {

void ajouter16(QByteArray &o, quint16 v)
{
    o.append(static_cast<char>(v & 0xFF)).append(static_cast<char>(v >> 8));
}

void ajouter32(QByteArray &o, quint32 v)
{
    ajouter16(o, static_cast<quint16>(v & 0xFFFF));
    ajouter16(o, static_cast<quint16>(v >> 16));
}

void ajouter32Grand(QByteArray &o, quint32 v)
{
    o.append(static_cast<char>(v >> 24)).append(static_cast<char>((v >> 16) & 0xFF))
        .append(static_cast<char>((v >> 8) & 0xFF)).append(static_cast<char>(v & 0xFF));
}

// Texte d'une chaîne PDF en WinAnsi ; les caractères hors de ce jeu deviennent « ? ».
QByteArray chainePdf(const QString &texte)
{
    static const QHash<char16_t, char> speciaux{
        {u'€', '\x80'}, {u'‚', '\x82'}, {u'„', '\x84'}, {u'…', '\x85'}, {u'‘', '\x91'}, {u'’', '\x92'},
        {u'“', '\x93'}, {u'”', '\x94'}, {u'•', '\x95'}, {u'–', '\x96'}, {u'—', '\x97'}, {u'œ', '\x9C'},
        {u'Œ', '\x8C'}, {u'\u202F', ' '}, {u'\u00A0', ' '}, {u'≈', '~'}, {u'×', '\xD7'},
    };
    QByteArray sortie;
    for (const QChar c : texte) {
        const char16_t u = c.unicode();
        char octet;
        if (speciaux.contains(u))
            octet = speciaux.value(u);
        else if (u < 0x20)
            octet = ' ';
        else if (u < 0x7F || (u >= 0xA0 && u <= 0xFF))
            octet = static_cast<char>(u);
        else
            octet = '?';
        const auto o = static_cast<unsigned char>(octet);
        if (octet == '(' || octet == ')' || octet == '\\')
            sortie.append('\\').append(octet);
        else if (o >= 0x80)
            sortie.append('\\').append(QByteArray::number(o, 8));
        else
            sortie.append(octet);
    }
    return sortie;
}

// Coupe une ligne trop longue aux espaces.
QStringList couper(const QString &ligne, int largeur)
{
    if (ligne.size() <= largeur)
        return {ligne};
    QStringList morceaux;
    QString courant;
    for (const QString &mot : ligne.split(QLatin1Char(' '))) {
        if (!courant.isEmpty() && courant.size() + 1 + mot.size() > largeur) {
            morceaux.append(courant);
            courant.clear();
        }
        courant += (courant.isEmpty() ? QString() : QStringLiteral(" ")) + mot;
        while (courant.size() > largeur) {
            morceaux.append(courant.left(largeur));
            courant = courant.mid(largeur);
        }
    }
    if (!courant.isEmpty())
        morceaux.append(courant);
    return morceaux;
}

QString echapperXml(QString texte)
{
    texte.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    texte.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    texte.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    texte.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    return texte;
}

QString colonne(int index)
{
    QString nom;
    for (int n = index + 1; n > 0; n = (n - 1) / 26)
        nom.prepend(QChar(u'A' + (n - 1) % 26));
    return nom;
}

// Archive ZIP sans compression (méthode « stored »), ce que suffit à un classeur.
QByteArray zip(const QList<std::pair<QString, QByteArray>> &entrees)
{
    constexpr quint16 heureDos = 0;
    constexpr quint16 dateDos = ((2026 - 1980) << 9) | (1 << 5) | 1;
    QByteArray archive;
    QByteArray central;
    for (const auto &[nom, contenu] : entrees) {
        const QByteArray nomUtf8 = nom.toUtf8();
        const quint32 crc = crc32(contenu);
        const auto decalage = static_cast<quint32>(archive.size());
        ajouter32(archive, 0x04034b50);
        ajouter16(archive, 20);
        ajouter16(archive, 0x0800);
        ajouter16(archive, 0);
        ajouter16(archive, heureDos);
        ajouter16(archive, dateDos);
        ajouter32(archive, crc);
        ajouter32(archive, static_cast<quint32>(contenu.size()));
        ajouter32(archive, static_cast<quint32>(contenu.size()));
        ajouter16(archive, static_cast<quint16>(nomUtf8.size()));
        ajouter16(archive, 0);
        archive.append(nomUtf8).append(contenu);

        ajouter32(central, 0x02014b50);
        ajouter16(central, 20);
        ajouter16(central, 20);
        ajouter16(central, 0x0800);
        ajouter16(central, 0);
        ajouter16(central, heureDos);
        ajouter16(central, dateDos);
        ajouter32(central, crc);
        ajouter32(central, static_cast<quint32>(contenu.size()));
        ajouter32(central, static_cast<quint32>(contenu.size()));
        ajouter16(central, static_cast<quint16>(nomUtf8.size()));
        ajouter16(central, 0);
        ajouter16(central, 0);
        ajouter16(central, 0);
        ajouter16(central, 0);
        ajouter32(central, 0);
        ajouter32(central, decalage);
        central.append(nomUtf8);
    }
    const auto debutCentral = static_cast<quint32>(archive.size());
    archive.append(central);
    ajouter32(archive, 0x06054b50);
    ajouter16(archive, 0);
    ajouter16(archive, 0);
    ajouter16(archive, static_cast<quint16>(entrees.size()));
    ajouter16(archive, static_cast<quint16>(entrees.size()));
    ajouter32(archive, static_cast<quint32>(central.size()));
    ajouter32(archive, debutCentral);
    ajouter16(archive, 0);
    return archive;
}

QByteArray morceauPng(const char *type, const QByteArray &donnees)
{
    QByteArray morceau;
    ajouter32Grand(morceau, static_cast<quint32>(donnees.size()));
    const QByteArray corps = QByteArray(type, 4) + donnees;
    morceau.append(corps);
    ajouter32Grand(morceau, crc32(corps));
    return morceau;
}

} // namespace

quint32 crc32(const QByteArray &octets)
{
    static const auto table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    quint32 crc = 0xFFFFFFFFu;
    for (const char o : octets)
        crc = table[(crc ^ static_cast<unsigned char>(o)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

QByteArray pdf(const QString &titre, const QStringList &lignes)
{
    constexpr int lignesParPage = 52;
    QStringList coupees;
    for (const QString &ligne : lignes)
        coupees.append(couper(ligne, 88));
    QList<QStringList> pages;
    for (qsizetype i = 0; i < coupees.size() || pages.isEmpty(); i += lignesParPage)
        pages.append(coupees.mid(i, lignesParPage));

    // Objets : 1 catalogue, 2 pages, 3 et 4 polices, puis une page et son contenu par page.
    QList<QByteArray> objets;
    QByteArray enfants;
    for (qsizetype p = 0; p < pages.size(); ++p)
        enfants += QByteArray::number(5 + 2 * p) + " 0 R ";
    objets.append("<< /Type /Catalog /Pages 2 0 R >>");
    objets.append("<< /Type /Pages /Kids [" + enfants + "] /Count " + QByteArray::number(pages.size()) + " >>");
    objets.append("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    objets.append("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>");
    for (qsizetype p = 0; p < pages.size(); ++p) {
        QByteArray flux = "BT /F2 15 Tf 50 790 Td (" + chainePdf(titre) + ") Tj ET\n";
        flux += "BT /F1 10.5 Tf 50 764 Td 14 TL\n";
        for (const QString &ligne : pages.at(p))
            flux += "(" + chainePdf(ligne) + ") Tj T*\n";
        flux += "ET\n";
        objets.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R /F2 4 0 R >> >> /Contents "
                      + QByteArray::number(6 + 2 * p) + " 0 R >>");
        objets.append("<< /Length " + QByteArray::number(flux.size()) + " >>\nstream\n" + flux + "endstream");
    }

    QByteArray document = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    QList<qsizetype> positions;
    for (qsizetype i = 0; i < objets.size(); ++i) {
        positions.append(document.size());
        document += QByteArray::number(i + 1) + " 0 obj\n" + objets.at(i) + "\nendobj\n";
    }
    const qsizetype xref = document.size();
    document += "xref\n0 " + QByteArray::number(objets.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype position : positions)
        document += QByteArray::number(position).rightJustified(10, '0') + " 00000 n \n";
    document += "trailer\n<< /Size " + QByteArray::number(objets.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
                + QByteArray::number(xref) + "\n%%EOF\n";
    return document;
}

QByteArray xlsx(const QString &feuille, const QList<QVariantList> &lignes)
{
    const QByteArray entete = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    QString donnees;
    for (qsizetype r = 0; r < lignes.size(); ++r) {
        donnees += QStringLiteral("<row r=\"%1\">").arg(r + 1);
        const QVariantList &ligne = lignes.at(r);
        for (qsizetype c = 0; c < ligne.size(); ++c) {
            const QString ref = colonne(static_cast<int>(c)) + QString::number(r + 1);
            const QVariant &v = ligne.at(c);
            if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int)
                donnees += QStringLiteral("<c r=\"%1\"><v>%2</v></c>").arg(ref, QString::number(v.toDouble(), 'g', 15));
            else
                donnees += QStringLiteral("<c r=\"%1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">%2</t></is></c>")
                               .arg(ref, echapperXml(v.toString()));
        }
        donnees += QStringLiteral("</row>");
    }
    const QString principal = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
    const QString relations = QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");
    const QString docRel = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
    return zip({
        {QStringLiteral("[Content_Types].xml"),
         entete + QStringLiteral("<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                                 "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                                 "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                                 "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                                 "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
                                 "</Types>").toUtf8()},
        {QStringLiteral("_rels/.rels"),
         entete + QStringLiteral("<Relationships xmlns=\"%1\"><Relationship Id=\"rId1\" Type=\"%2/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>")
                      .arg(relations, docRel).toUtf8()},
        {QStringLiteral("xl/workbook.xml"),
         entete + QStringLiteral("<workbook xmlns=\"%1\" xmlns:r=\"%2\"><sheets><sheet name=\"%3\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>")
                      .arg(principal, docRel, echapperXml(feuille.left(31))).toUtf8()},
        {QStringLiteral("xl/_rels/workbook.xml.rels"),
         entete + QStringLiteral("<Relationships xmlns=\"%1\"><Relationship Id=\"rId1\" Type=\"%2/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>")
                      .arg(relations, docRel).toUtf8()},
        {QStringLiteral("xl/worksheets/sheet1.xml"),
         entete + QStringLiteral("<worksheet xmlns=\"%1\"><sheetData>%2</sheetData></worksheet>").arg(principal, donnees).toUtf8()},
    });
}

QByteArray csv(const QList<QStringList> &lignes)
{
    QByteArray sortie = "\xEF\xBB\xBF";
    for (const QStringList &ligne : lignes) {
        QStringList champs;
        for (QString champ : ligne) {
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
    QByteArray brut;
    brut.reserve((largeur * 3 + 1) * hauteur);
    for (int y = 0; y < hauteur; ++y) {
        brut.append('\0'); // aucun filtre
        const bool bande = y > hauteur * 2 / 5 && y < hauteur * 3 / 5;
        for (int x = 0; x < largeur; ++x) {
            // Fond clair de la palette, bande de la couleur primaire.
            const char rgb[3] = {bande ? '\x14' : '\xE6', bande ? '\x72' : '\xF3', bande ? '\x9A' : '\xF9'};
            brut.append(rgb, 3);
        }
    }
    QByteArray entete;
    ajouter32Grand(entete, static_cast<quint32>(largeur));
    ajouter32Grand(entete, static_cast<quint32>(hauteur));
    entete.append("\x08\x02\x00\x00\x00", 5);
    // qCompress préfixe la taille sur quatre octets ; le reste est un flux zlib.
    const QByteArray flux = qCompress(brut).mid(4);
    return QByteArray("\x89PNG\r\n\x1A\n", 8) + morceauPng("IHDR", entete) + morceauPng("IDAT", flux)
           + morceauPng("IEND", {});
}

QByteArray wav()
{
    constexpr int frequence = 8000;
    constexpr int echantillons = frequence * 3 / 2;
    QByteArray donnees;
    for (int i = 0; i < echantillons; ++i) {
        const double v = 0.3 * std::sin(2 * std::numbers::pi * 440.0 * i / frequence);
        ajouter16(donnees, static_cast<quint16>(static_cast<qint16>(v * 32767)));
    }
    QByteArray fichier = "RIFF";
    ajouter32(fichier, static_cast<quint32>(36 + donnees.size()));
    fichier += "WAVEfmt ";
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
    const QString extension = nomFichier.section(QLatin1Char('.'), -1).toLower();
    return types.value(extension, "application/octet-stream");
}

Fichier exemple(const QString &nomFichier)
{
    const QString extension = nomFichier.section(QLatin1Char('.'), -1).toLower();
    if (extension == QLatin1String("pdf"))
        return {"application/pdf", pdf(nomFichier, {QStringLiteral("Document d’exemple de l’atelier.")})};
    if (QStringList{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("webp"),
                    QStringLiteral("gif")}.contains(extension))
        return {"image/png", png(480, 320)};
    if (QStringList{QStringLiteral("wav"), QStringLiteral("m4a"), QStringLiteral("aac")}.contains(extension))
        return {"audio/wav", wav()};
    return {"text/plain; charset=utf-8", QStringLiteral("Fichier d’exemple : %1\n").arg(nomFichier).toUtf8()};
}

} // namespace documents

} // namespace serveur_local
