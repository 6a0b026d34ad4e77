#pragma once
// L'écran de connexion, que la racine montre tant que personne n'est connecté.

#include "services.h"

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class Alerte;
class QLineEdit;
class QPushButton;
class QToolButton;

class EcranConnexion : public QWidget
{
    Q_OBJECT

public:
    explicit EcranConnexion(const Services &services, QWidget *parent = nullptr);

    QLineEdit *identifiant() const { return _identifiant; }
    QLineEdit *motDePasse() const { return _motDePasse; }
    QToolButton *oeil() const { return _oeil; }
    QPushButton *boutonConnexion() const { return _bouton; }
    // L'alerte du haut de la carte (message de la session) et celle de l'erreur de l'écran.
    Alerte *alerteSession() const { return _alerteSession; }
    Alerte *alerteErreur() const { return _alerteErreur; }

    bool occupe() const { return _occupe; }
    bool masque() const { return _masque; }
    const std::optional<QString> &erreur() const { return _erreur; }

    // Se connecter, comme le bouton.
    void seConnecter();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void _actualiser();
    static QCoro::Task<> _connecter(QPointer<EcranConnexion> ecran, QString identifiant, QString motDePasse);

    Services _services;
    QLineEdit *_identifiant;
    QLineEdit *_motDePasse;
    QToolButton *_oeil;
    QPushButton *_bouton;
    QWidget *_anneau;
    Alerte *_alerteSession;
    QWidget *_espaceSession;
    Alerte *_alerteErreur;
    QWidget *_espaceErreur;

    bool _occupe = false;
    bool _masque = true;
    std::optional<QString> _erreur;
};
