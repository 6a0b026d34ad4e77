#include "ecrans/couts.h"

#include "widgets/chrome.h"

#include <QVBoxLayout>

SectionCoutDeRevient::SectionCoutDeRevient(Services, modeles::Travail, std::function<void(const modeles::Travail &)>,
                                           std::function<QCoro::Task<>()>, QWidget *parent)
    : QWidget(parent)
{
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    // La section ne montre encore que son titre.
    colonne->addWidget(new Section(QStringLiteral("coût de revient"), {}, 10));
}
