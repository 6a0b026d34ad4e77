#pragma once
// La mise en pause d'un travail à l'impression ou à la pose : le temps passé en pause
// n'est pas compté. Le seul composant partagé qui appelle lui-même le serveur.

#include "api/modeles/travail.h"

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>

class Orvane;
class QLabel;
class QPushButton;

class BoutonPause : public QWidget
{
    Q_OBJECT

public:
    BoutonPause(Orvane &orvane, modeles::Travail travail, std::function<void(const modeles::Travail &)> maj,
                QWidget *parent = nullptr);

    // L'écran redonne le travail qu'il montre.
    void definirTravail(modeles::Travail travail);
    const modeles::Travail &travail() const { return _travail; }

    bool enPause() const { return _travail.pause.has_value(); }
    bool occupe() const { return _occupe; }
    QPushButton *bouton() const { return _enPause ? _reprendre : _mettreEnPause; }
    // Le texte de la boîte d'un travail en pause ; vide sinon.
    QString texteEnPause() const;

    // Le texte de la boîte pour un début de pause (« aujourd'hui 08:15 »…).
    static QString texteEnPause(const std::optional<QDateTime> &debut, const QDate &aujourdhui = QDate::currentDate());

private:
    void _actualiser();
    static QCoro::Task<> _basculer(QPointer<BoutonPause> vue);

    Orvane &_orvane;
    modeles::Travail _travail;
    std::function<void(const modeles::Travail &)> _maj;
    bool _occupe = false;
    bool _enPause = false;
    QPushButton *_mettreEnPause;
    QWidget *_blocPause;
    QLabel *_texte;
    QPushButton *_reprendre;
};
