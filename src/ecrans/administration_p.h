#pragma once
// Les vues que partagent les fichiers de l'écran d'administration.

#include "api/modeles/administration.h"
#include "services.h"
#include "theme.h"
#include "widgets/chrome.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace administration {

// Le texte d'erreur d'une réponse sans mot de passe provisoire.
inline const QString texteMotDePasseNonRecu =
    QStringLiteral("Mot de passe non reçu : donnez un nouveau mot de passe provisoire depuis le compte.");

QLabel *texte(const QString &contenu, int taille = 15, QFont::Weight graisse = QFont::Normal,
              std::optional<QColor> couleur = std::nullopt);
// La légende d'une liste ou d'une grille : petites lettres grises espacées.
QLabel *legende(const QString &contenu);
QLabel *icone(const QString &nom, const QColor &couleur, int taille);

// Une colonne défilante centrée : marges de côté (L − largeur) / 2 au-delà de largeur + 32, 16 sinon.
class ColonneCentree : public QScrollArea
{
public:
    ColonneCentree(int largeur, QMargins marges, QWidget *parent = nullptr);
    QVBoxLayout *colonne() const { return _colonne; }
    // Le contenu se règle sur la largeur qu'on lui donne.
    std::function<void(int)> auChangementDeLargeur;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int _largeur;
    QMargins _marges;
    QWidget *_contenu;
    QVBoxLayout *_colonne;
};

// Le cadre des listes de l'administration : une boîte blanche bordée, l'en-tête sur un trait,
// les lignes séparées d'un trait, dans une colonne de 1000 au plus.
class Liste : public ColonneCentree
{
public:
    explicit Liste(QWidget *parent = nullptr);
    // Remplace l'en-tête et les lignes (les lignes ne tiennent ni saisie ni attente).
    void definir(QWidget *entete, const QList<QWidget *> &lignes);
    QList<QWidget *> lignes() const { return _lignes; }

private:
    QFrame *_boite;
    QVBoxLayout *_pile;
    QList<QWidget *> _lignes;
};

// Le carré de 36 des initiales, blanc sur foncé, ou sur gris pour un compte désactivé.
class Initiales : public QWidget
{
public:
    Initiales(const QString &initiales, bool inactif, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {36, 36}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _initiales;
    bool _inactif;
};

// Une ligne qui réagit au clic et à Entrée.
class LigneCliquable : public QFrame
{
public:
    LigneCliquable(std::function<void()> action, QWidget *parent = nullptr);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::function<void()> _action;
};

// Une question oui ou non ; fermée autrement que par la confirmation, elle vaut non.

QWidget *vueUtilisateurs(Services services, QWidget *parent);
QWidget *vueMatrice(Services services, bool droits, QWidget *parent);
QWidget *vueAppareils(Services services, QWidget *parent);

} // namespace administration
