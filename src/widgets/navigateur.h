#pragma once
// La pile de pages de la zone des pages : la racine (l'accueil, qui remplit toute la zone)
// et, par-dessus, chaque PageOrvane poussée. Une page se ferme elle-même avec une valeur,
// que reçoit celui qui l'a poussée.

#include "bureau.h"
#include "outils/issue.h"

#include <QList>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <QCoro/QCoroTask>

class QStackedLayout;

class Navigateur : public QWidget
{
    Q_OBJECT

public:
    explicit Navigateur(QWidget *parent = nullptr);
    // Les pages encore ouvertes se ferment sans valeur.
    ~Navigateur() override;

    // La première page, qui n'est pas une PageOrvane ; le navigateur en devient le parent.
    void definirRacine(QWidget *racine);
    QWidget *racine() const { return _racine; }

    // Pousse la page par-dessus les autres ; la tâche se termine avec la valeur donnée à
    // sa fermeture, nulle quand elle est fermée sans valeur (retour, retour au début,
    // navigateur détruit). La page est construite et montrée avant le premier retour.
    QCoro::Task<QVariant> pousser(PageOrvane page);

    // Ferme la page qui contient `depuis`, où qu'elle soit dans la pile.
    static void fermer(QWidget *depuis, const QVariant &valeur = {});
    // Ferme toutes les pages poussées : reste la racine. Les feuilles et formulaires ouverts
    // par-dessus les pages de ce navigateur se ferment aussi, sans valeur (voir auDebut).
    void revenirAuDebut();

    // Le navigateur le plus proche autour de `contexte` ; aucun sinon.
    static Navigateur *de(const QWidget *contexte);

    // Les pages poussées, de la plus ancienne à celle du dessus.
    QList<VuePage *> pages() const;
    // Le contenu de la page du dessus, ou la racine quand rien n'est poussé.
    QWidget *pageCourante() const;

Q_SIGNALS:
    // Le retour au début : ce qui est ouvert par-dessus les pages se ferme.
    void auDebut();
    // Une page a été poussée ou fermée.
    void pileChangee();

private:
    void _fermer(VuePage *page, const QVariant &valeur);

    QStackedLayout *_pile;
    QPointer<QWidget> _racine;
    struct Entree {
        QPointer<VuePage> vue;
        Issue issue;
    };
    QList<Entree> _pages;
};
