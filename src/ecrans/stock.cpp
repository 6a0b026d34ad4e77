/*
 * Turns one stock article into the short texts shown wherever it appears: a one-line description,
 * a purchase cost and a state label. The description and the cost both take the roll length from
 * metrageRouleau, so a length that is missing, non-finite or not above zero is left out of both.
 * etatArticle maps a state code to a tone and a label, and etiquetteEtat wraps that pair in a
 * widget.
 */
#include "ecrans/stock.h"

#include "outils/format.h"

#include <cmath>

// ---------------------------------------------------------------------------
// Descriptions d'un article

namespace {

// An optional that holds NaN or an infinity counts as absent; after a true result the value can be
// dereferenced.
bool present(const std::optional<double> &valeur)
{
    return valeur && std::isfinite(*valeur);
}

// La laize en mètres, toujours deux décimales et la virgule (160 donne 1,60), sans groupes.
QString laizeEnMetres(double laizeCm)
{
    return QString::number(laizeCm / 100, 'f', 2).replace(u'.', u',');
}

} // namespace

std::optional<double> metrageRouleau(const modeles::ArticleStock &article)
{
    if (present(article.metrage_m) && *article.metrage_m > 0)
        return article.metrage_m;
    return std::nullopt;
}

QString detailArticle(const modeles::ArticleStock &article)
{
    if (article.forme == u"encre")
        return article.machine_nom.value_or(QStringLiteral("machine non précisée")) + QStringLiteral(" · par ")
               + article.unite;
    if ((article.forme == u"rouleau" || article.forme == u"metre") && present(article.laize_cm)) {
        const QString laize = laizeEnMetres(*article.laize_cm);
        if (article.forme == u"metre")
            return QStringLiteral("au mètre · laize ") + laize + QStringLiteral(" m");
        if (const std::optional<double> metrage = metrageRouleau(article))
            return QStringLiteral("rouleau ") + laize + QStringLiteral(" × ") + Format::nombre(*metrage)
                   + QStringLiteral(" m");
        // A roll without a usable length still shows its width: 160 cm gives « laize 1,60 m ».
        return QStringLiteral("laize ") + laize + QStringLiteral(" m");
    }
    if (article.forme == u"plaque" && present(article.largeur_cm) && present(article.hauteur_cm)) {
        QString texte = QStringLiteral("plaque ") + Format::dimensions(article.largeur_cm, article.hauteur_cm);
        if (present(article.epaisseur_mm))
            texte += QStringLiteral(" · ") + Format::nombre(article.epaisseur_mm) + QStringLiteral(" mm");
        return texte;
    }
    // Also reached by a roll without a width and by a plate that lacks one of its two dimensions.
    return article.type_nom;
}

QString coutArticle(const modeles::ArticleStock &article)
{
    if (!present(article.cout_unitaire))
        return QStringLiteral("non renseigné");
    QString texte = Format::nombre(article.cout_unitaire) + QStringLiteral(" DT HT/") + uniteDePrix(article);
    if (article.forme == u"rouleau") {
        // The roll price is the unit cost times the length: 2.5 per unit and 50 m give 125.
        // Without a usable length only the unit price is shown.
        if (const std::optional<double> metrage = metrageRouleau(article))
            texte += QStringLiteral(" · ") + Format::nombre(*article.cout_unitaire * *metrage)
                     + QStringLiteral(" DT le rouleau");
    }
    return texte;
}

QString uniteDePrix(const modeles::ArticleStock &article)
{
    return article.unite == u"plaques" ? QStringLiteral("plaque") : article.unite;
}

EtatArticle etatArticle(const QString &etat)
{
    if (etat == u"a_commander")
        return {TonEtiquette::danger, QStringLiteral("● à commander")};
    if (etat == u"sous_seuil")
        return {TonEtiquette::alerte, QStringLiteral("▲ sous le seuil")};
    // Any code other than the two above, an empty one included, ends here.
    return {TonEtiquette::succes, QStringLiteral("✓ ok")};
}

Etiquette *etiquetteEtat(const QString &etat, QWidget *parent)
{
    const EtatArticle e = etatArticle(etat);
    return new Etiquette(e.libelle, e.ton, parent);
}
