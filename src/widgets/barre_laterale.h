#pragma once
// Le cadre de la disposition de bureau : il décide de la disposition (bureau à partir de 1000
// de large, une fois quelqu'un connecté avec son mot de passe définitif) et pose, à gauche de
// la zone des pages, la barre latérale qui remplace la barre des onglets et le bouton
// « Nouveau travail » de la disposition étroite.

#include "api/modeles/utilisateurs.h"
#include "bureau.h"
#include "navigation.h"
#include "services.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

class QAbstractButton;
class QHBoxLayout;
class QPushButton;

// La barre latérale de l'utilisateur connecté : 232 de large, toute la hauteur, dans la
// couleur primaire. Elle suit l'onglet courant et le nombre de non lues.
class BarreLaterale : public QWidget
{
    Q_OBJECT

public:
    BarreLaterale(Services services, modeles::Moi moi, QWidget *parent = nullptr);

    const modeles::Moi &moi() const { return _moi; }
    // Les entrées, dans l'ordre des onglets du bureau.
    QList<QAbstractButton *> entrees() const { return _entrees; }
    QAbstractButton *entree(Onglet onglet) const;
    // « Nouveau travail » ; aucun sans le droit de créer une demande.
    QPushButton *boutonNouveauTravail() const { return _nouveau; }
    QAbstractButton *compte() const { return _compte; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _aller(Onglet onglet);
    void _actualiser();
    void _ouvrirCompte();
    QCoro::Task<> _nouveauTravail();
    // Le contexte de la zone des pages, d'où s'ouvrent le formulaire et la feuille du compte.
    static QWidget *_pages();

    Services _services;
    modeles::Moi _moi;
    QList<Onglet> _onglets;
    QList<QAbstractButton *> _entrees;
    QPushButton *_nouveau = nullptr;
    QAbstractButton *_compte;
};

// Le cadre autour du navigateur de toute l'application : la barre latérale au bureau, puis
// la zone des pages, toujours la même, qui garde ses pages ouvertes quand la barre va et vient.
class CadreBureau : public ModeBureau
{
    Q_OBJECT

public:
    // La largeur à partir de laquelle la disposition de bureau s'applique.
    static constexpr int seuil = 1000;

    CadreBureau(Services services, QWidget *pages, QWidget *parent = nullptr);

    QWidget *pages() const { return _pages; }
    // La barre latérale ; aucune en disposition étroite.
    BarreLaterale *barre() const { return _barre; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _revoir();

    Services _services;
    QPointer<QWidget> _pages;
    QPointer<BarreLaterale> _barre;
    QHBoxLayout *_ligne;
};
