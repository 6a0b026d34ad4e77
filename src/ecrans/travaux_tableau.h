#pragma once
// Le tableau de production : une colonne par étape du flux, des cartes compactes.

#include "api/modeles/listes.h"

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QWheelEvent;

// Une rangée qui défile de côté : un mouvement de molette sans part horizontale, qu'aucune
// vue dessous n'a pris, la fait glisser d'autant, entre ses deux bouts.
class RangeeDefilante : public QScrollArea
{
public:
    explicit RangeeDefilante(QWidget *parent = nullptr);

protected:
    void wheelEvent(QWheelEvent *event) override;
};

// La carte compacte d'une colonne du tableau.
class CarteEtape : public QAbstractButton
{
    Q_OBJECT

public:
    CarteEtape(modeles::TravailCarte travail, std::function<void()> toucher, QWidget *parent = nullptr);

    const modeles::TravailCarte &travail() const { return _travail; }
    // Les textes montrés, de haut en bas : la première ligne, le titre, le client.
    QString premiereLigne() const;
    QStringList textesMarques() const; // étiquettes puis puces, dans l'ordre

    // Le jour d'échéance (jj/MM), seulement avec une date de livraison et une étape connue au plus 11.
    static std::optional<QString> echeance(const modeles::TravailCarte &travail);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    modeles::TravailCarte _travail;
    QLabel *_premiere;
    QStringList _marques;
};

// Le tableau : ses colonnes côte à côte à partir de 900 de large (248 chacune, une barre de
// défilement toujours là), l'une sous l'autre en dessous.
class TableauProduction : public QWidget
{
    Q_OBJECT

public:
    static constexpr int seuilLarge = 900;
    static constexpr int largeurColonne = 248;
    static constexpr int hauteurMinColonne = 420;

    TableauProduction(QList<modeles::ColonneProduction> colonnes, QString filtre,
                      std::function<void(qint64)> ouvrir, QWidget *parent = nullptr);

    // Le nombre de travaux de toutes les colonnes, sauf « À facturer ».
    static qint64 compte(const QList<modeles::ColonneProduction> &colonnes);
    // Toutes les colonnes avec le filtre « tous », sinon celles qui ont des travaux.
    static QList<modeles::ColonneProduction> montrees(const QList<modeles::ColonneProduction> &colonnes,
                                                      const QString &filtre);
    // La ligne au-dessus du tableau.
    static QString texteLigne(qint64 compte, const QString &filtre, qsizetype colonnesMontrees, bool large);

    bool large() const { return _large.value_or(false); }
    QLabel *ligne() const { return _ligne; }
    // La rangée défilante des colonnes du tableau large ; aucune sinon.
    QScrollArea *rangee() const { return _rangee; }
    // Les colonnes montrées, dans l'ordre du serveur.
    QList<QWidget *> colonnes() const;

    // Position de la rangée, gardée par l'écran d'un chargement à l'autre.
    int defilement() const;
    void definirDefilement(int position);

Q_SIGNALS:
    void dispositionChangee(bool large);
    void defilementChange(int position);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void _disposer(bool large);

    QList<modeles::ColonneProduction> _colonnes;
    QString _filtre;
    std::function<void(qint64)> _ouvrir;
    std::optional<bool> _large;
    int _defilement = 0;
    bool _restaurer = false;
    QWidget *_contenu = nullptr;
    QLabel *_ligne = nullptr;
    QPointer<QScrollArea> _rangee;
};
