#pragma once
// La fiche d'un article : son stock, son état, ses tailles, son coût, et les saisies qui
// s'y appliquent ; et le formulaire de ses réglages (seuil, référence, fournisseur, coût).
// La fiche ne change rien elle-même : le bouton choisi la ferme avec sa clé, puis
// afficherArticle ouvre la saisie correspondante.

#include "api/modeles/stock.h"
#include "services.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class ChampNombre;
class ChoixFournisseur;
class Formulaire;
class QLineEdit;
class QPushButton;

// Ouvre la fiche puis la saisie choisie ; vrai quand une saisie ou un réglage est enregistré.
QCoro::Task<bool> afficherArticle(QWidget *contexte, Services services, modeles::ArticleStock article);

// La fiche elle-même, sans état ; chaque bouton la ferme avec sa clé.
class FicheArticle : public QWidget
{
    Q_OBJECT

public:
    FicheArticle(Services services, modeles::ArticleStock article, QWidget *parent = nullptr);

    // Les boutons montrés, dans l'ordre, avec leur clé (vide pour « Fermer »).
    QList<QPushButton *> boutons() const { return _boutons; }
    QPushButton *bouton(const QString &cle) const;

    // La hauteur de tout le contenu : la feuille ou le dialogue s'y ajuste, puis défile.
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largeur) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QList<QPushButton *> _boutons;
    QWidget *_defilement = nullptr;
    QWidget *_corps = nullptr;
};

// Le texte qui remet un coût dans son champ : quatre décimales au plus, sans zéros de fin.
QString saisieCout(std::optional<double> cout);

// Les réglages d'un article. Se ferme avec vrai après un enregistrement réussi.
class FormulaireArticle : public QWidget
{
    Q_OBJECT

public:
    FormulaireArticle(Services services, modeles::ArticleStock article, QWidget *parent = nullptr);

    bool occupe() const { return _occupe; }
    std::optional<qint64> fournisseur() const { return _fournisseur; }
    Formulaire *formulaire() const { return _formulaire; }
    ChampNombre *cout() const { return _cout; }
    ChampNombre *seuil() const { return _seuil; }
    QLineEdit *reference() const { return _reference; }
    ChoixFournisseur *choixFournisseur() const { return _choix; }

private:
    bool _voitCouts() const;
    QString _aideCout() const;
    static QCoro::Task<> _enregistrer(QPointer<FormulaireArticle> formulaire);

    Services _services;
    modeles::ArticleStock _article;
    QString _coutInitial;
    std::optional<qint64> _fournisseur;
    bool _occupe = false;
    Formulaire *_formulaire = nullptr;
    ChampNombre *_cout = nullptr;
    ChampNombre *_seuil = nullptr;
    QLineEdit *_reference = nullptr;
    ChoixFournisseur *_choix = nullptr;
};
