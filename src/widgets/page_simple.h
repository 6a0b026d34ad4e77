#pragma once
// La page d'un écran qui ne montre encore que son titre, dans l'habillage qu'il aura : sous
// l'en-tête bleu dans un volet de l'accueil, sous l'en-tête bleu avec « Fermer » ou sous la
// barre de détail quand il est poussé comme page.

#include <QString>
#include <QWidget>

#include <optional>

enum class HabillagePage {
    volet,            // en-tête bleu seul : intégré à l'accueil
    enTeteAvecFermer, // en-tête bleu et son bouton « Fermer » : poussé comme page
    barreDetail,      // barre de détail et son retour : poussé comme page
};

class PageSimple : public QWidget
{
    Q_OBJECT

public:
    QString titre() const { return _titre; }
    HabillagePage habillage() const { return _habillage; }

protected:
    PageSimple(const QString &titre, HabillagePage habillage, QWidget *parent,
               std::optional<QString> sousTitre = std::nullopt);

private:
    QString _titre;
    HabillagePage _habillage;
};

// L'habillage d'un écran qui peut être un volet de l'accueil ou une page poussée.
inline HabillagePage habillageIntegre(bool integre)
{
    return integre ? HabillagePage::volet : HabillagePage::enTeteAvecFermer;
}
