#pragma once
// Les pièces d'en-tête que partagent les écrans : l'action d'actualisation
// (le bouton « Actualiser » et F5) et champ de recherche qui attend une pause de la saisie.

#include <QColor>
#include <QLineEdit>
#include <QString>

#include <functional>

class QAction;
class QTimer;
class QToolButton;

// Le fond sur lequel se pose un bouton d'en-tête : la barre claire d'une page de détail ou
// l'en-tête bleu d'une page principale.
enum class FondEnTete { clair, bleu };

// L'actualisation d'un écran : un bouton « Actualiser » pour son en-tête et F5 sur tout
// l'écran, qui appellent le même rechargement. Rend le bouton, à placer dans l'en-tête.
QToolButton *actionActualiser(QWidget *ecran, FondEnTete fond, std::function<void()> recharger);
// F5 seul, sur tout l'écran ou la vue embarquée qui n'a pas d'en-tête à elle.
void raccourciActualiser(QWidget *ecran, std::function<void()> recharger);

// Un champ de recherche : loupe en tête, croix « Effacer » tant qu'il y a du texte. Chaque
// frappe repousse la recherche, qui part une fois la saisie en pause ; la croix vide le champ
// et demande la recherche tout de suite.
class RechercheDifferee : public QLineEdit
{
    Q_OBJECT

public:
    static constexpr int pause = 350; // millisecondes

    explicit RechercheDifferee(const QString &invite, QWidget *parent = nullptr);

    QTimer *minuterie() const { return _minuterie; }
    QAction *actionEffacer() const { return _effacer; }

Q_SIGNALS:
    // La saisie a marqué sa pause, ou le champ vient d'être effacé par la croix.
    void rechercheDemandee();

private:
    QTimer *_minuterie;
    QAction *_effacer;
};
