/*
 * Declares two entry forms, one for time spent on a job and one for a miscellaneous expense. Each
 * takes the services, the job and an optional existing record, and exposes its child controls as
 * plain pointers. Saving goes through a static coroutine, _executer, which receives the request as
 * a function returning a job. The coroutines take a QPointer instead of using this, so they can
 * tell after a wait whether the form still exists.
 */
#pragma once
// Les formulaires de la section du coût de revient : un temps passé, un frais divers.
// Chacun se ferme avec le travail que rend le serveur.

#include "api/modeles/couts.h"
#include "api/modeles/travail.h"
#include "api/modeles/utilisateurs.h"
#include "services.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class ChampNombre;
class Formulaire;
class QComboBox;
class QLineEdit;
class QPushButton;
// Forward declarations are enough here because the header only handles pointers; code that calls
// into these widgets must include their definitions.
template<typename T>
class BoutonsChoix;

class FormulaireTemps : public QWidget
{
    Q_OBJECT

public:
    FormulaireTemps(Services services, modeles::Travail travail, std::optional<modeles::TempsPasse> temps,
                    QWidget *parent = nullptr);

    const QString &etape() const { return _etape; }
    std::optional<qint64> personne() const { return _personne; }
    const std::optional<QList<modeles::Personne>> &equipe() const { return _equipe; }
    BoutonsChoix<QString> *etapes() const { return _puces; }
    QComboBox *listePersonnes() const { return _liste; }
    ChampNombre *heures() const { return _heures; }
    QLineEdit *note() const { return _note; }
    Formulaire *formulaire() const { return _formulaire; }
    QPushButton *boutonSupprimer() const { return _supprimer; }

private:
    static QCoro::Task<> _chargerEquipe(QPointer<FormulaireTemps> formulaire);
    void _remplirListe();
    void _aide();
    void _enregistrer();
    void _definirOccupe(bool occupe);
    // The request arrives as a function, so building it sends nothing: it starts when _executer
    // calls it.
    static QCoro::Task<> _executer(QPointer<FormulaireTemps> formulaire, std::function<QCoro::Task<modeles::Travail>()> requete,
                                   QString message);

    Services _services;
    modeles::Travail _travail;
    std::optional<modeles::TempsPasse> _temps;
    // An empty optional differs from an empty list: the first means no team is held, the second a
    // team with nobody in it.
    std::optional<QList<modeles::Personne>> _equipe;
    QString _etape;
    std::optional<qint64> _personne;
    bool _occupe = false;
    Formulaire *_formulaire = nullptr;
    BoutonsChoix<QString> *_puces = nullptr;
    QComboBox *_liste = nullptr;
    ChampNombre *_heures = nullptr;
    QLineEdit *_note = nullptr;
    QPushButton *_supprimer = nullptr;
};

class FormulaireFrais : public QWidget
{
    Q_OBJECT

public:
    FormulaireFrais(Services services, modeles::Travail travail, std::optional<modeles::FraisDivers> frais,
                    QWidget *parent = nullptr);

    QLineEdit *libelle() const { return _libelle; }
    ChampNombre *montant() const { return _montant; }
    Formulaire *formulaire() const { return _formulaire; }
    QPushButton *boutonSupprimer() const { return _supprimer; }

private:
    void _enregistrer();
    void _definirOccupe(bool occupe);
    static QCoro::Task<> _executer(QPointer<FormulaireFrais> formulaire, std::function<QCoro::Task<modeles::Travail>()> requete,
                                   QString message);

    Services _services;
    modeles::Travail _travail;
    std::optional<modeles::FraisDivers> _frais;
    bool _occupe = false;
    Formulaire *_formulaire = nullptr;
    QLineEdit *_libelle = nullptr;
    ChampNombre *_montant = nullptr;
    QPushButton *_supprimer = nullptr;
};
