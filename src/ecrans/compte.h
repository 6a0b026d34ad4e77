#pragma once
// La feuille du compte : qui est connecté, ses congés, le changement du mot de passe,
// la déconnexion, la version de l'application et la page de confidentialité.

#include "services.h"

#include <QDialog>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

class QWidget;

// Ouvre l'écran des congés sur son premier onglet, comme une page poussée depuis `contexte` ;
// fourni par l'écran des congés.
using OuvrirConges = std::function<void(QWidget *contexte)>;

// Ouvre la feuille du compte sur la zone des pages de `contexte` ; se termine à sa fermeture.
QCoro::Task<> afficherCompte(QWidget *contexte, Services services, OuvrirConges ouvrirConges = {});

// La ligne de version : « Orvane », la version, le numéro de construction et l'hôte du serveur.
QString ligneVersion(const QString &version, int build, const QString &origine);

// La question posée avant de se déconnecter.
class DialogueDeconnexion : public QDialog
{
    Q_OBJECT

public:
    explicit DialogueDeconnexion(QWidget *parent = nullptr);

    QPushButton *boutonAnnuler() const { return _annuler; }
    QPushButton *boutonConfirmer() const { return _confirmer; }

private:
    QPushButton *_annuler;
    QPushButton *_confirmer;
};
