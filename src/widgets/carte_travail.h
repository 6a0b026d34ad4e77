#pragma once
// La carte d'un travail : celle de la liste des travaux, du volet des tâches et du tableau
// de bord, et le libellé « à faire » d'un code d'action. Son contenu est calculé une fois du
// travail et du mode ; le même dessin sert au widget et à la liste des travaux, qui ne
// construit aucun widget par carte.

#include "api/modeles/listes.h"
#include "widgets/chrome.h"

#include <QAbstractButton>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

class QPainter;

enum class ModeCarte { aFaire, enCours, fait, liste };

// Le libellé « à faire » d'un code d'action, en minuscules ; un code inconnu, ses « _ »
// changés en espaces.
QString libelleAction(const QString &code);

// Vrai quand le travail est pressant : priorité au-dessus de 1 et étape connue, au plus 11.
bool travailUrgent(const modeles::TravailCarte &travail);

// Ce que montre une carte, de haut en bas.
struct ContenuCarte {
    QString statut;     // ligne d'état, en petit, espacé
    bool vert = false;  // ligne d'état dans le ton vert (mode fait)
    QList<std::pair<QString, TonEtiquette>> etiquettes; // deux au plus
    QString titre;
    QString sousTitre;          // client · référence
    std::optional<int> etape;   // barre des étapes, en mode liste seulement ; 0 sans étape
    QStringList pastilles;      // machines, puis « pose »
    std::optional<QString> echeance;
    bool echeanceRouge = false; // en retard ou urgent

    static ContenuCarte de(const modeles::TravailCarte &travail, ModeCarte mode,
                           const QDate &aujourdhui = QDate::currentDate());
    // Le même contenu, la ligne d'échéance présente mais vide : assez pour estimer la hauteur,
    // sans écrire de date (ce qui coûte, l'heure locale se relisant à chaque conversion).
    static ContenuCarte esquisse(const modeles::TravailCarte &travail, ModeCarte mode);
    // Ce que lit un lecteur d'écran.
    QString annonce() const;
};

// Le dessin d'une carte, partagé par CarteTravail et la liste des travaux.
namespace dessinCarte {
// La hauteur de la carte à cette largeur, bordure comprise.
int hauteur(const ContenuCarte &contenu, int largeur);
// La même, en comptant une ligne pour le titre, le client et l'échéance : sans mesurer ces
// textes, elle ne coûte presque rien, et c'est la vraie quand chacun tient sur une ligne.
int hauteurEstimee(const ContenuCarte &contenu, int largeur);
// Dessine la carte dans `cadre` ; `survol` et `enfonce` éclaircissent le fond, `focus` épaissit
// la bordure.
void peindre(QPainter &peintre, const QRect &cadre, const ContenuCarte &contenu, bool survol = false,
             bool enfonce = false, bool focus = false);
}

// La carte d'un travail : une carte blanche bordée, toute la carte se touche.
class CarteTravail : public QAbstractButton
{
    Q_OBJECT

public:
    CarteTravail(modeles::TravailCarte travail, ModeCarte mode, std::function<void()> toucher,
                 QWidget *parent = nullptr);

    const modeles::TravailCarte &travail() const { return _travail; }
    ModeCarte mode() const { return _mode; }
    const ContenuCarte &contenu() const { return _contenu; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largeur) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    modeles::TravailCarte _travail;
    ModeCarte _mode;
    ContenuCarte _contenu;
};
