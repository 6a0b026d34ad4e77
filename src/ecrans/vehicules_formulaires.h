#pragma once
// Les deux formulaires de la banque des véhicules : la fiche d'un modèle (une page, qui se
// ferme avec le Vehicule enregistré) et la mesure d'une pièce de carrosserie (une feuille
// ou un dialogue, qui se ferme avec le Vehicule entier que le serveur rend).

#include "api/corps.h"
#include "api/modeles/vehicules.h"
#include "services.h"

#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <variant>

class ChampDecore;
class ChampNombre;
class Formulaire;
class Orvane;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
template<typename T>
class BoutonsChoix;

class FormulaireVehicule : public QWidget
{
    Q_OBJECT

public:
    FormulaireVehicule(Services services, std::optional<modeles::Vehicule> vehicule, QWidget *parent = nullptr);

    // Les douze clés de texte, dans leur ordre d'envoi.
    static const QStringList &clesTextes();
    // Le corps envoyé : chaque texte rogné, à chaque envoi, puis la catégorie et la fiabilité.
    static Corps corps(const QMap<QString, QString> &textes, const QString &categorie, const QString &fiabilite);

    bool creation() const { return !_vehicule; }
    bool occupe() const { return _occupe; }
    const QString &categorie() const { return _categorie; }
    const QString &fiabilite() const { return _fiabilite; }
    // Le champ d'une clé : une ligne, ou une zone de plusieurs lignes.
    QLineEdit *champ(const QString &cle) const;
    QPlainTextEdit *champLong(const QString &cle) const;
    QString texte(const QString &cle) const;
    BoutonsChoix<QString> *pucesCategories() const { return _pucesCategories; }
    BoutonsChoix<QString> *pucesFiabilites() const { return _pucesFiabilites; }
    QPushButton *boutonEnregistrer() const { return _bouton; }

private:
    struct OptionsChamp {
        std::optional<QString> exemple = {};
        int lignes = 1;
        bool obligatoire = false;
        std::optional<QString> suffixe = {};
    };
    QWidget *_champ(const QString &cle, const QString &libelle, const OptionsChamp &options);
    void _definirOccupe(bool occupe);
    void _enregistrer();
    static QCoro::Task<> _envoyer(QPointer<FormulaireVehicule> formulaire, Corps corps);

    Services _services;
    std::optional<modeles::Vehicule> _vehicule;
    QString _categorie;
    QString _fiabilite;
    bool _occupe = false;
    QMap<QString, QLineEdit *> _lignes;
    QMap<QString, QPlainTextEdit *> _longs;
    BoutonsChoix<QString> *_pucesCategories = nullptr;
    BoutonsChoix<QString> *_pucesFiabilites = nullptr;
    QPushButton *_bouton = nullptr;
};

class FormulaireMesure : public QWidget
{
    Q_OBJECT

public:
    FormulaireMesure(Services services, modeles::Vehicule vehicule, std::optional<modeles::MesureVehicule> mesure,
                     std::optional<QString> piece, QWidget *parent = nullptr);

    // Ce que les champs tiennent.
    struct Saisie {
        QString piece;
        QString precision;
        QString largeur;
        QString hauteur;
        QString remarque;
    };
    // Le corps envoyé, ou le message qui refuse la saisie.
    static std::variant<Corps, QString> verifier(const Saisie &saisie);
    // Un nombre de la mesure tel qu'il remplit son champ : « 85,5 », « 120 », sans espace.
    static QString nombre(double valeur);

    const QString &piece() const { return _piece; }
    bool occupe() const { return _occupe; }
    BoutonsChoix<QString> *pucesPieces() const { return _pucesPieces; }
    QLineEdit *champPrecision() const { return _precision; }
    ChampDecore *decorationPrecision() const { return _decorationPrecision; }
    ChampNombre *champLargeur() const { return _largeur; }
    ChampNombre *champHauteur() const { return _hauteur; }
    QLineEdit *champRemarque() const { return _remarque; }
    Formulaire *formulaire() const { return _formulaire; }
    QPushButton *boutonSupprimer() const { return _supprimer; }

private:
    void _choisirPiece(const QString &piece);
    void _decorerPrecision();
    void _definirOccupe(bool occupe);
    void _enregistrer();
    void _supprimer_();
    using Operation = std::function<QCoro::Task<modeles::Vehicule>(Orvane &)>;
    static QCoro::Task<> _executer(QPointer<FormulaireMesure> formulaire, Operation operation);
    static QCoro::Task<> _confirmerSuppression(QPointer<FormulaireMesure> formulaire);

    Services _services;
    modeles::Vehicule _vehicule;
    std::optional<modeles::MesureVehicule> _mesure;
    QString _piece;
    bool _occupe = false;
    BoutonsChoix<QString> *_pucesPieces = nullptr;
    QLineEdit *_precision = nullptr;
    QWidget *_hotePrecision = nullptr;
    ChampDecore *_decorationPrecision = nullptr;
    std::optional<bool> _precisionAutre; // la décoration posée : celle d'« autre » ou non
    ChampNombre *_largeur = nullptr;
    ChampNombre *_hauteur = nullptr;
    QLineEdit *_remarque = nullptr;
    Formulaire *_formulaire = nullptr;
    QPushButton *_supprimer = nullptr;
};
