#pragma once
// L'écran du stock : intégré à l'accueil, ou poussé comme page sur un article.

#include "services.h"
#include "widgets/page_simple.h"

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
