#pragma once
// Le changement du mot de passe : imposé à la première connexion (la racine le montre
// alors à la place de l'accueil), ou ouvert comme une page depuis la feuille du compte.

#include "services.h"

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class Alerte;
class BarreDetail;
class QLabel;
class QLineEdit;
class QPushButton;

class EcranMotDePasse : public QWidget
{
    Q_OBJECT

public:
    EcranMotDePasse(const Services &services, bool premiereConnexion, QWidget *parent = nullptr);

    bool premiereConnexion() const { return _premiereConnexion; }
    QLineEdit *actuel() const { return _actuel; }
    QLineEdit *nouveau() const { return _nouveau; }
    QLineEdit *confirmation() const { return _confirmation; }
    QPushButton *boutonEnregistrer() const { return _enregistrer; }
    // Le bouton « Ce n’est pas mon compte : se déconnecter », à la première connexion seulement.
    QPushButton *boutonDeconnexion() const { return _deconnexion; }
    BarreDetail *barre() const { return _barre; }
    QLabel *bienvenue() const { return _bienvenue; }
    Alerte *alerteErreur() const { return _alerte; }

    bool occupe() const { return _occupe; }
    const std::optional<QString> &erreur() const { return _erreur; }

    // La première règle que les saisies ne respectent pas ; aucune quand tout va.
    static std::optional<QString> verifier(bool premiereConnexion, const QString &actuel, const QString &nouveau,
                                           const QString &confirmation);

    void enregistrer();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void _actualiser();
    static QCoro::Task<> _changer(QPointer<EcranMotDePasse> ecran, QString actuel, QString nouveau);
    static QCoro::Task<> _seDeconnecter(QPointer<EcranMotDePasse> ecran);

    Services _services;
    bool _premiereConnexion;
    BarreDetail *_barre = nullptr;
    QLabel *_bienvenue = nullptr;
    QLineEdit *_actuel;
    QLineEdit *_nouveau;
    QLineEdit *_confirmation;
    Alerte *_alerte;
    QWidget *_espaceErreur;
    QPushButton *_enregistrer;
    QPushButton *_deconnexion = nullptr;

    bool _occupe = false;
    std::optional<QString> _erreur;
};
