#pragma once
// L'écran d'administration de la direction : utilisateurs, droits, notifications, coûts,
// appareils connectés et entreprise, un onglet chacun.

#include "api/modeles/administration.h"
#include "services.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

class OngletEnTete;
class QLabel;
class QPushButton;
class QVBoxLayout;

// Les onglets de l'administration, dans l'ordre de leurs puces.
enum class VueAdmin { utilisateurs, droits, notifications, couts, appareils, entreprise };

// Les accents des minuscules françaises repliés (œ en oe, ÿ en y) ; la casse ne change pas.
QString sansAccents(const QString &texte);
// L'identifiant proposé d'après le prénom : minuscules sans accents, « . » entre les mots.
QString proposerIdentifiant(const QString &prenom);
// Le code d'un nouveau rôle d'après son nom : minuscules sans accents, « - » entre les mots.
QString proposerCodeRole(const QString &nom);

class EcranAdministration : public QWidget
{
    Q_OBJECT

public:
    EcranAdministration(Services services, bool integre, VueAdmin vue, QWidget *parent = nullptr);

    bool integre() const { return _integre; }
    VueAdmin vue() const { return _vue; }
    void choisirVue(VueAdmin vue);

    QList<OngletEnTete *> onglets() const { return _onglets; }
    // La vue de l'onglet courant.
    QWidget *vueCourante() const { return _vueCourante; }

    static QString libelle(VueAdmin vue);

private:
    void _actualiser();
    QWidget *_construireVue(VueAdmin vue);

    Services _services;
    bool _integre;
    VueAdmin _vue;
    QList<OngletEnTete *> _onglets;
    QVBoxLayout *_colonne;
    QPointer<QWidget> _vueCourante;
};

// Montre une fois le mot de passe provisoire donné à un compte. Le presse-papiers est vidé à la
// fermeture s'il tient encore ce mot de passe ; rien ne le garde ni ne l'écrit ailleurs.
class DialogueMotDePasse : public QDialog
{
    Q_OBJECT

public:
    DialogueMotDePasse(Services services, const modeles::UtilisateurAdmin &utilisateur, const QString &motDePasse,
                       QWidget *parent);
    ~DialogueMotDePasse() override;

    QPushButton *boutonCopier() const { return _copier; }
    QPushButton *boutonNote() const { return _note; }

    // Seul « C’est noté » ferme : ni Échap ni un clic à côté.
    void reject() override {}

protected:
    void done(int resultat) override;

private:
    void _oublier();

    Services _services;
    QString _motDePasse;
    QPushButton *_copier;
    QPushButton *_note;
};

// Ouvre le dialogue du mot de passe provisoire et attend sa fermeture.
QCoro::Task<> afficherMotDePasse(QWidget *contexte, Services services, modeles::UtilisateurAdmin utilisateur,
                                 QString motDePasse);
