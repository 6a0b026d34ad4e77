#pragma once
// L'écran du stock : intégré à l'accueil, ou poussé comme page sur un article ; et les
// textes qui décrivent un article partout où il se montre (stock, saisies, machines).

#include "api/modeles/stock.h"
#include "services.h"
#include "widgets/chrome.h"
#include "widgets/page_simple.h"

#include <QString>

#include <optional>

class EcranStock : public PageSimple
{
    Q_OBJECT

public:
    EcranStock(Services services, std::optional<qint64> article, bool integre, QWidget *parent = nullptr);

    // L'article sur lequel l'écran s'ouvre ; aucun pour la liste entière.
    std::optional<qint64> article() const { return _article; }
    bool integre() const { return _integre; }

private:
    std::optional<qint64> _article;
    bool _integre;
};

// ---------------------------------------------------------------------------
// Descriptions d'un article

// La description d'un article sur une ligne, selon sa forme.
QString detailArticle(const modeles::ArticleStock &article);
// Le coût d'achat : par unité de prix, et par rouleau quand la longueur du rouleau est connue.
QString coutArticle(const modeles::ArticleStock &article);
// L'unité du prix : celle de l'article, « plaques » dite « plaque ».
QString uniteDePrix(const modeles::ArticleStock &article);

// L'étiquette de l'état de stock d'un article : son ton et son libellé.
struct EtatArticle {
    TonEtiquette ton;
    QString libelle;
};
EtatArticle etatArticle(const QString &etat);
// L'étiquette elle-même, prête à poser.
Etiquette *etiquetteEtat(const QString &etat, QWidget *parent = nullptr);

// La longueur d'un rouleau, seulement quand elle est au-dessus de 0 : une longueur nulle ou
// négative compte comme absente, pour ne jamais diviser par elle ni multiplier par zéro.
std::optional<double> metrageRouleau(const modeles::ArticleStock &article);
